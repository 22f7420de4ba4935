// The view's printing: every job lays the document out afresh for the
// device in a print layout of its own (its own drawing key and display;
// the screen's layout is left as it is) and draws one page at a time.
// Pictures of the document are drawn the same way on an image.
#include <QImage>
#include <algorithm>
#include <filesystem>

#include "AlertIds.h"
#include "CommandTarget.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "PrintLayout.h"
#include "PrintPreviewWindow.h"
#include "PaneEditors.h"
#include "DocumentFileObject.h"
#include "EditController.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "TagPropertyStore.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "platform/metafile/MetafileRecorder.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "TextConvert.h"

namespace {

AlertSink* Sink()
{
    CLumenwriteApp* app = GetLumenwriteApp();
    return app ? app->GetAlertSink() : nullptr;
}

// A metafile's units are counted in screen pixels at 100 %: twelve logical
// units to the pixel at most; a picture recorded at fewer than four units
// a pixel has lost much of its detail.
constexpr int kPictureScreenDpi = 96;
constexpr int kCoarsePictureStep = 4;

// The largest picture drawn at once (pixels); bigger ones are drawn
// smaller, down to 3/16 of their size.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

// What a layout of the document lays out.
LayoutSource LayoutSourceOf(LumenwriteDoc& document, CLumenwriteView* view)
{
    LayoutSource source;
    source.file = document.File();
    source.tags = document.Tags();
    source.cursorOwner = document.Identity();
    source.title = document.Title().str();
    source.view = view;
    return source;
}

// Why a print or picture job cannot start; empty when it can.
std::string JobRefusal(bool sized, bool hasContent, const char* what)
{
    if (!sized) return std::string("The ") + what + " has no size: nothing can be drawn on it.";
    if (!hasContent) return "The document has no content to draw.";
    return std::string();
}

// The copied text of a selection as the paragraph groups a part takes:
// the copy of several parts has "\n\t\n" and the part's header before
// each part's text; a copy inside one part is its text alone, and gets the
// header of the part it comes from (the caret's).
std::string SelectionParagraphs(const std::string& markup, PartCursor* caret)
{
    const std::string opening = ParagraphGroupOpening();
    std::string groups;
    const bool parts = markup.rfind("\n\t\n", 0) == 0;
    if (!parts) {
        ByteBuffer header;
        if (caret) caret->PartHeaderText(header);
        const std::string head(header.GetData() ? header.GetData() : "", header.GetLength());
        return opening + head + markup + "}";
    }
    std::size_t from = 3;
    for (;;) {
        const std::size_t next = markup.find("\n\t\n", from);
        groups += opening + markup.substr(from, next == std::string::npos ? std::string::npos : next - from) + "}";
        if (next == std::string::npos) break;
        from = next + 3;
    }
    return groups;
}

}  // namespace

bool LumenwriteView::OnPreparePrinting(PrintJobInfo& info)
{
    info.minPage = document_.GetPageSetup().firstPageNumber;
    info.currentPage = info.minPage;
    return true;
}

void LumenwriteView::OnBeginPrinting(lwp::DeviceContext* dc, PrintJobInfo& info)
{
    info.layout = nullptr;
    // One job at a time: a second one (printing while the preview runs)
    // gets no layout and prints nothing.
    if (printLayout_ || !dc || !document_.File()) return;
    printLayout_ = std::make_unique<PrintLayout>(LayoutSourceOf(document_, this), document_.GetPageSetup(), document_.GetPrintOptions());
    // The document's print magnification (its own, or the view's when its
    // print options say so).
    printLayout_->Attach(dc, 16 << 16, document_.GetPrintZoom());
    info.layout = printLayout_.get();
    // A two-page preview starts on an even page, so that odd pages are on
    // the right.
    std::int32_t first = printLayout_->GetFirstPage();
    if (info.preview && info.previewPages == 2) first &= ~1;
    info.minPage = info.currentPage = first;
}

void LumenwriteView::UpdateContinuePrinting(PrintJobInfo& info)
{
    if (info.layout) {
        info.continuePrinting = info.currentPage <= info.layout->LastPage();
        return;
    }
    info.continuePrinting = false;
    if (info.currentPage <= info.minPage) info.currentPage = info.minPage + 1;
}

void LumenwriteView::OnPrint(lwp::DeviceContext* dc, PrintJobInfo& info)
{
    PrintLayout* layout = info.layout;
    if (!layout || !dc) return;
    AlertSink* sink = Sink();
    // A preview page waits while an alert is pending; printing goes on.
    if (info.preview && sink && sink->BatchCount() > 0) return;
    if (info.preview && sink) sink->EnterMode(3);
    if (info.drawRect.Empty()) {
        const lwp::LRect bounds = dc->LogicalBounds();
        info.drawRect = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    }
    // What the device cannot reach (nothing on a PDF page or an image).
    const lwp::LRect unprintable = dc->UnprintableMargins();
    layout->SetPrinterMargins(unprintable.left, unprintable.top, unprintable.right, unprintable.bottom);
    if (info.currentPage >= info.minPage && info.currentPage <= layout->LastPage()) layout->DrawPageOf(info.currentPage, &info);
    if (info.maxPage != layout->LastPage()) info.maxPage = layout->LastPage();
    if (info.preview && sink) sink->LeaveMode(3);
}

