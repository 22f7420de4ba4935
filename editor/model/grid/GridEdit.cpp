// The structural edits of a grid: lines inserted and deleted, cells split
// and merged, alignments, rules and widths set, deletes across a border.
#include <algorithm>
#include <cstring>
#include <vector>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "AppAlerts.h"
#include "ListNode.h"
#include "TextDrawState.h"
#include "grid/GridNode.h"
#include "AlertIds.h"

namespace {


// Zero-based and half-open like the other ranges here: Single(2, 0) covers columns 2..3 and rows
// 0..1, which is one place.
CellRange Single(int column, int row)
{
    return CellRange{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column + 1),
                     static_cast<std::uint16_t>(row + 1)};
}

// First, End and SetLines pick the axis, so that InsertLines and DeleteLines can run the same
// range arithmetic for rows and for columns.
int First(const CellRange& r, bool columns) { return columns ? r.firstColumn : r.firstRow; }
int End(const CellRange& r, bool columns) { return columns ? r.endColumn : r.endRow; }

// Writes one axis and leaves the other as it is, so a cell keeps its row span while its columns
// move, and the reverse.
void SetLines(CellRange& r, bool columns, int first, int end)
{
    if (columns) {
        r.firstColumn = static_cast<std::uint16_t>(first);
        r.endColumn = static_cast<std::uint16_t>(end);
    } else {
        r.firstRow = static_cast<std::uint16_t>(first);
        r.endRow = static_cast<std::uint16_t>(end);
    }
}

// The links below the first are cloned, so the two positions share none and can be changed apart.
// With either one null nothing happens, which lets callers pass an optional second position
// straight through.
void CopyPosition(AttrChain* to, const AttrChain* from)
{
    if (!to || !from) return;
    to->SetNode(from->Node());
    to->SetIndex(from->Index());
    to->SetNext(from->Next() ? from->Next()->Clone() : nullptr);
}

std::int32_t Integer(const EngineRequest& request, int slot, std::int32_t fallback)
{
    std::int32_t value = fallback;
    // When the slot cannot be read as an integer the fallback is returned, whatever the call may
    // have left in value.
    return request.GetInteger(slot, value) ? value : fallback;
}

// The cast is not checked: the type asked for must be the one the sender of the request stored in
// the slot. A slot that cannot be read gives null.
template <typename T> T* Pointer(const EngineRequest& request, int slot)
{
    void* value = nullptr;
    return request.GetPointer(slot, value) ? static_cast<T*>(value) : nullptr;
}

}  // namespace

// Cell indexes are one-based and wrap at both ends: with 6 cells, forward from 6 gives 1 and
// backward from 1 gives 6. The position must not be null.
int GridNode::NeighbourCell(const AttrChain* position, bool forward) const
{
    int index = position->Index() + (forward ? 1 : -1);
    if (index < 1) index = cells_.Count();
    if (index > cells_.Count()) index = 1;
    return index;
}

// Callers pass where as 1 for the front of the content and 2 for its end. A cell without content
// gets a position that stops at the grid. The index has to be taken after the cell list has its
// final order, as it is stored as a plain number.
void GridNode::PlacePosition(AttrChain* position, int index, int where)
{
    if (!position) return;
    position->SetNode(this);
    position->SetIndex(index);
    Element* content = PeekChild(index);
    position->SetNext(content ? content->CreatePosition(where, 0, 0) : nullptr);
}

// ---- Lines ---------------------------------------------------------------------------------------

