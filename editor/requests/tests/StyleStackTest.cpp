#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "StyleStack.h"

namespace {

// A tag's property table with separate single values and pairs, so that a
// lookup of the wrong kind shows.
class FakeTable : public PropertyTable {
public:
    FakeTable(std::map<std::uint16_t, std::int32_t> values, std::map<std::uint16_t, ValuePair> pairs = {})
        : values(std::move(values)), pairs(std::move(pairs))
    {}
    bool GetValue(std::uint16_t key, std::int32_t& value) const override
    {
        auto it = values.find(key);
        if (it == values.end()) return false;
        value = it->second;
        return true;
    }
    bool GetPair(std::uint16_t key, std::int32_t& first, std::int32_t& second) const override
    {
        auto it = pairs.find(key);
        if (it == pairs.end()) return false;
        first = it->second.first;
        second = it->second.second;
        return true;
    }

private:
    std::map<std::uint16_t, std::int32_t> values;
    std::map<std::uint16_t, ValuePair> pairs;
};

constexpr std::int32_t kUntouched = -777;

// Bottom to top: outer, an empty slot, middle, then the mark, then inner.
// Key 1: outer 10, inner 30. Key 2: inner only. Key 4: all three tables.
// Key 5: middle only. Key 9: three values whose sum from the mark exceeds
// 32 bits and whose sum from the top does not.
class StyleStackLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stack.Push(&outer));
        ASSERT_TRUE(stack.PushTable(nullptr));
        ASSERT_TRUE(stack.Push(&middle));
        ASSERT_EQ(stack.Mark(), 3);
        ASSERT_TRUE(stack.Push(&inner));
    }

    FakeTable outer{{{1, 10}, {4, 1}, {9, INT32_MAX}}, {{7, {1, 2}}}};
    FakeTable middle{{{4, 2}, {5, 50}, {9, 5}, {7, 99}}};
    FakeTable inner{{{1, 30}, {2, 20}, {4, 4}, {9, -10}}, {{8, {5, 6}}}};
    StyleStack stack;
};

TEST_F(StyleStackLookup, FindValueFromTopOrMarkWithAndWithoutSum)
{
    struct Case {
        std::uint16_t key;
        bool fromMark;
        bool sum;
        bool found;
        std::int32_t value;
    };
    const Case cases[] = {
        {1, false, false, true, 30},  // innermost wins
        {1, true, false, true, 10},  // the inner table lies above the mark
        {1, false, true, true, 40},
        {1, true, true, true, 10},
        {2, false, false, true, 20},
        {2, true, false, false, kUntouched},
        {2, true, true, false, kUntouched},
        {3, false, false, false, kUntouched},
        {3, false, true, false, kUntouched},
        {4, false, true, true, 7},
        {4, true, true, true, 3},
        {5, false, false, true, 50},  // found below a table without it
        {9, true, true, true, INT32_MAX},  // held at the limit, not wrapped
        {9, false, true, true, INT32_MAX - 5},
    };
    for (const Case& c : cases) {
        std::int32_t value = kUntouched;
        EXPECT_EQ(stack.FindValue(c.key, value, c.fromMark, c.sum), c.found)
            << "key " << c.key << " fromMark " << c.fromMark << " sum " << c.sum;
        EXPECT_EQ(value, c.value) << "key " << c.key << " fromMark " << c.fromMark << " sum " << c.sum;
    }
}

TEST_F(StyleStackLookup, FindPairFromTopOrMark)
{
    struct Case {
        std::uint16_t key;
        bool fromMark;
        bool found;
        ValuePair pair;
    };
    const Case cases[] = {
        {8, false, true, {5, 6}},
        {8, true, false, {kUntouched, kUntouched}},
        // Middle holds key 7 only as a single value, so the pair comes from outer.
        {7, false, true, {1, 2}},
        {7, true, true, {1, 2}},
        {1, false, false, {kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        ValuePair pair{kUntouched, kUntouched};
        EXPECT_EQ(stack.FindPair(c.key, pair, c.fromMark), c.found) << "key " << c.key << " fromMark " << c.fromMark;
        EXPECT_EQ(pair.first, c.pair.first) << "key " << c.key;
        EXPECT_EQ(pair.second, c.pair.second) << "key " << c.key;
    }
}

// After popping below the mark, the popped tables are gone for the lookups
// from the mark and for Truncate as well.
TEST_F(StyleStackLookup, MarkAboveTopNeverReachesPoppedTables)
{
    ASSERT_EQ(stack.Pop(), &inner);
    ASSERT_EQ(stack.Pop(), &middle);
    ASSERT_EQ(stack.MarkValue(), 3);

    std::int32_t value = kUntouched;
    EXPECT_FALSE(stack.FindValue(5, value, true, false));
    EXPECT_EQ(value, kUntouched);

    const PropertyTable* out[4] = {};
    EXPECT_EQ(stack.Collect(out, 4, true), 2);

    stack.Truncate(false);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_FALSE(stack.FindValue(5, value, false, false));
}

TEST(StyleStack, MarkAndTruncate)
{
    FakeTable a{{}}, b{{}}, c{{}};
    StyleStack stack;
    EXPECT_EQ(stack.MarkValue(), 0);
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.Mark(), 2);
    stack.Push(&c);
    EXPECT_EQ(stack.MarkValue(), 2);

    stack.Truncate(false);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.MarkValue(), 2);
    EXPECT_EQ(stack.At(1), &b);

    stack.Truncate(true);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.MarkValue(), 0);
}

