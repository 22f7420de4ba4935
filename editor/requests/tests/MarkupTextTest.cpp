/*
 * Checks the conversions between code page bytes, UTF-16 text, TeX markup and unit names, along
 * with the readers for bracketed groups, matrix markup, file name rules, attribute lists and
 * character sets. Most tests run a table of inputs and compare the whole output, often with old
 * text in the output object to show that it is replaced. Some functions ask the global Services()
 * for help, so the fixture installs a fake host and takes it out again, and the converter test
 * does the same with its factory. Tests that need no host use plain TEST.
 */
#include "MarkupText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteBuffer.h"

namespace {

class FakeHost : public MarkupServices {
public:
    int WideToKeyboardBytes(char16_t ch, char* buffer, int size) const override
    {
        // Gives the number of bytes written, or 0 if the character has no bytes here or the buffer
        // is too small. Codes below 256 map to themselves, and 0x3B1 stands for a character that
        // needs two bytes.
        if (ch < 256 && size >= 1) {
            buffer[0] = static_cast<char>(ch);
            return 1;
        }
        if (ch == 0x3B1 && size >= 2) {
            buffer[0] = '\x83';
            buffer[1] = '\xBF';
            return 2;
        }
        return 0;
    }
    // Knows a single mapping, and 0 means that there is none, so the tests can cover both answers.
    char16_t CompatibilityChar(char16_t code) const override { return code == 0xF900 ? char16_t(0x8C48) : char16_t(0); }
};

class MarkupTextTest : public ::testing::Test {
protected:
    void SetUp() override { Services().markup = &host_; }
    // The host is a member of the fixture, so the global pointer is cleared before the host is
    // destroyed.
    void TearDown() override { Services().markup = nullptr; }
    FakeHost host_;
};

// The data pointer may be null for an empty buffer, which std::string does not accept. The
// explicit length keeps any zero byte inside the text visible.
std::string BufferText(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

TEST(MarkupCharsTest, CharToTexTable)
{
    const struct {
        char16_t code;
        // Markup such as \qquad ends in a space, because TeX would otherwise read the following
        // letters as part of the command name. A code above 255 with no markup of its own becomes
        // \U{...} in lower-case hex without padding.
        const char* tex;
    } cases[] = {
        {0, ""},
        {u'a', "a"},
        {9, "\\qquad "},
        {10, "\r\n"},
        {13, "\r\n"},
        {u'#', "\\#"},
        {u'$', "\\$"},
        {u'%', "\\%"},
        {u'&', "\\&"},
        {u'<', "\\TEXTsymbol{<}"},
        {u'>', "\\TEXTsymbol{>}"},
        {u'\\', "\\TEXTsymbol{\\backslash}"},
        {u'^', "\\symbol{94}"},
        {u'_', "\\_"},
        {u'{', "\\{"},
        {u'|', "\\TEXTsymbol{\\vert}"},
        {u'}', "\\}"},
        {u'~', "\\symbol{126}"},
        {160, "~"},
        {0xE9, "\xE9"},
        {0x2001, "\\quad "},
        {0x2003, "\\quad "},
        {0x2009, "\\thinspace "},
        {0x2010, "-"},
        {0x2013, "--"},
        {0x2014, "---"},
        {0x2018, "`"},
        {0x2019, "'"},
        {0x201C, "``"},
        {0x201D, "''"},
        {0x03B1, "\\U{3b1}"},
        {0xF6A4, "\\U{f6a4}"},
    };
    for (const auto& c : cases) {
        // The old text shows that the output is replaced and not added to, even for code 0, whose
        // result is empty.
        TextString out("junk");
        CharToTex(c.code, out);
        EXPECT_EQ(out.str(), c.tex) << std::hex << static_cast<int>(c.code);
    }
}

TEST(MarkupCharsTest, ByteTextGivesOneLineEndPerLine)
{
    ByteBuffer out;
    // Holds a CR LF pair, a lone CR, a lone LF and a zero byte. Each line end comes out as one CR
    // LF and the zero byte is dropped; the length is passed explicitly because the zero would
    // otherwise end the text.
    const char text[] = "a\r\nb\rc\nd\0e";
    ByteTextToTex(text, sizeof text - 1, out);
    EXPECT_EQ(BufferText(out), "a\r\nb\r\nc\r\nde");
}

TEST_F(MarkupTextTest, WideTextDecomposesPresentationForms)
{
    ByteBuffer out;
    const char16_t text[] = u"x\r\ny\uFB03\uF900\uF901%";
    // The ligature 0xFB03 is split into three letters. 0xF900 is replaced through the host before
    // it is written as an escape, while 0xF901, which the host does not know, keeps its own code.
    WideTextToTex(text, 8, out);
    EXPECT_EQ(BufferText(out), "x\r\nyffi\\U{8c48}\\U{f901}\\%");

    char16_t parts[3] = {1, 1, 1};
    EXPECT_EQ(DecomposePresentationForm(0xFB04, parts, 3), 3);
    EXPECT_EQ(parts[2], u'l');
    char16_t small[2] = {7, 7};
    EXPECT_EQ(DecomposePresentationForm(0xFB03, small, 2), 3);  // too small: nothing written
    EXPECT_EQ(small[0], 7);
    // With no buffer at all the call still gives the number of parts, so a caller can ask for the
    // size first.
    EXPECT_EQ(DecomposePresentationForm(0xFB05, nullptr, 0), 2);
    // A result of 0 means that the character has no decomposition, here because the host has no
    // mapping for it.
    EXPECT_EQ(DecomposePresentationForm(0xF901, parts, 3), 0);
    EXPECT_EQ(DecomposePresentationForm(u'a', parts, 3), 0);
}

TEST_F(MarkupTextTest, EscapesToCodePage)
{
    const struct {
        // An escape is replaced only if it is closed, holds hex digits, is not too long and has
        // bytes in the code page. Otherwise it stays as written and scanning goes on, so \U{2603}
        // is kept while the \U{41} after it still becomes A.
        const char* text;
        const char* result;
    } cases[] = {
        {"a\\U{e9}b", "a\xE9"
                      "b"},
        {"\\U{3b1}", "\x83\xBF"},
        {"\\U{2603}x\\U{41}", "\\U{2603}xA"},  // kept, and scanned on
        {"\\U{123456}", "\\U{123456}"},  // the brace comes too late
        {"\\U{zz}", "\\U{zz}"},
        {"\\U{}", "\\U{}"},
        {"end\\U{", "end\\U{"},
        {"\\U{4", "\\U{4"},
    };
    for (const auto& c : cases) { EXPECT_EQ(EscapesToCodePage(TextString(c.text)).str(), c.result) << c.text; }
}

TEST(MarkupCharsTest, CodePageToEscapes)
{
    // Code page 1252: 0x80 is the euro sign, 0xE9 stays below 256.
    EXPECT_EQ(CodePageToEscapes(TextString("a\x80"
                                           "b\xE9"))
                  .str(),
              "a\\U{20ac}b\xE9");
    EXPECT_EQ(CodePageToEscapes(TextString("plain")).str(), "plain");
    // A UTF-8 letter keeps its bytes, the second of which (0x91, 0x98) is
    // a sign of the code page; bytes that are no UTF-8 are the code page's.
    EXPECT_EQ(CodePageToEscapes(TextString("Erd\xC5\x91s \xCE\x98")).str(), "Erd\xC5\x91s \xCE\x98");
    // The first two bytes form a UTF-8 letter and stay; the second 0x91 stands alone, so it is
    // read as the code page's quotation mark.
    EXPECT_EQ(CodePageToEscapes(TextString("\xC5\x91\x91")).str(), "\xC5\x91\\U{2018}");
    // 0xC0 can never start a UTF-8 character, so both bytes belong to the code page. 0xC0 has a
    // code below 256 there and is kept.
    EXPECT_EQ(CodePageToEscapes(TextString("\xC0\x91")).str(), "\xC0\\U{2018}");
}

TEST(MarkupCharsTest, AccentedLettersComposeAndDecompose)
{
    // A dotless i with an acute gives the same letter as a plain i does, which the round trip
    // below relies on.
    EXPECT_EQ(ComposeAccented(0x0131, 0x0301), 0x00ED);
    EXPECT_EQ(ComposeAccented(u'A', 0x0338), 0);
    EXPECT_EQ(ComposeAccented(u'x', 0x0301), 0);
    int count = 0;
    // Every code below 0x300 that comes apart must go back together to the same code.
    for (char16_t code = 0; code < 0x300; ++code) {
        char16_t letter = 0;
        const char16_t mark = DecomposeAccented(code, letter, false);
        if (!mark) continue;
        ++count;
        EXPECT_LT(letter, 0x80);
        EXPECT_EQ(ComposeAccented(letter, mark), code);
    }
    // The fixed count notices a pair that is lost from the table or added to it, which the round
    // trip alone would not.
    EXPECT_EQ(count, 161);
    char16_t letter = 0;
    // With true, the base of an accented i is the dotless i, so that the mark does not sit on top
    // of a dot. Other letters are unaffected, as 0x00E9 shows.
    EXPECT_EQ(DecomposeAccented(0x00EF, letter, true), 0x0308);
    EXPECT_EQ(letter, 0x0131);
    EXPECT_EQ(DecomposeAccented(0x00EF, letter, false), 0x0308);
    EXPECT_EQ(letter, u'i');
    EXPECT_EQ(DecomposeAccented(0x00E9, letter, true), 0x0301);
    EXPECT_EQ(letter, u'e');
    EXPECT_EQ(DecomposeAccented(0x00C6, letter, false), 0);  // no base letter
}

TEST(MarkupCharsTest, UnitNames)
{
    const struct {
        const char* text;
        // Several symbols can share a name, as 0xC5 and 0x212B do, so the way back cannot restore
        // each one. An escape without a unit name leaves nothing behind, as \U{41} does, and an
        // unclosed one is kept.
        const char* names;
    } toNames[] = {
        {"5\\U{b0}C", "5degC"},
        {"\\U{3a9}\\U{2103}\\U{41}x", "ohmtmpCx"},
        {"\\U{c5}\\U{212b}\\U{3bc}\\U{2032}\\U{2033}\\U{2109}", "angstromangstrommicrominarcsecarctmpF"},
        {"2 Ci", "2 curie"},
        {"\\U{b0", "\\U{b0"},
    };
    for (const auto& c : toNames) {
        TextString text(c.text);
        // The text is changed in place and the result is its new length.
        EXPECT_EQ(UnitSymbolsToNames(text), static_cast<int>(std::strlen(c.names)));
        EXPECT_EQ(text.str(), c.names) << c.text;
    }
    const struct {
        const char* names;
        // The digit after a unit is dropped: ft3 becomes ft. The escapes written here are padded
        // to four hex digits, unlike those of CharToTex.
        const char* text;
    } toSymbols[] = {
        {"m2", "m"},
        {"3 deg", "3 \\U{00b0}"},
        {"angstrom ohm micro", "\\U{212b} \\U{03a9} \\U{03bc}"},
        {"ft3 in2 curie tmpF", "ft in Ci \\U{2109}"},
    };
    for (const auto& c : toSymbols) {
        TextString text(c.names);
        UnitNamesToSymbols(text);
        EXPECT_EQ(text.str(), c.text) << c.names;
    }
}

TEST(MarkupReadTest, ReadGroupCases)
{
    const struct {
        const char* text;
        // Decides how a percent sign is read. With false it starts a comment to the end of the
        // line, and braces in it do not count; with true it is an ordinary character, so {a%7D}
        // closes at its last brace.
        bool hex;
        // In a bracket group both kinds share a count: [a{b]c}]d goes 1, 2, 1, 0 and closes at the
        // brace. In a brace group an opening bracket is not counted. Escaped braces and those
        // between \verb delimiters are skipped, and an unclosed group runs to the end of the text.
        const char* content;
        int rest;  // bytes left behind the cursor
    } cases[] = {
        {"x{a\\}b}y", false, "a\\}b", 1},
        {"[a{b]c}]d", false, "a{b]c", 2},  // one count for both kinds
        {"[a[b]c]", false, "a[b]c", 0},
        {"{a[}b", false, "a[", 1},
        {"{%}\n}z", false, "%}\n", 1},
        {"{a%7D}", true, "a%7D", 0},
        {"{a%7D}", false, "a%7D}", 0},  // a comment to the end: no close
        {"{\\verb|}|x}", false, "\\verb|}|x", 0},
        {"{\\verb*+}+}", false, "\\verb*+}+", 0},
        {"{abc", false, "abc", 0},
        {"{a\\", false, "a\\", 0},
        {"abc", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int length = static_cast<int>(std::strlen(c.text));
        const char* cursor = c.text;
        TextString out("old");
        const int n = ReadGroup(cursor, length, &out, c.hex);
        EXPECT_EQ(out.str(), c.content);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.content)));
        // The cursor moves past the closing character, or to the end of the text if there is no
        // group or no close.
        EXPECT_EQ(c.text + length - cursor, c.rest);
    }
    const char* text = "{one}{two}";
    const char* cursor = text;
    TextString out;
    ReadGroupText(cursor, 10, &out);
    // The first call left the cursor at the second group, so the length must shrink with it, from
    // 10 to 5. The second result replaces the first.
    ReadGroupHex(cursor, static_cast<int>(text + 10 - cursor), &out);
    EXPECT_EQ(out.str(), "two");
}