bool GridNode::InsertLines(bool columns, int before, int count, DocumentContext*, AttrChain* first, AttrChain* second)
{
    const int limit = columns ? columnCount_ : rowCount_;
    // before is one-based and c is the zero-based boundary: before 1 gives c 0, in front of the
    // first line, and c equal to limit appends after the last one.
    const int c = before - 1;
    // The refusals all come before the first change, so false leaves the grid as it was. A grid
    // may reach 0x7FFF lines on an axis and 0x7FFFFF cells in total.
    if (count <= 0 || c < 0 || c > limit || limit + count > 0x7FFF) return false;
    if (!columns && static_cast<long>(rowCount_ + count) * columnCount_ > 0x7FFFFFL) return false;
    if (columns && static_cast<long>(columnCount_ + count) * rowCount_ > 0x7FFFFFL) return false;
    // Later steps read rule counts and alignments from the column formats, which earlier edits may
    // have marked as not synchronised.
    SyncColumnFormats();
    const bool append = c == limit;
    // Read before the formats shift: afterwards boundary c belongs to the new columns.
    const std::uint16_t noted = columns ? formats_.RuleCount(c) : 0;
    if (columns && append) {
        // The old right edge becomes an inner boundary when a column is appended. Its rule is then
        // carried by the left count of the new cells, so single-column cells that only repeat the
        // format's count drop theirs. A cell with a different count keeps it.
        for (const auto& cell : cells_) {
            if (cell->IsSingleColumn() && cell->Range().endColumn == columnCount_ &&
                cell->RightRuleCount() == formats_.RuleCount(columnCount_))
                cell->SetRightRuleCount(0, false);
        }
    }
    // Cells that reach across the boundary grow instead of moving, and are noted so that no new
    // cell is put on top of them.
    std::vector<GridCell*> spanning;
    if (!append) {
        for (const auto& cell : cells_) {
            CellRange r = cell->Range();
            if (First(r, columns) >= c) {
                SetLines(r, columns, First(r, columns) + count, End(r, columns) + count);
            } else if (End(r, columns) > c) {
                SetLines(r, columns, First(r, columns), End(r, columns) + count);
                spanning.push_back(cell.get());
            }
            cell->SetRange(r);
        }
    }
    // New columns take the alignment of the column now at c, or of the last one when appending.
    // Values 0 and 4 are not carried over; 2 stands in for them. New rows do not use this value
    // but ask the format of each column.
    std::int32_t alignment = formats_.AlignmentType(std::min(c, std::max(columnCount_ - 1, 0)));
    if (alignment == 0 || alignment == 4) alignment = 2;
    if (columns) columnCount_ = static_cast<std::uint16_t>(columnCount_ + count);
    else rowCount_ = static_cast<std::uint16_t>(rowCount_ + count);
    // The formats and separators follow first, so that new cells read the
    // values of their own columns.
    if (columns) {
        // The vertical position is read before the formats shift and set again afterwards, so that
        // the insertion does not change it.
        const std::int32_t edge = VerticalPosition();
        formats_.InsertOrDelete(c, count, alignment);
        SetVerticalPosition(edge);
        separators_.ShiftColumns(c, count, columnCount_);
    } else {
        separators_.InsertOrDelete(c, count);
    }
    GridCell* firstNew = nullptr;
    const int across = columns ? rowCount_ : columnCount_;
    for (int line = c; line < c + count; ++line) {
        for (int place = 0; place < across; ++place) {
            const int column = columns ? line : place;
            const int row = columns ? place : line;
            const CellRange here = Single(column, row);
            // A place inside a widened cell is already taken; a new cell there would overlap it.
            bool covered = false;
            for (GridCell* s : spanning) covered = covered || s->RangeContains(here);
            if (covered) continue;
            auto cell = NewCell(columns ? alignment : formats_.AlignmentType(column), NewCellContent());
            cell->SetRange(here);
            if (columns) {
                // The count noted at the boundary goes to the left of each new column. Only a cell
                // in the last column also gets a right count, because inner boundaries are drawn
                // from the cell to their right.
                cell->SetLeftRuleCount(noted, false);
                if (column + 1 == columnCount_) cell->SetRightRuleCount(noted, false);
            } else {
                cell->SetLeftRuleCount(formats_.RuleCount(column), false);
                if (column + 1 == columnCount_) cell->SetRightRuleCount(formats_.RuleCount(columnCount_), false);
            }
            if (!firstNew) firstNew = cell.get();
            cells_.Insert(std::move(cell), 0);
        }
    }
    // The new cells went in without regard to order. Sorting must come before IndexOf below, or
    // the position would hold an index that the sort makes stale.
    cells_.SortRowMajor();
    if (first && firstNew) {
        PlacePosition(first, cells_.IndexOf(firstNew), 1);
        CopyPosition(second, first);
    }
    SetRecordValueTree(0, 0, false);
    return true;
}

// False means that one cell is left in a grid that does not keep a single cell, which JoinCells
// takes as the sign to hand out the content. A request that is out of range, or that would delete
// all lines, changes nothing and returns true.
bool GridNode::DeleteLines(bool columns, int from, int count, DocumentContext*, AttrChain* first, AttrChain* second)
{
    const int limit = columns ? columnCount_ : rowCount_;
    const int c = from - 1;
    if (count <= 0 || c < 0 || c + count > limit || count >= limit) return true;
    const int stop = c + count;
    const bool toRightEdge = columns && stop == columnCount_;
    // The rule count left of the deleted band. When the band reaches the right edge, this boundary
    // becomes the new edge of the grid.
    const std::uint16_t noted = columns ? formats_.RuleCount(c) : 0;
    std::vector<const GridCell*> doomed;
    for (const auto& owned : cells_) {
        GridCell* cell = owned.get();
        CellRange r = cell->Range();
        const int a = First(r, columns);
        const int z = End(r, columns);
        // With c 2 and count 2 the band is 2..4. A cell on 2..4 goes; one on 5..6 moves to 3..4;
        // one on 3..6 loses its front part and becomes 2..4; one on 1..5 shrinks to 1..3; one on
        // 1..3 is cut at the band and becomes 1..2.
        if (a >= c && z <= stop) {
            doomed.push_back(cell);
            continue;
        }
        if (a >= stop) {
            SetLines(r, columns, a - count, z - count);
        } else if (a >= c) {
            SetLines(r, columns, c, z - count);
        } else if (z > c) {
            SetLines(r, columns, a, z >= stop ? z - count : c);
        }
        cell->SetRange(r);
    }
    // Removal waits until the loop is over, because it changes the list the loop walks through.
    cells_.RemoveCells(doomed);
    if (columns) {
        const std::int32_t edge = VerticalPosition();
        columnCount_ = static_cast<std::uint16_t>(columnCount_ - count);
        formats_.InsertOrDelete(c, -count, 2);
        SetVerticalPosition(edge);
        separators_.ShiftColumns(c, -count, columnCount_);
        if (toRightEdge) {
            // The cells now at the edge had their right boundary drawn by a deleted neighbour, so
            // they take over the noted count. A right count of their own is kept.
            for (const auto& cell : cells_)
                if (cell->Range().endColumn == columnCount_ && cell->RightRuleCount() == 0) cell->SetRightRuleCount(noted, false);
        }
    } else {
        rowCount_ = static_cast<std::uint16_t>(rowCount_ - count);
        separators_.InsertOrDelete(c, -count);
    }
    cells_.SortRowMajor();
    if (first) {
        // The old indexes may name deleted or moved cells, so both positions restart at the front
        // of cell 1. A caller that wants another place has to set it afterwards.
        PlacePosition(first, 1, 1);
        CopyPosition(second, first);
    }
    formats_.synchronised = false;
    SetRecordValueTree(0, 0, false);
    return !(rowCount_ == 1 && columnCount_ == 1 && !KeepsSingleCell());
}

