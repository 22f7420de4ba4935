// The graphics table's folders and the names of graphics files: where a
// named file is found, whether a remembered name designates a file, and
// the names a slot remembers relative to the document.
#include <vector>

#include "DocumentGraphics.h"
#include "FileUtil.h"
#include "GraphicsService.h"
#include "RequestRouting.h"

namespace {

// The program's graphics folder.
constexpr int kProgramGraphicsFolder = 10008;

// The specs are compared on normalized copies, so the caller's values stay as written. An empty
// spec equals nothing, not even another empty one; callers that want two empty folders to count as
// equal must test for that themselves.
bool SameSpec(const FileSpec& a, const FileSpec& b)
{
    if (a.IsEmpty() || b.IsEmpty()) return false;
    FileSpec x(a);
    FileSpec y(b);
    x.Normalize();
    y.Normalize();
    return x.Compare(y) == 0;
}

// The folder joined with name.
FileSpec InFolder(const FileSpec& folder, const FileSpec& name) { return FileSpec(folder, name.GetText()); }

FileSpec BareName(const FileSpec& name) { return name.GetFileName(false); }

}  // namespace

// Stores one search folder; an index out of range is ignored and an empty path clears the entry.
// Only entries with a lower index are compared, so the folder keeps its earliest place in the
// search order and the later entry becomes empty.
void DocumentGraphics::SetFolder(int index, const TextString& path)
{
    if (index < 0 || index >= kFolders) return;
    FileSpec folder;
    if (!path.IsEmpty()) {
        folder = FileSpec(path);
        folder.AddTrailingSeparator();
        // A folder already searched earlier is not searched twice.
        for (int lower = 0; lower < index; ++lower)
            if (SameSpec(folders_[static_cast<std::size_t>(lower)], folder)) folder = FileSpec();
    }
    folders_[static_cast<std::size_t>(index)] = folder;
}

void DocumentGraphics::SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder)
{
    // A path naming a folder is that folder; any other its directory.
    FileSpec document(documentPath);
    FileSpec folder0;
    if (!document.IsEmpty()) folder0 = IsDirectory(document) ? document : document.GetDirectory();
    if (!folder0.IsEmpty()) folder0.AddTrailingSeparator();
    // Folder 0 is stored before the two calls below because SetFolder compares each new folder
    // with the lower entries; set later, a folder equal to the document's would be kept twice.
    folders_[0] = folder0;
    SetFolder(2, GetAppFolderPath(kProgramGraphicsFolder));
    SetFolder(1, secondFolder);
}

// Rebuilds the search folders from the document's new place, decides whether its pictures have to
// follow, and then tells the listeners. It moves no file itself: it leaves kRelocate and an empty
// map behind, and RefreshSlotFiles does the copying when RefreshAll next runs.
void DocumentGraphics::SetDocumentLocation(const TextString& documentPath, const TextString& secondFolder, bool relocate, bool extended)
{
    const auto folderOf = [](const TextString& path) {
        FileSpec spec(path);
        if (spec.IsEmpty() || IsDirectory(spec)) return spec;
        return spec.GetDirectory();
    };
    const FileSpec document = folderOf(documentPath);
    const FileSpec second = folderOf(secondFolder);
    // A copy, not a reference: SetGraphicsFolders overwrites folders_[0], and the old value is
    // still needed below to tell whether the folder changed.
    const FileSpec before = folders_[0];
    // With both paths empty the folders stay as they are, so the comparison below finds the folder
    // unchanged.
    if (!document.IsEmpty() || !second.IsEmpty()) {
        SetGraphicsFolders(document.GetText(), second.GetText());
        // The working folder follows the document to its new folder.
        if (!folders_[0].IsEmpty() &&
            (!workingFolderUsable_ || folders_[kWorkingFolder].IsEmpty() || !SameSpec(folders_[0], folders_[kWorkingFolder])) &&
            IsFolderWritable(folders_[0], false)) {
            // Reached only when the new folder is writable; otherwise the previous working folder
            // stays in use, and the document's folder serves for searching alone.
            folders_[kWorkingFolder] = folders_[0];
            workingFolderUsable_ = true;
        }
    }
    // SameSpec is false for two empty specs, so a document that had no folder and still has none
    // is handled apart and counts as unmoved.
    const bool sameFolder = before.IsEmpty() ? folders_[0].IsEmpty() : SameSpec(before, folders_[0]);
    relocationMap_.reset();
    // Only a relocation asked for within the same folder goes without a map. A call with relocate
    // false sets kRelocate even if the folder is unchanged; one with relocate true and a new
    // folder sets kRelocateAsked as well. The bits are added here and not cleared.
    if (!(sameFolder && relocate)) {
        relocationMap_ = std::make_unique<std::map<std::string, std::string>>();
        flags_ |= kRelocate;
        if (relocate) flags_ |= kRelocateAsked;
    }
    if (extended) flags_ |= kExtendedStatus;
    for (const Registration& r : listeners_) r.listener->OnDocumentMoved(documentPath, secondFolder, relocate);
}

