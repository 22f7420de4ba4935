// Placement of cropped pictures: the shown part of the source, where it
// lands in the target, the crop tolerance, unit conversion, and crops
// applied to real pixels.
#include <gtest/gtest.h>

#include "PicturePlacement.h"

namespace {

// Edges are fractions of the whole picture with y upwards, so an uncropped picture has left 0, top
// 1, right 1, bottom 0, and edges outside 0 to 1 add margin. One count of units to the inch serves
// both axes.
PictureCrop Crop(double l, double t, double r, double b, std::int32_t w, std::int32_t h, std::int32_t units)
{
    return PictureCrop{l, t, r, b, w, h, units, units};
}

TEST(PicturePlacement, SourceAndTargetRectanglesOfCrops)
{
    struct Case {
        const char* what;
        PictureCrop crop;
        lwp::LRect source;  // of a 200 x 100 source
        lwp::LRect target;
    };
    // The target takes the crop's size, not the placement's 1000 by 500. With the left margin, 1.1
    // picture widths fill 1100 units, so the picture starts at 100, and the source stays within
    // its real pixels. With the margin below, 1.25 heights fill 500, so the picture ends at 400.
    // Equal left and right edges give an empty source at 0.5 * 200 = 100, but the target keeps its
    // full width.
    const Case cases[] = {
        {"identity", Crop(0, 1, 1, 0, 1100, 500, 2540), {0, 0, 200, 100}, {0, 0, 1100, 500}},
        {"left margin of a tenth", Crop(-0.1, 1, 1, 0, 1100, 500, 2540), {0, 0, 200, 100}, {100, 0, 1100, 500}},
        {"inner quarter", Crop(0.25, 0.75, 0.75, 0.25, 1000, 400, 2540), {50, 25, 150, 75}, {0, 0, 1000, 400}},
        {"margin below", Crop(0, 1, 1, -0.25, 800, 500, 2540), {0, 0, 200, 100}, {0, 0, 800, 400}},
        {"empty width keeps the edges", Crop(0.5, 1, 0.5, 0, 300, 200, 2540), {100, 0, 100, 100}, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        PicturePlacement p;
        p.width = 1000;
        p.height = 500;
        p.SetCrop(&c.crop, false);
        const lwp::LRect s = p.SourceRect(200, 100);
        const lwp::LRect t = p.TargetRect();
        EXPECT_EQ((std::vector<int>{s.left, s.top, s.right, s.bottom}),
                  (std::vector<int>{c.source.left, c.source.top, c.source.right, c.source.bottom}))
            << c.what;
        EXPECT_EQ((std::vector<int>{t.left, t.top, t.right, t.bottom}),
                  (std::vector<int>{c.target.left, c.target.top, c.target.right, c.target.bottom}))
            << c.what;
    }
    // Without a crop the target is the placement's own size and the source is the whole picture.
    PicturePlacement none;
    none.width = 30;
    none.height = 40;
    EXPECT_EQ(none.TargetRect().bottom, 40);
    EXPECT_EQ(none.SourceRect(7, 9).right, 7);
}

TEST(PicturePlacement, CroppedAndUncroppedRectanglesAreInverse)
{
    PicturePlacement p;
    p.width = 1000;
    p.height = 600;
    const PictureCrop crop = Crop(0.1, 0.8, 0.6, 0.3, 500, 300, 2540);
    p.SetCrop(&crop, false);
    // (0, 0, 1000, 600) with y down: the crop's top 0.8 lies 0.2 of the
    // height below the top edge.
    const lwp::LRect cropped = p.CroppedRect({0, 600, 1000, 0});
    // The rectangle passed has top 600 and bottom 0, so y runs upwards: 0.8 * 600 = 480 and 0.3 *
    // 600 = 180.
    EXPECT_EQ(cropped.left, 100);
    EXPECT_EQ(cropped.right, 600);
    EXPECT_EQ(cropped.top, 480);
    EXPECT_EQ(cropped.bottom, 180);
    // Here y runs downwards. A height of 300 is 0.5 of the picture, so the whole is 600 high and
    // its top is 120 - 0.2 * 600 = 0.
    const lwp::LRect whole = p.UncroppedRect({100, 120, 600, 420});
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.right, 1000);
    EXPECT_EQ(whole.top, 0);
    EXPECT_EQ(whole.bottom, 600);
}

TEST(PicturePlacement, ToleranceDecidesWhetherACropIsApplied)
{
    const double tol = 0.005;
    struct Case {
        PictureCrop crop;
        bool cropped;
        bool rescaled;
    };
    // A crop counts as rescaled when its size differs from its share of the 100 by 50 picture. A
    // top of 1.2 gives 1.2 * 50 = 60, so that crop is cropped but not rescaled; 110 for the full
    // width is the reverse.
    const Case cases[] = {
        {Crop(0, 1, 1, 0, 100, 50, 2540), false, false},   {Crop(0.004, 0.996, 1.004, -0.004, 100, 50, 2540), false, false},
        {Crop(0.006, 1, 1, 0, 99, 50, 2540), true, false}, {Crop(0, 1, 1, 0, 110, 50, 2540), false, true},
        {Crop(0, 1.2, 1, 0, 100, 60, 2540), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.crop.IsCropped(tol), c.cropped) << c.crop.left << " " << c.crop.top;
        EXPECT_EQ(c.crop.IsRescaled(100, 50, tol), c.rescaled) << c.crop.cropWidth;
    }
}

TEST(PicturePlacement, CropSizesFollowThePlacementsUnits)
{
    PicturePlacement p;  // hundredths of a millimetre
    p.width = 2540;
    p.height = 1270;
    const PictureCrop inches = Crop(0, 1, 0.5, 0, 1, 1, 2);  // half an inch by half an inch
    p.SetCrop(&inches, false);
    std::int32_t w = 0, h = 0;
    p.CropSize(w, h);
    EXPECT_EQ(w, 1270);
    EXPECT_EQ(h, 1270);
    // The placement holds its own converted crop; the const one passed in still has 2 units to the
    // inch.
    EXPECT_EQ(p.Crop()->unitsX, 2540);

    // 2540 hundredths of a millimetre are one inch, which is 2 of the crop's units.
    p.SetCrop(&inches, true);  // the placement takes the crop's units instead
    EXPECT_EQ(p.unitsX, 2);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 1);
    p.CropSize(w, h);
    EXPECT_EQ(w, 1);

