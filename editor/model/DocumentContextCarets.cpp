// The paragraph context's carets and line marks: making and freeing them,
// stepping carets, comparing them, the screen geometry a caret caches
// against the line mark it was measured from, breaking the paragraph into
// lines (each line start a mark), hit testing points to carets, drawing
// from a mark and the damage a moving selection end causes.
//
// Views hold handles only. Every operation looks the handle up and checks
// that a caret's position still lies in this root before the root sees it,
// so that a stale or foreign handle is refused instead of followed.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "RequestCodes.h"
#include "SavedMarks.h"
#include "ListNodeLayout.h"
#include "SpaceNode.h"
#include "TextDrawState.h"

namespace {

// Directions of Element::MovePosition.
constexpr std::int32_t kMoveBackward = 1;
constexpr std::int32_t kMoveForward = 2;
// Result word bit: a new position in the out slot.
constexpr std::uint16_t kResultNewPosition = 8;
// RequestAtPosition answer bit: the paragraph changed.
constexpr std::uint32_t kAnswerChanged = 1u << 20;
// Penalties at or below this force a break.
constexpr std::int16_t kForcedPenalty = -9999;
// Paragraph-tag flags (property 5737) the carets and lines look at.
constexpr std::int32_t kTagFlagTextStart = 1;
constexpr std::int32_t kTagFlagKeepLeftSkip = 256;
// The typing flags of a paragraph that starts in its tag's text mode.
constexpr std::uint32_t kTypingTextStart = 2;
// The line width the caret requests measure against (unbounded).
constexpr std::int32_t kUnlimitedRoom = 0x3FFFFFFF;
// CopyRangeText's answer when the root refused.
constexpr std::uint32_t kCopyRefused = 65535;

// Both offset coordinates are known. The constants are used as a mask in two ways: ORed in after a
// measurement, and compared whole where a half-known point must not count.
constexpr std::uint16_t kGeometryBits = CaretRecord::kOffsetXValid | CaretRecord::kOffsetYValid;
// CaretPoint takes the stored offset as a finished point when all three of these bits are set
// together. With kFixedPoint alone the coordinates are not vouched for, which is why
// ShiftCaretOffset and ClipCaret test kGeometryBits separately.
constexpr std::uint16_t kFixedBits = kGeometryBits | CaretRecord::kFixedPoint;

// A null draw state maps to key 0, so the callers can ask for widths and extents without testing
// the state first.
DeviceKey KeyOf(const TextDrawState* state) { return state ? state->Key() : 0; }

bool IsLeadin(const Element* node) { return node != nullptr && node->Kind() == kKindLeadin; }

// 3 a after b, 1 before, 2 equal, 0 unrelated (the handles' order code).
int HandleOrder(const AttrChain* a, const AttrChain* b)
{
    switch (AttrChain::Compare(a, b)) {
    case kPositionAfter: return 3;
    case kPositionBefore: return 1;
    case kPositionEqual: return 2;
    default: return 0;
    }
}

// Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not, so
// two rectangles side by side do not both claim a point on their common edge. The corners must
// come in ascending order, unlike those of RectsMeet.
bool InRect(DrawPoint p, DrawPoint from, DrawPoint to) { return p.x >= from.x && p.x < to.x && p.y >= from.y && p.y < to.y; }

// Two rectangles (corners in any order) share a point.
bool RectsMeet(DrawPoint a1, DrawPoint a2, DrawPoint b1, DrawPoint b2)
{
    // Each axis is sorted and then tested as a closed interval: the larger of the two lower ends
    // must not pass the smaller of the two upper ends. Touching counts: 5..0 and 5..9 give 5 <= 5,
    // which is true.
    const auto span = [](std::int32_t u, std::int32_t v, std::int32_t s, std::int32_t t) {
        return std::max(std::min(u, v), std::min(s, t)) <= std::min(std::max(u, v), std::max(s, t));
    };
    return span(a1.x, a2.x, b1.x, b2.x) && span(a1.y, a2.y, b1.y, b2.y);
}

// The caret box merged with the view's default: the default's height and
// depth replace the box's when their sum is smaller (and not 0); the
// width takes the smaller of both, the default's when the box has none.
Extent MergeBox(Extent box, const Extent& fallback)
{
    // The sums are taken in 64 bits so that two large 32-bit extents cannot overflow before they
    // are compared. With a box of height 10 and depth 4 and a default of 6 and 2, the sums are 14
    // and 8, so the box becomes 6 and 2. With a default of 12 and 4 the box stays as it is.
    const std::int64_t fallbackSum = std::int64_t{fallback.height} + fallback.depth;
    if (fallbackSum != 0 && fallbackSum < std::int64_t{box.height} + box.depth) {
        box.height = fallback.height;
        box.depth = fallback.depth;
    }
    box.width = box.width == 0 ? fallback.width : std::min(box.width, fallback.width);
    return box;
}

}  // namespace

// ---- Lookups ----------------------------------------------------------------------------------

CaretRecord* DocumentContext::LiveCaret(int caret) const { return CaretPosition(caret) != nullptr ? carets_->At(caret) : nullptr; }

// A mark without a position is accepted, even when there is no root. Most callers read it as the
// start of the paragraph, so they must either test the position or put NewRootStart in its place.
// A mark that does have a position passes only while the outermost node of that position is the
// present root, so a non-null position also proves that root_ exists.
LineMark* DocumentContext::LiveMark(int mark) const
{
    LineMark* record = marks_->At(mark);
    if (record == nullptr) return nullptr;
    if (record->position != nullptr && (!root_ || record->position->Node() != root_.get())) return nullptr;
    return record;
}

// The caller owns the new chain. Without a root the answer is null, so code that has not yet
// proved a root must be ready for that.
AttrChain* DocumentContext::NewRootStart() const { return root_ ? new AttrChain(root_.get(), 0) : nullptr; }

// Behind the last child, on the root's own level. With 5 children that is index 5; index 4 is
// still before the last child, and a chain that descends into a child does not qualify.
bool DocumentContext::IsAtRootEnd(const AttrChain* position) const
{
    return root_ && position && position->Next() == nullptr && position->Index() == root_->ChildCount();
}

// The test is strict: an item with penalty -10000 counts as a forced break, one with -9999 does
// not. No item behind the position means no forced break.
bool DocumentContext::ForcedBreakBehind(const AttrChain* position)
{
    Element* behind = position ? position->ItemAfter() : nullptr;
    return behind != nullptr && behind->BreakPenalty() < kForcedPenalty;
}

// One step that either succeeds whole or changes nothing. The caret gives up its chain because
// MovePosition works through a pointer to the pointer and may put another chain there. After this
// call a pointer fetched earlier from caret.Position() must not be used, whatever the answer: even
// a refused step leaves a clone in place of the old chain.
bool DocumentContext::StepCaretPosition(CaretRecord& caret, bool backward, std::int32_t a, std::int32_t b)
{
    AttrChain* position = caret.Position();
    if (!root_ || position == nullptr) return false;
    std::unique_ptr<AttrChain> saved(position->Clone());
    AttrChain* moving = caret.TakePosition();
    const bool moved = root_->MovePosition(&moving, backward ? kMoveBackward : kMoveForward, a, b, 0);
    // Success needs more than the root's word: the chain must still exist and still begin in this
    // root, otherwise the later lookups would refuse the caret.
    if (moved && moving != nullptr && moving->Node() == root_.get()) {
        caret.SetPosition(moving);
        return true;
    }
    // A refused step may have left the position half moved: the old one
    // comes back.
    delete moving;
    caret.SetPosition(saved.release());
    return false;
}

// RangeOffset is given the earlier position first, and the sign is turned afterwards. If `from`
// lies 20 units behind `to`, the range is measured from `to` to `from` as 20 and the result is
// -20. Positions that are unrelated, or null, are passed on in the order given.
DrawPoint DocumentContext::OffsetBetween(AttrChain* from, AttrChain* to, TextDrawState* drawState)
{
    DrawPoint result;
    if (!root_) return result;
    const bool reversed = from && to && AttrChain::Compare(from, to) == kPositionAfter;
    OffsetPair pair;
    root_->RangeOffset(pair, drawState, reversed ? to : from, reversed ? from : to);
    result.x = reversed ? -pair.first : pair.first;
    result.y = reversed ? -pair.second : pair.second;
    return result;
}

// A failed measurement clears just the valid bit and leaves the old numbers in caret.box, so
// readers have to go by the flag. CaretPoint then measures the box again.
void DocumentContext::RefreshCaretBox(CaretRecord& caret, DeviceKey key)
{
    Extent box;
    if (caret.Position() && caret.Position()->InnerListExtent(box, key)) {
        caret.box = box;
        caret.flags |= CaretRecord::kBoxValid;
    } else {
        caret.flags &= static_cast<std::uint16_t>(~CaretRecord::kBoxValid);
    }
}

void DocumentContext::ApplyStartTyping(TextDrawState* drawState) const
{
    // The flags are set only on a draw state that has none yet, so typing flags that were chosen
    // earlier are not overwritten.
    if (drawState && GetTagCount() == 0 && ParagraphTagHasFlags(kTagFlagTextStart) && drawState->Flags() == 0)
        drawState->SetFlags(kTypingTextStart);
}

// ---- Making and freeing ---------------------------------------------------------------------------

int DocumentContext::NewCaret()
{
    // Position and reference are two separate chains because the record owns both. Both stand at
    // the paragraph start, so the distance between them is nothing and x can be marked valid
    // without measuring.
    const int handle = carets_->Add(0);
    if (CaretRecord* caret = carets_->At(handle)) {
        caret->SetPosition(NewRootStart());
        caret->SetReference(NewRootStart());
        caret->flags = CaretRecord::kOffsetXValid;
    }
    return handle;
}

