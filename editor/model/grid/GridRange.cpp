// Selections in a grid: their length, the classification of a position
// against them, their widening to whole cells, position offsets, a list put
// over them (deleting, clearing or filling cells) and the neighbour search
// of the caret's vertical movement.
#include <algorithm>

#include "AttrChain.h"
#include "ClipRecord.h"
#include "TextDrawState.h"
#include "grid/GridNode.h"

namespace {

// Both ranges are half-open, so cells that merely touch do not count: columns 0 to 2 against 2 to
// 3 fail on endColumn > firstColumn, 2 > 2. A cell that lies only partly in the other range does
// count, unlike with the Contains tests further down.
bool Overlaps(const CellRange& a, const CellRange& b)
{
    return a.firstColumn < b.endColumn && a.endColumn > b.firstColumn && a.firstRow < b.endRow && a.endRow > b.firstRow;
}

// A grid-level position over a content's own position.
AttrChain* Wrap(Element* grid, int index, AttrChain* inner)
{
    auto* level = new AttrChain(grid, index);
    if (inner) level->SetNext(inner);
    return level;
}

}  // namespace

// With both bounds in one cell the content counts its own stops and the grid adds one for its
// level. A missing bound takes the same way as bounds in different cells.
std::int32_t GridNode::RangeItemCount(AttrChain* start, AttrChain* end)
{
    if (start && end && start->Index() == end->Index()) {
        Element* content = PeekChild(start->Index());
        return content ? content->RangeItemCount(start->Next(), end->Next()) + 1 : 0;
    }
    // Across cells: the longest cell counts, and at least two stops.
    std::int32_t longest = 2;
    for (const auto& cell : cells_) {
        // Empty cells are passed over before their content is dereferenced. If the others count 1
        // and 4 stops, the answer is 5; if none counts more than 1, the initial 2 stands.
        if (cell->IsEmpty()) continue;
        longest = std::max(longest, cell->Content()->RangeItemCount(nullptr, nullptr) + 1);
    }
    return longest;
}

// Without bounds the answer is 64 even for a null position, because that test comes first.
// Otherwise 0 means outside, 64 means touched by a selection across cells, and a selection within
// one cell gives either a pair of edge bits or the content's own answer.
std::uint32_t GridNode::ClassifyPosition(AttrChain* position, AttrChain* start, AttrChain* end)
{
    if (!start && !end) return 64;
    if (!position) return 0;
    const int n = cells_.Count();
    // An absent bound becomes -1 or n + 1, values no cell index has, so that it cannot pass for a
    // bound in the same cell as the other one.
    const int a = start ? start->Index() : -1;
    const int b = end ? end->Index() : n + 1;
    if (a == b) {
        if (position->Index() != a) return 0;
        if (!position->Next()) {
            // The position stops at the grid level, so the bits tell which bounds stop there too.
            // A start without a deeper level and an end with one give 2 | 0x20, that is 34.
            std::uint32_t bits = (start && !start->Next()) ? 2 : 4;
            bits |= (end && !end->Next()) ? 0x10 : 0x20;
            return bits;
        }
        Element* content = PeekChild(a);
        return content ? content->ClassifyPosition(position->Next(), start ? start->Next() : nullptr, end ? end->Next() : nullptr) : 0;
    }
    const GridCell* mine = cells_.CellAtIndex(position->Index());
    if (!mine) return 0;
    CellRange s;
    if (start && end) {
        s = RangeOfPositions(start, end);
    } else {
        // An open bound reaches the grid's first or last cell.
        const GridCell* from = cells_.CellAtIndex(start ? start->Index() : 1);
        const GridCell* to = cells_.CellAtIndex(end ? end->Index() : n);
        // An index without a cell, or a grid without cells, leaves no rectangle to test against.
        if (!from || !to) return 0;
        s = from->Range();
        s.Unite(to->Range());
    }
    return Overlaps(mine->Range(), s) ? 64 : 0;
}

