/*
 * Runs editing requests against one caret and an optional second position that together form a
 * range. Execute is the entry: it offers the request to an object at the caret, hides the
 * highlight, dispatches through the route table, then restores the display and updates the redo
 * list and the scroll bar. Handlers share the two ends and the draw state, and tell Execute
 * through flags whether to remember the caret's column or to leave the display alone. An edit is
 * recognised by comparing the cursor's current undo record before and after. Anything that changes
 * an end must reapply the range rule, and the highlight must be off the screen before the range
 * under it changes.
 */
#include "EditController.h"

#include "CommandTarget.h"
#include "OptionSlots.h"
#include "DocumentContext.h"
#include "Element.h"
#include "DateStamp.h"
#include "DrawFacade.h"
#include "PositionRunners.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "ViewLayout.h"
#include "FindReplaceRecord.h"

namespace {

// Null when there is no application object, so callers test the result before entering or leaving
// a mode.
AlertSink* Sink()
{
    CLumenwriteApp* app = GetLumenwriteApp();
    return app ? app->GetAlertSink() : nullptr;
}


}  // namespace

// The caret starts at the document's first part and is then moved to the given location. The other
// end starts as a copy of the caret as placed by then, so the two locations have to be read in
// this order. It is kept only when its text can be read and names a different place. No facade
// exists until Attach, so nothing is drawn here.
EditController::EditController(EditDisplay* display, bool passive, const char* location, const char* otherLocation)
    : display_(display), passive_(passive)
{
    DocumentFile* document = display->Document();
    PartCursor cursor(document, display->View(), display->DrawState()->Tags());
    cursor.ToFirst();
    caret_ = std::make_unique<EditPosition>(&cursor, cursor.LoadPart(), display->Key());
    // A place the document no longer has leaves the caret at the start.
    if (location && *location) {
        // The location is read into a copy, so a text that fails halfway cannot leave the caret
        // partly moved.
        auto placed = std::make_unique<EditPosition>(*caret_);
        if (placed->ReadLocation(location)) caret_ = std::move(placed);
    }
    if (otherLocation && *otherLocation) {
        auto other = std::make_unique<EditPosition>(*caret_);
        if (other->ReadLocation(otherLocation) && other->Differs(caret_.get())) {
            otherEnd_ = std::move(other);
            // The range state is 1 when both ends lie in the same part, 2 when they lie in
            // different parts, and 0 without a range.
            rangeState_ = otherEnd_->Part() == caret_->Part() ? 1 : 2;
        }
    }
    // Pointer hit tests write into this separate position, which lets the pointer wander without
    // moving the caret.
    feedbackPos_ = std::make_unique<EditPosition>(*caret_);
}

EditController::~EditController()
{
    // While an object at the caret filters requests, the view state is released through the caret,
    // so this has to happen before the members are destroyed.
    if (state_ & kOwnFilter) caret_->ReleaseViewState();
}

// The first facade stays for the controller's life; a later call with another one only lays the
// view out again. Until the first call, SetDisplayState merely stores the flags it is given.
void EditController::Attach(DrawFacade* facade, const ViewExtent& extent)
{
    if (!facade_) facade_ = facade;
    display_->DrawState()->SetDirty(false);
    display_->ShowFrom(extent, *caret_, false, false, true);
}

// Used as an identity only: callers keep the pointer, run something and compare. A different value
// means that an undo step was recorded. Null when the caret has no cursor.
const void* EditController::CurrentRecord() const { return caret_->Cursor() ? caret_->Cursor()->UndoStepRecord() : nullptr; }

// Takes a copy of the position. Null drops the range, and so does a position equal to the caret,
// by way of ApplyRangeRule.
void EditController::SetOtherEnd(const EditPosition* position)
{
    if (!position) {
        DropRange();
        return;
    }
    otherEnd_ = std::make_unique<EditPosition>(*position);
    ApplyRangeRule();
}

// Draws nothing. The highlight has to be inverted away while the other end still exists, because
// afterwards its extent is lost.
void EditController::DropRange()
{
    otherEnd_.reset();
    rangeState_ = 0;
}

// Keeps the invariant that a range has two different ends and that the range state matches them.
// It may be called repeatedly without harm and belongs after each change to either end.
void EditController::ApplyRangeRule()
{
    if (!otherEnd_ || caret_->Equals(otherEnd_.get())) {
        DropRange();
        return;
    }
    rangeState_ = caret_->Part() == otherEnd_->Part() ? 1 : 2;
}

// Swaps the owning pointers, so afterwards the caret is the earlier end and a pointer taken to it
// before the call means the other end. Which end was the fixed one is forgotten; code that must
// keep that works on ordered copies, as Copy does. The range state is symmetric and needs no
// update.
void EditController::OrderEnds()
{
    if (otherEnd_ && otherEnd_->Precedes(caret_.get())) std::swap(caret_, otherEnd_);
}

// With the baseline at y -100, height 12 and depth 4, the top becomes 88 and the total height 16.
// The baseline is handed back in layout coordinates, without the flip. On failure the outputs are
// left untouched.
bool EditController::CaretPlace(DrawPoint& top, std::int32_t& height, DrawPoint* baseline)
{
    DrawPoint point;
    DrawExtent box;
    if (!display_->PositionBox(*caret_, point, box)) return false;
    // The layout's y grows upward from the top of the view; the device's
    // grows downward.
    top = DrawPoint{point.x, -(point.y + box.height)};
    height = box.height + box.depth;
    if (baseline) *baseline = point;
    return true;
}

// The low two bits equal to 2 mean shown, 0x04 suppresses the caret and 0x08 asks for the caret's
// region to be brought into view. With a range the highlight is inverted, without one the device
// caret is shown or hidden. The new flags are stored last, since the drawing depends on the
// difference from the old ones. A passive controller refuses and keeps its flags.
bool EditController::SetDisplayState(std::uint16_t flags, bool rememberX, const EditPosition* other)
{
    if (passive_) return false;
    // 0x10 is an order rather than a state: it removes 0x08 and is itself not stored. 0x12
    // therefore becomes 0x02, which is shown without scrolling.
    if (flags & 0x10) flags &= static_cast<std::uint16_t>(~0x18);
    if (!facade_) {
        displayFlags_ = flags;
        return true;
    }
    const bool wasShown = (displayFlags_ & 3) == 2;
    const bool shown = (flags & 3) == 2;
    if (otherEnd_) {
        // A caret left on screen from before the range goes.
        if (caretShown_) {
            facade_->HideCaret(this);
            caretShown_ = false;
        }
        // Inverting twice restores the pixels, so the highlight is drawn only when shown and
        // hidden actually change places. A call that repeats the current state must not invert, or
        // it would erase the highlight.
        if (wasShown != shown) display_->InvertHighlight(caret_.get(), other ? other : otherEnd_.get());
        if (flags & 0x08) display_->ShowRegion(*caret_, 2);
        displayFlags_ = flags;
        return true;
    }
    // Flags with 0x04 count as 0, so going from 0x02 to 0x06 is seen as a change and hides the
    // caret. The second test below catches equal flags whose caret is not on screen, for example
    // after a range was dropped.
    const std::uint16_t before = (displayFlags_ & 0x04) ? 0 : (displayFlags_ & 0x2a);
    const std::uint16_t after = (flags & 0x04) ? 0 : (flags & 0x2a);
    if (before != after || (shown && !caretShown_ && !(flags & 0x04))) {
        if (!shown || (flags & 0x04)) {
            if (caretShown_) facade_->HideCaret(this);
            caretShown_ = false;
        } else {
            DrawPoint top;
            DrawPoint baseline;
            std::int32_t height = 0;
            if (CaretPlace(top, height, &baseline)) {
                // Up and down aim for this column later, so it is stored only when the caller says
                // the horizontal place is meant to count.
                if (rememberX) desiredX_ = baseline.x;
                if (flags & 0x08) {
                    // With 0x08 the region is shown and no caret is created in this call.
                    display_->ShowRegion(*caret_, 2);
                } else {
                    OptionSlots slots;
                    // The first property slot decides whether the caret is created in its
                    // mathematics form; the caret itself is one unit wide.
                    const bool mathematics = caret_->PositionProperties(slots, display_->DrawState()) && slots.Value(0) != 0;
                    facade_->CreateCaret(this, DrawRect{top.x, top.y, top.x + 1, top.y + height}, mathematics);
                    facade_->ShowCaretAt(this, top);
                    caretShown_ = true;
                }
            }
        }
    }
    // The caret's context goes to the frame's bars while it is active.
    if (shown && facade_->IsFrameActive(this)) {
        OptionSlots slots;
        if (caret_->PositionProperties(slots, display_->DrawState())) ShowCaretContext(&slots, true);
    }
    displayFlags_ = flags;
    return true;
}

// Works on a copy, so tracking a frame does not move the caret. It does not pass through Execute
// and therefore has to clear the redo list itself when the tracking recorded an edit.
std::uint32_t EditController::TrackFrame(const EditPosition& where, FrameBaseNode& frame, std::int32_t x, std::int32_t y, std::int32_t code)
{
    EditPosition at(where);
    const void* before = CurrentRecord();
    const std::uint32_t status = TrackFrameAt(at, frame, x, y, code, *display_);
    // A new edit makes what was undone unreachable.
    if (CurrentRecord() != before) redo_.clear();
    return status;
}

