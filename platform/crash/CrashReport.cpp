// The crash reporter. See CrashReport.h: everything below the handler is
// async-signal-safe (no allocation, no stdio, no locks).
#define UNW_LOCAL_ONLY
#include "CrashReport.h"

#include <libunwind.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lwp {
namespace {

constexpr size_t kPath = 4096;
// The handler gets a stack of its own, since after a stack overflow the ordinary one has no room
// left to run it.
constexpr size_t kAltStack = 256 * 1024;
constexpr size_t kStackBytes = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};

// Filled in by InitCrashReport, so that the handler just writes finished text.
char gHeading[512];
char gFolder[kPath];  // with a trailing "/"
// This default stays when the program path holds no file name.
char gDumpName[256] = "lwx-pro";
// Empty until a report file has been noted.
char gReportFile[kPath];
CrashHook gHook = nullptr;
bool gInstalled = false;
void* gAltStack = nullptr;
// The main thread's stack, so that the dump copies only memory that is there.
std::uintptr_t gStackLow = 0;
std::uintptr_t gStackHigh = 0;
// Set on the first fatal signal and not cleared again, as the process is about to end.
volatile sig_atomic_t gInHandler = 0;

// ---- Async-signal-safe text --------------------------------------------------------------

size_t Length(const char* s)
{
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Appends to a fixed buffer, always zero-terminated.
class Line {
public:
    // size must be at least 1, because the closing zero is written at once.
    Line(char* buffer, size_t size) : b_(buffer), size_(size) { b_[0] = 0; }
    // One place stays free for the closing zero, and text that does not fit is cut: a buffer of 4
    // takes "abc" from "abcdef".
    Line& Text(const char* s)
    {
        while (*s && n_ + 1 < size_) b_[n_++] = *s++;
        b_[n_] = 0;
        return *this;
    }
    // Pads with zeros up to width, at most 16 digits; width 0 writes just the digits needed. 0x1f
    // with width 4 gives "001f", and 0 still gives "0".
    Line& Hex(std::uint64_t v, int width)
    {
        char digits[17];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v && count < 16);
        while (count < width && count < 16) digits[count++] = '0';
        while (count) {
            // The digits were collected lowest first, so they are put out from the end.
            const char c[2] = {digits[--count], 0};
            Text(c);
        }
        return *this;
    }
    Line& Dec(std::int64_t v)
    {
        char digits[21];
        int count = 0;
        // Negating the lowest 64-bit value would overflow, so 1 is added before the negation and
        // again after it: -5 becomes 4, then 5.
        std::uint64_t u = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
        do {
            digits[count++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) Text("-");
        while (count) {
            const char c[2] = {digits[--count], 0};
            Text(c);
        }
        return *this;
    }
    const char* c_str() const { return b_; }
    size_t size() const { return n_; }

private:
    char* b_;
    size_t size_;
    size_t n_ = 0;
};

// raw: the bytes go straight to the kernel. The crashed thread's stack is
// copied as it lies, the address sanitizer's poisoned red zones included,
// which the sanitizer's own write would report as a fault of ours.
void WriteAll(int fd, const void* data, size_t size, bool raw = false)
{
    const char* p = static_cast<const char*>(data);
    while (size) {
        const ssize_t n = raw ? syscall(SYS_write, fd, p, size) : write(fd, p, size);
        // A signal that interrupts the write is no failure; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        // Any other error gives up on this piece. Zero has to stop as well, or the loop could run
        // forever.
        if (n <= 0) return;
        // The kernel may take fewer bytes than asked for, so the rest goes out in the next round.
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Writes text with every "\n" as CR LF.
void WriteText(int fd, const char* text)
{
    const char* start = text;
    // Text between line breaks goes out in one write: "a\nb" becomes "a", CR LF, "b".
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            WriteAll(fd, start, static_cast<size_t>(p - start));
            WriteAll(fd, "\r\n", 2);
            start = p + 1;
        }
    }
    WriteAll(fd, start, Length(start));
}

// Creates the first free file folder + name + nnnn + extension; -1 when all
// 10000 exist or the folder cannot be written. path receives the name.
int CreateNumbered(const char* name, const char* extension, char* path, size_t size)
{
    for (int n = 0; n <= 9999; ++n) {
        Line line(path, size);
        line.Text(gFolder).Text(name);
        // Digits are made by hand because the stdio formatters are not async-signal-safe; 42 gives
        // "0042".
        const char digits[5] = {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                                static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), 0};
        line.Text(digits).Text(extension);
        // O_EXCL makes the call fail on an existing file, so an earlier report is not overwritten.
        // Mode 0600 limits access to the owner, which matters for a file that can hold a copy of
        // the stack.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // An error other than an existing file would most likely meet the next number too.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
    }
}

