/*
 * Hashes a name into one of a fixed number of chains, then walks that chain comparing length, tag
 * and bytes to find, retag, replace or remove an entry. Insert also hangs the entry on a second
 * list, from first_ to last_, unless told to skip it; NextInOrder and NextInOrderBytes follow that
 * list, while NextWithTag and the destructor follow the chains and so reach skipped entries too.
 * The key mode steers hashing, comparison and name copying alike, so changing it once entries
 * exist would leave them in buckets where searches no longer look.
 */
#include "NameTable.h"

#include <cctype>
#include <cstring>
#include <cwctype>
#include <new>
#include <strings.h>

#include "TextString.h"

namespace {

bool IsWideMode(int mode) { return mode == NameTable::kWideExact || mode == NameTable::kWideNoCase; }

// Index counts 16-bit units, not bytes. The copy through memcpy allows names at odd addresses,
// which a cast to a 16-bit pointer would not.
std::uint16_t UnitAt(const char* bytes, std::uint32_t index)
{
    std::uint16_t unit;
    std::memcpy(&unit, bytes + 2 * index, 2);
    return unit;
}

// Folds each unit on its own, following the current C locale, so the halves of a surrogate pair
// are not folded as one character.
std::uint16_t UpperUnit(std::uint16_t unit) { return static_cast<std::uint16_t>(std::towupper(static_cast<wint_t>(unit))); }

}  // namespace

NameTable::NameTable(std::uint32_t bucketCount, bool ownsValues, ValueDeleter deleter)
    : buckets_(nullptr), bucketCount_(bucketCount == 0 ? 1 : bucketCount), ownsValues_(ownsValues), first_(nullptr), last_(nullptr),
      keyMode_(kBytesExact), modified_(false), deleter_(deleter)
{
    // The trailing parentheses null all bucket heads. A requested count of 0 has become 1 by now,
    // which keeps the modulo in Hash from dividing by zero.
    buckets_ = new NameTableEntry*[bucketCount_]();
}

NameTable::~NameTable()
{
    // Goes by chains because entries inserted with skipOrder are missing from the order list. The
    // next link is read before the entry holding it is freed.
    for (std::uint32_t i = 0; i < bucketCount_; ++i) {
        NameTableEntry* entry = buckets_[i];
        while (entry != nullptr) {
            NameTableEntry* next = entry->nextInChain;
            DropValue(entry->value);
            std::free(entry);
            entry = next;
        }
    }
    delete[] buckets_;
}

void NameTable::DropValue(void* value) const
{
    if (!ownsValues_ || value == nullptr) return;
    if (deleter_ != nullptr) deleter_(value);
    else std::free(value);
}

// Unsigned arithmetic wraps on overflow, which is harmless here. With exact bytes, "ab" gives 97 *
// 65599 + 98 = 6363201, and with 31 buckets that is bucket 17. The tag takes no part, so all
// entries of one name share a chain.
std::uint32_t NameTable::Hash(const void* name, std::uint32_t length) const
{
    // Hashing stops at a zero unit, as the comparisons do, so that names the
    // comparison calls equal always share a bucket.
    const char* bytes = static_cast<const char*>(name);
    std::uint32_t hash = 0;
    switch (keyMode_) {
    case kBytesNoCase:
        for (std::uint32_t i = 0; i < length && bytes[i] != '\0'; ++i)
            hash = hash * 65599u + static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(bytes[i])));
        break;
    case kWideExact:
        for (std::uint32_t i = 0; i < length / 2; ++i) {
            std::uint16_t unit = UnitAt(bytes, i);
            if (unit == 0) break;
            hash = hash * 65599u + unit;
        }
        break;
    case kWideNoCase:
        // Only the units that lie in the first half of the name's bytes.
        for (std::uint32_t i = 0; 2 * i < length / 2; ++i) {
            std::uint16_t unit = UnitAt(bytes, i);
            if (unit == 0) break;
            hash = hash * 65599u + UpperUnit(unit);
        }
        break;
    default:
        for (std::uint32_t i = 0; i < length && bytes[i] != '\0'; ++i) hash = hash * 65599u + static_cast<unsigned char>(bytes[i]);
        break;
    }
    return hash % bucketCount_;
}

