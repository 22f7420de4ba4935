/*
 * Computes with decimal numbers held as 128-bit integers scaled by 10^18, and separately scales
 * counts by TeX's binary fractions. FixedPointOperation reads its texts with ReadFixed, works on
 * the scaled integers and turns the result back into text with Written. The limits on input digits
 * and on results keep the intermediate products within 128 bits. CountTimesDecimal parses its
 * factor itself, because it needs TeX's rounding rather than eighteen exact decimals. Unusable
 * input or an excessive result comes back as an empty optional, and no state is kept between
 * calls.
 */
#include "PackageArithmetic.h"

#include <array>
#include <cstdint>

namespace filtercore {

namespace {

using Wide = __int128;

constexpr int kDecimals = 18;
// fp's numbers have at most eighteen digits before the point; the
// evaluator takes fewer, so that a product is exact in 128 bits.
constexpr int kMostWholeDigits = 15;

constexpr Wide Power(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// The number 1 in scaled form; dividing by it gives the whole part and the remainder gives the
// decimals.
constexpr Wide kOne = Power(kDecimals);
constexpr Wide kMostWhole = Power(kMostWholeDigits);

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number as fp reads one: signs, digits, a point and more digits, blanks
// around them; its value times 10^18 (digits past the eighteenth decimal
// dropped).
std::optional<Wide> ReadFixed(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    // Signs and blanks may mix, and each minus flips the sign, so "- -5" reads as 5.
    for (; i < text.size() && (Blank(text[i]) || text[i] == '+' || text[i] == '-'); ++i)
        if (text[i] == '-') negative = !negative;
    Wide whole = 0, fraction = 0;
    int wholeDigits = 0, fractionDigits = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
        // Leading zeros are not counted, so "0007" has one digit. A sixteenth counted digit ends
        // the reading before the value can grow further.
        if (whole != 0 && ++wholeDigits > kMostWholeDigits) return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            if (fractionDigits < kDecimals) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            }
        }
    }
    while (i < text.size() && Blank(text[i])) ++i;
    // At least one digit is needed on either side of the point: ".5" and "5." are numbers, "." and
    // the empty text are not, nor is anything with other characters left over.
    if (!digits || i != text.size()) return std::nullopt;
    // The fraction is brought up to eighteen places: "2.5" has one decimal digit, so 5 is
    // multiplied by 10^17 and added to 2 * 10^18.
    const Wide value = whole * kOne + fraction * Power(kDecimals - fractionDigits);
    return negative ? -value : value;
}

// The digits of a non-negative number.
std::string Digits(Wide value)
{
    std::string out;
    // The body runs once even for zero, which therefore gives "0" and not an empty text.
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return out;
}

// value / 10^decimals written with that many decimals ("5" for none).
std::string Written(Wide value, int decimals)
{
    const bool negative = value < 0;
    if (negative) value = -value;
    const Wide unit = Power(decimals);
    std::string out = (negative && value != 0 ? "-" : "") + Digits(value / unit);
    if (decimals > 0) {
        std::string fraction = Digits(value % unit);
        // Zeros lost from the front of the fraction are put back: 205 with two decimals splits
        // into 2 and 5, written "2.05".
        out += '.' + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
    }
    return out;
}

// Refuses a scaled result whose size reaches 10^18 whole units, that is 10^36 in the scaled
// integer, well inside 128 bits.
std::optional<Wide> Within(Wide value)
{
    if (value >= kMostWhole * kOne * 1000 || value <= -kMostWhole * kOne * 1000) return std::nullopt;
    return value;
}

std::optional<Wide> Multiplied(Wide a, Wide b)
{
    const bool negative = (a < 0) != (b < 0);
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    const Wide aw = a / kOne, af = a % kOne, bw = b / kOne, bf = b % kOne;
    // Checked by division before multiplying, so that aw * bw stays at or below 10^18 and the
    // scaled product below cannot overflow.
    if (aw != 0 && bw > kOne / aw) return std::nullopt;
    // Multiplying the scaled values directly could need more than 128 bits, so whole and
    // fractional parts are multiplied apart. Only af * bf has digits past the eighteenth decimal,
    // and its division cuts them off. For 1.5 * 1.5 the terms are 1, 0.5, 0.5 and 0.25, together
    // 2.25.
    const Wide product = aw * bw * kOne + aw * bf + af * bw + af * bf / kOne;
    return Within(negative ? -product : product);
}

std::optional<Wide> Divided(Wide a, Wide b)
{
    if (b == 0) return std::nullopt;
    const bool negative = (a < 0) != (b < 0);
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    // Both operands carry the same scale, so it cancels and this is the plain whole part of the
    // quotient.
    const Wide whole = a / b;
    if (whole >= kMostWhole * 1000) return std::nullopt;
    Wide rest = a % b, fraction = 0;
    // Long division, one decimal a turn: for 1 / 3 each turn yields 3 and leaves the same rest.
    // Since rest stays below b, ten times it fits, and the digits after the eighteenth are never
    // computed.
    for (int k = 0; k < kDecimals; ++k) {
        rest *= 10;
        fraction = fraction * 10 + rest / b;
        rest %= b;
    }
    const Wide quotient = whole * kOne + fraction;
    return negative ? -quotient : quotient;
}