// ---- Contents ------------------------------------------------------------------------------------

bool GridNode::AppendCellContent(Element* target, Element* source, DocumentContext* context)
{
    // The source must be a list node, though the target may be another kind of element. Children
    // go from the front of the source to the end of the target: A B and C D give A B C D and an
    // empty source. On false, the children already moved stay in the target and the rest stay in
    // the source.
    if (!target || !source) return false;
    auto* list = dynamic_cast<ListNode*>(source);
    if (!list) return false;
    // The children move one by one, in order.
    bool all = true;
    while (list->ChildCount() > 0) {
        Element* child = list->ChildAt(1);
        // RemoveChild only detaches the child here; the pointer taken before it is inserted next.
        // Each pass shortens the source or leaves the loop, so the loop ends.
        if (!list->RemoveChild(1, false, false)) {
            all = false;
            break;
        }
        if (!target->InsertChild(child, target->ChildCount() + 1, context)) {
            // Not taken: it goes back where it was.
            list->InsertChild(child, 1, context);
            all = false;
            break;
        }
    }
    target->SetRecordValueTree(0, 0, false);
    return all;
}

// ---- EditGrid -----------------------------------------------------------------------------------

std::uint16_t GridNode::EditGrid(EngineRequest& request, DocumentContext* context, AttrChain* start, AttrChain* end)
{
    // The blocks in slots 2, 4 and 8 are the request's: read, never freed
    // (slot 4, the caller's copy of the rule counts, is not read at all).
    const CellRange* range = Pointer<CellRange>(request, 2);
    // Alignment, rules and width work on r, the rectangle of slot 2 or else the whole grid. Split,
    // merge and column deletion work on s, the cells between the two positions.
    const CellRange r = range ? *range : WholeRange();
    const CellRange s = RangeOfPositions(start, end);
    // Only cells lying wholly in the area count; a spanning cell that sticks out of it is left
    // alone.
    auto inside = [&](const CellRange& area, const GridCell& cell) { return area.Contains(cell.Range()); };
    std::uint16_t result = 1;

    switch (Integer(request, 7, -1)) {
    case kGridEditInsertRows:
    case kGridEditInsertColumns: {
        const bool columns = Integer(request, 7, 0) == kGridEditInsertColumns;
        // The line number is one-based; without slot 8 the new lines go in front of the first one.
        const int before = Integer(request, 8, 1) & 0xFFFF;
        const int count = Integer(request, 9, 1);
        result = InsertLines(columns, before, count, context, start, end) ? 1 : 0;
        break;
    }
    case kGridEditAlign: {
        std::int32_t style = 0;
        if (request.GetInteger(10, style)) gridStyle_ = style;
        // One value packs two settings: the high 16 bits hold the alignment, the low 16 the
        // vertical position, and 0 in either half leaves that setting alone. 0x00020001 sets
        // alignment 2 and position 1.
        const std::int32_t value = Integer(request, 8, 0);
        const std::int32_t alignment = (value >> 16) & 0xFFFF;
        if (alignment != 0)
            for (const auto& cell : cells_)
                if (inside(r, *cell)) cell->SetAlignment(alignment, false);
        formats_.synchronised = false;
        const std::int32_t position = value & 0xFFFF;
        if (position != 0) SetVerticalPosition(position);
        break;
    }
    case kGridEditRules: {
        const RuleCounts* counts = Pointer<RuleCounts>(request, 8);
        // In each of the four counts 255 means leave unchanged, while 0 is a real count that
        // removes the rules.
        const RuleCounts k = counts ? *counts : RuleCounts{};
        const std::int32_t frame = Integer(request, 9, 0);
        const int n = frame ? Integer(request, 10, 0) : 0;
        const bool fullWidth = r.firstColumn == 0 && r.endColumn == columnCount_;
        const bool rightAtEdge = r.endColumn == columnCount_ && k.right != 255;
        for (const auto& owned_cell : cells_) {
            GridCell& cell = *owned_cell;
            const CellRange& c = cell.Range();
            std::uint16_t left = cell.LeftRuleCount();
            std::uint16_t right = cell.RightRuleCount();
            // An inner boundary is kept as the left count of the cell to its right. In a grid of 4
            // columns with r on columns 1..3, left 1 and right 2, single cells in columns 1 and 2
            // get left 1 and right 0, and the cell in column 3 gets left 2 in the branch below.
            if (r.Contains(c)) {
                if (k.left != 255) left = k.left;
                else if (c.firstColumn != r.firstColumn && k.right != 255) left = k.right;
                if (c.endColumn != columnCount_) right = 0;
                // A right count is stored only at the grid's own edge or on a cell that is not
                // single.
                if (c.endColumn == r.endColumn && k.right != 255 && (rightAtEdge || !cell.IsSingle())) right = k.right;
                // The frame comes last and so overrides the counts chosen above. Its left side is
                // set here only when the range starts at the grid's first column.
                if (frame) {
                    if (r.firstColumn == 0 && c.firstColumn == 0) left = static_cast<std::uint16_t>(n);
                    if (c.endColumn == r.endColumn) right = static_cast<std::uint16_t>(n);
                }
            } else if (c.firstRow >= r.firstRow && c.endRow <= r.endRow) {
                // Neighbours in the selected rows share the outer boundaries of the range. A cell
                // ending at its left side is changed only if it is not single; a cell starting at
                // its right side carries that boundary as its left count.
                if (!cell.IsSingle() && k.left != 255 && c.endColumn == r.firstColumn) {
                    right = k.left;
                } else if (k.right != 255 && c.firstColumn == r.endColumn) {
                    left = k.right;
                }
            }
            cell.SetLeftRuleCount(left, false);
            cell.SetRightRuleCount(right, false);
        }
        auto lines = [&](int boundary, int count) {
            // Columns are passed one-based and inclusive, so the half-open 1..3 becomes 2..3.
            // Boundary 0 lies above the first row and boundary n below row n.
            separators_.TrimRules(boundary, r.firstColumn + 1, r.endColumn, count, columnCount_);
            separators_.AddRules(boundary, r.firstColumn + 1, r.endColumn, columnCount_, count, fullWidth, nullptr);
        };
        // The top count goes above every selected row and a bottom count then sets only the last
        // boundary. For rows 0..3, top 1 and bottom 2 give 1 at boundaries 0, 1 and 2, and 2 at
        // boundary 3. A bottom count alone goes below every row, at 1, 2 and 3.
        if (k.top != 255) {
            for (int b = r.firstRow; b < r.endRow; ++b) lines(b, k.top);
            if (k.bottom != 255) lines(r.endRow, k.bottom);
        } else if (k.bottom != 255) {
            for (int b = r.firstRow + 1; b <= r.endRow; ++b) lines(b, k.bottom);
        }
        if (frame) {
            // Done after the other counts, so that the frame decides the two outer boundaries.
            lines(r.firstRow, n);
            lines(r.endRow, n);
        }
        formats_.synchronised = false;
        break;
    }
    case kGridEditSplit: {
        for (int i = 1; i <= cells_.Count();) {
            GridCell* cell = cells_.CellAtIndex(i);
            // A copy, not a reference: the cell's range is changed below while the old one is
            // still needed to place the new cells.
            const CellRange c = cell->Range();
            if (cell->IsSingleColumn() || !inside(s, *cell)) {
                ++i;
                continue;
            }
            const int w = c.Columns();
            // The selection ends in this cell, so its end has to move on to the last of the cells
            // split off.
            const bool corner = end && c.endColumn == s.endColumn && c.endRow == s.endRow;
            CellRange kept = c;
            // The cell keeps its content, its rows and its first column; the new cells start
            // empty. A cell on columns 1..4 becomes 1..2, followed by 2..3 and 3..4.
            kept.endColumn = static_cast<std::uint16_t>(c.firstColumn + 1);
            cell->SetRange(kept);
            GridCell* last = nullptr;
            for (int k = 1; k < w; ++k) {
                auto fresh = NewCell(0, NewCellContent());
                CellRange place = c;
                place.firstColumn = static_cast<std::uint16_t>(c.firstColumn + k);
                place.endColumn = static_cast<std::uint16_t>(c.firstColumn + k + 1);
                fresh->SetRange(place);
                fresh->SetLeftRuleCount(formats_.RuleCount(place.firstColumn), false);
                fresh->SetRightRuleCount(place.endColumn == columnCount_ ? formats_.RuleCount(columnCount_) : 0, false);
                last = fresh.get();
                cells_.Insert(std::move(fresh), 1);
            }
            // The right side is now an inner boundary, drawn by the left count of the first new
            // cell.
            cell->SetRightRuleCount(0, false);
            if (corner && last) PlacePosition(end, cells_.IndexOf(last), 2);
            // Steps over the cell and its w - 1 new neighbours. No sort follows in this case, so
            // the new cells must already have been inserted in row order.
            i += w;
        }
        break;
    }
    case kGridEditMerge: {
        // The re-packing of the rows outside the selection cannot always
        // keep cells apart (cells spanning rows there); such a merge is
        // refused and the grid given back as it was.
        GridCellList savedCells;
        // The contents are copied too, because the merge moves children out of the cells. Whatever
        // the merge changes has to be among these saved values, or a refused merge could not be
        // undone.
        savedCells.CopyFrom(cells_, context);
        const ColumnFormatList savedFormats = formats_;
        const RowSeparatorList savedSeparators = separators_;
        const std::uint16_t savedColumns = columnCount_;
        std::unique_ptr<AttrChain> savedStart(start ? start->Clone() : nullptr);
        std::unique_ptr<AttrChain> savedEnd(end ? end->Clone() : nullptr);
        const bool fullHeight = s.firstRow == 0 && s.endRow == rowCount_;
        const int w = s.Columns();
        int d = 0;
        bool removing = false;
        if (fullHeight) {
            // Every row is selected, so each merged row needs one column and the other w - 1
            // columns disappear.
            d = -(w - 1);
            removing = d != 0;
        } else {
            // Otherwise only the columns that no unselected row needs can go. m is the highest
            // number of cells such a row has within the selected columns, less one. With w 3 and
            // at most 2 cells, m is 1 and d is -1; with 3 cells somewhere, m is 2 and no column
            // goes. This count relies on the row-major order of the cells.
            int m = -1;
            int row = -1;
            int n = 0;
            auto finish = [&]() {
                if (row >= 0 && (row < s.firstRow || row >= s.endRow)) m = std::max(m, n - 1);
            };
            for (const auto& cell : cells_) {
                const CellRange& c = cell->Range();
                if (c.firstRow != row) {
                    finish();
                    row = c.firstRow;
                    n = 0;
                }
                if (c.firstColumn >= s.firstColumn && c.endColumn <= s.endColumn) ++n;
                if (m > w - 1) break;
            }
            // The last row has no following row to close it, so it is counted here.
            finish();
            if (m >= 0 && m < w - 1) {
                d = -(w - 1 - m);
                removing = true;
            }
        }
        // Cells are merged within each row, not across rows: each selected row has its own head
        // cell, which takes the contents of the others. The row-major order brings the head up
        // before the cells that are appended to it.
        std::vector<GridCell*> firsts(static_cast<std::size_t>(s.Rows()), nullptr);
        int offset = 0;
        int groupRow = -1;
        std::vector<const GridCell*> doomed;
        GridCell* caretCell = nullptr;
        for (int i = 1; i <= cells_.Count(); ++i) {
            GridCell* cell = cells_.CellAtIndex(i);
            CellRange c = cell->Range();
            if (s.Contains(c) && c.firstColumn == s.firstColumn) {
                firsts[static_cast<std::size_t>(c.firstRow - s.firstRow)] = cell;
                // The head reaches to the selection's end as it will be once the columns are gone,
                // d being zero or negative.
                c.endColumn = static_cast<std::uint16_t>(s.endColumn + d);
                cell->SetRange(c);
                if (c.firstRow == s.firstRow) caretCell = cell;
                continue;
            }
            if (s.Contains(c)) {
                GridCell* head = firsts[static_cast<std::size_t>(c.firstRow - s.firstRow)];
                if (head) {
                    AppendCellContent(head->Content(), cell->Content(), context);
                    // The merged cell ends where the last cell of the row ended, so it takes that
                    // cell's right count.
                    if (c.endColumn == s.endColumn) head->SetRightRuleCount(cell->RightRuleCount(), true);
                }
                doomed.push_back(cell);
                continue;
            }
            if (removing) {
                if (c.firstColumn >= s.endColumn) {
                    c.Shift(d, 0);
                } else if (!fullHeight && !(c.Columns() == 1 && (c.firstColumn < s.firstColumn || c.firstColumn >= s.endColumn))) {
                    // Single-column cells left of the selection need no change. The others in
                    // unselected rows are packed anew, with offset counting the columns already
                    // used in the current row.
                    if (c.endRow != groupRow) {
                        groupRow = c.endRow;
                        offset = 0;
                    }
                    if (c.firstColumn < s.firstColumn) {
                        // A cell ending before the selection stays, one reaching over all of it
                        // loses the removed columns, and one ending inside it is cut back to its
                        // start.
                        if (c.endColumn <= s.firstColumn) {
                        } else if (c.endColumn >= s.endColumn) {
                            c.endColumn = static_cast<std::uint16_t>(c.endColumn + d);
                        } else {
                            c.endColumn = s.firstColumn;
                        }
                    } else if (c.endColumn <= s.endColumn) {
                        // Inner cells shrink to one column and the cell at the selection's end
                        // takes the rest. For a selection of 1..4 with d -1, cells on 1..3 and
                        // 3..4 become 1..2 and 2..3.
                        const bool before = c.endColumn < s.endColumn;
                        c.firstColumn = static_cast<std::uint16_t>(s.firstColumn + offset);
                        c.endColumn = static_cast<std::uint16_t>(before ? c.firstColumn + 1 : s.endColumn + d);
                        offset = c.endColumn - s.firstColumn;
                    } else {
                        c.firstColumn = static_cast<std::uint16_t>(s.firstColumn + offset);
                        c.endColumn = static_cast<std::uint16_t>(c.endColumn + d);
                    }
                } else if (fullHeight && c.firstColumn < s.firstColumn && c.endColumn >= s.endColumn) {
                    c.endColumn = static_cast<std::uint16_t>(c.endColumn + d);
                }
                cell->SetRange(c);
            }
        }
        cells_.RemoveCells(doomed);
        if (start && caretCell) {
            // Looked up after the removal, so that the index counts only the cells that remain.
            PlacePosition(start, cells_.IndexOf(caretCell), 1);
            CopyPosition(end, start);
        }
        if (removing) {
            const std::int32_t edge = VerticalPosition();
            // The first selected column survives with its format; the columns taken out start
            // right after it.
            formats_.InsertOrDelete(s.firstColumn + 1, d, 0);
            columnCount_ = static_cast<std::uint16_t>(columnCount_ + d);
            SetVerticalPosition(edge);
            separators_.ShiftColumns(s.firstColumn + 1, d, columnCount_);
        }
        cells_.SortRowMajor();
        formats_.synchronised = false;
        if (!CheckInvariants().empty()) {
            cells_.Swap(savedCells);
            formats_ = savedFormats;
            separators_ = savedSeparators;
            columnCount_ = savedColumns;
            if (start && savedStart) CopyPosition(start, savedStart.get());
            if (end && savedEnd) CopyPosition(end, savedEnd.get());
            result = 0;
        }
        break;
    }
    case kGridEditWidth: {
        TextString width;
        // A missing or an empty text passes null to the cells instead of a width.
        const bool given = request.GetTextString(8, width) && !width.IsEmpty();
        for (const auto& cell : cells_)
            if (inside(r, *cell)) cell->SetParagraphWidth(given ? width.c_str() : nullptr, false);
        const int last = CellIndexAt(r.endColumn - 1, r.endRow - 1);
        const int firstCell = CellIndexAt(r.firstColumn, r.firstRow);
        // The end moves only to a cell that closes the rectangle exactly. If the corner cell
        // sticks out, or there is no end position, the start goes to the first cell instead.
        if (end && last && cells_.CellAtIndex(last)->Range().endColumn == r.endColumn &&
            cells_.CellAtIndex(last)->Range().endRow == r.endRow) {
            PlacePosition(end, last, 2);
        } else if (start && firstCell) {
            PlacePosition(start, firstCell, 1);
        }
        formats_.synchronised = false;
        break;
    }
    case kGridEditDeleteColumns: {
        if (s.firstColumn == 0 && s.endColumn == columnCount_) {
            // Deleting every column would leave no grid. Nothing is changed, and this code also
            // skips both closing steps after the switch.
            result = 0x80;
            break;
        }
        // Negative, the change in columns: a selection of 1..3 gives -2.
        const int n = s.firstColumn - s.endColumn;
        // The band covers all rows, since a column can only go as a whole; the selected rows play
        // no part.
        const CellRange band{s.firstColumn, 0, s.endColumn, rowCount_};
        std::vector<const GridCell*> doomed;
        for (const auto& owned : cells_) {
            GridCell* cell = owned.get();
            CellRange c = cell->Range();
            if (band.Contains(c)) {
                doomed.push_back(cell);
                continue;
            }
            // The same adjustment as in DeleteLines. For the band 1..3, a cell on 2..5 becomes
            // 1..3, one on 0..4 becomes 0..2 and one on 0..2 becomes 0..1.
            if (c.firstColumn >= band.endColumn) {
                c.Shift(n, 0);
            } else if (c.firstColumn >= band.firstColumn) {
                c.firstColumn = band.firstColumn;
                c.endColumn = static_cast<std::uint16_t>(c.endColumn + n);
            } else if (c.endColumn >= band.endColumn) {
                c.endColumn = static_cast<std::uint16_t>(c.endColumn + n);
            } else if (c.endColumn > band.firstColumn) {
                c.endColumn = band.firstColumn;
            }
            cell->SetRange(c);
        }
        cells_.RemoveCells(doomed);
        const std::int32_t edge = VerticalPosition();
        formats_.InsertOrDelete(band.firstColumn, n, 0);
        columnCount_ = static_cast<std::uint16_t>(columnCount_ + n);
        SetVerticalPosition(edge);
        separators_.ShiftColumns(band.firstColumn, n, columnCount_);
        cells_.SortRowMajor();
        formats_.synchronised = false;
        if (start) {
            PlacePosition(start, 1, 1);
            CopyPosition(end, start);
        }
        break;
    }
    default: result = 0; break;
    }
    if (result != 0 && result != 0x80) SetRecordValueTree(0, 0, true);
    // The cases above only clear the synchronised flag; the formats are brought up to date here,
    // after a refused edit as well.
    if (result != 0x80) SyncColumnFormats();
    return result;
}

