// Grid layout on the fixed-metrics device (every character 10 wide, 8 high
// and 2 deep; font metrics 2 unless the device says otherwise, rule
// thickness 1): column and row boundaries, alignment inside the columns,
// delimiter room, the baseline by vertical position, rules drawn, and the
// cell under a point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"

using namespace grid_test;

namespace {

class GridLayoutTest : public ::testing::Test {
protected:
    GridNode* Lay(const std::string& text, std::int32_t kind)
    {
        para_ = ReadPara(text);
        auto* grid = dynamic_cast<GridNode*>(FindKind(para_.get(), kind));
        if (!grid) return nullptr;
        ExtentRecord extent;
        LineState line;
        line.Init();
        grid->PlaceOnLine(device.Key(), &device.state, grid->Argument(), &extent, &line, nullptr);
        laidOut = extent.extent;
        return grid;
    }

    GridNamesScope names;
    FixedMetricsDevice device;
    std::unique_ptr<ListNode> para_;
    Extent laidOut;
};

TEST_F(GridLayoutTest, ColumnsRowsAndCellPlaces)
{
    struct Case {
        const char* name;
        const char* text;
        std::int32_t kind;
        std::vector<std::int32_t> columnX;  // with the delimiter room
        std::vector<std::int32_t> rowY;
        Extent extent;
        std::vector<DrawPoint> cells;  // content origins, y down from the baseline
    };
    // Matrix: margins 1 (metric 2 x 0.5), outer spacing 2, cells 10 per
    // character plus 2, rows 8 + 2 + 2 high.
    const Case cases[] = {
        {"centred 2x2 matrix",
         "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{bb}\\CELL{c}\\CELL{d}$",
         kKindMatrix,
         {2, 14, 36},
         {26, 14, 2},
         {16, 12, 38},
         {{3, -5}, {15, -5}, {3, 7}, {20, 7}}},
        {"left and right columns",
         "$\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,r,,,}{,,,,,}\\HR{ , ,}\\CELL{aaa}\\CELL{b}\\CELL{c}\\CELL{dd}$",
         kKindMatrix,
         {2, 34, 56},
         {26, 14, 2},
         {16, 12, 58},
         {{3, -5}, {45, -5}, {3, 7}, {35, 7}}},
        {"top position",
         "$\\MATRIX{1,2}{t}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}$",
         kKindMatrix,
         {2, 14},
         {26, 14, 2},
         {11, 17, 16},
         {{3, 0}, {3, 12}}},
        {"bottom position",
         "$\\MATRIX{1,2}{b}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}$",
         kKindMatrix,
         {2, 14},
         {26, 14, 2},
         {23, 5, 16},
         {{3, -12}, {3, 0}}},
        // Parentheses: the left glyph takes 10, the right 1 + 10.
        {"parentheses", "$\\MATRIX[p]{1,1}{t}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$", kKindMatrix, {12, 24}, {14, 2}, {10, 6, 37}, {{13, 1}}},
        // A cell spanning both columns widens only the second column.
        {"spanning cell",
         "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL[2,1,,,,,c,,]{cccc}$",
         kKindMatrix,
         {2, 14, 44},
         {26, 14, 2},
         {16, 12, 46},
         {{3, -5}, {24, -5}, {3, 7}}},
        // Two stacked full rules make the row one rule thicker.
        {"stacked rules",
         "\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{\\hline\\hline ,}\\CELL{a}",
         kKindTable,
         {2, 14},
         {15, 2},
         {8, 9, 16},
         {{3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridNode* grid = Lay(c.text, c.kind);
        ASSERT_NE(grid, nullptr);
        const GridLayoutRecord* record = grid->LayoutRecord(device.Key());
        ASSERT_NE(record, nullptr);
        std::vector<std::int32_t> xs, ys;
        for (int i = 0; i <= grid->ColumnCount(); ++i) xs.push_back(record->X(i));
        for (int i = 0; i <= grid->RowCount(); ++i) ys.push_back(record->RowTop(i));
        EXPECT_EQ(xs, c.columnX);
        EXPECT_EQ(ys, c.rowY);
        EXPECT_EQ(laidOut, c.extent);
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            const DrawPoint at = grid->CellContentOrigin(device.Key(), static_cast<int>(i + 1));
            EXPECT_EQ(at.x, c.cells[i].x) << "cell " << i + 1;
            EXPECT_EQ(at.y, c.cells[i].y) << "cell " << i + 1;
        }
    }
}

// The cell under a point (x from the grid's left edge, y down from its
// baseline); points outside every cell give 0.
TEST_F(GridLayoutTest, HitTesting)
{
    GridNode* grid = Lay("$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{bb}\\CELL[2,1,,,,,c,,]{c}$", kKindMatrix);
    ASSERT_NE(grid, nullptr);
    // Columns 2 | 14 | 36; rows from the top at y -14, -2, 10 (the grid is
    // 16 high and 12 deep).
    struct Case {
        std::int32_t x, y;
        int cell;
    };
    const Case cases[] = {
        {3, -13, 1}, {13, -2, 1}, {14, -13, 2}, {35, -3, 2}, {3, -1, 3}, {30, 10, 3}, {1, -5, 0}, {36, -5, 0}, {20, -14, 0}, {20, 11, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(grid->CellAtPoint(device.Key(), c.x, c.y), c.cell) << c.x << "," << c.y;
    // The caret from a point on the baseline lands in the content of the
    // cell there.
    HitPoint x{20, 0};
    std::int32_t q = 0;
    std::unique_ptr<AttrChain> position(grid->PositionFromPoint(x, nullptr, &device.state, 0, 0, q, nullptr));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->Index(), 3);
    EXPECT_NE(position->Next(), nullptr);
}

// Drawing: every cell's content at its place, the delimiters and the rules.
TEST_F(GridLayoutTest, DrawsCellsDelimitersAndRules)
{
    GridNode* grid = Lay("$\\MATRIX[b]{1,1}{c}\\VR{1,,c,,,}{1,,,,,}\\HR{\\hline ,\\hline }\\CELL{a}$", kKindMatrix);
    ASSERT_NE(grid, nullptr);
    device.facade.calls.clear();
    DrawPoint origin{100, 50};
    std::int32_t skip = 0, room = 1000;
    grid->Draw(&device.state, origin, nullptr, skip, room);
    EXPECT_EQ(origin.x, 100 + laidOut.width);
    std::vector<std::u16string> texts = device.facade.DrawnTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::u16string(1, char16_t(0xE081)));
    EXPECT_EQ(texts[1], u"a");
    EXPECT_EQ(texts[2], std::u16string(1, char16_t(0xE095)));
    int rules = 0;
    for (const RecordedDraw& call : device.facade.calls) rules += call.kind == RecordedDraw::kRule;
    // Left and right rule of the cell, a rule above and one below.
    EXPECT_EQ(rules, 4);
    EXPECT_EQ(GridNode::DelimiterGlyph(1, 6), 0xE082);
    EXPECT_EQ(GridNode::DelimiterGlyph(2, 6), 0xE08B);
    EXPECT_EQ(GridNode::DelimiterGlyph(1, 7), 0);
}

}  // namespace
