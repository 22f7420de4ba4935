/*
 * Checks a small record of keys, values and flags: how many keys it takes, what a reset clears,
 * and how comparison and assignment treat its fields. Each test builds its own records, so nothing
 * carries over from one to the next. In the comparison test each change is made to a fresh copy,
 * so a single call must account for the difference.
 */
#include "OptionSlots.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionSlotsTest, KeysStopAtThirteen)
{
    OptionSlots slots;
    int count = 0;
    // Keys 101 to 114 are offered, and the fourteenth call still returns 13: a full record answers
    // with its unchanged count.
    for (int key = 1; key <= 14; ++key) count = slots.AddKey(100 + key);
    EXPECT_EQ(count, 13);
    EXPECT_EQ(slots.KeyCount(), 13);
    EXPECT_TRUE(slots.HasKey(113));
    EXPECT_FALSE(slots.HasKey(114));  // the fourteenth was dropped
}

TEST(OptionSlotsTest, ResetClearsFieldsButKeepsTheMessage)
{
    OptionSlots slots(7);
    slots.AddKey(5);
    slots.SetValue(0, 1);
    slots.SetSecond(2, 44);
    slots.SetContextKind(8);
    slots.SetMessage("hello");
    slots.Reset(9);
    EXPECT_FALSE(slots.HasKey(5));
    EXPECT_FALSE(slots.HasKey(0));  // zeroed keys beyond the count are not seen
    EXPECT_EQ(slots.Value(0), 0);
    EXPECT_EQ(slots.Second(2), 0);
    EXPECT_EQ(slots.ContextKind(), 0);
    EXPECT_EQ(slots.Device(), 9);
    TextString message;
    slots.Message(message);
    EXPECT_EQ(message, "hello");
}

TEST(OptionSlotsTest, DiffersAndAssign)
{
    OptionSlots a(3);
    OptionSlots b(3);
    EXPECT_FALSE(a.Differs(b));
    a.SetMessage("one");
    b.SetMessage("two");
    EXPECT_TRUE(a.Differs(b));
    b.Assign(a);
    EXPECT_FALSE(a.Differs(b));

    // Every field takes part in the comparison.
    const auto changes = {
        +[](OptionSlots& s) { s.SetValue(7, 1); },    +[](OptionSlots& s) { s.SetSecond(1, 1); }, +[](OptionSlots& s) { s.AddKey(4); },
        +[](OptionSlots& s) { s.SetContextKind(9); }, +[](OptionSlots& s) { s.Reset(4); },
    };
    for (auto change : changes) {
        OptionSlots c(a);
        EXPECT_FALSE(c.Differs(a));
        // Reset(4) shows up through the device alone, which is 3 in the original; the message
        // survives the reset.
        change(c);
        EXPECT_TRUE(c.Differs(a));
    }
    // Indexes outside the record are ignored.
    OptionSlots d(a);
    d.SetValue(8, 5);
    d.SetSecond(-1, 5);
    EXPECT_FALSE(d.Differs(a));
    EXPECT_EQ(d.Value(8), 0);
}

}  // namespace
