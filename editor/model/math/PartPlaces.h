// Geometry of a structure whose parts stand at places of their own inside
// the node's box (fractions, radicals, fences, functions): the offset of a
// position, the box of a range and the hit test that hands a point to a
// part. A place is the part's left edge from the node's left edge and the
// raise of the part's baseline over the node's (negative below).
#pragma once

#include <cstdint>
#include <functional>

#include "Element.h"

class ListNode;

namespace partplaces {

// The part at an index and its place in the laid-out record; null for a
// missing part.
using PlaceOf = std::function<ListNode*(int index, DrawPoint& at)>;

// The point (x from the node's left edge, raise over its baseline) of a
// position on one of the node's parts: the part's place plus the offset
// of the inner position in the part.
DrawPoint PointOf(AttrChain* position, TextDrawState* state, const PlaceOf& place);

// The offset pair (x, raise) of a range over a node of the given width: both
// ends in one part, that part's own answer; in two parts, the difference of
// their points; an end alone, its point; a start alone, the rest of the
// node to its right and the drop back to the baseline; neither, the width.
void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to, std::int32_t width, const PlaceOf& place);

// The box of a range: in one part, the part's vertical box about its
// baseline and the part's own answer inside it; across parts, the whole
// node (its left edge found from boxFrom less the start's offset). The
// origin's y is the node's baseline, growing upwards.
bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                 TextDrawState* state, std::int32_t a, std::int32_t b, const Extent& box, const PlaceOf& place);

// Hands the point to the part at an index: the point is made relative to
// the part's place (a point left of the part counts as its start), the
// pen q moves by the place's x, and the part's answer is wrapped in a
// position on the node (the part's start or end when it has no answer).
// Null when the part is missing.
AttrChain* HitPart(Element* node, int index, HitPoint& point, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                   Extent* extent, const PlaceOf& place);

// The range under a point inside the part at an index: the part answers
// for the point made relative to its place (position: an inner position
// of the part's own, or null) and both of its positions are wrapped in
// positions on the node at the part's index. 0xFFFF when the part is
// missing.
std::uint16_t NearOffsetInPart(Element* node, int index, HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a,
                               std::int32_t b, AttrChain** before, AttrChain** after, const PlaceOf& place);

// No part takes the point: the caller places the caret before the node (x
// made negative) for a point in its left half, else past it (q moves by the
// width).
void MissNode(HitPoint& point, std::int32_t width, std::int32_t& q);

}  // namespace partplaces
