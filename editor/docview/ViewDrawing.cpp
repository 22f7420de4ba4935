// The editing view's painting and its drawing contexts: the screen's
// drawing context is an image of the window's size that the document's
// lines are drawn into (by the editing executor's paint request, over the
// area to paint) and that the window shows; other devices (printer pages,
// pictures) get drawing contexts of their own, one per device, found by
// the keys registered in them.
#include "LumenwriteView.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cctype>

#include "DocumentHost.h"
#include "EditController.h"
#include "FontTables.h"
#include "LumenwriteDoc.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "ScreenFontCache.h"
#include "StretchyGlyphs.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "FontMetricIds.h"

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;

std::uint32_t Word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

std::int32_t LumenwriteView::ParseMarkerColour(const char* text)
{
    std::int32_t red = 0, green = 0, blue = 0, number = 0;
    for (const char* c = text; c && *c; ++c) {
        if (std::isdigit(static_cast<unsigned char>(*c))) {
            // Components are bytes; longer digit strings keep their last byte.
            number = (number * 10 + (*c - '0')) & 0xFFFF;
        } else if (*c == 'r' || *c == 'g' || *c == 'b') {
            (*c == 'r' ? red : *c == 'g' ? green : blue) = number & 0xFF;
            number = 0;
        }
    }
    return red | (green << 8) | (blue << 16);
}

void LumenwriteView::SetMarkerColour(std::int32_t colour)
{
    if (colour == markerColour_) return;
    markerColour_ = colour;
    RefreshLayout();
}

// ---- Drawing contexts -------------------------------------------------------------------

DeviceMetricsList* LumenwriteView::GetDrawContext(DeviceKey key)
{
    if (key != 0 && key != OwnControllerKey()) {
        std::uint16_t flags = 0;
        for (const DrawContext& context : contexts_)
            if (context.record->HasDevice(key, flags)) return context.record.get();
    }
    // Keys of the screen (the view's and its controller's) and keys no
    // other device knows draw on the screen.
    return device_ ? &record_ : nullptr;
}

DeviceMetricsList* LumenwriteView::PrepareDrawContext(DeviceKey key, lwp::DeviceContext* dc)
{
    if (!dc || key == 0) return nullptr;
    DeviceMetricsList* found = nullptr;
    for (const DrawContext& context : contexts_)
        if (context.serial == dc->Serial()) found = context.record.get();
    if (!found) {
        auto context = std::make_unique<DeviceMetricsList>();
        context->dc = dc;
        context->scale = record_.scale ? record_.scale : lwp::kLogicalPerPoint << 16;
        context->resolution = dc->Dpi() << 16;
        context->zoom = 100;
        context->textColourHolder = std::make_unique<std::int32_t>(0);
        context->defaultBackHolder = std::make_unique<std::int32_t>(kWhite);
        found = context.get();
        contexts_.push_back({std::move(context), dc->Serial()});
    }
    const lwp::LRect bounds = dc->LogicalBounds();
    // The key's area starts empty; its user sets it for the device.
    found->SetOrigin(key, {0, -(bounds.bottom - bounds.top)}, false);
    found->ClearFlags(key);
    return found;
}

void LumenwriteView::FreeDrawContexts(DeviceKey key)
{
    std::uint16_t flags = 0;
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
        if (!it->record->HasDevice(key, flags)) continue;
        it->record->RemoveDevice(key);
        // A context goes with the last key that draws on it, and the fonts
        // made for its device with it.
        if (!it->record->devices) {
            ScreenFonts().ForgetDevice(it->serial);
            contexts_.erase(it);
        }
        return;
    }
}

int LumenwriteView::ChooseFont(DeviceKey key, lwp::DeviceContext& dc, const lwp::FontSpec& spec)
{
    // The font of the description from the screen font cache, at the size
    // the description already gives; the device's own when the cache has
    // none to give. The font selected holds a reference, the one it
    // replaces gives its up.
    FontChoice choice;
    choice.Update(ScreenFonts(), &dc, spec.face.c_str(), spec.height, spec.italic ? 1 : 0, static_cast<std::int16_t>(spec.weight), -1, 0);
    const int font = ScreenFonts().GetFont(&dc, choice, 1);
    if (!font) return dc.CreateFont(spec);
    // A device without a drawing context of the view holds no references.
    DeviceMetricsList* context = GetDrawContext(key);
    if (!context || context->dc != &dc) return font;
    const int previous = context->metrics.currentFont;
    if (font != previous) {
        ScreenFonts().AddRef(&dc, font);
        if (previous) ScreenFonts().Release(&dc, previous);
    }
    return font;
}

