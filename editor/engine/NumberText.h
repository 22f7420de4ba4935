// NumberText: a number kept as decimal digits (value = digits x 10^exponent,
// with a sign), so that a value typed or returned by the engine is written
// back exactly, with exact decimal addition and subtraction, conversion to
// and from 16.16 fixed-point values and doubles, logarithm and power of
// ten, and formatting with a limit on significant digits. NumberValue: a
// range of two such numbers with its span as a 16.16 value.
#pragma once

#include <cstdint>
#include <string>

#include "TextString.h"

class NumberText {
public:
    NumberText() = default;
    explicit NumberText(const char* text) { SetText(text); }
    explicit NumberText(const TextString& text) { SetText(text.c_str()); }
    NumberText(int value, short exponent);
    explicit NumberText(double value);

    // Frees the digits and reads the text (null leaves the number empty).
    void SetText(const char* text);
    // Reads a number; answers the position after it.
    const char* Parse(const char* text);
    void SetFixed(std::int32_t fixed, int exponent);
    void SetRatio(std::int32_t a, std::int32_t b);
    void SetZero();
    void Normalise();
    bool IsEmpty() const { return digits_.empty(); }
    bool IsZero() const;
    bool IsNegative() const { return negative_; }
    const std::string& Digits() const { return digits_; }
    int Exponent() const { return exponent_; }
    void ShiftExponent(int by) { exponent_ = static_cast<std::int16_t>(exponent_ + by); }
    // Number of digits + exponent: the power just above the leading digit.
    int DigitExponent() const { return digits_.empty() ? 0 : static_cast<int>(digits_.size()) + exponent_; }
    // False when this is empty, else whether this - other is negative.
    bool Less(const NumberText& other) const;

    void Add(const NumberText& other);
    void Subtract(const NumberText& other);
    void Log10Of(NumberText& out) const;
    void Exp10Of(NumberText& out) const;
    void SetLog10(const char* text);
    void SetExp10(const char* text);

    // The text with at most maximumDigits significant digits (all of them
    // with keepAll); answers its length.
    int Format(TextString& out, int maximumDigits, bool keepAll) const;
    double ToDouble() const;
    void FormatExp10(TextString& out) const;
    // 0, or 3 when empty.
    int ToFixed16(std::int32_t& value, int& exponent, int integerDigits) const;
    // The value as 16.16 in units of 10^unit: 0 exact, 1 underflow, 2 the
    // integer part overflowed and was scaled, 3 empty.
    int ParseDigits(std::int32_t& value, int unit) const;

private:
    // The digit at a power of ten ('0' outside the digits).
    char DigitAt(int power) const;
    void AddMagnitude(const NumberText& other);
    // |this| - |other| for |this| >= |other|.
    void SubtractMagnitude(const NumberText& other);
    int CompareMagnitude(const NumberText& other) const;

    std::string digits_;
    std::int16_t exponent_ = 0;
    bool negative_ = false;
};

class NumberValue {
public:
    NumberValue() = default;
    NumberValue(const NumberText& low, const NumberText& high);
    void Clear();
    void Set(const char* low, const char* high);
    void Extend(const NumberValue& other);
    void SetFixed(std::int32_t low, std::int32_t high, int digits);
    void Shift(std::int32_t lowFraction, std::int32_t highFraction, int digits);
    void ComputeSpan();
    void ComputeSpan(int digits);
    bool ClampSpan(const NumberText& minimum, const NumberText& maximum);
    void GetFixed(std::int32_t& low, std::int32_t& high) const;
    void GetDoubles(double& low, double& high) const;
    double SpanAsDouble() const;
    bool EnsureUsable(int step);

    NumberText low;
    NumberText high;
    std::int32_t span = 0;
    std::int16_t spanExponent = 0;
};
