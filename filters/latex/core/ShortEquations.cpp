#include "ShortEquations.h"
#include "AsciiText.h"

namespace filtercore {

namespace {

bool IsNumber(std::string_view t)
{
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    t.remove_prefix(first);
    if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

using asciitext::IsLetter;

// The text calls the control word (not one that merely begins with it).
bool HasCommand(std::string_view text, std::string_view word)
{
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        if (text.compare(at + 1, word.size(), word) != 0) continue;
        const std::size_t end = at + 1 + word.size();
        if (end >= text.size() || !IsLetter(text[end])) return true;
    }
    return false;
}

}  // namespace

std::size_t BraceGroupEnd(std::string_view t, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view t, std::size_t i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return i;
}

void ExpandShortEquations(std::string& text)
{
    constexpr std::string_view kEqn = "\\EQN";
    for (std::size_t at = text.find(kEqn); at != std::string::npos; at = text.find(kEqn, at + 1)) {
        const std::size_t after = at + kEqn.size();
        if (after < text.size() && IsLetter(text[after])) continue;
        const std::size_t open1 = SkipBlanks(text, after);
        if (open1 >= text.size() || text[open1] != '{') continue;
        const std::size_t end1 = BraceGroupEnd(text, open1);
        if (end1 == std::string::npos) continue;
        const std::string_view body = std::string_view(text).substr(open1 + 1, end1 - open1 - 2);
        if (IsNumber(body)) continue;
        const std::size_t open2 = SkipBlanks(text, end1);
        if (open2 >= text.size() || text[open2] != '{') continue;
        const std::size_t end2 = BraceGroupEnd(text, open2);
        if (end2 == std::string::npos) continue;
        const std::string label = text.substr(open2 + 1, end2 - open2 - 2);
        // \nonumber or \notag in the equation takes its number away.
        const bool unnumbered = HasCommand(body, "nonumber") || HasCommand(body, "notag");
        const std::string full = "\\EQN{0}{1}{" + label + "}{}{\\RD{\\CELL{" + std::string(body) + "}}{" + (unnumbered ? "0" : "1") +
                                 "}{}{}{}}";
        text.replace(at, end2 - at, full);
    }
}

namespace {

// The display written as TeX that opens at text[at] (\[ or $$): the
// end of its closing mark and its body; npos when none opens there or it
// does not close.
std::size_t RawDisplayEnd(std::string_view text, std::size_t at, std::string_view& body)
{
    const bool bracket = text.compare(at, 2, "\\[") == 0;
    if (!bracket && text.compare(at, 2, "$$") != 0) return std::string_view::npos;
    const std::string_view close = bracket ? "\\]" : "$$";
    for (std::size_t i = at + 2; i + 1 < text.size(); ++i) {
        if (text.compare(i, 2, close) == 0) {
            body = text.substr(at + 2, i - at - 2);
            return i + 2;
        }
        if (text[i] == '\\') ++i;  // \\, \$, \] of another kind
    }
    return std::string_view::npos;
}

}  // namespace

void KeptDisplaysAsEquations(std::string& text)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        std::size_t end = BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        for (std::size_t i = nameEnd + 1; i + 1 < end - 1; ++i) {
            if (text[i] == '\\' && text[i + 1] != '[') {
                ++i;  // \\[2pt] is a line break, \$ a dollar
                continue;
            }
            std::string_view body;
            const std::size_t close = RawDisplayEnd(std::string_view(text).substr(0, end - 1), i, body);
            if (close == std::string_view::npos) continue;
            const std::string full = "\\EQN{6}{1}{}{}{\\RD{\\CELL{" + std::string(body) + "}}{1}{}{}{}}";
            text.replace(i, close - i, full);
            end += full.size() - (close - i);
            i += full.size() - 1;
        }
    }
}

}  // namespace filtercore
