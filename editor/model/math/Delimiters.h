// Stretchy delimiters of the mathematics nodes: the codes 0xE080-0xE096
// (parentheses, brackets, braces, bars, arrows ...), the radical sign
// 0xE0A1 and the decorations 0xE099-0xE09B of the decorated limit names.
// A delimiter is measured for the box it must cover and drawn centred on a
// height: the font's glyph while it covers the box, drawn strokes once the
// box outgrows it. Their native text is written here as well.
#pragma once

#include <cstdint>

#include "Element.h"

class ByteBuffer;
class TextDrawState;

namespace mathdelim {

inline constexpr char16_t kFirst = 0xE080;
inline constexpr char16_t kLast = 0xE096;
inline constexpr char16_t kNone = 0xE08B;
inline constexpr char16_t kLeftParen = 0xE080;
inline constexpr char16_t kRightParen = 0xE096;
inline constexpr char16_t kRadicalSign = 0xE0A1;

inline bool IsDelimiter(std::uint32_t code) { return code >= kFirst && code <= kLast; }

// The character a code is drawn with (0 for "no delimiter" and codes
// without one).
char16_t GlyphOf(char16_t code);

// The extent of the delimiter that covers the box: the glyph's own when it
// is at least as tall as height + depth, else the box's height and depth
// with a width that grows a little with the stretch. The empty delimiter
// (kNone) has the box's height and depth and the width of the dotted bar
// that shows it on the screen, none where it is hidden or printed.
Extent Measure(TextDrawState* state, char16_t code, const Extent& cover);

// Draws the delimiter in the column [x, x + width] centred on centreY
// (device y, growing downwards), half its height above and below.
void Draw(TextDrawState* state, char16_t code, std::int32_t x, std::int32_t centreY, std::int32_t half, std::int32_t width);

// The delimiter's native text and one blank: "(", "[", "\{" ... as
// written, the others as their character's control word.
void Append(ByteBuffer& buffer, char16_t code);

}  // namespace mathdelim
