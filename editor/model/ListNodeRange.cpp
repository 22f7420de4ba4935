// The container's structural range operations: converting content between
// text and mathematics, the general range operation (delete into an undo
// list, wrap into a group, paste over a selection, replay an undo step),
// replacing a range by a list, and one replacement of find and replace.
//
// The range operations cut the container at the two ends (SplitOff): what
// stays in the container is the part before the range, the "middle" piece is
// the range, the "tail" is the part after it. They work on the middle and
// put the pieces back with InsertNodes, so that neighbouring words join
// again at the seams.
#include <memory>
#include <utility>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ClipRecord.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "ListNodePositions.h"
#include "LivePositions.h"
#include "NodeFactory.h"
#include "SearchCounters.h"
#include "TextDrawState.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {


void DestroyNode(Element* node)
{
    if (node) node->Destroy(1);
}

bool HoldsDisplay(Element* node) { return node && (node->Kind() == kKindDisplay || node->ContainsMatch(NodeMatcher(kKindDisplay), false)); }

// The alert of a refused display: its own text in a DISPLAYED part.
std::int32_t DisplayAlertFor(const Element& container)
{
    return container.Kind() == kKindDisplayed ? alertid::kCannotPasteInPart : alertid::kCannotInsertHere;
}

// The first mathematics node on the position's path, from the top.
const Element* FirstMathOnPath(const AttrChain* position)
{
    for (const AttrChain* level = position; level; level = level->Next()) {
        if (level->Node() && level->Node()->IsMathKind()) return level->Node();
    }
    return nullptr;
}

std::unique_ptr<ListNode> NewGroupLike(std::int32_t kind, std::uint16_t argument, DocumentContext* context, const TagRef* tag)
{
    return MakeListOfKind(kind, argument, context, tag);
}

// Takes the only child out of a list without destroying it; false when the
// list will not let go of it.
bool DetachOnlyChild(Element* list)
{
    if (!list || list->ChildCount() != 1) return false;
    if (list->RemoveChild(1, false, false)) return true;
    return list->ReplaceChild(nullptr, 1, false);
}

// Replaces child index by the children of replacement (or by replacement
// itself when it is no list); the old child is destroyed. The number of
// children that now stand in its place.
int ReplaceChildBy(ListNode& container, int index, std::unique_ptr<Element> replacement, DocumentContext* context)
{
    const int before = container.ChildCount();
    Element* node = replacement.release();
    container.InsertNodes(node, index, context, 0, nullptr, nullptr, true, true, false, false, node->IsListKind() ? 2 : 1, false);
    return container.ChildCount() - before + 1;
}

// Dissolves the group at index into its children; the number of children
// that now stand in its place.
int DissolveChildAt(ListNode& container, int index, DocumentContext* context)
{
    Element* group = container.ChildAt(index);
    const int before = container.ChildCount();
    container.InsertNodes(group, index, context, 0, nullptr, nullptr, true, false, false, false, 2, false);
    return container.ChildCount() - before + 1;
}

// Moves child index into a group of kind: appended to the group just before
// it when there is one (answers the index that follows), else into a new
// group in its place.
int MoveIntoGroup(ListNode& container, int index, std::int32_t kind, std::uint16_t argument, bool mayAppend, DocumentContext* context)
{
    Element* child = container.ChildAt(index);
    Element* previous = index > 1 ? container.ChildAt(index - 1) : nullptr;
    if (mayAppend && previous && previous->Kind() == kind) {
        if (!container.RemoveChild(index, false, false)) return index + 1;
        previous->InsertChild(child, previous->ChildCount() + 1, context);
        previous->SetRecordValueTree(0, 0, false);
        return index;
    }
    std::unique_ptr<ListNode> group = NewGroupLike(kind, argument, context, nullptr);
    if (!container.ReplaceChild(group.get(), index, false)) return index + 1;
    group.release()->InsertChild(child, 1, context);
    return index + 1;
}

// Joins the children at index - 1 and index when they can be.
void MergeAt(ListNode& container, int index, DocumentContext* context)
{
    if (index <= 1 || index > container.ChildCount()) return;
    Element* left = container.ChildAt(index - 1);
    Element* right = container.ChildAt(index);
    if (left && right && left->MergeWith(right, context, 0, nullptr) != 0) container.RemoveChild(index, true, false);
}

// Puts a new position into *from (node, index, chain taken over).
void MoveTo(AttrChain* target, AttrChain* source)
{
    if (!target || !source) {
        delete source;
        return;
    }
    target->Assign(source, true);
}

