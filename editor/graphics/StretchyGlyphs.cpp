/*
 * Measures and draws glyphs that grow with their surroundings: repeated integrals, fences, arrows,
 * braces, accents and a radical. Measure turns the requested box into the glyph's own, and Draw
 * expects that result as its extent, because its insets take back the stroke widths Measure added.
 * Draw works in y-up coordinates, where a box's top is greater than its bottom; it insets the box
 * by multiples of the host's stroke unit and gets points from a 32 x 32 grid or from the curve
 * methods. Pen turns them back to the device's y-down coordinates. Integrals go another way, as
 * base glyphs drawn by the host.
 */
#include "StretchyGlyphs.h"

#include <algorithm>
#include <vector>

namespace {

using lwp::LPoint;
using Box = StretchyGlyphHost::Box;

// Base glyphs the sizes are taken from.
constexpr char16_t kIntegral = 0x222B;
constexpr char16_t kMidlineEllipsis = 0x22EF;
constexpr char16_t kRadical = 0x221A;
// None of the base codes passes IsStretchy, so Measure leaves the box of a base glyph unchanged.
constexpr char16_t kParenthesisBase = 0xE0A2;
constexpr char16_t kBracketBase = 0xE0A4;
constexpr char16_t kBraceBase = 0xE0A6;
constexpr char16_t kArrowBase = 0xE0AF;

bool In(char16_t code, std::initializer_list<char16_t> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// Width rule of the fences grown from a base glyph of width w.
std::int32_t FenceWidth(std::int32_t width, std::int32_t w, std::int32_t n, std::int32_t t)
{
    // The cap comes before the 4t, which pays for the side insets in Draw. With width 80, w 100, n
    // 240 and t 10 the width goes to 100, 240, back to 200 and ends at 240; after the insets the
    // figure itself is 200 wide.
    width = std::max(width, w);
    width = std::max(width, n);
    width = std::min(width, 2 * w);
    return width + 4 * t;
}

// Draws on a device in y-down coordinates from points in y-up ones.
class Pen {
public:
    Pen(lwp::DeviceContext& dc, lwp::Colour colour) : dc_(dc), colour_(colour) {}

    // Has to come before the first stroke of a glyph, as the pen is set nowhere else. The device's
    // former pen, brush and raster operation are not put back.
    void Select(std::int32_t width)
    {
        lwp::PenSpec pen;
        pen.colour = colour_;
        // Width 0: a dotted line one pixel wide.
        pen.width = width;
        pen.style = width == 0 ? lwp::PenStyle::Dot : lwp::PenStyle::Solid;
        dc_.SetPen(pen);
        dc_.SetBrush({true, 0});
        dc_.SetRasterOp(lwp::kRopCopyPen);
    }
    // Its own inverse: flipping twice gives the point back.
    static LPoint Device(LPoint p) { return {p.x, -p.y}; }
    void Line(LPoint a, LPoint b)
    {
        dc_.MoveTo(Device(a));
        dc_.LineTo(Device(b));
    }
    void Polyline(const LPoint* points, int count)
    {
        // Works on a copy, so the caller's points stay in y-up coordinates and can be moved and
        // drawn again, as Draw does for the accents.
        std::vector<LPoint> device(points, points + count);
        for (LPoint& p : device) p = Device(p);
        dc_.Polyline(device.data(), count);
    }
    void Fill(const LPoint* points, int count)
    {
        std::vector<LPoint> device(points, points + count);
        for (LPoint& p : device) p = Device(p);
        // The coloured brush is set for this polygon only; afterwards the brush is again the one
        // Select leaves.
        dc_.SetBrush({false, colour_});
        dc_.Polygon(device.data(), count);
        dc_.SetBrush({true, 0});
    }
    // A move to the first point and Bezier segments through the others,
    // each control point on a device pixel.
    void Bezier(LPoint* points, int count)
    {
        // The count must be 1 + 3n, a start and three points for each segment; the curve methods
        // give 7, 10, 13 or 19 points, that is 2, 3, 4 or 6 segments.
        std::vector<LPoint> device(points, points + count);
        for (LPoint& p : device) p = dc_.DeviceToLogical(dc_.LogicalToDevice(Device(p)));
        dc_.MoveTo(device[0]);
        dc_.PolyBezierTo(device.data() + 1, count - 1);
    }
    // Wing, tip, wing; then again with the tip moved by b toward the wings.
    // direction: 2 up, 3 down, 0 left, 1 right.
    void ArrowHead(LPoint tip, std::int32_t a, int direction, std::int32_t b)
    {
        LPoint w1, w2, inner = tip;
        switch (direction) {
        case 2:
            w1 = {tip.x - a, tip.y - a};
            w2 = {tip.x + a, tip.y - a};
            inner.y -= b;
            break;
        case 3:
            w1 = {tip.x - a, tip.y + a};
            w2 = {tip.x + a, tip.y + a};
            inner.y += b;
            break;
        case 0:
            w1 = {tip.x + a, tip.y - a};
            w2 = {tip.x + a, tip.y + a};
            inner.x += b;
            break;
        default:
            w1 = {tip.x - a, tip.y - a};
            w2 = {tip.x - a, tip.y + a};
            inner.x -= b;
            break;
        }
        // The wings lie at 45 degrees, a across and a back from the tip. With tip (50,100), a 10,
        // direction 2 and b 4 they are (40,90) and (60,90), and the second stroke turns at
        // (50,96), which thickens the head toward its point.
        const LPoint head[3] = {w1, tip, w2};
        Polyline(head, 3);
        const LPoint second[3] = {w1, inner, w2};
        Polyline(second, 3);
    }

private:
    lwp::DeviceContext& dc_;
    lwp::Colour colour_;
};

// A polyline of grid points, mirrored (x becomes 32 - x) when asked.
void GridPolyline(Pen& pen, const GlyphRect& box, std::initializer_list<LPoint> grid, bool mirrored)
{
    std::vector<LPoint> points(grid);
    // Mirrored in grid units before the mapping, so one list of points serves both glyphs of a
    // pair: x 3 becomes 29 and 29 becomes 3.
    if (mirrored)
        for (LPoint& p : points) p.x = 32 - p.x;
    StretchyGlyphs::MapGridPoints(points.data(), static_cast<int>(points.size()), box);
    pen.Polyline(points.data(), static_cast<int>(points.size()));
}

void GridLine(Pen& pen, const GlyphRect& box, LPoint a, LPoint b)
{
    LPoint points[2] = {a, b};
    StretchyGlyphs::MapGridPoints(points, 2, box);
    pen.Line(points[0], points[1]);
}

// Fills out, which needs room for 19 points, and returns how many were written. For a box from
// (0,0) to (200,20) the brace starts at (0,0), bends through (1,5) and (5,10) to the middle height
// and has its tip at (100,20); the under-brace starts at (0,20) and has its tip at (100,0).
int OverBracePoints(bool under, const GlyphRect& box, LPoint* out)
{
    const std::int32_t L = box.left, R = box.right, T = box.top, B = box.bottom;
    const std::int32_t W = R - L, H = T - B, X = (L + R) / 2, M = (T + B) / 2, Q = H / 4;
    // The under-brace is the over-brace upside down: its ends at the top.
    const std::int32_t end = under ? T : B;
    const std::int32_t tip = under ? B : T;
    const std::int32_t inward = under ? -Q : Q;
    if (2 * H < W) {
        const std::int32_t l = H / 16, m = H / 2, n = 5 * H / 8;
        const LPoint p[19] = {{L, end},
                              {L + l, end + inward},
                              {L + Q, M},
                              {L + m, M},
                              {L + n, M},
                              {X - n, M},
                              {X - m, M},
                              {X - Q, M},
                              {X - l, tip - inward},
                              {X, tip},
                              {X + l, tip - inward},
                              {X + Q, M},
                              {X + m, M},
                              {X + 5 * H / 2, M},
                              {R - n, M},
                              {R - m, M},
                              {R - Q, M},
                              {R - l, end + inward},
                              {R, end}};
        std::copy(p, p + 19, out);
        return 19;
    }
    // In a box at most twice as wide as high the offsets across are fractions of the width,
    // because fractions of the height could run past the tip. The bend up and down stays a quarter
    // of the height.
    const std::int32_t k = W / 2;
    const LPoint p[13] = {{L, end}, {L + W / 32, end + inward}, {L + k / 4, M}, {L + k / 2, M}, {X - k / 4, M}, {X - k / 8, tip - inward},
                          {X, tip}, {X + W / 32, tip - inward}, {X + k / 4, M}, {X + k / 2, M}, {R - k / 4, M}, {R - W / 32, end + inward},
                          {R, end}};
    std::copy(p, p + 13, out);
    return 13;
}

// The integral drawn count times side by side, centred on the baseline;
// with the ellipsis form, integral, midline ellipsis, integral.
void DrawIntegrals(StretchyGlyphHost& host, char16_t code, LPoint origin, const Box& box)
{
    // Relies on the box from Measure, whose height and depth are equal. With an integral of height
    // 70 and depth 30 the box has 50 and 50, the baseline falls 20 below the origin's, and the
    // glyph reaches from 50 below to 50 above.
    const Box integral = host.MeasureBase(kIntegral);
    // Baseline of the glyph: its box centred on the origin's baseline (y up).
    const std::int32_t y = origin.y + integral.depth - box.height;
    std::int32_t x = origin.x;
    const auto draw = [&](char16_t c, std::int32_t baseline) { host.DrawBase(c, Pen::Device({x, baseline})); };
    if (code == 0xE071) {
        draw(kIntegral, y);
        // Each step is nine tenths of the width, so neighbours overlap by a tenth. Measure's
        // widths count on the same step.
        x += 9 * integral.width / 10;
        const Box dots = host.MeasureBase(kMidlineEllipsis);
        // Puts the middle of the dots on the origin's baseline: with height 40 and depth -20 their
        // baseline is moved down by 30 and they span -10 to 10.
        draw(kMidlineEllipsis, origin.y + (dots.depth - dots.height) / 2);
        x += 9 * dots.width / 10;
        draw(kIntegral, y);
        return;
    }
    const int copies = code == 0x222C ? 2 : code == 0x222D ? 3 : 4;
    for (int i = 0; i < copies; ++i) {
        draw(kIntegral, y);
        x += 9 * integral.width / 10;
    }
}

}  // namespace

// The gate of both Measure and Draw: a code left out here is neither resized nor drawn, whatever
// cases they hold for it.
bool StretchyGlyphs::IsStretchy(char16_t code)
{
    return (code >= 0xE080 && code <= 0xE096) || (code >= 0xE099 && code <= 0xE0A0) ||
           In(code, {0x222C, 0x222D, 0xE070, 0xE071, 0xE0A1, 0xE0AD, 0xE0B0});
}

// The box is both input and output: it comes in with the extent to be covered and leaves with the
// glyph's own. A code that is not stretchy leaves it as it was.
void StretchyGlyphs::Measure(StretchyGlyphHost& host, char16_t code, Box& box)
{
    if (!IsStretchy(code)) return;
    if (In(code, {0x222C, 0x222D, 0xE070, 0xE071})) {
        const Box base = host.MeasureBase(kIntegral);
        // Halved with rounding up, so that the two halves never come to less than the glyph: 101
        // gives 51 and 51.
        box.height = box.depth = (base.height + base.depth + 1) / 2;
        if (code == 0xE071) {
            box.width = base.width + 9 * base.width / 10 + host.MeasureBase(kMidlineEllipsis).width;
        } else {
            const int k = code == 0x222C ? 1 : code == 0x222D ? 2 : 3;
            // The step is rounded before it is multiplied, as DrawIntegrals rounds each advance:
            // for U+222D and a width of 50 this is 50 + 2 x 45 = 140.
            box.width = base.width + k * (9 * base.width / 10);
        }
        return;
    }
    if (code == 0xE0A1) {
        const Box base = host.MeasureBase(kRadical);
        // The base glyph sets the least size: one of 80 + 21 turns a box of 60 + 20 into 50 and
        // 50. A taller box keeps its height and depth; the width is the base glyph's in both
        // cases.
        if (base.height + base.depth >= box.height + box.depth) box.height = box.depth = (base.height + base.depth) / 2;
        box.width = base.width;
        return;
    }
    if (code == 0xE0B0) {
        box.width = host.MeasureBase(kArrowBase).width;
        return;
    }
    if (code == 0xE099) {
        // The box becomes one stroke high and stands on the baseline, so the line Draw puts
        // through its middle fills it; the width is kept.
        box.height = host.StrokeUnit();
        box.depth = 0;
        return;
    }
    if (code == 0xE09F || code == 0xE0A0) {
        // Twice the full extent, all of it above the baseline: 10 + 2 becomes a height of 24 and a
        // depth of 0.
        box.height = 2 * (box.height + box.depth);
        box.depth = 0;
        return;
    }
    if (code < 0xE080 || code > 0xE096) return;  // the horizontal arrows, braces and U+E0AD keep their box
    const std::int32_t t = host.StrokeUnit();
    const std::int32_t span = box.height + box.depth;
    if (code == 0xE080 || code == 0xE096) {
        // The wish for the width is a fifth of the height plus depth, so a tall fence also grows
        // wider until FenceWidth's cap holds it.
        box.width = FenceWidth(box.width, host.MeasureBase(kParenthesisBase).width, (span + 3) / 5, t);
    } else if (In(code, {0xE081, 0xE084, 0xE085, 0xE091, 0xE092, 0xE095})) {
        box.width = FenceWidth(box.width, host.MeasureBase(kBracketBase).width, (span + 5) / 5, t);
    } else if (code == 0xE082 || code == 0xE094) {
        box.width = FenceWidth(box.width, host.MeasureBase(kBraceBase).width, (span + 5) / 5, t);
    } else if (code == 0xE083 || code == 0xE093) {
        const std::int32_t w = host.MeasureBase(0x2329).width;
        // Same rule as FenceWidth, but capped at three base widths and with 3t added, because Draw
        // insets these glyphs by 2t on one side and t on the other.
        box.width = std::min(std::max(std::max(box.width, w), (span + 3) / 5), 3 * w) + 3 * t;
    } else if (code == 0xE088 || code == 0xE089) {
        const std::int32_t w = host.MeasureBase(u'/').width;
        // Slanted lines ask for two fifths of the span, and get 2t for Draw's inset of t on each
        // side.
        box.width = std::min(std::max(std::max(box.width, w), (2 * span + 2) / 5), 3 * w) + 2 * t;
    } else {
        box.width += 4 * t;  // bars and vertical arrows
    }
}

GlyphRect StretchyGlyphs::InsetBox(GlyphRect box, int left, int right, int top, int bottom)
{
    // Top goes down and bottom goes up because y grows upward. The insets pass through 16 unsigned
    // bits and must not be negative: -1 would move a side by 65535.
    box.left += static_cast<std::uint16_t>(left);
    box.right -= static_cast<std::uint16_t>(right);
    box.top -= static_cast<std::uint16_t>(top);
    box.bottom += static_cast<std::uint16_t>(bottom);
    return box;
}

void StretchyGlyphs::MapGridPoints(LPoint* points, int count, const GlyphRect& box)
{
    const std::int32_t w = std::abs(box.right - box.left);
    // Negative for a y-up box, so grid row 0 lies on the top edge and row 32 on the bottom one.
    const std::int32_t h = box.bottom - box.top;
    // A division by 32 that rounds half away from the lower value.
    const auto scaled = [](std::int32_t product) { return (product >> 5) + ((product & 16) ? 1 : 0); };
    for (int i = 0; i < count; ++i) {
        points[i].x = box.left + scaled(w * points[i].x);
        points[i].y = box.top + scaled(h * points[i].y);
    }
}

// Fills out, which needs room for 10 points, and returns the count. A box from (0,0) to (20,60)
// gives (20,60), (10,55), (0,40), (0,30), (0,20), (10,5), (20,0): two segments that meet at
// (0,30), with the points on both sides at the same x, so the join is smooth.
int StretchyGlyphs::ParenthesisPoints(char16_t code, const GlyphRect& box, LPoint* out)
{
    const bool right = code == 0xE096;
    const std::int32_t W = box.right - box.left, H = box.top - box.bottom, T = box.top, B = box.bottom;
    const std::int32_t q = W / 4;
    // The right parenthesis is the left one mirrored: its ends on the left.
    const std::int32_t L = right ? box.right : box.left;
    const std::int32_t R = right ? box.left : box.right;
    // Measured from the right edge so that an odd width mirrors exactly: for a box from 0 to 5 the
    // left form has X = 2, the right one X = 3, each 2 away from its own edge L.
    const std::int32_t X = right ? box.right - W / 2 : (box.left + box.right) / 2;
    if (H < 5 * W) {
        const LPoint p[7] = {{R, T}, {X, T - q}, {L, T - W}, {L, T - H / 2}, {L, B + W}, {X, B + q}, {R, B}};
        std::copy(p, p + 7, out);
        return 7;
    }
    // From five widths of height on, the middle segment has all its points at x = L and is a
    // straight stem; the curved ends keep their size however tall the fence gets.
    const LPoint p[10] = {{R, T},         {X, T - q},     {L, T - W}, {L, T - 2 * W}, {L, B + 2 * W},
                          {L, T - 2 * W}, {L, B + 2 * W}, {L, B + W}, {X, B + q},     {R, B}};
    std::copy(p, p + 10, out);
    return 10;
}

// Fills out, which needs room for 19 points, and returns the count; the order runs from the top
// end through the tip at (L, M) to the bottom end.
int StretchyGlyphs::BracePoints(char16_t code, const GlyphRect& box, LPoint* out)
{
    const bool right = code == 0xE094;
    const std::int32_t W = box.right - box.left, H = box.top - box.bottom, T = box.top, B = box.bottom;
    const std::int32_t X = (box.left + box.right) / 2, M = (T + B) / 2;
    // The right brace: left and right exchanged, and so are L + q and
    // R - q (q across); q up and down stays a quarter of the width.
    const std::int32_t L = right ? box.right : box.left;
    const std::int32_t R = right ? box.left : box.right;
    const std::int32_t q = W / 4;
    const std::int32_t qx = right ? -q : q;
    if (2 * W < H) {
        // The offsets come from the width, so only the straight runs at X lengthen with the
        // height. A box from (0,0) to (16,80) has l 1, m 8 and n 10: the upper run goes from
        // (8,70) to (8,50) and the tip is at (0,40).
        const std::int32_t l = W / 16, m = W / 2, n = 5 * W / 8;
        const LPoint p[19] = {{R, T},     {R - qx, T - l}, {X, T - q}, {X, T - m},      {X, T - n}, {X, M + n}, {X, M + m},
                              {X, M + q}, {L + qx, M + l}, {L, M},     {L + qx, M - l}, {X, M - q}, {X, M - m}, {X, M - n},
                              {X, B + n}, {X, B + m},      {X, B + q}, {R - qx, B + l}, {R, B}};
        std::copy(p, p + 19, out);
        return 19;
    }
    // A box no higher than twice its width takes its vertical offsets from half the height, so
    // that the bends of the two halves do not run into each other.
    const std::int32_t k = H / 2, s = right ? k / 8 : k / 16, o = k / 4;
    const LPoint p[13] = {{R, T},          {R - qx, T - s}, {X, T - o},     {X, T - k / 2}, {X, M + o},      {L + qx, M + s}, {L, M},
                          {L + qx, M - s}, {X, M - o},      {X, M - k / 2}, {X, B + o},     {R - qx, B + s}, {R, B}};
    std::copy(p, p + 13, out);
    return 13;
}

// The origin is the left end of the baseline in the device's y-down coordinates, and the extent
// has to be the box Measure gave for the same code and stroke unit.
void StretchyGlyphs::Draw(lwp::DeviceContext& dc, StretchyGlyphHost& host, char16_t code, lwp::Colour colour, LPoint origin,
                          const Box& extent)
{
    if (!IsStretchy(code)) return;
    // The origin in y-up coordinates, and the glyph's box.
    const LPoint at{origin.x, -origin.y};
    if (In(code, {0x222C, 0x222D, 0xE070, 0xE071})) {
        DrawIntegrals(host, code, at, extent);
        return;
    }
    const GlyphRect full{at.x, at.x + extent.width, at.y + extent.height, at.y - extent.depth};
    const std::int32_t t = host.StrokeUnit();
    // With a stroke unit of 4, half is 2 and the fences are drawn with a pen of 5.
    const std::int32_t half = (t + 1) / 2;
    const std::int32_t fence = 5 * t / 4;
    Pen pen(dc, colour);
    switch (code) {
    case 0xE080:
    case 0xE096:
    case 0xE082:
    case 0xE094: {
        // Parentheses and braces: Bezier curves, inset more on the side
        // the curve opens to.
        const bool brace = code == 0xE082 || code == 0xE094;
        const int top = brace ? t : half;
        const int bottom = brace ? 0 : half;
        // The 3t lies on the side of the bulge or tip, left for U+E080 and U+E082 and right for
        // their mirrored partners; with the t on the other side it uses up the 4t from FenceWidth.
        const GlyphRect box = code == 0xE080 || code == 0xE082 ? InsetBox(full, 3 * t, t, top, bottom)
                                                               : InsetBox(full, t, 3 * t, top, bottom);
        pen.Select(fence);
        LPoint p[19];
        // The inner call is an argument, so it has filled p before Bezier starts to read it. The
        // array has room for the longest curve, 19 points.
        pen.Bezier(p, brace ? BracePoints(code, box, p) : ParenthesisPoints(code, box, p));
        break;
    }
    case 0xE081:
    case 0xE095:
        pen.Select(fence);
        GridPolyline(pen, InsetBox(full, 2 * t, 2 * t, t, t), {{29, 0}, {3, 0}, {3, 32}, {29, 32}}, code == 0xE095);
        break;
    case 0xE083:
    case 0xE093:
        pen.Select(fence);
        // The larger inset is on the side of the tip, which the grid puts at x 2, or at 30 when
        // mirrored.
        GridPolyline(pen, code == 0xE083 ? InsetBox(full, 2 * t, t, t, t) : InsetBox(full, t, 2 * t, t, t), {{30, 0}, {2, 16}, {30, 32}},
                     code == 0xE093);
        break;
    case 0xE084:
    case 0xE092:
        pen.Select(fence);
        // The foot is at the bottom only and the top is open; the next case has its foot at the
        // top instead.
        GridPolyline(pen, InsetBox(full, 2 * t, 2 * t, half, half), {{3, 0}, {3, 32}, {29, 32}}, code == 0xE092);
        break;
    case 0xE085:
    case 0xE091:
        pen.Select(fence);
        GridPolyline(pen, InsetBox(full, 2 * t, 2 * t, t, t), {{29, 0}, {3, 0}, {3, 32}}, code == 0xE091);
        break;
    case 0xE086:
        pen.Select(fence);
        GridLine(pen, InsetBox(full, 2 * t, 2 * t, t, t), {16, 0}, {16, 32});
        break;
    case 0xE087: {
        const GlyphRect box = InsetBox(full, 2 * t, 2 * t, t, t);
        pen.Select(fence);
        // The two bars stand 6 grid units to either side of the middle column, 16.
        GridLine(pen, box, {10, 0}, {10, 32});
        GridLine(pen, box, {22, 0}, {22, 32});
        break;
    }
    case 0xE088:
    case 0xE089:
        pen.Select(fence);
        // Runs from top right to bottom left; mirrored, from top left to bottom right.
        GridPolyline(pen, InsetBox(full, t, t, t, t), {{30, 0}, {2, 32}}, code == 0xE089);
        break;
    case 0xE08B:
        pen.Select(0);
        GridLine(pen, InsetBox(full, 2 * t, 2 * t, t, t), {16, 2}, {16, 30});
        break;
    case 0xE08A:
    case 0xE08D:
    case 0xE08F:
    case 0xE08C:
    case 0xE08E:
    case 0xE090: {
        // Vertical arrows, single or double, with a head up, down or both.
        const GlyphRect box = InsetBox(full, 2 * t, 2 * t, t, t);
        pen.Select(t);
        // Half the width, rounded up, is at once the place of the single shaft and the reach of
        // the head, whose wings thus end at about the sides of the box.
        const std::int32_t c = static_cast<std::int16_t>((box.right - box.left + 1) / 2);
        if (In(code, {0xE08C, 0xE08E, 0xE090})) {
            // Two shafts, stopping short of a head's tip.
            const std::int32_t c2 = c / 2;
            // The head's lines fall at 45 degrees, so half way out they are c2 below the tip,
            // which is where each shaft has to stop to meet them. U+E090 has no head at the top
            // and U+E08E none at the bottom, so their shafts run through to the edge there.
            const std::int32_t top = code == 0xE090 ? box.top : box.top - c2;
            const std::int32_t bottom = code == 0xE08E ? box.bottom : box.bottom + c2;
            pen.Line({box.left + c2, top}, {box.left + c2, bottom});
            pen.Line({box.right - c2, top}, {box.right - c2, bottom});
        } else {
            pen.Line({box.left + c, box.top}, {box.left + c, box.bottom});
        }
        // U+E08A and U+E08C get both heads, U+E08D and U+E08E only the upper one, U+E08F and
        // U+E090 only the lower one.
        if (!In(code, {0xE08F, 0xE090})) pen.ArrowHead({box.left + c, box.top}, c, 2, t);
        if (!In(code, {0xE08D, 0xE08E})) pen.ArrowHead({box.left + c, box.bottom}, c, 3, t);
        break;
    }
    case 0xE099: {
        pen.Select(t);
        const std::int32_t m = (full.top + full.bottom) / 2;
        pen.Line({full.left + t, m}, {full.right - t, m});
        break;
    }
    case 0xE09A:
    case 0xE09B:
    case 0xE09C: {
        const GlyphRect box = InsetBox(full, t / 2, t / 2, t / 2, t / 2);
        pen.Select(t);
        // Half the height places the shaft and also sets the reach of the heads, so the wings end
        // at the top and bottom of the box.
        const std::int32_t r = (box.top - box.bottom + 1) / 2;
        pen.Line({box.left, box.top - r}, {box.right, box.top - r});
        // U+E09A has the left head only, U+E09B the right one only and U+E09C both.
        if (code != 0xE09B) pen.ArrowHead({box.left, box.top - r}, r, 0, t / 2);
        if (code != 0xE09A) pen.ArrowHead({box.right, box.top - r}, r, 1, t / 2);
        break;
    }
    case 0xE09D:
    case 0xE09E: {
        pen.Select(t);
        LPoint p[19];
        // As with the fences, the points are in p before Bezier runs.
        pen.Bezier(p, OverBracePoints(code == 0xE09E, InsetBox(full, t, t, t, t), p));
        break;
    }
    case 0xE09F: {
        const GlyphRect box = InsetBox(full, t / 2, t / 2, t, t);
        pen.Select(3 * t / 4);
        const LPoint apex{box.left + (box.right - box.left + 1) / 2, box.top};
        const LPoint hat[3] = {{box.left, box.bottom}, apex, {box.right, box.bottom}};
        pen.Polyline(hat, 3);
        // The second stroke shares the ends but turns t / 2 lower, so the hat is thickest at its
        // apex and thins toward the ends.
        const LPoint lower[3] = {hat[0], {apex.x, apex.y - t / 2}, hat[2]};
        pen.Polyline(lower, 3);
        break;
    }
    case 0xE0A0: {
        const GlyphRect box = InsetBox(full, t / 2, t / 2, t, t);
        pen.Select(t);
        LPoint p[13] = {{0, 28},  {5, 7},   {6, 5},   {8, 4},   {10, 5},  {11, 7}, {15, 15},
                        {19, 23}, {20, 25}, {22, 27}, {24, 25}, {25, 23}, {32, 1}};
        MapGridPoints(p, 13, box);
        pen.Polyline(p, 13);
        // The points are already mapped, so this raises them by half a stroke and not by grid
        // units. The first and last point stay, which makes the wave thick in the middle and
        // pointed at its ends.
        for (int i = 1; i < 12; ++i) p[i].y += t / 2;
        pen.Polyline(p, 13);
        break;
    }
    case 0xE0A1: {
        const std::int32_t w = extent.width;
        // The bottom is raised by one stroke and the hook is placed by thirds of the remaining
        // height: for c = 120 it starts 30 above b1 and rises to the knee, 40 above b1 and a fifth
        // of the width in.
        const std::int32_t b1 = full.bottom + t;
        const std::int32_t c = full.top - b1;
        const std::int32_t kneeX = full.left + t + w / 5;
        pen.Select(3 * t / 4);
        pen.Line({full.left + t, b1 + c / 3 - c / 12}, {kneeX, b1 + c / 3});
        // Three pens give the sign its varying weight: a thin hook, a heavy stroke down to the
        // middle of the width and a plain one up to the top right corner. The heavy stroke ends 2t
        // above the bottom, which leaves its own half width, t, inside the box.
        pen.Select(2 * t);
        pen.Line({kneeX, b1 + c / 3 - t / 2}, {full.left + w / 2, full.bottom + 2 * t});
        pen.Select(t);
        pen.Line({full.left + w / 2 + t / 2, full.bottom + 2 * t}, {full.right, full.top});
        break;
    }
    case 0xE0AD: {
        pen.Select(t);
        LPoint p[3] = {{20, 1}, {20, 28}, {4, 28}};
        // Mapped to the full box, without an inset: a line down at column 20, then left along row
        // 28 to column 4.
        MapGridPoints(p, 3, full);
        pen.Polyline(p, 3);
        // Polyline left p unflipped, so p[2] still serves as the tip of the filled head, which
        // points left and reaches back a quarter of the width.
        const std::int32_t s = (full.right - full.left) / 4;
        const LPoint q = p[2];
        const LPoint head[3] = {{q.x + s, q.y - s}, {q.x + s + 1, q.y + s + 1}, q};
        pen.Fill(head, 3);
        break;
    }
    case 0xE0B0: {
        pen.Select(t);
        const std::int32_t xm = full.left + extent.width / 2;
        pen.Line({xm, full.top - t / 2}, {xm, full.bottom + t});
        // The head is a third of the width to each side and a sixth of the height long, but no
        // longer than 2s: at width 30 and height 200 s is 10 and k is min(33, 20) = 20. Its tip
        // lies at the lower end of the shaft.
        const std::int32_t s = (full.right - full.left) / 3;
        const std::int32_t k = std::min((full.top - full.bottom) / 6, 2 * s);
        const LPoint head[3] = {{xm, full.bottom + t}, {xm - s, full.bottom + t + k}, {xm + s, full.bottom + t + k}};
        pen.Fill(head, 3);
        break;
    }
    default: break;  // U+E097 and U+E098 are no stretchy glyphs
    }
}
