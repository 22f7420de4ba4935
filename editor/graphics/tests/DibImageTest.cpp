// Packed bitmaps: headers of every kind read and written, pixels kept
// through a round trip, and bitmaps that lie about their size refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "DibImage.h"

namespace {

// A packed bitmap of the given header size, bit count, compression and
// used colours, with its rows and table zeroed.
std::vector<std::uint8_t> Packed(std::uint32_t headerSize, int width, int height, int bits, std::uint32_t compression, std::uint32_t used,
                                 std::size_t tail)
{
    // The tail holds everything after the header: masks, colour table and rows. Its size is the
    // caller's choice, which lets a test declare more than it supplies.
    std::vector<std::uint8_t> p(headerSize + tail, 0);
    // Little-endian, low byte first, whatever the byte order of the host.
    auto u16 = [&](std::size_t at, std::uint32_t v) {
        p[at] = v & 0xFF;
        p[at + 1] = (v >> 8) & 0xFF;
    };
    auto u32 = [&](std::size_t at, std::uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    };
    u32(0, headerSize);
    // The 12-byte core header has 16-bit sizes and no fields for compression or used colours, so
    // those two arguments are dropped here.
    if (headerSize == 12) {
        u16(4, width);
        u16(6, height);
        u16(8, 1);
        u16(10, bits);
    } else {
        u32(4, width);
        // A negative height, meaning top-down rows, keeps its two's complement bits through the
        // cast.
        u32(8, static_cast<std::uint32_t>(height));
        u16(12, 1);
        u16(14, bits);
        u32(16, compression);
        // The image size at offset 20 is left at zero; a test that needs one writes it afterwards.
        u32(32, used);
    }
    return p;
}

QImage Pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red follows x, green follows y and blue follows both, so swapped or flipped rows and columns
    // change the picture. Pixel (3, 2) is (120, 120, 125).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256));
    return img;
}

TEST(DibImage, ColourTableFollowsHeaderKindBitsAndCompression)
{
    struct Case {
        std::uint32_t header;
        int bits;
        std::uint32_t compression, used, colours;
    };
    // With no used count, an indexed image has the full table, 256 entries at 8 bits and 16 at 4.
    // A used count of 17 is taken as it stands, and compression 3 counts its three masks as
    // colours.
    const Case cases[] = {
        {12, 8, 0, 0, 256}, {12, 24, 0, 0, 0}, {40, 8, 0, 17, 17}, {40, 8, 0, 0, 256}, {40, 4, 0, 0, 16},
        {40, 24, 0, 0, 0},  {40, 32, 3, 0, 3}, {108, 16, 3, 0, 3}, {40, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Room for the largest table, 256 entries of 4 bytes, and 64 bytes for the rows, which
        // need at most 24 here.
        auto p = Packed(c.header, 3, 2, c.bits, c.compression, c.used, 4 * 256 + 64);
        DibImage dib;
        EXPECT_TRUE(dib.Attach(p.data(), p.size())) << c.header << "/" << c.bits;
        EXPECT_EQ(dib.ColourCount(), c.colours) << c.header << "/" << c.bits;
        std::uint32_t h = 0, t = 0, i = 0;
        const std::uint32_t total = dib.TotalSize(&h, &t, &i);
        EXPECT_EQ(total, h + t + i);
        // Four bytes per entry even for the core header, whose own entries are three bytes: the
        // size is that of the widened table.
        EXPECT_EQ(t, 4 * c.colours);
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12
        // bytes, times 2 rows.
        EXPECT_EQ(i, static_cast<std::uint32_t>((3 * c.bits + 31) / 32 * 4 * 2));
    }
}

TEST(DibImage, PixelsSurviveEveryHeaderKind)
{
    const QImage source = Pattern(7, 5);  // odd width: rows are padded
    // 9 is no known kind and has to fall back to the core header, as checked below.
    for (int kind : {0, 1, 2, 9}) {
        auto dib = MakeDibFromBitmap(source, nullptr, kind);
        ASSERT_TRUE(dib->Valid()) << kind;
        EXPECT_EQ(dib->HeaderKind(), kind == 9 ? DibImage::kCore : kind);
        std::vector<std::uint8_t> packed;
        ASSERT_TRUE(dib->ToPacked(packed));
        std::uint32_t headerSize = 0;
        std::memcpy(&headerSize, packed.data(), 4);
        // Whatever kind the image was made with, the packed form starts with a 40-byte header.
        EXPECT_EQ(headerSize, 40u);
        QImage back;
        ASSERT_TRUE(BitmapFromPackedDib(packed.data(), packed.size(), &back, nullptr)) << kind;
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), source) << kind;
    }
}

