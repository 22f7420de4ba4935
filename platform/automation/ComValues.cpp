/*
 * Converts automation values: one Variant type to another, text to and from UTF-16, class ids,
 * dates, currency amounts, and result codes to small error numbers. Text conversion in both
 * directions uses one code page kept for the whole process, so setting it affects each later
 * conversion. SafeArray keeps its elements in one flat vector; Position turns a set of indices
 * into a place there, and PutElement relies on ChangeType to fit a value to the element type.
 */
#include "platform/automation/ComValues.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace lwp::automation {

namespace {

// Zero means that none was set; ConversionCodePage then calls GetAnsiCodePage each time.
unsigned g_codePage = 0;

// The types ChangeType can read as a number or is asked to make from one. Currency and Date are
// not among them, and Empty works as a source only.
bool IsNumeric(VarType t)
{
    switch (t) {
    case VarType::I2:
    case VarType::I4:
    case VarType::UI1:
    case VarType::R4:
    case VarType::R8:
    case VarType::Bool:
    case VarType::Empty: return true;
    default: return false;
    }
}

bool IsIntegral(VarType t) { return t == VarType::I2 || t == VarType::I4 || t == VarType::UI1; }

double NumberOf(const Variant& v)
{
    if (v.type == VarType::R4 || v.type == VarType::R8) return v.real;
    return static_cast<double>(v.integer);
}

}  // namespace

HResult ChangeType(const Variant& in, VarType to, Variant& out)
{
    if (to == VarType::Variant || to == in.type) {
        out = in;
        return hr::kOk;
    }
    // Text is made only from Empty; numbers are not formatted here.
    if (to == VarType::Bstr) {
        if (in.type == VarType::Empty) {
            out = Variant::Bstr(u"");
            return hr::kOk;
        }
        return hr::kTypeMismatch;
    }
    // The target is judged before the source, so a differing target such as Currency gives
    // kBadVarType whatever the source holds.
    if (!IsNumeric(to)) return to == VarType::Dispatch ? hr::kTypeMismatch : hr::kBadVarType;
    if (!IsNumeric(in.type)) return hr::kTypeMismatch;
    // Read before out is reset, so in and out may be the same object. A double holds each 32-bit
    // integer exactly.
    const double n = NumberOf(in);
    out = Variant{};
    out.type = to;
    if (to == VarType::Bool) {
        // True is -1, so 0.5 gives -1, and turning that into an I4 afterwards keeps -1.
        out.integer = n != 0 ? -1 : 0;
        return hr::kOk;
    }
    // R4 keeps the full double here; nothing is narrowed to single precision.
    if (to == VarType::R4 || to == VarType::R8) {
        out.real = n;
        return hr::kOk;
    }
    // Of the numeric types only Empty is left at this point, and it is not made from another type.
    if (!IsIntegral(to)) return hr::kBadVarType;
    const double r = std::nearbyint(n);  // banker's rounding, as argument coercion rounds
    double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    if (to == VarType::I2) lo = -32768, hi = 32767;
    if (to == VarType::UI1) lo = 0, hi = 255;
    // Tested after rounding: for I2, 32767.4 becomes 32767 and passes, while 32767.5 becomes 32768
    // and overflows. The negated form makes NaN, which fails both comparisons, an overflow too.
    if (!(r >= lo && r <= hi)) return hr::kOverflow;
    out.integer = static_cast<std::int64_t>(r);
    return hr::kOk;
}

void SetConversionCodePage(unsigned codePage) { g_codePage = codePage; }
unsigned ConversionCodePage() { return g_codePage ? g_codePage : GetAnsiCodePage(); }

bool TextToWide(const std::string& text, std::u16string& wide)
{
    wide.clear();
    // Counts the terminating zero, so that even empty text has one unit to convert and a result of
    // 0 means failure. In a single-byte code page "abc" gives 4 units, of which 3 are kept.
    const int units = text.size() + 1;
    std::vector<char16_t> buffer(units * 2 + 2);
    const int n = MultiByteToWide(ConversionCodePage(), text.c_str(), units, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0) return false;
    wide.assign(buffer.data(), n - 1);  // without the terminating zero
    return true;
}

std::string WideToText(const std::u16string& wide)
{
    if (wide.empty()) return {};
    std::vector<char> buffer(wide.size() * 2 + 2);
    const int n = WideToMultiByteBestFit(ConversionCodePage(), wide.data(), static_cast<int>(wide.size()), buffer.data(),
                                         static_cast<int>(buffer.size()), nullptr);
    // No terminator was passed in, so n counts text bytes only; a failed conversion ends as empty
    // text.
    return std::string(buffer.data(), n > 0 ? n : 0);
}

// Gives 5 on failure, with bstr left empty.
int BstrFromText(const std::string& text, std::u16string& bstr) { return TextToWide(text, bstr) ? 0 : 5; }

int TextFromBstr(const std::u16string& bstr, std::string& text)
{
    text = WideToText(bstr);
    return 0;
}

