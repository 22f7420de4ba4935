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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/standins/maple/HostProtocol.h"

extern char** environ;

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

// --- The host child (until the process layer serves it) ----------------

class HostProcess {
public:
    static std::unique_ptr<HostProcess> Start(const std::vector<std::string>& argv, int* error) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return *error = errno, nullptr;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            *error = errno;
            ::close(in[0]);
            ::close(in[1]);
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (rc != 0) {
            *error = rc;
            ::close(in[1]);
            ::close(out[0]);
            return nullptr;
        }
        auto p = std::unique_ptr<HostProcess>(new HostProcess);
        p->pid_ = pid;
        p->in_ = in[1];
        p->out_ = out[0];
        ::fcntl(p->out_, F_SETFL, ::fcntl(p->out_, F_GETFL) | O_NONBLOCK);
        return p;
    }
    ~HostProcess() {
        Kill();
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
    }
    pid_t Pid() const { return pid_; }
    int StdoutFd() const { return out_; }
    bool WriteStdin(const std::string& data) {
        // A host that died must not take the editor with it by SIGPIPE.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        std::size_t done = 0;
        bool ok = true;
        while (done < data.size()) {
            const ssize_t n = ::write(in_, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (!ok && errno == EPIPE) {
            const timespec zero = {0, 0};
            sigtimedwait(&block, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return ok;
    }
    // Appends what arrives within timeoutMs; false at the end of the stream.
    bool ReadStdout(std::string& into, int timeoutMs) {
        pollfd p = {out_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return true;
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n > 0) {
                into.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0;  // 0: end of stream; EAGAIN: nothing more now
        }
    }
    bool Poll() {
        if (ended_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
        return ended_;
    }
    int Signal() const { return signal_; }
    int Code() const { return code_; }
    void Interrupt() {
        if (!ended_) ::kill(pid_, SIGINT);
    }
    void Kill() {
        if (ended_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
        signal_ = SIGKILL;
    }

private:
    HostProcess() = default;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool ended_ = false;
    int signal_ = 0;
    int code_ = 0;
};

// --- The kernel ----------------------------------------------------------

struct Kernel {
    std::string hostProgram;
    int timeLimitSeconds = kDefaultTimeLimitSeconds;
    std::unique_ptr<HostProcess> host;
    std::string incoming;
    std::vector<std::string> replay;
    std::size_t replaySize = 0;
    bool replayComplete = true;
};

Kernel* g_kernel = nullptr;

std::string LibraryFolder() {
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

// The kernel's settings, after the five header bytes of "maple.ind" or
// "maple.lib" in the library folder: lines "timelimit=<seconds>" and
// "host=<program>" (relative to that folder). Lines starting with '#' and
// unknown keys are ignored.
void ReadSettings(const std::string& folder, Kernel& k) {
    std::ifstream in(JoinPath(folder, "maple.ind"));
    if (!in) in.open(JoinPath(folder, "maple.lib"));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "timelimit") {
            char* end = nullptr;
            const long s = std::strtol(value.c_str(), &end, 10);
            if (end && *end == '\0' && s > 0 && s <= 86400) k.timeLimitSeconds = static_cast<int>(s);
        } else if (key == "host" && !value.empty()) {
            k.hostProgram = JoinPath(folder, value);
        }
    }
}

// Starts the host and waits for its greeting. Empty on success, else why not.
std::string StartHost(Kernel& k) {
    k.host.reset();
    k.incoming.clear();
    int error = 0;
    k.host = HostProcess::Start({k.hostProgram}, &error);
    if (!k.host) return "the engine host " + k.hostProgram + " could not be started: " + std::strerror(error);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHostStartMs);
    for (;;) {
        Frame frame;
        const TakeResult r = TakeFrame(k.incoming, frame);
        if (r == TakeResult::Frame && frame.type == FrameType::Hello) return {};
        if (r != TakeResult::NeedMore) break;
        if (!k.host->ReadStdout(k.incoming, kPollStepMs) || Clock::now() > deadline) break;
    }
    k.host->Kill();
    k.host.reset();
    return "the engine host " + k.hostProgram + " did not start";
}

// Whether a command changes what later commands see, so that it is
// evaluated again after a restart.
bool ChangesState(const std::string& command) {
    for (const char* marker : {":=", "read", "with(", "unassign", "assign(", "alias(", "macro("})
        if (command.find(marker) != std::string::npos) return true;
    return false;
}

enum class Outcome { Done, Stopped };

std::string EndedText(const HostProcess& host) {
    if (host.Signal()) return "signal " + std::to_string(host.Signal());
    return "exit code " + std::to_string(host.Code());
}

Outcome Run(Kernel& k, const std::string& command, const MapleCallbacks* cb, void* data, bool& failed);

// Kills the host, starts a new one and evaluates the recorded commands
// again. Empty on success.
std::string Restart(Kernel& k) {
    if (k.host) k.host->Kill();
    if (std::string why = StartHost(k); !why.empty()) return why;
    const std::vector<std::string> commands = std::move(k.replay);
    k.replay.clear();
    k.replaySize = 0;
    for (const auto& c : commands) {
        bool failed = false;
        if (Run(k, c, nullptr, nullptr, failed) != Outcome::Done) return "the definitions could not be restored";
    }
    return {};
}

void ReportError(const MapleCallbacks* cb, void* data, const std::string& text) {
    if (cb && cb->error) cb->error(data, 0, text.c_str());
}

// Sends one command and passes what comes back to the callbacks until the
// host is done. Stopped: the host was restarted (the command's effects
// are lost) or could not be.
Outcome Run(Kernel& k, const std::string& command, const MapleCallbacks* cb, void* data, bool& failed) {
    std::string frame;
    AppendFrame(frame, FrameType::Evaluate, command);
    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(k.timeLimitSeconds);
    Clock::time_point interruptDeadline{};
    bool interruptSent = false;
    std::string stopReason;
    if (!k.host->WriteStdin(frame)) stopReason = "ended";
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
                if (!f.payload.empty() && cb && cb->text)
                    cb->text(data, static_cast<unsigned char>(f.payload[0]), f.payload.c_str() + 1);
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
            case FrameType::Done:
                return Outcome::Done;
            default:
                break;
            }
            continue;
        }
        if (!k.host->ReadStdout(k.incoming, kPollStepMs)) {
            k.host->Kill();  // reaps it
            stopReason = "ended";
            break;
        }
        const auto now = Clock::now();
        if (!interruptSent && cb && cb->interrupt && cb->interrupt(data)) {
            k.host->Interrupt();
            interruptSent = true;
            interruptDeadline = now + std::chrono::milliseconds(kInterruptGraceMs);
        }
        if (interruptSent && now > interruptDeadline) stopReason = "interrupted";
        else if (now > limit) stopReason = "timelimit";
    }
    failed = true;
    std::string text;
    if (stopReason == "timelimit")
        text = "Error, the computation ran past the time limit of " + std::to_string(k.timeLimitSeconds) +
               " seconds and was stopped";
    else if (stopReason == "interrupted")
        text = "Error, computation interrupted";
    else if (stopReason == "ended")
        text = "Error, the engine ended unexpectedly (" + EndedText(*k.host) + ")";
    else
        text = "Error, the engine " + stopReason;
    if (std::string why = Restart(k); why.empty()) text += "; the engine was restarted";
    else text += "; the engine could not be restarted: " + why;
    ReportError(cb, data, text);
    return Outcome::Stopped;
}

