/*
 * Converts between QImage and device-independent bitmaps, which consist of a header, a colour
 * table and padded pixel rows. An object either looks into memory the caller keeps alive or, after
 * FromImage, into its own buffer. All ways of attaching end in Check, whose verdict CreateBitmap
 * and ToPacked require before they touch the table or the pixels. Header fields are not cached but
 * read from the attached bytes at each call. The free functions at the end join these steps for a
 * block in memory, a file and a QImage.
 */
#include "DibImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>


namespace {

// LoadBitmapFile skips this header without using the pixel offset in it; the pixels are taken to
// follow the colour table directly.
constexpr std::size_t kFileHeaderSize = 14;
// A bitmap file larger than any picture kMaxDibPixels allows is refused
// before it is read.
constexpr std::int64_t kMaxBitmapFileSize = kMaxDibPixels * 4 + 4096;

// Writes the low byte first whatever the machine's byte order, and needs no alignment: 0x0118
// becomes 18 01.
void PutU16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

std::uint32_t CountFromBits(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    // Other depths have no implied table, since their pixels carry the colour themselves.
    default: return 0;
    }
}

int KindFromHeaderSize(std::uint32_t size)
{
    if (size == 40) return DibImage::kInfo;
    if (size == 108) return DibImage::kV4;
    // Any other size is read as a core header, and AttachPacked then takes 12 bytes for it.
    return DibImage::kCore;
}

std::uint32_t HeaderBytes(int kind) { return kind == DibImage::kCore ? 12 : kind == DibImage::kInfo ? 40 : 108; }

// Where the lowest set bit of a mask is and how many bits it has.
void MaskShape(std::uint32_t mask, int& shift, int& width)
{
    shift = 0;
    width = 0;
    // Without this return the first loop would never end. For 0x03E0 the loops find shift 5 and
    // width 5.
    if (mask == 0) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++width;
    }
}

int MaskedChannel(std::uint32_t pixel, std::uint32_t mask)
{
    int shift = 0;
    int width = 0;
    MaskShape(mask, shift, width);
    if (width == 0) return 0;
    // A mask may be 32 bits wide: scale in 64 bits.
    const std::uint64_t v = (pixel & mask) >> shift;
    const std::uint64_t top = (std::uint64_t{1} << width) - 1;
    // Adding half of top rounds to the nearest value: for a 5-bit channel 16 becomes (4080 + 15) /
    // 31 = 132, and the full 31 becomes 255.
    return static_cast<int>((v * 255 + top / 2) / top);
}

}  // namespace

std::uint32_t DibImage::ReadU32(std::size_t offset) const
{
    std::uint32_t v = 0;
    // The header may lie at any address, so the bytes are copied instead of read through a cast
    // pointer. They are taken in the machine's own order, which matches the format on
    // little-endian machines.
    std::memcpy(&v, header_ + offset, 4);
    return v;
}

std::uint16_t DibImage::ReadU16(std::size_t offset) const
{
    std::uint16_t v = 0;
    std::memcpy(&v, header_ + offset, 2);
    return v;
}

std::uint32_t DibImage::HeaderSize() const { return header_ ? ReadU32(0) : 0; }

std::int32_t DibImage::Width() const
{
    if (!header_ || kind_ == kNoImage) return 0;
    // A core header stores its sides as unsigned 16-bit numbers, the others as signed 32-bit ones.
    return kind_ == kCore ? ReadU16(4) : static_cast<std::int32_t>(ReadU32(4));
}

std::int32_t DibImage::Height() const
{
    if (!header_ || kind_ == kNoImage) return 0;
    // The sign is kept, because a negative height means that the rows run from the top down. Code
    // that needs the number of rows has to take the magnitude.
    return kind_ == kCore ? ReadU16(6) : static_cast<std::int32_t>(ReadU32(8));
}

int DibImage::BitCount() const
{
    if (!header_ || kind_ == kNoImage) return 0;
    return kind_ == kCore ? ReadU16(10) : ReadU16(14);
}