// Handle 0 asks for a fresh caret at the paragraph start, whereas an unknown handle is answered
// with 0, which is no caret. Callers must not pass on a failed handle here unchecked, or they get
// a new caret instead of a refusal.
int DocumentContext::CopyCaret(int caret)
{
    if (caret == 0) return NewCaret();
    if (carets_->At(caret) == nullptr) return 0;
    return carets_->Add(caret);
}

// The record is looked up with At and not with LiveCaret, so a caret whose position no longer lies
// in this root can still be freed. DeleteMark follows the same rule.
bool DocumentContext::DeleteCaret(int caret)
{
    if (carets_->At(caret) == nullptr) return false;
    carets_->Remove(caret);
    return true;
}

int DocumentContext::NewCaretAtMark(int mark)
{
    // The source pointer is held across the Add below, which is sound because that call adds to
    // the caret table and not to the table of marks.
    LineMark* source = LiveMark(mark);
    if (source == nullptr) return 0;
    const int handle = carets_->Add(0);
    if (CaretRecord* caret = carets_->At(handle)) {
        caret->SetPosition(AttrChain::Clone(source->position));
        caret->SetReference(AttrChain::Clone(source->position));
        caret->flags = CaretRecord::kOffsetXValid;
    }
    return handle;
}

// Asking for a mark at a caret that is refused is not an error: the mark is made at the paragraph
// start instead, and the caller gets a valid handle. Whoever needs the difference must check the
// caret first.
int DocumentContext::NewMark(int caret, bool atCaret)
{
    const int handle = marks_->Add(0);
    LineMark* mark = marks_->At(handle);
    if (mark == nullptr) return handle;
    AttrChain* at = atCaret ? CaretPosition(caret) : nullptr;
    mark->position = at ? at->Clone() : NewRootStart();
    mark->flags = 0;
    return handle;
}

int DocumentContext::CopyMark(int mark) { return marks_->At(mark) ? marks_->Add(mark) : 0; }

bool DocumentContext::DeleteMark(int mark)
{
    if (marks_->At(mark) == nullptr) return false;
    marks_->Remove(mark);
    return true;
}

// ---- Caret steps ------------------------------------------------------------------------------------

bool DocumentContext::CaretForward(int caret, TextDrawState* drawState, int& atEnd, std::int32_t includeSpaces, std::int32_t b)
{
    atEnd = 0;
    CaretRecord* record = LiveCaret(caret);
    if (record == nullptr) return false;
    AttrChain* position = record->Position();
    // Matters only when the step below is refused, since a successful step sets both coordinate
    // bits in SettleSteppedCaret. The caret then stands just before the last child and keeps its
    // stored x as valid although the method returns false.
    if (position->Next() == nullptr && position->Index() + 1 == root_->ChildCount()) record->flags |= CaretRecord::kOffsetXValid;

    // The step hands the caret's chain to the root, so the starting place has to be cloned before
    // it. SettleSteppedCaret needs it when the caret has no reference to measure from.
    std::unique_ptr<AttrChain> old(position->Clone());
    if (!StepCaretPosition(*record, false, includeSpaces, b)) return false;

    // Zero-width spaces are never a caret stop.
    const DeviceKey key = KeyOf(drawState);
    // The caret walks on until something other than a space follows it. With includeSpaces 0 a
    // space that has width also stops it; with any other value spaces of every width are passed.
    // The position is fetched anew on each round because a step may replace the chain.
    for (;;) {
        Element* leaf = record->Position()->LeafAfter();
        if (leaf == nullptr || (leaf->Kind() != kKindSpace && leaf->Kind() != kKindUbSpace)) break;
        // The end item is a space too and may have no width, so it needs its own test before the
        // width test; without it the caret could be carried past the last place it may stand.
        if (leaf->SubKind() == kEndItemSpaceType) break;
        if (includeSpaces == 0 && leaf->RecordValue(key) > 0) break;
        // A refusal here does not undo the first step: the caret stays at the last place it
        // reached, and the method still reports success.
        if (!StepCaretPosition(*record, false, includeSpaces, b)) break;
    }

    SettleSteppedCaret(*record, old.get(), false, drawState, key);
    return true;
}

bool DocumentContext::CaretBackward(int caret, TextDrawState* drawState, int& atStart, std::int32_t includeSpaces, std::int32_t b)
{
    atStart = 1;
    CaretRecord* record = LiveCaret(caret);
    if (record == nullptr) return false;
    AttrChain* position = record->Position();
    // Index 1 behind a lead-in is the first caret place of the paragraph. The step is refused
    // before anything moves, and the stored x stays marked as valid.
    if (position->Next() == nullptr && position->Index() == 1 && IsLeadin(root_->PeekChild(1))) {
        record->flags |= CaretRecord::kOffsetXValid;
        return false;
    }

    // The clone is kept for the same reason as in CaretForward: after the step the old chain may
    // be gone.
    std::unique_ptr<AttrChain> old(position->Clone());
    if (!StepCaretPosition(*record, true, includeSpaces, b)) return false;

    const DeviceKey key = KeyOf(drawState);
    for (;;) {
        Element* leaf = record->Position()->LeafAfter();
        if (leaf == nullptr || (leaf->Kind() != kKindSpace && leaf->Kind() != kKindUbSpace)) break;
        if (includeSpaces == 0 && leaf->RecordValue(key) >= 1) break;
        // Never back over a lead-in onto index 0.
        AttrChain* now = record->Position();
        if (now->Next() == nullptr && now->Index() == 1 && IsLeadin(root_->PeekChild(1))) break;
        if (!StepCaretPosition(*record, true, includeSpaces, b)) break;
    }

    SettleSteppedCaret(*record, old.get(), true, drawState, key);
    return true;
}

void DocumentContext::SettleSteppedCaret(CaretRecord& caret, AttrChain* old, bool backward, TextDrawState* drawState, DeviceKey key)
{
    // The offset is measured from the line's start rather than carried
    // along by the step: inside mathematics the measures of one place
    // differ by the way it was reached (a part's centring, a raised or
    // lowered part), and a carried offset would drift from the place.
    if (caret.Reference()) {
        // Used whenever the caret has a reference, which is the start of its line. The two
        // branches below are the fallback for a caret without one and carry the old offset along.
        caret.offset = OffsetBetween(caret.Reference(), caret.Position(), drawState);
    } else if (backward) {
        // Going back, the distance runs from the new place to the old one, so it is subtracted.
        // With an offset of 50 and a step 8 wide the caret ends at 42; the forward branch would
        // add the 8 and end at 58.
        const DrawPoint step = OffsetBetween(caret.Position(), old, drawState);
        caret.offset.x -= step.x;
        caret.offset.y -= step.y;
    } else {
        const DrawPoint step = OffsetBetween(old, caret.Position(), drawState);
        caret.offset.x += step.x;
        caret.offset.y += step.y;
    }
    caret.flags |= kGeometryBits;
    // The font is selected after the offsets have been measured, the same order as in
    // ApplyCaretRequest and CaretPoint. Keep it behind the measuring calls, which work on the same
    // draw state.
    MathLayout::SelectNodeFont(root_.get(), drawState, 1, 0);
    RefreshCaretBox(caret, key);
}

namespace {

// The part of the two caret requests that differs: the code and the sign.
struct CaretRequestKind {
    std::int32_t code;
    int sign;
};

}  // namespace

// Sends a request to the root at the caret's place and follows the caret to wherever the request
// puts it. An answer of 0 means that the request was refused: the caret's record is then left
// alone and offsetChange is not written.
static bool RunCaretRequest(DocumentContext& context, ListNode& root, CaretRecord& record, TextDrawState* drawState, CaretRequestKind kind,
                            DrawPoint& offsetChange)
{
    EngineRequest request(kind.code, nullptr);
    bool modified = false;
    AttrChain* out = nullptr;
    std::uint32_t flags = 0;
    // Cloned before the request because SetPosition below replaces the chain that
    // record.Position() points to, and the old place is still needed to measure the distance.
    std::unique_ptr<AttrChain> old(record.Position()->Clone());
    const std::uint16_t result = root.ApplyRequestAt(request, 3, record.Position(), root.Argument(), &context, drawState, &modified, 0,
                                                     &out, &flags);
    if (result == 0) {
        delete out;
        return false;
    }
    // The new chain belongs to this function once the request returns. It goes to the caret only
    // if the result bit announces it and it begins in this root; otherwise it is deleted here and
    // the caret keeps its place.
    if ((result & kResultNewPosition) != 0 && out != nullptr && out->Node() == &root) {
        record.SetPosition(out);
    } else {
        delete out;
    }
    OffsetPair pair;
    // The range is put in document order for RangeOffset, so the direction is lost and kind.sign
    // has to supply it. A backward request that moves the caret from x 40 to x 25 measures 15,
    // which the sign -1 turns into a change of -15. The vertical change is reported as 0.
    const bool reversed = AttrChain::Compare(old.get(), record.Position()) == kPositionAfter;
    root.RangeOffset(pair, drawState, reversed ? record.Position() : old.get(), reversed ? old.get() : record.Position());
    offsetChange.x = kind.sign * pair.first;
    offsetChange.y = 0;
    return true;
}

// Common body of the two caret requests. The change is added to the offset the caret already has,
// so the result is as good as that offset was. Only x moves; y keeps its value, and both are
// marked valid.
bool DocumentContext::ApplyCaretRequest(int caret, TextDrawState* drawState, std::int32_t code, int sign)
{
    CaretRecord* record = LiveCaret(caret);
    if (record == nullptr) return false;
    DrawPoint change;
    if (!RunCaretRequest(*this, *root_, *record, drawState, {code, sign}, change)) return false;
    record->offset.x += change.x;
    record->flags |= kGeometryBits;
    MathLayout::SelectNodeFont(root_.get(), drawState, 1, 0);
    RefreshCaretBox(*record, KeyOf(drawState));
    return true;
}

