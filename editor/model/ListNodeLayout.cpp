// Container layout: measuring a container, adding it to the line being
// built, breaking a paragraph into lines (first fit) and drawing the
// children of a line.
//
// The line breaker walks the children of a line once. Each child places
// itself on the line (PlaceOnLine) and the walk keeps the state at the last
// feasible break (after a space or display item that a following penalty
// does not forbid); when the next item overflows the line the state goes
// back there. A second pass (LayoutChildren, AccumulateLine) then adds the
// items up to the break to the line with their shares of the line's excess.

#include "ListNodeLayout.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "AttrChain.h"
#include "DimenDevice.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "SpaceKinds.h"
#include "SpaceNode.h"
#include "TagPropertyIds.h"
#include "TextDrawState.h"

namespace {

// The space type of the paragraph's end item.
constexpr std::int32_t kEndItemSpaceType = 10;
// RecordValue of MATH and TAGDRUN stops summing past this width.
constexpr std::int64_t kRecordValueCap = std::int64_t{1} << 30;
// The box type with which an empty part is framed.
constexpr int kEmptyPartFrame = 0;
// Atom classes at the ends of a row of mathematics.
constexpr std::int32_t kNoAtom = 0;
constexpr std::int32_t kOpenAtom = 4;
constexpr std::int32_t kCloseAtom = 5;

// A tag's style pushed on the drawing state's tag context for a scope;
// popped only when the push took place. Either way the state's font no
// longer answers the tags in force: it is chosen again before the next
// measure or drawing (a text tag may change only the weight or the slant,
// which the state's own checks of mode and size do not see).
class TagStylePush {
public:
    TagStylePush(TextDrawState* state, const TagRef* tag) : state_(state)
    {
        pushed_ = state != nullptr && tag != nullptr && state->Tags() != nullptr && state->Tags()->PushTagStyle(state->Context(), *tag);
        if (pushed_) state_->SetDirty(false);
    }
    ~TagStylePush()
    {
        if (!pushed_) return;
        state_->Tags()->PopContextStyle(state_->Context());
        state_->SetDirty(false);
    }
    TagStylePush(const TagStylePush&) = delete;
    TagStylePush& operator=(const TagStylePush&) = delete;

private:
    TextDrawState* state_;
    bool pushed_ = false;
};

bool HasSkip(const TexGlue* glue) { return glue != nullptr && GlueIsNonzero(*glue); }

bool IsEndItem(Element* node)
{
    return node != nullptr && (node->Kind() == kKindSpace || node->Kind() == kKindUbSpace) && node->SubKind() == kEndItemSpaceType;
}

// A space that is kept on a line that it overflows.
bool StaysAtLineEnd(Element* node)
{
    if (node == nullptr || (node->Kind() != kKindSpace && node->Kind() != kKindUbSpace)) return false;
    auto* space = dynamic_cast<SpaceNode*>(node);
    return space != nullptr && space->StaysAtLineEnd();
}

// The argument of JustifyClass: not 0 while nonprinting marks are shown.
std::int32_t MarksShown(TextDrawState* state) { return state != nullptr && GetSpaceViewServices().ShowsMarks(*state) ? 1 : 0; }

// An integer tag property in force for the drawing state; 0 when unset.
std::int32_t TagInt(TextDrawState* state, int id)
{
    std::int32_t value = 0;
    if (state == nullptr || state->Tags() == nullptr) return 0;
    if (!state->Tags()->GetIntForContext(state->Context(), id, value, nullptr, 0)) return 0;
    return value;
}

// The natural width of a glue in device units of the drawing state.
std::int32_t GlueWidth(const TexGlue* glue, TextDrawState* state)
{
    if (glue == nullptr || state == nullptr || glue->Natural().FilOrder() > 0) return 0;
    const DimenDevice device(*state);
    return glue->Natural().ToDevice(&device);
}

// The document context's question that the line breaker asks: trimming
// and keeping the left skip apply only while it answers false.
bool ExtraAnswers(DocumentContext* extra) { return extra != nullptr && extra->ContainsMath(); }

// The progress of a line kept at a feasible break, and the way back to it.
struct SavedLine {
    LineState state;

