// FormulaNode (kind 26 FORMULA): a live computation in the document: a
// source expression, the result last computed for it (part 1) and the code
// of the computation (kEvaluate unless a request says otherwise). The result is
// computed by the running engine (EngineManager) and shown in a frame; the
// caret does not enter the node. Without an engine, or when it has no
// answer, the result shows the source itself. Native text: the formula command and
// three groups: the source, the result and the computation's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ComputeOperations.h"
#include "math/PartsNode.h"

class FormulaNode : public PartsNode {
public:
    static constexpr char16_t kCommandCode = 63188;
    static constexpr std::int32_t kDefaultComputation = compute::kEvaluate;

    // The names of the computation codes in native text. The computation
    // layer installs its table; without one a code is written as its
    // number and a name that is not a number reads as the default code.
    using NameOfCode = std::string (*)(std::int32_t code);
    using CodeOfName = std::int32_t (*)(const std::string& name);
    static void SetComputationNames(NameOfCode nameOf, CodeOfName codeOf);

    // Made from a request: the source node (cloned when clone is set)
    // becomes the source list's only child; no result yet.
    FormulaNode(DocumentContext* context, Element* source, bool clone, std::int32_t code, std::uint16_t argument);
    // Made by the text reader: the lists are read by ReadContent.
    explicit FormulaNode(std::uint16_t argument);
    FormulaNode(const FormulaNode& other, DocumentContext* context);

    ListNode* Source() const { return source_.get(); }
    ListNode* Result() const { return Part(1); }
    std::int32_t Computation() const { return code_; }
    bool NeedsRecompute() const { return recompute_; }
    // Builds the result again from the source (or the former result).
    void RebuildResult(DocumentContext* context);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* BodyList() const override { return Result(); }
    bool IsEmpty() const override { return !Result() || Result()->IsEmpty(); }
    bool IsSingleItemRange(AttrChain* start, AttrChain* end) override;
    bool InsertsWhole() const override { return true; }
    AttrChain* NewPosition(std::int32_t a) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    void Layout(KeyedRecord& record, TextDrawState* state, std::uint16_t style, std::int32_t before, std::int32_t after,
                void* extra) override;
    // A recompute event (7 or 8) marks the result stale and rebuilds it.
    void Recompute(DocumentContext* context);
    // Events to the document's nodes: 7 and 8 recompute the formula (bit 8
    // of the flags tells the caller); then the result hears the event.
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;

private:
    // The result from the running computation engine: the source's text
    // evaluated for the computation code and read back. False (nothing
    // changed) without an engine, or when it fails or has no answer.
    bool ComputeResult(DocumentContext* context);
    // Keeps the number of the context's document: layout computes without
    // a context, and the engine must still see the document's names.
    void TakeDocument(DocumentContext* context);

    std::unique_ptr<ListNode> source_;
    bool recompute_ = true;
    std::int32_t code_ = kDefaultComputation;
    std::uint16_t document_ = 0;
};
