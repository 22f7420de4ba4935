/*
 * Converts between tick counts, seconds since 1970 and calendar fields. Ticks are the common form:
 * fields become a day number, then seconds, then ticks, and the way back undoes these steps in
 * reverse. Local conversions shift the tick count by the zone's offset, so a local file time looks
 * just like a UTC one. The conversions that return bool write their result last, so a refused call
 * leaves the output as it was and sets ERROR_INVALID_PARAMETER.
 */
#include "platform/core/FileTime.h"

#include "platform/core/Error.h"

#include <time.h>

namespace lwp {

namespace {

// The division is exact, 11644473600 seconds, so moving between the two epochs leaves sub-second
// ticks unchanged.
constexpr std::int64_t kEpochSeconds = static_cast<std::int64_t>(kFileTimeUnixEpoch / kFileTimeTicksPerSecond);  // 1601 -> 1970
constexpr std::uint64_t kMaxTicks = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years start in March here, which puts the leap day at the very end of the year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first: year -1 belongs to
    // era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1970-01-01 the year is 1969, era 4 and doe 135080: 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing. On the last day of an era, 146096, they
    // give 145999 / 365 = 399; without the last term it would be 400, a year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{y + (m <= 2), m, d};
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1-12, since it indexes the table unchecked.
unsigned DaysInMonth(unsigned y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Seconds east of UTC of the local time zone at a UTC instant.
bool LocalOffsetAt(std::int64_t utcSeconds, std::int64_t* offset)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm parts;
    // Fails when the year does not fit the C library's record; offset is then left unset.
    if (localtime_r(&t, &parts) == nullptr) return false;
    *offset = parts.tm_gmtoff;
    return true;
}

// Dividing the unsigned count before subtracting rounds down before 1970 too: half a second
// earlier gives -1, not 0.
std::int64_t TicksToUnixSeconds(std::uint64_t ticks) { return static_cast<std::int64_t>(ticks / kFileTimeTicksPerSecond) - kEpochSeconds; }

bool ShiftTicks(std::uint64_t ticks, std::int64_t seconds, std::uint64_t* result)
{
    const std::int64_t delta = seconds * static_cast<std::int64_t>(kFileTimeTicksPerSecond);
    // A shift back past tick 0 would wrap round to a huge count.
    if (delta < 0 && static_cast<std::uint64_t>(-delta) > ticks) return false;
    // A negative delta is added modulo 2^64, which subtracts its magnitude.
    const std::uint64_t shifted = ticks + static_cast<std::uint64_t>(delta);
    if (shifted > kMaxTicks) return false;
    *result = shifted;
    return true;
}

}  // namespace

FILETIME TimeToFileTime(std::int64_t seconds)
{
    if (seconds < -kEpochSeconds) return FILETIME{};
    const std::uint64_t s = static_cast<std::uint64_t>(seconds + kEpochSeconds);
    // Comparing in seconds keeps the multiplication below from overflowing; later times are held
    // at kMaxTicks.
    if (s > kMaxTicks / kFileTimeTicksPerSecond) return FileTimeFromTicks(kMaxTicks);
    return FileTimeFromTicks(s * kFileTimeTicksPerSecond);
}

std::int64_t FileTimeToTime(const FILETIME& ft) { return TicksToUnixSeconds(FileTimeToTicks(ft)); }

FILETIME TimespecToFileTime(const struct timespec& ts)
{
    FILETIME ft = TimeToFileTime(ts.tv_sec);
    // A time before 1601 was clamped to 0, and adding its fraction would move it past the clamp.
    if (ts.tv_sec >= -kEpochSeconds && ts.tv_nsec > 0)
        ft = FileTimeFromTicks(FileTimeToTicks(ft) + static_cast<std::uint64_t>(ts.tv_nsec) / 100);
    return ft;
}

struct timespec FileTimeToTimespec(const FILETIME& ft)
{
    const std::uint64_t ticks = FileTimeToTicks(ft);
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(TicksToUnixSeconds(ticks));
    // The remainder comes from the unsigned count, so it stays non-negative even when tv_sec is
    // negative, as POSIX expects.
    ts.tv_nsec = static_cast<long>((ticks % kFileTimeTicksPerSecond) * 100);
    return ts;
}

void GetSystemTimeAsFileTime(FILETIME* ft)
{
    if (ft == nullptr) return;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    *ft = TimespecToFileTime(now);
}

void GetSystemTime(SYSTEMTIME* st)
{
    if (st == nullptr) return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(SYSTEMTIME* st)
{
    if (st == nullptr) return;
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    // Without a usable offset the fields show UTC.
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    FileTimeToSystemTime(&local, st);
}

bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft)
{
    // The order matters: null is tested before the fields are read, and the month before
    // DaysInMonth uses it as an index.
    if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    const std::int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond + kEpochSeconds;
    *ft = FileTimeFromTicks(static_cast<std::uint64_t>(seconds) * kFileTimeTicksPerSecond +
                            static_cast<std::uint64_t>(st->wMilliseconds) * 10000);
    return true;
}

// The weekday sum adds 11, which is 4 for Thursday plus 7, because days % 7 can be as low as -6.
// 1601-01-01 is day -134774: remainder -3, plus 11, modulo 7 gives 1, a Monday.
bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (ft == nullptr || st == nullptr || FileTimeToTicks(*ft) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::uint64_t ticks = FileTimeToTicks(*ft);
    const std::int64_t seconds = TicksToUnixSeconds(ticks);
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Moves a negative remainder into the day before: -1 second becomes day -1 with 86399 seconds,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const Civil civil = CivilFromDays(days);
    st->wYear = static_cast<std::uint16_t>(civil.year);
    st->wMonth = static_cast<std::uint16_t>(civil.month);
    st->wDay = static_cast<std::uint16_t>(civil.day);
    // 1970-01-01 was a Thursday.
    st->wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);
    st->wHour = static_cast<std::uint16_t>(rest / 3600);
    st->wMinute = static_cast<std::uint16_t>(rest / 60 % 60);
    st->wSecond = static_cast<std::uint16_t>(rest % 60);
    st->wMilliseconds = static_cast<std::uint16_t>(ticks % kFileTimeTicksPerSecond / 10000);
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    std::int64_t offset = 0;
    std::uint64_t shifted = 0;
    if (utc == nullptr || local == nullptr || !LocalOffsetAt(TicksToUnixSeconds(FileTimeToTicks(*utc)), &offset) ||
        !ShiftTicks(FileTimeToTicks(*utc), offset, &shifted)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *local = FileTimeFromTicks(shifted);
    return true;
}

bool LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (local == nullptr || utc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::uint64_t ticks = FileTimeToTicks(*local);
    const std::int64_t asUtc = TicksToUnixSeconds(ticks);
    // The offset depends on the instant we are looking for: take the one
    // at the local reading first, then the one at the instant it gives.
    std::int64_t offset = 0, second = 0;
    std::uint64_t shifted = 0;
    // The second lookup matters near a clock change. If +1 h becomes +2 h at 01:00 UTC, local
    // 01:30 first finds 2 h, which leads to 23:30 UTC the day before; there the offset is 1 h, and
    // the result is 00:30 UTC.
    if (!LocalOffsetAt(asUtc, &offset) || !LocalOffsetAt(asUtc - offset, &second) || !ShiftTicks(ticks, -second, &shifted)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *utc = FileTimeFromTicks(shifted);
    return true;
}

}  // namespace lwp
