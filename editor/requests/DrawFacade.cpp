/*
 * Measures and draws on the device that a key names. Calls ask the view for the DeviceMetricsList
 * of that key, which holds the device, scale, flags, colours and caret counter, so this state is
 * shared by callers using the same record. Without a view, record or device the calls do nothing
 * or give a neutral value. A handle from SelectFont or FontHolding is passed on to the measuring
 * and drawing calls, and slow measurements are kept in the record's cache. For the nested caret,
 * SaveCaretBox comes first, then RestoreCaret and HideCaretNested in pairs.
 */
#include "DrawFacade.h"

#include "DateStamp.h"  // MulDivRound
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "platform/codepage/CodePage.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "FontMetricIds.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// One point in logical units as a 16.16 number, the form of the record's scale. SelectFont uses it
// while a record has no positive scale.
constexpr std::int32_t kDefaultScale = lwp::kLogicalPerPoint << 16;

lwp::LPoint ToL(DrawPoint p) { return {p.x, p.y}; }

// Opposite corners may come in either order: (30, 5) and (10, 20) give left 10, top 5, right 30,
// bottom 20.
DrawRect Normalised(DrawPoint a, DrawPoint b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }

lwp::LRect ToL(const DrawRect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool Intersects(const DrawRect& a, const lwp::LRect& b)
{
    // The comparisons are strict because right and bottom are exclusive: spans 0 to 10 and 10 to
    // 20 touch but do not intersect.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A negative value is no colour and becomes 0, black. Bits above the low 24 are dropped, so
// 0x01123456 becomes 0x123456.
lwp::Colour ColourOf(std::int32_t value) { return value < 0 ? 0 : static_cast<lwp::Colour>(value) & 0xFFFFFF; }

lwp::PenSpec PenOf(const PenRecord& pen)
{
    lwp::PenSpec spec;
    spec.width = pen.width;  // 0 stays the one-pixel pen
    // Style 1 is dotted and 2 dashed; other numbers give a solid line rather than an error.
    spec.style = pen.style == 1 ? lwp::PenStyle::Dot : pen.style == 2 ? lwp::PenStyle::Dash : lwp::PenStyle::Solid;
    spec.colour = ColourOf(pen.colour);
    return spec;
}

// Logical units of one device pixel.
std::int32_t OnePixel(const lwp::DeviceContext& dc)
{
    const std::int64_t v = lwp::PixelsToLogical(1, dc.Dpi());
    // Never below 1, so a device whose pixel rounds to 0 units cannot give DrawRule or
    // DrawUnderRule an empty strip to fill.
    return v < 1 ? 1 : static_cast<std::int32_t>(v);
}

int Length(const char16_t* text, int length) { return text && length > 0 ? length : 0; }

}  // namespace

CLumenwriteView::~CLumenwriteView() = default;

int CLumenwriteView::ChooseFont(DeviceKey, lwp::DeviceContext& dc, const lwp::FontSpec& spec) { return dc.CreateFont(spec); }

DrawFacade::DrawFacade(CLumenwriteView* view) : view(view) {}

DrawFacade::~DrawFacade()
{
    // A view that is not owned must stay alive as long as the facade is used.
    if (ownsView) delete view;
}

// Null without a view, so a record that is not null also proves that view is set. Methods below
// rely on this and use view unchecked once they have tested the record.
DeviceMetricsList* DrawFacade::Record(DeviceKey key) const { return view ? view->GetDrawContext(key) : nullptr; }

lwp::DeviceContext* DrawFacade::Device(DeviceKey key) const
{
    DeviceMetricsList* r = Record(key);
    // A record may exist without a device, which is why methods that hold the record test its dc
    // separately.
    return r ? r->dc : nullptr;
}

// ---- Measuring and scale ------------------------------------------------------

std::int32_t DrawFacade::OriginX(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    std::uint16_t flags = 0;
    return r ? r->Origin(key, flags).x : 0;
}

std::int32_t DrawFacade::OriginYMagnitude(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    std::uint16_t flags = 0;
    // Only the distance counts: origins at y -400 and 400 both give 400. ScrollStep uses it as the
    // upper limit of the scroll position.
    return r ? std::abs(r->Origin(key, flags).y) : 0;
}

std::int32_t DrawFacade::LeftEdge(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    // The margin lies to the left of the origin: origin 100 and margin 30 give 70.
    return r ? OriginX(key) - r->leftMargin : 0;
}

std::int32_t DrawFacade::NegatedMargin(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    return r ? -r->leftMargin : 0;
}

std::int16_t DrawFacade::ZoomPercent(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    return r ? r->zoom : 100;
}

void DrawFacade::PageOrigin(DrawPoint& out, DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    std::uint16_t flags = 0;
    out = r ? r->PageOrigin(key, flags) : DrawPoint{};
}

void DrawFacade::SetPageOrigin(DeviceKey key, DrawPoint point)
{
    // Takes effect only once the key has an entry, which SetOrigin makes; before that the point is
    // dropped without notice.
    if (DeviceMetricsList* r = Record(key)) r->SetPagePoint(key, point, true);
}

void DrawFacade::SetOrigin(DeviceKey key, DrawPoint point)
{
    // Passing false clears the entry's kOriginSet flag, even if an explicit origin had set it
    // before.
    if (DeviceMetricsList* r = Record(key)) r->SetOrigin(key, point, false);
}

void DrawFacade::ViewRect(DrawRect& out, DeviceKey key)
{
    out = {};
    if (lwp::DeviceContext* dc = Device(key)) {
        const lwp::LRect b = dc->LogicalBounds();
        out = {b.left, b.top, b.right, b.bottom};
    }
}

std::int32_t DrawFacade::Scale(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    return r ? r->scale : 0;
}

std::int32_t DrawFacade::ScaleRounded(DeviceKey key)
{
    // Adding 0x8000, a half in 16.16, rounds to the nearest whole number: 0x18000 (1.5) gives 2.
    // The sum is made in 64 bits so a large scale cannot overflow. The result is at least 1, also
    // without a record.
    const std::int32_t rounded = static_cast<std::int32_t>((static_cast<std::int64_t>(Scale(key)) + 0x8000) >> 16);
    return rounded < 1 ? 1 : rounded;
}

std::int32_t DrawFacade::Resolution(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    // Both numbers are 16.16, so their fractions cancel: equal resolution and scale give 72, and a
    // scale one and a half times the resolution gives 48.
    return r ? MulDivRound(r->resolution, 72, r->scale) : 0;
}

std::int32_t DrawFacade::PointsToDevice(DeviceKey key, std::int32_t value)
{
    const std::int32_t s = Scale(key);
    // The result is a 16.16 number of printer's points, 72.27 to the inch instead of 72. The scale
    // is cut to 12 fraction bits, which 0x10000000 makes up for. At scale 20.0 the divisor is
    // 81920, so 20 units give 20 x 0x10000000 / 81920 = 65536, or 1.0.
    return MulDivRound(MulDivRound(value, 7227, 7200), 0x10000000, (s + 8) / 16);
}

std::int32_t DrawFacade::DeviceToPoints(DeviceKey key, std::int32_t value)
{
    const std::int32_t s = Scale(key);
    // The inverse of PointsToDevice, from 16.16 points to units: at scale 20.0, 65536 first
    // becomes 65291 and then 20. Rounding in both directions means a round trip may be off
    // slightly.
    return MulDivRound(MulDivRound(value, 7200, 7227), (s + 8) / 16, 0x10000000);
}

// Dividing by 0x10000 takes the 16.16 scale's fraction away: 12 at scale 20.0 gives 240.
std::int32_t DrawFacade::ScaleToDevice(DeviceKey key, std::int32_t value) { return MulDivRound(value, Scale(key), 0x10000); }

void DrawFacade::LogicalToDevice(DrawPoint& out, DeviceKey key, DrawPoint point)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc) {
        // Without a device there is no mapping, so the point comes back unchanged.
        out = point;
        return;
    }
    const lwp::LPoint p = dc->LogicalToDevice(ToL(point));
    out = {p.x, p.y};
}

