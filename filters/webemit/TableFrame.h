// The rules of a table the LaTeX way (counts of vertical rules per column
// boundary, \hline and \cline per row boundary, rules of spanning cells)
// reduced to what HTML says: a frame value, a rules value, row and column
// groups and border styles on the cells that differ from those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OutputText.h"

namespace webemit {

// Frame bits of ComputeFrameAndRules.
enum FrameBits : std::int32_t {
    kRuleLeft = 0x1,
    kRuleRight = 0x2,
    kRuleTop = 0x4,
    kRuleBottom = 0x8,
    kRuleInnerRow = 0x10,
    kRuleInnerColumn = 0x20,
    kRuleAfterFirstRow = 0x40,
    kRuleBeforeLastRow = 0x80,
    kRowGroups = 0x100,
    kColumnGroups = 0x200,
};

class TableState {
public:
    std::string environment;  // "tabular" or "array"
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    std::int32_t currentRow = 0;
    std::int32_t currentColumn = 0;
    std::int32_t ruleRow = 0;
    std::int32_t columnsWritten = 0;
    // The output of the row rules and the column elements.
    writerframe::OutputText rowText;
    writerframe::OutputText columnText;
    bool rowOpen = false;
    // Each column's text from its format (>{…} before, <{…} after every
    // cell of the column), in the columns' order.
    std::vector<std::string> columnBefore;
    std::vector<std::string> columnAfter;

    std::vector<std::int32_t> rowPositions;
    std::vector<std::int32_t> columnPositions;
    std::vector<std::vector<std::int32_t>> cellPositions;
    std::vector<std::vector<std::int32_t>> horizontalRules;
    std::vector<std::vector<std::int32_t>> verticalRules;
    std::vector<std::int32_t> rowRules;
    std::vector<std::int32_t> columnRules;
    std::int32_t frameFlags = 0;

    // Recording; each does nothing when the grid is not prepared or an
    // index is out of range.
    void PrepareRuleGrid();
    void RowOpened(std::int32_t position);
    void RowClosed(std::int32_t position);
    bool RowComplete() const { return currentColumn >= columnCount; }
    void SetCellPosition(std::int32_t position);
    void MoveCellPosition(std::int32_t delta);
    void SetColumnPosition(std::int32_t position);
    void AddFullRowRule();
    void AddRowRule(std::int32_t first, std::int32_t end);
    void AddColumnRule(std::int32_t count);
    void SetCellRules(std::int32_t left, std::int32_t right, std::int32_t span);

    // Results.
    void ComputeFrameAndRules();
    // Appends the outer-border declarations that the value does not imply.
    std::string FrameValue(std::string& style) const;
    std::string RulesValue() const;
    bool InsertRowGroups(writerframe::OutputText& table) const;
    bool InsertColumnGroups(std::string& out) const;
    std::string CellStyle(int row, int column) const;
    // side 0 left, 1 top, 2 right, 3 bottom; -1 outside the grid.
    int RuleAt(int row, int column, int side, int* summary) const;

private:
    bool Prepared() const;
    void RowGroupTags(int row, std::string& start, std::string& end) const;
    void ColumnGroupTags(int column, std::string& start, std::string& end) const;
};

}  // namespace webemit
