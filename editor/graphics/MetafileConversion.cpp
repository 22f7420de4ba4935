/*
 * Turns pictures between bitmap, Windows metafile and enhanced metafile form, cutting out the
 * placement's crop on the way. Metafile sources are replayed through a QPainter, either onto a
 * MetafileRecorder that writes new records or onto a QImage. The placement is input and output at
 * once: after a crop or a rendering it holds the new size, so a repeated call starts from
 * different numbers. The two metafile converters pass a crop on to CropMetafile, which calls them
 * with an uncropped copy when nothing is to be cut off. Failure comes back as an empty metafile, a
 * null pointer or a null image.
 */
#include "MetafileConversion.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "DateStamp.h"
#include "platform/metafile/MetafilePlayer.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

using lwp::Metafile;
using lwp::MetafileKind;

// Coordinates of a Windows metafile are 16-bit; enhanced ones are kept
// below a size no picture reaches.
constexpr std::int32_t kWindowsLimit = 32000;
// Recorder shrinks a larger picture until its longer side has this size, 1048576 units.
constexpr std::int32_t kEnhancedLimit = 1 << 20;

// The placeholder value is overwritten in the caller's own variable, so the code further down and
// the caller both see the device's real colour.
std::uint32_t ResolveBackground(lwp::DeviceContext& dc, std::uint32_t& background)
{
    if (background == kReferenceBackground) background = dc.BackColour();
    return background;
}

std::vector<lwp::Colour> Entries(const LogicalPalette& palette)
{
    std::vector<lwp::Colour> out;
    for (const PaletteEntry& e : palette) out.push_back(lwp::Rgb(e.red, e.green, e.blue));
    return out;
}

// The reverse of Entries. A Colour carries only red, green and blue here, so the fourth byte of
// each entry is set to 0.
LogicalPalette PaletteOf(const std::vector<lwp::Colour>& entries)
{
    LogicalPalette out;
    for (lwp::Colour c : entries)
        out.push_back({static_cast<std::uint8_t>(lwp::RedOf(c)), static_cast<std::uint8_t>(lwp::GreenOf(c)),
                       static_cast<std::uint8_t>(lwp::BlueOf(c)), 0});
    return out;
}

// The extent a Windows metafile sets for itself; fallback when it sets none.
lwp::LPoint WindowsExtent(const Metafile& m, lwp::LPoint fallback)
{
    // Played without a painter, the metafile is only measured. The extent counts when both sides
    // are positive; one side of zero or less discards both.
    lwp::MetafilePlayer measured;
    if (lwp::MeasureMetafile(m, measured) && measured.LargestExtent().x > 0 && measured.LargestExtent().y > 0)
        return measured.LargestExtent();
    return fallback;
}

// The whole picture played onto rect (painter coordinates). A Windows
// metafile gets an anisotropic mapping whose window is windowExt.
bool PlayOnto(QPainter& painter, const Metafile& m, const lwp::LRect& rect, lwp::LPoint windowExt)
{
    if (m.kind == MetafileKind::Enhanced) {
        lwp::MetafilePlayer player(&painter);
        return lwp::PlayEnhancedMetafile(m, player, rect);
    }
    // When no window is given or found, the window equals the rectangle, and one metafile unit
    // becomes one painter unit. Enhanced metafiles have returned above and ignore windowExt.
    if (windowExt.x == 0 || windowExt.y == 0) windowExt = WindowsExtent(m, {rect.right - rect.left, rect.bottom - rect.top});
    lwp::MetafilePlayer player(&painter, {8, {0, 0}, windowExt, {rect.left, rect.top}, {rect.right - rect.left, rect.bottom - rect.top}});
    return lwp::PlayMetafile(m, player);
}

QImage Canvas(int width, int height, std::uint32_t background)
{
    // The product is taken in 64 bits because 65536 x 65536 would overflow an int. A null image
    // stands for a refused size, so callers have to test for it before they paint.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxDibPixels) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) image.fill(QColor(lwp::RedOf(background), lwp::GreenOf(background), lwp::BlueOf(background)));
    return image;
}

