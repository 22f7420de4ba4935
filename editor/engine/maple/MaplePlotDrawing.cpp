// The Maple engine's plots: the process-wide table of plot records that tie
// a library plot to a rectangle and the devices it is drawn on, the engine's
// plot operations, and the drawing functions the library's PlotRender calls
// (point symbols, pens, dashed lines, polygons and labels).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "AppAlerts.h"
#include "MapleEngine.h"
#include "MaplePlotBinding.h"
#include "PlotSceneDrawing.h"
#include "platform/standins/maple/PlotScene.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "AlertIds.h"

namespace {

// Size of the plot table, so plot numbers run from 0 to 299. When no slot is free, OnNewPlot hands
// the new plot straight back to the library.
constexpr int kSlots = 300;
// Length of one dash pattern in dash units. LineEntry keeps its phases modulo this, in 0 to 15,
// and the on-intervals in kPatterns must end at or before it.
constexpr int kPatternPeriod = 16;

// One plot's rectangle, its devices for the current drawing and the state the drawing functions
// pass on to each other. Text is measured on attributeDc, while strokes, fills and texts go to
// outputDc; the two may be the same device. The fields from ascent to diagonal are filled by
// BeginEntry, those from lastX1 to endPhase by LineEntry.
struct PlotRecord {
    std::int32_t left = 0, top = 0;
    lwp::DeviceContext* attributeDc = nullptr;
    void* window = nullptr;
    lwp::DeviceContext* drawDc = nullptr;
    lwp::DeviceContext* outputDc = nullptr;
    // Set by MakePen and PolygonEntry so that RenderInto knows it must take the plot's pen and
    // brush off the devices afterwards.
    bool penMade = false, brushMade = false;
    std::int32_t ascent = 0;
    // Logical units in a 360th of an inch, the measure for pen widths, font sizes and the grid of
    // the dash ends.
    float lineUnit = 1;
    std::int32_t symbolSize = 0, diagonal = 0;
    // Ends of the last dashed line, with the pattern phases at its start and end, kept so that the
    // next line can carry the dashes on.
    std::int32_t lastX1 = 0, lastY1 = 0, lastX2 = 0, lastY2 = 0;
    std::int32_t startPhase = 0, endPhase = 0;
    void* plotHandle = nullptr;
    std::int32_t height = 0, width = 0;
};

// Owns the records. The slot number is the plot index used by the engine's callers, and an empty
// slot is free for the next plot.
std::array<std::unique_ptr<PlotRecord>, kSlots> g_records;
// Slot of the newest plot not yet collected by TakeLastCreatedPlot, or -1 for none.
int g_lastCreated = -1;

// Gives null for an index out of range as well as for a free slot, so callers need just the one
// test.
PlotRecord* Record(int index)
{
    if (index < 0 || index >= kSlots) return nullptr;
    return g_records[static_cast<std::size_t>(index)].get();
}

PlotRecord* R(void* record) { return static_cast<PlotRecord*>(record); }

long Round(double v) { return std::lround(v); }

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 255, 128, 0. The
// bits above carry style and symbol or thickness and are masked off.
lwp::Colour ColourOf(unsigned long word) { return lwp::Rgb((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF); }

// Bits 25 to 27 hold the style. Both 0 and 1 mean solid and give 0; 2 to 5 give the dash patterns
// 1 to 4; 6 and 7 give 5 and 6, which LineEntry draws solid.
int StyleIndex(unsigned long word)
{
    const int s = static_cast<int>((word >> 25) & 7);
    return s == 0 ? 0 : s - 1;
}

// The top four bits serve two purposes: PointEntry reads them as the symbol, LineEntry as the pen
// thickness.
int FourBits(unsigned long word) { return static_cast<int>((word >> 28) & 0xF); }

// Plot coordinates rise from the bottom of the rectangle while the device's y runs down, hence the
// flip: with top 100 and height 200, y = 50 lands at 250.
lwp::LPoint Device(const PlotRecord& r, double x, double y)
{
    return {static_cast<std::int32_t>(r.left + Round(x)), static_cast<std::int32_t>(r.top + r.height - Round(y))};
}

void MakePen(PlotRecord& r, unsigned long word, int thickness)
{
    lwp::PenSpec pen;
    pen.colour = ColourOf(word);
    pen.width = static_cast<std::int32_t>(Round(thickness * r.lineUnit));
    // A pen thinner than a device pixel draws one pixel, as on the screen.
    const lwp::DeviceContext& dc = *r.attributeDc;
    // The distance between two neighbouring device pixels gives the logical size of one pixel. At
    // 15 logical units per pixel, a width of 8 becomes 0.
    if (pen.width < std::abs(dc.DeviceToLogical({1, 1}).x - dc.DeviceToLogical({0, 0}).x)) pen.width = 0;
    r.attributeDc->SetPen(pen);
    if (r.outputDc != r.attributeDc) r.outputDc->SetPen(pen);
    r.penMade = true;
}

// Rounds to the nearest multiple of the line unit, halves away from zero. The cast truncates
// toward zero, so the half unit is added with the sign of v: with unit 4, 10 becomes 12 and -10
// becomes -12.
std::int32_t Snap(const PlotRecord& r, double v)
{
    const double unit = r.lineUnit > 0 ? r.lineUnit : 1;
    const double shifted = v + (v < 0 ? -unit / 2 : unit / 2);
    return static_cast<std::int32_t>(static_cast<std::int32_t>(shifted / unit) * unit);
}

// ---- Drawing functions ----

void BeginEntry(void* record, long, long)
{
    // Has to run before the other drawing functions, as they rely on the measures taken here.
    // RenderInto has made sure by then that the device has a font to measure.
    PlotRecord& r = *R(record);
    lwp::DeviceContext& dc = *r.attributeDc;
    const int font = dc.CurrentFont();
    r.ascent = dc.Metrics(font).ascent;
    const lwp::LPoint a = dc.DeviceToLogical({0, 0});
    const lwp::LPoint b = dc.DeviceToLogical({1, 1});
    // Logical units per device pixel, at least 1 so that the line unit cannot come out as zero. At
    // 96 dpi and 15 units per pixel the line unit is 96 * 15 / 360 = 4.
    const int k = std::max(1, std::abs(b.y - a.y));
    r.lineUnit = static_cast<float>(dc.Dpi()) * static_cast<float>(k) / 360.0f;
    r.symbolSize = dc.MeasureText(font, u"X").width / 4;
    // 12/17 approximates the cosine of 45 degrees, which puts the octagon's slanted corners on the
    // same circle as its upright ones: size 17 gives 12.
    r.diagonal = static_cast<std::int32_t>(Round(r.symbolSize * 12.0 / 17.0));
    // Forgets the dashes of an earlier drawing; otherwise the first dashed line could continue a
    // pattern from a line that is no longer there.
    r.lastX1 = r.lastY1 = r.lastX2 = r.lastY2 = 0;
    r.startPhase = r.endPhase = 0;
}

void PointEntry(void* record, long, long, double x, double y, unsigned long colour)
{
    PlotRecord& r = *R(record);
    MakePen(r, colour, 1);
    const lwp::LPoint p = Device(r, x, y);
    const std::int32_t X = p.x, Y = p.y, s = r.symbolSize, d = r.diagonal;
    lwp::DeviceContext& dc = *r.outputDc;
    auto poly = [&](std::initializer_list<lwp::LPoint> points) { dc.Polyline(points.begin(), static_cast<int>(points.size())); };
    // 2 is a diamond, 3 a square, 4 an octagon standing in for a circle and 5 a dot one line unit
    // wide. Each outline repeats its first point, because Polyline is given an open list of
    // points.
    switch (FourBits(colour)) {
    case 2: poly({{X, Y - s}, {X + s, Y}, {X, Y + s}, {X - s, Y}, {X, Y - s}}); break;
    case 3: poly({{X - s, Y - s}, {X + s, Y - s}, {X + s, Y + s}, {X - s, Y + s}, {X - s, Y - s}}); break;
    case 4:
        poly({{X - s, Y}, {X - d, Y - d}, {X, Y - s}, {X + d, Y - d}, {X + s, Y}, {X + d, Y + d}, {X, Y + s}, {X - d, Y + d}, {X - s, Y}});
        break;
    case 5: {
        const std::int32_t h = static_cast<std::int32_t>(Round(r.lineUnit / 2));
        poly({{X - h, Y - h}, {X + h, Y - h}, {X + h, Y + h}, {X - h, Y + h}, {X - h, Y - h}});
        break;
    }
    default:
        // The remaining values, 0, 1 and 6 to 15, draw an upright cross, each arm running out and
        // back to its start.
        poly({{X - s, Y}, {X + s, Y}, {X - s, Y}});
        poly({{X, Y - s}, {X, Y + s}, {X, Y - s}});
        break;
    }
}

// A drawn stretch of a dash pattern in dash units, from a up to b. Equal ends mark an unused place
// in the table, which LineEntry skips.
struct Interval {
    int a, b;
};
// On-intervals of the dash patterns by style index 1-4.
const std::array<std::array<Interval, 3>, 5> kPatterns = {{
    {{{0, 0}, {0, 0}, {0, 0}}},
    {{{0, 12}, {0, 0}, {0, 0}}},
    {{{0, 2}, {8, 10}, {0, 0}}},
    {{{0, 6}, {10, 12}, {0, 0}}},
    {{{0, 5}, {8, 9}, {12, 13}}},
}};

void LineEntry(void* record, long, long, double x1, double y1, double x2, double y2, unsigned long colour)
{
    // Draws a solid line directly, or lays a dash pattern along it. Successive dashed lines that
    // touch share their phase, so a curve sent as many short pieces shows even dashes instead of
    // starting the pattern afresh at each piece.
    PlotRecord& r = *R(record);
    MakePen(r, colour, FourBits(colour));
    const lwp::LPoint p1 = Device(r, x1, y1), p2 = Device(r, x2, y2);
    lwp::DeviceContext& dc = *r.outputDc;
    const int style = StyleIndex(colour);
    // The dash unit is half the symbol size and so grows with the font: a symbol size of 12 gives
    // 6.
    const int u = r.symbolSize / 2;
    // Styles from 5 up have no row in kPatterns, and a zero unit would be a divisor below. Solid
    // lines return here and leave the remembered ends and phases as they were.
    if (style == 0 || style >= 5 || u <= 0) {
        // Solid, and the dashes of fonts too small to measure a unit.
        dc.MoveTo(p1);
        dc.LineTo(p2);
        return;
    }
    std::int32_t X1 = p1.x, Y1 = p1.y;
    const std::int32_t X2 = p2.x, Y2 = p2.y;
    const long len = Round(std::hypot(double(X2 - X1), double(Y2 - Y1)));
    // Length in dash units, rounded up: 50 with a unit of 6 gives 9. The minimum of 1 keeps the
    // divisions by n below valid for a line of no length.
    const long n = std::max<long>(1, (len + u - 1) / u);
    auto near = [&](std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
        return std::abs(ax - bx) < u && std::abs(ay - by) < u;
    };
    // Which ends meet: 0 is this start on the last end, 1 this end on the last end, 2 this start
    // on the last start, 3 this end on the last start, and -1 no contact. When several hold, the
    // first test wins.
    int join = -1;
    if (near(X2, Y2, r.lastX1, r.lastY1)) join = 3;
    else if (near(X1, Y1, r.lastX2, r.lastY2)) join = 0;
    else if (near(X1, Y1, r.lastX1, r.lastY1)) join = 2;
    else if (near(X2, Y2, r.lastX2, r.lastY2)) join = 1;
    const int L = kPatternPeriod;
    long w = 0, e = 0;
    if (join == 1 || join == 3) {
        e = join == 1 ? r.endPhase : r.startPhase;
        // This line's end touches the last line, so the end phase is given and the start phase is
        // worked back from it: e = 3 and n = 20 give w = 15, and 15 + 20 is again 3 modulo 16.
        // Adding L keeps the remainder from going negative.
        w = (e + L - n % L) % L;
    } else {
        // This line's start touches the last line, or nothing does and the pattern begins at 0.
        // The end phase follows from the length: w = 5 and n = 20 give e = 9.
        w = join == 0 ? r.endPhase : join == 2 ? r.startPhase : 0;
        e = (w + n) % L;
    }
    r.startPhase = static_cast<std::int32_t>(w);
    r.endPhase = static_cast<std::int32_t>(e);
    r.lastX1 = X1, r.lastY1 = Y1, r.lastX2 = X2, r.lastY2 = Y2;
    // Device distance covered by one dash unit. Dividing by the whole number n makes the n units
    // end exactly on the line's end.
    const double fx = double(X2 - X1) / n, fy = double(Y2 - Y1) / n;
    // Moves the origin back by the start phase, to where the current pattern period would have
    // begun, so that the table's offsets can be used unchanged.
    X1 -= static_cast<std::int32_t>(Round(w * fx));
    Y1 -= static_cast<std::int32_t>(Round(w * fy));
    // An upper bound, with one more period when the line starts inside a pattern; the test on rest
    // ends the loop sooner if the units are used up.
    long periods = (n + L - 1) / L + (w != 0 ? 1 : 0);
    long rest = n, c = w;
    for (long p = 0; p < periods && rest > 0; ++p) {
        // Last unit of this period that belongs to the line. With w = 5 and n = 20 the first
        // period covers 5 to 16 and leaves 9, so the second covers 0 to 9.
        const long limit = rest < L ? std::min<long>(c + rest, L) : L;
        const double bx = Round(X1 + p * L * fx), by = Round(Y1 + p * L * fy);
        for (const Interval& iv : kPatterns[static_cast<std::size_t>(style)]) {
            if (iv.a == iv.b) continue;
            // Clips the dash to the part of the period the line covers. Starting at 5, the pattern
            // with dashes 0-2 and 8-10 loses its first dash and keeps the second.
            const long a = std::max<long>(iv.a, c), b = std::min<long>(iv.b, limit);
            if (a >= b) continue;
            dc.MoveTo({Snap(r, bx + a * fx), Snap(r, by + a * fy)});
            dc.LineTo({Snap(r, bx + b * fx), Snap(r, by + b * fy)});
        }
        // Gaps use up units as well as dashes, so the whole covered stretch is taken off. Later
        // periods start at 0, since only the first can begin partway.
        if (c < limit) rest -= limit - c;
        c = 0;
    }
}

void PolygonEntry(void* record, long, long, int count, const double* xs, const double* ys, unsigned long colour)
{
    PlotRecord& r = *R(record);
    const int n = static_cast<std::int16_t>(count);
    if (n <= 0 || !xs || !ys) return;
    std::vector<lwp::LPoint> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) points.push_back(Device(r, xs[i], ys[i]));
    lwp::BrushSpec brush;
    brush.colour = ColourOf(colour);
    r.attributeDc->SetBrush(brush);
    if (r.outputDc != r.attributeDc) r.outputDc->SetBrush(brush);
    r.brushMade = true;
    // The area is filled without an outline. The pen need not be put back here, because PointEntry
    // and LineEntry set their own through MakePen.
    lwp::PenSpec none;
    none.style = lwp::PenStyle::None;
    r.outputDc->SetPen(none);
    r.outputDc->Polygon(points.data(), n);
}

// The engines keep the texts they are given as UTF-8, as the editor hands
// them over; bytes that are not UTF-8 (a plot of an older file) are read
// one character each, as before.
std::u16string Wide(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        // Number of bytes that follow the lead byte, or -1 when the byte cannot start a character,
        // such as 0x80 to 0xBF.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        bool ok = extra >= 0;
        // Stops at the first byte that is no continuation byte. The closing zero is one of those,
        // so a character cut short at the end never leads the loop past the text.
        for (int i = 1; ok && i <= extra; ++i) {
            ok = (p[i] & 0xC0) == 0x80;
            if (ok) code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and codes past the last plane are no UTF-8.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // The test of ok comes first, which also keeps an extra of -1 from indexing kLeast. The
        // bytes C0 80 decode to 0, below the least value 0x80 for two bytes, and are refused.
        ok = ok && code >= kLeast[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!ok) {
            // Not UTF-8: every byte of the whole text is a character.
            out.clear();
            // Starts over from the first byte, dropping what was already decoded, so a text is
            // never read half one way and half the other. The byte 0xE9 becomes U+00E9.
            for (const auto* q = reinterpret_cast<const unsigned char*>(text); *q; ++q) out.push_back(*q);
            return out;
        }
        // Codes beyond 16 bits need a surrogate pair: 0x1F600 becomes D83D DE00.
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        p += extra + 1;
    }
    return out;
}

// The label's box for a text at (x, y): left and baseline.
lwp::LRect PlaceLabel(const PlotRecord& r, double x, double y, const char* text, int flags)
{
    // Measured in the attribute device's current font, and r.ascent must belong to that same font;
    // FontTextEntry therefore changes both before it calls here.
    const std::int32_t cx = r.attributeDc->MeasureText(r.attributeDc->CurrentFont(), Wide(text)).width;
    const std::int32_t cy = r.ascent;
    lwp::LRect box;
    box.left = static_cast<std::int32_t>(r.left + Round(x));
    box.bottom = static_cast<std::int32_t>(r.top + r.height - Round(y));
    // Flag 1 puts the text's right edge on the point, flag 2 its left edge, and neither centres
    // it. For a width of 40 at x = 100, left becomes 60, 100 or 80.
    if (flags & 1) box.left -= cx;
    else if (!(flags & 2)) box.left -= cx / 2;
    // Flag 4 hangs the text below the point, flag 8 sets its baseline on the point, and neither
    // centres the ascent on it. For an ascent of 12 at y = 200, the baseline is 212, 200 or 206.
    if (flags & 4) box.bottom += cy;
    else if (!(flags & 8)) box.bottom += cy / 2;
    box.right = box.left + cx;
    box.top = box.bottom - cy;
    return box;
}

}  // namespace

