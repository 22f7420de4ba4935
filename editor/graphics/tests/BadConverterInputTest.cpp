// Hostile and broken picture files: each is refused with its message,
// reported once, inside a child process held to an address-space and time
// limit, so that a crash, a runaway allocation or a hang fails the case.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ConverterFixture.h"
#include "platform/imaging/ImageFiles.h"

// Under the address checker no address-space limit can hold: its shadow
// memory alone is larger, and every allocation of the child would fail. g++
// says it is on through __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define LW_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_ADDRESS_CHECKED 1
#endif
#endif

namespace {

// The child's exit code: 0 when fn answered 0.
int RunLimited(const std::function<int()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
#if !defined(LW_ADDRESS_CHECKED)
        const rlimit memory{1536ull << 20, 1536ull << 20};
        setrlimit(RLIMIT_AS, &memory);
#endif
        alarm(60);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(QByteArray& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray out, body(type);
    body += data;
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    out += body;
    PutBe32(out, Crc32(body));
    return out;
}

// A complete PNG of w x h 1-bit grey pixels, all zero: a few kilobytes for
// any size it declares.
QByteArray ZeroPng(std::uint32_t w, std::uint32_t h, std::uint32_t rowsWritten)
{
    QByteArray header;
    PutBe32(header, w);
    PutBe32(header, h);
    header.append("\x01\x00\x00\x00\x00", 5);
    const QByteArray raw(static_cast<qsizetype>(rowsWritten) * (1 + (w + 7) / 8), '\0');
    const QByteArray deflated = qCompress(raw, 9).mid(4);  // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", deflated) + Chunk("IEND", {});
}

QByteArray Encoded(const char* format)
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A little-endian TIFF whose one strip declares w x h grey pixels.
QByteArray HugeTiff(std::uint32_t w, std::uint32_t h)
{
    QByteArray out("II*\0", 4);
    const auto le16 = [&out](std::uint16_t v) { out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
    const auto le32 = [&](std::uint32_t v) {
        le16(static_cast<std::uint16_t>(v & 0xFFFF));
        le16(static_cast<std::uint16_t>(v >> 16));
    };
    le32(8);
    const std::tuple<std::uint16_t, std::uint16_t, std::uint32_t> tags[] = {
        {256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, 16}};
    le16(static_cast<std::uint16_t>(std::size(tags)));
    for (const auto& [tag, type, value] : tags) {
        le16(tag);
        le16(type);
        le32(1);
        if (type == 3) {
            le16(static_cast<std::uint16_t>(value));
            le16(0);
        } else {
            le32(value);
        }
    }
    le32(0);
    out.append(QByteArray(200 + 16 - out.size(), '\0'));
    return out;
}

QByteArray Eps(const char* body, const char* box = "0 0 40 30")
{
    return QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: ") + box + "\n" + body + "\nshowpage\n%%EOF\n";
}

QByteArray LargePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(14400, 14400), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    painter.drawLine(0, 0, 100, 100);
    painter.end();
    return bytes;
}

class BadConverterInput : public ConverterFixture {};

TEST_F(BadConverterInput, RefusedWithTheirMessageInsideMemoryAndTimeLimits)
{
    const std::string forbidden = PathOf("written-by-postscript.txt");
    const QByteArray png = Encoded("PNG"), jpeg = Encoded("JPEG");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint16_t message;
    } cases[] = {
        // Qt's readers (the first raster kind)
        {"truncated.png", png.left(png.size() / 2), 5825},
        {"truncated.jpg", jpeg.left(jpeg.size() * 2 / 3), 5825},
        {"lying.jpg", png, 5823},
        {"garbage.bmp", QByteArray(300, '\x5A'), 5823},
        {"empty.gif", QByteArray(), 5823},
        {"declared.png", ZeroPng(50000, 50000, 1), 5824},
        {"bomb.png", ZeroPng(20000, 20000, 20000), 5824},
        // The general library: Magick++, Ghostscript, poppler
        {"declared.tif", HugeTiff(50000, 50000), 5445},
        {"lying.tif", png, 5441},
        {"declared.eps", Eps("0 setgray 0 0 10 10 rectfill", "0 0 50000 50000"), 5445},
        {"reads.eps", Eps("(/etc/passwd) (r) file 100 string readstring pop pop"), 5440},
        {"writes.eps", Eps(("(" + forbidden + ") (w) file dup (owned) writestring closefile").c_str()), 5440},
        {"deletes.eps", Eps(("(" + forbidden + ") deletefile").c_str()), 5440},
        {"truncated.pdf", LargePdf().left(300), 5439},
        {"large.pdf", LargePdf(), 5445},
    };
    std::ofstream(forbidden) << "kept";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        std::ofstream(path, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
        const int exit = RunLimited([&] {
            GraphicEntry entry;
            reported_.clear();
            if (Import(entry, path)) return 1;
            service_->ReportFailure(1, entry);
            if (reported_.size() != 1 || reported_[0] != c.message) {
                std::fprintf(stderr, "%s: reported %d, expected %d\n", c.name, reported_.empty() ? 0 : reported_[0], c.message);
                return 2;
            }
            return entry.picture->HasBitmap() ? 3 : 0;
        });
        EXPECT_EQ(exit, 0);
    }
    // PostScript neither wrote nor removed the file.
    std::ifstream in(forbidden);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept");
}

TEST(GeneralLibraryPictures, StillReadLongAfterTheFirstOneWasRead)
{
    char folder[] = "/tmp/lwlate-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/small.tif";
    // Written in a child of its own, so that the reading child below is the
    // first to set the library's limits.
    ASSERT_EQ(RunLimited([&] {
                  QImage picture(8, 6, QImage::Format_RGB32);
                  picture.fill(Qt::red);
                  return lwp::WriteGeneralFile(picture, path, "tif", 24);
              }),
              0);
    const int exit = RunLimited([&] {
        lwp::ImageLimits limits;
        limits.seconds = 1;
        QImage first, later;
        if (lwp::ReadGeneralFile(path, "tif", first, 96, limits) != lwp::kImageOk) return 1;
        sleep(3);
        if (lwp::ReadGeneralFile(path, "tif", later, 96, limits) != lwp::kImageOk) return 2;
        return later.size() == QSize(8, 6) && later.pixel(0, 0) == first.pixel(0, 0) ? 0 : 3;
    });
    EXPECT_EQ(exit, 0);
    std::filesystem::remove_all(folder);
}

TEST(BadPostScript, AnEndlessProgramIsStoppedAtTheTimeLimit)
{
    char folder[] = "/tmp/lwloop-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/loop.eps";
    std::ofstream(path) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n{ 1 pop } loop\n";
    lwp::ImageLimits limits;
    limits.seconds = 2;
    QImage image;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(lwp::RenderPostScript(path, 96, image, limits), lwp::kImageTimeOut);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(image.isNull());
    std::filesystem::remove_all(folder);
}

}  // namespace
