/*
 * Makes tag references from names or ids and passes questions about them on to the store each one
 * points to. A name loses one trailing star on its way in, the star is kept in a byte of the
 * reference, and Name puts it back. Kind, flags and properties are read from the store at each
 * call, so a reference needs no refresh after the tag changes. StoreOf guards each access made
 * through a reference: without a store, Kind gives 0, Name an empty text and the setters false.
 */
#include "TagRefs.h"

#include "TagCatalogue.h"
#include "TagPropertyStore.h"

namespace tagref {

namespace {

constexpr int kStarredByte = 0;
constexpr std::uint32_t kListNumberedFlag = 0x80;

// Null when the reference has no store or its store is of another class, so callers test the
// result first. The const is taken off because the setters, Copy and Derived change the store
// through the same pointer.
TagPropertyStore* StoreOf(const TagRef& tag) { return const_cast<TagPropertyStore*>(dynamic_cast<const TagPropertyStore*>(tag.store)); }

TagRef Make(TagPropertyStore& store, int id, bool starred)
{
    TagRef ref = TagRef::Make(&store, id, store.GetTagKind(id));
    ref.reserved[kStarredByte] = starred ? 1 : 0;
    return ref;
}

// The name without one trailing "*"; starred tells whether there was one.
TextString Plain(const TextString& name, bool& starred)
{
    // The length test keeps the index valid for an empty name. "a**" becomes "a*", and "*" alone
    // becomes an empty name with starred set.
    starred = name.GetLength() > 0 && name[name.GetLength() - 1] == '*';
    return starred ? name.Left(name.GetLength() - 1) : name;
}

std::int32_t Flags(const TagRef& tag, bool& has)
{
    std::int32_t flags = 0;
    TagPropertyStore* store = StoreOf(tag);
    // has tells a stored 0 from no flags at all; both return 0.
    has = store && store->GetTagInt(tag.tagId, TagProp::kFlags, flags);
    return has ? flags : 0;
}

}  // namespace

TagRef FromName(TagPropertyStore& store, const TextString& name)
{
    bool starred = false;
    const TextString plain = Plain(name, starred);
    return Make(store, store.FindOrCreateTag(plain), starred);
}

bool Find(const TagPropertyStore& store, const TextString& name, TagRef& out)
{
    bool starred = false;
    const int id = store.FindTagByName(Plain(name, starred));
    if (id <= 0) return false;
    // Make needs a store it may change, so its two steps are repeated here for a const one. out is
    // untouched when the name is not found.
    out = TagRef::Make(&store, id, store.GetTagKind(id));
    out.reserved[kStarredByte] = starred ? 1 : 0;
    return true;
}

TagRef FromId(TagPropertyStore& store, int id) { return Make(store, id, false); }

TagRef Defined(TagPropertyStore& store, const TextString& name, const TextString& secondText, int kind)
{
    bool starred = false;
    const TextString plain = Plain(name, starred);
    // The definition goes in before the lookup; the other way round, FindOrCreateTag could first
    // create a bare tag of that name.
    store.AddTagDefinition(plain, secondText, kind, TextString(), true);
    return Make(store, store.FindOrCreateTag(plain), starred);
}

TagRef Derived(const TagRef& other, const TextString& name, const TextString& secondText, int kind)
{
    TagPropertyStore* store = StoreOf(other);
    if (!store) return TagRef::Make(nullptr, 0, 0);
    bool starred = false;
    const TextString plain = Plain(name, starred);
    store->AddTagDefinition(plain, secondText, kind, Name(other, false), true);
    return Make(*store, store->FindOrCreateTag(plain), starred);
}

TagRef Copy(const TagRef& other, bool followNext)
{
    TagRef copy = other;
    TagPropertyStore* store = StoreOf(other);
    TextString next;
    // Without a store or a non-empty next tag the plain copy is returned, star included.
    if (followNext && store && store->GetTagText(other.tagId, TagProp::kNextTag, next) && !next.IsEmpty())
        return Make(*store, store->FindOrCreateTag(next), false);
    return copy;
}

bool IsStarred(const TagRef& tag) { return tag.reserved[kStarredByte] != 0; }

TextString Name(const TagRef& tag, bool useAlias)
{
    TextString name;
    TagPropertyStore* store = StoreOf(tag);
    if (!store || store->GetTagName(tag.tagId, name, useAlias) <= 0) return TextString();
    if (IsStarred(tag) && !useAlias) name += '*';
    return name;
}

int Kind(const TagRef& tag)
{
    TagPropertyStore* store = StoreOf(tag);
    return store ? store->GetTagKind(tag.tagId) : 0;
}

bool IsSection(const TagRef& tag) { return Kind(tag) == TagPropertyStore::kKindSection; }

bool IsEnvironment(const TagRef& tag)
{
    const int kind = Kind(tag);
    return kind >= 5 && kind <= 9;
}

bool IsList(const TagRef& tag) { return Kind(tag) == TagPropertyStore::kKindList; }

bool SameClass(const TagRef& a, const TagRef& b)
{
    const int ka = Kind(a);
    const int kb = Kind(b);
    // Kinds 5 and 8 match, 4 and 5 do not. Two references without a store both have kind 0 and
    // match as well.
    return ka == kb || (ka >= 5 && ka <= 9 && kb >= 5 && kb <= 9);
}

bool IsDefaultParagraph(const TagRef& tag)
{
    TagPropertyStore* store = StoreOf(tag);
    return store && Kind(tag) == 3 && store->IsDefaultTag(tag.tagId);
}

std::int32_t SectionLevel(const TagRef& tag)
{
    std::int32_t level = 0;
    TagPropertyStore* store = StoreOf(tag);
    // A result of 0 can mean no store, not a section, no stored level, or a stored level of 0.
    if (!store || !IsSection(tag) || !store->GetTagInt(tag.tagId, TagProp::kSectionLevel, level)) return 0;
    return level;
}

bool HasFlags(const TagRef& tag, std::uint32_t mask)
{
    bool has = false;
    const std::int32_t flags = Flags(tag, has);
    // Mask bits above the low 16 never match: a mask of 0x10000 gives false whatever the flags
    // are.
    return has && (static_cast<std::uint32_t>(flags) & 0xFFFFu & mask) != 0;
}

std::int32_t LowFlags(const TagRef& tag)
{
    bool has = false;
    return Flags(tag, has) & 3;
}

bool ExcludesClass(const TagRef& tag, int kind)
{
    bool has = false;
    const std::int32_t flags = Flags(tag, has);
    if (!has) return false;
    // kind is the class asked about, not the tag's own. Flags of 0xC exclude kind 4 and kinds 5 to
    // 9, flags of 0x4 only the latter.
    if (kind == 4) return (flags & 0x8) != 0;
    if (kind >= 5 && kind <= 9) return (flags & 0x4) != 0;
    return false;
}

char16_t MarkerCharacter(const TagRef& tag)
{
    const int kind = Kind(tag);
    if (kind >= 5 && kind <= 7) return kMarkerEnvironment;
    if (kind == 8) return kMarkerKind8;
    if (kind == 9) {
        bool has = false;
        // A kind 9 tag without flags reads as 0 here and so gets the plain list marker.
        return (Flags(tag, has) & kListNumberedFlag) != 0 ? kMarkerNumberedList : kMarkerList;
    }
    return kMarkerOther;
}

bool GetInt(const TagRef& tag, int property, std::int32_t& out)
{
    TagPropertyStore* store = StoreOf(tag);
    return store && store->GetTagInt(tag.tagId, property, out);
}

bool GetText(const TagRef& tag, int property, TextString& out)
{
    TagPropertyStore* store = StoreOf(tag);
    return store && store->GetTagText(tag.tagId, property, out);
}

bool SetNumber(const TagRef& tag, bool clear, int property, std::int32_t number)
{
    TagPropertyStore* store = StoreOf(tag);
    return store && store->SetTagNumber(tag.tagId, clear, property, number, false);
}

bool SetText(const TagRef& tag, bool clear, int property, const TextString& text)
{
    TagPropertyStore* store = StoreOf(tag);
    // Clearing hands the store an empty value; text is then ignored.
    return store && store->SetTagProperty(tag.tagId, property, clear ? TypedValue() : TypedValue::Text(text));
}

bool SetValue(const TagRef& tag, bool clear, int property, const TypedValue& value)
{
    TagPropertyStore* store = StoreOf(tag);
    return store && store->SetTagProperty(tag.tagId, property, clear ? TypedValue() : value);
}

}  // namespace tagref
