// Layout boxes: the measures of the base box and its defaults, and the
// view's box list over a document: lines laid out from a position until the
// view is filled, refreshed after an edit, painted and used for line moves.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

#include "AppTestDoubles.h"
#include "EditingFixture.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"
#include "ViewLayout.h"

using namespace editing_test;

namespace {

TEST(LayoutBoxTest, MeasuresAndExtents)
{
    LayoutBox fresh;
    BoxMeasure measure;
    fresh.BoxExtent(measure);
    EXPECT_EQ(measure.height, 0);
    EXPECT_EQ(fresh.SizeAlong(true), 0);
    EXPECT_EQ(fresh.SizeAlong(false), 0);

    LayoutBox box;
    box.SetHeight(10, 0);
    box.SetDepth(3, 0);
    box.SetSpaceAbove(2, 0);
    box.SetSpaceBelow(1, 0);
    box.SetWidth(50);
    box.BoxExtent(measure);
    EXPECT_EQ(measure.height, 12);
    EXPECT_EQ(measure.depth, 4);
    EXPECT_EQ(measure.width, 50);
    EXPECT_EQ(box.SizeAlong(false), 16);
    EXPECT_EQ(box.SizeAlong(true), 50);
}

TEST(LayoutBoxTest, ScaledSettersStoreWholeMultiplesOfTheScale)
{
    struct Case {
        std::int32_t value;
        std::int32_t scale;
        std::int32_t stored;
    };
    for (const Case& c : {Case{5, 0, 5}, Case{5, 0x20000, 6}, Case{-5, 0x20000, -6}, Case{6, 0x20000, 6}}) {
        SCOPED_TRACE(c.value);
        LayoutBox box;
        box.SetHeight(c.value, c.scale);
        EXPECT_EQ(box.Height(), c.stored);
        box.SetWidth(c.value);
        box.SetOffset(c.value);
        EXPECT_EQ(box.Width(), c.value);
        EXPECT_EQ(box.Offset(), c.value);
    }
}

TEST(LayoutBoxTest, DefaultsOfABoxThatOverridesNothing)
{
    LayoutBox box;
    EditPosition position;
    DrawPoint point;
    DrawExtent extent;
    EXPECT_FALSE(box.HasLines());
    EXPECT_FALSE(box.RangeBox(nullptr, nullptr, nullptr, point, extent));
    EXPECT_FALSE(box.HitTest(point, nullptr, position, 0));
    EXPECT_FALSE(box.Contains(position, nullptr, 0));
    EXPECT_FALSE(box.IsInLayout(position));
    EXPECT_EQ(box.StepLeft(position, nullptr, false, false), 0);
    EXPECT_EQ(box.RefreshRange(nullptr, nullptr, nullptr, RefreshFlags{}), 0);
    EXPECT_EQ(box.FirstLinePart(false), nullptr);
    EXPECT_EQ(box.Part(), nullptr);
    EXPECT_EQ(box.AnchorLineMetric(), 0);
    EXPECT_TRUE(box.IsValid());
    EXPECT_TRUE(box.IsLaidOut(nullptr));
    EXPECT_TRUE(box.MatchesMeasure(nullptr, 0));
}

class ViewLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    // Lays the view out 200 wide in the paragraph format given.
    static const ViewLayout& Show(View& view, const std::map<int, std::int32_t>& format, std::int32_t height = 100)
    {
        view.device.tags.ints = format;
        view.controller->Attach(&view.device.facade, ViewExtent{height, 0, 200});
        return *view.display->Layout();
    }
    // Shows paragraphs of two lines in a window of ten, scrolled down 60
    // lines and back 20: the window at the 21st paragraph with lines
    // cached on both sides of it.
    static void ScrollIntoTheMiddle(View& view)
    {
        view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(view.display->ScrollBy(1, 1, 0));
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(view.display->ScrollBy(1, 0, 0));
    }
};

TEST_F(ViewLayoutTest, LinesAreLaidOutUntilTheViewIsFilled)
{
    // Lines 12 high (ascent 8, descent 2, blank 10 wide per character);
    // a view 200 wide holds 20 characters per line.
    std::vector<std::string> paragraphs(40, "aaaa bbbb cccc dddd eeee ffff");
    View view(paragraphs, false);
    view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
    ViewLayout* layout = view.display->Layout();
    ASSERT_NE(layout, nullptr);
    // Each paragraph takes two lines; the view is filled after about 100
    // units, far fewer than the 80 lines of the document.
    EXPECT_GE(layout->LineCount(), 2);
    EXPECT_LT(layout->LineCount(), 30);
    EXPECT_EQ(layout->FirstVisible(), 0);
    EXPECT_TRUE(view.display->IsInLayout(view.controller->Caret()));
    EXPECT_TRUE(view.Run(36));
    EXPECT_TRUE(view.Run(35));
}

TEST_F(ViewLayoutTest, ScrollMeasuresCountParagraphsOutsideTheLinesAsFiveLines)
{
    // Paragraphs of two lines each in a window of about ten lines.
    struct Case {
        int paragraphs;
        const char* text;
    };
    for (const Case& c : {Case{1, "aaaa"}, Case{3, "aaaa bbbb cccc dddd eeee ffff"}, Case{40, "aaaa bbbb cccc dddd eeee ffff"}}) {
        SCOPED_TRACE(c.paragraphs);
        View view(std::vector<std::string>(static_cast<std::size_t>(c.paragraphs), c.text), false);
        view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
        const ViewLayout& layout = *view.display->Layout();
        const int laidOutParagraphs = c.paragraphs == 1 ? 1 : layout.LineCount() / 2;
        EXPECT_EQ(layout.ParagraphsBefore(), 0);
        EXPECT_EQ(layout.ParagraphsAfter(), c.paragraphs - laidOutParagraphs);
        const ViewLayout::ScrollMeasures measures = layout.ScrollMetrics();
        EXPECT_EQ(measures.position, 0);
        EXPECT_EQ(measures.rest, layout.LastVisible() + 5 * layout.ParagraphsAfter());
        EXPECT_EQ(measures.total, layout.LineCount() + 5 * layout.ParagraphsAfter());
        if (c.paragraphs < 40) EXPECT_EQ(measures.total, layout.LineCount());
        else EXPECT_LT(laidOutParagraphs, c.paragraphs);
    }
}

