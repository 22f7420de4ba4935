// The program from its command line, and runs over real documents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

#include "mathprep/Program.h"
#include "mathprep/io/ByteFiles.h"
#include "mathprep/mathml/Formulas.h"

namespace fs = std::filesystem;

namespace mathprep {
namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/mathprep-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ProcessResult {
    int exitCode;
    std::string out;
};

// Runs the program in the folder with the arguments (none holds a quote).
ProcessResult RunProgram(const fs::path& dir, const std::string& args)
{
    fs::path outFile = dir / "stdout.txt";
    std::string command = "cd '" + dir.string() + "' && '" + LW_MATHPREP_EXE + "' " + args + " > '" + outFile.string() + "' 2>&1";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outFile)};
}

TEST(MathprepProgram, HelpAndMissingArguments)
{
    TempDir dir;
    ProcessResult help = RunProgram(dir.path(), "-h in.tex out.tex");
    EXPECT_EQ(help.exitCode, 1);
    EXPECT_EQ(help.out.rfind("usage: mathprep [-i<dir>]", 0), 0u) << help.out;
    ProcessResult missing = RunProgram(dir.path(), "in.tex out.tex");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "\nMissing argument");
}

TEST(MathprepProgram, MissingFormatFileIsAStartFailure)
{
    TempDir dir;
    ProcessResult r = RunProgram(dir.path(), "-fnone.tex in.tex out.tex");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\nNo coverage: none.tex\nFailed to open format file: none.tex");
    EXPECT_FALSE(fs::exists(dir.path() / "out.tex"));
}

TEST(MathprepProgram, RunWritesOutputAndDefinitions)
{
    TempDir dir;
    std::ofstream(dir.path() / "fmt.tex") << "\\catcode`\\@=11 \\zks@dobraces=1 \\zks@dollar=36 "
                                             "\\zks@inline@proc={pass}\n";
    fs::create_directory(dir.path() / "sub");
    std::ofstream(dir.path() / "sub" / "doc.tex") << "\\def\\a#1{[#1]}\nText \\a{x} and $y^2$.\n";
    ProcessResult r = RunProgram(dir.path(), "-cp932x -ffmt sub/doc.tex out.tex");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.path() / "out.tex"), "\r\n\\input doc-defs.tex\r\nText [x] and $y^2$. ");
    EXPECT_EQ(ReadFile(dir.path() / "sub" / "doc-defs.tex"), "\r\n\\def \\a #1{[#1]}");
}

TEST(MathprepProgram, AnOutputThatCannotBeWrittenFailsTheRun)
{
    TempDir dir;
    std::ofstream(dir.path() / "fmt.tex") << "\\catcode`\\@=11 \\zks@dobraces=1 \\zks@dollar=36 "
                                             "\\zks@inline@proc={pass}\n";
    std::ofstream(dir.path() / "doc.tex") << "Text and $y^2$.\n";
    ProcessResult r = RunProgram(dir.path(), "-ffmt doc.tex missing/out.tex");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("Failed to write the output file: missing/out.tex"), std::string::npos) << r.out;
}

TEST(MathprepProgram, MissingInputStillWritesTheOutput)
{
    TempDir dir;
    std::ofstream(dir.path() / "fmt.tex") << "\\catcode`\\@=11 \\zks@dobraces=1 Format text\n";
    ProcessResult r = RunProgram(dir.path(), "-ffmt nothere.tex out.tex");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nNo coverage: nothere.tex");
    EXPECT_EQ(ReadFile(dir.path() / "out.tex"), "Format text ");
}

