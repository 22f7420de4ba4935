// LabelNode (kind 21 LABEL): a mathematics structure of a base (a LABELED
// list, kind 44) with a label set above it (LBL_OVER, kind 45) or below it
// (LBL_UNDER, kind 46); in native text the control word of private code
// 63181 (above) or 63182 (below) followed by {label}{base}.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"

class ListNode;

class LabelNode : public Element {
public:
    static constexpr char16_t kAboveCode = 63181;
    static constexpr char16_t kBelowCode = 63182;

    // Made by the token reader: no parts until ReadContent.
    LabelNode(std::int32_t labelKind, std::uint16_t argument);
    // Made from an insert request (structure type 11): both parts empty.
    LabelNode(DocumentContext* context, std::int32_t labelKind, std::uint16_t argument);
    LabelNode(const LabelNode& other, DocumentContext* context);
    ~LabelNode() override;

    std::int32_t LabelKind() const { return labelKind_; }
    ListNode* Base() const { return base_.get(); }
    ListNode* Label() const { return label_.get(); }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* PeekChild(int index) const override;
    Element* ChildAt(int index) override;
    int PeekChildCount() const override { return 2; }
    int ChildCount() const override { return 2; }
    std::int32_t ItemValue(int) const override { return 3; }
    Element* BodyList() const override;
    Element* PartList4() const override;
    bool IsEmpty() const override;
    bool PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace, bool destroyReplaced,
                    bool keepSource) override;
    bool InsertChild(Element* node, int index, DocumentContext* context) override;
    AttrChain* NewPosition(std::int32_t second) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    std::int32_t RangeDepth(AttrChain* from, AttrChain* to) override;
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
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    // Offsets are device units with y growing downwards, as drawing has
    // them: (x, y) from the start's point to the end's point, the node's
    // origin standing for a missing start and its right end for a missing
    // end.
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    // a set: the point is looked for in the base only.
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    // Base before label going forward, label before base going back.
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // Caret up (or down) from one part into the other at the same
    // horizontal place; 0 when the caret is already on that side.
    std::uint16_t MoveCaretVertically(bool up, AttrChain* position, TextDrawState* state);
    // The part a point at height y above the baseline belongs to (1 base,
    // 2 label), by the layout of the key; 0 without a layout.
    int PartAtHeight(DeviceKey key, std::int32_t y);
    // The part's offset from the node's origin (y downwards); zero without
    // a layout.
    DrawPoint PartOffset(DeviceKey key, int index);
    // The point of a position of this node (its part's offset plus the
    // place within the part).
    DrawPoint PointOf(AttrChain* position, TextDrawState* state);

    std::int32_t labelKind_;
    std::int32_t prevClass_ = 0;
    std::int32_t nextClass_ = 0;
    std::unique_ptr<ListNode> base_;
    std::unique_ptr<ListNode> label_;
};
