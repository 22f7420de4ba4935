// The container's positions and ranges: making positions and moving them one
// caret step or one character at a time, trimming and measuring ranges,
// finding the position under a point, the questions asked of the node next
// to a position, and the searches for nodes.
//
// Every operation follows one pattern: a position that continues into a
// child (it has a sub-position) hands the work to that child; otherwise the
// container works on its own caret places, the boundaries between children.
// Positions that name missing children (stale or made up) are refused or
// treated as ending at the container's edge; nothing here trusts an index.
#include "ListNodePositions.h"

#include <algorithm>
#include <cstdint>

#include "AttrChain.h"
#include "ListNode.h"
#include "ListNodeLayout.h"
#include "OptionSlots.h"
#include "TextDrawState.h"

namespace {

// A position whose index lies outside the node's places 0..count names no
// boundary at all; the operations that walk from it refuse it.
bool OutOfRange(const AttrChain* position, const Element& node)
{
    return position && (position->Index() < 0 || position->Index() > node.PeekChildCount());
}

SpanMatcher& InstalledSpanMatcher()
{
    static SpanMatcher matcher = nullptr;
    return matcher;
}

DeviceKey KeyOf(const TextDrawState* state) { return state ? state->Key() : 0; }

AttrChain* SubOf(const AttrChain* position) { return position ? position->Next() : nullptr; }

// Both ends lie inside the same child.
bool SameChild(const AttrChain* from, const AttrChain* to)
{
    return from && to && from->Next() && to->Next() && from->Index() == to->Index();
}

// A new position (node, index) with sub as its sub-position (taken over).
AttrChain* PositionWithSub(Element* node, std::int32_t index, AttrChain* sub = nullptr)
{
    auto* position = new AttrChain(node, index);
    if (sub) position->SetNext(sub);
    return position;
}

// The children a range touches: from the child holding the start (or the
// one after a start boundary) to the child holding or before the end.
struct ChildSpan {
    int first = 1;
    int last = 0;
};

ChildSpan SpanOf(const AttrChain* from, const AttrChain* to, int count)
{
    ChildSpan span;
    span.first = from ? from->Index() + (from->Next() ? 0 : 1) : 1;
    span.last = to ? to->Index() : count;
    span.first = std::max(span.first, 1);
    span.last = std::min(span.last, count);
    return span;
}

// The part of a range end that lies in child i (null when the end does not
// continue into that child).
AttrChain* PartIn(const AttrChain* end, int i) { return (end && end->Next() && end->Index() == i) ? end->Next() : nullptr; }

// The kind of the leaf a node ends (begins) with, the node's own kind for a
// leaf or an empty list.
std::int32_t EdgeLeafKind(Element* node, bool last)
{
    if (!node) return 0;
    Element* leaf = last ? node->LastLeaf() : node->FirstLeaf();
    return leaf ? leaf->Kind() : node->Kind();
}

bool IsWholeLeafBreakKind(std::int32_t kind)
{
    switch (kind) {
    case kKindWord:
    case kKindSpecChar:
    case kKindTexButton:
    case kKindFrame:
    case kKindGeoSpace:
    case kKindSpace: return true;
    default: return false;
    }
}

constexpr std::uint16_t kNoBreak = 0xFFFF;

}  // namespace

SpanMatcher SetSpanMatcher(SpanMatcher matcher)
{
    SpanMatcher previous = InstalledSpanMatcher();
    InstalledSpanMatcher() = matcher;
    return previous;
}

// ---- Making and moving positions -------------------------------------------------------------------

AttrChain* ListNode::CreatePosition(std::int32_t where, std::int32_t, std::int32_t)
{
    return new AttrChain(this, where == 1 ? 0 : PeekChildCount());
}

AttrChain* ListNode::NewPosition(std::int32_t) { return new AttrChain(this, 0); }

