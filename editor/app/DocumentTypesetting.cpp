#include "DocumentTypesetting.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AppAlerts.h"
#include "DocumentProperties.h"
#include "IniPassSettings.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "ProcessRunnerDlg.h"
#include "TypesetCommands.h"
#include "TypesetGeneralSetDlg.h"
#include "TypesetOptionsDlg.h"
#include "TypesetPrintDlg.h"
#include "TypesetStrings.h"
#include "platform/gdi/Printers.h"
#include "settings/IniDbase.h"

namespace {

using lw::typeset::TypesetDocument;

constexpr int kAlertOkCancel = 5;
constexpr int kSlotFeatureFlags = 29;
constexpr int kSlotCodepage = 80;
constexpr int kSlotSaveForMode = 81;

TextString Slot(LumenwriteDoc& document, int slot) {
    TextString text;
    if (DocumentProperties* properties = document.GetDocumentProperties()) properties->GetSlotString(slot, text);
    return text;
}

// The editor's document as the typesetting commands see it.
class EditorTypesetDocument : public TypesetDocument {
public:
    explicit EditorTypesetDocument(LumenwriteDoc& document) : document_(document) {}

    std::string PathName() const override { return document_.GetPathName().c_str(); }
    bool IsUntitled() const override { return document_.IsUntitled(); }
    bool CanSaveInPlace() const override { return document_.CanSave() && (document_.IsModified() || IsUntitled()); }
    bool HasChanges() const override { return document_.IsModified(); }
    unsigned FlagsWord() const override { return document_.GetDocumentFlags(); }
    std::string TypesettingName() const override { return document_.Format().fourth.c_str(); }
    int StoredPassCount() const override {
        DocumentProperties* properties = document_.GetDocumentProperties();
        return properties ? static_cast<int>(properties->SecondWord()) : 0;
    }
    void SetStoredPassCount(int count) override {
        if (DocumentProperties* properties = document_.GetDocumentProperties())
            properties->SetSecondWord(static_cast<std::uint32_t>(count));
    }
    int SaveForMode() const override { return std::atoi(Slot(document_, kSlotSaveForMode).c_str()) & 3; }
    std::string LastCodePage() const override { return Slot(document_, kSlotCodepage).c_str(); }
    bool UsesHyperref() const override { return false; }
    std::string TypesetFile() const override { return typesetFile_; }
    void SetTypesetFile(const std::string& path) override { typesetFile_ = path; }
    int LastDialogResult() const override { return 0; }

    bool WriteTypesetFile(const std::string& path, bool, const std::string&, unsigned, int& featureFlags) override {
        // Written beside its target and renamed over it whole; the document
        // keeps its own state of changes.
        const bool modified = document_.IsModified();
        const std::string temp = path + ".part.tex";
        const bool saved = document_.SaveDocumentTo(FileSpec(TextString(temp.c_str())), false,
                                                    LumenwriteDoc::kSaveNoLatexMark);
        document_.SetModifiedFlag(modified);
        std::error_code e;
        if (saved) std::filesystem::rename(temp, path, e);
        if (!saved || e) {
            std::remove(temp.c_str());
            return false;
        }
        featureFlags = std::atoi(Slot(document_, kSlotFeatureFlags).c_str()) | 0x01;
        return true;
    }
    std::vector<std::string> TakeWrittenFiles() override { return {}; }
    bool ConfirmNotice(unsigned messageId, unsigned, int, int) override {
        return ShowAlert(kAlertOkCancel, messageId) == AlertAnswer::kOk;
    }
    bool AskLatexParent() override { return true; }

private:
    LumenwriteDoc& document_;
    std::string typesetFile_;
};

// The print dialog over the system's printers and the Save As of a print to
// a file.
class EditorPrintDialogs : public lw::typeset::PrintDialogs {
public:
    explicit EditorPrintDialogs(lwp::ModuleHandle templates) : templates_(templates) {}

    bool Choose(const std::string& typesettingName, const std::string& rememberedDevice,
                lw::typeset::PassRequest& request) override {
        dialog_ = std::make_unique<CTypesetPrintDlg>(nullptr, templates_, store_, lwp::gdi::InstalledPrinters());
        dialog_->SetCaptionArgument(typesettingName);
        dialog_->SetRequest(&request);
        // A remembered printer that is gone leaves the default one chosen.
        dialog_->SelectPrinter(rememberedDevice);
        return dialog_->DoModal() == 1;
    }
    std::string AskPrintFile(const std::string& folder) override {
        return AskPrintFilePath(folder, lw::typeset::UiText(4366), lw::typeset::UiText(4346) + "|");
    }
    void RestorePrinter() override {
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

// The command ids 0x19D3-0x19DE run preview, print and compile for DVI and
// PDF in two sets; 0x19E0-0x19E3 BibTeX and MakeIndex alone; 0x19E4/0x19E5
// the options sheet of each set; 0x19D1 the general settings of typesetting
// and portable LaTeX.
Command Decode(unsigned id) {
    Command command;
    if (id >= 0x19D3 && id <= 0x19DE) {
        const unsigned n = id - 0x19D3;
        command.set = static_cast<int>(n / 6);
        command.pdf = (n % 6) >= 3;
        switch (n % 3) {
            case 0: command.action = Action::kPreview; break;
            case 1: command.action = Action::kPrint; break;
            case 2: command.action = Action::kCompile; break;
        }
    } else if (id >= 0x19E0 && id <= 0x19E3) {
        command.set = static_cast<int>((id - 0x19E0) / 2);
        command.action = (id - 0x19E0) % 2 ? Action::kMakeIndex : Action::kBibTeX;
    } else if (id == 0x19E4 || id == 0x19E5) {
        command.set = static_cast<int>(id - 0x19E4);
        command.action = Action::kOptions;
    } else if (id == 0x19D1) {
        command.action = Action::kPortableSettings;
    }
    return command;
}

bool RunCommand(const DocumentTypesettingContext& context, LumenwriteDoc& document, const Command& command) {
    lw::typeset::IniPassSettings store(*context.settings);
    lw::typeset::FactoryPassSettings settings(&store);
    if (command.action == Action::kOptions) {
        CTypesetOptionsDlg sheet(nullptr, context.templates, settings, command.set ? 1093 : 1092, command.set);
        sheet.DoModal();
        return true;
    }
    if (command.action == Action::kPortableSettings) {
        CTypesetGeneralSetDlg dialog(nullptr, context.templates, settings, context.programFolder);
        dialog.DoModal();
        return true;
    }
    ProcessRunnerDlg runner(nullptr, context.templates, document.ProductName());
    lw::typeset::TypesetHost host;
    host.settings = &settings;
    host.programFolder = context.programFolder;
    host.tempFolder = context.tempFolder ? context.tempFolder() : std::string();
    host.progress = runner.Progress();
    EditorPrintDialogs print(context.templates);
    host.print = &print;
    EditorTypesetDocument adapter(document);
    lw::typeset::TypesetCommands commands(adapter, host);
    switch (command.action) {
        case Action::kCompile: return commands.Compile(command.pdf, command.set, {});
        case Action::kPreview: return commands.Preview(command.pdf, command.set);
        case Action::kPrint: return commands.Print(command.pdf, command.set);
        case Action::kBibTeX: return commands.BibTeXAlone(command.set);
        case Action::kMakeIndex: return commands.MakeIndexAlone(command.set);
        default: return false;
    }
}

}  // namespace

void InstallDocumentTypesetting(DocumentTypesettingContext context) {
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