// A split-off piece of a paragraph is an ordinary list.
void DemoteParagraphPiece(Element* piece)
{
    if (piece && piece->Kind() == kKindPara) piece->SetKind(kKindList);
}

// An end whose sub-position stands at an edge of a word or list child
// names the boundary beside that child instead, so that the splits keep
// the child whole on the right side.
void NormalizeEdge(ListNode& container, AttrChain* end)
{
    AttrChain* sub = end->Next();
    if (!sub || sub->Next()) return;
    Element* child = container.ChildAt(end->Index());
    if (!child || !(child->IsWordKind() || child->IsListKind())) return;
    if (sub->Index() == 0) {
        end->DropNext();
        end->SetIndex(end->Index() - 1);
    } else if (sub->Index() >= child->ChildCount()) {
        end->DropNext();
    }
}

// Shifts the stored positions over a changed range of container. The two
// ends are often the carets' own stored positions, which already stand
// where the operation put them (inside a word joined at the seam, say):
// the shift must not pull them out of it, so they are kept as they are.
void ShiftOtherLivePositions(ListNode& container, AttrChain* from, AttrChain* to, int fromIndex, int toIndex, int delta,
                             DocumentContext* context)
{
    std::unique_ptr<AttrChain> keptFrom(from->Clone());
    std::unique_ptr<AttrChain> keptTo(to->Clone());
    ShiftLivePositionsInRange(&container, fromIndex, toIndex, delta, context, false);
    from->Assign(keptFrom.get(), false);
    to->Assign(keptTo.get(), false);
}

// The installed span matcher (none: nothing ever matches).
SpanMatcher CurrentSpanMatcher()
{
    SpanMatcher matcher = SetSpanMatcher(nullptr);
    SetSpanMatcher(matcher);
    return matcher;
}

}  // namespace

// ---- Conversions ------------------------------------------------------------------------------------

bool ListNode::ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force)
{
    if (ContainsMatch(NodeMatcher(kKindDisplay), false)) return false;
    if (kind_ == kKindTagdRun && GetMode() == 1) return false;

    if (kind_ == kKindMath) {
        for (int i = 1; i <= ChildCount(); ++i) {
            Element* child = ChildAt(i);
            if (!child) continue;
            if (child->Kind() == kKindText) {
                i += DissolveChildAt(*this, i, context) - 1;
                continue;
            }
            std::unique_ptr<Element> converted;
            if (!child->ConvertToMath(context, converted, force)) {
                if (!child->IsDroppable()) return false;
                RemoveChild(i, true, false);
                MergeAt(*this, i, context);
                --i;
                continue;
            }
            if (converted) i += ReplaceChildBy(*this, i, std::move(converted), context) - 1;
        }
        SetRecordValueTree(0, 0, false);
        return true;
    }

    if (kind_ == kKindText && force) {
        std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
        list->SetChildren(this, context, 0);
        replacement = std::move(list);
        SetRecordValueTree(0, 0, false);
        return true;
    }

    for (int i = 1; i <= ChildCount(); ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        const std::int32_t childKind = child->Kind();
        if (childKind == kKindMath) {
            i += DissolveChildAt(*this, i, context) - 1;
            continue;
        }
        if (force && childKind == kKindText) {
            i += DissolveChildAt(*this, i, context) - 1;
            continue;
        }
        const bool textMode = (child->GetMode() & kModeText) != 0;
        if (!textMode && !child->IsDroppable() && !(force && childKind == kKindTagdRun)) continue;
        std::unique_ptr<Element> converted;
        if (child->ConvertToMath(context, converted, force)) {
            if (converted) i += ReplaceChildBy(*this, i, std::move(converted), context) - 1;
            continue;
        }
        // Text that will not become mathematics keeps a TEXT group.
        i = MoveIntoGroup(*this, i, kKindText, 2, true, context) - 1;
    }
    SetRecordValueTree(0, 0, false);
    return true;
}

bool ListNode::ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force)
{
    if (kind_ == kKindTagdRun && GetMode() == 2) return false;

    int madeGroupAt = 0;  // the MATH group this walk made last, if it is just before
    for (int i = 1; i <= ChildCount(); ++i) {
        Element* child = ChildAt(i);
        if (!child) continue;
        const bool mathMode = (child->GetMode() & kModeMath) != 0 || (force && child->ContainsMatch(NodeMatcher(kKindMath), true));
        if (!mathMode) continue;
        if (child->Kind() == kKindText) {
            i += DissolveChildAt(*this, i, context) - 1;
            continue;
        }
        std::unique_ptr<Element> converted;
        if (child->ConvertToText(context, converted, force)) {
            if (converted) i += ReplaceChildBy(*this, i, std::move(converted), context) - 1;
            continue;
        }
        // Mathematics that will not become text keeps a MATH group.
        const bool append = madeGroupAt == i - 1 && madeGroupAt > 0;
        const int next = MoveIntoGroup(*this, i, kKindMath, 1, append, context);
        madeGroupAt = next - 1;
        i = next - 1;
    }
    if (kind_ == kKindMath) {
        std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
        list->SetChildren(this, context, 0);
        replacement = std::move(list);
    }
    SetRecordValueTree(0, 0, false);
    return true;
}

