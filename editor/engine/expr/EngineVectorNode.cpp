#include "EngineVectorNode.h"

EngineVectorNode::EngineVectorNode(const EngineVectorNode& other) : EngineExprNode(other)
{
    if (other.entries_)
        entries_ = other.entries_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineVectorNode::Clone() const { return std::make_unique<EngineVectorNode>(*this); }
