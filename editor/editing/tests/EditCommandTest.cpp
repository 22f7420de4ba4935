// Editor command objects: every kind routed through the application to an
// editing view whose executor runs it (a table over the kinds: whether the
// kind has an implementation, the request it sends and the executor's
// handler it reaches), the argument checks, the engine guard and the
// settings kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AppTestDoubles.h"
#include "EditCommand.h"
#include "EditingFixture.h"
#include "EngineManager.h"
#include "IntegerEngine.h"
#include "PositionRunners.h"
#include "TextNodeMakers.h"

using namespace editing_test;

namespace {

// Runs editor commands, each made from a kind number, against an editing executor and checks what
// they send. A command finds the active view through the installed application; that view is a
// recorder, which logs a request and passes it to the executor when its code has a handler there.
// RunKind takes a command from construction to release and returns the logged codes, which the
// table test compares with one row per kind. Settings are kept in memory maps and the engine
// belongs to a manager shared by the tests, so SetUp connects both before a command runs and
// TearDown disconnects them.
struct Routed {
    std::int32_t code;
    std::unique_ptr<EngineRequest> copy;
    const char* handler;
};

// The active edit view: records each request, runs the executor's codes
// and keeps the view's own.
class RecordingView : public ViewRequestEntry {
public:
    // The controller is borrowed, not owned, so it has to outlive this view.
    explicit RecordingView(EditController* controller) : controller_(controller) {}
    bool ExecuteRequest(EngineRequest& request) override
    {
        // Code and copy are taken before the run, because Execute may rewrite the request: an edit
        // that changes the document comes back with code 120. The log therefore shows what the
        // command sent, with its slots still as sent.
        Routed routed{request.Code(), std::make_unique<EngineRequest>(request), "-"};
        bool answer = false;
        // A handler name of "-" marks a code the executor has no handler for. Such a request is
        // only logged, keeps "-" as its handler and is answered with false.
        if (std::string(EditController::HandlerName(request.Code())) != "-") {
            answer = controller_->Execute(request);
            // LastHandler is read straight after Execute, before another request can replace it.
            routed.handler = controller_->LastHandler();
        }
        log.push_back(std::move(routed));
        return answer;
    }
    // A posted request runs at once and the second argument is ignored, so the log is complete
    // when the command's Execute returns and no message loop is needed.
    bool PostRequest(EngineRequest& request, int) override { return ExecuteRequest(request); }
    CLumenwriteDoc* Document() override { return nullptr; }

    std::vector<Routed> log;

private:
    EditController* controller_;
};

class ViewApp : public BareApp {
public:
    // Returns null until SetUp has set the view.
    ViewRequestEntry* GetActiveEditView() override { return view; }
    RecordingView* view = nullptr;
};

// A read of a key that was never written returns false and leaves the output as it was, so the
// caller can tell a missing setting from a stored 0 or an empty text.
class MemorySettings : public CommandSettings {
public:
    bool ReadInt(int section, int key, std::int32_t& out) override
    {
        auto it = ints.find({section, key});
        if (it == ints.end()) return false;
        out = it->second;
        return true;
    }
    bool ReadText(int section, int key, TextString& out) override
    {
        auto it = texts.find({section, key});
        if (it == texts.end()) return false;
        out = it->second.c_str();
        return true;
    }
    void WriteInt(int section, int key, std::int32_t value) override { ints[{section, key}] = value; }
    // The text is copied into a string of the map's own, so the entry doesn't depend on how long
    // the caller's text lives.
    void WriteText(int section, int key, const TextString& value) override { texts[{section, key}] = value.c_str(); }
    std::map<std::pair<int, int>, std::int32_t> ints;
    std::map<std::pair<int, int>, std::string> texts;
};

class EditCommandTest : public ::testing::Test {
protected:
    // Runs once before the first SetUp, so the makers are registered by the time a View builds its
    // paragraph.
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    void SetUp() override
    {
        // The view comes first because the recorder takes its controller. Offsets in this text are
        // a=0, b=1, blank=2, c=3.
        view = std::make_unique<View>(std::vector<std::string>{"ab cd ef"});
        recorder = std::make_unique<RecordingView>(view->controller.get());
        app.view = recorder.get();
        app.slots.SetValue(6, 7);
        // The services outlive the fixture and hold only a pointer to its member, which is why
        // TearDown has to clear it.
        Services().commandSettings = &settings;
        // Engine 1 is the one the table of kinds assumes; a test that needs another starts it
        // itself.
        EngineManager::Instance().StartEngine(1, std::make_unique<IntegerEngine>());
    }
    void TearDown() override
    {
        EngineManager::Instance().Stop();
        Services().commandSettings = nullptr;
    }
    // Creates, gives arguments, executes and releases; the routed codes.
    std::vector<std::int32_t> RunKind(int kind, const char* text = nullptr, const std::vector<TextString>* list = nullptr,
                                      std::int32_t id = 0)
    {
        recorder->log.clear();
        // Each run starts from a caret without a range. In the unedited "ab cd ef" offset 3 lies
        // just behind the first blank, before the c.
        view->CaretAt(3);
        EditCommand command(kind);
        // The answer of SetArgument is dropped on purpose: a kind that refuses its argument is
        // executed all the same, as the plain caret moves are.
        if (text) command.SetArgument(text);
        if (list) command.SetArguments(list);
        // An id of 0 means none was given and leaves the command's own id alone.
        if (id) command.SetCommandId(id);
        // The codes are read from the recorder and not from the command, so releasing the command
        // first loses nothing.
        command.Execute(nullptr);
        command.Release();
        std::vector<std::int32_t> codes;
        for (const Routed& r : recorder->log) codes.push_back(r.code);
        return codes;
    }
    // Points into the log, so the result is good only until the next RunKind, which clears the
    // log. Null means that nothing was routed.
    const Routed* Last() const { return recorder->log.empty() ? nullptr : &recorder->log.back(); }