// Maps lines to a scale from 0 to 0x7fff. With first 10, last 30 and 101 lines the divisor is 100,
// giving a position of about 3277 and a page of about 6553. Taking one off the count lets the last
// line reach the full 0x7fff; a count of one is left alone so that the divisor stays above zero,
// and an empty span gives 0 for both.
void EditController::UpdateScrollBar()
{
    int first = 0, last = 0, count = 0;
    display_->LineSpan(first, last, count);
    if (count > 1) --count;
    const std::int32_t position = count > 0 ? MulDivRound(first, 0x7fff, count) : 0;
    const std::int32_t page = count > 0 ? MulDivRound(last - first, 0x7fff, count) : 0;
    scrollPos_ = static_cast<std::uint16_t>(position);
    scrollPage_ = static_cast<std::int16_t>(page);
}

namespace {

// Codes that never hide the highlight first, and those that hide it only
// with (or only without) a range.
bool HidesFirst(std::int32_t code, bool hasRange)
{
    switch (code) {
    case req::ReqSetCaretStyle:
    case req::ReqMouse:
    case req::ReqCopy:
    case req::ReqGetContent:
    case req::ReqProperties:
    case req::ReqResize:
    case req::ReqQueryObjectKind:
    case req::ReqNodeAction50:
    case req::ReqQueryObject:
    case req::ReqGetPart:
    case req::ReqPlotSheetDone: return false;
    // ExtendRange inverts an existing range's highlight itself, so hiding first is needed only
    // when a plain caret is showing.
    case req::ReqExtend:
    case req::ReqScroll:
    case req::ReqPage: return !hasRange;
    case req::ReqCut:
    case req::ReqPaint: return hasRange;
    default: return true;
    }
}

}  // namespace

// Returns the handler's answer, or true when the object at the caret consumed the request. The
// request itself is an output too: its code may be replaced to report a document change, so later
// decisions here use the code read at the start. Handlers may route further requests back into
// this method, which the nesting count and the hidden-highlight flag allow for.
bool EditController::Execute(EngineRequest& request)
{
    const std::int32_t code = request.Code();
    AlertSink* sink = Sink();
    // While the range is being dragged, only the drop, mouse, paint, refresh and idle requests
    // pass. A character typed during the drag returns false with nothing done.
    const bool blocked = (state_ & kRangeDrag) && code != req::ReqDropRange && code != req::ReqMouse && code != req::ReqPaint &&
                         code != req::ReqRefresh && code != req::ReqIdle;
    if (blocked) return false;
    bool sinkEntered = false;
    if (sink && request.CollectsAlerts() && code != req::ReqMouse) {
        sink->EnterMode(3);
        sinkEntered = true;
    }
    // Clears its own mark, so the mode is left once for each time it was entered, whichever way
    // the method ends.
    auto leaveSink = [&] {
        if (sinkEntered) sink->LeaveMode(3);
        sinkEntered = false;
    };

    // The caret's own request filter (an object at the caret that takes
    // the keys) sees the request first.
    bool feedbackAsked = false;
    if ((state_ & kOwnFilter) && code != req::ReqCut && code != req::ReqDropRange && code != req::ReqMouse && code != req::ReqPaint &&
        code != req::ReqRefresh && code != req::ReqIdle) {
        // The feedback may move the caret, so the place to refresh is remembered beforehand.
        EditPosition copy(*caret_);
        const std::uint32_t answer = caret_->ItemFeedback(&request);
        if (answer & 0x100) {
            EditPosition end(copy);
            display_->RefreshRange(&copy, &end, RefreshFlags{2, 0}, nullptr);
        }
        if (answer & 0x2030) feedbackAsked = true;
        // 0x2000 ends the filter and lets the caret show again; 0x1000 keeps the filter and
        // suppresses the caret.
        if (answer & 0x2000) {
            SetDisplayState(static_cast<std::uint16_t>(displayFlags_ & ~0x04), false);
            state_ &= ~kOwnFilter;
        } else if (answer & 0x1000) {
            SetDisplayState(static_cast<std::uint16_t>(displayFlags_ | 0x04), false);
        }
        // The object has dealt with the request. Dispatch, the redo list, the display restore and
        // the scroll bar are all passed over, but the alert mode still has to be left.
        if (answer & 0x8000) {
            leaveSink();
            return true;
        }
    }

    // The highlight (or caret) is hidden while the request runs.
    std::int32_t argument = 0;
    const bool keepHighlight = (code == req::ReqScroll && request.GetInteger(1, argument) && argument == 5) ||
                               (code == req::ReqDocumentEdge && request.GetInteger(0, argument) && (argument & 0x10000));
    bool restore = false;
    std::uint16_t saved = displayFlags_;
    // A request routed from inside another one finds the highlight already hidden and neither
    // hides nor restores it; the outer request does that once at its end.
    if (!highlightHidden_ && !keepHighlight && HidesFirst(code, otherEnd_ != nullptr)) {
        saved = displayFlags_;
        if (otherEnd_) {
            // A paint redraws the area, so only the flag is cleared and nothing is inverted.
            // Restoring the saved flags afterwards then counts as a change from hidden to shown
            // and inverts once over the fresh content.
            if (code == req::ReqPaint) {
                displayFlags_ = static_cast<std::uint16_t>(displayFlags_ & ~3);
            } else {
                SetDisplayState(0, false);
                highlightHidden_ = true;
            }
        } else if (code != req::ReqPaint) {
            SetDisplayState(0, false);
        }
        restore = true;
    }
    revealCaret_ = false;

    // Asked before dispatching, because handlers such as Mouse and InsertFamily may change the
    // request's code.
    const bool changes = request.ChangesDocument();
    // Requests run inside another one or inside a redo must not clear the redo list: the outer
    // request decides, and a redo would otherwise wipe the entries still waiting.
    const bool topLevel = nesting_ == 0 && !redoing_;
    const void* before = CurrentRecord();
    ++nesting_;
    const bool result = Dispatch(request);
    --nesting_;
    // A computation that failed left the document as it was: it is not
    // reported as a change (which would also wipe the failure's message
    // from the status line). One whose request is not among those that
    // change the document (solving, extrema, random numbers) still changed
    // it when its answer made an undo step.
    const bool answered = req::IsComputeRequest(code) && result && CurrentRecord() != before;
    // A changing request that is not a computation is reported as a change even when its handler
    // returned false. The caller sees this in the request's code, not in the return value.
    if ((changes && (result || !request.IsComputeRequest())) || answered) request.SetCode(req::ReqDocumentChanged);

    // A new edit makes what was undone unreachable.
    if (topLevel && (changes || answered) && code != req::ReqUndo && CurrentRecord() != before) redo_.clear();
    // After a search begins, the display is shown whatever state it was in before.
    if (code == req::ReqBeginFind) {
        saved = 2;
        restore = true;
    }
    // ShowRange sets the display itself and cancels this step; restoring the saved flags would
    // undo what it was asked to do.
    if (restore && !cancelRestore_) {
        SetDisplayState(saved, updateDesiredX_);
        if (revealCaret_) {
            SetDisplayState(0, false);
            display_->ShowRegion(*caret_, 2);
            SetDisplayState(saved, false);
        }
        updateDesiredX_ = false;
    }
    // Hidden for this request or shown by it: either way the next request
    // (a paint above all) hides and shows the highlight again itself. Left
    // set by a request that showed the range on its own (a find from a
    // dialog), every later paint drew over the highlight and it vanished.
    if (restore) highlightHidden_ = false;
    cancelRestore_ = false;
    leaveSink();
    UpdateScrollBar();
    if ((feedbackAsked || display_->TakeDirty()) && (state_ & (0x8000 | 0x400 | 0x200)) == 0) PointerFeedback(request.Context());
    return result;
}

// Runs the mouse feedback for a pointer that has not moved, since the content under it may have.
// The request carries event 0, so it stands for neither a press nor a drag.
void EditController::PointerFeedback(DocumentCommandTarget* context)
{
    if (!feedbackPos_ || !facade_ || passive_) return;
    DrawPoint point;
    facade_->PointerPoint(display_->Key(), point);
    const ViewExtent& visible = display_->Visible();
    // Layout y runs from 0 at the top down to minus the view's height. In a view 600 high, y 0 and
    // y -599 are inside, while y -600 is outside.
    const bool inside = point.y <= 0 && point.y > -(visible.height + visible.depth) && point.x >= 0 && point.x < visible.width;
    if (!inside) return;
    // While an object at the caret filters requests, the feedback stays with the position already
    // held instead of moving to whatever lies under the pointer.
    if ((state_ & kOwnFilter) == 0) display_->HitTest(point, *feedbackPos_);
    EngineRequest feedback(req::ReqMouse, context);
    feedback.SetWord(1, static_cast<std::uint32_t>(point.x));
    feedback.SetWord(2, static_cast<std::uint32_t>(point.y));
    feedback.SetInteger(3, 0);
    feedback.SetPointer(5, display_->DrawState());
    // Slot 6 goes both ways: it carries the shape in, and the value found there after the feedback
    // is the one set.
    feedback.SetInteger(6, facade_->SetPointerShape(this, 15));
    const std::uint32_t answer = feedbackPos_->ItemFeedback(&feedback);
    std::int32_t shape = 0;
    if (feedback.GetInteger(6, shape)) facade_->SetPointerShape(this, shape);
    if (answer & 0x10000) {
        TextString text;
        // A text equal to the last one is not shown again, so repeated feedback does not rewrite
        // the message. It is passed as an argument to "%s", so percent signs in it are not read as
        // a format.
        if (feedback.GetTextString(9, text) && !(text == statusText_)) {
            statusText_ = text;
            ShowFormattedMessage("%s", text.c_str());
        }
    }
}

