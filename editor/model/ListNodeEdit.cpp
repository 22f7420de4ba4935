// Editing a container: requests at a position and over a range, and the
// insertion primitive that places new content.
//
// A request at a position is offered to the child that holds the position
// first; otherwise to the neighbours of the boundary (the child before it
// asked at its end, the child after it at its start), and last the
// container handles it itself: deleting a child (and joining the two
// children that come together), inserting a new node, pasting a list or
// turning a part into a two-part structure. Children answer with the
// editing result word; the container absorbs the answer, moving the caret
// level it owns and keeping the document's stored positions in step.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "LivePositions.h"
#include "NodeFactory.h"
#include "TagRef.h"
#include "TextDrawState.h"
#include "math/MathRequests.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

// Request codes the container distinguishes.
constexpr std::int32_t kReqPropertiesAlt = req::ReqNodeAction50;
constexpr std::int32_t kReqBothSides = req::ReqNodeAction121;

// Editing result bits.
constexpr std::uint16_t kHandled = 1;
constexpr std::uint16_t kCaretBefore = 2;
constexpr std::uint16_t kCaretAfter = 4;
constexpr std::uint16_t kNewPosition = 8;
constexpr std::uint16_t kItemChanged = 16;
constexpr std::uint16_t kReplaceByList = 32;
constexpr std::uint16_t kRemoveChild = 128;

// Typing flags of the tag state.
constexpr std::uint32_t kTypingText = 1;
constexpr std::uint32_t kTypingMath = 2;
constexpr std::uint32_t kTypingTag = 4;


// Structure types of insert requests (argument 0 an IdPair (type, 1)).
constexpr std::int32_t kStructureSecondGrid = 14;

// The tries of a request at a boundary.
constexpr unsigned kTryBefore = 1;
constexpr unsigned kTryAfter = 2;
constexpr unsigned kTryOwn = 4;

// How deep the caret search goes below the inserted children (groups made
// around a new node, and groups they merged with).
constexpr int kPathSearchDepth = 4;

ListNode::PartStructureMaker gPartStructureMaker = nullptr;

bool SameTag(const TagRef* a, const TagRef* b) { return a != nullptr && b != nullptr && TagEquals(*a, *b); }

// The typing state of a request as the node factory keeps it: the flags
// word and a copy of the pending tag. Written back into the request's
// flags word and drawing state.
TagState ReadTyping(const TextDrawState* drawState, const std::uint32_t* flags)
{
    TagState state;
    state.flags = flags != nullptr ? *flags : (drawState != nullptr ? drawState->Flags() : 0);
    if (drawState != nullptr && drawState->PendingTag() != nullptr) state.tag = std::make_unique<TagRef>(*drawState->PendingTag());
    return state;
}

void WriteTyping(TagState& state, TextDrawState* drawState, std::uint32_t* flags)
{
    if (flags != nullptr) *flags = state.flags;
    if (drawState != nullptr) { drawState->SetPendingTag(state.tag ? std::shared_ptr<const TagRef>(std::move(state.tag)) : nullptr); }
}

// Recomputes the typing state at the place between last and first.
void RefreshTyping(Element* first, Element* last, TextDrawState* drawState, std::uint32_t* flags)
{
    if (drawState == nullptr && flags == nullptr) return;
    TagState state = ReadTyping(drawState, flags);
    RefreshTagState(first, last, nullptr, state, state.flags);
    WriteTyping(state, drawState, flags);
}

void DropPendingTag(TextDrawState* drawState)
{
    if (drawState != nullptr) drawState->SetPendingTag(nullptr);
}

// The path from list down to target: the (node, child index) levels, the
// last one naming target. The first level looks at children lo..hi only;
// below it every child of a list is searched, at most depth levels down.
bool FindPathDown(Element* list, Element* target, int lo, int hi, int depth, std::vector<std::pair<Element*, int>>& path)
{
    if (list == nullptr || target == nullptr) return false;
    lo = std::max(lo, 1);
    hi = std::min(hi, list->ChildCount());
    for (int j = lo; j <= hi; ++j) {
        if (list->ChildAt(j) == target) {
            path.emplace_back(list, j);
            return true;
        }
    }
    if (depth <= 0) return false;
    for (int j = lo; j <= hi; ++j) {
        Element* child = list->ChildAt(j);
        if (child == nullptr || !child->IsListKind()) continue;
        path.emplace_back(list, j);
        if (FindPathDown(child, target, 1, child->ChildCount(), depth - 1, path)) return true;
        path.pop_back();
    }
    return false;
}

// A position chain from the levels; bottom (may be null) is linked below
// the last level.
AttrChain* ChainFromPath(const std::vector<std::pair<Element*, int>>& path, AttrChain* bottom)
{
    if (path.empty()) return bottom;
    auto* top = new AttrChain(path.front().first, path.front().second);
    AttrChain* level = top;
    for (size_t k = 1; k < path.size(); ++k) level = level->SetNext(new AttrChain(path[k].first, path[k].second));
    if (bottom != nullptr) level->SetNext(bottom);
    return top;
}

// Moves chain's index and sub-position into position (this level), then
// destroys chain.
void MoveInto(AttrChain* position, AttrChain* chain)
{
    if (position == nullptr || chain == nullptr) {
        delete chain;
        return;
    }
    position->SetIndex(chain->Index());
    position->SetNext(chain->TakeNext());
    delete chain;
}

// A MATH group holding a TEXT group (or the other way round) gives its
// content up as a plain list; the list's position goes into the out slot
// and the caller replaces the group by it (answer 32). 0 when nothing was
// converted.
std::uint16_t ConvertIfMixed(ListNode& group, int index, AttrChain* position, AttrChain** outPosition, DocumentContext* context)
{
    const bool math = group.Kind() == kKindMath;
    if (!math && group.Kind() != kKindText) return 0;
    const NodeMatcher other(math ? kKindText : kKindMath);
    if (!group.ContainsMatch(other, false) || outPosition == nullptr) return 0;
    std::unique_ptr<Element> content = group.ConvertGroup(math, context, position);
    if (!content) return 0;
    if (math) DropLivePositionsAt(&group, index, context, false);
    auto* at = new AttrChain(content.release(), position != nullptr ? position->Index() : 0);
    if (position != nullptr) at->SetNext(position->TakeNext());
    delete *outPosition;
    *outPosition = at;
    return kReplaceByList;
}

}  // namespace

