// Selections across the cells of a grid: their length, where a position
// lies against them, their widening to whole cells, and lists put over them
// (deleting rows, columns or cell contents; filling every cell with a copy).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

// Row 1: a, b, c; row 2: d, e, f.
const char* const kTable = "\\TABLE{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}\\CELL{e}"
                           "\\CELL{f}";

class GridRangeTest : public ::testing::Test {
protected:
    GridNode* Load(const char* text = kTable)
    {
        para_ = ReadPara(text);
        return dynamic_cast<GridNode*>(FindKind(para_.get(), kKindTable));
    }
    static std::unique_ptr<AttrChain> At(GridNode& grid, int index, int where = 1)
    {
        auto position = std::make_unique<AttrChain>(&grid, index);
        if (Element* content = grid.PeekChild(index)) position->SetNext(content->CreatePosition(where, 0, 0));
        return position;
    }
    std::string Cells(GridNode& grid)
    {
        std::string out;
        for (int i = 1; i <= grid.ChildCount(); ++i) out += "[" + Write(*grid.PeekChild(i)) + "]";
        return out;
    }
    GridNamesScope names;
    std::unique_ptr<ListNode> para_;
};

TEST_F(GridRangeTest, LengthAndClassification)
{
    GridNode* grid = Load("\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{abc}\\CELL{de}");
    ASSERT_NE(grid, nullptr);
    auto a = At(*grid, 1, 1);
    auto b = At(*grid, 1, 2);
    // Within a cell: the content's length plus one; across cells the
    // longest cell plus one, at least two.
    EXPECT_EQ(grid->RangeItemCount(a.get(), b.get()), grid->PeekChild(1)->RangeItemCount(a->Next(), b->Next()) + 1);
    auto c = At(*grid, 2, 2);
    EXPECT_EQ(grid->RangeItemCount(a.get(), c.get()), std::max(2, grid->PeekChild(1)->RangeItemCount(nullptr, nullptr) + 1));

    GridNode* table = Load();
    auto first = At(*table, 1);
    auto second = At(*table, 2);
    auto below = At(*table, 4);
    auto third = At(*table, 3);
    EXPECT_EQ(table->ClassifyPosition(below.get(), nullptr, nullptr), 64u);
    // Across cells: 64 for a cell the rectangle of the selection meets.
    EXPECT_EQ(table->ClassifyPosition(second.get(), first.get(), second.get()), 64u);
    EXPECT_EQ(table->ClassifyPosition(third.get(), first.get(), second.get()), 0u);
    EXPECT_EQ(table->ClassifyPosition(below.get(), first.get(), second.get()), 0u);
    // A position at the grid's level in the selected cell.
    AttrChain bare(table, 1);
    EXPECT_EQ(table->ClassifyPosition(&bare, first.get(), first.get()), 4u | 0x20u);
    EXPECT_EQ(table->ClassifyPosition(&bare, &bare, &bare), 2u | 0x10u);
    EXPECT_EQ(table->ClassifyPosition(third.get(), first.get(), first.get()), 0u);
}

