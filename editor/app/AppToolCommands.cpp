// The commands of the whole program that concern its settings, its
// outside programs and its help: saving the settings to a file and loading
// them from one, the document manager and the two outside programs, the
// document a setting names, Open Location, Import LaTeX, the help documents
// and the help index.
#include <QFileDialog>

#include <filesystem>
#include <system_error>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "DocumentCommands.h"
#include "ExportSettingsSheet.h"
#include "UserSetupSheet.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "FileNameField.h"
#include "FileUtil.h"
#include "HelpDialogs.h"
#include "LatexTextConverter.h"
#include "LumenwriteView.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "Launcher.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "OutsidePrograms.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsStartup.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace {

// Carries out program-wide commands, which ConnectToolCommands ties to the main frame's menu. Most
// handlers follow one path: read a setting or ask the user, give up with an alert or silently when
// there is nothing to work on, then pass a path to the opening code or a command line to the
// launcher. Settings files pass CheckSettingsFile before they are loaded, and a successful load
// closes the main frame. Help paths and link targets have their variables expanded before use.
constexpr unsigned kSettingsFilter = 4170;
constexpr unsigned kAskOlderVersion = 5262;
constexpr unsigned kAskNewerVersion = 5263;
constexpr unsigned kAskOtherProduct = 5264;
constexpr unsigned kManagerStarted = 4739;
constexpr int kCodeOlderVersion = 13;
constexpr int kCodeNewerVersion = 14;
constexpr int kCodeOtherProduct = 15;
// The three numbers run on from the section, the same pattern that RunOutsideProgram builds from a
// single number.
constexpr outside::ProgramSetting kManager{1317, 1318, 1319};
constexpr unsigned kImportTitle = 4221;
constexpr unsigned kImportFilter = 4171;
constexpr outside::ProgramSetting kConverter{1329, 1330, 1331};
constexpr int kHelpSection = 650;
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
// The help documents' commands and the keys of their settings.
constexpr std::pair<unsigned, int> kHelpDocuments[] = {{viewcmd::kHelpContents, 653},
                                                       {viewcmd::kHelpDocumentFirst, 652},
                                                       {viewcmd::kHelpDocumentSecond, 654},
                                                       {viewcmd::kHelpDocumentThird, 656}};
constexpr int kSearchTextLimit = 200;

// Qt expects the filters of a file dialog in one string, parted by two semicolons; the entry for
// all files comes last.
QString Filter()
{
    QStringList filters = NameFiltersFromText(GetResText(kSettingsFilter).c_str());
    filters << QStringLiteral("All files (*)");
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

// Handed out by reference so that a test can assign its own function. While it is empty, the real
// dialog is used.
SettingsFileHook& SettingsFileDialogHook()
{
    static SettingsFileHook hook;
    return hook;
}

// The file a settings command works on: the hook's answer in tests, else
// the program's file dialog; empty when cancelled. A chosen file to load is
// checked first (CheckSettingsFile); a refused one keeps the dialog open.
static std::string AskSettingsFile(LumenwriteApp& app, bool save, const std::string& folder)
{
    if (SettingsFileDialogHook()) {
        const std::string chosen = SettingsFileDialogHook()(save);
        // A refused file comes back as an empty string, just like a cancel. The hook is not asked
        // again, so a test cannot loop here.
        return chosen.empty() || save || app.CheckSettingsFile(chosen) ? chosen : std::string();
    }
    QFileDialog dialog(app.MainFrame(), QString(), QString::fromStdString(folder), Filter());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt adds this to a name typed without an extension: "mine" becomes "mine.reg".
    dialog.setDefaultSuffix(QStringLiteral("reg"));
    if (save) dialog.selectFile(QString::fromUtf8(NativePath(UserRegistryBackupFile()).c_str()));
    // The same dialog object is run again after a refusal, so the user goes on from where they
    // were. Leaving it is the way out without a file.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        const std::string chosen = dialog.selectedFiles().front().toStdString();
        if (save || app.CheckSettingsFile(chosen)) return chosen;
    }
}

