// The plot's keys in the brace property list: what is written for a plot,
// and blocks read and written again byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PlotObject.h"

namespace {

// Returns the block text that `WriteProperties` produces for a plot, without the opening brace.
// The brace is put into the string first so that the call has to append to existing text, and its
// return value has to count only what it added: for 50 characters written it returns 50 and the
// string holds 51.
std::string Written(const PlotObject& plot)
{
    std::string out = "{";
    const std::size_t appended = plot.WriteProperties(out);
    EXPECT_EQ(appended + 1, out.size());
    // Drops the brace again, so expected texts in the tests start at the first key.
    return out.substr(1);
}

// Sends keys through a plot that starts with default values. A key the reader ignores therefore
// disappears from the result or comes back with its default, and the caller's comparison fails.
std::string Reread(const std::string& keys)
{
    PlotObject plot;
    // The keys come without braces, in the form `Written` returns, and are given both here.
    plot.ReadProperties("{" + keys + "}");
    return Written(plot);
}

// Compares whole blocks as bytes, so each one has to list its keys in the writer's own order and
// spelling. Changing the order, the spacing or the number format in the writer breaks these texts,
// even where the values read are the same.
TEST(PlotProperties, BlocksOfEachKindComeBackByteForByte)
{
    // Position decides what a key belongs to: before the first function it sets the plot or its
    // default item, after one it sets that item. The second block has `numboxes 8` in both places
    // and needs both back. Spacing is part of the format too: `viewset` and `rangeset` have no
    // space before the quote, while `animationEndTime` and `animationFramesPerSecond` follow a
    // space. In the last block 46.4158883361278 is 10 to the power 5/3, so about 1.6667 is stored,
    // and turning it back has to give the same 15 digits.
    const char* const blocks[] = {
        // a new plane plot
        "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;",
        // plane plot with ranges, views, letters, ticks, labels, boxes, two items
        "mustRecompute TRUE;lastEngine \"symbolic\";xmin \"-1\";xmax \"2.5\";xviewmin \"-5\";xviewmax \"5\";"
        "viewset\"XZ\";rangeset\"XA\";plottype 2;plotticks 3;plottickdisable TRUE;num-x-ticks 4;num-z-ticks 2;"
        "labeloverrides 5;x-label \"time\";z-label \"depth\";axesFont \"Arial,10,0000000000,useDefault,normal\";"
        "constrained TRUE;num-x-gridlines 20;num-y-gridlines 30;plotstyle \"Points\";axesstyle \"Boxed\";"
        "axestips TRUE;gridLines TRUE;backgroundColor \"[flat::RGB:0x00ffeecc]\";xis \\TEXUX{t};boxtype 3;"
        "numboxes 8;snapshot-resolution 300;curveStyle \"Point\";function \\TEXUX{\\sin t};linecolor \"red\";"
        "linestyle 2;pointplot TRUE;discont TRUE;numboxes 8;approxIntBoxType \"both\";var1range \"-1,2.5\";"
        "fillColor2 \"[flat::RGB:0x0000ff00]\";rangeset\"X\";function \\TEXUX{t^{2}};linestyle 1;pointplot TRUE;"
        "discont FALSE;num-x-gridlines 50;plotText \"peak\";plotTextFont \"Serif,0,0000000000,normal\";"
        "plotTextAlign \"left,baseline\";plotTextPosition \"[1,2]\";plotText \"\";"
        "plotTextFont \",0,0000000000,useDefault,normal\";plotTextAlign \"center,baseline\";"
        "plotTextPosition \"header\";plotTextOrientation \"[0,1]\";VCamFile 'viewer.bin';",
        // a surface with camera, shading, a lights list, variables, animation
        "mustRecompute FALSE;lastEngine \"viewer\";animated TRUE;currentAnimationTime \"0.5\";xmin \"0\";"
        "xmax \"1\";animationParamMin \"0\";animationParamMax \"6\";zviewmin \"-2\";zviewmax \"2\";phi 30;"
        "theta 60;cameraDistance \"12\";cameraOrientation \"[10,20,30]\";viewingAngle \"40\";"
        "focalPoint \"[0,0,1]\";cameraOrientationFixed TRUE;orthogonalProjection TRUE;plottype 5;"
        "axesFont \"Sans,0,0x00ff0000,useDefault,bold\";numpoints 25;axestips FALSE;plotshading \"ZHue\";"
        "lightingScheme \"[[ambient,0.3,[0,0,0],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.7,[1,0,0],[0,0,0],[flat::RGB:0x00ff0000]]]\";"
        "xis \\TEXUX{x};yis \\TEXUX{y};animationParam \\TEXUX{s};var1name \\TEXUX{x};"
        "animationParamList \\TEXUX{s};surfaceColor \"ZHUE\";function \\TEXUX{x y s};linestyle 1;"
        "VCamAlias \"alias-data\";",
        // a tube plot: radius, lighting scheme number
        "mustRecompute FALSE;lastEngine \"numeric\";phi 45;theta 45;plottype 13;"
        "axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;lighting 3;"
        "function \\TEXUX{[\\cos t,\\sin t,t]};linestyle 1;radius \\TEXUX{1/4};",
        // item settings by their names; the defaults' own settings written before the items
        "mustRecompute FALSE;lastEngine \"none\";xmin \"0\";xmax \"1\";plottype 1;"
        "axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;lineAttributes \"Dotted\";"
        "fillStyle \"Solid\";function \\TEXUX{x};linestyle 1;pointplot TRUE;pointstyle \"Circle\";linethickness 2;"
        "approxIntBoxType \"both\";approxIntShowInfo \"noInfo\";coordinateSystem \"polar\";var1range \"0,1\";"
        "num-x-gridlines 40;fillColor \"blue\";fillColor2 \"[flat::RGB:0x0000ff00]\";fillStyle \"Solid\";"
        "fillStyle2 \"CrossedLines\";",
        // a surface's settings, around its own ranges and grid; the plot's
        // animation times come from its default item
        "mustRecompute FALSE;lastEngine \"none\";animated TRUE;animationStartTime \"1\"; animationEndTime \"2\";"
        " animationFramesPerSecond \"24\";xmin \"0\";xmax \"1\";ymin \"-1\";ymax \"1\";phi 45;theta 45;plottype 5;"
        "axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;lighting 0;function \\TEXUX{x y};linestyle 1;"
        "var1range \"0,1\";var2range \"-1,1\";surfaceColor \"ZHUE\";surfaceStyle \"WireFrame\";num-x-gridlines 10;"
        "num-y-gridlines 12;surfaceMesh \"Contour\";animationStartTime \"1.5\"; animationEndTime \"2\";"
        " animationFramesPerSecond \"12\";animationVisibleAfterEnd FALSE;",
        // views of a logarithmic axis: stored as logarithms, written as read
        "mustRecompute FALSE;lastEngine \"none\";xviewmin \"0.01\";xviewmax \"100\";yviewmin \"\";"
        "yviewmax \"1000\";plottype 21;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;",
        // a bound whose logarithm has an integer part keeps its last digit
        "mustRecompute FALSE;lastEngine \"none\";xviewmin \"0.666666666666667\";xviewmax \"46.4158883361278\";"
        "plottype 21;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;",
    };
    for (const char* keys : blocks) {
        // Puts the block into the failure message, since the loop reports the same source line for
        // each of them.
        SCOPED_TRACE(keys);
        EXPECT_EQ(Reread(keys), keys);
    }
}

using Sizes = std::array<std::int32_t, 3>;

// Each case changes a default plot and compares the complete block, so a key that should have been
// left out fails the case just as a missing one does.
TEST(PlotProperties, WrittenEntriesFollowTheirConditions)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; what a
        // case needs has to stand inside its body.
        void (*set)(PlotObject&);
        const char* expected;
    };
    // The last case sets `lastEngine` to 6, which has two bits set, and still expects the single
    // name "viewer". The key holds one name, so the writer has to choose between the bits.
    const Case cases[] = {
        {"3-D without camera", [](PlotObject& p) { p.plotType = 5; },
         "mustRecompute FALSE;lastEngine \"none\";phi 45;theta 45;plottype 5;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;"
         "lighting 0;"},
        {"one grid size is the number of points",
         [](PlotObject& p) {
             // Index 0 addresses the plot's defaults, not an item, so the size is written although
             // the plot has no function. The array is a temporary that ends with this statement:
             // the plot has to take the values during the call, because they are written later.
             p.SetGridSize(0, Sizes{25, 0, 0}.data(), 1);
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";numpoints 25;axestips FALSE;"},
        // A plane plot reads no z size, so none is written.
        {"second size 0, no z size while plane",
         [](PlotObject& p) {
             // The count of 3 offers all sizes, but the second is 0, so 20 is written as
             // `numpoints` and not as an x and y pair. The 7 is left out.
             p.SetGridSize(0, Sizes{20, 0, 7}.data(), 3);
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";numpoints 20;"
         "axestips FALSE;"},
        {"z size of a solid plot",
         [](PlotObject& p) {
             p.plotType = 5;
             // The same sizes as in the plane case before. With type 5 the 7 appears as
             // `num-z-gridlines`, next to `numpoints 20`, which shows that the z size is written
             // independently of the form chosen for the other two.
             p.SetGridSize(0, Sizes{20, 0, 7}.data(), 3);
         },
         "mustRecompute FALSE;lastEngine \"none\";phi 45;theta 45;plottype 5;axesFont \",0,0000000000,useDefault,normal\";"
         "numpoints 20;num-z-gridlines 7;axestips FALSE;lighting 0;"},
        {"two sizes",
         [](PlotObject& p) {
             // With both plane sizes above 0 the pair of gridline keys replaces `numpoints`; the z
             // size of 0 writes nothing.
             p.SetGridSize(0, Sizes{20, 30, 0}.data(), 3);
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";num-x-gridlines 20;"
         "num-y-gridlines 30;axestips FALSE;"},
        {"label without its override bit",
         [](PlotObject& p) {
             p.labels = {"a", "b", ""};
             // Bit 0 stands for the x label, bit 1 for y and bit 2 for z. The value 2 lets only
             // "b" through, and "a" stays unwritten although it is set. In the round trip blocks
             // `labeloverrides 5` is 1 + 4 and goes with an x and a z label.
             p.labelOverrides = 2;
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;labeloverrides 2;y-label \"b\";axesFont \",0,0000000000,useDefault,normal\";"
         "axestips FALSE;"},
        {"animation names only when animated",
         [](PlotObject& p) {
             // Index 3 is the animation parameter, after x, y and z. A new plot isn't animated, so
             // neither name reaches the block.
             p.axisNames[3] = "s";
             p.varNames[3] = "s";
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;"},
        {"radius only for tube plots",
         [](PlotObject& p) {
             p.items.emplace_back();
             p.items.back().function = "f";
             // The plot keeps type 1, so the radius is held by the item but not written. The type
             // 13 block in the round trip test shows the same key being written.
             p.items.back().radius = "r";
         },
         "mustRecompute FALSE;lastEngine \"none\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;"
         "function \\TEXUX{f};linestyle 1;"},
        {"engine bits by precedence", [](PlotObject& p) { p.lastEngine = 6; },
         "mustRecompute FALSE;lastEngine \"viewer\";plottype 1;axesFont \",0,0000000000,useDefault,normal\";axestips FALSE;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plot for each case keeps the settings of one from leaking into the next.
        PlotObject plot;
        c.set(plot);
        EXPECT_EQ(Written(plot), c.expected);
    }
}

// A later "plottype" that changes the dimension moves what was read for
// the first one; the move keeps what the new dimension reads back, so the
// first save is what every later save repeats.
TEST(PlotProperties, TypeChangingTheDimensionSavesTheSameTwice)
{
    struct Case {
        const char* block;
        const char* grids;  // the item's grid keys in the first save
    };
    // The first case reads the sizes into an item and the second into the defaults, before any
    // function; both then go from 3-D to plane and lose the z size of 40. The third goes the other
    // way: 40 was given while the plot was plane, and the later change to type 5 must not bring it
    // back.
    const Case cases[] = {
        {"{plottype 5;function \\TEXUX{f};num-x-gridlines 5;num-y-gridlines 6;num-z-gridlines 40;plottype 1;}",
         "num-x-gridlines 5;num-y-gridlines 6;"},
        {"{plottype 5;num-x-gridlines 20;num-y-gridlines 30;num-z-gridlines 40;function \\TEXUX{f};plottype 2;}",
         "num-x-gridlines 20;num-y-gridlines 30;"},
        {"{plottype 1;function \\TEXUX{f};num-x-gridlines 5;num-y-gridlines 6;num-z-gridlines 40;plottype 5;}",
         "num-x-gridlines 5;num-y-gridlines 6;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        PlotObject plot;
        plot.ReadProperties(c.block);
        // The first save is the reference, not the input block: the input names two types and
        // can't come back unchanged. What counts is that the first save already has the final
        // form.
        const std::string first = Written(plot);
        EXPECT_NE(first.find(c.grids), std::string::npos) << first;
        EXPECT_EQ(first.find("num-z-gridlines"), std::string::npos) << first;
        EXPECT_EQ(Reread(first), first);
    }
}

// Keys before `function` go to item 0, the defaults, and keys after it to the item it opens. Key
// names and engine names are matched without regard to case, as `LASTENGINE "NUMERIC"` shows.
TEST(PlotProperties, ReadingAppliesKeysToTheCurrentItem)
{
    PlotObject plot;
    plot.ReadProperties("{plottype 9;numpts-xgridline 7;xrange \"1..2\";LASTENGINE \"NUMERIC\";"
                        "function \\TEXUX{z};numpts-ygridline 3;yrange \"3..4\";zrange \"no separator\";"
                        "rangeset\"zyq\";viewset\"xX\";}");
    // `ItemCount` leaves out the default item at index 0, so a count of 1 means that `items[1]`
    // exists. The assertion stops the test before the lines below would index past the end.
    ASSERT_EQ(plot.ItemCount(), 1);
    EXPECT_EQ(plot.lastEngine, plotengine::kSecond);
    int n = 0;
    EXPECT_EQ(plot.FindItemAttribute(0, plotattr::kPtsPerImageCurve)->GetNumbers(n)[0], 7);
    // The arguments start with the axis slot and then the item: slot 0 of item 0 is the `xrange`
    // read before the function, and slot 1 of item 1 below is the `yrange` read after it.
    EXPECT_EQ(plot.GetRangeUpperText(0, 0, 16, false), "2");
    EXPECT_EQ(plot.FindItemAttribute(1, plotattr::kPtsPerImageCurve)->GetNumbers(n)[1], 3);
    EXPECT_EQ(plot.GetRangeLowerText(1, 1, 16, false), "3");
    NumberValue z;
    // "no separator" has no two dots to split at, so no z range may be stored for the item.
    EXPECT_FALSE(plot.GetRange(2, 1, z, false));
    // The letters may come in any order and unknown ones are skipped: y gives 2, z gives 4 and q
    // nothing, together 6.
    EXPECT_EQ(plot.items[1].rangeFlags, 6u);
    // View flags lie above the range flags, with x at 0x100. The same letter given in both cases
    // still leaves just that one bit.
    EXPECT_EQ(plot.rangeViewFlags, 0x100u);

    // Lights equal to a built-in scheme are written as its number.
    PlotObject lit;
    lit.ReadProperties("{plottype 5;lightingScheme \"[[flat]]\";}");
    EXPECT_EQ(lit.GetLightingIndex(), 1);

    PlotObject plane;  // points per image curve are read for conformal plots only
    plane.ReadProperties("{plottype 2;numpts-xgridline 7;}");
    EXPECT_EQ(plane.FindItemAttribute(0, plotattr::kPtsPerImageCurve), nullptr);

    // Views come before the type in the block and are kept by it: a
    // logarithmic axis keeps the logarithms of its bounds.
    PlotObject log;
    log.ReadProperties("{xviewmin \"0.01\";xviewmax \"100\";zviewmin \"-1\";zviewmax \"1\";plottype 21;}");
    // Slots 4, 5 and 6 hold the x, y and z views. The x view was read as 0.01, and its base ten
    // logarithm is -2.
    EXPECT_EQ(log.FindRange(4, 0)->low.ToDouble(), -2.0);
    EXPECT_EQ(log.FormatRange(5, 0, 1, false), "");  // no y view
    PlotObject space;
    space.ReadProperties("{zviewmin \"-1\";zviewmax \"1\";plottype 5;}");
    // Type 5 has no logarithmic axes, so the z view keeps its bounds as they were read.
    EXPECT_EQ(space.FormatRange(6, 0, 1, false), "-1..1");
}

// Damaged input must neither fail nor lose what came before the damage. The values read up to
// there are kept, and the plot has to be in a state that saves and loads cleanly.
TEST(PlotProperties, MalformedBlocksReadAsFarAsValid)
{
    struct Case {
        const char* block;
        int plotType;
        int items;
    };
    // An unclosed function text still makes an item, while `function` without any text makes none.
    // A font without a preceding `plotText` and an unclosed string add no item and leave the type
    // at 7. An unknown key is passed over, and a type given as a word leaves the default of 1. The
    // function behind the stray characters and closing braces isn't read.
    const Case cases[] = {
        {"{plottype 7;function \\TEXUX{x", 7, 1},
        {"{plottype 7;plotTextFont \"orphan\";xmin \"unclosed", 7, 0},
        {"{frob 3;plottype \"seven\";function;linestyle 2;", 1, 0},
        {"{plottype 5;@@;;}}}function \\TEXUX{x};", 5, 0},
        {"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        PlotObject plot;
        plot.ReadProperties(c.block);
        EXPECT_EQ(plot.plotType, c.plotType);
        EXPECT_EQ(plot.ItemCount(), c.items);
        std::string out;
        plot.WriteProperties(out);
        PlotObject again;
        again.ReadProperties("{" + out + "}");
        // The damaged block itself can't be compared, so the test writes what was understood and
        // requires that text to survive another reading unchanged.
        EXPECT_EQ(Written(again), out);
    }
}

// The two lists together cover each type from 1 to 25 once, so a new type has to be added to one
// of them. The split decides which keys are written, among them the camera angles and the
// lighting.
TEST(PlotObject, TypesAndLogAxes)
{
    for (int type : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 22, 25}) EXPECT_TRUE(PlotObject::IsPlaneType(type)) << type;
    for (int type : {5, 13, 14, 15, 16, 17, 18, 23, 24}) EXPECT_FALSE(PlotObject::IsPlaneType(type)) << type;
    struct Case {
        int type, slot;
        bool log;
    };
    // Type 21 is logarithmic in both plane views, slots 4 and 5, and type 20 in y alone. Slot 6,
    // the z view, stays linear even for type 21.
    for (const Case& c :
         {Case{21, 4, true}, Case{21, 5, true}, Case{20, 5, true}, Case{20, 4, false}, Case{1, 5, false}, Case{21, 6, false}}) {
        PlotObject plot;
        plot.plotType = c.type;
        EXPECT_EQ(plot.IsLogAxisSlot(c.slot), c.log) << c.type << " " << c.slot;
    }
}

}  // namespace

namespace {

TEST(PlotObject, EngineHoldAndRecomputeState)
{
    PlotObject plot;
    ASSERT_EQ(plot.engineHandles.size(), 2u);
    EXPECT_EQ(plot.engineHandles[0].kind, plotengine::kFirst);
    EXPECT_EQ(plot.engineHandles[1].kind, plotengine::kThird);
    // Asking for a kind without an entry gives -1 and must not add one, which the unchanged size
    // below confirms. Only setting a handle makes the third entry.
    EXPECT_EQ(plot.GetEngineHandle(plotengine::kSecond), -1);
    EXPECT_EQ(plot.engineHandles.size(), 2u);
    plot.SetEngineHandle(plotengine::kSecond, 7);
    EXPECT_EQ(plot.engineHandles.size(), 3u);
    EXPECT_EQ(plot.GetEngineHandle(plotengine::kSecond), 7);

    struct Case {
        int marker, after;
    };
    // Asking for a recompute clears the failure mark, so the engine can be tried again, but keeps
    // the mark of an engine that is already built.
    for (const Case& c : {Case{PlotObject::kEngineFailed, 0}, Case{PlotObject::kEngineBuilt, PlotObject::kEngineBuilt}}) {
        plot.engineMarker = c.marker;
        plot.SetMustRecompute(true);
        EXPECT_EQ(plot.engineMarker, c.after);
        EXPECT_NE(plot.recomputeTime, 0);
    }
    plot.EndRecompute();
    EXPECT_FALSE(plot.mustRecompute);

    // An engine of another kind than the last one makes the plot stale.
    plot.lastEngine = plotengine::kFirst;
    // The same kind as the last one, or no engine at all, doesn't count as a change. Only a
    // different real kind returns true and sets `engineChanged`.
    EXPECT_FALSE(plot.CheckEngineChanged(plotengine::kFirst));
    EXPECT_FALSE(plot.CheckEngineChanged(plotengine::kNone));
    EXPECT_TRUE(plot.CheckEngineChanged(plotengine::kThird));
    EXPECT_TRUE(plot.engineChanged);

    // The margins, left, top, right, bottom, of the engine asked for (0:
    // the last one); the Maple plot's lie where its drawing puts the area.
    struct Margins {
        int kind;
        std::vector<std::int32_t> expected;
    };
    plot.lastEngine = plotengine::kThird;
    // Kind 0 gives the margins of `kThird` because `lastEngine` was just set to it; without that
    // line the first case would depend on the checks above.
    for (const Margins& m : {Margins{0, {1024, 1536, 1024, 1536}}, Margins{plotengine::kThird, {1024, 1536, 1024, 1536}},
                             Margins{plotengine::kFirst, {5664, 6848, 6464, 5280}}, Margins{plotengine::kSecond, {0, 0, 0, 0}}}) {
        // Starts at -1 so that the zeros expected for `kSecond` can only come from the call.
        std::int32_t margins[4] = {-1, -1, -1, -1};
        plot.GetDefaultRect(margins, m.kind);
        EXPECT_EQ(std::vector<std::int32_t>(margins, margins + 4), m.expected) << "kind " << m.kind;
    }

    // The viewer's scene file read from the block goes to its engine's entry.
    PlotObject read;
    // The file stands before `lastEngine` here, so its engine can't be taken from the engine read
    // so far: the key itself belongs to `kThird`. The file name is in single quotes, unlike the
    // other texts.
    read.ReadProperties("{VCamFile 'scene.bin';lastEngine \"Viewer\";}");
    EXPECT_EQ(read.GetEngineEntryText(plotengine::kThird), "scene.bin");
    EXPECT_EQ(read.lastEngine, plotengine::kThird);
}

}  // namespace

namespace {

// Gives each type the same settings and compares the first save with the second. No expected text
// is listed, so a type may leave out keys that don't apply to it, as long as the result is stable.
TEST(PlotProperties, EveryPlotTypeComesBackByteForByte)
{
    for (int type = 1; type <= 25; ++type) {
        SCOPED_TRACE(type);
        PlotObject plot;
        plot.plotType = type;
        // Even types are animated and odd ones aren't, so both states occur among the plane types
        // and among the 3-D types.
        plot.animated = type % 2 == 0;
        // Type 21 has a logarithmic x axis, and -3 has no logarithm. Whatever is kept of this view
        // has to come back the same.
        plot.SetRangeText(4, 0, "-3", "3", false);
        plot.AddPlotText("label");
        for (int i = 1; i <= 2; ++i) {
            plot.items.emplace_back();
            plot.items.back().function = "f_" + std::to_string(i);
            plot.SetRangeText(0, i, "0", "1", false);
            // Item 1 gets the sizes 20 and 0, item 2 gets 20 and 30, so each type goes through
            // both ways of writing a grid.
            plot.SetGridSize(i, Sizes{20, i == 2 ? 30 : 0, 0}.data(), 3);
            plot.SetPlotStyleIndex(i, 8);
            plot.SetCoordinateSystemText(i, "polar");
            plot.SetAnimationStartTime(i, 1);
            plot.SetAnimationVisibleAfterEnd(i, false);
        }
        const std::string written = Written(plot);
        EXPECT_EQ(Reread(written), written);
        // The view of a 3-D plot has its camera angles and lighting.
        EXPECT_EQ(written.find("phi 45;theta 45;") != std::string::npos, !PlotObject::IsPlaneType(type));
        // Comparing two truth values checks both directions: the key has to be present for a 3-D
        // type and absent for a plane one.
        EXPECT_EQ(written.find("lighting 0;") != std::string::npos, !PlotObject::IsPlaneType(type));
    }
}

}  // namespace
