// The node kinds built on GridNode: matrices (MATRIX, mathematics cells),
// tables (TABLE, text cells) and displays (DISPLAY, displayed mathematics
// on lines of its own, one row per equation line, columns between the
// alignment points).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid/GridNode.h"

class TagProperties;

class MatrixNode : public GridNode {
public:
    // An empty matrix for the text reader.
    explicit MatrixNode(std::uint16_t style) : GridNode(kKindMatrix, style) {}
    MatrixNode(DocumentContext* context, int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition, std::uint16_t style,
               std::int32_t delimiterStyle);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t GetMode() override { return 2; }
    // Text-level cells are one level smaller; every cell is mathematics.
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    void ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record) override;
    void ComputeCellSpacing(TextDrawState* state, GridLayoutRecord& record, LineState* line, std::int32_t totalWidth,
                            std::int32_t totalHeight) override;
    std::unique_ptr<Element> NewCellContent() const override;
    void EmptyCellExtent(TextDrawState* state, Extent& out) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    // The object type that structural requests name for this kind.
    virtual std::int32_t GridType() const { return 2; }
    // A pattern of the same kind and shape, compared cell by cell (tables
    // share it).
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

protected:
    MatrixNode(const MatrixNode& source, DocumentContext* context) : GridNode(source, context) {}
    std::unique_ptr<GridNode> MakeStack(std::unique_ptr<Element> head, std::unique_ptr<Element> tail, std::int32_t alignment,
                                        DocumentContext* context) override;
    // The tag properties of the margins and spacing.
    virtual int PropertyBase() const { return 5740; }
    virtual int MinimumSpacingBase() const { return 5667; }
};

class TableGridNode : public MatrixNode {
public:
    explicit TableGridNode(std::uint16_t style) : MatrixNode(style) { SetKind(kKindTable); }
    TableGridNode(DocumentContext* context, int rows, int columns, std::int32_t alignment, std::int32_t verticalPosition,
                  std::uint16_t style);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t GetMode() override { return 0; }
    std::uint16_t ChildStyle(std::uint16_t) const override { return 1; }
    std::unique_ptr<Element> NewCellContent() const override;
    bool KeepsSingleCell() const override { return true; }
    std::int32_t GridType() const override { return 18; }

protected:
    TableGridNode(const TableGridNode& source, DocumentContext* context) : MatrixNode(source, context) {}
    int PropertyBase() const override { return 5744; }
    int MinimumSpacingBase() const override { return 5665; }
};

// The record of one display row: its four groups as read ("{1}{}{}{}":
// numbering state, tag, label key, the marks after the row).
struct DisplayRow {
    std::string numbering = "1";
    std::string tag;
    std::string label;
    std::string after;
    // A row of words between the rows (\intertext{...}), or a row whose
    // cells the formula reader cannot read (a $ inside a formula): its text
    // as read, written back in place of the row's cells, which stay empty.
    std::string text;
};

// A display's properties as its dialog shows and edits them: request ReqGridDisplayProperties
// carries one to the dialog, request ReqModifyObject with the pair (14, 1) brings one
// back. Owned by whoever takes the request.
struct DisplayProperties {
    std::int32_t environment = 0;
    std::string label;
    std::string labelOptions;
    std::vector<DisplayRow> rows;
};

// A display's layout record: the grid's, and where each row's equation
// number stands (x from the grid's right edge, y downwards from the row's
// baseline) with its text; rows without a number have an empty text.
struct RowNumberPlace {
    std::u16string text;
    DrawPoint place;
};

class DisplayLayoutRecord : public GridLayoutRecord {
public:
    explicit DisplayLayoutRecord(DeviceKey key) : GridLayoutRecord(key) {}
    std::vector<RowNumberPlace> numbers;
};