// Code 0 passes without a word. Codes 13 to 15 become a question that the user may overrule, so 14
// asks kAskNewerVersion; No and Cancel both refuse the file. Any other code leaves the question at
// 0 and is reported with its reason as a plain refusal.
bool LumenwriteApp::CheckSettingsFile(const std::string& path)
{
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
    ShowAlert(AlertWarning, alertid::kBadSettingsFile, path.c_str(), reason.c_str());
    return false;
}

void LumenwriteApp::OnSaveSettingsFile()
{
    const std::string chosen = AskSettingsFile(*this, true, programFolder_);
    if (chosen.empty()) return;
    // The bars' places are settings too.
    if (frame_) frame_->SaveBarSettings();
    const FileSpec file{TextString(chosen.c_str())};
    const int code = settings_->SaveRegistryFile(&file, true);
    if (code != 0) {
        TextString reason;
        settings_->RegistryErrorText(reason, code);
        ShowAlert(AlertWarning, alertid::kSettingsNotWritten, chosen.c_str(), reason.c_str());
    }
}

void LumenwriteApp::OnLoadSettingsFile()
{
    // Loading ends the program: nothing unsaved may be lost. (An untouched
    // untitled document loses nothing, so it does not stand in the way.)
    for (LumenwriteDoc* document : Documents()) {
        // One modified document is enough to stop the command, before any file is asked for.
        if (document->IsModified()) {
            ShowAlert(AlertWarning, alertid::kUnsavedDocuments);
            return;
        }
    }
    const std::string chosen = AskSettingsFile(*this, false, programFolder_);
    if (chosen.empty()) return;
    // This is a notice, not a question: its answer is not read and the load follows. The last
    // chance to turn back is the file dialog before it.
    ShowAlert(AlertWarning, alertid::kLoadEndsProgram);
    const FileSpec file{TextString(chosen.c_str())};
    const int code = settings_->LoadRegistryFile(&file, true);
    if (code != 0) {
        TextString reason;
        settings_->RegistryErrorText(reason, code);
        ShowAlert(AlertWarning, alertid::kBadSettingsFile, chosen.c_str(), reason.c_str());
        // After a failed load the program stays open, since the close below belongs to a load that
        // worked.
        return;
    }
    // The loaded settings take effect at the next start.
    if (frame_) frame_->close();
}

void LumenwriteApp::OnDocumentManager()
{
    // The manager is a program of its own: it is started and left to run
    // (a failure to start is said by the launcher).
    std::vector<std::string> command = outside::CommandOf(kManager, {});
    if (command.empty()) {
        ShowAlert(AlertWarning, alertid::kNoManager);
        return;
    }
    // The first word is the program and the rest are its arguments. It is copied out before the
    // erase, which would otherwise take it away.
    const std::string program = command.front();
    command.erase(command.begin());
    // Its window is its own: the status line says it was started.
    if (LaunchExternalProgram(program, command)) SetStatusText(6, GetResText(kManagerStarted).c_str(), false);
}

// The section number fixes all three settings: 1309 reads 1309, 1310 and 1311. A new program
// therefore needs three numbers in a row. An empty command means that nothing is set up, and the
// user is told so.
void LumenwriteApp::RunOutsideProgram(int section)
{
    // Started and left to run: its window is its own.
    std::vector<std::string> command = outside::CommandOf({section, section + 1, section + 2}, {});
    if (command.empty()) {
        ShowAlert(AlertWarning, alertid::kNoProgram);
        return;
    }
    const std::string program = command.front();
    command.erase(command.begin());
    LaunchExternalProgram(program, command);
}

void LumenwriteApp::OnOpenLocation()
{
    // Cleared before the dialog, so a format left pending by an earlier command cannot reach this
    // location.
    pendingFormat_.Clear();
    COpenLocationDlg dialog(nullptr, settings_.get());
    if (RunViewModal(dialog) != QDialog::Accepted || dialog.Location().empty()) return;
    OpenWithPreparation(dialog.Location(), FileTypes(kOpenTypes), 0, -1, false, false);
}