// Rejections come before the cuts, so a refused text is left unchanged. The cuts write into the
// caller's buffer, which must be writable.
bool FilterPlotLabel(char* text)
{
    if (std::strstr(text, "QSUB") && std::strstr(text, "ESUB")) return false;
    if (std::strncmp(text, "QQ", 2) == 0) return false;
    // Refuses a v followed by a digit whatever comes after it, so "v1" and "v12x" are both hidden.
    if (text[0] == 'v' && text[1] >= '0' && text[1] <= '9') return false;
    // Everything from the marker on is dropped, not just the marker itself: "xQVF2" becomes "x".
    if (char* cut = std::strstr(text, "QVF")) *cut = '\0';
    if (char* cut = std::strstr(text, "QLF")) *cut = '\0';
    return true;
}

namespace {

void TextEntry(void* record, long, long, double x, double y, char* text, int flags, long, long)
{
    PlotRecord& r = *R(record);
    // Filtering has to come before PlaceLabel, since a shortened text is also narrower and would
    // otherwise be placed by its old width.
    if (!text || !FilterPlotLabel(text)) return;
    const lwp::LRect box = PlaceLabel(r, x, y, text, flags);
    r.outputDc->DrawText({box.left, box.bottom}, Wide(text));
}

// A free text of the plot in its own font and colour (value): the font
// named by the engine's font value c.
void FontTextEntry(void* record, long, long b, double x, double y, char* text, int flags, long value, long c)
{
    PlotRecord& r = *R(record);
    if (!text || !FilterPlotLabel(text)) return;
    const MaplePlotEntries& bound = BoundPlotEntries();
    std::string face;
    bool bold = false, italic = false;
    int size = 0;
    double turn = 0;
    bool found = false;
    if (bound.font) {
        char family[100] = {}, style[100] = {};
        int draw = 1;
        // An exception from the font call is dealt with here and costs only this label; it does
        // not reach RenderInto, so the rest of the plot goes on.
        try {
            found = bound.font(b, c, family, sizeof family, style, sizeof style, &draw) != 0;
        } catch (...) {
            ShowAlert(AlertWarning, alertid::kEngineError, "Maple kernel failure");
            return;
        }
        // The library can ask through draw that the text not be shown at all.
        if (found && draw == 0) return;
        if (found) {
            // Family and style are joined with a bar so that the same reader handles them as
            // handles a scene's own font value.
            const std::string value = std::string(family) + "|" + style;
            found = lw::enginehost::ReadPlotFontValue(value.c_str(), face, bold, italic, size, &turn);
        }
    } else {
        // Without the engine library (a plot file's scene) the value is read here.
        found = lw::enginehost::ReadPlotFontValue(reinterpret_cast<const char*>(c), face, bold, italic, size, &turn);
    }
    lwp::DeviceContext& dc = *r.outputDc;
    // Saved because the fonts, text colour and ascent outlive this call, and the next plain label
    // is measured and drawn with them.
    const int oldFont = dc.CurrentFont(), oldAttributeFont = r.attributeDc->CurrentFont();
    const lwp::Colour oldColour = dc.TextColour();
    const std::int32_t oldAscent = r.ascent;
    if (found) {
        // Starts from the current font, so a face or size the value leaves out stays as it was.
        // Weight and italic are always set from the value.
        lwp::FontSpec spec = r.attributeDc->SpecOf(oldAttributeFont);
        if (!face.empty()) spec.face = face;
        // A point is five line units (360ths of an inch).
        if (size > 0) spec.height = static_cast<std::int32_t>(Round(size * r.lineUnit * 5.0));
        spec.weight = bold ? 700 : 400;
        spec.italic = italic;
        const int font = r.attributeDc->CreateFont(spec);
        r.attributeDc->SelectFont(font);
        // A separate output device creates its own font from the same description, so that the
        // text drawn matches the text measured.
        if (&dc != r.attributeDc) dc.SelectFont(dc.CreateFont(spec));
        r.ascent = r.attributeDc->Metrics(font).ascent;
    }
    dc.SetTextColour(ColourOf(static_cast<unsigned long>(value)));
    const lwp::LRect box = PlaceLabel(r, x, y, text, flags);
    if (turn == 0) {
        dc.DrawText({box.left, box.bottom}, Wide(text));
    } else {
        // Turned about its point: the text's own offset from the point
        // turns with it (the device's y runs down).
        const double ax = static_cast<double>(r.left) + Round(x), ay = static_cast<double>(r.top + r.height) - Round(y);
        // With a turn of 90 degrees, a right-aligned text 40 wide has the offset (-40, 0) and
        // starts at (ax, ay + 40): it begins 40 below the point and runs up to it.
        const double ox = box.left - ax, oy = box.bottom - ay;
        const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
        const lwp::LPoint start{static_cast<std::int32_t>(std::lround(ax + ox * c + oy * s)),
                                static_cast<std::int32_t>(std::lround(ay - ox * s + oy * c))};
        dc.DrawText(start, Wide(text), turn);
    }
    dc.SetTextColour(oldColour);
    if (found) {
        r.attributeDc->SelectFont(oldAttributeFont);
        if (&dc != r.attributeDc) dc.SelectFont(oldFont);
        r.ascent = oldAscent;
    }
}

// Goes through PlaceLabel like the drawing functions, so the flags mean the same in both. A null
// text counts as empty, and results whose pointer is null are skipped.
void TextExtentEntry(void* record, long, long, double x, double y, char* text, int flags, long, long, int* left, int* baseline, int* right,
                     int* top)
{
    const lwp::LRect box = PlaceLabel(*R(record), x, y, text ? text : "", flags);
    if (left) *left = box.left;
    if (baseline) *baseline = box.bottom;
    if (right) *right = box.right;
    if (top) *top = box.top;
}

void Nothing4(void*, long, long, long, long) {}
void Nothing5(void*, long, long, long, long, long) {}
int AnswerOne(void*, long, long) { return 1; }

// Codes 5 and 6 report the record's rectangle, the same height that Device uses for its flip, so
// the renderer scales to the area it is drawn into.
int QueryEntry(void* record, long, long, int code)
{
    switch (code) {
    case 4: return 16777215;
    case 5: return R(record)->width;
    case 6: return R(record)->height;
    default: return 0;
    }
}

// Lets the renderer ask during a long drawing whether the user wants to stop.
int InterruptEntry(void*, long, long) { return InterruptRequested() ? 1 : 0; }

const MapleRenderCallbacks& RenderTable()
{
    // Built once, on first use, and shared by engine plots and scenes from files. The functions
    // are stored under one common pointer type, so the compiler cannot check their signatures: a
    // changed parameter list must be matched by whoever calls the entry.
    static const MapleRenderCallbacks table = [] {
        MapleRenderCallbacks t{};
        using Entry = void (*)(void);
        t.entry[kMapleRenderPoint] = reinterpret_cast<Entry>(&PointEntry);
        t.entry[kMapleRenderLine] = reinterpret_cast<Entry>(&LineEntry);
        t.entry[kMapleRenderPolygon] = reinterpret_cast<Entry>(&PolygonEntry);
        t.entry[kMapleRenderText] = reinterpret_cast<Entry>(&TextEntry);
        t.entry[kMapleRenderLine2] = reinterpret_cast<Entry>(&LineEntry);
        t.entry[kMapleRenderFontText] = reinterpret_cast<Entry>(&FontTextEntry);
        t.entry[kMapleRenderUnused7] = reinterpret_cast<Entry>(&Nothing4);
        t.entry[kMapleRenderTextExtent] = reinterpret_cast<Entry>(&TextExtentEntry);
        t.entry[kMapleRenderBegin] = reinterpret_cast<Entry>(&BeginEntry);
        t.entry[kMapleRenderUnused10] = reinterpret_cast<Entry>(&Nothing5);
        t.entry[kMapleRenderOne] = reinterpret_cast<Entry>(&AnswerOne);
        t.entry[kMapleRenderQuery] = reinterpret_cast<Entry>(&QueryEntry);
        t.entry[kMapleRenderInterrupt] = reinterpret_cast<Entry>(&InterruptEntry);
        return t;
    }();
    return table;
}

}  // namespace

