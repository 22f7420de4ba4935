/*
 * Keeps a moment as 32-bit seconds since 1970, with -1 for one that cannot be represented, and
 * supplies integer arithmetic for scaled values. Building from fields and Format go through the C
 * library's local time, while ToTm, ToSystemTime and ToFileTime give UTC. The table functions work
 * in units of 1/65536: they bring the argument into the range of a table and interpolate there,
 * with MulDivRound doing the products and quotients.
 */
#include "DateStamp.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "TextString.h"

namespace {

constexpr std::int32_t kOne = 65536;

// 65536 * sin(5k degrees), k = 0 to 18.
constexpr std::int32_t kSineTable[19] = {0,     5712,  11380, 16962, 22415, 27697, 32768, 37590, 42126, 46341,
                                         50203, 53684, 56756, 59396, 61584, 63303, 64540, 65287, 65536};

// 65536 * log10(1 + k/2), k = 0 to 18.
constexpr std::int32_t kLogTable[19] = {0,     11540, 19728, 26079, 31269, 35656, 39457, 42809, 45808, 48520,
                                        50997, 53275, 55384, 57348, 59185, 60910, 62537, 64076, 65536};

// 65536 * 10^(k/16), k = 0 to 16.
constexpr std::int32_t kPowTable[17] = {65536,  75680,  87394,  100921, 116541, 134580, 155410, 179465, 207243,
                                        239321, 276363, 319139, 368536, 425579, 491451, 567518, 655360};

// Quadratic interpolation through three consecutive table points.
std::int32_t Interpolate3(std::int32_t x, std::int32_t x0, std::int32_t step, const std::int32_t* table, int index)
{
    const std::int32_t xs[3] = {x0, x0 + step, x0 + 2 * step};
    const std::int32_t ys[3] = {table[index], table[index + 1], table[index + 2]};
    return LagrangeInterpolate(x, 3, xs, ys);
}

// Folds a failed mktime and a time outside 32 bits into the same -1; the last second that fits is
// 2038-01-19 03:14:07 UTC.
std::int32_t ToValue(std::time_t t)
{
    if (t == static_cast<std::time_t>(-1) || t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(t);
}

}  // namespace

DateStamp::DateStamp(const lwp::SYSTEMTIME& time) : value_(0)
{
    // Years before 1900 leave the value at 0, not -1.
    if (time.wYear >= 1900) value_ = FromFields(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond).value_;
}

DateStamp DateStamp::FromFields(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies. It also normalises
    // the fields, so month 13 becomes January of the next year.
    fields.tm_isdst = -1;
    return DateStamp(ToValue(std::mktime(&fields)));
}

DateStamp DateStamp::FromFileTime(const lwp::FILETIME& fileTime)
{
    lwp::FILETIME local;
    lwp::SYSTEMTIME fields;
    // The fields have to be local time, because the constructor hands them to mktime, which
    // converts them back to UTC.
    if (!lwp::FileTimeToLocalFileTime(&fileTime, &local) || !lwp::FileTimeToSystemTime(&local, &fields)) return DateStamp(-1);
    return DateStamp(fields);
}

DateStamp DateStamp::Now()
{
    DateStamp now;
    now.SetNow();
    return now;
}

std::int32_t DateStamp::SetNow()
{
    value_ = ToValue(std::time(nullptr));
    return value_;
}

// With a null out the result lies in one static structure that the next such call overwrites.
struct tm* DateStamp::ToTm(struct tm* out) const
{
    static struct tm shared;
    std::time_t t = value_;
    struct tm* target = out != nullptr ? out : &shared;
    return gmtime_r(&t, target);
}

bool DateStamp::ToSystemTime(lwp::SYSTEMTIME& out) const
{
    struct tm fields;
    if (ToTm(&fields) == nullptr) return false;
    out.wYear = static_cast<std::uint16_t>(fields.tm_year + 1900);
    out.wMonth = static_cast<std::uint16_t>(fields.tm_mon + 1);
    out.wDayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
    out.wDay = static_cast<std::uint16_t>(fields.tm_mday);
    out.wHour = static_cast<std::uint16_t>(fields.tm_hour);
    out.wMinute = static_cast<std::uint16_t>(fields.tm_min);
    out.wSecond = static_cast<std::uint16_t>(fields.tm_sec);
    out.wMilliseconds = 0;
    return true;
}

bool DateStamp::ToFileTime(lwp::FILETIME& out) const
{
    lwp::SYSTEMTIME fields;
    return ToSystemTime(fields) && lwp::SystemTimeToFileTime(&fields, &out);
}

bool DateStamp::Format(TextString& out, const char* format) const
{
    out.Empty();
    if (format == nullptr) return false;
    std::time_t t = value_;
    struct tm fields;
    if (localtime_r(&t, &fields) == nullptr) return false;
    char buffer[128];
    std::size_t written = std::strftime(buffer, sizeof buffer, format, &fields);
    // strftime returns 0 both when the text does not fit the 128 bytes and when it is empty, so
    // either counts as failure.
    if (written == 0) return false;
    out.AssignBytes(static_cast<int>(written), buffer);
    return true;
}

// Computes a * b / c with a 64-bit product, rounded to nearest with halves away from zero: 7 * 1 /
// 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor or a result that does not fit gives 0, which
// callers cannot tell from a true zero.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return 0;
    const std::uint64_t ma = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(a)));
    const std::uint64_t mb = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(b)));
    const std::uint64_t mc = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(c)));
    const bool negative = ((a < 0) ^ (b < 0) ^ (c < 0)) != 0;
    const std::uint64_t product = ma * mb;

    std::uint64_t quotient;
    std::uint64_t remainder;
    // With b and c both in 16 bits the quotient must stay below 2^30; other operands may use the
    // whole signed range.
    if (b >= 0 && b < 65536 && c > 0 && c < 65536) {
        quotient = product / mc;
        remainder = product % mc;
        if (quotient >= (std::uint64_t{1} << 30)) return 0;
    } else {
        if ((product >> 32) >= mc) return 0;
        quotient = product / mc;
        remainder = product % mc;
    }
    // The remainder is below 2^31, so doubling it cannot overflow.
    if (2 * remainder >= mc) ++quotient;
    // A quotient that does not fit the signed result counts as not fitting.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (quotient > limit) return 0;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(quotient)) : static_cast<std::int32_t>(quotient);
}

