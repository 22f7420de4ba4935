// A drawing facade over a Qt raster device with a mathematics font at the
// sizes the drawing state asks for (16 logical units per point), the math
// metrics as fractions of the em after Latin Modern Math's table. Used by
// the drawing test and the formula benchmark.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "FixedMetricsDevice.h"
#include "platform/gdi/DeviceContext.h"

// A facade over a raster device with the mathematics font at the sizes the
// drawing state asks for (16 logical units per point); the math metrics as
// fractions of the em, after Latin Modern Math's table.
class RasterMathFacade : public FixedMetricsFacade {
public:
    // Keeps only a reference to dc, which must outlive the facade; face is copied into a string,
    // so the caller's pointer need not last.
    RasterMathFacade(lwp::DeviceContext& dc, const char* face) : dc_(dc), face_(face) {}

    // Creates a device font on the first request for a size and slant, then answers from fonts_.
    // The requested face and the other unnamed argument are ignored, so every font uses face_.
    int SelectFont(DeviceKey, const char*, std::int32_t slant, std::int32_t, std::int32_t size) override
    {
        // Doubling the size leaves the low bit for the slant: size 20 gives 40 upright and 41
        // slanted, so the two never share a cache entry.
        const int key = size * 2 + (slant ? 1 : 0);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        lwp::FontSpec spec;
        spec.face = face_;
        // A size of zero or less falls back to 12 points, a height of 192; size 20 gives 320.
        spec.height = 16 * (size > 0 ? size : 12);
        spec.italic = slant != 0;
        const int font = dc_.CreateFont(spec);
        fonts_[key] = font;
        // FontMetric receives only the font handle, so the em has to be stored under it here.
        ems_[font] = spec.height;
        return font;
    }
    std::int32_t FontMetric(DeviceKey, int font, int id) override
    {
        // A handle that SelectFont did not make is measured as a 12-point font; testing with count
        // first keeps the lookup from inserting a zero em.
        const std::int32_t em = ems_.count(font) ? ems_[font] : 16 * 12;
        // Multiplies before dividing and drops the remainder: with an em of 320, part(413) is
        // 132160 / 1000 = 132.
        auto part = [em](int thousandths) { return em * thousandths / 1000; };
        switch (id) {
        case 0:
        case 1: return part(120);  // numerator clearance
        case 2:
        case 3: return part(120);  // denominator clearance
        case 4: return part(413);
        case 5: return part(363);
        case 7: return part(150);
        case 8: return part(247);
        case 9: return part(250);
        case 10: return part(50);
        case 11: return part(40);
        case 12: return part(250);  // the axis
        // At small ems the fraction truncates to nothing (16 * 40 / 1000 = 0), so at least one
        // unit is kept.
        case 13: return std::max(1, part(40));
        case 14: return part(110);
        case 15: return part(170);
        case 16: return part(200);
        case 17: return part(600);
        case 18: return part(100);
        // Measured from the font itself, unlike the fractions of the em around it.
        case 28: return dc_.MeasureText(font, u" ").width;
        case 30: return part(167);
        case 31: return part(222);
        case 32: return part(278);
        case 33: return em;
        case 35: return part(40);
        case 40: return part(500);
        case 41: return part(60);
        case 42: return part(60);
        case 43: return part(60);
        case 44: return part(430);
        default: return part(100);
        }
    }
    int CharExtent(DeviceKey, int font, char16_t code, DrawExtent& out) override
    {
        const lwp::GlyphInk ink = dc_.MeasureGlyph(font, code);
        // Negative ink values become 0, so height and depth are never negative; the width is the
        // advance, not the ink's width.
        out = {std::max(ink.above, 0), std::max(ink.below, 0), ink.advance};
        return ink.advance;
    }
    void TextExtent(DrawExtent& out, DeviceKey, int font, const char16_t* text, int length) override
    {
        // A negative length would turn into a huge unsigned count in the view; clamping makes it
        // an empty text.
        const lwp::TextSize size = dc_.MeasureText(font, std::u16string_view(text, std::max(length, 0)));
        out = {size.ascent, size.descent, size.width};
    }
    void LineExtent(DrawExtent& out, DeviceKey, int font, bool withExtra) override
    {
        const lwp::FontMetrics m = dc_.Metrics(font);
        out = {m.ascent, m.descent, withExtra ? dc_.MeasureText(font, u" ").width : 0};
    }
    std::int32_t DrawChars(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length) override
    {
        // The base class handles the call first and its result is dropped; the value returned
        // comes from the real drawing.
        FixedMetricsFacade::DrawChars(key, font, point, text, length);
        dc_.SelectFont(font);
        return dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    std::int32_t DrawCharAt(DeviceKey key, int font, DrawPoint point, char16_t code) override
    {
        FixedMetricsFacade::DrawCharAt(key, font, point, code);
        dc_.SelectFont(font);
        return dc_.DrawText({point.x, point.y}, std::u16string_view(&code, 1));
    }
    std::int32_t DrawTextRun(TextDrawState& state, DrawPoint point, const char16_t* text, int length) override
    {
        FixedMetricsFacade::DrawTextRun(state, point, text, length);
        // No font is passed in here, so the state's current one is selected before drawing.
        dc_.SelectFont(state.Font());
        return dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    void DrawTextAt(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, const DrawExtent* extent) override
    {
        FixedMetricsFacade::DrawTextAt(key, font, point, text, length, extent);
        dc_.SelectFont(font);
        dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    void DrawRule(DeviceKey key, DrawPoint point, const DrawExtent& extent, const PenRecord& pen, std::uint32_t colour, int mode) override
    {
        FixedMetricsFacade::DrawRule(key, point, extent, pen, colour, mode);
        // y grows downwards. Depth counts as at least 1, so a rule with no height or depth at y
        // 100 still fills 100 to 101. Pen, colour and mode reach only the base call.
        dc_.FillRect({point.x, point.y - extent.height, point.x + extent.width, point.y + std::max(extent.depth, 1)}, 0);
    }
    void DrawBox(DeviceKey key, DrawPoint point, const DrawExtent& extent, std::int32_t colour, int type) override
    {
        FixedMetricsFacade::DrawBox(key, point, extent, colour, type);
        lwp::PenSpec pen;
        dc_.SetPen(pen);
        const lwp::LRect r{point.x, point.y - extent.height, point.x + extent.width, point.y + extent.depth};
        dc_.MoveTo({r.left, r.top});
        dc_.LineTo({r.right, r.top});
        dc_.LineTo({r.right, r.bottom});
        dc_.LineTo({r.left, r.bottom});
        dc_.LineTo({r.left, r.top});
    }
    // Unlike the other drawing methods this does not call the base class; it only counts the call
    // in lines, once however many segments are drawn.
    void DrawLines(DeviceKey, std::span<const DrawPoint> points, const PenRecord* pen, int, bool connected) override
    {
        ++lines;
        lwp::PenSpec spec;
        if (pen) spec.width = pen->width;
        dc_.SetPen(spec);
        // Four points give three joined segments when connected, otherwise two separate ones (0-1
        // and 2-3). Testing i + 1 copes with an empty span and skips an unpaired last point.
        for (std::size_t i = 0; i + 1 < points.size(); i += connected ? 1 : 2) {
            dc_.MoveTo({points[i].x, points[i].y});
            dc_.LineTo({points[i + 1].x, points[i + 1].y});
        }
    }

    int lines = 0;

private:
    lwp::DeviceContext& dc_;
    std::string face_;
    // Font handles by size * 2 + slant; they belong to dc_ and mean nothing on another device.
    std::map<int, int> fonts_;
    std::map<int, std::int32_t> ems_;
};

// The tag properties of the drawings: text and mathematics at the size in
// points, scripts at 70 and scriptscripts at 50 per cent, mathematics
// italic.
inline void SetMathTags(FixedTagProperties& tags, int points)
{
    // Only these five entries are written; others in tags stay as they were. With 20 points, the
    // percentages give script sizes of 14 and 10.
    tags.ints[5635] = points;
    tags.ints[5638] = points;
    tags.ints[5660] = 70;
    tags.ints[5661] = 50;
    tags.ints[5640] = 1;
}
