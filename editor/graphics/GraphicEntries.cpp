// The graphics service's table of graphic entries: handles, use counts
// mirrored onto the shared file records, clones, and the changes of an
// entry's source and target files.
#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <ctime>
#include <strings.h>

#include "FileUtil.h"
#include "GraphicsService.h"
#include "PicturePlacement.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// Kinds index the use count arrays of entries and files, so callers test a kind here before they
// touch a count.
bool ValidKind(int kind) { return kind >= 0 && kind < GraphicEntry::kKinds; }

// The native form of a record's path, as the converters read it.
std::string PathText(const GraphicFile* file)
{
    // No record gives an empty string, and a path that cannot be converted comes back unchanged.
    if (!file) return {};
    const std::string text = file->path.GetText().str();
    return lwp::ToNativePath(text).value_or(text);
}

// Case does not matter, so ".BMP" matches ".bmp", and two files without an extension match as
// well.
bool SameExtensionOf(const FileSpec& a, const FileSpec& b)
{
    const TextString x = a.GetExtension().GetText();
    const TextString y = b.GetExtension().GetText();
    // The lengths are compared first because strncasecmp stops after x's length: on its own it
    // would take "tif" and "tiff" for equal.
    return x.GetLength() == y.GetLength() && strncasecmp(x.c_str(), y.c_str(), x.GetLength()) == 0;
}

// The file is used by this kind alone, at most once, and nothing keeps it
// from being replaced.
bool UsedByKindAlone(const GraphicFile& file, int kind)
{
    // A single use of another kind is enough to refuse, whatever the count of the asked kind is.
    for (int k = 0; k < GraphicFile::kKinds; ++k)
        if (k != kind && file.useCounts[k] > 0) return false;
    // A count of 0 also passes, so a record nobody uses yet can be replaced. Either of the two
    // flags refuses it regardless of the counts.
    return file.useCounts[kind] <= 1 && !(file.fileFlags & (kFileKeepFixed | kFileExclusive));
}

// Tells whether one entry can stand in for another without changing the picture held in memory.
// Only metafile and bitmap are compared; a DIB plays no part.
bool SamePictureForms(const GraphicEntry& a, const GraphicEntry& b)
{
    const PictureRecord* x = a.picture.get();
    const PictureRecord* y = b.picture.get();
    const bool xHas = x && (x->HasMetafile() || x->HasBitmap());
    const bool yHas = y && (y->HasMetafile() || y->HasBitmap());
    // If either entry lacks both forms, they match only when the other lacks them too.
    if (!xHas || !yHas) return xHas == yHas;
    // The cache key identifies shared image data, not equal pixels: a clone's bitmap matches its
    // original, while the same picture loaded twice does not.
    return x->metafile == y->metafile && x->bitmap.cacheKey() == y->bitmap.cacheKey();
}

// Adds (sign 1) or takes away (-1) the entry's counts on a file record.
void MoveCounts(const GraphicEntry& entry, GraphicFile* file, int sign)
{
    if (!file) return;
    // Each kind moves separately. An entry with 2 uses of kind 0 takes a file's count from 5 to 3
    // with sign -1, and from 3 back to 5 with sign 1.
    for (int k = 0; k < GraphicEntry::kKinds; ++k)
        if (entry.useCounts[k] > 0) file->useCounts[k] = static_cast<std::int16_t>(file->useCounts[k] + sign * entry.useCounts[k]);
}

// Points one side of the entry at a record, its counts moving along.
void AttachSide(GraphicEntry& entry, GraphicFile*& side, std::string& path, std::uint32_t& flags, GraphicFile* file)
{
    // The old record must lose the counts before the pointer changes, or they would stay on it for
    // good. Attaching the record already there takes the counts away and adds them again, so the
    // totals end where they began.
    MoveCounts(entry, side, -1);
    side = file;
    MoveCounts(entry, file, 1);
    // The entry keeps its own copies of path and flags. Code that changes a record's flags after
    // this has to renew the entry's copy itself.
    path = PathText(file);
    flags = file ? file->fileFlags : 0;
}

// 1 with the first side's path (the source's, or the target's when
// sourceFirst is false), 2 with the other's, 0 without files; read takes a
// local copy where there is one.
int FirstPath(const GraphicEntry* entry, bool sourceFirst, bool read, FileSpec& path, std::uint32_t* flags)
{
    if (!entry) return 0;
    const GraphicFile* first = sourceFirst ? entry->sourceFile : entry->targetFile;
    const GraphicFile* second = sourceFirst ? entry->targetFile : entry->sourceFile;
    int answer = 1;
    // The position counts even when a side is empty: with no target and a usable source, a
    // target-first call answers 2. A file that yields no path is passed over in the same way.
    for (const GraphicFile* file : {first, second}) {
        if (file && (read ? file->GetReadPath(path, flags) : file->GetPath(path, flags))) return answer;
        ++answer;
    }
    return 0;
}

}  // namespace

