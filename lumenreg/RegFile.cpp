/*
 * Writes a branch of the registry as REGEDIT4 text and reads such text back line by line. Writing
 * goes depth first through WriteKeyBranch into a RegFileOutput, whose temporary file takes the
 * target's name only at Commit. Loading and checking share ReadRegFile, which parses each line
 * against the key last seen; a check returns at the first key and writes nothing to the registry.
 * A load whose first key differs from the product sets a remapping, which then also redirects
 * later writes.
 */
#include "RegFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "RegistryEntry.h"
#include "platform/registry/RegText.h"
#include "RegistryFilter.h"

namespace {

struct RemapPair {
    RegistryEntry fileEntry;
    RegistryEntry productEntry;
};

std::optional<RemapPair>& Remapping()
{
    static std::optional<RemapPair> pair;
    return pair;
}

void Remap(RegistryEntry& entry)
{
    const auto& pair = Remapping();
    if (!pair) return;
    entry.companyPath = pair->productEntry.companyPath;
    entry.product = pair->productEntry.product;
    entry.version = pair->productEntry.version;
}

// One line without its line end; false at the end of the file.
bool ReadLine(std::FILE* stream, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::getc(stream)) != EOF) {
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    // An empty line still counts as a line. Only an end of file with nothing read before it stops
    // the reading, so a last line without a line end is not lost.
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Enumerates the names of a key's values or subkeys, asking again with the
// size needed for names longer than the first buffer.
template <typename Enum> lwp::ErrorCode EnumName(Enum enumerate, std::uint32_t index, std::string& name)
{
    std::vector<char> buffer(257);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    lwp::ErrorCode error = enumerate(index, buffer.data(), &length);
    if (error == lwp::ERROR_MORE_DATA) {
        buffer.resize(static_cast<std::size_t>(length) + 1);
        // The first call replaced length with the size needed, so it is set back to the buffer's
        // full room.
        length = static_cast<std::uint32_t>(buffer.size());
        error = enumerate(index, buffer.data(), &length);
    }
    if (error == lwp::ERROR_SUCCESS) name.assign(buffer.data(), std::min<std::size_t>(length, buffer.size()));
    return error;
}

// Writes a key line, the key's values and its subkeys, depth first.
int WriteKeyBranch(RegFileOutput& out, const RegistryEntry& key)
{
    std::string line;
    if (const int rc = FormatFileText(key, line); rc != LWX_OK) return rc;
    if (!out.Put("\n" + line + "\n")) return LWX_ERR_FILE_IO;

    lwp::HKEY root = RootHandle(key.rootIndex);
    if (!root) return LWX_ERR_KEY_NOT_FOUND;
    lwp::HKEY handle = nullptr;
    lwp::ErrorCode error = lwp::RegOpenKeyEx(root, key.FullKeyPath().c_str(), 0, lwp::KEY_READ, &handle);
    if (error != lwp::ERROR_SUCCESS) return MapRegistryError(error, false);

    int rc = LWX_OK;
    for (std::uint32_t index = 0;; ++index) {
        std::string name;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        error = EnumName([&](std::uint32_t i, char* buffer,
                             std::uint32_t* length) { return lwp::RegEnumValue(handle, i, buffer, length, &type, nullptr, &size); },
                         index, name);
        if (error == lwp::ERROR_NO_MORE_ITEMS) break;
        RegistryEntry value = key;
        value.valueName = name;
        if (error == lwp::ERROR_SUCCESS) {
            value.data.resize(size);
            error = lwp::RegQueryValueEx(handle, name.c_str(), &type, value.data.empty() ? nullptr : value.data.data(), &size);
            // The value may have grown since its size was read; size now holds the new need, and
            // one more try is made.
            if (error == lwp::ERROR_MORE_DATA) {
                value.data.resize(size);
                error = lwp::RegQueryValueEx(handle, name.c_str(), &type, value.data.data(), &size);
            }
        }
        if (error != lwp::ERROR_SUCCESS) {
            // The error is kept in rc instead of returned at once, so that the handle is closed
            // below. The subkey loop does not start either, since it needs LWX_OK.
            rc = MapRegistryError(error, true);
            break;
        }
        value.data.resize(size);
        value.kind = RegTypeToKind(type);
        // A value without a usable text form is left out and the branch goes on; only a failed
        // write stops it.
        if (FormatFileText(value, line) == LWX_OK && !line.empty() && !out.Put(line + "\n")) {
            rc = LWX_ERR_FILE_IO;
            break;
        }
    }
    for (std::uint32_t index = 0; rc == LWX_OK; ++index) {
        std::string name;
        error = EnumName([&](std::uint32_t i, char* buffer, std::uint32_t* length) { return lwp::RegEnumKeyEx(handle, i, buffer, length); },
                         index, name);
        if (error == lwp::ERROR_NO_MORE_ITEMS) break;
        if (error != lwp::ERROR_SUCCESS) {
            rc = MapRegistryError(error, false);
            break;
        }
        RegistryEntry child = key;
        // With subkey A and name B the child is A\B; with an empty subkey it is just B.
        child.subkey = key.subkey.empty() ? name : key.subkey + "\\" + name;
        rc = WriteKeyBranch(out, child);
    }
    lwp::RegCloseKey(handle);
    return rc;
}

int ReadRegFile(const char* fileName, bool checkMode)
{
    if (!fileName || !*fileName) return LWX_ERR_FILE_IO;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(fileName, "r"), &std::fclose);
    if (!stream) return LWX_ERR_FILE_IO;

    RegistryEntry current;
    bool haveKey = false;
    bool firstKeySeen = false;
    // A file without a single line is no registry file.
    int result = LWX_ERR_BAD_FORMAT;
    // Gives the parser an entry that already carries the path of the current key, since a value
    // line names no key of its own.
    const auto freshEntry = [&] {
        RegistryEntry e;
        if (haveKey) {
            e.rootIndex = current.rootIndex;
            e.companyPath = current.companyPath;
            e.product = current.product;
            e.version = current.version;
            e.subkey = current.subkey;
            e.valueName = current.valueName;
        }
        return e;
    };

    std::string line;
    std::string next;
    while (ReadLine(stream.get(), line)) {
        RegistryEntry entry = freshEntry();
        int rc = ParseFileLine(entry, line);
        while (rc == kParseContinues) {
            // A value that the file ends in the middle of is not written.
            if (!ReadLine(stream.get(), next)) {
                rc = LWX_ERR_BAD_FORMAT;
                break;
            }
            lwp::regtext::JoinContinued(line, next);
            // The joined line is parsed again from its start, into a new entry so that nothing of
            // the unfinished parse remains.
            entry = freshEntry();
            rc = ParseFileLine(entry, line);
        }
        if (rc == kParseBadKey) {
            // A damaged key line ends the key before it: its values are not
            // written into that key.
            haveKey = false;
            rc = LWX_ERR_BAD_FORMAT;
        }
        if (rc == LWX_OK && entry.kind == LWX_KIND_KEY) {
            if (!firstKeySeen) {
                firstKeySeen = true;
                const int comparison = CompareWithProduct(entry, ProductEntry());
                if (checkMode) return comparison;
                if (comparison != LWX_OK) Remapping() = RemapPair{entry, ProductEntry()};
            }
            // Saved before Remap, so current keeps the path as the file has it; each value that
            // follows inherits that path and is remapped by itself.
            current = entry;
            haveKey = true;
        } else if (rc == LWX_OK && !haveKey) {
            // A value before any key line belongs to no key.
            rc = LWX_ERR_KEY_NOT_FOUND;
        }
        if (!checkMode && rc == LWX_OK) {
            Remap(entry);
            const RegistryFilter* filter = InstalledRegistryFilter();
            if (!filter || filter->Accepts(entry)) rc = WriteToRegistry(entry);
        }
        result = rc;
    }
    // getc answers EOF for a read error as well, so this tells a broken read from the real end of
    // the file.
    if (std::ferror(stream.get())) result = LWX_ERR_FILE_IO;
    return result;
}

}  // namespace

