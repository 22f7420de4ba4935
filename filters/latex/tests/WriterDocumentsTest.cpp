// The writer of latex.so as the editor's save drives it.
//
// Golden files: each document of testdata/latex/golden is read and written
// back; the written file is compared byte for byte with
// testdata/latex/writer/NAME.out.tex (LW_UPDATE_GOLDEN=1 writes them anew;
// read every changed one before keeping it).
//
// Round trip: every document of testdata/latex (golden and real) is read,
// written, read again and written again (RoundTrip.h).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FilterInterface.h"
#include "RoundTrip.h"

namespace {

namespace fs = std::filesystem;

// LW_TESTDATA_DIR and LW_RUNTIME_DIR are macros the build has to define. The test data is read in
// place, and GoldenOutputs also writes there when it renews its files.
const fs::path kTestData = LW_TESTDATA_DIR;
// The std::string around the macro is needed: two character literals cannot be joined with +. The
// tests pass this path to Read, Write and Run, except the one that keeps a LoadedFilter of its
// own.
const std::string kLibraryPath = std::string(LW_RUNTIME_DIR) + "/latex.so";
const std::string kSettingsPath = std::string(LW_RUNTIME_DIR) + "/latex.dat";

// Lists the .tex files that lie directly in the folder. Subfolders are not entered, which is why
// the round trip asks for latex and for its subfolders separately. A folder that does not exist
// gives an empty list and no error, so a caller that needs documents has to check for that itself.
std::vector<fs::path> Documents(const fs::path& folder)
{
    std::vector<fs::path> found;
    if (!fs::is_directory(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tex") found.push_back(entry.path());
    }
    // directory_iterator promises no order. Sorting makes the run order, and so the order of
    // failures, the same on every machine.
    std::sort(found.begin(), found.end());
    return found;
}

// Builds one paragraph token as the library hands it over: three digits, a paragraph header, then
// the body. The digits count themselves and the header but not the body. For the attributes
// tag="Body Text" the header has 35 characters, so the prefix is 038, the same number that stands
// in the hand-written \PARA groups further down.
std::string Token(const std::string& attributes, const std::string& body)
{
    const std::string header = "<p type=\"texpara\" " + attributes + " >";
    // Room for three digits and the terminator. The header plus 3 therefore has to stay below
    // 1000; snprintf would cut a longer number to its first three digits, and the prefix would
    // then be wrong.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(header.size() + 3));
    return digits + header + body;
}

class WriterTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body. A library that does not load is
    // thus reported once per test with the loader's message, and not as a row of puzzling read and
    // write failures.
    void SetUp() override
    {
        {
            // The probe lives in a block of its own, so it is destroyed before the test body
            // starts and does not overlap with the loading that the test does by path.
            roundtrip::LoadedFilter probe(kLibraryPath);
            ASSERT_TRUE(probe.ok) << lwp::LastLibraryError();
        }
        std::string pattern = (fs::temp_directory_path() / "lw_writer_XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so it needs the string's own
        // writable buffer. Afterwards pattern holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // GoogleTest calls this after a failed SetUp as well, when dir_ may still be empty. The
    // error_code overload keeps a folder that cannot be removed from throwing out of the teardown.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    FileSpec Settings() const { return FileSpec(TextString(kSettingsPath.c_str())); }

    // A document of hand-made main-bin tokens with a LaTeX 2e article head.
    std::string WriteTokens(const std::vector<std::string>& main, const std::vector<std::string>& abstract = {},
                            const char* classLine = "\\documentclass{article}")
    {
        // The steps are the same as for a real save: fill a Document, write it through the
        // library, read the file back. The file name is fixed, so a second call in one test
        // overwrites the first file; the text returned earlier is a copy and stays valid.
        roundtrip::Document doc;
        // Slot 3 carries the class line as text with its length. The head the writer produces
        // starts from it.
        doc.info->SetText(3, classLine, static_cast<int>(std::strlen(classLine)));
        // With no text, the third argument is the slot's value and not a length. Slot 16 takes the
        // kind of LaTeX file this way.
        doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
        doc.main = main;
        doc.abstract = abstract;
        const fs::path out = dir_ / "tokens.tex";
        const roundtrip::WriteResult result = roundtrip::Write(kLibraryPath, out, Settings(), doc);
        // A non-fatal check, because ASSERT macros contain a bare return and do not compile in a
        // function that returns a string. After a failure the function goes on and returns what
        // the file holds.
        EXPECT_TRUE(result.ok) << result.failure;
        std::string text = roundtrip::ReadAll(out);
        // The writer ends its lines with CR LF. Dropping the CR lets the expected strings of the
        // tests use a plain \n; tests that look at the CR read the file themselves.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        const std::size_t begin = text.find("\\begin{document}\n");
        // 17 is the length of \begin{document} with its line end, so the result starts right
        // behind it and holds nothing of the preamble. Without that line the whole file is
        // returned, so that a failing test prints all of it.
        return begin == std::string::npos ? text : text.substr(begin + 17);
    }

    fs::path dir_;
};

// Reads and writes each golden document once and compares the bytes. Unlike the round trip, this
// also notices a changed layout that would read back to the same paragraphs.
TEST_F(WriterTest, GoldenOutputs)
{
    const std::vector<fs::path> documents = Documents(kTestData / "latex" / "golden");
    // Documents gives an empty list for a folder that is not there, and the loop would then pass
    // without having compared anything.
    ASSERT_FALSE(documents.empty());
    const char* update = std::getenv("LW_UPDATE_GOLDEN");
    // Just the value 1 turns rewriting on. Unset, empty or 0, the variable leaves the test
    // comparing.
    const bool rewrite = update != nullptr && std::string(update) == "1";
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        roundtrip::Document doc;
        // The ASSERTs inside the loop end the whole test, so after a document that cannot be read
        // or written the later ones are not looked at. A difference in the bytes is an EXPECT and
        // lets the loop go on.
        ASSERT_TRUE(roundtrip::Read(kLibraryPath, document, Settings(), doc));
        const fs::path out = dir_ / document.filename();
        const roundtrip::WriteResult result = roundtrip::Write(kLibraryPath, out, Settings(), doc);
        ASSERT_TRUE(result.ok) << result.failure;
        // The stem drops the extension before the new ending is added: a.tex is compared with
        // writer/a.out.tex.
        const fs::path golden = kTestData / "latex" / "writer" / (document.stem().string() + ".out.tex");
        if (rewrite) {
            // Without overwrite_existing, copy_file reports an error for a golden file that is
            // already there. The folder itself has to exist, since copy_file does not create it.
            fs::copy_file(out, golden, fs::copy_options::overwrite_existing);
            // In update mode nothing is compared. The test then passes as soon as each document
            // could be read, written and copied.
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << "no golden file; run with LW_UPDATE_GOLDEN=1";
        // Both sides are read as they are, with no CR removed, so a change of line ends counts as
        // a difference too.
        EXPECT_EQ(roundtrip::ReadAll(out), roundtrip::ReadAll(golden));
    }
}

// Runs the documents of four folders through the full round trip. A document falls in one of three
// groups: a fragment, which must be refused; one with a known gap, of which a part is checked; and
// the rest, which must hold everything.
TEST_F(WriterTest, RoundTripOfTheTestDocuments)
{
    std::vector<fs::path> documents = Documents(kTestData / "latex" / "golden");
    for (const fs::path& p : Documents(kTestData / "latex" / "real")) documents.push_back(p);
    // This takes just the files that lie directly in latex, so the golden and real documents added
    // before do not come a second time.
    for (const fs::path& p : Documents(kTestData / "latex")) documents.push_back(p);
    for (const fs::path& p : Documents(kTestData / "latex" / "roundtrip-cases")) documents.push_back(p);
    int allHeld = 0;
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const roundtrip::Outcome o = roundtrip::Run(kLibraryPath, document, Settings(), dir_);
        // The fragment test looks at the source text itself and not at the outcome. A fragment
        // that the reader suddenly accepts is therefore a failure, and so is a whole document that
        // it refuses.
        if (roundtrip::IsFragment(roundtrip::ReadAll(document))) {
            EXPECT_FALSE(o.read);  // refused: nothing to write
            continue;
        }
        ASSERT_TRUE(o.read) << o.detail;
        // Gaps are looked up by file name without the folder, so renaming a document detaches it
        // from its entry, and it must then hold all three properties.
        const roundtrip::KnownGap* gap = roundtrip::FindKnownGap(document.filename().string());
        if (gap == nullptr) {
            EXPECT_TRUE(o.AllHeld()) << o.detail;
        } else {
            // A flag that is set names a property that must hold in spite of the gap; one that is
            // not set leaves its property unchecked. The gap thus cannot hide a loss in what used
            // to work.
            if (gap->words) { EXPECT_TRUE(o.wordsKept) << o.detail; }
            if (gap->paragraphs) { EXPECT_TRUE(o.sameParagraphs) << o.detail; }
            if (gap->stable) { EXPECT_TRUE(o.stable) << o.detail; }
        }
        // A document with a known gap is counted too when it happens to hold everything.
        if (o.AllHeld()) ++allHeld;
    }
    // A lower bound on real successes. If the folders were empty or gone, the loop would check
    // nothing and allHeld would stay 0, so the test fails here.
    EXPECT_GE(allHeld, 4);
}

// Small documents whose constructs the reader once lost or read back
// differently from their written form: each must hold the whole round trip
// and be written with the construct in place.
TEST_F(WriterTest, ConstructsHoldTheRoundTrip)
{
    // head goes before \begin{document} and body between it and \end{document}; the loop adds both
    // of these lines. A case passes when the round trip holds and the written text is found, since
    // a construct could also be lost in the same way on both reads.
    struct Case {
        const char* name;
        const char* head;
        const char* body;
        const char* written;  // must stand in the written file
    } cases[] = {
        {"text of an earlier footnote mark", "\\documentclass{article}\n", "A mark\\footnotemark{} and\\footnotetext{Its text.} more.\n",
         "\\footnotemark {} and\\footnotetext{Its text.} more."},
        {"arguments of an environment the document defined",
         "\\documentclass{article}\n\\newenvironment{boxed}[2][x]{\\begin{center}#1 #2}{\\end{center}}\n",
         "\\begin{boxed}[y]{A}\nFirst line\n\\end{boxed}\n",
         // The line end after the arguments is a blank TeX prints.
         "\\begin{boxed}\n[y]{A} First line\n\\end{boxed}"},
        {"an equation inside a subequations group", "\\documentclass{article}\n\\usepackage{amsmath}\n",
         "\\begin{subequations}\n\\begin{equation}\np = q\n\\end{equation}\n\\end{subequations}\n",
         "\\begin{subequations}\n\\begin{equation}\np = q\n\\end{equation}"},
        {"a declaration the reader does not know before a group", "\\documentclass{article}\n", "\\scshape\\Large Big words\n",
         "\\scshape\\Large Big words"},
        {"no line ends at the blank after a control word", "\\documentclass{article}\n",
         "Every formula will be by default numbered Arabic. To switch to Roman\n"
         "numbering, the command \\textbf{\\textbackslash setrom} is inserted\n"
         "in \\TeX -mode. With the command \\textbf{\\textbackslash setarab} the\n"
         "numbering is switched to Arabic.\n",
         "\\TeX -mode."},
        {"the editor's note in a table keeps its text in its mark", "\\documentclass{article}\n",
         "\\begin{tabular}{c}\nx\\QQfnmark{Note one.} \\\\\n\\end{tabular}\\QQfntext{1}{Note one.} y\n", "x\\QQfnmark{Note one.}"},
        // TeX prints the mark of a \footnote in a tabular and drops its text.
        {"a footnote in a tabular stays as written", "\\documentclass{article}\n",
         "\\begin{tabular}{c}\nx\\footnote{Note one.} \\\\\n\\end{tabular} y\n", "x\\footnote{Note one.}"},
        {"an empty note and an empty float", "\\documentclass{article}\n",
         "A\\footnote{} b\\marginpar{} c\n\n\\begin{figure}\\end{figure} d\n", "A\\footnote{} b\\marginpar{} c"},
        {"verbatim lines of a file with CR LF line ends", "\\documentclass{article}\r\n",
         "\\begin{verbatim}\r\na b\r\n  c\r\n\\end{verbatim}\r\n", "\\begin{verbatim}\na b\n  c\n\\end{verbatim}"},
        {"a known command before a brace of the text", "\\documentclass{article}\n", "Written in \\LaTeX{}. And in \\TeX{} too.\n",
         "Written in \\LaTeX{}. And in \\TeX{} too."},
        {"a kept command that took a letter as its argument", "\\documentclass{article}\n", "Use \\input baz.sty here.\n",
         "Use \\input baz.sty here."},
        {"a heading after a verbatim environment", "\\documentclass{article}\n",
         "\\begin{verbatim}\n   x\n\\end{verbatim}\n\n\\section{Next}\n", "\\begin{verbatim}\n   x\n\\end{verbatim}\n\n\\section{Next}"},
        // TeX sets a line of blanks before the end apart from an empty line.
        {"blanks before a listing's end stay on its line", "\\documentclass{article}\n",
         "\\begin{itemize}\n\\item Use\n  \\begin{verbatim}\n    x\n  \\end{verbatim}\n  more.\n\\end{itemize}\n",
         "    x\n  \\end{verbatim}\n"},
        {"arguments of a verbatim-like environment",
         "\\documentclass{article}\n\\usepackage{verbatim}\n\\newenvironment{example}[2][A]{#1 #2\\verbatim}{\\endverbatim}\n",
         "\\begin{example}{one}\n\\x{y}\n\\end{example}\n\n\\begin{example}[B] {two}\nz\n\\end{example}\n",
         "\\begin{example}{one}\n\\x{y}\n\\end{example}\n\n\\begin{example}[B] {two}\nz\n"},
        {"text that begins with a command goes on after an environment", "\\documentclass{article}\n",
         "\\begin{verbatim}\nx\n\\end{verbatim}\n%\n\\note{a} goes on.\n\n\\begin{verbatim}\ny\n\\end{verbatim}\n\\note{b} right after.\n",
         "\\end{verbatim}\n%\n\\note{a} goes on.\n\n\\begin{verbatim}\ny\n\\end{verbatim}\n\\note{b} right after."},
        {"a verbatim environment inside a list", "\\documentclass{article}\n",
         "\\begin{enumerate}\n\\item First\n\\begin{verbatim}\n  a = b\n\\end{verbatim}\nthen more.\n"
         "\\item Second.\n\\end{enumerate}\n",
         "\\item First\n\\begin{verbatim}\n  a = b\n\\end{verbatim}"},
        {"empty headings", "\\documentclass{article}\n", "\\section{}\n\nText.\n\n\\subsection{}\n", "\\section{}\n\nText."},
        {"the macro file's line after the preamble of an AMS class", "\\documentclass{amsart}\n\\newtheorem{theorem}{Theorem}\n\n",
         "Text.\n", "\\newtheorem{theorem}{Theorem}\n\\input{wyrlatex}\n\n\\begin{document}"},
        {"a macro whose body holds a note (kept as written; the document opens)",
         "\\documentclass{article}\n\\newcommand{\\fn}[1]{\\footnote{#1}}\n", "Text\\fn{a note} more.\n", "Text\\fn{a note} more."},
        {"a definition in the body", "\\documentclass{article}\n", "One.\n\n\\def\\xq{yy}\n\nTwo \\xq.\n", "\\def\\xq{yy}"},
        {"a bibliography style given after the bibliography", "\\documentclass{article}\n",
         "Text.\n\n\\bibliography{refs}\n\\bibliographystyle{alpha}\n", "\\bibliographystyle{alpha}\n\\bibliography{refs}"},
        {"a centred paragraph and a heading inside a theorem", "\\documentclass{article}\n\\newtheorem{thm}{Theorem}\n",
         "\\begin{thm}\nA.\n\\begin{center}\nCentred.\n\\end{center}\n\\subsection{Inner}\nB.\n\\end{thm}\n",
         "\\begin{center}\nCentred.\n\\end{center}\n\n\\subsection{Inner}\n\nB.\n\\end{thm}"},
        {"two theorems of one kind in a row stay two", "\\documentclass{article}\n\\newtheorem{thm}{Theorem}\n",
         "\\begin{thm}\nA.\n\\end{thm}\n\\begin{thm}\nB.\n\\end{thm}\n", "A.\n\\end{thm}\n\n\\begin{thm}\nB."},
        {"two centred blocks in a row stay two, and a quote after a quote", "\\documentclass{article}\n",
         "\\begin{center}\nA.\n\\end{center}\n\\begin{center}\nB.\n\\end{center}\n"
         "\\begin{quote}\nC.\n\\end{quote}\n\\begin{quote}\nD.\n\\end{quote}\n",
         "A.\n\\end{center}\n\\begin{center}\nB.\n\\end{center}\n\n\\begin{quote}\nC.\n\\end{quote}\n"
         "\\begin{quote}\nD."},
        {"small capitals in the text argument of a formula", "\\documentclass{article}\n\\usepackage{amsmath}\n",
         "A $\\text{\\textsc{small}} + x$ b.\n", "$\\text{\\textsc{small}} + x$"},
        {"a float without a placement leaves it to the class", "\\documentclass{article}\n",
         "\\begin{figure}\nA.\n\\caption{C}\n\\end{figure}\n", "\\begin{figure}\nA."},
        {"a theorem's note after a theorem of its kind", "\\documentclass{article}\n\\newtheorem{thm}{Theorem}\n",
         "\\begin{thm}\nA.\n\\end{thm}\n\\begin{thm}[N]\nB.\n\\end{thm}\n", "A.\n\\end{thm}\n\n\\begin{thm}[N]\nB."},
        {"the editor's default theorems", "\\documentclass[thms]{article}\n",
         "\\begin{lemma}\nA.\n\\end{lemma}\n\\begin{lemma}\nB.\n\\end{lemma}\n", "A.\n\\end{lemma}\n\n\\begin{lemma}\nB."},
        // \cmd names the command that follows it: both are kept as written.
        {"an item command in running text (a key that is a control word)", "\\documentclass{article}\n",
         "Use the\n\\begin{quote}\n\\cmd\\bibitem\\verb+[+\\meta{short}\\verb+(+x\n\\end{quote}\nwhere it is.\n",
         "\\cmd\\bibitem\\verb|[|\\meta{short}"},
        {"a \\verb inside a kept command is never broken across lines", "\\documentclass{article}\n",
         "Emphasizing (\\hbox{\\verb|{\\em ...}|}) has replaced italicizing (\\hbox{\\verb|{\\it ...}|}). More text.\n",
         "\\hbox{\\verb|{\\it ...}|}"},
        {"a paragraph that ends in a comment line", "\\documentclass{article}\n", "A \\foo{x} %\n\nB\n", "\\foo{x} %\n\nB"},
        {"a comment inside the argument of a kept command", "\\documentclass{article}\n",
         "\\affiliation{Second\\\\ forced% with \\\\\n}%\nText.\n", "forced% with \\\\\n}"},
        {"UTF-8 text of a document that loads inputenc with utf8", "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n",
         "Caf\xc3\xa9 au lait.\n", "Caf\xc3\xa9 au lait."},
        {"a times sign and a no-break space of a document without inputenc", "\\documentclass{article}\n",
         "A 5\xc3\x97"
         "5 grid, 2\xc2\xa0"
         "cm wide, caf\\'{e} and \\textquotedblleft x\\textquotedblright.\n",
         "A 5\xc3\x97"
         "5 grid, 2\xc2\xa0"
         "cm wide, caf\\'{e} and \\textquotedblleft{}x\\textquotedblright."},
        {"\\verb as the whole argument of a command", "\\documentclass{article}\n",
         "Not allowed (like \\cmd{\\verb}) may be used.\\footnote\n{Actually.}\n\n\\begin{itemize}\n\\item Later.\n"
         "\\end{itemize}\n",
         "\\item Later."},
        {"a caption after a footnote in a float", "\\documentclass{article}\n",
         "\\begin{figure}\nA picture\\footnote{Its note.}.\n\\caption{The caption}\n\\end{figure}\n\nNext.\n", "\\caption{The caption}"},
        {"an address inside the author stays there", "\\documentclass{article}\n\\title{T}\n\\author{Ann \\email{a@b.org}}\n",
         "\\maketitle\nText.\n", "\\author{Ann \\email{a@b.org}}\n\\maketitle"},
        {"an AMS address after the author is its own", "\\documentclass{amsart}\n",
         "\\title{T}\n\\author{Ann}\n\\email{a@b.org}\n\\maketitle\nText.\n", "\\author{Ann}\n\\email{a@b.org}"},
        {"a starred citation keeps its keys", "\\documentclass{article}\n\\usepackage{biblatex}\n",
         "As \\cite*{knuth} and \\cite*[p.~3]{knuth} say.\n", "As \\cite*{knuth} and \\cite*[p.~3]{knuth} say."},
        {"a link to a label stays a link to a label", "\\documentclass{article}\n\\usepackage{hyperref}\n",
         "\\section{A}\\label{sec:a}\nSee the \\hyperref[sec:a]{first part} and \\hyperref[sec:b]{a later one}.\n"
         "\\section{B}\\label{sec:b}\nMore.\n",
         "See the \\hyperref[sec:a]{first part} and \\hyperref[sec:b]{a"},
        {"an author's footnote, written as \\thanks", "\\documentclass{article}\n",
         "\\title{T}\n\\author{Ann\\footnote{Her note.}}\n\\maketitle\nText.\n", "\\thanks{Her note.}"},
    };
    // The cases share one source name and so one written file. The checks have to read
    // case.written.tex before the next case replaces it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir_ / "case.tex";
        {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before Run opens the file. A named stream that was still open could leave part of
            // the text in its buffer.
            std::ofstream(source, std::ios::binary) << c.head << "\\begin{document}\n" << c.body << "\\end{document}\n";
        }
        const roundtrip::Outcome o = roundtrip::Run(kLibraryPath, source, Settings(), dir_);
        // A non-fatal check, so that the comparison below still runs and prints the written file,
        // which shows what was lost.
        EXPECT_TRUE(o.AllHeld()) << o.detail;
        std::string written = roundtrip::ReadAll(dir_ / "case.written.tex");
        // The expected pieces are given with \n. This also serves the case whose source has CR LF,
        // where the verbatim lines must come out with one line end each and no empty lines between
        // them.
        written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
    }
}

// A child document (one with a parent line) has no head of its own: text
// before its parent line is the start of its body, kept and written after
// the child's head, and the parent line comes back once.
TEST_F(WriterTest, TextBeforeAChildsParentLineIsBody)
{
    const fs::path source = dir_ / "child.tex";
    // The source has a data line, then text, then the parent line, and no \begin{document}
    // anywhere. What makes it a child is the parent line alone.
    std::ofstream(source, std::ios::binary) << "%WYRDATA{Version=5.5}\nOpening words.\n"
                                               "%WYRDATA{LaTeXparent=parent.tex}\n\nLater words.\n";
    const roundtrip::Outcome o = roundtrip::Run(kLibraryPath, source, Settings(), dir_);
    EXPECT_TRUE(o.AllHeld()) << o.detail;
    const std::string written = roundtrip::ReadAll(dir_ / "child.written.tex");
    const std::size_t parent = written.find("%WYRDATA{LaTeXparent=parent.tex}");
    ASSERT_NE(parent, std::string::npos) << written;
    // LaTeXparent begins 9 characters after the percent sign, so a search from 12 starts inside
    // that word and skips the occurrence just found. Any hit from there on would be a second
    // parent line.
    EXPECT_EQ(written.find("LaTeXparent", parent + 12), std::string::npos) << written;
    // The order is turned round against the source: the words that stood before the parent line
    // now follow it, because the child's head is written first.
    EXPECT_GT(written.find("Opening words."), parent) << written;
    // A child is typeset as part of its parent, so a \begin{document} of its own would be an error
    // to TeX.
    EXPECT_EQ(written.find("\\begin{document}"), std::string::npos) << written;
}

// The editor keeps the library loaded between a document's import and its
// saves: the class lists of the settings file are read again for every
// file, so an AMS class is known as one on the second write as on the first.
TEST_F(WriterTest, OneLoadedLibraryWritesAnAmsDocumentAlikeTwice)
{
    const fs::path source = dir_ / "ams.tex";
    std::ofstream(source, std::ios::binary) << "\\documentclass{amsart}\n\\begin{document}\n\\title{T}\n"
                                               "\\author{A}\n\\address{P}\n\\author{B}\n\\maketitle\nText.\n"
                                               "\\end{document}\n";
    // This test takes the overloads of Read and Write that work on a bound filter. With the
    // overloads that take a path, what the library keeps between two files might not show, and
    // that is what is tested here. loaded has to stay alive until the last Write.
    roundtrip::LoadedFilter loaded(kLibraryPath);
    ASSERT_TRUE(loaded.ok);
    roundtrip::Document doc;
    ASSERT_TRUE(roundtrip::Read(loaded.filter, source, Settings(), doc));
    std::string written[2];
    // Both files are written from the one Document read above, so a difference between them can
    // come only from the saves and not from the reading. The two names keep the first result from
    // being overwritten.
    for (int i = 0; i < 2; ++i) {
        const fs::path out = dir_ / ("ams" + std::to_string(i) + ".tex");
        const roundtrip::WriteResult result = roundtrip::Write(loaded.filter, out, Settings(), doc);
        ASSERT_TRUE(result.ok) << result.failure;
        written[i] = roundtrip::ReadAll(out);
    }
    // The whole files are compared. A class that was taken for an AMS class on the first save only
    // would join the authors in the second file.
    EXPECT_EQ(written[0], written[1]);
    // AMS classes keep one \author per author, with its own \address.
    EXPECT_NE(written[1].find("\\author{A}\r\n\\address{P}\r\n\\author{B}"), std::string::npos) << written[1];
}

// \maketitle without a title in the body: a standard class stops without
// one, so the writer gives it an empty \title; a class of its own, or a
// head that gives the title or makes the title block itself, keeps what it
// set (an empty \title would replace a title the class built with the
// issue's year and number), and the file reads back to the same paragraphs.
TEST_F(WriterTest, AnEmptyTitleOnlyWhereTheClassNeedsOne)
{
    struct Case {
        const char* name;
        const char* head;
        // True where the written file must have an empty \title. The check runs in both
        // directions: a missing one fails for a standard class, an added one for the others.
        bool emptyTitle;
    };
    const Case cases[] = {
        {"a standard class", "\\documentclass{article}\n", true},
        {"an AMS class", "\\documentclass[11pt]{amsart}\n", true},
        {"a journal's class of its own", "\\documentclass[EJP]{ownjournal}\n\\YEAR{2020}\n", false},
        {"a head that makes the title block",
         "\\documentclass{article}\n\\makeatletter\n\\newcommand{\\TITLE}[1]{\\gdef\\@TITLE{#1}}\n"
         "\\renewcommand{\\maketitle}{\\begin{center}\\@TITLE\\end{center}}\n\\makeatother\n\\TITLE{T}\n",
         false},
        {"a head that gives the title", "\\documentclass{article}\n\\newcommand{\\TITLE}[1]{\\title{#1}}\n\\TITLE{T}\n", false},
        {"a head that inputs a preamble of its own", "\\documentclass{scrartcl}\n\\input{own-preamble}\n", false},
    };
    // Lies beside case.tex, where the last case's \input{own-preamble} can find it. The title is
    // set in this file alone; the document's own head does not show one.
    std::ofstream(dir_ / "own-preamble.tex", std::ios::binary) << "\\title{T}\n\\author{A}\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir_ / "case.tex";
        {
            std::ofstream(source, std::ios::binary) << c.head << "\\begin{document}\n\\maketitle\n\\section{S}\nText.\n"
                                                    << "\\end{document}\n";
        }
        const roundtrip::Outcome o = roundtrip::Run(kLibraryPath, source, Settings(), dir_);
        // The empty title a standard class needs is a paragraph of its own
        // when the file is read again.
        if (!c.emptyTitle) { EXPECT_TRUE(o.AllHeld()) << o.detail; }
        // The CR stays in the text, which does no harm: the two commands searched for stand within
        // a line.
        const std::string written = roundtrip::ReadAll(dir_ / "case.written.tex");
        // The search is for \title with an empty group. The \title{#1} inside the macro of the
        // fifth case does not match, so a head that merely defines a title command is not mistaken
        // for one that was given an empty title.
        EXPECT_EQ(written.find("\\title{}") != std::string::npos, c.emptyTitle) << written;
        EXPECT_NE(written.find("\\maketitle"), std::string::npos) << written;
    }
}

