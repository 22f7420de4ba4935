/*
 * Tests collecting registry entries into a list and writing that list to a file and to the
 * registry, along with attribute, wide text and string resource helpers. The Entry helper builds
 * list items, and the Collections fixture supplies the temporary hives that the writing test
 * needs. That test sends one list down both paths, then loads the written file back. The remaining
 * tests touch no registry and use plain TEST.
 */
#include "RegistryCollection.h"

#include <gtest/gtest.h>

#include "RegTestSupport.h"
#include "RegTextHelpers.h"
#include "RegistryEntry.h"

namespace {

// Builds an entry below the current product in the current user root. Without a value name it
// stands for the key itself; a lookup key, when given, is stored as the attribute that
// EntryLookupKey reads.
RegistryEntry Entry(const char* subkey, const char* valueName, const char* text, std::uint8_t flags, const char* lookupKey = nullptr)
{
    RegistryEntry e;
    ParseKeyPath(e, subkey, true, 2);
    if (valueName) {
        e.valueName = valueName;
        SetEntryData(e, LWX_KIND_STRING, text, 0, false);
    } else {
        e.kind = LWX_KIND_KEY;
    }
    e.flags = flags;
    if (lookupKey) e.attributes.emplace_back(EntryAttributeName(1), lookupKey);
    return e;
}

class Collections : public RegTest {};

TEST_F(Collections, KeyNodesOrderAndReplaceByLookupKey)
{
    // The marked entries join the Recent node opened first. They come out by lookup key, so "1"
    // precedes "2" although it was appended later, and the second entry with key "2" replaces
    // b.tex by c.tex.
    RegistryEntryList list;
    list.Append(Entry("Recent", nullptr, nullptr, kEntryFlagKeyNode));
    list.Append(Entry("Recent", "File2", "b.tex", kEntryFlagKeyNode, "2"));
    list.Append(Entry("Options", "Zoom", "100", 0));
    list.Append(Entry("Recent", "File1", "a.tex", kEntryFlagKeyNode, "1"));
    list.Append(Entry("Recent", "File2", "c.tex", kEntryFlagKeyNode, "2"));
    // Not marked: not taken into the key node.
    list.Append(Entry("Recent", "Plain", "p", 0));

    const std::string file = Path("c.reg");
    ASSERT_EQ(WriteEntriesToFile(list, file.c_str()), LWX_OK);
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50\\";
    // The node is written where it was first appended, ahead of Options. Plain stays a separate
    // entry after Options, so the Recent header appears a second time.
    EXPECT_EQ(ReadText(file), "REGEDIT4\n"
                              "\n" +
                                  key +
                                  "Recent]\n"
                                  "\"File1\"=\"a.tex\"\n"
                                  "\"File2\"=\"c.tex\"\n"
                                  "\n" +
                                  key +
                                  "Options]\n"
                                  "\"Zoom\"=\"100\"\n"
                                  "\n" +
                                  key +
                                  "Recent]\n"
                                  "\"Plain\"=\"p\"\n");

    ASSERT_EQ(WriteEntriesToRegistry(list), LWX_OK);
    const std::string recent = std::string(kProduct) + "\\Recent";
    EXPECT_EQ(Get(lwp::RegRootCurrentUser(), recent, "File2").Text(), "c.tex");
    EXPECT_EQ(Get(lwp::RegRootCurrentUser(), recent, "Plain").Text(), "p");
    // The file names the same key twice, and loading must accept that.
    EXPECT_EQ(LWXLoadRegFile(file.c_str()), LWX_OK);
}

TEST(EntryAttributes, NamesAndLookupKey)
{
    EXPECT_STREQ(EntryAttributeName(1), "enumLookupKey");
    EXPECT_STREQ(EntryAttributeName(4), "installationPath");
    EXPECT_STREQ(EntryAttributeName(5), "");
    RegistryEntry e;
    e.attributes = {{"enumLookupKey", "a"}, {"enumNumber", "7"}, {"enumLookupKey", "b"}};
    // Repeated lookup keys are joined by a comma in stored order, and other attributes between
    // them are skipped.
    EXPECT_EQ(EntryLookupKey(e), "a,b");
}

TEST(TextHelpers, FoldAndCompareSixteenBitText)
{
    // Most pairs lie 32 apart, as 224 and 192 do, but 255 pairs with 376 and 378 with 377, so a
    // fixed offset is not enough.
    const std::pair<char16_t, char16_t> pairs[] = {
        {u'a', u'A'}, {u'z', u'Z'}, {224, 192}, {246, 214}, {248, 216}, {254, 222}, {255, 376}, {378, 377},
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(WideToUpper(lower), upper) << int(lower);
        EXPECT_EQ(WideToLower(upper), lower) << int(upper);
    }
    // 215 and 247 are the multiplication and division signs, 32 apart amid the letters; a plain
    // range shift would turn one into the other. Greek alpha, 0x3b1, is left alone too.
    for (char16_t same : {u'1', char16_t(215), char16_t(247), char16_t(223), char16_t(0x3b1)}) {
        EXPECT_EQ(WideToUpper(same), same);
        EXPECT_EQ(WideToLower(same), same);
    }
    EXPECT_EQ(WideTextCompare(u"abc", u"abd"), -1);
    EXPECT_EQ(WideTextCompare(u"abc", u"ab"), 1);
    EXPECT_EQ(WideTextCompare(u"abc", u"abc"), 0);
    // A null text compares equal to an empty one.
    EXPECT_EQ(WideTextCompare(nullptr, u""), 0);
    EXPECT_EQ(WideTextCompareN(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(WideTextCompareNoCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
    EXPECT_EQ(WideTextCompareNoCaseN(u"abcX", u"ABCy", 4), -1);

    char16_t target[4];
    // Room for four units holds three characters and the closing zero, so the five-letter word is
    // cut and 3 is returned. With no room at all the result is 0.
    EXPECT_EQ(WidenText(target, 4, "\xe9tude"), 3u);
    EXPECT_EQ(target[0], 0xe9);
    EXPECT_EQ(target[3], 0);
    EXPECT_EQ(WidenText(target, 0, "x"), 0u);
}

TEST(TextHelpers, StringListFromAResource)
{
    // The explicit length is needed because the text holds zeros. The empty string after "three"
    // ends the list, so "four" is never returned.
    const std::string bytes("one\0two\0three\0\0four", 19);
    auto module = lwp::LoadResourceModuleBytes(
        lwp::BuildBundle({{lwp::kResTypeRcData, 42, std::vector<unsigned char>(bytes.begin(), bytes.end())}}));
    ASSERT_TRUE(module);
    std::vector<std::string> strings;
    ASSERT_TRUE(LoadStringList(module.get(), 42, 10, strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"one", "two", "three"}));
    // The limit of 2 cuts the list, and the vector still holding three strings is replaced, not
    // appended to.
    ASSERT_TRUE(LoadStringList(module.get(), 42, 2, strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(LoadStringList(module.get(), 43, 10, strings));
}

}  // namespace
