/*
 * Runs one command line a wanted number of times in sequence, with at most one child process
 * alive. Begin must come first and starts the first run; the caller then repeats Tick until it
 * answers false, and each tick either waits for the live process or collects its status and starts
 * the next run. Every ending sets done_ and report_.end together, so the report is final from then
 * on. RunPasses wraps this loop in one call.
 */
#include "PassRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "TypesetPass.h"
#include "platform/proc/Process.h"

namespace lw::typeset {

namespace {

// The steady clock keeps a run's time limit correct when the system time is changed meanwhile.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Time a stopped pass gets to end by itself before it is killed.
constexpr int kStopGraceMs = 500;

}  // namespace

std::string TexInputsValue(const std::vector<std::string>& folders, const char* current)
{
    std::string value;
    for (const std::string& f : folders) {
        if (f.empty()) continue;
        value += f;
        value += ':';
    }
    // An empty entry (the trailing colon) stands for TeX's own search path.
    if (current != nullptr && *current != '\0') value += current;
    // Folders "/a", "" and "/b" with current "/c" give "/a:/b:/c:"; without current they give
    // "/a:/b:". A current that already ends in a colon gets no second one.
    if (value.empty() || value.back() != ':') value += ':';
    return value;
}

PassRunner::PassRunner(RunSpec spec) : spec_(std::move(spec))
{
    spec_.runsWanted = std::min(spec_.runsWanted, 99u);
    argv_ = SplitCommandLine(spec_.commandLine);
    if (!argv_.empty()) report_.program = argv_[0];
}

PassRunner::~PassRunner() = default;

bool PassRunner::Begin()
{
    report_.runsStarted = 0;
    return StartNextRun();
}

bool PassRunner::StartNextRun()
{
    // True here also covers having no run left or none wanted, so callers must look at done_ to
    // tell that from a started run.
    if (report_.runsStarted >= spec_.runsWanted) {
        done_ = true;
        report_.end = RunEnd::kFinished;
        return true;
    }
    // Counted before the start, so a run that fails to start is included in runsStarted.
    ++report_.runsStarted;
    proc::StartOptions options;
    options.argv = argv_;
    options.workingDir = spec_.workingDir;
    // TeX and BibTeX find the macro package and the document's own files.
    options.setEnv.emplace_back("TEXINPUTS", TexInputsValue(spec_.texInputs, std::getenv("TEXINPUTS")));
    options.setEnv.emplace_back("BIBINPUTS",
                                TexInputsValue(spec_.bibInputs.empty() ? spec_.texInputs : spec_.bibInputs, std::getenv("BIBINPUTS")));
    options.setEnv.emplace_back("BSTINPUTS",
                                TexInputsValue(spec_.bstInputs.empty() ? spec_.texInputs : spec_.bstInputs, std::getenv("BSTINPUTS")));
    int error = 0;
    process_ = argv_.empty() ? nullptr : proc::Process::Start(options, &error);
    if (!process_) {
        report_.end = RunEnd::kStartFailed;
        report_.error = argv_.empty() ? ENOENT : error;
        done_ = true;
        return false;
    }
    runStartMs_ = NowMs();
    return true;
}

bool PassRunner::Tick()
{
    if (done_) return false;
    int wait = spec_.pollMs;
    if (spec_.timeLimitMs > 0) {
        // The wait is cut to what the limit leaves: with a limit of 1000 ms, 900 ms gone and a
        // poll of 400 ms it is 100 ms. Past the limit it is 0.
        const long long left = runStartMs_ + spec_.timeLimitMs - NowMs();
        wait = static_cast<int>(std::clamp<long long>(left, 0, wait));
    }
    // The process is asked before the clock, so a run that has already ended counts as ended even
    // if it took longer than its limit.
    if (!process_->Wait(wait)) {
        if (spec_.timeLimitMs > 0 && NowMs() - runStartMs_ >= spec_.timeLimitMs) {
            process_->Stop(kStopGraceMs);
            process_.reset();
            report_.end = RunEnd::kTimedOut;
            done_ = true;
            return false;
        }
        return true;
    }
    const proc::ExitStatus status = process_->Status();
    process_.reset();
    if (!status.exited) {
        report_.end = RunEnd::kKilled;
        report_.signal = status.signal;
        done_ = true;
        return false;
    }
    // A pass that ends with an error code still counts as run: what TeX
    // found is read from its log afterwards.
    report_.exitCode = status.code;
    return StartNextRun() && !done_;
}

// With run 3 in progress a wish for 1 becomes 3, so the next StartNextRun finds nothing left and
// finishes normally.
void PassRunner::SetRunsWanted(unsigned runs) { spec_.runsWanted = std::clamp(runs, std::max(report_.runsStarted, 1u), 99u); }

void PassRunner::Cancel()
{
    // Keeps the ending already reported when the runs are over.
    if (done_) return;
    if (process_) {
        process_->Stop(kStopGraceMs);
        process_.reset();
    }
    report_.end = RunEnd::kCancelled;
    done_ = true;
}

RunReport RunPasses(const RunSpec& spec, const std::function<bool(PassRunner&)>& progress)
{
    PassRunner runner(spec);
    if (runner.Begin()) {
        while (runner.Tick()) {
            if (progress && !progress(runner)) {
                runner.Cancel();
                break;
            }
        }
    }
    return runner.Report();
}

}  // namespace lw::typeset