void CopyError(char* out, const std::string& text) {
    if (!out) return;
    std::snprintf(out, 256, "%s", text.c_str());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) long MapleInitialize(int argc, char** argv, char* errorText) {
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

__attribute__((visibility("default"))) int MapleEvaluate(long kernel, const char* text, const MapleCallbacks* callbacks,
                                                         void* data) {
    if (kernel != kKernelHandle || !g_kernel) {
        ReportError(callbacks, data, "Error, the kernel is not running");
        return 1;
    }
    Kernel& k = *g_kernel;
    if (!k.host) {
        if (std::string why = Restart(k); !why.empty()) {
            ReportError(callbacks, data, "Error, the engine could not be restarted: " + why);
            return 1;
        }
    }
    const std::string command = text ? text : "";
    bool failed = false;
    if (Run(k, command, callbacks, data, failed) == Outcome::Done && !failed && ChangesState(command)) {
        if (k.replaySize + command.size() <= kReplayLimit) {
            k.replay.push_back(command);
            k.replaySize += command.size();
        }
    }
    return failed ? 1 : 0;
}

__attribute__((visibility("default"))) void MapleQuit(long kernel) {
    if (kernel != kKernelHandle || !g_kernel) return;
    Kernel* k = g_kernel;
    g_kernel = nullptr;
    if (k->host) {
        std::string frame;
        AppendFrame(frame, FrameType::Quit);
        k->host->WriteStdin(frame);
    }
    delete k;  // kills the host when it has not ended by itself
}

// Plots: this kernel makes none, so no handle can be valid.

__attribute__((visibility("default"))) int PlotSetAttribute(void*, const char*, const char*) { return 0; }

__attribute__((visibility("default"))) int PlotGetAttribute(void*, const char*, char* value, int size) {
    if (value && size > 0) value[0] = '\0';
    return 0;
}

__attribute__((visibility("default"))) int PlotGetDimensions(void*, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    return 0;
}

__attribute__((visibility("default"))) void PlotDispose(void*) {}

__attribute__((visibility("default"))) void PlotGetAxisRanges(void*, double* xmin, double* xmax, double* ymin,
                                                              double* ymax, double* zmin, double* zmax) {
    for (double* p : {xmin, xmax, ymin, ymax, zmin, zmax})
        if (p) *p = 0.0;
}

__attribute__((visibility("default"))) const char* PlotRender(void*, const MapleRenderCallbacks*, void*) {
    return "this engine makes no plots";
}

__attribute__((visibility("default"))) int PlotGetFont(long, long, char* family, int familySize, char* style,
                                                       int styleSize, int* draw) {
    if (family && familySize > 0) family[0] = '\0';
    if (style && styleSize > 0) style[0] = '\0';
    if (draw) *draw = 0;
    return 0;
}

}  // extern "C"
