// Word lookup: any bytes as a word (and as UTF-16 text) through conversion,
// normalisation, verification and correction, in every language; a paged
// lexicon with paradigm codes (and, for English, suffix tables) behind the
// core lexicon reaches the clitic and suffix rules.
#include "lexspell/charset/Charsets.h"
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"
#include "lexspell/verify/Verify.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
// Holds the dictionaries for one language. The search path and the dictionaries are given raw
// pointers, so the owners are kept here side by side, and members declared later are destroyed
// first.
struct Lexicon {
    std::unique_ptr<lexspell::CoreLexicon> core;
    std::unique_ptr<lexspell::Dictionary> dict;
    std::unique_ptr<lexspell::SearchPath> path;
    std::unique_ptr<lexspell::PhoneticModule> phon;
    std::unique_ptr<lexspell::MemPool> pool;
    std::unique_ptr<lexspell::Lexicon> paged;
    std::unique_ptr<lexspell::Dictionary> pagedDict;
    explicit Lexicon(int language)
    {
        // The literal is split after \xE1 because a hex escape takes every hex digit that follows,
        // and the "e" would become part of it.
        core = lexspell::CoreLexicon::FromBytes(lexspell::WriteCoreLexicon({"the", "there", "house", "well", "known",
                                                                            "stra\xE1"
                                                                            "e",
                                                                            "zigzag"},
                                                                           language, nullptr),
                                                nullptr);
        dict = lexspell::CoreDictionary(core.get());
        path = lexspell::SearchPath::Alloc(2);
        path->Add(dict.get(), 0, 31);
        phon = lexspell::PhoneticModule::FromBytes(
            lexspell::WritePhoneticFile(lexspell::InventedData(language, lexspell::ProxFromUtf8("áéíóúàèìòùãõ", language))), nullptr);
        // Without phonetic data no paged lexicon can be written, so the search path stays with the
        // core lexicon alone.
        if (!phon) return;
        lexspell::SuffixTables t;
        t.rows = 4;
        t.width = 1;
        t.bits = {0x0F, 0x03, 0x04, 0x08};
        t.first = {"ed", "s", "ing", "ya"};
        t.second = {"sya"};
        t.correction[0] = 3;  // correction also looks through shortened words
        t.correction[1] = 3;
        std::vector<lexspell::LexiconWord> words;
        // The code comes from the number of words already stored, times 3, modulo 26: "dar" gets
        // 0, "da'" 3, "runn" 24, and "washsya", with nine before it, 27 % 26 = 1.
        for (const char* w : {"dar", "da'", "fare", "dicendo", "da", "diria", "comer", "walk", "runn", "washsya"})
            words.push_back({lexspell::ProxFromUtf8(w, language), static_cast<int>(words.size() * 3) % 26});
        // Only language 1 is written with the suffix tables; for the others they are built but not
        // passed on.
        std::string bytes = lexspell::WriteLexiconWords(words, *phon, "", false, language == 1 ? &t : nullptr);
        std::string file = "/tmp/fuzz-wordlookup-" + std::to_string(::getpid()) + "-" + std::to_string(language);
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        pool = lexspell::MemPool::Alloc(2, 4);
        int error = 0;
        paged = lexspell::Lexicon::Open(file, 0, pool.get(), phon.get(), &error);
        // The name can go at once: on POSIX a file that is already open stays readable after its
        // name is removed.
        std::remove(file.c_str());
        pagedDict = lexspell::LexiconDictionary(paged.get());
        // When the paged lexicon yields no dictionary, lookups go on with the core lexicon only.
        if (pagedDict) path->Add(pagedDict.get(), 1, 31);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // Keeps the language within 0 to 29, the slots of the lexicon array below; a first byte of 61
    // gives 1.
    int language = data[0] % 30;
    std::string word(reinterpret_cast<const char*>(data + 1), size - 1);
    // One unit per byte pair plus a terminator. With size 6, five bytes follow the first: two
    // pairs fill units 0 and 1, low byte first, the odd byte is dropped and unit 2 ends the text.
    std::vector<uint16_t> units((size - 1) / 2 + 1, 0);
    for (size_t i = 0; i + 1 < units.size(); ++i) units[i] = static_cast<uint16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    // A zero inside the text would end it early, so zeros become 1. This also overwrites the
    // terminator, which is why it is set again afterwards.
    for (auto& u : units)
        if (u == 0) u = 1;
    units.back() = 0;
    std::vector<uint8_t> prox(units.size());
    lexspell::FromUnicodeToProx(prox.data(), units.data(), language, nullptr);
    std::vector<uint16_t> back(prox.size());
    lexspell::FromProxToUnicode(back.data(), prox.data(), language);
    // Cuts the word at its first NUL; without one, find returns npos and substr keeps everything.
    std::string z = word.substr(0, word.find('\0'));
    lexspell::Normalised n = lexspell::Normalise(z, language);
    if (n.caseClass) lexspell::Recapitalise(n.form, n.caseClass, language, 1);
    // As a user list takes it: two halves when the input holds code 8.
    lexspell::Normalised listed = lexspell::NormaliseListWord(z, language);
    if (listed.caseClass) lexspell::Recapitalise(listed.form, listed.caseClass, language);
    // Here the case class comes from the input's size, not from the word, so classes that do not
    // fit the word are tried too; size 40 gives 8.
    lexspell::Recapitalise(z, static_cast<int>(size % 32), language);
    // Built on first use and kept for the life of the process, as writing and opening a lexicon
    // for each input would be slow. Language 0 gets its own slot, filled with the data of language
    // 1, while the lookups below are still told 0.
    static Lexicon* lexicons[30] = {};
    if (!lexicons[language]) lexicons[language] = new Lexicon(language == 0 ? 1 : language);
    lexspell::VerifyContext v;
    v.Init(lexicons[language]->path.get(), 31, language);
    int abbreviation = 0;
    v.IsWord(z, &abbreviation);
    lexspell::CorrectContext c;
    c.Init(lexicons[language]->path.get(), 3, language);
    c.Correct(z, size % 2 == 0);
    return 0;
}
