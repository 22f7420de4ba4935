// CellListNode: the content list of a grid cell, an ENTRY (41) of a matrix
// or a TABLECELL (52) of a table. The grid classes make it. A sealed cell
// is shown and edited as one indivisible item whose size the grid sets: it
// has two caret places (before and after it), counts one child whatever it
// holds, and absorbs typing and pasting.
#pragma once

#include <cstdint>
#include <memory>

#include "ListNode.h"

class CellListNode : public ListNode {
public:
    CellListNode(std::int32_t kind, std::uint16_t argument);

    bool Sealed() const { return sealed_ != 0; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    void SetSealed(std::uint8_t value) override;
    bool IsOpaque() const override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;

    // Answered by the seal while it is set, by the container otherwise.
    std::int32_t RangeDepth(AttrChain* start, AttrChain* end) override;
    Element* PeekChild(int index) const override;
    Element* ChildAt(int index) override;
    int PeekChildCount() const override;
    int ChildCount() const override;
    bool IsValidIndex(int index) const override;
    bool CanHoldPosition(AttrChain* position) override;
    bool IsSingleItemRange(AttrChain* start, AttrChain* end) override;
    bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void ApplyExtent(DeviceKey key, const Extent& extent) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end) override;
    bool ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                      DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    bool ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;

protected:
    CellListNode(const CellListNode& source, DocumentContext* context) : ListNode(source, context), sealed_(source.sealed_) {}

private:
    // Runs the container's operation with the seal lifted.
    template <typename F> auto Unsealed(F&& operation)
    {
        struct Restore {
            std::uint8_t& sealed;
            std::uint8_t value;
            ~Restore() { sealed = value; }
        } restore{sealed_, sealed_};
        sealed_ = 0;
        return operation();
    }
    // The range runs over the whole cell (from its start to its end).
    bool CoversCell(AttrChain* start, AttrChain* end) const;

    std::uint8_t sealed_ = 0;
};
