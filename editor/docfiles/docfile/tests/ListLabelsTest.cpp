// Bullets and item numbers of list paragraphs.
#include <gtest/gtest.h>

#include "ListLabels.h"

namespace {

TEST(ListLabelsTest, BulletsByStyle)
{
    const struct {
        int style;
        const char* bullet;
    } cases[] = {{0, "\u2022"}, {1, "+"}, {2, "*"}, {3, "-"}, {4, "\u2020"}, {9, "\u25cf"}, {12, "\u25cb"}, {13, "\u2022"}};
    for (const auto& c : cases) EXPECT_EQ(listlabels::Bullet(c.style), c.bullet) << c.style;
}

TEST(ListLabelsTest, NumbersByStyle)
{
    const struct {
        int count;
        int style;
        const char* text;
    } cases[] = {
        {1, 3, "A."}, {2, 3, "B."},    {3, 3, "C."}, {3, 8, "C"},    {27, 8, "AA"}, {4, 1, "IV."},
        {9, 7, "ix"}, {14, 2, "xiv."}, {2, 4, "b."}, {12, 0, "12."}, {12, 5, "12"}, {7, 200, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(listlabels::Number(c.count, c.style), c.text) << c.count << " in style " << c.style;
}

TEST(ListLabelsTest, NestedOccurrencesTakeTheirOwnByte)
{
    const std::int32_t value = 0x0803;  // outer: upper-case letters; inner: letters without "."
    EXPECT_EQ(listlabels::StyleByte(value, 0), 3);
    EXPECT_EQ(listlabels::StyleByte(value, 1), 8);
    EXPECT_EQ(listlabels::StyleByte(value, 2), 0);
    EXPECT_EQ(listlabels::StyleByte(static_cast<std::int32_t>(0xFF000000u), 3), 0xFF);
}

}  // namespace
