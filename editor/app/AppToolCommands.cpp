// The commands of the whole program that concern its settings and its
// outside programs: saving the settings to a file and loading them from
// one, the document manager, and the document a setting names.
#include <QFileDialog>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "DocumentCommands.h"
#include "ExportSettingsSheet.h"
#include "UserSetupSheet.h"
#include "ViewDialogs.h"
#include "FileNameField.h"
#include "FileUtil.h"
#include "Launcher.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "OutsidePrograms.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsStartup.h"

namespace {

constexpr unsigned kCommandDocumentManager = 0x19B8;
constexpr unsigned kCommandSaveSettings = 0x19C0;
constexpr unsigned kCommandUserSetup = 0x19BB;
constexpr unsigned kCommandExportSettings = 0x19BC;
constexpr unsigned kCommandLoadSettings = 0x19C1;
constexpr unsigned kCommandSettingDocument = 0x19F3;
constexpr unsigned kSettingsFilter = 4170;
constexpr unsigned kAlertUnsavedDocuments = 5258;
constexpr unsigned kAlertLoadEndsProgram = 5259;
constexpr unsigned kAskOlderVersion = 5262;
constexpr unsigned kAskNewerVersion = 5263;
constexpr unsigned kAskOtherProduct = 5264;
constexpr unsigned kAlertBadSettingsFile = 5265;
constexpr unsigned kAlertSettingsNotWritten = 5266;
constexpr unsigned kAlertNoManager = 5267;
constexpr unsigned kManagerStarted = 4739;
constexpr int kCodeOlderVersion = 13;
constexpr int kCodeNewerVersion = 14;
constexpr int kCodeOtherProduct = 15;
constexpr outside::ProgramSetting kManager{1317, 1318, 1319};

QString Filter() {
    QStringList filters = NameFiltersFromText(GetResText(kSettingsFilter).c_str());
    filters << QStringLiteral("All files (*)");
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

SettingsFileHook& SettingsFileDialogHook() {
    static SettingsFileHook hook;
    return hook;
}

// The file a settings command works on: the hook's answer in tests, else
// the program's file dialog; empty when cancelled. A chosen file to load is
// checked first (CheckSettingsFile); a refused one keeps the dialog open.
static std::string AskSettingsFile(LumenwriteApp& app, bool save, const std::string& folder) {
    if (SettingsFileDialogHook()) {
        const std::string chosen = SettingsFileDialogHook()(save);
        return chosen.empty() || save || app.CheckSettingsFile(chosen) ? chosen : std::string();
    }
    QFileDialog dialog(app.MainFrame(), QString(), QString::fromStdString(folder), Filter());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("reg"));
    if (save) dialog.selectFile(QString::fromUtf8(NativePath(UserRegistryBackupFile()).c_str()));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        const std::string chosen = dialog.selectedFiles().front().toStdString();
        if (save || app.CheckSettingsFile(chosen)) return chosen;
    }
}

bool LumenwriteApp::CheckSettingsFile(const std::string& path) {
    const FileSpec file{TextString(path.c_str())};
    const int code = settings_->CheckRegistryFile(&file);
    if (code == 0) return true;
    unsigned question = 0;
    if (code == kCodeOlderVersion) question = kAskOlderVersion;
    if (code == kCodeNewerVersion) question = kAskNewerVersion;
    if (code == kCodeOtherProduct) question = kAskOtherProduct;
    if (question) return ShowAlert(AlertYesNoCancel, question, path.c_str()) == AlertAnswer::kYes;
    TextString reason;
    settings_->RegistryErrorText(reason, code);
    ShowAlert(AlertWarning, kAlertBadSettingsFile, path.c_str(), reason.c_str());
    return false;
}

void LumenwriteApp::OnSaveSettingsFile() {
    const std::string chosen = AskSettingsFile(*this, true, programFolder_);
    if (chosen.empty()) return;
    // The bars' places are settings too.
    if (frame_) frame_->SaveBarSettings();
    const FileSpec file{TextString(chosen.c_str())};
    const int code = settings_->SaveRegistryFile(&file, true);
    if (code != 0) {
        TextString reason;
        settings_->RegistryErrorText(reason, code);
        ShowAlert(AlertWarning, kAlertSettingsNotWritten, chosen.c_str(), reason.c_str());
    }
}

void LumenwriteApp::OnLoadSettingsFile() {
    // Loading ends the program: nothing unsaved may be lost. (An untouched
    // untitled document loses nothing, so it does not stand in the way.)
    for (LumenwriteDoc* document : Documents()) {
        if (document->IsModified()) {
            ShowAlert(AlertWarning, kAlertUnsavedDocuments);
            return;
        }
    }
    const std::string chosen = AskSettingsFile(*this, false, programFolder_);
    if (chosen.empty()) return;
    ShowAlert(AlertWarning, kAlertLoadEndsProgram);
    const FileSpec file{TextString(chosen.c_str())};
    const int code = settings_->LoadRegistryFile(&file, true);
    if (code != 0) {
        TextString reason;
        settings_->RegistryErrorText(reason, code);
        ShowAlert(AlertWarning, kAlertBadSettingsFile, chosen.c_str(), reason.c_str());
        return;
    }
    // The loaded settings take effect at the next start.
    if (frame_) frame_->close();
}

void LumenwriteApp::OnDocumentManager() {
    // The manager is a program of its own: it is started and left to run
    // (a failure to start is said by the launcher).
    std::vector<std::string> command = outside::CommandOf(kManager, {});
    if (command.empty()) {
        ShowAlert(AlertWarning, kAlertNoManager);
        return;
    }
    const std::string program = command.front();
    command.erase(command.begin());
    // Its window is its own: the status line says it was started.
    if (LaunchExternalProgram(program, command)) SetStatusText(6, GetResText(kManagerStarted).c_str(), false);
}

void ConnectToolCommands(LumenwriteApp& app) {
    CMainFrame* frame = app.MainFrame();
    frame->SetCommandHandler(kCommandSaveSettings, [&app] { app.OnSaveSettingsFile(); });
    frame->SetCommandHandler(kCommandLoadSettings, [&app] { app.OnLoadSettingsFile(); });
    frame->SetCommandHandler(kCommandDocumentManager, [&app] { app.OnDocumentManager(); });
    frame->SetCommandHandler(kCommandUserSetup, [&app] {
        CUserSetupDlg sheet(app, app.MainFrame(), 0);
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    frame->SetCommandHandler(kCommandExportSettings, [&app] {
        CExportSettingsDlg sheet(app.MainFrame());
        sheet.SetView(app.ActiveView());
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    frame->SetCommandHandler(kCommandSettingDocument, [&app] {
        TextString target;
        if (app.Settings()->GetString(650, 657, target, RegistryStore::kHiveUserThenMachine) && !target.IsEmpty())
            app.OpenWithPreparation(target.c_str(), app.FileTypes(LumenwriteApp::kOpenTypes), 0, -1, false, true);
    });
}
