// Where each file of a document's set goes, and the transfer itself: copy,
// rename, delete, wrap into one wrapped document and unwrap out of one.
// LaTeX files are never copied byte for byte: every recorded reference is
// written again for the referenced file's new place.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSets.h"

class BufferedLineReader;
class BufferedTextWriter;
class WrapArchive;

// Message and status string ids of the transfer.
constexpr int kMsgWrapOutputFailed = 1248;
constexpr int kMsgCopyFailed = 1249;
constexpr int kMsgRenameFailed = 1251;
constexpr int kMsgWrapEntryFailed = 1252;
constexpr int kMsgUnwrapEntryFailed = 1253;
constexpr int kMsgDeleteFailed = 1254;
constexpr int kMsgFolderFailed = 1255;
constexpr int kStatusCopying = 1260;
constexpr int kStatusDeleting = 1261;
constexpr int kStatusWrapping = 1262;
constexpr int kStatusUnwrapping = 1263;
constexpr int kStatusFinished = 1264;

// Copies a LaTeX text from in to out with each of the entry's references
// replaced by the referenced file's new name. base is the folder relative
// names are written against; output is where this text ends up (for the
// parent datum); archive is the wrapped document written into, or null.
bool RewriteReferences(BufferedLineReader& in, BufferedTextWriter& out, const FileEntry& entry, const FileSpec& base,
                       const FileSpec& output, WrapArchive* archive);

// The text that replaces one reference.
TextString ReferenceText(const FileReference& reference, const FileSpec& base, const FileSpec& output, WrapArchive* archive);

// Root folders of a set: the widest folders that hold the entries' found paths.
std::vector<FileSpec> RootFolders(const FileEntrySet& set);

// The confirmation before an operation writes (flags 1) or deletes (flags 2)
// existing files; flags 4 shows the warning first. toAll carries a yes-to-all
// answer between calls (1 writable files, 2 read-only files too). False
// when the user cancelled.
bool ConfirmExistingTargets(std::list<FileEntry>& entries, FileClass mask, int& toAll, int flags, int warning);

class CopyOperation {
public:
    // Collects the set of the document (copy and rename).
    bool Collect(const FileSpec& document);
    void PlanTargets();
    void KeepPicturesWithDocuments();
    bool Run();
    void PrepareRename();
    bool RunRename();

    DocumentFiles files;
    FileSpec target;  // its folder part is the destination (Copy) or the document's folder (Rename)

private:
    bool Transfer(bool move);
};

class DeleteOperation {
public:
    bool Collect(const FileSpec& document, bool cleanUp);
    bool Run();

    DocumentFiles files;
};

class WrapOperation {
public:
    bool Collect(const FileSpec& document);
    void BuildTargetLayout();
    bool Run();

    DocumentFiles files;
    FileSpec output;
    FileSpec macroFolder;
    FileSpec styleFolder;
};

class UnwrapOperation {
public:
    bool ReadFileList();
    void PlanTargets();
    bool Run();
    // Whether a target may be written: inside the document, macro or style
    // folder (or, for relative targets, the current folder) and through no
    // symbolic link.
    bool IsSafeTarget(const FileSpec& target) const;

    FileSpec archive;
    FileSpec documentFolder;
    FileSpec macroFolder;
    FileSpec styleFolder;
    bool readOnly = false;
    bool relativeReferences = false;
    FileEntrySet set;

private:
    void ScanWrappedDocument(FileEntry& entry);
    bool WriteEntry(FileEntry& entry);
};
