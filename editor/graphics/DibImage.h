// Device-independent bitmaps in memory (the form of BMP files, bitmap
// resources and clipboard DIB data) and the program's palettes. A packed
// bitmap is a header, a colour table and the pixel rows; DibImage reads
// one in place, never past the bytes it was given, and turns it into a
// QImage with its logical palette, or builds one from a QImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

class IniDbase;

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};
using LogicalPalette = std::vector<PaletteEntry>;

// Pictures larger than this many pixels are refused before any memory is
// taken for them, whatever their header declares.
constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 26;

class DibImage {
public:
    // Header kinds: a 12-byte core header with 3-byte colour entries, a
    // 40-byte information header, a 108-byte version-4 header.
    enum Kind : int { kCore = 0, kInfo = 1, kV4 = 2, kNoImage = 3 };

    DibImage() = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // Wraps the packed bitmap of size bytes without copying it. The header
    // size decides the kind (40 info, 108 version 4, anything else core).
    // The image is invalid when the header, the colour table or the rows
    // it declares do not fit in size, or it declares more than
    // kMaxDibPixels pixels.
    bool Attach(const std::uint8_t* packed, std::size_t size);
    // The same from separate parts, each with its length.
    bool AttachParts(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* colours, std::size_t coloursSize,
                     const std::uint8_t* bits, std::size_t bitsSize);
    // Builds an owned packed bitmap of the header kind (a kind above 3
    // becomes core) from the image: 1, 4 or 8 bits with its colour table
    // for indexed images, else 24 bits; the palette, when given and not
    // empty, becomes the colour table. Invalid when the image is null or
    // too large.
    bool FromImage(int kind, const QImage& image, const LogicalPalette* palette);

    // The pixels as an image and, when asked, the colour table as a
    // palette. False (outputs left empty) for an invalid image or
    // compressed rows other than bit fields.
    bool CreateBitmap(QImage* image, LogicalPalette* palette) const;
    // The image as a packed bitmap with a 40-byte information header and
    // 4-byte colour entries (a core header is widened); with bitsOut the
    // rows go there instead of after the table. False for an invalid image.
    bool ToPacked(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* bitsOut = nullptr) const;

    bool Valid() const { return valid_; }
    int HeaderKind() const { return kind_; }
    std::uint32_t HeaderSize() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    int BitCount() const;
    std::uint32_t Compression() const;
    std::uint32_t ColourCount() const;
    std::uint32_t ImageSize() const;
    // The sum of the three sizes.
    std::uint32_t TotalSize(std::uint32_t* headerSize, std::uint32_t* colourTableSize, std::uint32_t* imageSize) const;
    // Frees an owned block and forgets the image.
    void Release();

private:
    bool AttachPacked(const std::uint8_t* packed, std::size_t size);
    std::uint32_t ReadU32(std::size_t offset) const;
    std::uint16_t ReadU16(std::size_t offset) const;
    std::int32_t RowBytes() const;
    // The bytes of the rows: the declared size, and never less than the
    // uncompressed rows need.
    std::int64_t StoredImageSize() const;
    bool Check(std::size_t headerSize, std::size_t coloursSize, std::size_t bitsSize);

    int kind_ = kNoImage;
    bool valid_ = false;
    const std::uint8_t* header_ = nullptr;
    const std::uint8_t* colours_ = nullptr;
    const std::uint8_t* bits_ = nullptr;
    std::vector<std::uint8_t> owned_;
};

// The image and the palette of a packed bitmap; false for none.
bool BitmapFromPackedDib(const std::uint8_t* packed, std::size_t size, QImage* image, LogicalPalette* palette);
// A bitmap file: the 14-byte file header is skipped unchecked and the
// rest read as a packed bitmap. An empty, unreadable or oversized file
// fails without its contents being read.
bool LoadBitmapFile(const std::string& path, QImage* image, LogicalPalette* palette);
// An owned packed bitmap of the kind made from the image and palette.
std::unique_ptr<DibImage> MakeDibFromBitmap(const QImage& image, const LogicalPalette* palette, int kind);

// The program's palettes. Views draw in true colour, so realising a
// palette never changes a colour; what is kept is which palette pictures
// would be realised with and the fixed palettes the controls draw from.
class AppPalette {
public:
    // Mode 0 program palette, 1 picture palette (section 706, key 717:
    // any value but 1 means 0).
    explicit AppPalette(IniDbase* settings);
    int Mode() const { return mode_; }
    // 252 entries: eight static colours, the program's greys and colour
    // ramps from dark to light, the other eight static colours.
    const LogicalPalette& ProgramPalette();
    // The greys 0, 8, ..., 240 and white.
    const LogicalPalette& GreyPalette();
    // Takes the picture's palette; in mode 1 it is realised next, in mode 0
    // the program palette is, until it has been realised once.
    void SetPicturePalette(LogicalPalette palette);
    const LogicalPalette* PicturePalette() const { return picture_ ? &*picture_ : nullptr; }
    // The palette the next realisation uses (none when nothing is due).
    const LogicalPalette* NextToRealise() const { return next_; }
    // Realises the palette due (the program palette in mode 0) and clears
    // what was due; true colour devices change no entry, so the count of
    // changed entries is 0.
    int Realise();
    bool ProgramRealised() const { return programRealised_; }

private:
    int mode_ = 0;
    std::unique_ptr<LogicalPalette> program_;
    std::unique_ptr<LogicalPalette> grey_;
    std::unique_ptr<LogicalPalette> picture_;
    const LogicalPalette* next_ = nullptr;
    bool programRealised_ = false;
};
