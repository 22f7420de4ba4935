// Resource id tables and RCDATA string tables.
#include "ResIdTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "AppResources.h"
#include "TextFile.h"

namespace {

// Looks up fixed texts by id and ids by text in two stored formats. For id tables, a source hands
// out bytes from a locked resource or an open file. The table loads its two slot arrays once at
// construction, then probes them for a record offset and reads that record from the source on each
// lookup, so the source must outlive the table. The string tables have no index and are walked
// from the start on each call.
constexpr uint16_t kEmptySlot = 0xFFFF;
constexpr uint32_t kHeaderSize = 6;

// Holds a buffer's write lock for the duration of a lookup.
class WriteLockGuard {
public:
    explicit WriteLockGuard(ByteBuffer& buffer) : buffer_(buffer), data_(buffer.LockWrite()) {}
    ~WriteLockGuard()
    {
        // A failed lock leaves data_ null and must not be unlocked, so callers test data() before
        // reading slots.
        if (data_) buffer_.UnlockWrite();
    }
    const char* data() const { return data_; }

private:
    ByteBuffer& buffer_;
    char* data_;
};

// A slot is four bytes: word 0 is the id and word 1 the record offset. Slot 3, word 1 is thus at
// byte 14. memcpy avoids any alignment demand on the array.
uint16_t SlotWord(const char* array, unsigned slot, int word)
{
    uint16_t v;
    std::memcpy(&v, array + 4 * static_cast<size_t>(slot) + 2 * word, 2);
    return v;
}

// Reads count bytes of big-endian 16-bit words from source into buffer and
// turns them to host order; false (and an empty buffer) on failure.
bool ReadArray(ResIdSource& source, uint32_t offset, uint32_t count, ByteBuffer& buffer)
{
    if (!buffer.Reserve(count) || !buffer.SetLength(count)) return false;
    char* data = buffer.LockWrite();
    if (!data) return false;
    const bool ok = source.Read(offset, count, false, data);
    // The lock is released before SetLength or SwapBytes16 works on the same buffer.
    buffer.UnlockWrite();
    if (!ok) {
        buffer.SetLength(0);
        return false;
    }
    if constexpr (std::endian::native == std::endian::little) buffer.SwapBytes16(count / 2);
    return true;
}

}  // namespace

// ---- ResIdSource --------------------------------------------------------------

ResIdSource::ResIdSource(unsigned nameId, lwp::ModuleHandle module, unsigned typeId) : mode_(kModeResource)
{
    lwp::ResourceHandle found = lwp::FindResource(module, nameId, typeId);
    lwp::ResourceData loaded = lwp::LoadResource(module, found);
    data_ = lwp::LockResource(loaded);
    size_ = data_ ? lwp::SizeofResource(module, found) : 0;
}

ResIdSource::ResIdSource(std::unique_ptr<TextFile> reader) : mode_(kModeFile), reader_(std::move(reader)) {}

ResIdSource::~ResIdSource() = default;

bool ResIdSource::Read(uint32_t offset, uint32_t count, bool stopAtZero, void* buffer)
{
    if (!buffer && count > 0) return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // Clearing first is what makes unread bytes zero, both after a short file read and after a
    // copy that stops at a zero.
    if (count > 0) std::memset(out, 0, count);
    if (mode_ == kModeFile) {
        if (!reader_ || !reader_->IsOpen()) return false;
        if (offset > static_cast<uint32_t>(INT32_MAX) || reader_->Seek(static_cast<int32_t>(offset)) != TextFile::kOk) { return false; }
        if (count == 0) return true;
        int got = 0;
        reader_->Read(out, static_cast<int>(std::min<uint32_t>(count, INT32_MAX)), got);
        return true;
    }
    if (!data_) return false;
    if (count == 0) return true;
    // This check must precede the subtraction, which would otherwise wrap to a huge unsigned
    // count. An offset equal to the size passes and leaves 0 bytes available.
    if (offset > size_) return false;
    const uint32_t available = size_ - offset;
    if (!stopAtZero) {
        if (count > available) return false;
        std::memcpy(out, data_ + offset, count);
        return true;
    }
    // Up to and including the first zero that is not the first byte, and
    // never beyond the resource.
    const uint32_t limit = std::min(count, available);
    for (uint32_t i = 0; i < limit; ++i) {
        out[i] = data_[offset + i];
        // The first byte of a record is its value and may itself be 0, so only a later zero ends
        // the copy.
        if (i > 0 && out[i] == 0) break;
    }
    return true;
}

