#include "EngineFunctionNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {

// Functions and constants: the code, the document's control word, the
// Maple word and the MuPAD word.
struct FunctionWord {
    int code;
    const char* tex;
    const char* maple;
    const char* mupad;
};
constexpr FunctionWord kFunctions[] = {
    {1, "sin", "sin", "sin"},        {2, "cos", "cos", "cos"},        {3, "tan", "tan", "tan"},
    {4, "ln", "ln", "ln"},           {5, "log", "log", "log"},        {6, "exp", "exp", "exp"},
    {7, "sinh", "sinh", "sinh"},     {8, "cosh", "cosh", "cosh"},     {9, "tanh", "tanh", "tanh"},
    {10, "arcsin", "arcsin", "arcsin"}, {11, "arccos", "arccos", "arccos"}, {12, "arctan", "arctan", "arctan"},
    {13, "cot", "cot", "cot"},       {14, "sec", "sec", "sec"},       {15, "csc", "csc", "csc"},
    {16, "det", "det", "linalg::det"},
    // Constants (no arguments).
    {50, "pi", "Pi", "PI"},          {51, "infty", "infinity", "infinity"},
    // The derivative of its first argument by its second.
    {60, "", "diff", "diff"},
};

const FunctionWord* FindFunction(int code)
{
    for (const FunctionWord& f : kFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

}  // namespace

EngineFunctionNode::EngineFunctionNode(int code, std::string name)
    : EngineExprNode(kFunction), code_(code), name_(std::move(name))
{
}

EngineExprList& EngineFunctionNode::Arguments()
{
    if (!arguments_)
        arguments_ = std::make_unique<EngineExprList>(kArguments);
    return *arguments_;
}

EngineFunctionNode::EngineFunctionNode(const EngineFunctionNode& other)
    : EngineExprNode(other), code_(other.code_), name_(other.name_)
{
    if (other.arguments_)
        arguments_ = other.arguments_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineFunctionNode::Clone() const { return std::make_unique<EngineFunctionNode>(*this); }

bool EngineFunctionNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& f = static_cast<const EngineFunctionNode&>(other);
    return f.code_ == code_ && f.name_ == name_ && EngineExprNode::IsEqual(other);
}

int EngineFunctionNode::CodeOfTeX(const std::string& word)
{
    for (const FunctionWord& f : kFunctions)
        if (word == f.tex)
            return f.code;
    return 0;
}

int EngineFunctionNode::CodeOfEngine(const std::string& word)
{
    for (const FunctionWord& f : kFunctions)
        if (word == f.maple)
            return f.code;
    return 0;
}

bool EngineFunctionNode::IsConstant(int code) { return code >= 50; }

void EngineFunctionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const FunctionWord* word = FindFunction(code_);
    if (dialect == kDialectTeX && code_ == kDerivative && arguments_ && arguments_->ChildCount() >= 3) {
        const unsigned n = arguments_->ChildCount();
        Put(out, "\\frac{d}{d");
        arguments_->ChildAt(n)->WriteEngineInput(out, translator, dialect);
        Put(out, "}\\left( ");
        for (unsigned i = 1; i + 1 < n; ++i)
            arguments_->ChildAt(i)->WriteEngineInput(out, translator, dialect);
        Put(out, "\\right) ");
        return;
    }
    if (dialect == kDialectTeX) {
        if (word)
            Put(out, std::string("\\") + word->tex + " ");
        else if (name_.size() == 1 && IsAsciiLetter(static_cast<char16_t>(name_[0])))
            Put(out, name_);
        else
            Put(out, "\\func{" + name_ + "}");
        if (arguments_) {
            Put(out, "\\left( ");
            arguments_->WriteEngineInput(out, translator, dialect);
            Put(out, "\\right) ");
        }
        return;
    }
    if (word) {
        Put(out, dialect == kDialectMaple ? word->maple : word->mupad);
    } else {
        const std::string registered = translator.RegisteredName(name_);
        Put(out, registered.empty() ? name_ : registered);
    }
    if (arguments_) {
        Put(out, "(");
        arguments_->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
    }
}
