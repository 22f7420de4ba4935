/*
 * Converts between typed text, callers' integers and stored amounts with the help of a table of
 * ten units. Read does the parsing for both Parse and ParseWithUnits; Format goes the other way,
 * and its two variants add a suffix or a name. Fractions pass through 1/65536 parts in both
 * directions. A bad character is flagged but does not discard the number: Read still stores what
 * it could make out, so callers must look at the flags.
 */
#include "MeasureValue.h"

#include "DateStamp.h"
#include "TextConvert.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace {

// The factor is how many stored steps one unit of a caller's integer is worth. A point is 1/72
// inch, so 368640 / 72 = 5120; a centimetre is 368640 / 2.54, rounded to 145134. The row's
// position is the unit index.
struct UnitRow {
    std::int32_t factor;
    const char* stepText;
    int digits;
    const char* suffix;
    unsigned nameId;
};

constexpr UnitRow kUnits[10] = {
    {256, "1", 0, "", 0},         {368640, ".01in", 2, "in", 4152}, {145134, ".05cm", 2, "cm", 4153}, {61440, ".05pc", 2, "pc", 4154},
    {5120, "1pt", 0, "pt", 4155}, {10000, "1", 4, "", 0},           {1000, ".1", 3, "", 0},           {100, ".01", 2, "", 0},
    {10, ".001", 1, "", 0},       {1, ".0001", 0, "", 0},
};

// Text of a number unit is read and shown in whole ones, whatever the unit; the row's own factor
// serves SetFromInt and ToInt. In unit 7 the integer 125 is stored as 12500 and shown as 1.25.
constexpr std::int32_t kNumberScale = 10000;

// The bounds test lets callers look past the end of the text.
bool LowerIs(const std::string& s, std::size_t i, char c) { return i < s.size() && s[i] == c; }

// Compares s from i with word ignoring case; true when all of word is there.
bool NoCaseAt(const std::string& s, std::size_t i, const char* word)
{
    for (std::size_t k = 0; word[k] != '\0'; ++k, ++i) {
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != word[k]) return false;
    }
    return true;
}

// A unit name starting at i: its unit (0 when none) and its length.
int ReadUnitName(const std::string& s, std::size_t i, std::size_t& length)
{
    length = 0;
    int unit = 0;
    const char c = s[i];
    if (c == 'b' && LowerIs(s, i + 1, 'p')) {
        unit = 4, length = 2;
    } else if (c == 'p') {
        if (LowerIs(s, i + 1, 't')) unit = 4, length = 2;
        else if (NoCaseAt(s, i + 1, "oints")) unit = 4, length = 6;
        else if (LowerIs(s, i + 1, 'c')) unit = 3, length = 2;
        else if (NoCaseAt(s, i + 1, "icas")) unit = 3, length = 5;
    } else if (c == 'c') {
        if (LowerIs(s, i + 1, 'm')) unit = 2, length = 2;
        else if (LowerIs(s, i + 1, 'e') && NoCaseAt(s, i + 2, "ntimeters")) unit = 2, length = 11;
    } else if (c == 'i' && LowerIs(s, i + 1, 'n')) {
        unit = 1, length = NoCaseAt(s, i + 2, "ches") ? 6 : 2;
    }
    // A closing dot belongs to the name, so "5 in." raises no flag.
    if (unit != 0 && i + length < s.size() && s[i + length] == '.') ++length;
    return unit;
}