// A handle is the slot's index plus one, so 0 never names an entry. A slot emptied by RemoveEntry
// gives null just like a handle out of range, and callers rely on that test.
GraphicEntry* GraphicsService::Entry(std::int32_t handle)
{
    if (handle < 1 || static_cast<std::size_t>(handle) > entries_.size()) return nullptr;
    return entries_[handle - 1].get();
}

const GraphicEntry* GraphicsService::Entry(std::int32_t handle) const
{
    if (handle < 1 || static_cast<std::size_t>(handle) > entries_.size()) return nullptr;
    return entries_[handle - 1].get();
}

// Counts the occupied slots; the table itself does not shrink when entries are removed.
std::size_t GraphicsService::EntryCount() const
{
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e != nullptr; }));
}

// Takes the first empty slot before growing the table, so the handle of a removed entry is given
// out again. The new entry has neither files nor uses; callers attach the files and then call
// AddUse.
GraphicEntry* GraphicsService::MakeEntry()
{
    auto free = std::find(entries_.begin(), entries_.end(), nullptr);
    if (free == entries_.end()) {
        // With 65535 slots the last handle is 0xFFFF. A full table gives null, which callers turn
        // into a failed request.
        if (entries_.size() >= 0xFFFF) return nullptr;  // handles are 16-bit
        entries_.emplace_back();
        // Growing the vector invalidates its iterators, so the position is taken anew. Pointers to
        // entries survive, because the slots own them through unique_ptr.
        free = entries_.end() - 1;
    }
    *free = std::make_unique<GraphicEntry>();
    (*free)->handle = static_cast<std::int32_t>(free - entries_.begin()) + 1;
    return free->get();
}

// Leaves the entry's file name alone; only AttachTarget sets that.
void GraphicsService::AttachSource(GraphicEntry& entry, GraphicFile* file)
{
    AttachSide(entry, entry.sourceFile, entry.sourcePath, entry.sourceFlags, file);
}

void GraphicsService::AttachTarget(GraphicEntry& entry, GraphicFile* file)
{
    AttachSide(entry, entry.targetFile, entry.targetPath, entry.targetFlags, file);
    // Without a target the name comes from the source, so a caller that sets both sides attaches
    // the source first.
    GraphicFile* named = file ? file : entry.sourceFile;
    entry.fileName = TextString();
    if (named) named->FileNameText(entry.fileName);
}

// Empties the slot and everything kept under its handle. Any pointer or reference to the entry is
// dead afterwards.
void GraphicsService::RemoveEntry(std::int32_t handle)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return;
    // The library images go through their bindings (the entry's
    // destructor); the counts leave the files.
    MoveCounts(*entry, entry->targetFile, -1);
    // Both sides are taken off even when they are the same record, since AddUse counted that
    // record once for each side.
    MoveCounts(*entry, entry->sourceFile, -1);
    // MakeEntry hands the handle out again, so whatever is stored under it must go now, or the
    // next entry would show this one's picture.
    drawn_.erase(handle);
    cache_->DropPicture(static_cast<std::uint32_t>(handle), kCachedAll);
    decoded_.erase(handle);
    entries_[handle - 1].reset();
}

// Both sides must be the very same records, and an empty side matches only an empty side. Handles
// start at 1, so an except of 0 leaves no entry out.
GraphicEntry* GraphicsService::FindEntryWithFiles(const GraphicFile* target, const GraphicFile* source, std::int32_t except)
{
    for (auto& entry : entries_)
        if (entry && entry->handle != except && entry->targetFile == target && entry->sourceFile == source) return entry.get();
    return nullptr;
}

std::int32_t GraphicsService::AcquireGraphic(const FileSpec& target, std::uint32_t targetFlags, const FileSpec& source,
                                             std::uint32_t sourceFlags, int kind)
{
    // One of the two paths may be empty, but not both. A result of 0 means no entry was made or
    // found.
    if ((target.IsEmpty() && source.IsEmpty()) || !ValidKind(kind)) return 0;
    GraphicFile* targetFile = files_->AcquireFile(target, targetFlags, kind, false);
    GraphicFile* sourceFile = files_->AcquireFile(source, sourceFlags, kind, false);
    if (targetFile) targetFile->fileFlags |= targetFlags;
    if (sourceFile) sourceFile->fileFlags |= sourceFlags;
    // Existing entries are searched only when each record present already has a use. Otherwise a
    // new entry is made for the pair.
    const bool filesUsed = (!targetFile || targetFile->TotalUse() > 0) && (!sourceFile || sourceFile->TotalUse() > 0);
    GraphicEntry* entry = filesUsed ? FindEntryWithFiles(targetFile, sourceFile, 0) : nullptr;
    if (!entry) {
        entry = MakeEntry();
        if (!entry) return 0;
        // The new entry has no counts yet, so attaching moves nothing. The AddUse below then
        // counts the use on the entry and on both files.
        AttachSource(*entry, sourceFile);
        AttachTarget(*entry, targetFile);
    }
    return AddUse(entry->handle, kind);
}