// The arguments of one ApplyRequestAt, handed to the helpers.
struct ListNode::EditCall {
    EngineRequest& request;
    int where;
    AttrChain* position;  // this level of the caret (where 3), else null
    std::uint16_t style;  // the style of this container's children
    DocumentContext* context;
    TextDrawState* tagState;
    bool* modified;  // never null
    int a;
    AttrChain** outPosition;
    std::uint32_t* flags;
    std::int32_t code;

    std::uint32_t Flags() const { return flags != nullptr ? *flags : 0; }
    void SetFlags(std::uint32_t value) const
    {
        if (flags != nullptr) *flags = value;
    }
    // Codes whose out slot holds a list, never a position.
    bool CarriesList() const { return code == req::ReqDeleteRight || code == req::ReqDeleteLeft || code == req::ReqPaste; }
    Element* List() const { return CarriesList() && outPosition != nullptr ? *ListNode::ListInSlot(outPosition) : nullptr; }
    AttrChain* HeldPosition() const { return !CarriesList() && outPosition != nullptr ? *outPosition : nullptr; }
};

namespace {

// Removed text keeps its group: the first item of the removal list moves
// into an empty container of the group's kind.
void WrapFirstRemoved(ListNode& group, Element* removalList, DocumentContext* context)
{
    if (removalList == nullptr || removalList->ChildCount() == 0) return;
    Element* first = removalList->ChildAt(1);
    if (first == nullptr) return;
    std::unique_ptr<ListNode> wrap = MakeListOfKind(group.Kind(), group.Argument(), context, group.GetTag());
    if (!wrap || !removalList->RemoveChild(1, false, false)) return;
    if (!wrap->InsertChild(first, 1, context)) {
        removalList->InsertChild(first, 1, context);
        return;
    }
    if (removalList->InsertChild(wrap.get(), 1, context)) wrap.release();
}

}  // namespace

// ---- Positions in slots ------------------------------------------------------------------------

ListNode::PartStructureMaker ListNode::SetPartStructureMaker(PartStructureMaker maker)
{
    PartStructureMaker former = gPartStructureMaker;
    gPartStructureMaker = maker;
    return former;
}

void ListNode::MakePosition(AttrChain** slot, Element* node, int index, AttrChain* subPosition, DocumentContext*)
{
    if (slot == nullptr) {
        delete subPosition;
        return;
    }
    AttrChain* held = *slot;
    if (held != nullptr && subPosition != nullptr && held != subPosition) {
        subPosition->SetIndex(subPosition->Index() + held->Index());
        // A sub-position hanging below the held one must survive it.
        for (AttrChain* level = held; level != nullptr; level = level->Next()) {
            if (level->Next() == subPosition) {
                level->TakeNext();
                break;
            }
        }
    }
    if (held != subPosition) delete held;
    auto* made = new AttrChain(node, index);
    if (subPosition != nullptr) made->SetNext(subPosition);
    *slot = made;
}

// ---- Placing ------------------------------------------------------------------------------------

bool ListNode::PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace,
                          bool destroyReplaced, bool keepSource)
{
    if (node == nullptr) return true;
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    if (!InsertNodes(node, index, context, mode, &start, &end, replace, destroyReplaced, keepSource, true, 0, false)) {
        // A refused conversion left the node with us; the caller counts on
        // it being taken.
        if (!keepSource) node->Destroy(1);
    }
    AttrChain* kept = mode == 1 ? start : (mode == 2 ? end : nullptr);
    if (kept != start) delete start;
    if (kept != end) delete end;
    if (position != nullptr) {
        *position = kept;
    } else {
        delete kept;
    }
    SetRecordValueTree(0, 0, false);
    return true;
}

// ---- Requests at a position ---------------------------------------------------------------------

