// The view's output and display dialogs on an opened document, chosen
// through the main frame as from a menu, each dialog answered through its
// hook: the page setup (kept with the document, followed by printing), the
// print dialog (a printer device or a PDF file), the selection as a
// picture (a file, the clipboard), the clipboard's plain text and paste
// special, and the magnification dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppAlerts.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "PasteSpecialDialog.h"
#include "Clipboard.h"
#include "PropertySheet.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/metafile/MetafilePlayer.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "TextConvert.h"

namespace {

namespace fs = std::filesystem;
using namespace viewcmd;


std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return std::string();
    return process.readAllStandardOutput().toStdString();
}

// The words of each page of a PDF, in reading order.
std::vector<std::string> PageTexts(const std::string& pdf)
{
    std::vector<std::string> pages;
    std::string all = RunTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t feed = all.find('\f', at);
        pages.push_back(all.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
        if (feed == std::string::npos) break;
        at = feed + 1;
    }
    while (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
}

std::string PaperOf(const std::string& pdf)
{
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    const std::size_t at = info.find("Page size:");
    if (at == std::string::npos) return {};
    const std::size_t from = info.find_first_not_of(' ', at + 10);
    return info.substr(from, info.find(" pts", from) - from);
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// The alerts shown while it lives, by string id.
class AlertIds : public AppAlertSink {
public:
    AlertIds() { previous_ = SetAppAlertSink(this); }
    ~AlertIds() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_ = nullptr;
};

class ViewSetup : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        SetViewDialogHooks(nullptr, nullptr);
        SetViewPrintHook(nullptr);
        DocumentWindows::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = documents_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Paragraphs led by Mark01, Mark02 ..., long enough for several pages.
    LumenwriteView* OpenLong(const std::string& name, int paragraphs)
    {
        std::string tex = "\\documentclass{article}\n\\begin{document}\n";
        for (int i = 1; i <= paragraphs; ++i) {
            tex += "Mark" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            for (int w = 0; w < 5; ++w) tex += " alpha beta gamma delta epsilon zeta eta theta";
            tex += "\n\n";
        }
        return Start({Write(name, tex + "\\end{document}\n")}) ? app_->ActiveView() : nullptr;
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    // The print dialog answered with a PDF file (empty: cancelled); what it
    // was offered is kept.
    void PrintInto(const std::string& path)
    {
        SetViewPrintHook([this, path](QPrinter& printer) {
            offeredName_ = printer.docName().toStdString();
            offeredPaper_ = printer.pageLayout().fullRectPoints().size();
            if (path.empty()) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
            return true;
        });
    }

    // The page setup sheet answered by fill (false: Cancel); its pages and
    // start page are kept. After fill OK is pressed; a refused OK leaves
    // the sheet open and it is cancelled.
    void AnswerSheet(std::function<bool(CLWZPropertySheet&)> fill)
    {
        SetViewModalHook([this, fill](QDialog& dialog) {
            auto* sheet = dynamic_cast<CLWZPropertySheet*>(&dialog);
            if (!sheet) return 2;
            sheetTitle_ = sheet->windowTitle().toStdString();
            startPage_ = sheet->ActiveIndex();
            pageTemplates_.clear();
            for (int i = 0; i < sheet->PageCount(); ++i) pageTemplates_.push_back(sheet->Page(i)->TemplateId());
            if (!fill(*sheet)) {
                sheet->reject();
                return 2;
            }
            sheet->findChild<QPushButton*>("1")->click();
            if (sheet->result() == QDialog::Accepted) return 1;
            sheet->reject();
            return 2;
        });
    }
    // A field of the layout page by its label.
    template <class Widget> static Widget* LayoutField(CLWZPropertySheet& sheet, const char* label)
    {
        for (Widget* w : sheet.Page(0)->findChildren<Widget*>())
            if (w->accessibleName() == label) return w;
        ADD_FAILURE() << "no field " << label;
        return nullptr;
    }
    // The numbering page shown and filled: a row of the style list (-1:
    // left alone) and the first number's text (null: left alone).
    static bool FillNumbering(CLWZPropertySheet& sheet, int row, const char* first)
    {
        if (!sheet.SetActivePage(1)) return false;
        auto* list = sheet.Page(1)->findChild<QListWidget*>("6064");
        auto* edit = sheet.Page(1)->findChild<QLineEdit*>("6038");
        if (!list || !edit) {
            ADD_FAILURE() << "the numbering page lacks its list or its number";
            return false;
        }
        if (row >= 0) list->setCurrentRow(row);
        if (first) edit->setText(first);
        return true;
    }
    static std::string Slot42(LumenwriteView& view)
    {
        TextString text;
        view.GetDocument().GetDocumentProperties()->GetSlotString(42, text);
        return text.c_str();
    }

    std::string offeredName_;
    QSize offeredPaper_;
    std::string sheetTitle_;
    int startPage_ = -1;
    std::vector<unsigned> pageTemplates_;
};

// The sheet edits the document's page setup; the print dialog is offered
// its paper, and the printed pages have it and the header; the setup is
// saved with the document and read back when it opens again. Cancel
// changes nothing.
TEST_F(ViewSetup, ThePageSetupIsKeptWithTheDocumentAndPrintingFollowsIt)
{
    LumenwriteView* view = OpenLong("setup.tex", 40);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kFilePageSetup).enabled);
    bool accept = false;
    AnswerSheet([&](CLWZPropertySheet& sheet) {
        if (!accept || !sheet.SetActivePage(0)) return false;
        auto* paper = LayoutField<QComboBox>(sheet, "Paper");
        if (!paper) return false;
        paper->setCurrentIndex(paper->findText("A4"));
        LayoutField<QComboBox>(sheet, "Orientation")->setCurrentIndex(1);
        LayoutField<QLineEdit>(sheet, "Left margin")->setText("36");
        LayoutField<QCheckBox>(sheet, "Different first page")->setChecked(true);
        LayoutField<QLineEdit>(sheet, "All pages: header")->setText("Running head");
        LayoutField<QLineEdit>(sheet, "First page: header")->setText("Title page");
        return FillNumbering(sheet, 4, "3");
    });
    ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
    EXPECT_EQ(sheetTitle_, "Page Setup");
    EXPECT_EQ(pageTemplates_, (std::vector<unsigned>{6451, 6464}));
    EXPECT_EQ(view->GetDocument().GetPageSetup().paperWidth, 612) << "cancelled: nothing changes";
    EXPECT_FALSE(view->GetDocument().IsModified());

    accept = true;
    ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
    const PageSetup& setup = view->GetDocument().GetPageSetup();
    EXPECT_EQ(setup.paperWidth, 842);
    EXPECT_EQ(setup.paperHeight, 595);
    EXPECT_EQ(setup.margins[0], 36);
    EXPECT_EQ(setup.numberStyle, 4);
    EXPECT_EQ(setup.firstPageNumber, 3);
    EXPECT_TRUE(view->GetDocument().IsModified());

    const std::string pdf = documents_ + "/setup.pdf";
    PrintInto("");
    ASSERT_TRUE(Run(kFilePrint));
    EXPECT_EQ(offeredName_, "setup");
    EXPECT_EQ(offeredPaper_, QSize(842, 595));
    EXPECT_FALSE(fs::exists(pdf)) << "the print dialog was cancelled";
    PrintInto(pdf);
    ASSERT_TRUE(Run(kFilePrint));
    EXPECT_EQ(PaperOf(pdf), "842 x 595");
    std::vector<std::string> pages = PageTexts(pdf);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Title page"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("Running head"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Running head"), std::string::npos) << pages[1];

    // Saved and opened again: the same setup, the same pages.
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    app_.reset();
    view = Start({documents_ + "/setup.tex"}) ? app_->ActiveView() : nullptr;
    ASSERT_NE(view, nullptr);
    const PageSetup& again = view->GetDocument().GetPageSetup();
    EXPECT_EQ(again.paperWidth, 842);
    EXPECT_EQ(again.paperHeight, 595);
    EXPECT_EQ(again.margins[0], 36);
    EXPECT_EQ(again.kindFlags, PageSetup::kFirstDiffers | PageSetup::kAllPagesSet);
    ASSERT_NE(again.headerText[PageSetup::kAllPages].str(), "");
    EXPECT_EQ(again.headerText[PageSetup::kAllPages].str(), "Running head");
    EXPECT_EQ(again.firstPageNumber, 3);
    const std::string reprinted = documents_ + "/again.pdf";
    PrintInto(reprinted);
    ASSERT_TRUE(Run(kFilePrint));
    EXPECT_EQ(PageTexts(reprinted), pages);
}