// A picture recorded at units per inch, shrunk when its size would not fit
// the kind's coordinates; the scale applied is given back.
struct Recording {
    std::unique_ptr<lwp::MetafileRecorder> recorder;
    double scale = 1;
};
// Size and units per inch shrink by the same factor, which keeps the physical size: a Windows
// recording of 64000 x 32000 at 1440 gets scale 0.5 and becomes 32000 x 16000 at 720. Signs are
// dropped, and size and resolution are held at 1 or more, so a very thin picture still gets a
// recorder.
Recording Recorder(MetafileKind kind, std::int32_t width, std::int32_t height, std::int32_t unitsPerInch)
{
    Recording r;
    const std::int32_t limit = kind == MetafileKind::Windows ? kWindowsLimit : kEnhancedLimit;
    const std::int32_t largest = std::max(std::abs(width), std::abs(height));
    if (largest > limit) r.scale = static_cast<double>(limit) / largest;
    const int dpi = std::max(1, static_cast<int>(unitsPerInch * r.scale));
    r.recorder = std::make_unique<lwp::MetafileRecorder>(kind, std::max(1, static_cast<int>(std::abs(width) * r.scale)),
                                                         std::max(1, static_cast<int>(std::abs(height) * r.scale)), dpi);
    return r;
}

// The crop with identity fractions, its size kept.
void ResetCropFractions(PicturePlacement& placement, std::int32_t width, std::int32_t height)
{
    // Starts from the existing crop so that its other fields survive. The full height is top 1 and
    // bottom 0, not 0 to 1. The width and height passed in serve only a placement that had no
    // crop, and the units are replaced as a pair when either is zero or less.
    PictureCrop identity;
    if (placement.Crop()) identity = *placement.Crop();
    identity.left = 0, identity.top = 1, identity.right = 1, identity.bottom = 0;
    if (!placement.Crop()) {
        identity.cropWidth = width;
        identity.cropHeight = height;
    }
    if (identity.unitsX <= 0 || identity.unitsY <= 0) identity.unitsX = placement.unitsX, identity.unitsY = placement.unitsY;
    placement.SetCrop(&identity, false);
}

// 96 units at 96 per inch give 2540. Zero units give 0, which the converters treat as no usable
// size.
std::int32_t Hundredths(std::int32_t size, std::int32_t units) { return units ? MulDivRound(size, 2540, units) : 0; }

}  // namespace

// Writes one stretched blit of the source rectangle into a window of the crop's size. Both
// rectangles are read from the placement before its size and crop change. The background is
// resolved for the caller but not painted here.
Metafile BitmapToMetafile(PicturePlacement& placement, lwp::DeviceContext& dc, const QImage& bitmap, const LogicalPalette* palette,
                          std::uint32_t& background)
{
    ResolveBackground(dc, background);
    std::int32_t cw = 0, ch = 0;
    placement.CropSize(cw, ch);
    if (bitmap.isNull() || cw <= 0 || ch <= 0) return {};
    lwp::MetafileWriter w(MetafileKind::Windows);
    w.SetMapMode(8);
    w.SetWindowExt(cw, ch);
    // Records take effect in the order they are played, so the palette has to be selected and
    // realised ahead of the blit.
    if (palette && !palette->empty()) {
        const std::uint32_t index = w.CreatePalette(Entries(*palette));
        w.SelectPalette(index, false);
        w.RealizePalette();
    }
    w.SetStretchBltMode(3);
    w.StretchDib(placement.TargetRect(), placement.SourceRect(bitmap.width(), bitmap.height()), bitmap);
    Metafile m = w.Finish({}, {}, {});
    placement.width = cw;
    placement.height = ch;
    placement.mapMode = PicturePlacement::kAnisotropic;
    // The cut is now part of the metafile, so the fractions go back to the whole picture;
    // otherwise a later conversion would cut it again.
    ResetCropFractions(placement, cw, ch);
    return m;
}

