// WordList: a fixed list of at most 31 words read from one user-interface
// text, such as "|alpha| beta |/|gamma|": the first and last characters
// frame the list, "|" separates words, blanks around a word are dropped and
// "/" takes the next character into the word whatever it is.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

class WordList {
public:
    static constexpr int kMaxWords = 31;

    // Words past the 31st are left out.
    explicit WordList(const TextString& source);
    ~WordList();
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;

    int Count() const { return count_; }
    // The index (from 0) of the first word equal to word byte for byte.
    bool Find(const TextString& word, int& index) const;
    // The word at index; empty when index is not below the count.
    void Word(TextString& out, int index) const;

private:
    std::uint16_t count_ = 0;
    std::unique_ptr<char[]> text_;
    std::uint16_t offsets_[kMaxWords + 1] = {};
};
