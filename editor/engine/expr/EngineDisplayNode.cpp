#include "EngineDisplayNode.h"

EngineDisplayNode::EngineDisplayNode(const EngineDisplayNode& other) : EngineExprNode(other)
{
    if (other.content_)
        content_ = other.content_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineDisplayNode::Clone() const { return std::make_unique<EngineDisplayNode>(*this); }