// The count of decimals \FPround and \FPtrunc are given.
std::optional<int> ReadPlaces(std::string_view text)
{
    const std::optional<Wide> places = ReadFixed(text);
    // "2" and "2.0" both pass; a negative count, one with a fraction such as "1.5", or one above
    // 18 does not.
    if (!places || *places < 0 || *places % kOne != 0 || *places / kOne > kDecimals) return std::nullopt;
    return static_cast<int>(*places / kOne);
}

}  // namespace

bool IsFixedPointOperation(std::string_view operation)
{
    for (const std::string_view known : {"add", "sub", "mul", "div", "round", "trunc", "clip"})
        if (operation == known) return true;
    return false;
}

// The second text is read only by the operations that use it, so clip works without one, while the
// others give no answer when it is empty.
std::optional<std::string> FixedPointOperation(std::string_view operation, std::string_view first, std::string_view second)
{
    const std::optional<Wide> a = ReadFixed(first);
    if (!a) return std::nullopt;
    if (operation == "clip") {
        // The text has a point at this stage, which stops the stripping of zeros: "100" becomes
        // "100.000000000000000000", then "100." and finally "100".
        std::string out = Written(*a, kDecimals);
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
        return out == "-0" ? "0" : out;
    }
    if (operation == "round" || operation == "trunc") {
        const std::optional<int> places = ReadPlaces(second);
        if (!places) return std::nullopt;
        // The size of one step in the last kept place. For 2.345 to two places it is 10^16: the
        // division keeps 234, twice the remainder equals the unit, and rounding gives 235, written
        // "2.35".
        const Wide unit = Power(kDecimals - *places);
        const bool negative = *a < 0;
        const Wide magnitude = negative ? -*a : *a;
        Wide kept = magnitude / unit;
        // fp rounds a half away from zero.
        if (operation == "round" && (magnitude % unit) * 2 >= unit) ++kept;
        return Written(negative ? -kept : kept, *places);
    }
    const std::optional<Wide> b = ReadFixed(second);
    if (!b) return std::nullopt;
    std::optional<Wide> result;
    if (operation == "add") result = Within(*a + *b);
    else if (operation == "sub") result = Within(*a - *b);
    else if (operation == "mul") result = Multiplied(*a, *b);
    else if (operation == "div") result = Divided(*a, *b);
    // Also reached with an empty result when the operation's name matched none of those above.
    if (!result) return std::nullopt;
    return Written(*result, kDecimals);
}

std::optional<long> CountTimesDecimal(long count, std::string_view factor)
{
    // TeX's reading of a decimal factor: signs, digits, a point or comma,
    // at most seventeen decimals, which it rounds to a multiple of 2^-16.
    std::size_t i = 0;
    bool negative = false;
    for (; i < factor.size() && (Blank(factor[i]) || factor[i] == '+' || factor[i] == '-'); ++i)
        if (factor[i] == '-') negative = !negative;
    // TeX's largest dimension in scaled points, 2^30 - 1. Testing whole against it after each
    // digit keeps the 64-bit value from overflowing on a long factor.
    constexpr std::int64_t kLargest = (std::int64_t{1} << 30) - 1;
    std::int64_t whole = 0;
    bool digits = false;
    for (; i < factor.size() && factor[i] >= '0' && factor[i] <= '9'; ++i) {
        whole = whole * 10 + (factor[i] - '0');
        digits = true;
        if (whole > kLargest) return std::nullopt;
    }
    std::array<int, 17> decimals{};
    std::size_t count17 = 0;
    if (i < factor.size() && (factor[i] == '.' || factor[i] == ',')) {
        for (++i; i < factor.size() && factor[i] >= '0' && factor[i] <= '9'; ++i) {
            digits = true;
            // Digits past the seventeenth are still consumed, so they do not make the text
            // invalid, but they have no influence on the value.
            if (count17 < decimals.size()) decimals[count17++] = factor[i] - '0';
        }
    }
    while (i < factor.size() && Blank(factor[i])) ++i;
    if (!digits || i != factor.size()) return std::nullopt;
    std::int64_t rounded = 0;
    // Works from the last decimal to the first in units of 2^-17; the next line halves that with
    // rounding. For .1 this gives 131072 / 10 = 13107, then 13108 / 2 = 6554 parts of 65536.
    for (std::size_t k = count17; k-- > 0;) rounded = (rounded + decimals[k] * (std::int64_t{1} << 17)) / 10;
    const std::int64_t fraction = (rounded + 1) / 2;
    // The count is the unit, in scaled points: whole times it, plus its
    // share of the fraction cut towards zero.
    const std::int64_t unit = count;
    const std::int64_t magnitude = unit < 0 ? -unit : unit;
    // Taken from the magnitude so that the cut goes towards zero for either sign. A count of 10
    // times 1.1 gives 65540 / 65536 = 1 here, and 11 in all.
    const std::int64_t share = magnitude * fraction / 65536;
    const Wide product = static_cast<Wide>(whole) * unit + (unit < 0 ? -share : share);
    // The limits are symmetric, so the factor's sign can be applied afterwards without another
    // check.
    if (product > kLargest || product < -kLargest) return std::nullopt;
    const auto value = static_cast<long>(product);
    return negative ? -value : value;
}

}  // namespace filtercore
