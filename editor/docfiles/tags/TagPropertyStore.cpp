// The tag property store: construction, the text pool, tags and the
// document-wide values.
#include "TagPropertyStore.h"

#include "StringIds.h"
#include "TagRefs.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ByteBuffer.h"
#include "TagContexts.h"
#include "TextConvert.h"

namespace {

// User-interface strings of the word lists and preset tag names.
constexpr unsigned kKindWordsText = 4068;
constexpr unsigned kLeadinWordsText = 4069;
constexpr unsigned kFlagWordsText = 4070;
constexpr unsigned kNumberingWordsText = 4071;
constexpr unsigned kBulletWordsText = 4072;
constexpr unsigned kDocFlagWordsText = 4073;
constexpr unsigned kPresetZeroText = 4211;
constexpr unsigned kPresetUnsetText = 4212;
constexpr unsigned kPresetOneText = 4213;

// Bytes reserved for the pool at the start; InternText enlarges it in steps of 1024 after that.
constexpr std::size_t kPoolStart = 2048;

// The name table stores pointers, so a tag handle travels as a pointer-sized integer. It is never
// dereferenced, and TagOf turns it back.
void* TagValue(int tag) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(tag)); }
int TagOf(void* value) { return static_cast<int>(reinterpret_cast<std::intptr_t>(value)); }

// Drops one trailing star, so "Section*" and "Section" lead to the same tag; "A**" still becomes
// "A*".
TextString WithoutStar(const TextString& name)
{
    const int n = name.GetLength();
    return n > 0 && name[n - 1] == '*' ? name.Left(n - 1) : name;
}

std::unique_ptr<WordList> Words(unsigned id)
{
    TextString text;
    LoadResText(text, id);
    return std::make_unique<WordList>(text);
}

// The "|"-separated names of a user-interface string.
std::vector<TextString> BarNames(unsigned id)
{
    std::vector<TextString> names;
    TextString text;
    if (!LoadResText(text, id)) return names;
    int start = 0;
    for (;;) {
        // Names are trimmed and empty ones dropped: "a| b ||c" gives a, b and c.
        const int bar = text.Find('|', start);
        TextString name = bar >= 0 ? text.MidCount(start, bar - start) : text.Mid(start);
        name.Trim();
        if (!name.IsEmpty()) names.push_back(name);
        if (bar < 0) break;
        start = bar + 1;
    }
    return names;
}

// True means that CollectTags leaves the kind out. If the tag in the slot does not exist or has no
// flags, the kind stays on offer. A non-null optionSlots needs at least three entries, since slots
// 1 and 2 are read.
bool InOptionClass(const TagPropertyStore& store, const std::int32_t* optionSlots, int kind)
{
    // Kinds of the environment class are not offered while the tag in
    // option slot 1 has flag bit 2; section tags while that of slot 2 has
    // bit 3.
    if (optionSlots == nullptr) return false;
    int slot = 0;
    std::uint32_t bit = 0;
    if (kind >= 5 && kind <= 9) {
        slot = 1;
        bit = 4;
    } else if (kind == 4) {
        slot = 2;
        bit = 8;
    } else {
        return false;
    }
    std::uint32_t flags = 0;
    return store.GetTagUnsigned(optionSlots[slot], TagProp::kFlags, flags) && (flags & bit) != 0;
}

}  // namespace

TagPropertyStore::TagPropertyStore(TagStoreServices services)
    : services_(services), contexts_(std::make_unique<ContextTable>()), names_(31, false)
{
    names_.SetKeyMode(NameTable::kBytesExact);
    UnsetWord();
    UnsetSuffix();
    pool_.reserve(kPoolStart);
    kindWords_ = Words(kKindWordsText);
    leadinWords_ = Words(kLeadinWordsText);
    flagWords_ = Words(kFlagWordsText);
    docFlagWords_ = Words(kDocFlagWordsText);
    numberingWords_ = Words(kNumberingWordsText);
    bulletWords_ = Words(kBulletWordsText);
    // A number slot needs a mark of its own for "not set", because 0 is a possible value. Factors
    // have no such mark and start at the neutral 1.0.
    for (auto& slot : numbers_) slot = kSlotNotSet;
    for (auto& factor : factors_) factor = 1.0;
    // The presets are only collected here; CompleteNewTag gives them to a new tag whose name
    // matches one of these names exactly.
    for (const auto& name : BarNames(kPresetZeroText)) presets_.push_back({name, TagProp::kMathFlag, TypedValue::Number(0)});
    for (const auto& name : BarNames(kPresetUnsetText))
        presets_.push_back({name, TagProp::kSecondWeight, TypedValue::Number(TypedValue::kUnsetNumber)});
    for (const auto& name : BarNames(kPresetOneText)) presets_.push_back({name, TagProp::kStyleFlag, TypedValue::Number(1)});
}

// Defaulted here, where ContextTable is a complete type, as deleting through the owning pointer
// requires.
TagPropertyStore::~TagPropertyStore() = default;

