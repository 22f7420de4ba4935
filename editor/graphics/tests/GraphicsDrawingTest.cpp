// Drawing the service's pictures from the memory cache (read once, read
// again when the file changes) and moving pictures through the system
// clipboard in both directions.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "AlertRecorder.h"
#include "GraphicsService.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

namespace fs = std::filesystem;

using graphics_test::Alerts;

QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        lwp::EnsureGuiApplication();
        dir_ = fs::path(::testing::TempDir()) / ("gfxdraw-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    FileSpec Save(const QImage& image, const char* name) {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return FileSpec(TextString(path.string().c_str()));
    }
    // The colour at the middle of a 100 x 100 device after drawing the
    // picture over all of it.
    lwp::Colour DrawnColour(std::uint32_t id) {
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

TEST_F(Drawing, ReadOnceKeptInTheCacheAndReadAgainWhenTheFileChanges) {
    const FileSpec file = Save(Filled(40, 30, qRgb(200, 30, 30)), "a.png");
    const std::uint32_t id = service.CreatePicture(FileSpec(), 0, file, 0, 1);
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(200, 30, 30));
    ASSERT_EQ(service.Cache().Nodes().size(), 1u);
    const PictureObject* first = service.Cache().Nodes().front().object.get();
    // The 40 x 30 pixels and their copy stretched to the view's 100 x 100.
    EXPECT_EQ(service.Cache().Nodes().front().sizeKB, (40 * 30 * 4 + 100 * 100 * 4 + 512) / 1024);
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(200, 30, 30));
    EXPECT_EQ(service.Cache().Nodes().front().object.get(), first);  // not read again

    // A second picture of the same file shares the pixels.
    const std::uint32_t other = service.CreatePicture(Save(Filled(8, 8, qRgb(0, 0, 0)), "t.png"), 0, file, 0, 1);
    ASSERT_NE(other, id);
    ASSERT_TRUE(service.Decoded(other));
    EXPECT_EQ(service.Cache().Nodes().size(), 2u);

    // The file is replaced (same size on disk, a later time): read again.
    Save(Filled(40, 30, qRgb(30, 30, 200)), "a.png");
    fs::last_write_time(dir_ / "a.png", fs::last_write_time(dir_ / "a.png") + std::chrono::seconds(5));
    EXPECT_EQ(DrawnColour(id), lwp::Rgb(30, 30, 200));

    // The picture's last release lets its pixels go.
    service.ReleasePicture(id, 1);
    for (const auto& node : service.Cache().Nodes())
        EXPECT_NE(node.users, std::vector<std::uint32_t>{id});
    // A file that cannot be read draws nothing.
    const std::uint32_t broken = service.CreatePicture(FileSpec(), 0, FileSpec(TextString((dir_ / "none.png").string().c_str())), 0, 1);
    auto dc = lwp::DeviceContext::CreateRaster(10, 10, lwp::kLogicalPerInch);
    EXPECT_FALSE(service.DrawGraphic(broken, *dc, {0, 0, 10, 10}, {0, 0, 10, 10}));
}

TEST_F(Drawing, APictureCopiedPastesElsewhereAsAnImage) {
    const std::uint32_t id = service.CreatePicture(FileSpec(), 0, Save(Filled(64, 48, qRgb(30, 160, 40)), "c.png"),
                                                   0, 1);
    ASSERT_TRUE(service.CopyGraphicToClipboard(id));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasImage());
    // Programs that read PNG get the same picture.
    const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    const QImage image = QGuiApplication::clipboard()->image();
    for (const QImage& offered : {png, image}) {
        ASSERT_EQ(offered.size(), QSize(64, 48));
        EXPECT_EQ(offered.pixel(10, 10) & 0xFFFFFF, qRgb(30, 160, 40) & 0xFFFFFFu);
    }
    EXPECT_FALSE(service.CopyGraphicToClipboard(0x1234));
}

