// The boxes of ranges inside operators, scripts and decorations on the
// fixed-metrics device (characters 8 high, 2 deep, 10 wide): a range in one
// part is boxed about that part's baseline, a range across the parts
// covers the whole node, and a decoration boxes a range of its content
// about the content's origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttrChain.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathTestNames.h"
#include "math/DecorNode.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

using namespace math_test;

namespace {

class MathPositionBox : public ::testing::Test {
protected:
    static constexpr DeviceKey kKey = 1;
    MathNamesScope names;
    FixedMetricsFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, kKey};
    std::unique_ptr<ListNode> para;

    // The formula's child of the index (the paragraph's for text, 0 the
    // item itself) laid out on one line in the style.
    Element* LaidOut(const char* text, std::uint16_t style, int child)
    {
        para = ReadPara(text);
        return LayOutFirstItem(*para, kKey, &state, style, child);
    }
};

// A position on a node from its path of indexes below it ("1.0": part 1,
// before its first item); null for an empty path.
AttrChain* At(Element* node, const std::vector<int>& path)
{
    AttrChain* top = nullptr;
    AttrChain* last = nullptr;
    Element* level = node;
    for (int index : path) {
        if (!level) break;
        auto* step = new AttrChain(level, index);
        if (last) {
            last->SetNext(step);
        } else {
            top = step;
        }
        last = step;
        level = level->ChildAt(index);
    }
    return top;
}

TEST_F(MathPositionBox, RangesAreBoxedInTheirParts)
{
    struct Case {
        const char* text;
        int child;
        std::uint16_t style;
        std::vector<int> from, to;
        PositionBoxResult box;  // for the origin (100, 50), the ends at x 104 and 124
    };
    const Case cases[] = {
        // Superscript baseline 3 up, subscript 11 down; across them the
        // whole script (10 wide) from the start's point, 10 in.
        {"$x_{i}^{2}$", 2, 0x0302, {1, 0}, {1, 1}, {104, 124, 61, 51, {100, 53}}},
        {"$x_{i}^{2}$", 2, 0x0302, {2, 0}, {2, 1}, {104, 124, 47, 37, {100, 39}}},
        {"$x_{i}^{2}$", 2, 0x0302, {1, 1}, {2, 0}, {94, 104, 61, 37, {100, 50}}},
        // The integral's upper limit beside the glyph, raised 3.
        {"$\\int_{0}^{1}f$", 1, 0x0102, {1, 0}, {1, 1}, {104, 124, 61, 51, {100, 53}}},
        {"$\\overbrace{ab}$", 1, 0x0302, {1, 0}, {1, 1}, {104, 124, 58, 48, {100, 50}}},
        // A frame's content starts 12 in.
        {"\\fbox{ab}", 0, 1, {1, 0}, {1, 1}, {104, 124, 58, 48, {112, 50}}},
        // An end outside the content: the whole decoration (12 high, 6
        // deep).
        {"\\fbox{ab}", 0, 1, {}, {1, 1}, {0, 0, 62, 44, {100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from.size()) + "/" + std::to_string(c.to.size()));
        Element* node = LaidOut(c.text, c.style, c.child);
        ASSERT_NE(node, nullptr);
        std::unique_ptr<AttrChain> from(At(node, c.from)), to(At(node, c.to));
        PositionBoxResult box;
        EXPECT_TRUE(node->PositionBox(from.get(), to.get(), 104, 124, {100, 50}, box, &state, 0, 0));
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.bottom, c.box.bottom);
        EXPECT_EQ(box.point.x, c.box.point.x);
        EXPECT_EQ(box.point.y, c.box.point.y);
    }
}

}  // namespace
