/*
 * Converts the editor's typed values to and from the variants of the automation layer, and sends
 * batches of calls that use them as arguments and results. In a value, type chooses the storage
 * field that counts, while a non-empty elementCounts makes it an array whose contents are in
 * elements. InvokeCalls takes the calls in order: BuildParameters resolves and caches the member's
 * id and turns the arguments into variants in reverse order, the target invokes, and FromVariant
 * stores the answer. Converting outwards can change a value, because a byte block gives its bytes
 * away.
 */
#include "AutomationValue.h"

#include <cstring>

#include "platform/automation/Dispatch.h"

namespace ole {

namespace au = lwp::automation;
using au::VarType;

namespace {

// The array and reference flags are bits laid over a type, so combined tags are built and taken
// apart as plain integers: Bstr or-ed with Array marks an array of texts, and clearing the Array
// bit gives Bstr back.
constexpr std::uint16_t Bits(VarType t) { return static_cast<std::uint16_t>(t); }
VarType TypeOf(std::uint16_t bits) { return static_cast<VarType>(bits); }

// The element type of an array of values of the type.
VarType ElementTypeOf(std::int32_t type)
{
    switch (type) {
    case kValueShort: return VarType::I2;
    case kValueLong: return VarType::I4;
    case kValueFloat: return VarType::R4;
    case kValueDouble: return VarType::R8;
    case kValueCurrency: return VarType::Currency;
    case kValueDate: return VarType::Date;
    // Both kinds of text share one automation type, so ValueTypeOf cannot tell them apart: wide
    // text sent out and read back arrives as kValueText.
    case kValueWideText:
    case kValueText: return VarType::Bstr;
    case kValueDispatch: return VarType::Dispatch;
    case kValueError: return VarType::Error;
    case kValueBoolean: return VarType::Bool;
    // Each element a value of its own.
    case kValueNested: return VarType::Variant;
    case kValueUnknown: return VarType::Unknown;
    case kValuePointer:
    case kValueBytes: return VarType::ByRef;
    case kValueByte: return VarType::UI1;
    default: return VarType::Empty;
    }
}

// The value type of an automation type (without the array and reference
// bits); kValueEmpty for types that have none.
std::int32_t ValueTypeOf(VarType t)
{
    switch (t) {
    case VarType::I2: return kValueShort;
    case VarType::I4: return kValueLong;
    case VarType::R4: return kValueFloat;
    case VarType::R8: return kValueDouble;
    case VarType::Currency: return kValueCurrency;
    case VarType::Date: return kValueDate;
    case VarType::Bstr: return kValueText;
    case VarType::Dispatch: return kValueDispatch;
    case VarType::Error: return kValueError;
    case VarType::Bool: return kValueBoolean;
    case VarType::Variant: return kValueNested;
    case VarType::Unknown: return kValueUnknown;
    case VarType::UI1: return kValueByte;
    default: return kValueEmpty;
    }
}

std::u16string Wide(const TextString& text)
{
    std::u16string wide;
    au::BstrFromText(text.c_str(), wide);
    return wide;
}

}  // namespace

// ---- Making, copying, clearing ----------------------------------------------------------------

namespace {
// An id of 0 leaves hasDispatchId false, and BuildParameters then does not treat the argument as
// named by id.
AutomationValue Named(AutomationValue value, std::int32_t dispatchId)
{
    value.dispatchId = dispatchId;
    value.hasDispatchId = dispatchId != 0;
    return value;
}
}  // namespace

AutomationValue AutomationValue::MakeInteger(std::int32_t value, std::int32_t dispatchId)
{
    AutomationValue v;
    v.type = kValueLong;
    v.integer = value;
    return Named(std::move(v), dispatchId);
}

AutomationValue AutomationValue::MakeDouble(double value, std::int32_t dispatchId)
{
    AutomationValue v;
    v.type = kValueDouble;
    v.real = value;
    return Named(std::move(v), dispatchId);
}

AutomationValue AutomationValue::MakeBoolean(bool value, std::int32_t dispatchId)
{
    AutomationValue v;
    v.type = kValueBoolean;
    v.integer = value ? 1 : 0;
    return Named(std::move(v), dispatchId);
}

AutomationValue AutomationValue::MakeText(const TextString& text, std::int32_t dispatchId)
{
    AutomationValue v;
    v.type = kValueText;
    v.text = text;
    v.ownsStorage = true;
    return Named(std::move(v), dispatchId);
}

// The data must hold count packed elements in the machine's own number format: for kValueShort,
// element 3 is read from bytes 6 and 7. memcpy is used because the bytes need not be aligned for
// the type. A type without a case gives count empty elements.
AutomationValue AutomationValue::MakeArray(std::int32_t type, std::int32_t count, const void* data, std::int32_t dispatchId)
{
    AutomationValue v;
    v.type = type;
    v.elementCounts = {count < 0 ? 0 : count};
    v.lowerBounds = {0};
    v.ownsStorage = true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::int32_t i = 0; i < count && bytes; ++i) {
        AutomationValue element;
        element.type = type;
        switch (type) {
        case kValueShort: {
            std::int16_t x;
            std::memcpy(&x, bytes + i * sizeof x, sizeof x);
            element.integer = x;
            break;
        }
        case kValueLong: {
            std::int32_t x;
            std::memcpy(&x, bytes + i * sizeof x, sizeof x);
            element.integer = x;
            break;
        }
        case kValueFloat: {
            float x;
            std::memcpy(&x, bytes + i * sizeof x, sizeof x);
            element.real = x;
            break;
        }
        case kValueDouble: {
            double x;
            std::memcpy(&x, bytes + i * sizeof x, sizeof x);
            element.real = x;
            break;
        }
        case kValueByte: element.integer = bytes[i]; break;
        default: element.type = kValueEmpty; break;
        }
        v.elements.push_back(std::move(element));
    }
    // Without data the loop adds nothing, and this supplies the empty elements, so elements has
    // the size that elementCounts[0] states: count 3 with null data gives three empty ones. A
    // negative count gives none.
    v.elements.resize(static_cast<std::size_t>(v.elementCounts[0]));
    return Named(std::move(v), dispatchId);
}