TEST(DibImage, CoreIndexedImageWidensItsTableAndKeepsColours)
{
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 255, 0)});
    // Neighbouring pixels get different indexes; pixel (4, 2) has (4 + 2) % 3 = 0, the first
    // colour.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) indexed.setPixel(x, y, (x + y) % 3);
    auto dib = MakeDibFromBitmap(indexed, nullptr, DibImage::kCore);
    ASSERT_TRUE(dib->Valid());
    EXPECT_EQ(dib->BitCount(), 4);
    EXPECT_EQ(dib->ColourCount(), 16u);  // a core header always has the full table
    std::vector<std::uint8_t> packed, bits;
    // With a second buffer the rows go there, so packed holds just the 40-byte header and 16
    // entries of 4 bytes.
    ASSERT_TRUE(dib->ToPacked(packed, &bits));
    EXPECT_EQ(packed.size(), 40u + 16 * 4);
    // Five pixels of 4 bits take 20 bits, padded to 4 bytes for each of the 3 rows.
    EXPECT_EQ(bits.size(), 4u * 3);
    // Entry 1 starts at 40 + 4 and is (200, 100, 50), stored with blue first.
    EXPECT_EQ(packed[40 + 4 * 1 + 0], 50);  // blue, green, red, 0
    EXPECT_EQ(packed[40 + 4 * 1 + 2], 200);
    QImage back;
    LogicalPalette palette;
    ASSERT_TRUE(dib->CreateBitmap(&back, &palette));
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette[2].green, 255);
    EXPECT_EQ(back.pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_EQ(back.pixel(2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(back.pixel(4, 2), qRgb(10, 20, 30));
}

TEST(DibImage, BitFieldsAndTopDownRowsDecode)
{
    // 2 x 2, 16 bits 5-6-5, top-down.
    auto p = Packed(40, 2, -2, 16, 3, 0, 12 + 8);
    // The masks stand right after the header, where a colour table would be, which puts the rows
    // at 40 + 12 = 52.
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(p.data() + 40, masks, 12);
    const std::uint16_t px[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    // Two 16-bit pixels fill 4 bytes, so the rows need no padding. With a negative height the
    // first stored row is the top one.
    std::memcpy(p.data() + 52, px, 4);
    std::memcpy(p.data() + 56, px + 2, 4);
    QImage img;
    ASSERT_TRUE(BitmapFromPackedDib(p.data(), p.size(), &img, nullptr));
    // A full 5-bit field has to widen to 255, not to 31 * 8 = 248.
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(DibImage, LyingTruncatedAndHugeBitmapsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // 100 rows of 300 bytes need 30000 bytes, and 100 are there.
    cases.push_back({"rows cut short", Packed(40, 100, 100, 24, 0, 0, 100)});
    // 150000 bytes a row times 50000 rows is 7.5 billion, more than 32 bits can hold, so the size
    // has to be worked out in a wider type.
    cases.push_back({"50000 x 50000 declared", Packed(40, 50000, 50000, 24, 0, 0, 64)});
    // 0x40000000 entries of 4 bytes come to 2^32, which wraps to 0 in 32 bits and would then seem
    // to fit.
    cases.push_back({"colour table past the end", Packed(40, 2, 2, 8, 0, 0x40000000, 64)});
    cases.push_back({"header cut short", std::vector<std::uint8_t>{40, 0, 0, 0, 1, 0}});
    cases.push_back({"zero width", Packed(40, 0, 2, 24, 0, 0, 64)});
    cases.push_back({"odd bit count", Packed(40, 2, 2, 7, 0, 0, 64)});
    auto declared = Packed(40, 2, 2, 24, 0, 0, 64);
    // Offset 22 is the third byte of the image size field at 20, so the field reads 0x100000.
    declared[22] = 0x10;  // an image size of 1 MB over 64 bytes of rows
    cases.push_back({"image size past the end", declared});
    // Compression 3 needs three masks, while the used count claims one colour.
    cases.push_back({"bit fields with one mask", Packed(40, 2, 2, 16, 3, 1, 64)});
    auto png = Packed(40, 2, 2, 24, 0, 0, 64);
    // The signature replaces the header size, which then matches no header kind.
    std::memcpy(png.data(), "\x89PNG", 4);  // a PNG given as a bitmap
    cases.push_back({"PNG signature", png});
    for (const Case& c : cases) {
        QImage img;
        EXPECT_FALSE(BitmapFromPackedDib(c.bytes.data(), c.bytes.size(), &img, nullptr)) << c.what;
        // A refused bitmap must also leave the caller's image untouched.
        EXPECT_TRUE(img.isNull()) << c.what;
    }
}

TEST(DibImage, BitmapFilesLoadAndEmptyOnesFail)
{
    const std::string dir = ::testing::TempDir();
    const QImage source = Pattern(9, 4);
    ASSERT_TRUE(source.save(QString::fromStdString(dir + "/dib-ok.bmp"), "BMP"));
    QImage img;
    ASSERT_TRUE(LoadBitmapFile(dir + "/dib-ok.bmp", &img, nullptr));
    EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), source);

    // Opening and closing the stream creates a file of zero bytes.
    std::ofstream(dir + "/dib-empty.bmp").close();
    EXPECT_FALSE(LoadBitmapFile(dir + "/dib-empty.bmp", &img, nullptr));
    EXPECT_FALSE(LoadBitmapFile(dir + "/dib-missing.bmp", &img, nullptr));
    // The temporary folder is shared with other tests, so both files are removed.
    std::remove((dir + "/dib-ok.bmp").c_str());
    std::remove((dir + "/dib-empty.bmp").c_str());
}

TEST(AppPalette, FixedPalettesAndWhatIsRealisedNext)
{
    AppPalette app(nullptr);
    EXPECT_EQ(app.Mode(), 0);
    const LogicalPalette& program = app.ProgramPalette();
    ASSERT_EQ(program.size(), 252u);
    EXPECT_EQ(program[1].red, 128);
    EXPECT_EQ(program[8].red, 31);  // the greys come first
    EXPECT_EQ(program[8].blue, 31);
    EXPECT_EQ(program[19].red, 61);  // then the red ramp from dark to light
    EXPECT_EQ(program[23].red, 213);
    EXPECT_EQ(program[23].green, 0);
    EXPECT_EQ(program[251].blue, 255);
    const LogicalPalette& grey = app.GreyPalette();
    ASSERT_EQ(grey.size(), 32u);
    // The greys rise by 8, so entry 30 is 240; the last is 255 instead of 248 so that the ramp
    // ends in pure white.
    EXPECT_EQ(grey[30].green, 240);
    EXPECT_EQ(grey[31].red, 255);

    // Mode 0: the program palette is due until it has been realised once.
    app.SetPicturePalette({{1, 2, 3, 0}});
    EXPECT_EQ(app.NextToRealise(), &program);
    app.Realise();
    EXPECT_EQ(app.NextToRealise(), nullptr);
    // A new picture palette does not make anything due again in this mode, though it is stored and
    // can be read back.
    app.SetPicturePalette({{4, 5, 6, 0}});
    EXPECT_EQ(app.NextToRealise(), nullptr);
    EXPECT_EQ(app.PicturePalette()->at(0).red, 4);
}

}  // namespace
