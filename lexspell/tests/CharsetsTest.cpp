/*
 * Checks the conversion between Unicode and the one-byte codes of each language, the letter tables
 * and alphabets built on those codes, and the word forms derived from them. Most tests run a table
 * of cases through one function and print the failing case. Words are written in the byte codes,
 * so a letter outside ASCII appears as a hex escape whose meaning depends on the language passed
 * with it. The word form tests belong together: Normalise yields a form and a case class,
 * Recapitalise turns both back into a spelling, and ClassAccepts compares two such classes.
 */
#include "lexspell/charset/Charsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lexspell {
namespace {

// A table's entry for a character written as a literal: the tables are
// indexed by byte, and a plain char may be signed.
constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

TEST(LexiconCharsets, CodesMapBothWays)
{
    // The same code can mean different characters: 0xFE is U+044E in language 18 but U+03CE in
    // language 25.
    const struct {
        int language;
        uint16_t unit;
        uint8_t code;
    } cases[] = {
        {1, 0x00C7, 0x80},  {1, 0x00DF, 0xE1},  {1, 0x0153, 0xC1},  {1, 0x00B0, 0xF8},  {18, 0x0410, 0xC0},
        {18, 0x044E, 0xFE}, {19, 0x0491, 0xB4}, {23, 0x0160, 0x8A}, {23, 0x017C, 0xBF}, {25, 0x0313, 0x81},
        {25, 0x03CE, 0xFE}, {26, 0x0130, 0xDD}, {26, 0x0131, 0xFD}, {26, 0x00E9, 0xE9},
    };
    for (const auto& c : cases) {
        uint16_t in[2] = {c.unit, 0};
        // Filled with nonzero values so that the check of out[1] proves the call wrote the
        // terminator itself.
        uint8_t out[2] = {9, 9};
        uint8_t marks[2] = {0, 0};
        EXPECT_EQ(FromUnicodeToProx(out, in, c.language, marks), 0) << c.language << " " << c.unit;
        EXPECT_EQ(out[0], c.code) << c.language << " " << c.unit;
        EXPECT_EQ(out[1], 0);
        // Both marks start at 0, so the sum must come from the call. Testing the sum leaves open
        // how it is spread over the two bytes.
        EXPECT_EQ(marks[0] + marks[1], 2);
        uint8_t back8[2] = {c.code, 0};
        uint16_t back[2] = {1, 1};
        EXPECT_EQ(FromProxToUnicode(back, back8, c.language), 0);
        EXPECT_EQ(back[0], c.unit) << c.language;
        EXPECT_EQ(back[1], 0);
    }
}

TEST(LexiconCharsets, UnitsWithoutACodeAreCountedOnce)
{
    // Above the group's range, inside it without a code, and a code above
    // 127 that is no character of the set.
    const struct {
        // Languages 0 and 29 have no character set here: the result is 0 and the output stays
        // empty.
        int language;
        std::u16string text;
        // The count is what tells a replacement from a real character. U+0100 and U+0001 both come
        // out as byte 1, but only the first is counted.
        int strange;
        // Some literals are split because a hex escape takes in every hex digit after it: "\x01b"
        // would be the single byte 0x1B.
        std::string out;
    } cases[] = {
        {1, u"a\u20ACb", 1,
         "a\x01"
         "b"},
        {1, u"\u0100x", 1, "\x01x"},
        {1, u"\u0080", 1, "\x98"},
        {1, u"\x01", 0, "\x01"},
        {1, u"\u00B8", 1, "\xFF"},
        {23, u"\u00E9\u0105", 0, "\xE9\xB9"},
        {0, u"abc", 0, ""},
        {29, u"abc", 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.text.size() + 1, 0);
        int n = FromUnicodeToProx(out.data(), reinterpret_cast<const uint16_t*>(c.text.c_str()), c.language, nullptr);
        EXPECT_EQ(n, c.strange) << c.language;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), c.out) << c.language;
    }
}