std::uint32_t DibImage::Compression() const { return header_ && (kind_ == kInfo || kind_ == kV4) ? ReadU32(16) : 0; }

std::uint32_t DibImage::ColourCount() const
{
    if (!header_ || kind_ == kNoImage) return 0;
    const int bits = BitCount();
    if (kind_ == kCore) return CountFromBits(bits);
    // A count in the header goes before the one implied by the depth: 8 bits with a count of 0
    // mean 256 entries, with a count of 20 only 20.
    if (const std::uint32_t used = ReadU32(32)) return used;
    // Compression 3 puts three colour masks where the table would be, so they are counted as three
    // entries.
    if (bits == 16 || bits == 24 || bits == 32) return Compression() == 3 ? 3 : 0;
    return CountFromBits(bits);
}

std::int32_t DibImage::RowBytes() const
{
    const std::int64_t bits = std::int64_t{Width()} * BitCount();
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, or 30 bytes,
    // and take 32.
    return static_cast<std::int32_t>((bits + 31) / 32 * 4);
}

std::uint32_t DibImage::ImageSize() const
{
    if (!header_ || kind_ == kNoImage) return 0;
    if (kind_ != kCore) {
        if (const std::uint32_t size = ReadU32(20)) return size;
    }
    // Widened before the sign is changed, since the lowest 32-bit value has no positive
    // counterpart.
    const std::int64_t h = Height() < 0 ? -std::int64_t{Height()} : Height();
    return static_cast<std::uint32_t>(std::int64_t{RowBytes()} * h);
}

std::uint32_t DibImage::TotalSize(std::uint32_t* headerSize, std::uint32_t* colourTableSize, std::uint32_t* imageSize) const
{
    const std::uint32_t h = HeaderSize();
    const std::uint32_t c = 4 * ColourCount();
    const std::uint32_t i = ImageSize();
    if (headerSize) *headerSize = h;
    if (colourTableSize) *colourTableSize = c;
    if (imageSize) *imageSize = i;
    return h + c + i;
}

std::int64_t DibImage::StoredImageSize() const
{
    const std::int64_t h = Height() < 0 ? -std::int64_t{Height()} : Height();
    const std::int64_t rows = std::int64_t{RowBytes()} * h;
    const std::int64_t declared = ImageSize();
    // CreateBitmap walks full rows whatever the header declares, so for plain and bit-field pixels
    // the larger size counts: 320 bytes of rows with 100 declared give 320. For other compressions
    // the length cannot be worked out from the sides, and the declared size stands.
    return Compression() == 0 || Compression() == 3 ? std::max(rows, declared) : declared;
}

bool DibImage::Check(std::size_t headerSize, std::size_t coloursSize, std::size_t bitsSize)
{
    valid_ = false;
    // Must come before the fields are read, as the getters below do not check how long the header
    // is.
    if (headerSize < 12 || headerSize < HeaderBytes(kind_)) return false;
    const std::int64_t w = Width();
    const std::int64_t h = Height() < 0 ? -std::int64_t{Height()} : Height();
    const int bits = BitCount();
    // The product is formed in 64 bits, where two 32-bit sides cannot overflow it.
    if (w <= 0 || h <= 0 || w * h > kMaxDibPixels) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const std::int64_t entry = kind_ == kCore ? 3 : 4;
    // Bit fields need their three masks in the table.
    if (Compression() == 3 && bits >= 16 && ColourCount() < 3) return false;
    // Also 64-bit, because the count comes straight from the header and may be as large as 32 bits
    // allow.
    if (std::int64_t{ColourCount()} * entry > static_cast<std::int64_t>(coloursSize)) return false;
    // The rows and the declared image size must both be there.
    if (StoredImageSize() > static_cast<std::int64_t>(bitsSize)) return false;
    valid_ = true;
    return true;
}

bool DibImage::Attach(const std::uint8_t* packed, std::size_t size)
{
    // Frees the object's own buffer, so packed must not point into it.
    Release();
    return AttachPacked(packed, size);
}

