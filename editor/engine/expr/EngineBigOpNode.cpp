#include "EngineBigOpNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineBigOpNode::EngineBigOpNode(Op op) : EnginePartsNode(kBigOp, 4), op_(op) {}

std::unique_ptr<EngineExprNode> EngineBigOpNode::Clone() const { return std::make_unique<EngineBigOpNode>(*this); }

bool EngineBigOpNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineBigOpNode&>(other).op_ == op_ &&
           EngineExprNode::IsEqual(other);
}

void EngineBigOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* body = Part(1);
    const EngineExprList* variable = Part(2);
    const EngineExprList* low = Part(3);
    const EngineExprList* high = Part(4);
    const bool bounded = low && !low->IsEmpty();
    if (dialect == kDialectTeX) {
        static const char* const kWords[] = {"", "\\int", "\\sum", "\\prod", "\\lim"};
        Put(out, kWords[op_]);
        if (op_ == kLimit) {
            Put(out, "_{");
            if (variable)
                variable->WriteEngineInput(out, translator, dialect);
            Put(out, "\\rightarrow ");
            if (low)
                low->WriteEngineInput(out, translator, dialect);
            Put(out, "}");
        } else if (bounded) {
            Put(out, "_{");
            if (op_ != kIntegral && variable) {
                variable->WriteEngineInput(out, translator, dialect);
                Put(out, "=");
            }
            low->WriteEngineInput(out, translator, dialect);
            Put(out, "}");
            if (high && !high->IsEmpty()) {
                Put(out, "^");
                WriteBraced(out, high, translator);
            }
        }
        Put(out, " ");
        if (body)
            body->WriteEngineInput(out, translator, dialect);
        if (op_ == kIntegral && variable) {
            Put(out, "\\,d");
            variable->WriteEngineInput(out, translator, dialect);
        }
        return;
    }
    static const char* const kMaple[] = {"", "int(", "sum(", "product(", "limit("};
    Put(out, kMaple[op_]);
    if (body)
        body->WriteEngineInput(out, translator, dialect);
    Put(out, ",");
    if (variable)
        variable->WriteEngineInput(out, translator, dialect);
    if (op_ == kLimit) {
        Put(out, "=");
        if (low)
            low->WriteEngineInput(out, translator, dialect);
    } else if (bounded) {
        Put(out, "=");
        low->WriteEngineInput(out, translator, dialect);
        Put(out, "..");
        if (high)
            high->WriteEngineInput(out, translator, dialect);
    }
    Put(out, ")");
}