// Null for a property without a word list, so callers have to test the result.
const WordList* TagPropertyStore::WordsOf(int property) const
{
    switch (property) {
    case TagProp::kKind: return kindWords_.get();
    case TagProp::kLeadinFlags: return leadinWords_.get();
    case TagProp::kFlags: return flagWords_.get();
    case TagProp::kDocFlags: return docFlagWords_.get();
    case TagProp::kListNumbering: return numberingWords_.get();
    case TagProp::kListBullets: return bulletWords_.get();
    default: return nullptr;
    }
}

// ---- Text pool ------------------------------------------------------------------

std::int32_t TagPropertyStore::StoreText(const TextString& text)
{
    // Offset 0 is free to mean "no text", because the pool begins with a separator and its first
    // text starts at 1. The word for an unset value gets a reserved offset and is not stored. A
    // negative result means that the pool is full.
    if (text.IsEmpty()) return 0;
    if (text == UnsetWord()) return kPoolUnset;
    return InternText(text);
}

std::int32_t TagPropertyStore::InternText(const TextString& text)
{
    // Each text is preceded by "!", and its offset points behind that mark: in "!abc!de", abc is
    // at 1 and de at 5. Equal texts share one offset, which lets IsDefaultTag compare offsets
    // instead of texts.
    const std::string_view wanted = text.view();
    for (std::size_t at = pool_.find('!'); at != std::string::npos; at = pool_.find('!', at + 1)) {
        const std::size_t start = at + 1;
        if (pool_.compare(start, wanted.size(), wanted) != 0) continue;
        const std::size_t end = start + wanted.size();
        // The match must end where the entry ends; otherwise "ab" would be found at the front of
        // "abc".
        if (end == pool_.size() || pool_[end] == '!') return static_cast<std::int32_t>(start);
    }
    // Offsets are 16-bit: a full pool refuses the text.
    if (pool_.size() + wanted.size() + 2 > static_cast<std::size_t>(kPoolLimit)) return -1;
    // Reserves more than is needed so that not every new text moves the pool. From a capacity of
    // 2048, a text of 10 bytes needs 2060 by this reckoning and leads to 3072.
    if (pool_.size() + wanted.size() + 2 >= pool_.capacity()) {
        std::size_t capacity = pool_.capacity();
        while (capacity < pool_.capacity() + wanted.size() + 2) capacity += 1024;
        pool_.reserve(capacity);
    }
    pool_ += '!';
    // Taken after the separator is appended, so it points at the first byte of the text.
    const std::int32_t offset = static_cast<std::int32_t>(pool_.size());
    pool_ += wanted;
    return offset;
}

TextString TagPropertyStore::PoolText(std::int32_t offset) const
{
    if (offset == kPoolUnset) return UnsetWord();
    // 0, negative offsets and offsets past the end read as empty text, so a field without a name
    // needs no test by the caller.
    if (offset <= 0 || static_cast<std::size_t>(offset) > pool_.size()) return {};
    std::size_t end = pool_.find('!', static_cast<std::size_t>(offset));
    if (end == std::string::npos) end = pool_.size();
    return TextString(pool_.data() + offset, static_cast<int>(end - static_cast<std::size_t>(offset)));
}

// ---- Tags -----------------------------------------------------------------------

void TagPropertyStore::IndexName(std::int32_t oldOffset, std::int32_t newOffset, std::int32_t cls, int tag)
{
    // The old entry is removed only while it still leads to this tag. If another tag has taken the
    // same name or alias, its entry must stay. An offset of 0 on either side means that there is
    // nothing to remove or to add.
    if (oldOffset > 0) {
        const TextString old = PoolText(oldOffset);
        void* value = nullptr;
        if (names_.Lookup(old, cls, value) && TagOf(value) == tag) names_.Remove(old, cls);
    }
    if (newOffset > 0) names_.Set(PoolText(newOffset), cls, TagValue(tag));
}

// Does not look for an existing tag of that name, so callers search first. It applies no presets
// either; callers follow with CompleteNewTag once the record is filled. An empty name or a full
// pool gives 0.
int TagPropertyStore::NewTag(const TextString& name)
{
    const std::int32_t offset = StoreText(name);
    if (offset <= 0) return 0;
    const int tag = tags_.Add(0);
    if (tag == 0) return 0;
    tags_.Record(tag)->name = offset;
    IndexName(0, offset, kNameClass, tag);
    return tag;
}

int TagPropertyStore::FindTagByName(const TextString& name) const
{
    void* value = nullptr;
    if (!names_.Lookup(WithoutStar(name), kNameClass, value)) return 0;
    return TagOf(value);
}

int TagPropertyStore::FindTagByAlias(const TextString& text) const
{
    void* value = nullptr;
    // The alias is looked up with the text as given, star included; only the search by name drops
    // the star.
    if (names_.Lookup(text, kAliasClass, value)) return TagOf(value);
    return FindTagByName(text);
}

