#include "ParagraphPreparation.h"

#include <string_view>

#include "OutputText.h"

namespace writerframe {

namespace {

// The end (after the closing brace) of the group that opens at `open`, or
// npos when it is not closed.
std::size_t GroupEnd(std::string_view t, std::size_t open)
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

bool IsNumber(std::string_view t)
{
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    t.remove_prefix(first);
    if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void ExpandShortEquations(std::string& text)
{
    constexpr std::string_view kEqn = "\\EQN";
    for (std::size_t at = text.find(kEqn); at != std::string::npos; at = text.find(kEqn, at + 1)) {
        const std::size_t after = at + kEqn.size();
        if (after < text.size() && writerframe::IsAsciiLetter(text[after])) continue;
        const std::size_t open1 = SkipBlanks(text, after);
        if (open1 >= text.size() || text[open1] != '{') continue;
        const std::size_t end1 = GroupEnd(text, open1);
        if (end1 == std::string::npos) continue;
        const std::string_view body = std::string_view(text).substr(open1 + 1, end1 - open1 - 2);
        if (IsNumber(body)) continue;
        const std::size_t open2 = SkipBlanks(text, end1);
        if (open2 >= text.size() || text[open2] != '{') continue;
        const std::size_t end2 = GroupEnd(text, open2);
        if (end2 == std::string::npos) continue;
        const std::string label = text.substr(open2 + 1, end2 - open2 - 2);
        const std::string full = "\\EQN{0}{1}{" + label + "}{}{\\RD{\\CELL{" + std::string(body) +
                                 "}}{1}{}{}{}}";
        text.replace(at, end2 - at, full);
    }
}

// The reader writes a row end's spacing after its rules ("\\hline[2pt]");
// in each entry it is put first, where the spacing of a row end stands.
std::string SpacingFirst(const std::string& entries)
{
    std::string result;
    std::size_t start = 0;
    while (start <= entries.size()) {
        std::size_t end = start;
        std::size_t spacing = std::string::npos, spacingEnd = std::string::npos;
        for (int depth = 0; end < entries.size(); ++end) {
            const char c = entries[end];
            if (c == '\\') {
                ++end;
                continue;
            }
            if (c == '{') ++depth;
            else if (c == '}') --depth;
            else if (depth == 0 && c == '[' && spacing == std::string::npos) spacing = end;
            else if (depth == 0 && c == ']' && spacing != std::string::npos && spacingEnd == std::string::npos)
                spacingEnd = end;
            else if (depth == 0 && c == ',' && (spacing == std::string::npos || spacingEnd != std::string::npos))
                break;
        }
        end = std::min(end, entries.size());
        std::string entry = entries.substr(start, end - start);
        if (spacing != std::string::npos && spacingEnd != std::string::npos && spacing > start) {
            const std::size_t a = spacing - start, b = spacingEnd - start + 1;
            entry = entry.substr(a, b - a) + entry.substr(0, a) + entry.substr(b);
        }
        result += entry;
        if (end >= entries.size()) break;
        result += ',';
        start = end + 1;
    }
    return result;
}

void DropRuleBlanks(std::string& text)
{
    constexpr std::string_view kRules = "\\HR";
    for (std::size_t at = text.find(kRules); at != std::string::npos; at = text.find(kRules, at + 1)) {
        const std::size_t after = at + kRules.size();
        if (after < text.size() && writerframe::IsAsciiLetter(text[after])) continue;
        const std::size_t open = SkipBlanks(text, after);
        if (open >= text.size() || text[open] != '{') continue;
        const std::size_t end = GroupEnd(text, open);
        if (end == std::string::npos) continue;
        // Blanks between the entries, before a spacing in brackets and
        // after a rule are not part of any rule.
        std::string kept;
        int depth = 0;
        bool bracket = false;
        for (std::size_t i = open + 1; i + 1 < end; ++i) {
            const char c = text[i];
            if (c == '\\' && i + 2 < end) {
                kept += c;
                kept += text[++i];
                continue;
            }
            if (c == '{') ++depth;
            else if (c == '}') --depth;
            else if (c == '[') bracket = true;
            else if (c == ']') bracket = false;
            if ((c == ' ' || c == '\t') && depth == 0 && !bracket) continue;
            kept += c;
        }
        text.replace(open + 1, end - open - 2, SpacingFirst(kept));
    }
}

void PrepareParagraph(std::string& text)
{
    ExpandShortEquations(text);
    DropRuleBlanks(text);
}

}  // namespace writerframe
