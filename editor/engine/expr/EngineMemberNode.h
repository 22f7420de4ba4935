// A variable restricted to an interval: x ∈ [a, b] or a ≤ x ≤ b in the
// document, x=a..b for the engines, and an interval of a reply (without
// an element) written back as a sized fence.
#pragma once

#include "EngineExpr.h"

class EngineMemberNode : public EngineExprNode {
public:
    EngineMemberNode() : EngineExprNode(engine_expr::kMember) {}
    EngineMemberNode(const EngineMemberNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override { return std::make_unique<EngineMemberNode>(*this); }
    // Child 1 the lower end, 2 the upper end, 3 the element, 4 none.
    unsigned ChildCount() const override { return 4; }
    EngineExprNode* ChildAt(unsigned index) const override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    int SizeEstimate() const override;

    // a ≤ x ≤ b: a whole document list from the position on.
    int ReadChain(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator);
    // The sign ∈ at the position and the interval after it, for an
    // element already read.
    int ReadAfterElement(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                         std::unique_ptr<EngineExprNode> element);

    char16_t LeftDelimiter() const { return left_; }
    char16_t RightDelimiter() const { return right_; }

private:
    std::unique_ptr<EngineExprList> lower_;
    std::unique_ptr<EngineExprList> upper_;
    std::unique_ptr<EngineExprNode> element_;
    char16_t left_ = 0xE080;
    char16_t right_ = 0xE096;
};
