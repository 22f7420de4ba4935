/*
 * Builds a PDF document around one graphic, writes it to disk and lets the document go again.
 * ExportFile drives everything: it takes a document already held by the picture record or makes
 * one from the compression and embedding settings, then picks the source form, adds a page of the
 * picture's size, places the picture and draws it over the whole page. A new document is first
 * owned locally and passes to a PdfDocumentImage on the record only once something has been
 * placed. Failures leave a message number on the record, mostly looked up by ErrorMessage from
 * this writer's own codes.
 */
#include "PdfExportBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cstdlib>
#include <strings.h>

#include "GraphicsService.h"
#include "platform/metafile/MetafilePlayer.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

const char* const PdfXChangeBinding::kKindName = "PDFXChange";
// These names are handed to a new document only when EmbeddingSetting gives 1. The count of 18 is
// part of the declaration in the header, so both change together.
const char* const PdfXChangeBinding::kBaseFonts[18] = {"Courier",
                                                       "Helvetica",
                                                       "Times New Roman",
                                                       "Courier New",
                                                       "Arial",
                                                       "Times",
                                                       "Symbol",
                                                       "ZapfDingbats",
                                                       "Helvetica-Bold",
                                                       "Helvetica-BoldOblique",
                                                       "Helvetica-Oblique",
                                                       "Courier-Bold",
                                                       "Courier-BoldOblique",
                                                       "Courier-Oblique",
                                                       "Times-Bold",
                                                       "Times-BoldItalic",
                                                       "Times-Italic",
                                                       "Times-Roman"};

namespace {

// A null settings store is allowed: the lookup is skipped and the text comes back as it was
// constructed.
TextString SettingText(IniDbase* settings, int section, int key)
{
    TextString text;
    if (settings) settings->GetString(section, key, text, RegistryStore::kHiveUserThenMachine);
    return text;
}

}  // namespace

IniDbase* PdfXChangeBinding::Settings() const { return service_ ? service_->Settings() : nullptr; }

// The name is compared without regard to case. Text that matches none of the names gives 2, the
// same value as "ZIP".
int PdfXChangeBinding::CompressionSetting(IniDbase* settings)
{
    // The values are not consecutive, so a position in this table cannot stand in for them:
    // "JPEG2000-ZIP" is 6 and "Auto" is 65535.
    static const std::pair<const char*, int> kNames[] = {{"None", 0},     {"JPEG", 1},         {"ZIP", 2},     {"JPEG-ZIP", 3},
                                                         {"JPEG2000", 4}, {"JPEG2000-ZIP", 6}, {"Auto", 65535}};
    const TextString text = SettingText(settings, 807, 822);
    for (const auto& [name, value] : kNames)
        if (strcasecmp(text.c_str(), name) == 0) return value;
    return 2;
}

// Gives 0 for "EmbedNone" and 2 for "EmbedAll", in either case of letters. Anything else gives 1,
// the mode in which ExportFile names the base fonts to the document.
int PdfXChangeBinding::EmbeddingSetting(IniDbase* settings)
{
    const TextString text = SettingText(settings, 807, 823);
    if (strcasecmp(text.c_str(), "EmbedNone") == 0) return 0;
    if (strcasecmp(text.c_str(), "EmbedAll") == 0) return 2;
    return 1;
}

// True only when a store is given, the value can be read and it is not zero; a setting that is
// absent therefore means no.
bool PdfXChangeBinding::FromMetafileFile(IniDbase* settings)
{
    int value = 0;
    return settings &&
           settings->GetInt(setting::kOutputPictures, setting::kOutputPicturesPdfFromMetafileFile, value,
                            RegistryStore::kHiveUserThenMachine) &&
           value != 0;
}

// A linear search through the table. For example kWriteFailed (0x820403E8) gives 5960 and
// kNothingToPlace (0x82042713) gives 5963.
std::uint16_t PdfXChangeBinding::ErrorMessage(std::uint32_t code)
{
    static const std::pair<std::uint32_t, std::uint16_t> kTable[] = {
        {0x82040001, 5949}, {0x820403E8, 5960}, {0x820404B0, 5943}, {0x82042712, 5962}, {0x82042713, 5963}, {0x82042714, 5951},
        {0x82042715, 5952}, {0x82042716, 5944}, {0x82042717, 5946}, {0x82042718, 5947}, {0x82042719, 5948}, {0x8204271A, 5950},
        {0x8204271B, 5953}, {0x8204271C, 5954}, {0x8204271D, 5955}, {0x8204271E, 5956}, {0x8204271F, 5958}, {0x82042720, 5959}};
    for (const auto& [c, message] : kTable)
        if (c == code) return message;
    return 5966;
}

