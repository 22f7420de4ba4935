// Drawing the service's pictures into views, and moving them through the
// system clipboard: a copied picture is offered as an image (PNG and the
// toolkit's own image form), so that any program pastes it; an image
// pasted from outside becomes a picture of its own, read from a PNG file
// the service writes.
#include <functional>

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "AppAlerts.h"
#include "DibImage.h"
#include "GraphicsService.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "platform/imaging/PictureDecoder.h"
#include "PicturePlacement.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {
// The largest stretched copy kept for drawing on a screen (a 4K screen).
constexpr std::int64_t kDisplayPixels = std::int64_t{3840} * 2160;

QClipboard* SystemClipboard()
{
    lwp::EnsureGuiApplication();
    return QGuiApplication::clipboard();
}

// The image of one clipboard form, read with the reader's own limits and
// refused when it declares more pixels than any picture may have.
QImage ReadImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > kMaxDibPixels) return {};
    return reader.read();
}

// The picture the clipboard offers: the toolkit's image, else the first
// image form that reads.
QImage OfferedImage(const QMimeData& data)
{
    if (data.hasImage()) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) return image;
    }
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QStringLiteral("image/"))) continue;
        QImage image = ReadImage(data.data(format));
        if (!image.isNull()) return image;
    }
    return {};
}

// Millimetres per unit and units per millimetre, by unit code (the second
// factor is the table's own rounded value, not the inverse of the first).
struct UnitFactors {
    double toMm;
    double fromMm;
};
UnitFactors FactorsOf(int unit)
{
    switch (unit) {
    case 1: return {25.4, 0.03937};
    case 2: return {10, 0.1};
    case 3: return {1, 1};
    case 4: return {100, 0.01};
    case 5: return {0.0254, 393.7};
    case 7: return {0.35278, 2.83465};
    case 8: return {0.00035278, 2834.65};
    default: return {25.4 / lwp::kLogicalPerInch, lwp::kLogicalPerInch / 25.4};
    }
}

}  // namespace

void GraphicsService::ConvertLength(int from, int to, double& x, double& y)
{
    if (from == to) return;
    const double factor = FactorsOf(from).toMm * FactorsOf(to).fromMm;
    x *= factor;
    y *= factor;
}

bool GraphicsService::DrawAtScreenSize(lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest, const QImage& source,
                                       lwp::RasterImage* display, const std::function<void()>& drawWhole)
{
    const lwp::LPoint a = dc.LogicalToDevice({dest.left, dest.top});
    const lwp::LPoint b = dc.LogicalToDevice({dest.right, dest.bottom});
    const std::int64_t w = std::abs(static_cast<std::int64_t>(b.x) - a.x);
    const std::int64_t h = std::abs(static_cast<std::int64_t>(b.y) - a.y);
    // A screen shows the picture at one size again and again: it is
    // stretched once to that size and then copied. Paged devices (print,
    // PDF) get the bitmap itself, stretched at their own resolution.
    if (!display || dc.IsPdf() || w <= 0 || h <= 0 || w * h > kDisplayPixels || (w == source.width() && h == source.height())) {
        drawWhole();
        return false;
    }
    const bool remade = display->width != w || display->height != h;
    if (remade) {
        const QImage scaled = source.scaled(static_cast<int>(w), static_cast<int>(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        display->width = scaled.width();
        display->height = scaled.height();
        display->pixels.resize(static_cast<std::size_t>(w * h));
        for (int y = 0; y < scaled.height(); ++y)
            std::memcpy(display->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), scaled.constScanLine(y),
                        static_cast<std::size_t>(w) * 4);
    }
    dc.DrawImage(dest, clip, *display);
    return remade;
}

bool GraphicsService::DrawDecoded(std::int32_t handle, lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest)
{
    const lwp::DecodedPicture* decoded = Decoded(handle);
    if (!decoded || decoded->image.width <= 0 || decoded->image.height <= 0) return false;
    const PictureObjectPtr bitmap = decoded_[handle].objects.bitmap;
    const lwp::RasterImage& pixels = decoded->image;
    const QImage wrapped(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height, pixels.width * 4,
                         QImage::Format_ARGB32);
    if (DrawAtScreenSize(dc, clip, dest, wrapped, bitmap ? &bitmap->display : nullptr, [&] { dc.DrawImage(dest, clip, pixels); }))
        cache_->Recount(bitmap.get(), kCachedBitmap);
    return true;
}

std::int32_t GraphicsService::PasteFromClipboard(lwp::DeviceContext* dc, bool screen)
{
    // The image the clipboard offers, read with the limits of ReadImage
    // (a metafile alone is not read: no binding reads one from memory).
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QImage image = data ? OfferedImage(*data) : QImage();
    if (image.isNull()) {
        ShowAlert(AlertWarning, alertid::kNothingToPaste);
        return 0;
    }
    return ImportFromMemory(dc, &image, 0, 3, 0, screen);
}

std::string GraphicsService::SaveClipboardPicture(const FileSpec& folder)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QImage image = data ? OfferedImage(*data) : QImage();
    if (image.isNull()) {
        ShowAlert(AlertWarning, alertid::kNothingToPaste);
        return {};
    }
    // The pixels go into a file of their own: a document's pictures are
    // files. Written beside its final name and renamed, so that no half
    // file is ever seen.
    std::string where = folder.IsEmpty() ? std::string() : folder.GetText().str();
    where = lwp::ToNativePath(where).value_or(where);
    if (where.empty()) {
        std::error_code error;
        where = std::filesystem::temp_directory_path(error).string();
        if (where.empty()) where = "/tmp";
    }
    // Names carry the process, the time and a count, so two programs
    // pasting into one folder do not meet.
    static unsigned pasted = 0;
    const std::string stem = where + "/pasted-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                             std::to_string(std::time(nullptr)) + "-";
    std::string target;
    for (int attempt = 0; attempt < 100 && target.empty(); ++attempt) {
        const std::string name = stem + std::to_string(++pasted) + ".png";
        if (!std::filesystem::exists(name)) target = name;
    }
    if (target.empty()) return {};
    const std::string partial = target + ".part";
    const QImage stored = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                  : image.convertToFormat(QImage::Format_RGB32);
    if (!stored.save(QString::fromStdString(partial), "PNG")) {
        QFile::remove(QString::fromStdString(partial));
        return {};
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return {};
    }
    return target;
}

