// The title block. LaTeX sets the title, the authors and the date where
// \maketitle stands, whatever their place in the source; the reader hands
// them over as front-matter paragraphs, as kept commands, or leaves them in
// the preamble. The writer holds them back until the \maketitle and writes
// them there, so that the export keeps LaTeX's order of the words.
#pragma once

#include <string>

#include "NodeTree.h"

namespace rtfemit {

// Before the document is regrouped: takes the title, author and date
// paragraphs that stand before the first \maketitle out of the root, and
// reads the preamble's front-matter commands, all to be written at that
// \maketitle. A document without \maketitle keeps its paragraphs in place.
void RtfHoldTitleBlock(Composite* root, const std::string& preamble);
// At \maketitle: the held title block, each piece ended as a paragraph.
void RtfWriteTitleBlock(std::string& out);
// Frees what was held (at the end of an export).
void RtfDropTitleBlock();

// The characters of argument 1: a text tag's or a kept command's name.
std::string RtfKeptCommandName(const Composite* command);

// A kept command (\QTO) named NAME: its arguments' text when the name is a
// front-matter command (\thanks as a note); false for any other name.
bool RtfWriteKeptFrontMatter(const Composite* kept, const std::string& name, std::string& out);

}  // namespace rtfemit