std::unique_ptr<Element> ListNode::WrapLikeContainer(std::unique_ptr<Element> node, DocumentContext* context) const
{
    if (!node) return node;
    if (IsPlainListKind() && !node->IsPlainListKind()) {
        std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
        list->InsertChild(node.release(), 1, context);
        node = std::move(list);
    }
    if (node->IsPlainListKind() && (argument_ & 2) != 0) {
        std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, argument_, context, nullptr);
        math->SetChildren(node.get(), context, 0);
        node->InsertChild(math.release(), 1, context);
    }
    return node;
}

// ---- The general range operation ------------------------------------------------------------------------

bool ListNode::ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode,
                            DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    if (!from || !to || !content || !*content) return false;
    Element* list = *content;
    auto refuse = [&](std::int32_t alert) {
        if (alert) PostAlertString(AlertInfo, alert);
        DestroyNode(list);
        *content = nullptr;
        return true;
    };

    // 1. Refusals.
    const bool listHasDisplay = HoldsDisplay(list);
    if (mode != 0) {
        if (listHasDisplay && kind_ != kKindPara) {
            if (IsGroupKind()) return false;
            return refuse(DisplayAlertFor(*this));
        }
    } else if (kind_ == kKindPara && listHasDisplay) {
        if (RangeContainsKind(kKindDisplay, from, to, true)) return refuse(alertid::kCannotPasteInPart);
        if (!PathIsPlainText(from)) {
            const Element* math = FirstMathOnPath(from);
            return refuse(math && math->Kind() == kKindDisplay ? alertid::kCannotPasteInPart : alertid::kCannotInsertHere);
        }
    } else if (RangeContainsKind(kKindDisplay, from, to, true)) {
        if (IsGroupKind()) return false;
        const std::int32_t listKind = list->Kind();
        if (listKind != kKindUndoList && listKind != kKindTagdRun && listKind != kKindNoTagsList) {
            if (list->IsMathKind()) return refuse(alertid::kCannotInsertHere);
            if (listKind == kKindMath || list->GetMode() == 2) return refuse(alertid::kCannotPasteHere);
            return refuse(0);
        }
    }

    // 2. Both ends inside one child: the child does it.
    if (from->Next() && to->Next() && from->Index() == to->Index() && list->Kind() != kKindDisplay) {
        Element* child = ChildAt(from->Index());
        if (child && child->ApplyToRange(from->Next(), to->Next(), flags, content, mode, context, drawState, clipRecord)) {
            if (clipRecord && clipRecord->partial) {
                if (clipRecord->start) {
                    auto* level = new AttrChain(this, from->Index());
                    level->SetNext(clipRecord->start);
                    clipRecord->start = level;
                }
                if (clipRecord->end) {
                    auto* level = new AttrChain(this, from->Index());
                    level->SetNext(clipRecord->end);
                    clipRecord->end = level;
                }
            }
            SetRecordValueTree(0, 0, false);
            return true;
        }
        if (!*content) return true;  // the child refused with an alert
        list = *content;
    }

    // 3. A list may not enter a container of the opposite kind.
    const std::int32_t listKind = list->Kind();
    const std::int32_t listMode = mode == 4 ? 0 : list->GetMode();
    if ((listKind == kKindMath && (kind_ == kKindText || kind_ == kKindTagdRun)) ||
        (listKind == kKindText && (kind_ == kKindMath || kind_ == kKindTagdRun)) ||
        (listKind == kKindNoTagsList && kind_ == kKindTagdRun) ||
        ((listMode & kModeText) && (kind_ == kKindMath || kind_ == kKindTagdRun)) ||
        ((listMode & kModeMath) && (kind_ == kKindText || kind_ == kKindTagdRun)))
        return false;

    // 4. Splitting.
    const int oldCount = ChildCount();
    const int fromIndex = from->Index();
    const int toIndex = to->Index();
    // The ends as the caller gave them, for a refusal after the split.
    const std::unique_ptr<AttrChain> givenFrom(from->Clone());
    const std::unique_ptr<AttrChain> givenTo(to->Clone());
    NormalizeEdge(*this, from);
    NormalizeEdge(*this, to);
    std::unique_ptr<Element> tail = SplitOff(to, context, 2);
    DemoteParagraphPiece(tail.get());
    std::unique_ptr<Element> middle = SplitOff(from, context, 3);
    if (!middle) {
        const bool startIsLast = from->Index() >= ChildCount();
        std::unique_ptr<ListNode> piece = MakeListOfKind(kind_, argument_, context, GetTag());
        if (!startIsLast) piece->SetChildren(this, context, 0);
        middle = std::move(piece);
    }
    DemoteParagraphPiece(middle.get());
    from->DropNext();
    to->DropNext();
    const bool isUndoList = listKind == kKindUndoList;
    // A piece cut from this container as a plain container of its kind
    // has this container's mode (a link's or a target's text is text,
    // whatever a bare container of that kind would answer).
    const std::int32_t middleMode = (clipRecord || isUndoList) ? (middle->Kind() == kind_ ? GetMode() : middle->GetMode()) : 0;

    // 5. The middle, by mode.
    if (mode == 1 || mode == 2) {
        const std::int32_t insertMode = list->GetMode();
        std::unique_ptr<ListNode> outer;
        ListNode* inner = nullptr;
        Element* walk = middle->ChildCount() > 0 ? middle->ChildAt(1) : this;
        while (walk && walk->IsGroupKind()) {
            if (walk->Kind() == kKindText && (insertMode & kModeMath)) break;
            if (walk->Kind() == kKindMath && (insertMode & kModeText)) break;
            std::unique_ptr<ListNode> level = MakeListOfKind(walk->Kind(), 1, context, walk->GetTag());
            ListNode* made = level.get();
            if (inner) inner->InsertChild(level.release(), 1, context);
            else outer = std::move(level);
            inner = made;
            walk = walk->ChildCount() > 0 ? walk->ChildAt(1) : nullptr;
        }
        if (inner) {
            if (mode == 1 || !list->IsListKind()) {
                inner->InsertChild(list, 1, context);
            } else {
                // Groups of the nesting's kinds in the list are not needed
                // twice: their children move up into their parents.
                for (Element* level = outer.get(); level && level != inner; level = level->ChildAt(1)) {
                    Element* node = list;
                    while (node && node->ChildCount() == 1) {
                        Element* only = node->ChildAt(1);
                        if (!only || !only->IsListKind()) break;
                        if (only->IsGroupKind() && level->IsSameKind(only)) {
                            node->SetChildren(only, context, 0);
                            DestroyNode(only);
                        } else {
                            node = only;
                        }
                    }
                }
                inner->SetChildren(list, context, 0);
                DestroyNode(list);
            }
            list = outer.release();
            *content = list;
        }
        if (clipRecord) {
            DestroyNode(clipRecord->list);
            clipRecord->list = middle.release();
            clipRecord->kind = ClipRecord::kReplaced;
        }
        middle.reset();
    } else {
        bool handedDown = false;
        if (list->IsGroupKind()) {
            Element* node = middle.get();
            while (node && node->IsListKind() && node->ChildCount() == 1) node = node->ChildAt(1);
            if (node && node != middle.get() && node->IsMathKind()) {
                AttrChain* first = node->FirstContentPosition(context);
                AttrChain* last = node->LastContentPosition(context);
                if (first && last && node->ApplyToRange(first, last, flags, content, mode, context, drawState, clipRecord)) {
                    handedDown = true;
                    list = middle.release();
                    *content = list;
                }
                delete first;
                delete last;
            }
        }
        if (!handedDown) {
            if (clipRecord) {
                DestroyNode(clipRecord->list);
                clipRecord->list = middle->Clone(context).release();
                clipRecord->kind = ClipRecord::kReplaced;
            }
            bool taken = true;
            if (mode == 4) {
                middle.reset();
            } else if (IsGroupKind() && kind_ != kKindMath && !list->IsSameKind(this)) {
                taken = list->InsertChild(middle.get(), 1, context);
            } else if (auto* group = dynamic_cast<ListNode*>(list)) {
                // A content that cannot take the range's children as they
                // are (a display that will not become mathematics, say)
                // refuses them.
                taken = group->InsertNodes(middle.get(), 1, context, 0, nullptr, nullptr, false, false, false, true, 0, false);
                if (taken) group->SetRecordValueTree(0, 0, false);
            } else {
                taken = list->PlaceNodes(middle.get(), 1, context, nullptr, 0, false, false, false);
            }
            if (!taken) {
                // Refused: the range goes back where it was, with the ends
                // the caller gave, and the content stays the caller's.
                InsertNodes(middle.release(), ChildCount() + 1, context, 0, nullptr, nullptr, false, false, false, false, 2, false);
                InsertNodes(tail.release(), ChildCount() + 1, context, 0, nullptr, nullptr, false, false, false, false, 2, false);
                from->Assign(givenFrom.get(), false);
                to->Assign(givenTo.get(), false);
                if (clipRecord) clipRecord->Clear(true);
                SetRecordValueTree(0, 0, false);
                return false;
            }
            middle.release();
        }
    }

    // 6. Fitting the content to the place.
    if (!isUndoList && list) {
        auto replaceContent = [&](std::unique_ptr<Element> result) {
            DestroyNode(list);
            list = result.release();
            *content = list;
        };
        const std::uint16_t childStyle = ChildStyle(argument_);
        const bool placeMath = StyleMathStyle(argument_) != 0;
        if (list->Kind() == kKindTagdRun && (mode == 0 || mode == 3 || mode == 4)) {
            list->DissolveGroups(context, false);
            if (std::unique_ptr<Element> result = list->ConvertGroup(true, context, nullptr)) {
                replaceContent(std::move(result));
                if (!placeMath && (list->GetMode() & kModeMath)) {
                    std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, 1, context, nullptr);
                    math->PlaceNodes(list, 1, context, nullptr, 0, false, false, false);
                    list = math.release();
                    *content = list;
                }
            }
        } else if (list->Kind() == kKindNoTagsList) {
            list->DissolveGroups(context, false);
        } else if ((list->Kind() == kKindText && (childStyle & 2)) || (list->Kind() == kKindMath && (childStyle & 1))) {
            if (std::unique_ptr<Element> result = list->ConvertGroup(list->Kind() == kKindMath, context, nullptr))
                replaceContent(std::move(result));
        }
        const std::int32_t contentMode = list->GetMode();
        // A group of the mode needed is its own wrapper.
        if ((contentMode & kModeMath) && list->Kind() != kKindText && list->Kind() != kKindMath && !placeMath && kind_ != kKindMath) {
            std::unique_ptr<ListNode> math = MakeListOfKind(kKindMath, 1, context, nullptr);
            math->InsertChild(list, 1, context);
            list = math.release();
            *content = list;
        } else if ((contentMode & kModeText) && list->Kind() != kKindMath && list->Kind() != kKindText && placeMath && kind_ != kKindText) {
            std::unique_ptr<ListNode> text = MakeListOfKind(kKindText, 2, context, nullptr);
            text->InsertChild(list, 1, context);
            list = text.release();
            *content = list;
        }
    }

    // 7. Inserting.
    const std::int32_t contentKind = list->Kind();
    bool inserted = false;
    const bool emptyContent = list->IsListKind() && list->ChildCount() == 0;
    if (emptyContent && !isUndoList) {
        DestroyNode(list);
        list = nullptr;
        *content = nullptr;
        if (clipRecord) clipRecord->Clear(true);
    } else if (!emptyContent) {
        list->SetRecordValueTree(0, 0, true);
    }
    if (isUndoList) {
        to->SetIndex(ChildCount());
        from->SetIndex(ChildCount());
        TagState tagState;
        if (drawState && drawState->PendingTag()) tagState.tag = std::make_unique<TagRef>(*drawState->PendingTag());
        std::uint32_t localFlags = 0;
        std::uint32_t& tagFlags = flags ? *flags : localFlags;
        Element* first = list->ChildCount() > 0 ? list->ChildAt(1) : nullptr;
        RefreshTagState(first, ChildCount() > 0 ? ChildAt(ChildCount()) : nullptr, nullptr, tagState, tagFlags);
        if (drawState && tagState.tag) drawState->SetPendingTag(std::shared_ptr<const TagRef>(tagState.tag.release()));
    } else if (list) {
        AttrChain* start = nullptr;
        AttrChain* end = nullptr;
        InsertNodes(list, ChildCount() + 1, context, 3, &start, &end, false, false, false, true, 0, false);
        *content = nullptr;
        inserted = true;
        MoveTo(from, start);
        MoveTo(to, end);
    } else {
        to->SetIndex(ChildCount());
        from->SetIndex(ChildCount());
    }
    if (tail) {
        AttrChain* tailStart = nullptr;
        InsertNodes(tail.release(), ChildCount() + 1, context, 1, &tailStart, nullptr, false, false, false, false, 2, false);
        MoveTo(to, tailStart);
    }

    // 8. The removed content takes the mode of the place.
    Element* removed = isUndoList ? *content : (clipRecord ? clipRecord->list : nullptr);
    if (removed && removed->ChildCount() > 0) {
        const bool removedMath = (middleMode & kModeMath) != 0;
        const bool placeMath = StyleMathStyle(to->StyleAt(argument_)) != 0;
        if (removedMath != placeMath) {
            const std::int32_t groupKind = removedMath ? kKindMath : kKindText;
            std::unique_ptr<ListNode> group = MakeListOfKind(groupKind, removed->ChildStyle(removed->Argument()), context, nullptr);
            group->SetChildren(removed, context, 0);
            std::unique_ptr<Element> wrapper = std::move(group);
            if (std::unique_ptr<Element> result = wrapper->ConvertGroup(removedMath, context, nullptr)) {
                result->SetKind(removedMath ? kKindText : kKindMath);
                wrapper = std::move(result);
            }
            removed->InsertChild(wrapper.release(), 1, context);
        }
    }
    if (clipRecord && clipRecord->list) {
        delete clipRecord->start;
        delete clipRecord->end;
        clipRecord->start = from->Clone();
        clipRecord->end = to->Clone();
        clipRecord->partial = 1;
    }

    // 9. Where the ends rest, by what was inserted.
    if (contentKind == kKindFraction || contentKind == kKindLabel) {
        AttrChain* deepest = to->Deepest();
        Element* item = to->ItemBefore();
        if (item && item->Kind() == kKindMath && item->ChildCount() > 0) {
            deepest = deepest->SetNext(new AttrChain(item, item->ChildCount()));
            item = item->ChildAt(item->ChildCount());
        }
        if (item) {
            if (AttrChain* inside = item->NewPosition(1)) deepest->SetNext(inside);
        }
    } else if (contentKind == kKindList || contentKind == kKindPasteList) {
        // The ends stay around the inserted content.
    } else if (contentKind >= kKindTagdRun && contentKind <= kKindText) {
        if (!inserted && !from->IsEqual(to)) from->Assign(to, false);
    } else {
        from->Assign(to, false);
    }

    // 10. Stored positions follow.
    if (IsParagraphKind()) ShiftOtherLivePositions(*this, from, to, fromIndex, toIndex, ChildCount() - oldCount, context);
    SetRecordValueTree(0, 0, false);
    return true;
}

