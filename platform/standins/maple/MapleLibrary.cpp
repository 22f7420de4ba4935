// The Maple engine library: the entry points of MapleLibrary.h over the
// engine host program, run as a child process and spoken to in frames
// (HostProtocol.h).
//
// The host is started by MapleInitialize, restarted whenever it dies, is
// stopped or runs past the time limit, and ended by MapleQuit (or with the
// process). After a restart the commands that changed the kernel's state
// (assignments, files and packages read, names unassigned) are evaluated
// again, so the definitions made so far still hold. While a command runs
// the library waits in short steps and asks the interrupt callback at each
// one; a stop asks the host to interrupt the evaluation and restarts it
// when it does not answer in time.
#include "platform/standins/maple/MapleLibrary.h"

#include <dlfcn.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/proc/Process.h"
#include "platform/standins/maple/HostProtocol.h"
#include "platform/standins/maple/PlotScene.h"

namespace {

using namespace lw::enginehost;
using Clock = std::chrono::steady_clock;

constexpr long kKernelHandle = 1;
// How long one wait lasts before the interrupt callback is asked again.
constexpr int kPollStepMs = 20;
constexpr int kHostStartMs = 10000;
constexpr int kInterruptGraceMs = 2000;
constexpr int kDefaultTimeLimitSeconds = 60;
constexpr std::size_t kReplayLimit = 4u * 1024u * 1024u;
// How long a frame may wait for room in the pipe to the host.
constexpr int kWriteMs = 5000;

using HostProcess = lw::proc::Process;

// --- The kernel ----------------------------------------------------------

struct Kernel {
    std::string hostProgram;
    int timeLimitSeconds = kDefaultTimeLimitSeconds;
    std::unique_ptr<HostProcess> host;
    std::string incoming;
    std::vector<std::string> replay;
    std::size_t replaySize = 0;
    bool replayFull = false;  // state changes were left out of the record
    bool busy = false;  // a command is running (callbacks may not start another)
};

Kernel* g_kernel = nullptr;

// --- Plots ---------------------------------------------------------------

// The plots the commands made and the editor has not disposed of; a handle
// is the address of its plot, checked against this set before any use.
std::set<const PlotScene*>& LivePlots()
{
    static std::set<const PlotScene*> plots;
    return plots;
}

const PlotScene* FindPlot(void* handle)
{
    auto& live = LivePlots();
    auto found = live.find(static_cast<const PlotScene*>(handle));
    return found == live.end() ? nullptr : *found;
}

// A plot frame from the host: kept and handed to the new plot callback.
// Without a callback nobody could ever dispose of it, so it is not kept.
void TakePlot(const std::string& text, const MapleCallbacks* cb, void* data, bool& failed)
{
    auto scene = std::make_unique<PlotScene>();
    if (!PlotScene::Read(text, *scene)) {
        failed = true;
        if (cb && cb->error) cb->error(data, 0, "Error, the engine sent a plot that could not be read");
        return;
    }
    if (!cb || !cb->newPlot) return;
    const PlotScene* plot = scene.release();
    LivePlots().insert(plot);
    cb->newPlot(data, const_cast<PlotScene*>(plot));
}

std::string LibraryFolder()
{
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name[0] == '/') return name;
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

// The kernel's settings, after the five header bytes of "maple.ind" or
// "maple.lib" in the library folder: lines "timelimit=<seconds>" and
// "host=<program>" (relative to that folder). Lines starting with '#' and
// unknown keys are ignored.
void ReadSettings(const std::string& folder, Kernel& k)
{
    std::ifstream in(JoinPath(folder, "maple.ind"));
    if (!in) in.open(JoinPath(folder, "maple.lib"));
    std::string line;
    std::getline(in, line);  // the header
    HostSettings settings{k.timeLimitSeconds, k.hostProgram};
    ReadHostSettings(in, folder, settings);
    k.timeLimitSeconds = settings.timeLimitSeconds;
    k.hostProgram = settings.hostProgram;
}

// Starts the host and waits for its greeting. Empty on success, else why not.
std::string StartHost(Kernel& k)
{
    k.host.reset();
    k.incoming.clear();
    int error = 0;
    lw::proc::StartOptions options;
    options.argv = {k.hostProgram};
    options.pipeStdin = true;
    options.pipeStdout = true;
    k.host = HostProcess::Start(options, &error);
    if (!k.host) return "the engine host " + k.hostProgram + " could not be started: " + std::strerror(error);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHostStartMs);
    for (;;) {
        Frame frame;
        const TakeResult r = TakeFrame(k.incoming, frame);
        if (r == TakeResult::Frame && frame.type == FrameType::Hello) return {};
        if (r != TakeResult::NeedMore) break;
        if (!k.host->ReadStdout(k.incoming, kPollStepMs) || Clock::now() > deadline) break;
    }
    k.host->Stop(0);
    k.host.reset();
    return "the engine host " + k.hostProgram + " did not start";
}

