// Conversions between bitmaps and the two metafile kinds with crops: each
// result drawn back to pixels must show the picture (or its cropped part)
// at the expected size.
#include <gtest/gtest.h>

#include "GuiTestEnvironment.h"

#include <QPainter>
#include <functional>

#include "MetafileConversion.h"
#include "platform/metafile/MetafilePlayer.h"

namespace {

using lwp::Metafile;
using lwp::MetafileKind;

// One inch by three quarters at 96 pixels per inch, four coloured quadrants.
QImage Quadrants()
{
    // Each quadrant is 48 x 36 in a colour of its own, so a flipped, shifted or wrongly cropped
    // result differs in many pixels.
    QImage image(96, 72, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 48, 36, QColor(220, 0, 0));
    p.fillRect(48, 0, 48, 36, QColor(0, 180, 0));
    p.fillRect(0, 36, 48, 36, QColor(0, 0, 220));
    p.fillRect(48, 36, 48, 36, QColor(240, 200, 0));
    return image;
}

PicturePlacement InchPlacement()
{
    // Sizes are in hundredths of a millimetre: 2540 is one inch and 1905 three quarters, which at
    // 96 per inch give the 96 x 72 pixels of the quadrants.
    PicturePlacement p;
    p.width = 2540;
    p.height = 1905;
    return p;
}

// The resolution of 96 per inch is what matters here; the 16 x 16 pixels are far fewer than the
// pictures have.
std::unique_ptr<lwp::DeviceContext> Reference() { return lwp::DeviceContext::CreateRaster(16, 16, 96); }

// Share of pixels off by more than a small amount in some channel.
double Difference(const QImage& a, const QImage& b)
{
    // Different sizes count as wholly different, which exceeds every limit used below and keeps
    // the loop from reading outside the smaller image.
    if (a.size() != b.size()) return 1.0;
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 50 || std::abs(qGreen(p) - qGreen(q)) > 50 || std::abs(qBlue(p) - qBlue(q)) > 50) ++off;
        }
    return static_cast<double>(off) / (a.width() * a.height());
}

// The metafile of the quadrants in the kind asked for.
Metafile QuadrantsAs(MetafileKind kind, PicturePlacement& placement, lwp::DeviceContext& dc)
{
    // Passed by reference because the conversion may replace it; the value it leaves is not needed
    // here.
    std::uint32_t background = 0xFFFFFF;
    Metafile m = BitmapToMetafile(placement, dc, Quadrants(), nullptr, background);
    // Bitmaps are first recorded as a Windows metafile, so an enhanced source has already been
    // through two conversions.
    return kind == MetafileKind::Enhanced ? ToEnhancedMetafile(placement, m, dc) : m;
}

QImage ToPixels(PicturePlacement& placement, const Metafile& m, lwp::DeviceContext& dc)
{
    std::uint32_t background = 0xFFFFFF;
    // Each kind has its own converter. A failed conversion returns no holder, which becomes a null
    // image that callers can test.
    auto holder = m.kind == MetafileKind::Enhanced ? EnhancedMetafileToBitmap(placement, m, dc, background)
                                                   : MetafileToBitmap(placement, m, dc, background);
    return holder ? holder->Bitmap() : QImage();
}

TEST(MetafileConversion, ConversionsKeepSizeAndPixels)
{
    struct Case {
        const char* name;
        MetafileKind from;
        // The signature matches the conversion functions, so they stand in the table directly; the
        // first case passes its source through as the baseline.
        std::function<Metafile(PicturePlacement&, const Metafile&, lwp::DeviceContext&)> convert;
        MetafileKind to;
    };
    const Case cases[] = {
        {"bitmap to Windows metafile", MetafileKind::Windows, [](PicturePlacement&, const Metafile& m, lwp::DeviceContext&) { return m; },
         MetafileKind::Windows},
        {"Windows to enhanced", MetafileKind::Windows, ToEnhancedMetafile, MetafileKind::Enhanced},
        {"enhanced to Windows", MetafileKind::Enhanced, ToWindowsMetafile, MetafileKind::Windows},
        {"enhanced kept", MetafileKind::Enhanced, ToEnhancedMetafile, MetafileKind::Enhanced},
        {"uncropped crop to enhanced", MetafileKind::Windows, CropToEnhancedMetafile, MetafileKind::Enhanced},
    };
    auto dc = Reference();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PicturePlacement placement = InchPlacement();
        // One placement goes through recording, conversion and drawing in turn, so a wrong size or
        // unit left by one step shows in the final pixels.
        const Metafile source = QuadrantsAs(c.from, placement, *dc);
        ASSERT_TRUE(source.Valid());
        const Metafile converted = c.convert(placement, source, *dc);
        ASSERT_EQ(converted.kind, c.to);
        const QImage pixels = ToPixels(placement, converted, *dc);
        EXPECT_EQ(pixels.size(), QSize(96, 72));
        // Scaling may disturb the edges between colours: 0.04 of 6912 pixels allows 276 to be off.
        EXPECT_LT(Difference(pixels, Quadrants()), 0.04);
        EXPECT_EQ(placement.unitsX, 96);
    }
}