TEST(MarkupReadTest, ReadDelimitedNests)
{
    const char* text = "say (a(b)c) d";
    const char* cursor = text;
    TextString token;
    // Text before the opening mark is skipped and inner pairs are counted, so the group ends at
    // the outer close. The result is the length of the content, 5.
    EXPECT_EQ(ReadDelimited(cursor, 13, &token, "(", ")"), 5);
    EXPECT_EQ(token.str(), "a(b)c");
    EXPECT_EQ(std::string(cursor), " d");
    // Without an opening mark the result is 0 and the token is emptied, so the earlier content
    // does not linger.
    EXPECT_EQ(ReadDelimited(cursor, 2, &token, "(", ")"), 0);
    EXPECT_EQ(token.str(), "");
}

TEST(MarkupTextMiscTest, MatrixMarkup)
{
    TextString text("1,2,3,4");
    MatrixMarkup(text, 4);
    EXPECT_EQ(text.str(), "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{,,}"
                          "\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}}$");
    TextString shorter("a,b");
    // The matrix keeps its four cells when the text has only two entries, and the missing ones are
    // written as empty cells.
    MatrixMarkup(shorter, 4);
    EXPECT_EQ(shorter.str(), "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{,,}"
                             "\\CELL{a}\\CELL{b}\\CELL{}\\CELL{}}$");
}

