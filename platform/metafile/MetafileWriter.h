// Writes the records of one Windows or enhanced metafile: the mapping,
// saved states, pens, brushes, palettes, shapes, bitmaps and clipping that
// the recorder and the conversions need. Coordinates are the metafile's
// logical units; a Windows metafile keeps them as 16-bit values (clamped).
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "Metafile.h"

namespace lwp {

// Stock objects of enhanced metafiles (the high bit marks a stock index).
constexpr std::uint32_t kStockNullBrush = 0x80000005;
constexpr std::uint32_t kStockNullPen = 0x80000008;

class MetafileWriter {
public:
    explicit MetafileWriter(MetafileKind kind);
    MetafileKind Kind() const { return kind_; }

    void SetMapMode(int mode);
    void SetWindowOrg(std::int32_t x, std::int32_t y);
    void SetWindowExt(std::int32_t x, std::int32_t y);
    void SetViewportOrg(std::int32_t x, std::int32_t y);
    void SetViewportExt(std::int32_t x, std::int32_t y);
    void SaveDC();
    void RestoreDC(std::int32_t level);
    void SetBkMode(int mode);
    void SetPolyFillMode(int mode);
    void SetStretchBltMode(int mode);

    // Objects answer their index for SelectObject and DeleteObject.
    std::uint32_t CreatePen(int style, std::int32_t width, Colour colour);
    std::uint32_t CreateBrush(int style, Colour colour);
    std::uint32_t CreatePalette(const std::vector<Colour>& entries);
    // A pen or brush that draws nothing.
    std::uint32_t NullPen();
    std::uint32_t NullBrush();
    void SelectObject(std::uint32_t index);
    void DeleteObject(std::uint32_t index);
    void SelectPalette(std::uint32_t index, bool background);
    void RealizePalette();

    void MoveTo(LPoint p);
    void LineTo(LPoint p);
    void Polygon(const std::vector<LPoint>& points);
    void Polyline(const std::vector<LPoint>& points);
    void PolyPolygon(const std::vector<std::vector<LPoint>>& polygons);
    void Rectangle(const LRect& r);
    void Ellipse(const LRect& r);
    // The part source (pixels, y down) of the image stretched onto target.
    void StretchDib(const LRect& target, const LRect& source, const QImage& image, std::uint32_t rop = 0x00CC0020);
    void IntersectClipRect(const LRect& r);
    // Raw escape data (Windows metafiles only).
    void Escape(std::uint16_t function, const std::vector<std::uint8_t>& data);

    // The finished metafile. frame: the picture's area in hundredths of a
    // millimetre, the reference device's size in pixels and in micrometres
    // (enhanced metafiles); a Windows metafile ignores them.
    Metafile Finish(const LRect& frame, LPoint devicePixels, LPoint deviceMicrometres, const std::vector<Colour>& palette = {});

private:
    // Records of one shape, by their enhanced and Windows numbers.
    void Value(std::uint32_t enhanced, std::uint32_t windows, std::int32_t v);
    void Point(std::uint32_t enhanced, std::uint32_t windows, LPoint p);
    void Box(std::uint32_t enhanced, std::uint32_t windows, const LRect& r);
    void Index(std::uint32_t enhanced, std::uint32_t windows, std::uint32_t index);
    void Poly(std::uint32_t enhanced, std::uint32_t windows, const std::vector<LPoint>& points);
    void Begin(std::uint32_t type);
    void End();
    // Clamped to the field's 16 or 32 bits.
    void Word(std::int64_t v);
    void Long(std::int64_t v);
    void Points(const std::vector<LPoint>& points);
    void Bounds(const std::vector<LPoint>& points);
    std::uint32_t NewObject();
    void Widen(const LRect& r);

    MetafileKind kind_;
    std::vector<std::uint8_t> body_;
    std::size_t recordStart_ = 0;
    std::uint32_t records_ = 0;
    std::uint32_t largest_ = 0;
    std::vector<bool> slots_;  // Windows metafile object table
    std::uint32_t nextHandle_ = 1;  // enhanced metafile handles
    LRect bounds_{0, 0, -1, -1};
    bool hasBounds_ = false;
};

// A bitmap as a packed device-independent bitmap: 40-byte header, 24 bits
// a pixel, rows bottom up (alpha composited over white).
std::vector<std::uint8_t> PackDib24(const QImage& image);

}  // namespace lwp
