/*
 * Imports, draws, copies and exports raster pictures for two library kinds that share one flow and
 * differ in readers, writers and error numbers. An import calls Load, reads the source into a
 * QImage, stores it in the picture record as a counted HeldRaster, and lets RealizeBitmap derive
 * the bitmap and its units from it. An export picks or builds such an image, hands it to the
 * kind's WriteFile and records the outcome. The file helpers report lwp image codes; each kind
 * turns these into its own codes with CodeFor and into message numbers with ErrorMessage. The
 * record keeps the message beside the raw code, and 0 stands for success throughout.
 */
#include "RasterBindings.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <climits>
#include <cstring>
#include <strings.h>

#include "FileTypeList.h"
#include "GraphicsService.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/imaging/ImageFiles.h"

const char* const AccuSoftBinding::kKindName = "AccuSoft";
const char* const LeadToolsBinding::kKindName = "LeadTools_Raster";

namespace {

// Passed to SetFlags as a pair with kPictureFailed: this one first after a successful import,
// second after a failed read.
constexpr std::uint32_t kPictureObtained = 0x100 | 0x200;
constexpr std::uint32_t kPictureFailed = 0x10000;

bool FileThere(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile(); }

lwp::RasterImage ToRaster(const QImage& source)
{
    // The conversion makes each pixel four bytes, which the row length in the memcpy below relies
    // on. A null image stays null, so the size is 0 x 0, no row is copied and the result is empty.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    lwp::RasterImage out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // Rows are copied one at a time because QImage finds them by scan line and may pad them, while
    // the target holds them without gaps.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width), image.constScanLine(y),
                    static_cast<size_t>(out.width) * 4);
    return out;
}

// Reads a packed DIB file (a bitmap without its file header).
std::int32_t ReadDibFile(const std::string& path, QImage& out)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return lwp::kImageUnreadable;
    // Checked before readAll, so that an oversized file is turned down without being brought into
    // memory.
    if (file.size() > lwp::DefaultImageLimits().maxFileBytes) return lwp::kImageTooLarge;
    const QByteArray bytes = file.readAll();
    LogicalPalette palette;
    if (!BitmapFromPackedDib(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), &out, &palette))
        return lwp::kImageDamaged;
    // The pixels become 32-bit colours, so the local palette can be dropped on return.
    out = out.convertToFormat(QImage::Format_RGB32);
    return lwp::kImageOk;
}

// Returns an lwp image code, like ReadDibFile; the caller still has to pass it through CodeFor.
std::int32_t WriteDibFile(const QImage& image, const std::string& path)
{
    const std::unique_ptr<DibImage> dib = MakeDibFromBitmap(image, nullptr, 1);
    std::vector<std::uint8_t> packed;
    if (!dib || !dib->ToPacked(packed)) return lwp::kImageCannotWrite;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // export leaves an existing file as it was. A failed write also makes commit return false,
    // which is why the result of write is not looked at separately.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return lwp::kImageCannotWrite;
    file.write(reinterpret_cast<const char*>(packed.data()), static_cast<qint64>(packed.size()));
    return file.commit() ? lwp::kImageOk : lwp::kImageCannotWrite;
}

}  // namespace

// ---- Shared by both kinds ----

bool RasterBinding::Load(lwp::DeviceContext*)
{
    // Makes repeated calls cheap: the import and export methods call Load first each time. Only an
    // empty library name makes this version fail, and Unload clears the flag again.
    if (loaded_) return true;
    if (libraryName_.IsEmpty()) {
        Unload();
        return false;
    }
    loaded_ = true;
    return true;
}

bool RasterBinding::Unload()
{
    loaded_ = false;
    return true;
}

// Frees nothing itself: it answers whether the image may go, which is true once no reference is
// left and false for null.
bool RasterBinding::FreeImageData(LibraryImage* image) { return image && image->RefCount() <= 0; }

// Gives the storage depth, not the number of colour bits: a Format_RGB32 image counts as 32.
// ExportFile passes the result to WriteFile, where it decides whether a BMP is written with 8
// bits.
int RasterBinding::BitsOf(const QImage& image)
{
    if (image.format() == QImage::Format_Indexed8) return 8;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) return 1;
    return image.depth();
}

