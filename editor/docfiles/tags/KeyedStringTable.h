// KeyedStringTable: a fixed table of at most 96 pairs (key text, value
// text), keys compared exactly. The application keeps one as its function-
// key table and every tag property store one of its own.
#pragma once

#include <cstdint>

#include "TextString.h"

class KeyedStringTable {
public:
    static constexpr int kCapacity = 96;

    // Sets the value of a key, appending a new pair when the key is absent;
    // false (nothing written) when all 96 pairs are in use.
    bool Set(const TextString& key, const TextString& value);
    // Splits the key list at "," and sets each key (blanks around a key are
    // dropped, empty keys skipped); false when any could not be set.
    bool Add(const TextString& keyList, const TextString& value);
    bool Lookup(const TextString& key, TextString& value) const;
    // Every key whose value equals the text, joined by ","; false when none.
    bool KeysOfValue(const TextString& value, TextString& keys) const;
    bool Remove(const TextString& key);
    int Count() const { return count_; }
    const TextString& KeyAt(int index) const;
    const TextString& ValueAt(int index) const;
    void Clear();

private:
    int Find(const TextString& key) const;

    std::uint16_t count_ = 0;
    TextString keys_[kCapacity];
    TextString values_[kCapacity];
};
