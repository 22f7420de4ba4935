// Bracketed number lists: where a closer is found, how lists are cut, and
// three numbers read from one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BracketList.h"

namespace {

// Runs small tables of texts through FindClosing, SplitBracketedList and ParseTriple. The first
// two take a start position by reference, so a row checks the position left behind as well as the
// result. The rows with inner groups matter most, because a comma or bracket inside a group must
// not end the outer element.
TEST(BracketList, FindClosingStepsOverGroups)
{
    struct Case {
        const char* text;
        std::size_t from;
        char closer;
        bool found;
        std::size_t at;
    };
    // In "[{a,(b]},c]" the ']' at 6 lies inside braces, so the answer is 10. The unclosed '(' of
    // "[a(b]" does not hide the closer at 4, and a failed search leaves the position where it
    // began.
    const Case cases[] = {
        {"[1,2]", 1, ']', true, 4}, {"[{a,(b]},c]", 1, ']', true, 10}, {"[(1,2),3]", 1, ',', true, 6}, {"[a)b]", 1, ']', true, 4},
        {"[a(b]", 1, ']', true, 4}, {"[1,2", 1, ']', false, 1},        {"", 0, ',', false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t position = c.from;
        EXPECT_EQ(FindClosing(c.text, position, c.closer), c.found);
        EXPECT_EQ(position, c.at);
    }
}

TEST(BracketList, SplitAndTriples)
{
    struct Case {
        const char* text;
        std::size_t expected;
        bool ok;
        std::vector<std::string> elements;
        std::size_t after;
    };
    // A closed list moves the position past its closer even when the count is wrong: five elements
    // where three are wanted give false, the first three, and position 11.
    const Case cases[] = {
        {"[1,2,3]x", 3, true, {"1", "2", "3"}, 7}, {"(1,(2,5),3)", 3, true, {"1", "(2,5)", "3"}, 11},
        {"[1,2]", 3, false, {"1", "2"}, 5},        {"[1,2,3,4,5]", 3, false, {"1", "2", "3"}, 11},
        {"1,2,3", 3, false, {"1,2,3"}, 0},         {"[1,2,3", 3, false, {"[1,2,3"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t position = 0;
        std::vector<std::string> elements;
        EXPECT_EQ(SplitBracketedList(c.text, position, elements, c.expected), c.ok);
        EXPECT_EQ(elements, c.elements);
        EXPECT_EQ(position, c.after);
    }

    struct Triple {
        const char* text;
        bool ok;
        double x, y, z;
    };
    const Triple triples[] = {
        {"[1.5,-2,3E2]", true, 1.5, -2, 300},
        {"[1,(2.5,7),3]", true, 1, 2.5, 3},
        {"[1,2]", false, 0, 0, 0},
        {"1,2,3", false, 0, 0, 0},
    };
    for (const Triple& t : triples) {
        SCOPED_TRACE(t.text);
        std::size_t position = 0;
        // No row expects 9, so the zeros after a refused text show that ParseTriple wrote them.
        double x = 9, y = 9, z = 9;
        EXPECT_EQ(ParseTriple(t.text, position, x, y, z), t.ok);
        EXPECT_DOUBLE_EQ(x, t.x);
        EXPECT_DOUBLE_EQ(y, t.y);
        EXPECT_DOUBLE_EQ(z, t.z);
    }
}

}  // namespace
