// The layout rules the mathematics nodes share, after TeX's appendix G:
// the font a node selects for its style, the placement of sub- and
// superscripts and of limits against a base box, and the spaces between
// math atoms. Every dimension is a numbered metric of the current font.
#include <algorithm>

#include "Element.h"
#include "ListNodeLayout.h"
#include "TextDrawState.h"
#include "TextString.h"
#include "math/AtomSpaces.h"
#include "math/MathParts.h"
#include "FontMetricIds.h"
#include "TagPropertyIds.h"

namespace {

// Display styles (D, D'): the style byte 1 or 2.
bool IsDisplay(std::uint16_t style)
{
    // The high byte carries the mathematical style and the low byte the level bits: 0x0102 gives 1
    // and is display, 0x0302 gives 3 and is not.
    const int m = style >> 8;
    return m == 1 || m == 2;
}

// A null node or state leaves the extent as constructed. The extent is asked for by the state's
// device key; nothing is laid out here.
Extent PartExtent(Element* node, TextDrawState* state)
{
    Extent e;
    if (node && state) node->GetExtent(e, state->Key());
    return e;
}

}  // namespace

// FontMetric realizes the selected font before it reads, so the answer belongs to whatever font is
// selected at the call, and it is 0 without a state. That is why the rules below take some metrics
// before ScriptShift and others after it.
std::int32_t MathLayout::Metric(TextDrawState* state, int id) { return mathparts::FontMetric(state, id); }

// Called in pairs around a measurement: with enter it selects the font for the script's style,
// without it the plain font of the surrounding style. The earlier font is not saved; the second
// call builds one from the style it is given, so that must be the outer style.
void MathLayout::ScriptShift(Element* node, TextDrawState* state, std::uint16_t style, bool enter)
{
    if (!state) return;
    if (!enter) {
        // The plain font of the style: text outside mathematics, else the
        // math font at the style's size.
        SelectNodeFont(nullptr, state, (style & 2) ? style : static_cast<std::uint16_t>(style & 0xFF), (style & 2) ? 1 : 0);
        return;
    }
    if (node && node->Kind() == kKindFunction) {
        // Function names are set upright, at the size of the style.
        const int m = style >> 8;
        // Styles 5 and 6 pass 3, styles from 7 up pass 4 and the larger ones 0: 0x0502 gives 3.
        state->ApplyTextProps(1, m >= 7 ? 4 : (m >= 5 ? 3 : 0), 0, nullptr, false);
        return;
    }
    SelectNodeFont(node, state, style, 1);
}

// Answers the part's origin with y upwards, so the negated shift lies under the baseline, and
// grows box in place to hold the part. kern pulls a script to the left and takes as much off the
// added width; the limits branch ignores it.
DrawPoint MathLayout::PlaceLower(bool limits, Extent& box, Element* node, TextDrawState* state, std::uint16_t style, std::int32_t kern,
                                 bool simpleBase)
{
    Extent s = PartExtent(node, state);
    if (limits) {
        std::int32_t x = (box.width - s.width) / 2;
        if (x < 0) {
            box.width = s.width;
            x = 0;
        }
        // The limit's top keeps at least the gap from the base's bottom, and its baseline at least
        // the drop. With gap 2, drop 8, s.height 5 and box.depth 3 the larger term is 3, so the
        // shift is 3 + 5 + 3 = 11.
        const std::int32_t shift = std::max(Metric(state, fontmetric::kLowerLimitGap),
                                            Metric(state, fontmetric::kLowerLimitDrop) - s.height) +
                                   s.height + box.depth;
        box.depth = shift + s.depth;
        return {x, -shift};
    }
    // These two come from the font selected on entry; the drop and the smallest shift are read
    // after ScriptShift, from the script's font. Moving a read across that call changes which font
    // answers.
    const std::int32_t xh = Metric(state, fontmetric::kXHeight);
    const std::int32_t g = Metric(state, fontmetric::kIntegralCorrection);
    s.width += 2 * g;
    const std::uint16_t inner = node ? node->ChildStyle(style) : style;
    ScriptShift(node, state, inner, true);
    // The largest of three bounds wins. A simple base starts from 0 instead of its depth, and the
    // last bound keeps the script's top within four fifths of the x-height: s.height 7 and xh 5
    // need a shift of at least 3.
    std::int32_t shift = simpleBase ? 0 : Metric(state, fontmetric::kSubscriptDrop) + box.depth;
    shift = std::max(shift, Metric(state, fontmetric::kSubscriptShift));
    shift = std::max(shift, s.height - (4 * xh) / 5);
    box.depth = std::max(box.depth, shift + s.depth);
    box.height = std::max(box.height, xh);
    box.height = std::max(box.height, s.height - box.depth);
    const std::int32_t w0 = box.width;
    box.width += s.width - kern;
    ScriptShift(node, state, style, false);
    return {w0 + g - kern, -shift};
}

