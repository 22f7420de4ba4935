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
#include "GraphicFileRecords.h"
#include "PictureMemoryCache.h"
#include "ImageLibraryBinding.h"
#include "TextString.h"

class ConversionArgumentSource;
class QImage;
class QPaintDevice;
class FileType;
struct PictureCrop;
namespace lwp {
class DeviceContext;
struct DecodedPicture;
struct LRect;
}  // namespace lwp
class FileTypeList;
class GraphicsService;
class IniDbase;
class ViewPictureView;
struct ViewPictureFrame;

// The kind of a type entry for making its binding: field 4 compared on the
// kind name's length (a prefix), "Native" only with field 2 "WMFInternal".
std::int32_t LibraryKindForEntry(const FileType& entry);
// The kind of an existing entry: field 4 compared in full.
std::int32_t LibraryKindOf(const FileType& entry);

// Makes the binding of a kind; registered by the layer that has the
// library. A kind with no maker registered gets no binding.
using ImageBindingMaker = std::function<std::unique_ptr<ImageLibraryBinding>(int direction, const FileType& entry, GraphicsService*)>;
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

    // ---- Pictures of the documents ----
    // The frames hold their pictures as graphic entries (below), with the
    // frame's use context 0-6 as the use kind. Ids with bit 0x8000 are
    // special and name no entry; 0 is none.
    static constexpr int kContexts = 7;
    static constexpr std::uint32_t kSpecialPicture = 0x8000;
    // The drawing uses of kind 4 are counted only while the redraw mark is
    // set (context word 32772).
    void SetRedrawMark() { redrawMark_ = true; }
    // Clears the redraw mark and turns a set referenced mark into the
    // release mark.
    void AdvanceRedrawMarks();
    // True when the service can open the named graphics file.
    static bool FileUsable(const FileSpec& path);
    // The file (which 1 the source, 2 the target) is used by this kind
    // alone: the entry has no use of another kind and no other entry names
    // the file.
    bool IsFileUnshared(std::int32_t handle, int which, int kind) const;
    // The flags of a file of the entry (which 1 the source, 2 the target);
    // 0 when it has none.
    std::uint32_t FileFlagsOf(std::int32_t handle, int which) const;
    // The entry's pixels and natural size, read from its target (else its
    // source) on first use and kept while the file is unchanged; null when
    // the handle names no entry with a file. A file that cannot be read
    // gives a record with its error and no pixels.
    const lwp::DecodedPicture* Decoded(std::int32_t handle);
    // How many entries have their pixels in memory or a failed read
    // remembered.
    std::size_t DecodedCount() const;
    // Status of a name for a new file: 0 in use, 1 free, 2 its folder is
    // missing, 3 not usable there (a URL, no folder), 4 no write access.
    static int CheckFileName(const FileSpec& path);
    // A new stem for a temporary file: six base-36 digits of the time and
    // two of a counter.
    TextString NewTempStem();

    // ---- Drawing and the clipboard ----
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
    // hook with the message that says what failed (the picture, the
    // converter, the file); answers the message id reported.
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
    bool ExportGraphicWithDC(GraphicEntry& entry, lwp::DeviceContext* dc, int useKind, const std::string& target, const PictureCrop* crop);
    // The entry whose picture the binding can take (the same one, with its
    // forms derived, or an intermediate file's graphic); false when none.
    bool PrepareExportSource(GraphicEntry& entry, ImageLibraryBinding& binding, lwp::DeviceContext* dc, int useKind,
                             const PictureCrop* crop);
    // The pass (1 the record's forms, 2 the library's) that cropped into a
    // wanted form, 0 when none did.
    int RealizeWithCrop(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop);
    bool DeriveForm(GraphicEntry& entry, int wanted, lwp::DeviceContext* dc, const PictureCrop* crop);
    // Form conversions; each needs its source form and a device context.
    bool MetafileFromBitmap(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
    bool WindowsMetafileFromEnhanced(GraphicEntry& entry, lwp::DeviceContext* dc, bool replace, const PictureCrop* crop);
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

    // ---- Graphic entries ----
    // The graphics by 16-bit handle (1-based, 0 none): a target and a
    // source file record shared through the file table, uses per use kind
    // 0-6 (each use also counted on both file records), state flags and a
    // picture record made on first need. An entry lives while its total
    // use is above 0. Handles that name no entry change nothing.
    // The entry of these files (shared when every file already has uses
    // and an entry has exactly these two records, else new) with one use
    // of the kind; 0 when both paths are empty.
    std::int32_t AcquireGraphic(const FileSpec& target, std::uint32_t targetFlags, const FileSpec& source, std::uint32_t sourceFlags,
                                int kind);
    // One use more (kind 4 only while clipboard use is pending); the handle,
    // 0 when it names no entry.
    std::int32_t AddUse(std::int32_t handle, int kind);
    // A new entry sharing the files, the picture's settings and its forms
    // (not the library images), with one use of the kind; 0 when none.
    std::int32_t CloneForUse(std::int32_t handle, int kind);
    // Drops one use (all with all) of the kind; the entry goes with its
    // last use and idle file records are swept after enough releases.
    bool ReleaseGraphic(std::int32_t handle, int kind, bool onlyIfUsed = false, bool all = false);
    // The clipboard's kind-4 uses are kept until the next ReleaseAll.
    void CommitClipboardUses() { AdvanceRedrawMarks(); }
    // Forgets the source file, taking the entry's counts off it.
    bool DropSourceFile(std::int32_t handle, int kind, bool onlyIfUsed);
    // New state = (old | set) & ~clear; the old state, 0 for no entry.
    std::uint32_t SetEntryFlags(std::int32_t handle, std::uint32_t set, std::uint32_t clear);
    // which 1 the source, 2 the target, 3 both. Clearing 0x4 is refused
    // while the file has uses of kinds 2 or 3 or keep bit 0x2 or 0x8; the
    // old flags of the last file changed, 0 when none.
    std::uint32_t SetFileFlags(std::int32_t handle, std::uint32_t set, std::uint32_t clear, int which);
    // 1 from the source file, 2 from the target when there is no source, 0
    // none (GetTargetPath the other way round).
    int GetSourcePath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const;
    int GetTargetPath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const;
    // The source file's read path (its local copy when it has one), 1;
    // without source the target's, 2; else 0.
    int GetSourceReadPath(std::int32_t handle, FileSpec& path, std::uint32_t* flags) const;
    // Both files (a missing one gives flags 0); localCopy is set, never
    // cleared, when either has a local copy.
    bool GetFilePaths(std::int32_t handle, FileSpec& source, std::uint32_t& sourceFlags, FileSpec& target, std::uint32_t& targetFlags,
                      bool& localCopy) const;
    // Bit 1 with a source file, bit 2 with a target.
    int GetFileFlagsPair(std::int32_t handle, std::uint32_t* sourceFlags, std::uint32_t* targetFlags) const;
    // The extension (with its dot) of the target (else source) file;
    // without files the form's: ".wmf", ".bmp", ".dib", ".bmp" for a raster
    // library's image, empty (true) for another library's image. False
    // without a picture record or any of these.
    bool GetPictureExtension(std::int32_t handle, TextString& extension) const;
    bool HasTargetFile(std::int32_t handle) const;
    // The source (else target) file has a local copy or is remote.
    bool IsLocalCopyOrRemote(std::int32_t handle) const;
    // The disk time of the target (else source) file; false without files.
    bool GetModTime(std::int32_t handle, std::int32_t& time);
    void SetSourceFileFlags(std::int32_t handle, std::uint32_t bits);
    void SetTargetFileFlags(std::int32_t handle, std::uint32_t bits);
    // Refreshes the target file (unless sourceOnly or there is none), else
    // the source; its flags, 0 without files.
    std::uint32_t RefreshFileFlags(std::int32_t handle, bool sourceOnly);
    // False when the entry's total use exceeds 1; true when the side has no
    // file, or its file is used by this kind alone, at most once, and has
    // neither 0x8 nor 0x10.
    bool CanReplaceFile(std::int32_t handle, bool sourceSide, int kind) const;
    // The state flags with the availability bits: 0x800 (0xA00 when the
    // target changed on disk) for the target, else 0x400 (0x600) for the
    // source.
    std::uint32_t RefreshFileState(std::int32_t handle);
    // Reconciles the source and target of a graphic for the kind: a
    // distinct target that exists becomes the one file kept (moved or
    // copied over the source as the keep bits allow); the handle changes
    // when a clone or an entry of the same files takes the use. Remote
    // bits: 1 source, 2 target (URL, remote or local copy). Status: 1 in
    // the low word for a source, 2 in the high word for a target. Result:
    // bit 1 when the source exists and is not kept (0x2, 0x8), bit 2
    // likewise for the target.
    int CheckGraphicFiles(std::int32_t& handle, int kind, int* remote, int* status);
    // Points the entry's source (target) at the path, cloning the entry
    // when others use it; option copies the previous file instead of
    // moving it. False when the files cannot be changed.
    bool SetSourceFile(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option);
    bool SetTargetFile(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option);
    GraphicEntry* Entry(std::int32_t handle);
    const GraphicEntry* Entry(std::int32_t handle) const;
    std::size_t EntryCount() const;
    GraphicFileTable& Files() { return *files_; }
    // Removes idle file records; unless forced only 200 seconds after the
    // last sweep. The number removed.
    int SweepFiles(bool force);
    // Writes the graphic into the target (the entry form above does the
    // conversion): the target is set on the entry, or on a clone when the
    // entry may not replace it; the handle follows clones and intermediate
    // files, the uses moving with it.
    bool ExportGraphicWithDC(std::int32_t& handle, lwp::DeviceContext* dc, int useKind, const std::string& target, const PictureCrop* crop);
    // The same with a window (a view) or none: the worker gets a device
    // context of the window's client size and resolution for this call;
    // without a window only the files are set and nothing is written.
    bool ExportGraphic(std::int32_t& handle, const QPaintDevice* window, int useKind, const std::string& target, const PictureCrop* crop);
    // Reads the source (else the target) file through the import binding,
    // the file's flags or-ed with fileFlags; on a screen status message
    // 4096 shows meanwhile. A new failure is reported. The handle.
    std::int32_t ImportPicture(std::int32_t handle, std::uint32_t fileFlags, lwp::DeviceContext* dc, bool screen);
    // 0 for a handle with bit 0x8000 (not the service's) or an entry
    // without files; else ImportPicture.
    std::int32_t ImportPictureFor(std::int32_t handle, std::uint32_t fileFlags, lwp::DeviceContext* dc, bool screen);
    // The graphic scaled onto dest (logical units), drawn inside clip: its
    // bitmap, else its metafile (drawn through a bitmap of it, kept), else its
    // DIB, else the import library's own image; read first when there is
    // none or the source changed on disk. A file of a type no import list
    // names is drawn from its decoded pixels (Decoded) instead, without
    // any converter message. A paged device (print, PDF) that
    // gets a bitmap-only picture lets it go afterwards. False when nothing
    // was drawn.
    bool DrawGraphic(std::int32_t handle, lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest);
    // The view's client area in logical units and the logical units of one
    // centimetre at the view's zoom.
    struct DisplayArea {
        std::int32_t width = 0, height = 0;
        std::int32_t cmX = 0, cmY = 0;
    };
    // The display size in the view's logical units: a metafile or bitmap
    // picture (mapping modes 7, 8) from its extent and units, scaled into
    // 80 percent of the area with fit when larger; without a size a square
    // of a quarter of the smaller side (which then becomes its size).
    // Other modes: the extent. (0, 0) and false when there is no picture.
    // flags (may be null) gains 0x300 when there is one.
    bool GetDisplaySize(std::int32_t handle, lwp::DeviceContext* dc, const DisplayArea& area, std::uint32_t* flags, bool fit,
                        std::int32_t& width, std::int32_t& height);
    // A size in the area's units that is larger than the area, scaled to
    // fill 80 percent of its limiting side, its proportions kept; a size
    // that fits stays.
    static void FitIntoArea(const DisplayArea& area, std::int32_t& width, std::int32_t& height);
    // The size in document units (1152 per inch); (0, 0) without picture.
    bool GetNaturalSize(std::int32_t handle, lwp::DeviceContext* dc, const DisplayArea& area, std::int32_t& width, std::int32_t& height);
    // A new graphic (one use of kind 0) of a picture in memory: kind 1 a
    // Windows metafile, 2 an enhanced one, 3 a bitmap (a QImage), 4 a packed
    // DIB; 0 when it cannot be read (reported).
    std::int32_t ImportFromMemory(lwp::DeviceContext* dc, const void* data, std::size_t size, int kind, int option, bool screen);
    // A new graphic (one use of kind 0) of the image on the clipboard, as
    // a picture from memory; 0 after alert 5176 when the clipboard offers
    // no image that reads, or when it cannot be taken (reported).
    std::int32_t PasteFromClipboard(lwp::DeviceContext* dc, bool screen);
    // Puts the graphic on the clipboard through the export binding of its
    // form (metafile, else bitmap, else DIB); the crop is applied as
    // setting (721, 722) asks (bit 1 a crop, bit 2 a new size). True for a
    // handle that names no entry; false when there is no picture. With
    // keepOffered the forms already on the clipboard stay beside the
    // picture's (a selection copied as text and as its picture).
    bool CopyGraphicToClipboard(std::int32_t handle, lwp::DeviceContext* dc, const PictureCrop* crop, bool keepOffered = false);
    // The crop with its size in the picture's units.
    static PictureCrop CropInUnitsOf(const PictureRecord& picture, const PictureCrop& crop);
    // Writes the picture as a placeable metafile through the binding of
    // the export type whose converter is "WMFInternal"; false without one.
    bool WriteInternalMetafile(const std::string& target, PictureRecord& picture);
    // A new graphic (one use of kind 0; flags bit 1) holding the metafile
    // the view draws of a frame it computes (a plot): only while the view
    // can compute, else 0. The picture's extent is the frame's size in
    // hundredths of a millimetre (mapping 8, 2540 to the inch), the view's
    // magnification taken out; a finished metafile or a picture file the
    // view answers with takes the recording's place. Without flags bit 1
    // the view draws and nothing is kept (0).
    std::int32_t MakeViewPicture(ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key, int flags);
    // Draws the frame again into the graphic of the handle (a shared
    // graphic is cloned for the use kind first, so the handle may
    // change). When a picture came: target (when given, else the source
    // file) becomes the graphic's target, the source goes, and with flags
    // bit 1 the picture is written there. False when nothing was drawn.
    bool RefreshViewPicture(std::int32_t& handle, ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key, int flags,
                            int useKind, const FileSpec& target);
    // Shows a status message id while a converter works (0 clears it).
    using StatusHook = std::function<void(std::uint16_t message)>;
    void SetStatusHook(StatusHook hook) { statusHook_ = std::move(hook); }

    std::int32_t CacheLimitKB() const { return cacheLimitKB_; }
    std::uint16_t SweepThreshold() const { return sweepThreshold_; }
    const TextString& DefaultFrameFlags() const { return defaultFrameFlags_; }
    // The user setup's frame page changes these at once.
    void SetCacheLimitKB(std::int32_t limit);
    void SetSweepThreshold(std::uint16_t threshold) { sweepThreshold_ = threshold; }
    void SetDefaultFrameFlags(const TextString& letters) { defaultFrameFlags_ = letters; }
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

    // What Decoded read of an entry's file, and the stamp of the file it
    // was read from: a changed file is read again.
    struct DecodedState {
        PictureObjects objects;
        std::int64_t stamp = 0;
        std::shared_ptr<lwp::DecodedPicture> failure;
    };
    std::map<std::int32_t, DecodedState> decoded_;
    // Draws the decoded pixels (a screen keeps a copy stretched to the
    // size it shows them at); for files no import type lists.
    bool DrawDecoded(std::int32_t handle, lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest);
    // Draws source onto dest; on a screen through display, a copy stretched
    // once to the device size and reused while that size stays (true when
    // it was made anew); elsewhere drawWhole draws the whole picture.
    static bool DrawAtScreenSize(lwp::DeviceContext& dc, const lwp::LRect& clip, const lwp::LRect& dest, const QImage& source,
                                 lwp::RasterImage* display, const std::function<void()>& drawWhole);
    // After the decoded pixels: it clears their forms as it lets them go.
    std::unique_ptr<PictureMemoryCache> cache_;
    std::uint32_t tempCounter_ = 0;
    bool redrawMark_ = false;
    bool releaseMark_ = false;

    // The graphic entries: slot i holds handle i + 1.
    GraphicEntry* MakeEntry();
    void RemoveEntry(std::int32_t handle);
    // Sets a side's record, moving the entry's counts, and its path.
    void AttachSource(GraphicEntry& entry, GraphicFile* file);
    void AttachTarget(GraphicEntry& entry, GraphicFile* file);
    // Another entry (not except) with exactly these two records.
    GraphicEntry* FindEntryWithFiles(const GraphicFile* target, const GraphicFile* source, std::int32_t except);
    // The use of a kind moves from one entry to another; the handle of the
    // entry that now has it.
    std::int32_t MoveUse(std::int32_t from, std::int32_t to, int kind);
    bool CheckFiles(GraphicEntry& entry, int* status);
    bool SetFileOfSide(std::int32_t& handle, const FileSpec& path, std::uint32_t flags, int kind, bool option, bool targetSide);
    bool SetSourceFileTo(GraphicEntry& entry, GraphicFile* file, std::uint32_t flags, bool option);
    bool SetTargetFileTo(GraphicEntry& entry, GraphicFile* file, int kind, std::uint32_t flags, bool option);
    // Ends a paste or a picture from memory: the entry keeps the forms
    // (one use of kind 0), or goes when nothing was read.
    std::int32_t FinishMemoryImport(std::int32_t handle, bool made, std::uint16_t before);
    // Sets the record's view-picture mapping and extent, lets the view draw
    // into a metafile and puts what came into the entry; false when the
    // view drew nothing.
    bool DrawViewPicture(GraphicEntry& entry, ViewPictureView& view, const ViewPictureFrame& frame, std::uint32_t key, bool record);
    // The bitmap of an entry in the drawing layer's form, with the cache
    // key of the bitmap it was made from.
    struct DrawnRaster {
        std::int64_t key = 0;
        lwp::RasterImage raster;
        lwp::RasterImage display;  // stretched to the screen size it was last drawn at
    };
    std::map<std::int32_t, DrawnRaster> drawn_;
    std::vector<std::unique_ptr<GraphicEntry>> entries_;
    std::unique_ptr<GraphicFileTable> files_;
    std::uint16_t releasedFiles_ = 0;
    StatusHook statusHook_;
};
