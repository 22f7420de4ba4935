/*
 * Carries out copying, renaming, deleting, wrapping and unwrapping on a set of files. An operation
 * first fills its set, entries that get a new place are then given a target, and Run works through
 * them; ConfirmExistingTargets can mark entries as confirmed or excluded in between. LaTeX files
 * go through RewriteReferences, which copies the text and writes the references anew from the
 * planned targets of the files they name. Wrapping and unwrapping work on one shared open archive,
 * reached through OpenArchive(), which their Run closes or discards.
 */
#include "Transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <cstdio>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "LineStreams.h"
#include "PreambleScanner.h"
#include "Services.h"
#include "TextFile.h"
#include "WrapArchive.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr int kBlock = 4096;
// Encoded pictures are read in large blocks.
constexpr int kEncodedBlock = 131072;
// These folders exist inside the archive. BuildTargetLayout sorts files into them and
// UnwrapOperation::PlanTargets sorts them out again by the same names, so a changed name would no
// longer fit archives written before.
constexpr char kDocumentFolder[] = "\\document\\";
constexpr char kGraphicsFolder[] = "\\document\\graphics\\";
constexpr char kMacrosFolder[] = "\\macros\\";
constexpr char kStylesFolder[] = "\\styles\\";
constexpr char kTemporaryName[] = "~~~dmtmp.tex";

bool IsUnder(const FileSpec& path, const FileSpec& folder)
{
    if (folder.IsEmpty() || path.IsEmpty()) return false;
    FileSpec probe = path;
    return probe.SetBasePath(folder) && probe.IsUnderBase();
}

// The path relative to folder (path must lie under it).
FileSpec RelativeTo(const FileSpec& path, const FileSpec& folder)
{
    FileSpec relative = path;
    relative.SetBasePath(folder);
    relative.MakeRelativeToBase();
    return relative;
}

// Nothing here checks that the result still lies in folder; for unwrapped files IsSafeTarget does
// that on the finished target.
FileSpec Under(const FileSpec& folder, const FileSpec& relative)
{
    FileSpec out = folder;
    out.AddTrailingSeparator();
    out.AppendPath(relative);
    out.Normalize();
    return out;
}

int Depth(const FileSpec& path)
{
    int depth = 0;
    path.GetDepth(depth);
    return depth;
}

TextString FileNameOf(const FileSpec& path) { return path.GetFileName(false).GetText(); }

// OK/Cancel about one file: true to go on.
bool GoOn(int id, const FileSpec& path)
{
    return steward::ShowMessage(steward::kOkCancel, id, path.GetText().c_str()) != steward::kIdCancel;
}

// A missing file counts as success. The callers ignore the result and leave it to the write that
// follows to fail.
bool MakeWritableIfThere(const FileSpec& path)
{
    if (FileExists(path)) return SetFileWritable(path, 3);
    return true;
}

// Copies a file through a temporary file beside the target, so that a
// failed copy never leaves a cut target.
bool CopyWhole(const FileSpec& source, const FileSpec& target)
{
    const FileSpec temporary(target.GetText() + ".dsc~");
    const std::string temp = temporary.GetText().str();
    // The replacement is tried just after a complete copy; if either step fails the temporary file
    // is removed and the old target is still there.
    if (!lwp::CopyFile(source.GetText().str(), temp, false) || !lwp::ReplaceFile(temp, target.GetText().str())) {
        lwp::DeleteFile(temp);
        return false;
    }
    steward::CopyLastWriteTime(source, target);
    return true;
}

bool EnsureFolder(const FileSpec& file)
{
    const FileSpec folder = file.GetDirectory();
    return folder.IsEmpty() || IsDirectory(folder) || CreateDirectoryChain(folder);
}

// Copies a LaTeX file with its references rewritten; the output replaces
// its target only when it was written whole.
bool CopyDocumentText(const FileEntry& entry, const FileSpec& output, const FileSpec& base, const FileSpec& finalPath)
{
    BufferedLineReader in;
    if (!in.Open(entry.found)) return false;
    BufferedTextWriter out;
    if (!out.Open(output)) return false;
    RewriteReferences(in, out, entry, base, finalPath, nullptr);
    in.Close();
    // RewriteReferences does not report write errors, so the result of Close decides.
    return out.Close();
}

}  // namespace

