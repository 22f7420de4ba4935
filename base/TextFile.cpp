// TextFile: buffered reading and writing over one platform file handle.
#include "TextFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ByteBuffer.h"
#include "DateStamp.h"
#include "platform/fs/FileSystem.h"

// ---------------------------------------------------------------------------
// URL handler

namespace {

// Both callbacks are process-wide: each TextFile for a URL goes through whichever pair was set
// last. Whether a handler counts as installed is judged by gFetch alone; Release checks gRelease
// for itself.
UrlFileHandler::FetchCallback gFetch = nullptr;
UrlFileHandler::ReleaseCallback gRelease = nullptr;

// The first "\n" or "\r" in [p, end), or null.
const char* FindLineBreak(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i hitsA = _mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr));
        const __m128i hitsB = _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr));
        // Bit i of the joined mask stands for byte p[i], so the lowest set bit is the earliest
        // break. A first hit at byte 2 of the second block becomes bit 18, and p + 18 is returned.
        // The test for zero has to come first, because __builtin_ctz is undefined for 0.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hitsA)) | (static_cast<unsigned>(_mm_movemask_epi8(hitsB)) << 16);
        if (mask) return p + __builtin_ctz(mask);
        p += 32;
    }
    if (end - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr)));
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    // Takes the tail of fewer than 16 bytes that the vector steps leave, or the whole range when
    // SSE2 is not available. The vector loads never reach past end, since each is guarded by the
    // remaining count.
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r') return p;
    }
    return nullptr;
}

// Appends bytes to a string whose real length is tracked by the caller,
// growing the capacity by doubling so that a line spread over many buffer
// windows is not copied again for every window.
void AppendPiece(TextString& target, const char* bytes, int count)
{
    if (count <= 0) return;
    const int length = target.GetLength();
    const long long needed = static_cast<long long>(length) + count;
    if (needed > target.GetCapacity()) {
        // With a capacity of 100, a length of 90 and 20 new bytes, needed is 110 and the request
        // becomes 200. When needed is more than double the capacity, needed itself is taken. Near
        // the int limit doubling is given up and just the needed size is requested.
        long long grown = std::max<long long>(needed, 2LL * target.GetCapacity());
        if (grown > INT_MAX - 1) grown = needed;
        target.GetBuffer(static_cast<int>(grown));
    }
    target.AppendBytes(count, bytes);
}

}  // namespace

void UrlFileHandler::SetCallbacks(FetchCallback fetch, ReleaseCallback release)
{
    gFetch = fetch;
    gRelease = release;
}

bool UrlFileHandler::IsInstalled() { return gFetch != nullptr; }

bool UrlFileHandler::Fetch(const FileSpec& url, char* path)
{
    if (!gFetch || !path) return false;
    // Emptying the path first means a callback that writes nothing leaves an empty text. The zero
    // stored in the last element afterwards ends the path even if the callback filled all 260
    // characters.
    path[0] = 0;
    const bool ok = gFetch(url, path);
    path[kPathCapacity - 1] = 0;
    return ok;
}

void UrlFileHandler::Release(const FileSpec& url)
{
    if (gRelease) gRelease(url);
}

// ---------------------------------------------------------------------------
// Opening and closing

TextFile::TextFile(const FileSpec& spec, std::uint32_t mode, int bufferSize)
{
    // Each early return below leaves handle_ null, which is what the other methods test to answer
    // that the file is not open. The members describing the file are set together, after the last
    // check that can reject it.
    isUrl_ = spec.IsUrl();
    std::string path;
    if (isUrl_) {
        char local[UrlFileHandler::kPathCapacity] = {};
        if (!UrlFileHandler::IsInstalled() || !UrlFileHandler::Fetch(spec, local)) return;
        path = local;
    } else {
        path = spec.GetText().str();
    }

    std::uint32_t access = 0;
    // Writing asks for read access too, because Fill loads windows through the same handle in
    // files opened for writing.
    if (mode & kModeRead) access = lwp::GENERIC_READ;
    if (mode & kModeWrite) access = lwp::GENERIC_READ | lwp::GENERIC_WRITE;
    // Without read or write access the file would be of no use (and
    // creating it a side effect nobody asked for).
    if (access == 0) return;
    // Without create or append the file must already exist, even for writing. If both bits are
    // given, create wins: the file is emptied, and the append step further down then positions at
    // 0.
    std::uint32_t disposition = lwp::OPEN_EXISTING;
    if (mode & kModeCreate) disposition = lwp::CREATE_ALWAYS;
    else if (mode & kModeAppend) disposition = lwp::OPEN_ALWAYS;

    lwp::FileHandle handle = lwp::CreateFile(path, access, lwp::FILE_SHARE_READ, disposition, lwp::FILE_ATTRIBUTE_NORMAL);
    if (!handle) return;
    const std::int64_t size = lwp::GetFileSize(handle);
    if (size < 0 || size > INT32_MAX) {
        // Offsets are 32-bit: a larger file cannot be addressed.
        lwp::CloseHandle(handle);
        return;
    }

    spec_ = std::make_unique<FileSpec>(spec);
    length_ = static_cast<std::int32_t>(size);
    mode_ = mode;
    handle_ = handle;
    handlePosition_ = 0;
    // The requested size can only raise the default: 1000 still gives 4096 bytes, while 65536 is
    // taken as it is.
    if (bufferSize > bufferSize_) bufferSize_ = bufferSize;
    buffer_ = std::make_unique<char[]>(static_cast<size_t>(bufferSize_));
    // Appending starts with an empty window placed at the end of the file, so the first buffered
    // write lands behind the existing content.
    if (mode & kModeAppend) {
        handlePosition_ = lwp::SetFilePointer(handle_, 0, lwp::FILE_END);
        if (handlePosition_ >= 0) windowStart_ = length_;
    }
}

