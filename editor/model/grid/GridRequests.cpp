// What a grid tells the dialogs, the menus and the caret: the property
// request of a selection, the object query, the command options, stepping
// from cell to cell and the box of a selection.
#include <algorithm>
#include <cmath>
#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "OptionSlots.h"
#include "RequestCodes.h"
#include "TexDimension.h"
#include "TextDrawState.h"
#include "grid/GridNode.h"

namespace {

bool IsGroupNode(const Element* node) { return node && node->Kind() > 55; }

// A fixed column width in sixteenths of a big point, as the width page
// shows it; a width relative to the font or the line (em, ex, \linewidth)
// has no fixed length and reads as 0.
std::int32_t WidthInBigPointSixteenths(const std::string& text)
{
    // For 10pt the result is 10 * 72 / 72.27 * 16, about 159.4, rounded to 159. An empty text is
    // answered before any parsing.
    if (text.empty()) return 0;
    const TextString typed(text.c_str());
    const DimenValue width(typed, 0);
    if (width.UnitCode() > kUnitDd) return 0;
    // Held in scaled points: 65536 to the point, 72.27 points to 72 big
    // points.
    return static_cast<std::int32_t>(std::llround(static_cast<double>(width.Value()) * 16.0 * 72.0 / (65536.0 * 72.27)));
}

}  // namespace

// The flag is optional and is reset before the search, so the caller need not set it. Only cells
// wholly inside the rectangle can raise it.
CellRange GridNode::SelectionRange(AttrChain* start, AttrChain* end, bool* hasSpanning) const
{
    const CellRange s = RangeOfPositions(start, end);
    if (hasSpanning) {
        *hasSpanning = false;
        for (const auto& cell : cells_)
            if (s.Contains(cell->Range()) && !cell->IsSingle()) *hasSpanning = true;
    }
    return s;
}

