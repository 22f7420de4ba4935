// An export filter's command table: read from its settings file and
// from a document's own additions into one command map, later entries
// replacing earlier ones of the same name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CommandRecord.h"

namespace writerframe {

// Adds the entries of a table text to the map. Reading stops at the first
// entry that does not fit the table's form; the entries before it stay.
// Returns false when the text did not parse to its end.
bool ReadCommandTable(std::string_view text, writerframe::CommandMap& map);
// The same over a file; false when it cannot be read (the map unchanged).
bool ReadCommandTableFile(const std::string& path, writerframe::CommandMap& map);

// The table a document adds to the filter's own: the file named by the
// first "\cmdtableadd{...}" of its preamble declarations, joined to the
// folder; none when the preamble names none.
std::optional<std::string> AddedCommandTable(std::string_view preamble, const std::string& folder);

// The paragraph token a command of this record is read as: by its mode
// and parameters, CS (84) to CSRTRTRTRTRTRT (94) or OPER (95); unknown
// for any other combination of parameters.
int CommandTokenKind(const CommandRecord& record, int unknown);

// The name of a token of the table's lexer, for messages.
const char* CommandTableTokenName(int token);

}  // namespace writerframe
