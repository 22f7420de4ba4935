// A keystroke in the program's real window to the pixels it paints: the
// program runs on a virtual X display of its own with a 300-page document;
// each iteration sends one key press through the X server's test extension
// (as a keyboard does) and reads the window's pixels until the typed
// character is on the screen. A letter and Backspace take turns, so the
// document stays the same size. The median is printed as well.
#include <benchmark/benchmark.h>

// Qt's headers (through the long document's) before X11's macros.
#include "LongDocument.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int keepFd = -1)
{
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) continue;
        vars.push_back(entry);
    }
    vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;  // inherited: not close-on-exec
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X image of a rectangle of a window, copied out.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned long> values;
};

Pixels Grab(Display* display, Window window, int x, int y, int width, int height)
{
    Pixels pixels;
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.values.resize(static_cast<std::size_t>(width) * height);
    // A poll must take far less than the frame it measures: the usual
    // 32-bit layout is read row by row, others pixel by pixel.
    if (image->bits_per_pixel == 32) {
        for (int row = 0; row < height; ++row) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
            std::copy(line, line + width, pixels.values.begin() + static_cast<std::ptrdiff_t>(row) * width);
        }
    } else {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.values[static_cast<std::size_t>(row) * width + column] = XGetPixel(image, column, row);
    }
    XDestroyImage(image);
    return pixels;
}

// The first and last rows where two grabs differ; false when they agree.
bool ChangedRows(const Pixels& a, const Pixels& b, int& first, int& last)
{
    first = last = -1;
    if (a.values.size() != b.values.size()) return false;
    for (int row = 0; row < a.height; ++row)
        for (int column = 0; column < a.width; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * a.width + column;
            if (a.values[i] == b.values[i]) continue;
            if (first < 0) first = row;
            last = row;
            break;
        }
    return first >= 0;
}

// The columns where two grabs differ span more than a caret's width (a
// blinking caret alone is no painted character).
bool ChangedBeyondCaret(const Pixels& a, const Pixels& b)
{
    if (a.values.size() != b.values.size() || a.values.empty()) return false;
    int first = -1, last = -1;
    for (int row = 0; row < a.height; ++row)
        for (int column = 0; column < a.width; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * a.width + column;
            if (a.values[i] == b.values[i]) continue;
            if (first < 0 || column < first) first = column;
            last = std::max(last, column);
        }
    return first >= 0 && last - first > 3;
}

// The program's largest shown top-level window.
Window FindFrame(Display* display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window best = 0;
    long bestArea = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
            !data)
            continue;
        const long owner = items ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes attributes;
        if (owner != pid || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        const long area = static_cast<long>(attributes.width) * attributes.height;
        if (area > bestArea) bestArea = area, best = children[i];
    }
    if (children) XFree(children);
    return best;
}

class Session {
public:
    Session()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        // LW_DESKTOP_DISPLAY=N runs the server on display :N (as the desktop
        // tests do), else on a free number the server picks.
        const char* given = std::getenv("LW_DESKTOP_DISPLAY");
        std::string number = given && *given ? given : "";
        if (!number.empty()) {
            close(fds[1]);
            server_ = Spawn({"/usr/bin/Xvfb", ":" + number, "-screen", "0", "1280x960x24", "-nolisten", "tcp"}, {}, -1);
        } else {
            server_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x960x24", "-nolisten", "tcp"}, {},
                            fds[1]);
            close(fds[1]);
            char c = 0;
            while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        displayName_ = ":" + number;
        for (int i = 0; i < 200 && !display_; ++i) {
            display_ = XOpenDisplay(displayName_.c_str());
            if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!display_) return;
        const std::string& root = folder_.root;
        program_ = Spawn({std::string(LW_RUNTIME_DIR) + "/lumenwrite", "/Q", folder_.document},
                         {"DISPLAY=" + displayName_, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + root + "/config",
                          "XDG_RUNTIME_DIR=" + root + "/run", "XDG_DATA_HOME=" + root + "/data", "TMPDIR=" + root + "/tmp"});
        const auto end = Clock::now() + std::chrono::seconds(120);
        while (!frame_ && Clock::now() < end) {
            frame_ = FindFrame(display_, program_);
            if (!frame_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!frame_) return;
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, frame_, &attributes);
        width_ = attributes.width;
        // Settled: two grabs a moment apart agree (the layout of the long
        // document may still run).
        Pixels last = Grab(display_, frame_, 0, 0, attributes.width, attributes.height);
        for (int i = 0; i < 240; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Pixels now = Grab(display_, frame_, 0, 0, attributes.width, attributes.height);
            if (!ChangedBeyondCaret(now, last)) break;
            last = std::move(now);
        }
        XSetInputFocus(display_, frame_, RevertToParent, CurrentTime);
        Key(XK_Home, XK_Control_L);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The caret's line: where a first typed letter paints, found on the
        // whole window once; the strokes then watch that band only.
        const Pixels before = Grab(display_, frame_, 0, 0, attributes.width, attributes.height);
        Key(XK_m);
        const auto limit = Clock::now() + std::chrono::seconds(30);
        int first = -1, lastRow = -1;
        while (Clock::now() < limit) {
            const Pixels now = Grab(display_, frame_, 0, 0, attributes.width, attributes.height);
            if (ChangedBeyondCaret(now, before) && ChangedRows(now, before, first, lastRow)) break;
            first = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (first < 0) return;
        Key(XK_BackSpace);
        top_ = std::max(0, first - 4);
        height_ = std::min(attributes.height - top_, lastRow - first + 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ready_ = true;
    }
    ~Session()
    {
        Stop(program_);
        if (display_) XCloseDisplay(display_);
        Stop(server_);
    }
    bool Ready() const { return ready_; }

    void Key(KeySym symbol, KeySym modifier = 0)
    {
        const KeyCode modifierCode = modifier ? XKeysymToKeycode(display_, modifier) : 0;
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (modifierCode) XTestFakeKeyEvent(display_, modifierCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (modifierCode) XTestFakeKeyEvent(display_, modifierCode, False, CurrentTime);
        XFlush(display_);
    }
    Pixels Page() { return Grab(display_, frame_, 0, top_, width_, height_); }

    // One key until its character is painted; the seconds, or a negative
    // number when nothing was painted within two seconds.
    double Stroke(KeySym symbol)
    {
        const Pixels before = Page();
        const auto start = Clock::now();
        Key(symbol);
        while (Clock::now() - start < std::chrono::seconds(2))
            if (ChangedBeyondCaret(Page(), before)) return std::chrono::duration<double>(Clock::now() - start).count();
        return -1;
    }

private:
    bench_document::ProgramFolder folder_;
    pid_t server_ = -1, program_ = -1;
    std::string displayName_;
    Display* display_ = nullptr;
    Window frame_ = 0;
    int width_ = 0, top_ = 0, height_ = 0;
    bool ready_ = false;
};

void BM_KeystrokeToPaintedPixels(benchmark::State& state)
{
    Session session;
    if (!session.Ready()) {
        state.SkipWithError("the program's window did not open on the virtual display");
        return;
    }
    std::vector<double> times;
    bool letter = true;
    for (auto _ : state) {
        const double seconds = session.Stroke(letter ? XK_m : XK_BackSpace);
        letter = !letter;
        if (seconds < 0) {
            state.SkipWithError("a keystroke was not painted within two seconds");
            return;
        }
        times.push_back(seconds);
        state.SetIterationTime(seconds);
        // The next key comes after the caret's repaint has settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1000;
        state.counters["max_ms"] = times.back() * 1000;
    }
}
BENCHMARK(BM_KeystrokeToPaintedPixels)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
