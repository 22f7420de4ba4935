// A fenced expression: one content list between two delimiters.
#pragma once

#include "EngineExpr.h"

class EngineFenceNode : public EnginePartsNode {
public:
    EngineFenceNode(char16_t open, char16_t close);
    char16_t Open() const { return open_; }
    char16_t Close() const { return close_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    bool IsFenced() const override { return true; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    char16_t open_;
    char16_t close_;
};
