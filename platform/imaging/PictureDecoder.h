// Reading picture files into pixels for drawing: raster types through Qt's
// image readers, PDF (first page) through poppler, EPS through Ghostscript
// run as a program with an argument vector and -dSAFER, Windows and
// enhanced metafiles through our metafile player. Each answers the
// picture's natural size in hundredths of a millimetre.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/DeviceContext.h"

namespace lwp {

struct DecodedPicture {
    RasterImage image;
    // Natural size in hundredths of a millimetre (2540 to the inch).
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Why nothing could be drawn (empty on success).
    std::string error;
};

// Decodes the file; false (with error set, and a natural size when the file
// tells one, as an EPS bounding box does) when it cannot be drawn. The
// largest side of the pixels is limited to maxPixels.
bool DecodePictureFile(const std::string& path, DecodedPicture& out, int maxPixels = 1600);

// Writes the decoded picture into a file whose type follows its extension
// (the raster types Qt writes), keeping the part inside the crop (left,
// top, right, bottom as fractions of the picture, top and bottom counted
// from the bottom edge); false when the type cannot be written.
bool SavePictureFile(const DecodedPicture& picture, const std::string& path, const double crop[4]);

}  // namespace lwp
