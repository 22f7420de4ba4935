// A named function with its arguments (none for a plain name of several
// letters); the code names the function in both syntaxes (see the table
// in EngineFunctionNode.cpp); code 0 is a name of its own.
#pragma once

#include "EngineExpr.h"

class EngineFunctionNode : public EngineExprNode {
public:
    static constexpr int kDerivative = 60;

    EngineFunctionNode(int code, std::string name);
    EngineFunctionNode(const EngineFunctionNode& other);
    int Code() const { return code_; }
    const std::string& Name() const { return name_; }
    bool HasArguments() const { return arguments_ != nullptr; }
    EngineExprList& Arguments();
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsDefinable() const override { return true; }
    bool IsEqual(const EngineExprNode& other) const override;
    unsigned ChildCount() const override { return arguments_ ? 1 : 0; }
    EngineExprNode* ChildAt(unsigned index) const override { return index == 1 ? arguments_.get() : nullptr; }
    int SyntaxClass() const override { return arguments_ || code_ == 0 ? 2 : 0; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

    // The function code of a TeX control word or an engine word; 0 when
    // neither table knows it.
    static int CodeOfTeX(const std::string& word);
    static int CodeOfEngine(const std::string& word);
    static bool IsConstant(int code);

private:
    int code_;
    std::string name_;
    std::unique_ptr<EngineExprList> arguments_;
};
