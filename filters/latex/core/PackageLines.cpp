// Package lines of a document head (see PackageLines.h).
#include "PackageLines.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Takes off control characters as well as blanks. The unsigned comparison keeps bytes above 127,
// such as those of UTF-8 letters, from counting as negative and being trimmed.
std::string Trim(std::string_view s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

// The "\usepackage" command at start: its end and its groups.
struct PackageCommand {
    std::size_t start = 0;
    // One past the last accepted group, including spaces or tabs skipped after it while looking
    // for another.
    std::size_t end = 0;
    std::string options;
    std::string date;
};

// Reads the groups after the command: a bracket before the names holds options, one after them the
// date. Only spaces and tabs may stand between groups, so a line end closes the command. Returns
// false without a names group or with an unclosed group.
bool ParseUsepackage(const std::string& text, std::size_t start, PackageCommand& out)
{
    out = PackageCommand{};
    out.start = start;
    std::size_t p = start + std::strlen("\\usepackage");
    bool sawNames = false;
    while (p < text.size()) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size()) break;
        const char open = text[p];
        if (open != '{' && open != '[') break;
        const char close = open == '{' ? '}' : ']';
        int depth = 0;
        std::size_t q = p;
        for (; q < text.size(); ++q) {
            // An escaped character is passed over, so "\}" does not close a group.
            if (text[q] == '\\') {
                ++q;
                continue;
            }
            if (text[q] == open) ++depth;
            if (text[q] == close && --depth == 0) break;
        }
        if (q >= text.size()) return false;
        const std::string inner = text.substr(p + 1, q - p - 1);
        if (open == '{') {
            // A second brace group is not part of the command; p still points at it, which becomes
            // the end.
            if (sawNames) break;
            sawNames = true;
        } else if (!sawNames) {
            out.options = Trim(inner);
        } else {
            out.date = Trim(inner);
        }
        p = q + 1;
        if (open == '[' && sawNames) break;
    }
    if (!sawNames) return false;
    out.end = p;
    return true;
}

// The last "\usepackage" that begins before the position.
bool LastUsepackageBefore(const std::string& text, std::size_t position, PackageCommand& out)
{
    std::size_t at = text.rfind("\\usepackage", position);
    while (at != std::string::npos) {
        // A mention that does not parse as a command, such as one without a names group, is passed
        // over for the one before it.
        if (ParseUsepackage(text, at, out)) return true;
        // Without this stop, at - 1 would wrap around to the largest position and the search would
        // start again from the end of the text.
        if (at == 0) break;
        at = text.rfind("\\usepackage", at - 1);
    }
    return false;
}

}  // namespace

// Writes both branches of the TeX conditional. The first repeats the options as given; the second
// drops each known driver and adds dvipdfm, so "dvips, draft" becomes "[draft,dvipdfm]" there. The
// date goes into both.
std::string GraphicxSwitch(std::string_view options, std::string_view date)
{
    static const char* const kDrivers[] = {"wyrdvi",   "truetex", "dvipdf",   "dvipdfm", "dvips",   "dvipsnam", "dvipsone",
                                           "dviwindo", "dviwin",  "emtex",    "oztex",   "pctex32", "pctexhp",  "pctexps",
                                           "pctexwin", "pdftex",  "textures", "vtex",    "xdvi"};
    std::string out = "%BeginZKSPreambleData\r\n\\ifx\\zksdvipdf\\zksundefined\r\n%EndZKSPreambleData\r\n";
    out += "\\usepackage";
    if (!options.empty()) out += "[" + std::string(options) + "]";
    out += "{graphicx}";
    if (!date.empty()) out += "[" + std::string(date) + "]";
    out += "\r\n%BeginZKSPreambleData\r\n\\else\r\n";
    std::string kept;
    std::size_t pos = 0;
    // The bound includes the end so that empty options or a trailing comma give one last empty
    // item, which is dropped; the missing comma then ends the loop.
    while (pos <= options.size()) {
        std::size_t comma = options.find(',', pos);
        const std::string item = Trim(options.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        // The whole trimmed item must equal a driver's name, with the same case; an option that
        // merely contains one is kept.
        const bool driver = std::any_of(std::begin(kDrivers), std::end(kDrivers), [&](const char* d) { return item == d; });
        if (!item.empty() && !driver) {
            if (!kept.empty()) kept += ",";
            kept += item;
        }
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    out += "\\usepackage[" + kept + (kept.empty() ? "" : ",") + "dvipdfm]{graphicx}";
    if (!date.empty()) out += "[" + std::string(date) + "]";
    out += "\r\n\\fi\r\n%EndZKSPreambleData\r\n";
    return out;
}

// Makes the two changes one after the other on the same text. The graphicx search starts afresh
// after the mathtime move, because that move shifts the positions.
std::string AdjustPackageLines(std::string_view lines, bool suppressManagement, bool driverSwitch)
{
    std::string text(lines);
    if (!suppressManagement) {
        const std::size_t mention = text.find("mathtime", 1);
        PackageCommand command;
        if (mention != std::string::npos && LastUsepackageBefore(text, mention, command)) {
            std::size_t after = command.end;
            while (after < text.size() && static_cast<unsigned char>(text[after]) <= ' ') ++after;
            // When only blanks follow, the command is already last and the text stays as it is.
            if (after < text.size()) {
                const std::string moved = text.substr(command.start, command.end - command.start);
                std::string before = text.substr(0, command.start);
                std::string rest = text.substr(after);
                while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
                // The trailing line ends of the rest were removed, so exactly one separates it
                // from the moved command. A mathtime line followed by an amsmath line becomes
                // amsmath, a line end, then mathtime with none after it.
                text = before + rest + "\r\n" + moved;
            }
        }
    }
    if (driverSwitch) {
        const std::size_t mention = text.find("graphicx", 1);
        PackageCommand command;
        if (mention != std::string::npos && LastUsepackageBefore(text, mention, command)) {
            std::string before = text.substr(0, command.start);
            while (!before.empty() && static_cast<unsigned char>(before.back()) <= ' ') before.pop_back();
            std::string after = text.substr(command.end);
            std::size_t a = 0;
            while (a < after.size() && static_cast<unsigned char>(after[a]) <= ' ') ++a;
            std::string result = before;
            // The blanks before the command were trimmed, so one line end is put back, unless the
            // switch opens the text and needs none.
            if (!result.empty()) result += "\r\n";
            result += GraphicxSwitch(command.options, command.date);
            // The switch ends with its own line end, so the blanks that followed the old command
            // are left out to avoid an empty line.
            result += after.substr(a);
            text = result;
        }
    }
    return text;
}
