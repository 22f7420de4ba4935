// A document opened by the program printed to PDF through the view's print
// steps: the pages have the page setup's margins, headers, footers and
// page numbers, and their text is the document's in order; documents that
// cannot be printed leave no file. The view drawn as a picture has ink
// where its text is and none in the margins around it.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ByteBuffer.h"
#include "DocumentFileObject.h"
#include "DocumentProperties.h"
#include "EditPane.h"
#include "ExportPictures.h"
#include "Element.h"
#include "DocumentWindowFixture.h"
#include "PrintLayout.h"
#include "PrintPreview.h"
#include "PrintPreviewWindow.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafilePlayer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kPoint = 16;  // logical units
constexpr int kParagraphs = 60;

std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return std::string();
    return process.readAllStandardOutput().toStdString();
}

std::string Mark(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "Mark%03d", i);
    return text;
}

// Paragraphs of about three lines, each led by its own mark.
std::string LongDocument()
{
    std::string tex = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 1; i <= kParagraphs; ++i) {
        tex += Mark(i);
        for (int w = 0; w < 5; ++w) tex += " alpha beta gamma delta epsilon zeta eta theta";
        tex += "\n\n";
    }
    return tex + "\\end{document}\n";
}

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of each page with their boxes (points, y downwards).
std::vector<std::vector<Word>> WordBoxes(const std::string& pdf)
{
    const std::string html = RunTool("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression kItem(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = kItem.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty()) continue;
        pages.back().push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                                m.captured(5).toStdString()});
    }
    return pages;
}

class ViewPrinting : public app_test::DocumentWindows {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = documents_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // The program started with a long document of that name; its view.
    LumenwriteView* OpenLong(const std::string& name)
    {
        const std::string path = Write(name, LongDocument());
        return Start({path}) ? app_->ActiveView() : nullptr;
    }
    LumenwriteView* ViewOf(const std::string& path)
    {
        for (LumenwriteDoc* document : app_->Documents())
            if (document->GetPathName().str().find(fs::path(path).filename().string()) != std::string::npos)
                return document->Views().empty() ? nullptr : document->Views().front();
        return nullptr;
    }
};

TEST_F(ViewPrinting, APrintedDocumentHasThePageSetupsLayoutAndTheDocumentsWordsInOrder)
{
    LumenwriteView* view = OpenLong("long.tex");
    ASSERT_NE(view, nullptr);
    PageSetup& setup = view->GetDocument().GetPageSetup();
    setup.margins[0] = 72;  // left, right, top, bottom (points)
    setup.margins[1] = 72;
    setup.margins[2] = 90;
    setup.margins[3] = 90;
    setup.kindFlags = PageSetup::kAllPagesSet;
    setup.headerText[0] = TextString("Running head\t\t{title}");
    setup.footerText[0] = TextString("\tFolio {page}\t");
    setup.numberStyle = 4;  // Roman

    const std::string pdf = documents_ + "/long.pdf";
    std::string error;
    ASSERT_TRUE(view->PrintToPdf(pdf, 612 * kPoint, 792 * kPoint, error)) << error;

    const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    const std::vector<std::vector<Word>> pages = WordBoxes(pdf);
    ASSERT_GE(pages.size(), 3u) << "sixty paragraphs of three lines fill more than two pages";
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages.size())), std::string::npos) << info;

    // Every mark once, in order, each page's text inside its margins and
    // the header and footer in the margins above and below it.
    int next = 1;
    std::size_t bodyWords = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string folio = PageNumberText(static_cast<std::int32_t>(p + 1), 4).str();
        bool header = false, footer = false, title = false;
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            const Word& w = pages[p][i];
            if (w.text == "Running") {
                header = true;
                EXPECT_GE(w.yMin, 36 - 1);
                EXPECT_LE(w.yMax, 90 + 1);
                EXPECT_NEAR(w.xMin, 72, 1);
            } else if (w.text == "Folio") {
                footer = i + 1 < pages[p].size() && pages[p][i + 1].text == folio;
                EXPECT_GE(w.yMin, 792 - 90 - 1);
                EXPECT_LE(w.yMax, 792 - 36 + 1);
                EXPECT_GT(w.xMin, 250) << "centred";
            } else if (w.text == "long.tex" || w.text == "long") {
                title = true;
            } else if (w.text != "head" && w.text != folio) {
                EXPECT_GE(w.xMin, 72 - 1) << w.text;
                EXPECT_LE(w.xMax, 540 + 1) << w.text;
                EXPECT_GE(w.yMin, 90 - 1) << w.text;
                EXPECT_LE(w.yMax, 792 - 90 + 1) << w.text;
                ++bodyWords;
                if (w.text.rfind("Mark", 0) == 0) { EXPECT_EQ(w.text, Mark(next++)); }
            }
        }
        EXPECT_TRUE(header);
        EXPECT_TRUE(footer) << "Folio " << folio;
        EXPECT_TRUE(title);
    }
    EXPECT_EQ(next, kParagraphs + 1);
    // No line lost or printed twice where a paragraph goes on to a page.
    EXPECT_EQ(bodyWords, std::size_t{kParagraphs} * (1 + 5 * 8));
    // The layout text reads the same.
    const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    EXPECT_LT(text.find("Mark001"), text.find("Mark002"));
    EXPECT_LT(text.find(Mark(kParagraphs - 1)), text.find(Mark(kParagraphs)));
    EXPECT_NE(text.find("Folio II"), std::string::npos);
    EXPECT_FALSE(view->GetDocument().IsModified());
}