class DisplayNode : public GridNode {
public:
    explicit DisplayNode(std::uint16_t flags) : GridNode(kKindDisplay, flags) {}
    DisplayNode(DocumentContext* context, std::uint16_t flags, std::int32_t environment, const char* label);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t GetMode() override { return 5; }
    std::uint16_t ChildStyle(std::uint16_t) const override { return kStyleDisplayPart; }
    bool KeepsSingleCell() const override { return true; }
    std::int32_t DisplayMarker() const override { return environment_ < 14 ? -10000 : 0; }
    // A display stands on lines of its own.
    std::int16_t BreakPenalty() override { return environment_ < 14 ? -10000 : GridNode::BreakPenalty(); }
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record) override;
    void ComputeCellSpacing(TextDrawState* state, GridLayoutRecord& record, LineState* line, std::int32_t totalWidth,
                            std::int32_t totalHeight) override;
    std::unique_ptr<Element> NewCellContent() const override;
    void EmptyCellExtent(TextDrawState* state, Extent& out) override;
    // Display cells, which line up their alignment points.
    std::unique_ptr<GridCell> NewCell(std::int32_t alignmentType, std::unique_ptr<Element> content) override;
    // Laid out again when the line it is centred on changed its width.
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    // The grid, then the equation numbers of the numbered rows.
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    // The children, then (walks 1 to 4) every label of the display reported
    // to the context: removed (1), new (2) or updated (3, 4).
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    // The key is the display's label, the end of its label options or the
    // label of one of its rows.
    bool HasLabel(const TextString& key) const;
    // The text shown for a row's number ("(n)" counting the automatically
    // numbered rows, "(tag)" for a row with a tag of its own); empty for a
    // row without a number or in an unnumbered environment.
    std::u16string RowNumberText(int row) const;
    // The numbers counted for the rows over the whole document, in its
    // order ("3a"; empty for a row the count gave none), which the rows
    // that number themselves show; until a count gave them (or when the
    // rows changed since), the display counts its own rows. True when they
    // changed.
    bool SetCountedNumbers(std::vector<std::string> numbers);
    bool HasCountedNumbers() const { return countedNumbers_.size() == rowInfos_.size() && !rowInfos_.empty(); }
    // The margin a "multline" display keeps on each side of its first
    // column, a length in points (16.16) set for the whole program.
    static void SetMultlineIndent(std::int32_t points);
    static std::int32_t MultlineIndent();

    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;

    std::int32_t Environment() const { return environment_; }
    // Numbering of the row of a one-column display switched on or off (the
    // environment follows: "align" with no numbered row is "align*").
    void ToggleNumbering(int row);
    const TextString& Label() const { return displayLabel_; }
    const std::vector<DisplayRow>& Rows() const { return rowInfos_; }
    // Rows inserted or removed keep their records in step.
    bool InsertDisplayRows(int position, int count, DocumentContext* context);
    bool DeleteDisplayRows(int position, int count);
    // The width of the line the display is centred on (0: not centred).
    void SetAvailableWidth(std::int32_t width) { availableWidth_ = width; }
    // Cell alignments by the environment (as after reading).
    void AlignCellsByEnvironment();
    // Request 70 with the display's properties (slot 1), the first row of
    // the selection + 1 (slot 2) and its end row (slot 3).
    std::unique_ptr<EngineRequest> MakeDisplayRequest(AttrChain* start, AttrChain* end) const;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    // The properties the dialog gave back: environment, labels, and each
    // row's numbering and label (a row without a number keeps no label;
    // an unnumbered environment numbers no row).
    // Each label that changes is offered to the context, which may refuse
    // it (the label is then cleared).
    void ApplyProperties(const DisplayProperties& properties, DocumentContext* context = nullptr);

protected:
    DisplayNode(const DisplayNode& source, DocumentContext* context);
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
    // Lines up the alignment points of each column and places the row
    // numbers.
    void FinishLayout(TextDrawState* state, GridLayoutRecord& record, LineState* line) override;
    // Puts a row's number beside the row (in the right margin when it fits
    // there, else under the row), growing the row as needed.
    DrawPoint PlaceRowNumber(GridLayoutRecord& record, int row, const Extent& number, TextDrawState* state);

private:
    // The body is read with the tags of the text it came from, so that the
    // alphabets and styles in it (\QTR) are the document's tags.
    std::uint16_t ReadShortForm(DocumentContext* context, const TextString& body, const TextString& label, TagProperties* tags);

    std::int32_t environment_ = 0;
    TextString labelOptions_;
    TextString displayLabel_;
    std::vector<DisplayRow> rowInfos_;
    // Read as "\EQN{body}{label}" (a single equation); written back so while
    // the display stays one cell of the same environment.
    bool shortForm_ = false;
    // The body of a short form the formula reader cannot read, as read:
    // written back while the display's one cell stays empty, so that the
    // display is kept as written when its paragraph is saved.
    std::string keptBody_;
    // The label of the header that moved to row 1 when read; written back
    // in the header while row 1 keeps it.
    std::string headerLabel_;
    std::int32_t availableWidth_ = 0;
    std::vector<std::string> countedNumbers_;
};

// The displays in the tree under a node, in the order of the text.
void CollectDisplays(Element& node, std::vector<DisplayNode*>& out);

// A subscript or superscript of several lines: a one-column grid (kind 22
// ML_SUB or 23 ML_SUPER) whose rows are the lines, made when the author
// breaks the line inside a script. Native text: the kind's character, then
// the cells in braces.
class MultilineScriptNode : public GridNode {
public:
    // No rows: the text reader fills it.
    MultilineScriptNode(std::int32_t kind, std::uint16_t style) : GridNode(kind, style) {}
    // Two lines holding the two halves (either may be null).
    MultilineScriptNode(std::int32_t kind, std::unique_ptr<Element> first, std::unique_ptr<Element> second, DocumentContext* context,
                        std::uint16_t style);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t GetMode() override { return 2; }
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    // A multi-line script makes no property request.
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t) override;
    bool AddToRequest(EngineRequest&, std::int32_t, std::int32_t, std::int32_t) override { return false; }
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    void ComputeCellMargins(TextDrawState* state, GridLayoutRecord& record) override;
    std::unique_ptr<Element> NewCellContent() const override;
    void EmptyCellExtent(TextDrawState* state, Extent& out) override;

protected:
    MultilineScriptNode(const MultilineScriptNode& source, DocumentContext* context) : GridNode(source, context) {}
    void DrawRules(TextDrawState*, DrawPoint, const GridLayoutRecord&) override {}
};

// Registers the grid makers with the node factory, and the maker of the
// structures a line break inside a part makes (a two-row matrix, a
// multi-line script).
void RegisterGridNodeMakers();