// The file is named by its target, or where it was found if no target is planned, or else by the
// name first read. The forms are tried in the order datum, relative, folder, file name;
// kFormWholePath has no branch and leaves the path whole.
TextString ReferenceText(const FileReference& reference, const FileSpec& base, const FileSpec& output, WrapArchive* archive)
{
    const FileEntry& named = *reference.entry;
    FileSpec path = !named.target.IsEmpty() ? named.target : !named.found.IsEmpty() ? named.found : named.name;
    const std::uint32_t form = reference.form;
    if (form & kFormParentDatum) {
        char datum[64];
        // Both numbers count levels upwards from the output file: with output at depth 4, base at
        // 2 and the parent at 3 the text is "2,1," and the file name, which ParseParentDatum reads
        // back.
        std::snprintf(datum, sizeof datum, "%d,%d,", Depth(output) - Depth(base), Depth(output) - Depth(path));
        return TextString(datum) + FileNameOf(path);
    }
    // A file outside base has no relative form here and keeps its whole path.
    if (form & kFormRelative) {
        if (IsUnder(path, base)) path = RelativeTo(path, base);
    } else if (form & kFormFolderPart) {
        path = path.GetDirectory();
    } else if (form & kFormFileName) {
        path = path.GetFileName((form & kFormNoExtension) != 0);
    }
    TextString text;
    if (archive) {
        archive->NameToText(path, text);
    } else {
        // TeX takes a backslash as the start of a command, so paths in the text get forward
        // slashes.
        text = path.GetText();
        text.Replace("\\", "/");
    }
    return text;
}

// Copies character by character until the reader returns 0. A reference at position 10 with length
// 5 matches when the tenth character has just been read; the new text is written and four more
// characters are skipped. The positions must come from a scan of the same text, or the wrong
// characters are replaced.
bool RewriteReferences(BufferedLineReader& in, BufferedTextWriter& out, const FileEntry& entry, const FileSpec& base,
                       const FileSpec& output, WrapArchive* archive)
{
    std::vector<FileReference> references = entry.references;
    // References are recorded item by item and need not be in text order, but the copy passes
    // through the text once. Of several at one position the first recorded is used, and the others
    // are passed over as already behind the reader.
    std::stable_sort(references.begin(), references.end(),
                     [](const FileReference& a, const FileReference& b) { return a.position < b.position; });
    std::size_t next = 0;
    for (char c = in.ReadChar(); c != 0; c = in.ReadChar()) {
        while (next < references.size() && references[next].position < in.GetCount()) ++next;
        if (next == references.size() || references[next].position != in.GetCount()) {
            out.PutChar(c);
            continue;
        }
        const FileReference& reference = references[next++];
        out.WriteText(ReferenceText(reference, base, output, archive));
        for (int skip = reference.length - 1; skip > 0; --skip)
            if (in.ReadChar() == 0) return true;
    }
    return true;
}

// Gives the folders the found files lie in, leaving out those under a root already noted. A folder
// above a noted root takes its place: C:\a\b followed by C:\a leaves C:\a, while C:\a\b and C:\a\c
// stay two roots.
std::vector<FileSpec> RootFolders(const FileEntrySet& set)
{
    std::vector<FileSpec> roots;
    for (const FileEntry& entry : set.Entries()) {
        if (entry.found.IsEmpty()) continue;
        const FileSpec folder = entry.found.GetDirectory();
        bool placed = false;
        for (FileSpec& root : roots) {
            if (IsUnder(folder, root)) {
                placed = true;
                break;
            }
            if (IsUnder(root, folder)) {
                root = folder;
                placed = true;
                break;
            }
        }
        if (!placed) roots.push_back(folder);
    }
    return roots;
}