LibraryImage* RasterBinding::ImageFromBitmap(const QImage& bitmap)
{
    if (bitmap.isNull()) return nullptr;
    // The image is handed over by unique_ptr, so Adopt receives its ownership and the caller gets
    // a plain pointer.
    return Adopt(std::make_unique<HeldRaster>(kind_, bitmap));
}

void RasterBinding::ImportFailed(PictureRecord& picture, std::int32_t code)
{
    picture.importMessage = MessageFor(code);
    picture.importDetail = code;
}

std::uint16_t RasterBinding::DrawImage(LibraryImage* image, lwp::DeviceContext* dc, const QRect& target)
{
    auto* raster = dynamic_cast<HeldRaster*>(image);
    if (!raster || !dc) return 5401;
    // QRect::right() and bottom() name the last pixel inside, while LRect takes the edge after it.
    // A target with left 10 and width 100 has right() 109 and becomes 10 to 110; without the + 1
    // the picture would be a pixel short both ways.
    const lwp::LRect to{target.left(), target.top(), target.right() + 1, target.bottom() + 1};
    dc->DrawImage(to, to, ToRaster(raster->image));
    return 0;
}

bool RasterBinding::ImportFile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& picture = entry.Picture();
    if (!Load(dc)) {
        ImportFailed(picture, 5419);
        // AccuSoft's ErrorMessage knows library codes only and gives 0 for 5419, so the number
        // itself is stored as the message. LeadTools keeps the general message chosen by its own
        // ImportFailed.
        if (kind_ == kLibraryAccuSoft) picture.importMessage = 5419;
        return false;
    }
    // An image already held is used again without touching the file. The forms made from it are
    // dropped first because RealizeBitmap returns at once while the record has a bitmap.
    if (picture.importImage) {
        picture.DropForms();
        return RealizeBitmap(entry, dc);
    }
    const std::string& path = entry.SourceOrTarget();
    if (!FileThere(path)) {
        ImportFailed(picture, 5402);
        if (kind_ == kLibraryAccuSoft) picture.importMessage = 5402;
        return false;
    }
    QImage image;
    const std::int32_t code = ReadFile(path, image);
    if (code != 0) {
        ImportFailed(picture, code);
        entry.SetFlags(kPictureFailed, kPictureObtained);
        return false;
    }
    // Reached only after a successful read, so a failed one leaves the record without an import
    // image and the next call tries the file again.
    SetImportImage(picture, Adopt(std::make_unique<HeldRaster>(kind_, image)));
    picture.DropForms();
    return RealizeBitmap(entry, dc);
}

bool RasterBinding::RealizeBitmap(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& picture = entry.Picture();
    if (picture.HasBitmap()) return true;
    auto* raster = dynamic_cast<HeldRaster*>(picture.importImage);
    // With no import image yet, ImportFile reads the source, stores a HeldRaster and calls back
    // here; the second pass then gets beyond this line.
    if (!raster) return ImportFile(entry, dc);
    picture.bitmap = raster->image;
    picture.palette.clear();
    picture.originX = picture.originY = 0;
    picture.mapMode = 8;
    MeasureFromDC(picture, dc, nullptr, nullptr);
    // The file's resolution, when it tells one, gives the units per inch.
    const int dpmX = raster->image.dotsPerMeterX(), dpmY = raster->image.dotsPerMeterY();
    // Stands after MeasureFromDC so that the file's own resolution wins over the measured units.
    // Dots per metre times 0.0254 gives dots per inch, and 0.5 rounds to the nearest: 11811 gives
    // 299.9994, stored as 300 where plain truncation would give 299.
    if (dpmX > 0 && dpmY > 0) {
        picture.unitsX = static_cast<std::int32_t>(dpmX * 0.0254 + 0.5);
        picture.unitsY = static_cast<std::int32_t>(dpmY * 0.0254 + 0.5);
    }
    entry.SetFlags(kPictureObtained, kPictureFailed);
    return true;
}

