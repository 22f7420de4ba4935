// Plot lights: one light and lists of lights read and written, comparison
// of lights, and the lighting schemes a plot names by number, name or
// lights.
#include <gtest/gtest.h>

#include <string>

#include "PlotLights.h"

namespace {

// This text is already in the form ToText writes, so it serves both as input and as expected
// output. Its fields are the kind, the intensity, the position, a second triple and the colour.
const char* const kDistant = "[distant,0.6,[2.121,3.67,6.363],[0,0,0],[flat::RGB:0x00ffffff]]";

TEST(PlotLights, OneLightReadAndWritten)
{
    struct Case {
        const char* text;
        int kind;
        const char* written;
    };
    // Reading is lenient: case, outer spaces and missing brackets do not matter for FLAT, and the
    // point light has an empty field and lacks commas between its groups. An unknown kind such as
    // lamp becomes ambient but keeps its intensity of 0.25, with zero triples and an empty flat
    // colour for the rest.
    const Case cases[] = {
        {"[defaultLight]", PlotLight::kDefault, "[defaultLight]"},
        {" FLAT ", PlotLight::kFlat, "[flat]"},
        {kDistant, PlotLight::kDistant, kDistant},
        {"[point,1,,[1,2,3][4,5,6][flat::RGB:0x00ff0000]]", PlotLight::kPoint, "[point,1,[1,2,3],[4,5,6],[flat::RGB:0x00ff0000]]"},
        {"[lamp,0.25]", PlotLight::kAmbient, "[ambient,0.25,[0,0,0],[0,0,0],[flat::]]"},
        // the spot angle is written but not read back
        {"[spot,0.5,[0,0,1],[0,0,0],[flat::RGB:0x00ffffff],spotAngle 30]", PlotLight::kSpot,
         "[spot,0.5,[0,0,1],[0,0,0],[flat::RGB:0x00ffffff],spotAngle 1]"},
        // unclosed: the kind is read from "[distant" (none), a pair is no point
        {"[distant,0.5,[1,2],[0,0,0]", PlotLight::kAmbient, "[ambient,0.5,[0,0,0],[0,0,0],[flat::]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlotLight light;
        light.ParseText(c.text);
        EXPECT_EQ(light.kind, c.kind);
        EXPECT_EQ(light.ToText(), c.written);
    }
    EXPECT_STREQ(LightKindName(6), "ambient");
}

TEST(PlotLights, ListsTakeMissingFieldsFromTheLightBefore)
{
    PlotLights lights;
    // The second light stops after its position, so its second triple and its red colour come from
    // the ambient light before it. A light read alone has no such source and falls back to
    // defaults.
    ASSERT_TRUE(ParseLights("[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ff0000]],[distant,0.6,[1,1,1]]]", lights));
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[1].colour.ToText(), "[flat::RGB:0x00ff0000]");
    EXPECT_EQ(LightsText(lights), "[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ff0000]],"
                                  "[distant,0.6,[1,1,1],[0,0,0],[flat::RGB:0x00ff0000]]]");
    EXPECT_FALSE(ParseLights("[", lights));
    EXPECT_FALSE(ParseLights("", lights));
}

TEST(PlotLights, SchemesByNumberNameAndLights)
{
    struct Case {
        const char* text;
        std::string scheme;
        bool taken;
    };
    // The result does not tell whether a name was known: Dull is taken and gives Normal, while the
    // number 7 also gives Normal but returns false.
    const Case cases[] = {
        {"[[defaultLight]]", "Normal", true}, {"2", "Bright", true},    {"7", "Normal", false},
        {"Bright", "Bright", true},           {"Dull", "Normal", true}, {" [[flat]] ", "None", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlotLights lights;
        EXPECT_EQ(SetLighting(c.text, lights), c.taken);
        EXPECT_EQ(LightingSchemeNameOf(lights), c.scheme);
    }
    // "Dimmed" with its lights in another order is still scheme 3.
    PlotLights dimmed;
    ASSERT_TRUE(ParseLights("[[distant,0.7,[4,4,4],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.7,[3,-3,3],[0,0,0],"
                            "[flat::RGB:0x00ffffff]],[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ffffff]],"
                            "[distant,0.7,[0,4,-4],[0,0,0],[flat::RGB:0x00ffffff]]]",
                            dimmed));
    EXPECT_EQ(LightingSchemeIndexOf(dimmed), 3);
    // Positions may move by 0.1; intensities must be exact.
    dimmed[0].position[0] += 0.05;
    EXPECT_EQ(LightingSchemeIndexOf(dimmed), 3);
    // The position is still 0.05 off, which alone kept scheme 3, so it is the step from 0.7 to
    // 0.71 that leaves no matching scheme and gives -1.
    dimmed[0].intensity = 0.71;
    EXPECT_EQ(LightingSchemeIndexOf(dimmed), -1);
    // Scheme names are compared with their case, unlike the kinds of lights.
    EXPECT_EQ(BuiltInLightingSchemeIndex("bright"), -1);
}

TEST(PlotLights, UserSchemesReplaceBuiltInOnes)
{
    // A user scheme is a name, a comma and the lights, with braces in place of brackets. The texts
    // without a comma or without a name add nothing to the six names counted below. No object is
    // passed, so the schemes are shared state, and the replaced Bright stays in place after this
    // test.
    AddUserLightingSchemes({"Bright,{{point,1,{1,2,3},{0,0,0},{flat::RGB:0x00ffffff}}}", "no comma", ",nameless"});
    const PlotLights* bright = LightingSchemeByIndex(2);
    ASSERT_NE(bright, nullptr);
    ASSERT_EQ(bright->size(), 1u);
    EXPECT_EQ((*bright)[0].kind, PlotLight::kPoint);
    const std::vector<std::string> names = ListLightingSchemeNames();
    EXPECT_EQ(names.size(), 6u);
}

}  // namespace