// Asks about files that already exist and marks them FC_CONFIRMED or FC_EXCLUDED; false means the
// user broke off. Flag 1 looks at the target instead of the found file, 2 words the question for
// deleting, and 4 shows the warning before the first such file and forgets an earlier yes to all.
// toAll belongs to the caller, so an answer can carry over to another call.
bool ConfirmExistingTargets(std::list<FileEntry>& entries, FileClass mask, int& toAll, int flags, int warning)
{
    bool warned = false;
    for (FileEntry& entry : entries) {
        if (!(entry.classWord & mask) || (entry.classWord & (FC_SKIPPED | FC_CONFIRMED))) continue;
        const FileSpec& path = (flags & 1) ? entry.target : entry.found;
        if (path.IsEmpty() || !FileExists(path)) continue;
        if ((flags & 4) && !warned) {
            warned = true;
            toAll = 0;
            steward::ShowMessage(steward::kWarning, warning);
        }
        const bool readOnly = CheckFileAccess(path, kAccessWrite) == kPathAccessDenied;
        // toAll is 0 for asking, 1 when writable files are agreed to and 2 when read-only ones are
        // too. A yes to all given for a writable file therefore still leads to a question at the
        // first read-only one.
        if ((!readOnly && toAll != 0) || (readOnly && toAll == 2)) {
            entry.classWord |= FC_CONFIRMED;
            continue;
        }
        const int question = (flags & 2) ? (readOnly ? steward::kAskDeleteReadOnly : steward::kAskDeleteWritable)
                                         : (readOnly ? steward::kAskReplaceReadOnly : steward::kAskReplaceWritable);
        const int answer = steward::AskConfirm(question, path, true);
        if (answer == steward::kYesToAll) toAll = readOnly ? 2 : 1;
        if (answer == steward::kYesToAll || answer == steward::kIdYes) {
            entry.classWord |= FC_CONFIRMED;
        } else if (answer == steward::kNoToAll) {
            entry.classWord |= FC_EXCLUDED;
        } else {
            return false;
        }
    }
    return true;
}

// ---- Copy and rename ----

bool CopyOperation::Collect(const FileSpec& document)
{
    if (!files.SetDocument(document) || !files.Collect(kCollectForCopy)) return false;
    files.CollectAssociates(kSectionFileSets, kKeyCopyAssociates);
    return true;
}

void CopyOperation::PlanTargets()
{
    const FileSpec source = files.SelectedDocument().GetDirectory();
    const FileSpec destination = target.GetDirectory();
    const std::vector<FileSpec> roots = RootFolders(files.Set());
    for (FileEntry& entry : files.Set().Entries()) {
        // An empty target makes Transfer pass the entry by.
        if (entry.found.IsEmpty()) {
            entry.target.Clear();
            continue;
        }
        if (IsUnder(entry.found, source)) {
            entry.target = Under(destination, RelativeTo(entry.found, source));
            continue;
        }
        entry.target = entry.found;
        for (const FileSpec& root : roots) {
            if (!IsUnder(entry.found, root)) continue;
            entry.target = Under(destination, RelativeTo(entry.found, root.GetAncestor(1)));
            break;
        }
    }
}

// Moves the targets of pasted and plot pictures into the target folder of a document that names
// them, the last one if there are several. It needs the targets from PlanTargets. Skipped
// documents do not count, and imported pictures stay where they were planned.
void CopyOperation::KeepPicturesWithDocuments()
{
    std::map<std::string, const FileEntry*> referrer;
    for (const FileEntry& entry : files.Set().Entries()) {
        if (!entry.Is(FC_DOCUMENT) || entry.Is(FC_SKIPPED)) continue;
        for (const FileReference& reference : entry.references)
            if (reference.entry->Is(FC_PASTED_PICTURE | FC_PLOT_PICTURE)) referrer[LowerText(reference.entry->found.GetText())] = &entry;
    }
    for (FileEntry& entry : files.Set().Entries()) {
        if (!entry.Is(FC_PASTED_PICTURE | FC_PLOT_PICTURE) || entry.Is(FC_SKIPPED)) continue;
        auto at = referrer.find(LowerText(entry.found.GetText()));
        if (at == referrer.end()) continue;
        entry.target = FileSpec(at->second->target.GetDirectory(), FileNameOf(entry.target));
    }
}

// With target equal to found, Transfer leaves pictures and associates alone and rewrites documents
// in place. Whoever calls this changes the targets that are to get a new name before RunRename.
void CopyOperation::PrepareRename()
{
    for (FileEntry& entry : files.Set().Entries()) entry.target = entry.found;
}

bool CopyOperation::Run() { return Transfer(false); }
bool CopyOperation::RunRename() { return Transfer(true); }

