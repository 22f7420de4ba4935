/*
 * Models a pair of optional child lists, upper and lower, and the script node built on them, which
 * sits against the item before it. Laying out comes first: it places both lists, stores their
 * offsets and the base's measures in a record per device key, and drawing, hit testing and range
 * measuring then read that record and answer plainly when none is found. Positions are chains
 * whose first level names the part, 1 upper or 2 lower, and whose next level belongs to the list
 * inside. Edit requests go to the part that holds the position first and are handled at node level
 * when the part answers 0. Changes to the parts mark the node's record as not valid so that the
 * next placing lays it out again.
 */
#include "math/ScriptNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "MarkupText.h"
#include "SpecCharNode.h"
#include "math/MathParts.h"
#include "math/MathRequests.h"
#include "math/PartPlaces.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

// ---- PartPairNode ------------------------------------------------------------------------------------------

PartPairNode::PartPairNode(const PartPairNode& other, DocumentContext* context)
    : Element(other), upper_(mathparts::ClonePart(other.upper_.get(), context)), lower_(mathparts::ClonePart(other.lower_.get(), context))
{}

// The parts held before are destroyed by the assignment. Just this node's record is marked, since
// a list that moves in keeps whatever its own records say.
void PartPairNode::SetParts(std::unique_ptr<ListNode> upper, std::unique_ptr<ListNode> lower)
{
    upper_ = std::move(upper);
    lower_ = std::move(lower);
    SetRecordValueTree(0, 0, false);
}

// Index 0 or any index past 2 gives null, and so does a part that is absent. Callers lean on this:
// the child count is 2 even for a node with a single part, so a loop over the children must test
// the pointer.
Element* PartPairNode::PeekChild(int index) const
{
    return index == 1 ? static_cast<Element*>(upper_.get()) : index == 2 ? lower_.get() : nullptr;
}

bool PartPairNode::IsEmpty() const { return (!upper_ || upper_->IsEmpty()) && (!lower_ || lower_->IsEmpty()); }

// Two ends in the same part are measured inside that part, one level being added for this node.
// Ends in different parts, a missing end or an index without a part give the deeper of both lists
// plus one: depths 1 and 3 give 4.
std::int32_t PartPairNode::RangeDepth(AttrChain* start, AttrChain* end)
{
    if (start && end && start->Index() == end->Index()) {
        if (Element* part = PeekChild(start->Index())) return part->RangeDepth(start->Next(), end->Next()) + 1;
    }
    const std::int32_t a = lower_ ? lower_->RangeDepth(nullptr, nullptr) : 0;
    const std::int32_t b = upper_ ? upper_->RangeDepth(nullptr, nullptr) : 0;
    return 1 + std::max(a, b);
}

// The upper part is taken when there is one, whichever end is asked for; atStart just selects the
// end inside that part. A node without parts has no place for a caret and gives null. The caller
// owns the chain returned.
AttrChain* PartPairNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    if (a || b) return nullptr;
    const int index = upper_ ? 1 : (lower_ ? 2 : 0);
    if (index == 0) return nullptr;
    auto* position = new AttrChain(this, index);
    position->SetNext(PeekChild(index)->CreatePosition(atStart, 0, 0));
    return position;
}

AttrChain* PartPairNode::NewPosition(std::int32_t second)
{
    int index = second ? 2 : 1;
    // A script of one part opens at the part it has, whichever was asked
    // (a new subscript has no superscript: what is typed next goes into it).
    if (!PeekChild(index)) index = 3 - index;
    // With neither part present the flipped index finds nothing as well, hence this second test.
    Element* part = PeekChild(index);
    if (!part) return nullptr;
    auto* position = new AttrChain(this, index);
    position->SetNext(part->NewPosition(0));
    return position;
}

// The shallow form is enough after a change of the parts' arrangement; the deep form also reaches
// the records inside both lists.
void PartPairNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    SetRecordValue(key, valid);
    if (deep) {
        if (upper_) upper_->SetRecordValueTree(key, valid, deep);
        if (lower_) lower_->SetRecordValueTree(key, valid, deep);
    }
}

