#include "BracketList.h"

#include "TextConvert.h"

namespace {
char Matching(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }
}  // namespace

bool FindClosing(const std::string& text, std::size_t& position, char closer)
{
    // From the end back to the start, for every position and for each
    // closer that is looked for (the three brackets and the caller's), the
    // first place it is found from there on with the groups on the way
    // skipped: a group's end is known once the text after it is. Linear,
    // where searching each group again from every opener inside it is
    // exponential in the number of unclosed groups.
    constexpr std::size_t kNone = std::string::npos;
    if (position >= text.size()) return false;
    const std::size_t n = text.size() - position;
    static constexpr char kClosers[3] = {')', ']', '}'};
    std::vector<std::size_t> next[4];
    for (auto& row : next) row.assign(n + 1, kNone);
    for (std::size_t i = n; i-- > 0;) {
        const char c = text[position + i];
        std::size_t after = i + 1;  // where the scan goes on from
        if (c == '(' || c == '[' || c == '{') {
            const int kind = c == '(' ? 0 : c == '[' ? 1 : 2;
            const std::size_t end = next[kind][i + 1];
            if (end != kNone) after = end + 1;  // an unclosed opener is stepped over
        }
        for (int k = 0; k < 4; ++k) {
            const char wanted = k < 3 ? kClosers[k] : closer;
            next[k][i] = c == wanted ? i : next[k][after];
        }
    }
    if (next[3][0] == kNone) return false;
    position += next[3][0];
    return true;
}

bool SplitBracketedList(const std::string& text, std::size_t& position, std::vector<std::string>& elements, std::size_t expected)
{
    elements.clear();
    std::string list;
    std::size_t close = position + 1;
    if (position < text.size() && (text[position] == '[' || text[position] == '(') && FindClosing(text, close, Matching(text[position]))) {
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
