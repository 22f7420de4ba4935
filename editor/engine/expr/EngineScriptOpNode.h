// A script operator (a power for now) applied to a base: part 1 the base,
// part 2 the exponent. The parsers hand it the previous item as its base.
#pragma once

#include "EngineExpr.h"

class EngineScriptOpNode : public EnginePartsNode {
public:
    EngineScriptOpNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};
