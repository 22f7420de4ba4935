// The owning object list and its cursor states.
#include <gtest/gtest.h>

#include "ObjectList.h"

namespace {

struct Item : ListObject {
    explicit Item(int v, int* alive) : value(v), alive(alive) { ++*alive; }
    ~Item() override { --*alive; }
    int value;
    int* alive;
};

int ValueOf(const ObjectList& list) { return list.Current() ? static_cast<Item*>(list.Current())->value : -1; }

TEST(ObjectList, WalksInsertsAndRemovesUnderItsCursor)
{
    int alive = 0;
    {
        ObjectList list;
        for (int v : {1, 2, 3}) list.Append(std::make_unique<Item>(v, &alive));
        list.Reset();
        std::vector<int> seen;
        while (list.Next()) seen.push_back(ValueOf(list));
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(list.State(), ObjectList::kPastEnd);
        ASSERT_TRUE(list.Previous());
        EXPECT_EQ(ValueOf(list), 3);
        // Removing the middle object: the next Next lands on the former third.
        ASSERT_TRUE(list.Seek(1));
        ASSERT_TRUE(list.RemoveCurrent());
        EXPECT_EQ(list.State(), ObjectList::kAfterRemoval);
        ASSERT_TRUE(list.Next());
        EXPECT_EQ(ValueOf(list), 3);
        // Removing the tail leaves the cursor past the end; inserting appends.
        ASSERT_TRUE(list.RemoveCurrent());
        EXPECT_EQ(list.State(), ObjectList::kPastEnd);
        list.Insert(std::make_unique<Item>(4, &alive));
        ASSERT_TRUE(list.Seek(1));
        EXPECT_EQ(ValueOf(list), 4);
        // In front of the cursor.
        list.Insert(std::make_unique<Item>(5, &alive));
        EXPECT_EQ(list.CurrentIndex(), 1);
        EXPECT_FALSE(list.Seek(list.Count()));
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 0);
    ObjectList single;
    single.Append(std::make_unique<Item>(1, &alive));
    ASSERT_TRUE(single.RemoveCurrent());
    EXPECT_EQ(single.Count(), 0);
    EXPECT_EQ(single.State(), ObjectList::kBeforeStart);
    // Without a maker no object of a kind is made.
    EXPECT_EQ(single.InsertNew(1), nullptr);
}

TEST(ObjectList, RemovingTheTailAndAppendingFromTheMiddle)
{
    int alive = 0;
    ObjectList list;
    for (int v : {1, 2, 3}) list.Append(std::make_unique<Item>(v, &alive));
    // The tail removed: past the end on the new tail, Previous lands on it.
    ASSERT_TRUE(list.Seek(2));
    ASSERT_TRUE(list.RemoveCurrent());
    EXPECT_EQ(list.State(), ObjectList::kPastEnd);
    EXPECT_FALSE(list.Next());
    ASSERT_TRUE(list.Previous());
    EXPECT_EQ(ValueOf(list), 2);
    // Appending with the cursor in the middle still goes after the tail.
    ASSERT_TRUE(list.Seek(0));
    list.Append(std::make_unique<Item>(9, &alive));
    std::vector<int> seen;
    list.Reset();
    while (list.Next()) seen.push_back(ValueOf(list));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 9}));
}

}  // namespace