// Counts one use on the entry and on each of its files, and answers the handle, or 0 on failure.
// The counts must change together, since ReleaseGraphic takes them off in the same way.
std::int32_t GraphicsService::AddUse(std::int32_t handle, int kind)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind)) return 0;
    // An uncounted use still answers the handle, so the caller sees success although no count has
    // changed.
    if (kind == 4) {
        // Drawing uses count only while the clipboard takes its pictures.
        if (!redrawMark_) return handle;
        releaseMark_ = true;
    }
    ++entry->useCounts[kind];
    if (entry->targetFile) ++entry->targetFile->useCounts[kind];
    // A record that is both source and target gets two counts here for one use of the entry.
    if (entry->sourceFile) ++entry->sourceFile->useCounts[kind];
    return handle;
}

// Makes a second entry on the same file records, with a single use of the given kind. The original
// keeps its uses, so a caller that moves over to the clone must release its own use of the
// original.
std::int32_t GraphicsService::CloneForUse(std::int32_t handle, int kind)
{
    if (!Entry(handle) || !ValidKind(kind)) return 0;
    GraphicEntry* clone = MakeEntry();
    if (!clone) return 0;
    const GraphicEntry& entry = *Entry(handle);
    clone->stateFlags = entry.stateFlags;
    if (entry.picture) {
        // Settings and forms are shared; the library images stay with the
        // entry that made them.
        PictureRecord& to = clone->Picture();
        const PictureRecord& from = *entry.picture;
        to.importKind = from.importKind;
        to.exportKind = from.exportKind;
        to.importBinding = from.importBinding;
        to.exportBinding = from.exportBinding;
        to.mapMode = from.mapMode;
        to.originX = from.originX;
        to.originY = from.originY;
        to.extentX = from.extentX;
        to.extentY = from.extentY;
        to.unitsX = from.unitsX;
        to.unitsY = from.unitsY;
        to.metafile = from.metafile;
        to.metafileKind = from.metafileKind;
        to.bitmap = from.bitmap;
        to.palette = from.palette;
        to.dib = from.dib;
        to.importMessage = from.importMessage;
        to.exportMessage = from.exportMessage;
        to.importDetail = from.importDetail;
        to.exportDetail = from.exportDetail;
    }
    // The clone has no counts at this point, so the files gain only the one use that AddUse adds
    // at the end, not the original's uses.
    AttachSource(*clone, entry.sourceFile);
    AttachTarget(*clone, entry.targetFile);
    // AttachTarget has just worked out a name from the files; the original's name replaces it.
    clone->fileName = entry.fileName;
    return AddUse(clone->handle, kind);
}

// Takes one use off, or all uses of the kind, and removes the entry once no kind uses it. True
// means a use was released, and the handle may be invalid from then on.
bool GraphicsService::ReleaseGraphic(std::int32_t handle, int kind, bool onlyIfUsed, bool all)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind)) return false;
    std::int16_t& count = entry->useCounts[kind];
    if (count < 0 || (onlyIfUsed && count <= 0)) return false;
    // The loop runs at least once. With all set, a count of 3 takes three rounds, and both files
    // lose 3 as well.
    do {
        --count;
        if (entry->targetFile) --entry->targetFile->useCounts[kind];
        if (entry->sourceFile) --entry->sourceFile->useCounts[kind];
    } while (all && count > 0);
    if (entry->TotalUse() > 0) return true;
    // The records are noted before RemoveEntry destroys the entry that names them.
    GraphicFile* target = entry->targetFile;
    GraphicFile* source = entry->sourceFile;
    if (target && target->TotalUse() == 0) ++releasedFiles_;
    // A record on both sides is counted as released only once.
    if (source && source != target && source->TotalUse() == 0) ++releasedFiles_;
    RemoveEntry(handle);
    // The sweep is not forced, so it may decline because the last one was too recent. The counter
    // then stays up and a later release tries again.
    if (releasedFiles_ > sweepThreshold_) SweepFiles(false);
    return true;
}

int GraphicsService::SweepFiles(bool force)
{
    const auto now = static_cast<std::int32_t>(std::time(nullptr));
    // Unforced sweeps keep at least 200 seconds apart. The difference is cut to 16 bits, so a
    // clock set back by 10 seconds gives 65526 and the sweep runs instead of waiting for the clock
    // to catch up.
    if (!force && static_cast<std::uint16_t>(now - lastSweep_) < 200) return 0;
    // A record an entry still names stays, even without uses (an entry
    // whose only use was a drawing use not counted).
    const int removed = files_->PurgeIdleFiles([this](const GraphicFile& file) {
        // Entries hold plain pointers to the records, so purging one that is still named would
        // leave a dangling pointer.
        for (const auto& entry : entries_)
            if (entry && (entry->sourceFile == &file || entry->targetFile == &file)) return true;
        return false;
    });
    // A sweep may remove more records than the counter has seen, hence the floor at 0.
    releasedFiles_ = static_cast<std::uint16_t>(std::max(0, releasedFiles_ - removed));
    lastSweep_ = now;
    return removed;
}

