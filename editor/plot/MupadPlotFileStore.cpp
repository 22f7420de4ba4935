/*
 * Keeps the plot files of a document in a table of entries, each with numbered slots and an edit
 * copy that refer to reference-counted files in the shared registry. The mode word steers
 * HandleProperty and PathTextForKey, which turn keys in the document into file names and back.
 * PrepareSave has to run before WriteSavedData, because it fills slot 1, one of the two slots
 * written; FinishSave clears up and ReadSavedData rebuilds the entries. Several operations delete
 * an entry once it holds no file, so a pointer to it must not be used afterwards.
 */
#include "MupadPlotFileStore.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "DocumentFileObject.h"
#include "FileSpec.h"
#include "FileUtil.h"
#include "LittleEndian.h"
#include "PlotFileRegistry.h"

namespace fs = std::filesystem;

namespace {

// Stands where the next slot number would and ends the list of files within a record.
constexpr std::uint16_t kItemEnd = 0xFFFF;
// Stands where the next record's length would. A buffer without it is continued by another one.
constexpr std::uint32_t kEndMark = 0xFFFFFFFFu;

bool Writable(const std::string& folder)
{
    if (folder.empty()) return false;
    std::error_code ec;
    // The error_code form reports a missing or unreadable folder as false instead of throwing.
    if (!fs::is_directory(folder, ec)) return false;
    return CheckFileAccess(FileSpec(TextString(folder.c_str())), kAccessWrite) == kPathOk;
}

// The graphics modes of reading and of quiet passes: entries made or
// deleted then do not make the store modified.
bool QuietMode(std::uint32_t word) { return word == 1 || word == 0x10000 || word == 0x10002 || word == 0x20001; }

// A plot file name the document gives: a path of printable characters
// naming a ".xvz" file. Anything else is not taken as a plot file.
bool AcceptablePlotFileName(const std::string& path)
{
    if (path.empty()) return false;
    // A quote would end the name where the kernel is told the file.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '"') return false;
    // extension() includes the dot, so a size of 4 means three letters: "a.XVZ" passes. A file
    // called just ".xvz" has no extension by this rule and is refused.
    const std::string ext = fs::path(path).extension().string();
    return ext.size() == 4 && std::tolower(static_cast<unsigned char>(ext[1])) == 'x' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 'v' && std::tolower(static_cast<unsigned char>(ext[3])) == 'z';
}

}  // namespace

bool PlotFileEntry::HasFiles() const
{
    // The edit copy counts as well, so an entry with empty slots survives while its plot is being
    // edited.
    if (editCopy.handle != 0) return true;
    return std::any_of(files.begin(), files.end(), [](const PlotFileRef& r) { return r.handle != 0; });
}

// ---- Construction ------------------------------------------------------------------------

MupadPlotFileStore::MupadPlotFileStore(DocumentGraphics* owner, const std::string& documentPath, int documentKind, std::string name)
    : documentKind_(documentKind & 0xFFFF), name_(std::move(name)), owner_(owner)
{
    // The folders are settled before the store becomes a listener. Without an owner the store
    // still works and takes its mode from modeWord_.
    FolderChanged(documentPath);
    if (owner_) {
        const std::uint32_t keys[2] = {kVCamAlias, kVCamFile};
        owner_->AddListener(this, keys, 2);
    }
}

// The order matters: keep marks are looked at while the entries still hold their files, then the
// references go, and Purge runs last, when this store holds none.
MupadPlotFileStore::~MupadPlotFileStore()
{
    // The document closes: what its saves kept for it and it does not name
    // (a plot whose frames have all gone) is let go, and so deleted when it
    // was the store's own.
    ReleaseFilesTheSavedDocumentDoesNotName();
    while (!entries_.empty()) DeleteEntry(entries_.begin()->first);
    // OnTableDeleted clears owner_ when the table goes first, so no call is made on a table that
    // no longer exists.
    if (owner_) owner_->RemoveListener(this);
    Purge();
}

void MupadPlotFileStore::OnTableDeleted() { owner_ = nullptr; }

// The low 16 bits give the slot being worked on and the high 16 bits the pass: 0x20001 is slot 1
// in pass 2.
std::uint32_t MupadPlotFileStore::ModeWord() const { return owner_ ? owner_->Context() : modeWord_; }

PlotFileRegistry* MupadPlotFileStore::Registry() { return PlotFileRegistry::Global(); }

void MupadPlotFileStore::Purge()
{
    if (PlotFileRegistry* r = Registry()) r->Purge();
}

// ---- Keys ---------------------------------------------------------------------------------

std::string MupadPlotFileStore::NextKey(const std::string& key)
{
    // Counts like a number from the last character leftwards, each place running 0 to 9 and then A
    // to Z: "a9" gives "aA" and "AZ" gives "B0". Small letters found in a key run on to z and then
    // carry too. An empty key counts as "0" and gives "1".
    std::string next = key.empty() ? std::string("0") : key;
    for (std::size_t i = next.size(); i-- > 0;) {
        const unsigned char c = static_cast<unsigned char>(next[i]);
        if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) {
            next[i] = static_cast<char>(c + 1);
            return next;
        }
        if (c >= 57 && c <= 64) {
            next[i] = 'A';
            return next;
        }
        if (c < '0') {
            next[i] = '0';
            return next;
        }
        // Z, the signs after it and everything above y: 0, carry on.
        next[i] = '0';
    }
    // Reached when each place has carried and become 0; the key grows by one: "ZZ" gives "100".
    next[0] = '1';
    next.push_back('0');
    return next;
}

std::string MupadPlotFileStore::WideKey(const std::string& entryKey) const
{
    return entryKey.empty() ? std::string() : name_ + "-" + entryKey;
}