bool DocumentContext::CaretRequestBackward(int caret, TextDrawState* drawState)
{
    // The code and the sign belong together: this request moves the caret towards the start, so
    // its distance must be taken off the offset. Changing one without the other would send the
    // stored x the wrong way.
    return ApplyCaretRequest(caret, drawState, req::ReqMoveUp, -1);
}

bool DocumentContext::CaretRequestForward(int caret, TextDrawState* drawState)
{
    return ApplyCaretRequest(caret, drawState, req::ReqMoveDown, 1);
}

// ---- Line starts and edges ------------------------------------------------------------------------------

bool DocumentContext::PlaceCaretAtMark(int mark, int otherMark, bool useOther, int caret, TextDrawState* drawState)
{
    // There are two uses. With useOther the caret goes to the end of the line, found from the mark
    // where the next line starts. Without it the caret goes to the start of the line at `mark`.
    // The caret's reference is not touched in either case; CaretPoint compares it with the line
    // start and measures again if they differ.
    CaretRecord* record = LiveCaret(caret);
    LineMark* a = LiveMark(mark);
    if (record == nullptr || a == nullptr) return false;

    if (useOther) {
        LineMark* b = LiveMark(otherMark);
        if (b == nullptr || b->position == nullptr) return false;
        record->SetPosition(b->position->Clone());
        // False only for a mark that has kForcedBefore and not kForcedAfter. With no flags, the
        // next line's start is not a place on this line, so the caret has to go back one step to
        // reach this line's end.
        const bool stepBack = (b->flags & LineMark::kForcedAfter) != 0 || (b->flags & LineMark::kForcedBefore) == 0;
        Element* behind = b->position->ItemAfter();
        // Even with kForcedBefore alone the caret steps back when the item behind the mark is not
        // itself a forced break. Only a forced break there, or no item at all, lets the caret rest
        // on the mark. A refused step is tolerated and leaves the caret on the mark.
        if (stepBack || (behind != nullptr && behind->BreakPenalty() >= kForcedPenalty)) StepCaretPosition(*record, true, 0, 0);
        AttrChain* start = a->position;
        // A mark without a position stands for the paragraph start, and a temporary chain is made
        // for it that lives until the return. The same pattern serves CaretPoint,
        // PlaceCaretAtPoint and the two selection methods.
        std::unique_ptr<AttrChain> rootStart(start ? nullptr : NewRootStart());
        record->offset = OffsetBetween(start ? start : rootStart.get(), record->Position(), drawState);
        record->flags = CaretRecord::kOffsetXValid;
        return true;
    }

    record->offset = DrawPoint{};
    record->flags = CaretRecord::kOffsetXValid;
    AttrChain* position = record->Position();
    // True unless the caret stands behind the last child of the root, where no step forward is
    // left.
    const bool inside = position->Index() < root_->ChildCount() || position->Next() != nullptr;
    if (position->Index() != 0 && inside && (a->flags & LineMark::kForcedBefore) != 0 && (a->flags & LineMark::kForcedAfter) == 0 &&
        a->position != nullptr && AttrChain::Compare(position, a->position) == kPositionEqual) {
        // The caret already rests on a mark that has only kForcedBefore, a place that can belong
        // to the line before. One step forward takes it into the line that starts here. The answer
        // is true even when the step is refused, since the caret is then still at the mark.
        StepCaretPosition(*record, false, 0, 0);
        return true;
    }
    record->SetPosition(a->position ? a->position->Clone() : NewRootStart());
    position = record->Position();
    if (position->Next() == nullptr && position->Index() == 0 && !root_->IsEmpty() && IsLeadin(root_->PeekChild(1))) {
        // No caret rests in front of a lead-in, so index 0 becomes index 1 and x becomes the
        // lead-in's width. That width is used only if the lead-in's records hold for this device
        // key; otherwise the flags are cleared, and CaretPoint measures the offset when it is next
        // asked.
        position->SetIndex(1);
        Element* leadin = root_->PeekChild(1);
        const DeviceKey key = KeyOf(drawState);
        if (leadin->TestRecordTree(key, false)) {
            record->offset.x = leadin->RecordValue(key);
        } else {
            record->flags = 0;
        }
    }
    return true;
}

// The last child is the end item, so the end edge lies before it: with 5 children the caret goes
// to index 4. With one child, count - 1 is 0, and the end falls together with the start edge.
bool DocumentContext::MoveCaretToEdge(int caret, bool toStart)
{
    CaretRecord* record = LiveCaret(caret);
    if (record == nullptr) return false;
    const int count = root_->ChildCount();
    int index = 0;
    if (toStart) {
        index = IsLeadin(root_->PeekChild(1)) ? 1 : 0;
    } else {
        index = count - 1;
        if (index <= 0) index = IsLeadin(root_->PeekChild(1)) ? 1 : 0;
    }
    AttrChain* position = record->Position();
    // The caret is lifted out of any nested node first, because the index set next counts the
    // root's own children.
    position->DropNext();
    position->SetIndex(std::clamp(index, 0, count));
    // The stored offset and box belong to the old place; clearing all flags makes CaretPoint
    // measure them again.
    record->flags = 0;
    return true;
}

// Works out the edge index by the same rules as MoveCaretToEdge, so that a caret just sent to an
// edge is found there. The two must be changed together. A caret inside a nested node is at
// neither edge.
bool DocumentContext::IsCaretAtEdge(int caret, bool atStart) const
{
    const CaretRecord* record = LiveCaret(caret);
    if (record == nullptr || record->Position()->Next() != nullptr) return false;
    const int count = root_->ChildCount();
    const int start = IsLeadin(root_->PeekChild(1)) ? 1 : 0;
    int index = start;
    if (!atStart) index = count - 1 > 0 ? count - 1 : start;
    return record->Position()->Index() == index;
}

bool DocumentContext::IsCaretBesideFormula(int caret) const
{
    const CaretRecord* record = LiveCaret(caret);
    if (record == nullptr || record->Position()->Next() != nullptr) return false;
    const int index = record->Position()->Index();
    // Index k lies between children k and k + 1, so a caret at index 3 has children 3 and 4 as
    // neighbours. Children are numbered from 1, and the range test keeps index 0 and the place
    // behind the last child from asking for a child that does not exist.
    const auto isFormula = [this](int i) {
        const Element* item = i >= 1 && i <= root_->ChildCount() ? root_->PeekChild(i) : nullptr;
        return item != nullptr && item->Kind() == kKindMath;
    };
    return isFormula(index) || isFormula(index + 1);
}

// Index 0 is meant literally here. A caret at index 1 behind a lead-in is at the start edge for
// IsCaretAtEdge but not for this test.
bool DocumentContext::IsCaretAtStart(int caret) const
{
    const CaretRecord* record = LiveCaret(caret);
    return record != nullptr && record->Position()->Index() == 0;
}

// Puts the caret at a line's start and makes that start its reference. If a limit mark is given
// and the place does not count as part of the line, the caret backs up one step. The answer is the
// root's child count, not a caret place; 0 means a refused handle or a root without children.
int DocumentContext::SetCaretFromMark(int caret, int mark, int limitMark)
{
    CaretRecord* record = LiveCaret(caret);
    LineMark* source = LiveMark(mark);
    if (record == nullptr || source == nullptr) return 0;
    record->SetPosition(source->position ? source->position->Clone() : NewRootStart());
    record->SetReference(source->position ? source->position->Clone() : NewRootStart());
    record->offset = DrawPoint{};
    // IsCaretInLine looks the caret up by its handle, so the new position must already be stored
    // in the record at this point.
    if (limitMark != 0 && !IsCaretInLine(caret, mark, limitMark)) StepCaretPosition(*record, true, 0, 0);
    // Fetched after the step, because the step may have replaced the chain.
    AttrChain* position = record->Position();
    const int count = root_->ChildCount();
    // The place after the end item is no caret place.
    if (position->Next() == nullptr && position->Index() == count && count > 0) position->SetIndex(count - 1);
    record->flags = 0;
    return count;
}

// ---- Order and membership ---------------------------------------------------------------------------------

bool DocumentContext::IsCaretInLine(int caret, int mark, int nextMark) const
{
    const LineMark* a = LiveMark(mark);
    if (a == nullptr) return false;
    // A mark without a position covers the whole paragraph, and the answer is true before the
    // caret itself has been looked at.
    if (a->position == nullptr) return true;
    const CaretRecord* record = LiveCaret(caret);
    if (record == nullptr) return false;
    const AttrChain* position = record->Position();
    // At the very start of the paragraph the index alone decides, whatever flags the mark has.
    if (position->Index() == 0 && a->position->Index() == 0) return true;

    // The comparison with == is deliberate in effect: a mark that also has kForcedAfter does not
    // count. When this holds, the mark stands in front of a breaking item, and the place at the
    // mark itself belongs to the line before.
    const bool forcedStart = a->flags == LineMark::kForcedBefore && ForcedBreakBehind(a->position);
    const LineMark* b = nextMark != 0 ? LiveMark(nextMark) : nullptr;
    if (b != nullptr && b->position != nullptr) {
        // With unflagged marks at indexes 3 and 8, places 3 to 7 are in the line and 8 belongs to
        // the next. If the mark at 8 has kForcedBefore alone, or stands at the root's end, 8 is
        // still in this line. If the mark at 3 is a forced start, the line begins behind 3.
        const int toNext = AttrChain::Compare(position, b->position);
        const int toStart = AttrChain::Compare(position, a->position);
        if (toNext == kPositionBefore) {
            if (toStart == kPositionAfter) return true;
            if (toStart == kPositionEqual) return !forcedStart;
            return false;
        }
        if (toNext == kPositionEqual && (IsAtRootEnd(b->position) || b->flags == LineMark::kForcedBefore)) return toStart == kPositionAfter;
        return false;
    }
    // Without a usable next mark the line runs to the end of the paragraph. Note the order of the
    // arguments: here the mark is compared with the caret, so kPositionBefore means that the caret
    // lies behind the mark.
    const int order = AttrChain::Compare(a->position, position);
    if (order == kPositionBefore) return true;
    if (order == kPositionEqual) return !forcedStart;
    return false;
}

