/*
 * Answers questions about files and folders, and changes them, for paths held as FileSpec values.
 * Paths go to the platform layer as their canonical text, while URLs usually branch off early and
 * are read through TextFile. The functions keep no state of their own between calls; what they
 * share is the platform's last-error value, which LastPathError turns into a path code and which
 * has to be read before another platform call replaces it. The search for free names comes in
 * layers: FindFreeFileName counts through the numbers, and a filter passed to it can create the
 * file, so that a reserved name is already taken on disk when it is returned.
 */
#include "FileUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "ByteBuffer.h"
#include "DirScan.h"
#include "TextConvert.h"
#include "TextFile.h"
#include "platform/core/Error.h"
#include "platform/fs/FileSystem.h"

namespace {

// Size in bytes of the stack buffer through which StreamCopy moves a file.
constexpr int kCopyChunk = 4096;

// The text still has its canonical "\" separators, so it suits the lwp calls; before a plain
// system call such as stat it has to go through ToNativePath.
std::string PathText(const FileSpec& spec) { return spec.GetText().str(); }

// The root of a path for drive questions. A path that starts with a
// single separator ("\dir\f", a POSIX path) has the file-system root as
// its root here, so that local paths get drive answers too.
FileSpec RootOf(const FileSpec& spec)
{
    FileSpec root = spec.GetRoot();
    const PathComponent* first = spec.GetComponents();
    // For "\dir\f" GetRoot finds neither drive nor share, so "\" is put in its place. A path
    // without a leading separator keeps its empty root, which callers take as having no drive to
    // ask about.
    if (root.IsEmpty() && first != nullptr && first->kind == PathComponent::kRootSeparator) root = FileSpec(TextString("\\"));
    return root;
}

// Gives INVALID_FILE_ATTRIBUTES when the path can't be looked up; the reason is then in the
// last-error value, ready for LastPathError.
std::uint32_t AttributesOf(const FileSpec& spec) { return lwp::GetFileAttributes(PathText(spec)); }

// Accepts both forms because URLs keep "/" in the canonical text. The colon after a drive is not
// included, so code that looks for the start of a name tests for it separately.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The text of a path with its extension (from the last dot of the last
// name) removed; the whole text when the name has no extension.
TextString WithoutExtension(const FileSpec& spec)
{
    const TextString& text = spec.GetText();
    int nameStart = -1, nameLength = 0, extStart = -1, extLength = 0;
    spec.SplitName(nameStart, nameLength, extStart, extLength);
    // The extension has to start behind the start of the name, so the cut never leaves an empty
    // name.
    if (nameStart >= 0 && extStart > nameStart) return text.Left(extStart);
    return text;
}

// The file name of a DirScan entry joined to a folder text that ends in a
// separator.
FileSpec Join(const TextString& folderText, const TextString& name) { return FileSpec(TextString::Concat(folderText, name)); }

// An empty folder stays empty, so that names joined to it remain bare relative names instead of
// moving to the root.
FileSpec FolderWithSeparator(const FileSpec& folder)
{
    FileSpec copy(folder);
    if (!copy.IsEmpty()) copy.AddTrailingSeparator();
    return copy;
}

bool IsDotEntry(const TextString& name) { return name == "." || name == ".."; }

// Sets the last-write time, making a read-only file writable for the
// change when asked and read-only again afterwards.
bool SetModTimeWritable(const FileSpec& spec, DateStamp time, bool makeWritable)
{
    if (spec.IsUrl()) return false;
    // Set only when a read-only attribute was really removed, so a file that was writable before
    // is not made read-only at the end.
    bool restore = false;
    if (makeWritable) {
        const std::uint32_t attributes = AttributesOf(spec);
        if (attributes != lwp::INVALID_FILE_ATTRIBUTES && (attributes & lwp::FILE_ATTRIBUTE_READONLY) != 0)
            restore = lwp::SetFileAttributes(PathText(spec), lwp::FILE_ATTRIBUTE_NORMAL);
    }
    // SetFileModTime opens the file for writing, which a read-only file would refuse; that is why
    // the attribute has to be changed first.
    const bool ok = SetFileModTime(spec, time);
    // Runs whether or not the time could be set, so a failure also leaves the file read-only
    // again.
    if (restore) lwp::SetFileAttributes(PathText(spec), lwp::FILE_ATTRIBUTE_READONLY);
    return ok;
}

// Copies through TextFile, which also reads URLs. The source is opened first, so a source that
// can't be read leaves the target untouched.
bool StreamCopy(const FileSpec& source, const FileSpec& target)
{
    TextFile in(source, TextFile::kModeRead);
    if (!in.IsOpen()) return false;
    TextFile out(target, TextFile::kModeWrite | TextFile::kModeCreate);
    if (!out.IsWritable()) return false;
    // The length is taken once, so bytes added to the source during the copy are not followed. A
    // source of 10000 bytes goes over in chunks of 4096, 4096 and 1808; an empty one skips the
    // loop and succeeds.
    const std::int32_t length = in.GetLength();
    char chunk[kCopyChunk];
    std::int32_t offset = 0;
    while (offset < length) {
        const int n = static_cast<int>(std::min<std::int32_t>(kCopyChunk, length - offset));
        int got = 0;
        // A source that shrank under us ends the copy as a failure rather
        // than looping on empty reads.
        if (in.ReadAt(offset, chunk, n, got) != TextFile::kOk || got <= 0) return false;
        int written = 0;
        if (out.WriteAt(offset, chunk, got, written) != TextFile::kOk || written < got) return false;
        // Moves on by the bytes really read, not by those asked for, so that a short read
        // continues at the right place.
        offset += got;
    }
    return true;
}

}  // namespace