TEST_F(ViewLayoutTest, ScrollingFarKeepsABoundedCacheOfWholeParagraphs)
{
    // 200 paragraphs of two lines: line n is in paragraph n / 2.
    View view(std::vector<std::string>(200, "aaaa bbbb cccc dddd eeee ffff"), false);
    view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
    ViewLayout& layout = *view.display->Layout();
    int firstLine = 0;
    bool trimmed = false;
    for (int step = 0; step < 320; ++step) {
        ASSERT_TRUE(view.display->ScrollBy(1, 1, 0));
        ++firstLine;
        SCOPED_TRACE(firstLine);
        // Lines above the window: at most the kept lines and the paragraph
        // that crossed the limit; once trimmed, never fewer than the floor.
        EXPECT_LE(layout.FirstVisible(), ViewLayout::kDefaultKeptLines + 2);
        if (layout.ParagraphsBefore() > 0) {
            trimmed = true;
            EXPECT_GE(layout.FirstVisible(), ViewLayout::kMinKeptLines);
        }
        // The counted paragraphs and the cached lines above the window
        // make up the lines scrolled past.
        EXPECT_EQ(2 * layout.ParagraphsBefore() + layout.FirstVisible(), firstLine);
        EXPECT_EQ(layout.ParagraphsBefore() + layout.LineCount() / 2 + layout.ParagraphsAfter(), 200);
        EXPECT_EQ(layout.ScrollMetrics().position, layout.FirstVisible() + 5 * layout.ParagraphsBefore());
    }
    EXPECT_TRUE(trimmed);
    // Back to the top: the paragraphs dropped are laid out again and the
    // lines behind the window are trimmed in their turn.
    for (int step = 0; step < 320; ++step) ASSERT_TRUE(view.display->ScrollBy(1, 0, 0));
    EXPECT_FALSE(view.display->ScrollBy(1, 0, 0));
    EXPECT_EQ(layout.ParagraphsBefore(), 0);
    EXPECT_EQ(layout.FirstVisible(), 0);
    EXPECT_LE(layout.LineCount() - 1 - layout.LastVisible(), ViewLayout::kDefaultKeptLines + 2);
    EXPECT_GE(layout.LineCount() - 1 - layout.LastVisible(), ViewLayout::kMinKeptLines);
    EXPECT_GT(layout.ParagraphsAfter(), 0);
}

TEST_F(ViewLayoutTest, TheCaretMovesLineByLineKeepingItsColumn)
{
    // Lines of 20 characters 10 wide: each paragraph breaks into
    // "aaaa bbbb cccc dddd " and "eeee ffff" (90 wide).
    struct Case {
        int start;  // characters from the document's start
        int moves;  // lines down (negative: up)
        int answer;  // of the last move
        int line;  // the caret's line after the moves
        std::int32_t x;  // the caret's x there
    };
    for (const Case& c : {Case{7, 1, 0, 1, 70}, Case{7, 2, 0, 2, 70}, Case{27, -1, 0, 0, 70}, Case{18, 1, 0, 1, 90}, Case{18, 2, 0, 2, 180},
                          Case{3, -1, 3, 0, 30}, Case{5, 30, 0, 30, 50}}) {
        SCOPED_TRACE(testing::Message() << c.start << " by " << c.moves);
        View view(std::vector<std::string>(40, "aaaa bbbb cccc dddd eeee ffff"), false);
        view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
        ViewLayout& layout = *view.display->Layout();
        view.CaretAt(c.start);
        EditPosition caret(view.controller->Caret());
        DrawPoint point;
        DrawExtent box;
        ASSERT_TRUE(view.display->PositionBox(caret, point, box));
        const std::int32_t column = point.x;
        int answer = -1;
        for (int i = 0; i < (c.moves < 0 ? -c.moves : c.moves); ++i)
            answer = c.moves < 0 ? layout.LineUp(caret, view.display->DrawState(), column)
                                 : layout.LineDown(caret, view.display->DrawState(), column);
        EXPECT_EQ(answer, c.answer);
        // Lines scrolled past stay cached here, so the index counts from
        // the document's first line.
        EXPECT_EQ(layout.LineOf(caret), c.line);
        ASSERT_TRUE(view.display->PositionBox(caret, point, box));
        EXPECT_EQ(point.x, c.x);
        // The window follows the caret.
        EXPECT_TRUE(view.display->IsInLayout(caret));
    }
}

// The paragraph format properties the layout reads (lengths in device
// units on the fixed-metrics device).
constexpr int kRightMargin = 5652, kLeftMargin = 5653, kFirstIndent = 5654, kOtherIndent = 5655, kSpaceBefore = 5656, kSpaceAfter = 5657,
              kLineSpace = 5658, kAlignment = 5659;

TEST_F(ViewLayoutTest, LinesFollowTheParagraphFormat)
{
    // A view 200 wide; characters 10 wide. Each paragraph is laid out in
    // the room left by the margins and the line's indent.
    struct Case {
        const char* name;
        std::map<int, std::int32_t> format;
        std::vector<std::int32_t> offsets;  // of the paragraph's lines
        std::vector<std::int32_t> widths;
    };
    const std::map<int, std::int32_t> margins{{kLeftMargin, 20}, {kRightMargin, 40}, {kFirstIndent, 30}, {kOtherIndent, 10}};
    auto with = [&](int alignment) {
        auto format = margins;
        format[kAlignment] = alignment;
        return format;
    };
    const Case cases[] = {
        {"plain", {}, {0, 0}, {200, 90}},
        // Room 110 for the first line, 130 for the others.
        {"left", with(0), {50, 30, 30}, {100, 100, 90}},
        // left margin + (room - width - left margin - indent) / 2 + indent
        {"centred", with(2), {55, 45, 50}, {100, 100, 90}},
        // Against the right margin (160); the spaces at the line ends go.
        {"right", with(3), {70, 70, 70}, {90, 90, 90}},
        // Without a margin a line as wide as the room stays where it is.
        {"centred full width", {{kAlignment, 2}}, {0, 55}, {200, 90}},
        {"right, line-end space trimmed", {{kAlignment, 3}}, {10, 110}, {190, 90}},
        // Margins wider than the view: one item a line, at the indent.
        {"no room", {{kLeftMargin, 150}, {kFirstIndent, 100}}, {250, 150, 150, 150, 150, 150}, {50, 50, 50, 50, 50, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(2, "aaaa bbbb cccc dddd eeee ffff"), false);
        const ViewLayout& layout = Show(view, c.format);
        const int lines = static_cast<int>(c.offsets.size());
        ASSERT_GE(layout.LineCount(), 2 * lines);
        // Both paragraphs alike.
        for (int i = 0; i < 2 * lines; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(layout.Line(i)->Offset(), c.offsets[static_cast<std::size_t>(i % lines)]);
            EXPECT_EQ(layout.Line(i)->Width(), c.widths[static_cast<std::size_t>(i % lines)]);
        }
    }
}

TEST_F(ViewLayoutTest, ParagraphSpacingGoesAboveAndBelowItsLines)
{
    struct Case {
        std::int32_t before, after, between;
        std::int32_t firstAbove;  // the space before, raised to the line spacing
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{12, 4, 3, 12}, Case{2, 0, 6, 6}}) {
        SCOPED_TRACE(testing::Message() << c.before << "/" << c.after << "/" << c.between);
        View view(std::vector<std::string>(3, "aaaa bbbb cccc dddd eeee ffff"), false);
        view.device.tags.ints = {{kSpaceBefore, c.before}, {kSpaceAfter, c.after}, {kLineSpace, c.between}};
        view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
        const ViewLayout& layout = *view.display->Layout();
        ASSERT_GE(layout.LineCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool first = i % 2 == 0;
            EXPECT_EQ(layout.Line(i)->SpaceAbove(), first ? c.firstAbove : c.between);
            EXPECT_EQ(layout.Line(i)->SpaceBelow(), first ? 0 : c.after);
        }
        // The caret boxes move down by the spacing: the second line's
        // baseline lies below the first line's by its full advance.
        DrawPoint first, second;
        DrawExtent box;
        view.CaretAt(1);
        ASSERT_TRUE(view.display->PositionBox(view.controller->Caret(), first, box));
        view.CaretAt(22);
        ASSERT_TRUE(view.display->PositionBox(view.controller->Caret(), second, box));
        EXPECT_EQ(first.y - second.y, 2 + c.between + 8);
        EXPECT_EQ(first.x, 10);
    }
}

