/*
 * Holds the behaviour that grid nodes share: reading cells from native text, writing them back,
 * editing, layout, drawing, and turning points into positions. The cells form one list in
 * row-major order that tiles the rectangle of columns by rows without gaps or overlaps, and cell
 * indices into it start at 1. Column formats and row separators are kept beside the cells; a
 * synchronised flag says whether the formats still describe them, edits clear it and writing
 * derives them again. PlaceOnLine lays the cells out into a record per device key, which drawing,
 * hit testing and cell origins then read, so it has to run before them. Derived kinds take part
 * through the virtual calls for margins, spacing, child style and cell contents.
 */
#include "grid/GridNode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "grid/GridText.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"

// ---- GridLayoutRecord ------------------------------------------------------------------

void GridLayoutRecord::Resize(int rowCount, int columnCount)
{
    rows = rowCount;
    columns = columnCount;
    // These are edges rather than cells, hence one more entry than columns or rows: 3 columns have
    // 4 x values. The row edges are heights above the grid's bottom, so entry 0 is the top and the
    // last entry the bottom.
    columnX.assign(static_cast<std::size_t>(columnCount + 1), 0);
    rowY.assign(static_cast<std::size_t>(rowCount + 1), 0);
    rowDepth.assign(static_cast<std::size_t>(rowCount), 0);
    leftDelimiterSpace = leftDelimiterGap = leftDelimiterHalf = 0;
    rightDelimiterSpace = rightDelimiterGap = rightDelimiterHalf = 0;
}

// The stored edges leave out the left fence, which is added here, so results count from the grid's
// own left edge. An index outside 0 to columns gives 0 instead of reading past the vector.
std::int32_t GridLayoutRecord::X(int i) const
{
    return i >= 0 && i <= columns ? columnX[static_cast<std::size_t>(i)] + leftDelimiterSpace : 0;
}

// Height of row boundary i above the grid's bottom. Row i lies between RowTop(i), its top, and
// RowTop(i + 1), its bottom.
std::int32_t GridLayoutRecord::RowTop(int i) const { return i >= 0 && i <= rows ? rowY[static_cast<std::size_t>(i)] : 0; }

// ---- Construction ----------------------------------------------------------------------------

GridNode::GridNode(std::int32_t kind, std::uint16_t argument) : Element(kind, argument) {}

GridNode::GridNode(const GridNode& source, DocumentContext* context)
    : Element(source), rowCount_(source.rowCount_), columnCount_(source.columnCount_), gridStyle_(source.gridStyle_),
      optionText_(source.optionText_), formats_(source.formats_), separators_(source.separators_)
{
    // The cells need the context for their copies, so they are filled in after the plain members.
    cells_.CopyFrom(source.cells_, context);
}

GridNode::~GridNode() = default;

// The record is sized to the present shape at once, so that X() and RowTop() find vectors of the
// right length even before the first layout.
std::unique_ptr<KeyedRecord> GridNode::NewRecord(DeviceKey key) const
{
    auto record = std::make_unique<GridLayoutRecord>(key);
    record->Resize(rowCount_, columnCount_);
    return record;
}

// Looks up without creating, so callers must expect null. The cast holds only while overrides of
// NewRecord return a GridLayoutRecord or a type derived from it.
GridLayoutRecord* GridNode::LayoutRecord(DeviceKey key) const { return static_cast<GridLayoutRecord*>(FindRecord(key)); }

// Replaces whatever the grid held with empty 1x1 cells. The order matters: the formats must exist
// before the cells take their alignment from them, and before SetVerticalPosition writes into the
// entry after the last column.
void GridNode::Setup(int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition, std::int32_t style, DocumentContext*)
{
    // Counts are stored in 16 bits and a grid never has fewer than one row and column, so a
    // request for 0 rows gives 1 and one for 40000 gives 32767.
    rows = std::clamp(rows, 1, 0x7FFF);
    columns = std::clamp(columns, 1, 0x7FFF);
    gridStyle_ = style;
    columnCount_ = static_cast<std::uint16_t>(columns);
    rowCount_ = static_cast<std::uint16_t>(rows);
    formats_.Init(columns, alignment);
    separators_.Init(rows);
    cells_.Clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto cell = NewCell(formats_.AlignmentType(c), NewCellContent());
            cell->SetRange(CellRange{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c + 1),
                                     static_cast<std::uint16_t>(r + 1)});
            cells_.Insert(std::move(cell), 0);
        }
    }
    SetVerticalPosition(verticalPosition);
    // The cells were just made from these formats, so a first write need not derive them again.
    formats_.synchronised = true;
}

// The grid's own vertical position lives in the extra format after the last column, at index
// columnCount_, so the formats must be initialised for this column count first. False means that
// nothing changed: there is no such entry, or it already holds the code.
bool GridNode::SetVerticalPosition(std::int32_t code)
{
    ColumnFormat* edge = formats_.At(columnCount_);
    if (!edge || edge->verticalAlign == code) return false;
    edge->verticalAlign = code;
    return true;
}

std::int32_t GridNode::VerticalPosition() const { return formats_.VerticalAlign(columnCount_); }

// The codes are the ones PlaceBaseline reads: 1 sets the grid on its first row's baseline, 3 on
// its last row's, 2 centres it. A letter other than b or t counts as centred.
std::int32_t GridNode::VerticalPositionOfLetter(char letter) { return letter == 'b' ? 3 : (letter == 't' ? 1 : 2); }

// ---- The grid's own operations (defaults) --------------------------------------------------

void GridNode::ComputeCellMargins(TextDrawState*, GridLayoutRecord& record)
{
    record.marginLeft = record.marginTop = record.marginRight = record.marginBottom = 0;
}

// Called when the total width and height of the cells are known but before any edge is set, so
// that an override can still choose outerH and outerV, from which the edges start.
void GridNode::ComputeCellSpacing(TextDrawState*, GridLayoutRecord&, LineState*, std::int32_t, std::int32_t) {}

// A missing content is replaced through the virtual NewCellContent, so the cell gets the content
// type of the derived kind.
std::unique_ptr<GridCell> GridNode::NewCell(std::int32_t alignmentType, std::unique_ptr<Element> content)
{
    if (!content) content = NewCellContent();
    return std::make_unique<GridCell>(alignmentType, std::move(content));
}

std::unique_ptr<Element> GridNode::NewCellContent() const { return std::make_unique<ListNode>(kKindList, 1); }

void GridNode::EmptyCellExtent(TextDrawState*, Extent& out) { out = Extent{}; }

// ---- Cells -------------------------------------------------------------------------------------

int GridNode::CellIndexAt(int column, int row) const
{
    int index = 0;
    for (const auto& cell : cells_) {
        ++index;
        const CellRange& r = cell->Range();
        if (column >= r.firstColumn && column < r.endColumn && row >= r.firstRow && row < r.endRow) return index;
    }
    return 0;
}

Element* GridNode::ChildAt(int index) { return PeekChild(index); }

