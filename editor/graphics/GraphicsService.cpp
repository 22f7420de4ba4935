// The graphics service: its settings, its type lists and its bindings.
#include "GraphicsService.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <strings.h>

#include "ConversionMessages.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

namespace {

// The map is a function-local static, made on the first call, so a registration run from another
// file's static initialiser finds it ready whatever the initialisation order.
std::map<std::int32_t, ImageBindingMaker>& Makers()
{
    static std::map<std::int32_t, ImageBindingMaker> makers;
    return makers;
}

std::map<std::int32_t, std::function<bool(const FileType&)>>& Availability()
{
    static std::map<std::int32_t, std::function<bool(const FileType&)>> tests;
    return tests;
}

// GetField fills its second argument; handing back a value lets callers compare fields inline. A
// c_str() taken from the result directly is valid only until the end of that expression.
TextString Field(const FileType& entry, int which)
{
    TextString out;
    entry.GetField(which, out);
    return out;
}

bool SameNoCase(const TextString& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Folder and name are joined with nothing between them, so the folder must end in its separator.
// An empty name answers false, since the joined path would otherwise be the folder itself.
bool FileIn(const std::string& folder, const TextString& name)
{
    if (folder.empty() || name.IsEmpty()) return false;
    return FileExists(FileSpec(TextString((folder + name.str()).c_str())));
}

}  // namespace

std::int32_t LibraryKindForEntry(const FileType& entry)
{
    static const std::pair<const char*, std::int32_t> kKinds[] = {{"ImageStream", kLibraryImageStream},
                                                                  {"Imageman", kLibraryImageman},
                                                                  {"AccuSoft", kLibraryAccuSoft},
                                                                  {"LeadTools_Raster", kLibraryLeadTools},
                                                                  {"PDFXChange", kLibraryPdfXChange},
                                                                  {"WMF2EPS", kLibraryWmf2Eps},
                                                                  {"Native", kLibraryNative}};
    const TextString name = Field(entry, 4);
    for (const auto& [kind, code] : kKinds) {
        // Only the length of the table's name is compared: an entry "LeadTools_Raster2" matches on
        // 16 characters, while the shorter "LeadTools" does not.
        if (strncasecmp(name.c_str(), kind, std::strlen(kind)) != 0) continue;
        if (code == kLibraryNative && !SameNoCase(Field(entry, 2), "WMFInternal")) return kLibraryNone;
        return code;
    }
    return kLibraryNone;
}

// Unlike LibraryKindForEntry, this accepts "Native" whatever field 2 holds and has no row for
// Imageman. BindingFor uses this form to find a binding that CreateBindings made through the
// prefix form.
std::int32_t LibraryKindOf(const FileType& entry)
{
    static const std::pair<const char*, std::int32_t> kKinds[] = {
        {"ImageStream", kLibraryImageStream},    {"AccuSoft", kLibraryAccuSoft}, {"PDFXChange", kLibraryPdfXChange},
        {"LeadTools_Raster", kLibraryLeadTools}, {"WMF2EPS", kLibraryWmf2Eps},   {"Native", kLibraryNative}};
    const TextString name = Field(entry, 4);
    for (const auto& [kind, code] : kKinds)
        if (SameNoCase(name, kind)) return code;
    return kLibraryNone;
}

// A second registration of a kind replaces the first. The service's constructor reads the map in
// CreateBindings, so a maker has to be registered before the service is made.
void RegisterImageBinding(std::int32_t kind, ImageBindingMaker maker) { Makers()[kind] = std::move(maker); }

// Has to run before the service is constructed: the tests are asked while LoadTypeLists filters
// the types, and a type refused there is left out of the lists.
void RegisterImageAvailability(std::int32_t kind, std::function<bool(const FileType&)> available)
{
    Availability()[kind] = std::move(available);
}

// The order of steps matters: the cache takes the limit read from the settings, and CreateBindings
// walks the lists that LoadTypeLists fills. Without settings the limit stays 1000 and the sweep
// threshold 0.
GraphicsService::GraphicsService(IniDbase* settings, const std::string& programFolder, const std::string& installationFolder)
    : settings_(settings), programFolder_(programFolder), installationFolder_(installationFolder)
{
    LoadMessageTables();
    constexpr int kRead = RegistryStore::kHiveUserThenMachine;
    if (settings_) {
        TextString text;
        // A missing or empty setting keeps the default limit; without the test for empty, blank
        // text would go to TextToInt and replace it.
        if (settings_->GetString(setting::kEditing, setting::kEditingPictureCacheKB, text, kRead) && !text.IsEmpty())
            cacheLimitKB_ = TextToInt(text.c_str());
        int threshold = 0;
        if (settings_->GetInt(setting::kEditing, setting::kEditingPictureSweepThreshold, threshold, kRead))
            sweepThreshold_ = static_cast<std::uint16_t>(threshold);
        // Only a failed read brings in the default letters; here the text is not tested for empty,
        // as it is for the cache limit.
        if (!settings_->GetString(setting::kNewFrames, setting::kNewFramesDisplayFlags, defaultFrameFlags_, kRead))
            defaultFrameFlags_ = "fbcm";
    } else {
        defaultFrameFlags_ = "fbcm";
    }
    // The cache knows pictures by handle and asks back for their forms. The callback captures this
    // and looks in decoded_ at each call, so an entry that has gone answers null instead of
    // leaving a stale pointer.
    cache_ = std::make_unique<PictureMemoryCache>(
        [this](std::uint32_t handle) -> PictureObjects* {
            const auto found = decoded_.find(static_cast<std::int32_t>(handle));
            return found == decoded_.end() ? nullptr : &found->second.objects;
        },
        cacheLimitKB_);
    LoadTypeLists();
    CreateBindings();
    files_ = std::make_unique<GraphicFileTable>();
    // Starting from the present time makes the first unforced sweep wait its full interval after
    // start-up.
    lastSweep_ = static_cast<std::int32_t>(std::time(nullptr));
}

void GraphicsService::SetCacheLimitKB(std::int32_t limit)
{
    cacheLimitKB_ = limit;
    if (cache_) cache_->SetLimitKB(limit);
}

// The order of teardown matters: entries let go of bindings and file records, so both must outlive
// the loop over the entries.
GraphicsService::~GraphicsService()
{
    FreeMessageTables();
    // The value passes through ReleaseAll unchanged, because that clears bit 0 alone.
    flags_ = 2;
    ReleaseAll();
    // The entries let their library images go through the bindings and
    // their counts leave the files, which then go (the service's own
    // files deleted).
    for (std::size_t i = 0; i < entries_.size(); ++i) RemoveEntry(static_cast<std::int32_t>(i) + 1);
    files_.reset();
    // All bindings are unloaded before the first is destroyed.
    for (auto& binding : bindings_) binding->Unload();
    bindings_.clear();
    importTypes_.reset();
    exportTypes_.reset();
    // The cache's callback reads decoded_, which is still there because members are destroyed only
    // after this body ends.
    cache_->EvictAll();
}

void GraphicsService::ReleaseAll()
{
    // Nothing is kept for the clipboard until pictures are: the pending
    // flag is cleared.
    flags_ &= static_cast<std::uint16_t>(~1u);
    redrawMark_ = false;
    // The mark is cleared before the loop, so drawing uses are dropped once for each time it was
    // set. Slots may be null, and slot i is released as handle i + 1.
    if (releaseMark_) {
        releaseMark_ = false;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i]) ReleaseGraphic(static_cast<std::int32_t>(i) + 1, 4, true, true);
    }
}