// Asking for the kind can read the source file, since the bitmap is realized first; a failure
// there shows as kPictureNoKind.
int RasterBinding::PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    return RealizeBitmap(entry, dc) ? kPictureBitmap : kPictureNoKind;
}

bool RasterBinding::EnsureImported(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& picture = entry.Picture();
    if (!Load(dc)) {
        picture.importMessage = 5419;
        return false;
    }
    return picture.importImage ? true : ImportFile(entry, dc);
}

// Takes two kinds of data: for 3 it must point to a QImage and size is ignored, for 4 it is a
// packed DIB of size bytes. Other kinds return false without setting a message.
bool RasterBinding::ImportFromMemory(GraphicEntry& entry, const void* data, std::size_t size, int kind, lwp::DeviceContext* dc, int)
{
    if (!Load(dc) || !data) return false;
    PictureRecord& picture = entry.Picture();
    QImage image;
    if (kind == 3) {
        image = static_cast<const QImage*>(data)->convertToFormat(QImage::Format_RGB32);
    } else if (kind == 4) {
        LogicalPalette palette;
        if (!BitmapFromPackedDib(static_cast<const std::uint8_t*>(data), size, &image, &palette)) image = QImage();
    } else {
        return false;
    }
    if (image.isNull()) {
        // A message already in the record is kept, along with its detail, instead of being
        // replaced by the general damage code.
        if (!picture.importMessage) ImportFailed(picture, CodeFor(lwp::kImageDamaged));
        return false;
    }
    SetImportImage(picture, ImageFromBitmap(image));
    if (kind == 4) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Keeps the caller's exact bytes as the DIB form, so that it need not be rebuilt from the
        // converted bitmap.
        picture.dib.assign(bytes, bytes + size);
    }
    return RealizeBitmap(entry, dc);
}

bool RasterBinding::PasteFromClipboard(GraphicEntry& entry, int format, lwp::DeviceContext* dc)
{
    if (format != 6 && format != 7) return false;
    if (!Load(dc)) return false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The clipboard belongs to QGuiApplication. In a process with only a core application the cast
    // gives null, and the paste fails just as it does with an empty clipboard.
    const QImage image = app ? QGuiApplication::clipboard()->image() : QImage();
    PictureRecord& picture = entry.Picture();
    if (image.isNull()) {
        ImportFailed(picture, CodeFor(lwp::kImageNoFile));
        return false;
    }
    SetImportImage(picture, ImageFromBitmap(image.convertToFormat(QImage::Format_RGB32)));
    picture.DropForms();
    picture.importMessage = 0;
    picture.importDetail = 0;
    return RealizeBitmap(entry, dc);
}

bool RasterBinding::CopyToClipboard(PictureRecord& picture, int format, lwp::DeviceContext*, int)
{
    if (format != 6 && format != 7) return false;
    // The export image goes first when this binding made the export, then the import image. With
    // neither, the cast below gets null and the method returns false.
    LibraryImage* image = picture.exportBinding == this   ? picture.exportImage
                          : picture.importBinding == this ? picture.importImage
                                                          : nullptr;
    auto* raster = dynamic_cast<HeldRaster*>(image);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!raster || !app) return false;
    QGuiApplication::clipboard()->setImage(raster->image);
    return true;
}

// False for jpg, bmp and dib, true for other extensions; flag becomes 1 either way.
bool RasterBinding::ExportOptions(const std::string& extension, int& flag) const
{
    flag = 1;
    return !(SameExtension(extension, "jpg") || SameExtension(extension, "bmp") || SameExtension(extension, "dib"));
}

