// A graphics service with the built-in converters and a type list that
// routes every picture type to one of them, in a scratch folder.
#pragma once

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ConversionMessages.h"
#include "GraphicsService.h"
#include "ImageConverters.h"
#include "editor/docfiles/tests/ScratchSettings.h"
#include "platform/gdi/DeviceContext.h"

// Gives each test a graphics service that runs real conversions without installed settings. SetUp
// fills the import and export type lists in the inherited settings database, then builds the
// service over that database and the scratch folder. Import takes a file through the converter the
// service picks for it, Decoded goes on to a bitmap, and MeanDifference compares two such bitmaps.
// Both reading helpers share one small raster device, and messages from failed conversions gather
// in a list that tests can inspect.
class ConverterFixture : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override
    {
        return {{1004, "GraphicImport"}, {1006, "GraphicImport2"}, {1011, "GraphicExport"}, {706, "Editing"},
                {807, "ExportGraphics"}, {822, "Compression"},     {823, "Embedding"},      {1013, "Output"},
                {1020, "FromFile"},      {721, "Clipboard"},       {724, "CropTolerance"},  {722, "CropAdjust"}};
    }

    void SetUp() override
    {
        // The base runs first because the inherited db_ and dir_ are used further down.
        ScratchSettings::SetUp();
        lwp::EnsureGuiApplication();
        RegisterImageConverters(LW_RUNTIME_DIR, "", nullptr);
        const char* imports[] = {"PNG picture,G,lwraster,IB,AccuSoft,.png",
                                 "JPEG picture,G,lwraster,IB,AccuSoft,.jpg",
                                 "Bitmap,G,lwraster,IB,AccuSoft,.bmp",
                                 "GIF picture,G,lwraster,IB,AccuSoft,.gif",
                                 "Packed bitmap,G,lwraster,IB,AccuSoft,.dib",
                                 "TIFF picture,G,lfTIF13n.so,IB,LeadTools_Raster,.tif",
                                 "PICT picture,G,lfPCT13n.so,IB,LeadTools_Raster,.pct",
                                 "EPS picture,G,lwgeneral,I,LeadTools_Raster,.eps",
                                 "PDF page,G,lwgeneral,I,LeadTools_Raster,.pdf",
                                 "Windows metafile,G,WMFInternal,IM,Native,.wmf",
                                 "Enhanced metafile,G,WMFInternal,IM,Native,.emf"};
        const char* exports[] = {"PNG picture,G,lwraster,E,AccuSoft,.png",
                                 "JPEG picture,G,lwraster,E,AccuSoft,.jpg",
                                 "Bitmap,G,lwraster,E,AccuSoft,.bmp",
                                 "GIF picture,G,lwraster,E,AccuSoft,.gif",
                                 "Packed bitmap,G,lwraster,E,AccuSoft,.dib",
                                 "TIFF picture,G,lfTIF13n.so,E,LeadTools_Raster,.tif",
                                 "PICT picture,G,lfPCT13n.so,E,LeadTools_Raster,.pct",
                                 "PDF document,G,lwpdf,E,PDFXChange,.pdf",
                                 "Windows metafile,G,WMFInternal,EM,Native,.wmf",
                                 "Enhanced metafile,G,WMFInternal,EM,Native,.emf",
                                 "Encapsulated PostScript,G,wmf2eps,E,WMF2EPS,.eps"};
        // The counter runs on across both lists, so the entries are named i0 to i10 and then e11
        // to e21.
        int n = 0;
        for (const char* t : imports) PutNamed(1004, ("i" + std::to_string(n++)).c_str(), t);
        for (const char* t : exports) PutNamed(1011, ("e" + std::to_string(n++)).c_str(), t);
        // Built after both lists are stored. It gets a raw pointer to the database, which stays
        // owned by db_.
        service_ = std::make_unique<GraphicsService>(db_.get(), dir_ + "/", dir_ + "/");
        service_->SetFailureHook([this](std::uint16_t message, const ConversionArgumentSource&) { reported_.push_back(message); });
        dc_ = lwp::DeviceContext::CreateRaster(16, 16, 96);
    }
    void TearDown() override
    {
        // TearDown runs before any member is destroyed, so without this reset the service would
        // outlive what the base tears down, with its database pointer still in use.
        service_.reset();
        ScratchSettings::TearDown();
    }

    // Reads a file through its import converter into the entry's bitmap.
    bool Import(GraphicEntry& entry, const std::string& path)
    {
        // Neither call below takes a path, so the entry has to carry it beforehand.
        entry.sourcePath = path;
        if (!service_->LoadConverter(entry, 1, dc_.get())) return false;
        return entry.picture->importBinding->ImportFile(entry, dc_.get());
    }
    // The file's picture as a bitmap (a metafile drawn at 96 dpi).
    QImage Decoded(const std::string& path)
    {
        GraphicEntry entry;
        if (!Import(entry, path)) return {};
        // An import that leaves no bitmap, such as a metafile, needs this extra step before the
        // bitmap can be returned.
        if (!entry.picture->HasBitmap()) service_->DeriveForm(entry, kFormBitmap, dc_.get(), nullptr);
        return entry.picture->bitmap;
    }

    // Mean absolute difference of the colour channels; -1 when the sizes
    // differ.
    static double MeanDifference(const QImage& a, const QImage& b)
    {
        // Two null images have equal sizes, so the null test is needed to keep the division below
        // from being 0 / 0.
        if (a.size() != b.size() || a.isNull()) return -1;
        // RGB32 stores one QRgb per pixel, which is what allows the casts of the scan lines.
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int row = 0; row < x.height(); ++row) {
            const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
            const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col)
                sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                       std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
        // Three channels per pixel: (10, 20, 30) against (13, 20, 24) on a single pixel gives (3 +
        // 0 + 6) / 3 = 3.
        return sum / (3.0 * x.width() * x.height());
    }

    std::unique_ptr<GraphicsService> service_;
    std::unique_ptr<lwp::DeviceContext> dc_;
    std::vector<std::uint16_t> reported_;
};
