// Bullets and item numbers of list paragraphs.
#include <gtest/gtest.h>

#include "ListLabels.h"
#include "TagPropertyStore.h"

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

TEST(ListLabelsTest, LabelsAreWrittenAsTheDocumentsText)
{
    const struct {
        const char* utf8;
        const char* native;
    } cases[] = {{"12.", "12."}, {"\u2022", "\\U{2022}"}, {"a\u25cfb", "a\\U{25cf}b"}, {"\xE2\x97", "??"}, {"\xFF", "?"}};
    for (const auto& c : cases) EXPECT_EQ(listlabels::NativeText(c.utf8), c.native) << c.utf8;
}

// A screen-tag file names the styles with the store's words: each word
// must give the label it names.
TEST(ListLabelsTest, TheStoresWordsNameTheirLabels)
{
    TagPropertyStore store;
    const struct {
        const char* word;
        const char* third;  // the label of the third item
    } numbers[] = {{"ARABIC", "3."},        {"ROMAN", "III."},      {"SMALLROMAN", "iii."}, {"UPPERCASE", "C."},
                   {"LOWERCASE", "c."},     {"ARABICNODOT", "3"},   {"ROMANNODOT", "III"},  {"SMALLROMANNODOT", "iii"},
                   {"UPPERCASENODOT", "C"}, {"LOWERCASENODOT", "c"}};
    for (const auto& c : numbers) {
        const int style = listlabels::StyleByte(store.ParseLevelWords(5738, c.word), 0);
        EXPECT_EQ(listlabels::Number(3, style), c.third) << c.word;
    }
    const struct {
        const char* word;
        const char* bullet;
    } bullets[] = {{"BULLET", "\u2022"},
                   {"PLUS", "+"},
                   {"ASTERISK", "*"},
                   {"MINUS", "-"},
                   {"DAGGER", "\u2020"},
                   {"DOT", "\u22c5"},
                   {"RIGHTARROWHEAD", "\u25b8"},
                   {"LEFTARROWHEAD", "\u25c2"},
                   {"DIAMOND", "\u25c6"},
                   {"BIGBULLET", "\u25cf"},
                   {"BOX", "\u25aa"},
                   {"BIGBOX", "\u25a0"},
                   {"CIRCLE", "\u25cb"}};
    for (const auto& c : bullets) {
        const int style = listlabels::StyleByte(store.ParseLevelWords(5739, c.word), 0);
        EXPECT_EQ(listlabels::Bullet(style), c.bullet) << c.word;
    }
}

}  // namespace