// In a class that is not AMS-based the authors share one \author, and an
// address goes into it after its author even when the author has a short
// form (\address after \begin{document} is no front matter there).
TEST_F(WriterTest, AddressesFollowTheirAuthorPastItsShortForm)
{
    // The second list is the front matter. In it f_1 is an author, f_18 a short form and f_2 an
    // address. The tokens come as Ann, A., Here, Bob, There, and one \author results: the short
    // form in brackets, the names joined by \and, then each address after a line break and an
    // %EndAName line.
    const std::string out = WriteTokens({Token("tag=\"Body Text\"", "Text.")}, {
                                                                                   Token("tag=\"Body Text\" et=\"f_1\"", "Ann"),
                                                                                   Token("tag=\"Body Text\" et=\"f_18\"", "A."),
                                                                                   Token("tag=\"Body Text\" et=\"f_2\"", "Here"),
                                                                                   Token("tag=\"Body Text\" et=\"f_1\"", "Bob"),
                                                                                   Token("tag=\"Body Text\" et=\"f_2\"", "There"),
                                                                               });
    EXPECT_EQ(out.find("\\address"), std::string::npos) << out;
    EXPECT_NE(out.find("\\author[A.]{Ann \\and Bob \\\\\n%EndAName\nHere \\\\\n%EndAName\nThere}"), std::string::npos) << out;
}

