// The values the engine plot writers ask of a plot: scene attributes and
// one item's object attributes; and the item dialog's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlotObject.h"

namespace {

TEST(PlotEngineAttributes, SceneAttributes)
{
    PlotObject plot;
    plot.plotType = 20;
    PlotAttributeValue out;
    ASSERT_TRUE(plot.GetSceneAttribute(32, out));
    int n = 0;
    const std::int32_t* scaling = out.GetChoices(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(scaling[0], 0);
    EXPECT_EQ(scaling[1], 1);
    plot.plotType = 6;
    EXPECT_FALSE(plot.GetSceneAttribute(32, out));

    // Without a camera: a new one at the spherical point (1, 45, 45).
    plot.plotType = 5;
    ASSERT_TRUE(plot.GetSceneAttribute(40, out));
    const PlotCamera* camera = out.GetCameras(n);
    ASSERT_NE(camera, nullptr);
    PlotXYZ p{};
    ASSERT_TRUE(camera->GetPosition(p, coordsys::kSphericalDegrees));
    EXPECT_NEAR(p[0], 1.0, 1e-9);
    EXPECT_NEAR(p[1], 45.0, 1e-9);
    EXPECT_NEAR(p[2], 45.0, 1e-9);

    // Lighting of a 3-D plot without one is the default choice; views
    // only when the user fixed them and all are there.
    ASSERT_TRUE(plot.GetSceneAttribute(41, out));
    EXPECT_EQ(plot.GetSceneAttribute(33, out), false);
    for (int slot = 4; slot <= 6; ++slot) plot.SetRangeText(slot, 0, "-1", "1", false);
    EXPECT_FALSE(plot.GetSceneAttribute(33, out));
    plot.rangeViewFlags = 0x400;
    ASSERT_TRUE(plot.GetSceneAttribute(33, out));
    EXPECT_NE(out.GetRanges(n), nullptr);
    EXPECT_EQ(n, 3);

    // Discontinuities are handled when one item handles them.
    plot.items.emplace_back();
    EXPECT_FALSE(plot.GetSceneAttribute(plotattr::kDiscont, out));
    plot.SetDiscontFlags(1, 4);
    EXPECT_TRUE(plot.GetSceneAttribute(plotattr::kDiscont, out));

    std::vector<int> ids;
    plot.SceneAttributeIds(ids);
    EXPECT_EQ(ids.back(), plotattr::kUnknown);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 26), 0);  // no plane view for a 3-D plot
    PlotAttributeStore store;
    EXPECT_TRUE(plot.CollectSceneAttributes(ids, store));
    EXPECT_NE(store.Find(7), nullptr);  // the axes font
    EXPECT_EQ(store.Find(43), nullptr);  // not animated
}

TEST(PlotEngineAttributes, ObjectAttributesOfAnItem)
{
    PlotObject plot;  // plane function graphs
    plot.items.emplace_back();
    std::vector<int> ids;
    plot.ObjectAttributeIds(ids, 1);
    EXPECT_EQ(ids.back(), plotattr::kUnknown);
    EXPECT_TRUE(std::none_of(ids.begin(), ids.end(), [](int id) { return id >= 59 && id <= 64; }));

    // Item 0 without a value answers with what the caller gave.
    PlotAttributeValue out;
    out.SetNumber(99, 7);
    EXPECT_TRUE(plot.GetObjectAttribute(0, plotattr::kLineStyle, out));
    EXPECT_EQ(out.AttributeId(), 99);
    // An item without its own value takes the defaults'; one that does not
    // apply to the item, or a missing item, gives nothing.
    plot.SetLineStyle(0, 3);
    ASSERT_TRUE(plot.GetObjectAttribute(1, plotattr::kLineStyle, out));
    EXPECT_EQ(out.AttributeId(), plotattr::kLineStyle);
    EXPECT_FALSE(plot.GetObjectAttribute(1, plotattr::kSurfaceStyle, out));
    EXPECT_FALSE(plot.GetObjectAttribute(2, plotattr::kLineStyle, out));
    // The discontinuity flags reach the engine as handled or not.
    plot.SetDiscontFlags(1, 5);
    ASSERT_TRUE(plot.GetObjectAttribute(1, plotattr::kDiscont, out));
    int n = 0;
    EXPECT_EQ(*out.GetNumbers(n), 1);

    PlotAttributeStore store;
    store.Slot(plotattr::kSurfaceStyle).SetInteger(plotattr::kSurfaceStyle, 1);
    EXPECT_TRUE(plot.CollectObjectAttributes(1, ids, store));
    EXPECT_NE(store.Find(plotattr::kLineStyle), nullptr);
    plot.PruneInapplicable(1, store);
    EXPECT_EQ(store.Find(plotattr::kSurfaceStyle), nullptr);
    EXPECT_NE(store.Find(plotattr::kLineStyle), nullptr);
}

