// A language's files opened together as the library's client opens them:
// the phonetic module, the core lexicon and the lexicon, on one search path
// (core lexicon first), with a verification and a correction context.
#pragma once

#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/phon/Phonetic.h"
#include "lexspell/pool/PagePool.h"
#include "lexspell/verify/Verify.h"

#include <memory>
#include <string>

namespace lexspell {

struct LanguageSet {
    std::unique_ptr<MemPool> pool;
    std::unique_ptr<PhoneticModule> phon;
    std::unique_ptr<CoreLexicon> core;
    std::unique_ptr<Lexicon> lexicon;
    std::unique_ptr<Dictionary> coreDictionary, lexiconDictionary;
    std::unique_ptr<SearchPath> path;
    VerifyContext verify;
    CorrectContext correct;

    // PREFIX.phon, PREFIX.core and PREFIX.lex as lexbuild writes them; null
    // when one does not open (`error` says which: 2 phonetic module, 4 core
    // lexicon, 5 lexicon, as the client's steps).
    static std::unique_ptr<LanguageSet> Open(const std::string& prefix, int language, int* error);
};

}  // namespace lexspell