// References are written from the planned targets, so it does not matter whether the file they
// name has been transferred yet. A failure asks the user whether to go on; stopping returns false
// and leaves the files already done as they are.
bool CopyOperation::Transfer(bool move)
{
    if (files.Set().IsEmpty()) return true;
    const FileSpec base = target.GetDirectory();
    const int failure = move ? kMsgRenameFailed : kMsgCopyFailed;
    for (FileEntry& entry : files.Set().Entries()) {
        if (entry.Is(FC_SKIPPED) || entry.target.IsEmpty()) continue;
        if (!move && !EnsureFolder(entry.target)) {
            if (!GoOn(kMsgFolderFailed, entry.target.GetDirectory())) return false;
            continue;
        }
        if (entry.Is(FC_ASSOCIATE | FC_PICTURES)) {
            if (entry.found.Compare(entry.target) == 0) continue;
            steward::ShowStatusText(kStatusCopying, FileNameOf(entry.found));
            MakeWritableIfThere(entry.target);
            const bool ok = move ? MoveFileTo(entry.found, entry.target) : CopyWhole(entry.found, entry.target);
            if (!ok && !GoOn(failure, entry.found)) return false;
        } else if (entry.Is(FC_DOCUMENT)) {
            const bool inPlace = entry.found.Compare(entry.target) == 0;
            // A document that keeps its place is still being read while its new text is written,
            // so the text goes to a temporary file in the same folder first.
            const FileSpec output = inPlace ? FileSpec(entry.target.GetDirectory(), kTemporaryName) : entry.target;
            steward::ShowStatusText(kStatusCopying, FileNameOf(entry.found));
            MakeWritableIfThere(entry.target);
            bool ok = CopyDocumentText(entry, output, base, entry.target);
            if (ok) steward::CopyLastWriteTime(entry.found, output);
            // The source gives way only to a complete new text: the
            // temporary file replaces the target in one step.
            if (ok && inPlace) ok = lwp::ReplaceFile(output.GetText().str(), entry.target.GetText().str());
            else if (ok && move) ok = DeletePath(entry.found);
            if (!ok) {
                if (inPlace) DeletePath(output);
                if (!GoOn(failure, entry.found)) return false;
            }
        }
    }
    steward::ShowStatus(kStatusFinished);
    return true;
}

// ---- Delete and clean-up ----

bool DeleteOperation::Collect(const FileSpec& document, bool cleanUp)
{
    if (!files.SetDocument(document)) return false;
    // A clean-up takes just the files with the listed extensions beside the document; since
    // Collect is not called, the document itself is not gathered from there.
    if (cleanUp) {
        files.CollectAssociates(kSectionFileSets, kKeyCleanUpExtensions);
        return true;
    }
    // The copy mask is used on purpose: with the wrap mask, shared class files and packages would
    // be deleted along with the document.
    if (!files.Collect(kCollectForCopy)) return false;
    files.CollectAssociates(kSectionFileSets, kKeyDeleteAssociates);
    return true;
}

// A file that is already gone is passed over without a message. Write protection is lifted before
// the deletion, and a failure of either step leads to the same question.
bool DeleteOperation::Run()
{
    for (FileEntry& entry : files.Set().Entries()) {
        if (entry.Is(FC_SKIPPED)) continue;
        const FileSpec& path = entry.found.IsEmpty() ? entry.name : entry.found;
        steward::ShowStatusText(kStatusDeleting, FileNameOf(path));
        if (!FileExists(path)) continue;
        if ((!SetFileWritable(path, 3) || !DeletePath(path)) && !GoOn(kMsgDeleteFailed, path)) return false;
    }
    steward::ShowStatus(kStatusFinished);
    return true;
}

// ---- Wrap ----

bool WrapOperation::Collect(const FileSpec& document)
{
    if (!files.SetDocument(document) || !files.Collect(kCollectForWrap)) return false;
    files.CollectAssociates(kSectionFileSets, kKeyWrapAssociates);
    return true;
}

