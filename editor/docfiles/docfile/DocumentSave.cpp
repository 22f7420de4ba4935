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
#include "FileUtil.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "FilterLibrary.h"
#include "TagPropertyStore.h"
#include "platform/fs/FileSystem.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"

namespace {

constexpr unsigned kAlertSaveFilterNotLoaded = 5152;
constexpr unsigned kAlertSaveCannotOpen = 5028;
constexpr unsigned kAlertSaveFailed = 5020;
constexpr unsigned kStatusNothingToSave = 4058;
constexpr unsigned kStatusSaved = 4057;
constexpr unsigned kStatusCopySaved = 4060;
constexpr int kFolderSection = 726;
constexpr int kFolderKey = 727;
constexpr int kFeatureSlot = 29;
constexpr int kSaveForModeSlot = 81;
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
    if (fd < 0)
        return false;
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

}  // namespace

bool DocumentFileObject::Save(const FileSpec& target, const FileSpec& firstCompanion, const FileSpec& secondCompanion,
                              const FileSpec& filterPath, std::uint32_t flags, int kind, int* outValue,
                              const TextString& codePage)
{
    if (outValue)
        *outValue = 0;
    if (target.GetText().IsEmpty() || (!IsModified(nullptr) && kind != kSaveAlways && kind != kSaveCopy)) {
        if (kind != 0)
            Status(docfile::UiString(kStatusNothingToSave));
        return true;
    }
    if (FileExists(target) && !TestFileAttributes(target, 2))
        return false;
    bool result = false;
    if (kind != kSaveBackup) {
        result = SaveThroughFilter(target, filterPath, flags, kind, outValue, codePage);
        if (result && properties_ && (properties_->Flags() & kReadOnlyAfterSave) != 0 && kind != kSaveCopy)
            SetFileWritable(target, 0);
    }
    if (kind != kSaveCopy) {
        if (store_) {
            const bool kept = KeepCompanionStore(firstCompanion, FileSpec(store_->PathText()));
            if (result)
                result = kept || result;
        }
        if (kind != 0 && properties_ && (properties_->Flags() & kNoRewrite) != 0)
            Status(docfile::UiString(kStatusSaved));
        if (kind == kSaveBackup && store_) {
            const FileSpec storeFile(store_->PathText());
            TouchFile(storeFile, false);
            CopyFileTo(storeFile, secondCompanion);
            result = false;   // the document file itself was not written
        }
    }
    if (result && kind != kSaveCopy && kind != kSaveBackup)
        ResetModified(nullptr);
    return result;
}

bool DocumentFileObject::SaveThroughFilter(const FileSpec& target, const FileSpec& filterPath, std::uint32_t flags,
                                           int kind, int* outValue, const TextString& codePage)
{
    (void)codePage;   // the written file is always UTF-8; see DocumentSave notes in the design notes
    if (isExportCopy_ || kind == kSaveExport || !properties_)
        return false;
    if (kind != kSaveAlways && kind != kSaveCopy && (properties_->Flags() & kNoRewrite) != 0)
        return true;
    FilterLibrary filter(filterPath);
    if (!filter.IsLoaded()) {
        ShowAlert(1, kAlertSaveFilterNotLoaded, -1, filterPath.GetText().c_str());
        return false;
    }
    FileSpec temp;
    if (!MakeTempFileSpec(temp, target.GetDirectory(), "lwz", "", false)) {
        ShowAlert(1, kAlertSaveCannotOpen, filterPath.GetFileName(false).GetText().c_str(),
                  target.GetText().c_str());
        return false;
    }
    const std::string tempNative = NativeOf(temp);
    const std::string targetNative = NativeOf(target);
    // From here every failure removes the temporary file again.
    auto fail = [&](unsigned alert, int type) {
        if (alert == kAlertSaveCannotOpen)
            ShowAlert(type, alert, filterPath.GetFileName(false).GetText().c_str(), target.GetText().c_str());
        else
            ShowAlert(type, alert, target.GetText().c_str());
        ::unlink(tempNative.c_str());
        return false;
    };

    FilterOptions& options = filter.Options();
    options.filterType = filter.GetType();
    if ((flags & kSaveForPdf) != 0) {
        options.savePdf = 1;
        options.pdfFlags |= 0x1;
    }
    if ((flags & kSaveWriteMode) != 0)
        options.saveFlags |= 0x2;
    FileSpec settingsPath = filterPath;
    settingsPath.SetExtension(".dat");
    TextString folder;
    ReadSettingText(kFolderSection, kFolderKey, folder);
    if (filter.OpenFile(temp, settingsPath, kFilterWrite, folder, "", "") <= 0)
        return fail(kAlertSaveCannotOpen, 1);

    FilterInfo info;
    properties_->StoreToFilterInfo(info);
    if ((flags & kSaveWriteMode) != 0) {
        int mode = static_cast<int>((flags & 0x2) | ((flags >> 2) & 0x1));
        info.SetText(kSaveForModeSlot, nullptr, mode == 0 ? 1 : mode);
    }
    bool written = filter.PutDocInfo(&info);
    if (written && (properties_->Flags() & kNoFrontMatter) == 0) {
        if (TableCursor* abstract = FindPart("Abstract")) {
            ElementRef ref;
            ref.Attach(abstract, 0, nullptr);
            filter.ChangeBin(0, 1);
            const int mode = displayMode_;
            displayMode_ = kGraphicsSaveMode;
            written = WritePartTokens(ref, 1, filter, kind);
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
    int value = 0;
    const int closed = filter.CloseFile(kFilterWrite, &value);
    if (outValue)
        *outValue = value;
    if (closed < 0 || !written || !SyncFile(tempNative))
        return fail(kAlertSaveFailed, 1);
    properties_->SetSlot(kFeatureSlot, nullptr, value & 0xFFFF, DocumentProperties::kKindValue, false);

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
            if (::link(targetNative.c_str(), backupNative.c_str()) != 0 && !CopyFileTo(target, backup))
                return fail(kAlertSaveFailed, 2);
        }
    }
    // rename replaces the target in one step: there is no moment without
    // a document file.
    if (::rename(tempNative.c_str(), targetNative.c_str()) != 0)
        return fail(kAlertSaveFailed, 2);
    SyncFolder(targetNative);
    if (kind != kSaveCopy)
        inSync_ = true;
    if (kind != 0)
        Status(docfile::UiString(kind == kSaveCopy ? kStatusCopySaved : kStatusSaved));
    return true;
}

bool DocumentFileObject::WritePartTokens(ElementRef& part, int bin, FilterLibrary& filter, int kind)
{
    (void)kind;
    ByteBuffer buffer;
    int pass = 1;
    bool haveMark = false;
    bool wentBack = false;
    ElementRef mark;
    bool more = part.MoveFirst();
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
        const int answer = filter.PutToken(&buffer, bin, pass);
        if (answer == 0)
            return false;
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
    return true;
}