    void Save(const LineState& line)
    {
        state.lineBase = line.lineBase;
        state.lineValue = line.lineValue;
        state.lineFlags = line.lineFlags;
        state.breakMark = line.breakMark;
        state.markA = line.markA;
        state.markB = line.markB;
        state.countA = line.countA;
        state.countB = line.countB;
        state.SaveFrom(line);
    }
    void Restore(LineState& line) const
    {
        line.RestoreFrom(state);
        line.markA = state.markA;
        line.markB = state.markB;
        line.countA = state.countA;
        line.countB = state.countB;
    }
};

// The child position that a range end gives for child index i.
AttrChain* PartFor(AttrChain* end, int i) { return (end != nullptr && end->Index() == i) ? end->Next() : nullptr; }

// The style whose font a list is measured and drawn in: the parts that set
// their content a style smaller than the structure they belong to
// (numerators, denominators, scripts, labels, root indexes) take the font
// of that smaller style, so that their content comes out at its size.
std::uint16_t FontStyle(const ListNode& list, std::uint16_t style)
{
    switch (list.Kind()) {
    case kKindNum:
    case kKindDenom:
    case kKindSub:
    case kKindSuper:
    case kKindLblOver:
    case kKindLblUnder:
    case kKindRootId: return StyleMathStyle(style) != 0 ? list.ChildStyle(style) : style;
    default: return style;
    }
}

// Lays a container out afresh for a drawing context: each child places
// itself with the container's child style, and the children's extents
// joined become the record's valid extent. The glue the children leave
// pending at the line's two edges (the line state's glueA and glueB, the
// spaces before and after the list) becomes the container's skips; the
// caller's own pending glue is left as it was. An empty part list measures
// like the letter "M" and an empty paragraph like the caller's line so far;
// neither keeps a space before or after.
void LayoutContainer(ListNode& owner, DeviceKey key, KeyedRecord& record, TextDrawState* drawState, std::uint16_t style, LineState* given,
                     void* extra)
{
    const std::uint16_t childStyle = owner.ChildStyle(style);
    const int count = owner.ChildCount();
    // A list with a tag is measured with the tag's style in force, so that
    // its content and its space after read the tag's properties.
    const TagStylePush tagStyle(drawState, owner.GetTag());
    // Measured in the font the list is drawn with (ListNode::Draw).
    MathLayout::SelectNodeFont(&owner, drawState, FontStyle(owner, style), 1);
    Extent total;
    if (count == 0) {
        if (owner.IsPartListKind() && drawState != nullptr && drawState->Facade() != nullptr) {
            static constexpr char16_t kLetterM[] = u"M";
            DrawExtent letter{};
            drawState->RealizeFont();
            drawState->Facade()->TextExtent(letter, key, drawState->Font(), kLetterM, 1);
            total = Extent{letter.height, letter.depth, letter.width};
        } else if (owner.Kind() == kKindPara && given != nullptr) {
            total = given->lineExtent;
        } else if (drawState != nullptr) {
            // Any other empty list keeps the height of a line so that its
            // box shows.
            DrawExtent line;
            drawState->LineExtent(line, true);
            total = Extent{line.height, line.depth, line.width};
        }
        owner.SetLeftSkip(nullptr);
        owner.SetRightSkip(nullptr);
        record.SetValue2(0);
    } else {
        LineState local;
        local.Init();
        // The end-of-paragraph mark travels in: a paragraph's space after
        // depends on it.
        if (given != nullptr) local.markB = given->markB;
        // The atom classes around each child: a row starts as after an
        // opening and ends as before a closing, so that an operator at
        // either end of a sub-formula is spaced as TeX spaces it; a
        // displayed row starts with no neighbour.
        std::int32_t previous = owner.Kind() == kKindDisplayed ? kNoAtom : kOpenAtom;
        std::int32_t italic = 0;
        for (int i = 1; i <= count; ++i) {
            Element* child = owner.ChildAt(i);
            if (child == nullptr) continue;
            Element* following = i < count ? owner.ChildAt(i + 1) : nullptr;
            ExtentRecord placed;
            placed.code = previous;
            placed.reserved = static_cast<std::uint32_t>(following != nullptr ? following->AtomClass() : kCloseAtom);
            placed.italic = italic;
            child->PlaceOnLine(key, drawState, childStyle, &placed, &local, extra);
            previous = child->AtomClass();
            // Only a run of letters hands its italic correction on.
            italic = child->Kind() == kKindWord ? placed.italic : 0;
            if (child->IsMathKind()) MathLayout::SelectNodeFont(&owner, drawState, FontStyle(owner, style), 1);
            Extent extent;
            child->GetExtent(extent, key);
            Extent::Extend(total, extent);
        }
        owner.SetLeftSkip(local.glueA.get());
        owner.SetRightSkip(local.glueB.get());
        record.SetValue2(GlueWidth(local.glueB.get(), drawState));
        local.Free();
    }
    if (owner.Kind() == kKindPara && given != nullptr && given->markB != 0) {
        // A paragraph that ends one gets its tag's space after it.
        const std::int32_t points = TagInt(drawState, TagProp::kSize);
        if (points != 0) {
            TexGlue skip;
            skip.Natural().SetValueEx(kUnitPt, points * 65536, true, 0);
            const std::int32_t width = GlueWidth(&skip, drawState);
            owner.SetRightSkip(&skip);
            given->lineExtent.height += width;
            record.SetValue2(width);
        }
    }
    MathLayout::SelectNodeFont(&owner, drawState, style, 0);
    record.SetExtent(total, 1);
}

}  // namespace