// ---- What the drawing operations take from the application ------------------------------

std::int32_t LumenwriteView::DefaultColour() { return markerColour_; }

std::int32_t LumenwriteView::MathParameter(int id)
{
    // A fraction of the font's height, in 16.16: the mathematics font
    // tables' scaled metric of one unit.
    DocumentHost* host = GetDocumentHost();
    FontTables* tables = host ? host->MathFonts() : nullptr;
    return tables ? tables->ScaleMetric(id, 0x10000) : 0;
}

char16_t LumenwriteView::AccentGlyph(char16_t mark)
{
    DocumentHost* host = GetDocumentHost();
    FontTables* tables = host ? host->MathFonts() : nullptr;
    if (!tables) return mark;
    const std::uint16_t glyph = tables->MapAccent(mark).glyph;
    return glyph ? static_cast<char16_t>(glyph) : mark;
}

std::string LumenwriteView::TableFace(char32_t code)
{
    DocumentHost* host = GetDocumentHost();
    FontTables* tables = host ? host->MathFonts() : nullptr;
    if (!tables) return {};
    // The tables know the first plane only. The mathematical alphabets
    // beyond it (double-struck, script, fraktur, bold ...) take the face of
    // their letters that stand in the letter-like symbols (as U+2102 does
    // for the double-struck C), so that an alphabet keeps one face.
    if (code >= 0x1D400 && code <= 0x1D7FF) code = 0x2102;
    if (code > 0xFFFF) return {};
    return std::string(tables->MapGlyph(static_cast<std::uint16_t>(code)).face.c_str());
}

std::uint32_t LumenwriteView::MainFrameOptions()
{
    DocumentHost* host = GetDocumentHost();
    return painting_ || (host && host->PaintInProgress()) ? 4u : 0u;
}

// ---- Stretchy glyphs ---------------------------------------------------------------------

namespace {

// The stretchy glyphs' view of a drawing context: the stroke unit and the
// base glyphs in the font the node draws with.
class ContextGlyphs : public StretchyGlyphHost {
public:
    ContextGlyphs(DrawFacade& facade, DeviceKey key, int font, lwp::DeviceContext& dc) : facade_(facade), key_(key), font_(font), dc_(dc) {}

    std::int32_t StrokeUnit() override
    {
        const std::int32_t t = facade_.FontMetric(key_, font_, fontmetric::kRuleThickness);
        if (t > 0) return t;
        // Without the mathematics tables: a twentieth of the font's height,
        // at least a pixel.
        const lwp::FontMetrics m = dc_.Metrics(font_);
        return std::max<std::int32_t>((m.ascent + m.descent) / 20, static_cast<std::int32_t>(lwp::PixelsToLogical(1, dc_.Dpi())));
    }
    Box MeasureBase(char16_t code) override
    {
        const lwp::GlyphInk ink = dc_.MeasureGlyph(font_, Drawn(code));
        return {ink.above, ink.below, ink.advance};
    }
    void DrawBase(char16_t code, lwp::LPoint baseline) override
    {
        if (!dc_.SelectFont(font_)) return;
        const char16_t drawn = Drawn(code);
        dc_.DrawText(baseline, std::u16string_view(&drawn, 1));
    }

private:
    // The filled arrow's base is the plain down arrow.
    static char16_t Drawn(char16_t code) { return code == 0xE0AF ? 0x2193 : code; }

    DrawFacade& facade_;
    DeviceKey key_;
    int font_;
    lwp::DeviceContext& dc_;
};

}  // namespace