void WrapOperation::BuildTargetLayout()
{
    macroFolder.AddTrailingSeparator();
    styleFolder.AddTrailingSeparator();
    const std::vector<FileSpec> roots = RootFolders(files.Set());
    const FileSpec documentFolder = files.SelectedDocument().GetDirectory();
    std::vector<FileSpec> taken;
    std::vector<FileEntry*> queue;
    auto inFolder = [](const char* folder, const FileSpec& relative) { return Under(FileSpec(folder), relative); };
    for (FileEntry& entry : files.Set().Entries()) {
        if (entry.found.IsEmpty()) continue;
        if (IsUnder(entry.found, documentFolder)) {
            entry.target = inFolder(kDocumentFolder, RelativeTo(entry.found, documentFolder));
            if (entry.Is(FC_PICTURES) && entry.target.GetDirectory().Compare(FileSpec(kGraphicsFolder)) == 0) taken.push_back(entry.target);
        } else if (IsUnder(entry.found, macroFolder)) {
            entry.target = inFolder(kMacrosFolder, RelativeTo(entry.found, macroFolder));
        } else if (IsUnder(entry.found, styleFolder)) {
            entry.target = inFolder(kStylesFolder, RelativeTo(entry.found, styleFolder));
        } else if (entry.Is(FC_PICTURES)) {
            entry.target = FileSpec(FileSpec(kGraphicsFolder), FileNameOf(entry.found));
            // Names are settled later, when the pictures that belong in the graphics folder by
            // their own path have taken theirs; those are never renamed.
            queue.push_back(&entry);
        } else {
            entry.target = entry.found;
            for (const FileSpec& root : roots) {
                if (!IsUnder(entry.found, root)) continue;
                // Measuring from the folder above the root keeps the root's name: D:\shared\ch.tex
                // becomes \document\shared\ch.tex.
                entry.target = inFolder(kDocumentFolder, RelativeTo(entry.found, root.GetAncestor(1)));
                break;
            }
        }
    }
    // Pictures gathered from elsewhere must not clash in the graphics folder.
    for (FileEntry* entry : queue) {
        const FileSpec first = entry->target;
        FileSpec candidate = first;
        const TextString stem = first.GetFileName(true).GetText();
        const TextString extension = first.GetExtension().GetText();
        auto isTaken = [&taken](const FileSpec& name) {
            return std::any_of(taken.begin(), taken.end(), [&](const FileSpec& t) { return t.Compare(name) == 0; });
        };
        // If fig.eps is taken, fig__1.eps is tried, then fig__2.eps and so on, up to 65535. The
        // documents follow the new name because their references are written from the target.
        int counter = 1;
        for (; isTaken(candidate) && counter <= 65535; ++counter) {
            char number[16];
            std::snprintf(number, sizeof number, "__%d", counter);
            candidate = FileSpec(FileSpec(kGraphicsFolder), stem + number + extension);
        }
        if (isTaken(candidate)) {
            entry->target = first;
        } else {
            entry->target = candidate;
            taken.push_back(candidate);
        }
    }
}

namespace {

// Pictures are read and written in large pieces: the encoded text, lines
// already ending in CR LF, goes to the archive as it stands. A multiple of
// 225 bytes (four whole lines) keeps every piece on the encoder's fast path.
constexpr int kPictureBlock = 225 * 1024;

// Encodes the file piece by piece. The encoder lives across the pieces, so bytes left over from
// one are joined to the next, and Finish can still add text that has to be written before Close.
bool WrapBinaryEntry(const FileEntry& entry, const FileSpec& archivePath)
{
    TextFile in(entry.found, TextFile::kModeRead, kBlock);
    if (!in.IsOpen()) return false;
    BufferedTextWriter out;
    if (!out.Open(entry.target, &archivePath)) return false;
    SixBitEncoder encoder(true);
    std::string text;
    std::vector<unsigned char> block(kPictureBlock);
    auto write = [&out, &text] {
        int written = 0;
        out.WriteBlock(text.data(), static_cast<int>(text.size()), written);
        text.clear();
    };
    for (std::int32_t offset = 0;;) {
        int got = 0;
        // A read that brings nothing is the normal end if offset has reached the file length, and
        // a failure before that. Bytes that came along with an error are still used.
        if (in.ReadAt(offset, block.data(), kPictureBlock, got) != TextFile::kOk && got == 0) {
            if (offset < in.GetLength()) {
                out.Close();
                return false;
            }
            break;
        }
        if (got <= 0) break;
        offset += got;
        encoder.Add(block.data(), static_cast<std::size_t>(got), text);
        write();
    }
    encoder.Finish(text);
    write();
    return out.Close();
}

bool CopyTextLines(BufferedLineReader& in, BufferedTextWriter& out)
{
    TextString line;
    while (in.ReadLine(line) > 0) out.WriteText(line);
    return true;
}

bool WrapTextEntry(const FileEntry& entry, const FileSpec& archivePath)
{
    BufferedLineReader in;
    if (!in.Open(entry.found)) return false;
    BufferedTextWriter out;
    if (!out.Open(entry.target, &archivePath)) return false;
    CopyTextLines(in, out);
    return out.Close();
}

bool WrapDocumentEntry(const FileEntry& entry, const FileSpec& archivePath)
{
    BufferedLineReader in;
    if (!in.Open(entry.found)) return false;
    BufferedTextWriter out;
    if (!out.Open(entry.target, &archivePath)) return false;
    RewriteReferences(in, out, entry, FileSpec(kDocumentFolder), entry.target, OpenArchive());
    return out.Close();
}

}  // namespace