// Copies every storage field, whatever the type. The object is shared with the source, not
// duplicated. Callers clear the destination first, since a source without a nested value leaves
// the destination's own in place.
void AutomationValue::CopyScalar(const AutomationValue& other)
{
    integer = other.integer;
    real = other.real;
    text = other.text;
    wide = other.wide;
    date = other.date;
    object = other.object;
    pointer = other.pointer;
    block = other.block;
    // A fresh copy goes through the copy constructor, which copies deeper levels in the same way,
    // so changing the copy's nested value leaves the source's alone.
    if (other.nested) nested = std::make_shared<AutomationValue>(*other.nested);
}

void AutomationValue::Assign(const AutomationValue& other)
{
    // Clear would otherwise wipe the source before it is read.
    if (this == &other) return;
    Clear();
    type = other.type;
    byRef = other.byRef;
    elementCounts = other.elementCounts;
    lowerBounds = other.lowerBounds;
    if (!elementCounts.empty()) {
        // The vector uses the elements' copy constructor, so their names and dispatch ids come
        // along, unlike those of the array itself.
        elements = other.elements;  // element by element, deeply
        ownsStorage = true;
        return;
    }
    CopyScalar(other);
    // Object and pointer types are marked as references even when the source was not. ToVariant
    // allows for this by leaving these types out when it wraps references.
    if (other.byRef || type == kValueDispatch || type == kValueUnknown || type == kValuePointer) {
        byRef = true;
        ownsStorage = false;
    } else {
        ownsStorage = other.ownsStorage;
    }
}

// Leaves the dimensions, the reference flag, the name and the dispatch id alone. A caller that
// turns an array into a scalar must empty elementCounts too, as Destroy and FromVariant do.
void AutomationValue::Clear()
{
    type = kValueEmpty;
    integer = 0;
    real = 0;
    text = TextString();
    wide.clear();
    date = DateStamp();
    object.reset();
    pointer = 0;
    block.SetLength(0);
    nested.reset();
    elements.clear();
    ownsStorage = false;
}

void AutomationValue::Destroy()
{
    Clear();
    elementCounts.clear();
    lowerBounds.clear();
    byRef = false;
    name = TextString();
}

// The product of the dimensions: {2, 3} gives 6, any dimension of 0 gives 0, and a scalar, having
// no dimensions, gives 1.
std::int64_t AutomationValue::ElementCount() const
{
    std::int64_t count = 1;
    for (std::int32_t n : elementCounts) count *= n;
    return count;
}

// ---- To and from the automation layer's values ----------------------------------------------

