// The core lexicon (kind 2): a small list of frequent words of fewer than
// 16 letters, held wholly in memory, grouped by length, 4-bit packed and
// front coded. Reader, lookup, and the writer our build tool uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lexspell/charset/Errors.h"

namespace lexspell {


constexpr size_t kCoreMaxLetters = 16;

class CoreLexicon {
public:
    // CoreLexAlloc: reads the whole lexicon at `offset` of the file.
    static std::unique_ptr<CoreLexicon> Open(const std::string& path, long offset, int* error);
    // The same from bytes in memory.
    static std::unique_ptr<CoreLexicon> FromBytes(const std::string& bytes, int* error);

    int Language() const { return language_; }
    // The stored case class of the word, or 0 when it is absent; `typed`
    // gets the typed word's class (0 when the word cannot be in it).
    int StoredClass(const std::string& word, int* typed = nullptr) const;
    // The word is in the lexicon in a form its typed case accepts.
    bool Accepts(const std::string& word) const;
    // Every stored word with its class, in file order (for tests and tools).
    std::vector<std::pair<std::string, int>> Words() const;
    // The stored words of n letters with their classes, in order.
    std::vector<std::pair<std::string, int>> WordsOfLength(size_t n) const;

private:
    struct Cursor;
    void DecodeGroup(int group, std::vector<std::pair<std::string, int>>* all) const;
    int language_ = 0;
    std::vector<uint8_t> alphabet_;
    std::vector<uint8_t> block_;
    std::vector<uint16_t> groupOffsets_;  // G4 + 1
    std::vector<uint16_t> lengthGroups_;  // G1
    std::vector<uint8_t> classes_;  // E
    std::unordered_map<std::string, int> classOf_;  // every word decoded
};

// Normalises a word as the core lexicon stores it: lower case, apostrophe,
// hyphen (and the middle dot in the Western set) kept. Class 1, 2 or 3;
// 0 when the word cannot be stored.
int CoreNormalise(const std::string& word, int language, std::string* lowered);

// Writes a core lexicon of the words (in the lexicon character set of the
// language). Words it cannot hold (16 letters or more, mixed case, a
// non-letter, or a class other than 1 that would end its length's last
// group) go to `refused`. Empty string when the result would not fit the
// format's 16-bit offsets.
std::string WriteCoreLexicon(const std::vector<std::string>& words, int language, std::vector<std::string>* refused);

}  // namespace lexspell
