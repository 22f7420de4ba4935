// The typesetting commands on saved documents: the PDF of a saved file
// has the words of the original typeset by pdflatex; a missing TeX
// program, a document TeX rejects, a pass over its time limit and a pass
// killed from outside each give their alert, end, and leave the document
// as it was.
#include <gtest/gtest.h>

#include <array>

#include <sstream>

#include "AppAlerts.h"
#include "SavedFileDocument.h"
#include "TypesetCommands.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using namespace typesettest;


// The words of a PDF as tools/typeset-check.sh compares them.
std::vector<std::string> PdfWords(const fs::path& pdf)
{
    // The text file lies beside the PDF and takes its stem, so the words of two PDFs in one folder
    // do not overwrite each other.
    const fs::path txt = pdf.parent_path() / (pdf.stem().string() + ".words.txt");
    lw::proc::StartOptions options;
    // Without -nopgbrk pdftotext would put a form feed between pages.
    options.argv = {"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf.string(), txt.string()};
    auto p = lw::proc::Process::Start(options);
    // A failure gives an empty list, the same as a PDF without words. A caller that compares two
    // lists must first check that one is not empty, or two failures would pass as equal.
    if (!p || !p->Wait(60000)) return {};
    std::string text = ReadFile(txt);
    // A word divided at a line end is joined again: "exam-\nple" becomes "example". The loop ends
    // because each round shortens the text by two characters.
    for (std::size_t at; (at = text.find("-\n")) != std::string::npos;) text.erase(at, 2);
    // The other hyphens go too. A "well-known" broken at its own hyphen has just become
    // "wellknown", and the unbroken one must read the same.
    std::erase(text, '-');
    std::istringstream in(text);
    std::vector<std::string> words;
    // Words made of digits alone, such as page numbers, are left out. "[1]." stays because of its
    // other characters.
    for (std::string w; in >> w;)
        if (w.find_first_not_of("0123456789") != std::string::npos) words.push_back(w);
    return words;
}

// Holds what one test needs, with a scratch folder of its own so that no output of another case is
// found by mistake. The host made here points to the settings and its launch function writes into
// launched, so the fixture must outlive the commands that use the host and must not be moved
// meanwhile.
struct Fixture {
    ScratchFolder scratch;
    FactoryPassSettings settings;
    MapSettings store;
    FactoryPassSettings overridden{&store};
    std::vector<std::vector<std::string>> launched;

    // Values put into store have an effect only with useStore set; otherwise the host gets the
    // settings without a store.
    TypesetHost Host(bool useStore = false)
    {
        TypesetHost host;
        host.settings = useStore ? static_cast<PassSettings*>(&overridden) : &settings;
        host.programFolder = LW_RUNTIME_DIR;
        // Existing folders are no error here, so Host may be called more than once. Being a
        // subfolder, tmp keeps temporary files apart from the documents, which lie directly in the
        // scratch folder.
        fs::create_directories(scratch.Path() / "tmp");
        host.tempFolder = (scratch.Path() / "tmp").string();
        host.timeLimitMs = 120000;
        // Records the command line instead of starting a program, so no viewer opens during the
        // tests. The 0 stands for a successful start.
        host.launch = [this](const std::vector<std::string>& argv, const std::string&) {
            launched.push_back(argv);
            return 0;
        };
        return host;
    }
};

TEST(TypesetCommands, SavedFilesTypesetToTheWordsOfTheirOriginals)
{
    if (!HaveProgram("pdflatex") || !HaveProgram("pdftotext")) GTEST_SKIP() << "TeX or pdftotext missing";
    const fs::path data = LW_TESTDATA_DIR;
    // Each document is typeset twice over, from the original and from the saved file, and the word
    // lists of the two PDFs must agree.
    for (const char* name : {"floats", "frontmatter", "math"}) {
        Fixture f;
        // The original, by pdflatex by hand (twice, for its references).
        fs::create_directories(f.scratch.Path() / "original");
        const fs::path original = f.scratch.Path() / "original" / "doc.tex";
        fs::copy_file(data / "latex/golden" / (std::string(name) + ".tex"), original);
        // The result of this run is not checked: it writes the .aux file from which the next run
        // takes its references.
        RunPdfLatex(original);
        ASSERT_EQ(RunPdfLatex(original).end, RunEnd::kFinished) << name;
        // The file the editor saved, through the Compile command.
        const fs::path saved = f.scratch.Path() / "saved.tex";
        fs::copy_file(data / "latex/writer" / (std::string(name) + ".out.tex"), saved);
        const std::string before = ReadFile(saved);
        SavedFileDocument document(saved.string());
        TypesetCommands commands(document, f.Host());
        typesettest::AlertRecorder alerts;
        EXPECT_TRUE(commands.Compile(true, 0, {})) << name;
        EXPECT_EQ(ReadFile(saved), before) << name;
        ASSERT_TRUE(fs::exists(f.scratch.Path() / "saved.pdf")) << name;
        const std::vector<std::string> expected = PdfWords(original.parent_path() / "doc.pdf");
        // PdfWords also gives an empty list when pdftotext fails, and two empty lists would
        // compare as equal.
        ASSERT_FALSE(expected.empty()) << name;
        const std::vector<std::string> got = PdfWords(f.scratch.Path() / "saved.pdf");
        // i stops at the first difference or at the end of the shorter list. If 5 words agree and
        // 7 were expected, i is 5 and the check against both sizes fails, so missing words at the
        // end are noticed too.
        std::size_t i = 0;
        while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
        EXPECT_TRUE(i == got.size() && i == expected.size())
            << name << ": first difference at word " << i << ": " << (i < expected.size() ? expected[i] : "(end)") << " / "
            << (i < got.size() ? got[i] : "(end)");
    }
}

TEST(TypesetCommands, FailuresGiveTheirAlertAndLeaveTheDocumentAlone)
{
    if (!HaveProgram("pdflatex")) GTEST_SKIP() << "TeX missing";
    // Each row brings about one failure. The macro in the time limit row expands to itself without
    // end, so that pass stops only when it is stopped; the row without output has a document with
    // no page, for which pdflatex writes no PDF.
    const struct {
        const char* name;
        const char* formatter;  // definition of formatter 2, or null: the factory one
        const char* text;
        // A 0 keeps the 120000 ms that the fixture sets.
        int limitMs;
        unsigned alert;
        const char* shown;
        bool ends = true;  // the command stops (TeX errors leave their output to see)
    } cases[] = {
        {"missing TeX program", "PDF,pdf,PDFLaTeX,no-such-tex-lw,%x \"%f\"", nullptr, 0, TypesetAlert::kCannotStart, "no-such-tex-lw"},
        {"TeX rejects the document", nullptr, "\\documentclass{article}\n\\begin{document}\nText.\n\\undefinedcommandlw\n\\end{document}\n",
         0, TypesetAlert::kTexError, "line 4", false},
        {"no output at all", nullptr, "\\documentclass{article}\n\\begin{document}\n\\end{document}\n", 0, TypesetAlert::kOutputMissing,
         "pdf"},
        {"pass over its time limit", nullptr, "\\documentclass{article}\n\\begin{document}\n\\def\\x{\\x}\\x\n\\end{document}\n", 1500,
         TypesetAlert::kTimeLimit, "PDFLaTeX"},
        {"pass killed from outside", "PDF,pdf,PDFLaTeX,sh,%x -c \"kill -9 $$\"", nullptr, 0, TypesetAlert::kPassKilled, "signal 9"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const fs::path doc = f.scratch.Path() / "doc.tex";
        const std::string text = c.text ? c.text : "\\documentclass{article}\n\\begin{document}\nA.\n\\end{document}\n";
        WriteFile(doc, text);
        // The key ends in 2, the number of the formatter to replace. The store is read only
        // because Host is called with true for these rows.
        if (c.formatter) f.store.values[{824, 829, 2}] = c.formatter;
        TypesetHost host = f.Host(c.formatter != nullptr);
        if (c.limitMs) host.timeLimitMs = c.limitMs;
        SavedFileDocument document(doc.string());
        TypesetCommands commands(document, host);
        // The recorder has to exist before Compile runs to catch the alerts of the command.
        typesettest::AlertRecorder alerts;
        const bool ok = commands.Compile(true, 0, {});
        EXPECT_EQ(ok, !c.ends) << c.name;
        ASSERT_FALSE(alerts.ids.empty()) << c.name;
        // The expected alert may be one of several, so it is searched for in the whole list.
        EXPECT_NE(std::find(alerts.ids.begin(), alerts.ids.end(), c.alert), alerts.ids.end()) << c.name;
        bool shown = false;
        for (const std::string& t : alerts.texts) shown = shown || t.find(c.shown) != std::string::npos;
        EXPECT_TRUE(shown) << c.name << ": " << (alerts.texts.empty() ? "" : alerts.texts[0]);
        EXPECT_EQ(ReadFile(doc), text) << c.name;
        // No viewer is started, not even where a PDF was made.
        EXPECT_TRUE(f.launched.empty()) << c.name;
        EXPECT_EQ(fs::exists(f.scratch.Path() / "doc.pdf"), !c.ends) << c.name;
    }
}

TEST(TypesetCommands, PreviewOfAnUpToDateFileStartsTheViewerWithoutTypesetting)
{
    Fixture f;
    const fs::path doc = f.scratch.Path() / "doc.tex";
    WriteFile(doc, "\\documentclass{article}\n\\begin{document}\nA.\n\\end{document}\n");
    // Written after the document, so it is not older and counts as up to date. Reversing the two
    // writes could make Preview typeset. The content need not be a real PDF, as launch only
    // records the command.
    WriteFile(f.scratch.Path() / "doc.pdf", "%PDF-1.4 already made\n");
    // The formatter would fail if it ran.
    f.store.values[{824, 829, 2}] = "PDF,pdf,PDFLaTeX,no-such-tex-lw,%x \"%f\"";
    SavedFileDocument document(doc.string());
    TypesetCommands commands(document, f.Host(true));
    typesettest::AlertRecorder alerts;
    EXPECT_TRUE(commands.Preview(true, 0));
    EXPECT_TRUE(alerts.ids.empty());
    ASSERT_EQ(f.launched.size(), 1u);
    // The parentheses keep the commas of the list from being taken as separators of macro
    // arguments.
    EXPECT_EQ(f.launched[0], (std::vector<std::string>{"xdg-open", (f.scratch.Path() / "doc.pdf").string()}));
}

TEST(TypesetCommands, CompileWithBibTeXRunsItBetweenTheFormatterRuns)
{
    if (!HaveProgram("pdflatex") || !HaveProgram("bibtex") || !HaveProgram("pdftotext")) GTEST_SKIP();
    Fixture f;
    const fs::path doc = f.scratch.Path() / "doc.tex";
    // BibTeX reads the citation from the .aux file of a first formatter run, and later runs bring
    // in the list and resolve the number.
    WriteFile(doc, "\\documentclass{article}\n\\begin{document}\nSee \\cite{knuth}.\n"
                   "\\bibliographystyle{plain}\n\\bibliography{refs}\n\\end{document}\n");
    WriteFile(f.scratch.Path() / "refs.bib", "@book{knuth, author={Donald Knuth}, title={The TeXbook}, publisher={AW}, year=1984}\n");
    SavedFileDocument document(doc.string());
    TypesetCommands commands(document, f.Host());
    typesettest::AlertRecorder alerts;
    // The first flag asks for BibTeX.
    ASSERT_TRUE(commands.Compile(true, 0, {true, false}));
    const std::vector<std::string> words = PdfWords(f.scratch.Path() / "doc.pdf");
    EXPECT_NE(std::find(words.begin(), words.end(), "TeXbook."), words.end());
    // The full stop is part of the check: "[1]." comes from the sentence with the citation, while
    // the label in the list is "[1]". An unresolved citation would show a question mark instead of
    // the number.
    EXPECT_NE(std::find(words.begin(), words.end(), "[1]."), words.end());
}

TEST(TypesetCommands, TheJobTakesTheDocumentsNameAndItsFilesStayOutOfItsFolder)
{
    if (!HaveProgram("pdflatex") || !HaveProgram("pdftotext")) GTEST_SKIP();
    Fixture f;
    const fs::path doc = f.scratch.Path() / "report.tex";
    // \jobname prints the name TeX runs the job under, so the words of the PDF tell whether it is
    // the document's name or a temporary one.
    WriteFile(doc, "\\documentclass{article}\n\\begin{document}\nJob \\jobname.\n\\end{document}\n");
    SavedFileDocument document(doc.string());
    TypesetCommands commands(document, f.Host());
    typesettest::AlertRecorder alerts;
    ASSERT_TRUE(commands.Compile(true, 0, {}));
    const std::vector<std::string> words = PdfWords(f.scratch.Path() / "report.pdf");
    EXPECT_NE(std::find(words.begin(), words.end(), "report."), words.end());
    // rfind with position 0 matches at the start of the name only. The iterator does not enter
    // subfolders, so files in tmp are not looked at.
    for (const auto& entry : fs::directory_iterator(f.scratch.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind("lwx", 0), std::string::npos) << entry.path();
}

TEST(TypesetCommands, PrinterSettingText)
{
    // A separator stands before each word of the device name, in place of the spaces. It is "!"
    // unless the name contains that character itself; then it is a double quote, so "A! B" becomes
    // "A!" and "B", each with a quote in front.
    EXPECT_EQ(TypesetCommands::FormatPrinterSetting(2, "Office Printer 4", "winspool", "LPT1:"), "2,!Office!Printer!4,winspool,LPT1:");
    EXPECT_EQ(TypesetCommands::FormatPrinterSetting(1, "A! B", "d", "p"), "1,\"A!\"B,d,p");
    // Read back: the index and the device name with its spaces.
    for (const std::string device : {"Office Printer 4", "A! B"}) {
        std::string back;
        // The first character of the name field tells which separator was used, so both forms can
        // be read back with their spaces.
        EXPECT_EQ(TypesetCommands::ParsePrinterSetting(TypesetCommands::FormatPrinterSetting(3, device, "d", "p"), back), 3);
        EXPECT_EQ(back, device);
    }
    std::string none;
    // An empty setting gives index 0 and no device name.
    EXPECT_EQ(TypesetCommands::ParsePrinterSetting("", none), 0);
    EXPECT_EQ(none, "");
}

}  // namespace

namespace {

TEST(TypesetCommands, MultibyteConverterRunsOnlyOnAUsableRequest)
{
    Fixture f;
    const fs::path in = f.scratch.Path() / "in.tex";
    WriteFile(in, "\\documentclass{article}\\begin{document}\\U{3042}\\end{document}\n");
    SavedFileDocument document(in.string());
    TypesetCommands commands(document, f.Host());
    const std::string out = (f.scratch.Path() / "out.tex").string();
    // An empty code page, an input file that does not exist and an unknown code page are each
    // refused, and no output file may appear.
    EXPECT_FALSE(commands.RunMultibyteConverter("", in.string(), out));
    EXPECT_FALSE(commands.RunMultibyteConverter("932", (f.scratch.Path() / "none.tex").string(), out));
    EXPECT_FALSE(commands.RunMultibyteConverter("99999", in.string(), out));
    EXPECT_FALSE(fs::exists(out));
    // The skip comes after the refusals, so those are checked even where the converter is not
    // built.
    if (!fs::exists(fs::path(LW_RUNTIME_DIR) / "mbconvert")) GTEST_SKIP() << "mbconvert is not built";
    EXPECT_TRUE(commands.RunMultibyteConverter("932", in.string(), out));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(ReadFile(in), "\\documentclass{article}\\begin{document}\\U{3042}\\end{document}\n");
}

}  // namespace

namespace {

// A saved file whose typesetting tells what it would show and with which
// code page the file is written.
class TellingDocument : public SavedFileDocument {
public:
    using SavedFileDocument::SavedFileDocument;
    // Does not call the base class, so a notice is only recorded. An entry holds caption, message,
    // section and key in this order.
    void TellNotice(unsigned captionId, unsigned messageId, const std::string& argument, int section, int key) override
    {
        told.push_back({static_cast<int>(captionId), static_cast<int>(messageId), section, key});
        arguments.push_back(argument);
    }
    // Notes the code page, then lets the base class write the real file, which pdflatex needs for
    // its run.
    bool WriteTypesetFile(const std::string& path, bool pdf, const std::string& codePage, unsigned flagsWord, int& featureFlags) override
    {
        writtenWith.push_back(codePage);
        return SavedFileDocument::WriteTypesetFile(path, pdf, codePage, flagsWord, featureFlags);
    }
    // Entries of told and arguments with the same index belong to the same notice.
    std::vector<std::array<int, 4>> told;
    std::vector<std::string> arguments, writtenWith;
};

}  // namespace

// The typesetting program's code page is used when the system knows it;
// one it does not know is told about (a notice the user may switch off)
// and the file is written without it.
TEST(TypesetCommands, ACodePageTheSystemDoesNotKnowIsToldAndDropped)
{
    if (!HaveProgram("pdflatex")) GTEST_SKIP() << "TeX missing";
    // "0" is a value of its own: it is passed on as it stands and not treated like the empty
    // field.
    const struct {
        const char* codePage;
        bool told;
        const char* written;
    } cases[] = {{"", false, ""}, {"1252", false, "1252"}, {"77777", true, ""}, {"0", false, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        Fixture f;
        const fs::path doc = f.scratch.Path() / "doc.tex";
        WriteFile(doc, "\\documentclass{article}\n\\begin{document}\nA.\n\\end{document}\n");
        // The code page is the tenth field of the definition: five filled fields, four empty ones,
        // then for example 1252, then the closing 2.
        f.store.values[{824, 829, 2}] = std::string("PDFLaTeX,pdf,PDFLaTeX,pdflatex,%x -interaction=nonstopmode \"%f\",,,,,") + c.codePage +
                                        ",2";
        TypesetHost host = f.Host(true);
        TellingDocument document(doc.string());
        TypesetCommands commands(document, host);
        typesettest::AlertRecorder alerts;
        // The result is not checked, since the test is about the notice and the code page handed
        // to the writer.
        commands.Compile(true, 0, {});
        EXPECT_EQ(document.told.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(document.told[0], (std::array<int, 4>{4721, 4722, 1324, 1328}));
            EXPECT_EQ(document.arguments[0], c.codePage);
        }
        // Stops the test if no file was written, as the next line reads the first entry.
        ASSERT_FALSE(document.writtenWith.empty());
        EXPECT_EQ(document.writtenWith[0], c.written);
    }
}
