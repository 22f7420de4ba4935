// The document: open, title, close, save, Save As and the save prompts.
#include "LumenwriteDoc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <algorithm>

#include <QMdiArea>

#include "AppAlerts.h"
#include "DateStamp.h"
#include "DocumentExportRecords.h"
#include "DocumentHost.h"
#include "DocumentLink.h"
#include "DocumentClassSpec.h"
#include "DocumentProperties.h"
#include "DocumentTemplate.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "FilterLibrary.h"
#include "LatexParent.h"
#include "ChildFrame.h"
#include "ChoiceDialogs.h"
#include "LumenwriteView.h"
#include "RequestAdapter.h"
#include "RequestCodes.h"
#include "StringIds.h"
#include "TagPropertyStore.h"
#include "TagStoreBindings.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "platform/fs/FileSystem.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"
#include "ViewCommands.h"

namespace {

// Settings are looked up in the user's values and then the machine's, while kWrite stores to the
// user's alone, so a machine-wide default stays as it is when a user changes a setting.
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kWrite = RegistryStore::kHiveUser;

// Folder ids of the application.
constexpr int kFolderProgram = 10002;
constexpr int kFolderFilters = 10004;
constexpr int kFolderTemporary = 10007;
constexpr int kFolderDocuments = 10003;

// The notice of a code page the program cannot read.
constexpr unsigned kBadCodePageCaption = 4719, kBadCodePage = 4720;

// Strings.
constexpr unsigned kCompanionAExtension = 4226;
constexpr unsigned kCompanionBExtension = 4255;
constexpr unsigned kLoadingStatus = 4214;

// Property slots.
constexpr int kSlotLastRevised = 11;
constexpr int kSlotViewSettings = 30;
constexpr int kSlotViewPercent = 41;
constexpr int kSlotTitle = 76;
constexpr int kSlotOutputFilter = 77;
constexpr int kSlotVersion = 79;
constexpr int kSlotCodepage = 80;
constexpr int kSlotSaveForMode = 81;

// Goes into slot 79 on each write by SaveDocumentTo, so the file tells which program version saved
// it last.
constexpr char kProgramVersion[] = "5.50.0.2953";

// Filter capability bits.
constexpr std::uint32_t kFilterWritesOwnFormat = 0x2;
// Tested on the read filter in LoadContent: without this bit companionA_ stays empty, and the
// later steps for that companion in DoSave and OnSaveDocument are skipped.
constexpr std::uint32_t kFilterKeepsCompanion = 0x2000;

// The export dialog's settings: the last type and folder.
constexpr int kExportSection = 748;
constexpr int kExportLastFolder = 749;
constexpr int kExportLastType = 750;
constexpr int kLinkOpenMode = 63;

// Shared by all documents: the constructor and RenewSerialNumber both take the next number from
// it. It is 16 bits wide, so after 65535 it goes on with 0 and numbers start to repeat.
std::uint16_t gDocumentCounter = 0;
// One switch for the whole run, not one per document: LoadContent and CheckWorkingDiskSpace both
// ask under it, and any answer but Yes turns both warnings off for every document.
bool gLowSpaceWarning = true;
// Replaces the system clock when set; an empty function brings std::time back.
std::function<std::time_t()> gClock;
LumenwriteDoc::MailSender gMailSender;
LumenwriteDoc::TypesetHook gTypesetHook;

DocumentHost& Host() { return *GetDocumentHost(); }

// Null while there is no host, as well as when the host has no settings. The helpers below turn
// both cases into their fallback, so callers need no test of their own.
IniDbase* Settings() { return GetDocumentHost() ? Host().Settings() : nullptr; }

// The fallback is assigned again when the lookup fails, because GetInt gets value by reference and
// might have changed it before it gave up.
int SettingInt(int section, int key, int fallback)
{
    int value = fallback;
    if (IniDbase* settings = Settings(); !settings || !settings->GetInt(section, key, value, kRead)) value = fallback;
    return value;
}

TextString SettingText(int section, int key)
{
    TextString value;
    if (IniDbase* settings = Settings()) settings->GetString(section, key, value, kRead);
    return value;
}

// Without a host the answer is an empty path, not a failure.
FileSpec Folder(int id) { return FileSpec(GetDocumentHost() ? Host().FolderPath(id) : TextString()); }

// The text goes into the last-revised slot as it is, so it follows the local time zone and the
// process's C locale at the time of the save.
TextString LocalTimeText()
{
    const std::time_t now = gClock ? gClock() : std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[128];
    // "%#c": the full date and time of the locale.
    std::strftime(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &parts);
    return TextString(text);
}


// Paths compare in the file layer's form, whatever form they came in.
bool SamePath(const TextString& a, const TextString& b) { return FileSpec(a).GetText().CompareNoCase(FileSpec(b).GetText().c_str()) == 0; }

// A null properties pointer is ignored, so callers can pass GetDocumentProperties() straight in,
// whether or not a document is loaded.
void SetSlotText(DocumentProperties* properties, int slot, const TextString& text)
{
    if (properties) properties->SetSlotData(slot, text.c_str(), text.GetLength());
}

// An unset slot and a document without properties look the same to the caller: both give an empty
// text.
TextString SlotText(DocumentProperties* properties, int slot)
{
    TextString text;
    if (properties) properties->GetSlotString(slot, text);
    return text;
}

}  // namespace

TextString DocumentTimeText() { return LocalTimeText(); }

TextString NativePath(const FileSpec& path)
{
    // A URL names no local file: made absolute it would lose its "//".
    if (path.IsUrl()) return path.GetText();
    // A path that has no native form is passed on in the file layer's own form, so callers get a
    // text in either case and need not handle a failure.
    const std::optional<std::string> native = lwp::ToNativePath(path.GetText().str());
    return native ? TextString(native->c_str()) : path.GetText();
}

// The style folder of the settings, else the program's own "styles".
class DocumentTagSettings : public IniTagSettings {
public:
    using IniTagSettings::IniTagSettings;
    // Asked anew on each call, so a change of the setting takes effect without reopening the
    // document. With neither a setting nor a host the folder stays empty.
    TextString StyleFolder() override
    {
        TextString folder = IniTagSettings::StyleFolder();
        if (folder.IsEmpty() && GetDocumentHost()) {
            folder = Host().FolderPath(kFolderProgram);
            folder.AppendText("styles/");
        }
        return folder;
    }
};

DocumentHost::~DocumentHost() = default;

namespace {}

// ---- Construction --------------------------------------------------------------------

LumenwriteDoc::LumenwriteDoc(DocumentTemplate* owner) : template_(owner), serialNumber_(++gDocumentCounter) {}

// After OnCloseDocument this is the second run of DeleteContents. It finds the pointers null and
// the paths cleared, and so deletes no file twice.
LumenwriteDoc::~LumenwriteDoc() { DeleteContents(); }

void LumenwriteDoc::RenewSerialNumber() { serialNumber_ = ++gDocumentCounter; }

void LumenwriteDoc::SetClock(std::function<std::time_t()> clock) { gClock = std::move(clock); }
void LumenwriteDoc::SetTypesetHook(TypesetHook hook) { gTypesetHook = std::move(hook); }

// ---- Open ----------------------------------------------------------------------------------

bool LumenwriteDoc::NextWorkingExtension(TextString& extension)
{
    // Counts through three-letter extensions like an odometer, the last letter fastest: empty
    // gives ".aaa", then ".aab", and ".aaz" gives ".aba". That makes 26 * 26 * 26 = 17576 names
    // before it answers false.
    if (extension.IsEmpty()) {
        extension = TextString(".aaa");
        return true;
    }
    std::string letters = extension.c_str();
    // Stops at index 1 because index 0 holds the dot.
    for (int i = static_cast<int>(letters.size()) - 1; i >= 1; --i) {
        if (letters[static_cast<size_t>(i)] != 'z') {
            ++letters[static_cast<size_t>(i)];
            extension = TextString(letters.c_str());
            return true;
        }
        // A 'z' wraps to 'a' and the carry goes on to the letter on its left, so ".azz" becomes
        // ".baa".
        letters[static_cast<size_t>(i)] = 'a';
    }
    // Reached after ".zzz". The extension is emptied again, so a caller that ignored the false
    // answer would start over at ".aaa".
    extension.Empty();
    return false;
}

// Gives the working store a name that is already held by a file on disk; the caller owns that file
// and must delete it. An empty answer means that no name could be held, and OnOpenDocument then
// refuses the document.
FileSpec LumenwriteDoc::MakeWorkingName(const FileSpec& file, const FileSpec& tempFolder)
{
    // Beside the document where its drive is fixed and its folder can be written, otherwise in the
    // temporary folder. The first way swaps the extension, so "paper.tex" gets "paper.aaa", or
    // "paper.aab" if that is taken.
    if (IsOnFixedDrive(file) && IsFolderWritable(file, false)) {
        FileSpec name = file;
        TextString extension;
        // The name is held by making its file: two programs opening one
        // document at once must not share (and delete) one working store.
        while (NextWorkingExtension(extension)) {
            name.SetExtension(extension.c_str());
            bool exists = false;
            if (ReserveNewFile(name, &exists)) return name;
            // A name that is taken leads to the next one. Any other failure ends the search at
            // once, since trying thousands more names in the same folder would not help.
            if (!exists) return FileSpec();
        }
        return FileSpec();
    }
    FileSpec name;
    if (!ReserveFreeFileName(name, tempFolder, TextString("lwzt"), TextString(".aaa"))) return FileSpec();
    return name;
}

