// Plot colours: their text form read and written, RGB and HSL, names that
// a table knows or not, comparison, and the dialog swatch of a colour.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>

#include "PlotColour.h"

namespace {

bool KnowsRed(const char* name, std::uint32_t& rgb)
{
    if (strcasecmp(name, "red") != 0) return false;
    rgb = 0xFF0000;
    return true;
}

TEST(PlotColour, TextFormReadAndWritten)
{
    struct Case {
        const char* text;
        int scheme;
        unsigned axes;
        int entries;
        const char* written;
    };
    const Case cases[] = {
        {"[flat::RGB:0x00ffffff]", 0, 0, 1, "[flat::RGB:0x00ffffff]"},
        {"  0x00ff0000 ", 0, 0, 1, "[flat::RGB:0x00ff0000]"},
        {"[linear:Z:RGB:0x00ff0000:0x000000ff]", 1, 4, 2, "[linear:Z:RGB:0x00ff0000:0x000000ff]"},
        {"[linear:XY:RGB:0x00ff0000:Name:Transparent]", 1, 3, 2, "[linear:XY:RGB:0x00ff0000:Name:Transparent]"},
        {"[custom:XY:RGB:0x00ff0000]", 5, 0, 1, ""},
        {"[linear:zx:RGB:0x1]", 1, 0, 1, "[linear::RGB:0x00000001]"},
        {"[flat::red:RGB:0x00ff0000]", 0, 0, 1, "[flat::RGB:0x00ff0000]"},
        {"[FLAT::rgb:0]", 0, 0, 1, "[flat::RGB:0000000000]"},
        // a hexadecimal text is always RGB, even after the HSL model name
        {"[bogus:W:HSL:0x0000f078]", 0, 32, 1, "[flat:W:RGB:0x0000f078]"},
        {"[rainbow:", 4, 0, 1, "[rainbow::RGB:0000000000]"},
        {"", 0, 0, 1, "[flat::Name:]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlotValueList colour;
        colour.ParseText(c.text);
        EXPECT_EQ(colour.scheme, c.scheme);
        EXPECT_EQ(colour.axes, c.axes);
        EXPECT_EQ(static_cast<int>(colour.entries.size()), c.entries);
        EXPECT_EQ(colour.ToText(), c.written);
    }
}

TEST(PlotColour, NamesHslAndComponents)
{
    PlotValueList transparent;
    transparent.ParseText("Transparent");
    std::uint32_t rgb = 7;
    EXPECT_TRUE(transparent.IsTransparentAt(0));
    EXPECT_FALSE(transparent.GetAt(rgb, 0));
    EXPECT_EQ(rgb, 0u);
    EXPECT_FALSE(transparent.GetAt(rgb, 1));

    // A name the table knows becomes its RGB value.
    Services().plotColourNames = &KnowsRed;
    PlotValueList red;
    red.ParseText("[flat::Name:RED]");
    Services().plotColourNames = nullptr;
    ASSERT_EQ(red.entries.size(), 1u);
    EXPECT_EQ(red.entries[0].model, PlotColourEntry::kRGB);
    EXPECT_EQ(red.ToText(), "[flat::RGB:0x00ff0000]");

    const std::uint32_t hsl[][2] = {{0x0000F078, 0xFF0000}, {0x0050F078, 0x00FF00}, {0x00000000, 0}, {0x000000F0, 0xFFFFFF}};
    for (const auto& c : hsl) EXPECT_EQ(HslToRgb(c[0]), c[1]) << std::hex << c[0];

    PlotValueList three;
    three.ParseText("[linear:X:RGB:0x00ff0000:0x0000ff00:Name:nowhere:RGB:0x000000ff]");
    double r[2], g[2], b[2];
    EXPECT_EQ(three.GetComponents(2, r, g, b), 3);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_DOUBLE_EQ(g[1], 1.0);
    EXPECT_DOUBLE_EQ(b[1], 0.0);
}

TEST(PlotColour, Comparison)
{
    auto parsed = [](const char* text) {
        PlotValueList c;
        c.ParseText(text);
        return c;
    };
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"[linear:X:RGB:0x1]", "[linear:Y:RGB:0x1]", false},  // gradients need the same axes
        {"[flat:X:RGB:0x1]", "[flat:Y:RGB:0x1]", true},  // flat colours do not
        {"[flat::Name:Teal]", "[flat::Name:teal]", true},    {"[flat::Name:Teal]", "[flat::RGB:0x0]", false},
        {"[flat::RGB:0x1:0x2]", "[flat::RGB:0x1]", false},   {"[custom::RGB:0x1]", "[custom::RGB:0x1]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.a).Equals(parsed(c.b)), c.equal) << c.a << " " << c.b;
    // HSL entries never compare equal, not even to themselves.
    const PlotColourEntry hsl{PlotColourEntry::kHSL, 0x1, {}};
    EXPECT_FALSE(hsl.Equals(hsl));
}

TEST(PlotColour, Swatches)
{
    struct Case {
        int attribute;
        const char* colour;
        int swatch;
    };
    const Case cases[] = {
        {51, "0x000000ff", 2},         {51, "0x00000060", 9},          {51, "0x0000ff80", 6},         {51, "0x00ff2020", 10},
        {51, "0x00802000", 8},         {51, "0x00ff5000", 11},         {51, "0x00ffff00", 12},        {51, "0x00000000", 1},
        {51, "0x00ffffff", 5},         {51, "0x0000c0c0", 4},          {60, "[flat::RGB:0x1]", 6},    {60, "[linear:XY:RGB:0x1]", 2},
        {60, "[linear:Z:RGB:0x1]", 3}, {60, "[linear:XZ:RGB:0x1]", 1}, {60, "[rainbow::RGB:0x1]", 4}, {60, "[monochrome::RGB:0x1]", 5},
        {14, "0x00ffffff", 0},
    };
    for (const Case& c : cases) {
        PlotValueList colour;
        colour.ParseText(c.colour);
        EXPECT_EQ(ColourSwatch(c.attribute, &colour), c.swatch) << c.attribute << " " << c.colour;
    }
    EXPECT_EQ(ColourSwatch(51, nullptr), 0);
}

}  // namespace
