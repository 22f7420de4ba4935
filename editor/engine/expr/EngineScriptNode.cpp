#include "EngineScriptNode.h"

using namespace engine_expr;

EngineScriptNode::EngineScriptNode(char16_t code) : EngineCharNode(code) { kind_ = kScript; }

EngineScriptNode::EngineScriptNode(const EngineScriptNode& other) : EngineCharNode(other), prime_(other.prime_)
{
    if (other.subscript_)
        subscript_ = other.subscript_->CloneList();
    if (other.superscript_)
        superscript_ = other.superscript_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineScriptNode::Clone() const { return std::make_unique<EngineScriptNode>(*this); }

EngineExprNode* EngineScriptNode::ChildAt(unsigned index) const
{
    return index == 1 ? subscript_.get() : index == 2 ? superscript_.get() : nullptr;
}
