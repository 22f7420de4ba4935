// The editor's automation values and the conversions around them: narrow
// texts in the keyboard code page to wide strings and back, dates and
// currency amounts, the value types of automation values, and the small set
// of error codes that result codes reduce to. Our automation is served over
// D-Bus (AutomationBus.h), so wide strings are plain UTF-16 strings and a
// dispatch value names an object of the server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lwp::automation {

using HResult = std::int32_t;

// Result codes the automation objects answer and that callers test.
namespace hr {
constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kBadIndex = static_cast<HResult>(0x8002000Bu);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kDllFunctionNotFound = static_cast<HResult>(0x8002802Fu);
constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003u);
constexpr HResult kParamNotOptional = static_cast<HResult>(0x8002000Fu);
constexpr HResult kBadParamCount = static_cast<HResult>(0x8002000Eu);
constexpr HResult kException = static_cast<HResult>(0x80020009u);
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kNotRunning = static_cast<HResult>(0x80040005u);
constexpr HResult kServerUnavailable = static_cast<HResult>(0x800706BAu);
constexpr HResult kObjectNotConnected = static_cast<HResult>(0x800401FDu);
constexpr HResult kDisconnected = static_cast<HResult>(0x80010108u);
constexpr HResult kCallFailed = static_cast<HResult>(0x800706BEu);
constexpr HResult kCallFailedDne = static_cast<HResult>(0x800706BFu);
constexpr HResult kUnknownInterface = static_cast<HResult>(0x800706B5u);
constexpr HResult kUnexpected = static_cast<HResult>(0x8000FFFFu);
constexpr HResult kServerFault = static_cast<HResult>(0x80010105u);
constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005u);
constexpr HResult kBadVarType = static_cast<HResult>(0x80020008u);
constexpr HResult kOverflow = static_cast<HResult>(0x8002000Au);
constexpr HResult kUnknownName = static_cast<HResult>(0x80020006u);
constexpr HResult kParamNotFound = static_cast<HResult>(0x80020004u);
// The class library's refusal of a write to a read-only property.
constexpr HResult kReadOnlyProperty = static_cast<HResult>(0x800AF18Du);
}  // namespace hr

