// Every picture type converted into every type the converters write: the
// result reads back at the same size with the same pixels (within what
// the lossy types lose).
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <fstream>

#include "ConverterFixture.h"
#include "FileTypeList.h"
#include "NativeMetafileBinding.h"
#include "platform/metafile/MetafileRecorder.h"
#include "PdfExportBinding.h"
#include "PicturePlacement.h"
#include "platform/imaging/ImageFiles.h"

namespace {

struct Block {
    int x, y, w, h;  // pixels of the 64 x 48 picture (96 dpi), y down
    int r, g, b;
};
// The first four blocks tile the whole picture and the white one is painted over their common
// corner, so every writer below must draw them in this order.
const Block kBlocks[] = {{0, 0, 32, 24, 200, 30, 30},
                         {32, 0, 32, 24, 30, 160, 60},
                         {0, 24, 32, 24, 40, 60, 200},
                         {32, 24, 32, 24, 230, 210, 40},
                         {24, 16, 16, 16, 255, 255, 255}};

// The image starts with undefined pixels; that is harmless only because the blocks cover all of
// it. 3780 dots per metre is 96 dpi (96 / 0.0254 = 3779.5), the resolution on which the sizes in
// points below rest.
QImage Picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const Block& b : kBlocks) painter.fillRect(b.x, b.y, b.w, b.h, QColor(b.r, b.g, b.b));
    painter.end();
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

// The same picture in points (3 pixels are 2.25 points at 96 dpi).
void WriteEps(const std::string& path)
{
    std::ofstream out(path);
    out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 48 36\n";
    // PostScript measures y upwards and places a rectangle by its lower edge, so y is turned over
    // within the 36 points of height. The first block (0, 0, 32, 24) becomes "0 18 24 18". Colours
    // run from 0 to 1, hence the division by 255.
    for (const Block& b : kBlocks)
        out << b.r / 255.0 << ' ' << b.g / 255.0 << ' ' << b.b / 255.0 << " setrgbcolor " << b.x * 0.75 << ' ' << 36 - (b.y + b.h) * 0.75
            << ' ' << b.w * 0.75 << ' ' << b.h * 0.75 << " rectfill\n";
    out << "showpage\n%%EOF\n";
}

void WritePdf(const std::string& path)
{
    QPdfWriter writer(QString::fromStdString(path));
    // At 72 dpi one painter unit is one point, so the blocks need only the factor 0.75. Unlike in
    // the EPS, y runs down here and is not turned over.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(48, 36), QPageSize::Point, QString(), QPageSize::ExactMatch));
    // Declared after the writer, the painter is destroyed first and so finishes its drawing while
    // the writer still exists.
    QPainter painter(&writer);
    for (const Block& b : kBlocks) painter.fillRect(QRectF(b.x * 0.75, b.y * 0.75, b.w * 0.75, b.h * 0.75), QColor(b.r, b.g, b.b));
}

// The blocks recorded as a metafile of 64 x 48 pixels at 96 dpi; the
// Windows one behind a placeable header of that size.
void WriteMetafile(const std::string& path, bool enhanced)
{
    lwp::MetafileRecorder recorder(enhanced ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows, 64, 48, 96);
    {
        // The inner scope ends the painter before Finish is called, so that the recording is
        // complete when its bytes are taken.
        QPainter painter(&recorder);
        for (const Block& b : kBlocks) painter.fillRect(b.x, b.y, b.w, b.h, QColor(b.r, b.g, b.b));
    }
    const lwp::Metafile metafile = recorder.Finish();
    if (enhanced)
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(metafile.bytes.data()), static_cast<std::streamsize>(metafile.bytes.size()));
    else WritePlaceableMetafile(path, metafile, {0, 0, 64, 48}, 96);
}

class ConversionTable : public ConverterFixture {
protected:
    // Writes the test picture as the given type and returns its path. Qt writes PNG, BMP and JPEG,
    // the general library GIF and TIFF, and the helpers above the rest. For a type not named here
    // no file is written, so a new source type needs a branch of its own.
    std::string Source(const std::string& type)
    {
        const std::string path = PathOf("source." + type);
        const QImage image = Picture();
        if (type == "png" || type == "bmp") image.save(QString::fromStdString(path));
        else if (type == "jpg") image.save(QString::fromStdString(path), "JPEG", 95);
        else if (type == "gif") lwp::WriteGeneralFile(image, path, "gif", 8);
        else if (type == "tif") lwp::WriteGeneralFile(image, path, "tif", 32);
        else if (type == "eps") WriteEps(path);
        else if (type == "pdf") WritePdf(path);
        else if (type == "wmf" || type == "emf") WriteMetafile(path, type == "emf");
        return path;
    }
};