// ---- Replacing a range by a list ------------------------------------------------------------------------------

bool ListNode::ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context)
{
    if (!from || !to || !list) return false;

    if (from->Next() && to->Next() && from->Index() == to->Index()) {
        Element* child = ChildAt(from->Index());
        const bool replaced = child && child->ReplaceRange(from->Next(), to->Next(), list, context);
        if (replaced) SetRecordValueTree(0, 0, false);
        return replaced;
    }

    const std::int32_t items = RangeItemCount(from, to);
    if (items <= 0) return false;
    if (items == 1) {
        const int index = to->Index();
        Element* child = ChildAt(index);
        if (!child) return false;
        AttrChain* inner = from->Index() == index ? from->Next() : nullptr;
        if (!child->ReplaceRange(inner, to->Next(), list, context)) {
            AttrChain* end = nullptr;
            PlaceNodes(list, index, context, &end, 2, true, true, false);
            MoveTo(to, end);
        }
    } else {
        // (a) The part of the start child after the start goes; its chain
        //     of single groups is kept as an empty nesting for the list.
        std::unique_ptr<Element> outer;
        Element* inner = nullptr;
        if (from->Next()) {
            Element* startChild = ChildAt(from->Index());
            std::unique_ptr<Element> part = startChild ? startChild->SplitOff(from->Next(), context, 1) : std::unique_ptr<Element>();
            Element* walk = part.get();
            while (walk && walk->IsGroupKind()) {
                std::unique_ptr<ListNode> level = MakeListOfKind(walk->Kind(), 1, context, walk->GetTag());
                Element* made = level.get();
                if (inner) inner->InsertChild(level.release(), 1, context);
                else outer = std::move(level);
                inner = made;
                if (walk->ChildCount() != 1) break;
                walk = walk->ChildAt(1);
            }
            from->DropNext();
        }
        // (b) The end child keeps only its part after the end.
        int last = to->Index();
        if (to->Next()) {
            Element* endChild = ChildAt(last);
            std::unique_ptr<Element> rest = endChild ? endChild->SplitOff(to->Next(), context, 2) : std::unique_ptr<Element>();
            if (rest) {
                ReplaceChild(rest.release(), last, true);
                --last;  // the end child stays, as its own rest
            }
            to->DropNext();
        }
        // (c) The children between go.
        for (int i = last; i > from->Index(); --i) RemoveChild(i, true, false);
        // (d) The list, inside the nesting when there is one.
        Element* placed = list;
        if (inner) {
            if (list->IsListKind()) {
                inner->SetChildren(list, context, 0);
                DestroyNode(list);
            } else {
                inner->InsertChild(list, 1, context);
            }
            placed = outer.release();
        }
        AttrChain* end = nullptr;
        PlaceNodes(placed, from->Index() + 1, context, &end, 2, false, false, false);
        MoveTo(to, end);
    }
    SetRecordValueTree(0, 0, false);
    from->Assign(to, false);
    return true;
}

