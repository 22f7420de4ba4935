/*
 * Lays out, draws, highlights and hit-tests a stretch of content by handing the work to the start
 * end, with the far end and the stored metrics as arguments. Layout has to come first: it fills
 * the width, ascent and descent that drawing, advancing and hit-testing read. The other methods
 * mainly convert between the caller's frame and the stretch's own, whose origin lies on the
 * baseline. In a line the caller's y is already the baseline; stacked, it is the top of the box
 * including the gap above.
 */
#include "RangeBox.h"

#include <algorithm>
#include <cstring>

#include "DateStamp.h"
#include "DrawFacade.h"
#include "TextDrawState.h"

// Coordinates of the caller's frame grow upwards: "down" is a smaller y.

void RangeLayoutMetrics::Clear()
{
    width = ascent = descent = breakAt = lineCount = value1 = value2 = 0;
    std::memset(flags, 0, sizeof flags);
}

SelectionEnd::~SelectionEnd() = default;
ViewSelection::~ViewSelection() = default;
ComputeResult::~ComputeResult() = default;
RangeBox::~RangeBox() = default;

// Only the ends change here. The metrics still describe the previous stretch until the next
// Layout.
void RangeBox::SetEnds(const SelectionEnd* start, const SelectionEnd* end)
{
    start_ = start ? start->Copy() : nullptr;
    end_ = end ? end->Copy() : nullptr;
}

TaggedPart* RangeBox::StartOwner() const { return start_ ? start_->Owner() : nullptr; }

void RangeBox::SelectTags(TextDrawState* drawState) const
{
    if (drawState && start_ && start_->Owner()) drawState->SetPart(start_->Owner());
}

int RangeBox::Layout(const RangeLayoutRequest& request)
{
    if (!start_ || !end_) return 1;
    SelectTags(request.drawState);
    RangeLayoutMetrics metrics;
    metrics.lineOrigin = request.linePosition;
    metrics.lineLimit = request.limit;
    metrics.Clear();
    // The end works on a copy of the state byte, which is stored afterwards, so each layout
    // continues from the state the last one left.
    std::uint8_t state = state_;
    const bool ended = start_->LayoutTo(*end_, request, metrics, state);
    state_ = state;
    open_ = ended ? 0 : 1;

    const std::int32_t oldAscent = ascent_;
    const std::int32_t oldDescent = descent_;
    SetWidth(metrics.width);
    SetAscent(metrics.ascent);
    descent_ = metrics.descent;
    layoutValue1_ = metrics.value1;
    layoutValue2_ = metrics.value2;
    // Only a change of height resets the caller's counters; a new width alone leaves them as they
    // are.
    if (ascent_ != oldAscent || descent_ != oldDescent) {
        if (request.counterA) *request.counterA = 0;
        if (request.counterB) *request.counterB = 0;
    }
    start_->MarkStretchEnd(*end_, request);
    // The draw state pointer is kept, so it must still be alive when MatchesLayout runs. The
    // counters belong to the caller and are dropped.
    lastRequest_ = request;
    lastRequest_.counterA = nullptr;
    lastRequest_.counterB = nullptr;
    return ended ? 1 : 0;
}

bool RangeBox::MatchesLayout(std::int32_t scale)
{
    if (!start_ || !end_) return false;
    SelectTags(lastRequest_.drawState);
    RangeLayoutMetrics metrics;
    metrics.lineOrigin = lastRequest_.linePosition;
    metrics.lineLimit = lastRequest_.limit;
    std::uint8_t state = state_;  // a trial: the stored state stays
    start_->LayoutTo(*end_, lastRequest_, metrics, state);
    std::int32_t width = metrics.width;
    std::int32_t descent = metrics.descent;
    std::int32_t ascent = metrics.ascent;
    // Only the fresh values are quantized; the stored ones are compared as they stand.
    if (scale != 0) {
        width = QuantizeScaledOutward(width, scale, 0x10000);
        descent = QuantizeScaledOutward(descent, scale, 0x10000);
        ascent = QuantizeScaledOutward(ascent, scale, 0x10000);
    }
    return width == width_ && descent == descent_ && ascent == ascent_;
}

DrawPoint RangeBox::PrepareDraw(TextDrawState* drawState, DrawPoint& origin, bool inLine) const
{
    // Stacked, the origin drops from the top of the box to the baseline, and Advance later takes
    // it to the bottom. With gaps 2 and 3, ascent 10 and descent 4, y goes from 100 to 88 and then
    // to 81.
    if (!inLine) origin.y -= gapAbove_ + ascent_;
    // The indent goes into the copy only, so the next box starts from an unindented origin.
    DrawPoint point = origin;
    if (inLine) point.y += indent_;
    else point.x += indent_;
    SelectTags(drawState);
    return point;
}

std::int32_t RangeBox::Advance(DrawPoint& origin, bool inLine) const
{
    if (inLine) {
        origin.x += width_;
        return origin.x;
    }
    origin.y -= gapBelow_ + descent_;
    return origin.y;
}

std::int32_t RangeBox::Draw(TextDrawState* drawState, DrawPoint& origin, bool inLine)
{
    const DrawPoint point = PrepareDraw(drawState, origin, inLine);
    if (start_ && end_) start_->DrawTo(*end_, drawState, point, ascent_, descent_, width_, style_);
    return Advance(origin, inLine);
}

