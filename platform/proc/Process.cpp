/*
 * Runs child processes through posix_spawn and follows them without blocking beyond a given time.
 * Start resolves the program, sets up pipes, streams, signals and environment, and returns an
 * object that owns the process id and the parent's pipe ends. Reads, writes and waits work on
 * non-blocking descriptors and WNOHANG, with Poll as the one place where such a child is reaped
 * and its status recorded; after that ended_ keeps signals from going to its id. Launch instead
 * detaches the child and puts its id on a shared, mutex-guarded list that ReapLaunched clears. The
 * rest splits command texts and walks /proc for the user's processes.
 */
#include "platform/proc/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lw::proc {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds until the deadline, cut down and never negative: 0.9 ms left already gives 0,
// which callers treat as time run out. A negative value must not reach poll, where it would mean
// waiting without limit.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The test for a regular file is needed because folders usually carry the execute bit too, and
// access alone would accept them.
bool Executable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Takes the descriptor by reference and sets it to -1, so closing twice does no harm and cannot
// hit a number that has been reused meanwhile.
void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe whose parent end does not block; both ends close on exec, the
// child's end is duplicated onto its stream by the spawn's file actions.
bool MakePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Inherited variables named in set are left out first and the new values appended, so a replaced
// variable does not appear twice with its old value in front. With PATH=/bin inherited and {PATH,
// /x} in set, only PATH=/x remains.
std::vector<std::string> MergedEnvironment(const std::vector<std::pair<std::string, std::string>>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name = eq ? std::string(*e, static_cast<size_t>(eq - *e)) : std::string(*e);
        bool replaced = false;
        for (const auto& [k, v] : set)
            if (k == name) replaced = true;
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

std::mutex g_launchedMutex;
// Ids of detached children not yet reaped; read and changed only under g_launchedMutex.
std::vector<pid_t> g_launched;

}  // namespace