// An uncropped enhanced source is returned as it is, and at most the placement is filled in from
// its header. A Windows source is replayed into a new enhanced recording.
Metafile ToEnhancedMetafile(PicturePlacement& placement, const Metafile& metafile, lwp::DeviceContext& dc)
{
    if (placement.CropApplied(LoadCropTolerance(nullptr))) return CropMetafile(placement, metafile, dc, true);
    if (metafile.kind == MetafileKind::Enhanced) {
        lwp::EmfHeader h;
        if (!lwp::ReadEmfHeader(metafile, h)) return {};
        // One missing side replaces both sides and both units, so that size and units keep
        // matching each other.
        if (Hundredths(placement.width, placement.unitsX) == 0 || Hundredths(placement.height, placement.unitsY) == 0) {
            // The bounds in the reference device's pixels.
            const lwp::LPoint size = lwp::EmfBoundsSize(h);
            const lwp::LPoint perInch = lwp::EmfDevicePixelsPerInch(h);
            if (perInch.x > 0 && perInch.y > 0) {
                placement.width = size.x;
                placement.height = size.y;
                placement.unitsX = perInch.x;
                placement.unitsY = perInch.y;
            }
        }
        return metafile;
    }
    if (metafile.kind != MetafileKind::Windows) return {};
    // The picture's size in hundredths of a millimetre, else what the
    // metafile sets at the device's resolution.
    std::int32_t hx = Hundredths(placement.width, placement.unitsX);
    std::int32_t hy = Hundredths(placement.height, placement.unitsY);
    const lwp::LPoint own = WindowsExtent(metafile, {0, 0});
    if (hx == 0 || hy == 0) {
        if (own.x == 0 || own.y == 0) return {};
        // The metafile's own units count as device pixels here: 960 at 96 dpi become 25400, which
        // is ten inches.
        hx = MulDivRound(own.x, 2540, dc.Dpi());
        hy = MulDivRound(own.y, 2540, dc.Dpi());
    }
    // At 2540 units per inch one recorder unit is a hundredth of a millimetre, so the sizes
    // computed above go in as they are.
    Recording r = Recorder(MetafileKind::Enhanced, std::abs(hx), std::abs(hy), 2540);
    {
        // The inner block destroys the painter, and so ends the drawing, before Finish collects
        // the records. The other recordings in this code keep the same order.
        QPainter painter(r.recorder.get());
        // The metafile's own window decides how its coordinates fill the frame. The placement's
        // size stands in when it sets none.
        const lwp::LPoint window = own.x && own.y ? own : lwp::LPoint{placement.width, placement.height};
        if (!PlayOnto(painter, metafile, {0, 0, r.recorder->width(), r.recorder->height()}, window)) return {};
    }
    return r.recorder->Finish();
}

Metafile ToWindowsMetafile(PicturePlacement& placement, const Metafile& metafile, lwp::DeviceContext& dc)
{
    if (placement.CropApplied(LoadCropTolerance(nullptr))) return CropMetafile(placement, metafile, dc, false);
    // Missing units are written to the placement even when a Windows metafile is then returned
    // unchanged.
    if (placement.unitsX == 0) placement.unitsX = 2540;
    if (placement.unitsY == 0) placement.unitsY = 2540;
    if (metafile.kind == MetafileKind::Windows) return metafile;
    lwp::EmfHeader h;
    if (!lwp::ReadEmfHeader(metafile, h)) return {};
    const std::int32_t hx = std::max(1, lwp::SpanOf(h.frame.left, h.frame.right));
    const std::int32_t hy = std::max(1, lwp::SpanOf(h.frame.top, h.frame.bottom));
    // The frame is in hundredths of a millimetre and is turned into device pixels: 25400 x 12700
    // at 96 dpi gives 960 x 480.
    Recording r = Recorder(MetafileKind::Windows, MulDivRound(hx, dc.Dpi(), 2540), MulDivRound(hy, dc.Dpi(), 2540), dc.Dpi());
    const std::vector<lwp::Colour> palette = lwp::EmfPaletteEntries(metafile);
    if (!palette.empty()) {
        // Replayed with its palette: selected as background palette and
        // realised before the picture.
        lwp::MetafileWriter& w = r.recorder->Writer();
        w.SelectPalette(w.CreatePalette(palette), true);
        w.RealizePalette();
    }
    {
        QPainter painter(r.recorder.get());
        if (!PlayOnto(painter, metafile, {0, 0, r.recorder->width(), r.recorder->height()}, {})) return {};
    }
    return r.recorder->Finish();
}

namespace {

// The whole picture, drawn at dpi, becomes the placement's; a crop that
// applies is then cut from it at the crop's size (the shown part keeps its
// resolution). False when the crop cannot be cut.
bool CutCrop(PicturePlacement& placement, QImage& image, int dpi, std::uint32_t background)
{
    // This is decided while the placement still has its old size. The size and units below are
    // then set before CropBitmap runs, so that it works on a placement measured in the image's
    // pixels. They stay changed when the cut fails.
    const bool cut = placement.Crop() && placement.CropApplied(LoadCropTolerance(nullptr));
    placement.width = image.width();
    placement.height = image.height();
    placement.unitsX = placement.unitsY = dpi;
    if (!cut) return true;
    QImage cropped = CropBitmap(placement, image, dpi, background);
    if (cropped.isNull()) return false;
    image = std::move(cropped);
    return true;
}

}  // namespace

