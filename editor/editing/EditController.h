// EditController: the editing executor of one view. It holds the caret and
// the other end of an extended range, carries out the requests routed to
// the view (Execute), hands the ones that change or read the document to
// the position runners and keeps the display in step.
//
// Redo: a ReqUndo (12) with integer argument 0 = 1 puts back what the last
// undo took back. Each undo keeps the parts its record spans as they stood
// before it (one part, or several where the edit joined, split or made
// parts); redo puts them back (itself recorded, so that it can be undone
// again), and a new edit clears the redo list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EditDisplay.h"
#include "EditPosition.h"
#include "EngineRequest.h"
#include "PositionRunners.h"
#include "TextString.h"

class DrawFacade;
class FrameBaseNode;

class EditController {
public:
    // State bits.
    static constexpr std::uint32_t kNotPainted = 0x1000;
    static constexpr std::uint32_t kRangeDrag = 0x400;
    static constexpr std::uint32_t kOwnFilter = 0x8000;
    // The argument of ReqUndo that asks for redo.
    static constexpr std::int32_t kRedo = 1;

    // The caret at the location text (else at the document's start); a
    // second location, when given and different, is the other end.
    EditController(EditDisplay* display, bool passive, const char* location = nullptr, const char* otherLocation = nullptr);
    ~EditController();
    EditController(const EditController&) = delete;
    EditController& operator=(const EditController&) = delete;

    // Binds the facade and lays the view out from the caret.
    void Attach(DrawFacade* facade, const ViewExtent& extent);
    bool Execute(EngineRequest& request);

    EditPosition& Caret() { return *caret_; }
    // The document's current undo record (compared only): it changes with
    // every recorded edit.
    const void* CurrentRecord() const;
    EditPosition* OtherEnd() { return otherEnd_.get(); }
    int RangeState() const { return rangeState_; }
    std::uint32_t State() const { return state_; }
    void SetState(std::uint32_t state) { state_ = state; }
    std::uint16_t DisplayFlags() const { return displayFlags_; }
    int Nesting() const { return nesting_; }
    bool CanRedo() const { return !redo_.empty(); }
    EditDisplay* Display() const { return display_; }
    // The display's layout has lines to bring up to date at idle time; the
    // document's idle handler then sends request ReqIdle, which runs one step.
    bool LayoutIdlePending() const;
    // Places the range's other end (null drops the range).
    void SetOtherEnd(const EditPosition* position);
    bool SetDisplayState(std::uint16_t flags, bool rememberX, const EditPosition* other = nullptr);
    // The pointer's shape and status text over the position under it.
    void PointerFeedback(DocumentCommandTarget* context);
    bool CaretShown() const { return caretShown_; }
    // Window focus: the caret (or highlight) is shown when the view gains
    // the focus and hidden when it loses it.
    void OnSetFocus(bool withFeedback, bool feedback, DocumentCommandTarget* context = nullptr);
    void OnKillFocus(int mode);
    // The application's mouse options: a right-button drag selects (and
    // may start an outside drag); drag and drop of the range.
    void SetMouseOptions(bool rightDrag, bool dragAndDrop)
    {
        rightDrag_ = rightDrag;
        dragAndDrop_ = dragAndDrop;
    }
    EditPosition* DropMark() { return dropMark_.get(); }
    std::int32_t DesiredX() const { return desiredX_; }
    // The handler that takes a code ("-" when none does), and the one the
    // last request reached.
    static const char* HandlerName(std::int32_t code);
    const char* LastHandler() const { return lastHandler_; }
    void UpdateScrollBar();
    // A mouse event over a frame (x, y in frame coordinates, a tracker
    // event code) in the part of where: the frame's trackers follow it, and
    // a change they make is one step of the undo list. The trackers'
    // status word.
    std::uint32_t TrackFrame(const EditPosition& where, FrameBaseNode& frame, std::int32_t x, std::int32_t y, std::int32_t code);

private:
    // A request code's route: the name of its handler and the handler.
    struct Route {
        std::int32_t code;
        const char* name;
        bool (*run)(EditController&, EngineRequest&);
    };
    static const Route* RouteOf(std::int32_t code);

