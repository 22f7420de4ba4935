// Running the CGI program of a form.
//
// The program is started directly from an argument vector (never through a
// shell), as a detached grandchild so that nobody has to wait for it: the
// go-between child ends at once and the program belongs to init. The four
// CGI variables go into the program's own environment only. Its input is
// written while its output is read, so a program that answers before it
// has read its whole input cannot block the exchange.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FormState.h"
#include "platform/fs/FileSystem.h"

extern char** environ;

namespace wyrcgi {

namespace {

constexpr std::size_t kReadBlock = 4096;
constexpr std::size_t kWriteBlock = 65536;
constexpr std::string_view kContentHeader = "Content-type:";

// A file descriptor that is closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    // False when close reported a failure (the descriptor is gone anyway).
    bool Close()
    {
        if (fd_ < 0) return true;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_ = -1;
};

// A pipe whose ends are closed on exec and lie above the standard
// descriptors, so that putting them in place of 0, 1 and 2 in the child can
// never overwrite one with another.
bool MakePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    for (Fd* end : {&readEnd, &writeEnd}) {
        if (end->get() >= 3) continue;
        const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return false;
        end->Reset(moved);
    }
    return true;
}

constexpr const char* kCgiNames[] = {"REQUEST_METHOD", "CONTENT_LENGTH", "CONTENT_TYPE", "HTTP_ACCEPT"};

bool IsCgiEntry(std::string_view entry)
{
    for (std::string_view name : kCgiNames)
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') return true;
    return false;
}

// The caller's environment with the CGI variables of a POST request in
// place of any it had.
std::vector<std::string> ProgramEnvironment(std::size_t bodyLength)
{
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (!IsCgiEntry(*entry)) env.emplace_back(*entry);
    env.emplace_back("REQUEST_METHOD=POST");
    env.emplace_back("CONTENT_LENGTH=" + std::to_string(bodyLength));
    env.emplace_back("CONTENT_TYPE=application/x-www-form-urlencoded");
    env.emplace_back("HTTP_ACCEPT=application/x-latex");
    return env;
}

std::vector<char*> PointerList(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

void ReportAndExit(int errorPipe, int code)
{
    const int value = code != 0 ? code : EINVAL;
    [[maybe_unused]] const ssize_t ignored = ::write(errorPipe, &value, sizeof value);
    ::_exit(127);
}

// Starts the program detached with input and output on the two pipe ends.
// 0 when it runs; otherwise the errno of what failed.
int StartDetached(const char* path, char* const argv[], char* const envp[], int input, int output)
{
    Fd errorRead, errorWrite;
    if (!MakePipe(errorRead, errorWrite)) return errno != 0 ? errno : EMFILE;
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are made.
    const int errorFd = errorWrite.get();
    sigset_t noSignals;
    sigemptyset(&noSignals);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;

    const pid_t middle = ::fork();
    if (middle < 0) return errno;
    if (middle == 0) {
        const pid_t program = ::fork();
        if (program < 0) ReportAndExit(errorFd, errno);
        if (program > 0) ::_exit(0);
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ReportAndExit(errorFd, errno);
        // Nothing else of the caller's reaches the program.
        if (errorFd > 3) ::close_range(3, static_cast<unsigned>(errorFd - 1), 0);
        ::close_range(static_cast<unsigned>(errorFd + 1), ~0U, 0);
        ::execve(path, argv, envp);
        ReportAndExit(errorFd, errno);
    }
    errorWrite.Close();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    int failure = 0;
    ssize_t got;
    while ((got = ::read(errorRead.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {}
    if (got == static_cast<ssize_t>(sizeof failure)) return failure;
    if (got != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
    return 0;
}

// While alive, a program that stops reading its input cannot end the
// caller with SIGPIPE: the signal is blocked in this thread and a pending
// one taken away before the mask is restored (the write sees EPIPE).
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
    }
    ~SigpipeGuard()
    {
        if (!wasPending_) {
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec now{};
                while (::sigtimedwait(&pipeSet_, nullptr, &now) < 0 && errno == EINTR) {}
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipeSet_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// Writes the body to the program's input while reading its output until
// the output ends. The input is closed when the body is written, or when
// the program stops reading it.
std::string Exchange(FormState& form, Fd& input, Fd& output)
{
    SigpipeGuard guard;
    const std::string& body = form.body;
    std::size_t written = 0;
    auto closeInput = [&] {
        if (!input.Close()) form.SetError(1);
    };
    if (body.empty()) closeInput();
    else ::fcntl(input.get(), F_SETFL, ::fcntl(input.get(), F_GETFL) | O_NONBLOCK);

    std::string received;
    char block[kReadBlock];
    for (;;) {
        pollfd fds[2] = {{output.get(), POLLIN, 0}, {input.get(), POLLOUT, 0}};
        const nfds_t count = input.IsOpen() ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && fds[1].revents != 0) {
            const std::size_t chunk = std::min(body.size() - written, kWriteBlock);
            const ssize_t put = ::write(input.get(), body.data() + written, chunk);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
                if (written == body.size()) closeInput();
            } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                // Not ready after all; poll again.
            } else {
                closeInput();  // the program reads no more of its input
            }
        }
        if (fds[0].revents != 0) {
            const ssize_t got = ::read(output.get(), block, sizeof block);
            if (got > 0) received.append(block, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN)) break;
        }
    }
    if (input.IsOpen()) closeInput();
    return received;
}

}  // namespace

std::optional<std::string> NativeProgramPath(const std::string& program) { return lwp::ToNativePath(program); }

bool ProgramExists(const std::string& program)
{
    if (program.find("://") != std::string::npos) return true;
    const std::optional<std::string> native = NativeProgramPath(program);
    if (!native) return false;
    const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool RunProgram(FormState& form)
{
    Fd outputRead, outputWrite;
    if (!MakePipe(outputRead, outputWrite)) {
        form.SetError(3);
        return false;
    }
    Fd inputRead, inputWrite;
    if (!MakePipe(inputRead, inputWrite)) {
        form.SetError(5);
        return false;
    }
    std::vector<std::string> env = ProgramEnvironment(form.body.size());

    if (!form.program) {
        form.SetError(9);
        return false;
    }
    // A path that cannot be mapped (or a URL) is passed as it is; starting
    // it then fails.
    const std::optional<std::string> native = NativeProgramPath(*form.program);
    std::vector<std::string> args{native ? *native : *form.program};
    if (form.action) args.push_back("ACTION=" + *form.action);
    std::vector<char*> argv = PointerList(args);
    std::vector<char*> envp = PointerList(env);

    if (StartDetached(args[0].c_str(), argv.data(), envp.data(), inputRead.get(), outputWrite.get()) != 0) {
        form.SetError(8);
        return false;
    }
    inputRead.Close();

    const bool firstAnswer = form.answer.empty();
    if (!outputWrite.Close()) {
        // Our copy of the write end would keep the output open for ever.
        form.SetError(2);
        if (!inputWrite.Close()) form.SetError(1);
        return true;
    }
    std::string received = Exchange(form, inputWrite, outputRead);
    if (!outputRead.Close()) form.SetError(1);
    // A header line of a web answer becomes a LaTeX comment.
    if (firstAnswer && std::string_view(received).substr(0, kContentHeader.size()) == kContentHeader)
        received.insert(received.begin(), '%');
    form.answer += received;
    return true;
}

}  // namespace wyrcgi