// Whether a command changes what later commands see, so that it is
// evaluated again after a restart.
bool ChangesState(const std::string& command)
{
    for (const char* marker : {":=", "read", "with(", "unassign", "assign(", "alias(", "macro(", "assume(", "additionally(", "Digits"})
        if (command.find(marker) != std::string::npos) return true;
    return false;
}

// Maple's restart: nothing said before counts any more.
bool StartsAfresh(const std::string& command)
{
    const auto first = command.find_first_not_of(" \t\r\n");
    return first != std::string::npos && command.compare(first, 7, "restart") == 0 &&
           (first + 7 == command.size() || !std::isalnum(static_cast<unsigned char>(command[first + 7])));
}

// Stopped: interrupted or past the time limit, the host restarted.
// KernelFailed: the host died or broke the protocol, or could not be
// restarted.
enum class Outcome { Done, Stopped, KernelFailed };

std::string EndedText(const HostProcess& host)
{
    const lw::proc::ExitStatus& s = host.Status();
    if (s.signal) return "signal " + std::to_string(s.signal);
    return "exit code " + std::to_string(s.code);
}

Outcome Run(Kernel& k, const std::string& command, const MapleCallbacks* cb, void* data, bool& failed);

// Kills the host, starts a new one and evaluates the recorded commands
// again. Empty on success.
std::string Restart(Kernel& k)
{
    if (k.host) k.host->Stop(0);
    if (std::string why = StartHost(k); !why.empty()) return why;
    const std::vector<std::string> commands = std::move(k.replay);
    const bool full = k.replayFull;
    k.replay.clear();
    k.replaySize = 0;
    k.replayFull = false;
    for (const auto& c : commands) {
        bool failed = false;
        if (Run(k, c, nullptr, nullptr, failed) != Outcome::Done) return "the definitions could not be restored";
        k.replay.push_back(c);
        k.replaySize += c.size();
    }
    if (full) return "the latest definitions could not be restored (too many to keep)";
    return {};
}

void ReportError(const MapleCallbacks* cb, void* data, const std::string& text)
{
    if (cb && cb->error) cb->error(data, 0, text.c_str());
}

