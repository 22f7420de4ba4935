// Starting outside programs that the editor does not wait for (the quiz
// printer, programs named by commands).
#pragma once

#include <string>
#include <vector>

// The command line a launch is reported with: the program's path in
// double quotes (unless it begins with one), a blank and the arguments.
std::string LaunchCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// Starts program (its path normalised) with each argument as one word: no
// shell reads them. False when it cannot be started; alert 5151 with the
// command line and the system's reason is posted then.
bool LaunchExternalProgram(const std::string& program, const std::vector<std::string>& arguments);