bool RasterBinding::ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& picture = entry.Picture();
    if (!Load(dc)) {
        if (kind_ == kLibraryAccuSoft) picture.exportMessage = 5419;
        return false;
    }
    LibraryImage* image = picture.exportImage;
    bool reused = false;
    // Without an export image, the import image serves directly if it comes from the same library
    // and this binding owns it, which saves building a second one.
    if (!image && picture.importImage && picture.importBinding && picture.importBinding->IsSameLibrary(this) &&
        OwnsImage(picture.importImage)) {
        image = picture.importImage;
        reused = true;
    }
    if (!image) {
        // An image must be built from the record's bitmap or, failing that, its DIB. When it has
        // neither, the binding that imported the picture is asked to realize one, which may read
        // the source file.
        if (!picture.HasBitmap() && !picture.HasDib()) {
            if (!picture.importBinding || !picture.importBinding->RealizeBitmap(entry, dc)) return false;
        }
        QImage bitmap = picture.bitmap;
        if (bitmap.isNull()) {
            LogicalPalette palette;
            BitmapFromPackedDib(picture.dib.data(), picture.dib.size(), &bitmap, &palette);
        }
        image = ImageFromBitmap(bitmap);
        if (!image) {
            const std::int32_t code = CodeFor(lwp::kImageDamaged);
            picture.exportMessage = MessageFor(code);
            picture.exportDetail = code;
            return false;
        }
        SetExportImage(picture, image);
    } else if (reused) {
        // The record now holds the same image twice, as import and as export, so it needs a second
        // reference; otherwise releasing one would take it from the other.
        AddRefImage(image);
        SetExportImage(picture, image);
    }
    const std::string& target = entry.TargetOrSource();
    auto* raster = dynamic_cast<HeldRaster*>(image);
    // The depth comes from the record's bitmap, not from the image being written; a picture held
    // only as a DIB counts as 32 bits.
    const int bits = picture.HasBitmap() ? BitsOf(picture.bitmap) : 32;
    const std::int32_t code = raster ? WriteFile(raster->image, target, bits) : CodeFor(lwp::kImageDamaged);
    if (code != 0) {
        // The next export starts afresh.
        LibraryImage* used = picture.exportImage;
        // The pointer is cleared before the release, so the record never points to an image that
        // may be gone.
        picture.exportImage = nullptr;
        if (used) ReleaseImage(used);
        // For AccuSoft an image shared with the import gives up its import reference too, so
        // EnsureImported will read the source again.
        if (kind_ == kLibraryAccuSoft && picture.importImage == used && used) {
            picture.importImage = nullptr;
            ReleaseImage(used);
        }
        picture.exportMessage = MessageFor(code);
        picture.exportDetail = code;
        return false;
    }
    // The flag follows what is found on disk after the write, not the writer's return code alone.
    if (FileThere(target)) entry.targetFlags |= 0x1;
    else entry.targetFlags &= ~0x1u;
    picture.exportMessage = 0;
    return true;
}

// ---- AccuSoft: Qt's readers and writers ----

namespace {

// The library's error codes; a code's position gives its message 5800 +
// position. Position 132 holds none.
const std::vector<std::int32_t>& AccuSoftCodes()
{
    // Built once, on first use. The order is the data: an entry inserted or removed would shift
    // the messages of those after it. It is not sorted either (-2073 follows -2080), so it can't
    // be searched by halving.
    static const std::vector<std::int32_t> codes = [] {
        std::vector<std::int32_t> c = {-1,    -100,  -200,  -300,  -400,  -500,  -600,  -700,  -800,  -1000, -1003, -1004, -1005, -1007,
                                       -1008, -1009, -1010, -1011, -1012, -1013, -1014, -1015, -1016, -2000, -2001, -2002, -2005, -2006,
                                       -2007, -2010, -2030, -2031, -2032, -2033, -2034, -2035, -2040, -2041, -2050, -2051, -2052, -2060,
                                       -2061, -2070, -2071, -2072, -2080, -2073, -2090, -2100, -2110, -2111, -2112, -2113};
        for (int code = -2390; code >= -2403; --code) c.push_back(code);
        for (int code : {-2410, -2411, -2412, -2432}) c.push_back(code);
        for (int code = -2450; code >= -2479; --code) c.push_back(code);
        for (int code : {-2500, -3000, -3010, -3020, -3030, -3040, -3050, -3060, -3070, -3090, -3100, -3101, -3110, -3120, -3130,
                         -3140, -3150, -3160, -3170, -3180, -3190, -3200, -3210, -3220, -3300, -3310, -3320, -3330, -3340, -3350})
            c.push_back(code);
        c.push_back(INT32_MIN);  // message 5932 is not used
        for (int code : {-3360, -3440, -3441, -3442, -3443, -6000, -6010, -6020, -6030, -7000}) c.push_back(code);
        return c;
    }();
    return codes;
}

}  // namespace

