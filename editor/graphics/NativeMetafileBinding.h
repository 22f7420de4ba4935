// The built-in metafile binding: reads Windows metafiles (plain or with the
// placeable header) and enhanced metafiles from files without any outside
// library, writes them back, and turns clipboard metafile pictures into
// picture values and back. Always available.
#pragma once

#include <cstdint>
#include <string>

#include "GraphicsService.h"
#include "PicturePlacement.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/metafile/Metafile.h"

// Messages of a failed import.
constexpr int kMetafileUnreadable = 5401;
constexpr int kMetafileUnavailable = 5402;

// The picture values a metafile brings: origin and extent in its units,
// the units per inch and the anisotropic mapping.
struct MetafilePicture {
    lwp::Metafile metafile;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t extentX = 0;
    std::int32_t extentY = 0;
    std::int32_t unitsX = 2540;
    std::int32_t unitsY = 2540;
    std::int32_t mapMode = PicturePlacement::kAnisotropic;
    // The placement the conversions take for this picture.
    PicturePlacement Placement() const;
};

// Reads a metafile file; 0 on success, else the message: 5402 when the file
// cannot be opened, 5401 when it is not a metafile or its bits are not
// whole. A plain Windows metafile is measured by playing it (the device
// gives the resolution).
int ImportMetafileFile(const std::string& path, lwp::DeviceContext& dc, MetafilePicture& out);

// Writes the placeable header (box, units per inch, checksum) and the
// Windows metafile's bits with their type word set to disk; through a
// temporary file beside the target. False when nothing was written.
bool WritePlaceableMetafile(const std::string& target, const lwp::Metafile& metafile, const lwp::LRect& box, std::int32_t unitsPerInch);

// Exports the picture: an ".emf" target gets the enhanced form, any other
// the Windows form with the placeable header. True when the target was
// written.
bool ExportMetafileFile(const std::string& target, const MetafilePicture& picture, lwp::DeviceContext& dc);

// An extension as the bindings compare it: lower case, without its dot.
std::string ExtensionKey(const std::string& extension);

// "wmf" always; "emf" except on systems 1016 and 1017.
bool NativeSupportsExtension(const std::string& extension, int systemCode);
// 1 for "wmf", 2 for anything else.
int NativePictureKindForExtension(const std::string& extension);

// Units per inch of a clipboard metafile picture's mapping mode.
std::int32_t UnitsPerInchForMapMode(std::int32_t mapMode);
// A clipboard metafile picture (mapping mode, extents, Windows metafile
// bits) as picture values; false when the bits are not a metafile.
bool PictureFromMetafilePict(std::int32_t mapMode, std::int32_t xExt, std::int32_t yExt, const std::uint8_t* bits, std::size_t size,
                             MetafilePicture& out);
// The clipboard's extents of a picture: hundredths of a millimetre.
void MetafilePictExtents(const MetafilePicture& picture, std::int32_t& xExt, std::int32_t& yExt);
// A picture from an enhanced metafile in memory: its frame as extent at
// 2540 units per inch, converted into a Windows metafile.
bool PictureFromEnhancedMetafile(const lwp::Metafile& enhanced, lwp::DeviceContext& dc, MetafilePicture& out);

class NativeMetafileBinding : public ImageLibraryBinding {
public:
    static constexpr const char* kKindName = "Native";
    NativeMetafileBinding(int direction, const FileType& entry, GraphicsService* service);
    bool Load(lwp::DeviceContext*) override
    {
        loaded_ = true;
        return true;
    }
    bool Unload() override { return true; }
    // Reads the source (else target) file into the record's metafile with
    // its geometry; 5402 or 5401 as the import message on failure.
    bool ImportFile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    // Writes the record's metafile to the target: ".emf" enhanced, else
    // the Windows form with the placeable header.
    bool ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    // The metafile at hand, else the file imported.
    bool RealizeMetafile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool EnsureImported(GraphicEntry& entry, lwp::DeviceContext*) override;
    int PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    // The record's Windows metafile behind a placeable header: box = origin
    // and extent, the picture's vertical units per inch.
    bool WritePlaceableMetafile(const std::string& target, PictureRecord& picture) override;
    bool SupportsExtension(const std::string& extension, int option) const override { return NativeSupportsExtension(extension, option); }
    int PictureKindForExtension(const std::string& extension) const override { return NativePictureKindForExtension(extension); }
    int ExportSourceForms() const override { return kExportSourceForms; }
    int ImportedForms() const override { return kImportedForms; }
    // Every ".wmf" export carries the placeable header.
    bool WritesPlaceable() const { return writePlaceable_ != 0; }
    static constexpr int kExportSourceForms = 6;
    static constexpr int kImportedForms = 38;

private:
    std::uint8_t writePlaceable_ = 1;
};

// Registers the binding's maker for its kind.
void RegisterNativeMetafileBinding();
