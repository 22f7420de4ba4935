/*
 * Runs real programs and checks what comes back from them: output text, exit codes, signals, errno
 * values and process lists. A typical test fills StartOptions, starts the child, moves data
 * through its pipes or a file, and waits for it or stops it before looking at its status. Waits
 * for a child's end carry a time limit, so a child that hangs fails a check there. The splitting
 * of argument text is checked from a table, without a process.
 */
#include "platform/proc/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using lw::proc::Process;
using lw::proc::StartOptions;

// Appends output until ReadStdout answers false or the deadline has passed. The deadline is looked
// at between reads, and running into it is not reported: the caller just gets the text read so
// far.
std::string ReadAll(Process& p, int timeoutMs = 5000)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (p.ReadStdout(out, 50) && std::chrono::steady_clock::now() < deadline) {}
    return out;
}

// Overwrites argv and pipeStdout in the options it is given; other settings are kept. The check is
// an EXPECT because a gtest ASSERT can only stand in a function returning void, so a failed start
// is recorded and null is returned.
std::unique_ptr<Process> StartShell(const std::string& script, StartOptions options = {})
{
    options.argv = {"/bin/sh", "-c", script};
    options.pipeStdout = true;
    int error = 0;
    auto p = Process::Start(options, &error);
    EXPECT_TRUE(p) << "errno " << error;
    return p;
}

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyStand)
{
    // Blanks, quotes and shell syntax in an argument are just characters.
    StartOptions options;
    // printf uses its format again for each further argument, so "%s|" marks where every argument
    // ends. A shell in between would have run the echo and split at the semicolon.
    options.argv = {"printf", "%s|", "a b", "$(echo no)", "x;y", "'q'"};
    options.pipeStdout = true;
    auto p = Process::Start(options);
    ASSERT_TRUE(p);
    EXPECT_EQ(ReadAll(*p), "a b|$(echo no)|x;y|'q'|");
    ASSERT_TRUE(p->Wait(5000));
    EXPECT_TRUE(p->Status().exited);
    EXPECT_EQ(p->Status().code, 0);
}

TEST(ProcessTest, StartFailuresGiveTheirErrno)
{
    struct Case {
        std::vector<std::string> argv;
        int error;
    };
    const std::filesystem::path notExec = std::filesystem::temp_directory_path() / "lw-proc-not-exec.txt";
    std::ofstream(notExec) << "text";
    // Without any execute bit the file cannot be run even by the superuser, so the EACCES case
    // does not depend on who runs the test.
    std::filesystem::permissions(notExec, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A bare name that is found nowhere and a path that does not exist both give ENOENT; an empty
    // argument list names no program at all and gives EINVAL.
    const Case cases[] = {
        {{"lw-no-such-program-here"}, ENOENT},
        {{"/nonexistent/folder/prog"}, ENOENT},
        {{notExec.string()}, EACCES},
        {{}, EINVAL},
    };
    for (const Case& c : cases) {
        StartOptions options;
        options.argv = c.argv;
        int error = 0;
        EXPECT_FALSE(Process::Start(options, &error));
        EXPECT_EQ(error, c.error) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    }
    std::filesystem::remove(notExec);
}

TEST(ProcessTest, ExitCodesAndSignalsAreReported)
{
    auto exits = StartShell("exit 3");
    ASSERT_TRUE(exits->Wait(5000));
    EXPECT_TRUE(exits->Status().exited);
    EXPECT_EQ(exits->Status().code, 3);

    // In the script $$ is the shell's own process number, so the shell kills itself and ends by a
    // signal instead of an exit code.
    auto killed = StartShell("kill -9 $$");
    ASSERT_TRUE(killed->Wait(5000));
    EXPECT_FALSE(killed->Status().exited);
    EXPECT_EQ(killed->Status().signal, SIGKILL);
}

TEST(ProcessTest, StdinAndStdoutPipesCarryData)
{
    StartOptions options;
    options.argv = {"cat"};
    options.pipeStdin = true;
    options.pipeStdout = true;
    auto p = Process::Start(options);
    ASSERT_TRUE(p);
    // More than a pipe holds, so writing and reading must interleave.
    std::string big(300000, 'x');
    big += "END";
    std::string got;
    size_t sent = 0;
    // The 300003 bytes go out as nine chunks of 32768 and a last one of 5091. Reading after each
    // chunk keeps cat from blocking on a full output pipe, which would stop it from taking more
    // input.
    while (sent < big.size()) {
        const size_t chunk = std::min<size_t>(32768, big.size() - sent);
        ASSERT_TRUE(p->WriteStdin(big.substr(sent, chunk), 5000));
        sent += chunk;
        p->ReadStdout(got);
    }
    // cat ends only at the end of its input, so without this close the loop below would go on
    // waiting for output.
    p->CloseStdin();
    while (p->ReadStdout(got, 50)) {}
    EXPECT_EQ(got, big);
    EXPECT_TRUE(p->Wait(5000));
}

TEST(ProcessTest, WorkingFolderEnvironmentAndOutputFile)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lw-proc-test";
    std::filesystem::create_directories(dir);
    StartOptions options;
    options.argv = {"/bin/sh", "-c", "pwd; echo \"$LW_PROC_PROBE\"; echo err >&2"};
    options.workingDir = dir.string();
    options.setEnv = {{"LW_PROC_PROBE", "a value"}};
    options.stdoutFile = (dir / "out.txt").string();
    options.stderrToStdout = true;
    auto p = Process::Start(options);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Wait(5000));
    std::ifstream in(options.stdoutFile);
    std::stringstream text;
    text << in.rdbuf();
    // The path is made canonical because the temporary folder may be reached through a symbolic
    // link. The last line shows that stderr goes on after stdout's text in the same file and does
    // not overwrite it.
    EXPECT_EQ(text.str(), std::filesystem::canonical(dir).string() + "\na value\nerr\n");
    std::filesystem::remove_all(dir);
}

