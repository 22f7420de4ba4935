// A plot's variables as mathematics: nodes read from TeX text, the plot's
// nodes as the items' defaults, permutations and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "Element.h"
#include "MarkupText.h"
#include "PlotObject.h"
#include "TextString.h"
#include "math/MathNodeMakers.h"

namespace {

// The Greek letters the variables use, as the program's character names
// give them; installed while the test runs, with the mathematics makers.
class GreekNames : public MarkupServices {
public:
    // The services in use are remembered before this object replaces them. In the other order
    // `previous_` would point to this object, and an unknown name would make the lookups below
    // call themselves without end.
    GreekNames() : previous_(&GetMarkupServices())
    {
        Services().markup = this;
        RegisterMathNodeMakers();
    }
    // Puts the earlier services back, so later tests don't reach a destroyed object.
    ~GreekNames() override { Services().markup = previous_; }
    // A copy would restore the services a second time when it ends, possibly while the first one
    // is still in use.
    GreekNames(const GreekNames&) = delete;
    GreekNames& operator=(const GreekNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        // The name comes with a length and need not end with a zero. Comparing lengths first keeps
        // `memcmp` within both texts and stops a mere beginning, such as "bet", from matching.
        for (const auto& [code, word] : kNames)
            if (static_cast<int>(std::strlen(word)) == length && std::memcmp(word, name, length) == 0) {
                font = 0;
                return code;
            }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const auto& [c, word] : kNames)
            if (c == code) {
                // The name may be null when the caller only wants to know whether the character
                // has an entry.
                if (name != nullptr) *name = TextString(word);
                font = 0;
                return true;
            }
        return previous_->CharToEntry(code, name, font);
    }

    int AppendTextAsTeX(ByteBuffer& buffer, char16_t ch, int option) const override
    {
        for (const auto& [code, word] : kNames)
            if (code == ch) {
                // The blank ends the command, so that a letter after it isn't read as part of its
                // name. It counts in the returned length: `\beta` with its blank gives 6.
                const std::string command = std::string("\\") + word + " ";
                buffer.AppendText(command.c_str());
                return static_cast<int>(command.size());
            }
        return previous_->AppendTextAsTeX(buffer, ch, option);
    }

private:
    static constexpr std::pair<std::uint16_t, const char*> kNames[] = {{0x03B2, "beta"}, {0x03C4, "tau"}};
    const MarkupServices* previous_;
};

// The services are installed before each test body and removed after it, so the plots made in the
// body are gone before the earlier services return.
class PlotVariableNodes : public ::testing::Test {
protected:
    GreekNames names;
};

PlotObject PlotWithItems(int count)
{
    PlotObject plot;
    plot.plotType = 5;
    for (int i = 0; i < count; ++i) {
        plot.items.emplace_back();
        plot.items.back().function = "f";
    }
    return plot;
}

TEST_F(PlotVariableNodes, ReadFromTexWithThePlotsAsDefaults)
{
    PlotObject plot;
    // Key names count from 1 and slots from 0, so `var2name` fills slot 1 of the plot.
    plot.ReadProperties("{plottype 5;var2name \\TEXUX{$\\beta $};function \\TEXUX{f};function \\TEXUX{g};}");
    ASSERT_EQ(plot.ItemCount(), 2);
    plot.SetItemVariableNodeFromText(1, 1, "$t$");
    plot.SetItemVariableNodeFromText(1, 4, "$ s $");  // slot 4 is slot 0
    plot.SetItemVariableNodeFromText(2, 1, "");  // empty: the plot's
    plot.SetItemVariableNodeFromText(0, 1, "$u$");  // no item 0 variables
    struct Case {
        int item, slot;
        const char* text;
    };
    // Item 2 was given an empty text and item 7 doesn't exist, so both show the plot's beta. Slot
    // 0 of item 2 has nothing to fall back on. Slot 4 is turned into 0 only when setting, so
    // reading it gives nothing.
    const Case cases[] = {
        {1, 1, "t"}, {1, 0, "s"}, {2, 1, "beta"}, {7, 1, "beta"}, {2, 0, ""}, {1, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.slot));
        EXPECT_EQ(plot.GetVariableText(c.item, c.slot), c.text);
    }
    EXPECT_EQ(PlotNodeText(plot.CopyPlotVariableNode(1).get()), "beta");
    EXPECT_EQ(plot.CopyItemVariableNode(1, 4), nullptr);
    EXPECT_EQ(plot.CopyItemVariableNode(0, 1), nullptr);
    // An empty text leaves an empty node in the item, not a null one. `GetVariableText` has to
    // treat that node as unset for the plot's variable to show.
    const std::unique_ptr<Element> own = plot.CopyItemVariableNode(2, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsEmpty());
    // Written as read: the node does not change the block.
    std::string out;
    plot.WriteProperties(out);
    EXPECT_NE(out.find("var2name \\TEXUX{$\\beta $};"), std::string::npos) << out;
}