bool ListNode::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (!position || !*position || OutOfRange(*position, *this)) return false;
    AttrChain* level = *position;
    const bool backward = direction == 1;

    if (level->Next()) {
        // Inside a child: the child moves first; when it is at its own edge
        // the caret leaves it, to the place before (backward) or after it.
        Element* child = ChildAt(level->Index());
        AttrChain* sub = level->TakeNext();
        const bool moved = child && child->MovePosition(&sub, direction, a, b, c);
        if (moved && sub) {
            level->SetNext(sub);
            return true;
        }
        delete sub;
        if (!child) return false;
        if (backward) level->SetIndex(level->Index() - 1);
        return IsValidIndex(level->Index());
    }

    const std::int32_t target = backward ? level->Index() : level->Index() + 1;
    // The caret never passes a paragraph's end item.
    if (!backward && kind_ == kKindPara && target >= PeekChildCount()) return false;
    Element* child = target >= 1 ? ChildAt(target) : nullptr;
    if (!child) {
        // The step would leave the container; the caller takes over.
        level->SetIndex(target);
        return false;
    }
    level->SetIndex(target);
    if (AttrChain* inner = child->CreatePosition(backward ? 2 : 1, a, b)) {
        level->SetNext(inner);
        return true;
    }
    // A child without inner places is stepped over whole.
    if (backward) level->SetIndex(target - 1);
    return IsValidIndex(level->Index());
}

void ListNode::ReleasePositions(AttrChain** start, AttrChain** end)
{
    AttrChain* from = start ? *start : nullptr;
    AttrChain* to = end ? *end : nullptr;

    if (from && from->Next()) {
        const std::int32_t n = from->Index();
        Element* child = ChildAt(n);
        // The end's part in the same child: its own sub-position, or the
        // level further down its chain that continues into that child.
        AttrChain* holder = nullptr;
        for (AttrChain* level = to; child && level && level->Next(); level = level->Next()) {
            if (level->Next()->Node() == child) {
                holder = level;
                break;
            }
        }
        AttrChain* startPart = from->TakeNext();
        AttrChain* endPart = holder ? holder->TakeNext() : nullptr;
        if (child) {
            child->ReleasePositions(&startPart, &endPart);
        } else {
            delete startPart;
            startPart = nullptr;
            delete endPart;
            endPart = nullptr;
        }
        if (startPart) {
            from->SetNext(startPart);
        } else if (IsValidIndex(n - 1)) {
            from->SetIndex(n - 1);
        } else {
            delete from;
            *start = nullptr;
        }
        if (holder) {
            if (endPart) {
                holder->SetNext(endPart);
            } else if (holder == to && !IsValidIndex(to->Index())) {
                delete to;
                *end = nullptr;
            }
            return;
        }
        // An end inside another child is trimmed as well (below).
    }

    if (to && to->Next()) {
        Element* child = ChildAt(to->Index());
        AttrChain* endPart = to->TakeNext();
        AttrChain* noStart = nullptr;
        if (child) {
            child->ReleasePositions(&noStart, &endPart);
        } else {
            delete endPart;
            endPart = nullptr;
        }
        delete noStart;
        if (endPart) {
            to->SetNext(endPart);
        } else if (!IsValidIndex(to->Index())) {
            delete to;
            *end = nullptr;
        }
    }
}

