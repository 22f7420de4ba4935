/*
 * Finds amsrefs in a document's package lines and rewrites its citation forms in place as \QCITE
 * groups. The rewrite makes two passes: kept \cites commands become \QCITE first, then a starred
 * note after a \QCITE moves into its empty note group. The order matters, since a star after a
 * converted \cites is seen only by the second pass. Text that does not fit a form stays as it
 * stands.
 */
#include "Citations.h"

namespace filtercore {

bool LoadsAmsrefs(std::string_view lines)
{
    constexpr std::string_view kName = "amsrefs";
    for (std::size_t at = lines.find(kName); at != std::string_view::npos; at = lines.find(kName, at + 1)) {
        const char before = at == 0 ? ',' : lines[at - 1];
        const char after = at + kName.size() < lines.size() ? lines[at + kName.size()] : '}';
        const std::size_t loader = lines.rfind("\\usepackage", at);
        if ((before == '{' || before == ',' || before == ' ') && (after == '}' || after == ',' || after == ' ') &&
            loader != std::string_view::npos && lines.find('\n', loader) > at)
            return true;
    }
    return false;
}

void AmsrefsCitationsAsEditors(std::string& text)
{
    // The end of the brace group at text[open], npos when it does not close.
    const auto groupEnd = [&text](std::size_t open) {
        int depth = 0;
        for (std::size_t i = open; i < text.size(); ++i) {
            // An escaped brace is skipped with its backslash, so it leaves the depth alone.
            if (text[i] == '\\') ++i;
            else if (text[i] == '{') ++depth;
            else if (text[i] == '}' && --depth == 0) return i;
        }
        return std::string::npos;
    };
    constexpr std::string_view kCites = "\\QTO{cites}{\\cites{";
    for (std::size_t at = text.find(kCites); at != std::string::npos; at = text.find(kCites, at + 1)) {
        const std::size_t keys = groupEnd(at + kCites.size() - 1);
        // The brace right after the keys must close the \QTO group, because the replacement takes
        // in both closing braces.
        if (keys == std::string::npos || keys + 1 >= text.size() || text[keys + 1] != '}') continue;
        text.replace(at, keys + 2 - at, "\\QCITE{cite}{}{" + text.substr(at + kCites.size(), keys - at - kCites.size()) + "}");
    }
    // The editor's citation, \QCITE{kind}{note}{keys}, with the star's note
    // after it (a group, which the editor writes as \QTR{group}{…}).
    constexpr std::string_view kQcite = "\\QCITE{", kGroup = "\\QTR{group}{";
    for (std::size_t at = text.find(kQcite); at != std::string::npos; at = text.find(kQcite, at + 1)) {
        const std::size_t kind = groupEnd(at + kQcite.size() - 1);
        const std::size_t note = kind == std::string::npos || kind + 1 >= text.size() || text[kind + 1] != '{' ? std::string::npos
                                                                                                               : groupEnd(kind + 1);
        const std::size_t keys = note == std::string::npos || note + 1 >= text.size() || text[note + 1] != '{' ? std::string::npos
                                                                                                               : groupEnd(note + 1);
        // note == kind + 2 holds only for an empty note group, so a note already given is not
        // overwritten.
        if (keys == std::string::npos || note != kind + 2 || keys + 1 >= text.size() || text[keys + 1] != '*') continue;
        std::size_t open = keys + 2;
        if (text.compare(open, kGroup.size(), kGroup) == 0) open += kGroup.size() - 1;
        const std::size_t end = open < text.size() && text[open] == '{' ? groupEnd(open) : std::string::npos;
        if (end == std::string::npos) continue;
        const std::string given = text.substr(open + 1, end - open - 1);
        // \QCITE{cite}{}{k}*{p. 3} becomes \QCITE{cite}{p. 3}{k}: the keys group is copied back
        // and the star goes.
        text.replace(kind + 1, end + 1 - (kind + 1), "{" + given + "}" + text.substr(note + 1, keys - note));
    }
}

}  // namespace filtercore