// Gives 0 for an empty name, for "*" alone, and when no record or pool space is to be had. Presets
// are applied only to a tag created here, never to one that was found.
int TagPropertyStore::FindOrCreateTag(const TextString& name)
{
    const TextString plain = WithoutStar(name);
    if (plain.IsEmpty()) return 0;
    if (const int tag = FindTagByName(plain)) return tag;
    const int tag = NewTag(plain);
    if (tag) CompleteNewTag(tag);
    return tag;
}

bool TagPropertyStore::DeleteTag(int tag)
{
    TagRecord* record = tags_.Record(tag);
    if (record == nullptr) return false;
    // The index is cleaned first because it needs the offsets in the record, and the record must
    // not be used after the removal. The texts themselves stay in the pool.
    IndexName(record->alias, 0, kAliasClass, tag);
    IndexName(record->name, 0, kNameClass, tag);
    tags_.Remove(tag);
    return true;
}

// Fills in values that a new tag should have but was not given. Properties already present are
// left alone, so it has to run after the appearance has been copied or read. The result tells
// whether anything was stored.
bool TagPropertyStore::CompleteNewTag(int tag)
{
    TagRecord* record = tags_.Record(tag);
    if (record == nullptr) return false;
    bool stored = false;
    const TextString name = PoolText(record->name);
    for (const PresetValue& preset : presets_) {
        if (!(preset.tagName == name)) continue;
        if (record->appearance && record->appearance->Has(preset.property)) continue;
        // SetTagValue stands on the left so that it runs for each matching preset, whatever came
        // before.
        stored = SetTagValue(preset.property, preset.value, record, tag) || stored;
    }
    std::int32_t flags = 0;
    // Read after the presets, which may have created the appearance map. With flag bit 0 set, a
    // tag that has a face, weight or slant but not the second one of the same sort gets an
    // explicit unset entry for it, which is different from having no entry.
    if (record->appearance && record->appearance->GetNumber(TagProp::kFlags, flags) && (flags & 1)) {
        TagValueMap& map = *record->appearance;
        // A face is a pool offset, so its unset mark is kPoolUnset; weight and slant are plain
        // numbers and use kUnsetNumber.
        if (map.Has(TagProp::kFace) && !map.Has(TagProp::kSecondFace)) stored = map.SetNumber(TagProp::kSecondFace, kPoolUnset) || stored;
        if (map.Has(TagProp::kWeight) && !map.Has(TagProp::kSecondWeight))
            stored = map.SetNumber(TagProp::kSecondWeight, TypedValue::kUnsetNumber) || stored;
        if (map.Has(TagProp::kSlant) && !map.Has(TagProp::kSecondSlant))
            stored = map.SetNumber(TagProp::kSecondSlant, TypedValue::kUnsetNumber) || stored;
    }
    return stored;
}

// Fetches the value as it is stored, without conversion: texts come back as pool offsets. Name,
// alias, kind, second text and next tag live in the record itself, and the other properties in the
// appearance map.
bool TagPropertyStore::StoredTagValue(int property, const TagRecord& record, TypedValue& stored) const
{
    stored.Clear();
    switch (property) {
    case TagProp::kName:
    case TagProp::kAlias:
    case TagProp::kSecondText:
    case TagProp::kNextTag: {
        const std::int32_t offset = property == TagProp::kName         ? record.name
                                    : property == TagProp::kAlias      ? record.alias
                                    : property == TagProp::kSecondText ? record.secondText
                                                                       : record.nextTag;
        // Offset 0 means that the field is absent. The kind has no such state and answers even
        // when it is 0.
        if (offset == 0) return false;
        stored = TypedValue::Number(offset);
        return true;
    }
    case TagProp::kKind: stored = TypedValue::Number(record.kind); return true;
    default: break;
    }
    if (!record.appearance) return false;
    const int form = PropertyForm(property);
    if (form == kFormPlainText) return false;
    if (form == kFormFactor) {
        double factor;
        if (!record.appearance->GetFactor(static_cast<std::uint16_t>(property), factor)) return false;
        stored = TypedValue::Factor(factor);
        return true;
    }
    std::int32_t number;
    if (!record.appearance->GetNumber(static_cast<std::uint16_t>(property), number)) return false;
    stored = TypedValue::Number(number);
    return true;
}

// A record may be passed in to save the lookup by tag. The type of value selects the wanted form,
// and value is replaced only on success.
bool TagPropertyStore::GetTagValue(int property, const TagRecord* record, int tag, TypedValue& value, bool acceptUnset) const
{
    if (record == nullptr) record = tags_.Record(tag);
    if (record == nullptr || property == 0) return false;
    TypedValue stored;
    if (!StoredTagValue(property, *record, stored)) return false;
    TypedValue converted = TypedValue::Of(value.type);
    if (!ConvertValue(property, stored, converted)) return false;
    // An explicit unset is reported as no value, unless the property or the caller accepts it.
    // This lets callers go on to the tags in force or the document.
    if (!AcceptsUnsetValue(property) && !acceptUnset && converted.IsUnset()) return false;
    value = converted;
    return true;
}

bool TagPropertyStore::GetTagValueById(int tag, int property, TypedValue& value, bool acceptUnset) const
{
    if (!ValidTag(tag)) return false;
    return GetTagValue(property, nullptr, tag, value, acceptUnset);
}