// The margins and distances are lengths in the unit chosen on the page:
// the same margin typed in each unit, a text that is no length (told, the
// sheet stays, nothing changes); the unit chosen last is shown next time.
TEST_F(ViewSetup, TheLayoutPageTakesLengthsInTheChosenUnit)
{
    LumenwriteView* view = OpenLong("units.tex", 3);
    ASSERT_NE(view, nullptr);
    struct Case {
        int unit;  // the row of the unit list: inches, centimetres, picas, points
        const char* typed;
        int points;  // the left margin afterwards
        std::vector<unsigned> alerts;
    } cases[] = {
        {0, "0.5", 36, {}}, {1, "2.54", 72, {}}, {2, "3", 36, {}}, {3, "18", 18, {}}, {1, "abc", 18, {5147}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AlertIds alerts;
        AnswerSheet([&](CLWZPropertySheet& sheet) {
            if (!sheet.SetActivePage(0)) return false;
            auto* units = sheet.Page(0)->findChild<QComboBox*>("6136");
            if (!units) return false;
            units->setCurrentIndex(c.unit);
            LayoutField<QLineEdit>(sheet, "Left margin")->setText(c.typed);
            return true;
        });
        ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
        EXPECT_EQ(alerts.ids, c.alerts);
        EXPECT_EQ(view->GetDocument().GetPageSetup().margins[0], c.points);
    }
    // The last accepted unit (points) is remembered; centimetres chosen
    // and accepted show the margin in centimetres next time.
    std::string shown;
    int shownUnit = -1;
    AnswerSheet([&](CLWZPropertySheet& sheet) {
        auto* units = sheet.Page(0)->findChild<QComboBox*>("6136");
        if (!units) return false;
        shownUnit = units->currentIndex();
        units->setCurrentIndex(1);
        return true;
    });
    ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
    EXPECT_EQ(shownUnit, 3);
    AnswerSheet([&](CLWZPropertySheet& sheet) {
        shownUnit = sheet.Page(0)->findChild<QComboBox*>("6136")->currentIndex();
        shown = LayoutField<QLineEdit>(sheet, "Left margin")->text().toStdString();
        return false;
    });
    ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
    EXPECT_EQ(shownUnit, 1);
    EXPECT_EQ(shown, "0.63");
}

// The numbering page writes the style and the first number as one text
// into the document's Counters slot, saved with the document: OK writes
// it even when nothing was changed; a number the field cannot take is
// told by the field and the sheet stays; Cancel changes nothing. The
// sheet opens again on the page shown last.
TEST_F(ViewSetup, TheNumberingPageWritesTheCountersSlotOrSaysWhyNot)
{
    LumenwriteView* view = OpenLong("numbers.tex", 3);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        int row;
        const char* first;
        bool cancel;
        const char* slot;  // slot 42 after the sheet
        std::vector<unsigned> alerts;
    } cases[] = {
        {"changed, then cancelled", 3, "7", true, "", {}}, {"OK on the untouched page", -1, nullptr, false, "arabic,1", {}},
        {"roman from 3", 3, "3", false, "roman,3", {}},    {"Alph from 12", 2, "12", false, "Alph,12", {}},
        {"a word", 1, "twelve", false, "Alph,12", {5147}}, {"a fraction", 1, "2.5", false, "Alph,12", {5148}},
        {"zero", 1, "0", false, "Alph,12", {5149}},        {"below the range", 1, "-5", false, "Alph,12", {5149}},
        {"empty", 1, "", false, "Alph,12", {5149}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertIds alerts;
        const bool modifiedBefore = view->GetDocument().IsModified();
        AnswerSheet([&](CLWZPropertySheet& sheet) { return FillNumbering(sheet, c.row, c.first) && !c.cancel; });
        ASSERT_TRUE(Run(viewcmd::kFilePageSetup));
        EXPECT_EQ(startPage_, first ? 0 : 1) << "the page shown last is shown first";
        first = false;
        EXPECT_EQ(Slot42(*view), c.slot);
        EXPECT_EQ(alerts.ids, c.alerts);
        if (c.cancel || !c.alerts.empty()) EXPECT_EQ(view->GetDocument().IsModified(), modifiedBefore) << "nothing changed";
        else EXPECT_TRUE(view->GetDocument().IsModified());
    }
    const PageSetup& setup = view->GetDocument().GetPageSetup();
    EXPECT_EQ(setup.numberStyle, 2);
    EXPECT_EQ(setup.firstPageNumber, 12);

    ASSERT_TRUE(Run(viewcmd::kFileSave));
    std::ifstream in(documents_ + "/numbers.tex");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Counters=Alph,12"), std::string::npos) << saved;
    app_.reset();
    view = Start({documents_ + "/numbers.tex"}) ? app_->ActiveView() : nullptr;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument().GetPageSetup().numberStyle, 2);
    EXPECT_EQ(view->GetDocument().GetPageSetup().firstPageNumber, 12);

    // The saved file typeset with the editor's macro package: its first
    // page is numbered L (Alph from 12).
    QProcess tex;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TEXINPUTS", QString::fromStdString(std::string(LW_RUNTIME_DIR) + ":"));
    tex.setProcessEnvironment(environment);
    tex.setWorkingDirectory(QString::fromStdString(documents_));
    tex.start("pdflatex", {"-interaction=nonstopmode", "numbers.tex"});
    ASSERT_TRUE(tex.waitForFinished(120000));
    const std::vector<std::string> pages = PageTexts(documents_ + "/numbers.pdf");
    ASSERT_GE(pages.size(), 1u) << tex.readAllStandardOutput().toStdString();
    std::istringstream words(pages[0]);
    std::string word, last;
    while (words >> word) last = word;
    EXPECT_EQ(last, "L") << "the page number at the page's foot\n" << pages[0];
}

