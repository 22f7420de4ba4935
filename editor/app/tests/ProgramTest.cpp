// The program lumenwrite as a user starts it: it ends on a quit message
// with its settings saved, a second start hands its files to the first,
// a fatal signal leaves a crash report, a missing or damaged resource
// bundle or settings file gives the start-up messages, and without a
// display it says so.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "TextConvert.h"
#include "platform/ipc/SingleInstance.h"

// Starts the built program as a separate process with its own settings, runtime and temporary
// folders, and judges it from outside by exit status, error output and the files it leaves. Start
// builds the environment and spawns, WaitUntilListening holds a test back until start-up has
// claimed the instance, and Wait reaps the process. Start also redirects the error output to a
// file that Errors reads back, so Errors describes the latest start.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kBuiltProgram = std::string(LW_RUNTIME_DIR) + "/lumenwrite";

class Program : public app_test::UserFolders {
protected:
    // Starts the program with the test's folders; env entries with an empty
    // value are removed.
    pid_t Start(const std::string& program, const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
    {
        // emplace leaves a key the caller already gave, so these are defaults only. A test passing
        // an empty QT_QPA_PLATFORM keeps it empty, and the variable is then dropped instead of
        // becoming offscreen.
        env.emplace("QT_QPA_PLATFORM", "offscreen");
        env.emplace("XDG_CONFIG_HOME", config_);
        env.emplace("XDG_RUNTIME_DIR", runtime_);
        env.emplace("XDG_DATA_HOME", config_ + "/data");
        env.emplace("XDG_CACHE_HOME", config_ + "/cache");
        env.emplace("TMPDIR", temp_);
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            // An inherited variable is skipped when env names it, even with an empty value; that
            // is how an empty entry removes it.
            if (!env.count(name)) vars.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (!value.empty()) vars.push_back(name + "=" + value);
        std::vector<char*> envp;
        // The pointers refer into the strings of vars, which must not grow or change from here
        // until the spawn. The same holds for argStore and argv below.
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStore = {program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        errors_ = root_ + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncated on each start, so messages of an earlier process in the same test cannot
        // satisfy a later check.
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(result, 0);
        return pid;
    }

    // Waits for the process to end (Qt events are handled meanwhile);
    // false after the time limit, when the process is killed.
    bool Wait(pid_t pid, int& status, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // WNOHANG keeps the loop turning. A true result means the process has been reaped and
            // status is filled in, so the pid must not be waited for again.
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            // In the second-start test this process is itself the listening instance, and its
            // callbacks need the event loop while the child runs.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(pid, SIGKILL);
        // Reaps the killed process so that no zombie stays behind.
        waitpid(pid, &status, 0);
        return false;
    }

    // Waits until the program has claimed its instance and is listening.
    bool WaitUntilListening(pid_t pid)
    {
        const std::string socket = runtime_ + "/Lumenwrite550.socket";
        // Up to 3000 polls with 10 ms pauses, so about 30 seconds at least before giving up.
        for (int i = 0; i < 3000; ++i) {
            struct stat st {};
            if (stat(socket.c_str(), &st) == 0) return true;
            int status = 0;
            // A process that ended early stops the wait at once. It is reaped here and its status
            // is discarded, so a caller getting false should not call Wait on it.
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A program folder of its own: the program and the bundles asked for.
    std::string ProgramFolder(const std::vector<std::string>& bundles)
    {
        // The folder is the same on each call and bundles from an earlier call are not removed; a
        // test needing a different set must delete the folder first.
        const std::string folder = root_ + "/program";
        fs::create_directories(folder);
        fs::copy_file(kBuiltProgram, folder + "/lumenwrite", fs::copy_options::overwrite_existing);
        for (const std::string& bundle : bundles)
            fs::copy_file(std::string(LW_RUNTIME_DIR) + "/" + bundle + ".lwres", folder + "/" + bundle + ".lwres",
                          fs::copy_options::overwrite_existing);
        return folder;
    }

    std::string Errors() const { return app_test::ReadFile(errors_); }

    std::string errors_;
};

TEST_F(Program, AQuitMessageEndsItWithZeroAndTheSettingsSaved)
{
    const pid_t pid = Start(kBuiltProgram, {});
    ASSERT_TRUE(WaitUntilListening(pid)) << Errors();
    // Sent only after the socket exists. SIGTERM has to lead to an ordinary exit, hence the check
    // for WIFEXITED and code 0 and not for a death by signal.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(Wait(pid, status)) << Errors();
    ASSERT_TRUE(WIFEXITED(status)) << Errors();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Errors();
    const std::string hive = app_test::ReadFile(UserHive());
    EXPECT_NE(hive.find("\\MainWindow]"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"LargeButtons\"=\"0\""), std::string::npos);
    EXPECT_NE(hive.find("\"Bars\"=\"17\""), std::string::npos);
    // The content store's file is gone.
    EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(Program, ASecondStartHandsItsFilesToTheFirstAndEnds)
{
    app_test::Qt();
    // The test takes the role of the first instance under the program's own instance name, so the
    // process started below finds the name already claimed.
    lwp::SingleInstance first("Lumenwrite550");
    ASSERT_EQ(first.Claim(), lwp::SingleInstance::Role::kFirst);
    int activations = 0;
    std::vector<std::string> files;
    ASSERT_TRUE(first.Listen([&] { ++activations; }, [&](const std::string& f) { files.push_back(f); }));

    // Four arguments, two files expected: the 304-character name is too long to be handed over,
    // and /Q does not arrive as a file.
    const pid_t pid = Start(kBuiltProgram, {"one.tex", std::string(300, 'x') + ".tex", "two words.tex", "/Q"});
    int status = 0;
    ASSERT_TRUE(Wait(pid, status)) << Errors();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Errors();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(files, (std::vector<std::string>{"one.tex", "two words.tex"})) << "the long name is not handed over";
    EXPECT_FALSE(fs::exists(UserHive())) << "the second start touched no settings";
}

TEST_F(Program, AFatalSignalLeavesAReportBesideTheProgramAndTellsTheUser)
{
    const std::string folder = ProgramFolder({"lwz550ENU", "lwz550nores", "lwz550dlg"});
    // The empty value removes LW_RESOURCE_DIR, so an inherited setting cannot lead the program to
    // bundles outside this folder.
    const pid_t pid = Start(folder + "/lumenwrite", {}, {{"LW_RESOURCE_DIR", ""}});
    ASSERT_TRUE(WaitUntilListening(pid)) << Errors();
    // The content store's file shows that start-up has gone past the
    // crash reporter.
    for (int i = 0; i < 3000 && !fs::exists(temp_ + "/lwzd0000.tmp"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(temp_ + "/lwzd0000.tmp")) << Errors();
    kill(pid, SIGSEGV);
    int status = 0;
    ASSERT_TRUE(Wait(pid, status)) << Errors();
    // The process must still die of SIGSEGV after writing its report; a normal exit would hide the
    // crash from whoever started it.
    ASSERT_TRUE(WIFSIGNALED(status)) << Errors();
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string log = app_test::ReadFile(folder + "/ZKSException0000.log");
    EXPECT_NE(log.find("Lumenwrite 5.50"), std::string::npos) << log;
    EXPECT_NE(log.find("(SIGSEGV"), std::string::npos) << log;
    EXPECT_NE(log.find("Registers"), std::string::npos);
    EXPECT_NE(log.find("Backtrace"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/lumenwrite0000.mdmp"));
    // The user is told which file to send.
    EXPECT_NE(Errors().find(folder + "/lumenwrite0000.mdmp"), std::string::npos) << Errors();
    // The expected text is looked up in this process's own resources, so the check follows the
    // wording of entry 5167.
    EXPECT_NE(Errors().find(GetResText(5167).c_str()), std::string::npos) << Errors();
}

TEST_F(Program, MissingOrDamagedResourcesAndSettingsGiveTheStartUpMessages)
{
    // Damaged settings win over missing bundles: the last case has both faults and expects the
    // settings message. With no bundles at all, each fault has a wording different from the one
    // used when some bundle is present.
    struct Case {
        const char* name;
        std::vector<std::string> bundles;
        bool damageBundle;
        bool damageSettings;
        const char* message;
    } cases[] = {
        {"no bundle of the language", {"lwz550nores"}, false, false, "resources of Lumenwrite could not be loaded"},
        {"a damaged bundle", {"lwz550ENU", "lwz550nores"}, true, false, "resources of Lumenwrite could not be loaded"},
        {"damaged settings", {"lwz550ENU", "lwz550nores"}, false, true, "settings of Lumenwrite are missing or damaged"},
        {"no bundles at all", {}, false, false, "Failed to load resources! Closing..."},
        {"damaged settings, no bundles", {}, false, true, "Registry information missing or corrupted! Please reinstall."},
    };
    for (const Case& c : cases) {
        // Program folder and settings are rebuilt for each case; otherwise a bundle or damaged
        // settings file from the previous case would carry over.
        fs::remove_all(root_ + "/program");
        fs::remove_all(config_);
        fs::create_directories(config_ + "/lumenwrite");
        const std::string folder = ProgramFolder(c.bundles);
        // Cuts the copied bundle to 100 bytes: the file is there but incomplete, unlike the first
        // case where it is absent.
        if (c.damageBundle) fs::resize_file(folder + "/lwz550ENU.lwres", 100);
        if (c.damageSettings) app_test::WriteFile(UserHive(), "this is not a registry file\n");
        const pid_t pid = Start(folder + "/lumenwrite", {}, {{"LW_RESOURCE_DIR", ""}});
        int status = 0;
        ASSERT_TRUE(Wait(pid, status)) << c.name;
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": " << Errors();
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
        EXPECT_NE(Errors().find(c.message), std::string::npos) << c.name << ": " << Errors();
        if (c.damageSettings) { EXPECT_EQ(app_test::ReadFile(UserHive()), "this is not a registry file\n") << "the damaged file is kept"; }
    }
}

TEST_F(Program, WithoutADisplayItSaysSoAndEnds)
{
    // All three variables are removed, which leaves Qt neither the offscreen platform nor a
    // display to connect to.
    const pid_t pid = Start(kBuiltProgram, {}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    int status = 0;
    ASSERT_TRUE(Wait(pid, status));
    ASSERT_TRUE(WIFEXITED(status)) << Errors();
    // Exit code 2 sets a missing display apart from the resource and settings failures, which end
    // with 1.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(Errors().find("no display"), std::string::npos) << Errors();
}

}  // namespace