bool ClassId::IsNull() const
{
    for (auto b : bytes)
        if (b) return false;
    return true;
}

bool ParseClassId(const std::string& text, ClassId& id)
{
    // Cleared first and filled only after a complete parse, so a failure leaves the null id.
    id = ClassId{};
    static const int groups[] = {8, 4, 4, 4, 12};
    // 32 digits, 4 dashes and 2 braces make 38; the fixed length also keeps text[pos] in range
    // below.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    ClassId parsed;
    std::size_t pos = 1;
    int nibble = 0;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; ++i, ++pos, ++nibble) {
            const char c = text[pos];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
            // The first digit of a pair fills the high half: 1F gives 0x10, then 0x1F. Bytes stay
            // in the order written, with no swapping in the first three groups.
            parsed.bytes[nibble / 2] = static_cast<std::uint8_t>(parsed.bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
        }
        if (g < 4 && text[pos++] != '-') return false;
    }
    id = parsed;
    return true;
}

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr double kEpochDays = 25569.0;  // 1 January 1970 counted from 30 December 1899
}  // namespace

// Stamp 43200, noon on 1 January 1970, gives 25569.5.
int VariantDateFromStamp(std::int64_t stamp, double& date)
{
    // Whole seconds, as the system-time structure carries them.
    date = kEpochDays + static_cast<double>(stamp) / kSecondsPerDay;
    return 0;
}

int StampFromVariantDate(double date, std::int64_t& stamp)
{
    // Automation dates before 1899 count whole days backwards and the time
    // forwards; split them that way so that -1.25 is 29 December, 06:00.
    const double days = std::trunc(date);
    const double fraction = std::fabs(date - days);
    // Rounding takes up the binary error of the fraction, which the cast below could otherwise cut
    // to a second less. For -1.25 this is -25570 days plus 21600 seconds, or -2209226400.
    const double seconds = (days - kEpochDays) * kSecondsPerDay + std::round(fraction * kSecondsPerDay);
    stamp = static_cast<std::int64_t>(seconds);
    return 0;
}

// The result counts ten-thousandths. "12.34567" collects 123456 up to the fourth decimal, and the
// 7 rounds it to 123457, that is 12.3457. Currency signs and digit grouping are refused, and
// currency is written only on success.
int CurrencyFromText(const std::string& text, std::int64_t& currency)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    __int128 value = 0;
    int digits = 0, decimals = 0;
    bool point = false, roundUp = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        ++digits;
        if (point && decimals == 4) {  // the fifth decimal rounds, the rest is dropped
            if (decimals++ == 4) roundUp = c >= '5';
            continue;
        }
        if (point && decimals > 4) continue;
        if (point) ++decimals;
        value = value * 10 + (c - '0');
        // Stops long input before the 128-bit value can overflow. What passes still has room for
        // the scaling by 10000 below, and the exact range is tested at the end.
        if (value > (static_cast<__int128>(1) << 64)) return 1;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Refuses text without a digit, such as "-" or ".", and anything left over; "5." and ".5"
    // pass.
    if (digits == 0 || i != text.size()) return 1;
    // Fills up to four decimals: "1.5" arrives as 15 with one decimal and becomes 15000.
    for (int d = std::min(decimals, 4); d < 4; ++d) value *= 10;
    // Rounds the magnitude before the sign is applied, so halves go away from zero: "-0.00005"
    // gives -1.
    if (roundUp) ++value;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min()) return 1;
    currency = static_cast<std::int64_t>(value);
    return 0;
}

int TextFromCurrency(std::int64_t currency, std::string& text)
{
    const bool negative = currency < 0;
    // Negated as unsigned, since the lowest 64-bit value has no positive signed counterpart.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(currency)
                                                  : static_cast<unsigned long long>(currency);
    unsigned long long whole = magnitude / 10000, fraction = magnitude % 10000;
    char buffer[48];
    // The sign is printed on its own, as a whole part of 0 could not carry it: -5000 gives "-0.5".
    int n = std::snprintf(buffer, sizeof buffer, "%s%llu", negative ? "-" : "", whole);
    if (fraction) {
        // The width keeps leading zeros while trailing ones are dropped: 500 shrinks to 5 with
        // width 2 and prints ".05".
        int width = 4;
        while (fraction % 10 == 0) fraction /= 10, --width;
        std::snprintf(buffer + n, sizeof buffer - n, ".%0*llu", width, fraction);
    }
    text = buffer;
    return 0;
}

