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
#include <memory>
#include <string>
#include <vector>

#include "TextString.h"

class FileType;
class FileTypeList;
class GraphicsService;
class IniDbase;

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
// The kind of a type entry for making its binding: field 4 compared on the
// kind name's length (a prefix), "Native" only with field 2 "WMFInternal".
std::int32_t LibraryKindForEntry(const FileType& entry);
// The kind of an existing entry: field 4 compared in full.
std::int32_t LibraryKindOf(const FileType& entry);

// The base of the image library bindings.
class ImageLibraryBinding {
public:
    ImageLibraryBinding(std::int32_t kind, int direction, const FileType& entry, GraphicsService* service);
    virtual ~ImageLibraryBinding();

    std::int32_t Kind() const { return kind_; }
    int Direction() const { return direction_; }
    int EntryId() const { return entryId_; }
    const TextString& LibraryName() const { return libraryName_; }
    int ImageCount() const { return imageCount_; }
    // Loads the library; false when it cannot be bound.
    virtual bool Load() = 0;
    virtual void Unload() = 0;

protected:
    std::int32_t kind_;
    int direction_;
    int entryId_;
    TextString libraryName_;
    int imageCount_ = 0;
    GraphicsService* service_;
};

// Makes the binding of a kind; registered by the layer that has the
// library. A kind with no maker registered gets no binding.
using ImageBindingMaker =
    std::function<std::unique_ptr<ImageLibraryBinding>(int direction, const FileType& entry, GraphicsService*)>;
void RegisterImageBinding(std::int32_t kind, ImageBindingMaker maker);
// The availability test of a kind that is not a library file (the EPS
// converter); without one such types are not listed.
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

    // Releases the pictures kept for the clipboard (on its destruction).
    void ReleaseAll();

    FileTypeList* ImportTypes() const { return importTypes_.get(); }
    FileTypeList* ExportTypes() const { return exportTypes_.get(); }
    const std::vector<std::unique_ptr<ImageLibraryBinding>>& Bindings() const { return bindings_; }
    const std::vector<MissingConverter>& MissingConverters() const { return missing_; }
    // The first binding of the entry's kind and library; null when none.
    ImageLibraryBinding* BindingFor(const FileType& entry, std::int32_t& kind) const;
    // The converter missing for an extension; null when none was recorded.
    const MissingConverter* MissingFor(const TextString& extension) const;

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
};
