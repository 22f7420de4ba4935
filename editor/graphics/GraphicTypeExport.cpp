// Exporting a graphic into a file of another type: the export binding of
// the target's extension writes it, after the picture has been brought into
// a form that binding takes (cropped, converted between metafile and
// bitmap, or written first as an intermediate file of a type it reads).
// Also the type lists the file dialogs show. (The letter code of the type
// flags is the frame model's: FrameGraphicLink::PropertyLetters.)
#include <QFileInfo>
#include <cmath>
#include <strings.h>

#include "FileTypeList.h"
#include "FileUtil.h"
#include "GraphicsService.h"
#include "MetafileConversion.h"
#include "PicturePlacement.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/DeviceContext.h"

namespace {

lwp::Metafile MetafileOf(const PictureRecord& picture)
{
    return {picture.metafileKind == kPictureEmf ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows, picture.metafile};
}

// Kind and bytes change together, since HaveKind and the converters choose by the kind. The record
// has room for one metafile, so the one before is lost.
void SetMetafile(PictureRecord& picture, lwp::Metafile metafile)
{
    picture.metafileKind = metafile.kind == lwp::MetafileKind::Enhanced ? kPictureEmf : kPictureWmf;
    picture.metafile = std::move(metafile.bytes);
}

constexpr std::uint32_t kWhite = 0x00FFFFFF;

TextString Field(const FileType& entry, int which)
{
    TextString out;
    entry.GetField(which, out);
    return out;
}

std::string WithoutDot(const std::string& extension)
{
    return !extension.empty() && extension.front() == '.' ? extension.substr(1) : extension;
}

std::string WithDot(const std::string& extension) { return !extension.empty() && extension.front() == '.' ? extension : "." + extension; }

bool FileThere(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile(); }

// The record's geometry as a placement with the crop; false when its units
// are not both positive.
bool PlacementOf(const PictureRecord& picture, const PictureCrop* crop, PicturePlacement& placement, IniDbase* settings)
{
    if (picture.unitsX <= 0 || picture.unitsY <= 0) return false;
    placement.width = picture.extentX;
    placement.height = picture.extentY;
    placement.mapMode = static_cast<std::int32_t>(picture.mapMode ? picture.mapMode : 8);
    placement.unitsX = picture.unitsX;
    placement.unitsY = picture.unitsY;
    if (crop) placement.SetCrop(crop, false, settings);
    return true;
}

// Called once the new form is in the record: a conversion that fails before that leaves the old
// extents and units in place.
void TakePlacement(PictureRecord& picture, const PicturePlacement& placement)
{
    picture.extentX = placement.width;
    picture.extentY = placement.height;
    picture.mapMode = static_cast<std::uint32_t>(placement.mapMode);
    picture.unitsX = placement.unitsX;
    picture.unitsY = placement.unitsY;
}

// The record's object of a kind, realised through the import binding when
// it is not at hand.
bool HaveKind(GraphicsService&, GraphicEntry& entry, int kind, lwp::DeviceContext* dc)
{
    PictureRecord& picture = entry.Picture();
    const auto has = [&] {
        if (kind == kPictureBitmap) return picture.HasBitmap();
        return picture.HasMetafile() && picture.metafileKind == kind;
    };
    if (has()) return true;
    if (picture.importBinding) {
        if (kind == kPictureBitmap) picture.importBinding->RealizeBitmap(entry, dc);
        else picture.importBinding->PictureKind(entry, dc);
    }
    // Asked again because the binding may have delivered the other metafile kind, which does not
    // serve this call.
    return has();
}

void DropImportImage(PictureRecord& picture)
{
    LibraryImage* image = picture.importImage;
    if (!image) return;
    // The pointer is cleared in either case, but the image is released just when the binding says
    // it owns it.
    picture.importImage = nullptr;
    if (picture.importBinding && picture.importBinding->OwnsImage(image)) picture.importBinding->ReleaseImage(image);
}

}  // namespace

// ---- Type lists ----

