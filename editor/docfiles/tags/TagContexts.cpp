// Context queries: the value of a property for the text drawn now, given
// the tags in force on a context's style stack.
#include "TagContexts.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "TagValueMap.h"

// The stacks must go here: once the base destructor runs, virtual calls no longer reach the
// overrides of this class. The walk asks for the handle after one just removed, so NextHandle has
// to work from an emptied entry.
TagPropertyStore::ContextTable::~ContextTable()
{
    for (int h = NextHandle(0); h != 0; h = NextHandle(h)) Remove(h);
}

void TagPropertyStore::ContextTable::CreateItem() { currentItem_ = new ContextStyleStack(); }

void TagPropertyStore::ContextTable::CloneItem(void* item)
{
    auto* copy = new ContextStyleStack();
    static_cast<const ContextStyleStack*>(item)->CopyTo(*copy, false);
    currentItem_ = copy;
}

void TagPropertyStore::ContextTable::DeleteItem(void* item) { delete static_cast<ContextStyleStack*>(item); }

const ContextStyleStack* TagPropertyStore::Stack(int context) const { return contexts_->Stack(context); }
ContextStyleStack* TagPropertyStore::Stack(int context) { return contexts_->Stack(context); }

int TagPropertyStore::AddContext() { return contexts_->Add(0); }

void TagPropertyStore::ReleaseContextEntry(int context)
{
    if (context > 0) contexts_->Remove(context);
}

// Hands the address of the tag's appearance map to the stack, while the record keeps ownership. A
// tag without a map cannot be pushed and gives false; a caller must not pop for it, or it would
// take off another tag's map.
bool TagPropertyStore::PushTagStyle(int context, int tag)
{
    ContextStyleStack* stack = Stack(context);
    const TagRecord* record = tags_.Record(tag);
    if (stack == nullptr || record == nullptr || !record->appearance) return false;
    return stack->Push(static_cast<const PropertyTable*>(record->appearance.get()));
}

bool TagPropertyStore::PushTagStyle(int context, const TagRef& tag)
{
    // A reference without a store is taken as one of this store. A reference to another store is
    // refused, since its id would pick an unrelated tag here.
    if (tag.store != nullptr && tag.store != static_cast<const TagStore*>(this)) return false;
    return PushTagStyle(context, tag.tagId);
}

bool TagPropertyStore::PopContextStyle(int context)
{
    ContextStyleStack* stack = Stack(context);
    // The saved mark is a floor: with 4 maps and a depth of 3, one pop succeeds and the next one
    // fails.
    if (stack == nullptr || stack->Size() <= stack->Depth()) return false;
    return stack->Pop() != nullptr;
}

void TagPropertyStore::SetContextDepth(int context, int depth)
{
    if (ContextStyleStack* stack = Stack(context)) stack->SetDepth(depth);
}

int TagPropertyStore::ContextDepth(int context) const
{
    const ContextStyleStack* stack = Stack(context);
    return stack ? stack->Depth() : 0;
}

int TagPropertyStore::ContextCount(int context) const
{
    const ContextStyleStack* stack = Stack(context);
    return stack ? stack->Size() : 0;
}

namespace {

// A stored value on its way through a context query: numbers (numbers,
// colours, words and pool offsets) and factors only, so that a lookup
// copies no text until the answer is converted.
struct Raw {
    // Stays kNone until a value is found; Add uses this to take over its first operand whole.
    int type = TypedValue::kNone;
    std::int32_t number = 0;
    double factor = 0.0;
    // Unset is a reserved number for numbers and positive infinity for factors. Negative infinity
    // does not count.
    bool IsUnset() const
    {
        return type == TypedValue::kNumber ? number == TypedValue::kUnsetNumber
                                           : type == TypedValue::kFactor && std::isinf(factor) && factor > 0;
    }
    // Operands of differing types leave the sum as it was.
    void Add(const Raw& other)
    {
        if (type == TypedValue::kNone) {
            *this = other;
        } else if (type == TypedValue::kNumber && other.type == TypedValue::kNumber) {
            // Formed in 64 bits because 2,000,000,000 twice overflows 32; the result is then held
            // at 2,147,483,647. The lower bound is one above INT32_MIN, so a sum never yields
            // INT32_MIN itself.
            const std::int64_t sum = static_cast<std::int64_t>(number) + other.number;
            number = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN + 1, INT32_MAX));
        } else if (type == TypedValue::kFactor && other.type == TypedValue::kFactor) {
            factor += other.factor;
        }
    }
};

