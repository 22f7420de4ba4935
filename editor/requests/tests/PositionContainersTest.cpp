/*
 * Exercises four small containers: an ordered list of unique positions, a list of mark records per
 * part, a hash table with 16-bit keys, and a stack of pointers with a derived form. The first two
 * run mostly on made-up addresses that serve as identities; only the test that resolves targets
 * builds real positions, because there the part is read out of them. The expectations fix order,
 * answers for duplicates and misses, and growth steps, which any change of the inner layout has to
 * keep.
 */
#include <gtest/gtest.h>

#include "EditPosition.h"
#include "MarkSpecList.h"
#include "PositionList.h"
#include "PositionTestDoubles.h"
#include "ShortKeyTable.h"
#include "StyleStack.h"

namespace {

// The list only keeps pointers, so stand-in objects do for positions.
EditPosition* Fake(int n) { return reinterpret_cast<EditPosition*>(static_cast<std::uintptr_t>(0x1000 + 16 * n)); }

TEST(PositionList, KeepsEachPositionOnceInOrder)
{
    PositionList list;
    EXPECT_TRUE(list.Add(Fake(1)));
    EXPECT_TRUE(list.Add(Fake(2)));
    EXPECT_FALSE(list.Add(Fake(1)));
    EXPECT_TRUE(list.Add(Fake(3)));
    // Null is refused just as a duplicate is, so five calls leave three entries.
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Head()->position, Fake(1));

    EXPECT_TRUE(list.Remove(Fake(2)));
    EXPECT_FALSE(list.Remove(Fake(2)));
    EXPECT_EQ(list.Find(Fake(2)), nullptr);
    ASSERT_NE(list.Find(Fake(3)), nullptr);
    // Taking out the middle node has to join its neighbours: 1, 2, 3 becomes 1, 3.
    EXPECT_EQ(list.Head()->next->position, Fake(3));
    EXPECT_TRUE(list.Remove(Fake(1)));
    EXPECT_EQ(list.Head()->position, Fake(3));
    EXPECT_EQ(list.Count(), 1);

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0);
}

// Gives distinct addresses 16 bytes apart, for comparison only; no object lies there, so nothing
// may read through them.
PartContext* Part(int n) { return reinterpret_cast<PartContext*>(static_cast<std::uintptr_t>(0x2000 + 16 * n)); }

TEST(MarkSpecList, NoteFindsCreatesAndOverwritesNonZeroFields)
{
    MarkSpecList specs;
    // The third argument decides whether a part without a record gets one; with false the answer
    // is null.
    EXPECT_EQ(specs.Note(Part(1), 1, false, nullptr, 0, 0), nullptr);
    MarkSpec* one = specs.Note(Part(1), 1, true, nullptr, 0, 9);
    ASSERT_NE(one, nullptr);
    MarkSpec* two = specs.Note(Part(2), 0x8000, true, Part(1), 0, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->next, two);

    // A zero argument means leave the field alone: flags stay 1 and extra stays 9, while type 3 is
    // written. The same pointer comes back, so a record keeps its address when others are added.
    EXPECT_EQ(specs.Note(Part(1), 0, false, nullptr, 3, 0), one);
    EXPECT_EQ(one->flags, 1);
    EXPECT_EQ(one->type, 3);
    EXPECT_EQ(one->extra, 9);
}

TEST(MarkSpecList, JoinRedirectsSpecsThatTargetThePart)
{
    MarkSpecList specs;
    MarkSpec* one = specs.Note(Part(1), 1, true, Part(3), 0, 0);
    MarkSpec* two = specs.Note(Part(2), 2, true, Part(3), 0, 0);
    MarkSpec* three = specs.Note(Part(3), 2, true, nullptr, 0, 0);

    // A type that is not a restructure leaves the others alone.
    specs.Note(Part(3), 0, false, Part(4), 1, 0);
    EXPECT_EQ(one->target, Part(3));

    // Type 2 carries the new target over to the records that pointed at the noted part. One and
    // two still hold Part(3) at this point and follow it to Part(5).
    specs.Note(Part(3), 0, false, Part(5), 2, 0);
    EXPECT_EQ(one->target, Part(5));
    EXPECT_EQ(two->target, Part(5));
    EXPECT_EQ(three->target, Part(5));
    EXPECT_EQ(three->type, 2);
}

