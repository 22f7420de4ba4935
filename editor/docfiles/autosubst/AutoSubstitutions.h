// AutoSubstitutions: the short names that the author types and the editor
// replaces by a stored piece of mathematics.
//
// The list lives in the settings (section 948, key 950, one instance per
// name: "name,1,text"). Changes made by the dialog are kept as markers
// until Save writes them. All names are also laid out as a flat prefix tree
// in one byte buffer, which the typing code walks after each character
// instead of searching the table:
//
//   node   := level byte, then either the rest of one name and a zero byte,
//             or the piece a group of names shares followed by its children
//             at the next level (a child whose name ends there is a zero byte)
//   tree   := nodes of level 1 ..., then the bytes 1 and 0
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "NameTable.h"
#include "TextString.h"

class IniDbase;

class AutoSubstitutions {
public:
    // Tags of the entries.
    static constexpr std::int32_t kStored = 1;
    static constexpr std::int32_t kDeleted = 31111;
    static constexpr std::int32_t kAdded = 31112;
    static constexpr std::int32_t kChanged = 31113;

    static constexpr int kSection = 948;
    static constexpr int kKey = 950;

    // Loads every well-formed stored value and builds the tree.
    explicit AutoSubstitutions(IniDbase* settings);
    ~AutoSubstitutions();
    AutoSubstitutions(const AutoSubstitutions&) = delete;
    AutoSubstitutions& operator=(const AutoSubstitutions&) = delete;

    // The replacement text (changed, then added, then stored), or null.
    const char* Find(const char* name, std::uint32_t length) const;
    void Add(const char* name, std::uint32_t length, const char* text);
    void Change(const char* name, std::uint32_t length, const char* text);
    void Remove(const char* name, std::uint32_t length);
    // Commits (keepChanges) or drops the changes since the last save, then
    // rebuilds the tree.
    void Save(bool keepChanges);
    // Every entry's name with a zero byte, then one more zero byte; the
    // number of names.
    int ListNames(ByteBuffer& out) const;
    void BuildTrie();
    // The stored instance whose value is the name followed by "," (or the
    // name alone): true. Otherwise false with the first empty instance, or
    // one past the last one, or 0 when there is none.
    bool FindStoredInstance(const char* name, std::uint32_t length, int& instance) const;

    const ByteBuffer& Trie() const { return trie_; }

private:
    void SetText(const char* name, std::uint32_t length, std::int32_t tag, const char* text);
    bool WriteInstance(int instance, const TextString& text);

    IniDbase* settings_;
    NameTable table_;
    ByteBuffer trie_;
};

// The tree of the one instance the application made, for the typing code:
// null (and length 0) while there is none.
const unsigned char* AutoSubstitutionTrie(std::uint32_t& length);