std::int32_t DrawFacade::ScrollStep(DeviceKey key, int type, std::int32_t amount)
{
    const std::int64_t page = OriginYMagnitude(key);
    // A line step is a twentieth of the origin's distance, but at least 1, since the page move
    // below divides by it.
    const std::int64_t step = std::max<std::int64_t>(1, page / 20);
    DrawRect visible;
    ViewRect(visible, key);
    // A page move is a whole number of line steps, so paging stays on the positions that line
    // scrolling reaches. With step 20 and 130 units visible it is 6 x 20 = 120; a window lower
    // than one step still moves by one step.
    const std::int64_t pageMove = std::max<std::int64_t>(1, (std::int64_t{visible.bottom} - visible.top) / step) * step;
    std::int64_t position = amount;
    switch (type) {
    case kScrollLineUp: position -= step; break;
    case kScrollLineDown: position += step; break;
    case kScrollPageUp: position -= pageMove; break;
    case kScrollPageDown: position += pageMove; break;
    case kScrollToPosition: break;
    // An unknown type returns the amount as given, without the limits below.
    default: return amount;
    }
    // Keeps the result between 0 and the origin's distance: with 400 as the distance, a line down
    // from 390 stops at 400. The 64-bit sums above cannot overflow before this.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, page));
}

void DrawFacade::FrameMetrics(FrameMetricsRecord& out, DeviceKey key, DrawPoint position, std::int32_t width, std::int32_t height,
                              std::int32_t value)
{
    out = {};
    out.position = position;
    out.value = value;
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    const bool print = IsPrintDevice(key);
    // Print devices count as 100 % whatever the record says, and so does a zoom of 0 or less,
    // which keeps the divisor below from becoming 0 or negative.
    out.zoom = print || r->zoom <= 0 ? 100 : r->zoom;
    // Sizes scale by 2540 / (resolution x 72 / 65536): from the record's
    // resolution to hundredths of a millimetre. At a zoom other than 100 %
    // the screen shows the frame magnified, so the zoom is divided out.
    const std::int64_t perInch = std::int64_t{r->resolution} * 72;
    const auto toMetric = [&](std::int32_t v) -> std::int32_t {
        // Without a resolution no length can be converted, so width and height come out as 0.
        if (perInch == 0) return 0;
        // 128 bits: the numerator outgrows 64 bits for large lengths.
        const __int128 num = static_cast<__int128>(v) * 2540 * 65536 * 100;
        const __int128 den = static_cast<__int128>(perInch) * out.zoom;
        // Half the divisor is added with the sign of the number, which rounds to the nearest on
        // both sides of zero. With a resolution of 20.0, 1440 units give 2540 at 100 % and 1270 at
        // 200 %.
        const __int128 q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
        return static_cast<std::int32_t>(std::clamp<__int128>(q, INT32_MIN, INT32_MAX));
    };
    out.width = toMetric(width);
    out.height = toMetric(height);
}

bool DrawFacade::IsPrintDevice(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    // The mask includes bit 0x02, which PrintingDeviceKind leaves out: kind 2 is a print device
    // here but not there. Without a record or entry both are false.
    return r && (r->DeviceKind(key) & kPrintDeviceKinds) != 0;
}

bool DrawFacade::PrintingDeviceKind(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    return r && (r->DeviceKind(key) & 0x1c) != 0;
}

bool DrawFacade::ControllerDrawTest(EditController* controller)
{
    if (!view) return false;
    // A busy document blocks drawing on the screen only; a print device goes on to the
    // controller's test.
    if (view->IsDocumentBusy() && !IsPrintDevice(KeyOf(controller))) return false;
    // ControllerTest returning true means no drawing, hence the negation. No controller means no
    // objection.
    return controller ? !view->ControllerTest(controller) : true;
}

bool DrawFacade::MayActNow() { return view && !view->IsAlertSinkBatching() && (view->MainFrameOptions() & 4) == 0; }