// Searches the table from the front: -1004 stands at position 11 and gives 5811, -3360 at 133
// gives 5933. The filler at 132 is excluded, so INT32_MIN gives 0 like any unknown code.
std::uint16_t AccuSoftBinding::ErrorMessage(std::int32_t code)
{
    const auto& codes = AccuSoftCodes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code && code != INT32_MIN) return static_cast<std::uint16_t>(5800 + i);
    return 0;
}

// Refused and timed-out reads have no case of their own here and end up as damaged, -2002;
// LeadTools tells them apart.
std::int32_t AccuSoftBinding::CodeFor(int error) const
{
    switch (error) {
    case lwp::kImageOk: return 0;
    case lwp::kImageNoFile: return -1003;
    case lwp::kImageUnreadable: return -1004;
    case lwp::kImageWrongType: return -2000;
    case lwp::kImageTooLarge: return -2001;
    case lwp::kImageCannotWrite: return -3000;
    case lwp::kImageNoFormat: return -3010;
    default: return -2002;  // damaged
    }
}

bool AccuSoftBinding::SupportsExtension(const std::string& extension, int) const
{
    for (const char* e : {"bmp", "jpg", "gif", "png", "dib"})
        if (SameExtension(extension, e)) return true;
    return false;
}

std::int32_t AccuSoftBinding::ReadFile(const std::string& path, QImage& out)
{
    const std::string type = lwp::TypeOfExtension(ExtensionOf(path));
    if (type == "dib") return CodeFor(ReadDibFile(path, out));
    return CodeFor(lwp::ReadRasterFile(path, type, out));
}

std::int32_t AccuSoftBinding::WriteFile(const QImage& image, const std::string& path, int bitsPerPixel)
{
    const std::string type = lwp::TypeOfExtension(ExtensionOf(path));
    if (type == "dib") return CodeFor(WriteDibFile(image, path));
    // Shallow BMPs go to the general writer, which is given a depth of 8; even a 1-bit picture is
    // written that way.
    if (type == "bmp" && bitsPerPixel <= 8) return CodeFor(lwp::WriteGeneralFile(image, path, type, 8));
    // A GIF holds at most 256 colours: the writer reduces a deeper picture.
    return CodeFor(lwp::WriteRasterFile(image, path, type));
}

// ---- LEADTOOLS: the general library ----

namespace {

bool preloaded = false;  // the filters were preloaded in this process

}  // namespace

// The ranges don't overlap, so the order of the tests doesn't matter. The first two run on without
// a gap: -19 gives 5451 and -21 gives 5452, while -20 falls through to the general 5401. So does
// 0, which is why callers ask only after a failure.
std::uint16_t LeadToolsBinding::ErrorMessage(std::int32_t code)
{
    const std::int32_t c = code;
    if (c <= -1 && c >= -19) return static_cast<std::uint16_t>(5432 - c);
    if (c <= -21 && c >= -28) return static_cast<std::uint16_t>(5431 - c);
    if (c == -29 || c == -100) return 5468;
    if (c <= -30 && c >= -62) return 5460;
    if (c <= -63 && c >= -65) return static_cast<std::uint16_t>(5461 + (-63 - c));
    if (c == -70) return 5464;
    if (c == -71 || c == -73 || c == -75) return 5465;
    if (c == -72 || c == -74 || c == -76 || c == -77) return 5466;
    if (c == -78) return 5467;
    if ((c <= -79 && c >= -94) || (c <= -160 && c >= -174)) return 5479;
    if (c <= -101 && c >= -134) return 5469;
    if (c <= -140 && c >= -142) return 5470;
    if (c <= -143 && c >= -149) return static_cast<std::uint16_t>(5471 + (-143 - c));
    if (c == -150 || c == -151) return 5478;
    if (c <= -180 && c >= -245) return 5480;
    if (c == -261) return 5481;
    if (c == -281) return 5482;
    if (c == -282) return 5483;
    if (c == -288) return 5486;
    if (c == -290) return 5485;
    if ((c <= -250 && c >= -260) || c == -287 || c == -289 || c == -291 || c == -292) return 5487;
    if ((c <= -270 && c >= -280) || (c <= -283 && c >= -286)) return 5484;
    if (c == -309 || c == -319 || c == -353 || (c <= -355 && c >= -357)) return 5419;
    if (c == -314 || c == -315 || c == -354) return 5488;
    if (c == -352) return 5489;
    if (c <= -360 && c >= -381) return 5490;
    if (c <= -400 && c >= -409) return 5491;
    return 5401;
}