TEST_F(ViewLayoutTest, AnEditRelaysOnlyItsParagraphInItsFormat)
{
    View view(std::vector<std::string>(3, "aaaa bbbb cccc dddd eeee ffff"), false);
    // Rooms of 110 and 130: lines "aaaa bbbb ", "cccc dddd ", "eeee ffff".
    view.device.tags.ints = {{kLeftMargin, 60}, {kFirstIndent, 30}, {kOtherIndent, 10}, {kSpaceAfter, 4}};
    view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
    const ViewLayout& layout = *view.display->Layout();
    ASSERT_EQ(layout.LineCount(), 9);
    std::vector<const LineBox*> before;
    for (int i = 0; i < layout.LineCount(); ++i) before.push_back(layout.Line(i));
    // Typing at the second paragraph's start lengthens it.
    view.CaretAt(30);
    ASSERT_TRUE(view.Type(u"xxxx yyyy zzzz "));
    ASSERT_EQ(view.file.Text(1), "xxxx yyyy zzzz aaaa bbbb cccc dddd eeee ffff");
    const int made = layout.LineCount() - 6;
    ASSERT_GT(made, 3);
    EXPECT_EQ(layout.LinesLaidOut(), made);
    // The paragraphs around it keep their lines.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(layout.Line(i), before[static_cast<std::size_t>(i)]);
        EXPECT_EQ(layout.Line(3 + made + i), before[static_cast<std::size_t>(6 + i)]);
    }
    // Its new lines keep the paragraph's indents and its space below.
    for (int i = 3; i < 3 + made; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.Line(i)->Offset(), i == 3 ? 90 : 70);
        EXPECT_EQ(layout.Line(i)->SpaceBelow(), i == 2 + made ? 4 : 0);
    }
}

}  // namespace

namespace {

// A line as both layouts must give it: its ends as position texts and its
// measures.
struct LineShape {
    int paragraph;
    std::string start, end;
    std::int32_t height, depth, width, offset, above, below;
    bool operator==(const LineShape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineShape& line)
{
    return out << "{p" << line.paragraph << " " << line.start << ".." << line.end << " h" << line.height << " d" << line.depth << " w"
               << line.width << " x" << line.offset << " a" << line.above << " b" << line.below << "}";
}

std::string MarkText(DocumentContext& context, int mark)
{
    const int caret = context.NewCaretAtMark(mark);
    TextString text;
    context.CaretPositionText(text, caret);
    context.DeleteCaret(caret);
    return text.c_str();
}

std::vector<LineShape> Shapes(const View& view)
{
    const ViewLayout& layout = *view.display->Layout();
    std::vector<LineShape> shapes;
    for (int i = 0; i < layout.LineCount(); ++i) {
        const LineBox& line = *layout.Line(i);
        int paragraph = 0;
        while (paragraph < view.file.PartCount() && view.file.PartAt(paragraph) != line.Paragraph()) ++paragraph;
        DocumentContext& context = *line.Paragraph()->Context();
        shapes.push_back({paragraph, MarkText(context, line.StartMark()), MarkText(context, line.EndMark()), line.Height(), line.Depth(),
                          line.Width(), line.Offset(), line.SpaceAbove(), line.SpaceBelow()});
    }
    return shapes;
}

}  // namespace

TEST_F(ViewLayoutTest, AnUpdatedLayoutEqualsAFullLayoutOfTheSameText)
{
    // Two paragraphs of five lines (rooms of 150 for a first line, 170
    // for the others) and a short one; the window holds them all.
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr ssss tttt";
    // Stops: the second paragraph runs from 100 to 199, the third starts
    // at 200.
    struct Case {
        const char* name;
        int caret;
        int select;  // stops selected from the caret on
        std::u16string typed;
        int code;  // request run `times` times after typing
        int times;
    };
    const Case cases[] = {
        {"a character at a paragraph's start", 100, 0, u"x", 0, 0},
        {"a character in the middle", 150, 0, u"x", 0, 0},
        {"a character at a paragraph's end", 199, 0, u"x", 0, 0},
        {"a word that moves the breaks", 150, 0, u"xxxxxxxxx ", 0, 0},
        {"a space that splits a word", 152, 0, u" ", 0, 0},
        {"a long word at a line's start", 117, 0, u"yyyyyyyyyyyy", 0, 0},
        {"one character deleted backward", 150, 0, u"", 8, 1},
        {"a word deleted backward", 125, 0, u"", 8, 5},
        {"a line's first word shortened to fit the line before", 134, 0, u"", 8, 3},
        {"deleted forward at a paragraph's start", 100, 0, u"", 6, 5},
        {"deleted backward at a paragraph's end", 199, 0, u"", 8, 3},
        {"a selection over lines typed over", 110, 40, u"z", 0, 0},
        {"split at a paragraph's start", 100, 0, u"", 26, 1},
        {"split in the middle", 150, 0, u"", 26, 1},
        {"split at a paragraph's end", 199, 0, u"", 26, 1},
        {"joined by deleting backward at the start", 100, 0, u"", 8, 1},
        {"joined by deleting forward at the end", 99, 0, u"", 6, 1},
        {"the short paragraph joined to the one before", 200, 0, u"", 8, 1},
        {"a selection over two paragraphs deleted", 150, 60, u"", 8, 1},
        {"typing undone", 150, 0, u"xxxxxxxxx ", 12, 1},
    };
    for (const Case& c : cases) {
        // In a window that holds everything, and in a short one scrolled
        // down into the second paragraph, so that lines lie above it.
        for (const bool scrolled : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (scrolled ? ", scrolled" : ""));
            View view({words, words, "uuuu vvvv"}, false);
            view.device.tags.ints = {{kLeftMargin, 20}, {kFirstIndent, 30}, {kOtherIndent, 10},
                                     {kSpaceAfter, 4},  {kSpaceBefore, 3},  {kLineSpace, 1}};
            view.controller->Attach(&view.device.facade, ViewExtent{scrolled ? 30 : 1000, 0, 200});
            for (int i = 0; scrolled && i < 6; ++i) ASSERT_TRUE(view.display->ScrollBy(1, 1, 0));
            if (c.select > 0) view.Select(c.caret, c.select);
            else view.CaretAt(c.caret);
            if (!c.typed.empty()) { ASSERT_TRUE(view.Type(c.typed)); }
            for (int i = 0; i < c.times; ++i) ASSERT_TRUE(view.Run(c.code));
            const std::vector<LineShape> updated = Shapes(view);
            view.CaretAt(0);
            view.display->ShowFrom(ViewExtent{1000, 0, 200}, view.controller->Caret(), false, true, true);
            std::vector<LineShape> full = Shapes(view);
            // The short window caches the paragraphs down to the window's.
            ASSERT_GE(full.size(), updated.size());
            full.resize(updated.size());
            EXPECT_EQ(updated, full);
        }
    }
}