// Reads a document in this order: take the format from the host, drop the old content, hold a
// working name, load through the read filter, then choose the filter for saving. The host's
// pending format must be set before the call, since the filter and the real path come from it.
bool LumenwriteDoc::OnOpenDocument(const TextString& requested)
{
    format_ = Host().PendingFormat();
    FileSpec filterPath = Folder(kFolderFilters);
    filterPath.AppendPath(FileSpec(format_.readFilter));
    // Without a read filter nothing can load the file, and the refusal comes before DeleteContents
    // drops anything.
    if (format_.readFilter.IsEmpty()) return false;
    FilterLibrary filter(filterPath);
    TextString path = requested;
    // With this flag the format's own path is opened in place of the requested one, as for a
    // document that was read out of a wrapped file.
    if (format_.flags & DocumentFormat::kOpenOwnPath) path = format_.path.GetText();
    if (format_.path.IsEmpty()) format_.path = FileSpec(path);
    // Must come before the new working name is stored: DeleteContents deletes the file of
    // workingPath_, so with the order reversed it would remove the name just held.
    DeleteContents();
    const FileSpec working = MakeWorkingName(FileSpec(path), Folder(kFolderTemporary));
    if (working.IsEmpty()) return false;
    workingPath_ = working;
    // The text may come from another file than the one the document is named after. The working
    // name above is still made from path, not from this source.
    const FileSpec source = format_.externalPath.IsEmpty() ? FileSpec(path) : format_.externalPath;
    // An empty file is the start of a document, not a broken one: it opens
    // as an empty document that is saved under the file's name.
    FileSpec emptyStart;
    // The temporary name is reserved last in the chain, so that no file is made for a URL, a
    // folder or a file that has content.
    if (!source.IsUrl() && FileExists(source) && !IsDirectory(source) && GetFileSizeOf(source) == 0 &&
        ReserveFreeFileName(emptyStart, Folder(kFolderTemporary), TextString("lwzt"), TextString(".tex"))) {
        std::FILE* start = std::fopen(NativePath(emptyStart).c_str(), "wb");
        const bool written = start && std::fputs("\\documentclass{article}\n\\begin{document}\n\n\\end{document}\n", start) >= 0;
        // The close is checked too, because buffered text may reach the disk only then and fail
        // there. If the start text cannot be written, emptyStart is cleared and the empty file
        // itself is given to the filter.
        if ((start && std::fclose(start) != 0) || !written) {
            DeletePath(emptyStart);
            emptyStart.Clear();
        }
    }
    const bool loaded = LoadContent(emptyStart.IsEmpty() ? source : emptyStart, working, filter);
    if (!emptyStart.IsEmpty()) {
        DeletePath(emptyStart);
        // The companions belong beside the file, not beside the start text.
        if (!companionA_.IsEmpty()) {
            companionA_ = source;
            companionA_.SetExtensionText(GetResText(kCompanionAExtension));
        }
        companionB_ = source;
        companionB_.SetExtensionText(GetResText(kCompanionBExtension));
    }
    if (!loaded) {
        // The name held for the working store goes with the refused open.
        DeletePath(working);
        // Cleared so that a later DeleteContents does not delete a file of this name that another
        // document has taken in the meantime.
        workingPath_.Clear();
        return false;
    }
    // Has to follow the load: the choice depends on the slots and flags of the document just read.
    ChooseSaveFilter(filter);
    if (IsReadOnly()) Host().CloseLeastRecentDocuments();
    isUntitled_ = false;
    // The time of the file the disk check watches: the document's own name
    // (a wrapped document's, not that of the main document read from it).
    if (!(format_.flags & DocumentFormat::kOpenOwnPath)) fileTime = GetFileModTime(FileSpec(path));
    return true;
}

// Builds the objects of an open document, each before those that are given a pointer to it:
// request adapter, tag settings, tag store, document file. On failure the document file, tag store
// and adapter are dropped in reverse order and the working file is deleted.
bool LumenwriteDoc::LoadContent(const FileSpec& source, const FileSpec& working, FilterLibrary& filter)
{
    // Free space: four times the source's size is what the store takes.
    const std::uint32_t freeKb = GetFreeDiskSpaceKB(working);
    const FileSpec root = working.GetRoot();
    // A fixed floor of 100 KB, whatever the size of the document; the check below measures against
    // the document itself.
    if (gLowSpaceWarning && freeKb < 100) {
        gLowSpaceWarning = ShowAlert(AlertWarnYesNo, alertid::kLowSpace, root.DisplayText().c_str(), freeKb) == AlertAnswer::kYes;
    }
    if (!source.IsUrl() && FileExists(source)) {
        const std::int32_t size = GetFileSizeOf(source);
        // A negative size skips the space check rather than refusing the document.
        if (size >= 0) {
            // Whole kilobytes times four, but at least 16: a file of 102400 bytes needs 400 KB,
            // while one of 3000 bytes gives 2 * 4 = 8 and is raised to 16.
            std::uint32_t needed = static_cast<std::uint32_t>(size / 1024) * 4;
            if (needed < 16) needed = 16;
            if (freeKb < needed) {
                TextString drive = root.GetText();
                // "C:/" is shown as "C:", while a root that is just "/" keeps its only character.
                if (drive.GetLength() > 1 && drive[drive.GetLength() - 1] == '/') drive = drive.Left(drive.GetLength() - 1);
                // Only No refuses the document. The return comes before the wait cursor and the
                // members are touched, so there is nothing to undo here.
                if (ShowAlert(AlertWarnYesNo, alertid::kTooLittleSpace, drive.c_str(), freeKb, needed) == AlertAnswer::kNo) return false;
            }
        }
    }
    modified_ = false;
    // Matched by the call near the end. No return may be put between the two, or the wait cursor
    // would stay nested.
    Host().NestWaitCursor(true);
    workingPath_ = working;
    requestAdapter_ = std::make_unique<RequestAdapter>(*this);
    // The number ties the document to the engine's names. DeleteContents hands it back through
    // ForgetDocument, because the host may give it to another document later.
    requestAdapter_->SetDocumentNumber(static_cast<std::uint16_t>(Host().FreeDocumentNumber(this)));
    Host().SetStatusText(GetResText(kLoadingStatus));
    if (IniDbase* settings = Settings()) tagSettings_ = std::make_unique<DocumentTagSettings>(*settings);
    // The tag store gets a plain pointer to tagSettings_, which is null without settings. The
    // settings object must therefore outlive the store, and DeleteContents resets them in that
    // order.
    tagStore_ = std::make_unique<TagPropertyStore>(TagStoreServices{tagSettings_.get(), Host().FunctionKeys()});
    // The working store's name is held by its (empty) file until the store
    // is made in it; a store left there by an earlier run holds nothing of
    // this document.
    if (!EmptyExistingFile(working)) ReserveNewFile(working);
    // Companions are local files beside the source, so a document read from a URL has none.
    if (source.IsUrl()) {
        companionA_.Clear();
        companionB_.Clear();
    } else {
        companionA_.Clear();
        // Companion A depends on the filter's capability bit, while companion B below is named for
        // each local source.
        if (filter.IsLoaded() && (filter.Data() & kFilterKeepsCompanion)) {
            companionA_ = source;
            companionA_.SetExtensionText(GetResText(kCompanionAExtension));
        }
        companionB_ = source;
        companionB_.SetExtensionText(GetResText(kCompanionBExtension));
    }
    // Holds a plain pointer to the request adapter, so the adapter may not be reset while this
    // object lives.
    documentFile_ = std::make_unique<DocumentFileObject>(Host().Pages(), Host().SharedStore(), false, requestAdapter_.get());
    documentFile_->SetSettings(Settings());
    // The part is opened only after the file was loaded; either failure counts as a refused
    // document.
    const bool loaded = documentFile_->Load(working, companionA_, companionB_, source, &filter, tagStore_.get()) &&
                        documentFile_->OpenPart(Identity(), tagStore_.get(), static_cast<std::uint32_t>(kind_));
    // Marks set during loading are not edits of the user. Left in place, they would make
    // IsModified answer true and closing an untouched document would ask for a save.
    if (loaded) documentFile_->ResetModified(Identity());
    // Only part of the file could be read: saving that part under the
    // file's name would lose the rest, so Save asks for another name.
    readInPart_ = loaded && documentFile_->ReadInPart();
    if (!loaded) {
        // The document file goes first because it was given pointers to the tag store and the
        // adapter.
        documentFile_.reset();
        tagStore_.reset();
        requestAdapter_.reset();
        // Nothing of a refused document stays behind.
        DeletePath(working);
    }
    Host().SetStatusText(TextString());
    Host().NestWaitCursor(false);
    return loaded;
}

