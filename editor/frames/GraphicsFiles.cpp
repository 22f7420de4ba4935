// The graphics table's folders and the names of graphics files: where a
// named file is found, whether a remembered name designates a file, and
// the names a slot remembers relative to the document.
#include "DocumentGraphics.h"
#include "FileUtil.h"
#include "GraphicsService.h"
#include "RequestRouting.h"

namespace {

// The program's graphics folder.
constexpr int kProgramGraphicsFolder = 10008;

// Both sides are normalized as copies before the comparison. If either is empty the result is
// false, which is why SetDocumentLocation tests for an empty old folder separately.
bool SameSpec(const FileSpec& a, const FileSpec& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    FileSpec x(a);
    FileSpec y(b);
    x.Normalize();
    y.Normalize();
    return x.Compare(y) == 0;
}

// The folder joined with name.
FileSpec InFolder(const FileSpec& folder, const FileSpec& name)
{
    return FileSpec(folder, name.GetText());
}

FileSpec BareName(const FileSpec& name)
{
    return name.GetFileName(false);
}

}  // namespace

// An empty path clears the entry, and so does a folder already held at a lower index. The search
// then passes over the empty entry instead of looking in the same place again.
void DocumentGraphics::SetFolder(int index, const TextString& path)
{
    if (index < 0 || index >= kFolders)
        return;
    FileSpec folder;
    if (!path.IsEmpty()) {
        folder = FileSpec(path);
        folder.AddTrailingSeparator();
        // A folder already searched earlier is not searched twice.
        for (int lower = 0; lower < index; ++lower)
            if (SameSpec(folders_[static_cast<std::size_t>(lower)], folder))
                folder = FileSpec();
    }
    folders_[static_cast<std::size_t>(index)] = folder;
}

void DocumentGraphics::SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder)
{
    // A path naming a folder is that folder; any other its directory.
    FileSpec document(documentPath);
    FileSpec folder0;
    if (!document.IsEmpty())
        folder0 = IsDirectory(document) ? document : document.GetDirectory();
    if (!folder0.IsEmpty())
        folder0.AddTrailingSeparator();
    // Must come before the SetFolder calls, which compare their folders with this entry.
    folders_[0] = folder0;
    SetFolder(2, GetAppFolderPath(kProgramGraphicsFolder));
    SetFolder(1, secondFolder);
}

// Sets the folders for the document's new place, then starts a new relocation map unless
// relocation was asked for and the folder is the same. Listeners are called last, when folders and
// flags are complete, and receive the paths as passed in, not the folders derived from them.
void DocumentGraphics::SetDocumentLocation(const TextString& documentPath, const TextString& secondFolder,
                                           bool relocate, bool extended)
{
    const auto folderOf = [](const TextString& path) {
        FileSpec spec(path);
        if (spec.IsEmpty() || IsDirectory(spec))
            return spec;
        return spec.GetDirectory();
    };
    const FileSpec document = folderOf(documentPath);
    const FileSpec second = folderOf(secondFolder);
    // Kept as a copy, since folders_[0] is about to be replaced and is compared with it
    // afterwards.
    const FileSpec before = folders_[0];
    if (!document.IsEmpty() || !second.IsEmpty()) {
        SetGraphicsFolders(document.GetText(), second.GetText());
        // The document's folder becomes the working folder only while there is no usable one. Once
        // workingFolderUsable_ is set, later moves of the document leave the working folder alone.
        if (!folders_[0].IsEmpty() && !workingFolderUsable_ && IsFolderWritable(folders_[0], false)) {
            folders_[kWorkingFolder] = folders_[0];
            workingFolderUsable_ = true;
        }
    }
    const bool sameFolder = before.IsEmpty() ? folders_[0].IsEmpty() : SameSpec(before, folders_[0]);
    relocationMap_.reset();
    if (!(sameFolder && relocate)) {
        relocationMap_ = std::make_unique<std::map<std::string, std::string>>();
        flags_ |= kRelocate;
        if (relocate)
            flags_ |= kRelocateAsked;
    }
    if (extended)
        flags_ |= kExtendedStatus;
    for (const Registration& r : listeners_)
        r.listener->OnDocumentMoved(documentPath, secondFolder, relocate);
}

void DocumentGraphics::SetDocumentPath(const TextString& path, const TextString& parent, bool relocate,
                                       bool extended)
{
    FileSpec spec(path);
    const FileSpec directory = spec.GetDirectory();
    // Folder 1 decides how path is read: if path lies there, it becomes the second folder and
    // parent, joined with folder 0, is the document. Otherwise path is the document and folder 1
    // is cleared.
    if (!SameSpec(directory, folders_[1])) {
        SetDocumentLocation(path, TextString(), relocate, extended);
        return;
    }
    const FileSpec joined = InFolder(folders_[0], FileSpec(parent));
    SetDocumentLocation(joined.GetText(), path, relocate, extended);
}

