// Graphics export with the document: for a frame the export filter writes,
// whether its picture needs a file of its own (a type the export does not
// take, a crop or a scale), its name, and the file, copied or converted.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "DocumentGraphics.h"
#include "ExportGraphicsSettings.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "GraphicsExportNames.h"
#include "GraphicsService.h"
#include "platform/fs/FileSystem.h"
#include "platform/imaging/PictureDecoder.h"

namespace {
// Read once; 0.005 without the setting.
double gCropTolerance = 0.005;
}  // namespace

void DocumentGraphics::SetCropTolerance(double tolerance) { gCropTolerance = tolerance; }
double DocumentGraphics::CropTolerance() { return gCropTolerance; }

// The crop is held in fractions of the picture, and {0, 1, 1, 0} is the whole of it. With the
// tolerance at 0.005, {0.004, 1, 1, 0} still counts as whole and {0.01, 1, 1, 0} as cropped.
bool DocumentGraphics::IsCropped(const double crop[4])
{
    const double t = gCropTolerance;
    return std::fabs(crop[0]) > t || std::fabs(crop[3]) > t || std::fabs(crop[2] - 1) > t || std::fabs(crop[1] - 1) > t;
}

// Compares the frame's size with that of the part the crop leaves, so a crop alone is no scale.
// For a 400 by 300 original and crop {0, 1, 0.5, 0} that part is 200 by 300: a width of 200 is
// unscaled, while 202 is off by 0.01 and exceeds 0.005.
bool DocumentGraphics::IsScaled(const double crop[4], std::int32_t width, std::int32_t height, std::int32_t originalWidth,
                                std::int32_t originalHeight)
{
    const double t = gCropTolerance;
    const double w = (crop[2] - crop[0]) * originalWidth;
    const double h = (crop[1] - crop[3]) * originalHeight;
    // An original or a crop of no extent would divide by zero below; it counts as not scaled.
    if (w == 0 || h == 0) return false;
    return std::fabs(width / w - 1) > t || std::fabs(height / h - 1) > t;
}

bool DocumentGraphics::ExportFile(ExportGraphicsSettings& settings, GraphicObject& object, const FileSpec& source, const double* crop,
                                  const TextString& name, bool convert, bool keepExisting)
{
    if (name.IsEmpty()) return true;
    FileSpec folder(settings.GetExportFolder());
    folder.AddTrailingSeparator();
    FileSpec target(folder, name);
    target.Normalize();
    if (IsPlainFile(target)) {
        // The file there is left alone and a free name is found for the new one.
        // ExportFrameGraphics sets sourceName only when it did not ask to keep files, so the name
        // really used has to be stored here.
        if (keepExisting) {
            FileSpec free;
            TextString extension = target.GetExtension().GetText();
            if (!FindFreeFileName(free, target.GetDirectory(), target.GetFileName(true).GetText(), extension, nullptr, nullptr))
                return false;
            target = free;
            settings.sourceName = target.GetFileName(true).GetText();
        } else {
            SetFileWritable(target, kAccessWrite);
        }
    }
    if (!convert) {
        // A file the frame names from the document's folders is copied from
        // where it lies there.
        FileSpec located(source);
        LocateFile(located, nullptr);
        return CopyFileTo(located, target);
    }
    return ExportSlotPicture(object, target, 0, crop);
}

bool DocumentGraphics::ExportSlotPicture(GraphicObject& object, const FileSpec& target, int context, const double* crop)
{
    const GraphicSlot* slot = object.Slot(context);
    if (!slot || !slot->picture) slot = object.Slot(1);
    if (!slot || !slot->picture || !service_) return false;
    const std::string path = target.GetText().str();
    const std::string native = lwp::ToNativePath(path).value_or(path);
    // With a window and converters for the picture's type and the target's
    // the picture goes through the graphics service. The export holds a use
    // of its own of the picture's file, so the document's graphic keeps its
    // files, and the written file is kept (the user's, not the service's).
    const GraphicEntry* entry = service_->Entry(slot->picture);
    const GraphicFile* file = entry ? (entry->targetFile ? entry->targetFile : entry->sourceFile) : nullptr;
    const QPaintDevice* window = Services().exportWindow ? Services().exportWindow() : nullptr;
    // ExportGraphic is given no crop, so a real crop has to take the decoder's way below; one
    // within the tolerance counts as none.
    if (window && file && !(crop && IsCropped(crop)) && service_->BindingForExtension(ExtensionOf(file->path.GetText().str()), 1) &&
        service_->BindingForExtension(ExtensionOf(native), 2)) {
        std::int32_t handle = service_->AcquireGraphic(FileSpec(), 0, file->path, kFileKeep4, context);
        const bool written = handle && service_->ExportGraphic(handle, window, context, native, nullptr);
        if (handle) {
            // The flags are changed while the handle is still held; the release follows after a
            // failed export too.
            service_->SetFileFlags(handle, kFileKeep4, 0, 2);
            service_->ReleaseGraphic(handle, context);
        }
        // A failed conversion by the service is final: the decoder is not tried as a second way.
        return written;
    }
    const lwp::DecodedPicture* picture = service_->Decoded(slot->picture);
    if (!picture) return false;
    return lwp::SavePictureFile(*picture, native, crop);
}