bool DocumentContext::IsCaretBeforeMark(int caret, int mark) const
{
    const LineMark* m = LiveMark(mark);
    const CaretRecord* record = LiveCaret(caret);
    if (m == nullptr || m->position == nullptr || record == nullptr) return false;
    const int order = AttrChain::Compare(record->Position(), m->position);
    if (order == kPositionBefore) return true;
    if (order != kPositionEqual) return false;
    // When both are at the same place, the caret counts as before the mark in three cases: at
    // index 0, at the root's end, or when the mark has kForcedBefore as its only flag.
    return !(m->position->Index() != 0 && !IsAtRootEnd(m->position) && m->flags != LineMark::kForcedBefore);
}

// Not the opposite of IsCaretBeforeMark: with both at index 0, each of the two methods answers
// true. At an equal place elsewhere the answer is true unless the mark is a forced start in front
// of a breaking item.
bool DocumentContext::IsMarkBeforeCaret(int mark, int caret) const
{
    const LineMark* m = LiveMark(mark);
    const CaretRecord* record = LiveCaret(caret);
    if (m == nullptr || m->position == nullptr || record == nullptr) return false;
    const int order = AttrChain::Compare(m->position, record->Position());
    if (order == kPositionBefore) return true;
    if (order != kPositionEqual) return false;
    if (record->Position()->Index() == 0 || IsAtRootEnd(record->Position())) return true;
    return !(m->flags == LineMark::kForcedBefore && ForcedBreakBehind(m->position));
}

std::uint32_t DocumentContext::ClassifyCarets(int caret, int start, int end)
{
    if (!root_) return 0;
    return root_->ClassifyPosition(CaretPosition(caret), CaretPosition(start), CaretPosition(end));
}

// 0 stands for unrelated places and for a refused handle alike, so callers cannot tell the two
// apart from this answer. CompareMarks does the same, and there a mark without a position also
// gives 0 and is not read as the paragraph start.
int DocumentContext::CompareCarets(int a, int b) const
{
    const AttrChain* first = CaretPosition(a);
    const AttrChain* second = CaretPosition(b);
    return (first && second) ? HandleOrder(first, second) : 0;
}

int DocumentContext::CompareMarks(int a, int b) const
{
    const LineMark* first = LiveMark(a);
    const LineMark* second = LiveMark(b);
    if (!first || !second || !first->position || !second->position) return 0;
    return HandleOrder(first->position, second->position);
}

// LiveMark does not look at the modified state, so this method, IsMarkAtEnd and IsMarkValid test
// it themselves. While the paragraph counts as modified they answer false, even for a mark whose
// position still lies in the root.
bool DocumentContext::IsMarkAtStart(int mark) const
{
    const LineMark* m = LiveMark(mark);
    return m != nullptr && m->position != nullptr && !IsModified() && m->position->Index() == 0;
}

bool DocumentContext::IsMarkAtEnd(int mark) const
{
    const LineMark* m = LiveMark(mark);
    if (m == nullptr || m->position == nullptr || IsModified() || m->position->Next() != nullptr) return false;
    return m->position->Index() == (root_ ? root_->ChildCount() : 0);
}

bool DocumentContext::IsMarkValid(int mark) const
{
    const LineMark* m = LiveMark(mark);
    return m != nullptr && m->position != nullptr && !IsModified();
}

// Walks from the root inwards. Reaching a word settles it as text, and a node that is neither a
// word nor of a paragraph kind, such as a formula, settles it as not text. A chain that ends with
// paragraph kinds all the way down is text too.
bool DocumentContext::IsCaretInText(int caret) const
{
    const AttrChain* level = CaretPosition(caret);
    if (level == nullptr) return false;
    for (; level != nullptr; level = level->Next()) {
        const Element* node = level->Node();
        if (node == nullptr) return false;
        if (node->Kind() == kKindWord) return true;
        if (!node->IsParagraphKind()) return false;
    }
    return true;
}

bool DocumentContext::IsCaretInInputField(int caretA, int caretB) const
{
    const AttrChain* a = CaretPosition(caretA);
    if (a == nullptr) return false;
    return a->InTextInputList(caretB != 0 ? CaretPosition(caretB) : nullptr);
}

// ---- Geometry ---------------------------------------------------------------------------------------------

int DocumentContext::CaretPoint(int caret, int mark, TextDrawState* drawState, DrawPoint& point, const Extent& defaultBox, Extent& outBox)
{
    // `point` goes in as the origin of the line and comes out as the caret's point: with origin
    // (100, 200) and an offset of (30, 0) it becomes (130, 200). A caret with all the fixed bits
    // set replaces it by its stored offset instead. In an empty paragraph, and for the answers
    // "before" and "none", it is left as it came.
    CaretRecord* record = LiveCaret(caret);
    LineMark* a = LiveMark(mark);
    if (record == nullptr || a == nullptr) return kCaretPointNone;
    const DeviceKey key = KeyOf(drawState);

    std::unique_ptr<AttrChain> rootStart(a->position ? nullptr : NewRootStart());
    AttrChain* start = a->position ? a->position : rootStart.get();
    // The cached offset is worth something only for the line it was measured from. When the caret
    // is asked about another line, it is anchored there and all flags go, the fixed point and the
    // box included.
    if (record->Reference() == nullptr || AttrChain::Compare(record->Reference(), start) != kPositionEqual) {
        record->SetReference(start->Clone());
        record->flags = 0;
    }

    if ((record->flags & kFixedBits) == kFixedBits) {
        point = record->offset;
    } else {
        // Nothing can be measured in an empty paragraph: the caret sits on the line's origin and
        // takes the view's default box as it is.
        if (root_->IsEmpty()) {
            record->offset = DrawPoint{};
            record->flags = CaretRecord::kOffsetXValid;
            outBox = defaultBox;
            ApplyStartTyping(drawState);
            return kCaretPointBox;
        }
        if (record->Position()->Index() == 0) {
            ApplyStartTyping(drawState);
            if (IsLeadin(root_->PeekChild(1))) {
                // No caret rests before the lead-in.
                for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h)) {
                    // All carets at index 0 are moved, not just the one asked about, which is
                    // itself among them. Clearing the flags is what makes the test below measure
                    // the offset from the new place. Carets that do not belong to this root are
                    // passed over.
                    CaretRecord* other = LiveCaret(h);
                    if (other == nullptr || other->Position()->Index() != 0) continue;
                    other->Position()->DropNext();
                    other->Position()->SetIndex(1);
                    other->flags = 0;
                }
            }
        }
        // The x bit stands for the whole measurement here: both coordinates are taken together
        // when it is missing. A caller that has set x alone is therefore believed for y as well.
        if ((record->flags & CaretRecord::kOffsetXValid) == 0) {
            record->offset = OffsetBetween(start, record->Position(), drawState);
            record->flags |= CaretRecord::kOffsetXValid;
            MathLayout::SelectNodeFont(root_.get(), drawState, 1, 0);
        }
        // Checked before the point is touched, so a caret that lies in front of this line does not
        // shift the caller's point.
        const int order = AttrChain::Compare(record->Position(), start);
        if (order == kPositionBefore) return kCaretPointBefore;
        if (order == kPositionUnrelated) return kCaretPointNone;
        point.x += record->offset.x;
        point.y += record->offset.y;
    }

    // The box comes from the cache if it is valid, else from the innermost list around the caret,
    // else from the view's default.
    Extent box = defaultBox;
    if ((record->flags & CaretRecord::kBoxValid) != 0) {
        box = record->box;
    } else {
        Extent found;
        if (record->Position()->InnerListExtent(found, key)) box = found;
    }
    box = MergeBox(box, defaultBox);
    // The merged box is cached, not the measured one. Asking again with the same default changes
    // nothing, but a box shrunk to a small default does not grow back for a larger one until
    // kBoxValid is cleared.
    record->box = box;
    record->flags |= CaretRecord::kBoxValid;
    outBox = box;
    return kCaretPointBox;
}

// Bits 1 and 2 of `which` choose the coordinates to store, and kFixedPoint may be passed with them
// to make the point fixed. Bits are added and not taken away, and those outside kFixedBits are
// ignored, so the box cannot be declared valid here. The position is not used, hence the plain
// lookup.
std::uint16_t DocumentContext::SetCaretOffset(int caret, DrawPoint point, std::uint16_t which)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr) return 0;
    if ((which & 1) != 0) record->offset.x = point.x;
    if ((which & 2) != 0) record->offset.y = point.y;
    record->flags |= static_cast<std::uint16_t>(which & kFixedBits);
    return record->flags;
}

bool DocumentContext::SetCaretBox(int caret, const Extent& box)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr) return false;
    record->box = box;
    record->flags |= CaretRecord::kBoxValid;
    return true;
}

// The numbers come out whether or not they are valid, so the caller must check the returned flags
// before using them. A refused handle gives zero flags and empty values.
std::uint16_t DocumentContext::GetCaretGeometry(int caret, DrawPoint& point, Extent& box) const
{
    const CaretRecord* record = carets_->At(caret);
    if (record == nullptr) {
        point = DrawPoint{};
        box = Extent{};
        return 0;
    }
    point = record->offset;
    box = record->box;
    return record->flags;
}

