/*
 * Reads marked-up LaTeX once from left to right and builds a short line of plain text.
 * ConvertArgument holds the scan: a control word is tried as a character, as a \U code, as editor
 * markup and as a word whose argument is dropped, in that order. SkipGroup moves the scan's
 * position by reference past what is no text. Blanks go through AppendBlank, and the limit is
 * applied at the end, to the finished UTF-8 bytes.
 */
#include "PlainTextConverter.h"

#include "CountedBlocks.h"
#include "Utf8Text.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <string>

namespace {

// Control words whose argument is not text (references, labels, options).
bool SkipsArgument(const std::string& word)
{
    static const char* const kSkipped[] = {"label",
                                           "ref",
                                           "eqref",
                                           "pageref",
                                           "cite",
                                           "index",
                                           "begin",
                                           "end",
                                           "vspace",
                                           "hspace",
                                           "includegraphics",
                                           "bibliography",
                                           "bibliographystyle",
                                           "usepackage",
                                           "documentclass",
                                           "input",
                                           "include",
                                           "newcommand",
                                           "renewcommand",
                                           "def"};
    for (const char* name : kSkipped)
        if (word == name) return true;
    return false;
}

// The editor's own markup: how many leading braced arguments name a tag,
// an object, a target or a format rather than holding text (-1: all of
// them), and whether the text it starts is set off by a blank.
struct EditorMarkup {
    const char* name;
    int skipped;
    bool blank;
};

// For \QTR{it}{word} the count is 1: the caller drops {it}, and the scan goes on into {word},
// whose text is kept. The pointer leads into a static table and stays valid.
const EditorMarkup* FindEditorMarkup(const std::string& word)
{
    static const EditorMarkup kMarkup[] = {
        {"QTR", 1, false}, {"QTO", 1, false},      {"QTSN", 2, false},    {"QCITE", 2, false}, {"QTv", 1, false},
        {"Qlb", 1, false}, {"QBIBTEX", 1, false},  {"QCOM", 2, false},    {"TABLE", 2, true},  {"VR", -1, false},
        {"HR", -1, false}, {"CELL", 0, true},      {"FOOTNOTE", 1, true}, {"HREF", 2, false},  {"HYPERTARGET", 1, false},
        {"PARA", 0, true}, {"marginpar", 0, true},
    };
    for (const EditorMarkup& markup : kMarkup)
        if (word == markup.name) return &markup;
    return nullptr;
}

// The character a control symbol or short control word stands for; 0 none.
char CharacterOf(const std::string& word)
{
    // The size test keeps longer words from matching by their first character.
    if (word.size() == 1 && std::strchr("%$&#_{}", word[0])) return word[0];
    if (word == "\\" || word == "," || word == ";" || word == " " || word == "quad" || word == "qquad" || word == "newline" ||
        word == "linebreak")
        return ' ';
    return 0;
}

// Skips a balanced group starting at text[i] == open; i moves past it.
void SkipGroup(const char* text, int length, int& i, char open, char close)
{
    // Only the one pair of delimiters is counted. In "{a{b}c}d" the depth goes 1, 2, 1, 0 and i
    // ends on d; a group that is not closed takes the rest of the text.
    int depth = 0;
    for (; i < length; ++i) {
        if (const int end = CountedBlockEnd(text, length, i); end >= i) {
            i = end;  // a counted block's body is never brace-balanced
            continue;
        }
        // The character after a backslash is passed over, so an escaped delimiter such as \} does
        // not change the depth.
        if (text[i] == '\\' && i + 1 < length) {
            ++i;
            continue;
        }
        if (text[i] == open) ++depth;
        else if (text[i] == close && --depth == 0) {
            ++i;
            return;
        }
    }
}

void AppendUtf8(std::string& out, unsigned long code)
{
    // Code 0 and codes beyond 10ffff, the last of Unicode, add nothing.
    if (code == 0 || code > 0x10FFFF) return;
    utf8text::Append(out, static_cast<char32_t>(code));
}

void AppendBlank(std::string& out)
{
    // No blank at the start and no second one in a row, so callers can ask for one without
    // looking.
    if (!out.empty() && out.back() != ' ') out += ' ';
}

}  // namespace

