// Magick++ behind the three functions the general library binds
// (MagickModule.h).
#include "MagickModule.h"

#include <Magick++.h>

#include <mutex>

namespace {

// Magick writes the pixels as one unbroken run, which fits because a 32-bit QImage has no padding
// between rows. On a little-endian machine BGRA is the byte order of ARGB32. A null image means
// the allocation failed, and the caller has to test for it.
QImage ToQImage(Magick::Image& image)
{
    const auto width = static_cast<int>(image.columns()), height = static_cast<int>(image.rows());
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, out.bits());
    return image.matte() ? out : out.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Later calls return without looking at their limits, so the values of the first call hold for the
// life of the process.
extern "C" __attribute__((visibility("default"))) void lw_magick_init(const lwp::ImageLimits* limits)
{
    static std::once_flag once;
    std::call_once(once, [limits] {
        Magick::InitializeMagick(nullptr);
        const auto pixels = static_cast<MagickCore::MagickSizeType>(limits->maxPixels);
        Magick::ResourceLimits::width(static_cast<MagickCore::MagickSizeType>(limits->maxSide));
        Magick::ResourceLimits::height(static_cast<MagickCore::MagickSizeType>(limits->maxSide));
        Magick::ResourceLimits::area(pixels * 8);
        // With the default 67,108,864 pixels, memory and map get 512 MiB each and disk gets 1 GiB.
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

// Pings first, which learns the size without decoding the pixels, so a picture over the limits is
// turned away before the full read. Magick's exceptions are turned into codes here and do not
// reach the caller.
extern "C" __attribute__((visibility("default"))) int lw_magick_read(const std::string* spec, const lwp::ImageLimits* limits, QImage* out)
{
    try {
        Magick::Image image;
        // Keeps Magick's warnings from being thrown, so a picture with minor oddities is still
        // read.
        image.quiet(true);
        image.ping(*spec);
        const auto w = static_cast<std::int64_t>(image.columns()), h = static_cast<std::int64_t>(image.rows());
        if (w <= 0 || h <= 0) return lwp::kImageDamaged;
        if (w > limits->maxSide || h > limits->maxSide || w * h > limits->maxPixels) return lwp::kImageTooLarge;
        image.read(*spec);
        *out = ToQImage(image);
        if (out->isNull()) return lwp::kImageTooLarge;
        const double dx = image.xResolution(), dy = image.yResolution();
        if (dx > 0 && dy > 0) {
            // Units other than per centimetre count as per inch: 72 gives 72 / 0.0254 = 2834.6,
            // stored as 2835.
            const double perMetre = image.resolutionUnits() == Magick::PixelsPerCentimeterResolution ? 100 : 1 / 0.0254;
            out->setDotsPerMeterX(static_cast<int>(dx * perMetre + 0.5));
            out->setDotsPerMeterY(static_cast<int>(dy * perMetre + 0.5));
        }
        return lwp::kImageOk;
    } catch (const Magick::ErrorResourceLimit&) {
        // Must precede the handler for Magick::Exception, its base class, which would otherwise
        // report a limit as damage.
        return lwp::kImageTooLarge;
    } catch (const Magick::Exception&) {
        return lwp::kImageDamaged;
    }
}

extern "C" __attribute__((visibility("default"))) int lw_magick_write(const QImage* source, const std::string* spec,
                                                                      const std::string* type, int bitsPerPixel)
{
    // Gives the constructor below the four-byte BGRA layout it is told to expect, whatever the
    // source's format.
    const QImage image = source->convertToFormat(QImage::Format_ARGB32);
    try {
        Magick::Image out(static_cast<size_t>(image.width()), static_cast<size_t>(image.height()), "BGRA", Magick::CharPixel,
                          image.constBits());
        out.matte(source->hasAlphaChannel());
        // The depth sets the palette size: 4 bits allow 16 colours, 8 bits 256. Dithering has to
        // be switched off before quantize() runs, as that call does the reduction.
        if (bitsPerPixel > 0 && bitsPerPixel <= 8) {
            out.quantizeColors(static_cast<size_t>(1) << bitsPerPixel);
            out.quantizeDither(false);
            out.quantize();
            out.type(Magick::PaletteType);
        } else if (*type != "gif") {
            // On this true-colour path PNG alone keeps transparency.
            out.type(source->hasAlphaChannel() && *type == "png" ? Magick::TrueColorMatteType : Magick::TrueColorType);
        }
        if (*type == "jpg") out.quality(92);
        const int dpmX = source->dotsPerMeterX(), dpmY = source->dotsPerMeterY();
        if (dpmX > 0 && dpmY > 0) {
            out.resolutionUnits(Magick::PixelsPerInchResolution);
            // Reverses the conversion made on reading: 2835 dots per metre x 0.0254 is 72.009,
            // rounded to 72.
            out.density(Magick::Geometry(static_cast<size_t>(dpmX * 0.0254 + 0.5), static_cast<size_t>(dpmY * 0.0254 + 0.5)));
        }
        out.write(*spec);
    } catch (const Magick::Exception&) {
        return lwp::kImageCannotWrite;
    }
    return lwp::kImageOk;
}
