/*
 * Starts copies of /bin/sleep under viewer-like names as real processes, calls
 * LumenwriteApp::TerminateHelperProcesses, and checks which ones survive. One test starts them as
 * direct children, the other through a shell, so that parentage is what differs. Each test works
 * in a folder named after its own process id, which keeps parallel runs apart.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <vector>

#include "LumenwriteApp.h"
#include "platform/proc/Process.h"

namespace fs = std::filesystem;

namespace {

// Two plot viewers run: the walk stops at the first, the second runs on;
// another program is left alone.
TEST(HelperProcessesTest, ExitStopsTheFirstPlotViewerOnly)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("viewers-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The odd capitals must still match, while the second name, which merely begins like a
    // viewer's, must not.
    fs::copy_file("/bin/sleep", folder / "vcamlwx.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file("/bin/sleep", folder / "VCamLWX.exe.other", fs::copy_options::overwrite_existing);
    std::vector<std::unique_ptr<lw::proc::Process>> running;
    for (const char* name : {"vcamlwx.EXE", "vcamlwx.EXE", "VCamLWX.exe.other"}) {
        lw::proc::StartOptions options;
        options.argv = {(folder / name).string(), "30"};
        running.push_back(lw::proc::Process::Start(options));
        ASSERT_TRUE(running.back());
    }
    LumenwriteApp::TerminateHelperProcesses();
    // The first in process id order goes: whichever of the two that is.
    int ended = -1;
    // Waits at most about 5 seconds (500 rounds of 10 ms); on timeout ended stays -1, and the
    // assertion below stops the test before it is used as an index.
    for (int round = 0; round < 500 && ended < 0; ++round) {
        for (int i : {0, 1})
            if (ended < 0 && !running[i]->Running()) ended = i;
        if (ended < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(ended, 0);
    EXPECT_EQ(running[ended]->Status().signal, SIGKILL);
    // 1 - ended is the other viewer: 0 gives 1, 1 gives 0.
    EXPECT_TRUE(running[1 - ended]->Running());
    EXPECT_TRUE(running[2]->Running());
    for (auto& process : running) process->Stop(1000);
    fs::remove_all(folder);
}

// A viewer this program did not start (here a shell's child) is another
// instance's: exit leaves it running.
TEST(HelperProcessesTest, AViewerOfAnotherProgramIsLeftAlone)
{
    const fs::path folder = fs::path(testing::TempDir()) / ("foreign-viewer-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path viewer = folder / "VCamLWX.exe";
    fs::copy_file("/bin/sleep", viewer, fs::copy_options::overwrite_existing);
    const fs::path pidFile = folder / "pid";
    lw::proc::StartOptions options;
    // The shell gets the viewer as $0 and the pid file as $1; its wait keeps it alive as the
    // viewer's parent.
    options.argv = {"/bin/sh", "-c", "\"$0\" 30 & echo $! > \"$1\"; wait", viewer.string(), pidFile.string()};
    auto shell = lw::proc::Process::Start(options);
    ASSERT_TRUE(shell);
    pid_t pid = 0;
    for (int round = 0; round < 500 && pid <= 0; ++round) {
        std::ifstream in(pidFile);
        // The file may be absent or still empty, so a failed read resets pid and the loop tries
        // again.
        if (!(in >> pid)) pid = 0;
        if (pid <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(pid, 0);
    LumenwriteApp::TerminateHelperProcesses();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Signal 0 delivers nothing and just tests that the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the foreign viewer was stopped";
    ::kill(pid, SIGTERM);
    shell->Stop(1000);
    fs::remove_all(folder);
}

}  // namespace
