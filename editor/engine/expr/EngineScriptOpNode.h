// An operand with a superscript and/or a subscript that the engines treat
// as an operation: a power, a matrix power, a transpose, a conjugate, a
// root written as the power 1/n, an indexed name, and under the
// differential-equation commands a derivative written with primes. The
// readers hand it the operand read before the script (TakeOperand) and
// then let it read the rest. Part 1 holds the base, part 2 the exponent
// (role 29), part 3 the subscript (role 28); as children the subscript
// comes first, then the exponent, then the base.
#pragma once

#include "EngineExpr.h"

class EngineScriptOpNode : public EnginePartsNode {
public:
    EngineScriptOpNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    int SyntaxClass() const override { return Base() ? engine_expr::kOperand : engine_expr::kClosing; }
    bool StartsWithNumber() const override;
    bool IsMatrix() const override { return Base() && Base()->IsMatrix(); }
    unsigned ChildCount() const override { return 3; }
    std::unique_ptr<EngineExprNode> ReleaseChild(unsigned index) override;
    EngineExprNode* ChildAt(unsigned index) const override;
    // The document SCRIPT at the position, after the base was taken.
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    // From the operator character ("^", "**", "$" or "[") on.
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    // The bracket syntax has no "**" and no functional "$"; its power word
    // form ("p", three more characters, base, exponent) reads a number's
    // power.
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override;
    void TakeOperand(std::unique_ptr<EngineExprNode> operand) override;

    EngineExprList* Base() const { return Part(1); }
    EngineExprList* Exponent() const { return Part(2); }
    EngineExprList* Subscript() const { return Part(3); }
    // The base's only node; none for an absent base or one of several items.
    EngineExprNode* BaseNode() const;
    int Order() const { return order_; }
    // The exponent is 1/n with two numbers (the square root for n = 2).
    bool IsRootForm() const;

private:
    int ReadExponent(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int stop);
    // A set subscript after the power: "[" subscript "]".
    void WriteIndex(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;
    void WriteBracket(ByteBuffer& out, MathTranslator& translator) const;

    int order_ = 0;
};
