/*
 * Opens a language's files in turn, stopping at the first failure, then puts both dictionaries on
 * one search path that verification and correction share.
 */
#include "lexspell/langs/LanguageSet.h"

namespace lexspell {

std::unique_ptr<LanguageSet> LanguageSet::Open(const std::string& prefix, int language, int* error)
{
    auto set = std::make_unique<LanguageSet>();
    int step = 0;
    int code = 0;
    set->pool = MemPool::Alloc(10, 100);
    if (!set->pool) step = 1;
    // Once step is set the later opens are skipped, so a core lexicon that fails reports 4 and the
    // lexicon is not tried.
    if (!step && !(set->phon = PhoneticModule::Open(prefix + ".phon", 0, &code))) step = 2;
    if (!step && !(set->core = CoreLexicon::Open(prefix + ".core", 0, &code))) step = 4;
    // Takes raw pointers to the pool and phonetic module, so both must exist by now.
    if (!step && !(set->lexicon = Lexicon::Open(prefix + ".lex", 0, set->pool.get(), set->phon.get(), &code))) step = 5;
    if (step) {
        if (error) *error = step;
        return nullptr;
    }
    set->coreDictionary = CoreDictionary(set->core.get());
    set->lexiconDictionary = LexiconDictionary(set->lexicon.get());
    set->path = SearchPath::Alloc(2);
    set->path->Add(set->coreDictionary.get(), 0, 31);
    set->path->Add(set->lexiconDictionary.get(), 1, 31);
    set->verify.Init(set->path.get(), 29, language);
    // 3 is kCorrectEdit | kCorrectPhonetic.
    set->correct.Init(set->path.get(), 3, language);
    if (error) *error = 0;
    return set;
}

}  // namespace lexspell