void LumenwriteView::OnEndPrinting(lwp::DeviceContext*, PrintJobInfo& info)
{
    if (info.layout && info.layout == printLayout_.get()) printLayout_.reset();
    info.layout = nullptr;
}

bool LumenwriteView::PrintToPdf(const std::string& path, std::int32_t pageWidth, std::int32_t pageHeight, std::string& error)
{
    error = JobRefusal(pageWidth > 0 && pageHeight > 0, document_.File() != nullptr, "page");
    if (!error.empty()) return false;
    // The PDF is written beside path and moved onto it only when complete.
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreatePdf(path, pageWidth, pageHeight);
    if (!dc) {
        error = "Cannot write the file " + path + ".";
        return false;
    }
    if (!PrintPages(*dc, 0, 0, error)) return false;
    if (!dc->Finish()) {
        error = "Cannot write the file " + path + ".";
        return false;
    }
    return true;
}

bool LumenwriteView::PrintPages(lwp::DeviceContext& dc, int from, int to, std::string& error)
{
    const lwp::LRect bounds = dc.LogicalBounds();
    PrintJobInfo info;
    OnPreparePrinting(info);
    OnBeginPrinting(&dc, info);
    info.drawRect = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    if (!info.layout) {
        error = printLayout_ ? "The document is being printed or previewed already." : "The document cannot be laid out for printing.";
        return false;
    }
    const lwp::LRect unprintable = dc.UnprintableMargins();
    info.layout->SetPrinterMargins(unprintable.left, unprintable.top, unprintable.right, unprintable.bottom);
    if (info.layout->IsEmptyDocument(&info)) {
        OnEndPrinting(&dc, info);
        error = "The document is empty: there is nothing to print.";
        return false;
    }
    // The framework's page loop: prepare, check whether to go on, print.
    // A range (the print dialog's, counted from the first page printed)
    // skips the pages before it and stops after it.
    bool printed = false;
    for (std::int32_t page = info.minPage;; ++page) {
        info.currentPage = page;
        UpdateContinuePrinting(info);
        if (!info.continuePrinting) break;
        const int sheet = page - info.minPage + 1;
        if (to > 0 && sheet > to) break;
        if (from > 0 && sheet < from) continue;
        if (printed) dc.NewPage();
        OnPrint(&dc, info);
        printed = true;
    }
    OnEndPrinting(&dc, info);
    if (!printed) {
        error = "No page of the document lies in the range asked for.";
        return false;
    }
    return true;
}

namespace {

// The part of rect (logical units) that the layout, laid out at width,
// inks; rect itself when nothing is inked or the probe cannot be drawn.
PageRect InkRectangle(PictureLayout& layout, std::int32_t width, const PageRect& rect)
{
    constexpr int kProbeDpi = 288;
    const std::int64_t w = lwp::LogicalToPixels(rect.Width(), kProbeDpi), h = lwp::LogicalToPixels(rect.Height(), kProbeDpi);
    if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels) return rect;
    std::unique_ptr<lwp::DeviceContext> probe = lwp::DeviceContext::CreateRaster(static_cast<int>(w), static_cast<int>(h), kProbeDpi);
    if (!probe) return rect;
    probe->SetWindowOrigin({rect.left, rect.top});
    layout.Attach(probe.get());
    if (layout.Measure(width) <= 0 || !layout.Render(0xFFFFFF) || !probe->Image()) return rect;
    const QRect ink = LumenwriteView::InkOf(*probe->Image());
    const auto logical = [](int pixels) { return static_cast<std::int32_t>(lwp::PixelsToLogical(pixels, kProbeDpi)); };
    return {rect.left + logical(ink.left()), rect.top + logical(ink.top()), rect.left + logical(ink.right() + 1),
            rect.top + logical(ink.bottom() + 1)};
}

