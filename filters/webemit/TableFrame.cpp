/*
 * Records where the rows, cells and columns of a table were written and which rules were drawn
 * between them, then turns this into HTML frame and rules values, row and column groups and border
 * styles. PrepareRuleGrid comes first and sizes the grids; the recording methods fill them while
 * the table is written; ComputeFrameAndRules then reduces them to rowRules, columnRules and
 * frameFlags. The remaining methods read these results, so they need that call before them.
 * InsertRowGroups and InsertColumnGroups use the recorded positions to place the tags.
 */
#include "TableFrame.h"

#include <algorithm>

namespace webemit {

namespace {

// Indexed by side: 0 left, 1 top, 2 right, 3 bottom. FrameValue, RuleAt and CellStyle number the
// sides the same way, so the order must not change in one place alone.
constexpr const char* kSidePrefix[4] = {"border-left: ", "border-top: ", "border-right: ", "border-bottom: "};

const char* RuleStyle(int count)
{
    if (count <= 0) return "transparent";
    // A double border needs 3px to show as line, gap and line.
    return count == 1 ? "solid" : "double 3px";
}

// The summary of one boundary over its entries (outer boundaries keep a
// double rule only when every ruled entry from the first one is double).
std::int32_t Summary(const std::vector<std::int32_t>& values, bool outer)
{
    // For an outer boundary {0, 2, 2} gives 2, while {2, 1} and {2, 0} give 1, since a later entry
    // below 2 lowers it, even an unruled one. An inner boundary gives 1 once any entry is
    // positive, so {0, 2} gives 1 and a double rule there is left to CellStyle.
    std::int32_t s = 0;
    for (std::int32_t v : values) {
        if (s == 0 && v > 0) s = outer ? v : 1;
        else if (s == 2 && v < 2) s = 1;
    }
    return s;
}

}  // namespace

bool TableState::Prepared() const
{
    // A changed rowCount or columnCount makes this false until PrepareRuleGrid runs again, which
    // keeps the indexing below inside the vectors. Inner widths are not compared; PrepareRuleGrid
    // gives them all the same column count.
    const auto r = static_cast<std::size_t>(std::max(rowCount, 0));
    const auto c = static_cast<std::size_t>(std::max(columnCount, 0));
    return rowPositions.size() == r + 1 && columnPositions.size() == c + 1 && cellPositions.size() == r &&
           horizontalRules.size() == r + 1 && verticalRules.size() == r && rowRules.size() == r + 1 && columnRules.size() == c + 1;
}

void TableState::PrepareRuleGrid()
{
    currentRow = currentColumn = ruleRow = columnsWritten = frameFlags = 0;
    rowOpen = false;
    const auto r = static_cast<std::size_t>(std::max(rowCount, 0));
    const auto c = static_cast<std::size_t>(std::max(columnCount, 0));
    // -1 means "not recorded", as 0 is a valid position. Boundaries outnumber rows and columns by
    // one: 2 rows and 3 columns give 3 horizontal boundaries of 3 entries and 2 rows of 4 vertical
    // ones.
    rowPositions.assign(r + 1, -1);
    columnPositions.assign(c + 1, -1);
    cellPositions.assign(r, std::vector<std::int32_t>(c, -1));
    horizontalRules.assign(r + 1, std::vector<std::int32_t>(c, 0));
    verticalRules.assign(r, std::vector<std::int32_t>(c + 1, 0));
    rowRules.assign(r + 1, 0);
    columnRules.assign(c + 1, 0);
}

void TableState::RowOpened(std::int32_t position)
{
    rowOpen = true;
    if (Prepared() && currentRow >= 0 && currentRow <= rowCount) rowPositions[static_cast<std::size_t>(currentRow)] = position;
}

void TableState::RowClosed(std::int32_t position)
{
    rowOpen = false;
    currentColumn = 0;
    ++currentRow;
    // The end of a row is stored as the start of the next, so the slot at rowCount ends up holding
    // the end of the last row. A RowOpened that follows replaces the value.
    if (Prepared() && currentRow >= 0 && currentRow <= rowCount) rowPositions[static_cast<std::size_t>(currentRow)] = position;
}

void TableState::SetCellPosition(std::int32_t position)
{
    if (!Prepared() || currentRow < 0 || currentRow >= rowCount || currentColumn < 0 || currentColumn >= columnCount) return;
    cellPositions[static_cast<std::size_t>(currentRow)][static_cast<std::size_t>(currentColumn)] = position;
}

void TableState::MoveCellPosition(std::int32_t delta)
{
    if (!Prepared() || currentRow < 0 || currentRow >= rowCount) return;
    auto& row = cellPositions[static_cast<std::size_t>(currentRow)];
    // Moves the nearest recorded cell at or left of the current column, and no other: with {5, -1,
    // -1}, column 2 and delta 4 the row becomes {9, -1, -1}. The start is limited because
    // currentColumn may have passed the last column.
    for (int c = std::min(currentColumn, columnCount - 1); c >= 0; --c) {
        if (row[static_cast<std::size_t>(c)] >= 0) {
            row[static_cast<std::size_t>(c)] += delta;
            return;
        }
    }
}

void TableState::SetColumnPosition(std::int32_t position)
{
    // columnsWritten is a boundary here, so columnCount itself is allowed and marks the right
    // edge.
    if (Prepared() && columnsWritten >= 0 && columnsWritten <= columnCount)
        columnPositions[static_cast<std::size_t>(columnsWritten)] = position;
}

void TableState::AddFullRowRule()
{
    if (!Prepared() || ruleRow < 0 || ruleRow > rowCount) return;
    // Rules are counted, so a second call on the same boundary makes it double. ruleRow runs from
    // 0 to rowCount, where rowCount is the bottom edge.
    for (auto& v : horizontalRules[static_cast<std::size_t>(ruleRow)]) ++v;
}

void TableState::AddRowRule(std::int32_t first, std::int32_t end)
{
    if (!Prepared() || ruleRow < 0 || ruleRow > rowCount) return;
    auto& row = horizontalRules[static_cast<std::size_t>(ruleRow)];
    // end is exclusive: first 1 and end 3 mark columns 1 and 2. Parts outside the table are cut
    // off.
    for (std::int32_t c = std::max(first, 0); c < std::min(end, columnCount); ++c) ++row[static_cast<std::size_t>(c)];
}

void TableState::AddColumnRule(std::int32_t count)
{
    if (!Prepared() || columnsWritten < 0 || columnsWritten > columnCount) return;
    // A column rule holds for all rows at once. SetCellRules overwrites single entries, so it must
    // come after the column rules are in; a later call here would add to its values.
    for (auto& row : verticalRules) row[static_cast<std::size_t>(columnsWritten)] += count;
}

void TableState::SetCellRules(std::int32_t left, std::int32_t right, std::int32_t span)
{
    if (!Prepared() || currentRow < 0 || currentRow >= rowCount || currentColumn < 0 || currentColumn >= columnCount) return;
    // The check above leaves at least one column, which clamp needs for a valid range. In column 1
    // with span 2, left 1 and right 0, entries 1 to 3 become 1, -1, 0; the -1 marks a boundary
    // covered by the span, which RuleAt steps over.
    span = std::clamp(span, 1, columnCount - currentColumn);
    auto& row = verticalRules[static_cast<std::size_t>(currentRow)];
    row[static_cast<std::size_t>(currentColumn)] = left;
    for (std::int32_t k = currentColumn + 1; k < currentColumn + span; ++k) row[static_cast<std::size_t>(k)] = -1;
    row[static_cast<std::size_t>(currentColumn + span)] = right;
}

void TableState::ComputeFrameAndRules()
{
    if (!Prepared()) return;
    const int r = rowCount, c = columnCount;
    for (int b = 0; b <= r; ++b)
        rowRules[static_cast<std::size_t>(b)] = Summary(horizontalRules[static_cast<std::size_t>(b)], b == 0 || b == r);
    for (int k = 0; k <= c; ++k) {
        std::vector<std::int32_t> column;
        for (const auto& row : verticalRules) column.push_back(row[static_cast<std::size_t>(k)]);
        columnRules[static_cast<std::size_t>(k)] = Summary(column, k == 0 || k == c);
    }
    frameFlags = 0;
    if (rowRules.front()) frameFlags |= kRuleTop;
    if (rowRules.back()) frameFlags |= kRuleBottom;
    if (columnRules.front()) frameFlags |= kRuleLeft;
    if (columnRules.back()) frameFlags |= kRuleRight;
    // With two rows, boundary 1 lies both after the first and before the last row. It counts for
    // the head alone, hence the stricter test for the last row.
    if (r > 1 && rowRules[1]) frameFlags |= kRuleAfterFirstRow;
    if (r > 2 && rowRules[static_cast<std::size_t>(r - 1)]) frameFlags |= kRuleBeforeLastRow;
    // Looks at the boundaries strictly between the outer edges. Row rules {1, 1, 0, 1} have one
    // set and one unset inside, so both flags are raised; {1, 1, 1, 1} raises just the first, as
    // the lines are then even.
    const auto inner = [this](const std::vector<std::int32_t>& rules, std::int32_t any, std::int32_t some) {
        bool set = false, unset = false;
        for (std::size_t i = 1; i + 1 < rules.size(); ++i) (rules[i] ? set : unset) = true;
        if (set) frameFlags |= any;
        if (set && unset) frameFlags |= some;
    };
    inner(rowRules, kRuleInnerRow, kRowGroups);
    inner(columnRules, kRuleInnerColumn, kColumnGroups);
}

std::string TableState::FrameValue(std::string& style) const
{
    // The cases need the low four bits to be left 1, right 2, top 4 and bottom 8. HTML has no
    // frame value for other mixes, so they become "border" and the style corrects the sides. For
    // left, right and top (7), the bottom is implied but has summary 0, which adds "border-bottom:
    // transparent".
    const int sides = frameFlags & 0xF;
    std::string value;
    switch (sides) {
    case 0: value = "void"; break;
    case 1: value = "lhs"; break;
    case 2: value = "rhs"; break;
    case 3: value = "vsides"; break;
    case 4: value = "above"; break;
    case 8: value = "below"; break;
    case 12: value = "hsides"; break;
    default: value = "border"; break;
    }
    // What the value implies per side, in the order left, top, right, bottom.
    const bool border = value == "border";
    const bool implied[4] = {border || sides == 1 || sides == 3, border || sides == 4 || sides == 12, border || sides == 2 || sides == 3,
                             border || sides == 8 || sides == 12};
    if (!Prepared()) return value;
    const std::int32_t summary[4] = {columnRules.front(), rowRules.front(), columnRules.back(), rowRules.back()};
    for (int side = 0; side < 4; ++side) {
        // An implied side stands for one plain rule, so a double one also needs a style. The text
        // is appended to what the caller already has in style.
        if (summary[side] == (implied[side] ? 1 : 0)) continue;
        if (!style.empty()) style += "; ";
        style += kSidePrefix[side];
        style += RuleStyle(summary[side]);
    }
    return value;
}

std::string TableState::RulesValue() const
{
    // Tested first, since a mix of ruled and unruled boundaries cannot be told by "rows", "cols"
    // or "all".
    if (frameFlags & (kRowGroups | kColumnGroups)) return "groups";
    const bool rows = frameFlags & kRuleInnerRow, cols = frameFlags & kRuleInnerColumn;
    if (rows && cols) return "all";
    if (rows) return "rows";
    return cols ? "cols" : "none";
}

void TableState::RowGroupTags(int row, std::string& start, std::string& end) const
{
    start.clear();
    end.clear();
    if (!Prepared() || row < 0 || row >= rowCount) return;
    // An empty start means the row stays in the group already open. Row rules {1, 1, 0, 1, 1} over
    // four rows give a head for row 0, a body starting at row 1, nothing for row 2 and a foot for
    // row 3.
    if (frameFlags & (kRowGroups | kColumnGroups)) {
        if (row == 0 && (frameFlags & kRuleAfterFirstRow)) {
            start = "<thead>", end = "</thead>";
        } else if (row == rowCount - 1 && (frameFlags & kRuleBeforeLastRow)) {
            start = "<tfoot>", end = "</tfoot>";
        } else if (rowRules[static_cast<std::size_t>(row)]) {
            start = "<tbody>", end = "</tbody>";
        }
    } else if (row == 0) {
        // Without groups the whole table is one body, opened at the first row.
        start = "<tbody>", end = "</tbody>";
    }
}

void TableState::ColumnGroupTags(int column, std::string& start, std::string& end) const
{
    start.clear();
    end.clear();
    // column may equal columnCount, because InsertColumnGroups asks about the right edge too.
    if (!Prepared() || !(frameFlags & (kRowGroups | kColumnGroups)) || column < 0 || column > columnCount) return;
    if (columnRules[static_cast<std::size_t>(column)]) start = "<colgroup>", end = "</colgroup>";
}

bool TableState::InsertRowGroups(writerframe::OutputText& table) const
{
    if (environment != "tabular" || !Prepared()) return false;
    // Positions were recorded before anything was inserted, so each is shifted by sum, the length
    // of text added so far. After a "<tbody>" of 7 characters, a cell recorded at 10 is found at
    // 17. This works because the inserts run from front to back. Marks do not add to sum.
    std::int32_t sum = 0, e = 0, b = rowPositions.front();
    std::string pending;
    for (int r = 0; r < rowCount; ++r) {
        // e is the furthest point passed and b the start of this row. A row without a position
        // falls back on e, so its tags do not land before the last cell already handled.
        e = std::max(e, b);
        const std::int32_t next = rowPositions[static_cast<std::size_t>(r + 1)];
        b = next >= 0 ? next : e;
        std::string start, end;
        RowGroupTags(r, start, end);
        if (!start.empty()) {
            // The end tag of the previous group goes in before the new start at the same point,
            // because groups must not nest.
            if (!pending.empty()) {
                table.InsertMark(e + sum, true, false, -3, 1);
                table.InsertText(e + sum, pending);
                sum += static_cast<std::int32_t>(pending.size());
            }
            table.InsertMark(e + sum, true, false, 0, 1);
            table.InsertText(e + sum, start);
            sum += static_cast<std::int32_t>(start.size());
            table.InsertMark(e + sum, true, false, 3, 1);
            pending = end;
        }
        for (int c = 0; c < columnCount; ++c) {
            const std::int32_t at = cellPositions[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (at < 0) continue;
            e = at;
            // The style is an attribute with a leading space, so the recorded position has to lie
            // inside the cell's start tag.
            const std::string style = CellStyle(r, c);
            if (style.empty()) continue;
            table.InsertText(e + sum, style);
            sum += static_cast<std::int32_t>(style.size());
        }
    }
    // The last group has no successor to close it; its end goes after the last row.
    if (!pending.empty()) {
        const std::int32_t at = sum + std::max(e, b);
        table.InsertMark(at, true, false, -3, 1);
        table.InsertText(at, pending);
    }
    return true;
}

bool TableState::InsertColumnGroups(std::string& out) const
{
    if (environment != "tabular" || !Prepared()) return false;
    const std::string& text = columnText.text;
    const auto size = static_cast<std::int32_t>(text.size());
    const auto clampPos = [size](std::int32_t p) { return std::clamp(p, 0, size); };
    // The text is copied to out in slices: d is the end of what is copied, b the next boundary.
    // For "<col><col>" with positions 0, 5, 10 and a rule at boundary 1 alone, while groups are
    // on, the result is "<colgroup><col></colgroup><colgroup><col></colgroup>".
    std::int32_t d = 0, b = columnPositions.front() >= 0 ? columnPositions.front() : 0;
    std::string pending;
    // Column elements belong in a group: those before the first group the
    // rules make (all of them when the rules make none) get one of their
    // own.
    std::string firstStart, firstEnd;
    ColumnGroupTags(0, firstStart, firstEnd);
    if (!text.empty() && firstStart.empty()) {
        out += "<colgroup>";
        pending = "</colgroup>";
    }
    for (int e = 0; e <= columnCount; ++e) {
        // Keeps b from falling behind d, which would make the slice length negative. A column
        // without a position gives an empty slice, and its text follows with a later one.
        b = clampPos(std::max(b, d));
        out.append(text, static_cast<std::size_t>(d), static_cast<std::size_t>(b - d));
        d = b;
        if (e < columnCount) {
            const std::int32_t next = columnPositions[static_cast<std::size_t>(e + 1)];
            b = next >= 0 ? next : d;
        } else {
            b = size;
        }
        std::string start, end;
        ColumnGroupTags(e, start, end);
        if (!start.empty()) {
            out += pending;
            out += start;
            pending = end;
        }
    }
    b = clampPos(std::max(b, d));
    out.append(text, static_cast<std::size_t>(d), static_cast<std::size_t>(b - d));
    out += pending;
    out.append(text, static_cast<std::size_t>(b), std::string::npos);
    return true;
}

int TableState::RuleAt(int row, int column, int side, int* summary) const
{
    // -1 in both the result and the summary means that there is no such cell or side.
    if (summary) *summary = -1;
    if (!Prepared() || row < 0 || row >= rowCount || column < 0 || column >= columnCount) return -1;
    if (side == 0 || side == 2) {
        // The right side of a column is the next boundary. For a row {1, -1, 0}, the right side of
        // cell 0 starts at entry 1, steps over the covered boundary and ends at 2. The summary is
        // read at that same boundary, so the two can be compared.
        std::size_t k = static_cast<std::size_t>(column + (side == 2 ? 1 : 0));
        const auto& rules = verticalRules[static_cast<std::size_t>(row)];
        while (k + 1 < rules.size() && rules[k] < 0) ++k;
        if (summary) *summary = columnRules[k];
        return rules[k];
    }
    if (side == 1 || side == 3) {
        std::size_t b = static_cast<std::size_t>(row + (side == 3 ? 1 : 0));
        while (b + 1 < horizontalRules.size() && horizontalRules[b][static_cast<std::size_t>(column)] < 0) ++b;
        if (summary) *summary = rowRules[b];
        return horizontalRules[b][static_cast<std::size_t>(column)];
    }
    return -1;
}

std::string TableState::CellStyle(int row, int column) const
{
    if (!Prepared()) return std::string();
    std::string style;
    // Right and bottom are enough for inner boundaries, as the left neighbour or the cell above
    // handles the other two. A style is needed where the cell differs from the summary: count 0
    // against 1 gives "border-right: transparent", and 2 against 1 gives a double rule.
    for (int side : {2, 3}) {
        int summary = 0;
        const int count = RuleAt(row, column, side, &summary);
        if (count < 0 || count == summary) continue;
        style += style.empty() ? " style=\"" : "; ";
        style += kSidePrefix[side];
        style += RuleStyle(count);
    }
    if (!style.empty()) style += '"';
    return style;
}

}  // namespace webemit