// Used as the filter for both lists, with a side effect: a refused type is noted in missing_,
// where ReportFailure later finds the name of its library.
bool GraphicsService::TypeHasConverter(const FileType& entry)
{
    const std::int32_t kind = LibraryKindForEntry(entry);
    bool has = false;
    switch (kind) {
    case kLibraryImageStream:
    case kLibraryAccuSoft:
    case kLibraryLeadTools:
    case kLibraryPdfXChange: {
        const TextString library = Field(entry, 2);
        const auto builtIn = Availability().find(kind);
        // The tests stop at the first that succeeds: the program folder comes before the
        // installation folder, and the registered test is asked only when neither has the file.
        has = SameNoCase(Field(entry, 4), "Native") || FileIn(programFolder_, library) || FileIn(installationFolder_, library) ||
              (builtIn != Availability().end() && builtIn->second && builtIn->second(entry));
        break;
    }
    // No file is looked for here; without a registered test the type counts as missing.
    case kLibraryWmf2Eps: {
        const auto found = Availability().find(kind);
        has = found != Availability().end() && found->second && found->second(entry);
        break;
    }
    case kLibraryNative: has = true; break;
    // Imageman and unknown kinds end here, so their types are refused and recorded as missing.
    default: break;
    }
    if (!has) missing_.push_back({Field(entry, 2), Field(entry, 5)});
    return has;
}

