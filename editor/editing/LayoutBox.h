// LayoutBox: the base of every box of a view's layout: a line of a part,
// or the box list of the whole view. A box keeps six measures (width,
// height above the baseline, depth below it, space above and below, and an
// offset across its parent's direction) and gives every virtual operation a
// default, so that a derived box overrides only what it answers. Defaults
// that answer false, 0 or null say the box has nothing to offer; IsValid,
// IsLaidOut and MatchesMeasure answer true.
#pragma once

#include <cstdint>

#include "DeviceMetrics.h"
#include "DrawFacade.h"

class AlertSink;
class DocumentContext;
class EditPosition;
class PartCursor;
class PositionAnchor;
class TextDrawState;

// A box's extent as the layout reports it: height and depth with the space
// above and below, and the width.
struct BoxMeasure {
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t width = 0;
};

// The flags record a refresh carries: the change flags and the extra word.
struct RefreshFlags {
    std::uint32_t flags = 0;
    std::int32_t extra = 0;
};

class LayoutBox {
public:
    LayoutBox() = default;
    virtual ~LayoutBox();
    LayoutBox(const LayoutBox&) = delete;
    LayoutBox& operator=(const LayoutBox&) = delete;

    // ---- Virtual operations, in their fixed order ----
    virtual void Layout(TextDrawState* drawState, PartCursor* cursor, EditPosition* position, int options, bool keep, AlertSink* sink);
    virtual std::int32_t Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area);
    virtual bool RangeBox(const EditPosition* from, const EditPosition* to, TextDrawState* drawState, DrawPoint& point, DrawExtent& box);
    virtual bool PositionBox(const EditPosition* position, TextDrawState* drawState, int flag, DrawPoint& point, DrawExtent& box);
    virtual std::uint16_t ExtentOf(const EditPosition* from, const EditPosition* to, TextDrawState* drawState);
    virtual bool HasLines();
    // Not overridden: the box's extent with its spaces.
    void BoxExtent(BoxMeasure& out) const;
    virtual bool HitTest(DrawPoint point, TextDrawState* drawState, EditPosition& out, int flag);
    virtual bool PositionAtOffset(EditPosition& out, TextDrawState* drawState, std::int32_t offset);
    virtual std::uint16_t PointToRange(EditPosition* from, EditPosition* to, TextDrawState* drawState, DrawPoint point, int flag);
    virtual bool Contains(const EditPosition& position, DrawPoint* point, int flag);
    virtual int StepLeft(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend);
    virtual int StepRight(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend);
    virtual int LineDown(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX);
    virtual int LineUp(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX);
    virtual int ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState);
    virtual bool ScrollBack(TextDrawState* drawState, PartCursor* cursor, int amount);
    virtual bool ScrollForward(TextDrawState* drawState, PartCursor* cursor, int amount);
    virtual int RefreshRange(TextDrawState* drawState, const EditPosition* from, const EditPosition* to, const RefreshFlags& flags);
    virtual int RefreshPart(TextDrawState* drawState, const RefreshFlags& flags);
    virtual bool IsValid();
    virtual bool IsLaidOut(TextDrawState* context);
    virtual bool MatchesMeasure(TextDrawState* context, std::int32_t scale);
    virtual bool IdlePending();
    virtual bool RelayoutFor(TextDrawState* drawState, std::int32_t a, std::int32_t b);
    virtual DocumentContext* FirstLinePart(bool end);
    virtual DocumentContext* LastLinePart(bool whole);
    virtual bool IsInLayout(const EditPosition& position);
    virtual void SetScale(std::int32_t scale);
    virtual void FitToExtent(AlertSink* sink);
    virtual void InvertHighlight(TextDrawState* drawState, const EditPosition* from, const EditPosition* to);
    virtual bool Overlaps(const EditPosition* from, const EditPosition* to);
    virtual void SetMode(bool flag);

    // ---- Measures (not overridden) ----
    void SetHeight(std::int32_t value, std::int32_t scale) { height_ = Scaled(value, scale); }
    void SetDepth(std::int32_t value, std::int32_t scale) { depth_ = Scaled(value, scale); }
    void SetWidth(std::int32_t value) { width_ = value; }
    void SetSpaceAbove(std::int32_t value, std::int32_t scale) { spaceAbove_ = Scaled(value, scale); }
    void SetSpaceBelow(std::int32_t value, std::int32_t scale) { spaceBelow_ = Scaled(value, scale); }
    void SetOffset(std::int32_t value) { offset_ = value; }
    virtual void SetScrollOffset(std::int32_t value);
    std::int32_t Offset() const { return offset_; }
    virtual std::int32_t ExtraMeasure();
    std::int32_t SpaceAbove() const { return spaceAbove_; }
    virtual std::int32_t ScrollOffset();
    virtual std::int32_t AnchorLineMetric();
    virtual bool CarryFlag();
    virtual void SetCarryFlag(bool flag);
    virtual bool ScrollToShow(const EditPosition& position, TextDrawState* drawState);
    virtual DocumentContext* Part();
    // Not overridden: along a line the width, down the view the height,
    // depth and both spaces.
    std::int32_t SizeAlong(bool alongLine) const;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t Depth() const { return depth_; }
    std::int32_t SpaceBelow() const { return spaceBelow_; }

protected:
    // Scale 0 stores the value; otherwise a whole multiple of the scale,
    // rounded outward.
    static std::int32_t Scaled(std::int32_t value, std::int32_t scale);

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t depth_ = 0;
    std::int32_t spaceAbove_ = 0;
    std::int32_t spaceBelow_ = 0;
    std::int32_t offset_ = 0;
};
