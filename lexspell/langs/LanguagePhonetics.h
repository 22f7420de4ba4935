// The phonetic modules of the languages whose lexicons the build makes from
// word lists (American and British English, German, French): their pair tables, rules and
// skeleton strings, written out by the lexicon build tool.
#pragma once

#include "lexspell/phon/Phonetic.h"

namespace lexspell {

// The languages that have a module here.
bool HasLanguagePhonetics(int language);
// The module's contents; empty (no pairs) for a language without one.
PhoneticData LanguagePhonetics(int language);

}  // namespace lexspell
