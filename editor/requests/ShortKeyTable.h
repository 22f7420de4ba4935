// ShortKeyTable: a hash table keyed by 16-bit identifiers holding one or two
// 32-bit values per key (the per-tag values of the tag property store and
// the drawing facade). Each bucket's first entry lives in the bucket array;
// further keys of the bucket hang off it as overflow entries.
#pragma once

#include <cstdint>
#include <memory>

class ShortKeyTable {
public:
    struct Entry {
        std::uint16_t key = 0;  // 0: free
        std::uint16_t arity = 0;  // 1 one value, 2 two values
        std::int32_t value1 = 0;
        std::int32_t value2 = 0;
        Entry* next = nullptr;
    };

    static constexpr std::uint16_t kMinBuckets = 7;

    // A request below 8 buckets gives 7.
    ShortKeyTable(const void* source, int buckets);
    ~ShortKeyTable();
    ShortKeyTable(const ShortKeyTable&) = delete;
    ShortKeyTable& operator=(const ShortKeyTable&) = delete;

    // A new table with the same buckets and a copy of every chain; null when
    // it could not be made whole.
    std::unique_ptr<ShortKeyTable> Clone(const void* newSource) const;

    // Store or replace; false for key 0 or when no entry could be made.
    bool Set1(std::uint16_t key, std::int32_t value);
    bool Set2(std::uint16_t key, std::int32_t first, std::int32_t second);
    // Lookups: false when the key is absent (outputs untouched).
    bool Get1(std::uint16_t key, std::int32_t& value) const;
    bool Get2(std::uint16_t key, std::int32_t& first, std::int32_t& second) const;
    // Looks up n keys: outs[i] receives the first value of each key found,
    // found the number found; true when all were.
    bool GetMany(int n, const std::uint16_t* keys, std::int32_t* outs, int& found) const;
    bool Remove(std::uint16_t key);

    std::uint16_t Buckets() const { return buckets; }
    const void* Source() const { return source; }
    bool IsUsable() const { return table != nullptr; }

private:
    bool Store(std::uint16_t key, std::uint16_t arity, std::int32_t first, std::int32_t second);
    const Entry* Lookup(std::uint16_t key) const;
    void FreeChains();

    const void* source = nullptr;
    std::uint16_t buckets = 0;
    Entry* table = nullptr;
};
