#include "DocumentTypesetting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include "AppAlerts.h"
#include "DocumentProperties.h"
#include "ExportSettingsSheet.h"
#include "IniPassSettings.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "NoticeDialog.h"
#include "ProcessRunnerDlg.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TypesetCommands.h"
#include "TypesetGeneralSetDlg.h"
#include "TypesetOutputDlg.h"
#include "TypesetOptionsDlg.h"
#include "TypesetPrintDlg.h"
#include "TypesetStrings.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "platform/gdi/Printers.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

using lw::typeset::TypesetDocument;

constexpr int kSlotFeatureFlags = 29;
constexpr int kSlotCodepage = 80;
constexpr int kSlotSaveForMode = 81;

TextString Slot(LumenwriteDoc& document, int slot)
{
    TextString text;
    if (DocumentProperties* properties = document.GetDocumentProperties()) properties->GetSlotString(slot, text);
    return text;
}

// A slot that holds a number (slots 29 and 81): its value, else fallback.
int SlotValue(LumenwriteDoc& document, int slot, int fallback)
{
    DocumentProperties* properties = document.GetDocumentProperties();
    const void* data = nullptr;
    int value = fallback, kind = 0;
    if (!properties || !properties->GetSlot(slot, data, value, kind)) return fallback;
    if (kind == DocumentProperties::kKindValue) return value;
    TextString text;
    return properties->GetSlotString(slot, text) ? std::atoi(text.c_str()) : fallback;
}

// The editor's document as the typesetting commands see it.

NoticeSetting UserNoticeSetting(LumenwriteApp* app, int section, int key)
{
    return StoredNoticeSetting(app ? app->Settings() : nullptr, section, key);
}

class EditorTypesetDocument : public TypesetDocument {
public:
    explicit EditorTypesetDocument(LumenwriteDoc& document) : document_(document) {}

    std::string PathName() const override { return document_.GetPathName().c_str(); }
    bool IsUntitled() const override { return document_.IsUntitled(); }
    bool CanSaveInPlace() const override { return document_.CanSave() && (document_.IsModified() || IsUntitled()); }
    bool HasChanges() const override { return document_.IsModified(); }
    unsigned FlagsWord() const override { return document_.GetDocumentFlags(); }
    std::string TypesettingName() const override { return document_.Format().fourth.c_str(); }
    int StoredPassCount() const override
    {
        DocumentProperties* properties = document_.GetDocumentProperties();
        return properties ? static_cast<int>(properties->SecondWord()) : 0;
    }
    void SetStoredPassCount(int count) override
    {
        if (DocumentProperties* properties = document_.GetDocumentProperties())
            properties->SetSecondWord(static_cast<std::uint32_t>(count));
    }
    int SaveForMode() const override { return SlotValue(document_, kSlotSaveForMode, 0) & 3; }
    std::string LastCodePage() const override { return Slot(document_, kSlotCodepage).c_str(); }
    bool UsesHyperref() const override { return false; }
    std::string TypesetFile() const override { return typesetFile_; }
    void SetTypesetFile(const std::string& path) override { typesetFile_ = path; }
    int LastDialogResult() const override { return 0; }