ImageLibraryBinding* GraphicsService::BindingForExtension(const std::string& extension, int side) const
{
    // Bit 2 of side picks the export list; without it the import list is searched. The search text
    // needs its dot, which WithDot adds when it is missing.
    const FileTypeList* list = (side & 2) != 0 ? exportTypes_.get() : importTypes_.get();
    const FileType* type = list ? list->FindEntry(TextString(WithDot(extension).c_str()), 5, -1) : nullptr;
    std::int32_t kind = 0;
    return type ? BindingFor(*type, kind) : nullptr;
}

bool GraphicsService::AddExportTypes(FileTypeList& list, int option)
{
    if (!exportTypes_) return false;
    FileTypeCursor cursor;
    while (const FileType* entry = exportTypes_->NextEntry(cursor)) {
        std::int32_t kind = 0;
        ImageLibraryBinding* binding = BindingFor(*entry, kind);
        // A type is offered when a binding exists for it and supports the extension with this
        // option. The result is true even if none qualifies; false means there is no export list.
        if (binding && binding->SupportsExtension(WithoutDot(Field(*entry, 5).str()), option)) list.Add(*entry, false);
    }
    return true;
}

namespace {

bool AddTypesWith(const FileTypeList* from, FileTypeList& list, char letter)
{
    if (!from) return false;
    FileTypeCursor cursor;
    while (const FileType* entry = from->NextEntry(cursor))
        if (letter == 0 || Field(*entry, 3).Find(letter) >= 0) list.Add(*entry, false);
    return true;
}

}  // namespace

bool GraphicsService::AddImportTypes(FileTypeList& list) { return AddTypesWith(importTypes_.get(), list, 0); }
bool GraphicsService::AddBitmapImportTypes(FileTypeList& list) { return AddTypesWith(importTypes_.get(), list, 'B'); }
bool GraphicsService::AddMetafileImportTypes(FileTypeList& list) { return AddTypesWith(importTypes_.get(), list, 'M'); }

int GraphicsService::PictureKindForExport(const std::string& extension)
{
    ImageLibraryBinding* binding = BindingForExtension(extension, 2);
    return binding ? binding->PictureKindForExtension(WithoutDot(extension)) : 0;
}

// Without an extension or an export binding the result is false and flag keeps the caller's value.
bool GraphicsService::ExportOptionsFor(const std::string& path, int& flag)
{
    const std::string extension = ExtensionOf(path);
    ImageLibraryBinding* binding = extension.empty() ? nullptr : BindingForExtension(extension, 2);
    return binding && binding->ExportOptions(WithoutDot(extension), flag);
}

std::uint16_t GraphicsService::ExportMessageForExtension(const std::string& extension)
{
    return SameExtension(extension, "eps") ? 5245 : 5246;
}

TextString GraphicsService::TypeDescription(const std::string& extension, int side) const
{
    // Here side must be exactly 2 for the export list, not just have the bit as in
    // BindingForExtension.
    const FileTypeList* list = side == 2 ? exportTypes_.get() : importTypes_.get();
    const FileType* type = list ? list->FindEntry(TextString(WithDot(extension).c_str()), 5, -1) : nullptr;
    if (!type) return {};
    const std::string text = type->Text().str();
    // Keeps the text up to its first comma: "Bitmap, BMP" gives "Bitmap". Without a comma find
    // gives npos and the whole text stays.
    return TextString(text.substr(0, text.find(',')).c_str());
}

// ---- Form conversions ----

bool GraphicsService::MetafileFromBitmap(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop)
{
    PictureRecord& picture = entry.Picture();
    PicturePlacement placement;
    // Needs a device context, a bitmap, which HaveKind may fetch through the library, and positive
    // units.
    if (!dc || !HaveKind(*this, entry, kPictureBitmap, dc) || !PlacementOf(picture, crop, placement, settings_)) return false;
    std::uint32_t background = kWhite;
    lwp::Metafile metafile = BitmapToMetafile(placement, *dc, picture.bitmap, picture.palette.empty() ? nullptr : &picture.palette,
                                              background);
    if (!metafile.Valid()) return false;
    // The bitmap may go now that the metafile has been made from it. DeriveForm passes false and
    // so keeps both forms.
    if (replace) {
        picture.bitmap = QImage();
        picture.palette.clear();
    }
    SetMetafile(picture, std::move(metafile));
    TakePlacement(picture, placement);
    return true;
}