std::uint16_t ListFontStyle(const ListNode& list, std::uint16_t style) { return FontStyle(list, style); }


// ---- MathLayout -------------------------------------------------------------------------------

void MathLayout::SelectNodeFont(Element* node, TextDrawState* state, std::uint16_t style, int enter)
{
    if (state == nullptr) return;
    const int math = StyleMathStyle(style);
    const bool largeOperator = node != nullptr && node->Kind() == kKindOperator;
    if (enter == 0) {
        // Back to the style's normal font: the text font once a
        // mathematical style is left, the style's own size after a large
        // operator.
        if (largeOperator && math != 0) {
            state->ApplyTextProps(2, math >= 7 ? 4 : (math >= 5 ? 3 : 0), 0, nullptr, false);
            return;
        }
        if (math != 0) state->ApplyTextProps(1, 0, 0, nullptr, false);
        return;
    }
    const int mode = math != 0 ? 2 : 1;
    // Script styles (5, 6) and scriptscript styles (7, 8) take the reduced
    // sizes of size kinds 3 and 4. A large operator takes one of the two
    // operator sizes: size kind 6 (the larger) in the display styles, size
    // kind 5 from the text style on.
    int sizeKind = math >= 7 ? 4 : (math >= 5 ? 3 : 0);
    if (largeOperator) sizeKind = (math == 1 || math == 2) ? 6 : 5;
    state->ApplyTextProps(mode, sizeKind, 0, nullptr, false);
}

// ---- Child cells ------------------------------------------------------------------------------

ChildCell* ListNode::LayoutCellAt(int index)
{
    if (index <= 0 || head_ == nullptr) return nullptr;
    const auto target = static_cast<std::uint32_t>(index);
    ChildCell* cell = head_;
    std::uint32_t at = 1;
    if (cursorIndex_ != 0 && cursorCell_ != nullptr && cursorIndex_ <= target) {
        cell = cursorCell_;
        at = cursorIndex_;
    }
    while (cell != nullptr && at < target) {
        cell = cell->next;
        ++at;
    }
    if (cell != nullptr) SetCursor(target, cell);
    return cell;
}

// ---- Measures -----------------------------------------------------------------------------------

void ListNode::GetExtent(Extent& out, DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    if (record == nullptr) {
        out = Extent{};
        return;
    }
    out = record->extent;
    if (HasSkip(skips_.LeftSkip())) out.width += record->Value1();
    if (HasSkip(skips_.RightSkip())) out.depth = record->Value2() - record->Value3();
}

void ListNode::ContentExtent(Extent& out, DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    out = record != nullptr ? record->extent : Extent{};
}

std::int32_t ListNode::RecordValue(DeviceKey key)
{
    if (kind_ == kKindMath || kind_ == kKindTagdRun) {
        std::int64_t sum = 0;
        for (ChildCell* cell = head_; cell != nullptr && sum <= kRecordValueCap; cell = cell->next) {
            if (cell->node != nullptr) sum += cell->node->RecordValue(key);
        }
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    }
    const KeyedRecord* record = FindRecord(key);
    if (record == nullptr) return 0;
    std::int32_t width = record->extent.width;
    if (HasSkip(skips_.LeftSkip())) width += record->Value1();
    return width;
}

