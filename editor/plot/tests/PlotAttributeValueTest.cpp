/*
 * Checks the values that plot attributes are kept in and the rules by which a plot stores and
 * reads them. A PlotAttributeValue holds a single value or a list, and its typed getters refuse
 * kinds that do not fit. PlotObject keeps such values per item, with index 0 for the defaults and
 * items counted from 1; whether a read falls back to the defaults, or a write to a missing item
 * goes there, depends on the attribute. Changing an item's kind also adjusts its ranges and grid
 * sizes. Many checks build on the state left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include "PlotObject.h"

using namespace plotvalue;

TEST(PlotAttributeValue, ListsGrowClearAndRefuseOtherKinds)
{
    PlotAttributeValue v;
    v.SetNumber(17, 7);
    // Appending turns the single value into a list with the 7 as element 0; with a null source the
    // two new elements are zero.
    EXPECT_TRUE(v.AppendElements<std::int32_t>(kNumber, 2, nullptr));
    int n = 0;
    const std::int32_t* p = v.GetNumbers(n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(p, p + n), (std::vector<int>{7, 0, 0}));

    // Both calls are refused: doubles do not fit a list of numbers, and kList is not accepted as a
    // kind of element even with the matching type. The count stays at 3.
    EXPECT_FALSE(v.AppendElements<double>(kReal, 1, nullptr));
    EXPECT_FALSE(v.AppendElements<std::int32_t>(kList, 1, nullptr));
    v.GetNumbers(n);
    EXPECT_EQ(n, 3);

    // A cleared list keeps its form and count but reads as empty, and
    // grows again from nothing.
    v.Clear();
    EXPECT_TRUE(v.IsList());
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v.GetNumbers(n), nullptr);
    EXPECT_EQ(n, 0);
    // Storing into the cleared list brings back all three elements; the two not written are zero,
    // so the old 7 does not return.
    v.SetElement<std::int32_t>(kNumber, 2, 9);
    p = v.GetNumbers(n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(p, p + n), (std::vector<int>{0, 0, 9}));

    // A single value takes no element-wise store.
    v.SetNumber(17, 1);
    v.SetElement<std::int32_t>(kNumber, 1, 5);
    // Count is 0 for a single value although GetNumbers reports one number, so a Count of 0 does
    // not mean there is nothing to read.
    EXPECT_EQ(v.Count(), 0);
    v.GetNumbers(n);
    EXPECT_EQ(n, 1);

    v.SetList<std::string>(30, kText, nullptr, 3);
    const std::string* t = v.GetTexts(n);
    ASSERT_EQ(n, 3);
    EXPECT_TRUE(t[0].empty() && t[2].empty());
    // A list of no texts is still a list: reading it as one text succeeds and overwrites out with
    // an empty string.
    v.SetList<std::string>(30, kText, nullptr, 0);
    EXPECT_TRUE(v.IsList());
    EXPECT_EQ(v.GetTexts(n), nullptr);
    std::string out = "x";
    EXPECT_TRUE(v.GetText(out));
    EXPECT_EQ(out, "");
}

TEST(PlotAttributeValue, GettersAnswerOnlyTheirKinds)
{
    PlotAttributeValue choice, number, text, flag;
    choice.SetInteger(18, 3);
    number.SetNumber(17, 4);
    text.SetText(18, "dash");
    flag.SetFlag(24, 0x100);  // only the low byte is kept

    int n = 0;
    // The rule runs one way: a choice can be read as a number, but a number cannot be read as a
    // choice.
    EXPECT_NE(choice.GetNumbers(n), nullptr);
    EXPECT_EQ(number.GetChoices(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text.GetNumbers(n), nullptr);

    bool b = false;
    // A choice other than zero, here 3, reads as true. The flag was stored from 0x100, whose low
    // byte is 0, so it sets b back to false.
    EXPECT_TRUE(choice.GetFlag(b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(text.GetFlag(b));
    EXPECT_TRUE(flag.GetFlag(b));
    EXPECT_FALSE(b);

    std::string out = "kept";
    EXPECT_FALSE(number.GetText(out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(choice.GetText(out));
    EXPECT_EQ(out, GetAttributeValueName(18, 3));
    PlotAttributeValue far;
    far.SetInteger(18, 999);
    EXPECT_EQ(far.GetChoiceName(), "");
}

TEST(PlotAttributeValue, ShadingCodesAndDeepCopies)
{
    const std::uint32_t rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    // The axes are a bit mask: 7 takes all three, 3 the first two, 4 only the third. Code 5 keeps
    // one of the three colours given, while code 9 is flat, with no axes, yet keeps all three.
    struct Case {
        int code, scheme;
        std::uint32_t axes;
        std::size_t entries;
    } cases[] = {
        {1, PlotValueList::kLinear, 7, 3},  {2, PlotValueList::kLinear, 3, 3},     {3, PlotValueList::kLinear, 4, 3},
        {4, PlotValueList::kRainbow, 4, 3}, {5, PlotValueList::kMonochrome, 4, 1}, {9, PlotValueList::kFlat, 0, 3},
    };
    for (const Case& c : cases) {
        PlotAttributeValue v;
        v.SetShading(60, c.code, rgb, 3);
        const PlotValueList* colour = v.GetColour();
        ASSERT_NE(colour, nullptr) << c.code;
        EXPECT_EQ(colour->scheme, c.scheme) << c.code;
        EXPECT_EQ(colour->axes, c.axes) << c.code;
        EXPECT_EQ(colour->entries.size(), c.entries) << c.code;
    }

    PlotAttributeValue source;
    source.SetColourText(51, "[flat::Name:Red]");
    PlotAttributeValue copy(source);
    // Clearing the source after the copy shows that the copy has entries of its own; shared ones
    // would be gone.
    source.Clear();
    EXPECT_EQ(source.GetColour(), nullptr);
    ASSERT_NE(copy.FirstColourEntry(), nullptr);
    EXPECT_EQ(copy.FirstColourEntry()->text, "Red");
    EXPECT_EQ(copy.GetColour()->ToText(), "[flat::Name:Red]");
}

namespace {
PlotObject PlotWithItems(int plotType, int count)
{
    PlotObject plot;
    plot.plotType = plotType;
    // One slot more than asked for, to hold the defaults: with a count of 2, number 3 is the first
    // without an item.
    plot.items.resize(static_cast<std::size_t>(count) + 1);
    return plot;
}
}  // namespace

TEST(PlotAttributeOps, StoreRulesAndFallbacks)
{
    PlotObject plot = PlotWithItems(1, 2);
    plot.SetColorAttributeText(3, "[flat::RGB:0x00ff0000]", plotattr::kCurveColor);  // no item 3: nothing
    EXPECT_EQ(plot.FindItemAttributeOrDefault(3, plotattr::kCurveColor), nullptr);
    plot.SetCurveStyle(3, 2);  // no item 3: the defaults
    EXPECT_EQ(plot.GetItemIntAttribute(0, plotattr::kCurveStyle), 2);
    // The style written for item 3 landed in the defaults, but reading item 3 does not find it
    // there: this read gives -1 for a missing item.
    EXPECT_EQ(plot.GetItemIntAttribute(3, plotattr::kCurveStyle), -1);
    EXPECT_TRUE(plot.IsPointCurveStyle(1));  // falls back to the defaults
    plot.SetCurveStyle(1, 1);
    EXPECT_FALSE(plot.IsPointCurveStyle(1));
    EXPECT_TRUE(plot.IsPointCurveStyle(2));

    EXPECT_EQ(plot.GetLineStyle(1), 1);
    EXPECT_EQ(plot.GetLineWidth(1), 1);
    plot.SetLineWidth(0, 3);
    EXPECT_EQ(plot.GetLineWidth(2), 3);
    EXPECT_EQ(plot.GetApproxIntBoxType(1), 1);
    plot.SetNumApproxIntBoxes(0, 8);
    EXPECT_EQ(plot.GetNumApproxIntBoxes(1), 0);  // no fallback

    int count = 0;
    // Index 2 is refused on a plane plot, and no list of zeros is stored in its place.
    plot.SetGridSizeAt(1, 2, 30);  // plane plot: two axes only
    EXPECT_EQ(plot.GetGridSize(1, count), nullptr);
    plot.SetGridSizeAt(1, 1, 30);
    const std::int32_t* g = plot.GetGridSize(1, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(g[1], 30);

    PlotObject space = PlotWithItems(5, 1);
    // In space one call makes a list of three, with 0 for the axes not yet given; the next call
    // changes its own axis and keeps the 7.
    space.SetGridSizeAt(1, 2, 7);
    g = space.GetGridSize(1, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(g, g + 3), (std::vector<int>{0, 0, 7}));
    space.SetGridSizeAt(1, 0, 4);
    g = space.GetGridSize(1, count);
    EXPECT_EQ(std::vector<int>(g, g + 3), (std::vector<int>{4, 0, 7}));
    EXPECT_EQ(space.FindItemAttribute(1, plotattr::kGridSize2d), nullptr);
}

TEST(PlotAttributeOps, PlotStyleCodes)
{
    // Type 5 keeps codes 2 to 7 and turns 0 and 1 into 1; type 1 turns 7 into 2 and 8 into 1.
    struct Case {
        int plotType, code, expected;
    } cases[] = {
        {5, 2, 2}, {5, 3, 3}, {5, 4, 4}, {5, 5, 5}, {5, 6, 6}, {5, 7, 7}, {5, 0, 1}, {5, 1, 1}, {1, 7, 2}, {1, 8, 1},
    };
    for (const Case& c : cases) {
        PlotObject plot = PlotWithItems(c.plotType, 1);
        EXPECT_EQ(plot.GetPlotStyleIndex(1), -1);
        plot.SetPlotStyleIndex(1, c.code);
        EXPECT_EQ(plot.GetPlotStyleIndex(1), c.expected) << c.plotType << " " << c.code;
    }
}

TEST(PlotAttributeOps, AttributeLimits)
{
    // Limits belong to the pair of attribute and plot type: the first component of 48 runs from 2
    // to 999 for type 9, but from 1 to 99 for type 10.
    struct Case {
        int id, plotType, components, min0, min1, max0;
        bool known;
    } cases[] = {
        {19, 1, 1, 1, 1, 999, true}, {48, 9, 2, 2, 2, 999, true}, {48, 10, 2, 1, 1, 99, true}, {62, 13, 2, 1, 2, 999, true},
        {62, 17, 3, 1, 1, 99, true}, {50, 1, 2, 2, 2, 999, true}, {36, 5, 3, 0, 0, 100, true}, {18, 1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        int components = 0, lo[3] = {}, hi[3] = {};
        EXPECT_EQ(PlotObject::GetAttributeLimits(c.id, c.plotType, components, lo, hi), c.known) << c.id;
        if (!c.known) continue;
        EXPECT_EQ(components, c.components) << c.id;
        EXPECT_EQ(lo[0], c.min0) << c.id;
        EXPECT_EQ(lo[1], c.min1) << c.id;
        EXPECT_EQ(hi[0], c.max0) << c.id;
    }
}

TEST(PlotAttributeOps, AnimationRecordsStayInStep)
{
    PlotObject plot = PlotWithItems(5, 1);
    plot.animated = true;
    plot.SetAnimationStartTime(1, 2.0);  // the item's record starts from the defaults
    ASSERT_NE(plot.GetAnimation(1), nullptr);
    EXPECT_EQ(plot.GetAnimation(1)->startTime, 2.0);
    EXPECT_EQ(plot.GetAnimation(1)->endTime, 10.0);

    // An item's span is kept inside that of the defaults: raising the default start to 3 lifts the
    // item's start from 2, and an item ending at 20 pushes the default end out to 20.
    plot.SetAnimationStartTime(0, 3.0);  // narrows the item
    EXPECT_EQ(plot.GetAnimation(1)->startTime, 3.0);
    plot.SetAnimationEndTime(1, 20.0);  // widens the defaults
    EXPECT_EQ(plot.GetAnimation(0)->endTime, 20.0);
    EXPECT_EQ(plot.GetAnimation(0)->startTime, 3.0);

    plot.RemoveAnimation(1);
    EXPECT_EQ(plot.GetAnimation(1), nullptr);  // an existing item reads only its own
    // Unlike the curve style, a start time for a missing item is not passed on to the defaults,
    // whose 3 remains.
    plot.SetAnimationStartTime(4, 1.0);  // no item 4: nothing
    EXPECT_EQ(plot.GetAnimation(0)->startTime, 3.0);
}

TEST(PlotAttributeValue, RangeTexts)
{
    // In "1..2.5" the two dots split the text while the single one stays a decimal point. Without
    // a separator, or with nothing after it, the high end is empty, and the 0 in those rows is not
    // compared.
    struct Case {
        const char* text;
        const char* separator;
        double low, high;
        bool hasHigh;
    } cases[] = {
        {"-1..5", "..", -1, 5, true}, {"1..2.5", "..", 1, 2.5, true}, {"0,3", ",", 0, 3, true},
        {"2", "..", 2, 0, false},     {"1.5,", ",", 1.5, 0, false},
    };
    for (const Case& c : cases) {
        NumberValue r;
        PlotAttributeValue::ParseRangeText(c.text, r, c.separator);
        EXPECT_DOUBLE_EQ(r.low.ToDouble(), c.low) << c.text;
        EXPECT_EQ(!r.high.IsEmpty(), c.hasHigh) << c.text;
        if (c.hasHigh) { EXPECT_DOUBLE_EQ(r.high.ToDouble(), c.high) << c.text; }
    }
}

TEST(PlotItemKinds, VariableCountsAndKindChanges)
{
    // The mask has one bit per variable, and its highest bit is the top range index: 11 = 1 + 2 +
    // 8, so the animated graph in space uses ranges 0, 1 and 3 and leaves 2 free.
    struct Case {
        int objectKind, dimension;
        bool fieldVariant, animated;
        int count;
        std::uint32_t mask;
        int top;
    } cases[] = {
        {plotkind::kFunctionGraph, 3, false, false, 2, 3, 1}, {plotkind::kFunctionGraph, 3, false, true, 3, 11, 3},
        {plotkind::kComplexImage, 2, false, false, 1, 1, 0},  {plotkind::kEquality, 2, false, false, 2, 3, 1},
        {plotkind::kVectorField, 3, false, false, 3, 7, 2},   {plotkind::kFunctionImage, 2, true, false, 2, 3, 1},
        {plotkind::kFunctionGraph, 2, false, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        PlotItemShape k;
        k.objectKind = c.objectKind;
        k.dimension = c.dimension;
        k.fieldVariant = c.fieldVariant;
        k.animated = c.animated;
        std::uint32_t mask = 0;
        EXPECT_EQ(k.VariableCount(&mask), c.count) << c.objectKind << "/" << c.dimension;
        EXPECT_EQ(mask, c.mask) << c.objectKind << "/" << c.dimension;
        EXPECT_EQ(k.TopRangeIndex(), c.top) << c.objectKind << "/" << c.dimension;
    }

    PlotObject plot = PlotWithItems(1, 2);
    EXPECT_TRUE(plot.GetItemKind(7).Equals(PlotItemShape{}));
    EXPECT_EQ(plot.GetItemKind(7).dimension, 2);

    // Only the parametric flag differs: nothing changes.
    PlotItemShape same = plot.GetItemKind(1);
    same.parametric = !same.parametric;
    std::int32_t sizes[2] = {0, 40};
    plot.SetGridSize(1, sizes, 2);
    PlotItemDefaults defaults;
    defaults.gridSize = {25, 25, 25};
    defaults.ranges[0].Set("-10", "10");
    defaults.ranges[1].Set("-5", "5");
    plot.SetItemKind(1, same, defaults);
    EXPECT_FALSE(plot.items[1].kind.has_value());

    // Same dimension, two data ranges: a set range stays, an unset one of
    // the new mask gets its default, a zero grid size its default.
    PlotAttributeValue ranges;
    NumberValue two[2];
    two[0].Set("0", "1");
    ranges.SetList(plotattr::kRange2d, plotvalue::kRange, two, 2);
    plot.items[1].store.Set(ranges);
    PlotItemShape implicit = plot.GetItemKind(1);
    implicit.objectKind = plotkind::kEquality;
    implicit.variables = 2;
    plot.SetItemKind(1, implicit, defaults);
    int n = 0;
    const NumberValue* r = plot.FindItemAttribute(1, plotattr::kRange2d)->GetRanges(n);
    // The list grew from 2 ranges to 4. Two variables give mask 3: range 0 keeps its 0..1, range 1
    // was empty and takes -5..5, and range 2 lies outside the mask and stays empty.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(r[0].high.ToDouble(), 1.0);
    EXPECT_EQ(r[1].low.ToDouble(), -5.0);
    EXPECT_TRUE(r[2].low.IsEmpty());
    const std::int32_t* g = plot.GetGridSize(1, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(g[0], 25);
    EXPECT_EQ(g[1], 40);
    EXPECT_EQ(plot.ColourAttributeOf(1), ItemColourAttribute(implicit));

    // Into space: the plane's ranges and grid sizes no longer apply.
    PlotItemShape space = implicit;
    space.dimension = 3;
    plot.SetItemKind(1, space, defaults);
    EXPECT_EQ(plot.FindItemAttribute(1, plotattr::kRange2d), nullptr);
    EXPECT_EQ(plot.FindItemAttribute(1, plotattr::kGridSize2d), nullptr);
    // The plane's ranges are dropped, not converted, and the change itself stores no ranges for
    // space from the defaults.
    EXPECT_EQ(plot.FindItemAttribute(1, plotattr::kRange3d), nullptr);
}
