#include "lexspell/correct/Correct.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/phon/Phonetic.h"
#include "lexspell/verify/ElisionRules.h"

#include <algorithm>
#include <array>

namespace lexspell {

namespace {

constexpr uint32_t kTopScore = 65535;
constexpr uint32_t kEditFloor = 55808;
// The code (and the letter) of a pair without a phonetic code.
constexpr uint8_t kNoPhoneticCode = 11;

// Base scores of the edit kinds: equal, swapped, letter missing, letter
// extra, changed (first letter), changed.
constexpr uint32_t kScoreEqual = 65535, kScoreSwap = 65526, kScoreMissing = 65501, kScoreExtra = 65485, kScoreFirstChanged = 65480,
                   kScoreChanged = 65464;

bool HasApostropheS(int language) { return language == 1 || language == 6 || language == 8 || language == 10; }
bool HasSplitRules(int language) { return HasApostropheS(language) || language == 3 || language == 5 || language == 13 || language == 17; }

// Letters equal, or equal but for an accent (counted).
struct LetterMatch {
    const GroupTables* g;
    int accents = 0;
    bool Eq(char a, char b)
    {
        if (a == b) return true;
        if (g->base[static_cast<uint8_t>(a)] != g->base[static_cast<uint8_t>(b)]) return false;
        ++accents;
        return true;
    }
};

// The edit kind's score of candidate c against the typed form t (0: not
// within one typing error).
uint32_t EditScore(const GroupTables* g, const std::string& t, const std::string& c)
{
    size_t n = t.size(), m = c.size();
    LetterMatch lm{g};
    if (m == n) {
        std::vector<size_t> diff;
        for (size_t i = 0; i < n; ++i)
            if (!lm.Eq(t[i], c[i])) diff.push_back(i);
        if (diff.empty()) return kScoreEqual - 2u * static_cast<uint32_t>(lm.accents);
        if (diff.size() == 1) return (diff[0] == 0 ? kScoreFirstChanged : kScoreChanged) - 2u * static_cast<uint32_t>(lm.accents);
        if (diff.size() == 2 && diff[1] == diff[0] + 1) {
            LetterMatch swap{g, lm.accents};
            size_t i = diff[0];
            if (swap.Eq(t[i], c[i + 1]) && swap.Eq(t[i + 1], c[i])) return kScoreSwap - 2u * static_cast<uint32_t>(swap.accents);
        }
        return 0;
    }
    // The longer with one letter left out equals the shorter.
    auto dropOne = [&](const std::string& longer, const std::string& shorter, uint32_t base) -> uint32_t {
        size_t i = 0;
        while (i < shorter.size() && lm.Eq(longer[i], shorter[i])) ++i;
        for (size_t j = i; j < shorter.size(); ++j)
            if (!lm.Eq(longer[j + 1], shorter[j])) return 0;
        return base - 2u * static_cast<uint32_t>(lm.accents);
    };
    if (m + 1 == n) return dropOne(t, c, kScoreMissing);
    if (m == n + 1) return dropOne(c, t, kScoreExtra);
    return 0;
}

size_t LcsLength(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1, 0);
    for (char x : a) {
        size_t diag = 0;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = x == b[j - 1] ? diag + 1 : std::max(row[j], row[j - 1]);
            diag = up;
        }
    }
    return row[b.size()];
}

// The phonetic pass's thresholds: longer words are held to a closer match.
constexpr uint32_t kThresholdLong = 0xA400, kThresholdShort = 0x8000;
constexpr size_t kS1Bytes = 22;

