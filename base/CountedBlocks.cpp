/*
 * Recognises a counted block by its word, reads its count and jumps over that many bytes without
 * looking at them, so braces in the body cannot end it early.
 */
#include "CountedBlocks.h"

#include <string_view>

#include "AsciiText.h"

namespace {

using asciitext::IsBlank;
using asciitext::IsLetter;

}  // namespace

int CountedBlockEnd(const char* text, int length, int at)
{
    if (!text || at < 0 || at + 1 >= length || text[at] != '\\') return -1;
    int p = at + 1;
    while (p < length && IsLetter(text[p])) ++p;
    const std::string_view word(text + at + 1, static_cast<std::size_t>(p - at - 1));
    static constexpr std::string_view kCountedWords[] = {"QTv", "QTvs", "QTV", "QTVs", "QCOM"};
    bool counted = false;
    for (std::string_view known : kCountedWords) counted = counted || word == known;
    if (!counted) return -1;
    while (p < length && IsBlank(text[p])) ++p;
    if (p >= length || text[p] != '{') return -1;
    ++p;
    long count = 0;
    int digits = 0;
    // Nine digits keep the count within an int; a tenth fails the test for the closing brace.
    while (p < length && text[p] >= '0' && text[p] <= '9' && digits < 9) {
        count = count * 10 + (text[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || p >= length || text[p] != '}') return -1;
    ++p;
    while (p < length && text[p] == ' ') ++p;
    if (p >= length || text[p] != '{' || count > length - p - 1) return -1;
    // In "\QTv{3}{a}b}" the body's brace is at 7, so end is 7 + 1 + 3 = 11; without a closing
    // brace the last body byte is returned.
    const int end = p + 1 + static_cast<int>(count);
    return end < length && text[end] == '}' ? end : end - 1;
}