bool GraphicsService::WindowsMetafileFromEnhanced(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop)
{
    PictureRecord& picture = entry.Picture();
    if (picture.HasMetafile() && picture.metafileKind == kPictureWmf) return crop ? CropWindowsMetafile(entry, dc, replace, crop) : true;
    PicturePlacement placement;
    if (!dc || !HaveKind(*this, entry, kPictureEmf, dc) || !PlacementOf(picture, crop, placement, settings_)) return false;
    lwp::Metafile windows = ToWindowsMetafile(placement, MetafileOf(picture), *dc);
    if (!windows.Valid()) return false;
    SetMetafile(picture, std::move(windows));
    // The enhanced metafile has been overwritten either way; replace decides just about the
    // palette.
    if (replace) picture.palette.clear();
    TakePlacement(picture, placement);
    return true;
}

namespace {

// Draws the record's metafile of the given kind into a bitmap, with the crop taken into the
// placement beforehand. The metafile stays in the record beside the new bitmap.
bool BitmapFromKind(GraphicsService& service, GraphicEntry& entry, lwp::DeviceContext* dc, int kind, const PictureCrop* crop,
                    IniDbase* settings)
{
    PictureRecord& picture = entry.Picture();
    PicturePlacement placement;
    if (!dc || !HaveKind(service, entry, kind, dc) || !PlacementOf(picture, crop, placement, settings)) return false;
    std::uint32_t background = kWhite;
    const std::unique_ptr<BitmapHolder> holder = kind == kPictureEmf
                                                     ? EnhancedMetafileToBitmap(placement, MetafileOf(picture), *dc, background)
                                                     : MetafileToBitmap(placement, MetafileOf(picture), *dc, background);
    if (!holder || !holder->HasBitmap()) return false;
    picture.bitmap = holder->Bitmap();
    // Without a palette an empty one is stored, or the colours of an earlier bitmap would stay
    // with the new one.
    picture.palette = holder->Palette() ? *holder->Palette() : LogicalPalette();
    TakePlacement(picture, placement);
    return true;
}

// Crops the record's metafile of a kind into a metafile of the same kind.
bool CropMetafileForm(GraphicsService& service, GraphicEntry& entry, lwp::DeviceContext* dc, int kind, const PictureCrop* crop,
                      IniDbase* settings)
{
    PictureRecord& picture = entry.Picture();
    PicturePlacement placement;
    if (!dc || !HaveKind(service, entry, kind, dc) || !PlacementOf(picture, crop, placement, settings)) return false;
    lwp::Metafile cropped = CropMetafile(placement, MetafileOf(picture), *dc, kind == kPictureEmf);
    if (!cropped.Valid()) return false;
    SetMetafile(picture, std::move(cropped));
    TakePlacement(picture, placement);
    return true;
}

}  // namespace

// The unnamed argument has no effect: the metafile is kept whether or not the caller asks for
// replacement.
bool GraphicsService::BitmapFromEnhanced(GraphicEntry& entry, lwp::DeviceContext* dc, bool, const PictureCrop* crop)
{
    return BitmapFromKind(*this, entry, dc, kPictureEmf, crop, settings_);
}

bool GraphicsService::BitmapFromMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool, const PictureCrop* crop)
{
    return BitmapFromKind(*this, entry, dc, kPictureWmf, crop, settings_);
}

