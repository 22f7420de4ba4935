/*
 * Turns table text into a map from command name to the ordered list of ways to read its arguments.
 * The text is cut into lines, each line into name and signature, and the signature into readers.
 * The built-in table is filled this way once, on first use, and only read afterwards.
 */
#include "CommandTable.h"

#include "AsciiText.h"
#include "CommandTableText.h"

namespace rtfemit {

namespace {

using asciitext::IsLetter;

// The character after # or $ is not looked at; only the order counts. "#1#2:t$3" gives Ordinary,
// TokenText, Optional. Reading ends at the first character, where an argument should begin, that
// is neither # nor $.
std::vector<ArgumentReader> ReadSignature(std::string_view s)
{
    std::vector<ArgumentReader> readers;
    std::size_t i = 0;
    while (i < s.size() && (s[i] == '#' || s[i] == '$')) {
        if (s[i] == '$') {
            readers.push_back(ArgumentReader::Optional);
            i += 2;
            continue;
        }
        if (i + 2 < s.size() && s[i + 2] == ':') {
            const char kind = i + 3 < s.size() ? s[i + 3] : '\0';
            bool known = true;
            switch (kind) {
            case 't': readers.push_back(ArgumentReader::TokenText); break;
            case 'n': readers.push_back(ArgumentReader::Decimal); break;
            case '0': readers.push_back(ArgumentReader::Hexadecimal); break;
            case 'x': readers.push_back(ArgumentReader::CountedVerbatim); break;
            case 'v': readers.push_back(ArgumentReader::VerticalRules); break;
            case 'h': readers.push_back(ArgumentReader::HorizontalRules); break;
            case 'c': readers.push_back(ArgumentReader::CellList); break;
            case 'p': readers.push_back(ArgumentReader::Paragraph); break;
            default: known = false; break;
            }
            // An unknown kind letter gets no reader; reading goes on at it.
            i += known ? 4 : 3;
            continue;
        }
        readers.push_back(ArgumentReader::Ordinary);
        i += 2;
    }
    return readers;
}

}  // namespace

void AddCommandLine(CommandTable& table, std::string_view line)
{
    std::size_t nameEnd;
    // A backslash and one non-letter are taken whole as the name, since that character may itself
    // be #, $ or a blank, which would otherwise end the name.
    if (line.size() >= 2 && line[0] == '\\' && !IsLetter(line[1])) {
        nameEnd = 2;
    } else {
        nameEnd = line.find_first_of("#$ ");
        if (nameEnd == std::string_view::npos) nameEnd = line.size();
    }
    const std::string_view rest = line.substr(nameEnd);
    const std::string_view signature = rest.substr(0, rest.find(' '));
    table[std::string(line.substr(0, nameEnd))] = ReadSignature(signature);
}

void ReadCommandTable(CommandTable& table, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR alone ends a line and an LF is skipped only right after it, so text with bare LFs
        // would be read as one line.
        std::size_t end = text.find('\r', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (line.empty() || line[0] == '%') continue;
        AddCommandLine(table, line);
    }
}

const CommandTable& BuiltInCommandTable()
{
    static const CommandTable table = [] {
        CommandTable t;
        ReadCommandTable(t, kCommandTableText);
        return t;
    }();
    return table;
}

const std::vector<ArgumentReader>& ArgumentsOf(const std::string& name)
{
    static const std::vector<ArgumentReader> none;
    const CommandTable& table = BuiltInCommandTable();
    const auto it = table.find(name);
    // Both the table and the empty list are static, so the returned reference outlives the call.
    return it == table.end() ? none : it->second;
}

}  // namespace rtfemit
