// A named character with scripts: a subscripted name (x_1, a_n), a name
// with a superscript (a power, a degree, a conjugate star) and a name
// with primes (y''). The derivative order is kept as decimal text; the
// engine sees a subscripted name as one identifier, the name, "QSUB",
// the subscript and "ESUB", which the reply parsers split again.
#pragma once

#include "EngineCharNode.h"

class EngineScriptNode : public EngineCharNode {
public:
    explicit EngineScriptNode(char16_t code);
    EngineScriptNode(const EngineScriptNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    unsigned ChildCount() const override { return 1; }
    // Child 1 the subscript, child 2 the superscript.
    EngineExprNode* ChildAt(unsigned index) const override;
    // The letter and the SCRIPT after it.
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    int SizeEstimate() const override { return 2; }
    void WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const override;
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const override;

    EngineExprList* Subscript() const { return subscript_.get(); }
    EngineExprList* Superscript() const { return superscript_.get(); }
    void SetSubscript(std::unique_ptr<EngineExprList> list) { subscript_ = std::move(list); }
    void SetSuperscript(std::unique_ptr<EngineExprList> list) { superscript_ = std::move(list); }
    std::unique_ptr<EngineExprList> TakeSubscript() { return std::move(subscript_); }
    std::unique_ptr<EngineExprList> TakeSuperscript() { return std::move(superscript_); }
    // The derivative order as text (empty for none).
    const std::string& Prime() const { return prime_; }
    void SetPrime(std::string prime) { prime_ = std::move(prime); }
    void AddToOrder(int n);
    bool EqualsIgnoringOrder(const EngineScriptNode& other) const;
    bool IndexedByVariable() const { return indexedByVariable_; }
    // The name with its subscript as the engines read it (no superscript).
    void WriteBaseWithSubscript(ByteBuffer& out, MathTranslator& translator, int dialect) const;

protected:
    EngineCharNode PlainChar() const;
    void WriteBaseName(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    // Conjugate, matrix power or power, for the engines and the bracket syntax.
    void WritePower(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteSubscriptRules(ByteBuffer& out, MathTranslator& translator, int dialect, bool standalone) const;

    std::unique_ptr<EngineExprList> subscript_;
    std::unique_ptr<EngineExprList> superscript_;
    std::string prime_;
    bool indexedByVariable_ = false;
};
