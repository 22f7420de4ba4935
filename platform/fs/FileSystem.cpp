#include "platform/fs/FileSystem.h"

#include <dirent.h>
#include <time.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace lwp {

// ================================================================ tables

namespace {

std::mutex g_tableMutex;
std::map<char, std::string> g_driveTable;  // upper-case letter
std::map<std::string, std::pair<std::string, std::string>> g_uncTable;  // "server/share" lower

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string LowerAscii(std::string text)
{
    for (char& c : text) c = AsciiLower(c);
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string UncKey(const std::string& server, const std::string& share) { return LowerAscii(server) + "/" + LowerAscii(share); }

// The configured mount of a share: its server and share names as they
// are spelled in the configuration, or false when it is not mounted.
bool FindUncMount(const std::string& server, const std::string& share, std::string* mountDir)
{
    const std::string key = UncKey(server, share);
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_uncTable.find(key);
        if (it != g_uncTable.end()) {
            *mountDir = "/" + it->second.first + "/" + it->second.second;
            return true;
        }
    }
    const char* env = std::getenv("LW_UNC_MOUNTS");
    if (env == nullptr) return false;
    std::string list(env);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        const std::size_t slash = entry.find('/');
        if (slash != std::string::npos && slash > 0 && slash + 1 < entry.size() &&
            UncKey(entry.substr(0, slash), entry.substr(slash + 1)) == key) {
            *mountDir = "/" + entry;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// ================================================================ path parsing

enum class PathForm { Posix, Drive, Unc };

struct PathParts {
    PathForm form = PathForm::Posix;
    char drive = 0;  // Drive: the letter as written
    std::string server, share;  // Unc
    std::vector<std::string> names;  // after the root, "." and ".." resolved
    bool trailing = false;  // the path ended in a separator
};

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Splits a path into its root and its names, resolving "." and ".." by
// name as the Windows full-path rules do (a ".." at the root stays there).
// Relative POSIX paths are taken against the current directory.
bool SplitPath(const std::string& path, PathParts* parts)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string rest;
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        parts->form = PathForm::Unc;
        std::size_t pos = 2;
        auto next = [&](std::string* out) {
            std::size_t end = pos;
            while (end < path.size() && !IsSep(path[end])) ++end;
            *out = path.substr(pos, end - pos);
            pos = end < path.size() ? end + 1 : end;
        };
        next(&parts->server);
        next(&parts->share);
        if (parts->server.empty() || parts->share.empty() || parts->server == "." || parts->server == "?") {
            SetLastError(ERROR_BAD_NETPATH);
            return false;
        }
        rest = path.substr(pos);
    } else if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
        parts->form = PathForm::Drive;
        parts->drive = path[0];
        // A drive-relative path ("c:name") is taken from the drive's root:
        // there is no current folder per drive.
        rest = path.substr(2);
    } else if (IsSep(path[0])) {
        parts->form = PathForm::Posix;
        rest = path;
    } else {
        parts->form = PathForm::Posix;
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) == nullptr) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        rest = std::string(buffer) + "/" + path;
    }

    parts->names.clear();
    parts->trailing = !rest.empty() && IsSep(rest.back());
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !IsSep(rest[end])) ++end;
        const std::string name = rest.substr(pos, end - pos);
        if (name == "..") {
            if (!parts->names.empty()) parts->names.pop_back();
        } else if (!name.empty() && name != ".") {
            parts->names.push_back(name);
        }
        pos = end + 1;
    }
    if (parts->names.empty()) parts->trailing = false;
    return true;
}

std::string JoinNative(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The native folder that stands for the root of a split path.
bool NativeBase(const PathParts& parts, std::string* base)
{
    switch (parts.form) {
    case PathForm::Posix: *base = "/"; return true;
    case PathForm::Drive: {
        std::optional<std::string> root = DriveRoot(parts.drive);
        if (!root) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        *base = *root;
        return true;
    }
    case PathForm::Unc:
        if (!FindUncMount(parts.server, parts.share, base)) {
            SetLastError(ERROR_BAD_NETPATH);
            return false;
        }
        return true;
    }
    return false;
}

// The names of a folder by their lower-case form, each standing for the
// first name in byte order that has it; kept with the folder's identity
// and times as they were before it was listed.
struct FolderNames {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    struct timespec changed {};
    std::unordered_map<std::string, std::string> byLowerName;
};

// The folders listed for lookups ignoring case, per process: a program
// asks again and again for names that do not exist (a missing plug-in in
// its own folder), and listing a large folder for each of those would be
// most of its start. A folder whose identity or times differ from those
// of its listing is listed again.
std::mutex g_listingMutex;
std::unordered_map<std::string, FolderNames> g_listings;
constexpr std::size_t kMaxListedFolders = 64;
constexpr std::size_t kMaxListedNames = 20000;
// A folder whose entries changed this shortly before it was listed may
// change again without its modification time moving on (file systems
// keep coarse times, some only to two seconds): its listing is not kept.
// Any change of its entries after that moves the time.
constexpr long long kSettledNanoseconds = 2'000'000'000LL;

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

long long Nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

bool SameFolderState(const FolderNames& names, const struct stat& info)
{
    return names.device == info.st_dev && names.inode == info.st_ino && SameTime(names.modified, info.st_mtim) &&
           SameTime(names.changed, info.st_ctim);
}

// The entry of a folder whose name matches a name ignoring ASCII case;
// the first in byte order when several do.
bool FindNameNoCase(const std::string& dir, const std::string& name, std::string* found)
{
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    const std::string key = LowerAscii(name);
    auto answer = [&](const FolderNames& names) {
        const auto it = names.byLowerName.find(key);
        if (it == names.byLowerName.end()) return false;
        *found = it->second;
        return true;
    };
    {
        std::lock_guard<std::mutex> lock(g_listingMutex);
        const auto it = g_listings.find(dir);
        if (it != g_listings.end()) {
            if (SameFolderState(it->second, info)) return answer(it->second);
            g_listings.erase(it);
        }
    }
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) return false;
    // A folder that changed a moment ago (a temporary folder in use) is
    // not kept: its names are compared as they are read, without the cost
    // of a table nobody will ask again.
    if (Nanoseconds(now) - Nanoseconds(info.st_mtim) <= kSettledNanoseconds) {
        bool any = false;
        while (struct dirent* entry = readdir(stream)) {
            const std::string candidate(entry->d_name);
            if (!EqualNoCase(candidate, name) || (any && candidate >= *found)) continue;
            *found = candidate;
            any = true;
        }
        closedir(stream);
        return any;
    }
    FolderNames names;
    names.device = info.st_dev;
    names.inode = info.st_ino;
    names.modified = info.st_mtim;
    names.changed = info.st_ctim;
    while (struct dirent* entry = readdir(stream)) {
        std::string candidate(entry->d_name);
        auto [it, added] = names.byLowerName.try_emplace(LowerAscii(candidate), candidate);
        if (!added && candidate < it->second) it->second = std::move(candidate);
    }
    closedir(stream);
    const bool any = answer(names);
    if (names.byLowerName.size() <= kMaxListedNames) {
        std::lock_guard<std::mutex> lock(g_listingMutex);
        if (g_listings.size() >= kMaxListedFolders) g_listings.clear();
        g_listings[dir] = std::move(names);
    }
    return any;
}