TEST(LexiconCharsets, LetterTables)
{
    const GroupTables* g1 = TablesOfGroup(1);
    const GroupTables* g4 = TablesOfGroup(4);
    const GroupTables* g5 = TablesOfGroup(5);
    // Stops the test here if a table is missing, since the lines below read through these
    // pointers.
    ASSERT_TRUE(g1 && g4 && g5);
    EXPECT_EQ(TablesOfGroup(0), nullptr);
    EXPECT_EQ(g1->lower[0x80], 0x87);  // Ç ç
    EXPECT_EQ(g1->upper[0x87], 0x80);
    EXPECT_EQ(g1->base[0x82], 'e');  // é
    EXPECT_EQ(g1->base[0x91], 'e');  // æ
    EXPECT_EQ(g1->base[0xC8], 'y');  // ĳ
    EXPECT_EQ(g1->base[0xD0], 0xD0);  // ð stays
    EXPECT_EQ(g1->base[0x80], 'C');
    // A letter without a counterpart maps to itself, so the tables can be applied to any byte
    // without a check first.
    EXPECT_EQ(g1->upper[0xFD], 0xFD);  // µ has no upper case
    EXPECT_EQ(g1->cls[0xE1], kCaselessLetter);  // ß
    // The whole class is compared, so a surplus bit fails too: 'a' is also a hex letter, 'G' is
    // not, and '7' carries the digit bit alone.
    EXPECT_EQ(g1->cls[Byte('a')], kLowerLetter | kHexLetter);
    EXPECT_EQ(g1->cls[Byte('G')], kUpperLetter);
    EXPECT_EQ(g1->cls[Byte('7')], kDigit);
    EXPECT_EQ(g1->cls[Byte('-')], kInnerPunct);
    EXPECT_EQ(g1->cls[Byte('$')], kSymbol);
    EXPECT_EQ(g1->cls[0xA8], kSymbol);  // ¿
    EXPECT_EQ(g1->cls[0x98], 0);  // unassigned
    EXPECT_EQ(g5->lower[0xDD], 0xFD);  // İ to ı
    EXPECT_EQ(g5->upper[0xFD], 0xDD);
    // In group 5 the plain 'i' still gives 'I', although 0xDD and 0xFD map to each other; the
    // dotted capital is therefore not reached from 'i'.
    EXPECT_EQ(g5->upper[Byte('i')], 'I');
    EXPECT_EQ(g5->base[0xFD], 'i');
    EXPECT_EQ(g4->upper[0xF2], 0xF2);  // ς has no upper case
    EXPECT_EQ(g4->cls[0xF2], kCaselessLetter);
    const GroupTables* g2 = TablesOfGroup(2);
    EXPECT_EQ(g2->base[0xA8], 0xAA);  // Ё to Є
    EXPECT_EQ(g2->base[0xC9], 0xC9);  // Й stays
}

TEST(LexiconCharsets, Alphabets)
{
    const uint8_t* en = AlphabetOf(1);
    const uint8_t* de = AlphabetOf(2);
    const uint8_t* fr = AlphabetOf(3);
    const uint8_t* ru = AlphabetOf(18);
    const uint8_t* cz = AlphabetOf(22);
    ASSERT_TRUE(en && de && fr && ru && cz);
    EXPECT_EQ(AlphabetOf(0), nullptr);
    // Other bits may be set as well; the mask limits the check to the three named ones.
    EXPECT_EQ(en[Byte('a')] & (kInWords | kAlphaLower | kVowel), kInWords | kAlphaLower | kVowel);
    // kVowel is in the mask but not in the expected value, so this also proves that 'B' is no
    // vowel.
    EXPECT_EQ(en[Byte('B')] & (kAlphaUpper | kVowel), kAlphaUpper);
    EXPECT_FALSE(en[0x84] & kInWords);  // ä is no English letter
    EXPECT_TRUE(de[0x84] & kVowel);
    EXPECT_TRUE(de[0xE1] & kInWords);  // ß
    // The space counts as a word character in language 1 but not in language 2.
    EXPECT_TRUE(en[Byte(' ')] & kInWords);
    EXPECT_FALSE(de[Byte(' ')] & kInWords);
    // Being a vowel is a matter of the language's alphabet, not of the letter: 'h' has the bit in
    // language 3.
    EXPECT_TRUE(fr[Byte('h')] & kVowel);
    EXPECT_TRUE(fr[0x87] & kMatchesBase);
    EXPECT_FALSE(fr[0x87] & kVowel);
    EXPECT_TRUE(fr[0xAE] & kFollower);  // «
    EXPECT_TRUE(en[Byte('?')] & kFollower);
    EXPECT_FALSE(ru[Byte('?')] & kFollower);
    EXPECT_TRUE(ru[0xC0] & kAlphaUpper);
    EXPECT_FALSE(cz[Byte('q')] & kInWords);
    EXPECT_FALSE(AlphabetOf(16)[Byte('$')] & kFollower);
    EXPECT_EQ(AccentMarker(3), 'A');
    EXPECT_EQ(AccentMarker(9), 'B');
    // Zero means the language has no accent marker.
    EXPECT_EQ(AccentMarker(1), 0);
}

