// The engine manager, its wrappers, the name table and the definitions
// store over an in-process integer engine: engine choice, options that
// survive a restart, document options, the transcript, bindings, and
// definitions saved into a document's slots and restored from them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "IntegerEngine.h"

namespace {

// A document's properties in memory.
class MemorySlots : public DocumentSlots {
public:
    bool ReadSlot(int index, const void*& data, int& length, int& kind) const override
    {
        auto found = slots.find(index);
        if (found == slots.end()) return false;
        data = found->second.data();
        length = static_cast<int>(found->second.size());
        kind = kKindBlock;
        return true;
    }
    bool ReadSlotText(int index, TextString& out) const override
    {
        auto found = slots.find(index);
        if (found == slots.end()) return false;
        out = TextString(found->second.c_str());
        return true;
    }
    bool WriteSlot(int index, const void* data, int length, int) override
    {
        slots[index] = std::string(static_cast<const char*>(data ? data : ""), static_cast<std::size_t>(length));
        return true;
    }
    std::map<int, std::string> slots;
};

class Answers : public AppAlertSink {
public:
    Answers() : previous_(SetAppAlertSink(this)) {}
    ~Answers() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        seen.push_back(id);
        return answer;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { seen.push_back(id); }
    int Count(unsigned id) const { return static_cast<int>(std::count(seen.begin(), seen.end(), id)); }
    std::vector<unsigned> seen;
    int answer = AlertAnswer::kYes;

private:
    AppAlertSink* previous_;
};

class EngineManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = std::make_unique<IntegerEngine>();
        engine = made.get();
        ASSERT_TRUE(manager().StartEngine(1, std::move(made)));
    }
    void TearDown() override
    {
        manager().ClearDocumentDefinitions(0);
        manager().StopEngine(manager().EngineKind());
        for (int i = 0; i < EngineManager::kOptionCount; ++i) manager().SetOption(i, 0);
        manager().ResetError();
    }
    static EngineManager& manager() { return EngineManager::Instance(); }
    static bool Define(const char* text) { return manager().Define(TextString(text)); }
    IntegerEngine* engine = nullptr;
};

TEST_F(EngineManagerTest, EngineChoice)
{
    EXPECT_EQ(manager().EngineKind(), 1);
    // The bracket engine has no class: selecting it fails and leaves none.
    EXPECT_FALSE(manager().SelectEngine(2));
    EXPECT_EQ(manager().EngineKind(), 0);
    ASSERT_TRUE(manager().StartEngine(1, std::make_unique<IntegerEngine>()));
    // Kind 0 stops the running engine and succeeds.
    EXPECT_TRUE(manager().SelectEngine(0));
    EXPECT_FALSE(manager().IsRunning());
    // Without an engine nothing is evaluated and the buffer keeps its text.
    ByteBuffer command("1+1");
    EXPECT_FALSE(manager().Evaluate(command, true));
    EXPECT_EQ(std::string(command.GetData(), command.GetLength()), "1+1");
}

TEST_F(EngineManagerTest, EngineOptionsSurviveARestartOfTheSameKind)
{
    manager().SetOption(10, 4);
    manager().SetOption(8, 30);
    EXPECT_EQ(engine->options[10], 4);
    manager().StopEngine(1);
    auto next = std::make_unique<IntegerEngine>();
    IntegerEngine* second = next.get();
    ASSERT_TRUE(manager().StartEngine(1, std::move(next)));
    EXPECT_EQ(second->options[10], 4);
    EXPECT_EQ(second->options[8], 30);
}

TEST_F(EngineManagerTest, DocumentsOverrideOptionsOnlyWhenTheirFlagReadsZero)
{
    manager().SetOption(0, 2);
    manager().SetOption(3, 7);
    MemorySlots document;
    document.slots[44] = "1,0,0";
    document.slots[43] = "0,,5,6";
    EXPECT_EQ(manager().DocumentOption(0, &document), 2);
    EXPECT_EQ(manager().DocumentOption(3, &document), 5);
    document.slots[44] = "0,1,0";
    EXPECT_EQ(manager().DocumentOption(0, &document), 1);
    EXPECT_EQ(manager().DocumentOption(0, nullptr), 2);
}

