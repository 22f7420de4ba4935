// A numeral kept as its text: never converted to a machine number between
// the document and the engine.
#pragma once

#include "EngineExpr.h"

class EngineNumberNode : public EngineExprNode {
public:
    explicit EngineNumberNode(std::string text) : EngineExprNode(engine_expr::kNumber), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;  // text and angle marks
    bool StartsWithNumber() const override { return true; }
    bool IsNumber() const override { return true; }
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    // The float form's TeX with S significant digits shown and the
    // positional form used up to T digits (the document's settings).
    void WriteFloatTeX(ByteBuffer& out, int significant, int positional) const;
    bool IsInteger() const { return isInteger_; }
    bool IsFloat() const { return isFloat_; }
    bool HasAngleMarks() const { return hasAngleMarks_; }
    int SizeEstimate() const override { return static_cast<int>(text_.size()); }

private:
    std::string text_;
    // Reads the numeral of an engine reply; lastPoint: the bracket syntax
    // places the point by its last one.
    int ReadEngineNumeral(const char* text, std::size_t& position, std::size_t end, bool lastPoint);

    bool isFloat_ = false;
    bool isInteger_ = true;
    bool hasAngleMarks_ = false;
};