// One sweep of the similarity measure over two sequences aligned at their
// ends: each symbol met adds its weight to a running total, each symbol
// whose count balances adds its weight to a running match; the totals of
// both running sums grow at every step. With weights of one, twice the
// match equals the total exactly when the sequences hold the same symbols.
template <typename T, typename Weight>
void Sweep(const T* a, size_t an, const T* b, size_t bn, Weight weight, uint64_t* total, uint64_t* matched)
{
    const T* shorter = an <= bn ? a : b;
    const T* longer = an <= bn ? b : a;
    size_t m = std::min(an, bn), surplus = std::max(an, bn) - m;
    // The counts of the symbols met; only those of the two sequences are
    // touched, and they are put back to zero at the end (this runs for
    // every stored word a misspelling is weighed against).
    thread_local std::array<int, 512> count{};
    uint64_t runTotal = 0, runMatch = 0;
    for (size_t i = 0; i < surplus; ++i) {
        --count[longer[i] % 512];
        runTotal += weight(longer[i]);
        *total += runTotal;
    }
    for (size_t k = 0; k < m; ++k) {
        T s = shorter[k], l = longer[surplus + k];
        int noted = ++count[s % 512];
        --count[l % 512];
        runTotal += weight(s) + weight(l);
        if (count[l % 512] >= 0) runMatch += weight(l);
        if (noted <= 0) runMatch += weight(s);
        *total += runTotal;
        *matched += runMatch;
    }
    for (size_t i = 0; i < an; ++i) count[a[i] % 512] = 0;
    for (size_t i = 0; i < bn; ++i) count[b[i] % 512] = 0;
}

// Letter similarity of two transcriptions (their first 22 bytes).
uint32_t LetterSimilarity(const std::string& a, const std::string& b)
{
    uint64_t total = 0, matched = 0;
    Sweep(
        reinterpret_cast<const uint8_t*>(a.data()), std::min(a.size(), kS1Bytes), reinterpret_cast<const uint8_t*>(b.data()),
        std::min(b.size(), kS1Bytes), [](uint8_t) { return 1u; }, &total, &matched);
    if (2 * matched == total) return kTopScore;
    return static_cast<uint32_t>(((2 * matched + 30) * 65536) / (total + 30));
}

// A transcription as symbols: letters, class codes and the transitions
// between classes.
struct Symbols {
    std::vector<uint16_t> seq;
    int classCodes = 0;
    int transitions = 0;
};

Symbols SymbolsOf(const std::string& transcription, int language)
{
    Symbols out;
    const bool everyTransition = language == 2 || language == 14 || language == 18;
    int d = 16, a = 16;
    for (size_t i = 0; i + 1 < transcription.size(); i += 2) {
        auto letter = static_cast<uint8_t>(transcription[i]);
        auto code = static_cast<uint8_t>(transcription[i + 1]);
        if (letter == 0 || letter == kTwoPartSeparator) break;
        if (letter != 11) out.seq.push_back(letter);
        if (code < 16 || code > 31) continue;
        bool quiet = code == 24 || code == 30 || code == 31;
        if (code == 16 || code == 25) {
            ++out.classCodes;
            ++out.transitions;
            out.seq.push_back(code);
            continue;
        }
        if (code == d) {
            if (!quiet) ++out.classCodes;
            continue;
        }
        ++out.classCodes;
        auto transition = static_cast<uint16_t>(a + 16 * code - 16);
        if (everyTransition) {
            ++out.transitions;
            out.seq.push_back(transition);
            out.seq.push_back(code);
            a = code;
        } else if (quiet) {
            out.seq.push_back(code);
        } else {
            ++out.transitions;
            if (code != a) out.seq.push_back(transition);
            out.seq.push_back(code);
            a = code;
        }
        d = code;
    }
    return out;
}

// Weighted similarity of two symbol sequences: aligned at their ends with
// the low-bits weights, then at their starts with the high-bits weights.
uint32_t WeightedSimilarity(const Symbols& a, const Symbols& b, const PhoneticModule& phon, bool tableA)
{
    uint64_t total = 0, matched = 0;
    Sweep(
        a.seq.data(), a.seq.size(), b.seq.data(), b.seq.size(),
        [&](uint16_t s) { return static_cast<uint32_t>(phon.WeightLow(tableA, s)); }, &total, &matched);
    if (4 * matched < total) return 0;
    std::vector<uint16_t> ra(a.seq.rbegin(), a.seq.rend()), rb(b.seq.rbegin(), b.seq.rend());
    Sweep(
        ra.data(), ra.size(), rb.data(), rb.size(), [&](uint16_t s) { return static_cast<uint32_t>(phon.WeightHigh(tableA, s)); }, &total,
        &matched);
    if (total == 0) return 0;
    if (2 * matched == total) return kTopScore;
    return static_cast<uint32_t>(std::min<uint64_t>(2 * matched * 65536 / total, kTopScore));
}