TEST_F(EngineManagerTest, DefinitionsGoToTheEngineUnderTheDocumentsNames)
{
    ASSERT_TRUE(Define("m = 3"));
    ASSERT_TRUE(Define("n = m*2"));
    EXPECT_EQ(engine->names["q0n"], 6);
    EXPECT_EQ(manager().LookupName("q0m", 3, 0), 10);  // an integer
    // Redefining a name takes the old value out of the engine first.
    engine->commands.clear();
    ASSERT_TRUE(Define("m = 5"));
    ASSERT_EQ(engine->commands.size(), 2u);
    EXPECT_EQ(engine->commands[0], "unassign('q0m');");
    EXPECT_EQ(engine->commands[1], "q0m:=5");
    // A definition the engine refuses is not kept.
    EXPECT_FALSE(Define("z = 1/0"));
    EXPECT_EQ(manager().LookupName("q0z", 3, 0), 0);
}

TEST_F(EngineManagerTest, DefinitionsAreSavedIntoTheDocumentAndRestored)
{
    ASSERT_TRUE(Define("m = 3"));
    ASSERT_TRUE(Define("n = m+1"));
    MemorySlots document;
    EXPECT_EQ(manager().SaveDefinitions(document, 0), 2);
    EXPECT_EQ(document.slots[19], std::string("m=3") + '\0' + "n=m+1" + '\0');

    struct Case {
        int option;
        int answer;
        int asked;
        bool restored;
    };
    for (const Case& c : {Case{2, AlertAnswer::kNo, 0, true}, Case{1, AlertAnswer::kYes, 1, true}, Case{1, AlertAnswer::kNo, 1, false},
                          Case{0, AlertAnswer::kYes, 0, false}}) {
        SCOPED_TRACE(c.option);
        manager().ClearDocumentDefinitions(0);
        manager().ClearDocumentDefinitions(3);
        engine->names.clear();
        manager().SetOption(0, c.option);
        // Both the definitions and the binding slot hold data: one question.
        document.slots[20] = std::string("$f\\leftrightarrow$ g(x)") + '\0';
        Answers answers;
        answers.answer = c.answer;
        // Restored into the document that opens them (number 3), under its
        // own names.
        EXPECT_EQ(manager().RestoreOnOpen(TextString("doc"), document, 3), c.restored);
        EXPECT_EQ(answers.Count(5320), c.asked);
        EXPECT_EQ(engine->names.count("q3n") == 1, c.restored);
        EXPECT_EQ(engine->names.count("q0n"), 0u);
        if (c.restored) {
            EXPECT_EQ(engine->names["q3n"], 4);
            EXPECT_EQ(manager().CurrentWrapper()->Names().LookupKind("f", 1, 3), 6);
        }
    }
}

TEST_F(EngineManagerTest, BindingLinesOfAnotherKindAreIgnored)
{
    manager().StopEngine(1);
    ASSERT_TRUE(manager().StartEngine(4, std::make_unique<IntegerEngine>()));
    const std::string block = std::string("$f\\leftrightarrow$ g(x)") + '\0';
    EXPECT_EQ(manager().ReadDefinitionLines(block.data(), static_cast<int>(block.size()), 1, 0), 0);
    EXPECT_EQ(manager().ReadDefinitionLines(block.data(), static_cast<int>(block.size()), 4, 0), 1);
    EXPECT_EQ(manager().CurrentWrapper()->Names().LookupKind("f", 1, 0), 6);
}