std::string MupadPlotFileStore::EntryKeyOf(const std::string& wideKey)
{
    // A text without a dash is taken whole, so "P-1A" and "1A" both find the entry "1A".
    const std::size_t dash = wideKey.find('-');
    return dash == std::string::npos ? wideKey : wideKey.substr(dash + 1);
}

int MupadPlotFileStore::HandleOf(const std::string& key) const
{
    const auto found = keyIndex_.find(key);
    return found == keyIndex_.end() ? -1 : found->second;
}

std::string MupadPlotFileStore::EntryKeyOfPath(const std::string& path)
{
    PlotFileRegistry* r = Registry();
    if (!r || path.empty()) return {};
    // Resolve works from folder_, so the folder has to be brought up to date first.
    SyncFolder();
    const std::string wanted = fs::path(Resolve(path)).lexically_normal().string();
    // Slot 0 alone is compared. If several entries share the file, the one with the lowest handle
    // answers.
    for (const auto& [handle, e] : entries_)
        if (e->files[0].handle != 0 && r->PathOf(e->files[0].handle) == wanted) return e->key;
    return {};
}

std::string MupadPlotFileStore::KeyOf(int handle) const
{
    const PlotFileEntry* e = FindHandle(handle);
    return e ? e->key : std::string();
}

const PlotFileEntry* MupadPlotFileStore::Entry(int handle) const { return FindHandle(handle); }

PlotFileEntry* MupadPlotFileStore::FindHandle(int handle) const
{
    const auto found = entries_.find(handle);
    return found == entries_.end() ? nullptr : found->second.get();
}

// HandleOf gives -1 for an unknown key; that is looked up like a handle, and the caller gets null.
PlotFileEntry* MupadPlotFileStore::Find(const std::string& key) const { return FindHandle(HandleOf(key)); }

int MupadPlotFileStore::NewEntry(const ElementRef* element, const std::string& key, bool pending)
{
    // An empty key or one already in use is refused with -1, so an existing entry is not replaced.
    if (key.empty() || keyIndex_.count(key)) return -1;
    auto entry = std::make_unique<PlotFileEntry>();
    entry->handle = ++lastHandle_;
    entry->key = key;
    entry->pending = pending;
    // The entry owns a copy of the element reference; the caller's need not outlive the call.
    if (element && element->IsSet()) entry->element = std::make_unique<ElementRef>(*element);
    keyIndex_[key] = entry->handle;
    // nextKey moves past a key given from outside.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // A longer key counts as higher, and equal lengths are compared without regard to case. With
    // "5" next, the key "1A" from outside moves it to "1B"; with "1C" next, "1A" changes nothing.
    if (nextKey_.size() < key.size() || (nextKey_.size() == key.size() && lower(nextKey_) <= lower(key))) nextKey_ = NextKey(key);
    const int handle = entry->handle;
    entries_[handle] = std::move(entry);
    return handle;
}

int MupadPlotFileStore::NewEntryWithNextKey(const ElementRef* element, bool pending)
{
    while (keyIndex_.count(nextKey_)) nextKey_ = NextKey(nextKey_);
    // The loop above has stepped over keys in use, which the case-blind comparison in NewEntry
    // does not rule out.
    return NewEntry(element, nextKey_, pending);
}

// Drops the references of the slots and the edit copy before the entry goes. An unknown handle is
// ignored.
void MupadPlotFileStore::DeleteEntry(int handle)
{
    const auto found = entries_.find(handle);
    if (found == entries_.end()) return;
    PlotFileEntry& e = *found->second;
    for (PlotFileRef& r : e.files) ClearRef(r);
    ClearRef(e.editCopy);
    // e belongs to the entry, so its key is used here, before the last line destroys it.
    keyIndex_.erase(e.key);
    if (!QuietMode(ModeWord())) modified_ = true;
    entries_.erase(found);
}

void MupadPlotFileStore::DeleteIfEmpty(PlotFileEntry& entry)
{
    // The entry may be gone after this call, and with it the reference passed in.
    if (!entry.HasFiles()) DeleteEntry(entry.handle);
}

void MupadPlotFileStore::MarkModified() { modified_ = true; }

void MupadPlotFileStore::KeepForSave(int fileHandle)
{
    PlotFileRegistry* r = Registry();
    // The handle is remembered when SetKeep answers false, and the remembered ones can lose their
    // mark at closing. Keep marks set by NewEntryForFile or ReadSavedData are not recorded here.
    if (r && fileHandle && !r->SetKeep(fileHandle, true)) keptBySaves_.insert(fileHandle);
}

void MupadPlotFileStore::ReleaseFilesTheSavedDocumentDoesNotName()
{
    PlotFileRegistry* r = Registry();
    std::error_code ec;
    // Without a saved document to look into, nothing can be judged unneeded, so the marks stay and
    // the files are kept.
    if (!r || keptBySaves_.empty() || documentFile_.empty() || !fs::is_regular_file(documentFile_, ec)) return;
    std::ifstream in(documentFile_, std::ios::binary);
    if (!in) return;
    const std::string text(std::istreambuf_iterator<char>(in), {});
    for (int file : keptBySaves_) {
        const std::string path = r->PathOf(file);
        if (path.empty()) continue;
        // Named by its path or relative name: its file name stands in the
        // text (a looser test keeps a file rather than lose one).
        const std::string name = fs::path(path).filename().string();
        if (!name.empty() && text.find(name) == std::string::npos) r->SetKeep(file, false);
    }
    keptBySaves_.clear();
}

// ---- Files --------------------------------------------------------------------------------