    // What redo puts back: the parts the undone edit left, from the part
    // the location names, in place of the `replaced` parts the undo left.
    struct RedoEntry {
        TextString location;
        TextString caret;
        PartRun run;
        int replaced = 1;
    };

    bool Dispatch(EngineRequest& request);
    bool RunRange(EngineRequest& request, bool keepNested);
    bool RunAtCaret(EngineRequest& request);
    bool MoveCaret(int movement);
    // After a jump (Home, End, the document's ends, a click) that leaves
    // the caret outside a formula right beside it, what is typed next is
    // text: by itself a place beside a formula continues the formula.
    void TypeTextBesideFormula();
    bool ExtendRange(int movement);
    bool DeleteFamily(EngineRequest& request);
    bool Cut(EngineRequest& request);
    bool Copy(EngineRequest& request);
    bool InsertFamily(EngineRequest& request);
    bool CaretInMathematics();
    bool Undo(EngineRequest& request);
    bool Redo();
    bool ParagraphOp(EngineRequest& request);
    bool SelectAll();
    bool DocumentEdge(EngineRequest& request);
    bool Paint(EngineRequest& request);
    bool Resize(EngineRequest& request);
    bool Refresh(EngineRequest& request);
    bool GoTo(EngineRequest& request);
    bool Scroll(EngineRequest& request);
    bool Page(EngineRequest& request);
    bool Mouse(EngineRequest& request);
    bool DragDrop(EngineRequest& request);
    // The range grows (or shrinks) to a position under the pointer.
    void GrowRangeTo(const EditPosition& to);
    // The position under a point; points outside the lines go to the
    // document's edges.
    bool PositionAt(DrawPoint point, EditPosition& out);
    bool FindReplaceStep(EngineRequest& request);
    bool Find(EngineRequest& request);
    bool BeginFind(EngineRequest& request);
    bool EndFind();
    // The caret into the visible lines (to the first one's start).
    void CaretIntoView();
    bool MoveByCommand(int movement, EditPosition& position);

    // The common range rule after a request on the range.
    void ApplyRangeRule();
    // Orders the ends so that the caret is the start.
    void OrderEnds();
    void DropRange();
    // The caret's box on the device: the top of the caret and its height.
    bool CaretPlace(DrawPoint& top, std::int32_t& height, DrawPoint* baseline);

    EditDisplay* display_;
    DrawFacade* facade_ = nullptr;
    std::unique_ptr<EditPosition> caret_;
    std::unique_ptr<EditPosition> otherEnd_;
    std::unique_ptr<EditPosition> findPos_;
    std::unique_ptr<EditPosition> findOrigin_;
    std::unique_ptr<EditPosition> feedbackPos_;
    std::unique_ptr<EditPosition> dropMark_;
    std::uint32_t state_ = kNotPainted;
    int rangeState_ = 0;
    std::int32_t desiredX_ = 0;
    std::uint16_t scrollPos_ = 0;
    std::int16_t scrollPage_ = 0x7fff;
    std::uint16_t displayFlags_ = 0;
    int nesting_ = 0;
    int moveNesting_ = 0;
    bool highlightHidden_ = false;
    bool updateDesiredX_ = true;
    bool passive_;
    bool redoing_ = false;
    bool caretShown_ = false;
    // A handler asked to bring the caret into view after the request.
    bool revealCaret_ = false;
    // A handler set the display state itself: no restore after it.
    bool cancelRestore_ = false;
    TextString statusText_;
    bool rightDrag_ = false;
    bool dragAndDrop_ = true;
    const char* lastHandler_ = "-";
    std::vector<RedoEntry> redo_;
};
