/*
 * Turns a picture file into packed 32-bit pixels plus a natural size, and writes such pixels back
 * out. DecodePictureFile looks at the first bytes, not the extension, and passes the file to one
 * of four decoders. Each renders or reads a QImage, sets the natural size itself and ends in
 * TakeImage, which enforces the pixel limit and copies the rows. A decoder that fails leaves its
 * reason in out.error.
 */
#include "PictureDecoder.h"

#include "ImageFiles.h"
#include "PdfPages.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/metafile/MetafilePlayer.h"

namespace lwp {
namespace {

// One inch is 72 points or 2540 hundredths of a millimetre: 595 points give 595 * 2540 / 72 =
// 20990.3, rounded to 20990.
std::int32_t PointsToHundredths(double points) { return static_cast<std::int32_t>(std::lround(points * 2540.0 / 72.0)); }

// Last step of each decoder. It touches only out.image, because the natural size must come from
// the file and not from the limited pixels.
void TakeImage(const QImage& source, DecodedPicture& out, int maxPixels)
{
    // The copy below moves 4 bytes per pixel, so the image must be in a 32-bit format first.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The aspect ratio is kept: 3200 x 1600 with a limit of 1600 becomes 1600 x 800.
    if (image.width() > maxPixels || image.height() > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.image.width = image.width();
    out.image.height = image.height();
    out.image.pixels.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()), image.constScanLine(y),
                    static_cast<std::size_t>(image.width()) * 4);
}

bool DecodeRaster(const QString& path, DecodedPicture& out, int maxPixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Asking the reader for a smaller image avoids holding the full-size one where the format can
    // scale while decoding. When the size is not known beforehand, TakeImage does the limiting.
    if (size.isValid() && (size.width() > maxPixels || size.height() > maxPixels))
        reader.setScaledSize(size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader.errorString().toStdString();
        return false;
    }
    // The natural size from the file's resolution, 96 dots per inch when
    // it tells none.
    const QSize full = size.isValid() ? size : image.size();
    // 96 / 0.0254 is 96 dots per inch as dots per metre, about 3780.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    // Uses the size before scaling, so the pixel limit does not shrink the natural size. 96 pixels
    // at 96 dots per inch are 0.0254 m, which gives 2540.
    out.width = static_cast<std::int32_t>(std::lround(full.width() / dpmX * 100000.0));
    out.height = static_cast<std::int32_t>(std::lround(full.height() / dpmY * 100000.0));
    TakeImage(image, out, maxPixels);
    return true;
}

bool DecodePdf(const QString& path, DecodedPicture& out, int maxPixels)
{
    QImage image;
    QSizeF points;
    // At most 144 dpi, less when the longer side would pass maxPixels. With a limit of 1600, a
    // side of 792 points would allow 145.5 and gets 144 (1584 pixels); a side of 1584 points gets
    // 72.7.
    const int result = RenderFirstPdfPage(
        path, [&](const QSizeF& size) { return std::min(144.0, maxPixels * 72.0 / std::max(size.width(), size.height())); }, image, points);
    if (result == kPdfUnreadable) out.error = "not a readable PDF file";
    if (result == kPdfNoPage) out.error = "the PDF file has no page";
    if (result == kPdfNoSize) out.error = "the PDF page has no size";
    if (result == kPdfRefusedSize || result == kPdfNotRendered) out.error = "the PDF page could not be rendered";
    if (result == kPdfNoLibrary) out.error = "PDF pictures need poppler";
    // A refused or failed rendering goes on past this line because the page size is known by then;
    // the caller gets it along with the false returned below.
    if (result != kPdfPageOk && result != kPdfRefusedSize && result != kPdfNotRendered) return false;
    out.width = PointsToHundredths(points.width());
    out.height = PointsToHundredths(points.height());
    if (result != kPdfPageOk) return false;
    TakeImage(image, out, maxPixels);
    return true;
}

bool DecodeEps(const QString& path, DecodedPicture& out, int maxPixels)
{
    double box[4] = {};
    if (!EpsBoundingBox(path.toStdString(), box)) {
        out.error = "the EPS file has no bounding box";
        return false;
    }
    // Set before Ghostscript runs, so the natural size remains available when rendering fails.
    out.width = PointsToHundredths(box[2] - box[0]);
    out.height = PointsToHundredths(box[3] - box[1]);
    const double dpi = std::min(144.0, maxPixels * 72.0 / std::max(box[2] - box[0], box[3] - box[1]));
    QImage image;
    if (const int error = RenderPostScript(path.toStdString(), dpi, image); error != kImageOk) {
        out.error = error == kImageNoFormat ? "EPS pictures need Ghostscript" : std::string("Ghostscript: ") + ImageFileErrorText(error);
        return false;
    }
    TakeImage(image, out, maxPixels);
    return true;
}

// Windows and enhanced metafiles through our player, at 96 pixels per inch
// or smaller, on a transparent ground.
bool DecodeMetafile(const std::string& path, DecodedPicture& out, int maxPixels)
{
    MetafileFile file;
    double width = 0, height = 0;
    LPoint window;
    if (!ReadMetafileFile(path, file) || !MetafileFileSize(file, width, height, window)) {
        out.error = "the metafile is damaged";
        return false;
    }
    out.width = static_cast<std::int32_t>(std::lround(width));
    out.height = static_cast<std::int32_t>(std::lround(height));
    // Metafile sizes are in hundredths of a millimetre, so this gives 96 pixels for 2540 units. A
    // width of 50800 would become 1920 pixels; with a limit of 1600 the next line lowers the scale
    // to 1600 / 50800.
    double scale = 96.0 / 2540.0;
    scale = std::min(scale, maxPixels / std::max(width, height));
    // A very thin picture could round to 0 pixels, which would make a null image.
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull()) {
        out.error = "no memory for the picture";
        return false;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!PlayMetafileFile(painter, file, window, {0, 0, w, h})) {
        out.error = "the metafile is damaged";
        return false;
    }
    painter.end();
    TakeImage(image, out, maxPixels);
    return true;
}

}  // namespace

