// Drawing the documents' pictures when no import list names their type:
// from the memory cache, read once and again when the file changes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <unistd.h>

#include "GraphicsService.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

namespace fs = std::filesystem;

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwp::EnsureGuiApplication();
        dir_ = fs::path(::testing::TempDir()) / ("gfxdraw-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    FileSpec Save(const QImage& image, const char* name)
    {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return FileSpec(TextString(path.string().c_str()));
    }
    // The colour at the middle of a 100 x 100 device after drawing the
    // picture over all of it.
    lwp::Colour DrawnColour(std::int32_t id)
    {
        auto dc = lwp::DeviceContext::CreateRaster(100, 100, lwp::kLogicalPerInch);
        const lwp::LRect all{0, 0, 100, 100};
        EXPECT_TRUE(service.DrawGraphic(id, *dc, all, all));
        lwp::Colour c = 0;
        EXPECT_TRUE(dc->PixelAt(50, 50, c));
        return c;
    }

    fs::path dir_;
    GraphicsService service{nullptr, "", ""};
};

TEST_F(Drawing, ReadOnceKeptInTheCacheAndReadAgainWhenTheFileChanges)
{
    const FileSpec file = Save(Filled(40, 30, qRgb(200, 30, 30)), "a.png");
    const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, file, 0x4, 1);
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(200, 30, 30));
    ASSERT_EQ(service.Cache().Nodes().size(), 1u);
    const PictureObject* first = service.Cache().Nodes().front().object.get();
    // The 40 x 30 pixels and their copy stretched to the view's 100 x 100.
    EXPECT_EQ(service.Cache().Nodes().front().sizeKB, (40 * 30 * 4 + 100 * 100 * 4 + 512) / 1024);
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(200, 30, 30));
    EXPECT_EQ(service.Cache().Nodes().front().object.get(), first);  // not read again

    // A second picture of the same file shares the pixels.
    const std::int32_t other = service.AcquireGraphic(Save(Filled(8, 8, qRgb(0, 0, 0)), "t.png"), 0x4, file, 0x4, 1);
    ASSERT_NE(other, id);
    ASSERT_TRUE(service.Decoded(other));
    EXPECT_EQ(service.Cache().Nodes().size(), 2u);

    // The file is replaced (same size on disk, a later time): read again.
    Save(Filled(40, 30, qRgb(30, 30, 200)), "a.png");
    fs::last_write_time(dir_ / "a.png", fs::last_write_time(dir_ / "a.png") + std::chrono::seconds(5));
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(30, 30, 200));

    // The picture's last release lets its pixels go.
    service.ReleaseGraphic(id, 1);
    for (const auto& node : service.Cache().Nodes()) EXPECT_NE(node.users, std::vector<std::uint32_t>{static_cast<std::uint32_t>(id)});
    // A file that cannot be read draws nothing.
    const std::int32_t broken = service.AcquireGraphic(FileSpec(), 0, FileSpec(TextString((dir_ / "none.png").string().c_str())), 0x4, 1);
    auto dc = lwp::DeviceContext::CreateRaster(10, 10, lwp::kLogicalPerInch);
    EXPECT_FALSE(service.DrawGraphic(broken, *dc, {0, 0, 10, 10}, {0, 0, 10, 10}));
}

TEST(ConvertLength, ThroughMillimetresWithTheTablesFactors)
{
    struct Case {
        int from, to;
        double in, out;
    };
    const Case cases[] = {
        {1, 7, 1, 25.4 * 2.83465},  // inch to points
        {2, 3, 2.5, 25},  // cm to mm
        {5, 1, 1000, 1000 * 0.0254 * 0.03937},
        {3, 4, 250, 2.5},
        {8, 7, 72000, 72000 * 0.00035278 * 2.83465},
        {3, 0, 25.4, 1152},  // logical units: 1152 to the inch
        {9, 3, 1152, 25.4},
        {7, 7, 12, 12},  // equal units: unchanged
    };
    for (const Case& c : cases) {
        double x = c.in, y = -2 * c.in;
        GraphicsService::ConvertLength(c.from, c.to, x, y);
        EXPECT_NEAR(x, c.out, 1e-9 * std::max(1.0, c.out)) << c.from << "->" << c.to;
        EXPECT_NEAR(y, -2 * c.out, 2e-9 * std::max(1.0, c.out)) << c.from << "->" << c.to;
    }
}

}  // namespace