// Keeps fixed points right when a part of the screen moves: a and b bound the area that moves by
// delta, c and d the area in which a point may survive. Carets without kFixedPoint are measured
// from their line and need no shift.
std::uint16_t DocumentContext::ShiftCaretOffset(int caret, DrawPoint a, DrawPoint b, DrawPoint delta, DrawPoint c, DrawPoint d)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr) return 0;
    if ((record->flags & CaretRecord::kFixedPoint) == 0) return record->flags;
    if ((record->flags & kGeometryBits) != kGeometryBits) {
        record->flags = 0;
        return 0;
    }
    if (InRect(record->offset, a, b)) {
        record->offset.x += delta.x;
        record->offset.y += delta.y;
    }
    // Tested after the shift. An offset of (50, 80) moved by (0, -20) is judged as (50, 60).
    // Inside the area the point is kept and just the box is dropped; outside it the caret loses
    // all its flags and is measured again.
    if (InRect(record->offset, c, d)) {
        record->flags &= static_cast<std::uint16_t>(~CaretRecord::kBoxValid);
    } else {
        record->flags = 0;
    }
    return record->flags;
}

std::uint16_t DocumentContext::ClipCaret(int caret, DrawPoint origin, DrawPoint size, std::uint16_t keepMask)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr) return 0;
    if ((record->flags & CaretRecord::kFixedPoint) == 0) return record->flags;
    if ((record->flags & kGeometryBits) != kGeometryBits) {
        record->flags = 0;
        return 0;
    }
    // The stored point lies on the baseline, with y growing downwards here: a point at y 100 with
    // height 12 and depth 4 covers 88 to 104. The width is raised to at least kDefaultCaretWidth,
    // so that a box without width still covers something.
    const DrawPoint top{record->offset.x, record->offset.y - record->box.height};
    const DrawPoint bottom{record->offset.x + std::max(record->box.width, kDefaultCaretWidth), record->offset.y + record->box.depth};
    const DrawPoint far{origin.x + size.x, origin.y + size.y};
    // Touching the area is enough, because RectsMeet counts shared edges. The mask names the bits
    // that survive, so a mask of 0 invalidates the caret wholly.
    if (RectsMeet(top, bottom, origin, far)) record->flags &= keepMask;
    return record->flags;
}

// ---- Text of positions and ranges -----------------------------------------------------------------------------

std::uint32_t DocumentContext::CopyRangeText(int caretA, int caretB, std::int32_t& done, ByteBuffer& buffer, std::uint32_t offset)
{
    AttrChain* a = CaretPosition(caretA);
    AttrChain* b = CaretPosition(caretB);
    if (a == nullptr || b == nullptr) return 0;
    // The root is given the earlier position first, so the carets may be passed in either order.
    if (AttrChain::Compare(a, b) == kPositionAfter) std::swap(a, b);
    // Bytes between the old end and the offset are the caller's; keep
    // them defined.
    while (buffer.GetLength() < offset) {
        // The length is compared before and after the append, because a buffer that cannot grow
        // would otherwise keep this loop running for ever.
        const std::uint32_t length = buffer.GetLength();
        buffer.AppendByte(0);
        if (buffer.GetLength() == length) return 0;
    }
    // Cuts off what the buffer held behind the offset, so the text is written exactly there and
    // the growth measured below is the text alone.
    buffer.SetLength(offset);
    const std::uint32_t before = buffer.GetLength();
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    const int written = root_->GetRangeText(buffer, state, a, b);
    // Set once the root has been asked, even if it refuses. After a refused caret or a failed
    // padding the method has already returned and `done` keeps the caller's value.
    done = 1;
    if (written == static_cast<int>(kCopyRefused)) return kCopyRefused;
    const std::uint32_t grown = buffer.GetLength() > before ? buffer.GetLength() - before : 0;
    // The answer is capped: a text of 70000 bytes is reported as 65535 while the buffer keeps its
    // real length.
    const std::uint32_t answer = std::min(grown, kCopyRefused);
    if (offset + answer != 0 && buffer.GetCapacity() < offset + answer) buffer.Reserve(offset + answer);
    return answer;
}

bool DocumentContext::CaretPathText(int caret, ByteBuffer& buffer) const
{
    const AttrChain* position = CaretPosition(caret);
    return position != nullptr && position->WriteNumbers(buffer);
}

// Reads pairs of the form "kind,index;" from the root inwards, one for each level. If the root has
// kind 7 and its child 2 has kind 9, then "7,2;9,0;" builds two levels and brings a count of 8
// down to 0. `text` and `count` are moved past what was read even when the answer is false.
bool DocumentContext::SetCaretFromPathText(int caret, const char*& text, int& count)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr || !root_ || text == nullptr || count <= 0) return false;

    const char* p = text;
    const char* end = text + count;
    // A signed decimal number; false when none stands at p.
    auto number = [&](std::int32_t& out) {
        const char* q = p;
        bool negative = false;
        if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
        if (q >= end || *q < '0' || *q > '9') return false;
        std::int64_t value = 0;
        // Capping the value at 1 << 30 on every digit keeps the next multiplication far inside 64
        // bits and lets the result fit in 32, however many digits follow.
        for (; q < end && *q >= '0' && *q <= '9'; ++q) value = std::min<std::int64_t>(value * 10 + (*q - '0'), 1 << 30);
        out = static_cast<std::int32_t>(negative ? -value : value);
        // The outer position moves only when a number was read, so a failed attempt consumes
        // nothing.
        p = q;
        return true;
    };

    std::unique_ptr<AttrChain> chain;
    AttrChain* last = nullptr;
    Element* node = root_.get();
    while (p < end && *p != '\0' && node != nullptr) {
        const char* pairStart = p;
        std::int32_t kind = 0;
        std::int32_t index = 0;
        // A pair that cannot be read, or that names another kind than the node reached, is given
        // back whole: p returns to its first character, and the caller finds it unread. The levels
        // built so far are kept.
        if (!number(kind) || p >= end || *p != ',') {
            p = pairStart;
            break;
        }
        ++p;
        if (!number(index) || p >= end || *p != ';') {
            p = pairStart;
            break;
        }
        ++p;
        if (kind != node->Kind()) {
            p = pairStart;
            break;
        }
        // Index 0 means the place before the first child. It has no child to descend into, so the
        // level is added and the loop ends.
        Element* child = index != 0 ? node->ChildAt(index) : nullptr;
        if (index != 0 && child == nullptr) {
            if (last == nullptr) {
                // A path into nothing starts the paragraph over.
                chain = std::make_unique<AttrChain>(node, 0);
                last = chain.get();
                break;
            }
            // Below the root, an index without a child is accepted only if the node allows it as a
            // place. If it does not, the pair has been consumed but adds no level, and the caret
            // will stand at the level above.
            if (!node->IsValidIndex(index)) break;
        }
        // The new level is handed to the chain at once, either as its head or behind the last
        // level, so that `chain` frees all of it on any way out.
        auto* level = new AttrChain(node, index);
        if (last == nullptr) {
            chain.reset(level);
        } else {
            last->SetNext(level);
        }
        last = level;
        node = child;
    }
    count -= static_cast<int>(p - text);
    text = p;
    // Without a single level the caret is left as it was. A path that was only partly understood
    // still counts as success and places the caret as deep as it could be followed.
    if (!chain) return false;
    record->SetPosition(chain.release());
    record->flags = 0;
    return true;
}

bool DocumentContext::CaretPositionText(TextString& out, int caret) const
{
    const AttrChain* position = CaretPosition(caret);
    out = position ? position->ToText() : TextString();
    return position != nullptr;
}

bool DocumentContext::SetCaretFromPositionText(int caret, const char* text)
{
    CaretRecord* record = carets_->At(caret);
    if (record == nullptr || !root_ || text == nullptr) return false;
    // The flags go, and a position outside this root is replaced by the paragraph start, before
    // the text is read. So even a text that fails leaves a caret that the lookups accept.
    record->flags = 0;
    if (record->Position() == nullptr || record->Position()->Node() != root_.get()) record->SetPosition(NewRootStart());
    if (record->Reference() == nullptr) record->SetReference(NewRootStart());
    std::unique_ptr<AttrChain> read(NewRootStart());
    const bool ok = read->FromText(text, root_.get());
    // A text that names no place leaves the caret where it was: a half-read
    // chain may end on an index outside its node.
    if (ok) record->SetPosition(read.release());
    return ok;
}

// ---- Forwarders to the root ------------------------------------------------------------------------------------

std::uint32_t DocumentContext::ValueAtCaret(std::int32_t a, int caret, std::int32_t c)
{
    // The forwarders in this section use root_ without a test once CaretPosition has answered.
    // That lookup must therefore go on refusing carets when there is no root.
    AttrChain* position = CaretPosition(caret);
    return position ? root_->PartStepAt(a, position, c) : 0;
}

// With caretB 0 the value at one place is returned. With two carets the range between them is
// normalised first, and it has a value only if it is empty or holds fewer than two items; a longer
// range gives 0.
std::int32_t DocumentContext::RangeMeasure(int caretA, int caretB)
{
    AttrChain* a = CaretPosition(caretA);
    if (a == nullptr) return 0;
    if (caretB == 0) return root_->PartValueAt(a);
    AttrChain* b = CaretPosition(caretB);
    if (b == nullptr) return 0;
    // Clones go into the range because NormalizeRange may change or replace its ends, which must
    // not reach the carets. What it leaves there is taken over by the two owners below.
    PositionRange range{a->Clone(), b->Clone(), 0};
    root_->NormalizeRange(range);
    std::unique_ptr<AttrChain> start(range.start);
    std::unique_ptr<AttrChain> end(range.end);
    if (!start || !end) return 0;
    if (AttrChain::Compare(start.get(), end.get()) == kPositionEqual || root_->RangeItemCount(start.get(), end.get()) < 2)
        return root_->RangePartValue(start.get(), end.get());
    return 0;
}

