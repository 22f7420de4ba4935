/*
 * Recognises Windows and enhanced metafiles, loads them and reads their header fields.
 * ReadMetafileFile classifies the first 100 bytes, checks the announced size against the file,
 * reads the data and passes it to MetafileFromBits, which keeps a copy. The header and palette
 * readers work on that copy and test its kind again first. Integers are read byte by byte as
 * little endian through bounds-checked helpers, so a short buffer yields zeros.
 */
#include "Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lwp {

// Bytes 34 12 (hex) give 0x1234. Past the end the answer is 0, which a caller cannot tell from a
// stored zero.
std::uint16_t ReadU16(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    // Testing at > size first keeps the unsigned subtraction from wrapping around.
    if (at > size || size - at < 2) return 0;
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    if (at > size || size - at < 4) return 0;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Judges bare metafile data without a placeable header. An enhanced one needs its signature and a
// header size that is a multiple of 4 and fits the data; if that size is wrong the answer is None,
// with no try as a Windows metafile.
MetafileKind KindOfBits(const std::uint8_t* data, std::size_t size)
{
    if (size >= 88 && ReadU32(data, size, 0) == 1 && ReadU32(data, size, 40) == kEmfSignature) {
        const std::uint32_t headerSize = ReadU32(data, size, 4);
        if (headerSize >= 88 && headerSize <= size && headerSize % 4 == 0) return MetafileKind::Enhanced;
        return MetafileKind::None;
    }
    if (size >= 18) {
        const std::uint16_t type = ReadU16(data, size, 0);
        const std::uint16_t words = ReadU16(data, size, 2);
        const std::uint16_t version = ReadU16(data, size, 4);
        if ((type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300)) return MetafileKind::Windows;
    }
    return MetafileKind::None;
}

// Copies the data into m, cut to the length its header states, so trailing bytes are dropped. When
// the kind is not recognised, m is left untouched.
bool MetafileFromBits(const std::uint8_t* data, std::size_t size, Metafile& m)
{
    const MetafileKind kind = KindOfBits(data, size);
    std::size_t length = 0;
    if (kind == MetafileKind::Enhanced) {
        length = ReadU32(data, size, 48);
    } else if (kind == MetafileKind::Windows) {
        // Windows metafiles count their size in 16-bit words, hence the doubling.
        length = static_cast<std::size_t>(ReadU32(data, size, 6)) * 2;
    } else {
        return false;
    }
    // A header that claims more than there is is cut to what there is;
    // the player then stops at the last whole record.
    if (length == 0 || length > size) length = size;
    m.kind = kind;
    m.bytes.assign(data, data + length);
    return true;
}

// The bounds include both edges, so 0 to 99 is 100 wide. Reversed edges give the same size.
LPoint EmfBoundsSize(const EmfHeader& h)
{
    const auto span = [](std::int32_t from, std::int32_t to) {
        // Computed in 64 bits because the distance between two 32-bit edges can exceed 32 bits;
        // the result is then capped at INT32_MAX.
        const std::int64_t d = std::llabs(static_cast<std::int64_t>(to) - from) + 1;
        return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
    };
    return {span(h.bounds.left, h.bounds.right), span(h.bounds.top, h.bounds.bottom)};
}

// Prefers the size in micrometres and falls back to millimetres: 1920 pixels over 508000
// micrometres, or 508 millimetres, are 96 per inch. An axis without a usable size gives 0, which
// callers must expect.
LPoint EmfDevicePixelsPerInch(const EmfHeader& h)
{
    const auto perInch = [](std::int32_t pixels, std::int32_t micrometres, std::int32_t millimetres) -> std::int32_t {
        double ppi = 0;
        if (micrometres > 0) ppi = pixels * 25400.0 / micrometres;
        else if (millimetres > 0 && millimetres < 1000000) ppi = pixels * 25.4 / millimetres;
        return ppi > 0 && ppi < 1e6 ? static_cast<std::int32_t>(std::lround(ppi)) : 0;
    };
    return {perInch(h.deviceWidth, h.deviceWidthUm, h.deviceWidthMm), perInch(h.deviceHeight, h.deviceHeightUm, h.deviceHeightMm)};
}

bool ReadEmfHeader(const Metafile& m, EmfHeader& out)
{
    if (m.kind != MetafileKind::Enhanced) return false;
    const std::uint8_t* d = m.bytes.data();
    const std::size_t s = m.bytes.size();
    // The kind field alone proves nothing about the bytes, so they are checked again before the
    // fixed offsets are read.
    if (KindOfBits(d, s) != MetafileKind::Enhanced) return false;
    out.bounds = {ReadI32(d, s, 8), ReadI32(d, s, 12), ReadI32(d, s, 16), ReadI32(d, s, 20)};
    out.frame = {ReadI32(d, s, 24), ReadI32(d, s, 28), ReadI32(d, s, 32), ReadI32(d, s, 36)};
    out.totalBytes = ReadU32(d, s, 48);
    out.records = ReadU32(d, s, 52);
    out.handles = ReadU16(d, s, 56);
    out.paletteEntries = ReadU32(d, s, 68);
    out.deviceWidth = ReadI32(d, s, 72);
    out.deviceHeight = ReadI32(d, s, 76);
    out.deviceWidthMm = ReadI32(d, s, 80);
    out.deviceHeightMm = ReadI32(d, s, 84);
    // The micrometre fields end at byte 108. For a shorter header those bytes belong to something
    // else, so the two fields of out keep the values they had.
    if (ReadU32(d, s, 4) >= 108) {
        out.deviceWidthUm = ReadI32(d, s, 100);
        out.deviceHeightUm = ReadI32(d, s, 104);
    }
    return true;
}

bool ReadWmfHeader(const Metafile& m, WmfHeader& out)
{
    if (m.kind != MetafileKind::Windows) return false;
    const std::uint8_t* d = m.bytes.data();
    const std::size_t s = m.bytes.size();
    // As with the enhanced header, the bytes must confirm the kind before fields are read.
    if (KindOfBits(d, s) != MetafileKind::Windows) return false;
    out.type = ReadU16(d, s, 0);
    out.headerWords = ReadU16(d, s, 2);
    out.version = ReadU16(d, s, 4);
    out.sizeWords = ReadU32(d, s, 6);
    out.objects = ReadU16(d, s, 10);
    out.largestRecordWords = ReadU32(d, s, 12);
    return true;
}

std::vector<Colour> EmfPaletteEntries(const Metafile& m)
{
    std::vector<Colour> entries;
    EmfHeader header;
    if (!ReadEmfHeader(m, header) || header.paletteEntries == 0) return entries;
    // The EOF record is the last one; its table starts at its offset field.
    const std::uint8_t* d = m.bytes.data();
    const std::size_t s = m.bytes.size();
    if (s < 20) return entries;
    // A record's size is repeated in its last 4 bytes, so the record can be found from the end:
    // with 1000 bytes and a size of 20 it starts at 980.
    const std::uint32_t eofSize = ReadU32(d, s, s - 4);
    if (eofSize < 20 || eofSize > s) return entries;
    const std::size_t eof = s - eofSize;
    // Type 14 is the end record; anything else there means the size just read cannot be relied on.
    if (ReadU32(d, s, eof) != 14) return entries;
    const std::uint32_t count = ReadU32(d, s, eof + 8);
    const std::uint32_t offset = ReadU32(d, s, eof + 12);
    // The room after the offset is counted in whole 4-byte entries, which avoids a product that
    // could overflow and keeps the loop inside the data.
    if (count == 0 || count > 256 || offset < 20 || offset > eofSize || (eofSize - offset) / 4 < count) return entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = eof + offset + 4 * static_cast<std::size_t>(i);
        // Entries are 4 bytes apart, but only the first three carry the colour.
        entries.push_back(Rgb(d[at], d[at + 1], d[at + 2]));
    }
    return entries;
}

