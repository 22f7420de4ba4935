/*
 * Checks a measurement held as a whole number of fine units, either a length at 368640 to the inch
 * or a plain number at 10000 to one. Units 0 to 4 are lengths and units 5 to 9 are numbers with
 * unit - 5 implied decimals. The tests fill a value from text, from an integer or directly in fine
 * units, then look at the stored value, its kind and what it gives back as text or as an integer.
 * Most run over a table of cases, so a new rule is usually one more row.
 */
#include "MeasureValue.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Fine units per unit, computed independently of the table in the code.
double ExactFactor(int unit)
{
    // Unit 0 comes to 256 fine units, unit 3 to 61440 and unit 4 to 5120. Only unit 2 has a factor
    // that is not whole, about 145133.86, which is why the reading test allows for rounding.
    switch (unit) {
    case 0: return 368640.0 / 1440;
    case 1: return 368640.0;
    case 2: return 368640.0 / 2.54;
    case 3: return 368640.0 / 6;
    case 4: return 368640.0 / 72;
    default: return 10000.0;  // numbers are read and written at 1/10000
    }
}

// For units 6 to 9 the amount is still the number as written, not the integer with implied
// decimals: "0.05" in unit 7 is 0.05 here, not 5.
struct ReadCase {
    int unit;
    const char* text;
    double amount;  // in the unit
    int digits;
    const char* formatted;  // Format(unit, digits) of the value read
};

