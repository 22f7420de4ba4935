// The portable LaTeX filter library as the editor meets it: loaded by
// path, bound by ordinals 1 to 12, then driven through an export.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "TokenListing.h"
#include "platform/dynlib/DynLib.h"
#include "platform/proc/Process.h"


namespace {

namespace fs = std::filesystem;

struct Export {
    std::string preamble;
    std::string tagDefinitions;  // the \QTagDef lines the reader keeps apart
    int fileFlags = 0;
    std::vector<std::string> tokens;
};

class LtxportLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/ltxport.so");
        ASSERT_NE(library_, nullptr) << lwp::LastLibraryError();
        for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
            procs_[ordinal - 1] = lwp::GetProcByOrdinal(library_, ordinal);
            ASSERT_NE(procs_[ordinal - 1], nullptr) << ordinal;
        }
        std::string pattern = (fs::temp_directory_path() / "lw_ltxport_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (library_) lwp::FreeLibrary(library_);
        fs::remove_all(dir_);
    }

    template <typename T> T Get(int ordinal) const { return reinterpret_cast<T>(procs_[ordinal - 1]); }

    // Runs an export to target; returns FFilterOpenFile's answer and the
    // close's result flags through flags.
    int Run(const fs::path& target, const Export& e, int* flags = nullptr)
    {
        FilterOptions options;
        ByteBuffer tokenBuffer;
        const FileSpec path(TextString(target.string().c_str()));
        const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/ltxport.dat").c_str()));
        const int opened = Get<FFilterOpenFileProc>(1)(path, settings, kFilterWrite, TextString(dir_.string().c_str()), TextString(),
                                                       &options, &tokenBuffer, TextString());
        if (opened != 1) return opened;
        FilterInfo info;
        info.SetText(16, nullptr, e.fileFlags);
        info.SetText(27, e.preamble.c_str(), static_cast<int>(e.preamble.size()));
        if (!e.tagDefinitions.empty()) info.SetText(18, e.tagDefinitions.c_str(), static_cast<int>(e.tagDefinitions.size()));
        EXPECT_EQ(Get<FFilterPutDocInfoProc>(9)(&info), 1);
        EXPECT_EQ(Get<FFilterChangeBinProc>(10)(0, 1), 1);
        for (const std::string& t : e.tokens) {
            ByteBuffer token;
            token.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            EXPECT_EQ(Get<FFilterPutTokenProc>(3)(&token, 1, 0), 1);
        }
        int result = 0;
        EXPECT_EQ(Get<FFilterCloseFileProc>(4)(kFilterWrite, &result), 0);
        if (flags) *flags = result;
        return opened;
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs a program with its arguments in the test folder, its output to
    // a log file; returns its exit status (-1 when it could not be started
    // or did not end by itself).
    int RunProgram(std::vector<std::string> args, const fs::path& log) const
    {
        lw::proc::StartOptions options;
        options.argv = std::move(args);
        options.workingDir = dir_.string();
        options.stdoutFile = log.string();
        options.stderrToStdout = true;
        const auto process = lw::proc::Process::Start(options);
        if (!process || !process->Wait(300000) || !process->Status().exited) return -1;
        return process->Status().code;
    }

    lwp::LibraryHandle library_ = nullptr;
    lwp::LibraryProc procs_[kFilterOrdinalCount] = {};
    fs::path dir_;
};

}  // namespace

TEST_F(LtxportLibraryTest, AnswersAsThePortableFilter)
{
    EXPECT_EQ(Get<FFilterGetTypeProc>(12)(), kFilterTypePortableLatex);
    EXPECT_EQ(Get<FFilterDataProc>(5)(), 0x00642007u);
}

TEST_F(LtxportLibraryTest, DocumentEndsAsItsKindAsks)
{
    struct Case {
        int fileFlags;
        bool endsDocument;
    };
    for (const Case& c : {Case{0, true}, Case{0x20, false}}) {
        const fs::path target = dir_ / "out.tex";
        Export e;
        e.fileFlags = c.fileFlags;
        ASSERT_EQ(Run(target, e), 1);
        const std::string text = Read(target);
        EXPECT_EQ(text.find("\\end{document}") != std::string::npos, c.endsDocument) << c.fileFlags;
        for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename(), "out.tex") << "no temporary file is left";
    }
}

