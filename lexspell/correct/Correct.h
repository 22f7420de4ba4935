// Correction: at most 16 replacements for a misspelt word, from the
// dictionaries of a search path, ranked, filtered and shown in the typed
// word's manner. The edit pass takes the core lexicon's words within one
// typing error of the word.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lexspell/verify/Verify.h"

namespace lexspell {

class CoreLexicon;

// Correction flags.
enum CorrectFlags : int { kCorrectEdit = 0x01, kCorrectPhonetic = 0x02 };

constexpr int kMaxCandidates = 16;

class CorrectContext {
public:
    // CorrectInit: true when the language has split rules.
    bool Init(SearchPath* path, int flags, int language);
    // Correct: the candidates, best first (at most 16). They stay valid until
    // the next call.
    const std::vector<std::string>& Correct(const std::string& word, bool capital);
    // The entries the candidates came from, parallel to the result.
    const std::vector<const SearchPath::Entry*>& Sources() const { return sources_; }

    // Candidate insertion; the current cut-off score (0 while not full).
    uint32_t Insert(const std::string& text, int cls, uint32_t score);
    // The scores of the ranked list (for tests).
    std::vector<uint32_t> Scores() const;

private:
    struct Slot {
        uint32_t score = 0;
        int typedClass = 0;
        int cls = 0;
        std::string text;
        const SearchPath::Entry* entry = nullptr;
    };
    void EditPass(const CoreLexicon& core);
    void PhoneticPass(Dictionary& dictionary);
    void Finish();
    // The elided form at the start of `word` (up to its apostrophe), by the
    // language's prefix split: its length, 0 for none; `flag` gets its flag.
    size_t PrefixSplit(const std::string& word, int* flag) const;
    // Whether candidate `text` may be given back the split-off pieces.
    bool SuitsPieces(const std::string& text, int cls) const;
    std::string Lower(const std::string& s) const;

    SearchPath* path_ = nullptr;
    int flags_ = 0;
    int language_ = 0;
    bool lengthFilter_ = true;
    // Per call.
    std::string core_;
    std::string prefix_;
    int prefixFlag_ = 0;
    std::string ending_;
    bool capital_ = false;
    std::string normal_;
    int typedClass_ = 0;
    const SearchPath::Entry* entry_ = nullptr;
    std::array<Slot, kMaxCandidates> slots_;
    std::array<int, kMaxCandidates> rank_{};
    int used_ = 0;
    uint32_t cutoff_ = 0;
    std::vector<std::string> result_;
    std::vector<const SearchPath::Entry*> sources_;
};

}  // namespace lexspell
