// The phonetic module (kind 0): read from a phonetic file of one language,
// it turns a word into a transcription of (letter, code) pairs by the
// language's rules (a double-array trie of matches), and builds on it the
// key under which lexicons and word lists store words: two phonetic-key
// bytes grouping words that sound alike, then one code byte per pair.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lexspell {

class PhoneticModule {
public:
    // PhonAlloc: the module at `offset` of the file.
    static std::unique_ptr<PhoneticModule> Open(const std::string& path, long offset, int* error);
    static std::unique_ptr<PhoneticModule> FromBytes(const std::string& bytes, int* error);

    int Language() const { return language_; }
    int CodeCount() const { return h_[1]; }
    int FirstKeyByte() const { return h_[2]; }
    int ShortCodeLimit() const { return limit_; }
    // The code of a pair the pair table lacks.
    int AbsentCode() const { return h_[4]; }

    // The transcription: (letter, code) pairs, then (8, 11) and the rest of
    // a two-part word, then a zero byte (not included in the string).
    std::string Transcribe(const std::string& word) const;
    // Each pair replaced by its index in the pair table (H4 when absent).
    std::string PairCodes(const std::string& transcription) const;
    // The two phonetic-key bytes.
    std::array<uint8_t, 2> Key(const std::string& transcription) const;
    // The key a lexicon or word list stores the word under.
    std::string WordKey(const std::string& word, bool fixedKey) const;

    // The (letter, code) pair of a pair code; (0, 0) outside the table.
    std::pair<uint8_t, uint8_t> PairAt(int index) const;
    // Accent-tolerant comparison of a typed word's key with a stored key,
    // for languages with an accent marker: 0 when they match, 1 when they
    // differ after a tolerated accent, else the difference of the first
    // differing bytes (typed minus stored), so a caller scanning keys in
    // order may go on while the answer is positive.
    int AccentCompare(const std::string& typedKey, int typedClass, const std::string& storedKey) const;
    // A key's codes back to letters: 9 repeats the previous letter, letter
    // 11 is dropped, the pair of letter 8 copies the rest unchanged; in a
    // key with a second part the absent-pair code gives code 11.
    std::string LettersOfKey(const std::string& key) const;

    // The weight tables of correction: low three bits and high five bits.
    uint8_t WeightLow(bool tableA, int symbol) const;
    uint8_t WeightHigh(bool tableA, int symbol) const;

private:
    bool Match(const std::string& w, size_t at, size_t* length, int* value) const;
    std::string Skeleton(const std::string& transcription) const;

    int version_ = 0;
    int language_ = 0;
    int limit_ = 10;
    std::array<uint16_t, 16> h_{};
    std::vector<std::string> skeletons_;
    std::vector<uint8_t> pairs_;
    std::vector<int16_t> pairIndex_;  // by letter * 256 + code; -1 when absent
    std::array<std::array<uint8_t, 512>, 2> low_{}, high_{};
    std::vector<int32_t> base_;
    std::vector<uint8_t> check_, value_;
    std::vector<uint8_t> replacements_;
};

// What a phonetic file holds, for our build tool and the tests.
struct PhoneticData {
    int version = 2;
    int language = 1;
    std::vector<std::string> skeletons;  // sorted
    std::vector<std::pair<uint8_t, uint8_t>> pairs;  // (letter, code)
    int firstKeyByte = 1;  // H2
    int radix = 200;  // H3
    int absentCode = 0;  // H4
    std::map<std::string, uint8_t> rules;  // match -> value (not 127)
    std::string replacements;  // zero-terminated strings
    int longMatchOffset = 0;  // H6
    std::string weightsA, weightsB;  // at most 512 bytes each
};
// Whether a normalised word not found exactly is worth an accent-tolerant
// retry in its language (false for languages without an accent marker).
bool AccentGate(const std::string& normalised, int caseClass, int language);

std::string WritePhoneticFile(const PhoneticData& data);

}  // namespace lexspell