// The drawing keys of every record in the nodes of the document's open
// paragraphs.
void CollectKeys(const Element* node, std::set<DeviceKey>& keys)
{
    if (!node) return;
    for (const KeyedRecord* record = node->FirstRecord(); record; record = record->next) keys.insert(record->key);
    for (int i = 1; i <= node->PeekChildCount(); ++i) CollectKeys(node->PeekChild(i), keys);
}

std::set<DeviceKey> RecordKeys(LumenwriteDoc& document)
{
    std::set<DeviceKey> keys;
    auto* file = dynamic_cast<DocumentFileObject*>(document.File());
    if (file)
        for (const DocumentContext* context : file->OpenContexts()) CollectKeys(context->Root(), keys);
    return keys;
}

TEST_F(ViewPrinting, APrintJobLeavesNoRecordsOfItsOwnInTheNodes)
{
    LumenwriteView* view = OpenLong("long.tex");
    ASSERT_NE(view, nullptr);
    view->resize(600, 400);
    (void)view->grab();
    const std::set<DeviceKey> before = RecordKeys(view->GetDocument());
    ASSERT_FALSE(before.empty()) << "the screen's layout keeps records";
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "print");
        if (preview) {
            view->PrintPreviewCommand();
            ASSERT_NE(view->OpenPreview(), nullptr);
            QCoreApplication::processEvents();
            view->ClosePreview();
        } else {
            std::string error;
            ASSERT_TRUE(view->PrintToPdf(documents_ + "/long.pdf", 612 * kPoint, 792 * kPoint, error)) << error;
        }
        for (DeviceKey key : RecordKeys(view->GetDocument())) EXPECT_TRUE(before.count(key)) << "a record of key " << key << " is left";
    }
    // The header and footer panes whose content is a document part are
    // made by the view's editors, whose commands go to its document.
    PaneEditorFactory* editors = view->PaneEditors();
    ASSERT_NE(editors, nullptr);
    const std::unique_ptr<PanePort> port = editors->CreatePort(0, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->OwnerContext(), view->GetDocument().CommandTarget());
}

