// Files and folders with the semantics the base library was written for.
//
// Paths are taken as they come from documents and settings: Windows forms
// ("C:\dir\f.txt", "\\server\share\f", "\dir\f", with "\" or "/") as well
// as plain POSIX paths. Every call maps its path through ToNativePath (one
// place) and, on failure, stores a Windows-style error code as the
// calling thread's last error (platform/core/Error.h). Nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/FileTime.h"

namespace lwp {

// ---------------------------------------------------------------- paths

// The native path for a path in Windows or POSIX form, or nullopt (last
// error set) when it cannot be mapped:
// - "\" becomes "/";
// - a drive letter maps through the drive table (DriveRoot); a missing
//   drive gives ERROR_PATH_NOT_FOUND;
// - "\\server\share\rest" maps to "/server/share/rest" when that share is
//   configured as mounted (SetUncMount, LW_UNC_MOUNTS); otherwise
//   ERROR_BAD_NETPATH;
// - relative paths are taken against the current directory, and "." and
//   ".." are resolved by name, as the Windows full-path rules do;
// - when a component does not exist under its exact name, a directory
//   entry that matches it ignoring ASCII case is used instead (the first in
//   byte order when several do). A folder's listing is kept for such
//   lookups while the folder stays as it was (same identity and times).
//   A trailing separator is kept.
std::optional<std::string> ToNativePath(const std::string& path);

// The native folder that stands for a drive letter (either case): the
// table entry set by SetDriveRoot, else the environment variable
// LW_DRIVE_<LETTER> when set and not empty, else "/" for C; nullopt when
// the drive is missing.
std::optional<std::string> DriveRoot(char letter);
// Sets (or, with an empty root, removes) a table entry for a drive letter;
// ResetDriveTable forgets every entry set so far.
void SetDriveRoot(char letter, const std::string& nativeRoot);
void ResetDriveTable();

// UNC shares that are mounted at "/" + server + "/" + share. Names compare
// ignoring case. Besides the table, LW_UNC_MOUNTS may list "server/share"
// entries separated by ":".
void SetUncMount(const std::string& server, const std::string& share, bool mounted);
void ResetUncMounts();
// The configured shares of a server as "\\server\share" texts.
std::vector<std::string> ServerShares(const std::string& server);

// The absolute form of a path without touching the file system: drive
// and UNC paths keep their form with "\" separators; other paths are made
// absolute against the current directory with "/" separators. "." and
// ".." are resolved by name. Empty on failure (last error set).
std::string GetFullPathName(const std::string& path);
// Short names are the long names: the path itself when it exists, else
// empty with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND.
std::string GetShortPathName(const std::string& path);
// The path with every existing component in the case stored on disk;
// empty (last error set) when some component does not exist.
std::string GetLongPathName(const std::string& path);

// ---------------------------------------------------------------- files

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;

inline constexpr std::uint32_t FILE_SHARE_READ = 0x1;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x2;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 0x4;

inline constexpr std::uint32_t CREATE_NEW = 1;  // fails when it exists
inline constexpr std::uint32_t CREATE_ALWAYS = 2;  // creates or truncates
inline constexpr std::uint32_t OPEN_EXISTING = 3;  // fails when missing
inline constexpr std::uint32_t OPEN_ALWAYS = 4;  // opens or creates
inline constexpr std::uint32_t TRUNCATE_EXISTING = 5;  // must exist; truncated

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// An open file. Null means "no file" (every failed open answers null).
struct FileObject;
using FileHandle = FileObject*;

// Opens or creates a file. Access is GENERIC_READ and/or GENERIC_WRITE;
// share says what other openers may do meanwhile (FILE_SHARE_READ,
// FILE_SHARE_WRITE); an open that conflicts with another open file's
// access or sharing fails with ERROR_SHARING_VIOLATION. Sharing is kept
// through open-file-description locks, so it holds between handles of
// this process and of any other process that opens through this layer.
// Attributes: FILE_ATTRIBUTE_READONLY on a newly created file makes it
// read-only; the others are ignored. Write access to a read-only file or
// any open of a folder gives ERROR_ACCESS_DENIED. CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with last error
// ERROR_ALREADY_EXISTS (else 0).
FileHandle CreateFile(const std::string& path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                      std::uint32_t attributes = FILE_ATTRIBUTE_NORMAL);
bool CloseHandle(FileHandle file);

// Read and write at the handle's position. A range locked through another
// handle (LockFile) gives ERROR_LOCK_VIOLATION and transfers nothing.
// Reading at the end succeeds with 0 bytes.
// A handle opened for reading without write sharing reads ahead: small
// reads are served from the last 64 KB read, which every write,
// SetEndOfFile, LockFile and UnlockFile through the handle discards. No
// other open can write to the file meanwhile, and locks taken through
// other handles of this layer never keep such a reader out, so the result
// is the same as reading each time.
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);
bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);