TEST_F(WriterTest, LinksToOtherDocumentsAreWrittenAsHyperref)
{
    // The two markups differ in how they name the target. The first has document and place in one
    // argument, and its # is kept as it is. The second has them apart, and the writer joins
    // other.tex and part with an escaped \#.
    const std::string out = WriteTokens({
        Token("tag=\"Body Text\"", "See \\HYPERREF{the text}{}{}{other.tex#part}."),
        Token("tag=\"Body Text\"", "And \\ZKSHYPERREF{this}{}{}{other.tex}{part}."),
    });
    EXPECT_NE(out.find("See \\hyperref{the text}{}{}{other.tex#part}."), std::string::npos) << out;
    EXPECT_NE(out.find("And \\hyperref{this}{}{}{other.tex\\#part}."), std::string::npos) << out;
}

TEST_F(WriterTest, ListsOpenOnceAndItemsFollowTheirMarkers)
{
    // The environment is told by et on each paragraph; no token says that a list begins or ends.
    // The writer has to open the list at the first item, keep it open for the second and close it
    // before the paragraph without et.
    const std::string out = WriteTokens({
        Token("tag=\"Body Text\" et=\"itemize\"", "\\QIT{\\QLI{}}One."),
        Token("tag=\"Body Text\" et=\"itemize\"", "\\QIT{\\QLI{}}Two."),
        Token("tag=\"Body Text\"", "After."),
    });
    EXPECT_NE(out.find("\\begin{itemize}\n\\item One.\n\n\\item Two.\n\\end{itemize}\n\nAfter."), std::string::npos) << out;
    // Searches on from one character behind the first \begin{itemize}. A writer that opened a list
    // for each item would be caught here.
    EXPECT_EQ(out.find("\\begin{itemize}", out.find("\\begin{itemize}") + 1), std::string::npos);
}