TEST(PlotEngineAttributes, ItemDialogSettings)
{
    PlotObject plot;
    plot.items.emplace_back();
    PlotItemSettings settings;
    settings.item = 1;
    settings.expression = "\\cos x";
    settings.kind = plot.GetItemKind(1);
    settings.colour = PlotValueList::FromRGB(0xFF0000);
    settings.lineStyle = 2;
    settings.lineWidth = 3;
    settings.curveStyle = 2;
    settings.discont = 4;
    plot.ApplyItemSettings(settings);
    EXPECT_EQ(plot.items[1].function, "\\cos x");
    EXPECT_EQ(plot.GetLineStyle(1), 2);
    EXPECT_EQ(plot.GetLineWidth(1), 3);
    EXPECT_TRUE(plot.IsPointCurveStyle(1));
    EXPECT_TRUE(plot.IsDiscontHandled(1));
    std::uint32_t rgb = 0;
    ASSERT_NE(plot.FindItemAttribute(1, plotattr::kCurveColor), nullptr);
    EXPECT_TRUE(plot.FindItemAttribute(1, plotattr::kCurveColor)->GetColour()->GetAt(rgb, 0));
    EXPECT_EQ(rgb, 0xFF0000u);
    settings.item = 2;  // no such item
    plot.ApplyItemSettings(settings);
    EXPECT_EQ(plot.ItemCount(), 1);
}

}  // namespace

namespace {

TEST(PlotItemVariables, TextsFlagsAndAnimation)
{
    PlotObject plot;
    plot.plotType = 5;
    plot.animated = true;
    plot.items.emplace_back();
    plot.axisNames = {" u ", "v", "", "s"};
    plot.SetItemText(1, 1, "x");
    plot.SetItemText(1, 5, "ignored");
    plot.SetItemText(2, 1, "no item");
    EXPECT_EQ(plot.GetItemVariableText(1, 0), "x");
    EXPECT_EQ(plot.GetItemText(1, 0), "x");
    EXPECT_EQ(plot.GetItemText(1, 1), "v");  // the plot's name
    EXPECT_EQ(plot.GetItemText(7, 0), "u");
    EXPECT_EQ(plot.GetPlotVariableText(1), "u");
    EXPECT_EQ(plot.GetPlotVariableText(0), "");

    // Range-set letters: item 0's are the plot's low four bits.
    plot.rangeViewFlags = 0x300;
    EXPECT_EQ(plot.SetItemRangeFlags(0, 0x15, 0), 5u);
    EXPECT_EQ(plot.rangeViewFlags, 0x305u);
    EXPECT_EQ(plot.SetItemRangeFlags(1, 2, 0), 2u);
    EXPECT_EQ(plot.SetItemRangeFlags(1, 8, 2), 8u);
    EXPECT_EQ(plot.GetItemRangeFlags(3), 0u);

    // An item's own animation parameter counts when it is set and used.
    EXPECT_FALSE(plot.IsItemAnimated(1));
    plot.SetItemText(1, 4, "t");
    plot.SetItemAnimated(1, true);
    EXPECT_TRUE(plot.IsItemAnimated(1));
    PlotAttributeValue out;
    ASSERT_TRUE(plot.GetObjectAttribute(1, 65, out));
    std::string text;
    ASSERT_TRUE(out.GetText(text));
    EXPECT_EQ(text, "t");
    plot.animationParamGiven = true;
    EXPECT_TRUE(plot.IsItemAnimated(3));
}

TEST(PlotItemVariables, ColoursAndGridsOfAnItem)
{
    PlotObject plot;  // approximate integrals: stepped items
    plot.items.emplace_back();
    EXPECT_EQ(plot.GetFillColorAttributeId(1), plotattr::kFillColor);
    EXPECT_EQ(plot.GetFillColor2AttributeId(1), 0);
    plot.SetApproxIntBoxType(1, 3);
    EXPECT_EQ(plot.GetBarBoxType(1), 3);
    EXPECT_EQ(plot.GetFillColor2AttributeId(1), plotattr::kFillColor2);

    const std::uint32_t colours[2] = {0x0000FF, 0xFF0000};
    plot.SetItemShading(1, 2, colours, 2);
    std::uint32_t rgb[4] = {};
    EXPECT_GE(plot.GetItemColorValues(1, rgb, 4), 1);
    std::uint32_t first = 0;
    EXPECT_TRUE(plot.GetItemFirstColor(1, first));
    EXPECT_FALSE(plot.GetItemAttributeFirstColor(1, plotattr::kFillColor, first));
    plot.SetItemShading(4, 2, colours, 2);  // no such item: nothing
    EXPECT_EQ(plot.FindItemAttribute(4, plotattr::kCurveColor), nullptr);

    plot.SetGridSizeAt(1, 1, 30);
    ASSERT_NE(plot.GetGridSizeAt(1, 1), nullptr);
    EXPECT_EQ(*plot.GetGridSizeAt(1, 1), 30);
    EXPECT_EQ(plot.GetGridSizeAt(1, 2), nullptr);
}

}  // namespace