TEST(EngineNameTable, BindingsByDocument)
{
    EngineNameTable table;
    const std::string long120(120, 'a');
    EXPECT_FALSE(table.AddBinding("$x$", "g", long120.c_str(), "g", "", "", 3, false, false));
    ASSERT_TRUE(table.AddBinding("$f$", "g(x)", "f", "g", "3", "lib.m", 3, false, false));
    ASSERT_TRUE(table.AddBinding("$f(x)$", "h(x)", "f", "h", "", "", 3, true, false));
    EXPECT_EQ(table.LookupKind("f", 1, 3), 7);  // the second replaced the first
    EXPECT_EQ(table.LookupKind("f", 1, 4), 0);  // another document's f
    TextString name;
    EXPECT_TRUE(table.CopyEngineName("q3f", name));
    EXPECT_STREQ(name.c_str(), "h");
    TextString placeholder;
    ASSERT_TRUE(EngineNameTable::MakePlaceholderName("q3fQVF", placeholder, 3));
    EXPECT_STREQ(placeholder.c_str(), "q3\\func{f}");
    ByteBuffer lines;
    EXPECT_EQ(table.WriteDocumentBindings(lines, 3), 1);
    EXPECT_EQ(std::string(lines.GetData(), lines.GetLength()), std::string("$f(x)\\leftrightarrow$ h(x)") + '\0');
    // Removing the last binding deletes both tables; a new one makes them.
    EXPECT_TRUE(table.RemoveBinding(nullptr, "f", 3));
    table.DropDocumentBindings(3);
    EXPECT_FALSE(table.HasTables());
    ASSERT_TRUE(table.AddBinding("$f$", "g(x)", "f", "g", "", "", 3, false, false));
    EXPECT_TRUE(table.HasTables());
}

TEST(EngineNameTable, StorageLineCarriesFileAndPackages)
{
    FunctionBinding binding;
    binding.documentText = "$f$";
    binding.engineText = "g(x)";
    binding.file = "lib.m";
    binding.packages = "3";
    EXPECT_EQ(EngineNameTable::FormatDefinitionLine(binding, 256, false, nullptr), "$f\\leftrightarrow$ g(x) ... lib.m##3");
}

TEST_F(EngineManagerTest, TheTranscriptWritesCommandsWithTimeStamps)
{
    EngineWrapper* wrapper = manager().CurrentWrapper();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "lw-engine-transcript.log";
    std::filesystem::remove(path);
    wrapper->SetTranscriptPath(TextString(path.c_str()));
    wrapper->SetTranscriptOn(true);
    wrapper->SetOption(15, 4 | 8 | 16);
    wrapper->LogCommand(TextString("a:=1;\nb:=2;\r\nc:=3;"));
    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    EXPECT_EQ(first.rfind("<<", 0), 0u);
    EXPECT_NE(first.find("."), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 7), "  a:=1;");
    EXPECT_EQ(second, "&<b:=2;");
    EXPECT_EQ(third, "&<c:=3;");
    wrapper->SetTranscriptOn(false);
    std::filesystem::remove(path);
    // A name of kind 15 is never taken out of the engine.
    engine->commands.clear();
    EXPECT_TRUE(wrapper->Unassign("q0m", 15, 0));
    EXPECT_TRUE(engine->commands.empty());
}

TEST_F(EngineManagerTest, ComputationContextsAskForWhatTheyLack)
{
    // A solve of fewer equations than unknowns needs its variables.
    EngineRequest solve(128, nullptr);
    solve.SetInteger(4, compute::kSolveExact);
    ComputeContext context(solve);
    ASSERT_TRUE(context.SetText(TextString("x+y=1")));
    TextString command;
    context.WriteCommand(2, command);
    EXPECT_STREQ(command.c_str(), "needvars");
    // The variable of code 137 must be one name.
    Answers answers;
    EngineRequest implicit(137, nullptr);
    implicit.SetInteger(4, compute::kImplicitDiff);
    implicit.SetTextString(6, TextString("$x+1$"));
    ComputeContext bad(implicit);
    EXPECT_TRUE(bad.Failed());
    EXPECT_EQ(answers.Count(5317), 1);
    // No command id: the context fails at once and nothing is sent.
    EngineRequest none(128, nullptr);
    ComputeContext empty(none);
    EXPECT_TRUE(empty.Failed());
    const int before = engine->evaluations;
    EXPECT_FALSE(manager().Evaluate(empty));
    EXPECT_EQ(engine->evaluations, before);
}

