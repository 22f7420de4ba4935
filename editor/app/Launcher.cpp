// Outside programs are started as argument vectors; nothing is waited for.
#include "Launcher.h"

#include <filesystem>

#include "AlertSink.h"
#include "TextConvert.h"
#include "platform/proc/Process.h"

namespace {
constexpr unsigned kAlertCannotStart = 5151;
}  // namespace

std::string LaunchCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = !program.empty() && program.front() == '"' ? program : "\"" + program + "\"";
    for (const std::string& argument : arguments) line += " " + argument;
    return line;
}

bool LaunchExternalProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // name/.. pairs out of the path.
    const std::string path = std::filesystem::path(program).lexically_normal().string();
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int error = lw::proc::Launch(argv);
    if (error == 0) return true;
    PostAlert(AlertWarning, kAlertCannotStart, LaunchCommandLine(path, arguments).c_str(),
              SystemErrorText(static_cast<unsigned>(error)).c_str());
    return false;
}
