// Saving a document: the document information and the paragraphs of the
// "Abstract" and "MAIN" parts handed to the native format's filter, which
// writes them into a temporary file in the target's folder; only a
// complete, flushed file is then renamed over the target, so that a save
// that fails at any point leaves the previous file as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "AppAlerts.h"
#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "EngineManager.h"
#include "FileUtil.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "FilterLibrary.h"
#include "RequestRouting.h"
#include "TagPropertyStore.h"
#include "platform/fs/FileSystem.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kStatusNothingToSave = 4058;
constexpr unsigned kStatusSaved = 4057;
constexpr unsigned kStatusCopySaved = 4060;
constexpr int kFolderSection = 726;
constexpr int kFolderKey = 727;
constexpr int kFeatureSlot = 29;
constexpr int kComputeDefsSlot = 19;
constexpr int kGraphicsSaveSlot = 75;
constexpr int kSaveForModeSlot = 81;
constexpr int kFiltersFolderId = 10002;
constexpr std::uint32_t kNoRewrite = 0x1000;
constexpr std::uint32_t kReadOnlyAfterSave = 0x10;
constexpr int kGraphicsSaveMode = 0x10002;
// Answers of the filter's PutToken: remember this paragraph (the first
// pass of a bibliography begins), go back to the remembered one.
constexpr int kPutRemember = 2;
constexpr int kPutGoBack = 3;

std::string NativeOf(const FileSpec& spec)
{
    const std::optional<std::string> native = lwp::ToNativePath(spec.GetText().str());
    return native ? *native : spec.GetText().str();
}

// The written bytes reach the disk before the rename makes them the document.
bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void SyncFolder(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes a temporary file unless it was put in place.
class TempFile {
public:
    explicit TempFile(const FileSpec& spec) : spec_(spec), native_(NativeOf(spec)) {}
    ~TempFile()
    {
        if (!native_.empty()) ::unlink(native_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const FileSpec& Spec() const { return spec_; }
    const std::string& Native() const { return native_; }
    // Another file takes this one's place (this one is removed).
    void Replace(const FileSpec& spec)
    {
        ::unlink(native_.c_str());
        spec_ = spec;
        native_ = NativeOf(spec);
    }
    // The file is somebody else's from now on.
    void Forget() { native_.clear(); }
    // Renamed over target: from now on the file is the target's.
    bool RenameTo(const std::string& target)
    {
        if (::rename(native_.c_str(), target.c_str()) != 0) return false;
        native_.clear();
        return true;
    }

private:
    FileSpec spec_;
    std::string native_;
};


}  // namespace

DocumentGraphicsTable::~DocumentGraphicsTable() = default;


std::string ComputeDefinitionEntries(const TextString& definitions)
{
    std::string entries;
    const std::string text = definitions.str();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
        entries += '$';
        entries += line;
        entries += '$';
        entries += '\0';
    }
    return entries;
}

DocumentGraphicsTable* DocumentFileObject::GraphicsTable(bool create)
{
    if (!graphics_ && create && Services().graphicsFactory) graphics_ = Services().graphicsFactory(*this);
    return graphics_.get();
}

void DocumentFileObject::SetGraphicsName(const TextString& path, bool relocate, bool extended)
{
    if (!graphics_) return;
    TextString parent;
    if (properties_) properties_->GetSlotString(15, parent);
    graphics_->RenameAfterDocument(path, parent, relocate, extended);
}

void DocumentFileObject::SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder)
{
    if (graphics_) graphics_->SetGraphicsFolders(documentPath, secondFolder);
}

void DocumentFileObject::PrepareGraphicsSave(int kind, std::uint32_t extraFlags)
{
    int mode = kind == kSaveCopy ? 5 : 1;
    const void* data = nullptr;
    int value = 0;
    int slotKind = 0;
    if (properties_ && properties_->GetSlot(kGraphicsSaveSlot, data, value, slotKind)) mode |= value & 0x20;
    if (!graphics_ || (!IsModified(nullptr) && kind != kSaveAlways && kind != kSaveCopy)) return;
    std::uint32_t flags = extraFlags;
    const std::uint32_t documentFlags = properties_ ? properties_->Flags() : 0;
    if ((documentFlags & kKeepCompanion) != 0) {
        const bool storeReadOnly = !store_ || store_->IsReadOnly();
        if (storeReadOnly || ((graphics_->Flags() & DocumentGraphicsTable::kPendingFullSave) == 0 && kind != kSaveAlways)) flags |= 8;
    }
    if ((documentFlags & kNoRewrite) != 0 && kind != kSaveAlways && kind != kSaveCopy) flags |= 4;
    graphics_->PrepareSave(mode, flags);
}