bool TagPropertyStore::GetTagInt(int tag, int property, std::int32_t& out) const
{
    // Only the type matters to the query; out keeps its old content on failure, so callers may
    // preset it.
    TypedValue value = TypedValue::Number(out);
    if (!GetTagValueById(tag, property, value, false)) return false;
    out = value.number;
    return true;
}

bool TagPropertyStore::GetTagUnsigned(int tag, int property, std::uint32_t& out) const
{
    std::int32_t number = static_cast<std::int32_t>(out);
    if (!GetTagInt(tag, property, number)) return false;
    out = static_cast<std::uint32_t>(number);
    return true;
}

bool TagPropertyStore::GetTagDouble(int tag, int property, double& out) const
{
    TypedValue value = TypedValue::Factor(out);
    if (!GetTagValueById(tag, property, value, false)) return false;
    out = value.factor;
    return true;
}

bool TagPropertyStore::GetTagText(int tag, int property, TextString& out) const
{
    TypedValue value = TypedValue::Text(out);
    if (!GetTagValueById(tag, property, value, false)) return false;
    out = value.text;
    return true;
}

// The single place where tag values are written. A value of type kNone removes an appearance entry
// or zeroes a kind, second text or next tag, but is refused for name and alias.
bool TagPropertyStore::SetTagValue(int property, const TypedValue& given, TagRecord* record, int tag)
{
    if (record == nullptr) record = tags_.Record(tag);
    if (record == nullptr || property == 0) return false;
    // Has to come before the type checks: SetAlias passes text, while the name fields accept only
    // a number, the pool offset.
    const TypedValue value = NormalizeValue(property, given);
    const int form = PropertyForm(property);
    switch (property) {
    case TagProp::kName:
    case TagProp::kAlias: {
        // Negative numbers are refused; InternText gives -1 when the pool is full.
        if (value.type != TypedValue::kNumber || value.number < 0) return false;
        std::int32_t& field = property == TagProp::kName ? record->name : record->alias;
        if (field != value.number) {
            // The index is updated before the field changes, since it needs the old offset to find
            // the entry to remove.
            IndexName(field, value.number, property == TagProp::kName ? kNameClass : kAliasClass, tag);
            field = value.number;
        }
        return true;
    }
    case TagProp::kKind:
    case TagProp::kSecondText:
    case TagProp::kNextTag: {
        if (value.type == TypedValue::kNone) {
            (property == TagProp::kKind ? record->kind : property == TagProp::kSecondText ? record->secondText : record->nextTag) = 0;
            return true;
        }
        if (value.type != TypedValue::kNumber || value.number < 0) return false;
        (property == TagProp::kKind         ? record->kind
         : property == TagProp::kSecondText ? record->secondText
                                            : record->nextTag) = value.number;
        return true;
    }
    default: break;
    }
    // Removing a value that was never there counts as success, and no map is created for it.
    if (value.type == TypedValue::kNone) {
        if (record->appearance) record->appearance->Remove(static_cast<std::uint16_t>(property));
        return true;
    }
    if (form == kFormPlainText) return false;
    const bool wantsFactor = form == kFormFactor;
    // The stored type must agree with the property's form, because MapRaw later chooses its
    // accessor by the form alone.
    if (wantsFactor ? value.type != TypedValue::kFactor : value.type != TypedValue::kNumber) return false;
    // The map is created with the first value, so a tag without any cannot be pushed on a context.
    // It carries the tag's handle, from which the context queries name the tags on a stack.
    if (!record->appearance) record->appearance = std::make_unique<TagValueMap>(tag);
    return wantsFactor ? record->appearance->SetFactor(static_cast<std::uint16_t>(property), value.factor)
                       : record->appearance->SetNumber(static_cast<std::uint16_t>(property), value.number);
}

bool TagPropertyStore::SetTagValueText(int property, const TextString& text, TagRecord* record, int tag)
{
    return SetTagValue(property, ParseValue(property, text), record, tag);
}

bool TagPropertyStore::SetTagProperty(int tag, int property, const TypedValue& value)
{
    if (!ValidTag(tag)) return false;
    return SetTagValue(property, value, nullptr, tag);
}

// Three outcomes: clear removes the entry and wins over unset, unset stores an explicit unset
// value, and otherwise the number is stored.
bool TagPropertyStore::SetTagNumber(int tag, bool clear, int property, std::int32_t number, bool unset)
{
    if (!ValidTag(tag)) return false;
    if (clear) return SetTagValue(property, TypedValue(), nullptr, tag);
    return SetTagValue(property, TypedValue::Number(unset ? TypedValue::kUnsetNumber : number), nullptr, tag);
}

// Stores the document's bold or normal weight as it is now. A later change of the document's value
// does not reach tags already set; without a document value the weight is 0.
bool TagPropertyStore::SetTagWeight(int tag, int property, bool bold, bool clear, bool unset)
{
    std::int32_t weight = 0;
    GetDefaultInt(bold ? TagProp::kBoldWeight : TagProp::kNormalWeight, weight);
    return SetTagNumber(tag, clear, property, weight, unset);
}