void LumenwriteApp::OnImportLatex()
{
    TextString folder;
    settings_->GetString(setting::kInsertFileType, setting::kInsertFileTypeSaveFolder, folder, kRead);
    const std::vector<std::string> files = AskOpenFileNames(frame_, folder.c_str(), GetResText(kImportTitle).c_str(),
                                                            GetResText(kImportFilter).c_str(), "tex");
    // The files are converted and opened one after another. A folder that cannot be written, a
    // missing converter or a run that did not end normally stops the whole import, while a
    // converter that leaves no output costs just that file. Documents opened earlier in the loop
    // stay open.
    for (const std::string& file : files) {
        // The converted document is written beside the file.
        if (!IsFolderWritable(FileSpec(TextString(file.c_str())), true)) {
            ShowAlert(AlertWarning, alertid::kFolderNotWritable, file.c_str());
            return;
        }
        const std::filesystem::path source(file);
        std::string target;
        std::error_code error;
        // Takes the first free name, so no existing file is overwritten: "thesis.tex" gives
        // "thesis-tmp0.tex", or "thesis-tmp1.tex" when that one is there. With the error code, a
        // failed lookup counts as free and ends the loop instead of throwing.
        for (int n = 0;; ++n) {
            target = (source.parent_path() / (source.stem().string() + "-tmp" + std::to_string(n) + ".tex")).string();
            if (!std::filesystem::exists(target, error)) break;
        }
        // Each argument one word: no shell reads the file names.
        std::vector<std::string> arguments;
        TextString option;
        // The option is joined to its switch without a space, so a value of "abc" is passed as the
        // one word "-iabc". Without a value the switch is left out altogether.
        if (settings_->GetString(setting::kInsertConverter, setting::kInsertConverterInputOption, option, kRead) && !option.IsEmpty())
            arguments.push_back(std::string("-i") + option.c_str());
        // The order matters: the source file comes before the target that the converter is to
        // write.
        arguments.insert(arguments.end(), {"-fltxportlwx.tex", file, target});
        const outside::RunResult result = outside::Run(kConverter, arguments, false);
        if (result == outside::RunResult::kNotSetUp) {
            ShowAlert(AlertWarning, alertid::kNoConverter);
            return;
        }
        if (result != outside::RunResult::kEnded) return;
        // A converter that ended without writing its file has failed.
        if (!std::filesystem::is_regular_file(target, error)) {
            ShowAlert(AlertWarning, alertid::kNoSuchFile, target.c_str());
            continue;
        }
        // The converted copy is opened, not the file that the user picked, which is left as it
        // was.
        OpenWithPreparation(target, FileTypes(kOpenTypes), 0, -1, true, false);
    }
}

// The index of the help documents: "index.dat" in the help folder the
// settings name, else beside the program.
static std::filesystem::path HelpIndexFile(IniDbase& settings, const std::string& programFolder)
{
    TextString folder;
    // A missing setting and an empty one are treated alike. The expansion below runs on either
    // folder, and the path returned need not exist, so callers check it themselves.
    if (!settings.GetString(kHelpSection, 651, folder, kRead) || folder.IsEmpty()) folder = programFolder.c_str();
    settings.ExpandVariables(folder, kHelpSection, "%INS_");
    return std::filesystem::path(folder.c_str()) / "index.dat";
}

std::string LumenwriteApp::HelpIndexPath() const
{
    if (!settings_) return std::string();
    const std::filesystem::path index = HelpIndexFile(*settings_, programFolder_);
    // With an error code the test answers false for an unreadable path instead of throwing, and
    // the caller gets an empty string.
    std::error_code error;
    return std::filesystem::is_regular_file(index, error) ? index.string() : std::string();
}

void LumenwriteApp::OnHelpSearch()
{
    const std::filesystem::path indexPath = HelpIndexFile(*settings_, programFolder_);
    // The selection of the active document is the first word looked for.
    std::string search;
    LumenwriteView* view = ActiveView();
    if (view && view->HasSelection()) {
        const std::string markup = view->SelectionMarkup();
        TextString plain;
        lw::typeset::LatexTextConverter converter;
        // A selection that converts to nothing, or whose conversion gives a negative result,
        // leaves the search empty, and the dialog opens without a first word.
        if (!markup.empty() && converter.ConvertText(markup.c_str(), plain, kSearchTextLimit) >= 0) search = plain.c_str();
    }
    HelpIndex index;
    // Handed to the index loader to turn markup into plain text. A fresh converter for each call
    // keeps one entry's state out of the next, and the loader sets the limit.
    const HelpTextConverter convert = [](const std::string& markup, int limit) {
        TextString plain;
        lw::typeset::LatexTextConverter converter;
        converter.ConvertText(markup.c_str(), plain, limit);
        return std::string(plain.c_str());
    };
    if (!LoadHelpIndex(indexPath.string(), convert, index)) {
        ShowAlert(AlertWarning, alertid::kNoHelpIndex, indexPath.string().c_str());
        return;
    }
    // The index is moved into the dialog, so the local one must not be used after this line.
    CHelpIndexDlg dialog(frame_, settings_.get(), std::move(index), search);
    if (RunViewModal(dialog) != QDialog::Accepted || dialog.Target().empty()) return;
    TextString target(dialog.Target().c_str());
    settings_->ExpandVariables(target, kHelpSection, "%INS_");
    // The view may be null here, as help can be searched with no document open.
    OpenLinkTarget(view, target.c_str(), 61);
}

