/*
 * Runs the engine host as a child process and turns its framed replies into calls on the message
 * handler. Get reads the settings and starts the host, which must greet with a Hello frame before
 * a kernel is handed out. Input then sends one command and stays in a polling loop that passes
 * output on, asks the event function and watches the time limit. After a fatal exit or Quit there
 * is no host, and Input refuses further commands.
 */
#include "platform/standins/mupad/MupadKernel.h"

#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/proc/Process.h"
#include "platform/standins/maple/HostProtocol.h"

namespace lw::mupad {

using namespace lw::enginehost;
using Clock = std::chrono::steady_clock;

namespace {

// Longest wait of one read, and so roughly the pause between two looks at the event function and
// the clock.
constexpr int kPollStepMs = 20;
constexpr int kHostStartMs = 10000;
constexpr int kInterruptGraceMs = 2000;
constexpr int kWriteMs = 5000;
constexpr int kDefaultTimeLimitSeconds = 60;

}  // namespace

// A non-null host is what counts as running.
struct Kernel::Impl {
    MessageHandler* handler = nullptr;
    std::string hostProgram;
    int timeLimitSeconds = kDefaultTimeLimitSeconds;
    std::unique_ptr<lw::proc::Process> host;
    // Bytes read but not yet taken as frames. A read may end inside a frame, so the rest waits
    // here for the next one.
    std::string incoming;
    EventFunction event = nullptr;
    void* eventData = nullptr;
    FatalExitFunction fatal = nullptr;
    void* fatalData = nullptr;
    bool busy = false;
    // Set by Interrupt and looked at by Run between reads. It is a plain bool, so Interrupt
    // belongs on the thread inside Input, called from the handler or the event function.
    bool interruptAsked = false;

    void ReadSettings(const std::string& folder)
    {
        // The defaults go in first, and whatever the reader leaves in settings is taken over.
        HostSettings settings{timeLimitSeconds, JoinHostPath(folder, "lwenginehost")};
        std::ifstream in(JoinHostPath(folder, "mupkern.ini"));
        ReadHostSettings(in, folder, settings);
        timeLimitSeconds = settings.timeLimitSeconds;
        hostProgram = settings.hostProgram;
    }

    // Returns an empty string on success, otherwise the reason. Hello must be the first frame;
    // another frame or a broken stream ends the wait at once.
    std::string Start()
    {
        int error = 0;
        lw::proc::StartOptions options;
        options.argv = {hostProgram, "--mupad"};
        options.pipeStdin = true;
        options.pipeStdout = true;
        host = lw::proc::Process::Start(options, &error);
        if (!host) return "the kernel " + hostProgram + " could not be started: " + std::strerror(error);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kHostStartMs);
        for (;;) {
            Frame frame;
            const TakeResult r = TakeFrame(incoming, frame);
            if (r == TakeResult::Frame && frame.type == FrameType::Hello) return {};
            if (r != TakeResult::NeedMore) break;
            if (!host->ReadStdout(incoming, kPollStepMs) || Clock::now() > deadline) break;
        }
        host->Stop(0);
        host.reset();
        return "the kernel " + hostProgram + " did not start";
    }

    // The kernel is gone for good: ended, and the fatal-exit function told.
    void FatalExit()
    {
        if (host) host->Stop(0);
        // Dropped before the callback, so Running is already false when the callback asks.
        host.reset();
        incoming.clear();
        if (fatal) fatal(fatalData);
    }

