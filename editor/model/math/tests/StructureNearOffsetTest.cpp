// The range under a point (a double click selecting the word there) inside
// fractions, radicals, fences and functions, on the fixed-metrics device
// (every character 10 wide, 8 high and 2 deep). A structure hands the
// point to the part under it, made relative to the part's place, and wraps
// the part's two positions at the part's index; the first table keeps the
// point on the node's baseline.
#include <gtest/gtest.h>

#include "AttrChain.h"
#include "PositionPath.h"
#include "StructureTestNames.h"
#include "math/FenceNode.h"
#include "math/FractionNode.h"
#include "math/FunctionNode.h"
#include "math/RadicalNode.h"

using namespace structure_test;

namespace {

class StructureNearOffset : public ::testing::Test {
protected:
    Scope names;
    FixedMetricsDevice device;

    Element* LaidOut(const std::string& formula)
    {
        paras_.push_back(math_test::ReadPara(formula));
        Element* zone = Zone(*paras_.back());
        LayOutZone(*zone, device.state);
        return zone->ChildAt(1);
    }

    std::vector<std::unique_ptr<ListNode>> paras_;
};

TEST_F(StructureNearOffset, PartsReachingTheBaselineAnswer)
{
    struct Case {
        const char* formula;
        int inPart;  // the part of the position given; 0: none given
        std::int32_t offset;
        std::uint16_t answer;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // a over bc: the denominator (at x 4, raise -8, 8 high) reaches
        // up to the baseline ("bc" a word of two letters); the numerator
        // (raise 6, 2 deep) does not reach down to it.
        {"$\\frac{a}{bc}$", 0, 10, 1, "2.0", "2.1"},
        {"$\\frac{a}{bc}$", 1, 12, 2, "1.0", "1.1"},
        // An empty denominator leaves the baseline in the gap.
        {"$\\frac{a}{}$", 0, 10, 0xFFFF, "", ""},
        // The fence: nothing over the left delimiter, the body after it.
        {"$\\left( xy\\right) $", 0, 5, 0xFFFF, "", ""},
        {"$\\left( xy\\right) $", 0, 25, 1, "1.0", "1.1"},
        // The radical: the radicand from its left edge (14) on; the index
        // sits above the baseline.
        {"$\\sqrt{x}$", 0, 8, 0xFFFF, "", ""},
        {"$\\sqrt{x}$", 0, 16, 2, "1.0", "1.1"},
        {"$\\root{3} \\of{x}$", 0, 8, 0xFFFF, "", ""},
        {"$\\root{3} \\of{x}$", 2, 8, 2, "2.0", "2.1"},
        // Functions: the scripts beside the name, none over the name; a function without scripts has no inner
        // positions.
        {"$\\max_{n}^{m}$", 0, 5, 0xFFFF, "", ""},
        // On the baseline the subscript is nearer of the two.
        {"$\\max_{n}^{m}$", 0, 38, 2, "2.0", "2.1"},
        {"$\\max_{n}^{m}$", 2, 38, 2, "2.0", "2.1"},
        {"$\\max\\limits_{n}$", 0, 16, 2, "2.0", "2.1"},
        {"$\\max$", 0, 5, 0xFFFF, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.offset));
        Element* node = LaidOut(c.formula);
        ASSERT_NE(node, nullptr);
        std::unique_ptr<AttrChain> given;
        if (c.inPart) {
            ASSERT_NE(node->PeekChild(c.inPart), nullptr);
            given.reset(new AttrChain(node, c.inPart));
            given->SetNext(node->PeekChild(c.inPart)->CreatePosition(1, 0, 0));
        }
        HitPoint point{c.offset, 0};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(node->PositionsNearOffset(point, given.get(), device.state.Key(), 0x0302, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
        if (before) { EXPECT_EQ(before->Node(), node); }
    }
}

TEST_F(StructureNearOffset, APointChoosesThePartAboveOrBelow)
{
    // ab over cd: the numerator's bottom stands 4 over the baseline, the
    // denominator's top on it. The radical with an index: the index's box
    // from x 5 to 15 and heights 3 to 13, the radicand from x 22 on, 8
    // high.
    struct Case {
        const char* formula;
        std::int32_t x;
        std::int32_t y;
        std::uint16_t answer;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"$\\frac{ab}{cd}$", 14, 8, 1, "1.0", "1.1"},
        {"$\\frac{ab}{cd}$", 14, 4, 1, "1.0", "1.1"},
        {"$\\frac{ab}{cd}$", 14, -4, 1, "2.0", "2.1"},
        // Between the parts, and on the side of an empty part.
        {"$\\frac{ab}{cd}$", 14, 2, 0xFFFF, "", ""},
        {"$\\frac{ab}{}$", 14, -4, 0xFFFF, "", ""},
        {"$\\frac{}{cd}$", 14, 8, 0xFFFF, "", ""},
        {"$\\root{3} \\of{xy}$", 30, 4, 1, "1.0", "1.1"},
        {"$\\root{3} \\of{xy}$", 8, 8, 2, "2.0", "2.1"},
        // Above the radicand, and below the index.
        {"$\\root{3} \\of{xy}$", 30, 12, 0xFFFF, "", ""},
        {"$\\root{3} \\of{xy}$", 8, -2, 0xFFFF, "", ""},
        {"$\\sqrt{xy}$", 20, 12, 0xFFFF, "", ""},
        // Scripts in one column: above or below the gap between them.
        {"$\\max_{n}^{m}$", 38, 12, 2, "1.0", "1.1"},
        {"$\\max_{n}^{m}$", 38, -6, 2, "2.0", "2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        Element* node = LaidOut(c.formula);
        ASSERT_NE(node, nullptr);
        HitPoint point{c.x, c.y};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(node->PositionsNearOffset(point, nullptr, device.state.Key(), 0x0302, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
    }
}

}  // namespace