// Gathers what the selected cells have in common, with 0 standing for mixed values. A grid that is
// not a table answers null unless the selection takes in full rows or full columns.
std::unique_ptr<EngineRequest> GridNode::MakePropertyRequest(const EngineRequest* asking, AttrChain* start, AttrChain* end, TextDrawState*)
{
    bool spanning = false;
    const CellRange s = SelectionRange(start, end, &spanning);
    const bool table = Kind() == kKindTable;
    const bool allRows = s.firstRow == 0 && s.endRow == rowCount_;
    const bool allColumns = s.firstColumn == 0 && s.endColumn == columnCount_;
    if (!table && !allRows && !allColumns) return nullptr;
    auto request = std::make_unique<EngineRequest>(table ? req::ReqTableProperties : req::ReqMatrixAlignment,
                                                   asking ? asking->Context() : nullptr);
    // The bits add up: two full rows in a table of 4 rows and 3 columns give 4 + 8 + 16 = 28. A
    // grid of a single cell gives 1 + 2 + 4 = 7.
    std::int32_t flags = 0;
    if (s.Columns() == 1 && s.Rows() == 1) flags += 1;
    if (allRows) flags += 2;
    if (allColumns) flags += 4;
    if (s.Columns() > 1) flags += 8;
    if (s.Rows() > 1) flags += 16;
    if (spanning) flags += 32;
    request->SetInteger(0, flags);
    // Rows sit in the upper half and columns in the lower: 4 rows and 3 columns become 262147.
    request->SetInteger(1, rowCount_ * 65536 + columnCount_);
    request->SetOwnedPointer(2, std::make_unique<CellRange>(s));

    int left = 0, right = 0;
    std::int32_t alignment = formats_.AlignmentType(s.firstColumn);
    // Here -1 means that no cell has been seen yet; it is turned into 0 before it is written to
    // its slot.
    std::int32_t mode = -1;
    std::int32_t width = 0;
    bool firstInside = true;
    for (const auto& owned : cells_) {
        const GridCell& cell = *owned;
        const CellRange& c = cell.Range();
        if (s.Contains(c)) {
            // Left rules count for every selected cell, so rules between selected columns show up
            // in the left value. Right rules count only at the outer right edge.
            left = std::max<int>(left, cell.LeftRuleCount());
            if (c.endColumn == s.endColumn) right = std::max<int>(right, cell.RightRuleCount());
            // The first selected cell sets the values the others are compared with. The alignment
            // taken from the column format therefore survives only if no cell lies inside the
            // rectangle.
            if (firstInside) {
                if (alignment == 0 || alignment != cell.AlignmentType()) alignment = cell.AlignmentType();
                mode = cell.VerticalAlignment();
                if (mode != 0) width = WidthInBigPointSixteenths(cell.WidthText());
                firstInside = false;
            } else {
                // Once a difference has set a value to 0 it stays 0, because the later cells are
                // no longer compared.
                if (alignment != 0 && cell.AlignmentType() != alignment) alignment = 0;
                if (mode != 0 && cell.VerticalAlignment() != mode) mode = 0;
            }
        } else if (c.firstRow <= s.firstRow && c.endRow >= s.endRow) {
            // A rule on the selection's edge may be held by the cell on the other side of it. A
            // neighbour covering all the selected rows thus adds its right rules to the left edge,
            // or its left rules to the right edge.
            if (c.endColumn == s.firstColumn) left = std::max<int>(left, cell.RightRuleCount());
            else if (c.firstColumn == s.endColumn) right = std::max<int>(right, cell.LeftRuleCount());
        }
    }
    // Counts the rule segments on a row boundary that cover the selection's full width. Segment
    // columns run from one and include the last: a selection of columns 1 to 3 (half-open) needs a
    // segment from 2 or less to 3 or more.
    auto layers = [&](int boundary) {
        int count = 0;
        if (const auto* segments = separators_.Segments(boundary))
            for (const RuleSegment& segment : *segments)
                if (segment.fullWidth || (segment.firstColumn <= s.firstColumn + 1 && segment.lastColumn >= s.endColumn)) ++count;
        return count;
    };
    int top = 0;
    // For rows 1 to 3 (half-open) the top value is the largest count at boundaries 1 and 2, so
    // rules between selected rows are included; the bottom value looks at boundary 3 alone.
    for (int b = s.firstRow; b < s.endRow; ++b) top = std::max(top, layers(b));
    const int bottom = layers(s.endRow);
    // The mask keeps a negative vertical position out of the alignment's half: alignment 2 with
    // position -1 gives 131072 + 65535.
    request->SetInteger(3, alignment * 65536 + (VerticalPosition() & 0xFFFF));
    if (table)
        request->SetOwnedPointer(
            4, std::make_unique<RuleCounts>(RuleCounts{static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top),
                                                       static_cast<std::uint16_t>(right), static_cast<std::uint16_t>(bottom)}));
    else request->SetPointer(4, nullptr);
    if (mode < 0) mode = 0;
    request->SetInteger(5, mode);
    // The width slot is filled only for a mode other than 0, and its value comes from the first
    // selected cell.
    if (mode != 0) request->SetInteger(6, width);
    request->SetInteger(10, gridStyle_);
    return request;
}

// One position serves as both bounds, so the request describes the cell the caret is in.
std::unique_ptr<EngineRequest> GridNode::MakeRequest(DocumentContext*, AttrChain* position, std::int32_t, std::int32_t, std::int32_t)
{
    return MakePropertyRequest(nullptr, position, position, nullptr);
}