// Moving forward runs through the upper part and then the lower, moving backward the other way
// round. False tells the caller that no part is left in that direction.
bool PartPairNode::StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b)
{
    if (!position) return false;
    auto enter = [&](int index) -> bool {
        Element* part = PeekChild(index);
        if (!part) return false;
        // A forward move enters a part at its start, a backward move at its end.
        AttrChain* inner = part->CreatePosition(forward ? 1 : 0, 0, 0);
        AttrChain::Enter(*position, this, index, inner);
        return true;
    };
    AttrChain* level = *position;
    // Without a level the move comes from outside the node, so it takes the first part met in its
    // direction and falls back to the other when that one is absent.
    if (!level) return forward ? (enter(1) || enter(2)) : (enter(2) || enter(1));
    const int index = level->Index();
    Element* part = PeekChild(index);
    if (part) {
        // The inner chain is detached because the part may replace it while stepping. It is hung
        // back after a successful step; otherwise what remains is deleted here, since nothing else
        // owns it any more.
        AttrChain* inner = level->TakeNext();
        if (part->StepCharacter(&inner, context, forward, b) && inner) {
            level->SetNext(inner);
            return true;
        }
        delete inner;
    }
    // The next part in the direction of the move, entered at its near end.
    if (forward && index == 1) return enter(2);
    if (!forward && index == 2) return enter(1);
    return false;
}

// A missing part is taken over whole, which keeps the list and its children as they are. When both
// nodes have the part, the children move one by one and the emptied list is destroyed at the end
// of the call.
int PartPairNode::TakePartsOf(PartPairNode& other, DocumentContext* context)
{
    int last = 0;
    auto take = [&](std::unique_ptr<ListNode>& into, std::unique_ptr<ListNode> from, int index) {
        if (!from) return;
        if (!into) {
            into = std::move(from);
        } else {
            // Child 1 is taken each time because the removal moves the others down, and each goes
            // behind the last one here, so the order is kept. Three children joining a list of two
            // arrive at places 3, 4 and 5.
            while (from->ChildCount() > 0) {
                Element* child = from->ChildAt(1);
                if (!from->RemoveChild(1, false, false)) break;
                if (!into->InsertChild(child, into->ChildCount() + 1, context)) {
                    // The child has already left its old list and was not accepted by the new one,
                    // so it has no owner but this loop.
                    delete child;
                    break;
                }
            }
        }
        last = index;
    };
    // The lower part is taken second, so the result is 2 when both parts came over.
    take(upper_, other.TakeUpper(), 1);
    take(lower_, other.TakeLower(), 2);
    if (last) {
        SetRecordValueTree(0, 0, false);
        other.SetRecordValueTree(0, 0, false);
    }
    return last;
}

// The kind is tested besides the class, and an empty script is refused. The node whose parts were
// taken is not deleted here; it stays with its owner, without parts.
bool PartPairNode::AttachScripts(Element* node, DocumentContext* context)
{
    auto* script = dynamic_cast<ScriptNode*>(node);
    if (!script || script == this || script->Kind() != kKindScript || script->IsEmpty()) return false;
    return TakePartsOf(*script, context) != 0;
}

// Any index but 1 means the lower part. Records are not marked here, so a caller that needs to
// know whether a part was made must test PeekChild before the call.
ListNode* PartPairNode::EnsurePart(int index, DocumentContext* context)
{
    std::unique_ptr<ListNode>& part = index == 1 ? upper_ : lower_;
    if (!part) part = mathparts::NewPart(index == 1 ? kKindSuper : kKindSub, ChildStyle(Argument()), context);
    return part.get();
}

