/*
 * Turns list styles and item counts into label text. Bullet and Number give the label itself,
 * Number by way of the helpers Roman and Letters; NativeText rewrites UTF-8 text as plain ASCII
 * with escapes. Nothing is kept between calls.
 */
#include "ListLabels.h"

#include <cstdio>

namespace listlabels {

std::string Bullet(int style)
{
    static const char* const kBullets[] = {
        "\u2022", "+", "*", "-", "\u2020", "\u22c5", "\u25b8", "\u25c2", "\u25c6", "\u25cf", "\u25aa", "\u25a0", "\u25cb",
    };
    // Entry 0 is the fallback for 0, negative and too large styles. The bound 12 is the last index
    // of the table, so the two must grow together.
    return style >= 1 && style <= 12 ? kBullets[style] : kBullets[0];
}

namespace {

std::string Roman(int n, bool upper)
{
    // Largest value first, with the subtractive pairs as entries of their own, so plain greedy
    // subtraction is enough: 14 takes x, then iv.
    static const struct {
        int value;
        const char* text;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                   {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& d : kDigits)
        while (n >= d.value) {
            out += d.text;
            n -= d.value;
        }
    if (upper)
        for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// 1 = A, 26 = Z, 27 = AA.
std::string Letters(int n, bool upper)
{
    std::string out;
    while (n > 0) {
        // There is no zero digit, so the count is lowered before each division: 28 becomes 27,
        // which gives b and leaves 1; that becomes 0, which gives a: "ab".
        --n;
        out.insert(out.begin(), static_cast<char>((upper ? 'A' : 'a') + n % 26));
        n /= 26;
    }
    return out;
}

}  // namespace

std::string Number(int count, int style)
{
    std::string text;
    if (count < 1) count = 1;
    switch (style) {
    case 1:
    case 6: text = Roman(count, true); break;
    case 2:
    case 7: text = Roman(count, false); break;
    case 3:
    case 8: text = Letters(count, true); break;
    case 4:
    case 9: text = Letters(count, false); break;
    default: text = std::to_string(count); break;
    }
    if (style < 5) text += '.';
    return text;
}

std::string NativeText(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The sequence's length from its lead byte; a broken one stands
        // for itself as a question mark.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The payload bits of the lead byte; the bytes e2 80 a2 end up as \U{2022}.
        unsigned code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
        bool whole = length > 1 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        if (!whole) {
            out += '?';
            // Moves on by one byte, not by the whole length, so a valid character right after a
            // broken lead byte is still read.
            ++i;
            continue;
        }
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\U{%x}", code);
        out += escape;
        i += length;
    }
    return out;
}

}  // namespace listlabels