// Settles which filter Save will use. The document's own output filter comes first, if the setting
// allows it; then the read filter or the default native one, if the read filter can write its
// format; else none, and then CanSave answers false.
void LumenwriteDoc::ChooseSaveFilter(FilterLibrary& filter)
{
    const TextString output = SlotText(GetDocumentProperties(), kSlotOutputFilter);
    if (SettingInt(737, 742, 0) != 0 && !output.IsEmpty()) {
        FileSpec file = Folder(kFolderFilters);
        file.AppendPath(FileSpec(output));
        // The slot comes from the document and may name a filter that is not installed here; in
        // that case the choice goes on as if the slot were empty.
        if (FileExists(file)) {
            format_.saveFilter = output;
            return;
        }
    }
    if (filter.IsLoaded() && (filter.Data() & kFilterWritesOwnFormat)) {
        format_.saveFilter = format_.readFilter;
        if (IsStandardClassDocument()) return;
        FileTypeList* types = Host().SaveTypes();
        // Field 2 of a file type is its filter's name, the same field that DoSave reads back after
        // the dialog.
        const FileType* entry = types && !format_.saveFilter.IsEmpty() ? types->FindEntry(format_.saveFilter, 2, -1) : nullptr;
        TextString kinds;
        if (entry) entry->GetField(3, kinds);
        // The read filter is kept only if the save types list it without an 'S' in field 3. One
        // that is not listed, or is listed with the 'S', gives way to the default native filter.
        if (!entry || kinds.Find('S') >= 0) format_.saveFilter = GetResText(stringid::kDefaultNativeFilter);
        return;
    }
    // Left empty on purpose: SaveModified and OnFileSave take an empty save filter as the sign to
    // open the Save As dialog.
    format_.saveFilter.Empty();
}

bool LumenwriteDoc::IsStandardClassDocument() const
{
    if (!(GetDocumentFlags() & kFlagClassLine)) return false;
    // The class line of slot 3 names the class; the style editor's own
    // base class makes no standard document.
    const std::string line = SlotText(GetDocumentProperties(), 3).c_str();
    // Only the first 256 characters of the class line are searched. An empty line counts as
    // standard, as long as the class-line flag is set.
    return line.substr(0, 256).find("stylesmithbase") == std::string::npos;
}

bool LumenwriteDoc::UsesHyperlinks() const
{
    if (!(GetDocumentFlags() & kFlagClassLine)) return false;
    DocumentProperties* properties = GetDocumentProperties();
    const DocumentClassSpec* spec = properties ? properties->ClassSpec() : nullptr;
    return spec && spec->HasHyperref();
}

// Stores the name and derives from it the recent-files entry, the folder state and the title. The
// title is taken from the stored title slot, else from the chain of LaTeX parents, else from the
// file name or the full path, as setting 706/715 says.
void LumenwriteDoc::SetPathName(const TextString& path, bool addToRecentList)
{
    pathName_ = path;
    // The format's path wins over the one passed in, so a document is named after the file the
    // user knows and not after the one it was read from.
    if (!format_.path.IsEmpty() && !SamePath(format_.path.GetText(), pathName_)) pathName_ = NativePath(format_.path);
    if (addToRecentList && GetDocumentHost()) Host().AddToRecentFiles(pathName_);
    // An untitled document has no folder to write to and keeps the title it has.
    if (isUntitled_) {
        folderWritable_ = false;
        return;
    }
    // Remembered here for IsCommandEnabled, which offers the compile commands only while the
    // folder can be written.
    folderWritable_ = IsFolderWritable(format_.path, true);
    const bool fullPath = SettingInt(706, 715, 0) != 0;
    const TextString name = GetDocumentPath(true);
    // GetDocumentPath gives no name for a kind_ other than 0, so such a document keeps its title
    // too.
    if (name.IsEmpty()) return;
    const TextString stored = SlotText(GetDocumentProperties(), kSlotTitle);
    if (!stored.IsEmpty()) {
        SetTitle(stored);
    } else if (GetDocumentFlags() & kFlagLatexParent) {
        // The chain of LaTeX parents in front of the name.
        FileSpec top(format_.path);
        // Works on a copy, because WalkLatexParents moves its argument up to the topmost parent.
        // For chap.tex with the parents book and part the walk gives "book,part,", and the title
        // becomes "book,part,chap.tex".
        TextString text = WalkLatexParents(top);
        text.Append(name);
        const int comma = text.Find(',');
        if (fullPath && comma >= 0) {
            TextString full = pathName_;
            full.Append(text.Mid(comma));
            text = full;
        }
        SetTitle(text);
    } else {
        SetTitle(fullPath ? pathName_ : name);
    }
}

// Also decides file names: an untitled document is proposed under its title in the Save As dialog,
// and the dump after a failure uses it when no path is given.
void LumenwriteDoc::SetTitle(const TextString& title)
{
    title_ = title;
    for (LumenwriteView* view : views_) view->OnTitleChanged();
}

// An untitled document answers with its template's document name for both forms, so the result
// need not be a path at all.
TextString LumenwriteDoc::GetDocumentPath(bool nameOnly) const
{
    if (isUntitled_) return template_ ? template_->DocName() : TextString();
    if (nameOnly) return kind_ == 0 ? FileSpec(pathName_).GetFileName(false).GetText() : TextString();
    return pathName_;
}

int LumenwriteDoc::DocumentNumber() const { return requestAdapter_ ? requestAdapter_->DocumentNumber() : 0; }

// Closes the frames, frees the content and lets the template delete the object. Callers must not
// touch the document afterwards; ExecuteRequest and the close command return at once for that
// reason.
void LumenwriteDoc::OnCloseDocument()
{
    // Telling the host or closing a frame can lead back into this method. The flag stays set, so
    // the second call does nothing and the object is not taken down twice.
    if (closing_) return;
    closing_ = true;
    if (GetDocumentHost()) Host().DocumentClosing(this);
    // The views let go of the content before it goes.
    std::vector<LumenwriteView*> views = views_;
    // Walks a copy of the list, because a view that closes may call RemoveView and erase itself
    // from views_ in the middle of the loop.
    for (LumenwriteView* view : views) view->CloseFrame();
    views_.clear();
    DeleteContents();
    if (template_) template_->RemoveDocument(this);  // deletes this
}

// Gives back what a load made and leaves the object ready for the next one. OnOpenDocument,
// OnCloseDocument and the destructor call it, and a repeated call finds nothing left to do.
void LumenwriteDoc::DeleteContents()
{
    // Only a document of kind 0 releases the store, its files and the engine's names here; other
    // kinds drop just the page setup and the tag records.
    if (kind_ == 0) {
        // The engine forgets the closed document's names: a document opened
        // later may be given the same number.
        if (requestAdapter_ && requestAdapter_->DocumentNumber() != 0)
            EngineManager::Instance().ForgetDocument(requestAdapter_->DocumentNumber());
        // The document is released while the tag store and adapter still exist. After that the
        // order is users before what they use: document file, tag store, tag settings, adapter.
        if (documentFile_) documentFile_->ReleaseDocument(Identity(), 0);
        documentFile_.reset();
        tagStore_.reset();
        tagSettings_.reset();
        requestAdapter_.reset();
        // Deleted after the document file is gone, since that object works in this store while it
        // lives.
        if (!workingPath_.IsEmpty()) DeletePath(workingPath_);
        workingPath_.Clear();
        // Companion B lives only as long as the document is open, so companionB_ must not be
        // pointed at a file that has to stay. Companion A is left on disk here.
        if (!companionB_.IsEmpty()) DeletePath(companionB_);
        companionB_.Clear();
        // The shell's copy and whatever the filter wrote beside it.
        if (!shellCopyPath_.IsEmpty()) DeleteFileFamily(shellCopyPath_);
        shellCopyPath_.Clear();
    }
    pageSetup_.reset();
    for (auto& record : tagAppearanceList_) record.reset();
    tagAppearanceList_.clear();
}

// ---- State -----------------------------------------------------------------------------------

DocumentProperties* LumenwriteDoc::GetDocumentProperties() const { return documentFile_ ? documentFile_->GetProperties() : nullptr; }

// Without a loaded document the answer is 0, so each flag test in this class then reads as not
// set.
std::uint32_t LumenwriteDoc::GetDocumentFlags() const
{
    DocumentProperties* properties = GetDocumentProperties();
    return properties ? properties->Flags() : 0;
}

bool LumenwriteDoc::IsModified()
{
    // The document file's answer is kept in modified_, so the state stays true until it is cleared
    // on purpose. Clearing modified_ alone is not enough while the document file still reports
    // changes; ExportWithFilter clears both.
    if (documentFile_ && documentFile_->IsModified(Identity())) modified_ = true;
    return modified_;
}

bool LumenwriteDoc::IsReadOnly() { return documentFile_ && documentFile_->IsReadOnly(); }

void LumenwriteDoc::AddView(LumenwriteView* view) { views_.push_back(view); }

void LumenwriteDoc::RemoveView(LumenwriteView* view)
{
    // Removes the first match and ignores a view that is not in the list.
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (*it == view) {
            views_.erase(it);
            break;
        }
    }
}

// Null while no document is loaded.
DocumentCommandTarget* LumenwriteDoc::CommandTarget() { return requestAdapter_.get(); }