// Maps a split path to a native path. Each name that does not exist as
// written is looked up ignoring case; once a name is missing altogether
// the rest is appended as written. With literalLast the last name is
// always taken as written. diskNames (optional) receives the names used;
// allExist tells whether every name was found.
bool MapParts(const PathParts& parts, bool literalLast, std::string* native, std::vector<std::string>* diskNames = nullptr,
              bool* allExist = nullptr)
{
    std::string current;
    if (!NativeBase(parts, &current)) return false;
    // The names that exist as written are passed in one look: the kernel
    // walks the folders of the whole path (or of its folder, when the last
    // name is missing) at once. From the first name that is not there as
    // written on, each is looked up alone, ignoring case.
    const std::size_t count = parts.names.size();
    const std::size_t lookedUp = literalLast && count > 0 ? count - 1 : count;
    std::size_t asWritten = 0;
    const auto exists = [&](std::size_t names) {
        std::string path = current;
        for (std::size_t i = 0; i < names; ++i) path = JoinNative(path, parts.names[i]);
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    };
    if (lookedUp > 1 && exists(lookedUp)) asWritten = lookedUp;
    else if (lookedUp > 2 && exists(lookedUp - 1)) asWritten = lookedUp - 1;
    bool lookingUp = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = parts.names[i];
        std::string use = name;
        const bool last = i + 1 == count;
        if (lookingUp && i >= asWritten && !(literalLast && last)) {
            struct stat info;
            if (lstat(JoinNative(current, name).c_str(), &info) != 0) {
                std::string found;
                if (errno == ENOENT && FindNameNoCase(current, name, &found)) use = found;
                else lookingUp = false;
            }
        }
        current = JoinNative(current, use);
        if (diskNames) diskNames->push_back(use);
    }
    if (parts.trailing && current.back() != '/') current += '/';
    if (allExist) *allExist = lookingUp;
    *native = current;
    return true;
}

bool MapPath(const std::string& path, bool literalLast, std::string* native)
{
    PathParts parts;
    return SplitPath(path, &parts) && MapParts(parts, literalLast, native);
}

std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ParentOf(const std::string& native)
{
    const std::string path = StripTrailingSlashes(native);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastName(const std::string& native)
{
    const std::string path = StripTrailingSlashes(native);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing file in an existing folder is "file not found"; when the
// folder itself is missing it is "path not found".
ErrorCode SetMissingError(const std::string& native)
{
    struct stat info;
    const std::string parent = ParentOf(native);
    const ErrorCode code = (stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    SetLastError(code);
    return code;
}

ErrorCode SetErrnoError(int err, const std::string& native)
{
    if (err == ENOENT) return SetMissingError(native);
    return SetLastErrorFromErrno(err);
}

bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0 && !S_ISLNK(mode); }

std::uint32_t AttributesOf(const struct stat& info, const std::string& name)
{
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyMode(info.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // namespace

// ================================================================ path API

std::optional<std::string> DriveRoot(char letter)
{
    if (!IsAsciiLetter(letter)) return std::nullopt;
    const char upper = AsciiUpper(letter);
    std::string root;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_driveTable.find(upper);
        if (it != g_driveTable.end()) root = it->second;
    }
    if (root.empty()) {
        const std::string variable = std::string("LW_DRIVE_") + upper;
        const char* env = std::getenv(variable.c_str());
        if (env != nullptr && *env != '\0') root = env;
        else if (upper == 'C') root = "/";
        else return std::nullopt;
    }
    return StripTrailingSlashes(root);
}

void SetDriveRoot(char letter, const std::string& nativeRoot)
{
    if (!IsAsciiLetter(letter)) return;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (nativeRoot.empty()) g_driveTable.erase(AsciiUpper(letter));
    else g_driveTable[AsciiUpper(letter)] = nativeRoot;
}

void ResetDriveTable()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_driveTable.clear();
}

void SetUncMount(const std::string& server, const std::string& share, bool mounted)
{
    if (server.empty() || share.empty()) return;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (mounted) g_uncTable[UncKey(server, share)] = {server, share};
    else g_uncTable.erase(UncKey(server, share));
}

void ResetUncMounts()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_uncTable.clear();
}

std::vector<std::string> ServerShares(const std::string& server)
{
    std::vector<std::string> shares;
    auto add = [&](const std::string& srv, const std::string& share) {
        const std::string text = "\\\\" + srv + "\\" + share;
        for (const std::string& known : shares) {
            if (EqualNoCase(known, text)) return;
        }
        shares.push_back(text);
    };
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (const auto& [key, names] : g_uncTable) {
            if (EqualNoCase(names.first, server)) add(names.first, names.second);
        }
    }
    if (const char* env = std::getenv("LW_UNC_MOUNTS")) {
        const std::string list(env);
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            const std::string entry = list.substr(start, end - start);
            const std::size_t slash = entry.find('/');
            if (slash != std::string::npos && slash > 0 && slash + 1 < entry.size() && EqualNoCase(entry.substr(0, slash), server))
                add(entry.substr(0, slash), entry.substr(slash + 1));
            start = end + 1;
        }
    }
    return shares;
}