// Widens the two positions in place and answers whether a normalized range came out of it. Within
// one cell the content decides; across cells the positions move to the first and last cell the
// rectangle touches.
bool GridNode::NormalizeRange(PositionRange& range)
{
    AttrChain* first = range.start;
    AttrChain* second = range.end;
    if (!first || !second) return false;
    if (first->Index() == second->Index()) {
        Element* content = PeekChild(first->Index());
        if (!content || !first->Next() || !second->Next()) return false;
        // The deeper levels are detached from both positions while the content works on them, as
        // it may put other chains into the inner range. They are hung back whatever the answer is;
        // without that both positions would lose their place inside the cell.
        PositionRange inner{first->TakeNext(), second->TakeNext(), range.mode};
        const bool ok = content->NormalizeRange(inner);
        first->SetNext(inner.start);
        second->SetNext(inner.end);
        return ok;
    }
    if (!cells_.CellAtIndex(first->Index()) || !cells_.CellAtIndex(second->Index())) return false;
    const CellRange s = RangeOfPositions(first, second);
    int lowest = 0;
    int highest = 0;
    // Collects the lowest and highest cell index that overlaps the rectangle. If it covers cells
    // 1, 2, 4 and 5, the positions go to 1 and 5, even when the selection was made from 2 to 4.
    for (int i = 1; i <= cells_.Count(); ++i) {
        if (!Overlaps(cells_.CellAtIndex(i)->Range(), s)) continue;
        if (!lowest) lowest = i;
        highest = i;
    }
    // The old inner levels go before the test for the whole grid, so a selection of everything
    // answers false but is still left at the grid level.
    first->DropNext();
    second->DropNext();
    if (s == WholeRange() || !lowest) return false;
    PlacePosition(first, lowest, 1);
    PlacePosition(second, highest, 2);
    return true;
}

// Gives the distance from start to end, x to the right and y upwards. A missing start stands for
// the grid's origin and a missing end for the right edge on the baseline. Without a layout record
// for the device the offset stays zero.
void GridNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    out = OffsetPair{};
    const DeviceKey key = state ? state->Key() : 0;
    const GridLayoutRecord* record = LayoutRecord(key);
    if (!record || (!start && !end)) return;
    // The point of a position from the grid's origin (y upwards; the cell
    // origins run downwards from the baseline).
    auto point = [&](AttrChain* position) {
        const DrawPoint origin = CellContentOrigin(key, position->Index());
        DrawPoint at{origin.x, -origin.y};
        if (Element* content = PeekChild(position->Index()); content && position->Next()) {
            OffsetPair inner;
            // The null start makes the content measure from its own origin, so its offset can be
            // added to the cell's. The same convention holds at every grid nested inside.
            content->RangeOffset(inner, state, nullptr, position->Next());
            at.x += inner.first;
            at.y += inner.second;
        }
        return at;
    };
    if (start && end && start->Index() == end->Index()) {
        if (Element* content = PeekChild(start->Index())) content->RangeOffset(out, state, start->Next(), end->Next());
        return;
    }
    if (!start) {
        const DrawPoint p = point(end);
        out = OffsetPair{p.x, p.y};
        return;
    }
    const DrawPoint p = point(start);
    if (!end) {
        // With a width of 300 and a start at (120, -40) this gives (180, 40): on to the right edge
        // and back up to the baseline.
        out = OffsetPair{record->extent.width - p.x, -p.y};
        return;
    }
    const DrawPoint q = point(end);
    out = OffsetPair{q.x - p.x, q.y - p.y};
}