bool LumenwriteDoc::ApplyPartRequest(int code, std::uint32_t& flags)
{
    if (!documentFile_) return false;
    std::uint32_t changes = 0;
    // The changes are collected apart from the caller's flags, so that flags set by an earlier
    // call do not cause a redraw.
    const bool done = documentFile_->ApplyForDocument(Identity(), code, changes);
    if (done && changes != 0)
        for (LumenwriteView* view : views_) view->Redraw();
    // Added to what the caller already has, not put in its place, so that one variable can gather
    // several requests.
    flags |= changes;
    return done;
}

TagProperties* LumenwriteDoc::GetTagProperties() { return tagStore_.get(); }

// Serves immediate requests only. True means that the request belongs to the document, not that it
// succeeded: a save the user cancels answers true as well.
bool LumenwriteDoc::ExecuteRequest(int mode, EngineRequest& request)
{
    if (mode != kImmediate) return false;
    switch (request.Code()) {
    // The document may be deleted by this call, so the return right after it touches no member.
    case req::ReqCloseDocument: OnCloseDocument(); return true;
    case req::ReqSaveDocument: OnCommand(viewcmd::kFileSave); return true;
    case req::ReqPrintDocument:
        // Printing belongs to the editing view; a document that is never
        // saved or exported is not printed either.
        return true;
    default: return false;
    }
}

// ---- Saving ------------------------------------------------------------------------------------

bool LumenwriteDoc::BackupPreference() { return SettingInt(629, 632, 1) != 0; }

// Finds the filter for a save even when none was chosen: the type named by setting 737/740, looked
// up by its description, else the default native filter. format_.saveFilter itself stays empty, so
// the next save still asks.
TextString LumenwriteDoc::SaveFilterPath()
{
    TextString name = format_.saveFilter;
    if (name.IsEmpty()) {
        const TextString wanted = SettingText(737, 740);
        FileTypeList* types = Host().SaveTypes();
        const FileType* entry = types && !wanted.IsEmpty() ? types->FindEntry(wanted, 1, -1) : nullptr;
        if (entry) entry->GetField(2, name);
        if (name.IsEmpty()) name = GetResText(stringid::kDefaultNativeFilter);
    }
    FileSpec path = Folder(kFolderFilters);
    path.AppendPath(FileSpec(name));
    return path.GetText();
}

bool LumenwriteDoc::SaveContent(const FileSpec& target, int saveType)
{
    if (!documentFile_) return false;
    (void)target;
    (void)saveType;
    // The document file writes the open paragraphs from their edit contexts
    // and keeps its working store itself; nothing is moved here.
    return true;
}

// Writes the content to one file. OnSaveDocument, SaveOverReadOnly, OnFileSave, SaveIfPossible and
// the dump in DoSave end here. It neither asks about a read-only target nor changes the document's
// name; callers settle both.
bool LumenwriteDoc::SaveDocumentTo(const FileSpec& target, bool backup, int saveType)
{
    if (kind_ != 0 || !documentFile_) return false;
    if (!SaveContent(target, saveType)) return false;
    DocumentProperties* properties = GetDocumentProperties();
    // Date and version are set before the write so that they are part of the file being written.
    SetSlotText(properties, kSlotLastRevised, LocalTimeText());
    SetSlotText(properties, kSlotVersion, TextString(kProgramVersion));
    // Graphics of the document are prepared for the save.
    const bool readOnlyTarget = !FileExists(target) || !TestFileAttributes(target, 2);
    // readOnlyTarget is also true for a target that does not exist yet, so a new file gets the
    // same second argument as a protected one.
    documentFile_->PrepareGraphicsSave(saveType == kSaveQuiet ? 4 : 1, readOnlyTarget ? 4 : 0);
    std::uint32_t flags = backup ? DocumentFileObject::kSaveKeepBackup : 0;
    const TextString saveFor = SlotText(properties, kSlotSaveForMode);
    // The slot holds a decimal text of which bit 2 counts: "2" and "3" set the flag, "1" and "4"
    // do not.
    if (!saveFor.IsEmpty() && (TextToInt(saveFor.c_str()) & 2)) flags |= DocumentFileObject::kSaveForPdf;
    TextString codePage = SlotText(properties, kSlotCodepage);
    codePage.Trim();
    // A negative number is raised to 0 before the cast; otherwise "-5" would turn into 4294967291.
    // An empty slot means no code page and raises no notice.
    if (!codePage.IsEmpty() && !IsValidCodePageId(static_cast<unsigned>(std::max(0, TextToInt(codePage.c_str()))))) {
        // Told unless the author switched the notice off; the file is
        // written all the same, without the code page.
        ShowViewNotice(1, GetResText(kBadCodePageCaption).c_str(), FormatResText(kBadCodePage, codePage.c_str()).c_str(), Settings(),
                       setting::kCodePages, setting::kCodePagesNoticeDocument, DialogParent());
        // Nor does the document's information keep it.
        codePage.Empty();
        // Emptied in the slot as well, so the next save does not raise the same notice again.
        SetSlotText(properties, kSlotCodepage, codePage);
    }
    int result = 0;
    Host().NestWaitCursor(true);
    const bool saved = documentFile_->Save(target, companionA_, companionB_, FileSpec(SaveFilterPath()), flags,
                                           DocumentFileObject::kSaveAlways, &result, codePage);
    Host().NestWaitCursor(false);
    if (saved && properties) {
        // Save reports through the bits of result; this one is kept as a document flag.
        if (result & 0x200) properties->SetFlags(properties->Flags() | kFlagSaveReported);
        // Taken from the file just written, so that the disk check does not see the program's own
        // save as a change from outside.
        fileTime = GetFileModTime(target);
    }
    // A failed save leaves the document marked as changed even if it was not before, so closing it
    // asks again.
    modified_ = !saved;
    return saved;
}

// Saves to a path, or under the present name for null, and picks the way by the state of the
// target: write it, refuse it because of its folder, or ask what to do with a read-only file. On
// success under a real name the document takes that name over.
bool LumenwriteDoc::OnSaveDocument(const TextString* path)
{
    const TextString old = pathName_;
    // A ".tmp" target gets the content but not the document: name, title and untitled state stay
    // as they are. A null path also leaves this false, since the name does not change.
    const bool named = path != nullptr && FileSpec(*path).GetExtension().GetText().CompareNoCase(".tmp") != 0;
    const TextString target = path ? *path : pathName_;
    const bool changed = old.IsEmpty() || !SamePath(old, target);
    // The graphics follow the new name before the write, because the file is to refer to them
    // under that name. If the save fails, the old name is set again below.
    if (changed && documentFile_) documentFile_->SetGraphicsName(target, isUntitled_ || !named, false);
    if (DocumentProperties* properties = GetDocumentProperties()) {
        const std::uint32_t before = properties->Flags();
        const std::uint32_t after = readOnlyMode_ ? (before | kFlagSavedReadOnly) : (before & ~kFlagSavedReadOnly);
        if (after != before) {
            properties->SetFlags(after);
            // A changed flag alone would not count as an edit, so the element is marked to have it
            // written.
            documentFile_->MarkModifiedElement(0);
        }
    }
    const FileSpec file(target);
    bool saved = false;
    // A file that does not exist yet is tried without a test of its folder; the write itself then
    // tells whether it works.
    if (!FileExists(file) || (TestFileAttributes(file, 2) && IsFolderWritable(file, true))) {
        saved = SaveDocumentTo(file, BackupPreference(), changed ? kSaveNewName : kSaveSameName);
    } else if (!IsFolderWritable(file, true)) {
        ShowAlert(AlertInfo, alertid::kSaveFolderNotWritable, target.c_str());
        return false;
    } else {
        saved = SaveAfterReadOnlyChoice(file, changed ? kSaveNewName : kSaveSameName);
    }
    if (saved && named) {
        isUntitled_ = false;
        SetPathName(target, GetDocumentHost() && Host().ShouldRecordFile(target));
        // Read from the disk after the save, because the answer to the read-only question may have
        // left the file either way.
        if (documentFile_) documentFile_->SetReadOnly(!TestFileAttributes(file, 2) || !IsFolderWritable(file, true));
    } else if (!saved && changed && documentFile_ && !old.IsEmpty()) {
        documentFile_->SetGraphicsName(old, false, false);
    }
    if (saved && !companionA_.IsEmpty() && FileExists(companionA_)) {
        if (!(GetDocumentFlags() & kFlagKeepCompanion)) {
            // Made writable first, so that a read-only companion does not stop the deletion.
            SetFileWritable(companionA_, kAccessWrite);
            DeletePath(companionA_);
        }
    }
    return saved;
}

// Prefers the view the user is working in, even if it shows another document, so that a dialog
// opens over the active window. Null is possible and gives a dialog without a parent.
QWidget* LumenwriteDoc::DialogParent()
{
    LumenwriteView* active = GetDocumentHost() ? Host().ActiveView() : nullptr;
    if (active) return active;
    return views_.empty() ? nullptr : views_.front();
}

