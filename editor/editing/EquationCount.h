// EquationCount: the numbers of the equations a view shows, counted over the
// whole document in its order as LaTeX counts them (the reader's equation
// numbering: numbered environments, \nonumber, \notag, starred forms, \tag,
// subequations, counter commands, numbering within headings), handed to the
// displays of the loaded paragraphs. A display that was never given its
// numbers counts its own rows.
#pragma once

#include <set>
#include <string>

#include "DocumentFile.h"

class DocumentContext;
class PartCursor;

class EquationCount {
public:
    // Counts over every part of the document and gives each display of a
    // part that holds one its rows' numbers (the part is loaded for it).
    // True when a display's numbers changed; its paragraph's layout is then
    // out of date.
    bool Recount(DocumentFile* file, CursorOwner owner, TagProperties* tags);
    // Whether an edit of the part at the cursor (as it now reads) may change
    // the count: it holds a display or a command of the count, or it held a
    // display at the last count.
    bool Concerns(PartCursor& part) const;
    // A count was made.
    bool Counted() const { return counted_; }

private:
    // The parts (their element references) that held a display.
    std::set<std::string> withDisplays_;
    bool counted_ = false;
};