std::int32_t RangeBox::DrawHighlighted(ViewSelection& selection, TextDrawState* drawState, DrawPoint& origin, bool inLine)
{
    if (!start_ || !end_) return Draw(drawState, origin, inLine);
    const bool activeAtStart = selection.IsActiveAt(*start_);
    const bool activeAtEnd = selection.IsActiveAt(*end_);
    // An inactive start decides first, so part 1 also covers the case where neither end is active.
    const int part = !activeAtStart ? 1 : !activeAtEnd ? 2 : 3;
    // A stacked box lower than the minimum ascent is pushed down by the difference: with minimum
    // 12 and ascent 9, the origin drops 3 more.
    if (!inLine && ascent_ < minimumAscent_) origin.y -= minimumAscent_ - ascent_;
    const DrawPoint point = PrepareDraw(drawState, origin, inLine);
    Rect first;
    Rect second;
    start_->DrawHighlightedTo(*end_, drawState, point, ascent_, descent_, width_, style_, part, first, second);
    if (drawState && drawState->Facade()) {
        DrawFacade* facade = drawState->Facade();
        facade->InvalidateRange(drawState->Key(), DrawPoint{first.left, first.top}, DrawPoint{first.right, first.bottom});
        facade->InvalidateRange(drawState->Key(), DrawPoint{second.left, second.top}, DrawPoint{second.right, second.bottom});
    }
    return Advance(origin, inLine);
}

bool RangeBox::PointOf(const AttrChain* position, DrawPoint& point, bool inLine)
{
    if (!start_ || !end_) return false;
    DrawPoint found;
    // The result goes to a local first, so the caller's point is untouched on failure.
    if (!start_->PointOf(*end_, position, found)) return false;
    if (inLine) {
        found.y += indent_;
    } else {
        found.x += indent_;
        found.y -= gapAbove_ + ascent_;
    }
    point.x += found.x;
    point.y += found.y;
    return true;
}

bool RangeBox::SelectionCovers(ViewSelection& selection) const
{
    return start_ && end_ && selection.IsActiveBetween(*start_, *end_, open_ != 0);
}

bool RangeBox::DrawSelection(ViewSelection& selection, TextDrawState* drawState, bool inLine, DrawPoint& point)
{
    // A positive answer implies that both ends exist, so they can be dereferenced without another
    // test.
    if (SelectionCovers(selection)) {
        Rect first;
        Rect second;
        start_->DrawHighlightedTo(*end_, drawState, point, ascent_, descent_, width_, style_, 3, first, second);
        return true;
    }
    if (inLine) point.x += width_;
    else point.y -= gapAbove_ + ascent_ + descent_ + gapBelow_;
    return false;
}

bool RangeBox::HitTest(DrawPoint& point, bool inLine)
{
    if (!start_ || !end_) return false;
    DrawPoint local = point;
    if (inLine) {
        local.y += indent_;
        if (local.y >= ascent_) local.y = ascent_;
        else if (local.y <= -(descent_ + gapBelow_)) local.y = -descent_;
    } else {
        local.y += gapAbove_ + ascent_;
        local.x -= indent_;
    }
    // Taken after the conversion, so only the shift made by the hit test reaches the caller. If
    // local x goes from 30 to 28, point.x falls by 2.
    const DrawPoint before = local;
    if (!start_->HitTest(*end_, local, ascent_, descent_, width_, style_)) return false;
    point.x += local.x - before.x;
    point.y += local.y - before.y;
    return true;
}

bool RangeBox::HitTestClamped(DrawPoint& point, bool inLine)
{
    if (!start_ || !end_) return false;
    DrawPoint local = point;
    if (inLine) {
        local.y -= indent_;
        if (local.y >= ascent_) local.y = ascent_;
        else if (local.y <= -(descent_ + gapBelow_)) local.y = -descent_;
    } else {
        local.y += gapAbove_ + ascent_ - minimumAscent_;
        // A negative width counts as zero, because std::clamp needs its upper bound no smaller
        // than its lower one.
        local.x = std::clamp(local.x - indent_, 0, std::max(width_, 0));
    }
    return start_->HitTestClamped(*end_, local, ascent_, descent_, width_, style_);
}

bool RangeBox::PositionAtX(std::int32_t x)
{
    if (!start_ || !end_) return false;
    return start_->PositionAtX(*end_, std::clamp(x - indent_, 0, std::max(width_, 0)));
}

// The two tests run in opposite directions: this start must lie at or before the other start, and
// the other end at or before this end. Equal ends therefore count as contained.
bool RangeBox::ContainsEnds(const SelectionEnd& otherStart, const SelectionEnd& otherEnd) const
{
    return start_ && end_ && start_->Contains(otherStart) && otherEnd.Contains(*end_);
}

bool RangeBox::ForwardFirst(std::int32_t argument) { return start_ && end_ && start_->AskOwner(1, *end_, argument); }

bool RangeBox::ForwardSecond(std::int32_t argument) { return start_ && end_ && start_->AskOwner(2, *end_, argument); }