bool DecodePictureFile(const std::string& path, DecodedPicture& out, int maxPixels)
{
    // Clears what an earlier decode left, so an old error or size cannot pass for this file's.
    out = DecodedPicture();
    const QString name = QString::fromStdString(path);
    if (!QFileInfo(name).isFile()) {
        out.error = "the file is missing";
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = "the file cannot be read";
        return false;
    }
    // ClassifyMetafileFile needs 100 bytes and answers None for fewer, so a shorter file goes on
    // to the tests below.
    const QByteArray head = file.read(100);
    file.close();
    if (ClassifyMetafileFile(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())).kind !=
        MetafileFileKind::None)
        return DecodeMetafile(path, out, maxPixels);
    if (head.startsWith("%PDF")) return DecodePdf(name, out, maxPixels);
    if (head.startsWith("%!PS") || head.startsWith("\xC5\xD0\xD3\xC6")) return DecodeEps(name, out, maxPixels);
    return DecodeRaster(name, out, maxPixels);
}

// A null crop saves the whole picture. The extension picks both the file type and whether
// transparency is kept.
bool SavePictureFile(const DecodedPicture& picture, const std::string& path, const double crop[4])
{
    const RasterImage& raster = picture.image;
    if (raster.width <= 0 || raster.height <= 0) return false;
    // This QImage only borrows the raster's pixels; copy makes an image that owns its data.
    QImage image(reinterpret_cast<const uchar*>(raster.pixels.data()), raster.width, raster.height, raster.width * 4,
                 QImage::Format_ARGB32);
    QImage cropped = image.copy();
    if (crop) {
        const double l = std::clamp(crop[0], 0.0, 1.0), t = std::clamp(crop[1], 0.0, 1.0);
        const double r = std::clamp(crop[2], 0.0, 1.0), b = std::clamp(crop[3], 0.0, 1.0);
        const int x = static_cast<int>(std::lround(l * raster.width));
        const int w = static_cast<int>(std::lround((r - l) * raster.width));
        // Top and bottom count upward from the bottom edge while image rows count downward. With
        // 400 rows, top 0.75 and bottom 0.25 give y = 100 and h = 200.
        const int y = static_cast<int>(std::lround((1 - t) * raster.height));
        const int h = static_cast<int>(std::lround((t - b) * raster.height));
        if (w <= 0 || h <= 0) return false;
        cropped = image.copy(x, y, w, h);
    }
    const QString name = QString::fromStdString(path);
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    if (format != "png" && format != "jpg" && format != "jpeg" && format != "bmp" && format != "tif" && format != "tiff" && format != "ppm")
        return false;
    // Only PNG keeps the alpha channel; the other types are written as opaque RGB.
    return cropped.convertToFormat(format == "png" ? QImage::Format_ARGB32 : QImage::Format_RGB32).save(name, format.constData());
}

}  // namespace lwp
