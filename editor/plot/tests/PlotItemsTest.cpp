// The item list of a plot and the items' expressions and radii as nodes:
// appending, removing and adding items from each source, node copies, and
// blocks saved after the changes reading back the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Element.h"
#include "PlotObject.h"
#include "math/MathNodeMakers.h"

namespace {

// Registers the math node makers before each test, since the tests turn expression texts into
// nodes and compare the text of the nodes they get back. A test written with plain TEST instead of
// TEST_F would not run this step itself.
class PlotItems : public ::testing::Test {
protected:
    void SetUp() override { RegisterMathNodeMakers(); }
};

// Collects the expression texts in list order. Items count from 1, so the loop includes
// ItemCount() itself and leaves out 0, for which GetItem returns null.
std::vector<std::string> Functions(const PlotObject& plot)
{
    std::vector<std::string> out;
    for (int i = 1; i <= plot.ItemCount(); ++i) out.push_back(plot.GetItem(i)->function);
    return out;
}

// WriteProperties gives the properties without the enclosing braces that the blocks read here
// have, so they are put back and the result can go straight into ReadProperties.
std::string Saved(const PlotObject& plot)
{
    std::string out;
    plot.WriteProperties(out);
    return "{" + out + "}";
}

TEST_F(PlotItems, ListOperationsSaveBlocksThatReadBackTheSame)
{
    const std::string block = "{plottype 1;function \\TEXUX{$a$};function \\TEXUX{$b$};function \\TEXUX{$c$};}";
    auto node = [](const char* tex) { return ReadPlotNode(tex, nullptr, nullptr); };
    struct Case {
        const char* name;
        std::function<void(PlotObject&)> change;
        std::vector<std::string> functions;
    };
    // RemoveItem and SetItemNode take position 0 as the first item, and removing position 4 of
    // three changes nothing. Appending an item without an expression leaves the list as it was,
    // while adding from a null source does append one, with an empty function.
    const Case cases[] = {
        {"remove the second", [](PlotObject& p) { p.RemoveItem(2); }, {"$a$", "$c$"}},
        {"remove 0 is the first", [](PlotObject& p) { p.RemoveItem(0); }, {"$b$", "$c$"}},
        {"remove past the end", [](PlotObject& p) { p.RemoveItem(4); }, {"$a$", "$b$", "$c$"}},
        {"append without expression", [](PlotObject& p) { p.AppendItem(PlotItem{}); }, {"$a$", "$b$", "$c$"}},
        {"append",
         [](PlotObject& p) {
             PlotItem i;
             i.function = "$d$";
             p.AppendItem(i);
         },
         {"$a$", "$b$", "$c$", "$d$"}},
        {"from text", [](PlotObject& p) { p.AddItemFromText("$d$", nullptr, nullptr); }, {"$a$", "$b$", "$c$", "$d$"}},
        {"from a source", [&](PlotObject& p) { p.AddItemFromSource(node("$d$").get(), nullptr); }, {"$a$", "$b$", "$c$", "$d$"}},
        {"from no source", [](PlotObject& p) { p.AddItemFromSource(nullptr, nullptr); }, {"$a$", "$b$", "$c$", ""}},
        {"from the dialog", [&](PlotObject& p) { p.AddItemFromDialog(node("$d$").get(), nullptr); }, {"$a$", "$b$", "$c$", "$d$"}},
        {"with an expression", [&](PlotObject& p) { p.AddItemWithExpression(node("$d$")); }, {"$a$", "$b$", "$c$", "$d$"}},
        {"set a node", [&](PlotObject& p) { p.SetItemNode(0, node("$e$")); }, {"$e$", "$b$", "$c$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh plot with $a$, $b$ and $c$, so no change carries over
        // into the next case.
        PlotObject plot;
        plot.ReadProperties(block);
        c.change(plot);
        EXPECT_EQ(Functions(plot), c.functions);
        const std::string saved = Saved(plot);
        PlotObject again;
        again.ReadProperties(saved);
        EXPECT_EQ(Functions(again), c.functions);
        // Comparing the second save with the first also covers what the function list does not
        // show, such as settings that a change left in an item's store.
        EXPECT_EQ(Saved(again), saved);
    }
}

TEST_F(PlotItems, NewItemsTakeDefaultsAndTheRangesBeforeThem)
{
    PlotObject plot;
    plot.ReadProperties("{plottype 5;function \\TEXUX{$x y$};var1range \"-1,2.5\";}");
    plot.AddItemFromText("$x+y$", nullptr, nullptr);
    ASSERT_EQ(plot.ItemCount(), 2);
    // The settings' item defaults fill the new item's store.
    EXPECT_FALSE(plot.GetItem(2)->store.Values().empty());
    // The block gave var1range to item 1 only. Slot 0 of item 2 reads -1..2.5 because the added
    // item took over the range of the one before it.
    EXPECT_EQ(plot.FormatRange(0, 2, 1, false), "-1..2.5");
    EXPECT_EQ(plot.GetItem(0), nullptr);
    EXPECT_EQ(plot.GetItem(3), nullptr);
}

TEST_F(PlotItems, ExpressionAndRadiusNodesAreCopiedDeep)
{
    PlotObject plot;
    plot.ReadProperties("{plottype 13;function \\TEXUX{$t$};radius \\TEXUX{$2$};}");
    // Read from the texts when asked; the block's own item keeps its radius.
    EXPECT_EQ(PlotNodeText(plot.CopyItemNode(1).get()), "t");
    EXPECT_EQ(PlotNodeText(plot.CopyItemRadiusNode(0).get()), "2");
    // A missing item gives null, whereas an existing item without an expression, as item 2 is
    // further down, gives a node that is empty. Callers have to tell the two apart.
    EXPECT_EQ(plot.CopyItemNode(2), nullptr);
    // A new tube item has the radius 0.
    plot.AddItemFromSource(nullptr, nullptr);
    ASSERT_EQ(plot.ItemCount(), 2);
    EXPECT_EQ(PlotNodeText(plot.CopyItemRadiusNode(2).get()), "0");
    const std::unique_ptr<Element> empty = plot.CopyItemNode(2);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsEmpty());

    // The copy is taken before the nodes of the first plot change. It must go on giving the radii
    // 2 and 0 and the empty expression, which would fail if both plots shared their nodes.
    const PlotObject copy = plot;
    plot.SetItemNode(2, ReadPlotNode("$u$", nullptr, nullptr));
    plot.SetItemRadiusFromText(2, "$5$");
    // A null node takes the radius away, so its copy is null afterwards; this is not the same as
    // the default radius, which is a node reading 0.
    plot.SetItemRadiusNode(1, nullptr);
    EXPECT_EQ(PlotNodeText(plot.CopyItemNode(2).get()), "u");
    EXPECT_EQ(PlotNodeText(plot.CopyItemRadiusNode(2).get()), "5");
    EXPECT_EQ(plot.CopyItemRadiusNode(1), nullptr);
    EXPECT_EQ(PlotNodeText(copy.CopyItemRadiusNode(1).get()), "2");
    EXPECT_EQ(PlotNodeText(copy.CopyItemRadiusNode(2).get()), "0");
    EXPECT_TRUE(copy.CopyItemNode(2)->IsEmpty());
    plot.SetItemDefaultRadius(1);
    EXPECT_EQ(PlotNodeText(plot.CopyItemRadiusNode(1).get()), "0");
    // The radii set as nodes are saved and read back.
    PlotObject again;
    again.ReadProperties(Saved(plot));
    EXPECT_EQ(PlotNodeText(again.CopyItemRadiusNode(1).get()), "0");
    EXPECT_EQ(PlotNodeText(again.CopyItemRadiusNode(2).get()), "5");
    EXPECT_EQ(PlotNodeText(again.CopyItemNode(2).get()), "u");
}

}  // namespace