TEST(MetafileConversion, CropsShowTheCroppedPart)
{
    struct Case {
        const char* name;
        // The first four numbers are left, top, right and bottom as fractions, with heights
        // counted upwards from the bottom edge: {0, 1, 1, 0.5} is the top half. The next two are
        // the cropped size, 952 being half of 1905 rounded down.
        PictureCrop crop;
        QRect shown;  // of the 96 x 72 quadrants
    };
    const Case cases[] = {
        {"right half", {0.5, 1, 1, 0, 1270, 1905, 2540, 2540}, QRect(48, 0, 48, 72)},
        {"top half", {0, 1, 1, 0.5, 2540, 952, 2540, 2540}, QRect(0, 0, 96, 36)},
        {"inner quarter", {0.25, 0.75, 0.75, 0.25, 1270, 952, 2540, 2540}, QRect(24, 18, 48, 36)},
    };
    auto dc = Reference();
    for (const MetafileKind from : {MetafileKind::Windows, MetafileKind::Enhanced})
        for (const bool toEnhanced : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (from == MetafileKind::Windows ? " from wmf" : " from emf") +
                             (toEnhanced ? " to emf" : " to wmf"));
                PicturePlacement placement = InchPlacement();
                const Metafile source = QuadrantsAs(from, placement, *dc);
                // Set only after the source is recorded, because BitmapToMetafile applies the
                // placement's crop itself and the picture would then be cropped twice.
                placement.SetCrop(&c.crop, false);
                const Metafile cropped = CropMetafile(placement, source, *dc, toEnhanced);
                ASSERT_TRUE(cropped.Valid());
                EXPECT_EQ(cropped.kind, toEnhanced ? MetafileKind::Enhanced : MetafileKind::Windows);
                // For the right half this is 48 * 2540 / 96 = 1270; the tolerance of 2 takes up
                // rounding.
                EXPECT_NEAR(placement.width, c.shown.width() * 2540 / 96, 2);
                ASSERT_TRUE(placement.Crop());
                // The crop must be back at the whole picture once it is applied, or the drawing
                // below would crop the result again.
                EXPECT_FALSE(placement.Crop()->IsCropped(0.005));
                const QImage pixels = ToPixels(placement, cropped, *dc);
                ASSERT_EQ(pixels.size(), c.shown.size());
                EXPECT_LT(Difference(pixels, Quadrants().copy(c.shown)), 0.06);
            }
}

TEST(MetafileConversion, BitmapCropWithMarginLandsInsideTheTarget)
{
    // Left -0.1: the picture starts one eleventh into the target.
    auto dc = Reference();
    PicturePlacement placement = InchPlacement();
    // The width grows by the margin to 1.1 * 2540 = 2794, which is 105.6 pixels at 96 per inch,
    // rounded to 106. The margin takes about 9.6 of them, so column 4 is still ground and column
    // 14 is already the red quadrant.
    const PictureCrop crop{-0.1, 1, 1, 0, 2794, 1905, 2540, 2540};
    placement.SetCrop(&crop, false);
    // This value asks for the device's own background colour, which the call writes back in its
    // place.
    std::uint32_t background = kReferenceBackground;
    const Metafile m = BitmapToMetafile(placement, *dc, Quadrants(), nullptr, background);
    EXPECT_EQ(background, dc->BackColour());
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(placement.width, 2794);
    const QImage pixels = ToPixels(placement, m, *dc);
    ASSERT_EQ(pixels.width(), 106);
    EXPECT_EQ(pixels.pixel(4, 10), qRgb(255, 255, 255));
    EXPECT_EQ(pixels.pixel(14, 10), qRgb(220, 0, 0));
}

TEST(MetafileConversion, UncroppedAndEnhancedSourcesComeBackUnchanged)
{
    auto dc = Reference();
    PicturePlacement placement = InchPlacement();
    const Metafile emf = QuadrantsAs(MetafileKind::Enhanced, placement, *dc);
    // Within the tolerance of the identity: not cropped, a plain copy.
    const PictureCrop nearly{0.002, 0.998, 1.003, 0.001, 2540, 1905, 2540, 2540};
    placement.SetCrop(&nearly, false);
    // Comparing the bytes shows that the metafile was not recorded anew, which a comparison of
    // drawn pixels could not tell.
    EXPECT_EQ(CropToEnhancedMetafile(placement, emf, *dc).bytes, emf.bytes);
    PicturePlacement plain = InchPlacement();
    EXPECT_EQ(ToEnhancedMetafile(plain, emf, *dc).bytes, emf.bytes);
    // Without a size the placement takes the header's.
    PicturePlacement unsized;
    ToEnhancedMetafile(unsized, emf, *dc);
    // The metafile was recorded in hundredths of a millimetre: its
    // reference device has about 2540 pixels to the inch.
    EXPECT_NEAR(unsized.unitsX, 2540, 60);
    // The two factors of 2540 cancel out, so the width is compared with the units per inch: a
    // picture one inch wide measures as many units as an inch has.
    EXPECT_NEAR(unsized.width, 2540 * unsized.unitsX / 2540, 60);
}