Element* GridNode::PeekChild(int index) const
{
    GridCell* cell = cells_.CellAtIndex(index);
    return cell ? cell->Content() : nullptr;
}

// A grid without cells counts as empty too.
bool GridNode::IsEmpty() const
{
    for (const auto& cell : cells_)
        if (!cell->IsEmpty()) return false;
    return true;
}

CellRange GridNode::WholeRange() const { return CellRange{0, 0, columnCount_, rowCount_}; }

// Gives the smallest rectangle that holds both cells and cuts through no spanning cell; a missing
// position, or one that names no cell, selects the whole grid. Take column 0 of rows 0 to 2: a
// cell in row 1 over columns 0 and 1 widens the range to two columns, and a cell in row 0 over
// columns 1 and 2 then widens it to three.
CellRange GridNode::RangeOfPositions(AttrChain* first, AttrChain* second) const
{
    if (!first || !second) return WholeRange();
    const GridCell* a = cells_.CellAtIndex(first->Index());
    const GridCell* b = cells_.CellAtIndex(second->Index());
    if (!a || !b) return WholeRange();
    CellRange range = a->Range();
    range.Unite(b->Range());
    // Grow until no cell sticks out of the rectangle.
    for (bool grown = true; grown;) {
        // A larger rectangle can cut a cell that was checked earlier in the same pass, so passes
        // repeat until one changes nothing. The whole grid is the upper limit.
        grown = false;
        for (const auto& cell : cells_) {
            const CellRange& r = cell->Range();
            const bool overlaps = r.firstColumn < range.endColumn && r.endColumn > range.firstColumn && r.firstRow < range.endRow &&
                                  r.endRow > range.firstRow;
            if (overlaps && !range.Contains(r)) grown |= range.Unite(r);
        }
    }
    return range;
}

// ---- Reading -------------------------------------------------------------------------------------

bool GridNode::ReadHeader(TextRun& scanner, char& letter)
{
    const char* text = scanner.Text();
    const int length = scanner.Length();
    int pos = scanner.Position();
    // Past the end this gives a zero character, so the fixed look-aheads below simply fail to
    // match on a short text.
    auto at = [&](int i) -> char { return i < length ? text[i] : '\0'; };
    if (at(pos) == '[') {
        // Only a single letter between the brackets chooses a style, and an unknown letter gives
        // 0. A longer or empty bracket is skipped and leaves the style alone.
        if (at(pos + 2) == ']') {
            switch (at(pos + 1)) {
            case 'b': gridStyle_ = 1; break;
            case 'B': gridStyle_ = 2; break;
            case 'v': gridStyle_ = 3; break;
            case 'V': gridStyle_ = 4; break;
            case 'p': gridStyle_ = 5; break;
            case 'c': gridStyle_ = 6; break;
            case 's': gridStyle_ = 7; break;
            case 'm': gridStyle_ = 8; break;
            default: gridStyle_ = 0; break;
            }
            pos += 3;
        } else {
            while (pos < length && text[pos] != ']') ++pos;
            if (pos >= length) return false;
            ++pos;
        }
    }
    if (at(pos) != '{') return false;
    ++pos;
    const int columns = gridtext::ReadNumber(text, length, pos);
    // The upper limit keeps the counts, and the end indices derived from them, well inside the 16
    // bits of a cell range.
    if (columns <= 0 || columns > 0x7FFF || at(pos) != ',') return false;
    ++pos;
    const int rows = gridtext::ReadNumber(text, length, pos);
    if (rows <= 0 || rows > 0x7FFF || at(pos) != '}') return false;
    // Takes exactly one character between the braces, whatever it is; VerticalPositionOfLetter
    // decides later what it means.
    if (at(pos + 1) != '{' || at(pos + 3) != '}') return false;
    letter = at(pos + 2);
    pos += 4;
    if (at(pos) == '[') {
        const int start = pos + 1;
        while (pos < length && text[pos] != ']') ++pos;
        if (pos >= length) return false;
        optionText_ = TextString(text + start, pos - start);
        ++pos;
    }
    // The counts change only here, once the whole header has matched.
    columnCount_ = static_cast<std::uint16_t>(columns);
    rowCount_ = static_cast<std::uint16_t>(rows);
    scanner.SetPosition(pos);
    return true;
}

std::uint16_t GridNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    char letter = 'c';
    if (!ReadHeader(*scanner, letter)) return kReadMalformed;
    // A grid must keep its invariants even when the text stops early: the
    // formats and separators exist from here on.
    formats_.Init(columnCount_, 1);
    separators_.Init(rowCount_);
    if (scanner->Next() != kTokCommand || scanner->Token().command != gridcode::kColumnRules) {
        SetVerticalPosition(VerticalPositionOfLetter(letter));
        return kReadMalformed;
    }
    scanner->Token().consumed = 1;
    const bool formatsRead = formats_.Read(*scanner);
    // The letter is stored in the edge format, so it is set after Read has dealt with the formats,
    // and before the result is tested, so that a faulty format list still leaves the grid its
    // position.
    SetVerticalPosition(VerticalPositionOfLetter(letter));
    if (!formatsRead) return kReadMalformed;
    if (scanner->Next() != kTokCommand || scanner->Token().command != gridcode::kRowRules) return kReadMalformed;
    scanner->Token().consumed = 1;
    TextString group;
    int pos = scanner->Position();
    if (!objtext::ReadBracedArgument(scanner->Text(), scanner->Length(), pos, group, false)) return kReadMalformed;
    scanner->SetPosition(pos);
    // A fault inside the separators does not stop the grid.
    separators_.Read(group.c_str(), group.GetLength(), columnCount_);
    // The cells are read in the child style, not the grid's own, which lets a derived kind choose
    // between text and mathematics inside.
    const std::uint16_t answer = ReadCells(context, ChildStyle(Argument()), scanner);
    // The formats describe the cells just read.
    formats_.synchronised = true;
    return answer;
}

// Reads one cell and gives it the 1x1 place after the last cell: to its right, or column 0 of the
// next row once the last one touches the right edge. With 3 columns, a cell ending at column 3 of
// row 0 is followed by column 0 of row 1. A failed read adds nothing. rowCount_ is not touched, so
// the caller has to bring it into step.
bool GridNode::ReadAndAppendCell(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    // The bit of value 2 marks mathematics, and the high byte then chooses the mode: style 0x0102
    // gives 2, 0x0302 gives 1, and style 1 gives 0. It must be set before the cell reads its text.
    scanner->SetMathMode(!(style & 2) ? 0 : ((style >> 8) < 3 ? 2 : 1));
    auto cell = NewCell(0, NewCellContent());
    if (cell->ReadContent(context, style, scanner, 0, 0) != kReadOk) return false;
    CellRange range{0, 0, 1, 1};
    if (GridCell* last = cells_.CellAtIndex(cells_.Count())) {
        const CellRange& r = last->Range();
        if (r.endColumn >= columnCount_) {
            range = CellRange{0, static_cast<std::uint16_t>(r.firstRow + 1), 1, static_cast<std::uint16_t>(r.firstRow + 2)};
        } else {
            range = CellRange{r.endColumn, r.firstRow, static_cast<std::uint16_t>(r.endColumn + 1),
                              static_cast<std::uint16_t>(r.firstRow + 1)};
        }
    }
    cell->SetRange(range);
    cells_.Insert(std::move(cell), 0);
    return true;
}