bool DocumentContext::QueryAtCaret(int caret, std::int32_t b)
{
    AttrChain* position = CaretPosition(caret);
    return position != nullptr && root_->TestAtPosition(position, b);
}

std::int32_t DocumentContext::PairAtCarets(int caret, int otherCaret, std::int32_t c)
{
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return 0;
    // Handle 0 means the same place for both ends, while a nonzero handle that is refused gives 0
    // for the whole request.
    AttrChain* other = otherCaret != 0 ? CaretPosition(otherCaret) : position;
    if (other == nullptr) return 0;
    return root_->RangePartValueEx(position, other, c, Kind());
}

// The answer tells whether the caret was accepted, not what the root did with the value.
bool DocumentContext::SetAtCaret(int caret, std::int32_t b)
{
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return false;
    root_->SetAtPosition(position, b);
    return true;
}

std::int32_t DocumentContext::ActAtCaret(int caret, std::int32_t b)
{
    AttrChain* position = CaretPosition(caret);
    return position ? root_->PartSetAt(position, b) : 0;
}

namespace {

// The block of the position requests: the caret's position only when its
// point is known (flags 0x8003).
PositionRequestBlock MakeRequestBlock(const CaretRecord* caret, AttrChain* position, const LineMark* first, const LineMark* second,
                                      const LineMark* third, EngineRequest* request, TextDrawState* drawState)
{
    // The block borrows its pointers from the caret and the marks, and nothing is cloned, so it
    // must not outlive the call. Any one of the three bits is enough to pass the position here,
    // while CaretPoint asks for all of them.
    PositionRequestBlock block;
    if (caret != nullptr && (caret->flags & kFixedBits) != 0) {
        block.position = position;
        block.origin = caret->offset;
    }
    // The first slot is the caret's, so the marks move up by one: the first mark goes to `second`,
    // and so on. A refused mark arrives as null.
    block.second = first ? first->position : nullptr;
    block.third = second ? second->position : nullptr;
    block.fourth = third ? third->position : nullptr;
    block.request = request;
    block.drawState = drawState;
    return block;
}

// Both forms of the position request: the block goes to one of the root's
// entry points, and an answer that changed the paragraph marks it.
using PositionEntry = std::uint32_t (Element::*)(PositionRequestBlock&);

std::uint32_t SendPositionRequest(EditContext& context, Element& root, PositionEntry entry, PositionRequestBlock block)
{
    // The entry receives a reference to this function's own copy of the block, so whatever it
    // writes there is dropped at the return. The answer word is the only way back, and bit 20 of
    // it leads to the time stamp flag.
    const std::uint32_t answer = (root.*entry)(block);
    if ((answer & kAnswerChanged) != 0) context.SetTimeStampFlag(true);
    return answer;
}

}  // namespace

std::uint32_t DocumentContext::RequestAtCaret(int caret, int markA, int markB, int markC, EngineRequest* request, TextDrawState* drawState)
{
    if (!root_) return 0;
    return SendPositionRequest(
        *this, *root_, &Element::RequestAtPosition,
        MakeRequestBlock(LiveCaret(caret), CaretPosition(caret), LiveMark(markA), LiveMark(markB), LiveMark(markC), request, drawState));
}

std::uint32_t DocumentContext::RequestAtCaretEx(int caret, int markA, int markB, int markC, EngineRequest* request,
                                                TextDrawState* drawState)
{
    if (!root_) return 0;
    return SendPositionRequest(
        *this, *root_, &Element::RequestAtPositionEx,
        MakeRequestBlock(LiveCaret(caret), CaretPosition(caret), LiveMark(markA), LiveMark(markB), LiveMark(markC), request, drawState));
}

// ---- Lines --------------------------------------------------------------------------------------------------------

bool DocumentContext::BreakLineWith(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox,
                                    std::uint16_t& outFlags, std::uint8_t& outByte, LineMeasure* measure)
{
    LineMark* a = LiveMark(mark);
    if (a == nullptr || !root_) return false;
    // The plain lookup is enough for the next mark: its old position may lie outside the root, as
    // it is about to be replaced. A handle of 0 or an unknown one makes a new mark and returns it
    // through nextMark. The pointer `a` stays in use after that Add, so the table has to keep its
    // records at fixed addresses.
    LineMark* next = nextMark != 0 ? marks_->At(nextMark) : nullptr;
    if (next == nullptr) {
        nextMark = marks_->Add(0);
        next = marks_->At(nextMark);
        if (next == nullptr) {
            nextMark = 0;
            return false;
        }
    }
    // The end of the line is written into the next mark, so using the start mark for both would
    // destroy the start while it is being read.
    if (next == a) return false;

    MathLayout::SelectNodeFont(root_.get(), drawState, 1, 1);
    LineState line;
    line.Init();
    line.lineBase = width;
    line.markA = ParagraphTagHasFlags(kTagFlagKeepLeftSkip) ? 1 : 0;

    // The measured form compares the new end with the old one.
    std::unique_ptr<AttrChain> oldEnd(next->position);
    // The old end now belongs to oldEnd, which frees it at the return. The mark must let go of it
    // first, or both would hold the same chain.
    next->position = nullptr;
    std::int16_t before = 0;
    // The flag kept at the line's start is turned back into a penalty for the search. In this way
    // a forced break found by one call reaches the call that breaks the following line.
    std::int16_t after = (a->flags & LineMark::kForcedAfter) != 0 ? ListNode::kForceBreakPenalty : 0;
    AttrChain* end = nullptr;
    const bool answer = root_->FindLineEnd(KeyOf(drawState), drawState, 1, &line, a->position, &end, &before, &after, this);
    next->position = end;
    // The penalties that come back are reduced to flags: -10000 sets the bit, -9999 does not. The
    // mark is updated whatever FindLineEnd answers, and the next call reads these flags from it.
    next->flags = static_cast<std::uint16_t>((before < kForcedPenalty ? LineMark::kForcedBefore : 0) |
                                             (after < kForcedPenalty ? LineMark::kForcedAfter : 0));
    // These are the flags of the mark the line starts at, not of the end just found.
    outFlags = a->flags;
    outByte = line.markB;
    lineBox = line.lineExtent;

    if (measure != nullptr) {
        measure->height = line.lineExtent.height;
        measure->depth = line.lineExtent.depth;
        measure->width = line.lineExtent.width;
        // The displacement is the line's width if the end has not moved or cannot be related to
        // the old one. It is -1 if there was no old end or the new one is forced. Otherwise the
        // distance between the ends is added: a width of 200 and ends 30 apart give 230. An
        // unmoved end is tested first, so it gives the width even when it is forced.
        const int order = AttrChain::Compare(oldEnd.get(), end);
        if (oldEnd && end && order == kPositionEqual) {
            measure->displacement = measure->width;
        } else if (!oldEnd || next->flags != 0 || before < kForcedPenalty) {
            measure->displacement = -1;
        } else if (order == kPositionUnrelated) {
            measure->displacement = measure->width;
        } else {
            // The earlier end goes first so that OffsetBetween does not turn the sign: the
            // distance counts the same whether the line grew or shrank.
            const DrawPoint between = OffsetBetween(order == kPositionBefore ? oldEnd.get() : end,
                                                    order == kPositionBefore ? end : oldEnd.get(), drawState);
            measure->displacement = between.x + measure->width;
        }
    }
    MathLayout::SelectNodeFont(root_.get(), drawState, 1, 0);
    return answer;
}

bool DocumentContext::BreakLine(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox,
                                std::uint16_t& outFlags, std::uint8_t& outByte)
{
    return BreakLineWith(mark, drawState, width, nextMark, lineBox, outFlags, outByte, nullptr);
}

bool DocumentContext::BreakLineMeasured(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox,
                                        std::uint16_t& outFlags, std::uint8_t& outByte, LineMeasure& measure)
{
    // The measurement needs the end the mark held before the call. With a fresh mark there is none
    // to compare with, and the displacement comes out as -1.
    return BreakLineWith(mark, drawState, width, nextMark, lineBox, outFlags, outByte, &measure);
}

// A missing mark handle means that there is nothing to check, and the answer is true. For real
// handles IsMarkValid has proved the records and their positions, which is why they are used below
// without a test.
bool DocumentContext::IsLineLaidOut(int markA, int markB, TextDrawState* drawState)
{
    if (markA == 0 || markB == 0) return true;
    if (IsModified() || !IsMarkValid(markA) || !IsMarkValid(markB)) return false;
    return root_->RangeRecordsFlagged(marks_->At(markA)->position, marks_->At(markB)->position, KeyOf(drawState));
}

bool DocumentContext::LineHasPageBreak(int markA, int markB) const
{
    const LineMark* a = LiveMark(markA);
    const LineMark* b = LiveMark(markB);
    if (!a || !b || !a->position || !b->position || !root_) return false;
    constexpr std::int32_t kPageBreakType = 40;
    constexpr std::int32_t kNewPageType = 41;
    // A position of index k lies behind the root's child k.
    const int last = std::min(b->position->Index(), root_->PeekChildCount());
    // Marks at indexes 3 and 7 enclose children 4 to 7. Only direct children of the root are
    // looked at, so a break nested deeper is not found. If the marks come in the wrong order, the
    // loop does not run and the answer is false.
    for (int i = a->position->Index() + 1; i <= last; ++i) {
        const auto* space = dynamic_cast<const SpaceNode*>(root_->PeekChild(i));
        if (space && (space->Type() == kPageBreakType || space->Type() == kNewPageType)) return true;
    }
    return false;
}