std::uint16_t ListNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                       DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                       std::uint32_t* flags)
{
    bool scratch = false;
    EditCall call{request,
                  where,
                  where == 3 ? position : nullptr,
                  ChildStyle(style),
                  context,
                  tagState,
                  modified != nullptr ? modified : &scratch,
                  a,
                  outPosition,
                  flags,
                  request.Code()};
    const std::int32_t code = call.code;
    const bool group = IsGroupKind();

    const std::uint16_t answer = [&]() -> std::uint16_t {
        const int count = ChildCount();
        if (where < 1 || where > 3) return 0;
        if (where == 3 && position == nullptr) return 0;
        const int p = where == 3 ? position->Index() : (where == 1 ? 0 : count);
        if (p < 0 || p > count) return 0;
        AttrChain* sub = where == 3 ? position->Next() : nullptr;
        if (sub != nullptr && p < 1) return 0;

        // 1. The child that holds the position.
        bool subRefused = false;
        if (sub != nullptr) {
            Element* child = ChildAt(p);
            if (child == nullptr) return 0;
            const std::uint16_t r = child->ApplyRequestAt(request, 3, sub, call.style, context, tagState, call.modified, a, outPosition,
                                                          flags);
            if (r != 0) {
                if ((code == req::ReqDeleteRight || code == req::ReqDeleteLeft) && group && PathIsPlainText(position))
                    WrapFirstRemoved(*this, call.List(), context);
                if (code == req::ReqDeleteLeft && (r & kCaretBefore) != 0)
                    RefreshTyping(child, p > 1 ? ChildAt(p - 1) : nullptr, tagState, flags);
                return AbsorbChildResult(call, r, p);
            }
            subRefused = true;
        }

        // 2. Which neighbours to try.
        unsigned mask = 0;
        if (subRefused) {
            mask = kTryOwn;
            IdPair pair;
            Element* holder = ChildAt(p);
            Element* next = ChildAt(p + 1);
            if (code == req::ReqInsertNode && holder != nullptr && holder->Kind() == kKindDisplay && next != nullptr &&
                next->Kind() == kKindMath && request.GetPair(0, pair) && pair.Second() == 1 && (pair.First() == 0 || pair.First() == 1))
                mask = kTryAfter | kTryOwn;
        } else {
            switch (code) {
            case req::ReqDeleteRight:
                if ((group && where == 1) || where == 3) mask = kTryAfter | kTryOwn;
                break;
            case req::ReqDeleteLeft:
                if (where == 3 || (group && where == 2)) mask = kTryBefore | kTryOwn;
                break;
            case req::ReqInsertNode:
                if (where == 3 || (group && (where == 1 || where == 2))) mask = kTryBefore | kTryAfter | kTryOwn;
                break;
            case req::ReqModifyObject:
            case req::ReqApplyTag:
            case req::ReqProperties:
            case req::ReqQueryObjectKind:
            case req::ReqNodeAction50:
            case req::ReqNodeAction61:
            case req::ReqNodeAction63:
            case req::ReqFillMatrix:
            case req::ReqNodeAction150: mask = kTryBefore; break;
            case req::ReqPaste:
            case req::ReqSplit: mask = kTryOwn; break;
            case kReqBothSides: mask = kTryBefore | kTryAfter; break;
            default: break;
            }
        }

        // 3. The ends cut the tries.
        const int lastIndex = kind_ == kKindPara ? count - 1 : count;
        if (where == 1 || p == 0) mask &= ~kTryBefore;
        if (where == 2 || p >= lastIndex) mask &= ~kTryAfter;
        if (kind_ == kKindText && (where == 1 || where == 2) && (call.Flags() & kTypingMath) != 0) return 0;

        // 4. A tagged run takes an insert at its end only for its own tag.
        if (kind_ == kKindTagdRun && code == req::ReqInsertNode && where == 2) {
            const std::uint32_t f = call.Flags();
            if ((f & kTypingTag) != 0 && (f & argument_ & 0xFF) != 0) {
                if (!SameTag(tagState != nullptr ? tagState->PendingTag() : nullptr, GetTag())) return 0;
                call.SetFlags(0);
                DropPendingTag(tagState);
                Element* before = ChildAt(p);
                if (before != nullptr && before->IsGroupKind()) mask &= ~kTryBefore;
            }
        }

        // 5. The child before the boundary, at its end.
        if ((mask & kTryBefore) != 0) {
            if (Element* child = ChildAt(p)) {
                const bool leadin = child->Kind() == kKindLeadin;
                const std::uint16_t r = child->ApplyRequestAt(request, 2, nullptr, call.style, context, tagState, call.modified, a,
                                                              outPosition, flags);
                if (r != 0) {
                    if (code == req::ReqDeleteLeft && group) WrapFirstRemoved(*this, call.List(), context);
                    std::uint16_t absorbed = AbsorbChildResult(call, r, p);
                    if (kind_ == kKindPara && (r & kCaretBefore) != 0 && leadin && absorbed != 0) absorbed |= kCaretBefore;
                    if (absorbed != 0) return absorbed;
                }
            }
        }

        // 6. What a group lets be inserted.
        if (code == req::ReqInsertNode && group && context != nullptr && (where == 1 || where == 3)) {
            IdPair pair;
            if (!request.GetPair(0, pair)) return 0;
            std::uint32_t f = call.Flags();
            if ((f & static_cast<std::uint32_t>(StyleLevel(call.style))) != 0) {
                const TagRef* pending = tagState != nullptr ? tagState->PendingTag() : nullptr;
                if ((f & kTypingTag) != 0 && kind_ == kKindTagdRun && SameTag(pending, GetTag())) {
                    const std::uint32_t modes = f & (kTypingText | kTypingMath);
                    if (!(modes != 0 && (modes & argument_) == 0)) {
                        f &= ~kTypingTag;
                        DropPendingTag(tagState);
                    }
                }
                if ((f & kTypingText) != 0 && kind_ == kKindText) f &= ~kTypingText;
                if ((f & kTypingMath) != 0 && kind_ == kKindMath) f &= ~kTypingMath;
                call.SetFlags(f);
            } else if (where == 1) {
                const std::int32_t type = pair.First();
                const bool mathStructure = pair.Second() == 1 && ((type >= 0 && type <= 7) || type == 10 || type == 16);
                if (!(mathStructure && kind_ == kKindMath)) return 0;
            }
        }

        // 7. The child after the boundary, at its start.
        if ((mask & kTryAfter) != 0) {
            if (Element* child = ChildAt(p + 1)) {
                const std::uint16_t r = child->ApplyRequestAt(request, 1, nullptr, call.style, context, tagState, call.modified, a,
                                                              outPosition, flags);
                if (r != 0) {
                    if (code == req::ReqDeleteRight && group) {
                        WrapFirstRemoved(*this, call.List(), context);
                        RefreshTyping(child, ChildAt(p), tagState, flags);
                    }
                    const std::uint16_t absorbed = AbsorbChildResult(call, r, p + 1);
                    if (absorbed != 0) return absorbed;
                }
            }
        }

        // 8. The container itself.
        if ((mask & kTryOwn) != 0) {
            const std::uint32_t f = call.Flags();
            const bool refused = (where == 1 || where == 2) &&
                                 ((kind_ == kKindMath && (f & kTypingText) != 0) || (kind_ == kKindText && (f & kTypingMath) != 0));
            if (!refused) {
                const std::uint16_t own = HandleRequestHere(call, p);
                if (own != 0) return own;
            }
        }
        return 0;
    }();

    if (*call.modified) SetRecordValueTree(0, 0, false);
    return answer;
}

