// User-interface resource bundles: loading, checking, lookup and writing.
#include "platform/res/Resources.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lwp {
namespace {

// Reads the low byte first whatever the host's byte order, and needs no alignment: the bytes 34 12
// give 0x1234.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

// Reads in chunks until end of file, so the size need not be known beforehand. On a read error the
// result is false and the vector may hold part of the file.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ok;
}

// Allows a single path component only, so that joining it to a folder cannot lead elsewhere. An
// embedded zero is refused because it would cut the path short in system calls.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    // readlink adds no closing zero, so the string is built from the returned length.
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string BundleFileName(const std::string& moduleName) { return moduleName + ".lwres"; }

std::string FindBundleFile(const std::string& moduleName)
{
    if (!IsPlainFileName(moduleName)) return std::string();
    const std::string file = BundleFileName(moduleName);
    std::vector<std::string> folders;
    // The folder from the environment is searched before the program's own, so a bundle there
    // takes precedence. An empty variable counts as unset.
    if (const char* dir = std::getenv("LW_RESOURCE_DIR"); dir && *dir) folders.emplace_back(dir);
    if (std::string exe = ExecutableFolder(); !exe.empty()) folders.push_back(std::move(exe));
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + file;
        if (IsRegularFile(path)) return path;
    }
    return std::string();
}

std::unique_ptr<ResModule> LoadResourceModuleBytes(std::vector<unsigned char> bytes)
{
    const uint64_t size = bytes.size();
    // The header must be complete before its fields are read, and offsets are 32 bits wide, which
    // caps the size of a bundle.
    if (size < kBundleHeaderSize || size > UINT32_MAX) return nullptr;
    const unsigned char* p = bytes.data();
    if (std::memcmp(p, kBundleMagic, 4) != 0 || Get16(p + 4) != kBundleVersion) return nullptr;
    const uint64_t count = Get32(p + 8);
    // Computed in 64 bits so that a huge count cannot wrap. The check below comes before the
    // reserve, so memory is only set aside for a directory that really fits in the bytes.
    const uint64_t directoryEnd = kBundleHeaderSize + count * kBundleEntrySize;
    if (directoryEnd > size) return nullptr;

    auto module = std::unique_ptr<ResModule>(new ResModule());
    module->entries_.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = p + kBundleHeaderSize + i * kBundleEntrySize;
        ResourceEntry entry{Get32(e), Get32(e + 4), Get32(e + 8), Get32(e + 12)};
        // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 ends at 0x100000010, while a 32-bit
        // sum would wrap to 0x10 and pass the check.
        const uint64_t end = static_cast<uint64_t>(entry.offset) + entry.length;
        if (entry.offset < directoryEnd || end > size) return nullptr;
        module->entries_.push_back(entry);
    }
    module->bytes_ = std::move(bytes);
    module->loaded_.reserve(module->entries_.size());
    // Built after the move, from the module's own bytes, and in step with entries_: LoadResource
    // uses one index for both. The data pointers hold only while bytes_ stays unchanged.
    for (const ResourceEntry& entry : module->entries_) {
        module->loaded_.push_back(LoadedResource{module->bytes_.data() + entry.offset, entry.length});
    }
    return module;
}

std::unique_ptr<ResModule> LoadResourceModuleFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (path.empty() || !ReadWholeFile(path, bytes)) return nullptr;
    std::unique_ptr<ResModule> module = LoadResourceModuleBytes(std::move(bytes));
    if (module) module->path_ = path;
    return module;
}

std::unique_ptr<ResModule> LoadResourceModule(const std::string& moduleName)
{
    const std::string path = FindBundleFile(moduleName);
    return path.empty() ? nullptr : LoadResourceModuleFile(path);
}

ResourceHandle FindResource(ModuleHandle module, uint32_t id, uint32_t type)
{
    if (!module) return nullptr;
    // A linear search, so the first of several entries with the same type and id wins. The handle
    // is the address of the entry within the module.
    for (const ResourceEntry& entry : module->GetEntries()) {
        if (entry.type == type && entry.id == id) return &entry;
    }
    return nullptr;
}

ResourceData LoadResource(ModuleHandle module, ResourceHandle resource)
{
    if (!module || !resource) return nullptr;
    const std::vector<ResourceEntry>& entries = module->entries_;
    // Handles are plain entry pointers, so one from another module is recognised by falling
    // outside this array. Inside it, the distance from the start is the index.
    if (entries.empty() || resource < entries.data() || resource >= entries.data() + entries.size()) {
        return nullptr;  // not an entry of this module
    }
    return &module->loaded_[static_cast<size_t>(resource - entries.data())];
}

const unsigned char* LockResource(ResourceData data) { return data ? data->data : nullptr; }

uint32_t SizeofResource(ModuleHandle module, ResourceHandle resource)
{
    ResourceData data = LoadResource(module, resource);
    // The result is 0 both for a resource that is not found and for an empty one.
    return data ? data->length : 0;
}

int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Set before the lookup, so an unknown id leaves an empty string rather than old contents.
    buffer[0] = '\0';
    ResourceHandle found = FindResource(module, id, kResTypeString);
    ResourceData data = LoadResource(module, found);
    if (!data) return 0;
    // One byte is kept for the closing zero: "hello" into a buffer of 4 gives "hel" and returns 3.
    // The stored string needs no zero of its own.
    const int count = data->length < static_cast<uint32_t>(size - 1) ? static_cast<int>(data->length) : size - 1;
    std::memcpy(buffer, data->data, static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

std::vector<unsigned char> BuildBundle(const std::vector<BundleItem>& items)
{
    uint64_t total = kBundleHeaderSize + items.size() * kBundleEntrySize;
    for (const BundleItem& item : items) total += item.data.size();
    std::vector<unsigned char> out;
    out.reserve(total);
    for (char c : kBundleMagic) out.push_back(static_cast<unsigned char>(c));
    Put16(out, kBundleVersion);
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(items.size()));
    Put32(out, 0);
    // Data blocks follow the directory without gaps, in item order. Items of 10 and 5 bytes put
    // the second block 10 bytes after the first, so the final loop must keep the same order.
    uint64_t offset = kBundleHeaderSize + items.size() * kBundleEntrySize;
    for (const BundleItem& item : items) {
        Put32(out, item.type);
        Put32(out, item.id);
        Put32(out, static_cast<uint32_t>(offset));
        Put32(out, static_cast<uint32_t>(item.data.size()));
        offset += item.data.size();
    }
    for (const BundleItem& item : items) out.insert(out.end(), item.data.begin(), item.data.end());
    return out;
}

bool WriteBundle(const std::string& path, const std::vector<BundleItem>& items)
{
    uint64_t total = kBundleHeaderSize + items.size() * kBundleEntrySize;
    for (const BundleItem& item : items) total += item.data.size();
    // Checked before building, because BuildBundle narrows counts, offsets and lengths to 32 bits
    // without a check.
    if (path.empty() || total > UINT32_MAX) return false;
    const std::vector<unsigned char> bytes = BuildBundle(items);

    // The temporary file lies beside the target, so the rename stays within one file system and
    // replaces the target in one step; a reader sees the old bundle or the new one.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner alone; this lets other users read the bundle.
    if (ok && ::fchmod(fd, 0644) != 0) ok = false;
    // The data is flushed before the rename, so that after a crash the final name does not refer
    // to contents that never reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Runs whether or not the writes succeeded, so the descriptor is released, and an error
    // reported only at close still counts as a failure.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace lwp