TEST_F(LtxportLibraryTest, ParagraphsAreReadWhateverTheyHold)
{
    const fs::path target = dir_ / "doc.tex";
    Export e;
    e.tokens = {std::string("037<p tag=\"Body Text\">Hel\0lo", 28),
                "050<p tag=\"Body Text\" et=\"itemize\">\\QIT{\\QLS{}}item",
                "037<p tag=\"Body Text\">shut}",
                "037<p tag=\"Body Text\">{\\LARGE open",
                "037<p tag=\"Body Text\">cut}\\QTR{it}{x}\\QTv{3}{a}b}",
                "037<p tag=\"Body Text\">after\\index[names]\\QTR{group}{Fury}"};
    ASSERT_EQ(Run(target, e), 1);
    const std::string text = Read(target);
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    // An index entry with an index name keeps its name and its entry.
    EXPECT_NE(text.find("after\\index[names]{Fury}"), std::string::npos) << text;
    // A group left open at the paragraph's end is closed there.
    EXPECT_NE(text.find("{\\LARGE open}"), std::string::npos) << text;
    // A paragraph the grammar cannot read is kept as comment lines,
    // behind a comment that says so.
    const auto bad = text.find("%shut}");
    ASSERT_NE(bad, std::string::npos) << text;
    EXPECT_EQ(text.substr(bad - 2, 2), "\r\n") << text;
    EXPECT_NE(text.rfind("could not be read", bad), std::string::npos) << text;
    // Its lines hold the author's TeX, not the editor's markup.
    EXPECT_NE(text.find("%cut}{\\it x}\\verb|a}b|"), std::string::npos) << text;
    // What the unread paragraph would have closed is closed by the next.
    const auto end = text.find("\\end{itemize}");
    EXPECT_GT(end, bad) << text;
    EXPECT_LT(end, text.rfind("after")) << text;
}

TEST_F(LtxportLibraryTest, DocumentTableAddsCommands)
{
    std::ofstream(dir_ / "extra.tbl") << "\\mycite #1 modeless \"\\cite{#1}\" CIT\n";
    struct Case {
        const char* preamble;
        int flags;
    };
    const Case cases[] = {
        {"\\cmdtableadd{extra.tbl}", 0x20 | 0x80},
        {"\\cmdtableadd{extra.tbl", 0x80},  // no closing brace: ignored
        {"", 0x80},
    };
    for (const Case& c : cases) {
        Export e;
        e.preamble = c.preamble;
        e.tokens = {"037<p tag=\"Body Text\">\\mycite{a}\\index{b}"};
        int flags = -1;
        ASSERT_EQ(Run(dir_ / "t.tex", e, &flags), 1);
        EXPECT_EQ(flags, c.flags) << c.preamble;
    }
}

TEST_F(LtxportLibraryTest, UnwritableTargetLeavesNothing)
{
    const fs::path target = dir_ / "missing" / "out.tex";
    EXPECT_EQ(Run(target, Export{}), 0);
    EXPECT_FALSE(fs::exists(target));
}

