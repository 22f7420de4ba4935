// lwenginehost: the kernel behind the Maple engine library. Reads frames on
// standard input, evaluates each command with giac in its Maple mode and
// answers with frames on standard output (HostProtocol.h). SIGINT stops the
// running evaluation; the end of standard input ends the program.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/standins/maple/HostProtocol.h"
#include "platform/standins/maple/host/MapleSession.h"
#include "platform/standins/maple/host/MupadText.h"

using namespace lw::enginehost;

namespace {

int g_out = -1;  // the protocol's output; standard output is the log

bool WriteAll(const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(g_out, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Send(FrameType type, const std::string& payload = {})
{
    std::string frame;
    AppendFrame(frame, type, payload);
    if (!WriteAll(frame)) std::_Exit(0);  // the library is gone
}

class FrameSink : public OutputSink {
public:
    void Text(int kind, const std::string& text) override { Send(FrameType::Text, std::string(1, static_cast<char>(kind)) + text); }
    void Error(const std::string& text) override { Send(FrameType::Error, text); }
    void Plot(const std::string& scene) override { Send(FrameType::Plot, scene); }
    void Status(long a, long b, long c, long d) override
    {
        Send(FrameType::Status, std::to_string(a) + ' ' + std::to_string(b) + ' ' + std::to_string(c) + ' ' + std::to_string(d));
    }
};

// With "--mupad" the host speaks MuPAD: commands and printed results pass
// through the MuPAD wording (MupadText.h).
class MupadSink : public OutputSink {
public:
    explicit MupadSink(OutputSink& to) : to_(to) {}
    void Text(int kind, const std::string& text) override { to_.Text(kind, HostToMupadOutput(text)); }
    void Error(const std::string& text) override { to_.Error(text); }
    void Status(long a, long b, long c, long d) override { to_.Status(a, b, c, d); }
    // A plot file's path: not MuPAD wording, handed on unchanged.
    void Plot(const std::string& text) override { to_.Plot(text); }

private:
    OutputSink& to_;
};

void OnInterrupt(int) { MapleSession::RequestInterrupt(); }

}  // namespace

int main(int argc, char** argv)
{
    const bool mupad = argc > 1 && std::string(argv[1]) == "--mupad";
    // The host never outlives the program that started it. (Strictly: the
    // thread that started it; the library is called on the editor's
    // user-interface thread only, which lives as long as the program.)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Frames go out on a copy of standard output; what the algebra prints
    // by itself goes to standard error instead, so it never breaks a frame.
    g_out = ::dup(1);
    ::dup2(2, 1);
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);

    MapleSession session;
    Send(FrameType::Hello, "lwenginehost 1");

    FrameSink frames;
    MupadSink mupadFrames(frames);
    OutputSink& sink = mupad ? static_cast<OutputSink&>(mupadFrames) : frames;
    std::string buffer;
    char chunk[65536];
    for (;;) {
        Frame frame;
        TakeResult r;
        while ((r = TakeFrame(buffer, frame)) == TakeResult::Frame) {
            if (frame.type == FrameType::Quit) return 0;
            if (frame.type == FrameType::Evaluate) session.Evaluate(mupad ? MupadToHostInput(frame.payload) : frame.payload, sink);
            else sink.Error("Error, the engine host got a frame it does not take");
            Send(FrameType::Done);
        }
        if (r == TakeResult::Broken) return 2;
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}