TEST(MarkupTextMiscTest, SafeTexNames)
{
    const struct {
        const char* path;
        // False needs a .tex ending in either case and plain letters, digits or hyphens in the
        // names. Two dots are accepted as a folder of their own but not inside a name, and a null
        // path counts as needing a replacement.
        bool needs;
    } cases[] = {
        {"C:\\docs\\paper-1.tex", false},
        {"..\\up\\a.TEX", false},
        {"/home/me/a.tex", false},
        {"docs\\..\\a.tex", false},
        {"my paper.tex", true},
        {"a..b.tex", true},
        {"C:\\docs\\paper.txt", true},
        {"d\\caf\xE9.tex", true},
        {"a_b.tex", true},
        {"tex", true},
        {nullptr, true},
    };
    for (const auto& c : cases) { EXPECT_EQ(NeedsSafeTexName(c.path), c.needs) << (c.path ? c.path : "(null)"); }
}

TEST(MarkupTextMiscTest, AttributeListFindsTheLastValue)
{
    AttributeList list;
    list.Add("NAME", "first");
    list.AddName("checked");
    list.Add("name", "second");
    // Names are compared without regard to case, and the value added last wins.
    EXPECT_EQ(list.Find("Name").str(), "second");
    EXPECT_TRUE(list.Contains("CHECKED"));
    // A name without a value and a missing name both give an empty string, so only Contains can
    // tell them apart.
    EXPECT_EQ(list.Find("checked").str(), "");
    EXPECT_FALSE(list.Contains("value"));
    EXPECT_EQ(list.Find("value").str(), "");
    list.Clear();
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_FALSE(list.Contains("name"));
}