TextFile::~TextFile()
{
    // The order matters: the flush needs both buffer and handle, and the release callback must
    // come after the handle is closed. spec_ exists only after a successful open, so it also tells
    // whether there is a URL to release.
    if (IsWritable() && buffer_ && dirty_) Flush(false);
    buffer_.reset();
    CloseHandle();
    if (isUrl_ && spec_ && UrlFileHandler::IsInstalled()) UrlFileHandler::Release(*spec_);
}

void TextFile::CloseHandle()
{
    if (handle_) lwp::CloseHandle(handle_);
    handle_ = nullptr;
}

bool TextFile::CloseAndDelete()
{
    if (!handle_) return false;
    // The handle is closed before the file is deleted, and buffered bytes are dropped instead of
    // written. Clearing handle_ also keeps the destructor from flushing later.
    CloseHandle();
    buffer_.reset();
    dirty_ = false;
    windowStart_ = bufferPosition_ = bufferFill_ = 0;
    length_ = 0;
    return spec_ && lwp::DeleteFile(spec_->GetText().str());
}

// ---------------------------------------------------------------------------
// State

bool TextFile::IsOpen() const { return handle_ && (mode_ & (kModeRead | kModeWrite)); }

bool TextFile::IsWritable() const { return handle_ && (mode_ & kModeWrite); }

// The length includes bytes that are still in the buffer, since WriteBuffered raises length_
// before anything reaches the file.
std::int32_t TextFile::GetLength() const { return handle_ ? length_ : 0; }

// The current position is the file offset of the buffer's first byte plus the index inside the
// buffer. With windowStart_ 4096 and bufferPosition_ 10 it is 4106.
std::int32_t TextFile::Tell() const { return handle_ ? windowStart_ + bufferPosition_ : -1; }

bool TextFile::IsAtEnd() const { return IsOpen() && windowStart_ + bufferPosition_ == length_; }

std::int32_t TextFile::GetTime() const
{
    if (!handle_) return -1;
    lwp::FILETIME lastWrite;
    if (!lwp::GetFileTime(handle_, nullptr, nullptr, &lastWrite)) return -1;
    return DateStamp::FromFileTime(lastWrite).GetValue();
}

// ---------------------------------------------------------------------------
// Buffer

bool TextFile::SeekHandle(std::int64_t offset)
{
    if (!handle_ || offset < 0 || offset > INT32_MAX) return false;
    // Sequential refills and flushes usually end here without a system call. An unknown position
    // is -1 and never equals a valid offset, so after a failed transfer the handle is really
    // repositioned.
    if (offset == handlePosition_) return true;
    const std::int64_t at = lwp::SetFilePointer(handle_, offset, lwp::FILE_BEGIN);
    handlePosition_ = at;
    return at >= 0 && at == offset;
}

bool TextFile::ReadHandle(void* destination, std::uint32_t n, std::uint32_t& got)
{
    got = 0;
    const bool ok = lwp::ReadFile(handle_, destination, n, &got);
    handlePosition_ = (ok && handlePosition_ >= 0) ? handlePosition_ + got : -1;
    return ok;
}

bool TextFile::WriteHandle(const void* bytes, std::uint32_t n, std::uint32_t& written)
{
    written = 0;
    const bool ok = lwp::WriteFile(handle_, bytes, n, &written);
    handlePosition_ = (ok && handlePosition_ >= 0) ? handlePosition_ + written : -1;
    return ok;
}