// Works in two passes: the first settles for each settings object whether a file is wanted and
// under which name, the second writes the files. An empty plan name carries a no from one pass to
// the other. The result is false only when a file could not be written; a picture that needs none
// is a success.
bool DocumentGraphics::ExportFrameGraphics(ExportGraphicsSettings& first, ExportGraphicsSettings* second, GraphicObject& object,
                                           const FileSpec& file, bool isPlot, const double crop[4], std::int32_t width, std::int32_t height,
                                           std::int32_t originalWidth, std::int32_t originalHeight)
{
    // Bit 1 is a crop, bit 2 a scale, and reasonMask picks those that count: a picture that is
    // only cropped gives 1, and 1 & 2 is 0, so a mask of 2 does not ask for a file on that ground.
    const int reasons = (IsCropped(crop) ? 1 : 0) | (IsScaled(crop, width, height, originalWidth, originalHeight) ? 2 : 0);
    struct Plan {
        ExportGraphicsSettings* settings = nullptr;
        bool convert = false;
        bool reason = false;
        TextString name;
    };
    Plan plans[2];
    plans[0].settings = &first;
    plans[1].settings = second;
    int index = 0;
    for (Plan& plan : plans) {
        ExportGraphicsSettings* s = plan.settings;
        if (!s || s->kind == 0) continue;
        plan.reason = (reasons & s->reasonMask) != 0;
        plan.convert = (isPlot ? s->IsOtherType(file) : s->NeedsConversion(file)) || plan.reason;
        ++index;
        if (plan.convert || (s->flags & ExportGraphicsSettings::kAlwaysExport)) {
            const bool begun = isPlot ? s->BeginPlot(s->graphicsIndex ? s->graphicsIndex : index, 0)
                                      : s->BeginGraphic(s->graphicsIndex ? s->graphicsIndex : index, file, 0);
            if (begun) plan.name = s->MakeExportName();
        }
        if (plan.name.IsEmpty()) s->state = ExportGraphicsSettings::kStateNotExported;
    }
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        Plan& plan = plans[i];
        if (!plan.settings || plan.name.IsEmpty()) continue;
        ExportGraphicsSettings& s = *plan.settings;
        // The second export reuses the first when it is the same file.
        if (i == 1 && plan.name.str() == plans[0].name.str() && plan.convert == plans[0].convert && plan.reason == plans[0].reason &&
            plans[0].settings->state == ExportGraphicsSettings::kStateExported) {
            s.state = ExportGraphicsSettings::kStateExported;
            s.sourceName = plans[0].settings->sourceName;
            continue;
        }
        const FileSpec full(plan.name);
        // An equal name that was not reused above differs in conversion or reason, or the first
        // export failed, so the second looks for a free name rather than overwrite the first file.
        const bool keep = (s.flags & ExportGraphicsSettings::kKeepExisting) != 0 || (i == 1 && plan.name.str() == plans[0].name.str());
        // The crop goes along only when a reason in the mask applied; a conversion for the type
        // alone passes none.
        if (ExportFile(s, object, file, plan.reason ? crop : nullptr, full.GetFileName(false).GetText(), plan.convert, keep)) {
            s.state = ExportGraphicsSettings::kStateExported;
            if (!keep) s.sourceName = full.GetFileName(true).GetText();
        } else {
            // Kind 0 makes later calls pass over these settings until it is set again, as
            // PrepareRequest does.
            s.kind = 0;
            ok = false;
        }
    }
    return ok;
}

// ---- The host side of the filter's graphics record ----------------------------

FrameExportRecord::FrameExportRecord(DocumentGraphics& table, ExportGraphicsSettings& settings) : table_(table), settings_(settings) {}

// Has to run before each ConvertProperties, which reads its result from the state in settings_. A
// count of 0 gives index 1, since index 0 would yield no name.
void FrameExportRecord::PrepareRequest(int count, int)
{
    settings_.graphicsIndex = count + 1;
    settings_.kind = 1;
    settings_.state = ExportGraphicsSettings::kStateNotExported;
    mode_ = 0;
    exported_ = TextString();
}