std::uint16_t ListNode::AbsorbChildResult(EditCall& call, std::uint16_t result, int index)
{
    AttrChain* position = call.position;
    int i = index;

    if ((result & kHandled) != 0) {
        std::uint16_t answer = kHandled;
        if ((result & kItemChanged) != 0 && IsParagraphKind()) {
            DropLivePositionsAt(this, (result & kCaretBefore) != 0 ? i - 1 : i, call.context, false);
            if (kind_ != kKindPara) answer |= kItemChanged;
        }
        if ((result & kCaretBefore) != 0) {
            i = i - 1;
            if (position == nullptr) return answer | kCaretBefore;
            position->DropNext();
            if (!IsValidIndex(i)) answer |= kCaretBefore;
        } else if ((result & kCaretAfter) != 0) {
            if (position == nullptr) return answer | kCaretAfter;
            position->DropNext();
            if (!IsValidIndex(i)) answer |= kCaretAfter;
        } else if ((result & kNewPosition) != 0) {
            AttrChain* held = call.HeldPosition();
            if (position != nullptr && (held != nullptr || IsValidIndex(i))) {
                if (held != nullptr) *call.outPosition = nullptr;
                position->SetNext(held);
            } else if (held != nullptr && position == nullptr) {
                *call.outPosition = nullptr;
                MakePosition(call.outPosition, this, i, held, call.context);
                answer |= kNewPosition;
            }
        }
        if (position != nullptr) position->SetIndex(i);
        return answer;
    }

    if (result == kRemoveChild) {
        if (!RemoveChild(i, true, false)) return kRemoveChild;
        *call.modified = true;
        ShiftLivePositions(this, i, -1, call.context, false, false);
        if (position != nullptr) position->DropNext();
        if (IsValidIndex(i - 1)) {
            if (position != nullptr) position->SetIndex(i - 1);
            return kHandled;
        }
        if (position != nullptr) position->SetIndex(std::clamp(i - 1, 0, ChildCount()));
        return i == 1 ? (kHandled | kCaretBefore) : (kHandled | kCaretAfter);
    }

    if (result == kReplaceByList && !call.CarriesList()) {
        *call.modified = true;
        int landing = 0;
        AttrChain* caret = ReplaceChildByOutList(i, call.outPosition, call.context, landing);
        if (landing < 0) return 0;
        std::uint16_t answer = kHandled;
        if (caret != nullptr && position != nullptr) {
            MoveInto(position, caret);
            if (!IsValidIndex(position->Index()) && position->Next() == nullptr)
                answer |= position->Index() == 0 ? kCaretBefore : kCaretAfter;
        } else if (caret != nullptr && call.outPosition != nullptr) {
            *call.outPosition = caret;
            answer |= kNewPosition;
        } else {
            delete caret;
        }
        const std::uint16_t converted = ConvertIfMixed(*this, i, position, call.outPosition, call.context);
        return converted != 0 ? converted : answer;
    }
    return 0;
}

AttrChain* ListNode::ReplaceChildByOutList(int index, AttrChain** outPosition, DocumentContext* context, int& landing)
{
    landing = -1;
    AttrChain* out = outPosition != nullptr ? *outPosition : nullptr;
    Element* list = out != nullptr ? out->Node() : nullptr;
    if (list == nullptr || !list->IsListKind() || ChildAt(index) == nullptr) return nullptr;
    *outPosition = nullptr;

    // The caret stood after child k of the list (inside it with a
    // sub-position); that child is looked for again once the list's
    // children are in place.
    const int k = out->Index();
    AttrChain* inner = out->TakeNext();
    delete out;
    Element* anchor = k > 0 ? list->ChildAt(k) : nullptr;
    const bool atListEnd = k >= list->ChildCount();
    const int outputMode = (!atListEnd || inner != nullptr) ? 1 : 2;
    const bool forcedBreak = ChildAt(index)->BreakPenalty() == -10000;
    const bool convert = list->ChildStyle(1) != ChildStyle(1);
    const int before = ChildCount();

    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    if (!InsertNodes(list, index, context, outputMode, &start, &end, true, true, false, convert, 0, false)) {
        delete inner;
        list->Destroy(1);
        return nullptr;
    }
    landing = 0;
    const int growth = ChildCount() - before;
    if (forcedBreak) {
        ShiftLivePositionsInRange(this, index - 1, index, growth, context, false);
    } else {
        ShiftLivePositions(this, index, growth, context, false, false);
    }

    AttrChain* caret = nullptr;
    std::vector<std::pair<Element*, int>> path;
    const int hi = index + std::max(growth, 0) + 1;
    if (anchor != nullptr && FindPathDown(this, anchor, index - 1, hi, kPathSearchDepth, path)) {
        const bool innerFits = inner != nullptr && inner->Node() == anchor;
        caret = ChainFromPath(path, innerFits ? inner : nullptr);
        if (!innerFits) delete inner;
        inner = nullptr;
    } else {
        delete inner;
        caret = outputMode == 1 ? start : end;
        if (outputMode == 1 && start != nullptr && k > 0 && start->Next() == nullptr) start->SetIndex(start->Index() + k);
        if (caret == start) {
            start = nullptr;
        } else {
            end = nullptr;
        }
    }
    delete start;
    delete end;
    return caret;
}

// ---- The container's own handling ---------------------------------------------------------------

std::uint16_t ListNode::HandleRequestHere(EditCall& call, int index)
{
    switch (call.code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: return DeleteHere(call, index);
    case req::ReqInsertNode: return InsertFromRequest(call, index);
    case req::ReqPaste: return PasteHere(call, index);
    case req::ReqSplit: return SplitPartHere(call);
    default: return 0;
    }
}

