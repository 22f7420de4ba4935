/*
 * Works out which files belong to one LaTeX document and where its text names them.
 * DocumentFiles::SetDocument fixes the starting file, and Collect then walks a growing list: an
 * entry is located, scanned if its class asks for it, and the files it names are appended for a
 * later turn of the same loop. Where both are used, CollectAssociates comes after Collect, which
 * expects the document itself as the first entry. The handlers share current_, the file being
 * scanned, and masterFolder_, the base for relative names. References point straight into the list
 * held by FileEntrySet.
 */
#include "FileSets.h"

#include <cstdlib>

#include "BatchOptions.h"
#include "FileUtil.h"
#include "PreambleScanner.h"
#include "Services.h"

namespace {

constexpr int kFileNotFound = 1250;
constexpr int kMissingPlotHeading = 1243;
constexpr int kStatusScanning = 1258;
constexpr int kNotAMaster = 1277;


}  // namespace

FileSpec AncestorFolder(const FileSpec& file, int levels) { return levels <= 0 ? file.GetDirectory() : file.GetAncestor(levels); }

// Splits at the first two commas, so a comma in the file name survives: "1,2,a,b.tex" gives 1, 2
// and "a,b.tex". With fewer than two commas the result is false and out stays as it was.
bool ParseParentDatum(const TextString& text, ParentDatum& out)
{
    const std::string datum = text.str();
    const size_t comma1 = datum.find(',');
    const size_t comma2 = comma1 == std::string::npos ? comma1 : datum.find(',', comma1 + 1);
    if (comma2 == std::string::npos) return false;
    out.toMaster = std::atoi(datum.substr(0, comma1).c_str());
    out.toParent = std::atoi(datum.substr(comma1 + 1, comma2 - comma1 - 1).c_str());
    out.fileName = datum.substr(comma2 + 1).c_str();
    return true;
}

FileSpec ParentDocumentPath(const ScanItem& item)
{
    FileSpec path(item.name);
    if (item.kind & 0x600) {
        path.AddTrailingSeparator();
        path.AppendPath(FileSpec(item.second));
    }
    steward::AddDefaultExtension(path, ".tex");
    return path;
}

// An item with 0x200 gets two references, the folder part at name and the file name at second.
// With 0x400 alone it gets one, at second, and the text in name stays as written.
void AddParentReferences(FileEntry& entry, const ScanItem& item, FileEntry* named)
{
    if (item.kind & 0x100) entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormWholePath, named);
    if (item.kind & 0x200) entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormFolderPart, named);
    if (item.kind & 0x600) entry.AddReference(item.secondPosition, item.second.GetLength(), item.kind, kFormFileName, named);
}

// The eight kind bits lie side by side from FC_DOCUMENT (0x2) to FC_OTHER (0x100): FC_MACRO, 0x40,
// is 0x2 << 5 and gives kind 5. If several are set, the lowest wins.
int ArchiveKindOf(FileClass classWord)
{
    for (int kind = 0; kind < 8; ++kind)
        if (classWord & (FC_DOCUMENT << kind)) return kind;
    return 7;
}

FileClass ClassOfArchiveKind(int kind) { return kind >= 0 && kind < 8 ? FC_DOCUMENT << kind : FC_OTHER; }

