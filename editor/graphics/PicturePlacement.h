// The size, units and crop by which a picture is converted, shown and
// exported, and the crop applied to raster pictures. Crop fractions are
// of the picture's width and of its height counted from the bottom edge;
// fractions outside 0 to 1 widen the picture with an empty margin.
#pragma once

#include <cstdint>
#include <memory>

#include <QImage>

#include "platform/gdi/DeviceContext.h"

class IniDbase;

struct PictureCrop {
    double left = 0;
    double top = 1;
    double right = 1;
    double bottom = 0;
    std::int32_t cropWidth = 0;  // the shown part, in crop units
    std::int32_t cropHeight = 0;
    std::int32_t unitsX = 0;  // crop units per inch
    std::int32_t unitsY = 0;

    // Left or bottom outside -tolerance..tolerance, right or top outside
    // 1 - tolerance..1 + tolerance.
    bool IsCropped(double tolerance) const;
    // The crop size differs from the cropped part of a w x h picture by
    // more than the tolerance, relatively.
    bool IsRescaled(std::int32_t w, std::int32_t h, double tolerance) const;
};

// The crop tolerance (section 721, key 724, a decimal number; 0.005 when
// unset or unreadable), read once and kept.
double LoadCropTolerance(IniDbase* settings);
// Forgets the kept tolerance, so that the next read looks again.
void ResetCropTolerance();

class PicturePlacement {
public:
    static constexpr std::int32_t kAnisotropic = 8;

    PicturePlacement() = default;
    PicturePlacement(const PicturePlacement& other);
    PicturePlacement& operator=(const PicturePlacement& other);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t mapMode = kAnisotropic;
    std::int32_t unitsX = 2540;
    std::int32_t unitsY = 2540;

    const PictureCrop* Crop() const { return crop_.get(); }
    // None drops the crop. Otherwise the crop is copied (the tolerance read
    // from settings the first time); with rescale the placement takes the
    // crop's units, else the crop's size is converted into the placement's.
    void SetCrop(const PictureCrop* crop, bool rescale, IniDbase* settings = nullptr);
    // The size converted to new units; a held crop's size likewise.
    void Rescale(std::int32_t newUnitsX, std::int32_t newUnitsY);
    // The crop's size, or the placement's size without a crop.
    void CropSize(std::int32_t& w, std::int32_t& h) const;
    // The shown part of a w x h source, in source pixels with y down.
    lwp::LRect SourceRect(std::int32_t w, std::int32_t h) const;
    // Where the picture lands in (0, 0, crop width, crop height).
    lwp::LRect TargetRect() const;
    // The cropped part of a rectangle (y down), and of (0, 0, width, height).
    lwp::LRect CroppedRect(const lwp::LRect& r) const;
    lwp::LRect CroppedRect() const;
    // The whole picture of which r is the cropped part.
    lwp::LRect UncroppedRect(const lwp::LRect& r) const;
    // With a crop: the units that make the placement's size show the
    // crop's size.
    void UpdateResolution();
    // Applied or rescaled crop, by the tolerance.
    bool CropApplied(double tolerance) const;

private:
    void ConvertCropSize();
    std::unique_ptr<PictureCrop> crop_;
};

// The cropped bitmap: an image of the crop size at dpi pixels per inch,
// filled with the background colour (0x00BBGGRR), with the source part of
// the bitmap stretched onto the target part. The placement's size becomes
// the target's pixel size, its units dpi and its crop the identity; a null
// image (the placement unchanged) when the bitmap is null or the size is
// not positive or beyond kMaxDibPixels.
QImage CropBitmap(PicturePlacement& placement, const QImage& bitmap, int dpi, std::uint32_t background);