// The content of source recorded as a metafile of the rectangle's size,
// in logical units or, when the picture is too large for the records'
// coordinates, in the coarser units PictureRecordingStep finds: shapes and
// text stay records. warning gets the alert of a picture made much coarser.
lwp::Metafile DrawMetafile(const LayoutSource& source, LumenwriteDoc& document, const PageSetup& setup, std::int32_t width,
                           lwp::MetafileKind kind, bool cropToInk, std::string& error, std::string& warning,
                           LumenwriteView::MetafileUnits& units)
{
    error = JobRefusal(width > 0, source.file != nullptr, "picture");
    if (!error.empty()) return lwp::Metafile{};
    PictureLayout layout(source, setup, 0, document.GetViewFlags());
    // Measured at the picture's own resolution, one logical unit a unit.
    std::unique_ptr<lwp::DeviceContext> measure = lwp::DeviceContext::CreateRaster(1, 1, lwp::kLogicalPerInch);
    if (!measure) {
        error = "No picture can be made.";
        return lwp::Metafile{};
    }
    layout.Attach(measure.get());
    const std::int32_t height = layout.Measure(width);
    if (height <= 0) {
        error = "The document is empty: there is nothing to draw.";
        return lwp::Metafile{};
    }
    PageRect rect{0, 0, width, height};
    layout.InflateByMargins(rect, false);
    if (cropToInk) rect = InkRectangle(layout, width, rect);
    const int step = PictureRecordingStep(rect.Width(), rect.Height(), kind == lwp::MetafileKind::Windows);
    if (step < 1) {
        error = GetResText(alertid::kPictureTooLarge).c_str();
        return lwp::Metafile{};
    }
    lwp::MetafileRecorder recorder(kind, rect.Width(), rect.Height(), lwp::kLogicalPerInch, step * kPictureScreenDpi);
    std::unique_ptr<lwp::DeviceContext> picture = lwp::DeviceContext::CreateOnVectorDevice(&recorder, rect.Width(), rect.Height());
    if (!picture) {
        error = GetResText(alertid::kPictureMetafileFailed).c_str();
        return lwp::Metafile{};
    }
    picture->SetWindowOrigin({rect.left, rect.top});
    layout.Attach(picture.get());
    const bool drawn = layout.Measure(width) > 0 && layout.Render(0xFFFFFF);
    if (!picture->Finish() || !drawn) {
        error = "The selection cannot be drawn.";
        return lwp::Metafile{};
    }
    lwp::Metafile metafile = recorder.Finish();
    if (!metafile.Valid()) {
        error = GetResText(alertid::kPictureMetafileFailed).c_str();
        return metafile;
    }
    if (step < kCoarsePictureStep) warning = GetResText(alertid::kPictureMadeSmaller).c_str();
    const lwp::LPoint recorded = recorder.RecordedSize();
    units = {recorded.x, recorded.y, step * kPictureScreenDpi};
    return metafile;
}

// The content of source drawn on an image width logical units wide, the
// page setup's margins around it.
std::unique_ptr<lwp::DeviceContext> DrawPicture(const LayoutSource& source, LumenwriteDoc& document, const PageSetup& setup,
                                                std::int32_t width, int dpi, std::string& error)
{
    error = JobRefusal(width > 0 && dpi > 0, source.file != nullptr, "picture");
    if (!error.empty()) return nullptr;
    PictureLayout layout(source, setup, 0, document.GetViewFlags());
    // The layout measures on an image of the device's resolution first.
    std::unique_ptr<lwp::DeviceContext> measure = lwp::DeviceContext::CreateRaster(1, 1, dpi);
    if (!measure) {
        error = "No picture can be made.";
        return nullptr;
    }
    layout.Attach(measure.get());
    const std::int32_t height = layout.Measure(width);
    if (height <= 0) {
        error = "The document is empty: there is nothing to draw.";
        return nullptr;
    }
    PageRect rect{0, 0, width, height};
    layout.InflateByMargins(rect, false);
    // A picture too large for memory is drawn at 15/16, 13/16 ... 3/16 of
    // its resolution.
    int reduced = 16;
    std::int64_t w = lwp::LogicalToPixels(rect.Width(), dpi), h = lwp::LogicalToPixels(rect.Height(), dpi);
    while (w * h > kMaxPicturePixels && reduced > 2) {
        reduced -= 2;
        w = lwp::LogicalToPixels(rect.Width(), dpi) * (reduced + 1) / 16;
        h = lwp::LogicalToPixels(rect.Height(), dpi) * (reduced + 1) / 16;
    }
    const int pictureDpi = reduced == 16 ? dpi : std::max(1, dpi * (reduced + 1) / 16);
    std::unique_ptr<lwp::DeviceContext> picture =
        w * h > kMaxPicturePixels ? nullptr : lwp::DeviceContext::CreateRaster(static_cast<int>(w), static_cast<int>(h), pictureDpi);
    if (!picture) {
        error = GetResText(alertid::kPictureTooLarge).c_str();
        return nullptr;
    }
    // The content's top left lands inside the margins.
    picture->SetWindowOrigin({rect.left, rect.top});
    layout.Attach(picture.get());
    if (layout.Measure(width) <= 0 || !layout.Render(0xFFFFFF)) {
        error = "The document is empty: there is nothing to draw.";
        return nullptr;
    }
    picture->SetWindowOrigin({0, 0});
    return picture;
}

}  // namespace