bool GridNode::AddSelectionToRequest(EngineRequest& request, AttrChain* start, AttrChain* end)
{
    const CellRange s = RangeOfPositions(start, end);
    const bool matrix = Kind() == kKindMatrix;
    bool wrote = false;
    // The type of slot 0 tells which form the asker wants, so it must be read before the last step
    // writes a number there.
    if (request.SlotType(0) != 0) {
        request.SetInteger(1, s == WholeRange() ? 1 : 0);
        request.SetInteger(2, s.firstRow + 1);
        request.SetInteger(3, s.firstColumn + 1);
        // The exclusive end counted from zero equals the inclusive last row counted from one: rows
        // 1 to 3 (half-open) are written as 2 and 3.
        request.SetInteger(4, s.endRow);
        request.SetInteger(5, s.endColumn);
        wrote = true;
    } else if (matrix || Kind() == kKindTable) {
        request.SetOwnedPointer(1,
                                std::make_unique<GridSelectionInfo>(GridSelectionInfo{rowCount_, columnCount_, s, 0, VerticalPosition()}));
        wrote = true;
    }
    // This is written even when neither form applied, in which case the answer is still false.
    request.SetInteger(0, matrix ? 2 : 18);
    return wrote;
}

bool GridNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    return AddSelectionToRequest(request, nullptr, nullptr);
}

// ---- Command options ----------------------------------------------------------------------------

bool GridNode::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    // Fills slot 0 first, from the content or the grid's own style, then adds keys for matrices
    // and tables. A selection across cells finally replaces slot 0 with what its cells share.
    const bool sameCell = start && end && start->Index() == end->Index();
    if (sameCell && start->Next() && end->Next()) {
        if (Element* content = PeekChild(start->Index())) content->ApplyRangeMode(slots, start->Next(), end->Next());
    } else {
        // Only the second lowest bit of the style counts: a style of 6 gives 1, a style of 4 gives
        // 0.
        slots.SetValue(0, (ChildStyle(Argument()) >> 1) & 1);
    }
    if ((Kind() != kKindMatrix && Kind() != kKindTable) || !start || !end) return true;
    bool spanning = false;
    const CellRange s = SelectionRange(start, end, &spanning);
    bool whole = false;
    if (s.Columns() == 1 && s.Rows() == 1) {
        Element* content = PeekChild(start->Index());
        // A single cell counts as whole when the selection runs from 0 to the content's child
        // count and the end goes no deeper. Part of a cell's text therefore does not get keys 1
        // and 2.
        const bool all = content && start->Next() && end->Next() && start->Next()->Index() == 0 &&
                         end->Next()->Index() == content->ChildCount() && !end->Next()->Next();
        if (all) {
            slots.AddKey(1);
            slots.AddKey(2);
            whole = true;
        }
    } else {
        slots.AddKey(1);
        slots.AddKey(2);
        whole = true;
    }
    if (Kind() == kKindTable) {
        if (spanning) slots.AddKey(5);
        if (s.Columns() > 1) slots.AddKey(4);
        if (whole) slots.AddKey(3);
    }
    // Within one cell slot 0 already holds its answer, and the comparison below would overwrite
    // it.
    if (sameCell) return true;
    bool haveValue = false, haveSecond = false;
    std::int32_t value = 0, second = 0;
    for (const auto& cell : cells_) {
        if (!s.Contains(cell->Range())) continue;
        Element* content = cell->Content();
        // Only cells whose content is exactly one group take part; empty cells and those with
        // several children neither agree nor disagree.
        if (!content || content->IsEmpty() || content->ChildCount() != 1 || !IsGroupNode(content->PeekChild(1))) continue;
        OptionSlots fresh;
        std::unique_ptr<AttrChain> a(content->CreatePosition(1, 0, 0));
        std::unique_ptr<AttrChain> b(content->CreatePosition(2, 0, 0));
        content->ApplyRangeMode(fresh, a.get(), b.get());
        if (!haveValue) {
            value = fresh.Value(0);
            second = fresh.Second(0);
            haveValue = haveSecond = true;
        } else {
            if (fresh.Value(0) != value) value = 0;
            if (fresh.Second(0) != second) second = 0;
        }
        // Both values are 0 and a later cell cannot change that, so the search may stop.
        if (haveValue && value == 0 && second == 0) break;
    }
    slots.SetValue(0, haveValue ? value : 0);
    slots.SetSecond(0, haveSecond ? second : 0);
    return true;
}

