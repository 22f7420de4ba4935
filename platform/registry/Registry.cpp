// The registry kept as one REGEDIT4 text file per hive.
//
// Each hive is held in memory as a tree and compared with its file on every
// call: when another process has replaced the file since it was last read,
// the tree is read again. Writers hold an exclusive lock on a lock file
// beside the hive, so that one writer's read-change-write of the whole file
// never interleaves with another's. A change is written to a temporary file
// in the same folder, flushed and renamed over the hive, so the file on disk
// is always whole and readers need no lock.
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegText.h"

namespace lwp {

namespace {

constexpr int kMachine = 0;
constexpr int kUser = 1;
constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to (ASCII) case, as the registry does.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char x = static_cast<unsigned char>(FoldAscii(a[i]));
            const unsigned char y = static_cast<unsigned char>(FoldAscii(b[i]));
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct Value {
    std::string name;  // as created
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
};

struct Node {
    std::string name;  // as created
    std::map<std::string, std::unique_ptr<Node>, NameLess> subkeys;
    std::map<std::string, Value, NameLess> values;
};

struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct Hive {
    explicit Hive(const char* name) : rootName(name) {}
    const char* rootName;
    std::string path;  // the hive file
    std::unique_ptr<Node> root = std::make_unique<Node>();
    FileIdentity loaded;  // the file as last read or written
    std::uint64_t generation = 0;  // the lock file's change counter then
    bool everLoaded = false;
    bool badFile = false;  // the file is not a registry file: never overwritten
    int lockFd = -1;
    pid_t lockOwner = 0;  // a forked child must not share its parent's lock
    int batchDepth = 0;  // open write batches (RegBeginWriteBatch)
    bool batchChanged = false;  // a change of the batch waits to be saved
    bool batchLocked = false;  // the batch holds the writers' lock
    pid_t batchOwner = 0;  // the process whose batch it is
};

}  // namespace

struct RegKeyObject {
    int hive = kUser;
    std::vector<std::string> path;  // components below the hive root
    std::uint32_t access = KEY_READ;
    bool isRoot = false;
};

namespace {

std::mutex gMutex;
Hive gHives[2] = {Hive("HKEY_LOCAL_MACHINE"), Hive("HKEY_CURRENT_USER")};
RegKeyObject gRootMachine{kMachine, {}, KEY_ALL_ACCESS, true};
RegKeyObject gRootUser{kUser, {}, KEY_ALL_ACCESS, true};

std::string DefaultHivePath(int hive)
{
    if (hive == kMachine) return "/etc/xdg/lumenwrite/machine.reg";
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return base + "/lumenwrite/user.reg";
}

const std::string& HivePath(Hive& h, int index)
{
    if (h.path.empty()) h.path = DefaultHivePath(index);
    return h.path;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakeFolders(const std::string& folder)
{
    if (folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeFolders(FolderOf(folder))) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

FileIdentity Identify(const std::string& path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// ---- Reading the file -------------------------------------------------------------------

std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

Node* FindNode(Node* root, const std::vector<std::string>& path, std::size_t count)
{
    Node* node = root;
    for (std::size_t i = 0; i < count && node; ++i) {
        auto it = node->subkeys.find(path[i]);
        node = it == node->subkeys.end() ? nullptr : it->second.get();
    }
    return node;
}

Node* MakeNode(Node* root, const std::vector<std::string>& path, bool* created = nullptr)
{
    Node* node = root;
    for (const auto& part : path) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) {
            auto child = std::make_unique<Node>();
            child->name = part;
            it = node->subkeys.emplace(part, std::move(child)).first;
            if (created) *created = true;
        }
        node = it->second.get();
    }
    return node;
}

// Parses the text of a hive file. False when it is not a registry file.
bool ParseHive(const std::string& text, int hive, Node& root)
{
    std::vector<std::string> lines;
    {
        std::size_t start = 0;
        while (start < text.size()) {
            auto end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            start = end + 1;
        }
    }
    if (lines.empty() || lines[0] != "REGEDIT4") return false;
    const std::string rootPrefix = std::string(gHives[hive].rootName);
    Node* current = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        std::string keyPath;
        regtext::ValueLine read;
        regtext::LineKind kind = regtext::ParseLine(line, keyPath, read);
        while (kind == regtext::LineKind::kContinues && i + 1 < lines.size()) {
            regtext::JoinContinued(line, lines[++i]);
            kind = regtext::ParseLine(line, keyPath, read);
        }
        if (kind == regtext::LineKind::kKey || kind == regtext::LineKind::kBadKey) {
            // A damaged key line ends the key before it too: its values
            // belong to no key that was read.
            current = nullptr;
            if (kind != regtext::LineKind::kKey) continue;
            auto parts = SplitPath(keyPath);
            // Only keys below this hive's root belong here.
            if (parts.empty() || NameLess{}(parts[0], rootPrefix) || NameLess{}(rootPrefix, parts[0])) continue;
            parts.erase(parts.begin());
            current = MakeNode(&root, parts);
            continue;
        }
        // Damaged lines are skipped: the rest of the file is still read.
        if (kind != regtext::LineKind::kValue || !current) continue;
        Value value;
        value.name = std::move(read.name);
        value.type = read.type;
        value.data = std::move(read.data);
        current->values[value.name] = std::move(value);
    }
    return true;
}

// ---- Writing the file -----------------------------------------------------------------------

// A string value is written in quotes when it is text ended by one zero
// byte, with no line breaks or other zero bytes; anything else in hex form.
bool IsPlainText(const Value& v)
{
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        if (v.data[i] == 0 || v.data[i] == '\n' || v.data[i] == '\r') return false;
    }
    return true;
}

void WriteNode(std::string& out, const Node& node, const std::string& path)
{
    out += "\n[";
    out += path;
    out += "]\n";
    for (const auto& [key, v] : node.values) {
        std::string line = regtext::NamePart(v.name);
        if (IsPlainText(v)) {
            line += regtext::Quoted(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            line += regtext::DwordData(v.data);
        } else {
            regtext::AppendHexData(line, v.type, v.data, line.size());
        }
        out += line;
        out.push_back('\n');
    }
    for (const auto& [key, child] : node.subkeys) WriteNode(out, *child, path + "\\" + child->name);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// ---- Locking and synchronising ---------------------------------------------------------------

// Opens the hive's lock file once. A forked child reopens it before
// locking: flock locks belong to the open file description, which the child
// would share with its parent.
void EnsureLockFile(Hive& hive, int index, bool forLocking)
{
    const std::string& path = HivePath(hive, index);
    // RegSetHiveFile closes the lock file when the hive moves.
    if (hive.lockFd >= 0 && (!forLocking || hive.lockOwner == ::getpid())) return;
    const std::string lockPath = path + ".lock";
    if (hive.lockFd >= 0) ::close(hive.lockFd);
    if (forLocking) MakeFolders(FolderOf(path));
    hive.lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (hive.lockFd < 0) hive.lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    hive.lockOwner = ::getpid();
}

// The writers' exclusive lock.
class HiveLock {
public:
    HiveLock(Hive& hive, int index) : hive_(hive)
    {
        EnsureLockFile(hive, index, true);
        // A hive whose folder we cannot write (the machine's, for an
        // ordinary user) may have no lock file; writing to it fails anyway.
        if (hive.lockFd >= 0) {
            while (::flock(hive.lockFd, LOCK_EX) != 0 && errno == EINTR) {}
            locked_ = true;
        }
    }
    ~HiveLock()
    {
        if (locked_) ::flock(hive_.lockFd, LOCK_UN);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    Hive& hive_;
    bool locked_ = false;
};

// Every writer counts its change in the first eight bytes of the lock file
// before it renames the new file into place: the file's inode, size and time
// alone can repeat when a replaced file happens to get a freed inode number
// within the clock's granularity. A reader that reads the count and then
// the file can at worst read the file once more than needed.
std::uint64_t ReadGeneration(const Hive& hive)
{
    std::uint64_t value = 0;
    if (hive.lockFd < 0 || ::pread(hive.lockFd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) { return 0; }
    return value;
}

void BumpGeneration(Hive& hive)
{
    const std::uint64_t value = ReadGeneration(hive) + 1;
    if (hive.lockFd >= 0 && ::pwrite(hive.lockFd, &value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
        hive.generation = value;
    }
}

// A forked child does not own its parent's batch: it neither holds the
// parent's lock (releasing it would release the parent's) nor sees the
// parent's unsaved changes.
void LeaveForeignBatch(Hive& hive)
{
    if (hive.batchDepth == 0 || hive.batchOwner == ::getpid()) return;
    hive.batchDepth = 0;
    hive.batchChanged = false;
    hive.batchLocked = false;
    hive.everLoaded = false;
}

// Brings the tree up to date with the file (under the lock).
ErrorCode Sync(Hive& hive, int index)
{
    LeaveForeignBatch(hive);
    const std::string& path = HivePath(hive, index);
    std::uint64_t generation = 0;
    FileIdentity now;
    if (hive.lockFd < 0 && hive.everLoaded) {
        // A hive without a lock file (the machine's, beside which an
        // ordinary user cannot make one, or one nobody has written yet) is
        // looked for one again only when the hive itself changed: a writer
        // makes the lock file before it puts a new hive in place.
        now = Identify(path);
        if (now == hive.loaded && hive.generation == 0) return hive.badFile ? ERROR_BADDB : ERROR_SUCCESS;
        EnsureLockFile(hive, index, false);
        generation = ReadGeneration(hive);
    } else {
        EnsureLockFile(hive, index, false);
        generation = ReadGeneration(hive);
        now = Identify(path);
    }
    if (hive.everLoaded && now == hive.loaded && generation == hive.generation) { return hive.badFile ? ERROR_BADDB : ERROR_SUCCESS; }
    auto root = std::make_unique<Node>();
    bool bad = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return ERROR_CANTREAD;
    now = FileIdentity{};
    if (fd >= 0) {
        // The identity of the file actually read, which a writer may have
        // replaced since the check above.
        struct stat st {};
        std::string text;
        bool readError = ::fstat(fd, &st) != 0;
        char buffer[65536];
        while (!readError) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                readError = errno != EINTR;
                continue;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        if (readError) return ERROR_CANTREAD;
        now.exists = true;
        now.dev = st.st_dev;
        now.ino = st.st_ino;
        now.size = st.st_size;
        now.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        bad = !ParseHive(text, index, *root);
    }
    hive.root = bad ? std::make_unique<Node>() : std::move(root);
    hive.badFile = bad;
    hive.loaded = now;
    hive.generation = generation;
    hive.everLoaded = true;
    return bad ? ERROR_BADDB : ERROR_SUCCESS;
}

bool HiveWritable(Hive& hive, int index)
{
    const std::string& path = HivePath(hive, index);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // A hive file marked read-only stays unchanged even for the
        // superuser, whom access() would let through.
        if ((st.st_mode & 0222) == 0) return false;
        return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0;
    }
    std::string folder = FolderOf(path);
    // The nearest existing folder must be writable for the hive to be made.
    while (::access(folder.c_str(), F_OK) != 0 && folder != "/" && folder != ".") folder = FolderOf(folder);
    return ::access(folder.c_str(), W_OK) == 0;
}

// Writes the tree to the hive file (under the exclusive lock).
ErrorCode Save(Hive& hive, int index)
{
    if (hive.badFile) return ERROR_BADDB;
    const std::string& path = HivePath(hive, index);
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder)) return ERROR_CANTWRITE;
    std::string text = "REGEDIT4\n";
    for (const auto& [key, child] : hive.root->subkeys) { WriteNode(text, *child, std::string(hive.rootName) + "\\" + child->name); }
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);
    const bool ok = WriteAll(fd, text) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.data());
        return ERROR_CANTWRITE;
    }
    BumpGeneration(hive);
    if (::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        return ERROR_CANTWRITE;
    }
    hive.loaded = Identify(path);
    hive.everLoaded = true;
    return ERROR_SUCCESS;
}

