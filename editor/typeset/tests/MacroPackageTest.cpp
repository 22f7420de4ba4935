// The macro package gives a meaning to every command that a saved file can
// hold: the list is taken from the sources of what writes the file (the
// latex filter's writer, the markup the editor hands it, the character-name
// table and the filter core's command table), not from samples.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "TexLog.h"
#include "TypesetTestSupport.h"

namespace {

using namespace typesettest;

// Names in the sources that are no commands of a file: "\Q" and "\QT" are
// prefixes the writer tests for; "\n" is the line-end escape of a description line;
// "\word" stands in a comment's example; "\zksdvipdf" is tested with \ifx
// and must stay undefined unless a DVI-to-PDF driver defines it. "\Verb"
// and "\lstinline" are looked for in a document's own text (kept as the
// document wrote them, with the package it loads), never written by the
// writer itself.
const std::set<std::string> kNotCommands = {"Q", "QT", "n", "word", "zksdvipdf", "Verb", "lstinline"};

std::set<std::string> CommandsOfTheWriter()
{
    const fs::path root = LW_SOURCE_DIR;
    std::vector<fs::path> files;
    for (const char* folder : {"filters/latex/writer", "editor/model"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& p = entry.path();
            if (p.string().find("/tests/") != std::string::npos) continue;
            if (p.extension() == ".cpp" || p.extension() == ".h") files.push_back(p);
        }
    }
    files.push_back(root / "editor/requests/MarkupText.cpp");
    std::set<std::string> names;
    // In C++ string literals a command is written with a doubled backslash.
    const std::regex literal(R"re(\\\\([A-Za-z@]+))re");
    for (const fs::path& file : files) {
        const std::string text = ReadFile(file);
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) names.insert((*it)[1]);
    }
    // The filter core's command table: {"\\name", code, table}.
    const std::string core = ReadFile(root / "filters/latex/core/KeywordTables.cpp");
    const std::regex entry(R"re(\{"\\\\([A-Za-z@]+)\")re");
    for (std::sregex_iterator it(core.begin(), core.end(), entry), end; it != end; ++it) names.insert((*it)[1]);
    // The character-name table: 0xCODE, "name", font.
    const std::string tables = ReadFile(root / "resources/tables.rc");
    const std::size_t begin = tables.find("13000 IDTABLE");
    const std::size_t stop = tables.find("END", begin);
    const std::string block = tables.substr(begin, stop - begin);
    const std::regex character(R"re(0x[0-9A-Fa-f]+,\s*"([A-Za-z]+)")re");
    for (std::sregex_iterator it(block.begin(), block.end(), character), end; it != end; ++it) names.insert((*it)[1]);
    for (const std::string& n : kNotCommands) names.erase(n);
    return names;
}

// The packages the writer itself adds to a file's preamble.
std::string PackagesOfTheWriter()
{
    const std::string head = ReadFile(fs::path(LW_SOURCE_DIR) / "filters/latex/writer/WriterHead.cpp");
    const std::regex added(R"re(AddPackageLine\(\w+, "([a-z]+)"\))re");
    std::set<std::string> packages;
    for (std::sregex_iterator it(head.begin(), head.end(), added), end; it != end; ++it) packages.insert((*it)[1]);
    std::string list;
    for (const std::string& p : packages) list += (list.empty() ? "" : ",") + p;
    return list;
}

TEST(MacroPackage, DefinesEveryCommandTheWriterCanEmit)
{
    if (!HaveProgram("pdflatex")) GTEST_SKIP() << "pdflatex is not installed (see README)";
    const std::set<std::string> names = CommandsOfTheWriter();
    ASSERT_GT(names.size(), 200u) << "the writer's sources were not found";
    for (const char* must : {"U", "TEXTsymbol", "FRAME", "FOOTNOTE", "HREF", "TeXButton", "QTP", "PARA", "QTR"})
        EXPECT_TRUE(names.count(must)) << must << " was not found in the sources";
    ScratchFolder scratch;
    std::string probe = "\\documentclass{article}\n\\usepackage{" + PackagesOfTheWriter() + "}\n\\input{wyrlatex}\n";
    for (const std::string& n : names) probe += "\\ifcsname " + n + "\\endcsname\\else\\message{LWUNDEFINED:" + n + ":}\\fi\n";
    probe += "\\begin{document}\nprobe\n\\end{document}\n";
    WriteFile(scratch.Path() / "probe.tex", probe);
    const lw::typeset::RunReport report = RunPdfLatex(scratch.Path() / "probe.tex");
    ASSERT_EQ(report.end, lw::typeset::RunEnd::kFinished);
    const std::string log = ReadFile(scratch.Path() / "probe.log");
    ASSERT_NE(log.find("wyrlatex.tex"), std::string::npos) << "the macro package was not read";
    EXPECT_FALSE(lw::typeset::FirstTexError(log).found) << lw::typeset::FirstTexError(log).message;
    std::string undefined;
    const std::regex mark(R"re(LWUNDEFINED:([A-Za-z@]+):)re");
    for (std::sregex_iterator it(log.begin(), log.end(), mark), end; it != end; ++it) undefined += " \\" + (*it)[1].str();
    EXPECT_TRUE(undefined.empty()) << "not defined:" << undefined;
}