TEST_F(ViewLayoutTest, AnEditReplacesOnlyTheLinesItChangedAndInvalidatesOnlyThem)
{
    // A window 215 wide and 100 high; lines 10 high. The middle paragraph
    // breaks into "aaaa bbbb cccc dddd ", "ee ff " (the long word does not
    // fit behind it) and "qqqqqqqqqqqqqqqq rrrr"; the view's lines are
    // "zzzz", those three and "zzzz" (stops: the middle paragraph starts
    // at 5, its last line at 31).
    struct Case {
        const char* name;
        int caret;
        std::u16string typed;
        int code;
        std::vector<int> lines;  // the old line each line now is, -1 for a new one
        std::int32_t top, bottom;  // the one area invalidated
    };
    const Case cases[] = {
        {"a character: the break stays", 12, u"x", 0, {0, -1, 2, 3, 4}, -10, -20},
        {"a word: the next line takes what no longer fits", 10, u"xxxxx ", 0, {0, -1, -1, 3, 4}, -10, -30},
        {"a character in the last line: it breaks in two", 40, u"x", 0, {0, 1, 2, -1, -1, 4}, -30, -100},
        {"a split", 12, u"", 26, {0, -1, -1, -1, 4}, -10, -100},
        {"a join with the paragraph before", 5, u"", 8, {-1, -1, -1, 4}, 0, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"zzzz", "aaaa bbbb cccc dddd ee ff qqqqqqqqqqqqqqqq rrrr", "zzzz"}, false);
        view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 215});
        const ViewLayout& layout = *view.display->Layout();
        ASSERT_EQ(layout.LineCount(), 5);
        ASSERT_EQ(layout.Line(3)->Width(), 210);
        ASSERT_EQ(layout.Line(2)->Width(), 60);
        std::vector<const LineBox*> before;
        for (int i = 0; i < layout.LineCount(); ++i) before.push_back(layout.Line(i));
        view.CaretAt(c.caret);
        view.facade.events.clear();
        if (!c.typed.empty()) {
            ASSERT_TRUE(view.Type(c.typed));
        } else {
            ASSERT_TRUE(view.Run(c.code));
        }
        ASSERT_EQ(layout.LineCount(), static_cast<int>(c.lines.size()));
        int made = 0;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.lines[i] < 0) ++made;
            else EXPECT_EQ(layout.Line(static_cast<int>(i)), before[static_cast<std::size_t>(c.lines[i])]);
        }
        // Only the new lines were broken (a line broken again where it
        // stood, to the same end, keeps its box).
        EXPECT_EQ(layout.LinesLaidOut(), made);
        ASSERT_EQ(view.facade.Count("invalidate"), 1);
        const RecordingFacade::Event& area = *view.facade.Last("invalidate");
        EXPECT_EQ(area.a.y, c.top);
        EXPECT_EQ(area.b.y, c.bottom);
        EXPECT_EQ(area.a.x, 0);
        EXPECT_EQ(area.b.x, 215);
    }
}

TEST_F(ViewLayoutTest, StaleLinesAreLaidOutAgainInTheWindowAndLeaveTheCacheOutsideIt)
{
    // 40 paragraphs of two lines; the window (ten lines) scrolled down 60
    // lines and back 20, so that lines are cached on both sides of it: the
    // paragraphs from 20 before the first visible line's to 15 after it.
    struct Case {
        const char* name;
        int stale;  // paragraph made stale, from the first visible line's; none when 99
        int made;  // lines laid out again
        int firstCached, lastCached;  // paragraphs, from the first visible line's
    };
    const Case cases[] = {
        {"nothing stale", 99, 0, -20, 15},
        {"a paragraph in the window", 2, 2, -20, 15},
        {"a paragraph behind the window", 8, 0, -20, 7},
        {"a paragraph in front of the window", -3, 0, -2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(40, "aaaa bbbb cccc dddd eeee ffff"), false);
        ScrollIntoTheMiddle(view);
        ViewLayout& layout = *view.display->Layout();
        auto indexOf = [&](int line) {
            for (int p = 0; p < view.file.PartCount(); ++p)
                if (view.file.PartAt(p) == layout.Line(line)->Paragraph()) return p;
            return -1;
        };
        const int window = indexOf(layout.FirstVisible());
        ASSERT_EQ(window, 20);
        ASSERT_EQ(indexOf(0), 0);
        ASSERT_EQ(indexOf(layout.LineCount() - 1), 35);
        std::vector<const LineBox*> before;
        for (int i = 0; i < layout.LineCount(); ++i) before.push_back(layout.Line(i));
        const LineBox* top = layout.Line(layout.FirstVisible());
        if (c.stale != 99) view.file.PartAt(window + c.stale)->Context()->InvalidateLayout(FixedMetricsDevice::kKey);
        view.facade.events.clear();
        view.display->RefreshStaleLines(view.controller->Caret());
        EXPECT_EQ(layout.LinesLaidOut(), c.made);
        EXPECT_EQ(layout.Line(layout.FirstVisible()), top);
        EXPECT_EQ(indexOf(0), window + c.firstCached);
        EXPECT_EQ(indexOf(layout.LineCount() - 1), window + c.lastCached);
        EXPECT_EQ(layout.ParagraphsBefore(), window + c.firstCached);
        EXPECT_EQ(layout.ParagraphsAfter(), 39 - window - c.lastCached);
        // Every line not laid out again is the line it was.
        for (int i = 0; i < layout.LineCount(); ++i) {
            const int paragraph = indexOf(i) - window;
            if (paragraph != c.stale) { EXPECT_NE(std::find(before.begin(), before.end(), layout.Line(i)), before.end()) << i; }
        }
        // Only lines laid out again in the window are repainted.
        EXPECT_EQ(view.facade.Count("invalidate"), c.made > 0 ? 1 : 0);
    }
}

