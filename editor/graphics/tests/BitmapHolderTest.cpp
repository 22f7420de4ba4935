// Held pictures: loaded from packed bitmaps and files, measured in
// logical units and twips, drawn stretched, and copies of the screen.
#include <gtest/gtest.h>

#include "BitmapHolder.h"

namespace {

// Despite the name, the picture has two halves and no change down its height: columns below w / 2
// are red, the others blue. With w = 4, columns 0 and 1 are red, 2 and 3 blue.
QImage Quarters(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

TEST(BitmapHolder, SizesInLogicalUnitsAndTwips)
{
    lwp::EnsureGuiApplication();
    auto dc = lwp::DeviceContext::CreateRaster(200, 200, 96);
    BitmapHolder holder;
    lwp::LPoint size;
    EXPECT_FALSE(holder.GetSize(dc.get(), size, false));
    EXPECT_EQ(size.x, 0);
    holder.SetBitmap(Quarters(96, 48));
    // The last argument asks for twips: 96 pixels at 96 dpi are one inch, 1440 twips, and 48
    // pixels are 720.
    ASSERT_TRUE(holder.GetSourceSize(dc.get(), size, true));
    EXPECT_EQ(size.x, 1440);
    EXPECT_EQ(size.y, 720);
    ASSERT_TRUE(holder.GetSize(dc.get(), size, false));
    EXPECT_EQ(size.x, 1152);  // an inch
    // Without a device context the answer is false, yet size is still filled, with the plain pixel
    // width of 96.
    EXPECT_FALSE(holder.GetSourceSize(nullptr, size, false));
    EXPECT_EQ(size.x, 96);
}

TEST(BitmapHolder, DrawsStretchedAndCopiesTheScreenBack)
{
    lwp::EnsureGuiApplication();
    auto dc = lwp::DeviceContext::CreateRaster(200, 100, 1152);  // a logical unit is a pixel
    BitmapHolder holder;
    auto dib = MakeDibFromBitmap(Quarters(4, 2), nullptr, DibImage::kInfo);
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(dib->ToPacked(packed));
    ASSERT_TRUE(holder.FromPackedDib(packed.data(), packed.size()));
    EXPECT_FALSE(holder.Draw(*dc, {0, 0, 100, 50}, 4));  // only copying is offered
    ASSERT_TRUE(holder.Draw(*dc, {0, 0, 100, 50}, BitmapHolder::kCopy));
    lwp::Colour c = 0;
    // The four columns are stretched to 25 pixels each, so red meets blue at x = 50. The samples
    // at 20 and 80 keep clear of that edge, and (150, 75) lies outside the target and must still
    // be white.
    ASSERT_TRUE(dc->PixelAt(20, 25, c));
    EXPECT_EQ(c, lwp::Rgb(255, 0, 0));
    ASSERT_TRUE(dc->PixelAt(80, 25, c));
    EXPECT_EQ(c, lwp::Rgb(0, 0, 255));
    ASSERT_TRUE(dc->PixelAt(150, 75, c));
    EXPECT_EQ(c, lwp::Rgb(255, 255, 255));

    BitmapHolder copy;
    // The copy takes x from 10 to 90, so it is 80 wide and its colour edge moves from 50 to 40.
    // Drawn at 100, the edge falls at 140, between the samples at 102 and 178.
    ASSERT_TRUE(copy.CreateScaled(*dc, {10, 0, 90, 50}));
    EXPECT_EQ(copy.SourceRect().right, 80);
    ASSERT_TRUE(copy.Draw(*dc, {100, 50, 180, 100}, BitmapHolder::kCopy));
    ASSERT_TRUE(dc->PixelAt(102, 75, c));
    EXPECT_EQ(c, lwp::Rgb(255, 0, 0));
    ASSERT_TRUE(dc->PixelAt(178, 75, c));
    EXPECT_EQ(c, lwp::Rgb(0, 0, 255));
    // A rectangle of no width is refused, and the picture held from the earlier copy is gone
    // afterwards as well.
    EXPECT_FALSE(copy.CreateScaled(*dc, {10, 10, 10, 40}));
    EXPECT_FALSE(copy.HasBitmap());
}

TEST(BitmapHolder, PalettesAreMarkedChangedUntilDrawn)
{
    lwp::EnsureGuiApplication();
    auto dc = lwp::DeviceContext::CreateRaster(20, 20, 1152);
    QImage indexed(2, 2, QImage::Format_Indexed8);
    // Every pixel uses entry 1, whose blue part is 6; that value must survive the way through the
    // packed bitmap into the holder's palette.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    indexed.fill(1);
    auto dib = MakeDibFromBitmap(indexed, nullptr, DibImage::kInfo);
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(dib->ToPacked(packed));
    BitmapHolder holder;
    ASSERT_TRUE(holder.FromPackedDib(packed.data(), packed.size()));
    ASSERT_NE(holder.Palette(), nullptr);
    EXPECT_EQ(holder.Palette()->at(1).blue, 6);
    EXPECT_TRUE(holder.PaletteChanged());
    ASSERT_TRUE(holder.Draw(*dc, {0, 0, 10, 10}, BitmapHolder::kCopy));
    EXPECT_FALSE(holder.PaletteChanged());
    holder.Release();
    EXPECT_EQ(holder.Palette(), nullptr);
    EXPECT_FALSE(holder.Draw(*dc, {0, 0, 10, 10}, BitmapHolder::kCopy));
}

}  // namespace
