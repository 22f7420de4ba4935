// Document TeX translated into engine input, and Maple replies read and
// written as document TeX: the text-to-text paths the expression tests
// check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineManager.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

// The selection read and written in the dialect; units as names when asked.
inline std::string Translate(const std::string& tex, int dialect, int command = 0, bool unitsAsNames = false)
{
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list) return "<unread>";
    MathTranslator translator;
    translator.SetCommand(command);
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    if (tree.failed) return "<failed>";
    translator.SetUnitsAsNames(unitsAsNames);
    return WriteExpr(*tree.root, translator, dialect);
}

// A reply read whole; "<refused>" when the parser gives up.
inline std::string Reply(const std::string& reply, EngineManager* manager = nullptr)
{
    MathTranslator translator;
    translator.SetManager(manager);
    std::vector<char> text(reply.begin(), reply.end());
    text.push_back('\0');
    EngineExprList list(engine_expr::kReplyList);
    std::size_t position = 0;
    const int result = ParseMapleReply(list, nullptr, text.data(), position, reply.size(), translator, engine_expr::kStopWhole);
    EXPECT_LE(position, reply.size());
    if (result != 0) return "<refused>";
    const std::string tex = WriteExpr(list, translator, engine_expr::kDialectTeX);
    // Writing may cut the suffixes off names for good; a copy made after
    // it still equals the tree.
    EXPECT_TRUE(list.Clone()->IsEqual(list));
    return tex;
}