TEST_F(PlotVariableNodes, PermutationsAndAxisNamesFromTheItems)
{
    PlotObject plot = PlotWithItems(2);
    const char* const names[] = {"x", "y", "z"};
    for (int slot = 0; slot < 3; ++slot) {
        // Item texts are numbered one higher than node slots, so text 1 and node 0 describe the
        // same variable.
        plot.SetItemText(1, slot + 1, names[slot]);
        plot.SetItemVariableNodeFromText(1, slot, std::string("$") + names[slot] + "$");
    }
    plot.SetItemText(2, 1, "r");
    plot.SetItemVariableNodeFromText(2, 0, "$r$");
    plot.SetItemText(2, 4, "a");  // not animated: no parameter taken
    // Swaps slots 0 and 1 of item 1, texts and nodes together, and then collects the plot's axis
    // names from the items. Item 2 also names slot 0, with r, but comes later, so y is used.
    plot.PermuteItemVariables(1, {1, 0, 2, 3});
    EXPECT_EQ(plot.GetItemVariableText(1, 0), "y");
    EXPECT_EQ(plot.GetItemVariableText(1, 1), "x");
    EXPECT_EQ(plot.GetVariableText(1, 0), "y");
    EXPECT_EQ(plot.GetVariableText(1, 1), "x");
    EXPECT_EQ(plot.GetVariableText(1, 2), "z");
    // The first item naming a slot wins.
    EXPECT_EQ(plot.axisNames[0], "y");
    EXPECT_EQ(plot.axisNames[1], "x");
    EXPECT_EQ(plot.axisNames[2], "z");
    EXPECT_EQ(plot.axisNames[3], "");
    EXPECT_EQ(PlotNodeText(plot.CopyPlotVariableNode(0).get()), "y");
    // A plane plot takes no z.
    PlotObject plane = PlotWithItems(1);
    plane.plotType = 1;
    plane.SetItemText(1, 3, "z");
    // There is no item 9, and the call has to cope with that; the order given would change nothing
    // anyway.
    plane.PermuteItemVariables(9, {0, 1, 2, 3});
    EXPECT_EQ(plane.axisNames[2], "");
}

TEST_F(PlotVariableNodes, CopiesAreDeep)
{
    PlotObject plot = PlotWithItems(1);
    plot.SetItemVariableNodeFromText(1, 0, "$x_1$");
    plot.SetPlotVariableNodeFromText(3, "$\\tau$");
    // Copied before the changes below, so nodes shared between the two plots would show up as q in
    // the copy or as a missing tau.
    const PlotObject copy = plot;
    plot.SetItemVariableNodeFromText(1, 0, "$q$");
    // Null clears the plot's slot, and copying it afterwards gives null.
    plot.SetPlotVariableNode(3, nullptr);
    EXPECT_EQ(copy.GetVariableText(1, 0), "x_1");
    // Item 1 has no node in slot 3, so this value comes from the copied plot's own node.
    EXPECT_EQ(copy.GetVariableText(1, 3), "tau");
    EXPECT_EQ(plot.GetVariableText(1, 0), "q");
    EXPECT_EQ(plot.CopyPlotVariableNode(3), nullptr);
    // The node passed in is owned by a temporary that ends with this statement, so the plot has to
    // make its own copy for the next line to find tau.
    plot.SetPlotVariableNode(3, copy.CopyPlotVariableNode(3).get());
    EXPECT_EQ(plot.GetVariableText(1, 3), "tau");
}

}  // namespace
