// The mouse through the executor: a press inside the range starts a drag
// that moves (or with control copies) the range to where the button comes
// up, in one undoable step; a drop inside the range moves nothing; a double
// click selects the word under the pointer; the right button keeps a range
// it is pressed in; a lost button ends every drag; focus shows and hides
// the caret.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

class MouseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    // Characters are 10 wide and lines 10 high: y -5 is the first line,
    // -15 the second.
    static bool Mouse(View& view, std::int32_t event, std::int32_t x, std::int32_t y, EngineRequest* out = nullptr)
    {
        EngineRequest request(40, nullptr);
        request.SetWord(1, static_cast<std::uint32_t>(x));
        request.SetWord(2, static_cast<std::uint32_t>(y));
        request.SetInteger(3, event);
        const bool done = view.Run(request);
        if (out) *out = request;
        return done;
    }
    static void Painted(View& view)
    {
        EngineRequest paint(46, nullptr);
        view.Run(paint);
    }
};

TEST_F(MouseTest, DraggingTheRangeMovesItInOneUndoableStep)
{
    View view({"alpha beta gamma"});
    Painted(view);
    view.Select(6, 4);
    ASSERT_EQ(view.Selected(), "beta");
    const int records = view.file.UndoCount();
    // Pressed in "beta", moved, released at the end of the line.
    ASSERT_TRUE(Mouse(view, 0x102, 75, -5));
    EXPECT_NE(view.controller->State() & EditController::kRangeDrag, 0u);
    EXPECT_EQ(view.controller->RangeState(), 1);
    ASSERT_TRUE(Mouse(view, 0x101, 120, -5));
    // While the drag runs, edits wait.
    EXPECT_FALSE(view.Type(u"x"));
    EngineRequest up(40, nullptr);
    ASSERT_TRUE(Mouse(view, 0x104, 160, -5, &up));
    EXPECT_EQ(up.Code(), 120);
    EXPECT_EQ(view.controller->State() & EditController::kRangeDrag, 0u);
    const std::string moved = view.file.AllText();
    EXPECT_NE(moved.find("gammabeta"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("beta"), moved.rfind("beta")) << moved;
    // The moved text is the new range.
    EXPECT_EQ(view.Selected(), "beta");
    EXPECT_EQ(view.file.UndoCount(), records + 1);
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "alpha beta gamma");
}

TEST_F(MouseTest, ControlCopiesTheRangeAndADropIntoAnotherPartIsUndoneWhole)
{
    View view({"alpha beta", "gamma"});
    Painted(view);
    view.Select(0, 5);
    ASSERT_TRUE(Mouse(view, 0x102, 25, -5));
    ASSERT_TRUE(Mouse(view, 0x101, 20, -15));
    // Released with control in "ga|mma".
    ASSERT_TRUE(Mouse(view, 0x104 | 0x2000, 20, -15));
    EXPECT_EQ(view.file.AllText(), "alpha beta\ngaalphamma");
    EXPECT_EQ(view.Selected(), "alpha");
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "alpha beta\ngamma");

    // Moved into the other part: both parts come back with one undo.
    view.Select(6, 4);
    ASSERT_TRUE(Mouse(view, 0x102, 75, -5));
    ASSERT_TRUE(Mouse(view, 0x104, 50, -15));
    EXPECT_EQ(view.file.Text(1), "gammabeta");
    EXPECT_EQ(view.file.Text(0).find("beta"), std::string::npos);
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "alpha beta\ngamma");
}