// Whole documents: the reader's token streams of the golden documents
// exported and typeset by pdflatex with standard packages only; the words
// of each document come out in order.
TEST_F(LtxportLibraryTest, GoldenDocumentsTypesetWithStandardLatex)
{
    // The token listings carry no class line: the writer's head (its
    // package lines and \begin{document}) gets a class and what the
    // documents use without defining it (graphics in draft mode: the
    // pictures are not there; the structure document uses an environment
    // it never defines, and keeps the call of a macro its own preamble
    // defines, which the listing does not hold).
    const std::string head = "\\documentclass{article}\n\\usepackage{amsmath,amssymb}\n\\usepackage[draft]{graphicx}\n"
                             "\\usepackage{hyperref}\n\\newtheorem{theorem}{Theorem}\n"
                             "\\newenvironment{unknownenv}{}{}\n\\newcommand{\\Name}{Lumen}\n";
    struct Case {
        const char* name;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"structure",
         {"Introduction", "emphasis", "longer title", "Inner two", "Its description", "quoted paragraph", "signs", "kept as written",
          "new paragraph"}},
        {"math", {"Inline", "text", "Cases", "matrix"}},
        {"frontmatter", {"abstract text", "footnote", "margin", "ends here"}},
        {"graphics", {"inline picture", "in the text", "displayed picture"}},
        {"floats", {"picture below", "caption above", "Figure", "to a site"}},
        {"encoding", {"Caf"}},
    };
    // Picture files as draft graphics need them: there, with a size.
    std::ofstream(dir_ / "pic.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n";
    // A grey pixel.
    const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
                                 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
                                 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                                 0x48, 0xaf, 0xa4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(dir_ / "picture.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Export e;
        e.tokens = ParagraphTokensOf(std::string(LW_TESTDATA_DIR) + "/latex/golden/" + c.name + ".tokens");
        ASSERT_FALSE(e.tokens.empty());
        const fs::path target = dir_ / (std::string(c.name) + ".tex");
        ASSERT_EQ(Run(target, e), 1);
        std::string text = Read(target);
        EXPECT_EQ(text.find("\\QTR"), std::string::npos);
        EXPECT_EQ(text.find("\\QIT"), std::string::npos);
        if (text.find("\\documentclass") == std::string::npos) {
            const bool begun = text.find("\\begin{document}") != std::string::npos;
            std::ofstream(target, std::ios::binary) << head << (begun ? "" : "\\begin{document}\n") << text;
        }
        const int status = RunProgram({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape",
                                       "-output-directory=" + dir_.string(), target.string()},
                                      dir_ / "pdflatex.log");
        EXPECT_EQ(status, 0) << Read(target) << Read(dir_ / "pdflatex.log").substr(0, 6000);
        const fs::path pdf = dir_ / (std::string(c.name) + ".pdf");
        const fs::path words = dir_ / (std::string(c.name) + ".txt");
        ASSERT_EQ(RunProgram({"pdftotext", pdf.string(), words.string()}, dir_ / "pdftotext.log"), 0);
        std::string typeset = Read(words);
        for (char& ch : typeset)
            if (ch == '\n') ch = ' ';
        std::size_t at = 0;
        for (const char* word : c.words) {
            const auto found = typeset.find(word, at);
            EXPECT_NE(found, std::string::npos) << word << " in " << typeset;
            if (found != std::string::npos) at = found;
        }
    }
}

namespace {

// A paragraph of the front matter (environment tag "f_" + code - 100, or
// "abstract") or of the body.
std::string FrontToken(const std::string& body, const std::string& environment = "")
{
    const std::string et = environment.empty() ? "" : " et=\"" + environment + "\"";
    const std::string header = "<p type=\"texpara\" tag=\"Body Text\"" + et + ">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    return digits + header + body;
}

}  // namespace