// A point is 1/72 inch, so an extent of 2540 at 1270 units per inch is 2 inches, or 144 points.
// The sign of the extent is dropped, and units of zero or less give 0 instead of a division by
// zero.
double PdfXChangeBinding::PagePoints(std::int32_t extent, std::int32_t unitsPerInch)
{
    if (unitsPerInch <= 0) return 0;
    return std::abs(static_cast<double>(extent)) / unitsPerInch * 72.0;
}

// With the setting on, only the file form is offered, which matches ExportFile reading the
// metafile from its source path.
int PdfXChangeBinding::ExportSourceForms() const
{
    // Bitmaps are placed as they are: turning one into a metafile first
    // would only wrap the same pixels.
    return FromMetafileFile(Settings()) ? kFormFile : kFormFile | kFormEnhanced | kFormMetafile | kFormBitmap;
}

// The library name is only tested for being present; nothing is opened under it here. Without a
// name the binding is put back to unloaded and the call fails.
bool PdfXChangeBinding::Load(lwp::DeviceContext*)
{
    if (libraryName_.IsEmpty()) {
        Unload();
        return false;
    }
    loaded_ = true;
    return true;
}

bool PdfXChangeBinding::Unload()
{
    loaded_ = false;
    return true;
}

// Refuses an image of another type and one that is still referenced. Otherwise the document is
// destroyed while the image object itself remains, and the placed picture's number is cleared
// because it meant something only inside that document.
bool PdfXChangeBinding::FreeImageData(LibraryImage* image)
{
    auto* held = dynamic_cast<PdfDocumentImage*>(image);
    if (!held || held->RefCount() > 0) return false;
    held->document.reset();
    held->extra = 0;
    return true;
}

// Only a metafile counts here; a record that holds just a bitmap is reported as having no kind.
int PdfXChangeBinding::PictureKind(GraphicEntry& entry, lwp::DeviceContext*)
{
    const PictureRecord& picture = entry.Picture();
    return picture.HasMetafile() ? picture.metafileKind : kPictureNoKind;
}

