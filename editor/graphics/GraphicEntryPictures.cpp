// Pictures of graphic entries: importing through the bindings, display
// and natural sizes, pictures from memory, the internal metafile writer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "DateStamp.h"
#include "FileTypeList.h"
#include "GraphicsService.h"
#include "MetafileConversion.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// Library kinds whose own image can stand for the picture.
bool DrawsItself(const PictureRecord& picture)
{
    return (picture.importKind == kLibraryAccuSoft || picture.importKind == kLibraryLeadTools) && picture.importImage;
}

bool HasPicture(const PictureRecord& picture) { return picture.HasMetafile() || picture.HasBitmap() || DrawsItself(picture); }

// Gives value * by / over. For a positive over it rounds to the nearest whole number, halves away
// from zero: 5 by 1 over 2 adds a half of 1 and gives 6 / 2 = 3, and -5 gives -3. A zero divisor
// gives 0. The result is held to the 32-bit range; the product itself must fit 64 bits.
std::int32_t Scaled(std::int64_t value, std::int64_t by, std::int64_t over)
{
    if (over == 0) return 0;
    const std::int64_t product = value * by;
    const std::int64_t half = (product < 0) != (over < 0) ? -std::abs(over) / 2 : std::abs(over) / 2;
    const std::int64_t result = (product + half) / over;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

lwp::RasterImage ToRaster(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    lwp::RasterImage raster;
    raster.width = argb.width();
    raster.height = argb.height();
    raster.pixels.resize(static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height));
    // Rows are copied singly because the step between scan lines belongs to the image and need not
    // be the width times four.
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(raster.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width), argb.constScanLine(y),
                    static_cast<std::size_t>(raster.width) * 4);
    return raster;
}

}  // namespace

// Reads the entry's source file, or its target file when there is no source, into the picture
// record. A failed import returns the handle too, so callers look at the record afterwards, as
// DrawGraphic does with HasPicture.
std::int32_t GraphicsService::ImportPicture(std::int32_t handle, std::uint32_t fileFlags, lwp::DeviceContext* dc, bool screen)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    // The earlier message is kept so that a failure is reported when it brings a new message, and
    // not again when the same one comes back.
    const std::uint16_t before = entry->picture ? entry->picture->importMessage : 0;
    if (!entry->picture || !entry->picture->importBinding) SelectConverters(*entry, 1);
    const bool loaded = dc && LoadConverter(*entry, 1, dc);
    GraphicFile* file = entry->sourceFile ? entry->sourceFile : entry->targetFile;
    if (!file) return handle;
    file->fileFlags |= fileFlags;
    bool imported = false;
    if (loaded && entry->picture->importBinding) {
        // A URL is read from its local copy, made on first need.
        if (file->path.IsUrl() && file->localCopy.IsEmpty()) files_->UpdateModTime(*file);
        FileSpec read;
        if (file->GetReadPath(read, nullptr)) {
            const std::string text = read.GetText().str();
            const std::string native = lwp::ToNativePath(text).value_or(text);
            // ImportFile gets the entry and no path, so the path to read must stand in the entry
            // first. For a URL this is the path of its local copy.
            if (file == entry->sourceFile) entry->sourcePath = native;
            else entry->targetPath = native;
            if (screen && statusHook_) statusHook_(4096);
            imported = entry->picture->importBinding->ImportFile(*entry, dc);
            if (screen && statusHook_) statusHook_(0);
        }
    }
    if (!imported) {
        if (entry->Picture().importMessage != before) ReportFailure(1, *entry);
    } else if (entry->sourceFile) {
        // The time is noted after a successful read; DrawGraphic later compares the file with it
        // to see whether the picture must be read again.
        files_->UpdateModTime(*entry->sourceFile);
    }
    return handle;
}

std::int32_t GraphicsService::ImportPictureFor(std::int32_t handle, std::uint32_t fileFlags, lwp::DeviceContext* dc, bool screen)
{
    const GraphicEntry* entry = Entry(handle);
    if ((handle & kSpecialPicture) || !entry || (!entry->sourceFile && !entry->targetFile)) return 0;
    return ImportPicture(handle, fileFlags, dc, screen);
}

