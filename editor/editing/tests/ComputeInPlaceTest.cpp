// Computation in place through the executor with an in-process integer
// engine behind the engine manager: the selected mathematics is evaluated
// and the result written after it (or in its place), undone like an edit;
// the engine's need words become a request to the view; without an engine
// nothing changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "ComputeOperations.h"
#include "EditingFixture.h"
#include "EngineManager.h"
#include "IntegerEngine.h"
#include "PositionRunners.h"
#include "TextNodeMakers.h"

using namespace editing_test;

namespace {

class ComputeInPlaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    void SetUp() override
    {
        auto made = std::make_unique<IntegerEngine>();
        engine = made.get();
        EngineManager::Instance().StartEngine(1, std::move(made));
    }
    void TearDown() override { EngineManager::Instance().Stop(); }
    static bool Compute(View& view, std::int32_t code, std::int32_t id, std::int32_t replace = 0)
    {
        EngineRequest request(code, nullptr);
        request.SetInteger(4, id);
        if (replace) request.SetInteger(8, replace);
        return view.Run(request);
    }
    IntegerEngine* engine = nullptr;
};

TEST_F(ComputeInPlaceTest, TheResultFollowsTheSelectionAndIsUndoneLikeAnEdit)
{
    View view({"6*7"});
    view.Select(0, 3);
    ASSERT_TRUE(Compute(view, 128, compute::kEvaluate));
    EXPECT_EQ(engine->evaluations, 1);
    // At text level the answer comes as a formula of its own.
    EXPECT_EQ(view.file.AllText(), "6*7$=42$");
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "6*7");
}

TEST_F(ComputeInPlaceTest, ReplacingPutsTheResultInPlaceOfTheSelection)
{
    View view({"2+3"});
    view.Select(0, 3);
    ASSERT_TRUE(Compute(view, 128, compute::kEvaluate, 1));
    EXPECT_EQ(view.file.AllText(), "$5$");
}

TEST_F(ComputeInPlaceTest, AnEngineErrorOrNoEngineChangesNothing)
{
    View view({"7/0"});
    view.Select(0, 3);
    EXPECT_FALSE(Compute(view, 128, compute::kEvaluate));
    EXPECT_EQ(view.file.AllText(), "7/0");
    EXPECT_TRUE(EngineManager::Instance().ErrorState());
    EngineManager::Instance().Stop();
    view.Select(0, 3);
    EXPECT_FALSE(Compute(view, 128, compute::kEvaluate));
    EXPECT_EQ(view.file.AllText(), "7/0");
    // Only the request that needs no engine is taken without one.
    EngineRequest without(126, nullptr);
    without.SetInteger(4, compute::kComputeWithoutEngine);
    without.SetInteger(0, 1);
    EXPECT_TRUE(view.Run(without));
    EXPECT_EQ(view.file.AllText(), "7/0");
}

// An engine whose every reply is an operator without its operand.
class UnreadableEngine : public IntegerEngine {
public:
    bool EvaluateRaw(ByteBuffer& text, bool) override
    {
        text = ByteBuffer("/x");
        return true;
    }
};

// A reply that cannot be read is the running engine's alert (by its reply
// reader) and no change to the document.
TEST_F(ComputeInPlaceTest, AnUnreadableReplyShowsTheEnginesAlertAndChangesNothing)
{
    struct Case {
        int kind;
        unsigned alert;
    };
    for (const Case& c : {Case{1, 5304u}, Case{4, 5305u}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(EngineManager::Instance().StartEngine(c.kind, std::make_unique<UnreadableEngine>()));
        View view({"$2+3$"});
        view.Select(0, 200);
        EXPECT_FALSE(Compute(view, 128, compute::kEvaluate));
        EXPECT_EQ(view.file.AllText(), "$2+3$");
        const auto& seen = view.alerts.alerts;
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& alert) { return alert.second == c.alert; }));
        EngineManager::Instance().ResetError();
    }
}

TEST_F(ComputeInPlaceTest, DefinitionsAreKeptByTheEngineManager)
{
    View view({"a = 4"});
    view.Select(0, 5);
    EngineRequest define(148, nullptr);
    define.SetInteger(4, compute::kSaveDefinitions);
    ASSERT_TRUE(view.Run(define));
    // The document's name a is the engine's q0a.
    EXPECT_EQ(engine->names["q0a"], 4);
    EXPECT_EQ(view.file.AllText(), "a = 4");
}

TEST(ComputePlacement, ClassifiesTheCodes)
{
    struct Case {
        std::int32_t code;
        std::int32_t command;
        int placement;
        bool inPlace;
    };
    for (const Case& c :
         {Case{113, 0, 0, true}, Case{128, compute::kSolveExact, 1, false}, Case{128, compute::kEvaluate, 2, false},
          Case{139, compute::kExpressionDialogFirst, 1, false}, Case{139, 1, 2, false}, Case{143, 0, 1, false}, Case{110, 0, 2, false}}) {
        SCOPED_TRACE(c.code);
        EngineRequest request(c.code, nullptr);
        request.SetInteger(4, c.command);
        int placement = -1;
        bool inPlace = true;
        ClassifyPlacement(request, placement, inPlace);
        EXPECT_EQ(placement, c.placement);
        EXPECT_EQ(inPlace, c.inPlace);
    }
}

}  // namespace
