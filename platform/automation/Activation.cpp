/*
 * Builds the service file that lets the session bus start a program, and installs it for the
 * current user. RegisterActivation works out the path and the full text first and leaves a file
 * that already holds that text alone. Otherwise it writes a temporary file beside the target and
 * renames it into place.
 */
#include "platform/automation/Activation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lwp::automation {
namespace {

// Double quotes, with the characters the bus's command-line reader treats
// specially inside them escaped.
std::string Quoted(const std::string& argument)
{
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string ActivationFilePath(const std::string& serviceName)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // Only an absolute path counts; an empty or relative value falls back to the folder under
    // HOME.
    if (data && *data == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/share";
    }
    return folder + "/dbus-1/services/" + serviceName + ".service";
}

std::string ActivationFileText(const std::string& serviceName, const std::vector<std::string>& command, const std::string& version)
{
    std::string exec;
    // Quoted gives at least two quote characters, even for an empty argument, so exec is empty
    // only before the first one and blanks fall just between arguments.
    for (const std::string& argument : command) exec += (exec.empty() ? "" : " ") + Quoted(argument);
    std::ostringstream text;
    text << "# Lets the session bus start the program for an automation client";
    if (!version.empty()) text << " (version " << version << ")";
    text << ".\n[D-BUS Service]\nName=" << serviceName << "\nExec=" << exec << "\n";
    return text.str();
}

bool RegisterActivation(const std::string& serviceName, const std::vector<std::string>& command, const std::string& version,
                        std::string& reason)
{
    namespace fs = std::filesystem;
    const std::string path = ActivationFilePath(serviceName);
    const std::string text = ActivationFileText(serviceName, command, version);
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream current;
        current << in.rdbuf();
        // A missing file leaves the stream failed, which leads on to writing it.
        if (in && current.str() == text) return true;
    }
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) {
        reason = error.message();
        return false;
    }
    // Placed in the target's own folder so that the rename stays within one file system; the
    // process id keeps apart two programs registering at once.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a full disk shows in the stream state before the rename.
        out.close();
        if (!out) {
            reason = std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Read before the removal, which may set errno anew.
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace lwp::automation
