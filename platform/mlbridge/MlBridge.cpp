#include "platform/mlbridge/MlBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// A formula the converter has not answered within this time is given up,
// and the converter with it.
constexpr int kReplyTimeoutMs = 30000;
constexpr int kOptionCount = 20;

struct Converter {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;

    ~Converter() { Stop(); }

    bool Running() const { return pid > 0; }

    void Stop() {
        if (toChild >= 0) ::close(toChild);
        if (fromChild >= 0) ::close(fromChild);
        toChild = fromChild = -1;
        if (pid > 0) {
            int status = 0;
            // Closing its input ends the converter; give it a moment.
            for (int i = 0; i < 50; ++i) {
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                ::usleep(10000);
            }
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        pid = -1;
        pending.clear();
    }

    bool WriteAll(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(toChild, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until `pending` holds at least `count` bytes.
    bool Fill(size_t count) {
        while (pending.size() < count) {
            pollfd p{fromChild, POLLIN, 0};
            int r = ::poll(&p, 1, kReplyTimeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char buffer[65536];
            ssize_t n = ::read(fromChild, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    bool ReadLine(std::string& line) {
        size_t searched = 0;
        for (;;) {
            size_t nl = pending.find('\n', searched);
            if (nl != std::string::npos) {
                line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return true;
            }
            searched = pending.size();
            if (!Fill(pending.size() + 1)) return false;
        }
    }

    // Parses the replies of one request from the front of `pending`: the
    // number of bytes they take, 0 while they are incomplete, -1 when they
    // are malformed. Each reply goes to `reply`.
    template <class ReplyTo>
    long TakeReplies(ReplyTo reply) {
        size_t at = 0;
        std::vector<std::pair<int, std::string>> found;
        for (;;) {
            size_t nl = pending.find('\n', at);
            if (nl == std::string::npos) return 0;
            std::string line = pending.substr(at, nl - at);
            if (line == "E") {
                for (auto& r : found) reply(r.first, r.second.c_str());
                return static_cast<long>(nl + 1);
            }
            int code = 0;
            unsigned long length = 0;
            if (std::sscanf(line.c_str(), "R %d %lu", &code, &length) != 2 || length > (64u << 20)) return -1;
            if (pending.size() < nl + 1 + length) return 0;
            found.emplace_back(code, pending.substr(nl + 1, length));
            at = nl + 1 + length;
        }
    }

    // Sends many formulas at once and reads the replies while it sends, so
    // that the converter never waits for the next formula: the round trip
    // of each formula is gone. False when the converter broke down.
    bool RequestMany(int count, const char* const* texts, const int* display, MathMLIndexedReplyFn reply) {
        if (!Running()) return false;
        std::string out;
        for (int i = 0; i < count; ++i) {
            std::string body = texts[i] ? texts[i] : "";
            out += std::string(1, display && display[i] ? 'D' : 'I') + ' ' + std::to_string(body.size()) + '\n';
            out += body;
        }
        int flags = ::fcntl(toChild, F_GETFL);
        ::fcntl(toChild, F_SETFL, flags | O_NONBLOCK);
        size_t sent = 0;
        int answered = 0;
        bool ok = true;
        while (ok && answered < count) {
            pollfd p[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
            int n = ::poll(p, sent < out.size() ? 2 : 1, kReplyTimeoutMs);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            if (sent < out.size() && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t w = ::write(toChild, out.data() + sent, out.size() - sent);
                if (w > 0)
                    sent += static_cast<size_t>(w);
                else if (w < 0 && errno != EAGAIN && errno != EINTR)
                    ok = false;
            }
            if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                char buffer[65536];
                ssize_t r = ::read(fromChild, buffer, sizeof buffer);
                if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (r <= 0) {
                    ok = false;
                    break;
                }
                pending.append(buffer, static_cast<size_t>(r));
                for (;;) {
                    const int index = answered;
                    long used = TakeReplies([&](int code, const char* text) {
                        if (reply) reply(index, code, text);
                    });
                    if (used < 0) ok = false;
                    if (used <= 0) break;
                    pending.erase(0, static_cast<size_t>(used));
                    if (++answered == count) break;
                }
            }
        }
        if (Running()) ::fcntl(toChild, F_SETFL, flags);
        if (!ok) Stop();
        return ok;
    }

    // Sends one request and hands every reply to the callback; false when
    // the converter broke down (it is stopped then).
    bool Request(char kind, const std::string& body, MathMLReplyFn reply) {
        if (!Running()) return false;
        std::string header = std::string(1, kind) + ' ' + std::to_string(body.size()) + '\n';
        if (!WriteAll(header + body)) {
            Stop();
            return false;
        }
        for (;;) {
            std::string line;
            if (!ReadLine(line)) {
                Stop();
                return false;
            }
            if (line == "E") return true;
            int code = 0;
            unsigned long length = 0;
            if (std::sscanf(line.c_str(), "R %d %lu", &code, &length) != 2 || length > (64u << 20)) {
                Stop();
                return false;
            }
            if (!Fill(length)) {
                Stop();
                return false;
            }
            std::string text = pending.substr(0, length);
            pending.erase(0, length);
            if (reply) reply(code, text.c_str());
        }
    }
};

Converter g_converter;

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Start(const std::string& script) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* node = std::getenv("LW_NODE");
    if (!node || !*node) node = "node";
    std::vector<char*> argv = {const_cast<char*>(node), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, node, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    // A converter that dies must not take the caller down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    g_converter.pid = pid;
    g_converter.toChild = in[1];
    g_converter.fromChild = out[0];
    return true;
}

int Convert(char kind, const char* tex, MathMLReplyFn reply) {
    if (!tex || !g_converter.Running()) return 1;
    return g_converter.Request(kind, tex, reply) ? 0 : 1;
}

}  // namespace

extern "C" int Initialize(const char* folder, const char* prefix, const char* const* options) {
    g_converter.Stop();
    std::string script;
    if (const char* s = std::getenv("LW_MLBRIDGE_SCRIPT"); s && *s) {
        script = s;
    } else {
        script = std::string(folder ? folder : "") + "mlbridge-js/mlbridge.js";
    }
    if (!FileExists(script)) return 2;
    if (!Start(script)) return 3;
    std::string body = prefix ? prefix : "";
    body += '\n';
    for (int i = 0; i < kOptionCount; ++i) {
        const char* o = options ? options[i] : nullptr;
        std::string text = o ? o : "";
        // An option text is one line.
        for (char& c : text)
            if (c == '\n') c = ' ';
        body += text;
        body += '\n';
    }
    return g_converter.Request('O', body, nullptr) ? 0 : 4;
}

extern "C" int ConvertInline(const char* tex, MathMLReplyFn reply, int) { return Convert('I', tex, reply); }

extern "C" int ConvertDisplay(const char* tex, MathMLReplyFn reply, int) { return Convert('D', tex, reply); }

extern "C" int UsePackages(const char* names) {
    if (!g_converter.Running()) return 1;
    return g_converter.Request('P', names ? names : "", nullptr) ? 0 : 1;
}

extern "C" int ConvertMany(int count, const char* const* texts, const int* display, MathMLIndexedReplyFn reply) {
    if (count <= 0) return 0;
    if (!texts || !g_converter.Running()) return 1;
    return g_converter.RequestMany(count, texts, display, reply) ? 0 : 1;
}
