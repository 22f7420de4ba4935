// The spacing of mathematics between classes of items and the raise that a
// tag asks of mathematics, as the leaves of a formula use them while they
// are laid out.
//
// Classes follow TeX's atoms: 0 ordinary, 1 large operator, 2 binary
// operator, 3 relation, 4 opening, 5 closing, 6 punctuation, 7 inner; any
// other class (8 no neighbour, 13 a plain special character ...) counts as
// ordinary. The spaces are TeX's thin, medium and thick spaces (3, 4 and 5
// eighteenths of an em, the width of "M" in the current font).
#include "ListNodeLayout.h"

#include "DrawFacade.h"
#include "SpecCharNode.h"
#include "TextDrawState.h"
#include "TextString.h"

namespace {

constexpr int kTagRaiseFlag = 5633;
constexpr int kTagRaiseAmount = 5550;
constexpr int kEmMetric = 33;
// The font selector of the letters of mathematics (the run's italic).
constexpr std::int32_t kLetterSelector = 2;

// 0 none, 1 thin, 2 medium, 3 thick: TeX's table of spaces between atoms
// in display and text styles.
constexpr int kSpacing[8][8] = {
    // ord op bin rel open close punct inner
    {0, 1, 2, 3, 0, 0, 0, 1},  // ord
    {1, 1, 0, 3, 0, 0, 0, 1},  // op
    {2, 2, 0, 0, 2, 0, 0, 2},  // bin
    {3, 3, 0, 0, 3, 0, 0, 3},  // rel
    {0, 0, 0, 0, 0, 0, 0, 0},  // open
    {0, 1, 2, 3, 0, 0, 0, 1},  // close
    {1, 1, 0, 1, 1, 1, 1, 1},  // punct
    {1, 1, 2, 3, 1, 0, 1, 1},  // inner
};

int Atom(std::int32_t cls) { return cls >= 0 && cls <= 7 ? cls : 0; }

// A binary operator with no left operand is ordinary (TeX's rule).
bool BinaryAllowedAfter(std::int32_t before) {
    if (before < 0 || before > 7) return before != 8;
    return before == 0 || before == 5 || before == 7;
}

std::int32_t SpaceOf(int amount, std::int32_t em) { return amount == 0 ? 0 : em * (amount + 2) / 18; }

}  // namespace

std::int32_t MathLayout::TagRaise(TextDrawState* state) {
    if (!state) return 0;
    const TextString none;
    if (state->TagProperty(kTagRaiseFlag, none) == 0) return 0;
    const std::int32_t amount = state->TagProperty(kTagRaiseAmount, none);
    return amount != 0 ? amount : 1;
}

void MathLayout::ClassSpacing(std::int32_t before, std::int32_t own, std::int32_t after, std::int32_t& spaceBefore,
                              std::int32_t& spaceAfter, std::uint16_t style, TextDrawState* state) {
    spaceBefore = 0;
    spaceAfter = 0;
    const int mathStyle = style >> 8;
    if (!state || !state->Facade() || mathStyle < 1 || mathStyle > 4) return;
    int self = Atom(own);
    if (self == 2 && !BinaryAllowedAfter(before)) self = 0;
    state->RealizeFont();
    const std::int32_t em = state->Facade()->FontMetric(state->Key(), state->Font(), kEmMetric);
    if (em <= 0) return;
    if (before != 8) spaceBefore = SpaceOf(kSpacing[Atom(before)][self], em);
    if (after != 8) spaceAfter = SpaceOf(kSpacing[self][Atom(after)], em);
}

DrawExtent MathLayout::StackedMarks(TextDrawState& state, int font, const char16_t* chars, int count,
                                    const DrawPoint* at) {
    DrawExtent total;
    DrawFacade* facade = state.Facade();
    if (!facade || !chars || count <= 0) return total;
    const auto above = [](char16_t c) { return DrawFacade::MarkClass(c) == 1; };
    std::int32_t stackTop = 0;  // the ink top of the last mark drawn above; 0: none
    for (int from = 0; from < count;) {
        int to = from + 1;
        std::int32_t raise = 0;
        if (above(chars[from])) {
            // Each mark alone, so that it can be raised over the one below.
            std::int32_t top = 0, bottom = 0;
            if (facade->GlyphInkHeight(state.Key(), font, chars[from], top, bottom)) {
                if (stackTop != 0) {
                    const std::int32_t gap = std::max<std::int32_t>(facade->FontMetric(state.Key(), font, 13), 1);
                    raise = std::max<std::int32_t>(0, stackTop + gap + bottom);
                }
                stackTop = raise + top;
                total.height = std::max(total.height, stackTop);
            }
        } else {
            while (to < count && !above(chars[to])) ++to;
            stackTop = 0;
        }
        DrawExtent part;
        facade->TextExtent(part, state.Key(), font, chars + from, to - from);
        if (at) facade->DrawChars(state.Key(), font, {at->x + total.width, at->y - raise}, chars + from, to - from);
        total.width += part.width;
        total.height = std::max(total.height, part.height);
        total.depth = std::max(total.depth, part.depth);
        from = to;
    }
    return total;
}

// East Asian characters take a text font but have no italic.
bool MathLayout::SlantedLetter(char16_t code) {
    return DrawFacade::FontSelectorFor(kLetterSelector, code) > 0 && !SpecCharNode::IsEastAsian(code);
}