// ---- Questions ---------------------------------------------------------

bool FileExists(const FileSpec& spec)
{
    // A URL exists when it can be opened for reading. Other paths are tested with stat, so a
    // folder counts as existing just as a file does.
    if (spec.IsUrl()) {
        TextFile file(spec, TextFile::kModeRead);
        return file.IsOpen();
    }
    if (spec.IsEmpty()) return false;
    std::string path = PathText(spec);
    const char last = path.back();
    if (last == '/' || last == ':' || last == '\\') path.pop_back();
    if (path.empty()) return false;
    const std::optional<std::string> native = lwp::ToNativePath(path);
    struct stat info;
    return native && stat(native->c_str(), &info) == 0;
}

// Must be called directly after the failed platform call, since it starts from the last-error
// value. The path itself matters only for ERROR_PATH_NOT_FOUND, where the state of its root
// decides what is missing.
int LastPathError(const FileSpec& spec)
{
    const lwp::ErrorCode error = lwp::GetLastError();
    switch (error) {
    case lwp::ERROR_ACCESS_DENIED:
    case lwp::ERROR_SHARING_VIOLATION:
    case lwp::ERROR_LOCK_VIOLATION: return kPathAccessDenied;
    case lwp::ERROR_BAD_NETPATH: return kPathBadNetPath;
    case lwp::ERROR_INVALID_DRIVE: return kPathDriveMissing;
    case lwp::ERROR_PATH_NOT_FOUND: {
        const FileSpec root = RootOf(spec);
        // With "C:\x\f", a C: that answers means the folder is missing; otherwise the error from
        // asking about the root tells a bad network path from a missing drive.
        const bool rootThere = !root.IsEmpty() && AttributesOf(root) != lwp::INVALID_FILE_ATTRIBUTES;
        const lwp::ErrorCode rootError = root.IsEmpty() ? error : lwp::GetLastError();
        lwp::SetLastError(error);  // asking about the root is no new failure
        if (rootThere) return kPathFolderMissing;
        return rootError == lwp::ERROR_BAD_NETPATH ? kPathBadNetPath : kPathDriveMissing;
    }
    default: return kPathNotFound;
    }
}

int CheckFileAccess(const FileSpec& spec, int flags)
{
    if (spec.IsUrl()) {
        TextFile file(spec, TextFile::kModeRead);
        if (!file.IsOpen()) return kPathNotFound;
        // A URL that opens can be read but counts as write-protected.
        return (flags & kAccessWrite) ? kPathAccessDenied : kPathOk;
    }
    const std::uint32_t attributes = AttributesOf(spec);
    if (attributes == lwp::INVALID_FILE_ATTRIBUTES) return LastPathError(spec);
    if ((flags & kAccessWrite) && (attributes & lwp::FILE_ATTRIBUTE_READONLY)) return kPathAccessDenied;
    return kPathOk;
}

