// Picture files that lie about their type, stop short or declare a huge
// size are refused without a crash, and a picture under a wrong
// extension is still read by its contents.
#include <gtest/gtest.h>

#include <QBuffer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DibImage.h"
#include "platform/imaging/PictureDecoder.h"

namespace {

namespace fs = std::filesystem;

QByteArray Encoded(const char* format)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// A PNG whose header declares width x height and whose data is a few bytes.
QByteArray PngDeclaring(std::uint32_t width, std::uint32_t height)
{
    QByteArray png = Encoded("PNG");
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    return png;
}

TEST(BadPictures, RefusedWithoutCrashOrReadByContents)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("badpics-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"lying.jpg", Encoded("PNG"), true},  // a PNG named .jpg: read as what it is
        {"truncated.png", Encoded("PNG").left(60), false},
        {"truncated.jpg", Encoded("JPEG").left(100), false},
        {"huge.png", PngDeclaring(50000, 50000), false},
        {"garbage.bmp", QByteArray("BM this is not a bitmap at all"), false},
        {"empty.gif", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
        lwp::DecodedPicture picture;
        const bool ok = lwp::DecodePictureFile(path, picture);
        EXPECT_EQ(ok, c.decodes) << c.name;
        if (ok) {
            EXPECT_EQ(picture.image.width, 40) << c.name;
        } else {
            EXPECT_FALSE(picture.error.empty()) << c.name;
        }
        QImage image;
        EXPECT_FALSE(LoadBitmapFile(path, &image, nullptr)) << c.name;  // none of them is a bitmap
    }
    fs::remove_all(dir);
}

}  // namespace
