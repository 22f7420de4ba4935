// The converters' fixed rules: message tables, save formats, the filter
// list, the PDF settings and the export message.
#include <gtest/gtest.h>

#include "ConverterFixture.h"
#include "FileTypeList.h"
#include "PdfExportBinding.h"
#include "RasterBindings.h"

namespace {

// Pins the converters' lookups to exact numbers, so a changed table entry shows up as a failed
// row. Most tests call the lookups directly with literal input and need no service or settings.
// The last one runs on the converter fixture: it adds entries and settings to the database and
// reads them back through the functions under test, checking the defaults before it writes any
// setting.
TEST(ConverterRules, LibraryCodesGiveTheirMessages)
{
    // Each code goes to both libraries' lookups, which answer independently: 5419 expects 0 from
    // the first and 5401 from the second.
    const std::tuple<std::int32_t, std::uint16_t, std::uint16_t> cases[] = {
        // code, first raster kind, general library
        {-1, 5800, 5433}, {-2002, 5825, 5401}, {-3350, 5931, 5401}, {-3360, 5933, 5401}, {-7000, 5942, 5401},
        {-16, 0, 5448},   {-28, 0, 5459},      {-29, 0, 5468},      {-64, 0, 5462},      {-143, 0, 5471},
        {-149, 0, 5477},  {-261, 0, 5481},     {-287, 0, 5487},     {-285, 0, 5484},     {-354, 0, 5488},
        {-381, 0, 5490},  {-409, 0, 5491},     {5419, 0, 5401},     {-2479, 5901, 5401}, {-2390, 5854, 5401}};
    for (const auto& [code, first, general] : cases) {
        EXPECT_EQ(AccuSoftBinding::ErrorMessage(code), first) << code;
        EXPECT_EQ(LeadToolsBinding::ErrorMessage(code), general) << code;
    }
    EXPECT_EQ(PdfXChangeBinding::ErrorMessage(0x82040001), 5949);
    EXPECT_EQ(PdfXChangeBinding::ErrorMessage(0x82042720), 5959);
    EXPECT_EQ(PdfXChangeBinding::ErrorMessage(0x12345678), 5966);
    EXPECT_EQ(MapConverterCode(5300), 5400);
    EXPECT_EQ(MapConverterCode(5352), 5431);
    EXPECT_EQ(MapConverterCode(5383), 5432);
    EXPECT_EQ(MapConverterCode(5319), 5401);
}

TEST(ConverterRules, SaveFormatsOfTheGeneralLibrary)
{
    // The bit count matters as well as the extension: bmp is 84 at 8 bits and 6 at 24.
    EXPECT_EQ(LeadToolsBinding::SaveFormat("bmp", 8), 84);
    EXPECT_EQ(LeadToolsBinding::SaveFormat(".BMP", 24), 6);
    EXPECT_EQ(LeadToolsBinding::SaveFormat("jpg", 24), 10);
    EXPECT_EQ(LeadToolsBinding::SaveFormat("tiff", 24), 3);
    EXPECT_EQ(LeadToolsBinding::SaveFormat("pct", 24), 56);
    // An extension without a save format gives -1, not a substitute format.
    EXPECT_EQ(LeadToolsBinding::SaveFormat("gif", 8), -1);
}

TEST(ConverterRules, ExportMessageByExtension)
{
    EXPECT_EQ(GraphicsService::ExportMessageForExtension(".EPS"), 5245);
    EXPECT_EQ(GraphicsService::ExportMessageForExtension("eps"), 5245);
    EXPECT_EQ(GraphicsService::ExportMessageForExtension(".ps"), 5246);
}

// An empty subclass, so that these tests run under a suite name of their own.
class ConverterSettings : public ConverterFixture {};

TEST_F(ConverterSettings, FilterListAndPdfSettings)
{
    // Added to the fixture's import entries, and before LoadAll, so the list includes them.
    PutNamed(1004, "z1", "PNG,G,lfpng13n.dll,IB,LeadTools_Raster,.png");
    PutNamed(1004, "z2", "PSD,G,lfpsdxxn.dll,IB,LeadTools_Raster,.psd");
    FileTypeList imports(db_.get(), 1004);
    imports.LoadAll("G", "I");
    // FilterList reports through these how many filters came from each list; the second stays 0
    // because no second list is passed.
    int first = 0, second = 0;
    // .tif, .pct and .png from the first list; lfpsdxxn names no filter.
    EXPECT_EQ(LeadToolsBinding::FilterList(&imports, nullptr, first, second), "png,PCT,TIF");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 0);

    // Nothing has been stored under these settings yet, so these three lines check the defaults.
    EXPECT_EQ(PdfXChangeBinding::CompressionSetting(db_.get()), 2);
    EXPECT_EQ(PdfXChangeBinding::EmbeddingSetting(db_.get()), 1);
    EXPECT_FALSE(PdfXChangeBinding::FromMetafileFile(db_.get()));
    // Compression text, embedding text and the two expected values; the mixed spellings show that
    // letter case is ignored.
    const std::tuple<const char*, const char*, int, int> cases[] = {
        {"jpeg-zip", "EmbedAll", 3, 2}, {"Auto", "embednone", 65535, 0}, {"LZW", "Subsets", 2, 1}};
    for (const auto& [compression, embedding, c, e] : cases) {
        // Each round overwrites the same two settings, so the functions have to read the database
        // afresh on every call.
        Put(807, 822, -1, compression);
        Put(807, 823, -1, embedding);
        EXPECT_EQ(PdfXChangeBinding::CompressionSetting(db_.get()), c) << compression;
        EXPECT_EQ(PdfXChangeBinding::EmbeddingSetting(db_.get()), e) << embedding;
    }
    Put(1013, 1020, -1, "1");
    EXPECT_TRUE(PdfXChangeBinding::FromMetafileFile(db_.get()));
}

}  // namespace
