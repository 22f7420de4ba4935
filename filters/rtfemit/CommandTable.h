// Which commands take arguments and how each argument is read. The table
// is data (commands.tbl, compiled into the library): one line per command,
// the name directly followed by its signature, a blank and text that is
// not read. A command the table does not name takes no arguments.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rtfemit {

enum class ArgumentReader {
    Ordinary,  // #n: a braced "TEXT" or one item
    Optional,  // $n: "[...]" or a null child
    TokenText,  // #n:t  "TOK"
    Decimal,  // #n:n  "DIGITS"
    Hexadecimal,  // #n:0  "DIGITS" or "HEX"
    CountedVerbatim,  // #n:x  "VERB"
    VerticalRules,  // #n:v  "VR"
    HorizontalRules,  // #n:h  "HR"
    CellList,  // #n:c  "CELLLIST"
    Paragraph,  // #n:p  "<PARAGRAPH>"
};

using CommandTable = std::map<std::string, std::vector<ArgumentReader>>;

// Splits one line into name and signature and adds it to the table; a
// later line with the same name replaces the earlier one.
void AddCommandLine(CommandTable& table, std::string_view line);
// Reads a whole table text (lines ended by CR LF; empty lines and lines
// beginning with "%" skipped).
void ReadCommandTable(CommandTable& table, std::string_view text);
// The library's own table, read on first use.
const CommandTable& BuiltInCommandTable();
// The readers of a command; empty when the table does not name it.
const std::vector<ArgumentReader>& ArgumentsOf(const std::string& name);

}  // namespace rtfemit
