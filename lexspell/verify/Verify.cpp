#include "lexspell/verify/Verify.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/pool/PagePool.h"
#include "lexspell/verify/Compound.h"
#include "lexspell/wordlist/WordList.h"

#include <algorithm>
#include <new>

namespace lexspell {

namespace {

class CacheDict : public Dictionary {
public:
    explicit CacheDict(const WordCache* c) : cache_(c) {}
    int Kind() const override { return 1; }
    int Language() const override { return cache_->Language(); }
    bool Exact(const std::string& word, bool, int* value, bool* accent) override
    {
        *accent = false;
        bool found = cache_->Lookup(word);
        *value = found ? 1 : 0;
        return found;
    }

private:
    const WordCache* cache_;
};

class CoreDict : public Dictionary {
public:
    explicit CoreDict(const CoreLexicon* c) : core_(c) {}
    int Kind() const override { return 2; }
    int Language() const override { return core_->Language(); }
    bool Exact(const std::string& word, bool, int* value, bool* accent) override
    {
        *accent = false;
        int typed = 0;
        *value = core_->StoredClass(word, &typed);
        return *value && ClassAccepts(typed, *value);
    }
    const CoreLexicon* Core() const override { return core_; }

private:
    const CoreLexicon* core_;
};

class LexDict : public Dictionary {
public:
    explicit LexDict(Lexicon* l) : lex_(l) {}
    int Kind() const override { return 3; }
    int Language() const override { return lex_->Language(); }
    bool Exact(const std::string& word, bool accentAllowed, int* value, bool* accent) override
    {
        *accent = accentAllowed;
        return lex_->Accepts(word, value, accent);
    }
    const PhoneticModule* Phonetics() const override { return lex_->Phonetics(); }
    bool FixedKeys() const override { return lex_->FixedKeys(); }
    void ForEachInGroup(const std::string& group, const GroupVisitor& visit) override
    {
        lex_->ForEachInGroup(group, [&](const std::string& key, const Lexicon::Found& f) { return visit(key, f.classes, f.paradigm); });
    }
    const std::vector<std::string>* RuleEndings() const override { return lex_->RuleEndings().empty() ? nullptr : &lex_->RuleEndings(); }
    bool TakesEnding(int paradigm, size_t i) const override { return lex_->TakesEnding(paradigm, i); }
    std::string JoinEnding(const std::string& letters, size_t i) const override { return lex_->JoinEnding(letters, i); }
    std::vector<std::string> ShortenedForms(const std::string& form) const override { return lex_->ShortenedForms(form); }
    bool HasCompound() const override { return HasCompoundRules(lex_->Language()); }
    bool Compound(const std::string& word, int* value, uint8_t* status) override { return CompoundLookup(word, *lex_, value, status); }

private:
    Lexicon* lex_;
};

class ListDict : public Dictionary {
public:
    explicit ListDict(WordList* l) : list_(l) {}
    int Kind() const override { return 4; }
    int Language() const override { return list_->Language(); }
    bool Exact(const std::string& word, bool accentAllowed, int* value, bool* accent) override
    {
        *accent = accentAllowed;
        int typed = 0;
        *value = list_->Lookup(word, &typed, accent);
        return *value && ClassAccepts(typed, *value);
    }
    const PhoneticModule* Phonetics() const override { return list_->Phonetics(); }
    void ForEachInGroup(const std::string& group, const GroupVisitor& visit) override
    {
        list_->ForEachInGroup(group, [&](const std::string& key, int value) { return value == 0 || visit(key, {value}, -1); });
    }

private:
    WordList* list_;
};

}  // namespace

std::unique_ptr<Dictionary> WordListDictionary(WordList* list) { return list ? std::make_unique<ListDict>(list) : nullptr; }

std::unique_ptr<Dictionary> LexiconDictionary(Lexicon* lexicon) { return lexicon ? std::make_unique<LexDict>(lexicon) : nullptr; }

std::unique_ptr<Dictionary> CacheDictionary(const WordCache* cache) { return cache ? std::make_unique<CacheDict>(cache) : nullptr; }
std::unique_ptr<Dictionary> CoreDictionary(const CoreLexicon* core) { return core ? std::make_unique<CoreDict>(core) : nullptr; }

std::unique_ptr<SearchPath> SearchPath::Alloc(int capacity)
{
    std::unique_ptr<SearchPath> p(new (std::nothrow) SearchPath);
    if (!p) return nullptr;
    p->capacity_ = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    try {
        p->entries_.reserve(p->capacity_);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return p;
}

bool SearchPath::Add(Dictionary* dictionary, int position, int flags)
{
    if (!dictionary || entries_.size() >= capacity_) return false;
    int kind = dictionary->Kind();
    entries_.push_back({dictionary, kind == 3 || kind == 4, dictionary->Language(), position, flags});
    return true;
}

void VerifyContext::Init(SearchPath* path, int flags, int language)
{
    path_ = path;
    flags_ = flags;
    language_ = language;
}

void VerifyContext::Record(const SearchPath::Entry& e, int value)
{
    accepting_ = &e;
    value_ = value;
    if (e.flags & kEntryAlert) alert_ = 1;
    if (e.disk) disk_ = 1;
}

bool VerifyContext::ExactLookup(const std::string& part)
{
    if (!path_) return false;
    int kept = 0;
    for (const SearchPath::Entry& e : path_->Entries()) {
        if (!(e.flags & (kEntryExact | kEntryExactAccent))) continue;
        bool accentAllowed = (flags_ & kVerifyAccent) && (e.flags & kEntryExactAccent);
        int value = 0;
        bool accent = false;
        if (e.dictionary->Exact(part, accentAllowed, &value, &accent)) {
            if (accent) result_ |= kResultAccent;
            Record(e, value);
            return true;
        }
        if (value) kept = value;
        if ((flags_ & kVerifyFoundCounts) && value) {
            result_ |= kResultFoundCounts;
            Record(e, value);
            return true;
        }
    }
    if (kept) value_ = kept;
    return false;
}

bool VerifyContext::VerifyFrom(const std::string& word, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < status_.size(); ++i) status_[i] = 0;
    if (ExactLookup(word.substr(from, to - from))) {
        status_[from] = kStatusFound;
        return true;
    }
    if (flags_ & kVerifyCompounds) {
        int kept = 0;
        std::string part = word.substr(from, to - from);
        for (const SearchPath::Entry& e : path_->Entries()) {
            if (!(e.flags & kEntryCompound) || !e.dictionary->HasCompound()) continue;
            result_ |= kResultCompound;
            int value = 0;
            if (e.dictionary->Compound(part, &value, status_.data() + from)) {
                Record(e, value);
                return true;
            }
            if (value) kept = value;
        }
        if ((flags_ & kVerifyFoundCounts) && kept) {
            result_ |= kResultFoundCounts;
            value_ = kept;
            return true;
        }
    }
    status_[from] = kStatusFound | kStatusFailed;
    return false;
}

bool VerifyContext::Hyphens(const std::string& word)
{
    if (word.find('-') == std::string::npos) return false;
    result_ |= kResultHyphens;
    bool all = true;
    size_t start = 0;
    for (;;) {
        size_t hyphen = word.find('-', start);
        size_t end = hyphen == std::string::npos ? word.size() : hyphen;
        if (end == start) {
            // An empty part fails: its preceding mark gets the failed bit.
            if (start > 0) status_[start - 1] |= kStatusFailed;
            all = false;
        } else if (!VerifyFrom(word, start, end) && !((flags_ & kVerifyElision) && language_ != 17 && Elision(word, start, end))) {
            // Catalan parts get no rule of their own: the pronouns are the
            // whole word's endings.
            all = false;
        }
        if (hyphen == std::string::npos) break;
        status_[hyphen] = kStatusBoundary;
        start = hyphen + 1;
    }
    return all;
}

bool VerifyContext::Standard(const std::string& typed)
{
    abbreviation_ = 0;
    accepting_ = nullptr;
    result_ = value_ = alert_ = disk_ = 0;
    status_.fill(0);
    word_.clear();
    if (typed.empty() || typed.size() >= kContextWordBytes) return false;
    word_ = typed;
    bool period = typed.back() == '.';
    std::string w = period ? typed.substr(0, typed.size() - 1) : typed;
    if (!w.empty()) {
        if (VerifyFrom(w, 0, w.size())) return true;
        pronounFailed_ = false;
        if ((flags_ & kVerifyElision) && Elision(w, 0, w.size())) return true;
        if ((flags_ & kVerifyHyphens) && !pronounFailed_ && Hyphens(w)) return true;
    }
    if (!period) return false;
    if (ExactLookup(typed)) {
        status_.fill(0);
        status_[0] = kStatusFound;
        abbreviation_ = 1;
        return true;
    }
    return false;
}

bool VerifyContext::Elision(const std::string& word, size_t from, size_t to)
{
    switch (language_) {
    case 1:
    case 6:
    case 8:
    case 10: return ApostropheS(word, from, to);
    case 3:
    case 13: {
        if (FrenchInversion(word, from, to)) return true;
        // A failed inversion leaves no marks for the elision to inherit.
        std::fill(status_.begin() + from, status_.begin() + to, 0);
        return FrenchElision(word, from, to);
    }
    case 5: return ItalianElision(word, from, to);
    case 17: return CatalanElision(word, from, to);
    default: return false;
    }
}

// An English-type possessive: the last apostrophe ends the stem; nothing
// after it (the stem then ends in s) or one letter s.
bool VerifyContext::ApostropheS(const std::string& word, size_t from, size_t to)
{
    size_t apos = word.rfind('\'', to - 1);
    if (apos == std::string::npos || apos < from || apos >= to) return false;
    result_ |= kResultElision;
    std::string ending = word.substr(apos + 1, to - apos - 1);
    status_[apos] = kStatusBoundary;
    if (!ending.empty()) status_[apos + 1] = 6;
    if (apos == from) return false;
    char before = word[apos - 1];
    if (ending.empty() ? (before != 's' && before != 'S') : (ending != "s" && ending != "S")) return false;
    return VerifyFrom(word, from, apos);
}

// The German SS and the Russian yo retries: a word typed in capitals (or
// yo written as e) is tried again in the spelling the dictionary holds.
bool VerifyContext::Retry(const std::string& word)
{
    if (!(flags_ & kVerifyAccent) || word.empty()) return false;
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    if (!g) return false;
    std::string copy(1, word[0]);
    int made = 0;
    auto yo = [](uint8_t c) { return c == 0xB8 || c == 0xA8; };  // ё, Ё
    auto ye = [](uint8_t c) { return static_cast<char>(c == 0xB8 ? 0xE5 : 0xC5); };
    if (language_ == 18 && yo(static_cast<uint8_t>(word[0]))) {
        copy[0] = ye(static_cast<uint8_t>(word[0]));
        ++made;
    }
    for (size_t i = 1; i < word.size(); ++i) {
        auto c = static_cast<uint8_t>(word[i]);
        bool finalPeriod = c == '.' && i + 1 == word.size();
        if (language_ == 2 && c == 'S' && i + 1 < word.size() && word[i + 1] == 'S') {
            copy += static_cast<char>(0xE1);  // ß
            ++made;
            ++i;
            continue;
        }
        if (language_ == 18 && yo(c)) {
            copy += ye(c);
            ++made;
            continue;
        }
        if (!(g->cls[c] & kUpperLetter) && !finalPeriod) return false;
        copy += static_cast<char>(c);
    }
    if (!made) return false;
    if (!Standard(copy)) return false;
    result_ |= kResultAccent;
    return true;
}

bool VerifyContext::IsWord(const std::string& word, int* abbreviation)
{
    bool ok = Standard(word);
    if (!ok && (language_ == 2 || language_ == 18)) ok = Retry(word);
    if (abbreviation) *abbreviation = abbreviation_;
    return ok;
}

}  // namespace lexspell