// Here both marks need a position of their own; an empty one is not read as the paragraph start.
// The root needs no test, since LiveMark lets a position through only when it lies in an existing
// root.
bool DocumentContext::LineExtent(TextDrawState* drawState, int markA, int markB, Extent& out)
{
    const LineMark* a = LiveMark(markA);
    const LineMark* b = LiveMark(markB);
    if (!a || !b || !a->position || !b->position) return false;
    return root_->RangeExtent(KeyOf(drawState), a->position, b->position, out);
}

void DocumentContext::DrawFromMark(TextDrawState* source, DrawPoint& origin, int mark)
{
    // The origin is handed on by reference down to the root's Draw, so the caller should not count
    // on finding it unchanged afterwards.
    DrawLine(source, origin, mark, 0, kUnlimitedRoom);
}

void DocumentContext::DrawLine(TextDrawState* drawState, DrawPoint& origin, int mark, std::int32_t skip, std::int32_t room)
{
    const LineMark* m = LiveMark(mark);
    if (m == nullptr || !root_ || drawState == nullptr) return;
    root_->Draw(drawState, origin, m->position, skip, room);
}

bool DocumentContext::LocateFromMarks(int markA, int markB, int caret, TextDrawState* drawState, std::int32_t e, std::int32_t f,
                                      OffsetPair& offset, std::int32_t h)
{
    const LineMark* a = LiveMark(markA);
    const LineMark* b = LiveMark(markB);
    CaretRecord* record = LiveCaret(caret);
    if (a == nullptr || b == nullptr || record == nullptr) return false;
    AttrChain* found = nullptr;
    // The chain found belongs to this method until the caret takes it, so it is deleted on each
    // refusal, also when the root refuses after having set it. The caret keeps its old position in
    // that case.
    if (!root_->LocateInRange(a->position, b->position, &found, drawState, e, f, offset, h) || found == nullptr ||
        found->Node() != root_.get()) {
        delete found;
        return false;
    }
    record->SetPosition(found);
    // The reference becomes the start of the line that was searched, so that later offsets are
    // measured from there.
    record->SetReference(a->position ? a->position->Clone() : NewRootStart());
    return true;
}

// ---- Hit testing ------------------------------------------------------------------------------------------------------

bool DocumentContext::PlaceCaretAtPoint(int markA, int markB, TextDrawState* drawState, int caret, const Extent& lineBox, DrawPoint& point,
                                        bool keep)
{
    CaretRecord* record = LiveCaret(caret);
    const LineMark* a = LiveMark(markA);
    if (record == nullptr || a == nullptr) return false;
    const LineMark* b = LiveMark(markB);
    const DeviceKey key = KeyOf(drawState);

    std::unique_ptr<AttrChain> rootStart(a->position ? nullptr : NewRootStart());
    AttrChain* start = a->position ? a->position : rootStart.get();
    // The line's height and depth with the default width are the starting box. It is what remains
    // if no better extent is found for the place.
    record->offset = DrawPoint{};
    record->box = Extent{lineBox.height, lineBox.depth, kDefaultCaretWidth};
    // The old position stays until a new one is found, so that a failed
    // lookup never leaves the caret nowhere.
    std::unique_ptr<AttrChain> old(record->TakePosition());
    // From here to the end the caret has no position, so each way out must set one: the line
    // start, the candidate, the place found or the old one.
    if (record->Reference() == nullptr || AttrChain::Compare(record->Reference(), start) != kPositionEqual)
        record->SetReference(start->Clone());

    // The caret goes to the line start without a search, and the caller's point is not changed.
    if (root_->IsEmpty()) {
        record->SetPosition(start->Clone());
        record->flags = CaretRecord::kOffsetXValid | CaretRecord::kBoxValid;
        return true;
    }

    // A click far right on the line: the caret goes to the line's end when
    // the click lies at or beyond the line's content.
    if (b != nullptr && b->position != nullptr && point.x >= lineBox.width * 9 / 10) {
        auto candidate = std::make_unique<CaretRecord>();
        candidate->SetPosition(b->position->Clone());
        if (IsAtRootEnd(candidate->Position())) {
            // The place behind the last child is not used for carets, so the candidate goes before
            // the end item, and not below index 0 if the root has no children.
            candidate->Position()->SetIndex(std::max(candidate->Position()->Index() - 1, 0));
        } else {
            // Spaces at the line's end that can be skipped are passed backwards, so that the caret
            // lands behind the last visible item. The loop ends at the first leaf that is not such
            // a space.
            for (;;) {
                Element* leaf = candidate->Position()->LeafBefore();
                auto* space = dynamic_cast<SpaceNode*>(leaf);
                if (space == nullptr || leaf->Kind() != kKindSpace || !space->CanSkipOver()) break;
                std::unique_ptr<AttrChain> keepBack(candidate->Position()->Clone());
                // A line may consist of spaces alone. The candidate must stay behind the line
                // start, so a step that reaches it, or is refused, is undone from the clone.
                if (!StepCaretPosition(*candidate, true, 0, 0) || AttrChain::Compare(candidate->Position(), start) != kPositionAfter) {
                    candidate->SetPosition(keepBack.release());
                    break;
                }
            }
        }
        // Nine tenths was a rough filter; the measured place decides. If the end lies at 950, a
        // click at 920 fails here, the candidate is dropped, and the ordinary search below takes
        // over.
        const DrawPoint distance = OffsetBetween(start, candidate->Position(), drawState);
        if (point.x >= distance.x) {
            record->SetPosition(candidate->TakePosition());
            record->offset = DrawPoint{distance.x, 0};
            Extent box;
            if (record->Position()->InnerListExtent(box, key)) record->box = box;
            // With `keep` the y bit is left out, so the point does not count as fully known to
            // those who ask for both coordinates.
            record->flags = keep ? (CaretRecord::kOffsetXValid | CaretRecord::kBoxValid) : (kGeometryBits | CaretRecord::kBoxValid);
            if (GetTagCount() == 0 && record->Position()->Index() == 0) ApplyStartTyping(drawState);
            point = record->offset;
            return true;
        }
    }

    // A click left of the line is searched as x 0 and so finds the line's first place.
    HitPoint hit{std::max(point.x, 0), point.y};
    std::int32_t passed = 0;
    Extent found;
    AttrChain* placed = root_->PositionFromPoint(hit, start, drawState, 0, keep ? 1 : 0, passed, &found);
    if (placed == nullptr || placed->Node() != root_.get()) {
        delete placed;
        // The offset and the box were already overwritten above, so along with the old position
        // the flags are cleared and both will be measured again.
        record->SetPosition(old.release());
        record->flags = 0;
        return false;
    }
    record->SetPosition(placed);
    // Measured as a step measures it, so that a click and the keys give a
    // position the same place (inside mathematics too, raised or lowered).
    record->offset = OffsetBetween(start, placed, drawState);
    // On a line whose start mark has any flag the cache is not trusted, and CaretPoint will
    // measure again. The caller still receives the offset measured here through `point`.
    if (a->flags != 0) {
        record->flags = 0;
    } else {
        const Extent fallback = record->box;
        record->box = found == Extent{} ? fallback : MergeBox(found, fallback);
        record->flags = kGeometryBits | CaretRecord::kBoxValid;
    }
    point = record->offset;
    return true;
}

bool DocumentContext::PlaceCaretAtPointKeep(int markA, int markB, TextDrawState* drawState, int caret, const Extent& lineBox,
                                            DrawPoint point)
{
    // The point is taken by value, so what PlaceCaretAtPoint writes back stays in this copy, and
    // the caller's point is left alone.
    return PlaceCaretAtPoint(markA, markB, drawState, caret, lineBox, point, true);
}

// 0xFFFF means that a handle was refused and nothing was asked; any other answer comes from the
// root.
std::uint16_t DocumentContext::SelectAtPoint(int mark, int caretA, int caretB, TextDrawState* drawState, std::int32_t x, std::int32_t y)
{
    const LineMark* m = LiveMark(mark);
    CaretRecord* a = LiveCaret(caretA);
    CaretRecord* b = LiveCaret(caretB);
    if (m == nullptr || a == nullptr || b == nullptr) return 0xFFFF;
    HitPoint point{x, y};
    AttrChain* before = nullptr;
    AttrChain* after = nullptr;
    const std::uint16_t answer = root_->PositionsNearOffset(point, m->position, KeyOf(drawState), 1, 0, &before, &after);
    // Takes ownership of a chain the root returned: it goes to the caret if it begins in this
    // root, and is deleted otherwise. Each caret is treated on its own, so one may move while the
    // other keeps its place.
    const auto take = [this](CaretRecord& caret, AttrChain* position) {
        if (position != nullptr && position->Node() == root_.get()) {
            caret.SetPosition(position);
            caret.flags = 0;
        } else {
            delete position;
        }
    };
    take(*a, before);
    take(*b, after);
    return answer;
}

// ---- Selection damage -----------------------------------------------------------------------------------------------

bool DocumentContext::SelectionBoxOnLine(TextDrawState* drawState, int lineMark, int firstCaret, int secondCaret, PositionBoxResult& box)
{
    const LineMark* line = LiveMark(lineMark);
    CaretRecord* first = LiveCaret(firstCaret);
    CaretRecord* second = LiveCaret(secondCaret);
    if (line == nullptr || first == nullptr || second == nullptr || !root_) return false;
    std::unique_ptr<AttrChain> rootStart(line->position ? nullptr : NewRootStart());
    AttrChain* lineStart = line->position ? line->position : rootStart.get();
    AttrChain* from = first->Position();
    AttrChain* to = second->Position();
    if (!from || !to) return false;
    // The carets may come in either order; after the swap x1 belongs to the earlier place, as
    // PositionBox expects.
    if (AttrChain::Compare(from, to) == kPositionAfter) std::swap(from, to);
    const std::int32_t x1 = OffsetBetween(lineStart, from, drawState).x;
    const std::int32_t x2 = OffsetBetween(lineStart, to, drawState).x;
    // The edges are filled in before the call as starting values. With the origin at (0, 0) the
    // box comes out relative to the line's start. The carets' cached offsets are neither used nor
    // changed here.
    box.left = x1;
    box.right = x2;
    root_->PositionBox(from, to, x1, x2, DrawPoint{0, 0}, box, drawState, 0, 0);
    return true;
}

