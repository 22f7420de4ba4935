// What the application tests share: one Qt application off screen, and a
// fresh folder per test for the user's settings, runtime files and
// temporary files.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lumenreg/LumenReg.h"
#include "platform/registry/Registry.h"

namespace app_test {

inline QApplication& Qt() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_RUNTIME_DIR and
// $TMPDIR in a new folder (start-up registers the document types in the
// data folder).
class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lw-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        config_ = root_ + "/config";
        runtime_ = root_ + "/run";
        temp_ = root_ + "/tmp";
        for (const std::string& folder : {config_, runtime_, temp_}) ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        setenv("TMPDIR", temp_.c_str(), 1);
        // The registry files follow the configuration folder.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (config_ + "/lumenwrite/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root_ + "/machine.reg").c_str());
        NoEngineAtStart();
        Qt();
    }
    // The program starts its engine by default, from beside the program: the
    // test programs have none beside them, so the machine's settings of a
    // test say to start none (a test that wants one names it itself).
    static void NoEngineAtStart() {
        char base[256] = {};
        std::uint32_t length = sizeof base;
        ASSERT_EQ(LWXGetRegistryPath(base, &length, 0, 2), 0);
        lwp::HKEY key = nullptr;
        std::uint32_t disposition = 0;
        ASSERT_EQ(lwp::RegCreateKeyEx(lwp::RegRootLocalMachine(), (std::string(base) + "\\Engines").c_str(),
                                      lwp::REG_OPTION_NON_VOLATILE, lwp::KEY_ALL_ACCESS, &key, &disposition),
                  lwp::ERROR_SUCCESS);
        const char off[] = "0";
        lwp::RegSetValueEx(key, "StartEngine", lwp::REG_SZ, reinterpret_cast<const std::uint8_t*>(off), sizeof off);
        lwp::RegCloseKey(key);
    }
    void TearDown() override {
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
        (void)!std::system(("rm -rf '" + root_ + "'").c_str());
    }
    std::string UserHive() const { return config_ + "/lumenwrite/user.reg"; }

    std::string root_, config_, runtime_, temp_;
};

}  // namespace app_test
