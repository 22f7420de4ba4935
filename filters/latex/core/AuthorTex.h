// The TeX an author writes for a formula the reader has put into the
// editor's markup: what an export shows where it cannot convert the
// formula (its text in a web page or an RTF file), so that the reader of the
// export sees TeX, never the editor's internal commands.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace filtercore {

// The control words (without the backslash) of the editor's own markup:
// the reader writes them into paragraphs and the native writer takes them
// apart again (with the marks the exporters put around text while they
// work). A file written for another program (an export) holds none of
// them; tools/internal-markup-check.py reads this list
// (native-markup-names).
const std::vector<std::string_view>& InternalMarkupCommands();
bool IsInternalMarkupCommand(std::string_view name);

// The formula's text with the editor's markup taken apart: a kept command
// (\QTO{name}{text}) and an expansion mark (\QEXP{text}) become their text,
// a text style (\QTR{name}{text}) the group {\name text}, stacked limits
// (\Sb, \Sp with a \CELL a line) \substack under or over, an equation
// (\EQN with its rows \RD and cells \CELL) a display: \[ ... \] for one
// row, an align* environment for several, with the rows' labels; verbatim
// text (\QTv, \QTvs: counted, its braces need not pair) \verb, a kept
// comment or piece of code (\QCOM) its text, a list item's marks (\QIT)
// the \item with its label. Anything else is kept as it stands (an
// unclosed group ends the taking apart). The same serves a paragraph an
// export cannot read: its author's TeX is shown.
// With kKept the editor's markup stays (for a reader of that markup: rows,
// cells, kept commands and text styles) and only the expansions' marks
// (\QEXP) are taken apart.
enum class Equations { kAsDisplays, kKept };
std::string AuthorTex(std::string_view formula, Equations equations = Equations::kAsDisplays);

// Closes the groups a paragraph of the editor's markup opens and does not
// close (a style the author began in a group that runs past the paragraph,
// {\LARGE a\par b\par}: the reader ends each paragraph there), so that a
// writer reads it as the style over the rest of the paragraph. Verbatim
// text and comments (counted blocks) and escaped braces do not count.
// False, unchanged, when every group closes or one closes before it opens.
bool CloseOpenGroups(std::string& text);

}  // namespace filtercore
