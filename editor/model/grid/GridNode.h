// GridNode: the base of every node that arranges its content in rows and
// columns (matrices, tables, displays, multi-line scripts). A grid owns its
// cells (each covering a rectangle of rows and columns and owning one
// content list), its column formats and its row separators. The cells tile
// the grid without overlap and stand in row-major order of their first
// cell; the grid's child i is the content of its i-th cell.
//
// Native text of a matrix or table:
//
//     \MATRIX[p]{2,2}{c}\VR{,,c,,,}{,,c,,,}{,,c,,,}\HR{ , ,}\CELL{1}\CELL{2}...
//     \TABLE{2,2}{c}[opts]\VR{...}\HR{...}\CELL{..}...
//
// Layout: per drawing key a GridLayoutRecord holds the column and row
// boundaries measured from the cells, the margins and outer spacing the
// derived class gives, and the room of the delimiters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Element.h"
#include "TextString.h"
#include "grid/GridCell.h"
#include "grid/GridFormats.h"

class EngineRequest;
struct LineState;

// The rule lines of the four sides of a range in a structural edit; 255
// leaves a side as it is.
struct RuleCounts {
    std::uint16_t left = 255;
    std::uint16_t top = 255;
    std::uint16_t right = 255;
    std::uint16_t bottom = 255;
};

// The selection a grid reports to the insert-lines commands.
struct GridSelectionInfo {
    std::uint16_t rowCount = 0;
    std::uint16_t columnCount = 0;
    CellRange range;
    std::int32_t reserved = 0;
    std::int32_t verticalPosition = 0;
};

// Operation codes of EditGrid (integer slot 7 of request ReqModifyObject).
enum GridEditOperation : std::int32_t {
    kGridEditInsertRows = 0,
    kGridEditInsertColumns = 1,
    kGridEditAlign = 2,
    kGridEditRules = 3,
    kGridEditSplit = 4,
    kGridEditMerge = 5,
    kGridEditWidth = 6,
    kGridEditDeleteColumns = 7,
};

class GridLayoutRecord : public KeyedRecord {
public:
    explicit GridLayoutRecord(DeviceKey key) : KeyedRecord(key) {}
    // Arrays for the counts, all zero (the delimiter room too).
    void Resize(int rowCount, int columnCount);

    int rows = 0;
    int columns = 0;
    std::int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    std::int32_t outerH = 0, outerV = 0;
    Extent empty;
    std::int32_t leftDelimiterSpace = 0, leftDelimiterGap = 0, leftDelimiterHalf = 0;
    std::int32_t rightDelimiterSpace = 0, rightDelimiterGap = 0, rightDelimiterHalf = 0;
    std::vector<std::int32_t> columnX;  // columns + 1, from the left edge of the cell area
    std::vector<std::int32_t> rowY;  // rows + 1, upwards from the bottom of the grid
    std::vector<std::int32_t> rowDepth;  // rows

    // The width the line offered when the grid was laid out (displays
    // centre themselves on it).
    std::int32_t availableWidth = 0;

    // x of column boundary i (the left delimiter's room included).
    std::int32_t X(int i) const;
    std::int32_t RowTop(int i) const;
};

class GridNode : public Element {
public:
    GridNode(std::int32_t kind, std::uint16_t argument);
    ~GridNode() override;
    GridNode& operator=(const GridNode&) = delete;

    // Builds rows x columns empty cells with the alignment (1 left, 3
    // right, else centre), the vertical position (1 top, 2 centre, 3
    // bottom) and the delimiter style.
    void Setup(int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition, std::int32_t style, DocumentContext* context);