bool DocumentFileObject::Save(const FileSpec& target, const FileSpec& firstCompanion, const FileSpec& secondCompanion,
                              const FileSpec& filterPath, std::uint32_t flags, int kind, int* outValue, const TextString& codePage)
{
    if (outValue) *outValue = 0;
    if (target.GetText().IsEmpty() || (!IsModified(nullptr) && kind != kSaveAlways && kind != kSaveCopy)) {
        if (kind != 0) Status(docfile::UiString(kStatusNothingToSave));
        return true;
    }
    if (FileExists(target) && !TestFileAttributes(target, 2)) return false;
    // The running engine's definitions go into the document it saves. An
    // engine without definitions leaves the document's own: they may
    // never have been handed to it.
    TextString definitions;
    if (kind != kSaveCopy && properties_ && EngineManager::Instance().DefinitionsForSave(definitions, EngineDocumentNumber())) {
        const std::string entries = ComputeDefinitionEntries(definitions);
        if (!entries.empty())
            properties_->SetSlot(kComputeDefsSlot, entries.data(), static_cast<int>(entries.size()), DocumentProperties::kKindBlock, true);
    }
    bool result = false;
    if (kind != kSaveBackup) {
        result = SaveThroughFilter(target, filterPath, flags, kind, outValue, codePage);
        if (result && properties_ && (properties_->Flags() & kReadOnlyAfterSave) != 0 && kind != kSaveCopy) SetFileWritable(target, 0);
    }
    if (kind != kSaveCopy) {
        if (store_) {
            const bool kept = KeepCompanionStore(firstCompanion, FileSpec(store_->PathText()));
            if (result) result = kept || result;
        }
        if (kind != 0 && properties_ && (properties_->Flags() & kNoRewrite) != 0) Status(docfile::UiString(kStatusSaved));
        if (kind == kSaveBackup && store_) {
            const FileSpec storeFile(store_->PathText());
            TouchFile(storeFile, false);
            CopyFileTo(storeFile, secondCompanion);
            result = false;  // the document file itself was not written
        }
    }
    if (result && kind != kSaveCopy && kind != kSaveBackup) {
        ResetModified(nullptr);
        // What was saved is what the frames keep showing until a revert.
        NotifyOpenParagraphs(kNoticeSaved, nullptr);
    }
    return result;
}

bool DocumentFileObject::WriteToOpenFilter(FilterLibrary& filter, FilterInfo& info, int kind)
{
    // An export filter's answer to the document information says nothing
    // of the write (the RTF filter always answers 0); a save's does.
    if (!filter.PutDocInfo(&info) && kind != kSaveExport) return false;
    bool written = true;
    if ((properties_->Flags() & kNoFrontMatter) == 0) {
        if (TableCursor* abstract = FindPart("Abstract")) {
            ElementRef ref;
            ref.Attach(abstract, 0, nullptr);
            filter.ChangeBin(0, 1);
            const int mode = displayMode_;
            displayMode_ = kGraphicsSaveMode;
            const int tableMode = graphics_ ? graphics_->SetDisplayMode(kGraphicsSaveMode) : 0;
            written = WritePartTokens(ref, 1, filter, kind);
            if (graphics_) graphics_->SetDisplayMode(tableMode);
            displayMode_ = mode;
            filter.ChangeBin(1, 0);
        }
    }
    if (written) {
        if (TableCursor* main = FindPart("MAIN")) {
            ElementRef ref;
            ref.Attach(main, 0, nullptr);
            filter.ChangeBin(0, 2);
            written = WritePartTokens(ref, 2, filter, kind);
            filter.ChangeBin(2, 0);
        }
    }
    return written;
}