std::uint16_t ListNode::DeleteHere(EditCall& call, int index)
{
    const bool backward = call.code == req::ReqDeleteLeft;
    const int count = ChildCount();
    // The paragraph's end item is never deleted.
    const int n = kind_ == kKindPara ? count - 1 : count;
    AttrChain* position = call.position;
    DocumentContext* context = call.context;

    int removedIndex = 0;
    if (call.where == 2) {
        if (!backward) return 0;
        removedIndex = index;
    } else if (call.where == 1) {
        if (backward) return 0;
        removedIndex = 1;
    } else {
        if (backward && index == 0) return 0;
        if (!backward && index >= n && position->Next() == nullptr) return 0;
        removedIndex = backward ? index : index + 1;
    }
    if (removedIndex < 1 || removedIndex > n) return 0;
    Element* item = ChildAt(removedIndex);
    if (item == nullptr) return 0;
    Element* following = ChildAt(removedIndex + 1);
    const bool itemForced = item->BreakPenalty() < -9999;
    const bool followingForced = following != nullptr && following->BreakPenalty() < -9999;
    const bool removedSpace = item->Kind() == kKindSpace;

    if (!RemoveChild(removedIndex, false, false)) return 0;
    RefreshTyping(item, ChildAt(removedIndex - 1), call.tagState, call.flags);
    if (Element* list = call.List()) {
        item->SetRecordValueTree(0, 0, true);
        Element* kept = item;
        if (StyleMathStyle(call.style) != 0) {
            std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, call.style, context, nullptr);
            if (math && math->InsertChild(item, 1, context)) kept = math.release();
        }
        if (!list->InsertChild(kept, 1, context)) kept->Destroy(1);
    } else {
        item->Destroy(1);
    }
    *call.modified = true;

    Element* left = removedIndex > 1 ? ChildAt(removedIndex - 1) : nullptr;
    Element* right = ChildAt(removedIndex);
    if (left != nullptr) left->SetRecordValueTree(0, 0, false);
    if (right != nullptr) right->SetRecordValueTree(0, 0, false);

    // 4. The two children that came together may join.
    if (left != nullptr && right != nullptr && (kind_ != kKindPara || removedIndex < ChildCount())) {
        AttrChain* inner = nullptr;
        if (left->MergeWith(right, context, 1, &inner) == 1) {
            const bool word = left->Kind() == kKindWord;
            RemoveChild(removedIndex, true, false);
            ShiftLivePositions(this, removedIndex, word ? -2 : -1, context, false, false);
            if (position != nullptr) {
                position->SetIndex(removedIndex - 1);
                position->SetNext(inner);
            } else {
                delete inner;
            }
            return kHandled;
        }
        delete inner;
    }

    // 5. A plain removal.
    if (itemForced) {
        ShiftLivePositionsInRange(this, removedIndex - 1, removedIndex, -1, context, false);
    } else {
        ShiftLivePositions(this, removedIndex, -1, context, false, false);
    }
    const int caretIndex = removedIndex - 1;
    if (call.where == 3) {
        position->DropNext();
        if (IsValidIndex(caretIndex)) {
            position->SetIndex(caretIndex);
            return kHandled;
        }
        position->SetIndex(std::clamp(caretIndex, 0, ChildCount()));
        std::uint16_t answer = removedIndex == 1 ? (kHandled | kCaretBefore) : (kHandled | kCaretAfter);
        if (followingForced) answer |= kItemChanged;
        return answer;
    }
    // 6. At an end of the container.
    std::uint16_t answer = kHandled;
    if (!IsValidIndex(caretIndex)) answer |= removedIndex == 1 ? kCaretBefore : kCaretAfter;
    if (backward && removedSpace && IsGroupKind()) answer |= kItemChanged;
    return answer;
}

