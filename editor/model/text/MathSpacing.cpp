// The spacing of mathematics between classes of items and the raise that a
// tag asks of mathematics, as the leaves of a formula use them while they
// are laid out.
//
// Classes follow TeX's atoms: 0 ordinary, 1 large operator, 2 binary
// operator, 3 relation, 4 opening, 5 closing, 6 punctuation, 7 inner; any
// other class (8 no neighbour, 13 a plain special character ...) counts as
// ordinary. The spaces come from the table the mathematics nodes use
// (math/AtomSpaces.h), measured by the font's thin, medium and thick space
// metrics.
#include "ListNodeLayout.h"

#include <algorithm>
#include <iterator>

#include "DrawFacade.h"
#include "SpecCharNode.h"
#include "TextDrawState.h"
#include "TextString.h"
#include "math/AtomSpaces.h"
#include "platform/gdi/DeviceContext.h"
#include "FontMetricIds.h"
#include "TagPropertyIds.h"

namespace {

// The font selector of the letters of mathematics (the run's italic).
constexpr std::int32_t kLetterSelector = 2;

// A class outside TeX's atoms spaces itself as an ordinary atom.
std::int32_t Atom(std::int32_t cls) { return mathatoms::IsAtom(cls) ? cls : mathatoms::kOrd; }

// A binary operator with no left operand is ordinary (TeX's rule).
bool BinaryAllowedAfter(std::int32_t before)
{
    if (!mathatoms::IsAtom(before)) return before != 8;
    return before == mathatoms::kOrd || before == mathatoms::kClose || before == mathatoms::kInner;
}

// The height and depth of the font's line in place of those of a piece
// set in another font, its width kept.
void LineOf(DrawFacade& facade, DeviceKey key, int font, DrawExtent& piece)
{
    DrawExtent line;
    facade.LineExtent(line, key, font, false);
    piece.height = line.height;
    piece.depth = line.depth;
}

}  // namespace

std::int32_t MathLayout::TagRaise(TextDrawState* state)
{
    if (!state) return 0;
    const TextString none;
    if (state->TagProperty(TagProp::kMathFlag, none) == 0) return 0;
    const std::int32_t amount = state->TagProperty(TagProp::kMathRaise, none);
    return amount != 0 ? amount : 1;
}

void MathLayout::ClassSpacing(std::int32_t before, std::int32_t own, std::int32_t after, std::int32_t& spaceBefore,
                              std::int32_t& spaceAfter, std::uint16_t style, TextDrawState* state)
{
    spaceBefore = 0;
    spaceAfter = 0;
    const int mathStyle = style >> 8;
    if (!state || !state->Facade() || mathStyle < 1 || mathStyle > 4) return;
    std::int32_t self = Atom(own);
    if (self == mathatoms::kBin && !BinaryAllowedAfter(before)) self = mathatoms::kOrd;
    if (before != 8) spaceBefore = InterAtomSpace(Atom(before), self, state, style);
    if (after != 8) spaceAfter = InterAtomSpace(self, Atom(after), state, style);
}