// Answers -1 for Cancel, 0 to keep the file read-only and 1 to make it writable;
// SaveAfterReadOnlyChoice relies on these three values.
int LumenwriteDoc::AskReadOnlyChoice()
{
    CChoiceDlg choice(DialogParent());
    if (RunViewModal(choice) != QDialog::Accepted) return -1;
    return choice.Answer() == 0 ? 0 : 1;
}

bool LumenwriteDoc::SaveAfterReadOnlyChoice(const FileSpec& target, int saveType)
{
    // The choice of the read-only file: keep it read-only (the first
    // choice), make it writable, or leave it (Cancel).
    const int choice = AskReadOnlyChoice();
    if (choice < 0) return false;
    return SaveOverReadOnly(target, saveType, choice == 0);
}

// Lifts the protection for the time of the write. It is put back if the user wanted to keep it or
// if the save failed, so a failed save does not leave the file unprotected.
bool LumenwriteDoc::SaveOverReadOnly(const FileSpec& target, int saveType, bool keepReadOnly)
{
    const std::int16_t before = readOnlyMode_;
    // Set before the save and put back from before on failure, because OnSaveDocument derives the
    // saved-read-only flag from it.
    readOnlyMode_ = keepReadOnly ? 2 : 0;
    SetFileWritable(target, kAccessWrite);
    if (!keepReadOnly) {
        // Cleared before the write, so that the file now made writable does not still carry the
        // mark.
        if (DocumentProperties* properties = GetDocumentProperties()) properties->SetFlags(properties->Flags() & ~kFlagSavedReadOnly);
    }
    const bool saved = SaveDocumentTo(target, BackupPreference(), saveType);
    if (saved && keepReadOnly) SetFileWritable(target, 0);
    // The document is read-only exactly when its file stays so.
    if (saved) documentFile_->SetReadOnly(keepReadOnly);
    if (!saved) {
        readOnlyMode_ = before;
        SetFileWritable(target, 0);
    }
    return saved;
}

int LumenwriteDoc::SaveAsDialogMode() const
{
    // A document typeset through its LaTeX parent is written in the
    // parent's encoding, and one that loads inputenc names its encoding
    // itself: the list is shown greyed (the second has no code page at all).
    if (GetDocumentFlags() & kFlagLatexParent) return 1;
    const DocumentProperties* properties = GetDocumentProperties();
    const DocumentClassSpec* spec = properties ? properties->ClassSpec() : nullptr;
    if (spec && spec->Text(5).FindText("{inputenc}") >= 0) return 3;
    return 0;
}

// With a path it saves there without a dialog; with null it asks for a name first. A cancelled or
// failed save puts the format back as it was, and false tells SaveModified to keep the document
// open.
bool LumenwriteDoc::DoSave(const TextString* path)
{
    // Answers true although nothing is written: a document that is not to be saved must not hold
    // up closing.
    if (GetDocumentFlags() & kFlagNeverSaved) return true;
    const DocumentFormat kept = format_;
    const FileSpec keptA = companionA_, keptB = companionB_;
    TextString target;
    if (Host().Crashed()) {
        // After an unhandled failure the content may be damaged: it never
        // replaces the file, it goes beside it (or under the title in the
        // last used folder) as ".dmp", without a dialog.
        FileSpec dump;
        // "paper.tex" is dumped as "paper.dmp" beside it. The document's own name does not change,
        // since SaveDocumentTo is called directly.
        if (path) {
            dump = FileSpec(*path);
        } else {
            dump = FileSpec(SettingText(737, 738));
            dump.AddTrailingSeparator();
            dump.AppendPath(FileSpec(title_));
        }
        dump.SetExtension(".dmp");
        const bool saved = SaveDocumentTo(dump, false, kSaveNewName);
        format_ = kept;
        return saved;
    }
    if (path) {
        target = *path;
        // A document unwrapped from a wrapped file, saved under its name.
        if (!format_.saveFilter.IsEmpty() && !format_.externalPath.IsEmpty() && IsWrappedName(FileSpec(target)))
            return SaveAndWrap(FileSpec(target), format_.externalPath);
    } else {
        FileTypeList* types = Host().SaveTypes();
        if (!types) return false;
        int typeIndex = 0;
        // Passed to the dialog as the preselected type and read back afterwards as the chosen one.
        if (const FileType* entry = types->FindEntry(format_.saveFilter, 2, -1)) typeIndex = entry->Id();
        TextString proposed;
        if (!isUntitled_ && readInPart_) {
            // Beside the file, never the file itself.
            FileSpec beside(pathName_);
            const TextString extension = beside.GetExtension().GetText();
            TextString stem = beside.GetText();
            // The extension text includes its dot, so "/d/paper.tex" loses four characters and the
            // proposal becomes "/d/paper-part.tex".
            stem = stem.Left(stem.GetLength() - extension.GetLength());
            stem.Append("-part");
            stem.Append(extension);
            proposed = stem;
        } else if (!isUntitled_) {
            proposed = pathName_;
        } else {
            // An untitled document is proposed under its title in the last used folder, else in
            // the documents folder.
            FileSpec folder(SettingText(737, 738));
            if (folder.IsEmpty()) folder = Folder(kFolderDocuments);
            folder.AppendPath(FileSpec(title_));
            proposed = folder.GetText();
        }
        bool readOnly = false;
        // Tells the idle file check to leave the document alone while the dialog is open.
        inSaveDialog_ = true;
        const bool chosen = Host().AskSaveAsPath(*this, proposed, *types, typeIndex, target, readOnly, SaveAsDialogMode());
        inSaveDialog_ = false;
        if (!chosen || target.IsEmpty()) {
            format_ = kept;
            return false;
        }
        // The user can still pick the original file in the dialog. For a document read in part
        // that is refused here, as it would replace the whole file with the part.
        if (readInPart_ && !isUntitled_ && SamePath(pathName_, target)) {
            ShowAlert(AlertWarning, alertid::kReadInPartTarget, NativePath(FileSpec(target)).c_str());
            format_ = kept;
            return false;
        }
        const bool wrap = IsWrappedName(FileSpec(target));
        if (wrap && IsStandardClassDocument() && !format_.saveFilter.IsEmpty()) {
            // The document keeps its own filter inside the wrapped file.
            format_.readFilter = format_.saveFilter;
        } else if (const FileType* entry = types->EntryById(typeIndex)) {
            TextString filter, fourth;
            entry->GetField(2, filter);
            entry->GetField(4, fourth);
            format_.saveFilter = filter;
            format_.readFilter = filter;
            format_.fourth = fourth;
            // Kept in the document itself, where ChooseSaveFilter can find it at the next open.
            SetSlotText(GetDocumentProperties(), kSlotOutputFilter, filter);
        }
        // From here format_ describes the target instead of the file that was opened. The saved
        // copy in kept is the way back if the save fails.
        format_.path = FileSpec(target);
        format_.externalPath.Clear();
        format_.flags = DocumentFormat::kChosenInSaveAs;
        readOnlyMode_ = readOnly ? 2 : 0;
        if (wrap) return SaveAsWrapped(FileSpec(target), kept);
        // Companion B is named after the document's file, so the old one goes and the new name is
        // set before the write, which passes it to the document file.
        if (!companionB_.IsEmpty()) DeletePath(companionB_);
        companionB_ = FileSpec(target);
        companionB_.SetExtensionText(GetResText(kCompanionBExtension));
        // An empty companionA_ means that the read filter keeps none, and it must stay empty.
        if (!companionA_.IsEmpty()) {
            companionA_ = FileSpec(target);
            companionA_.SetExtensionText(GetResText(kCompanionAExtension));
        }
        // A stored title belongs to the old file. Under a new name it is dropped so that
        // SetPathName shows the new one; saving over the same file keeps it.
        if (!pathName_.IsEmpty() && !SamePath(pathName_, target)) SetSlotText(GetDocumentProperties(), kSlotTitle, TextString());
    }
    // Noted before the write: a failed save removes the file it may have begun, but a file that
    // was there before is not deleted.
    const bool existed = FileExists(FileSpec(target));
    if (!OnSaveDocument(&target)) {
        if (!existed) DeletePath(FileSpec(target));
        format_ = kept;
        companionA_ = keptA;
        companionB_ = keptB;
        return false;
    }
    const bool record = Host().ShouldRecordFile(target);
    SetPathName(target, record);
    openMark_ = false;
    isTemporaryCopy_ = false;
    // The file under the new name holds all that the document holds, so from now on Save may write
    // to it without asking.
    readInPart_ = false;
    if (record && Settings())
        Settings()->WriteString(setting::kInsertFileType, setting::kInsertFileTypeSaveFolder, NativePath(format_.path.GetDirectory()),
                                kWrite);
    return true;
}