std::unique_ptr<BitmapHolder> EnhancedMetafileToBitmap(PicturePlacement& placement, const Metafile& metafile, lwp::DeviceContext& dc,
                                                       std::uint32_t& background)
{
    ResolveBackground(dc, background);
    lwp::EmfHeader h;
    if (!lwp::ReadEmfHeader(metafile, h)) return nullptr;
    const int dpi = dc.Dpi();
    // The frame alone sets the bitmap's size, whatever the placement says: 5080 hundredths of a
    // millimetre at 96 dpi make 192 pixels. CutCrop then writes this size to the placement.
    const std::int32_t w = MulDivRound(lwp::SpanOf(h.frame.left, h.frame.right), dpi, 2540);
    const std::int32_t ht = MulDivRound(lwp::SpanOf(h.frame.top, h.frame.bottom), dpi, 2540);
    QImage image = Canvas(w, ht, background);
    if (image.isNull()) return nullptr;
    {
        // The painter has to be gone before CutCrop reads and replaces the image it paints on.
        QPainter painter(&image);
        if (!PlayOnto(painter, metafile, {0, 0, w, ht}, {})) return nullptr;
    }
    if (!CutCrop(placement, image, dpi, background)) return nullptr;
    auto holder = std::make_unique<BitmapHolder>();
    holder->SetBitmap(std::move(image));
    // The metafile's own palette, else the reference device's (true-colour
    // devices have none).
    const std::vector<lwp::Colour> entries = lwp::EmfPaletteEntries(metafile);
    // The canvas is 32-bit, so the palette does not change its pixels; it is only handed on with
    // the bitmap. Without entries the holder gets no palette.
    if (!entries.empty()) {
        const LogicalPalette palette = PaletteOf(entries);
        holder->SetPalette(&palette);
    }
    return holder;
}

std::unique_ptr<BitmapHolder> MetafileToBitmap(PicturePlacement& placement, const Metafile& metafile, lwp::DeviceContext& dc,
                                               std::uint32_t& background)
{
    if (metafile.kind == MetafileKind::Enhanced) return EnhancedMetafileToBitmap(placement, metafile, dc, background);
    ResolveBackground(dc, background);
    // Unlike the enhanced case, the size comes from the placement, so a horizontal unit of zero is
    // refused. A missing vertical unit falls back to the horizontal one.
    if (metafile.kind != MetafileKind::Windows || placement.unitsX == 0) return nullptr;
    const std::int32_t unitsY = placement.unitsY ? placement.unitsY : placement.unitsX;
    const int dpi = dc.Dpi();
    // The size goes through hundredths of a millimetre: 1440 units at 1440 per inch give 2540, and
    // these give 96 pixels at 96 dpi.
    const std::int32_t w = MulDivRound(Hundredths(placement.width, placement.unitsX), dpi, 2540);
    const std::int32_t ht = MulDivRound(Hundredths(placement.height, unitsY), dpi, 2540);
    QImage image = Canvas(w, ht, background);
    if (image.isNull()) return nullptr;
    {
        QPainter painter(&image);
        const lwp::LPoint window = WindowsExtent(metafile, {placement.width, placement.height});
        if (!PlayOnto(painter, metafile, {0, 0, w, ht}, window)) return nullptr;
    }
    if (!CutCrop(placement, image, dpi, background)) return nullptr;
    auto holder = std::make_unique<BitmapHolder>();
    holder->SetBitmap(std::move(image));
    return holder;
}

