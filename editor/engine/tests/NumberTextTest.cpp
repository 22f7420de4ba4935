// Decimal number text: parsing, exact sums and differences, formatting
// with a digit limit, fixed-point conversions and ranges.
#include <gtest/gtest.h>

#include "NumberText.h"

namespace {

// Exercises decimal numbers held as a digit string with a power-of-ten exponent and a sign. Text
// and Made are the shared helpers: Made builds a number from digits and an exponent shift, and
// Text formats one into a string that can be compared. The tests cover parsing, formatting, sums
// and differences, and then conversions to 16.16 fixed point, where the upper 16 bits hold the
// integer part.
std::string Text(const NumberText& n, int digits = 16, bool keepAll = false)
{
    TextString out;
    n.Format(out, digits, keepAll);
    return out.c_str();
}

NumberText Made(const char* digits, int exponent)
{
    NumberText n;
    n.SetText(digits);
    n.ShiftExponent(exponent);
    return n;
}

TEST(NumberText, ParsesDigitsExponentAndSign)
{
    NumberText n;
    // The digits are kept as written, zeros included. Four of them follow the point and E2 adds
    // two, so the exponent is -4 + 2 = -2.
    n.SetText("  -0012.3400E2");
    EXPECT_EQ(n.Digits(), "00123400");
    EXPECT_EQ(n.Exponent(), -2);
    EXPECT_TRUE(n.IsNegative());
    // Dropping the two trailing zeros raises the exponent from -2 to 0; the leading zeros go
    // without changing it.
    n.Normalise();
    EXPECT_EQ(n.Digits(), "1234");
    EXPECT_EQ(n.Exponent(), 0);
    n.SetText("12.50");
    EXPECT_EQ(n.Digits(), "1250");
    EXPECT_EQ(n.Exponent(), -2);
}

TEST(NumberText, FormatsWithADigitLimit)
{
    struct Case {
        const char* digits;
        int exponent;
        int limit;
        bool keepAll;
        const char* text;
    };
    // The limit rounds: 1234567 at four digits becomes 1.235E6, and 9999 at two digits carries
    // over into 1.0E4. With keepAll, 5 with exponent 7 is written out in full instead of as 5E7.
    const Case cases[] = {
        {"123", -5, 16, false, "0.00123"},
        {"123", 2, 16, false, "12300"},
        {"1234567", 0, 4, false, "1.235E6"},
        {"9999", 0, 2, false, "1.0E4"},
        {"5", 7, 16, false, "5E7"},
        {"5", 7, 16, true, "50000000"},
        {"1234567890123456", -10, 16, false, "123456.7890123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(Made(c.digits, c.exponent), c.limit, c.keepAll), c.text);
    }
}

TEST(NumberText, AddsAndSubtractsExactly)
{
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
        const char* difference;
    };
    const Case cases[] = {
        {"0.1", "0.2", "0.3", "-0.1"},
        {"999.5", "0.5", "1000", "999"},
        {"-2.25", "1.5", "-0.75", "-3.75"},
        {"7", "7", "14", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        NumberText sum(c.a);
        sum.Add(NumberText(c.b));
        EXPECT_EQ(Text(sum), c.sum);
        NumberText difference(c.a);
        difference.Subtract(NumberText(c.b));
        EXPECT_EQ(Text(difference), c.difference);
    }
    // Equal operands must cancel to a plain "0" without a minus sign.
    NumberText self("3.14");
    self.Subtract(NumberText("3.14"));
    EXPECT_EQ(self.Digits(), "0");
    EXPECT_FALSE(self.IsNegative());
    EXPECT_TRUE(NumberText("-1").Less(NumberText("0.5")));
    EXPECT_FALSE(NumberText().Less(NumberText("1")));
}

TEST(NumberText, FixedPointAndLogarithms)
{
    NumberText n;
    // 0x18000 is 1.5 in 16.16 fixed point, which comes back as 15000 with exponent -4.
    n.SetFixed(0x18000, 0);
    EXPECT_EQ(n.Digits(), "15000");
    EXPECT_EQ(n.Exponent(), -4);
    std::int32_t value = 0;
    EXPECT_EQ(NumberText("123456").ParseDigits(value, 0), 2);
    // The value read is 12345.6: the upper half holds 12345 and the lower half about 0.6 of 65536.
    EXPECT_EQ(value >> 16, 12345);
    EXPECT_NEAR((value & 0xFFFF) / 65536.0, 0.6, 0.001);
    EXPECT_EQ(NumberText().ParseDigits(value, 0), 3);
    NumberText marker;
    // Zero has no logarithm, so the result is a marker: a negative number with exponent 32767.
    NumberText("0").Log10Of(marker);
    EXPECT_EQ(marker.Exponent(), 32767);
    EXPECT_TRUE(marker.IsNegative());
    NumberText log;
    NumberText("1000").Log10Of(log);
    EXPECT_NEAR(log.ToDouble(), 3.0, 1e-4);
    NumberValue range;
    // Both ends lie outside the 16.16 range and are clamped, to -32768 and to 32767 with an empty
    // fraction.
    range.Set("-1E9", "1E9");
    std::int32_t low = 0, high = 0;
    range.GetFixed(low, high);
    EXPECT_EQ(low, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(high, 0x7FFF0000);
    range.Set("1", "3");
    EXPECT_NEAR(range.SpanAsDouble(), 2.0, 1e-3);
}

// The first integerDigits digits (zeros past the end) are the integer
// part, the next four the fraction; the exponent says where that unit is.
TEST(NumberText, ToFixed16ReadsTheLeadingDigits)
{
    struct Case {
        const char* text;
        int integerDigits;
        std::int32_t value;
        int exponent;
    };
    // In the last case, "123456" with three integer digits gives 123, the next four digits are
    // 4560 after padding, and the exponent 3 restores the size: 123.456 times 10^3.
    const Case cases[] = {
        {"15", 3, 150 << 16, -1},  // "15" read as 150 units of 10^-1
        {"-2.5", 1, -((2 << 16) + 32768), 0},  // 2.5000
        {"0.125", 0, (125 * 65536) / 10000, 1},  // digits "0125": all four are the fraction
        {"7", 0, (7000 * 65536) / 10000, 1},
        {"123456", 3, (123 << 16) + (4560 * 65536) / 10000, 3},
    };
    for (const Case& c : cases) {
        std::int32_t value = 0;
        int exponent = 0;
        EXPECT_EQ(NumberText(c.text).ToFixed16(value, exponent, c.integerDigits), 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(exponent, c.exponent) << c.text;
    }
    // Starts at 1 so that the check for 0 below proves an empty number still writes the value.
    std::int32_t value = 1;
    int exponent = 1;
    EXPECT_EQ(NumberText().ToFixed16(value, exponent, 3), 3);
    EXPECT_EQ(value, 0);
}

}  // namespace