bool TagPropertyStore::SetTagSlant(int tag, int property, bool italic, bool clear, bool unset)
{
    std::int32_t slant = 0;
    GetDefaultInt(italic ? TagProp::kItalicSlant : TagProp::kUprightSlant, slant);
    return SetTagNumber(tag, clear, property, slant, unset);
}

bool TagPropertyStore::SetAlias(int tag, const TextString& text) { return SetTagProperty(tag, TagProp::kAlias, TypedValue::Text(text)); }

// Clears through the number 0, because SetTagValue refuses an empty value for the alias.
bool TagPropertyStore::ClearAlias(int tag) { return SetTagProperty(tag, TagProp::kAlias, TypedValue::Number(0)); }

// Returns the length of the name, so 0 means an unknown tag or an empty name. An alias is used
// only when asked for and present.
int TagPropertyStore::GetTagName(int tag, TextString& out, bool useAlias) const
{
    const TagRecord* record = tags_.Record(tag);
    if (record == nullptr) {
        out.Empty();
        return 0;
    }
    out = PoolText(useAlias && record->alias > 0 ? record->alias : record->name);
    return out.GetLength();
}

bool TagPropertyStore::TagName(const TagRef& tag, TextString& out) const
{
    // Stricter than PushTagStyle: a reference without a store is refused too.
    if (tag.store != static_cast<const TagStore*>(this)) return false;
    out = tagref::Name(tag, false);
    return !out.IsEmpty();
}

bool TagPropertyStore::TagFromName(const TextString& name, TagRef& out) const { return tagref::Find(*this, name, out); }

// An unknown tag gives 0, the same as a tag whose kind has not been set; ApplyDefinition treats
// kind 0 as not yet defined.
int TagPropertyStore::GetTagKind(int tag) const
{
    const TagRecord* record = tags_.Record(tag);
    return record ? record->kind : 0;
}

// Reads several fields in one call, in raw form: texts as offsets in numbers and, if wanted, as
// characters in texts. An entry of the tag wins over the document's value. The result tells
// whether any text was copied, not whether a field was found.
bool TagPropertyStore::GetTagFields(int tag, int count, const std::uint16_t* ids, std::int32_t* numbers, char (*texts)[32],
                                    bool* found) const
{
    const TagRecord* record = tags_.Record(tag);
    if (record == nullptr) return false;
    bool copied = false;
    auto copyText = [&](int i, std::int32_t offset) {
        const TextString text = PoolText(offset);
        // Cut to 31 bytes, leaving room for the closing zero in the 32-byte buffer.
        const int n = std::min(text.GetLength(), 31);
        std::memcpy(texts[i], text.c_str(), static_cast<std::size_t>(n));
        texts[i][n] = '\0';
        copied = true;
    };
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        found[i] = false;
        if (texts) texts[i][0] = '\0';
        std::int32_t number = 0;
        if (record->appearance && record->appearance->GetNumber(ids[i], number)) {
            numbers[i] = number;
            found[i] = true;
            if (texts && IsPoolTextProperty(id, true)) copyText(i, number);
            continue;
        }
        // Fields kept in the record do not set found. The kind fills only the number, and the two
        // text fields fill only the text.
        if (id == TagProp::kKind) {
            numbers[i] = record->kind;
        } else if (id == TagProp::kSecondText || id == TagProp::kNextTag) {
            const std::int32_t offset = id == TagProp::kSecondText ? record->secondText : record->nextTag;
            if (offset != 0 && texts) copyText(i, offset);
        } else if (HasDocumentValue(id)) {
            TypedValue stored;
            // Only slots that hold a number are of use here. An unset mark is passed on as it is,
            // since no conversion takes place.
            found[i] = ReadDefaultSlot(id, stored) && stored.type == TypedValue::kNumber;
            if (found[i]) numbers[i] = stored.number;
        }
    }
    return copied;
}

void TagPropertyStore::AddTagDefinition(const TextString& name, const TextString& secondText, int kind, const TextString& baseTag,
                                        bool applyNow)
{
    PendingTagDefinition definition{name, secondText, static_cast<std::int16_t>(kind), baseTag};
    // The definition is remembered even when it is applied at once. The local copy is the one
    // applied, so the list is not referred to any further.
    pending_.push_back(definition);
    if (applyNow) ApplyDefinition(definition);
}

void TagPropertyStore::ApplyDefinition(const PendingTagDefinition& definition)
{
    int tag = FindTagByName(definition.name);
    const bool created = tag == 0;
    if (created) {
        tag = NewTag(WithoutStar(definition.name));
        if (tag == 0) return;
    } else if (tags_.Record(tag)->kind != 0) {
        return;  // a tag that the file defines wins
    }
    TagRecord* record = tags_.Record(tag);
    record->kind = definition.kind;
    if (!definition.secondText.IsEmpty()) {
        const std::int32_t offset = StoreText(definition.secondText);
        // When the pool is full the offset is negative, and the previous second text stays.
        if (offset >= 0) record->secondText = offset;
    }
    record->appearance.reset();
    if (!definition.baseTag.IsEmpty()) {
        const TagRecord* base = tags_.Record(FindTagByName(definition.baseTag));
        // The copy is made for this tag's handle, so on a context stack it is known as the new tag
        // and not as its base.
        if (base && base->appearance) record->appearance = base->appearance->Clone(tag);
    }
    // Comes last, so that presets do not replace values copied from the base tag.
    if (created) CompleteNewTag(tag);
}

