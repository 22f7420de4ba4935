// Tables the latex reader keeps as written: a long table that breaks across
// pages (longtable) and a table with notes (threeparttable) are kept whole,
// \QTO{name}{\begin{name}...\end{name}}, so that saving the document gives
// them back unchanged. A writer that sets tables of its own (a web page, a
// word-processor file) would show such a table as loose text with its column
// format printed; these functions give it the table object instead. Shared
// by every writer filter that parses paragraph tokens.
#pragma once

#include <functional>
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
// opensTabular answers whether an environment of the document's class or
// packages (or its own) opens a tabular whose column format is the first
// argument given to the environment (\newenvironment{tree}{\begin{tabular}}):
// such an environment is a table too.
using OpensTabular = std::function<bool(std::string_view name)>;
std::optional<std::string> KeptTableMarkup(std::string_view name, std::string_view kept, const OpensTabular& opensTabular = {});

class DocumentCode;

// Rewrites each kept table environment (\QTO{longtable}{...},
// \QTO{threeparttable}{...}, one that opens a tabular) in a paragraph's
// token text to its table markup; the others stay as they are. With the
// document's class and package code, the cells show only the arguments
// its commands print (a tree's node names are not the nodes' text). With
// the document's macros, in an environment that opens a tabular a row
// ended by the document's own command for \\[4ex] is found as a row, and
// a command of the document's own that only sets a tabular (in a box) is
// that table.
class DocumentMacros;
void KeptTablesAsTables(std::string& text, const OpensTabular& opensTabular = {}, DocumentCode* code = nullptr,
                        const DocumentMacros* macros = nullptr);

}  // namespace filtercore