    int RowCount() const { return rowCount_; }
    int ColumnCount() const { return columnCount_; }
    std::int32_t GridStyle() const { return gridStyle_; }
    void SetGridStyle(std::int32_t style) { gridStyle_ = style; }
    const TextString& OptionText() const { return optionText_; }
    GridCellList& Cells() { return cells_; }
    const GridCellList& Cells() const { return cells_; }
    GridCell* Cell(int index) const { return cells_.CellAtIndex(index); }
    // The 1-based index of the cell covering (column, row), 0 when none.
    int CellIndexAt(int column, int row) const;
    ColumnFormatList& Formats() { return formats_; }
    RowSeparatorList& Separators() { return separators_; }
    bool HasDelimiters() const { return gridStyle_ != 0 && gridStyle_ != 7 && gridStyle_ != 8; }

    bool SetVerticalPosition(std::int32_t code);
    std::int32_t VerticalPosition() const;
    static std::int32_t VerticalPositionOfLetter(char letter);

    // ---- The grid's own operations ----
    virtual bool KeepsSingleCell() const { return false; }
    virtual bool ShowsGuideLines() const { return true; }
    virtual void ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record);
    virtual void ComputeCellSpacing(TextDrawState* state, GridLayoutRecord& record, LineState* line, std::int32_t totalWidth,
                                    std::int32_t totalHeight);
    virtual std::unique_ptr<GridCell> NewCell(std::int32_t alignmentType, std::unique_ptr<Element> content);
    virtual std::unique_ptr<Element> NewCellContent() const;
    virtual void EmptyCellExtent(TextDrawState* state, Extent& out);
    // -10000 for the displays, which centre themselves on the line.
    virtual std::int32_t DisplayMarker() const { return 0; }

    // Reads one cell into a new cell placed after the last one.
    bool ReadAndAppendCell(DocumentContext* context, std::uint16_t style, TextRun* scanner);
    // Reads cells while the scanner's next item is a cell; 0 or 47.
    std::uint16_t ReadCells(DocumentContext* context, std::uint16_t style, TextRun* scanner);
    // The cells inside the range, in list order; the bytes appended.
    int WriteCellsInRange(ByteBuffer& out, const CellRange& range, std::uint16_t columns);
    // Derives the column formats from the 1x1 cells (when not in step).
    void SyncColumnFormats();
    // The whole grid as a range.
    CellRange WholeRange() const;
    // The rectangle between two positions in this grid, grown until no
    // spanning cell sticks out of it (the whole grid without them).
    CellRange RangeOfPositions(AttrChain* first, AttrChain* second) const;

    // ---- Structural edits ----
    // count new rows (columns) before the 1-based line before (the line
    // count + 1 appends); first goes to the start of the first new cell and
    // second becomes a copy of it (when given).
    bool InsertLines(bool columns, int before, int count, DocumentContext* context, AttrChain* first = nullptr,
                     AttrChain* second = nullptr);
    // Deletes count rows (columns) from the 1-based line from. False when
    // the grid is left with one cell and may not keep it (the caller puts
    // the cell's content in the grid's place).
    bool DeleteLines(bool columns, int from, int count, DocumentContext* context, AttrChain* first = nullptr, AttrChain* second = nullptr);
    // The structural request (ReqModifyObject, operation in integer slot 7): 1
    // applied, 0 not, 0x80 refused.
    std::uint16_t EditGrid(EngineRequest& request, DocumentContext* context, AttrChain* start, AttrChain* end);
    // Moves the children of source to the end of target.
    static bool AppendCellContent(Element* target, Element* source, DocumentContext* context);
    // A delete across a cell border (requests ReqDeleteRight and ReqDeleteLeft): 0 not handled, 1
    // handled, 32 the grid dissolves (its remaining content is taken out
    // into *out and outPosition tells where the caret goes in it).
    std::uint16_t JoinCells(std::int32_t code, DocumentContext* context, AttrChain* position, std::unique_ptr<Element>* out,
                            AttrChain** outPosition);
    // The position into the neighbouring cell of its row (direction 2
    // forward, else backward).
    bool MoveAcrossParts(AttrChain* position, std::int32_t direction);
    // Puts a position at the start (where 1) or end (2) of a cell's content.
    void PlacePosition(AttrChain* position, int index, int where);
    // The cell after (forward) or before the position's cell, wrapping
    // round from the last cell to the first and back.
    int NeighbourCell(const AttrChain* position, bool forward) const;
    // The cells of source (its rectangle at the range's first cell) take
    // the places of the range: contents copied, the grid's own cells there
    // replaced.
    bool PasteCells(const GridNode& source, const CellRange& range, DocumentContext* context);
    // Enter at the caret: a one-row or one-column grid opens a new column
    // or row behind the caret's cell with the content after the caret (up
    // to the limits); a matrix of several rows and columns stacks the two
    // halves in a new two-row matrix in the cell. 1 when done.
    std::uint16_t BreakLine(DocumentContext* context, AttrChain* caret, int maxRows = 10, int maxColumns = 10);
    // The caret into the cell above (up) or below; false at the edge. With
    // a laid-out grid the caret's distance across is carried into the
    // target cell (its neighbour by that distance); without one it goes to
    // the cell over the same first column.
    bool MoveVertically(AttrChain* position, bool up, TextDrawState* state = nullptr);
    // The content of cell index (made when missing and create is set).
    Element* CellAt(int index, bool create);
    // Empties the contents of the cells inside the range.
    bool ClearCells(const CellRange& range, DocumentContext* context);
    // Sets the alignment of count columns from first (0-based).
    bool SetColumnsAlignment(int first, int count, std::int32_t alignment);
    // An empty text when the invariants hold, else what is wrong (tests
    // and the fuzzer ask).
    std::string CheckInvariants() const;

    // ---- Descriptions ----
    // The rectangle of a selection; hasSpanning: a cell spanning several
    // rows or columns lies inside it.
    CellRange SelectionRange(AttrChain* start, AttrChain* end, bool* hasSpanning) const;
    // The property request of a selection (72 for a table, 91 otherwise);
    // null for a grid that is not a table when the selection covers
    // neither whole rows nor whole columns. The blocks of slots 2 and 4
    // belong to whoever takes them.
    std::unique_ptr<EngineRequest> MakePropertyRequest(const EngineRequest* asking, AttrChain* start, AttrChain* end, TextDrawState* state);
    // The object query: kind and selected rectangle into the request.
    bool AddSelectionToRequest(EngineRequest& request, AttrChain* start, AttrChain* end);
    // The box of the rectangle of a selection, the grid's origin given.
    bool SelectionBox(DeviceKey key, AttrChain* first, AttrChain* second, DrawPoint origin, PositionBoxResult& out) const;

    // ---- Layout ----
    GridLayoutRecord* LayoutRecord(DeviceKey key) const;
    // The 1-based index of the cell under a point given relative to the
    // grid's origin (its left edge on its baseline, y downwards); 0 when
    // the point lies outside every cell.
    int CellAtPoint(DeviceKey key, std::int32_t x, std::int32_t y) const;
    // Whether a point (as for CellAtPoint) lies within the margins of the
    // cell at an index.
    bool InCellMargin(DeviceKey key, int index, std::int32_t x, std::int32_t y) const;
    // The offset of the cell's content from the grid's origin (y downwards,
    // as the drawing's).
    DrawPoint CellContentOrigin(DeviceKey key, int index) const;
    static char16_t DelimiterGlyph(int side, std::int32_t style);
    // x(i) - x(i - 1) of the 1-based column i (0 outside the grid).
    static std::int32_t ColumnWidth(const GridLayoutRecord& record, int column);
    // The height of row i's (0-based) baseline above the grid's baseline.
    static std::int32_t RowBaselineOffset(const GridLayoutRecord& record, int row);
    // Makes the 1-based column as wide as wanted (nothing when it is wide
    // enough already): a display that has room on the line grows into its
    // outer space on both sides and keeps its width; any other grid grows.
    void WidenColumn(DeviceKey key, int column, std::int32_t wanted);
    // The cell left of (direction 0), above (1), right of (2) or below (3)
    // cell index, for a caret at distance from the left edge of that cell's
    // column; 0 when none. Up and down carry the distance across cells of
    // other widths.
    int NeighbourInDirection(int index, int direction, std::int32_t distance, DeviceKey key) const;

    // ---- Element operations ----
    int ChildCount() const override { return cells_.Count(); }
    int PeekChildCount() const override { return cells_.Count(); }
    Element* ChildAt(int index) override;
    Element* PeekChild(int index) const override;
    bool IsValidIndex(int index) const override { return index >= 1 && index <= cells_.Count(); }
    bool IsEmpty() const override;
    bool InsertsWhole() const override { return true; }
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    bool TestRecordTree(DeviceKey key, bool deep) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end) override;
    bool ApplyPositionMode(OptionSlots& slots, AttrChain* position) override;
    bool ApplyLeafMode(OptionSlots& slots) override;
    bool StepBetweenParts(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b) override;
    // Selections across cells: their length in caret stops, where a
    // position lies against them, their widening to whole cells, the
    // offset of a position, and a list put over them.
    std::int32_t RangeItemCount(AttrChain* start, AttrChain* end) override;
    std::uint32_t ClassifyPosition(AttrChain* position, AttrChain* start, AttrChain* end) override;
    bool NormalizeRange(PositionRange& range) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    bool ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                      DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord) override;
    // The two position checks: true without a position (a range: without
    // ends, or with ends in different cells), else what the cell's content
    // answers.
    std::int32_t PartValueAt(AttrChain* position) override;
    std::int32_t RangePartValue(AttrChain* start, AttrChain* end) override;
    AttrChain* FirstContentPosition(DocumentContext* context) override;
    AttrChain* LastContentPosition(DocumentContext* context) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // The range under a point comes from the content of the cell there (or
    // of the cell that holds the position), wrapped at the cell's index;
    // none in a cell's margin, outside every cell or in an empty cell that
    // is not a paragraph cell.
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    // The box a selection covers: inside one cell what the cell's content
    // gives; across cells the rectangle of rows and columns the selection
    // spans (not the grid's whole height).
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    // A grid in a find pattern matches cell by cell: the cells of the same
    // index must both be empty or their contents must match. The kinds
    // check the pattern's kind and shape first.
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