int AutomationValue::ScalarToVariant(Variant& out, bool inArray)
{
    // Converts by this value's own type and ignores byRef, which ToVariant handles. A type without
    // a case leaves the variant empty and still returns 0.
    out = Variant{};
    switch (type) {
    case kValueShort: out = Variant::I2(static_cast<std::int16_t>(integer)); break;
    case kValueLong: out = Variant::I4(static_cast<std::int32_t>(integer)); break;
    case kValueFloat:
        out.type = VarType::R4;
        out.real = static_cast<float>(real);
        break;
    case kValueDouble: out = Variant::R8(real); break;
    case kValueCurrency: {
        out.type = VarType::Currency;
        std::int64_t amount = 0;
        au::CurrencyFromText(text.c_str(), amount);
        out.integer = amount;
        break;
    }
    case kValueDate: {
        out.type = VarType::Date;
        au::VariantDateFromStamp(date.GetValue(), out.real);
        break;
    }
    case kValueWideText: out = Variant::Bstr(wide); break;
    case kValueText: out = Variant::Bstr(Wide(text)); break;
    case kValueDispatch: out = Variant::Dispatch(object); break;
    case kValueError:
        out.type = VarType::Error;
        out.integer = static_cast<std::int32_t>(integer);
        break;
    case kValueBoolean: out = Variant::Bool(integer != 0); break;
    // An array of variants stores the inner value directly in its cell, while a scalar has to
    // point to a separate cell. A missing nested value is sent as an empty variant.
    case kValueNested: {
        Variant inner;
        if (nested) nested->ToVariant(inner);
        if (inArray) {
            out = std::move(inner);
        } else {
            out.type = TypeOf(VarType::ByRef | VarType::Variant);
            out.ref = std::make_shared<Variant>(std::move(inner));
        }
        break;
    }
    case kValueUnknown:
        out.type = VarType::Unknown;
        out.object = object;
        break;
    // The address travels as a number with no cell attached. FromVariant recognises a reference
    // without a cell and reads the number back as a pointer.
    case kValuePointer:
        out.type = VarType::ByRef;
        out.integer = static_cast<std::int64_t>(pointer);
        break;
    case kValueByte:
        out.type = VarType::UI1;
        // Keeps the low eight bits, so 300 is sent as 44 and -1 as 255.
        out.integer = integer & 0xFF;
        break;
    case kValueBytes: {
        // Returns before the block is touched, so a refused element keeps its bytes.
        if (inArray) return 1;
        // The bytes move to the new value, as an array of bytes it refers to.
        const std::int32_t n = static_cast<std::int32_t>(block.GetLength());
        auto bytes = au::SafeArray::Create(VarType::UI1, {{n, 0}});
        if (bytes) {
            for (std::int32_t i = 0; i < n; ++i)
                bytes->elements[static_cast<std::size_t>(i)].integer = static_cast<unsigned char>(block.GetData()[i]);
        }
        Variant cell;
        cell.type = TypeOf(VarType::UI1 | VarType::Array);
        cell.array = bytes;
        out.type = VarType::ByRef;
        out.ref = std::make_shared<Variant>(std::move(cell));
        // The bytes now belong to the variant. Converting the same value again finds a block of
        // length 0, so a call that is to be repeated needs its block filled anew.
        block.SetLength(0);
        break;
    }
    default: break;
    }
    return 0;
}