// Tries a metafile as vectors, then a bitmap, then the library's own drawing. A missing picture is
// imported on the way, so a draw can read files and change the record.
bool GraphicsService::DrawGraphic(std::int32_t handle, lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return false;
    const bool paged = dc.IsPdf();
    // A picture whose type no import list names (an installation without
    // the lists) is still shown, from the program's own decoder.
    if ((!entry->picture || !HasPicture(*entry->picture)) && !entry->TargetOrSource().empty() &&
        !BindingForExtension(ExtensionOf(entry->TargetOrSource()), 1))
        return DrawDecoded(handle, dc, clip, dest);
    if (!entry->picture) SelectConverters(*entry, 3);
    PictureRecord& picture = entry->Picture();
    // A source changed on disk is read again.
    if (entry->sourceFile && entry->sourceFile->modTime != 0 && files_->HasChanged(*entry->sourceFile)) {
        // The forms and the library image must both go, or HasPicture would still be true and the
        // import below would not run.
        picture.DropForms();
        if (picture.importImage && picture.importBinding) picture.importBinding->ReleaseImage(picture.importImage);
        picture.importImage = nullptr;
    }
    if (!HasPicture(picture)) ImportPicture(handle, 0, &dc, !paged);
    const bool dropAfter = paged && picture.HasBitmap() && !picture.HasMetafile();
    bool drawn = false;
    if (picture.HasMetafile()) {
        // A metafile is played on the device as vectors, sharp at any size
        // and on paper.
        const lwp::Metafile metafile{picture.metafileKind == kPictureEmf ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows,
                                     picture.metafile};
        const lwp::LRect rect{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom), std::max(dest.left, dest.right),
                              std::max(dest.top, dest.bottom)};
        drawn = rect.right > rect.left && rect.bottom > rect.top &&
                dc.PaintWith(clip, [&](QPainter& painter) { return PlayMetafileOnto(painter, metafile, rect); });
    }
    // A metafile that does not play is drawn through a bitmap of it.
    if (!drawn && !picture.HasBitmap() && picture.HasMetafile()) DeriveForm(*entry, kFormBitmap, &dc, nullptr);
    QImage bitmap = drawn ? QImage() : picture.bitmap;
    if (bitmap.isNull() && picture.HasDib()) {
        LogicalPalette palette;
        BitmapFromPackedDib(picture.dib.data(), picture.dib.size(), &bitmap, &palette);
    }
    if (!bitmap.isNull()) {
        // The drawing layer's copy is made once per bitmap (a metafile's
        // bitmap is kept with the record), not on every draw.
        DrawnRaster& kept = drawn_[handle];
        // QImage gives a new cache key when the image is replaced or its pixels change, so a
        // differing key means that both kept rasters belong to an older picture.
        if (kept.key != bitmap.cacheKey()) {
            kept.key = bitmap.cacheKey();
            kept.raster = lwp::RasterImage();
            kept.display = lwp::RasterImage();
        }
        // A screen gets a copy stretched from the bitmap itself; the whole
        // bitmap in the drawing layer's form is made only for other
        // devices and sizes.
        DrawAtScreenSize(dc, clip, dest, bitmap, &kept.display, [&] {
            if (kept.raster.width != bitmap.width() || kept.raster.height != bitmap.height()) kept.raster = ToRaster(bitmap);
            dc.DrawImage(dest, clip, kept.raster);
        });
        drawn = true;
    } else if (!drawn && DrawsItself(picture) && picture.importBinding) {
        const std::uint16_t before = picture.importMessage;
        // QRect takes its bottom right corner as the last pixel inside, hence the minus one: left
        // 10 and right 110 give pixels 10 to 109, 100 wide.
        const QRect target(QPoint(std::min(dest.left, dest.right), std::min(dest.top, dest.bottom)),
                           QPoint(std::max(dest.left, dest.right) - 1, std::max(dest.top, dest.bottom) - 1));
        picture.importMessage = picture.importBinding->DrawImage(picture.importImage, &dc, target);
        drawn = picture.importMessage == 0;
        if (!drawn && picture.importMessage != before) ReportFailure(1, *entry);
    }
    if (dropAfter) {
        // The raster kept for drawing goes as well, or the freed picture would still hold its
        // pixels there.
        drawn_.erase(handle);
        picture.DropForms();
        if (picture.importImage && picture.importBinding) picture.importBinding->ReleaseImage(picture.importImage);
        picture.importImage = nullptr;
    }
    return drawn;
}

