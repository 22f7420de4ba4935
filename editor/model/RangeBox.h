// RangeBox: a result box that shows the stretch of document content between
// two selection ends. It measures the stretch once per layout, keeps the
// metrics, and draws, hit-tests and highlights the stretch at an origin,
// either in a line (advancing to the right) or stacked (advancing
// downwards, with the gaps above and below).
//
// The selection ends and the selection of the view that owns them lie in the
// editing layer; the box reaches them only through the interfaces below.
#pragma once

#include <cstdint>
#include <memory>

#include "DeviceMetrics.h"
#include "Rect.h"

class AttrChain;
class TaggedPart;
class TextDrawState;

// The metrics that a selection end fills while it lays a stretch out. The
// two line values are the caller's and survive; the rest is cleared before
// each layout.
struct RangeLayoutMetrics {
    std::int32_t lineOrigin = 0;
    std::int32_t lineLimit = 0;
    // Cleared before each layout.
    std::int32_t width = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t breakAt = 0;
    std::int32_t lineCount = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    std::uint8_t flags[3] = {0, 0, 0};

    void Clear();
};

// What a layout of a box is given: the drawing state, the line position and
// limit, and the caller's two change counters (either may be null).
struct RangeLayoutRequest {
    TextDrawState* drawState = nullptr;
    std::int32_t linePosition = 0;
    std::int32_t limit = 0;
    std::int32_t* counterA = nullptr;
    std::int32_t* counterB = nullptr;
};

// One end of a document stretch.
class SelectionEnd {
public:
    virtual ~SelectionEnd();
    virtual std::unique_ptr<SelectionEnd> Copy() const = 0;
    // The document part the end belongs to; its tags are selected before
    // the stretch is measured or drawn.
    virtual TaggedPart* Owner() const = 0;
    // Lays the stretch from this end to end out into metrics; the state
    // byte is read and updated. True when the stretch ended inside.
    virtual bool LayoutTo(const SelectionEnd& end, const RangeLayoutRequest& request, RangeLayoutMetrics& metrics, std::uint8_t& state) = 0;
    // Tells the line builder where the stretch to end stopped.
    virtual void MarkStretchEnd(const SelectionEnd& end, const RangeLayoutRequest& request) = 0;
    virtual void DrawTo(const SelectionEnd& end, TextDrawState* drawState, DrawPoint point, std::int32_t ascent, std::int32_t descent,
                        std::int32_t width, std::uint8_t style) = 0;
    // Draws the stretch with a highlight part (1 the selection starts in
    // it, 2 it ends in it, 3 it covers it) and gives the two rectangles the
    // highlight touched.
    virtual void DrawHighlightedTo(const SelectionEnd& end, TextDrawState* drawState, DrawPoint point, std::int32_t ascent,
                                   std::int32_t descent, std::int32_t width, std::uint8_t style, int part, Rect& first, Rect& second) = 0;
    // The point of a position in the stretch, relative to the stretch's
    // origin; false when the position is not in it.
    virtual bool PointOf(const SelectionEnd& end, const AttrChain* position, DrawPoint& out) = 0;
    // The hit tests of a point in the stretch's frame (y upwards from the
    // baseline); true when a position was found, the point moved by the
    // adjustment made.
    virtual bool HitTest(const SelectionEnd& end, DrawPoint& point, std::int32_t ascent, std::int32_t descent, std::int32_t width,
                         std::uint8_t style) = 0;
    virtual bool HitTestClamped(const SelectionEnd& end, DrawPoint& point, std::int32_t ascent, std::int32_t descent, std::int32_t width,
                                std::uint8_t style) = 0;
    virtual bool PositionAtX(const SelectionEnd& end, std::int32_t x) = 0;
    // This end lies at or before other within the same stretch (this end
    // contains other as a start).
    virtual bool Contains(const SelectionEnd& other) const = 0;
    // A question handed to the owner with this end's and end's inner
    // positions.
    virtual bool AskOwner(int question, const SelectionEnd& end, std::int32_t argument) = 0;
};

// The selection of a view, as the box asks it.
class ViewSelection {
public:
    virtual ~ViewSelection();
    // The selection covers the stretch between the ends (open: the stretch
    // goes on past end).
    virtual bool IsActiveBetween(const SelectionEnd& start, const SelectionEnd& end, bool open) = 0;
    // The selection is active at an end (an end of another box counts as
    // selected).
    virtual bool IsActiveAt(const SelectionEnd& end) = 0;
};

