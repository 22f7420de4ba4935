// A drawing device in the editor's logical units (GdiUnits.h): a raster
// image in memory or the pages of a PDF file. It keeps a current pen,
// brush, font, text colour, background and raster operation, as the
// callers expect of a device context, and measures text with the same
// fonts it draws with. Coordinates grow rightwards and downwards; text is
// drawn at its baseline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

class QImage;
class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace lwp {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;
constexpr Colour Rgb(unsigned r, unsigned g, unsigned b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr unsigned RedOf(Colour c) { return c & 0xFF; }
constexpr unsigned GreenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(Colour c) { return (c >> 16) & 0xFF; }

struct LPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Right and bottom are exclusive.
struct LRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

enum class PenStyle { Solid = 0, Dot = 1, Dash = 2, None = 5 };

struct PenSpec {
    std::int32_t width = 0;  // logical units; 0 is one device pixel
    PenStyle style = PenStyle::Solid;
    Colour colour = 0;
};

struct BrushSpec {
    bool none = false;  // no fill
    Colour colour = 0xFFFFFF;
};

// The sixteen binary raster operations, by their classic numbers.
enum RasterOpCode : int {
    kRopBlack = 1,
    kRopNotMergePen = 2,
    kRopMaskNotPen = 3,
    kRopNotCopyPen = 4,
    kRopMaskPenNot = 5,
    kRopNot = 6,
    kRopXorPen = 7,
    kRopNotMaskPen = 8,
    kRopMaskPen = 9,
    kRopNotXorPen = 10,
    kRopNop = 11,
    kRopMergeNotPen = 12,
    kRopCopyPen = 13,
    kRopMergePenNot = 14,
    kRopMergePen = 15,
    kRopWhite = 16,
};

struct FontSpec {
    std::string face;  // as the caller names it; substituted when drawn
    std::int32_t height = 0;  // em height in logical units; 0 takes 12 points
    std::int32_t weight = 400;
    bool italic = false;
};

// Font-wide metrics in logical units.
struct FontMetrics {
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t leading = 0;  // the line gap the font recommends
    std::int32_t averageWidth = 0;
};

// Extent of a text in logical units: advance width and the font's ascent
// and descent.
struct TextSize {
    std::int32_t width = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
};

// Ink bounds of one glyph relative to its origin on the baseline, in
// logical units: above is the height of the ink over the baseline, below
// its depth under it (negative when the ink stays above the baseline).
struct GlyphInk {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t above = 0;
    std::int32_t below = 0;
    std::int32_t advance = 0;
};

// A decoded picture: width x height pixels, 0xAARRGGBB, rows top down.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Makes the process's QGuiApplication when none exists (tests and tools);
// fonts and drawing need one. Safe to call repeatedly.
void EnsureGuiApplication();

class DeviceContext {
public:
    // A white image of the given pixel size at dpi pixels per inch.
    // Null when the size or resolution is not positive.
    static std::unique_ptr<DeviceContext> CreateRaster(int widthPixels, int heightPixels, int dpi);
    // A PDF document whose pages measure the given logical size. The file
    // is written into a temporary file beside path and renamed onto path
    // by Finish. Null when the size is not positive or the file cannot be
    // made.
    static std::unique_ptr<DeviceContext> CreatePdf(const std::string& path, std::int32_t pageWidth, std::int32_t pageHeight);
    // Pages of a paged device the caller owns and has set up (a printer):
    // one device unit must be one logical unit (its resolution
    // kLogicalPerInch) and its origin the paper's corner. The unprintable
    // margins (logical units, left, top, right, bottom) are what the device
    // cannot reach. Null when the device does not match or cannot be
    // painted on. Finish ends the job; the device is not deleted.
    static std::unique_ptr<DeviceContext> CreateOnPagedDevice(QPagedPaintDevice* device, std::int32_t pageWidth, std::int32_t pageHeight,
                                                              const LRect& unprintable);
    // A vector device the caller owns (a metafile recorder) whose unit is
    // one logical unit, drawn on as a single page of the given logical size.
    // Null when the device does not match. Finish ends the drawing; the
    // device is not deleted.
    static std::unique_ptr<DeviceContext> CreateOnVectorDevice(QPaintDevice* device, std::int32_t width, std::int32_t height);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // True for every paged device (a PDF file or a printer).
    bool IsPdf() const;
    // The margins of the paper the device cannot print on (all 0 but on a
    // printer).
    LRect UnprintableMargins() const;
    // A number no other device of the process has had: what caches of a
    // device's fonts know it by (an address may be given to a later one).
    std::uint64_t Serial() const;
    int Dpi() const;
    // The device's area in logical units, origin included.
    LRect LogicalBounds() const;

    // The logical point drawn at the device's top-left corner.
    void SetWindowOrigin(LPoint origin);
    LPoint WindowOrigin() const;
    LPoint LogicalToDevice(LPoint p) const;
    LPoint DeviceToLogical(LPoint p) const;

    // Fonts: a handle per distinct description (the same description
    // gives the same handle); handles are 1-based, 0 is none.
    int CreateFont(const FontSpec& spec);
    bool SelectFont(int handle);
    int CurrentFont() const;
    // The description the handle was made from (sizes as stored); an
    // empty description for a bad handle.
    FontSpec SpecOf(int handle) const;
    // The face the font system serves for the handle, empty for a bad one.
    std::string ServedFace(int handle) const;
    FontMetrics Metrics(int handle) const;
    TextSize MeasureText(int handle, std::u16string_view text) const;
    GlyphInk MeasureGlyph(int handle, char16_t code) const;
    // Whether the face served for the handle has a glyph of its own for the
    // character (as drawn, see DrawnCharacter); without one the font system
    // borrows a glyph from a face of its choosing.
    bool HoldsCharacter(int handle, char32_t code) const;

    void SetPen(const PenSpec& pen);
    void SetBrush(const BrushSpec& brush);
    void SetTextColour(Colour c);
    Colour TextColour() const;
    // The background behind text: opaque fills the text's cell with the
    // background colour, transparent leaves what is there.
    void SetBackColour(Colour c);
    Colour BackColour() const;
    void SetBackOpaque(bool opaque);
    // One of RasterOpCode; other values select the copy pen. Raster
    // operations act on images; a PDF page always copies.
    void SetRasterOp(int code);
    int RasterOp() const;
    void SetClipRect(const LRect& r);
    void ClearClip();

    // Gives an image device a new pixel size (white again), keeping its
    // fonts, pen, brush, colours and window origin; false on a PDF device
    // or for a size CreateRaster refuses.
    bool ResizeRaster(int widthPixels, int heightPixels);
    // Gives an image device another resolution (a magnified screen): a
    // logical unit covers dpi / 1152 pixels from then on; the pixels stay.
    // False on a PDF device or for a resolution CreateRaster refuses.
    bool SetRasterDpi(int dpi);
    // The pixels of an image device (null on a PDF device), for copying
    // onto a window.
    const QImage* Image() const;

    // Text with the current font at a baseline point; the width drawn.
    // turn: degrees the text is turned counter-clockwise about the point.
    std::int32_t DrawText(LPoint baseline, std::u16string_view text, double turn = 0);
    void MoveTo(LPoint p);
    LPoint CurrentPosition() const;
    void LineTo(LPoint p);
    // Outline with the pen, inside with the brush.
    void Rectangle(const LRect& r);
    // Joined segments through the points with the pen.
    void Polyline(const LPoint* points, int count);
    // The closed shape through the points, filled with the brush and
    // outlined with the pen.
    void Polygon(const LPoint* points, int count);
    // Cubic Bezier segments from the current position: every three points
    // are two control points and an end point; the position moves to the
    // last end point.
    void PolyBezierTo(const LPoint* points, int count);
    void FillRect(const LRect& r, Colour c);
    void InvertRect(const LRect& r);
    // The image scaled onto target, drawn only inside clip.
    void DrawImage(const LRect& target, const LRect& clip, const RasterImage& image);
    // Lets draw paint on the device in logical units, clipped to clip, for
    // drawings this layer has no call of its own for (a metafile played
    // record by record); the painter's state is restored afterwards. False
    // when the device cannot draw.
    bool PaintWith(const LRect& clip, const std::function<bool(QPainter&)>& draw);

    // Ends the current PDF page and begins another (false on an image).
    bool NewPage();
    // Ends drawing; a PDF is closed and moved onto its path. True when
    // everything was written. Further drawing is ignored.
    bool Finish();

    // How many drawing operations the device has done: a window that shows
    // an image device's pixels compares it to know when its copy is stale.
    std::uint64_t DrawCount() const;

    // Image access for checks: the pixel's colour as 0x00BBGGRR, false
    // outside the image or on a PDF device.
    bool PixelAt(int x, int y, Colour& out) const;
    int WidthPixels() const;
    int HeightPixels() const;

private:
    struct Impl;
    explicit DeviceContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace lwp
