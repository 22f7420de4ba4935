// The picture cache: one item per key with a reference count, pictures
// made when a device context first needs them, snapshots of a device,
// handles that are gone answering nothing, and the built-in named pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "AppResources.h"
#include "AppTestSupport.h"
#include "PictureTestSupport.h"
#include "PictureCache.h"
#include "platform/afx/Afx.h"
#include "platform/res/Resources.h"

namespace {

using app_test::Png;

// Drives a PictureCache with a small resource bundle, a temporary folder and a raster device that
// are built afresh for every fixture test. A key goes into Acquire and comes back as an integer
// handle, which the later calls take. The picture behind a handle is made when a call first brings
// a device, and it goes with the last reference. Resource pictures and list names come from the
// module set as the application's resource handle, so that shared handle is set before any lookup
// and cleared before the module is destroyed. The last test does the same with the program's own
// module.
class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_test::Qt();
        std::vector<lwp::BundleItem> items = {{lwp::kResTypeBitmap, 11800, Png(4, 3, qRgb(255, 0, 0))},
                                              {lwp::kResTypeBitmap, 11801, Png(2, 2, qRgb(0, 0, 255))}};
        for (const auto& [id, text] :
             std::vector<std::pair<unsigned, std::string>>{{4007, "Arrow"}, {4013, "Check"}, {4141, "CHECK"}, {4027, "First of ten"}})
            items.push_back({lwp::kResTypeString, id, std::vector<unsigned char>(text.begin(), text.end())});
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        // mkdtemp writes the folder's real name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/lw-pictures-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        dc_ = lwp::DeviceContext::CreateRaster(40, 30, 96);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override
    {
        // The handle is a raw pointer to what module_ owns, and members are destroyed after
        // TearDown, so it is cleared while the module still exists.
        SetAppResourceHandle(nullptr);
        std::filesystem::remove_all(folder_);
    }
    lwp::Colour Pixel(int x, int y)
    {
        lwp::Colour c = 0;
        // EXPECT inside a helper that returns a value: a failed read marks the test as failed, yet
        // the test goes on with colour 0.
        EXPECT_TRUE(dc_->PixelAt(x, y, c));
        return c;
    }
    // Logical units of the device for a pixel count.
    std::int32_t Logical(int pixels) const { return pixels * 1152 / 96; }

    std::unique_ptr<lwp::ResModule> module_;
    std::unique_ptr<lwp::DeviceContext> dc_;
    std::string folder_;
};

