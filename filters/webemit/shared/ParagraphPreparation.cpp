/*
 * Rewrites a paragraph's text in place before parsing. Short equations are expanded first; then
 * each \HR group loses the blanks between its entries, and every entry is reordered so that its
 * bracketed spacing leads.
 */
#include "ParagraphPreparation.h"

#include "ShortEquations.h"

#include <string_view>

#include "OutputText.h"
#include "AsciiText.h"

namespace writerframe {

using filtercore::ExpandShortEquations;
using filtercore::SkipBlanks;

// The reader writes a row end's spacing after its rules ("\\hline[2pt]");
// in each entry it is put first, where the spacing of a row end stands.
std::string SpacingFirst(const std::string& entries)
{
    // Entries are split at commas outside braces and brackets: "\hline[2pt],\hline" becomes
    // "[2pt]\hline,\hline".
    std::string result;
    std::size_t start = 0;
    while (start <= entries.size()) {
        std::size_t end = start;
        std::size_t spacing = std::string::npos, spacingEnd = std::string::npos;
        for (int depth = 0; end < entries.size(); ++end) {
            const char c = entries[end];
            if (c == '\\') {
                // Steps over the escaped character, so "\{" does not count as a brace. After a
                // trailing backslash this runs past the end, hence the clamp below the loop.
                ++end;
                continue;
            }
            if (c == '{') ++depth;
            else if (c == '}') --depth;
            else if (depth == 0 && c == '[' && spacing == std::string::npos) spacing = end;
            else if (depth == 0 && c == ']' && spacing != std::string::npos && spacingEnd == std::string::npos) spacingEnd = end;
            else if (depth == 0 && c == ',' && (spacing == std::string::npos || spacingEnd != std::string::npos)) break;
        }
        end = std::min(end, entries.size());
        std::string entry = entries.substr(start, end - start);
        // An entry whose spacing already leads, or whose bracket is never closed, is left as it
        // stands.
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
        // A letter here means a longer control word that merely begins with \HR.
        if (after < text.size() && asciitext::IsLetter(text[after])) continue;
        const std::size_t open = SkipBlanks(text, after);
        if (open >= text.size() || text[open] != '{') continue;
        const std::size_t end = filtercore::BraceGroupEnd(text, open);
        if (end == std::string::npos) continue;
        // Blanks between the entries, before a spacing in brackets and
        // after a rule are not part of any rule.
        std::string kept;
        int depth = 0;
        bool bracket = false;
        // The group's end lies one past its closing brace, so the loop and the replacement below
        // both stop short of that brace.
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
            // Blanks inside nested braces or brackets belong to an argument and stay: "{ , [5pt],
            // \hline }" becomes "{,[5pt],\hline}".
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
