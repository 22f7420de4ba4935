/*
 * Works out which part of a picture is shown, at what size and where, and can render that result
 * into a new bitmap. A crop gives its edges as fractions of the picture, measured from the left
 * and from the bottom, plus a shown size in its own units per inch. SetCrop brings crop and
 * picture to common units, and the rectangle methods rely on the fractions and that size.
 * SourceRect and TargetRect belong together: one is the part taken from the picture, the other is
 * where it lands in the cropped frame. The crop tolerance is shared by all placements and read
 * from the settings once.
 */
#include "PicturePlacement.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DateStamp.h"
#include "DibImage.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

bool toleranceRead = false;
double cropTolerance = 0.005;

std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

// (units x size + crop units / 2) / crop units; the size stays when the
// crop has no units.
std::int32_t ToUnits(std::int32_t size, std::int32_t units, std::int32_t cropUnits)
{
    // The 64-bit product avoids overflow. A size of 100 at 96 units per inch becomes (1440 x 100 +
    // 48) / 96 = 1500 at 1440.
    if (cropUnits == 0) return size;
    return static_cast<std::int32_t>((std::int64_t{units} * size + cropUnits / 2) / cropUnits);
}

// A value exactly at the tolerance still counts as inside.
bool Outside(double v, double centre, double tolerance) { return v < centre - tolerance || v > centre + tolerance; }

}  // namespace

// The uncropped picture runs from 0 to 1 both ways. Edges beyond the picture, such as a left of
// -0.1, count as cropped too.
bool PictureCrop::IsCropped(double tolerance) const
{
    return Outside(left, 0, tolerance) || Outside(bottom, 0, tolerance) || Outside(right, 1, tolerance) || Outside(top, 1, tolerance);
}

// Compares the shown size with the share of w and h between the crop edges, so both must be in the
// same units. With edges 0.25 and 0.75 and a width of 1000, a crop width of 500 is unscaled and
// 750 is a ratio of 1.5. An empty share has no ratio and gives false.
bool PictureCrop::IsRescaled(std::int32_t w, std::int32_t h, double tolerance) const
{
    const double shownW = (right - left) * w;
    const double shownH = (top - bottom) * h;
    if (shownW == 0 || shownH == 0) return false;
    return Outside(cropWidth / shownW, 1, tolerance) || Outside(cropHeight / shownH, 1, tolerance);
}

// The first call decides: later calls ignore their settings until ResetCropTolerance, even when
// the first one came with null and took the default.
double LoadCropTolerance(IniDbase* settings)
{
    if (toleranceRead) return cropTolerance;
    toleranceRead = true;
    cropTolerance = 0.005;
    TextString text;
    if (settings && settings->GetString(721, 724, text, RegistryStore::kHiveUserThenMachine) && !text.IsEmpty()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // Text without a leading number, negative values and values that are not finite leave the
        // default in force; zero is accepted.
        if (end != text.c_str() && std::isfinite(v) && v >= 0) cropTolerance = v;
    }
    return cropTolerance;
}

void ResetCropTolerance() { toleranceRead = false; }

// The crop is copied, not shared, so changing one placement's crop leaves the other alone.
PicturePlacement::PicturePlacement(const PicturePlacement& other)
    : width(other.width), height(other.height), mapMode(other.mapMode), unitsX(other.unitsX), unitsY(other.unitsY),
      crop_(other.crop_ ? std::make_unique<PictureCrop>(*other.crop_) : nullptr)
{}

PicturePlacement& PicturePlacement::operator=(const PicturePlacement& other)
{
    if (this != &other) {
        width = other.width;
        height = other.height;
        mapMode = other.mapMode;
        unitsX = other.unitsX;
        unitsY = other.unitsY;
        crop_ = other.crop_ ? std::make_unique<PictureCrop>(*other.crop_) : nullptr;
    }
    return *this;
}

// Null removes the crop. Otherwise the two unit systems are reconciled: with rescale the picture's
// size is converted to the crop's units, without it the crop's size is converted to the picture's.
void PicturePlacement::SetCrop(const PictureCrop* crop, bool rescale, IniDbase* settings)
{
    if (!crop) {
        crop_.reset();
        return;
    }
    if (!crop_) {
        LoadCropTolerance(settings);
        crop_ = std::make_unique<PictureCrop>();
    }
    *crop_ = *crop;
    if (rescale) {
        Rescale(crop_->unitsX, crop_->unitsY);
    } else {
        ConvertCropSize();
    }
}