std::optional<std::string> ToNativePath(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return std::nullopt;
    return native;
}

namespace {

std::string RenderParts(const PathParts& parts, const std::vector<std::string>& names)
{
    std::string text;
    char sep = '/';
    switch (parts.form) {
    case PathForm::Posix: text = "/"; break;
    case PathForm::Drive:
        text = std::string(1, parts.drive) + ":\\";
        sep = '\\';
        break;
    case PathForm::Unc:
        text = "\\\\" + parts.server + "\\" + parts.share + "\\";
        sep = '\\';
        break;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += sep;
        text += names[i];
    }
    if (parts.trailing) text += sep;
    return text;
}

}  // namespace

std::string GetFullPathName(const std::string& path)
{
    PathParts parts;
    if (!SplitPath(path, &parts)) return std::string();
    return RenderParts(parts, parts.names);
}

std::string GetShortPathName(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return std::string();
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return std::string();
    }
    return path;
}

std::string GetLongPathName(const std::string& path)
{
    PathParts parts;
    if (!SplitPath(path, &parts)) return std::string();
    std::string native;
    std::vector<std::string> names;
    bool allExist = false;
    if (!MapParts(parts, false, &native, &names, &allExist)) return std::string();
    struct stat info;
    if (!allExist || stat(native.c_str(), &info) != 0) {
        SetErrnoError(ENOENT, native);
        return std::string();
    }
    return RenderParts(parts, names);
}

// ================================================================ files

namespace {

// Sharing is kept with open-file-description locks on bytes far beyond
// any real data: every open holds a shared lock on the byte of each access
// it has and of each access it denies to others. Byte-range locks of the
// callers stay below this area.
constexpr off_t kShareArea = 0x7FFFFFFFFFFFFF00;
constexpr off_t kAccessReadByte = kShareArea + 0;
constexpr off_t kAccessWriteByte = kShareArea + 1;
constexpr off_t kDenyReadByte = kShareArea + 2;
constexpr off_t kDenyWriteByte = kShareArea + 3;

struct Range {
    std::uint64_t offset;
    std::uint64_t length;
};

// How far a reader fetches ahead: one lock check and one read per this
// many bytes of a sequential read (see ReadFile).
constexpr std::uint32_t kReadAheadSize = 64 * 1024;

}  // namespace

struct FileObject {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool rdwrDescriptor = false;
    // Reading ahead is sound only when no other handle can change the file
    // behind this one's back: the open denied write sharing, so every other
    // open with write access is refused for as long as this handle lives,
    // and the other handles' byte-range locks are shared locks, which never
    // keep a reader out.
    bool readAhead = false;
    // The open denied both reading and writing to every other open, so no
    // other handle on the file exists while this one lives.
    bool sharesNothing = false;
    // Positioned reads of such a handle are served from a read-only map of
    // the file: mapLength bytes are mapped (more than the file holds, so
    // that it can grow), of which the first mapValid are known to exist.
    void* map = nullptr;
    std::uint64_t mapLength = 0;
    std::uint64_t mapValid = 0;
    std::vector<Range> locks;
    // One call at a time per handle: the position and the read-ahead are
    // state of the handle, as the descriptor offset was.
    std::mutex mutex;
    // The file pointer. Transfers go through pread/pwrite at this offset;
    // the descriptor's own offset is not used.
    std::uint64_t position = 0;
    // File bytes [cacheStart, cacheStart + cacheFill) as last read; empty
    // when cacheFill is 0. Allocated on the first read that fills it.
    std::unique_ptr<char[]> cache;
    std::uint64_t cacheStart = 0;
    std::uint32_t cacheFill = 0;
};

namespace {

bool ByteHeldByOthers(int fd, off_t byte)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

bool HoldByte(int fd, off_t byte)
{
    struct flock hold {};
    hold.l_type = F_RDLCK;
    hold.l_whence = SEEK_SET;
    hold.l_start = byte;
    hold.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &hold) == 0;
}

