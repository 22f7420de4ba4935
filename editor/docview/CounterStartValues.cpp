/*
 * Reads a list of counters from slot text, fills it up with standard names and with counters found
 * in a LaTeX preamble, and writes it back as slot text and preamble lines. The functions keep no
 * state between calls: names, commands, marker and line format all arrive in a Texts. List order
 * carries meaning, because Rewrite takes the values of positions 0 and 1 from its arguments and
 * only later ones from the list.
 */
#include "CounterStartValues.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TextConvert.h"
#include "AsciiText.h"

namespace counterstart {

namespace {

constexpr std::size_t kMarkerCompare = 22;
// A command text shorter than this never matches, since exactly ten characters are taken from the
// preamble.
constexpr std::size_t kCommandCompare = 10;

using asciitext::IsDigit;

// Text without leading digits gives 0, and the cast wraps at 65536, so "65537" becomes 1.
std::uint16_t ToValue(const std::string& text) { return static_cast<std::uint16_t>(std::atoi(text.c_str())); }

// Parsed and defined names are cut alike, so Holds still finds a long name from either source.
std::string Bounded(std::string name)
{
    if (name.size() > kMaxName) name.resize(kMaxName);
    return name;
}

bool Holds(const CounterList& list, const std::string& name)
{
    for (const Counter& counter : list)
        if (counter.name == name) return true;
    return false;
}

}  // namespace

Texts Texts::FromResources()
{
    Texts texts;
    const auto text = [](unsigned id) { return std::string(GetResText(id).c_str()); };
    texts.firstBare = text(4607);
    texts.laterBare = text(4608);
    for (unsigned id = 4609; id <= 4618; ++id) texts.standard.push_back(text(id));
    texts.defineCommand = text(4619);
    texts.theoremCommand = text(4620);
    texts.marker = text(4621);
    texts.lineFormat = text(4622);
    return texts;
}

CounterList ParseList(const std::string& slot, const Texts& texts)
{
    CounterList list;
    std::size_t at = 0;
    // The bound includes the end position, where substr yields an empty item; the step past it
    // ends the loop. An empty slot thus gives an empty list.
    while (at <= slot.size()) {
        std::size_t comma = slot.find(',', at);
        if (comma == std::string::npos) comma = slot.size();
        const std::string item = slot.substr(at, comma - at);
        if (!item.empty()) {
            Counter counter;
            if (IsDigit(item[0])) {
                // The name depends on whether the list is still empty: "1,1" gets firstBare, then
                // laterBare, and further bare numbers get laterBare again.
                counter.name = list.empty() ? texts.firstBare : texts.laterBare;
                counter.value = ToValue(item);
            } else {
                const std::size_t colon = item.find(':');
                counter.name = Bounded(item.substr(0, colon));
                // Without a colon the whole item is the name and the value is 0.
                counter.value = colon == std::string::npos ? 0 : ToValue(item.substr(colon + 1));
            }
            list.push_back(counter);
        }
        at = comma + 1;
    }
    return list;
}

std::vector<std::string> DefinedCounters(const std::string& preamble, const Texts& texts)
{
    std::vector<std::string> names;
    const std::string define = texts.defineCommand.substr(0, kCommandCompare);
    const std::string theorem = texts.theoremCommand.substr(0, kCommandCompare);
    const std::size_t n = preamble.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = preamble[i];
        if (c == '%') {
            const std::size_t end = preamble.find('\n', i);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        // The shortest definition needs 13 characters: the backslash, ten for the command and two
        // braces.
        if (n - i < 13) break;
        const std::string command = preamble.substr(i + 1, kCommandCompare);
        const bool defines = !define.empty() && command == define;
        const bool theoremLike = !theorem.empty() && command == theorem;
        if (!defines && !theoremLike) {
            // An escaped character ("\%", "\\") is not a command to look at.
            i += 2;
            continue;
        }
        const std::size_t open = preamble.find('{', i + 1 + kCommandCompare);
        if (open == std::string::npos) break;
        const std::size_t close = preamble.find('}', open + 1);
        if (close == std::string::npos) break;
        const std::string name = Bounded(preamble.substr(open + 1, close - open - 1));
        // A theorem defines a counter of its own only with its title right
        // after the name; with a counter named in brackets it shares that one.
        const bool accepted = defines || (close + 1 < n && preamble[close + 1] == '{');
        if (accepted && !name.empty()) {
            bool known = false;
            for (const std::string& seen : names) known = known || seen == name;
            if (!known) names.push_back(name);
        }
        i = close + 1;
    }
    return names;
}

CounterList CompleteList(const CounterList& list, const std::string& preamble, const Texts& texts)
{
    // Entries already present keep their place and value. Holds searches the growing copy, so a
    // preamble counter that is also a standard name is added once.
    CounterList complete = list;
    for (const std::string& name : texts.standard)
        if (!name.empty() && !Holds(complete, name)) complete.push_back({name, 1});
    for (const std::string& name : DefinedCounters(preamble, texts))
        if (!Holds(complete, name)) complete.push_back({name, 1});
    return complete;
}

Rewritten Rewrite(const std::string& preamble, const CounterList& list, int first, int second, const Texts& texts)
{
    // The text up to the marker line: the first comment that begins as the
    // marker does; other comments are passed over to their line's end.
    const std::string marker = texts.marker.substr(0, kMarkerCompare);
    // Without a marker the whole preamble is kept.
    std::size_t keep = preamble.size();
    for (std::size_t i = 0; i < preamble.size(); ++i) {
        if (preamble[i] == '\\') {
            // Steps over the escaped character, so "\%" does not start a comment.
            ++i;
            continue;
        }
        if (preamble[i] != '%') continue;
        if (!marker.empty() && preamble.compare(i, marker.size(), marker) == 0) {
            keep = i;
            break;
        }
        const std::size_t end = preamble.find('\n', i);
        if (end == std::string::npos) break;
        i = end;
    }
    Rewritten out;
    out.preamble = preamble.substr(0, keep);
    while (!out.preamble.empty() && out.preamble.back() == '\0') out.preamble.pop_back();
    // The marker has to start on a line of its own.
    if (!out.preamble.empty() && out.preamble.back() != '\n') out.preamble += '\n';
    out.preamble += texts.marker;
    for (std::size_t position = 0; position < list.size(); ++position) {
        const Counter& counter = list[position];
        // The second value is raised by one here and lowered again for the slot. With first 3,
        // second 4 and a third counter at 5, the lines get 2, 4 and 4, and the slot 3, 4 and 5.
        const int value = position == 0 ? first : position == 1 ? second + 1 : counter.value;
        // This also drops the counter from the slot; CompleteList offers it again at 1 if it is
        // standard or defined in the preamble.
        if (position >= 2 && value == 1) continue;
        char line[256];
        // The format must take a string and then an int; a longer line is cut to 255 characters.
        std::snprintf(line, sizeof line, texts.lineFormat.c_str(), counter.name.c_str(), value - 1);
        out.preamble += line;
        out.slot += counter.name + ":" + std::to_string(position == 1 ? value - 1 : value) + ",";
    }
    if (!out.slot.empty()) out.slot.pop_back();
    return out;
}

}  // namespace counterstart
