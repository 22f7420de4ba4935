// Long random sequences of requests through the executor (a fixed seed):
// nothing crashes, the caret always names a part of the document, every
// paragraph still writes, and when no paragraph was split or joined the
// whole sequence undoes to the original bytes.
#include <gtest/gtest.h>

#include <random>

#include "EditingFixture.h"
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
    ASSERT_TRUE(view.Run(41));
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    for (int step = 0; step < 300; ++step) {
        const int pick = static_cast<int>(random() % (structural ? 14 : 12));
        switch (pick) {
        case 0: view.Type(u"q"); break;
        case 1: view.Type(u"xy z"); break;
        case 2: view.Run(8); break;
        case 3: view.Run(random() % 2 ? 31 : 32); break;
        case 4: view.RunInt(39, random() % 2 ? 2 : 1); break;
        case 5: view.Run(3); break;
        case 6: view.Run(18); break;
        case 7: view.RunInt(30, 2); break;
        case 8: view.Run(12); break;
        case 9: view.RunInt(12, EditController::kRedo); break;
        case 10: view.Run(41); break;
        case 11: view.RunInt(67, random() % 2 ? 1 : 2); break;
        case 12: view.Run(26); break;
        default: view.Run(6); break;
        }
        ASSERT_TRUE(CaretInDocument(view)) << "step " << step;
        ASSERT_GE(view.file.PartCount(), 1);
        view.file.AllText();
    }
    if (!structural) {
        // Within the paragraphs every edit is recorded: undo takes the
        // document back to where it began.
        for (int guard = 0; guard < 2000 && view.Run(12); ++guard) {}
        EXPECT_EQ(view.file.AllText(), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditingSequenceTest, ::testing::Range(1, 9));

}  // namespace