TEST_F(ViewPrinting, ThePrintMagnificationScalesTheTextNotTheMargins)
{
    LumenwriteView* view = OpenLong("zoom.tex");
    ASSERT_NE(view, nullptr);
    std::map<int, Word> first;
    std::map<int, std::size_t> pages;
    for (const char* zoom : {"100", "200"}) {
        // The document's PrintViewPercent property.
        view->GetDocument().GetDocumentProperties()->SetSlot(35, zoom, static_cast<int>(std::strlen(zoom)), DocumentProperties::kKindText,
                                                             true);
        const std::string pdf = documents_ + "/zoom" + zoom + ".pdf";
        std::string error;
        ASSERT_TRUE(view->PrintToPdf(pdf, 612 * kPoint, 792 * kPoint, error)) << error;
        const std::vector<std::vector<Word>> boxes = WordBoxes(pdf);
        ASSERT_FALSE(boxes.empty() || boxes[0].empty());
        first[std::atoi(zoom)] = boxes[0][0];
        pages[std::atoi(zoom)] = boxes.size();
    }
    EXPECT_EQ(first[100].text, "Mark001");
    EXPECT_EQ(first[200].text, "Mark001");
    const double ratio = (first[200].yMax - first[200].yMin) / (first[100].yMax - first[100].yMin);
    EXPECT_NEAR(ratio, 2.0, 0.2);
    // The page's margins stay: the first word starts at the same indent
    // from the left margin, twice as far in.
    EXPECT_GE(first[200].xMin, 72 - 1);
    EXPECT_GE(pages[200], 3 * pages[100]) << "four times the area per line of text";
}

// Dark pixels of an image.
int Ink(const lwp::DeviceContext& dc)
{
    int n = 0;
    for (int y = 0; y < dc.HeightPixels(); ++y)
        for (int x = 0; x < dc.WidthPixels(); ++x) {
            lwp::Colour c = 0;
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 128) ++n;
        }
    return n;
}

TEST_F(ViewPrinting, ThePreviewDrawsEachPageItMovesToTheSameWayEveryTime)
{
    LumenwriteView* view = OpenLong("preview.tex");
    ASSERT_NE(view, nullptr);
    // A letter page at half a point a pixel.
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(306, 396, 36);
    PrintJobInfo info;
    info.preview = true;
    info.previewPages = 2;
    ASSERT_TRUE(view->OnPreparePrinting(info));
    view->OnBeginPrinting(dc.get(), info);
    ASSERT_NE(info.layout, nullptr);
    EXPECT_EQ(info.minPage, 0) << "a two-page preview starts with the blank page before page 1";
    PrintPreview preview(info);
    // The ink of a page as the preview draws it; -1 when printing stops there.
    auto draw = [&](std::int32_t page) {
        dc->FillRect(dc->LogicalBounds(), 0xFFFFFF);
        info.currentPage = page;
        view->UpdateContinuePrinting(info);
        if (!info.continuePrinting) return -1;
        view->OnPrint(dc.get(), info);
        return Ink(*dc);
    };
    std::map<std::int32_t, int> first;
    // Forward through the pairs, then back and forward again.
    for (const char* step : {"", "N", "N", "P", "P", "N", "N"}) {
        if (*step == 'N') preview.NextPage();
        if (*step == 'P') preview.PreviousPage();
        SCOPED_TRACE("page " + std::to_string(preview.CurrentPage()));
        EXPECT_EQ(preview.CurrentPage() % 2, 0);
        for (std::int32_t page = preview.CurrentPage(); page < preview.CurrentPage() + 2; ++page) {
            const int ink = draw(page);
            if (page == 0) {
                EXPECT_EQ(ink, 0);
            } else if (page <= 4) {
                EXPECT_GT(ink, 1000) << page;
            } else {
                EXPECT_EQ(ink, -1) << page;
            }
            if (first.count(page) == 0) first[page] = ink;
            else EXPECT_EQ(ink, first[page]) << "page " << page << " drawn again";
        }
    }
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(info.maxPage, 4);
    // A page past the end cannot be gone to and adds no page.
    EXPECT_FALSE(info.layout->GoToPage(9, &info, false));
    EXPECT_EQ(info.layout->LastPage(), 4);
    view->OnEndPrinting(dc.get(), info);
    EXPECT_EQ(info.layout, nullptr);
}