// Moves the position; the new position, or -1 (ERROR_NEGATIVE_SEEK for a
// position before the start).
std::int64_t SetFilePointer(FileHandle file, std::int64_t distance, int method);
// Cuts or extends the file at the current position.
bool SetEndOfFile(FileHandle file);
// The size in bytes, or -1.
std::int64_t GetFileSize(FileHandle file);
// Any of the out pointers may be null. The creation time is the status
// change time (POSIX keeps no creation time).
bool GetFileTime(FileHandle file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Null pointers leave that time unchanged; the creation time cannot be
// set and is ignored. Needs write access.
bool SetFileTime(FileHandle file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Positioned transfers that leave the handle's position alone and bypass
// its read-ahead (for callers that keep their own page cache). A range
// locked through another handle gives ERROR_LOCK_VIOLATION as above; a
// handle that shares neither reading nor writing has no other handle to
// meet, so it skips that check and reads through a map of the file (no
// system call per read; such a file must not be cut short by others
// meanwhile).
bool ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t* done);
bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done);
// Writes the file's data through to the disk (fdatasync).
bool FlushFileBuffers(FileHandle file);

// Exclusive byte-range locks; a range that overlaps a range locked by
// another handle gives ERROR_LOCK_VIOLATION. Unlocking a range that is not
// locked as given gives ERROR_NOT_LOCKED.
bool LockFile(FileHandle file, std::uint64_t offset, std::uint64_t length);
bool UnlockFile(FileHandle file, std::uint64_t offset, std::uint64_t length);

// ------------------------------------------------------ names and folders

// The attributes of a file or folder, or INVALID_FILE_ATTRIBUTES.
// READONLY: the owner may not write (mode bits, so it holds for root too);
// DIRECTORY; HIDDEN: the name begins with "."; NORMAL: a file with none of
// these. The archive bit is not kept.
std::uint32_t GetFileAttributes(const std::string& path);
// READONLY set clears every write permission bit; clear gives the owner
// write permission. Other bits are ignored.
bool SetFileAttributes(const std::string& path, std::uint32_t attributes);

// A folder or a read-only file gives ERROR_ACCESS_DENIED.
bool DeleteFile(const std::string& path);
// Makes an empty file of exactly the path's last name and removes it
// again: whether a file can be made in that folder. The folders on the
// way are looked up as everywhere; the last name is not looked up
// ignoring case, since the file lives for no longer than this call (a
// lookup would list the whole folder, which in a large folder costs more
// than the rest of a document's open). ERROR_FILE_EXISTS when an entry of
// that name is there (it is left alone).
bool ProbeCreateFile(const std::string& path);
// ERROR_DIR_NOT_EMPTY when the folder holds anything; ERROR_DIRECTORY for a file.
bool RemoveDirectory(const std::string& path);
// ERROR_ALREADY_EXISTS when the name exists; ERROR_PATH_NOT_FOUND when
// the parent folder is missing.
bool CreateDirectory(const std::string& path);
// Moves or renames a file or folder; the target must not exist
// (ERROR_ALREADY_EXISTS), except when it is the source under another case.
// Files move across file systems by copy and delete.
bool MoveFile(const std::string& source, const std::string& target);
// Moves a file over another in one step: afterwards the target name
// holds the source file and the source name is gone, and no reader ever
// finds the target missing or half written. The target need not exist; a
// name that exists under another case is the one replaced. A read-only or
// folder target gives ERROR_ACCESS_DENIED; a target on another file system
// gives ERROR_NOT_SAME_DEVICE (the move is never done by copying). Handles
// open on the old target go on reading its old contents.
bool ReplaceFile(const std::string& source, const std::string& target);
// Copies contents, permissions and last-write time through a temporary
// file in the target folder; failIfExists gives ERROR_FILE_EXISTS when
// the target exists. A read-only target is not overwritten
// (ERROR_ACCESS_DENIED).
bool CopyFile(const std::string& source, const std::string& target, bool failIfExists);

