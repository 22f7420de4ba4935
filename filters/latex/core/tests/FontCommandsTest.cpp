/*
 * Pins down how font commands, characters and kept pieces of LaTeX are translated between their
 * forms. Most tests are tables whose rows pair an input with its exact output and run through one
 * function, with the input often named in the failure message. The style, escape and brace tests
 * also go back the other way, so a change to one direction needs its counterpart in the other. The
 * selected input encoding and the count of double-struck letters live outside the tests, so the
 * first is released after each character test and the second is compared as a difference.
 */
#include "FontCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "InputEncoding.h"
#include "TextString.h"

namespace {

int Len(const char* text) { return static_cast<int>(std::strlen(text)); }

std::string Str(const char* text) { return text ? text : "<none>"; }

TEST(FontCommands, FontCommandCodes)
{
    struct Case {
        const char* name;
        int code;
        bool size;
    } cases[] = {
        {"rm", 5227, false},
        {"em", 5074, false},
        {"tt", 5290, false},
        {"Bbb", 5332, false},
        {"cal", 5035, false},
        {"frak", 5333, false},
        {"mathfrak", 5333, false},
        {"tiny", 5283, true},
        {"Tiny", 0, false},
        {"scriptsize", 5234, true},
        {"footnotesize", 5091, true},
        {"small", 5250, true},
        {"normalsize", 5187, true},
        {"LARGE", 5134, true},
        {"Huge", 5113, true},
        {"huge", 5112, true},
        {"bff", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of what is expected, so a row passes only if the
        // function writes it, even for unknown names.
        bool size = !c.size;
        EXPECT_EQ(FontCommandCode(c.name, Len(c.name), &size), c.code) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
    // With length 2 only "rm" is seen. The null flag pointer shows that a caller may leave the
    // size answer out.
    EXPECT_EQ(FontCommandCode("rmx", 2, nullptr), 5227) << "only the given length counts";
}

TEST(FontCommands, MathAlphabetStyles)
{
    // A null style means that the name is no alphabet command. The math flag matters for \textrm,
    // which reads as "\\text" in a formula and as "rm" in text, while \emph gives "em" in both.
    struct Case {
        const char* name;
        bool math;
        const char* style;
    } cases[] = {
        {"textbf", true, "bf"},     {"mathbb", false, "Bbb"},   {"emph", true, "em"},     {"emph", false, "em"},
        {"textrm", true, "\\text"}, {"textrm", false, "rm"},    {"mathrm", false, "rm"},  {"boldsymbol", false, "bs"},
        {"mathnormal", true, "nf"}, {"textnormal", true, "nf"}, {"frak", true, "frak"},   {"textsc", false, "sc"},
        {"mathit", true, "it"},     {"bold", true, nullptr},    {"text", false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(MathAlphabetStyle(c.name, Len(c.name), c.math)), Str(c.style)) << c.name << (c.math ? " math" : " text");
    }
    // Five characters leave "mathb", which is no command, although the full name stands in memory.
    EXPECT_EQ(MathAlphabetStyle("mathbb", 5, true), nullptr) << "never reads past the length";
}

TEST(FontCommands, StyleCommandNames)
{
    // Without commandForm the answer is the short font command, as "Bbb" for "Bbb", or null where
    // the style has none, as for "bs". With it the answer is the full command, and math picks
    // between forms such as "mathbb" and "textrm". "md" has a command only in text and "cal" only
    // in math.
    struct Case {
        const char* style;
        bool math;
        bool commandForm;
        const char* name;
    } cases[] = {
        {"bs", true, true, "boldsymbol"}, {"bs", false, true, "boldsymbol"}, {"bs", true, false, nullptr},
        {"bf", true, false, "bf"},        {"Bbb", false, false, "Bbb"},      {"nf", false, false, nullptr},
        {"Bbb", true, true, "mathbb"},    {"frak", true, true, "mathfrak"},  {"mathfrak", true, true, "mathfrak"},
        {"em", true, true, "emph"},       {"rm", false, true, "textrm"},     {"md", false, true, "textmd"},
        {"md", true, true, nullptr},      {"cal", false, true, nullptr},     {"nf", true, true, "mathnormal"},
        {"", true, true, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(StyleCommandName(c.style, c.math, c.commandForm)), Str(c.name))
            << c.style << " math " << c.math << " form " << c.commandForm;
    }
    EXPECT_EQ(StyleCommandName(nullptr, true, true), nullptr);
}

// Every style a command reads as leads back to a command of that style.
TEST(FontCommands, StylesRoundTripThroughCommands)
{
    // These names are read and written as math; the second list does the same for text. \textrm is
    // in the text list only, since in math it reads as "\\text" rather than as a font style.
    for (const char* name :
         {"mathbb", "mathbf", "mathcal", "mathit", "mathnormal", "mathrm", "mathsf", "mathtt", "mathfrak", "boldsymbol"}) {
        const char* style = MathAlphabetStyle(name, Len(name), true);
        ASSERT_NE(style, nullptr) << name;
        EXPECT_EQ(Str(StyleCommandName(style, true, true)), name);
    }
    for (const char* name :
         {"textrm", "textsf", "texttt", "textmd", "textbf", "textup", "textit", "textsl", "textsc", "textnormal", "emph", "boldsymbol"}) {
        const char* style = MathAlphabetStyle(name, Len(name), false);
        ASSERT_NE(style, nullptr) << name;
        EXPECT_EQ(Str(StyleCommandName(style, false, true)), name);
    }
}

class CharacterFormTest : public ::testing::Test {
protected:
    // A selected encoding outlasts the test that chose it. Left in place, latin1 would turn the
    // table's \'{e} for 0x00E9 into the single byte E9 in later tests.
    void TearDown() override { FreeInputEncoding(); }
    static std::string Form(std::uint32_t codePoint, bool math, bool* separator = nullptr)
    {
        const char* text = nullptr;
        int length = -1;
        bool sep = true;
        if (!UnicodeToLaTeX(codePoint, text, length, math, sep)) {
            // On failure the function must still set the text to an empty string; a pointer left
            // null could not be turned into a std::string here.
            EXPECT_EQ(std::string(text), "");
            return "<none>";
        }
        if (separator) *separator = sep;
        return std::string(text, static_cast<std::size_t>(length));
    }
};

TEST_F(CharacterFormTest, FormsFromTheTable)
{
    // The separator column belongs to the text form alone. A form may exist on one side only:
    // 0x0104 has \k{A} in text and nothing in math, while 0x00AC has to enter math mode by itself
    // in text.
    struct Case {
        std::uint32_t codePoint;
        const char* math;
        const char* text;
        bool separator;
    } cases[] = {
        {0x00E9, "\\acute{e}", "\\'{e}", false},
        {0x00ED, "\\acute{\\imath}", "\\'{\\i}", false},
        {0x0135, "\\hat{\\jmath}", "\\^{\\j}", false},
        {0x00C5, "\\mathring{A}", "\\AA ", true},
        {0x00E5, "\\mathring{a}", "\\aa ", true},
        {0x0104, "<none>", "\\k{A}", false},
        {0x0151, "\\H{o}", "\\H{o}", false},
        {0x017E, "\\check{z}", "\\v{z}", false},
        {0x00E7, "\\c{c}", "\\c{c}", false},
        {0x2131, "\\wyrFourier ", "\\wyrFourier ", true},
        {0x00AC, "\\lnot ", "$\\lnot $", false},
        {0x00F0, "\\eth ", "\\dh ", true},
        // Dashes and quotation marks as control words: "---" and "''"
        // would be read back as those characters, not as the marks.
        {0x201D, "\"", "\\textquotedblright ", true},
        {0x2014, "---", "\\textemdash ", false},
        {0x00A0, "~", "~", false},
        {0x00DF, "\\ss ", "\\ss ", true},
        {0xF8FF, "<none>", "<none>", false},
        {0x00B2, "<none>", "<none>", false},
        {0x0041, "<none>", "<none>", false},
        {0x0126, "<none>", "<none>", false},
    };
    for (const auto& c : cases) {
        bool separator = !c.separator;
        EXPECT_EQ(Form(c.codePoint, true), c.math) << std::hex << c.codePoint;
        const std::string text = Form(c.codePoint, false, &separator);
        EXPECT_EQ(text, c.text) << std::hex << c.codePoint;
        if (text != "<none>") { EXPECT_EQ(separator, c.separator) << std::hex << c.codePoint; }
    }
}

TEST_F(CharacterFormTest, WholeTableIsWellFormed)
{
    int entries = 0;
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
        const char* entry = CharacterFormEntry(cp);
        if (entry == nullptr) continue;
        ++entries;
        int m = -1, t = -1, consumed = 0;
        // An entry starts with two lengths, each followed by a comma, and then holds the forms
        // without a separator. The %n stores how many characters were read and does not count as a
        // conversion, hence the result of 2.
        ASSERT_EQ(std::sscanf(entry, "%d,%d,%n", &m, &t, &consumed), 2) << std::hex << cp;
        // The lengths must use up the entry exactly. For forms of 9 and 5 characters the prefix
        // "9,5," takes 4, so the entry has to be 18 characters long.
        EXPECT_EQ(consumed + m + t, Len(entry)) << std::hex << cp;
        // Every accented Latin letter has its text form.
        if (cp >= 0xC0 && cp <= 0x17F) { EXPECT_GT(t, 0) << std::hex << cp; }
    }
    // Without a lower bound the loop would also pass on an empty table, because missing entries
    // are skipped.
    EXPECT_GT(entries, 200);
}

TEST_F(CharacterFormTest, DeclaredEncodingWinsWhenWriting)
{
    SelectInputEncoding("latin1", InputEncoding::kWriting);
    EXPECT_EQ(Form(0x00E9, false), "\xE9");
    // The table has no form for 0x00B2, so this byte can only come from the encoding, and it is
    // used in math as well.
    EXPECT_EQ(Form(0x00B2, true), "\xB2");
    EXPECT_EQ(Form(0x0151, false), "\\H{o}") << "characters outside the encoding use the table";
}

TEST(FontCommands, FallbackForms)
{
    // A null form means that the function returns false for that mode: 0x03A9 has only a math form
    // and 0x00B8 only a text form.
    struct Case {
        std::uint32_t codePoint;
        const char* text;
        const char* math;
    } cases[] = {
        {0x00A6, "$\\vert$", "{\\vert}"},
        {0x00B8, "\\c{}", nullptr},
        {0x03A9, nullptr, "\\Omega"},
        {0x00BD, "$\\frac12$", "{\\frac12}"},
        {0x2103, "${}^{\\circ}{\\rm C}$", "{}^{\\circ}{\\rm C}"},
        {0x2124, "{}$\\mathbb{Z}${}", "\\mathbb{Z}"},
        {0x212B, "{\\AA}", "\\text{\\AA}"},
        {0x0132, "\\symbol{156}", "\\symbol{156}"},
        {0x00E9, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        for (bool math : {false, true}) {
            const char* expected = math ? c.math : c.text;
            // The starting text tells two things apart: a form found replaces it rather than being
            // appended, and a failure leaves it untouched.
            TextString out("keep");
            EXPECT_EQ(UnicodeFallbackForm(c.codePoint, out, math), expected != nullptr);
            EXPECT_EQ(out.str(), expected ? expected : "keep") << std::hex << c.codePoint;
        }
    }
    // The count runs on across calls, so only its growth is compared. The two double-struck
    // letters add one each, whatever the mode, and the fraction adds none.
    const int before = DoubleStruckLetterCount();
    TextString out;
    UnicodeFallbackForm(0x211D, out, true);
    UnicodeFallbackForm(0x2115, out, false);
    UnicodeFallbackForm(0x00BD, out, false);
    EXPECT_EQ(DoubleStruckLetterCount(), before + 2);
}

TEST(FontCommands, Separators)
{
    // The codes are decimal here: 8497 is 0x2131, 197 is 0xC5 and 229 is 0xE5. In text 197 becomes
    // the control word \AA, which a following letter would join; in math it becomes \mathring{A},
    // which ends in a brace.
    EXPECT_TRUE(NeedsSeparator(8497, false));
    EXPECT_TRUE(NeedsSeparator(197, false));
    EXPECT_FALSE(NeedsSeparator(197, true));
    EXPECT_TRUE(NeedsSeparator(229, false));
    EXPECT_FALSE(NeedsSeparator(65, false));
}

// Direction 1 escapes plain text and 0 turns escaped text back. Both reported lengths start at -1,
// and the input length must come back as the whole text even when characters were dropped.
std::string Convert(int direction, const std::string& text)
{
    ByteBuffer out;
    int outLength = -1, inputLength = -1;
    ConvertTextEscapes(direction, text.data(), static_cast<int>(text.size()), out, outLength, inputLength);
    EXPECT_EQ(inputLength, static_cast<int>(text.size()));
    EXPECT_EQ(outLength, static_cast<int>(out.GetLength()));
    // An empty result may have no data pointer, which the string constructor could not take.
    return std::string(out.GetData() ? out.GetData() : "", out.GetLength());
}

TEST(FontCommands, TextEscapes)
{
    const std::pair<std::string, std::string> escaping[] = {
        {"a''b", "a\\textquotedblright b"},
        {"''", "\\textquotedblright "},
        {"``x", "\\textquotedblleft x"},
        {"'' x", "\\textquotedblright\\ x"},
        {"x y", "x\\ y"},
        {"\\{}$%_^~&|#<>", "\\TEXTsymbol{\\backslash}\\{\\}\\$\\%\\_\\symbol{94}\\symbol{126}\\&"
                           "\\TEXTsymbol{\\vert}\\#\\TEXTsymbol{<}\\TEXTsymbol{>}"},
        {"line\r\n", "line"},
        {"'", "'"},
        {"", ""},
    };
    for (const auto& [plain, escaped] : escaping) EXPECT_EQ(Convert(1, plain), escaped) << plain;

    // The result gets a CR LF at its end. One blank after a control word belongs to the command
    // and goes with it, while braces after it stay. A zero byte is dropped, and an unknown command
    // such as \q or a lone backslash stays as written.
    const std::pair<std::string, std::string> unescaping[] = {
        {"x\\ y", "x y\r\n"},
        {"\\textquotedblright{}", "''{}\r\n"},
        {"a\\textquotedblright b", "a''b\r\n"},
        {"\\textquotedblleft\\ x", "`` x\r\n"},
        {"\\symbol{94}\\TEXTsymbol{\\backslash}\\q", "^\\\\q\r\n"},
        {std::string("a\0b", 3), "ab\r\n"},
        {"\\", "\\\r\n"},
    };
    for (const auto& [escaped, plain] : unescaping) EXPECT_EQ(Convert(0, escaped), plain) << escaped;

    // Escaping and unescaping return the text (with its line end).
    const std::string text = "Costs $5 & 10% of `my' ``best'' {effort}_#1 ~ ^ | <a> \\ end";
    EXPECT_EQ(Convert(0, Convert(1, text)), text + "\r\n");
}

// Braces that do not pair are marked so that the text is one group, and
// come back as they stood; paired and escaped ones stay as they are.
TEST(FontCommands, UnpairedBraces)
{
    // Pairing goes by position and not by number: "}{" has one brace of each kind, yet both are
    // marked. A closing brace pairs with the nearest open one, so in the second row the outer
    // brace is the one left over. In the last row two backslashes form one command, so the brace
    // behind them is not escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"\\a{b}\\{ \\}", "\\a{b}\\{ \\}"}, {"\\a{%\n  x{y}", "\\a\\QOB{}%\n  x{y}"},
        {"x}{y}}", "x\\QCB{}{y}\\QCB{}"},   {"}{", "\\QCB{}\\QOB{}"},
        {"\\\\{", "\\\\\\QOB{}"},
    };
    for (const auto& [text, marked] : cases) {
        EXPECT_EQ(MarkUnpairedBraces(text), marked) << text;
        EXPECT_EQ(RestoreUnpairedBraces(marked), text) << text;
    }
}

// A kept inline listing becomes verbatim text of its characters as
// written; kept text of any other shape stays as it is.
TEST(FontCommands, KeptInlineListingsAsVerbatim)
{
    // The number in \QTv counts the characters of the text after the brace marks have become
    // braces again: "x\\QOB{}" is "x{", so 2. The count is what tells where the text ends, since
    // its braces need not pair. Options in brackets are left out, the delimiter may be any of the
    // signs used here or a pair of braces, and a listing nested in another kept call is converted
    // too.
    const std::pair<std::string, std::string> cases[] = {
        {"a \\QTO{lstinline}{\\lstinline!x\\QOB{}!} b", "a \\QTv{2}{x{} b"},
        {"\\QTO{lstinline}{\\lstinline!\\QCB{}!}\\QTO{lstinline}{\\lstinline|50%|}", "\\QTv{1}{}}\\QTv{3}{50%}"},
        {"\\QTO{lstinline}{\\lstinline[language=C]+a\\QCB{}\\QOB{}b+}", "\\QTv{4}{a}{b}"},
        {"\\QTO{lstinline}{\\lstinline{f(x)}}", "\\QTv{4}{f(x)}"},
        {"\\QTO{verb}{|\\QOB{}\\x|} c", "\\QTv{3}{{\\x} c"},
        {"\\QTO{foo}{\\QTO{lstinline}{\\lstinline!\\QCB{}!}}", "\\QTO{foo}{\\QTv{1}{}}}"},
        // not a listing's shape, or not closed: unchanged
        {"\\QTO{lstinline}{\\lstinline!x}", "\\QTO{lstinline}{\\lstinline!x}"},
        {"\\QTO{lstinline}{\\lstinline!x!", "\\QTO{lstinline}{\\lstinline!x!"},
        {"\\QTO{lstinlines}{\\lstinline!x!}", "\\QTO{lstinlines}{\\lstinline!x!}"},
        {"\\QTO{verb}{}", "\\QTO{verb}{}"},
    };
    for (const auto& [text, verbatim] : cases) {
        // The function edits its argument in place, so each row works on a copy and the original
        // can still be named on failure.
        std::string converted = text;
        KeptInlineListingsAsVerbatim(converted);
        EXPECT_EQ(converted, verbatim) << text;
    }
    // Only a listing with a comment sign, when asked for those.
    std::string text = "\\QTO{lstinline}{\\lstinline!x\\QOB{}!} \\QTO{lstinline}{\\lstinline!5%!}";
    // The first listing has no percent sign and therefore keeps its brace mark; the second becomes
    // "5%" with a count of 2.
    KeptInlineListingsAsVerbatim(text, KeptListings::kWithCommentSign);
    EXPECT_EQ(text, "\\QTO{lstinline}{\\lstinline!x\\QOB{}!} \\QTv{2}{5%}");
}

// A footnote of kept text becomes the editor's note, its number kept; one
// of a number only TeX computes, one in a formula or in verbatim text, and
// the other note commands stay as written.
TEST(FontCommands, KeptFootnotesAsNotes)
{
    // This is the opening that each converted note gets before its text. It leaves a brace open,
    // so a note ends in two: the first closes \PARA and the second \FOOTNOTE.
    const std::string note = "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >";
    const std::pair<std::string, std::string> cases[] = {
        {"by post\\footnote{Some by {hand}.} and", "by post\\FOOTNOTE{b}{" + note + "Some by {hand}.}} and"},
        {"a\\footnote[3] {b} c", "a\\FOOTNOTE[3]{b}{" + note + "b}} c"},
        {"a\\footnote[\\value{n}]{b}", "a\\footnote[\\value{n}]{b}"},
        {"$x\\footnote{y}$ \\verb|\\footnote{z}|", "$x\\footnote{y}$ \\verb|\\footnote{z}|"},
        {"a\\footnotemark b\\footnotetext{c} d\\footnote{e", "a\\footnotemark b\\footnotetext{c} d\\footnote{e"},
        // TeX loses the text of a note in a table's cell
        {"\\begin{tabular}{l}a\\footnote{b}\\end{tabular}", "\\begin{tabular}{l}a\\footnote{b}\\end{tabular}"},
        {"x\\QTO{footnote}{\\footnote{Lost.}}", "x\\QTO{footnote}{\\footnote{Lost.}}"},
    };
    for (const auto& [text, notes] : cases) {
        std::string converted = text;
        KeptFootnotesAsNotes(converted);
        EXPECT_EQ(converted, notes) << text;
    }
}

// A kept call of a command that reads a URL gets its argument as TeX
// prints those characters; other kept calls stay as they are.
TEST(FontCommands, KeptUrlsAsCharacters)
{
    // Either delimiter form comes out in braces. A backslash before a digit is a character, so
    // "\\8" becomes \textbackslash{}8, while one before letters starts a command and stays. The
    // empty braces after a control word keep the next letter from joining its name.
    const std::pair<std::string, std::string> cases[] = {
        {"see \\QTO{doi}{\\doi{1.2/3-.(5):<>;%A\\8!$~&{}#X}}.",
         "see \\QTO{doi}{\\doi{1.2/3-.(5):<>;\\%A\\textbackslash{}8!\\$\\textasciitilde{}\\&\\{\\}\\#X}}."},
        {"\\QTO{url}{\\url|a_b^c|} \\QTO{url}{\\url {x%20}}", "\\QTO{url}{\\url{a\\_b\\textasciicircum{}c}} \\QTO{url}{\\url{x\\%20}}"},
        // a command inside the address is the command (hyperref prints \textasciitilde as "~")
        {"\\QTO{url}{\\url{\\textasciitilde/texmf/}}", "\\QTO{url}{\\url{\\textasciitilde/texmf/}}"},
        // not a URL command, a kept text of another command, not closed: unchanged
        {"\\QTO{emph}{\\emph{50%}}", "\\QTO{emph}{\\emph{50%}}"},
        {"\\QTO{url}{\\href{a%b}{c}}", "\\QTO{url}{\\href{a%b}{c}}"},
        {"\\QTO{url}{\\url|a%b}", "\\QTO{url}{\\url|a%b}"},
    };
    for (const auto& [text, printed] : cases) {
        std::string converted = text;
        // The predicate gets the command's name without its backslash and decides which calls read
        // a URL; both the kept name and the call inside have to fit, so \href kept under "url" is
        // left alone.
        KeptUrlsAsCharacters(converted, [](std::string_view name) { return name == "url" || name == "doi"; });
        EXPECT_EQ(converted, printed) << text;
    }
}

TEST(FontCommands, HexCodes)
{
    EXPECT_EQ(HexCode("e9", 2), 0xE9);
    EXPECT_EQ(HexCode("0x20ac", 6), 0x20AC);
    // Only the low 16 bits are kept, so 1F600 becomes F600.
    EXPECT_EQ(HexCode("1F600", 5), 0xF600);
    EXPECT_EQ(HexCode("e9ff", 2), 0xE9) << "only the given length is read";
    // Empty input gives 0, the same as a written zero, so a caller cannot tell them apart by the
    // result.
    EXPECT_EQ(HexCode("", 0), 0);
}

}  // namespace

// TeX's \char with its number, in each of TeX's ways of writing one, prints
// the character of that code (printable ASCII, which every text encoding
// shares), as LaTeX text that prints it; the blank after a number is TeX's.
TEST(FontCommands, CharCommandsPrintTheCharacterOfTheirNumber)
{
    // An empty text means that the command is not converted. The three notations meet at the same
    // codes: hexadecimal 41 is 65 or "A", and octal 173 is 64 + 56 + 3 = 123, the opening brace,
    // which needs a backslash to print.
    const struct {
        const char* kept;
        const char* text;
    } cases[] = {
        {"\\char`\\{", "\\{"},
        {"\\char`x", "x"},
        {"\\char\"41 ", "A"},
        {"\\char'173", "\\{"},
        {"\\char65", "A"},
        {"\\char 92", "\\textbackslash{}"},
        {"\\char`\\^", "\\textasciicircum{}"},
        {"\\char`\\%", "\\%"},
        // No number, a code beyond printable ASCII, more text after it, another command.
        {"\\char", ""},
        {"\\char\"7F", ""},
        {"\\char200", ""},
        {"\\char65 x", ""},
        {"\\charx", ""},
        {"\\chardef", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CharCommandText(c.kept), c.text) << c.kept;
    std::size_t length = 0;
    EXPECT_EQ(CharCommandCharacter("\\char65 end", &length), 65u);
    // \char takes 5 characters, the digits 2 and the blank that ends the number 1. Unlike
    // CharCommandText, this function accepts more text behind the number and reports where it
    // starts.
    EXPECT_EQ(length, 8u);
}