// Sends one command and passes what comes back to the callbacks until the
// host is done; otherwise (see Outcome) the host is restarted and the
// command's effects are lost.
Outcome Run(Kernel& k, const std::string& command, const MapleCallbacks* cb, void* data, bool& failed)
{
    std::string frame;
    AppendFrame(frame, FrameType::Evaluate, command);
    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(k.timeLimitSeconds);
    Clock::time_point interruptDeadline{};
    bool interruptSent = false;
    std::string stopReason;
    if (!k.host->WriteStdin(frame, kWriteMs)) {
        k.host->Stop(0);  // gone, or not reading: either way it is ended and reaped
        stopReason = "ended";
    }
    while (stopReason.empty()) {
        Frame f;
        const TakeResult r = TakeFrame(k.incoming, f);
        if (r == TakeResult::Broken) {
            stopReason = "broke the protocol";
            break;
        }
        if (r == TakeResult::Frame) {
            switch (f.type) {
            case FrameType::Text:
                if (!f.payload.empty() && cb && cb->text) cb->text(data, static_cast<unsigned char>(f.payload[0]), f.payload.c_str() + 1);
                break;
            case FrameType::Error:
                failed = true;
                ReportError(cb, data, f.payload);
                break;
            case FrameType::Status:
                if (cb && cb->status) {
                    long a = 0, b = 0, c = 0, d = 0;
                    std::sscanf(f.payload.c_str(), "%ld %ld %ld %ld", &a, &b, &c, &d);
                    cb->status(data, a, b, c, d);
                }
                break;
            case FrameType::Plot: TakePlot(f.payload, cb, data, failed); break;
            case FrameType::Done: return Outcome::Done;
            default: break;
            }
            continue;
        }
        if (!k.host->ReadStdout(k.incoming, kPollStepMs)) {
            k.host->Stop(0);  // reaps it
            stopReason = "ended";
            break;
        }
        const auto now = Clock::now();
        if (!interruptSent && cb && cb->interrupt && cb->interrupt(data)) {
            ::kill(k.host->Pid(), SIGINT);
            interruptSent = true;
            interruptDeadline = now + std::chrono::milliseconds(kInterruptGraceMs);
        }
        if (interruptSent && now > interruptDeadline) stopReason = "interrupted";
        else if (now > limit) stopReason = "timelimit";
    }
    failed = true;
    std::string text;
    if (stopReason == "timelimit")
        text = "Error, the computation ran past the time limit of " + std::to_string(k.timeLimitSeconds) + " seconds and was stopped";
    else if (stopReason == "interrupted") text = "Error, computation interrupted";
    else if (stopReason == "ended") text = "Error, the engine ended unexpectedly (" + EndedText(*k.host) + ")";
    else text = "Error, the engine " + stopReason;
    const bool stopped = stopReason == "timelimit" || stopReason == "interrupted";
    const std::string why = Restart(k);
    if (why.empty()) text += "; the engine was restarted";
    else text += "; the engine could not be restarted: " + why;
    ReportError(cb, data, text);
    return stopped && why.empty() ? Outcome::Stopped : Outcome::KernelFailed;
}

void CopyError(char* out, const std::string& text)
{
    if (!out) return;
    std::snprintf(out, 256, "%s", text.c_str());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) long MapleInitialize(int argc, char** argv, char* errorText)
{
    if (errorText) errorText[0] = '\0';
    if (g_kernel) {
        CopyError(errorText, "the kernel is already running");
        return 0;
    }
    if (argc < 3 || !argv || !argv[2]) {
        CopyError(errorText, "no library folder was given");
        return 0;
    }
    auto k = std::make_unique<Kernel>();
    k->hostProgram = JoinPath(LibraryFolder(), "lwenginehost");
    ReadSettings(argv[2], *k);
    if (std::string why = StartHost(*k); !why.empty()) {
        CopyError(errorText, why);
        return 0;
    }
    g_kernel = k.release();
    return kKernelHandle;
}

__attribute__((visibility("default"))) int MapleEvaluate(long kernel, const char* text, const MapleCallbacks* callbacks, void* data)
{
    if (kernel != kKernelHandle || !g_kernel) {
        ReportError(callbacks, data, "Error, the kernel is not running");
        return kMapleEvaluateKernelFailed;
    }
    Kernel& k = *g_kernel;
    if (k.busy) {
        ReportError(callbacks, data, "Error, the kernel is busy with another command");
        return kMapleEvaluateError;
    }
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } busy(k.busy);
    if (!k.host) {
        if (std::string why = Restart(k); !why.empty()) {
            ReportError(callbacks, data, "Error, the engine could not be restarted: " + why);
            return kMapleEvaluateKernelFailed;
        }
    }
    const std::string command = text ? text : "";
    if (command.size() > kMaxFramePayload) {
        ReportError(callbacks, data, "Error, the command is too long for the engine");
        return kMapleEvaluateError;
    }
    bool failed = false;
    const Outcome outcome = Run(k, command, callbacks, data, failed);
    const bool done = outcome == Outcome::Done;
    if (done && !failed && StartsAfresh(command)) {
        k.replay.clear();
        k.replaySize = 0;
        k.replayFull = false;
    } else if (done && !failed && ChangesState(command) && command.find("QPLT") == std::string::npos) {
        // (A plot command is not replayed: its plot parts live only until
        // its display.)
        if (k.replaySize + command.size() <= kReplayLimit) {
            k.replay.push_back(command);
            k.replaySize += command.size();
        } else {
            k.replayFull = true;
        }
    }
    if (outcome == Outcome::KernelFailed) return kMapleEvaluateKernelFailed;
    return failed ? kMapleEvaluateError : kMapleEvaluateOk;
}