// Each list is built only while its pointer is null, so a second call changes nothing. Import
// types are reduced to one per extension and sorted; export types stay as loaded.
void GraphicsService::LoadTypeLists()
{
    const auto test = [this](const FileType& entry) { return TypeHasConverter(entry); };
    if (!importTypes_) {
        importTypes_ = std::make_unique<FileTypeList>(settings_, 1004, 1006);
        importTypes_->LoadFiltered("G", "I", test);
        // One type per extension: the preference letters decide, else
        // ImageStream and LEADTOOLS are preferred.
        std::vector<const FileType*> entries;
        FileTypeCursor cursor;
        while (const FileType* e = importTypes_->NextEntry(cursor)) entries.push_back(e);
        // Ids are gathered and removed only after the loops, because entries holds pointers into
        // the list that the comparisons still read.
        std::vector<int> removed;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i]) continue;
            // A dropped entry becomes null. Once the current one is dropped the inner loop ends,
            // and the winner meets the remaining duplicates when its own turn comes.
            for (size_t j = i + 1; j < entries.size() && entries[i]; ++j) {
                if (!entries[j] || Field(*entries[i], 5).CompareNoCase(Field(*entries[j], 5).c_str()) != 0) continue;
                const TextString mine = Field(*entries[i], 3), later = Field(*entries[j], 3);
                int drop = 0;  // 1 the current entry, 2 the later one
                // The letters are tried in order of rank, and the current entry wins a tie. With
                // "M" in the current entry and "1" in the later one, the first round finds "1"
                // only in the later one, so the current one is dropped.
                for (char letter : {'1', 'M', 'm'}) {
                    if (mine.Find(letter) >= 0) drop = 2;
                    else if (later.Find(letter) >= 0) drop = 1;
                    if (drop) break;
                }
                if (!drop) {
                    const TextString kind = Field(*entries[j], 4);
                    // Only the later entry's kind is looked at. For AccuSoft, ImageStream,
                    // AccuSoft without letters, the second displaces the first and then outlasts
                    // the third.
                    const bool general = strncasecmp(kind.c_str(), "ImageStream", 11) == 0 ||
                                         strncasecmp(kind.c_str(), "LeadTools_Raster", 16) == 0;
                    drop = general ? 1 : 2;
                }
                const size_t gone = drop == 1 ? i : j;
                removed.push_back(entries[gone]->Id());
                entries[gone] = nullptr;
            }
        }
        for (int id : removed) importTypes_->Remove(id);
        // Sorted by extension.
        std::vector<std::unique_ptr<FileType>> sorted;
        // The cursor has run to the end of the list and must start afresh.
        cursor = FileTypeCursor();
        while (const FileType* e = importTypes_->NextEntry(cursor)) {
            // Copies are needed because the list is cleared before it is refilled; each is given
            // its old id again.
            auto copy = e->Copy();
            copy->SetId(e->Id());
            sorted.push_back(std::move(copy));
        }
        // strcmp orders by byte, so capitals come first: "TIF" sorts before "bmp".
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return std::strcmp(Field(*a, 5).c_str(), Field(*b, 5).c_str()) < 0; });
        importTypes_->Clear();
        for (const auto& e : sorted) importTypes_->Add(*e, true);
    }
    if (!exportTypes_) {
        exportTypes_ = std::make_unique<FileTypeList>(settings_, 1011);
        exportTypes_->LoadFiltered("G", "E", test);
    }
}

// Both lists must exist. Direction is 1 for import and 2 for export; a library named in both gets
// one binding, made with direction 1, because the second pass finds its name already known.
bool GraphicsService::CreateBindings()
{
    int direction = 1;
    for (FileTypeList* list : {importTypes_.get(), exportTypes_.get()}) {
        FileTypeCursor cursor;
        while (const FileType* entry = list->NextEntry(cursor)) {
            const std::int32_t kind = LibraryKindForEntry(*entry);
            const TextString library = Field(*entry, 2);
            const bool known = std::any_of(bindings_.begin(), bindings_.end(),
                                           [&](const auto& binding) { return binding->LibraryName().CompareNoCase(library.c_str()) == 0; });
            if (known) continue;
            const auto maker = Makers().find(kind);
            if (maker == Makers().end()) continue;
            if (!maker->second) continue;
            // A maker may answer null; that type then stays listed without a binding.
            if (auto binding = maker->second(direction, *entry, this)) bindings_.push_back(std::move(binding));
        }
        direction = 2;
    }
    return !bindings_.empty();
}

// The kind is set even when no binding is found, so callers must test the pointer and not the
// kind.
ImageLibraryBinding* GraphicsService::BindingFor(const FileType& entry, std::int32_t& kind) const
{
    kind = LibraryKindOf(entry);
    const TextString library = Field(entry, 2);
    for (const auto& binding : bindings_)
        if (binding->Kind() == kind && binding->LibraryName().CompareNoCase(library.c_str()) == 0) return binding.get();
    return nullptr;
}

// The first match is returned when an extension was recorded more than once. The pointer goes into
// missing_ and holds only until that vector next grows.
const MissingConverter* GraphicsService::MissingFor(const TextString& extension) const
{
    for (const MissingConverter& m : missing_)
        if (m.extension.CompareNoCase(extension.c_str()) == 0) return &m;
    return nullptr;
}

