// File times and broken-down system times.
//
// A FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC in
// two 32-bit halves; a SYSTEMTIME is the same instant broken down into
// fields (UTC, or local time after a local conversion). Both keep the
// layout of the records the base library was written against.
#pragma once

#include <cstdint>
#include <ctime>

namespace lwp {

struct FILETIME {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;  // 1-12
    std::uint16_t wDayOfWeek = 0;  // 0 Sunday
    std::uint16_t wDay = 0;  // 1-31
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// 100 ns ticks between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000ull;

inline constexpr std::uint64_t FileTimeToTicks(const FILETIME& ft)
{
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline constexpr FILETIME FileTimeFromTicks(std::uint64_t ticks)
{
    return FILETIME{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

// Seconds since 1970 (UTC) to a file time; times before 1601 give 0.
FILETIME TimeToFileTime(std::int64_t seconds);
// A file time to seconds since 1970 (UTC), rounding down.
std::int64_t FileTimeToTime(const FILETIME& ft);
// The same with nanosecond precision, for the POSIX time calls.
FILETIME TimespecToFileTime(const struct timespec& ts);
struct timespec FileTimeToTimespec(const FILETIME& ft);

// The current time in UTC.
void GetSystemTime(SYSTEMTIME* st);
void GetSystemTimeAsFileTime(FILETIME* ft);
// The current local time.
void GetLocalTime(SYSTEMTIME* st);

// Field checks as the system does them: false (last error
// ERROR_INVALID_PARAMETER) for a null argument, a field out of range, or a
// year outside 1601-30827. The day of week is ignored on input.
bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// False for times beyond 0x7FFFFFFFFFFFFFFF ticks.
bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);

// UTC <-> local time, with the offset of the local time zone in effect at
// that instant, so that the C library's local-time functions agree.
bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
bool LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

inline int CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    const std::uint64_t x = FileTimeToTicks(*a), y = FileTimeToTicks(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace lwp
