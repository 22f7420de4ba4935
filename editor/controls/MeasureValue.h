// Lengths and plain numbers typed into dialog fields, held as scaled
// integers: a length in 1/368640 inch, a number in 1/10000.
//
// Units (index 0 to 9; any other index counts as 0): 0 twip, 1 inch,
// 2 centimetre, 3 pica, 4 point (all lengths on one scale), 5 to 9 plain
// numbers whose callers' integers carry 0 to 4 implied decimals.
#pragma once

#include <cstdint>
#include <string>

namespace MeasureFlags {
inline constexpr std::uint16_t kMinus = 0x01;  // a minus sign was typed
inline constexpr std::uint16_t kPoint = 0x02;  // a decimal point was typed
inline constexpr std::uint16_t kAboveMax = 0x04;  // above the maximum
inline constexpr std::uint16_t kBelowMin = 0x08;  // below the minimum
inline constexpr std::uint16_t kBadChar = 0x10;  // not part of a number
}  // namespace MeasureFlags

struct MeasureValue {
    std::int32_t value = 0;
    std::uint8_t isNumber = 0;

    MeasureValue() = default;
    MeasureValue(std::int32_t amount, bool number) : value(amount), isNumber(number ? 1 : 0) {}
    // Zeroes both fields and reads text with unit names.
    MeasureValue(const std::string& text, int& unit);

    // The unit table.
    static int NormalUnit(int unit) { return unit < 0 || unit > 9 ? 0 : unit; }
    static bool IsNumberUnit(int unit) { return NormalUnit(unit) >= 5; }
    static std::int32_t Factor(int unit);
    static const char* DefaultStepText(int unit);
    static int DefaultDigits(int unit);
    static const char* ShortSuffix(int unit);  // "" for units without one
    static unsigned LongNameStringId(int unit);  // 0 for units without one

    void SetFromInt(std::int32_t n, int unit);
    std::int32_t ToInt(int unit) const;

    // Both return the input flags found (kMinus, kPoint, kBadChar).
    std::uint16_t Parse(const std::string& text, int unit);
    std::uint16_t ParseWithUnits(const std::string& text, int& unit);

    void Format(std::string& text, int unit, int digits) const;
    void FormatWithUnit(std::string& text, int unit, int digits) const;
    void FormatWithUnitName(std::string& text, int unit, int digits) const;
    std::string Formatted(int unit, int digits) const
    {
        std::string text;
        Format(text, unit, digits);
        return text;
    }

    // Rounds the value to the precision shown with digits decimals in unit;
    // returns the count of shown steps.
    std::int32_t QuantizeToDigits(int digits, int unit);
    // Rounds to a multiple of step: +1 up, -1 down, 0 nearest (halves away
    // from zero). Nothing happens when the kinds differ or the step is 0.
    void RoundToMultiple(const MeasureValue& step, int direction);

    bool SameKind(const MeasureValue& other) const { return isNumber == other.isNumber; }
    bool operator==(const MeasureValue& other) const = default;

private:
    std::uint16_t Read(const std::string& text, int& unit, bool withUnits);
};

// The long name of a length unit (string 4152 to 4155); empty for others.
std::string UnitLongName(int unit);
