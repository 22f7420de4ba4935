// Outside programs that turn a file of another kind into a LaTeX file the
// editor reads: the RTF converter (used when an RTF file is opened or
// inserted) and the insert converter. Each is configured in the settings
// (a program path and numbered extra arguments) and run from an argument
// vector, never through a shell.
#pragma once

#include <QStringList>

#include <string>

namespace converters {

// Runs the program of setting (section, programKey) with the numbered
// extra arguments of argumentKey and then these arguments, and waits for it
// as long as setting 629/637 allows. A bare program name is looked for
// beside the editor first, then on the path. False, with an alert, when it
// cannot be started or is still running at the end of the wait; false
// without one when no program is configured.
bool RunConfigured(int section, int programKey, int argumentKey, const QStringList& arguments);

// Converts an RTF file with the configured RTF converter, which writes a
// LaTeX file of the same name beside it; path then names that file. A LaTeX
// file already there is replaced only when the user says so. False (after
// the alert that says why) when no LaTeX file was written.
bool ConvertRtfToTex(std::string& path);

}  // namespace converters