bool ListNode::RangeExtent(DeviceKey key, AttrChain* from, AttrChain* to, Extent& extent)
{
    if (!RangeRecordsFlagged(from, to, key)) return false;
    const int count = ChildCount();
    const int fromIndex = from != nullptr ? from->Index() : 0;
    const int toIndex = to != nullptr ? std::min(to->Index(), count) : count;
    const int first = (from != nullptr && from->Next() != nullptr) ? fromIndex : fromIndex + 1;
    Extent sum = extent;
    ChildCell* cell = LayoutCellAt(std::max(first, 1));
    for (int i = std::max(first, 1); cell != nullptr && i <= toIndex; ++i, cell = cell->next) {
        Element* child = cell->node;
        if (child == nullptr) continue;
        AttrChain* fromPart = PartFor(from, i);
        AttrChain* toPart = PartFor(to, i);
        auto* list = (fromPart != nullptr || toPart != nullptr) ? dynamic_cast<ListNode*>(child) : nullptr;
        if (list != nullptr) {
            // An end child gives the part of it that lies in the range.
            if (!list->RangeExtent(key, fromPart, toPart, sum)) return false;
            continue;
        }
        Extent part;
        child->GetExtent(part, key);
        Extent::Extend(sum, part);
    }
    extent = sum;
    return true;
}

// ---- Adding to a line ------------------------------------------------------------------------------

void ListNode::AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to)
{
    KeyedRecord* record = FindRecord(key);
    if (record == nullptr || line == nullptr) return;
    const bool leftSkip = HasSkip(skips_.LeftSkip());
    const bool rightSkip = HasSkip(skips_.RightSkip());
    bool changed = false;

    const std::int32_t base = -line->lineExtent.depth;
    if (record->Value3() != base) {
        record->SetValue3(base);
        if (rightSkip && record->Value2() != 0) changed = true;
    }
    if (leftSkip) {
        // The left skip's share of the excess the line distributes.
        std::int32_t share = 0;
        if (line->glueA) share = skips_.LeftSkip()->Stretch().Ratio(&line->glueA->Stretch(), line->countA);
        if (share != record->Value1()) {
            record->SetValue1(share);
            changed = true;
        }
    }
    if (!changed && record->extent.width + line->lineExtent.width >= line->widthA) changed = true;

    if ((!IsPartListKind() && !IsEmpty()) || changed) {
        LayoutChildren(key, line, x, from, to);
        return;
    }
    const std::int32_t leftWidth = leftSkip ? record->Value1() : 0;
    line->lineExtent.width += record->extent.width + leftWidth;
    if (line->useWidthB) line->widthA += leftWidth;
    line->lineExtent.height = std::max(line->lineExtent.height, record->extent.height);
    const std::int32_t depth = rightSkip ? record->Value2() - record->Value3() : record->extent.depth;
    line->lineExtent.depth = std::max(line->lineExtent.depth, depth);
}

void ListNode::LayoutChildren(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to)
{
    KeyedRecord* record = FindRecord(key);
    if (record == nullptr) return;
    const bool partList = IsPartListKind();

    LineState own;
    LineState* state = line;
    if (partList || line == nullptr) {
        if (line != nullptr) {
            own.lineBase = line->lineBase;
            own.useWidthB = line->useWidthB;
            own.widthA = line->widthA;
            own.widthB = line->widthB;
            own.lineFlags = line->lineFlags;
            own.markA = line->markA;
            own.markB = line->markB;
            own.pendingFlags = line->pendingFlags;
        }
        own.Init();
        if (line != nullptr) own.CopyGlueFrom(*line);
        state = &own;
    }
    if (partList) {
        // The part's own skips frame its lines; a side without a skip
        // stretches without limit.
        if (HasSkip(skips_.LeftSkip())) {
            own.SetGlueA(skips_.LeftSkip(), nullptr);
        } else if (own.glueA) {
            own.glueA->Stretch().SetFilOrder(1);
        }
        if (HasSkip(skips_.RightSkip())) {
            own.SetGlueB(skips_.RightSkip(), nullptr);
        } else if (own.glueB) {
            own.glueB->Stretch().SetFilOrder(1);
        }
        own.lineExtent.depth = 0;
        own.countA = own.lineBase > 0 ? own.lineBase : 0;
        record->SetValue3(-record->extent.depth);
    } else if (kind_ == kKindPara) {
        record->SetValue3(-record->extent.depth);
        state->lineExtent.depth = 0;
    } else {
        record->SetValue3(-state->lineExtent.height);
    }
    const std::int32_t depthOnEntry = state->lineExtent.depth;

    const int count = ChildCount();
    const int first = from == nullptr ? 1 : from->Index() + (from->Next() != nullptr ? 0 : 1);
    const int last = to == nullptr ? count : std::min(to->Index(), count);
    ChildCell* cell = LayoutCellAt(std::max(first, 1));
    for (int i = std::max(first, 1); cell != nullptr && i <= last; ++i, cell = cell->next) {
        if (cell->node != nullptr) cell->node->AccumulateLine(key, state, x, PartFor(from, i), PartFor(to, i));
    }

    if (kind_ == kKindPara) {
        state->countA = state->lineExtent.depth - depthOnEntry;
        state->widthB = state->lineExtent.depth - x;
    }
    if (state == &own && line != nullptr) {
        line->widthA = own.widthA;
        if (!line->useWidthB) line->useWidthB = own.useWidthB;
        line->lineExtent.depth = own.lineExtent.depth;
    }
    own.Free();
}

void ListNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void* extra)
{
    KeyedRecord* record = GetRecord(key);
    if (record == nullptr) return;
    const bool valid = TestRecordTree(key, false);
    if (valid && style == argument_) {
        if (!IsPartListKind() && !IsEmpty() && line != nullptr) {
            if (HasSkip(skips_.LeftSkip())) {
                const std::int32_t width = GlueWidth(skips_.LeftSkip(), drawState);
                line->AddGlueA(skips_.LeftSkip(), &width);
            }
            if (HasSkip(skips_.RightSkip())) {
                const std::int32_t width = GlueWidth(skips_.RightSkip(), drawState);
                line->AddGlueB(skips_.RightSkip(), &width);
                record->SetValue2(width);
            }
            if (IsGroupKind()) line->AddWidth(record->extent.width);
        }
    } else {
        SetArgument(style);
        LayoutContainer(*this, key, *record, drawState, style, line, extra);
    }
    if (extent != nullptr) extent->Set(record->extent, 0, 0, 0);
}

bool ListNode::StartsWithPlainSkip(LineState* line, TextDrawState* context, DocumentContext* extra)
{
    if (line == nullptr) return false;
    if (!line->glueA) line->glueA = std::make_unique<TexGlue>();
    const int order = line->glueA->Stretch().FilOrder();
    const std::int32_t trim = TagInt(context, TagProp::kAlignment);
    bool keep = line->markA != 0 && order == 0 && !ExtraAnswers(extra) && trim != 2;
    if (line->breakMark != 0 && trim == 4) keep = true;
    if (keep || order >= 1) return false;
    line->glueA->Stretch().SetFilOrder(1);
    return true;
}

// ---- The line breaker --------------------------------------------------------------------------------