RegFileOutput::~RegFileOutput()
{
    // After a successful Commit both members are cleared and nothing happens here. Otherwise the
    // unfinished file is removed and the target stays as it was.
    if (stream_) std::fclose(stream_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool RegFileOutput::Open(const char* fileName)
{
    if (!fileName || !*fileName || stream_) return false;
    target_ = fileName;
    // The temporary file shares the target's folder, so that the rename in Commit stays within one
    // file system and can replace the target in one step.
    std::string pattern = target_ + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    // mkstemp has put the real name into pattern. It is kept before fdopen is tried, so that the
    // destructor removes the file if that fails.
    temp_ = pattern;
    // A new file gets the permissions that creating it would have given.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_ = ::fdopen(fd, "w");
    if (!stream_) {
        ::close(fd);
        return false;
    }
    return true;
}

bool RegFileOutput::Put(const std::string& text)
{
    if (!stream_) return false;
    std::fwrite(text.data(), 1, text.size(), stream_);
    return !std::ferror(stream_);
}

int RegFileOutput::Commit()
{
    if (!stream_) return LWX_ERR_FILE_IO;
    // Buffered text may fail only now, for instance on a full disk. It is flushed and synced
    // before the rename, so that the target is not replaced by a file whose data was not written.
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed || std::rename(temp_.c_str(), target_.c_str()) != 0) return LWX_ERR_FILE_IO;
    temp_.clear();
    return LWX_OK;
}

int WriteRegFile(const char* fileName, const char* keyPath, bool underProduct, int rootIndex)
{
    RegFileOutput out;
    if (!out.Open(fileName)) return LWX_ERR_FILE_IO;
    if (!out.Put("REGEDIT4\n")) return LWX_ERR_FILE_IO;

    RegistryEntry top;
    ParseKeyPath(top, keyPath, underProduct, rootIndex);
    top.kind = LWX_KIND_KEY;
    Remap(top);
    const RegistryFilter* filter = InstalledRegistryFilter();
    // A refused top key is no failure: the file is put in place with its REGEDIT4 line alone.
    if (filter && !filter->Accepts(top)) return out.Commit();
    if (const int rc = WriteKeyBranch(out, top); rc != LWX_OK) return rc;
    return out.Commit();
}

int LoadRegFile(const char* fileName) { return ReadRegFile(fileName, false); }

int CheckRegFile(const char* fileName) { return ReadRegFile(fileName, true); }

bool HasRegistryRemapping() { return Remapping().has_value(); }

void ClearRegistryRemapping() { Remapping().reset(); }