// The kind serves only as a check: the source loses the counts of every kind the entry has. The
// entry keeps its own counts and its target.
bool GraphicsService::DropSourceFile(std::int32_t handle, int kind, bool onlyIfUsed)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind) || (onlyIfUsed && entry->useCounts[kind] <= 0)) return false;
    AttachSource(*entry, nullptr);
    return true;
}

std::uint32_t GraphicsService::SetEntryFlags(std::int32_t handle, std::uint32_t set, std::uint32_t clear)
{
    GraphicEntry* entry = Entry(handle);
    return entry ? entry->SetFlags(set, clear) : 0;
}

// Bit 1 of which selects the source and bit 2 the target. The answer is the old flags of the last
// file changed, so with both selected and present it is the target's.
std::uint32_t GraphicsService::SetFileFlags(std::int32_t handle, std::uint32_t set, std::uint32_t clear, int which)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    std::uint32_t old = 0;
    for (GraphicFile* file : {(which & 1) ? entry->sourceFile : nullptr, (which & 2) ? entry->targetFile : nullptr}) {
        if (!file) continue;
        std::uint32_t clearing = clear;
        // A file that printing or the clipboard uses, or that is kept, keeps
        // its 0x4.
        if (file->useCounts[2] > 0 || file->useCounts[3] > 0 || (file->fileFlags & (kFileKeep2 | kFileKeepFixed)))
            clearing &= ~std::uint32_t{kFileKeep4};
        old = file->fileFlags;
        // Clearing comes before setting, so a bit named in both ends up set.
        file->fileFlags = (old & ~clearing) | set;
    }
    // Both copies are renewed, whichever side was selected, because the two sides can share one
    // record.
    if (entry->sourceFile) entry->sourceFlags = entry->sourceFile->fileFlags;
    if (entry->targetFile) entry->targetFlags = entry->targetFile->fileFlags;
    return old;
}

// Answers 1 for the source's own path, 2 when the target's had to serve, and 0 when neither gives
// one.
int GraphicsService::GetSourcePath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const
{
    return FirstPath(Entry(handle), true, false, path, flags);
}

// The numbers tell preferred from fallback, not source from target: 2 here means that the path is
// the source's.
int GraphicsService::GetTargetPath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const
{
    return FirstPath(Entry(handle), false, false, path, flags);
}

int GraphicsService::GetSourceReadPath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const
{
    return FirstPath(Entry(handle), true, true, path, flags);
}

// Succeeds for any existing entry, even one without files. The path of an empty side is left as
// the caller passed it, while its flags become 0.
bool GraphicsService::GetFilePaths(std::int32_t handle, FileSpec& source, std::uint32_t& sourceFlags, FileSpec& target,
                                   std::uint32_t& targetFlags, bool& localCopy) const
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry) return false;
    sourceFlags = targetFlags = 0;
    const auto take = [&localCopy](const GraphicFile* file, FileSpec& path, std::uint32_t& flags) {
        if (!file) return;
        file->GetPath(path, &flags);
        // The flag is only ever raised here, so the caller has to set it to false before the call.
        if (!file->localCopy.IsEmpty()) localCopy = true;
    };
    take(entry->sourceFile, source, sourceFlags);
    take(entry->targetFile, target, targetFlags);
    return true;
}

// Either pointer may be null. The answer has bit 1 for a source and bit 2 for a target, so 3 means
// both are there.
int GraphicsService::GetFileFlagsPair(std::int32_t handle, std::uint32_t* sourceFlags, std::uint32_t* targetFlags) const
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    if (sourceFlags) *sourceFlags = entry->sourceFile ? entry->sourceFile->fileFlags : 0;
    if (targetFlags) *targetFlags = entry->targetFile ? entry->targetFile->fileFlags : 0;
    return (entry->sourceFile ? 1 : 0) | (entry->targetFile ? 2 : 0);
}

bool GraphicsService::GetPictureExtension(std::int32_t handle, TextString& extension) const
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry) return false;
    // A file decides alone, the target before the source. The forms in memory are looked at only
    // when the entry has no file.
    if (const GraphicFile* file = entry->targetFile ? entry->targetFile : entry->sourceFile) return file->ExtensionText(extension);
    const PictureRecord* picture = entry->picture.get();
    if (!picture) return false;
    if (picture->HasMetafile()) extension = ".wmf";
    else if (picture->HasBitmap()) extension = ".bmp";
    else if (picture->HasDib()) extension = ".dib";
    else if (picture->importImage || picture->exportImage) {
        // The export library goes before the import one. A library other than the two below gives
        // an empty extension, yet the call still succeeds.
        const std::int32_t kind = picture->exportKind ? picture->exportKind : picture->importKind;
        extension = kind == kLibraryAccuSoft || kind == kLibraryLeadTools ? ".bmp" : "";
    } else {
        return false;
    }
    return true;
}

