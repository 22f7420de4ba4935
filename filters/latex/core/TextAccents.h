// The author's own TeX for accented and special letters (Caf\'e, na\"\i ve,
// gar\c con, \ae, \ss), which the editor keeps as written in a word the
// user did not touch: the exports need the letters themselves.
#pragma once

#include <string>
#include <string_view>

namespace filtercore {

// Replaces, in a paragraph token's text (after its header), each text
// accent on a letter (\'e, \'{e}, \"\i, \c c, \v{s}, \t{oo}) and each
// letter TeX names (\i, \ae, \o, \ss, \L...) by the character it sets, in
// the editor's form \U{hex} (precomposed where Unicode has one, else the
// letter and its combining mark). A control word's end stays TeX's: the
// blanks after it are gone, a control blank ("\ ") stays a blank, an empty
// group after it goes. Definitions, formulas, verbatim text, comment blocks, URLs, keys
// and environments kept as written whose lines TeX reads otherwise
// (tabbing's \= and \', listings) are left as they are; an accent on
// anything else (a group of two letters, another command) stays TeX.
void TextAccentsAsCharacters(std::string& text);

// In UTF-8, the letter (an ASCII letter, or "i"/"j" for the dotless \i
// and \j) under LaTeX's text accent (its name without the backslash: "\"",
// "c"), precomposed where Unicode has it; empty when the name is no accent.
std::string AccentedLetter(std::string_view accent, std::string_view letter);
// In UTF-8, the letter LaTeX names with a control word ("ss", "o"); empty
// when the name is no such letter.
std::string NamedLetter(std::string_view name);
// The character in UTF-8.
std::string Utf8Character(char32_t c);

}  // namespace filtercore
