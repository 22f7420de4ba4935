/*
 * Checks the code page functions against tables of known bytes and characters: which pages are
 * valid, which bytes lead, conversions both ways with their counts and failures, and the best fit.
 * Most tests name the page in each call. The ANSI setting is state of the whole process, so the
 * test that changes it ends by setting 1252, and the one for the environment variable runs each
 * case in a child process.
 */
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CodePage, ValidCodePages)
{
    struct Case {
        unsigned cp;
        bool valid;
    };
    // The invalid rows cover code page 0, the two UTF-16 pages, numbers ICU has no name for, and
    // one too large for a signed int.
    const Case cases[] = {
        {874, true},   {1250, true}, {1251, true},  {1252, true},  {1253, true}, {1254, true},   {1255, true},         {1256, true},
        {1257, true},  {1258, true}, {932, true},   {936, true},   {949, true},  {950, true},    {65001, true},        {20127, true},
        {28591, true}, {0, false},   {1200, false}, {1201, false}, {1, false},   {64999, false}, {4000000000u, false},
    };
    for (const Case& c : cases) { EXPECT_EQ(lwp::IsValidCodePage(c.cp), c.valid) << c.cp; }
}

TEST(CodePage, DbcsCodePages)
{
    // 1361 belongs here although no text can be converted in it, as CountsAndFailures shows: this
    // list does not depend on ICU.
    for (unsigned cp : {932u, 936u, 949u, 950u, 1361u}) EXPECT_TRUE(lwp::IsDbcsCodePage(cp)) << cp;
    for (unsigned cp : {0u, 874u, 1252u, 65001u, 20127u}) EXPECT_FALSE(lwp::IsDbcsCodePage(cp)) << cp;
}

TEST(CodePage, LeadBytes)
{
    struct Case {
        unsigned cp;
        unsigned char byte;
        bool lead;
    };
    // Most rows sit on the edge of a range, with a lead byte and its neighbour outside. For 932
    // the ranges are 0x81 to 0x9F and 0xE0 to 0xFC, so 0xA0 and 0xFD must fail.
    const Case cases[] = {
        // Shift-JIS: two lead ranges with the half-width katakana between.
        {932, 0x81, true},
        {932, 0x9F, true},
        {932, 0xA0, false},
        {932, 0xB1, false},
        {932, 0xDF, false},
        {932, 0xE0, true},
        {932, 0xFC, true},
        {932, 0xFD, false},
        {932, 0x41, false},
        {932, 0x80, false},
        {936, 0x80, false},
        {936, 0x81, true},
        {936, 0xFE, true},
        {936, 0xFF, false},
        {949, 0x81, true},
        {949, 0xFE, true},
        {949, 0x7F, false},
        {950, 0x81, true},
        {950, 0xFE, true},
        {950, 0x40, false},
        {1361, 0x84, true},
        {1361, 0xD3, true},
        {1361, 0xD4, false},
        {1361, 0xE0, true},
        {1361, 0x83, false},
        // Single-byte pages and UTF-8 have no lead bytes.
        {1252, 0x81, false},
        {1252, 0xE0, false},
        {874, 0xA1, false},
        {65001, 0xC3, false},
        {65001, 0xE2, false},
    };
    // The byte is cast so that a failure prints its number and not a raw character.
    for (const Case& c : cases) { EXPECT_EQ(lwp::IsDbcsLeadByte(c.byte, c.cp), c.lead) << c.cp << " " << int(c.byte); }
}

TEST(CodePage, AnsiSettingDrivesCodePageZero)
{
    // A refused page must leave the setting alone.
    EXPECT_FALSE(lwp::SetAnsiCodePage(1));
    ASSERT_TRUE(lwp::SetAnsiCodePage(932));
    EXPECT_EQ(lwp::GetAnsiCodePage(), 932u);
    EXPECT_TRUE(lwp::IsDbcsLeadByte(0x82, lwp::kCodePageAnsi));
    char16_t out[4] = {};
    // The two bytes are one character in 932, so the count is 1. In 1252 they would be two.
    EXPECT_EQ(lwp::MultiByteToWide(0, "\x82\xA0", 2, out, 4), 1);  // HIRAGANA A
    EXPECT_EQ(out[0], u'\u3042');
    // Shows that the setting can change again after use, and leaves 1252 in force for tests that
    // run later in this process.
    ASSERT_TRUE(lwp::SetAnsiCodePage(1252));
    EXPECT_FALSE(lwp::IsDbcsLeadByte(0x82, lwp::kCodePageAnsi));
    EXPECT_EQ(lwp::MultiByteToWide(0, "\x80", 1, out, 4), 1);
    EXPECT_EQ(out[0], u'\u20AC');
}

TEST(CodePage, MultiByteToWideConversions)
{
    struct Case {
        unsigned cp;
        std::string bytes;
        std::u16string wide;
    };
    // These rows are converted there and back, so each must map one to one. Counts differ between
    // the sides: the four UTF-8 bytes of the euro sign and "!" become two units.
    const Case cases[] = {
        {1252, "caf\xE9", u"caf\u00E9"}, {1250, "\x8A", u"\u0160"},    {1251, "\xC0\xE1", u"\u0410\u0431"},
        {1253, "\xC1", u"\u0391"},       {874, "\xA1", u"\u0E01"},     {65001, "\xE2\x82\xAC!", u"\u20AC!"},
        {932, "a\x93\xFA", u"a\u65E5"},  {936, "\xD6\xD0", u"\u4E2D"}, {949, "\xB0\xA1", u"\uAC00"},
        {950, "\xA4\xA4", u"\u4E2D"},
    };
    for (const Case& c : cases) {
        char16_t out[16] = {};
        const int n = lwp::MultiByteToWide(c.cp, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16);
        // A result of 0 compares as an empty string, so a failed conversion shows up as a
        // mismatch.
        EXPECT_EQ(std::u16string(out, n > 0 ? n : 0), c.wide) << c.cp;
        // Measuring gives the same count.
        EXPECT_EQ(lwp::MultiByteToWide(c.cp, c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0), n);
        // And back again.
        char back[16] = {};
        // Only the n units written are passed back, so the zeros after them in the buffer are not
        // converted.
        const int m = lwp::WideToMultiByte(c.cp, out, n, back, 16);
        EXPECT_EQ(std::string(back, m > 0 ? m : 0), c.bytes) << c.cp;
    }
}

