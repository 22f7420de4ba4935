// The search path (the ordered dictionaries that verification consults)
// and verification: a word is looked up exactly, then through the final
// period rule for abbreviations and the splitting of hyphenated words, with
// the German and Russian retries.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lexspell {

class WordCache;
class CoreLexicon;
class Lexicon;
class WordList;
class PhoneticModule;

// A dictionary as the search path sees it.
class Dictionary {
public:
    virtual ~Dictionary() = default;
    virtual int Kind() const = 0;
    virtual int Language() const = 0;
    // Exact lookup of a typed word: true when found in a form its case
    // accepts; `value` gets the class the dictionary reported (nonzero also
    // when it held the word but rejected its case), `throughAccent` whether
    // it matched only through accent tolerance.
    virtual bool Exact(const std::string& word, bool accentAllowed, int* value, bool* throughAccent) = 0;
    // The core lexicon behind it, for correction's edit pass.
    virtual const CoreLexicon* Core() const { return nullptr; }
    // Compound lookup (lexicons of languages with compound rules): the
    // word valid as a chain of parts; marks at the parts' starts in status.
    // The phonetic pass of correction (lexicons and word lists): the
    // dictionary's phonetic module (null: it has no phonetic generator),
    // whether it stores fixed keys, and its words whose keys begin with
    // `group` with their classes and paradigm code (-1 for none); `visit`
    // answers false to stop.
    virtual const PhoneticModule* Phonetics() const { return nullptr; }
    virtual bool FixedKeys() const { return false; }
    using GroupVisitor = std::function<bool(const std::string& key, const std::vector<int>& classes, int paradigm)>;
    virtual void ForEachInGroup(const std::string&, const GroupVisitor&) {}
    // The endings its word rules cut off, and whether a paradigm code takes
    // ending `i` (lexicons of languages with such rules).
    virtual const std::vector<std::string>* RuleEndings() const { return nullptr; }
    virtual bool TakesEnding(int, size_t) const { return false; }
    // A stored word's letters with ending `i` put on (the lexicon's
    // spelling rules), and the shortened typed forms whose groups
    // correction also looks through.
    virtual std::string JoinEnding(const std::string& letters, size_t i) const
    {
        const std::vector<std::string>* endings = RuleEndings();
        return endings && i < endings->size() ? letters + (*endings)[i] : letters;
    }
    virtual std::vector<std::string> ShortenedForms(const std::string&) const { return {}; }
    virtual bool HasCompound() const { return false; }
    virtual bool Compound(const std::string&, int* value, uint8_t*)
    {
        *value = 0;
        return false;
    }
};

// The word cache (kind 1) and the core lexicon (kind 2) as dictionaries.
std::unique_ptr<Dictionary> CacheDictionary(const WordCache* cache);
std::unique_ptr<Dictionary> CoreDictionary(const CoreLexicon* core);
// The lexicon (kind 3) as a dictionary.
std::unique_ptr<Dictionary> LexiconDictionary(Lexicon* lexicon);
// The user word list (kind 4) as a dictionary.
std::unique_ptr<Dictionary> WordListDictionary(WordList* list);

// Entry flags.
enum EntryFlags : int {
    kEntryExact = 0x01,
    kEntryExactAccent = 0x02,
    kEntryCompound = 0x04,
    kEntryEdit = 0x08,
    kEntryPhonetic = 0x10,
    kEntryAlert = 0x20,
};
// Verification flags.
enum VerifyFlags : int {
    kVerifyAccent = 0x01,
    kVerifyFoundCounts = 0x02,
    kVerifyCompounds = 0x04,
    kVerifyElision = 0x08,
    kVerifyHyphens = 0x10,
};
// Result flags.
enum ResultFlags : int {
    kResultAccent = 0x01,
    kResultFoundCounts = 0x02,
    kResultCompound = 0x04,
    kResultElision = 0x08,
    kResultHyphens = 0x10,
};
// Status map values.
enum Status : uint8_t { kStatusFound = 1, kStatusPrefix = 2, kStatusBoundary = 3, kStatusFailed = 0x80 };

class SearchPath {
public:
    struct Entry {
        Dictionary* dictionary;
        bool disk;
        int language;
        int position;
        int flags;
    };
    static std::unique_ptr<SearchPath> Alloc(int capacity);
    // False when the path is full.
    bool Add(Dictionary* dictionary, int position, int flags);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    size_t capacity_ = 0;
    std::vector<Entry> entries_;
};

constexpr size_t kContextWordBytes = 64;

class VerifyContext {
public:
    // IsWordInit.
    void Init(SearchPath* path, int flags, int language);
    // IsWord: true when the word is valid; `abbreviation` is set when it was
    // valid only with its final period.
    bool IsWord(const std::string& word, int* abbreviation);
    int Alert() const { return alert_; }
    int Disk() const { return disk_; }
    int ResultFlags() const { return result_; }
    int Value() const { return value_; }
    uint8_t StatusAt(size_t i) const { return i < status_.size() ? status_[i] : 0; }
    const SearchPath::Entry* Accepting() const { return accepting_; }

private:
    bool Standard(const std::string& word);
    bool Retry(const std::string& word);
    bool VerifyFrom(const std::string& word, size_t from, size_t to);
    bool ExactLookup(const std::string& part);
    bool Hyphens(const std::string& word);
    // The language's elision handler on word[from, to): false when the
    // language has none or it does not make the part valid.
    bool Elision(const std::string& word, size_t from, size_t to);
    bool ApostropheS(const std::string& word, size_t from, size_t to);
    bool FrenchElision(const std::string& word, size_t from, size_t to);
    bool FrenchInversion(const std::string& word, size_t from, size_t to);
    bool ItalianElision(const std::string& word, size_t from, size_t to);
    bool CatalanElision(const std::string& word, size_t from, size_t to);
    std::string Lowered(const std::string& word, size_t from, size_t to) const;
    size_t ElidedPrefix(const std::string& word, size_t from, size_t to, const std::function<int(const std::string&)>& flagOf, int* flag);
    void Record(const SearchPath::Entry& e, int value);

    SearchPath* path_ = nullptr;
    int flags_ = 0;
    int language_ = 0;
    std::string word_;
    int abbreviation_ = 0;
    std::array<uint8_t, kContextWordBytes> status_{};
    const SearchPath::Entry* accepting_ = nullptr;
    int result_ = 0;
    int value_ = 0;
    int alert_ = 0;
    int disk_ = 0;
    bool pronounFailed_ = false;
};

}  // namespace lexspell
