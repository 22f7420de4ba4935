// The word lists and letter conditions of the elision and enclitic rules,
// shared by verification (which takes such words apart) and correction
// (which splits the pieces off, corrects the rest and puts them back).
#pragma once

#include <cstddef>
#include <string>

namespace lexspell {

// French elided forms (the text before the apostrophe, lowered): 1 short
// form (l, d, qu ...), 2 conjunction form (jusqu, lorsqu ...), 0 none.
int FrenchPrefixFlag(const std::string& lowered);
// The rest of a French elision (lowered) may follow the elided form: a
// vowel of the language or a mute h; the single word y after a short form.
bool FrenchElisionAllows(int flag, const std::string& lowered, int language);
// Italian elided forms: the bit set of the vowels (and kinds of h) that may
// follow, 0 for none.
int ItalianPrefixFlag(const std::string& lowered);
bool ItalianElisionAllows(int flag, const std::string& lowered, int language);
// Catalan: the length of the longest enclitic ending of a lowered word
// (the stem left not empty), 0 for none; whether `before` (lowered) may
// stand before an ending that begins with `boundary` (apostrophe/hyphen).
size_t CatalanEnding(const std::string& lowered);
bool CatalanEndingAllows(char boundary, char before, int language);
// A Catalan elided form: one of DLMNST followed by an apostrophe.
bool IsCatalanPrefixLetter(char c);
// The rest of a Catalan elision may begin with this letter (lowered).
bool CatalanElisionAllows(char first, int language);

}  // namespace lexspell