// The printer path draws through the printer's own paint device (here
// one that writes a PDF, as no printer can be counted on): the pages of
// the range asked for, on the printer's paper.
TEST_F(ViewSetup, APrinterGetsThePagesOfTheRangeAskedFor)
{
    LumenwriteView* view = OpenLong("printer.tex", 60);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        int from, to;
        std::size_t pages;
        const char* firstMark;
    } cases[] = {
        {"all pages", 0, 0, 0, "Mark01"},
        {"pages 2 to 3", 2, 3, 2, nullptr},
    };
    std::size_t allPages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents_ + "/" + c.name + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QPageSize::A4));
        if (c.from) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        std::string error;
        ASSERT_TRUE(view->PrintOnPrinter(printer, error)) << error;
        EXPECT_EQ(PaperOf(path), "595 x 842");
        const std::vector<std::string> pages = PageTexts(path);
        if (!c.from) {
            allPages = pages.size();
            ASSERT_GE(allPages, 3u);
            EXPECT_NE(pages[0].find(c.firstMark), std::string::npos) << pages[0];
            EXPECT_NE(pages.back().find("Mark60"), std::string::npos) << pages.back();
        } else {
            ASSERT_EQ(pages.size(), c.pages);
            EXPECT_EQ(pages[0].find("Mark01"), std::string::npos) << pages[0];
        }
    }
    // A range past the end prints nothing and says so.
    const std::string past = documents_ + "/past.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(past));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(50, 60);
    std::string error;
    EXPECT_FALSE(view->PrintOnPrinter(printer, error));
    EXPECT_NE(error.find("range"), std::string::npos) << error;
}

