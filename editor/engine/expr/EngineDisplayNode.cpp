/*
 * Steps over document nodes while reading, stops before a nested display, and writes the content
 * it holds, between $$$ marks in TeX only.
 */
#include "EngineDisplayNode.h"

#include "DocMath.h"
#include "ExprHelpers.h"

using namespace engine_expr;

EngineDisplayNode::EngineDisplayNode(const EngineDisplayNode& other) : EngineExprNode(other)
{
    if (other.content_) content_ = other.content_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineDisplayNode::Clone() const { return std::make_unique<EngineDisplayNode>(*this); }

int EngineDisplayNode::BuildFromDocument(ComputeContext*, DocNode& list, unsigned& position, MathTranslator&, int)
{
    const DocNode* doc = list.ChildAt(position);
    if (!doc) {
        ++position;
        return 1;
    }
    // The position stays on the display, so the caller finds it there next; the other two outcomes
    // move past the slot first.
    if (doc->Kind() == docmath::kDisplay) return 2;
    ++position;
    return 0;
}

void EngineDisplayNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (!content_) return;
    if (dialect == kDialectTeX) expr_text::Put(out, "$$$");
    content_->WriteEngineInput(out, translator, dialect);
    if (dialect == kDialectTeX) expr_text::Put(out, "$$$");
}