void TextFile::Fill()
{
    // The callers refill when bufferPosition_ has reached bufferFill_, so a partial flush covers
    // the whole window here. After a successful flush bufferPosition_ is 0 and the addition below
    // changes nothing; after a failed one it carries the position forward.
    if (IsWritable() && dirty_) Flush(true);
    dirty_ = false;  // what a failed flush could not write is lost either way
    // The window moves to the current position whatever happens, so a
    // failed refill leaves the position where it was and the window empty.
    windowStart_ += bufferPosition_;
    bufferPosition_ = 0;
    bufferFill_ = 0;
    if (!SeekHandle(windowStart_)) return;
    std::uint32_t got = 0;
    if (!ReadHandle(buffer_.get(), static_cast<std::uint32_t>(bufferSize_), got)) return;
    bufferFill_ = static_cast<std::int32_t>(std::min<std::uint32_t>(got, static_cast<std::uint32_t>(bufferSize_)));
}

// Writes the window back if it is dirty, then starts an empty one behind the bytes covered. A
// partial flush covers the bytes before the current position and so keeps that position; a full
// one covers all buffered bytes and may move the position forward, so the caller must set it anew.
// On an error the window stays dirty and in place.
int TextFile::Flush(bool partial)
{
    if (!buffer_ || bufferFill_ == 0) return kOk;
    if (partial ? bufferPosition_ == 0 : !dirty_) return kOk;
    const std::int32_t n = partial ? bufferPosition_ : bufferFill_;
    if (dirty_) {
        if (!SeekHandle(windowStart_)) return kSeekFailed;
        std::uint32_t written = 0;
        if (!WriteHandle(buffer_.get(), static_cast<std::uint32_t>(n), written)) return kWriteFailed;
        if (written < static_cast<std::uint32_t>(n)) return kShortWrite;
    }
    windowStart_ += n;
    bufferPosition_ = 0;
    bufferFill_ = 0;
    dirty_ = false;
    return kOk;
}

int TextFile::WriteBuffered(const char* bytes, int length)
{
    if (!IsWritable()) return kWriteFailed;
    if (length <= 0) return kOk;
    // Offsets must fit 32 bits. This check also keeps the int sum in the next test from
    // overflowing, because windowStart_ is not negative.
    if (static_cast<std::int64_t>(windowStart_) + bufferPosition_ + length > INT32_MAX) return kWriteFailed;
    // With 4096 bytes of buffer, position 4000 and 200 new bytes, the first 4000 are flushed and
    // the new ones start the next window. Buffered bytes behind the position may be dropped by
    // this partial flush, because the new bytes reach past the end of the buffer and overwrite
    // them all.
    if (bufferPosition_ + length > bufferSize_) {
        const int code = Flush(true);
        if (code != kOk) return code;
    }
    if (length > bufferSize_) {
        // Too large for the buffer: straight to the file.
        const std::int64_t at = static_cast<std::int64_t>(windowStart_) + bufferPosition_;
        if (!SeekHandle(at)) return kSeekFailed;
        std::uint32_t written = 0;
        const bool ok = WriteHandle(bytes, static_cast<std::uint32_t>(length), written);
        windowStart_ = static_cast<std::int32_t>(at + written);
        bufferPosition_ = 0;
        bufferFill_ = 0;
        if (windowStart_ > length_) length_ = windowStart_;
        if (!ok) return kWriteFailed;
        return written < static_cast<std::uint32_t>(length) ? kShortWrite : kOk;
    }
    std::memcpy(buffer_.get() + bufferPosition_, bytes, static_cast<size_t>(length));
    bufferPosition_ += length;
    // Overwriting inside the window leaves bufferFill_ alone; only a write past it extends the
    // valid bytes and perhaps the file length. This keeps bufferPosition_ from ever exceeding
    // bufferFill_.
    if (bufferPosition_ > bufferFill_) {
        bufferFill_ = bufferPosition_;
        if (windowStart_ + bufferFill_ > length_) length_ = windowStart_ + bufferFill_;
    }
    dirty_ = true;
    return kOk;
}

// ---------------------------------------------------------------------------
// Reading