// A PNG whose header declares 50,000 x 50,000 pixels.
QByteArray HugePng() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Filled(4, 4, 0).save(&buffer, "PNG");
    for (int at : {16, 20})
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((50000u >> (24 - 8 * i)) & 0xFF);
    return png;
}

TEST_F(Drawing, AnImagePastedFromOutsideBecomesAPicture) {
    Alerts alerts;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const FileSpec folder(TextString(dir_.string().c_str()));
    struct Case {
        const char* what;
        std::function<QMimeData*()> offer;
        bool pastes;
    };
    const Case cases[] = {
        {"image", [] {
             auto* d = new QMimeData;
             d->setImageData(Filled(33, 22, qRgb(230, 204, 26)));
             return d;
         }, true},
        {"bmp bytes only", [] {
             auto* d = new QMimeData;
             QByteArray bmp;
             QBuffer buffer(&bmp);
             buffer.open(QIODevice::WriteOnly);
             Filled(33, 22, qRgb(230, 204, 26)).save(&buffer, "BMP");
             d->setData(QStringLiteral("image/bmp"), bmp);
             return d;
         }, true},
        {"text", [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("no picture"));
             return d;
         }, false},
        {"huge declared", [] {
             auto* d = new QMimeData;
             d->setData(QStringLiteral("image/png"), HugePng());
             return d;
         }, false},
        {"garbage", [] {
             auto* d = new QMimeData;
             d->setData(QStringLiteral("image/jpeg"), QByteArray("\xFF\xD8\xFF garbage", 12));
             return d;
         }, false},
    };
    for (const Case& c : cases) {
        alerts.shown.clear();
        clipboard->setMimeData(c.offer());
        const std::uint32_t id = service.PasteFromClipboard(folder);
        if (!c.pastes) {
            EXPECT_EQ(id, 0u) << c.what;
            EXPECT_EQ(alerts.shown, std::vector<unsigned>{5176}) << c.what;
            continue;
        }
        ASSERT_NE(id, 0u) << c.what;
        EXPECT_EQ(service.ReferenceCount(id, 0), 1) << c.what;
        const lwp::DecodedPicture* picture = service.Decoded(id);
        ASSERT_TRUE(picture && picture->error.empty()) << c.what;
        EXPECT_EQ(picture->image.width, 33) << c.what;
        EXPECT_EQ(picture->image.height, 22) << c.what;
        EXPECT_EQ(DrawnColour(id), lwp::Rgb(230, 204, 26)) << c.what;
        // Only the finished file is left in the folder.
        FileSpec path;
        service.GetPictureFiles(id, nullptr, nullptr, &path, nullptr);
        const std::string native = lwp::ToNativePath(path.GetText().str()).value_or("");
        EXPECT_TRUE(fs::is_regular_file(native)) << c.what;
        EXPECT_FALSE(fs::exists(native + ".part")) << c.what;
    }
}

TEST(ConvertLength, ThroughMillimetresWithTheTablesFactors) {
    struct Case { int from, to; double in, out; };
    const Case cases[] = {
        {1, 7, 1, 25.4 * 2.83465},      // inch to points
        {2, 3, 2.5, 25},                // cm to mm
        {5, 1, 1000, 1000 * 0.0254 * 0.03937},
        {3, 4, 250, 2.5},
        {8, 7, 72000, 72000 * 0.00035278 * 2.83465},
        {3, 0, 25.4, 1152},             // logical units: 1152 to the inch
        {9, 3, 1152, 25.4},
        {7, 7, 12, 12},                 // equal units: unchanged
    };
    for (const Case& c : cases) {
        double x = c.in, y = -2 * c.in;
        GraphicsService::ConvertLength(c.from, c.to, x, y);
        EXPECT_NEAR(x, c.out, 1e-9 * std::max(1.0, c.out)) << c.from << "->" << c.to;
        EXPECT_NEAR(y, -2 * c.out, 2e-9 * std::max(1.0, c.out)) << c.from << "->" << c.to;
    }
}

}  // namespace
