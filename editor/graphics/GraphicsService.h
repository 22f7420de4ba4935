// GraphicsService: the one object through which the editor gets pictures
// for the graphics of its documents. The image libraries that read and
// write the files are bound at run time through ImageLibraryBinding; which
// library handles a type is configured in the graphic file-type lists
// (sections 1004 and 1006 import, 1011 export: class letter "G"), not in
// code.
//
// A type whose converter is not there is not listed; its converter's name is
// kept (MissingConverters) so that a failure can name what is missing. The
// graphic entries, the picture cache and the conversions come with the
// document graphics; this holds what start-up and exit set up and free.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "PictureMemoryCache.h"
#include "ImageLibraryBinding.h"
#include "TextString.h"

class ConversionArgumentSource;
class FileType;
struct PictureCrop;
namespace lwp {
class DeviceContext;
struct DecodedPicture;
struct LRect;
}
class FileTypeList;
class GraphicsService;
class IniDbase;

// The kind of a type entry for making its binding: field 4 compared on the
// kind name's length (a prefix), "Native" only with field 2 "WMFInternal".
std::int32_t LibraryKindForEntry(const FileType& entry);
// The kind of an existing entry: field 4 compared in full.
std::int32_t LibraryKindOf(const FileType& entry);

// Makes the binding of a kind; registered by the layer that has the
// library. A kind with no maker registered gets no binding.
using ImageBindingMaker =
    std::function<std::unique_ptr<ImageLibraryBinding>(int direction, const FileType& entry, GraphicsService*)>;
void RegisterImageBinding(std::int32_t kind, ImageBindingMaker maker);
// The availability test of a kind whose library is not a file in the
// program folder (the EPS converter, the libraries built into the
// program); without one such types are listed only when the file named in
// field 2 is there.
void RegisterImageAvailability(std::int32_t kind, std::function<bool(const FileType&)> available);

struct MissingConverter {
    TextString converter;  // field 2
    TextString extension;  // field 5
};

class GraphicsService {
public:
    // folders: the program folder and the installation folder, where the
    // converter libraries are looked for.
    GraphicsService(IniDbase* settings, const std::string& programFolder, const std::string& installationFolder);
    ~GraphicsService();
    GraphicsService(const GraphicsService&) = delete;
    GraphicsService& operator=(const GraphicsService&) = delete;

    // Releases the pictures kept for the clipboard (on its destruction),
    // clears the redraw mark and, when the release mark is set, drops every
    // picture's drawing (context 4) references.
    void ReleaseAll();

    // ---- Pictures ----
    // A picture is a file image and a temporary image (each a path and a
    // property word: X 0x1, N 0x2, P 0x4, E 0x8, U 0x10, M 0x40, D 0x80,
    // R 0x100), referenced per use context 0-6. A picture no context
    // references is freed. Ids with bit 0x8000 are special and have no
    // images; 0 is no picture.
    static constexpr int kContexts = 7;
    static constexpr std::uint32_t kSpecialPicture = 0x8000;
    // The picture of these two images (found, or made when none has both),
    // referenced for the context (below 7); 0 when both paths are empty.
    std::uint32_t CreatePicture(const FileSpec& tempPath, std::uint32_t tempWord, const FileSpec& filePath,
                                std::uint32_t fileWord, int context);
    // One more reference for the context (for context 4 only while the
    // redraw mark is set, which then also sets the release mark); the id,
    // or 0 when it names no picture.
    std::uint32_t AddReference(std::uint32_t id, int context);
    // Drops the context's references (all of them with all, else one);
    // with onlyReferenced nothing happens when the context holds none.
    void ReleasePicture(std::uint32_t id, int context, bool onlyReferenced = false, bool all = false);
    // The current images; false when the id names no picture.
    bool GetPictureFiles(std::uint32_t id, FileSpec* filePath, std::uint32_t* fileWord, FileSpec* tempPath,
                         std::uint32_t* tempWord) const;
    // 0x1 when the picture has a file image, 0x2 a temporary image; the
    // words of the images it has.
    int GetImageWords(std::uint32_t id, std::uint32_t* fileWord, std::uint32_t* tempWord) const;
    // which 0: the temporary image's word, else the file image's.
    std::uint32_t GetImageWord(std::uint32_t id, int which) const;
    // The image (which as for GetImageWord) is used by this context alone:
    // no other context references the picture and no other picture has an
    // image of the same path.
    bool IsImageUnshared(std::uint32_t id, int which, int context) const;
    // which: 0x1 the file image, 0x2 the temporary image.
    void ChangeImageProperties(std::uint32_t id, std::uint32_t set, std::uint32_t clear, int which);
    void AddFileImageBits(std::uint32_t id, std::uint32_t bits) { ChangeImageProperties(id, bits, 0, 0x1); }
    void AddTempImageBits(std::uint32_t id, std::uint32_t bits) { ChangeImageProperties(id, bits, 0, 0x2); }
    // The file image (else the temporary image) is linked (property word
    // 0x10) or carries the changed mark 0x1000.
    bool IsPictureChanged(std::uint32_t id) const;
    // The references the context holds on the picture; 0 for no picture.
    int ReferenceCount(std::uint32_t id, int context) const;
    std::size_t PictureCount() const { return pictures_.size(); }
    // The drawing references of context 4 are counted only while the
    // redraw mark is set (context word 32772).
    void SetRedrawMark() { redrawMark_ = true; }
    // Clears the redraw mark and turns a set referenced mark into the
    // release mark.
    void AdvanceRedrawMarks();
    // True when the service can open the named graphics file.
    static bool FileUsable(const FileSpec& path);
    // The picture's pixels and natural size, read from its temporary image
    // (else its file image) on first use and kept while the file is
    // unchanged; null when the id names no picture. A file that cannot be
    // read gives a record with its error and no pixels.
    const lwp::DecodedPicture* Decoded(std::uint32_t id);
    // Status of a name for a new file: 0 in use, 1 free, 2 its folder is
    // missing, 3 not usable there (a URL, no folder), 4 no write access.
    static int CheckFileName(const FileSpec& path);
    // A new stem for a temporary file: six base-36 digits of the time and
    // two of a counter.
    TextString NewTempStem();
    // The picture's file image (which 1) or temporary image (else) takes
    // the path; the image's file is copied there when it exists elsewhere
    // (the original stays where it was). False when the copy failed.
    bool SetPictureFile(std::uint32_t id, const FileSpec& path, int which);
    // How many pictures have their pixels in memory or a failed read
    // remembered.
    std::size_t DecodedCount() const;