// The unknowns the author chose are what the solve is solved for, never
// one more equation; a name the equations lack, or no name at all, is
// told and nothing is sent.
TEST_F(EngineManagerTest, ASolveIsSolvedForTheChosenUnknowns)
{
    struct Case {
        const char* equations;
        const char* chosen;
        const char* sent;  // part of the command; null: refused
        unsigned alert;  // the message of a refusal
    };
    const Case cases[] = {
        {"x+y=3", "$y$", "solve({q0x+q0y=3},{q0y})", 0},
        {"x+y=3,x-y=1", "$x,y$", "solve({q0x+q0y=3,q0x-q0y=1},{q0x,q0y})", 0},
        {"x+y+z=3,x-y=1", "$x,y$", "solve({q0x+q0y+q0z=3,q0x-q0y=1},{q0x,q0y})", 0},
        {"a+b+c+d=1", "$a$", "solve({q0a+q0b+q0c+q0d=1},{q0a})", 0},
        {"x_{1}+x_{2}=1", "$x_{2}$", "solve({q0xQSUB1ESUB+q0xQSUB2ESUB=1},{q0xQSUB2ESUB})", 0},
        {"x+y=3", "$w$", nullptr, 5366},
        {"x+y=3", "$x,w$", nullptr, 5366},
        {"x+y=3", "$2x$", nullptr, 5315},
        {"x+y=3", "$x,$", nullptr, 5315},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.equations) + " for " + c.chosen);
        Answers answers;
        EngineRequest chosen(143, nullptr);
        chosen.SetInteger(4, compute::kSolveExact);
        chosen.SetTextString(6, TextString(c.chosen));
        ComputeContext context(chosen);
        TextString command;
        if (!context.Failed() && context.SetText(TextString(c.equations))) context.WriteCommand(2, command);
        if (c.sent) {
            EXPECT_FALSE(context.Failed());
            EXPECT_NE(std::string(command.c_str()).find(c.sent), std::string::npos) << command.c_str();
            EXPECT_TRUE(answers.seen.empty());
        } else {
            EXPECT_TRUE(context.Failed());
            EXPECT_EQ(command.GetLength(), 0);
            EXPECT_EQ(answers.Count(c.alert), 1);
        }
    }
}

// A matrix the engine fills is asked by kind, size and fill, whatever is
// selected; a kind that takes a fill refuses to go without one.
TEST_F(EngineManagerTest, AFilledMatrixIsAskedByKindSizeAndFill)
{
    struct Case {
        int kind, rows, columns;
        const char* fill;
        const char* sent;  // null: refused
    };
    const Case cases[] = {
        {0, 2, 3, nullptr, "wyrzmat(2,3)"},    {1, 3, 3, nullptr, "wyrimat(3,3)"},  {2, 2, 4, nullptr, "randmatrix(2,4)"},
        {3, 2, 2, "$a$", "wyrJBmat(q0a,2,2)"}, {4, 2, 2, "$f$", "matrix(2,2,q0f)"}, {5, 3, 3, "$1,2,3$", "wyrBand([1,2,3],3,3)"},
        {3, 2, 2, nullptr, nullptr},           {0, 0, 2, nullptr, nullptr},         {6, 2, 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Answers answers;
        EngineRequest fill(129, nullptr);
        fill.SetInteger(4, compute::kFillMatrix);
        fill.SetInteger(5, c.kind);
        fill.SetInteger(1, c.rows);
        fill.SetInteger(9, c.columns);
        if (c.fill) fill.SetTextString(3, TextString(c.fill));
        ComputeContext context(fill);
        context.SetText(TextString("x+1"));
        TextString command;
        context.WriteCommand(2, command);
        if (c.sent) {
            EXPECT_STREQ(command.c_str(), c.sent);
            EXPECT_TRUE(answers.seen.empty());
        } else {
            EXPECT_TRUE(context.Failed());
            EXPECT_EQ(command.GetLength(), 0);
            EXPECT_EQ(answers.Count(5317), 1);
        }
    }
}

}  // namespace

