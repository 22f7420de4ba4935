// The general library: Magick++ for raster types, under resource limits,
// and only with the coder the type names (never one that hands the file
// to an outside program). PDF and EPS go to poppler and Ghostscript.
#include <Magick++.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ImageFiles.h"

namespace lwp {
namespace {

const char* CoderOf(const std::string& type)
{
    if (type == "bmp") return "BMP3";
    if (type == "jpg") return "JPEG";
    if (type == "png") return "PNG";
    if (type == "gif") return "GIF";
    if (type == "tif") return "TIFF";
    if (type == "pct") return "PICT";
    return nullptr;
}

QImage ToQImage(Magick::Image& image)
{
    const auto width = static_cast<int>(image.columns()), height = static_cast<int>(image.rows());
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, out.bits());
    return image.matte() ? out : out.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void InitMagick(const ImageLimits& limits)
{
    static std::once_flag once;
    std::call_once(once, [&limits] {
        Magick::InitializeMagick(nullptr);
        const auto pixels = static_cast<MagickCore::MagickSizeType>(limits.maxPixels);
        Magick::ResourceLimits::width(static_cast<MagickCore::MagickSizeType>(limits.maxSide));
        Magick::ResourceLimits::height(static_cast<MagickCore::MagickSizeType>(limits.maxSide));
        Magick::ResourceLimits::area(pixels * 8);
        Magick::ResourceLimits::memory(pixels * 8);
        Magick::ResourceLimits::map(pixels * 8);
        Magick::ResourceLimits::disk(pixels * 16);
        // One thread: the program shares the machine, and a process forked
        // later must not inherit a thread pool.
        Magick::ResourceLimits::thread(1);
        // No time resource: Magick counts it from the first picture the
        // process ever decoded, not per picture, and ends the whole process
        // once it has passed — an editor open longer than the limit would
        // quit on its next picture. The size limits above bound the work.
    });
}

int ReadGeneralFile(const std::string& path, const std::string& type, QImage& out, double dpi, const ImageLimits& limits)
{
    out = QImage();
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile()) return kImageNoFile;
    if (info.size() > limits.maxFileBytes) return kImageTooLarge;
    const std::string content = ContentType(path);
    if (type == "pdf" || type == "eps") {
        if (content != type) return kImageWrongType;
        return type == "pdf" ? RenderPdfPage(path, dpi, out, limits) : RenderPostScript(path, dpi, out, limits);
    }
    const char* coder = CoderOf(type);
    if (!coder) return kImageNoFormat;
    // PICT has no signature; anything the others recognise is not one.
    if (type == "pct" ? !content.empty() : content != type) return kImageWrongType;
    if (type != "tif" && type != "pct") {
        // The types whose end the bytes tell are checked as for Qt's
        // readers; the decoder then runs under Magick's limits.
        if (const int checked = CheckRasterFile(path, type, limits); checked != kImageOk) return checked;
    }
    InitMagick(limits);
    const std::string spec = std::string(coder) + ":" + path;
    try {
        Magick::Image image;
        image.quiet(true);
        image.ping(spec);
        const auto w = static_cast<std::int64_t>(image.columns()), h = static_cast<std::int64_t>(image.rows());
        if (w <= 0 || h <= 0) return kImageDamaged;
        if (w > limits.maxSide || h > limits.maxSide || w * h > limits.maxPixels) return kImageTooLarge;
        image.read(spec);
        out = ToQImage(image);
        if (out.isNull()) return kImageTooLarge;
        const double dx = image.xResolution(), dy = image.yResolution();
        if (dx > 0 && dy > 0) {
            const double perMetre = image.resolutionUnits() == Magick::PixelsPerCentimeterResolution ? 100 : 1 / 0.0254;
            out.setDotsPerMeterX(static_cast<int>(dx * perMetre + 0.5));
            out.setDotsPerMeterY(static_cast<int>(dy * perMetre + 0.5));
        }
        return kImageOk;
    } catch (const Magick::ErrorResourceLimit&) {
        return kImageTooLarge;
    } catch (const Magick::Exception&) {
        return kImageDamaged;
    }
}

int WriteGeneralFile(const QImage& source, const std::string& path, const std::string& type, int bitsPerPixel)
{
    const char* coder = CoderOf(type);
    if (!coder) return kImageNoFormat;
    if (source.isNull()) return kImageCannotWrite;
    InitMagick();
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QString temporary = QString::fromStdString(path) + ".part";
    try {
        Magick::Image out(static_cast<size_t>(image.width()), static_cast<size_t>(image.height()), "BGRA", Magick::CharPixel,
                          image.constBits());
        out.matte(source.hasAlphaChannel());
        if (bitsPerPixel > 0 && bitsPerPixel <= 8) {
            out.quantizeColors(static_cast<size_t>(1) << bitsPerPixel);
            out.quantizeDither(false);
            out.quantize();
            out.type(Magick::PaletteType);
        } else if (type != "gif") {
            out.type(source.hasAlphaChannel() && type == "png" ? Magick::TrueColorMatteType : Magick::TrueColorType);
        }
        if (type == "jpg") out.quality(92);
        const int dpmX = source.dotsPerMeterX(), dpmY = source.dotsPerMeterY();
        if (dpmX > 0 && dpmY > 0) {
            out.resolutionUnits(Magick::PixelsPerInchResolution);
            out.density(Magick::Geometry(static_cast<size_t>(dpmX * 0.0254 + 0.5), static_cast<size_t>(dpmY * 0.0254 + 0.5)));
        }
        out.write(std::string(coder) + ":" + temporary.toStdString());
    } catch (const Magick::Exception&) {
        QFile::remove(temporary);
        return kImageCannotWrite;
    }
    if (std::rename(temporary.toStdString().c_str(), path.c_str()) != 0) {
        QFile::remove(temporary);
        return kImageCannotWrite;
    }
    return kImageOk;
}

}  // namespace lwp
