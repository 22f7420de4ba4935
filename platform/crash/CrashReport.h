// The crash reporter: when the program receives a fatal signal (a bad
// memory access, an illegal instruction, an arithmetic fault, an abort)
// it writes, beside the program file, an exception log
// "ZKSException<nnnn>.log" with the signal, the fault address, the
// processor registers and a backtrace, and a compact dump
// "<program name><nnnn>.mdmp" with the registers and the top of the stack;
// nnnn is the first free counter 0000-9999. Then it runs the program's
// emergency hook (which saves what can be saved and tells the user) and
// lets the signal end the process.
//
// Everything the signal handler does is async-signal-safe: the texts it
// needs are prepared by InitCrashReport, the files are written with
// open/write, numbers are formatted by hand, the backtrace comes from
// libunwind's local unwinder. The emergency hook is the program's own and
// runs last, after the report is on disk.
//
// Dump format (little-endian): "LWMD", version (u32) = 1, signal (u32),
// signal code (i32), fault address (u64), instruction pointer (u64),
// register count (u32), the registers (u64 each, in the order of the
// machine context), stack pointer (u64), stack byte count (u32), the stack
// bytes from the stack pointer up.
#pragma once

#include <csignal>
#include <cstddef>
#include <ucontext.h>

namespace lwp {

// Called after the report is written, with the path of the file to name to
// the user (the dump when it was written, else the log; empty when
// neither could be written). Runs in the signal handler.
using CrashHook = void (*)(const char* reportFile);

// Prepares the report heading ("Lumenwrite " + version text), the folder of
// the program file and the dump name (the program's name with ".mdmp").
// Returns whether the dump writer is available (it always is).
bool InitCrashReport(const char* versionText, const char* programPath);
// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// SIGSYS on an alternate stack, with the hook.
void InstallCrashHandlers(CrashHook hook);
// Puts the default handling back.
void ReleaseCrashReport();

// Writes the log and the dump for a signal (the handler's work, callable
// from a test). Returns 1.
int WriteCrashReport(int signal, const siginfo_t* info, const ucontext_t* context);

// The file to name to the user (empty until a report was written).
const char* CrashReportFile();
// Updates it: a dump replaces a log, never the reverse.
void RememberReportFile(const char* path);

}  // namespace lwp