bool IsDirectory(const FileSpec& spec)
{
    if (spec.IsEmpty() || spec.IsUrl()) return false;
    const std::uint32_t attributes = AttributesOf(spec);
    return attributes != lwp::INVALID_FILE_ATTRIBUTES && (attributes & lwp::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A URL is taken as a plain file without being opened. The error is written only when the lookup
// fails: for a folder the result is false and the caller's value stays as it was, so callers
// should set it beforehand.
bool IsPlainFile(const FileSpec& spec, int* error)
{
    if (spec.IsUrl()) return true;
    const std::uint32_t attributes = AttributesOf(spec);
    if (attributes != lwp::INVALID_FILE_ATTRIBUTES) return (attributes & lwp::FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (error) *error = LastPathError(spec);
    return false;
}

int DriveTypeOf(const FileSpec& spec)
{
    const FileSpec root = RootOf(spec);
    // The -1 stands for a path without a root; other results are the platform's drive type.
    if (root.IsEmpty()) return -1;
    return static_cast<int>(lwp::GetDriveType(PathText(root)));
}

bool IsOnFixedDrive(const FileSpec& spec) { return DriveTypeOf(spec) == kDriveFixed; }

bool IsOnRemovableDrive(const FileSpec& spec) { return DriveTypeOf(spec) == kDriveRemovable; }

// URLs and UNC names are recognised from their text alone, so the drive is asked only for the
// remaining paths.
bool IsRemotePath(const FileSpec& spec) { return spec.IsUrl() || spec.IsUnc() || DriveTypeOf(spec) == kDriveRemote; }

// Finds out by trying to create a file in the folder of the path, as the drive type alone can't
// tell. Drive types outside the list, and network drives unless networkToo is set, give false
// without a probe.
bool IsFolderWritable(const FileSpec& spec, bool networkToo)
{
    if (spec.IsUrl()) return false;
    const int type = DriveTypeOf(spec);
    const bool goOn = type == kDriveRemovable || type == kDriveFixed || type == kDriveRamDisk || (type == kDriveRemote && networkToo);
    if (!goOn) return false;
    FileSpec folder = spec.GetDirectory();
    folder.AddTrailingSeparator();
    const TextString folderText = folder.GetText();

    // Probe names: "a".."z", then "_a".."_z", "__a".. and so on, up to nine
    // "_" before "a".
    for (int underscores = 0; underscores <= 9; ++underscores) {
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            // Nine underscores are tried with "a" only, which makes 9 * 26 + 1 = 235 names. When
            // all of them are taken the folder counts as writable, since no attempt failed for any
            // other reason.
            if (underscores == 9 && letter > 'a') return true;
            TextString name('_', underscores);
            name.AppendChar(letter);
            if (lwp::ProbeCreateFile(PathText(Join(folderText, name)))) return true;
            const lwp::ErrorCode error = lwp::GetLastError();
            // An existing file says nothing about the right to create one, so the next name is
            // tried; any other error settles the answer as not writable.
            if (error != lwp::ERROR_FILE_EXISTS && error != lwp::ERROR_ALREADY_EXISTS) return false;
        }
    }
    return true;
}

// Gives -1 for an unknown question, a file that can't be opened or a value that can't be had. An
// unknown question is turned away before the file is opened.
std::int32_t QueryFileInfo(const FileSpec& spec, int what)
{
    if (what != kInfoModTime && what != kInfoSize) return -1;
    if (spec.IsUrl()) {
        TextFile file(spec, TextFile::kModeRead);
        if (!file.IsOpen()) return -1;
        return what == kInfoModTime ? file.GetTime() : file.GetLength();
    }
    lwp::FileHandle file = lwp::CreateFile(PathText(spec), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    if (file == nullptr) return -1;
    std::int32_t result = -1;
    if (what == kInfoModTime) {
        lwp::FILETIME lastWrite;
        if (lwp::GetFileTime(file, nullptr, nullptr, &lastWrite)) result = DateStamp::FromFileTime(lastWrite).GetValue();
    } else {
        const std::int64_t size = lwp::GetFileSize(file);
        // A size that does not fit is unknown rather than wrapped.
        if (size >= 0 && size <= INT32_MAX) result = static_cast<std::int32_t>(size);
    }
    lwp::CloseHandle(file);
    return result;
}

std::int32_t GetFileSizeOf(const FileSpec& spec) { return QueryFileInfo(spec, kInfoSize); }

std::int32_t GetFileModTime(const FileSpec& spec)
{
    const std::int32_t time = QueryFileInfo(spec, kInfoModTime);
    // When a local file can't be opened or its time can't be read, DirScan is asked for the time
    // by path. A URL has no such second way and keeps its -1.
    if (time != -1 || spec.IsUrl()) return time;
    DirScan scan;
    return scan.GetModTime(spec.GetText());
}

std::int32_t CompareFileModTimes(const FileSpec& a, const FileSpec& b)
{
    // The time of b is fetched first because without it there is nothing to compare with, and its
    // negative value is returned as it is. Otherwise a positive result means a is newer: times 500
    // and 200 give 300.
    const std::int32_t timeB = GetFileModTime(b);
    if (timeB < 0) return timeB;
    return GetFileModTime(a) - timeB;
}

bool TestFileAttributes(const FileSpec& spec, int what)
{
    if (spec.IsEmpty() || spec.IsUrl()) return false;
    const std::uint32_t attributes = AttributesOf(spec);
    // Bit 1 of what picks the question: set, it asks for the "normal" attribute; clear, it asks
    // whether the read-only attribute is absent.
    if (what & 1) return (attributes & lwp::FILE_ATTRIBUTE_NORMAL) != 0;
    return (attributes & lwp::FILE_ATTRIBUTE_READONLY) == 0;
}

// Returns 0 when the path has no root or the drive gives no answer.
std::uint32_t GetFreeDiskSpaceKB(const FileSpec& spec)
{
    const FileSpec root = RootOf(spec);
    if (root.IsEmpty()) return 0;
    std::uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!lwp::GetDiskFreeSpace(PathText(root), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return 0;
    // Worked in 64 bits and capped, so that large disks do not wrap round
    // to a small number.
    const std::uint64_t bytesPerCluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    // Clusters under 1 KB are multiplied before the division, which would otherwise round them to
    // nothing: 1001 free clusters of 512 bytes give 500 KB. Larger clusters are divided first, so
    // 4096 bytes count as 4 KB each.
    const std::uint64_t kb = bytesPerCluster < 1024 ? bytesPerCluster * freeClusters / 1024 : freeClusters * (bytesPerCluster / 1024);
    const std::uint32_t result = static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, 0xFFFFFFFFu));
    // Less than 1 KB of free space would read as a full disk, so the number of free clusters is
    // given instead: one free cluster of 512 bytes gives 1, and a disk with none still gives 0.
    return result == 0 ? freeClusters : result;
}

// Fills the buffer with three zero-terminated strings in a row: the universal path, its connection
// and the remaining path. Returns 0 on success; on failure it returns the platform's error and
// leaves the buffer empty.
std::uint32_t GetRemoteNameInfo(const FileSpec& spec, ByteBuffer& out)
{
    std::string universal;
    const std::uint32_t result = lwp::GetUniversalName(PathText(spec), &universal);
    if (result != 0) {
        out.Put("", 0, ByteBuffer::kPutReplace);
        return result;
    }
    // The connection is "\\server\share"; the rest of the path follows it.
    std::size_t end = 2;
    // The first round finds the end of the server, the second the end of the share, starting one
    // character further so as not to find the same separator again. For "\\srv\pub\a" the end goes
    // from 2 to 5 to 9, giving "\\srv\pub" and "\a".
    for (int part = 0; part < 2 && end < universal.size(); ++part) {
        end = universal.find('\\', end + (part == 0 ? 0 : 1));
        if (end == std::string::npos) end = universal.size();
    }
    const std::string connection = universal.substr(0, end);
    const std::string remaining = universal.substr(end);
    // FindOnServerShares finds the connection one character behind the end of the first string, so
    // the order and the zero bytes must stay as they are.
    std::string block = universal;
    block += '\0';
    block += connection;
    block += '\0';
    block += remaining;
    block += '\0';
    out.Put(block.data(), static_cast<std::uint32_t>(block.size()), ByteBuffer::kPutReplace);
    return 0;
}

// ---- Changes -----------------------------------------------------------

bool DeletePath(const FileSpec& spec)
{
    if (spec.IsUrl()) return true;
    const std::uint32_t attributes = AttributesOf(spec);
    if (attributes == lwp::INVALID_FILE_ATTRIBUTES) return LastPathError(spec) == kPathNotFound;
    const bool ok = (attributes & lwp::FILE_ATTRIBUTE_DIRECTORY) ? lwp::RemoveDirectory(PathText(spec)) : lwp::DeleteFile(PathText(spec));
    // The path may have vanished between the attribute lookup and the deletion; that is success
    // too.
    return ok || lwp::GetLastError() == lwp::ERROR_FILE_NOT_FOUND;
}

bool DeleteFileFamily(const FileSpec& spec)
{
    if (spec.IsUrl() || spec.IsEmpty()) return false;
    // The family is the name up to the last dot of the file name itself: a
    // dot in a folder name must not widen the pattern to other files.
    const TextString& text = spec.GetText();
    int nameStart = text.GetLength();
    while (nameStart > 0 && !IsSeparator(text[nameStart - 1]) && text[nameStart - 1] != ':') --nameStart;
    int dot = text.ReverseFind('.');
    // In "C:\v1.2\paper" the last dot is at 5 but the name starts at 8, so the whole text is kept
    // and the pattern becomes "C:\v1.2\paper.*".
    if (dot < nameStart) dot = text.GetLength();
    const TextString pattern = TextString::ConcatText(text.Left(dot), ".*");
    const TextString folderText = spec.GetDirectory().GetText();

    DirScan scan;
    TextString name;
    bool any = false;
    bool allDeleted = true;
    for (bool found = scan.FindFirst(pattern, name); found; found = scan.FindNext(name)) {
        if (scan.IsDirectoryEntry()) continue;
        any = true;
        // After the first failure the scan goes on but deletes nothing more.
        if (allDeleted && !DeletePath(Join(folderText, name))) allDeleted = false;
    }
    // A family without a single file gives false, unlike DeletePath for one missing file.
    return any && allDeleted;
}

bool CopyFileTo(const FileSpec& source, const FileSpec& target)
{
    // A path copied onto itself is finished at once, before either copy could open the same file
    // as source and target.
    if (source.GetText().CompareNoCase(target.GetText()) == 0) return true;
    if (!source.IsUrl() && !target.IsUrl() && lwp::CopyFile(PathText(source), PathText(target), false)) return true;
    // Reached for URLs and also when the platform's own copy failed, as a second attempt.
    return StreamCopy(source, target);
}

// Leaves an empty file behind as the claim to the name. The exists flag separates a name that is
// taken, where another may work, from a folder that refuses new files; ReserveCandidate depends on
// that difference.
bool ReserveNewFile(const FileSpec& spec, bool* exists)
{
    if (exists) *exists = false;
    if (spec.IsUrl() || spec.IsEmpty()) return false;
    // CREATE_NEW tests and creates in one step, so two programs can't both succeed with the same
    // name.
    lwp::FileHandle file = lwp::CreateFile(PathText(spec), lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ, lwp::CREATE_NEW);
    if (file != nullptr) {
        lwp::CloseHandle(file);
        return true;
    }
    const lwp::ErrorCode error = lwp::GetLastError();
    if (exists) *exists = error == lwp::ERROR_FILE_EXISTS || error == lwp::ERROR_ALREADY_EXISTS;
    return false;
}

bool EmptyExistingFile(const FileSpec& spec)
{
    if (spec.IsUrl() || spec.IsEmpty()) return false;
    // TRUNCATE_EXISTING fails for a missing file, so this function never creates one.
    lwp::FileHandle file = lwp::CreateFile(PathText(spec), lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ, lwp::TRUNCATE_EXISTING);
    if (file == nullptr) return false;
    lwp::CloseHandle(file);
    return true;
}

bool MoveFileTo(const FileSpec& source, const FileSpec& target)
{
    if (source.IsUrl() || target.IsUrl()) return false;
    return lwp::MoveFile(PathText(source), PathText(target));
}

bool SetFileWritable(const FileSpec& spec, int flags)
{
    if (spec.IsUrl() || spec.IsEmpty()) return false;
    // Replaces the whole attribute set rather than changing the read-only bit alone.
    return lwp::SetFileAttributes(PathText(spec), (flags & kAccessWrite) ? lwp::FILE_ATTRIBUTE_NORMAL : lwp::FILE_ATTRIBUTE_READONLY);
}

bool TouchFile(const FileSpec& spec, bool makeWritable) { return SetModTimeWritable(spec, DateStamp::Now(), makeWritable); }

bool SetFileModTime(const FileSpec& spec, DateStamp time)
{
    if (spec.IsUrl() || spec.IsEmpty()) return false;
    lwp::FILETIME fileTime;
    // A time that can't be converted is turned away before the file is opened.
    if (!time.ToFileTime(fileTime)) return false;
    lwp::FileHandle file = lwp::CreateFile(PathText(spec), lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    if (file == nullptr) return false;
    // The two null arguments leave the creation and access times unchanged.
    const bool ok = lwp::SetFileTime(file, nullptr, nullptr, &fileTime);
    lwp::CloseHandle(file);
    return ok;
}

bool CopyFileModTime(const FileSpec& target, const FileSpec& source, bool makeWritable)
{
    if (target.IsUrl()) return false;
    const std::int32_t time = GetFileModTime(source);
    // When the time of the source is unknown, the target gets the current time.
    return SetModTimeWritable(target, time == -1 ? DateStamp::Now() : DateStamp(time), makeWritable);
}

bool CreateDirectoryChain(const FileSpec& spec)
{
    if (spec.IsEmpty() || spec.IsUrl()) return false;
    if (IsDirectory(spec)) return true;
    // Every prefix of the path that ends with a name is a folder to make.
    const TextString& text = spec.GetText();
    for (const PathComponent* c = spec.GetComponents(); c != nullptr && c->next != nullptr; c = c->next) {
        if (c->kind != PathComponent::kName) continue;
        const int end = std::min(c->next->start, text.GetLength());
        // The result is ignored because the upper folders often exist already; the final
        // IsDirectory decides. For "C:\a\b" the calls are made for "C:\a" and then "C:\a\b",
        // parent before child.
        lwp::CreateDirectory(text.Left(end).str());
    }
    return IsDirectory(spec);
}

bool ToUniversalPath(FileSpec& spec)
{
    if (spec.IsUrl()) return false;
    if (spec.IsUnc()) return true;
    std::string universal;
    const std::uint32_t result = lwp::GetUniversalName(PathText(spec), &universal);
    // A remembered connection that is offline at the moment still has a universal name, so that
    // error also lets the path be rewritten. The return value depends only on whether the path is
    // a UNC name afterwards.
    if (result == 0 || result == lwp::ERROR_CONNECTION_UNAVAIL) spec.AssignText(TextString(universal.c_str()));
    return spec.IsUnc();
}

// Looks for the same path below the other shares of its server and takes the first share where it
// exists. The path is changed only on success.
bool FindOnServerShares(FileSpec& spec)
{
    if (spec.IsUrl() || !IsRemotePath(spec)) return false;
    std::string from;
    if (spec.IsUnc()) {
        from = PathText(spec.GetRoot());
    } else {
        ByteBuffer info;
        if (GetRemoteNameInfo(spec, info) != 0 || info.GetLength() == 0) return false;
        const char* data = info.GetData();
        const std::string universal(data);
        // Makes sure that the buffer goes on behind the first string before the second one is read
        // from it.
        if (universal.size() + 1 >= info.GetLength()) return false;
        from = std::string(data + universal.size() + 1);  // the connection name
    }
    std::size_t start = 0;
    while (start < from.size() && IsSeparator(from[start])) ++start;
    std::size_t end = start;
    while (end < from.size() && !IsSeparator(from[end])) ++end;
    // For "\\srv\pub" start is 2 and end is 5, which gives "srv".
    const std::string server = from.substr(start, end - start);
    if (server.empty()) return false;

    for (const std::string& share : lwp::ServerShares(server)) {
        // Works on a fresh copy for each share, so a failed attempt can't affect the path or the
        // next attempt.
        FileSpec candidate(spec);
        if (candidate.ReplaceRoot(FileSpec(TextString(share.c_str()))) && FileExists(candidate)) {
            spec = candidate;
            return true;
        }
    }
    return false;
}

namespace {

// Adds the matches of one folder first and those of its subfolders afterwards. The visited set is
// shared by the whole recursion, which is what ends a cycle of links.
void CollectInto(std::vector<FileSpec>& list, const FileSpec& folder, const TextString& pattern, bool recurse, bool foldersToo,
                 std::set<std::string>& visited)
{
    const FileSpec base = FolderWithSeparator(folder);
    const TextString& baseText = base.GetText();
    // A folder reached twice while recursing (through a link back up the
    // tree) is not searched again.
    if (recurse) {
        if (const std::optional<std::string> native = lwp::ToNativePath(PathText(base))) {
            std::error_code ec;
            const std::string canonical = std::filesystem::canonical(*native, ec).string();
            // Only a resolved path that was seen before stops the search; a folder whose path
            // can't be resolved is still scanned.
            if (!ec && !visited.insert(canonical).second) return;
        }
    }
    DirScan scan;
    TextString name;
    // "." and ".." are not entries of the folder: listing them would hand
    // callers the folder itself and its parent.
    for (bool found = scan.FindFirst(TextString::Concat(baseText, pattern), name); found; found = scan.FindNext(name)) {
        if (IsDotEntry(name) || (scan.IsDirectoryEntry() && !foldersToo)) continue;
        list.push_back(Join(baseText, name));
    }
    scan.Close();
    if (!recurse) return;
    std::vector<FileSpec> subfolders;
    // A second scan with "*" is needed because a pattern such as "*.tex" would normally miss the
    // subfolders.
    for (bool found = scan.FindFirst(TextString::ConcatText(baseText, "*"), name); found; found = scan.FindNext(name)) {
        if (scan.IsDirectoryEntry() && !IsDotEntry(name)) subfolders.push_back(Join(baseText, name));
    }
    scan.Close();
    // The subfolders were gathered and the scan closed beforehand, so no scan stays open while the
    // recursion goes down.
    for (const FileSpec& sub : subfolders) CollectInto(list, sub, pattern, recurse, foldersToo, visited);
}

}  // namespace

// Appends to the list without clearing it, so several folders can be collected into one list.
void CollectFiles(std::vector<FileSpec>& list, const FileSpec& folder, const TextString& pattern, bool recurse, bool foldersToo)
{
    if (folder.IsUrl()) return;
    std::set<std::string> visited;
    CollectInto(list, folder, pattern, recurse, foldersToo, visited);
}

// ---- Names -------------------------------------------------------------

void MakeUniqueName(TextString& out, int n)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Only the lowest digits of each magnitude are kept, and no sign: the
    // name is always 8 characters.
    const unsigned now = static_cast<unsigned>(std::time(nullptr)) % 2176782336u;  // 36^6
    // The subtraction is done in unsigned arithmetic, so even the lowest int has a valid
    // magnitude.
    const unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // Counters repeat after 1296 values: 4 and 1300 give the same two digits, as do 5 and -5.
    // Within one second only different remainders give different names.
    const unsigned counter = magnitude % 1296u;  // 36^2
    out = TextString::Concat(IntToDigits(static_cast<int>(now), 36, kDigits, 6, true),
                             IntToDigits(static_cast<int>(counter), 36, kDigits, 2, true));
}

// Tries prefix, four digits and extension from 0000 to 9999, so "tmp" and ".tex" start with
// "tmp0000.tex". When no number is accepted, out is cleared.
bool FindFreeFileName(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension, FreeNameFilter accept,
                      void* userData)
{
    const FileSpec base = FolderWithSeparator(folder);
    for (int number = 0; number <= 9999; ++number) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", number);
        TextString name = TextString::ConcatText(prefix, digits);
        name += extension;
        const FileSpec candidate = Join(base.GetText(), name);
        if (FileExists(candidate)) continue;
        // The filter comes after the existence test and its yes ends the search, so it may have
        // side effects: ReserveCandidate creates the file here.
        if (accept != nullptr && !accept(candidate, userData)) continue;
        out = candidate;
        return true;
    }
    out.Clear();
    return false;
}

bool NoFileWithBaseName(const FileSpec& candidate)
{
    DirScan scan;
    TextString name;
    return !scan.FindFirst(TextString::ConcatText(WithoutExtension(candidate), ".*"), name);
}

namespace {

// Gives NoFileWithBaseName the signature of a filter. The data pointer is not used, so
// ReserveCandidate can pass null.
bool NoFamilyFilter(const FileSpec& candidate, void*) { return NoFileWithBaseName(candidate); }

// Expects the extension in lower case and with its dot. Besides the listed ones it accepts any
// that begins with ".aa"; the length test keeps the index within the text.
bool IsByProductExtension(const std::string& extension)
{
    static const char* const kExtensions[] = {".tex", ".aux", ".dvi", ".log", ".bbl", ".blg", ".glo",
                                              ".out", ".idx", ".ind", ".lof", ".lot", ".toc"};
    for (const char* known : kExtensions) {
        if (extension == known) return true;
    }
    if (extension.size() >= 3 && extension[1] == 'a' && extension[2] == 'a') return true;
    return extension == ".tmp" || extension == ".usr" || extension == ".bdx";
}

}  // namespace

namespace {

// A candidate seen free is made as an empty file in the same step: of two
// programs that look for a name in one folder at once, only one gets it,
// and the other goes on to the next number. A folder that refuses to make
// the file ends the search.
struct Reservation {
    // A further test a candidate must pass before its file is made; null means none.
    FreeNameFilter also = nullptr;
    // Once set, it stays set for the rest of the search.
    bool refused = false;
};

bool ReserveCandidate(const FileSpec& candidate, void* data)
{
    Reservation& state = *static_cast<Reservation*>(data);
    // The number loop can't be stopped from a filter, so after a refusal the remaining candidates
    // are rejected here without another attempt to create a file.
    if (state.refused) return false;
    // Must come before the file is made: the new file would itself match the "name.*" pattern of
    // NoFamilyFilter.
    if (state.also != nullptr && !state.also(candidate, nullptr)) return false;
    bool exists = false;
    if (ReserveNewFile(candidate, &exists)) return true;
    // If the file exists now, another program took the name after the existence test, and the next
    // number is tried. Any other failure counts as a refusal by the folder.
    state.refused = !exists;
    return false;
}

bool FindAndReserve(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension, FreeNameFilter also)
{
    Reservation state;
    state.also = also;
    if (FindFreeFileName(out, folder, prefix, extension, ReserveCandidate, &state) && !state.refused) return true;
    out.Clear();
    return false;
}

}  // namespace

// On success the empty file is already on disk, and the caller has to fill or delete it.
bool ReserveFreeFileName(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension)
{
    return FindAndReserve(out, folder, prefix, extension, nullptr);
}

bool MakeTempFileSpec(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension, bool wholeFamily)
{
    // Four characters of the prefix and four digits keep the name at eight at most: "paper" gives
    // "pape0000". With wholeFamily a number is also passed over when any file of that base name
    // exists, whatever its extension.
    return FindAndReserve(out, folder, prefix.Left(std::min(4, prefix.GetLength())), extension, wholeFamily ? NoFamilyFilter : nullptr);
}

// Deletes by the first four characters of the document name, the same cut that MakeTempFileSpec
// makes, so "paper" covers "pape*.*". Every file there with a by-product extension goes, ".tex"
// included; failed deletions are not reported.
void DeleteTeXByProducts(const FileSpec& folder, const TextString& documentName)
{
    if (folder.IsUrl()) return;
    const FileSpec base = FolderWithSeparator(folder);
    TextString pattern = TextString::Concat(base.GetText(), documentName.Left(std::min(4, documentName.GetLength())));
    pattern += "*.*";

    DirScan scan;
    TextString name;
    // The files are gathered first and deleted after the scan is closed, so that deleting doesn't
    // disturb the running scan.
    std::vector<FileSpec> doomed;
    for (bool found = scan.FindFirst(pattern, name); found; found = scan.FindNext(name)) {
        if (scan.IsDirectoryEntry()) continue;
        const int dot = name.ReverseFind('.');
        if (dot < 0) continue;
        std::string extension = name.Mid(dot).str();
        // IsByProductExtension compares with lower-case text. The cast to unsigned char is needed
        // because tolower is undefined for negative values, which bytes above 127 can have as
        // plain char.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (IsByProductExtension(extension)) doomed.push_back(Join(base.GetText(), name));
    }
    scan.Close();
    for (const FileSpec& file : doomed) DeletePath(file);
}