std::uint16_t PartPairNode::PassToPart(EngineRequest& request, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                       TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags)
{
    if (!position) return 0;
    Element* part = PeekChild(position->Index());
    if (!part) return 0;
    // The part sees where as 3 when the position goes on below it and as 2 when the position ends
    // at this level, and it gets the rest of the chain as its own position.
    const std::uint16_t answer = part->ApplyRequestAt(request, position->Next() ? 3 : 2, position->Next(), ChildStyle(style), context,
                                                      tagState, modified, a, outPosition, flags);
    // An answer other than 0 may mean that the part has a new size, and the offsets in this node's
    // record depend on that size.
    if (answer) SetRecordValueTree(0, 0, false);
    return answer;
}

namespace {}  // namespace

namespace {

// The factory type of a prime and its character.
constexpr std::int32_t kPrimeType = 8;
constexpr char16_t kPrimeChar = 0x2032;

// Slot 1 holds the apostrophe (as a word or an integer).
bool IsApostrophe(const EngineRequest& request)
{
    // Code 39 is the ASCII apostrophe. Each getter has its own variable, so a slot that fails as a
    // word can still match as an integer.
    std::uint32_t word = 0;
    std::int32_t value = 0;
    return (request.GetWord(1, word) && word == 39) || (request.GetInteger(1, value) && value == 39);
}

}  // namespace

// The flag changed is raised here but not cleared, so the caller must start it at false. The
// answer 0 means that the request was not taken up; the caller marks the records when changed
// comes back true.
std::uint16_t PartPairNode::ApplyPartRequest(EngineRequest& request, int where, AttrChain* position, DocumentContext* context,
                                             AttrChain** outPosition, std::uint32_t* flags, bool& changed)
{
    std::uint16_t answer = 0;
    switch (request.Code()) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        if (where == 3 && position) {
            // An empty part that a delete reaches goes; the caret stays
            // before the node.
            std::unique_ptr<ListNode>& part = position->Index() == 1 ? upper_ : lower_;
            // DropNext comes along with the reset because the rest of the chain refers to the list
            // that has just been destroyed. Index 0 then stands for the node itself.
            if (part && part->IsEmpty()) {
                part.reset();
                position->DropNext();
                position->SetIndex(0);
                changed = true;
                answer = 5;
            } else {
                answer = 1;
            }
        }
        break;
    case req::ReqInsertNode: {
        IdPair pair;
        // The first number of the pair selects the part: 0 is the subscript, which is part 2, and
        // 1 is the superscript, which is part 1.
        if (where == 2 && request.GetPair(0, pair) && pair.Second() == 1 && (pair.First() == 0 || pair.First() == 1)) {
            // A subscript or superscript typed after the node goes into its
            // part, made when missing.
            const int index = pair.First() == 0 ? 2 : 1;
            // This has to be read before EnsurePart, after which the part exists in either case.
            if (!PeekChild(index)) changed = true;
            ListNode* part = EnsurePart(index, context);
            if (outPosition) {
                auto* at = new AttrChain(this, index);
                at->SetNext(part->CreatePosition(0, 0, 0));
                // The chain the caller handed in is replaced, so the old one is freed first.
                delete *outPosition;
                *outPosition = at;
            }
            answer = 9;
        } else if (where == 2 && request.GetPair(0, pair) && pair == IdPair(kPrimeType, 1) && IsApostrophe(request) &&
                   !(flags && (*flags & 1))) {
            // A prime typed after the node goes to the end of its upper
            // part, made when missing.
            if (!PeekChild(1)) changed = true;
            ListNode* part = EnsurePart(1, context);
            int font = 0;
            // Class 13 stays in use when the character lookup finds no entry.
            std::int32_t charClass = 13;
            if (GetMarkupServices().CharToEntry(kPrimeChar, nullptr, font)) charClass = font;
            auto prime = std::make_unique<SpecCharNode>(kPrimeChar, charClass, part->ChildStyle(part->Argument()));
            // The list owns the prime once the insertion succeeds; if it fails, the unique pointer
            // still holds the node and destroys it.
            if (part->InsertChild(prime.get(), part->ChildCount() + 1, context)) prime.release();
            changed = true;
            answer = 1;
        } else if (where == 3 && flags) {
            answer = static_cast<std::uint16_t>(*flags & 8);
        }
        break;
    }
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (where == 3 && position) {
            // With two parts the next and the previous field are the same one: 3 - 1 gives 2 and 3
            // - 2 gives 1. Unlike the up and down moves below, this makes the other part when it
            // is absent.
            const int other = 3 - position->Index();
            if (!PeekChild(other)) changed = true;
            ListNode* part = EnsurePart(other, context);
            position->SetIndex(other);
            position->DropNext();
            position->SetNext(part->CreatePosition(0, 0, 0));
            answer = 1;
        }
        break;
    case req::ReqMoveUp:
    case req::ReqMoveDown:
        // Up from the subscript, down from the superscript: into the other
        // script, at its end.
        if (where == 3 && position) {
            const int to = request.Code() == req::ReqMoveUp ? 1 : 2;
            ListNode* part = to == 1 ? upper_.get() : lower_.get();
            // Already being in the target script, or having none there, leaves the answer 0 and
            // the position untouched.
            if (position->Index() != to && part) {
                position->DropNext();
                position->SetIndex(to);
                position->SetNext(part->CreatePosition(0, 0, 0));
                answer = 1;
            }
        }
        break;
    case req::ReqQueryObjectKind:
        // The description is attempted wherever the request arrives, but the answer is 1 just for
        // a position inside a part.
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? 1 : 0;
        break;
    default: break;
    }
    return answer;
}