// An edited list item or theorem comes from the editor's model, which
// keeps the item marks it does not know as a TeX field: the items are
// written as from the reader's marks (raw, the lists merged and TeX
// stopped at the unknown mark).
TEST_F(WriterTest, ItemMarksKeptAsATeXFieldByAnEditAreStillItems)
{
    // The second \QLS{} must open a new enumerate although the paragraph before it is in one
    // already, and \QLI{x} must become \item[x]. Both would go wrong if the mark were passed
    // through as plain TeX.
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"enumerate", "\\QLS{}"}, {"enumerate", "\\QLS{}"}, {"itemize", "\\QLI{x}"}};
    std::vector<std::string> read;
    std::vector<std::string> edited;
    for (const auto& [list, mark] : marks) {
        const std::string attributes = "tag=\"Body Text\" et=\"" + list + "\"";
        // The pair differs in one thing only: the edited token has the same \QIT mark wrapped in
        // \QTO{TeX}{...}. Attributes and text are equal, so the two files must be equal as well.
        read.push_back(Token(attributes, "\\QIT{" + mark + "}Text " + list + "."));
        edited.push_back(Token(attributes, "\\QTO{TeX}{\\QIT{" + mark + "}}Text " + list + "."));
    }
    const std::string out = WriteTokens(edited);
    // Comparing the two files alone would also pass if both were wrong in the same way, so the
    // checks below look at the result itself.
    EXPECT_EQ(out, WriteTokens(read));
    EXPECT_EQ(out.find("QIT"), std::string::npos) << out;
    EXPECT_NE(out.find("\\end{enumerate}\n\n\\begin{enumerate}\n\\item Text"), std::string::npos) << out;
    EXPECT_NE(out.find("\\item[x] Text itemize."), std::string::npos) << out;
}

