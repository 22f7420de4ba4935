// EquationCount: the numbers of the equations a view shows, counted over the
// whole document in its order as LaTeX counts them (the reader's equation
// numbering: numbered environments, \nonumber, \notag, starred forms, \tag,
// subequations, counter commands, numbering within headings), handed to the
// displays of the loaded paragraphs. A display that was never given its
// numbers counts its own rows. The same count numbers the labels (of
// equations, headings, theorems, floats, items): a reference (\ref, \eqref)
// shows the number TeX prints for its label, wherever the label stands.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DocumentFile.h"

class DocumentContext;
class PartCursor;

class EquationCount {
public:
    // Counts over every part of the document and gives each display of a
    // part that holds one its rows' numbers, and each reference its label's
    // number (the part is loaded for it). True when a number changed; its
    // paragraph's layout is then out of date.
    bool Recount(DocumentFile* file, CursorOwner owner, TagProperties* tags);
    // Whether an edit of the part at the cursor (as it now reads) may change
    // the count: it holds a display or a command of the count, or it held a
    // display at the last count, or its labels and references are not those
    // of the last count.
    bool Concerns(PartCursor& part) const;
    // Whether putting back the whole text of the part at the cursor (an
    // undo or redo of an edit of that part alone) may change the count:
    // besides what Concerns asks, the part holds anything the count reads
    // (a display, a label or reference, an item, a float, a note, a counter
    // command), or it held such at the last count. A part of plain text
    // before and after leaves every number as it was.
    bool ConcernsPutBack(PartCursor& part) const;
    // A count was made.
    bool Counted() const { return counted_; }
    // Gives the displays of the part at the cursor their numbers from the
    // last count (a part read in again after the paragraph cache let it go
    // has displays that count their own rows); true when a number changed,
    // the part's layout is then out of date.
    bool Apply(PartCursor& part, DocumentContext* context) const;

private:
    // What Concerns asks of the part's token as it now reads.
    bool ConcernsToken(const std::string& reference, const std::string& token) const;
    // The part's element reference when `kept` or the marks of the last
    // count are not empty; else empty, which names no part of the count.
    std::string ReferenceIfKept(PartCursor& part, bool kept) const;

    using DisplayNumbers = std::vector<std::vector<std::string>>;
    // The numbers of each display of the parts that held one at the last
    // count, by the parts' element references.
    std::map<std::string, DisplayNumbers> withDisplays_;
    // The labels and references of the parts that held any at the last
    // count (their markup, in order), by the parts' element references.
    std::map<std::string, std::string> withMarks_;
    // The label of each key and the number it refers to, by the last count.
    std::map<std::string, std::string, std::less<>> labels_;
    // The element references of the parts that held anything the count
    // reads at the last count.
    std::set<std::string> readParts_;
    bool counted_ = false;
};
