// ScriptNode (kind 17 SCRIPT): a subscript (a SUB list, kind 39), a
// superscript (a SUPER list, kind 40) or both, placed against the item
// before it in its list. OperatorNode shares the part handling through
// PartPairNode: part 1 is the upper part, part 2 the lower.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "ListNode.h"

class PartPairNode : public Element {
public:
    PartPairNode(std::int32_t kind, std::uint16_t argument) : Element(kind, argument) {}
    PartPairNode(const PartPairNode& other, DocumentContext* context);

    ListNode* Upper() const { return upper_.get(); }
    ListNode* Lower() const { return lower_.get(); }
    // Takes the parts of another node (either may be null afterwards).
    void SetParts(std::unique_ptr<ListNode> upper, std::unique_ptr<ListNode> lower);
    std::unique_ptr<ListNode> TakeUpper() { return std::move(upper_); }
    std::unique_ptr<ListNode> TakeLower() { return std::move(lower_); }

    Element* LowerList() const override { return lower_.get(); }
    Element* UpperList() const override { return upper_.get(); }
    Element* PeekChild(int index) const override;
    Element* ChildAt(int index) override { return PeekChild(index); }
    int PeekChildCount() const override { return 2; }
    int ChildCount() const override { return 2; }
    bool IsEmpty() const override;
    std::int32_t GetMode() override { return 2; }
    std::int32_t RangeDepth(AttrChain* start, AttrChain* end) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    AttrChain* NewPosition(std::int32_t second) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;
    // Takes the parts of a following SCRIPT node that is not empty: a part
    // missing here whole, the children of a part present appended to it.
    bool AttachScripts(Element* node, DocumentContext* context) override;

protected:
    // Moves the parts of another node into this one (as AttachScripts);
    // the index of the last part that received material (1 upper, 2
    // lower), 0 when nothing moved.
    int TakePartsOf(PartPairNode& other, DocumentContext* context);
    // The part of a position's index (1 upper, 2 lower) made when missing.
    ListNode* EnsurePart(int index, DocumentContext* context);
    // Asks the part that holds the position; the answer of the part, 0 when
    // none holds it.
    std::uint16_t PassToPart(EngineRequest& request, AttrChain* position, std::uint16_t style, DocumentContext* context,
                             TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags);
    // The requests both kinds answer alike: a delete that reaches an empty
    // part removes it, a sub- or superscript typed after the node goes into
    // its part, a part switch moves the caret, a describe fills the request.
    // The answer is 0 for any other request; changed is set when the parts
    // changed.
    std::uint16_t ApplyPartRequest(EngineRequest& request, int where, AttrChain* position, DocumentContext* context,
                                   AttrChain** outPosition, std::uint32_t* flags, bool& changed);
    // Hands a hit point to a part whose origin lies at the offset (y
    // downwards) from the node's: the point less the offset, the answer a
    // position on this node in that part (index 1 upper, 2 lower).
    AttrChain* PointIntoPart(int index, const DrawPoint& at, HitPoint& point, TextDrawState* state, std::int32_t a, std::int32_t b,
                             std::int32_t& q, Extent* extent);
    // The range under a point through the part that holds the position,
    // or, with none, through the part under the point (of two in one
    // column, the one on the point's side of the gap between them); none
    // left of from (a glyph's end) or outside both parts. The offsets run
    // downwards.
    std::uint16_t NearOffsetInParts(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b, AttrChain** before,
                                    AttrChain** after, const DrawPoint& lowerAt, const DrawPoint& upperAt, std::int32_t from);
    // The offsets of a range through the parts at their offsets: first
    // the distance from start (null: the node's left edge) to end (null:
    // its right edge, width), second the end's vertical offset (y
    // downwards, as the parts' offsets).
    void PartRangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end, const DrawPoint& lowerAt,
                         const DrawPoint& upperAt, std::int32_t width);
    // The box of a range through the parts at their offsets (y downwards):
    // in one part, the part's vertical box about its baseline and the
    // part's own answer; across the parts, the whole node.
    bool PartPositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                         TextDrawState* state, std::int32_t a, std::int32_t b, const Extent& box, const DrawPoint& lowerAt,
                         const DrawPoint& upperAt);
    // A point over no part: before the node when it lies left of half,
    // past it otherwise; no position.
    static AttrChain* MissPoint(HitPoint& point, std::int32_t& q, std::int32_t width, std::int32_t half);
    // Draws the parts at the origin plus their offsets.
    void DrawParts(TextDrawState* state, const DrawPoint& origin, const DrawPoint& lowerAt, const DrawPoint& upperAt);

    std::unique_ptr<ListNode> upper_;
    std::unique_ptr<ListNode> lower_;
};

// The keyed record of a script: the base it was placed with and the
// offsets of both parts.
class ScriptRecord : public KeyedRecord {
public:
    explicit ScriptRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t correction = 0;
    std::int32_t italic = 0;
    std::int32_t baseHeight = 0;
    std::int32_t baseDepth = 0;
    DrawPoint lowerAt;
    DrawPoint upperAt;
};

class ScriptNode : public PartPairNode {
public:
    // Made by the factory: one empty part (the subscript when isSub).
    ScriptNode(DocumentContext* context, bool isSub, std::uint16_t argument);
    // Made by the text reader: no parts until ReadContent.
    explicit ScriptNode(std::uint16_t argument) : PartPairNode(kKindScript, argument) {}
    ScriptNode(const ScriptNode& other, DocumentContext* context) : PartPairNode(other, context) {}

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t ItemValue(int) const override { return 5; }
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    // The superscript takes points above the middle of the room between
    // the two parts, the subscript the others.
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // The box of a range in the parts, from the parts' offsets.
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;

    // Lays the parts out against the base for the record.
    void Layout(ScriptRecord& record, TextDrawState* drawState, std::uint16_t style, const ExtentRecord& base, void* extra);

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
};