std::int32_t LeadToolsBinding::CodeFor(int error) const
{
    switch (error) {
    case lwp::kImageOk: return 0;
    case lwp::kImageNoFile: return -10;
    case lwp::kImageUnreadable: return -11;
    case lwp::kImageWrongType: return -9;
    case lwp::kImageTooLarge: return -13;
    case lwp::kImageCannotWrite: return -14;
    case lwp::kImageNoFormat: return -16;
    case lwp::kImageRefused: return -8;
    case lwp::kImageTimeOut: return -12;
    default: return -7;  // damaged
    }
}

void LeadToolsBinding::ImportFailed(PictureRecord& picture, std::int32_t code)
{
    // A failed load (5419) and a missing file (5402) are kept as details
    // and show the general message.
    picture.importDetail = code;
    // Neither 5419 nor 5402 lies in a range of ErrorMessage, so both come out as 5401 and only the
    // detail tells them apart.
    picture.importMessage = ErrorMessage(code);
}

// Returns the three-letter codes joined by commas, those for kFirst before those for kSecond. The
// counts tell where the groups part: two hits in the first and one in the second give three codes
// with counts 2 and 1. Extensions without a code are left out and not counted; a code found for
// two extensions appears twice.
std::string LeadToolsBinding::FilterList(const FileTypeList* importTypes, const FileTypeList* exportTypes, int& firstCount,
                                         int& secondCount)
{
    static const char* const kFirst[] = {".jpg", ".bmp", ".png", ".pdf", ".pct", ".tif", ".pcd", ".clp", ".pcx", ".tga", ".ani", ".avi"};
    static const char* const kSecond[] = {".afp", ".cut", ".fli", ".iff", ".jbg",  ".fpx", ".mpt", ".psd", ".pnm",
                                          ".sgi", ".ras", ".wmf", ".emf", ".wbmp", ".wpg", ".xbm", ".xwd", ".xpm"};
    std::string codes;
    firstCount = secondCount = 0;
    // Looks through the import types, then the export types, and settles on the first LeadTools
    // entry with this extension, even when its file name yields no code.
    const auto codeOf = [&](const char* extension) -> std::string {
        for (const FileTypeList* list : {importTypes, exportTypes}) {
            if (!list) continue;
            FileTypeCursor cursor;
            while (const FileType* type = list->NextEntry(cursor)) {
                TextString field;
                type->GetField(5, field);
                if (field.CompareNoCase(extension) != 0 || LibraryKindOf(*type) != kLibraryLeadTools) continue;
                TextString file;
                type->GetField(2, file);
                const std::string name = file.str();
                // The name must start with lf, in either case, and have digits at positions 5 and
                // 6: lfabc12.flt gives abc. The length test comes first because it makes those
                // positions readable, and the cast keeps isdigit defined for negative chars.
                if (name.size() >= 7 && strncasecmp(name.c_str(), "lf", 2) == 0 && std::isdigit(static_cast<unsigned char>(name[5])) &&
                    std::isdigit(static_cast<unsigned char>(name[6])))
                    return name.substr(2, 3);
                return {};
            }
        }
        return {};
    };
    for (int list = 0; list < 2; ++list) {
        // Binding the temporary vector to a const reference keeps it alive until the end of this
        // pass, so the inner loop can use it.
        const auto& extensions = list == 0 ? std::vector<const char*>(std::begin(kFirst), std::end(kFirst))
                                           : std::vector<const char*>(std::begin(kSecond), std::end(kSecond));
        for (const char* extension : extensions) {
            const std::string code = codeOf(extension);
            if (code.empty()) continue;
            if (!codes.empty()) codes += ',';
            codes += code;
            ++(list == 0 ? firstCount : secondCount);
        }
    }
    return codes;
}

