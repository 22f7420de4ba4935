// Which files of a graphic a use has to itself (what the frames ask before
// they place a picture's files), and the flags of each side.
#include <gtest/gtest.h>

#include <functional>

#include "GraphicsService.h"

namespace {

FileSpec Path(const char* text) { return FileSpec(TextString(text)); }

TEST(Pictures, AFileIsUnsharedOnlyForItsOnlyKindAndEntry)
{
    GraphicsService service{nullptr, "", ""};
    const std::int32_t a = service.AcquireGraphic(Path("/tmp/t.emf"), 0x2, Path("/doc/a.png"), 0x4, 0);
    ASSERT_NE(a, 0);
    EXPECT_EQ(service.FileFlagsOf(a, 1), 0x4u);
    EXPECT_EQ(service.FileFlagsOf(a, 2), 0x2u);
    struct Case {
        const char* step;
        std::function<void()> change;
        bool sourceFor0, sourceFor1, targetFor0;
    };
    std::int32_t other = 0;
    const Case cases[] = {
        {"alone", [] {}, true, false, true},
        {"another kind uses it", [&] { service.AddUse(a, 2); }, false, false, false},
        {"that use gone", [&] { service.ReleaseGraphic(a, 2); }, true, false, true},
        // Another graphic of the same converted file shares that file only.
        {"target shared", [&] { other = service.AcquireGraphic(Path("/tmp/t.emf"), 0, FileSpec(), 0, 1); }, true, false, false},
        {"sharer gone", [&] { service.ReleaseGraphic(other, 1); }, true, false, true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(service.IsFileUnshared(a, 1, 0), c.sourceFor0) << c.step;
        EXPECT_EQ(service.IsFileUnshared(a, 1, 1), c.sourceFor1) << c.step;
        EXPECT_EQ(service.IsFileUnshared(a, 2, 0), c.targetFor0) << c.step;
    }
    EXPECT_FALSE(service.IsFileUnshared(0x7FFF, 1, 0));
    EXPECT_EQ(service.FileFlagsOf(0x7FFF, 1), 0u);
}

}  // namespace
