// The typesetting commands of a document opened in the program: the
// program installs the typesetting layer on the document class, so Compile
// (PDF) from the document's command path writes a PDF of its words, and
// Print starts the print program with the print dialog's choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "BibDialogs.h"
#include "CounterStartDialogs.h"
#include "DocumentWindowFixture.h"
#include "SpinEdit.h"
#include "DocumentProperties.h"
#include "LumenwriteDoc.h"
#include "IniPassSettings.h"
#include "MainFrame.h"
#include "NoticeDialog.h"
#include "ProcessRunnerDlg.h"
#include "TypesetOutputDlg.h"
#include "TypesetPrintDlg.h"
#include "ViewDialogs.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

using app_test::DocumentWindows;

std::string PdfText(const std::string& pdf)
{
    const std::string txt = pdf + ".txt";
    lw::proc::StartOptions options;
    options.argv = {"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf, txt};
    auto process = lw::proc::Process::Start(options);
    if (!process || !process->Wait(60000)) return {};
    std::ifstream in(txt, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The question a compile asks first (BibTeX, MakeIndex), answered by the
// test for as long as this lives.
class CompileAnswer {
public:
    explicit CompileAnswer(std::function<int(CTypesetOutputDlg&)> answer) : answer_(std::move(answer))
    {
        SetViewModalHook([this](QDialog& dialog) {
            auto* ask = dynamic_cast<CTypesetOutputDlg*>(&dialog);
            if (!ask) return int(QDialog::Rejected);
            ++asked;
            return answer_(*ask);
        });
    }
    ~CompileAnswer() { SetViewModalHook(nullptr); }
    CompileAnswer(const CompileAnswer&) = delete;
    CompileAnswer& operator=(const CompileAnswer&) = delete;
    void Answer(std::function<int(CTypesetOutputDlg&)> answer) { answer_ = std::move(answer); }
    int asked = 0;

private:
    std::function<int(CTypesetOutputDlg&)> answer_;
};

int CompileAlone(CTypesetOutputDlg& dialog)
{
    dialog.accept();
    return dialog.result();
}

TEST_F(DocumentWindows, CompileToPdfFromTheDocumentWritesAPdfOfItsWords)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftotext").empty()) GTEST_SKIP() << "TeX or pdftotext missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_TRUE(document->IsCommandEnabled(0x19D7));
    EXPECT_TRUE(document->IsCommandEnabled(0x19E4));
    ASSERT_TRUE(document->IsCommandEnabled(0x19D8));
    CompileAnswer answer(CompileAlone);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D8));
    EXPECT_EQ(answer.asked, 1);
    const std::string pdf = documents_ + "/frontmatter.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << ::testing::PrintToString(shown_);
    const std::string text = PdfText(pdf);
    for (const char* word : {"TITLE OF THINGS", "SECOND AUTHOR", "The abstract text.", "Second paragraph of the note.", "In the margin."})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    EXPECT_FALSE(document->IsModified());
}

// The print dialog, when it shows, answered by the test.
void AnswerPrintDialog(std::function<void(CTypesetPrintDlg&)> answer)
{
    QTimer::singleShot(20, [answer] {
        if (auto* dialog = dynamic_cast<CTypesetPrintDlg*>(QApplication::activeModalWidget())) answer(*dialog);
        else AnswerPrintDialog(answer);
    });
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(DocumentWindows, PrintFromTheDocumentStartsThePrintProgramWithTheDialogsChoices)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftotext").empty()) GTEST_SKIP() << "TeX or pdftotext missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    // The print program: a script that records its arguments, one a line.
    const std::string record = root_ + "/printed.txt";
    const std::string program = root_ + "/record-print.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part' && mv '" << record << ".part' '" << record
                           << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(887, 892, 1, "Recorder,pdf," + program + ",|%x -n %n -o %O %f|"));
    const std::string pdf = documents_ + "/frontmatter.pdf";

    // Cancel in the dialog: nothing typeset, nothing printed, nothing remembered.
    AnswerPrintDialog([](CTypesetPrintDlg& dialog) { dialog.reject(); });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D7));
    std::string remembered;
    settings.Read(887, 889, 0, remembered);
    EXPECT_EQ(remembered, "");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(record));

    // Two copies printed to a file the Save As names.
    AnswerPrintDialog([](CTypesetPrintDlg& dialog) {
        dialog.Edit(1154)->setText("2");
        dialog.Check(1040)->setChecked(true);
        dialog.accept();
    });
    const std::string printFile = documents_ + "/paper.prn";
    dialogAnswers_.push_back(printFile);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D7));
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<std::string> args = Lines(record);
    ASSERT_EQ(args.size(), 5u) << ::testing::PrintToString(args) << ::testing::PrintToString(shown_);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 4), (std::vector<std::string>{"-n", "2", "-o", printFile}));
    // The typeset file of the document, in PDF.
    EXPECT_NE(PdfText(args[4]).find("TITLE OF THINGS"), std::string::npos) << args[4];
    settings.Read(887, 889, 0, remembered);
    EXPECT_EQ(remembered.substr(0, 2), "1,") << remembered;
    EXPECT_FALSE(app_->Documents().front()->IsModified());
}