bool GraphicsService::HasTargetFile(std::int32_t handle) const
{
    const GraphicEntry* entry = Entry(handle);
    return entry && entry->targetFile;
}

// The source decides when there is one, and the target is looked at only without it.
bool GraphicsService::IsLocalCopyOrRemote(std::int32_t handle) const
{
    const GraphicEntry* entry = Entry(handle);
    const GraphicFile* file = entry ? (entry->sourceFile ? entry->sourceFile : entry->targetFile) : nullptr;
    return file && (!file->localCopy.IsEmpty() || (file->fileFlags & kFileRemote));
}

// Reads the target's time, or the source's without a target. On failure the caller's time stays
// untouched.
bool GraphicsService::GetModTime(std::int32_t handle, std::int32_t& time)
{
    const GraphicEntry* entry = Entry(handle);
    const GraphicFile* file = entry ? (entry->targetFile ? entry->targetFile : entry->sourceFile) : nullptr;
    if (!file) return false;
    time = files_->Probes().SafeModTime(file->path);
    return true;
}

// Only adds bits; clearing them goes through SetFileFlags. The entry's copy is renewed so that it
// agrees with the record.
void GraphicsService::SetSourceFileFlags(std::int32_t handle, std::uint32_t bits)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !entry->sourceFile) return;
    entry->sourceFile->fileFlags |= bits;
    entry->sourceFlags = entry->sourceFile->fileFlags;
}

void GraphicsService::SetTargetFileFlags(std::int32_t handle, std::uint32_t bits)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !entry->targetFile) return;
    entry->targetFile->fileFlags |= bits;
    entry->targetFlags = entry->targetFile->fileFlags;
}

std::uint32_t GraphicsService::RefreshFileFlags(std::int32_t handle, bool sourceOnly)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    // The target goes first unless only the source is wanted. There is no fallback in that case:
    // an entry with just a target then answers 0.
    GraphicFile* file = !sourceOnly && entry->targetFile ? entry->targetFile : entry->sourceFile;
    return file ? files_->Refresh(*file) : 0;
}

// True when the file on that side can be overwritten or exchanged without touching another user.
// An empty side passes, but an entry with more than one use fails whatever its files are.
bool GraphicsService::CanReplaceFile(std::int32_t handle, bool sourceSide, int kind) const
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind) || entry->TotalUse() > 1) return false;
    const GraphicFile* file = sourceSide ? entry->sourceFile : entry->targetFile;
    return !file || UsedByKindAlone(*file, kind);
}

// Works the state out on a copy and returns it; the entry's own stateFlags stay as they were. Bit
// 0x800 stands for the target, 0x400 for the source, and 0x200 is added when the file has appeared
// or changed since an import message was recorded.
std::uint32_t GraphicsService::RefreshFileState(std::int32_t handle)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    std::uint32_t state = entry->stateFlags;
    GraphicFile* target = entry->targetFile;
    GraphicFile* source = entry->sourceFile;
    const std::uint16_t message = entry->picture ? entry->picture->importMessage : 0;
    auto exists = [this](GraphicFile* file) { return file && (files_->Refresh(*file) & kFileExists); };
    // Compares the time on disk with the one kept in the record, so only a newer file counts.
    auto grew = [this](GraphicFile* file) { return files_->Probes().SafeModTime(file->path) > file->modTime; };
    if (message == 5051) {
        // The target adds 0x800 and 0x200, together 0xA00. The source adds 0x400 and 0x200,
        // together 0x600, and is tried only when the target does not exist.
        if (exists(target)) state |= 0xA00;
        else if (exists(source)) state |= 0x600;
    } else if (message != 0) {
        if (target) state |= grew(target) ? 0xA00 : 0x800;
        else if (source) state |= grew(source) ? 0x600 : 0x400;
    } else {
        if (exists(target)) state |= 0x800;
        else if (exists(source)) state |= 0x400;
    }
    return state;
}

std::int32_t GraphicsService::MoveUse(std::int32_t from, std::int32_t to, int kind)
{
    // The new use is added before the old one goes, so files shared by both entries never drop to
    // zero uses in between. If adding fails, the old handle comes back with its use intact.
    if (from == to || !AddUse(to, kind)) return from;
    ReleaseGraphic(from, kind, true);
    return to;
}

