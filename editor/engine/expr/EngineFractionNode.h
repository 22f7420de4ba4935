// A quotient, a binomial coefficient or a derivative: part 1 the
// numerator (role 26; 42 for what a derivative applies to), part 2 the
// denominator (role 27; none after a reply derivative turned into
// primes). The code tells the three apart.
#pragma once

#include "EngineExpr.h"

class EngineFractionNode : public EnginePartsNode {
public:
    static constexpr int kQuotient = 63000;
    static constexpr int kBinomial = 63001;
    static constexpr int kLeibniz = 63014;  // d/dx, ∂/∂x
    static constexpr int kPrimed = 63250;  // y'', D with a subscript

    EngineFractionNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    bool IsMatrix() const override { return Part(1) && Part(1)->IsMatrix(); }
    bool IsVector() const override { return Part(1) && Part(1)->IsVector(); }
    // The numerator or the previous item before '/' goes first into
    // part 1 (TakeOperand); at a '/' the node reads the division.
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    // Code 8052 a binomial, 0 a division at '/', any other a derivative.
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    // The bracket syntax: 0 a division, 8052 a binomial, 10003 a
    // derivative, in square brackets; other codes read nothing.
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override;

    int Code() const { return code_; }
    void SetCode(int code) { code_ = code; }
    int PrimeOrder() const { return primeOrder_; }
    int VariableOrder() const { return variableOrder_; }
    bool IsDerivative() const { return code_ == kLeibniz || code_ == kPrimed; }
    // Numerator and denominator each one integer, not a binomial.
    bool IsNumericFraction() const;
    bool IsPlainNumericFraction() const { return IsNumericFraction() && code_ == kQuotient; }
    // 'd' or U+2202 for a derivative mark (a character or script node of
    // that letter, or a power of one), else 0.
    static char16_t DerivativeMark(const EngineExprNode* node);

private:
    int ReadDocumentFraction(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop);
    int ReadDocumentDivision(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop);
    int ReadSubscriptDerivative(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop);
    int ReadReplyArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int code,
                      char open, char close);
    int ReadReplyDivision(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator);
    void WriteDerivative(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteBracket(ByteBuffer& out, MathTranslator& translator) const;
    // A binomial or a plain quotient, for the engines and the bracket syntax.
    void WriteQuotient(ByteBuffer& out, MathTranslator& translator, int dialect) const;

    int code_ = 0;
    int primeOrder_ = 0;
    int variableOrder_ = 0;
};
