// What the application tests share: one Qt application off screen, and a
// fresh folder per test for the user's settings, runtime files and
// temporary files.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lumenreg/LumenReg.h"
#include "platform/registry/Registry.h"

namespace app_test {

inline QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_RUNTIME_DIR and
// $TMPDIR in a new folder (start-up registers the document types in the
// data folder), and a style folder of the test's own.
class UserFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lw-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        config_ = root_ + "/config";
        runtime_ = root_ + "/run";
        temp_ = root_ + "/tmp";
        for (const std::string& folder : {config_, runtime_, temp_}) ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // Put back as they were when the test ends: a test after this one
        // must not find them naming folders that are gone.
        for (const char* name : kFolderVariables) {
            const char* value = std::getenv(name);
            savedVariables_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        setenv("TMPDIR", temp_.c_str(), 1);
        // The registry files follow the configuration folder.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (config_ + "/lumenwrite/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root_ + "/machine.reg").c_str());
        NoEngineAtStart();
        OwnStyleFolder();
        Qt();
    }
    // The machine's settings of a test name a value under the program's
    // registry path.
    void SetMachineText(const std::string& section, const char* name, const std::string& value)
    {
        char base[256] = {};
        std::uint32_t length = sizeof base;
        ASSERT_EQ(LWXGetRegistryPath(base, &length, 0, 2), 0);
        lwp::HKEY key = nullptr;
        std::uint32_t disposition = 0;
        ASSERT_EQ(lwp::RegCreateKeyEx(lwp::RegRootLocalMachine(), (std::string(base) + "\\" + section).c_str(),
                                      lwp::REG_OPTION_NON_VOLATILE, lwp::KEY_ALL_ACCESS, &key, &disposition),
                  lwp::ERROR_SUCCESS);
        lwp::RegSetValueEx(key, name, lwp::REG_SZ, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                           static_cast<std::uint32_t>(value.size() + 1));
        lwp::RegCloseKey(key);
    }
    // The program takes its style file from the style folder of the
    // settings, else from the "styles" folder beside the program, and opens
    // it for writing when a document is read: a test given that shared file
    // would have to wait for every other test of the program. Each test
    // works on a copy of the program's style folder instead.
    void OwnStyleFolder()
    {
        const std::string styles = root_ + "/styles";
        std::error_code error;
        std::filesystem::copy(std::string(LW_RUNTIME_DIR) + "/styles", styles, std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << "copying the program's style folder: " << error.message();
        SetMachineText("Styles", "StyleFolder", styles + "/");
    }
    // The program starts its engine by default, from beside the program: the
    // test programs have none beside them, so the machine's settings of a
    // test say to start none (a test that wants one names it itself).
    void NoEngineAtStart() { SetMachineText("Engines", "StartEngine", "0"); }
    void TearDown() override
    {
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
        (void)!std::system(("rm -rf '" + root_ + "'").c_str());
        for (const auto& [name, value] : savedVariables_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        savedVariables_.clear();
    }
    std::string UserHive() const { return config_ + "/lumenwrite/user.reg"; }

    std::string root_, config_, runtime_, temp_;

private:
    static constexpr const char* kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};
    std::vector<std::pair<const char*, std::optional<std::string>>> savedVariables_;
};

}  // namespace app_test