TEST_F(MouseTest, ADropInsideTheRangeOrWithoutOneMovesNothing)
{
    View view({"alpha beta gamma"});
    Painted(view);
    view.Select(6, 4);
    ASSERT_TRUE(Mouse(view, 0x102, 75, -5));
    ASSERT_TRUE(Mouse(view, 0x104, 85, -5));
    EXPECT_EQ(view.file.AllText(), "alpha beta gamma");
    // The click placed the caret; the range is gone.
    EXPECT_EQ(view.controller->RangeState(), 0);
    EXPECT_EQ(view.file.UndoCount(), 0);
    // Request 16 needs a range and a drop mark, and a mode.
    EngineRequest drop(16, nullptr);
    drop.SetInteger(0, 1);
    EXPECT_FALSE(view.Run(drop));
    view.Select(0, 3);
    EngineRequest none(16, nullptr);
    none.SetInteger(0, 0);
    EXPECT_FALSE(view.Run(none));
    EXPECT_EQ(view.file.AllText(), "alpha beta gamma");
}

TEST_F(MouseTest, ADoubleClickSelectsTheWordUnderThePointer)
{
    View view({"alpha beta gamma"});
    Painted(view);
    ASSERT_TRUE(Mouse(view, 0x108, 75, -5));
    EXPECT_EQ(view.controller->RangeState(), 1);
    EXPECT_EQ(view.Selected(), "beta");
    ASSERT_TRUE(Mouse(view, 0x104, 75, -5));
    EXPECT_EQ(view.Selected(), "beta");
}

TEST_F(MouseTest, TheRightButtonKeepsARangeItIsPressedIn)
{
    View view({"alpha beta gamma"});
    Painted(view);
    view.Select(6, 4);
    ASSERT_TRUE(Mouse(view, 0x202, 75, -5));
    EXPECT_EQ(view.Selected(), "beta");
    EngineRequest up(40, nullptr);
    ASSERT_TRUE(Mouse(view, 0x204, 75, -5, &up));
    std::int32_t result = 0;
    EXPECT_TRUE(up.GetInteger(4, result));
    EXPECT_EQ(result, 2);
    // Outside the range the caret goes to the point.
    ASSERT_TRUE(Mouse(view, 0x202, 25, -5));
    EXPECT_EQ(view.controller->RangeState(), 0);
    ASSERT_TRUE(Mouse(view, 0x204, 25, -5));

    // With right-button dragging a drag over a range starts an outside drag.
    view.controller->SetMouseOptions(true, true);
    view.Select(6, 4);
    ASSERT_TRUE(Mouse(view, 0x202, 75, -5));
    EngineRequest drag(40, nullptr);
    ASSERT_TRUE(Mouse(view, 0x201, 90, -5, &drag));
    result = 0;
    drag.GetInteger(4, result);
    EXPECT_EQ(result, 0x200000);
}

TEST_F(MouseTest, ALostButtonEndsADrag)
{
    View view({"alpha beta gamma"});
    Painted(view);
    view.Select(6, 4);
    ASSERT_TRUE(Mouse(view, 0x102, 75, -5));
    ASSERT_NE(view.controller->State() & EditController::kRangeDrag, 0u);
    ASSERT_TRUE(Mouse(view, 1280, 0, 0));
    EXPECT_EQ(view.controller->State() & ~EditController::kOwnFilter, 0u);
    // Edits run again, and a drag without a held button does nothing.
    EXPECT_FALSE(Mouse(view, 0x101, 120, -5));
    ASSERT_TRUE(view.Type(u"x"));
    EXPECT_EQ(view.file.AllText(), "alpha x gamma");
}

TEST_F(MouseTest, FocusShowsAndHidesTheCaret)
{
    View view({"alpha"});
    view.controller->OnSetFocus(false, false);
    EXPECT_TRUE(view.controller->CaretShown());
    view.controller->OnKillFocus(0);
    EXPECT_FALSE(view.controller->CaretShown());
    EXPECT_EQ(view.controller->DisplayFlags() & 3, 0);
    // Typing while the view has no focus shows no caret.
    ASSERT_TRUE(view.Type(u"s"));
    EXPECT_FALSE(view.controller->CaretShown());
    view.controller->OnSetFocus(false, false);
    EXPECT_TRUE(view.controller->CaretShown());
}

}  // namespace
