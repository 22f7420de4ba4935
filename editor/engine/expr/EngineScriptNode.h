// A character with subscript and superscript lists and a prime text.
#pragma once

#include "EngineCharNode.h"

class EngineScriptNode : public EngineCharNode {
public:
    explicit EngineScriptNode(char16_t code);
    EngineScriptNode(const EngineScriptNode& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    unsigned ChildCount() const override { return 1; }
    // Child 1 the subscript, child 2 the superscript.
    EngineExprNode* ChildAt(unsigned index) const override;
    int SizeEstimate() const override { return 2; }

    EngineExprList* Subscript() const { return subscript_.get(); }
    EngineExprList* Superscript() const { return superscript_.get(); }
    void SetSubscript(std::unique_ptr<EngineExprList> list) { subscript_ = std::move(list); }
    void SetSuperscript(std::unique_ptr<EngineExprList> list) { superscript_ = std::move(list); }
    const std::string& Prime() const { return prime_; }
    void SetPrime(std::string prime) { prime_ = std::move(prime); }

protected:
    std::unique_ptr<EngineExprList> subscript_;
    std::unique_ptr<EngineExprList> superscript_;
    std::string prime_;
};