// The property's form picks the accessor. A pool text comes back as its offset, a plain number
// here, and is turned into text only if it becomes the answer.
bool MapRaw(const TagValueMap& map, std::uint16_t id, bool factorForm, Raw& out)
{
    if (factorForm) {
        if (!map.GetFactor(id, out.factor)) return false;
        out.type = TypedValue::kFactor;
        return true;
    }
    if (!map.GetNumber(id, out.number)) return false;
    out.type = TypedValue::kNumber;
    return true;
}

}  // namespace

// The document's value in its raw form. Factor slots have no "not set" state and so answer
// whenever the id has one; the document's plain text is not covered, and the context query deals
// with it beforehand.
bool TagPropertyStore::DefaultRaw(int property, int& type, std::int32_t& number, double& factor) const
{
    if (HasNumberSlot(property)) {
        const std::uint32_t slot = numbers_[property - TagProp::kFirstNumberSlot];
        if (slot == kSlotNotSet) return false;
        type = TypedValue::kNumber;
        number = static_cast<std::int32_t>(slot);
        return true;
    }
    if (HasFactorSlot(property)) {
        type = TypedValue::kFactor;
        factor = factors_[property - TagProp::kFirstFactor];
        return true;
    }
    return false;
}

// The type of value on entry says what the caller wants, and the answer is converted to it. The
// levels are searched from the innermost outwards, then the document's value is read, and an unset
// answer may lead on to the fallback property. When nothing is found or a conversion fails, value
// keeps its content; when the search ends on an unset value that is not accepted, value is
// cleared.
bool TagPropertyStore::GetValueForContext(int context, int property, TypedValue& value, bool fromMark, bool defaultsOnly,
                                          bool acceptUnset) const
{
    if (property == 0) return false;
    const int p = property;
    const int form = PropertyForm(p);
    if (form == kFormPlainText) {
        // Only the document has the plain text.
        TypedValue stored;
        if (!ReadDefaultSlot(p, stored)) return false;
        TypedValue converted = TypedValue::Of(value.type);
        if (!ConvertValue(p, stored, converted)) return false;
        value = converted;
        return true;
    }
    // u: an unset value is itself a valid answer for this caller or this property.
    const bool u = acceptUnset || AcceptsUnsetValue(p);
    const int f = FallbackProperty(p);
    // a: an unset value ends the walk instead of being passed over. For a property with a fallback
    // it means "use the fallback": an unset 5697 on the innermost level leads to 5635, even if an
    // outer level gives 5697 a number. Without a fallback, only a query that accepts unset stops
    // there.
    const bool a = f != p ? FallbackProperty(f) == f : u;
    const bool factorForm = form == kFormFactor;
    const auto id = static_cast<std::uint16_t>(p);

    const ContextStyleStack* stack = Stack(context);
    Raw found;
    bool have = false;
    // Cumulative properties add up what the levels and the document give: levels of 10 and 20 over
    // a document value of 5 make 35. Unset entries contribute nothing.
    if (IsCumulativeProperty(p)) {
        bool onStack = false;
        if (!defaultsOnly && stack) {
            for (int level = stack->StartLevel(fromMark) - 1; level >= 0; --level) {
                Raw v;
                if (!MapRaw(*stack->MapAt(level), id, factorForm, v) || v.IsUnset()) continue;
                found.Add(v);
                onStack = true;
            }
        }
        Raw doc;
        const bool docHere = DefaultRaw(p, doc.type, doc.number, doc.factor);
        if (docHere && !doc.IsUnset()) found.Add(doc);
        // An unset document value counts as present only when unset is accepted. As it was never
        // added, found may still be without a type, which the test for kNone below catches.
        have = (docHere && (u || !doc.IsUnset())) || onStack;
        if (!have) return false;
        if (found.type == TypedValue::kNone) {
            value.Clear();
            return false;
        }
    } else {
        if (!defaultsOnly && stack) {
            for (int level = stack->StartLevel(fromMark) - 1; level >= 0 && !have; --level) {
                Raw v;
                if (!MapRaw(*stack->MapAt(level), id, factorForm, v)) continue;
                if (v.IsUnset() && !a) continue;  // passed over: lower levels decide
                found = v;
                have = true;
            }
        }
        // The document is asked only when no level decided; an unset value that stopped the walk
        // is not replaced by it.
        if (!have) have = DefaultRaw(p, found.type, found.number, found.factor);
        if (!have) return false;
    }
    // From here an unset value goes out as an answer only with u; otherwise the fallback below
    // gets its turn.
    if (!found.IsUnset() || u) {
        // Numbers and factors wanted as such need no conversion.
        if (found.type == TypedValue::kNumber && value.type == TypedValue::kNumber &&
            (form == kFormNumber || form == kFormColour || form == kFormWords)) {
            // The number can be copied directly because pool text was excluded by the form test:
            // its number is an offset and has to pass through ConvertValue.
            value.number = found.number;
            return true;
        }
        if (found.type == TypedValue::kFactor && value.type == TypedValue::kFactor) {
            value.factor = found.factor;
            return true;
        }
        TypedValue stored = found.type == TypedValue::kFactor ? TypedValue::Factor(found.factor) : TypedValue::Number(found.number);
        TypedValue converted = TypedValue::Of(value.type);
        if (!ConvertValue(p, stored, converted)) return false;
        value = converted;
        return true;
    }
    // The search for the fallback starts again at the innermost level. It cannot recurse further,
    // because a together with f != p means that f is its own fallback.
    if (a && f != p) return GetValueForContext(context, f, value, fromMark, defaultsOnly, false);
    value.Clear();
    return false;
}