std::int32_t DrawFacade::QueryZero(void*) { return 0; }

void DrawFacade::DeviceFlags(DeviceKey key, bool read, std::uint32_t& flags)
{
    DeviceMetricsList* r = Record(key);
    if (!r) {
        // flags is an output only when read is set; on a write it stays as the caller gave it.
        if (read) flags = 0;
        return;
    }
    if (read) {
        flags = r->displayFlags;
        return;
    }
    // Replaces the whole set of flags. To change one, read them first, alter the bit and write
    // them back. A write always redraws the view, even when nothing changed.
    r->displayFlags = flags;
    view->Redraw();
}

bool DrawFacade::HasNoFlag(DeviceKey key, std::uint32_t mask)
{
    DeviceMetricsList* r = Record(key);
    // True only if none of the mask's bits is set; without a record no flag can be set, so the
    // answer is also true.
    return !r || (r->displayFlags & mask) == 0;
}

bool DrawFacade::SetCurrentKey(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    return r && r->SetCurrentKey(key);
}

lwp::DeviceContext* DrawFacade::GetDC(DeviceKey key) { return Device(key); }
DocumentCommandTarget* DrawFacade::DocumentModel() { return view ? view->DocumentModel() : nullptr; }
bool DrawFacade::IsFrameActive(EditController*) { return view && view->IsFrameActive(); }

void DrawFacade::PointerPoint(DeviceKey key, DrawPoint& out) { out = view ? view->PointerPoint(key) : DrawPoint{}; }

void DrawFacade::FlushMouseClicks()
{
    if (view) view->FlushMouseClicks();
}

void DrawFacade::UpdateWindow()
{
    if (view) view->UpdateWindow();
}

void DrawFacade::Invalidate(DeviceKey key)
{
    // Only the view's own controller causes a redraw; keys of other devices are ignored.
    if (view && key == view->OwnControllerKey()) view->Redraw();
}

void DrawFacade::InvalidateRange(DeviceKey key, DrawPoint from, DrawPoint to)
{
    if (!view) return;
    // The rectangle is invalidated whatever the key, which only goes to the observers.
    // UpdateWindow comes last, after the area has been marked and they have been told.
    view->InvalidateRect(Normalised(from, to));
    view->NotifyObserversBrief(key);
    view->UpdateWindow();
}

void DrawFacade::SetScrollBar(EditController* controller, bool vertical, std::int32_t position, std::int32_t page)
{
    if (!view || KeyOf(controller) != view->OwnControllerKey()) return;
    // Both values are limited to what fits a signed 16-bit number: -5 becomes 0 and 40000 becomes
    // 32767.
    const auto clamp = [](std::int32_t v) { return v < 0 ? 0 : v > 0x7fff ? 0x7fff : v; };
    view->SetScrollBar(vertical, clamp(position), clamp(page));
}

void DrawFacade::FreeDrawContexts(DeviceKey key)
{
    if (view) view->FreeDrawContexts(key);
}

std::uint32_t DrawFacade::DocumentKind() { return view ? view->DocumentKind() : 0; }

// ---- Fonts and text -------------------------------------------------------------

int DrawFacade::SelectFont(DeviceKey key, const char* name, std::int32_t slant, std::int32_t weight, std::int32_t size)
{
    DeviceMetricsList* r = Record(key);
    if (!r || !r->dc) return 0;
    lwp::DeviceContext& dc = *r->dc;
    // The font last chosen through this record supplies what the caller leaves open: an empty or
    // null name keeps the face, and a negative slant or weight keeps the slant or weight.
    const lwp::FontSpec current = dc.SpecOf(r->metrics.currentFont);
    lwp::FontSpec spec;
    spec.face = name && *name ? std::string(name) : current.face;
    spec.italic = slant >= 0 ? slant != 0 : current.italic;
    // A weight of 0 asks for normal, 400. The same number stands in when the current font has no
    // weight to keep.
    spec.weight = weight > 0 ? weight : weight == 0 ? 400 : (current.weight > 0 ? current.weight : 400);
    // Size 12 at scale 20.0 gives height 240. A size of 0 or less gives height 0, not the current
    // height, and FontMetric answers 0 for a font whose spec has height 0.
    spec.height = size > 0 ? MulDivRound(size, r->scale > 0 ? r->scale : kDefaultScale, 0x10000) : 0;
    const int handle = view->ChooseFont(key, dc, spec);
    // The record changes only after the device has accepted the font, so a failure leaves
    // currentFont and its metrics in agreement.
    if (!dc.SelectFont(handle)) return 0;
    const lwp::FontMetrics m = dc.Metrics(handle);
    r->metrics.currentFont = handle;
    r->metrics.ascent = m.ascent;
    r->metrics.descent = m.descent;
    r->metrics.leading = m.leading;
    return handle;
}

// The caller must have made sure that the record has a device.
std::int32_t DrawFacade::MeasuredMetric(DeviceMetricsList& record, int font, int id)
{
    lwp::DeviceContext& dc = *record.dc;
    std::int32_t value = 0;
    // Looked up before anything is measured, since some ids are costly: 21 alone measures 94
    // characters.
    if (record.metrics.font && record.metrics.font->Find(&dc, font, id, value)) return value;
    const lwp::FontMetrics m = dc.Metrics(font);
    const auto width = [&](char16_t c) { return dc.MeasureGlyph(font, c).advance; };
    switch (id) {
    case 19: value = m.ascent; break;
    case 20: value = m.descent; break;
    case 21:
        // The overhang: how far the ink of the font's printable characters
        // reaches past their advance (a slanted face leans past it).
        value = 0;
        for (char16_t c = u'!'; c <= u'~'; ++c) {
            const lwp::GlyphInk ink = dc.MeasureGlyph(font, c);
            // Starting from 0 keeps the result from going negative when all the ink stays inside
            // its advance.
            value = std::max(value, ink.right - ink.advance);
        }
        break;
    case 22: value = (m.ascent + m.descent) / 2; break;
    case 23: value = (m.ascent + m.descent) / 16; break;
    case 25: value = width(u'\u00B6'); break;
    case 26:
    case 28:
    case 31: value = width(u' '); break;
    case 30: value = width(u' ') / 2; break;
    // Multiplied before the division so that less is lost: a space 5 wide gives 15 / 2 = 7.
    case 32: value = width(u' ') * 3 / 2; break;
    case 27: value = width(u'-'); break;
    case 29: value = width(u'.'); break;
    case 33: value = width(u'M'); break;
    case 34:
    case 43: value = width(u'i') / 4; break;
    case 35:
    case 39:
    case 42: value = width(u'i') / 2; break;
    case 37:
    // The height of the x above the baseline comes from its ink, not from the font's ascent.
    case 44: value = dc.MeasureGlyph(font, u'x').above; break;
    case 41: value = dc.MeasureGlyph(font, u'y').below; break;
    case 38: value = dc.MeasureGlyph(font, u'y').below / 2; break;
    // Ids 24, 36 and 40 end up here.
    default: value = width(u'm'); break;  // the other ids of 24-44
    }
    if (record.metrics.font) record.metrics.font->Store(&dc, font, id, value);
    return value;
}