template <typename T> T Distance(T a, T b) { return a > b ? a - b : b - a; }

// The accents of a French candidate's capitals (but Ç) are left out when
// every letter of it belongs to the alphabet.
void DropCapitalAccents(const GroupTables* g, std::string* text)
{
    const uint8_t* alphabet = AlphabetOf(3);
    const auto cedilla = static_cast<uint8_t>(ProxFromUtf8("Ç", 3)[0]);
    for (char ch : *text) {
        auto c = static_cast<uint8_t>(ch);
        if ((g->cls[c] & (kLowerLetter | kUpperLetter)) && !(alphabet[c] & (kAlphaUpper | kAlphaLower))) return;
    }
    for (char& ch : *text) {
        auto c = static_cast<uint8_t>(ch);
        if ((g->cls[c] & kUpperLetter) && c != cedilla) ch = static_cast<char>(g->base[c]);
    }
}

}  // namespace

bool CorrectContext::Init(SearchPath* path, int flags, int language)
{
    path_ = path;
    flags_ = flags;
    language_ = language;
    lengthFilter_ = language != 18;
    return HasSplitRules(language);
}

std::string CorrectContext::Lower(const std::string& s) const
{
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    std::string out = s;
    if (g)
        for (char& c : out) c = static_cast<char>(g->lower[static_cast<uint8_t>(c)]);
    return out;
}

size_t CorrectContext::PrefixSplit(const std::string& word, int* flag) const
{
    *flag = 0;
    size_t apos = word.find('\'');
    if (apos == std::string::npos || apos == 0) return 0;
    switch (language_) {
    case 3:
    case 13: *flag = FrenchPrefixFlag(Lower(word.substr(0, apos))); break;
    case 5: *flag = ItalianPrefixFlag(Lower(word.substr(0, apos))); break;
    case 17: *flag = apos == 1 && IsCatalanPrefixLetter(word[0]); break;
    default: break;
    }
    if (!*flag) return 0;
    return apos + 1 < word.size() && word[apos + 1] == '"' ? apos + 2 : apos + 1;
}

bool CorrectContext::SuitsPieces(const std::string& text, int cls) const
{
    if (prefix_.empty() && ending_.empty()) return true;
    if ((cls != 1 && cls != 2) || text.empty()) return false;
    std::string lowered = Lower(text);
    if (!prefix_.empty()) {
        int own = 0;
        if (PrefixSplit(text, &own)) return false;
        bool fits = language_ == 5    ? ItalianElisionAllows(prefixFlag_, lowered, language_)
                    : language_ == 17 ? CatalanElisionAllows(lowered[0], language_)
                                      : FrenchElisionAllows(prefixFlag_, lowered, language_);
        if (!fits) return false;
    }
    if (ending_.empty()) return true;
    if (language_ == 17) return !CatalanEnding(lowered) && CatalanEndingAllows(ending_[0], lowered.back(), language_);
    // Given back a possessive ending: ending in s for a bare apostrophe, and
    // without such an ending of its own.
    if (ending_[0] == '\'' && (ending_.size() == 1 || ending_[1] == '.') && text.back() != 's') return false;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "'s") == 0) return false;
    return text.back() != '\'';
}

std::vector<uint32_t> CorrectContext::Scores() const
{
    std::vector<uint32_t> out;
    for (int r = 0; r < used_; ++r) out.push_back(slots_[static_cast<size_t>(rank_[static_cast<size_t>(r)])].score);
    return out;
}

