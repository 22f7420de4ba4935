/*
 * Checks the time conversions against instants whose tick counts are known, then against the C
 * library. Round trips go from fields to ticks and back, so an error in either direction shows.
 * The zone tests run in a fixture that sets TZ for the whole process and puts it back afterwards,
 * since the local conversions depend on that shared state.
 */
#include "platform/core/FileTime.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Does not check its values, so that the tests can build invalid records too; wDayOfWeek stays 0.
lwp::SYSTEMTIME Make(int y, int mo, int d, int h, int mi, int s, int ms)
{
    lwp::SYSTEMTIME st;
    st.wYear = static_cast<std::uint16_t>(y);
    st.wMonth = static_cast<std::uint16_t>(mo);
    st.wDay = static_cast<std::uint16_t>(d);
    st.wHour = static_cast<std::uint16_t>(h);
    st.wMinute = static_cast<std::uint16_t>(mi);
    st.wSecond = static_cast<std::uint16_t>(s);
    st.wMilliseconds = static_cast<std::uint16_t>(ms);
    return st;
}

TEST(FileTime, KnownInstantsBothWays)
{
    // dayOfWeek is kept apart from st because the conversion to ticks ignores it, while the way
    // back has to compute it.
    struct Case {
        lwp::SYSTEMTIME st;
        int dayOfWeek;
        std::uint64_t ticks;
    };
    // The cases take in the zero tick, the 1970 epoch, a leap day in a century year and 2^31
    // seconds after 1970, the first value beyond a signed 32-bit time.
    const Case cases[] = {
        {Make(1601, 1, 1, 0, 0, 0, 0), 1, 0},
        {Make(1970, 1, 1, 0, 0, 0, 0), 4, 116444736000000000ull},
        // 951827696 seconds after 1970, plus 789 ms.
        {Make(2000, 2, 29, 12, 34, 56, 789), 2, 116444736000000000ull + 9518276967890000ull},
        {Make(2038, 1, 19, 3, 14, 8, 0), 2, 116444736000000000ull + 21474836480000000ull},
    };
    for (const Case& c : cases) {
        lwp::FILETIME ft;
        ASSERT_TRUE(lwp::SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(lwp::FileTimeToTicks(ft), c.ticks) << c.st.wYear;
        lwp::SYSTEMTIME back;
        ASSERT_TRUE(lwp::FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
    }
}

TEST(FileTime, InvalidFieldsAreRefused)
{
    // Each entry breaks a single rule, so no other check can hide a missing one. 1900 is divisible
    // by 100 but not by 400, hence has no 29 February.
    const lwp::SYSTEMTIME bad[] = {
        Make(1600, 12, 31, 0, 0, 0, 0), Make(1999, 2, 29, 0, 0, 0, 0),   Make(1900, 2, 29, 0, 0, 0, 0), Make(2000, 13, 1, 0, 0, 0, 0),
        Make(2000, 4, 31, 0, 0, 0, 0),  Make(2000, 1, 0, 0, 0, 0, 0),    Make(2000, 1, 1, 24, 0, 0, 0), Make(2000, 1, 1, 0, 60, 0, 0),
        Make(2000, 1, 1, 0, 0, 60, 0),  Make(2000, 1, 1, 0, 0, 0, 1000),
    };
    for (const lwp::SYSTEMTIME& st : bad) {
        // Cleared in each round, or the code left by the round before would satisfy the check.
        lwp::SetLastError(0);
        lwp::FILETIME ft;
        EXPECT_FALSE(lwp::SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_INVALID_PARAMETER);
    }
    // The low half comes first; the high half sets bit 63, which puts the count just past the
    // limit.
    lwp::FILETIME tooLarge{0xFFFFFFFFu, 0x80000000u};
    lwp::SYSTEMTIME st;
    EXPECT_FALSE(lwp::FileTimeToSystemTime(&tooLarge, &st));
}

TEST(FileTime, TimeAndTimespecConversions)
{
    EXPECT_EQ(lwp::FileTimeToTicks(lwp::TimeToFileTime(0)), lwp::kFileTimeUnixEpoch);
    EXPECT_EQ(lwp::FileTimeToTime(lwp::TimeToFileTime(1234567890)), 1234567890);
    // One day before 1970: negative seconds must survive the round trip.
    EXPECT_EQ(lwp::FileTimeToTime(lwp::TimeToFileTime(-86400)), -86400);
    EXPECT_EQ(lwp::FileTimeToTicks(lwp::TimeToFileTime(-20000000000)), 0u);  // before 1601
    // Sub-second parts round down to whole seconds.
    EXPECT_EQ(lwp::FileTimeToTime(lwp::FileTimeFromTicks(lwp::kFileTimeUnixEpoch + 9999999)), 0);

    struct timespec ts {};
    ts.tv_sec = 1000;
    // A multiple of 100 ns, so the round trip is exact; smaller digits would be lost in the ticks.
    ts.tv_nsec = 123456700;
    const lwp::FILETIME ft = lwp::TimespecToFileTime(ts);
    // 1000 s are 10000000000 ticks and 123456700 ns are 1234567 more.
    EXPECT_EQ(lwp::FileTimeToTicks(ft), lwp::kFileTimeUnixEpoch + 10001234567ull);
    const struct timespec back = lwp::FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, 1000);
    EXPECT_EQ(back.tv_nsec, 123456700);
}

TEST(FileTime, NowAgreesWithTheCLibrary)
{
    // std::time may read the kernel's coarse clock, which lags the precise
    // one by up to a tick: around a second's turn it still says the old
    // second. The system clock reads the precise one, as the file time does.
    const auto seconds = [] {
        return static_cast<std::time_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    };
    // The file time is read between two readings of the clock, so the test holds even if the
    // second turns in between.
    const std::time_t before = seconds();
    lwp::FILETIME ft;
    lwp::GetSystemTimeAsFileTime(&ft);
    const std::time_t after = seconds();
    EXPECT_GE(lwp::FileTimeToTime(ft), before);
    EXPECT_LE(lwp::FileTimeToTime(ft), after);
}

class LocalTimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        hadTz_ = old != nullptr;
        // Copied, because the setenv below may invalidate the pointer that getenv returned.
        if (hadTz_) oldTz_ = old;
        // Central Europe: +1 h in winter, +2 h in summer.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // localtime_r need not look at TZ again by itself, so the change is made known here.
        tzset();
    }
    // Also undoes a TZ that a test set for itself. A variable that was unset is removed rather
    // than left empty, as the two can mean different zones.
    void TearDown() override
    {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(LocalTimeZone, OffsetOfTheInstantIsUsedBothWays)
{
    struct Case {
        lwp::SYSTEMTIME utc;
        int localHour;
    };
    const Case cases[] = {
        {Make(2021, 1, 15, 10, 0, 0, 0), 11},
        {Make(2021, 7, 15, 10, 0, 0, 0), 12},
        {Make(2021, 12, 31, 23, 30, 0, 0), 0},  // crosses into the next year
    };
    for (const Case& c : cases) {
        lwp::FILETIME utc, local, back;
        ASSERT_TRUE(lwp::SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(lwp::FileTimeToLocalFileTime(&utc, &local));
        lwp::SYSTEMTIME st;
        ASSERT_TRUE(lwp::FileTimeToSystemTime(&local, &st));
        EXPECT_EQ(st.wHour, c.localHour) << c.utc.wMonth;
        ASSERT_TRUE(lwp::LocalFileTimeToFileTime(&local, &back));
        // None of these instants lies in the hour that repeats in autumn, so the local time leads
        // back to exactly one UTC time.
        EXPECT_EQ(lwp::FileTimeToTicks(back), lwp::FileTimeToTicks(utc)) << c.utc.wMonth;
    }
    // The local broken-down time agrees with the C library.
    const lwp::SYSTEMTIME mid = Make(2021, 7, 15, 10, 0, 0, 0);
    lwp::FILETIME utc, local;
    ASSERT_TRUE(lwp::SystemTimeToFileTime(&mid, &utc));
    ASSERT_TRUE(lwp::FileTimeToLocalFileTime(&utc, &local));
    const std::time_t t = static_cast<std::time_t>(lwp::FileTimeToTime(utc));
    struct tm parts;
    localtime_r(&t, &parts);
    // Both counts are read as if they were UTC, so their difference is the offset itself, 7200 s
    // in July.
    EXPECT_EQ(lwp::FileTimeToTime(local) - lwp::FileTimeToTime(utc), parts.tm_gmtoff);
}

TEST_F(LocalTimeZone, LocalConversionRefusesUnderflow)
{
    // Tick 0 is the lowest count there is; five hours west would need -180000000000 ticks.
    lwp::FILETIME zero{}, out;
    // At 1601-01-01 a zone west of UTC would go below zero.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_FALSE(lwp::FileTimeToLocalFileTime(&zero, &out));
}

}  // namespace
