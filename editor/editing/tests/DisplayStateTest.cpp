// The caret and the range highlight through the executor: the caret is
// hidden while a request runs and shown again where it went, the highlight
// covers exactly the range (its changes are inverted as the range grows and
// shrinks), boxes of positions and ranges on the laid-out lines, showing a
// far region, moving to a location text, the caret's own request filter and
// the pointer feedback after a request.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;

class DisplayStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    // The caret's x as last shown.
    static std::int32_t ShownX(View& view)
    {
        const RecordingFacade::Event* show = view.facade.Last("show");
        return show ? show->a.x : -1;
    }
};

TEST_F(DisplayStateTest, TheCaretIsHiddenWhileARequestRunsAndShownWhereItWent)
{
    View view({"alpha beta"});
    ASSERT_TRUE(view.controller->SetDisplayState(2, true));
    EXPECT_TRUE(view.controller->CaretShown());
    EXPECT_EQ(ShownX(view), 0);
    const int hides = view.facade.Count("hide");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(view.Run(31));
    EXPECT_EQ(view.facade.Count("hide"), hides + 3);
    EXPECT_EQ(ShownX(view), 30);
    // Typing moves it behind the new characters.
    ASSERT_TRUE(view.Type(u"xy"));
    EXPECT_EQ(ShownX(view), 50);
    // Hidden stays hidden.
    ASSERT_TRUE(view.controller->SetDisplayState(0, false));
    EXPECT_FALSE(view.controller->CaretShown());
    const int shows = view.facade.Count("show");
    ASSERT_TRUE(view.Run(31));
    EXPECT_EQ(view.facade.Count("show"), shows);
}

TEST_F(DisplayStateTest, TheHighlightCoversExactlyTheRangeAsItGrowsAndShrinks)
{
    View view({"alpha beta gamma"});
    view.controller->SetDisplayState(2, true);
    view.Select(2, 5);
    ASSERT_EQ(view.controller->RangeState(), 1);
    EXPECT_FALSE(view.controller->CaretShown());
    auto highlight = view.facade.Highlight();
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight.begin()->second, (Spans{{20, 70}}));
    // Shrinking by two stops back.
    view.RunInt(39, 1);
    view.RunInt(39, 1);
    highlight = view.facade.Highlight();
    EXPECT_EQ(highlight.begin()->second, (Spans{{20, 50}}));
    // Back onto the caret: no highlight, the caret again.
    for (int i = 0; i < 3; ++i) view.RunInt(39, 1);
    EXPECT_EQ(view.controller->RangeState(), 0);
    EXPECT_TRUE(view.facade.Highlight().empty());
    EXPECT_TRUE(view.controller->CaretShown());
    EXPECT_EQ(ShownX(view), 20);

    // A caret move collapses a range and removes its highlight.
    view.Select(0, 4);
    EXPECT_FALSE(view.facade.Highlight().empty());
    ASSERT_TRUE(view.Run(31));
    EXPECT_TRUE(view.facade.Highlight().empty());
    EXPECT_EQ(ShownX(view), 40);
}

TEST_F(DisplayStateTest, AHighlightOverTwoPartsCoversTheEndOfOneLineAndTheStartOfTheNext)
{
    View view({"alpha", "beta"});
    view.controller->SetDisplayState(2, true);
    // From "al|pha" to "be|ta".
    view.Select(2, 6);
    ASSERT_EQ(view.controller->RangeState(), 2);
    const auto highlight = view.facade.Highlight();
    ASSERT_EQ(highlight.size(), 2u);
    // The lines' tops on the device, whose y grows downward: the first
    // line's is 0, the second's below it.
    EXPECT_EQ(highlight.at(0), (Spans{{20, 50}}));
    EXPECT_GT(highlight.rbegin()->first, 0);
    EXPECT_EQ(highlight.rbegin()->second, (Spans{{0, 20}}));
    // Deleting the range removes the highlight and shows the caret.
    ASSERT_TRUE(view.Run(8));
    EXPECT_EQ(view.file.AllText(), "alta");
    EXPECT_TRUE(view.facade.Highlight().empty());
    DrawPoint point;
    DrawExtent box;
    ASSERT_TRUE(view.display->PositionBox(view.controller->Caret(), point, box));
    EXPECT_EQ(point.x, 20);
    EXPECT_EQ(ShownX(view), 20);
    // The caret stands where the parts met: typing goes in there.
    ASSERT_TRUE(view.Type(u"X"));
    EXPECT_EQ(view.file.AllText(), "alXta");
}