// One table routes every request code to its handler; the handler's name
// is what tests and traces see of the route taken.
const EditController::Route* EditController::RouteOf(std::int32_t code)
{
    using namespace req;
    using C = EditController;
    using R = EngineRequest;
    // A request on the range, else at the caret; the range is dropped when
    // its ends meet, except for requests issued from inside another one.
    const auto range = [](C& c, R& r) { return c.RunRange(r, true); };
    // Unlike the plain range route, this one drops a range whose ends have met even when the
    // request runs inside another one.
    const auto rangeOrCaret = [](C& c, R& r) { return c.otherEnd_ ? c.RunRange(r, false) : c.RunAtCaret(r); };
    const auto atCaret = [](C& c, R& r) { return c.RunAtCaret(r); };
    const auto deleteFamily = [](C& c, R& r) { return c.DeleteFamily(r); };
    const auto insertFamily = [](C& c, R& r) { return c.InsertFamily(r); };
    const auto paragraphOp = [](C& c, R& r) { return c.ParagraphOp(r); };
    const auto goTo = [](C& c, R& r) { return c.GoTo(r); };
    // Built once and shared by all controllers, which is why each handler receives the controller
    // as a parameter. The search is linear and the first match wins, so a second entry for the
    // same code would not be reached.
    static const Route kRoutes[] = {
        {ReqCode1, "RANGE*", range},
        {ReqCode2, "RANGE*", range},
        {ReqModifyObject, "RANGE*", range},
        {ReqProperties, "RANGE*", range},
        {ReqQueryObjectKind, "RANGE*", range},
        {ReqNodeAction50, "RANGE*", range},
        {ReqNodeAction61, "RANGE*", range},
        {ReqNodeAction63, "RANGE*", range},
        {ReqNodeAction103, "RANGE*", range},
        {ReqNodeAction121, "RANGE*", range},
        {ReqNodeAction150, "RANGE*", range},
        {ReqCut, "Cut", [](C& c, R& r) { return c.Cut(r); }},
        {ReqClearDocument, "DeleteFamily", deleteFamily},
        {ReqDeleteRight, "DeleteFamily", deleteFamily},
        {ReqDeleteNextStop, "DeleteFamily", deleteFamily},
        {ReqDeleteLeft, "DeleteFamily", deleteFamily},
        {ReqDeletePreviousStop, "DeleteFamily", deleteFamily},
        {ReqSplit, "DeleteFamily", deleteFamily},
        {ReqTypeText, "InsertFamily", insertFamily},
        {ReqInsertNode, "InsertFamily", insertFamily},
        {ReqPaste, "InsertFamily", insertFamily},
        {ReqInsertContent, "InsertFamily", insertFamily},
        {ReqUndo, "Undo", [](C& c, R& r) { return c.Undo(r); }},
        {ReqSetCaretStyle, "SetCaretStyle",
         [](C& c, R& r) {
             // Styles 1 and 2 set and clear 0x20, 3 sets 0x08, and 4 removes 0x08 by adding the
             // 0x10 order. A missing or other style applies the current flags again. Execute does
             // not hide the caret for this code, so the flags read here are the live ones.
             std::int32_t style = 0;
             r.GetInteger(0, style);
             std::uint16_t flags = c.displayFlags_;
             if (style == 1) flags |= 0x20;
             if (style == 2) flags &= static_cast<std::uint16_t>(~0x20);
             if (style == 3) flags |= 0x08;
             if (style == 4) flags = static_cast<std::uint16_t>((flags & ~0x08) | 0x10);
             return c.SetDisplayState(flags, false);
         }},
        {ReqApplyTag, "ApplyTag", rangeOrCaret},
        {ReqParagraphOp22, "ParagraphOp", paragraphOp},
        {ReqParagraphOp28, "ParagraphOp", paragraphOp},
        {ReqParagraphOp29, "ParagraphOp", paragraphOp},
        {ReqSetMathMode, "ParagraphOp", paragraphOp},
        {ReqNodeAction24, "AT", atCaret},
        {ReqGetContent, "AT", atCaret},
        {ReqQueryObject, "AT", atCaret},
        {ReqGetPart, "AT", atCaret},
        {ReqMoveRight, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kRight); }},
        {ReqMoveLeft, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kLeft); }},
        {ReqMoveUp, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kUp); }},
        {ReqMoveDown, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kDown); }},
        {ReqStartOfLine, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kLineStart); }},
        {ReqEndOfLine, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kLineEnd); }},
        {ReqMoveObjectLeft, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kObjectLeft); }},
        {ReqMoveObjectRight, "MoveCaret", [](C& c, R&) { return c.MoveCaret(req::caret::kObjectRight); }},
        {ReqExtend, "ExtendRange",
         [](C& c, R& r) {
             std::int32_t movement = 0;
             r.GetInteger(0, movement);
             return c.ExtendRange(movement);
         }},
        {ReqCopy, "Copy", [](C& c, R& r) { return c.Copy(r); }},
        {ReqNextField, "FieldMove", rangeOrCaret},
        {ReqPreviousField, "FieldMove", rangeOrCaret},
        {ReqPaint, "Paint", [](C& c, R& r) { return c.Paint(r); }},
        {ReqResize, "Resize", [](C& c, R& r) { return c.Resize(r); }},
        {ReqRefresh, "Refresh", [](C& c, R& r) { return c.Refresh(r); }},
        {ReqGoToPart, "GoTo", goTo},
        {ReqGoToLink, "GoTo", goTo},
        {ReqGoToChosenPart, "GoTo", goTo},
        {ReqGoTo55, "GoTo", goTo},
        {ReqGoToLocation, "GoTo", goTo},
        {ReqIdle, "Idle",
         [](C& c, R&) {
             if (c.caret_) c.display_->Reconcile(*c.caret_);
             return true;
         }},
        {ReqMouse, "Mouse", [](C& c, R& r) { return c.Mouse(r); }},
        {ReqDropRange, "DropRange", [](C& c, R& r) { return c.DragDrop(r); }},
        {ReqScroll, "Scroll", [](C& c, R& r) { return c.Scroll(r); }},
        {ReqPage, "Page", [](C& c, R& r) { return c.Page(r); }},
        {ReqFindReplace, "FindReplaceStep", [](C& c, R& r) { return c.FindReplaceStep(r); }},
        {ReqFind, "Find", [](C& c, R& r) { return c.Find(r); }},
        {ReqBeginFind, "BeginFind", [](C& c, R& r) { return c.BeginFind(r); }},
        {ReqEndFind, "EndFind", [](C& c, R&) { return c.EndFind(); }},
        {ReqShowRange, "ShowRange",
         [](C& c, R& r) {
             std::int32_t show = 0;
             r.GetInteger(0, show);
             if (show) {
                 // Showing does not create a range; somebody must have set the other end before.
                 if (!c.otherEnd_) return false;
                 c.rangeState_ = c.otherEnd_->Part() == c.caret_->Part() ? 1 : 2;
                 c.display_->ShowRegion(*c.caret_, 0);
                 c.SetDisplayState(static_cast<std::uint16_t>((c.displayFlags_ & ~3) | 2), false);
             } else {
                 // Hidden first and dropped second: the inversion needs both ends.
                 c.SetDisplayState(0, false);
                 c.DropRange();
             }
             // The request set the display itself.
             c.cancelRestore_ = true;
             return true;
         }},
        {ReqGetSelectedObject, "SelectedObject",
         [](C& c, R& r) {
             if (!c.otherEnd_) return false;
             // The object query expects the earlier end first. The swap stays in force after the
             // request.
             c.OrderEnds();
             return RunOnRange(*c.caret_, *c.otherEnd_, r, *c.display_);
         }},
        {ReqDocumentEdge, "DocumentEdge", [](C& c, R& r) { return c.DocumentEdge(r); }},
        {ReqSelectAll, "SelectAll", [](C& c, R&) { return c.SelectAll(); }},
    };
    // The computation requests: over the range, then the common range rule.
    static const Route kCompute = {0, "RANGE", [](C& c, R& r) {
                                       // An answer written into the document can bring the ends
                                       // together or into one part, so the full range rule runs
                                       // afterwards and not just the test for equal ends.
                                       if (!c.otherEnd_) return c.RunAtCaret(r);
                                       const bool done = RunOnRange(*c.caret_, *c.otherEnd_, r, *c.display_);
                                       c.ApplyRangeRule();
                                       return done;
                                   }};
    for (const Route& route : kRoutes)
        if (route.code == code) return &route;
    // The table is searched first, so a computation code listed there would take its own route; an
    // unknown code gets none.
    return IsComputeRequest(code) ? &kCompute : nullptr;
}