// ---- The engine's plot operations ----

void MapleEngine::OnNewPlot(void* plot)
{
    // Takes the lowest free slot, so the number of a disposed plot is used again. From here on the
    // record stands for the library's plot until DisposePlot or DisposeAllPlots gives it back.
    for (int i = 0; i < kSlots; ++i) {
        if (g_records[static_cast<std::size_t>(i)]) continue;
        auto record = std::make_unique<PlotRecord>();
        record->plotHandle = plot;
        g_records[static_cast<std::size_t>(i)] = std::move(record);
        // A later plot replaces an uncollected number, so after an evaluation that makes several
        // plots only the last is reported; the earlier ones keep their slots.
        g_lastCreated = i;
        return;
    }
    // Every slot taken: the plot cannot be kept, so it is given back.
    if (BoundPlotEntries().dispose) BoundPlotEntries().dispose(plot);
}

// Collecting the number also clears it: a second call without a new plot in between gives -1.
int MapleEngine::TakeLastCreatedPlot()
{
    const int index = g_lastCreated;
    g_lastCreated = -1;
    return index;
}

void MapleEngine::DisposePlot(int index)
{
    PlotRecord* record = Record(index);
    if (!record) return;
    bool failed = false;
    if (BoundPlotEntries().dispose) {
        try {
            BoundPlotEntries().dispose(record->plotHandle);
        } catch (...) {
            failed = true;
        }
    }
    // The slot is freed even when the library threw, and the failure is reported last, once the
    // table no longer holds the plot.
    g_records[static_cast<std::size_t>(index)].reset();
    // An uncollected number must not survive its plot, as the slot may soon belong to another.
    if (g_lastCreated == index) g_lastCreated = -1;
    if (failed) KernelFailure();
}