int TextFile::Read(void* destination, int n, int& count)
{
    count = 0;
    if (!IsOpen()) return kNotOpenForRead;
    char* out = static_cast<char*>(destination);
    while (count < n) {
        if (bufferPosition_ >= bufferFill_) {
            Fill();
            // An empty window after Fill means end of file or a failed read; both end the loop.
            // Bytes gathered before that are still reported with kOk, so a short count is the sign
            // of a partial result.
            if (bufferFill_ == 0) break;
        }
        const int take = std::min(bufferFill_ - bufferPosition_, n - count);
        std::memcpy(out + count, buffer_.get() + bufferPosition_, static_cast<size_t>(take));
        bufferPosition_ += take;
        count += take;
    }
    return count > 0 ? kOk : kEndOfFile;
}

int TextFile::ReadAppend(TextString& target, int n, int& count)
{
    count = 0;
    // The target is emptied first, so despite the name it ends up holding just the bytes of this
    // call.
    target.Empty();
    if (!IsOpen()) return kNotOpenForRead;
    while (count < n) {
        if (bufferPosition_ >= bufferFill_) {
            Fill();
            if (bufferFill_ == 0) break;
        }
        const int take = std::min(bufferFill_ - bufferPosition_, n - count);
        AppendPiece(target, buffer_.get() + bufferPosition_, take);
        bufferPosition_ += take;
        count += take;
    }
    return count > 0 ? kOk : kEndOfFile;
}

int TextFile::ReadLine(TextString& line)
{
    line.ReleaseBuffer(0);
    if (!IsOpen()) return kNotOpenForRead;
    for (;;) {
        if (bufferPosition_ >= bufferFill_) {
            Fill();
            // A last line without an ending is returned with kOk; the call after it finds nothing
            // and answers kEndOfFile.
            if (bufferFill_ == 0) return line.IsEmpty() ? kEndOfFile : kOk;
        }
        const char* start = buffer_.get() + bufferPosition_;
        const char* end = buffer_.get() + bufferFill_;
        const char* hit = FindLineBreak(start, end);
        if (!hit) {
            // No ending in this window: keep the piece and go on in the next.
            AppendPiece(line, start, static_cast<int>(end - start));
            bufferPosition_ = bufferFill_;
            continue;
        }
        const int take = static_cast<int>(hit - start) + 1;
        AppendPiece(line, start, take);
        bufferPosition_ += take;
        // *hit has to be read before Fill, which replaces the buffer hit points into. If "\r" is
        // the last byte of the window, the next window is loaded to see whether "\n" follows, so
        // that a split "\r\n" stays one ending. At the end of the file the line simply ends in
        // "\r".
        if (*hit == '\r') {
            if (bufferPosition_ >= bufferFill_) Fill();
            if (bufferPosition_ < bufferFill_ && buffer_[bufferPosition_] == '\n') {
                AppendPiece(line, "\n", 1);
                ++bufferPosition_;
            }
        }
        return kOk;
    }
}

int TextFile::ReadLineInto(char* characters, int capacity)
{
    TextString line;
    const int code = ReadLine(line);
    if (characters && capacity > 0) {
        // A longer line is cut to capacity - 1 characters, and its remainder is lost because
        // ReadLine has already moved past it. When nothing could be read, the caller gets an empty
        // text.
        const int n = std::min(line.GetLength(), capacity - 1);
        std::memcpy(characters, line.c_str(), static_cast<size_t>(n));
        characters[n] = 0;
    }
    return code;
}

int TextFile::ReadAt(std::int32_t offset, void* destination, int n, int& count)
{
    count = 0;
    // Goes straight to the handle and leaves the window and the current position alone. SeekHandle
    // records the move, so the next Fill or Flush returns the handle to its own offset.
    if (!handle_ || !SeekHandle(offset)) return kNotOpenForRead;
    if (n <= 0) return kOk;
    std::uint32_t got = 0;
    if (!ReadHandle(destination, static_cast<std::uint32_t>(n), got)) return kNotOpenForRead;
    count = static_cast<int>(got);
    return kOk;
}

// ---------------------------------------------------------------------------
// Writing

int TextFile::WriteText(const TextString& text)
{
    if (!IsWritable()) return kWriteFailed;
    const char* p = text.c_str();
    const char* const end = p + text.GetLength();
    while (p < end) {
        // "a\nb\r\nc" goes out as "a", "\r\n", "b", "\r\n", "c". A break at the very start gives a
        // piece of length 0, which WriteBuffered accepts as nothing to do.
        const char* brk = FindLineBreak(p, end);
        if (!brk) return WriteBuffered(p, static_cast<int>(end - p));
        int code = WriteBuffered(p, static_cast<int>(brk - p));
        if (code == kOk) code = WriteBuffered("\r\n", 2);
        if (code != kOk) return code;
        p = brk + 1;
        // Steps over the second half of a "\r\n" pair, which would otherwise become a break of its
        // own. Pairs are recognised within one text only, not across two calls.
        if (*brk == '\r' && p < end && *p == '\n') ++p;
    }
    return kOk;
}