bool GraphicsService::CropBitmapForm(GraphicEntry& entry, lwp::DeviceContext* dc, bool, const PictureCrop* crop)
{
    PictureRecord& picture = entry.Picture();
    PicturePlacement placement;
    if (!dc || !HaveKind(*this, entry, kPictureBitmap, dc) || !PlacementOf(picture, crop, placement, settings_)) return false;
    // The bitmap keeps its own resolution.
    const int dpi = picture.unitsX > 0 ? picture.unitsX : 96;
    QImage cropped = CropBitmap(placement, picture.bitmap, dpi, kWhite);
    if (cropped.isNull()) return false;
    picture.bitmap = std::move(cropped);
    // The DIB still holds the uncropped picture and would no longer match the bitmap.
    picture.dib.clear();
    // The library's own image shows the uncropped picture: an export must
    // not take it in place of the cropped bitmap.
    DropImportImage(picture);
    TakePlacement(picture, placement);
    return true;
}

bool GraphicsService::CropWindowsMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool, const PictureCrop* crop)
{
    return CropMetafileForm(*this, entry, dc, kPictureWmf, crop, settings_);
}

bool GraphicsService::CropEnhancedMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool, const PictureCrop* crop)
{
    return CropMetafileForm(*this, entry, dc, kPictureEmf, crop, settings_);
}

// ---- Export ----

int GraphicsService::RealizeWithCrop(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop)
{
    // The result is 1 when a form in the record was cropped, 2 when one from the import library
    // was, and 0 when nothing was. A call without a crop therefore gives 0, so callers handle that
    // case themselves.
    if (!crop) return 0;
    PictureRecord& picture = entry.Picture();
    const int library = picture.importBinding ? picture.importBinding->ImportedForms() : 0;
    const int useful = wanted & ~kFormFile;
    // kFormFile does not count, as a file is not cropped here. The test comes before the widening
    // below, so a Windows metafile alone does not answer a wish for an enhanced one.
    if ((useful & (picture.AvailableForms() | library)) == 0) return 0;
    if (wanted & kFormEnhanced) wanted |= kFormMetafile;
    for (int pass = 1; pass <= 2; ++pass) {
        const int forms = (pass == 1 ? picture.AvailableForms() : library) & wanted;
        // The order prefers metafiles to the bitmap, and the first form that can be cropped ends
        // the search.
        if ((forms & kFormMetafile) && CropWindowsMetafile(entry, dc, true, crop)) return pass;
        if ((forms & kFormEnhanced) && CropEnhancedMetafile(entry, dc, true, crop)) return pass;
        if ((forms & kFormBitmap) && CropBitmapForm(entry, dc, true, crop)) return pass;
    }
    return 0;
}

bool GraphicsService::DeriveForm(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop)
{
    PictureRecord& picture = entry.Picture();
    // A wanted form in the record needs no conversion, just the crop if one is given. When that
    // crop fails the call fails, and no other form is derived.
    if (picture.AvailableForms() & wanted & ~kFormFile) return crop ? RealizeWithCrop(entry, wanted, dc, crop) != 0 : true;
    // No step here makes an enhanced metafile, so a wish for one is met with a Windows metafile.
    if (wanted & kFormEnhanced) wanted |= kFormMetafile;
    const int library = picture.importBinding ? picture.importBinding->ImportedForms() : 0;
    // Both masks are read before the loop starts, so what the first round fetches does not change
    // the second. Forms in the record come first, then those the library can give.
    for (const int have : {picture.AvailableForms(), library}) {
        bool done = false;
        // A library that gives both metafile kinds gives one of them for a
        // picture: the other is tried when the first is not there.
        if (wanted & kFormMetafile) {
            if (have & kFormEnhanced) done = WindowsMetafileFromEnhanced(entry, dc, true, crop);
            if (!done && (have & kFormBitmap)) done = MetafileFromBitmap(entry, dc, false, crop);
        }
        if (!done && (wanted & kFormBitmap)) {
            if (have & kFormMetafile) done = BitmapFromMetafile(entry, dc, false, crop);
            if (!done && (have & kFormEnhanced)) done = BitmapFromEnhanced(entry, dc, false, crop);
        }
        if (done) return true;
    }
    return false;
}

