// What both export filters do to a paragraph's text before it is parsed:
// the editor's short forms are rewritten into the forms the paragraph
// grammars read.
#pragma once

#include <string>

namespace writerframe {

// The blanks between the row rules of a table (\HR{ , [5pt], \hline })
// are dropped; then the editor's short equations (\EQN{body}{label}) are
// expanded to the form with rows the grammars read.
void DropRuleBlanks(std::string& text);
void PrepareParagraph(std::string& text);

}  // namespace writerframe