protected:
    GridNode(const GridNode& source, DocumentContext* context);
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

    // The header after the special character: "[s]{c,r}{v}[options]".
    bool ReadHeader(TextRun& scanner, char& letter);
    // The measuring pass.
    void LayoutCells(TextDrawState* state, std::uint16_t style, LineState* line, void* extra);
    void PlaceBaseline(GridLayoutRecord& record, std::int32_t total, TextDrawState* state);
    // After a fresh measuring pass, before the grid is marked laid out:
    // what a derived kind places over the measured grid (a display's
    // alignment points and equation numbers).
    virtual void FinishLayout(TextDrawState*, GridLayoutRecord&, LineState*) {}
    DrawPoint CellOrigin(const GridLayoutRecord& record, GridCell& cell, DeviceKey key) const;
    std::int32_t EffectiveAlignment(const GridCell& cell) const;
    virtual void DrawRules(TextDrawState* state, DrawPoint origin, const GridLayoutRecord& record);
    // A two-row, one-column grid of this kind holding the two halves (for
    // BreakLine); none in the base.
    virtual std::unique_ptr<GridNode> MakeStack(std::unique_ptr<Element> head, std::unique_ptr<Element> tail, std::int32_t alignment,
                                                DocumentContext* context);
    // Marks the layout and the formats out of step after an edit.
    void Changed();
    // Gives a cell the defaults of its column after it was read.
    void TakeColumnDefaults(GridCell& cell);

    std::uint16_t rowCount_ = 0;
    std::uint16_t columnCount_ = 0;
    GridCellList cells_;
    std::int32_t gridStyle_ = 0;
    TextString optionText_;
    ColumnFormatList formats_;
    RowSeparatorList separators_;
};