    // ---- Drawing and the clipboard ----
    // The picture scaled onto dest (logical units of dc), drawn only inside
    // clip; false when it has no pixels.
    bool DrawGraphic(std::uint32_t id, lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest);
    // Puts the picture on the system clipboard as an image; false when it
    // cannot be read.
    bool CopyGraphicToClipboard(std::uint32_t id);
    // A new picture of the image on the clipboard (referenced once by
    // context 0), its pixels written to a new PNG file in folder (the
    // temporary folder when empty); 0, after alert 5176, when the
    // clipboard offers no picture that can be read.
    std::uint32_t PasteFromClipboard(const FileSpec& folder = FileSpec());
    // The clipboard's image written to a new PNG file in folder (the
    // temporary folder when empty): its path, or empty after alert 5176
    // when the clipboard offers no picture that can be read (or empty when
    // the file cannot be written; nothing half-written is left).
    static std::string SaveClipboardPicture(const FileSpec& folder = FileSpec());
    PictureMemoryCache& Cache() { return *cache_; }
    // Converts a length pair between units (1 inch, 2 cm, 3 mm, 4 a hundred
    // mm, 5 thousandths of an inch, 7 points, 8 thousandths of a point, any
    // other the drawing layer's logical units) through millimetres, with
    // the dialogs' rounded factors; equal units change nothing.
    static void ConvertLength(int from, int to, double& x, double& y);

    FileTypeList* ImportTypes() const { return importTypes_.get(); }
    FileTypeList* ExportTypes() const { return exportTypes_.get(); }
    const std::vector<std::unique_ptr<ImageLibraryBinding>>& Bindings() const { return bindings_; }
    const std::vector<MissingConverter>& MissingConverters() const { return missing_; }
    // The first binding of the entry's kind and library; null when none.
    ImageLibraryBinding* BindingFor(const FileType& entry, std::int32_t& kind) const;
    // The converter missing for an extension; null when none was recorded.
    const MissingConverter* MissingFor(const TextString& extension) const;

    // ---- Converters ----
    // side bits 2 or 8: the export list, else the import list. Sets the
    // record's binding of that side for the extension's type; false (with
    // message 5408) when no type has the extension.
    bool SelectConverter(PictureRecord& picture, const std::string& extension, int side);
    // Bit 1 the source file's extension for import, bit 2 the target's for
    // export; makes the record when missing.
    bool SelectConverters(GraphicEntry& entry, int sides);
    // Loads the side's binding (1 import, 2 export), selecting it first
    // when missing; message 5419 when it cannot be loaded.
    bool LoadConverter(GraphicEntry& entry, int side, lwp::DeviceContext* context);
    // Reports the side's failure (1 import, 2 export) through the failure
    // hook as alert 5041; answers the message id reported.
    std::uint16_t ReportFailure(int side, GraphicEntry& entry);
    std::uint16_t ReportLibraryFailure(std::uint16_t message, const TextString& library, const TextString& typeText);
    // Shows a failure: the message id and the arguments of its text.
    using FailureHook = std::function<void(std::uint16_t message, const ConversionArgumentSource& arguments)>;
    void SetFailureHook(FailureHook hook) { failureHook_ = std::move(hook); }
    IniDbase* Settings() const { return settings_; }
    const std::string& ProgramFolder() const { return programFolder_; }

