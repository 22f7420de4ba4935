/*
 * Gives a grid cell two ways of answering. The overrides for structure, positions, layout and
 * requests look at sealed_ and either speak for one indivisible item or pass the call to ListNode.
 * Work that must reach the real children under a seal runs inside Unsealed, which zeroes sealed_
 * and restores it on leaving; without that, a virtual call made by ListNode would land back in the
 * sealed answers and find no children. The size of a sealed cell comes in through ApplyExtent, and
 * the position and box methods read it back from the record of the drawing context.
 */
#include "CellListNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "RequestCodes.h"

namespace {


// A position with index 0 and a further link lies inside the first child, so it is not the start
// of the cell. Null stands for the start.
bool AtStart(const AttrChain* p) { return p == nullptr || (p->Index() == 0 && p->Next() == nullptr); }

}  // namespace

CellListNode::CellListNode(std::int32_t kind, std::uint16_t argument) : ListNode(kind, argument) {}

// The copy takes over the seal as it stands at that moment, so a clone made inside Unsealed comes
// out open.
std::unique_ptr<Element> CellListNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new CellListNode(*this, context));
}

void CellListNode::SetSealed(std::uint8_t value)
{
    if (value == sealed_) return;
    // The records are cleared before the seal changes, with it lifted, so that the walk gets to
    // the children in both directions. Unsealed puts the old value back when it ends, so the new
    // one must be stored after it.
    Unsealed([&] { SetRecordValueTree(0, 0, true); });
    sealed_ = value;
}

bool CellListNode::IsOpaque() const { return sealed_ != 0; }

// Hands out an independent, open copy of the cell, owned by the request. It travels in slot 1, the
// slot from which ReqModifyObject takes new content.
std::unique_ptr<EngineRequest> CellListNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqGridCellProperties, nullptr);
    std::unique_ptr<Element> copy = Unsealed([&] { return Clone(context); });
    static_cast<CellListNode*>(copy.get())->sealed_ = 0;
    request->SetOwnedPointer(1, std::move(copy));
    return request;
}

bool CellListNode::CoversCell(AttrChain* start, AttrChain* end) const
{
    // The qualified call gives the stored number of children, where the override would say 1 for a
    // sealed cell. With three children the range 0 to 3 covers the cell, as does a range with both
    // ends null.
    const int last = ListNode::PeekChildCount();
    const bool endAtLast = end == nullptr || (end->Index() == last && end->Next() == nullptr);
    return AtStart(start) && endAtLast;
}

// ---- Structure ------------------------------------------------------------------------------------

std::int32_t CellListNode::RangeDepth(AttrChain* start, AttrChain* end) { return sealed_ ? 1 : ListNode::RangeDepth(start, end); }
// A sealed cell counts one child but has none to show, so code that loops up to the count must be
// ready for null.
Element* CellListNode::PeekChild(int index) const { return sealed_ ? nullptr : ListNode::PeekChild(index); }
Element* CellListNode::ChildAt(int index) { return sealed_ ? nullptr : ListNode::ChildAt(index); }
int CellListNode::PeekChildCount() const { return sealed_ ? 1 : ListNode::PeekChildCount(); }
int CellListNode::ChildCount() const { return sealed_ ? 1 : ListNode::ChildCount(); }
bool CellListNode::IsValidIndex(int index) const { return sealed_ ? (index == 0 || index == 1) : ListNode::IsValidIndex(index); }

bool CellListNode::CanHoldPosition(AttrChain* position)
{
    if (sealed_ || position == nullptr) return true;
    // The place behind the last child belongs to no child, so it is accepted here before the
    // container is asked.
    if (position->Index() == ListNode::PeekChildCount() && position->Next() == nullptr) return true;
    return ListNode::CanHoldPosition(position);
}

bool CellListNode::IsSingleItemRange(AttrChain* start, AttrChain* end)
{
    // A range over the whole cell counts as one item however many children it spans.
    if (CoversCell(start, end)) return true;
    return sealed_ ? false : ListNode::IsSingleItemRange(start, end);
}

// ---- Positions --------------------------------------------------------------------------------------