bool ListNode::StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t value)
{
    if (!position || OutOfRange(*position, *this)) return false;
    AttrChain* level = *position;

    if (forward) {
        if (!level) {
            Element* first = ChildAt(1);
            AttrChain* inner = nullptr;
            if (first && !first->StepCharacter(&inner, context, true, value)) {
                delete inner;
                inner = nullptr;
            }
            if (!inner && !IsValidIndex(1)) return false;
            *position = PositionWithSub(this, 1, inner);
            return true;
        }
        const std::int32_t c = level->Next() ? level->Index() : level->Index() + 1;
        Element* child = c >= 1 ? ChildAt(c) : nullptr;
        AttrChain* inner = level->TakeNext();
        if (child && child->StepCharacter(&inner, context, true, value) && inner) {
            level->SetIndex(c);
            level->SetNext(inner);
            return true;
        }
        delete inner;
        // Past the child (past the end when there was none).
        level->SetIndex(c);
        return IsValidIndex(c);
    }

    const int count = ChildCount();
    const std::int32_t c = level ? level->Index() : count;
    Element* child = c >= 1 ? ChildAt(c) : nullptr;
    AttrChain* inner = level ? level->TakeNext() : nullptr;
    if (child) {
        AttrChain* stepped = inner ? AttrChain::Clone(inner) : nullptr;
        if (child->StepCharacter(&stepped, context, false, value) && stepped) {
            delete inner;
            if (!level) {
                *position = PositionWithSub(this, c, stepped);
            } else {
                level->SetIndex(c);
                level->SetNext(stepped);
            }
            return true;
        }
        delete stepped;
    }
    if (child && IsValidIndex(c - 1)) {
        delete inner;
        if (!level) {
            *position = PositionWithSub(this, c - 1);
        } else {
            level->SetIndex(c - 1);
        }
        return true;
    }
    // At the start already: the position stays as it was.
    if (level && inner) level->SetNext(inner);
    return false;
}

// ---- Range queries -------------------------------------------------------------------------------------

bool ListNode::IsSingleItemRange(AttrChain* from, AttrChain* to)
{
    const std::int64_t a = from ? std::int64_t{from->Index()} - (from->Next() ? 1 : 0) : 0;
    const std::int64_t b = to ? std::int64_t{to->Index()} : std::int64_t{PeekChildCount()};
    if (b != a + 1) return false;
    Element* child = b >= 1 ? ChildAt(static_cast<int>(b)) : nullptr;
    if (!child) return true;
    return child->IsSingleItemRange(PartIn(from, static_cast<int>(b)), SubOf(to));
}

std::int32_t ListNode::RangeDepth(AttrChain* from, AttrChain* to)
{
    const std::int32_t own = IsGroupKind() ? 2 : 1;
    if (SameChild(from, to)) {
        Element* child = ChildAt(from->Index());
        return child ? child->RangeDepth(from->Next(), to->Next()) + own : own;
    }
    std::int32_t deepest = 0;
    const ChildSpan span = SpanOf(from, to, ChildCount());
    for (int i = span.first; i <= span.last; ++i) {
        if (Element* child = ChildAt(i)) deepest = std::max(deepest, child->RangeDepth(PartIn(from, i), PartIn(to, i)));
    }
    return own + deepest;
}

std::int32_t ListNode::RangeItemCount(AttrChain* from, AttrChain* to)
{
    if (from && to && from->Index() == to->Index() && !from->Next() && !to->Next()) return 0;
    if (SameChild(from, to)) {
        Element* child = ChildAt(from->Index());
        return child ? child->RangeItemCount(from->Next(), to->Next()) : 0;
    }
    std::int32_t total = 0;
    const ChildSpan span = SpanOf(from, to, ChildCount());
    for (int i = span.first; i <= span.last; ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        AttrChain* startPart = PartIn(from, i);
        AttrChain* endPart = PartIn(to, i);
        total += (startPart || endPart) ? child->RangeItemCount(startPart, endPart) : 1;
    }
    return total;
}

bool ListNode::RangeContainsKind(std::int32_t kind, AttrChain* from, AttrChain* to, bool flag)
{
    if (kind_ == kind) return true;
    const ChildSpan span = SpanOf(from, to, ChildCount());
    for (int i = span.first; i <= span.last; ++i) {
        Element* child = ChildAt(i);
        if (child && child->RangeContainsKind(kind, PartIn(from, i), PartIn(to, i), flag)) return true;
    }
    return false;
}

