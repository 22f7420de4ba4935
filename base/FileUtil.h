// File-system utilities: free functions that ask questions of the file
// system and change it, all taking FileSpec paths.
//
// They hide three concerns from the rest of the system: URLs (a URL is
// never handed to the file system; what makes sense for it goes through
// TextFile and so through the installed URL handler), network paths (UNC
// names and the shares of a server), and the error codes of the system,
// which are mapped to the small set of path error codes below. Nothing
// throws and nothing shows a message.
#pragma once

#include <cstdint>
#include <vector>

#include "DateStamp.h"
#include "FileSpec.h"
#include "TextString.h"

class ByteBuffer;

// Path error codes (LastPathError, CheckFileAccess).
enum PathError : int {
    kPathOk = 0,  // there (and writable when that was asked)
    kPathNotFound = 1,  // the file was not found
    kPathFolderMissing = 2,  // the folder of the file is missing
    kPathDriveMissing = 3,  // the drive is missing
    kPathAccessDenied = 4,  // access denied, or read-only when writing
    kPathBadNetPath = 6,  // the network path is bad
};

// CheckFileAccess and SetFileWritable flags.
inline constexpr int kAccessWrite = 2;

// QueryFileInfo questions.
inline constexpr int kInfoModTime = 1;
inline constexpr int kInfoSize = 2;

// Drive types of DriveTypeOf (-1: the path has no root).
enum DriveKind : int {
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdRom = 5,
    kDriveRamDisk = 6,
};

// ---- Questions ---------------------------------------------------------

bool FileExists(const FileSpec& spec);
// The path error code for the calling thread's last system error; for a
// missing folder the root of the path is tested to tell a missing folder
// from a missing drive.
int LastPathError(const FileSpec& spec);
int CheckFileAccess(const FileSpec& spec, int flags);
bool IsDirectory(const FileSpec& spec);
// True for a URL and for anything that is there and not a folder;
// otherwise false, with the path error code in error when given.
bool IsPlainFile(const FileSpec& spec, int* error = nullptr);
int DriveTypeOf(const FileSpec& spec);
bool IsOnFixedDrive(const FileSpec& spec);
bool IsOnRemovableDrive(const FileSpec& spec);
bool IsRemotePath(const FileSpec& spec);
// Whether a file can be created in the path's folder, found by creating
// and deleting a probe file.
bool IsFolderWritable(const FileSpec& spec, bool networkToo);
// what 1: last-write time (DateStamp value); what 2: size in bytes;
// -1 on failure, for another what, and for a size beyond 32 bits.
std::int32_t QueryFileInfo(const FileSpec& spec, int what);
std::int32_t GetFileSizeOf(const FileSpec& spec);
// The last-write time, from a directory search when the file cannot be
// opened (folders); -1 when unknown.
std::int32_t GetFileModTime(const FileSpec& spec);
// Time of a minus time of b; -1 when the time of b is unknown.
std::int32_t CompareFileModTimes(const FileSpec& a, const FileSpec& b);
// what with bit 1: the "normal" attribute is set; otherwise: the file is
// not read-only. False for an empty path or a URL; unreadable attributes
// count as all bits set.
bool TestFileAttributes(const FileSpec& spec, int what);
// Free space of the root's file system in KB; 0 when there is no root or
// the query fails.
std::uint32_t GetFreeDiskSpaceKB(const FileSpec& spec);
// The remote-name information of a path: the buffer receives three
// zero-terminated texts, the universal name, the connection name and the
// remaining path. The system's result code (0 on success).
std::uint32_t GetRemoteNameInfo(const FileSpec& spec, ByteBuffer& out);

// ---- Changes -----------------------------------------------------------

bool DeletePath(const FileSpec& spec);
// Deletes the files named like the path with any extension.
bool DeleteFileFamily(const FileSpec& spec);
bool CopyFileTo(const FileSpec& source, const FileSpec& target);
// Makes an empty file of that name in one step, only when none exists:
// true when this call made it, so a name found free is also held (another
// process looking at the same moment cannot take it too). exists tells,
// on false, whether the name was taken (else the folder refused).
bool ReserveNewFile(const FileSpec& spec, bool* exists = nullptr);
// Cuts an existing file to no bytes, keeping the file (and so its name).
bool EmptyExistingFile(const FileSpec& spec);
bool MoveFileTo(const FileSpec& source, const FileSpec& target);
// flags with kAccessWrite: clear the read-only attribute; else set it.
bool SetFileWritable(const FileSpec& spec, int flags);
bool TouchFile(const FileSpec& spec, bool makeWritable);
bool SetFileModTime(const FileSpec& spec, DateStamp time);
bool CopyFileModTime(const FileSpec& target, const FileSpec& source, bool makeWritable);
bool CreateDirectoryChain(const FileSpec& spec);
// Rewrites a path on a network drive in UNC form; true when the path is a
// UNC path afterwards (a URL gives false).
bool ToUniversalPath(FileSpec& spec);
// For a remote path that is not found: looks for the same path on the
// other shares of its server; true when found, the path then names it.
bool FindOnServerShares(FileSpec& spec);
// Appends folder + name for the entries of the folder that match the
// pattern; with recurse, the same for every subfolder, depth first.
void CollectFiles(std::vector<FileSpec>& list, const FileSpec& folder, const TextString& pattern, bool recurse, bool foldersToo);

// ---- Names -------------------------------------------------------------

// 8 characters: the time as 6 base-36 digits, then n as 2.
void MakeUniqueName(TextString& out, int n);

// Accepts (true) or rejects a candidate of FindFreeFileName.
using FreeNameFilter = bool (*)(const FileSpec& candidate, void* userData);

// The first folder + prefix + "0000".."9999" + extension that does not
// exist and that the filter (when given) accepts; out is empty (and the
// result false) when all are taken.
bool FindFreeFileName(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension, FreeNameFilter accept,
                      void* userData);
// FindFreeFileName whose name is made as an empty file in the same step
// (ReserveNewFile): for working files that two programs may look for at
// once.
bool ReserveFreeFileName(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension);
// ReserveFreeFileName with at most 4 characters of the prefix: the
// temporary file is made (empty) before the name is handed out, so the
// caller writes over it and removes it on every way out. With wholeFamily
// a name is refused when a file of that name with any extension exists.
bool MakeTempFileSpec(FileSpec& out, const FileSpec& folder, const TextString& prefix, const TextString& extension, bool wholeFamily);
// True when no file has the candidate's name with any extension.
bool NoFileWithBaseName(const FileSpec& candidate);
// Deletes the typesetting by-products of a document in a folder.
void DeleteTeXByProducts(const FileSpec& folder, const TextString& documentName);