// ---- Deletes across a border ---------------------------------------------------------------

std::uint16_t GridNode::JoinCells(std::int32_t code, DocumentContext* context, AttrChain* position, std::unique_ptr<Element>* out,
                                  AttrChain** outPosition)
{
    // Without a position the grid is to be dissolved, which works only if no cell but the first
    // has content. That content then passes to out with the result 32; otherwise the result is 0
    // and nothing changes.
    if (!position) {
        GridCell* first = cells_.CellAtIndex(1);
        if (!first || first->IsEmpty()) return 0;
        for (int i = 2; i <= cells_.Count(); ++i)
            if (!cells_.CellAtIndex(i)->IsEmpty()) return 0;
        std::unique_ptr<Element> content = first->SetContent(nullptr);
        if (outPosition) *outPosition = content->CreatePosition(code == 6 ? 1 : 2, 0, 0);
        content->SetRecordValueTree(0, 0, true);
        if (out) *out = std::move(content);
        cells_.RemoveAt(1);
        return 32;
    }
    if (cells_.Count() <= 1) return 0;
    // Two cells are joined by deleting the line of the second, which fits only a grid of one row
    // or one column. A larger grid answers 1 unchanged.
    if (rowCount_ > 1 && columnCount_ > 1) return 1;
    const int lines = std::max<int>(rowCount_, columnCount_);
    if (lines == 2 && !KeepsSingleCell() && IsEmpty()) return 0;
    const int index = position->Index();
    int a = index, b = index + 1;
    // Code 8 joins with the cell before, other codes with the cell after: from cell 3 that is the
    // pair 2 and 3, or 3 and 4. Cell b is the one that goes.
    if (code == 8) {
        a = index - 1;
        b = index;
    }
    if (a < 1 || b > cells_.Count()) return 1;
    GridCell* one = cells_.CellAtIndex(a);
    GridCell* two = cells_.CellAtIndex(b);
    int caretWhere = 2;
    if (two->IsEmpty()) {
        caretWhere = 2;
    } else if (one->IsEmpty()) {
        // The content moves over whole, and the second cell gets a new empty one in exchange, as
        // its line is about to be deleted. The caret goes to the front, where the empty cell was.
        one->SetContent(two->SetContent(NewCellContent()));
        caretWhere = 1;
    } else {
        // The caret goes where the two contents meet.
        const int meet = one->Content()->ChildCount();
        AppendCellContent(one->Content(), two->Content(), context);
        PlacePosition(position, a, 2);
        position->Next()->SetIndex(meet);
        caretWhere = 0;
    }
    if (caretWhere != 0) PlacePosition(position, a, caretWhere);
    const CellRange gone = two->Range();
    const bool column = columnCount_ == 1;
    AttrChain* keep = position->Next() ? position->Next()->Clone() : nullptr;
    // In a one-column grid the line to delete is a row, otherwise a column; the + 1 turns the
    // zero-based range into the one-based line.
    const bool kept = DeleteLines(!column, (column ? gone.firstRow : gone.firstColumn) + 1, 1, context);
    // DeleteLines moved the caret to cell 1; it goes back to the joined cell.
    position->SetIndex(std::min(a, cells_.Count()));
    position->SetNext(keep);
    if (!kept && cells_.CellAtIndex(1) && !cells_.CellAtIndex(1)->IsEmpty()) {
        std::unique_ptr<Element> content = cells_.CellAtIndex(1)->SetContent(nullptr);
        // The inner part of the position goes along with the content, since the grid level above
        // it no longer applies.
        if (outPosition) *outPosition = position->TakeNext();
        content->SetRecordValueTree(0, 0, true);
        if (out) *out = std::move(content);
        cells_.RemoveAt(1);
        return 32;
    }
    return 1;
}