std::string FindProgram(const std::string& name)
{
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return Executable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon count as an empty entry: for "/bin:" the first round ends at 4,
    // the second starts at 5, which equals the size, and looks in the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry means the current folder.
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
        candidate += '/';
        candidate += name;
        if (Executable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::unique_ptr<Process> Process::Start(const StartOptions& options, int* error)
{
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    if (options.argv.empty()) {
        err = EINVAL;
        return nullptr;
    }
    const std::string program = FindProgram(options.argv[0]);
    if (program.empty()) {
        // EACCES is kept for a path that exists but cannot be run; a bare name not found on PATH
        // gives ENOENT.
        err = options.argv[0].find('/') != std::string::npos && ::access(options.argv[0].c_str(), F_OK) == 0 ? EACCES : ENOENT;
        return nullptr;
    }

    int in[2] = {-1, -1}, out[2] = {-1, -1}, errp[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, errp}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
    };
    if ((options.pipeStdin && !MakePipe(in)) || (options.pipeStdout && !MakePipe(out)) ||
        (options.pipeStderr && !options.stderrToStdout && !MakePipe(errp))) {
        // errno is saved before closeAll, whose close calls could overwrite it.
        err = errno;
        closeAll();
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipeStdin) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.pipeStdout) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else if (!options.stdoutFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added, so descriptor 1 already points to its pipe,
    // file or /dev/null when it is copied onto 2. Placed earlier, this would copy the caller's own
    // standard output.
    if (options.stderrToStdout) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (options.pipeStderr) posix_spawn_file_actions_adddup2(&actions, errp[1], 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Added after the stream actions, so a relative stdoutFile is opened from the caller's folder
    // and not from workingDir.
    if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the child's own process id; Signal relies on this
        // when it sends to -pid_.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    sigset_t none, defaults;
    sigemptyset(&none);
    // Starts the child with no signal blocked, whatever the calling thread blocks; a blocked
    // SIGTERM would otherwise be inherited and make Terminate useless.
    posix_spawnattr_setsigmask(&attr, &none);
    // The caller may ignore SIGPIPE (it talks to children over pipes); the
    // child gets the ordinary dispositions back.
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    // posix_spawn wants null-terminated arrays of writable char pointers. The pointers lead into
    // argvStore and envStore, so neither may change or go away before the spawn returns.
    std::vector<std::string> argvStore(options.argv);
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = MergedEnvironment(options.setEnv);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns its error code directly, so rc is used and not errno.
        err = rc;
        closeAll();
        return nullptr;
    }
    // Writing to a child that died must give an error, not end the caller.
    ::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Process> p(new Process());
    p->pid_ = pid;
    p->ownGroup_ = options.ownGroup;
    // The parent must drop its copies of the child's ends: while it held a write end of the output
    // pipes, reading them would never reach the end of the stream.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(errp[1]);
    p->in_ = in[1];
    p->out_ = out[0];
    p->err_ = errp[0];
    for (int fd : {p->in_, p->out_, p->err_})
        if (fd >= 0) SetNonBlocking(fd);
    return p;
}

Process::~Process()
{
    // Stop(0) skips the polite request and kills at once. After Detach ended_ is true, so a
    // detached process is left running.
    if (!ended_) Stop(0);
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
}

void Process::CloseStdin() { CloseFd(in_); }

// Writes until the pipe is full, then polls for room with what is left of one overall deadline. On
// false a part of data may already have been written, and how much is not reported.
bool Process::WriteStdin(const std::string& data, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < data.size()) {
        if (in_ < 0) return false;
        const ssize_t n = ::write(in_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const int left = MsLeft(deadline);
        if (left == 0) return false;
        pollfd pfd{in_, POLLOUT, 0};
        if (::poll(&pfd, 1, left) < 0 && errno != EINTR) return false;
        // An error or hang-up here means that the reading end is closed, so more waiting would not
        // help.
        if (pfd.revents & (POLLERR | POLLHUP)) return false;
    }
    return true;
}

// Only the first byte is waited for; after that it reads until the pipe is empty (EAGAIN, true) or
// finished (false). The last call may append data and still return false, so callers must use into
// before acting on the result. fd is the member itself, so closing it here makes later calls
// return false at once.
bool Process::ReadFd(int& fd, std::string& into, int timeoutMs)
{
    if (fd < 0) return false;
    if (timeoutMs > 0) {
        pollfd pfd{fd, POLLIN, 0};
        while (::poll(&pfd, 1, timeoutMs) < 0 && errno == EINTR) {}
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            CloseFd(fd);
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        CloseFd(fd);
        return false;
    }
}

bool Process::ReadStdout(std::string& into, int timeoutMs) { return ReadFd(out_, into, timeoutMs); }
bool Process::ReadStderr(std::string& into, int timeoutMs) { return ReadFd(err_, into, timeoutMs); }

// A child can be reaped only once, so the result is stored and later calls return true without
// another waitpid, which might meet a reused id.
bool Process::Poll()
{
    if (ended_) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    if (r < 0 && errno == EINTR) return false;
    ended_ = true;
    if (r == pid_) {
        if (WIFEXITED(status)) {
            status_.exited = true;
            status_.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            status_.signal = WTERMSIG(status);
        }
    } else {
        // Reaped elsewhere (a SIGCHLD handler of the caller's): the end is
        // all that can be known.
        status_.signal = SIGKILL;
    }
    return true;
}

// Looks first and sleeps afterwards, so a timeout of 0 is a single check. The pauses double up to
// a limit, 1, 2, 4, 8, 16, then 20 ms, and are cut to the time left: short runs are noticed
// quickly and long ones cost little.
bool Process::Wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int step = 1;
    while (!Poll()) {
        const int left = MsLeft(deadline);
        if (left == 0) return false;
        ::usleep(static_cast<useconds_t>(std::min(step, left)) * 1000);
        step = std::min(step * 2, 20);
    }
    return true;
}

void Process::Signal(int sig)
{
    // Once the child is reaped its id may belong to another process. An id of -1 must not get
    // through either, since kill would take it as every process the user may signal.
    if (ended_ || pid_ <= 0) return;
    if (ownGroup_) ::kill(-pid_, sig);
    else ::kill(pid_, sig);
}

void Process::Terminate() { Signal(SIGTERM); }
void Process::Kill() { Signal(SIGKILL); }