// Some value types share one result, as 8 and 9 do, so the mapping cannot be reversed. A number
// not listed gives Empty.
std::uint16_t VariantTypeForValueType(int valueType)
{
    switch (valueType) {
    case 2: return static_cast<std::uint16_t>(VarType::I2);
    case 3: return static_cast<std::uint16_t>(VarType::I4);
    case 4: return static_cast<std::uint16_t>(VarType::R4);
    case 5: return static_cast<std::uint16_t>(VarType::R8);
    case 6: return static_cast<std::uint16_t>(VarType::Currency);
    case 7: return static_cast<std::uint16_t>(VarType::Date);
    case 8:
    case 9: return static_cast<std::uint16_t>(VarType::Bstr);
    case 10: return static_cast<std::uint16_t>(VarType::Dispatch);
    case 11: return static_cast<std::uint16_t>(VarType::Error);
    case 12: return static_cast<std::uint16_t>(VarType::Bool);
    case 13: return VarType::ByRef | VarType::Variant;
    case 14: return static_cast<std::uint16_t>(VarType::Unknown);
    case 15:
    case 17: return static_cast<std::uint16_t>(VarType::ByRef);
    case 16: return static_cast<std::uint16_t>(VarType::UI1);
    default: return static_cast<std::uint16_t>(VarType::Empty);
    }
}

int HResultToErrorCode(HResult result)
{
    // Compared as unsigned because most of these codes have the top bit set. Different results can
    // share a number, as both cases for 13 show, and a result not listed gives 24.
    switch (static_cast<std::uint32_t>(result)) {
    case 0: return 0;
    case 0x80070057u: return 1;
    case 0x8002000Bu: return 4;
    case 0x8007000Eu: return 5;
    case 0x80004002u: return 7;
    case 0x8002802Fu: return 8;
    case 0x80020003u: return 9;
    case 0x8002000Fu: return 10;
    case 0x8002000Eu: return 11;
    case 0x80020009u: return 12;
    case 0x80004005u:
    case 0x80040005u: return 13;
    case 0x800706BAu: return 14;
    case 0x800401FDu: return 15;
    case 0x80010108u: return 16;
    case 0x800706BEu:
    case 0x800706BFu: return 17;
    case 0x80040170u: return 18;
    case 0x800706B5u: return 19;
    case 0x8000FFFFu: return 20;
    case 0x80010005u: return 21;
    case 0x00040171u: return 22;
    case 0x80010105u: return 23;
    default: return 24;
    }
}

// Fits the numbers HResultToErrorCode gives: 0x800706BA becomes 14 and counts as a connection
// error, 0x80020009 becomes 12 and does not.
bool IsConnectionError(int code)
{
    switch (code) {
    case 6:
    case 7:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 23: return true;
    default: return false;
    }
}

}  // namespace lwp::automation

namespace lwp::automation {

std::shared_ptr<SafeArray> SafeArray::Create(VarType elementType, std::vector<SafeArrayBound> bounds)
{
    constexpr std::int64_t kMostElements = std::int64_t{1} << 24;
    if (bounds.empty()) return nullptr;
    std::int64_t total = 1;
    for (const SafeArrayBound& bound : bounds) {
        if (bound.count < 0) return nullptr;
        total *= bound.count;
        // Tested after each dimension, so the running product is at most 2^24 before the next
        // multiplication. A count of 0 is allowed and gives an array without elements.
        if (total > kMostElements) return nullptr;
    }
    auto array = std::make_shared<SafeArray>();
    array->elementType = elementType;
    array->bounds = std::move(bounds);
    array->elements.resize(static_cast<std::size_t>(total));
    // Gives elements the array's type from the start, so GetElement answers a typed value even
    // before a PutElement.
    for (Variant& element : array->elements) element.type = elementType;
    return array;
}

bool SafeArray::Position(const std::vector<std::int32_t>& indices, std::size_t& at) const
{
    if (indices.size() != bounds.size()) return false;
    std::size_t position = 0;
    for (std::size_t d = 0; d < bounds.size(); ++d) {
        // The calls name the last dimension first.
        const std::int64_t index = std::int64_t{indices[bounds.size() - 1 - d]} - bounds[d].lowerBound;
        if (index < 0 || index >= bounds[d].count) return false;
        // bounds[0] varies slowest. With counts 3 and 4 and lower bounds 0, indices {1, 2} use 2
        // for the first dimension and 1 for the second: 2 * 4 + 1 = 9.
        position = position * static_cast<std::size_t>(bounds[d].count) + static_cast<std::size_t>(index);
    }
    at = position;
    return true;
}

HResult SafeArray::PutElement(const std::vector<std::int32_t>& indices, const Variant& value)
{
    std::size_t at = 0;
    if (!Position(indices, at)) return hr::kBadIndex;
    // An array of Variant takes a value as it is. Others convert: 2.5 put into an I4 array is
    // stored as 2, and 40000 put into an I2 array answers kOverflow.
    if (elementType == VarType::Variant || value.type == elementType) {
        elements[at] = value;
        return hr::kOk;
    }
    return ChangeType(value, elementType, elements[at]);
}

HResult SafeArray::GetElement(const std::vector<std::int32_t>& indices, Variant& value) const
{
    std::size_t at = 0;
    // A bad index leaves value untouched.
    if (!Position(indices, at)) return hr::kBadIndex;
    value = elements[at];
    return hr::kOk;
}

}  // namespace lwp::automation