std::int32_t Saturate(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Holds for n up to 9; 10 to the 10th no longer fits 32 bits. Format caps its digits for this
// reason, and Read passes at most 5.
std::int32_t Pow10(int n)
{
    std::int32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

std::int32_t MeasureValue::Factor(int unit) { return kUnits[NormalUnit(unit)].factor; }
const char* MeasureValue::DefaultStepText(int unit) { return kUnits[NormalUnit(unit)].stepText; }
int MeasureValue::DefaultDigits(int unit) { return kUnits[NormalUnit(unit)].digits; }
const char* MeasureValue::ShortSuffix(int unit) { return kUnits[NormalUnit(unit)].suffix; }
unsigned MeasureValue::LongNameStringId(int unit) { return kUnits[NormalUnit(unit)].nameId; }

std::string UnitLongName(int unit)
{
    const unsigned id = MeasureValue::LongNameStringId(unit);
    if (id == 0) return {};
    TextString text;
    if (!LoadResText(text, id)) return {};
    return text.str();
}

MeasureValue::MeasureValue(const std::string& text, int& unit) { ParseWithUnits(text, unit); }

void MeasureValue::SetFromInt(std::int32_t n, int unit)
{
    isNumber = IsNumberUnit(unit) ? 1 : 0;
    value = Saturate(static_cast<std::int64_t>(n) * Factor(unit));
}

// Adds half a factor away from zero before the division, which truncates: 384 in twips gives (384
// + 128) / 256 = 2, and -384 gives -2. The 64-bit copy keeps that addition from overflowing near
// the ends of the range.
std::int32_t MeasureValue::ToInt(int unit) const
{
    const std::int64_t factor = Factor(unit);
    const std::int64_t v = value;
    return static_cast<std::int32_t>((v >= 0 ? v + factor / 2 : v - factor / 2) / factor);
}

std::uint16_t MeasureValue::Parse(const std::string& text, int unit) { return Read(text, unit, false); }

std::uint16_t MeasureValue::ParseWithUnits(const std::string& text, int& unit) { return Read(text, unit, true); }

std::uint16_t MeasureValue::Read(const std::string& input, int& unit, bool withUnits)
{
    // Trim white space at both ends.
    std::size_t begin = 0, end = input.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(input[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(input[end - 1]))) --end;
    const std::string s = input.substr(begin, end - begin);

    // Stays 0 until a minus, point or digit is met, so it also tells whether the number has begun.
    // Text without a number is multiplied by this 0 at the end and gives 0.
    int sign = 0;
    std::int64_t integer = 0;
    std::int32_t fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    std::uint16_t flags = 0;
    int foundUnit = 0;

    auto readUnit = [&](std::size_t i) {
        // Reading stops at a unit name in any case.
        std::size_t length = 0;
        // A unit name has at least two characters, hence the test for one more. When units are not
        // accepted foundUnit stays 0, so "5pt" is flagged but still gives 5.
        if (withUnits && i + 1 < s.size()) foundUnit = ReadUnitName(s, i, length);
        if (foundUnit == 0 || i + length < s.size()) flags |= MeasureFlags::kBadChar;
    };

    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 32 || c > 127) break;
        if (c == ' ') {
            // After trimming, a space before the number can only follow a flagged character, as in
            // "$ 5". Once the number has begun, a space ends it and just a unit may follow: "5 3"
            // is flagged and gives 5.
            if (sign == 0) continue;
            while (i < s.size() && s[i] == ' ') ++i;
            if (i < s.size()) readUnit(i);
            break;
        }
        if (c == '-') {
            if (sign == 0) {
                sign = -1;
                flags |= MeasureFlags::kMinus;
            } else {
                flags |= MeasureFlags::kBadChar;
            }
        } else if (c == '.') {
            if (!inFraction) {
                flags |= MeasureFlags::kPoint;
                if (sign == 0) sign = 1;
                inFraction = true;
            } else {
                flags |= MeasureFlags::kBadChar;
            }
        } else if (c >= '0' && c <= '9') {
            if (sign == 0) sign = 1;
            const int digit = c - '0';
            if (!inFraction) {
                // Far beyond any 32-bit amount: keep the integer bounded so
                // that a long run of digits saturates instead of wrapping.
                if (integer < (std::int64_t{1} << 40)) integer = integer * 10 + digit;
            } else if (fractionDigits < 4 || (fractionDigits == 4 && digit < 5)) {
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                // A fifth digit of 5 or more rounds at the fourth decimal.
                fraction += 1;
                // Five digits now count as read, which shuts out later ones, and the factor of ten
                // keeps the numerator in step: .12345 becomes 1235, then 12350 over 100000.
                fractionDigits = 5;
                fraction *= 10;
            }
        } else if (c == 'b' || c == 'c' || c == 'i' || c == 'p') {
            if (sign == 0) {
                flags |= MeasureFlags::kBadChar;
                continue;
            }
            readUnit(i);
            break;
        } else {
            flags |= MeasureFlags::kBadChar;
        }
    }

    // The caller's unit changes only when the text named one.
    if (foundUnit != 0) unit = foundUnit;
    const int u = NormalUnit(unit);
    isNumber = u >= 5 ? 1 : 0;
    const std::int32_t factor = u >= 5 ? kNumberScale : Factor(u);
    // "1.5in" has fraction 5 with one digit: 5 * 65536 / 10 = 32768, which is 184320 of an inch's
    // 368640, so the amount is 552960. The bound on the integer part keeps its product with the
    // factor within 64 bits.
    const std::int32_t f16 = MulDivRound(fraction, 65536, Pow10(fractionDigits));
    const std::int64_t amount = integer * factor + MulDivRound(f16, factor, 65536);
    value = Saturate(amount * sign);
    return flags;
}