// Sorts out which values of a cell are its own and which merely repeat the column; the second
// argument of the setters is true for a value of the cell's own. A cell with flags keeps those
// that differ from the column, and a cell without flags takes the column's alignment and rules.
void GridNode::TakeColumnDefaults(GridCell& cell)
{
    const CellRange& r = cell.Range();
    const bool atLastColumn = r.endColumn >= columnCount_;
    // A format the document gave the cell itself stays as it was read.
    if (cell.FormatAsRead()) return;
    if (cell.HasFlags()) {
        // Only a 1x1 cell can have its alignment compared with a column, since a spanning cell
        // belongs to no single one.
        if (cell.IsSingle() && cell.AlignmentType() == formats_.AlignmentType(r.firstColumn))
            cell.SetAlignment(cell.AlignmentType(), false);
        if (cell.LeftRuleCount() == formats_.RuleCount(r.firstColumn)) cell.SetLeftRuleCount(cell.LeftRuleCount(), false);
        if (cell.RightRuleCount() == formats_.RuleCount(r.endColumn)) cell.SetRightRuleCount(cell.RightRuleCount(), false);
    } else {
        cell.SetAlignment(formats_.AlignmentType(r.firstColumn), false);
        cell.SetLeftRuleCount(formats_.RuleCount(r.firstColumn), false);
        // A rule between two columns is kept as the left rule of the right-hand column, so only a
        // cell at the grid's edge takes a right rule from the formats.
        if (atLastColumn) cell.SetRightRuleCount(formats_.RuleCount(r.endColumn), false);
    }
    // A column with a paragraph width passes it on, unless the cell has set an alignment itself or
    // is a paragraph cell already.
    if (!(cell.Flags() & kCellAlignmentSet) && !cell.IsParagraphCell()) {
        const ColumnFormat* f = formats_.At(r.firstColumn);
        if (f && f->verticalAlign != 0 && f->alignmentType == 0 && !f->paragraphSpec.empty())
            cell.SetParagraphWidth(f->paragraphSpec.c_str(), false);
    }
}

namespace {

// Grids whose header asks for more places than this are not filled up with
// empty cells beyond the rows actually read.
constexpr long kMaxFilledPlaces = 65536;

}  // namespace

// Works in three steps: places the cells found in the text, settles the row count, then fills the
// free places. coveredUntil holds the first uncovered row of each column. With 2 columns, a first
// cell over rows 0 and 1 sets column 0 to 2; the second cell takes column 1 of row 0; for the
// third, column 0 of row 1 is still covered, as 2 is greater than 1, so it goes to column 1.
std::uint16_t GridNode::ReadCells(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    // Cells take the places in row-major order; a place that a cell from a
    // row above still covers is passed over, so that cells never overlap.
    std::vector<int> coveredUntil(columnCount_, 0);
    const int declaredRows = rowCount_;
    int column = 0;
    int row = 0;
    // Moves to the next free place, and stays put if the present one is free. It ends because each
    // column's cover stops at some row, but it needs at least one column.
    auto advance = [&]() {
        for (;;) {
            if (column >= columnCount_) {
                column = 0;
                ++row;
            }
            if (coveredUntil[static_cast<std::size_t>(column)] <= row) return;
            ++column;
        }
    };
    // Needs advance() first, so that the starting place is free. It also records the cover and
    // moves column past the cell, which the next advance() starts from.
    auto place = [&](GridCell& cell, int columns, int rows) {
        // The span stops at the first place a cell already covers and at
        // the grid's right edge.
        int span = 1;
        while (span < columns && column + span < columnCount_ && coveredUntil[static_cast<std::size_t>(column + span)] <= row) ++span;
        cell.SetRange(CellRange{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row),
                                static_cast<std::uint16_t>(column + span), static_cast<std::uint16_t>(row + rows)});
        for (int k = column; k < column + span; ++k) coveredUntil[static_cast<std::size_t>(k)] = row + rows;
        column += span;
    };
    std::uint16_t result = kReadOk;
    for (;;) {
        if (scanner->Next() != kTokCommand || scanner->Token().command != gridcode::kCell) break;
        advance();
        // A row beyond this limit would not be a valid row count, so the grid stops here and keeps
        // the cells read so far.
        if (row >= 0x7FFF) {
            result = kReadMalformed;
            break;
        }
        auto cell = NewCell(0, NewCellContent());
        const std::uint16_t answer = cell->ReadContent(context, style, scanner, column, row);
        // Only the size of the range the cell read for itself counts; its position comes from the
        // walk over the places. With 3 declared rows, a cell in row 1 that asks for 5 rows gets 2.
        const CellRange read = cell->Range();
        // A span over rows ends at the last row the header declares (a cell
        // below it spans its own row only).
        place(*cell, std::max(read.Columns(), 1), std::clamp(read.Rows(), 1, std::max(declaredRows - row, 1)));
        // A cell read in part still belongs to the grid.
        if (answer == kReadOk) TakeColumnDefaults(*cell);
        cells_.Insert(std::move(cell), 0);
        if (answer != kReadOk) {
            result = kReadMalformed;
            break;
        }
    }
    // Rows: at least those the cells reach; the declared ones when the grid
    // is small enough to fill up.
    int reached = 0;
    for (int until : coveredUntil) reached = std::max(reached, until);
    int rows = std::max(reached, 1);
    // Beyond the limit the declared count is dropped: a header of 30000 by 30000 with a single 1x1
    // cell gives one row, not 900 million places to fill. Below it the declaration is a minimum,
    // so 2 declared rows and cells reaching 3 give 3.
    if (static_cast<long>(rowCount_) * columnCount_ <= kMaxFilledPlaces) rows = std::max<int>(rows, rowCount_);
    rows = std::min(rows, 0x7FFF);
    rowCount_ = static_cast<std::uint16_t>(rows);
    // The separators must follow the final row count, which CheckInvariants compares with theirs.
    separators_.Resize(rowCount_);
    // Places no cell took get empty cells.
    for (;;) {
        // The walk goes on from where reading stopped; places before it are all covered, so the
        // filled cells keep the list in row-major order.
        advance();
        if (row >= rowCount_) break;
        auto cell = NewCell(formats_.AlignmentType(column), NewCellContent());
        cell->SetLeftRuleCount(formats_.RuleCount(column), false);
        if (column + 1 == columnCount_) cell->SetRightRuleCount(formats_.RuleCount(columnCount_), false);
        place(*cell, 1, 1);
        cells_.Insert(std::move(cell), 0);
    }
    // Row-spanning cells end inside the grid.
    for (const auto& cell : cells_) {
        CellRange r = cell->Range();
        if (r.endRow > rowCount_) {
            r.endRow = rowCount_;
            cell->SetRange(r);
        }
    }
    return result;
}