// Returns true only after the file is written. The steps depend on their order: the form decides
// whether missing units can be measured, the units give the page size, and the page and the placed
// picture must both exist before the drawing.
bool PdfXChangeBinding::ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    // Without a record there is nowhere to leave a message, so this failure is silent.
    if (!entry.picture) return false;
    PictureRecord& picture = *entry.picture;
    IniDbase* settings = Settings();
    // The document: the one this writer made before, else a new one.
    auto* held = picture.exportBinding == this ? dynamic_cast<PdfDocumentImage*>(picture.exportImage) : nullptr;
    lwp::PdfDocument* document = held ? held->document.get() : nullptr;
    // Owns a new document until it is adopted below, so that each early return before that point
    // destroys it.
    std::unique_ptr<lwp::PdfDocument> fresh;
    if (!document) {
        const int embedding = EmbeddingSetting(settings);
        fresh = std::make_unique<lwp::PdfDocument>(CompressionSetting(settings), embedding);
        if (embedding == 1)
            for (const char* font : kBaseFonts) fresh->AddBaseFont(font);
        document = fresh.get();
    }
    // The source form.
    int form = 0;
    const std::string extension = ExtensionOf(entry.sourcePath);
    // Form 5 is a value of this method alone, beside the picture kinds: play the source file from
    // disk. It takes precedence over a metafile in memory; after that the import binding is asked
    // for the kind.
    if (FromMetafileFile(settings) && (SameExtension(extension, "wmf") || SameExtension(extension, "emf"))) form = 5;
    else if (picture.HasMetafile()) form = picture.metafileKind;
    else if (picture.importBinding) form = picture.importBinding->PictureKind(entry, dc);
    if (form == 0) {
        picture.exportMessage = 5965;
        return false;
    }
    // A page cannot be sized without units per inch. Bitmap forms are measured from the device
    // context instead; metafiles and form 5 stop here with 5965.
    if (picture.unitsX <= 0 || picture.unitsY <= 0) {
        if (form != kPictureBitmap && form != kPictureDib) {
            picture.exportMessage = 5965;
            return false;
        }
        MeasureFromDC(picture, dc, nullptr, nullptr);
    }
    const double width = PagePoints(picture.extentX, picture.unitsX);
    const double height = PagePoints(picture.extentY, picture.unitsY);
    const int page = document->AddPage(width, height);
    // Placement.
    int placed = -1;
    // Metafiles are played onto the page through the metafile player, so
    // they stay vectors.
    const auto placeMetafile = [&](lwp::MetafileFile file) {
        // A metafile that is invalid or whose size cannot be found gives -1, which the check after
        // the switch turns into a failure.
        double w = 0, h = 0;
        lwp::LPoint window;
        if (!file.metafile.Valid() || !lwp::MetafileFileSize(file, w, h, window)) return -1;
        // The closure owns the metafile and a copy of the window point, so the drawing does not
        // depend on locals of this call.
        return document->PlaceDrawing([file = std::move(file), window](QPainter& painter, const QRectF& target) {
            const QRect r = target.toAlignedRect();
            // QRect's right and bottom name the last pixel inside, so 1 is added to get the outer
            // edge: a rectangle from 0 with width 100 has right 99 and is passed as 100.
            lwp::PlayMetafileFile(painter, file, window, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        });
    };
    const auto recordFile = [&] {
        lwp::MetafileFile file;
        const bool enhanced = picture.metafileKind == kPictureEmf;
        file.kind = enhanced ? lwp::MetafileFileKind::Enhanced : lwp::MetafileFileKind::Placeable;
        file.metafile = {enhanced ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows, picture.metafile};
        // The box is made of edges, not sizes: origin 100 with extent 500 gives a right edge of
        // 600.
        file.box = {picture.originX, picture.originY, picture.originX + picture.extentX, picture.originY + picture.extentY};
        file.unitsPerInch = picture.unitsX;
        return file;
    };
    switch (form) {
    case kPictureWmf:
    case kPictureEmf: placed = placeMetafile(recordFile()); break;
    case kPictureBitmap: placed = document->PlaceBitmap(picture.bitmap); break;
    case kPictureDib: {
        QImage bitmap;
        LogicalPalette palette;
        // A packed bitmap that cannot be unpacked leaves placed at -1, as does an unreadable file
        // in form 5.
        if (BitmapFromPackedDib(picture.dib.data(), picture.dib.size(), &bitmap, &palette)) placed = document->PlaceBitmap(bitmap);
        break;
    }
    case 5: {
        lwp::MetafileFile file;
        if (lwp::ReadMetafileFile(entry.sourcePath, file)) placed = placeMetafile(std::move(file));
        break;
    }
    default: break;
    }
    if (placed < 0) {
        picture.exportDetail = static_cast<std::int32_t>(kNothingToPlace);
        picture.exportMessage = ErrorMessage(kNothingToPlace);
        return false;
    }
    if (fresh) {
        // Ownership moves into the image, but the document object stays where it is, so the plain
        // document pointer remains valid below.
        auto image = std::make_unique<PdfDocumentImage>(std::move(fresh));
        LibraryImage* made = Adopt(std::move(image));
        SetExportImage(picture, made);
        held = static_cast<PdfDocumentImage*>(made);
    }
    // held is set on both paths by now: either it came with a document or the block above has just
    // assigned it.
    held->extra = placed;
    // DrawPicture reports success as 0. The file is written only after a successful draw, so a
    // draw failure keeps its own code.
    std::uint32_t code = document->DrawPicture(page, placed, 0, 0, width, height) == 0 ? 0 : kNothingToPlace;
    if (code == 0 && !document->Write(entry.TargetOrSource())) code = kWriteFailed;
    if (code != 0) {
        LibraryImage* used = picture.exportImage;
        // The record lets go of the pointer before the image is released, so it does not keep
        // pointing at a released image.
        picture.exportImage = nullptr;
        if (used) ReleaseImage(used);
        // When the record's detail already holds this same code, the message becomes 5401. A first
        // write failure thus shows 5960 and an immediate repeat 5401.
        if (static_cast<std::int32_t>(code) == picture.exportDetail) {
            picture.exportMessage = 5401;
        } else {
            picture.exportDetail = static_cast<std::int32_t>(code);
            picture.exportMessage = ErrorMessage(code);
        }
        return false;
    }
    // The written document is not written again by a later export.
    LibraryImage* used = picture.exportImage;
    picture.exportImage = nullptr;
    if (used) ReleaseImage(used);
    picture.exportMessage = 0;
    // The flag is set only when a regular file is actually found under the written name.
    if (QFileInfo(QString::fromStdString(entry.TargetOrSource())).isFile()) entry.targetFlags |= 0x1;
    return true;
}
