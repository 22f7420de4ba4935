// The converters of the graphics service. Every library that reads or
// writes picture files is reached through one ImageLibraryBinding; the
// service makes one per library named in its type lists and calls its
// operations on a GraphicEntry, whose PictureRecord holds the forms the
// picture has (metafile, bitmap, DIB, the library's own image) and the
// message ids of the last import and export failure.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DibImage.h"
#include "TextString.h"

class FileType;
struct GraphicFile;
class GraphicsService;
class ImageLibraryBinding;
namespace lwp {
class DeviceContext;
}

// Library kind codes, from the kind name in field 4 of a type entry.
enum ImageLibraryKind : std::int32_t {
    kLibraryNone = 0,
    kLibraryImageStream = 2,
    kLibraryImageman = 3,
    kLibraryAccuSoft = 4,
    kLibraryLeadTools = 5,
    kLibraryPdfXChange = 7,
    kLibraryWmf2Eps = 8,
    kLibraryNative = 9,
};

// Picture kinds and form bits.
enum PictureKindCode : int { kPictureNoKind = 0, kPictureWmf = 1, kPictureEmf = 2, kPictureBitmap = 3, kPictureDib = 4 };
enum PictureForm : int {
    kFormMetafile = 2,
    kFormEnhanced = 4,
    kFormBitmap = 8,
    kFormDib = 16,
    kFormFile = 32,
};

// A library's own image, reference counted. Concrete bindings derive from
// it to carry their handle.
class LibraryImage {
public:
    virtual ~LibraryImage() = default;
    virtual std::int32_t Kind() const = 0;
    // False when the count was already below 1.
    virtual bool Release()
    {
        if (refCount_ < 1) return false;
        --refCount_;
        return true;
    }
    virtual int AddRef() { return ++refCount_; }
    int RefCount() const { return refCount_; }
    std::int32_t extra = 0;

private:
    int refCount_ = 0;
};

// The picture of a graphic: its forms and its conversion messages.
struct PictureRecord {
    std::int32_t importKind = 0;
    std::int32_t exportKind = 0;
    ImageLibraryBinding* importBinding = nullptr;
    ImageLibraryBinding* exportBinding = nullptr;
    std::uint32_t mapMode = 0;
    std::int32_t originX = 0, originY = 0;
    std::int32_t extentX = 0, extentY = 0;
    std::int32_t unitsX = 0, unitsY = 0;
    // The metafile's bytes (a Windows or enhanced metafile file image).
    std::vector<std::uint8_t> metafile;
    int metafileKind = kPictureNoKind;  // kPictureWmf or kPictureEmf
    QImage bitmap;
    LogicalPalette palette;
    std::vector<std::uint8_t> dib;  // packed DIB
    LibraryImage* importImage = nullptr;
    LibraryImage* exportImage = nullptr;
    std::uint16_t importMessage = 0;
    std::uint16_t exportMessage = 0;
    std::int32_t importDetail = 0;
    std::int32_t exportDetail = 0;

    bool HasMetafile() const { return !metafile.empty(); }
    bool HasBitmap() const { return !bitmap.isNull(); }
    bool HasDib() const { return !dib.empty(); }
    // The forms at hand (without the file).
    int AvailableForms() const;
    // Drops the metafile, bitmap, palette and DIB.
    void DropForms();
};

// One graphic as the converters see it: its files and its picture.
struct GraphicEntry {
    std::int32_t handle = 0;
    std::uint32_t stateFlags = 0;
    std::unique_ptr<PictureRecord> picture;
    std::string sourcePath;  // native paths; empty when none
    std::string targetPath;
    std::uint32_t sourceFlags = 0;
    std::uint32_t targetFlags = 0;
    // Uses per use kind 0-6 (the service's table); a negative count is left
    // out of the total and blocks decrements.
    static constexpr int kKinds = 7;
    std::int16_t useCounts[kKinds] = {};
    // The service's shared file records; the paths above follow them.
    GraphicFile* sourceFile = nullptr;
    GraphicFile* targetFile = nullptr;
    TextString fileName;  // the target's (else the source's) file name