void PicturePlacement::ConvertCropSize()
{
    if (!crop_) return;
    // The sizes are converted before the crop's units are overwritten, since the conversion needs
    // the old ones.
    crop_->cropWidth = ToUnits(crop_->cropWidth, unitsX, crop_->unitsX);
    crop_->cropHeight = ToUnits(crop_->cropHeight, unitsY, crop_->unitsY);
    crop_->unitsX = unitsX;
    crop_->unitsY = unitsY;
}

// Keeps the physical size while the units change: 1440 at 1440 per inch becomes 2540 at 2540. A
// size whose old units are zero is left as it is, and the crop follows at the end.
void PicturePlacement::Rescale(std::int32_t newUnitsX, std::int32_t newUnitsY)
{
    if (unitsX != 0) width = MulDivRound(width, newUnitsX, unitsX);
    if (unitsY != 0) height = MulDivRound(height, newUnitsY, unitsY);
    unitsX = newUnitsX;
    unitsY = newUnitsY;
    ConvertCropSize();
}

void PicturePlacement::CropSize(std::int32_t& w, std::int32_t& h) const
{
    w = crop_ ? crop_->cropWidth : width;
    h = crop_ ? crop_->cropHeight : height;
}

lwp::LRect PicturePlacement::SourceRect(std::int32_t w, std::int32_t h) const
{
    if (!crop_) return {0, 0, w, h};
    // Fractions rise from the bottom while rows count from the top, hence the 1 minus. With h 200,
    // a top of 0.75 and a bottom of 0.25 give rows 50 to 150. Edges beyond the picture are clamped
    // to it.
    return {Trunc(std::max(crop_->left, 0.0) * w), Trunc((1 - std::min(crop_->top, 1.0)) * h), Trunc(std::min(crop_->right, 1.0) * w),
            Trunc((1 - std::max(crop_->bottom, 0.0)) * h)};
}

// Where the existing part of the picture lies within the cropped frame; edges beyond the picture
// leave a margin. With left -1, right 1 and a crop width of 300, the picture fills 150 to 300. A
// span of zero leaves that direction at full size.
lwp::LRect PicturePlacement::TargetRect() const
{
    if (!crop_) return {0, 0, width, height};
    const double w = crop_->cropWidth;
    const double h = crop_->cropHeight;
    lwp::LRect r{0, 0, crop_->cropWidth, crop_->cropHeight};
    const double d = crop_->right - crop_->left;
    if (d != 0) {
        r.left = Trunc(w * std::max(-crop_->left / d, 0.0));
        r.right = Trunc(w * std::min((1 - crop_->left) / d, 1.0));
    }
    const double d2 = crop_->top - crop_->bottom;
    if (d2 != 0) {
        r.top = Trunc(h * (1 - std::min((1 - crop_->bottom) / d2, 1.0)));
        r.bottom = Trunc(h * (1 - std::max(-crop_->bottom / d2, 0.0)));
    }
    return r;
}

// Applies the crop fractions to any rectangle without clamping, vertically from its bottom edge.
// For 0, 0, 200, 100 and edges at 0.25 and 0.75 the result is 50, 25, 150, 75.
lwp::LRect PicturePlacement::CroppedRect(const lwp::LRect& r) const
{
    if (!crop_) return r;
    const double spanX = r.right - r.left;
    const double spanY = r.top - r.bottom;
    return {Trunc(r.left + spanX * crop_->left + 0.5), Trunc(r.bottom + spanY * crop_->top + 0.5),
            Trunc(r.left + spanX * crop_->right + 0.5), Trunc(r.bottom + spanY * crop_->bottom + 0.5)};
}

lwp::LRect PicturePlacement::CroppedRect() const { return CroppedRect({0, 0, width, height}); }

