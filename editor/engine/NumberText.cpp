/*
 * Does arithmetic on decimal numbers held as a digit string, a power of ten and a sign, and keeps
 * ranges of two such numbers with a cached span. Text and doubles come in through Parse, 16.16
 * values through SetFixed. Add and Subtract settle the signs and leave the digits to AddMagnitude
 * and SubtractMagnitude, which line both numbers up through DigitAt. ParseDigits and ToFixed16
 * lead back to 16.16, Format to text. An empty digit string means no number, which is not the same
 * as zero. Code that changes an end of a range directly must call ComputeSpan afterwards.
 */
#include "NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "AsciiText.h"
#include "DateStamp.h"

namespace {

using asciitext::IsDigit;

}  // namespace

NumberText::NumberText(int value, short exponent)
{
    negative_ = value < 0;
    // Negated as unsigned, because the lowest int has no positive counterpart in int.
    const unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%lu", magnitude);
    digits_ = text;
    exponent_ = exponent;
    // Moves trailing zeros into the exponent: 1200 with exponent 0 becomes "12" with exponent 2.
    Normalise();
}

NumberText::NumberText(double value)
{
    char text[64];
    // Ten significant digits hide binary noise, so 0.1 is stored as 0.1. Parse also understands
    // the exponent form that %g may write.
    std::snprintf(text, sizeof text, "%.10g", std::fabs(value));
    Parse(text);
    // Set after Parse, which clears the sign because the text was made from the absolute value.
    negative_ = value < 0;
}

void NumberText::SetText(const char* text)
{
    digits_.clear();
    exponent_ = 0;
    negative_ = false;
    if (text) Parse(text);
}

// Collects the digits without the point and lets the exponent record where it stood: "-12.50e3"
// gives the digits "1250" and the exponent -2 + 3 = 1. The digits are not normalised, so leading
// and trailing zeros stay.
const char* NumberText::Parse(const char* text)
{
    const char* p = text;
    while (*p && static_cast<unsigned char>(*p) < '!') ++p;
    negative_ = false;
    if (*p == '-') {
        negative_ = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    digits_.clear();
    exponent_ = 0;
    while (IsDigit(*p)) digits_ += *p++;
    if (*p == '.') {
        ++p;
        int count = 0;
        while (IsDigit(*p)) {
            digits_ += *p++;
            ++count;
        }
        exponent_ = static_cast<std::int16_t>(-count);
    }
    if (*p == 'E' || *p == 'e') {
        ++p;
        // atoi reads the sign and digits of the exponent without moving p, so the next two lines
        // step over them.
        exponent_ = static_cast<std::int16_t>(exponent_ + std::atoi(p));
        if (*p == '-' || *p == '+') ++p;
        while (IsDigit(*p)) ++p;
    }
    // A sign without digits, as in "-", leaves an ordinary empty number.
    if (digits_.empty()) negative_ = false;
    return p;
}

// Writes the integer part and, if it is not zero, four truncated decimals: 0x18000 (1.5) gives "1"
// and "5000", so "15000" with the exponent lowered by 4. The digits are not normalised.
void NumberText::SetFixed(std::int32_t fixed, int exponent)
{
    negative_ = fixed < 0;
    const std::uint32_t magnitude = fixed < 0 ? 0u - static_cast<std::uint32_t>(fixed) : static_cast<std::uint32_t>(fixed);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(magnitude >> 16));
    digits_ = text;
    const std::uint32_t fraction = magnitude & 0xFFFF;
    const unsigned long q = fraction ? (static_cast<unsigned long>(fraction) * 10000ul) >> 16 : 0;
    if (q) {
        // The padding to four places keeps the decimals in position: 0.0625 must add "0625", not
        // "625".
        std::snprintf(text, sizeof text, "%04lu", q);
        digits_ += text;
        exponent_ = static_cast<std::int16_t>(exponent - 4);
    } else {
        exponent_ = static_cast<std::int16_t>(exponent);
    }
}

void NumberText::SetRatio(std::int32_t a, std::int32_t b)
{
    // A zero divisor gives the empty number, which IsEmpty tells apart from a true zero.
    if (b == 0) {
        SetText(nullptr);
        return;
    }
    SetFixed(MulDivRound(a, 65536, b), 0);
}