// Moves within a row only. The cells are in row order, so a next cell starting at column 0, or a
// previous one ending at the last column, belongs to another row: false, with the position
// untouched. Direction 2 goes forward and other values go back.
bool GridNode::MoveAcrossParts(AttrChain* position, std::int32_t direction)
{
    if (!position) return false;
    const int index = position->Index();
    if (direction == 2) {
        GridCell* next = cells_.CellAtIndex(index + 1);
        if (!next || next->Range().firstColumn == 0) return false;
        PlacePosition(position, index + 1, 1);
        return true;
    }
    GridCell* previous = cells_.CellAtIndex(index - 1);
    if (!previous || previous->Range().endColumn == columnCount_) return false;
    PlacePosition(position, index - 1, 2);
    return true;
}

// ---- Range edits ------------------------------------------------------------------------------

Element* GridNode::CellAt(int index, bool create)
{
    GridCell* cell = cells_.CellAtIndex(index);
    if (!cell) return nullptr;
    // An existing cell without content is filled only on request; an index without a cell gives
    // null either way.
    if (!cell->HasContent() && create) cell->SetContent(NewCellContent());
    return cell->Content();
}

bool GridNode::PasteCells(const GridNode& source, const CellRange& range, DocumentContext* context)
{
    // The rectangle must have the source's size and must not cut a cell.
    if (range.Columns() != source.ColumnCount() || range.Rows() != source.RowCount() || range.endColumn > columnCount_ ||
        range.endRow > rowCount_)
        return false;
    for (const auto& cell : cells_) {
        const CellRange& c = cell->Range();
        const bool overlaps = c.firstColumn < range.endColumn && c.endColumn > range.firstColumn && c.firstRow < range.endRow &&
                              c.endRow > range.firstRow;
        // Touching is not overlapping: for columns 1..3 a cell on 0..1 is fine, while one on 0..2
        // in the same rows would be cut and stops the paste. All checks run before the first cell
        // is removed.
        if (overlaps && !range.Contains(c)) return false;
    }
    std::vector<const GridCell*> doomed;
    for (const auto& cell : cells_)
        if (range.Contains(cell->Range())) doomed.push_back(cell.get());
    cells_.RemoveCells(doomed);
    for (const auto& cell : source.Cells()) {
        std::unique_ptr<GridCell> copy = cell->Clone(context);
        // The contents take this grid's kind of list.
        std::unique_ptr<Element> fresh = NewCellContent();
        // A list of another kind is not pasted itself; its children move into a list of the kind
        // this grid makes.
        if (copy->Content() && fresh && copy->Content()->Kind() != fresh->Kind()) {
            AppendCellContent(fresh.get(), copy->Content(), context);
            copy->SetContent(std::move(fresh));
        } else if (!copy->Content()) {
            copy->SetContent(std::move(fresh));
        }
        CellRange r = copy->Range();
        // The copies still have their places in the source: a cell on column 0..1 pasted at column
        // 2 lands on 2..3.
        r.Shift(range.firstColumn, range.firstRow);
        copy->SetRange(r);
        cells_.Insert(std::move(copy), 0);
    }
    cells_.SortRowMajor();
    formats_.synchronised = false;
    SetRecordValueTree(0, 0, true);
    return true;
}

