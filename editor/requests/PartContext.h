// PartContext: what the editing layer needs of one loaded part of a
// document. The document model implements it; positions, anchors and marks
// are handles into the part's own tables, and this layer only passes them
// through. Every handle is the part's: 0 means none.
#pragma once

#include <cstdint>

#include "DeviceMetrics.h"
#include "DrawFacade.h"
#include "TextString.h"

class EngineRequest;
class OptionSlots;
class TextDrawState;

using PositionHandle = std::uint32_t;
using AnchorHandle = std::uint32_t;
using MarkHandle = std::uint32_t;
using LayoutKey = DeviceKey;

class PartContext {
public:
    virtual ~PartContext();

    // A part that is going away during a restructure; positions re-anchor
    // elsewhere.
    virtual bool IsDiscarded() const = 0;
    virtual bool IsBlank(bool flag, TextDrawState* drawState) = 0;

    // The position table.
    virtual PositionHandle NewPosition() = 0;
    // A copy of a handle; 0 gives a new position at the start.
    virtual PositionHandle CopyPosition(PositionHandle handle) = 0;
    virtual void FreePosition(PositionHandle handle) = 0;

    virtual bool StepForward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag) = 0;
    virtual bool StepBackward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag) = 0;
    virtual bool StepUp(PositionHandle handle, TextDrawState* drawState) = 0;
    virtual bool StepDown(PositionHandle handle, TextDrawState* drawState) = 0;
    virtual void MoveToEdge(PositionHandle handle, bool toStart) = 0;
    virtual bool IsAtEdge(PositionHandle handle, bool start) = 0;
    // Whether the place stands outside a formula, right beside it.
    virtual bool IsBesideFormula(PositionHandle) { return false; }

    // Order code of two positions: 1 before, 2 equal, 3 after, 0 not comparable.
    virtual int ComparePositions(PositionHandle a, PositionHandle b) = 0;
    // True when the position lies at or before the anchor.
    virtual bool CompareWithAnchor(PositionHandle handle, AnchorHandle anchor) = 0;
    // True when the anchor lies at or before the position.
    virtual bool AnchorAtOrBefore(AnchorHandle anchor, PositionHandle handle) = 0;
    // Range status of a position against the ends that lie in this part
    // (0 for an end elsewhere); the codes are the part's.
    virtual int RangeStatus(PositionHandle handle, PositionHandle first, PositionHandle second) = 0;
    // The position against one anchor, or between two (other 0: one only).
    virtual bool AnchorsCover(PositionHandle handle, AnchorHandle anchor, AnchorHandle other) = 0;
    virtual bool PointOf(PositionHandle handle, AnchorHandle anchor, DrawPoint& point, DrawExtent& box) = 0;

    // Marks that carry a position through a restructure of parts.
    virtual MarkHandle MakeMark(PositionHandle handle, int sides) = 0;
    virtual MarkHandle CopyMark(PositionHandle handle, MarkHandle source) = 0;
    // Places handle from the mark; first and second are the range ends that
    // lie in this part (0 for the others).
    virtual bool RestoreFromMark(MarkHandle mark, PositionHandle first, PositionHandle second, PositionHandle handle) = 0;
    virtual void FreeMark(MarkHandle mark) = 0;

    // The part's own place text of a position, and the reader that places a
    // handle from it.
    virtual TextString WriteLocation(PositionHandle handle) = 0;
    virtual bool ReadLocation(PositionHandle handle, const char* text) = 0;

    // The anchor table.
    virtual AnchorHandle MakeAnchor(PositionHandle handle, bool copyPath) = 0;
    virtual AnchorHandle CopyAnchor(AnchorHandle anchor) = 0;
    virtual void FreeAnchor(AnchorHandle anchor) = 0;
    virtual PositionHandle PositionFromAnchor(AnchorHandle anchor) = 0;

    virtual bool HasObject(PositionHandle handle, LayoutKey key) = 0;
    virtual std::uint32_t ObjectBits(PositionHandle handle, PositionHandle other) = 0;
    virtual std::uint32_t ItemFeedbackAt(LayoutKey key, PositionHandle handle, EngineRequest* request) = 0;
    virtual void DiscardViewItemAt(PositionHandle handle, LayoutKey key) = 0;
    // Tag and text operations with up to three other handles of this part;
    // bit 20 of the answer says the part changed.
    virtual std::uint32_t TagOperation(PositionHandle handle, PositionHandle first, PositionHandle second, PositionHandle third,
                                       EngineRequest* request, void* out) = 0;
    virtual std::uint32_t TextOperation(PositionHandle handle, PositionHandle first, PositionHandle second, PositionHandle third,
                                        EngineRequest* request, void* out) = 0;

    // The point and box the part caches for a position; the answers are the
    // position's geometry flags.
    virtual std::uint32_t CachedGeometry(PositionHandle handle, DrawPoint& point, DrawExtent& box) = 0;
    virtual std::uint32_t SetCachedPoint(PositionHandle handle, DrawPoint point, std::uint32_t flags) = 0;
    virtual void SetCachedBox(PositionHandle handle, const DrawExtent& box) = 0;
    virtual std::uint32_t ScrollCachedPoint(PositionHandle handle, DrawPoint from, DrawPoint to, DrawPoint offset, DrawPoint visibleFrom,
                                            DrawPoint visibleTo) = 0;
    virtual std::uint32_t MaskCachedBox(PositionHandle handle, DrawPoint from, DrawPoint to, std::uint32_t mask) = 0;

    virtual bool PositionProperties(PositionHandle handle, OptionSlots& properties, TextDrawState* drawState) = 0;
    virtual bool RangeProperties(PositionHandle handle, PositionHandle other, OptionSlots& properties, TextDrawState* drawState) = 0;
    // Tag comparison of two parts: bit 0 all tags equal, bit 1 paragraph tags equal.
    virtual int MatchTags(PartContext& other) = 0;
    // Enters this part's tags into a property record; bits are those of
    // MatchTags that held over the whole range.
    virtual void EnterTags(OptionSlots& properties, int bits) = 0;
    virtual int IsEditableTo(PositionHandle handle, PositionHandle other) = 0;
};