void MupadPlotFileStore::SetRef(PlotFileRef& ref, int handle, bool flag)
{
    PlotFileRegistry* r = Registry();
    // The new file gains its reference before the old one loses its own. When both are the same
    // file, the count does not drop to zero in between.
    if (r && handle) r->AddRef(handle);
    if (r && ref.handle) r->Release(ref.handle);
    ref.handle = r ? handle : 0;
    ref.flag = flag;
}

void MupadPlotFileStore::ClearRef(PlotFileRef& ref)
{
    if (PlotFileRegistry* r = Registry(); r && ref.handle) r->Release(ref.handle);
    // Resets the flag along with the handle, so a later user of the slot does not inherit it.
    ref = PlotFileRef{};
}

void MupadPlotFileStore::PutFile(PlotFileEntry& entry, int slot, const std::string& path, bool flag)
{
    PlotFileRegistry* r = Registry();
    // A slot out of range or an empty path is ignored without a report; the entry stays as it was.
    if (!r || path.empty() || slot < 0 || slot >= PlotFileEntry::kSlots) return;
    // With only the drawing mode in use, slot 4's file is only registered.
    if (useOnlyMode4_ && slot == 4) {
        r->Register(path);
        return;
    }
    SetRef(entry.files[static_cast<std::size_t>(slot)], r->FindOrAdd(path), flag);
}

std::string MupadPlotFileStore::Resolve(const std::string& path) const
{
    fs::path p(path);
    // A relative name is taken from the document's folder: "p/../a.xvz" with folder "/d" becomes
    // "/d/a.xvz". With no folder known it stays relative. Normalizing works on the text and does
    // not look at the disk.
    if (p.is_relative() && !folder_.empty()) p = fs::path(folder_) / p;
    return p.lexically_normal().string();
}

void MupadPlotFileStore::ChooseTempFolder()
{
    // The document's own folder comes first, so that new files lie beside the document;
    // PrepareSave checks for this case by comparing the two folders.
    if (Writable(folder_)) {
        tempFolder_ = folder_;
        return;
    }
    if (owner_) {
        const std::string own = owner_->Folder(DocumentGraphics::kWorkingFolder).DisplayText().str();
        if (Writable(own)) {
            tempFolder_ = own;
            return;
        }
    }
    std::error_code ec;
    // If the system has no temporary folder either, the result is empty and MakePrivate passes no
    // folder on.
    tempFolder_ = fs::temp_directory_path(ec).string();
}

void MupadPlotFileStore::SyncFolder()
{
    // The document's folder is the graphics table's first folder.
    if (!owner_) return;
    const std::string folder = owner_->Folder(0).DisplayText().str();
    if (folder.empty()) return;
    // A normalized path keeps its final slash, so "/d" and "/d/" would differ. The slash is added
    // to folder_ to match a table folder that ends in one.
    if (fs::path(folder).lexically_normal() != fs::path(folder_ + "/").lexically_normal()) FolderChanged(folder);
}

void MupadPlotFileStore::FolderChanged(const std::string& documentPath)
{
    std::error_code ec;
    fs::path p(documentPath);
    // A path that is not an existing folder is taken for the document itself and cut to its
    // parent: "/d/a.doc" gives "/d".
    if (!documentPath.empty() && !fs::is_directory(p, ec)) p = p.parent_path();
    folder_ = documentPath.empty() ? std::string() : p.lexically_normal().string();
    // The document's own file, read when it closes (its path given in the
    // editor's form).
    if (!documentPath.empty()) {
        const fs::path native(FileSpec(TextString(documentPath.c_str())).DisplayText().str());
        // When just a folder is given, as SyncFolder does, documentFile_ keeps its earlier value.
        if (native.has_filename() && !fs::is_directory(native, ec)) documentFile_ = native.string();
    }
    // Has to come last, since the choice begins with the folder_ set above.
    ChooseTempFolder();
}

// A private copy of a registered file in the temporary folder; its path.
std::string MupadPlotFileStore::MakePrivate(int handle)
{
    PlotFileRegistry* r = Registry();
    if (!r) return {};
    // The slash is added only to a folder that is known; added to an empty one it would name the
    // root.
    return r->PathOf(r->CopyTo(handle, tempFolder_.empty() ? std::string() : tempFolder_ + "/"));
}

int MupadPlotFileStore::FirstSet(const PlotFileEntry& entry, std::initializer_list<int> which) const
{
    // The order of the list is the order of preference. The numbers are not checked, so callers
    // must pass valid slots.
    for (int s : which)
        if (entry.files[static_cast<std::size_t>(s)].handle != 0) return s;
    return -1;
}

void MupadPlotFileStore::RegisterElement(const PlotFileEntry& entry)
{
    // The element's document hears of its new file through the graphics
    // table: the table is modified and saves its records.
    if (owner_ && entry.element) owner_->SetModified(true);
}

std::string MupadPlotFileStore::WorkingPath(const std::string& key, int slot) const
{
    const PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    if (!e || !r || slot < 0 || slot >= PlotFileEntry::kSlots) return {};
    return r->PathOf(e->files[static_cast<std::size_t>(slot)].handle);
}

// Gives a file in the slot that may be written to. A file the registry may not delete is replaced
// by a private copy, and an empty slot gets a new temporary name.
std::string MupadPlotFileStore::EnsureWorkingFile(const std::string& key, int slot)
{
    SyncFolder();
    PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    if (!e || !r || slot < 0 || slot >= PlotFileEntry::kSlots) return {};
    PlotFileRef& ref = e->files[static_cast<std::size_t>(slot)];
    if (ref.handle != 0) {
        if (!r->CanDelete(ref.handle)) {
            const std::string copy = MakePrivate(ref.handle);
            SetRef(ref, r->FindOrAdd(copy), ref.flag);
        }
    } else {
        const std::string path = r->MakeTempName(tempFolder_, PlotFileRegistry::kDefaultExtension);
        if (useOnlyMode4_ && slot == 4) {
            r->Register(path);
            // The entry takes no reference here and its slot stays empty, so the caller has to
            // hold on to the returned path.
            return path;
        }
        SetRef(ref, r->FindOrAdd(path), false);
    }
    // Slot 0 is the working file proper; getting one for another slot does not mark the graphics
    // table modified.
    if (slot == 0) RegisterElement(*e);
    return r->PathOf(ref.handle);
}