// Answers false if a bound, the list or a bound's cell is missing, or if the content of a single
// cell declines. Across cells the kind of the list decides between deleting and filling, and the
// rectangle is taken once, before any cell changes.
bool GridNode::ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                            DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    if (!start || !end || !content || !*content) return false;
    // The steps below dereference cells by these indices, so both must exist before anything is
    // altered.
    if (!cells_.CellAtIndex(start->Index()) || !cells_.CellAtIndex(end->Index())) return false;
    // 1. Within one cell: the cell's content does it.
    if (start->Index() == end->Index()) {
        Element* inner = PeekChild(start->Index());
        if (!inner) return false;
        const bool done = inner->ApplyToRange(start->Next(), end->Next(), flags, content, mode, context, drawState, clipRecord);
        if (done) {
            SetRecordValueTree(0, 0, false);
            // The content records positions that start at its own level. A grid level is put over
            // them so that they can be followed from this grid; a start that already belongs to
            // this grid is left as it is, or it would get the level twice.
            if (clipRecord && clipRecord->start && clipRecord->start->Node() != this) {
                clipRecord->start = Wrap(this, start->Index(), clipRecord->start);
                if (clipRecord->end) clipRecord->end = Wrap(this, end->Index(), clipRecord->end);
            }
        }
        return done;
    }
    const CellRange s = RangeOfPositions(start, end);
    Element* list = *content;
    // 2. Deleting: whole rows or columns go, other selections are cleared.
    if (list->Kind() == kKindUndoList) {
        const bool allColumns = s.firstColumn == 0 && s.endColumn == columnCount_;
        const bool allRows = s.firstRow == 0 && s.endRow == rowCount_;
        if (allColumns && s.Rows() < rowCount_) {
            DeleteLines(false, s.firstRow + 1, s.Rows(), context, start, end);
            SetRecordValueTree(0, 0, true);
        } else if (allRows && s.Columns() < columnCount_) {
            DeleteLines(true, s.firstColumn + 1, s.Columns(), context, start, end);
            SetRecordValueTree(0, 0, true);
        } else {
            // Every cell (no line may go, or none is whole): emptied.
            ClearCells(s, context);
            // The bounds may still carry levels into content that has just been cleared, so each
            // one whose cell lies in the rectangle is placed anew at the start of that cell.
            for (AttrChain* p : {start, end}) {
                if (GridCell* cell = cells_.CellAtIndex(p->Index()); cell && s.Contains(cell->Range())) PlacePosition(p, p->Index(), 1);
            }
        }
        // Here the list is neither destroyed nor set to null, whereas the two branches below use
        // it up.
        return true;
    }
    // 3. Only a group is put into cells.
    if (!list->IsGroupKind()) {
        // A list of another kind is used up without touching a cell, and the call still counts as
        // handled.
        list->Destroy(1);
        *content = nullptr;
        return true;
    }
    // 4. Every selected cell gets a copy of the group for all its content.
    for (int i = 1; i <= cells_.Count(); ++i) {
        GridCell* cell = cells_.CellAtIndex(i);
        // Only cells lying wholly in the rectangle are filled; one that reaches beyond it keeps
        // its content.
        if (!s.Contains(cell->Range())) continue;
        Element* inner = CellAt(i, true);
        if (!inner) continue;
        // The whole content, at its own level.
        AttrChain* from = new AttrChain(inner, 0);
        AttrChain* to = new AttrChain(inner, inner->ChildCount());
        // Each cell gets its own clone, since the content may keep the elements or set the pointer
        // to null. What is left in raw afterwards is still owned here and is destroyed. The clip
        // record is withheld, so the single cells write nothing into it.
        std::unique_ptr<Element> copy = list->Clone(context);
        Element* raw = copy.release();
        if (raw && from && to) inner->ApplyToRange(from, to, flags, &raw, mode, context, drawState, nullptr);
        if (raw) raw->Destroy(1);
        // The caller's bound takes over the position inside its cell. Setting the local pointer to
        // null keeps the delete below from freeing a chain now in use; for other cells the delete
        // releases both.
        if (start->Index() == i) {
            start->SetNext(from);
            from = nullptr;
        }
        if (end->Index() == i) {
            end->SetNext(to);
            to = nullptr;
        }
        delete from;
        delete to;
    }
    SetRecordValueTree(0, 0, false);
    // The cells hold only clones, so the original is released here and the caller's pointer
    // cleared.
    list->Destroy(1);
    *content = nullptr;
    return true;
}

