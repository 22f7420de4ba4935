// The crash reporter, exercised in child processes that really crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crash/CrashReport.h"

namespace {

// Crashes forked children under a temporary folder and checks, from the parent, the files and the
// exit status they leave behind. The hook runs inside the child, so it can report back only
// through a file: the fixture sets this path before the fork, the child inherits it, and the
// parent reads the file after waitpid. The last test needs no crash and drives the remembered
// report path directly in the test process.
std::string gMarker;

// The emergency hook's test double: records the file it was told about.
void RecordHook(const char* reportFile)
{
    // Plain open and write, because this runs inside the signal handler; O_TRUNC makes a second
    // crash replace the first path.
    const int fd = open(gMarker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    (void)!write(fd, reportFile, std::strlen(reportFile));
    close(fd);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so a non-empty result also proves that
    // the file exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/lw-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        gMarker = folder_ + "/told.txt";
    }
    void TearDown() override { (void)!std::system(("rm -rf '" + folder_ + "'").c_str()); }

    // Crashes a child with a write through a bad pointer; returns its
    // terminating signal.
    int CrashChild()
    {
        const pid_t child = fork();
        // The handlers are installed in the child alone, which leaves the test runner's own signal
        // handling untouched.
        if (child == 0) {
            lwp::InitCrashReport("5.50", (folder_ + "/lumenwrite").c_str());
            lwp::InstallCrashHandlers(RecordHook);
            // An address the compiler cannot see through.
            volatile int* bad = reinterpret_cast<volatile int*>(std::strtoul("16", nullptr, 10));
            *bad = 1;
            // Reached only if the write did not fault; the parent then sees a normal exit and gets
            // -1. _exit skips the exit handlers inherited from the test runner.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    std::string folder_;
};

TEST_F(CrashFolder, AFaultLeavesALogAndADumpAndTellsTheHook)
{
    EXPECT_EQ(CrashChild(), SIGSEGV) << "the signal must still end the process";
    const std::string log = ReadFile(folder_ + "/ZKSException0000.log");
    EXPECT_EQ(log.rfind("Lumenwrite 5.50\r\n\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Exception b (SIGSEGV"), std::string::npos) << log;
    // The child writes to address 16, which the log prints in hexadecimal as 10; likewise signal
    // 11 appears as b.
    EXPECT_NE(log.find("Invalid write access attempted at address 10\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Registers"), std::string::npos);
    EXPECT_NE(log.find("    rax   "), std::string::npos);
    EXPECT_NE(log.find("Backtrace"), std::string::npos);
    EXPECT_NE(log.find("#1"), std::string::npos) << "the backtrace has more than the faulting frame";
    EXPECT_EQ(log.find("\n\n"), std::string::npos) << "every line break is CR LF";

    const std::string dump = ReadFile(folder_ + "/lumenwrite0000.mdmp");
    // 32 bytes cover the header up to and including the instruction pointer: 4 + 4 + 4 + 4 + 8 +
    // 8. The signal's low byte sits at offset 8.
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "LWMD");
    EXPECT_EQ(static_cast<unsigned char>(dump[8]), SIGSEGV);

    // The user is told about the dump, not the log.
    EXPECT_EQ(ReadFile(gMarker), folder_ + "/lumenwrite0000.mdmp");
}

TEST_F(CrashFolder, ASecondCrashTakesTheNextCounter)
{
    CrashChild();
    // The second child starts afresh, so it can learn that 0000 is taken only from the files on
    // disk.
    CrashChild();
    EXPECT_FALSE(ReadFile(folder_ + "/ZKSException0001.log").empty());
    EXPECT_FALSE(ReadFile(folder_ + "/lumenwrite0001.mdmp").empty());
    EXPECT_EQ(ReadFile(gMarker), folder_ + "/lumenwrite0001.mdmp");
}

TEST_F(CrashFolder, ASignalFromAnotherProcessNamesTheSender)
{
    const pid_t child = fork();
    if (child == 0) {
        lwp::InitCrashReport("", (folder_ + "/prog").c_str());
        lwp::InstallCrashHandlers(RecordHook);
        // The child signals itself, so the sender expected in the log is its own process id.
        kill(getpid(), SIGABRT);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    const std::string log = ReadFile(folder_ + "/ZKSException0000.log");
    EXPECT_EQ(log.rfind("Lumenwrite\r\n", 0), 0u);
    EXPECT_NE(log.find("(SIGABRT"), std::string::npos);
    EXPECT_NE(log.find("Sent by process " + std::to_string(child)), std::string::npos) << log;
    EXPECT_EQ(log.find("Invalid"), std::string::npos);
}

TEST(CrashReportFile, ADumpReplacesALogNeverTheReverse)
{
    lwp::InitCrashReport("", "/x/prog");
    lwp::RememberReportFile("/x/ZKSException0000.log");
    EXPECT_STREQ(lwp::CrashReportFile(), "/x/ZKSException0000.log");
    // The upper-case ending checks that a dump is recognised whatever the case of its extension.
    lwp::RememberReportFile("/x/prog0000.MDMP");
    EXPECT_STREQ(lwp::CrashReportFile(), "/x/prog0000.MDMP");
    lwp::RememberReportFile("/x/ZKSException0001.log");
    EXPECT_STREQ(lwp::CrashReportFile(), "/x/prog0000.MDMP");
}

}  // namespace