TEST(ProcessTest, WaitGivesUpAtItsLimitAndStopEndsTheWholeGroup)
{
    // The shell starts a grandchild and says its number; stopping the
    // shell must end the grandchild too.
    auto p = StartShell("sleep 30 & echo $!; wait");
    std::string line;
    // Reading goes on until the line break is there, so that atoi never sees only the first digits
    // of the number.
    while (line.find('\n') == std::string::npos && p->ReadStdout(line, 100)) {}
    const pid_t grandchild = std::atoi(line.c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_FALSE(p->Wait(100));
    EXPECT_TRUE(p->Running());
    p->Stop(200);
    EXPECT_FALSE(p->Running());
    // SIGTERM as the reported signal shows that the shell ended at the request to terminate and
    // did not have to be killed.
    EXPECT_EQ(p->Status().signal, SIGTERM);
    // Once its parent is gone nobody may reap it here, so a zombie counts
    // as ended.
    auto ended = [grandchild] {
        // The file starts with the number, the name in parentheses and the state. "(sleep)" holds
        // no blank, so reading word by word puts the state third; a file that cannot be read means
        // the process is gone.
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    bool gone = false;
    // The grandchild may end a little later than the shell, so it is looked for up to 100 times,
    // 20 ms apart, about two seconds in all.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = ended();
        if (!gone) ::usleep(20000);
    }
    EXPECT_TRUE(gone);
}

TEST(ProcessTest, AStdinWriteToADeadChildFails)
{
    StartOptions options;
    options.argv = {"true"};
    options.pipeStdin = true;
    auto p = Process::Start(options);
    ASSERT_TRUE(p);
    // The child must have ended before the write, so that nobody is left to read the pipe. The
    // failure has to come back as an answer: a SIGPIPE with its default action would end the test
    // program.
    ASSERT_TRUE(p->Wait(5000));
    EXPECT_FALSE(p->WriteStdin(std::string(200000, 'x'), 1000));
}

TEST(ProcessTest, LaunchDoesNotWaitAndReportsAMissingProgram)
{
    EXPECT_EQ(lw::proc::Launch({"lw-no-such-viewer"}), ENOENT);
    EXPECT_EQ(lw::proc::Launch({"true"}), 0);
    EXPECT_EQ(lw::proc::FindProgram("sh").empty(), false);
    EXPECT_EQ(lw::proc::FindProgram("lw-no-such-viewer"), "");
}

}  // namespace

// An empty pair of quotes still makes an argument, quotes inside a word join their text to it, and
// a semicolon is an ordinary character.
TEST(SplitArguments, BlanksSeparateAndQuotesGroup)
{
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"  /q  /w ", {"/q", "/w"}},
        {"/o \"/tmp/a b.rap\" /w", {"/o", "/tmp/a b.rap", "/w"}},
        {"/x \"\" /y", {"/x", "", "/y"}},
        {"a;rm -rf x", {"a;rm", "-rf", "x"}},
        {"pre\"fix part\"", {"prefix part"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lw::proc::SplitArguments(c.text), c.arguments) << c.text;
}

namespace {

TEST(EnumerateProcesses, FindsAChildByItsWholeNameAndStopsWhenAsked)
{
    // A name longer than the kernel's 15-character command name.
    const std::filesystem::path program = std::filesystem::path(testing::TempDir()) / ("enum-" + std::to_string(::getpid())) /
                                          "long-viewer-name.exe";
    std::filesystem::create_directories(program.parent_path());
    // The copy runs under a file name of 20 characters, which the kernel's command name would cut
    // to "long-viewer-nam"; finding the whole name shows that the cut one was not used.
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    StartOptions options;
    options.argv = {program.string(), "30"};
    auto child = Process::Start(options);
    ASSERT_TRUE(child);

    // Process numbers are those of the /proc that is mounted: in a sandbox
    // whose /proc belongs to another process-number space they differ from
    // what spawning returned, so the number is compared only where /proc
    // agrees with this process about its own number.
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self", error).string();
    const bool sameNumbers = !error && self == std::to_string(::getpid());

    pid_t found = 0;
    int visited = 0;
    std::string seen;
    EXPECT_TRUE(lw::proc::EnumerateProcesses([&](pid_t pid, const std::string& name) {
        ++visited;
        seen += std::to_string(pid) + ":" + name + " ";
        if (name == "long-viewer-name.exe" && (!sameNumbers || pid == child->Pid())) found = pid;
        return true;
    }));
    EXPECT_NE(found, 0) << "child " << child->Pid() << ", /proc/self " << self << ", seen " << seen;
    EXPECT_GT(visited, 1);

    visited = 0;
    // The callback answers false at its first call, since 1 < 1 does not hold. Stopping early
    // still counts as success.
    EXPECT_TRUE(lw::proc::EnumerateProcesses([&](pid_t, const std::string&) { return ++visited < 1; }));
    EXPECT_EQ(visited, 1);
    child->Stop(1000);
    std::filesystem::remove_all(program.parent_path());
}

}  // namespace