TEST_F(PictureCacheTest, EqualKeysShareOneItemUntilTheLastReleaseAndThenAnswerNothing)
{
    PictureCache cache;
    const int a = cache.Acquire(nullptr, PictureKey::Resource(11800));
    EXPECT_EQ(cache.Acquire(nullptr, PictureKey::Resource(11800)), a);
    EXPECT_EQ(cache.RefCount(a), 2);
    const std::string path = folder_ + "/pic.png";
    // No file is written at this path. Without a device Acquire does not need one, and equal path
    // text alone makes two keys the same item.
    const int f = cache.Acquire(nullptr, PictureKey::File(std::string(path)));
    EXPECT_EQ(cache.Acquire(nullptr, PictureKey::File(folder_ + "/" + "pic.png")), f);
    // Snapshot(0) asks for a new item each time, unlike the other keys. The cache numbers them 1
    // and 2, which the names below and the lookup of Snapshot(2) rely on.
    const int s1 = cache.Acquire(nullptr, PictureKey::Snapshot(0));
    const int s2 = cache.Acquire(nullptr, PictureKey::Snapshot(0));
    EXPECT_NE(s1, s2);
    EXPECT_EQ(cache.Acquire(nullptr, PictureKey{7, 1, {}, 0}), 0);

    struct Case {
        int handle;
        unsigned resourceId;
        bool file;
        std::string name;
    };
    const Case cases[] = {
        {a, 11800, false, "11800"}, {f, PictureCache::kFilePictureId, true, path}, {s1, 0, false, "1"}, {s2, 0, false, "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache.GetResourceId(c.handle), c.resourceId);
        EXPECT_EQ(cache.IsFilePicture(c.handle), c.file);
        std::string name = "x";
        // The result is the count of characters added, not the new length: for 11800 it is 5,
        // while the string grows from "x" to "x11800".
        EXPECT_EQ(cache.AppendName(c.handle, name), static_cast<int>(c.name.size()));
        EXPECT_EQ(name, "x" + c.name);
    }
    EXPECT_EQ(cache.FindHandle(PictureKey::Snapshot(2)), s2);
    EXPECT_EQ(cache.FindHandle(PictureKey::Resource(11801)), 0);

    // Released once more than acquired: gone, and the handle answers nothing.
    cache.Release(a);
    // Two acquires and one release leave one reference, so the item is still found under its old
    // handle.
    EXPECT_EQ(cache.FindHandle(PictureKey::Resource(11800)), a);
    cache.Release(a);
    // The count reached 0 on the release before. This extra one meets a handle that is already
    // gone and must change nothing.
    cache.Release(a);
    EXPECT_EQ(cache.FindHandle(PictureKey::Resource(11800)), 0);
    EXPECT_FALSE(cache.AddRef(a));
    EXPECT_EQ(cache.GetResourceId(a), 0u);
    EXPECT_FALSE(cache.Draw(a, *dc_, {0, 0, 10, 10}));
    std::string name;
    EXPECT_EQ(cache.AppendName(a, name), 0);
}

TEST_F(PictureCacheTest, KeysOfOneBucketAreFoundWhateverTheOrderTheyCameIn)
{
    PictureCache cache;
    // Ids 8 apart share a bucket; a file name's bucket sums signed bytes.
    EXPECT_EQ(PictureCache::BucketOf(PictureKey::Resource(8)), PictureCache::BucketOf(PictureKey::Resource(24)));
    // The byte E9 read as signed is -23, and its low three bits give bucket 1.
    EXPECT_EQ(PictureCache::BucketOf(PictureKey::File("\xE9")), (-23) & 7);
    std::vector<int> handles;
    // All four ids are multiples of 8, so they fall in one bucket, and they arrive neither rising
    // nor falling.
    for (std::uint16_t id : {40, 8, 72, 24}) handles.push_back(cache.Acquire(nullptr, PictureKey::Resource(id)));
    int i = 0;
    for (std::uint16_t id : {40, 8, 72, 24}) EXPECT_EQ(cache.FindHandle(PictureKey::Resource(id)), handles[i++]);
    // Takes out 72, which came in between the others. Unlinking it must not lose its neighbours in
    // the bucket.
    cache.Release(handles[2]);
    EXPECT_EQ(cache.FindHandle(PictureKey::Resource(72)), 0);
    EXPECT_EQ(cache.FindHandle(PictureKey::Resource(40)), handles[0]);
}

TEST_F(PictureCacheTest, PicturesAreMadeWhenADeviceNeedsThemAndDrawnAndMeasured)
{
    PictureCache cache;
    const int red = cache.Acquire(nullptr, PictureKey::Resource(11800));
    EXPECT_FALSE(cache.IsRealised(red));
    lwp::LPoint size;
    // Asking for the size is enough to make the picture, as it needs the device. GetSize answers
    // in pixels, 4 by 3, while GetExtent below answers in logical units, 48 by 36 at 12 to the
    // pixel.
    ASSERT_TRUE(cache.GetSize(red, *dc_, size));
    EXPECT_TRUE(cache.IsRealised(red));
    EXPECT_EQ(size.x, 4);
    EXPECT_EQ(size.y, 3);
    ASSERT_TRUE(cache.GetExtent(red, *dc_, size));
    EXPECT_EQ(size.x, Logical(4));
    EXPECT_EQ(size.y, Logical(3));
    // The 4 by 3 picture is stretched to 96 by 72 units, which is 8 by 6 pixels. Pixel 2,2 lies
    // inside and is red, since a Colour keeps red in its low byte; 20,20 lies outside and stays
    // white.
    ASSERT_TRUE(cache.Draw(red, *dc_, {0, 0, Logical(8), Logical(6)}));
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);

    // A file, given at once a device.
    const std::string path = folder_ + "/blue.png";
    const std::vector<unsigned char> png = Png(5, 7, qRgb(0, 0, 255));
    app_test::WriteFile(path, std::string(png.begin(), png.end()));
    const int blue = cache.Acquire(dc_.get(), PictureKey::File(path));
    EXPECT_TRUE(cache.IsRealised(blue));
    EXPECT_EQ(cache.RealisedCount(), 2);
    EXPECT_EQ(cache.MostRecent(), blue);
    // A further reference also moves the item to the front, so the most recent one is not simply
    // the last acquired.
    EXPECT_TRUE(cache.AddRef(red));
    EXPECT_EQ(cache.MostRecent(), red);

    // What cannot be made cannot be drawn or measured.
    for (const PictureKey& key : {PictureKey::Resource(11999), PictureKey::File(folder_ + "/none.png")}) {
        // Acquire still gives a handle for a picture that does not exist. The failure shows when a
        // device asks for it, and the item stays unrealised.
        const int missing = cache.Acquire(nullptr, key);
        ASSERT_NE(missing, 0);
        EXPECT_FALSE(cache.Draw(missing, *dc_, {0, 0, 10, 10}));
        EXPECT_FALSE(cache.GetSize(missing, *dc_, size));
        EXPECT_FALSE(cache.IsRealised(missing));
    }
    // The last release lets the picture go.
    cache.Release(blue);
    // Blue had a single reference. Red remains, and the two missing pictures were never counted.
    EXPECT_EQ(cache.RealisedCount(), 1);
}

