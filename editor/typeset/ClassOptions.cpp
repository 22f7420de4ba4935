/*
 * Reads option groups out of a sectioned description file and turns a changed selection back into
 * comma-separated option text. ReadClassOptions collects the groups of one section and marks as
 * chosen the options whose value already stands in the text. ChangeSelection takes one such group,
 * updates its chosen flags and rewrites the text to match. Both split the text with Pieces and
 * compare whole pieces exactly, so a blank beside a comma counts as part of its piece.
 */
#include "ClassOptions.h"

#include <algorithm>
#include <cstdlib>

#include "AsciiText.h"

namespace lw::typeset {

namespace {

std::string Trim(const std::string& s) { return asciitext::Trimmed(s, asciitext::kWhiteSpace); }

// An empty text gives one empty piece, and so does a comma at the end; ChangeSelection drops empty
// pieces when it joins the text again.
std::vector<std::string> Pieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

std::vector<ClassOptionGroup> ReadClassOptions(std::istream& file, const std::string& name, const std::string& optionText)
{
    std::vector<ClassOptionGroup> groups;
    if (name.empty()) return groups;
    const std::vector<std::string> pieces = Pieces(optionText);
    bool inSection = false;
    long current = -1;
    std::string raw;
    while (std::getline(file, raw)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (inSection) break;
            const std::size_t close = line.find(']');
            inSection = line.substr(1, close == std::string::npos ? std::string::npos : close - 1) == name;
            continue;
        }
        if (!inSection) continue;
        // The leading number ties lines together: the first line with a new number heads a group,
        // and the next ones with that number are its options. So 2=Size, 2=Ten,10pt and
        // 2=Twelve,12pt make a single-choice group Size with two options.
        const long number = std::strtol(line.c_str(), nullptr, 10);
        const std::size_t eq = line.find('=');
        const std::size_t comma = line.find(',');
        if (number != current) {
            current = number;
            ClassOptionGroup group;
            if (eq != std::string::npos && (comma == std::string::npos || comma > eq)) {
                group.hasLabel = true;
                group.label = line.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
            }
            group.multiple = comma != std::string::npos && eq != std::string::npos && comma > eq;
            groups.push_back(std::move(group));
            continue;
        }
        if (groups.empty()) continue;
        ClassOption option;
        if (eq != std::string::npos && eq + 1 < line.size()) {
            const std::size_t after = line.find(',', eq + 1);
            option.hasLabel = true;
            option.label = line.substr(eq + 1, after == std::string::npos ? std::string::npos : after - eq - 1);
            if (after != std::string::npos) option.value = line.substr(after + 1);
        }
        option.chosen = !option.value.empty() && std::find(pieces.begin(), pieces.end(), option.value) != pieces.end();
        groups.back().options.push_back(std::move(option));
    }
    return groups;
}

bool ChangeSelection(ClassOptionGroup& group, const std::vector<int>& selected, std::string& optionText)
{
    std::vector<int> taken(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(selected.size(), 32)));
    bool changed = false;
    int last = -1;
    for (std::size_t i = 0; i < group.options.size(); ++i) {
        const bool now = std::find(taken.begin(), taken.end(), static_cast<int>(i)) != taken.end();
        if (now != group.options[i].chosen) {
            changed = true;
            // In a single-choice group the highest newly chosen index wins: with 0 chosen before
            // and 0 and 2 selected now, only 2 stays.
            if (now) last = static_cast<int>(i);
        }
        group.options[i].chosen = now;
    }
    if (!changed) return false;
    if (!group.multiple && last >= 0)
        for (std::size_t i = 0; i < group.options.size(); ++i) group.options[i].chosen = static_cast<int>(i) == last;
    std::vector<std::string> pieces = Pieces(optionText);
    for (const ClassOption& o : group.options) {
        if (o.value.empty()) continue;
        bool found = false;
        for (std::string& p : pieces) {
            if (p != o.value) continue;
            found = true;
            // The piece is emptied, not erased, so that the others keep their order; the join
            // below leaves it out.
            if (!o.chosen) p.clear();
        }
        if (o.chosen && !found) pieces.push_back(o.value);
    }
    std::string text;
    for (const std::string& p : pieces) {
        if (p.empty()) continue;
        if (!text.empty()) text += ',';
        text += p;
    }
    optionText = text;
    return true;
}

}  // namespace lw::typeset