TEST(MarkSpecList, ResolveTargetsByEnd)
{
    MarkSpecList specs;
    MarkSpec* first = specs.Note(Part(1), MarkSpec::kFirstEnd, true, nullptr, 0, 0);
    MarkSpec* second = specs.Note(Part(2), MarkSpec::kSecondEnd, true, nullptr, 0, 0);
    MarkSpec* neither = specs.Note(Part(3), MarkSpec::kNeitherEnd, true, nullptr, 0, 0);
    MarkSpec* kept = specs.Note(Part(4), MarkSpec::kFirstEnd, true, Part(4), 0, 0);

    // Without positions nothing is filled in, which leaves the records open for the second call.
    specs.ResolveTargets(nullptr, nullptr);
    EXPECT_EQ(first->target, nullptr);

    positiontest::FakeDocument doc(2);
    EditPosition start, end;
    // The ends lie in different parts so that each record shows which end it took: first gets the
    // start's part, second and neither get the end's.
    start.Set(nullptr, &doc.Part(0), 0, 0);
    end.Set(nullptr, &doc.Part(1), 0, 0);
    specs.ResolveTargets(&start, &end);
    EXPECT_EQ(first->target, &doc.Part(0));
    EXPECT_EQ(second->target, &doc.Part(1));
    EXPECT_EQ(neither->target, &doc.Part(1));
    // A target that is already set wins over the end named by the flags.
    EXPECT_EQ(kept->target, Part(4));
}

TEST(ShortKeyTable, SmallRequestsGiveSevenBuckets)
{
    const struct {
        int requested;
        int buckets;
    } cases[] = {{-1, 7}, {0, 7}, {3, 7}, {7, 7}, {8, 8}, {31, 31}, {70000, 65535}};
    // Requests below 7, negative ones included, are raised to 7, and 70000 is cut to 65535. Sizes
    // between are used as given: 8 stays 8.
    for (const auto& c : cases) {
        ShortKeyTable table(nullptr, c.requested);
        EXPECT_EQ(table.Buckets(), c.buckets) << c.requested;
    }
}

TEST(ShortKeyTable, ChainsWithinABucket)
{
    ShortKeyTable table(nullptr, 3);  // 7 buckets: 1, 8 and 15 share one
    EXPECT_TRUE(table.Set1(1, 10));
    EXPECT_TRUE(table.Set2(8, 80, 81));
    EXPECT_TRUE(table.Set1(15, 150));
    EXPECT_TRUE(table.Set1(8, 88));  // replaces, arity 1 now
    // Key 0 cannot be stored, however much room there is.
    EXPECT_FALSE(table.Set1(0, 1));

    std::int32_t a = -1, b = -1;
    EXPECT_TRUE(table.Get1(15, a));
    EXPECT_EQ(a, 150);
    // Reading a pair from an entry with one value succeeds and gives 0 as the second; the 81
    // stored earlier must not show through.
    EXPECT_TRUE(table.Get2(8, a, b));
    EXPECT_EQ(a, 88);
    EXPECT_EQ(b, 0);
    // 22 leaves remainder 1 as well, so this miss has to compare keys along the chain instead of
    // trusting an occupied bucket.
    EXPECT_FALSE(table.Get1(22, a));

    // Removing the head moves its overflow entry into the bucket; the rest
    // of the chain stays reachable.
    EXPECT_TRUE(table.Remove(1));
    EXPECT_FALSE(table.Get1(1, a));
    EXPECT_TRUE(table.Get1(8, a));
    EXPECT_EQ(a, 88);
    EXPECT_TRUE(table.Get1(15, a));
    EXPECT_TRUE(table.Remove(15));
    EXPECT_FALSE(table.Remove(15));
    EXPECT_TRUE(table.Remove(8));
    EXPECT_FALSE(table.Get1(8, a));
    EXPECT_TRUE(table.Set1(22, 220));  // the emptied bucket takes a new head
    EXPECT_TRUE(table.Get1(22, a));
    EXPECT_EQ(a, 220);
}