    // ---- Export conversion and type lists ----
    // Writes the entry's picture into the target through the export
    // binding of the target's extension, cropped when asked. Without a
    // device context only the files are set. The entry may be replaced (an
    // intermediate file's graphic).
    bool ExportGraphicWithDC(GraphicEntry& entry, lwp::DeviceContext* dc, int useKind, const std::string& target,
                             const PictureCrop* crop);
    // The entry whose picture the binding can take (the same one, with its
    // forms derived, or an intermediate file's graphic); false when none.
    bool PrepareExportSource(GraphicEntry& entry, ImageLibraryBinding& binding, lwp::DeviceContext* dc,
                             int useKind, const PictureCrop* crop);
    // The pass (1 the record's forms, 2 the library's) that cropped into a
    // wanted form, 0 when none did.
    int RealizeWithCrop(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop);
    bool DeriveForm(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop);
    // Form conversions; each needs its source form and a device context.
    bool MetafileFromBitmap(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool WindowsMetafileFromEnhanced(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace,
                                     const PictureCrop* crop);
    bool BitmapFromEnhanced(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool BitmapFromMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool CropBitmapForm(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool CropWindowsMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool CropEnhancedMetafile(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    // Adds every export type whose binding supports its extension; false
    // without an export list.
    bool AddExportTypes(FileTypeList& list, int option);
    bool AddImportTypes(FileTypeList& list);
    bool AddBitmapImportTypes(FileTypeList& list);
    bool AddMetafileImportTypes(FileTypeList& list);
    int PictureKindForExport(const std::string& extension);
    bool ExportOptionsFor(const std::string& path, int& flag);
    // 5245 for EPS, else 5246.
    static std::uint16_t ExportMessageForExtension(const std::string& extension);
    // Field 1 (the description) of the type with the extension; side 1 or
    // 4 import, 2 export.
    TextString TypeDescription(const std::string& extension, int side) const;
    // The binding of the type with the extension on a side, null when none.
    ImageLibraryBinding* BindingForExtension(const std::string& extension, int side) const;

    std::int32_t CacheLimitKB() const { return cacheLimitKB_; }
    std::uint16_t SweepThreshold() const { return sweepThreshold_; }
    const TextString& DefaultFrameFlags() const { return defaultFrameFlags_; }
    std::uint16_t Flags() const { return flags_; }

private:
    bool TypeHasConverter(const FileType& entry);
    void LoadTypeLists();
    bool CreateBindings();

    IniDbase* settings_;
    std::string programFolder_;
    std::string installationFolder_;
    std::int32_t cacheLimitKB_ = 1000;
    std::uint16_t sweepThreshold_ = 0;
    TextString defaultFrameFlags_;
    std::uint16_t flags_ = 0;
    std::int32_t lastSweep_ = 0;
    std::unique_ptr<FileTypeList> importTypes_;
    std::unique_ptr<FileTypeList> exportTypes_;
    std::vector<std::unique_ptr<ImageLibraryBinding>> bindings_;
    std::vector<MissingConverter> missing_;
    FailureHook failureHook_;

    struct Image {
        FileSpec path;
        std::uint32_t word = 0;
    };
    struct Picture {
        Image file;
        Image temp;
        int references[kContexts] = {};
        // The forms in memory (owned with the cache), and the stamp of the
        // file they were read from: a changed file is read again.
        PictureObjects objects;
        std::int64_t stamp = 0;
        std::shared_ptr<lwp::DecodedPicture> failure;
    };
    Picture* Find(std::uint32_t id);
    const Picture* Find(std::uint32_t id) const;
    // The key of a pair of images in byImages_.
    static std::string ImagesKey(const FileSpec& filePath, const FileSpec& tempPath);
    std::map<std::uint32_t, Picture> pictures_;
    std::map<std::string, std::uint32_t> byImages_;
    std::uint32_t nextPicture_ = 1;
    // After the pictures: it clears their forms as it lets them go.
    std::unique_ptr<PictureMemoryCache> cache_;
    std::uint32_t tempCounter_ = 0;
    bool redrawMark_ = false;
    bool releaseMark_ = false;
};