// ---- NameHash -----------------------------------------------------------------

unsigned NameHash(const char* bytes, int length, unsigned modulus)
{
    if (!bytes || length <= 0 || modulus == 0) return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned n = static_cast<unsigned>(length);
    unsigned h = 0;
    for (unsigned k = 0; k + 1 < n; k += 2) h ^= ((b[k] * 128u + b[k + 1]) >> (k % 4)) & 0xFFFFu;
    if (n % 2 == 1) h ^= (static_cast<unsigned>(b[n - 1]) << ((n - 1) % 4)) & 0xFFFFu;
    return (h & 0xFFFFu) % modulus;
}

// ---- ResIdTable ---------------------------------------------------------------

ResIdTable::ResIdTable(ResIdSource& source) : source_(&source)
{
    unsigned char header[kHeaderSize];
    if (!source.Read(0, kHeaderSize, false, header)) return;
    const unsigned idSlots = (header[0] << 8) | header[1];
    const unsigned nameSlots = (header[2] << 8) | header[3];
    // Without slots there is nothing to look in (and nothing to divide by).
    if (idSlots == 0 || nameSlots == 0) return;
    idArrayOffset_ = kHeaderSize;
    // The name array follows the id array directly: with 101 id slots it starts at 6 + 404 = 410.
    nameArrayOffset_ = kHeaderSize + 4 * idSlots;
    if (!ReadArray(source, idArrayOffset_, 4 * idSlots, idArray_)) return;
    if (!ReadArray(source, nameArrayOffset_, 4 * nameSlots, nameArray_)) {
        idArray_.SetLength(0);
        return;
    }
    // The counts are set only once both arrays are in, so IsLoaded() stays false after any earlier
    // return.
    idSlots_ = idSlots;
    nameSlots_ = nameSlots;
}

ResIdTable::~ResIdTable() = default;

bool ResIdTable::FindRecord(unsigned id, uint32_t& offset)
{
    // 0xFFFF marks empty slots: matching it would read a record that is not there.
    if (!IsLoaded() || id >= kEmptySlot) return false;
    WriteLockGuard lock(idArray_);
    if (!lock.data()) return false;
    // With 101 slots, id 205 starts at slot 3 and moves on to 82, then 60. The step has to match
    // the one the stored table was laid out with.
    const unsigned start = id % idSlots_;
    unsigned index = start;
    do {
        const uint16_t slotId = SlotWord(lock.data(), index, 0);
        if (slotId == id) {
            offset = SlotWord(lock.data(), index, 1);
            return true;
        }
        // An empty slot ends the chain, so the id cannot be further along it.
        if (slotId == kEmptySlot) return false;
        index = (index + probeStep_) % idSlots_;
    } while (index != start);
    return false;
}

bool ResIdTable::ReadRecord(uint32_t offset, int& value, char* text, int& length)
{
    // The spare zero byte keeps the text terminated even when all 128 bytes are filled.
    unsigned char record[kRecordSize + 1] = {};
    // Stopping at the text's zero lets a record near the end of a resource be shorter than 128
    // bytes. A file source may read on into the next record; strnlen below cuts that off.
    if (!source_->Read(offset, kRecordSize, true, record)) return false;
    value = valueWidth_ == 2 ? (record[0] << 8) | record[1] : record[0];
    const char* start = reinterpret_cast<const char*>(record) + valueWidth_;
    length = static_cast<int>(strnlen(start, static_cast<size_t>(kRecordSize - valueWidth_)));
    if (length > kRecordSize - 1) length = kRecordSize - 1;
    // The caller's text buffer must hold kRecordSize bytes: up to 127 characters and the zero.
    std::memcpy(text, start, static_cast<size_t>(length));
    text[length] = '\0';
    return true;
}

bool ResIdTable::GetText(unsigned id, TextString& target, int* value)
{
    target.Empty();
    uint32_t offset = 0;
    if (!FindRecord(id, offset)) return false;
    char text[kRecordSize];
    int length = 0, v = 0;
    if (!ReadRecord(offset, v, text, length)) return false;
    target.AssignBytes(length, text);
    if (value) *value = v;
    return true;
}

