#include "HandleTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// A table of owned ints; new items start at 0.
class IntTable : public HandleTable {
public:
    ~IntTable() override
    {
        for (int h = NextHandle(0); h != 0; h = NextHandle(h)) delete static_cast<int*>(Get(h));
    }
    void CreateItem() override { currentItem_ = new int(0); }
    void CloneItem(void* item) override { currentItem_ = new int(*static_cast<int*>(item)); }
    void DeleteItem(void* item) override
    {
        ++deleted;
        delete static_cast<int*>(item);
    }
    int* At(int h) { return static_cast<int*>(Get(h)); }
    int deleted = 0;
};

std::vector<int> Handles(const HandleTable& t)
{
    std::vector<int> handles;
    for (int h = t.NextHandle(0); h != 0; h = t.NextHandle(h)) handles.push_back(h);
    return handles;
}

}  // namespace

TEST(HandleTableTest, HandlesFillInlineSlotsThenBlocks)
{
    IntTable t;
    for (int i = 1; i <= 95; ++i) {
        ASSERT_EQ(t.Add(0), i);
        *t.At(i) = i * 10;
    }
    EXPECT_EQ(t.GetCount(), 95);
    EXPECT_EQ(t.GetHighest(), 95);
    // Items in the inline slots, the first block and the third block.
    for (int h : {1, 10, 11, 50, 51, 90, 91, 95}) EXPECT_EQ(*static_cast<int*>(ChunkedListGetAt(t, h)), h * 10) << h;
    EXPECT_EQ(t.Get(0), nullptr);
    EXPECT_EQ(t.Get(-3), nullptr);
    EXPECT_EQ(t.Get(96), nullptr);
    EXPECT_EQ(t.Get(131), nullptr);  // beyond the blocks
    EXPECT_EQ(t.Remove(131), 0);

    // The lowest free handle is reused, wherever it lies.
    EXPECT_EQ(t.Remove(60), 94);
    EXPECT_EQ(t.Remove(7), 93);
    EXPECT_EQ(t.Add(0), 7);
    EXPECT_EQ(t.Add(0), 60);
    EXPECT_EQ(t.Add(0), 96);
    EXPECT_EQ(t.GetHighest(), 96);
}

// A table of many items, emptied and filled again in a scattered order:
// every Add takes the lowest free handle (as a plain count of the free
// handles says), and each handle keeps its own item.
TEST(HandleTableTest, ALargeTableReusesTheLowestFreeHandle)
{
    IntTable t;
    constexpr int kItems = 5000;
    for (int i = 1; i <= kItems; ++i) {
        ASSERT_EQ(t.Add(0), i);
        *t.At(i) = i;
    }
    std::set<int> free;
    unsigned step = 12345;
    for (int round = 0; round < 2000; ++round) {
        step = step * 1103515245u + 12345u;
        const int h = 1 + static_cast<int>((step >> 8) % kItems);
        if (round % 3 == 2 && !free.empty()) {
            const int lowest = *free.begin();
            ASSERT_EQ(t.Add(0), lowest) << "round " << round;
            *t.At(lowest) = lowest;
            free.erase(free.begin());
        } else if (t.Get(h) != nullptr) {
            t.Remove(h);
            free.insert(h);
        }
    }
    EXPECT_EQ(t.GetCount(), kItems - static_cast<int>(free.size()));
    while (!free.empty()) {
        const int lowest = *free.begin();
        ASSERT_EQ(t.Add(0), lowest);
        *t.At(lowest) = lowest;
        free.erase(free.begin());
    }
    for (int h = 1; h <= kItems; ++h) ASSERT_EQ(*t.At(h), h) << h;
    EXPECT_EQ(t.Add(0), kItems + 1);
    EXPECT_EQ(t.GetHighest(), kItems + 1);
    EXPECT_EQ(t.Get(kItems + 2), nullptr);
}

TEST(HandleTableTest, AddCloneRemove)
{
    IntTable t;
    for (int i = 0; i < 5; ++i) t.Add(0);
    *t.At(2) = 42;
    EXPECT_EQ(t.Remove(3), 4);
    EXPECT_EQ(t.deleted, 1);
    EXPECT_EQ(t.Remove(3), 0);  // free handle: nothing changes
    EXPECT_EQ(t.deleted, 1);
    EXPECT_EQ(t.GetCount(), 4);

    // Adding with a handle that holds an item clones it into the free slot.
    EXPECT_EQ(t.Add(2), 3);
    EXPECT_EQ(*t.At(3), 42);
    EXPECT_NE(t.At(3), t.At(2));
    EXPECT_EQ(t.GetHighest(), 5);
    // Adding with a free handle makes a new item.
    t.Remove(4);
    EXPECT_EQ(t.Add(4), 4);
    EXPECT_EQ(*t.At(4), 0);

    for (int h : {1, 2, 3, 4}) t.Remove(h);
    EXPECT_EQ(t.Remove(5), 0);  // the new count
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.GetHighest(), 5);
}