// The package reads without an error whatever the document loads: here
// nothing but the class.
TEST(MacroPackage, ReadsWithoutAnyPackage)
{
    if (!HaveProgram("pdflatex")) GTEST_SKIP() << "pdflatex is not installed (see README)";
    for (const char* cls : {"article", "book", "letter"}) {
        ScratchFolder scratch;
        WriteFile(scratch.Path() / "plain.tex",
                  std::string("\\documentclass{") + cls + "}\n\\input{wyrlatex}\n\\begin{document}\nx\n\\end{document}\n");
        ASSERT_EQ(RunPdfLatex(scratch.Path() / "plain.tex").end, lw::typeset::RunEnd::kFinished);
        const lw::typeset::TexError error = lw::typeset::FirstTexErrorOfFile((scratch.Path() / "plain.log").string());
        EXPECT_FALSE(error.found) << cls << ": " << error.message << " at line " << error.line;
    }
}

// The markup commands typeset as their meanings: the text of each is in
// the PDF, and TeX reports no error.
TEST(MacroPackage, MarkupTypesetsAsItsMeaning)
{
    if (!HaveProgram("pdflatex") || !HaveProgram("pdftotext")) GTEST_SKIP() << "TeX or pdftotext missing";
    ScratchFolder scratch;
    fs::copy_file(fs::path(LW_TESTDATA_DIR) / "typeset/markup-commands.tex", scratch.Path() / "m.tex");
    ASSERT_EQ(RunPdfLatex(scratch.Path() / "m.tex").end, lw::typeset::RunEnd::kFinished);
    const lw::typeset::TexError error = lw::typeset::FirstTexErrorOfFile((scratch.Path() / "m.log").string());
    EXPECT_FALSE(error.found) << error.message << " at line " << error.line;
    lw::proc::StartOptions options;
    options.argv = {"pdftotext", (scratch.Path() / "m.pdf").string(), (scratch.Path() / "m.txt").string()};
    auto p = lw::proc::Process::Start(options);
    ASSERT_TRUE(p && p->Wait(60000));
    const std::string text = ReadFile(scratch.Path() / "m.txt");
    // Each: what one command must typeset.
    for (const char* shown : {"emph", "bold", "kept", "Tagged.", "α", "β", "<", "a|b", "link2", "text4", "The note text.", "N3.",
                              "Deferred.", "Cn", "sn", "a_b", "Addr", "U+2603"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " is not in:\n" << text;
    // What must not be typeset: comments, hidden markers, frame specials.
    for (const char* hidden : {"hello", "Heading", "Lumenwrite", "038<p"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " is typeset";
}

// The page numbering kept in the head's data line numbers the pages; a
// line of another form is left alone, and a document that made the
// pattern's characters special before the package (a short-verbatim bar)
// typesets without an error.
TEST(MacroPackage, TheNumberingDataLineNumbersThePages)
{
    if (!HaveProgram("pdflatex") || !HaveProgram("pdftotext")) GTEST_SKIP() << "TeX or pdftotext missing";
    const struct {
        const char* preamble;
        const char* line;
        const char* pages;  // the page numbers at the feet, in order
    } cases[] = {
        {"", "%WYRDATA{Counters=roman,3}", "iii iv"},
        {"", "%WYRDATA{Counters=Alph,12}", "L M"},
        {"", "%WYRDATA{Counters=arabic,7}", "7 8"},
        {"", "%WYRDATA{Counters=bogus,3}", "1 2"},
        {"", "%WYRDATA{Counters=roman,x}", "1 2"},
        {"", "%WYRDATA{Counters=roman}", "1 2"},
        {"", "", "1 2"},
        {"\\usepackage{shortvrb}\\MakeShortVerb{\\|}\n", "%WYRDATA{Counters=roman,3}", "iii iv"},
        {"\\usepackage{shortvrb}\\MakeShortVerb{\\|}\n", "", "1 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preamble) + c.line);
        ScratchFolder scratch;
        WriteFile(scratch.Path() / "n.tex", std::string("\\documentclass{article}\n") + c.preamble + c.line +
                                                "\n\\input{wyrlatex}\n\\begin{document}\nOne\\newpage Two\n"
                                                "%WYRDATA{Counters=Roman,9}\n\\end{document}\n");
        ASSERT_EQ(RunPdfLatex(scratch.Path() / "n.tex").end, lw::typeset::RunEnd::kFinished);
        const lw::typeset::TexError error = lw::typeset::FirstTexErrorOfFile((scratch.Path() / "n.log").string());
        EXPECT_FALSE(error.found) << error.message << " at line " << error.line;
        lw::proc::StartOptions options;
        options.argv = {"pdftotext", (scratch.Path() / "n.pdf").string(), (scratch.Path() / "n.txt").string()};
        auto p = lw::proc::Process::Start(options);
        ASSERT_TRUE(p && p->Wait(60000));
        std::istringstream words(ReadFile(scratch.Path() / "n.txt"));
        std::string word, numbers;
        while (words >> word)
            if (word != "One" && word != "Two") numbers += (numbers.empty() ? "" : " ") + word;
        EXPECT_EQ(numbers, c.pages);
    }
}

}  // namespace
