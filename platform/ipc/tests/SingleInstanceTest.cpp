// The single-instance guard: the lock decides who is first, and a later
// process's files reach the first one in order, each answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ipc/SingleInstance.h"

namespace {

// QCoreApplication keeps referring to argc and argv, so they are static. The application is made
// on the first call and shared by the tests that follow.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "ipc_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Gives each test an empty runtime folder of its own. mkdtemp makes it with mode 0700, which the
// guard's check for a private folder demands.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/lw-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        App();
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + folder_ + "'";
        (void)!std::system(command.c_str());
    }
    std::string folder_;
};

TEST_F(RuntimeFolder, TheLockDecidesWhoIsFirst)
{
    lwp::SingleInstance first("Test550");
    EXPECT_EQ(first.Folder(), folder_);
    EXPECT_EQ(first.Claim(), lwp::SingleInstance::Role::kFirst);
    // Another process cannot take it while the first holds it.
    const pid_t child = fork();
    // The child opens the lock file anew, and flock treats that as a separate holder even though
    // the parent's descriptor was inherited. _exit skips the destructors of the objects copied
    // from the parent.
    if (child == 0) {
        lwp::SingleInstance second("Test550");
        _exit(second.Claim() == lwp::SingleInstance::Role::kSecond ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RuntimeFolder, FilesReachTheFirstInstanceInOrder)
{
    lwp::SingleInstance first("Test550");
    ASSERT_EQ(first.Claim(), lwp::SingleInstance::Role::kFirst);
    int activations = 0;
    std::vector<std::string> files;
    ASSERT_TRUE(first.Listen([&] { ++activations; }, [&](const std::string& f) { files.push_back(f); }));
    struct stat st {};
    ASSERT_EQ(stat(first.SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach the socket";

    const pid_t child = fork();
    if (child == 0) {
        lwp::SingleInstance second("Test550");
        // The 3000-byte name needs more than one length byte, so it also checks their order.
        const bool done = second.HandOver({"/a/one.tex", "two with blanks.tex", std::string(3000, 'x')}, 5, 100);
        _exit(done ? 0 : 1);
    }
    // The parent has to keep running its event loop here: the child waits for answers that OnData
    // sends from it, and a blocking waitpid would hold up both.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One hand-over activates once, however many files it brings.
    EXPECT_EQ(activations, 1);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "/a/one.tex");
    EXPECT_EQ(files[1], "two with blanks.tex");
    EXPECT_EQ(files[2].size(), 3000u);
}

TEST_F(RuntimeFolder, NobodyListeningMeansTheHandOverFails)
{
    // No one has made a socket in the fresh folder, so both attempts fail.
    lwp::SingleInstance second("Test550");
    EXPECT_FALSE(second.HandOver({"a.tex"}, 2, 10));
}

TEST_F(RuntimeFolder, AFolderOthersMayEnterIsNotUsed)
{
    chmod(folder_.c_str(), 0755);
    const std::string fallback = lwp::UserRuntimeFolder("lw-ipc-test");
    EXPECT_NE(fallback, folder_);
    // An empty result is allowed, as the fallback folder may be unavailable; one that is returned
    // must be private.
    if (!fallback.empty()) {
        struct stat st {};
        ASSERT_EQ(stat(fallback.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        rmdir(fallback.c_str());
    }
}

}  // namespace
