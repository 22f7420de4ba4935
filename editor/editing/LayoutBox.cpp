/*
 * Supplies the neutral behaviour of a layout box and the arithmetic on its measures. A derived box
 * that leaves an operation alone gets a default that ignores its arguments, apart from Paint,
 * which hands back a coordinate. Out parameters are not written by these defaults, so a caller has
 * to look at the answer before using them. The setters in the header send heights, depths and
 * spaces through Scaled, and BoxExtent and SizeAlong add up the stored results.
 */
#include "LayoutBox.h"

#include "DateStamp.h"

LayoutBox::~LayoutBox() = default;

void LayoutBox::Layout(TextDrawState*, PartCursor*, EditPosition*, int, bool, AlertSink*) {}
// A box that draws nothing uses up no room, so the vertical position comes back unchanged.
std::int32_t LayoutBox::Paint(TextDrawState*, DrawPoint point, int, const std::int32_t*) { return point.y; }
bool LayoutBox::RangeBox(const EditPosition*, const EditPosition*, TextDrawState*, DrawPoint&, DrawExtent&) { return false; }
bool LayoutBox::PositionBox(const EditPosition*, TextDrawState*, int, DrawPoint&, DrawExtent&) { return false; }
std::uint16_t LayoutBox::ExtentOf(const EditPosition*, const EditPosition*, TextDrawState*) { return 0; }
bool LayoutBox::HasLines() { return false; }

void LayoutBox::BoxExtent(BoxMeasure& out) const
{
    // The spaces are folded into height and depth: height 10 with 2 above reports 12, and depth 3
    // with 1 below reports 4. The offset is not part of the extent.
    out.height = height_ + spaceAbove_;
    out.depth = depth_ + spaceBelow_;
    out.width = width_;
}

bool LayoutBox::HitTest(DrawPoint, TextDrawState*, EditPosition&, int) { return false; }
bool LayoutBox::PositionAtOffset(EditPosition&, TextDrawState*, std::int32_t) { return false; }
std::uint16_t LayoutBox::PointToRange(EditPosition*, EditPosition*, TextDrawState*, DrawPoint, int) { return 0; }
bool LayoutBox::Contains(const EditPosition&, DrawPoint*, int) { return false; }
// The caret is left untouched by this and the next four operations, so 0 goes with a caret that
// has not moved.
int LayoutBox::StepLeft(EditPosition&, TextDrawState*, bool, bool) { return 0; }
int LayoutBox::StepRight(EditPosition&, TextDrawState*, bool, bool) { return 0; }
int LayoutBox::LineDown(EditPosition&, TextDrawState*, std::int32_t) { return 0; }
int LayoutBox::LineUp(EditPosition&, TextDrawState*, std::int32_t) { return 0; }
int LayoutBox::ToLineEdge(bool, EditPosition&, TextDrawState*) { return 0; }
bool LayoutBox::ScrollBack(TextDrawState*, PartCursor*, int) { return false; }
bool LayoutBox::ScrollForward(TextDrawState*, PartCursor*, int) { return false; }
int LayoutBox::RefreshRange(TextDrawState*, const EditPosition*, const EditPosition*, const RefreshFlags&) { return 0; }
int LayoutBox::RefreshPart(TextDrawState*, const RefreshFlags&) { return 0; }
bool LayoutBox::IsValid() { return true; }
bool LayoutBox::IsLaidOut(TextDrawState*) { return true; }
bool LayoutBox::MatchesMeasure(TextDrawState*, std::int32_t) { return true; }
bool LayoutBox::IdlePending() { return false; }
bool LayoutBox::RelayoutFor(TextDrawState*, std::int32_t, std::int32_t) { return false; }
DocumentContext* LayoutBox::FirstLinePart(bool) { return nullptr; }
DocumentContext* LayoutBox::LastLinePart(bool) { return nullptr; }
bool LayoutBox::IsInLayout(const EditPosition&) { return false; }
void LayoutBox::SetScale(std::int32_t) {}
void LayoutBox::FitToExtent(AlertSink*) {}
void LayoutBox::InvertHighlight(TextDrawState*, const EditPosition*, const EditPosition*) {}
bool LayoutBox::Overlaps(const EditPosition*, const EditPosition*) { return false; }
void LayoutBox::SetMode(bool) {}
// The value is dropped and ScrollOffset answers 0, so a box that scrolls has to override both. The
// carry flag works the same way.
void LayoutBox::SetScrollOffset(std::int32_t) {}
std::int32_t LayoutBox::ExtraMeasure() { return 0; }
std::int32_t LayoutBox::ScrollOffset() { return 0; }
std::int32_t LayoutBox::AnchorLineMetric() { return 0; }
bool LayoutBox::CarryFlag() { return false; }
void LayoutBox::SetCarryFlag(bool) {}
bool LayoutBox::ScrollToShow(const EditPosition&, TextDrawState*) { return false; }
DocumentContext* LayoutBox::Part() { return nullptr; }

// Down the view this equals BoxExtent's height plus depth: 10 + 3 + 2 + 1 = 16.
std::int32_t LayoutBox::SizeAlong(bool alongLine) const { return alongLine ? width_ : height_ + depth_ + spaceAbove_ + spaceBelow_; }

std::int32_t LayoutBox::Scaled(std::int32_t value, std::int32_t scale)
{
    // Scale 0 is caught before the rounding call. Width and offset have setters that bypass this
    // function, so they are stored unrounded.
    return scale == 0 ? value : QuantizeScaledOutward(value, scale, 65536);
}