// A non-empty elementCounts selects the array path. On that path a status of 1 can come with a
// usable array, in which just the refused elements were not stored.
int AutomationValue::ToVariant(Variant& out)
{
    if (elementCounts.empty()) {
        const int status = ScalarToVariant(out, false);
        // These types are references already or become one in ScalarToVariant, so a second
        // reference around them would change what the object receives. The test is needed because
        // Assign sets byRef on every copied object or pointer.
        const bool plainReference = type == kValueDispatch || type == kValueUnknown || type == kValueNested || type == kValuePointer ||
                                    type == kValueBytes;
        if (byRef && !plainReference && out.type != VarType::Empty) {
            Variant cell = std::move(out);
            out = Variant{};
            out.type = TypeOf(Bits(cell.type) | Bits(VarType::ByRef));
            out.ref = std::make_shared<Variant>(std::move(cell));
        }
        return status;
    }
    out = Variant{};
    const VarType elementType = ElementTypeOf(type);
    std::vector<au::SafeArrayBound> bounds;
    // A dimension with no stored lower bound starts at 0.
    for (std::size_t d = 0; d < elementCounts.size(); ++d)
        bounds.push_back({elementCounts[d], d < lowerBounds.size() ? lowerBounds[d] : 0});
    auto array = au::SafeArray::Create(elementType, bounds);
    if (!array) return 1;
    int status = 0;
    // Row-major, handing the indices over last dimension first.
    std::vector<std::int32_t> index(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d) index[d] = bounds[d].lowerBound;
    const std::size_t total = array->elements.size();
    // Bounded by both sizes: if elements is shorter than the dimensions promise, the remaining
    // cells stay as the array was created.
    for (std::size_t at = 0; at < total && at < elements.size(); ++at) {
        AutomationValue& element = elements[at];
        Variant converted;
        // A refused element does not stop the loop. The index below still advances, so later
        // elements keep their right places.
        if (element.ScalarToVariant(converted, true) != 0) {
            status = 1;
        } else {
            const std::vector<std::int32_t> reversed(index.rbegin(), index.rend());
            array->PutElement(reversed, converted);
        }
        // Counts up like an odometer, last dimension fastest. With counts {2, 3} and lower bounds
        // {0, 1} the index runs (0,1), (0,2), (0,3), then the last place falls back to 1 and the
        // first moves on: (1,1). PutElement gets these as (1,0), (2,0), (3,0), (1,1).
        for (std::size_t d = bounds.size(); d-- > 0;) {
            if (++index[d] < bounds[d].lowerBound + bounds[d].count) break;
            index[d] = bounds[d].lowerBound;
        }
    }
    out.type = TypeOf(Bits(elementType) | Bits(VarType::Array));
    out.array = std::move(array);
    return status;
}

// Serves plain scalars, array elements and the cell behind a reference. It fills just the field
// its type uses, so the value must be cleared beforehand. Types without a counterpart become
// kValueEmpty, and the return is still 0.
int AutomationValue::ScalarFromVariant(const Variant& in)
{
    const VarType t = in.type;
    type = ValueTypeOf(t);
    switch (t) {
    case VarType::I2:
    case VarType::I4:
    case VarType::Error:
    case VarType::UI1: integer = in.integer; break;
    case VarType::Bool: integer = in.integer != 0 ? 1 : 0; break;
    case VarType::R4:
    case VarType::R8: real = in.real; break;
    case VarType::Currency: {
        std::string amount;
        au::TextFromCurrency(in.integer, amount);
        text = TextString(amount.c_str());
        ownsStorage = true;
        break;
    }
    case VarType::Date: {
        std::int64_t stamp = 0;
        au::StampFromVariantDate(in.real, stamp);
        date = DateStamp(static_cast<std::int32_t>(stamp));
        break;
    }
    case VarType::Bstr: {
        std::string narrow;
        au::TextFromBstr(in.text, narrow);
        text = TextString(narrow.c_str());
        ownsStorage = true;
        break;
    }
    case VarType::Dispatch:
    case VarType::Unknown: object = in.object; break;
    case VarType::Variant: {
        nested = std::make_shared<AutomationValue>();
        nested->FromVariant(in);
        break;
    }
    default: type = kValueEmpty; break;
    }
    return 0;
}

int AutomationValue::FromVariant(const Variant& in)
{
    Clear();
    // Clear keeps the dimensions, and a leftover count would make a scalar result look like an
    // array to ToVariant and GetValue.
    elementCounts.clear();
    lowerBounds.clear();
    byRef = false;
    const std::uint16_t bits = Bits(in.type);
    if (bits & Bits(VarType::Array)) {
        // An array tag without an array gives an empty value and counts as success.
        if (!in.array) return 0;
        for (const au::SafeArrayBound& bound : in.array->bounds) {
            elementCounts.push_back(bound.count);
            lowerBounds.push_back(bound.lowerBound);
        }
        type = ValueTypeOf(TypeOf(bits & ~Bits(VarType::Array)));
        ownsStorage = true;
        elements.reserve(in.array->elements.size());
        for (const Variant& element : in.array->elements) {
            AutomationValue value;
            // Elements of a variant array go through the full FromVariant, one level down, so they
            // may themselves be arrays or references. Elements of other arrays are read as
            // scalars.
            if (type == kValueNested) {
                value.type = kValueNested;
                value.nested = std::make_shared<AutomationValue>();
                value.nested->FromVariant(element);
            } else {
                value.ScalarFromVariant(element);
            }
            elements.push_back(std::move(value));
        }
        return 0;
    }
    if (bits & Bits(VarType::ByRef)) {
        byRef = true;
        ownsStorage = true;
        const VarType referred = TypeOf(bits & ~Bits(VarType::ByRef));
        if (!in.ref) {
            // Nothing to copy: the word it refers to is kept.
            type = kValuePointer;
            pointer = static_cast<std::uintptr_t>(in.integer);
            return 0;
        }
        // This is the form in which ScalarToVariant sends a nested scalar, so such a value comes
        // back nested.
        if (referred == VarType::Variant) {
            type = kValueNested;
            nested = std::make_shared<AutomationValue>();
            nested->FromVariant(*in.ref);
            return 0;
        }
        // Copies the content of the cell; the link to the caller's cell is not kept. As byRef
        // stays set, ToVariant later wraps a number or text in a new cell.
        ScalarFromVariant(*in.ref);
        return 0;
    }
    if (in.type == VarType::Variant) return 1;
    ScalarFromVariant(in);
    return 0;
}