// The list of files is written before any content, so the entries pass by twice. Both loops must
// skip the same ones, because unwrapping reports a listed file without content as a failure. If
// every entry is skipped, no archive is created and the result is true.
bool WrapOperation::Run()
{
    auto& entries = files.Set().Entries();
    if (std::all_of(entries.begin(), entries.end(), [](const FileEntry& e) { return e.Is(FC_SKIPPED); })) return true;
    BuildTargetLayout();
    if (!CreateWrapOutput(output)) {
        steward::ShowMessage(steward::kError, kMsgWrapOutputFailed, output.GetText().c_str());
        return false;
    }
    for (const FileEntry& entry : entries) {
        if (entry.Is(FC_SKIPPED)) continue;
        lwp::SYSTEMTIME time{};
        steward::GetLastWriteTime(entry.found, time);
        // The size listed is that of the file on disk, before its references are rewritten or its
        // bytes encoded.
        OpenArchive()->AddFile(entry.target, ArchiveKindOf(entry.classWord), GetFileSizeOf(entry.found), time, "");
    }
    OpenArchive()->WriteFilesIncluded();
    for (const FileEntry& entry : entries) {
        if (entry.Is(FC_SKIPPED)) continue;
        steward::ShowStatusText(kStatusWrapping, FileNameOf(entry.found));
        bool ok = true;
        if (entry.Is(FC_DOCUMENT)) ok = WrapDocumentEntry(entry, output);
        else if (entry.Is(FC_PICTURES)) ok = WrapBinaryEntry(entry, output);
        else if (entry.Is(FC_ASSOCIATE | FC_MACRO | FC_STYLE)) ok = WrapTextEntry(entry, output);
        if (!ok && !GoOn(kMsgWrapEntryFailed, entry.found)) {
            DiscardWrapArchive();
            return false;
        }
    }
    if (!CloseWrapArchive()) {
        steward::ShowMessage(steward::kError, kMsgWrapOutputFailed, output.GetText().c_str());
        return false;
    }
    steward::ShowStatus(kStatusFinished);
    return true;
}

// ---- Unwrap ----

bool UnwrapOperation::ReadFileList()
{
    // The archive stays open after this, since Run goes on reading from it and closes it at the
    // end.
    if (!OpenWrappedDocument(archive)) return false;
    WrapArchive* open = OpenArchive();
    open->RewindList();
    FileSpec name;
    int kind = 0;
    std::int32_t size = 0;
    lwp::SYSTEMTIME date{};
    TextString note;
    while (open->NextListedFile(name, kind, size, date, note)) {
        // A name listed twice gives one entry, with the kind and size of the first. found is then
        // set to the archive path, from which PlanTargets works.
        FileEntry& entry = set.Add(name, ClassOfArchiveKind(kind) | (readOnly ? FC_READONLY : 0), size);
        entry.found = entry.name;
    }
    return true;
}

// Reverses BuildTargetLayout: \document\shared\ch.tex goes to shared\ch.tex below documentFolder,
// or stays that relative path if relativeReferences is set. A path in none of the three archive
// folders is kept unchanged, and IsSafeTarget decides on it later.
void UnwrapOperation::PlanTargets()
{
    macroFolder.AddTrailingSeparator();
    styleFolder.AddTrailingSeparator();
    const FileSpec documents(kDocumentFolder), styles(kStylesFolder), macros(kMacrosFolder);
    for (FileEntry& entry : set.Entries()) {
        if (IsUnder(entry.found, documents)) {
            const FileSpec relative = RelativeTo(entry.found, documents);
            entry.target = relativeReferences ? relative : Under(documentFolder, relative);
        } else if (IsUnder(entry.found, styles)) {
            entry.target = Under(styleFolder, RelativeTo(entry.found, styles));
        } else if (IsUnder(entry.found, macros)) {
            entry.target = Under(macroFolder, RelativeTo(entry.found, macros));
        } else {
            entry.target = entry.found;
        }
    }
}