// A printed page ends where the author asked for a new page, and the
// break itself leaves no mark on paper.
TEST_F(ViewSetup, PrintedPagesBreakAtTheAuthorsPageBreaks)
{
    const std::string path = Write("breaks.tex", "\\documentclass{article}\n\\begin{document}\n"
                                                 "Alpha opens the text.\n\n\\newpage\n\n"
                                                 "Beta follows a new page.\n\n\\pagebreak\n\n"
                                                 "Gamma follows a page break.\n\nDelta shares its page.\n\n"
                                                 "\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    const std::string pdf = documents_ + "/breaks.pdf";
    PrintInto(pdf);
    ASSERT_TRUE(Run(kFilePrint));
    const std::vector<std::string> pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), 3u) << (pages.empty() ? "" : pages[0]);
    const struct {
        const char* here;
        const char* notHere;
    } expected[] = {{"Alpha", "Beta"}, {"Beta", "Gamma"}, {"Delta", "Beta"}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NE(pages[i].find(expected[i].here), std::string::npos) << i << ": " << pages[i];
        EXPECT_EQ(pages[i].find(expected[i].notHere), std::string::npos) << i << ": " << pages[i];
    }
    EXPECT_NE(pages[2].find("Gamma"), std::string::npos) << pages[2];
}

// Print without the dialog goes to the default printer (the hook stands
// in for it here) and prints the whole document; without a printer it
// says so and prints nothing.
TEST_F(ViewSetup, PrintWithoutTheDialogUsesTheDefaultPrinter)
{
    LumenwriteView* view = OpenLong("direct.tex", 60);
    ASSERT_NE(view, nullptr);
    const std::string pdf = documents_ + "/direct.pdf";
    int asked = 0;
    bool printer = true;
    SetViewPrintHook([&](QPrinter& chosen) {
        ++asked;
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(QString::fromStdString(pdf));
        return printer;
    });
    ASSERT_TRUE(view->CommandStateOf(kFilePrintDirect).enabled);
    ASSERT_TRUE(Run(kFilePrintDirect));
    EXPECT_EQ(asked, 1);
    const std::vector<std::string> pages = PageTexts(pdf);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NE(pages.front().find("Mark01"), std::string::npos) << pages.front();
    EXPECT_NE(pages.back().find("Mark60"), std::string::npos) << pages.back();

    ASSERT_TRUE(fs::remove(pdf));
    printer = false;
    shown_.clear();
    ASSERT_TRUE(Run(kFilePrintDirect));
    EXPECT_FALSE(fs::exists(pdf));
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find("No printer"), std::string::npos) << shown_.back();
}

