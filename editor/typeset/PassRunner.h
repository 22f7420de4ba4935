// The runner of the TeX passes: one command line run a number of times, one
// run after another, each started from an argument vector (never through a
// shell) and polled every 400 ms, so that the caller's user interface stays
// alive and can cancel. A run that outlives its time limit is stopped, and
// so is the running pass when the user cancels: a TeX pass left behind
// would hold the files that the next command writes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lw::proc {
class Process;
}

namespace lw::typeset {

struct RunSpec {
    std::string commandLine;
    std::string title;
    std::string workingDir;
    unsigned runsWanted = 0;
    // Folders TeX searches before its own (TEXINPUTS): the program
    // folder with the macro package, the document's folder.
    std::vector<std::string> texInputs;
    // Folders BibTeX searches for databases (BIBINPUTS) and styles
    // (BSTINPUTS); empty entries are skipped.
    std::vector<std::string> bibInputs;
    std::vector<std::string> bstInputs;
    // The limit of one run; 0: none.
    int timeLimitMs = 0;
    int pollMs = 400;
};

enum class RunEnd {
    kFinished,  // every run wanted was started and has ended
    kStartFailed,  // a run could not be started (no such program, ...)
    kCancelled,  // the user cancelled; the running pass was stopped
    kTimedOut,  // a run outlived its time limit and was stopped
    kKilled,  // a run was ended by a signal from outside
};

struct RunReport {
    RunEnd end = RunEnd::kFinished;
    unsigned runsStarted = 0;
    int error = 0;  // errno of a failed start
    int exitCode = 0;  // of the last run that exited
    int signal = 0;  // of a killed run
    std::string program;
};

class PassRunner {
public:
    explicit PassRunner(RunSpec spec);
    ~PassRunner();
    PassRunner(const PassRunner&) = delete;
    PassRunner& operator=(const PassRunner&) = delete;

    // Starts the first run (or ends at once when none is wanted). False
    // when it could not be started.
    bool Begin();
    // One tick of the poll: waits at most the poll interval for the running
    // pass, starts the next run when it has ended. True while runs go on.
    bool Tick();
    // The user raises or lowers the number of runs; never below the run in
    // progress, never above 99.
    void SetRunsWanted(unsigned runs);
    void Cancel();

    bool Done() const { return done_; }
    const RunReport& Report() const { return report_; }
    unsigned RunsWanted() const { return spec_.runsWanted; }
    const RunSpec& Spec() const { return spec_; }

private:
    bool StartNextRun();

    RunSpec spec_;
    RunReport report_;
    std::unique_ptr<proc::Process> process_;
    std::vector<std::string> argv_;
    long long runStartMs_ = 0;
    bool done_ = false;
};

// Runs every pass to its end; progress(run) is called after every tick
// (a dialog shows the run and pumps its events there) and cancels the runs
// when it answers false.
RunReport RunPasses(const RunSpec& spec, const std::function<bool(PassRunner&)>& progress = {});

// The TEXINPUTS value that puts the folders before TeX's own search path.
std::string TexInputsValue(const std::vector<std::string>& folders, const char* current);

}  // namespace lw::typeset
