// The range under a point (a double click selecting the word there) inside
// a grid, on the fixed-metrics device (every character 10 wide): the point
// is handed to the content of the cell under it; the content's positions
// come back wrapped at the cell's index.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "PositionPath.h"
#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"

using namespace grid_test;

namespace {

class GridNearOffsetTest : public ::testing::Test {
protected:
    GridNode* Lay(const std::string& text)
    {
        para_ = ReadPara(text);
        auto* grid = dynamic_cast<GridNode*>(FindKind(para_.get(), kKindMatrix));
        if (!grid) return nullptr;
        ExtentRecord extent;
        LineState line;
        line.Init();
        grid->PlaceOnLine(device.Key(), &device.state, grid->Argument(), &extent, &line, nullptr);
        return grid;
    }

    GridNamesScope names;
    FixedMetricsDevice device;
    std::unique_ptr<ListNode> para_;
};

TEST_F(GridNearOffsetTest, TheCellOnTheBaselineAnswers)
{
    // Columns 2 | 14 | 36; the baseline runs through the second row, whose
    // contents start at x 3 ("c", or nothing) and 20 ("d").
    struct Case {
        const char* third;  // the third cell's content
        int inCell;  // the cell of the position given; 0: none given
        std::int32_t offset;
        std::uint16_t answer;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"c", 0, 8, 2, "3.0", "3.1"},
        {"c", 0, 25, 2, "4.0", "4.1"},
        // The margins around a cell's content, and outside every cell.
        {"c", 0, 2, 0xFFFF, "", ""},
        {"c", 0, 16, 0xFFFF, "", ""},
        {"c", 0, 1, 0xFFFF, "", ""},
        {"c", 0, 40, 0xFFFF, "", ""},
        // A position in the first row keeps the search in its cell.
        {"c", 1, 8, 2, "1.0", "1.1"},
        // An empty cell holds nothing to select.
        {"", 0, 8, 0xFFFF, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.third + "\" at " + std::to_string(c.offset));
        GridNode* grid = Lay(std::string("$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{bb}\\CELL{") + c.third +
                             "}\\CELL{d}$");
        ASSERT_NE(grid, nullptr);
        std::unique_ptr<AttrChain> given;
        if (c.inCell) {
            ASSERT_NE(grid->PeekChild(c.inCell), nullptr);
            given.reset(new AttrChain(grid, c.inCell));
            given->SetNext(grid->PeekChild(c.inCell)->CreatePosition(1, 0, 0));
        }
        HitPoint point{c.offset, 0};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(grid->PositionsNearOffset(point, given.get(), device.Key(), 0, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
        if (before) { EXPECT_EQ(before->Node(), grid); }
    }
}

TEST_F(GridNearOffsetTest, APointSelectsInTheCellUnderItAndNothingInAMarginOrOutside)
{
    // The same matrix seen from the point's height: the first row spans
    // heights 2 to 14 over the baseline and its contents stand 5 above it;
    // the second spans -10 to 2, its contents 7 below the baseline. Every
    // cell has a margin of 1 on each side.
    struct Case {
        const char* third;  // the third cell's content
        std::int32_t x;
        std::int32_t y;
        std::uint16_t answer;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // Each cell under the point (a range over a cell's whole content
        // answers 2, also for the word "bb").
        {"c", 8, 8, 2, "1.0", "1.1"},
        {"c", 25, 8, 2, "2.0", "2.1"},
        {"c", 8, -5, 2, "3.0", "3.1"},
        {"c", 25, -5, 2, "4.0", "4.1"},
        // The margins: the top and bottom of the first row, the bottom of
        // the second, the left of the first column.
        {"c", 8, 13, 0xFFFF, "", ""},
        {"c", 8, 2, 0xFFFF, "", ""},
        {"c", 8, -10, 0xFFFF, "", ""},
        {"c", 2, 8, 0xFFFF, "", ""},
        // Outside every cell: above the grid, below it, right of it.
        {"c", 8, 20, 0xFFFF, "", ""},
        {"c", 8, -14, 0xFFFF, "", ""},
        {"c", 40, 8, 0xFFFF, "", ""},
        // Beside a narrow content in a wide column; an empty cell.
        {"c", 16, -5, 0xFFFF, "", ""},
        {"", 8, -5, 0xFFFF, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.third + "\" at " + std::to_string(c.x) + "," + std::to_string(c.y));
        GridNode* grid = Lay(std::string("$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{bb}\\CELL{") + c.third +
                             "}\\CELL{d}$");
        ASSERT_NE(grid, nullptr);
        HitPoint point{c.x, c.y};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(grid->PositionsNearOffset(point, nullptr, device.Key(), 0, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
    }
}

}  // namespace