namespace {
// A kind's plot driver that records what reached it.
class RecordingPlotDriver : public EnginePlotDriver {
public:
    bool CanRedraw(EngineBase&) const override { return canRedraw; }
    bool RedrawPlot(EngineBase& engine, PlotObject&, const PlotPictureTarget& target) override
    {
        calls.push_back("redraw " + target.path);
        lastEngine = &engine;
        return true;
    }
    void DisposePlot(EngineBase&, PlotObject&) override { calls.push_back("dispose"); }
    int WritePlotView(EngineBase&, PlotObject&, std::string& out) override
    {
        out = "0,1,0,1";
        calls.push_back("view");
        return 0;
    }
    bool OpenInViewer(EngineBase&, PlotObject&, const std::string& picture, DocumentCommandTarget*) override
    {
        calls.push_back("viewer " + picture);
        return true;
    }
    int QueryPlotView(EngineBase&, const PlotObject&, double px, double py, double, double, std::string& out, bool) override
    {
        out = std::to_string(static_cast<int>(px)) + "," + std::to_string(static_cast<int>(py));
        calls.push_back("point");
        return 0;
    }
    bool canRedraw = true;
    std::vector<std::string> calls;
    EngineBase* lastEngine = nullptr;
};
}  // namespace

// Plots reach the running engine only through the driver of its kind;
// without an engine, or without a driver for the running kind, each plot
// operation answers its failure value and no driver is called.
TEST_F(EngineManagerTest, PlotOperationsGoToTheDriverOfTheRunningKind)
{
    RecordingPlotDriver first, fourth;
    manager().SetPlotDriver(1, &first);
    manager().SetPlotDriver(4, &fourth);
    // The plot model lies above this layer: the manager only hands the
    // plot on, and these drivers never look at it.
    alignas(std::max_align_t) unsigned char storage[16] = {};
    PlotObject& plot = *reinterpret_cast<PlotObject*>(storage);
    const PlotPictureTarget target{"3in", "2in", 150, "/tmp/p.png", 0};
    std::string view;

    EXPECT_TRUE(manager().CanRedrawPlots());
    EXPECT_TRUE(manager().RedrawPlot(plot, target));
    EXPECT_EQ(first.lastEngine, engine);
    EXPECT_EQ(manager().WritePlotView(plot, view), 0);
    EXPECT_EQ(view, "0,1,0,1");
    manager().DisposePlot(plot);
    EXPECT_TRUE(manager().OpenPlotInViewer(plot, "/tmp/p.png", nullptr));
    std::string point;
    EXPECT_EQ(manager().QueryPlotView(plot, 3, 4, 10, 10, point, false), 0);
    EXPECT_EQ(point, "3,4");
    EXPECT_EQ(first.calls, (std::vector<std::string>{"redraw /tmp/p.png", "view", "dispose", "viewer /tmp/p.png", "point"}));
    EXPECT_TRUE(fourth.calls.empty());

    // A driver that cannot draw again is not asked to.
    first.canRedraw = false;
    EXPECT_FALSE(manager().CanRedrawPlots());
    EXPECT_FALSE(manager().RedrawPlot(plot, target));
    EXPECT_EQ(first.calls.size(), 5u);

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no engine", [] { manager().StopEngine(manager().EngineKind()); }},
        {"no driver for the running kind",
         [] {
             ASSERT_TRUE(manager().StartEngine(1, std::make_unique<IntegerEngine>()));
             manager().SetPlotDriver(1, nullptr);
         }},
    };
    first.canRedraw = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        first.calls.clear();
        view = "unchanged";
        EXPECT_FALSE(manager().CanRedrawPlots());
        EXPECT_FALSE(manager().RedrawPlot(plot, target));
        EXPECT_EQ(manager().WritePlotView(plot, view), -1);
        EXPECT_EQ(view, "unchanged");
        manager().DisposePlot(plot);
        EXPECT_FALSE(manager().OpenPlotInViewer(plot, "/tmp/p.png", nullptr));
        EXPECT_EQ(manager().PlotQueryValue(1), 0);
        std::string point = "unchanged";
        EXPECT_EQ(manager().QueryPlotView(plot, 3, 4, 10, 10, point, false), -1);
        EXPECT_EQ(point, "unchanged");
        EXPECT_TRUE(first.calls.empty());
        EXPECT_TRUE(fourth.calls.empty());
    }
    manager().SetPlotDriver(4, nullptr);
}