// Tells the file type from its first bytes and says where the metafile data starts and how long it
// claims to be. The claim is not checked here; ReadMetafileFile does that.
MetafileFileFormat ClassifyMetafileFile(const std::uint8_t* head, std::size_t size)
{
    MetafileFileFormat f;
    if (size < 100) return f;
    if (ReadU32(head, size, 0) == kPlaceableKey) {
        f.kind = MetafileFileKind::Placeable;
        // The word count sits at byte 6 of the Windows header, which follows the 22-byte placeable
        // header: 22 + 6 = 28. The 64-bit factor keeps the doubling from overflowing.
        f.dataSize = 2ull * ReadU32(head, size, 28);
        f.dataStart = 22;
    } else if (ReadU32(head, size, 40) == kEmfSignature) {
        f.kind = MetafileFileKind::Enhanced;
        f.dataSize = ReadU32(head, size, 48);
        f.dataStart = 0;
    } else if (ReadU16(head, size, 0) == 1 && ReadU16(head, size, 2) == 9 &&
               (ReadU16(head, size, 4) == 0x0100 || ReadU16(head, size, 4) == 0x0300)) {
        // A plain file must say type 1 here, whereas KindOfBits also takes type 2.
        f.kind = MetafileFileKind::Plain;
        f.dataSize = 2ull * ReadU32(head, size, 6);
        f.dataStart = 0;
    }
    return f;
}

// Why, if given, receives 0 on success, 1 when the file cannot be opened and 2 for each later
// failure. Out is changed only on success.
bool ReadMetafileFile(const std::string& path, MetafileFile& out, int* why)
{
    int dummy = 0;
    int& reason = why ? *why : dummy;
    std::ifstream in(path, std::ios::binary);
    reason = 1;
    if (!in) return false;
    reason = 2;
    std::uint8_t head[100];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const MetafileFileFormat format = ClassifyMetafileFile(head, static_cast<std::size_t>(in.gcount()));
    // The size limit is applied before the buffer is allocated, since the number comes straight
    // from the file.
    if (format.kind == MetafileFileKind::None || format.dataSize == 0 || format.dataSize > kMaxMetafileFileBytes) return false;
    std::error_code error;
    const std::uint64_t fileSize = std::filesystem::file_size(path, error);
    // The start is compared first so that the unsigned subtraction cannot wrap.
    if (error || fileSize < format.dataStart || fileSize - format.dataStart < format.dataSize) return false;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(format.dataSize));
    in.clear();
    // Goes back to the start of the data, which the 100 bytes read for classifying already covered
    // in part.
    in.seekg(format.dataStart);
    in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
    if (static_cast<std::uint64_t>(in.gcount()) != format.dataSize) return false;
    // A placeable file's bits may say "disk" (2) or "memory" (1); either
    // is a Windows metafile.
    MetafileFile file;
    if (!MetafileFromBits(bits.data(), bits.size(), file.metafile)) return false;
    // The file type and the data must agree: a placeable header in front of enhanced data is
    // refused.
    if ((format.kind == MetafileFileKind::Enhanced) != (file.metafile.kind == MetafileKind::Enhanced)) return false;
    file.kind = format.kind;
    if (format.kind == MetafileFileKind::Placeable) {
        // All 100 bytes of head are filled by now, because the classification answers None for
        // fewer.
        file.box = {ReadI16(head, 100, 6), ReadI16(head, 100, 8), ReadI16(head, 100, 10), ReadI16(head, 100, 12)};
        file.unitsPerInch = ReadU16(head, 100, 14);
    }
    out = std::move(file);
    reason = 0;
    return true;
}

}  // namespace lwp