bool ListNode::RangeRecordsFlagged(AttrChain* from, AttrChain* to, DeviceKey key)
{
    if (SameChild(from, to)) {
        Element* child = ChildAt(from->Index());
        return !child || child->RangeRecordsFlagged(from->Next(), to->Next(), key);
    }
    const int count = ChildCount();
    if (from && from->Next() && to) {
        Element* child = ChildAt(from->Index());
        if (child && !child->RangeRecordsFlagged(from->Next(), nullptr, key)) return false;
    }
    const int first = std::max(from ? from->Index() + 1 : 1, 1);
    int last = to ? to->Index() : count;
    if (to && to->Next()) --last;
    last = std::min(last, count);
    for (int i = first; i <= last; ++i) {
        Element* child = ChildAt(i);
        if (child && !child->TestRecordTree(key, true)) return false;
    }
    if (to && to->Next()) {
        Element* child = ChildAt(to->Index());
        if (child && !child->RangeRecordsFlagged(nullptr, to->Next(), key)) return false;
    }
    return true;
}

namespace {
// Caret measures and hit tests inside a part of a formula measure its text
// in the part's own font (smaller in a root's index or a script), as its
// layout did; else the font left by whatever was measured last is used.
void SelectPartFont(ListNode* list, std::uint16_t style, TextDrawState* state)
{
    if (state && StyleMathStyle(style) != 0) MathLayout::SelectNodeFont(list, state, ListFontStyle(*list, style), 1);
}
}  // namespace

void ListNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to)
{
    const DeviceKey key = KeyOf(state);
    out = OffsetPair{};
    if (!head_) {
        // An empty part shows a box; a caret in it stands in its middle.
        out.first = RecordValue(key) / 2;
        return;
    }
    SelectPartFont(this, argument_, state);
    const ChildSpan span = SpanOf(from, to, ChildCount());
    bool endReported = false;
    for (int i = span.first; i <= span.last; ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        AttrChain* startPart = PartIn(from, i);
        AttrChain* endPart = PartIn(to, i);
        if (!startPart && !endPart) {
            out.first += child->RecordValue(key);
            continue;
        }
        OffsetPair part;
        child->RangeOffset(part, state, startPart, endPart);
        out.first += part.first;
        // The second measure comes from the end child when it reports one.
        if (endPart || !endReported) out.second = part.second;
        if (endPart) endReported = true;
    }
}

std::int32_t ListNode::OffsetInRange(AttrChain* position, std::int32_t& x, std::int32_t side, TextDrawState* state, std::uint16_t style,
                                     std::int32_t flag)
{
    if (position && position->Next()) {
        SelectPartFont(this, argument_, state);
        if (Element* child = ChildAt(position->Index()))
            return child->OffsetInRange(position->Next(), x, side, state, ChildStyle(style), flag);
        return x;
    }
    if (!head_) {
        const std::int32_t half = RecordValue(KeyOf(state)) / 2;
        x = side == 1 ? x + half : x - half;
    }
    return x;
}

bool ListNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                           PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    SelectPartFont(this, argument_, state);
    if (SameChild(from, to)) {
        if (Element* child = ChildAt(from->Index()))
            return child->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, origin, out, state, a, b);
    }
    const std::uint16_t style = ChildStyle(argument_);
    out.left = boxFrom;
    if (from && from->Next()) {
        if (Element* child = ChildAt(from->Index())) {
            std::int32_t x = boxFrom;
            out.left = child->OffsetInRange(from->Next(), x, 2, state, style, 0);
        }
    }
    out.right = boxTo;
    if (to && to->Next()) {
        if (Element* child = ChildAt(to->Index())) {
            std::int32_t x = boxTo;
            out.right = child->OffsetInRange(to->Next(), x, 1, state, style, 0);
        }
    }
    return true;
}

