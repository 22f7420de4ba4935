// An expression between two delimiters: a bracketed group, an absolute
// value or norm, a determinant, floor and ceiling brackets, the brace of
// a piecewise definition. Part 1 is the content (role 37). The delimiters
// are the editor's private codes (EngineDelimiters.h); the constructor
// also takes ASCII brackets and 0 for the defaults ( and ).
#pragma once

#include "EngineExpr.h"

class EngineFenceNode : public EnginePartsNode {
public:
    EngineFenceNode(char16_t open, char16_t close);
    char16_t Open() const { return left_; }
    char16_t Close() const { return right_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    int SyntaxClass() const override;
    bool IsFenced() const override { return true; }
    bool StartsWithNumber() const override;
    bool IsMatrix() const override { return Part(1) && Part(1)->IsMatrix(); }
    bool IsNumber() const override { return Part(1) && Part(1)->IsNumber(); }
    bool IsVector() const override { return Part(1) && Part(1)->IsVector(); }
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    // The bracket syntax keeps the delimiters only of the words that
    // name them (absolute value, floor, ceiling).
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override { return 2 + (Part(1) ? Part(1)->SizeEstimate() : 0); }
    // Operands never go into a fence.
    void TakeOperand(std::unique_ptr<EngineExprNode> operand) override { operand.reset(); }

    bool IsAbsBars() const;
    bool IsFloor() const;
    bool IsCeiling() const;
    bool KeepDelimiters() const { return keepDelimiters_; }
    bool AbsDerivative() const { return absDerivative_; }
    void SetPowerBase(bool set) { isPowerBase_ = set; }

private:
    int ReadReply(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int code,
                  bool bracket);
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;
    // The content is one piecewise matrix (a brace of cases).
    bool HoldsPiecewise() const;

    char16_t left_;
    char16_t right_;
    bool absDerivative_ = false;
    bool isPowerBase_ = false;
    bool keepDelimiters_ = false;
};