// Needs the library's dispose entry still bound; without it the records are freed but the plots
// are not given back.
void MapleEngine::DisposeAllPlots()
{
    for (int i = 0; i < kSlots; ++i) {
        PlotRecord* record = Record(i);
        if (record && BoundPlotEntries().dispose) BoundPlotEntries().dispose(record->plotHandle);
        g_records[static_cast<std::size_t>(i)].reset();
    }
    g_lastCreated = -1;
}

// Sets the rectangle that Device and QueryEntry work with. A new record has zero width and height,
// so this comes before the first drawing.
void MapleEngine::SelectPlotObject(int index, int left, int top, int right, int bottom)
{
    PlotRecord* record = Record(index);
    if (!record) return;
    record->left = left;
    record->top = top;
    record->width = static_cast<std::int16_t>(right - left);
    record->height = static_cast<std::int16_t>(bottom - top);
}

void MapleEngine::SetPlotObjectValue(int index, void* window)
{
    if (PlotRecord* record = Record(index)) record->window = window;
}

namespace {

// Draws through the render function into the devices with the record's
// drawing state; the devices keep no pen or brush of the plot's. False
// when the renderer threw; error gets its error text.
bool RenderInto(PlotRecord& record, lwp::DeviceContext* output, lwp::DeviceContext* attribute,
                const std::function<const char*(PlotRecord*)>& render, std::string& error)
{
    // The devices are lent for this one drawing. Putting the old pointers back afterwards keeps
    // the record from pointing at devices that may be gone by the next call.
    lwp::DeviceContext* saved[3] = {record.drawDc, record.outputDc, record.attributeDc};
    record.drawDc = record.outputDc = output;
    record.attributeDc = attribute;
    lwp::PenSpec black;
    lwp::BrushSpec blackBrush;
    blackBrush.colour = 0;
    // Both entries may be the same device; it is then set up twice with the same values.
    for (lwp::DeviceContext* dc : {output, attribute}) {
        dc->SetPen(black);
        dc->SetBrush(blackBrush);
        dc->SetBackOpaque(false);
        dc->SetTextColour(0);
        // Labels are drawn in the device's current font; a device without
        // one gets the labels' usual size.
        if (dc->CurrentFont() == 0)
            dc->SelectFont(dc->CreateFont(lwp::FontSpec{"Times New Roman", 10 * lwp::kLogicalPerInch / 72, 400, false}));
    }
    // Stays null when the renderer throws, so an exception shows in the return value and not in
    // the error text.
    const char* text = nullptr;
    bool failed = false;
    try {
        text = render(&record);
    } catch (...) {
        failed = true;
    }
    // Replaces the plot's last pen and brush with a black pen and an empty brush, but only if a
    // drawing function set one.
    if (record.penMade || record.brushMade) {
        lwp::BrushSpec none;
        none.none = true;
        for (lwp::DeviceContext* dc : {output, attribute}) {
            dc->SetPen(black);
            dc->SetBrush(none);
        }
    }
    record.penMade = record.brushMade = false;
    record.drawDc = saved[0];
    record.outputDc = saved[1];
    record.attributeDc = saved[2];
    // Gives callers three outcomes: false for an exception, true with a text for an error the
    // renderer reported, and true with an empty text for success.
    error = text ? text : "";
    return !failed;
}

}  // namespace