TEST_F(ViewPrinting, ThePreviewWindowPagesWithKeysAndZoomsOnTheClickedPage)
{
    LumenwriteView* view = OpenLong("window.tex");
    ASSERT_NE(view, nullptr);
    PrintPreviewWindow window(*view, 612 * kPoint, 792 * kPoint);
    window.resize(800, 500);
    auto key = [&](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
    };
    // Dark pixels of the window's left and right halves.
    auto ink = [&] {
        const QImage shot = window.grab().toImage();
        std::pair<int, int> n{0, 0};
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qRed(shot.pixel(x, y)) < 64) (x < shot.width() / 2 ? n.first : n.second)++;
        return n;
    };
    struct Step {
        int key;  // 0: a click on the right half
        std::int32_t current;
        const char* status;
        bool leftInk, rightInk;  // pages drawn on each half
    } steps[] = {
        {Qt::Key_Home, 1, "Page 1", true, true},  // one page, centred
        {Qt::Key_2, 0, "Pages 0-1", false, true},  // page 0 blank on the left
        {Qt::Key_PageDown, 2, "Pages 2-3", true, true}, {Qt::Key_PageUp, 0, "Pages 0-1", false, true},
        {Qt::Key_PageDown, 2, "Pages 2-3", true, true}, {0, 3, "Page 3", true, true},  // zoomed in on page 3
        {Qt::Key_Minus, 2, "Pages 2-3", true, true},  // out again, paired
    };
    for (const Step& step : steps) {
        if (step.key) {
            key(step.key);
        } else {
            const QPointF at(window.width() * 3 / 4, window.height() / 2);
            QMouseEvent click(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &click);
        }
        SCOPED_TRACE(step.status);
        EXPECT_EQ(window.Preview().CurrentPage(), step.current);
        EXPECT_EQ(window.StatusText(), step.status);
        const std::pair<int, int> n = ink();
        EXPECT_EQ(n.first > 0, step.leftInk);
        EXPECT_EQ(n.second > 0, step.rightInk);
    }
}

// File > Print shows the print dialog (offering the document's name for a
// print to a file) and prints into the PDF file chosen there; cancelling
// prints nothing. File > Print Preview opens one preview window, which goes
// with its view.
TEST_F(ViewPrinting, TheFileMenusPrintAndPreviewRunThroughTheView)
{
    LumenwriteView* view = OpenLong("menu.tex");
    ASSERT_NE(view, nullptr);
    std::string offered;
    std::string answer;
    SetViewPrintHook([&](QPrinter& printer) {
        offered = printer.docName().toStdString();
        if (answer.empty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(answer));
        return true;
    });
    const viewcmd::CommandState state = view->CommandStateOf(viewcmd::kFilePrint);
    EXPECT_TRUE(state.handled && state.enabled);

    const std::string cancelled = documents_ + "/menu.pdf";
    EXPECT_TRUE(view->OnViewCommand(viewcmd::kFilePrint));
    EXPECT_EQ(offered, "menu");
    EXPECT_FALSE(fs::exists(cancelled));

    answer = documents_ + "/printed.pdf";
    EXPECT_TRUE(view->OnViewCommand(viewcmd::kFilePrint));
    ASSERT_TRUE(fs::exists(answer));
    const std::vector<std::vector<Word>> pages = WordBoxes(answer);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages.front().front().text, "Mark001");
    SetViewPrintHook(nullptr);

    EXPECT_TRUE(view->OnViewCommand(viewcmd::kFilePrintPreview));
    QPointer<PrintPreviewWindow> preview = view->OpenPreview();
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isWindow());
    EXPECT_TRUE(view->OnViewCommand(viewcmd::kFilePrintPreview));
    EXPECT_EQ(view->OpenPreview(), preview.data()) << "a second Print Preview raises the open one";
    view->GetDocument().OnCloseDocument();
    EXPECT_TRUE(preview.isNull());
}

