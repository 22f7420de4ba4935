// Picture files read and written for the converters of the graphics
// service, with limits that hold for any input: a file whose content is not
// of the type its name says, that ends before its format says it does, that
// declares more pixels than the limits allow, or that a reader cannot
// decode is refused with a code, before anything large is allocated.
//
// Raster files go through Qt's image readers and writers (GIF, which Qt
// cannot write, through Magick++); the general library goes through
// Magick++ with its resource limits; PDF pages are read with poppler; EPS
// and PostScript are rendered by Ghostscript, run as a program with an
// argument vector, -dSAFER, a time limit and a memory limit.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

namespace lwp {

struct ImageLimits {
    int maxSide = 30000;  // pixels along either side
    std::int64_t maxPixels = 1LL << 26;  // pixels of one picture
    std::int64_t maxFileBytes = 256LL << 20;
    int seconds = 30;  // for an outside program
    std::int64_t processBytes = 1LL << 30;  // address space of an outside program
};
const ImageLimits& DefaultImageLimits();

// Why a picture file was refused.
enum ImageFileError : int {
    kImageOk = 0,
    kImageNoFile,  // missing or not a plain file
    kImageUnreadable,  // cannot be opened
    kImageWrongType,  // the content is of another type than the name says
    kImageTooLarge,  // declares more pixels (or bytes) than allowed
    kImageDamaged,  // truncated, or the reader failed
    kImageCannotWrite,  // the target could not be written
    kImageNoFormat,  // the type cannot be read or written here
    kImageRefused,  // an outside program refused or failed (Ghostscript)
    kImageTimeOut,  // an outside program took too long
};
const char* ImageFileErrorText(int error);

// The picture type of a file's first bytes: "png", "jpg", "bmp", "gif",
// "tif", "pdf", "eps", "pct" (never sniffed: PICT has no signature), or
// empty when none is known.
std::string ContentType(const std::string& path);
// The type an extension (with or without its dot, any case) names, in the
// spelling of ContentType ("jpeg" gives "jpg", "tiff" "tif", "ps" "eps").
std::string TypeOfExtension(const std::string& extension);

// Reads a raster file of the type (png, jpg, bmp, gif) with Qt's readers.
// The result is 32-bit (ARGB32, or RGB32 when opaque); resolution, when
// the file tells one, is kept in its dots per metre.
int ReadRasterFile(const std::string& path, const std::string& type, QImage& out, const ImageLimits& limits = DefaultImageLimits());
// The checks ReadRasterFile makes before decoding: the content's type,
// its end, its declared size.
int CheckRasterFile(const std::string& path, const std::string& type, const ImageLimits& limits = DefaultImageLimits());
// Writes png, jpg, bmp or gif (GIF with at most 256 colours); through a
// temporary file renamed into place.
int WriteRasterFile(const QImage& image, const std::string& path, const std::string& type);

// The general library: bmp, jpg, png, gif, tif and pct through Magick++
// under its resource limits; pdf (first page, through poppler) and eps
// (through Ghostscript) rendered at dpi.
int ReadGeneralFile(const std::string& path, const std::string& type, QImage& out, double dpi = 96,
                    const ImageLimits& limits = DefaultImageLimits());
// Writes bmp, jpg, png, gif, tif or pct through Magick++ with the bits per
// pixel asked (8 or fewer: a palette image); temporary file, then rename.
int WriteGeneralFile(const QImage& image, const std::string& path, const std::string& type, int bitsPerPixel);

// Renders the first page of a PostScript or EPS file (EPS cropped to its
// bounding box) through Ghostscript with -dSAFER.
int RenderPostScript(const std::string& path, double dpi, QImage& out, const ImageLimits& limits = DefaultImageLimits(),
                     std::string* message = nullptr);
// The %%BoundingBox of an EPS file in points (left, bottom, right, top);
// false when it has none.
bool EpsBoundingBox(const std::string& path, double box[4]);
// Renders the first page of a PDF file through poppler.
int RenderPdfPage(const std::string& path, double dpi, QImage& out, const ImageLimits& limits = DefaultImageLimits());

// Sets Magick++'s resource limits from the limits (once per process; the
// first call wins).
void InitMagick(const ImageLimits& limits = DefaultImageLimits());

}  // namespace lwp