AttrChain* ListNode::PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                       std::int32_t& q, Extent* extent)
{
    std::int32_t& x = point.x;
    if (OutOfRange(position, *this)) return nullptr;
    const DeviceKey key = KeyOf(state);
    const bool extentEmpty = extent && *extent == Extent{};
    if (!head_) {
        q += RecordValue(key) / 2;
        if (extentEmpty) GetExtent(*extent, key);
        return new AttrChain(this, 0);
    }

    SelectPartFont(this, argument_, state);
    int start = 1;
    if (position) {
        start = std::max(position->Index() + 1, 1);
        if (position->Next()) {
            const std::int32_t index = position->Index();
            Element* child = index >= 1 ? ChildAt(index) : nullptr;
            if (!child) return nullptr;  // a sub-position under no child
            {
                const std::int32_t x0 = x;
                const std::int32_t q0 = q;
                if (AttrChain* inner = child->PositionFromPoint(point, position->Next(), state, a, b, q, extent)) {
                    if (extentEmpty && *extent == Extent{} && IsPlainListKind() && kind_ != kKindPara) GetExtent(*extent, key);
                    return PositionWithSub(this, index, inner);
                }
                // The point lies past the child's part of the line: the
                // search goes on after it, less the width that part takes.
                OffsetPair rest;
                child->RangeOffset(rest, state, position->Next(), nullptr);
                x = x0 - rest.first;
                q = q0 + rest.first;
            }
        }
    }

    const int last = PeekChildCount() - (kind_ == kKindPara ? 1 : 0);
    int i = start;
    bool asked = false;
    AttrChain* inner = nullptr;
    for (; i <= last && x >= 0; ++i) {
        Element* child = ChildAt(i);
        if (!child) break;
        const std::int32_t width = child->RecordValue(key);
        if (width >= x) {
            inner = child->PositionFromPoint(point, nullptr, state, a, b, q, extent);
            asked = true;
            break;
        }
        q += width;
        x -= width;
    }
    // Past the last child, or left of the child just looked at: the place
    // before it.
    if (!inner && (!asked || x < 0)) --i;
    if (!inner && !IsValidIndex(i)) return nullptr;
    if (extentEmpty && *extent == Extent{} && IsPlainListKind() && kind_ != kKindPara) GetExtent(*extent, key);
    return PositionWithSub(this, i, inner);
}

bool ListNode::ApplyRangeMode(OptionSlots& slots, AttrChain* from, AttrChain* to)
{
    const ChildSpan span = SpanOf(from, to, ChildCount());
    if (span.first == span.last) {
        if (Element* child = ChildAt(span.first)) return child->ApplyRangeMode(slots, PartIn(from, span.first), PartIn(to, span.first));
    }
    slots.SetValue(0, (ChildStyle(argument_) & 2) ? 1 : 0);
    return IsMathKind();
}

bool ListNode::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    slots.SetValue(0, (ChildStyle(argument_) & 2) ? 1 : 0);
    if (!position) return IsMathKind();
    Element* child = position->Index() >= 1 ? ChildAt(position->Index()) : nullptr;
    if (!child) return IsMathKind();
    if (position->Next()) return child->ApplyPositionMode(slots, position->Next());
    return child->ApplyLeafMode(slots);
}

// ---- Edge queries ------------------------------------------------------------------------------------------

namespace {

// The child an edge query asks, and the sub-position it is asked with.
Element* EdgeChild(ListNode& list, AttrChain* position, std::int32_t direction, AttrChain** sub)
{
    *sub = nullptr;
    if (!position) return direction == 1 ? list.ChildAt(list.ChildCount()) : list.ChildAt(1);
    const std::int32_t index = position->Index();
    if (position->Next()) {
        *sub = position->Next();
        return index >= 1 ? list.ChildAt(index) : nullptr;
    }
    const std::int32_t i = direction == 1 ? index : index + 1;
    return i >= 1 ? list.ChildAt(i) : nullptr;
}

}  // namespace

bool ListNode::CanHoldPosition(AttrChain* position)
{
    AttrChain* sub = nullptr;
    Element* child = EdgeChild(*this, position, 1, &sub);
    return child ? child->CanHoldPosition(sub) : false;
}

bool ListNode::EdgeIsMath(AttrChain* position, std::int32_t direction, std::int32_t value)
{
    AttrChain* sub = nullptr;
    if (Element* child = EdgeChild(*this, position, direction, &sub)) return child->EdgeIsMath(sub, direction, value);
    return StyleMathStyle(ChildStyle(1)) != 0;
}

bool ListNode::EdgeFlag(AttrChain* position, std::int32_t direction)
{
    AttrChain* sub = nullptr;
    Element* child = EdgeChild(*this, position, direction, &sub);
    return child ? child->EdgeFlag(sub, direction) : false;
}

