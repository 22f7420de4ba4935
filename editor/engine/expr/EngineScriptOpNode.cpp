#include "EngineScriptOpNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineScriptOpNode::EngineScriptOpNode() : EnginePartsNode(kScriptOp, 2) {}

std::unique_ptr<EngineExprNode> EngineScriptOpNode::Clone() const { return std::make_unique<EngineScriptOpNode>(*this); }

void EngineScriptOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        const EngineExprList* base = Part(1);
        const bool group = base && (base->ChildCount() != 1 || base->ChildAt(1)->Kind() == kFraction ||
                                    base->ChildAt(1)->Kind() == kScriptOp || base->ChildAt(1)->Kind() == kRoot);
        if (group)
            Put(out, "\\left( ");
        if (base)
            base->WriteEngineInput(out, translator, dialect);
        if (group)
            Put(out, "\\right) ");
        Put(out, "^");
        WriteBraced(out, Part(2), translator);
        return;
    }
    WriteGrouped(out, Part(1), translator, dialect);
    Put(out, "^");
    WriteGrouped(out, Part(2), translator, dialect);
}
