// A bracketed sequence of entries, (a, b, c) or [a, b, c], that the
// engines treat as a vector, or a name known to hold a vector (the value
// form). Each entry is a list (role 31) of the entries list.
#pragma once

#include "EngineExpr.h"

class EngineVectorNode : public EngineExprNode {
public:
    EngineVectorNode() : EngineExprNode(engine_expr::kVector) {}
    EngineVectorNode(const EngineVectorNode& other);
    bool IsDefinable() const override { return !entries_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsMatrix() const override { return true; }
    bool IsVector() const override { return true; }
    bool HasVectorNode() const override { return true; }
    unsigned ChildCount() const override { return entries_ ? entries_->ChildCount() : 0; }
    EngineExprNode* ChildAt(unsigned index) const override { return entries_ ? entries_->ChildAt(index) : nullptr; }
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override;

    EngineExprList* Entries() const { return entries_.get(); }
    void SetEntries(std::unique_ptr<EngineExprList> list) { entries_ = std::move(list); }
    bool UseParentheses() const { return useParentheses_; }
    bool AllNumbers() const { return allNumbers_; }
    // The value form: the expression that holds a vector of the length.
    void SetValue(std::unique_ptr<EngineExprNode> value, int count);
    // The first entry when it is an entry list (taken out of the node),
    // else the whole entries list.
    std::unique_ptr<EngineExprList> TakeEntries();
    // The entries as an engine set (see EngineMatrixNode::WriteEntrySet).
    void WriteEntrySet(ByteBuffer& out, MathTranslator& translator, int dialect, unsigned braceIndex) const;
    // The entries as derivative orders: [1$n1,2$n2] for Maple and MuPAD.
    void WriteDerivativeOrders(ByteBuffer& out, MathTranslator& translator, int dialect) const;

private:
    int ReadEntries(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator);
    void WriteEntries(ByteBuffer& out, MathTranslator& translator, int dialect, const char* separator, unsigned group) const;

    int count_ = 0;
    std::unique_ptr<EngineExprList> entries_;
    std::unique_ptr<EngineExprNode> value_;
    bool useParentheses_ = true;
    bool allNumbers_ = true;
};
