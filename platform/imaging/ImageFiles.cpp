/*
 * Recognises a picture by its first bytes, tests it before decoding, and moves it between disk and
 * QImage. A read loads the file whole, compares its leading bytes with the type asked, looks for
 * the format's end, has Qt report the declared size, and then decodes from those same bytes.
 * CheckRasterFile stops short of the decode, so another decoder can take over a file that passed.
 * Writing goes through QSaveFile, which replaces the target on commit, while GIF is handed to
 * WriteGeneralFile.
 */
#include "ImageFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace lwp {

// The object lives until the process ends, so a reference taken through a default argument stays
// valid.
const ImageLimits& DefaultImageLimits()
{
    static const ImageLimits limits;
    return limits;
}

const char* ImageFileErrorText(int error)
{
    switch (error) {
    case kImageOk: return "";
    case kImageNoFile: return "the file is missing";
    case kImageUnreadable: return "the file cannot be read";
    case kImageWrongType: return "the file's content is not of the type its name says";
    case kImageTooLarge: return "the picture is larger than allowed";
    case kImageDamaged: return "the picture is damaged or cut short";
    case kImageCannotWrite: return "the file cannot be written";
    case kImageNoFormat: return "the type cannot be converted here";
    case kImageRefused: return "the converter refused the file";
    case kImageTimeOut: return "the converter took too long";
    default: return "the picture cannot be converted";
    }
}