std::int32_t ListNode::EdgeCode(AttrChain* position, std::int32_t direction)
{
    AttrChain* sub = nullptr;
    Element* child = EdgeChild(*this, position, direction, &sub);
    return child ? child->EdgeCode(sub, direction) : 0;
}

bool ListNode::EdgeHasCode(AttrChain* position, std::int32_t code, std::int32_t direction)
{
    AttrChain* sub = nullptr;
    Element* child = EdgeChild(*this, position, direction, &sub);
    return child ? child->EdgeHasCode(sub, code, direction) : code == 0;
}

std::int32_t ListNode::DeleteAtEdge(AttrChain* position, std::int32_t direction)
{
    if (position && position->Next()) {
        Element* child = position->Index() >= 1 ? ChildAt(position->Index()) : nullptr;
        return child ? child->DeleteAtEdge(position->Next(), direction) : 0;
    }
    const int count = ChildCount();
    std::int32_t i = 0;
    if (!position) {
        i = direction == 1 ? count : 1;
    } else {
        i = direction == 1 ? position->Index() : position->Index() + 1;
    }
    Element* child = (i >= 1 && i <= count) ? ChildAt(i) : nullptr;
    if (!child) return 0;
    if (child->IsListKind() && child->DeleteAtEdge(nullptr, direction) != 0) return 1;
    // A paragraph keeps its end item: without it the paragraph is no longer
    // one.
    if (kind_ == kKindPara && i == count) return 0;
    if (!RemoveChild(i, true, false)) return 0;
    if (direction == 1 && position) position->SetIndex(i - 1);
    return 1;
}

// ---- Searching ----------------------------------------------------------------------------------------------

AttrChain* ListNode::FindTempItem(std::int32_t id, std::int32_t a, bool remove)
{
    const int count = ChildCount();
    for (int i = 1; i <= count; ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        // A temporary item carries its id as its item value.
        if (child->Kind() == kKindTempItem) {
            if (child->ItemValue(0) != id) continue;
            if (remove) RemoveChild(i, true, false);
            return new AttrChain(this, i);
        }
        if (AttrChain* found = child->FindTempItem(id, a, remove)) return PositionWithSub(this, i, found);
    }
    return nullptr;
}

AttrChain* ListNode::FindNode(AttrChain* from, const NodeMatcher& matcher, bool descend, std::int32_t before)
{
    if (!head_ || OutOfRange(from, *this)) return nullptr;
    int next = 1;
    if (from) {
        const std::int32_t index = from->Index();
        next = std::max(index + 1, 1);
        if (from->Next()) {
            Element* child = index >= 1 ? ChildAt(index) : nullptr;
            if (!child) return nullptr;  // a sub-position under no child
            if (AttrChain* found = child->FindNode(from->Next(), matcher, descend, before)) return PositionWithSub(this, index, found);
            if (!before && child->IsGroupKind()) return new AttrChain(this, index);
        }
    }
    const int count = ChildCount();
    for (int i = next; i <= count; ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        if (matcher.Matches(child) || matcher.MatchesText(child)) {
            const int at = before ? i - 1 : i;
            return IsValidIndex(at) ? new AttrChain(this, at) : nullptr;
        }
        if (descend || child->IsGroupKind()) {
            if (AttrChain* found = child->FindNode(nullptr, matcher, descend, before)) return PositionWithSub(this, i, found);
            if (child->ContainsMatch(matcher, descend)) return new AttrChain(this, i);
        }
    }
    return nullptr;
}

std::int32_t ListNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                   AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    if (!head_) return 2;
    if (flags & 2) mode = 0;
    if (mode == 1 || mode == 2) flags &= ~std::uint32_t{4};
    SpanMatcher matcher = InstalledSpanMatcher();
    if (!matcher) return 0;
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    if (!matcher(pattern, flags, mode, context, this, from, to, &start, &end)) {
        delete start;
        delete end;
        return 0;
    }
    if (outStart) {
        *outStart = start;
    } else {
        delete start;
    }
    if (outEnd) {
        *outEnd = end;
    } else {
        delete end;
    }
    return 2;
}