// Compares the selection from the anchor to its old end with the one from the anchor to its new
// end, on one line. The answer is 0 if there is nothing to redraw or the input cannot be used, 2
// if only the first rectangle is set, and 1 if SetSecond accepted the second one.
int DocumentContext::SelectionDamage(TextDrawState* drawState, int lineMark, int endMark, DrawPoint origin, const Extent& lineBox,
                                     int anchorCaret, int anchorMode, int oldEnd, int newEnd, bool oldAtLineStart, bool newAtLineEnd,
                                     int direction, DamageRects& damage)
{
    const LineMark* line = LiveMark(lineMark);
    CaretRecord* oldRecord = LiveCaret(oldEnd);
    CaretRecord* newRecord = LiveCaret(newEnd);
    if (line == nullptr || oldRecord == nullptr || newRecord == nullptr) return 0;
    const LineMark* endLine = LiveMark(endMark);
    std::unique_ptr<AttrChain> rootStart(line->position ? nullptr : NewRootStart());
    AttrChain* lineStart = line->position ? line->position : rootStart.get();

    // A caret's point on this line, its offset measured when needed.
    const auto pointOf = [&](CaretRecord& caret) {
        // A caret anchored to another line is moved over to this one. Its flags are cleared, so
        // the offset serves this call and will be measured again later, and a fixed point is given
        // up.
        if (caret.Reference() == nullptr || AttrChain::Compare(caret.Reference(), lineStart) != kPositionEqual) {
            caret.SetReference(lineStart->Clone());
            caret.offset = OffsetBetween(lineStart, caret.Position(), drawState);
            caret.flags = 0;
        } else if ((caret.flags & CaretRecord::kOffsetXValid) == 0) {
            caret.offset = OffsetBetween(lineStart, caret.Position(), drawState);
            caret.flags |= CaretRecord::kOffsetXValid;
        }
        // A fixed caret already holds a finished point, so adding the origin would count it twice.
        if ((caret.flags & CaretRecord::kFixedPoint) != 0) return caret.offset;
        return DrawPoint{origin.x + caret.offset.x, origin.y + caret.offset.y};
    };
    const DrawPoint lineEndPoint{origin.x + lineBox.width, origin.y};
    AttrChain* lineEnd = endLine ? endLine->position : nullptr;

    struct End {
        AttrChain* position;
        DrawPoint point;
    };
    End oldSide{oldRecord->Position(), pointOf(*oldRecord)};
    End newSide{newRecord->Position(), pointOf(*newRecord)};
    if (oldAtLineStart) oldSide = End{lineStart, origin};
    if (newAtLineEnd) {
        // The new end is to lie at the line's end, which needs the mark that ends the line.
        // Without it no span can be built.
        if (lineEnd == nullptr) return 0;
        newSide = End{lineEnd, lineEndPoint};
    }

    // Mode 1 anchors at the line's start, 2 at the anchor caret and 3 at the line's end. Any other
    // mode, a refused anchor caret or a missing end mark leaves the position null, and the method
    // gives up below.
    End anchor{nullptr, origin};
    switch (anchorMode) {
    case 1: anchor = End{lineStart, origin}; break;
    case 2:
        if (CaretRecord* record = LiveCaret(anchorCaret)) anchor = End{record->Position(), pointOf(*record)};
        break;
    case 3: anchor = End{lineEnd, lineEndPoint}; break;
    default: break;
    }
    if (anchor.position == nullptr) return 0;

    struct Span {
        std::int32_t left, right, top, bottom;
    };
    const auto spanOf = [&](const End& x, const End& y) {
        const bool ordered = AttrChain::Compare(x.position, y.position) != kPositionAfter;
        const End& first = ordered ? x : y;
        const End& second = ordered ? y : x;
        PositionBoxResult box;
        // Here the top is the larger y, the opposite of ClipCaret. The line's height and depth are
        // the starting values, which PositionBox may change for its range.
        box.top = origin.y + lineBox.height;
        box.bottom = origin.y - lineBox.depth;
        root_->PositionBox(first.position, second.position, first.point.x, second.point.x, origin, box, drawState, 0, 0);
        return Span{box.left, box.right, box.top, box.bottom};
    };
    const Span oldSpan = spanOf(anchor, oldSide);
    const Span newSpan = spanOf(anchor, newSide);
    // The direction decides only which of the two spans is treated as the first; the area covered
    // is the same.
    const Span& s1 = direction == 0 ? oldSpan : newSpan;
    const Span& s2 = direction == 0 ? newSpan : oldSpan;

    // Spans of different height cannot be reduced to a strip at one side, so both are reported
    // whole.
    if (s1.top != s2.top || s1.bottom != s2.bottom) {
        damage.SetFirst(1, DrawPoint{s1.left, s1.top}, DrawPoint{s1.right, s1.bottom});
        return damage.SetSecond(0, DrawPoint{s2.left, s2.top}, DrawPoint{s2.right, s2.bottom}) ? 1 : 0;
    }
    const std::int32_t top = s1.top;
    const std::int32_t bottom = s1.bottom;
    // The edges are compared by their low 16 bits, so their order is meaningful while they lie
    // between 0 and 65535. The rectangles themselves are built from the full values.
    const auto low = [](std::int32_t v) { return static_cast<std::uint16_t>(v); };
    const std::uint16_t l1 = low(s1.left), r1 = low(s1.right), l2 = low(s2.left), r2 = low(s2.right);
    if (l1 == l2 && r1 == r2) return 0;
    const bool oneHoldsTwo = l1 <= l2 && r2 <= r1;
    const bool twoHoldsOne = l2 <= l1 && r1 <= r2;
    // One span holds the other, so only the strips at the edges differ. Spans 0..100 and 0..140
    // give the strip 100..140 and the answer 2. Spans 40..100 and 20..100 skip the first rectangle
    // and give 20..40 as the second. If both edges differ, both strips are set.
    if (oneHoldsTwo || twoHoldsOne) {
        if (r1 != r2) {
            damage.SetFirst(0, DrawPoint{std::min(s1.right, s2.right), top}, DrawPoint{std::max(s1.right, s2.right), bottom});
            if (l1 == l2) return 2;
        }
        if (l1 != l2) {
            return damage.SetSecond(0, DrawPoint{std::min(s1.left, s2.left), top}, DrawPoint{std::max(s1.left, s2.left), bottom}) ? 1 : 0;
        }
        return 0;
    }
    // Neither span holds the other. For 0..100 and 50..150 the first rectangle is the common part,
    // 50..100, and the second is the whole reach, 0..150.
    const Span& startsFirst = l1 <= l2 ? s1 : s2;
    damage.SetFirst(0, DrawPoint{std::max(s1.left, s2.left), top}, DrawPoint{startsFirst.right, bottom});
    return damage.SetSecond(0, DrawPoint{std::min(s1.left, s2.left), top}, DrawPoint{std::max(s1.right, s2.right), bottom}) ? 1 : 0;
}

// ---- Saved marks ----------------------------------------------------------------------------------------------------

bool DocumentContext::SaveMarks(SavedMarkList& list, int caretA, int caretB)
{
    return SaveMarksInRange(list, CaretPosition(caretA), CaretPosition(caretB), this);
}

bool DocumentContext::RestoreMarks(SavedMarkList& list, int caretA, int caretB)
{
    if (!root_) return false;
    // The leading :: is needed: inside the class the name finds the members called RestoreMarks
    // and hides the free function that does the work.
    return ::RestoreMarks(list, root_.get(), CaretPosition(caretA), CaretPosition(caretB), this);
}

SavedMark* DocumentContext::NewSavedMark(int caret, const SavedMark* source)
{
    return NewSavedMarkWithWhere(caret, source ? source->where : 0);
}

// The caller owns the new mark and can give it back through FreeSavedMark. A refused caret gives
// null.
SavedMark* DocumentContext::NewSavedMarkWithWhere(int caret, std::uint8_t where)
{
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return nullptr;
    return new SavedMark(position, 0, where, this, nullptr);
}

// Restores one mark by way of the function that restores lists. A markId of 0 keeps the id the
// mark already has; any other value replaces it for good, even if the restore fails.
bool DocumentContext::RestoreSavedMark(SavedMark* mark, int caretA, int caretB, std::int32_t markId)
{
    if (mark == nullptr || !root_) return false;
    if (markId != 0) mark->markId = markId;
    // The list's restore, run on this one record alone.
    SavedMark* following = mark->next;
    // The mark is cut out of its chain for the call, so that the marks behind it are not restored
    // with it.
    mark->next = nullptr;
    SavedMarkList single;
    single.first = mark;
    const bool restored = ::RestoreMarks(single, root_.get(), CaretPosition(caretA), CaretPosition(caretB), this);
    // The temporary list must let go of the mark before it goes out of scope, because the mark
    // stays with the caller. Then the link is put back, and the caller's chain is as it was.
    single.first = nullptr;
    mark->next = following;
    return restored;
}

void DocumentContext::FreeSavedMark(SavedMark* mark) { delete mark; }

// Works on the node, the positions and the context it is given and does not look at this object's
// root or carets.
bool DocumentContext::RestoreMarks(SavedMarkList& list, Element* node, AttrChain* start, AttrChain* end, DocumentContext* context)
{
    return ::RestoreMarks(list, node, start, end, context);
}