std::unique_ptr<lwp::DeviceContext> LumenwriteView::RenderAsPicture(std::int32_t width, int dpi, std::string& error)
{
    return DrawPicture(LayoutSourceOf(document_, this), document_, document_.GetPageSetup(), width, dpi, error);
}

std::unique_ptr<lwp::DeviceContext> LumenwriteView::RenderSelection(int dpi, std::string& error)
{
    const std::string markup = SelectionMarkup();
    if (markup.empty()) {
        error = "Nothing is selected: there is nothing to draw.";
        return nullptr;
    }
    return RenderMarkup(markup, dpi, error);
}

bool LumenwriteView::WithMarkupSource(const std::string& markup, const MarkupDrawing& draw, std::string& error)
{
    // The markup goes into a part of its own in the document's file
    // (held while the picture is drawn) and is laid out from there, as a
    // page's header is.
    DocumentPaneEditors editors(dynamic_cast<DocumentFileObject*>(document_.File()), dynamic_cast<TagPropertyStore*>(document_.Tags()),
                                nullptr);
    std::unique_ptr<PanePort> port = editors.CreatePort(0, nullptr);
    PartCursor* caret = controller_ ? controller_->Caret().Cursor() : nullptr;
    if (!port || !port->Attach(SelectionParagraphs(markup, caret).c_str())) {
        error = "The selection cannot be drawn.";
        return false;
    }
    LayoutSource source = LayoutSourceOf(document_, this);
    source.cursorOwner = reinterpret_cast<const void*>(port->Key());
    const PageSetup& setup = document_.GetPageSetup();
    const std::int32_t width = (setup.paperWidth - setup.margins[0] - setup.margins[1]) * 16;
    draw(source, width);
    return true;
}

std::unique_ptr<lwp::DeviceContext> LumenwriteView::RenderMarkup(const std::string& markup, int dpi, std::string& error)
{
    std::unique_ptr<lwp::DeviceContext> picture;
    WithMarkupSource(
        markup,
        [&](const LayoutSource& source, std::int32_t width) {
            picture = DrawPicture(source, document_, PicturePageSetup(), width, dpi, error);
        },
        error);
    return picture;
}

lwp::Metafile LumenwriteView::RenderSelectionMetafile(lwp::MetafileKind kind, std::string& error, std::string* warning,
                                                      MetafileUnits* units)
{
    const std::string markup = SelectionMarkup();
    if (markup.empty()) {
        error = "Nothing is selected: there is nothing to draw.";
        return lwp::Metafile{};
    }
    return RenderMarkupMetafile(markup, kind, error, warning, false, units);
}

lwp::Metafile LumenwriteView::RenderMarkupMetafile(const std::string& markup, lwp::MetafileKind kind, std::string& error,
                                                   std::string* warning, bool cropToInk, MetafileUnits* units)
{
    lwp::Metafile metafile;
    WithMarkupSource(
        markup,
        [&](const LayoutSource& source, std::int32_t width) {
            std::string coarse;
            MetafileUnits recorded;
            metafile = DrawMetafile(source, document_, PicturePageSetup(), width, kind, cropToInk, error, coarse, recorded);
            if (warning) *warning = coarse;
            if (units) *units = recorded;
        },
        error);
    return metafile;
}

QRect LumenwriteView::InkOf(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return image.rect();
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-2, -2, 2, 2).intersected(image.rect());
}

PageSetup LumenwriteView::PicturePageSetup()
{
    PageSetup setup = document_.GetPageSetup();
    constexpr int kPictureSection = 1013, kFirstMarginKey = 1021;
    constexpr std::int32_t kDefaults[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        std::int32_t margin = kDefaults[i];
        if (!GetIntSetting(kPictureSection, kFirstMarginKey + i, margin) || margin < 0) margin = kDefaults[i];
        setup.margins[i] = margin;
    }
    // The same margins on every page: a picture has one.
    setup.marginFlag = 0;
    return setup;
}

void LumenwriteView::PrintPreviewCommand()
{
    if (preview_) {
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    if (!document_.File()) {
        afx::AfxMessageBox("The document has no content to draw.", afx::MB_OK);
        return;
    }
    // A window of its own (not a child drawn inside the view), closed with
    // the view.
    auto* window = new PrintPreviewWindow(*this, PaperWidth(), PaperHeight(), this);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromUtf8(document_.GetDocumentPath(true).c_str()));
    window->resize(800, 900);
    preview_ = window;
    window->show();
}

PrintPreviewWindow* LumenwriteView::OpenPreview() const { return preview_.data(); }

void LumenwriteView::ClosePreview() { delete preview_.data(); }