bool GraphicsService::SelectConverter(PictureRecord& picture, const std::string& extension, int side)
{
    // Bits 2 and 8 mean export, so sides 1 and 4 both use the import list.
    const bool exporting = (side & (2 | 8)) != 0;
    FileTypeList* list = exporting ? exportTypes_.get() : importTypes_.get();
    const FileType* type = list ? list->FindEntry(TextString(extension.c_str()), 5, -1) : nullptr;
    if (!type) {
        (exporting ? picture.exportMessage : picture.importMessage) = 5408;
        return false;
    }
    // These are references into the record, so the assignments below change the picture itself. A
    // failed lookup leaves the binding null and sets no message; LoadConverter supplies one.
    ImageLibraryBinding*& binding = exporting ? picture.exportBinding : picture.importBinding;
    std::int32_t& kindField = exporting ? picture.exportKind : picture.importKind;
    if (!binding || binding->LibraryName().CompareNoCase(Field(*type, 2).c_str()) == 0) {
        std::int32_t kind = 0;
        binding = BindingFor(*type, kind);
        if (!binding) return false;
        kindField = binding->Kind();
    }
    return true;
}

// An empty path fails without a lookup; with neither bit set nothing is selected and the answer is
// true.
bool GraphicsService::SelectConverters(GraphicEntry& entry, int sides)
{
    PictureRecord& picture = entry.Picture();
    bool result = true;
    for (int bit : {1, 2}) {
        if ((sides & bit) == 0) continue;
        const std::string& path = bit == 1 ? entry.SourceOrTarget() : entry.TargetOrSource();
        result = !path.empty() && SelectConverter(picture, ExtensionOf(path), bit);
    }
    return result;
}

// A binding already selected is kept, but Load is called each time. Any failure ends as 5419,
// replacing a 5408 that SelectConverter may have set; ReportFailure treats the two alike.
bool GraphicsService::LoadConverter(GraphicEntry& entry, int side, lwp::DeviceContext* context)
{
    PictureRecord& picture = entry.Picture();
    ImageLibraryBinding* binding = side == 1 ? picture.importBinding : picture.exportBinding;
    if (!binding && SelectConverters(entry, side)) binding = side == 1 ? picture.importBinding : picture.exportBinding;
    if (binding && binding->Load(context)) return true;
    (side == 1 ? picture.importMessage : picture.exportMessage) = 5419;
    return false;
}

std::uint16_t GraphicsService::ReportFailure(int side, GraphicEntry& entry)
{
    PictureRecord& picture = entry.Picture();
    // A reference, so the general message 5401 and the later change to 5429 stay in the record.
    // The default must be set before the facts are copied from it.
    std::uint16_t& message = side == 1 ? picture.importMessage : picture.exportMessage;
    if (message == 0) message = 5401;
    ConversionFacts facts;
    facts.hasPictureRecord = true;
    facts.importMessage = picture.importMessage;
    facts.exportMessage = picture.exportMessage;
    facts.importDetail = picture.importDetail;
    facts.exportDetail = picture.exportDetail;
    facts.hasImportBinding = picture.importBinding != nullptr;
    facts.hasExportBinding = picture.exportBinding != nullptr;
    if (picture.importBinding) facts.importLibrary = picture.importBinding->LibraryName();
    if (picture.exportBinding) facts.exportLibrary = picture.exportBinding->LibraryName();
    facts.sourcePath = TextString(entry.SourceOrTarget().c_str());
    facts.targetPath = TextString(entry.TargetOrSource().c_str());
    TextString library;
    // 5429 is included so that a repeated report of the same picture finds the library's name
    // again.
    if (message == 5408 || message == 5419 || message == 5429) {
        const std::string& path = side == 1 ? entry.SourceOrTarget() : entry.TargetOrSource();
        if (const MissingConverter* missing = MissingFor(TextString(ExtensionOf(path).c_str()))) {
            // The facts were copied earlier, so their message has to be changed along with the
            // record's.
            message = 5429;
            (side == 1 ? facts.importMessage : facts.exportMessage) = 5429;
            library = missing->converter;
        }
    }
    const ConversionErrorReport report(facts, static_cast<std::uint32_t>(side), importTypes_.get(), exportTypes_.get(), library);
    // The report is a local object passed by reference, so the hook must not keep it. Without a
    // hook nothing is shown, but the message is still returned.
    if (failureHook_) failureHook_(message, report);
    return message;
}

// For failures with no picture record: the message goes through unchanged, and the arguments are
// told whether there is a type text at all.
std::uint16_t GraphicsService::ReportLibraryFailure(std::uint16_t message, const TextString& library, const TextString& typeText)
{
    const LibraryFailureArguments arguments(typeText, !typeText.IsEmpty(), importTypes_.get(), exportTypes_.get());
    (void)library;
    if (failureHook_) failureHook_(message, arguments);
    return message;
}
