// The runner of the passes: runs one after another, a failed start, a
// time limit, a pass killed from outside, cancelling; and the TeX log.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "PassRunner.h"
#include "TexLog.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using namespace typesettest;

// The scratch folder becomes the working directory, so files that a command names without a path,
// such as runs.txt, land there and can be read back by the test. The time limit keeps the default
// of RunSpec unless a test sets it.
RunSpec Spec(const std::string& line, unsigned runs, const fs::path& folder)
{
    RunSpec spec;
    spec.commandLine = line;
    spec.runsWanted = runs;
    spec.workingDir = folder.string();
    spec.pollMs = 50;
    return spec;
}

// The quoted part has to arrive at sh as one argument for runs.txt to fill. Its three lines show
// that the runs took place, which the count in the report alone would not.
TEST(PassRunner, RunsOneAfterAnotherWhateverTheExitCode)
{
    ScratchFolder scratch;
    // Each run appends a line; the last exits with an error and still counts.
    const RunReport report = RunPasses(Spec("sh -c \"echo run >> runs.txt; exit 3\"", 3, scratch.Path()));
    EXPECT_EQ(report.end, RunEnd::kFinished);
    EXPECT_EQ(report.runsStarted, 3u);
    EXPECT_EQ(report.exitCode, 3);
    EXPECT_EQ(ReadFile(scratch.Path() / "runs.txt"), "run\nrun\nrun\n");
}

// The program does not exist, so any attempt to start it would end in kStartFailed instead of
// kFinished.
TEST(PassRunner, NoRunsWantedEndsAtOnce)
{
    ScratchFolder scratch;
    const RunReport report = RunPasses(Spec("no-such-program-lw", 0, scratch.Path()));
    EXPECT_EQ(report.end, RunEnd::kFinished);
    EXPECT_EQ(report.runsStarted, 0u);
}

TEST(PassRunner, MissingProgramFailsToStart)
{
    ScratchFolder scratch;
    const RunReport report = RunPasses(Spec("no-such-program-lw -x file.tex", 2, scratch.Path()));
    EXPECT_EQ(report.end, RunEnd::kStartFailed);
    EXPECT_EQ(report.error, ENOENT);
    EXPECT_EQ(report.program, "no-such-program-lw");
    // The failed start counts as a run, and the second of the two wanted runs is not tried.
    EXPECT_EQ(report.runsStarted, 1u);
}

TEST(PassRunner, TimeLimitStopsThePass)
{
    ScratchFolder scratch;
    RunSpec spec = Spec("sleep 30", 2, scratch.Path());
    spec.timeLimitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const RunReport report = RunPasses(spec);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(report.end, RunEnd::kTimedOut);
    EXPECT_EQ(report.runsStarted, 1u);
    // The bound lies far from both outcomes: a pass stopped after 0.3 seconds meets it even on a
    // slow machine, while waiting for the whole sleep of 30 seconds would not.
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(PassRunner, PassKilledFromOutside)
{
    ScratchFolder scratch;
    // The shell replaces $$ by its own process number and so kills itself, which the runner must
    // tell apart from an exit with an error code.
    const RunReport report = RunPasses(Spec("sh -c \"kill -9 $$\"", 2, scratch.Path()));
    EXPECT_EQ(report.end, RunEnd::kKilled);
    EXPECT_EQ(report.signal, 9);
}

TEST(PassRunner, CancelStopsTheRunningPass)
{
    ScratchFolder scratch;
    int ticks = 0;
    // The callback returns true at the first tick (1 < 2) and false at the second (2 < 2), and
    // false asks for the cancel. Had RunPasses waited for the command to end, late.txt would
    // exist.
    const RunReport report = RunPasses(Spec("sh -c \"sleep 30; echo late > late.txt\"", 1, scratch.Path()),
                                       [&](const PassRunner&) { return ++ticks < 2; });
    EXPECT_EQ(report.end, RunEnd::kCancelled);
    EXPECT_FALSE(fs::exists(scratch.Path() / "late.txt"));
}

TEST(PassRunner, RunsWantedNeverBelowTheRunInProgress)
{
    ScratchFolder scratch;
    PassRunner runner(Spec("sh -c \"echo run >> runs.txt\"", 2, scratch.Path()));
    ASSERT_TRUE(runner.Begin());
    // Run 1 is already started, so a wish for 0 runs is raised to 1.
    runner.SetRunsWanted(0);
    EXPECT_EQ(runner.RunsWanted(), 1u);
    runner.SetRunsWanted(4);
    // Tick returns false once the passes are over, so the report is read after the loop.
    while (runner.Tick()) {}
    EXPECT_EQ(runner.Report().runsStarted, 4u);
    runner.SetRunsWanted(500);
    EXPECT_EQ(runner.RunsWanted(), 99u);
}

TEST(PassRunner, TexSearchPathPutsTheFoldersFirst)
{
    // The trailing colon matters to TeX: an empty entry in the path stands for its default
    // folders. An earlier value follows the given folders and gets a colon if it lacks one.
    EXPECT_EQ(TexInputsValue({"/prog", "/doc"}, nullptr), "/prog:/doc:");
    EXPECT_EQ(TexInputsValue({"/prog"}, "/mine:"), "/prog:/mine:");
    EXPECT_EQ(TexInputsValue({}, "/mine"), "/mine:");
    ScratchFolder scratch;
    RunSpec spec = Spec("sh -c \"printf %s $TEXINPUTS > env.txt\"", 1, scratch.Path());
    spec.texInputs = {"/program-folder"};
    ASSERT_EQ(RunPasses(spec).end, RunEnd::kFinished);
    EXPECT_EQ(ReadFile(scratch.Path() / "env.txt").rfind("/program-folder:", 0), 0u);
}

TEST(TexLog, FirstErrorAndItsLine)
{
    const struct {
        const char* log;
        bool found;
        const char* message;
        int line;
    } cases[] = {
        {"This is pdfTeX\n(./a.tex\n! Undefined control sequence.\nl.12 \\foo\n\n! Another.\nl.20 x\n", true, "Undefined control sequence.",
         12},
        {"! LaTeX Error: File `x.sty' not found.\r\n\r\nType X\r\nl.3 \\usepackage\r\n", true, "LaTeX Error: File `x.sty' not found.", 3},
        {"! Emergency stop.\n<*> a.tex\n", true, "Emergency stop.", 0},
        {"Output written on a.pdf (1 page).\n", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        // The message is the first line starting with "! ", without that mark, and the number
        // comes from the "l." line after it. In the first case that is 12, not the 20 of the
        // second error; with no "l." line it is 0.
        const TexError e = FirstTexError(c.log);
        EXPECT_EQ(e.found, c.found) << c.log;
        EXPECT_EQ(e.message, c.message) << c.log;
        EXPECT_EQ(e.line, c.line) << c.log;
    }
    EXPECT_FALSE(FirstTexErrorOfFile("/nonexistent/lw.log").found);
}

}  // namespace