__attribute__((visibility("default"))) void MapleQuit(long kernel)
{
    // Not from inside a callback of a running command: that command still
    // uses the kernel.
    if (kernel != kKernelHandle || !g_kernel || g_kernel->busy) return;
    Kernel* k = g_kernel;
    g_kernel = nullptr;
    if (k->host) {
        std::string frame;
        AppendFrame(frame, FrameType::Quit);
        k->host->WriteStdin(frame, kPollStepMs);
        k->host->CloseStdin();
        k->host->Wait(kHostStartMs / 10);
    }
    delete k;  // kills the host when it has not ended by itself
}

// Plots: a handle is a plot made by a command and not yet disposed of;
// any other handle gets the failure forms.

__attribute__((visibility("default"))) int PlotSetAttribute(void*, const char*, const char*) { return 0; }

__attribute__((visibility("default"))) int PlotGetAttribute(void*, const char*, char* value, int size)
{
    if (value && size > 0) value[0] = '\0';
    return 0;
}

__attribute__((visibility("default"))) int PlotGetDimensions(void* plot, int* width, int* height)
{
    // The plot has no size of its own: the editor's rectangle gives it one.
    if (width) *width = 0;
    if (height) *height = 0;
    return FindPlot(plot) ? 1 : 0;
}

__attribute__((visibility("default"))) void PlotDispose(void* plot)
{
    if (const PlotScene* scene = FindPlot(plot)) {
        LivePlots().erase(scene);
        delete scene;
    }
}

__attribute__((visibility("default"))) void PlotGetAxisRanges(void* plot, double* xmin, double* xmax, double* ymin, double* ymax,
                                                              double* zmin, double* zmax)
{
    const PlotScene* scene = FindPlot(plot);
    double* out[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    for (int i = 0; i < 6; ++i)
        if (out[i]) *out[i] = scene ? scene->range[i] : 0.0;
}

__attribute__((visibility("default"))) const char* PlotRender(void* plot, const MapleRenderCallbacks* callbacks, void* record)
{
    const PlotScene* scene = FindPlot(plot);
    if (!scene) return "this plot is not known to the engine";
    return RenderScene(*scene, callbacks, record);
}

__attribute__((visibility("default"))) int PlotGetFont(long, long c, char* family, int familySize, char* style, int styleSize, int* draw)
{
    if (family && familySize > 0) family[0] = '\0';
    if (style && styleSize > 0) style[0] = '\0';
    if (draw) *draw = 0;
    // c: the address of the font value the drawing handed to the text
    // function (PlotLabel::FontValue); 0 for a text without a font.
    std::string face;
    bool bold = false, italic = false;
    int size = 0;
    double turn = 0;
    if (!c || !ReadPlotFontValue(reinterpret_cast<const char*>(c), face, bold, italic, size, &turn)) return 0;
    PlotLabel words;
    words.bold = bold;
    words.italic = italic;
    words.size = size;
    // The style part of the value: what follows its "|".
    const std::string styleWords = words.FontValue(turn).substr(1);
    if (family && familySize > 0) std::snprintf(family, static_cast<std::size_t>(familySize), "%s", face.c_str());
    if (style && styleSize > 0) std::snprintf(style, static_cast<std::size_t>(styleSize), "%s", styleWords.c_str());
    if (draw) *draw = 1;
    return 1;
}

}  // extern "C"
