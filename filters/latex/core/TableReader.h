// The readers of multi-line display mathematics and of arrays, tables and
// matrices. The editor edits these constructs as grids, so the reader
// splits each environment into rows and cells and writes the editor's
// "\EQN", "\MATRIX" and "\TABLE" markup; the cell texts are then converted
// by the reader's main dispatch (ReaderScopes::WriteMatrixRows and
// ReaderScopes::WriteCellTable).
//
// Both readers work on a text that holds the whole environment: the
// dispatch finds the environment's end first (FindEnvironmentEnd) and
// passes that limit; nothing at or after the limit is read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TokenAssembly.h"

// The display-mathematics object: a grid of rows written through
// ReaderScopes::WriteMatrixRows, which also knows how much source text the
// environment took.
class DisplayLayout : public MatrixLayout {
public:
    // Bytes from the environment's "\begin" to just after its "\end{name}".
    virtual int ConsumedLength() const = 0;
};

// Label keys found by the readers go to the reader's key registry.
using LabelSink = std::function<void(const TextString& key)>;

// Finds the "\end{name}" that closes the environment whose "\begin" is at
// begin (nested environments of the same name counted; comments, escaped
// characters and "\verb" passed over). When the text ends before it and
// readMore is given, readMore is asked for more text (it may move text,
// so it answers the new text pointer and length; null when there is no
// more). Answers the offset just past the closing brace of "\end{name}",
// or -1 when there is none.
using ReadMoreText = std::function<char*(int& length)>;
int FindEnvironmentEnd(const char* text, int begin, int length, const ReadMoreText& readMore);

// The environment name of the "\begin{name}" at begin; empty when the text
// there is not such a command.
TextString BeginEnvironmentName(const char* text, int begin, int length);

// Equation reader: equation, eqnarray, align, alignat, gather, multline,
// their starred forms, xalignat, xxalignat and split.
class EquationReader final : public DisplayLayout {
public:
    // text[begin] is the backslash of "\begin{name}"; limit is the offset
    // just past "\end{name}" (FindEnvironmentEnd). subState is the sub-
    // numbering state (0 outside a numbering group, 1 the group's first
    // display, 2 a later one); groupLabel the label kept for the group
    // (null or empty: none). Every label key found goes to labels, the
    // group label when the reader is destroyed.
    EquationReader(const char* text, int begin, int limit, int subState, const char* groupLabel, LabelSink labels = {});
    ~EquationReader() override;

    // Kind of an environment name: 0 equation ... 14 split, 18 others.
    int Kind() const { return kind_; }
    int CellsPerRow() const { return cellsPerRow_; }
    const TextString& EnvironmentLabel() const { return environmentLabel_; }

    // The "\EQN" head.
    void WriteEquation(TextString& out) const;

    // Row and cell access (from 0).
    bool IsIntertextRow(int row) const;
    const TextString& CellText(int row, int column) const;
    const TextString& Intertext(int row) const;
    const TextString& RowAttributes(int row) const;

    // DisplayLayout.
    int ConsumedLength() const override { return consumed_; }
    int WriteOpening(ByteBuffer& out) override;
    int Rows() const override { return static_cast<int>(rows_.size()); }
    int Columns() const override { return cellsPerRow_; }
    int CellAt(int row, int column, TextString& text, const char*& content, int& contentLength) override;
    int WriteRowEnd(int row, ByteBuffer& out) override;

private:
    struct Row {
        std::vector<TextString> cells;
        TextString attributes;
        TextString intertext;
        bool isIntertext = false;
    };

    void Parse(const char* text, int begin, int limit);

    int kind_ = 18;
    TextString name_;
    int cellsPerRow_ = 1;
    int subState_ = 0;
    TextString groupLabel_;
    TextString environmentLabel_;
    std::vector<Row> rows_;
    int consumed_ = 0;
    LabelSink labels_;
};

// Array reader: array, tabular, tabular*, cases and the matrix
// environments (matrix, pmatrix, bmatrix, Bmatrix, vmatrix, Vmatrix,
// smallmatrix).
class ArrayReader final : public TableLayout {
public:
    struct ColumnFormat {
        int rulesBefore = 0;
        std::string rulePattern;  // kept only when a !{...} occurs
        bool hasPattern = false;
        std::string atText;  // @{...} before the column
        bool hasAt = false;
        char letter = 0;  // c l r, or p m b with a width
        std::string width;
        std::string beforeText;  // >{...}
        bool hasBefore = false;
        std::string afterText;  // <{...}
        bool hasAfter = false;
    };

    // text[begin] is the backslash of "\begin{name}"; limit as for the
    // equation reader.
    ArrayReader(const char* text, int begin, int limit);

    // TableLayout.
    bool CanRepresent() const override { return convertible_; }
    char KindLetter() const override { return name_.IsEmpty() ? 0 : name_[0]; }
    bool DropsNoteTexts() const override { return name_ == "tabular" || name_ == "tabular*"; }
    int ConsumedLength() const override { return consumed_; }
    int WriteOpening(ByteBuffer& out) override;
    int Rows() const override { return static_cast<int>(rows_.size()); }
    int Columns() const override { return columns_; }
    int CellAt(int column, int row, TextString& opening, const char*& content, int& contentLength) override;

    // The "\MATRIX" or "\TABLE" head with its format and rule groups.
    void WriteArray(TextString& out) const;
    const std::vector<ColumnFormat>& Formats() const { return formats_; }
    // Cell text of row and column, both from 0 (empty beyond a short row).
    TextString CellText(int row, int column) const;

private:
    struct Span {
        int columns = 1;
        int rulesBefore = 0;
        int rulesAfter = 0;
        char letter = 0;
        std::string atText;
        bool hasAt = false;
        std::string atBefore;  // "@{...}>{...}" before the letter, whole
        std::string afterLetter;  // "<{...}" after it
        std::string width;
    };
    struct Cell {
        TextString text;
        bool spanning = false;
        Span span;
    };
    struct Row {
        std::string rules;
        std::string spacing;
        std::vector<Cell> cells;
        int Width() const;
    };

    void Parse(const char* text, int begin, int limit);
    bool ParseSpecification(const char* spec, int length, std::vector<ColumnFormat>& out, int depth) const;

    TextString name_;
    char position_ = 'c';
    std::string widthText_;
    int columns_ = 0;
    bool convertible_ = true;
    std::vector<ColumnFormat> formats_;
    std::vector<Row> rows_;
    Row tail_;  // rules after the last row
    int consumed_ = 0;
};

// A reader for the environment whose "\begin" is at begin, chosen by its
// name: an equation reader for the display environments, null otherwise
// (MakeTableLayout: an array reader for arrays, tables, cases and
// matrices, null otherwise).
std::unique_ptr<DisplayLayout> MakeDisplayLayout(const char* text, int begin, int limit, int subState, const char* groupLabel,
                                                 LabelSink labels = {});
std::unique_ptr<TableLayout> MakeTableLayout(const char* text, int begin, int limit);

// Normalises a cell text as both readers store it: ends trimmed (an
// escaped blank at the end stays), runs of blanks and control characters
// become one blank, "%" comments and carriage returns dropped, control
// words copied whole with their arguments.
TextString NormaliseCellText(const char* text, int length);
