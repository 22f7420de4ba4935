// The user word list (kind 4): the words a user adds while checking
// spelling, in a file of its own: a paged B+-tree of 1024-byte pages read
// and written through the page buffer pool, keyed by the words' keys
// (phonetic module) with their case classes as values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lexspell/pool/PagePool.h"

namespace lexspell {

class PhoneticModule;

// The order of keys in a word list.
bool KeyLess(const std::string& a, const std::string& b);

// Open flags; kListSequential puts the list in its sequential-load state: a
// word inserted at the end of a full leaf starts a new leaf instead of
// taking half of the old one (for lists filled in key order).
enum WordListOpen : int { kListCreate = 16, kListSequential = 32, kListReadOnly = 64, kListRefuseOld = 128 };

class WordList {
public:
    // ClamOpen.
    static std::unique_ptr<WordList> Open(const std::string& path, int flags, MemPool* pool, const PhoneticModule* phon, int* error);
    ~WordList();
    // ClamFree's result: the list's pages were written back.
    bool Close();

    int Language() const { return language_; }
    // A two-part word (code 8 between its halves) replaces any pair with
    // the same first half; deleting one deletes the pair of its first half.
    bool Add(const std::string& word);
    bool Delete(const std::string& word);
    void Rewind();
    // The next word (not deleted) in key order, in its stored case.
    bool Next(std::string* word);
    // The stored class of the word (0: absent or deleted); `typed` gets its
    // class. With `accent` set on entry, a word not found exactly is looked
    // for again with accent tolerance (languages with an accent marker);
    // `accent` comes back set when only that match was made.
    int Lookup(const std::string& word, int* typed = nullptr, bool* accent = nullptr);
    bool InErrorState() const { return state_ & kError; }
    const PhoneticModule* Phonetics() const { return phon_; }
    // The entries whose keys begin with `group` (the two phonetic-key
    // bytes), in key order across leaves, deleted ones (value 0) included:
    // `visit` gets each key and value and answers false to stop.
    void ForEachInGroup(const std::string& group, const std::function<bool(const std::string&, int)>& visit);
    int PagesInUse() const { return pages_; }

private:
    struct Entry {
        uint16_t value;
        std::string key;
    };
    struct Page {
        uint16_t link = 0xFFFF;  // on page 0: kind and language
        bool leaf = true;
        std::vector<Entry> entries;
    };
    static constexpr int kError = 0x80, kReadOnly = 0x40, kSequential = 0x20;

    bool ReadPage(int32_t n, Page* page);
    bool WritePage(int32_t n, const Page& page);
    // Before a leaf splits: the pages the split may need (by the free room
    // of the internal pages on its path) are written past the pages in use
    // as empty pages with link 0, so that a full disk fails the insert
    // before anything is split, not half-way.
    bool ReserveForSplit(const std::vector<int32_t>& path);
    static std::string Image(const Page& page);
    bool Insert(const std::string& key, uint16_t value);
    bool Search(const std::string& key, std::vector<int32_t>* path, Page* leaf);
    std::string KeyOf(const std::string& word, int* cls) const;
    // The key of a word to add or delete; for a two-part word `firstHalf`
    // gets the start its key shares with every pair of the same first half.
    std::string ListKeyOf(const std::string& word, int* cls, std::string* firstHalf) const;
    // Deletes (value 0) every live entry whose key starts with `firstHalf`.
    bool DropTwoPart(const std::string& firstHalf);
    // An entry as the enumeration gives it: recapitalised, and in the first
    // half of a two-part word a character without a pair shown as "#".
    std::string Shown(const Entry& e) const;

    std::unique_ptr<StdioPageFile> file_;
    MemPool* pool_ = nullptr;
    const PhoneticModule* phon_ = nullptr;
    int language_ = 0;
    int state_ = 0;
    int32_t pages_ = 0;
    // Enumeration: page and entry index of the last word given.
    bool enumerating_ = false;
    int32_t enumPage_ = 0;
    size_t enumIndex_ = 0;
};

}  // namespace lexspell
