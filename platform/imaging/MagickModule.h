// Magick++ lives in a module of its own (lw_magick.so beside the program),
// loaded the first time the general library reads or writes a picture:
// Magick++ brings a dozen libraries (FFTW, OpenMP, TIFF, WebP, XML) whose
// loading and binding would cost every start of a program that may convert
// a picture, such as a command-line export. These are the module's
// functions, bound by name; GeneralFiles.cpp is their one caller.
#pragma once

#include <QImage>
#include <string>

#include "ImageFiles.h"

namespace lwp {

inline constexpr const char* kMagickModuleName = "lw_magick.so";

// Sets Magick's resource limits (the first call of the process wins).
using MagickInitFn = void (*)(const ImageLimits* limits);
inline constexpr const char* kMagickInitName = "lw_magick_init";
// Reads "CODER:path" under the limits into out; an ImageFileError.
using MagickReadFn = int (*)(const std::string* spec, const ImageLimits* limits, QImage* out);
inline constexpr const char* kMagickReadName = "lw_magick_read";
// Writes the picture to "CODER:path" as the type asks, with the bits per
// pixel asked (8 or fewer: a palette image); kImageOk or kImageCannotWrite.
using MagickWriteFn = int (*)(const QImage* source, const std::string* spec, const std::string* type, int bitsPerPixel);
inline constexpr const char* kMagickWriteName = "lw_magick_write";

}  // namespace lwp
