/*
 * Keeps a malloc'd block with a length and a capacity. Put copies bytes in at the end or from the
 * start, and Splice replaces a range in place; both refuse while a lock is held, copy aside a
 * source that lies in their own storage, get room from ReserveWorker and set the new length last.
 * The readers at the end take a read lock, scan within the length, release the lock and, where
 * they walk the buffer, move the caller's position on.
 */
#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "TextString.h"

namespace {

constexpr char kRecordSeparator[3] = {'\n', '\t', '\n'};

// The test of position comes first because the unsigned difference would wrap for a position past
// the end. A separator cut off by the end of the data does not count.
bool SeparatorAt(const char* data, std::uint32_t length, std::uint32_t position)
{
    return position <= length && length - position >= 3 && std::memcmp(data + position, kRecordSeparator, 3) == 0;
}

}  // namespace

ByteBuffer::ByteBuffer() : data_(nullptr), length_(0), capacity_(0), writeLocked_(false), readers_(0) {}

ByteBuffer::ByteBuffer(int initialCapacity) : ByteBuffer()
{
    if (initialCapacity > 0) ReserveWorker(static_cast<std::uint32_t>(initialCapacity), 0);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer()
{
    const char* source = other.LockRead();
    if (source == nullptr) return;
    Put(source, other.length_, 0);
    other.UnlockRead();
}

ByteBuffer::ByteBuffer(const char* text) : ByteBuffer()
{
    if (text != nullptr) Put(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_), writeLocked_(false), readers_(0)
{
    other.data_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

ByteBuffer::~ByteBuffer()
{
    std::free(data_);
    data_ = nullptr;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other) Assign(other);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    // A locked buffer keeps its storage: somebody holds a pointer into it.
    if (this != &other && !IsLocked(kLockWrite)) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

// A reader is refused only while a write lock is held, a writer by either kind of lock. Several
// readers can thus hold the block at once, but writing is refused until the last has gone. An
// unknown kind reports unlocked.
bool ByteBuffer::IsLocked(int kind) const
{
    if (kind == kLockRead) return writeLocked_;
    if (kind == kLockWrite || kind == kLockReadWrite) return writeLocked_ || readers_ > 0;
    return false;
}

char* ByteBuffer::LockWrite()
{
    if (IsLocked(kLockWrite)) return nullptr;
    writeLocked_ = true;
    return data_;
}

const char* ByteBuffer::LockRead() const
{
    if (IsLocked(kLockRead)) return nullptr;
    ++readers_;
    return data_;
}

void ByteBuffer::UnlockWrite() { writeLocked_ = false; }

int ByteBuffer::UnlockRead() const
{
    if (readers_ > 0) --readers_;
    return readers_;
}

// Makes room for at least target bytes and never shrinks. Callers check the locks first, since
// realloc may move the block under a held pointer. Doubling applies to the larger of target and
// capacity: with capacity 10, an append that brings the length to 12 reserves 24. Beyond half the
// 32-bit range it asks for the maximum instead of wrapping.
bool ByteBuffer::ReserveWorker(std::uint32_t target, int mode)
{
    if (target < capacity_) target = capacity_;
    if (mode & kPutDouble) {
        target = target > std::numeric_limits<std::uint32_t>::max() / 2 ? std::numeric_limits<std::uint32_t>::max() : target * 2;
    }
    if (target == 0) return true;
    if (data_ == nullptr) {
        data_ = static_cast<char*>(std::malloc(target));
        capacity_ = data_ != nullptr ? target : 0;
        return data_ != nullptr;
    }
    if (capacity_ < target) {
        // On failure the old storage and its bytes stay as they were.
        char* grown = static_cast<char*>(std::realloc(data_, target));
        if (grown == nullptr) return false;
        data_ = grown;
        capacity_ = target;
    }
    return true;
}

// Failure is silent: when the buffer is locked, the length would pass 32 bits or memory runs out,
// the new bytes are left out. After a failed allocation a replace has still emptied the buffer.
void ByteBuffer::Put(const void* source, std::uint32_t count, int mode)
{
    if (IsLocked(kLockWrite)) return;
    if (mode & kPutReplace) length_ = 0;
    if (source == nullptr || count == 0) return;
    if (count > std::numeric_limits<std::uint32_t>::max() - length_) return;

    // A source inside our own storage would move with a reallocation.
    std::vector<char> copy;
    const char* from = static_cast<const char*>(source);
    if (data_ != nullptr && from >= data_ && from < data_ + capacity_) {
        copy.assign(from, from + count);
        from = copy.data();
    }

    std::uint32_t newLength = length_ + count;
    // Reaching the capacity exactly counts as full, so with length 8 and capacity 10 a doubling
    // append of 2 bytes grows the block to 20. Without doubling the same request leaves the
    // capacity alone.
    if (newLength >= capacity_ && !ReserveWorker(newLength, mode)) return;
    if (newLength > capacity_) return;
    writeLocked_ = true;
    std::memmove(data_ + length_, from, count);
    length_ = newLength;
    UnlockWrite();
}

void ByteBuffer::Append(const void* source, std::uint32_t count) { Put(source, count, kPutDouble); }

// A buffer can be appended to itself, because Put copies a source within its own storage before
// growing.
void ByteBuffer::AppendBuffer(const ByteBuffer& other) { Put(other.data_, other.length_, kPutDouble); }

void ByteBuffer::AppendText(const char* text)
{
    if (text != nullptr) Put(text, static_cast<std::uint32_t>(std::strlen(text)), kPutDouble);
}

void ByteBuffer::AppendTextZ(const char* text)
{
    // The stored zero lets ReadBufferText take consecutive texts out again one by one.
    if (text != nullptr) Put(text, static_cast<std::uint32_t>(std::strlen(text)) + 1, kPutDouble);
}

void ByteBuffer::AppendByte(std::uint8_t byte) { Put(&byte, 1, kPutDouble); }

void ByteBuffer::AssignText(const char* text)
{
    // A null text still goes to Put, which resets the length before it looks at the source, so the
    // buffer ends up empty.
    Put(text, text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0, kPutReplace);
}

void ByteBuffer::Assign(const ByteBuffer& other) { Put(other.data_, other.length_, kPutReplace); }

bool ByteBuffer::Reserve(std::uint32_t n)
{
    if (IsLocked(kLockWrite)) return false;
    return ReserveWorker(n, 0);
}

// Never allocates, so room must be reserved first: on a buffer without storage SetLength(5) leaves
// 0 and returns false. Raising the length exposes the bytes as they stand in the storage.
bool ByteBuffer::SetLength(std::uint32_t n)
{
    length_ = n < capacity_ ? n : capacity_;
    return n <= capacity_;
}

// Replaces count bytes at position with the source; a position equal to the length appends, and a
// null source deletes. In "abcdef", position 2, count 3 and source "XY" leave a tail of 1 byte:
// the f moves from 5 to 4, XY goes to 2 and 3, and the result is "abXYf". A count past the end is
// cut to what is there.
bool ByteBuffer::Splice(std::uint32_t position, std::uint32_t count, const void* source, std::uint32_t sourceCount)
{
    if (IsLocked(kLockWrite) || position > length_) return false;
    if (source == nullptr) sourceCount = 0;
    if (count > length_ - position) count = length_ - position;
    if (sourceCount > std::numeric_limits<std::uint32_t>::max() - (length_ - count)) return false;

    std::vector<char> copy;
    const char* from = static_cast<const char*>(source);
    if (sourceCount > 0 && data_ != nullptr && from >= data_ && from < data_ + capacity_) {
        copy.assign(from, from + sourceCount);
        from = copy.data();
    }

    std::uint32_t newLength = length_ - count + sourceCount;
    if (newLength >= capacity_ && !ReserveWorker(newLength, 0)) return false;
    if (newLength > capacity_) return false;
    writeLocked_ = true;
    char* target = data_;
    std::uint32_t tail = length_ - position - count;
    // The tail moves before the source goes in, or a longer source would overwrite it. The two
    // ranges can overlap, hence memmove.
    if (sourceCount != count && tail > 0) std::memmove(target + position + sourceCount, target + position + count, tail);
    if (sourceCount > 0) std::memcpy(target + position, from, sourceCount);
    length_ = newLength;
    UnlockWrite();
    return true;
}

bool ByteBuffer::SwapBytes16(std::uint32_t words)
{
    if (IsLocked(kLockWrite)) return false;
    char* target = LockWrite();
    // Counting whole pairs leaves an odd last byte where it is; "abcd" with words 1 becomes
    // "bacd".
    if (words > length_ / 2) words = length_ / 2;
    for (std::uint32_t i = 0; i < words; ++i) std::swap(target[2 * i], target[2 * i + 1]);
    UnlockWrite();
    return true;
}

bool ByteBuffer::Equals(const ByteBuffer& other) const
{
    if (IsLocked(kLockRead) || other.IsLocked(kLockRead) || length_ != other.length_) return false;
    const char* mine = LockRead();
    const char* theirs = other.LockRead();
    // Empty buffers may have no storage, so memcmp is kept away from their null pointers.
    bool same = length_ == 0 || std::memcmp(mine, theirs, length_) == 0;
    other.UnlockRead();
    UnlockRead();
    return same;
}

// From position 0 of "ab\0\0cd" it reads "ab" and moves to 3; the next call finds an empty string,
// moves to 4 and returns false. False alone therefore does not mean the end; an unchanged position
// does. A last string without its zero runs to the end of the buffer.
bool ReadBufferText(const ByteBuffer& buffer, int& position, TextString& target)
{
    target.Empty();
    if (position < 0 || static_cast<std::uint32_t>(position) >= buffer.GetLength()) return false;
    const char* data = buffer.LockRead();
    if (data == nullptr) return false;
    std::uint32_t length = buffer.GetLength();
    std::uint32_t pos = static_cast<std::uint32_t>(position);
    if (data[pos] != '\0') {
        std::uint32_t start = pos;
        while (pos < length && data[pos] != '\0') ++pos;
        target.AssignBytes(static_cast<int>(pos - start), data + start);
    }
    if (pos < length && data[pos] == '\0') ++pos;
    buffer.UnlockRead();
    position = static_cast<int>(pos);
    return !target.IsEmpty();
}

// Stops in front of the next separator and leaves it for the following call. In "a\n\t\nb" the
// first call gives "a" and position 1; the second skips the separator, sets the flag and gives "b"
// and position 5. Between two adjacent separators the record is empty: nothing is appended, even
// with keepSeparator, and the result is false although the position moved.
bool ReadBufferRecord(const ByteBuffer& buffer, int& position, ByteBuffer& target, bool& separatorFlag, bool keepSeparator)
{
    target.SetLength(0);
    if (buffer.IsEmpty() || position < 0) return false;
    const char* data = buffer.LockRead();
    if (data == nullptr) return false;
    std::uint32_t length = buffer.GetLength();
    std::uint32_t pos = static_cast<std::uint32_t>(position);
    if (pos > length) pos = length;

    bool skipped = false;
    if (SeparatorAt(data, length, pos)) {
        pos += 3;
        separatorFlag = true;
        skipped = true;
    }
    std::uint32_t start = pos;
    std::uint32_t end = length;
    for (std::uint32_t i = pos; i + 3 <= length; ++i) {
        if (SeparatorAt(data, length, i)) {
            end = i;
            break;
        }
    }
    if (end > start) {
        if (keepSeparator && skipped) target.Append(data + start - 3, end - start + 3);
        else target.Append(data + start, end - start);
    }
    buffer.UnlockRead();
    position = static_cast<int>(end);
    return !target.IsEmpty();
}

// Walks the strings one after another and stops at the first empty one, so a double zero ends the
// list and whatever follows it is not searched. The comparison respects case.
bool BufferFindsPrefix(const ByteBuffer& buffer, const char* text)
{
    if (text == nullptr) return false;
    const char* data = buffer.LockRead();
    if (data == nullptr) return false;
    std::uint32_t length = buffer.GetLength();
    std::size_t textLength = std::strlen(text);
    bool found = false;
    std::uint32_t pos = 0;
    while (pos < length && data[pos] != '\0') {
        std::uint32_t end = pos;
        while (end < length && data[end] != '\0') ++end;
        if (end - pos >= textLength && std::memcmp(data + pos, text, textLength) == 0) {
            found = true;
            break;
        }
        pos = end + 1;
    }
    buffer.UnlockRead();
    return found;
}

// Compares raw bytes at each offset, so text lying behind a zero byte is found too.
int FindTextInBuffer(const ByteBuffer& buffer, const char* text)
{
    if (text == nullptr || *text == '\0') return 0;
    std::size_t textLength = std::strlen(text);
    std::uint32_t length = buffer.GetLength();
    if (length < textLength) return -1;
    const char* data = buffer.LockRead();
    if (data == nullptr) return -1;
    int found = -1;
    for (std::uint32_t pos = 0; pos + textLength <= length; ++pos) {
        if (std::memcmp(data + pos, text, textLength) == 0) {
            found = static_cast<int>(pos);
            break;
        }
    }
    buffer.UnlockRead();
    return found;
}

bool BufferStartsWith(const ByteBuffer& buffer, const char* text)
{
    if (text == nullptr || *text == '\0') return true;
    std::size_t textLength = std::strlen(text);
    if (buffer.GetLength() < textLength) return false;
    const char* data = buffer.LockRead();
    if (data == nullptr) return false;
    bool same = std::memcmp(data, text, textLength) == 0;
    buffer.UnlockRead();
    return same;
}

bool BufferEqualsText(const ByteBuffer& buffer, const char* text)
{
    if (text == nullptr) return buffer.IsEmpty();
    std::size_t textLength = std::strlen(text);
    if (buffer.GetLength() != textLength) return false;
    // An empty buffer may have no storage, and the null from LockRead would then pass for a
    // refusal.
    if (textLength == 0) return true;
    const char* data = buffer.LockRead();
    if (data == nullptr) return false;
    bool same = std::memcmp(data, text, textLength) == 0;
    buffer.UnlockRead();
    return same;
}

int FindByteInBuffer(const ByteBuffer& buffer, std::uint8_t byte)
{
    if (buffer.IsEmpty()) return -1;
    const char* data = buffer.LockRead();
    if (data == nullptr) return -1;
    // Goes by the length, so a zero byte can be searched for as well.
    const void* hit = std::memchr(data, byte, buffer.GetLength());
    buffer.UnlockRead();
    return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - data) : -1;
}