std::string MupadPlotFileStore::DocumentPathText(const std::string& key)
{
    SyncFolder();
    const std::string path = WorkingPath(key);
    if (path.empty() || folder_.empty()) return path;
    const std::string under = fs::path(path).lexically_relative(folder_).generic_string();
    // With folder "/d", "/d/p/a.xvz" gives "p/a.xvz". A file outside it, or on another root, gives
    // "../" or nothing, and its full path is used instead.
    return under.empty() || under.rfind("..", 0) == 0 ? fs::path(path).generic_string() : under;
}

bool MupadPlotFileStore::EnsureSlot0(const std::string& key)
{
    PlotFileEntry* e = Find(key);
    if (!e) return false;
    if (e->files[0].handle == 0) {
        // Slot 4 is no source here: an entry holding just a drawing file stays without a working
        // file, and the answer is false.
        const int from = FirstSet(*e, {1, 2, 3, 5, 6});
        if (from >= 0) CopyRef(e->files[0], e->files[static_cast<std::size_t>(from)]);
    }
    return e->files[0].handle != 0;
}

void MupadPlotFileStore::ClearWorkingFile(const std::string& key, int slot)
{
    PlotFileEntry* e = Find(key);
    if (!e || slot < 0 || slot >= PlotFileEntry::kSlots) return;
    ClearRef(e->files[static_cast<std::size_t>(slot)]);
    // Emptying the last slot deletes the entry, and the key then finds nothing.
    DeleteIfEmpty(*e);
}

bool MupadPlotFileStore::IsPrivate(const std::string& key, int slot) const
{
    const PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    if (!e || !r || slot < 0 || slot >= PlotFileEntry::kSlots) return false;
    const int h = e->files[static_cast<std::size_t>(slot)].handle;
    // An empty slot counts as private, since there is no file that would have to be copied.
    return h == 0 || r->CanDelete(h);
}

std::string MupadPlotFileStore::EditCopyPath(const std::string& key) const
{
    const PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    return e && r ? r->PathOf(e->editCopy.handle) : std::string();
}

int MupadPlotFileStore::CopyOnWrite(const std::string& key)
{
    SyncFolder();
    PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    if (!e || !r) return -1;
    // An edit copy that already exists is kept, so a second call does not overwrite edits with the
    // working file.
    if (e->editCopy.handle == 0) {
        const int from = e->files[0].handle != 0 ? 0 : FirstSet(*e, {5, 1, 6, 2, 3});
        if (from >= 0) CopyRef(e->editCopy, e->files[static_cast<std::size_t>(from)]);
    }
    // The edit copy must be the viewer's alone.
    if (e->editCopy.handle != 0 && (r->References(e->editCopy.handle) > 1 || !r->CanDelete(e->editCopy.handle)))
        SetRef(e->editCopy, r->FindOrAdd(MakePrivate(e->editCopy.handle)), false);
    // The handle is returned even when the entry had no file to copy, so it does not prove that an
    // edit copy exists.
    return e->handle;
}

void MupadPlotFileStore::ClearEditCopy(const std::string& key)
{
    if (PlotFileEntry* e = Find(key)) {
        ClearRef(e->editCopy);
        // An entry made by NewEntryWithEditCopy and not yet committed has no other file, so
        // dropping its edit copy deletes it.
        DeleteIfEmpty(*e);
    }
}

bool MupadPlotFileStore::CommitEdit(const std::string& key)
{
    PlotFileEntry* e = Find(key);
    if (!e || e->editCopy.handle == 0) return false;
    // Compared before the copy below, after which both would refer to the same file.
    const bool changed = e->files[0].handle != e->editCopy.handle;
    // Slot 0 takes its reference before the edit copy gives up its own, so the edited file stays
    // referenced throughout.
    CopyRef(e->files[0], e->editCopy);
    ClearRef(e->editCopy);
    if (changed) RegisterElement(*e);
    return changed;
}

std::string MupadPlotFileStore::NewEntryWithWorkingFile(const ElementRef* element, bool pending, std::string& key)
{
    SyncFolder();
    const int handle = NewEntryWithNextKey(element, pending);
    PlotFileEntry* e = FindHandle(handle);
    PlotFileRegistry* r = Registry();
    if (!e || !r) return {};
    // key is written once the entry exists; when nothing could be made, the caller's key is
    // unchanged and the path empty.
    key = e->key;
    SetRef(e->files[0], r->FindOrAdd(r->MakeTempName(tempFolder_, PlotFileRegistry::kDefaultExtension)), false);
    RegisterElement(*e);
    return r->PathOf(e->files[0].handle);
}

std::string MupadPlotFileStore::NewEntryWithEditCopy(const ElementRef* element, std::string& key)
{
    SyncFolder();
    const int handle = NewEntryWithNextKey(element, false);
    PlotFileEntry* e = FindHandle(handle);
    PlotFileRegistry* r = Registry();
    if (!e || !r) return {};
    key = e->key;
    // Slot 0 stays empty and the table is not marked modified until CommitEdit moves the edit copy
    // there.
    SetRef(e->editCopy, r->FindOrAdd(r->MakeTempName(tempFolder_, PlotFileRegistry::kDefaultExtension)), false);
    return r->PathOf(e->editCopy.handle);
}

