// Windows metafiles (16-bit records) and enhanced metafiles (32-bit
// records) held as their bytes, with the header facts the conversions read.
// Everything here reads only inside the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"

namespace lwp {

enum class MetafileKind { None, Windows, Enhanced };

// A metafile's bits: a Windows metafile starts with its 18-byte header,
// an enhanced one with its header record.
struct Metafile {
    MetafileKind kind = MetafileKind::None;
    std::vector<std::uint8_t> bytes;
    bool Valid() const { return kind != MetafileKind::None && !bytes.empty(); }
};

// The facts of an enhanced metafile's header record.
struct EmfHeader {
    LRect bounds;  // inclusive, device units of the reference device
    LRect frame;  // inclusive, hundredths of a millimetre
    std::uint32_t totalBytes = 0;
    std::uint32_t records = 0;
    std::uint16_t handles = 0;
    std::uint32_t paletteEntries = 0;
    std::int32_t deviceWidth = 0;  // reference device, pixels
    std::int32_t deviceHeight = 0;
    std::int32_t deviceWidthMm = 0;
    std::int32_t deviceHeightMm = 0;
    std::int32_t deviceWidthUm = 0;  // 0 when the header does not tell
    std::int32_t deviceHeightUm = 0;
};

// The facts of a Windows metafile's header.
struct WmfHeader {
    std::uint16_t type = 0;  // 1 memory, 2 disk
    std::uint16_t headerWords = 0;
    std::uint16_t version = 0;
    std::uint32_t sizeWords = 0;
    std::uint16_t objects = 0;
    std::uint32_t largestRecordWords = 0;
};

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// The kind of the bits by their header (an enhanced metafile by its
// signature at offset 40, a Windows one by its type, header size and
// version words); None for anything else.
MetafileKind KindOfBits(const std::uint8_t* data, std::size_t size);
// Takes bits of the kind KindOfBits recognises; false (m unchanged)
// otherwise. The bits are cut to the size their header gives.
bool MetafileFromBits(const std::uint8_t* data, std::size_t size, Metafile& m);

bool ReadEmfHeader(const Metafile& m, EmfHeader& out);
// The size of an enhanced metafile's bounds, which are inclusive: a
// picture drawn over pixels 0 to 63 is 64 pixels wide.
LPoint EmfBoundsSize(const EmfHeader& h);
// The reference device's pixels per inch: from its size in micrometres
// when the header gives it, else from whole millimetres (which can be off
// by several percent for a small device); 0 for an axis without either.
LPoint EmfDevicePixelsPerInch(const EmfHeader& h);
bool ReadWmfHeader(const Metafile& m, WmfHeader& out);
// The palette entries an enhanced metafile carries at its end (its EOF
// record's table), 0x00BBGGRR each; empty when it has none.
std::vector<Colour> EmfPaletteEntries(const Metafile& m);

// to - from without overflow, kept inside the 32-bit range: header values
// are whatever the file says.
inline std::int32_t SpanOf(std::int32_t from, std::int32_t to)
{
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return static_cast<std::int32_t>(d > INT32_MAX ? INT32_MAX : d < -INT32_MAX ? -INT32_MAX : d);
}

// Metafile files: a Windows metafile plain or behind the 22-byte placeable
// header, or an enhanced metafile; told apart by their first 100 bytes.
enum class MetafileFileKind { None, Placeable, Enhanced, Plain };
struct MetafileFileFormat {
    MetafileFileKind kind = MetafileFileKind::None;
    std::uint64_t dataSize = 0;
    std::uint32_t dataStart = 0;
};
// Not recognised (kind None) for fewer than 100 bytes or other content.
MetafileFileFormat ClassifyMetafileFile(const std::uint8_t* head, std::size_t size);

// A metafile file read whole, with what a placeable header tells.
struct MetafileFile {
    MetafileFileKind kind = MetafileFileKind::None;
    Metafile metafile;
    LRect box;  // placeable: the bounding box
    std::int32_t unitsPerInch = 0;  // placeable: its units
};
// No picture file is near this size; a larger one is refused unread.
constexpr std::uint64_t kMaxMetafileFileBytes = 256ull << 20;
// Reads and classifies the file; false (with why: 1 cannot be opened, 2
// not a metafile or not whole) otherwise.
bool ReadMetafileFile(const std::string& path, MetafileFile& out, int* why = nullptr);

// Little-endian reads and writes; the reads answer 0 past the end.
std::uint16_t ReadU16(const std::uint8_t* data, std::size_t size, std::size_t at);
std::uint32_t ReadU32(const std::uint8_t* data, std::size_t size, std::size_t at);
inline std::int16_t ReadI16(const std::uint8_t* d, std::size_t s, std::size_t at) { return static_cast<std::int16_t>(ReadU16(d, s, at)); }
inline std::int32_t ReadI32(const std::uint8_t* d, std::size_t s, std::size_t at) { return static_cast<std::int32_t>(ReadU32(d, s, at)); }
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace lwp
