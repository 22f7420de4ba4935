/*
 * Runs a print job for the view and shows its pages on screen. Each shown page is printed into one
 * off-screen raster, copied to an image and drawn scaled into its rectangle. Keys and clicks go to
 * the PrintPreview, which updates the job record it shares with this window, and a repaint then
 * draws the new pages.
 */
#include "PrintPreviewWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "LumenwriteView.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

// Pages are drawn at 72 pixels an inch and scaled to the window.
constexpr int kPreviewDpi = 72;
constexpr int kGap = 16;  // pixels around and between the pages
// "Page %u" for one page shown, "Pages %u-%u" for two.
constexpr const char* kPageDescription = "Page %u\nPages %u-%u";

}  // namespace

PrintPreviewWindow::PrintPreviewWindow(LumenwriteView& view, std::int32_t pageWidth, std::int32_t pageHeight, QWidget* parent)
    : QWidget(parent), view_(view)
{
    setFocusPolicy(Qt::StrongFocus);
    const int width = static_cast<int>(lwp::LogicalToPixels(pageWidth, kPreviewDpi));
    const int height = static_cast<int>(lwp::LogicalToPixels(pageHeight, kPreviewDpi));
    device_ = lwp::DeviceContext::CreateRaster(width, height, kPreviewDpi);
    info_.preview = true;
    info_.previewPages = PrintPreview::ApplicationPreviewPages();
    view_.OnPreparePrinting(info_);
    if (device_) view_.OnBeginPrinting(device_.get(), info_);
    // Pages are laid out as they are shown: the last page known grows
    // with them (each page laid out tells whether another follows).
    if (info_.layout) {
        info_.layout->GoToPage(info_.layout->GetFirstPage(), &info_, false);
        info_.maxPage = info_.layout->LastPage();
    }
    // Created after the layout step because its constructor copies the layout pointer and clamps
    // the page to the range known by then.
    preview_ = std::make_unique<PrintPreview>(info_);
    // Leaves room for two pages side by side at half scale: two half widths with three gaps, and
    // half the height with two.
    resize(width + 3 * kGap, height / 2 + 2 * kGap);
}

// The body runs before the members are destroyed, so the raster and job record still exist for
// this call.
PrintPreviewWindow::~PrintPreviewWindow() { view_.OnEndPrinting(device_.get(), info_); }

std::string PrintPreviewWindow::StatusText() const { return preview_->StatusText(kPageDescription); }

QImage PrintPreviewWindow::PageImage(std::int32_t page)
{
    if (!device_) return QImage();
    // The raster is reused for each page, so the last one must be cleared; a page that is not
    // printed stays white.
    device_->FillRect(device_->LogicalBounds(), 0xFFFFFF);
    // The view takes the page to print from the job record, so it is changed for the duration of
    // this call.
    info_.currentPage = page;
    view_.UpdateContinuePrinting(info_);
    if (info_.continuePrinting && page >= info_.minPage) view_.OnPrint(device_.get(), info_);
    QImage image(device_->WidthPixels(), device_->HeightPixels(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            lwp::Colour c = 0xFFFFFF;
            device_->PixelAt(x, y, c);
            row[x] = qRgb(static_cast<int>(lwp::RedOf(c)), static_cast<int>(lwp::GreenOf(c)), static_cast<int>(lwp::BlueOf(c)));
        }
    }
    // Puts back the preview's own page: drawing the right page of 4-5 had set it to 5.
    info_.currentPage = preview_->CurrentPage();
    return image;
}

QRect PrintPreviewWindow::PageRect(int index) const
{
    if (!device_) return QRect();
    // Zoomed out the pages fit the window; each step in shows them larger.
    const int pages = preview_->PagesShown();
    // The tighter of height and width decides, so the whole row fits when zoomed out.
    const double fit = std::min(static_cast<double>(height() - 2 * kGap) / device_->HeightPixels(),
                                static_cast<double>(width() - (pages + 1) * kGap) / (pages * device_->WidthPixels()));
    // The floor keeps a tiny window from giving a zero or negative scale. A fit of 0.5 becomes
    // 0.5, 0.75 and 1.0 over the three zoom states.
    const double scale = std::max(0.05, fit) * (1.0 + 0.5 * preview_->ZoomState());
    const int w = static_cast<int>(device_->WidthPixels() * scale);
    const int h = static_cast<int>(device_->HeightPixels() * scale);
    // Centres the row of pages; the value is negative when the zoomed page is wider than the
    // window.
    const int left = (width() - pages * w - (pages - 1) * kGap) / 2;
    return QRect(left + index * (w + kGap), kGap, w, h);
}

void PrintPreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    for (int i = 0; i < preview_->PagesShown(); ++i) {
        const std::int32_t page = preview_->CurrentPage() + i;
        const QRect target = PageRect(i);
        // The page before the first stays empty: odd pages are on the right.
        if (info_.layout && page < info_.layout->GetFirstPage()) continue;
        painter.drawImage(target, PageImage(page));
    }
}

void PrintPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Paging keys use the scroll codes, so they leave the page alone while zoomed in, and a step
    // past either end does nothing.
    case Qt::Key_PageDown:
    case Qt::Key_Down:
    case Qt::Key_Right: preview_->VerticalScroll(PrintPreview::kLineDown, 0); break;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Left: preview_->VerticalScroll(PrintPreview::kLineUp, 0); break;
    case Qt::Key_Home: preview_->VerticalScroll(PrintPreview::kTop, 0); break;
    case Qt::Key_End: preview_->VerticalScroll(PrintPreview::kBottom, 0); break;
    case Qt::Key_Plus: preview_->ZoomIn(); break;
    case Qt::Key_Minus: preview_->ZoomOut(); break;
    case Qt::Key_1:
        if (preview_->PagesShown() == 2) preview_->TogglePages();
        break;
    case Qt::Key_2:
        // Two pages can be chosen only while zoomed out, since a zoomed view shows one.
        if (preview_->PagesShown() == 1 && preview_->ZoomState() == PrintPreview::kZoomOut) preview_->TogglePages();
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    update();
}

void PrintPreviewWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < preview_->PagesShown(); ++i) {
        // Stops at the page hit, because Click can change the page count and the rectangles. A
        // press on the gaps does nothing.
        if (PageRect(i).contains(event->position().toPoint())) {
            preview_->Click(i);
            update();
            return;
        }
    }
}
