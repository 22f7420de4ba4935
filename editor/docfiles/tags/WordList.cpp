/*
 * Unpacks a framed word list into one buffer without terminators and finds the words again by
 * their offsets. The constructor does all the parsing. Word k runs from offsets_[k] up to
 * offsets_[k + 1], and Find and Word only read.
 */
#include "WordList.h"

#include <cstring>

WordList::WordList(const TextString& source)
{
    const int length = source.GetLength();
    // Each source character stores at most one byte, so the packed text cannot outgrow this
    // buffer.
    if (length > 0) text_ = std::make_unique<char[]>(static_cast<std::size_t>(length));
    int used = 0;  // bytes of packed text
    int wordStart = 0;
    bool escaped = false;
    // The first character is skipped, the last one ends the last word.
    for (int i = 1; i < length && count_ < kMaxWords; ++i) {
        const char c = source[i];
        const bool last = i == length - 1;
        // The last character is left out of the escape handling: it closes the word even after a
        // "/".
        if (!last && escaped) {
            escaped = false;
            text_[used++] = c;
            continue;
        }
        if (!last && c == '/') {
            escaped = true;
            continue;
        }
        if (last || c == '|') {
            int end = used;
            while (end > wordStart && text_[end - 1] == ' ') --end;
            used = end;
            // "|ab| c |" gives the offsets 0, 2, 3. The 31st word fills offsets_[31], the last
            // element.
            offsets_[++count_] = static_cast<std::uint16_t>(used);
            wordStart = used;
            continue;
        }
        if (c == ' ' && used == wordStart) continue;  // blanks before a word
        text_[used++] = c;
    }
}

WordList::~WordList() = default;

bool WordList::Find(const TextString& word, int& index) const
{
    for (int k = 0; k < count_; ++k) {
        const int start = offsets_[k];
        const int size = offsets_[k + 1] - start;
        if (size == word.GetLength() && std::memcmp(text_.get() + start, word.c_str(), size) == 0) {
            index = k;
            return true;
        }
    }
    return false;
}

void WordList::Word(TextString& out, int index) const
{
    if (index < 0 || index >= count_) {
        out.Empty();
        return;
    }
    out = TextString(text_.get() + offsets_[index], offsets_[index + 1] - offsets_[index]);
}
