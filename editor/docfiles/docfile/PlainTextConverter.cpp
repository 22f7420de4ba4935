#include "PlainTextConverter.h"

#include <cstring>
#include <string>

namespace {

// Control words whose argument is not text (references, labels, options).
bool SkipsArgument(const std::string& word)
{
    static const char* const kSkipped[] = {"label", "ref", "eqref", "pageref", "cite", "index", "begin", "end",
                                           "vspace", "hspace", "includegraphics", "bibliography",
                                           "bibliographystyle", "usepackage", "documentclass", "input",
                                           "include", "newcommand", "renewcommand", "def"};
    for (const char* name : kSkipped)
        if (word == name)
            return true;
    return false;
}

// The character a control symbol or short control word stands for; 0 none.
char CharacterOf(const std::string& word)
{
    if (word.size() == 1 && std::strchr("%$&#_{}", word[0]))
        return word[0];
    if (word == "\\" || word == "," || word == ";" || word == " " || word == "quad" || word == "qquad" ||
        word == "newline" || word == "linebreak")
        return ' ';
    return 0;
}

// Skips a balanced group starting at text[i] == open; i moves past it.
void SkipGroup(const char* text, int length, int& i, char open, char close)
{
    int depth = 0;
    for (; i < length; ++i) {
        if (text[i] == '\\' && i + 1 < length) {
            ++i;
            continue;
        }
        if (text[i] == open)
            ++depth;
        else if (text[i] == close && --depth == 0) {
            ++i;
            return;
        }
    }
}

void AppendBlank(std::string& out)
{
    if (!out.empty() && out.back() != ' ')
        out += ' ';
}

}  // namespace

bool PlainTextConverter::ConvertArgument(const TextString& text, TextString& out, int limit) const
{
    const char* p = text.c_str();
    int length = text.GetLength();
    int i = 0;
    while (i < length && static_cast<unsigned char>(p[i]) < '!')
        ++i;
    if (i >= length)
        return false;
    if (p[i] == '[') {
        // Only the bracketed argument.
        int depth = 0;
        int end = i;
        for (; end < length; ++end) {
            if (p[end] == '[')
                ++depth;
            else if (p[end] == ']' && --depth == 0)
                break;
        }
        length = end;
        ++i;
    }
    std::string result;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\\') {
            int j = i + 1;
            while (j < length && ((p[j] >= 'a' && p[j] <= 'z') || (p[j] >= 'A' && p[j] <= 'Z')))
                ++j;
            if (j == i + 1 && j < length)
                ++j;   // a control symbol
            const std::string word(p + i + 1, static_cast<std::size_t>(j - i - 1));
            i = j;
            if (const char ch = CharacterOf(word)) {
                if (ch == ' ')
                    AppendBlank(result);
                else
                    result += ch;
                continue;
            }
            if (SkipsArgument(word)) {
                while (i < length && (p[i] == ' ' || p[i] == '*'))
                    ++i;
                if (i < length && p[i] == '[')
                    SkipGroup(p, length, i, '[', ']');
                if (i < length && p[i] == '{')
                    SkipGroup(p, length, i, '{', '}');
            } else if (i < length && p[i] == '[') {
                SkipGroup(p, length, i, '[', ']');   // options are no text
            }
            continue;
        }
        if (c == '%') {
            while (i < length && p[i] != '\n')
                ++i;
            continue;
        }
        if (c == '{' || c == '}' || c == '$' || c == '~' || c == '^' || c == '_' || c == '&') {
            if (c == '~' || c == '&')
                AppendBlank(result);
            ++i;
            continue;
        }
        if (c < '!') {
            AppendBlank(result);
            ++i;
            continue;
        }
        result += static_cast<char>(c);
        ++i;
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    if (result.empty())
        return false;
    if (limit >= 0 && static_cast<int>(result.size()) > limit) {
        std::size_t cut = static_cast<std::size_t>(limit);
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;   // never inside a UTF-8 sequence
        result.resize(cut);
    }
    out = TextString(result.data(), static_cast<int>(result.size()));
    return true;
}

int PlainTextConverter::Convert(const TextString& text, int flags, TextString& out)
{
    return ConvertArgument(text, out, flags > 0 ? flags : 200) ? out.GetLength() : 0;
}
