/*
 * Maps nonzero 16-bit keys to one or two 32-bit values by chained hashing, the remainder of key by
 * bucket count choosing the bucket. The setters share Store and the getters share Lookup, while
 * Remove edits the chains itself. All of them rely on one rule: a bucket whose head is free has no
 * overflow entries. Failed allocations show in results instead of exceptions, and a table left
 * without its array has zero buckets and refuses stores, lookups and removals.
 */
#include "ShortKeyTable.h"

#include <new>

ShortKeyTable::ShortKeyTable(const void* source, int requested) : source(source)
{
    // The upper cap keeps the count inside its 16-bit field: a request for 70000 gives 65535.
    if (requested < 8) buckets = kMinBuckets;
    else buckets = requested > UINT16_MAX ? UINT16_MAX : static_cast<std::uint16_t>(requested);
    table = new (std::nothrow) Entry[buckets];
    if (!table) buckets = 0;
}

ShortKeyTable::~ShortKeyTable()
{
    FreeChains();
    delete[] table;
}

void ShortKeyTable::FreeChains()
{
    if (!table) return;
    for (int i = 0; i < buckets; ++i) {
        // Only overflow entries are deleted one by one; the heads are elements of the array and go
        // with it.
        Entry* entry = table[i].next;
        while (entry) {
            Entry* next = entry->next;
            delete entry;
            entry = next;
        }
        table[i].next = nullptr;
    }
}

std::unique_ptr<ShortKeyTable> ShortKeyTable::Clone(const void* newSource) const
{
    // Asking for the same bucket count (7 gives 7 again) keeps each key in its bucket, so chains
    // are copied in order without hashing again.
    std::unique_ptr<ShortKeyTable> copy(new (std::nothrow) ShortKeyTable(newSource, buckets));
    if (!copy || !copy->table || !table) return nullptr;
    for (int i = 0; i < buckets; ++i) {
        const Entry& from = table[i];
        Entry& to = copy->table[i];
        to.key = from.key;
        to.arity = from.arity;
        to.value1 = from.value1;
        to.value2 = from.value2;
        Entry** link = &to.next;
        for (const Entry* entry = from.next; entry; entry = entry->next) {
            Entry* made = new (std::nothrow) Entry{entry->key, entry->arity, entry->value1, entry->value2, nullptr};
            if (!made) return nullptr;  // the copy frees what it holds so far
            *link = made;
            link = &made->next;
        }
    }
    return copy;
}

bool ShortKeyTable::Store(std::uint16_t key, std::uint16_t arity, std::int32_t first, std::int32_t second)
{
    if (!table || key == 0) return false;
    Entry* head = &table[key % buckets];
    Entry* target = nullptr;
    // A free head can be taken without searching further, because its chain is empty and cannot
    // hold the key.
    if (head->key == 0 || head->key == key) {
        target = head;
    } else {
        Entry* last = head;
        for (Entry* entry = head->next; entry; entry = entry->next) {
            if (entry->key == key) {
                target = entry;
                break;
            }
            last = entry;
        }
        if (!target) {
            target = new (std::nothrow) Entry;
            if (!target) return false;
            last->next = target;
        }
    }
    target->key = key;
    target->arity = arity;
    target->value1 = first;
    target->value2 = second;
    return true;
}

bool ShortKeyTable::Set1(std::uint16_t key, std::int32_t value) { return Store(key, 1, value, 0); }

bool ShortKeyTable::Set2(std::uint16_t key, std::int32_t first, std::int32_t second) { return Store(key, 2, first, second); }

const ShortKeyTable::Entry* ShortKeyTable::Lookup(std::uint16_t key) const
{
    if (!table || key == 0) return nullptr;
    for (const Entry* entry = &table[key % buckets]; entry; entry = entry->next) {
        if (entry->key == key) return entry;
    }
    return nullptr;
}

// Arity is not checked: a key stored by Set2 gives its first value here.
bool ShortKeyTable::Get1(std::uint16_t key, std::int32_t& value) const
{
    const Entry* entry = Lookup(key);
    if (!entry) return false;
    value = entry->value1;
    return true;
}

bool ShortKeyTable::Get2(std::uint16_t key, std::int32_t& first, std::int32_t& second) const
{
    const Entry* entry = Lookup(key);
    if (!entry) return false;
    first = entry->value1;
    second = entry->value2;
    return true;
}

bool ShortKeyTable::GetMany(int n, const std::uint16_t* keys, std::int32_t* outs, int& found) const
{
    found = 0;
    if (n <= 0 || !keys || !outs) return false;
    for (int i = 0; i < n; ++i) {
        // A missing key leaves its slot in outs as the caller set it, and the remaining keys are
        // still looked up.
        if (Get1(keys[i], outs[i])) ++found;
    }
    return found == n;
}

bool ShortKeyTable::Remove(std::uint16_t key)
{
    if (!table || key == 0) return false;
    Entry* head = &table[key % buckets];
    if (head->key == key) {
        // The first overflow entry moves up into the bucket.
        Entry* next = head->next;
        // With 7 buckets, keys 3, 10 and 17 stored in that order share bucket 3; removing 3 copies
        // 10 into the head and leaves 17 linked behind it.
        if (next) {
            *head = *next;
            delete next;
        } else {
            *head = Entry();
        }
        return true;
    }
    for (Entry* previous = head; previous->next; previous = previous->next) {
        Entry* entry = previous->next;
        if (entry->key == key) {
            previous->next = entry->next;
            delete entry;
            return true;
        }
    }
    return false;
}
