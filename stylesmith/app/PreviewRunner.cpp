/*
 * Typesets one document at a time with TeX and then opens a viewer on the PDF, keeping the run in
 * a single shared state object. RunPreviewTeX saves the style, starts TeX and puts a timer on the
 * asking window. That window's timer event has to come back through RunPreviewViewer, which waits,
 * stops an overlong run or starts the viewer. SetPreviewDocument has to be called first, as a
 * request without a document does nothing.
 */
#include "PreviewRunner.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <sstream>
#include <vector>

#include "ItemFormView.h"
#include "StyleBase.h"
#include "StyleDocument.h"
#include "StyleSettings.h"
#include "platform/proc/Process.h"

namespace {

// The time limit is tested only in a poll, so a run can exceed it by about this much.
constexpr int kPollMilliseconds = 1000;
// Used when TeXTimeLimit is missing, not a number or not above zero; atoi gives 0 for text that
// starts with no number.
constexpr int kDefaultTimeLimitSeconds = 120;

struct PreviewState {
    CStylesmithDoc* doc = nullptr;
    std::unique_ptr<lw::proc::Process> process;
    // True from the start of TeX until its end was handled or it was stopped, so one run opens at
    // most one viewer.
    bool pending = false;
    // Becomes null when the window is destroyed, so StopTimer does not call into a window closed
    // during the run.
    QPointer<QWidget> window;
    int timerId = 0;
    QElapsedTimer started;
};

PreviewState& State()
{
    static PreviewState state;
    return state;
}

// A command of the settings as an argument vector: words split at blanks
// (no shell reads it, so nothing in a file name can change what runs).
std::vector<std::string> Words(const std::string& command)
{
    // Quotes have no special meaning: tex -x "a b" gives four words. A blank command gives none,
    // which the callers test before starting anything.
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string DocumentPath(const std::string& name, bool sample) { return sample ? JoinPath(GetProgramFolder(), name) : name; }

void StopTimer()
{
    // The id is cleared even when the window has gone, since Qt ends the timers of a destroyed
    // object itself.
    PreviewState& state = State();
    if (state.window && state.timerId != 0) state.window->killTimer(state.timerId);
    state.timerId = 0;
}

}  // namespace

void SetPreviewDocument(CStylesmithDoc* doc) { State().doc = doc; }
int PreviewTimerId() { return State().timerId; }
bool PreviewPending() { return State().pending; }
bool PreviewRunning() { return State().process && State().process->Running(); }

std::string PreviewOutputPath(const std::string& name, bool sample) { return WithExtension(DocumentPath(name, sample), ".pdf"); }

void RunPreviewTeX(QWidget* window, const std::string& name, bool sample)
{
    PreviewState& state = State();
    if (!state.doc) return;
    if (name.empty()) {
        ReportWarning("This view has no sample document to preview.");
        return;
    }
    // The style goes where the document finds it: the preview style beside
    // the samples, or the style's own file for a user's document.
    const std::string stylePath = sample ? JoinPath(GetProgramFolder(), "stylesmithtemp.sty") : state.doc->GetPathName();
    if (stylePath.empty() || !state.doc->OnSaveDocument(stylePath)) {
        ReportWarning("The style could not be saved for the preview.");
        return;
    }
    const std::string command = ReadSetting("Test", "TrueTeXcmd", "None");
    if (command == "None") {
        ReportWarning("Make sure TrueTeXcmd is set in .ini file");
        return;
    }
    const std::string document = DocumentPath(name, sample);
    lw::proc::StartOptions options;
    options.argv = Words(command);
    if (options.argv.empty()) return;
    // Added after the splitting, so a path with blanks stays one argument.
    options.argv.push_back(document);
    options.workingDir = sample ? GetProgramFolder() : FolderOf(document);
    // TeX finds the base class beside the program and the styles in the
    // style folder, then its own files.
    options.setEnv.emplace_back("TEXINPUTS", GetProgramFolder() + ":" + GetMacrosFolder() + ":");
    // The steps that can fail come before the shared state changes, so a failed start leaves an
    // earlier run and its timer in place.
    std::unique_ptr<lw::proc::Process> process = lw::proc::Process::Start(options);
    if (!process) return;
    // A second preview takes the place of the first.
    StopTimer();
    state.process = std::move(process);
    state.window = window;
    state.timerId = window ? window->startTimer(kPollMilliseconds) : 0;
    state.started.start();
    state.pending = true;
}

void RunPreviewViewer(QWidget* window, int timerId, const std::string& name, bool sample)
{
    PreviewState& state = State();
    // A timer event left over from a replaced run carries another id or window and is ignored.
    if (timerId == 0 || timerId != state.timerId || window != state.window) return;
    if (state.process && state.process->Running()) {
        int limit = std::atoi(ReadSetting("Test", "TeXTimeLimit", "").c_str());
        if (limit <= 0) limit = kDefaultTimeLimitSeconds;
        // The limit is in seconds and elapsed() in milliseconds: 120 becomes 120000. The cast
        // keeps a large limit from overflowing int.
        if (state.started.elapsed() < static_cast<qint64>(limit) * 1000) return;
        state.process->Stop(2000);
        StopTimer();
        state.pending = false;
        ReportWarning("TeX did not end within " + std::to_string(limit) + " seconds and was stopped.");
        return;
    }
    StopTimer();
    if (!state.pending) return;
    state.pending = false;
    const std::string output = PreviewOutputPath(name, sample);
    // A failed run only adds a warning and the viewer still starts, since TeX can write pages in
    // spite of errors.
    if (state.process && !(state.process->Status().exited && state.process->Status().code == 0))
        ReportWarning("TeX reported errors: see " + WithExtension(DocumentPath(name, sample), ".log"));
    const std::string viewer = ReadSetting("Test", "DVISHOWcmd", "None");
    if (viewer == "None") {
        ReportWarning("Make sure DVISHOWcmd is set in .ini file");
        return;
    }
    lw::proc::StartOptions options;
    options.argv = Words(viewer);
    if (options.argv.empty()) return;
    options.argv.push_back(output);
    options.workingDir = GetProgramFolder();
    // Detached before the pointer ends with this statement; the shared state keeps no hold on the
    // viewer.
    if (std::unique_ptr<lw::proc::Process> shown = lw::proc::Process::Start(options)) shown->Detach();
}

void InstallPreviewRunner()
{
    PreviewRunner runner;
    runner.typeset = [](QWidget* window, const std::string& name, bool sample) { RunPreviewTeX(window, name, sample); };
    runner.show = [](QWidget* window, int timerId, const std::string& name, bool sample) {
        RunPreviewViewer(window, timerId, name, sample);
    };
    SetPreviewRunner(runner);
}
