// The highlight of a selection inside a matrix: across cells it covers the
// rectangle of rows and columns the selection spans, not the line's whole
// height.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EditingFixture.h"
#include "GridTestSupport.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

std::string Matrix(int rows, int columns, const std::vector<std::string>& cells)
{
    std::string tex = "\\MATRIX{" + std::to_string(columns) + "," + std::to_string(rows) + "}{c}\\VR";
    for (int c = 0; c < columns; ++c) tex += "{,,c,,,}";
    tex += "{,,,,,}\\HR{";
    for (int r = 0; r < rows; ++r) tex += " ,";
    tex += "}";
    for (const std::string& cell : cells) tex += "\\CELL{" + cell + "}";
    return tex;
}

struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What stays inverted after every inversion (each toggles), as device
// points; the box around them, and whether they fill it.
bool Inverted(const RecordingFacade& facade, Box& box)
{
    std::set<std::pair<std::int32_t, std::int32_t>> on;
    for (const RecordingFacade::Event& e : facade.events) {
        if (e.what != "invert") continue;
        for (std::int32_t y = std::min(e.a.y, e.b.y); y < std::max(e.a.y, e.b.y); ++y)
            for (std::int32_t x = std::min(e.a.x, e.b.x); x < std::max(e.a.x, e.b.x); ++x)
                if (!on.insert({x, y}).second) on.erase({x, y});
    }
    if (on.empty()) return false;
    box = Box{on.begin()->first, on.begin()->second, on.begin()->first + 1, on.begin()->second + 1};
    for (const auto& [x, y] : on) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
    }
    return static_cast<std::int64_t>(on.size()) == static_cast<std::int64_t>(box.right - box.left) * (box.bottom - box.top);
}

class GridHighlight : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    // From the start of the matrix's first cell (where one stop selects
    // "a" alone), extended stop by stop until the selection holds the
    // wanted cells.
    static bool SelectCells(View& view, const std::string& wanted)
    {
        view.controller->SetDisplayState(2, true);
        for (int start = 0; start < 8; ++start) {
            view.Select(start, 1);
            if (view.Selected() != "$a$") continue;
            view.CaretAt(start);
            for (int count = 0; count < 40; ++count) {
                view.RunInt(39, 2);
                if (view.Selected().find(wanted) != std::string::npos) return true;
            }
            return false;
        }
        return false;
    }
    grid_test::GridNames names_;
    const std::string line_ = "x $" + Matrix(3, 3, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) + "$";
};

TEST_F(GridHighlight, ASelectionAcrossCellsShowsTheRectangleOfItsRowsAndColumns)
{
    // The line's whole height, from a selection of text before the matrix.
    View text({line_});
    text.controller->SetDisplayState(2, true);
    text.Select(0, 1);
    Box lineBox;
    ASSERT_TRUE(Inverted(text.facade, lineBox));

    View two({line_});
    ASSERT_TRUE(SelectCells(two, "\\CELL{a}\\CELL{b}\\CELL{d}\\CELL{e}"));
    Box twoBox;
    ASSERT_TRUE(Inverted(two.facade, twoBox)) << "one filled rectangle";

    View three({line_});
    ASSERT_TRUE(SelectCells(three, "\\CELL{g}\\CELL{h}\\CELL{i}"));
    Box threeBox;
    ASSERT_TRUE(Inverted(three.facade, threeBox)) << "one filled rectangle";

    // Two rows of three are less high than the line and than the three
    // rows; two columns less wide than three; both start at the first cell.
    EXPECT_LT(twoBox.bottom - twoBox.top, lineBox.bottom - lineBox.top);
    EXPECT_LT(twoBox.bottom - twoBox.top, threeBox.bottom - threeBox.top);
    EXPECT_LT(twoBox.right - twoBox.left, threeBox.right - threeBox.left);
    EXPECT_EQ(twoBox.left, threeBox.left);
    EXPECT_EQ(twoBox.top, threeBox.top);
}

}  // namespace