// The editor's model writes an edited paragraph's line breaks as
// \lbreakskip{glue}: the saved file has LaTeX's own line breaks.
TEST_F(WriterTest, LineBreaksOfAnEditedParagraphAreLaTeXLineBreaks)
{
    // Three forms in one paragraph: empty glue gives \\, the starred form \\*, and a glue of 2pt
    // becomes the optional argument \\[2pt]. The blank after the first break is kept.
    const std::string out = WriteTokens({Token("tag=\"Body Text\"", "One\\lbreakskip{} two\\lbreakskip*{}three\\lbreakskip{2pt}four.")});
    EXPECT_NE(out.find("One\\\\ two\\\\*three\\\\[2pt]four."), std::string::npos) << out;
}

TEST_F(WriterTest, TagsBecomeEnvironmentsSectionsOrTaggedParagraphs)
{
    // The tag decides the form. quote and center give environments, section a heading command, and
    // Heading, for which LaTeX has no such command, a \QTP line before the text. The two empty
    // paragraphs at the end check what is left of a paragraph without text.
    const std::string out = WriteTokens({
        Token("tag=\"quote\"", "Quoted."),
        Token("tag=\"center\"", "Centred."),
        Token("tag=\"section\"", "Title"),
        Token("tag=\"Heading\"", "Tagged."),
        Token("tag=\"Body Text\"", ""),
        Token("tag=\"verbatim\"", ""),
    });
    EXPECT_NE(out.find("\\begin{quote}\nQuoted.\n\\end{quote}\n\n\\begin{center}\nCentred."), std::string::npos) << out;
    EXPECT_NE(out.find("\\section{Title}"), std::string::npos) << out;
    EXPECT_NE(out.find("\\QTP{Heading}\nTagged."), std::string::npos) << out;
    // The empty Body Text paragraph between the two leaves no trace, not even an empty line. The
    // empty verbatim paragraph does: it is one empty line inside its environment.
    EXPECT_NE(out.find("Tagged.\n\\begin{verbatim}\n\n\\end{verbatim}"), std::string::npos) << out;
}

// Lines of verbatim text the editor made follow text and each other in one
// environment; a paragraph that began an environment of its own after an
// empty line, or right after another one, was marked so when read.
TEST_F(WriterTest, VerbatimParagraphsJoinUnlessMarkedAsEnvironmentsOfTheirOwn)
{
    // The marks stand at the start of the paragraph and are not printed. \QTO{par}{} asks for an
    // environment of its own after an empty line, \QTO{verbatim}{} for one right after the
    // environment before. A paragraph with no mark continues what it follows.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        const char* written;
    } cases[] = {
        {"the editor's lines", "a", "b", "Text.\n\\begin{verbatim}\na\nb\n\\end{verbatim}"},
        {"after an empty line", "\\QTO{par}{}a", "\\QTO{par}{}b",
         "Text.\n\n\\begin{verbatim}\na\n\\end{verbatim}\n\n\\begin{verbatim}\nb\n\\end{verbatim}"},
        {"right after one", "a", "\\QTO{verbatim}{}b",
         "Text.\n\\begin{verbatim}\na\n\\end{verbatim}\n\\begin{verbatim}\nb\n\\end{verbatim}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text paragraph in front matters: it shows whether the first environment follows with
        // a single line end, as in the first and third case, or after an empty line, as in the
        // second.
        const std::string out = WriteTokens({
            Token("tag=\"Body Text\"", "Text."),
            Token("tag=\"verbatim\"", c.first),
            Token("tag=\"verbatim\"", c.second),
        });
        EXPECT_NE(out.find(c.written), std::string::npos) << out;
    }
}