std::uint16_t ListNode::InsertFromRequest(EditCall& call, int index)
{
    EngineRequest& request = call.request;
    DocumentContext* context = call.context;
    IdPair pair;
    const bool hasPair = request.GetPair(0, pair);

    // 2. The second grid class goes only into a paragraph.
    if (call.where == 3 && hasPair && pair.Second() == 1 && pair.First() == kStructureSecondGrid) {
        if (kind_ == kKindTagdRun || kind_ == kKindMath) return 0;
        if (kind_ != kKindPara && !IsParagraphKind()) {
            PostAlertString(AlertInfo, kind_ == kKindDisplayed ? alertid::kCannotPasteInPart : alertid::kCannotInsertHere);
            return kHandled;
        }
    }

    // 3. The typing state may be consumed here or change the new node's style.
    std::uint16_t style = call.style;
    TagState typing = ReadTyping(call.tagState, call.flags);
    if (kind_ == kKindTagdRun && (typing.flags & kTypingTag) != 0 && SameTag(typing.tag.get(), GetTag())) {
        typing.flags &= ~kTypingTag;
        typing.tag.reset();
    } else {
        const int level = StyleLevel(style);
        if ((level & 1) != 0) {
            if ((typing.flags & kTypingMath) != 0) style = 770;
            if ((typing.flags & kTypingTag) != 0) style = static_cast<std::uint16_t>((style & 0xFF00) | 4);
        } else if ((level & 2) != 0) {
            if ((typing.flags & kTypingText) != 0) style = static_cast<std::uint16_t>((style & 0xFF00) | 1);
            if ((typing.flags & kTypingTag) != 0) style = static_cast<std::uint16_t>((style & 0xFF00) | 4);
        }
    }

    // 4. The node. A prime typed inside a superscript is a prime of that
    //    superscript: made as elsewhere (a script of its own on nothing), it
    //    would stand a level higher and be written "^{^{\prime }}".
    AttrChain* inner = nullptr;
    std::unique_ptr<Element> node = kind_ == kKindSuper && mathparts::TypesPrime(request)
                                        ? mathparts::MakePrime(ChildStyle(Argument()), context)
                                        : CreateNodeFromRequest(request, style, &inner, context, call.tagState, nullptr, nullptr);
    if (!node) {
        delete inner;
        return 0;
    }

    // 5. The groups the place needs.
    std::int32_t placeKind = kind_;
    Element* placed = nullptr;
    int placing = PlaceNewNode(node.get(), this, call.style, context, placeKind, &placed, typing, false);
    if (placing == 128 && kind_ == kKindPara && (typing.flags & kTypingTag) != 0 && (typing.flags & (kTypingText | kTypingMath)) != 0) {
        typing.flags &= ~(kTypingText | kTypingMath);
        placeKind = kind_;
        placing = PlaceNewNode(node.get(), this, call.style, context, placeKind, &placed, typing, false);
    }
    WriteTyping(typing, call.tagState, call.flags);
    if (placing == 128 || placed == nullptr) {
        delete inner;
        return 0;
    }
    Element* made = node.release();  // now held by placed (itself or its groups)
    std::unique_ptr<Element> content(placed);
    // A blank that needed groups of its own to stand here is not worth them.
    if (placeKind != 0 && made->IsDroppable() && kind_ != kKindTagdRun) {
        delete inner;
        return kHandled;
    }

    // 6. A caret inside a child splits it. The growth counts the split too:
    //    what stood behind the caret moved that much.
    const int before = ChildCount();
    if (call.where == 3 && call.position->Next() != nullptr) {
        if (Element* child = ChildAt(index)) {
            std::unique_ptr<Element> rest = child->SplitOff(call.position->Next(), context, 3);
            if (rest && InsertChild(rest.get(), index + 1, context)) rest.release();
        }
        call.position->DropNext();
    }

    // 7. In it goes.
    AttrChain* end = nullptr;
    PlaceNodes(content.release(), index + 1, context, &end, 2, false, false, false);
    if (end == nullptr) {
        delete inner;
        return 0;
    }
    // The stored positions behind the index follow now, while the caret
    // (often one of them) still stands at the index: once it has its new
    // place behind the new node it must not be moved again.
    if (IsParagraphKind()) ShiftLivePositions(this, index, ChildCount() - before, context, false, false);

    // 8. The caret.
    std::uint16_t answer = kHandled;
    AttrChain* caret = nullptr;
    if (inner != nullptr) {
        std::vector<std::pair<Element*, int>> path;
        if (FindPathDown(this, inner->Node(), index, end->Index() + 1, kPathSearchDepth, path)) {
            caret = ChainFromPath(path, inner);
        } else {
            delete inner;
        }
        inner = nullptr;
    }
    if (caret != nullptr) {
        delete end;
    } else if (IsValidIndex(end->Index()) || end->Next() != nullptr) {
        caret = end;
    } else {
        answer = call.position != nullptr ? (kHandled | kCaretAfter) : (kHandled | kCaretAfter | kItemChanged);
        if (call.position != nullptr) MoveInto(call.position, end);
        else delete end;
    }
    if (caret != nullptr) {
        if (call.position != nullptr) {
            MoveInto(call.position, caret);
        } else if (call.outPosition != nullptr) {
            delete *call.outPosition;
            *call.outPosition = caret;
            answer |= kNewPosition;
        } else {
            delete caret;
        }
    }

    // 9. Bookkeeping.
    *call.modified = true;
    SetRecordValueTree(0, 0, false);
    return answer;
}

namespace {

// A tagged run takes pasted content: MATH children only when the run allows
// mathematics, and groups of the run's own tag give up their children.
bool FitToTaggedRun(ListNode& run, Element* list, DocumentContext* context)
{
    for (int i = list->ChildCount(); i >= 1; --i) {
        Element* parent = list;
        int at = i;
        Element* child = list->ChildAt(i);
        while (child != nullptr && child->IsGroupKind()) {
            if (child->Kind() == kKindMath && (run.Argument() & 2) == 0) return false;
            if (SameTag(child->GetTag(), run.GetTag())) {
                auto* holder = dynamic_cast<ListNode*>(parent);
                if (holder == nullptr) break;
                holder->InsertNodes(child, at, context, 0, nullptr, nullptr, true, false, false, false, 2, false);
                break;
            }
            if (child->PeekChildCount() != 1) break;
            parent = child;
            at = 1;
            child = child->ChildAt(1);
        }
    }
    return true;
}

}  // namespace