// The reverse of CroppedRect: from the shown rectangle back to that of the whole picture. A shown
// 50 to 150 with edges 0.25 and 0.75 gives 0 to 200. Results are truncated here, not rounded, and
// a zero span leaves its two edges alone.
lwp::LRect PicturePlacement::UncroppedRect(const lwp::LRect& r) const
{
    if (!crop_) return r;
    lwp::LRect out = r;
    const double spanX = r.right - r.left;
    const double spanY = r.bottom - r.top;
    const double dx = crop_->right - crop_->left;
    if (dx != 0) {
        out.left = Trunc(r.left - spanX * crop_->left / dx);
        out.right = Trunc(r.right + spanX * (1 - crop_->right) / dx);
    }
    const double dy = crop_->top - crop_->bottom;
    if (dy != 0) {
        out.top = Trunc(r.top - spanY * (1 - crop_->top) / dy);
        out.bottom = Trunc(r.bottom + spanY * crop_->bottom / dy);
    }
    return out;
}

// Derives the picture's units per inch from the crop's scale. A crop 720 wide at 1440 per inch
// that shows half the picture means 1440 for all of it, or one inch; a picture width of 300 then
// gives 300 units per inch. The crop itself is not changed.
void PicturePlacement::UpdateResolution()
{
    if (!crop_) return;
    const double dx = crop_->right - crop_->left;
    const double dy = crop_->top - crop_->bottom;
    if (dx != 0) {
        const auto full = static_cast<std::int64_t>(crop_->cropWidth / dx + 0.5);
        // A full size that rounds to zero would divide by zero, so the units stay.
        if (full != 0) unitsX = static_cast<std::int32_t>(std::int64_t{crop_->unitsX} * width / full);
    }
    if (dy != 0) {
        const auto full = static_cast<std::int64_t>(crop_->cropHeight / dy + 0.5);
        if (full != 0) unitsY = static_cast<std::int32_t>(std::int64_t{crop_->unitsY} * height / full);
    }
}

bool PicturePlacement::CropApplied(double tolerance) const
{
    return crop_ && (crop_->IsCropped(tolerance) || crop_->IsRescaled(width, height, tolerance));
}

// Renders the cropped view at the given resolution and makes the placement describe the new
// bitmap. Each failure returns a null image before the placement is touched.
QImage CropBitmap(PicturePlacement& placement, const QImage& bitmap, int dpi, std::uint32_t background)
{
    if (bitmap.isNull() || dpi <= 0) return {};
    std::int32_t cw = 0, ch = 0;
    placement.CropSize(cw, ch);
    const PictureCrop* crop = placement.Crop();
    // CropSize returns the crop's size when there is one, so the units must come from the same
    // place.
    const std::int32_t ux = crop ? crop->unitsX : placement.unitsX;
    const std::int32_t uy = crop ? crop->unitsY : placement.unitsY;
    if (ux <= 0 || uy <= 0) return {};
    const std::int64_t pw = MulDivRound(cw, dpi, ux);
    const std::int64_t ph = MulDivRound(ch, dpi, uy);
    // Checked in 64 bits before the image is allocated.
    if (pw <= 0 || ph <= 0 || pw * ph > kMaxDibPixels) return {};
    QImage out(static_cast<int>(pw), static_cast<int>(ph), QImage::Format_RGB32);
    if (out.isNull()) return {};
    // Filled first, because margins outside the picture are not painted over.
    out.fill(QColor(lwp::RedOf(background), lwp::GreenOf(background), lwp::BlueOf(background)));
    const lwp::LRect src = placement.SourceRect(bitmap.width(), bitmap.height());
    const lwp::LRect dst = placement.TargetRect();
    {
        // The block ends the painter before the image is returned.
        QPainter painter(&out);
        // The target rectangle is in crop units: map them onto the pixels.
        painter.scale(static_cast<double>(pw) / (cw ? cw : 1), static_cast<double>(ph) / (ch ? ch : 1));
        painter.drawImage(QRectF(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top), bitmap,
                          QRectF(src.left, src.top, src.right - src.left, src.bottom - src.top));
    }
    placement.width = static_cast<std::int32_t>(pw);
    placement.height = static_cast<std::int32_t>(ph);
    placement.unitsX = dpi;
    placement.unitsY = dpi;
    placement.mapMode = PicturePlacement::kAnisotropic;
    // The old crop is now part of the pixels, so it is replaced by one with the new size. Its
    // units equal the placement's, and SetCrop's conversion therefore keeps that size.
    PictureCrop identity;
    identity.cropWidth = placement.width;
    identity.cropHeight = placement.height;
    identity.unitsX = identity.unitsY = dpi;
    placement.SetCrop(&identity, false);
    return out;
}