// The caller's point is left as it is; the part works on a copy in its own coordinates. A part at
// (12, -5), that is raised by 5, sees the point (15, 7) as (3, 2).
AttrChain* PartPairNode::PointIntoPart(int index, const DrawPoint& at, HitPoint& point, TextDrawState* state, std::int32_t a,
                                       std::int32_t b, std::int32_t& q, Extent* extent)
{
    Element* part = PeekChild(index);
    if (!part) return nullptr;
    // The offset's y runs downwards, the point's height upwards.
    HitPoint inner{point.x - at.x, point.y + at.y};
    // The left edge of the part is added to q before the part is asked, so that the part continues
    // from there.
    q += at.x;
    // A point left of the part skips the hit test and gets the start of the part. When the part
    // finds nothing for a point further right, its end is used.
    AttrChain* sub = inner.x < 0 ? nullptr : part->PositionFromPoint(inner, nullptr, state, a, b, q, extent);
    if (!sub) sub = part->CreatePosition(inner.x < 0 ? 1 : 0, 0, 0);
    if (!sub) return nullptr;
    auto* position = new AttrChain(this, index);
    position->SetNext(sub);
    return position;
}

void PartPairNode::PartRangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end, const DrawPoint& lowerAt,
                                   const DrawPoint& upperAt, std::int32_t width)
{
    out = OffsetPair{};
    // Both ends lie in one part, so the part's own offset would cancel out and its answer can
    // stand unaltered.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* part = PeekChild(start->Index())) part->RangeOffset(out, state, start->Next(), end->Next());
        return;
    }
    // The place of one end across the node and its vertical offset.
    auto place = [&](AttrChain* position, bool isEnd, std::int32_t& y) -> std::int32_t {
        y = 0;
        // A missing start means the left edge of the node and a missing end its right edge, so two
        // nulls measure the full width.
        if (!position) return isEnd ? width : 0;
        const int index = position->Index();
        Element* part = PeekChild(index);
        if (!part) return index == 0 ? 0 : width;
        // The places run downwards; offsets count raises upwards.
        const DrawPoint& at = index == 1 ? upperAt : lowerAt;
        y = -at.y;
        if (!position->Next()) return at.x;
        OffsetPair inner;
        // Measuring from null to the position gives the distance from the start of the part, to
        // which the part's own place is then added.
        part->RangeOffset(inner, state, nullptr, position->Next());
        y += inner.second;
        return at.x + inner.first;
    };
    std::int32_t startY = 0, endY = 0;
    const std::int32_t from = place(start, false, startY);
    const std::int32_t to = place(end, true, endY);
    // From the node's left edge to a place 6 units into a subscript at (2, 3), the distance is 2 +
    // 6 = 8 and the vertical offset -3, if the part itself reports no raise.
    out.first = to - from;
    out.second = endY - startY;
}