std::uint16_t ListNode::PasteHere(EditCall& call, int index)
{
    DocumentContext* context = call.context;
    Element** slot = call.outPosition != nullptr ? ListInSlot(call.outPosition) : nullptr;
    Element* list = slot != nullptr ? *slot : nullptr;
    if (list == nullptr || !list->IsListKind()) return 0;

    // 1. What a paste list may bring here.
    if (list->Kind() == kKindPasteList) {
        Element* only = list->ChildCount() == 1 ? list->ChildAt(1) : nullptr;
        // A paste that brings a formula of its own (a computed answer at
        // text level) keeps it: its content alone would be written outside
        // any "$".
        std::int32_t keepFormula = 0;
        call.request.GetInteger(kPasteArgKeepFormula, keepFormula);
        if (only != nullptr && only->Kind() == kKindMath && only->IsListKind()) {
            if (kind_ == kKindPara && keepFormula == 0) {
                // The paragraph takes the formula's content, not the group.
                if (list->RemoveChild(1, false, false)) {
                    list->SetChildren(only, context, 1);
                    only->Destroy(1);
                    list->SetKind(kKindPasteList);
                }
            } else if (kind_ == kKindMath && list->ContainsMatch(NodeMatcher(kKindText), false)) {
                return 0;
            }
        }
        if (kind_ == kKindText && list->ContainsMatch(NodeMatcher(kKindMath), false)) return 0;
        if (kind_ == kKindTagdRun && !FitToTaggedRun(*this, list, context)) return 0;
        if (kind_ != kKindPara && list->ContainsMatch(NodeMatcher(kKindDisplay), true)) {
            if (IsGroupKind()) return 0;
            PostAlertString(AlertInfo, kind_ == kKindDisplayed ? alertid::kCannotPasteInPart : alertid::kCannotInsertHere);
            list->Destroy(1);
            *slot = nullptr;
            return kHandled;
        }
    }
    // 2. Undo lists are not pasted into groups.
    if (list->Kind() == kKindUndoList && IsGroupKind()) return 0;

    // 4. In it goes. The growth counts the split of a child at the caret.
    const int before = ChildCount();
    if (call.where == 3 && call.position->Next() != nullptr) {
        if (Element* child = ChildAt(index)) {
            std::unique_ptr<Element> rest = child->SplitOff(call.position->Next(), context, 3);
            if (rest && InsertChild(rest.get(), index + 1, context)) rest.release();
        }
        call.position->DropNext();
    }
    void* marker = nullptr;
    const bool both = call.request.GetPointer(6, marker) && marker != nullptr;
    const bool convert = list->ChildStyle(1) != ChildStyle(1);
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    *slot = nullptr;  // the paste owns the list from here
    if (!InsertNodes(list, index + 1, context, 2, &start, &end, false, false, false, convert, 0, both)) {
        list->Destroy(1);
        return 0;
    }
    // The stored positions behind the index follow before the caret and the
    // kept start take their places around the pasted content, so that
    // neither is moved a second time.
    if (IsParagraphKind()) ShiftLivePositions(this, index, ChildCount() - before, context, false, false);
    if (both && start != nullptr) {
        if (AttrChain* level = static_cast<AttrChain*>(marker)->Find(this)) MoveInto(level, start);
        else delete start;
        start = nullptr;
    }
    delete start;

    std::uint16_t answer = kHandled;
    if (call.position != nullptr && end != nullptr) {
        MoveInto(call.position, end);
    } else {
        // Without a position the caret goes after this container: the out
        // slot is the caller's list slot and cannot take a position.
        delete end;
        answer |= kCaretAfter;
    }
    *call.modified = true;
    SetRecordValueTree(0, 0, false);
    return answer;
}

std::uint16_t ListNode::SplitPartHere(EditCall& call)
{
    if (call.where != 3 || call.position == nullptr) return 0;
    DocumentContext* context = call.context;
    const std::int32_t role = PartRole();
    if (role == 0) return PathIsPlainText(call.position) ? 0 : kHandled;
    if (role == 1 && (argument_ & 2) == 0) return kHandled;
    if (gPartStructureMaker == nullptr) return 0;

    AttrChain* position = call.position;
    std::unique_ptr<ListNode> entry = MakeListOfKind(kKindEntry, argument_, context, nullptr);
    if (!entry) return 0;
    entry->SetChildren(this, context, 0);
    position->SetNode(entry.get());
    std::unique_ptr<Element> first;
    std::unique_ptr<Element> second;
    if (position->Index() != 0) {
        second = entry->SplitOff(position, context, 3);
        first = std::move(entry);
    } else {
        second = std::move(entry);
    }

    const std::int32_t structureKind = role == 1 ? kKindMatrix : (role == 3 ? kKindMlSub : kKindMlSuper);
    std::unique_ptr<Element> structure = gPartStructureMaker(structureKind, first, second, context, call.style);
    if (!structure || !InsertChild(structure.get(), 1, context)) {
        // The part goes back as it was.
        position->SetNode(this);
        if (first) InsertNodes(first.release(), 1, context, 0, nullptr, nullptr, false, false, false, false, 2, false);
        if (second) InsertNodes(second.release(), ChildCount() + 1, context, 0, nullptr, nullptr, false, false, false, false, 2, false);
        return 0;
    }
    Element* made = structure.release();
    position->SetNode(this);
    position->SetIndex(1);
    position->SetNext(made->NewPosition(0));
    *call.modified = true;
    SetRecordValueTree(0, 0, false);
    return kHandled;
}

// ---- Requests over a range ----------------------------------------------------------------------

std::uint32_t ListNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                            TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                            std::uint32_t* flags)
{
    bool scratch = false;
    if (modified == nullptr) modified = &scratch;
    const std::int32_t code = request.Code();
    const int count = ChildCount();
    const auto fits = [count](const AttrChain* at) {
        return at == nullptr || (at->Index() >= 0 && at->Index() <= count && (at->Next() == nullptr || at->Index() >= 1));
    };
    if (!fits(start) || !fits(end)) return 0;
    if (kind_ == kKindPara && (code == req::ReqProperties || code == kReqPropertiesAlt) && !IsSingleItemRange(start, end)) return 0;
    const std::uint16_t childStyle = ChildStyle(style);

    std::uint32_t answer = 0;
    AttrChain* startSub = start != nullptr ? start->Next() : nullptr;
    AttrChain* endSub = end != nullptr ? end->Next() : nullptr;
    if (startSub != nullptr && endSub != nullptr && start->Index() == end->Index()) {
        const int i = start->Index();
        if (Element* child = ChildAt(i)) {
            const std::uint32_t r = child->ApplyRequestToRange(request, startSub, endSub, childStyle, tagState, context, modified,
                                                               outPosition, flags);
            answer = AbsorbRangeResult(r, i, start, end, outPosition, context, modified);
        }
    } else if (code == req::ReqGetSelectedObject) {
        answer = CopyRange(request, start, end, context);
    } else {
        const int first = (start != nullptr ? start->Index() : 0) - (startSub != nullptr ? 1 : 0);
        const int last = end != nullptr ? end->Index() : count;
        const bool endInside = startSub != nullptr || endSub != nullptr;
        if (first == last - 1 && (!endInside || RangeItemCount(start, end) == 1)) {
            if (Element* child = ChildAt(last)) {
                AttrChain* sub = endSub != nullptr ? endSub : startSub;
                const std::uint16_t r = child->ApplyRequestAt(request, sub != nullptr ? 3 : 2, sub, childStyle, context, tagState, modified,
                                                              0, outPosition, flags);
                answer = AbsorbRangeResult(r, last, start, end, outPosition, context, modified);
            }
        }
    }
    if (*modified) SetRecordValueTree(0, 0, false);
    return answer;
}