// Builds two parallel lists: the entry at position n in names belongs to ids[n], and id 0 marks a
// leading "none" entry. The kinds end with a 0 and set the order; within a kind the tags follow
// the order of their handles. skipKind may be empty, but skipTag is called without a test and must
// be given.
int TagPropertyStore::CollectTagNames(const int* kinds, bool leadingEntries, const std::function<bool(int kind)>& skipKind,
                                      const std::function<bool(bool hasFlags, std::int32_t tagFlags, bool hasAppearance)>& skipTag,
                                      ByteBuffer& names, std::vector<int>& ids) const
{
    int entries = 0;
    ids.clear();
    for (const int* k = kinds; k && *k != 0; ++k) {
        const int kind = *k;
        if (skipKind && skipKind(kind)) continue;
        if ((kind == 1 || kind == kKindEnvironment) && leadingEntries) {
            TextString lead;
            LoadResText(lead, kind == 1 ? stringid::kNoTextTagEntry : stringid::kNoEnvironmentEntry);
            names.AppendTextZ(lead.c_str());
            ids.push_back(0);
            ++entries;
        }
        for (int tag = tags_.NextHandle(0); tag != 0; tag = tags_.NextHandle(tag)) {
            const TagRecord* record = tags_.Record(tag);
            if (record->kind != kind) continue;
            std::int32_t hidden = 0;
            if (record->appearance && record->appearance->GetNumber(TagProp::kHidden, hidden) && hidden != 0) continue;
            std::int32_t tagFlags = 0;
            const bool hasFlags = record->appearance && record->appearance->GetNumber(TagProp::kFlags, tagFlags);
            if (skipTag(hasFlags, tagFlags, record->appearance != nullptr)) continue;
            // The alias, if there is one, is what the list shows, while ids keeps the handle.
            const TextString name = PoolText(record->alias > 0 ? record->alias : record->name);
            if (name.IsEmpty()) continue;
            names.AppendTextZ(name.c_str());
            ids.push_back(tag);
            ++entries;
        }
    }
    // The extra zero byte ends the list of zero-terminated names; an empty list stays without it.
    if (entries > 0) names.AppendByte(0);
    return entries;
}

int TagPropertyStore::CollectTags(const int* kinds, const std::int32_t* optionSlots, int mode, ByteBuffer& names,
                                  std::vector<int>& ids) const
{
    return CollectTagNames(
        kinds, mode != 2, [&](int kind) { return InOptionClass(*this, optionSlots, kind); },
        [mode](bool hasFlags, std::int32_t tagFlags, bool hasAppearance) {
            // A tag with flag 0x40 is left out except in mode 1. A tag without flags is left out
            // only in mode 2, and there only if it has no appearance at all.
            return hasFlags ? ((tagFlags & 0x40) != 0 && mode != 1) : (mode == 2 && !hasAppearance);
        },
        names, ids);
}

int TagPropertyStore::CollectTagsByFlags(const int* kinds, std::uint32_t flags, ByteBuffer& names, std::vector<int>& ids) const
{
    return CollectTagNames(
        kinds, (flags & 2) && !(flags & 0x10), nullptr,
        [flags](bool hasFlags, std::int32_t tagFlags, bool hasAppearance) {
            if (hasFlags && (tagFlags & 0x40) && (flags & 4)) return true;
            return !hasFlags && !hasAppearance && (flags & 0x100) != 0;
        },
        names, ids);
}

// ---- Function keys ------------------------------------------------------------

// "0x" and four lower-case digits; code 0 too is "0x0000".
TextString TagPropertyStore::KeyCodeText(int code)
{
    // Key tables compare their keys exactly, so the codes in them need this very spelling: 112 is
    // found as "0x0070" but not as "0x70".
    return TextString::TextConcat("0x", HexToText(static_cast<unsigned>(code) & 0xFFFF, 4, false));
}

bool TagPropertyStore::AddKeyPair(KeyedStringTable& table, const TextString& codes, const TextString& tagName)
{
    return table.Add(codes, tagName);
}

// Scope 0 tries the store's own table and then the application's, 1 only the own one and 2 only
// the application's. The tag named there is created if it does not exist, so this lookup may
// change the store. The name handed back is the alias if there is one.
bool TagPropertyStore::TagForKey(int code, TextString& name, int& kind, int scope)
{
    const TextString key = KeyCodeText(code);
    TextString found;
    bool have = false;
    if (scope == 0 || scope == 1) have = ownKeys_.Lookup(key, found);
    if (!have && (scope == 0 || scope == 2) && services_.appKeys) have = services_.appKeys->Lookup(key, found);
    if (!have) return false;
    const int tag = FindOrCreateTag(found);
    if (tag == 0) return false;
    GetTagName(tag, name, true);
    kind = GetTagKind(tag);
    return true;
}