// Cuts by shifting the picture until the crop's corner lies on the recording's origin, with a
// recording only as large as the crop. The whole metafile is still played, including what lies
// outside.
Metafile CropMetafile(PicturePlacement& placement, const Metafile& metafile, lwp::DeviceContext& dc, bool toEnhanced)
{
    const double tolerance = LoadCropTolerance(nullptr);
    Metafile result;
    if (placement.Crop() && placement.Crop()->IsCropped(tolerance)) {
        if (!metafile.Valid() || placement.width == 0 || placement.height == 0) return {};
        const lwp::LRect r = placement.CroppedRect();
        // A rectangle that runs backwards is accepted: sizes are taken without sign, and the
        // origin is the smaller value on each axis.
        const std::int32_t rw = std::abs(r.right - r.left);
        const std::int32_t rh = std::abs(r.bottom - r.top);
        if (rw == 0 || rh == 0) return {};
        const lwp::LPoint origin{std::min(r.left, r.right), std::min(r.top, r.bottom)};
        Recording rec = Recorder(toEnhanced ? MetafileKind::Enhanced : MetafileKind::Windows, rw, rh,
                                 placement.unitsX ? placement.unitsX : 2540);
        {
            QPainter painter(rec.recorder.get());
            // Recorder may have shrunk the recording. With the painter scaled by the same factor,
            // both branches below can go on working in placement units.
            painter.scale(rec.scale, rec.scale);
            bool played;
            if (metafile.kind == MetafileKind::Enhanced) {
                // The rectangle is that of the whole picture, shifted. For a crop from 100,50 to
                // 300,150 in a 400 x 200 placement it runs from -100,-50 to 300,150, so the 200 x
                // 100 recording shows just the crop.
                lwp::MetafilePlayer player(&painter);
                played = lwp::PlayEnhancedMetafile(metafile, player,
                                                   {-origin.x, -origin.y, placement.width - origin.x, placement.height - origin.y});
            } else {
                // The window set up on the crop; the metafile's own window
                // applied relative to the placement's size.
                lwp::MetafilePlayer player(&painter, {8, origin, {rw, rh}, {0, 0}, {rw, rh}});
                player.SetOffsetMode(origin, {placement.width, placement.height});
                played = lwp::PlayMetafile(metafile, player);
            }
            if (!played) return {};
        }
        result = rec.recorder->Finish();
        // The placement takes the unscaled crop size, even if the recording was shrunk. It is
        // changed only after the metafile has played, so the failures above leave it untouched.
        placement.width = rw;
        placement.height = rh;
        ResetCropFractions(placement, rw, rh);
    } else {
        // The copy carries no crop, so the converter has none to send back here. A size or units
        // that the converter fills in stay with the copy.
        PicturePlacement plain(placement);
        plain.SetCrop(nullptr, false);
        result = toEnhanced ? ToEnhancedMetafile(plain, metafile, dc) : ToWindowsMetafile(plain, metafile, dc);
        if (!result.Valid()) return {};
    }
    // Fetched again because ResetCropFractions has set a new crop in the first branch.
    const PictureCrop* crop = placement.Crop();
    if (crop && crop->IsRescaled(placement.width, placement.height, tolerance)) placement.UpdateResolution();
    return result;
}

// The device supplies its resolution and, when the caller asks for it, its background colour. An
// empty palette is treated like none.
std::unique_ptr<BitmapHolder> CropBitmapToHolder(PicturePlacement& placement, lwp::DeviceContext& dc, const QImage& bitmap,
                                                 const LogicalPalette* palette, std::uint32_t& background)
{
    ResolveBackground(dc, background);
    QImage cropped = CropBitmap(placement, bitmap, dc.Dpi(), background);
    if (cropped.isNull()) return nullptr;
    auto holder = std::make_unique<BitmapHolder>();
    holder->SetBitmap(std::move(cropped));
    if (palette && !palette->empty()) holder->SetPalette(palette);
    return holder;
}

// The DIB is unpacked to a bitmap, cropped and packed again, and the source stays as it is. A
// failure at any step gives null.
std::unique_ptr<DibImage> CropDib(PicturePlacement& placement, const DibImage& image, lwp::DeviceContext& dc, std::uint32_t& background)
{
    QImage bitmap;
    LogicalPalette palette;
    if (!image.CreateBitmap(&bitmap, &palette)) return nullptr;
    auto holder = CropBitmapToHolder(placement, dc, bitmap, palette.empty() ? nullptr : &palette, background);
    if (!holder) return nullptr;
    auto dib = MakeDibFromBitmap(holder->Bitmap(), holder->Palette(), DibImage::kInfo);
    if (!dib || !dib->Valid()) return nullptr;
    return dib;
}

