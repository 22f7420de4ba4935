/*
 * Shared behaviour of a node built from a fixed number of owned parts, numbered from 1 but stored
 * from slot 0, where a slot may be empty. PlaceOnLine lays the parts out into a record for a
 * device key; hit tests, offsets and boxes later read that record through PartPlace and give up
 * when FindRecord has none. Replacing, taking or editing a part clears the valid mark so that
 * layout is done again. Caret and editing calls peel one level off a position and pass the rest to
 * the part it names.
 */
#include "math/PartsNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "LineLayout.h"
#include "TextDrawState.h"
#include "math/MathParts.h"
#include "math/PartPlaces.h"

PartsNode::PartsNode(const PartsNode& other, DocumentContext* context) : Element(other), count_(other.count_)
{
    // The parts are cloned rather than shared, since each node owns its own.
    for (int i = 0; i < count_; ++i)
        parts_[static_cast<size_t>(i)] = mathparts::ClonePart(other.parts_[static_cast<size_t>(i)].get(), context);
}

void PartsNode::SetPart(int index, std::unique_ptr<ListNode> part)
{
    // A part offered for an index outside 1 to count_ is destroyed with the parameter, and the
    // node stays as it was.
    if (index < 1 || index > count_) return;
    parts_[static_cast<size_t>(index - 1)] = std::move(part);
    SetRecordValueTree(0, 0, false);
}

std::unique_ptr<ListNode> PartsNode::TakePart(int index)
{
    if (index < 1 || index > count_) return nullptr;
    // The slot becomes null but count_ stays, so the other parts keep their numbers; this is why
    // loops over the parts test for null.
    SetRecordValueTree(0, 0, false);
    return std::move(parts_[static_cast<size_t>(index - 1)]);
}

bool PartsNode::IsEmpty() const
{
    for (int i = 1; i <= count_; ++i) {
        if (Part(i) && !Part(i)->IsEmpty()) return false;
    }
    return true;
}

AttrChain* PartsNode::NewPosition(std::int32_t a)
{
    const int index = FirstPart();
    ListNode* part = Part(index);
    if (!part) return nullptr;
    auto* position = new AttrChain(this, index);
    position->SetNext(part->NewPosition(a));
    return position;
}

AttrChain* PartsNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    // Answers just the plain start or end request. Either way the position lies in the first part,
    // so the end given here is that part's end, not the end of the last part.
    if (a || b) return nullptr;
    const int index = FirstPart();
    ListNode* part = Part(index);
    if (!part) return nullptr;
    auto* position = new AttrChain(this, index);
    position->SetNext(part->CreatePosition(atStart, 0, 0));
    return position;
}

std::int32_t PartsNode::RangeDepth(AttrChain* start, AttrChain* end)
{
    // A range inside one part is measured there, plus one for this level. Otherwise the deepest
    // part decides: parts of depth 1 and 3 give 4.
    if (start && end && start->Index() == end->Index()) {
        if (Element* part = Part(start->Index())) return part->RangeDepth(start->Next(), end->Next()) + 1;
    }
    std::int32_t depth = 0;
    for (int i = 1; i <= count_; ++i) {
        if (Part(i)) depth = std::max(depth, Part(i)->RangeDepth(nullptr, nullptr));
    }
    return depth + 1;
}

void PartsNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    SetRecordValue(key, valid);
    // A shallow call stops at this node's own record and leaves the parts' marks alone.
    if (!deep) return;
    for (int i = 1; i <= count_; ++i) {
        if (Part(i)) Part(i)->SetRecordValueTree(key, valid, deep);
    }
}

int PartsNode::NextPart(int index, bool forward) const
{
    // Reading order: FirstPart, then the remaining parts by number.
    int order[kMaxParts] = {};
    int n = 0;
    // With three parts and FirstPart 2 the order is 2, 1, 3, so going forward from 1 gives 3 and
    // going back gives 2.
    order[n++] = FirstPart();
    for (int i = 1; i <= count_; ++i) {
        if (i != FirstPart()) order[n++] = i;
    }
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (order[i] == index) at = i;
    }
    // An index not in the order leaves at as -1, so a forward search begins with the first part
    // and a backward one finds nothing. Missing parts are stepped over, and 0 means that no part
    // is left.
    for (int i = at + (forward ? 1 : -1); i >= 0 && i < n; i += forward ? 1 : -1) {
        if (index == 0 && !forward) break;
        if (Part(order[i])) return order[i];
    }
    return 0;
}

bool PartsNode::StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b)
{
    if (!position) return false;
    auto enter = [&](int index) -> bool {
        ListNode* part = Part(index);
        if (!part) return false;
        // Going forward enters a part at its start, going backward at its end.
        AttrChain* inner = part->CreatePosition(forward ? 1 : 0, 0, 0);
        AttrChain::Enter(*position, this, index, inner);
        return true;
    };
    AttrChain* level = *position;
    if (!level) {
        // Entering from outside: the first part from the start, the last
        // one in reading order from the end.
        int index = 0;
        if (forward) {
            index = Part(FirstPart()) ? FirstPart() : NextPart(FirstPart(), true);
        } else {
            // Follows the reading order to its end and keeps the last part that exists.
            for (int i = FirstPart(); i; i = NextPart(i, true)) index = Part(i) ? i : index;
        }
        return index != 0 && enter(index);
    }
    const int index = level->Index();
    if (ListNode* part = Part(index)) {
        // The inner position is detached so that the part can replace it through the pointer. It
        // is linked back on success and deleted otherwise, so when no further part follows, the
        // caller gets false and a level without an inner position.
        AttrChain* inner = level->TakeNext();
        if (part->StepCharacter(&inner, context, forward, b) && inner) {
            level->SetNext(inner);
            return true;
        }
        delete inner;
    }
    const int next = NextPart(index, forward);
    return next != 0 && enter(next);
}

