// UTF-8 bytes of one character: one rule for every component that writes
// characters by their code (symbols, accents, exports, plain text).
#pragma once

#include <string>

namespace utf8text {

// Appends the character's bytes; a code beyond Unicode's last (0x10FFFF)
// appends nothing.
inline void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string Of(char32_t c)
{
    std::string out;
    Append(out, c);
    return out;
}

}  // namespace utf8text
