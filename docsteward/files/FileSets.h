// The set of files that belong to one LaTeX document: the document, its
// sub-documents and parents, pictures, macro files and associated files,
// each with its class word and, for a LaTeX file, the places in its text
// that name other files of the set.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "Locator.h"
#include "TextString.h"

using FileClass = std::uint32_t;

constexpr FileClass FC_DOCUMENT = 0x2;
constexpr FileClass FC_ASSOCIATE = 0x4;
constexpr FileClass FC_IMPORTED_PICTURE = 0x8;
constexpr FileClass FC_PASTED_PICTURE = 0x10;
constexpr FileClass FC_PLOT_PICTURE = 0x20;
constexpr FileClass FC_MACRO = 0x40;
constexpr FileClass FC_STYLE = 0x80;
constexpr FileClass FC_OTHER = 0x100;
constexpr FileClass FC_OPENFAILED = 0x4000;
constexpr FileClass FC_EXCLUDED = 0x8000;
constexpr FileClass FC_CONFIRMED = 0x10000;
constexpr FileClass FC_READONLY = 0x20000;
constexpr FileClass FC_MASTER = 0x800000;
constexpr FileClass FC_SCAN = 0x1000000;

constexpr FileClass FC_PICTURES = 0x38;
constexpr FileClass FC_SKIPPED = FC_OPENFAILED | FC_EXCLUDED;

// The archive kind (0 to 7) of a class word: its first kind bit; 7 when it has none.
int ArchiveKindOf(FileClass classWord);
// The class bit of an archive kind.
FileClass ClassOfArchiveKind(int kind);

// Settings of the file sets: section and keys (string ids).
constexpr int kSectionFileSets = 1219;
constexpr int kKeyCopyAssociates = 1220;
constexpr int kKeyDeleteAssociates = 1221;
constexpr int kKeyWrapAssociates = 1222;
constexpr int kKeyExcludedExtensions = 1223;
constexpr int kKeyCleanUpExtensions = 1224;
constexpr int kKeyAskForExcluded = 1242;

// Kind masks of the collection.
constexpr std::uint32_t kCollectForCopy = 0x2BF40;
constexpr std::uint32_t kCollectForWrap = 0x2BF6F;

// How a reference is written for the referenced file's new path.
enum RewriteForm : std::uint32_t {
    kFormFolderPart = 0x2,
    kFormFileName = 0x4,
    kFormWholePath = 0x8,
    kFormNoExtension = 0x10,
    kFormParentDatum = 0x20,
    kFormRelative = 0x40,
};

struct FileEntry;

struct FileReference {
    std::int32_t position = 0;
    std::int32_t length = 0;
    std::uint32_t itemKind = 0;
    std::uint32_t form = 0;
    FileEntry* entry = nullptr;
};

struct FileEntry {
    FileSpec name;
    FileSpec found;
    std::int32_t size = 0;
    FileSpec target;
    FileClass classWord = 0;
    std::vector<FileReference> references;

    void AddReference(std::int32_t position, std::int32_t length, std::uint32_t itemKind, std::uint32_t form, FileEntry* entry);
    void SetExcluded(bool excluded);
    void SetTarget(const FileSpec& newTarget);
    bool Is(FileClass bits) const { return (classWord & bits) != 0; }
};

class FileEntrySet {
public:
    FileEntrySet();  // reads the excluded-extension list

    FileEntry& Add(const FileSpec& name, FileClass classWord, std::int32_t size);
    FileEntry* Find(const FileSpec& name, bool byFileName);
    void RemoveClass(FileClass bits);

    std::list<FileEntry>& Entries() { return entries_; }
    const std::list<FileEntry>& Entries() const { return entries_; }
    bool IsEmpty() const { return entries_.empty(); }

private:
    std::list<FileEntry> entries_;  // stable addresses; the collector appends while it walks
    std::map<std::string, FileEntry*> byPath_;
    std::map<std::string, FileEntry*> byFileName_;
    std::set<std::string> excludedExtensions_;
};

// Items of a settings list of extensions: "." put in front, a "*" spelled
// out as the letters a to z.
std::vector<TextString> ExpandExtensionList(const TextString& value);
std::string LowerText(const TextString& text);

class PreambleScanner;
struct ScanItem;

// The folder a number of levels above a file's own folder (0: its folder).
FileSpec AncestorFolder(const FileSpec& file, int levels);

// The parent datum "levels to the master folder,levels to the parent,name".
struct ParentDatum {
    int toMaster = 0;
    int toParent = 0;
    TextString fileName;
};
bool ParseParentDatum(const TextString& text, ParentDatum& out);

// The document a \LaTeXparent item names (not resolved), and the references
// its texts give on the entry scanned.
FileSpec ParentDocumentPath(const ScanItem& item);
void AddParentReferences(FileEntry& entry, const ScanItem& item, FileEntry* named);

class DocumentFiles {
public:
    DocumentFiles();

    bool SetDocument(const FileSpec& document);
    bool Collect(std::uint32_t kindMask);
    void CollectAssociates(int section, int key);

    FileEntrySet& Set() { return set_; }
    const FileSpec& SelectedDocument() const { return selected_; }
    const FileSpec& MasterDocument() const { return master_; }
    const FileSpec& MasterFolder() const { return masterFolder_; }

    // Where macro files are looked for (a folder tree); the macro folder
    // setting by default.
    void SetMacroFolder(const FileSpec& folder);

private:
    void AddNamedFiles(FileEntry& entry, const PreambleScanner& scanner);
    FileSpec Resolve(const TextString& text) const;
    void AddSubDocument(FileEntry& entry, const ScanItem& item);
    void AddBodyInput(FileEntry& entry, const ScanItem& item);
    void AddPicture(FileEntry& entry, const ScanItem& item);
    void AddParentFromData(FileEntry& entry, const ScanItem& item);
    void AddParentDocument(FileEntry& entry, const ScanItem& item);
    void AddMacroFile(const TextString& text);
    bool FindMacroFile(const TextString& name, const char* extension, FileSpec& out);
    void AddClassFiles(const ScanItem& item, std::uint32_t kind);
    void AddOptionFiles(const std::vector<TextString>& options, const char* extension);
    void AddPackages(const ScanItem& item);
    void AddScreenTagFile(const ScanItem& item);

    FileSpec selected_;
    FileSpec master_;
    FileSpec masterFolder_;
    FileSpec current_;
    std::unique_ptr<FolderSearch> folderSearch_;
    FileLocator locator_;
    FileEntrySet set_;
    std::uint32_t mask_ = 0;
};
