/*
 * Builds an argument vector from settings, runs it as a child process with a time limit, and
 * reports the outcome as a RunResult. CommandOf joins the resolved program, its numbered extra
 * arguments and the caller's arguments; Run starts that vector, waits, and shows the alert for a
 * failed start or an overrun. ConvertRtfToTex sits on top of Run and accepts the conversion only
 * when a freshly written .tex file is found. An unconfigured program travels as an empty string,
 * then an empty vector, then kNotSetUp.
 */
#include "OutsidePrograms.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "AppAlerts.h"
#include "DocumentHost.h"
#include "ViewFiles.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace outside {
namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr ProgramSetting kRtfConverter{1314, 1315, 1316};

IniDbase* Settings()
{
    DocumentHost* host = GetDocumentHost();
    return host ? host->Settings() : nullptr;
}

// A program named without a folder is the editor's own when one of that
// name stands beside it.
std::string Resolved(const std::string& configured)
{
    // A name with a slash anywhere is used as configured, so a relative path such as "tools/conv"
    // is not looked for beside the editor.
    if (configured.find('/') != std::string::npos) return configured;
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromStdString(configured);
    return QFileInfo(beside).isExecutable() ? beside.toStdString() : configured;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ModifiedSince(const std::string& path, std::time_t start)
{
    struct stat st {};
    // Only a regular file counts, so a directory of that name fails. The caller passes a start one
    // second before its clock reading, as st_mtime holds whole seconds: with a reading of 1000, a
    // time of 999 or later passes.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime >= start;
}

}  // namespace

std::string ProgramOf(const ProgramSetting& program) { return viewfiles::ReadText(program.section, program.programKey); }

// An empty vector means that no program is configured; otherwise the first element is the program,
// so Run can tell the two apart with one test.
std::vector<std::string> CommandOf(const ProgramSetting& program, const std::vector<std::string>& arguments)
{
    const std::string configured = ProgramOf(program);
    if (configured.empty()) return {};
    IniDbase* settings = Settings();
    std::vector<std::string> argv{Resolved(configured)};
    // An argumentKey of 0 means the program has no numbered arguments. Otherwise reading stops at
    // the first gap or empty value, and at 99 at the latest.
    for (int n = 1; settings && program.argumentKey && n < 100; ++n) {
        IniKey key(program.section, program.argumentKey);
        key.SetPart(IniKey::kKey, nullptr, n);
        TextString extra;
        if (!settings->ReadValue(key, extra, kRead) || extra.IsEmpty()) break;
        argv.push_back(extra.c_str());
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

RunResult Run(const ProgramSetting& program, const std::vector<std::string>& arguments, bool leaveRunning)
{
    lw::proc::StartOptions start;
    start.argv = CommandOf(program, arguments);
    // No alert is shown for this case, so a caller that wants one must check ProgramOf first, as
    // ConvertRtfToTex does.
    if (start.argv.empty()) return RunResult::kNotSetUp;
    const std::string configured = ProgramOf(program);
    IniDbase* settings = Settings();
    DocumentHost* host = GetDocumentHost();
    // Paired with the false call at the end; a return added between the two would leave the wait
    // cursor nested.
    if (host) host->NestWaitCursor(true);
    int error = 0;
    std::unique_ptr<lw::proc::Process> process = lw::proc::Process::Start(start, &error);
    RunResult result = RunResult::kEnded;
    if (!process) {
        ShowAlert(AlertInfo, alertid::kCannotStart, configured.c_str(), std::strerror(error));
        result = RunResult::kNotStarted;
    } else {
        int seconds = 30;
        // A failed read sets 30 again, so the limit does not depend on what GetInt left in
        // seconds. A value of 30 gives a wait of 31000 milliseconds.
        if (!settings || !settings->GetInt(setting::kFiles, setting::kFilesProgramWaitSeconds, seconds, kRead)) seconds = 30;
        if (!process->Wait((seconds + 1) * 1000)) {
            ShowAlert(AlertWarning, alertid::kStillRunning, BaseName(configured).c_str());
            // This has to happen before the function returns, because the Process object is
            // destroyed there.
            if (leaveRunning) process->Detach();
            result = RunResult::kStillRunning;
        }
    }
    if (host) host->NestWaitCursor(false);
    return result;
}

bool ConvertRtfToTex(std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    const std::string tex = (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot)) + ".tex";
    const std::string configured = ProgramOf(kRtfConverter);
    if (configured.empty()) {
        ShowAlert(AlertInfo, alertid::kCannotStart, "The RTF converter", "no program is set up for it");
        return false;
    }
    if (access(tex.c_str(), F_OK) == 0 && ShowAlert(AlertAskYesNo, alertid::kAskReplaceFile, tex.c_str()) != AlertAnswer::kYes)
        return false;
    // What the converter did is judged by the file: one written since it
    // started, or none (whatever its exit status says).
    const std::time_t start = std::time(nullptr) - 1;
    // Run has already shown the alert for a failed start or an overrun, so none is added here.
    if (Run(kRtfConverter, {path}, true) != RunResult::kEnded) return false;
    if (!ModifiedSince(tex, start)) {
        ShowAlert(AlertInfo, alertid::kWroteNothing, BaseName(configured).c_str(), tex.c_str());
        return false;
    }
    path = tex;
    return true;
}

}  // namespace outside