// The key comes from kHelpDocuments. A setting that is missing or empty makes the command do
// nothing, without an alert.
void LumenwriteApp::OpenHelpDocument(int key)
{
    TextString path;
    if (!settings_->GetString(kHelpSection, key, path, kRead) || path.IsEmpty()) return;
    settings_->ExpandVariables(path, kHelpSection, "%INS_");
    OpenWithPreparation(path.c_str(), FileTypes(kOpenTypes), 0, -1, false, true);
}

// Needs the main frame to exist already, as it is used without a test. The handlers hold the
// application by reference, so it must outlive them.
void ConnectToolCommands(LumenwriteApp& app)
{
    CMainFrame* frame = app.MainFrame();
    frame->SetCommandHandler(viewcmd::kSaveSettings, [&app] { app.OnSaveSettingsFile(); });
    frame->SetCommandHandler(viewcmd::kLoadSettings, [&app] { app.OnLoadSettingsFile(); });
    frame->SetCommandHandler(viewcmd::kDocumentManager, [&app] { app.OnDocumentManager(); });
    frame->SetCommandHandler(viewcmd::kUserSetup, [&app] {
        CUserSetupDlg sheet(app, app.MainFrame(), 0);
        // The page is chosen before the sheet is run, and the sheet lives on the stack until the
        // modal run returns.
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    frame->SetCommandHandler(viewcmd::kExportSettings, [&app] {
        CExportSettingsDlg sheet(app.MainFrame());
        // The view is given before the start page is chosen and may be null when no document is
        // active.
        sheet.SetView(app.ActiveView());
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    frame->SetCommandHandler(viewcmd::kRunProgramA, [&app] { app.RunOutsideProgram(1309); });
    frame->SetCommandHandler(viewcmd::kRunProgramB, [&app] { app.RunOutsideProgram(1333); });
    frame->SetCommandHandler(viewcmd::kOpenLocation, [&app] { app.OnOpenLocation(); });
    frame->SetCommandHandler(viewcmd::kImportLatex, [&app] { app.OnImportLatex(); });
    frame->SetCommandHandler(viewcmd::kHelpSearch, [&app] { app.OnHelpSearch(); });
    // The key is copied into each handler by name, because C++17 does not let a lambda capture a
    // structured binding directly. A new help document needs just another row in the table.
    for (const auto& [command, key] : kHelpDocuments) frame->SetCommandHandler(command, [&app, key = key] { app.OpenHelpDocument(key); });
    frame->SetCommandHandler(viewcmd::kOutsideDocument, [&app] {
        TextString path;
        if (!app.Settings()->GetString(setting::kOutsideDocument, setting::kOutsideDocumentFile, path, kRead) || path.IsEmpty()) {
            ShowAlert(AlertWarning, alertid::kNoOutsideDocument);
            return;
        }
        app.OpenWithShell(path.c_str());
    });
    // Unlike the handler above, this one stays silent when its setting is empty, and the document
    // is opened in this program rather than through the shell.
    frame->SetCommandHandler(viewcmd::kSettingDocument, [&app] {
        TextString target;
        if (app.Settings()->GetString(650, 657, target, RegistryStore::kHiveUserThenMachine) && !target.IsEmpty())
            app.OpenWithPreparation(target.c_str(), app.FileTypes(LumenwriteApp::kOpenTypes), 0, -1, false, true);
    });
}