// An array needs exactly one index per dimension, and a scalar needs none. On failure out is
// untouched; on success it keeps its own name and dispatch id.
bool AutomationValue::GetValue(AutomationValue& out, const std::vector<std::int32_t>& indices) const
{
    if (indices.empty()) {
        if (!elementCounts.empty()) return false;
        out.Clear();
        out.type = type;
        out.CopyScalar(*this);
        return true;
    }
    if (indices.size() != elementCounts.size()) return false;
    std::size_t at = 0;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        // Indices count from 0 whatever the lower bounds are: in a dimension with lower bound 1
        // and count 3, the first element is index 0, not 1.
        if (indices[d] < 0 || indices[d] >= elementCounts[d]) return false;
        // Row-major position: with counts {2, 3}, indices {1, 2} give 1 after the first step, then
        // 1 * 3 + 2 = 5, the last of six elements.
        at = at * static_cast<std::size_t>(elementCounts[d]) + static_cast<std::size_t>(indices[d]);
    }
    if (at >= elements.size()) return false;
    out.Clear();
    out.type = elements[at].type;
    out.CopyScalar(elements[at]);
    return true;
}

// ---- Calls ------------------------------------------------------------------------------------

void AutomationCall::SetArgument(std::size_t index, const AutomationValue& value)
{
    if (arguments.size() < index + 1) arguments.resize(index + 1);
    AutomationValue& slot = arguments[index];
    slot.Clear();
    slot.Assign(value);
    // Assign does not copy names. A value with neither name nor id leaves the slot's earlier ones
    // in place, so a slot once filled with a named argument is still sent as named.
    if (!value.name.IsEmpty() || value.hasDispatchId) {
        slot.name = value.name;
        slot.dispatchId = value.dispatchId;
        slot.hasDispatchId = value.hasDispatchId;
    }
}

// Any kind other than the three listed is sent as a method call.
std::uint16_t DispatchFlags(const AutomationCall& call)
{
    switch (call.callKind) {
    case kCallGet: return 2;
    case kCallPut: return 4;
    case kCallPutRef: return 8;
    default: return 1;
    }
}

AutomationTarget::~AutomationTarget() = default;

// The ids vector always gets one entry per name, preset to unknown, so the caller can read it
// after a failure as well. With names beyond the member, ids[0] may be valid although the return
// is kUnknownName; BuildParameters relies on that.
HResult DispatchObjectTarget::GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<std::int32_t>& ids)
{
    ids.assign(names.size(), kDispIdUnknown);
    if (!object_ || names.empty()) return au::hr::kUnknownName;
    std::string member;
    au::TextFromBstr(names[0], member);
    ids[0] = object_->Table().IdOfName(member);
    if (ids[0] == -1) return au::hr::kUnknownName;
    // The member tables name no arguments.
    return names.size() > 1 ? au::hr::kUnknownName : au::hr::kOk;
}

HResult DispatchObjectTarget::Invoke(std::int32_t id, std::uint16_t flags, const DispatchParameters& parameters, Variant& result)
{
    if (!object_) return au::hr::kObjectNotConnected;
    const std::size_t named = parameters.namedIds.size();
    std::vector<Variant> arguments;
    // Undoes the reversal made by BuildParameters: values {N, B, A} with one named id give A, B
    // here, and N is added after them.
    for (std::size_t i = parameters.values.size(); i-- > named;) arguments.push_back(parameters.values[i]);
    // A property put's value comes last.
    for (std::size_t i = 0; i < named; ++i) {
        // A named value is accepted just as the new value of a property put. Any other id,
        // including one left unknown after a failed lookup, ends the call before the object is
        // reached.
        if (parameters.namedIds[i] != kDispIdPropertyPut || !(flags & (4 | 8))) return au::hr::kParamNotFound;
        arguments.push_back(parameters.values[i]);
    }
    // Put and put by reference are the same kind to the object, and a put flag takes precedence
    // over a get flag.
    const std::uint16_t kind = (flags & (4 | 8)) ? au::kCallPut : (flags & 2) ? au::kCallGet : au::kCallMethod;
    return object_->Invoke(id, kind, arguments, result);
}