std::uint64_t InstructionPointer(const ucontext_t* context)
{
#if defined(__x86_64__)
    return context ? static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return context ? context->uc_mcontext.pc : 0;
#else
    return 0;
#endif
}

// Gives 0 when there is no context; once the stack bounds are known, 0 lies outside them, and
// WriteDump copies no stack.
std::uint64_t StackPointer(const ucontext_t* context)
{
#if defined(__x86_64__)
    return context ? static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RSP]) : 0;
#elif defined(__aarch64__)
    return context ? context->uc_mcontext.sp : 0;
#else
    return 0;
#endif
}

// "Exception ... encountered at address ...", and for a bad memory access
// which kind of access at which address.
void DescribeException(int fd, int signal, const siginfo_t* info, const ucontext_t* context)
{
    char buffer[512];
    Line line(buffer, sizeof buffer);
    // The signal number is written in hex: SIGSEGV, 11 on Linux, appears as "b".
    line.Text("Exception ").Hex(static_cast<std::uint64_t>(signal), 0).Text(" (").Text(SignalName(signal));
    if (info) line.Text(", code ").Dec(info->si_code);
    line.Text(") encountered at address ").Hex(InstructionPointer(context), 0).Text("\n");
    WriteText(fd, line.c_str());
    // On Linux a positive si_code comes from the kernel, and si_addr then belongs to the fault.
    // Zero or less means that a process sent the signal, so the sender is named instead.
    if (info && (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0) {
        bool write = false;
#if defined(__x86_64__)
        // Bit 1 of the page-fault error code: the access was a write.
        if (context) write = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
        // The buffer can be used again because the first line has already been written out.
        Line access(buffer, sizeof buffer);
        access.Text("Invalid ")
            .Text(write ? "write" : "read")
            .Text(" access attempted at address ")
            .Hex(reinterpret_cast<std::uintptr_t>(info->si_addr), 0)
            .Text("\n");
        WriteText(fd, access.c_str());
    } else if (info && info->si_code <= 0) {
        Line sender(buffer, sizeof buffer);
        sender.Text("Sent by process ").Dec(info->si_pid).Text("\n");
        WriteText(fd, sender.c_str());
    }
}

void WriteRegisterDump(int fd, const ucontext_t* context)
{
    WriteText(fd, "**********************Registers************************\n");
    if (!context) return;
#if defined(__x86_64__)
    struct Reg {
        const char* name;
        int index;
    };
    static const Reg kRegs[] = {{"rax", REG_RAX},      {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX},       {"rdi", REG_RDI},
                                {"rsi", REG_RSI},      {"rbp", REG_RBP}, {"rip", REG_RIP}, {"rsp", REG_RSP},       {"r8 ", REG_R8},
                                {"r9 ", REG_R9},       {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12},       {"r13", REG_R13},
                                {"r14", REG_R14},      {"r15", REG_R15}, {"efl", REG_EFL}, {"csgsfs", REG_CSGSFS}, {"err", REG_ERR},
                                {"trapno", REG_TRAPNO}};
    const size_t count = sizeof kRegs / sizeof kRegs[0];
    char buffer[256];
    // Three registers a line, so the 21 entries take seven lines; the inner test on count allows a
    // last line that is not full.
    for (size_t i = 0; i < count; i += 3) {
        Line line(buffer, sizeof buffer);
        for (size_t k = i; k < i + 3 && k < count; ++k) {
            line.Text("    ")
                .Text(kRegs[k].name)
                .Text("   ")
                .Hex(static_cast<std::uint64_t>(context->uc_mcontext.gregs[kRegs[k].index]), 16);
        }
        line.Text("\n");
        WriteText(fd, line.c_str());
    }
#endif
}

void WriteBacktrace(int fd, const ucontext_t* context)
{
    WriteText(fd, "**********************Backtrace************************\n");
    unw_cursor_t cursor;
    unw_context_t local;
    // Unwinding starts at the interrupted frame when the signal's context
    // is there, else here.
    if (context) {
        // Copying the smaller of the two sizes keeps within both objects.
        std::memcpy(&local, context, sizeof local < sizeof *context ? sizeof local : sizeof *context);
        // The flag tells the unwinder that the address is the interrupted instruction itself and
        // not a return address, which it would otherwise look up one byte earlier.
        if (unw_init_local2(&cursor, &local, UNW_INIT_SIGNAL_FRAME) != 0) return;
    } else {
        if (unw_getcontext(&local) != 0 || unw_init_local(&cursor, &local) != 0) return;
    }
    char buffer[512];
    char name[256];
    // The limit ends the listing for endless recursion or a damaged stack whose frames form a
    // loop.
    for (int frame = 0; frame < 64; ++frame) {
        unw_word_t ip = 0, offset = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        Line line(buffer, sizeof buffer);
        line.Text("    #").Dec(frame).Text("  ").Hex(ip, 16);
        // Without a name the line still carries the address.
        if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) { line.Text("  ").Text(name).Text("+0x").Hex(offset, 0); }
        line.Text("\n");
        WriteText(fd, line.c_str());
        // 0 means that the outermost frame was reached, a negative value that unwinding failed.
        if (unw_step(&cursor) <= 0) break;
    }
}

