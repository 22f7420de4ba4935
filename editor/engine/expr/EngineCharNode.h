// One character of a formula: a letter that names a variable, an operator,
// a relation, a bracket, a comma, one of the editor's private symbol codes,
// or an engine word a reply brought back.
#pragma once

#include "EngineExpr.h"

// Whether the document's settings write the imaginary unit as j.
bool ImaginaryUnitIsJ(const MathTranslator& translator);

class EngineCharNode : public EngineExprNode {
public:
    explicit EngineCharNode(char16_t code) : EngineExprNode(engine_expr::kChar), ch_(code) {}
    char16_t Code() const { return ch_; }

    bool ContainsChar(char16_t code) const override { return code == ch_; }
    bool IsDefinable() const override { return true; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    int SyntaxClass() const override;
    bool IsNumber() const override { return isNumber_ != 0; }
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    int SignClass() const override;
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    // As the Maple reader without the underscore mark; "==" is one '='.
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override { return 1; }
    // "q%d", the character (or "v%d" above 127), "ODE": the unknown
    // function of a differential equation.
    void WritePlaceholderName(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    // The kind the engine manager registered the name under: first as
    // "q%d" and the document text, then as the running engine writes it.
    int RegisteredNameKind(MathTranslator& translator, const char* compare) const override;

    // The operations of characters and scripted characters.
    virtual char16_t GetChar() const { return ch_; }
    virtual void SetChar(char16_t code) { ch_ = code; }
    // Whether the character is written as a name of its own (a letter
    // other than e, Greek letters and other symbols) rather than as an
    // operator or constant.
    virtual bool IsPlaceholderName(const MathTranslator& translator) const;
    virtual void SetNumberFlag(std::uint8_t flag) { isNumber_ = flag; }
    virtual void SetNotApplied(std::uint8_t flag) { notApplied_ = flag; }
    virtual void WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const;
    virtual void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;

    bool IsLetter() const;
    bool NotApplied() const { return notApplied_ != 0; }
    bool Dependent() const { return dependent_ != 0; }
    bool Underscore() const { return underscore_ != 0; }
    void SetUnderscore(bool set) { underscore_ = set ? 1 : 0; }

protected:
    void TakeReplyCharacter(char c, const MathTranslator& translator);
    // Whether the character can name a variable: a letter other than 'e'
    // up to 255, any code above except infinity and pi.
    bool CanBeVariable() const;

    std::uint8_t isNumber_ = 0;
    std::uint8_t notApplied_ = 0;
    std::uint8_t dependent_ = 0;
    std::uint8_t underscore_ = 0;
    char16_t ch_;
};