    GraphicEntry();
    ~GraphicEntry();
    GraphicEntry(GraphicEntry&&) noexcept;
    GraphicEntry& operator=(GraphicEntry&&) noexcept;
    PictureRecord& Picture();
    // The source file, else the target file; empty when neither.
    const std::string& SourceOrTarget() const { return sourcePath.empty() ? targetPath : sourcePath; }
    const std::string& TargetOrSource() const { return targetPath.empty() ? sourcePath : targetPath; }
    // The sum of the non-negative use counts.
    int TotalUse() const;
    // Sets bits, clears others; the old state.
    std::uint32_t SetFlags(std::uint32_t set, std::uint32_t clear);
    // Releases the library images through their bindings.
    void ReleaseImages();
};

// A library status code turned into a message id.
std::uint16_t MapConverterCode(std::int32_t code);

// The base of the bindings. The operations keep the base behaviour unless
// a binding overrides them.
class ImageLibraryBinding {
public:
    ImageLibraryBinding(std::int32_t kind, int direction, const FileType& entry, GraphicsService* service);
    virtual ~ImageLibraryBinding();
    ImageLibraryBinding(const ImageLibraryBinding&) = delete;
    ImageLibraryBinding& operator=(const ImageLibraryBinding&) = delete;

    std::int32_t Kind() const { return kind_; }
    int Direction() const { return direction_; }
    int EntryId() const { return entryId_; }
    const TextString& LibraryName() const { return libraryName_; }
    int ImageCount() const { return imageCount_; }
    GraphicsService* Service() const { return service_; }

    virtual bool Load(lwp::DeviceContext* context);
    virtual bool OwnsImage(const LibraryImage* image) const;
    virtual bool IsSameLibrary(const ImageLibraryBinding* other) const;
    virtual bool Unload();
    virtual bool FreeImageData(LibraryImage* image);
    // Drops one reference; the image is freed (and deleted) with its last.
    virtual bool ReleaseImage(LibraryImage* image);
    virtual int DecrementImageCount() { return --imageCount_; }
    virtual int IncrementImageCount() { return ++imageCount_; }
    // A message id, 0 when drawn.
    virtual std::uint16_t DrawImage(LibraryImage* image, lwp::DeviceContext* dc, const QRect& target);
    virtual bool PasteFromClipboard(GraphicEntry& entry, int format, lwp::DeviceContext* dc);
    // kind 3: a bitmap (data is a QImage), 4: a packed DIB (data is bytes).
    virtual bool ImportFromMemory(GraphicEntry& entry, const void* data, std::size_t size, int kind, lwp::DeviceContext* dc, int option);
    virtual bool RealizeBitmap(GraphicEntry& entry, lwp::DeviceContext* dc);
    virtual bool RealizeMetafile(GraphicEntry& entry, lwp::DeviceContext* dc);
    virtual int PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc) = 0;
    virtual bool CopyToClipboard(PictureRecord& picture, int format, lwp::DeviceContext* dc, int option);
    virtual bool ImportFile(GraphicEntry& entry, lwp::DeviceContext* dc);
    virtual int AddRefImage(LibraryImage* image);
    virtual bool ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc);
    // The extent and units per inch of the record's bitmap at the device's
    // resolution (96 without a device).
    virtual bool MeasureFromDC(PictureRecord& picture, lwp::DeviceContext* dc, int* width, int* height);
    virtual bool EnsureImported(GraphicEntry& entry, lwp::DeviceContext* dc);
    virtual bool UnloadAfterUse() { return false; }
    virtual bool SupportsExtension(const std::string& extension, int option) const;
    virtual int PictureKindForExtension(const std::string& extension) const;
    virtual bool ExportOptions(const std::string& extension, int& flag) const;
    virtual bool WritePlaceableMetafile(const std::string& target, PictureRecord& picture);
    virtual int ExportSourceForms() const { return 0; }
    virtual int ImportedForms() const { return 0; }
    virtual std::string SourceExtensions() const { return {}; }
    virtual bool IsLoaded() const { return loaded_; }

protected:
    // Takes a new image with one reference (null for null).
    LibraryImage* Adopt(std::unique_ptr<LibraryImage> image);
    // Replaces the record's import (or export) image, releasing the old.
    void SetImportImage(PictureRecord& picture, LibraryImage* image);
    void SetExportImage(PictureRecord& picture, LibraryImage* image);

    std::int32_t kind_;
    int direction_;
    int entryId_;
    TextString libraryName_;
    bool loaded_ = false;  // stands for the loaded module
    int imageCount_ = 0;
    GraphicsService* service_;
};

// Extension compare: without the dot, any case.
bool SameExtension(const std::string& extension, const char* wanted);
std::string ExtensionOf(const std::string& path);  // with its dot
