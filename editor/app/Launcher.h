// Starting outside programs that the editor does not wait for (the quiz
// printer, programs named by commands).
#pragma once

#include <string>
#include <vector>

// The command line a launch is reported with: the program's path in
// double quotes (unless it begins with one), a blank and the arguments.
std::string LaunchCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The launch file beside a program (its extension replaced by ".lnc"): the
// two lines shown while the program starts. False, and nothing shown, when
// the file or its second line is missing; a missing first line is empty.
bool ReadLaunchFile(const std::string& program, std::string& line1, std::string& line2);

// Starts program (its path normalised) with each argument as one word: no
// shell reads them. False when it cannot be started; alert 5151 with the
// command line and the system's reason is posted then. While it starts,
// the lines of its launch file are shown in a small modeless window.
bool LaunchExternalProgram(const std::string& program, const std::vector<std::string>& arguments);