bool DibImage::AttachPacked(const std::uint8_t* packed, std::size_t size)
{
    // The first four bytes hold the header size, which decides how the rest is read.
    if (!packed || size < 4) return false;
    header_ = packed;
    std::uint32_t headerSize = ReadU32(0);
    kind_ = KindFromHeaderSize(headerSize);
    if (kind_ == kCore) headerSize = 12;
    // The fields used below are read only once the whole header is known to be there.
    if (size < headerSize) {
        header_ = nullptr;
        kind_ = kNoImage;
        return false;
    }
    const std::size_t entry = kind_ == kCore ? 3 : 4;
    colours_ = packed + headerSize;
    const std::size_t rest = size - headerSize;
    const std::uint64_t table = std::uint64_t{ColourCount()} * entry;
    // The table would run past the end, so no pixel pointer is formed. Check then fails and leaves
    // the image invalid.
    if (table > rest) return Check(headerSize, rest, 0);
    bits_ = colours_ + table;
    return Check(headerSize, rest, rest - table);
}

bool DibImage::AttachParts(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* colours, std::size_t coloursSize,
                           const std::uint8_t* bits, std::size_t bitsSize)
{
    Release();
    if (!header || headerSize < 4) return false;
    header_ = header;
    kind_ = KindFromHeaderSize(ReadU32(0));
    colours_ = colours;
    bits_ = bits;
    // A missing part counts as 0 bytes. That is acceptable for colours when the picture has no
    // table, while missing pixels make the check fail.
    return Check(headerSize, colours ? coloursSize : 0, bits ? bitsSize : 0);
}

void DibImage::Release()
{
    owned_.clear();
    owned_.shrink_to_fit();
    // The pointers may lead into the buffer just freed, so they are reset along with it.
    header_ = colours_ = bits_ = nullptr;
    kind_ = kNoImage;
    valid_ = false;
}

