// Display layout on the fixed-metrics device (every character 10 wide, 8
// high and 2 deep; cell margins 1; outer spacing 2 unless the line offers
// room to centre on): the alignment points of a column line up, a column
// too narrow for them widens (inside the display's outer space when the
// display is centred), "multline" widens to the line, and equation numbers
// sit beside their rows or under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"

using namespace grid_test;

namespace {

class DisplayLayoutTest : public ::testing::Test {
protected:
    DisplayNode* Lay(const std::string& text, std::int32_t lineWidth)
    {
        para_ = ReadPara(text);
        auto* display = dynamic_cast<DisplayNode*>(FindKind(para_.get(), kKindDisplay));
        if (!display) return nullptr;
        ExtentRecord extent;
        LineState line;
        line.Init();
        line.lineBase = lineWidth;
        display->PlaceOnLine(device.Key(), &device.state, display->Argument(), &extent, &line, nullptr);
        laidOut = extent.extent;
        return display;
    }
    std::vector<std::int32_t> ContentX(DisplayNode& display)
    {
        std::vector<std::int32_t> xs;
        for (int i = 1; i <= display.ChildCount(); ++i) xs.push_back(display.CellContentOrigin(device.Key(), i).x);
        return xs;
    }
    std::vector<std::int32_t> Boundaries(DisplayNode& display)
    {
        const GridLayoutRecord* record = display.LayoutRecord(device.Key());
        std::vector<std::int32_t> xs;
        for (int i = 0; record && i <= display.ColumnCount(); ++i) xs.push_back(record->X(i));
        return xs;
    }

    GridNamesScope names;
    FixedMetricsDevice device;
    std::unique_ptr<ListNode> para_;
    Extent laidOut;
};

std::string Rows(std::int32_t environment, const std::vector<std::string>& cells, const char* numbering = "1")
{
    std::string text = "\\EQN{" + std::to_string(environment) + "}{1}{}{}{";
    for (const std::string& cell : cells) text += "\\RD{\\CELL{" + cell + "}}{" + numbering + "}{}{}{}";
    return text + "}";
}

TEST_F(DisplayLayoutTest, AlignmentPointsLineUp)
{
    struct Case {
        const char* name;
        std::string text;
        std::int32_t lineWidth;
        std::vector<std::int32_t> boundaries;
        std::vector<std::int32_t> contentX;
        std::int32_t width;
    };
    // A relation is 40 wide (its two thick spaces of 15). Rows "aaa=b" and
    // "c=ddd" are 80 wide each (82 with the margins), but lined up at "="
    // they need 30 + 70 + 2 = 102: the column widens by 20.
    const Case cases[] = {
        {"align*, no room to centre: the display starts at the left and grows", Rows(8, {"aaa=b", "c=ddd"}), 0, {0, 102}, {1, 21}, 106},
        {"align*, centred on 200: it grows into its outer space", Rows(8, {"aaa=b", "c=ddd"}), 200, {49, 151}, {50, 70}, 200},
        {"equal rows still widen", Rows(8, {"aa=b", "c=dd"}), 0, {0, 82}, {1, 11}, 86},
        {"wide enough already", Rows(8, {"aa=bb", "a=b"}), 0, {2, 84}, {3, 13}, 86},
        {"explicit marks stand for the points", Rows(8, {"aa&b", "c&dd"}), 0, {0, 42}, {1, 11}, 46},
        {"eqnarray* lines up its first point", Rows(7, {"aaa&=&b", "c&=&ddd"}), 0, {0, 102}, {1, 21}, 106},
        // A single row and the environments without alignment add nothing.
        {"one row", Rows(8, {"aaa=b"}), 0, {2, 84}, {3}, 86},
        {"gather*: centred cells", Rows(10, {"aaa=b", "c=d"}), 0, {2, 84}, {3, 13}, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayNode* display = Lay(c.text, c.lineWidth);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(Boundaries(*display), c.boundaries);
        EXPECT_EQ(ContentX(*display), c.contentX);
        EXPECT_EQ(laidOut.width, c.width);
    }
}

// Equation numbers: beside their rows when they fit in the display's
// outer space (on the row's baseline, one rule thickness from the right
// edge), else under the rows, which grow to hold them.
TEST_F(DisplayLayoutTest, RowNumbersBesideOrUnderTheirRows)
{
    const std::string text = "\\EQN{2}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}\\RD{\\CELL{c=d}}{2}{A}{}{}\\RD{\\CELL{e}}{0}{}{}{}}";
    struct Case {
        const char* name;
        std::int32_t lineWidth;
        std::vector<std::int32_t> rowY;
        std::int32_t lowering;
    };
    // Rows are 9 + 3 with the margins; a number is 8 + 2 and 30 wide.
    const Case cases[] = {
        {"room beside", 200, {38, 26, 14, 2}, 0},
        {"under the rows", 0, {58, 36, 14, 2}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayNode* display = Lay(text, c.lineWidth);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->RowNumberText(0), u"(1)");
        EXPECT_EQ(display->RowNumberText(1), u"(A)");
        EXPECT_EQ(display->RowNumberText(2), u"");
        const GridLayoutRecord* record = display->LayoutRecord(device.Key());
        ASSERT_NE(record, nullptr);
        std::vector<std::int32_t> ys;
        for (int i = 0; i <= display->RowCount(); ++i) ys.push_back(record->RowTop(i));
        EXPECT_EQ(ys, c.rowY);
        EXPECT_EQ(laidOut.height + laidOut.depth, c.rowY[0] + 2);

        device.facade.calls.clear();
        DrawPoint origin{100, 50};
        std::int32_t skip = 0, room = 1000;
        display->Draw(&device.state, origin, nullptr, skip, room);
        std::vector<RecordedDraw> numbers;
        for (const RecordedDraw& call : device.facade.calls)
            if (call.kind == RecordedDraw::kTextAt) numbers.push_back(call);
        ASSERT_EQ(numbers.size(), 2u);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(numbers[row].text, display->RowNumberText(row));
            EXPECT_EQ(numbers[row].point.x, 100 + laidOut.width - 31);
            // On the row's baseline, lowered under the row when there is
            // no room beside it.
            EXPECT_EQ(numbers[row].point.y, 50 + display->CellContentOrigin(device.Key(), row + 1).y + c.lowering);
        }
    }
}

// "multline" widens its column to the line less its indent on each side:
// the first row at the left, the last at the right, the others centred.
TEST_F(DisplayLayoutTest, MultlineFillsTheLine)
{
    const std::int32_t indent = DisplayNode::MultlineIndent();
    DisplayNode::SetMultlineIndent(0);
    DisplayNode* display = Lay(Rows(5, {"a", "bb", "c"}), 200);
    DisplayNode::SetMultlineIndent(indent);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Boundaries(*display), (std::vector<std::int32_t>{0, 200}));
    EXPECT_EQ(ContentX(*display), (std::vector<std::int32_t>{1, 90, 189}));
    EXPECT_EQ(laidOut.width, 200);
}

}  // namespace