TEST_F(ViewPrinting, WhatCannotBePrintedGivesAClearErrorAndNoFile)
{
    const std::string text = Write("text.tex", "\\documentclass{article}\n\\begin{document}\nWords.\n\\end{document}\n");
    const std::string empty = Write("empty.tex", "\\documentclass{article}\n\\begin{document}\n\\end{document}\n");
    ASSERT_TRUE(Start({text, empty}));
    struct Case {
        const char* name;
        const std::string& document;
        std::string output;
        std::int32_t width, height;
        const char* message;
    } cases[] = {
        {"empty document", empty, documents_ + "/empty.pdf", 612 * kPoint, 792 * kPoint, "empty"},
        {"zero-size page", text, documents_ + "/zero.pdf", 0, 792 * kPoint, "no size"},
        {"folder that does not exist", text, documents_ + "/none/out.pdf", 612 * kPoint, 792 * kPoint, "Cannot write"},
        {"a folder in the file's place", text, documents_ + "/taken", 612 * kPoint, 792 * kPoint, "Cannot write"},
    };
    fs::create_directories(documents_ + "/taken");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = ViewOf(c.document);
        ASSERT_NE(view, nullptr);
        std::string error;
        EXPECT_FALSE(view->PrintToPdf(c.output, c.width, c.height, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::is_regular_file(c.output));
    }
    {
        // While the preview runs its job, printing is refused and the
        // preview goes on.
        PrintPreviewWindow preview(*ViewOf(text), 612 * kPoint, 792 * kPoint);
        std::string error;
        EXPECT_FALSE(ViewOf(text)->PrintToPdf(documents_ + "/during.pdf", 612 * kPoint, 792 * kPoint, error));
        EXPECT_NE(error.find("already"), std::string::npos) << error;
        ASSERT_NE(preview.Job().layout, nullptr);
        EXPECT_EQ(preview.Job().layout->LastPage(), 1);
        const QImage page = preview.PageImage(1);
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) dark += qRed(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 0) << "the preview still draws its page";
    }
    // No half-written file anywhere.
    ExpectOnlyDocumentFiles({"text.tex", "text.aaa", "empty.tex", "empty.aaa", "taken"});
    // The document that has words still prints.
    std::string error;
    EXPECT_TRUE(ViewOf(text)->PrintToPdf(documents_ + "/text.pdf", 612 * kPoint, 792 * kPoint, error)) << error;
}

TEST_F(ViewPrinting, TheViewAsAPictureHasInkWhereItsTextIsAndNoneInTheMargins)
{
    LumenwriteView* view = OpenLong("picture.tex");
    ASSERT_NE(view, nullptr);
    PageSetup& setup = view->GetDocument().GetPageSetup();
    for (std::int32_t& margin : setup.margins) margin = 36;  // half an inch
    std::string error;
    const int dpi = 48;
    std::unique_ptr<lwp::DeviceContext> picture = view->RenderAsPicture(468 * kPoint, dpi, error);
    ASSERT_TRUE(picture) << error;
    const int margin = dpi / 2;
    EXPECT_NEAR(picture->WidthPixels(), 468 * dpi / 72 + 2 * margin, 1);
    // Ink rows: none in the margins, and text lines all the way down.
    std::vector<bool> inked(static_cast<std::size_t>(picture->HeightPixels()), false);
    for (int y = 0; y < picture->HeightPixels(); ++y)
        for (int x = 0; x < picture->WidthPixels(); ++x) {
            lwp::Colour c = 0;
            if (!picture->PixelAt(x, y, c) || lwp::RedOf(c) >= 128) continue;
            inked[static_cast<std::size_t>(y)] = true;
            EXPECT_TRUE(x >= margin - 1 && x <= picture->WidthPixels() - margin) << x << "," << y;
        }
    const int height = picture->HeightPixels();
    for (int y = 0; y < margin - 1; ++y) EXPECT_FALSE(inked[static_cast<std::size_t>(y)]) << y;
    for (int y = height - margin + 1; y < height; ++y) EXPECT_FALSE(inked[static_cast<std::size_t>(y)]) << y;
    // Every tenth of the content has ink: the whole document is drawn.
    const int content = height - 2 * margin;
    for (int band = 0; band < 10; ++band) {
        bool any = false;
        for (int y = margin + band * content / 10; y < margin + (band + 1) * content / 10; ++y)
            any = any || inked[static_cast<std::size_t>(y)];
        EXPECT_TRUE(any) << "band " << band;
    }
}

}  // namespace

