// Tables and matrices: the frame and rules a table's LaTeX rules reduce
// to, the HTML of whole tables, matrix environments and the cases
// conversion.
#include <gtest/gtest.h>

#include <vector>

#include "FragmentTestSupport.h"
#include "TableWriter.h"

namespace webemit {
namespace {

using writerframe::OutputText;

// Checks how the rules of a LaTeX table become HTML frame, rules and style attributes, and how
// whole tables and arrays are written. The first tests fill a TableState by hand: set the sizes,
// prepare the grid, add rules by boundary, compute, then read the values. The later ones call
// TableWriter in the order in which a table is parsed, catching each piece in an OutputText with
// Into and handing it to the next step. A table with n rows has n + 1 row boundaries, and likewise
// for columns, which is why the lists here are one longer than the counts.
struct RuleCase {
    const char* what;
    int rows, columns;
    std::vector<int> hlines;  // \hline count per row boundary (rows + 1)
    std::vector<int> verticals;  // rule count per column boundary (columns + 1)
    const char* frame;
    const char* rules;
    const char* style;
};

TEST(TableFrame, RulesReduceToFrameRulesAndOuterStyles)
{
    // HTML can name only some combinations of sides. Top and left together have no name of their
    // own, so the frame is "border" and the two sides without a rule are made transparent. A
    // single rule after the first row means a header group when there are three rows, but plain
    // row rules when there are only two.
    const RuleCase cases[] = {
        {"every rule", 2, 2, {1, 1, 1}, {1, 1, 1}, "border", "all", ""},
        {"hline above only", 2, 2, {1, 0, 0}, {0, 0, 0}, "above", "none", ""},
        {"double top, single bottom", 2, 2, {2, 0, 1}, {0, 0, 0}, "hsides", "none", "border-top: double 3px"},
        {"rule after the first of three rows", 3, 2, {0, 1, 0, 0}, {0, 0, 0}, "void", "groups", ""},
        {"rule after the first of two rows", 2, 2, {0, 1, 0}, {0, 0, 0}, "void", "rows", ""},
        {"left and top only", 2, 2, {1, 0, 0}, {1, 0, 0}, "border", "none", "border-right: transparent; border-bottom: transparent"},
        {"inner column rule", 1, 3, {0, 0}, {0, 1, 1, 0}, "void", "cols", ""},
    };
    for (const RuleCase& c : cases) {
        TableState t;
        t.environment = "tabular";
        t.rowCount = c.rows;
        t.columnCount = c.columns;
        // The grid takes its size from the row and column counts, so these must be set first.
        t.PrepareRuleGrid();
        for (int k = 0; k <= c.columns; ++k) {
            // AddColumnRule takes no position: it records the count at the boundary given by
            // columnsWritten, so the loop moves that along, including the right edge at k ==
            // columns.
            t.columnsWritten = k;
            t.AddColumnRule(c.verticals[static_cast<std::size_t>(k)]);
        }
        for (int b = 0; b <= c.rows; ++b) {
            t.ruleRow = b;
            // Each call adds one rule at the boundary in ruleRow, so two calls make the double
            // line that becomes "double 3px".
            for (int n = 0; n < c.hlines[static_cast<std::size_t>(b)]; ++n) t.AddFullRowRule();
        }
        t.ComputeFrameAndRules();
        std::string style;
        // FrameValue also writes the outer border styles into style, so style can be checked only
        // after this call.
        EXPECT_EQ(t.FrameValue(style), c.frame) << c.what;
        EXPECT_EQ(t.RulesValue(), c.rules) << c.what;
        EXPECT_EQ(style, c.style) << c.what;
    }
}

TEST(TableFrame, PartialRuleStylesTheUnruledCellsAndSpansAreSkipped)
{
    TableState t;
    t.environment = "tabular";
    t.rowCount = 2;
    t.columnCount = 3;
    t.PrepareRuleGrid();
    t.ruleRow = 1;
    // The arguments are zero-based and the end is exclusive: 1 and 3 cover the second and third
    // columns.
    t.AddRowRule(1, 3);  // \cline{2-3}
    t.ComputeFrameAndRules();
    EXPECT_EQ(t.RulesValue(), "rows");
    // One partial rule turns on row rules for the whole table, so a cell above the boundary that
    // the rule does not reach has to hide its bottom border. Cell (0, 0) does so; cell (0, 1) lies
    // over the rule and needs no style.
    EXPECT_EQ(t.CellStyle(0, 0), " style=\"border-bottom: transparent\"");
    EXPECT_EQ(t.CellStyle(0, 1), "");
    // A cell spanning the first two columns with a rule on its right: the
    // boundary inside the span does not count.
    t.currentRow = 1;
    t.currentColumn = 0;
    // No rule on the left, one on the right, two columns wide. The right edge is column boundary
    // 2, where row 0 has no rule, so cell (0, 1) must hide its right border once the values are
    // computed again.
    t.SetCellRules(0, 1, 2);
    t.ComputeFrameAndRules();
    int summary = 0;
    EXPECT_EQ(t.RuleAt(1, 0, 2, &summary), 1);
    EXPECT_EQ(t.CellStyle(1, 0), "");
    EXPECT_EQ(t.CellStyle(0, 1), " style=\"border-right: transparent\"");
    // A row outside the grid gives -1, which keeps it apart from a count of 0 for no rule.
    EXPECT_EQ(t.RuleAt(5, 0, 2, &summary), -1);
}

// A table written as the grammar's actions write it: cells[r][c] as text;
// hlines per row boundary; a span of 2 with alignment c in cell (r, 0)
// when spanRow is that row.
std::string WriteTable(int rows, int columns, const std::vector<std::vector<std::string>>& cells, const std::vector<int>& hlines,
                       int spanRow = -1)
{
    TableWriter w;
    TagTable tags;
    OutputText out, spec, body;
    w.BeginTable("tabular");
    w.SetColumnCount(columns);
    w.SetRowCount(rows);
    w.SetUpColumns();
    Into(spec, [&] {
        // One call more than there are columns: the last has no alignment and stands for the
        // boundary after the final column.
        for (int c = 0; c <= columns; ++c) w.WriteColumn(0, c == columns ? "" : "c");
    });
    w.SetColumnSpecification(spec);
    for (int b = 0; b <= rows; ++b) {
        OutputText rule;
        Into(rule, [&] {
            for (int n = 0; n < hlines[static_cast<std::size_t>(b)]; ++n) w.WriteHline();
        });
        // A specification is added for each boundary, even an empty one, because the order of the
        // calls is what ties a rule to its row.
        w.AddRowSpecification(rule);
    }
    for (int r = 0; r < rows; ++r) {
        const auto& row = cells[static_cast<std::size_t>(r)];
        // The loop runs over the cells given, not over the column count, since a row with a
        // spanning cell has fewer cells than columns.
        for (std::size_t c = 0; c < row.size(); ++c) {
            OutputText cell;
            Into(cell, [&] {
                if (r == spanRow && c == 0) {
                    // The first argument is the number of columns spanned. This call writes only
                    // the cell's opening, so the text is appended separately, whereas OpenCell
                    // takes the text itself.
                    w.WriteCellWithOptions(2, 0, 0, 0, 0, 0, "c", "", "");
                    cell.Append(Text(row[c]));
                } else {
                    w.OpenCell(Text(row[c]));
                }
            });
            Into(body, [&] {
                w.CloseCell(cell);
                // Called after each cell; it ends the row only when the columns are used up. A
                // cell spanning two columns completes a two-column row alone.
                w.EndRowIfComplete();
            });
        }
    }
    Into(out, [&] { w.WriteTableOrMatrix(nullptr, body, tags); });
    EXPECT_TRUE(out.endsWithTable);
    EXPECT_EQ(out.tableDimension, 0);
    return out.text;
}

TEST(TableWriter, TablesBecomeTableElementsWithGroupsAndSpans)
{
    EXPECT_EQ(WriteTable(2, 2, {{"a", "b"}, {"c", "d"}}, {1, 0, 0}),
              "<table class=\"inlineTable\" frame=\"above\" rules=\"none\">"
              "<colgroup><col align=\"center\"/><col align=\"center\"/></colgroup>"
              "<tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>");
    // The rule after the first of three rows makes that row the header, so it moves into thead and
    // the other two form the body.
    EXPECT_EQ(WriteTable(3, 1, {{"h"}, {"x"}, {"y"}}, {0, 1, 0, 0}), "<table class=\"inlineTable\" frame=\"void\" rules=\"groups\">"
                                                                     "<colgroup><col align=\"center\"/></colgroup>"
                                                                     "<thead><tr><td>h</td></tr></thead>"
                                                                     "<tbody><tr><td>x</td></tr><tr><td>y</td></tr></tbody></table>");
    EXPECT_EQ(WriteTable(1, 2, {{"wide"}}, {0, 0}, 0), "<table class=\"inlineTable\" frame=\"void\" rules=\"none\">"
                                                       "<colgroup><col align=\"center\"/><col align=\"center\"/></colgroup>"
                                                       "<tbody><tr><td colspan=\"2\" align=\"center\">wide</td></tr></tbody></table>");
}

TEST(TableWriter, TableLinesIndentInStepsOfThree)
{
    TableWriter w;
    TagTable tags;
    OutputText out, body, cell;
    w.BeginTable("tabular");
    w.SetColumnCount(1);
    w.SetRowCount(1);
    w.SetUpColumns();
    Into(cell, [&] { w.OpenCell(Text("a")); });
    Into(body, [&] {
        w.CloseCell(cell);
        w.EndRowIfComplete();
    });
    Into(out, [&] { w.WriteTableOrMatrix(nullptr, body, tags); });
    int depth = 0, deepest = 0;
    for (const auto& m : out.marks) {
        // The marks hold changes of indent, so a running sum gives the depth at each point. It
        // must return to zero, or the text after the table would be indented wrongly.
        depth += m.indentDelta;
        deepest = std::max(deepest, depth);
        EXPECT_EQ(m.indentDelta % 3, 0);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(deepest, 9);  // table, row group, row
}

TEST(TableWriter, MatrixEnvironmentsAndClines)
{
    // Only the column count given to the writer differs between the two calls; the cells are the
    // same. With 3 columns nothing is written, with 11 the specification and the cells come out as
    // LaTeX. Either way the tag table gains an "array" entry.
    const auto matrix = [](int columns, const char* option) {
        TableWriter w;
        TagTable tags;
        OutputText out, spec = Text("{ccc}"), cells = Text("a & b & c");
        w.BeginTable("array");
        w.SetColumnCount(columns);
        w.SetRowCount(1);
        w.SetUpColumns();
        w.SetColumnSpecification(spec);
        const OutputText opt = Text(option);
        Into(out, [&] { w.WriteTableOrMatrix(&opt, cells, tags); });
        EXPECT_EQ(tags.count("array"), 1u);
        return out.text;
    };
    EXPECT_EQ(matrix(3, "p"), "");
    EXPECT_EQ(matrix(11, "p"), "{{ccc}}a & b & c");

    TableWriter w;
    w.BeginTable("tabular");
    w.SetColumnCount(4);
    w.SetRowCount(1);
    w.SetUpColumns();
    OutputText rule;
    Into(rule, [&] { w.WriteCline(Text("2-3")); });
    EXPECT_EQ(rule.text, "\\cline{2-3}");
    // Columns 2 to 3 become indexes 1 and 2 at the top boundary. The later call with "3" has no
    // range and must leave the counts unchanged.
    EXPECT_EQ(w.Table().horizontalRules[0], (std::vector<std::int32_t>{0, 1, 1, 0}));
    Into(rule, [&] { w.WriteCline(Text("3")); });
    EXPECT_EQ(w.Table().horizontalRules[0], (std::vector<std::int32_t>{0, 1, 1, 0}));
}

TEST(TableWriter, BracedThreeColumnArrayBecomesCases)
{
    OutputText array = Text("\\begin{array}{lll}x & {a} & b\\\\y & {c} & d\\end{array}");
    // Set by hand, because this text did not come from a TableWriter and the conversion depends on
    // the flag. The two-column array below sets it too, so that only its column count keeps it
    // from being converted.
    array.endsWithTable = true;
    OutputText out;
    Into(out, [&] { ConvertBracedArrayToCases(Text("\\{"), array, Text(".")); });
    // The cases environment has two columns, so the second ampersand of each row is blanked. The
    // column specification {lll} turns into five blanks, one for each character.
    EXPECT_EQ(out.text, "\\begin{cases}     x & {a }  b\\\\y & {c }  d\\end{cases}");

    // Two columns, or no table: written with the delimiters.
    OutputText two = Text("\\begin{array}{ll}x & y\\end{array}");
    two.endsWithTable = true;
    OutputText kept;
    Into(kept, [&] { ConvertBracedArrayToCases(Text("\\{"), two, Text(".")); });
    EXPECT_EQ(kept.text, "\\{ \\begin{array}{ll}x & y\\end{array}. ");
}

}  // namespace
}  // namespace webemit
