// Numbers, dimensions and glue read from and written to the forms' text.
#include <gtest/gtest.h>

#include "ValueText.h"

namespace {

using namespace valuetext;

// Blanks are skipped before the sign, between sign and digits, and after the number, so "  -7  x"
// leaves "x". Nine digits are the limit: 999999999 is read and 1000000000 is refused.
TEST(ValueTextTest, NumbersAreReadWithTheirSignFractionAndBound)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* rest;  // what the reader left
    };
    const Case cases[] = {
        {"12", true, 12, ""},
        {"  -7  x", true, -7, "x"},
        {"+ 3", true, 3, ""},
        {"- 2.5", true, -2.5, ""},
        {"-.5", true, -0.5, ""},
        {"3.", true, 3, ""},
        {".", true, 0, ""},
        {"0.125pt", true, 0.125, "pt"},
        {"999999999", true, 999999999, ""},
        {"0000000001234", true, 1234, ""},  // leading zeros do not count
        {"1000000000", false, 0, ""},
        {"", false, 0, ""},
        {"   ", false, 0, ""},
        {"pt", false, 0, "pt"},
        {"1e5", true, 1, "e5"},  // no exponent form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text;
        double value = 0;
        EXPECT_EQ(ReadReal(cursor, value), c.ok);
        // Value and rest are compared only after a successful read; the test fixes neither for a
        // failed one.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
            EXPECT_STREQ(cursor, c.rest);
        }
    }
    // The integer reader keeps a failed value untouched and reports the sign.
    const char* cursor = "- x";
    // Starts as the opposite of the expected result, so the reader must have set it although no
    // digits followed the sign.
    bool negative = false;
    int value = 42;
    EXPECT_FALSE(ReadSignedInteger(cursor, negative, value));
    EXPECT_TRUE(negative);
    EXPECT_EQ(value, 42);
}