// A run says in the status line that it started while it goes on, and how
// it ended: the file it made, a helper's fault code, a viewer that could
// not show the file (once these ended without a word).
TEST_F(DocumentWindows, TypesettingSaysItStartedAndHowItEnded)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("makeindex").empty()) GTEST_SKIP() << "TeX missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    CMainFrame& frame = *app_->MainFrame();
    const auto status = [&frame] { return frame.StatusBar().PaneText(0); };
    // A viewer that finds nothing to show the file with.
    const std::string viewer = root_ + "/no-viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(861, 867, 2, "PDF viewer,pdf," + viewer + ",|%x \"%f\"|,,,,,,,,,0,2"));

    ASSERT_TRUE(frame.OnCommand(0x19D6));  // Preview PDF
    EXPECT_NE(status().find("Preview PDF: the viewer was started for " + documents_ + "/frontmatter.pdf"), std::string::npos) << status();
    for (int i = 0; i < 200 && status().find("No viewer") == std::string::npos; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(status(), "No viewer could show " + documents_ + "/frontmatter.pdf (the viewer ended with code 3).");

    const auto previewed = std::filesystem::last_write_time(documents_ + "/frontmatter.pdf");
    CompileAnswer answer([](CTypesetOutputDlg& dialog) {
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(frame.OnCommand(0x19D8));  // Compile PDF, cancelled
    EXPECT_EQ(status(), "Compile PDF was cancelled.");
    EXPECT_EQ(std::filesystem::last_write_time(documents_ + "/frontmatter.pdf"), previewed) << "not typeset again";
    answer.Answer(CompileAlone);
    ASSERT_TRUE(frame.OnCommand(0x19D8));  // Compile PDF
    EXPECT_EQ(status(), "Compile PDF finished: " + documents_ + "/frontmatter.pdf.");
    // MakeIndex alone, with no index entries written: makeindex finds no
    // file and says so by its code.
    ASSERT_TRUE(frame.OnCommand(0x19E1));
    EXPECT_NE(status().find("MakeIndex ended with code"), std::string::npos) << status();
    EXPECT_TRUE(shown_.empty()) << ::testing::PrintToString(shown_);
}

}  // namespace

namespace {

// A document that cites a bibliography database offers BibTeX before the
// compile; with it chosen the PDF lists the entry the document cites
// (without it, the citation stays unresolved).
TEST_F(DocumentWindows, CompileRunsBibTeXWhenTheAuthorAsksForIt)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("bibtex").empty() || lw::proc::FindProgram("pdftotext").empty())
        GTEST_SKIP() << "TeX, BibTeX or pdftotext missing";
    std::ofstream(documents_ + "/refs.bib") << "@book{tables,\n  author = {Ann Author},\n  title = {Tables of Little Numbers},\n"
                                               "  publisher = {Small Press},\n  year = {1999}\n}\n";
    const std::string path = WriteDocument("cites.tex",
                                           "As shown in~\\cite{tables}.\n\n\\bibliographystyle{plain}\n\\bibliography{refs}\n");
    ASSERT_TRUE(Start({path}));
    std::string caption, output;
    bool bibtexOffered = false, makeindexOffered = true;
    CompileAnswer answer([&](CTypesetOutputDlg& dialog) {
        caption = dialog.windowTitle().toStdString();
        output = dialog.ControlText(CTypesetOutputDlg::kOutputPath);
        bibtexOffered = dialog.Check(CTypesetOutputDlg::kBibTeX)->isEnabled();
        makeindexOffered = dialog.Check(CTypesetOutputDlg::kMakeIndex)->isEnabled();
        dialog.Check(CTypesetOutputDlg::kBibTeX)->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D8));
    EXPECT_EQ(caption, "Compile PDF");
    EXPECT_EQ(output, documents_ + "/cites.pdf");
    EXPECT_TRUE(bibtexOffered);
    EXPECT_FALSE(makeindexOffered) << "the document has no index";
    const std::string text = PdfText(documents_ + "/cites.pdf");
    EXPECT_NE(text.find("Tables of Little Numbers"), std::string::npos) << text << ::testing::PrintToString(shown_);
    EXPECT_EQ(text.find("[?]"), std::string::npos) << "the citation is resolved:\n" << text;
}

