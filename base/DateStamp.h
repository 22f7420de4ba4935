// DateStamp: the system's time value, and the scaled integer arithmetic used
// by the drawing and plotting code.
//
// A DateStamp is seconds since 1970-01-01 00:00 UTC in a signed 32-bit value.
// 0 also stands for a missing date (dates before 1900 are stored as 0);
// callers use -1 when no time could be read.
//
// Fixed-point numbers are 16.16: a signed 32-bit integer whose unit is
// 1/65536.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core/FileTime.h"

class TextString;

class DateStamp {
public:
    DateStamp() : value_(0) {}
    explicit DateStamp(std::int32_t value) : value_(value) {}
    // Local time fields; 0 for a year before 1900.
    explicit DateStamp(const lwp::SYSTEMTIME& time);

    // Local time fields (month 1-12) through the C library's local-time
    // conversion; -1 when they give no time that fits the value.
    static DateStamp FromFields(int year, int month, int day, int hour, int minute, int second);
    // A UTC file time, taken as local fields as above.
    static DateStamp FromFileTime(const lwp::FILETIME& fileTime);
    static DateStamp Now();

    std::int32_t GetValue() const { return value_; }
    void SetValue(std::int32_t value) { value_ = value; }
    std::int32_t SetNow();

    // The UTC broken-down time, copied into out when given, else into a
    // static structure of this library; null when it cannot be broken down.
    struct tm* ToTm(struct tm* out) const;
    bool ToSystemTime(lwp::SYSTEMTIME& out) const;
    bool ToFileTime(lwp::FILETIME& out) const;
    // strftime of the local time; empty (and false) when the text would
    // exceed 127 characters or the format is null.
    bool Format(TextString& out, const char* format) const;

    bool operator==(const DateStamp& other) const { return value_ == other.value_; }

private:
    std::int32_t value_;
};

// a * b / c with the full 64-bit product, rounded to nearest, halves away from
// zero. 0 when c is 0 or the quotient does not fit.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c);
// 10 raised to a 16.16 fraction in [0, 1), as a 16.16 value.
std::int32_t FixedExp10(std::int32_t fraction);
// The decimal logarithm of a positive 16.16 value, as a 16.16 value;
// 0x7FFF for an argument that is not positive.
std::int32_t FixedLog10(std::int32_t value);
// a expressed in units of b/c, rounded, and converted back; a when b or c is 0.
std::int32_t QuantizeScaled(std::int32_t a, std::int32_t b, std::int32_t c);
// The same, rounding the intermediate away from zero when it is not exact
// (towards zero for results between -1 and 0).
std::int32_t QuantizeScaledOutward(std::int32_t a, std::int32_t b, std::int32_t c);
// The signed 64-bit product as high and low words.
void MulWide(std::int32_t a, std::int32_t b, std::int32_t& high, std::uint32_t& low);
// The integer square root of the unsigned 64-bit value high:low, rounded down.
std::uint32_t SqrtWide(std::uint32_t high, std::uint32_t low);

// Sine and cosine of degrees and minutes of arc, as 16.16.
std::int32_t SinFixed(std::int16_t degrees, std::uint16_t minutes);
std::int32_t CosFixed(std::int16_t degrees, std::uint16_t minutes);
// Base-10 logarithm of a positive 16.16 value; 0x7FFF for 0 and negatives.
std::int32_t Log10Fixed(std::int32_t x);
// Ten to the power of a 16.16 value from -5.0 to 4.0; 0x7FFFFFFF above 4.0,
// 0 below -5.0.
std::int32_t Pow10Fixed(std::int32_t x);
// The value at x of the polynomial through the n points (xs[i], ys[i]).
std::int32_t LagrangeInterpolate(std::int32_t x, int n, const std::int32_t* xs, const std::int32_t* ys);