// Brings the picture into a form the export binding takes, in one of three ways: a form at hand or
// in the library, cropped if needed; an intermediate file that is read back in; or a conversion by
// DeriveForm. The second way replaces the whole entry, so references into its old picture record
// must not be used after the call.
bool GraphicsService::PrepareExportSource(GraphicEntry& entry, ImageLibraryBinding& binding, lwp::DeviceContext* dc, int useKind,
                                          const PictureCrop* crop)
{
    PictureRecord& picture = entry.Picture();
    const int wanted = binding.ExportSourceForms();
    const int have = picture.AvailableForms();
    const int library = picture.importBinding ? picture.importBinding->ImportedForms() : 0;
    if (wanted & (have | library) & ~kFormFile) return crop ? RealizeWithCrop(entry, wanted, dc, crop) != 0 : true;
    // The file way is taken when the binding reads nothing but files; with another form in its
    // mask a conversion is tried instead.
    if (wanted == kFormFile) {
        // An intermediate file of a type the converter reads, beside the
        // target; an existing file of that name is never overwritten.
        const std::string target = entry.TargetOrSource();
        std::string parts = binding.SourceExtensions();
        size_t start = 0;
        // Walks a list parted by bars. For wmf|bmp start goes 0, 4, 8: the last part has no bar
        // behind it, and 8 is past the length of 7, which ends the loop.
        while (start <= parts.size()) {
            const size_t bar = parts.find('|', start);
            const std::string part = WithDot(parts.substr(start, bar == std::string::npos ? bar : bar - start));
            start = bar == std::string::npos ? parts.size() + 1 : bar + 1;
            // A type is of use when the export list knows it, since the intermediate file has to
            // be written by an export converter.
            if (!exportTypes_ || !exportTypes_->FindEntry(TextString(part.c_str()), 5, -1)) continue;
            const std::string extension = ExtensionOf(target);
            // The target's extension is replaced: pic.eps with .wmf gives pic.wmf in the same
            // folder.
            std::string intermediate = target.substr(0, target.size() - extension.size()) + part;
            if (FileThere(intermediate)) {
                const QFileInfo info(QString::fromStdString(target));
                FileSpec free;
                if (!FindFreeFileName(free, FileSpec(TextString((info.absolutePath() + "/").toStdString().c_str())),
                                      TextString(info.completeBaseName().toStdString().c_str()), TextString(part.c_str()), nullptr,
                                      nullptr))
                    return false;
                // The editor's form of the name, read natively.
                const std::string name = free.GetText().str();
                intermediate = lwp::ToNativePath(name).value_or(name);
            }
            // Exports the same entry to the intermediate name, which changes its target path and
            // export binding; the final target had to be copied beforehand for this reason. The
            // crop is applied in this step and not again later. A failure ends the search without
            // trying the next type.
            if (!ExportGraphicWithDC(entry, dc, useKind, intermediate, crop)) return false;
            GraphicEntry made;
            made.handle = entry.handle;
            made.sourcePath = intermediate;
            made.sourceFlags = 0x1;
            made.targetPath = target;
            // The uses and file records stay with the graphic; the caller
            // that keeps entries by handle files the new source.
            std::copy(std::begin(entry.useCounts), std::end(entry.useCounts), std::begin(made.useCounts));
            made.sourceFile = entry.sourceFile;
            made.targetFile = entry.targetFile;
            made.fileName = entry.fileName;
            if (!LoadConverter(made, 1, dc) || !made.picture->importBinding->ImportFile(made, dc)) return false;
            // The picture reference taken at the top belongs to the old record and must not be
            // used from here on. The export converter is then chosen anew, now for the final
            // target.
            entry = std::move(made);
            SelectConverters(entry, 2);
            return LoadConverter(entry, 2, dc);
        }
        return false;
    }
    return DeriveForm(entry, wanted, dc, crop);
}

