// The options a document gives every filter that writes it, the list of
// files such a write reports, and the wrapping of a document into a
// wrapped file by the document manager program.
#include "DocumentExportRecords.h"

#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "DocumentHost.h"
#include "DocumentGraphics.h"
#include "DocumentProperties.h"
#include "EditorServices.h"
#include "ExportGraphicsSettings.h"
#include "FileUtil.h"
#include "FilterLibrary.h"
#include "GraphicsState.h"
#include "LumenwriteDoc.h"
#include "OutsidePrograms.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"
#include "platform/proc/Process.h"
#include "AlertIds.h"

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;

// Settings of the export options.
constexpr int kDviGraphics = 769;
constexpr int kPortableLatex = 751;
constexpr int kExportValues = 789;
constexpr int kExportGraphics = 807;
// The document manager: program, its numbered extra arguments, the options
// of a wrap.
constexpr int kManager = 1317;
constexpr int kManagerProgram = 1318;
constexpr int kManagerArguments = 1319;
constexpr int kManagerWrapOptions = 1320;

constexpr int kSlotSaveForMode = 81;

IniDbase* Settings() { return GetDocumentHost() ? GetDocumentHost()->Settings() : nullptr; }

// Whether the setting is stored (the database answers a default for a
// missing one); value its number.
bool ReadInt(IniDbase* settings, int section, int key, int& value)
{
    TextString stored;
    return settings && settings->ReadValue(IniKey(section, key), stored, kRead) && settings->GetInt(section, key, value, kRead);
}

bool NonZero(IniDbase* settings, int section, int key)
{
    int value = 0;
    return ReadInt(settings, section, key, value) && value != 0;
}

bool MissingOrNonZero(IniDbase* settings, int section, int key)
{
    int value = 0;
    return !ReadInt(settings, section, key, value) || value != 0;
}

std::string NativeText(const FileSpec& path) { return NativePath(path).c_str(); }

}  // namespace

GraphicsDefaultsChoice ChooseGraphicsDefaults(bool pdf, int exportType, bool pdfCondition, std::uint32_t flags3)
{
    static constexpr GraphicsDefaults kPdf{".pdf", "", 3, false};
    GraphicsDefaults portable{".wmf", (flags3 & 1) ? ".eps" : "", 0, (flags3 & 2) != 0};
    GraphicsDefaultsChoice choice;
    if (pdf) {
        if (exportType == kExportTypePortableLatex && pdfCondition) {
            choice.main = portable;
            choice.hasSecond = true;
            choice.second = kPdf;
        } else {
            choice.main = kPdf;
        }
        return choice;
    }
    switch (exportType) {
    case kExportTypePortableLatex: choice.main = portable; break;
    case kExportTypeRtf:
    case kExportTypeHtml: choice.main = {".png", "", 3, false}; break;
    default: choice.main = {".wmf", "", 0, false}; break;
    }
    return choice;
}

void ReadExportSettings(IniDbase* settings, FilterOptions& options, TextString& text)
{
    if (NonZero(settings, kDviGraphics, 770)) options.saveFlags |= 0x1;
    std::uint32_t flags2 = 0;
    if (MissingOrNonZero(settings, kDviGraphics, 772)) flags2 |= 0x1;
    if (NonZero(settings, kDviGraphics, 771)) flags2 |= 0x2;
    if (MissingOrNonZero(settings, kDviGraphics, 774)) flags2 |= 0x4;
    if (MissingOrNonZero(settings, kDviGraphics, 777)) flags2 |= 0x8;
    if (MissingOrNonZero(settings, kDviGraphics, 778)) flags2 |= 0x10;
    options.exportFlags2 = flags2;
    std::uint32_t flags3 = 0;
    if (MissingOrNonZero(settings, kPortableLatex, 752)) flags3 |= 0x1;
    if (MissingOrNonZero(settings, kPortableLatex, 753)) flags3 |= 0x2;
    options.exportFlags3 = flags3;
    if (NonZero(settings, kExportGraphics, 820)) options.pdfFlags |= 0x4;
    options.exportFlags5 = MissingOrNonZero(settings, kExportValues, 803) ? 0x1 : 0x0;
    static constexpr int kValueKeys[4] = {790, 792, 791, 793};
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (ReadInt(settings, kExportValues, kValueKeys[i], value)) options.exportValues[i] = static_cast<std::uint32_t>(value);
    }
    TextString value;
    if (settings && settings->GetString(kExportValues, 794, value, kRead)) text = value;
}

// ---- The options of a write ------------------------------------------------------------------