bool GraphicsService::CheckFiles(GraphicEntry& entry, int* status)
{
    *status = 0;
    GraphicFile* source = entry.sourceFile;
    GraphicFile* target = entry.targetFile;
    // There is something to settle only with two different records, or with a lone target marked
    // as target only. Otherwise the entry keeps its files as they are.
    const bool distinct = (source && target && target != source) || (!source && target && (target->fileFlags & kFileTargetOnly));
    if (!entry.picture) SelectConverters(entry, distinct ? 3 : 1);
    if (!distinct) {
        // The status holds the source's part in its low 16 bits and the target's in the high ones:
        // source and target on one record give 0x20001.
        if (target) entry.stateFlags |= 0x800;
        else if (source) entry.stateFlags |= 0x400;
        *status = (source ? 1 : 0) + (target ? 0x20000 : 0);
        return true;
    }
    if (!(files_->Refresh(*target) & kFileExists)) {
        // The target does not exist, so the state falls back to the source. The record stays
        // attached, and CheckGraphicFiles notices that the status lacks its part.
        entry.stateFlags = (entry.stateFlags & ~0xC00u) | 0x400;
        *status = source ? 1 : 0;
        return true;
    }
    // Joining the two files changes the entry for everyone who uses it, so it needs a single use,
    // of kind 0 or 1. False asks the caller to try again with a clone.
    if (!(entry.TotalUse() == 1 && (entry.useCounts[0] == 1 || entry.useCounts[1] == 1))) return false;
    if (source) {
        // One file is kept, as the source: the target itself when the
        // source may not be written over, else the source with the
        // target's contents.
        if (!(source->fileFlags & kFileKeep2) || (source->fileFlags & kFileKeepFixed) || source->TotalUse() > entry.TotalUse()) {
            // The target gains the source side's counts before AttachTarget below takes the target
            // side's away, so it stays in use throughout.
            AttachSource(entry, target);
            *status = 2;
        } else {
            *status = 1;
            if (files_->Refresh(*target) != 0) files_->CopyFrom(*source, target, true);
        }
        // Dropping the target also sets the entry's file name anew, this time from the source.
        AttachTarget(entry, nullptr);
        entry.stateFlags = (entry.stateFlags & ~0x800u) | 0x400;
    }
    return true;
}

// The handle may come back changed, to a clone or to another entry with the same files. The answer
// has bit 1 if the source exists and may be overwritten, and bit 2 for the target; remote uses the
// same bits.
int GraphicsService::CheckGraphicFiles(std::int32_t& handle, int kind, int* remote, int* status)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind)) return 0;
    int found = 0;
    const bool checked = CheckFiles(*entry, &found);
    // Compares the status with the files now attached. After a target became the source, the
    // status is 2 where 1 is expected, so the search for an equal entry below still runs.
    const bool expected = (found & 0xFFFF) == (entry->sourceFile ? 1 : 0) && (found >> 16) == (entry->targetFile ? 2 : 0);
    if (!checked || !expected) {
        if (!checked) {
            const std::int32_t clone = CloneForUse(handle, kind);
            if (clone) {
                ReleaseGraphic(handle, kind, true);
                handle = clone;
                // The clone has one use of its own, so for kind 0 or 1 the files can now be joined
                // without disturbing the users of the original.
                CheckFiles(*Entry(handle), &found);
            }
        }
        // The handle may name the clone by now, and the old entry may be gone with its last use,
        // so the pointer is fetched again.
        entry = Entry(handle);
        // Joining files can leave this entry with the same pair as another one. The use moves
        // there, so that the pair is not held twice.
        if (GraphicEntry* same = FindEntryWithFiles(entry->targetFile, entry->sourceFile, handle))
            handle = MoveUse(handle, same->handle, kind);
        entry = Entry(handle);
    }
    if (status) *status = found;
    auto remoteOf = [](const GraphicFile* file) {
        return file && (!file->localCopy.IsEmpty() || file->path.IsUrl() || (file->fileFlags & kFileRemote));
    };
    auto free = [this](GraphicFile* file) {
        return file && (files_->Refresh(*file) & kFileExists) && !(file->fileFlags & (kFileKeep2 | kFileKeepFixed));
    };
    if (remote) *remote = (remoteOf(entry->sourceFile) ? 1 : 0) | (remoteOf(entry->targetFile) ? 2 : 0);
    return (free(entry->sourceFile) ? 1 : 0) | (free(entry->targetFile) ? 2 : 0);
}

// The handle is changed when the use moves to a clone or to an equal entry, so pointers to the
// entry must be fetched again after the call.
bool GraphicsService::SetSourceFile(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option)
{
    return SetFileOfSide(handle, path, flags, kind, option, false);
}

bool GraphicsService::SetTargetFile(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option)
{
    return SetFileOfSide(handle, path, flags, kind, option, true);
}