TEST(MathprepProgram, EndlessExpansionEndsTheRunWithOutput)
{
    TempDir dir;
    std::ofstream(dir.path() / "fmt.tex") << "\\relax\n";
    std::ofstream(dir.path() / "doc.tex") << "Some text\n\\def\\a{\\a}\\a\n";
    ProcessResult r = RunProgram(dir.path(), "-ffmt doc.tex out.tex");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("TeX capacity exceeded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(doc.tex, l.2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("!!! FILTER CRASHED !!! -- will attempt output"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.path() / "out.tex"), "Some text \r\n\\input doc-defs.tex\r\n");
}

// ---------------------------------------------------------- real documents

bool ConverterAvailable()
{
    std::string folder = LW_RUNTIME_DIR;
    if (!fs::exists(folder + "/mlbridge.so") || !fs::exists(folder + "/mlbridge-js/node_modules/mathjax-full/package.json")) return false;
    return std::system("node --version > /dev/null 2>&1") == 0;
}

std::string FormatWithRoute(const std::string& route)
{
    std::string format = ReadFile(LW_MATHPREP_FORMAT);
    return format + "\\catcode`\\@=11 \\zks@inline@proc={" + route + "}\\catcode`\\@=12\n";
}

std::string StripComments(const std::string& tex)
{
    std::string out;
    bool comment = false;
    for (size_t i = 0; i < tex.size(); ++i) {
        char c = tex[i];
        if (comment) {
            if (c == '\n') comment = false;
            continue;
        }
        if (c == '%' && (i == 0 || tex[i - 1] != '\\')) {
            comment = true;
            continue;
        }
        out += c;
    }
    return out;
}

std::string Letters(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c)) out += static_cast<char>(c);
    return out;
}

// The writer breaks lines at word spaces by their lengths, so the texts are
// compared without blanks.
std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
    return out;
}