// ------------------------------------------------------ directory search

inline constexpr int MAX_PATH = 260;

struct WIN32_FIND_DATA {
    std::uint32_t dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    char cFileName[MAX_PATH] = {};
    char cAlternateFileName[14] = {};  // always empty: no short names
};

struct FindObject;
using FindHandle = FindObject*;

// Starts a search for a path whose last component may hold the wildcards
// "*" and "?" (matched ignoring ASCII case; "*.*" matches every name and
// a trailing ".*" also matches names without an extension). Entries come
// in byte order of their names, "." and ".." included when they match.
// Null when nothing matched: ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND
// when the folder is missing. Names longer than MAX_PATH - 1 are skipped.
FindHandle FindFirstFile(const std::string& pattern, WIN32_FIND_DATA* data);
// False with ERROR_NO_MORE_FILES at the end.
bool FindNextFile(FindHandle find, WIN32_FIND_DATA* data);
bool FindClose(FindHandle find);

// True when a name matches a wildcard pattern by the rules above.
bool MatchWildcard(const std::string& pattern, const std::string& name);

// ------------------------------------------------------ drives and space

inline constexpr std::uint32_t DRIVE_UNKNOWN = 0;
inline constexpr std::uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr std::uint32_t DRIVE_REMOVABLE = 2;
inline constexpr std::uint32_t DRIVE_FIXED = 3;
inline constexpr std::uint32_t DRIVE_REMOTE = 4;
inline constexpr std::uint32_t DRIVE_CDROM = 5;
inline constexpr std::uint32_t DRIVE_RAMDISK = 6;

// The kind of the file system that holds a root path (network file
// systems are remote, tmpfs and ramfs RAM disks, iso9660 and udf CD-ROMs,
// the rest fixed); DRIVE_NO_ROOT_DIR when the path cannot be mapped or is
// missing.
std::uint32_t GetDriveType(const std::string& root);

// Free space on the file system of a root path in the clusters of the
// old interface: 512-byte sectors, clusters of the file system's fragment
// size; cluster counts above 32 bits are clamped. Any out pointer may be
// null.
bool GetDiskFreeSpace(const std::string& root, std::uint32_t* sectorsPerCluster, std::uint32_t* bytesPerSector, std::uint32_t* freeClusters,
                      std::uint32_t* totalClusters);

// --------------------------------------------------------------- network
//
// There is no network redirector: UNC shares are folders mounted under
// "/" (see SetUncMount), and drive letters are never network connections.

inline constexpr std::uint32_t UNIVERSAL_NAME_INFO_LEVEL = 1;
inline constexpr std::uint32_t REMOTE_NAME_INFO_LEVEL = 2;

// The universal name of a path: a UNC path is its own universal name
// (0); any other path gives ERROR_NOT_CONNECTED.
std::uint32_t GetUniversalName(const std::string& path, std::string* universal);
// The remote name of a drive ("X:"): always ERROR_NOT_CONNECTED.
std::uint32_t GetConnection(const std::string& localName, std::string* remote);

}  // namespace lwp
