/*
 * Tests the pattern layer over the POSIX regular expression calls and the filter rule built on it.
 * A RegistryPattern compiles its text with the given flags, Match reports success and can fill a
 * RegistryMatch, and Status tells why a match failed. RegistryMatch then owns the matched text and
 * its group offsets, which ReplaceGroup and ReplaceGroups keep in step as the text changes. The
 * rule test combines such a pattern with a parsed key path.
 */
#include "RegistryPattern.h"

#include <gtest/gtest.h>

#include "RegistryEntry.h"
#include "RegistryFilter.h"

namespace {

TEST(RegistryRuleTest, MatchesValueNamesBelowItsKey)
{
    // Both halves must agree: the entry's key lies at or below the reference, and its value name
    // matches the pattern. The 5.40 case matches because the rule ignores the version.
    RegistryRule rule;
    ParseKeyPath(rule.reference, "Recent", true, 2);
    rule.pattern = RegistryPattern("^Recent", kPatternExtended);

    struct Case {
        const char* path;
        const char* valueName;
        bool want;
    } cases[] = {
        {"Software\\Korvane Software\\Lumenwrite\\5.50\\Recent", "RecentFile1", true},
        {"Software\\Korvane Software\\Lumenwrite\\5.50\\Recent", "MyRecent", false},
        {"Software\\Korvane Software\\Lumenwrite\\5.40\\Recent\\Sub", "RecentFile2", true},
        {"Software\\Korvane Software\\Lumenwrite\\5.50\\Other", "RecentFile1", false},
    };
    for (const Case& c : cases) {
        RegistryEntry entry;
        ParseKeyPath(entry, c.path, false, 2);
        entry.valueName = c.valueName;
        EXPECT_EQ(RuleMatches(rule, entry), c.want) << c.path << " " << c.valueName;
    }
}

TEST(RegistryPatternTest, KeepsTheMatchedPartWithRelativeOffsets)
{
    RegistryPattern pattern("(ab)(x)?(cd)", kPatternExtended);
    RegistryMatch match;
    ASSERT_TRUE(pattern.Match("zzabcdzz", 0, &match));
    // The match starts at offset 2 of the input, but offsets count from the matched text, so group
    // 0 is 0 to 4 and not 2 to 6.
    EXPECT_EQ(match.text, "abcd");
    ASSERT_EQ(match.groups.size(), 4u);
    EXPECT_EQ(match.groups[0], std::make_pair(0, 4));
    EXPECT_EQ(match.groups[1], std::make_pair(0, 2));
    // A group that took no part has -1 for both offsets. Its text is empty, as is that of a group
    // number beyond the last.
    EXPECT_EQ(match.groups[2], std::make_pair(-1, -1));
    EXPECT_EQ(match.GroupText(3), "cd");
    EXPECT_EQ(match.GroupText(2), "");
    EXPECT_EQ(match.GroupText(9), "");

    EXPECT_FALSE(pattern.Match("abxd", 0));
    EXPECT_EQ(pattern.Status(), kPatternStatusNoMatch);
}

TEST(RegistryPatternTest, FlagsReachTheLibrary)
{
    RegistryPattern plain("^recent", 0);
    EXPECT_FALSE(plain.Match("RecentFile", 0));
    RegistryPattern folded("^recent", kPatternIgnoreCase);
    EXPECT_TRUE(folded.Match("RecentFile", 0));
    // Match flags: not at the beginning of a line.
    EXPECT_FALSE(folded.Match("RecentFile", REG_NOTBOL));
    // Basic syntax takes "+" literally, extended does not.
    EXPECT_TRUE(RegistryPattern("a+", 0).Match("a+", 0));
    // In basic syntax this pattern asks for the two characters "a+", so "aa" does not match.
    EXPECT_FALSE(RegistryPattern("^a+$", 0).Match("aa", 0));
    EXPECT_TRUE(RegistryPattern("^a+$", kPatternExtended).Match("aa", 0));
}

TEST(RegistryPatternTest, BadPatternNeverMatchesAndTellsWhy)
{
    RegistryPattern pattern("(unclosed", kPatternExtended);
    EXPECT_FALSE(pattern.Match("unclosed", 0));
    EXPECT_EQ(pattern.Status(), REG_EPAREN);
    EXPECT_FALSE(pattern.StatusText().empty());
    EXPECT_FALSE(pattern.Match("(unclosed", 0));
    // A compile error stays the status after further attempts and is not replaced by the no-match
    // status.
    EXPECT_EQ(pattern.Status(), REG_EPAREN);

    // A new text compiles afresh.
    pattern.SetText("closed");
    EXPECT_EQ(pattern.Status(), 0);
    EXPECT_TRUE(pattern.Match("unclosed", 0));

    RegistryPattern none;
    // A pattern without text matches nothing, rather than everything.
    EXPECT_FALSE(none.Match("anything", 0));
}

TEST(RegistryMatchTest, ReplacingAGroupMovesTheOthers)
{
    // Groups are numbered by their opening brackets: 1 is "ab", 2 the "a" inside it, 3 "c" and 4
    // "d".
    RegistryPattern pattern("((a)b)-(c)-(d)", kPatternExtended);
    RegistryMatch match;
    ASSERT_TRUE(pattern.Match("ab-c-d", 0, &match));

    // "c" grows from one character to three, so ends and later offsets shift by 2: "d" moves from
    // 5-6 to 7-8.
    ASSERT_TRUE(match.ReplaceGroup(3, "CCC"));
    EXPECT_EQ(match.text, "ab-CCC-d");
    EXPECT_EQ(match.groups[0], std::make_pair(0, 8));  // encloses: grows
    EXPECT_EQ(match.groups[1], std::make_pair(0, 2));  // before: stays
    EXPECT_EQ(match.groups[3], std::make_pair(3, 6));
    EXPECT_EQ(match.groups[4], std::make_pair(7, 8));  // after: moves by 2
    EXPECT_EQ(match.GroupText(4), "d");

    // Replacing group 1 drops group 2, which lies inside it.
    ASSERT_TRUE(match.ReplaceGroup(1, "X"));
    EXPECT_EQ(match.text, "X-CCC-d");
    EXPECT_EQ(match.groups[2], std::make_pair(-1, -1));
    EXPECT_EQ(match.GroupText(3), "CCC");
    // A dropped group cannot be replaced, nor can one that the pattern never had.
    EXPECT_FALSE(match.ReplaceGroup(2, "gone"));
    EXPECT_FALSE(match.ReplaceGroup(7, "none"));
}

TEST(RegistryMatchTest, ReplacesSeveralGroupsFromTheLast)
{
    RegistryPattern pattern("(a)(b)(c)", kPatternExtended);
    RegistryMatch match;
    ASSERT_TRUE(pattern.Match("abc", 0, &match));
    // The order of the list does not matter. Working from the last group back leaves the offsets
    // of those still to be replaced unchanged.
    EXPECT_TRUE(match.ReplaceGroups({{1, "1111"}, {3, "3"}, {2, "22"}}));
    EXPECT_EQ(match.text, "1111223");
    EXPECT_EQ(match.GroupText(2), "22");
    EXPECT_EQ(match.groups[0], std::make_pair(0, 7));

    RegistryPattern optional("(a)(x)?", kPatternExtended);
    ASSERT_TRUE(optional.Match("a", 0, &match));
    // One group that cannot be replaced makes the result false, but the others are still replaced.
    EXPECT_FALSE(match.ReplaceGroups({{1, "A"}, {2, "X"}}));
    EXPECT_EQ(match.text, "A");
}

}  // namespace