void NumberText::SetZero()
{
    digits_ = "0";
    exponent_ = 0;
    negative_ = false;
}

// Brings the digits to their shortest form without changing the value: "0250" with exponent 0
// becomes "25" with exponent 1. A zero of any length becomes a plain "0" without sign or exponent,
// and an empty number stays empty.
void NumberText::Normalise()
{
    if (digits_.empty()) return;
    while (digits_.size() > 1 && digits_.back() == '0') {
        digits_.pop_back();
        ++exponent_;
    }
    const std::size_t first = digits_.find_first_not_of('0');
    if (first == std::string::npos) {
        SetZero();
        return;
    }
    digits_.erase(0, first);
}

// Also true for an empty number, so callers that must tell the two apart test IsEmpty first.
bool NumberText::IsZero() const { return digits_.find_first_not_of('0') == std::string::npos; }

char NumberText::DigitAt(int power) const
{
    // Counts from the last digit, which stands at exponent_. For 12.5, stored as "125" with
    // exponent -1, power 1 is position 2 and gives '1'.
    const int position = power - exponent_;
    const int size = static_cast<int>(digits_.size());
    return position >= 0 && position < size ? digits_[static_cast<std::size_t>(size - 1 - position)] : '0';
}

// Compares power by power from the top, so numbers with different exponents or with leading zeros
// need no preparation.
int NumberText::CompareMagnitude(const NumberText& other) const
{
    const int top = std::max(DigitExponent(), other.DigitExponent());
    const int bottom = std::min<int>(exponent_, other.exponent_);
    for (int p = top; p >= bottom; --p) {
        const char a = DigitAt(p);
        const char b = other.DigitAt(p);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

void NumberText::AddMagnitude(const NumberText& other)
{
    const int bottom = std::min<int>(exponent_, other.exponent_);
    const int top = std::max(DigitExponent(), other.DigitExponent());
    std::string reversed;
    int carry = 0;
    for (int p = bottom; p < top; ++p) {
        const int sum = (DigitAt(p) - '0') + (other.DigitAt(p) - '0') + carry;
        reversed += static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    // Two digits and a carry make at most 19, so the last carry can only be 1.
    if (carry) reversed += '1';
    digits_.assign(reversed.rbegin(), reversed.rend());
    exponent_ = static_cast<std::int16_t>(bottom);
    Normalise();
}

void NumberText::SubtractMagnitude(const NumberText& other)
{
    const int bottom = std::min<int>(exponent_, other.exponent_);
    const int top = std::max(DigitExponent(), other.DigitExponent());
    std::string reversed;
    int borrow = 0;
    // No borrow is left at the end only because the caller has made sure that this magnitude is
    // not the smaller one.
    for (int p = bottom; p < top; ++p) {
        int difference = (DigitAt(p) - '0') - (other.DigitAt(p) - '0') - borrow;
        borrow = difference < 0 ? 1 : 0;
        if (difference < 0) difference += 10;
        reversed += static_cast<char>('0' + difference);
    }
    digits_.assign(reversed.rbegin(), reversed.rend());
    exponent_ = static_cast<std::int16_t>(bottom);
    Normalise();
}

// An empty operand changes nothing, and an empty number takes over the other one. With different
// signs the sum becomes a subtraction of the negated operand: 5 + (-7) is worked out as 5 - 7.
// Subtract does not call back here, so the two cannot loop.
void NumberText::Add(const NumberText& other)
{
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    if (other.IsZero()) return;
    if (negative_ == other.negative_) {
        AddMagnitude(other);
        return;
    }
    NumberText negated = other;
    negated.negative_ = !negated.negative_;
    Subtract(negated);
}

void NumberText::Subtract(const NumberText& other)
{
    // An empty number counts as zero here, so the result is a number even when both operands are
    // empty.
    if (IsEmpty()) SetZero();
    if (other.IsEmpty() || other.IsZero()) return;
    if (IsZero()) {
        *this = other;
        negative_ = !other.negative_;
        Normalise();
        return;
    }
    // With opposite signs the magnitudes add up and the sign stays: -3 - 4 is -(3 + 4).
    if (negative_ != other.negative_) {
        AddMagnitude(other);
        return;
    }
    const int order = CompareMagnitude(other);
    if (order == 0) {
        SetZero();
        return;
    }
    if (order > 0) {
        SubtractMagnitude(other);
        return;
    }
    // SubtractMagnitude needs the larger number on the left, so the operands change places and the
    // sign flips: 5 - 7 becomes -(7 - 5).
    NumberText larger = other;
    larger.SubtractMagnitude(*this);
    larger.negative_ = !negative_;
    *this = larger;
}

bool NumberText::Less(const NumberText& other) const
{
    if (IsEmpty()) return false;
    NumberText difference = *this;
    difference.Subtract(other);
    // The zero test matters for a "-0" read from text: subtracting zero returns early and leaves
    // its minus sign in place.
    return difference.negative_ && !difference.IsZero();
}

// Reads the digits from the top down to the unit as the integer part, then four truncated
// decimals. 12.5 in unit 0 gives 12 and 5000, so 0xC8000. If the integer part would pass 32767,
// reading stops early and the answer is 2: 40000 in unit 0 comes back as 4000.0. The answer does
// not tell by how many powers the value was scaled.
int NumberText::ParseDigits(std::int32_t& value, int unit) const
{
    value = 0;
    if (IsEmpty()) return 3;
    int answer = 0;
    const int top = DigitExponent() - 1;
    std::int32_t integer = 0;
    int p = top;
    for (; p >= unit; --p) {
        const std::int32_t next = integer * 10 + (DigitAt(p) - '0');
        if (next > 32767) {
            // The unit moves up: the rest are fraction digits.
            unit = p + 1;
            answer = 2;
            break;
        }
        integer = next;
    }
    std::int32_t fraction = 0;
    int read = 0;
    for (int q = unit - 1; read < 5; --q, ++read) fraction = fraction * 10 + (DigitAt(q) - '0');
    fraction /= 10;
    // Nothing was left of a number that is not zero, so the caller learns that it was too small
    // for the unit.
    if (answer == 0 && integer == 0 && fraction == 0 && !IsZero()) answer = 1;
    value = static_cast<std::int32_t>((integer << 16) | ((fraction * 65536) / 10000));
    if (negative_) value = -value;
    return answer;
}

// Takes the digits by their place in the string, not by their power, and gives the scale back in
// exponent. 123.45 with one integer digit becomes 1.2345 with exponent 2.
int NumberText::ToFixed16(std::int32_t& value, int& exponent, int integerDigits) const
{
    value = 0;
    exponent = 0;
    if (IsEmpty()) return 3;
    const int n = std::max(integerDigits, 0);
    // The digits padded with zeros: the first n make the integer part, the
    // next four the fraction. Read in place (a plot block converts every
    // range it reads); past 18 digits the integer saturates, as the
    // library's decimal reading does.
    const auto read = [this](std::size_t from, std::size_t count) {
        std::int64_t v = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            const int d = i < digits_.size() ? digits_[i] - '0' : 0;
            v = v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
        }
        return static_cast<std::int32_t>(v);
    };
    const std::int32_t a = read(0, static_cast<std::size_t>(n));
    const std::int32_t b = read(static_cast<std::size_t>(n), 4);
    value = static_cast<std::int32_t>((a << 16) + (b * 65536) / 10000);
    if (negative_) value = -value;
    exponent = exponent_ + (static_cast<int>(digits_.size()) - n);
    return 0;
}

void NumberText::Log10Of(NumberText& out) const
{
    if (IsEmpty() || IsZero() || negative_) {
        // No logarithm exists here, so the result is the most negative power the exponent can
        // hold.
        out = NumberText(-1, 32767);
        return;
    }
    NumberText trimmed = *this;
    // Leading zeros would raise DigitExponent and push the mantissa below 1.
    trimmed.Normalise();
    const int d = trimmed.DigitExponent();
    std::int32_t mantissa = 0;
    // The unit leaves one digit before the point: 250 becomes 2.5 with d - 1 = 2, and the result
    // is the logarithm of 2.5 plus 2.
    trimmed.ParseDigits(mantissa, d - 1);
    out.SetFixed(FixedLog10(mantissa), 0);
    out.Add(NumberText(d - 1, 0));
}

void NumberText::Exp10Of(NumberText& out) const
{
    std::int32_t value = 0;
    if (ParseDigits(value, 0) != 0) {
        out.SetZero();
        return;
    }
    // The shift rounds down and the mask keeps a fraction that is not negative, so the split also
    // holds below zero: -1.5 gives the fraction 0.5 and the power -2.
    out.SetFixed(FixedExp10(value & 0xFFFF), value >> 16);
}

void NumberText::SetLog10(const char* text) { NumberText(text).Log10Of(*this); }
void NumberText::SetExp10(const char* text) { NumberText(text).Exp10Of(*this); }

// f is the power of the first digit. Plain notation is used for powers from -5 to 5, and with
// keepAll for all others too; dropping digits forces the E form, since zeros in their place would
// look exact.
int NumberText::Format(TextString& out, int maximumDigits, bool keepAll) const
{
    if (IsEmpty()) {
        out = TextString();
        return 0;
    }
    const int length = static_cast<int>(digits_.size());
    int f = exponent_ + length - 1;
    int used = length;
    bool cut = false;
    if (length > maximumDigits && !keepAll && maximumDigits > 0) {
        used = maximumDigits;
        cut = true;
    }
    const bool scientific = cut || ((f < -5 || f > 5) && !keepAll);
    const int lead = scientific ? 0 : f;
    const int last = lead - used + 1;
    std::string text = negative_ ? "-" : "";
    // Runs at least through the units place, so that 0.125 gets its leading zero and 1200 its
    // trailing ones.
    for (int q = std::max(lead, 0); q >= std::min(last, 0); --q) {
        const int index = lead - q;
        text += index >= 0 && index < used ? digits_[static_cast<std::size_t>(index)] : '0';
        if (q == 0 && std::min(last, 0) < 0) text += '.';
    }
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A carry runs left through the nines: 9996 cut to three digits starts as 9.99, turns into
    // 0.00, and ends as 1.00E4.
    if (cut && digits_[static_cast<std::size_t>(used)] >= '5') {
        // Round up from the last written digit.
        int i = static_cast<int>(text.size()) - 1;
        for (; i >= 0; --i) {
            if (text[static_cast<std::size_t>(i)] == '.' || text[static_cast<std::size_t>(i)] == '-') continue;
            if (text[static_cast<std::size_t>(i)] == '9') {
                text[static_cast<std::size_t>(i)] = '0';
                continue;
            }
            ++text[static_cast<std::size_t>(i)];
            break;
        }
        if (i < 0) {
            // Past the first digit: it becomes 1, one power up.
            const std::size_t first = text.find_first_of("0123456789");
            text[first] = '1';
            ++f;
        }
    }
    if (scientific) text += "E" + std::to_string(f);
    out = TextString(text.c_str(), static_cast<int>(text.size()));
    return out.GetLength();
}

double NumberText::ToDouble() const
{
    TextString text;
    // Without keepAll a large exponent is written in the E form instead of as a long row of zeros.
    Format(text, 99, false);
    return std::atof(text.c_str());
}

void NumberText::FormatExp10(TextString& out) const
{
    NumberText power;
    Exp10Of(power);
    power.Format(out, 16, false);
}

// ---- Ranges ---------------------------------------------------------------------------------

NumberValue::NumberValue(const NumberText& lowEnd, const NumberText& highEnd) : low(lowEnd), high(highEnd) { ComputeSpan(); }

void NumberValue::Clear()
{
    low = NumberText();
    high = NumberText();
    span = 0;
    spanExponent = 0;
}

void NumberValue::Set(const char* lowText, const char* highText)
{
    low.SetText(lowText);
    high.SetText(highText);
    ComputeSpan();
}

// Stores the span as a fraction below 1: from 20 to 270 the difference 250 gives 0.25 with
// spanExponent 3. A single empty end counts as zero.
void NumberValue::ComputeSpan()
{
    if (low.IsEmpty() && high.IsEmpty()) return;
    NumberText t = high;
    t.Subtract(low);
    spanExponent = static_cast<std::int16_t>(t.DigitExponent());
    t.ParseDigits(span, spanExponent);
}

// Stores the same span with the given number of integer digits: 250 with one digit is 2.5 with
// exponent 2.
void NumberValue::ComputeSpan(int digits)
{
    if (low.IsEmpty() && high.IsEmpty()) return;
    NumberText t = high;
    t.Subtract(low);
    int exponent = 0;
    t.ToFixed16(span, exponent, digits);
    spanExponent = static_cast<std::int16_t>(exponent);
}

void NumberValue::Extend(const NumberValue& other)
{
    bool changed = false;
    if (high.Less(other.high)) {
        high = other.high;
        changed = true;
    }
    if (other.low.Less(low)) {
        low = other.low;
        changed = true;
    }
    if (changed) ComputeSpan();
}

void NumberValue::SetFixed(std::int32_t lowFixed, std::int32_t highFixed, int digits)
{
    low.SetFixed(lowFixed, 0);
    high.SetFixed(highFixed, 0);
    ComputeSpan(digits);
}

// The fractions are 16.16 shares of the span. With 0 to 250 and 0.5 for both ends, each moves by
// 125. Both steps use the old span, so it is computed again only after the second.
void NumberValue::Shift(std::int32_t lowFraction, std::int32_t highFraction, int digits)
{
    if (low.IsEmpty() || high.IsEmpty()) return;
    NumberText step;
    step.SetFixed(MulDivRound(lowFraction, span, 65536), spanExponent);
    low.Add(step);
    step.SetFixed(MulDivRound(highFraction, span, 65536), spanExponent);
    high.Add(step);
    ComputeSpan(digits);
}

// Keeps the middle of the range in place: 0 to 10 with a minimum of 20 lacks 10, so each end moves
// by 5, to -5 and 15. Answers whether the ends moved.
bool NumberValue::ClampSpan(const NumberText& minimum, const NumberText& maximum)
{
    if (low.IsEmpty() || high.IsEmpty() || minimum.IsEmpty() || maximum.IsEmpty()) return false;
    NumberText current;
    current.SetFixed(span, spanExponent);
    // Half the difference to the limit moves each end, outward for a span
    // below the minimum, inward for one above the maximum.
    const bool widen = current.Less(minimum);
    const bool narrow = !widen && maximum.Less(current);
    const bool changed = widen || narrow;
    if (changed) {
        NumberText difference = widen ? minimum : current;
        difference.Subtract(widen ? current : maximum);
        std::int32_t value = 0;
        difference.ParseDigits(value, 0);
        NumberText half;
        half.SetFixed(value / 2, 0);
        if (widen) {
            low.Subtract(half);
            high.Add(half);
        } else {
            low.Add(half);
            high.Subtract(half);
        }
    }
    NumberText t = high;
    t.Subtract(low);
    t.ParseDigits(span, spanExponent);
    return changed;
}

void NumberValue::GetFixed(std::int32_t& lowFixed, std::int32_t& highFixed) const
{
    // An end too large for 16.16 goes to the limit on its side, because the scaled value
    // ParseDigits gives with answer 2 has lost its unit. An end that is empty or too small becomes
    // 0.
    auto end = [](const NumberText& n) -> std::int32_t {
        std::int32_t value = 0;
        switch (n.ParseDigits(value, 0)) {
        case 2: return n.IsNegative() ? static_cast<std::int32_t>(0x80000000u) : 0x7FFF0000;
        case 1:
        case 3: return 0;
        default: return value;
        }
    };
    lowFixed = end(low);
    highFixed = end(high);
}

void NumberValue::GetDoubles(double& lowValue, double& highValue) const
{
    lowValue = low.ToDouble();
    highValue = high.ToDouble();
}

double NumberValue::SpanAsDouble() const { return span / 65536.0 * std::pow(10.0, spanExponent); }

// Replaces an end that is not positive, or a low end not below the high one. With step 6, s is 3:
// an empty range becomes 1 to 1000. The high end comes first, as the low one is derived from it.
bool NumberValue::EnsureUsable(int step)
{
    const int s = step == 0 ? 16 : (step >> 1) & 0x7FFF;
    bool changed = false;
    if (high.IsEmpty() || high.IsZero() || high.IsNegative()) {
        high = NumberText(1, static_cast<short>(s));
        changed = true;
    }
    if (low.IsEmpty() || low.IsZero() || low.IsNegative() || !low.Less(high)) {
        low = high;
        low.ShiftExponent(-s);
        changed = true;
    }
    if (changed) ComputeSpan();
    return changed;
}
