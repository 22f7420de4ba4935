// Glyphs that grow with what they enclose: fences, vertical and
// horizontal arrows, braces over and under, wide accents, the radical sign
// and multiple integrals. The installed faces do not have them in every
// size, so they are measured from a base glyph and the stroke unit of the
// current font and drawn as lines, curves and filled heads; multiple
// integrals are single integral glyphs set side by side.
//
// Shapes are computed with y growing upward (the box's top is above its
// bottom) and turned into the device's y-down coordinates only when drawn.
#pragma once

#include <cstdint>

#include "platform/gdi/DeviceContext.h"

// What the glyphs take from the view: the stroke unit t (the font's rule
// thickness) and the base glyphs of the current font.
class StretchyGlyphHost {
public:
    struct Box {
        std::int32_t height = 0;  // above the baseline
        std::int32_t depth = 0;  // below it
        std::int32_t width = 0;
    };
    virtual ~StretchyGlyphHost() = default;
    virtual std::int32_t StrokeUnit() = 0;
    virtual Box MeasureBase(char16_t code) = 0;
    // Draws a base glyph with its baseline at the device point.
    virtual void DrawBase(char16_t code, lwp::LPoint baseline) = 0;
};

// A box with y growing upward: left < right, bottom < top.
struct GlyphRect {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

class StretchyGlyphs {
public:
    using Box = StretchyGlyphHost::Box;

    static bool IsStretchy(char16_t code);
    // In: the span to cover (height and depth) and the width so far; out:
    // the glyph's box.
    static void Measure(StretchyGlyphHost& host, char16_t code, Box& box);
    // Draws the glyph in the box whose baseline starts at origin (device
    // coordinates, y down) with the colour.
    static void Draw(lwp::DeviceContext& dc, StretchyGlyphHost& host, char16_t code, lwp::Colour colour, lwp::LPoint origin,
                     const Box& box);

    // The pieces the shapes are made of, open for checking.
    // Moves the edges inward by the amounts (each a 16-bit unsigned value).
    static GlyphRect InsetBox(GlyphRect box, int left, int right, int top, int bottom);
    // Grid points (32 x 32 over the box, y 0 at the top edge) to points of
    // the box, rounding each division by 32 to the nearest.
    static void MapGridPoints(lwp::LPoint* points, int count, const GlyphRect& box);
    // The control points of a parenthesis (10 or 7 points) or brace (19 or
    // 13 points) in the inset box; the number of points.
    static int ParenthesisPoints(char16_t code, const GlyphRect& box, lwp::LPoint* out);
    static int BracePoints(char16_t code, const GlyphRect& box, lwp::LPoint* out);
};