bool IsRootObject(HKEY key) { return key == &gRootMachine || key == &gRootUser; }

bool ValidComponent(const std::string& part)
{
    for (const char c : part) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// The components of parent's path followed by those of subkey.
bool JoinPath(HKEY parent, const char* subkey, std::vector<std::string>& out)
{
    out = parent->path;
    if (!subkey) return true;
    for (auto& part : SplitPath(subkey)) {
        if (!ValidComponent(part)) return false;
        out.push_back(std::move(part));
    }
    return true;
}

// The node of an open key, or null when the key has been deleted.
Node* NodeOf(HKEY key)
{
    Hive& hive = gHives[key->hive];
    return FindNode(hive.root.get(), key->path, key->path.size());
}

Value* FindValue(Node* node, const char* name)
{
    const std::string n = name ? name : "";
    auto it = node->values.find(n);
    return it == node->values.end() ? nullptr : &it->second;
}

// Copies a value's data for the caller: with no buffer only its size; a
// buffer too small gets nothing and the size needed.
ErrorCode DeliverData(const Value& v, std::uint8_t* data, std::uint32_t* size)
{
    const auto needed = static_cast<std::uint32_t>(v.data.size());
    if (!size) return ERROR_SUCCESS;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, v.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Runs a read of an open key's node against the current file.
template <class Read> ErrorCode ReadKey(HKEY key, Read&& read)
{
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[key->hive];
    Sync(hive, key->hive);
    Node* node = NodeOf(key);
    if (!node) return ERROR_KEY_DELETED;
    return read(*node);
}

// Runs a change of one hive under the writers' lock: change(hive, changed)
// checks, changes the tree and sets changed; a change is saved at once, and
// a failed save drops it (the tree is read again at the next call).
template <class Change> ErrorCode ChangeHive(int index, Change&& change)
{
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[index];
    // Inside a write batch the batch holds the lock (a second flock on the
    // same file would be released with this call's end) and saves once.
    LeaveForeignBatch(hive);
    std::optional<HiveLock> lock;
    if (hive.batchDepth == 0) lock.emplace(hive, index);
    if (const ErrorCode e = Sync(hive, index); e != ERROR_SUCCESS) return e;
    bool changed = false;
    if (const ErrorCode e = change(hive, changed); e != ERROR_SUCCESS || !changed) return e;
    if (hive.batchDepth > 0) {
        hive.batchChanged = true;
        return ERROR_SUCCESS;
    }
    if (const ErrorCode e = Save(hive, index); e != ERROR_SUCCESS) {
        hive.everLoaded = false;
        return e;
    }
    return ERROR_SUCCESS;
}

}  // namespace

HKEY RegRootLocalMachine() { return &gRootMachine; }
HKEY RegRootCurrentUser() { return &gRootUser; }

namespace {

// Ends a hive's outermost batch: saves its changes and lets the lock go.
ErrorCode FinishBatch(Hive& hive, int index)
{
    ErrorCode result = ERROR_SUCCESS;
    if (hive.batchChanged) {
        result = Save(hive, index);
        // A failed save drops the batch's changes: the tree is read again.
        if (result != ERROR_SUCCESS) hive.everLoaded = false;
    }
    if (hive.batchLocked && hive.lockFd >= 0) ::flock(hive.lockFd, LOCK_UN);
    hive.batchDepth = 0;
    hive.batchChanged = false;
    hive.batchLocked = false;
    return result;
}

}  // namespace

ErrorCode RegBeginWriteBatch(HKEY root)
{
    if (!root || !IsRootObject(root)) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[root->hive];
    LeaveForeignBatch(hive);
    if (hive.batchDepth++ > 0) return ERROR_SUCCESS;
    hive.batchOwner = ::getpid();
    EnsureLockFile(hive, root->hive, true);
    if (hive.lockFd >= 0) {
        while (::flock(hive.lockFd, LOCK_EX) != 0 && errno == EINTR) {}
        hive.batchLocked = true;
    }
    return ERROR_SUCCESS;
}

ErrorCode RegEndWriteBatch(HKEY root)
{
    if (!root || !IsRootObject(root)) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[root->hive];
    LeaveForeignBatch(hive);
    if (hive.batchDepth == 0) return ERROR_INVALID_PARAMETER;
    if (--hive.batchDepth > 0) return ERROR_SUCCESS;
    hive.batchDepth = 1;
    return FinishBatch(hive, root->hive);
}

void RegSetHiveFile(HKEY root, const char* path)
{
    if (!IsRootObject(root)) return;
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[root->hive];
    // A batch open on the old file is finished there.
    if (hive.batchDepth > 0) FinishBatch(hive, root->hive);
    if (hive.lockFd >= 0) {
        ::close(hive.lockFd);
        hive.lockFd = -1;
    }
    hive.path = path ? path : "";
    hive.root = std::make_unique<Node>();
    hive.loaded = {};
    hive.everLoaded = false;
    hive.badFile = false;
}

ErrorCode RegOpenKeyEx(HKEY parent, const char* subkey, std::uint32_t, std::uint32_t access, HKEY* result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!parent) return ERROR_INVALID_HANDLE;
    std::vector<std::string> path;
    if (!JoinPath(parent, subkey, path)) return ERROR_FILE_NOT_FOUND;
    std::lock_guard guard(gMutex);
    Hive& hive = gHives[parent->hive];
    Sync(hive, parent->hive);
    if (!FindNode(hive.root.get(), path, path.size())) return ERROR_FILE_NOT_FOUND;
    if ((access & kWriteRights) && !HiveWritable(hive, parent->hive)) return ERROR_ACCESS_DENIED;
    *result = new RegKeyObject{parent->hive, std::move(path), access, false};
    return ERROR_SUCCESS;
}

