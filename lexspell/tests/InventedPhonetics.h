// An invented English phonetic module for the tests: its pair table covers
// the letters (each with no phonetic code), b and d make class codes, and
// the word's marks 4, 5, 6 have the codes 1 to 3 and the pair of the
// two-part separator sits at index 4.
#pragma once

#include "lexspell/charset/Charsets.h"
#include "lexspell/phon/Phonetic.h"

#include <algorithm>
#include <vector>

#include <memory>

namespace lexspell {

// The same module for another language; `extra` letters (codes of the
// language's set) get pairs of their own.
inline PhoneticData InventedData(int language, const std::string& extra)
{
    PhoneticData s;
    s.language = language;
    s.skeletons = {"", std::string(1, 17), std::string(1, 18)};
    s.pairs = {{1, 1}, {4, 11}, {5, 11}, {6, 11}, {8, 11}};
    for (int c = 'a'; c <= 'z'; ++c) s.pairs.push_back({static_cast<uint8_t>(c), 11});
    s.pairs.push_back({'.', 11});
    s.pairs.push_back({'\'', 11});
    s.pairs.push_back({'b', 17});
    s.pairs.push_back({'d', 18});
    for (int c = 'A'; c <= 'Z'; ++c) s.pairs.push_back({static_cast<uint8_t>(c), 11});
    for (char c : extra) s.pairs.push_back({static_cast<uint8_t>(c), 11});
    s.pairs.push_back({7, 7});
    s.absentCode = static_cast<int>(s.pairs.size()) - 1;
    s.firstKeyByte = 1;
    s.radix = 3;
    s.rules = {{"b", 1}, {"d", 2}};
    return s;
}

// A module for a language with accent tolerance: as in real modules, code 5
// is the pair (9, 11), the previous letter again, and the accented forms of
// e (UTF-8 letters in `accented`) follow e in code order, so that words
// differing by accents sit together in lexicons and word lists.
inline std::unique_ptr<PhoneticModule> InventedAccented(int language, const std::vector<const char*>& accented)
{
    PhoneticData d = InventedData(language, "");
    d.pairs.insert(d.pairs.begin() + 5, {9, 11});
    for (const char* letter : accented) {
        auto e = std::find(d.pairs.begin(), d.pairs.end(), std::pair<uint8_t, uint8_t>{'e', 11});
        d.pairs.insert(e + 1, {static_cast<uint8_t>(ProxFromUtf8(letter, language)[0]), 11});
    }
    d.absentCode = static_cast<int>(d.pairs.size()) - 1;
    return PhoneticModule::FromBytes(WritePhoneticFile(d), nullptr);
}

inline PhoneticData InventedEnglishData() { return InventedData(1, ""); }

inline std::unique_ptr<PhoneticModule> InventedEnglish()
{
    return PhoneticModule::FromBytes(WritePhoneticFile(InventedEnglishData()), nullptr);
}

}  // namespace lexspell