// Both names must hold length bytes unless a zero unit ends them earlier; FindNode compares the
// stored lengths first. In the wide modes an odd last byte is ignored.
bool NameTable::NamesEqual(const char* a, const char* b, std::uint32_t length) const
{
    switch (keyMode_) {
    case kBytesNoCase: return strncasecmp(a, b, length) == 0;
    case kWideExact:
    case kWideNoCase:
        for (std::uint32_t i = 0; i < length / 2; ++i) {
            std::uint16_t ua = UnitAt(a, i);
            std::uint16_t ub = UnitAt(b, i);
            if (keyMode_ == kWideNoCase) {
                ua = UpperUnit(ua);
                ub = UpperUnit(ub);
            }
            if (ua != ub) return false;
            if (ua == 0) return true;
        }
        return true;
    default: return std::strncmp(a, b, length) == 0;
    }
}

// With kAnyTag the first name match in the chain wins, which is the entry inserted last. A null
// name is accepted only with length 0.
NameTableEntry* NameTable::FindNode(const void* name, std::uint32_t length, std::int32_t tag) const
{
    if (name == nullptr && length > 0) return nullptr;
    const char* bytes = static_cast<const char*>(name);
    for (NameTableEntry* entry = buckets_[Hash(name, length)]; entry != nullptr; entry = entry->nextInChain) {
        if (entry->length == length && (entry->tag == tag || tag == kAnyTag) && NamesEqual(entry->Name(), bytes, length)) return entry;
    }
    return nullptr;
}

// On a null result nothing was linked and the value was not deleted, so it remains the caller's.
// Duplicates are accepted: the new entry goes to the head of its chain and hides older ones from
// FindNode.
NameTableEntry* NameTable::Insert(const void* name, std::uint32_t length, std::int32_t tag, void* value, bool skipOrder)
{
    if (name == nullptr && length > 0) return nullptr;
    // Header and name share one block, so a single free releases both.
    void* memory = std::calloc(1, sizeof(NameTableEntry) + length);
    if (memory == nullptr) return nullptr;
    NameTableEntry* entry = new (memory) NameTableEntry{nullptr, nullptr, tag, value, length};
    const char* bytes = static_cast<const char*>(name);
    // The bytes behind a terminating zero stay zero (calloc).
    if (IsWideMode(keyMode_)) {
        for (std::uint32_t i = 0; i < length / 2; ++i) {
            std::uint16_t unit = UnitAt(bytes, i);
            std::memcpy(entry->Name() + 2 * i, &unit, 2);
            if (unit == 0) break;
        }
    } else {
        for (std::uint32_t i = 0; i < length && bytes[i] != '\0'; ++i) entry->Name()[i] = bytes[i];
    }

    std::uint32_t bucket = Hash(name, length);
    entry->nextInChain = buckets_[bucket];
    buckets_[bucket] = entry;
    modified_ = true;
    if (!skipOrder) {
        if (last_ == nullptr) first_ = entry;
        else last_->nextInOrder = entry;
        last_ = entry;
    }
    return entry;
}

// The name must hash to the bucket that holds the entry; if the entry is not in that chain,
// nothing changes. Following the address of each link lets the head and inner entries be unlinked
// the same way.
void NameTable::RemoveNode(const void* name, std::uint32_t length, NameTableEntry* entry)
{
    NameTableEntry** link = &buckets_[Hash(name, length)];
    while (*link != nullptr && *link != entry) link = &(*link)->nextInChain;
    if (*link == nullptr) return;
    *link = entry->nextInChain;
    DropValue(entry->value);

    if (entry == first_) {
        first_ = entry->nextInOrder;
        // Without this reset the next ordered Insert would write through a pointer to the freed
        // entry.
        if (first_ == nullptr) last_ = nullptr;
    } else {
        // The order list has no back links, so the predecessor is searched from the front. An
        // entry that was never in the list matches nothing and the loop just ends.
        for (NameTableEntry* before = first_; before != nullptr; before = before->nextInOrder) {
            if (before->nextInOrder == entry) {
                before->nextInOrder = entry->nextInOrder;
                if (last_ == entry) last_ = before;
                break;
            }
        }
    }
    std::free(entry);
    modified_ = true;
}

// The result tells a stored null value from a missing entry; value is null in both cases.
bool NameTable::Lookup(const void* name, std::uint32_t length, std::int32_t tag, void*& value) const
{
    NameTableEntry* entry = FindNode(name, length, tag);
    value = entry != nullptr ? entry->value : nullptr;
    return entry != nullptr;
}

bool NameTable::Lookup(const TextString& name, std::int32_t tag, void*& value) const
{
    return Lookup(name.c_str(), static_cast<std::uint32_t>(name.GetLength()), tag, value);
}

bool NameTable::AddIfAbsent(const void* name, std::uint32_t length, std::int32_t tag, void* value, bool skipOrder)
{
    if (FindNode(name, length, tag) != nullptr) return false;
    return Insert(name, length, tag, value, skipOrder) != nullptr;
}