std::int32_t DrawFacade::FontMetric(DeviceKey key, int font, int id)
{
    DeviceMetricsList* r = Record(key);
    // Returning 0 covers a missing device, an id outside 0 to 44 and a font with height 0, so
    // callers must accept 0 as a metric.
    if (!r || !r->dc || id < 0 || id > 44 || r->dc->SpecOf(font).height == 0) return 0;
    // Ids from 19 up are measured and cached. Of the lower ones, 12 is measured each time and the
    // rest come from the view's parameters.
    if (id >= 19) return MeasuredMetric(*r, font, id);
    if (id == 12) {
        // The maths axis: the middle of the minus sign's ink.
        const lwp::GlyphInk minus = r->dc->MeasureGlyph(font, u'\u2212');
        return (minus.above - minus.below) / 2;
    }
    const lwp::FontMetrics m = r->dc->Metrics(font);
    // The parameter is a 16.16 fraction of the font's ascent plus descent: 0x8000, one half, of a
    // height of 240 gives 120.
    return MulDivRound(view->MathParameter(id), m.ascent + m.descent, 0x10000);
}

std::int32_t DrawFacade::DoubleMetric13(DeviceKey key, int font) { return FontMetric(key, font, fontmetric::kRuleThickness) * 2; }

void DrawFacade::LineExtent(DrawExtent& out, DeviceKey key, int font, bool withExtra)
{
    out = {};
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return;
    const lwp::FontMetrics m = dc->Metrics(font);
    out.height = m.ascent;
    out.depth = m.descent;
    // The width here is no text width but the frame margin, or 0 when it is not wanted.
    out.width = withExtra ? FontMetric(key, font, fontmetric::kFrameMargin) : 0;
}

void DrawFacade::TextExtent(DrawExtent& out, DeviceKey key, int font, const char16_t* text, int length)
{
    out = {};
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return;
    // A null text or a length of 0 or less is measured as an empty string, so callers need not
    // test for it.
    const lwp::TextSize s = dc->MeasureText(font, std::u16string_view(text ? text : u"", Length(text, length)));
    out = {s.ascent, s.descent, s.width};
}

int DrawFacade::CharExtent(DeviceKey key, int font, char16_t code, DrawExtent& out)
{
    TextExtent(out, key, font, &code, 1);
    // The extent goes to out, while the return value is the character's mark class, 0 for a
    // character that MarkClass does not list.
    return MarkClass(code);
}

std::int32_t DrawFacade::Overhang(DeviceKey key, int font, char16_t code)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return 0;
    const lwp::GlyphInk ink = dc->MeasureGlyph(font, code);
    // Ink that ends inside the advance gives 0: right 9 with advance 10 is no overhang, right 13
    // is 3.
    return std::max<std::int32_t>(0, ink.right - ink.advance);
}

bool DrawFacade::GlyphInkHeight(DeviceKey key, int font, char16_t code, std::int32_t& above, std::int32_t& below)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return false;
    const lwp::GlyphInk ink = dc->MeasureGlyph(font, code);
    above = ink.above;
    below = ink.below;
    // False also for a character without ink, such as a space. Without a device above and below
    // are not written, so set them before the call.
    return ink.above != 0 || ink.below != 0;
}

void DrawFacade::SpaceMetrics(DrawExtent& out, DeviceKey key, char16_t, bool flag)
{
    out = {};
    DeviceMetricsList* r = Record(key);
    // With flag false, or without a device, the extent stays all zero. The font is the one last
    // chosen by SelectFont, so its order with this call matters.
    if (!flag || !r || !r->dc) return;
    const int font = r->metrics.currentFont;
    out.width = FontMetric(key, font, fontmetric::kSpaceWidth);
    out.height = FontMetric(key, font, fontmetric::kAscent);
    out.depth = FontMetric(key, font, fontmetric::kDescent);
}

bool DrawFacade::GlyphBox(DeviceKey key, int font, char16_t code, lwp::GlyphInk& out)
{
    lwp::DeviceContext* dc = Device(key);
    out = dc ? dc->MeasureGlyph(font, code) : lwp::GlyphInk{};
    // The height of the ink as the facade tells it (the device's, unless a
    // facade knows its glyphs otherwise).
    const bool inked = GlyphInkHeight(key, font, code, out.above, out.below);
    // Succeeds without a device too, if the facade itself reports ink.
    return dc || inked;
}

char16_t DrawFacade::AccentGlyph(char16_t mark) { return view ? view->AccentGlyph(mark) : mark; }