void MeasureValue::Format(std::string& text, int unit, int digits) const
{
    text.clear();
    const int u = NormalUnit(unit);
    std::int32_t factor = Factor(u);
    if (u >= 5) {
        factor = kNumberScale;
        // A number shows at least the decimals its unit implies, two in unit 7, so none are
        // hidden.
        if (digits < u - 5) digits = u - 5;
    }
    // In 64 bits even the lowest 32-bit value can be negated.
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        text += '-';
        magnitude = -magnitude;
    }
    std::int64_t integer = magnitude / factor;
    const std::int32_t f16 = MulDivRound(static_cast<std::int32_t>(magnitude % factor), 65536, factor);
    if (digits > 0) {
        if (digits > 9) digits = 9;
        const std::int64_t p = Pow10(digits);
        std::int64_t f = (static_cast<std::int64_t>(f16) * p + 32768) / 65536;
        // Rounding can fill the fraction: 19990 in unit 5 with two digits gives f = 100, which
        // carries over to make "2.00" instead of "1.100".
        while (f >= p) {
            f -= p;
            ++integer;
        }
        std::string fractionText = std::to_string(f);
        text += std::to_string(integer);
        text += '.';
        // Restores leading zeros: f = 5 with two digits must read "05".
        text.append(static_cast<std::size_t>(digits) - fractionText.size(), '0');
        text += fractionText;
    } else {
        if (f16 > 32768) ++integer;
        text += std::to_string(integer);
    }
}

void MeasureValue::FormatWithUnit(std::string& text, int unit, int digits) const
{
    Format(text, unit, digits);
    const int u = NormalUnit(unit);
    if (u >= 1 && u <= 4) text += ShortSuffix(u);
}

void MeasureValue::FormatWithUnitName(std::string& text, int unit, int digits) const
{
    Format(text, unit, digits);
    const int u = NormalUnit(unit);
    if (u >= 1 && u <= 4) {
        text += ' ';
        text += UnitLongName(u);
    }
}

std::int32_t MeasureValue::QuantizeToDigits(int digits, int unit)
{
    const int u = NormalUnit(unit);
    std::int32_t factor = Factor(u);
    if (u > 5) {
        if (digits < u - 5) digits = u - 5;
        factor = kNumberScale;
    }
    std::int32_t p = 1;
    for (int i = 0; i < digits && p <= 32768; ++i) p *= 10;
    const std::int32_t count = MulDivRound(value, p, factor);
    value = MulDivRound(count, factor, p);
    return count;
}

void MeasureValue::RoundToMultiple(const MeasureValue& step, int direction)
{
    if (!SameKind(step) || step.value == 0) return;
    // The step's sign is dropped, so direction alone decides which way to go.
    const std::int64_t s = step.value < 0 ? -static_cast<std::int64_t>(step.value) : step.value;
    std::int64_t q = value / s;
    const std::int64_t r = value % s;
    // Division truncates toward zero, so a positive remainder needs a step to go up and a negative
    // one a step to go down. With step 5, 7 goes up to 10 and -7 goes up to -5, where truncation
    // already left it.
    if (direction > 0) {
        if (r > 0) ++q;
    } else if (direction < 0) {
        if (r < 0) --q;
    } else if (2 * (r < 0 ? -r : r) >= s) {
        q += r < 0 ? -1 : 1;
    }
    // The multiple may lie just past the 32-bit range, so it is clamped.
    value = Saturate(q * s);
}