// The fields follow one another without padding: mark, three 32-bit words, fault address,
// instruction pointer, register count and registers, stack pointer, byte count and stack bytes.
// Missing values are written as 0 so that later fields keep their place, and a reader depends on
// this exact order.
bool WriteDump(int fd, int signal, const siginfo_t* info, const ucontext_t* context)
{
    // Shifting fixes the byte order as lowest first on any processor: 0x01020304 is written as 04
    // 03 02 01.
    const auto put32 = [fd](std::uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        WriteAll(fd, b, 4);
    };
    const auto put64 = [&put32](std::uint64_t v) {
        put32(static_cast<std::uint32_t>(v));
        put32(static_cast<std::uint32_t>(v >> 32));
    };
    WriteAll(fd, "LWMD", 4);
    put32(1);
    put32(static_cast<std::uint32_t>(signal));
    put32(static_cast<std::uint32_t>(info ? info->si_code : 0));
    put64(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    put64(InstructionPointer(context));
#if defined(__x86_64__)
    put32(context ? NGREG : 0);
    if (context)
        for (int i = 0; i < NGREG; ++i) put64(static_cast<std::uint64_t>(context->uc_mcontext.gregs[i]));
#else
    put32(0);
#endif
    const std::uint64_t sp = StackPointer(context);
    put64(sp);
    std::uint32_t bytes = 0;
    // A stack pointer outside the recorded bounds, such as another thread's, copies nothing.
    if (sp >= gStackLow && sp < gStackHigh) {
        // The stack grows down, so the live part runs from sp up to the high end. With 4096 bytes
        // left, 4096 are copied and not the full 65536.
        const std::uint64_t room = gStackHigh - sp;
        bytes = static_cast<std::uint32_t>(room < kStackBytes ? room : kStackBytes);
    }
    put32(bytes);
    if (bytes) WriteAll(fd, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sp)), bytes, true);
    return true;
}

bool HasDumpExtension(const char* path)
{
    const size_t n = Length(path);
    // Shorter than ".mdmp" itself; without this test ext would point before the text.
    if (n < 5) return false;
    const char* ext = path + n - 5;
    const char* want = ".mdmp";
    for (int i = 0; i < 5; ++i) {
        char c = ext[i];
        // Only ASCII capitals are folded, by hand, so ".MDMP" matches whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return false;
    }
    return true;
}

// Cuts a source that is too long and still ends it with a zero; size must be at least 1.
void CopyText(char* target, size_t size, const char* source)
{
    size_t i = 0;
    for (; source[i] && i + 1 < size; ++i) target[i] = source[i];
    target[i] = 0;
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    // A fault inside the reporter itself ends the process at once.
    if (gInHandler) {
        ::signal(signal, SIG_DFL);
        // A signal is blocked while its own handler runs, so the raised one may stay pending until
        // the return below.
        raise(signal);
        return;
    }
    // Set before any reporting starts, so that a fault in the writers or in the hook is
    // recognized.
    gInHandler = 1;
    WriteCrashReport(signal, info, static_cast<const ucontext_t*>(context));
    // The hook runs inside the signal handler and is bound by the same limits. The path it gets is
    // empty when no file could be created.
    if (gHook) gHook(gReportFile);
    // The default action ends the process with the signal.
    ::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    // Lets the raised signal arrive right here. The default action has to be restored first, or
    // this handler would be entered again.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Reached only if the signal did not end the process. 128 plus the signal number is what
    // shells report for such a death, 139 for signal 11.
    _exit(128 + signal);
}

}  // namespace