TEST_F(PictureCacheTest, ASnapshotCopiesTheRectangleOfTheDevice)
{
    PictureCache cache;
    dc_->FillRect({Logical(10), Logical(5), Logical(20), Logical(15)}, 0x00FF00);
    const int shot = cache.AcquireSnapshot(*dc_, {Logical(10), Logical(5), Logical(20), Logical(15)});
    ASSERT_TRUE(cache.IsRealised(shot));
    lwp::LPoint size;
    ASSERT_TRUE(cache.GetSize(shot, *dc_, size));
    EXPECT_EQ(size.x, 10);
    EXPECT_EQ(size.y, 10);
    // Drawing on a second device shows that the snapshot holds its own pixels and does not read
    // from the device it was taken of.
    auto other = lwp::DeviceContext::CreateRaster(20, 20, 96);
    ASSERT_TRUE(cache.Draw(shot, *other, {0, 0, Logical(10), Logical(10)}));
    lwp::Colour c = 0;
    ASSERT_TRUE(other->PixelAt(5, 5, c));
    EXPECT_EQ(c, 0x00FF00u);
    // Without a device there is nothing to copy.
    const int empty = cache.Acquire(nullptr, PictureKey::Snapshot(0));
    EXPECT_FALSE(cache.GetSize(empty, *dc_, size));
}

TEST_F(PictureCacheTest, TheNamedPicturesAreListedAllOrByName)
{
    std::vector<NamedPictures> named;
    // The fixture's bundle has just four strings and two bitmaps, yet all 31 lists come back:
    // neither a missing name nor a missing picture drops a list here.
    ASSERT_EQ(BuildNamedPictures(named), 31);
    ASSERT_EQ(named.size(), 31u);
    EXPECT_EQ(std::string(named[0].name.c_str()), "Arrow");
    ASSERT_EQ(named[0].keys.size(), 2u);
    EXPECT_TRUE(named[0].keys[0].Equals(PictureKey::Resource(11800)));
    EXPECT_TRUE(named[0].keys[1].Equals(PictureKey::Resource(11801)));
    EXPECT_TRUE(named[21].keys[0].Equals(PictureKey::Resource(11826)));
    EXPECT_TRUE(named[30].keys[0].Equals(PictureKey::Resource(11835)));
    // By name without regard to case: the last match stays.
    EXPECT_EQ(BuildNamedPictures(named, "check"), 2);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].keys.size(), 2u);
    EXPECT_TRUE(named[0].keys[0].Equals(PictureKey::Resource(11822)));
    // No match also empties the vector, so the list from the call before does not linger.
    EXPECT_EQ(BuildNamedPictures(named, "nothing"), 0);
    EXPECT_TRUE(named.empty());
}

// The program's own resources name every built-in list once and hold a
// picture for each of its states.
TEST(PictureCacheResources, EveryBuiltInListHasANameAndItsPictures)
{
    app_test::Qt();
    auto module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    SetAppResourceHandle(module.get());
    std::vector<NamedPictures> named;
    ASSERT_EQ(BuildNamedPictures(named), 31);
    std::set<std::string> names;
    for (const NamedPictures& list : named) {
        const std::string name = list.name.c_str();
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        for (const PictureKey& key : list.keys)
            EXPECT_FALSE(afx::LoadBitmapResource(module.get(), key.id).isNull()) << name << " " << key.id;
        std::vector<NamedPictures> one;
        // The set above compares names exactly, while this lookup ignores case. A result of 1
        // therefore also rules out two names that differ in case alone.
        EXPECT_EQ(BuildNamedPictures(one, name.c_str()), 1) << name;
    }
    // The local module is destroyed when the test returns, so the shared handle must let go of it
    // first.
    SetAppResourceHandle(nullptr);
}

}  // namespace