TEST(ShortKeyTable, GetMany)
{
    ShortKeyTable table(nullptr, 7);
    table.Set1(3, 30);
    table.Set2(4, 40, 41);
    const std::uint16_t keys[] = {3, 4, 5};
    std::int32_t outs[3] = {0, 0, -7};
    int found = 0;
    EXPECT_FALSE(table.GetMany(3, keys, outs, found));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(outs[0], 30);
    EXPECT_EQ(outs[1], 40);
    // A missing key leaves its output slot as the caller set it and makes the whole answer false,
    // although found still counts the two hits.
    EXPECT_EQ(outs[2], -7);
    EXPECT_TRUE(table.GetMany(2, keys, outs, found));
}

TEST(ShortKeyTable, CloneCopiesEveryChainIndependently)
{
    int source = 0, cloneSource = 0;
    ShortKeyTable table(&source, 7);
    // Forty keys in 7 buckets make chains of five or six entries, so copying only the bucket heads
    // would lose most of them.
    for (std::uint16_t key = 1; key <= 40; ++key) table.Set2(key, key * 10, key);
    auto clone = table.Clone(&cloneSource);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Source(), &cloneSource);
    // The original is changed after cloning; an entry shared between the tables would make key 8
    // or 15 fail below.
    table.Remove(8);
    table.Set1(15, -1);
    for (std::uint16_t key = 1; key <= 40; ++key) {
        std::int32_t a = 0, b = 0;
        ASSERT_TRUE(clone->Get2(key, a, b)) << key;
        EXPECT_EQ(a, key * 10);
        EXPECT_EQ(b, key);
    }
}

TEST(StyleStack, GrowsByFiveAndPopsInReverse)
{
    StyleStack stack;
    EXPECT_EQ(stack.Capacity(), 5);
    EXPECT_EQ(stack.SavedMark(), 0);
    int items[12];
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(stack.PushTable(&items[i]));
    EXPECT_EQ(stack.Count(), 12);
    // Twelve items pass the limits at 5 and 10, so the capacity goes 5, 10, 15.
    EXPECT_EQ(stack.Capacity(), 15);

    StyleStack copy(stack);
    EXPECT_EQ(copy.Count(), 12);
    EXPECT_EQ(copy.Capacity(), 15);

    for (int i = 11; i >= 0; --i) EXPECT_EQ(stack.Pop(), &items[i]);
    EXPECT_EQ(stack.Pop(), nullptr);
    // The original is empty by now, so the copy can answer only from its own storage.
    EXPECT_EQ(copy.Pop(), &items[11]);

    PointerStack* base = &copy;
    base->Reset();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.SavedTop(), 0);
    EXPECT_EQ(copy.Pop(), nullptr);
}

TEST(PointerStackTest, ItemsByPositionMarkAndCopy)
{
    int items[3];
    PointerStack stack;
    for (int& item : items) ASSERT_TRUE(stack.Push(&item));
    const struct {
        std::uint16_t position;
        std::uint16_t answer;
        void* item;
    } cases[] = {{0, PointerStack::kNoItem, nullptr}, {1, 0, &items[0]}, {3, 2, &items[2]}, {4, PointerStack::kNoItem, nullptr}};
    // Positions count from 1 at the bottom, while the answer is an index from 0: position 3 gives
    // 2. Positions 0 and 4 lie outside the three items and leave the pointer null.
    for (const auto& c : cases) {
        void* item = nullptr;
        EXPECT_EQ(stack.ItemAt(c.position, item), c.answer) << c.position;
        EXPECT_EQ(item, c.item) << c.position;
    }
    EXPECT_EQ(stack.MarkTop(), 3);
    PointerStack copy;
    ASSERT_TRUE(copy.CopyFrom(stack));
    // Emptying the source after the copy shows that count, items and saved top are held
    // separately. The mark was set before copying, so the copy has it too.
    stack.Reset();
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.SavedTop(), 3);
    EXPECT_EQ(copy.Capacity(), 5);
    EXPECT_EQ(copy.Pop(), &items[2]);
    EXPECT_EQ(stack.SavedTop(), 0);
}

}  // namespace
