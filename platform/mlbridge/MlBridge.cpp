#include "platform/mlbridge/MlBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "AsciiText.h"
#include "platform/mlbridge/SmallFormula.h"

extern char** environ;

namespace {

// A formula the converter has not answered within this time is given up,
// and the converter with it.
constexpr int kReplyTimeoutMs = 30000;
constexpr int kOptionCount = 20;

// Formulas sent to the processes since the last Initialize: every process
// counts, so a formula sent to three counts three times.
std::atomic<long> g_requests{0};

// The kind of a formula in a request: bits of these.
constexpr int kDisplay = 1;
// Its answer depends on the set-up and packages alone: the process may
// answer it from its store of such answers, kept across its callers.
constexpr int kStorable = 2;

char KindLetter(int kind)
{
    if (kind & kStorable) return kind & kDisplay ? 'd' : 'i';
    return kind & kDisplay ? 'D' : 'I';
}

// The reply code that ends one formula's replies to a store query.
constexpr int kEntryEnd = 2000;

// A job with at least this many formulas that need a process for each
// process in use is long enough to keep one more busy (a fresh process
// converts a formula in about a millisecond and starts in about fifty).
constexpr size_t kGrowPerProcess = 64;

// The processes worth starting for `formulas` formulas: one for each
// kGrowPerProcess begun, at least one, at most MostProcesses.
size_t WantedProcesses(size_t formulas);

struct Converter {
    pid_t pid = -1;
    // Connected to a converter server instead of a child process of its own.
    bool connected = false;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;

    ~Converter() { Stop(); }

    bool Running() const { return pid > 0 || connected; }