bool PartPairNode::PartPositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                                   PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b, const Extent& box,
                                   const DrawPoint& lowerAt, const DrawPoint& upperAt)
{
    // The places count raises upwards; the parts' offsets run downwards.
    const auto place = [&](int index, DrawPoint& at) -> ListNode* {
        const DrawPoint& offset = index == 1 ? upperAt : lowerAt;
        // The sign of y is turned here and nowhere else on this path, so callers pass the offsets
        // just as the record holds them.
        at = DrawPoint{offset.x, -offset.y};
        return index == 1 ? upper_.get() : index == 2 ? lower_.get() : nullptr;
    };
    return partplaces::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b, box, place);
}

// With width 10 and half 5, a point at 3 becomes -7 and q stays, while a point at 7 keeps its x
// and q grows by 10. The null result tells the caller that there is no position.
AttrChain* PartPairNode::MissPoint(HitPoint& point, std::int32_t& q, std::int32_t width, std::int32_t half)
{
    if (point.x < half) {
        point.x -= width;
    } else {
        q += width;
    }
    return nullptr;
}

// The answer 0xFFFF means that no part applies. It is given for a point left of from or outside
// both parts, unless a position already names the part to ask.
std::uint16_t PartPairNode::NearOffsetInParts(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                              AttrChain** before, AttrChain** after, const DrawPoint& lowerAt, const DrawPoint& upperAt,
                                              std::int32_t from)
{
    constexpr std::uint16_t kNone = 0xFFFF;
    int index = 0;
    // A position that reaches into a part decides on its own; where the point lies is not looked
    // at.
    if (position && position->Next()) {
        index = position->Index();
    } else if (point.x >= from) {
        bool over[3] = {false, false, false};
        for (int i : {1, 2}) {
            Element* part = PeekChild(i);
            const DrawPoint& at = i == 1 ? upperAt : lowerAt;
            // Both edges count as inside, so a point exactly at the right end of a part still hits
            // it.
            over[i] = part && point.x >= at.x && point.x <= at.x + part->RecordValue(key);
        }
        index = over[1] ? 1 : over[2] ? 2 : 0;
        if (over[1] && over[2]) {
            // Scripts stacked in one column: the one on the point's side of
            // the middle of the gap between them.
            Extent upper, lower;
            PeekChild(1)->GetExtent(upper, key);
            PeekChild(2)->GetExtent(lower, key);
            const std::int32_t upperBottom = -upperAt.y - upper.depth;
            const std::int32_t lowerTop = -lowerAt.y + lower.height;
            // Doubling y avoids halving the sum and losing a unit. With the upper bottom at 6 and
            // the lower top at 1, a point at height 4 gives 8 > 7 and takes the superscript, and
            // one at 3 gives 6 and takes the subscript.
            index = 2 * point.y > upperBottom + lowerTop ? 1 : 2;
        }
    }
    Element* part = PeekChild(index);
    if (!part) return kNone;
    const DrawPoint& at = index == 1 ? upperAt : lowerAt;
    // The parts' offsets run downwards, the point's y upwards.
    HitPoint inner{point.x - at.x, point.y + at.y};
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = part->PositionsNearOffset(inner, position && position->Next() ? position->Next() : nullptr, key,
                                                           ChildStyle(static_cast<std::uint16_t>(a)), b, &innerBefore, &innerAfter);
    // The part may have moved x to the place it found, so x is carried back into the node's
    // coordinates; y is not handed back.
    point.x = inner.x + at.x;
    // The part's chains get a level for this node before they go out. A chain the caller has no
    // slot for is deleted, and a slot is left untouched when the part gave nothing.
    auto give = [&](AttrChain** slot, AttrChain* sub) {
        if (!sub) return;
        if (!slot) {
            delete sub;
            return;
        }
        auto* wrapped = new AttrChain(this, index);
        wrapped->SetNext(sub);
        *slot = wrapped;
    };
    give(before, innerBefore);
    give(after, innerAfter);
    return answer;
}