// A BibTeX document with its database in the BibTeX folder: the citation's
// key is picked from the database through the citation dialog's browser,
// and compiling with BibTeX sets the reference of that key, and of no other
// entry of the database.
TEST_F(DocumentWindows, ACitationPickedFromTheDatabaseTypesetsToItsReference)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("bibtex").empty() || lw::proc::FindProgram("pdftotext").empty())
        GTEST_SKIP() << "TeX, BibTeX or pdftotext missing";
    const std::string databases = root_ + "/bib";
    std::filesystem::create_directories(databases);
    std::ofstream(databases + "/shelf.bib") << "@book{tables,\n  author = {Ann Author},\n  title = {Tables of Little Numbers},\n"
                                               "  publisher = {Small Press},\n  year = {1999}\n}\n\n"
                                               "@article{roots,\n  author = {Bea Writer},\n  title = {Square Roots by Hand},\n"
                                               "  journal = {Sums},\n  year = {2001}\n}\n";
    const std::string path = WriteDocument("cited.tex", "As shown.\n\n\\bibliographystyle{plain}\n\\bibliography{shelf}\n");
    ASSERT_TRUE(Start({path}));
    app_->Settings()->WriteString(658, 660, TextString(databases.c_str()), RegistryStore::kHiveUser);
    LumenwriteDoc& document = *app_->ActiveDocument();
    document.GetDocumentProperties()->SetSlot(8, reinterpret_cast<const void*>(std::uintptr_t{2}), 0, DocumentProperties::kKindNumber,
                                              false);

    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x199B));
    QApplication::processEvents();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    auto* citation = dynamic_cast<CBibTeXCitationDlg*>(CDlgView::Dialogs().front());
    ASSERT_NE(citation, nullptr);
    const auto shelf = citation->DatabaseList()->findItems("shelf.bib", Qt::MatchExactly);
    ASSERT_EQ(shelf.size(), 1);
    citation->DatabaseList()->setCurrentItem(shelf.front());
    std::vector<std::string> listed;
    SetViewModalHook([&listed](QDialog& shown) {
        auto* browser = dynamic_cast<CBibBrowserDlg*>(&shown);
        if (!browser) return int(QDialog::Rejected);
        for (int i = 0; i < browser->List()->count(); ++i) {
            listed.push_back(BibDatabase::KeyOfLine(browser->List()->item(i)->data(Qt::UserRole).toString().toStdString()));
            if (listed.back() == "roots") browser->List()->setCurrentRow(i);
        }
        browser->accept();
        return browser->result();
    });
    QTest::mouseClick(citation->BrowseButton(), Qt::LeftButton);
    SetViewModalHook(nullptr);
    EXPECT_EQ(listed, (std::vector<std::string>{"tables", "roots"}));
    ASSERT_EQ(citation->KeyEdit()->text().toStdString(), "roots");
    QTest::mouseClick(citation->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(CDlgView::Dialogs().empty());

    const TextString name(path.c_str());
    ASSERT_TRUE(document.OnSaveDocument(&name));
    EXPECT_NE(app_test::ReadFile(path).find("\\cite{roots}"), std::string::npos) << app_test::ReadFile(path);
    CompileAnswer answer([](CTypesetOutputDlg& dialog) {
        dialog.Check(CTypesetOutputDlg::kBibTeX)->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D8));
    const std::string text = PdfText(documents_ + "/cited.pdf");
    // The plain style sets titles in sentence case.
    // The citation (at the start, where the caret was) and its reference.
    EXPECT_LT(text.find("[1]"), text.find("References")) << text << ::testing::PrintToString(shown_);
    EXPECT_NE(text.find("[1] Bea Writer. Square roots by hand."), std::string::npos) << text;
    EXPECT_EQ(text.find("Tables of little numbers"), std::string::npos) << "only the key cited:\n" << text;
    EXPECT_EQ(text.find("[?]"), std::string::npos) << "the citation is resolved:\n" << text;
}