DrawExtent MathLayout::StackedMarks(TextDrawState& state, int font, const char16_t* chars, int count, const DrawPoint* at)
{
    DrawExtent total;
    DrawFacade* facade = state.Facade();
    if (!facade || !chars || count <= 0) return total;
    const DeviceKey key = state.Key();
    // Marks are set upright in the run's own font, whatever face the
    // letter under them takes.
    const int markFont = state.Font();
    const std::int32_t r = std::max<std::int32_t>(facade->FontMetric(key, font, fontmetric::kRuleThickness), 1);
    const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    // The end of the character (one unit, or a surrogate pair) at i.
    const auto next = [&](int i) { return i + ((isHigh(chars[i]) && i + 1 < count && isLow(chars[i + 1])) ? 2 : 1); };
    // The font that holds the character at i.
    const auto holding = [&](int i) {
        char32_t code = chars[i];
        if (next(i) == i + 2) code = 0x10000 + ((static_cast<char32_t>(chars[i]) - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
        return facade->FontHolding(key, font, code);
    };
    for (int from = 0; from < count;) {
        // Characters that carry no mark are measured and drawn as one run,
        // as the font sets them; a character with marks is a cluster of its
        // own: the base and the combining marks after it.
        int baseEnd = next(from);
        int to = baseEnd;
        while (to < count && DrawFacade::MarkClass(chars[to]) != 0) ++to;
        if (to == baseEnd) {
            while (to < count) {
                const int after = next(to);
                if (after < count && DrawFacade::MarkClass(chars[after]) != 0) break;
                to = after;
            }
            // Each piece in the font that holds its glyphs (a symbol the
            // run's face lacks from the mathematics face); the line keeps
            // the run's font's height, as when the font system borrows.
            for (int i = from; i < to;) {
                const int pieceFont = holding(i);
                int j = next(i);
                while (j < to && holding(j) == pieceFont) j = next(j);
                DrawExtent part;
                facade->TextExtent(part, key, pieceFont, chars + i, j - i);
                if (pieceFont != font) LineOf(*facade, key, font, part);
                if (at) facade->DrawChars(key, pieceFont, {at->x + total.width, at->y}, chars + i, j - i);
                total.width += part.width;
                total.height = std::max(total.height, part.height);
                total.depth = std::max(total.depth, part.depth);
                i = j;
            }
            from = to;
            continue;
        }
        const int baseFont = holding(from);
        DrawExtent base;
        facade->TextExtent(base, key, baseFont, chars + from, baseEnd - from);
        if (baseFont != font) LineOf(*facade, key, font, base);
        // The base's ink (a character beyond the first plane: its box).
        lwp::GlyphInk ink;
        if (baseEnd - from == 1) facade->GlyphBox(key, baseFont, chars[from], ink);
        else {
            ink.above = base.height;
            ink.below = base.depth;
            ink.right = base.width;
        }
        const std::int32_t baseX = at ? at->x + total.width : 0;
        if (at) facade->DrawChars(key, baseFont, {baseX, at->y}, chars + from, baseEnd - from);
        // The running height and depth of the cluster: the base's ink, then
        // each mark stacked on it.
        std::int32_t height = std::max<std::int32_t>(ink.above, 0);
        std::int32_t depth = std::max<std::int32_t>(ink.below, 0);
        const std::int32_t w = base.width;
        // A slanted letter's top leans right: marks above follow it.
        const std::int32_t skew = std::max<std::int32_t>(0, ink.right - w) / 2;
        for (int m = baseEnd; m < to; ++m) {
            const int cls = DrawFacade::MarkClass(chars[m]);
            const char16_t glyph = facade->AccentGlyph(chars[m]);
            const int glyphFont = facade->FontHolding(key, markFont, glyph);
            lwp::GlyphInk mark;
            facade->GlyphBox(key, glyphFont, glyph, mark);
            // The mark's ink centred on the base (on its leaning top above).
            const std::int32_t centre = (mark.left + mark.right) / 2;
            std::int32_t x = w / 2 - centre;
            std::int32_t lift = 0;  // how far the mark's baseline is raised
            if (cls == 1) {
                // Its ink bottom a rule and a half over what is below it.
                lift = r + r / 2 + height + mark.below;
                height = lift + mark.above;
                x += skew;
            } else if (cls == 2) {
                const std::int32_t gap = r + ((chars[m] == 0x0331 || chars[m] == 0x0323) ? 2 * r : 0);
                lift = -(depth + gap + mark.above);
                depth = mark.below - lift;
            } else {
                height = std::max<std::int32_t>(height, mark.above);
                depth = std::max<std::int32_t>(depth, mark.below);
            }
            if (at) facade->DrawChars(key, glyphFont, {baseX + x, at->y - lift}, &glyph, 1);
        }
        total.width += w;
        total.height = std::max({total.height, base.height, height});
        total.depth = std::max({total.depth, base.depth, depth});
        from = to;
    }
    return total;
}

// East Asian characters take a text font but have no italic.
bool MathLayout::SlantedLetter(char16_t code)
{
    return DrawFacade::FontSelectorFor(kLetterSelector, code) > 0 && !SpecCharNode::IsEastAsian(code);
}

namespace {

// The alphabets of mathematics that take their letters from the
// mathematical alphanumeric characters, under the names of their tags.
enum Alphabet { kDoubleStruck, kScript, kFraktur };
constexpr const char* kAlphabetTags[] = {"Bbb", "cal", "frak"};

struct AlphabetStart {
    char32_t capitals;
    char32_t small;
    char32_t digits;  // 0: the digits stay as they are
};
constexpr AlphabetStart kStarts[] = {
    {0x1D538, 0x1D552, 0x1D7D8},
    {0x1D49C, 0x1D4B6, 0},
    {0x1D504, 0x1D51E, 0},
};

// Letters that had a character of their own before the block was made:
// the block leaves their places empty.
struct Older {
    char16_t letter;
    char32_t code;
};
constexpr Older kOlderDoubleStruck[] = {{u'C', 0x2102}, {u'H', 0x210D}, {u'N', 0x2115}, {u'P', 0x2119},
                                        {u'Q', 0x211A}, {u'R', 0x211D}, {u'Z', 0x2124}};
constexpr Older kOlderScript[] = {{u'B', 0x212C}, {u'E', 0x2130}, {u'F', 0x2131}, {u'H', 0x210B}, {u'I', 0x2110}, {u'L', 0x2112},
                                  {u'M', 0x2133}, {u'R', 0x211B}, {u'e', 0x212F}, {u'g', 0x210A}, {u'o', 0x2134}};
constexpr Older kOlderFraktur[] = {{u'C', 0x212D}, {u'H', 0x210C}, {u'I', 0x2111}, {u'R', 0x211C}, {u'Z', 0x2128}};

template <std::size_t N> char32_t FindOlder(const Older (&list)[N], char16_t c)
{
    for (const Older& older : list)
        if (older.letter == c) return older.code;
    return 0;
}

char32_t AlphabetCode(int alphabet, char16_t c)
{
    const char32_t older = alphabet == kDoubleStruck ? FindOlder(kOlderDoubleStruck, c)
                           : alphabet == kScript     ? FindOlder(kOlderScript, c)
                                                     : FindOlder(kOlderFraktur, c);
    if (older) return older;
    const AlphabetStart& start = kStarts[alphabet];
    if (c >= u'A' && c <= u'Z') return start.capitals + (c - u'A');
    if (c >= u'a' && c <= u'z') return start.small + (c - u'a');
    if (start.digits && c >= u'0' && c <= u'9') return start.digits + (c - u'0');
    return c;
}

void AppendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

}  // namespace

bool MathLayout::AlphabetLetters(TextDrawState& state, const char16_t* chars, int count, std::u16string& out)
{
    out.clear();
    if (!state.Tags() || !chars) return false;
    const int alphabet = state.Tags()->InnermostTagNamed(state.Context(), kAlphabetTags, static_cast<int>(std::size(kAlphabetTags)));
    if (alphabet < 0) return false;
    for (int i = 0; i < count; ++i) AppendUtf16(out, AlphabetCode(alphabet, chars[i]));
    return true;
}