// Answers whether closing may go on: true when there is nothing to save, the user said No or the
// save worked; false on Cancel or a failed save.
bool LumenwriteDoc::SaveModified()
{
    // A read-only document is asked about too once it was changed: closing
    // it must not drop the edits without a word.
    if ((GetDocumentFlags() & kFlagNeverSaved) || (kind_ & kKindNoPrompt) || !documentFile_) return true;
    // The document is saved, but its LaTeX file lags behind, because it is written only on
    // request.
    const bool latexOnRequest = (GetDocumentFlags() & kFlagLatexOnRequest) != 0 && !documentFile_->InSync();
    const bool modified = IsModified();
    if (!modified && !latexOnRequest) return true;
    const TextString name = format_.path.IsEmpty() || isUntitled_ ? title_ : NativePath(format_.path);
    // 0 asks the user, 1 saves everything, 2 saves only documents that have a file and lets
    // untitled ones go without a question; any other value saves nothing and lets closing go on.
    const int mode = Host().SavingAllMode();
    bool save = false;
    if (mode == 1) {
        save = true;
    } else if (mode == 2) {
        save = !isUntitled_;
        if (!save) return true;
    } else if (mode != 0) {
        return true;
    } else if (!isUntitled_ && latexOnRequest && !modified) {
        // The content itself is unchanged, so Yes only rewrites the LaTeX file, and either answer
        // lets closing go on.
        if (ShowAlert(AlertAskYesNo, alertid::kLatexOnRequestQuestion, "Lumenwrite") == AlertAnswer::kYes)
            documentFile_->RewriteDocumentFile(format_.path, companionA_, FileSpec(SaveFilterPath()), TextString());
        return true;
    } else if (!isUntitled_ && latexOnRequest) {
        // Changed, and its LaTeX file is written only on request: the save
        // prompt offers to write it too.
        CSavePromptDlg prompt(DialogParent(), name.c_str(), false);
        const int answer = RunViewModal(prompt);
        if (answer == CSavePromptDlg::kNo) return true;
        // Anything but Yes or No counts as Cancel and keeps the document open.
        if (answer != CSavePromptDlg::kYes) return false;
        const TextString path = NativePath(format_.path);
        const bool saved = format_.saveFilter.IsEmpty() || readInPart_ ? DoSave(nullptr) : DoSave(&path);
        // Only after a successful save, and with format_.path read anew, because the save may have
        // asked for another name.
        if (saved && prompt.Checked())
            documentFile_->RewriteDocumentFile(format_.path, companionA_, FileSpec(SaveFilterPath()), TextString());
        return saved;
    } else {
        const int answer = ShowAlert(AlertYesNoCancel, alertid::kSaveQuestion, name.c_str());
        if (answer == AlertAnswer::kNo) return true;
        if (answer != AlertAnswer::kYes) return false;
        save = true;
    }
    if (!save) return true;
    // Without a filter, without a name or with only part of the file read, there is no target to
    // write to directly, so the dialog must supply one.
    if (format_.saveFilter.IsEmpty() || isUntitled_ || readInPart_) return DoSave(nullptr);
    const TextString path = NativePath(format_.path);
    return DoSave(&path);
}

// Writes the document in another format without changing its name or its content. The export runs
// on a temporary copy of the store; afterwards the chosen type and folder are remembered for the
// next export.
bool LumenwriteDoc::ExportWithFilter()
{
    if (!documentFile_ || (GetDocumentFlags() & kFlagNeverSaved)) return false;
    FileTypeList* types = Host().ExportTypes(GetDocumentFlags());
    if (!types) return false;
    // The last export type (setting 748/750) is preselected, else the type
    // of the document's own filter.
    int typeIndex = -1;
    const TextString lastType = SettingText(kExportSection, kExportLastType);
    // The last type is remembered by its extension, field 5, and the document's own filter is
    // looked up by field 2. If neither is listed, typeIndex stays -1 and nothing is preselected.
    const FileType* preselected = lastType.IsEmpty() ? nullptr : types->FindEntry(lastType, 5, -1);
    if (!preselected) preselected = types->FindEntry(format_.saveFilter, 2, -1);
    if (preselected) typeIndex = preselected->Id();
    // The document's name without its extension, in the last export folder
    // (else the document's own); the chosen type adds the extension.
    TextString proposed = title_;
    if (!isUntitled_) {
        const TextString lastFolder = SettingText(kExportSection, kExportLastFolder);
        FileSpec inFolder = lastFolder.IsEmpty() ? FileSpec(pathName_).GetDirectory() : FileSpec(lastFolder);
        inFolder.AddTrailingSeparator();
        // For "/d/paper.tex" and the last folder "/out" the proposal is "/out/paper"; without a
        // remembered folder it is "/d/paper".
        inFolder.AppendPath(FileSpec(pathName_).GetFileName(true));
        proposed = NativePath(inFolder);
    }
    TextString chosen;
    bool readOnly = false;
    inSaveDialog_ = true;
    const bool asked = Host().AskSaveAsPath(*this, proposed, *types, typeIndex, chosen, readOnly, -1);
    inSaveDialog_ = false;
    if (!asked || chosen.IsEmpty()) return false;
    const FileType* entry = types->EntryById(typeIndex);
    // If the dialog gives back a type that is not in the list, an entry taken by position stands
    // in for it.
    if (!entry) {
        int id = -1;
        entry = types->EntryAt(1, id);
    }
    TextString filterName, description, extension;
    if (entry) {
        entry->GetField(2, filterName);
        entry->GetField(1, description);
        entry->GetField(5, extension);
    }
    if (filterName.IsEmpty()) return false;
    FileSpec filterPath = Folder(kFolderFilters);
    filterPath.AppendPath(FileSpec(filterName));
    // A wrapped target: the document is written as ".tex" beside it and
    // wrapped afterwards.
    const FileSpec target(chosen);
    const bool wrap = IsWrappedName(target);
    FileSpec written = target;
    if (wrap) written.SetExtension(".tex");
    // The filter writes from a copy of the content, so that nothing of the
    // open document changes.
    DocumentFileObject copy(Host().Pages(), Host().SharedStore(), true, requestAdapter_.get());
    copy.SetSettings(Settings());
    Host().NestWaitCursor(true);
    int value = 0;
    // Each step runs only if the one before it worked. The release and reset below run in every
    // case, so that the temporary copy does not stay behind.
    bool exported = copy.CreateStore(*documentFile_, tagStore_.get(), Identity(), Folder(kFolderTemporary)) &&
                    copy.OpenPart(Identity(), tagStore_.get(), 0) &&
                    copy.ExportThroughFilter(written, filterPath, *documentFile_, &value, description);
    copy.ReleaseDocument(Identity(), 0);
    copy.Reset();
    if (exported) {
        if (wrap) exported = WrapDocument(written, target, false);
        // Written over the document's own file: the document is saved.
        const FileSpec own(pathName_);
        // For a wrapped export either name may be the document's own: the ".tex" file written
        // first or the wrapped target.
        if (!pathName_.IsEmpty() && (written.GetText().CompareNoCase(own.GetText().c_str()) == 0 ||
                                     (wrap && target.GetText().CompareNoCase(own.GetText().c_str()) == 0))) {
            fileTime = GetFileModTime(own);
            modified_ = false;
            // modified_ and the document file's own marks must both go, since IsModified would
            // otherwise set modified_ again from the marks.
            if (documentFile_) documentFile_->ResetModified(Identity());
        }
        if (IniDbase* settings = Settings()) {
            settings->WriteString(kExportSection, kExportLastType, extension, kWrite);
            // A folder on a remote path is not remembered, so the next export does not start
            // there.
            if (!IsRemotePath(target)) settings->WriteString(kExportSection, kExportLastFolder, NativePath(target.GetDirectory()), kWrite);
        }
    }
    Host().NestWaitCursor(false);
    return exported;
}

// The quiet save of the timer: it skips whatever would need a question, such as an untitled or
// read-only document, and CanSave already rules out one without changes.
void LumenwriteDoc::SaveIfPossible()
{
    // The timer never writes a read-only document: only the user decides
    // what becomes of its file.
    if (isUntitled_ || pathName_.IsEmpty() || IsReadOnly() || !CanSave()) return;
    const FileSpec file(pathName_);
    // An existing file that cannot be written is passed over without a message; the document stays
    // marked as changed.
    if (!FileExists(file) || TestFileAttributes(file, 2)) SaveDocumentTo(file, BackupPreference(), kSaveQuiet);
}

void LumenwriteDoc::CheckWorkingDiskSpace()
{
    // Tested before the disk is queried, so a switched-off warning costs nothing.
    if (!gLowSpaceWarning || workingPath_.IsEmpty()) return;
    const std::uint32_t freeKb = GetFreeDiskSpaceKB(workingPath_);
    if (freeKb < 100)
        gLowSpaceWarning = ShowAlert(AlertWarnYesNo, alertid::kLowSpace, workingPath_.GetRoot().DisplayText().c_str(), freeKb) ==
                           AlertAnswer::kYes;
}

// ---- View settings and page setup ------------------------------------------------------------

bool SlotNumber(DocumentProperties* properties, int slot, std::int32_t& out)
{
    // Reads a slot that may hold its number in two ways, directly or as decimal text. False means
    // not set or not a number slot, and out then keeps the caller's value.
    const void* data = nullptr;
    int length = 0, kind = 0;
    if (!properties || !properties->GetSlot(slot, data, length, kind)) return false;
    if (kind == DocumentProperties::kKindValue) {
        // For this kind the length field carries the number itself and there is no data to read.
        out = length;
        return true;
    }
    if (kind != DocumentProperties::kKindText || !data || length <= 0) return false;
    // Copied with its length first, since strtol needs a terminated text. It stops at the first
    // character that is no digit, so "12pt" gives 12 and "abc" gives 0 with the answer true.
    out = static_cast<std::int32_t>(std::strtol(std::string(static_cast<const char*>(data), length).c_str(), nullptr, 10));
    return true;
}