// Tells whether a tag on the stack sets the property, as opposed to the document. Unset entries do
// not count, and the walk ignores the saved mark.
bool TagPropertyStore::GivenByTagInForce(int context, int property) const
{
    const ContextStyleStack* stack = Stack(context);
    if (property == 0 || !stack) return false;
    const bool factorForm = PropertyForm(property) == kFormFactor;
    for (int level = stack->StartLevel(false) - 1; level >= 0; --level) {
        Raw v;
        if (MapRaw(*stack->MapAt(level), static_cast<std::uint16_t>(property), factorForm, v) && !v.IsUnset()) return true;
    }
    return false;
}

// Returns an index into names, not a tag. The level decides before the order of names: a match on
// an inner level wins over an earlier name matched further out.
int TagPropertyStore::InnermostTagNamed(int context, const char* const* names, int count) const
{
    const ContextStyleStack* stack = Stack(context);
    for (int level = stack ? stack->Size() - 1 : -1; level >= 0; --level) {
        TextString name;
        GetTagName(stack->MapAt(level)->OwnerTag(), name, false);
        for (int i = 0; i < count; ++i)
            if (name == names[i]) return i;
    }
    return -1;
}

bool TagPropertyStore::GetIntForContext(int context, int property, std::int32_t& out) const
{
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    if (!GetValueForContext(context, property, value, false, false, false) || value.type != TypedValue::kNumber) return false;
    out = value.number;
    return true;
}

bool TagPropertyStore::GetDoubleForContext(int context, int property, double& out) const
{
    TypedValue value = TypedValue::Of(TypedValue::kFactor);
    if (!GetValueForContext(context, property, value, false, false, false) || value.type != TypedValue::kFactor) return false;
    out = value.factor;
    return true;
}

bool TagPropertyStore::GetTextForContext(int context, int property, TextString& out) const
{
    TypedValue value = TypedValue::Of(TypedValue::kText);
    if (!GetValueForContext(context, property, value, false, false, false) || value.type != TypedValue::kText) return false;
    out = value.text;
    return true;
}

// The type is checked before the cast, and out is written only on success.
bool TagPropertyStore::GetContextValue(int context, int property, int type, TypedValue& out, bool acceptUnset) const
{
    if (type < 1 || type > 3) return false;
    TypedValue value = TypedValue::Of(static_cast<std::uint32_t>(type));
    if (!GetValueForContext(context, property, value, false, false, acceptUnset) || value.type != static_cast<std::uint32_t>(type))
        return false;
    out = value;
    return true;
}