// An RTF export has its formulas drawn by the view: a PNG of the formula
// alone (cropped to its ink), or a metafile of the file's type (its
// drawing as records, cropped the same way), in a folder of the export's
// own that goes with it.
TEST_F(ViewPrinting, AnExportsFormulaIsAPictureDrawnByTheView)
{
    const std::string path = Write("formula.tex", "\\documentclass{article}\n\\begin{document}\nText.\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    std::string folder;
    {
        ExportPictureHost host(app_->ActiveView());
        PictureServices* services = host.Services();
        ASSERT_NE(services, nullptr);
        GraphicsState& graphics = *services->graphics;
        const auto render = [&](const char* tex, const char* extension, int metafile) {
            graphics.Reset();
            graphics.Select(1, 0);
            graphics.current.extension = extension;
            ByteBuffer text(tex);
            text.AppendByte(0);
            ByteBuffer result(1000);
            return services->formulaRenderer(&graphics, &text, &result, metafile);
        };
        ASSERT_EQ(render("$x^{2}+\\frac{1}{2}$", ".png", 0), 1);
        EXPECT_EQ(graphics.current.resultKind, 2);
        folder = fs::path(graphics.FullPath()).parent_path().string();
        const QImage image(QString::fromStdString(graphics.FullPath()));
        ASSERT_FALSE(image.isNull());
        EXPECT_LT(image.width(), 300) << "the formula, not a line of the page's width";
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qRed(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 20);
        const double bitmapRatio = double(image.height()) / image.width();

        const struct {
            const char* extension;
            lwp::MetafileKind kind;
        } metafiles[] = {{".emf", lwp::MetafileKind::Enhanced}, {".wmf", lwp::MetafileKind::Windows}};
        for (const auto& c : metafiles) {
            SCOPED_TRACE(c.extension);
            ASSERT_EQ(render("$x^{2}+\\frac{1}{2}$", c.extension, 1), 1);
            EXPECT_EQ(graphics.current.resultKind, 2);
            ASSERT_EQ(fs::path(graphics.FullPath()).extension(), c.extension);
            lwp::MetafileFile file;
            ASSERT_TRUE(lwp::ReadMetafileFile(graphics.FullPath(), file));
            EXPECT_EQ(file.metafile.kind, c.kind);
            double width = 0, height = 0;
            lwp::LPoint window;
            ASSERT_TRUE(lwp::MetafileFileSize(file, width, height, window));
            ASSERT_GT(width, 0);
            // The formula's ink, as the bitmap crops it, not the page's width.
            EXPECT_NEAR(height / width, bitmapRatio, bitmapRatio * 0.25);
            QImage played(400, static_cast<int>(400 * height / width) + 1, QImage::Format_RGB32);
            played.fill(Qt::white);
            QPainter painter(&played);
            EXPECT_TRUE(lwp::PlayMetafileFile(painter, file, window, lwp::LRect{0, 0, played.width(), played.height()}));
            painter.end();
            int ink = 0;
            for (int y = 0; y < played.height(); ++y)
                for (int x = 0; x < played.width(); ++x) ink += qRed(played.pixel(x, y)) < 128;
            EXPECT_GT(ink, 100) << "the formula is drawn";
        }
    }
    EXPECT_FALSE(fs::exists(folder)) << "the pictures' folder goes with the export";
}
