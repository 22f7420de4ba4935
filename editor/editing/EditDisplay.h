// EditDisplay: the link between a view's editing executor and its layout.
// It keeps the view's layout object (made on the first ShowFrom), the
// view's TextDrawState, the layout key and the scroll origin; it forwards
// painting, caret moves and line queries to the layout and lays out again
// what an edit changed (RefreshRange). Work that may lay out or measure
// text runs inside the alert sink's mode 3 when an alert sink is installed.
#pragma once

#include <cstdint>
#include <memory>

#include "DocumentFile.h"
#include "EquationCount.h"
#include "LayoutBox.h"
#include "TextDrawState.h"

class AlertSink;
class DrawFacade;
class EditPosition;
class ViewLayout;
struct RenderOptions;

// The visible extent of a view: the height above the top line's baseline
// and the room below it, and the width.
struct ViewExtent {
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t width = 0;
};

class EditDisplay {
public:
    // key: the view's layout key, also the draw state's.
    EditDisplay(DocumentFile* document, TagProperties* tags, DrawFacade* facade, CursorOwner view, LayoutKey key);
    ~EditDisplay();
    EditDisplay(const EditDisplay&) = delete;
    EditDisplay& operator=(const EditDisplay&) = delete;

    DocumentFile* Document() const { return document_; }
    TextDrawState* DrawState() { return &drawState_; }
    ViewLayout* Layout() const { return layout_.get(); }
    CursorOwner View() const { return view_; }
    LayoutKey Key() const { return layoutKey_; }
    void SetOrigin(DrawPoint point);
    DrawPoint Origin() const { return origin_; }
    const ViewExtent& Visible() const { return visible_; }

    // Lays the view out from the position (relayout: drop what was laid
    // out; force: make a new layout even when the old one fits).
    void ShowFrom(const ViewExtent& extent, const EditPosition& position, bool fromPosition, bool relayout, bool force);
    // Paints the visible lines; false without a layout.
    bool Paint(const std::int32_t* area);
    bool StepLeft(EditPosition& caret, bool byObject, bool extend);
    bool StepRight(EditPosition& caret, bool byObject, bool extend);
    bool LineUp(EditPosition& caret, std::int32_t desiredX);
    bool LineDown(EditPosition& caret, std::int32_t desiredX);
    bool ToLineEdge(bool end, EditPosition& caret);
    bool TakeDirty();
    // Lays out again the lines of the parts from `from` to `to` after an
    // edit, scrolling the window when the line of `from` ended up outside
    // it; with the flags' 0x40 (the whole document changed) the view is
    // laid out again from the caret.
    // With kPartTextPutBack among the flags the whole text of the part of
    // `from` was put back (an undo or redo of an edit of that part alone):
    // the equations are counted again only when its text before or after
    // holds anything the count reads.
    static constexpr std::uint32_t kPartTextPutBack = 0x800;
    void RefreshRange(const EditPosition* from, const EditPosition* to, const RefreshFlags& flags, const EditPosition* caret);
    bool IsInLayout(const EditPosition& position);
    // The options of a printed page's drawing passes (not owned), handed
    // to every layout the display makes; null on screen.
    void SetRenderOptions(RenderOptions* options);
    // Lays out again the cached lines whose measures went out of date; a
    // layout left without lines is filled again from the caret.
    void RefreshStaleLines(const EditPosition& caret);
    // Idle layout work: whether cached lines went out of date, and one
    // step of bringing them up to date (about `budget` lines laid out; a
    // layout left without lines is filled again from the caret). The step
    // answers whether work remains.
    static constexpr int kIdleLines = 50;
    bool IdlePending();
    int PendingLineCount();
    bool Reconcile(const EditPosition& caret, int budget = kIdleLines);
    // The position under a point (y from the top of the view downward
    // negative, x from the left); true when the layout placed it.
    bool HitTest(DrawPoint point, EditPosition& out);
    // axis 1: one line back (kind 0) or forward (1), a page back (2) or
    // forward (3), or to position `value` of the scroll measures (4); other axes scroll through the
    // facade. True when the view changed.
    bool ScrollBy(int axis, int kind, std::int32_t value);
    // The start of the first visible line.
    bool FirstVisiblePosition(EditPosition& out);
    // The scroll measures: first and last visible line and the line count,
    // paragraphs outside the cached lines counting five lines each.
    void LineSpan(int& first, int& last, int& count) const;
    // The layout's caret box of a position (the draw state first set to its
    // part) and box of a range; false without a layout or a line for them.
    bool PositionBox(const EditPosition& position, DrawPoint& point, DrawExtent& box);
    bool RangeBox(const EditPosition& from, const EditPosition& to, DrawPoint& point, DrawExtent& box);
    // The word or object under a point (its ends into from and to); the
    // layout's answer (2: an object), 0xFFFF when no line lies there.
    std::uint16_t SelectAtPoint(DrawPoint point, EditPosition& from, EditPosition& to);
    // Inverts the selection highlight between the two ends.
    void InvertHighlight(const EditPosition* from, const EditPosition* to);
    // Shows the region of a position: a position outside the laid-out
    // lines lays the view out again from it (mode 3 from its line's start,
    // else keeping the top when it fits); the facade invalidates the view
    // when the layout changed.
    void ShowRegion(const EditPosition& position, int mode);
    // Places the position at the start of the document's first part and,
    // for a non-empty location text, runs a request ReqGoToLocation there.
    bool MoveToLocation(EditPosition& position, const char* text, DocumentCommandTarget* context);

private:
    DocumentFile* document_;
    TextDrawState drawState_;
    std::unique_ptr<ViewLayout> layout_;
    LayoutKey layoutKey_ = 0;
    DrawPoint origin_;
    ViewExtent visible_;
    bool dirty_ = false;
    CursorOwner view_;
    TagProperties* tags_;
    RenderOptions* options_ = nullptr;
    EquationCount equations_;
};