std::uint16_t ListNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                            AttrChain** before, AttrChain** after)
{
    if (OutOfRange(position, *this)) return kNoBreak;
    const int count = ChildCount();
    const int lastUsable = count - (kind_ == kKindPara ? 1 : 0);
    const bool group = IsGroupKind();
    auto give = [](AttrChain** slot, AttrChain* value) {
        if (slot) {
            *slot = value;
        } else {
            delete value;
        }
    };

    if (position && position->Next()) {
        const std::int32_t index = position->Index();
        Element* child = index >= 1 ? ChildAt(index) : nullptr;
        if (!child) return kNoBreak;
        AttrChain* innerBefore = nullptr;
        AttrChain* innerAfter = nullptr;
        const std::uint16_t answer = child->PositionsNearOffset(point, position->Next(), key, ChildStyle(a), b, &innerBefore, &innerAfter);
        if (innerBefore) give(before, PositionWithSub(this, index, innerBefore));
        if (innerAfter) {
            if (kind_ == kKindPara && index >= lastUsable) {
                delete innerAfter;
            } else {
                give(after, PositionWithSub(this, index, innerAfter));
            }
        }
        return answer;
    }

    const int start = position ? std::max(position->Index() + 1, 1) : 1;
    if (kind_ == kKindPara && start == 1) {
        Element* first = ChildAt(1);
        if (first && first->Kind() == kKindLeadin && first->RecordValue(key) >= point.x) {
            give(before, new AttrChain(this, 1));
            give(after, new AttrChain(this, 1));
            return 2;
        }
    }

    int i = start;
    Element* child = nullptr;
    for (; i <= lastUsable; ++i) {
        child = ChildAt(i);
        if (!child) return kNoBreak;
        const std::int32_t childWidth = child->RecordValue(key);
        if (childWidth >= point.x) break;
        point.x -= childWidth;
    }
    if (i > lastUsable || !child) return kNoBreak;

    if (IsWholeLeafBreakKind(child->Kind())) {
        if (!(group && i == 1) && IsValidIndex(i - 1)) give(before, new AttrChain(this, i - 1));
        if (!(group && i == lastUsable) && IsValidIndex(i)) give(after, new AttrChain(this, i));
        return (child->Kind() == kKindWord && child->ChildCount() > 1) ? 1 : 2;
    }

    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = child->PositionsNearOffset(point, nullptr, key, ChildStyle(a), b, &innerBefore, &innerAfter);
    if (answer == kNoBreak || answer == 0) {
        delete innerBefore;
        delete innerAfter;
        if (answer == 0) return 0;
        const bool beforeValid = IsValidIndex(i - 1);
        const bool afterValid = IsValidIndex(i);
        if (!beforeValid && !afterValid) return kNoBreak;
        if (beforeValid) give(before, new AttrChain(this, i - 1));
        if (afterValid) give(after, new AttrChain(this, i));
        return 2;
    }
    if (innerBefore) {
        give(before, PositionWithSub(this, i, innerBefore));
    } else if (!(group && i < 2) && IsValidIndex(i - 1)) {
        give(before, new AttrChain(this, i - 1));
    }
    if (innerAfter) give(after, PositionWithSub(this, i, innerAfter));
    return answer;
}

// ---- The selection-marking walk --------------------------------------------------------------------------