// Turns the crop into the picture's units, rounded: a width of 720 in 1440 units becomes (2540 *
// 720 + 720) / 1440 = 1270 in 2540 units. If picture.unitsX or a unit of the crop is not positive,
// the crop comes back unchanged.
PictureCrop GraphicsService::CropInUnitsOf(const PictureRecord& picture, const PictureCrop& crop)
{
    PictureCrop normalised = crop;
    if (picture.unitsX > 0 && crop.unitsX > 0 && crop.unitsY > 0) {
        normalised.cropWidth = static_cast<std::int32_t>((std::int64_t{picture.unitsX} * crop.cropWidth + crop.unitsX / 2) / crop.unitsX);
        normalised.cropHeight = static_cast<std::int32_t>((std::int64_t{picture.unitsY} * crop.cropHeight + crop.unitsY / 2) / crop.unitsY);
        normalised.unitsX = picture.unitsX;
        normalised.unitsY = picture.unitsY;
    }
    return normalised;
}

// Takes the new target, loads the import and export converters, settles the crop, prepares the
// source and writes, in that order, as each step needs the one before. Without a device context it
// stops after choosing converters and writes nothing. An empty target means the one already in the
// entry.
bool GraphicsService::ExportGraphicWithDC(GraphicEntry& entry, lwp::DeviceContext* dc, int useKind, const std::string& target,
                                          const PictureCrop* crop)
{
    if (!entry.picture) SelectConverters(entry, 1);
    PictureRecord& picture = entry.Picture();
    if (!target.empty() && entry.targetPath != target) {
        // The target must be a file that can be made (or replaced) there.
        const int status = CheckFileName(FileSpec(TextString(target.c_str())));
        if (status >= 2 || (status == 0 && !FileThere(target))) {
            picture.exportMessage = 5421;
            entry.targetPath = target;
            ReportFailure(2, entry);
            return false;
        }
        entry.targetPath = target;
        entry.targetFlags = FileThere(target) ? 0x1 : 0;
        // Another target means another export converter.
        picture.exportBinding = nullptr;
        picture.exportKind = 0;
    }
    if (!picture.importBinding) SelectConverters(entry, 1);
    // A picture without an import binding goes on from the forms in its record, as one imported
    // from memory can.
    if (dc && picture.importBinding && !LoadConverter(entry, 1, dc)) {
        ReportFailure(2, entry);
        return false;
    }
    if (!picture.exportBinding && !SelectConverters(entry, 2)) {
        if (dc) ReportFailure(2, entry);
        // A missing export converter is a failure when there is a device context to write with; a
        // call without one merely selects and gives true.
        return !dc;
    }
    if (dc && !LoadConverter(entry, 2, dc)) {
        ReportFailure(2, entry);
        return false;
    }
    if (!dc) return true;
    const PictureCrop* needed = nullptr;
    PictureCrop normalised;
    if (crop) {
        // The library is asked first for a missing size, as both the unit conversion and the
        // rescale test depend on it.
        if ((picture.unitsX <= 0 || picture.extentX == 0) && picture.importBinding) picture.importBinding->PictureKind(entry, dc);
        const double tolerance = LoadCropTolerance(settings_);
        normalised = CropInUnitsOf(picture, *crop);
        // A crop within the tolerance is passed on as none, so the picture can be exported in the
        // form it has, without a conversion for the crop.
        if (normalised.IsCropped(tolerance) || normalised.IsRescaled(picture.extentX, picture.extentY, tolerance)) needed = &normalised;
    }
    ImageLibraryBinding* binding = entry.picture->exportBinding;
    if (!PrepareExportSource(entry, *binding, dc, useKind, needed)) {
        ReportFailure(2, entry);
        return false;
    }
    // Read again and not reused: PrepareExportSource may have put a new entry here, with another
    // picture record and a newly chosen binding. The picture reference from above must not be used
    // past that call.
    binding = entry.picture->exportBinding;
    if (!binding) {
        ReportFailure(2, entry);
        return false;
    }
    // The hook gets 4098 before the write and 0 after it, on failure too.
    if (statusHook_) statusHook_(4098);
    const bool written = binding->ExportFile(entry, dc);
    if (statusHook_) statusHook_(0);
    if (!written) {
        ReportFailure(2, entry);
        return false;
    }
    if (binding->UnloadAfterUse()) binding->Unload();
    entry.SetFlags(0x800, 0x400);
    entry.targetFlags |= 0x1;
    return true;
}
