// Long random sequences of requests through the executor (a fixed seed):
// nothing crashes, the caret always names a part of the document, every
// paragraph still writes, and when no paragraph was split or joined the
// whole sequence undoes to the original bytes.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "EditingFixture.h"
#include "RequestCodes.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

class EditingSequenceTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
};

bool CaretInDocument(View& view)
{
    for (int i = 0; i < view.file.PartCount(); ++i)
        if (view.controller->Caret().Part() == view.file.PartAt(i)) return true;
    return false;
}

TEST_P(EditingSequenceTest, RandomEditsStayConsistent)
{
    const bool structural = GetParam() % 2 == 1;
    View view({"alpha beta gamma", "delta epsilon", "zeta eta theta iota"});
    const std::string original = view.file.AllText();
    // The clipboard starts with text of two parts.
    view.Select(12, 8);
    ASSERT_TRUE(view.Run(req::ReqCopy));
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    // The steps a sequence draws from; the last two (a split and a delete
    // that can join paragraphs) are drawn only by the structural seeds.
    const std::function<void()> steps[] = {
        [&] { view.Type(u"q"); },
        [&] { view.Type(u"xy z"); },
        [&] { view.Run(req::ReqDeleteLeft); },
        [&] { view.Run(random() % 2 ? req::ReqMoveRight : req::ReqMoveLeft); },
        [&] { view.RunInt(req::ReqExtend, random() % 2 ? req::caret::kRight : req::caret::kLeft); },
        [&] { view.Run(req::ReqCut); },
        [&] { view.Run(req::ReqPaste); },
        [&] { view.RunInt(req::ReqSetMathMode, 2); },
        [&] { view.Run(req::ReqUndo); },
        [&] { view.RunInt(req::ReqUndo, EditController::kRedo); },
        [&] { view.Run(req::ReqCopy); },
        [&] { view.RunInt(req::ReqDocumentEdge, random() % 2 ? 1 : 2); },
        [&] { view.Run(req::ReqSplit); },
        [&] { view.Run(req::ReqDeleteRight); },
    };
    for (int step = 0; step < 300; ++step) {
        steps[random() % (structural ? 14 : 12)]();
        ASSERT_TRUE(CaretInDocument(view)) << "step " << step;
        ASSERT_GE(view.file.PartCount(), 1);
        view.file.AllText();
    }
    if (!structural) {
        // Within the paragraphs every edit is recorded: undo takes the
        // document back to where it began.
        for (int guard = 0; guard < 2000 && view.Run(req::ReqUndo); ++guard) {}
        EXPECT_EQ(view.file.AllText(), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditingSequenceTest, ::testing::Range(1, 9));

}  // namespace