bool LumenwriteView::MeasureStretchyGlyph(DeviceKey key, int font, char16_t code, DrawExtent& box)
{
    DeviceMetricsList* context = GetDrawContext(key);
    if (!facade_ || !context || !context->dc || !StretchyGlyphs::IsStretchy(code)) return false;
    ContextGlyphs glyphs(*facade_, key, font, *context->dc);
    StretchyGlyphs::Box measured{box.height, box.depth, box.width};
    if (code == 0xE09F || code == 0xE0A0) {
        // A wide accent grows from the ink of the accent it stands for, not
        // from the font's line height that text extents give.
        const lwp::GlyphInk ink = context->dc->MeasureGlyph(font, DrawFacade::DrawnCharacter(code));
        measured.height = std::max(ink.above + ink.below, 0);
        measured.depth = 0;
    }
    StretchyGlyphs::Measure(glyphs, code, measured);
    box = {measured.height, measured.depth, measured.width};
    return true;
}

bool LumenwriteView::DrawStretchyGlyph(DeviceKey key, int font, char16_t code, DrawPoint origin, const DrawExtent& box)
{
    DeviceMetricsList* context = GetDrawContext(key);
    if (!facade_ || !context || !context->dc || !StretchyGlyphs::IsStretchy(code)) return false;
    ContextGlyphs glyphs(*facade_, key, font, *context->dc);
    // In the current text colour.
    const std::int32_t colour = context->textColourHolder ? *context->textColourHolder : 0;
    StretchyGlyphs::Draw(*context->dc, glyphs, code, static_cast<lwp::Colour>(colour < 0 ? 0 : colour), {origin.x, origin.y},
                         {box.height, box.depth, box.width});
    return true;
}

// ---- Invalidation ------------------------------------------------------------------------

void LumenwriteView::Redraw() { update(ClientRect()); }

void LumenwriteView::UpdateCaretLineFirst(const QRect& caretBefore)
{
    const QRect client = ClientRect();
    QRect caret = input_.caretVisible ? input_.caretRect : QRect();
    if (!caretBefore.isEmpty()) caret = caret.isEmpty() ? caretBefore : caret.united(caretBefore);
    caret &= client;
    if (caret.isEmpty()) {
        update(client);
        return;
    }
    // The band of the caret's line, across the window, with a caret's
    // height of room above and below for a line that grew.
    update(QRect(client.left(), caret.top() - caret.height(), client.width(), caret.height() * 3) & client);
    if (wholeUpdatePending_) return;
    wholeUpdatePending_ = true;
    // Behind the paint of the band (paints are posted at low priority).
    QCoreApplication::postEvent(this, new QEvent(kWholeUpdateEvent), Qt::LowEventPriority - 1);
}

void LumenwriteView::InvalidateRect(const DrawRect& rect)
{
    if (!device_) return;
    // Logical units of the screen to window pixels.
    const lwp::LPoint a = device_->LogicalToDevice({rect.left, rect.top});
    const lwp::LPoint b = device_->LogicalToDevice({rect.right, rect.bottom});
    const QRect area =
        QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y))).adjusted(-1, -1, 1, 1) &
        QWidget::rect();
    if (!area.isEmpty()) update(area);
}

void LumenwriteView::ImageChanged(const DrawRect& rect)
{
    // A change made by a paint is shown with that paint; one made between
    // paints (the highlight following Shift+arrows or a drag) would
    // otherwise stay in the image, unseen, until something else repaints.
    if (!painting_) InvalidateRect(rect);
}

void LumenwriteView::UpdateWindow()
{
    // What waits is painted at the next turn of the event loop, never
    // inside the request that asked: the editing executor is not re-entrant,
    // and a paint runs its paint request.
    if (!pendingRect_.isEmpty()) update(pendingRect_);
}

void LumenwriteView::OnIdleRefresh()
{
    if (!updatePending_) return;
    updatePending_ = false;
    if (!pendingRect_.isEmpty()) update(pendingRect_);
}

// ---- Painting ------------------------------------------------------------------------------

