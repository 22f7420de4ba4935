// The two raster converters: the "AccuSoft" kind, backed by Qt's image
// readers and writers (BMP, JPEG, GIF, PNG and packed DIB files), and the
// "LeadTools_Raster" kind, the general library backed by Magick++ (BMP,
// JPEG, PNG, PICT, TIFF, GIF), poppler (PDF pages) and Ghostscript (EPS).
// Both turn a file into the record's bitmap and write a bitmap into a file;
// every failure leaves the library's code as the detail beside its message.
#pragma once

#include <string>
#include <vector>

#include "ImageLibraryBinding.h"

// The library image of both: a decoded picture.
class HeldRaster : public LibraryImage {
public:
    HeldRaster(std::int32_t kind, QImage picture) : kind_(kind), image(std::move(picture)) {}
    std::int32_t Kind() const override { return kind_; }

private:
    std::int32_t kind_;

public:
    QImage image;
};

class RasterBinding : public ImageLibraryBinding {
public:
    using ImageLibraryBinding::ImageLibraryBinding;

    bool Load(lwp::DeviceContext* context) override;
    bool Unload() override;
    bool FreeImageData(LibraryImage* image) override;
    std::uint16_t DrawImage(LibraryImage* image, lwp::DeviceContext* dc, const QRect& target) override;
    bool PasteFromClipboard(GraphicEntry& entry, int format, lwp::DeviceContext* dc) override;
    bool ImportFromMemory(GraphicEntry& entry, const void* data, std::size_t size, int kind, lwp::DeviceContext* dc, int option) override;
    bool RealizeBitmap(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    int PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool CopyToClipboard(PictureRecord& picture, int format, lwp::DeviceContext* dc, int option) override;
    bool ImportFile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    bool EnsureImported(GraphicEntry& entry, lwp::DeviceContext* dc) override;
    int PictureKindForExtension(const std::string&) const override { return kPictureBitmap; }
    bool ExportOptions(const std::string& extension, int& flag) const override;
    int ExportSourceForms() const override { return kFormBitmap | kFormDib; }
    int ImportedForms() const override { return kFormBitmap | kFormDib | kFormFile; }

protected:
    // The library's reading and writing; answer a library code (0 success).
    virtual std::int32_t ReadFile(const std::string& path, QImage& out) = 0;
    virtual std::int32_t WriteFile(const QImage& image, const std::string& path, int bitsPerPixel) = 0;
    // A library code's message id.
    virtual std::uint16_t MessageFor(std::int32_t code) const = 0;
    // The library code of a refusal of the platform layer.
    virtual std::int32_t CodeFor(int imageFileError) const = 0;
    // Records a failed import: the message and detail as the kind keeps
    // them (the detail is the raw code).
    virtual void ImportFailed(PictureRecord& picture, std::int32_t code);
    LibraryImage* ImageFromBitmap(const QImage& bitmap);
    // Whether the picture's own bitmap has 8 or fewer bits per pixel.
    static int BitsOf(const QImage& image);
};

class AccuSoftBinding : public RasterBinding {
public:
    static const char* const kKindName;  // "AccuSoft"
    AccuSoftBinding(int direction, const FileType& entry, GraphicsService* service)
        : RasterBinding(kLibraryAccuSoft, direction, entry, service)
    {}

    bool SupportsExtension(const std::string& extension, int option) const override;
    // The message of a library code: the code's position in the error
    // table + 5800; 0 for a code not in it.
    static std::uint16_t ErrorMessage(std::int32_t code);

protected:
    std::int32_t ReadFile(const std::string& path, QImage& out) override;
    std::int32_t WriteFile(const QImage& image, const std::string& path, int bitsPerPixel) override;
    std::uint16_t MessageFor(std::int32_t code) const override { return ErrorMessage(code); }
    std::int32_t CodeFor(int imageFileError) const override;
};

class LeadToolsBinding : public RasterBinding {
public:
    static const char* const kKindName;  // "LeadTools_Raster"
    LeadToolsBinding(int direction, const FileType& entry, GraphicsService* service)
        : RasterBinding(kLibraryLeadTools, direction, entry, service)
    {}

    bool Load(lwp::DeviceContext* context) override;
    bool SupportsExtension(const std::string& extension, int option) const override;
    bool MeasureFromDC(PictureRecord& picture, lwp::DeviceContext* dc, int* width, int* height) override;
    // The save format of a target extension for a picture of the bits per
    // pixel; -1 when the library saves no such type.
    static int SaveFormat(const std::string& extension, int bitsPerPixel);
    static std::uint16_t ErrorMessage(std::int32_t code);
    // The filter codes to preload: for each extension of the two fixed
    // lists whose type (import list, else export list) is of this kind and
    // names a filter library "lfXXXnn...", the code XXX; the counts of the
    // first and of the second list.
    static std::string FilterList(const class FileTypeList* importTypes, const FileTypeList* exportTypes, int& firstCount,
                                  int& secondCount);

protected:
    std::int32_t ReadFile(const std::string& path, QImage& out) override;
    std::int32_t WriteFile(const QImage& image, const std::string& path, int bitsPerPixel) override;
    std::uint16_t MessageFor(std::int32_t code) const override { return ErrorMessage(code); }
    std::int32_t CodeFor(int imageFileError) const override;
    void ImportFailed(PictureRecord& picture, std::int32_t code) override;
};
