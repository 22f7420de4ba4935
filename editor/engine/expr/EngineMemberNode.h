// A membership relation; its four parts are filled by the list's reader.
#pragma once

#include "EngineExpr.h"

class EngineMemberNode : public EnginePartsNode {
public:
    EngineMemberNode() : EnginePartsNode(engine_expr::kMember, 4) {}
    std::unique_ptr<EngineExprNode> Clone() const override { return std::make_unique<EngineMemberNode>(*this); }
};
