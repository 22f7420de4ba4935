#include "math/Delimiters.h"

#include <algorithm>

#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "TextDrawState.h"
#include "math/MathParts.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"

namespace mathdelim {

namespace {

struct Entry {
    char16_t code;
    char16_t glyph;
    const char* text;  // written as it stands; null: the glyph's control word
};

constexpr Entry kTable[] = {
    {0xE080, u'(', "("},       {0xE081, u'[', "["},       {0xE082, u'{', "\\{"},     {0xE083, 0x27E8, nullptr}, {0xE084, 0x230A, nullptr},
    {0xE085, 0x2308, nullptr}, {0xE086, u'|', nullptr},   {0xE087, 0x2016, nullptr}, {0xE088, u'/', "/"},       {0xE089, u'\\', nullptr},
    {0xE08A, 0x2195, nullptr}, {0xE08B, 0, "."},          {0xE08C, 0x21D5, nullptr}, {0xE08D, 0x2191, nullptr}, {0xE08E, 0x21D1, nullptr},
    {0xE08F, 0x2193, nullptr}, {0xE090, 0x21D3, nullptr}, {0xE091, 0x2309, nullptr}, {0xE092, 0x230B, nullptr}, {0xE093, 0x27E9, nullptr},
    {0xE094, u'}', "\\}"},     {0xE095, u']', "]"},       {0xE096, u')', ")"},
};

// The characters the text form names (the angles are written as the
// old angle brackets U+2329 and U+232A).
char16_t WrittenChar(char16_t code)
{
    if (code == 0xE083) return 0x2329;
    if (code == 0xE093) return 0x232A;
    return GlyphOf(code);
}

const Entry* Find(char16_t code)
{
    for (const Entry& e : kTable) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

void Lines(TextDrawState* state, const DrawPoint* points, int count, std::int32_t thickness)
{
    if (!state || !state->Facade() || count < 2) return;
    PenRecord pen;
    pen.width = std::max<std::int32_t>(thickness, 1);
    state->Facade()->DrawLines(state->Key(), std::span(points, static_cast<std::size_t>(count)), &pen, 0, true);
}

// Strokes of a delimiter grown past its glyph, inside the box
// [x0, x1] x [top, bottom].
void Strokes(TextDrawState* state, char16_t code, std::int32_t x0, std::int32_t x1, std::int32_t top, std::int32_t bottom, std::int32_t t)
{
    const std::int32_t w = std::max<std::int32_t>(x1 - x0, 1);
    const std::int32_t mid = (top + bottom) / 2;
    const std::int32_t inset = w / 4;
    const std::int32_t a = x0 + inset, b = x1 - inset;
    switch (code) {
    case 0xE080:
    case 0xE096: {
        // A parenthesis: an arc through seventeen points, the bow a sine.
        const bool left = code == 0xE080;
        DrawPoint p[17];
        static constexpr int kBow[17] = {0, 20, 38, 56, 71, 83, 92, 98, 100, 98, 92, 83, 71, 56, 38, 20, 0};
        for (int i = 0; i < 17; ++i) {
            const std::int32_t bow = (b - a) * kBow[i] / 100;
            p[i] = {left ? b - bow : a + bow, top + (bottom - top) * i / 16};
        }
        Lines(state, p, 17, t);
        break;
    }
    case 0xE081:
    case 0xE095:
    case 0xE085:
    case 0xE091:
    case 0xE084:
    case 0xE092: {
        const bool left = code == 0xE081 || code == 0xE085 || code == 0xE084;
        const std::int32_t stem = left ? a : b, end = left ? b : a;
        const bool topArm = code != 0xE084 && code != 0xE092;
        const bool bottomArm = code != 0xE085 && code != 0xE091;
        DrawPoint p[4];
        int n = 0;
        if (topArm) p[n++] = {end, top};
        p[n++] = {stem, top};
        p[n++] = {stem, bottom};
        if (bottomArm) p[n++] = {end, bottom};
        Lines(state, p, n, t);
        break;
    }
    case 0xE082:
    case 0xE094: {
        const bool left = code == 0xE082;
        const std::int32_t outer = left ? b : a, inner = (a + b) / 2, tip = left ? a : b;
        const DrawPoint p[7] = {{outer, top},   {inner, top + (bottom - top) / 8},  {inner, mid - (bottom - top) / 16},
                                {tip, mid},     {inner, mid + (bottom - top) / 16}, {inner, bottom - (bottom - top) / 8},
                                {outer, bottom}};
        Lines(state, p, 7, t);
        break;
    }
    case 0xE083:
    case 0xE093: {
        const bool left = code == 0xE083;
        const DrawPoint p[3] = {{left ? b : a, top}, {left ? a : b, mid}, {left ? b : a, bottom}};
        Lines(state, p, 3, t);
        break;
    }
    case 0xE088:
    case 0xE089: {
        const DrawPoint p[2] = {{code == 0xE088 ? b : a, top}, {code == 0xE088 ? a : b, bottom}};
        Lines(state, p, 2, t);
        break;
    }
    case 0xE087: {
        const DrawPoint p1[2] = {{a, top}, {a, bottom}};
        const DrawPoint p2[2] = {{b, top}, {b, bottom}};
        Lines(state, p1, 2, t);
        Lines(state, p2, 2, t);
        break;
    }
    case kRadicalSign: {
        // The check mark of a root: a short rise, the long down stroke and
        // the tall up stroke to the bar.
        const std::int32_t h = bottom - top;
        const DrawPoint p[4] = {{x0, top + h * 3 / 4}, {x0 + w / 6, top + h * 7 / 10}, {x0 + w / 2, bottom}, {x1, top}};
        Lines(state, p, 4, t);
        break;
    }
    case 0xE08B: break;
    default: {
        // Bars and arrows: the vertical stroke, with heads for the arrows.
        const std::int32_t cx = (x0 + x1) / 2;
        const DrawPoint p[2] = {{cx, top}, {cx, bottom}};
        Lines(state, p, 2, t);
        const bool up = code == 0xE08A || code == 0xE08C || code == 0xE08D || code == 0xE08E;
        const bool down = code == 0xE08A || code == 0xE08C || code == 0xE08F || code == 0xE090;
        if (up) {
            const DrawPoint h[3] = {{a, top + w / 2}, {cx, top}, {b, top + w / 2}};
            Lines(state, h, 3, t);
        }
        if (down) {
            const DrawPoint h[3] = {{a, bottom - w / 2}, {cx, bottom}, {b, bottom - w / 2}};
            Lines(state, h, 3, t);
        }
        break;
    }
    }
}

// The empty delimiter (\left. or \right.) shows where it stands as a
// dotted bar on the screen, unless the view's display flag 0x2 hides such
// helpers; a printed page or a picture has none.
constexpr std::uint32_t kHideHelpers = 0x2;
bool ShowsEmptyDelimiter(TextDrawState* state)
{
    return state && state->Facade() && !state->IsPrintDevice() && (state->DeviceDisplayFlags() & kHideHelpers) == 0;
}

// The decorations of the limit names: a bar (0xE099) or an arrow to the
// left (0xE09A) or to the right (0xE09B) across the width, as the view's
// stretchy glyphs draw the same codes.
bool IsDecoration(char16_t code) { return code >= 0xE099 && code <= 0xE09B; }

}  // namespace

char16_t GlyphOf(char16_t code)
{
    if (code == kRadicalSign) return 0x221A;
    const Entry* e = Find(code);
    return e ? e->glyph : 0;
}

Extent Measure(TextDrawState* state, char16_t code, const Extent& cover)
{
    const std::int32_t t = std::max<std::int32_t>(mathparts::FontMetric(state, fontmetric::kRuleThickness), 1);
    if (IsDecoration(code)) return {3 * t, t, cover.width};
    const char16_t glyph = GlyphOf(code);
    DrawExtent g{0, 0, 0};
    if (glyph && state) state->CharExtent(glyph, g);
    if (code == kNone && ShowsEmptyDelimiter(state)) {
        DrawExtent box{cover.height, cover.depth, 0};
        if (state->Facade()->MeasureStretchy(state->Key(), state->Font(), code, box)) return {box.height, box.depth, box.width};
    }
    if (code == kNone || !glyph) return {cover.height, cover.depth, 0};
    const std::int32_t total = g.height + g.depth;
    const std::int32_t need = cover.height + cover.depth;
    if (total >= need) return {g.height, g.depth, g.width};
    // Grown past the glyph: the view's stretchy form when it has one.
    if (state && state->Facade()) {
        DrawExtent box{cover.height, cover.depth, 0};
        if (state->Facade()->MeasureStretchy(state->Key(), state->Font(), code, box)) return {box.height, box.depth, box.width};
    }
    // Grown past the glyph: as tall as the box, a little wider with the
    // stretch (at most twice the glyph).
    const std::int32_t grow = std::min<std::int32_t>(g.width, (need - total) / 10);
    return {cover.height, cover.depth, g.width + grow};
}

void Draw(TextDrawState* state, char16_t code, std::int32_t x, std::int32_t centreY, std::int32_t half, std::int32_t width)
{
    if (!state || !state->Facade()) return;
    if (code == kNone) {
        if (ShowsEmptyDelimiter(state))
            state->Facade()->DrawStretchy(state->Key(), state->Font(), code, {x, centreY}, DrawExtent{half, half, width});
        return;
    }
    const std::int32_t t = std::max<std::int32_t>(mathparts::FontMetric(state, fontmetric::kRuleThickness), 1);
    if (IsDecoration(code)) {
        const std::int32_t y = centreY;
        const DrawPoint bar[2] = {{x, y}, {x + width, y}};
        Lines(state, bar, 2, t);
        if (code != 0xE099) {
            const bool right = code == 0xE09B;
            const std::int32_t tip = right ? x + width : x;
            const std::int32_t back = right ? tip - 3 * t : tip + 3 * t;
            const DrawPoint head[3] = {{back, y - 2 * t}, {tip, y}, {back, y + 2 * t}};
            Lines(state, head, 3, t);
        }
        return;
    }
    const char16_t glyph = GlyphOf(code);
    if (!glyph) return;
    DrawExtent g{0, 0, 0};
    state->CharExtent(glyph, g);
    const std::int32_t total = g.height + g.depth;
    if (2 * half <= total + total / 20) {
        // The glyph covers: its middle on the centre line.
        const std::int32_t baseline = centreY + (g.height - g.depth) / 2;
        state->DrawChar({x + std::max<std::int32_t>(0, (width - g.width) / 2), baseline}, glyph);
        return;
    }
    // The view's stretchy form spans the box, its baseline through the centre.
    if (state->Facade()->DrawStretchy(state->Key(), state->Font(), code, {x, centreY}, DrawExtent{half, half, width})) return;
    Strokes(state, code, x, x + width, centreY - half, centreY + half, std::max<std::int32_t>(t, g.width / 12));
}

void Append(ByteBuffer& buffer, char16_t code)
{
    const Entry* e = Find(code);
    if (e && e->text) {
        buffer.AppendText(e->text);
    } else if (e) {
        objtext::AppendControlWord(buffer, WrittenChar(code));
    } else {
        buffer.AppendText(".");
    }
    buffer.AppendByte(' ');
}

}  // namespace mathdelim