bool GridNode::MoveVertically(AttrChain* position, bool up, TextDrawState* state)
{
    GridCell* cell = cells_.CellAtIndex(position ? position->Index() : 0);
    if (!cell) return false;
    const CellRange& r = cell->Range();
    // endRow is exclusive, so it is already the row below, even for a cell spanning several rows.
    const int row = up ? r.firstRow - 1 : r.endRow;
    if (row < 0 || row >= rowCount_) return false;
    const DeviceKey key = state ? state->Key() : 0;
    // With a layout the caret keeps its horizontal place; without one the move goes by column
    // number further down.
    if (const GridLayoutRecord* record = state ? LayoutRecord(key) : nullptr) {
        // The caret's x in the grid, and its distance from the left edge of
        // the cell's columns, which picks the neighbour.
        std::int32_t x = CellContentOrigin(key, position->Index()).x;
        if (Element* content = PeekChild(position->Index()); content && position->Next()) {
            OffsetPair inner;
            content->RangeOffset(inner, state, nullptr, position->Next());
            x += inner.first;
        }
        const int target = NeighbourInDirection(position->Index(), up ? 1 : 3, x - record->X(r.firstColumn), key);
        if (!target) return false;
        // The caret's x measured from the target's content: x 120 with the content at 100 gives
        // 20, a point to look up. At 130 it gives -10, which puts the caret at the front; beyond
        // the content's width it goes to the end.
        const std::int32_t carried = x - CellContentOrigin(key, target).x;
        Element* content = CellAt(target, true);
        AttrChain* inner = nullptr;
        if (content && carried >= 0 && !content->IsEmpty() && carried <= content->RecordValue(key)) {
            HitPoint point{carried, 0};
            std::int32_t passed = 0;
            inner = content->PositionFromPoint(point, nullptr, state, 0, 0, passed, nullptr);
        }
        if (!inner && content) inner = content->CreatePosition(carried < 0 || content->IsEmpty() ? 1 : 2, 0, 0);
        position->SetNode(this);
        position->SetIndex(target);
        position->SetNext(inner);
        return true;
    }
    const int index = CellIndexAt(r.firstColumn, row);
    if (!index) return false;
    // Moving up enters the cell at its end, moving down at its front.
    PlacePosition(position, index, up ? 2 : 1);
    return true;
}