    // One command: output to the handler until the kernel is done. False
    // when the kernel died on the way.
    bool Run(int number, const std::string& text)
    {
        std::string frame;
        AppendFrame(frame, FrameType::Evaluate, text);
        if (!host->WriteStdin(frame, kWriteMs)) {
            FatalExit();
            return false;
        }
        const auto limit = Clock::now() + std::chrono::seconds(timeLimitSeconds);
        bool interruptSent = false;
        bool pastLimit = false;
        Clock::time_point grace{};
        for (;;) {
            Frame f;
            const TakeResult r = TakeFrame(incoming, f);
            if (r == TakeResult::Broken) break;
            if (r == TakeResult::Frame) {
                if (f.type == FrameType::Done) {
                    // Sent ahead of Done, while the command's number is still open.
                    if (pastLimit)
                        handler->Output(number, Channel::Error,
                                        "Error: the computation ran past the time limit of " + std::to_string(timeLimitSeconds) +
                                            " seconds and was stopped");
                    handler->Done(number);
                    return true;
                }
                // The first byte of a Text payload is not passed on. The empty check matters
                // because substr(1) throws on an empty string.
                if (f.type == FrameType::Text && !f.payload.empty()) handler->Output(number, Channel::Result, f.payload.substr(1));
                else if (f.type == FrameType::Error) handler->Output(number, Channel::Error, f.payload);
                else if (f.type == FrameType::Plot) handler->Output(number, Channel::Plot, f.payload);
                // Frames already buffered are handled before the next read.
                continue;
            }
            if (!host->ReadStdout(incoming, kPollStepMs)) break;
            const auto now = Clock::now();
            if (!interruptSent) {
                const bool asked = interruptAsked || (event && event(eventData) != 0);
                // A request wins over the limit: asked at 61 seconds with a limit of 60, pastLimit
                // stays false and no time limit message is sent.
                pastLimit = !asked && now > limit;
                if (asked || pastLimit) {
                    ::kill(host->Pid(), SIGINT);
                    interruptSent = true;
                    // With the 2000 ms grace, a host interrupted at 60 seconds has until 62 to
                    // send Done.
                    grace = now + std::chrono::milliseconds(kInterruptGraceMs);
                }
            } else if (now > grace) {
                break;  // it does not stop
            }
        }
        // Done is not reported for a command that ends here.
        FatalExit();
        return false;
    }
};

Kernel::Kernel() : impl_(std::make_unique<Impl>()) {}

Kernel::~Kernel() { Quit(); }

std::unique_ptr<Kernel> Kernel::Get(MessageHandler* handler, const std::string& folder, std::string* error)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Kernel> kernel(new Kernel());
    kernel->impl_->handler = handler;
    kernel->impl_->ReadSettings(folder);
    // Run uses the handler without a check, so a null one is refused before any process starts.
    std::string why = handler ? kernel->impl_->Start() : "no message handler";
    if (!why.empty()) {
        if (error) *error = why;
        return nullptr;
    }
    return kernel;
}

void Kernel::SetEventFunction(EventFunction function, void* data)
{
    impl_->event = function;
    impl_->eventData = data;
}

void Kernel::SetFatalExitFunction(FatalExitFunction function, void* data)
{
    impl_->fatal = function;
    impl_->fatalData = data;
}

bool Kernel::Input(int commandNumber, const std::string& text)
{
    // The busy test also refuses an Input made from the handler or event function, which would mix
    // two commands on one stream.
    if (!impl_->host || impl_->busy) return false;
    impl_->busy = true;
    // Clears a request the previous command finished too early to notice.
    impl_->interruptAsked = false;
    const bool ok = impl_->Run(commandNumber, text);
    impl_->busy = false;
    return ok;
}

bool Kernel::Interrupt()
{
    // Only records the wish; Run sends the signal on a later pass, so true does not mean the
    // command has stopped.
    if (!impl_->busy) return false;
    impl_->interruptAsked = true;
    return true;
}

// Asks first, then closes the input, and stops the host only if it has not ended within the wait.
// Call it between commands, since Run keeps using the host until it returns.
void Kernel::Quit()
{
    if (!impl_->host) return;
    std::string frame;
    AppendFrame(frame, FrameType::Quit);
    impl_->host->WriteStdin(frame, kPollStepMs);
    impl_->host->CloseStdin();
    if (!impl_->host->Wait(1000)) impl_->host->Stop(0);
    impl_->host.reset();
}

bool Kernel::Running() const { return impl_->host != nullptr; }

int Kernel::Pid() const { return impl_->host ? static_cast<int>(impl_->host->Pid()) : 0; }

int Kernel::TimeLimitSeconds() const { return impl_->timeLimitSeconds; }

}  // namespace lw::mupad