// The selection drawn as a picture: into a file of the type its name
// says, through a temporary file, and onto the clipboard; a part of the
// document makes a smaller picture than the whole; a type that cannot be
// written is told and writes nothing.
TEST_F(ViewSetup, TheSelectionBecomesAPictureFileOrAClipboardImage)
{
    LumenwriteView* view = OpenLong("picture.tex", 6);
    ASSERT_NE(view, nullptr);
    std::string error;
    EXPECT_FALSE(view->RenderSelection(72, error));
    EXPECT_NE(error.find("Nothing is selected"), std::string::npos) << error;

    std::deque<std::string> answers;
    std::vector<FileDialogChoice> offered;
    SetViewDialogHooks(
        [&](FileDialogChoice& choice) {
            offered.push_back(choice);
            if (answers.empty()) return false;
            choice.path = answers.front();
            answers.pop_front();
            return true;
        },
        nullptr);
    ASSERT_TRUE(Run(kSelectAll));
    const std::string whole = documents_ + "/whole.png";
    answers.push_back(whole);
    ASSERT_TRUE(Run(kSavePicture));
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.back().defaultExtension, "png");
    QImage all(QString::fromStdString(whole));
    ASSERT_FALSE(all.isNull());
    EXPECT_GT(DarkPixels(all), 0);
    // The last paragraph is drawn too: ink in the lowest sixth of the
    // picture (no margin above or below it).
    EXPECT_GT(DarkPixels(all.copy(0, all.height() * 5 / 6, all.width(), all.height() / 6)), 0);

    // The first two lines only.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    const std::string line = documents_ + "/line.jpg";
    answers.push_back(line);
    ASSERT_TRUE(Run(kSavePicture));
    QImage part(QString::fromStdString(line));
    ASSERT_FALSE(part.isNull()) << (shown_.empty() ? "" : shown_.back());
    EXPECT_GT(DarkPixels(part), 0);
    EXPECT_LT(part.height() * 3, all.height()) << "two lines of six paragraphs";
    EXPECT_EQ(part.width(), all.width());

    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(Run(kCopyPicture));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), part.size());
    // The drawing as an enhanced metafile beside it.
    const QMimeData* clipped = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clipped, nullptr);
    const QByteArray emf = clipped->data(QStringLiteral("image/x-emf"));
    EXPECT_EQ(lwp::KindOfBits(reinterpret_cast<const std::uint8_t*>(emf.constData()), static_cast<std::size_t>(emf.size())),
              lwp::MetafileKind::Enhanced);

    answers.push_back(documents_ + "/line.xyz");
    shown_.clear();
    ASSERT_TRUE(Run(kSavePicture));
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find(".xyz"), std::string::npos) << shown_.back();
    ExpectOnlyDocumentFiles({"picture.tex", "picture.aaa", "whole.png", "line.jpg"});
}