// Chooses the role of path. Normally it is the document itself, and the empty second path clears
// folder 1. If its directory is already folder 1, the document is taken to be parent, resolved
// against folder 0, and path supplies the second folder, so both folders survive the call.
void DocumentGraphics::SetDocumentPath(const TextString& path, const TextString& parent, bool relocate, bool extended)
{
    FileSpec spec(path);
    const FileSpec directory = spec.GetDirectory();
    if (!SameSpec(directory, folders_[1])) {
        SetDocumentLocation(path, TextString(), relocate, extended);
        return;
    }
    const FileSpec joined = InFolder(folders_[0], FileSpec(parent));
    SetDocumentLocation(joined.GetText(), path, relocate, extended);
}

// Turns name into the place where the file is found, searching the folders by rising index.
// Written receives the original name only when the result is true and name was replaced by a
// joined one. On failure an absolute name is unchanged, but a relative one is still joined with
// folder 0, so callers may ignore the result and keep a complete path.
bool DocumentGraphics::LocateFile(FileSpec& name, FileSpec* written) const
{
    if (written) *written = FileSpec();
    if (name.IsEmpty()) return false;
    // Under a URL folder the joined name is accepted without looking for the file; the search
    // below asks IsDirectory of each folder.
    if (name.IsRelative() && folders_[0].IsUrl()) {
        if (written) *written = name;
        name = InFolder(folders_[0], name);
        return true;
    }
    if (!name.IsRelative() && (name.IsUrl() || GraphicsService::FileUsable(name))) return true;
    const FileSpec asWritten = name;
    for (int index = 0; index < kFolders; ++index) {
        const FileSpec& folder = folders_[static_cast<std::size_t>(index)];
        // The working folder is often the document's own folder, which has been searched as index
        // 0 by then, so it is passed over.
        if (folder.IsEmpty() || (index == kWorkingFolder && SameSpec(folder, folders_[0])) || !IsDirectory(folder)) continue;
        // Both forms are tried in one folder before the next is looked at: for "pics/a.wmf" first
        // folder/pics/a.wmf, then folder/a.wmf. An absolute name that is not usable where it
        // points is looked for by its bare name only.
        FileSpec candidate = name.IsRelative() ? InFolder(folder, name) : InFolder(folder, BareName(name));
        if (!GraphicsService::FileUsable(candidate) && name.IsRelative()) candidate = InFolder(folder, BareName(name));
        if (GraphicsService::FileUsable(candidate)) {
            candidate.Normalize();
            name = candidate;
            if (written) *written = asWritten;
            return true;
        }
    }
    if (name.IsRelative() && !folders_[0].IsEmpty()) {
        name = InFolder(folders_[0], name);
        name.Normalize();
    }
    return false;
}

// Asks whether remembered could lead to path, by the same two joins LocateFile tries, the relative
// name and the bare name. Any folder may match, not just the first that holds such a file, and
// nothing here asks whether the file is usable.
bool DocumentGraphics::IsSameFile(const FileSpec& path, const FileSpec& remembered) const
{
    if (SameSpec(path, remembered)) return true;
    for (const FileSpec& folder : folders_) {
        if (folder.IsEmpty()) continue;
        if (remembered.IsRelative() && SameSpec(path, InFolder(folder, remembered))) return true;
        if (SameSpec(path, InFolder(folder, BareName(remembered)))) return true;
    }
    return false;
}