bool DocumentFileObject::SaveThroughFilter(const FileSpec& target, const FileSpec& filterPath, std::uint32_t flags, int kind, int* outValue,
                                           const TextString& codePage)
{
    if (isExportCopy_ || kind == kSaveExport || !properties_) return false;
    if (kind != kSaveAlways && kind != kSaveCopy && (properties_->Flags() & kNoRewrite) != 0) return true;
    FilterLibrary filter(filterPath);
    if (!filter.IsLoaded()) {
        ShowAlert(AlertWarning, alertid::kLibraryNotLoaded, -1, filterPath.DisplayText().c_str());
        return false;
    }
    FileSpec tempSpec;
    if (!MakeTempFileSpec(tempSpec, target.GetDirectory(), "lwz", "", false)) {
        ShowAlert(AlertWarning, alertid::kFilterCannotWrite, filterPath.GetFileName(false).GetText().c_str(), target.GetText().c_str());
        return false;
    }
    // From here every way out removes the temporary file unless it became
    // the target.
    TempFile temp(tempSpec);
    const std::string targetNative = NativeOf(target);
    auto fail = [&](int type) {
        ShowAlert(type, alertid::kSaveFailed, target.DisplayText().c_str());
        return false;
    };

    FilterOptions& options = filter.Options();
    options.filterType = filter.GetType();
    if ((flags & kSaveForPdf) != 0) {
        options.savePdf = 1;
        options.pdfFlags |= 0x1;
    }
    if ((flags & kSaveWriteMode) != 0) options.saveFlags |= 0x2;
    FileSpec settingsPath = filterPath;
    settingsPath.SetExtension(".dat");
    if (callbacks_) callbacks_->PrepareFilterWrite(filter, target);
    // The filter writes to the temporary name; what it names after its
    // output takes the name the file will have.
    filter.FinalName() = target.GetText();
    TextString folder;
    ReadSettingText(kFolderSection, kFolderKey, folder);
    if (filter.OpenFile(temp.Spec(), settingsPath, kFilterWrite, folder, "", "") <= 0) {
        ShowAlert(AlertWarning, alertid::kFilterCannotWrite, filterPath.GetFileName(false).GetText().c_str(), target.GetText().c_str());
        return false;
    }

    FilterInfo info;
    properties_->StoreToFilterInfo(info);
    if ((flags & kSaveWriteMode) != 0) {
        int mode = static_cast<int>((flags & 0x2) | ((flags >> 2) & 0x1));
        info.SetText(kSaveForModeSlot, nullptr, mode == 0 ? 1 : mode);
    }
    // A save for typesetting writes the pictures the document's frames
    // need beside the output.
    const bool exportPictures = graphics_ && ((flags & (kSaveForPdf | kSaveForOther)) != 0 || kind == kSaveExport);
    if (exportPictures) graphics_->BeginFilterWrite(options, target, (flags & kSaveForPdf) != 0, kind == kSaveExport);
    const bool written = WriteToOpenFilter(filter, info, kind);
    int value = 0;
    const int closed = filter.CloseFile(kFilterWrite, &value);
    if (exportPictures) graphics_->EndFilterWrite(options);
    if (outValue) *outValue = value;
    if (closed < 0 || !written || !SyncFile(temp.Native())) return fail(AlertWarning);
    properties_->SetSlot(kFeatureSlot, nullptr, value & 0xFFFF, DocumentProperties::kKindValue, false);

    // A code page: the document converts the written file into a second
    // one, which is used only when the conversion answers true and wrote
    // something (the second file exists, empty, before the conversion
    // starts; a written document file is never empty).
    if (!codePage.IsEmpty() && callbacks_) {
        FileSpec convertedSpec;
        if (MakeTempFileSpec(convertedSpec, target.GetDirectory(), "lwz", "", false)) {
            TempFile converted(convertedSpec);
            if (callbacks_->ConvertCodePage(codePage, temp.Spec(), converted.Spec()) && GetFileSizeOf(converted.Spec()) > 0) {
                if (!SyncFile(converted.Native())) return fail(AlertWarning);
                converted.Forget();
                temp.Replace(convertedSpec);
            }
        }
    }

    if (FileExists(target) && (flags & kSaveKeepBackup) != 0) {
        FileSpec backup = target;
        backup.SetExtension(".bak");
        if (backup.GetText() != target.GetText()) {
            // The previous version stays in place until the new one replaces it.
            const std::string backupNative = NativeOf(backup);
            if (FileExists(backup)) {
                SetFileWritable(backup, 1);
                ::unlink(backupNative.c_str());
            }
            if (::link(targetNative.c_str(), backupNative.c_str()) != 0 && !CopyFileTo(target, backup)) return fail(AlertInfo);
        }
    }
    // rename replaces the target in one step: there is no moment without
    // a document file.
    if (!temp.RenameTo(targetNative)) return fail(AlertInfo);
    SyncFolder(targetNative);
    if (kind != kSaveCopy) inSync_ = true;
    if (kind != 0) Status(docfile::UiString(kind == kSaveCopy ? kStatusCopySaved : kStatusSaved));
    return true;
}

