// Column formats of a grid and split cells.
//
// GridColumnSpec: the format of one column (an alignment kind, an optional
// content list inserted in the column, a label, an optional width with a
// starred flag), read from and written to a braced form
//
//     {kind}{content}{label}{*[width]}
//
// and measured and drawn as a header above its column.
//
// GridCellData: the block of column specifications of a grid, copied from a
// template.
//
// SplitGridCell: a cell whose content is divided into up to three parts at
// marker nodes (an alignment mark, else a relation symbol), written with
// "&" between the parts and laid out with a gap on each side of the middle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Element.h"
#include "TexDimension.h"
#include "TextString.h"
#include "grid/GridCell.h"

class ByteBuffer;
class DocumentContext;
class TextDrawState;
class TextRun;

class GridColumnSpec : public KeyedRecordOwner {
public:
    GridColumnSpec() = default;
    // A copy of the template for a context: kind and byte, a clone of the
    // content, the label trimmed, the name and the width.
    GridColumnSpec(const GridColumnSpec& source, DocumentContext* context);
    ~GridColumnSpec() override;
    GridColumnSpec& operator=(const GridColumnSpec&) = delete;

    std::int16_t Kind() const { return kind_; }
    void SetKind(std::int16_t kind) { kind_ = kind; }
    Element* Content() const { return content_.get(); }
    void SetContent(std::unique_ptr<Element> content) { content_ = std::move(content); }
    const TextString& Label() const { return label_; }
    void SetLabel(const char* label);
    bool Starred() const { return starred_; }
    bool HasWidth() const { return width_ != nullptr; }
    // Frees the width and the star; a non-empty text becomes the new width.
    void SetWidthText(const char* text);
    // The width in a unit as text ("0.00" without a width).
    TextString WidthText(std::int32_t unit) const;

    void SetRecordValue(DeviceKey key, std::uint8_t valid) override;
    // The point the header was last placed at for the key.
    void SetRecordPoint(DeviceKey key, std::int32_t x, std::int32_t y);
    DrawPoint RecordPoint(DeviceKey key) const;

    // The braced form; bare leaves out the star and the width. The bytes
    // appended.
    int WriteText(std::uint16_t mode, ByteBuffer& out, bool bare) const;
    // Reads the four groups from text at pos; false when a group is missing
    // (what was read stays).
    bool ReadText(const char* text, int length, int& pos, DocumentContext* context);
    // " (label) " (or " " without a label or with view option 0x10), "#"
    // in front for the kinds without content; the extent goes into the
    // record.
    void Measure(TextDrawState* state, std::uint32_t viewOptions);
    void Draw(TextDrawState* state, DrawPoint origin, std::uint32_t viewOptions);
    std::u16string HeaderText(std::uint32_t viewOptions) const;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    std::int16_t kind_ = 0;
    std::uint8_t byte_ = 0;
    std::unique_ptr<Element> content_;
    TextString label_;
    std::string name_;
    std::unique_ptr<DimenValue> width_;
    // The width as written, kept so that it is written back unchanged.
    std::string widthSource_;
    bool starred_ = false;
};

class GridCellData {
public:
    GridCellData() = default;
    // From a template: kind, texts, count and value, one copied spec per
    // column; above kind 5 every spec's kind becomes 0.
    GridCellData(const GridCellData& source, DocumentContext* context, bool templateRule);

    void Clear();
    std::int32_t kind = 0;
    TextString name;
    TextString text;
    std::uint32_t columns = 0;
    std::uint32_t value = 0;
    std::vector<std::unique_ptr<GridColumnSpec>> specs;
};

class SplitGridCell : public GridCell {
public:
    SplitGridCell(std::int32_t alignmentType, std::unique_ptr<Element> content);
    SplitGridCell(const SplitGridCell& source, DocumentContext* context);
    std::unique_ptr<GridCell> Clone(DocumentContext* context) const override;

    void SetMulti(bool on) { multi_ = on; }
    bool IsMulti() const { return multi_; }
    // The markers as child indexes of the content (0: none).
    int FirstMarker() const { return first_; }
    int SecondMarker() const { return second_; }
    // The first alignment mark (a UBSPACE of sub-kind 11), else the first
    // relation symbol (a SPECCHAR of item value 3), else the start.
    void FindFirstMarker();
    // The next alignment mark after the first; after a relation symbol the
    // next relation symbol; else the first marker again.
    void FindSecondMarker();
    // The width of the content before the first marker, kept for the key.
    std::int32_t MeasureLead(DeviceKey key, TextDrawState* state);
    std::int32_t MeasureMiddle(DeviceKey key, TextDrawState* state);
    // Cell value, gap = spacing / 2; parts < 2 drop the second marker,
    // parts 0 the first too. The gap.
    std::int32_t SetLayout(DeviceKey key, std::int32_t value, std::int32_t spacing, int parts);
    std::int32_t Gap(DeviceKey key) const;

    // U+F6AE "{" [U+F6C3 "{"] parts with "&" between them "}" ["}"].
    int WriteText(std::int32_t columnCode, ByteBuffer& out);
    // 0 or 47.
    std::uint16_t ReadText(DocumentContext* context, std::uint16_t style, TextRun* scanner);
    // The number of separators a column code asks for.
    static int SeparatorCount(std::int32_t columnCode);

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // The width of the content's children first..last (1-based).
    std::int32_t ChildrenWidth(DeviceKey key, int first, int last) const;

    int first_ = 0;
    int second_ = 0;
    bool multi_ = false;
};

// The cell of a display: a split cell whose first marker is its alignment
// point (the first alignment mark, else the first relation symbol, else the
// start of its content). The display measures the widths left and right of
// the points of a column and gives each cell the offsets that line them up.
class DisplayCell : public SplitGridCell {
public:
    DisplayCell(std::int32_t alignmentType, std::unique_ptr<Element> content) : SplitGridCell(alignmentType, std::move(content)) {}
    DisplayCell(const DisplayCell& source, DocumentContext* context) : SplitGridCell(source, context) {}
    std::unique_ptr<GridCell> Clone(DocumentContext* context) const override;

    // The laid-out widths of the content left and right of the alignment
    // point for the key (0 and 0 without a content).
    void AlignmentWidths(DeviceKey key, std::int32_t& left, std::int32_t& right);
    // The room put before and after the content for the key.
    void SetAlignmentOffsets(DeviceKey key, std::int32_t before, std::int32_t after);
    std::int32_t OffsetAfter(DeviceKey key) const;
    std::int32_t ContentShift(DeviceKey key) const override;
};