ErrorCode RegCreateKeyEx(HKEY parent, const char* subkey, std::uint32_t, std::uint32_t access, HKEY* result, std::uint32_t* disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!parent) return ERROR_INVALID_HANDLE;
    std::vector<std::string> path;
    if (!JoinPath(parent, subkey, path)) return ERROR_INVALID_NAME;
    bool created = false;
    const ErrorCode e = ChangeHive(parent->hive, [&](Hive& hive, bool& changed) {
        if (!IsRootObject(parent) && !FindNode(hive.root.get(), parent->path, parent->path.size())) { return ERROR_KEY_DELETED; }
        const bool exists = FindNode(hive.root.get(), path, path.size()) != nullptr;
        if ((!exists || (access & kWriteRights)) && !HiveWritable(hive, parent->hive)) return ERROR_ACCESS_DENIED;
        if (!exists) MakeNode(hive.root.get(), path, &created);
        changed = created;
        return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return e;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new RegKeyObject{parent->hive, std::move(path), access, false};
    return ERROR_SUCCESS;
}

ErrorCode RegCloseKey(HKEY key)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (!IsRootObject(key)) delete key;
    return ERROR_SUCCESS;
}

ErrorCode RegQueryValueEx(HKEY key, const char* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, [&](Node& node) {
        const Value* v = FindValue(&node, name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        return DeliverData(*v, data, size);
    });
}

