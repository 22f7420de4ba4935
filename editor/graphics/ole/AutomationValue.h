// The editor's typed automation values and the batches of calls it sends to
// an embedded object's automation interface. A value holds scalars, texts,
// dates, object references, nested values, byte blocks and arrays of any
// number of dimensions, and converts to and from the automation layer's
// values (platform/automation), which is what travels to the object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DateStamp.h"
#include "TextString.h"
#include "platform/automation/ComValues.h"

namespace lwp::automation {
class DispatchObject;
}

namespace ole {

using lwp::automation::HResult;
using lwp::automation::Variant;

// Value types.
enum AutomationType : std::int32_t {
    kValueEmpty = 0,
    kValueShort = 2,
    kValueLong = 3,
    kValueFloat = 4,
    kValueDouble = 5,
    kValueCurrency = 6,  // the amount as text
    kValueDate = 7,
    kValueWideText = 8,
    kValueText = 9,
    kValueDispatch = 10,
    kValueError = 11,
    kValueBoolean = 12,
    kValueNested = 13,
    kValueUnknown = 14,
    kValuePointer = 15,
    kValueByte = 16,
    kValueBytes = 17,
};

class AutomationValue {
public:
    AutomationValue() = default;
    // A copy is whole: the value (as Assign copies it), its name and its
    // dispatch id.
    AutomationValue(const AutomationValue& other) { *this = other; }
    AutomationValue& operator=(const AutomationValue& other)
    {
        if (this == &other) return *this;
        Assign(other);
        name = other.name;
        dispatchId = other.dispatchId;
        hasDispatchId = other.hasDispatchId;
        return *this;
    }
    AutomationValue(AutomationValue&&) noexcept = default;
    AutomationValue& operator=(AutomationValue&&) noexcept = default;
    ~AutomationValue() = default;

    // A dispatch id of 0 means none.
    static AutomationValue MakeInteger(std::int32_t value, std::int32_t dispatchId = 0);
    static AutomationValue MakeDouble(double value, std::int32_t dispatchId = 0);
    static AutomationValue MakeBoolean(bool value, std::int32_t dispatchId = 0);
    static AutomationValue MakeText(const TextString& text, std::int32_t dispatchId = 0);
    // A one-dimensional array of count elements of the type (2, 3, 4, 5 or
    // 16: numbers), lower bound 0.
    static AutomationValue MakeArray(std::int32_t type, std::int32_t count, const void* data, std::int32_t dispatchId = 0);

    // Clears, then copies type, reference flag, dimensions and storage
    // deeply; object and untyped references (types 10, 14, 15) and values
    // that refer to storage become references sharing it. Name and
    // dispatch id stay as they are.
    void Assign(const AutomationValue& other);
    // Frees what the value holds (object references are dropped, never
    // released on the object's side) and empties it.
    void Clear();
    // Clear, and the array, reference flag and name as well.
    void Destroy();
    std::int64_t ElementCount() const;
    std::size_t DimensionCount() const { return elementCounts.size(); }

    // To the automation layer's value: arrays as arrays, references as
    // references to a new cell, else the scalar. 0, or 1 when an array
    // holds byte blocks (not converted). A byte block given as a scalar is
    // emptied: its bytes go to the new value.
    int ToVariant(Variant& out);
    // Clears first. 0; 1 for a nested value given as a scalar (not
    // converted); for an array, the code of the last element fetched.
    int FromVariant(const Variant& in);
    // The scalar (indices empty) or the element at the indices, one per
    // dimension, each from 0 to its count - 1; false otherwise. A
    // reference gives what it refers to.
    bool GetValue(AutomationValue& out, const std::vector<std::int32_t>& indices = {}) const;

    std::int32_t type = kValueEmpty;
    // Scalar storage, by type.
    std::int64_t integer = 0;  // 2, 3, 11, 12 (0 or 1), 16
    double real = 0;  // 4, 5
    TextString text;  // 6, 9
    std::u16string wide;  // 8
    DateStamp date;  // 7
    std::shared_ptr<lwp::automation::DispatchObject> object;  // 10, 14
    std::uintptr_t pointer = 0;  // 15: meaningful inside this process only
    ByteBuffer block;  // 17
    std::shared_ptr<AutomationValue> nested;  // 13
    bool byRef = false;
    bool ownsStorage = false;
    std::vector<std::int32_t> elementCounts;  // one per dimension; none for a scalar
    std::vector<std::int32_t> lowerBounds;
    std::vector<AutomationValue> elements;  // an array's, row-major
    TextString name;
    std::int32_t dispatchId = 0;
    bool hasDispatchId = false;

private:
    void CopyScalar(const AutomationValue& other);
    int ScalarToVariant(Variant& out, bool inArray);
    int ScalarFromVariant(const Variant& in);
};

// Kinds of call.
enum CallKind : std::int32_t { kCallMethod = 0, kCallGet = 1, kCallPut = 2, kCallPutRef = 3 };

struct AutomationCall {
    // The member's dispatch id, once looked up.
    std::optional<std::int32_t> cachedDispatchId;
    TextString member;
    std::vector<AutomationValue> arguments;
    AutomationValue result;
    std::int32_t callKind = kCallMethod;

    // Grows the arguments to index + 1 when needed; the value at index is
    // cleared and assigned. A value that names itself (a name or a dispatch
    // id) passes its name on, or it could not be sent as a named argument.
    void SetArgument(std::size_t index, const AutomationValue& value);
};

// 2 property get, 4 put, 8 put by reference, 1 a method.
std::uint16_t DispatchFlags(const AutomationCall& call);

// The member id of a property put's value.
constexpr std::int32_t kDispIdPropertyPut = -3;
constexpr std::int32_t kDispIdUnknown = -1;

// The arguments of one call as the object receives them: all values in
// reverse order, the named ones first; `namedIds` the ids of the named
// ones in the same order.
struct DispatchParameters {
    std::vector<Variant> values;
    std::vector<std::int32_t> namedIds;
};

// An object's automation interface.
class AutomationTarget {
public:
    virtual ~AutomationTarget();
    // The ids of the member (first) and its argument names.
    virtual HResult GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<std::int32_t>& ids) = 0;
    virtual HResult Invoke(std::int32_t id, std::uint16_t flags, const DispatchParameters& parameters, Variant& result) = 0;
};

// The interface of an object of the automation layer (one of ours, or a
// proxy of one elsewhere). Its member tables name no arguments: named
// arguments other than a property put's value are refused.
class DispatchObjectTarget : public AutomationTarget {
public:
    explicit DispatchObjectTarget(std::shared_ptr<lwp::automation::DispatchObject> object) : object_(std::move(object)) {}
    HResult GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<std::int32_t>& ids) override;
    HResult Invoke(std::int32_t id, std::uint16_t flags, const DispatchParameters& parameters, Variant& result) override;

private:
    std::shared_ptr<lwp::automation::DispatchObject> object_;
};

void BuildParameters(AutomationTarget& target, AutomationCall& call, DispatchParameters& parameters);
void FreeParameters(DispatchParameters& parameters);
// Each call in order; the code of the last one (HResultToErrorCode), 7
// without a target, 8 for a member whose name did not resolve. A failed
// call's result is cleared; a call that succeeds gets its result.
int InvokeCalls(AutomationTarget* target, std::vector<AutomationCall>& calls);

}  // namespace ole
