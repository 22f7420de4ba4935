// The lexicon (kind 3): a large paged dictionary whose pages are read on
// demand through the page buffer pool. Words are stored under their keys
// (phonetic module), front coded with transition tokens, with their case
// classes and paradigm codes as information bytes. Reader, exact lookup,
// the copyright block, and the writer of our build tool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lexspell/pool/PagePool.h"

namespace lexspell {

class PhoneticModule;

class Lexicon {
public:
    // LexOpen: `offset` in units of 1024 bytes (low 24 bits). The file
    // stays open; pages come through the pool.
    static std::unique_ptr<Lexicon> Open(const std::string& path, long offset, MemPool* pool,
                                         const PhoneticModule* phon, int* error);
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

private:
    bool DecodeInfo(const std::string& word, Found* found) const;
    bool ReadPageWords(int dataPage, std::vector<std::string>* words);

    int language_ = 0;
    int flags_ = 0;
    int spacing_ = 0;
    std::vector<uint8_t> drops_;
    std::vector<std::string> substitutions_;
    std::vector<std::pair<uint8_t, uint8_t>> digrams_;
    std::vector<std::string> pageFirst_;
    int32_t firstPage_ = 0;
    std::unique_ptr<StdioPageFile> file_;
    MemPool* pool_ = nullptr;
    const PhoneticModule* phon_ = nullptr;
    int codes_ = 0;  // N1
};

// LexCopyright: the number of line feeds of the copyright text (0 also on
// failure, with the error code).
int LexCopyright(const std::string& path, long offset, char* buffer256, int* error);

// Writes a lexicon of the words (typed forms in the lexicon character set)
// with the phonetic module's keys; `copyright` goes into its first block.
// Empty when a key holds a byte the token scheme cannot carry.
std::string WriteLexicon(const std::vector<std::string>& words, const PhoneticModule& phon,
                         const std::string& copyright, bool fixedKeys);

}  // namespace lexspell
