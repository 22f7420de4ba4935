// Metafile files read and written without an outside library: the three
// layouts recognised, the sizes and units they give, what is refused.
#include <gtest/gtest.h>

#include "GuiTestEnvironment.h"

#include <QPainter>
#include <filesystem>
#include <fstream>

#include "MetafileConversion.h"
#include "NativeMetafileBinding.h"
#include "platform/imaging/PictureDecoder.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

using lwp::Metafile;
using lwp::MetafileKind;

class NativeMetafile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lw-native-metafile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        dc_ = lwp::DeviceContext::CreateRaster(16, 16, 96);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A Windows metafile that sets a window of w x h and fills half of it.
    static Metafile Plain(std::int32_t w, std::int32_t h)
    {
        lwp::MetafileWriter writer(MetafileKind::Windows);
        writer.SetMapMode(8);
        writer.SetWindowExt(w, h);
        writer.SelectObject(writer.CreateBrush(0, lwp::Rgb(0, 0, 255)));
        writer.Rectangle({0, 0, w / 2, h});
        // Files under 100 bytes are not read: a few more records.
        writer.SelectObject(writer.CreatePen(0, 0, lwp::Rgb(0, 0, 255)));
        writer.Polyline({{0, 0}, {w / 4, h / 4}, {w / 2, 0}, {0, h / 2}});
        return writer.Finish({}, {}, {});
    }
    std::filesystem::path folder_;
    std::unique_ptr<lwp::DeviceContext> dc_;
};

TEST_F(NativeMetafile, ReadsTheThreeLayouts)
{
    // Placeable: box and units from its header, bits from offset 22.
    const std::string placeable = (folder_ / "box.wmf").string();
    ASSERT_TRUE(WritePlaceableMetafile(placeable, Plain(1440, 720), {10, 20, 1450, 740}, 1440));
    MetafilePicture p;
    ASSERT_EQ(ImportMetafileFile(placeable, *dc_, p), 0);
    EXPECT_EQ(p.metafile.kind, MetafileKind::Windows);
    EXPECT_EQ((std::vector<int>{p.originX, p.originY, p.extentX, p.extentY, p.unitsX, p.unitsY}),
              (std::vector<int>{10, 20, 1440, 720, 1440, 1440}));
    // Written back it keeps its box and units.
    const std::string again = (folder_ / "again.wmf").string();
    ASSERT_TRUE(ExportMetafileFile(again, p, *dc_));
    MetafilePicture q;
    ASSERT_EQ(ImportMetafileFile(again, *dc_, q), 0);
    EXPECT_EQ((std::vector<int>{q.originX, q.originY, q.extentX, q.extentY, q.unitsX}), (std::vector<int>{10, 20, 1440, 720, 1440}));

    // Enhanced: units from the reference device, drawn back the same.
    const std::string emf = (folder_ / "pic.emf").string();
    ASSERT_TRUE(ExportMetafileFile(emf, p, *dc_));
    MetafilePicture e;
    ASSERT_EQ(ImportMetafileFile(emf, *dc_, e), 0);
    EXPECT_EQ(e.metafile.kind, MetafileKind::Enhanced);
    const QImage drawn = RenderMetafile(e.metafile, 40, 20, 0xFFFFFF);
    EXPECT_EQ(drawn.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(30, 10), qRgb(255, 255, 255));

    // Plain: measured; small pictures at the device's resolution, one
    // four inches wide at 96 per inch without viewport extents at 2540.
    struct Case {
        std::int32_t w, h, units;
    };
    for (const Case c : {Case{192, 96, 96}, Case{384, 96, 2540}}) {
        const Metafile m = Plain(c.w, c.h);
        MetafilePicture plain;
        ASSERT_EQ(ImportMetafileFile(Write("plain.wmf", m.bytes), *dc_, plain), 0);
        EXPECT_EQ(plain.extentX, c.w);
        EXPECT_EQ(plain.unitsX, c.units);
    }
}

