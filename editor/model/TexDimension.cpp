/*
 * Converts TeX lengths between text, 16.16 fixed-point numbers and device units. Parsing reads a
 * number, then a unit, and stores an absolute length in scaled points, keeping the unit mainly for
 * display; formatting applies the unit's ratio the other way round. An em or ex length stays a
 * plain factor until a device context supplies a character width. TexDimension adds the infinite
 * orders fil, fill and filll, and TexGlue combines three such dimensions as natural size, stretch
 * and shrink. DimenTriple holds three lengths, which take over the first one's unit when they are
 * built from text.
 */
#include "TexDimension.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AsciiText.h"
#include "DateStamp.h"
#include "TexUnits.h"

DimenDeviceContext::~DimenDeviceContext() = default;

namespace {

// The ratios to the point of the units 0-8 (sp is handled apart).
texunits::Ratio RatioOf(std::int32_t code) { return texunits::PointRatio(static_cast<texunits::Unit>(code)); }

using asciitext::IsDigit;
using asciitext::IsLetter;
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Lowers only the text, so word must be given in lower case. It tests a prefix, which lets "true"
// match at the start of "truecm", and the length check keeps the reads before end.
bool MatchNoCase(const char* s, int pos, int end, const char* word)
{
    const int n = static_cast<int>(std::strlen(word));
    if (end - pos < n) return false;
    for (int i = 0; i < n; ++i) {
        if (Lower(s[pos + i]) != word[i]) return false;
    }
    return true;
}

// Reads a number as TeX does: an optional sign, the integer part into the
// upper 16 bits, and at the first "." the decimal fraction rounded to 16
// bits exactly as TeX rounds it. The scan then stops at the first letter.
std::int32_t ReadScaledNumber(const char* s, int& pos, int end)
{
    bool negative = false;
    while (pos < end && static_cast<unsigned char>(s[pos]) < '!') ++pos;
    if (pos < end && (s[pos] == '-' || s[pos] == '+')) {
        negative = s[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic gives a long run of digits a defined, wrapping result; only the low 16
    // bits of the integer part remain after the shift.
    std::uint32_t integer = 0;
    while (pos < end && IsDigit(s[pos])) {
        integer = integer * 10u + static_cast<std::uint32_t>(s[pos] - '0');
        ++pos;
    }
    std::uint32_t value = integer << 16;
    bool seenPoint = false;
    // Whatever stands between the number and the next letter is skipped, including a second point
    // and its digits, so the caller finds the unit at pos in "1.5 pt".
    while (pos < end && !IsLetter(s[pos])) {
        if (s[pos] == '.' && !seenPoint) {
            seenPoint = true;
            const int first = ++pos;
            while (pos < end && IsDigit(s[pos])) ++pos;
            std::uint32_t f = 0;
            // Works from the last digit to the first and keeps 17 fraction bits, so that the final
            // halving can round. For ".5", f is 5 * 131072 / 10 = 65536 and 32768 is added. For
            // ".999999", f is 131071 and 65536 is added, which carries into the integer part.
            for (int k = pos - 1; k >= first; --k) f = (f + static_cast<std::uint32_t>(s[k] - '0') * 131072u) / 10u;
            value += (f + 1u) / 2u;
            continue;
        }
        ++pos;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// The number of a text form into buf (32 bytes); its length.
int FormatNumber(std::int32_t unitCode, std::int32_t scaled, char* buf)
{
    // A count of sp is a whole number, not a 16.16 value, so it is printed without a fraction.
    if (unitCode == kUnitSp) return std::snprintf(buf, 32, "%d", scaled);
    const std::int32_t v = DimenFromScaled(unitCode, scaled);
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic because the smallest 32-bit integer has no
    // positive counterpart.
    const std::uint32_t m = negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    std::uint32_t h = m >> 16;
    const std::uint32_t low = m & 0xFFFFu;
    std::int32_t g = 0;
    if (low != 0) {
        g = MulDivRound(static_cast<std::int32_t>(low), 10000, 65536);
        // The four-digit fraction can round up to 10000, as for low = 65535; it must then carry
        // into the integer part instead of printing a fifth digit.
        if (g >= 10000) {
            g -= 10000;
            h += 1;
        }
    }
    int n;
    if (g != 0) {
        // The padding to four digits keeps leading zeros: low = 4096 gives g = 625 and prints
        // ".0625". As g is not zero here, the trimming of trailing zeros ends inside the fraction
        // and cannot reach the integer part.
        n = std::snprintf(buf, 32, "%s%u.%04d", negative ? "-" : "", h, g);
        while (n > 0 && buf[n - 1] == '0') buf[--n] = 0;
        if (n > 0 && buf[n - 1] == '.') buf[--n] = 0;
    } else {
        n = std::snprintf(buf, 32, "%s%u", negative ? "-" : "", h);
    }
    return n;
}

}  // namespace

std::int32_t DimenToScaled(std::int32_t unit, std::int32_t value)
{
    const std::int32_t code = unit & ~kUnitTrueFlag;
    if (code == kUnitSp) {
        // The integer part of the 16.16 number, with its sign.
        const std::uint32_t m = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        // Shifting the magnitude drops the fraction towards zero: -1.5 gives -1, where an
        // arithmetic shift of the negative number would give -2.
        const std::int32_t count = static_cast<std::int32_t>(m >> 16);
        return value < 0 ? -count : count;
    }
    // A pt number in 16.16 form already counts scaled points, as 1pt is 65536sp. Codes outside the
    // absolute units have no fixed ratio and pass through unchanged.
    if (code < 0 || code > kUnitDd || code == kUnitPt) return value;
    return MulDivRound(value, RatioOf(code).num, RatioOf(code).den);
}

// Swaps the ratio that DimenToScaled uses. For sp the two are not mirror images: DimenToScaled
// takes a 16.16 number and gives a count, while this returns the count itself.
std::int32_t DimenFromScaled(std::int32_t unit, std::int32_t scaled)
{
    const std::int32_t code = unit & ~kUnitTrueFlag;
    if (code < 0 || code > kUnitDd || code == kUnitPt || code == kUnitSp) return scaled;
    return MulDivRound(scaled, RatioOf(code).den, RatioOf(code).num);
}

// ---- DimenValue -------------------------------------------------------------

DimenValue::DimenValue() : unit_(kUnitPt), value_(0), kind_(kDimenAbsolute) {}

// The kind starts as unset so that a non-zero number without a unit, which Parse does not store,
// can be told from a real zero; empty text counts as an absolute zero. While this constructor
// runs, Parse is this class's version even for a derived object.
DimenValue::DimenValue(const char* text, int length) : unit_(kUnitPt), value_(0), kind_(kDimenUnset)
{
    if (text && length > 0) {
        int pos = 0;
        Parse(text, pos, length);
    } else {
        kind_ = kDimenAbsolute;
    }
}

DimenValue::DimenValue(const TextString& text, int position) : unit_(kUnitPt), value_(0), kind_(kDimenUnset)
{
    if (position >= 0 && position < text.GetLength()) {
        int pos = position;
        Parse(text.c_str(), pos, text.GetLength());
    } else {
        kind_ = kDimenAbsolute;
    }
}

DimenValue::DimenValue(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context)
    : unit_(kUnitPt), value_(0), kind_(kDimenAbsolute)
{
    SetFromDevice(deviceLength, unit, context);
}

DimenValue::~DimenValue() = default;

void DimenValue::Assign(const DimenValue& other)
{
    unit_ = other.unit_;
    value_ = other.value_;
    kind_ = other.kind_;
}

// Takes value as a 16.16 number in the given unit, so five sp are passed as 5 * 65536 and stored
// as 5.
void DimenValue::SetValue(std::int32_t unit, std::int32_t value)
{
    unit_ = unit;
    value_ = DimenToScaled(unit, value);
    kind_ = kDimenAbsolute;
}

// Returns the position behind the unit, 3 for "2cm", whereas TexDimension::ParseText returns the
// unit's start, 1 for the same text.
int DimenValue::ParseText(const TextString& text, int position)
{
    int pos = position;
    Parse(text.c_str(), pos, text.GetLength());
    return pos;
}

void DimenValue::Parse(const char* text, int& position, int end)
{
    if (!text || end <= 0) return;
    int p = std::clamp(position, 0, end);
    const std::int32_t number = ReadScaledNumber(text, p, end);
    // A unit needs two characters. A non-zero number without one leaves unit, value and kind as
    // they were, yet position still moves past the text that was read.
    if (end - p < 2) {
        // No unit: only a zero means anything.
        if (number == 0) {
            unit_ = kUnitPt;
            value_ = 0;
            kind_ = kDimenAbsolute;
        }
        position = p;
        return;
    }
    texunits::Unit named = texunits::kPt;
    std::size_t nameLength = 0;
    const auto unitAt = [&](int at) { return texunits::UnitAt(std::string_view(text + at, end - at), named, nameLength); };
    // Font-relative units are tested before "true" and keep the number as a factor: 1.5em stores
    // 98304, and ToDevice applies the font's width later.
    if (unitAt(p) && (named == texunits::kEm || named == texunits::kEx)) {
        unit_ = named;
        value_ = number;
        kind_ = kDimenFontRelative;
        position = p + 2;
        return;
    }
    std::int32_t flag = 0;
    if (MatchNoCase(text, p, end, "true")) {
        p += 4;
        while (p < end && !IsLetter(text[p])) ++p;
        flag = kUnitTrueFlag;
    }
    const std::int32_t code = unitAt(p) && texunits::IsAbsolute(named) ? named : -1;
    // An unknown unit is read as pt and loses the true flag, so the flag is kept only together
    // with a recognized absolute unit.
    if (code < 0) flag = 0;
    unit_ = (code < 0 ? kUnitPt : code) | flag;
    kind_ = kDimenAbsolute;
    value_ = DimenToScaled(code < 0 ? kUnitPt : code, number);
    // The limit matters when the text ends right after "true": p then equals end, and adding two
    // would pass it.
    position = std::min(p + 2, end);
}

void DimenValue::SetFromDevice(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context)
{
    unit_ = unit;
    kind_ = kDimenAbsolute;
    // The context already answers in scaled points, so no unit ratio is applied; of the unit, only
    // the true flag affects the value. Without a context the length is 0.
    value_ = context ? context->DeviceToScaled(deviceLength, (unit & kUnitTrueFlag) != 0) : 0;
}

std::int32_t DimenValue::ToDeviceCopy(const DimenDeviceContext* context) const
{
    DimenValue copy(*this);
    return copy.ToDevice(context);
}

std::int32_t DimenValue::ToDevice(const DimenDeviceContext* context) const
{
    if (!context) return 0;
    const std::int32_t code = UnitCode();
    // The stored factor is multiplied by the width of "m" or "x": 1.5em with an "m" 12 units wide
    // gives 98304 * 12 / 65536 = 18.
    if (code == kUnitEm || code == kUnitEx) {
        const std::int32_t width = context->CharWidth(code == kUnitEm ? u'm' : u'x');
        return MulDivRound(value_, width, 65536);
    }
    // A value whose kind is still unset has no usable length and gives 0.
    if (kind_ == kDimenAbsolute) return context->ScaledToDevice(value_, HasTrueFlag());
    return 0;
}

void DimenValue::FormatText(TextString& target, bool withoutUnit) const
{
    char buf[32];
    FormatNumber(UnitCode(), value_, buf);
    target = buf;
    const std::int32_t code = UnitCode();
    // The infinite units lie outside this range and would show a bare number here;
    // TexDimension::Format is the one that writes their names.
    if (!withoutUnit && code >= 0 && code <= kUnitEx) target += texunits::Name(code);
}

int DimenValue::FormatInto(char* buffer, int size, bool withoutUnit) const
{
    if (!buffer || size <= 0) return 0;
    char buf[32];
    int n = FormatNumber(UnitCode(), value_, buf);
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, buf, static_cast<size_t>(n));
    buffer[n] = 0;
    const std::int32_t code = UnitCode();
    // The unit is written whole or not at all: two letters and the terminator must fit behind the
    // number, and a number of ten or more characters gets no unit. The returned length leaves out
    // the terminator.
    if (!withoutUnit && n < std::min(size - 3, 10) && code >= 0 && code <= kUnitEx) {
        std::memcpy(buffer + n, texunits::Name(code), 3);
        return n + 2;
    }
    return n;
}

double DimenValue::ToUnitValue() const
{
    const std::int32_t code = UnitCode();
    if (code == kUnitSp) return value_;
    double v = value_ / 65536.0;
    // Undoes the ratio in floating point, so nothing is rounded to 16 bits; em and ex skip this
    // step and give their plain factor.
    if (code >= 0 && code <= kUnitDd) v = v * RatioOf(code).den / RatioOf(code).num;
    return v;
}

// Between absolute units this changes only how the length is shown, since value_ stays in scaled
// points: 10pt switched to sp reads 655360. The result tells whether the unit changed.
bool DimenValue::SetUnit(std::int32_t unit)
{
    if (unit_ == unit) return false;
    unit_ = unit;
    return true;
}

void DimenValue::CopyFrom(const DimenValue& other) { Assign(other); }

// ---- TexDimension -----------------------------------------------------------

TexDimension::TexDimension() : order_(0) {}

// Returns where the unit starts, so a caller that reads on must skip the unit's letters itself, as
// TexGlue::Parse does. The word "true" is skipped without being recorded, and a missing or unknown
// unit means pt.
int TexDimension::Parse(const TextString& text, int position)
{
    const char* s = text.c_str();
    const int end = text.GetLength();
    int pos = std::clamp(position, 0, end);
    while (pos < end && static_cast<unsigned char>(s[pos]) < '!') ++pos;
    const std::int32_t number = ReadScaledNumber(s, pos, end);
    if (MatchNoCase(s, pos, end, "true")) {
        pos += 4;
        while (pos < end && !IsLetter(s[pos])) ++pos;
    }
    const int unitStart = pos;
    std::int32_t unit = kUnitPt;
    std::int16_t kind = kDimenAbsolute;
    std::int16_t order = 0;
    if (end - pos >= 2) {
        const char second = Lower(s[pos + 1]);
        switch (s[pos]) {
        case 'b': unit = kUnitBp; break;
        case 'c': unit = second == 'm' ? kUnitCm : kUnitCc; break;
        case 'd': unit = kUnitDd; break;
        case 'e':
            if (second == 'm' || second == 'x') {
                unit = second == 'm' ? kUnitEm : kUnitEx;
                kind = kDimenFontRelative;
            }
            break;
        case 'f':
            // Further letters "l" raise the order by one, up to three: "1fil" has order 1, "1fill"
            // order 2 and "1filll" order 3.
            if (MatchNoCase(s, pos, end, "fil")) {
                unit = kUnitFil;
                order = 1;
                if (pos + 3 < end && Lower(s[pos + 3]) == 'l') {
                    unit = kUnitFill;
                    order = 2;
                    if (pos + 4 < end && Lower(s[pos + 4]) == 'l') {
                        unit = kUnitFilll;
                        order = 3;
                    }
                }
            }
            break;
        case 'i': unit = kUnitIn; break;
        case 'm': unit = kUnitMm; break;
        case 'p': unit = second == 't' ? kUnitPt : kUnitPc; break;
        case 's': unit = kUnitSp; break;
        default: break;
        }
    }
    unit_ = unit;
    kind_ = kind;
    order_ = order;
    // A font-relative number stays a factor; converting it would treat it as an absolute length.
    value_ = (kind == kDimenAbsolute && number != 0) ? DimenToScaled(unit, number) : number;
    return unitStart;
}

void TexDimension::ParseRange(const char* text, int position, int end)
{
    // An invalid range is parsed as empty text, which resets the dimension to an absolute 0pt of
    // order 0 instead of keeping old contents.
    if (!text || position < 0 || end <= position) {
        Parse(TextString(), 0);
        return;
    }
    Parse(TextString(text + position, end - position), 0);
}

int TexDimension::ParseText(const TextString& text, int position) { return Parse(text, position); }

// Reads position without moving it; a caller that needs the place of the unit must use the form
// that takes a TextString.
void TexDimension::Parse(const char* text, int& position, int end) { ParseRange(text, position, end); }

void TexDimension::Format(TextString& target, bool withoutUnit) const
{
    char buf[32];
    FormatNumber(UnitCode(), value_, buf);
    target = buf;
    if (withoutUnit) return;
    const std::int32_t code = UnitCode();
    target += (code >= 0 && code <= kUnitFilll) ? texunits::Name(code) : "sp";
}

void TexDimension::FormatText(TextString& target, bool withoutUnit) const { Format(target, withoutUnit); }

int TexDimension::FormatInto(char* buffer, int size, bool withoutUnit) const
{
    if (!buffer || size <= 0) return 0;
    TextString text;
    Format(text, withoutUnit);
    // Cuts the finished text, unit included: "12.5pt" in a buffer of six bytes becomes "12.5p" and
    // the terminator.
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

void TexDimension::AssignComponent(const TexDimension& other) { CopyFrom(other); }

void TexDimension::SetValueEx(std::int32_t unit, std::int32_t value, bool orderFromUnit, std::int16_t order)
{
    unit_ = unit;
    value_ = DimenToScaled(unit, value);
    kind_ = kDimenAbsolute;
    if (orderFromUnit) {
        const std::int32_t code = unit & ~kUnitTrueFlag;
        // Relies on consecutive codes for fil, fill and filll; kUnitFill, for example, gives 1 + 1
        // = order 2. Other units are finite and get order 0.
        order_ = (code >= kUnitFil && code <= kUnitFilll) ? static_cast<std::int16_t>(code - kUnitFil + 1) : 0;
    } else {
        order_ = order;
    }
}

void TexDimension::SetFromDeviceEx(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context)
{
    const std::int32_t code = unit & ~kUnitTrueFlag;
    if (code >= kUnitFil && code <= kUnitFilll) {
        unit_ = unit;
        // An infinite unit has no device length, so deviceLength is ignored and the amount becomes
        // 65536, which is 1.0 in 16.16 form.
        value_ = 65536;
        kind_ = kDimenAbsolute;
        order_ = static_cast<std::int16_t>(code - kUnitFil + 1);
        return;
    }
    SetFromDevice(deviceLength, unit, context);
}

std::int32_t TexDimension::ToDeviceEx(const DimenDeviceContext* context, const TexDimension* other, std::int32_t length) const
{
    return ToDeviceOrRatio(context, other, length);
}

std::int32_t TexDimension::Ratio(const TexDimension* other, std::int32_t length) const
{
    // Only amounts of the same order can share a space, and a zero total would divide by zero. For
    // 1fil out of a total of 2fil over a length of 300, the share is 65536 * 300 / 131072 = 150.
    if (!other || other->value_ == 0 || other->order_ != order_) return 0;
    return MulDivRound(value_, length, other->value_);
}

std::int32_t TexDimension::ToDeviceOrRatio(const DimenDeviceContext* context, const TexDimension* other, std::int32_t length) const
{
    const std::int32_t code = UnitCode();
    // An infinite dimension has a size only as a share of a total, so without other or with length
    // 0 it gives 0.
    if (code >= kUnitFil && code <= kUnitFilll) { return (other && length != 0) ? Ratio(other, length) : 0; }
    return ToDevice(context);
}

void TexDimension::SetFilOrder(std::int16_t order)
{
    order_ = order;
    // Keeps the unit in step with the order and leaves the value alone; an order outside 1 to 3
    // shows as pt.
    unit_ = (order >= 1 && order <= 3) ? kUnitFil + order - 1 : kUnitPt;
}

void TexDimension::CopyFrom(const TexDimension& other)
{
    unit_ = other.unit_;
    value_ = other.value_;
    kind_ = other.kind_;
    order_ = other.order_;
}

void TexDimension::AddStretch(const TexDimension& other)
{
    // Follows TeX's rule that the higher order wins outright: adding 1fil to 5pt gives 1fil, and
    // adding 5pt to 1fil changes nothing. Amounts are summed only when the orders are equal.
    if (other.order_ > order_) {
        // The unit follows, so that the result shows in the winning order.
        CopyFrom(other);
    } else if (other.order_ == order_) {
        // Unsigned addition makes an overflowing sum wrap instead of being undefined.
        value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) + static_cast<std::uint32_t>(other.value_));
        kind_ = std::min(kind_, other.kind_);
    }
}

// ---- TexGlue ----------------------------------------------------------------

TexGlue::TexGlue() = default;

TexGlue::TexGlue(std::int32_t unit, std::int32_t value) { SetValue(unit, value); }

void TexGlue::SetValue(std::int32_t unit, std::int32_t value)
{
    const std::int32_t code = unit & ~kUnitTrueFlag;
    // An infinite amount alone means zero natural size with that stretch, so 1fil becomes "0pt
    // plus 1fil". A finite amount sets only the natural size and leaves stretch and shrink as they
    // are.
    if (code >= kUnitFil && code <= kUnitFilll) {
        stretch_.SetValueEx(unit, value, true, 0);
        natural_.SetValueEx(kUnitPt, 0, true, 0);
    } else {
        natural_.SetValueEx(unit, value, true, 0);
    }
}

void TexGlue::SetFromDevice(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context)
{
    const std::int32_t code = unit & ~kUnitTrueFlag;
    if (code >= kUnitFil && code <= kUnitFilll) {
        stretch_.SetFromDeviceEx(deviceLength, unit, context);
        natural_.SetValueEx(kUnitPt, 0, true, 0);
    } else {
        natural_.SetFromDeviceEx(deviceLength, unit, context);
    }
}

int TexGlue::Parse(const TextString& text, int position)
{
    const char* s = text.c_str();
    const int end = text.GetLength();
    int pos = natural_.Parse(text, position);
    // An infinite natural size moves to the stretch, as in SetValue; a "plus" part found later in
    // the text replaces it.
    if (natural_.FilOrder() > 0) {
        stretch_.CopyFrom(natural_);
        natural_ = TexDimension();
    }
    while (pos < end && IsLetter(s[pos])) ++pos;
    bool haveStretch = false;
    bool haveShrink = false;
    // Accepts "plus" and "minus" in either order and ends at the first word that is neither. A
    // part the text doesn't name keeps its earlier value.
    while (!(haveStretch && haveShrink)) {
        // The search runs ahead in p, so that when no keyword follows, pos still stands right
        // behind the last unit and is returned as such.
        int p = pos;
        while (p < end && !IsLetter(s[p])) ++p;
        int unitStart;
        if (end - p > 4 && MatchNoCase(s, p, end, "plus")) {
            unitStart = stretch_.Parse(text, p + 4);
            haveStretch = true;
        } else if (end - p > 5 && MatchNoCase(s, p, end, "minus")) {
            unitStart = shrink_.Parse(text, p + 5);
            haveShrink = true;
        } else {
            break;
        }
        // In "2pt plus 1fil" the stretch's unit starts at 10; skipping its letters moves pos to
        // 13, the end of the text.
        pos = unitStart;
        while (pos < end && IsLetter(s[pos])) ++pos;
    }
    return pos;
}

void TexGlue::Format(TextString& target, bool withoutUnit) const
{
    natural_.Format(target, withoutUnit);
    TextString part;
    // Zero parts are left out, so a glue without stretch and shrink prints as a plain dimension.
    if (stretch_.Value() != 0) {
        stretch_.Format(part, withoutUnit);
        target += " plus ";
        target += part;
    }
    if (shrink_.Value() != 0) {
        shrink_.Format(part, withoutUnit);
        target += " minus ";
        target += part;
    }
}

void TexGlue::Add(const TexGlue& other)
{
    // The three parts are added independently, so an infinite stretch on one side does not affect
    // how the shrink parts combine.
    natural_.AddStretch(other.natural_);
    stretch_.AddStretch(other.stretch_);
    shrink_.AddStretch(other.shrink_);
}

// ---- DimenTriple ------------------------------------------------------------

DimenTriple::DimenTriple(const TextString& first, const TextString& second, const TextString& third)
    : first_(first, 0), second_(second, 0), third_(third, 0)
{
    ShareFirstUnit();
}

namespace {

TextString FieldOf(const TextString& text, int index)
{
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int comma = text.Find(',', start);
        // A missing field is empty text, which the DimenValue constructor turns into an absolute
        // zero: "1pt,2pt" gives a third length of 0.
        if (comma < 0) return TextString();
        start = comma + 1;
    }
    // The last field takes the whole rest of the text, further commas included.
    if (index == 2) return text.Mid(start);
    const int comma = text.Find(',', start);
    return comma < 0 ? text.Mid(start) : text.MidCount(start, comma - start);
}

}  // namespace

DimenTriple::DimenTriple(const TextString& text) : first_(FieldOf(text, 0), 0), second_(FieldOf(text, 1), 0), third_(FieldOf(text, 2), 0)
{
    ShareFirstUnit();
}

DimenTriple::DimenTriple(std::int32_t first, std::int32_t second, std::int32_t third, std::int32_t unit)
{
    first_.SetValue(unit, first);
    second_.SetValue(unit, second);
    third_.SetValue(unit, third);
}

DimenTriple::~DimenTriple() = default;

// Must run after all three texts are parsed, since their own units decide the stored lengths. With
// "1cm" and "5mm" the second length stays 5mm and is shown as 0.5cm.
void DimenTriple::ShareFirstUnit()
{
    second_.SetUnit(first_.Unit());
    third_.SetUnit(first_.Unit());
}

void DimenTriple::Assign(const DimenTriple& other)
{
    first_.Assign(other.first_);
    second_.Assign(other.second_);
    third_.Assign(other.third_);
}

void DimenTriple::SetFromDevice(std::int32_t first, std::int32_t second, std::int32_t third, std::int32_t unit,
                                const DimenDeviceContext* context)
{
    first_.SetFromDevice(first, unit, context);
    second_.SetFromDevice(second, unit, context);
    third_.SetFromDevice(third, unit, context);
}

DimenTripleDevice DimenTriple::ToDevice(const DimenDeviceContext* context) const
{
    // The result is filled by position with the second, third and first length, so this order must
    // match the member order of DimenTripleDevice.
    return DimenTripleDevice{second_.ToDevice(context), third_.ToDevice(context), first_.ToDevice(context)};
}