// Slot 30 packs two numbers: the view flags in the low 16 bits and the zoom above them. 0x00640003
// means flags 3 and zoom 100; -1 means that nothing was saved.
bool LumenwriteDoc::GetSavedViewFlags(std::uint32_t& flags) const
{
    std::int32_t value = 0;
    if (!SlotNumber(GetDocumentProperties(), kSlotViewSettings, value) || value == -1) return false;
    flags = static_cast<std::uint32_t>(value) & 0xFFFF;
    return true;
}

bool LumenwriteDoc::GetSavedZoom(std::int32_t& zoom) const
{
    bool found = false;
    std::int32_t value = 0;
    // Values below 0x10000 hold flags without a zoom; the test also keeps negative values out of
    // the shift.
    if (SlotNumber(GetDocumentProperties(), kSlotViewSettings, value) && value != -1 && value >= 0x10000) {
        zoom = (value >> 16) & 0xFFFF;
        found = true;
    }
    // Slot 41 is read second so that it wins: with 100 packed in slot 30 and 150 in slot 41 the
    // zoom is 150. A 0 here counts as not set.
    if (SlotNumber(GetDocumentProperties(), kSlotViewPercent, value) && value != 0) {
        zoom = value;
        found = true;
    }
    return found;
}

// The zoom saved in the document comes first, then setting 680/682, then 100.
std::int32_t LumenwriteDoc::GetZoom() const
{
    std::int32_t zoom = 0;
    if (GetSavedZoom(zoom) && zoom != 0) return zoom;
    return SettingInt(680, 682, 100) & 0xFFFF;
}

std::uint32_t LumenwriteDoc::GetViewFlags() const
{
    std::uint32_t flags = 0;
    // Saved flags of 0 are a valid answer and do not fall through to the setting.
    if (GetSavedViewFlags(flags)) return flags;
    return static_cast<std::uint32_t>(SettingInt(680, 681, 0));
}

std::uint32_t LumenwriteDoc::GetOutputDisplayFlags() const
{
    std::uint32_t flags = static_cast<std::uint32_t>(SettingInt(1013, 1018, 0));
    // Bit 0x20 takes the low five bits from the view and keeps the rest: 0x27 with view flags 0x43
    // becomes 0x20 | 0x03 = 0x23.
    if (flags & 0x20) flags = (flags & ~0x1Fu) | (GetViewFlags() & 0x1F);
    return flags;
}

std::int32_t LumenwriteDoc::GetOutputOption() const { return SettingInt(1013, 1019, 0); }

std::uint32_t LumenwriteDoc::GetPrintOptions() const
{
    std::int32_t slot = 0;
    // A slot 34 of 0 counts as not set, so a document cannot switch off all options of setting
    // 706/720 this way.
    std::uint32_t options = SlotNumber(GetDocumentProperties(), 34, slot) && slot != 0
                                ? static_cast<std::uint32_t>(slot)
                                : static_cast<std::uint32_t>(SettingInt(706, 720, 0));
    // Bit 0x20: the view's display flags instead of the stored low five bits.
    if (options & 0x20) options = (options & ~0x1Fu) + static_cast<std::uint32_t>(SettingInt(680, 681, 0));
    return options;
}

std::int32_t LumenwriteDoc::GetPrintZoom() const
{
    // With bit 0x2000 the print follows the zoom of the view and slot 35 is not looked at.
    if (GetPrintOptions() & 0x2000) return GetZoom();
    std::int32_t zoom = 0;
    if (SlotNumber(GetDocumentProperties(), 35, zoom) && zoom != 0) return zoom;
    return 100;
}

// Built from the document's slots on first use and then kept. The reference is good only until
// SetPageSetup or DeleteContents drops the object, so callers should not hold on to it.
PageSetup& LumenwriteDoc::GetPageSetup()
{
    if (!pageSetup_) {
        DocumentProperties* properties = GetDocumentProperties();
        const std::int16_t value = static_cast<std::int16_t>(SettingInt(726, 732, 0));
        pageSetup_ = std::make_unique<PageSetup>(properties ? PageSetup::Build(*properties, value) : PageSetup());
    }
    return *pageSetup_;
}

bool LumenwriteDoc::SetPageSetup(const PageSetup& setup)
{
    DocumentProperties* properties = GetDocumentProperties();
    if (!properties) return false;
    // Stored before the kept object is dropped, because setup may be a reference to that very
    // object. The next GetPageSetup then builds it again from the new slots.
    setup.Store(*properties);
    pageSetup_.reset();
    SetModifiedFlag(true);
    return true;
}

// ---- Links ----------------------------------------------------------------------------------------

namespace {

// The low six bits: a label of any of these kinds counts as a target.
constexpr std::uint32_t kAllTargetKinds = 0x3F;

}  // namespace

// Answers 0 for an empty reference, 1 for a target in this document, 2 for another file, 3 for a
// target missing here and 4 for this document as a whole. In a.tex, "a.tex#sec" gives 1 or 3,
// "a.tex#" gives 4 and "b.tex#sec" gives 2.
int LumenwriteDoc::ClassifyReference(const TextString& reference, bool targetOnly)
{
    if (reference.IsEmpty()) return 0;
    const int hash = reference.Find('#');
    const TextString filePart = hash < 0 ? TextString() : reference.Left(hash);
    // Without a '#' the whole text is first taken as a target, so "a.tex" is looked up as a label
    // before it is tried as a file name.
    const TextString target = hash < 0 ? reference : reference.Mid(hash + 1);
    const auto isOwnFile = [this](const TextString& name) {
        // Names are taken relative to the document's folder and normalized, so that different
        // spellings of the same file compare equal.
        FileSpec file = FileSpec(pathName_).GetDirectory();
        file.AppendPath(FileSpec(name));
        file.Normalize();
        return SamePath(file.GetText(), pathName_);
    };
    const auto found = [this](const TextString& name) {
        // The & binds tighter than the &&, so the mask applies to the kinds that were found; an
        // empty name is not looked up at all.
        return documentFile_ && !name.IsEmpty() && documentFile_->LabelKindsInDocument(Identity(), name) & kAllTargetKinds;
    };
    if (!filePart.IsEmpty()) {
        if (isUntitled_ || !isOwnFile(filePart)) return 2;
        if (target.IsEmpty()) return 4;
        return found(target) ? 1 : 3;
    }
    // A label wins over a file of the same name.
    if (found(target)) return 1;
    // The caller knows that the text is meant as a target, so it is not tried as a file name.
    if (targetOnly) return 3;
    if (isUntitled_) return 2;
    return isOwnFile(target) ? 4 : 2;
}

int LumenwriteDoc::ListTargets(ByteBuffer& list, std::uint32_t mask)
{
    return documentFile_ ? documentFile_->ListLabels(list, mask, Identity()) : 0;
}

int LumenwriteDoc::ListKeys(ByteBuffer& list, const TextString& key)
{
    return documentFile_ ? documentFile_->ListKeys(list, key, Identity()) : 0;
}

// ---- The last session ----------------------------------------------------------------------------

IniKey LumenwriteDoc::SessionKey(int n, int section)
{
    // The prefix of the numbered entries.
    TextString name = GetResText(stringid::kSessionEntryPrefix);
    // The number follows the prefix directly, so entry 3 is the prefix with "3" after it. Reader
    // and writer must both come through here to agree on the name.
    name.Append(IntToText(n));
    IniKey key(section, 0);
    key.SetPart(IniKey::kKey, name.c_str(), -1);
    return key;
}

// Writes one line "path,active,first,last" for the document and lets its views save themselves
// under the numbers first to last. Both counters belong to the caller and run on from one document
// to the next, so that view numbers do not clash.
bool LumenwriteDoc::RecordSessionEntry(int flags, int n, int& viewCounter, int& positionCounter, bool isRequestTarget, IniDbase& settings)
{
    if (isUntitled_) return false;
    // Only a read-only document or one that carries the keep-companion flag gets an entry; the
    // others answer false and leave the counters alone.
    if (!IsReadOnly() && !(GetDocumentFlags() & kFlagKeepCompanion)) return false;
    std::vector<LumenwriteView*> numbered;
    LumenwriteView* active = GetDocumentHost() ? Host().ActiveView() : nullptr;
    // Bit 4 records all views. Otherwise it is a single one: the active view if the request is
    // aimed at this document, else the first.
    if (flags & 4) {
        numbered = views_;
    } else if (isRequestTarget && active && &active->GetDocument() == this) {
        numbered.push_back(active);
    } else if (!views_.empty()) {
        numbered.push_back(views_.front());
    }
    const int first = viewCounter;
    // Stays at the first number if the active view is not among those recorded.
    int activeNumber = first;
    for (LumenwriteView* view : numbered) {
        if (view == active) activeNumber = viewCounter;
        view->SaveViewForSession(viewCounter, positionCounter, settings);
        ++viewCounter;
    }
    // With the counter at 5 and three views, the second of them active, the line ends in ",6,5,7"
    // and the counter moves to 8. Without views all three numbers are 5 and the counter stays.
    const int last = numbered.empty() ? first : viewCounter - 1;
    char text[1024];
    std::snprintf(text, sizeof text, "%s,%d,%d,%d", NativePath(format_.EffectivePath()).c_str(), activeNumber, first, last);
    return settings.WriteKey(SessionKey(n), TextString(text), kWrite);
}

