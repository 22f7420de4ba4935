// lexspell against Hunspell in one program: word lookups per second,
// suggestions per second, and the share of 2,000 single-edit misspellings
// (fixed seed) whose intended word is among the first five suggestions.
// lexspell uses the English files the build made from the system's word
// list (phonetic module, core lexicon, lexicon); Hunspell uses Debian's
// en_US dictionary. Words and misspellings come from the same list.
#include "lexspell/charset/Charsets.h"
#include "lexspell/langs/LanguageSet.h"
#include "lexspell/langs/Misspellings.h"

#include <benchmark/benchmark.h>
#include <hunspell.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* kWordList = "/usr/share/dict/american-english";
const char* kAff = "/usr/share/hunspell/en_US.aff";
const char* kDic = "/usr/share/hunspell/en_US.dic";

struct Fixture {
    std::vector<std::string> words;  // the list, in the library's set
    std::vector<std::string> utf8;  // the same, as Hunspell takes them
    std::vector<std::pair<std::string, std::string>> misspelt;  // (typo, intended), ASCII
    std::unique_ptr<lexspell::LanguageSet> english;
    Hunhandle* hun = nullptr;
    bool ok = false;

    Fixture()
    {
        english = lexspell::LanguageSet::Open(std::string(LW_LEXSPELL_DIR) + "/en", 1, nullptr);
        std::ifstream in(kWordList);
        for (std::string w; std::getline(in, w);) {
            if (w.empty()) continue;
            utf8.push_back(w);
            words.push_back(lexspell::ProxFromUtf8(w.c_str(), 1));
        }
        if (!english || words.empty()) return;
        hun = Hunspell_create(kAff, kDic);
        // The ASCII words of the list, as the library's set has them too.
        misspelt = lexspell::SingleEditMisspellings(utf8, 2000, 12345);
        ok = hun != nullptr;
    }
    ~Fixture()
    {
        if (hun) Hunspell_destroy(hun);
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

void BM_LexspellLookup(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list, built English files or Hunspell dictionary missing");
    size_t i = 0, valid = 0;
    for (auto _ : state) { valid += f.english->verify.IsWord(f.words[i++ % f.words.size()], nullptr); }
    state.counters["words"] = static_cast<double>(f.words.size());
    state.counters["valid_share"] = static_cast<double>(valid) / static_cast<double>(i);
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_LexspellLookup);

void BM_HunspellLookup(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list, built English files or Hunspell dictionary missing");
    size_t i = 0, valid = 0;
    for (auto _ : state) valid += Hunspell_spell(f.hun, f.utf8[i++ % f.utf8.size()].c_str()) != 0;
    state.counters["valid_share"] = static_cast<double>(valid) / static_cast<double>(i);
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_HunspellLookup);

void BM_LexspellSuggest(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list, built English files or Hunspell dictionary missing");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.english->correct.Correct(f.misspelt[i++ % f.misspelt.size()].first, false));
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_LexspellSuggest)->Unit(benchmark::kMicrosecond);

void BM_HunspellSuggest(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list, built English files or Hunspell dictionary missing");
    size_t i = 0;
    for (auto _ : state) {
        char** list = nullptr;
        int n = Hunspell_suggest(f.hun, &list, f.misspelt[i++ % f.misspelt.size()].first.c_str());
        Hunspell_free_list(f.hun, &list, n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_HunspellSuggest)->Unit(benchmark::kMillisecond);

// The quality of both on the same 2,000 misspellings, as counters.
void BM_TopFiveShare(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list, built English files or Hunspell dictionary missing");
    size_t ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 0;
        for (const auto& [typo, intended] : f.misspelt) {
            const auto& r = f.english->correct.Correct(typo, false);
            auto end = r.begin() + static_cast<long>(std::min<size_t>(5, r.size()));
            if (std::find(r.begin(), end, intended) != end) ++ours;
            char** list = nullptr;
            int n = Hunspell_suggest(f.hun, &list, typo.c_str());
            for (int k = 0; k < n && k < 5; ++k)
                if (intended == list[k]) {
                    ++theirs;
                    break;
                }
            Hunspell_free_list(f.hun, &list, n);
        }
    }
    state.counters["lexspell_top5"] = static_cast<double>(ours) / static_cast<double>(f.misspelt.size());
    state.counters["hunspell_top5"] = static_cast<double>(theirs) / static_cast<double>(f.misspelt.size());
    state.counters["misspellings"] = static_cast<double>(f.misspelt.size());
}
BENCHMARK(BM_TopFiveShare)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