void LumenwriteDoc::PrepareExportOptions(FilterLibrary& filter, const FileSpec& target)
{
    FilterOptions& options = filter.Options();
    const bool pdf = options.savePdf != 0;
    const int exportType = options.filterType;
    std::int32_t saveForMode = 0;
    SlotNumber(GetDocumentProperties(), kSlotSaveForMode, saveForMode);
    GraphicsExportNames& main = filter.GraphicsExport(0);
    main.SetFileCallback(nullptr, nullptr);
    bool pdfCondition = false;
    if (pdf) {
        if (options.saveFlags & 0x2) {
            // The filter writes graphics files: they are listed anew.
            writtenFiles_ = std::make_unique<WrittenFileList>();
            writtenFiles_->base = target.GetDirectory();
            main.SetFileCallback(&LumenwriteDoc::RegisterWrittenFile, this);
            pdfCondition = (GetDocumentFlags() & kFlagSaveReported) && (saveForMode & 1);
        } else {
            pdfCondition = (saveForMode & 1) != 0;
        }
    }

    // The formulas and frames of an RTF export, and the formulas of a web
    // page with pictures chosen, are drawn by the first view.
    options.pictures = nullptr;
    exportPictures_.reset();
    if ((exportType == kExportTypeRtf || exportType == kExportTypeHtml) && FirstEditView()) {
        exportPictures_ = std::make_unique<ExportPictureHost>(FirstEditView());
        options.pictures = exportPictures_->Services();
        if (exportType == kExportTypeHtml && options.pictures && options.pictures->graphics) {
            // A web page's formula pictures are written where its other
            // pictures go: in the folder the export's graphics settings
            // give, named by their template for pictures the program makes
            // (after the page by default).
            GraphicsState& names = *options.pictures->graphics;
            names.basePath = NativeText(target);
            if (ExportSettingsSource* source = ::Services().exportSettings) {
                auto settings = std::make_unique<ExportGraphicsSettings>();
                PrepareExportSettings(*settings, ExportTargetFor(false, exportType), target, *source, nullptr);
                names.subfolder = settings->subfolder.c_str();
                exportPictures_->NameBy(std::move(settings));
            }
        }
    }

    IniDbase* settings = Settings();
    ReadExportSettings(settings, options, filter.ExportText());
    filter.ClearedText().Empty();
    // The equations of an RTF export: the kind of object (none, standard
    // or extended), the values and text handed to the equation library.
    if (options.pictures) {
        options.pictures->equationKind = static_cast<std::int32_t>(options.exportValues[0]);
        for (int i = 0; i < 3; ++i) options.pictures->equationValues[i] = static_cast<std::int32_t>(options.exportValues[i + 1]);
        options.pictures->equationText = filter.ExportText().c_str();
    }

    // The graphics files are named like the target with a running number.
    const TextString nameTemplate = target.GetFileName(true).GetText() + "__%d";
    const GraphicsDefaultsChoice choice = ChooseGraphicsDefaults(pdf, exportType, pdfCondition, options.exportFlags3);
    auto apply = [&](GraphicsExportNames& record, const GraphicsDefaults& defaults) {
        record.Path() = target;
        record.Text(0) = defaults.extension;
        record.Text(1) = defaults.alternative;
        record.Text(4) = nameTemplate;
        record.Word(6) = defaults.mode;
        record.ExtensionMap().clear();
        if (defaults.epsAsWmf) record.ExtensionMap().emplace_back(".eps", ".wmf");
    };
    apply(main, choice.main);
    if (choice.hasSecond) apply(filter.GraphicsExport(1), choice.second);

    // The display flags of the pictures written with the document.
    std::uint32_t display = GetOutputDisplayFlags() & ~0x2020u;
    if (options.saveFlags & 0x1) {
        if (exportType == kExportTypeHtml || !(display & 0x1000)) display &= ~0x200u;
    }
    for (int which = 0; which < 2; ++which) {
        filter.GraphicsExport(which).Word(1) = static_cast<std::int32_t>(display);
        filter.GraphicsExport(which).Word(2) = GetOutputOption();
    }
}

bool LumenwriteDoc::RegisterWrittenFile(void* document, const TextString& name)
{
    auto* self = static_cast<LumenwriteDoc*>(document);
    if (!self || !self->writtenFiles_) return false;
    self->writtenFiles_->names.push_back(name);
    return true;
}

bool IsWrappedName(const FileSpec& path)
{
    const TextString extension = path.GetExtension().GetText();
    return extension.CompareNoCase(".rap") == 0 || extension.CompareNoCase(".msg") == 0;
}

// ---- Wrapping -----------------------------------------------------------------------------------

