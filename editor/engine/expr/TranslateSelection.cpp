/*
 * Builds an engine tree from document mathematics. Groups in the selection are flattened first,
 * then a leading display, the content of a lone fence or the selection itself is handed to the new
 * root. The root is then normalised, and the translator's failure state is copied last, when the
 * reading is over. Reading from TeX takes the same path with a fresh translator and no context,
 * and gives null on failure.
 */
#include "TranslateSelection.h"

#include "DocMath.h"
#include "EngineNodes.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "ComputeOperations.h"

using namespace engine_expr;

std::unique_ptr<DocNode> DisplayRowsAsList(DocNode& display)
{
    std::vector<std::unique_ptr<DocNode>> rows;
    for (unsigned i = 1; i <= display.PartCount(); ++i)
        if (display.Part(i)) {
            rows.push_back(display.Part(i)->Clone());
            // An empty list takes the row's place, so the caller's display is changed and a second
            // call would find the rows empty.
            display.SetPart(i, DocNode::List());
        }
    if (rows.size() == 1) return std::move(rows.front());
    auto list = DocNode::List(docmath::kMatrixList);
    for (auto& row : rows) list->Append(std::move(row));
    return list;
}

void NormaliseRoot(SelectionTree& tree)
{
    if (tree.root->ChildCount() == 1 && tree.root->ChildAt(1)->Kind() == kFence) {
        const auto* fence = static_cast<const EngineFenceNode*>(tree.root->ChildAt(1));
        const bool braces = fence->Open() == docmath::kDelimBrace && fence->Close() == docmath::kDelimCloseBrace;
        const bool keeps = fence->KeepDelimiters();
        if (!braces && !keeps) {
            std::unique_ptr<EngineExprList> content = expr_family::UnwrapGroup(std::move(tree.root), false);
            // UnwrapGroup has taken the old root, so a new one of kind kTopLevel receives the
            // items; WriteResultText tests for that kind.
            tree.root = std::make_unique<EngineExprList>(kTopLevel);
            for (auto& item : content->Items()) tree.root->Append(std::move(item));
        }
    }
    // Tested after the unwrapping, so a matrix inside a fence that was removed counts as well.
    if (tree.root->ChildCount() == 1 && tree.root->ChildAt(1)->Kind() == kMatrix) tree.matrixResult = true;
}

SelectionTree TranslateSelection(ComputeContext* context, DocNode& selection, MathTranslator& translator)
{
    SelectionTree tree;
    tree.root = std::make_unique<EngineExprList>(kTopLevel);
    selection.FlattenGroups();
    unsigned position = 1;
    DocNode* first = selection.ChildAt(1);
    if (first && first->Kind() == docmath::kDisplay) {
        std::unique_ptr<DocNode> rows = DisplayRowsAsList(*first);
        tree.result = tree.root->BuildFromDocument(context, *rows, position, translator, 0);
    } else if (selection.ChildCount() == 1 && first->Kind() == docmath::kFence && translator.Command() == compute::kNewDefinition &&
               first->ContentList()) {
        tree.result = tree.root->BuildFromDocument(context, *first->ContentList(), position, translator, 0);
    } else {
        tree.result = tree.root->BuildFromDocument(context, selection, position, translator, 0);
    }
    NormaliseRoot(tree);
    tree.failed = translator.Failed();
    return tree;
}

std::unique_ptr<EngineExprList> ReadDocumentMath(const std::string& tex)
{
    std::unique_ptr<DocNode> selection = DocMathFromTeX(tex);
    if (!selection) return nullptr;
    MathTranslator translator;
    SelectionTree tree = TranslateSelection(nullptr, *selection, translator);
    if (tree.failed) return nullptr;
    return std::move(tree.root);
}