std::string LowerText(const TextString& text)
{
    std::string out = text.str();
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An item "b*" gives the 26 extensions ".ba" to ".bz". Just the first star of an item is expanded,
// and empty items are dropped.
std::vector<TextString> ExpandExtensionList(const TextString& value)
{
    std::vector<TextString> out;
    TextString list = value, item;
    while (steward::SplitNextItem(list, item)) {
        item.Trim();
        if (item.IsEmpty()) continue;
        if (item[0] != '.') item = TextString(".") + item;
        const int star = item.Find('*');
        if (star < 0) {
            out.push_back(item);
            continue;
        }
        for (char letter = 'a'; letter <= 'z'; ++letter) out.push_back(item.Left(star) + letter + item.Mid(star + 1));
    }
    return out;
}

// position is the reader's character count right after the first character of the reference was
// read, the value RewriteReferences compares with. named is borrowed from the set's list and must
// outlive the reference.
void FileEntry::AddReference(std::int32_t position, std::int32_t length, std::uint32_t itemKind, std::uint32_t form, FileEntry* named)
{
    references.push_back(FileReference{position, length, itemKind, form, named});
}

void FileEntry::SetExcluded(bool excluded)
{
    if (excluded) classWord |= FC_EXCLUDED;
    else classWord &= ~FC_EXCLUDED;
}

// A confirmation was given for the old target, so ConfirmExistingTargets has to look at the entry
// again.
void FileEntry::SetTarget(const FileSpec& newTarget)
{
    target = newTarget;
    classWord &= ~FC_CONFIRMED;
}

FileEntrySet::FileEntrySet()
{
    for (const TextString& extension : ExpandExtensionList(steward::ReadSetting(kSectionFileSets, kKeyExcludedExtensions)))
        excludedExtensions_.insert(extension.str());
}

// If the path is already known, apart from case, the existing entry is returned and classWord and
// size are ignored: the class given first stays. This also ends the walk in Collect when two
// documents name each other. The returned reference stays valid while entries are added, since a
// std::list does not move its elements.
FileEntry& FileEntrySet::Add(const FileSpec& name, FileClass classWord, std::int32_t size)
{
    TextString text = name.GetText();
    // A name broken over lines in the source counts as one name.
    text.Replace("\r\n", " ");
    text.Replace("\r", " ");
    text.Replace("\n", " ");
    const std::string key = LowerText(text);
    if (auto at = byPath_.find(key); at != byPath_.end()) return *at->second;
    FileEntry entry;
    entry.name = FileSpec(text);
    entry.size = size;
    entry.classWord = classWord;
    if (excludedExtensions_.count(entry.name.GetExtension().GetText().str())) entry.classWord |= FC_EXCLUDED;
    entries_.push_back(std::move(entry));
    FileEntry& added = entries_.back();
    byPath_[key] = &added;
    // Of two entries with the same file name in different folders, the one added later is found by
    // file name.
    byFileName_[LowerText(added.name.GetFileName(false).GetText())] = &added;
    return added;
}

FileEntry* FileEntrySet::Find(const FileSpec& name, bool byFileName)
{
    if (auto at = byPath_.find(LowerText(name.GetText())); at != byPath_.end()) return at->second;
    if (!byFileName) return nullptr;
    auto at = byFileName_.find(LowerText(name.GetFileName(false).GetText()));
    return at == byFileName_.end() ? nullptr : at->second;
}

// An entry goes if it has any of the bits. Its pointers leave both maps before it is erased, or
// Find would return freed memory. References in other entries are not searched, so use it for
// classes that no reference names, such as associates.
void FileEntrySet::RemoveClass(FileClass bits)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!(it->classWord & bits)) {
            ++it;
            continue;
        }
        for (auto* map : {&byPath_, &byFileName_})
            for (auto m = map->begin(); m != map->end();) m = m->second == &*it ? map->erase(m) : std::next(m);
        it = entries_.erase(it);
    }
}

DocumentFiles::DocumentFiles()
{
    FileSpec macros;
    steward::ReadSettingsFolder(steward::kKeyWrapMacroFolder, macros);
    SetMacroFolder(macros);
}

void DocumentFiles::SetMacroFolder(const FileSpec& folder)
{
    // Without a macro folder there is no tree to search (never the whole disk).
    folderSearch_ = folder.IsEmpty() ? nullptr : std::make_unique<FolderSearch>(folder);
}

bool DocumentFiles::SetDocument(const FileSpec& document)
{
    if (!FileExists(document)) {
        steward::ShowMessage(steward::kError, kFileNotFound, document.GetText().c_str());
        return false;
    }
    selected_ = document;
    return true;
}

bool DocumentFiles::Collect(std::uint32_t kindMask)
{
    mask_ = kindMask;
    set_.Add(selected_, FC_DOCUMENT | FC_SCAN, 0);
    const steward::BatchOptions& options = steward::Options();
    // The heading is written before the walk, so that the names the locator appends for missing
    // files come below it.
    if (options.plotPicturesOnly && !options.listFile.IsEmpty()) {
        TextString heading = steward::LoadString(kMissingPlotHeading);
        if (heading.IsEmpty()) heading = "Missing Plot Snapshot files:";
        steward::AppendLog(options.listFile, "", true);
        steward::AppendLog(options.listFile, options.document.GetText(), true);
        steward::AppendLog(options.listFile, heading, true);
    }
    bool first = true;
    // AddNamedFiles appends to this list while the loop runs. The end of a std::list stays valid
    // on insertion, so the new entries get their turn too; a vector would break here.
    for (FileEntry& entry : set_.Entries()) {
        const FileSpec base = masterFolder_.IsEmpty() ? selected_ : master_;
        FileSpec found;
        const LocateResult result = locator_.Locate(entry.name, found, &base, entry.classWord);
        if (result == kLocateCancelled) return false;
        // found stays empty here, and FC_OPENFAILED makes the later operations pass the entry by.
        if (result == kLocateSkipped) entry.classWord |= FC_OPENFAILED;
        else entry.found = found;
        if (result != kLocateSkipped && entry.Is(FC_SCAN)) {
            steward::ShowStatusText(kStatusScanning, entry.found.GetFileName(false).GetText());
            PreambleScanner scanner;
            if (!scanner.Open(entry.found) || scanner.Scan() != 0) entry.classWord |= FC_OPENFAILED;
            else AddNamedFiles(entry, scanner);
        }
        // The first entry is the selected document, and its scan sets FC_MASTER if it has a
        // document beginning. If not, the message gives the first file it named, or "unknown", and
        // the collection fails.
        if (first) {
            first = false;
            if (!entry.Is(FC_MASTER)) {
                auto second = std::next(set_.Entries().begin());
                const TextString named = second == set_.Entries().end() ? TextString("unknown") : second->name.GetText();
                steward::ShowMessage(steward::kError, kNotAMaster, named.c_str());
                return false;
            }
        }
    }
    return true;
}

