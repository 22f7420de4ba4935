// The MuPAD kernel client: the kernel the editor's MuPAD engine drives. The
// kernel is the engine host program run in its MuPAD wording ("--mupad") as
// a child process, spoken to in the host's frames; the client hands the
// kernel's output to a message handler by channel, numbered by command.
//
// The kernel's settings are read from "mupkern.ini" in the kernel folder:
// lines "timelimit=<seconds>" (default 60) and "host=<program>" (relative
// to that folder; default "lwenginehost" there).
//
// A command runs inside Input: the call returns when the kernel is done.
// While it runs the event function is asked every 20 ms; a non-zero answer
// (or the time limit) interrupts the command, which then ends with an
// error. A kernel that dies, breaks the protocol or does not stop when
// interrupted is ended, and the fatal-exit function is called before Input
// returns false; the kernel is then unusable.
#pragma once

#include <memory>
#include <string>

namespace lw::mupad {

// Plot: the path of the plot file a plot call wrote.
enum class Channel { Result, Error, Warning, Plot };

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual void Output(int commandNumber, Channel channel, const std::string& text) = 0;
    // The command with this number is complete.
    virtual void Done(int commandNumber) = 0;
};

using EventFunction = int (*)(void* data);
using FatalExitFunction = void (*)(void* data);

class Kernel {
public:
    // Creates the kernel for a folder and starts it; null with the reason
    // when it cannot run.
    static std::unique_ptr<Kernel> Get(MessageHandler* handler, const std::string& folder, std::string* error);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    void SetEventFunction(EventFunction function, void* data);
    void SetFatalExitFunction(FatalExitFunction function, void* data);

    // Runs one command (statements ended by ';' show their results). False
    // when the kernel refused it (not running, or busy with another).
    bool Input(int commandNumber, const std::string& text);
    // Interrupts the running command; false when there is none to stop.
    bool Interrupt();
    // Ends the kernel.
    void Quit();
    bool Running() const;
    int Pid() const;
    int TimeLimitSeconds() const;

private:
    Kernel();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lw::mupad