// Answers from the table alone and runs nothing; "-" stands for a code without a route.
const char* EditController::HandlerName(std::int32_t code)
{
    const Route* route = RouteOf(code);
    return route ? route->name : "-";
}

// The name is stored before the handler runs, so a request dispatched from within it leaves its
// own name behind. A code without a route returns false.
bool EditController::Dispatch(EngineRequest& request)
{
    const Route* route = RouteOf(request.Code());
    lastHandler_ = route ? route->name : "-";
    return route && route->run(*this, request);
}

// Execute raises the nesting count before dispatching, so it is 1 for an outermost request and 2
// or more inside another. With keepNested, an inner request leaves even a collapsed range
// standing, so that the outer one still finds its other end.
bool EditController::RunRange(EngineRequest& request, bool keepNested)
{
    if (!otherEnd_) return RunAtCaret(request);
    const bool done = RunOnRange(*caret_, *otherEnd_, request, *display_);
    if (!keepNested || nesting_ < 2) {
        if (caret_->Equals(otherEnd_.get())) DropRange();
    }
    return done;
}

bool EditController::RunAtCaret(EngineRequest& request) { return RunAt(*caret_, request, *display_); }

// Moves only the position it is given, which lets MoveCaret use it for the caret and ExtendRange
// for the range's end. With a layout, moving up from the first line goes to that line's start and
// moving down from the last goes to its end. The remembered column is read here and not changed.
bool EditController::MoveByCommand(int movement, EditPosition& position)
{
    TextDrawState* drawState = display_->DrawState();
    if (display_->Layout()) {
        switch (movement) {
        case req::caret::kLeft: return display_->StepLeft(position, false, false);
        case req::caret::kObjectLeft: return display_->StepLeft(position, true, false);
        case req::caret::kRight: return display_->StepRight(position, false, false);
        case req::caret::kObjectRight: return display_->StepRight(position, true, false);
        case req::caret::kUp: return display_->LineUp(position, desiredX_) || display_->ToLineEdge(false, position);
        case req::caret::kDown: return display_->LineDown(position, desiredX_) || display_->ToLineEdge(true, position);
        case req::caret::kLineStart: return display_->ToLineEdge(false, position);
        case req::caret::kLineEnd: return display_->ToLineEdge(true, position);
        default: return false;
        }
    }
    // Without a layout the caret moves through the parts themselves.
    bool atEdge = false;
    switch (movement) {
    case req::caret::kLeft:
    case req::caret::kObjectLeft: {
        if (position.StepBackward(drawState, atEdge, movement == req::caret::kObjectLeft, false)) return true;
        // The step to the neighbouring part is tried on a copy, so at the document's edge the
        // position stays where it was.
        EditPosition moved(position);
        if (!moved.MoveToAdjacentPart(false)) return false;
        position = moved;
        return true;
    }
    case req::caret::kRight:
    case req::caret::kObjectRight: {
        if (position.StepForward(drawState, atEdge, movement == req::caret::kObjectRight, false)) return true;
        EditPosition moved(position);
        if (!moved.MoveToAdjacentPart(true)) return false;
        position = moved;
        return true;
    }
    case req::caret::kUp: return position.StepUp(drawState);
    case req::caret::kDown: return position.StepDown(drawState);
    case req::caret::kLineStart: return position.MoveToPartEdge(true);
    case req::caret::kLineEnd: return position.MoveToPartEdge(false);
    default: return false;
    }
}

// A range is collapsed first. For a range from 3 to 8, left leaves the caret at 3 and right at 8,
// and that is the whole movement. The other movements go on from the end they point to: down
// starts its line step at 8, up at 3.
bool EditController::MoveCaret(int movement)
{
    ++moveNesting_;
    bool moved = false;
    if (otherEnd_) {
        // After ordering, the caret is the earlier end; the swap below makes it the later one for
        // movements to the right or down. Dropping the range then discards the end that was not
        // chosen.
        OrderEnds();
        if (movement == req::caret::kRight || movement == req::caret::kDown || movement == req::caret::kLineEnd ||
            movement == req::caret::kObjectRight)
            std::swap(caret_, otherEnd_);
        DropRange();
        moved = movement == req::caret::kLeft || movement == req::caret::kRight;
    }
    if (!moved) moved = MoveByCommand(movement, *caret_);
    // Up and down keep the column they aim for, so passing through a short line does not lose it.
    updateDesiredX_ = !(movement == req::caret::kUp || movement == req::caret::kDown);
    --moveNesting_;
    if (moved) {
        display_->DrawState()->ClearAfterCaretMove();
        if (movement == req::caret::kLineStart || movement == req::caret::kLineEnd) TypeTextBesideFormula();
    }
    return moved;
}

// Callers run this after the draw state's clearing for a caret move, so the typing flag set here
// is not exposed to that clearing.
void EditController::TypeTextBesideFormula()
{
    constexpr std::uint32_t kTypingText = 1;
    if (caret_->IsBesideFormula()) display_->DrawState()->SetFlags(kTypingText);
}

// The caret is the fixed end and the other end moves. Returns false when the end could not move,
// leaving an earlier range as it was.
bool EditController::ExtendRange(int movement)
{
    if (state_ == kRangeDrag) return false;
    const bool hadRange = otherEnd_ != nullptr;
    // Without a range the moving end starts on the caret. If the movement then fails, the range
    // rule removes this empty range again.
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
    EditPosition working(*otherEnd_);
    const bool moved = MoveByCommand(movement, working);
    if (!moved || !working.Differs(otherEnd_.get())) {
        ApplyRangeRule();
        return false;
    }
    // The new column is remembered here directly, because the moving end's place counts and not
    // the caret's.
    if (movement != req::caret::kUp && movement != req::caret::kDown) {
        DrawPoint point;
        DrawExtent box;
        if (display_->PositionBox(working, point, box)) desiredX_ = point.x;
    }
    if (!hadRange && caretShown_ && facade_) {
        facade_->HideCaret(this);
        caretShown_ = false;
    }
    // The highlight changes from the old range to the new one: both are
    // inverted, which leaves their difference. (Inverting only between the
    // old and the new moving end is right for a run of text, not for the
    // rectangle of cells a selection inside a grid covers.)
    if (hadRange && (displayFlags_ & 3) == 2) {
        display_->InvertHighlight(caret_.get(), otherEnd_.get());
        if (!working.Equals(caret_.get())) display_->InvertHighlight(caret_.get(), &working);
    }
    // The moving end has come back to the fixed one, so the highlight gives way to a plain caret,
    // and its column becomes the one to aim for.
    if (working.Equals(caret_.get())) {
        DropRange();
        SetDisplayState(2, true);
        return true;
    }
    *otherEnd_ = working;
    ApplyRangeRule();
    return true;
}

// A range is dropped only once the request has succeeded, so a refused deletion leaves the
// selection standing. Clearing the document ignores the range and therefore drops it before the
// test below.
bool EditController::DeleteFamily(EngineRequest& request)
{
    const std::int32_t code = request.Code();
    updateDesiredX_ = true;
    if (code == req::ReqClearDocument) DropRange();
    if (otherEnd_) {
        OrderEnds();
        const bool done = RunOnRange(*caret_, *otherEnd_, request, *display_);
        if (done) DropRange();
        // A split over a range takes two runs: the first works on the range, the second splits at
        // the caret that remains. The second uses a new request holding just the code and the
        // context, so no arguments are carried over.
        if (done && code == req::ReqSplit) {
            EngineRequest split(req::ReqSplit, request.Context());
            return RunAt(*caret_, split, *display_);
        }
        return done;
    }
    return RunAt(*caret_, request, *display_);
}

// The ends are ordered as copies, so copying changes neither the caret nor the direction in which
// the range can be extended.
bool EditController::Copy(EngineRequest& request)
{
    if (otherEnd_) {
        EditPosition* first = otherEnd_->Precedes(caret_.get()) ? otherEnd_.get() : caret_.get();
        EditPosition* second = first == caret_.get() ? otherEnd_.get() : caret_.get();
        EditPosition from(*first), to(*second);
        return RunOnRange(from, to, request, *display_);
    }
    return RunAt(*caret_, request, *display_);
}

// Needs a range or an object at the caret. Copying comes first because it reads what the deletion
// removes. Both handlers are called directly, not dispatched, so the recorded handler stays "Cut"
// and the nesting count does not rise.
bool EditController::Cut(EngineRequest& request)
{
    if (!otherEnd_ && !caret_->HasObject()) return false;
    EngineRequest copy(req::ReqCopy, request.Context());
    const bool copied = Copy(copy);
    EngineRequest remove(req::ReqDeleteRight, request.Context());
    const bool deleted = DeleteFamily(remove);
    return copied && deleted;
}

