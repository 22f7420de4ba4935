// The shared character classes and text helpers.
#include "AsciiText.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(AsciiText, CharacterClassesOverEveryByte)
{
    for (int b = -1; b < 256; ++b) {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        const bool digit = b >= '0' && b <= '9';
        const bool blank = b == ' ' || b == '\t' || b == '\r' || b == '\n';
        EXPECT_EQ(asciitext::IsLetter(b), letter) << b;
        EXPECT_EQ(asciitext::IsDigit(b), digit) << b;
        EXPECT_EQ(asciitext::IsBlank(b), blank) << b;
        // The same answers for a byte held as char, unsigned char and
        // char16_t: a byte above 127 is no letter even where char is signed.
        if (b < 0) continue;
        EXPECT_EQ(asciitext::IsLetter(static_cast<char>(b)), letter) << b;
        EXPECT_EQ(asciitext::IsLetter(static_cast<unsigned char>(b)), letter) << b;
        EXPECT_EQ(asciitext::IsDigit(static_cast<char>(b)), digit) << b;
        EXPECT_EQ(asciitext::IsBlank(static_cast<char>(b)), blank) << b;
    }
    // A wide character whose low byte is a letter, digit or blank is none.
    for (const char16_t c : {u'\u0141', u'\u0130', u'\u0120', u'\u010A'}) {
        EXPECT_FALSE(asciitext::IsLetter(c)) << int(c);
        EXPECT_FALSE(asciitext::IsDigit(c)) << int(c);
        EXPECT_FALSE(asciitext::IsBlank(c)) << int(c);
    }
    EXPECT_TRUE(asciitext::IsDigit(u'7'));
}

// The classes that stand beside the C library's (in the "C" locale, which
// this test never leaves) answer as it does for ASCII and never for a byte
// above 127.
TEST(AsciiText, TheOtherClassesAgreeWithTheCLibraryOnAscii)
{
    for (int b = 0; b < 256; ++b) {
        const bool ascii = b < 128;
        const char c = static_cast<char>(b);
        EXPECT_EQ(asciitext::IsHexDigit(c), ascii && std::isxdigit(b) != 0) << b;
        EXPECT_EQ(asciitext::IsWhiteSpace(c), ascii && std::isspace(b) != 0) << b;
        EXPECT_EQ(asciitext::IsSpaceOrTab(c), b == ' ' || b == '\t') << b;
        EXPECT_EQ(asciitext::IsCommandLetter(c), (ascii && std::isalpha(b) != 0) || b == '@') << b;
    }
    EXPECT_FALSE(asciitext::IsHexDigit(u'\u0141'));
    EXPECT_FALSE(asciitext::IsCommandLetter(u'\u0140'));
}

TEST(AsciiText, CaseAndPrefixes)
{
    EXPECT_EQ(asciitext::Lowered("Ab.PNG\xC3\x89"), "ab.png\xC3\x89");
    EXPECT_EQ(asciitext::Uppered("ab.png\xC3\xA9"), "AB.PNG\xC3\xA9");
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {{"Tex", "tEX", true}, {"", "", true}, {"tex", "text", false}, {"\xC3\x89", "\xC3\xA9", false}, {"a[", "A{", false}};
    for (const auto& c : cases) EXPECT_EQ(asciitext::EqualNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(asciitext::StartsWith("\\begin", "\\beg"));
    EXPECT_TRUE(asciitext::StartsWith("x", ""));
    EXPECT_FALSE(asciitext::StartsWith("\\be", "\\begin"));
    EXPECT_FALSE(asciitext::StartsWith("\\Begin", "\\begin"));
}

TEST(AsciiText, Trimming)
{
    const struct {
        const char* text;
        const char* blanks;
        const char* trimmed;
    } cases[] = {
        {" \t a b \r\n", " \t\r\n", "a b"},
        {"\f x \v", " \t\r\n", "\f x \v"},
        {"\f x \v", " \t\n\v\f\r", "x"},
        {" \t ", " \t\r\n", ""},
        {"", " ", ""},
        {"\tx ", " ", "\tx"},
    };
    for (const auto& c : cases) EXPECT_EQ(asciitext::Trimmed(c.text, c.blanks), c.trimmed) << c.text;
    EXPECT_EQ(asciitext::TrimView("  k  "), "k");
}

}  // namespace