int MupadPlotFileStore::NewEntryForFile(const ElementRef* element, const std::string& file, int slot, bool pending)
{
    SyncFolder();
    PlotFileRegistry* r = Registry();
    // The name is checked before an entry is made, so a refused name leaves no empty entry and
    // uses up no key.
    if (!r || !AcceptablePlotFileName(file) || slot < 0 || slot >= PlotFileEntry::kSlots) return -1;
    const std::string path = Resolve(file);
    const int handle = NewEntryWithNextKey(element, pending);
    PlotFileEntry* e = FindHandle(handle);
    if (!e) return -1;
    // A file a document names is the document's: the store never deletes
    // it (only the files it made itself go when nothing needs them).
    r->SetKeep(r->FindOrAdd(path), true);
    PutFile(*e, slot, path, (ModeWord() >> 16) == 4);
    if (!QuietMode(ModeWord())) modified_ = true;
    return handle;
}

bool MupadPlotFileStore::EditCopyTime(const std::string& key, std::int64_t& time) const
{
    const PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    return e && r && r->FileTime(e->editCopy.handle, time);
}

bool MupadPlotFileStore::SlotTime(const std::string& key, int slot, std::int64_t& time) const
{
    const PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    return e && r && slot >= 0 && slot < PlotFileEntry::kSlots && r->FileTime(e->files[static_cast<std::size_t>(slot)].handle, time);
}

void MupadPlotFileStore::ReleaseForMode(std::string& key, std::uint32_t word)
{
    PlotFileEntry* e = Find(key);
    if (!e) return;
    // In mode 6 word is the plain slot number. Otherwise MoveToSlot5 reads the slot from its high
    // half, so 0x10000 means slot 1.
    if ((ModeWord() & 0xFFFF) == 6) {
        if (word < PlotFileEntry::kSlots) ClearRef(e->files[word]);
        if (!e->HasFiles()) {
            DeleteEntry(e->handle);
            // Clearing the caller's key tells it that the entry is gone.
            key.clear();
        }
        return;
    }
    MoveToSlot5(key, word);
}

int MupadPlotFileStore::MoveToSlot5(const std::string& key, std::uint32_t word)
{
    PlotFileEntry* e = Find(key);
    const std::uint32_t from = word >> 16;
    if (!e || from >= PlotFileEntry::kSlots) return 0;
    // An empty source leaves slot 5 with the file it had. Otherwise the file moves: with slots 0
    // and 1 filled, moving slot 1 leaves 0 and 5.
    if (e->files[from].handle != 0 && from != 5) {
        CopyRef(e->files[5], e->files[from]);
        ClearRef(e->files[from]);
    }
    // Counts the filled slots after the move; the edit copy is not among them.
    return static_cast<int>(std::count_if(e->files.begin(), e->files.end(), [](const PlotFileRef& r) { return r.handle != 0; }));
}

void MupadPlotFileStore::RestoreFromSlot5(const std::string& key, std::uint32_t word)
{
    PlotFileEntry* e = Find(key);
    const std::uint32_t target = word >> 16;
    if (!e || target >= PlotFileEntry::kSlots) return;
    // Slot 5 is preferred and slot 6 serves when it is empty.
    const std::size_t source = e->files[5].handle != 0 ? 5 : 6;
    if (e->files[source].handle == 0 || source == target) return;
    // With only the drawing mode in use, slot 4 takes no reference, but the source is emptied all
    // the same.
    if (!(useOnlyMode4_ && target == 4)) CopyRef(e->files[target], e->files[source]);
    ClearRef(e->files[source]);
}

// ---- Document passes ----------------------------------------------------------------------

bool MupadPlotFileStore::RewriteProperty(const GraphicsTableState& state, std::uint32_t& id, TextString& value)
{
    std::string text = value.str();
    // The current element is given both as processed and as source, so it counts as the same
    // element, and the slot and pass decide whether its entry is reused.
    const bool changed = HandleProperty(state.currentElement, state.currentElement, id, text);
    if (changed) value = TextString(text.c_str());
    return changed;
}

