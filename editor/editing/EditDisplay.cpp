/*
 * Puts one view's window onto a document: it lays out lines from a position, repaints them, moves
 * carets through them, and maps between points and positions. ShowFrom has to run first, since it
 * creates the ViewLayout that the other operations work on; without one they do nothing or report
 * failure. After an edit, RefreshRange repairs the affected lines and, where needed, recounts the
 * equations. Work that may change the picture sets a shared dirty flag, which TakeDirty hands over
 * once.
 */
#include "EditDisplay.h"

#include "CommandTarget.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "ParagraphPart.h"
#include "EditPosition.h"
#include "ViewLayout.h"
#include "PositionRunners.h"
#include "RequestCodes.h"

namespace {

// Null when there is no application object or it has no sink, so callers have to allow for null.
AlertSink* Sink()
{
    CLumenwriteApp* app = GetLumenwriteApp();
    return app ? app->GetAlertSink() : nullptr;
}

// Holds the alert sink in mode 3 while layout work runs: alerts that node
// code raises meanwhile wait in the sink until the work is done.
class HeldAlerts {
public:
    // The sink is looked up once and kept, so the mode is left on the same sink that entered it.
    HeldAlerts() : sink_(Sink())
    {
        if (sink_) sink_->EnterMode(3);
    }
    ~HeldAlerts()
    {
        if (sink_) sink_->LeaveMode(3);
    }
    // A copy would leave mode 3 a second time for a single entry.
    HeldAlerts(const HeldAlerts&) = delete;
    HeldAlerts& operator=(const HeldAlerts&) = delete;

private:
    AlertSink* sink_;
};

}  // namespace

EditDisplay::EditDisplay(DocumentFile* document, TagProperties* tags, DrawFacade* facade, CursorOwner view, LayoutKey key)
    : document_(document), drawState_(tags, facade, key), layoutKey_(key), view_(view), tags_(tags)
{}

EditDisplay::~EditDisplay() = default;

void EditDisplay::SetOrigin(DrawPoint point)
{
    origin_ = point;
    dirty_ = true;
}

// Does nothing for a position without a cursor. A first call, force, relayout or a changed width
// builds a new layout; a change of height alone keeps the existing one and only sets its depth
// again.
void EditDisplay::ShowFrom(const ViewExtent& extent, const EditPosition& position, bool, bool relayout, bool force)
{
    if (!position.Cursor()) return;
    HeldAlerts held;
    if (!layout_ || force || relayout || extent.width != layout_->Width()) {
        layout_ = std::make_unique<ViewLayout>(layoutKey_);
        if (DrawFacade* facade = drawState_.Facade()) layout_->SetScale(facade->Scale(layoutKey_));
        layout_->SetMode(false);
        layout_->SetRenderOptions(options_);
        // The preparer set after this captures this display, so the layout must not outlive it.
        layout_->SetPartSource(document_, view_, tags_);
        // A part laid out afresh (read in again after the paragraph cache let
        // it go) shows the numbers of the last count.
        layout_->SetPartPreparer([this](ParagraphPart* part) {
            PartCursor cursor(document_, view_, tags_);
            cursor.SeekPart(part);
            equations_.Apply(cursor, part->Context());
        });
        // Counted once; edits keep the count up to date.
        if (!equations_.Counted()) equations_.Recount(document_, view_, tags_);
    }
    layout_->SetWidth(extent.width);
    layout_->SetDepth(extent.height + extent.depth, 0);
    // Layout takes a position it may change, so it gets a copy and the caller's position stays
    // put.
    EditPosition start(position);
    layout_->Layout(&drawState_, start.Cursor(), &start, 4, !relayout, Sink());
    dirty_ = true;
    // Kept for ShowRegion, which lays out again with the same extent.
    visible_ = extent;
}

bool EditDisplay::Paint(const std::int32_t* area)
{
    if (!layout_) return false;
    HeldAlerts held;
    // The vertical origin changes sign on its way to the layout: an origin of (10, 200) is painted
    // with (10, -200).
    layout_->Paint(&drawState_, DrawPoint{origin_.x, -origin_.y}, 0, area);
    dirty_ = true;
    return true;
}

// The layout answers 0 for success, which becomes true here; a missing layout gives false. The
// other caret movements follow the same convention.
bool EditDisplay::StepLeft(EditPosition& caret, bool byObject, bool extend)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->StepLeft(caret, &drawState_, byObject, extend) == 0;
}

bool EditDisplay::StepRight(EditPosition& caret, bool byObject, bool extend)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->StepRight(caret, &drawState_, byObject, extend) == 0;
}

bool EditDisplay::LineUp(EditPosition& caret, std::int32_t desiredX)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->LineUp(caret, &drawState_, desiredX) == 0;
}

bool EditDisplay::LineDown(EditPosition& caret, std::int32_t desiredX)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->LineDown(caret, &drawState_, desiredX) == 0;
}

bool EditDisplay::ToLineEdge(bool end, EditPosition& caret)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->ToLineEdge(end, caret, &drawState_) == 0;
}

