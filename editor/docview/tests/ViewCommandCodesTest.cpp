// The codes the view's object dialogs send and read back: mirrored right
// delimiters, large operators, decorations, accents, the placeholder of the
// user tools and the settings text of a space.
#include <gtest/gtest.h>

#include "SpaceDialogs.h"
#include "SpaceSpec.h"
#include "ViewCommands.h"

namespace {

using namespace viewcmd;

// Tables of inputs and expected results pin down the view's conversions between dialog values and
// the codes or texts that are sent. Single codes are checked in each direction on their own rows,
// while accented characters and space records also go through a full read and write. The cases
// share no state, except that the space test loads twice into one record, so its steps depend on
// their order.
TEST(ViewCommandCodes, DelimitersOperatorsAndDecorationsGoOutAndComeBack)
{
    struct Case {
        const char* name;
        std::int32_t sent;
        std::int32_t expected;
    };
    // The delimiter rows fit 0xE080 plus the index on the left side, so left 2 is 0xE082. Right 2
    // goes out as 0xE094, which read as left is 20 (0x14), so reading back needs the same side
    // flag. Unknown operators fall back to entry 0 both ways, but an unknown accent gives -1. The
    // tool keys fit five per tool, counted from 1: 1344 + 9 * 5 + 4 = 1393.
    const Case cases[] = {
        {"left 2", DelimiterCode(2, false), 0xE082},
        {"right 2 is mirrored", DelimiterCode(2, true), 0xE094},
        {"right 10 is not", DelimiterCode(10, true), 0xE08A},
        {"right 16 is not", DelimiterCode(16, true), 0xE090},
        {"right 17 is", DelimiterCode(17, true), 0xE085},
        {"U+E094 read back as right", DelimiterIndex(0xE094, true), 2},
        {"U+E094 read back as left", DelimiterIndex(0xE094, false), 20},
        {"operator 0", OperatorCode(0), 0x222B},
        {"operator 6", OperatorCode(6), 0x2211},
        {"operator 17", OperatorCode(17), 0xE076},
        {"operator out of range", OperatorCode(18), 0x222B},
        {"sum read back", OperatorIndex(0x2211), 6},
        {"unknown operator read back", OperatorIndex(0x41), 0},
        {"decoration 7", DecorationCode(7), 0xF66D},
        {"decoration read back", DecorationIndex(0xF66C), 6},
        {"accent 3", AccentCode(3), 0x0301},
        {"accent read back", AccentIndex(0x20D7), 13},
        {"no accent", AccentIndex(0x0338), -1},
        {"undo of typing", static_cast<std::int32_t>(UndoKindName(9)), 4135},
        {"undo of a paste", static_cast<std::int32_t>(UndoKindName(6)), 4138},
        {"no undo name", static_cast<std::int32_t>(UndoKindName(10)), 0},
        {"tool 1's caption", UserToolKey(1, 0), 1344},
        {"tool 10's last key", UserToolKey(10, 4), 1393},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sent, c.expected) << c.name;
}

TEST(ViewCommandCodes, ThePlaceholderTakesTheSelectionWhereverItStands)
{
    struct Case {
        const char* parameters;
        const char* selection;
        const char* expected;
    };
    // An empty selection still removes the placeholder but keeps the blank before it.
    const Case cases[] = {
        {"-q <sel>", "x + y", "-q x + y"},
        {"-q <sel>", "", "-q "},
        {"<sel>:<sel>", "a", "a:a"},
        {"no placeholder", "a", "no placeholder"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplacePlaceholder(c.parameters, "<sel>", c.selection), c.expected) << c.parameters;
}

}  // namespace

namespace {

TEST(ViewCommandCodes, AnAccentedCharacterReadsBackAsItWasSent)
{
    struct Case {
        const char* name;
        std::u16string chars;
        bool negated;
        int accent;
    };
    // U+0338 is the negation and counts on either side of the accent. In the third row the acute
    // behind the unknown U+0360 is not reported.
    const Case cases[] = {
        {"negated with an acute", u"a\u0338\u0301", true, 3},
        {"an acute before the negation", u"a\u0301\u0338", true, 3},
        {"a mark the dialog lacks", u"a\u0360\u0301", false, -1},
        {"plain", u"b", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const viewcmd::AccentedChar value = viewcmd::ReadAccentedChar(c.chars);
        // Needs a non-empty string in each row.
        EXPECT_EQ(value.base, c.chars[0]);
        EXPECT_EQ(value.negated, c.negated);
        EXPECT_EQ(value.accent, c.accent);
    }
    // Sent back unchanged, the negated acute "a" is the same three characters.
    EXPECT_EQ(viewcmd::WriteAccentedChar(viewcmd::ReadAccentedChar(u"a\u0338\u0301")), u"a\u0338\u0301");
}

}  // namespace

namespace {

TEST(ViewCommandCodes, ASpaceRecordGoesIntoItsSettingsTextAndBack)
{
    SpaceSpec rule;
    rule.type = 34;
    // The text's order is third, first, second; the type does not appear in it.
    rule.firstText = TextString("1pt");
    rule.secondText = TextString("12pt");
    rule.thirdText = TextString("-2pt");
    const std::string text = StoreRuleSetting(rule);
    EXPECT_EQ(text, "-2pt,1pt,12pt");
    SpaceSpec back;
    LoadRuleSetting(back, text);
    // Comparing through the text covers the three lengths but not the type, which was never set in
    // this record.
    EXPECT_EQ(StoreRuleSetting(back), text);
    // A shorter text leaves the rest of the record as it was.
    LoadRuleSetting(back, "3pt");
    // The single field replaces the leading one, "-2pt"; the other two remain from the earlier
    // load.
    EXPECT_EQ(StoreRuleSetting(back), "3pt,1pt,12pt");
}

}  // namespace