int DrawFacade::FontHolding(DeviceKey key, int font, char32_t code)
{
    DeviceMetricsList* r = Record(key);
    // Half a surrogate pair is no character, so no font is searched for it; pass the whole code
    // point.
    if (!r || !r->dc || (code >= 0xD800 && code <= 0xDFFF)) return font;
    lwp::DeviceContext& dc = *r->dc;
    int chosen = font;
    // The choice stays in the cache until something is stored for another device.
    if (r->metrics.font && r->metrics.font->FindGlyphFont(&dc, font, code, chosen)) return chosen;
    chosen = font;
    if (!dc.HoldsCharacter(font, code)) {
        // An empty face name means that the view knows no substitute, and the asked font stays.
        if (const std::string face = view->TableFace(code); !face.empty()) {
            // Only the face is replaced, so the substitute keeps the size, weight and slant of the
            // font around it.
            lwp::FontSpec spec = dc.SpecOf(font);
            spec.face = face;
            const int tableFont = dc.CreateFont(spec);
            // The device may make the font without it holding the character, so that is tested
            // again before the substitute is accepted.
            if (tableFont && dc.HoldsCharacter(tableFont, code)) chosen = tableFont;
        }
    }
    // The asked font is stored too when nothing better was found, which spares a repeated search
    // for characters no font holds.
    if (r->metrics.font) r->metrics.font->StoreGlyphFont(&dc, font, code, chosen);
    return chosen;
}

char16_t DrawFacade::DrawnCharacter(char16_t c)
{
    static constexpr char16_t kDelimiters[] = {0xE0A2, 0xE0A4, 0xE0A6, 0x2329, 0x230A, 0x2308, 0x007C, 0x2016,
                                               0x002F, 0x005C, 0x2195, 0xE04B, 0x21D5, 0x2191, 0x21D1, 0x2193,
                                               0x21D3, 0x2309, 0x230B, 0x232A, 0xE0A7, 0xE0A5, 0xE0A3};
    // The 23 codes of this range index the table directly, so the range and the table must change
    // together: 0xE080 takes entry 0 and 0xE096 entry 22.
    if (c >= 0xE080 && c <= 0xE096) return kDelimiters[c - 0xE080];
    // The bar and arrows over limit names; the wide accents and braces
    // (over brace, under brace, hat, tilde) in the forms a text face has.
    static constexpr char16_t kDecorations[] = {0x0305, 0x2190, 0x2192, 0x2194, 0x23DE, 0x23DF, 0x02C6, 0x02DC};
    // Eight codes for eight entries, by the same rule; 0xE0A0 takes entry 7. A character outside
    // both ranges is drawn as itself.
    if (c >= 0xE099 && c <= 0xE0A0) return kDecorations[c - 0xE099];
    return c;
}

int DrawFacade::NeedsTextFont(char16_t c)
{
    static constexpr struct {
        char16_t first, last;
    } kRanges[] = {
        {u'A', u'Z'},     {u'a', u'z'},     {0x00C0, 0x017E}, {0x03B1, 0x03F4}, {0xE30B, 0xE32A}, {0x0400, 0x04CC}, {0xE042, 0xE042},
        {0x3000, 0x33FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xD800, 0xDFFF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE6F}, {0xFF00, 0xFFEF},
    };
    // Both ends of a range belong to it. The answer is 128 or 0, which FontSelectorFor tests as a
    // yes or no.
    for (const auto& range : kRanges)
        if (c >= range.first && c <= range.last) return 128;
    return 0;
}

int DrawFacade::FontSelectorFor(std::int32_t selector, char16_t c)
{
    if ((c >= u'0' && c <= u'9') || !NeedsTextFont(c)) return 0;
    // The sign is dropped and the low 16 bits kept: -5 gives 5 and 0x10003 gives 3. Widening to 64
    // bits first makes negating the smallest 32-bit number well defined.
    return static_cast<int>((selector < 0 ? -static_cast<std::int64_t>(selector) : selector) & 0xFFFF);
}

int DrawFacade::MarkClass(char16_t c)
{
    // The classes are 1, 2, 4 and 5, with 0 for other characters; 3 is not used. No code is in two
    // classes, so the tests may stand in any order: 0x0301 gives 1 and 0x0338 gives 4.
    if ((c >= 0x0300 && c <= 0x0315) || (c >= 0x032A && c <= 0x032B) || (c >= 0x033D && c <= 0x0341) || c == 0x20D0 || c == 0x20D1 ||
        (c >= 0x20D4 && c <= 0x20D7) || c == 0x20DB || c == 0x20DC || c == 0x20E1 || (c >= 0xE0C0 && c <= 0xE0CA))
        return 1;
    if ((c >= 0x0316 && c <= 0x0319) || (c >= 0x031C && c <= 0x0329) || (c >= 0x032C && c <= 0x0333) || (c >= 0x0339 && c <= 0x033C))
        return 2;
    if ((c >= 0x0334 && c <= 0x0338) || c == 0x20D2 || c == 0x20D3 || (c >= 0x20D8 && c <= 0x20DA)) return 4;
    if (c >= 0x20DD && c <= 0x20E0) return 5;
    return 0;
}

void DrawFacade::SetTextColour(DeviceKey key, std::int32_t colour)
{
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    // With display flag 0x80 set, text turns black whatever colour was asked for, and the record
    // keeps that black, not the caller's colour.
    const std::int32_t used = (r->displayFlags & 0x80) ? 0 : colour;
    if (r->dc) r->dc->SetTextColour(ColourOf(used));
    // Kept even without a device, because TextColour and DrawUnderRule read the colour from the
    // record.
    r->textColourHolder = std::make_unique<std::int32_t>(used);
}

std::int32_t DrawFacade::TextColour(DeviceKey key) const
{
    const DeviceMetricsList* r = Record(key);
    return r && r->textColourHolder ? *r->textColourHolder : 0;
}

void DrawFacade::SetBackColour(DeviceKey key, std::int32_t colour)
{
    DeviceMetricsList* r = Record(key);
    // With flag 0x200 set the call is ignored as a whole: device and record both keep the earlier
    // background.
    if (!r || (r->displayFlags & 0x200)) return;
    if (r->dc) {
        // A negative colour means a transparent background; the device's own back colour is then
        // left alone.
        r->dc->SetBackOpaque(colour >= 0);
        if (colour >= 0) r->dc->SetBackColour(ColourOf(colour));
    }
    r->backColourHolder = std::make_unique<std::int32_t>(colour);
}

