/*
 * Answers questions about theorem-like environments by searching the preamble text directly, with
 * no macro expansion. One function looks up the heading a \declaretheorem line gives an
 * environment, and another decides from the class and package lines whether proofs get a heading.
 * The other two work as a pair: DropDiscardedEnvironments walks a paragraph's \QTO blocks and asks
 * DiscardedEnvironment about the name of each block it can delimit. Nothing is kept between calls,
 * and only the token text passed by reference is changed.
 */
#include "TheoremTitles.h"

#include <cctype>

#include "ShortEquations.h"

namespace filtercore {

// The first declaration that lists the name decides, even when a later one lists it too. One with
// an unclosed bracket before the name or an unclosed name group is passed over and the search goes
// on.
std::optional<std::string> DeclaredTheoremTitle(std::string_view preamble, std::string_view name)
{
    constexpr std::string_view kDeclare = "\\declaretheorem";
    for (std::size_t at = preamble.find(kDeclare); at != std::string_view::npos; at = preamble.find(kDeclare, at + 1)) {
        std::size_t p = at + kDeclare.size();
        if (p < preamble.size() && std::isalpha(static_cast<unsigned char>(preamble[p]))) continue;  // \declaretheoremstyle
        // The options stand before the name or after it.
        std::string_view options;
        // Returns the position after an option group and leaves its content in options; with no
        // group, options stays as it was. The second call, after the name, therefore replaces
        // earlier options only if a bracket really follows.
        const auto bracket = [&preamble, &options](std::size_t q) {
            while (q < preamble.size() && (preamble[q] == ' ' || preamble[q] == '\n')) ++q;
            if (q >= preamble.size() || preamble[q] != '[') return q;
            const std::size_t close = preamble.find(']', q);
            if (close == std::string_view::npos) return q;
            options = preamble.substr(q + 1, close - q - 1);
            return close + 1;
        };
        p = bracket(p);
        while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '\n')) ++p;
        if (p >= preamble.size() || preamble[p] != '{') continue;
        const std::size_t close = preamble.find('}', p);
        if (close == std::string_view::npos) continue;
        // One declaration may name several environments.
        bool named = false;
        std::string_view names = preamble.substr(p + 1, close - p - 1);
        // The bound is <= so that the last name is handled like the others. For "thm, lem" the
        // pieces start at 0 and 4; the second ends at 8, from becomes 9 and the loop stops.
        for (std::size_t from = 0; from <= names.size();) {
            std::size_t comma = names.find(',', from);
            if (comma == std::string_view::npos) comma = names.size();
            std::string_view one = names.substr(from, comma - from);
            while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
            while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
            if (one == name) named = true;
            from = comma + 1;
        }
        if (!named) continue;
        bracket(close + 1);
        for (const std::string_view key : {"name=", "title="}) {
            const std::size_t k = options.find(key);
            if (k == std::string_view::npos || (k > 0 && options[k - 1] != ',' && options[k - 1] != ' ')) continue;
            // The value runs to the next comma and loses its outer braces: "name={Main
            // Lemma},style=plain" gives "Main Lemma". An empty value falls through to title=, then
            // to the capitalised name.
            std::string_view value = options.substr(k + key.size());
            value = value.substr(0, value.find(','));
            while (!value.empty() && (value.front() == ' ' || value.front() == '{')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '}')) value.remove_suffix(1);
            if (!value.empty()) return std::string(value);
        }
        std::string title(name);
        if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        return title;
    }
    return std::nullopt;
}

bool ProofsHeaded(std::string_view classLine, std::string_view packageLines)
{
    const std::size_t open = classLine.find('{');
    // Looking from the opening brace on keeps a stray earlier "}" from making the length below
    // wrap around.
    const std::size_t close = classLine.find('}', open == std::string_view::npos ? 0 : open);
    std::string_view name;
    if (open != std::string_view::npos && close != std::string_view::npos) name = classLine.substr(open + 1, close - open - 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name.substr(0, 3) == "ams" || packageLines.find("amsthm") != std::string_view::npos;
}

bool DiscardedEnvironment(std::string_view name, std::string_view packageLines, std::string_view preamble)
{
    if (name.empty()) return false;
    // A package named in a \usepackage line's list: {comment}, {x,verbatim}.
    const auto loads = [&](std::string_view package) {
        for (std::size_t at = packageLines.find(package); at != std::string_view::npos; at = packageLines.find(package, at + 1)) {
            const char before = at > 0 ? packageLines[at - 1] : '{';
            const std::size_t end = at + package.size();
            const char after = end < packageLines.size() ? packageLines[end] : '}';
            if ((before == '{' || before == ',' || before == ' ') && (after == '}' || after == ',' || after == ' ')) return true;
        }
        return false;
    };
    if (name == "comment" && (loads("comment") || loads("verbatim"))) return true;
    const std::string declared = "\\excludecomment{" + std::string(name) + "}";
    return loads("comment") && preamble.find(declared) != std::string_view::npos;
}

void DropDiscardedEnvironments(std::string& text, std::string_view packageLines, std::string_view preamble)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = text.find('}', at + kKept.size());
        if (nameEnd == std::string::npos || nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{') continue;
        const std::string_view name = std::string_view(text).substr(at + kKept.size(), nameEnd - at - kKept.size());
        if (!DiscardedEnvironment(name, packageLines, preamble)) continue;
        // end lies one past the closing brace, so the group's inner text starts at nameEnd + 2 and
        // has end - nameEnd - 3 characters.
        const std::size_t end = BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos || end > text.size()) continue;
        // Only the whole environment: braces its lines leave open (verbatim
        // text) would take what follows with it.
        std::string_view kept = std::string_view(text).substr(nameEnd + 2, end - nameEnd - 3);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\r' || kept.back() == '\n')) kept.remove_suffix(1);
        if (!kept.ends_with("\\end{" + std::string(name) + "}")) continue;
        // name and kept are views into text and must not be used once this has run.
        text.erase(at, end - at);
    }
}

}  // namespace filtercore