TEST_F(ViewLayoutTest, EachLineIsPaintedOnItsParagraphsBackground)
{
    constexpr int kBackground = 5631;
    struct Case {
        const char* name;
        std::map<int, std::int32_t> format;
        int fills;
        std::int32_t x, width;
    };
    const Case cases[] = {
        {"no colour", {}, 0, 0, 0},
        {"a colour without a value", {{kBackground, std::numeric_limits<std::int32_t>::min()}}, 0, 0, 0},
        {"a colour", {{kBackground, 0x123456}}, 4, 0, 200},
        // Between the margins; each line's height with its spaces.
        {"a colour within margins",
         {{kBackground, 0x123456}, {kLeftMargin, 20}, {kRightMargin, 30}, {kSpaceAfter, 4}, {kLineSpace, 2}},
         4,
         20,
         150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(2, "aaaa bbbb cccc dddd eeee ffff"), false);
        const ViewLayout& layout = Show(view, c.format);
        view.facade.events.clear();
        ASSERT_TRUE(view.display->Paint(nullptr));
        ASSERT_EQ(view.facade.Count("fill"), c.fills);
        std::int32_t top = 0;
        int line = 0;
        for (const RecordingFacade::Event& e : view.facade.events) {
            if (e.what != "fill") continue;
            SCOPED_TRACE(line);
            const LineBox& box = *layout.Line(line++);
            EXPECT_EQ(e.colour, 0x40123456);
            EXPECT_EQ(e.a.x, c.x);
            EXPECT_EQ(e.b.x, c.width);
            // The fill covers the line from its top to its bottom, and the
            // next line's starts below it (the device's y grows downward).
            EXPECT_EQ(e.a.y, box.SpaceAbove() + box.Height() - top);
            EXPECT_EQ(e.b.y, box.SizeAlong(false));
            top -= box.SizeAlong(false);
        }
    }
}

TEST_F(ViewLayoutTest, LayoutWorkHoldsAlertsUntilItIsDone)
{
    // Alerts that node code raises while the view lays out or measures wait
    // in the sink (its mode 3) until the work is done.
    struct Sink : AlertSink {
        void EnterMode(int mode) override { entered += mode == 3 ? 1 : 100; }
        void LeaveMode(int mode) override { left += mode == 3 ? 1 : 100; }
        int BatchCount() override { return 0; }
        bool QueueRequest(ViewRequestEntry*, const EngineRequest&, int) override { return false; }
        int entered = 0, left = 0;
    };
    struct App : BareApp {
        AlertSink* GetAlertSink() override { return &sink; }
        Sink sink;
    } app;
    AppInstalled installed(&app);
    View view(std::vector<std::string>(20, "aaaa bbbb cccc dddd eeee ffff"), false);
    view.controller->Attach(&view.device.facade, ViewExtent{100, 0, 200});
    view.CaretAt(12);
    EditPosition caret(view.controller->Caret());
    EditPosition other(caret);
    DrawPoint point;
    DrawExtent box;
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const Operation operations[] = {
        {"showing", [&] { view.display->ShowFrom(view.display->Visible(), caret, false, true, false); }},
        {"painting", [&] { view.display->Paint(nullptr); }},
        {"a step", [&] { view.display->StepRight(caret, false, false); }},
        {"a line down", [&] { view.display->LineDown(caret, 40); }},
        {"to the line's end", [&] { view.display->ToLineEdge(true, caret); }},
        {"the caret's box", [&] { view.display->PositionBox(caret, point, box); }},
        {"a range's box", [&] { view.display->RangeBox(caret, other, point, box); }},
        {"a hit",
         [&] {
             view.display->HitTest(DrawPoint{30, -5}, caret);
         }},
        {"a scroll", [&] { view.display->ScrollBy(1, 1, 0); }},
        {"an update",
         [&] {
             view.display->RefreshRange(&caret, &caret, RefreshFlags{1, 0}, nullptr);
         }},
        {"stale lines", [&] { view.display->RefreshStaleLines(caret); }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        app.sink.entered = app.sink.left = 0;
        operation.run();
        EXPECT_GE(app.sink.entered, 1);
        EXPECT_EQ(app.sink.left, app.sink.entered);
    }
}

TEST_F(ViewLayoutTest, ALineTallerThanTheWindowIsScrolledInsideItself)
{
    // A window 5 high: each line (10 high) is taller than it. Steps of
    // half the window (2), the rest of the line in one step when it is
    // less than one and a half steps.
    View view(std::vector<std::string>(2, "aaaa bbbb cccc dddd eeee ffff"), false);
    view.controller->Attach(&view.device.facade, ViewExtent{5, 0, 200});
    const ViewLayout& layout = *view.display->Layout();
    view.CaretAt(1);
    const EditPosition caret(view.controller->Caret());
    struct Step {
        bool forward;
        bool answer;
        int first;  // the first visible line afterwards
        std::int32_t offset;  // its inner offset
    };
    const Step steps[] = {
        {true, true, 0, 2},
        {true, true, 0, 4},
        {true, true, 0, 5},
        {true, true, 1, 0},
        {true, true, 1, 2},
        {false, true, 1, 0},
        // Back onto the line above: from its bottom.
        {false, true, 0, 5},
        {false, true, 0, 3},
        {false, true, 0, 1},
        {false, true, 0, 0},
        {false, false, 0, 0},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(view.display->ScrollBy(1, step.forward ? 1 : 0, 0), step.answer);
        ASSERT_EQ(layout.FirstVisible(), step.first);
        EXPECT_EQ(layout.LastVisible(), step.first);
        EXPECT_EQ(layout.SingleLineOffset(), step.offset);
        // The first line's caret box moves up with it.
        DrawPoint point;
        DrawExtent box;
        ASSERT_TRUE(view.display->PositionBox(caret, point, box));
        EXPECT_EQ(point.y, step.offset - 8 + (step.first == 1 ? 10 : 0));
    }
}

TEST_F(ViewLayoutTest, APrintedPageGetsItsLinesAsItAsksAndHearsWhereTheTextEnds)
{
    // Two centred paragraphs with margins and a background colour, laid
    // out 200 wide for a page (lines 10 high, 4 below a paragraph).
    struct Page : PrintedPage {
        bool suppress = false, colour = false, unaligned = false;
        int ends = 0;
        bool SuppressesMargins() const override { return suppress; }
        bool TakesParagraphColour() const override { return colour; }
        bool SkipsAlignment() const override { return unaligned; }
        void DocumentEnds() override { ++ends; }
    };
    struct Case {
        const char* name;
        bool printed, suppress, colour, unaligned, wholeLines;
        std::int32_t window;
        std::vector<std::int32_t> offsets;  // of the first paragraph's lines
        std::int32_t widest, height;  // reported to the page
        int lastVisible;
        bool coloured;
        int ends;
    };
    const Case cases[] = {
        {"on screen", false, false, false, false, false, 100, {55, 45, 50}, 0, 0, 5, false, 0},
        {"a page as the screen", true, false, false, false, false, 100, {55, 45, 50}, 150, 68, 5, false, 1},
        {"without margins", true, true, false, false, false, 100, {0, 55}, 200, 40, 3, false, 1},
        {"without alignment", true, false, false, true, false, 100, {50, 30, 30}, 150, 68, 5, false, 1},
        {"with the paragraph's colour", true, false, true, false, false, 100, {55, 45, 50}, 150, 68, 5, true, 1},
        {"ending inside a line", true, false, false, false, false, 25, {55, 45, 50}, 150, 34, 2, false, 0},
        {"whole lines only", true, false, false, false, true, 25, {55, 45, 50}, 150, 20, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(2, "aaaa bbbb cccc dddd eeee ffff"), false);
        view.device.tags.ints = {{kLeftMargin, 20}, {kRightMargin, 40}, {kFirstIndent, 30}, {kOtherIndent, 10},
                                 {kAlignment, 2},   {kSpaceAfter, 4},   {5631, 0x123456}};
        Page page;
        page.suppress = c.suppress;
        page.colour = c.colour;
        page.unaligned = c.unaligned;
        RenderOptions options;
        options.page = &page;
        options.wholeLines = c.wholeLines;
        if (c.printed) view.display->SetRenderOptions(&options);
        view.controller->Attach(&view.device.facade, ViewExtent{c.window, 0, 200});
        const ViewLayout& layout = *view.display->Layout();
        for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(layout.Line(static_cast<int>(i))->Offset(), c.offsets[i]) << i;
        EXPECT_EQ(layout.Line(static_cast<int>(c.offsets.size()) - 1)->SpaceBelow(), c.suppress ? 0 : 4);
        EXPECT_EQ(layout.LastVisible(), c.lastVisible);
        EXPECT_EQ(options.widest, c.widest);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.coloured, c.coloured);
        if (c.coloured) { EXPECT_EQ(options.colour, 0x123456); }
        EXPECT_EQ(page.ends, c.ends);
    }
}