bool ListNode::FindLineEnd(DeviceKey key, TextDrawState* context, std::uint16_t style, LineState* line, AttrChain* start, AttrChain** end,
                           std::int16_t* penaltyBefore, std::int16_t* penaltyAfter, DocumentContext* extra)
{
    if (line == nullptr || end == nullptr) return false;
    std::int16_t before = 0;
    std::int16_t after = penaltyAfter != nullptr ? *penaltyAfter : 0;
    KeyedRecord* record = GetRecord(key);
    if (record == nullptr) return false;
    record->extent = Extent{};

    const int count = ChildCount();
    int startIndex = start != nullptr ? start->Index() : 0;
    if (startIndex < 0 || startIndex > count) startIndex = std::clamp(startIndex, 0, count);
    delete *end;
    *end = new AttrChain(this, startIndex);

    SetArgument(style);
    // The list's tag is in force while its items are measured.
    const TagStylePush tagStyle(context, GetTag());
    MathLayout::SelectNodeFont(this, context, FontStyle(*this, style), 1);
    const std::uint16_t childStyle = ChildStyle(style);
    const bool paragraph = IsParagraphKind();
    const std::int32_t marks = MarksShown(context);

    // The state at the last feasible break.
    SavedLine saved;
    saved.Save(*line);
    const TexGlue entryGlueA = line->glueA ? *line->glueA : TexGlue();
    const TexGlue entryGlueB = line->glueB ? *line->glueB : TexGlue();

    line->ClearGlue(false);
    line->ClearPending(false, false);
    if (paragraph) line->breakMark = 1;
    const std::int32_t trimProperty = TagInt(context, TagProp::kAlignment);
    const bool trim = line->breakMark != 0 && (trimProperty == 3 || trimProperty == 4) && !ExtraAnswers(extra);

    // The cells at the start of the line (the chain is walked forward only).
    ChildCell* startCell = startIndex >= 1 ? LayoutCellAt(startIndex) : nullptr;
    ChildCell* firstCell = startIndex >= 1 ? (startCell != nullptr ? startCell->next : nullptr) : head_;

    bool endedInside = false;
    bool walkOver = false;
    // Step 7's cases: the line did not end at a break found here.
    bool ranOut = false;

    // A line that starts inside a child continues there first.
    if (start != nullptr && start->Next() != nullptr && startIndex >= 1) {
        auto* holder = startCell != nullptr ? dynamic_cast<ListNode*>(startCell->node) : nullptr;
        if (holder != nullptr) {
            AttrChain* innerEnd = nullptr;
            std::int16_t innerBefore = before;
            std::int16_t innerAfter = after;
            const bool inside = holder->FindLineEnd(key, context, childStyle, line, start->Next(), &innerEnd, &innerBefore, &innerAfter,
                                                    extra);
            if (inside) {
                before = innerBefore;
                after = innerAfter;
                if (innerEnd != nullptr) {
                    (*end)->SetIndex(startIndex);
                    (*end)->SetNext(innerEnd);
                } else if (IsValidIndex(startIndex - 1)) {
                    (*end)->SetIndex(startIndex - 1);
                } else {
                    delete *end;
                    *end = nullptr;
                }
                endedInside = true;
                walkOver = true;
            } else {
                delete innerEnd;
            }
        }
    }

    if (!walkOver) {
        Element* firstChild = firstCell != nullptr ? firstCell->node : nullptr;
        if (firstChild != nullptr) {
            firstChild->SetInParagraph(paragraph ? 1 : 0);
            before = firstChild->BreakPenalty();
        }
        if ((before <= kForceBreakPenalty || after <= kForceBreakPenalty) && line->lineFlags > 0) {
            // A break forced right at the start of this container's part.
            Element* atStart = startCell != nullptr ? startCell->node : nullptr;
            if (atStart != nullptr && atStart->PenaltyAfter() <= kForceBreakPenalty) before = 0;
            (*end)->DropNext();
            if (IsValidIndex(startIndex)) {
                endedInside = true;
            } else if (startIndex == 0) {
                delete *end;
                *end = nullptr;
            }
            walkOver = true;
        }
    }

    if (!walkOver) {
        // The walk follows the cells: the line's children are visited once.
        ChildCell* previousCell = startCell;
        ChildCell* cell = firstCell;
        bool broke = false;
        // The italic correction of the letter before, for a superscript.
        std::int32_t italic = 0;
        for (int i = startIndex + 1; cell != nullptr && i <= count && !broke; ++i, previousCell = cell, cell = cell->next) {
            Element* f = cell->node;
            if (f == nullptr) continue;
            Element* previous = previousCell != nullptr ? previousCell->node : nullptr;
            Element* n = cell->next != nullptr ? cell->next->node : nullptr;
            const std::int16_t afterPrevious = after;

            // Pending glue of the item before is committed per item, unless
            // this item leaves it pending too.
            if ((line->pendingFlags & 1) == 0) {
                line->ClearPending(paragraph, false);
            } else if ((f->JustifyClass(marks) & 1) == 0) {
                line->CommitPending();
            }
            after = f->PenaltyAfter();
            if (n != nullptr) n->SetInParagraph(paragraph ? 1 : 0);
            before = n != nullptr ? n->BreakPenalty() : 0;

            if (!f->IsParagraphKind()) {
                ExtentRecord placed;
                // The class of the item before spaces this one, as in a row
                // (a relation after \not, itself a relation, follows it
                // with no space between).
                if (previous != nullptr) placed.code = previous->AtomClass();
                placed.italic = italic;
                f->PlaceOnLine(key, context, childStyle, &placed, line, extra);
                // Only a run of letters hands its italic correction on.
                italic = f->Kind() == kKindWord ? placed.italic : 0;
                if (f->IsMathKind()) MathLayout::SelectNodeFont(this, context, FontStyle(*this, style), 1);
                const std::int32_t width = f->RecordValue(key);
                if (line->lineFlags > 1 && f->EndsLineBefore(0)) {
                    (*end)->SetIndex(i - 1);
                    (*end)->DropNext();
                    saved.Restore(*line);
                    before = f->BreakPenalty();
                    after = previous != nullptr ? previous->PenaltyAfter() : afterPrevious;
                    endedInside = true;
                    break;
                }
                if (width + line->lineExtent.width >= line->lineBase && line->lineFlags >= 2 && !StaysAtLineEnd(f)) {
                    // Overflow: back to the last feasible break.
                    saved.Restore(*line);
                    before = f->BreakPenalty();
                    after = previous != nullptr ? previous->PenaltyAfter() : afterPrevious;
                    endedInside = true;
                    break;
                }
                if (line->lineFlags < 3) {
                    if (line->lineFlags > 0 && f->EndsLineBefore(0)) {
                        line->lineFlags = 3;
                    } else if (f->IsSpaceOrDisplayKind() && before < kForbidBreakPenalty) {
                        line->lineFlags = 2;
                    } else if (line->lineFlags == 2) {
                        line->lineFlags = 3;
                    } else {
                        line->lineFlags = 1;
                        line->lineValue += width;
                    }
                }
                Extent content;
                f->ContentExtent(content, key);
                if (line->pendingFlags == 0) {
                    Extent::Extend(line->lineExtent, content);
                } else if ((line->pendingFlags & 1) != 0 && !trim) {
                    line->CommitPending();
                }
                record->extent.height = std::max(record->extent.height, content.height);
                record->extent.depth = std::max(record->extent.depth, content.depth);
            } else {
                // A run or paragraph inside continues the line.
                auto* inner = dynamic_cast<ListNode*>(f);
                AttrChain* innerEnd = nullptr;
                std::int16_t innerBefore = 0;
                std::int16_t innerAfter = afterPrevious;
                const bool inside = inner != nullptr && inner->FindLineEnd(key, context, childStyle, line, nullptr, &innerEnd, &innerBefore,
                                                                           &innerAfter, extra);
                if (inside) {
                    before = innerBefore;
                    after = innerAfter;
                    if (innerEnd != nullptr) {
                        (*end)->SetIndex(i);
                        (*end)->SetNext(innerEnd);
                    } else {
                        saved.Restore(*line);
                        (*end)->SetIndex(i - 1);
                        (*end)->DropNext();
                    }
                    endedInside = true;
                    break;
                }
                delete innerEnd;
                Extent box;
                f->ContentExtent(box, key);
                record->extent.height = std::max(record->extent.height, box.height);
                record->extent.depth = std::max(record->extent.depth, box.depth);
                if (line->lineFlags < 2) {
                    line->lineFlags = 1;
                } else if (line->lineFlags == 2) {
                    line->lineFlags = 3;
                }
            }

            if (f->IsSpaceOrDisplayKind() && before < kForbidBreakPenalty) {
                (*end)->SetIndex(i);
                (*end)->DropNext();
                saved.Save(*line);
            }
            if ((before <= kForceBreakPenalty || after <= kForceBreakPenalty) && !IsEndItem(n)) {
                if (f->BreakPenalty() <= kForceBreakPenalty) before = 0;
                (*end)->SetIndex(i);
                (*end)->DropNext();
                endedInside = true;
                broke = true;
            }
        }
        ranOut = !endedInside;
    }

    if (ranOut) {
        if (kind_ == kKindPara) {
            (*end)->SetIndex(count);
            (*end)->DropNext();
            endedInside = true;
        } else if ((*end)->Next() == nullptr) {
            // The line goes on in the enclosing container; the material
            // placed here stays on it.
            delete *end;
            *end = nullptr;
        }
    } else if (endedInside && *end != nullptr) {
        // Trailing material of the line.
        if ((line->pendingFlags & 2) != 0) {
            line->CommitPending();
            if (Element* leaf = (*end)->LeafBefore()) leaf->SetDiscarded(key, false);
        } else {
            line->ClearPending(paragraph, false);
            if (trim) {
                // The blanks that end the line take no width on it: the run
                // of leaves of justification class 1 before the end, found
                // walking forward over the line (the chain has no back links).
                AttrChain* deepest = (*end)->Deepest();
                auto* holder = dynamic_cast<ListNode*>(deepest->Node());
                const int last = deepest->Index();
                if (holder != nullptr && last >= 1) {
                    const int from = holder == this ? std::max(startIndex + 1, 1) : 1;
                    std::vector<Element*> trailing;
                    ChildCell* item = holder->LayoutCellAt(from);
                    for (int j = from; item != nullptr && j <= last; ++j, item = item->next) {
                        Element* node = item->node;
                        Element* leaf = node != nullptr && node->IsListKind() ? node->LastLeaf() : node;
                        if (leaf != nullptr && (leaf->JustifyClass(marks) & 1) != 0) {
                            trailing.push_back(leaf);
                        } else {
                            trailing.clear();
                        }
                    }
                    for (Element* leaf : trailing) leaf->SetDiscarded(key, true);
                }
            }
        }
        Element* next = (*end)->LeafAfter();
        const auto* closing = dynamic_cast<const SpaceNode*>((*end)->LeafBefore());
        if ((next != nullptr && next->WantsStretchAfter()) || (closing != nullptr && closing->FillsLineBefore())) {
            if (!line->glueA) line->glueA = std::make_unique<TexGlue>();
            if (line->glueA->Stretch().FilOrder() < 1) line->glueA->Stretch().SetFilOrder(1);
        }
    }

    if (endedInside && *end != nullptr && (*end)->Next() == nullptr && !IsValidIndex((*end)->Index())) {
        // No place to end at in this container: the enclosing one decides.
        delete *end;
        *end = nullptr;
    }

    // The line's skips become the container's.
    SetLeftSkip(line->glueA.get());
    const std::int32_t rightWidth = GlueWidth(line->glueB.get(), context);
    line->countB = rightWidth;
    record->SetValue2(rightWidth);
    SetRightSkip(line->glueB.get());

    if (endedInside && (kind_ == kKindPara || line->breakMark == 0)) {
        StartsWithPlainSkip(line, context, extra);
        const std::int32_t excess = line->lineBase - line->lineExtent.width;
        line->countA = excess > 0 ? excess : 0;
        // The second pass measures the line afresh with the shares of the
        // excess.
        line->lineExtent.width = 0;
        // Back to the line's start so that the second pass walks forward.
        if (startCell != nullptr) SetCursor(static_cast<std::uint32_t>(startIndex), startCell);
        LayoutChildren(key, line, 0, start, *end);
        if (kind_ == kKindPara && line->markB != 0) {
            const std::int32_t points = TagInt(context, TagProp::kSize);
            if (points != 0) {
                TexGlue skip;
                skip.Natural().SetValueEx(kUnitPt, points * 65536, true, 0);
                const std::int32_t width = GlueWidth(&skip, context);
                line->AddGlueB(&skip, nullptr);
                record->SetValue2(record->Value2() + width);
                line->lineExtent.height += width;
            }
        }
    }

    // A line that did not end here leaves the enclosing glue as it was.
    if (!endedInside) {
        line->SetGlueA(&entryGlueA, nullptr);
        line->SetGlueB(&entryGlueB, nullptr);
    }
    MathLayout::SelectNodeFont(this, context, argument_, 0);
    if (penaltyBefore != nullptr) *penaltyBefore = before;
    if (penaltyAfter != nullptr) *penaltyAfter = after;
    return endedInside;
}

