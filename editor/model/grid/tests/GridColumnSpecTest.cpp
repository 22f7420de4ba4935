// Column specifications and split cells: their braced forms, widths and
// the layout values a split cell keeps.
#include <gtest/gtest.h>

#include <string>

#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "grid/GridColumnSpec.h"

using namespace grid_test;

namespace {

// GoogleTest builds a new fixture for each test, so the names scope opens before a test body and
// closes after it.
class GridColumnSpecTest : public ::testing::Test {
protected:
    GridNamesScope names;
};

// A null data pointer is replaced by "" because a std::string may not be built from null; this
// relies on the length being 0 then. Passing the length also keeps zero bytes inside the text.
std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

TEST_F(GridColumnSpecTest, WritesItsForms)
{
    // The setters run before the read, so the checks after it see what the form left in a spec
    // that already held values.
    GridColumnSpec spec;
    spec.SetKind(1);
    spec.SetLabel("  Name ");
    spec.SetWidthText("2cm");
    // The position goes in as the start offset and comes back just past the last group: 3 + 2 + 6
    // + 8 = 19 here.
    int pos = 0;
    // The star is read with the width.
    const std::string form = "{1}{}{Name}{*[2cm]}";
    ASSERT_TRUE(spec.ReadText(form.data(), static_cast<int>(form.size()), pos, nullptr));
    EXPECT_EQ(pos, static_cast<int>(form.size()));
    EXPECT_TRUE(spec.Starred());
    EXPECT_STREQ(spec.Label().c_str(), "Name");
    struct Case {
        std::uint16_t mode;
        bool bare;
        const char* text;
    };
    // All four groups are written in each case, empty ones as {}. Bare output empties the width
    // group, star included, and mode 6 empties the label group but keeps the width.
    const Case cases[] = {
        {1, false, "{1}{}{Name}{*[2cm]}"},
        {1, true, "{1}{}{Name}{}"},
        {6, false, "{1}{}{}{*[2cm]}"},
    };
    for (const Case& c : cases) {
        ByteBuffer out;
        // The buffer is new on each pass, so the returned count must equal its whole length.
        const int written = spec.WriteText(c.mode, out, c.bare);
        EXPECT_EQ(Text(out), c.text);
        EXPECT_EQ(written, static_cast<int>(out.GetLength()));
    }
    EXPECT_STREQ(GridColumnSpec().WidthText(kUnitPt).c_str(), "0.00");
    EXPECT_NE(std::string(spec.WidthText(kUnitMm).c_str()).find("mm"), std::string::npos);
}

TEST_F(GridColumnSpecTest, ContentKindsReadAndWriteTheirContent)
{
    GridColumnSpec spec;
    // Kind 2 carries its content in the second group, and the same mode has to be passed on
    // writing to get the form back.
    const std::string form = "{2}{abc}{}{}";
    int pos = 0;
    ASSERT_TRUE(spec.ReadText(form.data(), static_cast<int>(form.size()), pos, nullptr));
    ASSERT_NE(spec.Content(), nullptr);
    ByteBuffer out;
    spec.WriteText(2, out, false);
    EXPECT_EQ(Text(out), form);
    // A copy is independent of its template.
    GridColumnSpec copy(spec, nullptr);
    ByteBuffer again;
    copy.WriteText(2, again, false);
    EXPECT_EQ(Text(again), form);
    // A missing group leaves the reader where the groups ran out.
    GridColumnSpec broken;
    // Only two of the four groups stand here, so the read must answer false and not take the last
    // two as empty.
    const std::string half = "{2}{abc}";
    int at = 0;
    EXPECT_FALSE(broken.ReadText(half.data(), static_cast<int>(half.size()), at, nullptr));
}

TEST_F(GridColumnSpecTest, HeaderShowsTheLabel)
{
    FixedMetricsDevice device;
    GridColumnSpec spec;
    const std::string form = "{1}{}{x}{}";
    int pos = 0;
    ASSERT_TRUE(spec.ReadText(form.data(), static_cast<int>(form.size()), pos, nullptr));
    // The label appears in parentheses, and flag 0x10 drops that part.
    EXPECT_EQ(spec.HeaderText(0), u" # (x) ");
    EXPECT_EQ(spec.HeaderText(0x10), u" # ");
    // Measuring files a record under the device's key, so it must come before the lookup. The
    // header " # (x) " has seven characters, hence seven character widths.
    spec.Measure(&device.state, 0);
    ASSERT_NE(spec.FindRecord(device.Key()), nullptr);
    EXPECT_EQ(spec.FindRecord(device.Key())->extent.width, 7 * device.facade.charWidth);
}

// A split cell of a three-part alignment writes its parts with "&" between
// them; other column codes write fewer separators.
TEST_F(GridColumnSpecTest, SplitCellWritesItsParts)
{
    struct Case {
        std::int32_t code;
        const char* in;
        const char* out;
    };
    // Code 1 writes two separators even when the cell is empty, code 2 writes one and code 0 none.
    // Under code 2 a nested \MULTICELL keeps its own "&" and gets no second one outside it.
    const Case cases[] = {
        {1, "\\CELL{a&=&b}", "\\CELL{a &=&b}"},
        {2, "\\CELL{a&=b}", "\\CELL{a& =b}"},
        {0, "\\CELL{a=b}", "\\CELL{a=b}"},
        {1, "\\CELL{}", "\\CELL{&&}"},
        {2, "\\CELL{\\MULTICELL{a&=b}}", "\\CELL{\\MULTICELL{a&=b}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Each case needs its own cell, which takes ownership of the list it reads into.
        SplitGridCell cell(1, std::make_unique<ListNode>(kKindDisplayed, kStyleDisplayPart));
        TextRun scanner(c.in, static_cast<int>(std::strlen(c.in)), nullptr);
        scanner.SetMathMode(2);
        ASSERT_EQ(cell.ReadText(nullptr, kStyleDisplayPart, &scanner), kReadOk);
        ByteBuffer out;
        cell.WriteText(c.code, out);
        EXPECT_EQ(Text(out), c.out);
    }
    // A form that is not a cell, or an unclosed one, is refused.
    for (const char* bad : {"{a}", "\\CELL{a", "\\CELL x"}) {
        SplitGridCell cell(1, std::make_unique<ListNode>(kKindDisplayed, kStyleDisplayPart));
        TextRun scanner(bad, static_cast<int>(std::strlen(bad)), nullptr);
        EXPECT_EQ(cell.ReadText(nullptr, kStyleDisplayPart, &scanner), kReadMalformed) << bad;
    }
}

TEST_F(GridColumnSpecTest, SplitCellLayoutValues)
{
    SplitGridCell cell(1, std::make_unique<ListNode>(kKindDisplayed, kStyleDisplayPart));
    const char* text = "\\CELL{a&=&b}";
    TextRun scanner(text, static_cast<int>(std::strlen(text)), nullptr);
    scanner.SetMathMode(2);
    ASSERT_EQ(cell.ReadText(nullptr, kStyleDisplayPart, &scanner), kReadOk);
    // Both searches run before the markers are read. Markers are places counted from 1: a is 1,
    // "&" 2, "=" 3, "&" 4 and b 5, which gives 2 and 4.
    cell.FindFirstMarker();
    cell.FindSecondMarker();
    EXPECT_EQ(cell.FirstMarker(), 2);
    EXPECT_EQ(cell.SecondMarker(), 4);
    // The returned 3 is also kept as the gap for index 1. This call leaves the first marker and
    // sets the second to 0; the next call, with 4 and 0 at the end, clears the first as well.
    EXPECT_EQ(cell.SetLayout(1, 0, 7, 1), 3);
    EXPECT_EQ(cell.Gap(1), 3);
    EXPECT_EQ(cell.FirstMarker(), 2);
    EXPECT_EQ(cell.SecondMarker(), 0);
    cell.SetLayout(1, 0, 4, 0);
    EXPECT_EQ(cell.FirstMarker(), 0);
}

}  // namespace
