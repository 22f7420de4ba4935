// A root: part 1 the radicand, part 2 the index (empty for a square root).
#pragma once

#include "EngineExpr.h"

class EngineRootNode : public EnginePartsNode {
public:
    EngineRootNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};