TEST(CodePage, CountsAndFailures)
{
    char16_t out[8] = {};
    // -1 converts the terminating zero too.
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abc", -1, out, 8), 4);
    // The fourth unit is the converted terminator, which the count of 4 includes.
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abc", -1, nullptr, 0), 4);
    // An output too small fails rather than writing past it.
    char16_t small[2] = {u'x', u'y'};
    // Six units are needed and one is offered. The answer is 0, not the size needed; only an
    // output count of 0 asks for that.
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abcdef", 6, small, 1), 0);
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abc", 0, out, 8), 0);
    EXPECT_EQ(lwp::MultiByteToWide(1252, nullptr, 3, out, 8), 0);
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abc", -2, out, 8), 0);
    EXPECT_EQ(lwp::MultiByteToWide(1252, "abc", 3, nullptr, 8), 0);
    // An unknown number and a double-byte page without a converter fail in the same way.
    EXPECT_EQ(lwp::MultiByteToWide(12345, "abc", 3, out, 8), 0);
    EXPECT_EQ(lwp::MultiByteToWide(1361, "abc", 3, out, 8), 0);
    // A lone lead byte at the end is not lost silently: it becomes a
    // replacement character.
    EXPECT_EQ(lwp::MultiByteToWide(932, "a\x93", 2, out, 8), 2);
    EXPECT_EQ(out[0], u'a');
    // Only a nonzero unit is required here, not a particular one.
    EXPECT_NE(out[1], 0);
    // Unmappable characters become "?".
    char back[8] = {};
    EXPECT_EQ(lwp::WideToMultiByte(1252, u"\u4E2D", 1, back, 8), 1);
    EXPECT_EQ(back[0], '?');
}

TEST(CodePage, BestFitReportsTheDefaultCharacter)
{
    struct Case {
        unsigned cp;
        std::u16string wide;
        std::string bytes;
        bool usedDefault;
    };
    // In the mixed row, x and y convert directly, U+0101 loses its macron and becomes "a", and the
    // Chinese character has no fit: "xa?y", with the flag set by that one character. The last row
    // is a surrogate pair that UTF-8 can hold, so its four bytes are written and no fit to a plain
    // "A" is tried.
    const Case cases[] = {
        {1253, u"\u03B1", "\xE1", false},
        {1252, u"\u03B1", "?", true},  // no fit at all
        {1252, u"\u0100", "A", false},  // the base letter of A with macron
        {1252, u"x\u0101\u4E2Dy", "xa?y", true},
        {932, u"\u03B1", "\x83\xBF", false},
        {932, u"\u2212", "\x81\x7C", false},  // the code page's own fallback
        {65001, u"\xD835\xDC00", "\xF0\x9D\x90\x80", false},
    };
    for (const Case& c : cases) {
        char out[16] = {};
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the test.
        bool used = !c.usedDefault;
        const int n = lwp::WideToMultiByteBestFit(c.cp, c.wide.data(), static_cast<int>(c.wide.size()), out, 16, &used);
        EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.bytes) << c.cp;
        EXPECT_EQ(used, c.usedDefault) << c.cp;
        // Measuring gives the same count.
        EXPECT_EQ(lwp::WideToMultiByteBestFit(c.cp, c.wide.data(), static_cast<int>(c.wide.size()), nullptr, 0, nullptr), n);
    }
    char small[1];
    // The character needs two bytes in 932 and there is room for one. The null flag pointer is
    // allowed.
    EXPECT_EQ(lwp::WideToMultiByteBestFit(932, u"\u03B1", 1, small, 1, nullptr), 0);
    EXPECT_EQ(lwp::WideToMultiByteBestFit(1361, u"a", 1, small, 1, nullptr), 0);
}

}  // namespace

namespace {

// The setting is read once per process, so each case runs in a fresh one.
TEST(CodePageEnvironment, AnsiCodePageFromEnvironment)
{
    // In this style the child starts the test program again, so its setting has not been read yet.
    // A plain fork would inherit whatever value earlier tests left in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* value;
        unsigned cp;
    };
    // "1" is a number without a code page and "12x" is not a number to its end, so both fall back
    // to 1252. A null value removes the variable.
    const Case cases[] = {{"932", 932}, {"1250", 1250}, {"1", 1252}, {"12x", 1252}, {"", 1252}, {nullptr, 1252}};
    for (const Case& c : cases) {
        // The variable has to be set before the first GetAnsiCodePage in the child, since that
        // call fixes the setting. The child reports the comparison through its exit code, 0 for a
        // match, and leaves by _Exit so that no cleanup runs.
        EXPECT_EXIT(
            {
                if (c.value) ::setenv("LW_ANSI_CODEPAGE", c.value, 1);
                else ::unsetenv("LW_ANSI_CODEPAGE");
                std::_Exit(lwp::GetAnsiCodePage() == c.cp ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.value ? c.value : "unset");
    }
}

}  // namespace
