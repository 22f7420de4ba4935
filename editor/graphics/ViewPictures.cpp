// Pictures of frames the view draws itself (plots computed by the running
// engine): the view draws into a metafile recorder in hundredths of a
// millimetre, and the graphic keeps the metafile (or the finished picture
// or file the view answers with) like any other picture.
#include <QPainter>
#include <filesystem>

#include "DateStamp.h"
#include "GraphicsService.h"
#include "MetafileConversion.h"
#include "ViewPicture.h"
#include "platform/fs/FileSystem.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

constexpr int kFlagKeep = 0x1;
constexpr std::uint32_t kMapAnisotropic = 8;
constexpr std::int32_t kHundredthsPerInch = 2540;
constexpr std::int32_t kDocumentUnitsPerInch = 1152;

// The frame's size in hundredths of a millimetre: x corrected for a device
// whose pixels are not square, both without the view's magnification.
void ViewExtent(const ViewPictureView& view, const ViewPictureFrame& frame, std::int32_t& x, std::int32_t& y)
{
    const std::int32_t lx = view.LogPixelsX() > 0 ? view.LogPixelsX() : 96;
    const std::int32_t ly = view.LogPixelsY() > 0 ? view.LogPixelsY() : lx;
    x = MulDivRound(frame.width, kHundredthsPerInch, std::max(1, kDocumentUnitsPerInch * lx / ly));
    y = MulDivRound(frame.height, kHundredthsPerInch, kDocumentUnitsPerInch);
    const std::int32_t magnification = view.Magnification();
    if (magnification > 0 && magnification != 100) {
        x = MulDivRound(x, 100, magnification);
        y = MulDivRound(y, 100, magnification);
    }
}

bool FileExists(const FileSpec& path)
{
    const std::string text = path.GetText().str();
    std::error_code error;
    return std::filesystem::is_regular_file(lwp::ToNativePath(text).value_or(text), error);
}

void SetMetafile(PictureRecord& picture, lwp::Metafile metafile)
{
    picture.metafileKind = metafile.kind == lwp::MetafileKind::Enhanced ? kPictureEmf : kPictureWmf;
    picture.metafile = std::move(metafile.bytes);
}

}  // namespace

bool GraphicsService::DrawViewPicture(GraphicEntry& entry, ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key,
                                      bool record)
{
    PictureRecord& picture = entry.Picture();
    std::int32_t extentX = 0, extentY = 0;
    ViewExtent(view, frame, extentX, extentY);
    if (record) {
        picture.mapMode = kMapAnisotropic;
        picture.originX = picture.originY = 0;
        picture.unitsX = picture.unitsY = kHundredthsPerInch;
    }
    picture.extentX = extentX;
    picture.extentY = extentY;
    // The recorder's window is the extent: one unit a hundredth of a
    // millimetre; what the painter leaves unpainted stays transparent.
    lwp::MetafileRecorder recorder(lwp::MetafileKind::Windows, std::max(1, extentX), std::max(1, extentY), kHundredthsPerInch);
    ViewPictureResult result;
    const bool screen = view.IsScreen();
    if (screen && statusHook_) statusHook_(4097);
    const bool drawn = view.DrawGraphicObject(frame, key, recorder, result);
    if (screen && statusHook_) statusHook_(0);
    lwp::Metafile recorded = recorder.Finish();
    if (!drawn) return false;
    if (!record) return true;
    if (result.kind == 2) {
        // The view wrote a picture file: it becomes the graphic's source,
        // the drawing is not kept.
        if (!FileExists(result.path)) return false;
        std::int32_t handle = entry.handle;
        if (!SetSourceFile(handle, result.path, 0, 0, false) || handle != entry.handle) return false;
        AttachTarget(entry, nullptr);
        picture.DropForms();
        auto dc = lwp::DeviceContext::CreateRaster(16, 16, view.LogPixelsX() > 0 ? view.LogPixelsX() : 96);
        ImportPicture(handle, 0, dc.get(), screen);
        entry.SetFlags(0x300, 0x10000);
        return picture.HasMetafile() || picture.HasBitmap() || picture.HasDib();
    }
    if (result.kind == 1 && result.metafile.Valid() && result.unitsPerInch > 0) {
        recorded = std::move(result.metafile);
        picture.originX = result.box.left;
        picture.originY = result.box.top;
        picture.extentX = result.box.right - result.box.left;
        picture.extentY = result.box.bottom - result.box.top;
        picture.unitsX = picture.unitsY = result.unitsPerInch;
    } else if (lwp::Metafile replayed = ApplyDCPalette(recorded, view.DevicePalette()); replayed.Valid()) {
        recorded = std::move(replayed);
    }
    if (!recorded.Valid()) return false;
    const bool enhanced = recorded.kind == lwp::MetafileKind::Enhanced;
    SetMetafile(picture, std::move(recorded));
    // The picture is a metafile whatever file it goes to: an export into a
    // raster type converts it through the metafile's converter, not
    // through the reader of the target's type (the file is not written yet).
    picture.importBinding = nullptr;
    SelectConverter(picture, enhanced ? ".emf" : ".wmf", 1);
    entry.SetFlags(0x300, 0x10000);
    return true;
}

std::int32_t GraphicsService::MakeViewPicture(ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key, int flags)
{
    if (!view.CanCompute()) return 0;
    const bool keep = flags & kFlagKeep;
    GraphicEntry scratch;
    GraphicEntry* entry = keep ? MakeEntry() : &scratch;
    if (!entry) return 0;
    if (keep) entry->useCounts[0] = 1;
    if (!DrawViewPicture(*entry, view, frame, key, keep)) {
        if (keep) RemoveEntry(entry->handle);
        return 0;
    }
    return keep ? entry->handle : 0;
}

bool GraphicsService::RefreshViewPicture(std::int32_t& handle, ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key,
                                         int flags, int useKind, const FileSpec& target)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry || !view.CanCompute()) return false;
    const bool keep = flags & kFlagKeep;
    if (keep) {
        if (entry->TotalUse() > 1) {
            // The others keep their picture.
            const std::int32_t clone = CloneForUse(handle, useKind);
            if (!clone) return false;
            ReleaseGraphic(handle, useKind, true);
            handle = clone;
            entry = Entry(handle);
        } else {
            cache_->DropPicture(static_cast<std::uint32_t>(handle), kCachedAll);
            drawn_.erase(handle);
        }
        entry->Picture().DropForms();
    }
    if (!DrawViewPicture(*entry, view, frame, key, keep)) return false;
    if (!keep) return true;
    FileSpec to = target;
    if (to.IsEmpty() && entry->sourceFile) to = entry->sourceFile->path;
    if (!to.IsEmpty() && !SetTargetFile(handle, to, 0, useKind, false)) return false;
    DropSourceFile(handle, useKind, false);
    if (to.IsEmpty()) return true;
    const std::string text = to.GetText().str();
    return ExportGraphic(handle, view.Window(), useKind, lwp::ToNativePath(text).value_or(text), nullptr);
}
