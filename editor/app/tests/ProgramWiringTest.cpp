// What the program connects at start-up for the layers below it: the
// graphics export reads the program's settings, and the computation engine
// named in the settings starts with the program and is started again when
// its host fails.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/types.h>
#include <unistd.h>

#include "ByteBuffer.h"
#include "DocumentGraphics.h"
#include "CommandKinds.h"
#include "DocumentWindowFixture.h"
#include "EditCommand.h"
#include "EngineManager.h"
#include "ExportGraphicsSettings.h"
#include "maple/MapleEngine.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "editor/requests/SettingKeys.h"

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, TheExportOfGraphicsReadsTheProgramsSettings)
{
    ASSERT_TRUE(Start({}));
    // Target A's export extension and subfolder, as the export settings
    // dialog would store them.
    const int section = kExportDescriptorA.keys[ExportSettingsDescriptor::kSection];
    ASSERT_TRUE(app_->Settings()->WriteKey(IniKey(section, kExportDescriptorA.keys[ExportSettingsDescriptor::kExportExtension]),
                                           TextString(".jpg"), 2));
    ASSERT_TRUE(app_->Settings()->WriteKey(IniKey(section, kExportDescriptorA.keys[ExportSettingsDescriptor::kSubfolder]),
                                           TextString("pictures"), 2));
    ExportSettingsSource* source = Services().exportSettings;
    ASSERT_NE(source, nullptr);
    ExportGraphicsSettings settings;
    PrepareExportSettings(settings, 0, FileSpec(TextString((documents_ + "/doc.tex").c_str())), *source, nullptr);
    EXPECT_EQ(std::string(settings.exportExtension.c_str()), ".jpg");
    EXPECT_EQ(std::string(settings.subfolder.c_str()), "pictures");
    // Target B (PDF) keeps its default where nothing is stored.
    ExportGraphicsSettings pdf;
    PrepareExportSettings(pdf, 1, FileSpec(TextString((documents_ + "/doc.tex").c_str())), *source, nullptr);
    EXPECT_EQ(std::string(pdf.exportExtension.c_str()), ".pdf");
    app_.reset();
    EXPECT_EQ(Services().exportSettings, nullptr) << "the program's source goes with it";
}

// Automation's settings commands (the default frame's style here) write
// the program's settings, where the Pictures page and new frames read them.
TEST_F(DocumentWindows, SettingsCommandsWriteTheProgramsSettings)
{
    ASSERT_TRUE(Start({}));
    ASSERT_NE(Services().commandSettings, nullptr);
    EditCommand style(cmd::CmdSetDefaultFrameStyle);
    ASSERT_TRUE(style.SetArgument("2"));
    style.Execute(nullptr);
    style.Release();
    TextString placement;
    ASSERT_TRUE(app_->Settings()->GetString(992, 995, placement, RegistryStore::kHiveUser));
    EXPECT_FALSE(std::string(placement.c_str()).empty());
    EditCommand read(cmd::CmdSetDefaultFrameStyle);
    EXPECT_STREQ(read.GetValue(nullptr).c_str(), "2") << "read back from the settings";
    read.Release();
    // A key neither stored nor in the settings' schema is missing, so that
    // the command's own default holds (Ctrl+M's kind reads 1 then).
    std::int32_t mathKey = 7;
    EXPECT_FALSE(Services().commandSettings->ReadInt(setting::kPrinting, setting::kPrintingMathKey, mathKey));
    ASSERT_TRUE(app_->Settings()->WriteInt(setting::kPrinting, setting::kPrintingMathKey, 2, RegistryStore::kHiveUser));
    EXPECT_TRUE(Services().commandSettings->ReadInt(setting::kPrinting, setting::kPrintingMathKey, mathKey));
    EXPECT_EQ(mathKey, 2);
    app_.reset();
    EXPECT_EQ(Services().commandSettings, nullptr) << "the program's settings go with it";
}

// The process id of this process's engine host.
pid_t HostPid()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, parent;
        if (!(stat >> pid >> name >> state >> parent)) continue;
        if (name == "(lwenginehost)" && std::stoi(parent) == ::getpid()) return std::stoi(pid);
    }
    return -1;
}

std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData(), buffer.GetLength()); }

TEST_F(DocumentWindows, TheEngineOfTheSettingsStartsAndAFailedHostIsStartedAgain)
{
    const std::string engineFolder = std::string(LW_RUNTIME_DIR) + "/maple";
    if (!std::filesystem::exists(engineFolder + "/lwmaple.so")) GTEST_SKIP() << "engine stand-in not built";
    ASSERT_TRUE(Start({}));
    EngineManager& manager = EngineManager::Instance();
    EXPECT_FALSE(manager.IsRunning()) << "no engine named";
    IniDbase* settings = app_->Settings();
    ASSERT_TRUE(settings->WriteKey(IniKey(980, 987), TextString(engineFolder.c_str()), 2));
    ASSERT_TRUE(settings->WriteKey(IniKey(980, 988), TextString(engineFolder.c_str()), 2));
    ASSERT_TRUE(settings->WriteKey(IniKey(953, 954), TextString("1"), 2));
    app_.reset();
    EXPECT_FALSE(manager.IsRunning()) << "stopped with the program";

    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    ASSERT_EQ(manager.EngineKind(), 1);
    const int generation = manager.Generation();
    ByteBuffer sum("1+1;");
    ASSERT_TRUE(manager.Evaluate(sum, false));
    EXPECT_EQ(Text(sum), "2");

    // The host is killed while it computes: the engine reports its kernel
    // failed and refuses work until the program has started it again.
    std::atomic<bool> killed{false};
    MapleEngine::SetInterruptTest([&] {
        if (!killed.exchange(true)) ::kill(HostPid(), SIGKILL);
        return false;
    });
    ByteBuffer slow("add(k^k, k=1..100000);");
    EXPECT_FALSE(manager.Evaluate(slow, false));
    MapleEngine::SetInterruptTest(nullptr);
    EXPECT_TRUE(killed);
    manager.ResetError();
    ByteBuffer refused("1+1;");
    EXPECT_FALSE(manager.Evaluate(refused, false));

    // The restart request waits in the view's queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager.EngineKind(), 1);
    EXPECT_EQ(manager.Generation(), generation + 1);
    manager.ResetError();
    ByteBuffer again("2+3;");
    ASSERT_TRUE(manager.Evaluate(again, false));
    EXPECT_EQ(Text(again), "5");
    app_.reset();
    EXPECT_FALSE(manager.IsRunning());
}

}  // namespace