// The metrics part of a result box.
class ComputeResult {
public:
    ComputeResult() = default;
    virtual ~ComputeResult();
    ComputeResult(const ComputeResult&) = delete;
    ComputeResult& operator=(const ComputeResult&) = delete;

protected:
    std::int32_t width_ = 0;
    std::int32_t ascent_ = 0;
    std::int32_t descent_ = 0;
    std::int32_t gapAbove_ = 0;
    std::int32_t gapBelow_ = 0;
    std::int32_t indent_ = 0;
    std::uint8_t style_ = 0;
    std::uint8_t placed_ = 0;
    std::uint8_t open_ = 0;
};

class RangeBox : public ComputeResult {
public:
    RangeBox() = default;
    ~RangeBox() override;

    // Both ends replaced by copies (null clears an end).
    void SetEnds(const SelectionEnd* start, const SelectionEnd* end);

    // Lays the stretch out and stores its metrics: 1 when an end is
    // missing, else the layout's answer (the open flag is its negation).
    int Layout(const RangeLayoutRequest& request);
    // Draws the stretch at origin and advances origin past the box; the new
    // coordinate along the advance (x in a line, y stacked).
    std::int32_t Draw(TextDrawState* drawState, DrawPoint& origin, bool inLine);
    // Draw with the view's selection shown.
    std::int32_t DrawHighlighted(ViewSelection& selection, TextDrawState* drawState, DrawPoint& origin, bool inLine);
    // Adds the point of a position in the stretch to point, converted to
    // the caller's frame; false when the start finds none.
    bool PointOf(const AttrChain* position, DrawPoint& point, bool inLine);
    // When the selection covers the box, draws its highlight at point and
    // answers true; else moves point past the box and answers false.
    bool DrawSelection(ViewSelection& selection, TextDrawState* drawState, bool inLine, DrawPoint& point);
    bool HitTest(DrawPoint& point, bool inLine);
    bool HitTestClamped(DrawPoint& point, bool inLine);
    bool PositionAtX(std::int32_t x);
    // Lays the stretch out again (with the last layout's request) without
    // storing, and compares; scale 0 compares as measured, else the new
    // values are quantized to scale/65536 first.
    bool MatchesLayout(std::int32_t scale);
    bool ContainsEnds(const SelectionEnd& otherStart, const SelectionEnd& otherEnd) const;
    // Questions 1 and 2 for the owner of the start; false without ends.
    bool ForwardFirst(std::int32_t argument);
    bool ForwardSecond(std::int32_t argument);
    // The view's selection over the box, directly and negated.
    bool SelectionCovers(ViewSelection& selection) const;
    bool SelectionMisses(ViewSelection& selection) const { return !SelectionCovers(selection); }

    void SetFlags(std::uint8_t placed, std::uint8_t open)
    {
        placed_ = placed;
        open_ = open;
    }
    void SetWidth(std::int32_t value) { width_ = value; }
    void SetAscent(std::int32_t value) { ascent_ = value; }
    void SetDescent(std::int32_t value) { descent_ = value; }
    void SetGaps(std::int32_t above, std::int32_t below)
    {
        gapAbove_ = above;
        gapBelow_ = below;
    }
    void SetIndent(std::int32_t value) { indent_ = value; }
    void SetStyle(std::uint8_t value) { style_ = value; }
    void SetState(std::uint8_t value) { state_ = value; }
    void SetMinimumAscent(std::int32_t value) { minimumAscent_ = value; }

    std::int32_t Width() const { return width_; }
    std::int32_t Ascent() const { return ascent_; }
    std::int32_t Descent() const { return descent_; }
    std::int32_t Indent() const { return indent_; }
    std::int32_t MinimumAscent() const { return minimumAscent_; }
    std::int32_t LayoutValue1() const { return layoutValue1_; }
    std::int32_t LayoutValue2() const { return layoutValue2_; }
    std::uint8_t State() const { return state_; }
    std::uint8_t Placed() const { return placed_; }
    std::uint8_t Open() const { return open_; }
    const SelectionEnd* Start() const { return start_.get(); }
    const SelectionEnd* End() const { return end_.get(); }
    // The owner of the start, null without a start.
    TaggedPart* StartOwner() const;

private:
    // Selects the start's tags and answers the drawing point of the stretch
    // (origin moved stacked, indent added).
    DrawPoint PrepareDraw(TextDrawState* drawState, DrawPoint& origin, bool inLine) const;
    std::int32_t Advance(DrawPoint& origin, bool inLine) const;
    void SelectTags(TextDrawState* drawState) const;

    std::uint8_t state_ = 0;
    std::int32_t minimumAscent_ = 0;
    std::int32_t layoutValue1_ = 0;
    std::int32_t layoutValue2_ = 0;
    std::unique_ptr<SelectionEnd> start_;
    std::unique_ptr<SelectionEnd> end_;
    // What the last layout was given, for MatchesLayout (the counters are
    // not kept).
    RangeLayoutRequest lastRequest_;
};