std::uint32_t ListNode::AbsorbRangeResult(std::uint32_t result, int index, AttrChain* start, AttrChain* end, AttrChain** outPosition,
                                          DocumentContext* context, bool* modified)
{
    const auto r = static_cast<std::uint16_t>(result & 0xFFFF);
    if (r == 0) return 0;
    const auto collapseTo = [&](int at) {
        if (start != nullptr) {
            start->DropNext();
            start->SetIndex(at);
        }
        if (end != nullptr) {
            end->DropNext();
            end->SetIndex(at);
        }
    };

    if (r == kRemoveChild) {
        if (!RemoveChild(index, true, false)) return 0;
        *modified = true;
        ShiftLivePositions(this, index, -1, context, false, false);
        collapseTo(std::clamp(index - 1, 0, ChildCount()));
        if (IsValidIndex(index - 1)) return kHandled;
        return index == 1 ? (kHandled | kCaretBefore) : (kHandled | kCaretAfter);
    }
    if (r == kReplaceByList) {
        *modified = true;
        int landing = 0;
        AttrChain* caret = ReplaceChildByOutList(index, outPosition, context, landing);
        if (landing < 0) return 0;
        if (caret != nullptr) {
            if (start != nullptr) start->Assign(caret, false);
            if (end != nullptr) end->Assign(caret, false);
            delete caret;
        }
        if (IsGroupKind()) {
            const std::uint16_t converted = ConvertIfMixed(*this, index, start, outPosition, context);
            if (converted != 0) return converted;
        }
        return kHandled;
    }
    if ((r & kHandled) == 0) return 0;

    if ((r & kNewPosition) != 0) {
        if (outPosition != nullptr && *outPosition != nullptr) {
            delete *outPosition;
            *outPosition = nullptr;
        } else {
            if (start != nullptr && start->Next() != nullptr) {
                start->DropNext();
                start->SetIndex(start->Index() - 1);
            }
            if (end != nullptr) end->DropNext();
        }
        return kHandled;
    }
    if ((r & kItemChanged) != 0) {
        const int from = start != nullptr ? start->Index() : 0;
        const int to = end != nullptr ? end->Index() : ChildCount();
        ShiftLivePositionsInRange(this, from, to, 0, context, false);
        if (kind_ == kKindPara || !IsParagraphKind()) return kHandled;
        return kHandled | kItemChanged;
    }
    if ((r & (kCaretBefore | kCaretAfter)) != 0) {
        if (start != nullptr) {
            start->DropNext();
            start->SetIndex((r & kCaretBefore) != 0 ? index - 1 : index);
            if (end != nullptr && AttrChain::Compare(end, start) != kPositionAfter) end->Assign(start, false);
        }
        return kHandled;
    }
    return kHandled;
}

std::uint32_t ListNode::CopyRange(EngineRequest& request, AttrChain* start, AttrChain* end, DocumentContext* context)
{
    AttrChain wholeStart(this, 0);
    AttrChain wholeEnd(this, ChildCount());
    AttrChain* from = start != nullptr ? start : &wholeStart;
    AttrChain* to = end != nullptr ? end : &wholeEnd;
    // An empty or reversed range copies nothing.
    if (AttrChain::Compare(from, to) != kPositionBefore) return 0;

    // Cut the range out: this keeps the head, middle and tail are pieces.
    std::unique_ptr<Element> tail = SplitOff(to, context, 2);
    if (tail && kind_ == kKindPara) tail->SetKind(kKindList);
    std::unique_ptr<Element> middle = SplitOff(from, context, 3);
    if (!middle) {
        std::unique_ptr<ListNode> piece = MakeListOfKind(kind_, argument_, context, GetTag());
        if (!piece) return 0;
        piece->SetChildren(this, context, 0);
        middle = std::move(piece);
    }
    if (kind_ == kKindPara) middle->SetKind(kKindList);

    // The copy, in the mode of this container.
    if (std::unique_ptr<Element> copy = middle->Clone(context)) {
        if (ChildStyle(argument_) > 255 && kind_ != kKindText) {
            std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, 1, context, nullptr);
            math->SetChildren(copy.get(), context, 1);
            copy = std::move(math);
        }
        if (IsGroupKind()) {
            std::unique_ptr<ListNode> wrap = MakeListOfKind(kKindList, 1, context, nullptr);
            if (kind_ == kKindText) {
                wrap->SetChildren(copy.get(), context, 1);
            } else if (wrap->InsertChild(copy.get(), 1, context)) {
                copy.release();
            }
            copy = std::move(wrap);
        }
        copy->SetRecordValueTree(0, 0, true);
        if (!copy->IsEmpty()) request.SetOwnedPointer(0, std::move(copy));
    }

    // Everything goes back; the ends name the copied stretch.
    AttrChain* middleStart = nullptr;
    AttrChain* middleEnd = nullptr;
    Element* piece = middle.release();
    if (!InsertNodes(piece, ChildCount() + 1, context, 3, &middleStart, &middleEnd, false, false, false, false, IsGroupKind() ? 2 : 0,
                     false))
        piece->Destroy(1);
    AttrChain* tailStart = nullptr;
    if (tail) {
        Element* rest = tail.release();
        if (!InsertNodes(rest, ChildCount() + 1, context, 1, &tailStart, nullptr, false, false, false, false, 2, false)) rest->Destroy(1);
    }
    // Where the tail joined the middle, its start names the end exactly.
    if (tailStart != nullptr) {
        delete middleEnd;
        middleEnd = tailStart;
    }
    if (start != nullptr && middleStart != nullptr) start->Assign(middleStart, true);
    else delete middleStart;
    if (end != nullptr && middleEnd != nullptr) end->Assign(middleEnd, true);
    else delete middleEnd;
    return 0;
}