// Meant for two calls: with null names, or with too small a count, it stores the needed number in
// count and returns -2, and the caller comes back with enough room. The names run from the
// innermost tag outwards.
int TagPropertyStore::ContextTagNames(int context, TextString* names, int& count, std::uint32_t kindMask, bool useAlias) const
{
    const ContextStyleStack* stack = Stack(context);
    std::vector<int> matching;
    for (int level = stack ? stack->Size() - 1 : -1; level >= 0; --level) {
        const int tag = stack->MapAt(level)->OwnerTag();
        const int kind = GetTagKind(tag);
        // The range test comes first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined.
        if (kind >= 0 && kind < 32 && (kindMask & (1u << kind))) matching.push_back(tag);
    }
    const int needed = static_cast<int>(matching.size());
    if (names == nullptr || count < needed) {
        count = needed;
        return -2;
    }
    for (int i = 0; i < needed; ++i) GetTagName(matching[static_cast<std::size_t>(i)], names[i], useAlias);
    count = needed;
    return needed;
}

// Runs from the outermost level inwards, the reverse of ContextTagNames: tags A and B around the
// text C give "A > B > C".
TextString TagPropertyStore::ContextPathName(int context, const TextString& text) const
{
    constexpr std::uint32_t kPathKinds = 6143;  // kinds 0-10 and 12
    TextString path;
    const ContextStyleStack* stack = Stack(context);
    for (int level = 0; stack && level < stack->Size(); ++level) {
        const int tag = stack->MapAt(level)->OwnerTag();
        const int kind = GetTagKind(tag);
        if (kind < 0 || kind >= 32 || !(kPathKinds & (1u << kind))) continue;
        TextString name;
        GetTagName(tag, name, false);
        path += name;
        path += " > ";
    }
    path += text;
    return path;
}

// ---- The drawing state's interface --------------------------------------------

void TagPropertyStore::BeginContextUpdate(int context)
{
    // The part pushes its tags anew from an empty stack.
    if (ContextStyleStack* stack = Stack(context)) stack->Truncate(true);
}

// Nothing is left to do, since each push takes effect on the stack at once.
void TagPropertyStore::EndContextUpdate(int) {}

bool TagPropertyStore::GetIntForContext(int context, int id, std::int32_t& out, const TagRef* tag, int flags)
{
    // Asking for the default bypasses the given tag as well as the stack, leaving the document's
    // value.
    const bool defaultsOnly = (flags & kReadDefault) != 0;
    // A tag given with the read answers first; the tags in force follow.
    if (tag && !defaultsOnly && GetTagInt(tag->tagId, id, out)) return true;
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    if (!GetValueForContext(context, id, value, false, defaultsOnly, false) || value.type != TypedValue::kNumber) return false;
    out = value.number;
    return true;
}

bool TagPropertyStore::GetTextForContext(int context, int id, TextString& out, const TagRef* tag, int flags)
{
    const bool defaultsOnly = (flags & kReadDefault) != 0;
    if (tag && !defaultsOnly && GetTagText(tag->tagId, id, out)) return true;
    TypedValue value = TypedValue::Of(TypedValue::kText);
    if (!GetValueForContext(context, id, value, false, defaultsOnly, false) || value.type != TypedValue::kText) return false;
    out = value.text;
    return true;
}

bool TagPropertyStore::GetDefaultInt(int id, std::int32_t& out, int)
{
    // The cast to const selects the two-argument const overload; this method, not being const,
    // cannot be chosen and so does not call itself.
    return static_cast<const TagPropertyStore*>(this)->GetDefaultInt(id, out);
}

// Gives 0 when neither the tag nor the context has a value, so a stored 0 looks the same as none.
std::int32_t TagPropertyStore::PropertyByName(int context, int id, const TextString& name)
{
    // The tag of that name answers; without one, the tags in force.
    std::int32_t value = 0;
    if (const int tag = FindTagByAlias(name); tag && GetTagInt(tag, id, value)) return value;
    GetIntForContext(context, id, value);
    return value;
}

bool TagPropertyStore::PropertyByNameOut(int context, int id, const TextString& name, TextString& out)
{
    if (const int tag = FindTagByAlias(name); tag && GetTagText(tag, id, out)) return true;
    return GetTextForContext(context, id, out);
}

// A property without a value tests as false, just like a stored 0.
bool TagPropertyStore::TestProperty(int context, int id, const void*)
{
    std::int32_t value = 0;
    return GetIntForContext(context, id, value) && value != 0;
}