bool NameTable::AddIfAbsent(const TextString& name, std::int32_t tag, void* value, bool skipOrder)
{
    return AddIfAbsent(name.c_str(), static_cast<std::uint32_t>(name.GetLength()), tag, value, skipOrder);
}

bool NameTable::Set(const void* name, std::uint32_t length, std::int32_t tag, void* value)
{
    NameTableEntry* entry = FindNode(name, length, tag);
    if (entry != nullptr) {
        // Storing the same pointer again must not delete it, or the entry would keep a dangling
        // value.
        if (entry->value != value) DropValue(entry->value);
        entry->value = value;
        modified_ = true;
    } else {
        Insert(name, length, tag, value, true);
    }
    return true;
}

bool NameTable::Set(const TextString& name, std::int32_t tag, void* value)
{
    return Set(name.c_str(), static_cast<std::uint32_t>(name.GetLength()), tag, value);
}

// Retagging in place is enough because the bucket depends on the name alone. No check is made for
// another entry that already has the new tag.
NameTableEntry* NameTable::SetTag(const void* name, std::uint32_t length, std::int32_t tag, std::int32_t newTag)
{
    NameTableEntry* entry = FindNode(name, length, tag);
    if (entry != nullptr) {
        entry->tag = newTag;
        modified_ = true;
    }
    return entry;
}

NameTableEntry* NameTable::SetTag(const TextString& name, std::int32_t tag, std::int32_t newTag)
{
    return SetTag(name.c_str(), static_cast<std::uint32_t>(name.GetLength()), tag, newTag);
}

// Takes out one entry per call; an older duplicate then becomes visible to searches.
bool NameTable::Remove(const void* name, std::uint32_t length, std::int32_t tag)
{
    NameTableEntry* entry = FindNode(name, length, tag);
    if (entry == nullptr) return false;
    RemoveNode(name, length, entry);
    return true;
}

bool NameTable::Remove(const TextString& name, std::int32_t tag)
{
    return Remove(name.c_str(), static_cast<std::uint32_t>(name.GetLength()), tag);
}

// The entry passed in must still exist, since its link is read. To remove entries during a walk,
// fetch the next one first.
const NameTableEntry* NameTable::NextInOrder(const NameTableEntry* entry, TextString& name, std::int32_t& tag, void*& value) const
{
    const NameTableEntry* next = entry == nullptr ? first_ : entry->nextInOrder;
    if (next == nullptr) {
        name.Empty();
        tag = 0;
        value = nullptr;
        return nullptr;
    }
    name.AssignBytes(static_cast<int>(next->length), next->Name());
    tag = next->tag;
    value = next->value;
    return next;
}

// Returning the full length even after a cut lets the caller notice truncation. A null buffer just
// asks for that length.
std::uint32_t NameTable::CopyName(const NameTableEntry* entry, void* buffer, std::uint32_t size) const
{
    std::uint32_t count = IsWideMode(keyMode_) ? entry->length / 2 * 2 : entry->length;
    if (count > size) count = size;
    if (buffer != nullptr && count > 0) std::memcpy(buffer, entry->Name(), count);
    return entry->length;
}

const NameTableEntry* NameTable::NextInOrderBytes(const NameTableEntry* entry, void* nameBuffer, std::uint32_t bufferSize,
                                                  std::uint32_t& length, std::int32_t& tag, void*& value) const
{
    const NameTableEntry* next = entry == nullptr ? first_ : entry->nextInOrder;
    if (next == nullptr) {
        length = 0;
        tag = 0;
        value = nullptr;
        return nullptr;
    }
    length = CopyName(next, nameBuffer, bufferSize);
    tag = next->tag;
    value = next->value;
    return next;
}

// Entries with other tags are numbered too, so the result can be passed back as ordinal. With tags
// 5, 7, 5 in chain order, a search for 5 yields 1, then 3, then 0. Adding or removing entries
// between calls changes the numbering.
int NameTable::NextWithTag(int ordinal, std::int32_t tag, void* nameBuffer, std::uint32_t bufferSize, std::uint32_t& length,
                           std::int32_t& tagOut, void*& value) const
{
    int number = 0;
    for (std::uint32_t i = 0; i < bucketCount_; ++i) {
        for (const NameTableEntry* entry = buckets_[i]; entry != nullptr; entry = entry->nextInChain) {
            ++number;
            if (number > ordinal && (tag == 0 || entry->tag == tag)) {
                length = CopyName(entry, nameBuffer, bufferSize);
                tagOut = entry->tag;
                value = entry->value;
                return number;
            }
        }
    }
    length = 0;
    tagOut = 0;
    value = nullptr;
    return 0;
}
