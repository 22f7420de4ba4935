// The bytes of an index file: the header block with its header record,
// lock bytes and update marker; 1024-byte pages holding entries; the key
// encodings and their order; the byte order of numeric fields.
//
// Pages are kept in memory exactly as they lie on disk; the accessors
// below read and write their numeric fields in the file's byte order, so a
// page needs no conversion on its way in or out.
#pragma once

#include <cstdint>
#include <cstring>

namespace keyindex {

inline constexpr int kPageSize = 1024;
inline constexpr int kHeaderBlockSize = 1024;
inline constexpr int kHeaderRecordSize = 328;
inline constexpr int kPageHeaderSize = 18;
inline constexpr int kPageRoom = 1006;  // bytes for entries in one page
inline constexpr int kMaxPageEntries = 143;
inline constexpr int kMaxEntrySize = 251;  // L + 1 with L at most 250
inline constexpr int kMaxKeyLength = 242;
inline constexpr int kSegmentRoom = 244;  // data bytes of a segment: 244 - k
inline constexpr int kMaxSegments = 128;
inline constexpr int kMaxTable = 20;
inline constexpr int kLockTable = 20;
inline constexpr int kUserAreaSize = 80;

// Lock bytes and the marker inside the header block.
inline constexpr int kUserSlots = 217;
inline constexpr int kUserSlotBase = 329;  // slot n at 329 + n
inline constexpr int kReadByteBase = 546;  // read byte of slot n at 546 + n
inline constexpr int kUpdateLockByte = 763;
inline constexpr int kMarkerOffset = 1010;
inline constexpr std::uint16_t kUpdateMarker = 0x33BD;

// Page n lies at this file offset.
inline constexpr std::int64_t PageOffset(std::int32_t page) { return kHeaderBlockSize + static_cast<std::int64_t>(page) * kPageSize; }

// ------------------------------------------------------------ byte order

inline std::uint16_t Load16(const std::uint8_t* p, bool be)
{
    return be ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Load32(const std::uint8_t* p, bool be)
{
    if (be) return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    std::uint32_t v;
    std::memcpy(&v, p, 4);  // the machines we build for are little-endian
    return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v, bool be)
{
    if (be) {
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
}
inline void Store32(std::uint8_t* p, std::uint32_t v, bool be)
{
    if (be) {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    } else {
        std::memcpy(p, &v, 4);
    }
}
inline std::int32_t LoadI32(const std::uint8_t* p, bool be) { return static_cast<std::int32_t>(Load32(p, be)); }
inline std::int16_t LoadI16(const std::uint8_t* p, bool be) { return static_cast<std::int16_t>(Load16(p, be)); }

// ------------------------------------------------------------ header

struct IndexHeader {
    std::int32_t changeCounter = 1;
    bool bigEndian = false;
    std::int32_t root = 0;  // tree 0
    std::int32_t height = 1;  // tree 0
    std::int32_t pagesUsed = 1;
    std::int32_t nextNumber = 1;
    std::int32_t pagesInFile = 10;
    std::int32_t firstFree = -1;
    std::int32_t reserved64 = 0;
    std::int32_t reserved68 = 0;
    std::int32_t userAreaLength = 0;
    std::uint8_t userArea[kUserAreaSize] = {};
    std::uint8_t keyTypes[21] = {};  // table t at [t]
    std::uint8_t treeOf[21] = {};  // table t (1..20) at [t]
    std::uint8_t heights[21] = {};  // tree a (1..20) at [a]
    std::int32_t roots[21] = {};  // tree a (1..20) at [a]
    std::uint8_t reserved320[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // raw, never swapped
    std::uint8_t reserved324[4] = {0xFF, 0xFF, 0xFF, 0xFF};

    IndexHeader() { keyTypes[kLockTable] = 2; }

    // Root and height of the tree that holds a table; false when the
    // table's tree byte is beyond 20.
    bool TreeOf(int table, std::int32_t* rootOut, std::int32_t* heightOut) const;
    void SetTree(int table, std::int32_t newRoot, std::int32_t newHeight);
};

// Parses the 328 bytes at offset 0. 0, or -5 when the letters are wrong.
int ParseHeader(const std::uint8_t* raw, IndexHeader* header);
// Writes the 328 bytes of the header record.
void FormatHeader(const IndexHeader& header, std::uint8_t* raw);

// ------------------------------------------------------------ pages

// Page header accessors over the raw page bytes.
struct PageFields {
    static std::int32_t FirstChild(const std::uint8_t* p, bool be) { return LoadI32(p, be); }
    static std::int32_t Right(const std::uint8_t* p, bool be) { return LoadI32(p + 4, be); }
    static std::int32_t Left(const std::uint8_t* p, bool be) { return LoadI32(p + 8, be); }
    static std::int16_t Level(const std::uint8_t* p, bool be) { return LoadI16(p + 12, be); }
    static std::int16_t Count(const std::uint8_t* p, bool be) { return LoadI16(p + 14, be); }
    static std::int16_t Free(const std::uint8_t* p, bool be) { return LoadI16(p + 16, be); }
    static void SetFirstChild(std::uint8_t* p, std::int32_t v, bool be) { Store32(p, static_cast<std::uint32_t>(v), be); }
    static void SetRight(std::uint8_t* p, std::int32_t v, bool be) { Store32(p + 4, static_cast<std::uint32_t>(v), be); }
    static void SetLeft(std::uint8_t* p, std::int32_t v, bool be) { Store32(p + 8, static_cast<std::uint32_t>(v), be); }
    static void SetLevel(std::uint8_t* p, int v, bool be) { Store16(p + 12, static_cast<std::uint16_t>(v), be); }
    static void SetCount(std::uint8_t* p, int v, bool be) { Store16(p + 14, static_cast<std::uint16_t>(v), be); }
    static void SetFree(std::uint8_t* p, int v, bool be) { Store16(p + 16, static_cast<std::uint16_t>(v), be); }
};

// Fills a page as an empty page of the given level with no neighbours.
void InitEmptyPage(std::uint8_t* page, int level, bool be);

// ------------------------------------------------------------ keys

// One part of a compound key's part list (11 bytes: type at 0, descending
// flag at 6). A list ends with a part whose type is 31.
struct KeySegmentDescriptor {
    std::uint8_t bytes[11];
};

inline constexpr int kSegmentListEnd = 31;
inline constexpr int kMaxKeyParts = 243;

inline bool ValidKeyType(int type) { return type <= 10 || (type >= 16 && type <= 20); }

// The length of a key of a type; 0 for invalid types. Types ending with a
// zero byte are measured within limit bytes (limit + 1 when no zero byte
// is found, so callers can see that the key overruns).
int KeyLength(int type, const std::uint8_t* key, int limit);

// Compares a stored key (in the file's byte order) with a target key (in
// this machine's order). Negative, zero or positive; an invalid type
// compares equal and sets *invalid.
int CompareKeys(int type, const std::uint8_t* stored, const std::uint8_t* target, bool be, const KeySegmentDescriptor* parts,
                bool* invalid);

// Converts a key between this machine's order and the file's (numeric
// types and the numeric parts of compound keys; other types unchanged).
// The conversion is its own inverse.
void SwapKey(int type, std::uint8_t* key, bool be, const KeySegmentDescriptor* parts);

}  // namespace keyindex