void ListNode::MarkRange(MarkRangeBlock& block)
{
    MarkWalkRecord* record = block.record;
    if (!record) return;
    constexpr std::uint8_t kActive = 1, kEndFound = 2, kStartFound = 4, kDone = 7;
    constexpr std::uint8_t kStartNotes = 16 | 32, kEndNotes = 64 | 128;
    auto drop = [](AttrChain*& position) {
        delete position;
        position = nullptr;
    };
    bool forward = block.direction != 1;

    // 1. Marking is already under way and this level may be passed whole.
    if ((record->state & kActive) && record->first == 0) {
        record->state |= forward ? kEndFound : kStartFound;
        drop(block.first);
        drop(block.second);
        return;
    }

    const int count = ChildCount();
    auto childOf = [&](const AttrChain* position, int none) {
        if (!position) return none;
        if (!forward) return static_cast<int>(position->Index());
        return static_cast<int>(position->Index()) + (position->Next() ? 0 : 1);
    };
    int startChild = 0;
    if (forward && (record->state & kActive)) {
        startChild = childOf(block.second, 1);
    } else {
        startChild = childOf(block.first, forward ? 1 : count);
    }
    const std::int32_t savedBefore = record->widthA;
    const std::int32_t savedAfter = record->widthB;
    record->widthA = 0;
    record->widthB = 0;

    // Sets an end from the child's part; dropped when the place is not one.
    auto place = [&](AttrChain*& end, int i, AttrChain* part, bool movingForward) {
        drop(end);
        const int index = part ? i : (movingForward ? i - 1 : i);
        if (!part && !IsValidIndex(index)) return;
        end = PositionWithSub(this, index, part);
    };

    auto walk = [&](int i, bool movingForward) {
        for (; i >= 1 && i <= count; i += movingForward ? 1 : -1) {
            if (!movingForward && (record->state & kStartFound)) break;
            if ((record->state & kDone) == kDone) break;
            if (movingForward && (record->state & kEndFound)) break;
            Element* child = ChildAt(i);
            if (!child) break;
            if ((record->state & kActive) || child->IsListKind()) {
                record->widthA = i > 1 ? EdgeLeafKind(PeekChild(i - 1), true) : savedBefore;
                record->widthB = i < count ? EdgeLeafKind(PeekChild(i + 1), false) : savedAfter;
            }
            MarkRangeBlock inner = block;
            inner.direction = movingForward ? 2 : 1;
            inner.first = (block.first && block.first->Next() && block.first->Index() == i) ? block.first->TakeNext() : nullptr;
            inner.second = (block.second && block.second->Next() && block.second->Index() == i) ? block.second->TakeNext() : nullptr;
            inner.style = ChildStyle(block.style);
            const std::uint8_t flagsBefore = record->state;
            child->MarkRange(inner);
            const std::uint8_t changed = flagsBefore ^ record->state;
            if (changed & (kActive | kStartFound)) {
                place(block.first, i, inner.first, movingForward);
                if (block.first) record->state &= ~kStartNotes;
            } else if (inner.first) {
                if (block.first && block.first->Index() == i) {
                    block.first->SetNext(inner.first);
                } else {
                    delete inner.first;
                }
            }
            if (changed & kEndFound) {
                place(block.second, i, inner.second, movingForward);
                if (block.second) record->state &= ~kEndNotes;
            } else if (inner.second) {
                if (block.second && block.second->Index() == i) {
                    block.second->SetNext(inner.second);
                } else {
                    delete inner.second;
                }
            }
        }
    };

    walk(startChild, forward);
    if (forward && (record->state & kDone) != kDone && (record->state & kActive) && !(record->state & kStartFound)) {
        // The end is known (or the children ran out): back to find the start.
        if (!(record->state & kEndFound)) drop(block.second);
        forward = false;
        walk(startChild, false);
    }

    // 5. What is still missing lies at this level's edges.
    if ((record->state & kActive) && (record->state & kDone) != kDone) {
        const bool atEdges = kind_ == kKindPara || record->first == 0;
        if (!(record->state & kEndFound) && atEdges) {
            record->state |= kEndFound;
            drop(block.second);
            if (IsValidIndex(count)) {
                block.second = new AttrChain(this, count);
            } else {
                record->state |= 128;
            }
        }
        if (!(record->state & kStartFound) && atEdges) {
            record->state |= kStartFound;
            drop(block.first);
            if (IsValidIndex(0)) {
                block.first = new AttrChain(this, 0);
            } else {
                record->state |= 16;
            }
        }
    }
}
