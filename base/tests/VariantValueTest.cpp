// Tagged values: ownership of texts, equality by identity for texts,
// ordering by type then value; arrays made from lists of numbers.
#include <gtest/gtest.h>

#include "VariantValue.h"

namespace {

TEST(VariantValue, OwnsTextsOnlyAndLeavesWordsAlone)
{
    VariantValue v;
    v.SetWord(0x12345678);
    v.SetText(TextString("abc"));
    EXPECT_EQ(v.type, VariantValue::kText);
    EXPECT_EQ(v.word, 0x12345678u) << "the old 32-bit value is not owned and stays";
    ASSERT_NE(v.text, nullptr);
    EXPECT_STREQ(v.text->c_str(), "abc");
    VariantValue copy;
    copy.Assign(v);
    EXPECT_NE(copy.text, v.text) << "the copy owns a text of its own";
    EXPECT_FALSE(copy.Equals(v)) << "equal texts in different objects";
    // Neither text is less than the other although Equals is false, so a tie in the order does not
    // imply equality.
    EXPECT_FALSE(copy.Less(v));
    EXPECT_FALSE(v.Less(copy));
    // Storing a number drops the owned text, leaving the pointer null.
    v.SetNumber(7);
    EXPECT_EQ(v.text, nullptr);
    VariantValue none;
    copy.Assign(none);
    EXPECT_EQ(copy.type, VariantValue::kNone);
    EXPECT_EQ(copy.text, nullptr);
}

TEST(VariantValue, OrdersByTypeThenValue)
{
    VariantValue big, small, word, negative, text;
    big.SetNumber(0xFFFF);
    small.SetNumber(0x0001);
    word.SetWord(5);
    // Read as signed this is -1, so it sorts before 5; an unsigned comparison would put it last.
    negative.SetWord(0xFFFFFFFFu);
    text.SetText(TextString("b"));
    EXPECT_FALSE(big.Less(small)) << "numbers compare unsigned";
    EXPECT_TRUE(small.Less(big));
    EXPECT_TRUE(negative.Less(word)) << "32-bit values compare signed";
    EXPECT_TRUE(small.Less(text)) << "a smaller type first";
    // With the line above, this fixes the order across types: number, text, 32-bit value.
    EXPECT_TRUE(text.Less(word));
    VariantValue same;
    same.SetNumber(0xFFFF);
    EXPECT_TRUE(same.Equals(big));
    // Two values never set tie, as a strict order requires.
    VariantValue a, b;
    EXPECT_FALSE(a.Less(b));
}

TEST(NamedPairArray, CountsUpToTheEndMarkAndCopiesDeeply)
{
    // The zero ends the list: 5 and 7 are counted, 9 is not reached, so the count is 2.
    const std::uint16_t values[] = {5, 7, 0, 9};
    NamedPairArray array(values, "list");
    ASSERT_EQ(array.count, 2);
    EXPECT_EQ(array.entries[1].word, 7u);
    EXPECT_STREQ(array.name.c_str(), "list");
    NamedPairArray copy(array);
    EXPECT_EQ(copy.count, 2);
    EXPECT_TRUE(copy.entries[0].Equals(array.entries[0]));
    // With an explicit count of 1, a null name becomes an empty one.
    NamedPairArray unnamed(1, values, nullptr);
    EXPECT_TRUE(unnamed.name.IsEmpty());
}

}  // namespace
