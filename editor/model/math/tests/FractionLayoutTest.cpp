// Fraction settings, part styles and placement.
#include <gtest/gtest.h>

#include "math/FractionLayout.h"

namespace {

// The high byte is the math style, and the low byte goes through unchanged except that 1 comes
// back as 2. Form 0 keeps the math style, with 0 read as 3; forms 1 and 2 force the pair 1/2 or
// 3/4 and keep odd or even, so 0x0602 under form 2 gives 0x0402.
TEST(FractionLayout, PartStyleByForm)
{
    const struct {
        std::int32_t form;
        std::uint16_t style, parts;
    } cases[] = {
        {0, 0x0001, 0x0302}, {0, 0x0601, 0x0602}, {0, 0x0503, 0x0503}, {1, 0x0001, 0x0102}, {1, 0x0402, 0x0202},
        {1, 0x0703, 0x0103}, {2, 0x0001, 0x0302}, {2, 0x0602, 0x0402}, {2, 0x0507, 0x0307},
    };
    for (const auto& c : cases) {
        FractionSettings settings;
        settings.form = c.form;
        EXPECT_EQ(settings.PartStyle(c.style), c.parts) << c.form << " " << c.style;
    }
}

TEST(FractionLayout, SettingsAndCodes)
{
    FractionSettings settings;
    settings.Set(0, 1, kFractionBar, 0xE081, 0, nullptr);
    EXPECT_EQ(settings.delimiters, 0u);
    // The left character fills the upper 16 bits and the right one the lower; 0x1E080 is cut to
    // 0xE080 first.
    settings.Set(0, 0, kFractionBinomial, 0x1E080, 0xE096, nullptr);
    EXPECT_EQ(settings.delimiters, 0xE080E096u);
    const struct {
        std::int32_t bar;
        std::uint16_t left, right, code;
    } codes[] = {
        {0, 0xE080, 0xE096, 63001}, {0, 0, 0, 63002},           {2, 0, 0, 63003},           {1, 0, 0, 63000},
        {1, 0xE081, 0xE097, 63004}, {0, 0xE081, 0xE097, 63005}, {2, 0xE080, 0xE096, 63006}, {1, 0xE080, 0, 63000},
    };
    for (const auto& c : codes) EXPECT_EQ(FractionSettings::CodeFor(c.bar, c.left, c.right), c.code);
}

// Ignores its arguments, so the fenced sums below depend on fixed numbers: 15 up, 15 down, 6 wide.
Extent FixedDelimiter(void*, char16_t, const Extent&) { return Extent{15, 15, 6}; }

TEST(FractionLayout, Placement)
{
    FractionSettings settings;
    FractionMetrics metrics;
    metrics.gap = 2;
    FractionRecord narrow(1);
    // Extents list height, depth, width. The narrower numerator is centred over the denominator: 4
    // + (30 - 10) / 2 = 14.
    PlaceFraction(narrow, settings, metrics, Extent{0, 0, 10}, Extent{0, 0, 30}, nullptr, nullptr);
    EXPECT_EQ(narrow.numX, 14);
    EXPECT_EQ(narrow.denomX, 4);
    EXPECT_EQ(narrow.barLength, 34);
    EXPECT_EQ(narrow.extent.width, 38);
    FractionRecord equal(1);
    PlaceFraction(equal, settings, metrics, Extent{0, 0, 20}, Extent{0, 0, 20}, nullptr, nullptr);
    EXPECT_EQ(equal.numX, 4);
    EXPECT_EQ(equal.denomX, 4);

    metrics = {5, 2, 3, 4};
    FractionRecord plain(1);
    plain.rightX = 77;  // codes without delimiters leave these alone
    PlaceFraction(plain, settings, metrics, Extent{8, 2, 10}, Extent{7, 3, 10}, &FixedDelimiter, nullptr);
    // The numerator's depth of 2 leaves its bottom at 8, and its height of 8 puts the top at 18.
    EXPECT_EQ(plain.numBase, 10);
    EXPECT_EQ(plain.extent.height, 18);
    EXPECT_EQ(plain.denomBase, -6);
    EXPECT_EQ(plain.extent.depth, 9);
    EXPECT_EQ(plain.rightX, 77);
    EXPECT_EQ(plain.leftWidth, 0);

    settings.Set(0, 1, kFractionBarDelimited, 0xE081, 0xE097, nullptr);
    FractionRecord fenced(1);
    PlaceFraction(fenced, settings, metrics, Extent{8, 2, 10}, Extent{7, 3, 10}, &FixedDelimiter, nullptr);
    // The delimiter is centred 5 above the baseline: 5 + 15 = 20 up, 15 - 5 = 10 down, both beyond
    // the plain 18 and 9.
    EXPECT_EQ(fenced.extent.height, 20);
    EXPECT_EQ(fenced.extent.depth, 10);
    EXPECT_EQ(fenced.extent.width, plain.extent.width + 12);
    // Left delimiter, content, then the side room.
    EXPECT_EQ(fenced.rightX, 6 + 10 + 8);
    EXPECT_EQ(fenced.numX, plain.numX + 6);
    EXPECT_EQ(fenced.leftHalf, 15);
    EXPECT_EQ(fenced.valid, 1);
}

}  // namespace