namespace {

// Whether a native path component at or below the root is a symbolic link.
bool PassesThroughLink(const FileSpec& root, const FileSpec& path)
{
    const auto nativeRoot = lwp::ToNativePath(root.GetText().str());
    const auto native = lwp::ToNativePath(path.GetText().str());
    // A path that cannot be converted, or that does not begin with the root, is answered like a
    // link, so the caller refuses it.
    if (!nativeRoot || !native) return true;
    std::string prefix = *nativeRoot;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (native->compare(0, prefix.size(), prefix) != 0) return true;
    // Tests one component more in each turn: for root /u/doc and path /u/doc/a/b.tex these are
    // /u/doc/a and then /u/doc/a/b.tex. The size test leaves out the root itself, and a component
    // that does not exist yet is no link.
    for (std::size_t at = prefix.size(); at != std::string::npos;) {
        const std::size_t next = native->find('/', at + 1);
        const std::string part = native->substr(0, next);
        struct stat info;
        if (part.size() > prefix.size() && lstat(part.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return true;
        at = next;
    }
    return false;
}

}  // namespace

// Target paths come from names in the archive, so they could lead anywhere on the disk. A target
// is accepted if it lies under the document, macro or style folder and no component below that
// folder is a symbolic link. The current folder counts as well, but just for relative targets,
// which are resolved against it.
bool UnwrapOperation::IsSafeTarget(const FileSpec& target) const
{
    FileSpec path = target;
    FileSpec current;
    if (path.IsRelative()) {
        steward::MakeAbsoluteToCurrentFolder(path);
        current = path;
        current.AssignText(".");
        steward::MakeAbsoluteToCurrentFolder(current);
        current.AddTrailingSeparator();
    }
    for (const FileSpec* folder : {&documentFolder, &macroFolder, &styleFolder, static_cast<const FileSpec*>(&current)}) {
        if (folder->IsEmpty() || !IsUnder(path, *folder)) continue;
        // The first folder that contains the path decides; a link found there is not made good by
        // another folder.
        return !PassesThroughLink(*folder, path);
    }
    return false;
}

// Counterpart of DocumentFiles::AddNamedFiles for text inside the archive. It finds entries but
// adds none: a name that is not in the set gets no reference, so its text is copied unchanged. If
// the scan fails, the document is still written, with its names as they stand.
void UnwrapOperation::ScanWrappedDocument(FileEntry& entry)
{
    PreambleScanner scanner;
    if (!scanner.Open(entry.name, &archive) || scanner.Scan() != 0) return;
    if (scanner.hasBeginDocument) entry.classWord |= FC_MASTER;
    WrapArchive* open = OpenArchive();
    const FileSpec documents(kDocumentFolder);
    auto lookUp = [&](const TextString& text, bool completeDocument, bool& relative) -> FileEntry* {
        FileSpec name;
        open->TextToName(text, name);
        // Noted before the name is made absolute, because the form of a picture reference depends
        // on it.
        relative = name.IsRelative();
        if (relative) {
            name.SetBasePath(documents);
            name.Normalize();
        }
        if (completeDocument) steward::AddDefaultExtension(name, ".tex");
        return set.Find(name, true);
    };
    for (const ScanItem& item : scanner.items) {
        bool relative = false;
        if (item.kind & 0x800) {
            if (FileEntry* named = lookUp(item.second, true, relative)) {
                if (!item.name.IsEmpty())
                    entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormNoExtension | kFormFileName, named);
                entry.AddReference(item.secondPosition, item.second.GetLength(), item.kind, kFormRelative, named);
            }
        }
        if (item.kind & 0x40) {
            if (FileEntry* named = lookUp(item.name, true, relative))
                entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormRelative, named);
        } else if (item.kind & 0x23000) {
            if (FileEntry* named = lookUp(item.name, false, relative))
                entry.AddReference(item.position, item.name.GetLength(), item.kind,
                                   relative || relativeReferences ? kFormRelative : kFormWholePath, named);
        } else if (item.kind & 0x8000) {
            ParentDatum datum;
            if (!ParseParentDatum(item.name, datum)) continue;
            // The parent is looked for in the archive's own folders, counted from the entry's
            // archive path and not from its target. If it is not there, Find falls back on the
            // file name.
            const FileSpec parent(AncestorFolder(entry.name, datum.toParent), datum.fileName);
            if (FileEntry* named = set.Find(parent, true))
                entry.AddReference(item.position, item.name.GetLength(), item.kind, kFormParentDatum, named);
        } else if (item.kind & 0x700) {
            if (FileEntry* named = set.Find(ParentDocumentPath(item), true)) AddParentReferences(entry, item, named);
        }
    }
}