class UpperConverter : public LatexTextConverter {
public:
    int Convert(const TextString& text, int flags, TextString& out) override
    {
        out = text;
        UpperCaseText(out.GetBuffer(out.GetLength()));
        // Adding 1 lets the test see that the flags reached the converter and that its result came
        // back: 4 gives 5.
        return flags + 1;
    }
};

TEST(MarkupTextMiscTest, ConverterAndCharacterSets)
{
    TextString out("kept");
    // With no converter factory the result is 0 and the output keeps its old text.
    EXPECT_EQ(ConvertLatexText("abc", 4, out), 0);
    EXPECT_EQ(out.str(), "kept");
    Services().latexConverter = []() -> std::unique_ptr<LatexTextConverter> { return std::make_unique<UpperConverter>(); };
    EXPECT_EQ(ConvertLatexText("abc", 4, out), 5);
    EXPECT_EQ(out.str(), "ABC");
    // The factory is global, so it is removed again before other tests run.
    Services().latexConverter = nullptr;

    EXPECT_FALSE(InCharSetA(0x3001));
    // No length goes with the tables; each one ends with 0xFFFF.
    static const std::uint16_t a[] = {0x3001, 0x3002, 0xFF0C, 0xFFFF};
    static const std::uint16_t b[] = {0x300C, 0xFFFF};
    SetCharSetTables(a, b);
    EXPECT_TRUE(InCharSetA(0x3002));
    EXPECT_TRUE(InCharSetA(0xFF0C));
    EXPECT_FALSE(InCharSetA(0x3003));
    EXPECT_FALSE(InCharSetA(u'a'));
    EXPECT_TRUE(InCharSetB(0x300C));
    EXPECT_FALSE(InCharSetB(0x3001));
    // Null tables empty both sets again, so nothing is left over for later tests.
    SetCharSetTables(nullptr, nullptr);
    EXPECT_FALSE(InCharSetB(0x300C));
}

}  // namespace