// Typeset > Bibliography (BibTeX) on its own, after a compile without it:
// the database lies in the BibTeX database folder of the settings (where the
// bibliography dialog finds it), the style in the BibTeX style folder. It
// once ended with code 1: BibTeX was given the document by its absolute
// path (TeX's programs will not write beside such a name) and was not told
// where the folders are.
TEST_F(DocumentWindows, BibliographyAloneFindsTheDatabaseOfTheBibTeXFolders)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("bibtex").empty()) GTEST_SKIP() << "TeX or BibTeX missing";
    const std::string databases = root_ + "/bib", styles = root_ + "/bst";
    std::filesystem::create_directories(databases);
    std::filesystem::create_directories(styles);
    std::ofstream(databases + "/shelf.bib") << "@book{tables,\n  author = {Ann Author},\n  title = {Tables of Little Numbers},\n"
                                               "  publisher = {Small Press},\n  year = {1999}\n}\n";
    // A style of the folder: TeX's plain style under another name.
    const std::string found = root_ + "/plain-bst.txt";
    lw::proc::StartOptions where;
    where.argv = {"kpsewhich", "plain.bst"};
    where.stdoutFile = found;
    auto lookup = lw::proc::Process::Start(where);
    ASSERT_TRUE(lookup && lookup->Wait(30000));
    const std::vector<std::string> plain = Lines(found);
    ASSERT_FALSE(plain.empty());
    std::filesystem::copy_file(plain.front(), styles + "/shelfstyle.bst");
    const std::string path = WriteDocument("shelf.tex",
                                           "As shown in~\\cite{tables}.\n\n\\bibliographystyle{shelfstyle}\n\\bibliography{shelf}\n");
    ASSERT_TRUE(Start({path}));
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(658, 660, 0, databases));
    ASSERT_TRUE(settings.Write(658, 659, 0, styles));
    CMainFrame& frame = *app_->MainFrame();
    const auto status = [&frame] { return frame.StatusBar().PaneText(0); };
    CompileAnswer answer(CompileAlone);
    ASSERT_TRUE(frame.OnCommand(0x19D8));  // Compile PDF, BibTeX not asked for
    ASSERT_TRUE(std::filesystem::exists(documents_ + "/shelf.aux")) << status();
    ASSERT_TRUE(frame.OnCommand(0x19E0));  // Bibliography (BibTeX)
    EXPECT_EQ(status(), "BibTeX finished.");
    std::ifstream bbl(documents_ + "/shelf.bbl");
    std::ostringstream text;
    text << bbl.rdbuf();
    EXPECT_NE(text.str().find("Tables of Little Numbers"), std::string::npos) << text.str();
}

}  // namespace

