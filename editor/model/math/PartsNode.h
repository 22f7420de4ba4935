// PartsNode: the base of the mathematics structures with a fixed set of
// numbered parts (fences, fractions, radicals, formulas): parts 1..N are
// owned part lists, any of which may be missing. It answers the part
// queries, makes positions into the parts, moves the caret from part to
// part in reading order, passes a request at a position to the part that
// holds it, and keeps the layout protocol that the structures share: a
// record still valid for the same style only adds its width to the line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Element.h"
#include "ListNode.h"

struct ExtentRecord;
struct LineState;

class PartsNode : public Element {
public:
    static constexpr int kMaxParts = 2;

    PartsNode(std::int32_t kind, std::uint16_t argument, int partCount) : Element(kind, argument), count_(partCount) {}
    PartsNode(const PartsNode& other, DocumentContext* context);

    ListNode* Part(int index) const { return index >= 1 && index <= count_ ? parts_[static_cast<size_t>(index - 1)].get() : nullptr; }
    void SetPart(int index, std::unique_ptr<ListNode> part);
    std::unique_ptr<ListNode> TakePart(int index);

    Element* PeekChild(int index) const override { return Part(index); }
    Element* ChildAt(int index) override { return Part(index); }
    int PeekChildCount() const override { return count_; }
    int ChildCount() const override { return count_; }
    bool IsEmpty() const override;
    std::int32_t GetMode() override { return 2; }
    AttrChain* NewPosition(std::int32_t a) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    std::int32_t RangeDepth(AttrChain* start, AttrChain* end) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;
    bool PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace, bool destroyReplaced,
                    bool keepSource) override;
    bool InsertChild(Element* node, int index, DocumentContext* context) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    // The caret for a point: into the part that HitPart names, the point
    // made relative to the part's place (x from its left edge, y above its
    // baseline), else before the node (x made negative) or past it (the pen
    // q moves by the width).
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // The range under a point: through the part that holds the position,
    // or else the part NearPart names, the point made relative to the
    // part's place; 0xFFFF for none.
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    // Offsets and boxes of positions in the parts, from the parts' places.
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;

    // The node's own layout into its record (the protocol around it is
    // PlaceOnLine's); before and after are the atom classes around it.
    virtual void Layout(KeyedRecord& record, TextDrawState* state, std::uint16_t style, std::int32_t before, std::int32_t after,
                        void* extra) = 0;
    // The atom class the node reports to its neighbours.
    std::int32_t AtomClass() const override { return 0; }

    // Lays a part out for the key with a style; its extent (zero when the
    // part is missing).
    Extent LayoutPart(int index, TextDrawState* state, std::uint16_t style, void* extra);
    // Draws a part with its baseline at (x, y) (device y grows downwards).
    void DrawPart(int index, TextDrawState* state, std::int32_t x, std::int32_t y);

protected:
    // Which part takes a point of the laid-out record (x from the node's
    // left edge, y above its baseline): its index; 0 for no part (the
    // caller places the caret before the node for x in its left half, else
    // after it).
    virtual int HitPart(const KeyedRecord& record, TextDrawState* state, const HitPoint& point)
    {
        (void)record;
        (void)state;
        (void)point;
        return 0;
    }
    // Which part holds the range under a point (x from the node's left
    // edge, y above its baseline): its index; 0 for none.
    virtual int NearPart(const KeyedRecord& record, DeviceKey key, const HitPoint& point)
    {
        (void)record;
        (void)key;
        (void)point;
        return 0;
    }
    // Where a part stands in the laid-out record: its left edge from the
    // node's and the raise of its baseline over the node's (negative
    // below). The part, or null when it is missing.
    virtual ListNode* PartPlace(const KeyedRecord& record, int index, DrawPoint& at) const
    {
        (void)record;
        at = DrawPoint{0, 0};
        return Part(index);
    }
    // The part the caret enters first from the start (the reading order
    // is this part, then the others by number); 1 unless overridden.
    virtual int FirstPart() const { return 1; }
    // The part after (forward) or before index in reading order; 0 at the
    // end.
    int NextPart(int index, bool forward) const;
    // A request at a position inside: handed to the part that holds it.
    // The part's answer (0 when there is none); changed parts reset this
    // node's records.
    std::uint16_t PassToPart(EngineRequest& request, AttrChain* position, std::uint16_t style, DocumentContext* context,
                             TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags);
    // Moves the caret of a position to the start (or end) of a part.
    void MoveCaretTo(AttrChain* position, int index, bool atEnd);
    // The part that new material goes into (PlaceNodes, InsertChild).
    virtual int InsertPart() const { return 1; }

    std::array<std::unique_ptr<ListNode>, kMaxParts> parts_;
    int count_;
    std::int32_t prevClass_ = -1;
    std::int32_t nextClass_ = -1;
};

// Ends a node's drawing: the caller's pen moves past it (origin.x by the
// width, room by skip less the width, skip to 0).
void AdvancePen(DrawPoint& origin, std::int32_t& skip, std::int32_t& room, std::int32_t width);
