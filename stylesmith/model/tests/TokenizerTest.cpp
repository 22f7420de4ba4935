// The style-file tokenizer, numbers and units.
#include "StyleTestSupport.h"

namespace {

using TokenizerTest = StyleTest;

// Reads one text from the start of the input with a tokenizer of its own, so no state passes from
// one case to the next.
std::string TextOf(const std::string& input)
{
    StyleTokenizer t(input);
    return t.ReadText();
}

TEST_F(TokenizerTest, EscapesAndAccentsBecomeLatin1Characters)
{
    // Expected bytes are Latin-1 codes. A command's following blanks are swallowed, so "\LBracket
    // x" gives "[x". The literal with \xFF is split because b is a hex digit and would otherwise
    // join the escape.
    struct Case {
        const char* input;
        std::string expected;
    } cases[] = {
        {"\\'e", "\xE9"},
        {"\\'Y", "\xDD"},
        {"\\\"u", "\xFC"},
        {"\\`a", "\xE0"},
        {"\\~n", "\xF1"},
        {"\\.A", "\xC5"},
        {"\\c C", "\xC7"},
        {"\\ss", "\xDF"},
        {"\\$\\%\\&\\#\\_", "$%&#_"},
        {"\\LBracket  x", "[x"},
        {"\\rbrack", "]"},
        {"\\backslash", "\\"},
        {"a\xFF"
         "b",
         "a\xFF"
         "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.input), c.expected) << c.input;
    EXPECT_TRUE(warnings.empty());
    // An accent that does not fit its letter gives a zero byte and a warning instead of an
    // exception. The length is spelled out because a plain "\0" literal would compare as an empty
    // string.
    EXPECT_EQ(TextOf("\\'x"), std::string(1, '\0'));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Error in character");
}

TEST_F(TokenizerTest, AnEscapedBraceOrACommandEndsAText)
{
    StyleTokenizer t("ab\\{c");
    EXPECT_EQ(t.ReadText(), "ab");
    EXPECT_EQ(t.Kind(), StyleTokenizer::kEscaped);
    // The blank before a command still belongs to the text. ReadCommand then takes the name and
    // stops at the opening brace.
    StyleTokenizer u("ab \\Name{");
    EXPECT_EQ(u.ReadText(), "ab ");
    EXPECT_EQ(u.ReadCommand(), "Name");
    EXPECT_EQ(u.Kind(), StyleTokenizer::kOpen);
}

TEST_F(TokenizerTest, NumbersAndDimensions)
{
    StyleTokenizer a("-.5");
    EXPECT_DOUBLE_EQ(a.ReadNumber(), -0.5);
    for (const char* text : {"12pt", "12 pt", "12  pt"}) {
        StyleTokenizer t(text);
        double n = 0;
        // Starts at -1 so that unit 0, which is pt, must have come from the reader.
        int unit = -1;
        t.ReadDimension(n, unit);
        EXPECT_EQ(n, 12);
        EXPECT_EQ(unit, 0) << text;
    }
    StyleTokenizer f("1fill}");
    double n = 0;
    int unit = 0;
    f.ReadDimension(n, unit);
    EXPECT_EQ(unit, 12);
    StyleTokenizer bad("\n\n1fillll");
    EXPECT_THROW(bad.ReadDimension(n, unit), LogicError);
    StyleTokenizer sign("x\n-}");
    sign.ReadText();
    EXPECT_THROW(StyleTokenizer("\n-}").ReadNumber(), LogicError);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Error in input file, line 3");
    EXPECT_EQ(warnings[1], "Error in input file, line 2");
}

TEST_F(TokenizerTest, FormatsNumbersWithSixDigits)
{
    // Values this small are written as a plain 0, without a minus sign for the negative one.
    EXPECT_EQ(FormatStyleNumber(0.00005), "0");
    EXPECT_EQ(FormatStyleNumber(-0.00005), "0");
    EXPECT_EQ(FormatStyleNumber(2.5), "2.5");
    EXPECT_EQ(FormatStyleNumber(1234567), "1.23457e+06");
    EXPECT_EQ(FormatStyleNumber(72.2700043), "72.27");
    // The exponent form must be readable again, though only six digits survive: 1234567 comes back
    // as 1234570.
    StyleTokenizer big("1.23457e+06}");
    EXPECT_DOUBLE_EQ(big.ReadNumber(), 1234570);
    // An e that no exponent follows ends the number and stays the current character, so the unit
    // can still be read.
    StyleTokenizer em("2em");
    EXPECT_EQ(em.ReadNumber(), 2);
    EXPECT_EQ(em.Char(), 'e');
}

TEST_F(TokenizerTest, OutputLeavesHighBytesOutOfNamesOnly)
{
    StyleOutput out;
    out.PutText("a\xE9"
                "b");
    out.PutRawText("\xE9");
    EXPECT_EQ(out.Text(), "ab\xE9");
}

// Switching warnings off silences the sink only. Callers still get the exception, so control flow
// does not depend on the setting.
TEST_F(TokenizerTest, WarningsSwitchedOffShowNothingButErrorsStillThrow)
{
    SetWarningsEnabled(false);
    ReportWarning("hidden");
    EXPECT_THROW(ThrowLogicError("also hidden"), LogicError);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(IsValidItemName("ab@C"));
    EXPECT_FALSE(IsValidItemName(""));
    EXPECT_FALSE(IsValidItemName("a1"));
    EXPECT_FALSE(IsValidItemName("a b"));
}

}  // namespace