bool GraphicsService::CopyGraphicToClipboard(std::int32_t handle, lwp::DeviceContext* dc, const PictureCrop* crop, bool keepOffered)
{
    GraphicEntry* entry = Entry(handle);
    if (!entry) return true;
    std::unique_ptr<lwp::DeviceContext> own;
    if (!dc) {
        own = lwp::DeviceContext::CreateRaster(16, 16, 96);
        dc = own.get();
    }
    PictureRecord& picture = entry->Picture();
    if (!picture.HasMetafile() && !picture.HasBitmap() && !picture.HasDib()) ImportPicture(handle, 0, dc, false);
    if (!picture.HasMetafile() && !picture.HasBitmap()) return false;
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return false;
    // A working copy of the forms: cropping for the clipboard leaves the
    // graphic's own picture as it is.
    GraphicEntry copy;
    copy.sourcePath = entry->SourceOrTarget();
    PictureRecord& work = copy.Picture();
    work.importKind = picture.importKind;
    work.importBinding = picture.importBinding;
    work.mapMode = picture.mapMode;
    work.extentX = picture.extentX;
    work.extentY = picture.extentY;
    work.unitsX = picture.unitsX;
    work.unitsY = picture.unitsY;
    work.metafile = picture.metafile;
    work.metafileKind = picture.metafileKind;
    work.bitmap = picture.bitmap;
    work.palette = picture.palette;
    work.dib = picture.dib;
    // Setting (721, 722): bit 1 applies a crop, bit 2 a new size.
    int adjust = 0;
    if (settings_) settings_->GetInt(721, 722, adjust, RegistryStore::kHiveUserThenMachine);
    if (crop) {
        const double tolerance = LoadCropTolerance(settings_);
        const PictureCrop normalised = CropInUnitsOf(picture, *crop);
        const bool apply = ((adjust & 1) && normalised.IsCropped(tolerance)) ||
                           ((adjust & 2) && normalised.IsRescaled(picture.extentX, picture.extentY, tolerance));
        bool cropped = !apply;
        if (apply && work.HasMetafile())
            cropped = work.metafileKind == kPictureEmf ? CropEnhancedMetafile(copy, dc, true, &normalised)
                                                       : CropWindowsMetafile(copy, dc, true, &normalised);
        else if (apply) cropped = CropBitmapForm(copy, dc, true, &normalised);
        if (!cropped) return false;
    }
    // Other programs take an image; a metafile also goes as itself.
    QByteArray metafile;
    if (work.HasMetafile()) {
        metafile = QByteArray(reinterpret_cast<const char*>(work.metafile.data()), static_cast<qsizetype>(work.metafile.size()));
        work.bitmap = QImage();
        if (!DeriveForm(copy, kFormBitmap, dc, nullptr)) return false;
    }
    const QImage image = work.bitmap;
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    auto* data = new QMimeData;
    if (const QMimeData* offered = keepOffered ? clipboard->mimeData() : nullptr)
        for (const QString& form : offered->formats()) data->setData(form, offered->data(form));
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    if (!metafile.isEmpty())
        data->setData(work.metafileKind == kPictureEmf ? QStringLiteral("image/x-emf") : QStringLiteral("image/x-wmf"), metafile);
    clipboard->setMimeData(data);
    return true;
}