void Process::Stop(int graceMs)
{
    if (Poll()) return;
    if (graceMs > 0) {
        Terminate();
        if (Wait(graceMs)) return;
    }
    Kill();
    // SIGKILL takes effect a little later, so this waits to reap the child, with a limit in case
    // it hangs in the kernel.
    Wait(5000);
}

void Process::Detach()
{
    // Marking it as ended turns off the destructor's Stop and any later signal; Poll then answers
    // true though the process may still run.
    ended_ = true;
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
}

void ReapLaunched()
{
    std::lock_guard<std::mutex> lock(g_launchedMutex);
    for (auto it = g_launched.begin(); it != g_launched.end();) {
        int status = 0;
        // Asks for each listed id and not for any child, which would swallow the exit status of
        // children that Process objects still wait for. An id that waitpid reports as an error is
        // dropped as well.
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == 0) ++it;
        else it = g_launched.erase(it);
    }
}

int Launch(const std::vector<std::string>& argv, const std::string& workingDir, pid_t* launched)
{
    // Clears ended children first, so the list does not grow with every launch. It takes the lock
    // itself and must therefore be called without holding it.
    ReapLaunched();
    StartOptions options;
    options.argv = argv;
    options.workingDir = workingDir;
    options.ownGroup = true;
    int error = 0;
    std::unique_ptr<Process> p = Process::Start(options, &error);
    if (!p) return error;
    {
        std::lock_guard<std::mutex> lock(g_launchedMutex);
        g_launched.push_back(p->Pid());
    }
    if (launched) *launched = p->Pid();
    p->Detach();
    return 0;
}

// The flag any, and not the length of word, tells whether a word has begun, which is how "" yields
// an empty word. The text view "a b".pdf "" gives three words: view, a b.pdf and an empty one. A
// quote left open runs to the end of the line.
std::vector<std::string> SplitArguments(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

bool EnumerateProcesses(const std::function<bool(pid_t pid, const std::string& name)>& visit)
{
    DIR* folder = ::opendir("/proc");
    if (!folder) return false;
    std::vector<pid_t> pids;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made up wholly of digits are processes; for "self" strtol stops at the first
        // letter and the entry is passed over.
        if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(folder);
    // The ids are collected first because readdir promises no order.
    std::sort(pids.begin(), pids.end());
    const uid_t self = ::getuid();
    for (pid_t pid : pids) {
        const std::string base = "/proc/" + std::to_string(pid);
        struct stat info {};
        // A process may end between the listing and this look; it is then skipped like one of
        // another user.
        if (::stat(base.c_str(), &info) != 0 || info.st_uid != self) continue;
        // argv[0] keeps the whole name, which the kernel's short command
        // name cuts to 15 characters.
        std::ifstream in(base + "/cmdline", std::ios::binary);
        std::string argv0;
        // The arguments in cmdline are separated by null characters, so reading up to the first
        // one gives argv[0] even when it contains blanks.
        std::getline(in, argv0, '\0');
        if (argv0.empty()) {
            // A process caught in the middle of exec shows no arguments yet,
            // but its program file is already known: its whole name beats
            // the cut command name.
            std::error_code error;
            argv0 = std::filesystem::read_symlink(base + "/exe", error).string();
            if (error) argv0.clear();
            // Linux adds this ending to the link when the program file has been removed or
            // replaced while running; it is not part of the name.
            constexpr std::string_view kDeleted = " (deleted)";
            if (argv0.size() > kDeleted.size() && argv0.ends_with(kDeleted)) argv0.resize(argv0.size() - kDeleted.size());
        }
        if (argv0.empty()) {
            std::ifstream comm(base + "/comm");
            std::getline(comm, argv0);
        }
        const size_t slash = argv0.rfind('/');
        // Passes on the part after the last slash, "latex" for "/usr/bin/latex". Stopping early
        // still counts as success, since false is kept for an unreadable /proc.
        if (!visit(pid, slash == std::string::npos ? argv0 : argv0.substr(slash + 1))) break;
    }
    return true;
}

}  // namespace lw::proc