// mask_ sets the extent: kCollectForCopy, 0x2BF40, has none of the bits 0x2F, so class files,
// packages and macro files are gathered for kCollectForWrap, 0x2BF6F, but not for a copy.
void DocumentFiles::AddNamedFiles(FileEntry& entry, const PreambleScanner& scanner)
{
    current_ = entry.found.IsEmpty() ? entry.name : entry.found;
    if (entry.Is(FC_DOCUMENT) && scanner.hasBeginDocument) {
        entry.classWord |= FC_MASTER;
        master_ = current_;
        masterFolder_ = current_.GetDirectory();
    }
    for (const ScanItem& item : scanner.items) {
        const std::uint32_t kind = item.kind & mask_;
        // This test stands outside the chain below, so an item with this bit and another one is
        // handled for both.
        if (kind & 0x800) AddSubDocument(entry, item);
        if (kind & 0x40) AddBodyInput(entry, item);
        else if (kind & 0x23000) AddPicture(entry, item);
        else if (kind & 0x8000) AddParentFromData(entry, item);
        else if (kind & 0x700) AddParentDocument(entry, item);
        else if (kind & 0x20) AddMacroFile(item.name);
        else if (kind & 0x4) AddPackages(item);
        else if (kind & 0x3) AddClassFiles(item, kind);
        else if (kind & 0x8) AddScreenTagFile(item);
    }
}

// Relative names count from the master folder, even in a sub-document that lies elsewhere; the
// folder of the scanned file serves until a master folder is known.
FileSpec DocumentFiles::Resolve(const TextString& text) const
{
    FileSpec path(text);
    if (path.IsRelative()) {
        path.SetBasePath(masterFolder_.IsEmpty() ? current_.GetDirectory() : masterFolder_);
        path.Normalize();
    }
    return path;
}

void DocumentFiles::AddSubDocument(FileEntry& entry, const ScanItem& item)
{
    FileSpec path(item.second);
    steward::AddDefaultExtension(path, ".tex");
    FileEntry& named = set_.Add(Resolve(path.GetText()), FC_DOCUMENT | FC_SCAN, 0);
    if (!item.name.IsEmpty()) entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormNoExtension | kFormFileName, &named);
    entry.AddReference(item.secondPosition, item.second.GetLength(), item.kind, kFormRelative, &named);
}

void DocumentFiles::AddBodyInput(FileEntry& entry, const ScanItem& item)
{
    FileSpec path(item.name);
    steward::AddDefaultExtension(path, ".tex");
    // Asked before Resolve makes the path absolute, since the form has to follow what the text
    // says.
    const bool relative = path.IsRelative();
    FileEntry& named = set_.Add(Resolve(path.GetText()), FC_DOCUMENT | FC_SCAN, 0);
    entry.AddReference(item.position, item.name.GetLength(), item.kind, relative ? kFormRelative : kFormWholePath, &named);
}

