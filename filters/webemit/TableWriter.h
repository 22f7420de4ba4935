// Tables (\TABLE) become HTML table elements with their frame, rules and
// cell borders; matrices (\MATRIX) in mathematics become the LaTeX of an
// array for the formula converter. Tables nest: the writer keeps the
// current table state and a stack of outer ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OutputText.h"
#include "TableFrame.h"
#include "TagTable.h"

namespace webemit {

class TableWriter {
public:
    void BeginTable(std::string_view name);
    // option: the matrix option text, null for a table. tags: an entry for
    // the environment is added when missing.
    void WriteTableOrMatrix(const writerframe::OutputText* option, const writerframe::OutputText& cells, TagTable& tags);

    // The dimension part: column count, row count (then SetUpColumns), the
    // position argument, the column layout.
    void SetColumnCount(int count) { table_.columnCount = count; }
    void SetRowCount(int count) { table_.rowCount = count; }
    void SetUpColumns();
    void SetPositionArgument(const writerframe::OutputText& position) { position_ = position; }
    void SetColumnSpecification(const writerframe::OutputText& spec);

    void WriteColumn(int rules, std::string_view align);
    // The text a column's format sets before and after each of its cells
    // (@{…} before the column, >{…} and <{…}, translated).
    void AddColumnTexts(const writerframe::OutputText& between, const writerframe::OutputText& before,
                        const writerframe::OutputText& after);
    void WriteColumnType(std::string_view letter, const writerframe::OutputText& argument);
    void AddRowSpecification(const writerframe::OutputText& spec);
    void WriteRowSpacing(const writerframe::OutputText& spacing);
    void WriteHline();
    void WriteCline(const writerframe::OutputText& range);

    void WriteCellWithOptions(int span, int second, int leftRules, int rightRules, int fifth, int sixth, std::string_view align,
                              std::string_view at, std::string_view columnType);
    void OpenCell(const writerframe::OutputText& content);
    void CloseCell(const writerframe::OutputText& cell);
    void EndRowIfComplete();

    const TableState& Table() const { return table_; }

private:
    TableState table_;
    std::vector<TableState> outer_;
    writerframe::OutputText position_;
    writerframe::OutputText columnSpec_;
    std::vector<writerframe::OutputText> rowSpecs_;
    std::vector<writerframe::OutputText> outerPositions_;
    std::vector<writerframe::OutputText> outerColumnSpecs_;
    std::vector<std::vector<writerframe::OutputText>> outerRowSpecs_;
};

// " align=\"center\"" for c, left for l, right for r; empty otherwise.
std::string AlignAttribute(std::string_view letter);

// \left\{ with a three-column array and \right. becomes a cases
// environment; anything else is written with its delimiters.
void ConvertBracedArrayToCases(const writerframe::OutputText& left, const writerframe::OutputText& content,
                               const writerframe::OutputText& right);

}  // namespace webemit