// ---- Drawing ---------------------------------------------------------------------------------------------

void ListNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room)
{
    if (state == nullptr) return;
    const DeviceKey key = state->Key();
    // Drawn in the font it was measured in: its tag in force.
    const TagStylePush tagStyle(state, GetTag());
    MathLayout::SelectNodeFont(this, state, FontStyle(*this, argument_), 1);

    const int count = ChildCount();
    int from = 1;
    if (position != nullptr) {
        const int index = position->Index();
        if (position->Next() != nullptr && index >= 1 && index <= count) {
            ChildCell* holder = LayoutCellAt(index);
            if (holder != nullptr && holder->node != nullptr) holder->node->Draw(state, origin, position->Next(), skip, room);
        }
        from = index + 1;
    }

    const KeyedRecord* record = FindRecord(key);
    if (record != nullptr) {
        if (head_ == nullptr) {
            if (IsPartListKind()) {
                const Extent box = record->extent;
                state->RealizeFont();
                if (DrawFacade* facade = state->Facade()) {
                    const DrawExtent extent{box.height, box.depth, box.width};
                    facade->DrawBox(key, origin, extent, facade->DefaultColour(), kEmptyPartFrame);
                }
                room -= box.width;
                origin.x += box.width;
            }
        } else {
            ChildCell* cell = LayoutCellAt(std::max(from, 1));
            for (int i = std::max(from, 1); cell != nullptr && i <= count && room > 0; ++i, cell = cell->next) {
                Element* child = cell->node;
                if (child == nullptr) continue;
                const std::int32_t width = child->RecordValue(key);
                // An item of no width in the visible part is drawn all the
                // same: it may draw over its neighbour (\not's slash).
                if (width <= skip && (width > 0 || skip > 0)) {
                    skip -= width;
                    origin.x += width;
                    continue;
                }
                child->Draw(state, origin, nullptr, skip, room);
                // A structure's parts leave the font of their own style:
                // the list's font comes back for the items after it.
                if (child->IsMathKind()) MathLayout::SelectNodeFont(this, state, FontStyle(*this, argument_), 1);
            }
        }
    }
    MathLayout::SelectNodeFont(this, state, argument_, 0);
}