uint32_t CorrectContext::Insert(const std::string& text, int cls, uint32_t score)
{
    if (!SuitsPieces(text, cls)) return cutoff_;
    int r = 0;
    for (; r < used_; ++r) {
        const Slot& s = slots_[static_cast<size_t>(rank_[static_cast<size_t>(r)])];
        if (s.score < score) break;
        if (s.cls == cls && s.text == text) return cutoff_;
    }
    if (r == kMaxCandidates) return cutoff_;
    int same = -1;
    for (int k = r; k < used_; ++k) {
        const Slot& s = slots_[static_cast<size_t>(rank_[static_cast<size_t>(k)])];
        if (s.cls == cls && s.text == text) same = k;
    }
    if (same >= 0) {
        int slot = rank_[static_cast<size_t>(same)];
        slots_[static_cast<size_t>(slot)].score = score;
        for (int k = same; k > r; --k) rank_[static_cast<size_t>(k)] = rank_[static_cast<size_t>(k - 1)];
        rank_[static_cast<size_t>(r)] = slot;
    } else {
        int slot;
        if (used_ < kMaxCandidates) {
            slot = used_++;
        } else {
            slot = rank_[kMaxCandidates - 1];
        }
        Slot& s = slots_[static_cast<size_t>(slot)];
        s.score = score;
        s.cls = cls;
        s.text = text;
        s.typedClass = typedClass_;
        s.entry = entry_;
        for (int k = used_ - 1; k > r; --k) rank_[static_cast<size_t>(k)] = rank_[static_cast<size_t>(k - 1)];
        rank_[static_cast<size_t>(r)] = slot;
    }
    if (r == kMaxCandidates - 1) cutoff_ = score + 1;
    return cutoff_;
}

void CorrectContext::EditPass(const CoreLexicon& core)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    if (!g) return;
    Normalised n = Normalise(core_, language_);
    if (!n.caseClass) return;
    normal_ = n.form.substr(0, n.form.find(static_cast<char>(kTwoPartSeparator)));
    typedClass_ = n.caseClass;
    size_t len = normal_.size();
    for (size_t m = len > 1 ? len - 1 : 1; m <= len + 1 && m < kCoreMaxLetters; ++m) {
        for (const auto& [word, cls] : core.WordsOfLength(m)) {
            uint32_t score = EditScore(g, normal_, word);
            if (score) Insert(word, cls, score);
        }
    }
}