bool LeadToolsBinding::Load(lwp::DeviceContext* context)
{
    // loaded_ belongs to this object, preloaded to the process. A second binding, or this one
    // after Unload, therefore still runs the steps below.
    if (loaded_ && preloaded) return true;
    if (!RasterBinding::Load(context)) return false;
    // The kernel stays for the process; the filters are preloaded on every
    // load, from the types configured for this library.
    int first = 0, second = 0;
    FilterList(service_ ? service_->ImportTypes() : nullptr, service_ ? service_->ExportTypes() : nullptr, first, second);
    lwp::InitMagick();
    preloaded = true;
    return true;
}

bool LeadToolsBinding::SupportsExtension(const std::string& extension, int option) const
{
    // The types shared with the other raster kind.
    for (const char* e : {"bmp", "jpg", "gif", "png", "dib"})
        if (SameExtension(extension, e)) return true;
    (void)option;
    return false;
}

// Units come from the image's own resolution if both directions have one, else from the base
// method. The extents are set last, so they are the image's pixel size in either case; width and
// height may be null.
bool LeadToolsBinding::MeasureFromDC(PictureRecord& picture, lwp::DeviceContext* dc, int* width, int* height)
{
    auto* raster = dynamic_cast<HeldRaster*>(picture.importImage);
    if (!raster) return RasterBinding::MeasureFromDC(picture, dc, width, height);
    const QImage& image = raster->image;
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        picture.unitsX = static_cast<std::int32_t>(image.dotsPerMeterX() * 0.0254 + 0.5);
        picture.unitsY = static_cast<std::int32_t>(image.dotsPerMeterY() * 0.0254 + 0.5);
    } else {
        RasterBinding::MeasureFromDC(picture, dc, nullptr, nullptr);
    }
    picture.extentX = image.width();
    picture.extentY = image.height();
    if (width) *width = picture.extentX;
    if (height) *height = picture.extentY;
    return true;
}

// Only 4 and 8 bits select 84 for a BMP; 1, 24 or 32 bits give 6. An extension outside the list
// gives -1, which WriteFile turns into an error before anything is written.
int LeadToolsBinding::SaveFormat(const std::string& extension, int bitsPerPixel)
{
    if (SameExtension(extension, "bmp")) return bitsPerPixel == 4 || bitsPerPixel == 8 ? 84 : 6;
    if (SameExtension(extension, "jpg")) return 10;
    if (SameExtension(extension, "png")) return 75;
    if (SameExtension(extension, "pct")) return 56;
    if (SameExtension(extension, "tif") || SameExtension(extension, "tiff")) return 3;
    return -1;
}

std::int32_t LeadToolsBinding::ReadFile(const std::string& path, QImage& out)
{
    return CodeFor(lwp::ReadGeneralFile(path, lwp::TypeOfExtension(ExtensionOf(path)), out));
}

std::int32_t LeadToolsBinding::WriteFile(const QImage& image, const std::string& path, int bitsPerPixel)
{
    const std::string extension = ExtensionOf(path);
    const int format = SaveFormat(extension, bitsPerPixel);
    // The same code that CodeFor gives for kImageNoFormat.
    if (format < 0) return -16;
    // The format number serves only to choose the depth: an 8-bit BMP has 84 and is written with
    // 8, a JPEG has 10 and gets 32.
    return CodeFor(lwp::WriteGeneralFile(image, path, lwp::TypeOfExtension(extension), format == 84 ? 8 : 32));
}