bool GraphicsService::SetFileOfSide(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option, bool targetSide)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(kind) || path.IsEmpty()) return false;
    // The record is acquired without the given flags, which are applied only once the file has
    // really been set.
    GraphicFile* file = files_->AcquireFile(path, 0, kind, false);
    if ((targetSide ? entry->targetFile : entry->sourceFile) == file) return true;
    // An entry others use is cloned first: they keep its files.
    if (!(entry->TotalUse() <= 1 && entry->TotalUse() == entry->useCounts[kind])) {
        const std::int32_t clone = CloneForUse(handle, kind);
        if (!clone) return false;
        // The clone already holds its own use of the files, so releasing the original's use cannot
        // leave them idle.
        ReleaseGraphic(handle, kind, true);
        handle = clone;
        entry = Entry(handle);
    }
    GraphicFile* otherSide = targetSide ? entry->sourceFile : entry->targetFile;
    // Looks for an entry that already has the pair this one is about to get.
    GraphicEntry* same = targetSide ? FindEntryWithFiles(file, otherSide, handle) : FindEntryWithFiles(otherSide, file, handle);
    // The files alone are not enough: moving to an entry with other picture forms would lose the
    // picture held here.
    if (same && SamePictureForms(*same, *entry)) {
        handle = MoveUse(handle, same->handle, kind);
        return true;
    }
    // A converter of another library lets its image go.
    const std::string extension = ExtensionOf(path.GetText().c_str());
    ImageLibraryBinding* binding = BindingForExtension(extension, targetSide ? 2 : 1);
    if (PictureRecord* picture = entry->picture.get()) {
        ImageLibraryBinding*& current = targetSide ? picture->exportBinding : picture->importBinding;
        LibraryImage*& image = targetSide ? picture->exportImage : picture->importImage;
        if (current && current != binding) {
            // The image must go back through the binding that is still current, so it is released
            // before the binding is cleared.
            if (image) current->ReleaseImage(image);
            image = nullptr;
            current = nullptr;
            (targetSide ? picture->exportKind : picture->importKind) = 0;
        }
    }
    // If this fails after a clone was made, the handle stays on the clone.
    if (targetSide) return SetTargetFileTo(*entry, file, kind, flags, option);
    return SetSourceFileTo(*entry, file, flags, option);
}

bool GraphicsService::SetSourceFileTo(GraphicEntry& entry, GraphicFile* file, std::uint32_t flags, bool option)
{
    if (entry.sourceFile == file) return true;
    // Moving or copying over a file that others use would change their picture, so both the entry
    // and the new file may have one use at most.
    if (entry.TotalUse() > 1 || file->TotalUse() > 1) return false;
    GraphicFile* previous = entry.sourceFile;
    // The old contents are carried over only between files of the same extension. With another
    // extension the entry merely points at the new file.
    if (previous && SameExtensionOf(previous->path, file->path)) {
        bool ok;
        // With the option, or when a flag protects the old file, its contents are copied and it
        // stays in place; otherwise it is moved. The destination is the first argument of
        // CopyFrom.
        if (option || (previous->fileFlags & (kFileKeep2 | kFileKeepFixed))) ok = files_->CopyFrom(*file, previous, true);
        else ok = MoveFileTo(previous->path, file->path);
        if (!ok) return false;
        files_->Refresh(*file);
        // Without the option the old file may have been moved away, so its record is checked
        // against the disk again.
        if (!option) files_->Refresh(*previous);
    }
    AttachSource(entry, file);
    file->fileFlags |= flags;
    // AttachSource copied the flags before the new bits were added, so the copy is renewed here.
    entry.sourceFlags = file->fileFlags;
    return true;
}

bool GraphicsService::SetTargetFileTo(GraphicEntry& entry, GraphicFile* file, int kind, std::uint32_t flags, bool option)
{
    if (entry.targetFile == file) return true;
    const int total = entry.TotalUse();
    // The entry may have one use at most, and it must be of the given kind. The file may have no
    // more uses than the entry.
    if (total > 1 || file->TotalUse() > total || entry.useCounts[kind] != total) return false;
    GraphicFile* previous = entry.targetFile;
    PictureRecord& picture = entry.Picture();
    bool sameExtension;
    if (previous) {
        sameExtension = SameExtensionOf(previous->path, file->path);
    } else {
        ImageLibraryBinding* binding = BindingForExtension(ExtensionOf(file->path.GetText().c_str()), 2);
        // Without an old target there is no extension to compare, so the export converter decides:
        // none chosen yet, or the same one as the new extension calls for, counts as equal.
        sameExtension = !picture.exportBinding || (binding == picture.exportBinding);
    }
    // Becomes true once the new file holds the old target's contents, by a move or a copy.
    bool placed = false;
    if (previous) {
        const bool exists = files_->Refresh(*previous) & kFileExists;
        bool copy = false;
        if (option || (previous->fileFlags & kFileKeep2)) {
            copy = sameExtension && exists;
        } else if (UsedByKindAlone(*previous, kind) && exists) {
            // Nobody else needs the old file under its old path, so it can be moved. If the move
            // fails, a copy is tried instead.
            placed = MoveFileTo(previous->path, file->path);
            if (placed) files_->Refresh(*previous);
            copy = !placed;
        } else {
            // Others still use the old file, or it does not exist. It stays where it is, and its
            // contents are copied only if it exists and the extension is the same.
            copy = sameExtension && exists;
        }
        if (copy) {
            // Tells CopyFrom whether the new file is absent so far.
            const bool fresh = !(files_->Refresh(*file) & kFileExists);
            if (!files_->CopyFrom(*file, previous, fresh)) return false;
            SetFileWritable(file->path, kAccessWrite);
            placed = true;
        }
        if (placed) files_->Refresh(*file);
    }
    if (!placed && !sameExtension && !picture.HasMetafile() && !picture.HasBitmap() && !picture.HasDib() && previous && !entry.sourceFile) {
        // The picture stays readable: its old target becomes its source.
        if (!(files_->Refresh(*previous) & kFileExists)) return false;
        // This has to come before AttachTarget below, which takes the target side's counts off the
        // old file; the source side then keeps it in use.
        AttachSource(entry, previous);
    }
    // The export image belongs to the old target, so it goes even when the converter stays. The
    // binding must still be set at this point to release it.
    if (picture.exportImage && picture.exportBinding) picture.exportBinding->ReleaseImage(picture.exportImage);
    picture.exportImage = nullptr;
    if (!sameExtension) {
        picture.exportBinding = nullptr;
        picture.exportKind = 0;
    }
    // The flags are set before attaching, so AttachTarget copies them into the entry along with
    // the path.
    file->fileFlags |= flags;
    AttachTarget(entry, file);
    return true;
}