TEST_F(ViewLayoutTest, LinesThatAnEditTakesAwayLeaveRoomForTheNextParagraph)
{
    // Ten paragraphs of two lines; the window holds ten lines, the first
    // five paragraphs. Joining the first two leaves three lines for them.
    View view(std::vector<std::string>(10, "aaaa bbbb cccc dddd eeee ffff"), false);
    const ViewLayout& layout = Show(view, {});
    ASSERT_EQ(layout.LineCount(), 10);
    ASSERT_EQ(layout.ParagraphsAfter(), 5);
    view.CaretAt(29);
    ASSERT_TRUE(view.Run(6));
    ASSERT_EQ(view.file.PartCount(), 9);
    // The next paragraph (the fifth now) is laid out into the room at the
    // bottom; four remain after it.
    EXPECT_EQ(layout.LineCount(), 11);
    EXPECT_EQ(layout.LastVisible(), 9);
    EXPECT_EQ(layout.Line(10)->Paragraph(), view.file.PartAt(4));
    EXPECT_EQ(layout.ParagraphsAfter(), 4);
}

TEST_F(ViewLayoutTest, LinesSideBySideFollowEachOtherAlongTheWindow)
{
    // Lines 40, 20, 90 and 40 wide in a window 100 wide.
    View view({"aaaa", "bb", "cccc dddd", "eeee"}, false);
    Show(view, {{5631, 0x123456}});
    ViewLayout& layout = *view.display->Layout();
    layout.SetWidth(100);
    layout.SetMode(true);
    view.CaretAt(0);
    EditPosition start(view.controller->Caret());
    layout.Layout(view.display->DrawState(), start.Cursor(), &start, 4, true, nullptr);
    ASSERT_EQ(layout.FirstVisible(), 0);
    EXPECT_EQ(layout.LastVisible(), 2);
    // A caret's box lies after the widths of the lines before its own.
    view.CaretAt(6);
    DrawPoint point;
    DrawExtent box;
    ASSERT_TRUE(layout.PositionBox(&view.controller->Caret(), view.display->DrawState(), 0, point, box));
    EXPECT_EQ(point.x, 50);
    EXPECT_EQ(point.y, -8);
    // A point finds the line under it along x.
    EditPosition hit(view.controller->Caret());
    ASSERT_TRUE(layout.HitTest(DrawPoint{75, -5}, view.display->DrawState(), hit, 0));
    EXPECT_EQ(hit.Part(), view.file.PartAt(2));
    // Each line is painted from the window's top, after the one before
    // (baselines in the device's downward y).
    view.facade.calls.clear();
    view.facade.events.clear();
    layout.Paint(view.display->DrawState(), DrawPoint{0, 0}, 0, nullptr);
    std::map<std::u16string, DrawPoint> drawn;
    for (const RecordedDraw& call : view.facade.calls) drawn.emplace(call.text, call.point);
    for (const auto& [text, x] : std::map<std::u16string, std::int32_t>{{u"aaaa", 0}, {u"bb", 40}, {u"cccc", 60}}) {
        ASSERT_TRUE(drawn.count(text)) << static_cast<int>(text.size());
        EXPECT_EQ(drawn[text].x, x);
        EXPECT_EQ(drawn[text].y, 8);
    }
    EXPECT_FALSE(drawn.count(u"eeee"));
    // Each on its paragraph's background, as wide as the line.
    std::vector<std::pair<std::int32_t, std::int32_t>> fills;
    for (const RecordingFacade::Event& e : view.facade.events)
        if (e.what == "fill") fills.emplace_back(e.a.x, e.b.x);
    EXPECT_EQ(fills, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 40}, {40, 20}, {60, 90}}));
    // The caret goes from line to line keeping its column in the line:
    // 20 into "aaaa", the end of "bb", 20 into "cccc dddd" and back.
    view.CaretAt(2);
    EditPosition caret(view.controller->Caret());
    for (const auto& [down, x] : std::vector<std::pair<bool, std::int32_t>>{{true, 60}, {true, 80}, {false, 60}}) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(layout.PositionBox(&caret, view.display->DrawState(), 0, point, box));
        ASSERT_EQ(down ? layout.LineDown(caret, view.display->DrawState(), point.x)
                       : layout.LineUp(caret, view.display->DrawState(), point.x),
                  0);
        ASSERT_TRUE(layout.PositionBox(&caret, view.display->DrawState(), 0, point, box));
        EXPECT_EQ(point.x, x);
    }
    // Side by side nothing is broken again after an edit.
    EXPECT_EQ(layout.RefreshRange(view.display->DrawState(), &hit, &hit, RefreshFlags{}), 1);
}

TEST_F(ViewLayoutTest, TypingThatWrapsBelowTheWindowScrollsTheCaretIntoView)
{
    // A window of two lines, the first paragraph's. Text typed at its end
    // joins its last word ("ffff"); once that word no longer fits behind
    // "eeee " it wraps to a third line, below the window.
    View view(std::vector<std::string>(4, "aaaa bbbb cccc dddd eeee ffff"), false);
    const ViewLayout& layout = Show(view, {}, 20);
    ASSERT_EQ(layout.LastVisible(), 1);
    view.CaretAt(29);
    ASSERT_TRUE(view.Type(u" gggg"));
    ASSERT_EQ(layout.LineOf(view.controller->Caret()), 1);
    EXPECT_EQ(layout.FirstVisible(), 0);
    ASSERT_TRUE(view.Type(u" hhhh iiii jjjj"));
    EXPECT_EQ(layout.LineOf(view.controller->Caret()), 2);
    EXPECT_EQ(layout.FirstVisible(), 1);
    EXPECT_TRUE(view.display->IsInLayout(view.controller->Caret()));
}