TEST_F(GridRangeTest, NormalizeWidensToWholeCells)
{
    struct Case {
        const char* text;
        int from, to;
        bool result;
        int first, second;  // cell indexes after (0: the grid level)
    };
    const Case cases[] = {
        // Two cells of a row: the start of the first, the end of the last.
        {kTable, 2, 3, true, 2, 3},
        {kTable, 3, 2, true, 2, 3},
        // Diagonal corners cover the whole grid: positions stay at its level.
        {kTable, 1, 6, false, 1, 6},
        // A cell spanning both rows pulls the selection over them.
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL[1,2,,,,,c,,]{b}\\CELL{c}", 1, 2, false, 1, 2},
        {"\\TABLE{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL[1,2,,,,,c,,]{b}\\CELL{c}"
         "\\CELL{d}\\CELL{f}",
         1, 2, true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        GridNode* grid = Load(c.text);
        ASSERT_NE(grid, nullptr);
        auto from = At(*grid, c.from, 2);
        auto to = At(*grid, c.to, 1);
        PositionRange range{from.get(), to.get(), 0};
        EXPECT_EQ(grid->NormalizeRange(range), c.result);
        EXPECT_EQ(from->Index(), c.first);
        EXPECT_EQ(to->Index(), c.second);
        if (c.result) {
            ASSERT_NE(from->Next(), nullptr);
            ASSERT_NE(to->Next(), nullptr);
            EXPECT_EQ(from->Next()->Index(), 0);
            EXPECT_EQ(to->Next()->Index(), grid->PeekChild(c.second)->ChildCount());
        } else {
            EXPECT_EQ(from->Next(), nullptr);
            EXPECT_EQ(to->Next(), nullptr);
        }
    }
}

TEST_F(GridRangeTest, ListsPutOverASelection)
{
    // Three rows: a b c / d e f / g h i.
    const char* const three = "\\TABLE{3,3}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"
                              "\\CELL{e}\\CELL{f}\\CELL{g}\\CELL{h}\\CELL{i}";
    struct Case {
        const char* what;
        const char* text;
        int from, to;
        std::int32_t listKind;
        int rows, columns;
        const char* cells;
    };
    const Case cases[] = {
        // Deleting: whole rows go, whole columns go, anything else is
        // emptied cell by cell (empty contents write "{}").
        {"a whole row", kTable, 1, 3, kKindUndoList, 1, 3, "[d][e][f]"},
        {"a whole column", kTable, 2, 5, kKindUndoList, 2, 2, "[a][c][d][f]"},
        {"columns over every row", kTable, 1, 5, kKindUndoList, 2, 1, "[c][f]"},
        {"a block", three, 1, 5, kKindUndoList, 3, 3, "[{}][{}][c][{}][{}][f][g][h][i]"},
        // No line may go when all would: the cells are emptied.
        {"every cell", kTable, 1, 6, kKindUndoList, 2, 3, "[{}][{}][{}][{}][{}][{}]"},
        // A group goes into every selected cell as a copy, in place of all
        // its content.
        {"a group", kTable, 2, 6, kKindText, 2, 3, "[a][x][x][d][x][x]"},
        // Any other list is consumed and changes nothing.
        {"a plain list", kTable, 2, 6, kKindList, 2, 3, "[a][b][c][d][e][f]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridNode* grid = Load(c.text);
        auto from = At(*grid, c.from);
        auto to = At(*grid, c.to, 2);
        auto list = std::make_unique<ListNode>(c.listKind, 1);
        if (c.listKind == kKindText) {
            auto word = ReadPara("x");
            ASSERT_GE(word->ChildCount(), 1);
            list->InsertChild(word->ChildAt(1)->Clone(nullptr).release(), 1, nullptr);
        }
        Element* raw = list.release();
        std::uint32_t flags = 0;
        EXPECT_TRUE(grid->ApplyToRange(from.get(), to.get(), &flags, &raw, 1, nullptr, nullptr, nullptr));
        if (c.listKind == kKindUndoList) {
            delete raw;
        } else {
            EXPECT_EQ(raw, nullptr);
        }
        EXPECT_EQ(grid->CheckInvariants(), "");
        EXPECT_EQ(grid->RowCount(), c.rows);
        EXPECT_EQ(grid->ColumnCount(), c.columns);
        EXPECT_EQ(Cells(*grid), c.cells);
        // The positions still name cells of the grid.
        EXPECT_GE(from->Index(), 1);
        EXPECT_LE(to->Index(), grid->ChildCount());
    }
}

TEST_F(GridRangeTest, NeighbourCells)
{
    // Row 1: a (two columns), c; row 2: d, e, f.
    GridNode* grid = Load("\\TABLE{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL[2,1,,,,,c,,]{a}\\CELL{c}\\CELL{d}"
                          "\\CELL{e}\\CELL{f}");
    ASSERT_NE(grid, nullptr);
    struct Case {
        int index, direction, distance, expected;
    };
    // Without a layout a column is one unit wide.
    const Case cases[] = {
        {1, 0, 0, 0}, {1, 2, 0, 2}, {2, 0, 0, 1}, {2, 2, 0, 0},  // left and right
        {1, 1, 0, 0}, {3, 1, 1, 1}, {4, 1, 1, 1}, {5, 1, 1, 2},  // up
        {1, 3, 1, 3}, {1, 3, 2, 4}, {2, 3, 1, 5}, {4, 3, 1, 0},  // down: the distance carries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " dir " + std::to_string(c.direction));
        EXPECT_EQ(grid->NeighbourInDirection(c.index, c.direction, c.distance, 0), c.expected);
    }
}

// Up and down carry the caret's distance across: from the start of a wide
// cell to the cell under its left part, from its end to the cell under its
// right part (at that content's end, being shorter), and back up.
TEST_F(GridRangeTest, VerticalMovesCarryTheDistance)
{
    FixedMetricsDevice device;
    para_ = ReadPara("$\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{ , ,}\\CELL[2,1,,,,,l,,]{abcdefgh}\\CELL{x}\\CELL{yz}$");
    auto* grid = dynamic_cast<GridNode*>(FindKind(para_.get(), kKindMatrix));
    ASSERT_NE(grid, nullptr);
    ExtentRecord extent;
    LineState line;
    line.Init();
    grid->PlaceOnLine(device.Key(), &device.state, grid->Argument(), &extent, &line, nullptr);
    ASSERT_NE(grid->LayoutRecord(device.Key()), nullptr);
    struct Case {
        int from, where;  // cell and its start (1) or end (2)
        bool up;
        bool moves;
        int to, at;  // the cell reached and the place in it
    };
    const Case cases[] = {
        {1, 1, false, true, 2, 1}, {1, 2, false, true, 3, 2}, {3, 2, true, true, 1, 0},
        {2, 1, true, true, 1, 1},  {1, 1, true, false, 1, 1}, {2, 1, false, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.up ? " up" : " down") + " from " + (c.where == 1 ? "start" : "end"));
        auto position = At(*grid, c.from, c.where);
        EXPECT_EQ(grid->MoveVertically(position.get(), c.up, &device.state), c.moves);
        EXPECT_EQ(position->Index(), c.to);
        ASSERT_NE(position->Next(), nullptr);
        if (c.at == 0) continue;  // somewhere inside
        std::unique_ptr<AttrChain> expected(grid->PeekChild(c.to)->CreatePosition(c.at, 0, 0));
        EXPECT_EQ(AttrChain::Compare(position->Next(), expected.get()), kPositionEqual);
    }
    // Without a layout the cell over the same first column is taken.
    auto position = At(*grid, 3, 2);
    EXPECT_TRUE(grid->MoveVertically(position.get(), true, nullptr));
    EXPECT_EQ(position->Index(), 1);
}

// The properties request (45): answered at a caret in every grid; across
// cells a matrix answers it for whole rows or columns only, a table for any
// selection (the request goes to the dialogs through the queue).
TEST_F(GridRangeTest, PropertiesRequestIsRouted)
{
    struct Case {
        const char* text;
        std::int32_t kind;
        int from, to;
        std::uint32_t answer;
    };
    const char* const matrix = "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}$";
    const Case cases[] = {
        {matrix, kKindMatrix, 1, 2, 1},  // a whole row
        {matrix, kKindMatrix, 1, 3, 1},  // a whole column
        {matrix, kKindMatrix, 1, 1, 0},  // within one cell of a larger matrix
        {kTable, kKindTable, 1, 5, 1},  // a block of a table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        para_ = ReadPara(c.text);
        auto* grid = dynamic_cast<GridNode*>(FindKind(para_.get(), c.kind));
        ASSERT_NE(grid, nullptr);
        EngineRequest properties(45, nullptr);
        auto caret = At(*grid, c.from);
        EXPECT_EQ(grid->ApplyRequestAt(properties, 3, caret.get(), grid->Argument(), nullptr, nullptr, nullptr, 0, nullptr, nullptr), 1);
        auto from = At(*grid, c.from);
        auto to = At(*grid, c.to, 2);
        EXPECT_EQ(
            grid->ApplyRequestToRange(properties, from.get(), to.get(), grid->Argument(), nullptr, nullptr, nullptr, nullptr, nullptr) &
                0xFFFF,
            c.answer);
    }
    // A block of a matrix that is neither whole rows nor whole columns.
    para_ = ReadPara("$\\MATRIX{3,3}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"
                     "\\CELL{e}\\CELL{f}\\CELL{g}\\CELL{h}\\CELL{i}$");
    auto* grid = dynamic_cast<GridNode*>(FindKind(para_.get(), kKindMatrix));
    ASSERT_NE(grid, nullptr);
    EngineRequest properties(45, nullptr);
    auto from = At(*grid, 1);
    auto to = At(*grid, 5, 2);
    EXPECT_EQ(grid->ApplyRequestToRange(properties, from.get(), to.get(), grid->Argument(), nullptr, nullptr, nullptr, nullptr, nullptr) &
                  0xFFFF,
              0u);
}

}  // namespace

namespace {

// The grid's two position checks: true without a position or across
// cells, else what the cell's content answers (false for plain text, true
// over a grid inside it).
TEST_F(GridRangeTest, PositionChecks)
{
    GridNode* grid = Load("\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{x}\\CELL{$\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}"
                          "\\HR{ , }\\CELL{m}$}");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ChildCount(), 2);
    auto text = At(*grid, 1, 1);
    auto textEnd = At(*grid, 1, 2);
    auto nested = std::make_unique<AttrChain>(grid, 2);
    nested->SetNext(new AttrChain(grid->PeekChild(2), 1));
    EXPECT_EQ(grid->PartValueAt(nullptr), 1);
    EXPECT_EQ(grid->PartValueAt(text.get()), 0);
    EXPECT_EQ(grid->PartValueAt(nested.get()), 1);
    EXPECT_EQ(grid->RangePartValue(nullptr, nullptr), 1);
    EXPECT_EQ(grid->RangePartValue(text.get(), nested.get()), 1);
    EXPECT_EQ(grid->RangePartValue(text.get(), textEnd.get()), 0);
}

}  // namespace