void MapleEngine::DrawPlotIntoContexts(int index, lwp::DeviceContext* output, lwp::DeviceContext* attribute)
{
    PlotRecord* record = Record(index);
    if (!record || !output || !attribute || !BoundPlotEntries().render) return;
    std::string error;
    const bool drawn = RenderInto(
        *record, output, attribute, [](PlotRecord* r) { return BoundPlotEntries().render(r->plotHandle, &RenderTable(), r); }, error);
    // An exception counts as a failure of the kernel; an error text is only passed on, and only
    // while the engine has an owner.
    if (!drawn) KernelFailure();
    else if (!error.empty() && owner_) ReportFailure(TextString(error.c_str()));
}

bool DrawPlotSceneText(const std::string& text, lwp::DeviceContext& device, const lwp::LRect& box, std::string& error)
{
    lw::enginehost::PlotScene scene;
    if (!lw::enginehost::PlotScene::Read(text, scene)) {
        error = "the plot file holds no plot";
        return false;
    }
    // A temporary record outside the table, without a plot handle. The scene is drawn through the
    // same render table, so no engine library is needed to show a saved plot.
    PlotRecord record;
    record.left = box.left;
    record.top = box.top;
    record.width = static_cast<std::int16_t>(box.right - box.left);
    record.height = static_cast<std::int16_t>(box.bottom - box.top);
    const bool drawn = RenderInto(
        record, &device, &device, [&scene](PlotRecord* r) { return lw::enginehost::RenderScene(scene, &RenderTable(), r); }, error);
    if (!drawn && error.empty()) error = "the plot could not be drawn";
    // Stricter than RenderInto: an error text from the renderer also counts as failure here.
    return drawn && error.empty();
}

