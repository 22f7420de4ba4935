// Compound words: in languages that write compounds as one word, a word in
// no dictionary may be valid as a chain of lexicon words (components),
// listed prefixes and one-letter linking elements.
#pragma once

#include <cstdint>
#include <string>

namespace lexspell {

class Lexicon;

// The language has compound rules.
bool HasCompoundRules(int language);

// Compound lookup of a typed word in the lexicon: true when it is valid as
// a compound; `value` gets the class of the last part found; `status`
// (one byte per character of the word, may be null) gets the marks at the
// parts' starts: 1 component, 4 prefix, 5 linking element, 2 at 0 for a
// word that starts with a prefix of the prefix search, 129 a failed part.
bool CompoundLookup(const std::string& typed, Lexicon& lexicon, int* value, uint8_t* status);

}  // namespace lexspell