namespace {

// Runs the document manager with the arguments and the file and waits for
// it (at most setting 629/637 seconds and one more, then it is stopped).
// True when it ended.
bool RunDocumentManager(const std::string& arguments, const FileSpec& file)
{
    std::vector<std::string> all = lw::proc::SplitArguments(arguments);
    if (!file.GetText().IsEmpty()) all.push_back(NativeText(file));
    return outside::Run({kManager, kManagerProgram, kManagerArguments}, all, false) == outside::RunResult::kEnded;
}

}  // namespace

bool LumenwriteDoc::WrapDocument(const FileSpec& file, const FileSpec& wrappedTarget, bool readOnly)
{
    TextString options;
    if (IniDbase* settings = Settings()) settings->GetString(kManager, kManagerWrapOptions, options, kRead);
    std::string arguments = options.c_str();
    if (readOnly) arguments += " /ro";
    arguments += " /o \"" + NativeText(wrappedTarget) + "\" /w ";
    return RunDocumentManager(arguments, file);
}

bool LumenwriteDoc::SaveAndWrap(const FileSpec& wrappedTarget, const FileSpec& file)
{
    const std::string shown = NativeText(wrappedTarget);
    if (!IsFolderWritable(wrappedTarget, true)) {
        ShowAlert(AlertWarning, alertid::kSaveFolderNotWritable, shown.c_str());
        return false;
    }
    bool keepReadOnly = false;
    if (FileExists(wrappedTarget) && !TestFileAttributes(wrappedTarget, 2)) {
        const int answer = ShowAlert(AlertOkCancel, alertid::kReadOnlyAsk, shown.c_str());
        if (answer != AlertAnswer::kOk && answer != AlertAnswer::kYes) return false;
        // The choice: keep it read-only, or make it writable.
        const int choice = AskReadOnlyChoice();
        if (choice < 0) return false;
        keepReadOnly = choice == 0;
    }
    const bool saved = !FileExists(file) || TestFileAttributes(file, 2) ? SaveDocumentTo(file, BackupPreference(), kSaveSameName)
                                                                        : SaveOverReadOnly(file, kSaveSameName, keepReadOnly);
    if (!saved) return false;
    const bool wrapped = WrapDocument(file, wrappedTarget, keepReadOnly);
    fileTime = GetFileModTime(file);
    return wrapped;
}

bool LumenwriteDoc::SaveAsWrapped(const FileSpec& wrapped, const DocumentFormat& before)
{
    auto same = [](const FileSpec& a, const FileSpec& b) { return a.GetText().CompareNoCase(b.GetText().c_str()) == 0; };
    // The file that is wrapped: the one the document edits when it is saved
    // under its own wrapped name, else the wrapped name with ".tex".
    FileSpec tex = wrapped;
    tex.SetExtension(".tex");
    if (!before.externalPath.IsEmpty() && same(wrapped, before.path)) tex = before.externalPath;
    const std::string shown = NativeText(wrapped);
    auto fail = [&] {
        format_ = before;
        return false;
    };
    if (!IsFolderWritable(wrapped, true)) {
        ShowAlert(AlertWarning, alertid::kSaveFolderNotWritable, shown.c_str());
        return fail();
    }
    bool keepReadOnly = readOnlyMode_ == 2;
    if (FileExists(wrapped) && !TestFileAttributes(wrapped, 2)) {
        const int choice = AskReadOnlyChoice();
        if (choice < 0) return fail();
        keepReadOnly = choice == 0;
    }
    // Another file of that name is only replaced when the user says so.
    const FileSpec current = before.externalPath.IsEmpty() ? before.path : before.externalPath;
    const bool texExisted = FileExists(tex);
    if (texExisted && !same(tex, current)) {
        if (ShowAlert(AlertAskYesNo, alertid::kReplaceTexQuestion, shown.c_str(), NativeText(tex).c_str()) != AlertAnswer::kYes)
            return fail();
        SetFileWritable(tex, kAccessWrite);
    }
    format_.path = tex;
    const TextString texName = NativePath(tex);
    if (!OnSaveDocument(&texName)) {
        if (!texExisted) DeletePath(tex);
        return fail();
    }
    // A failed wrap leaves the saved ".tex" as the document's file.
    if (!WrapDocument(tex, wrapped, keepReadOnly)) return false;
    format_.path = wrapped;
    format_.externalPath = tex;
    format_.flags = DocumentFormat::kEditableCopy;
    fileTime = GetFileModTime(wrapped);
    const TextString wrappedName = NativePath(wrapped);
    SetPathName(wrappedName, GetDocumentHost() && GetDocumentHost()->ShouldRecordFile(wrappedName));
    openMark_ = false;
    isTemporaryCopy_ = false;
    return true;
}
