/*
 * Exercises a record of numbered slots, where each slot holds an integer and possibly a text. The
 * tests take slots through their states: the initial value, a counted copy of a text, an adopted
 * text and a plain value without text. The copy test starts from a target that already has
 * contents, so leftovers would show. Each test builds its own record, so the tests can run in any
 * order.
 */
#include "FilterInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(FilterInfoTest, FreshRecordHoldsTheInitialValues)
{
    FilterInfo info;
    for (int slot = 0; slot < FilterInfo::kSlotCount; ++slot) {
        int expected = 0;
        if (slot == 30 || slot == 82) expected = -1;
        else if (slot == 75) expected = 32;
        else if (slot == 81) expected = 1;
        EXPECT_EQ(info.Value(slot), expected) << slot;
        EXPECT_EQ(info.Text(slot), nullptr) << slot;
    }
}

TEST(FilterInfoTest, SlotsOutsideTheRecordAreRefused)
{
    FilterInfo info;
    // 89 is the first index past the end, since slot 88 still takes a text below; 1000 and -1
    // cover far and negative indexes.
    for (int slot : {89, 1000, -1}) {
        EXPECT_EQ(info.Value(slot), 0) << slot;
        EXPECT_EQ(info.Text(slot), nullptr) << slot;
        EXPECT_FALSE(info.SetText(slot, "x", 1)) << slot;
        EXPECT_FALSE(info.TakeText(slot, nullptr, 5)) << slot;
    }
    EXPECT_EQ(info.Value(88), 0);
    EXPECT_TRUE(info.SetText(88, "last", 4));
    EXPECT_STREQ(info.Text(88), "last");
}

TEST(FilterInfoTest, SetTextCopiesCountedBytesAndStoresValues)
{
    FilterInfo info;
    const char source[] = {'a', 0, 'b', 'c'};
    ASSERT_TRUE(info.SetText(9, source, 3));  // zero bytes inside are kept
    EXPECT_EQ(info.Value(9), 3);
    // Four bytes are compared for a length of three, so the terminator is covered too. A string
    // comparison would stop at the zero after 'a'.
    EXPECT_EQ(std::memcmp(info.Text(9), "a\0b", 4), 0);  // and a zero follows

    // Without a source the slot becomes a plain value.
    ASSERT_TRUE(info.SetText(9, nullptr, 77));
    EXPECT_EQ(info.Text(9), nullptr);
    EXPECT_EQ(info.Value(9), 77);
    ASSERT_TRUE(info.SetText(30, nullptr, 5));
    EXPECT_EQ(info.Value(30), 5);

    // A refused negative length must leave the slot as it was, so the 77 stays.
    EXPECT_FALSE(info.SetText(9, "x", -1));
    EXPECT_EQ(info.Value(9), 77);
}

TEST(FilterInfoTest, TakeTextAdoptsTheText)
{
    FilterInfo info;
    // The text comes from malloc and is not freed here, because the record owns it once TakeText
    // succeeds.
    char* text = static_cast<char*>(std::malloc(4));
    std::memcpy(text, "abc", 4);
    ASSERT_TRUE(info.TakeText(12, text, 3));
    EXPECT_EQ(info.Text(12), text);
    EXPECT_EQ(info.Value(12), 3);
    // Replacing frees the adopted text (checked under the sanitizers).
    ASSERT_TRUE(info.SetText(12, "de", 2));
    EXPECT_STREQ(info.Text(12), "de");
}

TEST(FilterInfoTest, CopyFromCopiesValuesAndExactTexts)
{
    FilterInfo source;
    const char classLine[] = "\\documentclass{article}";
    ASSERT_TRUE(source.SetText(3, classLine, sizeof(classLine)));  // terminated: zero counted
    // The 20 bytes leave out the terminator, while slot 3 counts it: 23 characters and the zero
    // make 24.
    ASSERT_TRUE(source.SetText(4, "\\usepackage{amsmath}", 20));
    ASSERT_TRUE(source.SetText(30, nullptr, 7));
    ASSERT_TRUE(source.SetText(81, nullptr, 2));

    FilterInfo copy;
    ASSERT_TRUE(copy.SetText(9, "to be dropped", 13));
    // Slot 75 starts at 32, so it is moved away first; otherwise the final 32 would prove nothing.
    ASSERT_TRUE(copy.SetText(75, nullptr, 0));
    ASSERT_TRUE(copy.CopyFrom(source));

    EXPECT_EQ(copy.Value(3), static_cast<int>(sizeof(classLine)));
    ASSERT_NE(copy.Text(3), nullptr);
    EXPECT_NE(copy.Text(3), source.Text(3));
    EXPECT_EQ(copy.Text(3)[sizeof(classLine) - 1], '\0');
    EXPECT_STREQ(copy.Text(3), classLine);
    EXPECT_EQ(std::memcmp(copy.Text(4), "\\usepackage{amsmath}", 20), 0);
    EXPECT_EQ(copy.Value(30), 7);
    EXPECT_EQ(copy.Value(81), 2);
    EXPECT_EQ(copy.Value(82), -1);
    EXPECT_EQ(copy.Value(75), 32);  // back to the initial state, then copied
    EXPECT_EQ(copy.Text(9), nullptr);
    EXPECT_EQ(copy.Value(9), 0);
}

}  // namespace