TEST_F(ViewLayoutTest, AnEditedParagraphIsLaidOutOnceNotOnEveryLaterUpdate)
{
    // After the update of an edit the paragraph's lines are up to date: a
    // later look for stale lines lays nothing out again, and a later edit
    // elsewhere lays out only its own lines.
    struct Case {
        const char* name;
        int caret;
        std::u16string typed;
        int code;  // run after typing, 0 for none
    };
    const Case cases[] = {
        {"a typed character", 12, u"x", 0},
        {"a split", 12, u"", 26},
        {"a join", 30, u"", 8},
        {"typing undone", 12, u"xxxx ", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(4, "aaaa bbbb cccc dddd eeee ffff"), false);
        const ViewLayout& layout = Show(view, {});
        view.CaretAt(c.caret);
        if (!c.typed.empty()) { ASSERT_TRUE(view.Type(c.typed)); }
        if (c.code != 0) { ASSERT_TRUE(view.Run(c.code)); }
        for (int i = 0; i < layout.LineCount(); ++i)
            EXPECT_TRUE(const_cast<LineBox*>(layout.Line(i))->IsLaidOut(view.display->DrawState())) << i;
        view.facade.events.clear();
        view.display->RefreshStaleLines(view.controller->Caret());
        EXPECT_EQ(layout.LinesLaidOut(), 0);
        EXPECT_EQ(view.facade.Count("invalidate"), 0);
        // A character typed in the last paragraph breaks only its line and
        // the one before it again, whatever was edited before.
        view.CaretAt(100);
        ASSERT_TRUE(view.Type(u"y"));
        EXPECT_LE(layout.LinesLaidOut(), 2);
        view.display->RefreshStaleLines(view.controller->Caret());
        EXPECT_EQ(layout.LinesLaidOut(), 0);
    }
}

TEST_F(ViewLayoutTest, APaintDrawsOnlyTheLinesThatMeetItsArea)
{
    // Ten lines 10 high: line n covers the device's y from 10n to 10n + 10
    // (y downward), its text on the baseline 10n + 8.
    struct Case {
        const char* name;
        std::vector<std::int32_t> area;  // left, top, right, bottom; none: the whole window
        int first, last;  // lines drawn, none when first > last
    };
    const Case cases[] = {
        {"no area", {}, 0, 9},
        {"an empty area", {0, 0, 0, 0}, 0, 9},
        {"a band across three lines", {0, 25, 200, 45}, 2, 4},
        {"exactly one line", {50, 20, 60, 30}, 2, 2},
        {"below every line", {0, 150, 200, 160}, 1, 0},
        {"above the window", {0, -30, 200, -1}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::vector<std::string>(5, "aaaa bbbb cccc dddd eeee ffff"), false);
        const ViewLayout& layout = Show(view, {{5631, 0x123456}});
        ASSERT_EQ(layout.LastVisible(), 9);
        view.facade.calls.clear();
        view.facade.events.clear();
        ASSERT_TRUE(view.display->Paint(c.area.empty() ? nullptr : c.area.data()));
        std::set<int> drawn;
        for (const RecordedDraw& call : view.facade.calls)
            if (call.kind != RecordedDraw::kBox && call.kind != RecordedDraw::kRule) drawn.insert((call.point.y - 8) / 10);
        std::set<int> fills;
        for (const RecordingFacade::Event& e : view.facade.events)
            if (e.what == "fill") fills.insert(e.a.y / 10);
        std::set<int> expected;
        for (int i = c.first; i <= c.last; ++i) expected.insert(i);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(fills, expected);
    }
}

TEST_F(ViewLayoutTest, TheParagraphAfterAHeadingHasNoFirstLineIndent)
{
    // LaTeX sets the first paragraph after a heading without its indent:
    // with margin 20 and first-line indent 30 that paragraph's first line
    // starts at 20, the next paragraph's at 50. So too when the layout
    // starts at that paragraph (the heading not among its lines) and when
    // an edit breaks its lines again.
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
    enum class From { top, paragraph, edit };
    for (From from : {From::top, From::paragraph, From::edit}) {
        SCOPED_TRACE(static_cast<int>(from));
        View view({"Heading", words, words}, false);
        view.file.PartAt(0)->Context()->SetParagraphTag(TagRef::Make(nullptr, 1, EditContext::kTagSection));
        Show(view, {{kLeftMargin, 20}, {kFirstIndent, 30}, {kOtherIndent, 10}}, 1000);
        if (from != From::top) view.CaretAt(8);
        if (from == From::paragraph) {
            view.display->ShowFrom(ViewExtent{1000, 0, 200}, view.controller->Caret(), false, true, true);
            ASSERT_EQ(view.display->Layout()->Line(0)->Paragraph(), view.file.PartAt(1));
        }
        if (from == From::edit) { ASSERT_TRUE(view.Type(u"x")); }
        std::map<int, std::int32_t> firstOffset;
        for (const LineShape& line : Shapes(view)) firstOffset.emplace(line.paragraph, line.offset);
        EXPECT_EQ(firstOffset[1], 20);
        EXPECT_EQ(firstOffset[2], 50);
    }
}

TEST_F(ViewLayoutTest, AParagraphOpenedWithNoIndentHasNoFirstLineIndent)
{
    // Left margin 20, first-line indent 30, other lines 10: a first line
    // starts at 50, later ones at 30; after \noindent the first starts at
    // the margin, as TeX sets it. Edits that add or remove the \noindent
    // give what a full layout of the new text gives.
    text_test::TextNames names;
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
    struct Case {
        const char* name;
        std::string text;
        int code;  // run at the paragraph's start, 0 for none
        std::int32_t first;
    };
    const Case cases[] = {
        {"an indented paragraph", words, 0, 50},
        {"opened with \\noindent", "\\noindent " + words, 0, 20},
        {"its \\noindent deleted", "\\noindent " + words, 6, 50},
        {"\\noindent later in the paragraph", "aaaa \\noindent " + words, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"zzzz", c.text, "zzzz"}, false);
        const ViewLayout& layout = Show(view, {{kLeftMargin, 20}, {kFirstIndent, 30}, {kOtherIndent, 10}}, 1000);
        if (c.code != 0) {
            view.CaretAt(5);
            ASSERT_TRUE(view.Run(c.code));
        }
        ASSERT_GE(layout.LineCount(), 4);
        EXPECT_EQ(layout.Line(1)->Offset(), c.first) << view.file.Text(1);
        EXPECT_EQ(layout.Line(2)->Offset(), 30);
        const std::vector<LineShape> updated = Shapes(view);
        view.CaretAt(0);
        view.display->ShowFrom(ViewExtent{1000, 0, 200}, view.controller->Caret(), false, true, true);
        EXPECT_EQ(updated, Shapes(view));
    }
}

