#include "EngineRootNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineRootNode::EngineRootNode() : EnginePartsNode(kRoot, 2) {}

std::unique_ptr<EngineExprNode> EngineRootNode::Clone() const { return std::make_unique<EngineRootNode>(*this); }

void EngineRootNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool square = !Part(2) || Part(2)->IsEmpty();
    if (dialect == kDialectTeX) {
        Put(out, "\\sqrt");
        if (!square) {
            Put(out, "[");
            Part(2)->WriteEngineInput(out, translator, dialect);
            Put(out, "]");
        }
        WriteBraced(out, Part(1), translator);
        return;
    }
    if (square) {
        Put(out, "sqrt(");
        if (Part(1))
            Part(1)->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
        return;
    }
    Put(out, "(");
    if (Part(1))
        Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ")^(1/(");
    Part(2)->WriteEngineInput(out, translator, dialect);
    Put(out, "))");
}
