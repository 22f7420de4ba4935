// The labels shown before list paragraphs: bullets by style, and item
// numbers formatted by numbering style.
#pragma once

#include <cstdint>
#include <string>

namespace listlabels {

// The style byte for the m-th occurrence of the same tag (0 = outermost).
inline int StyleByte(std::int32_t value, int m)
{
    if (value == 0 || m < 0 || m > 3) return 0;
    return static_cast<int>((value >> (8 * m)) & 0xFF);
}

// The bullet of a bullet style, as UTF-8.
std::string Bullet(int style);
// The number in a numbering style: styles below 5 end with ".".
std::string Number(int count, int style);
// A label as the document's own text reads it: ASCII as it is, every other
// character as a "\U{hex}" escape (the text is read in the code page).
std::string NativeText(const std::string& utf8);

}  // namespace listlabels