int ResIdTable::GetTextInto(unsigned id, char* buffer, int size, int* value)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    uint32_t offset = 0;
    if (!FindRecord(id, offset)) return 0;
    char text[kRecordSize];
    int length = 0, v = 0;
    if (!ReadRecord(offset, v, text, length)) return 0;
    // One byte is kept for the zero: a 10-character text in a buffer of size 5 is cut to 4, and 4
    // is returned.
    const int count = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, static_cast<size_t>(count));
    buffer[count] = '\0';
    if (value) *value = v;
    return count;
}

int ResIdTable::GetValue(unsigned id)
{
    uint32_t offset = 0;
    if (!FindRecord(id, offset)) return 0;
    char text[kRecordSize];
    int length = 0, v = 0;
    // A stored value of 0 gives the same result as an absent id; GetText tells them apart.
    return ReadRecord(offset, v, text, length) ? v : 0;
}

unsigned ResIdTable::FindName(const char* name, int length, int* value)
{
    if (!IsLoaded() || !name || length < 0) return 0;
    WriteLockGuard lock(nameArray_);
    if (!lock.data()) return 0;
    const unsigned start = NameHash(name, length, nameSlots_);
    unsigned index = start;
    do {
        const uint16_t slotId = SlotWord(lock.data(), index, 0);
        if (slotId == kEmptySlot) return 0;
        char text[kRecordSize];
        int textLength = 0, v = 0;
        // Different names can share a slot chain, so the record's text decides. An unreadable
        // record is passed over and probing goes on. Names over 127 characters never match.
        if (ReadRecord(SlotWord(lock.data(), index, 1), v, text, textLength) && textLength == length &&
            std::memcmp(text, name, static_cast<size_t>(length)) == 0) {
            if (value) *value = v;
            return slotId;
        }
        index = (index + probeStep_) % nameSlots_;
    } while (index != start);
    return 0;
}

unsigned ResIdTable::FindName(const TextString& name, int* value) { return FindName(name.c_str(), name.GetLength(), value); }

// ---- RCDATA string tables ---------------------------------------------------

namespace {

// Calls visit(text, length, id) for each entry of RCDATA table tableId of the
// application's module until it returns true. Entries that would run past
// the end of the resource end the walk.
template <typename Visit> bool WalkRcData(unsigned tableId, Visit visit)
{
    lwp::ModuleHandle module = GetAppResourceHandle();
    lwp::ResourceHandle found = lwp::FindResource(module, tableId, lwp::kResTypeRcData);
    lwp::ResourceData loaded = lwp::LoadResource(module, found);
    const unsigned char* data = lwp::LockResource(loaded);
    const uint32_t size = lwp::SizeofResource(module, found);
    bool hit = false;
    uint32_t pos = 0;
    // The null test covers a missing resource, and the zero test stops at the empty text that
    // closes the table.
    while (data && !hit && pos < size && data[pos] != 0) {
        const void* zero = std::memchr(data + pos, 0, size - pos);
        if (!zero) break;
        const uint32_t end = static_cast<uint32_t>(static_cast<const unsigned char*>(zero) - data);
        // The terminator and both id bytes must fit. For 4F 4B 00 2C 01, end is 2, the id is
        // 0x012C = 300 and the next entry starts at 5.
        if (size - end < 3) break;  // no room for the id
        const unsigned id = data[end + 1] | (data[end + 2] << 8);
        // The text points into the locked resource, so a visitor must finish with it before the
        // resource is freed below.
        hit = visit(reinterpret_cast<const char*>(data + pos), static_cast<int>(end - pos), id);
        pos = end + 3;
    }
    lwp::FreeResource(loaded);
    return hit;
}

}  // namespace

bool LoadRcDataText(unsigned tableId, unsigned id, TextString& target)
{
    return WalkRcData(tableId, [&](const char* text, int length, unsigned entryId) {
        // Stored ids have 16 bits, so only the low 16 bits of the request count: 65541 finds entry
        // 5.
        if (entryId != (id & 0xFFFF)) return false;
        target.AssignBytes(length, text);
        return true;
    });
}

unsigned FindRcDataId(unsigned tableId, const char* text)
{
    if (!text) return 0;
    const size_t wanted = std::strlen(text);
    unsigned result = 0;
    WalkRcData(tableId, [&](const char* entry, int length, unsigned entryId) {
        // Comparing lengths first rules out prefix matches and keeps memcmp inside both texts. An
        // empty text is never found, since an empty entry ends the walk.
        if (static_cast<size_t>(length) != wanted || std::memcmp(entry, text, wanted) != 0) return false;
        result = entryId;
        return true;
    });
    return result;
}