// Works in stages on the slot's two files: find which are to be renewed, pick a new place for
// those that must move, have the service copy them, and then rewrite the remembered names. The
// number which is 1 for the source file and 2 for the temporary one; it serves as a bit in present
// and placeable, and which - 1 as the index into the arrays.
void DocumentGraphics::RefreshSlotFiles(GraphicObject& object, int context)
{
    GraphicSlot* slot = object.Slot(context);
    if (!slot || slot->picture == 0 || !service_) return;
    std::uint16_t present = (flags_ & kBothFilesPresent) != 0 ? 3 : static_cast<std::uint16_t>(object.FileMarks() & 3);
    if (present == 0) {
        // Without marks on the object, a relative remembered name is enough to treat that file as
        // present; an absolute one is not.
        if (slot->fileName && slot->fileName->IsRelative()) present |= 1;
        if (slot->tempName && slot->tempName->IsRelative()) present |= 2;
    }
    FileSpec paths[2];
    std::uint32_t words[2] = {0, 0};
    bool localCopy = false;
    service_->GetFilePaths(slot->picture, paths[0], words[0], paths[1], words[1], localCopy);
    // Images the table may place: neither "N" (0x2) nor "E" (0x8).
    int placeable = 0;
    // A file is left out if either bit of 0xA is set. With words 0x8 and 0x1 and both paths known,
    // only the second file counts and placeable becomes 2.
    for (int which = 1; which <= 2; ++which)
        if (!paths[which - 1].IsEmpty() && (words[which - 1] & 0xA) == 0) placeable |= which;
    const std::uint16_t marks = slot->marks & (GraphicSlot::kFileShared | GraphicSlot::kTempShared);
    // Leaves before anything is changed, so in this case the remembered names and the examined
    // marks stay as they were.
    if (present == 0 && marks == 0 && placeable == 0) return;
    for (int which = 1; which <= 2; ++which)
        if (paths[which - 1].IsEmpty()) present &= static_cast<std::uint16_t>(~which);
    const auto markOf = [](int which) { return which == 1 ? GraphicSlot::kFileShared : GraphicSlot::kTempShared; };
    bool found[2] = {false, false};
    bool moved[2] = {false, false};
    FileSpec target[2];
    // Renames already made for other frames of the document are followed.
    if (relocationMap_) {
        for (int which = 1; which <= 2; ++which) {
            // Files with a shared mark do not follow the map; they get a place of their own below.
            // The key is the path text exactly as the service returned it, the same form under
            // which a successful copy is recorded further down.
            if ((slot->marks & markOf(which)) != 0 || paths[which - 1].IsEmpty()) continue;
            const auto hit = relocationMap_->find(paths[which - 1].GetText().str());
            if (hit != relocationMap_->end()) {
                target[which - 1] = FileSpec(TextString(hit->second.c_str()));
                found[which - 1] = true;
            }
        }
    }
    // The images to place go into the working folder (or the folder of
    // their remembered name there).
    const FileSpec& working = folders_[kWorkingFolder];
    for (int which = 1; which <= 2; ++which) {
        // A shared mark alone is enough to move a file. Without one, the document must be
        // relocating and the file must be placeable.
        const bool wanted = (slot->marks & markOf(which)) != 0 || ((flags_ & kRelocate) != 0 && (placeable & which) != 0);
        if (!wanted || found[which - 1] || paths[which - 1].IsEmpty() || working.IsEmpty()) continue;
        const std::unique_ptr<FileSpec>& remembered = which == 1 ? slot->fileName : slot->tempName;
        FileSpec folder = working;
        if (remembered) {
            // Keeps the document's subfolders: for a remembered "pics/a.wmf" the file goes to the
            // working folder's pics if that directory exists, otherwise into the working folder
            // itself.
            const FileSpec inWorking = InFolder(working, *remembered).GetDirectory();
            if (IsDirectory(inWorking)) folder = inWorking;
        }
        folder.AddTrailingSeparator();
        FileSpec candidate = InFolder(folder, BareName(paths[which - 1]));
        candidate.Normalize();
        FileSpec current(paths[which - 1]);
        current.Normalize();
        if (SameSpec(candidate, current)) continue;
        // A file already in the working folder or below it (a document
        // moved together with its pictures) stays where it is.
        FileSpec workingFolder(working);
        workingFolder.Normalize();
        // The separator must be there before the prefix test: without it, "C:/doc" would also
        // match a file in "C:/document/".
        workingFolder.AddTrailingSeparator();
        const std::string under = workingFolder.GetText().str();
        if (current.GetText().str().compare(0, under.size(), under) == 0) continue;
        // Only a file with bit 0x2 keeps its own name. Others get a generated stem with the same
        // extension, in the folder chosen above.
        if ((words[which - 1] & 0x2) == 0) candidate = MakeTempFileName(candidate, &folder);
        // This may change candidate again, to a numbered name or another folder. If no name can be
        // had, the file stays where it is and the loop goes on to the other one.
        if (!MakeNameAvailable(candidate)) continue;
        target[which - 1] = candidate;
        moved[which - 1] = true;
    }
    for (int which = 1; which <= 2; ++which) {
        if (!moved[which - 1] && !found[which - 1]) continue;
        // The file is copied to its new place (the original stays); a
        // graphic other contexts share is cloned for this one.
        const bool set = which == 1 ? service_->SetSourceFile(slot->picture, target[0], words[0] | kFileKeep4, context, true)
                                    : service_->SetTargetFile(slot->picture, target[1], words[1] | kFileKeep4, context, true);
        if (set) {
            // A copy of an unshared file is recorded so that other slots using the same path
            // follow it. A shared file's copy belongs to this slot alone: it is not recorded, and
            // the mark is dropped because the slot now has its own file.
            if ((slot->marks & markOf(which)) == 0) {
                if (!relocationMap_) relocationMap_ = std::make_unique<std::map<std::string, std::string>>();
                (*relocationMap_)[paths[which - 1].GetText().str()] = target[which - 1].GetText().str();
            } else {
                slot->marks &= static_cast<std::uint16_t>(~markOf(which));
            }
            // The new path must be in place before the loop below, which compares the remembered
            // names with it; the map entry above still needed the old one.
            paths[which - 1] = target[which - 1];
            modified_ = true;
        } else {
            // After a failed copy the file counts as unmoved, so its name is judged against the
            // old path.
            moved[which - 1] = found[which - 1] = false;
        }
    }
    // The names are renewed: relative to the document's folder where the
    // file is there, forgotten where they no longer designate it.
    for (int which = 1; which <= 2; ++which) {
        const FileSpec& path = paths[which - 1];
        std::unique_ptr<FileSpec>& remembered = which == 1 ? slot->fileName : slot->tempName;
        if (path.IsEmpty()) {
            remembered.reset();
            continue;
        }
        std::unique_ptr<FileSpec> candidate;
        if ((present & which) != 0 || moved[which - 1] || found[which - 1]) {
            FileSpec relative(path);
            relative.Normalize();
            // With folder 0 "C:/doc/", the path "C:/doc/pics/a.wmf" becomes "pics/a.wmf". If the
            // base cannot be set, the path stays absolute and the test below drops it.
            if (!folders_[0].IsEmpty() && relative.SetBasePath(folders_[0])) relative.MakeRelativeToBase();
            candidate = std::make_unique<FileSpec>(FileSpec(relative.GetText()));
        } else if (remembered) {
            candidate = std::make_unique<FileSpec>(*remembered);
        }
        // A name is worth remembering only if it differs from the path and still leads to it
        // through one of the folders. A candidate equal to the path adds nothing, and one that
        // leads elsewhere would designate the wrong file.
        if (candidate && !SameSpec(*candidate, path) && IsSameFile(path, *candidate)) remembered = std::move(candidate);
        else remembered.reset();
    }
    slot->marks &= static_cast<std::uint16_t>(~(GraphicSlot::kFileExamined | GraphicSlot::kTempExamined));
}

