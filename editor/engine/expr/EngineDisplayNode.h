// A displayed formula: one child.
#pragma once

#include "EngineExpr.h"

class EngineDisplayNode : public EngineExprNode {
public:
    EngineDisplayNode() : EngineExprNode(engine_expr::kDisplay) {}
    EngineDisplayNode(const EngineDisplayNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    unsigned ChildCount() const override { return 1; }
    EngineExprNode* ChildAt(unsigned index) const override { return index == 1 ? content_.get() : nullptr; }
    void SetContent(std::unique_ptr<EngineExprList> list) { content_ = std::move(list); }
    EngineExprList* Content() const { return content_.get(); }

private:
    std::unique_ptr<EngineExprList> content_;
};
