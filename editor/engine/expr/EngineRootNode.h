// A square or n-th root. Part 1 holds the radicand (role 32), part 2 the
// index (role 33; none or empty for a square root); as children the index
// comes first.
#pragma once

#include "EngineExpr.h"

class EngineRootNode : public EnginePartsNode {
public:
    EngineRootNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    EngineExprNode* ChildAt(unsigned index) const override;
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    int SizeEstimate() const override;

    bool IsSquareRoot() const { return !Part(2) || Part(2)->IsEmpty(); }
};
