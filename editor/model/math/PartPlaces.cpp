/*
 * Translates between positions on a node with several parts and coordinates in its box, asking the
 * caller's PlaceOf for the part at an index and where it stands. A position is a chain: its head
 * holds the part's index and Next() the position inside that part. Each function takes off one
 * level, shifts by the part's place and lets the part answer; the hit tests then wrap the answer
 * in a new head.
 */
#include "math/PartPlaces.h"

#include <algorithm>
#include <utility>

#include "AttrChain.h"
#include "ListNode.h"
#include "TextDrawState.h"

namespace partplaces {

DrawPoint PointOf(AttrChain* position, TextDrawState* state, const PlaceOf& place)
{
    DrawPoint at{0, 0};
    if (!position) return at;
    ListNode* part = place(position->Index(), at);
    // A position without an inner link stands for the part itself, so the part's place is already
    // the full answer.
    if (!part || !position->Next()) return at;
    OffsetPair inner;
    part->RangeOffset(inner, state, nullptr, position->Next());
    return DrawPoint{at.x + inner.first, at.y + inner.second};
}

void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to, std::int32_t width, const PlaceOf& place)
{
    out = OffsetPair{};
    // Both ends share the part's place, which would cancel out in a difference, so the part's own
    // pair is returned unshifted.
    if (from && to && from->Index() == to->Index() && from->Next() && to->Next()) {
        DrawPoint at;
        if (ListNode* part = place(from->Index(), at)) part->RangeOffset(out, state, from->Next(), to->Next());
        return;
    }
    if (from && to) {
        const DrawPoint a = PointOf(from, state, place);
        const DrawPoint b = PointOf(to, state, place);
        out.first = b.x - a.x;
        out.second = b.y - a.y;
    } else if (to) {
        const DrawPoint b = PointOf(to, state, place);
        out.first = b.x;
        out.second = b.y;
    } else if (from) {
        const DrawPoint a = PointOf(from, state, place);
        // With width 100 and a start at x 30, raised by 12, the pair is (70, -12).
        out.first = width - a.x;
        out.second = -a.y;
    } else {
        out.first = width;
    }
}

bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                 TextDrawState* state, std::int32_t a, std::int32_t b, const Extent& box, const PlaceOf& place)
{
    if (from && to && from->Index() == to->Index()) {
        DrawPoint at;
        if (ListNode* part = place(from->Index(), at)) {
            Extent e;
            part->GetExtent(e, state ? state->Key() : 0);
            // Just the raise is applied; the horizontal edges come from boxFrom and boxTo, which
            // the caller has already worked out.
            const DrawPoint partOrigin{origin.x, origin.y + at.y};
            out.top = partOrigin.y + e.height;
            out.bottom = partOrigin.y - e.depth;
            out.left = boxFrom;
            out.right = boxTo;
            out.point = partOrigin;
            if (from->Next() && to->Next()) part->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, partOrigin, out, state, a, b);
            return true;
        }
    }
    // Across the parts the whole node is marked.
    OffsetPair lead;
    // With boxFrom 250, a start 30 into the node and width 100, the box runs from 220 to 320.
    // Without a start this call yields the full width, which the next line ignores.
    RangeOffset(lead, state, nullptr, from, box.width, place);
    out.left = boxFrom - (from ? lead.first : 0);
    out.right = out.left + box.width;
    out.top = origin.y + box.height;
    out.bottom = origin.y - box.depth;
    out.point = origin;
    return true;
}

AttrChain* HitPart(Element* node, int index, HitPoint& point, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                   Extent* extent, const PlaceOf& place)
{
    DrawPoint at;
    ListNode* part = place(index, at);
    if (!part) return nullptr;
    HitPoint inner{std::max<std::int32_t>(point.x - at.x, 0), point.y - at.y};
    q += at.x;
    AttrChain* sub = part->PositionFromPoint(inner, nullptr, state, a, b, q, extent);
    // The x was clamped to zero or more above, so a negative value here was set by the part during
    // its call, as MissNode does, and asks for the part's start.
    if (!sub) sub = part->CreatePosition(inner.x < 0 ? 1 : 0, 0, 0);
    auto* position = new AttrChain(node, index);
    position->SetNext(sub);
    return position;
}

std::uint16_t NearOffsetInPart(Element* node, int index, HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a,
                               std::int32_t b, AttrChain** before, AttrChain** after, const PlaceOf& place)
{
    DrawPoint at;
    ListNode* part = place(index, at);
    if (!part) return 0xFFFF;
    HitPoint inner{point.x - at.x, point.y - at.y};
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = part->PositionsNearOffset(inner, position, key, node->ChildStyle(static_cast<std::uint16_t>(a)), b,
                                                           &innerBefore, &innerAfter);
    point.x = inner.x + at.x;
    for (auto [slot, sub] : {std::pair{before, innerBefore}, std::pair{after, innerAfter}}) {
        if (!sub) continue;
        // Either slot may be null; the inner position then has no taker and is deleted here.
        if (!slot) {
            delete sub;
            continue;
        }
        auto* wrapped = new AttrChain(node, index);
        wrapped->SetNext(sub);
        *slot = wrapped;
    }
    return answer;
}

void MissNode(HitPoint& point, std::int32_t width, std::int32_t& q)
{
    // With width 10, x 3 becomes -7 and q stays, while x 5 keeps its value and q grows by 10.
    if (point.x >= width / 2) {
        q += width;
    } else {
        point.x -= width;
    }
}

}  // namespace partplaces
