// Word lookup: any bytes as a word (and as UTF-16 text) through conversion,
// normalisation, verification and correction, in every language.
#include "lexspell/charset/Charsets.h"
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/verify/Verify.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
struct Lexicon {
    std::unique_ptr<lexspell::CoreLexicon> core;
    std::unique_ptr<lexspell::Dictionary> dict;
    std::unique_ptr<lexspell::SearchPath> path;
    explicit Lexicon(int language) {
        core = lexspell::CoreLexicon::FromBytes(
            lexspell::WriteCoreLexicon({"the", "there", "house", "well", "known", "stra\xE1" "e", "zigzag"}, language,
                                       nullptr),
            nullptr);
        dict = lexspell::CoreDictionary(core.get());
        path = lexspell::SearchPath::Alloc(2);
        path->Add(dict.get(), 0, 31);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int language = data[0] % 30;
    std::string word(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint16_t> units((size - 1) / 2 + 1, 0);
    for (size_t i = 0; i + 1 < units.size(); ++i) units[i] = static_cast<uint16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    for (auto& u : units)
        if (u == 0) u = 1;
    units.back() = 0;
    std::vector<uint8_t> prox(units.size());
    lexspell::FromUnicodeToProx(prox.data(), units.data(), language, nullptr);
    std::vector<uint16_t> back(prox.size());
    lexspell::FromProxToUnicode(back.data(), prox.data(), language);
    std::string z = word.substr(0, word.find('\0'));
    lexspell::Normalised n = lexspell::Normalise(z, language);
    if (n.caseClass) lexspell::Recapitalise(n.form, n.caseClass, language, 1);
    lexspell::Recapitalise(z, static_cast<int>(size % 32), language);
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