// Saved as .emf or .wmf the selection is a metafile of drawing records
// (played back it shows the text, with the bitmap picture's proportions).
TEST_F(ViewSetup, TheSelectionBecomesAMetafileOfItsDrawing)
{
    LumenwriteView* view = OpenLong("metafile.tex", 3);
    ASSERT_NE(view, nullptr);
    std::deque<std::string> answers;
    SetViewDialogHooks(
        [&](FileDialogChoice& choice) {
            if (answers.empty()) return false;
            choice.path = answers.front();
            answers.pop_front();
            return true;
        },
        nullptr);
    ASSERT_TRUE(Run(kSelectAll));
    answers.push_back(documents_ + "/whole.png");
    ASSERT_TRUE(Run(kSavePicture));
    const QImage bitmap(QString::fromStdString(documents_ + "/whole.png"));
    ASSERT_FALSE(bitmap.isNull());
    const double bitmapRatio = double(bitmap.height()) / bitmap.width();

    const struct {
        const char* name;
        bool enhanced;
    } cases[] = {{"whole.emf", true}, {"whole.wmf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents_ + "/" + c.name;
        answers.push_back(path);
        shown_.clear();
        ASSERT_TRUE(Run(kSavePicture));
        lwp::MetafileFile file;
        ASSERT_TRUE(lwp::ReadMetafileFile(path, file)) << (shown_.empty() ? "" : shown_.back());
        EXPECT_EQ(file.kind == lwp::MetafileFileKind::Enhanced, c.enhanced);
        EXPECT_EQ(file.metafile.kind, c.enhanced ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows);
        double width = 0, height = 0;
        lwp::LPoint window;
        ASSERT_TRUE(lwp::MetafileFileSize(file, width, height, window));
        ASSERT_GT(width, 0);
        EXPECT_NEAR(height / width, bitmapRatio, 0.02);
        QImage played(600, static_cast<int>(600 * height / width), QImage::Format_RGB32);
        played.fill(Qt::white);
        QPainter painter(&played);
        EXPECT_TRUE(lwp::PlayMetafileFile(painter, file, window, lwp::LRect{0, 0, played.width(), played.height()}));
        painter.end();
        EXPECT_GT(DarkPixels(played), 100) << "the text is drawn";
    }
}

// A picture of the selection has the margins of the picture settings
// (points, left, right, top, bottom; one point at the sides and none above
// and below when none are set), not the page's inch.
TEST_F(ViewSetup, ThePictureOfTheSelectionHasThePictureMargins)
{
    LumenwriteView* view = OpenLong("margins.tex", 2);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Run(kSelectAll));
    std::string error;
    std::unique_ptr<lwp::DeviceContext> plain = view->RenderSelection(288, error);
    ASSERT_TRUE(plain) << error;
    const QImage base = *plain->Image();
    // The page's text is 6.5 inches wide; one point (4 pixels) each side.
    EXPECT_NEAR(base.width(), 288 * 6.5 + 8, 2);
    const struct {
        int margins[4];
    } cases[] = {{{72, 1, 0, 0}}, {{1, 1, 36, 18}}, {{0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.margins[0] << "," << c.margins[1] << "," << c.margins[2] << "," << c.margins[3]);
        for (int i = 0; i < 4; ++i) app_->Settings()->WriteInt(1013, 1021 + i, c.margins[i], RegistryStore::kHiveUser);
        std::unique_ptr<lwp::DeviceContext> picture = view->RenderSelection(288, error);
        ASSERT_TRUE(picture) << error;
        const QImage image = *picture->Image();
        EXPECT_NEAR(image.width(), base.width() + (c.margins[0] + c.margins[1] - 2) * 4, 2);
        EXPECT_NEAR(image.height(), base.height() + (c.margins[2] + c.margins[3]) * 4, 2);
        // Nothing is drawn in the left and top margins.
        if (c.margins[0] > 2) { EXPECT_EQ(DarkPixels(image.copy(0, 0, c.margins[0] * 4 - 4, image.height())), 0); }
        if (c.margins[2] > 2) { EXPECT_EQ(DarkPixels(image.copy(0, 0, image.width(), c.margins[2] * 4 - 4)), 0); }
        EXPECT_GT(DarkPixels(image), 0);
    }
}

// A metafile's records have a coordinate range (16 bits in a Windows
// metafile): a selection too long for it at full detail is recorded in
// coarser units and keeps its proportions; one that needs very coarse units
// is written with an alert; one that fits no units is refused with an
// alert and writes nothing.
TEST_F(ViewSetup, ALongSelectionFitsTheMetafilesCoordinates)
{
    std::deque<std::string> answers;
    SetViewDialogHooks(
        [&](FileDialogChoice& choice) {
            if (answers.empty()) return false;
            choice.path = answers.front();
            answers.pop_front();
            return true;
        },
        nullptr);
    const struct {
        int paragraphs;
        unsigned alert;  // 0: none
        bool written;
    } cases[] = {{80, 0, true}, {260, 5242, true}, {900, 5243, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraphs);
        LumenwriteView* view = OpenLong("long" + std::to_string(c.paragraphs) + ".tex", c.paragraphs);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Run(kSelectAll));
        std::string error;
        std::unique_ptr<lwp::DeviceContext> bitmap = view->RenderSelection(24, error);
        ASSERT_TRUE(bitmap) << error;
        const double inches = bitmap->HeightPixels() / 24.0;
        const double bitmapRatio = double(bitmap->HeightPixels()) / bitmap->WidthPixels();
        const std::string path = documents_ + "/long" + std::to_string(c.paragraphs) + ".wmf";
        answers.push_back(path);
        shown_.clear();
        ASSERT_TRUE(Run(kSavePicture));
        if (c.alert) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_.back(), GetResText(c.alert).c_str());
        } else {
            EXPECT_TRUE(shown_.empty()) << shown_.back();
        }
        EXPECT_EQ(fs::exists(path), c.written) << inches << " inches";
        if (!c.written) continue;
        lwp::MetafileFile file;
        ASSERT_TRUE(lwp::ReadMetafileFile(path, file));
        double width = 0, height = 0;
        lwp::LPoint window;
        ASSERT_TRUE(lwp::MetafileFileSize(file, width, height, window));
        EXPECT_GT(inches, 28.5) << "longer than full detail holds";
        EXPECT_LE(window.y, 32767);
        EXPECT_NEAR(height / width, bitmapRatio, bitmapRatio * 0.02);
        QImage played(200, static_cast<int>(200 * height / width), QImage::Format_RGB32);
        played.fill(Qt::white);
        QPainter painter(&played);
        EXPECT_TRUE(lwp::PlayMetafileFile(painter, file, window, lwp::LRect{0, 0, played.width(), played.height()}));
        painter.end();
        // Text all the way down: ink in the last tenth.
        EXPECT_GT(DarkPixels(played.copy(0, played.height() * 9 / 10, played.width(), played.height() / 10)), 0);
    }
}

