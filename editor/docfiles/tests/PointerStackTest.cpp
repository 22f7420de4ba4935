/*
 * Checks PointerStack's growth, its one-based positions, its mark and the limit of its count,
 * using the addresses of a few integers as items.
 */
#include <gtest/gtest.h>

#include "store/PointerStack.h"

namespace {

int values[7];

TEST(PointerStack, GrowsByFiveAndPopsInReverse) {
    PointerStack stack;
    EXPECT_EQ(stack.Capacity(), 5);
    // The sixth push no longer fits the first five places and adds five more.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(stack.Push(&values[i]));
    EXPECT_EQ(stack.Capacity(), 10);
    EXPECT_EQ(stack.Count(), 6);
    for (int i = 5; i >= 0; --i) EXPECT_EQ(stack.Pop(), &values[i]);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Count(), 0);
}

TEST(PointerStack, ItemsByPositionMarkAndCopy) {
    PointerStack stack;
    for (int i = 0; i < 3; ++i) stack.Push(&values[i]);
    struct Case {
        std::uint16_t position;
        std::uint16_t answer;
        // Position 1 is the oldest item and answers index 0; position 0 and one past the count
        // find nothing.
        void* item;
    } cases[] = {{0, PointerStack::kNoItem, nullptr}, {1, 0, &values[0]}, {3, 2, &values[2]}, {4, PointerStack::kNoItem, nullptr}};
    for (const Case& c : cases) {
        void* item = nullptr;
        EXPECT_EQ(stack.ItemAt(c.position, item), c.answer) << c.position;
        EXPECT_EQ(item, c.item) << c.position;
    }
    EXPECT_EQ(stack.MarkTop(), 3);
    PointerStack copy;
    // Clearing the source must leave the copy's items and mark alone.
    copy.CopyFrom(stack);
    stack.Clear();
    EXPECT_EQ(stack.Mark(), 0);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Mark(), 3);
    EXPECT_EQ(copy.Pop(), &values[2]);
}

TEST(PointerStack, RefusesToGrowPastItsSixteenBitCount) {
    PointerStack stack;
    // The bound of 70000 only stops an endless loop; a 16-bit count ends at 65535.
    int pushed = 0;
    while (stack.Push(&values[0]) && pushed < 70000) ++pushed;
    EXPECT_EQ(pushed, 65535);
    EXPECT_EQ(stack.Count(), pushed);
    void* item = nullptr;
    EXPECT_EQ(stack.ItemAt(1, item), 0);
}

}  // namespace
