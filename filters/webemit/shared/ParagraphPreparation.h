// What both export filters do to a paragraph's text before it is parsed:
// the editor's short forms are rewritten into the forms the paragraph
// grammars read.
#pragma once

#include <string>

namespace writerframe {

// The editor writes an equation environment in a short form,
// \EQN{body}{label}; it is rewritten to the form with rows that the
// paragraph grammar reads (kind 0, one row of one cell).
void ExpandShortEquations(std::string& text);
// The blanks between the row rules of a table (\HR{ , [5pt], \hline })
// are dropped; then the short equations are expanded.
void DropRuleBlanks(std::string& text);
void PrepareParagraph(std::string& text);

}  // namespace writerframe