// An empty result means that there was no palette to apply or that the replay failed; the source
// is not returned in its place.
Metafile ApplyDCPalette(const Metafile& metafile, const LogicalPalette* devicePalette)
{
    if (!devicePalette || devicePalette->empty()) return {};
    LogicalPalette used(devicePalette->begin(), devicePalette->begin() + std::min<std::size_t>(devicePalette->size(), 256));
    return ReplayWithPalette(metafile, used, nullptr);
}

// The result is a Windows metafile whatever kind the source has, so a large enhanced frame may be
// shrunk by Recorder to fit.
Metafile ReplayWithPalette(const Metafile& metafile, const LogicalPalette& entries, LogicalPalette* made)
{
    if (!metafile.Valid()) return {};
    // The picture keeps its own coordinates: the window it sets, or for an
    // enhanced one its frame in hundredths of a millimetre.
    lwp::LPoint size;
    int dpi = 2540;
    if (metafile.kind == MetafileKind::Windows) {
        size = WindowsExtent(metafile, {0, 0});
        // Window units are taken as 1440 per inch, while frame units keep the 2540 set above. A
        // Windows metafile that sets no window has size 0 and is refused below.
        dpi = 1440;
    } else {
        lwp::EmfHeader h;
        if (!lwp::ReadEmfHeader(metafile, h)) return {};
        size = {lwp::SpanOf(h.frame.left, h.frame.right), lwp::SpanOf(h.frame.top, h.frame.bottom)};
    }
    if (size.x <= 0 || size.y <= 0) return {};
    Recording r = Recorder(MetafileKind::Windows, size.x, size.y, dpi);
    lwp::MetafileWriter& w = r.recorder->Writer();
    LogicalPalette palette(entries.begin(), entries.begin() + std::min<std::size_t>(entries.size(), 256));
    // Written directly to the recorder's writer before a painter is opened, so that the palette is
    // in force when the picture's records are played.
    w.SelectPalette(w.CreatePalette(Entries(palette)), true);
    w.RealizePalette();
    {
        QPainter painter(r.recorder.get());
        if (!PlayOnto(painter, metafile, {0, 0, r.recorder->width(), r.recorder->height()}, size)) return {};
    }
    // Gives back the list actually used, cut to 256 entries. Each failure above leaves it
    // untouched.
    if (made) *made = palette;
    return r.recorder->Finish();
}

std::unique_ptr<lwp::DeviceContext> BitmapDC(lwp::DeviceContext& reference, const QImage& bitmap)
{
    if (bitmap.isNull()) return nullptr;
    auto dc = lwp::DeviceContext::CreateRaster(bitmap.width(), bitmap.height(), reference.Dpi());
    if (!dc) return nullptr;
    const QImage rgb = bitmap.convertToFormat(QImage::Format_ARGB32);
    // After the conversion each pixel is one 32-bit word, and the rows are packed one after
    // another without gaps. The context is drawn from this copy, so later drawing on it does not
    // reach the bitmap.
    lwp::RasterImage pixels{rgb.width(), rgb.height(), {}};
    pixels.pixels.resize(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y)), rgb.width(),
                    pixels.pixels.begin() + static_cast<std::ptrdiff_t>(y) * rgb.width());
    const lwp::LRect all = dc->LogicalBounds();
    dc->DrawImage(all, all, pixels);
    return dc;
}

// Only the resolution is taken from the reference. The result can be null, which BitmapDC tests
// for after the same call.
std::unique_ptr<lwp::DeviceContext> NewBitmapDC(lwp::DeviceContext& reference, int width, int height)
{
    return lwp::DeviceContext::CreateRaster(width, height, reference.Dpi());
}

// The empty window makes PlayOnto measure a Windows metafile for itself.
bool PlayMetafileOnto(QPainter& painter, const Metafile& metafile, const lwp::LRect& rect)
{
    return metafile.Valid() && PlayOnto(painter, metafile, rect, {});
}

// No device is passed in, so the background has to be a real colour: kReferenceBackground is not
// resolved here.
QImage RenderMetafile(const Metafile& metafile, int width, int height, std::uint32_t background)
{
    QImage image = Canvas(width, height, background);
    if (image.isNull() || !metafile.Valid()) return {};
    QPainter painter(&image);
    if (!PlayOnto(painter, metafile, {0, 0, width, height}, {})) return {};
    // Ended by hand because the return value is made before the painter's destructor would run.
    painter.end();
    return image;
}
