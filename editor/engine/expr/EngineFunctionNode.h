// A name applied to arguments: the document's functions (sine, logarithm
// with a base, \func and \limfunc names, unit names), reply names applied
// to arguments, and the function-like operators (absolute value, norm,
// mod, composition, factorial, products of vectors, the operators built
// from nabla, the logical operators, the evaluation bar, the transforms).
// The code is a symbol code of the engine word tables (EngineWords.cpp);
// 0 for a node that has only a name.
//
// Readers: EngineFunctionRead.cpp (document and replies); writers:
// EngineFunctionWrite.cpp (engine input and document TeX).
#pragma once

#include "EngineExpr.h"

class EngineFunctionNode : public EngineExprNode {
public:
    // The derivative node of the whole-text reader: its arguments are the
    // function, a comma and the variable.
    static constexpr int kDerivative = 10003;
    // Codes the class treats specially.
    static constexpr int kAbs = 8057;
    static constexpr int kNorm = 8058;
    static constexpr int kMod = 8063;
    static constexpr int kExp = 8012;
    static constexpr int kLogBase = 8023;
    static constexpr int kComposition = 8147;
    static constexpr int kConjugate = 8157;
    static constexpr int kFactorial = 10016;
    static constexpr int kSubstitution = 11006;
    static constexpr int kFuncName = 63229;
    static constexpr int kLimFuncName = 63230;
    static constexpr int kUnitName = 63231;

    // A node of the code; a non-empty name becomes its engine name.
    EngineFunctionNode(int code, std::string name);
    EngineFunctionNode(const EngineFunctionNode& other);
    ~EngineFunctionNode() override;

    // The operations of the node table.
    bool IsDefinable() const override { return true; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    int SyntaxClass() const override;
    bool IsMatrix() const override;
    bool IsVector() const override;
    unsigned ChildCount() const override { return 3; }
    int SignClass() const override { return code_ == kMod ? 3 : 0; }
    std::unique_ptr<EngineExprNode> ReleaseChild(unsigned index) override;
    EngineExprNode* ChildAt(unsigned index) const override;
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    int SizeEstimate() const override;
    int RegisteredNameKind(MathTranslator& translator, const char* definedName) const override;
    // The item before a postfix or infix operator (!, the logical
    // operators, composition, products of vectors) is the first argument.
    void TakeOperand(std::unique_ptr<EngineExprNode> operand) override;

    // Fields.
    int Code() const { return code_; }
    void SetCode(int code) { code_ = code; }
    int Category() const { return category_; }
    const std::string& Name() const { return engineName_; }
    const std::string& TeXName() const { return texName_; }
    const std::string& Order() const { return order_; }
    int Repeat() const { return repeat_; }
    bool IsUnit() const { return isUnit_; }
    bool AppliedVariable() const { return appliedVariable_; }
    int ValueShape() const { return valueShape_; }
    EngineExprList* Subscript() const { return subscript_.get(); }
    EngineExprList* Power() const { return power_.get(); }
    EngineExprList* Argument() const { return argument_.get(); }
    EngineExprList* Operand2() const { return operand2_.get(); }
    void SetArgument(std::unique_ptr<EngineExprList> list) { argument_ = std::move(list); }
    void SetOperand2(std::unique_ptr<EngineExprList> list) { operand2_ = std::move(list); }
    void SetPower(std::unique_ptr<EngineExprList> list) { power_ = std::move(list); }
    std::unique_ptr<EngineExprList> TakePower() { return std::move(power_); }
    void SetSubscript(std::unique_ptr<EngineExprList> list) { subscript_ = std::move(list); }
    // The argument list, made (role 43) when there is none.
    EngineExprList& Arguments();
    bool HasArguments() const { return argument_ != nullptr; }

    // The placeholder name of a document name: "q%d" (none under
    // kVectorBasis), the engine name, "QLF" or "QVF" by the code.
    std::string FunctionPlaceholderText(MathTranslator& translator) const;
    void WriteFunctionPlaceholder(ByteBuffer& out, MathTranslator& translator) const;
    // Adds n to the derivative order.
    void AddToOrder(int n);
    bool SameName(const EngineFunctionNode& other) const;
    bool IsNameApplication() const { return code_ == 8998 || code_ == kFuncName || code_ == kLimFuncName; }

    // Document readers of the constructs that take an operand read before
    // them or that the list reader recognises as applications.
    int ReadOperatorApplication(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                std::unique_ptr<EngineExprNode> left);
    int ReadModulo(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, EngineExprList& owner,
                   unsigned first);
    int ReadEvaluationBar(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                          std::unique_ptr<EngineExprList> expression);
    // The name node (a letter, a scripted letter or a name application)
    // applied to the argument list at the position; consumes the name.
    int ReadNameApplication(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                            std::unique_ptr<EngineExprNode> name, bool variableApply, bool evalAt);
    // Reply readers of an application whose name was read before it: a
    // postfix '!' after previous (its operand), or previous a scripted
    // name applied to the argument list at the position ("(" in Maple and
    // MuPAD, "[" in the bracket syntax); consumes previous.
    int ReadApplicationArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                            std::unique_ptr<EngineExprNode> previous, MathTranslator& translator, bool bracket);
    // Sets the code, name, category and unit mark from a document node.
    void ReadFunctionCode(ComputeContext* context, const DocNode& node, bool inverse, MathTranslator& translator);

    // The function code of a TeX control word (functions and the two
    // constants) or of a Maple word; 0 when the tables do not know it.
    static int CodeOfTeX(const std::string& word);
    static int CodeOfEngine(const std::string& word);
    static bool IsConstant(int code) { return code >= 9000 && code <= 9014; }
    // The inverse function's code; 0 for a code that has none.
    static int InverseCode(int code);

private:
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;
    void WriteMapleOrMupad(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    // The application in the bracket syntax (EngineFunctionBracket.cpp).
    void WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const;
    int ReadDistributionArgs(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator);
    void WriteUnit(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    // The reply's name of the application and its suffixes; the bracket
    // syntax has its own word table and no "QLF"/"QVF" names, and answers
    // the name's registered kind in `kind`.
    int ReadReplyName(char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int code, bool& dropArguments,
                      bool& recurrence, bool bracket = false, int* kind = nullptr);
    int TakeReplyCode(int code, MathTranslator& translator);
    int ReadReplyPair(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, char close);
    int ReadReplyArgument(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                          bool dropArguments);
    // "Derivative[order][name]": the bracket syntax's derivative head.
    // Answers 1 when the head names no function.
    int ReadBracketDerivative(char* text, std::size_t& position, std::size_t end);

    std::unique_ptr<EngineExprList> power_;
    std::unique_ptr<EngineExprList> subscript_;
    std::unique_ptr<EngineExprList> argument_;
    std::unique_ptr<EngineExprList> operand2_;
    std::string texName_;
    // Mutable: the TeX writer cuts the suffixes "QLF", "QVF" and "QU" off
    // for good.
    mutable std::string engineName_;
    int code_ = 0;
    std::string order_;
    int category_ = 0;
    int repeat_ = 0;
    bool usePlaceholder_ = true;
    bool isUnit_ = false;
    bool appliedVariable_ = false;
    int valueShape_ = 0;
};
