#include "BracketList.h"

#include "TextConvert.h"

namespace {
char Matching(char open)
{
    return open == '(' ? ')' : open == '[' ? ']' : '}';
}
}  // namespace

bool FindClosing(const std::string& text, std::size_t& position, char closer)
{
    // The groups open at this point, innermost last: a stack instead of
    // recursion, so that deep nesting costs no stack and an unclosed group
    // is given up once instead of being searched again from every opener
    // inside it.
    struct Open {
        std::size_t at;
        char closer;
    };
    std::vector<Open> open;
    std::size_t at = position;
    for (;;) {
        if (at >= text.size()) {
            if (open.empty()) return false;
            // The innermost group has no closer: its opener is stepped over.
            at = open.back().at + 1;
            open.pop_back();
            continue;
        }
        const char c = text[at];
        if (c == (open.empty() ? closer : open.back().closer)) {
            if (open.empty()) {
                position = at;
                return true;
            }
            open.pop_back();
        } else if (c == '(' || c == '[' || c == '{') {
            open.push_back({at, Matching(c)});
        }
        ++at;  // any other character, and a closing bracket of another kind
    }
}

bool SplitBracketedList(const std::string& text, std::size_t& position, std::vector<std::string>& elements,
                        std::size_t expected)
{
    elements.clear();
    std::string list;
    std::size_t close = position + 1;
    if (position < text.size() && (text[position] == '[' || text[position] == '(') &&
        FindClosing(text, close, Matching(text[position]))) {
        list = text.substr(position + 1, close - position - 1);
        position = close + 1;
    } else {
        // Not a list: the rest of the text is its one element.
        elements.push_back(position < text.size() ? text.substr(position) : std::string());
        return expected == 1;
    }
    std::size_t found = 0, start = 0, cut = 0;
    for (std::size_t cuts = 0; cuts < expected; ++cuts) {
        cut = start;
        if (!FindClosing(list, cut, ',')) break;
        if (elements.size() < expected) elements.push_back(list.substr(start, cut - start));
        ++found;
        start = cut + 1;
    }
    if (elements.size() < expected) elements.push_back(list.substr(start));
    ++found;
    return found == expected;
}

bool ParseTriple(const std::string& text, std::size_t& position, double& x, double& y, double& z)
{
    x = y = z = 0;
    std::vector<std::string> parts;
    if (!SplitBracketedList(text, position, parts, 3)) return false;
    x = TextToDouble(parts[0].c_str());
    y = TextToDouble(parts[1].c_str());
    z = TextToDouble(parts[2].c_str());
    return true;
}