// Reading clears the flag, so a second call with no work in between returns false.
bool EditDisplay::TakeDirty()
{
    const bool dirty = dirty_;
    dirty_ = false;
    return dirty;
}

// Brings the lines up to date after an edit between from and to. The layout's answer decides what
// follows: 0 needs nothing more, 1 scrolls the edited line in, and any other value lays out again
// from a start position unless flag 0x200 forbids it.
void EditDisplay::RefreshRange(const EditPosition* from, const EditPosition* to, const RefreshFlags& flags, const EditPosition* caret)
{
    if (!layout_) return;
    HeldAlerts held;
    // An edit that may change the equations' count counts them again (one
    // that joined, split or removed paragraphs, 0x20, always); the
    // paragraphs whose numbers changed are laid out again below. Counting
    // walks the whole document: an edit of plain text does not.
    const bool severalParts = from && to && from->Cursor() && to->Cursor() && !from->Cursor()->SamePart(*to->Cursor());
    // The mask 0x60 joins 0x20 and 0x40, so either bit forces a count. With flags 0x200 the mask
    // gives 0, and the count then depends on the parts and the test below.
    bool recount = (flags.flags & 0x60) != 0 || severalParts;
    if (!recount && from && from->Cursor())
        recount = (flags.flags & kPartTextPutBack) ? equations_.ConcernsPutBack(*from->Cursor()) : equations_.Concerns(*from->Cursor());
    int answer = 0;
    // Flag 0x40 skips the line repair and goes straight to a new layout; with 0x240 the answer is
    // still 4, but 0x200 then suppresses that layout.
    if (flags.flags & 0x40) answer = 4;
    else answer = layout_->RefreshRange(&drawState_, from, to, flags);
    if (answer == 1) {
        // The line the edit made lies outside the window: it scrolls in.
        PartCursor cursor(document_, view_, tags_);
        if (from && layout_->ScrollIntoView(&drawState_, &cursor, *from))
            if (DrawFacade* facade = drawState_.Facade()) facade->Invalidate(layoutKey_);
    } else if (answer != 0 && (flags.flags & 0x200) == 0) {
        // The caret is preferred, then to, then from; if the chosen one has no cursor, no layout
        // is done.
        const EditPosition* start = caret ? caret : (to ? to : from);
        if (start && start->Cursor()) {
            EditPosition at(*start);
            layout_->Layout(&drawState_, at.Cursor(), &at, 4, true, Sink());
        }
    }
    // Runs after the edit itself has been laid out. Recount is called only when recount is set,
    // and its result decides whether stale lines are refreshed and the view invalidated.
    if (recount && equations_.Recount(document_, view_, tags_)) {
        PartCursor cursor(document_, view_, tags_);
        const EditPosition* start = caret ? caret : (to ? to : from);
        if (layout_->RefreshStaleLines(&drawState_, &cursor) == 4 && start && start->Cursor()) {
            EditPosition at(*start);
            layout_->Layout(&drawState_, at.Cursor(), &at, 4, true, Sink());
        }
        if (DrawFacade* facade = drawState_.Facade()) facade->Invalidate(layoutKey_);
    }
    dirty_ = true;
}

bool EditDisplay::IsInLayout(const EditPosition& position) { return layout_ && layout_->IsInLayout(position); }

void EditDisplay::SetRenderOptions(RenderOptions* options)
{
    // Kept as well as passed on, because ShowFrom gives the options to each layout it builds
    // later.
    options_ = options;
    if (layout_) layout_->SetRenderOptions(options);
}

void EditDisplay::RefreshStaleLines(const EditPosition& caret)
{
    if (!layout_ || !caret.Cursor()) return;
    HeldAlerts held;
    PartCursor cursor(document_, view_, tags_);
    // An answer of 4 means the stale lines could not be settled in place, so the layout is redone
    // from a copy of the caret.
    if (layout_->RefreshStaleLines(&drawState_, &cursor) == 4) {
        EditPosition at(caret);
        layout_->Layout(&drawState_, at.Cursor(), &at, 4, true, Sink());
    }
    dirty_ = true;
}

bool EditDisplay::IdlePending() { return layout_ && layout_->IdlePending(&drawState_); }

int EditDisplay::PendingLineCount() { return layout_ ? layout_->PendingLineCount(&drawState_) : 0; }

// One idle step; true means more work remains for a later call. An empty layout is instead filled
// from the caret in one go, which ignores budget and returns false.
bool EditDisplay::Reconcile(const EditPosition& caret, int budget)
{
    if (!layout_ || !caret.Cursor()) return false;
    HeldAlerts held;
    PartCursor cursor(document_, view_, tags_);
    bool more = false;
    if (layout_->LineCount() == 0) {
        EditPosition at(caret);
        layout_->Layout(&drawState_, at.Cursor(), &at, 4, true, Sink());
    } else {
        more = layout_->Reconcile(&drawState_, &cursor, budget);
    }
    dirty_ = true;
    return more;
}