    // Removing the crop does not bring the old units back: the size is now the placement's width
    // of 2.
    p.SetCrop(nullptr, false);
    EXPECT_EQ(p.Crop(), nullptr);
    p.CropSize(w, h);
    EXPECT_EQ(w, 2);
}

TEST(PicturePlacement, CropBitmapShowsThePartAndTheMargin)
{
    // Left half red, right half blue; crop the right half with a tenth of
    // empty margin on the right at 100 pixels per inch.
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x) source.setPixel(x, y, qRgb(0, 0, 255));
    PicturePlacement p;
    p.width = 100;
    p.height = 50;
    p.unitsX = p.unitsY = 100;
    // The crop spans 0.6 of 100 pixels, so 60 come out: source columns 50 to 99 land at 0 to 49,
    // and the margin fills 50 to 59.
    const PictureCrop crop = Crop(0.5, 1, 1.1, 0, 60, 50, 100);
    p.SetCrop(&crop, false);
    const QImage out = CropBitmap(p, source, 100, lwp::Rgb(0, 255, 0));
    ASSERT_EQ(out.size(), QSize(60, 50));
    EXPECT_EQ(out.pixel(5, 25), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(45, 25), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(57, 25), qRgb(0, 255, 0));  // the margin takes the background
    // CropBitmap also updates the placement to describe the finished bitmap, so the same crop is
    // not applied a second time.
    EXPECT_EQ(p.width, 60);
    EXPECT_FALSE(p.CropApplied(0.005));

    PicturePlacement huge;
    huge.width = huge.height = 50000;
    huge.unitsX = huge.unitsY = 1;
    // 50000 inches at 96 pixels each would be 4.8 million pixels a side. The result is a null
    // image and the placement is left as it was.
    EXPECT_TRUE(CropBitmap(huge, source, 96, 0).isNull());
    EXPECT_EQ(huge.width, 50000);
}

}  // namespace
