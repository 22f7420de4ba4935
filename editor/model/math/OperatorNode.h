// OperatorNode (kind 18 OPERATOR): a large operator (sum, product,
// integral ...) with optional limits, an upper part (SUPER list) and a
// lower part (SUB list), set above and below it or beside it. Native text:
// the operator's control word, an optional limits word, "_{lower}" and
// "^{upper}"; an operator without parts is its word and one blank.
#pragma once

#include <cstdint>
#include <memory>

#include "math/ScriptNode.h"

// The keyed record of an operator: the glyph's extent, the offsets of both
// parts and the glyph's horizontal offset.
class OperatorRecord : public KeyedRecord {
public:
    explicit OperatorRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    Extent glyph;
    DrawPoint lowerAt;
    DrawPoint upperAt;
    std::int32_t glyphX = 0;
};

class OperatorNode : public PartPairNode {
public:
    // Made by the text reader.
    OperatorNode(char16_t character, std::int32_t size, std::uint16_t argument);
    // Made from an insert request (structure type 6).
    OperatorNode(DocumentContext* context, char16_t character, std::int32_t limits, std::int32_t size, std::uint16_t argument);
    OperatorNode(const OperatorNode& other, DocumentContext* context);

    char16_t Character() const { return character_; }
    std::int32_t Limits() const { return limits_; }
    std::int32_t Size() const { return size_; }
    // Whether the limits go above and below in a style.
    bool LimitsAbove(std::uint16_t style) const;
    // Takes a SCRIPT node's parts as limits (appended to parts that
    // exist); true when anything moved. outPosition (may be null) gets the
    // place after the moved material.
    bool AbsorbScript(Element* script, AttrChain** outPosition);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t ItemValue(int) const override { return 1; }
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
    // Limits above and below: points above the axis go to the upper part,
    // points below it to the lower one. Limits beside: points right of the
    // glyph go to the lower part when at most at the axis, else to the
    // upper one (each to the one part there is). A point over the glyph
    // gives no position.
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // The box of a range in the parts, from the parts' offsets.
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

    void Layout(OperatorRecord& record, TextDrawState* drawState, std::uint16_t style, ExtentRecord* caller, void* extra);

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    char16_t character_;
    std::int32_t limits_ = 0;
    std::int32_t size_ = 0;
    std::uint32_t layoutKeyA_ = 0;
    std::uint32_t layoutKeyB_ = 0;
};
