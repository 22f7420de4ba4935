// The engine manager over an in-process integer engine: running test and
// kind, evaluation and its error state, options, definitions through a
// file (written whole or not at all).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "AppAlerts.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "IntegerEngine.h"

namespace {

class EngineManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto engine = std::make_unique<IntegerEngine>(1);
        raw = engine.get();
        manager().Start(std::move(engine));
    }
    void TearDown() override { manager().Stop(); }
    static EngineManager& manager() { return EngineManager::Instance(); }
    static ComputeContext Context(std::int32_t id, const char* text) {
        EngineRequest request(128, nullptr);
        if (id) request.SetInteger(4, id);
        ComputeContext context(request);
        context.SetText(text);
        return context;
    }
    IntegerEngine* raw = nullptr;
};

TEST_F(EngineManagerTest, ReportsWhetherAnEngineRunsAndItsKind) {
    EXPECT_TRUE(manager().IsRunning());
    EXPECT_EQ(manager().EngineKind(), 1);
    manager().Start(std::make_unique<IntegerEngine>(4));
    EXPECT_EQ(manager().EngineKind(), 4);
    manager().Stop();
    EXPECT_FALSE(manager().IsRunning());
    EXPECT_EQ(manager().EngineKind(), 0);
    ComputeContext context = Context(20001, "1+1");
    EXPECT_FALSE(manager().Evaluate(context));
}

TEST_F(EngineManagerTest, EvaluatesAndRendersTheReply) {
    struct Case {
        const char* text;
        bool ok;
        const char* reply;
    };
    const Case cases[] = {
        {"2+3*4", true, "14"}, {"(2+3)*4", true, "20"}, {"7/0", false, "division by zero"}, {"2+", false, "syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        manager().ResetError();
        ComputeContext context = Context(20001, c.text);
        EXPECT_EQ(manager().Evaluate(context), c.ok);
        EXPECT_STREQ(context.Reply().c_str(), c.reply);
        EXPECT_EQ(manager().ErrorState(), !c.ok);
    }
    ComputeContext context = Context(20001, "6*7");
    ASSERT_TRUE(manager().Evaluate(context));
    EXPECT_STREQ(context.Render(0).c_str(), "=42");
    EXPECT_STREQ(context.Render(ComputeContext::kRenderReplace).c_str(), "42");
}

TEST_F(EngineManagerTest, AContextWithoutCommandFailsAtOnce) {
    ComputeContext context = Context(0, "1");
    EXPECT_TRUE(context.Failed());
    EXPECT_FALSE(manager().Evaluate(context));
    EXPECT_EQ(raw->evaluations, 0);
    manager().ResetError();
    EXPECT_FALSE(manager().ErrorState());
    EXPECT_EQ(raw->resets, 1);
}

TEST_F(EngineManagerTest, OptionsOutsideTheTableAreIgnored) {
    manager().SetOption(2, 30);
    manager().SetOption(7, 5);
    manager().SetOption(-1, 5);
    EXPECT_EQ(manager().GetOption(2, nullptr), 30);
    EXPECT_EQ(manager().GetOption(7, nullptr), 0);
    manager().SetEngineOption(8, 12);
    EXPECT_EQ(raw->options[8], 12);
    manager().SetOption(2, 0);
}

TEST_F(EngineManagerTest, DefinitionsGoToAFileAndComeBack) {
    const auto dir = std::filesystem::temp_directory_path() / ("lw_engine_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "defs.txt").string();
    ASSERT_TRUE(manager().Define("a = 6"));
    ASSERT_TRUE(manager().Define("b = a*7"));
    ASSERT_TRUE(manager().SaveDefinitions(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    manager().ClearDefinitions();
    ComputeContext missing = Context(20070, "b+1");
    ASSERT_TRUE(manager().Evaluate(missing));
    EXPECT_STREQ(missing.Reply().c_str(), "needvars");
    ASSERT_TRUE(manager().RestoreDefinitions(path.c_str()));
    ComputeContext found = Context(20001, "b+1");
    ASSERT_TRUE(manager().Evaluate(found));
    EXPECT_STREQ(found.Reply().c_str(), "43");
    EXPECT_TRUE(manager().Forget("b"));
    EXPECT_FALSE(manager().Forget("b"));
    // A file that cannot be written leaves nothing behind.
    EXPECT_FALSE(manager().SaveDefinitions((dir / "missing" / "defs.txt").string().c_str()));
    EXPECT_FALSE(manager().RestoreDefinitions((dir / "none.txt").string().c_str()));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

class AnswerAlerts : public AppAlertSink {
public:
    AnswerAlerts() : previous_(SetAppAlertSink(this)) {}
    ~AnswerAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override {
        asked.push_back(id);
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> asked;
    int answer = AlertAnswer::kNo;

private:
    AppAlertSink* previous_;
};

// Option 1 decides whether a save takes the definitions: 2 always, 1 when
// they changed and the user agrees, 0 never. Taken ones count as unchanged.
TEST_F(EngineManagerTest, DefinitionsForASaveByOption) {
    ASSERT_TRUE(manager().Define(TextString("a = 2")));
    EXPECT_TRUE(manager().DefinitionsChanged());
    AnswerAlerts alerts;
    TextString out;
    manager().SetOption(1, 0);
    EXPECT_FALSE(manager().DefinitionsForSave(out));
    manager().SetOption(1, 1);
    EXPECT_FALSE(manager().DefinitionsForSave(out));   // the user said no
    EXPECT_EQ(alerts.asked, std::vector<unsigned>{5321});
    alerts.answer = AlertAnswer::kYes;
    ASSERT_TRUE(manager().DefinitionsForSave(out));
    EXPECT_EQ(out.str(), "a=2\n");
    EXPECT_FALSE(manager().DefinitionsChanged());
    EXPECT_FALSE(manager().DefinitionsForSave(out));   // nothing changed: not asked
    EXPECT_EQ(alerts.asked.size(), 2u);
    manager().SetOption(1, 2);
    EXPECT_TRUE(manager().DefinitionsForSave(out));
    EXPECT_EQ(alerts.asked.size(), 2u);
    manager().SetOption(1, 0);
    manager().Stop();
    EXPECT_FALSE(manager().DefinitionsForSave(out));
}

}  // namespace