// Resolves name in place. Written stays empty when an absolute name is accepted as it is and when
// nothing is found; otherwise it receives the name from before the join. A false result can still
// have changed a relative name, which then points into folder 0.
bool DocumentGraphics::LocateFile(FileSpec& name, FileSpec* written) const
{
    if (written)
        *written = FileSpec();
    if (name.IsEmpty())
        return false;
    if (name.IsRelative() && folders_[0].IsUrl()) {
        if (written)
            *written = name;
        name = InFolder(folders_[0], name);
        return true;
    }
    if (!name.IsRelative() && (name.IsUrl() || GraphicsService::FileUsable(name)))
        return true;
    const FileSpec asWritten = name;
    for (int index = 0; index < kFolders; ++index) {
        const FileSpec& folder = folders_[static_cast<std::size_t>(index)];
        if (folder.IsEmpty() || (index == kWorkingFolder && SameSpec(folder, folders_[0])) || !IsDirectory(folder))
            continue;
        FileSpec candidate = name.IsRelative() ? InFolder(folder, name) : InFolder(folder, BareName(name));
        // A relative name gets a second chance without its subfolders: if folder/pics/a.wmf is not
        // usable, folder/a.wmf is tried before the next folder.
        if (!GraphicsService::FileUsable(candidate) && name.IsRelative())
            candidate = InFolder(folder, BareName(name));
        if (GraphicsService::FileUsable(candidate)) {
            candidate.Normalize();
            name = candidate;
            if (written)
                *written = asWritten;
            return true;
        }
    }
    if (name.IsRelative() && !folders_[0].IsEmpty()) {
        name = InFolder(folders_[0], name);
        name.Normalize();
    }
    return false;
}

// Tells whether a remembered name still leads to path: directly, joined with a folder, or by its
// bare name in a folder. Empty folders are skipped, and an empty path matches nothing.
bool DocumentGraphics::IsSameFile(const FileSpec& path, const FileSpec& remembered) const
{
    if (SameSpec(path, remembered))
        return true;
    for (const FileSpec& folder : folders_) {
        if (folder.IsEmpty())
            continue;
        if (remembered.IsRelative() && SameSpec(path, InFolder(folder, remembered)))
            return true;
        if (SameSpec(path, InFolder(folder, BareName(remembered))))
            return true;
    }
    return false;
}

// Renews the names a slot remembers without moving a file: the paths come from the service, and
// each name is rebuilt or kept only if it still leads to its path. Bit 1 of present stands for the
// source file, bit 2 for the temporary one.
void DocumentGraphics::RefreshSlotFiles(GraphicObject& object, int context)
{
    GraphicSlot* slot = object.Slot(context);
    if (!slot || slot->picture == 0 || !service_)
        return;
    std::uint16_t present =
        (flags_ & kBothFilesPresent) != 0 ? 3 : static_cast<std::uint16_t>(object.FileMarks() & 3);
    if (present == 0) {
        if (slot->fileName && slot->fileName->IsRelative())
            present |= 1;
        if (slot->tempName && slot->tempName->IsRelative())
            present |= 2;
    }
    // With neither a present file nor a shared mark the slot is left as it is, including its
    // examined marks.
    if (present == 0 && (slot->marks & (GraphicSlot::kFileShared | GraphicSlot::kTempShared)) == 0)
        return;
    FileSpec paths[2];
    std::uint32_t words[2] = {0, 0};
    service_->GetPictureFiles(slot->picture, &paths[0], &words[0], &paths[1], &words[1]);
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
        if ((present & which) != 0) {
            FileSpec relative(path);
            relative.Normalize();
            // "C:/doc/pics/a.wmf" under "C:/doc/" becomes "pics/a.wmf". Where no base can be set
            // the path stays absolute, equals path below, and is forgotten.
            if (!folders_[0].IsEmpty() && relative.SetBasePath(folders_[0]))
                relative.MakeRelativeToBase();
            candidate = std::make_unique<FileSpec>(FileSpec(relative.GetText()));
        } else if (remembered) {
            candidate = std::make_unique<FileSpec>(*remembered);
        }
        // SameSpec rules out a name that merely repeats the path; IsSameFile rules out one that no
        // folder leads to the path.
        if (candidate && !SameSpec(*candidate, path) && IsSameFile(path, *candidate))
            remembered = std::move(candidate);
        else
            remembered.reset();
    }
    slot->marks &= static_cast<std::uint16_t>(~(GraphicSlot::kFileExamined | GraphicSlot::kTempExamined));
}
