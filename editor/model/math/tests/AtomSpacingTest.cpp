// The spaces between the atoms of a formula: the mathematics nodes'
// InterAtomSpace and the special characters' ClassSpacing read one table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "FixedMetricsDevice.h"
#include "ListNodeLayout.h"

namespace {

// TeX's table of spaces between atoms as The TeXbook prints it: 0 none,
// 1 thin, 2 medium, 3 thick; in parentheses: none in script sizes;
// *: a pair that cannot occur.
const char* const kTexTable[8] = {
    "0   1   (2) (3) 0   0   0   (1)",  // Ord
    "1   1   *   (3) 0   0   0   (1)",  // Op
    "(2) (2) *   *   (2) *   *   (2)",  // Bin
    "(3) (3) *   0   (3) 0   0   (3)",  // Rel
    "0   0   *   0   0   0   0   0",  // Open
    "0   1   (2) (3) 0   0   0   (1)",  // Close
    "(1) (1) *   (1) (1) (1) (1) (1)",  // Punct
    "(1) 1   (2) (3) (1) 0   (1) (1)",  // Inner
};

struct Expected {
    int amount = 0;  // 0 none, 1 thin, 2 medium, 3 thick
    bool scripts = false;  // kept in script sizes
};

Expected FromTexTable(int left, int right)
{
    std::istringstream row(kTexTable[left]);
    std::string cell;
    for (int i = 0; i <= right; ++i) row >> cell;
    if (cell == "*") {
        // The editor spaces two of the impossible pairs: a relation before
        // a binary operator thick, punctuation before it thin.
        if (left == 3) return {3, false};
        if (left == 6) return {1, false};
        return {};
    }
    if (cell.front() == '(') return {cell[1] - '0', false};
    return {cell[0] - '0', true};
}

// The fixed device measures thin, medium and thick as 5, 10 and 15.
std::int32_t Width(FixedMetricsDevice& device, int amount)
{
    return amount == 0 ? 0 : device.facade.FontMetric(device.Key(), 0, 29 + amount);
}

TEST(AtomSpacing, EveryPairOfClassesInEveryStyle)
{
    FixedMetricsDevice device;
    ASSERT_EQ(Width(device, 1), 5);
    ASSERT_EQ(Width(device, 2), 10);
    ASSERT_EQ(Width(device, 3), 15);
    for (int mathStyle = 0; mathStyle <= 8; ++mathStyle) {
        const auto style = static_cast<std::uint16_t>(mathStyle << 8 | 2);
        const bool script = mathStyle >= 5;
        for (int left = -1; left <= 10; ++left) {
            for (int right = -1; right <= 10; ++right) {
                Expected want;
                const bool leftAtom = left >= 0 && left <= 7;
                const bool rightAtom = right >= 0 && right <= 7;
                // Punctuation is followed by a thin space whatever follows.
                if (leftAtom && rightAtom) want = FromTexTable(left, right);
                else if (left == 6) want = FromTexTable(6, 0);
                const int amount = script && !want.scripts ? 0 : want.amount;
                EXPECT_EQ(MathLayout::InterAtomSpace(left, right, &device.state, style), Width(device, amount))
                    << "left " << left << " right " << right << " style " << mathStyle;
            }
        }
    }
}

// The special characters of a formula space themselves by the same table,
// in display and text styles only; 8 is no neighbour, other classes than
// TeX's count as ordinary, and a binary operator without a left operand is
// ordinary.
TEST(AtomSpacing, CharacterClassesUseTheSameTable)
{
    const struct {
        int before, own, after, style;
        std::int32_t spaceBefore, spaceAfter;
    } cases[] = {
        {0, 3, 0, 3, 15, 15},  // a = b
        {0, 2, 0, 1, 10, 10},  // a + b in display
        {3, 2, 0, 3, 15, 0},  // = + b: the plus is ordinary
        {8, 2, 0, 3, 0, 0},  // + b at the start
        {13, 2, 13, 4, 10, 10},  // other classes are ordinary
        {0, 3, 2, 3, 15, 15},  // a relation before a binary operator
        {0, 6, 2, 3, 0, 5},  // punctuation before a binary operator
        {0, 6, 8, 3, 0, 0},  // no neighbour after
        {5, 1, 0, 3, 5, 5},  // ) op a
        {0, 7, 4, 3, 5, 5},  // ord inner open
        {0, 3, 0, 5, 0, 0},  // script style: none
        {0, 3, 0, 0, 0, 0},  // no mathematics style: none
    };
    for (const auto& c : cases) {
        FixedMetricsDevice device;
        std::int32_t before = -1, after = -1;
        MathLayout::ClassSpacing(c.before, c.own, c.after, before, after, static_cast<std::uint16_t>(c.style << 8 | 2), &device.state);
        EXPECT_EQ(before, c.spaceBefore) << c.before << " " << c.own << " " << c.after << " style " << c.style;
        EXPECT_EQ(after, c.spaceAfter) << c.before << " " << c.own << " " << c.after << " style " << c.style;
    }
}

}  // namespace