// Which rows carry a number, as TeX prints them: each numbered row of
// align and gather counts on, \nonumber rows none; multline is one
// equation, numbered once beside its last line, taken away by a \nonumber
// on any line and named by a \tag on any line.
TEST_F(DisplayLayoutTest, NumbersGoOnTheRowsTeXNumbers)
{
    auto display = [](std::int32_t environment, const std::vector<const char*>& numbering, const std::vector<const char*>& tags = {}) {
        std::string text = "\\EQN{" + std::to_string(environment) + "}{1}{}{}{";
        for (std::size_t r = 0; r < numbering.size(); ++r)
            text += std::string("\\RD{\\CELL{x}}{") + numbering[r] + "}{" + (r < tags.size() ? tags[r] : "") + "}{}{}";
        return text + "}";
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::u16string> numbers;
    };
    const Case cases[] = {
        {"multline", display(5, {"1", "1", "1"}), {u"", u"", u"(1)"}},
        {"multline, \\nonumber on the first line", display(5, {"0", "1", "1"}), {u"", u"", u""}},
        {"multline, \\tag on the first line", display(5, {"2", "1"}, {"T"}), {u"", u"(T)"}},
        {"multline*", display(11, {"0", "0"}), {u"", u""}},
        {"align, \\nonumber in the middle", display(1, {"1", "0", "1"}), {u"(1)", u"", u"(2)"}},
        {"gather, \\notag first", display(4, {"0", "1", "1"}), {u"", u"(1)", u"(2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayNode* node = Lay(c.text, 200);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->RowCount(), static_cast<int>(c.numbers.size()));
        std::vector<std::u16string> shown;
        for (int row = 0; row < node->RowCount(); ++row) shown.push_back(node->RowNumberText(row));
        EXPECT_EQ(shown, c.numbers);
        // What is laid out is what is drawn.
        const auto* record = static_cast<const DisplayLayoutRecord*>(node->LayoutRecord(device.Key()));
        ASSERT_NE(record, nullptr);
        for (int row = 0; row < node->RowCount(); ++row)
            EXPECT_EQ(record->numbers[static_cast<std::size_t>(row)].text, c.numbers[static_cast<std::size_t>(row)]);
    }
}
