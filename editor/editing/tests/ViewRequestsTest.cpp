// The view's own requests through the executor: scrolling by line, page and
// thumb, paging the caret, and the mouse placing the caret and dragging a
// range over the laid-out lines.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "TextNodeMakers.h"
#include "ViewLayout.h"

using namespace editing_test;

namespace {

class ViewRequestsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    // 30 one-line paragraphs in a view 5 lines high (lines are 10 deep).
    ViewRequestsTest() : view(Paragraphs(), false)
    {
        view.controller->Attach(&view.device.facade, ViewExtent{50, 0, 400});
        view.Run(46);
    }
    static std::vector<std::string> Paragraphs()
    {
        std::vector<std::string> paragraphs;
        for (int i = 0; i < 30; ++i) paragraphs.push_back("line" + std::to_string(i) + " words");
        return paragraphs;
    }
    bool Scroll(std::int32_t action, std::int32_t position = 0)
    {
        EngineRequest request(59, nullptr);
        request.SetInteger(0, 1);
        request.SetInteger(1, action);
        request.SetInteger(2, position);
        return view.Run(request);
    }
    bool Mouse(std::int32_t event, std::int32_t x, std::int32_t y)
    {
        EngineRequest request(40, nullptr);
        request.SetWord(1, static_cast<std::uint32_t>(x));
        request.SetWord(2, static_cast<std::uint32_t>(y));
        request.SetInteger(3, event);
        return view.Run(request);
    }
    int CaretPart()
    {
        for (int i = 0; i < view.file.PartCount(); ++i)
            if (view.controller->Caret().Part() == view.file.PartAt(i)) return i;
        return -1;
    }
    ViewLayout* layout() { return view.display->Layout(); }

    View view;
};

TEST_F(ViewRequestsTest, LinesAndPagesScrollAndTheCaretFollowsIntoView)
{
    ASSERT_NE(layout(), nullptr);
    EXPECT_EQ(layout()->FirstVisible(), 0);
    const int visible = layout()->LastVisible() - layout()->FirstVisible();
    ASSERT_TRUE(Scroll(1));
    EXPECT_EQ(layout()->FirstVisible(), 1);
    // The caret left the view with the first line and moved into it.
    EXPECT_EQ(CaretPart(), 1);
    ASSERT_TRUE(Scroll(10));  // page down
    EXPECT_EQ(layout()->FirstVisible(), 1 + visible);
    ASSERT_TRUE(Scroll(0));
    EXPECT_EQ(layout()->FirstVisible(), visible);
    // Paging moves the caret with the view.
    EngineRequest page(106, nullptr);
    page.SetInteger(0, 1);
    page.SetInteger(1, 0);
    EXPECT_TRUE(view.Run(page));
    EXPECT_GE(CaretPart(), layout()->FirstVisible());
}

TEST_F(ViewRequestsTest, TheThumbScrollsToItsShareOfTheLinesAndTheEndTakesTheCaretThere)
{
    // One line per paragraph, five lines in the window; paragraphs outside
    // the cached lines count five lines each in the scroll measures. A
    // position within the cache scrolls to its line; elsewhere the window
    // is filled again from the estimated paragraph.
    struct Case {
        int position;
        int paragraphsBefore;
        int firstVisible;
    };
    ASSERT_EQ(layout()->LineCount(), 5);
    for (const Case& c : {Case{3, 0, 3}, Case{64, 4 + (64 - 5) / 5 + 1, 0}, Case{20, 4, 0}, Case{22, 4, 2}}) {
        SCOPED_TRACE(c.position);
        int first = 0, last = 0, count = 0;
        view.display->LineSpan(first, last, count);
        const std::int32_t thumb = (c.position * 0x7fff + count - 2) / (count - 1);
        ASSERT_TRUE(Scroll(4, thumb));
        EXPECT_EQ(layout()->ParagraphsBefore(), c.paragraphsBefore);
        EXPECT_EQ(layout()->FirstVisible(), c.firstVisible);
        EXPECT_EQ(layout()->ParagraphsBefore() + layout()->LineCount() + layout()->ParagraphsAfter(), 30);
    }
    ASSERT_TRUE(Scroll(4, 0x7fff));
    EXPECT_EQ(CaretPart(), 29);
}

TEST_F(ViewRequestsTest, TheMousePlacesTheCaretAndDragsARange)
{
    // Characters are 10 wide: x 25 lies in the third character of line 2.
    ASSERT_TRUE(Mouse(0x102, 25, -15));
    EXPECT_EQ(CaretPart(), 1);
    EXPECT_EQ(view.controller->RangeState(), 0);
    ASSERT_TRUE(Mouse(0x101, 25, -35));
    EXPECT_EQ(view.controller->RangeState(), 2);
    EXPECT_TRUE(Mouse(0x104, 25, -35));
    // A drag without the button held does nothing.
    EXPECT_FALSE(Mouse(0x101, 5, -5));
    // Typing replaces a range within one part.
    ASSERT_TRUE(Mouse(0x102, 5, -5));
    ASSERT_TRUE(Mouse(0x101, 35, -5));
    EXPECT_EQ(view.controller->RangeState(), 1);
    ASSERT_TRUE(view.Type(u"X"));
    EXPECT_NE(view.file.Text(0), "line0 words");
    // Below the lines lies the end of the document.
    ASSERT_TRUE(Mouse(0x102, 5, -400));
    EXPECT_EQ(CaretPart(), 29);
}

TEST_F(ViewRequestsTest, TheMouseDoesNothingBeforeTheFirstPaint)
{
    View fresh({"ab"}, false);
    fresh.controller->Attach(&fresh.device.facade, ViewExtent{50, 0, 400});
    EngineRequest press(40, nullptr);
    press.SetWord(1, 5);
    press.SetWord(2, static_cast<std::uint32_t>(-5));
    press.SetInteger(3, 0x102);
    EXPECT_FALSE(fresh.Run(press));
}

}  // namespace
