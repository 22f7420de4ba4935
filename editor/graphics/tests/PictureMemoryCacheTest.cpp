// The memory cache of drawable pictures: sizes in kilobytes, shared objects
// living while any picture holds them, trimming down to the limit from the
// least recently used end, and the forms of the pictures cleared as their
// objects go.
#include <gtest/gtest.h>

#include <map>

#include "PictureMemoryCache.h"

namespace {

PictureObjectPtr Bytes(std::size_t n, bool enhanced = false)
{
    auto object = std::make_shared<PictureObject>();
    object->bytes.assign(n, 0);
    object->enhanced = enhanced;
    return object;
}

// A bitmap of kb kilobytes (256 pixels of 4 bytes each per kilobyte).
PictureObjectPtr Bitmap(int kb)
{
    auto object = std::make_shared<PictureObject>();
    object->bitmap.image.width = 256;
    object->bitmap.image.height = kb;
    return object;
}

class Cache : public ::testing::Test {
protected:
    std::map<std::uint32_t, PictureObjects> holders;
    PictureMemoryCache cache{[this](std::uint32_t h) -> PictureObjects* {
                                 const auto found = holders.find(h);
                                 return found == holders.end() ? nullptr : &found->second;
                             },
                             5};

    // The kinds and holders of the nodes from the head.
    std::vector<std::pair<int, const PictureObject*>> Order() const
    {
        std::vector<std::pair<int, const PictureObject*>> out;
        for (const auto& node : cache.Nodes()) out.emplace_back(node.kind, node.object.get());
        return out;
    }
};

TEST(CacheSizes, RoundedToTheNearestKilobyte)
{
    auto palette = std::make_shared<PictureObject>();
    palette->palette.resize(300);  // at most 256 entries count
    struct Case {
        int kind;
        PictureObjectPtr object;
        std::int32_t kb;
    };
    const Case cases[] = {
        {kCachedMetafile, Bytes(1536), 2}, {kCachedMetafile, Bytes(512), 1},
        {kCachedMetafile, Bytes(511), 0},  {kCachedMetafile, Bytes(4096, true), 0},  // an enhanced metafile counts nothing
        {kCachedBitmap, Bitmap(7), 7},     {kCachedPalette, palette, 1},
        {kCachedDib, Bytes(3000), 3},  // unreadable header: the block's size
    };
    for (const Case& c : cases) EXPECT_EQ(PictureMemoryCache::SizeKB(c.kind, *c.object), c.kb) << c.kind;
}

TEST_F(Cache, ASharedObjectLivesUntilItsLastHolderDropsIt)
{
    holders[1].bitmap = Bitmap(1);
    holders[2].bitmap = holders[1].bitmap;
    const std::weak_ptr<PictureObject> watch = holders[1].bitmap;
    cache.AddPicture(1, kCachedBitmap, false);
    cache.AddPicture(2, kCachedBitmap, false);
    ASSERT_EQ(cache.Nodes().size(), 1u);
    EXPECT_EQ(cache.Nodes().front().users, (std::vector<std::uint32_t>{1, 2}));

    EXPECT_TRUE(cache.DropPicture(1, kCachedBitmap));
    EXPECT_FALSE(holders[1].bitmap);
    EXPECT_EQ(cache.Nodes().size(), 1u);
    EXPECT_FALSE(watch.expired());
    EXPECT_FALSE(cache.DropPicture(1, kCachedBitmap));  // it holds none now
    EXPECT_TRUE(cache.DropPicture(2, kCachedBitmap));
    EXPECT_TRUE(cache.Nodes().empty());
    EXPECT_EQ(cache.UsedKB(), 0);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Cache, TrimsTheLeastRecentlyUsedAndClearsTheirHolders)
{
    const PictureObjectPtr a = Bitmap(2), b = Bitmap(2), c = Bitmap(2);
    holders[1].bitmap = a;
    holders[2].bitmap = b;
    cache.AddPicture(1, kCachedBitmap, false);
    cache.AddPicture(2, kCachedBitmap, false);
    EXPECT_TRUE(cache.TouchPicture(a.get(), kCachedBitmap, nullptr));  // a is newer than b now
    holders[3].bitmap = c;
    cache.AddPicture(3, kCachedBitmap, false);  // 6 KB >= 5: b goes
    EXPECT_EQ(Order(), (std::vector<std::pair<int, const PictureObject*>>{{kCachedBitmap, c.get()}, {kCachedBitmap, a.get()}}));
    EXPECT_FALSE(holders[2].bitmap);
    EXPECT_EQ(holders[1].bitmap, a);
    EXPECT_EQ(cache.UsedKB(), 4);
    EXPECT_FALSE(cache.TouchPicture(b.get(), kCachedBitmap, nullptr));
}

TEST_F(Cache, ALimitOfZeroKeepsTheHeadAndWhatThePictureDrawsWith)
{
    cache.SetLimitKB(0);
    const PictureObjectPtr old = Bitmap(1);
    holders[1].bitmap = old;
    cache.AddPicture(1, kCachedBitmap, false);
    auto palette = std::make_shared<PictureObject>();
    palette->palette.resize(16);
    holders[2].bitmap = Bitmap(3);
    holders[2].palette = palette;
    cache.AddPicture(2, kCachedBitmap, true);  // the palette goes to the head, the bitmap is protected
    ASSERT_EQ(cache.Nodes().size(), 2u);
    EXPECT_EQ(cache.Nodes().front().kind, kCachedPalette);
    EXPECT_FALSE(holders[1].bitmap);
    EXPECT_EQ(cache.UsedKB(), 3);

    // Every form of a picture at once; the palette goes last.
    EXPECT_TRUE(cache.DropPicture(2, kCachedAll));
    EXPECT_TRUE(holders[2].Empty());
    EXPECT_TRUE(cache.Nodes().empty());
    EXPECT_FALSE(cache.DropPicture(2, kCachedAll));
    EXPECT_FALSE(cache.DropPicture(99, kCachedBitmap));
}

}  // namespace