// The classes add up: 1 is lower case, 2 an initial capital, 3 all capitals; a final period adds
// 4, and periods between the letters together with a final one add 8. Class 16 is a spelling that
// fits none of these, so its form carries the original after the separator: "McDonald." is 16 + 4,
// with the period dropped from both parts. In language 10 "IJ" counts as one initial capital,
// which makes "Ijsland" irregular.
TEST(WordForms, Normalise)
{
    const std::string sep(1, '\x08');
    const struct {
        const char* word;
        int language;
        int cls;
        std::string form;
    } cases[] = {
        {"house", 1, 1, "house"},
        {"House", 1, 2, "house"},
        {"HOUSE", 1, 3, "house"},
        {"etc.", 1, 5, "etc"},
        {"Etc.", 1, 6, "etc"},
        {"U.S.", 1, 11, "us"},
        {"u.s.", 1, 9, "us"},
        {"U.s.", 1, 10, "us"},
        {"U.S", 1, 16, "u.s" + sep + "U.S"},
        {"McDonald", 1, 16, "mcdonald" + sep + "McDonald"},
        {"McDonald.", 1, 20, "mcdonald" + sep + "McDonald"},
        {"caf\x82", 1, 16, "caf\x82" + sep + "caf\x82"},
        {"IJsland", 10, 2, "ijsland"},
        {"Ijsland", 10, 16, "ijsland" + sep + "Ijsland"},
        {"Aerger", 14, 2, "\x84rger"},
        {"\x8Erger", 14, 16, "\x84rger" + sep + "\x8Erger"},
        {"", 1, 0, ""},
        {"a\x08"
         "b",
         1, 0, ""},
        {"abc", 0, 0, ""},
    };
    for (const auto& c : cases) {
        Normalised n = Normalise(c.word, c.language);
        EXPECT_EQ(n.caseClass, c.cls) << c.word;
        // For class 0, a refused word, the form is not checked.
        if (c.cls) { EXPECT_EQ(n.form, c.form) << c.word; }
    }
    // 63 bytes is the longest word accepted.
    EXPECT_EQ(Normalise(std::string(64, 'a'), 1).caseClass, 0);
    EXPECT_EQ(Normalise(std::string(63, 'a'), 1).caseClass, 1);
}

// Normalising and then recapitalising must give back the typed bytes. The ligature argument
// separates spellings that share a form: in language 10, 0 writes the letters "IJ" and 2 the
// single byte 0xC9.
TEST(WordForms, RecapitaliseInvertsNormalise)
{
    const struct {
        const char* word;
        int language;
        int ligature;
    } cases[] = {
        {"house", 1, 0},
        {"House", 1, 0},
        {"HOUSE", 1, 0},
        {"etc.", 1, 0},
        {"Etc.", 1, 0},
        {"U.S.", 1, 0},
        {"u.s.", 1, 0},
        {"McDonald", 1, 0},
        {"McDonald.", 1, 0},
        {"IJsland", 10, 0},
        {"\xC9sland", 10, 2},
        {"Aerger", 14, 0},
        {"\x80"
         "a",
         1, 0},
    };
    for (const auto& c : cases) {
        Normalised n = Normalise(c.word, c.language);
        ASSERT_NE(n.caseClass, 0) << c.word;
        EXPECT_EQ(Recapitalise(n.form, n.caseClass, c.language, c.ligature), c.word) << c.word;
    }
    // The result can be longer than the form: in capitals the one byte 0xE1 becomes "SS".
    EXPECT_EQ(Recapitalise("stra\xE1"
                           "e",
                           3, 2),
              "STRASSE");
    // A two-part word keeps its first part when the class is regular.
    EXPECT_EQ(Recapitalise("a\x08"
                           "bc",
                           2, 1),
              "a\x08"
              "Bc");
    // With class 16 the second part normally comes back alone, as for "McDonald" above. A byte 6
    // before the separator keeps the first part too, and is itself left out.
    EXPECT_EQ(Recapitalise("a\x06\x08"
                           "bc",
                           16, 1),
              "a\x08"
              "bc");
}

// A typed word may have more capitals than the stored one, not fewer: "HOUSE" (3) accepts a stored
// "house" (1), but typed 1 does not accept stored 3. Likewise typed 20 accepts 16, but 16 does not
// accept 20.
TEST(WordForms, ClassAcceptance)
{
    const int valid[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 16, 20};
    const struct {
        int typed;
        std::vector<int> accepted;
    } rows[] = {
        {1, {1}}, {2, {1, 2}},   {3, {1, 2, 3, 11}}, {5, {1, 5}}, {6, {1, 2, 5, 6}}, {7, {1, 2, 3, 5, 6, 7, 11}},
        {9, {9}}, {10, {9, 10}}, {11, {9, 10, 11}},  {16, {16}},  {20, {16, 20}},    {0, {}},
        {4, {}},  {8, {}},
    };
    for (const auto& r : rows)
        for (int s : valid) {
            // Every typed class is tried against every stored one, so an acceptance too many fails
            // just like a missing one.
            bool expected = std::find(r.accepted.begin(), r.accepted.end(), s) != r.accepted.end();
            EXPECT_EQ(ClassAccepts(r.typed, s), expected) << r.typed << " " << s;
        }
}

// A final byte 5 makes type 2; followed by the separator and a second part, it makes type 3.
TEST(WordForms, WordType)
{
    EXPECT_EQ(WordType("abc"), 1);
    EXPECT_EQ(WordType("ab\x05"), 2);
    EXPECT_EQ(WordType("a\x05\x08"
                       "b"),
              3);
}

}  // namespace
}  // namespace lexspell