// Every unit read from text, checked against the exact scale, and written
// back with its default digits.
TEST(MeasureValue, EveryUnitReadsAndWrites)
{
    // The digits are a minimum for number units: unit 8 asked for 1 digit still shows the three of
    // "1.234". The row -12.5 with no digits gives "-12", whereas ToInt takes halves away from
    // zero, so the two roundings must not be merged.
    const ReadCase cases[] = {
        {0, "1440", 1440, 0, "1440"}, {0, "-7", -7, 0, "-7"},          {1, "1.25", 1.25, 2, "1.25"},    {1, "22", 22, 2, "22.00"},
        {2, "2.54", 2.54, 2, "2.54"}, {2, "-0.05", -0.05, 2, "-0.05"}, {3, "6", 6, 2, "6.00"},          {3, "0.5", 0.5, 2, "0.50"},
        {4, "72", 72, 0, "72"},       {4, "10.5", 10.5, 1, "10.5"},    {5, "3", 3, 4, "3.0000"},        {5, "-12.5", -12.5, 0, "-12"},
        {6, "0.3", 0.3, 3, "0.300"},  {7, "0.05", 0.05, 2, "0.05"},    {8, "1.234", 1.234, 1, "1.234"}, {9, "0.0003", 0.0003, 0, "0.0003"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in unit " + std::to_string(c.unit));
        MeasureValue v;
        // The result is masked because a minus or a point also sets a flag, so "-7" and "1.25"
        // return non-zero without being bad input.
        EXPECT_EQ(v.Parse(c.text, c.unit) & MeasureFlags::kBadChar, 0);
        EXPECT_EQ(v.isNumber, c.unit >= 5 ? 1 : 0);
        const double expected = c.amount * ExactFactor(c.unit);
        // The stored value is whole, so it can miss the exact product by a fraction: -0.05 in unit
        // 2 is about -7256.69 fine units.
        EXPECT_LE(std::fabs(v.value - expected), 1.0) << v.value;
        EXPECT_EQ(v.Formatted(c.unit, c.digits), c.formatted);
    }
}

// A value written with a unit's default digits reads back within half a
// shown step, in every unit.
TEST(MeasureValue, RoundTripWithinShownPrecision)
{
    for (int unit = 0; unit <= 9; ++unit) {
        // The later check compares two stored values and never goes back to n. That matters for
        // large counts: 123456 in unit 1 would be 45,510,819,840 fine units, beyond INT32_MAX.
        for (std::int32_t n : {0, 1, 7, 25, 99, 1440, 31680, -250, 123456}) {
            MeasureValue v;
            v.SetFromInt(n, unit);
            const int digits = MeasureValue::DefaultDigits(unit);
            const std::string text = v.Formatted(unit, digits);
            MeasureValue back;
            back.Parse(text, unit);
            int shownDigits = unit >= 5 ? std::max(digits, unit - 5) : digits;
            // One step of the last shown digit, in fine units. With 2 digits unit 1 has a step of
            // 3686.4, so the text may be off by 1843.2, and the extra 1 below covers rounding to
            // whole fine units.
            const double step = (unit >= 5 ? 10000.0 : MeasureValue::Factor(unit)) / std::pow(10, shownDigits);
            EXPECT_LE(std::abs(back.value - v.value), step / 2 + 1) << "unit " << unit << " n " << n << " text " << text;
            EXPECT_EQ(back.isNumber, v.isNumber);
        }
    }
}

// SetFromInt and ToInt count in the unit passed to them, so one value can go in as twips and come
// out as points: 1440 in unit 0 is 368640 fine units, which is 72 in unit 4.
TEST(MeasureValue, IntegersInCallerScale)
{
    MeasureValue twips;
    twips.SetFromInt(1440, 0);
    EXPECT_EQ(twips.Formatted(2, 2), "2.54");
    EXPECT_EQ(twips.Formatted(4, 0), "72");
    EXPECT_EQ(twips.Formatted(1, 3), "1.000");
    EXPECT_EQ(twips.ToInt(0), 1440);
    EXPECT_EQ(twips.ToInt(4), 72);

    MeasureValue hundredths;
    hundredths.SetFromInt(5, 7);
    EXPECT_EQ(hundredths.isNumber, 1);
    // Unit 7 implies two decimals, so 5 means 0.05, and 0.05 * 10000 is 500.
    EXPECT_EQ(hundredths.value, 500);
    EXPECT_EQ(hundredths.Formatted(7, 0), "0.05") << "a number unit shows at least its implied decimals";
    EXPECT_EQ(hundredths.ToInt(7), 5);
    EXPECT_EQ(hundredths.ToInt(5), 0);
    // -5 hundredths are -0.5 tenths, exactly a half, so this row separates rounding away from zero
    // from rounding up.
    hundredths.SetFromInt(-5, 7);
    EXPECT_EQ(hundredths.ToInt(6), -1) << "halves round away from zero";
}

TEST(MeasureValue, SuffixesAndLongNames)
{
    controls_test::Qt();
    MeasureValue inch;
    inch.SetFromInt(1440, 0);
    std::string text;
    // Indexed by unit. Unit 0 has no suffix, so its text is the bare number.
    const char* suffixes[] = {"", "in", "cm", "pc", "pt"};
    for (int unit = 0; unit <= 4; ++unit) {
        inch.FormatWithUnit(text, unit, 2);
        EXPECT_EQ(text, inch.Formatted(unit, 2) + suffixes[unit]);
    }
    inch.FormatWithUnit(text, 1, 2);
    EXPECT_EQ(text, "1.00in");
    inch.FormatWithUnitName(text, 1, 2);
    EXPECT_EQ(text, "1.00 inches");
    inch.FormatWithUnitName(text, 4, 0);
    EXPECT_EQ(text, "72 points");
    // This constructor takes fine units as they are, unlike SetFromInt: 300 / 10000 is 0.03.
    MeasureValue(300, true).FormatWithUnitName(text, 7, 2);
    EXPECT_EQ(text, "0.03") << "numbers have no unit name";
}

struct UnitNameCase {
    const char* text;
    int unit;  // unit found (the caller's 5 stays when none)
    std::uint16_t flags;
};

TEST(MeasureValue, UnitNamesInText)
{
    // The rows fix how a name is matched. Short names must be lower case ("12Cm" fails), while
    // long ones need only a lower-case first letter ("12pOINTS" passes, "12INCHES" does not). One
    // closing point is accepted, but anything after it or after the name is a bad character, and
    // the unit already found is still reported, as in "12cm.5".
    const UnitNameCase cases[] = {
        {"12cm", 2, 0},    {"12 cm", 2, 0},    {"12   cm", 2, 0},   {"12centimeters", 2, 0}, {"12ceNTIMETERS", 2, 0},
        {"12cm.", 2, 0},   {"12in", 1, 0},     {"12inches", 1, 0},  {"12INCHES", 5, 0x10},   {"12pt", 4, 0},
        {"12bp", 4, 0},    {"12points", 4, 0}, {"12pOINTS", 4, 0},  {"12pc", 3, 0},          {"12picas", 3, 0},
        {"12Cm", 5, 0x10}, {"12 c", 5, 0x10},  {"12cm.5", 2, 0x10}, {"cm12", 5, 0x10},       {"12cM", 5, 0x10},
        {"12mm", 5, 0x10}, {"12cmx", 2, 0x10}, {"12c", 5, 0x10},
    };
    for (const UnitNameCase& c : cases) {
        SCOPED_TRACE(c.text);
        int unit = 5;
        MeasureValue v;
        EXPECT_EQ(v.ParseWithUnits(c.text, unit), c.flags);
        EXPECT_EQ(unit, c.unit);
        // Amounts are compared only for clean input. The caller's unit 5 is a number unit, so
        // isNumber being 0 shows that the name found turned the value into a length.
        if (c.flags == 0) {
            EXPECT_EQ(v.isNumber, 0);
            EXPECT_EQ(v.ToInt(c.unit), 12);
        }
    }
    // Without unit names a unit is a bad character.
    MeasureValue v;
    EXPECT_EQ(v.Parse("12cm", 2), MeasureFlags::kBadChar);
    // The constructor writes the unit it finds back into the caller's variable, here changing 0 to
    // 2. 2.54 cm is one inch, hence 1440 twips.
    int unit = 0;
    MeasureValue constructed("2.54cm", unit);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(constructed.ToInt(0), 1440);
}

// The flag bits add up: 0x01 for a minus, 0x02 for a point and 0x10 for a bad character, so "-1.5"
// gives 0x03.
struct FlagCase {
    const char* text;
    std::uint16_t flags;
    double amount;  // in whole numbers (unit 5)
};

TEST(MeasureValue, InputFlags)
{
    // Bad characters are flagged and skipped, and reading goes on: "4x2" is 42 and "1.2.3" is
    // 1.23. A minus counts as a sign only before the digits, so "1-" stays positive. A control
    // character ends the text without a flag. Its literal is split because the 9 would otherwise
    // belong to the hex escape.
    const FlagCase cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"-1.5", 0x03, -1.5},
        {"1-", 0x10, 1},
        {"--1", 0x11, -1},
        {"1.2.3", 0x12, 1.23},
        {" 42 ", 0, 42},
        {".5", 0x02, 0.5},
        {"4x2", 0x10, 42},
        {"1.23456", 0x02, 1.2346},
        {"1.23454", 0x02, 1.2345},
        {"7\x01"
         "9",
         0, 7},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.text);
        MeasureValue v;
        EXPECT_EQ(v.Parse(c.text, 5), c.flags);
        EXPECT_NEAR(v.value, c.amount * 10000, 1.0);
    }
}