// A listing read further on in a shape made the shape an environment level
// only there: the paragraphs before carry the shape as their tag. Marked as
// going on from them, it stays in the one environment; unmarked (a shape of
// its own right after another) it opens the second one.
TEST_F(WriterTest, ListingGoesOnInTheShapeOfTheParagraphsBefore)
{
    // The three cases differ only in the marks at the start of the listing. They decide whether
    // the quote of the first paragraph stays open or is closed and opened again.
    struct Case {
        const char* name;
        const char* listing;
        const char* written;
    } cases[] = {
        {"going on", "\\QTO{shape}{}x", "\\begin{quote}\nA\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nB\n\\end{quote}"},
        {"going on after an empty line", "\\QTO{shape}{}\\QTO{par}{}x",
         "\\begin{quote}\nA\n\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nB\n\\end{quote}"},
        {"a shape of its own", "x",
         "\\begin{quote}\nA\n\\end{quote}\n\n\\begin{quote}\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nB\n"
         "\\end{quote}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first paragraph names the quote in its tag, the next two name it in et. The writer
        // has to see that both mean the same environment. The last paragraph has no et and so
        // closes the quote, which is why B is followed by \end{quote}.
        const std::string out = WriteTokens({
            Token("tag=\"quote\"", "A"),
            Token("tag=\"verbatim\" et=\"quote\"", c.listing),
            Token("tag=\"Body Text\" et=\"quote\"", "B"),
            Token("tag=\"Body Text\"", "After."),
        });
        EXPECT_NE(out.find(c.written), std::string::npos) << out;
    }
}

TEST_F(WriterTest, BibliographyOpensWithItsWidestLabel)
{
    // The argument of thebibliography has to be known when the environment opens, before the items
    // are written. In the first case the longest label stands in the middle, so taking the first
    // or the last one would fail. With empty labels the argument is 9.
    struct Case {
        std::vector<std::string> labels;
        const char* argument;
    } cases[] = {
        {{"a", "abcde", "abc"}, "\\begin{thebibliography}{abcde}"},
        {{"", "", ""}, "\\begin{thebibliography}{9}"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens = {Token("tag=\"Body Text\"", "Before.")};
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            // The keys are k0, k1 and k2, by position. The check for {k2} below thus shows that
            // the third item arrived, with its key directly before its text.
            tokens.push_back(
                Token("tag=\"Body Text\" et=\"thebibliography\"", "\\QIT{\\QBI{" + c.labels[i] + "}{k" + std::to_string(i) + "}}Item."));
        }
        tokens.push_back(Token("tag=\"Body Text\"", "After."));
        const std::string out = WriteTokens(tokens);
        // Adds the written text to the message of each failing check below, so they need not print
        // it themselves.
        SCOPED_TRACE(out);
        EXPECT_NE(out.find(c.argument), std::string::npos);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n') > 0, true);
        EXPECT_NE(out.find("\\bibitem"), std::string::npos);
        EXPECT_NE(out.find("{k2} Item."), std::string::npos);
        // The environment must open after the paragraph before it and close before the one behind
        // it; the two comparisons pin down both ends.
        EXPECT_LT(out.find("Before."), out.find("\\begin{thebibliography}"));
        EXPECT_LT(out.find("\\end{thebibliography}"), out.find("After."));
    }
}

// One row for each piece of inline markup and the LaTeX it becomes. Where a construct depends on
// its surroundings the table has both sides: a \MATRIX inside a formula is written bare, while one
// in running text gets dollar signs of its own.
TEST_F(WriterTest, InlineMarkupTable)
{
    struct Case {
        // Numbers in the markup are lengths or sizes. \QTv{00003}{a}b} takes three characters, so
        // the brace in a}b is text and not the end of the group. \MATRIX{2,1} is two columns by
        // one row, so its two cells stand on one line with & between them. \CELL[2,1,...] covers
        // two columns and becomes \multicolumn{2}.
        const char* body;
        // Searched for within the output, so a row can give just the part that matters. The
        // delimiter of \verb depends on its text: a|b holds a bar and is written with exclamation
        // marks, a}b with bars. In the align row the first line has a 0 after its cell and gets
        // \nonumber, the second a 1 and gets nothing.
        const char* expected;
    } cases[] = {
        {"\\QTv{3}{a|b}", "\\verb!a|b!"},
        {"A \\QTv{00003}{a}b} and more text here.", "A \\verb|a}b| and more text here."},
        {"\\QTR{group}{x}", "{x}"},
        {"\\char65", "\\symbol{65}"},
        {"$\\root{3} \\of{y}$", "$\\sqrt[3]{y}$"},
        {"\\QTR{em}{word}", "\\emph{word}"},
        {"\\QCITE{cite}{p.~3}{knuth}", "\\cite[p.~3]{knuth}"},
        {"\\QTSN{ref}{fig:one}", "\\ref{fig:one}"},
        {"$\\MATRIX[p]{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}$",
         "$\\begin{pmatrix}\n1 & 2 \\\\\n3 & 4\\end{pmatrix}$"},
        {"Text \\MATRIX{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{\\alpha}\\CELL{2} after",
         "Text $\\begin{array}{cc}\n\\alpha & 2\\end{array}$ after"},
        {"\\TABLE{2,1}{c}\\VR{1,,l,,,}{1,,c,,,}{1,,,,,}\\HR{\\hline ,\\hline }\\CELL[2,1,,,,,c,,]{Both}",
         "\\begin{tabular}{|l|c|}\n\\hline\n\\multicolumn{2}{c}{Both} \\\\ \\hline\n\\end{tabular}"},
        {"\\TABLE{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{ , , }\\CELL{a}\\CELL{b}"
         "\\CELL{\\QTO{bottomrule}{\\bottomrule}}\\CELL{}",
         "a & b \\\\\n\\bottomrule\\end{tabular}"},
        {"\\EQN{6}{1}{}{}{\\RD{\\CELL{x}}{1}{}{}{}}", "\\[\nx\n\\]"},
        // Text typed against a display stays on its own line: a line end
        // before or after a display prints nothing.
        {"Typed.\\EQN{ a = b }{e}See", "Typed.\n\\begin{equation}\na = b \\label{e}\n\\end{equation}\nSee"},
        {"x.\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}}y", "x.\n\\begin{equation}\na\n\\end{equation}\ny"},
        {"\\EQN{6}{1}{}{}{\\RD{\\CELL{x \\QTO{eqno}{\\eqno(1)}}}{1}{}{}{}}", "$$\nx \\eqno(1)\n$$"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b}}{0}{}{e1}{}\\RD{\\CELL{c &= d}}{1}{}{}{}}",
         "\\begin{align}\na &= b  \\nonumber  \\label{e1} \\\\\nc &= d\n\\end{align}"},
        {"\\EQN{0}{1}{}{2,g}{\\RD{\\CELL{p}}{1}{}{}{}}\\EQN{0}{1}{}{1,h}{\\RD{\\CELL{q}}{1}{}{}{}}",
         "\\end{subequations}\n\\begin{subequations}\n\\label{h}"},
        {"Note\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >In the note.}} here.", "Note\\footnote{In the note.} here."},
        {"\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{x\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >Deferred.}}}",
         "x\\QQfnmark{Deferred.}\\end{tabular}\\QQfntext{1}{\nDeferred.}"},
        {"\\FRAME{fhtxF}{}{}{}{\\Qct{Top}}{\\Qlb{f1}}{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >Inside.}}",
         "\\begin{figure}[ht]\n\\caption{Top}\nInside.\n\\label{f1}\n\\end{figure}"},
        {"A\\U{20ac}", "A\\texteuro"},
        // A rule the editor keeps as TeX (a width it does not read) is
        // still the editor's rule: written as TeX's, not as its markup.
        {"\\QTO{RULE}{\\RULE{0.5ex}{1\\linewidth}{1pt}}\\medskip{} To", "\\rule[0.5ex]{1\\linewidth}{1pt}\\medskip{} To"},
        {"\\QTO{RULE}{\\RULE{}{4pt}{4pt}}", "\\rule{4pt}{4pt}"},
        // The editor's own rule: an empty lift group for no lift.
        {"x\\rule{}{2pt}{12pt} y", "x\\rule{2pt}{12pt} y"},
        {"x\\rule{1pt}{2pt}{3pt} y", "x\\rule[1pt]{2pt}{3pt} y"},
    };
    for (const Case& c : cases) {
        // Each row is a document of its own, so that nothing the writer remembers, such as an open
        // subequations group or a deferred note, passes from one row to the next.
        const std::string out = WriteTokens({Token("tag=\"Body Text\"", c.body)});
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.body << "\n---\n" << out;
    }
}

// Builds its document by hand because WriteTokens cuts off all before \begin{document}, and the
// added packages stand there.
TEST_F(WriterTest, PackagesTheBodyNeedsAreAdded)
{
    roundtrip::Document doc;
    const char* classLine = "\\documentclass{article}";
    doc.info->SetText(3, classLine, static_cast<int>(std::strlen(classLine)));
    doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
    // Two things that might need a package. The [p] matrix is written as pmatrix, which amsmath
    // defines, so that package has to be added although the head does not name it. The euro sign
    // must not add one.
    doc.main = {Token("tag=\"Body Text\"", "Price \\U{20ac} and $\\MATRIX[p]{12,1}{c}\\VR{}\\HR{ ,}\\CELL{1}$")};
    const fs::path out = dir_ / "packages.tex";
    ASSERT_TRUE(roundtrip::Write(kLibraryPath, out, Settings(), doc).ok);
    const std::string text = roundtrip::ReadAll(out);
    EXPECT_NE(text.find("\\documentclass{article}\r\n"), std::string::npos);
    EXPECT_NE(text.find("\\usepackage{amsmath}"), std::string::npos) << text;
    // The euro sign is written as the kernel's \texteuro, which prints what
    // the character prints: no package for it.
    EXPECT_EQ(text.find("\\usepackage{eurosym}"), std::string::npos) << text;
    EXPECT_LT(text.find("\\usepackage"), text.find("\\begin{document}"));
}

TEST_F(WriterTest, TheClassAndPackagesGiveAmsmath)
{
    struct Case {
        const char* classLine;
        const char* packages;
        const char* body;
        // These are compared with the CR still in the text. The class line is passed through with
        // its own plain \n, while the lines the writer makes end in \r\n, so the two cases spell
        // their line ends differently.
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        // A REVTeX 4 class loads what its options name: nothing added.
        {"\\documentclass[%\n reprint,\n%preprint,\n amsmath,amssymb,\n]{revtex4-2}",
         "",
         "$\\MATRIX[p]{2,1}{c}\\VR{}\\HR{ ,}\\CELL{1}\\CELL{2}$",
         {" amsmath,amssymb,\n]{revtex4-2}"},
         {"\\usepackage{amsmath}", "\\usepackage{amsfonts}"}},
        // With amsmath a starred display stays the environment, "\\[" stays.
        {"\\documentclass{article}",
         "\\usepackage{amsmath}\n",
         "\\EQN{6}{1}{}{}{\\RD{\\CELL{x}}{1}{}{}{}} and \\EQN{6}{1}{}{0}{\\RD{\\CELL{y}}{1}{}{}{}}",
         {"\\begin{equation*}\r\nx\r\n\\end{equation*}", "\\[\r\ny\r\n\\]"},
         {}},
    };
    for (const Case& c : cases) {
        roundtrip::Document doc;
        doc.info->SetText(3, c.classLine, static_cast<int>(std::strlen(c.classLine)));
        // Slot 4 holds the preamble lines with the packages. It is left unset when the case has
        // none, as for a document whose head is just the class line.
        if (*c.packages) doc.info->SetText(4, c.packages, static_cast<int>(std::strlen(c.packages)));
        doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
        // In the second case the two displays differ only in the fourth argument of \EQN: empty
        // gives equation*, 0 gives \[. In the inline table, where amsmath is not loaded, the same
        // markup with an empty argument gives \[ as well, because equation* is defined by amsmath.
        doc.main = {Token("tag=\"Body Text\"", c.body)};
        const fs::path out = dir_ / "classpackages.tex";
        ASSERT_TRUE(roundtrip::Write(kLibraryPath, out, Settings(), doc).ok);
        const std::string text = roundtrip::ReadAll(out);
        for (const char* want : c.present) EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
        for (const char* unwanted : c.absent) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted << "\n---\n" << text;
    }
}