// The first name stays until a dump's name replaces it, and a dump's name is not replaced again. A
// log followed by its dump therefore leaves the dump; null and empty paths are ignored.
void RememberReportFile(const char* path)
{
    if (!path || !*path) return;
    if (!gReportFile[0] || (!HasDumpExtension(gReportFile) && HasDumpExtension(path))) CopyText(gReportFile, sizeof gReportFile, path);
}

const char* CrashReportFile() { return gReportFile; }

// Has to run on the main thread, whose stack bounds it records, and before the handlers are
// installed, as they use what is prepared here. "/opt/app/run.bin" gives the folder "/opt/app/"
// and the dump name "run".
bool InitCrashReport(const char* versionText, const char* programPath)
{
    Line heading(gHeading, sizeof gHeading);
    heading.Text("Lumenwrite");
    if (versionText && *versionText) heading.Text(" ").Text(versionText);
    // An empty folder puts the reports in the working directory. It stays empty when the path has
    // no slash or when the folder is too long to store whole.
    gFolder[0] = 0;
    const char* path = programPath ? programPath : "";
    const char* slash = std::strrchr(path, '/');
    if (slash) {
        const size_t n = static_cast<size_t>(slash - path) + 1;
        if (n < sizeof gFolder) {
            std::memcpy(gFolder, path, n);
            gFolder[n] = 0;
        }
    }
    const char* file = slash ? slash + 1 : path;
    if (*file) {
        CopyText(gDumpName, sizeof gDumpName, file);
        if (char* dot = std::strrchr(gDumpName, '.')) *dot = 0;
    }
    gReportFile[0] = 0;
    // The main thread's stack bounds, for the dump.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            gStackLow = reinterpret_cast<std::uintptr_t>(low);
            gStackHigh = gStackLow + size;
        }
        pthread_attr_destroy(&attr);
    }
    // The unwinder's first use may allocate: do it now, not in the handler.
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0) unw_step(&cursor);
    return true;
}

void InstallCrashHandlers(CrashHook hook)
{
    gHook = hook;
    // Allocated once and kept after ReleaseCrashReport, so installing again reuses it. sigaltstack
    // applies to the calling thread alone.
    if (!gAltStack) {
        gAltStack = ::operator new(kAltStack);
        stack_t stack{};
        stack.ss_sp = gAltStack;
        stack.ss_size = kAltStack;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_SIGINFO passes the fault details and the registers; SA_ONSTACK selects the alternate
    // stack. The empty mask lets a different fatal signal interrupt the handler, which gInHandler
    // then catches.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
    gInstalled = true;
}

void ReleaseCrashReport()
{
    if (!gInstalled) return;
    // Sets the default actions, not the handlers that were there before InstallCrashHandlers.
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    gInstalled = false;
    gHook = nullptr;
}

int WriteCrashReport(int signal, const siginfo_t* info, const ucontext_t* context)
{
    char path[kPath];
    const int log = CreateNumbered("ZKSException", ".log", path, sizeof path);
    if (log >= 0) {
        WriteText(log, gHeading);
        WriteText(log, "\n\n");
        DescribeException(log, signal, info, context);
        WriteText(log, "\n\n");
        WriteRegisterDump(log, context);
        WriteText(log, "\n");
        WriteBacktrace(log, context);
        // Flushed to disk before the dump is tried, so the log is complete even if writing the
        // dump faults.
        fsync(log);
        close(log);
        RememberReportFile(path);
    }
    // path can be reused, since the log's name has already been copied to gReportFile. The dump is
    // tried even when the log could not be created.
    const int dump = CreateNumbered(gDumpName, ".mdmp", path, sizeof path);
    if (dump >= 0) {
        const bool written = WriteDump(dump, signal, info, context);
        fsync(dump);
        close(dump);
        if (written) RememberReportFile(path);
    }
    return 1;
}

}  // namespace lwp