namespace {

// A document that names its LaTeX parent asks, before it is typeset, where
// its numbers start: Cancel stops the typesetting before anything is
// written; OK puts the answer into its preamble and its start values (kept
// in the file) and the typesetting goes on.
TEST_F(DocumentWindows, AChildDocumentAsksWhereItsCountersStartBeforeItIsTypeset)
{
    app_test::WriteFile(documents_ + "/book.tex", "\\documentclass{article}\n\\begin{document}\n\\input{part}\n\\end{document}\n");
    const std::string child = documents_ + "/part.tex";
    app_test::WriteFile(child, "%WYRDATA{LaTeXparent=0,0,book.tex}\n\n\\section{Kudu}\n\nWords of the part.\n");
    const std::string viewer = root_ + "/viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    ASSERT_TRUE(Start({child}));
    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_NE(document->GetDocumentFlags() & LumenwriteDoc::kFlagLatexParent, 0u);
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(861, 867, 2, "PDF viewer,pdf," + viewer + ",|%x \"%f\"|,,,,,,,,,0,2"));
    CMainFrame& frame = *app_->MainFrame();
    const auto files = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(documents_)) found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> before = files();

    int asked = 0;
    SetViewModalHook([&asked](QDialog& dialog) {
        if (!dynamic_cast<CCounterStartDlg*>(&dialog)) return int(QDialog::Rejected);
        ++asked;
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(frame.OnCommand(0x19D6));  // Preview PDF, cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(files(), before) << "nothing written";
    EXPECT_FALSE(document->IsModified());

    std::string first, second;
    SetViewModalHook([&](QDialog& dialog) {
        auto* counters = dynamic_cast<CCounterStartDlg*>(&dialog);
        if (!counters) return int(QDialog::Rejected);
        ++asked;
        first = counters->First()->text().toStdString();
        second = counters->Second()->text().toStdString();
        counters->First()->setText("3");
        counters->Second()->setText("11");
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(frame.OnCommand(0x19D6));  // Preview PDF
    SetViewModalHook(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "1");
    EXPECT_NE(files(), before) << "the typesetting went on";
    EXPECT_TRUE(document->IsModified()) << "the preamble and the start values changed";
    TextString preamble, starts;
    ASSERT_TRUE(document->GetDocumentProperties()->GetSlotString(5, preamble));
    EXPECT_NE(std::string(preamble.c_str()).find("\\setcounter{section}{2}\n\\setcounter{page}{11}"), std::string::npos)
        << preamble.c_str();
    ASSERT_TRUE(document->GetDocumentProperties()->GetSlotString(7, starts));
    EXPECT_STREQ(starts.c_str(), "section:3,page:11");
    // What TeX is given is a whole document that starts its numbers there;
    // the document itself stays a part of the larger one.
    std::string written;
    for (const std::string& name : files())
        if (!before.count(name) && name.ends_with(".tex")) written = app_test::ReadFile(documents_ + "/" + name);
    EXPECT_NE(written.find("\\documentclass{article}"), std::string::npos) << written;
    const std::size_t begin = written.find("\\begin{document}");
    EXPECT_LT(written.find("\\setcounter{section}{2}"), begin) << written;
    EXPECT_LT(begin, written.find("\\section{Kudu}")) << written;
    EXPECT_NE(written.find("\\end{document}"), std::string::npos) << written;
    EXPECT_NE(document->GetDocumentFlags() & LumenwriteDoc::kFlagLatexParent, 0u);
}

}  // namespace

namespace {

// A document whose name TeX cannot read is typeset under another name
// after a notice the author may switch off: Cancel stops the run, OK with
// "do not show this again" goes on and the next run asks nothing; the
// typesetting settings' check box brings it back.
TEST_F(DocumentWindows, TheNoticeOfANameTeXCannotReadMayBeSwitchedOff)
{
    if (lw::proc::FindProgram("pdflatex").empty()) GTEST_SKIP() << "TeX missing";
    ASSERT_TRUE(Start({WriteDocument("my_notes.tex", "Words of the notes.\n\n")}));
    CMainFrame& frame = *app_->MainFrame();
    struct Case {
        const char* name;
        bool shown;
        int answer;  // to the notice: 1 OK, 0 Cancel
        bool dontShowAgain;
        bool typeset;
        const char* stored;  // the setting afterwards (shown by default)
    } cases[] = {
        {"cancelled", true, 0, false, false, "1"},
        {"OK, shown again next time", true, 1, false, true, "1"},
        {"OK, not shown again", true, 1, true, true, "0"},
        {"switched off", false, 0, false, true, "0"},
        {"switched on in the settings", true, 1, false, true, "1"},
    };
    lw::typeset::IniPassSettings settings(*app_->Settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "switched on in the settings") { ASSERT_TRUE(settings.Write(824, 856, 0, "1")); }
        int notices = 0;
        SetViewModalHook([&](QDialog& dialog) {
            if (auto* ask = dynamic_cast<CTypesetOutputDlg*>(&dialog)) return CompileAlone(*ask);
            auto* notice = dynamic_cast<CNoticeDlg*>(&dialog);
            EXPECT_NE(notice, nullptr) << dialog.windowTitle().toStdString();
            if (!notice) return int(QDialog::Rejected);
            ++notices;
            EXPECT_EQ(notice->windowTitle().toStdString(), "Typesetting under another name");
            if (auto* box = qobject_cast<QCheckBox*>(afx::GetDlgItem(notice, 6104))) box->setChecked(c.dontShowAgain);
            if (c.answer == 1) notice->accept();
            else notice->reject();
            return notice->result();
        });
        ASSERT_TRUE(frame.OnCommand(0x19D8));  // Compile PDF
        SetViewModalHook(nullptr);
        EXPECT_EQ(notices, c.shown ? 1 : 0);
        EXPECT_EQ(frame.StatusBar().PaneText(0).find("Compile PDF finished") != std::string::npos, c.typeset)
            << frame.StatusBar().PaneText(0);
        std::string stored;
        EXPECT_TRUE(settings.Read(824, 856, 0, stored));
        EXPECT_EQ(stored, c.stored);
    }
}

}  // namespace
