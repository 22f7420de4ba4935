// Tables the latex reader keeps as written: a long table that breaks across
// pages (longtable) and a table with notes (threeparttable) are kept whole,
// \QTO{name}{\begin{name}...\end{name}}, so that saving the document gives
// them back unchanged. A writer that sets tables of its own (a web page, a
// word-processor file) would show such a table as loose text with its column
// format printed; these functions give it the table object instead. Shared
// by every writer filter that parses paragraph tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filtercore {

// The editor's table markup for the kept environment `name` whose text, as
// written, is `kept`: a \TABLE of the rows a reader sees on one page (the
// first head, the body and the last foot of a long table; the repeated heads
// and feet dropped), inside a table frame with the caption and label when
// the environment has a \caption, followed by the table notes as a
// paragraph. The cells hold their LaTeX as written. Nothing when the name is
// no kept table or its text cannot be set as a table object (it then stays
// as written).
std::optional<std::string> KeptTableMarkup(std::string_view name, std::string_view kept);

// Rewrites each kept table environment (\QTO{longtable}{...},
// \QTO{threeparttable}{...}) in a paragraph's token text to its table
// markup; the others stay as they are.
void KeptTablesAsTables(std::string& text);

}  // namespace filtercore