// A caption the document set under the declarations that open a float
// stays under them; a note's text in a float stays there as written.
TEST_F(WriterTest, FloatCaptionsKeepTheirDeclarationsAndNotes)
{
    // The group is left open on purpose: the text to come is appended, and each use has to add the
    // closing brace. 038 counts the digits and the header, as Token does.
    const std::string para = "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >";
    const std::string table = "\\TABLE{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{ ,}\\CELL{a}";
    // The first closing brace at the end belongs to the footnotesize group, the second to \PARA.
    // The declarations come first in the paragraph and the table follows inside the size group.
    const std::string opening = para + "\\QTO{centering}{\\centering}\\QTR{footnotesize}{ " + table + "}}";
    // With a D in the first argument of \FRAME, the size is written as a declaration after
    // \centering, and a caption above comes below both. Without the D, the caption comes first and
    // the size stays a group around the table.
    struct Case {
        const char* name;
        // A std::string and not a pointer, because the bodies are put together at run time and the
        // case has to own the result.
        std::string body;
        std::vector<const char*> present;
        // The strings that must not appear are what tells the cases apart: a size written both as
        // a declaration and as a group would pass the positive checks alone.
        std::vector<const char*> absent;
    } cases[] = {
        {"caption above, under the declarations",
         "\\FRAME{ftbp xT D}{}{}{}{\\Qct{C}}{}{}{" + opening + para + "\\QTR{footnotesize}{More.}}}",
         {"\\centering\\footnotesize\n\\caption{C}", "\nMore."},
         {"{\\footnotesize"}},
        {"caption below, under the declarations",
         "\\FRAME{ftbp xT D}{}{}{}{\\Qcb{C}}{}{}{" + opening + "}",
         {"\\centering\\footnotesize\n\\begin{tabular}"},
         {"{\\footnotesize"}},
        {"caption above, before the declarations",
         "\\FRAME{ftbp xT }{}{}{}{\\Qct{C}}{}{}{" + opening + "}",
         {"\\caption{C}\n\\centering\n{\\footnotesize"},
         {"\\centering\\footnotesize"}},
        {"note text after a table",
         "\\FRAME{ftbp xT }{}{}{}{\\Qct{C}}{}{}{" + para + table + " \\FOOTNOTE[1]{t}{" + para + "N}}}}",
         {"\\footnotetext[1]{N}"},
         {"QQfnmark", "QQfntext"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = WriteTokens({Token("tag=\"Body Text\"", c.body)});
        for (const char* want : c.present) EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
        for (const char* unwanted : c.absent) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
    }
}

// A character in a text argument inside mathematics is written in its
// text form (the mathematics form there is an error to TeX).
TEST_F(WriterTest, CharactersInTextArgumentsOfMathematicsAreText)
{
    // The same character is given inside and outside the text argument. In the second row \U{131}
    // becomes \i within \mbox and \imath right after it in the same formula, so the writer has to
    // go back to the mathematics form when the argument closes.
    const struct {
        const char* body;
        const char* written;
    } cases[] = {
        {"$x_{\\text{\\U{c5}}}$", "$x_{\\text{\\AA}}$"},
        {"$\\mbox{\\U{131}} \\U{131}$", "$\\mbox{\\i} \\imath"},
        {"$\\U{c5}$ and \\U{c5}", "$\\mathring{A}$ and \\AA"},
    };
    for (const auto& c : cases) {
        const std::string text = WriteTokens({Token("tag=\"Body Text\"", c.body)});
        EXPECT_NE(text.find(c.written), std::string::npos) << c.written << "\n---\n" << text;
    }
}

TEST_F(WriterTest, AnEmptyDocumentHasItsHeadAndEnd)
{
    // Neither the class line nor the kind of file is set, so the head is what the writer uses by
    // default, in the older \documentstyle form.
    roundtrip::Document doc;
    const fs::path out = dir_ / "empty.tex";
    ASSERT_TRUE(roundtrip::Write(kLibraryPath, out, Settings(), doc).ok);
    std::string text = roundtrip::ReadAll(out);
    // Each line is searched for by itself with its CR LF, so other lines may stand between them.
    // The one fixed neighbourhood is \input{wyrlatex}, an empty line and \begin{document}.
    for (const char* line : {"\\documentstyle[12pt]{article}\r\n", "%WYRDATA{OutputFilter=Latex.dll}\r\n",
                             "%WYRDATA{<META NAME=\"SaveForMode\" CONTENT=\"1\">}\r\n", "%WYRDATA{BibliographyScheme=Manual}\r\n",
                             "%WYRDATA{<META NAME=\"GraphicsSave\" CONTENT=\"32\">}\r\n", "\\input{wyrlatex}\r\n\r\n\\begin{document}\r\n",
                             "\\end{document}\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
    }
}

TEST_F(WriterTest, FrontMatterJoinsAuthorsAndTakesTheShortTitle)
{
    // The environment name says what a front matter token is: f_0 the title, f_17 its short form,
    // f_1 an author, f_2 an address. The short title comes after the title but is written before
    // it, in brackets, so the writer has to look ahead before it writes \title. A name it does not
    // know is left out with its text.
    const std::string out = WriteTokens({Token("tag=\"Body Text\"", "Body.")},
                                        {roundtrip::FrontMatterToken("f_0", "The Title"), roundtrip::FrontMatterToken("f_17", "Short"),
                                         roundtrip::FrontMatterToken("f_1", "A"), roundtrip::FrontMatterToken("f_1", "B"),
                                         roundtrip::FrontMatterToken("f_2", "Somewhere"), roundtrip::FrontMatterToken("f_11", ""),
                                         roundtrip::FrontMatterToken("nothing", "Dropped")});
    EXPECT_NE(out.find("\\title[Short]{The Title}"), std::string::npos) << out;
    EXPECT_NE(out.find("\\author{A \\and B \\\\\n%EndAName\nSomewhere}"), std::string::npos) << out;
    EXPECT_NE(out.find("\\maketitle"), std::string::npos) << out;
    EXPECT_EQ(out.find("Dropped"), std::string::npos) << out;
}

// A host that exports every graphic as "out/fig<count>.png" and gives
// back the property text with the exported file named.
class ExportingHost : public GraphicsExportRecord {
public:
    // The number of the last request. The test needs it to work out the exported file's name,
    // since it is the writer that chooses the number.
    int count = -1;
    // 0 from the start of a request until the properties have been converted, then 2. GraphicsMode
    // gives it to the writer.
    int mode = 0;
    // The names passed to FileExported, in the order of the calls, so the test can also tell how
    // often it was called.
    std::vector<std::string> told;
    std::string seen;
    // Puts the mode back for each request, so that the answer for one graphic does not carry over
    // to the next.
    void PrepareRequest(int n, int) override
    {
        count = n;
        mode = 0;
    }
    void ConvertProperties(const char* text, int length, ByteBuffer& out, unsigned) override
    {
        // The text comes with a length, so it is copied by length and does not need a terminator.
        seen.assign(text, static_cast<std::size_t>(length));
        // Differs from the frame's own list on purpose: the original size and the crop are new. If
        // they show up in the file, the writer took over the host's answer and did not keep the
        // old list.
        const std::string changed = "{language \"Lumenwrite\";width 2in;height 1in;original-width 4in;"
                                    "original-height 2in;cropleft \"0.1\";filename 'p.eps';}";
        out.Append(changed.data(), static_cast<std::uint32_t>(changed.size()));
        mode = 2;
    }
    int GraphicsMode() const override { return mode; }
    // Upper case on purpose: the test expects the extension in lower case in the written file and
    // the rest of the name unchanged.
    TextString ExportedFile() const override { return TextString(("out/FIG" + std::to_string(count) + ".PNG").c_str()); }
    // Lets the writer turn the crop value into a trim option, which the test looks for.
    bool TrimForbidden() const override { return false; }
    void FileExported(const TextString& name) override { told.push_back(name.str()); }
};

TEST_F(WriterTest, GraphicsExportedByTheHostAreIncluded)
{
    roundtrip::Document doc;
    const char* classLine = "\\documentclass{article}";
    doc.info->SetText(3, classLine, static_cast<int>(std::strlen(classLine)));
    doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
    // The value -1 leaves the save mode to the options passed to Write, here savePdf.
    doc.info->SetText(81, nullptr, -1);
    const std::string frame = "\\FRAME{ftbpF}{2in}{1in}{0pt}{\\Qcb{A picture}}{\\Qlb{fig:p}}{p.eps}{\\special{language "
                              "\"Lumenwrite\";width 2in;height 1in;filename 'p.eps';}}";
    doc.main = {Token("tag=\"Body Text\"", "See " + frame + " here.")};
    ExportingHost host;
    FilterOptions options;
    options.savePdf = 1;
    // The options hold a plain pointer, so host has to live until Write returns. The test reads
    // its fields after that.
    options.graphicsExport1 = static_cast<GraphicsExportRecord*>(&host);
    const fs::path out = dir_ / "exported.tex";
    ASSERT_TRUE(roundtrip::Write(kLibraryPath, out, Settings(), doc, &options).ok);
    const std::string text = roundtrip::ReadAll(out);
    // The host saw the frame's property list and was told the file.
    EXPECT_EQ(host.seen, "{language \"Lumenwrite\";width 2in;height 1in;filename 'p.eps';}");
    // Fatal, because a graphic exported twice or not at all would make the checks below
    // misleading.
    ASSERT_EQ(host.told.size(), 1u);
    // The frame keeps the new property list; the expansion places the
    // exported file in a figure with its caption, label and trim.
    EXPECT_NE(text.find("original-width 4in;"), std::string::npos) << text;
    EXPECT_NE(text.find("\\begin{figure}[ptb]\\begin{center}"), std::string::npos) << text;
    // The trim is the crop fraction times the original size: cropleft 0.1 of an original width of
    // 4in is 0.4in. The other three sides are not cropped and come out as 0.
    EXPECT_NE(text.find("trim=0.4000000000in 0.0000000000in 0.0000000000in 0.0000000000in,"), std::string::npos) << text;
    // The name is the host's with its number; just the extension has changed, from .PNG to .png.
    EXPECT_NE(text.find("{out/FIG" + std::to_string(host.count) + ".png}"), std::string::npos) << text;
    EXPECT_NE(text.find("\\caption{A picture}"), std::string::npos) << text;
    EXPECT_NE(text.find("\\label{fig:p}"), std::string::npos) << text;
}

// The same save mode as with the exporting host, but with no host in the options. The frame is
// then kept in comment lines and the expansion after it stays empty.
TEST_F(WriterTest, GraphicsSavedForPdfKeepTheirMarkupInAComment)
{
    roundtrip::Document doc;
    const char* classLine = "\\documentclass{article}";
    doc.info->SetText(3, classLine, static_cast<int>(std::strlen(classLine)));
    doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
    doc.info->SetText(81, nullptr, -1);  // the save mode of the options stays
    const std::string frame = "\\FRAME{dtbpF}{2in}{1in}{0pt}{}{}{p.eps}{\\special{language \"Lumenwrite\";width 2in;height 1in;"
                              "filename 'p.eps';}}";
    doc.main = {Token("tag=\"Body Text\"", "See " + frame + " here.")};
    FilterOptions options;
    options.savePdf = 1;
    const fs::path out = dir_ / "pdf.tex";
    ASSERT_TRUE(roundtrip::Write(kLibraryPath, out, Settings(), doc, &options).ok);
    const std::string text = roundtrip::ReadAll(out);
    // Compares the first 20 characters, \FRAME{dtbpF}{2in}{1, to show that the markup begins on a
    // commented line of its own. The full markup is checked after reading it back.
    EXPECT_NE(text.find("%WYRMACRO{%\r\n%" + frame.substr(0, 20)), std::string::npos) << text;
    EXPECT_NE(text.find("%BeginExpansion\r\n%EndExpansion\r\n"), std::string::npos) << text;
    // The mode recorded in the file: 2 with savePdf set, where the empty document written without
    // options has 1.
    EXPECT_NE(text.find("SaveForMode\" CONTENT=\"2\""), std::string::npos) << text;
    // Read back, the frame is the same markup.
    roundtrip::Document again;
    ASSERT_TRUE(roundtrip::Read(kLibraryPath, out, Settings(), again));
    ASSERT_EQ(again.main.size(), 1u);
    // The whole frame has to come back in one piece inside the single paragraph, so the reader
    // must have removed the comment signs and taken the expansion for what it is, not for text.
    EXPECT_NE(again.main[0].find(frame), std::string::npos) << again.main[0];
}

// A save that fails part-way (the file-size limit here) reports the failure
// and leaves the previous file as it was, with no temporary file beside it.
TEST_F(WriterTest, AFailedSaveLeavesThePreviousFile)
{
    const fs::path target = dir_ / "kept.tex";
    const std::string previous = "\\documentclass{article}\n\\begin{document}\nOld.\n\\end{document}\n";
    {
        std::ofstream(target, std::ios::binary) << previous;
    }
    roundtrip::Document doc;
    std::string big;
    // One paragraph is 34890 bytes, and twenty of them are about 698000, more than ten times the
    // limit of 65536 set below. The write is therefore sure to fail part-way.
    for (int i = 0; i < 4000; ++i) big += "word" + std::to_string(i) + " ";
    for (int i = 0; i < 20; ++i) doc.main.push_back(Token("tag=\"Body Text\"", big));

    // The limit is set in a child process, since it holds for all files a process writes and would
    // hit the test program's own output as well.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write returns an error instead, and that is the path the library has to
        // handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const roundtrip::WriteResult result = roundtrip::Write(kLibraryPath, target, Settings(), doc);
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // parent, which would print test output twice. The code tells the parent what happened: 0
        // for a reported success, 3 when closing gave a negative result, 4 for another failure.
        _exit(result.ok ? 0 : (result.closeResult < 0 ? 3 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fatal, because the exit code has a meaning only for a child that ended by itself. One killed
    // by a signal, as by a crash in the library, fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << "the save was reported as a success";
    EXPECT_EQ(roundtrip::ReadAll(target), previous);
    int entries = 0;
    // The target must be the one entry left in the folder. This finds a temporary file of the
    // failed save under whatever name it was given.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "kept.tex");
    }
    EXPECT_EQ(entries, 1);

    // A folder that cannot be written: the open fails, the file stays.
    if (geteuid() != 0) {
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        const roundtrip::WriteResult result = roundtrip::Write(kLibraryPath, target, Settings(), doc);
        // Given back before the checks, whatever the result was; without write permission TearDown
        // could not empty the folder.
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(roundtrip::ReadAll(target), previous);
    }
}

// Plain text goes to the file as it stood, blanks in a row as one: at the
// start of the text, after a command, a formula or a style, and across a
// formula's signs.
TEST_F(WriterTest, BlanksInARowAreOneBlank)
{
    struct Case {
        const char* body;
        const char* expected;
    } cases[] = {
        {"Two  blanks and   three.", "Two blanks and three."},
        {"A $x$  after a formula.", "A $x$ after a formula."},
        {"An \\QTR{em}{word}  after a style.", "An \\emph{word} after a style."},
        {"Before  \\QTR{em}{a  b}  end.", "Before \\emph{a b} end."},
        {"$a  +  b$ in a formula.", "$a + b$ in a formula."},
        {"Kept \\QTO{relax}{\\relax}  then text.", "Kept \\relax then text."},
        {"A \\%  sign.", "A \\% sign."},
        {"Tail blanks   ", "Tail blanks"},
    };
    for (const Case& c : cases) {
        const std::string out = WriteTokens({Token("tag=\"Body Text\"", c.body)});
        // The whole body is compared and not searched, since a blank too many at either end would
        // not show in a search. The body starts and ends with two line ends. For the last row the
        // three blanks at the end must be gone, which gives Tail blanks directly followed by them.
        EXPECT_EQ(out.substr(0, out.find("\\end{document}")), "\n\n" + std::string(c.expected) + "\n\n") << c.body;
    }
}

}  // namespace
