// The lexicon character sets of lexspell: five 8-bit sets, their mapping to
// UTF-16, the letter tables of each set, the alphabet of each language and
// the word forms (case classes, normalised and recapitalised forms) that
// every dictionary shares. Constant data; no state.
#pragma once

#include <cstdint>
#include <string>

namespace lexspell {

constexpr int kMaxLanguage = 28;
// Words of this many bytes or more are not judged.
constexpr size_t kMaxWordBytes = 64;

// Character class bits of a set.
enum CharClass : uint8_t {
    kSymbol = 0x01,
    kInnerPunct = 0x02,
    kLowerLetter = 0x04,
    kUpperLetter = 0x08,
    kCaselessLetter = 0x10,
    kDigit = 0x20,
    kHexLetter = 0x40,
};

// Alphabet bits of a language.
enum AlphaBits : uint8_t {
    kInWords = 0x01,
    kAlphaUpper = 0x02,
    kAlphaLower = 0x04,
    kFollower = 0x08,
    kAccentMayGo = 0x10,
    kVowel = 0x20,
    kMatchesBase = 0x40,
};

// Special codes inside words.
constexpr uint8_t kTwoPartSeparator = 8;

// Case classes (bit sets).
enum CaseClass : int {
    kCaseLower = 1,
    kCaseCapital = 2,
    kCaseUpper = 3,
    kCaseFinalPeriod = 4,
    kCaseDotted = 8,
    kCaseIrregular = 16,
};

// 0 for languages outside 1..28.
int GroupOf(int language);

struct GroupTables {
    const uint16_t* toUnicode;
    const uint8_t* lower;
    const uint8_t* upper;
    const uint8_t* base;
    const uint8_t* cls;
    uint16_t firstMapped;
    uint16_t highestUnit;
};
// Null for group 0.
const GroupTables* TablesOfGroup(int group);
// The 256-entry alphabet table of a language (null outside 1..28).
const uint8_t* AlphabetOf(int language);
// 'A', 'B' or 0.
char AccentMarker(int language);

// Ordinals 26 and 27 of the library.
int FromUnicodeToProx(uint8_t* out, const uint16_t* in, int language, uint8_t* marks);
int FromProxToUnicode(uint16_t* out, const uint8_t* in, int language);

// UTF-8 text in the language's set (characters it lacks become code 1):
// for word lists and rule tables written in this library's sources.
std::string ProxFromUtf8(const char* utf8, int language);

// 3 with code 8, 2 with a mark 4, 5 or 6, else 1.
int WordType(const std::string& word);

struct Normalised {
    std::string form;
    int caseClass = 0;  // 0: rejected
};
Normalised Normalise(const std::string& word, int language);
// A word a user list stores: a plain word as Normalise gives it; a two-part
// word (code 8 between the halves) as its first half normalised, code 8 and
// the second half unchanged, with the first half's class. Refused (class 0)
// when the first half is irregular (its form holds an 8 already), either
// half is empty or the second is too long for a key.
Normalised NormaliseListWord(const std::string& word, int language);

// The display form of a stored form. `ligature` is 0 (none typed), 1
// (lower-case ligature typed) or 2 (upper-case one); it matters in language
// 10 only.
std::string Recapitalise(const std::string& stored, int caseClass, int language, int ligature = 0);

// A typed word of class `typed` may be the dictionary form of class `stored`.
bool ClassAccepts(int typed, int stored);

}  // namespace lexspell