namespace {

// Callers must test error and not the result: an empty file also gives an empty array, with error
// left at kImageOk.
QByteArray ReadAll(const std::string& path, const ImageLimits& limits, int& error)
{
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    error = kImageOk;
    if (!info.isFile()) {
        error = kImageNoFile;
        return {};
    }
    // Tested before opening, so an oversized file is not read into memory.
    if (info.size() > limits.maxFileBytes) {
        error = kImageTooLarge;
        return {};
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = kImageUnreadable;
        return {};
    }
    return file.readAll();
}

// Assembles the value byte by byte, so the host's byte order does not matter: 28 00 00 00 (hex)
// gives 40. A read past the end gives 0, which callers cannot tell from a stored 0.
std::uint32_t Le32(const QByteArray& b, int at)
{
    if (at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string TypeOfBytes(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (head.startsWith("\xFF\xD8\xFF")) return "jpg";
    if (head.startsWith("BM")) return "bmp";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
    // The explicit length keeps the zero byte in the pattern; as a plain literal, the second one
    // would end after "MM" and match far too much.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) return "tif";
    if (head.startsWith("%PDF")) return "pdf";
    if (head.startsWith("%!PS") || head.startsWith("\xC5\xD0\xD3\xC6")) return "eps";
    return {};
}

// Whether the bytes end where their format says the picture ends: the
// readers fill a cut-off picture with grey and answer success.
bool EndsComplete(const std::string& type, const QByteArray& bytes)
{
    // The marker may stand anywhere in the last 64 bytes, so a little padding after it is
    // accepted.
    const QByteArray tail = bytes.right(64);
    if (type == "png") return tail.contains("IEND");
    if (type == "jpg") return tail.contains("\xFF\xD9");
    if (type == "gif") return tail.contains('\x3B');
    if (type == "bmp") {
        const std::uint32_t offset = Le32(bytes, 10), header = Le32(bytes, 14);
        if (header < 12 || bytes.size() < 30) return false;
        if (header == 12) return true;  // core header: the decoder checks
        const auto width = static_cast<std::int32_t>(Le32(bytes, 18));
        const auto height = static_cast<std::int32_t>(Le32(bytes, 22));
        const int bits = static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
        const std::uint32_t compression = Le32(bytes, 30);
        if (compression != 0 && compression != 3) return true;  // run lengths: the decoder checks
        if (width <= 0 || height == 0) return false;
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 gives 4
        // words, so 16 bytes. The 64-bit type keeps a huge declared width from overflowing.
        const std::int64_t stride = ((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4;
        // A negative height marks rows stored top down. It is widened before the sign changes,
        // since the smallest 32-bit value has no positive counterpart.
        const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
        return static_cast<std::int64_t>(offset) + stride * rows <= bytes.size();
    }
    return true;
}

// Both sides and the product must pass: under the default limits 30000 x 3000 has permitted sides,
// but its 90,000,000 pixels exceed 67,108,864.
bool WithinLimits(std::int64_t width, std::int64_t height, const ImageLimits& limits)
{
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels;
}

QImage ThirtyTwoBit(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

// ".JPEG" loses its dot, becomes "jpeg" and returns "jpg". An unknown extension comes back in
// lower case, not as an error.
std::string TypeOfExtension(const std::string& extension)
{
    std::string e = extension;
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e == "jpeg" || e == "jpe" || e == "jfif") return "jpg";
    if (e == "tiff") return "tif";
    if (e == "ps" || e == "epsf") return "eps";
    if (e == "pict") return "pct";
    return e;
}

// A file that cannot be opened gives the same empty answer as unknown content.
std::string ContentType(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return TypeOfBytes(file.read(16));
}

namespace {

// The checks before decoding; the bytes are kept for the reader.
int CheckBytes(const std::string& path, const std::string& type, const ImageLimits& limits, QByteArray& bytes)
{
    int error = kImageOk;
    bytes = ReadAll(path, limits, error);
    if (error != kImageOk) return error;
    if (TypeOfBytes(bytes.left(16)) != type) return kImageWrongType;
    if (!EndsComplete(type, bytes)) return kImageDamaged;
    // The buffer works on the caller's array without copying it, so that array must outlive the
    // reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == "jpg" ? "jpeg" : type.c_str());
    // Keeps Qt to the named format; otherwise it could pick a reader from the content.
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid()) return kImageDamaged;
    if (!WithinLimits(size.width(), size.height(), limits)) return kImageTooLarge;
    return kImageOk;
}

bool QtReads(const std::string& type) { return type == "png" || type == "jpg" || type == "bmp" || type == "gif"; }

}  // namespace

// The bytes are dropped on return, so whoever decodes next reads the path again.
int CheckRasterFile(const std::string& path, const std::string& type, const ImageLimits& limits)
{
    if (!QtReads(type)) return kImageNoFormat;
    QByteArray bytes;
    return CheckBytes(path, type, limits, bytes);
}

int ReadRasterFile(const std::string& path, const std::string& type, QImage& out, const ImageLimits& limits)
{
    // Cleared first, so a failure leaves a null image and not the caller's old one.
    out = QImage();
    if (!QtReads(type)) return kImageNoFormat;
    QByteArray bytes;
    if (const int error = CheckBytes(path, type, limits, bytes); error != kImageOk) return error;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == "jpg" ? "jpeg" : type.c_str());
    reader.setDecideFormatFromContent(false);
    // The limit is in megabytes at four bytes a pixel: 67,108,864 pixels give 256. The minimum of
    // 1 matters because Qt takes 0 as no limit. The setting is static and so holds for the whole
    // process.
    QImageReader::setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, limits.maxPixels * 4 >> 20)));
    const QImage image = reader.read();
    if (image.isNull()) return kImageDamaged;
    out = ThirtyTwoBit(image);
    return kImageOk;
}

int WriteRasterFile(const QImage& image, const std::string& path, const std::string& type)
{
    if (image.isNull()) return kImageCannotWrite;
    if (type == "gif") return WriteGeneralFile(image, path, type, 8);
    if (type != "png" && type != "jpg" && type != "bmp") return kImageNoFormat;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return kImageCannotWrite;
    QImageWriter writer(&file, type == "jpg" ? "jpeg" : type.c_str());
    if (type == "jpg") writer.setQuality(92);
    // PNG keeps its alpha channel; JPEG and BMP are written as opaque RGB32.
    const QImage written = type == "png" ? ThirtyTwoBit(image) : image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(written)) {
        file.cancelWriting();
        return kImageCannotWrite;
    }
    // Until the commit succeeds, an existing target keeps its old content.
    return file.commit() ? kImageOk : kImageCannotWrite;
}

}  // namespace lwp