bool CellListNode::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c)
{
    // A nonzero a moves through the content even under a seal.
    if (!sealed_ || a != 0) return Unsealed([&] { return ListNode::MovePosition(position, direction, a, b, c); });
    if (!position || !*position) return false;
    AttrChain* p = *position;
    // Direction 1 goes from 1 to 0, other directions from 0 to 1. False means that the position
    // already stands at that edge and was not touched. Links below it are dropped because the new
    // place lies in the cell itself.
    if (direction != 1 && p->Index() == 0) {
        p->SetIndex(1);
        p->DropNext();
        return true;
    }
    if (direction == 1 && p->Index() == 1) {
        p->SetIndex(0);
        p->DropNext();
        return true;
    }
    return false;
}

AttrChain* CellListNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    if (!sealed_) return ListNode::CreatePosition(atStart, a, b);
    return new AttrChain(this, atStart == 1 ? 0 : 1);
}

void CellListNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    if (!sealed_) return ListNode::RangeOffset(out, state, start, end);
    out = OffsetPair{};
    // A sealed cell has either its full width or none. The width counts only when the range runs
    // from 0 to 1, with null standing for the edge on its side; 0 to 0 gives 0.
    const bool covers = (start && end && start->Index() == 0 && end->Index() == 1) || (!start && end && end->Index() == 1) ||
                        (start && !end && start->Index() == 0) || (!start && !end);
    if (!covers) return;
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    out.first = record ? record->extent.width : 0;
}

// The box of a sealed cell is its recorded extent around the origin, with y growing upwards.
// Without a record the extent is zero, and out.left and out.right are not written.
bool CellListNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                               PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    if (!sealed_) return ListNode::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const Extent extent = record ? record->extent : Extent{};
    out.top = origin.y + extent.height;
    out.bottom = origin.y - extent.depth;
    out.point = origin;
    return true;
}

AttrChain* CellListNode::PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                           std::int32_t& q, Extent* extent)
{
    std::int32_t& x = point.x;
    if (!sealed_) return ListNode::PositionFromPoint(point, position, state, a, b, q, extent);
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const Extent own = record ? record->extent : Extent{};
    // The extent is filled in only while it is still zero, so a value set earlier is kept.
    if (extent && *extent == Extent{}) *extent = own;
    // The middle of the cell decides. With a width of 10, x = 5 gives the place before it; x = 6
    // gives the place after it and adds 10 to q.
    if (x < 0 || x <= own.width / 2) return new AttrChain(this, 0);
    q += own.width;
    return new AttrChain(this, 1);
}

std::uint16_t CellListNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                                AttrChain** before, AttrChain** after)
{
    if (sealed_) {
        if (before) *before = new AttrChain(this, 0);
        if (after) *after = new AttrChain(this, 1);
        return 2;
    }
    const std::uint16_t answer = ListNode::PositionsNearOffset(point, position, key, a, b, before, after);
    // When the container's two places enclose the whole cell, the answer becomes the same 2 that a
    // sealed cell gives. The answers 0 and 0xFFFF pass through unchanged.
    if (answer != 0 && answer != 0xFFFF && before && after && *before && *after && (*before)->Index() == 0 &&
        (*after)->Index() == ListNode::PeekChildCount() && (*after)->Next() == nullptr)
        return 2;
    return answer;
}

// A sealed cell takes the given size as it is and marks the record valid. An open cell only grows
// in height and depth and keeps its width and valid mark: 5 high and 2 deep, given 8 and 1,
// becomes 8 and 2.
void CellListNode::ApplyExtent(DeviceKey key, const Extent& extent)
{
    KeyedRecord* record = GetRecord(key);
    if (sealed_) {
        record->SetExtent(extent, 1);
        return;
    }
    Extent grown = record->extent;
    grown.height = std::max(grown.height, extent.height);
    grown.depth = std::max(grown.depth, extent.depth);
    record->SetExtent(grown, record->valid);
}

bool CellListNode::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    return sealed_ ? Element::ApplyRangeMode(slots, nullptr, nullptr) : ListNode::ApplyRangeMode(slots, start, end);
}

