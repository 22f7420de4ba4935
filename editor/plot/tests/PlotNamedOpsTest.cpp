// Plot settings by the names of the property block and the dialogs, the
// view settings, the camera, the discontinuity flags, and the ranges with
// their logarithmic views.
#include <gtest/gtest.h>

#include <string>

#include "PlotNames.h"
#include "PlotObject.h"

namespace {

PlotObject PlotWithItems(int type, int items)
{
    PlotObject plot;
    plot.plotType = type;
    for (int i = 0; i < items; ++i) plot.items.emplace_back();
    return plot;
}

TEST(PlotNames, NamesReadAndWrittenThroughTheResourceTables)
{
    struct Case {
        const char* key;  // a block key of item 1
        int attribute;
        int choice;  // -1: stored as text
        const char* written;
    };
    const Case cases[] = {
        {"surfaceStyle \"HiddenLine\"", plotattr::kSurfaceStyle, 2, "surfaceStyle \"HiddenLine\";"},
        {"surfaceStyle \"nonsense\"", plotattr::kSurfaceStyle, 0, "surfaceStyle \"Points\";"},
        {"surfaceMesh \"ContourMesh\"", plotattr::kSurfaceMesh, 5, "surfaceMesh \"ContourMesh\";"},
        {"lineAttributes \"DashDot\"", plotattr::kLineStyle, 4, "lineAttributes \"DashDot\";"},
        {"pointstyle \"diamond\"", plotattr::kPointStyle, 4, "pointstyle \"Diamond\";"},  // the dialogs' list
        {"pointstyle \"Box\"", plotattr::kPointStyle, 5, "pointstyle \"Box\";"},
        {"fillStyle \"VerticalLines\"", plotattr::kFillStyle, 6, "fillStyle \"VerticalLines\";"},
        {"fillStyle \"zigzag\"", plotattr::kFillStyle, -1, "fillStyle \"zigzag\";"},  // kept as text
        {"approxIntBoxType \"middle\"", plotattr::kApproxIntBoxType, 4, "approxIntBoxType \"middle\";"},
        {"curveColor \"navy\"", plotattr::kCurveColor, 9, "curveColor \"navy\";"},
        {"surfaceColor \"ZGREYSCALE\"", plotattr::kSurfaceColor, 5, "surfaceColor \"ZGREYSCALE\";"},
        {"plotshading \"ZGreyscale\"", plotattr::kSurfaceColor, 5, "surfaceColor \"ZGREYSCALE\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PlotObject plot;
        plot.ReadProperties(std::string("{plottype 5;function \\TEXUX{f};") + c.key + ";}");
        const PlotAttributeValue* v = plot.FindItemAttribute(1, c.attribute);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(plot.GetItemIntAttribute(1, c.attribute), c.choice);
        EXPECT_EQ(FormatItemAttributeProperty(*v), c.written);
    }
    // Unknown names of the tables that keep nothing leave the stores alone.
    PlotObject plot = PlotWithItems(1, 1);
    plot.SetShadingByName(1, "plaid");
    plot.SetAxesStyle2dByName("sideways");
    EXPECT_EQ(plot.FindItemAttribute(1, plotattr::kSurfaceColor), nullptr);
    EXPECT_EQ(plot.GetAxesStyleText(), "");
    EXPECT_EQ(PlotNameValue(plotnames::kColours, "Red"), -1);  // exact comparison
    EXPECT_EQ(PlotNameText(plotnames::kPlotStyles, 9), "");
}

// Line styles count from 1 (solid), as both engines draw them; a plot saved
// when solid was 0 reads as solid and is written in today's numbers, and
// its other numbers keep the look they were drawn with.
TEST(PlotNames, LineStylesAreTheNumbersTheEnginesDraw)
{
    struct Case {
        const char* key;  // a key of item 1
        int style;
        const char* name;
        const char* written;
    };
    const Case cases[] = {
        {"linestyle 0", 1, "Solid", "linestyle 1;"},
        {"linestyle 2", 2, "Dashed", "linestyle 2;"},
        {"linestyle 3", 3, "Dotted", "linestyle 3;"},
        {"lineAttributes \"Solid\"", 1, "Solid", "linestyle 1;"},
        {"lineAttributes \"Dashed\"", 2, "Dashed", "linestyle 2;"},
        {"lineAttributes \"DashDotDot\"", 5, "DashDotDot", "linestyle 5;"},
        {"lineAttributes \"wavy\"", 1, "Solid", "linestyle 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PlotObject plot;
        plot.ReadProperties(std::string("{plottype 4;function \\TEXUX{x};") + c.key + ";}");
        EXPECT_EQ(plot.GetLineStyle(1), c.style);
        EXPECT_EQ(plot.GetLineStyleText(1), c.name);
        std::string out;
        plot.WriteProperties(out);
        EXPECT_NE(out.find(c.written), std::string::npos) << out;
        PlotObject again;
        again.ReadProperties("{" + out + "}");
        EXPECT_EQ(again.GetLineStyle(1), c.style);
    }
}

TEST(PlotNames, PlotStyleNamesFoldStyleAndMesh)
{
    // A surface item: the name sets style and mesh, the code comes back.
    PlotObject surface = PlotWithItems(5, 1);
    surface.SetPlotStyleByName(1, PlotNameText(plotnames::kPlotStyles, 7));
    EXPECT_EQ(surface.GetItemIntAttribute(1, plotattr::kSurfaceStyle), 4);
    EXPECT_EQ(surface.GetItemIntAttribute(1, plotattr::kSurfaceMesh), 1);
    EXPECT_EQ(surface.GetPlotStyleIndex(1), 7);
    EXPECT_EQ(surface.GetPlotStyleName(1), PlotNameText(plotnames::kPlotStyles, 7));
    // A curve item: code 7 is the point style, reported as its curve
    // style, and named so that reading the name sets it again.
    PlotObject curve = PlotWithItems(1, 1);
    curve.SetPlotStyleByName(1, PlotNameText(plotnames::kPlotStyles, 7));
    EXPECT_EQ(curve.GetPlotStyleIndex(1), 2);
    EXPECT_TRUE(curve.IsPointCurveStyle(1));
    PlotObject again = PlotWithItems(1, 1);
    again.SetPlotStyleByName(1, curve.GetPlotStyleName(1));
    EXPECT_TRUE(again.IsPointCurveStyle(1));
    // An unknown name is code 0: surface style 1 and mesh 2.
    surface.SetPlotStyleByName(1, "whatever");
    EXPECT_EQ(surface.GetItemIntAttribute(1, plotattr::kSurfaceMesh), 2);
}

TEST(PlotViewSettings, AxesBackgroundLightingAndCamera)
{
    PlotObject plane = PlotWithItems(1, 0);
    plane.SetAxesStyle2dByName("boxed");  // the dialogs' list, converted
    EXPECT_EQ(plane.GetViewIntAttribute(28), 3);
    EXPECT_EQ(plane.GetAxesStyleText(), "Boxed");
    plane.SetAxesStyle3dByName("Boxed");  // not for a plane plot
    EXPECT_EQ(plane.FindViewAttribute(35), nullptr);
    PlotValueList colour;
    EXPECT_FALSE(plane.GetBackgroundColor(colour));
    std::uint32_t rgb = 0;
    EXPECT_TRUE(colour.GetAt(rgb, 0));
    EXPECT_EQ(rgb, 0xFFFFFFu);
    plane.SetBackgroundColorText("#102030");
    ASSERT_TRUE(plane.GetBackgroundColor(colour));
    EXPECT_TRUE(colour.GetAt(rgb, 0));
    EXPECT_EQ(rgb, 0x102030u);

    PlotObject space = PlotWithItems(5, 0);
    EXPECT_EQ(space.GetLightingIndex(), 0);
    EXPECT_EQ(space.GetLightingText(), BuiltInLightingSchemeName(0));
    EXPECT_TRUE(space.SetLightingIndex(4));
    EXPECT_EQ(space.GetLightingIndex(), 4);
    EXPECT_FALSE(space.SetLightingByName("Moonlight"));
    EXPECT_EQ(space.GetLightingIndex(), 0);

    EXPECT_EQ(space.GetPhi(), 45);
    EXPECT_EQ(space.GetCamera(), nullptr);
    space.SetPhi(30);  // creates the camera
    ASSERT_NE(space.GetCamera(), nullptr);
    EXPECT_EQ(space.GetPhi(), 30);
    EXPECT_FALSE(space.HasCameraSettings());
    space.SetCameraDistanceText("12.5");
    space.SetCameraGiven(PlotCamera::kDistanceGiven, true);
    EXPECT_TRUE(space.IsCameraDistanceGiven());
    EXPECT_DOUBLE_EQ(space.GetCamera()->GetDistance(), 12.5);
    EXPECT_TRUE(space.SetOrthogonalProjection(true));
    EXPECT_FALSE(space.SetOrthogonalProjection(true));

    EXPECT_FALSE(space.SetCurrentAnimationTime(0.05));
    space.SetCurrentAnimationTime(1.0);
    EXPECT_FALSE(space.SetCurrentAnimationTime(1.05));
    EXPECT_TRUE(space.SetCurrentAnimationTime(1.2));
}

TEST(PlotDiscontinuities, FlagsKeepTheirGroups)
{
    PlotObject plot = PlotWithItems(4, 1);
    EXPECT_EQ(plot.SetDiscontFlags(1, 1), 0);
    EXPECT_EQ(plot.SetDiscontFlags(1, 4), 1);
    EXPECT_EQ(plot.GetDiscont(1), 5);
    plot.SetDiscontFlags(1, 1);
    EXPECT_EQ(plot.GetDiscont(1), 5);
    plot.SetDiscontFlags(1, 2);
    EXPECT_EQ(plot.GetDiscont(1), 3);
    for (const auto& [flags, handled] : {std::pair{1, true}, {4, true}, {5, true}, {6, true}, {0, false}, {2, false}, {3, false}}) {
        PlotObject p = PlotWithItems(4, 1);
        if (flags) p.SetDiscontFlags(1, flags);
        EXPECT_EQ(p.IsDiscontHandled(1), handled) << flags;
    }
    // A missing item gets nothing.
    EXPECT_EQ(plot.SetDiscontFlags(3, 4), 0);
    EXPECT_EQ(plot.FindItemAttribute(3, plotattr::kDiscont), nullptr);
}

std::string Bounds(const NumberValue& r) { return std::to_string(r.low.ToDouble()) + " " + std::to_string(r.high.ToDouble()); }

TEST(PlotRanges, LogarithmicViewsAndFallbacks)
{
    struct Case {
        const char* what;
        int type, slot;
        const char *lower, *upper;
        bool wantLog;
        double low, high;
    };
    const Case cases[] = {
        {"stored as logarithms", 21, 4, "0.01", "100", true, -2, 2},
        {"read back plain", 21, 4, "0.01", "100", false, 0.01, 100},
        {"a negative bound is repaired before", 20, 5, "-5", "100", true, -4, 2},
        {"readers take 10^16 below the top", 1, 5, "-5", "100", true, -14, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotObject plot = PlotWithItems(c.type, 1);
        ASSERT_TRUE(plot.SetRangeText(c.slot, 0, c.lower, c.upper, false));
        NumberValue r;
        ASSERT_TRUE(plot.GetRange(c.slot, 0, r, c.wantLog));
        EXPECT_NEAR(r.low.ToDouble(), c.low, 1e-9) << Bounds(r);
        EXPECT_NEAR(r.high.ToDouble(), c.high, 1e-9) << Bounds(r);
    }

    // A data range missing in the item comes from the defaults, then from
    // a user-fixed view, for the types that take their ranges from views.
    PlotObject plot = PlotWithItems(1, 1);
    plot.SetRangeText(4, 0, "-3", "3", false);
    NumberValue r;
    EXPECT_FALSE(plot.GetRange(0, 1, r, false));
    plot.rangeViewFlags = 0x100;
    EXPECT_TRUE(plot.GetRange(0, 1, r, false));
    EXPECT_EQ(plot.FormatRange(0, 1, 1, false), "-3..3");
    EXPECT_EQ(plot.FormatRange(0, 1, 0, false), "-3, 3");
    plot.plotType = 6;
    EXPECT_FALSE(plot.GetRange(0, 1, r, false));
    // One bound only: no text; a missing item: no store.
    plot.plotType = 1;
    plot.SetRangeText(1, 1, "2", "", false);
    EXPECT_EQ(plot.FormatRange(1, 1, 1, false), "");
    EXPECT_FALSE(plot.SetRangeText(0, 4, "0", "1", false));
    // A bound without a range makes one a unit wide; with one, it is
    // replaced alone.
    for (const bool upper : {false, true}) {
        PlotObject fresh = PlotWithItems(1, 1);
        fresh.SetRangeBound(0, 1, "2", upper);
        EXPECT_EQ(fresh.FormatRange(0, 1, 1, false), upper ? "1..2" : "2..3");
        fresh.SetRangeBound(0, 1, "7", !upper);
        EXPECT_EQ(fresh.FormatRange(0, 1, 1, false), upper ? "7..2" : "2..7");
    }
}

TEST(PlotRanges, LogSafeRangesOfEveryItem)
{
    PlotObject plot = PlotWithItems(1, 2);
    plot.SetRangeText(0, 0, "-1", "0", false);
    plot.SetRangeText(0, 1, "5", "2", false);
    plot.SetRangeText(0, 2, "0.5", "8", false);
    plot.MakeRangeLogSafe(0);
    EXPECT_EQ(plot.GetRangeLowerText(0, 0, 16, false), "0.00001");
    EXPECT_EQ(plot.GetRangeUpperText(0, 0, 16, false), "10");
    EXPECT_EQ(plot.FormatRange(0, 1, 1, false), "2E-6..2");
    EXPECT_EQ(plot.FormatRange(0, 2, 1, false), "0.5..8");  // already usable
}

}  // namespace

namespace {

TEST(PlotRanges, NewItemsInheritTheRangesBeforeThem)
{
    PlotObject plot = PlotWithItems(16, 3);
    plot.SetRangeText(0, 1, "0", "1", false);
    for (int slot = 0; slot < 4; ++slot) plot.SetRangeText(slot, 2, "-2", "2", false);
    EXPECT_FALSE(plot.CopyItemRanges(3, 3));
    EXPECT_FALSE(plot.CopyItemRanges(0, 2));
    plot.InheritItemRanges(3);  // item 2 has all four: item 1 is not asked
    EXPECT_EQ(plot.FormatRange(0, 3, 1, false), "-2..2");
    EXPECT_EQ(plot.FormatRange(3, 3, 1, false), "-2..2");

    // Animation records are made from the defaults when first asked for.
    PlotAnimation* a = plot.GetOrCreateAnimation(2, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->endTime, 10.0);
    EXPECT_NE(plot.FindItemAttribute(0, plotattr::kAnimation), nullptr);
    // A missing item finds the defaults' record.
    EXPECT_EQ(plot.GetOrCreateAnimation(7, nullptr), plot.GetOrCreateAnimation(0, nullptr));
    PlotObject bare = PlotWithItems(5, 0);
    EXPECT_EQ(bare.GetOrCreateAnimation(7, nullptr), nullptr);
}

}  // namespace

namespace {

TEST(PlotRanges, DataRangesFollowFixedViews)
{
    // Only the x view fixed: items whose x range the user did not fix
    // take it; the view-set bits are cleared after.
    PlotObject plot = PlotWithItems(1, 2);
    plot.SetRangeText(4, 0, "-4", "4", false);
    plot.rangeViewFlags = 0x100;
    plot.SetRangeText(0, 2, "0", "1", false);
    plot.items[2].rangeFlags = 1;
    plot.SyncItemAndViewRanges(false);
    EXPECT_EQ(plot.FormatRange(0, 1, 1, false), "-4..4");
    EXPECT_EQ(plot.FormatRange(0, 2, 1, false), "0..1");
    EXPECT_EQ(plot.rangeViewFlags & 0x700u, 0u);

    // No view fixed: a view widens over the data the user fixed.
    plot.SetRangeText(0, 2, "-9", "2", false);
    plot.SyncItemAndViewRanges(false);
    EXPECT_EQ(plot.FormatRange(4, 0, 1, false), "-9..4");

    // A logarithmic axis without a view takes its data range.
    PlotObject log = PlotWithItems(21, 1);
    log.SetRangeText(0, 1, "1", "1000", false);
    EXPECT_EQ(log.FillLogViewRanges(), 2);
    EXPECT_EQ(log.FormatRange(4, 0, 1, true), "0..3");
}

}  // namespace