// Value types of automation values (the numbers travel on the bus).
enum class VarType : std::uint16_t {
    Empty = 0,
    I2 = 2,
    I4 = 3,
    R4 = 4,
    R8 = 5,
    Currency = 6,
    Date = 7,
    Bstr = 8,
    Dispatch = 9,
    Error = 10,
    Bool = 11,
    Variant = 12,
    Unknown = 13,
    UI1 = 17,
    Array = 0x2000,
    ByRef = 0x4000,
};
constexpr std::uint16_t operator|(VarType a, VarType b)
{
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

class DispatchObject;
struct SafeArray;

// One automation value. Dispatch values hold the object (null for a null
// dispatch); Error values hold their code in `integer`.
struct Variant {
    VarType type = VarType::Empty;
    std::int64_t integer = 0;  // I2, I4, UI1, Bool (0 or -1), Error, Currency (units of 1/10000)
    double real = 0;  // R4, R8, Date
    std::u16string text;  // Bstr
    std::shared_ptr<DispatchObject> object;
    // An array (the type has the Array bit besides its element type).
    std::shared_ptr<SafeArray> array;
    // A by-reference value (the type has the ByRef bit): the cell it refers
    // to, holding a value of the type without the bit. A by-reference
    // value without a cell is an untyped reference; `integer` then holds
    // what it refers to, meaningful inside this process only.
    std::shared_ptr<Variant> ref;

    static Variant Empty() { return {}; }
    static Variant I2(std::int16_t v) { return Int(VarType::I2, v); }
    static Variant I4(std::int32_t v) { return Int(VarType::I4, v); }
    static Variant Bool(bool v) { return Int(VarType::Bool, v ? -1 : 0); }
    static Variant R8(double v)
    {
        Variant r;
        r.type = VarType::R8;
        r.real = v;
        return r;
    }
    static Variant Bstr(std::u16string v)
    {
        Variant r;
        r.type = VarType::Bstr;
        r.text = std::move(v);
        return r;
    }
    static Variant Dispatch(std::shared_ptr<DispatchObject> v)
    {
        Variant r;
        r.type = VarType::Dispatch;
        r.object = std::move(v);
        return r;
    }
    // An omitted optional argument.
    static Variant Missing() { return Int(VarType::Error, hr::kParamNotFound); }
    bool IsMissing() const { return type == VarType::Error && integer == hr::kParamNotFound; }

private:
    static Variant Int(VarType t, std::int64_t v)
    {
        Variant r;
        r.type = t;
        r.integer = v;
        return r;
    }
};

// One dimension of an array: its element count and the index of its first
// element.
struct SafeArrayBound {
    std::int32_t count = 0;
    std::int32_t lowerBound = 0;
};

// An array of automation values of one element type and any number of
// dimensions; the elements are kept with the last dimension varying
// fastest.
struct SafeArray {
    VarType elementType = VarType::Empty;
    std::vector<SafeArrayBound> bounds;
    std::vector<Variant> elements;

    // Null for no dimension, a negative count, or more than 2^24 elements.
    static std::shared_ptr<SafeArray> Create(VarType elementType, std::vector<SafeArrayBound> bounds);
    // Indices as the array calls take them: the last dimension first.
    // kBadIndex when the count is wrong or an index lies outside its
    // dimension; a put changes the value to the element type (kOk,
    // kTypeMismatch, kOverflow).
    HResult PutElement(const std::vector<std::int32_t>& indices, const Variant& value);
    HResult GetElement(const std::vector<std::int32_t>& indices, Variant& value) const;

private:
    bool Position(const std::vector<std::int32_t>& indices, std::size_t& at) const;
};

// Changes a value to another type as argument passing does: numbers and
// booleans into each other (overflow refused), texts only to texts, Empty
// to zero, any value into Variant unchanged. Returns kOk, kTypeMismatch,
// kOverflow or kBadVarType.
HResult ChangeType(const Variant& in, VarType to, Variant& out);

// The keyboard code page the conversions use: the process's ANSI code page
// unless the application sets another (0 goes back to the ANSI one).
void SetConversionCodePage(unsigned codePage);
unsigned ConversionCodePage();

// Narrow text (with its terminating zero) to a wide buffer; false when the
// conversion fails, leaving `wide` empty.
bool TextToWide(const std::string& text, std::u16string& wide);
// Wide to narrow; an empty wide string gives an empty text.
std::string WideToText(const std::u16string& wide);
// Strings travel as wide strings: 0, or 5 when the text does not convert.
int BstrFromText(const std::string& text, std::u16string& bstr);
int TextFromBstr(const std::u16string& bstr, std::string& text);

// A class id, as 16 bytes in the order of its registry form's digits.
struct ClassId {
    std::uint8_t bytes[16] = {};
    bool IsNull() const;
    bool operator==(const ClassId&) const = default;
};
// Registry form: braces around 8-4-4-4-12 hexadecimal digits. False (and
// the id all zero) for anything else.
bool ParseClassId(const std::string& text, ClassId& id);

// Date stamps of the base library (seconds since 1970, UTC) to automation
// dates (days since 30 December 1899, the fraction the time of day) and back.
int VariantDateFromStamp(std::int64_t stamp, double& date);
int StampFromVariantDate(double date, std::int64_t& stamp);

// Currency: a signed amount in ten-thousandths. Texts use "." as the
// decimal mark and an optional sign; at most four decimals are kept
// (rounded half away from zero). 0, or 1 for a text that is no amount or
// does not fit.
int CurrencyFromText(const std::string& text, std::int64_t& currency);
int TextFromCurrency(std::int64_t currency, std::string& text);

// The value type of an editor automation value to its automation type.
std::uint16_t VariantTypeForValueType(int valueType);

// Result code to the callers' error code; and whether the code means the
// server or the connection is gone.
int HResultToErrorCode(HResult result);
bool IsConnectionError(int code);

}  // namespace lwp::automation