bool LumenwriteView::FitScreenToWindow()
{
    const int w = width();
    const int h = height();
    if (!device_ || w <= 0 || h <= 0) return false;
    if (device_->WidthPixels() == w && device_->HeightPixels() == h) return false;
    if (!device_->ResizeRaster(w, h)) return false;
    // The executor hears of the new size through the view's one resize
    // path (nothing is sent when the resize event already told it).
    SendExtent();
    return true;
}

void LumenwriteView::FillBackground(const QRect& area)
{
    const std::int32_t colour = record_.defaultBackHolder ? *record_.defaultBackHolder : kWhite;
    const lwp::LPoint a = device_->DeviceToLogical({area.left(), area.top()});
    const lwp::LPoint b = device_->DeviceToLogical({area.right() + 1, area.bottom() + 1});
    device_->ClearClip();
    device_->FillRect({a.x, a.y, b.x, b.y}, static_cast<lwp::Colour>(colour < 0 ? kWhite : colour));
}

bool LumenwriteView::PaintScreen(const QRect& area)
{
    if (!controller_ || !device_ || area.isEmpty() || width() <= 0 || height() <= 0) return false;
    // Painting waits while batch work holds the requests, while another
    // paint runs and until the idle refresh after a document change: the
    // area is kept and painted when that is over (request ReqRepaint through the
    // alert sink's queue, or the refresh).
    // A paint of another view (or of this one, nested) holds the frame's
    // paint-in-progress state, which every view shares.
    DocumentHost* host = GetDocumentHost();
    const bool queueHeld = IsAlertSinkBatching();
    const bool paintingElsewhere = !painting_ && host && host->PaintInProgress();
    if (queueHeld || painting_ || paintingElsewhere || updatePending_) {
        const bool first = pendingRect_.isEmpty();
        pendingRect_ |= area;
        // One request covers every paint of the area until it runs; the
        // frame hands it back when the other paint ends.
        if ((queueHeld || paintingElsewhere) && first) {
            EngineRequest repaint(req::ReqRepaint, document_.CommandTarget());
            PostRequest(repaint, 2);
        } else if (painting_) {
            QTimer::singleShot(0, this, [this] { update(pendingRect_); });
        }
        return false;
    }
    const QRect todo = pendingRect_ | area;
    pendingRect_ = QRect();
    painting_ = true;
    const bool wasIdle = host ? host->SetPaintIdle(false) : true;
    const bool resized = FitScreenToWindow();
    const QRect paintArea = resized ? QWidget::rect() : todo & QWidget::rect();
    // The horizontal scroll moves the page area under the window.
    device_->SetWindowOrigin({-record_.leftMargin - HorizontalOffset(), 0});
    FillBackground(paintArea);
    const lwp::LPoint from = device_->DeviceToLogical({paintArea.left(), paintArea.top()});
    const lwp::LPoint to = device_->DeviceToLogical({paintArea.right() + 1, paintArea.bottom() + 1});
    device_->SetClipRect({from.x, from.y, to.x, to.y});
    EngineRequest paint(req::ReqPaint, document_.CommandTarget());
    paint.SetPointer(0, this);
    paint.SetWord(1, Word(from.x));
    paint.SetWord(2, Word(from.y));
    paint.SetWord(3, Word(to.x));
    paint.SetWord(4, Word(to.y));
    // The executor draws the range's highlight over the paint itself (it
    // hides it for the request and shows it again after).
    controller_->Execute(paint);
    device_->ClearClip();
    if (resized) {
        EngineRequest after(req::ReqAfterResize, document_.CommandTarget());
        controller_->Execute(after);
    }
    painting_ = false;
    if (host) host->SetPaintIdle(wasIdle);
    return true;
}

void LumenwriteView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect() & QWidget::rect();
    if (area.isEmpty()) return;
    PaintScreen(area);
    // What the screen image holds: the new drawing, or the last one while
    // painting waits.
    const QImage* image = device_ ? device_->Image() : nullptr;
    if (image && image->width() >= width() && image->height() >= height()) painter.drawImage(area, *image, area);
    else painter.fillRect(area, Qt::white);
    // The caret where the view shows it, over the drawing (never in the
    // image, so that moving it leaves nothing behind).
    if (CaretVisible() && area.intersects(CaretRect())) {
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(CaretRect() & area, Qt::black);
    }
}