bool DocumentFileObject::ExportThroughFilter(const FileSpec& output, const FileSpec& filterPath, DocumentFileObject& source, int* outValue,
                                             const TextString& extra)
{
    if (outValue) *outValue = 0;
    if (!isExportCopy_ || !properties_) return false;
    FilterLibrary filter(filterPath);
    if (!filter.IsLoaded()) {
        ShowAlert(AlertWarning, alertid::kLibraryNotLoaded, -1, filterPath.DisplayText().c_str());
        return false;
    }
    source.CopyPropertiesTo(*properties_);
    auto cannotOpen = [&]() {
        ShowAlert(AlertWarning, alertid::kFilterCannotWrite, filterPath.GetFileName(false).GetText().c_str(), output.GetText().c_str());
        return false;
    };
    // A read-only output stays as it is, as it would if it were opened
    // for writing.
    FileSpec tempSpec;
    if ((FileExists(output) && !TestFileAttributes(output, 2)) || !MakeTempFileSpec(tempSpec, output.GetDirectory(), "lwz", "", false))
        return cannotOpen();
    TempFile temp(tempSpec);

    FilterOptions& options = filter.Options();
    options.filterType = filter.GetType();
    // The settings file of an export filter lies in the filters' folder
    // (an absolute filter path names its own).
    TextString filtersFolder = GetAppFolderPath(kFiltersFolderId);
    FileSpec settingsPath(filtersFolder);
    if (!filtersFolder.IsEmpty()) settingsPath.AddTrailingSeparator();
    settingsPath.AppendPath(filterPath);
    settingsPath.SetExtension(".dat");
    if (callbacks_) callbacks_->PrepareFilterWrite(filter, output);
    filter.FinalName() = output.GetText();
    TextString folder;
    ReadSettingText(kFolderSection, kFolderKey, folder);
    // The source document's path goes with the open: an export finds the
    // files LaTeX reads beside the document there (its bibliography
    // databases, a .bbl bibtex made).
    const TextString sourcePath = source.callbacks_ ? source.callbacks_->DocumentPathText() : TextString();
    if (filter.OpenFile(temp.Spec(), settingsPath, kFilterWrite, folder, sourcePath, extra) <= 0) return cannotOpen();

    FilterInfo info;
    properties_->StoreToFilterInfo(info);
    // The pictures are the source document's.
    DocumentGraphicsTable* pictures = source.graphics_ ? source.graphics_.get() : graphics_.get();
    if (pictures) pictures->BeginFilterWrite(options, output, false, true);
    const bool written = WriteToOpenFilter(filter, info, kSaveExport);
    int value = 0;
    const int closed = filter.CloseFile(kFilterWrite, &value);
    if (pictures) pictures->EndFilterWrite(options);
    if (outValue) *outValue = value;
    const std::string outputNative = NativeOf(output);
    if (closed < 0 || !written || !SyncFile(temp.Native()) || !temp.RenameTo(outputNative)) {
        ShowAlert(AlertWarning, alertid::kSaveFailed, output.DisplayText().c_str());
        return false;
    }
    SyncFolder(outputNative);
    return true;
}

bool DocumentFileObject::RewriteDocumentFile(const FileSpec& documentPath, const FileSpec& firstCompanion, const FileSpec& filterPath,
                                             const TextString& codePage)
{
    if (isExportCopy_ || firstCompanion.GetText().IsEmpty() || !FileExists(firstCompanion)) return false;
    // A rewrite that failed leaves the companion's time alone: it must not
    // look as new as a document file that was not written.
    if (!SaveThroughFilter(documentPath, filterPath, 0, kSaveAlways, nullptr, codePage)) return false;
    CopyFileModTime(firstCompanion, documentPath, false);
    return true;
}

bool DocumentFileObject::WritePartTokens(ElementRef& part, int bin, FilterLibrary& filter, int kind)
{
    ByteBuffer buffer;
    int pass = 1;
    bool haveMark = false;
    bool wentBack = false;
    ElementRef mark;
    bool more = part.MoveFirst();
    const int mode = graphics_ ? graphics_->SetDisplayMode(kGraphicsSaveMode) : 0;
    const bool announce = graphics_ && kind != kSaveCopy && kind != kSaveExport;
    bool stopped = false;
    for (;;) {
        if (!more) {
            // The part ended inside a bibliography's first pass: its
            // second pass starts again at the remembered paragraph.
            if (haveMark && !wentBack) {
                part = mark;
                pass = 2;
                wentBack = true;
                more = true;
                continue;
            }
            break;
        }
        buffer.SetLength(0);
        const std::uint32_t length = ParagraphToken(part, buffer);
        buffer.SetLength(length);
        if (announce) graphics_->ParagraphWritten(part);
        const int answer = filter.PutToken(&buffer, bin, pass);
        if (answer == 0) {
            stopped = true;
            break;
        }
        if (answer == kPutRemember) {
            mark = part;
            haveMark = true;
        } else if (answer == kPutGoBack && haveMark && !wentBack) {
            part = mark;
            pass = 2;
            wentBack = true;
            continue;
        }
        more = part.MoveNext();
    }
    if (graphics_) graphics_->SetDisplayMode(mode);
    return !stopped;
}