bool DrawPlotSceneFile(const std::string& path, lwp::DeviceContext& device, const lwp::LRect& box, std::string& error)
{
    // Opened in binary mode so that the bytes reach the scene reader just as they are stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the plot file cannot be read";
        return false;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return DrawPlotSceneText(text, device, box, error);
}

// Returns 1 with the text in out, or -1 with out untouched when there is no such plot, no bound
// entry or the library threw.
int MapleEngine::WritePlotView(int index, std::string& out)
{
    PlotRecord* record = Record(index);
    if (!record || !BoundPlotEntries().axisRanges) return -1;
    double v[6] = {0, 0, 0, 0, 0, 0};
    try {
        BoundPlotEntries().axisRanges(record->plotHandle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    } catch (...) {
        KernelFailure();
        return -1;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Keeps the two ends of an axis from coinciding near zero: a range of 0 to 0 is written as
        // -5e-16, 5e-16. The lower end moves only when both are equal, the upper end each time.
        if (v[2 * axis] == v[2 * axis + 1]) v[2 * axis] -= 5e-16;
        v[2 * axis + 1] += 5e-16;
    }
    // Large enough: a number with 15 digits takes at most 22 characters, so six of them with their
    // separators need 142.
    char text[200];
    std::snprintf(text, sizeof text, "%.15g, %.15g, %.15g, %.15g, %.15g, %.15g", v[0], v[1], v[2], v[3], v[4], v[5]);
    out = text;
    return 1;
}

void MapleEngine::CollectGarbage()
{
    // The host frees its memory by itself; the call reports the kernel's
    // status, as the kernel's own collection does.
    EvaluateText("gc()", false);
}