// True when another open of the file has a lock that conflicts with
// reading (or writing) the given range.
bool RangeLockedByOthers(int fd, std::uint64_t offset, std::uint64_t count, bool writing)
{
    if (count == 0 || offset >= static_cast<std::uint64_t>(kShareArea)) return false;
    const std::uint64_t end = std::min<std::uint64_t>(offset + count, kShareArea);
    struct flock probe {};
    probe.l_type = writing ? F_WRLCK : F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(offset);
    probe.l_len = static_cast<off_t>(end - offset);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

bool ValidFile(FileHandle file)
{
    if (file == nullptr || file->fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

}  // namespace

FileHandle CreateFile(const std::string& path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                      std::uint32_t attributes)
{
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string native;
    if (!MapPath(path, false, &native)) return nullptr;

    const bool wantRead = (access & GENERIC_READ) != 0;
    const bool wantWrite = (access & GENERIC_WRITE) != 0;
    if (disposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    struct stat info;
    const bool existed = stat(native.c_str(), &info) == 0;
    if (!existed && errno != ENOENT) {
        SetErrnoError(errno, native);
        return nullptr;
    }
    if (existed) {
        if (S_ISDIR(info.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return nullptr;
        }
        const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        if ((wantWrite || truncates) && IsReadOnlyMode(info.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        SetMissingError(native);
        return nullptr;
    } else if (!native.empty() && native.back() == '/') {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }

    int flags = O_CLOEXEC;
    if (!existed) flags |= O_CREAT | O_EXCL;
    const mode_t createMode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = -1;
    bool rdwr = false;
    if (wantWrite) {
        fd = open(native.c_str(), flags | O_RDWR, createMode);
        rdwr = fd >= 0;
        if (fd < 0 && errno == EACCES && !wantRead) fd = open(native.c_str(), flags | O_WRONLY, createMode);
    } else {
        fd = open(native.c_str(), flags | O_RDONLY, createMode);
    }
    if (fd < 0) {
        SetErrnoError(errno, native);
        return nullptr;
    }

    // Sharing: refuse when an open file denies what we ask, or when we deny
    // what an open file has; then announce our own access and denials.
    const bool denyRead = (share & FILE_SHARE_READ) == 0;
    const bool denyWrite = (share & FILE_SHARE_WRITE) == 0;
    if ((wantRead && ByteHeldByOthers(fd, kDenyReadByte)) || (wantWrite && ByteHeldByOthers(fd, kDenyWriteByte)) ||
        (denyRead && ByteHeldByOthers(fd, kAccessReadByte)) || (denyWrite && ByteHeldByOthers(fd, kAccessWriteByte))) {
        close(fd);
        if (!existed) unlink(native.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    bool writersKeptOut = false;
    bool readersKeptOut = false;
    if (rdwr || !wantWrite) {
        if (wantRead) HoldByte(fd, kAccessReadByte);
        if (wantWrite) HoldByte(fd, kAccessWriteByte);
        if (denyRead) readersKeptOut = HoldByte(fd, kDenyReadByte);
        if (denyWrite) writersKeptOut = HoldByte(fd, kDenyWriteByte);
    }

    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
        SetErrnoError(errno, native);
        close(fd);
        return nullptr;
    }

    auto* file = new FileObject;
    file->fd = fd;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    file->rdwrDescriptor = rdwr;
    file->readAhead = wantRead && writersKeptOut;
    file->sharesNothing = writersKeptOut && readersKeptOut;
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

bool CloseHandle(FileHandle file)
{
    if (!ValidFile(file)) return false;
    if (file->map) munmap(file->map, file->mapLength);
    const int result = close(file->fd);
    const int err = errno;
    delete file;
    if (result != 0) {
        SetLastErrorFromErrno(err);
        return false;
    }
    return true;
}

namespace {

// Reads up to count bytes at offset, going on after short reads until the
// end of the file. False (errno kept) on failure; *got is what was read.
bool ReadAt(int fd, char* out, std::uint32_t count, std::uint64_t offset, std::uint32_t* got)
{
    *got = 0;
    while (*got < count) {
        const ssize_t n = pread(fd, out + *got, count - *got, static_cast<off_t>(offset + *got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        *got += static_cast<std::uint32_t>(n);
    }
    return true;
}

// Writes count bytes at offset, going on after short writes; stops early
// when the file takes nothing more. False (errno kept) on failure; *put is
// what was written.
bool WriteAt(int fd, const char* bytes, std::uint32_t count, std::uint64_t offset, std::uint32_t* put)
{
    *put = 0;
    while (*put < count) {
        const ssize_t n = pwrite(fd, bytes + *put, count - *put, static_cast<off_t>(offset + *put));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;  // no progress: report the short count rather than spin
        *put += static_cast<std::uint32_t>(n);
    }
    return true;
}

// What every read and write checks first: clears the count done, then
// wants a live handle opened for the direction and a buffer for any bytes.
bool CheckTransfer(FileObject* file, bool writing, const void* buffer, std::uint32_t count, std::uint32_t* done)
{
    if (done) *done = 0;
    if (!ValidFile(file)) return false;
    if (!(writing ? file->canWrite : file->canRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (buffer == nullptr && count > 0) {
        SetLastError(ERROR_NOACCESS);
        return false;
    }
    return true;
}

// Reads straight from the file at the handle's position, after checking
// the requested range against other handles' locks.
bool ReadDirect(FileObject* file, char* out, std::uint32_t count, std::uint32_t* got)
{
    *got = 0;
    if (RangeLockedByOthers(file->fd, file->position, count, false)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    if (!ReadAt(file->fd, out, count, file->position, got)) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

// Serves a read from the read-ahead, refilling it at the position when it
// does not hold the whole request. A refill checks its whole range for
// locks; when that range (or the refill itself) fails, the request is read
// on its own, so a lock or an error beyond the request changes nothing.
bool ReadThroughCache(FileObject* file, char* out, std::uint32_t count, std::uint32_t* got)
{
    *got = 0;
    if (count == 0) return true;
    if (count >= kReadAheadSize) return ReadDirect(file, out, count, got);  // nothing to gain from copying twice
    const std::uint64_t position = file->position;
    const bool held = file->cacheFill > 0 && position >= file->cacheStart && position - file->cacheStart + count <= file->cacheFill;
    if (!held) {
        file->cacheFill = 0;
        if (!file->cache) file->cache.reset(new (std::nothrow) char[kReadAheadSize]);
        if (!file->cache || RangeLockedByOthers(file->fd, position, kReadAheadSize, false)) return ReadDirect(file, out, count, got);
        std::uint32_t filled = 0;
        if (!ReadAt(file->fd, file->cache.get(), kReadAheadSize, position, &filled)) return ReadDirect(file, out, count, got);
        file->cacheStart = position;
        file->cacheFill = filled;
    }
    const std::uint64_t skip = position - file->cacheStart;
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, file->cacheFill - skip));
    std::memcpy(out, file->cache.get() + skip, take);
    *got = take;
    return true;
}

}  // namespace

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done)
{
    if (!CheckTransfer(file, false, buffer, count, done)) return false;
    std::lock_guard<std::mutex> guard(file->mutex);
    auto* bytes = static_cast<char*>(buffer);
    std::uint32_t total = 0;
    const bool ok = file->readAhead ? ReadThroughCache(file, bytes, count, &total) : ReadDirect(file, bytes, count, &total);
    file->position += total;
    if (done) *done = total;
    return ok;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done)
{
    if (!CheckTransfer(file, true, buffer, count, done)) return false;
    std::lock_guard<std::mutex> guard(file->mutex);
    if (RangeLockedByOthers(file->fd, file->position, count, true)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    file->cacheFill = 0;
    std::uint32_t total = 0;
    const bool ok = WriteAt(file->fd, static_cast<const char*>(buffer), count, file->position, &total);
    if (!ok) SetLastErrorFromErrno(errno);
    file->position += total;
    if (done) *done = total;
    return ok;
}

std::int64_t SetFilePointer(FileHandle file, std::int64_t distance, int method)
{
    if (!ValidFile(file)) return -1;
    std::lock_guard<std::mutex> guard(file->mutex);
    std::int64_t base = 0;
    switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = static_cast<std::int64_t>(file->position); break;
    case FILE_END: {
        struct stat info;
        if (fstat(file->fd, &info) != 0) {
            SetLastErrorFromErrno(errno);
            return -1;
        }
        base = info.st_size;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return -1;
    }
    if (distance < -base) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    if (distance > 0 && base > std::numeric_limits<off_t>::max() - distance) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    file->position = static_cast<std::uint64_t>(base + distance);
    return base + distance;
}

bool SetEndOfFile(FileHandle file)
{
    if (!ValidFile(file)) return false;
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::lock_guard<std::mutex> guard(file->mutex);
    file->cacheFill = 0;
    if (file->map) {
        munmap(file->map, file->mapLength);
        file->map = nullptr;
        file->mapLength = file->mapValid = 0;
    }
    if (ftruncate(file->fd, static_cast<off_t>(file->position)) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

std::int64_t GetFileSize(FileHandle file)
{
    if (!ValidFile(file)) return -1;
    struct stat info;
    if (fstat(file->fd, &info) != 0) {
        SetLastErrorFromErrno(errno);
        return -1;
    }
    return info.st_size;
}

bool GetFileTime(FileHandle file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    if (!ValidFile(file)) return false;
    struct stat info;
    if (fstat(file->fd, &info) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (creation) *creation = TimespecToFileTime(info.st_ctim);
    if (lastAccess) *lastAccess = TimespecToFileTime(info.st_atim);
    if (lastWrite) *lastWrite = TimespecToFileTime(info.st_mtim);
    return true;
}

bool SetFileTime(FileHandle file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    (void)creation;
    if (!ValidFile(file)) return false;
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess) times[0] = FileTimeToTimespec(*lastAccess);
    if (lastWrite) times[1] = FileTimeToTimespec(*lastWrite);
    if (futimens(file->fd, times) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

namespace {

// Serves a read from the map when the range lies inside the file, mapping
// the file (again, larger) when it has grown. False when the read must go
// to the file instead.
bool ReadMapped(FileObject* file, std::uint64_t offset, void* buffer, std::uint32_t count)
{
    std::lock_guard<std::mutex> guard(file->mutex);
    const std::uint64_t end = offset + count;
    if (end > file->mapValid) {
        struct stat info;
        if (fstat(file->fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < end) return false;
        const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
        if (size > file->mapLength) {
            if (file->map) munmap(file->map, file->mapLength);
            file->map = nullptr;
            file->mapLength = file->mapValid = 0;
            const std::uint64_t length = std::max<std::uint64_t>(size * 2, 1u << 20);
            void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, file->fd, 0);
            if (map == MAP_FAILED) return false;
            file->map = map;
            file->mapLength = length;
        }
        file->mapValid = size;
    }
    std::memcpy(buffer, static_cast<const char*>(file->map) + offset, count);
    return true;
}

}  // namespace

bool ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t* done)
{
    if (!CheckTransfer(file, false, buffer, count, done)) return false;
    if (file->sharesNothing && count > 0 && ReadMapped(file, offset, buffer, count)) {
        if (done) *done = count;
        return true;
    }
    if (!file->sharesNothing && RangeLockedByOthers(file->fd, offset, count, false)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    std::uint32_t got = 0;
    const bool ok = ReadAt(file->fd, static_cast<char*>(buffer), count, offset, &got);
    if (!ok) SetLastErrorFromErrno(errno);
    if (done) *done = got;
    return ok;
}

bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done)
{
    if (!CheckTransfer(file, true, buffer, count, done)) return false;
    if (!file->sharesNothing && RangeLockedByOthers(file->fd, offset, count, true)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(file->mutex);
        file->cacheFill = 0;
    }
    std::uint32_t put = 0;
    const bool ok = WriteAt(file->fd, static_cast<const char*>(buffer), count, offset, &put);
    if (!ok) SetLastErrorFromErrno(errno);
    if (done) *done = put;
    return ok;
}

bool FlushFileBuffers(FileHandle file)
{
    if (!ValidFile(file)) return false;
    if (fdatasync(file->fd) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LockFile(FileHandle file, std::uint64_t offset, std::uint64_t length)
{
    if (!ValidFile(file)) return false;
    if (length == 0 || offset >= static_cast<std::uint64_t>(kShareArea)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    length = std::min<std::uint64_t>(length, kShareArea - offset);
    std::lock_guard<std::mutex> guard(file->mutex);
    file->cacheFill = 0;
    for (const Range& held : file->locks) {
        if (offset < held.offset + held.length && held.offset < offset + length) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return false;
        }
    }
    struct flock lock {};
    // A descriptor open for reading only cannot hold an exclusive lock: it
    // holds a shared one, which still keeps writers out.
    lock.l_type = (file->canWrite || file->rdwrDescriptor) ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    if (fcntl(file->fd, F_OFD_SETLK, &lock) != 0) {
        const int err = errno;
        SetLastError(err == EAGAIN || err == EACCES ? ERROR_LOCK_VIOLATION : ErrorFromErrno(err));
        return false;
    }
    file->locks.push_back(Range{offset, length});
    return true;
}

bool UnlockFile(FileHandle file, std::uint64_t offset, std::uint64_t length)
{
    if (!ValidFile(file)) return false;
    if (offset < static_cast<std::uint64_t>(kShareArea)) length = std::min<std::uint64_t>(length, kShareArea - offset);
    std::lock_guard<std::mutex> guard(file->mutex);
    file->cacheFill = 0;
    auto it = std::find_if(file->locks.begin(), file->locks.end(),
                           [&](const Range& r) { return r.offset == offset && r.length == length; });
    if (it == file->locks.end()) {
        SetLastError(ERROR_NOT_LOCKED);
        return false;
    }
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    if (fcntl(file->fd, F_OFD_SETLK, &lock) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    file->locks.erase(it);
    return true;
}

// ================================================================ names and folders

std::uint32_t GetFileAttributes(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!S_ISDIR(info.st_mode) && native.back() == '/') {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info, LastName(native));
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes)
{
    std::string native;
    if (!MapPath(path, false, &native)) return false;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    mode_t mode = info.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= static_cast<mode_t>(~0222);
    else mode |= S_IWUSR;
    if (mode != (info.st_mode & 07777) && chmod(native.c_str(), mode) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    return true;
}

bool DeleteFile(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return false;
    struct stat info;
    if (lstat(native.c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    if (S_ISDIR(info.st_mode) || IsReadOnlyMode(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (unlink(native.c_str()) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    return true;
}

bool ProbeCreateFile(const std::string& path)
{
    std::string native;
    if (!MapPath(path, true, &native)) return false;
    if (!native.empty() && native.back() == '/') {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const int fd = open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else SetErrnoError(err, native);
        return false;
    }
    close(fd);
    unlink(native.c_str());
    return true;
}

bool RemoveDirectory(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return false;
    struct stat info;
    if (lstat(StripTrailingSlashes(native).c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if (rmdir(native.c_str()) != 0) {
        const int err = errno;
        if (err == ENOTEMPTY || err == EEXIST) SetLastError(ERROR_DIR_NOT_EMPTY);
        else SetErrnoError(err, native);
        return false;
    }
    return true;
}

bool CreateDirectory(const std::string& path)
{
    std::string native;
    if (!MapPath(path, false, &native)) return false;
    if (mkdir(native.c_str(), 0777) != 0) {
        const int err = errno;
        if (err == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
        else if (err == ENOENT || err == ENOTDIR) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastErrorFromErrno(err);
        return false;
    }
    return true;
}

namespace {

// Copies an open regular file into a new temporary file beside the target
// and renames it into place. With noReplace an existing target is kept
// (ERROR_FILE_EXISTS), checked again at the moment of the link.
bool CopyNative(int sourceFd, const struct stat& sourceInfo, const std::string& target, bool noReplace)
{
    std::string temp = JoinNative(ParentOf(target), ".lwcopy-XXXXXX");
    const int out = mkstemp(temp.data());
    if (out < 0) {
        SetErrnoError(errno == ENOENT ? ENOTDIR : errno, target);
        return false;
    }
    bool ok = lseek(sourceFd, 0, SEEK_SET) == 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(sourceFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        ssize_t written = 0;
        while (ok && written < n) {
            const ssize_t w = write(out, buffer + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno != EINTR) ok = false;
            else if (w > 0) written += w;
        }
    }
    int err = ok ? 0 : errno;
    if (ok) {
        fchmod(out, sourceInfo.st_mode & 07777);
        const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out, times);
    }
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (noReplace) {
            if (link(temp.c_str(), target.c_str()) != 0) {
                err = errno;
                if (err == EEXIST) {
                    ok = false;
                } else {
                    // The file system has no hard links: check, then rename.
                    struct stat info;
                    if (lstat(target.c_str(), &info) == 0) {
                        err = EEXIST;
                        ok = false;
                    } else if (rename(temp.c_str(), target.c_str()) != 0) {
                        err = errno;
                        ok = false;
                    }
                }
            }
            unlink(temp.c_str());
        } else if (rename(temp.c_str(), target.c_str()) != 0) {
            err = errno;
            ok = false;
        }
    }
    if (!ok) {
        unlink(temp.c_str());
        if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else SetErrnoError(err, target);
    }
    return ok;
}

}  // namespace

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists)
{
    std::string targetNative;
    if (!MapPath(target, false, &targetNative)) return false;
    FileHandle in = CreateFile(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (in == nullptr) return false;
    struct stat sourceInfo;
    if (fstat(in->fd, &sourceInfo) != 0) {
        SetLastErrorFromErrno(errno);
        CloseHandle(in);
        return false;
    }
    struct stat targetInfo;
    if (stat(targetNative.c_str(), &targetInfo) == 0) {
        ErrorCode refusal = ERROR_SUCCESS;
        if (failIfExists) refusal = ERROR_FILE_EXISTS;
        else if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) refusal = ERROR_SHARING_VIOLATION;
        else if (S_ISDIR(targetInfo.st_mode) || IsReadOnlyMode(targetInfo.st_mode)) refusal = ERROR_ACCESS_DENIED;
        if (refusal == ERROR_SUCCESS) {
            // A target held open without write sharing may not be replaced.
            FileHandle probe = CreateFile(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
            if (probe == nullptr) refusal = GetLastError();
            else CloseHandle(probe);
        }
        if (refusal != ERROR_SUCCESS) {
            CloseHandle(in);
            SetLastError(refusal);
            return false;
        }
    }
    const bool ok = CopyNative(in->fd, sourceInfo, targetNative, failIfExists);
    const ErrorCode error = GetLastError();
    CloseHandle(in);
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
}

bool MoveFile(const std::string& source, const std::string& target)
{
    std::string sourceNative, targetNative;
    if (!MapPath(source, false, &sourceNative)) return false;
    struct stat sourceInfo;
    if (lstat(StripTrailingSlashes(sourceNative).c_str(), &sourceInfo) != 0) {
        SetErrnoError(errno, sourceNative);
        return false;
    }
    if (!MapPath(target, false, &targetNative)) return false;
    struct stat targetInfo;
    if (lstat(StripTrailingSlashes(targetNative).c_str(), &targetInfo) == 0) {
        if (targetInfo.st_dev != sourceInfo.st_dev || targetInfo.st_ino != sourceInfo.st_ino) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        // The same file under another case: rename to the name as given.
        if (!MapPath(target, true, &targetNative)) return false;
    }
    sourceNative = StripTrailingSlashes(sourceNative);
    targetNative = StripTrailingSlashes(targetNative);
    if (rename(sourceNative.c_str(), targetNative.c_str()) == 0) return true;
    const int err = errno;
    if (err != EXDEV) {
        SetErrnoError(err, err == ENOENT ? targetNative : sourceNative);
        return false;
    }
    if (!S_ISREG(sourceInfo.st_mode)) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return false;
    }
    const int in = open(sourceNative.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetErrnoError(errno, sourceNative);
        return false;
    }
    const bool copied = CopyNative(in, sourceInfo, targetNative, true);
    close(in);
    if (!copied) return false;
    if (unlink(sourceNative.c_str()) != 0) {
        SetErrnoError(errno, sourceNative);
        unlink(targetNative.c_str());
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& source, const std::string& target)
{
    std::string sourceNative, targetNative;
    if (!MapPath(source, false, &sourceNative)) return false;
    sourceNative = StripTrailingSlashes(sourceNative);
    struct stat sourceInfo;
    if (lstat(sourceNative.c_str(), &sourceInfo) != 0) {
        SetErrnoError(errno, sourceNative);
        return false;
    }
    if (!MapPath(target, false, &targetNative)) return false;
    targetNative = StripTrailingSlashes(targetNative);
    struct stat targetInfo;
    if (lstat(targetNative.c_str(), &targetInfo) == 0) {
        if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
            // The same file, perhaps under another case: take the name as given.
            if (!MapPath(target, true, &targetNative)) return false;
            targetNative = StripTrailingSlashes(targetNative);
        } else if (S_ISDIR(targetInfo.st_mode) || S_ISDIR(sourceInfo.st_mode) || IsReadOnlyMode(targetInfo.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    if (rename(sourceNative.c_str(), targetNative.c_str()) != 0) {
        const int err = errno;
        SetErrnoError(err, err == ENOENT ? targetNative : sourceNative);
        return false;
    }
    return true;
}

// ================================================================ directory search

struct FindObject {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
};

bool MatchWildcard(const std::string& pattern, const std::string& name)
{
    const std::string p = LowerAscii(pattern);
    const std::string n = LowerAscii(name);
    if (p == "*.*" || p == "*") return true;
    // Star matching with backtracking to the last star.
    auto glob = [](const std::string& pat, const std::string& text) {
        std::size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
        while (ti < text.size()) {
            if (pi < pat.size() && (pat[pi] == '?' || pat[pi] == text[ti])) {
                ++pi;
                ++ti;
            } else if (pi < pat.size() && pat[pi] == '*') {
                star = pi++;
                mark = ti;
            } else if (star != std::string::npos) {
                pi = star + 1;
                ti = ++mark;
            } else {
                return false;
            }
        }
        while (pi < pat.size() && pat[pi] == '*') ++pi;
        return pi == pat.size();
    };
    if (glob(p, n)) return true;
    // "name.*" also finds "name" itself.
    return p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0 && glob(p.substr(0, p.size() - 2), n);
}

namespace {

bool FillFindData(const FindObject& find, const std::string& name, WIN32_FIND_DATA* data)
{
    const std::string full = JoinNative(find.dir, name);
    struct stat info;
    if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) return false;
    if (data == nullptr) return true;
    *data = WIN32_FIND_DATA{};
    data->dwFileAttributes = AttributesOf(info, name);
    data->ftCreationTime = TimespecToFileTime(info.st_ctim);
    data->ftLastAccessTime = TimespecToFileTime(info.st_atim);
    data->ftLastWriteTime = TimespecToFileTime(info.st_mtim);
    const std::uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    data->nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    data->nFileSizeLow = static_cast<std::uint32_t>(size);
    std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Hands out the next entry that still exists; false at the end.
bool NextEntry(FindObject* find, WIN32_FIND_DATA* data)
{
    while (find->next < find->names.size()) {
        const std::string& name = find->names[find->next++];
        if (FillFindData(*find, name, data)) return true;
    }
    return false;
}

}  // namespace

FindHandle FindFirstFile(const std::string& pattern, WIN32_FIND_DATA* data)
{
    std::size_t cut = pattern.find_last_of("/\\");
    std::string dirPart, namePattern;
    if (cut != std::string::npos) {
        dirPart = pattern.substr(0, cut + 1);
        namePattern = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':' && IsAsciiLetter(pattern[0])) {
        dirPart = pattern.substr(0, 2);
        namePattern = pattern.substr(2);
    } else {
        dirPart = ".";
        namePattern = pattern;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto find = std::make_unique<FindObject>();
    if (!MapPath(dirPart, false, &find->dir)) return nullptr;
    DIR* stream = opendir(find->dir.c_str());
    if (stream == nullptr) {
        const int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
        return nullptr;
    }
    if (!namePattern.empty()) {
        while (struct dirent* entry = readdir(stream)) {
            const std::string name(entry->d_name);
            if (name.size() < static_cast<std::size_t>(MAX_PATH) && MatchWildcard(namePattern, name)) find->names.push_back(name);
        }
    }
    closedir(stream);
    std::sort(find->names.begin(), find->names.end());
    if (!NextEntry(find.get(), data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return find.release();
}

bool FindNextFile(FindHandle find, WIN32_FIND_DATA* data)
{
    if (find == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!NextEntry(find, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    return true;
}

bool FindClose(FindHandle find)
{
    if (find == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    delete find;
    return true;
}

// ================================================================ drives and space

std::uint32_t GetDriveType(const std::string& root)
{
    std::string native;
    if (root.empty() || !MapPath(root, false, &native)) return DRIVE_NO_ROOT_DIR;
    struct statfs info;
    if (statfs(native.c_str(), &info) != 0) return DRIVE_NO_ROOT_DIR;
    switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0x6969u:  // NFS
    case 0x517Bu:  // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x73757245u:  // Coda
    case 0x5346414Fu:  // AFS
    case 0x01021997u:  // 9P
    case 0x564C0000u:  // NCP
        return DRIVE_REMOTE;
    case 0x01021994u:  // tmpfs
    case 0x858458F6u:  // ramfs
        return DRIVE_RAMDISK;
    case 0x9660u:  // ISO 9660
    case 0x15013346u:  // UDF
        return DRIVE_CDROM;
    default: return DRIVE_FIXED;
    }
}

bool GetDiskFreeSpace(const std::string& root, std::uint32_t* sectorsPerCluster, std::uint32_t* bytesPerSector, std::uint32_t* freeClusters,
                      std::uint32_t* totalClusters)
{
    std::string native;
    if (!MapPath(root, false, &native)) return false;
    struct statvfs info;
    if (statvfs(native.c_str(), &info) != 0) {
        SetErrnoError(errno, native);
        return false;
    }
    const std::uint64_t cluster = info.f_frsize ? info.f_frsize : info.f_bsize;
    const std::uint32_t sector = cluster >= 512 ? 512 : static_cast<std::uint32_t>(cluster);
    auto clamp = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
    if (sectorsPerCluster) *sectorsPerCluster = clamp(sector ? cluster / sector : 0);
    if (bytesPerSector) *bytesPerSector = sector;
    if (freeClusters) *freeClusters = clamp(info.f_bavail);
    if (totalClusters) *totalClusters = clamp(info.f_blocks);
    return true;
}

// ================================================================ network

std::uint32_t GetUniversalName(const std::string& path, std::string* universal)
{
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        if (universal) {
            *universal = path;
            std::replace(universal->begin(), universal->end(), '/', '\\');
        }
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_CONNECTED;
}

std::uint32_t GetConnection(const std::string& localName, std::string* remote)
{
    (void)localName;
    if (remote) remote->clear();
    return ERROR_NOT_CONNECTED;
}

}  // namespace lwp