TEST_F(DisplayStateTest, BoxesOfPositionsAndRanges)
{
    View view({"alpha beta"});
    view.CaretAt(3);
    DrawPoint point;
    DrawExtent box;
    ASSERT_TRUE(view.display->PositionBox(view.controller->Caret(), point, box));
    EXPECT_EQ(point.x, 30);
    EXPECT_GT(box.height, 0);
    EditPosition from(view.controller->Caret());
    view.CaretAt(7);
    ASSERT_TRUE(view.display->RangeBox(view.controller->Caret(), from, point, box));
    EXPECT_EQ(point.x, 30);
    EXPECT_EQ(box.width, 40);
    // Without a layout nothing is measured.
    View bare({"alpha"}, false);
    EXPECT_FALSE(bare.display->PositionBox(bare.controller->Caret(), point, box));
}

TEST_F(DisplayStateTest, GoingToAFarPartShowsItsRegionAndLocationsComeBack)
{
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 60; ++i) paragraphs.push_back("paragraph " + std::to_string(i));
    View view(paragraphs);
    EngineRequest go(52, nullptr);
    go.SetInteger(0, 0);
    go.SetWord(1, 50);
    ASSERT_TRUE(view.Run(go));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(49));
    EXPECT_TRUE(view.display->IsInLayout(view.controller->Caret()));

    // A location text brings a new position back to the same place.
    view.Run(31);
    const TextString location = view.controller->Caret().WriteLocation();
    EditPosition moved(view.controller->Caret());
    ASSERT_TRUE(view.display->MoveToLocation(moved, location.c_str(), nullptr));
    EXPECT_TRUE(moved.Equals(&view.controller->Caret()));
    ASSERT_TRUE(view.display->MoveToLocation(moved, "", nullptr));
    EXPECT_EQ(moved.Part(), view.file.PartAt(0));
    EXPECT_FALSE(view.display->MoveToLocation(moved, "no such place", nullptr));
}

TEST_F(DisplayStateTest, ShowRangeHighlightsAndHidingDropsTheRange)
{
    View view({"alpha beta"});
    view.Select(0, 3);
    // Nothing shown yet; code 65 shows the highlight.
    EXPECT_TRUE(view.facade.Highlight().empty());
    ASSERT_TRUE(view.RunInt(65, 1));
    EXPECT_EQ(view.facade.Highlight().begin()->second, (Spans{{0, 30}}));
    ASSERT_TRUE(view.RunInt(65, 0));
    EXPECT_TRUE(view.facade.Highlight().empty());
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Without a range there is nothing to show.
    EXPECT_FALSE(view.RunInt(65, 1));
}

TEST_F(DisplayStateTest, TheCaretsFilterPassesRequestsItDoesNotTake)
{
    View view({"alpha"});
    view.controller->SetState(view.controller->State() | EditController::kOwnFilter);
    view.CaretAt(5);
    ASSERT_TRUE(view.Type(u"s"));
    EXPECT_EQ(view.file.AllText(), "alphas");
}

TEST_F(DisplayStateTest, ThePointerFeedbackAsksForTheShapeAfterAChange)
{
    View view({"alpha"});
    view.RunInt(46, 0);
    // The pointer over the first line.
    view.facade.pointer = DrawPoint{15, -5};
    const int before = view.facade.shapeQueries;
    view.CaretAt(5);
    ASSERT_TRUE(view.Type(u"s"));
    EXPECT_GT(view.facade.shapeQueries, before);
    // Outside the view nothing is asked.
    view.facade.pointer = DrawPoint{-50, 50};
    const int outside = view.facade.shapeQueries;
    ASSERT_TRUE(view.Type(u"t"));
    EXPECT_EQ(view.facade.shapeQueries, outside);
}

}  // namespace
