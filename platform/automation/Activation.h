// Starting a program for an automation client: the session bus starts a
// program that owns a service name when a client first calls it, from a
// service file in the user's data folder
// ($XDG_DATA_HOME/dbus-1/services/<name>.service, ~/.local/share when the
// variable is not set). Registering writes that file.
#pragma once

#include <string>
#include <vector>

namespace lwp::automation {

// The service file's path for a service name.
std::string ActivationFilePath(const std::string& serviceName);

// The service file's text: the name, and the command line the bus runs
// (each argument quoted, so that blanks and quotes in paths stay whole).
std::string ActivationFileText(const std::string& serviceName, const std::vector<std::string>& command, const std::string& version);

// Writes the service file (its folder made when missing) unless it already
// holds this text; the file appears whole or not at all. False with a
// reason when it cannot be written.
bool RegisterActivation(const std::string& serviceName, const std::vector<std::string>& command, const std::string& version,
                        std::string& reason);

}  // namespace lwp::automation
