/*
 * Keeps one picture in two forms that are built together: a QImage that answers size questions and
 * a flat pixel array that is handed to the device context for drawing. Each loader empties the
 * holder first and then stores its result through SetBitmap, so a failed load leaves nothing of
 * the earlier picture. The palette travels beside the pixels and does not alter them.
 */
#include "BitmapHolder.h"

#include <algorithm>
#include <cstdlib>

#include "DateStamp.h"
#include "platform/gdi/GdiUnits.h"

void BitmapHolder::SetBitmap(QImage bitmap)
{
    // With 32 bits for each pixel, a scan line can be read below as a run of 32-bit words. A null
    // picture stays null and leaves the holder empty.
    bitmap_ = bitmap.convertToFormat(QImage::Format_ARGB32);
    pixels_ = {};
    source_ = {};
    if (bitmap_.isNull()) return;
    pixels_.width = bitmap_.width();
    pixels_.height = bitmap_.height();
    pixels_.pixels.reserve(static_cast<std::size_t>(pixels_.width) * static_cast<std::size_t>(pixels_.height));
    for (int y = 0; y < bitmap_.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap_.constScanLine(y));
        pixels_.pixels.insert(pixels_.pixels.end(), row, row + bitmap_.width());
    }
    source_ = {0, 0, bitmap_.width(), bitmap_.height()};
}

void BitmapHolder::SetPalette(const LogicalPalette* palette)
{
    hasPalette_ = palette != nullptr;
    palette_ = palette ? *palette : LogicalPalette();
    paletteChanged_ = hasPalette_;
}

bool BitmapHolder::CreateScaled(lwp::DeviceContext& dc, const lwp::LRect& rect)
{
    Release();
    const QImage* screen = dc.Image();
    if (!screen) return false;
    const lwp::LPoint a = dc.LogicalToDevice({rect.left, rect.top});
    const lwp::LPoint b = dc.LogicalToDevice({rect.right, rect.bottom});
    // The mapping may flip an axis, so the device corners can come in either order: x of 300 and
    // 100 gives a width of 200 starting at 100.
    const int w = std::abs(b.x - a.x);
    const int h = std::abs(b.y - a.y);
    if (w == 0 || h == 0) return false;
    SetBitmap(screen->copy(std::min(a.x, b.x), std::min(a.y, b.y), w, h));
    return HasBitmap();
}

bool BitmapHolder::FromPackedDib(const std::uint8_t* packed, std::size_t size)
{
    Release();
    QImage image;
    LogicalPalette palette;
    if (!BitmapFromPackedDib(packed, size, &image, &palette)) return false;
    SetBitmap(std::move(image));
    // This has to follow Release, which clears the palette.
    if (!palette.empty()) SetPalette(&palette);
    return HasBitmap();
}

bool BitmapHolder::FromFile(const std::string& path)
{
    Release();
    QImage image;
    if (!LoadBitmapFile(path, &image, nullptr)) return false;
    SetBitmap(std::move(image));
    return HasBitmap();
}

void BitmapHolder::Release()
{
    bitmap_ = QImage();
    pixels_ = {};
    source_ = {};
    SetPalette(nullptr);
}

bool BitmapHolder::Draw(lwp::DeviceContext& dc, const lwp::LRect& rect, int rasterOp) const
{
    if (!HasBitmap() || rasterOp != kCopy) return false;
    if (source_.right - source_.left == 0 || source_.bottom - source_.top == 0) return false;
    // The corners stay whole: a document's logical coordinates pass 32767
    // a couple of feet down, where 16-bit corners would land elsewhere.
    dc.DrawImage(rect, rect, pixels_);
    paletteChanged_ = false;
    return true;
}

void BitmapHolder::Convert(const lwp::DeviceContext* dc, std::int32_t w, std::int32_t h, lwp::LPoint& size, bool inTwips) const
{
    // The device context must not be null here; both callers test it first.
    const int dpi = dc->Dpi();
    if (inTwips) {
        // The size goes through hundredths of a millimetre: 96 pixels at 96 dpi become 2540, then
        // 1440 twips.
        size.x = MulDivRound(MulDivRound(w, 2540, dpi), 1440, 2540);
        size.y = MulDivRound(MulDivRound(h, 2540, dpi), 1440, 2540);
    } else {
        size.x = static_cast<std::int32_t>(lwp::PixelsToLogical(w, dpi));
        size.y = static_cast<std::int32_t>(lwp::PixelsToLogical(h, dpi));
    }
}

bool BitmapHolder::GetSourceSize(const lwp::DeviceContext* dc, lwp::LPoint& size, bool inTwips) const
{
    const std::int32_t w = std::abs(source_.right - source_.left);
    const std::int32_t h = std::abs(source_.bottom - source_.top);
    // Stored before the test, so that a call without a device context still gets the pixel size.
    size = {w, h};
    if (w == 0 || h == 0 || !dc) return false;
    Convert(dc, w, h, size, inTwips);
    return true;
}

bool BitmapHolder::GetSize(const lwp::DeviceContext* dc, lwp::LPoint& size, bool inTwips)
{
    if (GetSourceSize(dc, size, inTwips)) return true;
    // The failed call above has already written to size.
    size = {0, 0};
    if (!HasBitmap()) return false;
    if (!dc) {
        size = {bitmap_.width(), bitmap_.height()};
        return false;
    }
    source_ = {0, 0, bitmap_.width(), bitmap_.height()};
    Convert(dc, bitmap_.width(), bitmap_.height(), size, inTwips);
    return true;
}
