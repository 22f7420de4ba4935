// The screen font cache: one font per choice, scale and device; full slot
// tables and a full cache; metrics kept per font; fonts forgotten with
// their device; the character set chosen for a face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertRecorder.h"
#include "ScreenFontCache.h"
#include "AlertIds.h"

namespace {

using graphics_test::Alerts;

// Builds a choice of weight 400. The -1 asks for no particular character set and the last 0 passes
// an empty mask of wanted ones.
FontChoice Choice(ScreenFontCache& cache, const std::string& face, std::int32_t size)
{
    FontChoice choice;
    choice.Update(cache, nullptr, face.c_str(), size, 0, 400, -1, 0);
    return choice;
}

std::unique_ptr<lwp::DeviceContext> Device() { return lwp::DeviceContext::CreateRaster(10, 10, 96); }

TEST(ScreenFontCache, OneFontPerChoiceScaleAndDeviceAndTheDevicesFontsGoWithIt)
{
    ScreenFontCache cache;
    auto screen = Device();
    auto page = Device();
    const FontChoice serif = Choice(cache, "Liberation Serif", 192);
    const int font = cache.GetFont(screen.get(), serif, 1);
    ASSERT_NE(font, 0);
    // A repeated request finds the entry already made, so neither the font number nor the count
    // changes.
    EXPECT_EQ(cache.GetFont(screen.get(), serif, 1), font);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(screen->SpecOf(font).height, 192);
    EXPECT_NE(cache.GetFont(page.get(), serif, 1), 0);
    EXPECT_EQ(cache.Count(), 2);
    // The scale multiplies the height, 2 * 192 = 384, and makes a separate entry on the same
    // device.
    const int doubled = cache.GetFont(screen.get(), serif, 2);
    EXPECT_EQ(screen->SpecOf(doubled).height, 384);
    EXPECT_EQ(cache.Count(), 3);
    // Metrics live with the font; the screen's go with the screen.
    cache.SetBasicMetrics(screen.get(), font, 170, 40, 0);
    cache.SetMetric(screen.get(), font, 30, 24);
    std::int32_t value = 0;
    // The first of the basic metrics is read back under number 19, while other numbers are stored
    // one by one with SetMetric. A number that was not stored, such as 31, reports false rather
    // than a zero value.
    EXPECT_TRUE(cache.GetMetric(screen.get(), font, 19, value));
    EXPECT_EQ(value, 170);
    EXPECT_TRUE(cache.GetMetric(screen.get(), font, 30, value));
    EXPECT_EQ(value, 24);
    EXPECT_FALSE(cache.GetMetric(screen.get(), font, 31, value));
    EXPECT_FALSE(cache.GetMetric(screen.get(), font, 45, value));
    // Both screen fonts go, at heights 192 and 384, which takes the count from 3 to 1.
    cache.ForgetDC(screen.get());
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_FALSE(cache.GetMetric(screen.get(), font, 19, value));
    EXPECT_TRUE(cache.AddRef(page.get(), cache.GetFont(page.get(), serif, 1)));
    EXPECT_EQ(cache.Count(), 1) << "the page's font stayed";
}

TEST(ScreenFontCache, AFullSlotTableAlertsAndGivesNoFont)
{
    Alerts alerts;
    ScreenFontCache cache;
    auto dc = Device();
    for (int i = 0; i < ScreenFontCache::kFaceSlots; ++i)
        ASSERT_NE(cache.GetFont(dc.get(), Choice(cache, "Face " + std::to_string(i), 160), 1), 0) << i;
    EXPECT_TRUE(alerts.shown.empty());
    // This face must be one the loop has not used: were kFaceSlots above 32, it would already have
    // a slot and get a font.
    EXPECT_EQ(cache.GetFont(dc.get(), Choice(cache, "Face 32", 160), 1), 0);
    EXPECT_EQ(alerts.shown, std::vector<unsigned>{alertid::kFontFacesFull});
    // Weights have sixteen slots.
    for (std::int16_t weight = 100; weight <= 1600; weight += 100) {
        // Face 0 already has its slot, so only the table of weights fills up. Weight 400 is among
        // the sixteen and was already taken by the fonts above, which makes 1700 the seventeenth.
        FontChoice choice = Choice(cache, "Face 0", 160);
        choice.weight = weight;
        cache.GetFont(dc.get(), choice, 1);
    }
    FontChoice heavy = Choice(cache, "Face 0", 160);
    heavy.weight = 1700;
    EXPECT_EQ(cache.GetFont(dc.get(), heavy, 1), 0);
    // The alert about faces is still first in the list, so only the last one is compared.
    EXPECT_EQ(alerts.shown.back(), alertid::kFontWeightsFull);
}

TEST(ScreenFontCache, AFullCacheReplacesTheOnlyUnreferencedFontAndGivesNoneWhenAllAreHeld)
{
    Alerts alerts;
    ScreenFontCache cache;
    auto dc = Device();
    std::vector<int> fonts;
    for (int i = 0; i < ScreenFontCache::kMaxFonts; ++i) {
        fonts.push_back(cache.GetFont(dc.get(), Choice(cache, "Liberation Sans", 100 + i), 1));
        // GetFont alone does not hold a font. Entry 5 gets no AddRef and so is the one entry open
        // to replacement.
        if (i != 5) cache.AddRef(dc.get(), fonts.back());
    }
    cache.SetBasicMetrics(dc.get(), fonts[5], 80, 20, 0);
    // Entry 5 was used last, yet it is the one replaced.
    cache.GetFont(dc.get(), Choice(cache, "Liberation Sans", 105), 1);
    // Size 500 must lie outside the sizes made in the loop, or this would find an existing entry
    // and replace nothing.
    const int newer = cache.GetFont(dc.get(), Choice(cache, "Liberation Sans", 500), 1);
    ASSERT_NE(newer, 0);
    EXPECT_EQ(cache.Count(), ScreenFontCache::kMaxFonts);
    std::int32_t a = 0, d = 0, o = 0;
    // The metrics go with the replaced font, so its old number finds none.
    EXPECT_FALSE(cache.GetBasicMetrics(dc.get(), fonts[5], a, d, o));
    // Holding the new font leaves no entry free. The next request then gives 0 without an alert,
    // unlike a full slot table.
    cache.AddRef(dc.get(), newer);
    EXPECT_EQ(cache.GetFont(dc.get(), Choice(cache, "Liberation Sans", 501), 1), 0);
    EXPECT_TRUE(alerts.shown.empty());
    // A released font makes room again.
    cache.Release(dc.get(), fonts[0]);
    EXPECT_NE(cache.GetFont(dc.get(), Choice(cache, "Liberation Sans", 501), 1), 0);
}

TEST(ScreenFontCache, TheCharsetFollowsTheKeyboardElseTheMasksFirstCharset)
{
    struct Case {
        std::uint32_t mask;
        std::uint8_t charset;
    };
    // A Western keyboard.
    const Case cases[] = {{0, 0}, {0x1 | 0x4, 0}, {0x60, 177}, {0x4, 204}, {0x20000 | 0x8, 128}, {0x400, 0}};
    for (const Case& c : cases) EXPECT_EQ(ScreenFontCache::ChooseCharset(c.mask, 0, 0x1), c.charset) << std::hex << c.mask;
    // A Greek keyboard takes a mask with Greek.
    EXPECT_EQ(ScreenFontCache::ChooseCharset(0x8 | 0x1, 161, 0x8), 161);

    lwp::EnsureGuiApplication();  // the faces' character sets come from the font system
    ScreenFontCache cache;
    FontChoice symbol = Choice(cache, "Symbol", 160);
    // The updates build on each other, so their order matters. A null face name keeps the face the
    // choice already has.
    EXPECT_TRUE(symbol.Update(cache, nullptr, nullptr, 0, -1, -1, 2, 0));
    EXPECT_EQ(symbol.charset, 2);
    EXPECT_FALSE(symbol.Update(cache, nullptr, "Symbol", 0, -1, -1, 0, 0)) << "a symbol face keeps its charset";
    EXPECT_TRUE(symbol.Update(cache, nullptr, "Liberation Serif", 0, -1, -1, -1, 0));
    // Leaving the symbol face drops its charset 2 as well; with none asked for, the choice falls
    // back to 1.
    EXPECT_EQ(symbol.charset, 1);
    // Wanted Cyrillic of a face installed with it.
    EXPECT_TRUE(symbol.Update(cache, nullptr, nullptr, 0, -1, -1, -1, 0x4));
    EXPECT_EQ(symbol.charset, 204);
}

}  // namespace
