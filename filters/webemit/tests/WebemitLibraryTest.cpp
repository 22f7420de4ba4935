// The HTML filter library as the editor meets it: loaded by path, bound by
// ordinals 1 to 12, then driven through an export.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"
#include "platform/proc/Process.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing page shows up as a failed
// comparison in the caller. Binary mode keeps the CRLF line ends that the expected texts spell
// out.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Each test gets a freshly loaded library and an empty scratch folder. Run takes a page through
// open, document information, tokens and close; Read and CheckPage then look at what was left on
// disk.
class WebemitLibraryTest : public ::testing::Test {
protected:
    // An assertion or skip in here keeps the test body from running, but TearDown still runs, so
    // the members must stay in a state it can clean up at whatever step this stops.
    void SetUp() override
    {
        if (!fs::exists(fs::path(LW_RUNTIME_DIR) / "mlbridge-js" / "node_modules"))
            GTEST_SKIP() << "the MathML converter's MathJax (installed by build.sh) is missing";
        library_ = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/webemit.so");
        ASSERT_NE(library_, nullptr) << lwp::LastLibraryError();
        // Ordinals count from 1 and the array from 0, so ordinal 12 sits in procs_[11]. Get makes
        // the same shift.
        for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
            procs_[ordinal - 1] = lwp::GetProcByOrdinal(library_, ordinal);
            ASSERT_NE(procs_[ordinal - 1], nullptr) << ordinal;
        }
        // mkdtemp overwrites the six X's in place, hence a writable string. dir_ is set only once
        // the folder exists, so a failure here leaves it empty and TearDown removes nothing.
        std::string pattern = (fs::temp_directory_path() / "lw_webemit_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Both members may still be unset after a skip or a failed load, so each is tested first.
        if (library_) lwp::FreeLibrary(library_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The cast is unchecked: T must be the procedure type that belongs to the ordinal, or the call
    // is undefined. The library must still be loaded when the result is called.
    template <typename T> T Get(int ordinal) const { return reinterpret_cast<T>(procs_[ordinal - 1]); }

    // Exports the tokens to target with the document's style file and
    // title; FFilterOpenFile's answer.
    int Run(const fs::path& target, const std::vector<std::string>& tokens, const std::string& styleFile, const std::string& title,
            bool separateCss, const std::string& preamble = "", const std::string& preambleData = "", const std::string& classLine = "")
    {
        FilterOptions options;
        options.exportFlags2 = 0x2;  // mathematics as MathML
        // Bit 0 of saveFlags asks for the style sheet as a file beside the page, such as page.css
        // for page.htm.
        if (separateCss) options.saveFlags |= 0x1;
        ByteBuffer tokenBuffer;
        const FileSpec path(TextString(target.string().c_str()));
        // The command table the editor names after the library.
        const FileSpec table(TextString((std::string(LW_RUNTIME_DIR) + "/webemit.dat").c_str()));
        const int opened = Get<FFilterOpenFileProc>(1)(path, table, kFilterWrite, TextString(dir_.string().c_str()), TextString(), &options,
                                                       &tokenBuffer, TextString("HTML"));
        // A refused open ends the run here: no document information, tokens or close follow. Tests
        // of a failing export therefore expect 0 from Run itself.
        if (opened != 1) return opened;
        FilterInfo info;
        // Texts go in by slot number with an explicit length: 26 the style file's name, 76 the
        // title, 27 the preamble, 5 the preamble data. The last two and the class line are left
        // unset when empty.
        info.SetText(26, styleFile.c_str(), static_cast<int>(styleFile.size()));
        info.SetText(76, title.c_str(), static_cast<int>(title.size()));
        if (!preamble.empty()) info.SetText(27, preamble.c_str(), static_cast<int>(preamble.size()));
        if (!preambleData.empty()) info.SetText(5, preambleData.c_str(), static_cast<int>(preambleData.size()));
        if (!classLine.empty()) info.SetText(FilterInfo::kClassLine, classLine.c_str(), static_cast<int>(classLine.size()));
        EXPECT_EQ(Get<FFilterPutDocInfoProc>(9)(&info), 1);
        Get<FFilterChangeBinProc>(10)(0, 1);
        // Pointer and size are passed together, so a NUL inside a token reaches the library. An
        // empty string is sent too, as an empty buffer, and must also be answered with 1.
        for (const std::string& t : tokens) {
            ByteBuffer buffer;
            buffer.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            EXPECT_EQ(Get<FFilterPutTokenProc>(3)(&buffer, 0, 0), 1);
        }
        // Starting from -1 makes the check for 0 below prove that the close call wrote the value.
        int flags = -1;
        EXPECT_EQ(Get<FFilterCloseFileProc>(4)(kFilterWrite, &flags), 0);
        EXPECT_EQ(flags, 0);
        return opened;
    }

    // The page checked by tests/check_html.py; its report, empty when sound.
    std::string CheckPage(const fs::path& page)
    {
        const std::string script = std::string(LW_WEBEMIT_TESTS) + "/check_html.py";
        // Status 0 gives the empty report callers compare with; a positive status gives what the
        // script printed, which Spawn collected in run.log. A negative one means there is no
        // verdict on the page, so a message stands in for the report.
        const int status = Spawn({LW_SYSTEM_PYTHON, script, page.string()});
        if (status < 0) return LW_SYSTEM_PYTHON " could not be run";
        return status == 0 ? std::string() : Read(dir_ / "run.log");
    }

    // Runs argv (output to run.log); its exit status, -1 when it did not
    // run or did not end by itself.
    int Spawn(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env = {})
    {
        lw::proc::StartOptions options;
        options.argv = std::move(argv);
        options.setEnv = std::move(env);
        options.stdoutFile = (dir_ / "run.log").string();
        options.stderrToStdout = true;
        const auto process = lw::proc::Process::Start(options);
        // The order matters: there is a process to wait for only if Start gave one, and its status
        // is read only after the wait succeeded. A process ended by a signal has not exited, so it
        // also gives -1.
        if (!process || !process->Wait(120000) || !process->Status().exited) return -1;
        return process->Status().code;
    }

    lwp::LibraryHandle library_ = nullptr;
    // The entry for an ordinal is at ordinal - 1, filled by SetUp.
    lwp::LibraryProc procs_[kFilterOrdinalCount] = {};
    // Empty until SetUp has made the folder. It holds the style file, the exported pages and
    // run.log, and Run hands it to the library, so tests can name the style file without a path.
    fs::path dir_;
};

TEST_F(WebemitLibraryTest, ExportWritesHeadStyleSheetAndParagraphs)
{
    EXPECT_EQ(Get<FFilterGetTypeProc>(12)(), kFilterTypeHtml);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Run has the library read it.
    std::ofstream(dir_ / "doc.cst") << "[Defaults]\nFONT_SIZE=10\n[Theorem]\nTAG_TYPE=ENV\n"
                                       "FONT_SLANT=1\n[Body Text]\nTAG_TYPE=PARA\n";
    const fs::path page = dir_ / "page.htm";
    // The length is given because a string built from the pointer alone would end at the NUL,
    // after "with".
    const std::string nul("037<p type=\"texpara\" tag=\"Body Text\">with\0a NUL\r\n", 48);
    ASSERT_EQ(
        Run(page, {"037<p type=\"texpara\" tag=\"Body Text\">First \\emph{words} \\& <more>\r\n", nul, ""}, "doc.cst", "A <title>", true),
        1);
    const std::string html = Read(page);
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the page.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n", 0), 0u) << html;
    EXPECT_NE(html.find("<link href=\"page.css\" rel=\"stylesheet\" type=\"text/css\"/>"), std::string::npos);
    EXPECT_NE(html.find("<title>A &lt;title&gt;</title>"), std::string::npos);
    // The NUL is dropped and its neighbours join, giving "witha NUL". The body closes right after
    // the second paragraph, so the empty third token adds none.
    EXPECT_NE(html.find("<body >\r\n<p>\r\n   First <em>words</em> &amp; &lt;more&gt;\r\n</p>\r\n"
                        "<p>\r\n   witha NUL\r\n</p>\r\n</body>"),
              std::string::npos)
        << html;
    // The expected ending is 22 characters long: 2 + 7 + 4 + 7 + 2, counting each CRLF as two.
    // Nothing may follow it.
    EXPECT_EQ(html.substr(html.size() - 22), "\r\n</body>\r\n\r\n</html>\r\n");
    EXPECT_EQ(CheckPage(page), "");
    // FONT_SIZE=10 under [Defaults] becomes the body's 83%, and the environment gets a rule for
    // itself and one for its first paragraph. [Body Text] sets no property that needs a rule, so
    // it has none.
    EXPECT_EQ(Read(dir_ / "page.css"), "\nbody {\n  font-size: 83%\n}\np.Theorem, div.Theorem div.Theorem {\n  font-style: italic\n}"
                                       "\np.Theorem-FirstPara, div.Theorem div.Theorem-FirstPara {\n  font-style: italic\n}");
    // Work files must be gone after the close. The dot at the end of "page.htm." lets the page
    // itself pass while catching names that go on after it.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.path().extension() != ".tmp" && entry.path().filename().string().find("page.htm.") == std::string::npos)
            << entry.path();
}

// A numbered theorem's head carries its number, counted as LaTeX counts
// it (within the section, a counter shared); an unnumbered one has none.
TEST_F(WebemitLibraryTest, TheoremHeadsCarryTheirNumbers)
{
    std::ofstream(dir_ / "doc.cst") << "[Body Text]\nTAG_TYPE=PARA\n[section]\nTAG_TYPE=STRUCTURE\nTAGLEVEL=2\n";
    // The et attribute, which names the theorem environment, is written only when one is given;
    // the section heading has none.
    const auto token = [](const std::string& tag, const std::string& environment, const std::string& text) {
        return "038<p type=\"texpara\" tag=\"" + tag + "\"" + (environment.empty() ? "" : " et=\"" + environment + "\"") + " >" + text +
               "\r\n";
    };
    const fs::path page = dir_ / "page.htm";
    ASSERT_EQ(Run(page,
                  {token("section", "", "Limits"), token("Body Text", "theorem", "\\QIT{\\QLI{}}Every sequence."),
                   token("Body Text", "lemma", "\\QIT{\\QLI{Squeeze}}Then it converges."),
                   token("Body Text", "remark", "\\QIT{\\QLI{}}Nothing more."), ""},
                  "doc.cst", "Theorems", false, "",
                  "\\newtheorem{theorem}{Theorem}[section]\n\\newtheorem{lemma}[theorem]{Lemma}\n"
                  "\\newtheorem*{remark}{Remark}\n"),
              1);
    const std::string html = Read(page);
    // The one section makes the first theorem 1.1. The lemma shares the theorem's counter and so
    // is 1.2, with its \QLI text in parentheses; an empty \QLI adds no parentheses.
    EXPECT_NE(html.find("<span class=\"leadin\">Theorem 1.1</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"leadin\">Lemma 1.2 (Squeeze)</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"leadin\">Remark</span>"), std::string::npos) << html;
}

// A formula the converter cannot read is shown as TeX typesets it with
// the document's own definitions: a picture beside the page, the formula's
// TeX its alternative text. One the converter reads stays MathML; one TeX
// cannot typeset either stays its TeX.
TEST_F(WebemitLibraryTest, FormulasTheConverterRefusesArePicturesTexMakes)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftoppm").empty())
        GTEST_SKIP() << "pdflatex or pdftoppm is missing";
    std::ofstream(dir_ / "doc.cst") << "[Body Text]\nTAG_TYPE=PARA\n";
    const std::string body = "038<p type=\"texpara\" tag=\"Body Text\" >";
    const fs::path page = dir_ / "page.htm";
    // The first paragraph holds one formula of each kind: a picture, MathML and plain TeX. The
    // display in the second needs a picture again, which shows how numbering goes on after the
    // formula that failed.
    ASSERT_EQ(Run(page,
                  {body + "Bars $a \\ruledbar b$ and $x^2$ and $\\nosuchsign$.\r\n",
                   body + "\\EQN{6}{1}{}{0}{\\RD{\\CELL{\\frac{x}{2} \\ruledbar y}}{1}{}{}{}}\r\n", ""},
                  "doc.cst", "Pictures", false, "",
                  "\\newcommand{\\ruledbar}{\\mathrel{\\vcenter{\\hrule width 1em\\kern 2pt\\hrule width 1em}}}\n",
                  "\\documentclass{article}"),
              1);
    const std::string html = Read(page);
    EXPECT_NE(html.find("<span class=\"inline-math-graphics\"><img width=\""), std::string::npos) << html;
    // The document's command reaches the formula expanded, as the converter
    // was given it.
    EXPECT_NE(html.find("src=\"page__1.png\" alt=\"$a \\mathrel{\\vcenter{\\hrule width 1em\\kern 2pt\\hrule width 1em}}b$\""),
              std::string::npos)
        << html;
    // The display is picture 2 although \nosuchsign stands between it and picture 1: a formula TeX
    // cannot typeset uses up no number.
    EXPECT_NE(html.find("<span class=\"displayed\"><img src=\"page__2.png\" alt=\"\\[ \\frac{x}{2} \\mathrel{"), std::string::npos) << html;
    for (const char* picture : {"page__1.png", "page__2.png"}) {
        const std::string bytes = Read(dir_ / picture);
        // A PNG file starts with the byte 0x89 and the letters PNG, so a text or an error message
        // saved under the picture's name fails here.
        EXPECT_EQ(bytes.rfind("\x89PNG", 0), 0u) << picture;
        EXPECT_GT(bytes.size(), 100u) << picture;
    }
    EXPECT_NE(html.find("<mi>x</mi>"), std::string::npos) << html;
    EXPECT_NE(html.find("<code class=\"tex-source\">$\\nosuchsign$</code>"), std::string::npos) << html;
    // The formula shown as a picture must not appear a second time as TeX source.
    EXPECT_EQ(html.find("tex-source\">$a"), std::string::npos) << html;
    EXPECT_FALSE(fs::exists(dir_ / "page__3.png"));
    EXPECT_EQ(CheckPage(page), "");
}

// A document that names a journal family's front-matter plug-in gets the
// plug-in's title block, its commands written as HTML, before the body.
TEST_F(WebemitLibraryTest, FrontMatterThroughThePlugIns)
{
    // The address paragraph: the society classes' \\address; the physics
    // classes' \\affiliation, a code of their own (the built-in block would
    // join the first to the author line and leave out the second).
    struct Case {
        const char* plugin;
        const char* length;  // of the address token's header
        const char* address;
    };
    // The length counts the three digits and the tag up to its closing bracket. Without et that is
    // 37; et="f_2" with its space adds 9, giving 046, and et="f_100" adds 11, giving 048. A
    // changed code needs a new length.
    const Case cases[] = {{"societyfm", "046", "f_2"}, {"physfm", "048", "f_100"}};
    const std::string block = "<p class=\"title\">On <em>Waves</em> </p>\r\n<p class=\"Author\">A. Writer </p>"
                              "\r\n<p class=\"address\">Univ </p>";
    for (const Case& c : cases) {
        // Each plug-in gets its own page name, since both passes share one folder and one loaded
        // library.
        const fs::path page = dir_ / (std::string(c.plugin) + ".htm");
        ASSERT_EQ(Run(page,
                      {"046<p type=\"texpara\" tag=\"Body Text\" et=\"f_0\">On \\emph{Waves}\r\n",
                       "046<p type=\"texpara\" tag=\"Body Text\" et=\"f_1\">A. Writer\r\n",
                       c.length + std::string("<p type=\"texpara\" tag=\"Body Text\" et=\"") + c.address + "\">Univ\r\n",
                       "037<p type=\"texpara\" tag=\"Body Text\">The body.\r\n"},
                      "", "", false, std::string("\\documentclass{article}\\plugindll{") + c.plugin + "}"),
                  1);
        const std::string html = Read(page);
        const std::size_t at = html.find(block);
        EXPECT_NE(at, std::string::npos) << c.plugin << html;
        // "body." with its full stop matches the paragraph's text and not the body tag. If the
        // block was not found, at is npos and this check fails as well.
        EXPECT_LT(at, html.find("body.")) << c.plugin;
        EXPECT_EQ(html.find("\\title"), std::string::npos) << c.plugin << html;
        EXPECT_EQ(html.find("\\author"), std::string::npos) << c.plugin << html;
        EXPECT_EQ(CheckPage(page), "") << c.plugin;
    }
}

// A note's page is a page of its own: it carries the page's title.
TEST_F(WebemitLibraryTest, NotesPagesAreWholePagesWithThePagesTitle)
{
    const fs::path page = dir_ / "paper.htm";
    ASSERT_EQ(Run(page, {"037<p type=\"texpara\" tag=\"Body Text\">x\\FOOTNOTE{a}{one}\r\n"}, "", "Waves", false), 1);
    const std::string notes = Read(dir_ / "paper__note1.htm");
    EXPECT_NE(notes.find("<title>Waves</title>"), std::string::npos) << notes;
    EXPECT_EQ(CheckPage(dir_ / "paper__note1.htm"), "");
    EXPECT_EQ(CheckPage(page), "");
}

TEST_F(WebemitLibraryTest, NoStyleFileNoParagraphsAndUnwritableTarget)
{
    const fs::path page = dir_ / "empty.htm";
    ASSERT_EQ(Run(page, {}, "missing.cst", "", false), 1);
    const std::string html = Read(page);
    EXPECT_EQ(html.find("<link"), std::string::npos);
    // With no title given, the page's file name takes its place, and with no tokens the body stays
    // empty. The style file that does not exist does not stop the export.
    EXPECT_NE(html.find("<title>empty.htm</title>\r\n</head>\r\n<body >\r\n\r\n</body>"), std::string::npos);
    EXPECT_EQ(CheckPage(page), "");
    EXPECT_FALSE(fs::exists(dir_ / "empty.css"));

    // The target's folder does not exist: the open must answer 0 and must not create the folder.
    const fs::path nowhere = dir_ / "no-folder" / "page.htm";
    EXPECT_EQ(Run(nowhere, {}, "", "", false), 0);
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

// The converter is looked for beside the program: this test program,
// copied into a folder without it, runs this same test there, which then
// exports and must leave no page.
TEST_F(WebemitLibraryTest, NoConverterBesideTheProgramNoPage)
{
    // Set only in the copy started below. This branch does the export and returns, which also
    // keeps the copy from starting another copy.
    if (const char* folder = std::getenv("LW_WEBEMIT_NO_CONVERTER")) {
        const fs::path page = fs::path(folder) / "page.htm";
        EXPECT_EQ(Run(page, {"037<p type=\"texpara\" tag=\"Body Text\">words\r\n"}, "", "", false), 0);
        EXPECT_FALSE(fs::exists(page));
        // Looks for the name anywhere in a file name, so a leftover work file of the page is
        // caught too.
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find("page.htm"), std::string::npos);
        return;
    }
    const fs::path host = dir_ / "host";
    // On Linux /proc/self/exe leads to the running program, so the copy is this same test binary.
    // Its LW_RUNTIME_DIR is compiled in, so the copy's SetUp still finds the library, and just the
    // folder of the program differs.
    fs::copy_file("/proc/self/exe", host);
    fs::permissions(host, fs::perms::owner_exec, fs::perm_options::add);
    const int status = Spawn({host.string(), "--gtest_filter=WebemitLibraryTest.NoConverterBesideTheProgramNoPage"},
                             {{"LW_WEBEMIT_NO_CONVERTER", dir_.string()}});
    EXPECT_EQ(status, 0) << Read(dir_ / "run.log");
    // Exit status 0 is not enough: googletest also returns it when the test was skipped or the
    // filter matched nothing. The count of one passed test shows that the branch above really ran.
    EXPECT_NE(Read(dir_ / "run.log").find("[  PASSED  ] 1 test"), std::string::npos) << Read(dir_ / "run.log");
    EXPECT_FALSE(fs::exists(dir_ / "page.htm"));
}

}  // namespace
