// The cells of a grid node: the rectangle a cell covers, its alignment and
// side rules, an optional paragraph width, and the content list that holds
// what the author typed. A cell reads and writes its own piece of the
// grid's native text:
//
//     \CELL[cs,rs,L,R,,,a,x,v{w}]{content}
//
// The bracket part is written only when the cell says more than its column
// does (a span, explicit rules, an alignment of its own, a width).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Element.h"

class ByteBuffer;
class DocumentContext;
class TextDrawState;
class TextRun;

// Private codes of the grid pieces in native text.
namespace gridcode {
inline constexpr char16_t kDisplay = 0xF6A4;  // a display (\EQN)
inline constexpr char16_t kMlSub = 0xF6A5;  // a multi-line subscript
inline constexpr char16_t kMlSuper = 0xF6A7;  // a multi-line superscript
inline constexpr char16_t kTable = 0xF6AC;  // a table (\TABLE)
inline constexpr char16_t kMatrix = 0xF6AD;  // a matrix (\MATRIX)
inline constexpr char16_t kCell = 0xF6AE;  // one cell (\CELL)
inline constexpr char16_t kRow = 0xF6AF;  // one row of a display (\RD)
inline constexpr char16_t kDroppedRow = 0xF6B0;  // a display row that is read and dropped
inline constexpr char16_t kRowRules = 0xF6BE;  // the row separators (\HR)
inline constexpr char16_t kColumnRules = 0xF6BF;  // the column formats (\VR)
inline constexpr char16_t kFullRule = 0xF6C0;  // a full-width rule (\hline)
inline constexpr char16_t kSpanRule = 0xF6C1;  // a rule over columns (\cline)
inline constexpr char16_t kMultiCell = 0xF6C3;  // the multi part of a split cell
}  // namespace gridcode

// The rectangle of a cell: firsts 0-based, ends exclusive.
struct CellRange {
    std::uint16_t firstColumn = 0;
    std::uint16_t firstRow = 0;
    std::uint16_t endColumn = 0;
    std::uint16_t endRow = 0;

    void Shift(int dc, int dr);
    void Grow(int dc, int dr);
    bool Contains(const CellRange& other) const;
    void Assign(const CellRange& other) { *this = other; }
    // The smallest rectangle covering both; whether anything changed.
    bool Unite(const CellRange& other);
    // Touching rectangles count (bounds inclusive).
    bool Intersects(const CellRange& other) const;
    bool StacksAbove(const CellRange& other) const;
    int Columns() const { return endColumn - firstColumn; }
    int Rows() const { return endRow - firstRow; }
    bool operator==(const CellRange& other) const = default;
};

// Cell flag bits.
enum GridCellFlags : std::uint16_t {
    kCellSpansColumns = 0x0001,
    kCellSpansRows = 0x0002,
    kCellLeftRulesSet = 0x0004,
    kCellRightRulesSet = 0x0008,
    kCellAlignmentSet = 0x0040,
    kCellHasExtraSpec = 0x0080,
    kCellParagraphSet = 0x0100,
};

class GridCell : public KeyedRecordOwner {
public:
    GridCell(std::int32_t alignmentType, std::unique_ptr<Element> content);
    GridCell(const GridCell& source, DocumentContext* context);
    ~GridCell() override;
    GridCell& operator=(const GridCell&) = delete;

    virtual std::unique_ptr<GridCell> Clone(DocumentContext* context) const;

    void ShiftRange(int dc, int dr) { range_.Shift(dc, dr); }
    bool RangeContains(const CellRange& other) const { return range_.Contains(other); }
    const CellRange& Range() const { return range_; }
    void SetRange(const CellRange& range);

    std::int32_t AlignmentType() const { return alignmentType_; }
    char AlignmentLetter() const { return alignmentLetter_; }
    void SetAlignment(std::int32_t type, bool isExplicit);
    Element* Content() const { return content_.get(); }
    bool HasContent() const { return content_ != nullptr; }
    // The old content goes to the caller.
    std::unique_ptr<Element> SetContent(std::unique_ptr<Element> content);

    std::uint16_t Flags() const { return flags_; }
    bool HasFlags() const { return flags_ != 0; }
    bool FormatAsRead() const { return formatAsRead_; }
    void ClearFlags(std::uint16_t bits) { flags_ = static_cast<std::uint16_t>(flags_ & ~bits); }
    std::uint16_t LeftRuleCount() const { return leftRules_; }
    std::uint16_t RightRuleCount() const { return rightRules_; }
    void SetLeftRuleCount(std::uint16_t n, bool isExplicit);
    void SetRightRuleCount(std::uint16_t n, bool isExplicit);

