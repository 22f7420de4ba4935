// The passes that regroup the flat list of paragraphs before anything is
// written: environments with their list items, note bodies, and tables
// with their cells arranged in rows.
#pragma once

#include "NodeTree.h"

namespace rtfemit {

// "<ENVIRONMENT>": child 1 is the key-value node "NAME: " = tag name, the
// further children paragraphs, items and nested environments.
class EnvironmentNode : public Composite {
public:
    explicit EnvironmentNode(const std::string& tag);
    const std::string& Tag() const;
};

// "<ITEM>": child 1 is "<LEADIN>" holding the label, the further children
// the item's paragraphs and environments.
class ItemNode : public Composite {
public:
    explicit ItemNode(Node* label);
};

// "<TABLE>": its only child "<ROWS>" holds rows "<CELLS>"; a cell spanning
// n columns is followed by n - 1 null entries.
class TableNode : public Composite {
public:
    TableNode(int rows, int columns, char alignment, Composite* rowList, Composite* formats);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    char Alignment() const { return alignment_; }
    // The column formats ("VR": a group per column), or null.
    const Composite* ColumnFormats() const { return dynamic_cast<const Composite*>(ChildAt(2)); }

private:
    int rows_;
    int columns_;
    char alignment_;
};

// Runs of paragraphs of a container (the root or a note body) become
// environments, list items within them.
void RtfBuildEnvironments(Composite* container);
// The note bodies: "\PARA" entries give way to their paragraphs, which are
// then grouped like the main text.
void RtfRestructureNotes(Composite* node);
// Every "\TABLE" command becomes a TableNode. A table whose description
// cannot be read stays a command (and writes nothing).
void RtfBuildTableNodes(Composite* node);
// One table; throws ParseError when its description cannot be read.
TableNode* BuildTableNode(Composite* command);

}  // namespace rtfemit
