// The output file of a writer: written to a temporary file in the target's
// folder, which becomes the target only when the whole file is written, so
// that a failed export leaves nothing behind and never a half-written file.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace filtercore {

namespace {
// Bytes gathered before a write to the descriptor; a single piece this long or longer goes
// straight through in Write.
constexpr std::size_t kBufferSize = 30000;
}  // namespace

// A file that was never committed is removed here. After a commit the descriptor is -1 and the
// temporary name is empty, so nothing happens.
OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& target)
{
    Abandon();
    target_ = target;
    const std::filesystem::path path(target);
    // The temporary file must share the target's folder because rename cannot cross file systems.
    // A bare "out.tex" has an empty parent path, so its pattern becomes "./.out.tex.XXXXXX".
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    std::string pattern = folder + "/." + path.filename().string() + ".XXXXXX";
    // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return false;
    temp_ = name.data();
    // The new file gets the permissions an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file readable by its owner alone. An existing target hands on its mode;
    // otherwise a mask of 022 gives 0644.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
    else ::fchmod(fd_, 0666 & ~mask);
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    written_ = 0;
    failed_ = false;
    return true;
}

// Writes out the whole buffer, continuing after short writes and interrupted calls. written_ grows
// only together with the clearing of the buffer, so Tell gives the same position before and after.
bool OutputFile::Flush()
{
    if (fd_ < 0 || failed_) return false;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
    return true;
}

bool OutputFile::Write(const char* bytes, std::size_t n)
{
    if (fd_ < 0 || failed_) return false;
    // Earlier bytes leave first, which keeps the output in order: with 29000 buffered, 2000 more
    // cause a flush before they are added.
    if (buffer_.size() + n > kBufferSize && !Flush()) return false;
    // The buffer is empty at this point, since any earlier byte plus n would have passed the limit
    // above, so assign loses nothing.
    if (n >= kBufferSize) {
        buffer_.assign(bytes, n);
        return Flush();
    }
    buffer_.append(bytes, n);
    return true;
}

// Overwrites bytes already output. The flush puts them in the file first, and pwrite leaves the
// file position alone, so later writes still append. written_ is not advanced, so the range must
// lie before Tell().
bool OutputFile::WriteAt(std::int64_t offset, std::string_view bytes)
{
    if (!Flush()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputFile::Commit()
{
    if (fd_ < 0) return false;
    bool ok = Flush() && ::fsync(fd_) == 0;
    // close stands first so that it runs even after a failed flush or sync.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    // With the name cleared, a later Abandon or the destructor has nothing left to unlink.
    temp_.clear();
    return ok;
}

bool OutputFile::CommitInserting(std::int64_t offset, std::string_view text)
{
    if (fd_ < 0) return false;
    if (text.empty()) return Commit();
    if (!Flush()) {
        Abandon();
        return false;
    }
    // After the flush this is the length of the temporary file, which bounds the copying below.
    const std::int64_t total = written_;
    std::string pattern = temp_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Abandon();
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    auto writeAll = [&](const char* bytes, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t k = ::write(fd, bytes + done, n - done);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return false;
            done += static_cast<std::size_t>(k);
        }
        return true;
    };
    // Copies the bytes from one offset up to another by pread, independent of the descriptor's
    // position. Reaching the end of the file early counts as failure.
    auto copy = [&](std::int64_t from, std::int64_t to) {
        std::vector<char> chunk(1 << 16);
        while (from < to) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(to - from, static_cast<std::int64_t>(chunk.size())));
            const ssize_t k = ::pread(fd_, chunk.data(), want, static_cast<off_t>(from));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0 || !writeAll(chunk.data(), static_cast<std::size_t>(k))) return false;
            from += k;
        }
        return true;
    };
    // With 500 bytes, offset 100 and 40 bytes of text, this writes 0 to 100, the text, then 100 to
    // 500, 540 in all. An offset past the end appends the text.
    bool ok = copy(0, std::min(offset, total)) && writeAll(text.data(), text.size()) && copy(std::min(offset, total), total) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(name.data(), target_.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    // The second file is already renamed or removed, so this only closes and deletes the first
    // one.
    Abandon();
    return ok;
}

// Can be called repeatedly: the descriptor and name are reset as they are released. failed_ and
// written_ keep their values until the next successful Open.
void OutputFile::Abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    buffer_.clear();
}
}  // namespace filtercore
