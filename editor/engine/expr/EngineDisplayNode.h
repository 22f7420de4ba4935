// A displayed formula inside the mathematics a computation reads. The
// reader gives a display back at once, so that a display inside a
// selection adds nothing to the engine input; a node that holds an
// expression still writes it.
#pragma once

#include "EngineExpr.h"

class EngineDisplayNode : public EngineExprNode {
public:
    EngineDisplayNode() : EngineExprNode(engine_expr::kDisplay) {}
    EngineDisplayNode(const EngineDisplayNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    unsigned ChildCount() const override { return 1; }
    EngineExprNode* ChildAt(unsigned index) const override { return index == 1 ? content_.get() : nullptr; }
    // 1 without a document node, 2 (give the node back, nothing read) at
    // a display, else the node is passed over.
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    int SizeEstimate() const override { return 10 + (content_ ? content_->SizeEstimate() : 0); }

    void SetContent(std::unique_ptr<EngineExprList> list) { content_ = std::move(list); }
    EngineExprList* Content() const { return content_.get(); }

private:
    std::unique_ptr<EngineExprList> content_;
};