TEST_F(NativeMetafile, PicturesOfDocumentsDrawMetafiles)
{
    // Two inches by one, the left half blue: as a placeable Windows
    // metafile and as an enhanced one.
    const std::string wmf = (folder_ / "pic.wmf").string();
    ASSERT_TRUE(WritePlaceableMetafile(wmf, Plain(2000, 1000), {0, 0, 2000, 1000}, 1000));
    MetafilePicture picture;
    ASSERT_EQ(ImportMetafileFile(wmf, *dc_, picture), 0);
    const std::string emf = (folder_ / "pic.emf").string();
    ASSERT_TRUE(ExportMetafileFile(emf, picture, *dc_));
    for (const std::string& path : {wmf, emf}) {
        SCOPED_TRACE(path);
        lwp::DecodedPicture decoded;
        ASSERT_TRUE(lwp::DecodePictureFile(path, decoded, 1600)) << decoded.error;
        EXPECT_NEAR(decoded.width, 5080, 30);
        EXPECT_NEAR(decoded.height, 2540, 30);
        ASSERT_EQ(decoded.image.width, 192);
        ASSERT_EQ(decoded.image.height, 96);
        EXPECT_EQ(decoded.image.pixels[48 * 192 + 40], 0xFF0000FFu);
        EXPECT_EQ(decoded.image.pixels[48 * 192 + 150] >> 24, 0u);  // transparent ground
    }
    std::vector<std::uint8_t> damaged = Plain(100, 100).bytes;
    damaged[18] = 0xFF;  // the first record's size runs past the end
    damaged[19] = 0xFF;
    lwp::DecodedPicture decoded;
    EXPECT_FALSE(lwp::DecodePictureFile(Write("damaged.wmf", damaged), decoded, 1600));
    EXPECT_FALSE(decoded.error.empty());
}

TEST_F(NativeMetafile, RefusesWhatIsNotAWholeMetafile)
{
    std::vector<std::uint8_t> disk = Plain(100, 100).bytes;
    disk[0] = 2;  // a plain metafile of disk type is not recognised
    std::vector<std::uint8_t> cut = Plain(100, 100).bytes;
    cut.resize(cut.size() - 10);
    std::vector<std::uint8_t> lying = Plain(100, 100).bytes;
    lying[8] = 0x7F;  // size in words far past the file
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    png.resize(200, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int message;
    };
    const Case cases[] = {
        {"disk type without placeable header", disk, kMetafileUnreadable},
        {"cut short", cut, kMetafileUnreadable},
        {"size past the end", lying, kMetafileUnreadable},
        {"shorter than 100 bytes", std::vector<std::uint8_t>(60, 1), kMetafileUnreadable},
        {"a PNG named .wmf", png, kMetafileUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetafilePicture p;
        EXPECT_EQ(ImportMetafileFile(Write("bad.wmf", c.bytes), *dc_, p), c.message);
    }
    MetafilePicture p;
    EXPECT_EQ(ImportMetafileFile((folder_ / "missing.wmf").string(), *dc_, p), kMetafileUnavailable);
}

TEST_F(NativeMetafile, ExtensionsAndClipboardUnits)
{
    EXPECT_TRUE(NativeSupportsExtension("WMF", 1016));
    EXPECT_TRUE(NativeSupportsExtension("emf", 1020));
    EXPECT_FALSE(NativeSupportsExtension("emf", 1016));
    EXPECT_FALSE(NativeSupportsExtension("png", 1020));
    EXPECT_EQ(NativePictureKindForExtension("wmf"), 1);
    EXPECT_EQ(NativePictureKindForExtension("emf"), 2);
    struct Case {
        std::int32_t mode, units;
    };
    for (const Case c : {Case{2, 254}, Case{4, 100}, Case{5, 1000}, Case{6, 1440}, Case{8, 2540}, Case{1, 2540}})
        EXPECT_EQ(UnitsPerInchForMapMode(c.mode), c.units) << c.mode;
    const Metafile m = Plain(1000, 500);
    MetafilePicture p;
    ASSERT_TRUE(PictureFromMetafilePict(6, 1440, 720, m.bytes.data(), m.bytes.size(), p));
    std::int32_t x = 0, y = 0;
    MetafilePictExtents(p, x, y);
    EXPECT_EQ(x, 2540);
    EXPECT_EQ(y, 1270);
    // An enhanced metafile in memory becomes a Windows one of its frame.
    PicturePlacement placement;
    placement.width = 2540;
    placement.height = 1270;
    const Metafile emf = ToEnhancedMetafile(placement, m, *dc_);
    MetafilePicture fromEmf;
    ASSERT_TRUE(PictureFromEnhancedMetafile(emf, *dc_, fromEmf));
    EXPECT_EQ(fromEmf.metafile.kind, MetafileKind::Windows);
    EXPECT_NEAR(fromEmf.extentX, 2540, 2);
}

}  // namespace