TEST(MeasureValue, HugeTextSaturatesInsteadOfWrapping)
{
    // The same object is parsed three times, so this also shows that a parse leaves nothing
    // behind: after INT32_MIN, text without digits gives 0.
    MeasureValue v;
    EXPECT_EQ(v.Parse(std::string(10000, '9'), 4), 0);
    EXPECT_EQ(v.value, INT32_MAX);
    EXPECT_EQ(v.Parse("-" + std::string(10000, '9'), 4), MeasureFlags::kMinus);
    EXPECT_EQ(v.value, INT32_MIN);
    EXPECT_EQ(v.Parse(std::string(10000, 'x'), 4), MeasureFlags::kBadChar);
    EXPECT_EQ(v.value, 0);
}

TEST(MeasureValue, QuantizeAndRoundToMultiple)
{
    MeasureValue v;
    // 1441 * 256 is 368896 fine units, or 1.0007 inches. At two digits that is 100 hundredths, and
    // the value itself moves to exactly 368640.
    v.SetFromInt(1441, 0);  // 1.0007 in
    EXPECT_EQ(v.QuantizeToDigits(2, 1), 100);
    EXPECT_EQ(v.value, 368640);
    MeasureValue n(3049, true);  // 0.3049
    EXPECT_EQ(n.QuantizeToDigits(0, 7), 30) << "number units show at least unit - 5 decimals";
    EXPECT_EQ(n.value, 3000);

    struct Case {
        std::int32_t value;
        int direction;
        std::int32_t result;
    };
    // Direction 1 goes to the next multiple above and -1 to the one below, by sign and not by
    // size, so -3000 goes up to -2500. Direction 0 takes the nearest, with halves away from zero:
    // 3750 lies midway and becomes 5000, -3750 becomes -5000. An exact multiple stays.
    const Case cases[] = {
        {3000, 1, 5000},   {3000, -1, 2500},   {3000, 0, 2500},   {3750, 0, 5000},
        {-3000, 1, -2500}, {-3000, -1, -5000}, {-3750, 0, -5000}, {5000, 1, 5000},
    };
    const MeasureValue step(2500, true);
    for (const Case& c : cases) {
        MeasureValue x(c.value, true);
        x.RoundToMultiple(step, c.direction);
        EXPECT_EQ(x.value, c.result) << c.value << " dir " << c.direction;
    }
    MeasureValue length(3000, false);
    length.RoundToMultiple(step, 1);
    EXPECT_EQ(length.value, 3000) << "a step of another kind changes nothing";
}

TEST(MeasureValue, UnitsOutsideTheTableCountAsTwips)
{
    MeasureValue v;
    v.SetFromInt(3, 42);
    // 3 twips at 256 fine units each.
    EXPECT_EQ(v.value, 768);
    EXPECT_EQ(v.isNumber, 0);
    EXPECT_EQ(v.Formatted(-1, 0), "3");
}

}  // namespace