// Every MathML element taken out. A loop, not a regular expression: the
// library's matcher recurses once a character and a long formula overflows
// the stack under the address sanitizer.
std::string RemoveMathML(const std::string& text)
{
    static const std::string open = "<mml:math", close = "</mml:math>";
    std::string out;
    std::size_t at = 0;
    for (std::size_t start; (start = text.find(open, at)) != std::string::npos;) {
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos) break;
        out.append(text, at, start - at);
        at = end + close.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The text without its $...$ and $$...$$ formulas ("\$" is text).
std::string RemoveTeXFormulas(const std::string& text)
{
    std::string out;
    size_t i = 0;
    auto skipTo = [&](size_t from, const std::string& closer) {
        for (size_t j = from; j < text.size(); ++j) {
            if (text[j] == '\\') {
                ++j;
                continue;
            }
            if (text.compare(j, closer.size(), closer) == 0) return j + closer.size();
        }
        return text.size();
    };
    // Verbatim text is text, whatever it holds.
    auto copyThrough = [&](const std::string& closer) {
        size_t end = text.find(closer, i);
        end = end == std::string::npos ? text.size() : end + closer.size();
        out += text.substr(i, end - i);
        i = end;
    };
    while (i < text.size()) {
        char c = text[i];
        if (text.compare(i, 17, "\\begin {verbatim}") == 0) {
            copyThrough("\\end{verbatim}");
        } else if (text.compare(i, 5, "\\verb") == 0 && i + 6 < text.size() && !std::isalpha(static_cast<unsigned char>(text[i + 5]))) {
            size_t delim = text[i + 5] == '*' ? i + 6 : i + 5;
            size_t end = text.find(text[delim], delim + 1);
            end = end == std::string::npos ? text.size() : end + 1;
            out += text.substr(i, end - i);
            i = end;
        } else if (c == '\\' && i + 1 < text.size()) {
            out += text.substr(i, 2);
            i += 2;
        } else if (c == '$') {
            bool display = i + 1 < text.size() && text[i + 1] == '$';
            i = display ? skipTo(i + 2, "$$") : skipTo(i + 1, "$");
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

class RealDocuments : public ::testing::TestWithParam<const char*> {};

TEST_P(RealDocuments, FormulasBecomeMathMLAndTheTextStays)
{
    if (!ConverterAvailable())
        GTEST_SKIP() << "the MathML converter (node with mathjax-full beside "
                        "mlbridge.so, installed by build.sh) is not available";
    std::string doc = ReadFile(fs::path(LW_TESTDATA_DIR) / "mathprep" / GetParam());
    std::string messages;
    SetMessageCapture(&messages);

    // Every formula kept as TeX: the text of the document comes through.
    std::string passed = RunOnTexts(FormatWithRoute("pass"), doc);
    FormulaStats pass = g_formulaStats;
    // Every formula dropped: the text between the formulas alone.
    std::string between = RunOnTexts(FormatWithRoute("none"), doc);
    // Every formula to the converter.
    std::string converted = RunOnTexts(FormatWithRoute("kqv"), doc);
    FormulaStats kqv = g_formulaStats;
    SetMessageCapture(nullptr);

    EXPECT_GT(pass.kept, 5);
    EXPECT_EQ(kqv.unconverted, 0) << messages;
    EXPECT_EQ(kqv.converted + kqv.empty + kqv.nested, pass.kept);
    size_t elements = 0;
    for (size_t at = converted.find("<mml:math"); at != std::string::npos; at = converted.find("<mml:math", at + 1)) ++elements;
    EXPECT_EQ(elements, static_cast<size_t>(kqv.converted));
    // The converted output without its MathML is the text between formulas.
    EXPECT_EQ(WithoutBlanks(RemoveMathML(converted)), WithoutBlanks(between));
    // With the formulas kept as TeX, the same text stands between them.
    EXPECT_EQ(WithoutBlanks(RemoveTeXFormulas(passed)), WithoutBlanks(between));

    std::cout << "[ report   ] " << GetParam() << ": " << kqv.converted << " of " << pass.kept << " formulas came back as MathML ("
              << kqv.nested << " inside other formulas, " << kqv.empty << " empty, " << kqv.withErrors
              << " with converter messages); letters and digits of the document in the output: " << Letters(passed).size() << " of "
              << Letters(StripComments(doc)).size() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Mathprep, RealDocuments, ::testing::Values("mathtest.tex", "testmath.tex", "Formula-numbering.tex"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.')) == "Formula-numbering" ? std::string("FormulaNumbering")
                                                                                    : n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace mathprep

namespace mathprep {
namespace {

// One invented document per kind of LaTeX that used to lose formulas: each
// formula of the source must come out as one MathML element (one kept
// formula without the converter), without a converter message, and the
// words of the text must stay text.
struct FaultDocument {
    const char* file;
    int formulas;
    std::vector<std::string> textWords;
};

class FaultDocuments : public ::testing::TestWithParam<FaultDocument> {};

TEST_P(FaultDocuments, EveryFormulaComesOutOnceAndTheTextStaysText)
{
    const FaultDocument& c = GetParam();
    // Read as the file it is, so that the document's own packages beside it
    // are found.
    fs::path file = fs::path(LW_TESTDATA_DIR) / "mathprep" / "faults" / c.file;
    std::string doc = ReadFile(file);
    std::string messages;
    SetMessageCapture(&messages);
    bool converter = ConverterAvailable();
    std::string out = RunOnTexts(FormatWithRoute(converter ? "kqv" : "pass"), doc, nullptr, file.string());
    FormulaStats stats = g_formulaStats;
    SetMessageCapture(nullptr);

    if (converter) {
        size_t elements = 0;
        for (size_t at = out.find("<mml:math"); at != std::string::npos; at = out.find("<mml:math", at + 1)) ++elements;
        EXPECT_EQ(elements, static_cast<size_t>(c.formulas)) << out;
        EXPECT_EQ(stats.withErrors, 0) << out;
        EXPECT_EQ(out.find("mathcolor=\"red\""), std::string::npos) << out;
    } else {
        EXPECT_EQ(stats.kept, c.formulas) << out;
    }
    EXPECT_EQ(out.find("zks@"), std::string::npos) << out;
    std::string text = converter ? RemoveMathML(out) : RemoveTeXFormulas(out);
    for (const std::string& w : c.textWords) EXPECT_NE(text.find(w), std::string::npos) << w << " in\n" << out;
}

const FaultDocument kFaultDocuments[] = {
    {"script-command.tex", 5, {"Alpha", "bravo", "charlie", "Delta", "echo", "foxtrot"}},
    {"dollar-in-text.tex", 5, {"alpha", "charlie", "delta", "echo", "foxtrot"}},
    {"resync.tex", 2, {"Bravo", "charlie"}},
    {"makeatletter.tex", 1, {"Bravo", "\\footnote {charlie}", "delta"}},
    {"spacing.tex", 3, {"Alpha", "bravo", "charlie", "delta echo"}},
    {"displaymath.tex", 4, {"Alpha", "bravo", "charlie", "delta", "echo"}},
    {"definitions.tex", 10, {"Alpha", "hotel", "Outline.", "India", "Sketch.", "Juliet", "Done.", "kilo"}},
    {"verbatim.tex", 2, {"cost = $5 and $10 % not a comment", "\\verb|$x$|", "\\verb*+a $ b+", "foxtrot"}},
    {"shortverb.tex", 2, {"\\verb|\\setbox$|", "\\verb|\\font|", "delta \\font", "echo"}},
    {"utf8.tex",
     1,
     {"unter Umst\xc3\xa4nden", "gr\xc3\xb6\xc3\x9f"
                                "er"}},
    {"packages.tex", 4, {"Alpha", "bravo", "charlie", "delta", "echo"}},
    {"user-verbatim.tex", 3, {"cost = $5 and $10 \\foo{ % not a comment", "$x$ \\end{lcode} \\[", "charlie", "Delta", "echo", "foxtrot"}},
    {"unread-package.tex", 6, {"bravo", "delta", "echo", "foxtrot", "hotel", "india", "kilo"}},
    {"script-macro.tex", 4, {"Alpha", "bravo", "charlie", "delta", "echo"}},
    {"argument-blanks.tex", 3, {"Alpha", "bravo", "charlie", "delta"}},
    {"box-dollar.tex", 4, {"Alpha", "bravo", "charlie", "delta", "echo"}},
    {"standard-redefined.tex", 3, {"Alpha", "bravo", "charlie", "delta"}},
    {"own-package.tex", 4, {"\\def\\@fnsymbol#1", "$10 % not a comment", "charlie", "echo", "foxtrot", "golf"}},
    {"body-endinput.tex", 2, {"Alpha", "bravo", "\\endinput", "charlie", "delta"}},
    {"column-type.tex", 2, {"Alpha", "bravo", "charlie", "delta"}},
    {"plain-code.tex", 3, {"charlie", "delta", "\\cmd {\\csname }", "\\cmd {\\[} rows \\cmd {\\]}", "foxtrot", "golf"}},
    {"macro-formulas.tex", 9, {"Alpha", "bravo", "\\textit {name}", "charlie", "Foxtrot", "golf", "hotel"}},
};

// The TeX a formula is sent as must mean what the author's TeX means: an
// author's macro standing as a whole script is the whole of its expansion,
// and blanks inside arguments (text to commands the engine does not know)
// stay. With formulas kept as TeX the output is that TeX.
TEST(FaultDocumentsTeX, FormulasKeepTheAuthorsMeaning)
{
    const struct {
        const char* file;
        std::vector<std::string> formulas;
    } cases[] = {
        {"script-macro.tex",
         {"$\\mathcal {A}$", "$P_{\\mathcal {X}}+Q^{\\mathcal {X}}$", "$A^{\\mathsf {T}}B$", "$\\sum _{\\mathcal {X}}f$"}},
        {"argument-blanks.tex", {"$\\ce {CO2 + C <=> 2CO}$", "$a\\qq {as opposed to}b$", "$\\ce {A + B}^{n}$"}},
    };
    for (const auto& c : cases) {
        std::string doc = ReadFile(fs::path(LW_TESTDATA_DIR) / "mathprep" / "faults" / c.file);
        std::string out = RunOnTexts(FormatWithRoute("pass"), doc);
        EXPECT_EQ(g_formulaStats.kept, static_cast<int>(c.formulas.size())) << c.file << "\n" << out;
        // The writer breaks lines at blanks: a line break is a blank here.
        std::replace(out.begin(), out.end(), '\n', ' ');
        for (const std::string& f : c.formulas) EXPECT_NE(out.find(f), std::string::npos) << f << " in\n" << out;
    }
}

// Converted, the formula with an author's macro as a script gives the
// MathML of the same formula written with the braces the author meant.
TEST(FaultDocumentsTeX, ScriptMacroConvertsAsItsBracedExpansion)
{
    if (!ConverterAvailable()) GTEST_SKIP() << "the MathML converter is not available";
    const std::string preamble = "\\begin{document}\nAlpha $\\mathcal{A}$ bravo ";
    std::string withMacro = RunOnTexts(FormatWithRoute("kqv"),
                                       "\\newcommand{\\X}{\\mathcal{X}}\n" + preamble + "$P_\\X$.\n\\end{document}\n");
    std::string written = RunOnTexts(FormatWithRoute("kqv"), preamble + "$P_{\\mathcal{X}}$.\n\\end{document}\n");
    const std::string open = "<mml:math", close = "</mml:math>";
    auto last = [&](const std::string& out) {
        size_t at = out.rfind(open);
        return at == std::string::npos ? std::string() : out.substr(at, out.find(close, at) + close.size() - at);
    };
    ASSERT_FALSE(last(written).empty()) << written;
    EXPECT_EQ(last(withMacro), last(written));
}

// An author's macro that boxes a formula gives, used inside a formula, the
// MathML of the same formula with the box written out (the box's $ ... $
// nested in the formula).
TEST(FaultDocumentsTeX, BoxedFormulaMacroConvertsAsWrittenOut)
{
    if (!ConverterAvailable()) GTEST_SKIP() << "the MathML converter is not available";
    const struct {
        const char* definition;
        const char* use;
        const char* written;
    } cases[] = {
        {"\\newcommand{\\hl}[1]{\\colorbox{yellow}{$#1$}}", "$a+\\hl{b}=c$ and $d$", "$a+\\colorbox{yellow}{$b$}=c$ and $d$"},
        {"\\newcommand{\\bx}[1]{\\mbox{$#1$}}", "$\\bx{x}\\le y$ and $d$", "$\\mbox{$x$}\\le y$ and $d$"},
        {"\\newcommand{\\ch}[1]{\\mathchoice{\\fbox{$#1$}}{\\fbox{$#1$}}{#1}{#1}}", "$\\ch{y}^2$ and $d$",
         "$\\mathchoice{\\fbox{$y$}}{\\fbox{$y$}}{y}{y}^2$ and $d$"},
    };
    const std::string open = "<mml:math", close = "</mml:math>";
    auto formulas = [&](const std::string& out) {
        std::vector<std::string> all;
        for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1))
            all.push_back(out.substr(at, out.find(close, at) + close.size() - at));
        return all;
    };
    for (const auto& c : cases) {
        std::string withMacro = RunOnTexts(FormatWithRoute("kqv"), std::string(c.definition) + "\n\\begin{document}\nAlpha " + c.use +
                                                                       " bravo.\n\\end{document}\n");
        std::string written = RunOnTexts(FormatWithRoute("kqv"),
                                         std::string("\\begin{document}\nAlpha ") + c.written + " bravo.\n\\end{document}\n");
        EXPECT_EQ(formulas(written).size(), 2u) << written;
        EXPECT_EQ(formulas(withMacro), formulas(written)) << c.use;
        EXPECT_EQ(written.find("mathcolor=\"red\""), std::string::npos) << written;
        EXPECT_NE(RemoveMathML(withMacro).find("bravo"), std::string::npos) << withMacro;
    }
}

// A standard command redefined to one the converter lacks keeps its
// standard meaning; redefined to one the converter has or to the
// document's own, the author's meaning wins.
TEST(FaultDocumentsTeX, RedefinedStandardCommandsConvertAsTheConverterCan)
{
    if (!ConverterAvailable()) GTEST_SKIP() << "the MathML converter is not available";
    const struct {
        const char* definition;
        const char* written;
    } cases[] = {
        {"\\renewcommand{\\vec}[1]{\\vv{#1}}", "\\vec{x}"},
        {"\\newcommand{\\mybold}[1]{\\mathbf{#1}}\n\\renewcommand{\\vec}[1]{\\mybold{#1}}", "\\mathbf{x}"},
        {"\\renewcommand{\\vec}[1]{\\overline{#1}}", "\\overline{x}"},
        // Several commands in the body, asked about together: the one the
        // converter lacks is found among them.
        {"\\renewcommand{\\vec}[1]{\\overline{\\vv{#1}}}", "\\vec{x}"},
        {"\\renewcommand{\\vec}[1]{\\overline{\\mathbf{#1}}}", "\\overline{\\mathbf{x}}"},
    };
    const std::string open = "<mml:math", close = "</mml:math>";
    auto last = [&](const std::string& out) {
        size_t at = out.rfind(open);
        return at == std::string::npos ? std::string() : out.substr(at, out.find(close, at) + close.size() - at);
    };
    for (const auto& c : cases) {
        std::string redefined = RunOnTexts(FormatWithRoute("kqv"),
                                           std::string(c.definition) + "\n\\begin{document}\nAlpha $\\vec{x}$ bravo.\n\\end{document}\n");
        std::string written = RunOnTexts(FormatWithRoute("kqv"),
                                         std::string("\\begin{document}\nAlpha $") + c.written + "$ bravo.\n\\end{document}\n");
        ASSERT_FALSE(last(written).empty()) << written;
        EXPECT_EQ(last(redefined), last(written)) << c.definition;
        EXPECT_EQ(redefined.find("mathcolor=\"red\""), std::string::npos) << redefined;
    }
}

INSTANTIATE_TEST_SUITE_P(Mathprep, FaultDocuments, ::testing::ValuesIn(kFaultDocuments), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.file)) {
        if (ch == '.') break;
        if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
    }
    return n;
});

// UTF-8 formulas reach the converter as characters, and the bytes of the
// text stay as they were.
// Garbled documents (the first found by the fuzzer): each must end with
// a diagnostic, and the text after the garbage must still come out.
struct GarbledDocument {
    const char* file;
    const char* diagnostic;
};

class GarbledDocuments : public ::testing::TestWithParam<GarbledDocument> {};

TEST_P(GarbledDocuments, EndWithADiagnosticAndKeepTheTextAfter)
{
    const GarbledDocument& c = GetParam();
    std::string doc = ReadFile(fs::path(LW_TESTDATA_DIR) / "mathprep" / "garbled" / c.file);
    std::string messages;
    SetMessageCapture(&messages);
    std::string out = RunOnTexts(FormatWithRoute("pass"), doc);
    SetMessageCapture(nullptr);
    EXPECT_NE(messages.find(c.diagnostic), std::string::npos) << messages;
    EXPECT_NE(out.find("After the garbage $x$ stays."), std::string::npos) << out;
}

const GarbledDocument kGarbledDocuments[] = {
    {"unclosed-option.tex", "Argument of \\zks@usepackage has an extra }."},
    {"extra-brace.tex", "Argument of \\pair has an extra }."},
};

INSTANTIATE_TEST_SUITE_P(Mathprep, GarbledDocuments, ::testing::ValuesIn(kGarbledDocuments), [](const auto& info) {
    std::string n = info.param.file;
    n = n.substr(0, n.find('.'));
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    return n;
});

TEST(FaultDocumentsUtf8, FormulaCharactersAreUnicode)
{
    if (!ConverterAvailable()) GTEST_SKIP() << "the MathML converter is not available";
    std::string doc = ReadFile(fs::path(LW_TESTDATA_DIR) / "mathprep" / "faults" / "utf8.tex");
    std::string messages;
    SetMessageCapture(&messages);
    std::string out = RunOnTexts(FormatWithRoute("kqv"), doc);
    // The same bytes without inputenc are Latin-1: two characters each.
    std::string latin1 = RunOnTexts(FormatWithRoute("kqv"), doc.substr(doc.find("unter")));
    SetMessageCapture(nullptr);
    EXPECT_NE(out.find("f&#xFC;r"), std::string::npos) << out;
    EXPECT_NE(out.find("<mml:mi>&#xE4;</mml:mi>"), std::string::npos) << out;
    EXPECT_NE(latin1.find("f&#xC3;&#xBC;r"), std::string::npos) << latin1;
}

// A display delimiter inside an inline formula, or an inline one inside a
// display, is a bad delimiter in LaTeX: it stays in the formula instead of
// splitting it (the checks run with formulas kept as TeX).
TEST(MathDelimiters, BadDelimiterInsideAFormulaStaysInIt)
{
    const struct {
        const char* doc;
        int formulas;
        const char* kept;
    } cases[] = {
        {"Alpha $a \\[ b \\] c$ bravo.", 1, "$a\\[b\\]c$"},
        {"Alpha \\(a \\[ b \\] c\\) bravo.", 1, "$a\\[b\\]c$"},
        {"Alpha \\[ x \\( y \\) z \\] bravo.", 1, "$$x\\(y\\)z$$"},
        {"Alpha \\[ x \\text{ if \\(y\\)} \\] bravo \\(d\\) and \\[e\\].", 3, "\\(y\\)"},
    };
    for (const auto& c : cases) {
        std::string out = RunOnTexts(FormatWithRoute("pass"), c.doc);
        EXPECT_EQ(g_formulaStats.kept, c.formulas) << c.doc << "\n" << out;
        EXPECT_NE(out.find(c.kept), std::string::npos) << c.doc << "\n" << out;
        EXPECT_NE(out.find("bravo"), std::string::npos) << c.doc << "\n" << out;
    }
}

fs::path CheckScript() { return fs::path(LW_TESTDATA_DIR).parent_path() / "tools" / "mathprep-check.sh"; }

// Runs the check over the folder from the folder "from", with MATHPREP set
// to the given program; returns the exit status and the report.
std::pair<int, std::string> RunCheck(const fs::path& from, const std::string& program, const fs::path& folder)
{
    TempDir dir;
    std::string command = "cd '" + from.string() + "' && MATHPREP='" + program + "' '" + CheckScript().string() + "' '" + folder.string() +
                          "' > '" + (dir.path() / "out.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.path() / "out.txt")};
}

// The check script agrees with the table: every document of it is "ok",
// with mathprep named by its full path or relative to where the check is
// started (the check runs mathprep from a folder of its own).
TEST(MathprepCheck, ReportsEveryFaultDocumentOk)
{
    fs::path exe = LW_MATHPREP_EXE;
    fs::path from = exe.parent_path().parent_path();
    const std::string programs[] = {exe.string(), (fs::path(exe.parent_path().filename()) / exe.filename()).string()};
    for (const std::string& program : programs) {
        auto [status, out] = RunCheck(from, program, fs::path(LW_TESTDATA_DIR) / "mathprep" / "faults");
        EXPECT_EQ(status, 0) << program << "\n" << out;
        EXPECT_EQ(out.find("DIFF"), std::string::npos) << program << "\n" << out;
        // One "ok" line for every document of the table.
        size_t oks = 0;
        for (size_t at = out.find("ok "); at != std::string::npos; at = out.find("\nok ", at + 1)) ++oks;
        EXPECT_EQ(oks, std::size(kFaultDocuments)) << program << "\n" << out;
    }
}

// The formulas a document's own commands show in text count on both sides:
// a program that passes the document through unchanged agrees with it, one
// that drops one formula of it does not.
TEST(MathprepCheck, CountsCommandFormulasAndSeesOneCut)
{
    TempDir dir;
    fs::create_directories(dir.path() / "doc");
    std::ofstream(dir.path() / "doc" / "doc.tex") << "\\documentclass{article}\n\\newcommand{\\spx}[1]{$#1$ and \\ensuremath{#1}}\n"
                                                     "\\begin{document}\nAlpha \\spx{a} bravo $b$ charlie \\ensuremath{c} \\cmd{\\spx}.\n"
                                                     "\\end{document}\n";
    const struct {
        const char* program;
        int status;
        const char* line;
    } cases[] = {
        {"cat \"$3\" > \"$4\"", 0, "ok    source     4  mathml     0  kept    4"},
        {"sed 's/[$]b[$]//' \"$3\" > \"$4\"", 1, "DIFF  source     4  mathml     0  kept    3"},
    };
    for (const auto& c : cases) {
        fs::path program = dir.path() / "program.sh";
        std::ofstream(program) << "#!/bin/sh\n" << c.program << "\n";
        fs::permissions(program, fs::perms::owner_all);
        auto [status, out] = RunCheck(dir.path(), program.string(), dir.path() / "doc");
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace mathprep