// Lends the table this record's settings and context words for one block, then puts back what was
// there, so later work on the document finds its own.
void FrameExportRecord::ConvertProperties(const char* text, int length, ByteBuffer& out, unsigned codePage)
{
    ExportGraphicsSettings* previousFirst = table_.export1_;
    ExportGraphicsSettings* previousSecond = table_.export2_;
    table_.SetExportSettings(&settings_, nullptr);
    // An export copy's frame names its picture file itself (the copy keeps
    // no graphics of its own): the document's table takes the file as it
    // takes one of a frame it reads, and exports it from there.
    ByteBuffer aliased;
    const std::string_view block(text, static_cast<std::size_t>(std::max(length, 0)));
    if (block.find("file_alias") == std::string_view::npos && block.find("temp_alias") == std::string_view::npos &&
        block.find("filename") != std::string_view::npos) {
        const std::uint32_t readContext = table_.SetContextWord(1);
        if (table_.AliasBlock(text, length, aliased, codePage) && aliased.GetLength() > 0) {
            // text now points into aliased, so that buffer has to outlive ResolveBlock and cannot
            // move into this branch.
            text = aliased.GetData();
            length = static_cast<int>(aliased.GetLength());
        }
        table_.SetContextWord(readContext);
    }
    const std::uint32_t previousContext = table_.SetContextWord(0x10002);
    if (!table_.ResolveBlock(text, length, out, codePage)) out.Append(text, static_cast<std::uint32_t>(length));
    table_.SetContextWord(previousContext);
    table_.SetExportSettings(previousFirst, previousSecond);
    if (settings_.state == ExportGraphicsSettings::kStateExported) {
        mode_ = 2;
        // The name is relative to the output document's folder: subfolder "figs", sourceName "a"
        // and typeExtension ".png" give "figs/a.png". sourceName is read only after the export, as
        // ExportFile may have changed it.
        TextString name = settings_.subfolder;
        if (!name.IsEmpty()) name += "/";
        name += settings_.sourceName;
        name += settings_.typeExtension;
        for (int i = 0; i < name.GetLength(); ++i)
            if (name[i] == '\\') name.SetAt(i, '/');
        exported_ = name;
    }
}

void FrameExportRecord::FileExported(const TextString& name) { files_.push_back(name); }

// A null record takes the delegate out again. The answer is false, with nothing changed, when
// graphicsExport1 is null or no GraphicsExportNames.
bool InstallFrameExport(FilterOptions& options, FrameExportRecord* record)
{
    auto* names = dynamic_cast<GraphicsExportNames*>(static_cast<GraphicsExportRecord*>(options.graphicsExport1));
    if (!names) return false;
    names->SetDelegate(record);
    return true;
}

// ---- The export of a save for typesetting --------------------------------------------------

namespace {

// No settings store: every value at its default.
class NoExportSettings : public ExportSettingsSource {
public:
    bool GetString(int, int, TextString&) override { return false; }
    std::vector<TextString> Instances(int, int) override { return {}; }
};

// The picture types the graphics service reads: (extension, kind and
// code letters).
std::vector<std::pair<TextString, TextString>> PictureTypesOf(GraphicsService* service)
{
    std::vector<std::pair<TextString, TextString>> types;
    const FileTypeList* list = service ? service->ImportTypes() : nullptr;
    if (!list) return types;
    FileTypeCursor cursor;
    for (const FileType* type = list->NextEntry(cursor); type; type = list->NextEntry(cursor)) {
        TextString extension, codes;
        type->GetField(5, extension);
        type->GetField(3, codes);
        const char kind = type->Kind();
        if (!extension.IsEmpty()) types.emplace_back(extension, TextString(&kind, 1) + codes);
    }
    return types;
}

}  // namespace

// Clears first, because LoadFromSettings only adds mappings, and sets exportExtension before
// loading, because it is the fallback for values not stored. One index picks both descriptor and
// extension, so the two tables have to stay in step.
void PrepareExportSettings(ExportGraphicsSettings& settings, int target, const FileSpec& output, ExportSettingsSource& source,
                           GraphicsService* service)
{
    static const ExportSettingsDescriptor* const kDescriptors[] = {&kExportDescriptorA, &kExportDescriptorB, &kExportDescriptorC,
                                                                   &kExportDescriptorD};
    static const char* const kExtensions[] = {".png", ".pdf", ".png", ".wmf"};
    target = std::clamp(target, 0, 3);
    settings.ClearMappings();
    settings.outputDocument = output;
    settings.thirdTemplate = output.GetFileName(true).GetText() + "__%d";
    settings.exportExtension = kExtensions[target];
    settings.LoadFromSettings(*kDescriptors[target], source, PictureTypesOf(service));
}

int ExportTargetFor(bool pdf, int filterType)
{
    if (pdf) return 1;
    switch (filterType) {
    case kFilterTypePortableLatex: return 3;
    case kFilterTypeRtf: return 2;
    default: return 0;
    }
}

// Pairs with EndFilterWrite on the same options. The table owns the record and lends it out as a
// bare pointer. The local source may end with this call, since it is read only while loading.
void DocumentGraphics::BeginFilterWrite(FilterOptions& options, const FileSpec& output, bool pdf, bool)
{
    NoExportSettings none;
    filterSettings_ = std::make_unique<ExportGraphicsSettings>();
    PrepareExportSettings(*filterSettings_, ExportTargetFor(pdf, options.filterType), output,
                          Services().exportSettings ? *Services().exportSettings : none, service_);
    filterRecord_ = std::make_unique<FrameExportRecord>(*this, *filterSettings_);
    if (!InstallFrameExport(options, filterRecord_.get())) {
        filterRecord_.reset();
        filterSettings_.reset();
    }
}

// The order matters: the delegate is taken out while the record still exists, and the record goes
// before the settings it refers to.
void DocumentGraphics::EndFilterWrite(FilterOptions& options)
{
    if (filterRecord_) InstallFrameExport(options, nullptr);
    filterRecord_.reset();
    filterSettings_.reset();
}
