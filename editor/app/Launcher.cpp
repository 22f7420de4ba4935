// Outside programs are started as argument vectors; nothing is waited for.
#include "Launcher.h"

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

#include "AlertSink.h"
#include "LaunchMessageDialog.h"
#include "FileSpec.h"
#include "ProfileFile.h"
#include "TextConvert.h"
#include "LumenwriteApp.h"
#include "platform/desktop/ProcessWindows.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace {

// The launch window: two lines, no buttons; it goes when the launch ends.
std::unique_ptr<CLaunchMessageDlg> ShowLaunchMessage(const std::string& line1, const std::string& line2)
{
    // Widgets need a full QApplication; without one the launch goes on with no message.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto dialog = std::make_unique<CLaunchMessageDlg>(QApplication::activeWindow());
    if (!dialog->Create()) return nullptr;
    dialog->SetLine1(line1);
    dialog->SetLine2(line2);
    dialog->show();
    // Gives the window a chance to paint before the launch holds up this thread. User input is
    // left out so that no command can start in the middle of a launch.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return dialog;
}

// The started program's window is waited for and brought to the front,
// the wait cursor shown meanwhile; as many attempts of about a second as
// setting 629/637 says. A program that ends first ends the wait.
void WaitForLaunchedWindow(pid_t pid)
{
    if (pid <= 0 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    int attempts = 30;
    LumenwriteApp* app = GetShellApp();
    // The default is set again when the read fails, so attempts does not depend on what a failed
    // GetInt leaves in it.
    if (!app || !app->Settings() ||
        !app->Settings()->GetInt(setting::kFiles, setting::kFilesProgramWaitSeconds, attempts, RegistryStore::kHiveUserThenMachine))
        attempts = 30;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback sleeps on the calling thread and handles no Qt events, so the editor does not
    // react during those pauses.
    lw::desktop::BringProcessWindowToFront(pid, attempts, [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    });
    // Override cursors are stacked, so this must match the one set above.
    QApplication::restoreOverrideCursor();
}

}  // namespace

bool ReadLaunchFile(const std::string& program, std::string& line1, std::string& line2)
{
    // Both lines are emptied first and filled only at the end, so a false result leaves no partial
    // text.
    line1.clear();
    line2.clear();
    // "/opt/quiz/print.exe" looks for "/opt/quiz/print.lnc"; a name without an extension has
    // ".lnc" added.
    const std::filesystem::path launchFile = std::filesystem::path(program).replace_extension(".lnc");
    std::error_code error;
    if (!std::filesystem::is_regular_file(launchFile, error)) return false;
    ProfileFile profile(FileSpec(TextString(launchFile.string().c_str())));
    if (!profile.Open(ProfileFile::kOpenRead)) return false;
    TextString first, second;
    profile.GetValue("LaunchInfo", "MessageLine1", first);
    const bool shown = profile.GetValue("LaunchInfo", "MessageLine2", second);
    // Closed before the result is tested, so both ways out leave the profile closed.
    profile.Close();
    if (!shown) return false;
    line1 = first.c_str();
    line2 = second.c_str();
    return true;
}

// Text for the alert only, as the launch itself uses the argument vector. Arguments are not
// quoted: "/usr/bin/a" with the one argument "my file" reads "/usr/bin/a" my file.
std::string LaunchCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = !program.empty() && program.front() == '"' ? program : "\"" + program + "\"";
    for (const std::string& argument : arguments) line += " " + argument;
    return line;
}

bool LaunchExternalProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // name/.. pairs out of the path.
    const std::string path = std::filesystem::path(program).lexically_normal().string();
    std::string line1, line2;
    // Held until the function returns, so the message stays up while the new program's window is
    // awaited.
    std::unique_ptr<CLaunchMessageDlg> message;
    if (ReadLaunchFile(path, line1, line2)) message = ShowLaunchMessage(line1, line2);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Stays -1 if no process id is delivered, and WaitForLaunchedWindow then returns at once.
    pid_t launched = -1;
    const int error = lw::proc::Launch(argv, {}, &launched);
    if (error == 0) {
        WaitForLaunchedWindow(launched);
        return true;
    }
    PostAlert(AlertWarning, alertid::kCannotStart, LaunchCommandLine(path, arguments).c_str(),
              SystemErrorText(static_cast<unsigned>(error)).c_str());
    return false;
}