void LumenwriteDoc::FocusView(int n)
{
    // Counts from 0 in the order of views_; a number from a stored session may be too large by now
    // and is ignored.
    if (n < 0 || n >= static_cast<int>(views_.size())) return;
    LumenwriteView* view = views_[static_cast<size_t>(n)];
    view->setFocus();
    if (WYRMDIChildWnd* frame = view->Frame()) {
        if (frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
    }
}

// ---- Commands ----------------------------------------------------------------------------------

bool LumenwriteDoc::CanSave()
{
    // A document whose file is read-only still takes edits: once changed,
    // Save is offered and asks what to do with the read-only file (or,
    // when its folder cannot be written, points to Save As), so that no
    // edit is left that cannot be saved.
    if (!documentFile_ || (GetDocumentFlags() & kFlagNeverSaved) || format_.saveFilter.IsEmpty()) return false;
    // Unlike the line below, an untitled state does not count here: a read-only document must have
    // been changed before Save is offered.
    if (IsReadOnly()) return IsModified();
    return IsModified() || isUntitled_;
}

// Save without a new name where that is possible. The dialog opens if there is no file or filter
// yet, or if only part of the file was read; otherwise the file is written directly through
// SaveDocumentTo, since name and title stay the same.
bool LumenwriteDoc::OnFileSave()
{
    if (pathName_.IsEmpty() || isUntitled_ || format_.saveFilter.IsEmpty() || readInPart_) return DoSave(nullptr);
    // The file that is written is the external one if the format names it, and the messages below
    // show that name too.
    const FileSpec file = format_.externalPath.IsEmpty() ? FileSpec(pathName_) : format_.externalPath;
    // A document unwrapped from a wrapped file is saved and wrapped again.
    if (!format_.externalPath.IsEmpty() && IsWrappedName(FileSpec(pathName_))) return SaveAndWrap(FileSpec(pathName_), file);
    const TextString shown = NativePath(file);
    // Tested before the file itself: with a folder that cannot be written, the read-only question
    // would lead nowhere.
    if (!IsFolderWritable(file, true)) {
        ShowAlert(AlertWarning, alertid::kSaveFolderNotWritable, shown.c_str());
        return false;
    }
    if (!FileExists(file) || TestFileAttributes(file, 2)) return SaveDocumentTo(file, BackupPreference(), kSaveSameName);
    if (ShowAlert(AlertOkCancel, alertid::kReadOnlyAsk, shown.c_str()) != AlertAnswer::kOk) return false;
    return SaveAfterReadOnlyChoice(file, kSaveSameName);
}

void LumenwriteDoc::SetMailSender(MailSender sender) { gMailSender = std::move(sender); }

bool LumenwriteDoc::OnFileSendMail()
{
    // The idle file check leaves the document alone while it is mailed.
    inSaveDialog_ = true;
    // Clears the flag on each way out of the method, early returns included.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inSaveDialog_};
    if (IsModified() && !IsReadOnly()) {
        OnFileSave();
        // The state is tested again instead of the answer of OnFileSave: if the user cancelled,
        // the document is still changed and is not mailed. A changed read-only document skips this
        // and goes out as it is on disk.
        if (IsModified() && !IsReadOnly()) return false;
    }
    if (pathName_.IsEmpty() || !gMailSender) return false;
    // The file goes alone: the document file cannot name the files that
    // would travel with it in a wrapped file yet.
    return gMailSender(NativePath(FileSpec(pathName_)));
}

// Asks the typesetting hook with false as its last argument, which only queries; OnCommand passes
// true to run the command.
bool LumenwriteDoc::IsCommandEnabled(unsigned id)
{
    switch (id) {
    case viewcmd::kFileSave: return CanSave();
    case viewcmd::kFileSaveAs: return documentFile_ && !(GetDocumentFlags() & kFlagNeverSaved);
    case viewcmd::kExport: return documentFile_ != nullptr;
    case viewcmd::kFileSendMail: return gMailSender && !FileSpec(pathName_).IsUrl();
    // Served by the typesetting layer, like the typesetting commands.
    case viewcmd::kPortableSettings: return gTypesetHook && gTypesetHook(*this, id, false);
    // The dialogs, while the dialogs layer serves them.
    case viewcmd::kDocumentStyle: return HasDialogRunner(id);
    case viewcmd::kClassOptions: return HasDialogRunner(id) && !IsReadOnly() && !openMark_;
    case viewcmd::kDocumentProperties: return HasDialogRunner(id) && !IsReadOnly();
    case viewcmd::kFileClose: return true;
    // A sub-document's parent line names this file, in the format it
    // is saved in.
    case viewcmd::kSubDocument:
        // The parent line needs a file name and a known format, so an untitled document or one
        // without a save filter cannot have sub-documents made.
        return !isUntitled_ && !IsReadOnly() && !format_.saveFilter.IsEmpty() && !(GetDocumentFlags() & kFlagKeepCompanion);
    default:
        if (id >= viewcmd::kFirstTypesetCommand && id <= viewcmd::kLastTypesetCommand) {
            // Without the typesetting layer nothing serves them.
            if (!gTypesetHook || !gTypesetHook(*this, id, false)) return false;
            const bool url = FileSpec(pathName_).IsUrl();
            switch (id) {
            case viewcmd::kTypesetOptions:
            case viewcmd::kTypesetOptionsSecondSet: return true;
            case viewcmd::kCompileDvi:
            case viewcmd::kCompilePdf:
            case viewcmd::kCompileDviSecondSet:
            case viewcmd::kCompilePdfSecondSet:
            case viewcmd::kBibTeX:
            case viewcmd::kMakeIndex:
            case viewcmd::kBibTeXSecondSet:
            case viewcmd::kMakeIndexSecondSet:
                // The written results of a saved document.
                return !pathName_.IsEmpty() && !CanSave() && !openMark_ && folderWritable_ && !url &&
                       !(GetDocumentFlags() & kFlagLatexParent);
            default: return !url && !openMark_;
            }
        }
        if (id >= viewcmd::kFirstLinkCommand && id <= viewcmd::kLastLinkCommand) {
            DocumentProperties* properties = GetDocumentProperties();
            // Each link command stands for one bit of the relations, counted from the first
            // command: the third one tests 1 << 2 = 4.
            return properties && (properties->LinkRelations() & (1u << (id - viewcmd::kFirstLinkCommand))) != 0;
        }
        return false;
    }
}

// True means that the command belongs to the document, even if it was disabled, cancelled or
// failed; false lets others handle it.
bool LumenwriteDoc::OnCommand(unsigned id)
{
    switch (id) {
    case viewcmd::kFileSave: OnFileSave(); return true;
    case viewcmd::kFileSaveAs: DoSave(nullptr); return true;
    case viewcmd::kExport: ExportWithFilter(); return true;
    case viewcmd::kFileSendMail:
        if (IsCommandEnabled(id)) OnFileSendMail();
        return true;
    case viewcmd::kPortableSettings:
        // The check also covers a missing hook, since calling an empty std::function throws.
        if (IsCommandEnabled(id)) gTypesetHook(*this, id, true);
        return true;
    case viewcmd::kDocumentStyle:
        // The document may be closed and read again: nothing after this.
        if (IsCommandEnabled(id)) OnDocumentStyle();
        return true;
    case viewcmd::kClassOptions:
        if (IsCommandEnabled(id)) OnClassOptions();
        return true;
    case viewcmd::kDocumentProperties:
        if (IsCommandEnabled(id)) OnDocumentProperties();
        return true;
    case viewcmd::kFileClose:
        // Closes only if nothing is left to save or the user let it go. The document may be gone
        // after the call, so nothing but the return follows.
        if (SaveModified()) OnCloseDocument();
        return true;
    default:
        if (id >= viewcmd::kFirstTypesetCommand && id <= viewcmd::kLastTypesetCommand && gTypesetHook && IsCommandEnabled(id))
            return gTypesetHook(*this, id, true);
        if (id >= viewcmd::kFirstLinkCommand && id <= viewcmd::kLastLinkCommand) {
            // The first link of that relation is followed from the view.
            DocumentProperties* properties = GetDocumentProperties();
            // A disabled link command is still taken as handled, so it is not passed on to others.
            if (!IsCommandEnabled(id) || !properties) return true;
            // Uses the same bit as IsCommandEnabled, so a command that is offered looks for
            // exactly the relation that enabled it.
            const TextString href = DocumentLink::FindHref(properties->Links(), 1u << (id - viewcmd::kFirstLinkCommand));
            if (!href.IsEmpty()) Host().FollowLink(FirstEditView(), href, kLinkOpenMode);
            return true;
        }
        return false;
    }
}