TEST(MetafileConversion, PalettesTravelWithTheMetafile)
{
    auto dc = Reference();
    PicturePlacement placement = InchPlacement();
    const LogicalPalette palette{{10, 20, 30, 0}, {200, 100, 50, 0}};
    std::uint32_t background = 0xFFFFFF;
    const Metafile wmf = BitmapToMetafile(placement, *dc, Quadrants(), &palette, background);
    LogicalPalette made;
    // Besides the new metafile, the call hands back through its last argument the palette it made.
    const Metafile replayed = ReplayWithPalette(wmf, palette, &made);
    ASSERT_TRUE(replayed.Valid());
    EXPECT_EQ(made.size(), 2u);
    QImage image(40, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    lwp::MetafilePlayer player(&painter, {8, {0, 0}, {1, 1}, {0, 0}, {40, 30}});
    // The selected palette is known to the player only after the records have been played, so this
    // comes before the checks on it.
    ASSERT_TRUE(lwp::PlayMetafile(replayed, player));
    ASSERT_EQ(player.SelectedPalette().size(), 2u);
    EXPECT_EQ(player.SelectedPalette()[1], lwp::Rgb(200, 100, 50));
    // A device without a palette has nothing to apply; an enhanced
    // metafile without entries gives a bitmap without one.
    EXPECT_FALSE(ApplyDCPalette(wmf, nullptr).Valid());
    EXPECT_TRUE(ApplyDCPalette(wmf, &palette).Valid());
    PicturePlacement p2 = InchPlacement();
    // QuadrantsAs records without a palette, so the bitmap made from this metafile must have none.
    const Metafile emf = QuadrantsAs(MetafileKind::Enhanced, p2, *dc);
    auto holder = EnhancedMetafileToBitmap(p2, emf, *dc, background);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Palette(), nullptr);
}

TEST(MetafileConversion, CropDibCropsThePackedBitmap)
{
    auto dc = Reference();
    // Starts from a packed bitmap instead of a metafile; the result is unpacked again with
    // CreateBitmap before its pixels are compared.
    auto dib = MakeDibFromBitmap(Quadrants(), nullptr, DibImage::kInfo);
    PicturePlacement placement = InchPlacement();
    const PictureCrop crop{0.5, 1, 1, 0, 1270, 1905, 2540, 2540};
    placement.SetCrop(&crop, false);
    std::uint32_t background = 0xFFFFFF;
    auto cropped = CropDib(placement, *dib, *dc, background);
    ASSERT_TRUE(cropped);
    QImage image;
    ASSERT_TRUE(cropped->CreateBitmap(&image, nullptr));
    ASSERT_EQ(image.size(), QSize(48, 72));
    EXPECT_LT(Difference(image, Quadrants().copy(48, 0, 48, 72)), 0.02);
}

TEST(MetafileConversion, MalformedMetafilesConvertToNothing)
{
    auto dc = Reference();
    PicturePlacement placement = InchPlacement();
    Metafile bad = QuadrantsAs(MetafileKind::Windows, placement, *dc);
    // The stretched bitmap record claims more words than there are.
    bad.bytes[18 + 3] = 0x7F;
    // Copied after the source was recorded, so that what the successful recording put into the
    // placement is part of the expected state.
    PicturePlacement before = placement;
    EXPECT_TRUE(ToPixels(placement, bad, *dc).isNull());
    EXPECT_FALSE(ToEnhancedMetafile(placement, bad, *dc).Valid());
    const PictureCrop half{0.5, 1, 1, 0, 1270, 1905, 2540, 2540};
    placement.SetCrop(&half, false);
    EXPECT_FALSE(CropMetafile(placement, bad, *dc, true).Valid());
    // The placement is changed only on success.
    EXPECT_EQ(placement.width, before.width);
    EXPECT_EQ(placement.unitsX, before.unitsX);
    std::uint32_t background = 0xFFFFFF;
    // A default-made metafile holds no records at all and must give no holder.
    EXPECT_FALSE(MetafileToBitmap(placement, Metafile{}, *dc, background));
}

}  // namespace