// A copy offers other programs the plain text beside the editor's own
// form; paste special lists the forms the clipboard holds and pastes the
// one chosen, its text as characters or as markup (a picture as a new
// picture frame).
TEST_F(ViewSetup, CopyOffersPlainTextAndPasteSpecialPastesTheFormChosen)
{
    const std::string path = Write("clip.tex", "\\documentclass{article}\n\\begin{document}\nPlain words here.\n\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Run(kSelectAll));
    ASSERT_TRUE(Run(kEditCopy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kClipboardOwnFormat));
    EXPECT_EQ(data->text().trimmed().toStdString(), "Plain words here.");

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char* name;
        const char* text;  // null: the copy above stays
        bool picture;
        std::vector<std::string> forms;
        int form;  // -1: cancelled
        bool markup;  // the radio chosen (when the form offers the choice)
        const char* expected;
    } cases[] = {
        {"own form", nullptr, false, {"Lumenwrite fragment", "Unformatted text"}, 0, true, "Plain words here.Plain words here."},
        {"text as markup", "$x^2$", false, {"Unformatted text"}, 0, true, "$x^{2}$"},
        {"text as characters", "$x^2$", false, {"Unformatted text"}, 0, false, "\\$x"},
        {"cancelled", "cancelled words", false, {"Unformatted text"}, -1, false, nullptr},
        {"picture", nullptr, true, {"Picture"}, 0, false, "\\FRAME{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) QGuiApplication::clipboard()->setText(c.text);
        if (c.picture) QGuiApplication::clipboard()->setImage(picture);
        std::vector<std::string> forms;
        SetViewModalHook([&](QDialog& dialog) {
            auto* list = qobject_cast<QListWidget*>(afx::GetDlgItem(&dialog, 6064));
            EXPECT_NE(list, nullptr);
            if (!list) return 0;
            for (int i = 0; i < list->count(); ++i) forms.push_back(list->item(i)->text().toStdString());
            if (c.form < 0) return 0;
            list->setCurrentRow(c.form);
            if (auto* radio = qobject_cast<QAbstractButton*>(afx::GetDlgItem(&dialog, c.markup ? 6079 : 6078)); radio && radio->isEnabled())
                radio->setChecked(true);
            dialog.accept();
            return dialog.result();
        });
        const std::string before = Tex(*view);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(Run(kEditPasteSpecial));
        SetViewModalHook(nullptr);
        EXPECT_EQ(forms, c.forms);
        if (c.expected) EXPECT_NE(Tex(*view).find(c.expected), std::string::npos) << Tex(*view);
        else EXPECT_EQ(Tex(*view), before);
    }
}

// A picture frame copied alone goes on the clipboard as its markup and as
// its picture, for other programs; copied with text around it, or without
// a picture, it goes as text only.
TEST_F(ViewSetup, APictureCopiedAloneIsOfferedAsAPictureToo)
{
    const std::string path = Write("framecopy.tex", "\\documentclass{article}\n\\begin{document}\nWords \n\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Run(kEditPaste));
    ASSERT_NE(Tex(*view).find("\\FRAME{"), std::string::npos) << Tex(*view);
    struct Case {
        const char* name;
        bool wholeDocument;  // else the frame alone (the caret stands after it)
        bool image;
    } cases[] = {{"the picture alone", false, true}, {"words and the picture", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText("old");
        if (c.wholeDocument) {
            ASSERT_TRUE(Run(kSelectAll));
        } else {
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        }
        ASSERT_TRUE(Run(kEditCopy));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data->data(kClipboardOwnFormat).indexOf("\\FRAME{"), -1) << data->data(kClipboardOwnFormat).toStdString();
        const QImage copied = QGuiApplication::clipboard()->image();
        EXPECT_EQ(!copied.isNull(), c.image);
        if (c.image && !copied.isNull()) {
            EXPECT_EQ(copied.size(), picture.size());
            EXPECT_EQ(copied.pixelColor(20, 15), QColor(Qt::red));
        }
    }
}

// Paste special lists each form the clipboard holds once, in the
// clipboard's order (the picture forms as one); only the program's own
// form and plain text may be read either way, each with its own default;
// a double click chooses.
TEST_F(ViewSetup, PasteSpecialListsTheClipboardsFormsAndOffersTheWayToReadText)
{
    ASSERT_TRUE(Start({Write("forms.tex", "\\documentclass{article}\n\\begin{document}\nWords.\n\n\\end{document}\n")}));
    struct Case {
        const char* name;
        std::vector<const char*> formats;
        int row;
        bool doubleClick;
        std::vector<std::string> entries;
        bool choice;  // the radios are enabled
        int kind, option;
    } cases[] = {
        {"two picture forms", {"image/bmp", "application/x-qt-image", "image/png"}, 0, false, {"Picture"}, false, 1, 2},
        {"text", {"text/plain", "text/plain;charset=utf-8"}, 0, false, {"Unformatted text", "Unicode text"}, true, 2, 2},
        {"unicode text", {"text/plain", "text/plain;charset=utf-8"}, 1, false, {"Unformatted text", "Unicode text"}, false, 3, 2},
        {"own form by a double click",
         {"text/html", kClipboardOwnFormat, "text/plain"},
         0,
         true,
         {"Lumenwrite fragment", "Unformatted text"},
         true,
         4,
         1},
        {"nothing usable", {"text/html"}, -1, false, {}, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        for (const char* format : c.formats) data.setData(QString::fromLatin1(format), QByteArray("x"));
        CPasteSpecialDlg dialog(&data);
        EXPECT_EQ(dialog.Entries(), c.entries);
        auto* list = qobject_cast<QListWidget*>(afx::GetDlgItem(&dialog, 6064));
        auto* ok = afx::GetDlgItem(&dialog, 1);
        ASSERT_TRUE(list && ok);
        EXPECT_EQ(ok->isEnabled(), !c.entries.empty());
        if (c.row < 0) continue;
        list->setCurrentRow(c.row);
        for (unsigned id : {6078u, 6079u, 6099u}) EXPECT_EQ(afx::GetDlgItem(&dialog, id)->isEnabled(), c.choice) << id;
        if (c.doubleClick) Q_EMIT list->itemDoubleClicked(list->currentItem());
        else dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ChosenKind(), c.kind);
        EXPECT_EQ(dialog.Option(), c.option);
    }
}

// The magnification dialog starts at the view's zoom and sets the one
// typed, within its range (a number out of it or no number at all is
// reported at the field and keeps the dialog open); the fixed zooms set
// theirs.
TEST_F(ViewSetup, TheMagnificationDialogAndTheFixedZooms)
{
    LumenwriteView* view = OpenLong("zoom.tex", 2);
    ASSERT_NE(view, nullptr);
    const std::string longText(10000, '9');
    struct Case {
        const char* name;
        unsigned command;
        const char* typed;  // null: cancelled
        std::vector<unsigned> alerts;
        const char* offered;
        int zoom;
    } cases[] = {
        {"chosen", kZoomOther, "150", {}, "100", 150},
        {"cancelled", kZoomOther, nullptr, {}, "150", 150},
        {"below the range", kZoomOther, "30", {5149}, "150", 150},
        {"above the range", kZoomOther, "401", {5149}, "150", 150},
        {"not a number", kZoomOther, "1O0", {5147}, "150", 150},
        // The spin edit reads the first 15 characters: an empty field and
        // 10,000 nines are numbers outside the range.
        {"empty", kZoomOther, "", {5149}, "150", 150},
        {"very long", kZoomOther, longText.c_str(), {5149}, "150", 150},
        {"200 percent", kZoom200, nullptr, {}, "", 200},
        {"100 percent", kZoom100, nullptr, {}, "", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string offered;
        SetViewModalHook([&](QDialog& dialog) {
            auto* field = qobject_cast<QLineEdit*>(dialog.findChild<QWidget*>(QStringLiteral("6038")));
            EXPECT_NE(field, nullptr);
            if (!field) return 0;
            offered = field->text().toStdString();
            if (!c.typed) return 0;
            field->setText(QString::fromUtf8(c.typed));
            AlertIds alerts;
            dialog.accept();
            EXPECT_EQ(alerts.ids, c.alerts);
            return dialog.result();
        });
        ASSERT_TRUE(Run(c.command));
        SetViewModalHook(nullptr);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(view->GetZoom(), c.zoom);
    }
}

}  // namespace