bool MupadPlotFileStore::HandleProperty(const ElementRef* processed, const ElementRef* source, std::uint32_t& id, std::string& value)
{
    if (id != kVCamFile && id != kVCamAlias) return false;
    PlotFileRegistry* r = Registry();
    if (!r) return false;
    const std::uint32_t word = ModeWord();
    int slot = static_cast<int>(word & 0xFFFF);
    // 0xFFFF in the low half stands for the drawing slot; PathTextForKey reads it the same way.
    if (slot == 0xFFFF) slot = 4;
    const int pass = static_cast<int>(word >> 16);
    if (slot >= PlotFileEntry::kSlots) return false;
    // Slots 2 and 4 want file names in the property; the other slots want keys.
    const bool resolve = slot != 2 && slot != 4;
    const bool sameElement = !processed || (source && processed->Compare(*source) == ElementRef::kSame);
    // An entry is copied unless shown to be reusable: slots 5 and 6 reuse it, and so does the same
    // element in the listed pairs. Mode word 0x10002, slot 2 in pass 1, is one of these.
    bool copy = true;
    if (slot == 5 || slot == 6) copy = false;
    else if (sameElement && ((slot == 0 && (pass == 1 || pass == 5)) || (slot == 2 && pass == 1) ||
                             ((slot == 1 || slot == 3) && (pass == 2 || pass == 6))))
        copy = false;
    const ElementRef* element = source ? source : (owner_ ? owner_->CurrentElement() : nullptr);

    if (id == kVCamFile) {
        if (!resolve) return false;
        // No source is known yet, so the entry waits for AttachPending to give it its element.
        const bool pending = !source && slot == 1 && pass == 2;
        const int handle = NewEntryForFile(element, value, slot, pending);
        PlotFileEntry* e = FindHandle(handle);
        // A name that is no plot file is dropped with its property.
        id = e ? kVCamAlias : 0;
        value = e ? WideKey(e->key) : std::string();
        if (e && pass == 2 && slot != 2) {
            // In pass 2 slot 2 receives the same file, marked to be kept.
            CopyRef(e->files[2], e->files[static_cast<std::size_t>(slot)]);
            r->SetKeep(e->files[2].handle, true);
        }
        return true;
    }

    std::string key = EntryKeyOf(value);
    PlotFileEntry* e = Find(key);
    if (e) {
        const std::size_t s = static_cast<std::size_t>(slot);
        const std::size_t p = pass < PlotFileEntry::kSlots ? static_cast<std::size_t>(pass) : s;
        if (copy) {
            int from = -1;
            // The first filled slot wins: the one of the pass, then the target slot, then slot 0.
            // If all are empty, the new entry has no file.
            for (std::size_t c : {p, s, std::size_t{0}})
                if (from < 0 && e->files[c].handle != 0) from = static_cast<int>(c);
            const int made = NewEntryWithNextKey(source, false);
            PlotFileEntry* n = FindHandle(made);
            if (n && from >= 0) CopyRef(n->files[s], e->files[static_cast<std::size_t>(from)]);
            if (n) MarkModified();
            e = n;
            key = n ? n->key : std::string();
        } else {
            // The entry is reused: the file of the pass's slot goes to the target slot, and the
            // key in the document stays valid.
            CopyRef(e->files[s], e->files[p]);
        }
        // In slot 2 the document receives the file's name, so the file must outlast this store's
        // references.
        if (e && slot == 2) KeepForSave(e->files[2].handle);
    }
    if (!resolve) {
        std::string path;
        if (e) {
            const std::size_t p = pass < PlotFileEntry::kSlots ? static_cast<std::size_t>(pass) : 0;
            path = r->PathOf(e->files[p].handle);
            if (path.empty()) path = r->PathOf(e->files[static_cast<std::size_t>(slot)].handle);
        }
        // With no file behind the key, the property is dropped by setting its id to 0.
        id = path.empty() ? 0 : kVCamFile;
        value = path.empty() ? std::string() : fs::path(path).lexically_relative(folder_).generic_string();
        // Without a document folder there is nothing to be relative to, so the full path replaces
        // the text.
        if (folder_.empty() && !path.empty()) value = path;
        return true;
    }
    // The key was reused, so the property already reads as it should and counts as unchanged.
    if (!copy) return false;
    id = key.empty() ? 0 : kVCamAlias;
    value = WideKey(key);
    return true;
}

std::string MupadPlotFileStore::PathTextForKey(std::string& key, int slot, bool& copied)
{
    SyncFolder();
    copied = false;
    PlotFileEntry* e = Find(key);
    PlotFileRegistry* r = Registry();
    if (!e || !r) return {};
    const std::uint32_t word = ModeWord();
    // The caller can leave the slot open with 0xFFFF; the pass then gives it. A number past the
    // last slot falls back to slot 0.
    if (slot == 0xFFFF) slot = static_cast<int>(word >> 16);
    if (slot == 0xFFFF || slot >= PlotFileEntry::kSlots) slot = 0;
    int mode = static_cast<int>(word & 0xFFFF);
    if (mode == 0xFFFF) mode = 4;
    const PlotFileRef& from = e->files[static_cast<std::size_t>(slot)];
    auto copyInto = [&](int target) {
        if (target >= 0 && target < PlotFileEntry::kSlots && target != slot) CopyRef(e->files[static_cast<std::size_t>(target)], from);
    };
    // These modes get a file name, full in mode 4 and otherwise relative to the folder. With mode
    // word 0x10004 and the slot left open, slot 1's full path is returned and its file also goes
    // to slot 4.
    if (mode == 2 || mode == 3 || mode == 4 || mode > 6) {
        const std::string path = r->PathOf(from.handle);
        std::string text = path;
        if (mode != 4 && !folder_.empty() && !path.empty()) text = fs::path(path).lexically_relative(folder_).generic_string();
        if (!(useOnlyMode4_ && mode == 4)) copyInto(mode);
        return text;
    }
    copied = true;
    // Modes 0 and 5 return the key without placing the file in their slot.
    if (mode != 0 && mode != 5) copyInto(mode);
    return WideKey(key);
}

void MupadPlotFileStore::RemoveElement(const ElementRef& element, bool all, bool same)
{
    std::vector<int> gone;
    for (auto& [handle, e] : entries_) {
        if (!e->element) continue;
        // With same set, both tests must hold; otherwise an equal comparison is enough.
        const bool match = same ? e->element->IsSame(element) && e->element->Compare(element) == ElementRef::kSame
                                : e->element->Compare(element) == ElementRef::kSame;
        if (!match) continue;
        ClearRef(e->files[1]);
        if (all) {
            ClearRef(e->files[0]);
            ClearRef(e->files[5]);
        }
        // Handles are collected and deleted after the loop, because erasing inside it would
        // invalidate the iterator. Files in the remaining slots or an edit copy keep the entry
        // alive.
        if (!e->HasFiles()) gone.push_back(handle);
    }
    for (int h : gone) DeleteEntry(h);
    if (!gone.empty()) Purge();
}

void MupadPlotFileStore::OnContainerReleased(const TableCursorBase* container)
{
    std::vector<int> gone;
    for (auto& [handle, e] : entries_) {
        if (!e->element || e->element->Container() != container) continue;
        ClearRef(e->files[1]);
        // The reference points into the container being released, so it has to go even when the
        // entry stays for its other files.
        e->element.reset();
        if (!e->HasFiles()) gone.push_back(handle);
    }
    for (int h : gone) DeleteEntry(h);
}