namespace {

// The character a typed-character request inserts (0 for other insertions).
char16_t TypedCharacter(EngineRequest& request)
{
    // A character arrives in one of two forms: as the pair (code, 0), so that (94, 0) is "^", or
    // as the pair (8, 1) with a count of 1 and the text in slot 1. Longer texts and codes of
    // 0x10000 and above give 0 and are inserted unchanged.
    IdPair pair;
    if (request.Code() != req::ReqInsertNode || !request.GetPair(0, pair)) return 0;
    if (pair.Second() == 0 && pair.First() > 0 && pair.First() < 0x10000) return static_cast<char16_t>(pair.First());
    char16_t code[2] = {};
    std::int32_t count = 0;
    if (pair == IdPair(8, 1) && request.GetInteger(2, count) && count == 1 && request.GetWideString(1, code, 2)) return code[0];
    return 0;
}

}  // namespace

// False when the position's properties cannot be read, so "^" and "_" then stay ordinary
// characters.
bool EditController::CaretInMathematics()
{
    OptionSlots slots;
    return caret_->PositionProperties(slots, display_->DrawState()) && slots.Value(0) != 0;
}

bool EditController::InsertFamily(EngineRequest& request)
{
    const std::int32_t code = request.Code();
    // In mathematics "^" and "_" are written as TeX reads them: a
    // superscript and a subscript, whoever typed them (keys or automation).
    if (const char16_t typed = TypedCharacter(request); (typed == u'^' || typed == u'_') && CaretInMathematics()) {
        // The old arguments are cleared first, or the text and count of the typed form would stay
        // beside the new pair. "^" becomes (1, 1) and "_" becomes (0, 1).
        request.ClearAll();
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(typed == u'^' ? 1 : 0, 1));
    }
    if (code == req::ReqInsertNode) {
        // Read from the request at this point because the rewriting above may have replaced the
        // pair.
        IdPair pair;
        if (request.GetPair(0, pair)) {
            // Links and targets take the draw state from the factory: their
            // slot 7 names the document that owns the lists they are given.
            const int slot = pair.First() == 12 ? 10 : pair.First() == 17 ? 2 : pair.First() == 20 ? 3 : -1;
            if (slot >= 0) request.SetPointer(slot, display_->DrawState());
        }
    }
    std::int32_t keep = 0;
    if (code == req::ReqPaste) {
        request.GetInteger(6, keep);
        request.ClearSlot(6);
    }
    bool done = false;
    // Inserting over a range goes through the range as a whole, earlier end first. If it fails,
    // the range is kept.
    if (otherEnd_) {
        OrderEnds();
        done = RunOnRange(*caret_, *otherEnd_, request, *display_);
        if (done) DropRange();
    } else {
        done = RunAt(*caret_, request, *display_);
    }
    updateDesiredX_ = true;
    return done;
}

// The redo entry has to be gathered before the step is undone, as the parts' present text is gone
// afterwards. Slot 0 turns the same request into a redo, which is why Execute exempts this code
// from clearing the redo list.
bool EditController::Undo(EngineRequest& request)
{
    std::int32_t which = 0;
    if (request.GetInteger(0, which) && which == kRedo) return Redo();
    // What redo puts back: the parts the record spans as they stand, for
    // every record that keeps its parts' texts (a record of other parts
    // changed in place elsewhere, or of the whole document, has none).
    RedoEntry entry;
    bool redoable = false;
    if (auto* record = dynamic_cast<EditUndoStep*>(caret_->Cursor() ? caret_->Cursor()->UndoStepRecord() : nullptr)) {
        // The run covers the starting part and those the step made: with one made part, two are
        // read. If any condition fails the step can still be undone, but not put back.
        redoable = record->hasPartText && record->moreParts.empty() && record->kind != EditUndoStep::kClearDocument &&
                   ReadPartRun(*caret_, record->startText, 1 + record->madeParts, entry.run);
        entry.location = record->startText;
        entry.caret = caret_->WriteLocation();
        entry.replaced = PartsAfterUndo(*record);
    }
    // The undo is handed a second end even when no range stood. If it still equals the caret
    // afterwards, the range rule removes it.
    if (!otherEnd_) {
        otherEnd_ = std::make_unique<EditPosition>(*caret_);
        rangeState_ = 1;
    }
    const bool done = UndoLastStep(*caret_, otherEnd_, *display_);
    ApplyRangeRule();
    // A step that cannot be put back empties the list. The entries already there describe a
    // document that contained that step and would be replayed over text that lacks it.
    if (done && redoable) redo_.push_back(std::move(entry));
    else if (done) redo_.clear();
    return done;
}

// Entries come back in the reverse order of their undoing: after undoing C and then B, the first
// redo restores B. The entry leaves the list before it is applied, so one that fails is not tried
// again.
bool EditController::Redo()
{
    if (redo_.empty()) return false;
    RedoEntry entry = std::move(redo_.back());
    redo_.pop_back();
    DropRange();
    redoing_ = true;
    const bool done = ReplacePartRun(*caret_, entry.location, entry.replaced, entry.run, entry.caret, *display_);
    redoing_ = false;
    return done;
}

// The range survives, so several operations can be applied to the same paragraphs. The rule runs
// afterwards because an operation may change which parts the ends lie in.
bool EditController::ParagraphOp(EngineRequest& request)
{
    updateDesiredX_ = true;
    if (!otherEnd_) return RunAt(*caret_, request, *display_);
    OrderEnds();
    const bool done = RunOnRange(*caret_, *otherEnd_, request, *display_);
    ApplyRangeRule();
    return done;
}

// The caret goes to the start and the other end to the end. In a document whose two edges
// coincide, the range rule drops the range and the answer is false.
bool EditController::SelectAll()
{
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
    const bool endMoved = otherEnd_->SeekDocumentEdge(false);
    const bool startMoved = caret_->SeekDocumentEdge(true);
    ApplyRangeRule();
    return endMoved && startMoved && rangeState_ != 0;
}

// The low 16 bits of slot 0 choose the edge, 1 for the start and anything else for the end;
// 0x10000 extends the range instead of moving the caret. So 0x10001 extends to the start and 0
// moves to the end.
bool EditController::DocumentEdge(EngineRequest& request)
{
    std::int32_t which = 0;
    request.GetInteger(0, which);
    const bool toStart = (which & 0xFFFF) == 1;
    if ((which & 0x10000) == 0) {
        DropRange();
        if (!caret_->SeekDocumentEdge(toStart)) return false;
        display_->DrawState()->ClearAfterCaretMove();
        TypeTextBesideFormula();
        // The view follows the caret to the edge.
        display_->ShowRegion(*caret_, toStart ? 2 : 0);
        return true;
    }
    // The caret stays as the fixed end, and the view is not scrolled after it.
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
    EditPosition moved(*otherEnd_);
    const bool done = moved.SeekDocumentEdge(toStart);
    *otherEnd_ = moved;
    ApplyRangeRule();
    return done;
}

bool EditController::LayoutIdlePending() const { return display_ && display_->IdlePending(); }

bool EditController::Paint(EngineRequest& request)
{
    std::uint32_t area[4] = {};
    for (int i = 0; i < 4; ++i) request.GetWord(i + 1, area[i]);
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = static_cast<std::int32_t>(area[i]);
    display_->Paint(words);
    // Mouse refuses events until a paint has cleared this bit.
    state_ &= ~kNotPainted;
    return true;
}

bool EditController::Resize(EngineRequest& request)
{
    std::uint32_t width = 0, height = 0;
    request.GetWord(1, width);
    request.GetWord(2, height);
    // The extent takes height, depth and width in this order, whereas the request carries the
    // width in slot 1 and the height in slot 2.
    ViewExtent extent{static_cast<std::int32_t>(height), 0, static_cast<std::int32_t>(width)};
    display_->ShowFrom(extent, *caret_, false, false, false);
    return true;
}

// With anything in slot 0 the window is only marked for a later paint; otherwise the view is shown
// anew at once from the caret, keeping its present size.
bool EditController::Refresh(EngineRequest& request)
{
    display_->DrawState()->SetDirty(false);
    if (request.SlotType(0) != 0) {
        if (facade_) facade_->Invalidate(display_->Key());
        return true;
    }
    display_->ShowFrom(display_->Visible(), *caret_, false, true, false);
    return true;
}

// The range is gone even when the target is not found. Without a layout there is no view to bring
// along.
bool EditController::GoTo(EngineRequest& request)
{
    DropRange();
    const bool done = RunAt(*caret_, request, *display_);
    // The view shows where the caret went.
    if (done && display_->Layout() && !display_->IsInLayout(*caret_)) display_->ShowFrom(display_->Visible(), *caret_, true, false, false);
    updateDesiredX_ = true;
    return done;
}