// Handles an entry by its class: pictures are decoded, documents get their references rewritten
// for the new place, and other text is copied line by line. False makes Run ask the user whether
// to go on.
bool UnwrapOperation::WriteEntry(FileEntry& entry)
{
    WrapArchive* open = OpenArchive();
    if (entry.Is(FC_PICTURES)) {
        MakeWritableIfThere(entry.target);
        BufferedLineReader in(kEncodedBlock);
        if (!in.Open(entry.name, &archive)) return false;
        BufferedTextWriter out;
        if (!out.Open(entry.target)) return false;
        // Line ends of the encoded text are below 64: the decoder passes them over.
        SixBitDecoder decoder;
        std::string bytes;
        const char* text = nullptr;
        for (int n = in.ReadRawBlock(text); n > 0; n = in.ReadRawBlock(text)) {
            bytes.clear();
            decoder.Add(text, static_cast<std::size_t>(n), bytes);
            int written = 0;
            out.WriteBlock(bytes.data(), static_cast<int>(bytes.size()), written);
        }
        // This can be asked just after the content has been read to its end. Content that breaks
        // off too early is given up with Abandon instead of being finished with Close.
        if (!open->LastEntryComplete()) {
            out.Abandon();
            return false;
        }
        return out.Close();
    }
    if (entry.Is(FC_DOCUMENT)) {
        MakeWritableIfThere(entry.target);
        // The scan reads the whole entry for its reference positions, so the entry is opened a
        // second time below to copy it from its beginning.
        ScanWrappedDocument(entry);
        BufferedLineReader in;
        if (!in.Open(entry.name, &archive)) return false;
        BufferedTextWriter out;
        if (!out.Open(entry.target)) return false;
        RewriteReferences(in, out, entry, documentFolder, entry.target, nullptr);
        if (!open->LastEntryComplete()) {
            out.Abandon();
            return false;
        }
        if (!out.Close()) return false;
        // The mode is changed after Close, when nothing more has to be written to the file.
        if (entry.Is(FC_READONLY)) SetFileWritable(entry.target, 1);
        return true;
    }
    if (entry.Is(FC_ASSOCIATE | FC_MACRO | FC_STYLE)) {
        BufferedLineReader in;
        if (!in.Open(entry.name, &archive)) return false;
        // A read-only target is not made writable: writing it fails.
        if (CheckFileAccess(entry.target, kAccessWrite) == kPathAccessDenied) return false;
        BufferedTextWriter out;
        if (!out.Open(entry.target)) return false;
        CopyTextLines(in, out);
        if (!open->LastEntryComplete()) {
            out.Abandon();
            return false;
        }
        return out.Close();
    }
    // An entry with none of these classes, such as FC_OTHER, cannot be written and counts as a
    // failure.
    return false;
}

// Follows the order of the contents in the archive, not that of the list, and matches them to
// entries by name. A stop by the user is kept in stopped instead of returning at once, so that the
// archive is closed in that case too.
bool UnwrapOperation::Run()
{
    if (set.IsEmpty()) return true;
    WrapArchive* open = OpenArchive();
    if (!open) return false;
    std::set<const FileEntry*> seen;
    FileSpec name;
    bool stopped = false;
    while (!stopped && open->FindNextEntry(name)) {
        FileEntry* entry = set.Find(name, true);
        // An entry is noted as seen before it is tried, so a second content of the same name is
        // ignored and a file that failed here is not reported again by the loop below.
        if (!entry || entry->Is(FC_SKIPPED) || !seen.insert(entry).second) continue;
        steward::ShowStatusText(kStatusUnwrapping, FileNameOf(entry->name));
        if (!IsSafeTarget(entry->target)) {
            stopped = !GoOn(kMsgUnwrapEntryFailed, entry->name);
            continue;
        }
        if (!EnsureFolder(entry->target)) {
            stopped = !GoOn(kMsgFolderFailed, entry->target.GetDirectory());
            continue;
        }
        if (WriteEntry(*entry)) {
            int kind = 0;
            std::int32_t size = 0;
            lwp::SYSTEMTIME date{};
            TextString note;
            // The date comes from the archive's list and is set last, since writing the file would
            // change it again.
            if (open->FindListedFile(entry->name, kind, size, date, note)) steward::SetLastWriteTime(entry->target, date);
        } else {
            stopped = !GoOn(kMsgUnwrapEntryFailed, entry->name);
        }
    }
    // A listed file whose content never came (a cut archive) is a failure too.
    for (const FileEntry& entry : set.Entries()) {
        if (stopped) break;
        if (entry.Is(FC_SKIPPED) || seen.count(&entry)) continue;
        stopped = !GoOn(kMsgUnwrapEntryFailed, entry.name);
    }
    CloseWrapArchive();
    if (stopped) return false;
    steward::ShowStatus(kStatusFinished);
    return true;
}