// Sorts the arguments into named and positional ones, looks up the ids still missing in a single
// request, then writes the values. The member's id is left in call.cachedDispatchId, which stays
// unset if the name is not found. A cached id is used as it stands when no argument needs a name
// lookup, so reset it before using the call with another member or target.
void BuildParameters(AutomationTarget& target, AutomationCall& call, DispatchParameters& parameters)
{
    FreeParameters(parameters);
    // With the id known and nothing to send, the emptied parameters are already right.
    if (call.arguments.empty() && call.cachedDispatchId) return;
    const std::uint16_t flags = DispatchFlags(call);
    std::vector<std::u16string> names;
    bool memberListed = false;
    if (!call.cachedDispatchId) {
        names.push_back(Wide(call.member));
        memberListed = true;
    }
    struct NamedArgument {
        std::size_t argument;
        std::int32_t id;
        std::size_t nameEntry;  // 0: the id is known
    };
    std::vector<NamedArgument> named;
    std::vector<std::size_t> positional;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const AutomationValue& argument = call.arguments[i];
        if (argument.hasDispatchId) {
            named.push_back({i, argument.dispatchId, 0});
        } else if (!argument.name.IsEmpty()) {
            // The lookup needs the member's name first even if its id is cached. It goes in before
            // the first argument name, so nameEntry positions recorded afterwards stay valid.
            if (!memberListed) {
                names.insert(names.begin(), Wide(call.member));
                memberListed = true;
            }
            names.push_back(Wide(argument.name));
            named.push_back({i, kDispIdUnknown, names.size() - 1});
        } else if (i == 0 && flags == 4) {
            // The first argument of a put is the new value. It goes under the reserved id, while
            // later arguments, such as an index, stay positional.
            named.push_back({i, kDispIdPropertyPut, 0});
        } else {
            positional.push_back(i);
        }
    }
    if (!names.empty()) {
        std::vector<std::int32_t> ids;
        const HResult found = target.GetIDsOfNames(names, ids);
        // kUnknownName is accepted because the member may be known when an argument name is not.
        // Ids {7, -1} still cache 7, and the failure then comes from Invoke instead of showing up
        // as an unresolved member.
        if (!ids.empty() && ids[0] != kDispIdUnknown && (found == au::hr::kOk || found == au::hr::kUnknownName))
            call.cachedDispatchId = ids[0];
        for (NamedArgument& argument : named)
            if (argument.nameEntry != 0 && argument.nameEntry < ids.size()) argument.id = ids[argument.nameEntry];
    }
    // Arguments A, B and a named N become values {N, B, A} with one entry in namedIds. The named
    // ones must come first, because namedIds[i] belongs to values[i].
    for (std::size_t k = named.size(); k-- > 0;) {
        Variant value;
        call.arguments[named[k].argument].ToVariant(value);
        parameters.values.push_back(std::move(value));
        parameters.namedIds.push_back(named[k].id);
    }
    for (std::size_t k = positional.size(); k-- > 0;) {
        Variant value;
        call.arguments[positional[k]].ToVariant(value);
        parameters.values.push_back(std::move(value));
    }
}

void FreeParameters(DispatchParameters& parameters)
{
    parameters.values.clear();
    parameters.namedIds.clear();
}

// A failed call does not stop the batch, and each call overwrites the status: codes 5, 0 return 0.
// To learn of an earlier failure, callers must send the calls singly.
int InvokeCalls(AutomationTarget* target, std::vector<AutomationCall>& calls)
{
    if (!target) return 7;
    int status = 0;
    DispatchParameters parameters;
    for (AutomationCall& call : calls) {
        // Has to come before the test below, since this is where a first-time call gets its id.
        BuildParameters(*target, call, parameters);
        if (call.cachedDispatchId) {
            Variant result;
            status = au::HResultToErrorCode(target->Invoke(*call.cachedDispatchId, DispatchFlags(call), parameters, result));
            if (status != 0) call.result.Clear();
            else call.result.FromVariant(result);
        } else {
            status = 8;
        }
        FreeParameters(parameters);
    }
    return status;
}

}  // namespace ole