bool PartsNode::PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace,
                           bool destroyReplaced, bool keepSource)
{
    ListNode* part = Part(InsertPart());
    return part && part->PlaceNodes(node, index, context, position, mode, replace, destroyReplaced, keepSource);
}

bool PartsNode::InsertChild(Element* node, int index, DocumentContext* context)
{
    // A child is accepted just while all parts are empty; PlaceNodes has no such condition.
    if (!IsEmpty()) return false;
    ListNode* part = Part(InsertPart());
    return part && part->InsertChild(node, index, context);
}

void PartsNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                            void* extra)
{
    KeyedRecord* record = GetRecord(key);
    // The extent carries the neighbours' classes in and this node's size and class out, so both
    // classes must be read before Set overwrites them at the end. A null extent counts as class 0
    // on both sides.
    const std::int32_t before = extent ? extent->code : 0;
    const std::int32_t after = extent ? static_cast<std::int32_t>(extent->reserved) : 0;
    // A valid record is reused if the style and both neighbour classes are unchanged, because all
    // three are passed to Layout and can alter its result.
    if (record->valid && style == Argument() && before == prevClass_ && after == nextClass_) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        prevClass_ = before;
        nextClass_ = after;
        Layout(*record, drawState, style, before, after, extra);
        SetRecordValueTree(key, 1, false);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(record->extent, 0, AtomClass(), 0);
}

Extent PartsNode::LayoutPart(int index, TextDrawState* state, std::uint16_t style, void* extra)
{
    Extent e;
    ListNode* part = Part(index);
    // A missing part or a null state gives a default extent, so callers need not test for the part
    // first.
    if (!part || !state) return e;
    // The part gets a line state of its own, which keeps its widths out of the line that the node
    // stands on.
    LineState line;
    line.Init();
    part->PlaceOnLine(state->Key(), state, style, nullptr, &line, extra);
    part->GetExtent(e, state->Key());
    return e;
}

void PartsNode::DrawPart(int index, TextDrawState* state, std::int32_t x, std::int32_t y)
{
    ListNode* part = Part(index);
    if (!part || !state) return;
    DrawPoint at{x, y};
    // Fresh counters for each part, so drawing one does not use up the skip and room of the node's
    // caller.
    std::int32_t skip = 0, room = part->RecordValue(state->Key());
    part->Draw(state, at, nullptr, skip, room);
}

std::uint16_t PartsNode::PassToPart(EngineRequest& request, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                    TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags)
{
    if (!position) return 0;
    ListNode* part = Part(position->Index());
    if (!part) return 0;
    // A local flag catches the part's change even when modified is null or was already true, so
    // the node's record is invalidated exactly when this request changed something.
    bool changed = false;
    const std::uint16_t answer = part->ApplyRequestAt(request, position->Next() ? 3 : 2, position->Next(), ChildStyle(style), context,
                                                      tagState, &changed, a, outPosition, flags);
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

void PartsNode::MoveCaretTo(AttrChain* position, int index, bool atEnd)
{
    ListNode* part = Part(index);
    if (!position || !part) return;
    // The old inner position belongs to the former part, so it goes before the index changes. The
    // head itself is reused, which keeps the caller's pointer usable.
    position->DropNext();
    position->SetIndex(index);
    position->SetNext(part->CreatePosition(atEnd ? 0 : 1, 0, 0));
}

void AdvancePen(DrawPoint& origin, std::int32_t& skip, std::int32_t& room, std::int32_t width)
{
    origin.x += width;
    // With room 100, skip 5 and width 30, room becomes 75 and skip 0.
    room += skip - width;
    skip = 0;
}

AttrChain* PartsNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                                        Extent* extent)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return nullptr;
    const int index = HitPart(*record, state, point);
    const auto place = [this, record](int i, DrawPoint& at) { return PartPlace(*record, i, at); };
    // Index 0 means that no part was hit. An index whose part is missing also ends in MissNode,
    // with q still untouched because HitPart moves it after finding the part.
    if (AttrChain* position = index ? partplaces::HitPart(this, index, point, state, a, b, q, extent, place) : nullptr) return position;
    partplaces::MissNode(point, record->extent.width, q);
    return nullptr;
}

std::uint16_t PartsNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                             AttrChain** before, AttrChain** after)
{
    const KeyedRecord* record = FindRecord(key);
    if (!record) return 0xFFFF;
    // A position with an inner link fixes the part; otherwise NearPart picks one from the point.
    const bool inside = position && position->Next();
    const int index = inside ? position->Index() : NearPart(*record, key, point);
    if (index < 1 || index > count_) return 0xFFFF;
    const auto place = [this, record](int i, DrawPoint& at) { return PartPlace(*record, i, at); };
    return partplaces::NearOffsetInPart(this, index, point, inside ? position->Next() : nullptr, key, a, b, before, after, place);
}

void PartsNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to)
{
    // Cleared first, so a node without a record for the key reports a zero pair.
    out = OffsetPair{};
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return;
    const auto place = [this, record](int i, DrawPoint& at) { return PartPlace(*record, i, at); };
    partplaces::RangeOffset(out, state, from, to, record->extent.width, place);
}

bool PartsNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                            PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    // Without a record there are no places to measure from, so out is left untouched and false is
    // returned.
    if (!record) return false;
    const auto place = [this, record](int i, DrawPoint& at) { return PartPlace(*record, i, at); };
    return partplaces::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b, record->extent, place);
}
