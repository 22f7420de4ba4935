/*
 * Checks a timestamp of whole seconds since 1970 against calendar fields, system and file times
 * and formatted text, then the integer and fixed-point arithmetic helpers. FromFields and Format
 * are checked against each other, so that test does not depend on the time zone, while the UTC
 * conversions use one known instant. The arithmetic tests are mostly tables of inputs and results.
 * Sines, logarithms and powers are 16.16 fixed point, where 65536 stands for 1.0.
 */
#include "DateStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TextString.h"

TEST(DateStampTest, LocalFieldsRoundTripThroughFormat)
{
    DateStamp d = DateStamp::FromFields(2021, 3, 14, 15, 9, 26);
    EXPECT_GT(d.GetValue(), 0);
    TextString text;
    ASSERT_TRUE(d.Format(text, "%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(text, "2021-03-14 15:09:26");

    lwp::SYSTEMTIME st{};
    st.wYear = 2021;
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 15;
    st.wMinute = 9;
    st.wSecond = 26;
    // Milliseconds are dropped, not rounded: 999 still gives the same second.
    st.wMilliseconds = 999;
    EXPECT_EQ(DateStamp(st), d);
    // A year the stamp cannot hold yields the value 0.
    st.wYear = 1899;
    EXPECT_EQ(DateStamp(st).GetValue(), 0);
}

TEST(DateStampTest, UtcConversions)
{
    // 2001-09-09 01:46:40 UTC, a Sunday.
    DateStamp d(1000000000);
    lwp::SYSTEMTIME st;
    ASSERT_TRUE(d.ToSystemTime(st));
    EXPECT_EQ(st.wYear, 2001);
    EXPECT_EQ(st.wMonth, 9);
    EXPECT_EQ(st.wDay, 9);
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(st.wHour, 1);
    EXPECT_EQ(st.wMinute, 46);
    EXPECT_EQ(st.wSecond, 40);
    EXPECT_EQ(st.wMilliseconds, 0);

    struct tm mine;
    // With a struct from the caller, ToTm fills it and returns its address; with null it returns a
    // struct it supplies itself.
    ASSERT_EQ(d.ToTm(&mine), &mine);
    // tm_year counts from 1900, so 2001 is 101.
    EXPECT_EQ(mine.tm_year, 101);
    struct tm* shared = d.ToTm(nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->tm_mday, 9);

    lwp::FILETIME ft;
    ASSERT_TRUE(d.ToFileTime(ft));
    EXPECT_EQ(lwp::FileTimeToTicks(ft), lwp::kFileTimeUnixEpoch + 1000000000ull * lwp::kFileTimeTicksPerSecond);
    // A file time goes through local time and back to the same instant.
    EXPECT_EQ(DateStamp::FromFileTime(ft), d);

    DateStamp now = DateStamp::Now();
    // The clock cannot be predicted, so a lower bound in 2020 has to do.
    EXPECT_GT(now.GetValue(), 1600000000);
}

TEST(DateStampTest, FormatLimit)
{
    DateStamp d(0);
    TextString text("stale");
    // The text has no conversions, so its length is the output length: 127 characters fit and 128
    // do not. A failed call clears the target instead of leaving "stale".
    EXPECT_TRUE(d.Format(text, std::string(127, 'x').c_str()));
    EXPECT_EQ(text.GetLength(), 127);
    EXPECT_FALSE(d.Format(text, std::string(128, 'x').c_str()));
    EXPECT_TRUE(text.IsEmpty());
    text = "stale";
    EXPECT_FALSE(d.Format(text, nullptr));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(ScaledArithmeticTest, MulDivRound)
{
    // Computes a * b / c to the nearest integer with halves away from zero: 5 * 1 / 2 = 2.5 gives
    // 3, and -2.5 gives -3. A zero divisor and a quotient that does not fit both give 0, so a
    // caller cannot tell them from a true 0 by the result.
    struct Case {
        std::int32_t a, b, c, expected;
    } cases[] = {
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, -2, -3},
        {7, 3, 0, 0},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {1440, 96, 72, 1920},
        {100000, 300000, 200000, 150000},  // general path, 64-bit product
        {-100000, 300000, -200000, 150000},
        {1 << 30, 1, 1, 0},  // fast path: quotient reaches 2^30
        {(1 << 30) - 1, 1, 1, (1 << 30) - 1},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {0x7FFFFFFF, 0x7FFFFFFF, 1, 0},  // quotient beyond 32 bits
        {70000, 70000, 2, 0},  // fits 32 unsigned bits, not the result
        {-70000, 70000, 3, -1633333333},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ScaledArithmeticTest, Quantize)
{
    // Rounds to the nearest multiple of 20, halves away from zero: 9 goes to 0, 10 to 20 and -10
    // to -20.
    struct Case {
        std::int32_t a, expected;
    } nearest[] = {{0, 0}, {9, 0}, {10, 20}, {29, 20}, {31, 40}, {-10, -20}, {-9, 0}};
    for (const Case& c : nearest) EXPECT_EQ(QuantizeScaled(c.a, 20, 1), c.expected) << c.a;
    // A zero in either scale argument returns the value unchanged instead of dividing by it.
    EXPECT_EQ(QuantizeScaled(17, 0, 3), 17);
    EXPECT_EQ(QuantizeScaled(17, 3, 0), 17);

    // a * c / b = 0.3, -0.3, -1.3, 1.3 and exactly 2.
    struct Outward {
        // Results are not symmetric near zero: 0.3 goes up to one step of 10 while -0.3 goes to 0.
        // Beyond one step both signs move outward, so 1.3 and -1.3 give 20 and -20, and an exact 2
        // stays.
        std::int32_t a, expected;
    } outward[] = {{3, 10}, {-3, 0}, {-13, -20}, {13, 20}, {20, 20}};
    for (const Outward& c : outward) EXPECT_EQ(QuantizeScaledOutward(c.a, 10, 1), c.expected) << c.a;
    EXPECT_EQ(QuantizeScaledOutward(5, 0, 1), 5);
}

TEST(ScaledArithmeticTest, WideProductAndRoot)
{
    std::int32_t high;
    std::uint32_t low;
    // The 64-bit product is split into a signed high and an unsigned low half: -6 is
    // 0xFFFFFFFF:FFFFFFFA, so the high half reads -1.
    MulWide(-2, 3, high, low);
    EXPECT_EQ(high, -1);
    EXPECT_EQ(low, 0xFFFFFFFAu);
    MulWide(0x10000, 0x10000, high, low);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0u);

    // The root is rounded down, as 99 gives 9. The pair {1, 0} is 2^32, whose root is 65536.
    struct Case {
        std::uint32_t high, low, root;
    } cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 3, 1}, {0, 4, 2}, {1, 0, 65536}, {0, 99, 9}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0xFFFFFFFF, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(SqrtWide(c.high, c.low), c.root) << c.high << ":" << c.low;
}

TEST(ScaledArithmeticTest, SineAndCosine)
{
    // Angles outside 0 to 90 degrees are folded back: 210 gives minus the sine of 30, and 390 the
    // sine of 30.
    struct Case {
        std::int16_t degrees;
        std::uint16_t minutes;
        std::int32_t sine;
    } cases[] = {
        {30, 0, 32768}, {-30, 0, -32768}, {210, 0, -32768}, {90, 0, 65536},   {0, 0, 0},
        {180, 0, 0},    {150, 0, 32768},  {390, 0, 32768},  {-90, 0, -65536}, {45, 0, 46341},
    };
    for (const Case& c : cases) EXPECT_EQ(SinFixed(c.degrees, c.minutes), c.sine) << c.degrees << "d" << c.minutes;
    EXPECT_EQ(CosFixed(0, 0), 65536);
    EXPECT_EQ(CosFixed(60, 0), 32768);
    // cos(59d30) equals sin(90d - 59d30) = sin(30d30).
    EXPECT_EQ(CosFixed(59, 30), SinFixed(30, 30));

    // Between the table points the interpolation stays close to the sine,
    // near 90 degrees included, where the window meets the end of the table.
    for (int t = 0; t <= 5400; t += 7) {
        const double exact = std::sin(t / 60.0 * M_PI / 180.0) * 65536.0;
        EXPECT_NEAR(SinFixed(static_cast<std::int16_t>(t / 60), static_cast<std::uint16_t>(t % 60)), exact, 20.0) << t << " minutes";
    }
}

TEST(ScaledArithmeticTest, LogarithmAndPower)
{
    const std::int32_t one = 65536;
    EXPECT_EQ(Log10Fixed(one), 0);
    EXPECT_EQ(Log10Fixed(100 * one), 2 * one);
    EXPECT_EQ(Log10Fixed(2 * one), 19728);
    EXPECT_NEAR(Log10Fixed(one / 10), -one, 8);  // 6553 is just below 0.1
    EXPECT_EQ(Log10Fixed(-5), 0x7FFF);
    EXPECT_EQ(Log10Fixed(0), 0x7FFF);
    EXPECT_NEAR(Log10Fixed(7 * one), std::log10(7.0) * one, 40);

    EXPECT_EQ(Pow10Fixed(one / 2), 207243);
    EXPECT_EQ(Pow10Fixed(0), one);
    EXPECT_EQ(Pow10Fixed(5 * one / 2), 100 * 207243);
    // 10^4 is the largest power returned as such; one unit more saturates, and below -5 the result
    // is 0.
    EXPECT_EQ(Pow10Fixed(4 * one), 10000 * one);
    EXPECT_EQ(Pow10Fixed(4 * one + 1), 0x7FFFFFFF);
    EXPECT_EQ(Pow10Fixed(-5 * one - 1), 0);
    EXPECT_EQ(Pow10Fixed(-one), one / 10 + 1);  // 6553.6 rounded
    EXPECT_NEAR(Pow10Fixed(one / 2 - one), std::pow(10.0, -0.5) * one, 2);
    EXPECT_NEAR(Pow10Fixed(one * 3 / 10), std::pow(10.0, 0.3) * one, 40);

    const std::int32_t xs[3] = {0, 10, 20};
    const std::int32_t ys[3] = {0, 100, 400};  // y = x * x
    // Three points fix a parabola, so 15 gives exactly 225. Without points the result is 0.
    EXPECT_EQ(LagrangeInterpolate(15, 3, xs, ys), 225);
    EXPECT_EQ(LagrangeInterpolate(5, 0, xs, ys), 0);
}
