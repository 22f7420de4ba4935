// A numeral kept as its text: never converted to a machine number between
// the document and the engine.
#pragma once

#include "EngineExpr.h"

class EngineNumberNode : public EngineExprNode {
public:
    explicit EngineNumberNode(std::string text) : EngineExprNode(engine_expr::kNumber), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    bool StartsWithNumber() const override { return true; }
    bool IsNumber() const override { return true; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    int SizeEstimate() const override { return static_cast<int>(text_.size()); }

private:
    std::string text_;
};