bool TagPropertyStore::KeysForTag(const TextString& tagName, TextString& codes, int scope)
{
    const int tag = FindOrCreateTag(tagName);
    if (tag == 0) return false;
    TextString stored;
    // The search uses the tag's real name, without star or alias, and finds only table values that
    // equal it exactly.
    GetTagName(tag, stored, false);
    const KeyedStringTable* table = scope == 1 ? services_.appKeys : &ownKeys_;
    return table && table->KeysOfValue(stored, codes);
}

// ---- Document-wide values -------------------------------------------------------

bool TagPropertyStore::IsDefaultSet(int property) const
{
    // Only number slots can be "not set"; factors and the document's text count as set from the
    // start.
    if (HasNumberSlot(property)) return numbers_[property - TagProp::kFirstNumberSlot] != kSlotNotSet;
    return HasFactorSlot(property) || property == TagProp::kDocText;
}

// Gives the raw slot: a pool text comes out as its offset, and an unset mark passes through.
// Callers convert it and decide about unset themselves.
bool TagPropertyStore::ReadDefaultSlot(int property, TypedValue& stored) const
{
    stored.Clear();
    if (HasNumberSlot(property)) {
        const std::uint32_t slot = numbers_[property - TagProp::kFirstNumberSlot];
        if (slot == kSlotNotSet) return false;
        stored = TypedValue::Number(static_cast<std::int32_t>(slot));
        return true;
    }
    if (HasFactorSlot(property)) {
        stored = TypedValue::Factor(factors_[property - TagProp::kFirstFactor]);
        return true;
    }
    if (property == TagProp::kDocText) {
        stored = TypedValue::Text(docText_);
        return true;
    }
    return false;
}

bool TagPropertyStore::GetDefaultValue(int property, TypedValue& value, bool acceptUnset) const
{
    // These two are not available here; the flags are read through DefaultFlags.
    if (property == TagProp::kDocFlags || property == TagProp::kDocText) return false;
    TypedValue stored;
    if (!ReadDefaultSlot(property, stored)) return false;
    TypedValue converted = TypedValue::Of(value.type);
    if (!ConvertValue(property, stored, converted)) return false;
    if (!AcceptsUnsetValue(property) && !acceptUnset && converted.IsUnset()) return false;
    value = converted;
    return true;
}

bool TagPropertyStore::GetDefaultInt(int property, std::int32_t& out) const
{
    TypedValue value = TypedValue::Number(out);
    // On failure out keeps what the caller put in, which IsBoldWeight uses to supply its own
    // defaults.
    if (!GetDefaultValue(property, value, false)) return false;
    out = value.number;
    return true;
}

bool TagPropertyStore::GetDefaultText(int property, TextString& out) const
{
    TypedValue value = TypedValue::Text(out);
    if (!GetDefaultValue(property, value, false)) return false;
    out = value.text;
    return true;
}

bool TagPropertyStore::GetDefaultDouble(int property, double& out) const
{
    TypedValue value = TypedValue::Factor(out);
    if (!GetDefaultValue(property, value, false)) return false;
    out = value.factor;
    return true;
}

// Stores a document-wide value, falling back on the built-in default when the value is empty.
// False means that the property has no place in the document or that its type does not fit.
bool TagPropertyStore::StoreDefault(int property, TypedValue value, bool fromFile)
{
    if (!HasNumberSlot(property) && !HasFactorSlot(property) && property != TagProp::kDocText) return false;
    value = NormalizeValue(property, value);
    // An unset mark that the property may not carry is turned into an empty value first, so that
    // the next step replaces it with the built-in default. The two steps must keep this order.
    if (value.IsUnset() && !MayBeUnset(property)) value.Clear();
    if (value.type == TypedValue::kNone) value = NormalizeValue(property, BuiltInDefault(property));
    if (property == TagProp::kDocText) {
        if (value.type != TypedValue::kText) return false;
        docText_ = value.text;
        return true;
    }
    if (HasFactorSlot(property)) {
        if (value.type != TypedValue::kFactor) return false;
        factors_[property - TagProp::kFirstFactor] = value.factor;
        return true;
    }
    if (value.type != TypedValue::kNumber) return false;
    numbers_[property - TagProp::kFirstNumberSlot] = static_cast<std::uint32_t>(value.number);
    // Set only on the way through SetDefaultText; a background set with SetDefaultProperty leaves
    // the mark as it was.
    if (fromFile && property == TagProp::kBackground) backgroundFromFile_ = true;
    return true;
}

bool TagPropertyStore::SetDefaultProperty(int property, const TypedValue& value)
{
    if (property == TagProp::kDocFlags || property == TagProp::kDocText) return false;
    return StoreDefault(property, value, false);
}