// The reverse of what GoTo does: the view stays and the caret moves to the first visible position.
// If nothing visible can be found, the caret stays where it is.
void EditController::CaretIntoView()
{
    if (display_->IsInLayout(*caret_)) return;
    EditPosition first(*caret_);
    if (display_->FirstVisiblePosition(first)) *caret_ = first;
}

bool EditController::Scroll(EngineRequest& request)
{
    std::int32_t bar = 1, action = 0, position = 0;
    request.GetInteger(0, bar);
    request.GetInteger(1, action);
    request.GetInteger(2, position);
    if (action != kScrollToPosition) {
        // 9 and 10 are other codes for a page up and a page down.
        if (action == 9) action = kScrollPageUp;
        if (action == 10) action = kScrollPageDown;
        display_->ScrollBy(bar, action, 0);
        // Scrolling this bar by steps takes the caret along and drops the range; the other bar
        // leaves both alone.
        if (bar == 1) {
            DropRange();
            CaretIntoView();
        }
        return true;
    }
    if (bar != 1) return display_->ScrollBy(bar, kScrollToPosition, position);
    BeginWaitCursor();
    // A position equal to the one last reported moves nothing, so rounding between lines and the
    // scale cannot shift the view.
    if (position != static_cast<std::int32_t>(scrollPos_)) {
        // The far end of the scale means the document's end itself, so the caret is sent there and
        // the view built from it.
        if (position >= 0x7fff) {
            DropRange();
            caret_->SeekDocumentEdge(false);
            display_->ShowFrom(display_->Visible(), *caret_, true, false, false);
        } else {
            int first = 0, last = 0, count = 0;
            display_->LineSpan(first, last, count);
            const std::uint32_t line = count > 0 ? static_cast<std::uint32_t>(count - 1) * static_cast<std::uint32_t>(position) / 0x7fffu
                                                 : 0;
            display_->ScrollBy(1, kScrollToPosition, static_cast<std::int32_t>(line));
        }
    }
    EndWaitCursor();
    return true;
}

// With extend set to 1 the answer is true whether or not the view could scroll; otherwise it tells
// whether it did.
bool EditController::Page(EngineRequest& request)
{
    std::int32_t down = 0, extend = 0;
    request.GetInteger(0, down);
    request.GetInteger(1, extend);
    if (extend == 1) {
        if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
        display_->ScrollBy(1, down ? kScrollPageDown : kScrollPageUp, 0);
        EditPosition moved(*otherEnd_);
        // If the moving end has left the view, it goes to the end of the first visible line. While
        // it is still visible it does not move.
        if (!display_->IsInLayout(moved) && display_->FirstVisiblePosition(moved)) display_->ToLineEdge(true, moved);
        *otherEnd_ = moved;
        ApplyRangeRule();
        return true;
    }
    DropRange();
    const bool scrolled = display_->ScrollBy(1, down ? kScrollPageDown : kScrollPageUp, 0);
    CaretIntoView();
    // Up and down after a page start from the left margin.
    desiredX_ = 0;
    return scrolled;
}

bool EditController::PositionAt(DrawPoint point, EditPosition& out) { return display_->HitTest(point, out); }

// Called on a Shift press and for each step of a drag, with the caret as the fixed end. Coming
// back to the caret collapses the range. The feedback position follows, so that a release acts on
// the place last reached.
void EditController::GrowRangeTo(const EditPosition& to)
{
    if (to.Equals(caret_.get())) {
        DropRange();
        feedbackPos_ = std::make_unique<EditPosition>(*caret_);
        return;
    }
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(to);
    else *otherEnd_ = to;
    ApplyRangeRule();
    feedbackPos_ = std::make_unique<EditPosition>(to);
}

namespace {

// Mouse event bits, as the view builds them: the event in the low byte
// (move, press, release, double click), the buttons, Shift and Control in
// the high byte; the executor's own Shift bit is added from its state.
constexpr std::int32_t kMove = 0x01;
constexpr std::int32_t kDown = 0x02;
constexpr std::int32_t kUp = 0x04;
constexpr std::int32_t kDouble = 0x08;
constexpr std::int32_t kShift = 0x10;
constexpr std::int32_t kControl = 0x20;
// Mouse folds this bit and its own held Shift state into the plain Shift bit, so its later tests
// need only that one.
constexpr std::int32_t kViewShift = 0x1000;
constexpr std::int32_t kLeft = 0x100;
constexpr std::int32_t kRight = 0x200;
// At a release it asks for a copy, as Control does, and lets a click act on the object under it.
constexpr std::int32_t kCopyModifier = 0x2000;
// State bits the mouse keeps.
constexpr std::uint32_t kLeftHeld = 0x01;
constexpr std::uint32_t kRightHeld = 0x02;
// Set by a press with Shift and kept until the left release, so a drag begun with Shift goes on
// extending after the key is let go.
constexpr std::uint32_t kShiftHeld = 0x08;

}  // namespace

// Execute does not hide the highlight for mouse requests, so this method hides it, changes the
// range and shows it again. A press sets the held bits in the state, moves are accepted only while
// one is set, and a release clears them.
bool EditController::Mouse(EngineRequest& request)
{
    if (state_ & kNotPainted) return false;
    std::int32_t event = 0;
    request.GetInteger(3, event);
    // A button lost without its up event.
    if (event == 1280 || event == 1536) {
        // 1280 is 0x400 with the left button's bit and 1536 is 0x400 with the right one's. Held
        // buttons and any drag are forgotten; only the filter bit survives.
        state_ &= kOwnFilter;
        if (facade_) facade_->SetPointerShape(this, 1);
        dropMark_.reset();
        return true;
    }
    if (state_ & 0x2000) {
        if ((event & (kLeft | kRight)) == 0) return false;
        state_ &= kOwnFilter;
    }
    // Held buttons are added to the event, so a move that reports none is still treated as part of
    // the drag begun by the press.
    if (state_ & kLeftHeld) event |= kLeft;
    if (state_ & kRightHeld) event |= kRight;
    if ((state_ & kShiftHeld) || (event & kViewShift)) event |= kShift;
    const bool left = (event & kLeft) != 0;
    const bool right = (event & kRight) != 0;
    bool placed = false;
    // A drag counts only while a button pressed in this view is held.
    if ((event & kMove) && (state_ & (kLeftHeld | kRightHeld)) == 0) return false;
    std::uint32_t x = 0, y = 0;
    request.GetWord(1, x);
    request.GetWord(2, y);
    const DrawPoint point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    request.SetPointer(5, display_->DrawState());
    const std::int32_t shape = facade_ ? facade_->SetPointerShape(this, 15) : 0;
    request.SetInteger(6, shape);
    std::int32_t readOnly = 0;
    request.GetInteger(8, readOnly);

    // The highlight is redrawn for the range as the event leaves it.
    const std::uint16_t saved = displayFlags_;
    // Only the two shown bits are cleared, and this happens while the old ends still stand, as the
    // inversion needs them.
    SetDisplayState(static_cast<std::uint16_t>(displayFlags_ & ~3), false);
    EditPosition before(*caret_);
    bool result = true;
    bool changed = false;
    EditPosition at(*caret_);
    // Both ends are excluded: in a range from 3 to 8, positions 4 to 7 are inside and a press on 3
    // or 8 places the caret. The ends are compared without swapping them, so the fixed end stays
    // fixed.
    auto insideRange = [&](const EditPosition& p) {
        if (!otherEnd_) return false;
        const EditPosition* a = otherEnd_->Precedes(caret_.get()) ? otherEnd_.get() : caret_.get();
        const EditPosition* b = a == caret_.get() ? otherEnd_.get() : caret_.get();
        return a->Precedes(&p) && p.Precedes(b);
    };

    if (event & kDouble) {
        // The word or object under the point.
        EditPosition from(*caret_), to(*caret_);
        const std::uint16_t answer = display_->SelectAtPoint(point, from, to);
        if (answer != 0xFFFF && from.Differs(&to)) {
            DropRange();
            *caret_ = from;
            SetOtherEnd(&to);
        }
        if (answer == 2 && !readOnly) {
            SetAppGlobal(1);
            // Routed as a request of its own once the range is set, so it applies to what was just
            // selected.
            EngineRequest properties(req::ReqProperties, request.Context());
            RouteRequest(properties, true);
        }
        // The left button counts as held after a double click, so moving on extends the range from
        // the word. A held Shift is forgotten.
        state_ = (state_ & ~0x508u) | 0x05;
    } else if (event & kDown) {
        result = PositionAt(point, at);
        if (result) {
            if (left) state_ |= kLeftHeld;
            if (right) state_ |= kRightHeld;
            if (event & kShift) state_ |= kShiftHeld;
            if (left && !(event & kShift) && dragAndDrop_ && insideRange(at)) {
                // A press inside the range starts a drag of it.
                state_ |= kRangeDrag;
                dropMark_.reset();
            } else if ((event & kShift) && (left || rightDrag_)) {
                GrowRangeTo(at);
            } else if (left || !insideRange(at)) {
                // A right press inside the range without Shift reaches none of these branches and
                // leaves the range selected.
                DropRange();
                *caret_ = at;
                placed = true;
                feedbackPos_ = std::make_unique<EditPosition>(at);
                updateDesiredX_ = true;
            }
        }
    } else if (event & kMove) {
        result = PositionAt(point, at);
        if (result) {
            // During a drag of the range only the mark moves; the caret and the range wait for the
            // release.
            if (state_ & kRangeDrag) {
                dropMark_ = std::make_unique<EditPosition>(at);
            } else if (left || (right && rightDrag_ && (event & kShift))) {
                GrowRangeTo(at);
            } else if (right && rightDrag_ && otherEnd_) {
                // The view starts an outside drag of the range.
                request.SetInteger(4, 0x200000);
            }
        }
    } else if (event & kUp) {
        if (left && (state_ & kRangeDrag)) {
            // The end of a drag of the range: it goes (or a copy goes) to
            // the mark, unless the mark lies in it.
            if (PositionAt(point, at)) dropMark_ = std::make_unique<EditPosition>(at);
            // A mark outside the range leads to a drop, in mode 2 (copy) with Control or the copy
            // modifier and in mode 1 (move) otherwise.
            if (dropMark_ && !insideRange(*dropMark_)) {
                EngineRequest drop(req::ReqDropRange, request.Context());
                drop.SetInteger(0, (event & (kControl | kCopyModifier)) ? 2 : 1);
                changed = DragDrop(drop);
            } else {
                // A click in the range without a drag places the caret.
                DropRange();
                if (dropMark_) *caret_ = *dropMark_;
            }
            state_ &= ~kRangeDrag;
        } else if (left && feedbackPos_ && ((event & kCopyModifier) || readOnly)) {
            // A click on an object of a read-only document acts on it.
            EngineRequest click(req::ReqNodeAction121, request.Context());
            if (RunAt(*feedbackPos_, click, *display_)) state_ &= ~0xd09u;
        }
        if (left) state_ &= ~(kLeftHeld | kShiftHeld);
        if (right) state_ &= ~kRightHeld;
        request.SetInteger(4, 2);
        if (facade_) facade_->SetPointerShape(this, shape);
        updateDesiredX_ = true;
    }

    // Closing steps.
    if (otherEnd_ && caret_->Equals(otherEnd_.get())) DropRange();
    // The mark exists only as long as the drag.
    if (!(state_ & kRangeDrag)) dropMark_.reset();
    if (caret_->Differs(&before)) display_->DrawState()->ClearAfterCaretMove();
    if (placed) TypeTextBesideFormula();
    SetDisplayState(saved, updateDesiredX_);
    if (changed) request.SetCode(req::ReqDocumentChanged);
    return result;
}