// Directions are 0 left, 1 up, 2 right and 3 down, and 0 as an answer means no neighbour. The
// distance is measured in the units of the layout record; without a record each column counts as
// 1.
int GridNode::NeighbourInDirection(int index, int direction, std::int32_t distance, DeviceKey key) const
{
    const GridCell* cell = cells_.CellAtIndex(index);
    if (!cell) return 0;
    const CellRange& r = cell->Range();
    const GridLayoutRecord* record = LayoutRecord(key);
    auto width = [&](const GridCell* c) {
        return record ? record->X(c->Range().endColumn) - record->X(c->Range().firstColumn) : c->Range().Columns();
    };
    auto contentWidth = [&](const GridCell* c) -> std::int32_t {
        Extent e;
        if (c->Content()) c->Content()->GetExtent(e, key);
        return e.width;
    };
    const int n = cells_.Count();
    switch (direction) {
    case 0:
        if (r.firstColumn == 0) return 0;
        for (int i = index - 1; i >= 1; --i)
            if (cells_.CellAtIndex(i)->Range().endColumn == r.firstColumn) return i;
        return 0;
    case 2:
        if (r.endColumn >= columnCount_) return 0;
        // The next index is the usual right neighbour. If it does not begin at this cell's right
        // edge, that place is covered by a cell spanning down from an earlier row, which has a
        // lower index, hence the search backwards.
        if (index < n && cells_.CellAtIndex(index + 1)->Range().firstColumn == r.endColumn) return index + 1;
        for (int i = index - 1; i >= 1; --i)
            if (cells_.CellAtIndex(i)->Range().firstColumn == r.endColumn) return i;
        return 0;
    case 1: {
        if (r.firstRow == 0) return 0;
        for (int l = index - 1; l >= 1; --l) {
            const GridCell* above = cells_.CellAtIndex(l);
            if (!above->Range().StacksAbove(r)) continue;
            if (width(above) >= distance) return l;
            std::int32_t carried = width(above);
            for (int k = l + 1; k < index; ++k) {
                const GridCell* next = cells_.CellAtIndex(k);
                if (next->Range().endColumn > r.endColumn) break;
                if (width(next) + carried >= distance) return k;
                carried += contentWidth(next);
            }
        }
        return 0;
    }
    case 3: {
        if (r.endRow >= rowCount_) return 0;
        std::int32_t carried = 0;
        for (int v = index + 1; v <= n; ++v) {
            const GridCell* below = cells_.CellAtIndex(v);
            if (!r.StacksAbove(below->Range())) continue;
            // Widths add up from left to right until they reach the distance. Below a cell
            // spanning two columns of 100 and 80, a distance of 130 passes the first (100) and
            // takes the second (180). The test on endColumn gives the last cell underneath when
            // the distance lies further right still.
            if (width(below) + carried >= distance || below->Range().endColumn >= r.endColumn) return v;
            carried += width(below);
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- Position checks -------------------------------------------------------------------------------

std::int32_t GridNode::PartValueAt(AttrChain* position) { return position ? Element::PartValueAt(position) : 1; }

std::int32_t GridNode::RangePartValue(AttrChain* start, AttrChain* end)
{
    // No bounds, or bounds in two cells, answer 1 at once; one bound alone or two in the same cell
    // are left to the base class.
    if (!start && !end) return 1;
    if (start && end && start->Index() != end->Index()) return 1;
    return Element::RangePartValue(start, end);
}

// Compares two grids cell by cell at equal indices. The position arguments are not used: where a
// match lies inside a cell is not reported to the caller.
std::int32_t GridNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain*, AttrChain**,
                                   AttrChain**, DocumentContext* context)
{
    auto* other = dynamic_cast<GridNode*>(pattern);
    if (!other) return 0;
    const auto emptyContent = [](const GridCell* cell) { return !cell || !cell->Content() || cell->Content()->IsEmpty(); };
    const int count = cells_.Count();
    int filled = 0;
    for (int index = 1; index <= count; ++index) filled += emptyContent(Cell(index)) ? 0 : 1;
    if (filled == 0) return mode == 0 ? 2 : 0;
    // A grid with one filled cell lets that cell's content be matched
    // inside; otherwise every content must match as a whole.
    const std::int32_t cellMode = filled == 1 ? mode : 0;
    // With one filled cell a mode of 3 is passed on as 3; with two it becomes 0 for both.
    std::int32_t answer = 2;
    for (int index = 1; index <= count; ++index) {
        const GridCell* mine = Cell(index);
        const GridCell* wanted = other->Cell(index);
        const bool mineEmpty = emptyContent(mine), wantedEmpty = emptyContent(wanted);
        if (mineEmpty && wantedEmpty) continue;
        // Content facing an empty cell ends the comparison, while two empty cells say nothing and
        // are skipped.
        if (mineEmpty || wantedEmpty) return 0;
        AttrChain* start = nullptr;
        AttrChain* end = nullptr;
        answer = mine->Content()->FindPattern(wanted->Content(), cellMode, flags, nullptr, nullptr, &start, &end, context);
        // The content may have allocated positions for its match; they are released here, as only
        // the answer counts.
        delete start;
        delete end;
        if (answer == 0) return 0;
    }
    return answer;
}

bool GridNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                           PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    const DeviceKey key = state ? state->Key() : 0;
    const GridLayoutRecord* record = LayoutRecord(key);
    if (!record || !from || !to || from->Node() != this || to->Node() != this)
        return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    if (from->Index() == to->Index()) {
        Element* content = PeekChild(from->Index());
        if (!content) return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
        // The content's baseline, y upwards like the box.
        const DrawPoint at = CellContentOrigin(key, from->Index());
        const DrawPoint contentOrigin{origin.x, origin.y - at.y};
        // The cell content's full height and depth serve as the box first, so there is a usable
        // result when a position ends at the grid level. With deeper levels on both sides the
        // content then refines it. A baseline at 470 with height 20 and depth 5 gives 490 and 465.
        Extent extent;
        content->GetExtent(extent, key);
        out.top = contentOrigin.y + extent.height;
        out.bottom = contentOrigin.y - extent.depth;
        out.left = boxFrom;
        out.right = boxTo;
        out.point = contentOrigin;
        if (from->Next() && to->Next()) content->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, contentOrigin, out, state, a, b);
        return true;
    }
    // The grid's left edge lies the first position's offset before its x.
    OffsetPair lead;
    // Measured from the grid's origin to the first position: if that is 100 and boxFrom is 150,
    // the grid begins at 50.
    RangeOffset(lead, state, nullptr, from);
    const std::int32_t left = boxFrom - lead.first;
    // SelectionBox measures downwards: mirrored about the baseline.
    PositionBoxResult box;
    if (!SelectionBox(key, from, to, DrawPoint{left, -origin.y}, box))
        return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    // With a baseline at 500 upwards, SelectionBox is given -500. A row edge 60 above the baseline
    // comes back as -560 and turns into 560 here. Only y is mirrored; left and right pass
    // unchanged.
    out.top = -box.top;
    out.bottom = -box.bottom;
    out.left = box.left;
    out.right = box.right;
    out.point = DrawPoint{left, origin.y};
    return true;
}