bool TagPropertyStore::SetDefaultWeight(int property, bool bold, bool unset)
{
    std::int32_t weight = 0;
    GetDefaultInt(bold ? TagProp::kBoldWeight : TagProp::kNormalWeight, weight);
    return SetDefaultProperty(property, TypedValue::Number(unset ? TypedValue::kUnsetNumber : weight));
}

bool TagPropertyStore::SetDefaultSlant(int property, bool italic, bool unset)
{
    std::int32_t slant = 0;
    GetDefaultInt(italic ? TagProp::kItalicSlant : TagProp::kUprightSlant, slant);
    return SetDefaultProperty(property, TypedValue::Number(unset ? TypedValue::kUnsetNumber : slant));
}

bool TagPropertyStore::SetDefaultText(int property, const TextString& text)
{
    if (property == TagProp::kDocFlags) {
        // The flags are written straight into their slot, past the normalizing and the built-in
        // default in StoreDefault.
        numbers_[property - TagProp::kFirstNumberSlot] = static_cast<std::uint32_t>(ParseWords(property, text));
        return true;
    }
    if (property == TagProp::kDocText) {
        docText_ = text;
        return true;
    }
    return StoreDefault(property, ParseValue(property, text), true);
}

void TagPropertyStore::GetDefaultsBox(std::uint16_t& upright, std::uint16_t& italic, std::uint16_t& bold, std::uint16_t& normal) const
{
    // Keeps the low 16 bits of each value; one that is not set gives 0.
    auto low = [this](int property) {
        std::int32_t value = 0;
        GetDefaultInt(property, value);
        return static_cast<std::uint16_t>(value & 0xFFFF);
    };
    upright = low(TagProp::kUprightSlant);
    italic = low(TagProp::kItalicSlant);
    bold = low(TagProp::kBoldWeight);
    normal = low(TagProp::kNormalWeight);
}

// A weight below the document's bold still counts when it is at least as near to bold as to
// normal. With 400 and 700, 550 is bold (150 against 150) and 549 is not (149 against 151).
bool TagPropertyStore::IsBoldWeight(std::int32_t weight) const
{
    std::int32_t bold = 700, normal = 400;
    GetDefaultInt(TagProp::kBoldWeight, bold);
    GetDefaultInt(TagProp::kNormalWeight, normal);
    if (weight >= bold) return true;
    return weight > normal && weight - normal >= bold - weight;
}

// Any slant that differs from the document's upright value counts, not only the italic one; 0
// stands in when no upright value is set.
bool TagPropertyStore::IsSlanted(std::int32_t slant) const
{
    std::int32_t upright = 0;
    GetDefaultInt(TagProp::kUprightSlant, upright);
    return slant != upright;
}

TextString TagPropertyStore::DefaultTagName() const
{
    TextString name;
    GetDefaultText(TagProp::kDefaultTagName, name);
    return name;
}

TextString TagPropertyStore::SettingsTagName(int which) const
{
    TextString name;
    GetDefaultText(which == 0 ? TagProp::kSettingsTagA : TagProp::kSettingsTagB, name);
    return name;
}

bool TagPropertyStore::IsDefaultTag(int tag) const
{
    const TagRecord* record = tags_.Record(tag);
    if (record == nullptr) return false;
    const std::uint32_t slot = numbers_[TagProp::kDefaultTagName - TagProp::kFirstNumberSlot];
    // Comparing offsets is enough because the pool gives equal texts the same offset. The test for
    // a missing slot comes first, so its mark is not compared as an offset.
    return slot != kSlotNotSet && static_cast<std::int32_t>(slot) == record->name;
}

// Reads the slot directly because GetDefaultInt refuses this property; flags that were never set
// read as 0.
std::int32_t TagPropertyStore::DefaultFlags() const
{
    const std::uint32_t slot = numbers_[TagProp::kDocFlags - TagProp::kFirstNumberSlot];
    return slot == kSlotNotSet ? 0 : static_cast<std::int32_t>(slot);
}

// The colour is filled in either way, with white when the slot is not set. The result tells only
// whether the background came through SetDefaultText.
bool TagPropertyStore::GetBackgroundColour(std::int32_t& colour) const
{
    const std::uint32_t slot = numbers_[TagProp::kBackground - TagProp::kFirstNumberSlot];
    colour = slot == kSlotNotSet ? 0xFFFFFF : static_cast<std::int32_t>(slot);
    return backgroundFromFile_;
}

// ---- Tag references ----------------------------------------------------------

bool TagPropertyStore::TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const
{
    // A number explicitly unset on the tag counts as missing, unless the property accepts unset
    // values; out is then left alone.
    return GetTagInt(tagId, propertyId, out);
}

// The texts of a tag reach the document's nodes too (a theorem's title
// from its definition, a field's fonts).
bool TagPropertyStore::TagTextProperty(std::int32_t tagId, int propertyId, TextString& out) const
{
    return GetTagText(tagId, propertyId, out);
}

bool TagPropertyStore::TestKind3Tag(std::int32_t tagId) const { return GetTagKind(tagId) == kKindVerbatim; }