// ---- Writing ---------------------------------------------------------------------------------------

void GridNode::SyncColumnFormats()
{
    if (formats_.synchronised) return;
    // The 1x1 cells by column, gathered in one pass.
    std::vector<std::vector<GridCell*>> byColumn(columnCount_);
    for (const auto& cell : cells_)
        if (cell->IsSingle() && cell->Range().firstColumn < columnCount_) byColumn[cell->Range().firstColumn].push_back(cell.get());
    for (int i = 1; i <= columnCount_; ++i) {
        const std::vector<GridCell*>& column = byColumn[static_cast<std::size_t>(i - 1)];
        if (column.empty()) continue;
        // Starting at 2 caps the column's count: where each cell has 3 rules the column gets 2,
        // and the cells keep their 3 as a value of their own.
        int left = 2;
        int right = 2;
        std::int32_t alignment = 0;
        GridCell* paragraph = nullptr;
        for (GridCell* c : column) {
            left = std::min<int>(left, c->LeftRuleCount());
            right = std::min<int>(right, c->RightRuleCount());
            if (alignment == 0) alignment = c->AlignmentType();
            if (!paragraph && c->VerticalAlignment() != 0) paragraph = c;
        }
        const bool last = i == columnCount_;
        for (GridCell* c : column) {
            c->SetLeftRuleCount(c->LeftRuleCount(), c->LeftRuleCount() != left);
            // The formats have a place for right rules only at the grid's right edge. In an inner
            // column any right rule must therefore stay with its cell.
            c->SetRightRuleCount(c->RightRuleCount(), last ? c->RightRuleCount() != right : c->RightRuleCount() != 0);
            if (c->AlignmentType() != 0) c->SetAlignment(c->AlignmentType(), c->AlignmentType() != alignment);
        }
        formats_.SetRuleCount(i - 1, static_cast<std::uint16_t>(left));
        // One paragraph cell is enough to make this a paragraph column, ahead of any alignment.
        // Otherwise an old paragraph width is cleared before the alignment is set.
        if (paragraph) {
            formats_.SetParagraphWidth(i - 1, paragraph->VerticalAlignment(), paragraph->ParagraphWidthText());
        } else if (alignment != 0) {
            formats_.SetParagraphWidth(i - 1, 0, std::string());
            formats_.SetAlignment(i - 1, alignment);
        }
        if (last) formats_.SetRuleCount(columnCount_, static_cast<std::uint16_t>(right));
    }
    formats_.synchronised = true;
}

// Cells that stick out of the range are left out altogether, so the range should come from
// RangeOfPositions, which cuts none. The formats are handed to each cell as its column's values
// and must be in step with the cells by now. Returns the number of bytes written.
int GridNode::WriteCellsInRange(ByteBuffer& out, const CellRange& range, std::uint16_t columns)
{
    const std::uint32_t before = out.GetLength();
    for (const auto& cell : cells_) {
        if (!range.Contains(cell->Range())) continue;
        cell->WriteContent(out, formats_.AlignmentType(cell->Range().firstColumn), formats_.RuleCount(cell->Range().endColumn), columns);
    }
    return static_cast<int>(out.GetLength() - before);
}

// Writes either a piece of one cell's content or a complete grid cut down to the selected
// rectangle. Selecting columns 1 and 2 of row 0 in a 3 by 3 grid writes a grid with the header
// counts {2,1}. Returns the number of bytes added.
int GridNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // Both positions must lead on into the same cell. One that stops at the cell itself stands for
    // the cell as a whole and takes the other path.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* content = PeekChild(start->Index())) content->GetRangeText(buffer, state, start->Next(), end->Next());
        state.separator = 0;
        return static_cast<int>(buffer.GetLength() - before);
    }
    const CellRange s = RangeOfPositions(start, end);
    const bool matrix = Kind() == kKindMatrix;
    gridtext::AppendCode(buffer, matrix ? gridcode::kMatrix : gridcode::kTable);
    if (matrix && gridStyle_ != 0) {
        // Indexed by style, so the letters must keep the order of the switch in ReadHeader; index
        // 0 is a filler, as style 0 writes no bracket. Styles outside 1 to 8 are written as p.
        static const char kLetters[] = "?bBvVpcsm";
        const char letter = gridStyle_ >= 1 && gridStyle_ <= 8 && gridStyle_ != 5 ? kLetters[gridStyle_] : 'p';
        char text[4] = {'[', letter, ']', 0};
        buffer.AppendText(text);
    }
    const std::int32_t position = VerticalPosition();
    char head[64];
    std::snprintf(head, sizeof head, "{%d,%d}{%c}", s.Columns(), s.Rows(), position == 3 ? 'b' : (position == 1 ? 't' : 'c'));
    buffer.AppendText(head);
    if (!matrix && !optionText_.IsEmpty()) {
        buffer.AppendByte('[');
        buffer.AppendText(optionText_.c_str());
        buffer.AppendByte(']');
    }
    // Must come before both the formats and the cells are written, because it settles which values
    // belong to the column and which to the cell.
    SyncColumnFormats();
    formats_.Write(buffer, s.firstColumn, s.endColumn);
    separators_.Write(buffer, s.firstRow, s.endRow);
    WriteCellsInRange(buffer, s, 0);
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Edits ------------------------------------------------------------------------------------------

void GridNode::Changed()
{
    formats_.synchronised = false;
    SetRecordValueTree(0, 0, false);
}

// Affects only cells lying wholly inside the range. They keep their place and get fresh content;
// when all of them were empty already, nothing is marked as changed.
bool GridNode::ClearCells(const CellRange& range, DocumentContext*)
{
    bool changed = false;
    for (const auto& cell : cells_) {
        if (!range.Contains(cell->Range()) || cell->IsEmpty()) continue;
        cell->SetContent(NewCellContent());
        changed = true;
    }
    if (changed) Changed();
    return changed;
}

// Sets the column defaults and the cells one column wide together, so the two cannot drift apart.
// Cells spanning columns keep their alignment, and columns beyond the right edge are ignored.
bool GridNode::SetColumnsAlignment(int first, int count, std::int32_t alignment)
{
    bool changed = false;
    for (int c = first; c < first + count && c < columnCount_; ++c) {
        if (formats_.AlignmentType(c) != alignment) {
            formats_.SetAlignment(c, alignment);
            changed = true;
        }
        for (const auto& cell : cells_) {
            if (cell->Range().firstColumn != c || !cell->IsSingleColumn()) continue;
            // A cell that already has this alignment still counts as changed if it held it as its
            // own setting, because that mark is dropped.
            if (cell->AlignmentType() != alignment || (cell->Flags() & kCellAlignmentSet)) changed = true;
            cell->SetAlignment(alignment, false);
        }
    }
    if (changed) {
        Changed();
        formats_.synchronised = true;  // the formats were set with the cells
    }
    return changed;
}

