// One small picture (a button or form-field image, a copy of the screen
// under a picture drawn for a moment) held as pixels with its palette and
// drawn stretched into a rectangle.
#pragma once

#include <QImage>
#include <string>

#include "DibImage.h"
#include "platform/gdi/DeviceContext.h"

class BitmapHolder {
public:
    // Raster operation indexes of Draw; the views draw in true colour
    // through a painter that copies, so only the copy is offered.
    static constexpr int kCopy = 1;

    // A copy of a rectangle (logical units) of an image device, at its
    // device size; false (nothing held) when the device has no pixels or
    // the rectangle is empty.
    bool CreateScaled(lwp::DeviceContext& dc, const lwp::LRect& rect);
    // A packed bitmap (a bitmap resource) with its palette.
    bool FromPackedDib(const std::uint8_t* packed, std::size_t size);
    // A bitmap file; no palette is kept.
    bool FromFile(const std::string& path);
    void Release();
    // The picture stretched onto rect (logical units); false without a
    // picture, for an empty source or an operation other than kCopy.
    bool Draw(lwp::DeviceContext& dc, const lwp::LRect& rect, int rasterOp) const;
    // The source rectangle's size: in dc's logical units, or with inTwips
    // in twips at dc's resolution; without dc the pixel size and false.
    // False when either side is 0.
    bool GetSourceSize(const lwp::DeviceContext* dc, lwp::LPoint& size, bool inTwips) const;
    // The source size, else the picture's own (which then becomes the
    // source rectangle when dc is given); 0 x 0 and false without one.
    bool GetSize(const lwp::DeviceContext* dc, lwp::LPoint& size, bool inTwips);
    // Takes the picture; its size becomes the source rectangle.
    void SetBitmap(QImage bitmap);
    // Takes the palette (none clears it); giving one marks it changed.
    void SetPalette(const LogicalPalette* palette);

    bool HasBitmap() const { return !bitmap_.isNull(); }
    const QImage& Bitmap() const { return bitmap_; }
    const LogicalPalette* Palette() const { return hasPalette_ ? &palette_ : nullptr; }
    bool PaletteChanged() const { return paletteChanged_; }
    lwp::LRect SourceRect() const { return source_; }

private:
    void Convert(const lwp::DeviceContext* dc, std::int32_t w, std::int32_t h, lwp::LPoint& size, bool inTwips) const;

    QImage bitmap_;
    lwp::RasterImage pixels_;
    LogicalPalette palette_;
    bool hasPalette_ = false;
    mutable bool paletteChanged_ = false;
    lwp::LRect source_;
};
