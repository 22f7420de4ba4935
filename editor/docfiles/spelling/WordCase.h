// Case of single UTF-16 units in the scripts the spelling lexicons cover
// (Latin-1, Greek, Cyrillic); other units have no case here.
#pragma once

namespace WordCase {

inline bool IsUpper(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return true;
    if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
    if (c >= 0x391 && c <= 0x3AB) return c != 0x3A2;
    return c >= 0x400 && c <= 0x42F;
}

inline bool IsLower(char16_t c)
{
    if (c >= u'a' && c <= u'z') return true;
    if (c >= 0xDF && c <= 0xFF) return c != 0xF7;
    if (c >= 0x3B1 && c <= 0x3CB) return true;
    return c >= 0x430 && c <= 0x45F;
}

inline char16_t ToUpper(char16_t c)
{
    if (!IsLower(c) || c == 0xDF || c == 0xFF || c == 0x3C2) return c;
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return static_cast<char16_t>(c - 0x20);
}

inline char16_t ToLower(char16_t c)
{
    if (!IsUpper(c)) return c;
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    return static_cast<char16_t>(c + 0x20);
}

}  // namespace WordCase
