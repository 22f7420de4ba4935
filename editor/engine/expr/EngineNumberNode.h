// A numeral kept as its text: never converted to a machine number between
// the document and the engine.
#pragma once

#include "EngineExpr.h"

class EngineNumberNode : public EngineExprNode {
public:
    explicit EngineNumberNode(std::string text) : EngineExprNode(engine_expr::kNumber), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;   // text and angle marks
    bool StartsWithNumber() const override { return true; }
    bool IsNumber() const override { return true; }
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                          int stop) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    bool IsInteger() const { return isInteger_; }
    bool HasAngleMarks() const { return hasAngleMarks_; }
    int SizeEstimate() const override { return static_cast<int>(text_.size()); }

private:
    std::string text_;
    bool isInteger_ = true;
    bool hasAngleMarks_ = false;
};
