// Conversions between bitmaps, Windows metafiles and enhanced metafiles,
// with the crop of a picture's placement applied. Each takes the placement,
// which it updates only on success, and the reference device whose
// resolution turns sizes into pixels. A background colour of
// kReferenceBackground stands for the reference device's own, which is
// then used and written back.
#pragma once

#include <QImage>

class QPainter;
#include <cstdint>
#include <memory>

#include "BitmapHolder.h"
#include "DibImage.h"
#include "PicturePlacement.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/metafile/Metafile.h"

constexpr std::uint32_t kReferenceBackground = 0x80000000;

// A Windows metafile showing the (cropped) bitmap: anisotropic mapping with
// the crop size as window extent, the palette selected and realised, one
// stretched copy from the shown part of the bitmap to where it lands. The
// placement then measures the crop size with the identity crop. An invalid
// metafile when the bitmap is null or the crop size empty.
lwp::Metafile BitmapToMetafile(PicturePlacement& placement, lwp::DeviceContext& dc, const QImage& bitmap, const LogicalPalette* palette,
                               std::uint32_t& background);

// The enhanced form of a metafile: cropped when the placement's crop is
// applied or rescaled; an enhanced metafile is returned as it is (with the
// placement's size taken from its header when the placement has none); a
// Windows metafile is played into a new enhanced one.
lwp::Metafile ToEnhancedMetafile(PicturePlacement& placement, const lwp::Metafile& metafile, lwp::DeviceContext& dc);

// The Windows form: cropped as above; an enhanced metafile is played into a
// new Windows one (replayed with its palette when it carries one); a
// Windows metafile is returned as it is.
lwp::Metafile ToWindowsMetafile(PicturePlacement& placement, const lwp::Metafile& metafile, lwp::DeviceContext& dc);

// The metafile drawn into a bitmap of its size at the reference device's
// resolution, on the background colour; the placement then measures that
// bitmap in pixels at the device's pixels per inch. Null on failure.
std::unique_ptr<BitmapHolder> EnhancedMetafileToBitmap(PicturePlacement& placement, const lwp::Metafile& metafile, lwp::DeviceContext& dc,
                                                       std::uint32_t& background);
// A Windows metafile likewise, its size from the placement (which needs
// its horizontal units) and the crop applied through the viewport.
std::unique_ptr<BitmapHolder> MetafileToBitmap(PicturePlacement& placement, const lwp::Metafile& metafile, lwp::DeviceContext& dc,
                                               std::uint32_t& background);

// The cropped part of a metafile as a new metafile of the kind asked for;
// without an applied crop the metafile converted unchanged. A crop that
// counts as rescaled then updates the placement's resolution.
lwp::Metafile CropMetafile(PicturePlacement& placement, const lwp::Metafile& metafile, lwp::DeviceContext& dc, bool toEnhanced);
inline lwp::Metafile CropToMetafile(PicturePlacement& p, const lwp::Metafile& m, lwp::DeviceContext& dc)
{
    return CropMetafile(p, m, dc, false);
}
inline lwp::Metafile CropToEnhancedMetafile(PicturePlacement& p, const lwp::Metafile& m, lwp::DeviceContext& dc)
{
    return CropMetafile(p, m, dc, true);
}

// The cropped packed bitmap, with an information header; null when the
// crop fails.
std::unique_ptr<DibImage> CropDib(PicturePlacement& placement, const DibImage& image, lwp::DeviceContext& dc, std::uint32_t& background);
// The cropped bitmap in a holder with the palette.
std::unique_ptr<BitmapHolder> CropBitmapToHolder(PicturePlacement& placement, lwp::DeviceContext& dc, const QImage& bitmap,
                                                 const LogicalPalette* palette, std::uint32_t& background);

// The metafile replayed with the device's palette; invalid when the device
// has none (true-colour devices have none).
lwp::Metafile ApplyDCPalette(const lwp::Metafile& metafile, const LogicalPalette* devicePalette);
// A new Windows metafile that selects the palette made from the entries
// as background palette and realises it before the metafile is played;
// the palette made is given back.
lwp::Metafile ReplayWithPalette(const lwp::Metafile& metafile, const LogicalPalette& entries, LogicalPalette* made);

// Memory devices: one holding a copy of the bitmap, one with a new white
// bitmap of the size, both at the reference device's resolution. The
// palette is the caller's to keep: true-colour devices do not select one.
std::unique_ptr<lwp::DeviceContext> BitmapDC(lwp::DeviceContext& reference, const QImage& bitmap);
std::unique_ptr<lwp::DeviceContext> NewBitmapDC(lwp::DeviceContext& reference, int width, int height);

// The metafile drawn into an image of the given size (the whole picture
// stretched onto it), on the background colour; null when it cannot be
// played. What the converters and the export of pictures call.
QImage RenderMetafile(const lwp::Metafile& metafile, int width, int height, std::uint32_t background);
// The whole metafile played onto rect (the painter's coordinates), a
// Windows metafile in the window it sets for itself.
bool PlayMetafileOnto(QPainter& painter, const lwp::Metafile& metafile, const lwp::LRect& rect);