// Names the first broken rule, or gives an empty string when the grid is sound.
std::string GridNode::CheckInvariants() const
{
    if (formats_.Count() != columnCount_) return "column formats do not match the columns";
    if (separators_.Count() != rowCount_) return "row separators do not match the rows";
    std::vector<int> covered(static_cast<std::size_t>(rowCount_) * columnCount_, 0);
    int lastRow = -1, lastColumn = -1;
    for (const auto& cell : cells_) {
        const CellRange& r = cell->Range();
        // This has to be tested before the cover is counted, since the indices into covered rely
        // on it.
        if (r.firstColumn >= r.endColumn || r.firstRow >= r.endRow || r.endColumn > columnCount_ || r.endRow > rowCount_)
            return "a cell lies outside the grid";
        // The order is that of the top left corners, and two cells with the same corner fail here
        // as well.
        if (r.firstRow < lastRow || (r.firstRow == lastRow && r.firstColumn <= lastColumn)) return "cells out of row-major order";
        lastRow = r.firstRow;
        lastColumn = r.firstColumn;
        for (int y = r.firstRow; y < r.endRow; ++y)
            for (int x = r.firstColumn; x < r.endColumn; ++x)
                if (covered[static_cast<std::size_t>(y) * columnCount_ + x]++) return "cells overlap";
    }
    for (int v : covered)
        if (v == 0) return "a place of the grid has no cell";
    return std::string();
}

// ---- Layout --------------------------------------------------------------------------------------

char16_t GridNode::DelimiterGlyph(int side, std::int32_t style)
{
    const bool left = side == 1;
    switch (style) {
    case 1: return left ? 0xE081 : 0xE095;
    case 2: return left ? 0xE082 : 0xE094;
    case 3: return 0xE086;
    case 4: return 0xE087;
    case 5: return left ? 0xE080 : 0xE096;
    case 6: return left ? 0xE082 : 0xE08B;
    default: return 0;
    }
}

// The cell's own alignment comes first, then that of its column. A spanning cell without one has
// no single column to ask and is centred.
std::int32_t GridNode::EffectiveAlignment(const GridCell& cell) const
{
    if (cell.AlignmentType() != 0) return cell.AlignmentType();
    if (cell.IsSingle()) return formats_.AlignmentType(cell.Range().firstColumn);
    return 2;
}

// Fills the record in a fixed order. Margins and the empty extent come first because they enter
// each cell's size; cells of one column or row set the widths and heights; spanning cells then
// push them out; spacing, edges, fences and baseline follow. The record is not marked valid here,
// since PlaceOnLine still lets FinishLayout adjust it.
void GridNode::LayoutCells(TextDrawState* state, std::uint16_t style, LineState* line, void* extra)
{
    const DeviceKey key = state ? state->Key() : 0;
    auto* record = static_cast<GridLayoutRecord*>(GetRecord(key));
    if (record->rows != rowCount_ || record->columns != columnCount_) record->Resize(rowCount_, columnCount_);
    const std::uint16_t childStyle = ChildStyle(style);
    // X() adds the left fence, and the width below is taken from X() before the fences are added
    // to it. A value kept from the last layout would be counted twice.
    record->leftDelimiterSpace = record->leftDelimiterGap = record->leftDelimiterHalf = 0;
    record->rightDelimiterSpace = record->rightDelimiterGap = record->rightDelimiterHalf = 0;
    EmptyCellExtent(state, record->empty);
    ComputeCellMargins(state, *record);

    std::vector<std::int32_t> colWidth(columnCount_, 0);
    std::vector<std::int32_t> rowTotal(rowCount_, 0);
    std::vector<std::int32_t> rowDepthNew(rowCount_, 0);
    std::vector<std::pair<GridCell*, Extent>> columnSpanning;
    std::vector<std::pair<GridCell*, Extent>> rowSpanning;
    for (const auto& owned : cells_) {
        GridCell& cell = *owned;
        cell.LayoutContent(state, childStyle, extra);
        Extent e;
        cell.CellExtent(e, record->empty, key);
        e.height += record->marginTop;
        e.depth += record->marginBottom;
        e.width += record->marginLeft + record->marginRight;
        const CellRange& r = cell.Range();
        if (cell.IsSingleColumn()) colWidth[r.firstColumn] = std::max(colWidth[r.firstColumn], e.width);
        else columnSpanning.emplace_back(&cell, e);
        if (cell.IsSingleRow()) {
            std::int32_t& total = rowTotal[r.firstRow];
            std::int32_t& depth = rowDepthNew[r.firstRow];
            const std::int32_t ascent = total - depth;
            total = std::max(total, e.height + e.depth);
            // A deeper cell raises the row's baseline, and the ascent found so far must still fit
            // above it. A row of total 12 and depth 2 that meets a cell of height 8 and depth 5
            // gets depth 5 and total 5 + 10 = 15.
            if (e.depth > depth) {
                depth = e.depth;
                total = std::max(total, depth + ascent);
            } else if (e.height > ascent) {
                total += e.height - ascent;
            }
        } else {
            rowSpanning.emplace_back(&cell, e);
        }
    }
    // Runs after the main loop, when the widths from single columns are final. The shortfall goes
    // to the last column of the span: columns of 10 and 20 under a cell of width 36 become 10 and
    // 26.
    for (auto& [cell, e] : columnSpanning) {
        const CellRange& r = cell->Range();
        std::int32_t sum = 0;
        for (int c = r.firstColumn; c < r.endColumn; ++c) sum += colWidth[c];
        if (e.width > sum) colWidth[r.endColumn - 1] += e.width - sum;
    }
    for (auto& [cell, e] : rowSpanning) {
        // The excess height goes to the last row of the span.
        const CellRange& r = cell->Range();
        std::int32_t sum = 0;
        for (int row = r.firstRow; row < r.endRow; ++row) sum += rowTotal[row];
        // The row's depth is not changed, so the added height lies above that row's baseline.
        const std::int32_t excess = e.height + e.depth - sum;
        if (excess > 0) rowTotal[r.endRow - 1] += excess;
    }
    // At least one unit, so that rules keep some thickness at small sizes.
    const std::int32_t rule = std::max<std::int32_t>(gridtext::FontMetric(state, fontmetric::kRuleThickness), 1);
    // Room for the rules at boundary i goes to the row below it. The bottom boundary has no such
    // row, and its room is added to the total further down.
    for (int i = 0; i < rowCount_; ++i) rowTotal[i] += separators_.ExtraRuleSpace(i, rule);

    std::int32_t totalWidth = 0, totalHeight = 0;
    for (std::int32_t w : colWidth) totalWidth += w;
    for (std::int32_t h : rowTotal) totalHeight += h;
    ComputeCellSpacing(state, *record, line, totalWidth, totalHeight);

    record->columnX[0] = record->outerH;
    for (int i = 1; i <= columnCount_; ++i) record->columnX[i] = record->columnX[i - 1] + colWidth[i - 1];
    // Summed upwards from the bottom: rows of 20 and 30 with outerV 5 give the edges 55, 35 and 5.
    record->rowY[rowCount_] = record->outerV;
    for (int i = rowCount_ - 1; i >= 0; --i) {
        record->rowY[i] = record->rowY[i + 1] + rowTotal[i];
        record->rowDepth[i] = rowDepthNew[i];
    }
    // X() of the last edge already holds the outer space on the left, so only the right one is
    // added.
    std::int32_t width = record->X(columnCount_) + record->outerH;
    std::int32_t total = record->rowY[0] + record->outerV + separators_.ExtraRuleSpace(rowCount_, rule);

    if (HasDelimiters() && state && state->Facade()) {
        state->RealizeFont();
        DrawExtent glyph{};
        // A fence lower than the rows grows to them when the view has its
        // stretchy form.
        const auto measure = [&](char16_t code) {
            state->Facade()->CharExtent(key, state->Font(), code, glyph);
            DrawExtent grown{total / 2, total - total / 2, 0};
            if (glyph.height + glyph.depth < total && state->Facade()->MeasureStretchy(key, state->Font(), code, grown))
                glyph = {total / 2, total - total / 2, grown.width};
        };
        measure(DelimiterGlyph(1, gridStyle_));
        record->leftDelimiterSpace = record->leftDelimiterGap + glyph.width;
        record->leftDelimiterHalf = std::max(glyph.height + glyph.depth, total) / 2;
        measure(DelimiterGlyph(2, gridStyle_));
        // The rule's thickness keeps the right fence clear of the last column. Draw shifts the
        // fence by the same amount.
        const std::int32_t metric13 = gridtext::FontMetric(state, fontmetric::kRuleThickness);
        record->rightDelimiterSpace = metric13 + glyph.width + record->rightDelimiterGap;
        record->rightDelimiterHalf = std::max(glyph.height + glyph.depth, total) / 2;
        width += record->leftDelimiterSpace + record->rightDelimiterSpace;
        // A glyph taller than the rows decides the total: rows of 30 and a glyph of 50 give a half
        // of 25 and a total of 50. The halves round down, so the maximum also keeps an odd total
        // such as 41.
        total = std::max(total, 2 * std::max(record->leftDelimiterHalf, record->rightDelimiterHalf));
    }
    record->extent.width = width;
    PlaceBaseline(*record, total, state);
}