bool DibImage::FromImage(int kind, const QImage& image, const LogicalPalette* palette)
{
    Release();
    if (kind > 3) kind = kCore;
    if (kind == kNoImage) kind = kCore;
    if (image.isNull() || std::int64_t{image.width()} * image.height() > kMaxDibPixels) return false;
    // The sides have to fit the 16-bit fields of a core header.
    if (kind == kCore && (image.width() > 0xFFFF || image.height() > 0xFFFF)) return false;

    QImage source = image;
    int bits = 24;
    std::vector<QRgb> table;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // Brings both one-bit formats to the bit order of the bitmap, with the leftmost pixel in
        // the highest bit.
        source = image.convertToFormat(QImage::Format_Mono);
        bits = 1;
        {
            const QList<QRgb> ct = source.colorTable();
            table.assign(ct.begin(), ct.end());
        }
    } else if (image.format() == QImage::Format_Indexed8) {
        // Up to 16 colours fit into 4 bits, which halves the rows.
        bits = image.colorCount() <= 16 ? 4 : 8;
        {
            const QList<QRgb> ct = image.colorTable();
            table.assign(ct.begin(), ct.end());
        }
    } else {
        // Every other format becomes 24-bit colour, and transparency is lost.
        source = image.convertToFormat(QImage::Format_RGB888);
    }
    if (palette && !palette->empty()) {
        // Only the colours are exchanged; the pixel indexes stay, so a pixel with index 5 now
        // shows entry 5 of the palette.
        table.clear();
        for (const PaletteEntry& e : *palette) table.push_back(qRgb(e.red, e.green, e.blue));
    }
    // A core header has no used-colours field: its table is always full.
    if (bits <= 8 && kind == kCore) table.resize(CountFromBits(bits), qRgb(0, 0, 0));
    // Entries that no index can reach are dropped: a 4-bit picture keeps 16 of a palette of 256.
    if (bits <= 8 && table.size() > CountFromBits(bits)) table.resize(CountFromBits(bits));

    const std::uint32_t headerSize = HeaderBytes(kind);
    const std::size_t entry = kind == kCore ? 3 : 4;
    const std::int64_t rowBytes = (std::int64_t{source.width()} * bits + 31) / 32 * 4;
    const std::int64_t imageSize = rowBytes * source.height();
    // The zero fill matters: header fields not set below, the fourth byte of table entries and the
    // row padding stay 0, and the 4-bit rows are built by or-ing into it.
    owned_.assign(headerSize + table.size() * entry + static_cast<std::size_t>(imageSize), 0);
    std::uint8_t* h = owned_.data();
    PutU32(h, headerSize);
    if (kind == kCore) {
        PutU16(h + 4, source.width());
        PutU16(h + 6, source.height());
        PutU16(h + 8, 1);
        PutU16(h + 10, bits);
    } else {
        PutU32(h + 4, source.width());
        PutU32(h + 8, source.height());
        PutU16(h + 12, 1);
        PutU16(h + 14, bits);
        PutU32(h + 20, static_cast<std::uint32_t>(imageSize));
        PutU32(h + 32, static_cast<std::uint32_t>(table.size()));
    }
    std::uint8_t* c = h + headerSize;
    for (QRgb rgb : table) {
        // Table entries are stored blue first.
        c[0] = static_cast<std::uint8_t>(qBlue(rgb));
        c[1] = static_cast<std::uint8_t>(qGreen(rgb));
        c[2] = static_cast<std::uint8_t>(qRed(rgb));
        c += entry;
    }
    std::uint8_t* out = c;
    for (int y = 0; y < source.height(); ++y) {
        const uchar* line = source.constScanLine(source.height() - 1 - y);
        std::uint8_t* row = out + rowBytes * y;
        if (bits == 24) {
            for (int x = 0; x < source.width(); ++x) {
                // The image has red first and the bitmap blue first, so the outer bytes change
                // places.
                row[3 * x] = line[3 * x + 2];
                row[3 * x + 1] = line[3 * x + 1];
                row[3 * x + 2] = line[3 * x];
            }
        } else if (bits == 8 || bits == 1) {
            // Copies only the bytes that hold pixels, 2 for 10 pixels of one bit; the padding is
            // left at 0.
            std::memcpy(row, line, static_cast<std::size_t>((source.width() * bits + 7) / 8));
        } else {
            // The left pixel of a pair goes into the high half: indexes 3 and 10 give 0x3A.
            for (int x = 0; x < source.width(); ++x) row[x / 2] |= static_cast<std::uint8_t>((line[x] & 0x0F) << (x % 2 ? 0 : 4));
        }
    }
    // Attach would release the buffer just filled, so the inner function is called.
    return AttachPacked(owned_.data(), owned_.size());
}

bool DibImage::CreateBitmap(QImage* image, LogicalPalette* palette) const
{
    if (!valid_) return false;
    const std::uint32_t compression = Compression();
    if (compression != 0 && compression != 3) return false;
    const int bits = BitCount();
    const std::uint32_t count = ColourCount();
    const std::size_t entry = kind_ == kCore ? 3 : 4;
    LogicalPalette table;
    // With compression 3 the entries of deeper pixels are masks and must not end up in the
    // palette.
    if (bits <= 8 || (count > 0 && compression != 3)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = colours_ + i * entry;
            table.push_back(PaletteEntry{e[2], e[1], e[0], 0});
        }
    }
    // These masks split a 16-bit pixel into 5 bits for each colour and apply when the bitmap
    // brings none of its own.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == 3 && bits >= 16) {
        // Check has made sure that three entries are there.
        for (int i = 0; i < 3; ++i) std::memcpy(&masks[i], colours_ + 4 * i, 4);
    }
    if (image) {
        const int w = Width();
        const bool topDown = Height() < 0;
        const int h = topDown ? -Height() : Height();
        QImage out(w, h, QImage::Format_RGB32);
        if (out.isNull()) return false;
        const std::int32_t rowBytes = RowBytes();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = bits_ + std::int64_t{rowBytes} * (topDown ? y : h - 1 - y);
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                QRgb rgb = 0;
                if (bits <= 8) {
                    const int bitPos = x * bits;
                    // Pixels fill a byte from its high end: at 4 bits, pixel 3 starts at bit 12,
                    // so it is in byte 1 with a shift of 0.
                    const unsigned index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                    // An index beyond a short table leaves the pixel black.
                    if (index < table.size()) rgb = qRgb(table[index].red, table[index].green, table[index].blue);
                } else if (bits == 24) {
                    rgb = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                } else {
                    std::uint32_t pixel = 0;
                    std::memcpy(&pixel, row + (bits / 8) * x, bits / 8);
                    rgb = qRgb(MaskedChannel(pixel, masks[0]), MaskedChannel(pixel, masks[1]), MaskedChannel(pixel, masks[2]));
                }
                // Format_RGB32 expects the top byte to be 0xFF.
                line[x] = rgb | 0xFF000000u;
            }
        }
        *image = std::move(out);
    }
    if (palette) *palette = std::move(table);
    return true;
}