void MupadPlotFileStore::ResetTransient()
{
    std::vector<int> gone;
    for (auto& [handle, e] : entries_) {
        ClearRef(e->files[4]);
        ClearRef(e->files[2]);
        ClearRef(e->files[3]);
        if (!e->HasFiles()) gone.push_back(handle);
    }
    for (int h : gone) DeleteEntry(h);
}

void MupadPlotFileStore::AttachPending(const ElementRef& element)
{
    for (auto& [handle, e] : entries_) {
        if (!e->pending) continue;
        // Cleared even when the element is not set, so that a later call does not bind this entry
        // to another element.
        e->pending = false;
        e->element = element.IsSet() ? std::make_unique<ElementRef>(element) : nullptr;
    }
}

void MupadPlotFileStore::OnContextChanged(std::uint32_t context, const ElementRef*)
{
    // Leaving the drawing context does not reset this. Once it is set, PutFile and
    // EnsureWorkingFile just register files for slot 4.
    if (context == DocumentGraphics::kDrawingContext) useOnlyMode4_ = true;
}

int MupadPlotFileStore::OnPrepareSave(const GraphicsTableState&, std::uint32_t saveFlags)
{
    PrepareSave(saveFlags);
    return 0;
}

void MupadPlotFileStore::PrepareSave(std::uint32_t flags)
{
    SyncFolder();
    PlotFileRegistry* r = Registry();
    if (!r) return;
    if (flags & 2) modified_ = true;
    for (auto& [handle, e] : entries_) {
        e->doneMask = 0;
        // A working file that went missing is replaced by the edit copy.
        if ((e->files[0].handle == 0 || !r->Exists(e->files[0].handle)) && e->editCopy.handle != 0) CopyRef(e->files[0], e->editCopy);
        // Every working file is kept for the save: the document saved may
        // name it (a frame taken out of a paragraph is not told to the
        // store, and undo can bring it back). Which of them the saved
        // document names is looked at when it closes.
        if (e->files[0].handle == 0) continue;
        // A working file that lies outside the document's folder is
        // copied beside the document, so that the saved document has it.
        const std::string path = r->PathOf(e->files[0].handle);
        const std::string under = fs::path(path).lexically_relative(folder_).generic_string();
        // A file "/t/a.xvz" with folder "/d" gives "../t/a.xvz" and is copied. This needs the
        // temporary folder to be the document's; where that folder cannot be written to, the file
        // stays where it is.
        if (!folder_.empty() && (under.empty() || under.rfind("..", 0) == 0) && tempFolder_ == folder_)
            SetRef(e->files[0], r->CopyTo(e->files[0].handle, tempFolder_ + "/"), e->files[0].flag);
        // Follows the copying above, so that slot 1, which WriteSavedData writes, names the file
        // beside the document.
        CopyRef(e->files[1], e->files[0]);
        KeepForSave(e->files[1].handle);
        e->doneMask |= 1;
        modified_ = true;
    }
}

void MupadPlotFileStore::FinishSave(std::uint32_t flags)
{
    std::vector<int> gone;
    for (auto& [handle, e] : entries_) {
        // Bit 4 of the flags spares slot 2 and bit 8 slot 3: flags 4 keeps slot 2 and clears slot
        // 3.
        if (!(flags & 4)) ClearRef(e->files[2]);
        if (!(flags & 8)) ClearRef(e->files[3]);
        if (!e->HasFiles()) gone.push_back(handle);
    }
    for (int h : gone) DeleteEntry(h);
}

bool MupadPlotFileStore::WriteSavedData(ByteBuffer& buffer, std::int64_t& continuation, std::uint32_t version, bool all)
{
    (void)version;
    PlotFileRegistry* r = Registry();
    if (buffer.GetCapacity() < kBufferSize && !buffer.Reserve(kBufferSize)) return false;
    buffer.SetLength(0);
    // Zero starts a new series, whose first buffer carries the signature, name and folder. Later
    // calls append records alone.
    if (continuation == 0) {
        if (all)
            for (auto& [handle, e] : entries_) ClearRef(e->files[3]);
        buffer.AppendTextZ(kSignature);
        buffer.AppendTextZ(name_.c_str());
        buffer.AppendTextZ(folder_.c_str());
    }
    auto* codec = owner_ ? static_cast<ElementRefCodec*>(owner_->Document()) : nullptr;
    // continuation is a handle, and writing goes on with the first entry above it.
    for (auto it = entries_.upper_bound(static_cast<int>(continuation)); it != entries_.end(); ++it) {
        PlotFileEntry& e = *it->second;
        if (e.files[1].handle == 0 && e.files[6].handle == 0) continue;
        ByteBuffer record;
        const std::string key = WideKey(e.key);
        // Holds the place of the record's length, which is filled in once the record is complete.
        AppendLittle32(record, 0);
        AppendLittle16(record, static_cast<std::uint32_t>(key.size()));
        record.Append(key.data(), static_cast<std::uint32_t>(key.size()));
        if (e.element) {
            // An entry whose element cannot be written is left out whole; its half-built record is
            // not appended.
            if (!codec || codec->AppendElementRef(*e.element, record) == 0) continue;
        } else {
            // A zero byte says that there is no element; ReadSavedData tests for it.
            record.AppendByte(0);
        }
        for (int slot : {1, 6}) {
            const PlotFileRef& ref = e.files[static_cast<std::size_t>(slot)];
            const std::string path = r ? r->PathOf(ref.handle) : std::string();
            if (path.empty()) continue;
            AppendLittle16(record, static_cast<std::uint32_t>(slot));
            AppendLittle16(record, static_cast<std::uint32_t>(path.size()));
            record.Append(path.data(), static_cast<std::uint32_t>(path.size()));
            AppendLittle16(record, ref.flag ? 1 : 0);
        }
        AppendLittle16(record, kItemEnd);
        // The length includes its own four bytes. A three-character key without element and with
        // one ten-character path gives 4 + 2 + 3 + 1 + 16 + 2 = 28.
        const std::uint32_t length = record.GetLength();
        for (int i = 0; i < 4; ++i) record.GetData()[i] = static_cast<char>(length >> (8 * i));
        if (all) {
            const int from = e.files[1].handle != 0 ? 1 : 6;
            CopyRef(e.files[3], e.files[static_cast<std::size_t>(from)]);
            KeepForSave(e.files[3].handle);
        }
        // The four extra bytes leave room for the end mark, which may follow any record.
        if (length + 4 >= kBufferSize - buffer.GetLength()) {
            // The next call starts with this entry.
            continuation = it->first - 1;
            return buffer.GetLength() > 0;
        }
        buffer.AppendBuffer(record);
    }
    // Tells the caller that the series is complete.
    continuation = 0;
    AppendLittle32(buffer, kEndMark);
    return buffer.GetLength() > 0;
}