// The date of a title block the body opens with is stored before
// \begin{document} too (in the kernel's \@date, not through a class's
// \date, which may need the body), where a class's \AtBeginDocument code
// that prints it (a header) reads it; the block stays in the body. After
// text of the body it is not.
TEST_F(LtxportLibraryTest, TheDateOfATitleBlockTheBodyOpensWithIsInTheHead)
{
    const std::vector<std::string> front = {FrontToken("On Graphs", "f_0"), FrontToken("Ann Author", "f_1"),
                                            FrontToken("July 14, 2004", "f_7"), FrontToken("", "f_11"), FrontToken("Body text.")};
    const struct {
        bool textFirst;
        std::vector<const char*> written;  // in this order
    } cases[] = {
        {false,
         {"\\csname @date\\endcsname{July 14, 2004}", "\\begin{document}", "\\title{On Graphs}", "\\author{Ann Author}",
          "\\date{July 14, 2004}", "\\maketitle", "Body text."}},
        {true, {"\\begin{document}", "Opening words.", "\\title{On Graphs}", "\\date{July 14, 2004}", "\\maketitle", "Body text."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textFirst);
        Export e;
        if (c.textFirst) e.tokens.push_back(FrontToken("Opening words."));
        e.tokens.insert(e.tokens.end(), front.begin(), front.end());
        const fs::path target = dir_ / "fields.tex";
        ASSERT_EQ(Run(target, e), 1);
        const std::string text = Read(target);
        std::size_t at = 0;
        for (const char* piece : c.written) {
            const auto found = text.find(piece, at);
            ASSERT_NE(found, std::string::npos) << piece << " in " << text;
            at = found;
        }
        EXPECT_EQ(text.find("\\begin{document}"), text.rfind("\\begin{document}")) << text;
        EXPECT_EQ(text.find("@date") == std::string::npos, c.textFirst) << text;
    }
    // A body of front matter alone still begins and ends.
    Export e;
    e.tokens = {FrontToken("July 14, 2004", "f_7")};
    const fs::path target = dir_ / "date-only.tex";
    ASSERT_EQ(Run(target, e), 1);
    const std::string text = Read(target);
    EXPECT_LT(text.find("@date"), text.find("\\begin{document}")) << text;
    EXPECT_LT(text.find("\\begin{document}"), text.find("\\date{July 14, 2004}")) << text;
    EXPECT_NE(text.find("\\end{document}"), std::string::npos) << text;
}

// A document of each journal family writes its front matter through the
// plug-in its preamble names, and typesets with that family's class when
// TeX has it. A name with a folder is refused and a missing plug-in is no
// plug-in: the writer's own front matter is written then.
TEST_F(LtxportLibraryTest, FrontMatterThroughThePluginTheDocumentNames)
{
    const std::vector<std::string> front = {FrontToken("On Graphs", "f_0"),
                                            FrontToken("Ann Author", "f_1"),
                                            FrontToken("Some University", "f_2"),
                                            FrontToken("Institute of Graphs", "f_100"),
                                            FrontToken("ann@example.org", "f_4"),
                                            FrontToken("A grant.", "f_150"),
                                            FrontToken("graphs", "f_9"),
                                            FrontToken("Short abstract.", "abstract"),
                                            FrontToken("", "f_11"),
                                            FrontToken("Body text.")};
    struct Case {
        std::string plugin;
        const char* documentClass;
        std::vector<const char*> written;  // in this order
        std::vector<const char*> notWritten;
    };
    const Case cases[] = {
        {"societyfm.dll",
         "amsart",
         {"\\title{On Graphs}", "\\author{Ann Author}", "\\address{Some University}", "\\email{ann@example.org}",
          "\\urladdr{Institute of Graphs}", "\\keywords{graphs}", "\\begin{abstract}", "Short abstract.", "\\end{abstract}", "\\maketitle",
          "Body text."},
         {"\\affiliation"}},
        {"physfm",
         "revtex4-2",
         {"\\title{On Graphs}", "\\author{Ann Author}", "\\affiliation{Institute of Graphs}", "\\email{ann@example.org}",
          "\\keywords{graphs}", "\\begin{abstract}", "Short abstract.", "\\end{abstract}", "\\maketitle", "Body text."},
         {"\\address", "Some University"}},
        // Refused and missing: the built-in block, the address joined to
        // the author, unless the class has an \address of its own.
        {"../bin/societyfm.dll",
         nullptr,
         {"\\title{On Graphs}", "\\ifx\\address\\undefined", "\\author{Ann Author\\\\Some University}", "\\else",
          "\\author{Ann Author}\\address{Some University}", "\\fi"},
         {"\\affiliation"}},
        {"nosuchfm.dll",
         nullptr,
         {"\\author{Ann Author\\\\Some University}", "\\author{Ann Author}\\address{Some University}", "Body text."},
         {"\\affiliation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        Export e;
        e.preamble = "\\plugindll{" + c.plugin + "}";
        e.tagDefinitions = "\\QTagDef{thanks}{150}{}";
        e.tokens = front;
        const fs::path target = dir_ / "fm.tex";
        ASSERT_EQ(Run(target, e), 1);
        const std::string text = Read(target);
        std::size_t at = 0;
        for (const char* piece : c.written) {
            const auto found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << " in " << text;
            if (found != std::string::npos) at = found;
        }
        for (const char* piece : c.notWritten) EXPECT_EQ(text.find(piece), std::string::npos) << piece;
        // The document's own tag, whoever writes the block.
        const auto thanks = text.find("\\thanks{A grant.}");
        EXPECT_NE(thanks, std::string::npos) << text;
        EXPECT_LT(thanks, text.find("\\maketitle")) << text;
        // Typeset with the family's class, where TeX has it.
        if (!c.documentClass) continue;
        const std::string cls = std::string(c.documentClass) + ".cls";
        if (RunProgram({"kpsewhich", cls}, dir_ / "kpsewhich.log") != 0) continue;
        std::ofstream(target, std::ios::binary) << "\\documentclass{" << c.documentClass << "}\n" << text;
        const int status = RunProgram({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape",
                                       "-output-directory=" + dir_.string(), target.string()},
                                      dir_ / "pdflatex.log");
        EXPECT_EQ(status, 0) << Read(target) << Read(dir_ / "pdflatex.log").substr(0, 6000);
    }
}
