// ComputeContext: one computation from the document to the engine and one
// reply back. Made from an EngineRequest: the request's code and arguments
// say which mathematics to take (the document's text of it) and which
// extra parameters the command has. The context reads the mathematics into
// an expression tree and writes the command text for the running engine
// (WriteCommand), with the packages the engine must load; or, made from a
// reply text, it reads the reply into a tree whose document text is the
// result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TextString.h"
#include "expr/EngineExpr.h"

class EngineManager;
class EngineRequest;
class MathTranslator;

class ComputeContext {
public:
    // Render mode bit: the result replaces the mathematics.
    static constexpr std::uint32_t kRenderReplace = 0x8000;
    // Render option switched off for a changed range in result mode 2.
    static constexpr std::uint32_t kRenderWithSource = 0x0001;

    explicit ComputeContext(const EngineRequest& request, EngineManager* manager = nullptr);
    ~ComputeContext();
    ComputeContext(const ComputeContext&) = delete;
    ComputeContext& operator=(const ComputeContext&) = delete;

    std::int32_t CommandId() const { return commandId_; }
    bool Failed() const { return failed_; }
    void SetFailed() { failed_ = true; }
    int NeedCount() const { return static_cast<int>(needs_.size()); }
    int NeedAt(int index) const { return index >= 0 && index < NeedCount() ? needs_[static_cast<std::size_t>(index)] : 0; }
    bool IsComplete() const { return complete_; }
    bool LacksFunction() const { return missingFunction_; }
    bool IsBracketReady() const { return bracketReady_; }
    std::uint16_t Document() const { return document_; }
    // A computation made for a document without a request of its own.
    void SetDocument(std::uint16_t document) { document_ = document; }
    std::uint16_t VariableCount() const { return variableCount_; }
    const EngineExprList* Tree() const { return tree_.get(); }

    // The document mathematics (its TeX text) of the computation; read
    // into the tree at once. False when it cannot be read.
    bool SetText(const TextString& text);
    const TextString& Text() const { return text_; }
    // Writes the command: dialect 1 the neutral form, 2 the running
    // engine's. Answers the length written.
    int WriteCommand(int dialect, TextString& out);

    // The engine's reply (set by the manager): read into a tree whose
    // document text becomes Reply(). False when the reply cannot be read.
    bool ReadReply(const TextString& reply);
    const TextString& Reply() const { return reply_; }
    void SetReply(const TextString& reply) { reply_ = reply; }
    void SwitchOff(std::uint32_t option) { options_ &= ~option; }
    std::uint32_t Options() const { return options_; }
    // The reply as document text: with kRenderReplace the result alone,
    // otherwise "=" and the result, to follow the mathematics.
    TextString Render(std::uint32_t modeWord) const;
    // The result is a sentence of its own (a phrase, then the answer as a
    // formula), put after the mathematics at text level.
    bool ResultIsSentence() const;
    const TextString& ResultText() const { return resultText_; }

    // The result continues an equation: carried from one computation to
    // the next.
    void SetChain(bool chain) { chain_ = chain; }
    bool Chain() const { return chain_; }

private:
    void PrepareTranslator(MathTranslator& translator, std::int32_t command) const;
    bool Translate(const std::string& tex);
    void AppendText(const std::string& tex);
    void CountVariables();
    // A matrix made by the engine (no mathematics of the document): its
    // kind, size and, for the kinds that take one, its fill.
    int WriteMatrixFill(int dialect, TextString& out);
    int WriteRandomMatrix(int dialect, TextString& out);

    EngineManager* manager_;
    std::unique_ptr<EngineExprList> tree_;
    std::unique_ptr<EngineExprNode> variable_;
    bool needVariables_ = true;
    bool pickUnit_ = false;
    bool units_ = false;  // the selection holds units of measure
    bool temperature_ = true;  // ... and no unit but temperatures
    bool complete_ = true;
    bool missingFunction_ = false;
    bool bracketReady_ = false;
    bool failed_ = false;
    std::int32_t ints_[2] = {};
    std::uint16_t variableCount_ = 0;
    std::vector<int> needs_;
    std::int32_t commandId_ = 0;
    std::int32_t code_ = 0;
    std::int32_t mode_ = 1;
    std::uint16_t document_ = 0;
    std::string text1_;
    std::string text2_;
    std::string engineVariables_;
    std::uint32_t options_ = kRenderWithSource;
    TextString text_;
    TextString reply_;
    TextString resultText_;
    std::string appended_;
    std::string prepended_;
    // The mathematics is the request's own, not the selection's.
    bool ownMathematics_ = false;
    int fillKind_ = 0, fillRows_ = 0, fillColumns_ = 0;
    std::string fill_;
    std::string option_;
    bool chain_ = false;
    // The functions a differential equation is solved for and the
    // variables they depend on.
    std::vector<std::unique_ptr<EngineExprNode>> dependents_;
    std::vector<std::unique_ptr<EngineExprNode>> independents_;
};