// Mode 1 moves the range to the mark, 2 copies it there and 3 only removes it. The texts of the
// affected parts are saved first; then come the copy, the paste and the deletion, and finally one
// undo record replaces those of the single steps. A range and a mark must both exist.
bool EditController::DragDrop(EngineRequest& request)
{
    std::int32_t mode = 0;
    request.GetInteger(0, mode);
    if (!otherEnd_ || !dropMark_ || mode < 1 || mode > 3) return false;
    AlertSink* sink = Sink();
    if (sink) sink->EnterMode(3);
    // A destructor leaves the alert mode, so that each early return below does so too.
    struct LeaveSink {
        AlertSink* sink;
        ~LeaveSink()
        {
            if (sink) sink->LeaveMode(3);
        }
    } leave{sink};

    OrderEnds();
    EditPosition a(*caret_), b(*otherEnd_);
    // Only a range within one part is dragged; a mark inside it goes
    // nowhere.
    if (a.Part() != b.Part()) return false;
    // Here both ends count as inside: dropping a range from 3 to 8 on 3 or on 8 would put it back
    // where it is.
    if (mode != 3 && a.PrecedesOrEquals(dropMark_.get()) && dropMark_->PrecedesOrEquals(&b)) return false;
    EditPosition mark(*dropMark_);

    // The parts the drop changes, as they were: one record takes the whole
    // drop back.
    EditPosition firstPart(mode == 3 || b.Precedes(&mark) ? a : mark);
    // The other of the two parts. With the range in part 2 and the mark in part 5 the first is the
    // range's; with the mark in part 1 it is the mark's. When both lie in one part, one text
    // covers the drop.
    EditPosition secondPart(firstPart.Part() == a.Part() ? mark : a);
    TextString firstText, secondText;
    if (!PartTextAt(firstPart, firstPart.WriteLocation(), firstText)) return false;
    const bool twoParts = secondPart.Part() != firstPart.Part();
    if (twoParts && !PartTextAt(secondPart, secondPart.WriteLocation(), secondText)) return false;
    // Locations are taken at the start of the parts, since a place further in may no longer exist
    // once the text has changed.
    EditPosition firstStart(firstPart);
    firstStart.MoveToPartEdge(true);
    EditPosition secondStart(secondPart);
    secondStart.MoveToPartEdge(true);
    const TextString firstLocation = firstStart.WriteLocation();
    const TextString secondLocation = secondStart.WriteLocation();

    DocumentFile* document = caret_->Cursor()->Document();
    std::vector<const void*> made;
    // Only a step that really left a new record is counted. Counting the others would make the
    // discarding below remove an older edit's undo step.
    auto noteRecord = [&](const void* previous) {
        const void* now = CurrentRecord();
        if (now && now != previous) made.push_back(now);
    };
    // The range's length in stops: the pasted copy is as long.
    int stops = 0;
    {
        // Measured now, while the range is still in the document. The count serves later to find
        // the start of the pasted copy from its end.
        EditPosition walk(a);
        bool atEdge = false;
        while (stops < (1 << 20) && walk.Precedes(&b) && walk.StepForward(display_->DrawState(), atEdge, false, false)) ++stops;
    }
    EditPosition pasteEnd(mark);
    if (mode != 3) {
        // The text returns in slot 4 of the copy request and goes straight into slot 4 of the
        // paste, with its length in slot 7. An empty text ends the drop before anything has
        // changed.
        EngineRequest copy(req::ReqCopy, request.Context());
        copy.SetInteger(3, 3);
        EditPosition ca(a), cb(b);
        TextString text;
        if (!RunOnRange(ca, cb, copy, *display_) || !copy.GetTextString(4, text) || text.GetLength() == 0) return false;
        EngineRequest paste(req::ReqPaste, request.Context());
        paste.SetInteger(3, 3);
        paste.SetString(4, text.c_str(), text.GetLength());
        paste.SetInteger(7, text.GetLength());
        const void* previous = CurrentRecord();
        if (!RunAt(pasteEnd, paste, *display_)) return false;
        noteRecord(previous);
    }
    // The deletion follows the paste, so when the paste fails the original is still in place.
    if (mode == 1 || mode == 3) {
        EngineRequest remove(req::ReqDeleteRight, request.Context());
        const void* previous = CurrentRecord();
        RunOnRange(a, b, remove, *display_);
        noteRecord(previous);
    }
    // The steps' own records give way to one for the whole drop.
    for (std::size_t i = 0; i < made.size() && document->HasUndoStep(); ++i) document->DiscardUndoStep();
    auto step = std::make_unique<EditUndoStep>();
    step->kind = mode == 2 ? EditUndoStep::kCopyDrop : EditUndoStep::kMoveDrop;
    step->startText = firstLocation;
    step->endText = firstLocation;
    step->partText = firstText;
    step->hasPartText = true;
    if (twoParts) step->moreParts.push_back({secondLocation, secondText});
    // True means the cursor has taken the record over, so ownership is given up here; otherwise
    // the smart pointer frees it.
    if (caret_->Cursor()->RecordUndo(step.get(), nullptr, nullptr, nullptr)) step.release();

    // The range is what was dropped: from the mark to the end of the paste.
    if (mode == 3) {
        DropRange();
        *caret_ = a;
    } else {
        // The paste leaves its position at the end of the new text; stepping back by the counted
        // stops finds the start, so a range of five stops is selected again as five.
        EditPosition pasteStart(pasteEnd);
        bool atEdge = false;
        for (int i = 0; i < stops; ++i)
            if (!pasteStart.StepBackward(display_->DrawState(), atEdge, false, false)) break;
        *caret_ = pasteStart;
        SetOtherEnd(&pasteEnd);
    }
    dropMark_.reset();
    EditPosition refreshFrom(*caret_);
    EditPosition refreshTo(otherEnd_ ? *otherEnd_ : *caret_);
    display_->RefreshRange(&refreshFrom, &refreshTo, RefreshFlags{0x4001 | 2, 0}, nullptr);
    updateDesiredX_ = true;
    return true;
}

// With feedback the flags are 0x0a, which brings the caret into view; without it 0x12 is used,
// which SetDisplayState turns into a plain 0x02. Nothing is shown while alerts are batched, and a
// suppressed caret (0x04) stays suppressed.
void EditController::OnSetFocus(bool withFeedback, bool feedback, DocumentCommandTarget* context)
{
    AlertSink* sink = Sink();
    if ((displayFlags_ & 3) != 2 && (!sink || sink->BatchCount() <= 0)) {
        const std::uint16_t keep = displayFlags_ & 0x04;
        SetDisplayState(static_cast<std::uint16_t>((withFeedback ? 0x0a : 0x12) | keep), false);
    }
    if (feedback) PointerFeedback(context);
}