TEST(HandleTableTest, NextHandle)
{
    IntTable t;
    EXPECT_EQ(t.NextHandle(0), 0);
    for (int i = 0; i < 12; ++i) t.Add(0);
    for (int h = 1; h <= 11; ++h) {
        if (h != 2) t.Remove(h);
    }
    EXPECT_EQ(Handles(t), (std::vector<int>{2, 12}));
    EXPECT_EQ(t.NextHandle(12), 0);
    EXPECT_EQ(t.NextHandle(500), 0);
}

TEST(HandleTableTest, BaseTableStoresNothing)
{
    // The base makes no items, so it hands out no handles.
    HandleTable t;
    EXPECT_EQ(t.Add(0), 0);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.NextHandle(0), 0);
}

TEST(PtrArrayTest, GrowsWhenWrittenPastTheEnd)
{
    PtrArray a;
    EXPECT_EQ(a.GetAt(0), nullptr);
    int x = 1, y = 2;
    a.At(0) = &x;
    EXPECT_EQ(a.GetSize(), 5u);
    a.At(7) = &y;
    EXPECT_EQ(a.GetSize(), 12u);
    EXPECT_EQ(a.GetAt(0), &x);
    for (std::uint32_t i = 5; i < 12; ++i) {
        if (i != 7) { EXPECT_EQ(a.GetAt(i), nullptr) << i; }
    }
    EXPECT_EQ(a.GetAt(7), &y);
    EXPECT_EQ(a.GetAt(12), nullptr);
    EXPECT_EQ(a.GetAt(0xFFFFFFFFu), nullptr);

    // Growing to fewer slots keeps those that fit.
    ASSERT_TRUE(a.Grow(0));
    EXPECT_EQ(a.GetSize(), 5u);
    EXPECT_EQ(a.GetAt(0), &x);
    EXPECT_FALSE(a.Grow(0xFFFFFFFFu));
    EXPECT_EQ(a.GetSize(), 5u);
}

TEST(StringMapTest, LooksUpByKeyThenByValue)
{
    StringMap m;
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.Lookup("x"), nullptr);
    struct Pair {
        const char* key;
        const char* value;
    } pairs[] = {{"alpha", "one"}, {"Beta", "two"}, {"gamma", "three"}, {"ah", "one"}, {"ha", "four"}, {"delta", "TWO"}};
    for (const Pair& p : pairs) EXPECT_TRUE(m.Insert(p.key, p.value)) << p.key;
    EXPECT_FALSE(m.IsEmpty());
    EXPECT_FALSE(m.Insert("ALPHA", "other"));  // differs only in case

    struct Case {
        const char* text;
        const char* found;  // null: none
    } cases[] = {
        {"ALPHA", "one"},   {"beta", "two"},  {"Ha", "four"}, {"AH", "one"},
        {"three", "three"}, {"Four", "four"}, {"one", "one"}, {"nothing", nullptr},
    };
    for (const Case& c : cases) {
        const TextString* v = m.Lookup(c.text);
        if (c.found == nullptr) {
            EXPECT_EQ(v, nullptr) << c.text;
        } else {
            ASSERT_NE(v, nullptr) << c.text;
            EXPECT_EQ(*v, c.found) << c.text;
        }
    }
    EXPECT_EQ(m.Lookup(nullptr), nullptr);
}

// Items made and deleted in every order over a small table, so that handles
// are often given back at the top (the last one handed out) while lower
// ones are free too: each Add still takes the lowest free handle, and the
// highest handle ever handed out does not come down.
TEST(HandleTableTest, HandlesGivenBackAtTheTopAndBelowAreReusedLowestFirst)
{
    IntTable t;
    std::set<int> used;
    int highest = 0;
    unsigned step = 777;
    for (int round = 0; round < 4000; ++round) {
        step = step * 1103515245u + 12345u;
        const unsigned pick = (step >> 8) % 8;
        if (pick < 4 || used.empty()) {
            int lowest = 1;
            while (used.count(lowest) != 0) ++lowest;
            ASSERT_EQ(t.Add(0), lowest) << "round " << round;
            *t.At(lowest) = lowest;
            used.insert(lowest);
            highest = std::max(highest, lowest);
        } else {
            // Mostly the top handle, else one below it.
            const int h = pick < 6 ? *used.rbegin() : *std::next(used.begin(), static_cast<long>((step >> 12) % used.size()));
            ASSERT_EQ(t.Remove(h), static_cast<int>(used.size()) - 1) << "round " << round;
            used.erase(h);
        }
        ASSERT_EQ(t.GetHighest(), highest);
        ASSERT_EQ(Handles(t), std::vector<int>(used.begin(), used.end())) << "round " << round;
    }
    for (int h : used) EXPECT_EQ(*t.At(h), h);
}
