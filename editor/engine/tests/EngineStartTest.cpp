// The engine as a fresh installation meets it: found beside the program
// with nothing in the settings, a failed start told with its reason in this
// platform's names, and every failure of a computation told to the user at
// the default error level (on the status line).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "AppTestDoubles.h"
#include "ComputeContext.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "HostEngine.h"

namespace {

namespace fs = std::filesystem;

// The settings of a fresh installation: only what a test puts there.
class FreshSettings : public EngineSettings {
public:
    bool GetInt(int section, int key, std::int32_t& out) override
    {
        const auto found = ints.find({section, key});
        if (found == ints.end()) return false;
        out = found->second;
        return true;
    }
    bool GetText(int section, int key, TextString& out) override
    {
        const auto found = texts.find({section, key});
        if (found == texts.end()) return false;
        out = TextString(found->second.c_str());
        return true;
    }
    TextString ProgramFolder() override { return TextString(LW_RUNTIME_DIR); }
    TextString TranscriptFolder() override { return TextString("/tmp"); }
    std::map<std::pair<int, int>, std::int32_t> ints;
    std::map<std::pair<int, int>, std::string> texts;
};

// The application's status line, as the engine layer writes it.
class StatusLine : public BareApp {
public:
    void SetStatusText(int, const char* text, bool clear) override { shown = clear || !text ? "" : text; }
    std::string shown;
};

class EngineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_test::LoadResources();
        InstallEngines();
        folder = fs::temp_directory_path() / ("lw-engine-start-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        EngineManager& manager = EngineManager::Instance();
        manager.StopEngine(1);
        manager.StopEngine(4);
        manager.SetSettings(nullptr);
        manager.ResetError();
        fs::remove_all(folder);
    }
    static std::string Evaluate(const std::string& command, bool* ok = nullptr)
    {
        ByteBuffer buffer(command.c_str());
        const bool done = EngineManager::Instance().Evaluate(buffer, true);
        if (ok) *ok = done;
        return done ? std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()) : std::string();
    }
    fs::path folder;
};

TEST_F(EngineStart, TheEnginesBesideTheProgramStartWithNothingInTheSettings)
{
    for (int kind : {1, 4}) {
        SCOPED_TRACE(kind);
        FreshSettings settings;
        EngineManager& manager = EngineManager::Instance();
        manager.SetSettings(&settings);
        AlertRecorder alerts;
        ASSERT_TRUE(manager.SelectEngine(kind));
        EXPECT_TRUE(alerts.ids.empty());
        bool ok = false;
        EXPECT_EQ(Evaluate("2+3", &ok), "5");
        EXPECT_TRUE(ok);
        manager.StopEngine(kind);
    }
}

TEST_F(EngineStart, AFailedStartSaysWhyInThisPlatformsNames)
{
    const std::string empty = (folder / "empty").string();
    const std::string badHeader = (folder / "bad").string();
    fs::create_directories(empty);
    fs::create_directories(badHeader);
    std::ofstream(badHeader + "/maple.lib") << "#XYZ9\n";
    struct Case {
        const char* name;
        std::string engineFolder;  // empty: the default
        std::string libraryFolder;  // empty: the default
        unsigned alert;
        std::string said;  // part of the alert's text
    } cases[] = {
        {"no library in the engine folder", "/nonexistent/lw", "", 5200, "/nonexistent/lw/lwmaple.so"},
        {"no kernel header in the library folder", "", empty, 5096, empty + "/maple.lib"},
        {"a header of another release", "", badHeader, 5290, badHeader + "/maple.lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings settings;
        if (!c.engineFolder.empty()) settings.texts[{980, 987}] = c.engineFolder;
        if (!c.libraryFolder.empty()) settings.texts[{980, 988}] = c.libraryFolder;
        EngineManager::Instance().SetSettings(&settings);
        AlertRecorder alerts;
        EXPECT_FALSE(EngineManager::Instance().SelectEngine(1));
        const auto at = std::find(alerts.ids.begin(), alerts.ids.end(), c.alert);
        ASSERT_NE(at, alerts.ids.end());
        const std::string& text = alerts.texts[static_cast<std::size_t>(at - alerts.ids.begin())];
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        for (const std::string& shown : alerts.texts) EXPECT_EQ(shown.find(".dll"), std::string::npos) << shown;
        EngineManager::Instance().SetSettings(nullptr);
    }
}

// Each kind of failure shows the engine's own words on the status line
// while the error level is the one a fresh installation has.
TEST_F(EngineStart, EveryFailureIsToldAtTheDefaultErrorLevel)
{
    StatusLine status;
    AppInstalled installed(&status);
    // A library folder whose kernel gives up after one second.
    const std::string host = std::string("timelimit=1\nhost=") + LW_RUNTIME_DIR + "/maple/lwenginehost\n";
    std::ofstream(folder / "maple.lib") << "#MVR5\n" << host;
    std::ofstream(folder / "mupkern.ini") << host;
    for (int kind : {1, 4}) {
        SCOPED_TRACE(kind);
        FreshSettings settings;
        settings.texts[{980, 988}] = folder.string();
        settings.texts[{964, 971}] = folder.string();
        EngineManager& manager = EngineManager::Instance();
        manager.SetSettings(&settings);
        AlertRecorder alerts;
        ASSERT_TRUE(manager.SelectEngine(kind));
        struct Case {
            const char* name;
            const char* command;
            const char* said;  // the engine's words on the status line
        } cases[] = {
            {"an engine error", "1/0", "division by zero"},
            {"a syntax error", "x+*;", "syntax"},
            {"a time-out", "add(k^k, k=1..100000)", "time"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            status.shown.clear();
            bool ok = true;
            Evaluate(c.command, &ok);
            EXPECT_FALSE(ok);
            std::string lower = status.shown;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_NE(lower.find(c.said), std::string::npos) << status.shown;
            manager.ResetError();
        }
        // Input the engine has no form for: nothing is sent, and that is told.
        status.shown.clear();
        EngineRequest request(126, nullptr);
        request.SetInteger(4, compute::kEvaluate);
        ComputeContext context(request);
        context.SetText(TextString("\\begin{tabular}{c}1\\end{tabular}"));
        EXPECT_FALSE(manager.Evaluate(context));
        EXPECT_NE(status.shown.find("no form for this selection"), std::string::npos) << status.shown;
        EXPECT_TRUE(alerts.ids.empty()) << "the default level shows no alert";
        manager.ResetError();
        manager.StopEngine(kind);
    }
}

}  // namespace
