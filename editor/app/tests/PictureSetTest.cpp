// Picture sets: the picture shown by index (the first one for an index out
// of range), sizes with and without the view's zoom, the screen copy under
// a picture taken and drawn back, and the cache references the set holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppResources.h"
#include "AppTestSupport.h"
#include "PictureTestSupport.h"
#include "PictureSet.h"
#include "platform/res/Resources.h"

namespace {

using app_test::Png;

class PictureSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_test::Qt();
        std::vector<lwp::BundleItem> items = {{lwp::kResTypeBitmap, 11800, Png(40, 20, qRgb(255, 0, 0))},
                                              {lwp::kResTypeBitmap, 11801, Png(40, 20, qRgb(0, 0, 255))}};
        for (const auto& [id, text] : std::vector<std::pair<unsigned, std::string>>{{4007, "Arrow"}, {4006, "set:"}})
            items.push_back({lwp::kResTypeString, id, std::vector<unsigned char>(text.begin(), text.end())});
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        // One logical unit to the pixel.
        dc_ = lwp::DeviceContext::CreateRaster(100, 60, 1152);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override { SetAppResourceHandle(nullptr); }
    lwp::Colour Pixel(int x, int y)
    {
        lwp::Colour c = 0;
        EXPECT_TRUE(dc_->PixelAt(x, y, c));
        return c;
    }

    std::unique_ptr<lwp::ResModule> module_;
    std::unique_ptr<lwp::DeviceContext> dc_;
    PictureCache cache_;
};

TEST_F(PictureSetTest, ShowsTheCurrentPictureOrTheFirst)
{
    PictureSet set(cache_, dc_.get(), "arrow", 0);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Name().str(), "Arrow");
    struct Case {
        int current;
        lwp::Colour colour;
    };
    for (const Case& c : {Case{0, lwp::Rgb(255, 0, 0)}, Case{1, lwp::Rgb(0, 0, 255)}, Case{PictureSet::kNone, lwp::Rgb(255, 0, 0)},
                          Case{5, lwp::Rgb(255, 0, 0)}}) {
        set.SetCurrentIndex(c.current);
        ASSERT_TRUE(set.Draw(*dc_, {10, 10}, nullptr, PictureSet::kCopy, false)) << c.current;
        EXPECT_EQ(Pixel(30, 20), c.colour) << c.current;
    }
    EXPECT_EQ(set.IndexOf(PictureKey::Resource(11801)), 1);
    EXPECT_EQ(set.IndexOf(PictureKey::Resource(11900)), PictureSet::kNone);
    EXPECT_TRUE(set.SelectSource(PictureKey::Resource(11801)));
    EXPECT_EQ(set.CurrentNameId(), 11801u);
    std::string names;
    EXPECT_EQ(set.AppendNames(names), 9);
    EXPECT_EQ(names, "set:Arrow");

    // An unknown list gives an empty set that draws nothing.
    PictureSet none(cache_, dc_.get(), "no such list", 0);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.Draw(*dc_, {0, 0}, nullptr, PictureSet::kCopy, false));
}

TEST_F(PictureSetTest, SizesFollowTheZoomExceptInTwips)
{
    PictureSet set(cache_, dc_.get(), PictureKey::Resource(11800));
    struct Case {
        int zoom;
        bool twips;
        lwp::LPoint size;
    };
    for (const Case& c : {Case{150, false, {60, 30}}, Case{100, false, {40, 20}}, Case{0, false, {40, 20}}, Case{150, true, {50, 25}}}) {
        lwp::LPoint size;
        ASSERT_TRUE(set.MeasureSize(*dc_, c.zoom, size, c.twips)) << c.zoom;
        EXPECT_EQ(size.x, c.size.x) << c.zoom << c.twips;
        EXPECT_EQ(size.y, c.size.y) << c.zoom << c.twips;
    }
    // As a document object's box: twips at the screen's 96 pixels per inch.
    Extent box;
    ASSERT_TRUE(set.MeasureText(nullptr, box, 0, -1));
    EXPECT_EQ(box.width, 600);
    EXPECT_EQ(box.height, 300);
}

TEST_F(PictureSetTest, TheScreenUnderAPictureIsKeptAndDrawnBack)
{
    dc_->FillRect({0, 0, 100, 60}, lwp::Rgb(0, 200, 0));
    PictureSet set(cache_, dc_.get(), PictureKey::Resource(11800));
    ASSERT_TRUE(set.Draw(*dc_, {5, 5}, nullptr, PictureSet::kCopy, true));
    ASSERT_NE(set.Background(), 0);
    EXPECT_EQ(Pixel(20, 15), lwp::Rgb(255, 0, 0));
    EXPECT_EQ(cache_.RealisedCount(), 2);  // the picture and one copy
    // A second draw lets the first copy go before taking its own.
    ASSERT_TRUE(set.Draw(*dc_, {5, 5}, nullptr, PictureSet::kCopy, true));
    EXPECT_EQ(cache_.RealisedCount(), 2);
    EXPECT_EQ(cache_.RefCount(set.Background()), 1);
    ASSERT_TRUE(set.RestoreBackground(*dc_, {5, 5}, nullptr));
    // What lay under the first draw was green; the second copy took red.
    EXPECT_EQ(Pixel(20, 15), lwp::Rgb(255, 0, 0));
    dc_->FillRect({0, 0, 100, 60}, lwp::Rgb(0, 200, 0));
    ASSERT_TRUE(set.Draw(*dc_, {50, 5}, nullptr, PictureSet::kCopy, true));
    dc_->FillRect({0, 0, 100, 60}, lwp::Rgb(9, 9, 9));
    ASSERT_TRUE(set.RestoreBackground(*dc_, {50, 5}, nullptr));
    EXPECT_EQ(Pixel(60, 15), lwp::Rgb(0, 200, 0));
}

TEST_F(PictureSetTest, CopiesHoldTheirOwnReferences)
{
    const int handle = [&] {
        PictureSet set(cache_, dc_.get(), PictureKey::Resource(11800));
        const int h = set.Handles().front();
        EXPECT_EQ(cache_.RefCount(h), 1);
        {
            std::unique_ptr<FontHandleSet> copy = set.Clone();
            EXPECT_EQ(cache_.RefCount(h), 2);
            EXPECT_TRUE(copy->Equals(set));
            PictureSet other(cache_, dc_.get(), "arrow", 0);
            EXPECT_FALSE(other.Equals(set));
            other = set;
            EXPECT_TRUE(other.Equals(set));
            EXPECT_EQ(cache_.RefCount(h), 3);
        }
        EXPECT_EQ(cache_.RefCount(h), 1);
        return h;
    }();
    EXPECT_EQ(cache_.RefCount(handle), 0);
}

}  // namespace