// The mode's low two bits become the new display state, so 2 keeps the highlight shown and any
// other value hides it. Held buttons and a drag end here, because their release may go to another
// window.
void EditController::OnKillFocus(int mode)
{
    if ((displayFlags_ & 3) == 2) SetDisplayState(static_cast<std::uint16_t>((displayFlags_ & 0x04) | (mode & 3)), false);
    state_ &= kOwnFilter;
    if (facade_) facade_->KillBlinkTimer();
}

// Without a record, or with one in neither find nor replace-all mode, an existing range limits the
// search. In the other cases the search runs from the caret to the document's end.
bool EditController::BeginFind(EngineRequest& request)
{
    void* record = nullptr;
    request.GetPointer(2, record);
    auto* find = static_cast<FindRecord*>(record);
    const int kind = find ? (find->mode == FindRecord::kModeFind ? 1 : find->mode == FindRecord::kModeReplaceAll ? 2 : 0) : 0;
    if (kind == 0 && otherEnd_) {
        // The search runs within the range: its end is the limit.
        OrderEnds();
        findPos_ = std::make_unique<EditPosition>(*otherEnd_);
    } else {
        // The search runs to the end of the document.
        findPos_ = std::make_unique<EditPosition>(*caret_);
        findPos_->SeekDocumentEdge(false);
    }
    DropRange();
    // An empty range is kept on purpose, without the range rule: Find continues from the other
    // end, which for the first search has to be the starting place.
    otherEnd_ = std::make_unique<EditPosition>(*caret_);
    findOrigin_ = std::make_unique<EditPosition>(*caret_);
    return true;
}

bool EditController::Find(EngineRequest& request)
{
    std::int32_t mode = 4;
    request.GetInteger(1, mode);
    if (!findPos_) {
        findPos_ = std::make_unique<EditPosition>(*caret_);
        findPos_->SeekDocumentEdge(false);
    }
    // Mode 2 searches on to the document's end. Mode 3 starts again at the top and stops where the
    // search began: one begun at place 500 then covers the text from the start to 500. Both are
    // handed on as mode 0.
    if (mode == 2) {
        findPos_->SeekDocumentEdge(false);
    } else if (mode == 3) {
        if (findOrigin_) *findPos_ = *findOrigin_;
        if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
        otherEnd_->SeekDocumentEdge(true);
        *caret_ = *otherEnd_;
    }
    if (mode == 2 || mode == 3) mode = 0;
    request.SetInteger(1, mode);
    // The search goes on behind the last piece found.
    if (otherEnd_ && mode != 0) *caret_ = *otherEnd_;
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
    // The search runs on copies, so when nothing is found the last piece found stays selected.
    EditPosition start(*caret_), end(*otherEnd_);
    const bool found = FindInRange(start, end, findPos_.get(), request, *display_);
    if (found) {
        *caret_ = start;
        *otherEnd_ = end;
    }
    ApplyRangeRule();
    return found;
}

// The caret is moved to the end of the last piece found before the range, which holds that place,
// is dropped.
bool EditController::EndFind()
{
    if (otherEnd_) *caret_ = *otherEnd_;
    DropRange();
    findPos_.reset();
    findOrigin_.reset();
    displayFlags_ = static_cast<std::uint16_t>((displayFlags_ & ~3) | 2);
    return true;
}

// One step of a sequence that spans several requests. The record carries what must last between
// them (started, restart, the saved caret and range), while the limit and the origin are kept
// here. Searching forward sets the limit at the document's end, searching backward at its start.
// Without a record nothing happens.
bool EditController::FindReplaceStep(EngineRequest& request)
{
    void* pointer = nullptr;
    request.GetPointer(2, pointer);
    if (!pointer) return false;
    // The untyped pointer holds the base record, so it is converted to that type first and only
    // then to the derived one; a direct conversion would skip any adjustment between the two.
    auto* record = static_cast<FindReplaceRecord*>(static_cast<FindRecord*>(pointer));
    const bool forward = !record->Backward();

    // Mode 0 ends the sequence: caret and range go where the steps left
    // them for the end.
    if (record->mode == FindRecord::kModeEnd) {
        if (!record->started) return false;
        findOrigin_.reset();
        findPos_.reset();
        otherEnd_.reset();
        // The caret keeps its own cursor and only moves: the undo record of
        // the sequence's replacements is held through that cursor, and
        // would be lost with it.
        if (record->savedCaret)
            caret_->Set(caret_->Cursor(), record->savedCaret->Part(), record->savedCaret->Key(), record->savedCaret->Handle());
        record->savedCaret.reset();
        otherEnd_ = std::move(record->savedOtherEnd);
        record->started = 0;
        ApplyRangeRule();
        return true;
    }

    if (!record->started) {
        findOrigin_ = std::make_unique<EditPosition>(*caret_);
        record->savedCaret = std::make_unique<EditPosition>(*caret_);
        record->savedOtherEnd.reset();
        if (otherEnd_) {
            // The search runs within the range.
            OrderEnds();
            // The preparing request gets copies of the ends, so it cannot move the limit taken
            // from the range afterwards.
            EngineRequest prepare(req::ReqReplaceRange, request.Context());
            EditPosition a(*caret_), b(*otherEnd_);
            RunOnRange(a, b, prepare, *display_);
            findPos_ = std::make_unique<EditPosition>(*otherEnd_);
            DropRange();
        } else {
            findPos_ = std::make_unique<EditPosition>(*caret_);
            findPos_->SeekDocumentEdge(!forward);
        }
        record->restart = 0;
        record->started = 1;
        record->replaced = 0;
    } else if (record->restart) {
        // Searching backward with a range standing, the origin is the other end; otherwise it is
        // the caret. The limit is set anew at the edge the search runs towards.
        findOrigin_ = std::make_unique<EditPosition>(otherEnd_ && !forward ? *otherEnd_ : *caret_);
        if (!findPos_) findPos_ = std::make_unique<EditPosition>(*caret_);
        findPos_->SeekDocumentEdge(!forward);
        record->restart = 0;
    } else {
        std::int32_t turn = 0;
        request.GetInteger(3, turn);
        if (turn == 1 && findOrigin_) {
            // Turn back at the document's edge: the search goes on from
            // the other edge up to where the sequence started.
            record->savedCaret = std::make_unique<EditPosition>(*caret_);
            record->savedOtherEnd = otherEnd_ ? std::make_unique<EditPosition>(*otherEnd_) : nullptr;
            DropRange();
            caret_->SeekDocumentEdge(forward);
            findPos_ = std::make_unique<EditPosition>(*findOrigin_);
        } else if (!record->keepOrigin && (record->options & FindReplaceRecord::kWrap) && otherEnd_ && findPos_) {
            findOrigin_ = std::make_unique<EditPosition>(forward ? *caret_ : *otherEnd_);
            findPos_->SeekDocumentEdge(!forward);
        }
        // Whatever branch was taken, the search below must have a limit.
        if (!findPos_) {
            findPos_ = std::make_unique<EditPosition>(*caret_);
            findPos_->SeekDocumentEdge(!forward);
        }
    }

    if (record->mode == FindRecord::kModeReplaceAll) {
        // A replace all leaves no selection behind: one that stood when it
        // went on from an occurrence (after a confirmation) holds a place
        // the replacements have moved.
        record->savedCaret = std::make_unique<EditPosition>(*caret_);
        record->savedOtherEnd.reset();
    }
    // Unlike in Find, the search moves the caret and the other end themselves, so the switch below
    // has to save or restore them according to the mode.
    if (!otherEnd_) otherEnd_ = std::make_unique<EditPosition>(*caret_);
    const bool result = FindInRange(*caret_, *otherEnd_, findPos_.get(), request, *display_);
    ApplyRangeRule();

    // What is saved here is what the closing step puts back: a find keeps the range of the piece
    // found, the replacing modes keep the caret they reached. Any other mode returns caret and
    // range to the saved places at once.
    switch (record->mode) {
    case FindRecord::kModeFind: record->savedOtherEnd = otherEnd_ ? std::make_unique<EditPosition>(*otherEnd_) : nullptr; break;
    case FindRecord::kModeReplace:
    case FindRecord::kModeReplaceAll: record->savedCaret = std::make_unique<EditPosition>(*caret_); break;
    default:
        if (record->savedCaret)
            caret_->Set(caret_->Cursor(), record->savedCaret->Part(), record->savedCaret->Key(), record->savedCaret->Handle());
        if (record->savedOtherEnd) SetOtherEnd(record->savedOtherEnd.get());
        else DropRange();
        break;
    }
    // Replace all from the edge where the search begins covered the whole
    // document: the sequence is finished.
    if (record->mode == FindRecord::kModeReplaceAll && findOrigin_ && findOrigin_->IsAtDocumentEdge(forward))
        record->mode = FindRecord::kModeReplaceAllDone;
    updateDesiredX_ = true;
    return result;
}