// ---- One replacement of find and replace ----------------------------------------------------------------------

std::int32_t ListNode::ReplaceMatch(AttrChain* from, AttrChain* to, Element* pattern, std::unique_ptr<Element>& replacement,
                                    FindState* findState, DocumentContext* context)
{
    // 1. A list around a single item of this kind is not needed here.
    std::unique_ptr<Element> repl = std::move(replacement);
    bool unwrapped = false;
    auto unwrapsHere = [&](Element* list) {
        if (!IsParagraphKind() || !list || !list->IsListKind() || list->ChildCount() != 1) return false;
        Element* only = list->ChildAt(1);
        return only && (IsSameKind(list) || (kind_ == kKindPara && only->IsListKind()));
    };
    if (unwrapsHere(repl.get())) {
        Element* only = repl->ChildAt(1);
        if (DetachOnlyChild(repl.get())) {
            repl.reset(only);
            unwrapped = true;
        }
    }
    if (unwrapsHere(pattern)) pattern = pattern->ChildAt(1);
    // What the caller gets back in its slot when the replacement was not
    // used up here.
    auto giveBack = [&]() {
        if (!unwrapped) replacement = std::move(repl);
        repl.reset();
    };

    // 2. A match within one item: the item replaces.
    if (RangeItemCount(from, to) <= 1 && ChildCount() > 0) {
        const int index = to ? to->Index() : ChildCount();
        Element* child = ChildAt(index);
        if (child) {
            AttrChain* inner = (from && from->Index() == index) ? from->Next() : nullptr;
            const std::int32_t answer = child->ReplaceMatch(inner, to ? to->Next() : nullptr, pattern, repl, findState, context);
            if (answer != 0) {
                giveBack();
                SetRecordValueTree(0, 0, false);
                return answer;
            }
        }
    }

    // 3. Only a plain list replaces across items, and a formula's zone,
    //    whose items are those of the mathematics it holds.
    if (!(IsPlainListKind() || kind_ == kKindMath) || !from || !to || !repl) {
        giveBack();
        return 0;
    }
    if (IsPartListKind() && HoldsDisplay(repl.get())) {
        PostAlertString(AlertInfo, DisplayAlertFor(*this));
        return 2;  // the refused replacement is destroyed with repl
    }

    // 4. Splitting.
    const int oldCount = ChildCount();
    const int fromIndex = from->Index();
    const int toIndex = to->Index();
    NormalizeEdge(*this, from);
    NormalizeEdge(*this, to);
    std::unique_ptr<Element> tail = SplitOff(to, context, 2);
    DemoteParagraphPiece(tail.get());
    std::unique_ptr<Element> piece = SplitOff(from, context, 3);
    if (!piece) {
        std::unique_ptr<ListNode> all = MakeListOfKind(kind_, argument_, context, GetTag());
        all->SetChildren(this, context, 0);
        piece = std::move(all);
    }
    DemoteParagraphPiece(piece.get());
    from->DropNext();
    to->DropNext();

    // 5. The groups around the match stay around the replacement.
    const bool undoList = repl->Kind() == kKindUndoList;
    if (!undoList && !(findState && findState->mode == 2)) {
        if (repl->Kind() == kKindNoTagsList) {
            repl->DissolveGroups(context, false);
        } else {
            std::unique_ptr<Element> outer;
            Element* inner = nullptr;
            for (Element* walk = piece.get(); walk && walk->ChildCount() == 1;) {
                Element* group = walk->ChildAt(1);
                if (!group || !group->IsGroupKind()) break;
                if (!(pattern && pattern->WrapsSameKind(group))) {
                    std::unique_ptr<ListNode> level = MakeListOfKind(group->Kind(), 1, context, group->GetTag());
                    Element* made = level.get();
                    if (inner) inner->InsertChild(level.release(), 1, context);
                    else outer = std::move(level);
                    inner = made;
                }
                walk = group;
            }
            if (inner) {
                for (Element* level = outer.get(); level; level = level == inner ? nullptr : level->ChildAt(1)) {
                    if (!repl->WrapsSameKind(level)) continue;
                    Element* parent = nullptr;
                    Element* node = repl.get();
                    while (node && node->IsListKind() && !level->IsSameKind(node)) {
                        if (node->ChildCount() != 1) {
                            node = nullptr;
                            break;
                        }
                        parent = node;
                        node = node->ChildAt(1);
                    }
                    if (!node || !node->IsListKind()) continue;
                    if (parent) {
                        parent->SetChildren(node, context, 0);
                        DestroyNode(node);
                    } else if (Element* first = repl->ChildCount() > 0 ? repl->ChildAt(1) : nullptr;
                               first && first->IsListKind() && repl->ChildCount() == 1) {
                        if (DetachOnlyChild(repl.get())) repl.reset(first);
                    } else {
                        std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
                        list->SetChildren(repl.get(), context, 0);
                        repl = std::move(list);
                    }
                }
                if (repl->IsPlainListKind()) {
                    inner->SetChildren(repl.get(), context, 0);
                    repl.reset();
                } else {
                    inner->InsertChild(repl.release(), 1, context);
                }
                repl = std::move(outer);
            }
        }
    }

    // 6. Confirmation.
    if (findState && findState->confirm && findState->decision == SearchCounters::kDecisionNone) {
        std::unique_ptr<ListNode> patternList;
        Element* patternRun = pattern;
        if (pattern && !pattern->IsPlainListKind()) {
            patternList = MakeListOfKind(kKindList, 1, context, nullptr);
            patternList->InsertChild(pattern, 1, context);
            patternRun = patternList.get();
        }
        std::unique_ptr<Element> clone = piece->Clone(context);
        bool matched = false;
        if (SpanMatcher matcher = CurrentSpanMatcher(); matcher && clone && patternRun) {
            AttrChain* start = nullptr;
            AttrChain* end = nullptr;
            // Exact in case: an occurrence the search found only because
            // case was ignored ("Cat" for "cat") is asked about too.
            constexpr std::uint32_t kExactCase = 1;
            matched = matcher(patternRun, kExactCase, 0, context, clone.get(), nullptr, nullptr, &start, &end);
            delete start;
            delete end;
        }
        if (patternList) DetachOnlyChild(patternList.get());  // the pattern stays the caller's
        if (!matched) {
            auto request = std::make_unique<EngineRequest>(req::ReqConfirmReplace, nullptr);
            request->SetOwnedPointer(0, WrapLikeContainer(std::move(clone), context));
            request->SetOwnedPointer(1, WrapLikeContainer(std::move(repl), context));
            findState->pending = std::move(request);
            AttrChain* pieceStart = nullptr;
            InsertNodes(piece.release(), ChildCount() + 1, context, 1, &pieceStart, nullptr, false, false, false, false, 2, false);
            MoveTo(from, pieceStart);
            if (tail) {
                AttrChain* tailStart = nullptr;
                InsertNodes(tail.release(), ChildCount() + 1, context, 1, &tailStart, nullptr, false, false, false, false, 2, false);
                MoveTo(to, tailStart);
            } else {
                to->DropNext();
                to->SetIndex(ChildCount());
            }
            SetRecordValueTree(0, 0, false);
            return 5;
        }
    }

    // 7. Replacing.
    if (findState) findState->Step(3);
    if (undoList) {
        // The removed match goes into the undo list, which stays the caller's.
        repl->PlaceNodes(piece.release(), 1, context, nullptr, 0, false, false, false);
    }
    piece.reset();
    from->SetIndex(ChildCount());
    to->SetIndex(ChildCount());
    if (findState && findState->confirm && findState->decision == SearchCounters::kDecisionSkip) {
        repl.reset();
    } else if (repl && !undoList) {
        repl->SetRecordValueTree(0, 0, true);
        AttrChain* start = nullptr;
        AttrChain* end = nullptr;
        InsertNodes(repl.release(), ChildCount() + 1, context, 3, &start, &end, false, false, false, true, 0, false);
        MoveTo(from, start);
        MoveTo(to, end);
    }
    if (tail) {
        AttrChain* tailStart = nullptr;
        InsertNodes(tail.release(), ChildCount() + 1, context, 1, &tailStart, nullptr, false, false, false, false, 2, false);
        MoveTo(to, tailStart);
    }
    if (undoList && !unwrapped) replacement = std::move(repl);
    repl.reset();
    if (IsParagraphKind()) ShiftOtherLivePositions(*this, from, to, fromIndex, toIndex, ChildCount() - oldCount, context);
    SetRecordValueTree(0, 0, false);
    return 3;
}