// Splits the total into the parts above and below the baseline. With row edges 55, 35 and 5, a
// total of 60 and depth 4 in the first row, position 1 gives height 60 - 4 - 35 = 21 and depth 39.
// A grid with fences is centred whatever its position says, and in mathematics centring is raised
// by the axis height.
void GridNode::PlaceBaseline(GridLayoutRecord& record, std::int32_t total, TextDrawState* state)
{
    const std::int32_t position = HasDelimiters() ? 2 : VerticalPosition();
    std::int32_t height;
    if (position == 1 && rowCount_ > 0) {
        height = total - record.rowDepth[0] - record.rowY[1];
    } else if (position == 3 && rowCount_ > 0) {
        height = total - record.rowDepth[rowCount_ - 1] - record.rowY[rowCount_];
    } else {
        height = total / 2 + ((Argument() & 2) ? gridtext::FontMetric(state, fontmetric::kMathAxis) : 0);
    }
    record.extent.height = height;
    record.extent.depth = total - height;
}

void GridNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    GridLayoutRecord* record = LayoutRecord(key);
    // The same width of line is not asked for here; a kind whose layout depends on the line has to
    // see to that in its own override.
    const bool reuse = record && record->valid && record->rows == rowCount_ && record->columns == columnCount_ && style == Argument();
    if (!reuse) {
        // Stored before the layout because PlaceBaseline reads the argument, and so that the next
        // call can compare its style with it.
        SetArgument(style);
        LayoutCells(drawState, style, line, nullptr);
        // Fetched again, because the record may not have existed before LayoutCells asked for it.
        record = LayoutRecord(key);
        if (record) FinishLayout(drawState, *record, line);
        SetRecordValueTree(key, 1, false);
    }
    if (line && record) line->AddWidth(record->extent.width);
    if (extent && record) extent->Set(record->extent, 0, 0, 0);
}

// Columns count from 1 here, column 1 lying between edges 0 and 1.
std::int32_t GridNode::ColumnWidth(const GridLayoutRecord& record, int column)
{
    if (column < 1 || column > record.columns) return 0;
    return record.X(column) - record.X(column - 1);
}

// Height of a row's baseline above the grid's own, negative for a row below it; rows count from 0.
// A row with bottom edge 35 and depth 4 in a grid of depth 39 gives 0.
std::int32_t GridNode::RowBaselineOffset(const GridLayoutRecord& record, int row)
{
    if (row < 0 || row >= record.rows) return 0;
    return record.rowY[row + 1] + record.rowDepth[row] - record.extent.depth;
}

// Only ever widens, with columns counted from 1. The edges on both sides of the column move
// together with it, so the other columns keep their widths.
void GridNode::WidenColumn(DeviceKey key, int column, std::int32_t wanted)
{
    GridLayoutRecord* record = LayoutRecord(key);
    if (!record || column < 1 || column > record->columns) return;
    const std::int32_t d = wanted - ColumnWidth(*record, column);
    if (d <= 0) return;
    auto move = [&](int from, int to, std::int32_t by) {
        for (int i = from; i <= to; ++i) record->columnX[i] += by;
    };
    // With outerH 20 and 7 more to find, the edges on the left move back by 3, those on the right
    // move on by 4, and outerH becomes 17.
    if (DisplayMarker() == -10000 && d / 2 <= record->outerH) {
        // Room enough on both sides (the outer space just filled counts):
        // the display keeps its width.
        move(0, column - 1, -(d / 2));
        move(column, record->columns, d - d / 2);
        record->outerH -= d / 2;
    } else if (DisplayMarker() == -10000) {
        // Too wide to stay centred: the display starts at the line's left
        // edge and grows.
        const std::int32_t e = record->leftDelimiterSpace + record->columnX[0];
        move(0, column - 1, -e);
        move(column, record->columns, d - e);
        record->extent.width += d;
    } else {
        move(column, record->columns, d);
        record->extent.width += d;
    }
}

// The cells' own records always follow the grid's; deep decides whether the contents inside the
// cells are marked too.
void GridNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    SetRecordValue(key, valid);
    for (const auto& cell : cells_) {
        cell->SetRecordValue(key, valid);
        if (deep && cell->Content()) cell->Content()->SetRecordValueTree(key, valid, deep);
    }
}

bool GridNode::TestRecordTree(DeviceKey key, bool)
{
    const KeyedRecord* record = FindRecord(key);
    return record && record->valid;
}

