// The "PDFXChange" kind: writes a graphic as a one-page PDF file of the
// picture's size, backed by Qt's PDF writer. Metafiles are drawn through
// the metafile layer's player when one is installed; bitmaps are placed as
// they are. Image compression and font embedding come from the settings.
#pragma once

#include <memory>
#include <string>

#include "ImageLibraryBinding.h"
#include "platform/imaging/PdfDocument.h"

class IniDbase;

class PdfDocumentImage : public LibraryImage {
public:
    explicit PdfDocumentImage(std::unique_ptr<lwp::PdfDocument> d) : document(std::move(d)) {}
    std::int32_t Kind() const override { return kLibraryPdfXChange; }
    std::unique_ptr<lwp::PdfDocument> document;
};

class PdfXChangeBinding : public ImageLibraryBinding {
public:
    static const char* const kKindName;  // "PDFXChange"
    // The base fonts named to the writer when embedding leaves them out.
    static const char* const kBaseFonts[18];

    PdfXChangeBinding(int direction, const FileType& entry, GraphicsService* service)
        : ImageLibraryBinding(kLibraryPdfXChange, direction, entry, service)
    {}

    bool Load(lwp::DeviceContext* context) override;
    bool Unload() override;
    bool FreeImageData(LibraryImage* image) override;
    std::uint16_t DrawImage(LibraryImage*, lwp::DeviceContext*, const QRect&) override { return 5401; }
    int PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool SupportsExtension(const std::string& extension, int) const override { return SameExtension(extension, "pdf"); }
    int PictureKindForExtension(const std::string& extension) const override
    {
        return SameExtension(extension, "pdf") ? kPictureEmf : kPictureNoKind;
    }
    bool ExportOptions(const std::string&, int&) const override { return true; }
    int ExportSourceForms() const override;
    int ImportedForms() const override { return kFormFile; }
    std::string SourceExtensions() const override { return "wmf|emf"; }

    // Settings: compression (807, 822), embedding (807, 823), export from
    // the source metafile file (1013, 1020).
    static int CompressionSetting(IniDbase* settings);
    static int EmbeddingSetting(IniDbase* settings);
    static bool FromMetafileFile(IniDbase* settings);
    // A library code's message: the table's, else 5966.
    static std::uint16_t ErrorMessage(std::uint32_t code);
    // Page size in points of a picture extent at its units per inch.
    static double PagePoints(std::int32_t extent, std::int32_t unitsPerInch);

    // The codes this writer reports.
    static constexpr std::uint32_t kWriteFailed = 0x820403E8;
    static constexpr std::uint32_t kNothingToPlace = 0x82042713;

private:
    IniDbase* Settings() const;
};
