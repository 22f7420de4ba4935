#include "EngineNumberNode.h"

#include "ExprHelpers.h"

std::unique_ptr<EngineExprNode> EngineNumberNode::Clone() const { return std::make_unique<EngineNumberNode>(*this); }

bool EngineNumberNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineNumberNode&>(other).text_ == text_;
}

void EngineNumberNode::WriteEngineInput(ByteBuffer& out, MathTranslator&, int) const { expr_text::Put(out, text_); }