int TextFile::WriteString(const TextString& text, int& count)
{
    count = 0;
    if (!IsWritable()) return kWriteFailed;
    // Bytes go out unchanged here, without the line break conversion of WriteText.
    const int code = WriteBuffered(text.c_str(), text.GetLength());
    if (code == kOk) count = text.GetLength();
    return code;
}

int TextFile::WriteLeft(const TextString& text, int n, int& count)
{
    count = 0;
    // A count beyond the text is refused, not shortened.
    if (!IsWritable() || n < 0 || n > text.GetLength()) return kWriteFailed;
    const int code = WriteBuffered(text.c_str(), n);
    if (code == kOk) count = n;
    return code;
}

int TextFile::WriteBytes(const ByteBuffer& bytes, int offset, int n, int& count)
{
    count = 0;
    if (!IsWritable()) return kWriteFailed;
    // A buffer that is being written refuses readers.
    if (bytes.IsLocked(ByteBuffer::kLockRead)) return kWriteFailed;
    const char* data = bytes.LockRead();
    const long long start = offset < 0 ? 0 : offset;
    // A negative offset counts as 0 and the range is cut to the bytes present: 10 bytes, offset 4
    // and n 20 give 6. An offset past the end makes present negative, so nothing is written and
    // the answer is kOk with count 0.
    const long long present = static_cast<long long>(bytes.GetLength()) - start;
    const int take = static_cast<int>(std::max(0LL, std::min<long long>(n, present)));
    int code = kOk;
    if (take > 0 && data) code = WriteBuffered(data + start, take);
    if (code == kOk) count = data ? take : 0;
    // Every path after LockRead must come through here, so a failed write is carried in code
    // instead of returning early.
    bytes.UnlockRead();
    return code;
}

int TextFile::WriteAt(std::int32_t offset, const void* bytes, int n, int& count)
{
    count = 0;
    if (!handle_) return kWriteFailed;
    if (!SeekHandle(offset)) return kSeekFailed;
    if (n <= 0) return kOk;
    if (static_cast<std::int64_t>(offset) + n > INT32_MAX) return kWriteFailed;
    std::uint32_t written = 0;
    if (!WriteHandle(bytes, static_cast<std::uint32_t>(n), written)) return kWriteFailed;
    count = static_cast<int>(written);
    // The sum cannot overflow, because offset + n was checked against the 32-bit limit and count
    // is at most n.
    if (offset + count > length_) length_ = offset + count;
    return written < static_cast<std::uint32_t>(n) ? kShortWrite : kOk;
}

// ---------------------------------------------------------------------------
// Positioning

int TextFile::Seek(std::int32_t offset)
{
    if (!IsOpen() || offset < 0) return kSeekFailed;
    // Inside the window just the index moves and dirty bytes stay buffered. The offset right
    // behind the last buffered byte does not count as inside and starts a new window.
    if (offset >= windowStart_ && offset < windowStart_ + bufferFill_) {
        bufferPosition_ = offset - windowStart_;
        return kOk;
    }
    if (dirty_) {
        // The full flush is needed because an earlier move back may have left unwritten bytes
        // behind the current position. The position it leaves does not matter, as it is replaced
        // below.
        const int code = Flush(false);
        if (code != kOk) return code;
    }
    if (!SeekHandle(offset)) return kSeekFailed;
    windowStart_ = offset;
    bufferPosition_ = 0;
    bufferFill_ = 0;
    return kOk;
}

bool TextFile::SetLength(std::int32_t n)
{
    if (!handle_ || n < 0) return false;
    const bool ok = SeekHandle(n) && lwp::SetEndOfFile(handle_);
    if (ok && IsOpen()) {
        // A window starting at or behind the new end is dropped along with its unwritten bytes,
        // and the position becomes n. Otherwise the window is cut: with windowStart_ 1000, 500
        // bytes buffered and n 1200, bufferFill_ becomes 200 and a position of 350 is pulled back
        // to 200. Without the cut, a later flush would write the removed bytes again.
        if (windowStart_ >= n) {
            windowStart_ = n;
            bufferPosition_ = 0;
            bufferFill_ = 0;
            dirty_ = false;
        } else if (n < windowStart_ + bufferFill_) {
            bufferFill_ = n - windowStart_;
            if (bufferPosition_ > bufferFill_) bufferPosition_ = bufferFill_;
        }
        length_ = n;
    }
    SeekHandle(windowStart_);
    return ok;
}