    bool WriteTypesetFile(const std::string& path, bool, const std::string&, unsigned flags, int& featureFlags) override
    {
        // Written beside its target and renamed over it whole; the document
        // keeps its own state of changes. The file is written with the
        // typesetting's flags (a part of a larger document as a whole
        // document of its own, which TeX can typeset), the document's own
        // flags put back afterwards.
        const bool modified = document_.IsModified();
        DocumentProperties* properties = document_.GetDocumentProperties();
        const std::uint32_t own = properties ? properties->Flags() : 0;
        if (properties) properties->SetFlags(flags);
        const std::string temp = path + ".part.tex";
        const bool saved = document_.SaveDocumentTo(FileSpec(TextString(temp.c_str())), false, LumenwriteDoc::kSaveNoLatexMark);
        if (properties) properties->SetFlags(own);
        document_.SetModifiedFlag(modified);
        std::error_code e;
        if (saved) std::filesystem::rename(temp, path, e);
        if (!saved || e) {
            std::remove(temp.c_str());
            return false;
        }
        featureFlags = SlotValue(document_, kSlotFeatureFlags, 0) | 0x01;
        return true;
    }
    std::vector<std::string> TakeWrittenFiles() override { return {}; }
    // A notice the author may switch off for the future: whether it shows
    // is the setting (section, key), as the typesetting settings' check box
    // also sets it.
    bool ConfirmNotice(unsigned messageId, unsigned captionId, int section, int key) override
    {
        LumenwriteApp* app = GetShellApp();
        const NoticeSetting shown = UserNoticeSetting(app, section, key);
        QWidget* parent = app && app->ActiveView() ? static_cast<QWidget*>(app->ActiveView()) : nullptr;
        return ShowDismissableNotice(CNoticeDlg::kWithCancel, captionId, messageId, shown, parent,
                                     [](QDialog& dialog) { return RunViewModal(dialog); }) == 1;
    }
    void TellNotice(unsigned captionId, unsigned messageId, const std::string& argument, int section, int key) override
    {
        LumenwriteApp* app = GetShellApp();
        const NoticeSetting shown = UserNoticeSetting(app, section, key);
        QWidget* parent = app && app->ActiveView() ? static_cast<QWidget*>(app->ActiveView()) : nullptr;
        ShowDismissableNoticeText(1, GetResText(captionId).c_str(), FormatResText(messageId, argument.c_str()).c_str(), shown, parent,
                                  [](QDialog& dialog) { return RunViewModal(dialog); });
    }
    // The view asks where the counters start; its answer (integer 0) comes
    // only with OK.
    bool AskLatexParent() override
    {
        EngineRequest ask(req::ReqCounterStartValues, document_.CommandTarget());
        ask.SetPointer(1, &document_);
        RouteRequest(ask, false);
        std::int32_t answer = -1;
        return ask.GetInteger(0, answer);
    }

private:
    LumenwriteDoc& document_;
    std::string typesetFile_;
};

// The print dialog over the system's printers and the Save As of a print to
// a file.
class EditorPrintDialogs : public lw::typeset::PrintDialogs {
public:
    explicit EditorPrintDialogs(lwp::ModuleHandle templates) : templates_(templates) {}

    bool Choose(const std::string& typesettingName, const std::string& rememberedDevice, lw::typeset::PassRequest& request) override
    {
        dialog_ = std::make_unique<CTypesetPrintDlg>(nullptr, templates_, store_, lwp::gdi::InstalledPrinters());
        dialog_->SetCaptionArgument(typesettingName);
        dialog_->SetRequest(&request);
        // A remembered printer that is gone leaves the default one chosen.
        dialog_->SelectPrinter(rememberedDevice);
        return dialog_->DoModal() == 1;
    }
    std::string AskPrintFile(const std::string& folder) override
    {
        return AskPrintFilePath(folder, lw::typeset::UiText(4366), lw::typeset::UiText(4346) + "|");
    }
    void RestorePrinter() override
    {
        if (dialog_) dialog_->RestorePrinter();
    }

private:
    lwp::ModuleHandle templates_;
    lwp::gdi::SystemPrinterStore store_;
    std::unique_ptr<CTypesetPrintDlg> dialog_;
};

enum class Action { kNone, kCompile, kPreview, kPrint, kBibTeX, kMakeIndex, kOptions, kPortableSettings };

struct Command {
    Action action = Action::kNone;
    bool pdf = false;
    int set = 0;
};

// The typesetting runs go preview, print, compile for DVI and then PDF, in
// two sets; then BibTeX and MakeIndex alone for each set; then the options
// sheet of each set. The portable settings command opens the general
// settings of typesetting and portable LaTeX.
Command Decode(unsigned id)
{
    Command command;
    if (id >= viewcmd::kFirstTypesetRun && id <= viewcmd::kLastTypesetRun) {
        const unsigned n = id - viewcmd::kFirstTypesetRun;
        command.set = static_cast<int>(n / 6);
        command.pdf = (n % 6) >= 3;
        switch (n % 3) {
        case 0: command.action = Action::kPreview; break;
        case 1: command.action = Action::kPrint; break;
        case 2: command.action = Action::kCompile; break;
        }
    } else if (id >= viewcmd::kBibTeX && id <= viewcmd::kMakeIndexSecondSet) {
        command.set = static_cast<int>((id - viewcmd::kBibTeX) / 2);
        command.action = (id - viewcmd::kBibTeX) % 2 ? Action::kMakeIndex : Action::kBibTeX;
    } else if (id == viewcmd::kTypesetOptions || id == viewcmd::kTypesetOptionsSecondSet) {
        command.set = static_cast<int>(id - viewcmd::kTypesetOptions);
        command.action = Action::kOptions;
    } else if (id == viewcmd::kPortableSettings) {
        command.action = Action::kPortableSettings;
    }
    return command;
}

