// Single typing errors for measuring correction: words of a list (ASCII
// lower case, three letters or more) with one letter inserted, deleted,
// changed, or two neighbours swapped, by a seeded generator; misspellings
// that are words of the list themselves are skipped. The test and the
// benchmark draw the same list from the same seed.
#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lexspell {

// (misspelling, intended word) pairs.
inline std::vector<std::pair<std::string, std::string>> SingleEditMisspellings(const std::vector<std::string>& list, size_t count,
                                                                               unsigned seed)
{
    std::vector<std::string> plain;
    for (const std::string& w : list)
        if (w.size() >= 3 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) plain.push_back(w);
    std::vector<std::pair<std::string, std::string>> out;
    if (plain.empty()) return out;
    const std::set<std::string> known(list.begin(), list.end());
    std::mt19937 rng(seed);
    while (out.size() < count) {
        const std::string& w = plain[rng() % plain.size()];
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
        if (!known.count(t)) out.emplace_back(t, w);
    }
    return out;
}

}  // namespace lexspell
