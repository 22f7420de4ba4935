// The lexicon (kind 3): a large paged dictionary whose pages are read on
// demand through the page buffer pool. Words are stored under their keys
// (phonetic module), front coded with transition tokens, with their case
// classes and paradigm codes as information bytes. Reader, exact lookup,
// the copyright block, and the writer of our build tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexspell/pool/PagePool.h"

namespace lexspell {

class PhoneticModule;

// The suffix tables of a lexicon (flag 0x0800): a first list of endings
// whose admission by a paradigm code is a bit table, and a second list of
// endings that may stand outside them. Each list is stored twice: entries
// of `lead1`/`lead2` leading bytes and a string (kept whole here, for
// correction), then the plain strings, which the rules match.
struct SuffixTables {
    int rows = 0, width = 0;
    std::vector<uint8_t> bits;  // rows x width; bit i of a row is byte i / 8, bit i % 8
    int lead1 = 0, lead2 = 0;
    // Header bytes 10-11 and 14-15: for correction, the most letters the
    // typed word is shortened by, and the fewest it keeps (never below 3),
    // when groups of shortened words are looked through.
    uint16_t correction[2] = {0, 0};
    std::vector<std::string> firstLead, first, secondLead, second;
    // The row of paradigm code `p` admits the first list's entry `i`.
    bool Admits(int p, size_t i) const;
};

class Lexicon {
public:
    // LexOpen: `offset` in units of 1024 bytes (low 24 bits). The file
    // stays open; pages come through the pool.
    static std::unique_ptr<Lexicon> Open(const std::string& path, long offset, MemPool* pool, const PhoneticModule* phon, int* error);
    ~Lexicon();  // LexFree: the file's pages leave the pool first

    int Language() const { return language_; }
    struct Found {
        std::vector<int> classes;
        int paradigm = -1;
    };
    // Lookup of a normalised word (its key built here); false when absent
    // or a page cannot be read.
    // With `accent` set on entry, a word of a language with an accent
    // marker that is not found exactly is looked for again with accent
    // tolerance (its typed case class decides what may differ); `accent`
    // comes back set when only that match was made.
    bool Lookup(const std::string& normalised, Found* found, int caseClass = 0, bool* accent = nullptr);
    // The typed word is in the lexicon in a case it accepts; `value` gets
    // the first accepted class (or the first stored one when none is).
    bool Accepts(const std::string& typed, int* value, bool* accent = nullptr);
    const SuffixTables* Suffixes() const { return hasSuffixes_ ? &suffixes_ : nullptr; }
    const PhoneticModule* Phonetics() const { return phon_; }
    bool FixedKeys() const;
    // The endings the lexicon's word rules cut off (clitic pronouns of
    // languages 4, 5, 11, 12; the first suffix list), in list order, and
    // whether a paradigm code takes the ending of index `i`: correction
    // proposes stored words with such endings put back. Empty for others.
    const std::vector<std::string>& RuleEndings() const;
    bool TakesEnding(int paradigm, size_t i) const;
    // A stored word's letters with the ending of index `i` put on as the
    // language writes it: an Italian infinitive loses its final e (fare +
    // lo: farlo), a Spanish gerund or an infinitive before two pronouns
    // takes the accent on its stressed vowel (dando + lo: dándolo), a
    // Portuguese future or conditional takes the pronoun before its own
    // ending (comerá + -se-á: comer-se-á).
    std::string JoinEnding(const std::string& letters, size_t i) const;
    static size_t ImperativeStress(const std::string& letters, const std::string& ending);
    // For lexicons with suffix tables: the typed form shortened by one
    // letter at a time, within the tables' correction limits, leaving out
    // shortened forms that end with a vowel.
    std::vector<std::string> ShortenedForms(const std::string& form) const;
    // The stored words whose keys begin with `group` (the two phonetic-key
    // bytes), in key order: `visit` gets each key and its information and
    // answers false to stop. False when a page cannot be read.
    bool ForEachInGroup(const std::string& group, const std::function<bool(const std::string&, const Found&)>& visit);

private:
    // The word rules of the lookup (clitic pronouns of languages 4, 5, 11,
    // 12; the suffix rule of lexicons with suffix tables), for a word the
    // plain lookup did not find; `found` gets the accepting form's data.
    bool RuleLookup(const std::string& form, int caseClass, Found* found);
    bool SpanishClitics(const std::string& form, int caseClass, Found* found);
    bool ItalianClitics(const std::string& form, Found* found);
    bool PortugueseClitics(const std::string& form, Found* found);
    bool SuffixRule(const std::string& form, Found* found);
    // The plain lookup of a normalised form (no accent tolerance).
    bool Plain(const std::string& form, Found* found) { return Lookup(form, found); }
    bool ReadSuffixTables(long at);
    bool DecodeInfo(std::string_view word, Found* found) const;
    // A data page as read for a walk: its bytes, checkpoints and data start.
    struct PageView {
        int index = -1;
        const uint8_t* bytes = nullptr;
        size_t checkpoints[7] = {};
        size_t count = 0;
        size_t dataStart = 0;
    };
    bool ReadPage(int dataPage, PageView& view);
    template <class Visit> bool ScanPage(int dataPage, Visit&& visit, int from = -1);
    template <class Visit> bool ScanPage(const PageView& view, Visit&& visit, int from, std::string& store, std::string_view key);
    size_t Checkpoints(const uint8_t* page, size_t* out);
    // A data page's words decoded once, in page order, for lookups to
    // bisect: the words one after another in `bytes`, where each starts and
    // how many of its bytes are letters (before its information).
    struct DecodedPage {
        bool ready = false;
        std::string bytes;
        std::vector<uint32_t> starts;  // one more than words: the end
        std::vector<uint32_t> letters;
        std::string_view Word(size_t i) const { return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]); }
    };
    const DecodedPage* Decoded(int dataPage);

    int language_ = 0;
    int flags_ = 0;
    int spacing_ = 0;
    size_t dataStart_ = 0;  // of the page whose checkpoints were read last
    std::string scratch_;  // the word a lookup decodes into
    std::vector<uint8_t> drops_;
    std::vector<std::string> substitutions_;
    std::vector<std::pair<uint8_t, uint8_t>> digrams_;
    std::vector<std::string> pageFirst_;
    std::vector<std::string> pageLetters_;  // their letters, before the information
    std::vector<DecodedPage> decoded_;  // by data page, filled as lookups reach them
    int32_t firstPage_ = 0;
    std::unique_ptr<StdioPageFile> file_;
    MemPool* pool_ = nullptr;
    const PhoneticModule* phon_ = nullptr;
    int codes_ = 0;  // N1
    bool hasSuffixes_ = false;
    SuffixTables suffixes_;
};

// LexCopyright: the number of line feeds of the copyright text (0 also on
// failure, with the error code).
int LexCopyright(const std::string& path, long offset, char* buffer256, int* error);

// Writes a lexicon of the words (typed forms in the lexicon character set)
// with the phonetic module's keys; `copyright` goes into its first block.
// Empty when a key holds a byte the token scheme cannot carry.
std::string WriteLexicon(const std::vector<std::string>& words, const PhoneticModule& phon, const std::string& copyright, bool fixedKeys);
// The same with paradigm codes (0 to 127, -1 for none) and suffix tables.
struct LexiconWord {
    std::string word;
    int paradigm = -1;
};
std::string WriteLexiconWords(const std::vector<LexiconWord>& words, const PhoneticModule& phon, const std::string& copyright,
                              bool fixedKeys, const SuffixTables* suffixes = nullptr);

}  // namespace lexspell
