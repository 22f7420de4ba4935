// A fraction or derivative: part 1 the numerator, part 2 the denominator.
#pragma once

#include "EngineExpr.h"

class EngineFractionNode : public EnginePartsNode {
public:
    EngineFractionNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};