// The mirror of PlaceLower: the answer's y is the upward shift and box grows in height. There is
// no kern here, so the script starts one side gap to the right of the base's edge.
DrawPoint MathLayout::PlaceUpper(bool limits, Extent& box, Element* node, TextDrawState* state, std::uint16_t style, bool simpleBase)
{
    Extent s = PartExtent(node, state);
    if (limits) {
        std::int32_t x = (box.width - s.width) / 2;
        if (x < 0) {
            box.width = s.width;
            x = 0;
        }
        const std::int32_t shift = s.depth + box.height +
                                   std::max(Metric(state, fontmetric::kUpperLimitGap),
                                            Metric(state, fontmetric::kUpperLimitRise) - s.depth);
        box.height = shift + s.height;
        return {x, shift};
    }
    const std::int32_t g = Metric(state, fontmetric::kIntegralCorrection);
    const std::int32_t xh = Metric(state, fontmetric::kXHeight);
    const std::int32_t m = Metric(state, IsDisplay(style) ? 4 : 5);
    s.width += 2 * g;
    const std::uint16_t inner = node ? node->ChildStyle(style) : style;
    ScriptShift(node, state, inner, true);
    // The drop is taken from the base's top, in the script's font, while m and xh were read before
    // the font changed. The last bound keeps the script's bottom a quarter of the x-height above
    // the baseline: s.depth 2 and xh 8 give at least 4.
    std::int32_t shift = simpleBase ? 0 : box.height - Metric(state, fontmetric::kSuperscriptDrop);
    shift = std::max(shift, m);
    shift = std::max(shift, s.depth + xh / 4);
    box.height = std::max(box.height, shift + s.height);
    ScriptShift(node, state, style, false);
    const std::int32_t w0 = box.width;
    box.width += s.width;
    return {w0 + g, shift};
}

void MathLayout::PlaceScripts(bool limits, Extent& box, Element* sub, Element* sup, TextDrawState* state, std::uint16_t style,
                              std::int32_t kern, DrawPoint& subAt, DrawPoint& supAt, bool simpleBase)
{
    if (limits) {
        // Widening first lets both limits centre on the same final width. With a base of 10, an
        // upper limit of 6 and a lower of 20, the upper goes to x = 7; centred on the old width it
        // would stand at 2.
        box.width = std::max({box.width, PartExtent(sub, state).width, PartExtent(sup, state).width});
        supAt = PlaceUpper(true, box, sup, state, style, simpleBase);
        subAt = PlaceLower(true, box, sub, state, style, kern, simpleBase);
        return;
    }
    // PlaceUpper runs on a copy because its shift is provisional: the clearance step may still
    // raise the superscript, and box must keep the base's width and depth until both shifts are
    // final.
    Extent copy = box;
    const DrawPoint upper = PlaceUpper(false, copy, sup, state, style, simpleBase);
    std::int32_t u = upper.y;
    Extent b = PartExtent(sub, state);
    Extent a = PartExtent(sup, state);
    const std::int32_t e = Metric(state, IsDisplay(style) ? 7 : 8);
    const std::int32_t t = Metric(state, fontmetric::kRuleThickness);
    const std::int32_t g = Metric(state, fontmetric::kIntegralCorrection);
    b.width += 2 * g;
    a.width += 2 * g;
    const std::uint16_t inner = sub ? sub->ChildStyle(style) : style;
    ScriptShift(sub, state, inner, true);
    std::int32_t v = simpleBase ? 0 : Metric(state, fontmetric::kSubscriptDrop) + box.depth;
    v = std::max(v, e);
    // The subscript shift that leaves exactly two rule thicknesses between the parts. With a.depth
    // 2, b.height 6, t 1 and u 5 it is 5.
    const std::int32_t need = a.depth + b.height + 2 * t - u;
    if (need - v > 0) {
        const std::int32_t fourFifths = (4 * Metric(state, fontmetric::kXHeight)) / 5;
        // If the superscript's bottom lies below four fifths of the x-height, both parts rise by
        // psi, which keeps the gap. Going on with that example and an x-height of 5, psi is 4 - 3
        // = 1, so v becomes 4 and u becomes 6.
        const std::int32_t psi = fourFifths - (u - a.depth);
        v = need;
        if (psi > 0) {
            v = need - psi;
            u = fourFifths + a.depth;
        }
    }
    subAt = {box.width + g - kern, -v};
    supAt = {upper.x, u};
    box.depth = std::max(box.depth, v + b.depth);
    box.height = std::max(box.height, u + a.height);
    box.width += std::max(b.width - kern, a.width);
    ScriptShift(sub, state, style, false);
}