bool DibImage::ToPacked(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* bitsOut) const
{
    if (!valid_) return false;
    const std::uint32_t count = ColourCount();
    // Takes the checked size, so the new header is right even where the old one declares 0 or too
    // little.
    const auto imageSize = static_cast<std::uint32_t>(StoredImageSize());
    out.assign(40 + std::size_t{count} * 4 + (bitsOut ? 0 : imageSize), 0);
    std::uint8_t* h = out.data();
    if (kind_ == kCore) {
        PutU32(h, 40);
        PutU32(h + 4, static_cast<std::uint32_t>(Width()));
        PutU32(h + 8, static_cast<std::uint32_t>(Height()));
        PutU16(h + 12, 1);
        PutU16(h + 14, static_cast<std::uint32_t>(BitCount()));
        PutU32(h + 20, imageSize);
        PutU32(h + 32, count);
        // Three-byte entries are spread to four; the last byte is already 0.
        for (std::uint32_t i = 0; i < count; ++i) std::memcpy(h + 40 + 4 * i, colours_ + 3 * i, 3);
    } else {
        // The longer header begins with the same 40 bytes, so copying them and correcting the size
        // is enough. A negative height is kept, which suits the rows, as they are copied in their
        // stored order.
        std::memcpy(h, header_, 40);
        PutU32(h, 40);
        PutU32(h + 20, imageSize);
        std::memcpy(h + 40, colours_, std::size_t{count} * 4);
    }
    std::uint8_t* rows = h + 40 + std::size_t{count} * 4;
    if (bitsOut) {
        bitsOut->assign(bits_, bits_ + imageSize);
    } else {
        std::memcpy(rows, bits_, imageSize);
    }
    return true;
}

bool BitmapFromPackedDib(const std::uint8_t* packed, std::size_t size, QImage* image, LogicalPalette* palette)
{
    if (!packed) return false;
    DibImage dib;
    // The view ends with this function, but the image and palette are copies, so packed may be
    // freed afterwards.
    return dib.Attach(packed, size) && dib.CreateBitmap(image, palette);
}

bool LoadBitmapFile(const std::string& path, QImage* image, LogicalPalette* palette)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The file was opened at its end, so the position is its length. A failed query gives -1 and
    // is refused by the next test.
    const std::streamoff length = in.tellg();
    if (length <= static_cast<std::streamoff>(kFileHeaderSize) || length > kMaxBitmapFileSize) return false;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(length) - kFileHeaderSize);
    in.seekg(static_cast<std::streamoff>(kFileHeaderSize));
    if (!in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()))) return false;
    return BitmapFromPackedDib(packed.data(), packed.size(), image, palette);
}

std::unique_ptr<DibImage> MakeDibFromBitmap(const QImage& image, const LogicalPalette* palette, int kind)
{
    auto dib = std::make_unique<DibImage>();
    // The result is not tested here: a failed conversion still returns an object, but an empty
    // one, so a non-null pointer does not prove success.
    dib->FromImage(kind, image, palette);
    return dib;
}