bool MupadPlotFileStore::ReadSavedData(const ByteBuffer& buffer, std::uint32_t version)
{
    if (version < kOldestVersion) return false;
    const char* data = buffer.GetData();
    const std::uint32_t total = buffer.GetLength();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The count includes the closing zero, as AppendTextZ wrote it.
    const std::size_t signature = std::strlen(kSignature) + 1;
    std::uint32_t at = 0;
    if (data && total >= signature && std::memcmp(data, kSignature, signature) == 0) {
        at = static_cast<std::uint32_t>(signature);
        std::string texts[2];
        for (std::string& t : texts) {
            // The search stops at the end of the buffer, so a text without its zero is refused
            // rather than read past the end.
            const void* zero = at < total ? std::memchr(data + at, 0, total - at) : nullptr;
            if (!zero) return false;
            t.assign(data + at, static_cast<std::size_t>(static_cast<const char*>(zero) - (data + at)));
            at += static_cast<std::uint32_t>(t.size() + 1);
        }
        if (!texts[0].empty()) savedName_ = texts[0];
        if (!texts[1].empty()) FolderChanged(texts[1]);
    } else if (!data || !readingOn_) {
        // Not this store's data (and no earlier buffer of it to continue).
        return false;
    }
    // Lets the next buffer come without a signature; it stays set until the end mark is seen.
    readingOn_ = true;
    auto* document = owner_ ? owner_->Document() : nullptr;
    while (at + 4 <= total && ReadLittle32(bytes + at) != kEndMark) {
        const std::uint32_t length = ReadLittle32(bytes + at);
        // A length below 8 or beyond the buffer ends the reading. Records taken before it stay,
        // and the result is still true.
        if (length < 8 || length > total - at) break;
        const std::uint32_t end = at + length;
        std::uint32_t p = at + 4;
        const std::uint32_t keyLength = ReadLittle16(bytes + p);
        p += 2;
        if (p + keyLength > end) break;
        const std::string key = EntryKeyOf(std::string(data + p, keyLength));
        p += keyLength;
        ElementRef element;
        if (p < end && data[p] == 0) {
            ++p;
        } else if (!document || !document->ReadElementRef(buffer, p, version, element)) {
            // The element is gone: its text is passed over.
            const void* zero = std::memchr(data + p, 0, end - p);
            p = zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - data) + 1 : end;
        }
        // A key already in use gives no entry, and the whole record is then passed over.
        const int handle = NewEntry(element.IsSet() ? &element : nullptr, key, false);
        PlotFileEntry* e = FindHandle(handle);
        while (e && p + 2 <= end && ReadLittle16(bytes + p) != kItemEnd) {
            if (p + 4 > end) break;
            const int slot = static_cast<int>(ReadLittle16(bytes + p));
            const std::uint32_t n = ReadLittle16(bytes + p + 2);
            // Four bytes of slot and length, the path and two bytes of flag must all lie within
            // the record.
            if (p + 4 + n + 2 > end) break;
            const std::string path(data + p + 4, n);
            const bool flag = ReadLittle16(bytes + p + 4 + n) != 0;
            // Moved on before the checks below, so that a refused file is skipped and the next one
            // is still read.
            p += 4 + n + 2;
            if (!AcceptablePlotFileName(path) || slot >= PlotFileEntry::kSlots) continue;
            if (PlotFileRegistry* r = Registry()) r->SetKeep(r->FindOrAdd(path), true);
            PutFile(*e, slot, path, flag);
        }
        if (e) {
            const int first = FirstSet(*e, {0, 1, 2, 3, 4, 5, 6});
            if (first >= 0) {
                // Slots 3 and 2 are not written by WriteSavedData; when empty they take the first
                // file found.
                for (std::size_t s : {std::size_t{3}, std::size_t{2}})
                    if (e->files[s].handle == 0) CopyRef(e->files[s], e->files[static_cast<std::size_t>(first)]);
                if (PlotFileRegistry* r = Registry()) r->SetKeep(e->files[2].handle, true);
            } else {
                // None of the record's files was accepted, so the new entry goes again.
                DeleteEntry(handle);
            }
        }
        // Goes by the stated length, not by p, so unread bytes in one record do not shift the
        // next.
        at = end;
    }
    // Without the end mark, the next buffer goes on with records.
    if (at + 4 <= total && ReadLittle32(bytes + at) == kEndMark) readingOn_ = false;
    return true;
}