// Despite the parameter names, last receives the measure rest and count receives total.
void EditDisplay::LineSpan(int& first, int& last, int& count) const
{
    // In the scroll measures' units: the lines outside the cache are an
    // estimate from its paragraphs.
    const ViewLayout::ScrollMeasures measures = layout_ ? layout_->ScrollMetrics() : ViewLayout::ScrollMeasures{};
    first = measures.position;
    last = measures.rest;
    count = measures.total;
}

// False covers both a missing layout and a point the layout finds no position for.
bool EditDisplay::HitTest(DrawPoint point, EditPosition& out)
{
    if (!layout_) return false;
    HeldAlerts held;
    const bool hit = layout_->HitTest(point, &drawState_, out, 0);
    return hit;
}

// Handles axis 1 alone. The value matters only for kScrollToPosition; the line kinds pass 2 to the
// layout and the page kinds pass 4.
bool EditDisplay::ScrollBy(int axis, int kind, std::int32_t value)
{
    if (!layout_ || axis != 1) return false;
    HeldAlerts held;
    PartCursor cursor(document_, view_, tags_);
    bool changed = false;
    switch (kind) {
    case kScrollLineUp: changed = layout_->ScrollBack(&drawState_, &cursor, 2); break;
    case kScrollLineDown: changed = layout_->ScrollForward(&drawState_, &cursor, 2); break;
    case kScrollPageUp: changed = layout_->ScrollBack(&drawState_, &cursor, 4); break;
    case kScrollPageDown: changed = layout_->ScrollForward(&drawState_, &cursor, 4); break;
    case kScrollToPosition: {
        // Both figures must be read before scrolling. If the first visible line goes from 3 to 5,
        // the view counts as changed even when ScrollToPosition returns false.
        const int before = layout_->FirstVisible();
        const int lines = layout_->LineCount();
        changed = layout_->ScrollToPosition(&drawState_, &cursor, value) || layout_->FirstVisible() != before ||
                  layout_->LineCount() != lines;
        break;
    }
    default: break;
    }
    // An unchanged view is neither invalidated nor marked dirty.
    if (changed) {
        if (DrawFacade* facade = drawState_.Facade()) facade->Invalidate(layoutKey_);
        dirty_ = true;
    }
    return changed;
}

bool EditDisplay::FirstVisiblePosition(EditPosition& out)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->LineStart(layout_->FirstVisible(), &drawState_, out);
}

bool EditDisplay::PositionBox(const EditPosition& position, DrawPoint& point, DrawExtent& box)
{
    if (!layout_) return false;
    HeldAlerts held;
    // The draw state is switched to the position's own part before measuring, when that part has a
    // context.
    if (DocumentContext* context = ParagraphPart::ContextOf(position.Part())) drawState_.SetPart(context);
    return layout_->PositionBox(&position, &drawState_, 0, point, box);
}

bool EditDisplay::RangeBox(const EditPosition& from, const EditPosition& to, DrawPoint& point, DrawExtent& box)
{
    if (!layout_) return false;
    HeldAlerts held;
    return layout_->RangeBox(&from, &to, &drawState_, point, box);
}

void EditDisplay::InvertHighlight(const EditPosition* from, const EditPosition* to)
{
    if (!layout_) return;
    HeldAlerts held;
    layout_->InvertHighlight(&drawState_, from, to);
}

// Leaves the view alone when the position is already in the layout. Otherwise the view is laid out
// from it, or, in mode 3, from the start of its line.
void EditDisplay::ShowRegion(const EditPosition& position, int mode)
{
    if (!layout_ || !position.Cursor()) return;
    if (layout_->IsInLayout(position)) return;
    EditPosition from(position);
    if (mode == 3) ToLineEdge(false, from);
    ShowFrom(visible_, from, true, false, false);
    if (DrawFacade* facade = drawState_.Facade()) facade->Invalidate(layoutKey_);
    dirty_ = true;
}

// Puts position at the start of the document's first part, then runs a go-to request from there.
// Null or empty text stops at that start and succeeds. If the request fails, position has already
// been moved from where the caller had it.
bool EditDisplay::MoveToLocation(EditPosition& position, const char* text, DocumentCommandTarget* context)
{
    PartCursor cursor(document_, view_, tags_);
    if (!cursor.ToFirst()) return false;
    PartContext* part = cursor.LoadPart();
    if (!part) return false;
    position.Set(&cursor, part, layoutKey_, 0);
    if (!text || !*text) return true;
    EngineRequest request(req::ReqGoToLocation, context);
    request.SetTextString(0, TextString(text));
    return RunAt(position, request, *this);
}

// Returns 0xFFFF when there is no layout; otherwise the layout's own answer is passed through.
std::uint16_t EditDisplay::SelectAtPoint(DrawPoint point, EditPosition& from, EditPosition& to)
{
    if (!layout_) return 0xFFFF;
    HeldAlerts held;
    const std::uint16_t answer = layout_->PointToRange(&from, &to, &drawState_, point, 0);
    return answer;
}