void PartPairNode::DrawParts(TextDrawState* state, const DrawPoint& origin, const DrawPoint& lowerAt, const DrawPoint& upperAt)
{
    auto drawPart = [&](ListNode* part, const DrawPoint& offset) {
        if (!part) return;
        // Each part draws from its own copy of the point, so whatever one part does to it cannot
        // shift the other or the caller's origin.
        DrawPoint at{origin.x + offset.x, origin.y + offset.y};
        std::int32_t skip = 0, room = part->RecordValue(state->Key());
        part->Draw(state, at, nullptr, skip, room);
    };
    drawPart(lower_.get(), lowerAt);
    drawPart(upper_.get(), upperAt);
}

// ---- ScriptNode ------------------------------------------------------------------------------------------------

std::unique_ptr<KeyedRecord> ScriptRecord::Clone() const
{
    // The fields are copied one by one, so a field added to the record must be added here too or
    // copies will carry its default.
    auto copy = std::make_unique<ScriptRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->correction = correction;
    copy->italic = italic;
    copy->baseHeight = baseHeight;
    copy->baseDepth = baseDepth;
    copy->lowerAt = lowerAt;
    copy->upperAt = upperAt;
    return copy;
}

// One part is made and the other stays null until an edit or a merge needs it.
ScriptNode::ScriptNode(DocumentContext* context, bool isSub, std::uint16_t argument) : PartPairNode(kKindScript, argument)
{
    const std::uint16_t style = ChildStyle(argument);
    if (isSub) {
        lower_ = mathparts::NewPart(kKindSub, style, context);
    } else {
        upper_ = mathparts::NewPart(kKindSuper, style, context);
    }
}

std::unique_ptr<Element> ScriptNode::Clone(DocumentContext* context) const { return std::make_unique<ScriptNode>(*this, context); }

std::unique_ptr<KeyedRecord> ScriptNode::NewRecord(DeviceKey key) const { return std::make_unique<ScriptRecord>(key); }

std::uint16_t ScriptNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // The reader receives both part pointers and the style of the children, not that of the node.
    const std::int32_t answer = mathparts::ReadScriptParts(context, ChildStyle(style), *scanner, lower_, upper_, false);
    return answer == mathparts::kScriptReadError ? kReadMalformed : kReadOk;
}

int ScriptNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    // The result is the length added by this call, so the length before writing has to be kept.
    const std::uint32_t before = buffer.GetLength();
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* part = PeekChild(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    // Bit 2 of the argument turns the last flag off. A range inside one part has returned above
    // and writes no script marks of this node.
    mathparts::WriteScriptParts(buffer, state, lower_.get(), upper_.get(), !(Argument() & 2));
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// The part holding the position is asked first and any answer but 0 ends the matter. Next come the
// deletes and the prime, which a script treats in its own way, and last the requests shared
// through ApplyPartRequest.
std::uint16_t ScriptNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                         DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                         std::uint32_t* flags)
{
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    bool changed = false;
    std::uint16_t answer = 0;
    const std::int32_t code = request.Code();
    if ((code == req::ReqDeleteRight || code == req::ReqDeleteLeft) && where == 3 && position && PeekChild(position->Index())) {
        // A delete in an empty script removes it and the caret goes to the
        // start of the other script; the last script, empty, is left to the
        // container, which removes the node.
        const int index = position->Index();
        std::unique_ptr<ListNode>& part = index == 1 ? upper_ : lower_;
        ListNode* other = index == 1 ? lower_.get() : upper_.get();
        // An empty part without a partner fails this test and the answer stays 0. Past it, an
        // empty part is sure to have a partner, which is why other can be used below without a
        // test.
        if (other || !part->IsEmpty()) {
            answer = 1;
            if (part->IsEmpty()) {
                part.reset();
                position->DropNext();
                position->SetIndex(3 - index);
                position->SetNext(other->CreatePosition(1, 0, 0));
                changed = true;
                answer = code == req::ReqDeleteRight ? 5 : 3;
            }
        }
    } else if (code == req::ReqInsertNode && where == 2 && mathparts::TypesPrime(request) && !(flags && (*flags & 1))) {
        // An apostrophe after the scripts: a prime at the end of the
        // superscript, made when missing.
        ListNode* upper = EnsurePart(1, context);
        if (std::unique_ptr<Element> prime = mathparts::MakePrime(upper->ChildStyle(upper->Argument()), context)) {
            if (upper->InsertChild(prime.get(), upper->ChildCount() + 1, context)) prime.release();
        }
        // The marking at the end of this method does not go deep, so the list that received the
        // prime is marked here.
        upper->SetRecordValueTree(0, 0, false);
        changed = true;
        answer = 1;
    } else {
        answer = ApplyPartRequest(request, where, position, context, outPosition, flags, changed);
    }
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

// Both slots must still be unset, though just slot 0 is filled. The value is 0 whenever there is a
// subscript, even beside a superscript, and 1 otherwise, the same numbering an insert request uses
// to choose a part.
bool ScriptNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, lower_ ? 0 : 1);
    return true;
}

void ScriptNode::Layout(ScriptRecord& record, TextDrawState* drawState, std::uint16_t style, const ExtentRecord& base, void* extra)
{
    const std::uint16_t partStyle = ChildStyle(style);
    // These four values are kept so that PlaceOnLine can tell whether the base is still the one
    // this layout was made for.
    record.correction = base.value;
    record.italic = base.italic;
    record.baseHeight = base.extent.height;
    record.baseDepth = base.extent.depth;
    Extent box{base.extent.height, base.extent.depth, 0};
    // The code of the base decides the space added after the scripts: a blank for 2, a blank and a
    // half for 3, nothing for other codes.
    const std::int32_t after = base.code == 2 ? mathparts::FontMetric(drawState, fontmetric::kBlank)
                                              : (base.code == 3 ? mathparts::FontMetric(drawState, fontmetric::kBlankAndAHalf) : 0);
    Extent lowerExtent, upperExtent;
    const DeviceKey key = drawState ? drawState->Key() : record.key;
    for (ListNode* part : {lower_.get(), upper_.get()}) {
        if (!part) continue;
        // Each part is placed on a fresh line state of its own, so its widths do not run into the
        // caller's line. Its extent can be read only after that, and PlaceScripts needs the
        // extents of both.
        LineState partLine;
        partLine.Init();
        part->PlaceOnLine(key, drawState, partStyle, nullptr, &partLine, extra);
        part->GetExtent(part == lower_.get() ? lowerExtent : upperExtent, key);
    }
    const mathparts::ScriptPlacement placed = mathparts::PlaceScripts(box, lower_ ? &lowerExtent : nullptr, upper_ ? &upperExtent : nullptr,
                                                                      drawState, base.italic);
    record.lowerAt = placed.lower;
    record.upperAt = placed.upper;
    box.width += after;
    // A subscript standing alone may not give the node a negative width; with a superscript
    // present the width is left as it comes out.
    if (lower_ && !upper_ && box.width < 0) box.width = 0;
    record.SetExtent(box, 1);
}

void ScriptNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                             void* extra)
{
    auto* record = static_cast<ScriptRecord*>(GetRecord(key));
    // Without an incoming extent the scripts are placed against a default base.
    ExtentRecord none;
    const ExtentRecord& base = extent ? *extent : none;
    // The old layout is kept when the records are valid down the tree and the base's measures and
    // the style are unchanged. A taller base, for one, moves the scripts although nothing inside
    // them changed.
    const bool reuse = TestRecordTree(key, false) && record->baseHeight == base.extent.height && record->baseDepth == base.extent.depth &&
                       record->correction == base.value && record->italic == base.italic && style == Argument();
    if (reuse) {
        if (line) {
            if (line->useWidthB) {
                if (line->widthB != 0) line->widthB += record->extent.width;
                else line->widthA -= record->correction;
            } else {
                line->widthA += record->extent.width;
            }
        }
    } else {
        // The style is stored as the argument because the next call compares against it.
        SetArgument(style);
        Layout(*record, drawState, style, base, extra);
        SetRecordValueTree(key, 1, false);
        if (line) {
            // The base's correction is taken back from the line's first width, so 40 with a
            // correction of 3 becomes 37, and the line then goes over to its second width,
            // starting at 0.
            if (!line->useWidthB && line->widthA > 0) line->widthA -= record->correction;
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    // This has to come last: base refers to the same object, so writing it earlier would change
    // the base the layout reads.
    if (extent) extent->Set(record->extent, 0, 0, 0);
}

void ScriptNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<ScriptRecord*>(FindRecord(state ? state->Key() : 0));
    // A node that has not been placed for this key draws nothing and leaves origin, skip and room
    // alone.
    if (!record) return;
    DrawParts(state, origin, record->lowerAt, record->upperAt);
    const std::int32_t width = record->extent.width;
    origin.x += width;
    // The width is charged to the room after the pending skip is given back: room 50, skip 4 and
    // width 10 leave 44.
    room += skip - width;
    skip = 0;
}

AttrChain* ScriptNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                                         Extent* extent)
{
    const DeviceKey key = state ? state->Key() : 0;
    auto* record = static_cast<ScriptRecord*>(FindRecord(key));
    if (!record) return Element::PositionFromPoint(point, nullptr, state, a, b, q, extent);
    int index = upper_ ? 1 : (lower_ ? 2 : 0);
    if (upper_ && lower_) {
        Extent upper, lower;
        upper_->GetExtent(upper, key);
        lower_->GetExtent(lower, key);
        // Heights above the script's baseline of the superscript's bottom
        // and the subscript's top.
        const std::int32_t upperBottom = -record->upperAt.y - upper.depth;
        const std::int32_t lowerTop = -record->lowerAt.y + lower.height;
        // When both scripts exist, the height of the point alone decides between them; how far
        // across it lies matters only inside the chosen part.
        index = 2 * point.y > upperBottom + lowerTop ? 1 : 2;
    }
    // A script without parts cannot hold a caret, so the point is passed to one side, split at
    // half the width.
    if (!index) return MissPoint(point, q, record->extent.width, record->extent.width / 2);
    return PointIntoPart(index, index == 1 ? record->upperAt : record->lowerAt, point, state, a, b, q, extent);
}

std::uint16_t ScriptNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                              AttrChain** before, AttrChain** after)
{
    auto* record = static_cast<ScriptRecord*>(FindRecord(key));
    if (!record) return 0xFFFF;
    // A script has no glyph of its own in front of its parts, so the search starts at its left
    // edge, 0.
    return NearOffsetInParts(point, position, key, a, b, before, after, record->lowerAt, record->upperAt, 0);
}

bool ScriptNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                             PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    // Without a state the record of key 0 is looked up, as in the other methods that take a state.
    auto* record = static_cast<ScriptRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    return PartPositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b, record->extent, record->lowerAt, record->upperAt);
}

void ScriptNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    auto* record = static_cast<ScriptRecord*>(FindRecord(state ? state->Key() : 0));
    // Without a record the places of the parts are unknown, so the range measures zero both ways.
    if (!record) {
        out = OffsetPair{};
        return;
    }
    PartRangeOffset(out, state, start, end, record->lowerAt, record->upperAt, record->extent.width);
}
