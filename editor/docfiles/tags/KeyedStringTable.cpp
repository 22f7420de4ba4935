/*
 * Stores text pairs in two parallel arrays that stay packed from index 0, so a linear search over
 * the first count_ slots decides whether a key is present. Setting, looking up and removing by key
 * go through that one search, and a pair is appended only after it fails, which keeps the keys
 * unique. Removal shifts later pairs down, so the order of first insertion survives.
 */
#include "KeyedStringTable.h"

namespace {
const TextString kNothing;
}

int KeyedStringTable::Find(const TextString& key) const
{
    for (int i = 0; i < count_; ++i)
        if (keys_[i] == key) return i;
    return -1;
}

bool KeyedStringTable::Set(const TextString& key, const TextString& value)
{
    const int at = Find(key);
    if (at >= 0) {
        values_[at] = value;
        return true;
    }
    if (count_ >= kCapacity) return false;
    keys_[count_] = key;
    values_[count_] = value;
    ++count_;
    return true;
}

bool KeyedStringTable::Add(const TextString& keyList, const TextString& value)
{
    bool all = true;
    int start = 0;
    for (;;) {
        const int comma = keyList.Find(',', start);
        TextString key = comma >= 0 ? keyList.MidCount(start, comma - start) : keyList.Mid(start);
        key.Trim();
        // Set stands on the left so that it still runs after an earlier key failed. "a, ,b" sets
        // two keys, and the blank one is no failure.
        if (!key.IsEmpty()) all = Set(key, value) && all;
        if (comma < 0) break;
        start = comma + 1;
    }
    return all;
}

bool KeyedStringTable::Lookup(const TextString& key, TextString& value) const
{
    const int at = Find(key);
    if (at < 0) return false;
    value = values_[at];
    return true;
}

bool KeyedStringTable::KeysOfValue(const TextString& value, TextString& keys) const
{
    keys.Empty();
    bool any = false;
    for (int i = 0; i < count_; ++i) {
        if (!(values_[i] == value)) continue;
        if (any) keys += ",";
        keys += keys_[i];
        any = true;
    }
    return any;
}

bool KeyedStringTable::Remove(const TextString& key)
{
    const int at = Find(key);
    if (at < 0) return false;
    // With 4 pairs and at = 1, slots 2 and 3 move to 1 and 2; old slot 3 is then emptied.
    for (int i = at; i + 1 < count_; ++i) {
        keys_[i] = keys_[i + 1];
        values_[i] = values_[i + 1];
    }
    --count_;
    keys_[count_].Empty();
    values_[count_].Empty();
    return true;
}

const TextString& KeyedStringTable::KeyAt(int index) const { return index >= 0 && index < count_ ? keys_[index] : kNothing; }

const TextString& KeyedStringTable::ValueAt(int index) const { return index >= 0 && index < count_ ? values_[index] : kNothing; }

void KeyedStringTable::Clear()
{
    for (int i = 0; i < count_; ++i) {
        keys_[i].Empty();
        values_[i].Empty();
    }
    count_ = 0;
}
