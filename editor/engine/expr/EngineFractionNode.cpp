#include "EngineFractionNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineFractionNode::EngineFractionNode() : EnginePartsNode(kFraction, 2) {}

std::unique_ptr<EngineExprNode> EngineFractionNode::Clone() const { return std::make_unique<EngineFractionNode>(*this); }

void EngineFractionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        Put(out, "\\frac");
        WriteBraced(out, Part(1), translator);
        WriteBraced(out, Part(2), translator);
        return;
    }
    Put(out, "(");
    if (Part(1))
        Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ")/(");
    if (Part(2))
        Part(2)->WriteEngineInput(out, translator, dialect);
    Put(out, ")");
}