    std::int32_t VerticalAlignment() const { return verticalAlign_; }
    bool IsParagraphCell() const { return verticalAlign_ != 0; }
    // "p{w}", "m{w}" or "b{w}"; empty without a width.
    std::string ParagraphWidthText() const;
    // spec "p{2in}" (null: not a paragraph cell).
    void SetParagraphWidth(const char* spec, bool isExplicit);
    const std::string& WidthText() const { return widthText_; }
    const std::string& ExtraSpec() const { return extraSpec_; }
    // What a spanning cell's template puts before its column letter
    // ("@{}" of "@{}c", ">{\bfseries}" of ">{\bfseries}p{2cm}"), written
    // back before it.
    const std::string& LeadSpec() const { return leadSpec_; }
    // The blanks read at the two edges of a mathematics content (the list
    // does not keep them), written back around it.
    void SetEdgeBlanks(std::string lead, std::string trail);
    const std::string& LeadBlanks() const { return leadBlanks_; }
    const std::string& TrailBlanks() const { return trailBlanks_; }
    // The content (as mathematics) between its edge blanks; bytes appended.
    // While the content stands as it was read, the text it was read from.
    int WriteInner(ByteBuffer& out, std::uint16_t columns);
    // The text between the cell's braces that the content was just read
    // from. Mathematics reads into a form of its own (blanks passed over,
    // script parts braced), so where that form differs from the text the
    // text is kept, and written back for as long as the content still
    // writes the form it had when read.
    void KeepSource(const char* text, int length);
    bool HasSource() const { return !source_.empty(); }

    bool IsEmpty() const;
    bool IsSingle() const { return range_.Columns() == 1 && range_.Rows() == 1; }
    bool IsSingleColumn() const { return range_.Columns() == 1; }
    bool IsSingleRow() const { return range_.Rows() == 1; }
    // The cell's first column lies in [first, end) of the range's columns or
    // its end column in (first, end], and the same for rows.
    bool Intersects(const CellRange& range) const;

    // Rule room of the cell's layout for the key (0 without a record).
    std::int32_t LeftRuleSpace(DeviceKey key) const;
    std::int32_t RightRuleSpace(DeviceKey key) const;
    // The content's extent for the key, at least the minimum, with the
    // rule room added to the width.
    void CellExtent(Extent& out, const Extent& minimum, DeviceKey key);
    // How far the content stands right of the cell's left margin for the
    // key (a display cell moves its content so that the alignment points
    // of a column line up); 0 for other cells.
    virtual std::int32_t ContentShift(DeviceKey) const { return 0; }
    // Lays out the content and the rule room for the drawing state's key.
    void LayoutContent(TextDrawState* state, std::uint16_t style, void* extra);
    void Draw(TextDrawState* state, DrawPoint point);

    // Reads "\CELL[...]{...}" at the scanner; 0 or 47.
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner, int column, int row);
    // Writes the cell; the bytes appended. columns: the columns of the
    // alignment the cell stands in (its "&" are written), 0 elsewhere.
    int WriteContent(ByteBuffer& out, std::int32_t columnAlignment, std::int32_t impliedRightRules, std::uint16_t columns);

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    CellRange range_;
    std::int32_t alignmentType_ = 0;
    std::unique_ptr<Element> content_;
    std::uint16_t leftRules_ = 0;
    std::uint16_t rightRules_ = 0;
    std::string extraSpec_;
    std::string leadSpec_;
    // The width of a paragraph cell as written ("2in").
    std::string widthText_;
    std::string leadBlanks_;
    std::string trailBlanks_;
    // The text the content was read from and the content's own form then
    // (both empty when the two agree).
    std::string source_;
    std::string sourceForm_;
    char alignmentLetter_ = 0;
    std::int32_t verticalAlign_ = 0;
    std::uint16_t flags_ = 0;
    // The cell's own format was read from the document (a \\multicolumn
    // over this one column): written back as it stood, even where it
    // repeats its column's alignment and rules, until the format is set.
    bool formatAsRead_ = false;
};

// The cells of a grid in row-major order. Owns them; indexes are 1-based.
class GridCellList {
public:
    GridCellList() = default;
    GridCellList(const GridCellList&) = delete;
    GridCellList& operator=(const GridCellList&) = delete;

    void Clear() { cells_.clear(); }
    void CopyFrom(const GridCellList& other, DocumentContext* context);
    // Insertion orders: 0 at the end; 1 by (firstRow, firstColumn); 2 by
    // (endRow, endColumn); 3 by (firstColumn, firstRow); 4 by (endColumn,
    // endRow). Before the first cell whose key is not smaller.
    bool Insert(std::unique_ptr<GridCell> cell, int order);
    GridCell* CellAtIndex(int index) const;
    int IndexOf(const GridCell* cell) const;
    bool Remove(const GridCell* cell);
    bool RemoveAt(int index);
    // Destroys every cell in the set, in one pass.
    void RemoveCells(const std::vector<const GridCell*>& doomed);
    // Takes a cell out without destroying it.
    std::unique_ptr<GridCell> Take(int index);
    int Count() const { return static_cast<int>(cells_.size()); }
    bool IsEmpty() const { return cells_.empty(); }
    void Swap(GridCellList& other) { cells_.swap(other.cells_); }
    // Re-sorts the cells into row-major order of their first cell.
    void SortRowMajor();

    std::vector<std::unique_ptr<GridCell>>::const_iterator begin() const { return cells_.begin(); }
    std::vector<std::unique_ptr<GridCell>>::const_iterator end() const { return cells_.end(); }

private:
    std::vector<std::unique_ptr<GridCell>> cells_;
};