TEST(StyleStack, CollectCopiesFromTheTopDown)
{
    FakeTable t0{{}}, t1{{}}, t2{{}}, t3{{}};
    const PropertyTable* tables[] = {&t0, &t1, &t2, &t3};
    StyleStack stack;
    for (int i = 0; i < 4; ++i) {
        stack.Push(tables[i]);
        if (i == 1) stack.Mark();
    }

    struct Case {
        int count;
        bool fromMark;
        int result;
        std::vector<const PropertyTable*> copied;
    };
    const Case cases[] = {
        {4, false, 4, {&t3, &t2, &t1, &t0}},
        {6, false, 4, {&t3, &t2, &t1, &t0}},
        {3, false, -1, {&t3, &t2, &t1}},
        {0, false, -1, {}},
        {2, true, 2, {&t1, &t0}},
        {1, true, -1, {&t1}},
        {-1, true, -1, {}},
    };
    const PropertyTable* const kSentinel = reinterpret_cast<const PropertyTable*>(&stack);
    for (const Case& c : cases) {
        const PropertyTable* out[6];
        std::fill(std::begin(out), std::end(out), kSentinel);
        EXPECT_EQ(stack.Collect(out, c.count, c.fromMark), c.result) << "count " << c.count << " fromMark " << c.fromMark;
        for (std::size_t i = 0; i < 6; ++i) {
            const PropertyTable* expected = i < c.copied.size() ? c.copied[i] : kSentinel;
            EXPECT_EQ(out[i], expected) << "count " << c.count << " fromMark " << c.fromMark << " slot " << i;
        }
    }

    StyleStack empty;
    EXPECT_EQ(empty.Collect(nullptr, 0, false), 0);
    EXPECT_EQ(stack.Collect(nullptr, 3, false), -1);  // no room: nothing written
}

TEST(StyleStack, CopyToWithAndWithoutToMark)
{
    std::vector<FakeTable> tables;
    for (std::int32_t i = 0; i < 12; ++i) tables.push_back(FakeTable{{{1, i}}});
    StyleStack source;
    for (int i = 0; i < 12; ++i) {
        source.Push(&tables[i]);
        if (i == 6) source.Mark();
    }

    for (bool toMark : {false, true}) {
        StyleStack target;  // capacity 5: must grow to take 12 entries
        FakeTable stale{{{1, -1}}};
        target.Push(&stale);
        ASSERT_TRUE(source.CopyTo(target, toMark)) << toMark;
        EXPECT_EQ(target.MarkValue(), 7);
        EXPECT_EQ(target.Count(), toMark ? 7 : 12);
        for (std::uint16_t i = 0; i < target.Count(); ++i) EXPECT_EQ(target.At(i), &tables[i]) << toMark << " entry " << i;
        std::int32_t value = 0;
        ASSERT_TRUE(target.FindValue(1, value, false, false));
        EXPECT_EQ(value, toMark ? 6 : 11);
        // The source is untouched.
        EXPECT_EQ(source.Count(), 12);
        EXPECT_EQ(source.MarkValue(), 7);
    }

    // Copying a stack into itself with toMark only drops what lies above the mark.
    ASSERT_TRUE(source.CopyTo(source, true));
    EXPECT_EQ(source.Count(), 7);
    EXPECT_EQ(source.At(6), &tables[6]);
}

TEST(StyleStack, GrowsByFiveKeepingEntries)
{
    std::vector<FakeTable> tables;
    for (std::int32_t i = 0; i < 11; ++i) tables.push_back(FakeTable{{{static_cast<std::uint16_t>(i + 1), i}}});
    const std::uint16_t capacityAfter[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15};
    StyleStack stack;
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(stack.Push(&tables[i]));
        EXPECT_EQ(stack.Capacity(), capacityAfter[i]) << "after push " << i + 1;
    }
    // Every table is still reachable after two moves of the array.
    for (std::int32_t i = 0; i < 11; ++i) {
        std::int32_t value = -1;
        ASSERT_TRUE(stack.FindValue(static_cast<std::uint16_t>(i + 1), value, false, false)) << i;
        EXPECT_EQ(value, i);
    }
}

}  // namespace
