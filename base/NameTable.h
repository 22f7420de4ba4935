// NameTable: hash table from (name, tag) to an untyped value.
//
// A name is a run of bytes with an explicit length: 8-bit text or UTF-16
// text (host byte order), depending on the key mode. The tag lets one table
// hold the same name several times (one per section, one per kind). Besides
// the hash chains the table keeps the entries in insertion order so that an
// owner can write them back in the order they were read. The bucket count
// is fixed at construction.
#pragma once

#include <cstdint>
#include <cstdlib>

class TextString;

// One entry: a single allocation holding the links, tag, value, name length
// and the name bytes themselves (no terminator).
struct NameTableEntry {
    NameTableEntry* nextInChain;
    NameTableEntry* nextInOrder;
    std::int32_t tag;
    void* value;
    std::uint32_t length;

    char* Name() { return reinterpret_cast<char*>(this + 1); }
    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
};

class NameTable {
public:
    // Key modes.
    static constexpr int kBytesExact = 0;
    static constexpr int kBytesNoCase = 1;
    static constexpr int kWideExact = 2;
    static constexpr int kWideNoCase = 3;

    // A search with this tag matches an entry of the same name whatever its tag.
    static constexpr std::int32_t kAnyTag = 3210;

    using ValueDeleter = void (*)(void* value);

    // Deleter for values made with new T.
    template <class T> static void DeleteValue(void* value) { delete static_cast<T*>(value); }

    // When ownsValues is set the table deletes a value whenever its entry is
    // removed, its value replaced or the table destroyed, through deleter
    // (std::free when none is given).
    NameTable(std::uint32_t bucketCount, bool ownsValues, ValueDeleter deleter = nullptr);
    ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // Set once by the owner before the first entry is added.
    void SetKeyMode(int mode) { keyMode_ = mode; }
    int GetKeyMode() const { return keyMode_; }
    // Set by every change; only the owner clears it.
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    bool Lookup(const void* name, std::uint32_t length, std::int32_t tag, void*& value) const;
    bool Lookup(const TextString& name, std::int32_t tag, void*& value) const;

    // False (and nothing stored or deleted) when the name and tag exist.
    bool AddIfAbsent(const void* name, std::uint32_t length, std::int32_t tag, void* value, bool skipOrder = false);
    bool AddIfAbsent(const TextString& name, std::int32_t tag, void* value, bool skipOrder = false);

    // Replaces the value of a matching entry, else inserts an entry that is
    // left out of the insertion order. Always true.
    bool Set(const void* name, std::uint32_t length, std::int32_t tag, void* value);
    bool Set(const TextString& name, std::int32_t tag, void* value);

    NameTableEntry* SetTag(const void* name, std::uint32_t length, std::int32_t tag, std::int32_t newTag);
    NameTableEntry* SetTag(const TextString& name, std::int32_t tag, std::int32_t newTag);

    bool Remove(const void* name, std::uint32_t length, std::int32_t tag);
    bool Remove(const TextString& name, std::int32_t tag);

    // The entry after the given one in insertion order (the first for null),
    // null at the end. The name receives the entry's name bytes.
    const NameTableEntry* NextInOrder(const NameTableEntry* entry, TextString& name, std::int32_t& tag, void*& value) const;
    // The same, copying the name into the caller's buffer of bufferSize bytes
    // without a terminator: at most the entry's length bytes (8-bit modes) or
    // length / 2 characters (UTF-16 modes), cut to the buffer. length receives
    // the entry's full length in bytes.
    const NameTableEntry* NextInOrderBytes(const NameTableEntry* entry, void* nameBuffer, std::uint32_t bufferSize, std::uint32_t& length,
                                           std::int32_t& tag, void*& value) const;
    // Walks all entries in chain order numbering them 1, 2, 3 ...; returns the
    // number of the first entry above ordinal whose tag equals tag (any tag
    // for 0), copying its name as NextInOrderBytes does; 0 when none.
    int NextWithTag(int ordinal, std::int32_t tag, void* nameBuffer, std::uint32_t bufferSize, std::uint32_t& length, std::int32_t& tagOut,
                    void*& value) const;

    // The steps the operations above share, for owners that need them
    // directly. Insert adds without looking for an existing entry; the one
    // added last is found first.
    std::uint32_t Hash(const void* name, std::uint32_t length) const;
    NameTableEntry* FindNode(const void* name, std::uint32_t length, std::int32_t tag) const;
    NameTableEntry* Insert(const void* name, std::uint32_t length, std::int32_t tag, void* value, bool skipOrder);
    void RemoveNode(const void* name, std::uint32_t length, NameTableEntry* entry);

private:
    bool NamesEqual(const char* a, const char* b, std::uint32_t length) const;
    std::uint32_t CopyName(const NameTableEntry* entry, void* buffer, std::uint32_t size) const;
    void DropValue(void* value) const;

    NameTableEntry** buckets_;
    std::uint32_t bucketCount_;
    bool ownsValues_;
    NameTableEntry* first_;
    NameTableEntry* last_;
    int keyMode_;
    bool modified_;
    ValueDeleter deleter_;
};
