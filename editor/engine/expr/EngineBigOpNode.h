// An integral, sum, product or limit with its operand, bound variable and
// limits. Part 1 holds the operand (role 42), part 2 the bound variable
// (a list of one node), part 3 the lower limit (role 28; for a limit the
// point approached), part 4 the upper limit (role 29). As children the
// lower limit comes first, then the upper limit, then the operand.
#pragma once

#include "EngineExpr.h"

class EngineBigOpNode : public EnginePartsNode {
public:
    enum Op { kIntegral = 1, kSum = 2, kProduct = 3, kLimit = 4 };
    // A limit's side.
    enum Side { kBothSides = 0, kFromLeft = 1, kFromRight = 2 };
    explicit EngineBigOpNode(Op op);
    Op Operator() const { return op_; }
    Side LimitSide() const { return side_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    unsigned ChildCount() const override { return 3; }
    EngineExprNode* ChildAt(unsigned index) const override;
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    // From the opening parenthesis after the engine word on.
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    // Operator[operand, {variable, lower, upper}] or, for a limit,
    // Limit[operand, variable -> point, Direction -> 1].
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    int SizeEstimate() const override;
    // Operands never go into a big operator.
    void TakeOperand(std::unique_ptr<EngineExprNode> operand) override { operand.reset(); }

    EngineExprList* Operand() const { return Part(1); }
    EngineExprNode* Variable() const { return Part(2) ? Part(2)->ChildAt(1) : nullptr; }
    EngineExprList* Lower() const { return Part(3); }
    EngineExprList* Upper() const { return Part(4); }
    void SetVariable(std::unique_ptr<EngineExprNode> variable);
    // A Maple sum quotes its summand and variable.
    void SetQuoteSum(bool set) { quoteSum_ = set; }

private:
    void ReadLimitsFromScript(ComputeContext* context, const DocNode* script, MathTranslator& translator);
    int ReadIntegrand(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator);
    int ReadSumOrLimit(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop);
    void ReadLimitSide();
    int ReadReplyOperand(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                         char open);
    // A limit after its operand: variable, point, side, closing, power.
    void WriteLimitTail(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;
    void WriteBracket(ByteBuffer& out, MathTranslator& translator) const;

    Op op_;
    Side side_ = kBothSides;
    bool quoteSum_ = true;
};
