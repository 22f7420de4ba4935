// Outside programs the editor runs and waits for: the RTF converter (an
// RTF file opened or inserted), the insert converter and the document
// manager (wrapping and unwrapping). Each is set up in the settings (a
// program path and numbered extra arguments) and run from an argument
// vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace outside {

// Where a program is set up: its section, the key of its path and the key
// of its numbered extra arguments.
struct ProgramSetting {
    int section = 0;
    int programKey = 0;
    int argumentKey = 0;
};

enum class RunResult {
    kNotSetUp,  // no program is set up (nothing said)
    kNotStarted,  // it could not be started (said: 5151)
    kStillRunning,  // still running at the end of the wait (said: 5171)
    kEnded,  // it ended within the wait
};

// Runs the program with its extra arguments, then these arguments, and
// waits for it as long as setting 629/637 allows (and a second more). A
// bare program name is looked for beside the editor first, then on the
// path. At the end of the wait a program still running is stopped, or,
// with leaveRunning, left to go on.
RunResult Run(const ProgramSetting& program, const std::vector<std::string>& arguments, bool leaveRunning);

// The program's path as set up (empty when none).
std::string ProgramOf(const ProgramSetting& program);

// The words a run of the program starts with: its path (a bare name looked
// for beside the editor first), its extra arguments, then these; empty when
// no program is set up.
std::vector<std::string> CommandOf(const ProgramSetting& program, const std::vector<std::string>& arguments);

// Converts an RTF file with the RTF converter, which writes a LaTeX file of
// the same name beside it; path then names that file. A LaTeX file already
// there is replaced only when the user says so. False (after the alert that
// says why) when no LaTeX file was written.
bool ConvertRtfToTex(std::string& path);

}  // namespace outside