// Finds a place where name can be written. True means that a writable folder was found; status
// then holds what CheckFileName says of the name there, so callers must read both. Empty names and
// URLs are refused with status 3.
bool DocumentGraphics::LocateForWrite(FileSpec& name, FileSpec* written, int& status) const
{
    if (written) *written = FileSpec();
    status = 3;
    if (name.IsEmpty() || name.IsUrl()) return false;
    if (!name.IsRelative()) {
        const FileSpec folder = name.GetDirectory();
        // An absolute name in an existing directory is decided here alone: if that directory is
        // not writable the result is status 4, and no other folder is tried.
        if (IsDirectory(folder)) {
            if (IsFolderWritable(folder, false)) {
                status = GraphicsService::CheckFileName(name);
                return true;
            }
            status = 4;
            return false;
        }
    }
    const FileSpec asWritten = name;
    for (int index = 0; index < kFolders; ++index) {
        const FileSpec& folder = folders_[static_cast<std::size_t>(index)];
        if (folder.IsEmpty() || (index == kWorkingFolder && SameSpec(folder, folders_[0])) || !IsDirectory(folder)) continue;
        if (!IsFolderWritable(folder, false)) {
            // Provisional: a later writable folder, or the working folder used as a last resort
            // below, replaces this status.
            status = 4;
            continue;
        }
        name = name.IsRelative() ? InFolder(folder, asWritten) : InFolder(folder, BareName(asWritten));
        name.Normalize();
        status = GraphicsService::CheckFileName(name);
        if (written) *written = asWritten;
        return true;
    }
    if (!folders_[kWorkingFolder].IsEmpty()) {
        // Even though the result is false, name and written are filled with the place in the
        // working folder, and status tells what stands in the way there.
        name = InFolder(folders_[kWorkingFolder], asWritten.IsRelative() ? asWritten : BareName(asWritten));
        status = GraphicsService::CheckFileName(name);
        if (written) *written = asWritten;
    }
    return false;
}