bool GridNode::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    if (position && position->Next()) {
        if (Element* content = PeekChild(position->Index())) content->ApplyPositionMode(slots, position->Next());
    } else {
        slots.SetValue(0, 1);
    }
    if ((Kind() != kKindMatrix && Kind() != kKindTable) || !position) return true;
    GridCell* cell = cells_.CellAtIndex(position->Index());
    if (!cell) return true;
    bool plain = true;
    // The walk begins below the grid's own level, so only what encloses the position inside the
    // cell can clear the flag. An empty cell gets the keys whatever the walk found.
    for (const AttrChain* level = position->Next(); level; level = level->Next()) {
        const Element* node = level->Node();
        if (node && (node->IsMathKind() || node->Kind() == kKindFrame || node->Kind() == kKindGeoSpace || node->Kind() == kKindMath))
            plain = false;
    }
    if (cell->IsEmpty() || plain) {
        slots.AddKey(1);
        slots.AddKey(2);
    }
    if (Kind() == kKindTable) {
        if (!cell->IsSingle()) slots.AddKey(5);
        slots.AddKey(3);
    }
    return true;
}

bool GridNode::ApplyLeafMode(OptionSlots& slots)
{
    if (Kind() == kKindMatrix || Kind() == kKindTable) {
        slots.AddKey(1);
        slots.AddKey(2);
    }
    return false;
}

// ---- Caret ------------------------------------------------------------------------------------------

bool GridNode::StepBetweenParts(AttrChain** position, std::int32_t direction, std::int32_t, std::int32_t)
{
    // A direction of 1 goes backwards, any other forwards. With no position yet, the step enters
    // at the first or last cell; cells without content are passed over.
    if (!position) return false;
    const bool forward = direction != 1;
    const int count = cells_.Count();
    int candidate = *position ? (*position)->Index() + (forward ? 1 : -1) : (forward ? 1 : count);
    for (; candidate >= 1 && candidate <= count; candidate += forward ? 1 : -1)
        if (cells_.CellAtIndex(candidate)->HasContent()) break;
    if (candidate < 1 || candidate > count) return false;
    // Allocated only after a target is found, so a failed step leaves the caller's pointer as it
    // was. Going forwards lands at the start of the cell, going backwards at its end.
    if (!*position) *position = new AttrChain(this, candidate);
    PlacePosition(*position, candidate, forward ? 1 : 2);
    return true;
}

AttrChain* GridNode::FirstContentPosition(DocumentContext*)
{
    // A grid without cells has no position to offer. Otherwise cell 1 is taken even if it has no
    // content, and the new chain belongs to the caller.
    if (cells_.IsEmpty()) return nullptr;
    auto* position = new AttrChain(this, 1);
    PlacePosition(position, 1, 1);
    return position;
}

AttrChain* GridNode::LastContentPosition(DocumentContext*)
{
    if (cells_.IsEmpty()) return nullptr;
    auto* position = new AttrChain(this, cells_.Count());
    PlacePosition(position, cells_.Count(), 2);
    return position;
}

bool GridNode::SelectionBox(DeviceKey key, AttrChain* first, AttrChain* second, DrawPoint origin, PositionBoxResult& out) const
{
    const GridLayoutRecord* record = LayoutRecord(key);
    // The row and column edges are looked up in the record, so it must have been laid out for the
    // present shape. On false the result is untouched, and PositionBox falls back to the base
    // class.
    if (!record || record->rows != rowCount_ || record->columns != columnCount_) return false;
    const CellRange s = RangeOfPositions(first, second);
    // Rows from the baseline, y down; columns from the grid's left edge.
    out.top = origin.y + record->extent.depth - record->RowTop(s.firstRow);
    // Row tops are heights above the grid's lower edge. With depth 40, origin 0 and tops of 100
    // and 70, the box runs from -60 to -30, both above the baseline.
    out.bottom = origin.y + record->extent.depth - record->RowTop(s.endRow);
    out.left = origin.x + record->X(s.firstColumn);
    out.right = origin.x + record->X(s.endColumn);
    out.point = DrawPoint{out.left, out.bottom};
    return true;
}