// Sets the target if one is named, makes sure no other user shares it, and then lets the
// converters write it. The handle may change on the way, even when the call fails.
bool GraphicsService::ExportGraphicWithDC(std::int32_t& handle, lwp::DeviceContext* dc, int useKind, const std::string& target,
                                          const PictureCrop* crop)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !ValidKind(useKind)) return false;
    if (!entry->picture) SelectConverters(*entry, 1);
    bool ok = true;
    const FileSpec targetSpec(TextString(target.c_str()));
    // An empty target, or one equal to the present path, leaves the target side as it is.
    if (!target.empty() && (!entry->targetFile || entry->targetFile->path.Compare(targetSpec) != 0)) {
        // A target whose folder is missing or closed cannot be set.
        ok = CheckFileName(targetSpec) < 2 && SetTargetFile(handle, targetSpec, 0x1, useKind, false);
    }
    if (ok && !CanReplaceFile(handle, false, useKind)) {
        // Others use the target: a clone takes this use and writes it.
        const std::int32_t clone = CloneForUse(handle, useKind);
        ok = clone != 0;
        if (ok) {
            ReleaseGraphic(handle, useKind, true);
            handle = clone;
            // The clone still shares the old target, so it needs a path of its own; without one
            // the export fails.
            ok = !target.empty() && SetTargetFile(handle, targetSpec, 0, useKind, false);
        }
    }
    entry = Entry(handle);
    if (!entry) return false;
    if (!ok) {
        entry->Picture().exportMessage = 5421;
        // The report is to name the path that was asked for, so it stands in the entry during
        // ReportFailure; afterwards the attached file's path is put back.
        entry->targetPath = target;
        ReportFailure(2, *entry);
        entry->targetPath = PathText(entry->targetFile);
        return false;
    }
    // Without a device context only the files are set and the converters
    // chosen.
    const std::string source = entry->sourcePath;
    if (!ExportGraphicWithDC(*entry, dc, useKind, entry->targetPath, crop)) return false;
    if (!dc) return true;
    // An intermediate file became the picture's source: the service made
    // it, so it goes when nothing uses it any more.
    if (entry->sourcePath != source) {
        GraphicFile* made = files_->AcquireFile(FileSpec(TextString(entry->sourcePath.c_str())), kFileExists, useKind, false);
        // The export changed only the path text. Attaching the record brings the pointer, the
        // flags and the use counts in line with it.
        AttachSource(*entry, made);
    }
    // RefreshFileState compares the file on disk with the record's time to find changes.
    if (entry->sourceFile) files_->UpdateModTime(*entry->sourceFile);
    if (entry->targetFile) {
        // The export has succeeded, so the target is marked as existing without another look at
        // the disk.
        entry->targetFile->fileFlags |= kFileExists;
        entry->targetFlags = entry->targetFile->fileFlags;
    }
    return true;
}

bool GraphicsService::ExportGraphic(std::int32_t& handle, const QPaintDevice* window, int useKind, const std::string& target,
                                    const PictureCrop* crop)
{
    std::unique_ptr<lwp::DeviceContext> dc;
    // Without a window the context stays null, so only the files and converters are set. A window
    // of zero width or height still gets a raster of at least 1 by 1, and 96 dpi serves when it
    // reports no resolution.
    if (window)
        dc = lwp::DeviceContext::CreateRaster(std::max(window->width(), 1), std::max(window->height(), 1),
                                              window->logicalDpiX() > 0 ? window->logicalDpiX() : 96);
    return ExportGraphicWithDC(handle, dc.get(), useKind, target, crop);
}