void CorrectContext::PhoneticPass(Dictionary& dictionary)
{
    const PhoneticModule* phon = dictionary.Phonetics();
    if (!phon) return;
    int language = dictionary.Language();
    Normalised n = Normalise(core_, language);
    if (!n.caseClass) return;
    typedClass_ = n.caseClass;
    // An irregular word is scored by its lower-case letters, without the
    // spelling its normalised form carries after the separator.
    const std::string form = n.form.substr(0, n.form.find(static_cast<char>(kTwoPartSeparator)));
    const std::string typed = phon->Transcribe(form);
    const std::string key = phon->WordKey(form, dictionary.FixedKeys());
    if (key.size() < 2) return;
    const Symbols typedSymbols = SymbolsOf(typed, language);
    const GroupTables* tables = TablesOfGroup(GroupOf(language));
    if (!tables) return;
    const bool tableA = form.size() > 5;
    const uint32_t threshold = tableA ? kThresholdLong : kThresholdShort;
    uint32_t current = threshold;
    // Scores a stored word (its transcription and letters) and inserts it
    // once per class while it stays above the current threshold.
    // `text` gives the stored word's letters (made only for a word that
    // scores well enough to be inserted).
    auto score = [&](const std::string& t, const auto& text, const std::vector<int>& classes) {
        if (Distance(t.size(), typed.size()) > 6 || LetterSimilarity(typed, t) < threshold) return;
        Symbols s = SymbolsOf(t, language);
        if (Distance(s.classCodes, typedSymbols.classCodes) > 2 || Distance(s.transitions, typedSymbols.transitions) > 1 ||
            Distance(s.seq.size(), typedSymbols.seq.size()) > 6)
            return;
        uint32_t value = WeightedSimilarity(typedSymbols, s, *phon, tableA);
        if (value < current) return;
        const std::string letters = text();
        for (int cls : classes) {
            if (value < current) break;
            uint32_t cut = Insert(letters, cls, value);
            current = cut ? cut : threshold;
        }
    };
    // The groups to walk: the typed word's own, and, for lexicons whose word
    // rules cut endings off, the group of the word without each ending
    // that ends it (the endings are then put back on words that take them).
    struct Cut {
        size_t index;
        std::string ending, pairs;
    };
    std::vector<std::string> groups = {key.substr(0, 2)};
    std::vector<Cut> cuts;
    const std::vector<std::string>* endings = dictionary.RuleEndings();
    if (endings && !(n.caseClass & (kCaseIrregular | kCaseDotted))) {
        for (size_t i = 0; i < endings->size(); ++i) {
            const std::string& e = (*endings)[i];
            if (e.empty() || e.size() >= n.form.size() || n.form.compare(n.form.size() - e.size(), e.size(), e) != 0) continue;
            std::string stemKey = phon->WordKey(n.form.substr(0, n.form.size() - e.size()), dictionary.FixedKeys());
            if (stemKey.size() >= 2 && std::find(groups.begin(), groups.end(), stemKey.substr(0, 2)) == groups.end())
                groups.push_back(stemKey.substr(0, 2));
            cuts.push_back({i, e, phon->Transcribe(e)});
        }
        for (const std::string& shorter : dictionary.ShortenedForms(n.form)) {
            std::string shortKey = phon->WordKey(shorter, dictionary.FixedKeys());
            if (shortKey.size() >= 2 && std::find(groups.begin(), groups.end(), shortKey.substr(0, 2)) == groups.end())
                groups.push_back(shortKey.substr(0, 2));
        }
    }
    std::string t;  // a stored word's transcription, its buffer kept across words
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        dictionary.ForEachInGroup(*g, [&](const std::string& stored, const std::vector<int>& classes, int paradigm) {
            // The stored word's transcription, from its codes up to the
            // separator.
            size_t end = stored.find('\x04', 2);
            if (end == std::string::npos) end = stored.size();
            // Too long or too short for any score: not decoded.
            if (cuts.empty() && Distance(2 * (end - 2), typed.size()) > 6) return true;
            t.clear();
            // An irregular stored form keeps its spelling after the
            // separator: a letter the pair table has no pair for (a digit,
            // a sign) is taken from there, at the same place.
            const bool spelt = end < stored.size();
            size_t place = 0;
            for (size_t i = 2; i < end; ++i) {
                const auto c = static_cast<uint8_t>(stored[i]);
                auto [letter, code] = phon->PairAt(c);
                if (spelt && c == phon->AbsentCode() && end + 1 + place < stored.size()) {
                    letter = tables->lower[static_cast<uint8_t>(stored[end + 1 + place])];
                    code = kNoPhoneticCode;
                }
                if (letter != kNoPhoneticCode) ++place;
                t += static_cast<char>(letter);
                t += static_cast<char>(code);
            }
            auto text = [&] { return phon->LettersOfKey(stored); };
            score(t, text, classes);
            if (paradigm >= 0)
                for (const Cut& c : cuts) {
                    if (!dictionary.TakesEnding(paradigm, c.index)) continue;
                    // The stem's letters may change before the ending (the
                    // language's spelling); the codes then come from the
                    // joined letters.
                    const std::string letters = text();
                    std::string joined = dictionary.JoinEnding(letters, c.index);
                    if (joined == letters + c.ending)
                        score(
                            t + c.pairs, [&] { return joined; }, classes);
                    else
                        score(
                            phon->Transcribe(joined), [&] { return joined; }, classes);
                }
            return true;
        });
    }
}