TEST_F(ConversionTable, EveryTypeConvertsToEveryWrittenTypeWithItsSizeAndPixels)
{
    const char* sources[] = {"png", "jpg", "bmp", "gif", "tif", "eps", "pdf", "wmf", "emf"};
    // Lossless targets keep every pixel; metafiles (a bitmap inside, or
    // shapes drawn again) nearly so; JPEG, the 256-colour GIF, the PDF
    // writer (which stores pictures as JPEG) and EPS (drawn again by
    // Ghostscript) come close.
    const std::pair<const char*, double> targets[] = {{"png", 0.01}, {"bmp", 0.01}, {"tif", 0.01}, {"dib", 0.01},
                                                      {"pct", 0.01}, {"jpg", 4.0},  {"gif", 4.0},  {"pdf", 6.0},
                                                      {"wmf", 1.0},  {"emf", 1.0},  {"eps", 8.0}};
    for (const char* from : sources) {
        const std::string source = Source(from);
        // Results are compared with the source as it reads back, not with the drawn picture, so
        // that what the source type itself loses is not charged to the conversion.
        const QImage reference = Decoded(source);
        ASSERT_EQ(reference.size(), QSize(64, 48)) << from;
        // The source is the picture itself, as far as its type keeps it.
        EXPECT_LT(MeanDifference(reference, Picture()), std::string(from) == "jpg" ? 4.0 : 8.0) << from;
        for (const auto& [to, tolerance] : targets) {
            SCOPED_TRACE(std::string(from) + " -> " + to);
            // A fresh entry for each target keeps flags and picture of one conversion from
            // reaching the next.
            GraphicEntry entry;
            entry.sourcePath = source;
            const std::string target = PathOf(std::string("out_") + from + "." + to);
            // The converter is chosen by the target's extension alone; on failure the text shows
            // the last message reported, or 0 if there was none.
            ASSERT_TRUE(service_->ExportGraphicWithDC(entry, dc_.get(), 1, target, nullptr))
                << "message " << (reported_.empty() ? 0 : reported_.back());
            EXPECT_EQ(entry.targetFlags & 0x1, 0x1u);
            EXPECT_EQ(entry.stateFlags & 0x800, 0x800u);
            const QImage result = Decoded(target);
            const double difference = MeanDifference(result, reference);
            // A negative difference would pass the upper limit on the next line, so it is ruled
            // out first; the text shows the size that was read back.
            EXPECT_GE(difference, 0) << "size " << result.width() << "x" << result.height();
            EXPECT_LE(difference, tolerance);
        }
    }
    EXPECT_TRUE(reported_.empty());
}

TEST_F(ConversionTable, PdfPageHasThePictureSizeAndRepeatedExportsWriteOnePage)
{
    GraphicEntry entry;
    entry.sourcePath = Source("png");
    const std::string target = PathOf("page.pdf");
    ASSERT_TRUE(service_->ExportGraphicWithDC(entry, dc_.get(), 1, target, nullptr));
    // The same entry is exported to the same file again: the second run must replace the page, not
    // add another to it.
    ASSERT_TRUE(service_->ExportGraphicWithDC(entry, dc_.get(), 1, target, nullptr));
    // 64 x 48 pixels at 96 dpi is a page of 48 x 36 points: at 72 dpi one
    // point is one pixel.
    QImage page;
    ASSERT_EQ(lwp::RenderPdfPage(target, 72, page), lwp::kImageOk);
    EXPECT_EQ(page.size(), QSize(48, 36));
    std::ifstream in(target, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PDF keeps its number of pages under /Count in the page tree, which is looked for in the
    // raw bytes.
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);
    EXPECT_EQ(PdfXChangeBinding::PagePoints(2540, 2540), 72.0);
}