std::int32_t MathLayout::InterAtomSpace(std::int32_t left, std::int32_t right, TextDrawState* state, std::uint16_t style)
{
    if (!mathatoms::IsAtom(left)) return 0;
    if (!mathatoms::IsAtom(right)) {
        // Punctuation spaces itself from whatever follows it.
        if (left != mathatoms::kPunct) return 0;
        right = mathatoms::kOrd;
    }
    const mathatoms::Entry entry = mathatoms::Between(left, right);
    if (entry.space == mathatoms::Space::kNone) return 0;
    // Entries not marked always disappear in script sizes.
    if (!entry.always && mathatoms::IsScriptSize(style)) return 0;
    return Metric(state, mathatoms::MetricOf(entry.space));
}

// Works out the space on both sides of the class c atom between the classes p and n, where a p of
// 0 means nothing precedes. With a previous atom, before stays 0 unless that atom is of class 5.
void MathLayout::AtomSpacing(std::int32_t p, std::int32_t c, std::int32_t n, std::int32_t& before, std::int32_t& after, std::uint16_t style,
                             TextDrawState* state)
{
    before = 0;
    after = 0;
    const bool noPrevious = p == 0;
    const bool fence = c == 10;
    bool wantAfter = true;
    // A fence, class 10, shows class 4 to what precedes it and class 5 to what follows it.
    if (c == 10) {
        c = 4;
    } else if (p == 10) {
        p = 5;
    } else if (n == 10) {
        n = 4;
    }
    if (noPrevious) {
        // A class 2 atom after one of these counts as class 0, the same change the branch below
        // makes when that atom is itself the current one.
        if (n == 2 && (c == 1 || c == 2 || c == 3 || (c == 4 && !fence))) n = 0;
        // The space is left to the next atom: asked with a p of 5 or 10, it gets it as its own
        // before.
        if ((c == 5 || fence) && (n == 1 || n == 2 || n == 3)) wantAfter = false;
    } else {
        if (c == 2) {
            if (p == 1 || p == 2 || p == 3 || p == 4 || p == 6) {
                c = 0;
                if (p == 1 && n == 0) wantAfter = false;
            }
            if ((c == 1 || c == 2 || c == 3) && p == 5) before = InterAtomSpace(p, c, state, style);
        } else if (c == 1) {
            if (n == 2) n = 0;
            if (p == 5) before = InterAtomSpace(5, 1, state, style);
        } else if (c == 3) {
            if (p == 5) before = InterAtomSpace(5, 3, state, style);
        }
    }
    if (noPrevious) before = InterAtomSpace(p, c, state, style);
    // This must follow the lookup of before, which needs the fence as class 4; from here on its
    // right side counts.
    if (fence) c = 5;
    if (wantAfter) after = InterAtomSpace(c, n, state, style);
}

// The raise counts when the math flag is set; otherwise the answer is 0.
std::int32_t MathLayout::MathAdjustment(TextDrawState* state)
{
    if (!state) return 0;
    const TextString none;
    if (state->TagProperty(TagProp::kMathFlag, none) == 0) return 0;
    return state->TagProperty(TagProp::kMathRaise, none);
}