void CorrectContext::Finish()
{
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    result_.clear();
    sources_.clear();
    if (!g) return;
    auto letters = [&](const std::string& s) {
        std::string out;
        for (char ch : s) {
            auto c = static_cast<uint8_t>(ch);
            if (g->cls[c] & (kLowerLetter | kUpperLetter | kCaselessLetter)) out += static_cast<char>(g->lower[g->base[c]]);
        }
        return out;
    };
    std::string typedLetters = letters(core_);
    std::vector<uint32_t> shown(kMaxCandidates, 0);
    uint32_t lmax = 0;
    for (int r = 0; r < used_; ++r) {
        const Slot& s = slots_[static_cast<size_t>(rank_[static_cast<size_t>(r)])];
        auto l = static_cast<uint32_t>(LcsLength(letters(s.text), typedLetters));
        shown[static_cast<size_t>(r)] = s.score < kTopScore ? l : s.score;
        lmax = std::max(lmax, l);
    }
    auto typedLength = static_cast<int64_t>(typedLetters.size());
    // French capitals are often typed without their accents: a candidate
    // then shows its capitals the same way.
    bool capitals = false, accented = false;
    for (char ch : core_) {
        auto c = static_cast<uint8_t>(ch);
        if (!(g->cls[c] & kUpperLetter)) continue;
        capitals = true;
        accented = accented || g->base[c] != c;
    }
    const bool plainCapitals = capitals && !accented;
    for (int r = 0; r < used_; ++r) {
        const Slot& s = slots_[static_cast<size_t>(rank_[static_cast<size_t>(r)])];
        if (lengthFilter_) {
            auto v = static_cast<int64_t>(shown[static_cast<size_t>(r)]);
            bool keep = (v != 0 || typedLength <= 2) && v >= typedLength - 4 && v >= static_cast<int64_t>(lmax) - 2;
            if (!keep) continue;
        }
        int typed = s.typedClass;
        int tc = typedLetters.size() == 1 ? (typed & 2) : (typed & ~(kCaseFinalPeriod | kCaseDotted));
        int cc = s.cls & ~(kCaseFinalPeriod | kCaseDotted);
        int d = ClassAccepts(tc, cc) ? tc : cc;
        bool typedUpperFirst = !core_.empty() && (g->cls[static_cast<uint8_t>(core_[0])] & kUpperLetter);
        if (d == kCaseLower && (typedUpperFirst || capital_)) d = kCaseCapital;
        if ((typed | s.cls) & kCaseDotted) d |= s.cls & (kCaseFinalPeriod | kCaseDotted);
        else d |= (typed | s.cls) & kCaseFinalPeriod;
        std::string shown = Recapitalise(s.text, d, language_);
        if (language_ == 3 && plainCapitals) DropCapitalAccents(g, &shown);
        result_.push_back(prefix_ + shown + ending_);
        sources_.push_back(s.entry);
    }
}

const std::vector<std::string>& CorrectContext::Correct(const std::string& word, bool capital)
{
    used_ = 0;
    cutoff_ = 0;
    capital_ = capital;
    typedClass_ = 0;
    entry_ = nullptr;
    prefix_.clear();
    prefixFlag_ = 0;
    ending_.clear();
    result_.clear();
    sources_.clear();
    if (word.empty() || !path_) return result_;
    std::string w = word.substr(0, kMaxWordBytes - 1);
    size_t front = PrefixSplit(w, &prefixFlag_);
    // The final period is set aside while the ending is looked for.
    std::string body = w;
    if (!body.empty() && body.back() == '.') body.pop_back();
    size_t cut = std::string::npos;
    if (HasApostropheS(language_)) {
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, "'s") == 0) cut = body.size() - 2;
        else if (!body.empty() && body.back() == '\'') cut = body.size() - 1;
    } else if (language_ == 17 && body.size() > front) {
        if (size_t n = CatalanEnding(Lower(body.substr(front)))) cut = body.size() - n;
    }
    if (cut == std::string::npos || cut < front) cut = w.size();
    core_ = w.substr(front, cut - front);
    if (core_.empty()) {
        core_ = w;
        prefixFlag_ = 0;
    } else {
        prefix_ = w.substr(0, front);
        ending_ = w.substr(cut);
    }
    if (flags_ & kCorrectEdit) {
        for (const SearchPath::Entry& e : path_->Entries()) {
            if (!(e.flags & kEntryEdit)) continue;
            const CoreLexicon* core = e.dictionary->Core();
            if (!core) continue;
            entry_ = &e;
            EditPass(*core);
        }
        for (int r = 2; r < used_; ++r)
            slots_[static_cast<size_t>(rank_[static_cast<size_t>(r)])].score = kEditFloor - static_cast<uint32_t>(r);
    }
    if (flags_ & kCorrectPhonetic) {
        for (const SearchPath::Entry& e : path_->Entries()) {
            if (!(e.flags & kEntryPhonetic)) continue;
            entry_ = &e;
            PhoneticPass(*e.dictionary);
        }
    }
    Finish();
    return result_;
}

}  // namespace lexspell