TEST_F(ConversionTable, CropBeyondTheToleranceIsAppliedAndWithinItIsNot)
{
    struct Case {
        const char* from;
        const char* to;
        // The edges are fractions of the picture with y measured from the bottom, so top is the
        // larger value: top 1.0 with bottom 0.5 is the upper half.
        double left, top, right, bottom;
        QSize size;
        double tolerance;  // mean difference to the cropped part
    } cases[] = {
        {"png", "png", 0.004, 1.004, 1.004, 0.004, QSize(64, 48), 0},  // within 0.005: not applied
        {"png", "png", 0.5, 1.0, 1.0, 0.5, QSize(32, 24), 0.01},  // the upper right quarter
        {"png", "jpg", 0.25, 0.75, 0.75, 0.25, QSize(32, 24), 6.0},  // the middle, as JPEG
        // Metafiles cropped into rasters and into metafiles.
        {"wmf", "png", 0.5, 1.0, 1.0, 0.5, QSize(32, 24), 1.0},
        {"emf", "png", 0.5, 1.0, 1.0, 0.5, QSize(32, 24), 1.0},
        {"wmf", "bmp", 0.25, 0.75, 0.75, 0.25, QSize(32, 24), 1.0},
        {"wmf", "emf", 0.5, 1.0, 1.0, 0.5, QSize(32, 24), 1.0},
        {"emf", "wmf", 0.25, 0.75, 0.75, 0.25, QSize(32, 24), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " " + std::to_string(c.left));
        GraphicEntry entry;
        entry.sourcePath = Source(c.from);
        PictureCrop crop;
        crop.left = c.left, crop.top = c.top, crop.right = c.right, crop.bottom = c.bottom;
        crop.unitsX = crop.unitsY = 96;
        // The size of the cropped part in pixels: 64 * (1.0 - 0.5) = 32 and 48 * (1.0 - 0.5) = 24.
        // Rounding takes up the small errors of fractions such as 1.004 - 0.004, which must give
        // the full 64.
        crop.cropWidth = static_cast<std::int32_t>(std::lround(64 * (c.right - c.left)));
        crop.cropHeight = static_cast<std::int32_t>(std::lround(48 * (c.top - c.bottom)));
        const std::string target = PathOf(std::string("crop_") + c.from + "." + c.to);
        // Two cases go from png to png and share one target name. Without the removal, the file of
        // the first could be taken for the result of the second.
        std::remove(target.c_str());
        ASSERT_TRUE(service_->ExportGraphicWithDC(entry, dc_.get(), 1, target, &crop));
        const QImage result = Decoded(target);
        EXPECT_EQ(result.size(), c.size);
        // Only the cropped cases are compared by pixels; the one within the tolerance is checked
        // by its size alone.
        if (c.size == QSize(32, 24)) {
            // Image rows count from the top, crop fractions from the bottom. Left 0.5 is the upper
            // right quarter, starting at (32, 0); left 0.25 is the middle, starting at 64 * 0.25 =
            // 16 and 48 * (1 - 0.75) = 12. A case with another left edge needs its own start here.
            const QImage expected = Picture().copy(c.left == 0.5 ? 32 : 16, c.left == 0.5 ? 0 : 12, 32, 24);
            const double difference = MeanDifference(result, expected);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, c.tolerance);
        }
    }
}

TEST_F(ConversionTable, TypeListsAndExportChoices)
{
    FileTypeList list(nullptr, 0);
    ASSERT_TRUE(service_->AddExportTypes(list, 0));
    std::vector<std::string> listed;
    FileTypeCursor cursor;
    // The cursor keeps the place in the list between calls, and a null entry ends the walk.
    while (const FileType* e = list.NextEntry(cursor)) {
        TextString field;
        // Fields count from 0, so 5 is the last part of a type's text, the extension with its dot.
        e->GetField(5, field);
        listed.push_back(field.str());
    }
    // The general library writes TIFF and PICT but offers only the raster
    // types it shares with the other kind.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{".bmp", ".dib", ".emf", ".eps", ".gif", ".jpg", ".pdf", ".png", ".wmf"}));
    FileTypeList bitmaps(nullptr, 0);
    ASSERT_TRUE(service_->AddBitmapImportTypes(bitmaps));
    EXPECT_EQ(bitmaps.Count(), 7);
    // PDF and EPS are exported from an enhanced metafile, so drawings need not become bitmaps
    // first. The extension may come with or without its dot, and an unknown one gives 0.
    EXPECT_EQ(service_->PictureKindForExport(".pdf"), kPictureEmf);
    EXPECT_EQ(service_->PictureKindForExport("png"), kPictureBitmap);
    EXPECT_EQ(service_->PictureKindForExport(".eps"), kPictureEmf);
    EXPECT_EQ(service_->PictureKindForExport(".wmf"), kPictureWmf);
    EXPECT_EQ(service_->PictureKindForExport(".xyz"), 0);
    int flag = 0;
    // False does not mean an unknown type: .jpg answers false too, but sets the flag to 1. The
    // files need not exist, since none is created here.
    EXPECT_FALSE(service_->ExportOptionsFor(PathOf("a.jpg"), flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(service_->ExportOptionsFor(PathOf("a.png"), flag));
    EXPECT_FALSE(service_->ExportOptionsFor(PathOf("a.xyz"), flag));
    EXPECT_EQ(service_->TypeDescription(".tif", 1).str(), "TIFF picture");
    EXPECT_EQ(service_->TypeDescription("pdf", 2).str(), "PDF document");
    // An unknown extension gives an empty description, not an error.
    EXPECT_EQ(service_->TypeDescription(".xyz", 1).str(), "");
}

}  // namespace
