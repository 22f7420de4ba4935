/*
 * Moves one index through the formula text, passing over blanks, "$" and "~" before a test or a
 * take. A successful take advances past what it matched and a failed one consumes blanks alone, so
 * readers can try alternatives in turn. Group and matrix readers build on these steps.
 */
#include "TeXScanner.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

void TeXScanner::SkipBlanks()
{
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n' || s_[i_] == '$' || s_[i_] == '~')) ++i_;
}

bool TeXScanner::Peek(const char* text)
{
    SkipBlanks();
    const std::size_t n = std::strlen(text);
    if (i_ >= s_.size() || s_.compare(i_, n, text) != 0) return false;
    return !(text[0] == '\\' && std::isalpha(static_cast<unsigned char>(text[n - 1])) && i_ + n < s_.size() &&
             std::isalpha(static_cast<unsigned char>(s_[i_ + n])));
}

bool TeXScanner::Take(const char* text)
{
    if (!Peek(text)) return false;
    i_ += std::strlen(text);
    return true;
}

std::string TeXScanner::ControlWord() const
{
    std::size_t at = i_ + 1;
    if (at >= s_.size()) return {};
    if (!std::isalpha(static_cast<unsigned char>(s_[at]))) return s_.substr(at, 1);
    std::size_t end = at;
    while (end < s_.size() && std::isalpha(static_cast<unsigned char>(s_[end]))) ++end;
    return s_.substr(at, end - at);
}

std::string TeXScanner::GroupText()
{
    SkipBlanks();
    if (i_ >= s_.size() || s_[i_] != '{') return {};
    int level = 0;
    const std::size_t start = i_ + 1;
    // Levels count nested braces, so "{a{b}c}" gives "a{b}c"; a backslash skips the next
    // character, which keeps "\}" from closing the group. Without a match the text is used up.
    for (; i_ < s_.size(); ++i_) {
        if (s_[i_] == '\\') {
            ++i_;
            continue;
        }
        if (s_[i_] == '{') ++level;
        else if (s_[i_] == '}' && --level == 0) return s_.substr(start, i_++ - start);
    }
    return {};
}

bool TeXScanner::MatrixShape(int& columns, int& rows)
{
    const std::string size = GroupText();
    const std::size_t comma = size.find(',');
    if (comma == std::string::npos) return false;
    columns = std::atoi(size.c_str());
    rows = std::atoi(size.c_str() + comma + 1);
    // atoi yields 0 for text without a number, so such a shape fails here too.
    if (columns <= 0 || rows <= 0 || columns > 1000 || rows > 1000) return false;
    GroupText();  // the alignment
    while (Take("\\VR") || Take("\\HR"))
        while (Peek("{")) GroupText();
    return true;
}