    void Stop()
    {
        if (toChild >= 0) ::close(toChild);
        if (fromChild >= 0) ::close(fromChild);
        toChild = fromChild = -1;
        connected = false;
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

    bool WriteAll(const std::string& data)
    {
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
    bool Fill(size_t count)
    {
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

    bool ReadLine(std::string& line)
    {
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
    template <class ReplyTo> long TakeReplies(ReplyTo reply)
    {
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
    // complete, when given, hears of each formula once its replies are in.
    // kinds[i]: kDisplay for a display formula, kStorable for one the
    // process may answer from its store (and keep there).
    bool RequestMany(int count, const char* const* texts, const int* kinds, const std::function<void(int, int, const char*)>& reply,
                     const std::function<void(int)>& complete = nullptr)
    {
        if (!Running()) return false;
        g_requests += count;
        std::string out;
        for (int i = 0; i < count; ++i) {
            std::string body = texts[i] ? texts[i] : "";
            out += std::string(1, KindLetter(kinds ? kinds[i] : 0)) + ' ' + std::to_string(body.size()) + '\n';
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
                if (w > 0) sent += static_cast<size_t>(w);
                else if (w < 0 && errno != EAGAIN && errno != EINTR) ok = false;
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
                    if (complete) complete(index);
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
    bool Request(char kind, const std::string& body, const std::function<void(int, const char*)>& reply)
    {
        return Send(kind, body) && Receive(reply);
    }

    // The two halves of a request: several processes can be sent theirs
    // before the first answer is read.
    bool Send(char kind, const std::string& body)
    {
        if (!Running()) return false;
        if (kind == 'I' || kind == 'D' || kind == 'i' || kind == 'd') ++g_requests;
        std::string header = std::string(1, kind) + ' ' + std::to_string(body.size()) + '\n';
        if (!WriteAll(header + body)) {
            Stop();
            return false;
        }
        return true;
    }

    bool Receive(const std::function<void(int, const char*)>& reply)
    {
        if (!Running()) return false;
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

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The converter script, and the start-up snapshot made from it by the build
// (mlbridge.blob beside it; empty when there is none). A process started
// from the snapshot skips loading MathJax; one started from a snapshot of
// another script or package refuses to run, and is started again without.
struct Launch {
    std::string script;
    std::string snapshot;

    // The arguments after the program's name.
    std::vector<std::string> Arguments() const
    {
        if (snapshot.empty()) return {script};
        return {"--snapshot-blob", snapshot, script};
    }
};

// A snapshot is code the converter runs: it is used only when nobody but
// the user (or the system) can have written it, that is when the file and
// its folder belong to the user or to root and neither group nor others
// may write them.
bool WrittenOnlyByUserOrSystem(const std::string& path, bool folder)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string SnapshotBeside(const std::string& script)
{
    if (const char* s = std::getenv("LW_MLBRIDGE_SNAPSHOT"); s && std::strcmp(s, "0") == 0) return {};
    const size_t slash = script.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : script.substr(0, slash == 0 ? 1 : slash);
    const std::string blob = (slash == std::string::npos ? std::string() : script.substr(0, slash + 1)) + "mlbridge.blob";
    if (!WrittenOnlyByUserOrSystem(blob, false) || !WrittenOnlyByUserOrSystem(folder, true)) return {};
    return blob;
}

// The environment a converter process starts with: the caller's, less
// NODE_EXTRA_CA_CERTS. Node reads and parses that whole certificate bundle
// at every start (about two thirds of an empty process's start), and the
// converter opens no connection that could use it.
class ConverterEnvironment {
public:
    ConverterEnvironment()
    {
        static constexpr std::string_view kDropped[] = {"NODE_EXTRA_CA_CERTS="};
        for (char** e = environ; e && *e; ++e) {
            const std::string_view entry(*e);
            bool keep = true;
            for (std::string_view dropped : kDropped) keep = keep && entry.substr(0, dropped.size()) != dropped;
            if (keep) entries_.push_back(*e);
        }
        entries_.push_back(nullptr);
    }
    char* const* Entries() { return entries_.data(); }

private:
    std::vector<char*> entries_;
};

bool Start(const Launch& launch, Converter& converter)
{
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
    const std::vector<std::string> arguments = launch.Arguments();
    std::vector<char*> argv = {const_cast<char*>(node)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    ConverterEnvironment environment;
    int rc = ::posix_spawnp(&pid, node, &actions, nullptr, argv.data(), environment.Entries());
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
    converter.pid = pid;
    converter.toChild = in[1];
    converter.fromChild = out[0];
    return true;
}

// The warm converter servers. A Node process converts about half as fast
// while it is fresh as once it has converted a few hundred formulas, and
// loading MathJax takes a good part of a second; so each converter slot is
// a server on a local socket that outlives the run and serves the next one
// warm (mlbridge.js --serve), until it has been idle LW_MLBRIDGE_IDLE
// seconds (300 by default). Each connection is a session of its own: no
// caller sees another's definitions, labels or options. LW_MLBRIDGE_SERVER=0
// keeps every converter a child process, as does a folder for the sockets
// that is not safe; a server that cannot be reached or started leaves its
// slot to a child process.

bool ServersWanted()
{
    const char* s = std::getenv("LW_MLBRIDGE_SERVER");
    return !(s && std::strcmp(s, "0") == 0);
}

int IdleSeconds()
{
    if (const char* s = std::getenv("LW_MLBRIDGE_IDLE"); s && *s) {
        const long n = std::strtol(s, nullptr, 10);
        if (n >= 1 && n <= 86400) return static_cast<int>(n);
    }
    return 300;
}

// The user's own folder for the sockets: under XDG_RUNTIME_DIR, else under
// the temporary folder with the user id in its name. It must be a real
// folder (no link) that the user owns and nobody else may enter; otherwise
// another user could stand in for the converter. Empty when there is none.
std::string SocketFolder()
{
    std::string folder;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') {
        folder = std::string(x) + "/lumenwrite";
    } else {
        const char* t = std::getenv("TMPDIR");
        folder = std::string(t && *t == '/' ? t : "/tmp") + "/lumenwrite-" + std::to_string(::geteuid());
    }
    ::mkdir(folder.c_str(), 0700);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return {};
    return folder;
}

// A server's socket name tells the script apart from any other build of it
// (its path, size and time, and those of its snapshot, which a changed
// package renews), so a changed converter is never served by an old one
// still running.
std::string SocketPath(const std::string& folder, const std::string& node, const Launch& launch, size_t slot)
{
    std::string what = node;
    for (const std::string& file : {launch.script, launch.snapshot}) {
        if (file.empty()) continue;
        struct stat st;
        if (::stat(file.c_str(), &st) != 0) return {};
        what += '\n' + file + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) + '.' +
                std::to_string(st.st_mtim.tv_nsec);
    }
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : what) h = (h ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "/mlbridge-%016llx-%zu.sock", static_cast<unsigned long long>(h), slot);
    std::string path = folder + name;
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

bool Connect(const std::string& path, Converter& converter)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0) {
        ::close(fd);
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
    converter.connected = true;
    converter.toChild = fd;
    converter.fromChild = second;
    return true;
}

// The program file of `node` as exec finds it on PATH.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

// A server being started: the name it will listen on, and the pipe on
// which it says "ready" once it listens.
struct Starting {
    std::string path;
    int ready = -1;
    bool fromSnapshot = false;
};

// The servers this process started, until they end: they are its
// children, reaped once they have ended (they outlive a run, and may end
// while the caller still runs).
std::vector<pid_t>& ServersStarted()
{
    static std::vector<pid_t> started;
    return started;
}

void ReapEndedServers()
{
    auto& started = ServersStarted();
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) {
                                     int status = 0;
                                     const pid_t r = ::waitpid(pid, &status, WNOHANG);
                                     return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  started.end());
}

// Starts a server for `path`, detached from the caller (its own session,
// no terminal, no descriptor of the caller's but the one it reports on).
// The pipe it reports on, -1 when it could not be started. Spawned, not
// forked: a fork copies the caller's page tables, about ten milliseconds
// for an editor of some size, for each server.
int StartServer(const std::string& program, const Launch& launch, const std::string& path)
{
    ReapEndedServers();
    const std::string idle = std::to_string(IdleSeconds());
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    // The end it writes on becomes its descriptor 3: kept above 3 here, so
    // that the spawn's dup2 makes a copy without the close-on-exec flag.
    const int ready = pipeEnds[0];
    const int writeEnd = ::fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, 10);
    ::close(pipeEnds[1]);
    if (writeEnd < 0) {
        ::close(ready);
        return -1;
    }
    std::vector<std::string> arguments = launch.Arguments();
    arguments.insert(arguments.end(), {"--serve", path, idle});
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ConverterEnvironment environment;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.Entries());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    if (rc != 0) {
        ::close(ready);
        return -1;
    }
    ServersStarted().push_back(pid);
    return ready;
}

// What a starting server said within `waitMs`: 1 it listens, 0 nothing
// yet, -1 it failed (ended without a word). Its pipe is closed once it has
// said either.
int Heard(Starting& server, int waitMs)
{
    for (;;) {
        pollfd p{server.ready, POLLIN, 0};
        const int r = ::poll(&p, 1, waitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return 0;
        char buffer[16] = {};
        ssize_t n = r > 0 ? ::read(server.ready, buffer, sizeof buffer - 1) : -1;
        if (n < 0 && errno == EINTR) continue;
        ::close(server.ready);
        server.ready = -1;
        return n > 0 && std::strncmp(buffer, "ready", 5) == 0 ? 1 : -1;
    }
}

// Gives `count` converters a server each, or else a child process each.
// Where some servers are up, those missing are started and left in
// `starting`, to join later (Pool::Join). Where none is up, none is started
// yet (`deferred`): the run may need none (every formula small), and the
// first request that needs one starts them and waits for the first
// (Pool::WaitFirst, which falls back to child processes when none comes
// up). False when no converter could be had at all.
bool StartAll(const Launch& launch, std::vector<std::unique_ptr<Converter>>& workers, std::vector<Starting>& starting, size_t count,
              bool& deferred)
{
    if (ServersWanted()) {
        const char* nodeName = std::getenv("LW_NODE");
        const std::string node = nodeName && *nodeName ? nodeName : "node";
        const std::string program = FindProgram(node);
        const std::string folder = SocketFolder();
        std::vector<std::string> missing;
        for (size_t w = 0; w < count && !folder.empty() && !program.empty(); ++w) {
            const std::string path = SocketPath(folder, node, launch, w);
            if (path.empty()) continue;
            auto worker = std::make_unique<Converter>();
            if (Connect(path, *worker)) workers.push_back(std::move(worker));
            else missing.push_back(path);
        }
        if (workers.empty() && !missing.empty()) {
            deferred = true;
            return true;
        }
        for (const std::string& path : missing) {
            Starting server{path, StartServer(program, launch, path), !launch.snapshot.empty()};
            if (server.ready >= 0) starting.push_back(server);
        }
        if (!workers.empty() || !starting.empty()) return true;
    }
    for (size_t w = 0; w < count; ++w) {
        workers.push_back(std::make_unique<Converter>());
        if (!Start(launch, *workers.back())) return false;
    }
    return true;
}

// What converting a formula does to the converter besides answering.
enum class Effect {
    kNone,  // nothing: the answer depends only on the formula and the set-up
    kLabels,  // it records or reads labels or tags: only formulas that do so too read them
    kShared,  // it defines one command, which any later formula may use
    kHidden,  // it may define commands whose own use changes the converter's state
};

Effect Strongest(Effect a, Effect b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }


using asciitext::IsLetter;

// Reads the control words of the formula. A definition of one command by
// a definer alone is kShared; any word that makes aliases, environments,
// groups, global settings, or a definition holding another such word, is
// kHidden: later formulas may then change state through names that give
// no sign of it.
Effect EffectOf(std::string_view tex)
{
    static const std::unordered_map<std::string_view, int> kWords = {
        // 1: defines one command (text visible); 2: reads or records labels and tags;
        // 3: may hide state changes in what it defines.
        {"newcommand", 1},
        {"renewcommand", 1},
        {"providecommand", 1},
        {"DeclareMathOperator", 1},
        {"def", 1},
        {"label", 2},
        {"ref", 2},
        {"eqref", 2},
        {"tag", 2},
        {"notag", 2},
        {"nonumber", 2},
        {"gdef", 3},
        {"edef", 3},
        {"xdef", 3},
        {"let", 3},
        {"futurelet", 3},
        {"global", 3},
        {"newenvironment", 3},
        {"renewenvironment", 3},
        {"begingroup", 3},
        {"endgroup", 3},
        {"require", 3},
        {"setOptions", 3},
        {"definecolor", 3},
        {"Newextarrow", 3},
        {"newtagform", 3},
        {"renewtagform", 3},
        {"usetagform", 3},
        {"mathtoolsset", 3},
        {"DeclarePairedDelimiter", 3},
        {"DeclarePairedDelimiterX", 3},
        {"DeclarePairedDelimiterXPP", 3},
        {"newgathered", 3},
        {"renewgathered", 3},
        {"EnableBpAbbreviations", 3},
        {"empheqset", 3},
    };
    int definers = 0, labels = 0;
    for (size_t i = 0; i < tex.size(); ++i) {
        if (tex[i] != '\\') continue;
        size_t end = i + 1;
        while (end < tex.size() && IsLetter(tex[end])) ++end;
        const auto found = kWords.find(tex.substr(i + 1, end - i - 1));
        i = end - 1;
        if (found == kWords.end()) continue;
        if (found->second == 3) return Effect::kHidden;
        (found->second == 1 ? definers : labels)++;
    }
    if (definers > 1 || (definers == 1 && labels > 0)) return Effect::kHidden;
    if (definers > 0) return Effect::kShared;
    return labels > 0 ? Effect::kLabels : Effect::kNone;
}

using Replies = std::vector<std::pair<int, std::string>>;

// The converter processes of one run. Every process gets the same set-up
// and every formula that defines a command, in the same order, so any of
// them gives the same answer to a formula without effect: such formulas of
// a batch are shared out among them, and their answers are remembered until
// the set-up or the defined commands change. Labels and tags are read only
// by formulas that record or read them too, so those all go to the first
// process alone, in order, and no other keeps labels. After a formula whose
// effects cannot be seen (kHidden) the first process alone answers
// everything, unremembered, as a single process would.
//
// Formulas handed over ahead of their use (ConvertAhead) are converted by
// threads of their own, one a process, while the caller goes on with its
// work; their answers land in `known` as they come. Formulas with labels
// handed over go, in order, to the first process; their answers wait in
// `aheadLabels` for their turn, taken in the same order (a repeat of one
// has an answer of its own). Meanwhile the caller touches neither the
// processes, `known` nor `aheadLabels` but through WaitAhead (under
// `mutex`), and Settle ends the work ahead before anything else is asked.
// Work handed over while the last is still running waits for a later hand.
struct Pool {
    std::vector<std::unique_ptr<Converter>> workers;
    // Servers still starting when the run began, and what every process has
    // been sent that changes its state (set-up, packages, definitions), in
    // order: a server that is up later is sent the same and joins, in the
    // state the others are in. Started again without the snapshot when it
    // refused it (`program`, `script`).
    std::vector<Starting> starting;
    std::vector<std::pair<char, std::string>> replay;
    std::string program;
    std::string script;
    // How the servers were started and named, and the slots given one so
    // far, for those a long job adds (Grow); only when they are servers.
    std::string nodeName;
    Launch launch;
    size_t slots = 0;
    bool servers = false;
    std::unordered_map<std::string, Replies> known;
    size_t knownBytes = 0;
    bool hidden = false;
    // No formula of the run has defined a command yet: a formula without
    // effects is answered by the set-up and packages alone, so the
    // processes may answer it from their stores.
    bool pristine = true;
    // The namespace prefix the converter writes, and whether the packages
    // switched on leave the small formulas MathJax's own meaning: then,
    // while the run has defined nothing, such formulas are converted here
    // (SmallFormula.h) and no process is asked.
    // No server was up when the run began: they start at the first request
    // that needs a process.
    bool deferred = false;
    // Formulas met so far that need a process (PrepareConverter,
    // ConvertAhead): the run starts as many as they keep busy.
    size_t needed = 0;
    // PrepareConverter has met a formula that defines a command: from it
    // on every formula needs a process.
    bool neededAll = false;
    std::unordered_set<std::string> neededKeys;
    std::string prefix;
    bool plainPrefix = false;
    bool smallFormulas = false;

    std::vector<std::thread> ahead;
    std::unordered_set<std::string> aheadKeys;  // written before the threads start
    std::mutex mutex;
    std::condition_variable answered;
    size_t aheadRunning = 0;
    bool aheadFailed = false;

    struct AheadLabel {
        std::string key;
        Replies replies;
    };
    std::vector<AheadLabel> aheadLabels;  // grown only while no work is ahead
    size_t labelsTaken = 0;  // of aheadLabels, answered to the caller

    static constexpr size_t kKnownLimit = 64u << 20;

    ~Pool() { JoinAhead(); }

    bool Running() const { return !workers.empty() && workers[0]->Running(); }
    size_t Active() const { return hidden ? 1 : workers.size(); }

    void JoinAhead()
    {
        for (auto& t : ahead) t.join();
        ahead.clear();
        aheadKeys.clear();
        aheadRunning = 0;
    }

    // Waits for the work ahead to end; a process that broke down meanwhile
    // stops them all, as any failed request does.
    void Settle()
    {
        if (ahead.empty()) return;
        JoinAhead();
        if (aheadFailed) Stop();
        aheadFailed = false;
    }

    void Stop()
    {
        JoinAhead();
        aheadFailed = false;
        DropStarting();
        replay.clear();
        workers.clear();
        Forget();
        DropAheadLabels();
        hidden = false;
        pristine = true;
        plainPrefix = smallFormulas = deferred = false;
        servers = false;
        slots = 0;
        needed = 0;
        neededAll = false;
        neededKeys.clear();
    }

    // The servers still starting serve later runs, not this one.
    void DropStarting()
    {
        for (Starting& server : starting)
            if (server.ready >= 0) ::close(server.ready);
        starting.clear();
    }

    // The servers still starting that are up (waiting up to `waitMs` for
    // the first word of any), each sent what the other processes were sent,
    // in `up`; one that fails on the way is left out, one that refused the
    // snapshot is started again without it. False when none is starting.
    bool JoinUp(int waitMs, std::vector<std::unique_ptr<Converter>>& up)
    {
        if (starting.empty()) return false;
        std::vector<pollfd> p;
        for (const Starting& server : starting) p.push_back({server.ready, POLLIN, 0});
        if (::poll(p.data(), p.size(), waitMs) <= 0) return true;
        for (size_t i = starting.size(); i-- > 0;) {
            Starting& server = starting[i];
            const int said = p[i].revents ? Heard(server, 0) : 0;
            if (said == 0) continue;
            if (said < 0 && server.fromSnapshot && !program.empty()) {
                server.ready = StartServer(program, Launch{script, {}}, server.path);
                server.fromSnapshot = false;
                if (server.ready >= 0) continue;
            }
            if (said > 0) {
                auto worker = std::make_unique<Converter>();
                bool ok = Connect(server.path, *worker);
                for (size_t r = 0; ok && r < replay.size(); ++r) ok = worker->Request(replay[r].first, replay[r].second, nullptr);
                if (ok) up.push_back(std::move(worker));
            }
            starting.erase(starting.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }

    // Gives a long job more processes: each slot past those in use, up to
    // `most`, gets its server; one already up joins at once (sent what the
    // others were), the others are started (when `start`) and join as they
    // come up. Without `start` it stops at the first slot with no server up.
    void Grow(size_t most, bool start)
    {
        if (!servers || hidden || program.empty()) return;
        const std::string folder = SocketFolder();
        for (; slots < most && !folder.empty(); ++slots) {
            const std::string path = SocketPath(folder, nodeName, launch, slots);
            if (path.empty()) continue;
            auto worker = std::make_unique<Converter>();
            if (Connect(path, *worker)) {
                bool ok = true;
                for (size_t r = 0; ok && r < replay.size(); ++r) ok = worker->Request(replay[r].first, replay[r].second, nullptr);
                if (ok) workers.push_back(std::move(worker));
                continue;
            }
            if (!start) break;
            Starting server{path, StartServer(program, launch, path), !launch.snapshot.empty()};
            if (server.ready >= 0) starting.push_back(server);
        }
    }

    // Between requests: the servers that are up now join. Only while no
    // work is ahead and no formula's effects are hidden.
    void Join()
    {
        if (hidden) DropStarting();
        if (Pending()) {
            WaitFirst();
            return;
        }
        if (hidden || !ahead.empty() || !Running()) return;
        std::vector<std::unique_ptr<Converter>> up;
        JoinUp(0, up);
        for (auto& worker : up) workers.push_back(std::move(worker));
    }

    // The run has no process yet: its servers are still starting, or are
    // to be started at the first request that needs one (the export asks
    // for none while every formula is small).
    bool Pending() const { return workers.empty() && (deferred || !starting.empty()); }

    // Waits for the first server of a pending run to come up (it is sent
    // what the run set up so far); when none does, the run's processes are
    // child processes, started from the snapshot or else without it, and
    // sent the same. False when there is no converter at all.
    bool WaitFirst()
    {
        StartSlots(WantedProcesses(needed));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
        while (workers.empty() && !starting.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            std::vector<std::unique_ptr<Converter>> up;
            JoinUp(static_cast<int>(left), up);
            for (auto& worker : up) workers.push_back(std::move(worker));
        }
        if (!workers.empty()) return true;
        DropStarting();
        servers = false;
        const Launch first = launch;
        const Launch plain{launch.script, {}};
        for (const Launch* how : {&first, &plain}) {
            if (how == &plain && first.snapshot.empty()) break;
            bool ok = true;
            for (size_t w = 0; ok && w < std::max<size_t>(slots, 1); ++w) {
                auto worker = std::make_unique<Converter>();
                ok = Start(*how, *worker);
                for (size_t r = 0; ok && r < replay.size(); ++r) ok = worker->Request(replay[r].first, replay[r].second, nullptr);
                if (ok) workers.push_back(std::move(worker));
            }
            if (ok) {
                launch = *how;
                return true;
            }
            workers.clear();
        }
        return false;
    }

    // A run that has started no server yet (or fewer than `target`)
    // starts servers for the slots up to `target`, at least one, and
    // waits for none of them: they join as they come up.
    void StartSlots(size_t target)
    {
        if (!deferred && starting.empty()) return;
        deferred = false;
        if (!servers || program.empty()) return;
        const std::string folder = SocketFolder();
        for (target = std::max<size_t>(target, 1); slots < target && !folder.empty(); ++slots) {
            const std::string path = SocketPath(folder, nodeName, launch, slots);
            if (path.empty()) continue;
            Starting server{path, StartServer(program, launch, path), !launch.snapshot.empty()};
            if (server.ready >= 0) starting.push_back(server);
        }
    }

    bool Busy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return aheadRunning > 0;
    }

    void DropAheadLabels()
    {
        aheadLabels.clear();
        labelsTaken = 0;
    }

    // The answer of the next formula with labels, when it was converted
    // ahead (after Settle). A formula other than the one handed over in its
    // place ends the use of those converted ahead.
    bool TakeAheadLabel(const std::string& key, Replies& replies)
    {
        if (labelsTaken >= aheadLabels.size()) return false;
        if (aheadLabels[labelsTaken].key != key) {
            DropAheadLabels();
            return false;
        }
        replies = aheadLabels[labelsTaken++].replies;
        if (labelsTaken == aheadLabels.size()) DropAheadLabels();
        return true;
    }

    // The answers of formulas all handed over ahead, as they come; false
    // (nothing waited for) when one of them was not, or when its answer is
    // missing once the work ahead ended (a broken process, or forgotten).
    bool WaitAhead(const std::vector<std::string>& keys, std::vector<Replies>& answers)
    {
        if (ahead.empty()) return false;
        for (const auto& key : keys)
            if (!aheadKeys.count(key)) return false;
        std::unique_lock<std::mutex> lock(mutex);
        answers.assign(keys.size(), Replies());
        for (size_t i = 0; i < keys.size(); ++i) {
            answered.wait(lock, [&] { return known.count(keys[i]) > 0 || aheadRunning == 0; });
            const auto found = known.find(keys[i]);
            if (found == known.end()) return false;
            answers[i] = found->second;
        }
        return true;
    }

    void Forget()
    {
        known.clear();
        knownBytes = 0;
    }

    // Runs job on each active process (those `idle` names have nothing to
    // do and are skipped), the others in threads of their own; stops them
    // all when one fails.
    bool OnEach(const std::function<bool(Converter&, size_t)>& job, const std::function<bool(size_t)>& idle = nullptr)
    {
        const size_t count = Active();
        std::vector<char> ok(count, 1);
        std::vector<size_t> busy;
        for (size_t w = 0; w < count; ++w)
            if (!idle || !idle(w)) busy.push_back(w);
        std::vector<std::thread> threads;
        for (size_t i = 1; i < busy.size(); ++i) threads.emplace_back([&, w = busy[i]] { ok[w] = job(*workers[w], w); });
        if (!busy.empty()) ok[busy[0]] = job(*workers[busy[0]], busy[0]);
        for (auto& t : threads) t.join();
        for (char k : ok) {
            if (!k) {
                Stop();
                return false;
            }
        }
        return true;
    }

    // A short request without formulas (set-up, packages) to every active
    // process: all are sent theirs before the answers are read, so they
    // work at the same time without a thread each.
    bool AskEach(char kind, const std::string& body)
    {
        const size_t count = Active();
        bool ok = true;
        for (size_t w = 0; w < count && ok; ++w) ok = workers[w]->Send(kind, body);
        for (size_t w = 0; w < count && ok; ++w) ok = workers[w]->Receive(nullptr);
        if (!ok) Stop();
        return ok;
    }

    // Asks every process's store about the formulas (keys: the kind letter,
    // then the TeX) before any is converted: a server keeps the answers of
    // its earlier runs, and which process converted a formula then was left
    // to chance. Those stored anywhere are remembered and taken out of
    // `keys`. A process that breaks down meanwhile is stopped and answers
    // nothing; the work handed to it fails in its turn.
    void AskStores(std::vector<std::string>& keys)
    {
        if (!pristine || hidden || keys.empty()) return;
        std::string body;
        for (const std::string& key : keys) {
            body += key[0];
            body += ' ' + std::to_string(key.size() - 1) + '\n';
            body.append(key, 1, std::string::npos);
        }
        const size_t count = Active();
        std::vector<char> asked(count, 0);
        std::vector<char> stored(keys.size(), 0);
        // All are asked before any answer is read: they look at the same time.
        for (size_t w = 0; w < count; ++w) asked[w] = workers[w]->Send('Q', body);
        for (size_t w = 0; w < count; ++w) {
            if (!asked[w]) continue;
            std::vector<std::pair<size_t, Replies>> found;
            size_t entry = 0;
            Replies replies;
            const bool ok = workers[w]->Receive([&](int code, const char* text) {
                if (code != kEntryEnd) {
                    replies.emplace_back(code, text);
                    return;
                }
                if (!replies.empty()) found.emplace_back(entry, std::move(replies));
                replies.clear();
                ++entry;
            });
            // A reply that does not answer every formula asked about is not used.
            if (!ok || entry != keys.size()) continue;
            for (auto& [i, r] : found) {
                if (stored[i]) continue;
                stored[i] = 1;
                Remember(keys[i], r);
            }
        }
        std::vector<std::string> left;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!stored[i]) left.push_back(std::move(keys[i]));
        keys = std::move(left);
    }

    void Remember(const std::string& key, const Replies& replies)
    {
        for (const auto& r : replies) knownBytes += r.second.size();
        if (knownBytes > kKnownLimit) Forget();
        known.emplace(key, replies);
    }

    // A formula that changes state goes to every process; the first one's
    // answer counts. Remembered answers may be stale after a definition;
    // labels and tags are read only by formulas that are never remembered.
    void Changed(Effect effect)
    {
        if (effect == Effect::kNone || effect == Effect::kLabels) return;
        Forget();
        DropAheadLabels();
        pristine = false;
        if (effect == Effect::kHidden) {
            hidden = true;
            workers.resize(1);
            DropStarting();
        }
    }
};

Pool g_pool;

std::string Key(char kind, const char* tex) { return std::string(1, kind) + (tex ? tex : ""); }

// A formula of the small grammar, answered here as MathJax answers it:
// only while nothing the run did (a definition, a package that redefines
// common commands) can have changed what its commands mean.
bool Small(char kind, const char* tex, Replies& replies)
{
    if (!g_pool.smallFormulas || !g_pool.pristine || g_pool.hidden || !tex) return false;
    std::string mathml;
    if (!mlbridge::SmallFormulaMathML(tex, kind == 'D', g_pool.prefix, mathml)) return false;
    replies.assign(1, {0, std::move(mathml)});
    return true;
}

// Counts the formulas among these that need a process, each distinct one
// once over the run (Pool::neededKeys): those with labels, those the small
// converter does not take, and every one from a formula that defines a
// command on (`defined` tells whether one before them did, and is set when
// one of them does). `beforeDefinition`, when given, tells whether one
// before the first definition needs a process.
size_t NeedingProcess(int count, const char* const* texts, const int* display, bool& defined, bool* beforeDefinition)
{
    size_t needed = 0;
    for (int i = 0; i < count; ++i) {
        const char* tex = texts[i] ? texts[i] : "";
        const char kind = display && display[i] ? 'D' : 'I';
        const Effect effect = EffectOf(tex);
        defined = defined || effect == Effect::kShared || effect == Effect::kHidden;
        Replies small;
        if (!defined && effect == Effect::kNone && Small(kind, tex, small)) continue;
        if (!defined && beforeDefinition) *beforeDefinition = true;
        if (g_pool.neededKeys.insert(Key(kind, tex)).second) ++needed;
    }
    return needed;
}

int Convert(char kind, const char* tex, MathMLReplyFn reply)
{
    if (!tex) return 1;
    const Effect effect = EffectOf(tex);
    if (Replies small; effect == Effect::kNone && Small(kind, tex, small)) {
        if (reply)
            for (const auto& r : small) reply(r.first, r.second.c_str());
        return 0;
    }
    if (effect == Effect::kNone && !g_pool.hidden) {
        std::vector<Replies> answers;
        if (g_pool.WaitAhead({Key(kind, tex)}, answers)) {
            if (reply)
                for (const auto& r : answers[0]) reply(r.first, r.second.c_str());
            return 0;
        }
    }
    g_pool.Settle();
    g_pool.Join();
    if (!g_pool.Running()) return 1;
    if (effect == Effect::kLabels) {
        Replies replies;
        if (g_pool.TakeAheadLabel(Key(kind, tex), replies)) {
            if (reply)
                for (const auto& r : replies) reply(r.first, r.second.c_str());
            return 0;
        }
    }
    const bool remember = !g_pool.hidden && effect == Effect::kNone;
    const std::string key = remember ? Key(kind, tex) : std::string();
    if (remember) {
        if (auto found = g_pool.known.find(key); found != g_pool.known.end()) {
            if (reply)
                for (const auto& r : found->second) reply(r.first, r.second.c_str());
            return 0;
        }
    }
    Replies replies;
    const char letter = KindLetter((kind == 'D' ? kDisplay : 0) | (remember && g_pool.pristine ? kStorable : 0));
    const bool ok = effect == Effect::kNone || effect == Effect::kLabels
                        ? g_pool.workers[0]->Request(letter, tex, [&](int code, const char* text) { replies.emplace_back(code, text); }) ||
                              (g_pool.Stop(), false)
                        : g_pool.OnEach([&](Converter& c, size_t w) {
                              return c.Request(kind, tex, [&, w](int code, const char* text) {
                                  if (w == 0) replies.emplace_back(code, text);
                              });
                          });
    if (!ok) return 1;
    if (effect == Effect::kShared) g_pool.replay.emplace_back(kind, tex);
    if (effect != Effect::kNone) g_pool.Changed(effect);
    if (remember) g_pool.Remember(key, replies);
    if (reply)
        for (const auto& r : replies) reply(r.first, r.second.c_str());
    return 0;
}

// The most converter processes: LW_MLBRIDGE_PROCESSES when set, else one
// for each processor this process may run on but one (the caller's own
// work goes on meanwhile), at least two where there are two, at most six.
size_t MostProcesses()
{
    if (const char* s = std::getenv("LW_MLBRIDGE_PROCESSES"); s && *s) {
        const long n = std::strtol(s, nullptr, 10);
        if (n >= 1 && n <= 16) return static_cast<size_t>(n);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    long cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : ::sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus < 1) cpus = 1;
    return static_cast<size_t>(std::max(std::min(cpus, 2L), std::min(cpus - 1, 6L)));
}

// The processes a run starts with: up to three. Others join a long job
// (Pool::Grow).
size_t ProcessCount() { return std::min<size_t>(3, MostProcesses()); }

size_t WantedProcesses(size_t formulas)
{
    return std::clamp<size_t>((formulas + kGrowPerProcess - 1) / kGrowPerProcess, 1, MostProcesses());
}

}  // namespace

extern "C" int Initialize(const char* folder, const char* prefix, const char* const* options)
{
    g_pool.Stop();
    std::string script;
    if (const char* s = std::getenv("LW_MLBRIDGE_SCRIPT"); s && *s) {
        script = s;
    } else {
        script = std::string(folder ? folder : "") + "mlbridge-js/mlbridge.js";
    }
    if (!FileExists(script)) return 2;
    // Without MathJax beside the script no converter can run (the script
    // ends at once). No process is started here any more, so that is seen
    // now, as the export refuses to start without its converter.
    {
        const size_t slash = script.rfind('/');
        struct stat st;
        const std::string package = (slash == std::string::npos ? std::string() : script.substr(0, slash + 1)) +
                                    "node_modules/mathjax-full";
        if (::stat(package.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 2;
    }
    g_requests = 0;
    std::string body = prefix ? prefix : "";
    body += '\n';
    std::vector<std::string> optionTexts;
    for (int i = 0; i < kOptionCount; ++i) {
        const char* o = options ? options[i] : nullptr;
        std::string text = o ? o : "";
        // An option text is one line.
        for (char& c : text)
            if (c == '\n') c = ' ';
        body += text;
        body += '\n';
        optionTexts.push_back(std::move(text));
    }
    // The prefix the converter writes: none when the first option asks for
    // MathML as an HTML page holds it, else the prefix given or the option
    // table's entry 3. Small formulas are written here only with a prefix
    // of plain printable characters, which the converter writes as they are.
    std::string written = prefix ? prefix : "";
    if (optionTexts[0] == "html") written.clear();
    else if (written.empty()) written = optionTexts[3];
    bool plainPrefix = true;
    for (unsigned char c : written) plainPrefix = plainPrefix && c >= 0x20 && c < 0x7f && c != '<' && c != '>' && c != '&';
    // The processes load MathJax at the same time. A child process started
    // from a snapshot it refuses ends before it answers: they are all
    // started again without it.
    const Launch launch{script, SnapshotBeside(script)};
    const Launch plain{script, {}};
    //
    // Initialize waits for no server: where none is up, the first request
    // that needs a process starts them and waits for the first (Pool::Join);
    // where some are, those missing start while the caller goes on. A page
    // whose formulas are all small never waits for one.
    const char* node = std::getenv("LW_NODE");
    g_pool.nodeName = node && *node ? node : "node";
    g_pool.program = FindProgram(g_pool.nodeName);
    g_pool.script = script;
    g_pool.slots = ProcessCount();
    g_pool.prefix = written;
    g_pool.plainPrefix = g_pool.smallFormulas = plainPrefix;
    for (const Launch* how : {&launch, &plain}) {
        if (how == &plain && launch.snapshot.empty()) break;
        g_pool.launch = *how;
        if (!StartAll(*how, g_pool.workers, g_pool.starting, ProcessCount(), g_pool.deferred)) {
            g_pool.Stop();
            return 3;
        }
        if (g_pool.Pending()) {
            g_pool.replay.emplace_back('O', body);
            g_pool.servers = true;
            // With no server up, as many start as the formulas that need
            // one will keep busy (PrepareConverter, ConvertAhead).
            if (g_pool.deferred) g_pool.slots = 0;
            return 0;
        }
        if (g_pool.AskEach('O', body)) {
            g_pool.replay.emplace_back('O', body);
            g_pool.servers = g_pool.workers[0]->connected;
            return 0;
        }
    }
    g_pool.Stop();
    return 4;
}

extern "C" int ConvertInline(const char* tex, MathMLReplyFn reply, int) { return Convert('I', tex, reply); }

extern "C" int ConvertDisplay(const char* tex, MathMLReplyFn reply, int) { return Convert('D', tex, reply); }

extern "C" int UsePackages(const char* names)
{
    g_pool.Settle();
    // While the servers are still starting, the packages are only kept for
    // them: each is sent them when it joins.
    const bool pending = g_pool.Pending();
    if (!pending) {
        g_pool.Join();
        if (!g_pool.Running()) return 1;
    }
    g_pool.Forget();
    g_pool.DropAheadLabels();
    // The converter's packages switched on only for documents that load
    // them (mlbridge.js: onRequest) redefine common commands: small formulas
    // are then MathJax's alone.
    g_pool.smallFormulas = g_pool.plainPrefix;
    for (std::string_view rest = names ? names : ""; !rest.empty();) {
        const size_t comma = std::min(rest.find(','), rest.size());
        std::string_view name = rest.substr(0, comma);
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
        if (name == "physics" || name == "bussproofs") g_pool.smallFormulas = false;
    }
    if (!pending && !g_pool.AskEach('P', names ? names : "")) return 1;
    g_pool.replay.emplace_back('P', names ? names : "");
    return 0;
}

namespace {

// Formulas [begin, end) of a batch, none of whose effects are hidden, on
// every process at once. Each process gets its share of the formulas
// without effect and, in their places, every formula that defines a
// command; the first process gets every formula with labels in its place
// too. So each formula is answered in the state a single process taking
// the whole batch in order would be in; the first process's answer to a
// state change counts. A formula met again is converted once for each
// definition it follows, and remembered answers serve only until the
// batch's first definition; formulas with labels converted ahead serve
// until then too.
bool ShareOut(int begin, int end, const char* const* texts, const std::vector<char>& kinds, const std::vector<Effect>& effects,
              std::vector<Replies>& answers)
{
    if (g_pool.pristine) {
        // What the processes' stores hold of the formulas before the batch's
        // first definition is remembered, and not converted again.
        std::vector<std::string> unknown;
        std::unordered_set<std::string> seen;
        for (int i = begin; i < end && effects[static_cast<size_t>(i)] != Effect::kShared; ++i) {
            std::string key = Key(kinds[static_cast<size_t>(i)], texts[i]);
            if (effects[static_cast<size_t>(i)] == Effect::kNone && !g_pool.known.count(key) && seen.insert(key).second)
                unknown.push_back(std::move(key));
        }
        g_pool.AskStores(unknown);
        if (!g_pool.Running()) {
            g_pool.Stop();
            return false;
        }
    }
    const size_t processes = g_pool.Active();
    std::vector<std::vector<int>> sequence(processes);
    std::vector<size_t> bytes(processes, 0);
    std::vector<int> copyOf(answers.size(), -1);
    std::unordered_map<std::string, int> first;  // of the formulas since the last definition
    std::vector<int> lastEpoch;  // converted since the batch's last definition
    bool defined = false;
    // Formulas without effects before the batch's first definition, in a run
    // that has defined nothing, may be answered from the processes' stores.
    std::vector<char> storable(answers.size(), 0);
    for (int i = begin; i < end; ++i) {
        const size_t at = static_cast<size_t>(i);
        if (effects[at] == Effect::kLabels) {
            if (!defined && g_pool.TakeAheadLabel(Key(kinds[at], texts[i]), answers[at])) continue;
            sequence[0].push_back(i);
            bytes[0] += std::strlen(texts[i]) + 1;
            continue;
        }
        if (effects[at] != Effect::kNone) {
            for (auto& s : sequence) s.push_back(i);
            if (effects[at] == Effect::kShared) {
                defined = true;
                first.clear();
                lastEpoch.clear();
            }
            continue;
        }
        std::string key = Key(kinds[at], texts[i]);
        if (!defined) {
            if (auto found = g_pool.known.find(key); found != g_pool.known.end()) {
                answers[at] = found->second;
                continue;
            }
        }
        if (auto found = first.find(key); found != first.end()) {
            copyOf[at] = found->second;
            continue;
        }
        const size_t s = static_cast<size_t>(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
        storable[at] = !defined && g_pool.pristine;
        sequence[s].push_back(i);
        bytes[s] += key.size();
        lastEpoch.push_back(i);
        first.emplace(std::move(key), i);
    }
    const bool ok = g_pool.OnEach(
        [&](Converter& c, size_t w) {
            const std::vector<int>& mine = sequence[w];
            if (mine.empty()) return true;
            std::vector<const char*> t;
            std::vector<int> d;
            for (int i : mine) {
                const size_t at = static_cast<size_t>(i);
                t.push_back(texts[i]);
                d.push_back((kinds[at] == 'D' ? kDisplay : 0) | (storable[at] ? kStorable : 0));
            }
            return c.RequestMany(static_cast<int>(t.size()), t.data(), d.data(), [&, w](int index, int code, const char* text) {
                const size_t at = static_cast<size_t>(mine[static_cast<size_t>(index)]);
                if (effects[at] == Effect::kNone || w == 0) answers[at].emplace_back(code, text);
            });
        },
        [&](size_t w) { return sequence[w].empty(); });
    if (!ok) return false;
    for (int i = begin; i < end; ++i) {
        const size_t at = static_cast<size_t>(i);
        if (copyOf[at] >= 0) answers[at] = answers[static_cast<size_t>(copyOf[at])];
        if (effects[at] == Effect::kShared) g_pool.replay.emplace_back(kinds[at], texts[i]);
    }
    if (defined) g_pool.Changed(Effect::kShared);
    for (int i : lastEpoch) g_pool.Remember(Key(kinds[static_cast<size_t>(i)], texts[i]), answers[static_cast<size_t>(i)]);
    return true;
}

}  // namespace

namespace {

// A batch's formulas by the processes: their answers in `answers`; 0 when
// every formula was answered.
int ConvertBatch(int count, const char* const* texts, const int* display, std::vector<Replies>& answers)
{
    const size_t n = static_cast<size_t>(count);
    std::vector<char> kinds(n);
    std::vector<Effect> effects(n);
    Effect effect = Effect::kNone;
    int hiddenAt = count;
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        kinds[at] = display && display[i] ? 'D' : 'I';
        effects[at] = EffectOf(texts[i]);
        effect = Strongest(effect, effects[at]);
        if (effects[at] == Effect::kHidden && hiddenAt == count) hiddenAt = i;
    }
    answers.assign(n, Replies());
    if (effect == Effect::kNone && !g_pool.hidden && !g_pool.ahead.empty()) {
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i) keys.push_back(Key(kinds[static_cast<size_t>(i)], texts[i]));
        if (g_pool.WaitAhead(keys, answers)) return 0;
        answers.assign(n, Replies());
    }
    g_pool.Settle();
    g_pool.Join();
    if (!g_pool.Running()) return 1;
    if (g_pool.hidden) hiddenAt = 0;
    if (hiddenAt > 0 && !ShareOut(0, hiddenAt, texts, kinds, effects, answers)) return 1;
    if (hiddenAt < count) {
        // From a formula whose effects cannot be seen on, the first process
        // alone takes the rest in order, unremembered.
        g_pool.Changed(Effect::kHidden);
        std::vector<int> tail;
        for (int i = hiddenAt; i < count; ++i) tail.push_back(kinds[static_cast<size_t>(i)] == 'D' ? kDisplay : 0);
        const bool ok = g_pool.workers[0]->RequestMany(
            count - hiddenAt, texts + hiddenAt, tail.data(),
            [&](int index, int code, const char* text) { answers[static_cast<size_t>(hiddenAt + index)].emplace_back(code, text); });
        if (!ok) {
            g_pool.Stop();
            return 1;
        }
    }
    return 0;
}

}  // namespace

extern "C" int ConvertMany(int count, const char* const* texts, const int* display, MathMLIndexedReplyFn reply)
{
    if (count <= 0) return 0;
    if (!texts) return 1;
    for (int i = 0; i < count; ++i)
        if (!texts[i]) return 1;
    const size_t n = static_cast<size_t>(count);
    std::vector<Replies> answers(n);
    // Small formulas before the batch's first definition are answered here;
    // the rest go to the processes as a batch of their own (the small ones
    // change no state, so the others are answered as in the whole batch).
    std::vector<const char*> restTexts;
    std::vector<int> restDisplay;
    std::vector<size_t> restAt;
    bool defined = false;
    for (size_t i = 0; i < n; ++i) {
        const bool isDisplay = display && display[i];
        const Effect effect = EffectOf(texts[i]);
        defined = defined || effect == Effect::kShared || effect == Effect::kHidden;
        if (!defined && effect == Effect::kNone && Small(isDisplay ? 'D' : 'I', texts[i], answers[i])) continue;
        restTexts.push_back(texts[i]);
        restDisplay.push_back(isDisplay ? 1 : 0);
        restAt.push_back(i);
    }
    if (!restAt.empty()) {
        std::vector<Replies> rest;
        if (ConvertBatch(static_cast<int>(restAt.size()), restTexts.data(), restDisplay.data(), rest) != 0) return 1;
        for (size_t k = 0; k < restAt.size(); ++k) answers[restAt[k]] = std::move(rest[k]);
    }
    if (reply)
        for (int i = 0; i < count; ++i)
            for (const auto& r : answers[static_cast<size_t>(i)]) reply(i, r.first, r.second.c_str());
    return 0;
}

// The number of formulas sent to the converter processes since the last
// Initialize (a formula sent to every process counts once for each).
extern "C" long RequestsSent() { return g_requests.load(); }

extern "C" int PrepareConverter(int count, const char* const* texts, const int* display)
{
    // Only while no process is up yet, and until the formulas met would
    // keep every process busy.
    if (!g_pool.Pending() || !texts || count <= 0 || g_pool.needed >= kGrowPerProcess * MostProcesses()) return 0;
    g_pool.needed += NeedingProcess(count, texts, display, g_pool.neededAll, nullptr);
    if (g_pool.needed > 0) g_pool.StartSlots(WantedProcesses(g_pool.needed));
    return 0;
}

namespace {

// Formulas handed over ahead, taken in parts by the processes' threads.
struct AheadJob {
    // Parts are a quarter of each process's share of what is left, between
    // these sizes: few round trips while much is left (a process waits for
    // its next part between two), small parts towards the end, so that the
    // processes finish together.
    static constexpr size_t kPart = 8;
    static constexpr size_t kLargestPart = 64;
    std::vector<std::string> keys;
    // The run had defined nothing when the job was handed over: its
    // formulas may be answered from the processes' stores.
    bool storable = false;
    size_t next = 0;  // under g_pool.mutex

    // The next part: [begin, end) of keys, empty once all are taken.
    std::pair<size_t, size_t> Take()
    {
        std::lock_guard<std::mutex> lock(g_pool.mutex);
        const size_t begin = next;
        const size_t share = (keys.size() - begin) / (4 * std::max<size_t>(1, g_pool.workers.size()));
        next = std::min(keys.size(), begin + std::clamp(share, kPart, kLargestPart));
        return {begin, next};
    }
    bool Taken()
    {
        std::lock_guard<std::mutex> lock(g_pool.mutex);
        return next >= keys.size();
    }
};

// One process's work ahead: its formulas with labels (aheadLabels from
// labelFrom on), then parts of the job until none is left. Each answer is
// remembered as it comes.
void RunAhead(Converter& converter, AheadJob& job, size_t labelFrom, size_t labels)
{
    bool ok = true;
    if (labels > 0) {
        // aheadLabels keeps its size while work is ahead.
        std::vector<const char*> t;
        std::vector<int> d;
        for (size_t i = 0; i < labels; ++i) {
            const std::string& key = g_pool.aheadLabels[labelFrom + i].key;
            t.push_back(key.c_str() + 1);
            d.push_back(key[0] == 'D' ? kDisplay : 0);
        }
        Replies replies;
        ok = converter.RequestMany(
            static_cast<int>(t.size()), t.data(), d.data(), [&](int, int code, const char* text) { replies.emplace_back(code, text); },
            [&](int index) {
                std::lock_guard<std::mutex> lock(g_pool.mutex);
                g_pool.aheadLabels[labelFrom + static_cast<size_t>(index)].replies = std::move(replies);
                replies.clear();
                g_pool.answered.notify_all();
            });
    }
    for (auto part = job.Take(); ok && part.first < part.second; part = job.Take()) {
        // The request's texts and kinds: the key without its kind letter.
        std::vector<const char*> t;
        std::vector<int> d;
        for (size_t i = part.first; i < part.second; ++i) {
            t.push_back(job.keys[i].c_str() + 1);
            d.push_back((job.keys[i][0] == 'D' ? kDisplay : 0) | (job.storable ? kStorable : 0));
        }
        Replies replies;
        ok = converter.RequestMany(
            static_cast<int>(t.size()), t.data(), d.data(), [&](int, int code, const char* text) { replies.emplace_back(code, text); },
            [&](int index) {
                std::lock_guard<std::mutex> lock(g_pool.mutex);
                g_pool.Remember(job.keys[part.first + static_cast<size_t>(index)], replies);
                replies.clear();
                g_pool.answered.notify_all();
            });
    }
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    if (!ok) g_pool.aheadFailed = true;
    --g_pool.aheadRunning;
    g_pool.answered.notify_all();
}

// While parts of the job are left, servers still starting that come up
// join the pool and take parts. Meanwhile this thread alone touches
// `starting` and adds to `workers`; the caller touches neither before the
// work ahead has ended.
void JoinAhead(AheadJob& job)
{
    std::vector<std::thread> joined;
    while (!job.Taken()) {
        std::vector<std::unique_ptr<Converter>> up;
        if (!g_pool.JoinUp(20, up)) break;
        for (auto& worker : up) {
            Converter* converter = worker.get();
            {
                std::lock_guard<std::mutex> lock(g_pool.mutex);
                ++g_pool.aheadRunning;
                g_pool.workers.push_back(std::move(worker));
            }
            joined.emplace_back([converter, &job] { RunAhead(*converter, job, 0, 0); });
        }
    }
    for (auto& t : joined) t.join();
}

}  // namespace

extern "C" int ConvertAhead(int count, const char* const* texts, const int* display)
{
    // While the work handed over last is running the caller goes on: these
    // formulas come again with its next hand, or are asked for in their turn.
    if (!g_pool.ahead.empty() && g_pool.Busy()) return 0;
    if (g_pool.Pending() && texts) {
        // As many processes start as the formulas that need one keep busy;
        // none is waited for while every formula before the first
        // definition is small.
        bool defined = false, needed = false;
        g_pool.needed += NeedingProcess(count, texts, display, defined, &needed);
        if (g_pool.needed > 0) g_pool.StartSlots(WantedProcesses(g_pool.needed));
        if (!needed) return 0;
    }
    g_pool.Settle();
    g_pool.Join();
    if (!g_pool.Running()) return 1;
    if (count <= 0 || !texts || g_pool.hidden) return 0;
    // Up to the first formula that defines a command: those after it are
    // answered in the state it leaves, when their turn comes.
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        const char* tex = texts[i] ? texts[i] : "";
        const Effect effect = EffectOf(tex);
        std::string key = Key(display && display[i] ? 'D' : 'I', tex);
        if (effect == Effect::kLabels) {
            labels.push_back(std::move(key));
            continue;
        }
        if (effect != Effect::kNone) break;
        if (Replies small; Small(key[0], tex, small)) continue;
        if (g_pool.known.count(key) || !seen.insert(key).second) continue;
        keys.push_back(std::move(key));
    }
    // Formulas with labels: those not handed over yet, when the ones that
    // were are still waiting, in the same order, at the head of these.
    auto& ahead = g_pool.aheadLabels;
    size_t labelFrom = ahead.size();
    bool sameHead = g_pool.labelsTaken == 0 && labels.size() >= ahead.size();
    for (size_t i = 0; sameHead && i < ahead.size(); ++i) sameHead = ahead[i].key == labels[i];
    if (!sameHead) labelFrom = labels.size();
    for (size_t i = labelFrom; i < labels.size(); ++i) ahead.push_back({labels[i], Replies()});
    const size_t labelCount = labels.size() - labelFrom;
    // A long job gets more processes: those up already join before the
    // stores are asked (they keep what they converted in earlier runs);
    // others are started only for what no store holds, as many as it
    // keeps busy.
    if (keys.size() >= kGrowPerProcess * g_pool.Active()) g_pool.Grow(MostProcesses(), false);
    g_pool.AskStores(keys);
    if (keys.empty() && labelCount == 0) return 0;
    if (keys.size() >= kGrowPerProcess * g_pool.Active()) g_pool.Grow(WantedProcesses(keys.size()), true);
    // The formulas go out from the front of the document in small parts, to
    // whichever process is free: the first one takes the formulas with
    // labels first. Servers still starting join as they come up (after being
    // sent what the others were) and take parts too.
    auto job = std::make_shared<AheadJob>();
    job->keys = std::move(keys);
    job->storable = g_pool.pristine;
    g_pool.aheadKeys = seen;
    g_pool.aheadRunning = 0;
    const size_t present = g_pool.Active();
    for (size_t w = 0; w < present; ++w) {
        const size_t myLabels = w == 0 ? labelCount : 0;
        ++g_pool.aheadRunning;
        g_pool.ahead.emplace_back(
            [converter = g_pool.workers[w].get(), job, labelFrom, myLabels] { RunAhead(*converter, *job, labelFrom, myLabels); });
    }
    if (!g_pool.starting.empty() && job->keys.size() > AheadJob::kPart) g_pool.ahead.emplace_back([job] { JoinAhead(*job); });
    return 0;
}