// Goes to the coarser unit and back, which snaps a to a multiple of b / c. With a 10, b 4 and c 1,
// 2.5 rounds to 3 and the result is 12.
std::int32_t QuantizeScaled(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (b == 0 || c == 0) return a;
    return MulDivRound(MulDivRound(a, c, b), b, c);
}

std::int32_t QuantizeScaledOutward(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (b == 0 || c == 0) return a;
    std::int32_t d = MulDivRound(a, c, b);
    // Shows which way the rounding went: 9 with b 4 and c 1 is 2.25, rounded to 2 and raised to 3,
    // so the result is 12 where QuantizeScaled gives 8.
    const long double exact = static_cast<long double>(a) * c / b;
    if (d >= 0 && exact > d) ++d;
    else if (d < 0 && exact < d) --d;
    return MulDivRound(d, b, c);
}

// The sign lives in high, while low is the plain lower half: -1 times 1 gives high -1 and low
// 0xFFFFFFFF.
void MulWide(std::int32_t a, std::int32_t b, std::int32_t& high, std::uint32_t& low)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    high = static_cast<std::int32_t>(product >> 32);
    low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(product));
}

// Finds the root bit by bit in integers and rounds down: 10 gives 3, and high 1 with low 0 gives
// 65536.
std::uint32_t SqrtWide(std::uint32_t high, std::uint32_t low)
{
    std::uint64_t value = (static_cast<std::uint64_t>(high) << 32) | low;
    std::uint64_t root = 0;
    // Must be a power of four. It drops to the largest one not above value; for 0 it drops to 0
    // and the main loop is skipped.
    std::uint64_t bit = std::uint64_t{1} << 62;
    while (bit > value) bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<std::uint32_t>(root);
}

// Sums each y weighted by the factors of the other points, rounding after each factor. Through
// (0,0), (1,1) and (2,4), x = 3 gives 0 - 3 + 12 = 9. The xs must differ, since equal ones make
// MulDivRound return 0 and lose the term.
std::int32_t LagrangeInterpolate(std::int32_t x, int n, const std::int32_t* xs, const std::int32_t* ys)
{
    if (n <= 0 || xs == nullptr || ys == nullptr) return 0;
    std::int32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        std::int32_t term = ys[i];
        for (int j = 0; j < n; ++j) {
            if (j != i) term = MulDivRound(term, x - xs[j], xs[i] - xs[j]);
        }
        sum += term;
    }
    return sum;
}