TEST(ValueTextTest, DimensionsInEveryUnit)
{
    // The position in this list is the unit's number, from pt as 0 to filll as 13, so the order
    // must match the one ValueText uses.
    const char* const units[] = {"pt", "pc", "in", "bp", "cm", "mm", "dd", "cc", "sp", "em", "ex", "fil", "fill", "filll"};
    for (int unit = 0; unit < 14; ++unit) {
        SCOPED_TRACE(units[unit]);
        const std::string text = std::string("1.5 ") + units[unit];
        const char* cursor = text.c_str();
        Dimension d;
        ASSERT_TRUE(ReadDimension(cursor, d));
        EXPECT_EQ(d.unit, unit);
        EXPECT_DOUBLE_EQ(d.value, 1.5);
        // The first reader has moved the cursor past the text, so it is set back for the second.
        cursor = text.c_str();
        // The rigid reader takes the units up to kLastRigidUnit and refuses those after it, where
        // the plain reader accepts the whole list.
        EXPECT_EQ(ReadRigidDimension(cursor, d), unit <= kLastRigidUnit);
        std::string written;
        AppendDimension(written, Dimension{1.5, unit});
        // The blank between number and unit is accepted when reading but not written: "1.5 pt"
        // becomes "1.5pt".
        EXPECT_EQ(written, std::string("1.5") + units[unit]);
    }
    struct Case {
        const char* text;
        bool ok;
    };
    // Units are matched in lower case and must end where their letters end, so "12PT" and "12ptx"
    // fail. A number without a unit fails as well, and the nine-digit limit holds here too.
    const Case cases[] = {{"12 pt", true}, {"12PT", false}, {"12ptx", false},      {"12", false},
                          {"pt", false},   {"", false},     {"999999999pt", true}, {"1000000000pt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text;
        Dimension d;
        EXPECT_EQ(ReadDimension(cursor, d), c.ok);
    }
}

// Plus and minus clauses may come in either order but are written plus first, and a clause that is
// exactly zero is left out. Clauses need a blank before them, though none after the keyword:
// "minus1pt" is read, "3ptplus1pt" is not.
TEST(ValueTextTest, GlueReadAndWrittenBothWays)
{
    struct Case {
        const char* text;
        bool ok;
        const char* written;  // the glue written back
    };
    const Case cases[] = {
        {"12pt plus 2pt minus 1pt", true, "12pt plus 2pt minus 1pt"},
        {"3pt minus1pt plus2pt", true, "3pt plus 2pt minus 1pt"},
        {"0pt plus 1.5fil", true, "0pt plus 1.5fil"},
        {"1pt plus 1pt plus 3fill", true, "1pt plus 3fill"},  // the last clause wins
        {"  -4.25 mm  ", true, "-4.25mm"},
        {"1.5fil", false, nullptr},  // no infinite natural size
        {"3pt plus", false, nullptr},
        {"3ptplus1pt", false, nullptr},
        {"3pt plus 1pt\r", false, nullptr},  // a carriage return is no blank
        {"3pt and more", false, nullptr},
        {"", false, nullptr},
        {" \t\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text;
        Glue glue;
        // A marker that no case contains. If it is still there after a failed read, the reader has
        // not stored half a result.
        glue.natural.value = 99;
        ASSERT_EQ(ReadGlue(cursor, glue), c.ok);
        if (!c.ok) {
            EXPECT_EQ(glue.natural.value, 99);  // nothing taken from a bad text
            continue;
        }
        std::string written;
        AppendGlue(written, glue);
        EXPECT_EQ(written, c.written);
        // What is written reads back as the same glue.
        const char* again = written.c_str();
        Glue reread;
        ASSERT_TRUE(ReadGlue(again, reread));
        std::string twice;
        AppendGlue(twice, reread);
        // Writing must settle at once: glue read from written text gives the same text again.
        EXPECT_EQ(twice, written);
    }
}

TEST(ValueTextTest, NumbersAreWrittenShort)
{
    struct Case {
        double value;
        const char* written;
    };
    // Six significant digits are kept, so 1/3 ends after six threes and a million turns to
    // exponent form. 0.0001 is still written out, while 0.00001 becomes 0.
    const Case cases[] = {{12, "12"},         {0.5, "0.5"},      {-2.25, "-2.25"}, {0.00001, "0"}, {1.0 / 3, "0.333333"},
                          {1000000, "1e+06"}, {0.0001, "0.0001"}};
    for (const Case& c : cases) {
        // The Append functions add to what is there, so each case needs an empty string.
        std::string text;
        AppendReal(text, c.value);
        EXPECT_EQ(text, c.written) << c.value;
    }
    // A tiny stretch is written (it is not 0) as 0.
    std::string glue;
    // Natural size, stretch and shrink, each as value and unit. The shrink is exactly 0 and gets
    // no clause; the stretch is not, so its clause appears although its number rounds to 0.
    AppendGlue(glue, Glue{{1, 0}, {0.00001, 0}, {0, 0}});
    EXPECT_EQ(glue, "1pt plus 0pt");
    std::string number;
    AppendInteger(number, -17);
    EXPECT_EQ(number, "-17");
}

// A keyword matches after leading blanks and needs no word end behind it, so "plusx" leaves "x". A
// failed match gives back even the blanks it skipped, which lets the caller try another keyword
// from the same place.
TEST(ValueTextTest, KeywordsAndTheEndOfText)
{
    const char* cursor = "  plusx";
    EXPECT_TRUE(MatchKeyword(cursor, "plus"));
    EXPECT_STREQ(cursor, "x");
    cursor = "  pl";
    EXPECT_FALSE(MatchKeyword(cursor, "plus"));
    EXPECT_STREQ(cursor, "  pl");  // put back
    cursor = " \t\n";
    EXPECT_TRUE(AtEndOfText(cursor));
    // Blank, tab and newline count as empty space at the end; a carriage return does not.
    cursor = " \r";
    EXPECT_FALSE(AtEndOfText(cursor));
}

}  // namespace
