// What a macro's expansion prints when it is plain text, for a reader that
// keeps the call as written and a view that shows the text in its place.
#pragma once

#include <string>
#include <string_view>

namespace filtercore {

// The expansion's characters, each run of blanks one blank and none at
// the start. False when it holds anything TeX does not print as it stands
// (a command, a group, a formula, a comment, a special character, a quote,
// dash or other ligature) or prints nothing. With environmentMarks,
// \begin{name} and \end{name} are passed over (the begin code of an
// environment of the document's own).
bool PlainPrintedText(std::string_view expansion, std::string& printed, bool environmentMarks = false);

// A formula's TeX in the editor's own markup, as the latex reader writes
// it for the forms the two spell differently: a math alphabet (\mathbf{v},
// \mathbb{R}, \boldsymbol{x}) is a styled run (\QTR{bf}{v}), \operatorname
// a function name (\func{per}; starred \limfunc); the rest is the same in
// both.
std::string FormulaInEditorMarkup(std::string_view tex);

// TeX's comment lines in kept text (a line whose first sign is "%",
// "% insert abstract here" in a kept abstract) print nothing: TeX drops
// the whole line with its line end. Verbatim text keeps its lines.
void DropCommentLines(std::string& tex);

}  // namespace filtercore