bool PlainTextConverter::ConvertArgument(const TextString& text, TextString& out, int limit) const
{
    const char* p = text.c_str();
    int length = text.GetLength();
    int i = 0;
    while (i < length && static_cast<unsigned char>(p[i]) < '!') ++i;
    if (i >= length) return false;
    if (p[i] == '[') {
        // Only the bracketed argument.
        int depth = 0;
        int end = i;
        for (; end < length; ++end) {
            if (p[end] == '[') ++depth;
            else if (p[end] == ']' && --depth == 0) break;
        }
        // The inside of the bracket becomes the whole text: for "[ab]c" the length drops to 3 and
        // the scan starts at 1, giving "ab". Without a matching ] it runs to the end of the text.
        length = end;
        ++i;
    }
    std::string result;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\\') {
            int j = i + 1;
            while (j < length && ((p[j] >= 'a' && p[j] <= 'z') || (p[j] >= 'A' && p[j] <= 'Z'))) ++j;
            // No letter followed, so the one character after the backslash is the word. A lone
            // backslash at the end gives an empty word and adds nothing.
            if (j == i + 1 && j < length) ++j;  // a control symbol
            const std::string word(p + i + 1, static_cast<std::size_t>(j - i - 1));
            i = j;
            if (const char ch = CharacterOf(word)) {
                if (ch == ' ') AppendBlank(result);
                else result += ch;
                continue;
            }
            if (word == "U" && i < length && p[i] == '{') {
                // A character by its code: \U{e9}.
                const int close = static_cast<int>(std::string_view(p + i, static_cast<std::size_t>(length - i)).find('}'));
                // The position counts from the opening brace, so 1 means empty braces without a
                // code. For \U{e9} it is 3, and i moves on by 4.
                if (close > 1) {
                    const unsigned long code = std::strtoul(std::string(p + i + 1, static_cast<std::size_t>(close - 1)).c_str(), nullptr,
                                                            16);
                    AppendUtf8(result, code);
                    i += close + 1;
                    continue;
                }
            }
            if (const EditorMarkup* markup = FindEditorMarkup(word)) {
                if (markup->blank) AppendBlank(result);
                if (i < length && p[i] == '[') SkipGroup(p, length, i, '[', ']');
                for (int n = 0; (markup->skipped < 0 || n < markup->skipped) && i < length && p[i] == '{'; ++n)
                    SkipGroup(p, length, i, '{', '}');
                continue;
            }
            // \vspace*{1cm} loses its star and its group. For a word in none of the tables just
            // the options go, and the scan drops the braces later, so \textbf{x} gives x.
            if (SkipsArgument(word)) {
                while (i < length && (p[i] == ' ' || p[i] == '*')) ++i;
                if (i < length && p[i] == '[') SkipGroup(p, length, i, '[', ']');
                if (i < length && p[i] == '{') SkipGroup(p, length, i, '{', '}');
            } else if (i < length && p[i] == '[') {
                SkipGroup(p, length, i, '[', ']');  // options are no text
            }
            continue;
        }
        // Three digits and "<p" are needed together, so an ordinary number stays text; without a
        // closing > the digits are kept as well.
        if (c >= '0' && c <= '9' && i + 4 < length && p[i + 1] >= '0' && p[i + 1] <= '9' && p[i + 2] >= '0' && p[i + 2] <= '9' &&
            p[i + 3] == '<' && p[i + 4] == 'p') {
            // The header of a paragraph inside a note or float.
            const int close = static_cast<int>(std::string_view(p + i, static_cast<std::size_t>(length - i)).find('>'));
            if (close > 0) {
                AppendBlank(result);
                i += close + 1;
                continue;
            }
        }
        // An escaped percent sign was already taken by the backslash branch. The line break is
        // left in place and becomes a blank on the next round.
        if (c == '%') {
            while (i < length && p[i] != '\n') ++i;
            continue;
        }
        if (c == '{' || c == '}' || c == '$' || c == '~' || c == '^' || c == '_' || c == '&') {
            if (c == '~' || c == '&') AppendBlank(result);
            ++i;
            continue;
        }
        // c is unsigned, so UTF-8 bytes from 80 hex up do not count as blanks and are copied
        // below.
        if (c < '!') {
            AppendBlank(result);
            ++i;
            continue;
        }
        result += static_cast<char>(c);
        ++i;
    }
    while (!result.empty() && result.back() == ' ') result.pop_back();
    if (result.empty()) return false;
    // A negative limit means none. A cut inside a character moves back to its start: "aé" has
    // three bytes, and with limit 2 becomes "a".
    if (limit >= 0 && static_cast<int>(result.size()) > limit) {
        std::size_t cut = static_cast<std::size_t>(limit);
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;  // never inside a UTF-8 sequence
        result.resize(cut);
    }
    out = TextString(result.data(), static_cast<int>(result.size()));
    return true;
}

int PlainTextConverter::Convert(const TextString& text, int flags, TextString& out)
{
    // A failed conversion answers 0 and leaves out as it was.
    return ConvertArgument(text, out, flags > 0 ? flags : 200) ? out.GetLength() : 0;
}
