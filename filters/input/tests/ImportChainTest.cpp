// Each input kind opened as the program opens a document through a filter
// library, saved through the latex filter, and typeset: the words and
// numbers of the imported file reach the PDF.
#include "DocumentFileFixture.h"
#include "TypesetTestSupport.h"

namespace {

using namespace docfiletest;

// Takes sample files through the whole import chain and looks for their words in the typeset
// result. The test copies a sample into the scratch directory, opens it through its filter
// library, saves the document through the latex filter and runs pdflatex on that. PdfText then has
// pdftotext write the text beside the PDF and reads it back. It gives an empty string when the
// program can't be started or the wait for it fails, so the search for the words then fails too.
std::string PdfText(const fs::path& pdf)
{
    const fs::path txt = pdf.parent_path() / (pdf.stem().string() + ".txt");
    lw::proc::StartOptions options;
    options.argv = {"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf.string(), txt.string()};
    auto process = lw::proc::Process::Start(options);
    if (!process || !process->Wait(60000)) return {};
    return ReadAll(txt);
}

class ImportChainTest : public DocumentFileFixture {};

TEST_F(ImportChainTest, ImportedFilesSaveThroughLatexAndTypeset)
{
    // Both programs are needed for the last steps, so the whole test is skipped if either is
    // missing.
    if (!typesettest::HaveProgram("pdflatex") || !typesettest::HaveProgram("pdftotext")) GTEST_SKIP() << "TeX or pdftotext missing";
    struct Case {
        const char* library;
        const char* fixture;
        // These are looked for as substrings with matching case, so a fragment such as "unction"
        // is enough.
        std::vector<const char*> inPdf;
    } cases[] = {
        {"ascii", "notes.txt", {"Notes on the experiment", "runs over two lines.", "An indented block of two lines."}},
        {"calcfx", "matrix-fx.txt", {"4", "6"}},
        {"calcfx", "table-fx.txt", {"Function Table", "Y1", "2"}},
        {"calcgraph", "matrix-graph.txt", {"1", "4"}},
        {"calcgraph", "function-graph.txt", {"unction", "10"}},
        {"calcrpn", "rpn.txt", {"sin", "X"}},
        {"calcrpn", "rpn-matrix.txt", {"1", "4"}},
        {"qv7import", "paper.qv7", {"Results of the trial", "The value", "grow.", "Greek letters", "appear.", "Closing words", "E = mc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The companion paths are built from this one, so the import works on a copy and not on
        // the stored sample.
        const fs::path source = dir / c.fixture;
        fs::copy_file(kTestData / "input" / c.fixture, source, fs::copy_options::overwrite_existing);
        // The file object is given plain pointers to the filter and the tags, so the three are
        // kept together in one object until the save is done.
        auto open = std::make_unique<OpenDocument>();
        open->tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
        open->filter = std::make_unique<FilterLibrary>(
            FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/" + c.library + ".so").c_str())));
        open->file = std::make_unique<DocumentFileObject>(pages, nullptr, false, nullptr);
        // A failed assertion here ends the whole test and leaves the remaining samples untried,
        // while the EXPECT checks let the loop go on.
        ASSERT_TRUE(open->file->Load(Spec(dir / "work.dbf"), Spec(Companion(source, ".lwd")), Spec(Companion(source, ".lwb")), Spec(source),
                                     open->filter.get(), open->tags.get()));
        ASSERT_TRUE(open->file->OpenPart(open->identity(), open->tags.get(), 0));
        EXPECT_FALSE(Records(*open->file, "MAIN").empty());

        // Library and sample name together keep the outputs apart, as in calcfx-matrix-fx.tex and
        // calcfx-table-fx.tex.
        const fs::path saved = dir / (std::string(c.library) + "-" + source.stem().string() + ".tex");
        int value = 0;
        ASSERT_TRUE(open->file->Save(Spec(saved), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                     DocumentFileObject::kSaveAlways, &value, TextString()));
        // The document and its filter library are let go before typesetting, which works from the
        // saved file alone.
        open.reset();
        const lw::typeset::RunReport report = typesettest::RunPdfLatex(saved);
        EXPECT_EQ(report.exitCode, 0) << ReadAll(fs::path(saved).replace_extension(".log"));
        // A copy, because replace_extension changes the path in place and the .tex path is still
        // needed for the messages.
        fs::path pdf = saved;
        pdf.replace_extension(".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << ReadAll(saved);
        std::string text = PdfText(pdf);
        // Line breaks in the PDF fall where TeX put them, so they become spaces to let a phrase
        // match across two lines.
        for (char& ch : text)
            if (ch == '\n') ch = ' ';
        for (const char* words : c.inPdf)
            EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text << "\nfrom:\n" << ReadAll(saved);
    }
}

}  // namespace