    ViewApp app;
    // Holds the address of app, so app has to be declared before it.
    AppInstalled installed{&app};
    MemorySettings settings;
    std::unique_ptr<View> view;
    // Declared after the view and so destroyed before it, since it keeps a raw pointer to the
    // view's controller.
    std::unique_ptr<RecordingView> recorder;
};

// An empty string stays in the list as an empty entry, so the positions of the entries behind it
// don't shift.
std::vector<TextString> List(std::initializer_list<const char*> items)
{
    std::vector<TextString> list;
    for (const char* item : items) list.emplace_back(item);
    return list;
}

TEST_F(EditCommandTest, EveryKindSendsItsRequestAndTheExecutorHandlerIsReached)
{
    // Argument lists the kinds accept.
    std::map<int, std::vector<TextString>> lists = {
        {73, List({"2", "2", "0", "0", "0"})},
        {74, List({"2", "2", "0", "0", "0"})},
        {90, List({"1", "10"})},
        {125, List({"0", "4", "0", "1"})},
        {126, List({"0", "4"})},
        {143, List({"2", "2", "0", ""})},
        {165, List({"2", "1"})},
        {170, List({"3", "4", "3", ""})},
        {172, List({"2", "M"})},
        {173, List({"3", "1", "1"})},
        {182, List({"3", "x"})},
        {183, List({"3", "1", "x"})},
        {187, List({"1", "x"})},
    };
    // The request code each kind sends last (-1: none; 0: not fixed here).
    std::map<int, std::int32_t> expected;
    // A later row overwrites an earlier one for the same kind, so a kind should stand in one row
    // only.
    auto set = [&](std::initializer_list<int> kinds, std::int32_t code) {
        for (int k : kinds) expected[k] = code;
    };
    set({1, 6, 8, 9, 10, 11, 12, 15, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87}, 11);
    // The caret stands behind a blank: a smart space hands over to the view.
    set({7}, 92);
    set({2, 3}, 49);
    set({4}, 51);
    set({5}, 60);
    set({16}, 45);
    set({17}, 26);
    set({18}, 41);
    set({19}, 18);
    set({20}, 3);
    set({21}, 12);
    set({22}, 6);
    set({23}, 8);
    set({24}, 7);
    set({25}, 9);
    set({26}, 32);
    set({27}, 31);
    set({28}, 33);
    set({29}, 34);
    set({30}, 37);
    set({31}, 38);
    set({32, 33, 34}, 52);
    set({35}, 44);
    set({36, 70}, 0);
    set({37}, 35);
    set({38}, 36);
    set({39, 40, 51, 52}, 106);
    set({41, 42, 53, 54}, 67);
    set({43, 44, 45, 46, 47, 48, 49, 50}, 39);
    set({55, 56, 57, 58, 59, 60, 61, 62, 63}, 14);
    set({64}, 13);
    set({65, 66, 67, 68, 69}, 30);
    set({71}, 0);
    set({90, 96, 97, 98, 100, 101, 102}, -1);
    set({91, 92}, 126);
    set({93,  94,  103, 104, 105, 106, 107, 108, 109, 110, 113, 114, 115, 116, 117, 118, 119, 121, 122, 123, 124, 127, 128,
         129, 132, 133, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 148, 149, 150, 152, 153, 154, 155, 156, 157, 174,
         175, 176, 177, 178, 179, 180, 181, 188, 189, 190, 191, 192, 193, 194, 195, 196, 198, 199, 200, 201, 202},
        128);
    set({95}, 148);
    set({99}, 140);
    set({111, 112, 134, 135}, 146);
    set({120, 138, 158, 159, 160, 161, 163}, 145);
    set({125}, 131);
    set({126}, 132);
    set({130}, 149);
    set({131}, 143);
    set({143}, 129);
    set({151}, 130);
    set({164, 165, 166, 167, 168}, 49);
    set({169}, 127);
    set({170}, 113);
    set({171}, 112);
    set({172}, 111);
    set({173}, 110);
    set({182}, 135);
    set({183}, 136);
    set({184}, 137);
    set({185}, 134);
    set({186}, 133);
    set({187}, 144);
    set({197}, 138);
    set({203, 204}, 55);
    set({205, 206, 207}, 54);
    set({208}, 168);
    set({209}, 169);
    set({210}, 170);
    set({211}, 173);
    set({212}, 171);
    set({213}, 172);
    set({214}, 174);
    set({215}, 175);
    set({216}, 176);
    set({217}, 177);

    // These five kinds report kind 0 after construction and need no row; the other 212 of the 217
    // do.
    const std::set<int> without = {13, 14, 88, 89, 162};
    for (int kind = 1; kind <= 217; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        EditCommand probe(kind);
        EXPECT_EQ(probe.HasImplementation(), without.count(kind) == 0);
        EXPECT_EQ(probe.Kind(), without.count(kind) ? 0 : kind);
        probe.Release();
        if (without.count(kind)) continue;
        // Without this stop, the lookup by expected[kind] below would insert 0 for a missing row,
        // and 0 reads as "not fixed", so the gap would pass unnoticed.
        ASSERT_TRUE(expected.count(kind)) << "no row for the kind";
        // Refilled for each kind, because the copy and cut kinds run in the same loop and a paste
        // must not depend on what they left behind.
        GetEditClipboard().SetText("z", 1, false);
        const auto it = lists.find(kind);
        // Kinds that read a number get one they accept; "x" is enough for the rest. For kinds with
        // a row in lists this text is not used.
        const char* text = kind == 1                    ? "65"
                           : kind == 64                 ? "3"
                           : kind == 151                ? "5"
                           : kind == 171                ? "2.5"
                           : kind >= 164 && kind <= 168 ? "1"
                                                        : "x";
        // A kind gets either the text or the list, never both. Kind 169 also needs a command id to
        // say which plot is meant.
        const std::vector<std::int32_t> codes = RunKind(kind, it == lists.end() ? text : nullptr, it == lists.end() ? nullptr : &it->second,
                                                        kind == 169 ? compute::kPlot2DApproxInt : 0);
        const std::int32_t want = expected[kind];
        if (want == -1) {
            EXPECT_TRUE(codes.empty());
            continue;
        }
        // A row of 0 accepts silence as well as a request. If something was sent, the handler
        // check below still applies.
        if (want == 0 && codes.empty()) continue;
        ASSERT_FALSE(codes.empty());
        // Only the last code is compared, since a kind may send other requests before it.
        if (want > 0) { EXPECT_EQ(codes.back(), want); }
        // A code of the executor reached its handler.
        const Routed* last = Last();
        const std::string handler = EditController::HandlerName(last->code);
        // The two names are equal only if Execute dispatched the code to the handler the table
        // gives for it. Codes with "-" belong to the view and are left out.
        if (handler != "-") { EXPECT_EQ(std::string(last->handler), handler); }
    }
}

TEST_F(EditCommandTest, KindsWithoutImplementationDoNothing)
{
    // Besides the five gaps this tries the edges of the range: 0 and -1 below it and 218 just
    // above the last kind, 217.
    for (int kind : {0, 13, 14, 88, 89, 162, 218, -1}) {
        SCOPED_TRACE(kind);
        EditCommand command(kind);
        EXPECT_EQ(command.Kind(), 0);
        EXPECT_FALSE(command.SetArgument("1"));
        EXPECT_FALSE(command.SetArguments(nullptr));
        EXPECT_STREQ(command.GetIndexedValue(nullptr, 1).c_str(), "");
        recorder->log.clear();
        command.Execute(nullptr);
        EXPECT_TRUE(recorder->log.empty());
    }
}

TEST_F(EditCommandTest, ArgumentsAreReadAsTheKindsSay)
{
    // A plain kind refuses its argument and still moves the caret.
    view->CaretAt(3);
    EditCommand left(26);
    EXPECT_FALSE(left.SetArgument("4"));
    recorder->log.clear();
    left.Execute(nullptr);
    ASSERT_EQ(recorder->log.size(), 1u);
    EXPECT_EQ(recorder->log[0].code, 32);
    left.Release();

    // Numbers from the first sign or digit on.
    RunKind(1, "x-3");
    ASSERT_NE(Last(), nullptr);
    IdPair pair;
    EXPECT_TRUE(Last()->copy->GetPair(0, pair));
    // The x is skipped and "-3" is read as -3, whose low 16 bits are 65536 - 3 = 65533.
    EXPECT_EQ(static_cast<std::uint16_t>(pair.First()), 65533);

    // The same kind sends code 13 for "3" in the table test; without a number there is nothing to
    // send.
    EXPECT_TRUE(RunKind(64, "").empty());
    RunKind(54);
    std::int32_t value = 0;
    EXPECT_TRUE(Last()->copy->GetInteger(0, value));
    // 65538 is 1 * 65536 + 2, so the high word holds 1 and the low word 2.
    EXPECT_EQ(value, 65538);
    RunKind(82);
    std::int32_t left1 = 0, right1 = 0;
    Last()->copy->GetInteger(1, left1);
    Last()->copy->GetInteger(2, right1);
    EXPECT_EQ(left1, 0xE086);
    EXPECT_EQ(right1, 0xE086);

    struct Flag {
        int kind;
        const char* text;
        std::int32_t int8;
    };
    // An empty text counts as 0 here and is still sent. Kind 129 passes its 7 on unchanged, so the
    // slot is not limited to 0 and 1.
    for (const Flag& f : {Flag{103, "1", 1}, Flag{103, "0", 0}, Flag{103, "", 0}, Flag{129, "7", 7}}) {
        SCOPED_TRACE(f.kind);
        RunKind(f.kind, f.text);
        ASSERT_NE(Last(), nullptr);
        EXPECT_EQ(Last()->code, 128);
        // The result has to be checked too, because value still holds the number of the case
        // before if the slot can't be read.
        EXPECT_TRUE(Last()->copy->GetInteger(8, value));
        EXPECT_EQ(value, f.int8);
    }

    // SolveExact: empty text code 128 without a node; a text code 143 with one.
    RunKind(131, "");
    EXPECT_EQ(Last()->code, 128);
    EXPECT_EQ(Last()->copy->SlotType(6), 0);
    RunKind(131, "x");
    EXPECT_EQ(Last()->code, 143);
    EXPECT_EQ(Last()->copy->SlotType(6), kSlotPointer);

    // A one-text kind taking several arguments refuses them.
    EditCommand evaluate(103);
    auto two = List({"1", "2"});
    EXPECT_FALSE(evaluate.SetArguments(&two));
    evaluate.Release();
}

TEST_F(EditCommandTest, ArgumentListsAreChecked)
{
    struct Case {
        int kind;
        std::vector<TextString> list;
        bool accepted;
    };
    // The numbers tried below lie on both sides of this 10: kind 126 refuses 10 and takes 11,
    // while kind 90 takes 9 for its index 2 and refuses 11. It must be stored before the lists are
    // checked.
    settings.ints[{980, 981}] = 10;  // value 1 of the engine settings
    const Case cases[] = {
        {126, List({"1", "10"}), false},         {126, List({"1", "11"}), true},
        {125, List({"0", "4", "2", "2"}), true}, {125, List({"0", "4", "1e", "2"}), false},
        {170, List({"3", "4", "3", ""}), true},  {170, List({"3", "12", "3", "1"}), false},
        {172, List({"2", "M"}), true},           {172, List({"2", "m"}), false},
        {173, List({"3", "01", "1"}), false},    {165, List({"", ""}), false},
        {165, List({"0.01", ""}), false},        {165, List({"2", ""}), true},
        {90, List({"2", "11"}), false},          {90, List({"2", "9"}), true},
        {90, List({"6", "1"}), false},           {73, List({"11", "2", "0", "0", "0"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EditCommand command(c.kind);
        // The check happens when the list is handed over. The commands are not executed, so a case
        // can't change a setting that the next one reads.
        EXPECT_EQ(command.SetArguments(&c.list), c.accepted);
        command.Release();
    }
    EditCommand reshape(151);
    // The bound is inclusive: 50 is the largest value tried that passes.
    EXPECT_FALSE(reshape.SetArgument("51"));
    EXPECT_TRUE(reshape.SetArgument("50"));
    reshape.Release();
    EditCommand quantile(171);
    // A leading plus is refused, while a minus, a fraction and an exponent together are taken.
    EXPECT_FALSE(quantile.SetArgument("+1"));
    EXPECT_TRUE(quantile.SetArgument("-0.5e3"));
    quantile.Release();
}

TEST_F(EditCommandTest, EngineKindsOfTheFirstEngineDoNothingUnderAnother)
{
    // Takes over from the engine 1 that SetUp started.
    EngineManager::Instance().StartEngine(4, std::make_unique<IntegerEngine>());
    // A plot is asked of the other engine too: it plots as well.
    EXPECT_FALSE(RunKind(169, nullptr, nullptr, compute::kPlot2DApproxInt).empty());
    // Under engine 1 both kinds send code 128. Here 106 sends nothing and 103 still does, so the
    // engine guard goes by kind and not by request code.
    EXPECT_TRUE(RunKind(106, "1").empty());
    EXPECT_FALSE(RunKind(103, "1").empty());
}

TEST_F(EditCommandTest, SettingsKindsChangeSettingsAndTheEngine)
{
    EditCommand units(164);
    units.SetArgument("2");
    units.Execute(nullptr);
    EXPECT_STREQ(units.GetValue(nullptr).c_str(), "2");
    units.Release();
    EditCommand style(168);
    style.SetArgument("2");
    style.Execute(nullptr);
    EXPECT_STREQ(style.GetValue(nullptr).c_str(), "2");
    style.Release();
    // Only the presence of the key is checked, not the text stored under it.
    EXPECT_NE(settings.texts.count({992, 995}), 0u);

    EditCommand option(100);
    option.SetArgument("5");
    option.Execute(nullptr);
    // The 5 becomes 1: this kind stores an on/off value, so any comparison with the number given
    // would fail. The engine option, the value read back and the stored setting all hold the 1.
    EXPECT_EQ(EngineManager::Instance().GetOption(4, nullptr), 1);
    EXPECT_STREQ(option.GetValue(nullptr).c_str(), "1");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((settings.ints[{953, 957}]), 1);
    option.Release();

    // Index 1 is read back as this 12 below, although the command itself only sets index 2 to 8.
    // An index with no value, such as 9, gives an empty text.
    settings.ints[{980, 981}] = 12;
    EditCommand engine(90);
    auto list = List({"2", "8"});
    ASSERT_TRUE(engine.SetArguments(&list));
    engine.Execute(nullptr);
    EXPECT_EQ(EngineManager::Instance().GetOption(2, nullptr), 8);
    EXPECT_STREQ(engine.GetIndexedValue(nullptr, 1).c_str(), "12");
    EXPECT_STREQ(engine.GetIndexedValue(nullptr, 9).c_str(), "");
    engine.Release();
    // Each value set is the one read back next (the digits, as automation's
    // ComputeDigits sets and reads them; the order of a series).
    for (const auto& [index, value] : {std::pair<const char*, const char*>{"1", "20"}, {"4", "7"}}) {
        SCOPED_TRACE(index);
        EditCommand set(90);
        auto values = List({index, value});
        ASSERT_TRUE(set.SetArguments(&values));
        set.Execute(nullptr);
        set.Release();
        // A fresh command does the reading, so the value must come from what was stored and not
        // from the arguments of the command that set it.
        EditCommand read(90);
        EXPECT_STREQ(read.GetIndexedValue(nullptr, std::atoi(index)).c_str(), value);
        read.Release();
    }
    // The manager is one instance for the whole program, so options 2 and 4 are put back for the
    // tests that follow.
    EngineManager::Instance().SetOption(2, 0);
    EngineManager::Instance().SetOption(4, 0);
}

}  // namespace
