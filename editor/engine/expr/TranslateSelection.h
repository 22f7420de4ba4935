// The first step of every computation: the selected document mathematics
// (the computation's document list) read into the root of an engine tree.
#pragma once

#include <memory>

#include "EngineExpr.h"

class DocNode;

struct SelectionTree {
    std::unique_ptr<EngineExprList> root;  // role 40
    int result = 1;  // the root list's reading result
    bool failed = false;
    bool matrixResult = false;  // the root is one matrix
};

// Reads the selection with the translator's command: a leading display is
// read row by row, a lone fence under the define command by its content;
// a root that is one grouping fence (not a pair of braces) is replaced by
// the fence's content.
SelectionTree TranslateSelection(ComputeContext* context, DocNode& selection, MathTranslator& translator);

// A root that is one grouping fence is replaced by the fence's content
// (braces, bars, floors and ceilings keep theirs); a root that is one
// matrix marks the result as a matrix.
void NormaliseRoot(SelectionTree& tree);

// A display's rows as one list: the single row's content, or a matrix
// list of every row's content in order (the rows are left empty).
std::unique_ptr<DocNode> DisplayRowsAsList(DocNode& display);
