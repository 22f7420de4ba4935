// Child processes for the programs: the TeX passes, viewers, the engine host
// and other outside programs. A program is always started from an argument
// vector (never through a shell), so nothing in a file name or a setting can
// change what runs. The caller polls: nothing here blocks longer than the
// time it is given.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lw::proc {

struct StartOptions {
    // argv[0] is the program: a path, or a bare name looked up on PATH.
    std::vector<std::string> argv;
    // Empty: the caller's working folder.
    std::string workingDir;
    // Variables set (or replaced) in the child's environment.
    std::vector<std::pair<std::string, std::string>> setEnv;
    // Pipes to the child's standard streams; a stream without a pipe is
    // connected to /dev/null, unless a file is named for it.
    bool pipeStdin = false;
    bool pipeStdout = false;
    bool pipeStderr = false;
    // Standard error goes where standard output goes.
    bool stderrToStdout = false;
    // Standard output (and error, when joined) written to this file.
    std::string stdoutFile;
    // The child leads a process group of its own, so that stopping it also
    // stops what it started (a TeX pass running its helpers).
    bool ownGroup = true;
};

struct ExitStatus {
    bool exited = false;  // ended by itself: code is valid
    int code = 0;
    int signal = 0;  // ended by this signal (0 when it exited)
};

class Process {
public:
    // Starts the program. On failure returns null and sets *error to the
    // errno value (ENOENT: no such program, EACCES: not executable, ...).
    static std::unique_ptr<Process> Start(const StartOptions& options, int* error = nullptr);

    // A process still running when its object goes is killed and reaped.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }

    // The parent's ends of the pipes (-1 when there is none). They are
    // non-blocking and close on exec.
    int StdinFd() const { return in_; }
    int StdoutFd() const { return out_; }
    int StderrFd() const { return err_; }
    void CloseStdin();

    // Writes all of data to the child's standard input, waiting at most
    // timeoutMs for room in the pipe. False when the child is gone, the
    // pipe is closed or the time ran out.
    bool WriteStdin(const std::string& data, int timeoutMs);

    // Appends what can be read now (without waiting longer than timeoutMs
    // for the first byte) from standard output / error. Returns false once
    // the stream has reached its end.
    bool ReadStdout(std::string& into, int timeoutMs = 0);
    bool ReadStderr(std::string& into, int timeoutMs = 0);

    // True once the child has ended (it is reaped then). Never blocks.
    bool Poll();
    // Waits at most timeoutMs for the end; true when it has ended.
    bool Wait(int timeoutMs);
    bool Running() { return !Poll(); }
    const ExitStatus& Status() const { return status_; }

    // Asks the child (and its group) to end; Kill does not ask.
    void Terminate();
    void Kill();
    // Terminate, wait up to graceMs, then Kill and reap.
    void Stop(int graceMs);

    // Gives the process up: it goes on running after this object is gone
    // (the object no longer waits for it or stops it).
    void Detach();

private:
    Process() = default;
    void Signal(int sig);
    bool ReadFd(int& fd, std::string& into, int timeoutMs);

    pid_t pid_ = -1;
    bool ownGroup_ = true;
    bool ended_ = false;
    ExitStatus status_;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// The full path of a program as the child would find it: a name with a
// slash is taken as it stands (if executable); a bare name is looked up on
// PATH. Empty when there is none.
std::string FindProgram(const std::string& name);

// Starts a program that is not waited for (a viewer, a browser). Returns 0
// or the errno value. Launched children are reaped by the next call here or
// by ReapLaunched, so none stays a zombie.
// launched, when given, receives the started program's process id.
int Launch(const std::vector<std::string>& argv, const std::string& workingDir = {}, pid_t* launched = nullptr);
void ReapLaunched();

// A command text as an argument vector: blanks and tabs outside double
// quotes separate words, double quotes group and are dropped ("" is an
// empty word). No shell ever reads the text.
std::vector<std::string> SplitArguments(const std::string& line);

// Walks the running processes of this user (others' cannot be stopped by
// us, so they are not offered), in process id order: visit(pid, name) with
// the base name of the program the process runs (empty when it cannot be
// read); false from visit stops the walk. False when the process list
// cannot be read.
bool EnumerateProcesses(const std::function<bool(pid_t pid, const std::string& name)>& visit);

}  // namespace lw::proc
