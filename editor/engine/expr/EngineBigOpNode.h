// An integral, sum, product or limit: part 1 the body, part 2 the
// variable, part 3 the lower end (or the point a limit approaches), part 4
// the upper end (empty when there is none).
#pragma once

#include "EngineExpr.h"

class EngineBigOpNode : public EnginePartsNode {
public:
    enum Op { kIntegral = 1, kSum = 2, kProduct = 3, kLimit = 4 };
    explicit EngineBigOpNode(Op op);
    Op Operator() const { return op_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    Op op_;
};