// Gives the size in device pixels, with area.cmX and cmY as pixels per centimetre and the record's
// units as units per inch. Imports the picture if needed; without one the size stays 0.
bool GraphicsService::GetDisplaySize(std::int32_t handle, lwp::DeviceContext* dc, const DisplayArea& area, std::uint32_t* flags, bool fit,
                                     std::int32_t& width, std::int32_t& height)
{
    width = height = 0;
    GraphicEntry* entry = Entry(handle);
    if (!entry) return false;
    if (!entry->picture) SelectConverters(*entry, 1);
    PictureRecord& picture = entry->Picture();
    if (!HasPicture(picture) && entry->sourceFile) ImportPicture(handle, 0, dc, false);
    if (!HasPicture(picture)) {
        if (picture.importKind != kLibraryImageman && picture.importMessage) entry->SetFlags(0x10000, 0x300);
        return false;
    }
    if (flags) *flags |= 0x300;
    entry->SetFlags(0x300, 0x10000);
    const std::int32_t cmX = std::max(area.cmX, 1), cmY = std::max(area.cmY, 1);
    const std::int32_t availableX = std::max(area.width, cmX), availableY = std::max(area.height, cmY);
    if (picture.mapMode != 7 && picture.mapMode != 8) {
        // Outside modes 7 and 8 the extents are handed back unscaled, and fit has no effect.
        width = picture.extentX;
        height = picture.extentY;
        return true;
    }
    const std::int32_t quarter = std::min(availableX, availableY) / 4;
    if (picture.extentX == 0) {
        // No size: a square, which then is the picture's size.
        width = height = quarter;
        // The made-up size is stored in thousandths of a centimetre, 2540 to the inch, so later
        // calls take the branch for known extents. A quarter of 200 pixels at 40 per centimetre
        // becomes 5000, which that branch turns back into 200.
        picture.extentX = Scaled(quarter, 1000, cmX);
        picture.extentY = Scaled(quarter, 1000, cmY);
        picture.unitsX = picture.unitsY = 2540;
    } else if (picture.extentX > 0) {
        // Extent over units is inches, and 254 / 100 makes them centimetres. An extent of 2540 in
        // 2540 units at 40 pixels per centimetre is 101.6, so 102 pixels.
        width = Scaled(std::int64_t{picture.extentX} * cmX, 254, std::int64_t{picture.unitsX} * 100);
        height = Scaled(std::int64_t{picture.extentY} * cmY, 254, std::int64_t{picture.unitsY} * 100);
        if (fit) FitIntoArea(area, width, height);
    } else {
        // Only the aspect ratio is known.
        width = quarter;
        // The ratio is carried in 65536ths: with a quarter of 200, extents of -4 and -3 give a
        // height of 150.
        height = Scaled(quarter, Scaled(picture.extentY, 65536, picture.extentX), 65536);
    }
    return true;
}

// Shrinks a size that overflows the area to about 80 percent of it on the tighter side and keeps
// the proportions. For 2000 by 1000 in an area of 1000 by 1000 the ratio is 2000 thousandths, and
// the result is 800 by 400.
void GraphicsService::FitIntoArea(const DisplayArea& area, std::int32_t& width, std::int32_t& height)
{
    const std::int32_t availableX = std::max({area.width, area.cmX, 1}), availableY = std::max({area.height, area.cmY, 1});
    if (width <= availableX && height <= availableY) return;
    const std::int32_t ratio = std::max(Scaled(height, 1000, availableY), Scaled(width, 1000, availableX));
    if (ratio <= 0) return;
    width = Scaled(width, 800, ratio);
    height = Scaled(height, 800, ratio);
}

