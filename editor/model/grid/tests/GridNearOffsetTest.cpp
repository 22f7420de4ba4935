// The positions near an offset (a double click selecting around a point on
// the line) inside a grid, on the fixed-metrics device (every character 10
// wide): the offset is taken on the grid's baseline and handed to the
// content of the cell there; the content's positions come back wrapped at
// the cell's index.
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
        std::int32_t width = c.offset;
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(grid->PositionsNearOffset(width, given.get(), device.Key(), 0, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
        if (before) { EXPECT_EQ(before->Node(), grid); }
    }
}

}  // namespace