void DrawFacade::ResetBackColour(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    // Without a default the background becomes transparent, for which -1 stands.
    const std::int32_t colour = r->defaultBackHolder ? *r->defaultBackHolder : -1;
    if (r->dc) {
        r->dc->SetBackOpaque(colour >= 0);
        if (colour >= 0) r->dc->SetBackColour(ColourOf(colour));
    }
    r->backColourHolder = std::make_unique<std::int32_t>(colour);
}

std::int32_t DrawFacade::DefaultColour() { return view ? view->DefaultColour() : 0; }

std::int32_t DrawFacade::DrawChars(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length)
{
    lwp::DeviceContext* dc = Device(key);
    // Selects the font on the device only. The record's currentFont and metrics do not follow, so
    // SpaceMetrics still answers for the font chosen by SelectFont. A font that cannot be selected
    // draws nothing and gives 0.
    if (!dc || !dc->SelectFont(font)) return 0;
    return dc->DrawText(ToL(point), std::u16string_view(text ? text : u"", Length(text, length)));
}

std::int32_t DrawFacade::DrawCharAt(DeviceKey key, int font, DrawPoint point, char16_t code)
{
    return DrawChars(key, font, point, &code, 1);
}

std::int32_t DrawFacade::DrawStyledText(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, std::int32_t)
{
    return DrawChars(key, font, point, text, length);
}

void DrawFacade::DrawTextAt(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, const DrawExtent* extent)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return;
    DrawExtent measured;
    // A caller that has already measured the text can pass its extent and save a second
    // measurement; it must belong to the same text and font.
    if (!extent) {
        TextExtent(measured, key, font, text, length);
        extent = &measured;
    }
    // The point lies on the baseline: the box reaches up by the height and down by the depth. At y
    // 100, with height 12 and depth 4, it runs from 88 to 104.
    const DrawRect box{point.x, point.y - extent->height, point.x + extent->width, point.y + extent->depth};
    // Text wholly outside the device's bounds is skipped, with no call to draw it.
    if (!Intersects(box, dc->LogicalBounds())) return;
    DrawChars(key, font, point, text, length);
}

std::int32_t DrawFacade::DrawTextRun(TextDrawState& state, DrawPoint point, const char16_t* text, int length)
{
    // Has to come before Font() is read, since it settles the font the state draws with.
    state.RealizeFont();
    return DrawChars(state.Key(), state.Font(), point, text, length);
}

std::int32_t DrawFacade::DrawBytes(DeviceKey key, int font, DrawPoint point, const char* bytes, int length)
{
    if (!bytes || length <= 0) return 0;
    // Every byte gives at most one UTF-16 unit.
    std::vector<char16_t> wide(static_cast<std::size_t>(length));
    const int units = lwp::MultiByteToWide(lwp::kCodePageAnsi, bytes, length, wide.data(), length);
    // A conversion that yields no units draws nothing and returns 0.
    return units > 0 ? DrawChars(key, font, point, wide.data(), units) : 0;
}

void DrawFacade::DrawTextClipped(DrawExtent& out, DeviceKey key, int font, const char16_t* text, int length, const DrawRect* clip)
{
    // Measured before the clip is tested, so out is filled even when nothing is drawn. A null clip
    // makes this a pure measurement.
    TextExtent(out, key, font, text, length);
    lwp::DeviceContext* dc = Device(key);
    if (!clip || !dc || clip->right <= clip->left || clip->bottom <= clip->top) return;
    dc->SetClipRect(ToL(*clip));
    // The baseline is put one text height below the clip's top, which lines the top of the text up
    // with it. The clip is removed afterwards so later drawing is not cut.
    DrawChars(key, font, {clip->left, clip->top + out.height}, text, length);
    dc->ClearClip();
}

int DrawFacade::FitText(DeviceKey key, int font, const char16_t* text, int length, std::int32_t width)
{
    length = Length(text, length);
    if (!Device(key) || width < 0) return 0;
    // The widest prefix that fits, by bisection over the prefix lengths.
    int fit = 0;
    int high = length;
    while (fit < high) {
        // Rounding up keeps mid above fit, so each pass narrows the range and the loop ends. With
        // 5 characters of which 3 fit: mid 3 fits, mid 4 does not, and the result is 3. This
        // relies on a longer prefix not being narrower than a shorter one.
        const int mid = fit + (high - fit + 1) / 2;
        DrawExtent e;
        TextExtent(e, key, font, text, mid);
        if (e.width <= width) fit = mid;
        else high = mid - 1;
    }
    return fit;
}

int DrawFacade::FitTextShrink(DeviceKey key, int font, char16_t* text, int& length, std::int32_t width)
{
    const int fit = FitText(key, font, text, length, width);
    if (text && fit < length) {
        // fit is below length, so the closing zero falls inside the caller's text and overwrites
        // the first character that did not fit. Without a device fit is 0, which empties the text.
        text[fit] = 0;
        length = fit;
    }
    return fit;
}

// ---- Lines, boxes and graphics ----------------------------------------------------

void DrawFacade::MoveTo(DeviceKey key, DrawPoint point)
{
    if (lwp::DeviceContext* dc = Device(key)) dc->MoveTo(ToL(point));
}

void DrawFacade::LineTo(DeviceKey key, DrawPoint point)
{
    if (lwp::DeviceContext* dc = Device(key)) dc->LineTo(ToL(point));
}