TEST_F(ViewLayoutTest, IdleStepsBringEveryCachedLineUpToDateInSlices)
{
    // 40 paragraphs of two lines, the window (ten lines) scrolled so that
    // paragraphs 0 to 35 are cached, the window at paragraph 20. Wider
    // characters (as after a zoom) make every paragraph three lines; the
    // records of every paragraph went with them.
    View view(std::vector<std::string>(40, "aaaa bbbb cccc dddd eeee ffff"), false);
    ScrollIntoTheMiddle(view);
    ViewLayout& layout = *view.display->Layout();
    ASSERT_EQ(layout.Line(0)->Paragraph(), view.file.PartAt(0));
    const ParagraphPart* window = layout.Line(layout.FirstVisible())->Paragraph();
    ASSERT_EQ(window, view.file.PartAt(20));
    EXPECT_FALSE(view.controller->LayoutIdlePending());
    view.facade.charWidth = 15;
    for (int p = 0; p < view.file.PartCount(); ++p) view.file.PartAt(p)->Context()->InvalidateLayout(FixedMetricsDevice::kKey);
    ASSERT_TRUE(view.controller->LayoutIdlePending());
    // The idle request's step starts with the window, which is repainted.
    view.facade.events.clear();
    ASSERT_TRUE(view.Run(57));
    EXPECT_GT(layout.LinesLaidOut(), 0);
    EXPECT_EQ(view.facade.Count("invalidate"), 1);
    for (int i = layout.FirstVisible(); i <= layout.LastVisible(); ++i)
        EXPECT_TRUE(const_cast<LineBox*>(layout.Line(i))->IsLaidOut(view.display->DrawState())) << i;
    // Later steps, in slices of about ten lines, leave the window alone.
    int steps = 0;
    view.facade.events.clear();
    while (view.display->IdlePending()) {
        ASSERT_LT(++steps, 100);
        view.display->Reconcile(view.controller->Caret(), 10);
        EXPECT_GT(layout.LinesLaidOut(), 0);
        EXPECT_LE(layout.LinesLaidOut(), 12);
        EXPECT_EQ(layout.Line(layout.FirstVisible())->Paragraph(), window);
    }
    EXPECT_GT(steps, 3);
    EXPECT_EQ(view.facade.Count("invalidate"), 0);
    // Every cached line, and so the height of them all, is what a full
    // layout of the same paragraphs gives.
    const std::vector<LineShape> idle = Shapes(view);
    std::int32_t idleHeight = 0;
    for (int i = 0; i < layout.LineCount(); ++i) idleHeight += layout.Line(i)->SizeAlong(false);
    view.CaretAt(0);
    view.display->ShowFrom(ViewExtent{5000, 0, 200}, view.controller->Caret(), false, true, true);
    std::vector<LineShape> full = Shapes(view);
    ASSERT_GE(full.size(), idle.size());
    std::int32_t fullHeight = 0;
    for (std::size_t i = 0; i < idle.size(); ++i) fullHeight += view.display->Layout()->Line(static_cast<int>(i))->SizeAlong(false);
    full.resize(idle.size());
    EXPECT_EQ(idle, full);
    EXPECT_EQ(idleHeight, fullHeight);
    EXPECT_EQ(idle.back().paragraph, 35);
}

TEST_F(ViewLayoutTest, AfterAnUpdateInPlaceTheNextOneMeasuresTheWindowDownToIt)
{
    // A character typed into the third paragraph repaints its line in
    // place (the dirty limit). The first paragraph then goes out of date;
    // the next edit lays it out again with its own line, but never a
    // paragraph below the limit.
    View view(std::vector<std::string>(5, "aaaa bbbb cccc dddd eeee ffff"), false);
    const ViewLayout& layout = Show(view, {});
    view.CaretAt(62);
    ASSERT_TRUE(view.Type(u"x"));
    ASSERT_TRUE(layout.IsDirty());
    ASSERT_GE(layout.DirtyLimit(), 2);
    ASSERT_LT(layout.DirtyLimit(), 6);
    struct Case {
        const char* name;
        int stale;  // paragraph made stale
        int made;  // lines laid out by the next character typed
    };
    const Case cases[] = {
        {"above the limit", 0, 3},
        {"below the limit", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(layout.IsDirty());
        view.file.PartAt(c.stale)->Context()->InvalidateLayout(FixedMetricsDevice::kKey);
        ASSERT_TRUE(view.Type(u"x"));
        EXPECT_EQ(layout.LinesLaidOut(), c.made);
    }
}

TEST_F(ViewLayoutTest, APageBreakIsMarkedAndEndsAPrintedPage)
{
    // "\pagebreak" and "\newpage" in a paragraph: the window marks the
    // line that holds one with a rule across its width at the line's
    // bottom; a printed page may hide the mark, or end with that line.
    text_test::TextNames names;
    struct Case {
        const char* name;
        std::string text;
        bool hide, stop;
        std::vector<int> marked;  // lines marked
        int lastVisible;
    };
    const Case cases[] = {
        {"no break", "aaaa bbbb", false, false, {}, 3},
        {"\\newpage", "aaaa \\newpage bbbb cccc dddd eeee ffff gggg", false, false, {1}, 4},
        {"\\pagebreak", "aaaa bbbb cccc dddd eeee ffff \\pagebreak gggg", false, false, {2}, 5},
        {"marks hidden", "aaaa \\newpage bbbb cccc dddd eeee ffff gggg", true, false, {}, 4},
        {"a page that ends at the break", "aaaa \\newpage bbbb cccc dddd eeee ffff gggg", false, true, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"zzzz", c.text, "zzzz", "zzzz"}, false);
        RenderOptions options;
        options.hideBreakMarks = c.hide;
        options.stopAtBreak = c.stop;
        view.display->SetRenderOptions(&options);
        const ViewLayout& layout = Show(view, {});
        EXPECT_EQ(layout.LastVisible(), c.lastVisible);
        std::vector<int> marked;
        for (int i = 0; i <= layout.LastVisible(); ++i)
            if (layout.Line(i)->HasBreakMark()) marked.push_back(i);
        EXPECT_EQ(marked, c.hide ? std::vector<int>{1} : c.marked);
        view.facade.calls.clear();
        ASSERT_TRUE(view.display->Paint(nullptr));
        std::vector<int> ruled;
        for (const RecordedDraw& call : view.facade.calls) {
            if (call.kind != RecordedDraw::kRule) continue;
            EXPECT_EQ(call.extent.width, 200);
            // The rule's bottom on the bottom of a line 10 high.
            EXPECT_EQ(call.point.y % 10, 0);
            ruled.push_back(call.point.y / 10 - 1);
        }
        EXPECT_EQ(ruled, c.hide ? std::vector<int>{} : c.marked);
    }
}

TEST_F(ViewLayoutTest, AnIdleStepDropsTheLinesOfAParagraphThatWent)
{
    View view({"aaaa", "", "bbbb"}, false);
    const ViewLayout& layout = Show(view, {});
    ASSERT_EQ(layout.LineCount(), 3);
    const ParagraphPart* last = view.file.PartAt(2);
    ASSERT_TRUE(view.file.DropPartIfEmpty(0, view.file.PartAt(1)));
    ASSERT_TRUE(view.display->IdlePending());
    view.display->Reconcile(view.controller->Caret());
    EXPECT_FALSE(view.display->IdlePending());
    ASSERT_EQ(layout.LineCount(), 2);
    EXPECT_EQ(layout.Line(1)->Paragraph(), last);
}