std::int32_t SinFixed(std::int16_t degrees, std::uint16_t minutes)
{
    // Works in minutes of arc on the magnitude, the sign kept apart, so -10 degrees with 30
    // minutes means -10.5. For 210 degrees, 12600 becomes 1800 with the sign flipped, and the
    // table gives -32768.
    std::int32_t t = (std::abs(static_cast<std::int32_t>(degrees)) * 60 + minutes) % 21600;
    bool negative = degrees < 0;
    if (t >= 10800) {
        t -= 10800;
        negative = !negative;
    }
    // The sine is symmetric about 90 degrees, so 150 degrees reads the entry for 30.
    if (t > 5400) t = 10800 - t;

    std::int32_t result;
    if (t % 300 == 0) {
        result = kSineTable[t / 300];
    } else {
        const std::int32_t f = t / 300;
        const std::int32_t r = t - 300 * f;
        std::int32_t g = f;
        if (g > 0) {
            if (r < 150) --g;
            if (g > 0) --g;
        }
        // The window of three points must stay inside the table.
        if (g > 16) g = 16;
        result = Interpolate3(t, 300 * g, 300, kSineTable, g);
    }
    return negative ? -result : result;
}

std::int32_t CosFixed(std::int16_t degrees, std::uint16_t minutes)
{
    // Uses cos(a) = sin(90 - a), borrowing a degree for the minutes: 30 degrees 20 minutes becomes
    // 59 degrees 40.
    if (minutes != 0) return SinFixed(static_cast<std::int16_t>(89 - degrees), static_cast<std::uint16_t>(60 - minutes));
    return SinFixed(static_cast<std::int16_t>(90 - degrees), 0);
}

// Scales x by tens into the table's range from 1 to 10 and counts the steps in e. For 100.0, x
// falls to 1.0 with e at 2, is raised to 10.0 with e at 1, and the last table entry brings the
// result to 2.0.
std::int32_t Log10Fixed(std::int32_t x)
{
    if (x <= 0) return 0x7FFF;
    std::int32_t e = 0;
    while (x >= 10 * kOne) {
        x /= 10;
        e += kOne;
    }
    while (x <= kOne) {
        x *= 10;
        e -= kOne;
    }
    const std::int32_t h = x >> 15;
    // The window starts one point below x, except at the lower end, where no such point exists.
    std::int32_t index = h == 2 ? 0 : h - 3;
    if (index > 16) index = 16;
    return e + Interpolate3(x, kOne + index * (kOne / 2), kOne / 2, kLogTable, index);
}

std::int32_t Pow10Fixed(std::int32_t x)
{
    // Up to 4.0 the product p * value at the end fits 32 bits; larger powers are cut to the
    // maximum.
    if (x > 4 * kOne) return 0x7FFFFFFF;
    if (x < -5 * kOne) return 0;

    // Negative powers: 10^x = 10^(x + n) / 10^n with x + n in [0, 1).
    std::int32_t divisor = 1;
    while (x < 0) {
        x += kOne;
        divisor *= 10;
    }
    std::int32_t p = 1;
    while (x >= kOne) {
        x -= kOne;
        p *= 10;
    }
    const std::int32_t k = x >> 12;
    std::int32_t index = k > 0 ? k - 1 : 0;
    if (index > 14) index = 14;
    const std::int32_t value = Interpolate3(x, index * 4096, 4096, kPowTable, index);
    // For -0.5 the table gives 207243 at 0.5, and dividing by 10 yields 20724.
    if (divisor > 1) return MulDivRound(value, 1, divisor);
    return p * value;
}

// Computes in floating point instead of from a table, so rounding to 1/65536 happens just once.
std::int32_t FixedExp10(std::int32_t fraction)
{
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, fraction / 65536.0) * 65536.0));
}

std::int32_t FixedLog10(std::int32_t value)
{
    // Zero and negative values give the same marker as in Log10Fixed, as they have no logarithm.
    if (value <= 0) return 0x7FFF;
    return static_cast<std::int32_t>(std::lround(std::log10(value / 65536.0) * 65536.0));
}