bool CellListNode::ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                                DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    // Reports the operation as done without touching the content or the flags.
    if (sealed_) return true;
    return ListNode::ApplyToRange(start, end, flags, content, mode, context, drawState, clipRecord);
}

int CellListNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    if (!sealed_) return ListNode::GetRangeText(buffer, state, start, end);
    // The text of a sealed cell is its whole content whatever the range, so the ends are ignored.
    // The count comes from the growth of the buffer.
    const std::uint32_t before = buffer.GetLength();
    Unsealed([&] {
        if (ListNode::PeekChildCount() > 0) ListNode::GetRangeText(buffer, state, nullptr, nullptr);
    });
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Editing ----------------------------------------------------------------------------------------

std::uint16_t CellListNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                           DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                           AttrChain** outPosition, std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    if (sealed_) {
        // Under the seal, 1 means that the request ends here and 0 leaves it to the caller.
        switch (code) {
        case req::ReqInsertNode: return 1;
        case req::ReqModifyObject: {
            std::int32_t which = -1;
            if (kind_ == kKindTableCell && request.GetInteger(7, which) && (which == 0 || which == 1)) return 0;
            void* pointer = nullptr;
            if (request.GetPointer(1, pointer) && pointer) {
                // The request keeps what it holds: a list hands over its
                // children, any other node goes in as a copy.
                auto* node = static_cast<Element*>(pointer);
                std::unique_ptr<Element> copy = node->IsListKind() && dynamic_cast<ListNode*>(node) ? nullptr : node->Clone(context);
                // For a node that is no list, the clone passes into the cell's ownership, so the
                // unique_ptr must let go of it afterwards without deleting it.
                Unsealed([&] { SetChildren(copy ? copy.get() : node, context, 1); });
                (void)copy.release();
            }
            Unsealed([&] { SetRecordValueTree(0, 0, true); });
            if (modified) *modified = true;
            return 1;
        }
        case req::ReqPaste:
            if (outPosition) {
                // On pasting, the out-position slot carries the list of pasted nodes. The cell
                // consumes it: the list is deleted and the slot cleared, so the caller keeps no
                // dangling pointer.
                Element** list = ListInSlot(outPosition);
                delete *list;
                *list = nullptr;
            }
            return 1;
        case req::ReqProperties:
            if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
            return 1;
        default: return 0;
        }
    }
    // An empty table cell leaves the properties request to the caller; one with content ends it
    // here even if the container gave no answer.
    if (kind_ == kKindTableCell && code == req::ReqProperties && ListNode::PeekChildCount() == 0) return 0;
    const std::uint16_t answer = ListNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition,
                                                          flags);
    if (kind_ == kKindTableCell && code == req::ReqProperties && answer == 0) return 1;
    return answer;
}

std::uint32_t CellListNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                                TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                                std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    if (sealed_) return code == req::ReqInsertNode || code == req::ReqPaste ? 1 : 0;
    // A range over the whole cell concerns the cell as an object, so for these three requests the
    // content is not asked and the caller gets 0.
    if ((code == req::ReqProperties || code == req::ReqModifyObject || code == req::ReqQueryObjectKind) && AtStart(start) && end &&
        end->Index() == ListNode::PeekChildCount() && end->Next() == nullptr)
        return 0;
    const std::uint32_t answer = ListNode::ApplyRequestToRange(request, start, end, style, tagState, context, modified, outPosition, flags);
    // The low 16 bits hold the answer proper, so the test masks off the upper half.
    if (code == req::ReqProperties && (answer & 0xFFFF) == 0) return 1;
    return answer;
}

std::uint32_t CellListNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    // This walk and the two conversions below go through the seal, so sealed content is visited
    // and converted like open content.
    return Unsealed([&] { return ListNode::ForEachChildUntil(a, b, flags, context); });
}

bool CellListNode::ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force)
{
    return Unsealed([&] { return ListNode::ConvertToMath(context, replacement, force); });
}

bool CellListNode::ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force)
{
    return Unsealed([&] { return ListNode::ConvertToText(context, replacement, force); });
}