// Takes only the extension from name: "a.bmp" gives a generated stem with ".bmp", and a name
// without one gets ".wmf". Nothing checks that the result is free; RefreshSlotFiles passes it to
// MakeNameAvailable for that.
FileSpec DocumentGraphics::MakeTempFileName(const FileSpec& name, const FileSpec* folder)
{
    FileSpec where = folder ? *folder : folders_[kWorkingFolder];
    where.AddTrailingSeparator();
    TextString extension = name.GetExtension().GetText();
    if (extension.IsEmpty()) extension = ".wmf";
    else if (extension[0] != '.') extension = TextString(".") + extension;
    const TextString stem = service_ ? service_->NewTempStem() : TextString("lwpicture");
    return FileSpec(where, stem + extension);
}

// Changes name, if need be, into one that can be created, and leaves it untouched on failure.
// Status 1 is accepted as it is, 2 needs its directories made, 3 sends the bare name to another
// folder, 0 gets a number added, and anything else fails.
bool DocumentGraphics::MakeNameAvailable(FileSpec& name)
{
    if (name.IsUrl()) return false;
    int status = GraphicsService::CheckFileName(name);
    if (status == 1) return true;
    if (status == 2) return CreateDirectoryChain(name.GetDirectory());
    if (status == 3) {
        // The working folder comes before the document's. The call to itself is made only for a
        // candidate whose status was not 3, so it goes on to making directories or adding numbers
        // instead of trying folders again.
        for (const FileSpec* folder : {&folders_[kWorkingFolder], &folders_[0]}) {
            if (folder->IsEmpty()) continue;
            FileSpec candidate = InFolder(*folder, BareName(name));
            if (SameSpec(candidate, name)) continue;
            const int candidateStatus = GraphicsService::CheckFileName(candidate);
            if (candidateStatus == 3) continue;
            if (candidateStatus == 1 || (candidateStatus != 4 && MakeNameAvailable(candidate))) {
                name = candidate;
                return true;
            }
        }
        return false;
    }
    if (status != 0) return false;
    // In use: the stem followed by a base-62 number, the first free one.
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const FileSpec folder = name.GetDirectory();
    const TextString stem = name.GetFileName(true).GetText();
    TextString extension = name.GetExtension().GetText();
    if (!extension.IsEmpty() && extension[0] != '.') extension = TextString(".") + extension;
    for (unsigned n = 0; n < 62u * 62u * 62u; ++n) {
        std::string digits;
        unsigned v = n;
        // A do loop, so that n = 0 still yields the digit "0". For "a.wmf" the names run a0.wmf to
        // az.wmf (n = 61), then a10.wmf, up to azzz.wmf after 238,328 tries.
        do {
            digits.insert(digits.begin(), kDigits[v % 62]);
            v /= 62;
        } while (v);
        FileSpec candidate(folder, stem + TextString(digits.c_str()) + extension);
        if (GraphicsService::CheckFileName(candidate) == 1) {
            name = candidate;
            return true;
        }
    }
    return false;
}

// Prepares the whole table: each object's slot 0 gets its files and names renewed and is then
// copied to slot 1, so the copy carries the new names. The flagBits are added to flags_ and remain
// set afterwards.
void DocumentGraphics::RefreshAll(std::uint32_t flagBits, std::uint32_t keepMask)
{
    flags_ |= flagBits;
    if ((flags_ & kRelocate) != 0) modified_ = true;
    else if ((flags_ & kCompareFiles) != 0 && (flags_ & kFilesUntouched) == 0)
        for (int handle = NextHandle(0); handle > 0; handle = NextHandle(handle))
            if (GraphicObject* object = Object(handle)) {
                bool empty = false;
                object->DropSaveCopies(keepMask, &empty);
            }
    // The handles are gathered first because RemoveObject below takes entries out of the table
    // while it is being gone through.
    std::vector<int> handles;
    for (int handle = NextHandle(0); handle > 0; handle = NextHandle(handle)) handles.push_back(handle);
    for (int handle : handles) {
        GraphicObject* object = Object(handle);
        if (!object) continue;
        object->SetRefreshMarks(0);
        if (object->HasPicture(0) && (flags_ & kFilesUntouched) == 0) {
            RefreshSlotFiles(*object, 0);
            if (object->HasPicture(0)) object->SetRefreshMarks(0x1);
        }
        if (object->HasPicture(0)) object->CopySlot(0, 1);
        if (object->AllSlotsEmpty()) RemoveObject(handle);
    }
    // Taken after the loop, so that listeners are told the state that the refresh has left.
    const GraphicsTableState state = State();
    for (const Registration& r : listeners_) r.listener->OnRefreshAll(state, keepMask);
}