// A relative picture is tried in the master folder and kept if it exists there. Otherwise the
// folder of the scanned file is taken without a test, and the locator deals with a missing file
// later.
void DocumentFiles::AddPicture(FileEntry& entry, const ScanItem& item)
{
    const FileClass classWord = (item.kind & ScanItem::kFramePlain)   ? FC_IMPORTED_PICTURE
                                : (item.kind & ScanItem::kFrameOther) ? FC_PASTED_PICTURE
                                : (item.kind & ScanItem::kFramePlot)  ? FC_PLOT_PICTURE
                                                                      : FC_IMPORTED_PICTURE;
    FileSpec path(item.name);
    const bool relative = path.IsRelative();
    if (relative) {
        bool kept = false;
        if (!masterFolder_.IsEmpty()) {
            path.SetBasePath(masterFolder_);
            path.Normalize();
            kept = FileExists(path);
        }
        if (!kept) {
            path = FileSpec(item.name);
            path.SetBasePath(current_.GetDirectory());
            path.Normalize();
        }
    }
    FileEntry& named = set_.Add(path, classWord, 0);
    entry.AddReference(item.position, item.name.GetLength(), item.kind, relative ? kFormRelative : kFormWholePath, &named);
}

// For C:\book\ch\a.tex and the datum "1,0,b.tex" the master folder becomes C:\book and the parent
// C:\book\ch\b.tex. A master folder already known is kept, and a malformed datum is dropped
// without a message.
void DocumentFiles::AddParentFromData(FileEntry& entry, const ScanItem& item)
{
    ParentDatum datum;
    if (!ParseParentDatum(item.name, datum)) return;
    if (masterFolder_.IsEmpty()) masterFolder_ = AncestorFolder(current_, datum.toMaster);
    const FileSpec parent(AncestorFolder(current_, datum.toParent), datum.fileName);
    FileEntry& named = set_.Add(parent, FC_DOCUMENT | FC_SCAN, 0);
    entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormParentDatum, &named);
}

void DocumentFiles::AddParentDocument(FileEntry& entry, const ScanItem& item)
{
    FileEntry& named = set_.Add(ParentDocumentPath(item), FC_DOCUMENT | FC_SCAN, 0);
    AddParentReferences(entry, item, &named);
}

void DocumentFiles::AddMacroFile(const TextString& text)
{
    FileSpec path(text);
    steward::AddDefaultExtension(path, ".tex");
    if (path.GetDirectory().IsEmpty()) {
        FileSpec found;
        if (FindMacroFile(path.GetText(), nullptr, found)) path = found;
    }
    set_.Add(path, FC_MACRO | FC_SCAN, 0);
}

// Looks beside the scanned file first, then in the macro folder tree. On false, out holds the bare
// name with its extension; AddClassFiles and AddPackages rely on that and add it anyway, so the
// missing file reaches the locator.
bool DocumentFiles::FindMacroFile(const TextString& name, const char* extension, FileSpec& out)
{
    FileSpec file(name);
    if (extension) file.SetExtension(extension);
    out = FileSpec(current_.GetDirectory(), file.GetText());
    if (FileExists(out)) return true;
    out = file;
    return folderSearch_ && folderSearch_->FindFile(out);
}

// An option need not have a file of its own, so one without a file is passed over, unlike a
// missing package.
void DocumentFiles::AddOptionFiles(const std::vector<TextString>& options, const char* extension)
{
    for (const TextString& option : options) {
        FileSpec found;
        if (FindMacroFile(option, extension, found)) set_.Add(found, FC_MACRO | FC_SCAN, 0);
    }
}

void DocumentFiles::AddClassFiles(const ScanItem& item, std::uint32_t kind)
{
    const bool style = (kind & 0x1) != 0;
    AddOptionFiles(item.options, style ? ".sty" : ".clo");
    FileSpec found;
    FindMacroFile(item.name, style ? ".sty" : ".cls", found);
    set_.Add(found, FC_MACRO | FC_SCAN, 0);
}

void DocumentFiles::AddPackages(const ScanItem& item)
{
    AddOptionFiles(item.options, ".sty");
    for (const TextString& package : item.names) {
        FileSpec found;
        FindMacroFile(package, ".sty", found);
        set_.Add(found, FC_MACRO | FC_SCAN, 0);
    }
}

void DocumentFiles::AddScreenTagFile(const ScanItem& item)
{
    const FileSpec path(current_.GetDirectory(), item.name);
    if (FileExists(path)) set_.Add(path, FC_DOCUMENT, 0);
}

// Associates of an earlier call are removed first, so the set can be used again with another key.
// found is filled in here because the walk in Collect, which does it for other entries, does not
// come by afterwards.
void DocumentFiles::CollectAssociates(int section, int key)
{
    set_.RemoveClass(FC_ASSOCIATE);
    for (const TextString& extension : ExpandExtensionList(steward::ReadSetting(section, key))) {
        FileSpec file = selected_;
        file.SetExtensionText(extension);
        if (FileExists(file)) set_.Add(file, FC_ASSOCIATE, 0).found = file;
    }
}
