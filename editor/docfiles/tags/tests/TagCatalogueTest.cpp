// Word lists, the tag table and the property catalogue with its text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TagCatalogue.h"
#include "TagPropertyStore.h"
#include "TagTable.h"
#include "WordList.h"

namespace {

// Walks indexes 0 to Count() - 1 through Word and copies each result into a std::string, so a test
// can compare a whole list with one EXPECT_EQ. A list without words gives an empty vector, because
// the loop never runs.
std::vector<std::string> AllWords(const WordList& list)
{
    std::vector<std::string> words;
    for (int i = 0; i < list.Count(); ++i) {
        TextString word;
        list.Word(word, i);
        words.push_back(word.str());
    }
    return words;
}

TEST(WordListTest, BuildsWordsFromTheirSource)
{
    // The bar separates words and blanks around a word are dropped. A slash keeps the next
    // character as it is: "/|" puts a bar into "|gamma", and "a/ b" keeps its blank as "a b".
    struct Case {
        const char* source;
        std::vector<std::string> words;
    } cases[] = {
        {"|alpha| beta |/|gamma|", {"alpha", "beta", "|gamma"}},
        {"|alpha|beta", {"alpha", "bet"}},  // the last character only ends the word
        {"||one|", {"", "one"}},  // an empty first word
        {"|a/ b|  c  |", {"a b", "c"}},
        {"", {}},
        {"|", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AllWords(WordList(c.source)), c.words) << c.source;
}

TEST(WordListTest, KeepsAtMostThirtyOneWords)
{
    std::string source = "|";
    // Offers forty words, w0 to w39, which is nine more than the list takes.
    for (int i = 0; i < 40; ++i) source += "w" + std::to_string(i) + "|";
    const WordList list(source.c_str());
    EXPECT_EQ(list.Count(), WordList::kMaxWords);
    TextString last;
    list.Word(last, 30);
    EXPECT_EQ(last, "w30");
    // Still holds "w30" from the call before, so an empty result shows that an index past the end
    // clears the string.
    list.Word(last, 31);
    EXPECT_TRUE(last.IsEmpty());
}

// A match needs the same case and the whole word: "Beta" and the prefix "bet" both miss.
TEST(WordListTest, FindIsExact)
{
    const WordList list("|alpha|beta|");
    int index = -1;
    EXPECT_TRUE(list.Find("beta", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("Beta", index));
    EXPECT_FALSE(list.Find("bet", index));
}

TEST(TagTableTest, NewRecordsKnowTheirTagAndClonesCopyEverything)
{
    TagTable table;
    // Add(0) makes a fresh record, while Add(n) clones record n. Numbers start at 1, which leaves
    // 0 free to mean no source.
    const int first = table.Add(0);
    const int second = table.Add(0);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    // An ASSERT, because the next lines dereference the appearance.
    ASSERT_TRUE(table.Record(second)->appearance);
    EXPECT_EQ(table.Record(second)->appearance->OwnerTag(), 2);

    table.Record(first)->kind = 4;
    table.Record(first)->appearance->SetNumber(5635, 16);
    const int copy = table.Add(first);
    ASSERT_EQ(copy, 3);
    std::int32_t size = 0;
    EXPECT_EQ(table.Record(copy)->kind, 4);
    EXPECT_TRUE(table.Record(copy)->appearance->GetNumber(5635, size));
    EXPECT_EQ(size, 16);
    // The owner is the one value that must not be cloned: the copy's appearance names tag 3, not
    // tag 1.
    EXPECT_EQ(table.Record(copy)->appearance->OwnerTag(), 3);
    // The copy is its own.
    table.Record(copy)->appearance->SetNumber(5635, 20);
    // If both records shared one appearance, the 20 set on the copy would show up here.
    table.Record(first)->appearance->GetNumber(5635, size);
    EXPECT_EQ(size, 16);
}

TEST(TagCatalogueTest, FormsFallbacksAndSets)
{
    struct Case {
        int id;
        int form;
        // An id that gives itself back has no fallback. 5638 gives 5635, so an unset 5638 can take
        // its value from there.
        int fallback;
        // In these rows an id that accepts an unset value as a real answer may also be unset. The
        // reverse does not hold: 5690 may be unset, yet unset is no answer for it and it has no
        // fallback.
        bool accepts;
        bool mayBeUnset;
    } cases[] = {
        {5550, kFormNumber, 5550, false, false},    {5555, kFormWords, 5555, false, false},  {5556, kFormPoolText, 5556, false, false},
        {5560, kFormPoolText, 5559, false, true},   {5588, kFormColour, 5588, true, true},   {5631, kFormColour, 5631, true, true},
        {5638, kFormNumber, 5635, false, true},     {5690, kFormNumber, 5690, false, true},  {5646, kFormNumber, 5637, false, true},
        {5745, kFormFactor, 5745, false, false},    {5757, kFormWords, 5757, false, false},  {5760, kFormPoolText, 5760, false, false},
        {5764, kFormPlainText, 5764, false, false}, {6000, kFormNumber, 6000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyForm(c.id), c.form) << c.id;
        EXPECT_EQ(FallbackProperty(c.id), c.fallback) << c.id;
        EXPECT_EQ(AcceptsUnsetValue(c.id), c.accepts) << c.id;
        EXPECT_EQ(MayBeUnset(c.id), c.mayBeUnset) << c.id;
    }
    EXPECT_TRUE(IsCumulativeProperty(5652));
    EXPECT_FALSE(IsCumulativeProperty(5654));
    // The same id counts as pool text or not depending on the second argument alone.
    EXPECT_TRUE(IsPoolTextProperty(5759, true));
    EXPECT_FALSE(IsPoolTextProperty(5759, false));
}

TEST(TagCatalogueTest, PropertyListsByKind)
{
    // The list is picked by kind and then indexed by position; an entry of 0 means the kind has no
    // property at that position.
    EXPECT_EQ(GetPropertyIdList(0)[0], 5559);
    EXPECT_EQ(GetPropertyIdList(0)[13], 5631);
    EXPECT_EQ(GetPropertyIdList(8)[9], 5569);
    // Kind 2 has no face and no colours.
    for (int position = 0; position <= 13; ++position) EXPECT_EQ(GetPropertyIdList(2)[position], 0) << position;
    // Zeros do not end a list: positions 0 to 13 are empty for this kind and 16 is filled, so a
    // scan has to run to kPositionCount.
    EXPECT_EQ(GetPropertyIdList(2)[16], 5753);
    for (int position = 0; position < kPositionCount; ++position) EXPECT_EQ(GetPropertyIdList(15)[position], 0);
    EXPECT_EQ(PositionValueType(9), 1);
    EXPECT_EQ(PositionValueType(15), 3);
    EXPECT_EQ(PositionValueType(18), 2);
}

class TagValueTextTest : public ::testing::Test {
protected:
    TagPropertyStore store;
};

TEST_F(TagValueTextTest, ColoursParseAndFormat)
{
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"R:209 G:228 B:252", 209 + 228 * 256 + 252 * 65536},
        {"R:255 G:0 B:0", 255},
        {"R:300 G:0 B:0", 44},  // components are taken modulo 256
        {"R:1 B:2", 1 + 2 * 65536},  // no G: green 0
        {"none", TypedValue::kUnsetNumber},
        {"NONE", TypedValue::kUnsetNumber},
        {"UNSET", TypedValue::kUnsetNumber},
    };
    // Red is the lowest byte, green counts 256 and blue 65536. For "R:300 G:0 B:0" red becomes 300
    // - 256 = 44 and does not carry into green.
    for (const Case& c : cases) EXPECT_EQ(TagPropertyStore::ParseColour(c.text), c.value) << c.text;
    EXPECT_EQ(TagPropertyStore::FormatColour(209 + 228 * 256 + 252 * 65536), "R:209 G:228 B:252");
    EXPECT_EQ(TagPropertyStore::FormatColour(TypedValue::kUnsetNumber), "NONE");
}

TEST_F(TagValueTextTest, ListStylesPackOneWordPerLevel)
{
    // Each level takes eight bits, the first level lowest: 0, then 4 << 8 = 1024, 2 << 16 = 131072
    // and 3 << 24 = 50331648, together 50463744.
    const std::int32_t four = store.ParseLevelWords(5738, "ARABIC,LOWERCASE,SMALLROMAN,UPPERCASE");
    EXPECT_EQ(four, 0 | 4 << 8 | 2 << 16 | 3 << 24);
    EXPECT_EQ(store.FormatLevelWords(5738, four), "ARABIC,LOWERCASE,SMALLROMAN,UPPERCASE");
    // An unknown word uses no byte.
    EXPECT_EQ(store.ParseLevelWords(5738, "ARABIC, ROMANESQUE ,SMALLROMAN"), 0 | 2 << 8);
    // A single word fills only the lowest byte, so the result is the word's own number.
    EXPECT_EQ(store.ParseLevelWords(5739, "BOX"), 10);
}

TEST_F(TagValueTextTest, FlagWordsWriteEveryBitButDocumentFlagsOnlyTheLowest)
{
    // Bits 0 and 3, which makes 9.
    const std::int32_t bits = 1 | 8;
    EXPECT_EQ(store.FormatWords(5737, bits), "FOLLOWFONT|NOSTRUCTURETAGS");
    EXPECT_EQ(store.ParseWords(5737, " FOLLOWFONT | NOSTRUCTURETAGS "), bits);
    // The same 9 under a document flag id gives only the word for bit 0; bit 3 leaves no trace in
    // the text.
    EXPECT_EQ(store.FormatWords(5555, bits), "SHOWMARKERS");
    EXPECT_TRUE(store.FormatWords(5737, 0).IsEmpty());
    EXPECT_EQ(store.ParseWords(5757, "STRUCTURE"), 4);
    // An unknown word gives plain 0, not the unset number.
    EXPECT_EQ(store.ParseWords(5757, "NOSUCHKIND"), 0);
}

TEST_F(TagValueTextTest, ValuesParseByTheirForm)
{
    // The sign and the unit after the digits are skipped over.
    EXPECT_EQ(store.ParseValue(5635, "+14pt").number, 14);
    EXPECT_EQ(store.ParseValue(5635, "UNSET").number, TypedValue::kUnsetNumber);
    EXPECT_DOUBLE_EQ(store.ParseValue(5745, "0.75").factor, 0.75);
    EXPECT_TRUE(store.ParseValue(5745, "UNSET").IsUnset());
    // An empty face is number 0, which differs from an unset one.
    EXPECT_EQ(store.ParseValue(5559, "").number, 0);
    EXPECT_EQ(store.ParseValue(5559, "UNSET").number, TypedValue::kUnsetNumber);
    // A face is held as a number into this store's text pool, so only the same store can turn it
    // back into a name.
    const TypedValue face = store.ParseValue(5559, "Arial");
    EXPECT_EQ(store.PoolText(face.number), "Arial");
    // Plain text stays in the value itself and does not go through the pool.
    EXPECT_EQ(store.ParseValue(5764, "any text").text, "any text");
}

TEST_F(TagValueTextTest, FormattingAnUnsetValueUsesTheSuffixedKey)
{
    TextString key, text, extra;
    // For an unset value the key gains "_UNSET", the text is a bare "1", and the plain key comes
    // back in extra.
    store.FormatValue(5638, TypedValue::Number(TypedValue::kUnsetNumber), key, text, extra);
    EXPECT_EQ(key, "MATH_SIZE_UNSET");
    EXPECT_EQ(text, "1");
    EXPECT_EQ(extra, "MATH_SIZE");
    // A colour that accepts unset values is written as the no-colour word.
    store.FormatValue(5588, TypedValue::Number(TypedValue::kUnsetNumber), key, text, extra);
    EXPECT_EQ(key, "LEADIN_BACKGROUND_COLOR");
    EXPECT_EQ(text, "NONE");
    // Held "MATH_SIZE" after the first call, so FormatValue clears it when there is no second key.
    EXPECT_TRUE(extra.IsEmpty());
    // 0x8000 is 128 * 256, which is green 128 alone.
    store.FormatValue(5582, TypedValue::Number(0x8000), key, text, extra);
    EXPECT_EQ(text, "R:0 G:128 B:0");
}

TEST_F(TagValueTextTest, BuiltInDefaults)
{
    struct Case {
        int id;
        std::int32_t number;
    } numbers[] = {{5550, 2},   {5552, 1}, {5553, 400}, {5554, 700},      {5635, 12},       {5660, 70},
                   {5663, 150}, {5675, 3}, {5580, -1},  {5593, 0xC0FFFF}, {5631, 0xFFFFFF}, {5638, TypedValue::kUnsetNumber},
                   {5650, 0}};
    for (const Case& c : numbers) EXPECT_EQ(store.BuiltInDefault(c.id).number, c.number) << c.id;
    // Default names come back as text in the value, not as pool numbers.
    EXPECT_EQ(store.BuiltInDefault(5568).text, "Arial");
    EXPECT_EQ(store.BuiltInDefault(5562).text, "Times New Roman");
    EXPECT_TRUE(store.BuiltInDefault(5561).IsUnset());
    EXPECT_EQ(store.BuiltInDefault(5556).text, "Body Text");
    // kNone says that there is no default at all, unlike 5561 above, whose default exists and is
    // unset.
    EXPECT_EQ(store.BuiltInDefault(5740).type, TypedValue::kNone);
}

}  // namespace