// Gives the size in 1152nds of an inch: an extent of 2540 in 2540 units is 1152.
bool GraphicsService::GetNaturalSize(std::int32_t handle, lwp::DeviceContext* dc, const DisplayArea& area, std::int32_t& width,
                                     std::int32_t& height)
{
    width = height = 0;
    GraphicEntry* entry = Entry(handle);
    if (!entry) return false;
    PictureRecord& picture = entry->Picture();
    if (!HasPicture(picture)) {
        if (picture.importMessage) return false;
        std::int32_t w = 0, h = 0;
        // Called for what it leaves in the record, the imported picture and a made-up extent where
        // none is known; the size itself is dropped.
        GetDisplaySize(handle, dc, area, nullptr, false, w, h);
    }
    if (picture.extentX == 0 || picture.extentY == 0 || picture.unitsX <= 0 || picture.unitsY <= 0) return false;
    width = Scaled(picture.extentX, 1152, picture.unitsX);
    height = Scaled(picture.extentY, 1152, picture.unitsY);
    return true;
}

// Makes a new entry for picture data in memory. The kind picks an extension and the extension the
// converter; kinds 3 and 4 share .bmp, so the kind is passed on to the binding as well.
std::int32_t GraphicsService::ImportFromMemory(lwp::DeviceContext* dc, const void* data, std::size_t size, int kind, int option,
                                               bool screen)
{
    GraphicEntry* entry = MakeEntry();
    if (!entry) return 0;
    const std::int32_t handle = entry->handle;
    PictureRecord& picture = entry->Picture();
    static const char* const kExtensions[] = {nullptr, ".wmf", ".emf", ".bmp", ".bmp"};
    if (kind < 1 || kind > 4) return handle;  // no converter chosen: the empty picture
    const std::uint16_t before = picture.importMessage;
    bool made = SelectConverter(picture, kExtensions[kind], 4) && picture.importBinding;
    if (made) {
        if (screen && statusHook_) statusHook_(4096);
        made = picture.importBinding->ImportFromMemory(*entry, data, size, kind, dc, option);
        if (screen && statusHook_) statusHook_(0);
    }
    return FinishMemoryImport(handle, made, before);
}

// Ends an import whose entry is new: a failure removes the entry and gives 0, so the handle must
// not be used again; a success counts one use.
std::int32_t GraphicsService::FinishMemoryImport(std::int32_t handle, bool made, std::uint16_t before)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return 0;
    PictureRecord& picture = entry->Picture();
    if (!made) {
        if (picture.importMessage != before) ReportFailure(1, *entry);
        RemoveEntry(handle);
        return 0;
    }
    // The picture now lives in its forms, not in the library.
    if (picture.importImage) picture.importBinding->ReleaseImage(picture.importImage);
    // The image is released before this because that takes the binding. With the binding and kind
    // cleared nothing can be fetched from the library later, so the forms must already be in the
    // record.
    picture.importImage = nullptr;
    picture.importBinding = nullptr;
    picture.importKind = 0;
    picture.importMessage = 0;
    entry->useCounts[0] = 1;
    entry->SetFlags(0x300, 0x10000);
    return handle;
}

// The first export type whose field 2 is WMFInternal, case ignored, decides: when its binding is
// missing or cannot write, no later entry is tried.
bool GraphicsService::WriteInternalMetafile(const std::string& target, PictureRecord& picture)
{
    if (!exportTypes_) return false;
    FileTypeCursor cursor;
    while (const FileType* type = exportTypes_->NextEntry(cursor)) {
        TextString converter;
        type->GetField(2, converter);
        if (strcasecmp(converter.c_str(), "WMFInternal") != 0) continue;
        std::int32_t kind = 0;
        ImageLibraryBinding* binding = BindingFor(*type, kind);
        return binding && binding->WritePlaceableMetafile(target, picture);
    }
    return false;
}