// Offset of the content from the cell's left edge and from the baseline of its first row, with y
// upwards. A left-aligned cell without a vertical position needs no measuring and takes the short
// way.
DrawPoint GridNode::CellOrigin(const GridLayoutRecord& record, GridCell& cell, DeviceKey key) const
{
    DrawPoint at{cell.LeftRuleSpace(key) + record.marginLeft + cell.ContentShift(key), 0};
    const CellRange& r = cell.Range();
    const std::int32_t d = EffectiveAlignment(cell);
    std::int32_t c = 0;
    if (cell.Flags() & kCellParagraphSet) c = cell.VerticalAlignment();
    else if (cell.IsSingle()) c = formats_.VerticalAlign(r.firstColumn);
    if (r.firstColumn == columnCount_) c = 0;
    if (d != 1 || c != 0) {
        Extent e;
        const_cast<GridCell&>(cell).CellExtent(e, record.empty, key);
        e.height += record.marginTop;
        e.depth += record.marginBottom;
        e.width += record.marginLeft + record.marginRight;
        const std::int32_t span = record.X(r.endColumn) - record.X(r.firstColumn);
        // The extent includes both margins. With a span of 100, margins of 5 and content 30 wide,
        // e.width is 40: right alignment gives x 65, so the content ends 5 before the edge, and
        // centring gives 35.
        if (d == 3) at.x = span + record.marginLeft - e.width;
        else if (d != 1) at.x += (span - e.width) / 2;
        if (c != 0) {
            const std::int32_t h = record.RowTop(r.firstRow) - record.RowTop(r.endRow);
            // u is the height of the content's baseline above the bottom of the span. For h 50,
            // height 10 and depth 5, the top position gives 40, the bottom one 5, and the centre 5
            // + 35 / 2 = 22. The next line leaves content that fits unchanged.
            std::int32_t u = c == 3 ? e.depth : (c == 1 ? h - e.height : e.depth + (h - e.depth - e.height) / 2);
            u = (h - u >= e.height) ? std::max(u, e.depth) : h - e.height;
            // Heights above the bottom of the span, measured from the first
            // row's baseline.
            const std::int32_t firstBaseline = record.RowTop(r.firstRow + 1) + record.rowDepth[r.firstRow] - record.RowTop(r.endRow);
            at.y = u - firstBaseline;
        }
    }
    return at;
}

// Relative to the grid's origin, with y downwards from its baseline, which is why the upward
// inner.y is subtracted. Gives a zero point when the layout is missing or was made for another
// shape.
DrawPoint GridNode::CellContentOrigin(DeviceKey key, int index) const
{
    const GridLayoutRecord* record = LayoutRecord(key);
    GridCell* cell = cells_.CellAtIndex(index);
    if (!record || !cell || record->rows != rowCount_ || record->columns != columnCount_) return DrawPoint{};
    const CellRange& r = cell->Range();
    const DrawPoint inner = CellOrigin(*record, *cell, key);
    const std::int32_t baseline = record->RowTop(r.firstRow + 1) + record->rowDepth[r.firstRow];
    return DrawPoint{record->X(r.firstColumn) + inner.x, record->extent.depth - baseline - inner.y};
}

// Gives 0 outside the cells, so the outer space and the fences belong to none. A point on an edge
// shared by two columns belongs to the right-hand cell, and one on a row boundary to the cell
// above.
int GridNode::CellAtPoint(DeviceKey key, std::int32_t x, std::int32_t y) const
{
    const GridLayoutRecord* record = LayoutRecord(key);
    if (!record || record->rows != rowCount_ || record->columns != columnCount_) return 0;
    // Rows from the top; y is measured downwards from the baseline.
    const std::int32_t fromBottom = record->extent.depth - y;
    int index = 0;
    for (const auto& cell : cells_) {
        ++index;
        const CellRange& r = cell->Range();
        if (x >= record->X(r.firstColumn) && x < record->X(r.endColumn) && fromBottom >= record->RowTop(r.endRow) &&
            fromBottom < record->RowTop(r.firstRow))
            return index;
    }
    return 0;
}

void GridNode::DrawRules(TextDrawState* state, DrawPoint origin, const GridLayoutRecord& record)
{
    if (!state || !state->Facade()) return;
    DrawFacade& facade = *state->Facade();
    const DeviceKey key = state->Key();
    const std::int32_t w = std::max<std::int32_t>(gridtext::FontMetric(state, fontmetric::kRuleThickness), 1);
    const std::int32_t bottom = origin.y + record.extent.depth;
    PenRecord pen;
    auto vertical = [&](std::int32_t x, int firstRow, int endRow) {
        // The stored edges are heights above the bottom, while drawing counts y downwards, hence
        // the subtraction.
        const std::int32_t top = bottom - record.RowTop(firstRow);
        const std::int32_t low = bottom - record.RowTop(endRow);
        facade.DrawRule(key, DrawPoint{origin.x + x, low}, DrawExtent{low - top, 0, w}, pen, 0, 0);
    };
    for (const auto& cell : cells_) {
        const CellRange& r = cell->Range();
        for (int k = 0; k < cell->LeftRuleCount(); ++k) vertical(record.X(r.firstColumn) + k * w, r.firstRow, r.endRow);
        int n = cell->RightRuleCount();
        std::int32_t x = record.X(r.endColumn);
        if (r.endColumn < columnCount_) {
            if (n == 0) continue;
            x += w;
            --n;
        }
        if (n > 1) x -= (n - 1) * w;
        for (int k = 0; k < n; ++k) vertical(x + k * w, r.firstRow, r.endRow);
    }
    for (int b = 0; b <= rowCount_; ++b) {
        const auto* segments = separators_.Segments(b);
        if (!segments) continue;
        std::int32_t y = bottom - record.RowTop(b);
        bool afterFull = false;
        for (const RuleSegment& s : *segments) {
            // After a full-width rule the next segment drops by one thickness, which makes a
            // double rule; partial segments stay on one line beside each other.
            if (afterFull) y += w;
            // Segments count columns from 1 and include the last one: columns 2 to 3 run from X(1)
            // to X(3).
            const std::int32_t x1 = record.X(s.firstColumn - 1);
            const std::int32_t x2 = record.X(std::min<int>(s.lastColumn, columnCount_));
            facade.DrawRule(key, DrawPoint{origin.x + x1, y}, DrawExtent{w, 0, x2 - x1}, pen, 0, 0);
            afterFull = s.fullWidth != 0;
        }
    }
}

void GridNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const DeviceKey key = state ? state->Key() : 0;
    GridLayoutRecord* record = LayoutRecord(key);
    // Without a layout for the present shape nothing is drawn and the origin stays where it is.
    if (!record || record->rows != rowCount_ || record->columns != columnCount_) return;
    DrawFacade* facade = state ? state->Facade() : nullptr;
    // A fence: stretched over the rows when the glyph is lower than they
    // are and the view has a stretchy form, else the glyph on the axis.
    const auto fence = [&](int side, std::int32_t x, std::int32_t half) {
        const char16_t code = DelimiterGlyph(side, gridStyle_);
        DrawExtent glyph{};
        facade->CharExtent(key, state->Font(), code, glyph);
        // Takes the gap and the rule's thickness off again, which leaves the glyph width that
        // LayoutCells measured.
        const DrawExtent box{half, half,
                             (side == 1 ? record->leftDelimiterSpace - record->leftDelimiterGap
                                        : record->rightDelimiterSpace - record->rightDelimiterGap -
                                              gridtext::FontMetric(state, fontmetric::kRuleThickness))};
        // Middle of the grid with y downwards: height 30 and depth 10 put it 10 above the
        // baseline.
        const std::int32_t centre = origin.y + (record->extent.depth - record->extent.height) / 2;
        if (glyph.height + glyph.depth < 2 * half && facade->DrawStretchy(key, state->Font(), code, {x, centre}, box)) return;
        facade->DrawCharAt(key, state->Font(), DrawPoint{x, origin.y + gridtext::FontMetric(state, fontmetric::kMathAxis)}, code);
    };
    if (facade && HasDelimiters()) fence(1, origin.x + record->leftDelimiterGap, record->leftDelimiterHalf);
    int index = 0;
    for (const auto& cell : cells_) {
        ++index;
        const DrawPoint at = CellContentOrigin(key, index);
        const DrawPoint point{origin.x + at.x, origin.y + at.y};
        if (cell->HasContent()) {
            cell->Draw(state, point);
        } else if (facade) {
            // An empty cell shows a box of the extent that the layout allowed for it.
            facade->DrawBox(key, point, DrawExtent{record->empty.height, record->empty.depth, record->empty.width}, 0, 0);
        }
    }
    if (facade && HasDelimiters())
        fence(2, origin.x + record->extent.width - record->rightDelimiterSpace + gridtext::FontMetric(state, fontmetric::kRuleThickness),
              record->rightDelimiterHalf);
    DrawRules(state, origin, *record);
    // The grid absorbs the pending skip: with skip 4 and width 50, room falls by 46. The origin
    // ends at the grid's right edge for whatever follows.
    room += skip - record->extent.width;
    skip = 0;
    origin.x += record->extent.width;
}

// ---- Positions -----------------------------------------------------------------------------------

AttrChain* GridNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    if (a || b || cells_.IsEmpty()) return nullptr;
    int index = 1;
    if (atStart != 1) {
        // The end lies in the last cell of the first row.
        index = 0;
        for (const auto& cell : cells_) {
            ++index;
            // In row-major order the first cell to touch the right edge belongs to row 0.
            if (cell->Range().endColumn >= columnCount_) break;
        }
    }
    Element* content = PeekChild(index);
    auto* position = new AttrChain(this, index);
    if (content) position->SetNext(content->CreatePosition(atStart, 0, 0));
    return position;
}

// Also true for a point outside the cell altogether. A spanning cell has margins only along its
// outer edges.
bool GridNode::InCellMargin(DeviceKey key, int index, std::int32_t x, std::int32_t y) const
{
    const GridLayoutRecord* record = LayoutRecord(key);
    GridCell* cell = cells_.CellAtIndex(index);
    if (!record || !cell || record->rows != rowCount_ || record->columns != columnCount_) return false;
    const CellRange& r = cell->Range();
    const std::int32_t fromBottom = record->extent.depth - y;
    return x < record->X(r.firstColumn) + record->marginLeft || x >= record->X(r.endColumn) - record->marginRight ||
           fromBottom >= record->RowTop(r.firstRow) - record->marginTop || fromBottom < record->RowTop(r.endRow) + record->marginBottom;
}

// Finds the cell, asks its content, and wraps the positions it gives in this grid's index. A
// position that already leads into a cell fixes that cell and skips the margin tests, so a point
// outside it still gets an answer; without one the point itself chooses.
std::uint16_t GridNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t, std::int32_t b,
                                            AttrChain** before, AttrChain** after)
{
    constexpr std::uint16_t kNone = 0xFFFF;
    if (!LayoutRecord(key)) return kNone;
    const bool inside = position && position->Next();
    // The grid measures rows downwards from its baseline.
    const std::int32_t down = -point.y;
    const int index = inside ? position->Index() : CellAtPoint(key, point.x, down);
    GridCell* cell = index >= 1 ? cells_.CellAtIndex(index) : nullptr;
    if (!cell) return kNone;
    if (!inside && InCellMargin(key, index, point.x, down)) return kNone;
    Element* content = cell->Content();
    if (!content || (cell->IsEmpty() && !cell->IsParagraphCell())) return kNone;
    const DrawPoint at = CellContentOrigin(key, index);
    // The point's y grows upwards and at.y downwards, so they are added: a point 12 above the
    // grid's baseline, in a cell whose baseline is 10 above it (at.y is -10), lies 2 above the
    // cell's.
    HitPoint inner{point.x - at.x, point.y + at.y};
    // Beside a cell's content (a narrow content in a wide column) there is
    // nothing to select either.
    if (!inside && (inner.x < 0 || inner.x > content->RecordValue(key))) return kNone;
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = content->PositionsNearOffset(inner, inside ? position->Next() : nullptr, key, 0, b, &innerBefore,
                                                              &innerAfter);
    // The content may have moved inner.x to the offset it settled on, so it goes back in the
    // grid's coordinates, even when no position was found.
    point.x = inner.x + at.x;
    if (answer == 0) {
        delete innerBefore;
        delete innerAfter;
        return kNone;
    }
    // Each chain passes to the caller through its slot, or is deleted when the caller gave none. A
    // slot without a result is not written, so callers should set theirs to null beforehand.
    for (auto [slot, sub] : {std::pair{before, innerBefore}, std::pair{after, innerAfter}}) {
        if (!sub) continue;
        if (!slot) {
            delete sub;
            continue;
        }
        auto* wrapped = new AttrChain(this, index);
        wrapped->SetNext(sub);
        *slot = wrapped;
    }
    return answer;
}

// Gives a new chain, owned by the caller, for the cell under the point, or null when no cell is
// hit or no layout exists.
AttrChain* GridNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t, std::int32_t, std::int32_t& q,
                                       Extent*)
{
    std::int32_t& x = point.x;
    const DeviceKey key = state ? state->Key() : 0;
    const GridLayoutRecord* record = LayoutRecord(key);
    if (!record) return nullptr;
    // The grid measures rows downwards from its baseline.
    const std::int32_t down = -point.y;
    // A point left of the grid is tried once more at x 0; one beyond the right edge is not moved
    // back.
    const int index = CellAtPoint(key, x, down) ? CellAtPoint(key, x, down) : CellAtPoint(key, std::max(x, 0), down);
    if (index == 0) return nullptr;
    const DrawPoint at = CellContentOrigin(key, index);
    HitPoint inner{x - at.x, point.y + at.y};
    Element* content = PeekChild(index);
    auto* position = new AttrChain(this, index);
    if (content) {
        std::int32_t passed = 0;
        AttrChain* sub = content->PositionFromPoint(inner, nullptr, state, 0, 0, passed, nullptr);
        // When the content finds no position itself, the point's side decides: its start for a
        // point at or before its left edge, else its end.
        if (!sub) sub = content->CreatePosition(inner.x <= 0 ? 1 : 2, 0, 0);
        position->SetNext(sub);
    }
    // The grid uses up the whole horizontal distance: x is added to q and the point is left at 0.
    q += x;
    x = 0;
    return position;
}
