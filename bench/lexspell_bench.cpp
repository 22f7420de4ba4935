// lexspell against Hunspell in one program: word lookups per second,
// suggestions per second, and the share of 2,000 single-edit misspellings
// (fixed seed) whose intended word is among the first five suggestions.
// lexspell's words come from the system's English word list through its own
// core lexicon; Hunspell uses Debian's en_US dictionary.
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/verify/Verify.h"

#include <benchmark/benchmark.h>
#include <hunspell.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const char* kWordList = "/usr/share/dict/american-english";
const char* kAff = "/usr/share/hunspell/en_US.aff";
const char* kDic = "/usr/share/hunspell/en_US.dic";

struct Fixture {
    std::vector<std::string> words;       // in the core lexicon
    std::vector<std::pair<std::string, std::string>> misspelt;  // (typo, intended)
    std::unique_ptr<lexspell::CoreLexicon> core;
    std::unique_ptr<lexspell::Dictionary> dict;
    std::unique_ptr<lexspell::SearchPath> path;
    lexspell::VerifyContext verify;
    lexspell::CorrectContext correct;
    Hunhandle* hun = nullptr;
    bool ok = false;

    Fixture() {
        std::ifstream in(kWordList);
        std::vector<std::string> all;
        for (std::string w; std::getline(in, w);) {
            // ASCII lower-case words without possessive endings.
            if (w.empty() || w.size() >= lexspell::kCoreMaxLetters) continue;
            if (!std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
            all.push_back(w);
        }
        if (all.empty()) return;
        // As many as the core lexicon's 64 KB block holds, spread over the list.
        std::mt19937 pick(7);
        std::shuffle(all.begin(), all.end(), pick);
        size_t n = std::min<size_t>(all.size(), 60000);
        std::string file;
        while (n > 1000) {
            words.assign(all.begin(), all.begin() + static_cast<long>(n));
            file = lexspell::WriteCoreLexicon(words, 1, nullptr);
            if (!file.empty()) break;
            n = n * 9 / 10;
        }
        core = lexspell::CoreLexicon::FromBytes(file, nullptr);
        if (!core) return;
        dict = lexspell::CoreDictionary(core.get());
        path = lexspell::SearchPath::Alloc(1);
        path->Add(dict.get(), 0, 31);
        verify.Init(path.get(), 29, 1);
        correct.Init(path.get(), 3, 1);
        hun = Hunspell_create(kAff, kDic);
        std::set<std::string> known(words.begin(), words.end());
        std::mt19937 rng(12345);
        while (misspelt.size() < 2000) {
            const std::string& w = words[rng() % words.size()];
            if (w.size() < 3) continue;
            std::string t = w;
            size_t i = rng() % t.size();
            char letter = static_cast<char>('a' + rng() % 26);
            switch (rng() % 4) {
            case 0: t.insert(t.begin() + static_cast<long>(i), letter); break;
            case 1: t.erase(i, 1); break;
            case 2: t[i] = letter; break;
            default:
                if (i + 1 < t.size()) std::swap(t[i], t[i + 1]);
                break;
            }
            if (t == w || known.count(t) || t.size() >= lexspell::kCoreMaxLetters) continue;
            misspelt.emplace_back(t, w);
        }
        ok = hun != nullptr;
    }
    ~Fixture() {
        if (hun) Hunspell_destroy(hun);
    }
};

Fixture& Get() {
    static Fixture f;
    return f;
}

void BM_LexspellLookup(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list or Hunspell dictionary missing");
    size_t i = 0, valid = 0;
    for (auto _ : state) {
        valid += f.verify.IsWord(f.words[i++ % f.words.size()], nullptr);
    }
    state.counters["words"] = static_cast<double>(f.words.size());
    state.counters["valid_share"] = static_cast<double>(valid) / static_cast<double>(i);
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_LexspellLookup);

void BM_HunspellLookup(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list or Hunspell dictionary missing");
    size_t i = 0, valid = 0;
    for (auto _ : state) valid += Hunspell_spell(f.hun, f.words[i++ % f.words.size()].c_str()) != 0;
    state.counters["valid_share"] = static_cast<double>(valid) / static_cast<double>(i);
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_HunspellLookup);

void BM_LexspellSuggest(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list or Hunspell dictionary missing");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.correct.Correct(f.misspelt[i++ % f.misspelt.size()].first, false));
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_LexspellSuggest)->Unit(benchmark::kMicrosecond);

void BM_HunspellSuggest(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list or Hunspell dictionary missing");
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
void BM_TopFiveShare(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.ok) return state.SkipWithError("word list or Hunspell dictionary missing");
    size_t ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 0;
        for (const auto& [typo, intended] : f.misspelt) {
            const auto& r = f.correct.Correct(typo, false);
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
