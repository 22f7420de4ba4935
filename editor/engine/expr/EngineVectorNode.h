// A vector written as a list of entries.
#pragma once

#include "EngineExpr.h"

class EngineVectorNode : public EngineExprNode {
public:
    EngineVectorNode() : EngineExprNode(engine_expr::kVector) {}
    EngineVectorNode(const EngineVectorNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsVector() const override { return true; }
    bool HasVectorNode() const override { return true; }
    unsigned ChildCount() const override { return entries_ ? entries_->ChildCount() : 0; }
    EngineExprNode* ChildAt(unsigned index) const override { return entries_ ? entries_->ChildAt(index) : nullptr; }
    EngineExprList* Entries() const { return entries_.get(); }
    void SetEntries(std::unique_ptr<EngineExprList> list) { entries_ = std::move(list); }

private:
    std::unique_ptr<EngineExprList> entries_;
};