ErrorCode RegSetValueEx(HKEY key, const char* name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (size && !data) return ERROR_INVALID_PARAMETER;
    const std::string valueName = name ? name : "";
    if (valueName.find('\n') != std::string::npos || valueName.find('\r') != std::string::npos) { return ERROR_INVALID_PARAMETER; }
    if (!key->isRoot && !(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return ChangeHive(key->hive, [&](Hive& hive, bool& changed) {
        Node* node = NodeOf(key);
        if (!node) return ERROR_KEY_DELETED;
        // A value set to what it holds already changes nothing: the file
        // is not written again (a view saving its settings each time it
        // is activated).
        if (const Value* old = FindValue(node, valueName.c_str());
            old && old->type == type && old->data == std::vector<std::uint8_t>(data, data + size))
            return ERROR_SUCCESS;
        if (!HiveWritable(hive, key->hive)) return ERROR_ACCESS_DENIED;
        Value& v = node->values[valueName];
        v.name = valueName;
        v.type = type;
        v.data.assign(data, data + size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

ErrorCode RegDeleteValue(HKEY key, const char* name)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (!key->isRoot && !(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return ChangeHive(key->hive, [&](Hive& hive, bool& changed) {
        Node* node = NodeOf(key);
        if (!node) return ERROR_KEY_DELETED;
        auto it = node->values.find(name ? name : "");
        if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
        if (!HiveWritable(hive, key->hive)) return ERROR_ACCESS_DENIED;
        node->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

ErrorCode RegDeleteKey(HKEY parent, const char* subkey)
{
    if (!parent) return ERROR_INVALID_HANDLE;
    std::vector<std::string> path;
    if (!JoinPath(parent, subkey, path)) return ERROR_FILE_NOT_FOUND;
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a hive root cannot go
    return ChangeHive(parent->hive, [&](Hive& hive, bool& changed) {
        Node* above = FindNode(hive.root.get(), path, path.size() - 1);
        if (!above) return ERROR_FILE_NOT_FOUND;
        auto it = above->subkeys.find(path.back());
        if (it == above->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
        if (!HiveWritable(hive, parent->hive)) return ERROR_ACCESS_DENIED;
        above->subkeys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

ErrorCode RegEnumKeyEx(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameLength)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, [&](Node& node) {
        if (index >= node.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = node.subkeys.begin();
        std::advance(it, index);
        const std::string& text = it->second->name;
        if (text.size() + 1 > *nameLength) return ERROR_MORE_DATA;
        std::memcpy(name, text.c_str(), text.size() + 1);
        *nameLength = static_cast<std::uint32_t>(text.size());
        return ERROR_SUCCESS;
    });
}

ErrorCode RegEnumValue(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameLength, std::uint32_t* type, std::uint8_t* data,
                       std::uint32_t* dataSize)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (!name || !nameLength || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, [&](Node& node) {
        if (index >= node.values.size()) return ERROR_NO_MORE_ITEMS;
        auto it = node.values.begin();
        std::advance(it, index);
        const Value& v = it->second;
        if (v.name.size() + 1 > *nameLength) return ERROR_MORE_DATA;
        std::memcpy(name, v.name.c_str(), v.name.size() + 1);
        *nameLength = static_cast<std::uint32_t>(v.name.size());
        if (type) *type = v.type;
        return DeliverData(v, data, dataSize);
    });
}

ErrorCode RegReadValues(HKEY key, std::vector<RegValueCopy>& out)
{
    out.clear();
    if (!key) return ERROR_INVALID_HANDLE;
    return ReadKey(key, [&](Node& node) {
        out.reserve(node.values.size());
        for (const auto& entry : node.values) out.push_back({entry.second.name, entry.second.type, entry.second.data});
        return ERROR_SUCCESS;
    });
}

ErrorCode RegReadSubkeyNames(HKEY key, std::vector<std::string>& out)
{
    out.clear();
    if (!key) return ERROR_INVALID_HANDLE;
    return ReadKey(key, [&](Node& node) {
        out.reserve(node.subkeys.size());
        for (const auto& entry : node.subkeys) out.push_back(entry.second->name);
        return ERROR_SUCCESS;
    });
}

}  // namespace lwp