void DrawFacade::DrawRule(DeviceKey key, DrawPoint point, const DrawExtent& extent, const PenRecord& pen, std::uint32_t flags, int mode)
{
    DeviceMetricsList* r = Record(key);
    // flags names the display flags that suppress this rule; if one of them is set nothing is
    // drawn, and 0 draws it always.
    if (!r || !r->dc || (r->displayFlags & flags)) return;
    DrawRect box{point.x, point.y - extent.height, point.x + extent.width, point.y + extent.depth};
    if (mode == 0) {
        // A rule thinner than a pixel of the device still shows, a pixel thick.
        const std::int32_t pixel = OnePixel(*r->dc);
        // The rule grows downward from its top: with a pixel of 15 units, a box from 100 to 104
        // becomes 100 to 115. A width of 0 is not widened below, so an empty rule stays invisible.
        if (box.bottom - box.top < pixel) box.bottom = box.top + pixel;
        if (box.right > box.left && box.right - box.left < pixel) box.right = box.left + pixel;
        r->dc->FillRect(ToL(box), ColourOf(pen.colour));
        return;
    }
    // Other modes draw an outline with the pen and no filling. The raster operation is set first,
    // as the device may still hold another one.
    r->dc->SetRasterOp(lwp::kRopCopyPen);
    r->dc->SetPen(PenOf(pen));
    r->dc->SetBrush({true, 0});
    r->dc->Rectangle(ToL(box));
}

void DrawFacade::DrawBox(DeviceKey key, DrawPoint point, const DrawExtent& extent, std::int32_t colour, int type)
{
    DeviceMetricsList* r = Record(key);
    if (!r || !r->dc) return;
    // Flag 0x200 leaves only the filled boxes of type 4, and flag 2 hides those of type 6. The
    // remaining types are outlined with a one-pixel pen.
    if ((r->displayFlags & 0x200) && type != 4) return;
    if (type == 6 && (r->displayFlags & 2)) return;
    const DrawRect box{point.x, point.y - extent.height, point.x + extent.width, point.y + extent.depth};
    if (type == 4) {
        r->dc->FillRect(ToL(box), ColourOf(colour));
        return;
    }
    r->dc->SetRasterOp(lwp::kRopCopyPen);
    r->dc->SetPen({0, lwp::PenStyle::Solid, ColourOf(colour)});
    r->dc->SetBrush({true, 0});
    r->dc->Rectangle(ToL(box));
}

void DrawFacade::DrawRects(DeviceKey key, std::span<const DrawPoint> corners, const PenRecord* pen, std::int32_t brush, int raster)
{
    lwp::DeviceContext* dc = Device(key);
    // Corners are taken two by two, one pair per rectangle; a last one without a partner is
    // ignored.
    if (!dc || corners.size() < 2) return;
    lwp::PenSpec penSpec;
    if (pen) penSpec = PenOf(*pen);
    else penSpec.style = lwp::PenStyle::None;
    lwp::BrushSpec brushSpec;
    // Bit 0x40000000 marks the low 24 bits as a colour; without it 0 to 4 pick a stock brush and
    // larger numbers mean no filling. So 0x400000FF fills with 0x0000FF and 2 with 0x808080.
    if (brush & 0x40000000) {
        brushSpec.colour = static_cast<lwp::Colour>(brush) & 0xFFFFFF;
    } else if (brush >= 0) {
        // The stock brushes: white, light grey, grey, dark grey, black, none.
        static const lwp::Colour kStock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        if (brush < 5) brushSpec.colour = kStock[brush];
        else brushSpec.none = true;
    } else {
        brushSpec.none = true;
    }
    dc->SetPen(penSpec);
    dc->SetBrush(brushSpec);
    // Raster operations run from 1 to 16; another number falls back on plain copying. It is set
    // back to copying after the loop, so later drawing is not affected.
    dc->SetRasterOp(raster >= 1 && raster <= 16 ? raster : lwp::kRopCopyPen);
    const std::int32_t pixel = OnePixel(*dc);
    for (std::size_t i = 0; i + 1 < corners.size(); i += 2) {
        DrawRect box = Normalised(corners[i], corners[i + 1]);
        // Right and bottom come in by one pixel only after the corners are in order, so the same
        // edges shrink whichever corner came first.
        box.right -= pixel;
        box.bottom -= pixel;
        dc->Rectangle(ToL(box));
    }
    dc->SetRasterOp(lwp::kRopCopyPen);
}

void DrawFacade::DrawLines(DeviceKey key, std::span<const DrawPoint> points, const PenRecord* pen, int raster, bool connected)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc || points.size() < 2) return;
    lwp::PenSpec penSpec;
    // A null pen draws with the default PenSpec, while DrawRects then draws no outline at all.
    if (pen) penSpec = PenOf(*pen);
    dc->SetPen(penSpec);
    dc->SetRasterOp(raster >= 1 && raster <= 16 ? raster : lwp::kRopCopyPen);
    DrawRect visible;
    ViewRect(visible, key);
    dc->SetClipRect(ToL(visible));
    // Connected points form one path and the others separate lines: four points give three
    // segments or two. An odd last point of separate lines is left out.
    for (std::size_t i = 0; i + 1 < points.size(); i += connected ? 1 : 2) {
        dc->MoveTo(ToL(points[i]));
        dc->LineTo(ToL(points[i + 1]));
    }
    // Clip and raster operation belong to the device and would otherwise stay in force for
    // whatever is drawn next.
    dc->ClearClip();
    dc->SetRasterOp(lwp::kRopCopyPen);
}

void DrawFacade::DrawUnderRule(DeviceKey key, DrawPoint point, const DrawExtent& extent)
{
    DeviceMetricsList* r = Record(key);
    if (!r || !r->dc || (r->displayFlags & 4)) return;
    const std::int32_t pixel = OnePixel(*r->dc);
    const std::int32_t colour = r->textColourHolder ? *r->textColourHolder : 0;
    // Leaves one pixel free below the baseline and fills the next one: with a pixel of 15 units
    // the rule runs from y + 15 to y + 30. Only the extent's width is used.
    r->dc->FillRect({point.x, point.y + pixel, point.x + extent.width, point.y + 2 * pixel}, ColourOf(colour));
}

bool DrawFacade::MeasureStretchy(DeviceKey key, int font, char16_t code, DrawExtent& box)
{
    return view && view->MeasureStretchyGlyph(key, font, code, box);
}