// The command's name as the status line says it.
std::string CommandName(const Command& command)
{
    switch (command.action) {
    case Action::kCompile: return command.pdf ? "Compile PDF" : "Compile";
    case Action::kPreview: return command.pdf ? "Preview PDF" : "Preview";
    case Action::kPrint: return command.pdf ? "Print PDF" : "Print";
    case Action::kBibTeX: return "BibTeX";
    case Action::kMakeIndex: return "MakeIndex";
    default: return "Typesetting";
    }
}

// A message in the status line, painted at once: the runs that follow keep
// the program from painting until they end.
CMainFrame* ShellFrame()
{
    LumenwriteApp* app = GetShellApp();
    return app ? app->MainFrame() : nullptr;
}

void SayInStatusLine(CMainFrame* frame, const std::string& text)
{
    if (!frame) return;
    frame->SetBarText(6, text);
    if (QStatusBar* bar = frame->StatusBar().Bar(); bar && bar->isVisible()) bar->repaint();
}

// A viewer is started and not waited for; one that ends at once with a
// fault (no program for the file's type, no display) showed nothing, and
// the user is told. It is watched for a few seconds, then let go.
class ViewerWatch : public QObject {
public:
    // Owned by the frame whose status line it speaks in.
    ViewerWatch(CMainFrame* frame, std::unique_ptr<lw::proc::Process> process, std::string file)
        : QObject(frame), frame_(frame), process_(std::move(process)), file_(std::move(file))
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
        timer_.start();
    }
    ~ViewerWatch() override
    {
        if (process_ && !process_->Poll()) process_->Detach();
    }

private:
    void Check()
    {
        if (process_->Poll()) {
            const lw::proc::ExitStatus& status = process_->Status();
            if (!status.exited || status.code != 0)
                SayInStatusLine(
                    frame_, "No viewer could show " + file_ + " (the viewer ended with " +
                                (status.exited ? "code " + std::to_string(status.code) : "signal " + std::to_string(status.signal)) + ").");
            timer_.stop();
            deleteLater();
            return;
        }
        if (++ticks_ >= kTicks) {
            timer_.stop();
            deleteLater();
        }
    }

    static constexpr int kTicks = 100;
    CMainFrame* frame_;
    std::unique_ptr<lw::proc::Process> process_;
    std::string file_;
    QTimer timer_;
    int ticks_ = 0;
};

int LaunchViewer(const std::vector<std::string>& argv, const std::string& folder)
{
    lw::proc::StartOptions options;
    options.argv = argv;
    options.workingDir = folder;
    int error = 0;
    std::unique_ptr<lw::proc::Process> process = lw::proc::Process::Start(options, &error);
    if (!process) return error ? error : ENOENT;
    if (CMainFrame* frame = ShellFrame()) new ViewerWatch(frame, std::move(process), argv.empty() ? std::string() : argv.back());
    else process->Detach();
    return 0;
}

// What the user is told once a run has ended.
std::string Outcome(const Command& command, const lw::typeset::TypesetCommands& commands, LumenwriteDoc& document, bool done)
{
    const std::string name = CommandName(command);
    const bool helper = command.action == Action::kBibTeX || command.action == Action::kMakeIndex;
    if (!done) {
        if (helper && document.GetPathName().IsEmpty()) return name + " needs the document saved in a file first.";
        return name + " stopped before its end; nothing new was made.";
    }
    if (helper) {
        if (commands.LastExitCode() != 0)
            return name + " ended with code " + std::to_string(commands.LastExitCode()) + "; its log says why.";
        return name + " finished.";
    }
    const std::string output = commands.LastOutput();
    if (command.action == Action::kPreview) return name + ": the viewer was started for " + output + ".";
    if (command.action == Action::kPrint) return name + ": sent to the printer.";
    return name + " finished: " + output + ".";
}