std::uint16_t GridNode::BreakLine(DocumentContext* context, AttrChain* caret, int maxRows, int maxColumns)
{
    if (!caret || !caret->Next()) return 0;
    const int c = caret->Index();
    GridCell* cell = cells_.CellAtIndex(c);
    if (!cell || !cell->Content()) return 0;
    // Divides the cell's content at the caret and leaves the cell without content, so the caller
    // has to set one half back. With the caret at the very front there is nothing to split: the
    // whole content becomes the tail and the head is a new empty list.
    auto cut = [&](std::unique_ptr<Element>& head, std::unique_ptr<Element>& tail) {
        AttrChain* p = caret->Next();
        if (p->Index() == 0 && !p->Next()) {
            head = NewCellContent();
            tail = cell->SetContent(nullptr);
        } else {
            tail = cell->Content()->SplitOff(p, context, 3);
            if (!tail) tail = NewCellContent();
            head = cell->SetContent(nullptr);
        }
    };
    if (rowCount_ == 1 || columnCount_ == 1) {
        // A one-column grid (also 1x1) grows by a row, a one-row grid by a
        // column, each within its limit.
        const bool columns = columnCount_ != 1;
        // Checked before the cut, so that a refusal leaves the content in one piece.
        if (columns ? columnCount_ >= maxColumns : rowCount_ >= maxRows) {
            ShowAlert(AlertInfo, alertid::kMatrixTooLarge, maxRows, maxColumns);
            return 0;
        }
        std::unique_ptr<Element> head, tail;
        cut(head, tail);
        head->SetRecordValueTree(0, 0, true);
        // The head goes back before the insertion, so that the cell is complete while the lines
        // change.
        cell->SetContent(std::move(head));
        // The new line goes right after the caret's cell (after all the
        // lines it spans).
        const CellRange here = cell->Range();
        const int after = columns ? here.endColumn : here.endRow;
        const int next = InsertLines(columns, after + 1, 1, context)
                             ? CellIndexAt(columns ? after : here.firstColumn, columns ? here.firstRow : after)
                             : 0;
        GridCell* opened = cells_.CellAtIndex(next);
        if (!opened) {
            // Nothing opened: the halves join again.
            AppendCellContent(cell->Content(), tail.get(), context);
            return 0;
        }
        tail->SetRecordValueTree(0, 0, true);
        // Replaces the empty content that InsertLines gave the new cell.
        opened->SetContent(std::move(tail));
        PlacePosition(caret, next, 1);
        formats_.synchronised = false;
        return 1;
    }
    // With several rows and columns a new line would open a cell in every other column or row too.
    // A matrix instead puts the two halves into a stack inside the caret's cell.
    if (Kind() != kKindMatrix) return 0;
    std::unique_ptr<Element> head, tail;
    cut(head, tail);
    const std::int32_t alignment = EffectiveAlignment(*cell);
    std::unique_ptr<GridNode> stack = MakeStack(std::move(head), std::move(tail), alignment, context);
    std::unique_ptr<Element> content = NewCellContent();
    GridNode* made = stack.get();
    if (!stack || !content->InsertChild(stack.get(), 1, context)) return 0;
    // Released only once the content has accepted the stack, which then belongs to the content;
    // made still points to it for the caret.
    stack.release();
    cell->SetContent(std::move(content));
    AttrChain* p = caret->Next();
    p->SetNode(cell->Content());
    p->SetIndex(1);
    p->SetNext(made->CreatePosition(1, 0, 0));
    SetRecordValueTree(0, 0, false);
    return 1;
}

std::unique_ptr<GridNode> GridNode::MakeStack(std::unique_ptr<Element>, std::unique_ptr<Element>, std::int32_t, DocumentContext*)
{
    return nullptr;
}