bool DrawFacade::DrawStretchy(DeviceKey key, int font, char16_t code, DrawPoint point, const DrawExtent& box)
{
    return view && view->DrawStretchyGlyph(key, font, code, point, box);
}

void DrawFacade::FillRange(DeviceKey key, DrawPoint from, DrawPoint to)
{
    DeviceMetricsList* r = Record(key);
    if (r && r->dc) r->dc->FillRect(ToL(Normalised(from, to)), ColourOf(r->highlightColour));
}

void DrawFacade::InvertRange(DeviceKey key, DrawPoint from, DrawPoint to)
{
    lwp::DeviceContext* dc = Device(key);
    if (!dc) return;
    const DrawRect area = Normalised(from, to);
    // Inverting the same area twice restores the image, which the caret methods below depend on.
    dc->InvertRect(ToL(area));
    // The screen's own image (its keys are the view's and its controller's).
    if (!view || IsPrintDevice(key)) return;
    // The view is told only if the inverted device is the very one its own controller draws on.
    if (DeviceMetricsList* screen = view->GetDrawContext(view->OwnControllerKey()); screen && screen->dc == dc) view->ImageChanged(area);
}

void DrawFacade::SetGlobalMode(std::uint8_t value) { SetAppGlobal(value); }

// ---- Caret and pointer ---------------------------------------------------------------

void DrawFacade::CreateCaret(EditController*, const DrawRect& box, bool mathematics)
{
    if (view) view->CreateSystemCaret(view->CaretWidth(), box.bottom - box.top, mathematics);
}

void DrawFacade::ShowCaretAt(EditController*, DrawPoint point)
{
    if (view) view->ShowSystemCaret(point);
}

void DrawFacade::HideCaret(EditController*)
{
    if (view) view->HideSystemCaret();
}

void DrawFacade::CaretSize(DrawPoint& out, EditController* controller)
{
    const DeviceKey key = KeyOf(controller);
    // A print or preview device shows no caret, so both numbers are 0.
    if (!view || IsPrintDevice(key)) {
        out = {0, 0};
        return;
    }
    out = {ScaleRounded(key), view->CaretWidth()};
}

std::int32_t DrawFacade::SetPointerShape(EditController* controller, std::int32_t shape)
{
    DeviceMetricsList* r = Record(KeyOf(controller));
    if (!r) return 0;
    const std::int32_t previous = r->pointerShape;
    // A number outside 0 to 14 changes nothing, so such a call can be used to ask for the current
    // shape.
    if (shape < 0 || shape >= 15) return previous;
    int cursor = kCursorArrow;
    int resource = 0;
    switch (shape) {
    case 0: cursor = kCursorHidden; break;
    case 1: cursor = kCursorArrow; break;
    case 2: cursor = kCursorBeam; break;
    case 3: cursor = kCursorWait; break;
    case 4:
        cursor = kCursorResource;
        resource = 10500;
        break;
    case 5:
        cursor = kCursorResource;
        resource = 10501;
        break;
    case 6: cursor = kCursorSizeNESW; break;
    case 7: cursor = kCursorSizeNS; break;
    case 8: cursor = kCursorSizeNWSE; break;
    case 9: cursor = kCursorSizeWE; break;
    case 10:
        cursor = kCursorResource;
        resource = 10503;
        break;
    case 11:
        cursor = kCursorResource;
        resource = 10506;
        break;
    case 12: cursor = kCursorCross; break;
    case 13:
        cursor = kCursorResource;
        resource = 10502;
        break;
    case 14: {
        std::int32_t setting = 0;
        // Only the values 1 and 2 choose a special pointer; any other value, or a setting that
        // cannot be read, leaves the arrow from above.
        if (view->GetIntSetting(693, 701, setting) && (setting == 1 || setting == 2)) {
            cursor = kCursorResource;
            resource = setting == 1 ? 10507 : 10508;
        }
        break;
    }
    }
    view->SetCursor(cursor, resource);
    r->pointerShape = shape;
    // The earlier shape is returned so that the caller can put it back later.
    return previous;
}

void DrawFacade::KillBlinkTimer()
{
    if (view) view->KillTimer(777);
}

void DrawFacade::SaveCaretBox(DeviceKey key, DrawPoint point, DrawPoint size)
{
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    // A height of 0 asks for the standard one, a unit less than the rounded scale: at scale 20.0
    // that is 19. Do not change the box while the counter is above 0, or hiding would invert a
    // different area than showing did.
    const std::int32_t height = size.y != 0 ? size.y : ScaleRounded(key) - 1;
    r->caretBox = {point.x, point.y, point.x + size.x, point.y + height};
}

void DrawFacade::RestoreCaret(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    // Draws only on the step from 0 to 1; further calls just count, so nested callers do not flip
    // the box off again. The area is inverted before the counter rises.
    if (r->caretCount == 0) InvertRange(key, {r->caretBox.left, r->caretBox.top}, {r->caretBox.right, r->caretBox.bottom});
    ++r->caretCount;
}

void DrawFacade::HideCaretNested(DeviceKey key)
{
    DeviceMetricsList* r = Record(key);
    if (!r) return;
    // The counterpart of RestoreCaret: only the step from 1 to 0 inverts the box away. A call at 0
    // goes to -1 without drawing, and then two calls of RestoreCaret are needed before the box
    // shows.
    if (--r->caretCount == 0) InvertRange(key, {r->caretBox.left, r->caretBox.top}, {r->caretBox.right, r->caretBox.bottom});
}

bool DrawFacade::CaretHidden(EditController* controller)
{
    DeviceMetricsList* r = Record(KeyOf(controller));
    // True while the counter is above 0, which is when the nested caret box is on the device.
    return r && r->caretCount > 0;
}

void DrawFacade::SetCaretHidden(EditController* controller, std::int32_t count)
{
    // Sets the counter without drawing, so the caller must see to it that the box on the device
    // agrees with the new count.
    if (DeviceMetricsList* r = Record(KeyOf(controller))) r->caretCount = count;
}