bool RunCommand(const DocumentTypesettingContext& context, LumenwriteDoc& document, const Command& command)
{
    lw::typeset::IniPassSettings store(*context.settings);
    lw::typeset::FactoryPassSettings settings(&store);
    if (command.action == Action::kOptions) {
        CTypesetOptionsDlg sheet(nullptr, context.templates, settings, command.set ? 1093 : 1092, command.set);
        sheet.DoModal();
        return true;
    }
    if (command.action == Action::kPortableSettings) {
        CTypesetGeneralSetDlg dialog(nullptr, context.templates, settings, context.programFolder);
        dialog.SetExportTypes(ProgramExportTypes());
        dialog.SetMemberTypes(ProgramImportTypes());
        dialog.DoModal();
        return true;
    }
    ProcessRunnerDlg runner(nullptr, context.templates, document.ProductName());
    lw::typeset::TypesetHost host;
    host.settings = &settings;
    host.programFolder = context.programFolder;
    host.tempFolder = context.tempFolder ? context.tempFolder() : std::string();
    // While the runs go on the status line keeps saying so (the caret's
    // own messages would take its place as the runner's window comes and
    // goes).
    const std::string running = CommandName(command) + ": running...";
    host.progress = [&runner, &running](lw::typeset::PassRunner& passes) {
        const bool goOn = runner.Poll(passes);
        CMainFrame* frame = ShellFrame();
        if (frame && frame->StatusBar().Bar() && frame->StatusBar().PaneText(0) != running) SayInStatusLine(frame, running);
        return goOn;
    };
    EditorPrintDialogs print(context.templates);
    host.print = &print;
    host.launch = LaunchViewer;
    EditorTypesetDocument adapter(document);
    lw::typeset::TypesetCommands commands(adapter, host);
    // A run may take long: the user sees at once that it started, and is
    // told how it ended.
    lw::typeset::CompileChoice choice;
    if (command.action == Action::kCompile) {
        // What runs besides TeX: BibTeX and MakeIndex where the last LaTeX
        // file needs them. Cancel ends the command.
        CTypesetOutputDlg ask(command.pdf, ShellFrame(), context.templates);
        ask.SetDocumentPath(document.GetPathName().c_str());
        ask.SetDocumentFlags(document.GetDocumentFlags());
        ask.SetOutputFlags(SlotValue(document, kSlotFeatureFlags, 0));
        ask.Prepare();
        if (RunViewModal(ask) != QDialog::Accepted) {
            SayInStatusLine(ShellFrame(), CommandName(command) + " was cancelled.");
            return false;
        }
        choice.bibtex = ask.RunBibTeX();
        choice.makeindex = ask.RunMakeIndex();
    }
    SayInStatusLine(ShellFrame(), running);
    bool done = false;
    switch (command.action) {
    case Action::kCompile: done = commands.Compile(command.pdf, command.set, choice); break;
    case Action::kPreview: done = commands.Preview(command.pdf, command.set); break;
    case Action::kPrint: done = commands.Print(command.pdf, command.set); break;
    case Action::kBibTeX: done = commands.BibTeXAlone(command.set); break;
    case Action::kMakeIndex: done = commands.MakeIndexAlone(command.set); break;
    default: break;
    }
    SayInStatusLine(ShellFrame(), Outcome(command, commands, document, done));
    return done;
}

}  // namespace

void InstallDocumentTypesetting(DocumentTypesettingContext context)
{
    LumenwriteDoc::SetTypesetHook([context](LumenwriteDoc& document, unsigned id, bool run) {
        const Command command = Decode(id);
        if (command.action == Action::kNone || !context.settings) return false;
        if (!run) return true;
        RunCommand(context, document, command);
        // The command was handled, whatever its outcome (the user was told).
        return true;
    });
}

void RemoveDocumentTypesetting() { LumenwriteDoc::SetTypesetHook(nullptr); }
