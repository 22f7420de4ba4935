/*
 * Starts a configured program detached, polls its process id until it is gone or the wait runs
 * out, and builds the RTF to .tex conversion on that. The settings are read afresh through the
 * document host on each call, so nothing is kept between calls. ConvertRtfToTex settles the
 * missing-program and overwrite cases first, then calls RunConfigured and checks the file on disk,
 * because a true result from RunConfigured says only that the process is no longer there.
 */
#include "OutsideConverters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "AppAlerts.h"
#include "DocumentHost.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

namespace converters {
namespace {

constexpr int kRtfSection = 1314;
constexpr int kRtfProgram = 1315;
constexpr int kRtfArgument = 1316;
constexpr unsigned kAlertConverterFailed = 5151;
constexpr unsigned kAlertConverterRunning = 5171;
constexpr unsigned kAskReplaceFile = 5065;
constexpr unsigned kAlertConverterWroteNothing = 5072;

IniDbase* Settings() {
    DocumentHost* host = GetDocumentHost();
    return host ? host->Settings() : nullptr;
}

// An empty result stands alike for no document host, no settings and no stored value, so callers
// need a single test.
std::string SettingText(int section, int key) {
    IniDbase* settings = Settings();
    TextString value;
    if (!settings || !settings->GetString(section, key, value, RegistryStore::kHiveUserThenMachine)) return {};
    return value.c_str();
}

// A program named without a folder is the editor's own when one of that
// name stands beside it.
QString ProgramPath(const std::string& configured) {
    const QString program = QString::fromUtf8(configured.c_str());
    if (program.contains(QLatin1Char('/'))) return program;
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + program;
    // With nothing executable beside the editor the bare name goes back unchanged, which leaves
    // the search to QProcess.
    return QFileInfo(beside).isExecutable() ? beside : program;
}

bool ModifiedSince(const std::string& path, std::time_t start) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime >= start;
}

}  // namespace

bool RunConfigured(int section, int programKey, int argumentKey, const QStringList& arguments) {
    const std::string configured = SettingText(section, programKey);
    if (configured.empty()) return false;
    const QString program = ProgramPath(configured);
    QStringList all;
    IniDbase* settings = Settings();
    // Numbers run from 1 to 99 and the first missing or empty one ends the list: with 1, 2 and 4
    // set, only 1 and 2 are passed.
    for (int n = 1; settings && n < 100; ++n) {
        IniKey key(section, argumentKey);
        key.SetPart(IniKey::kKey, nullptr, n);
        TextString extra;
        if (!settings->ReadValue(key, extra, RegistryStore::kHiveUserThenMachine) || extra.IsEmpty()) break;
        all << QString::fromUtf8(extra.c_str());
    }
    all << arguments;
    int seconds = 30;
    if (settings) settings->GetInt(629, 637, seconds, RegistryStore::kHiveUserThenMachine);
    // Started on its own: a converter still running when the wait ends is
    // left running.
    qint64 pid = 0;
    if (!QProcess::startDetached(program, all, QString(), &pid) || pid <= 0) {
        ShowAlert(2, kAlertConverterFailed, configured.c_str(), "it cannot be started");
        return false;
    }
    // Signal 0 delivers nothing and only tests that the process exists. With a setting of 30 the
    // loop gives up when waited reaches 31100, since 31000 is not yet over the limit.
    for (int waited = 0; kill(static_cast<pid_t>(pid), 0) == 0; waited += 100) {
        if (waited > (seconds + 1) * 1000) {
            ShowAlert(1, kAlertConverterRunning, QFileInfo(program).fileName().toUtf8().constData());
            return false;
        }
        usleep(100 * 1000);
    }
    return true;
}

bool ConvertRtfToTex(std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot counts as an extension only after the last slash: "/a/n.rtf" gives "/a/n.tex", but
    // "/a.b/notes" gives "/a.b/notes.tex".
    const std::string tex =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot)) + ".tex";
    const std::string configured = SettingText(kRtfSection, kRtfProgram);
    // RunConfigured returns false silently when no program is configured, so the alert has to come
    // from here.
    if (configured.empty()) {
        ShowAlert(2, kAlertConverterFailed, "The RTF converter", "no program is set up for it");
        return false;
    }
    if (access(tex.c_str(), F_OK) == 0 && ShowAlert(7, kAskReplaceFile, tex.c_str()) != AlertAnswer::kYes) return false;
    // The converter's own exit status is not seen (it runs detached), so
    // what it wrote is judged by the file: one written now, or nothing.
    const std::time_t start = std::time(nullptr) - 1;
    if (!RunConfigured(kRtfSection, kRtfProgram, kRtfArgument, {QString::fromUtf8(path.c_str())})) return false;
    if (!ModifiedSince(tex, start)) {
        ShowAlert(2, kAlertConverterWroteNothing, QFileInfo(ProgramPath(configured)).fileName().toUtf8().constData(),
                  tex.c_str());
        return false;
    }
    // The caller's path changes only on success; after each false return it still names the RTF
    // file.
    path = tex;
    return true;
}

}  // namespace converters
