// Character names from the application's name table.
#include <gtest/gtest.h>

#include "AppResources.h"
#include "CharacterNames.h"
#include "ResIdTable.h"

namespace {

class CharacterNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadCharacterNameTable()) << "build the resources target"; }
    void TearDown() override { InstallCharacterNameTable(nullptr); }
};

TEST_F(CharacterNamesTest, NamesAndFontsOfCodes)
{
    struct Case {
        unsigned code;
        const char* name;
        int font;  // CharToEntry's font
        int kind;
    } cases[] = {
        {0x03B1, "alpha", 13, 8},  // a symbol of its own font
        {0x00D7, "times", 2, 2},  {0x2200, "forall", 13, 8},  // symbol range without a font: 13
        {0x221E, "infty", 13, 8}, {0x2A00, "", 13, 8},  // no name, still the symbol range
        {0x4E00, "", 13, 8},  // a CJK ideograph
        {0xFF21, "", 13, 8},      {0x0061, "", 0, 0},  // a Latin letter without a font
    };
    for (const Case& c : cases) {
        TextString name;
        CharToName(c.code, name);
        EXPECT_EQ(name, c.name) << std::hex << c.code;
        int kind = -1, font = -1;
        EXPECT_EQ(CharToEntry(c.code, kind, font), c.font) << std::hex << c.code;
        EXPECT_EQ(font, c.font);
        EXPECT_EQ(kind, c.kind) << std::hex << c.code;
    }
}

TEST_F(CharacterNamesTest, ControlWordsIntoBuffers)
{
    char buffer[16];
    EXPECT_EQ(CharToControlWord(0x03B1, buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "alpha");
    EXPECT_EQ(CharToControlWord(0x221A, buffer, sizeof buffer), 0);  // named, but no font number
    EXPECT_STREQ(buffer, "surd");
    char small[4];
    EXPECT_EQ(CharToControlWord(0x03C9, small, sizeof small), 13);
    EXPECT_STREQ(small, "ome");
    EXPECT_EQ(CharToControlWord(0x0061, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CharacterNamesTest, CodesOfNames)
{
    int font = 77;
    EXPECT_EQ(NameToChar("alpha", 5, font), 0x03B1u);
    EXPECT_EQ(font, 13);
    EXPECT_EQ(NameToChar("leq", 3, font), 0x2264u);
    EXPECT_EQ(font, 3);  // a relation
    EXPECT_EQ(NameToChar("surd", 4, font), 0x221Au);
    EXPECT_EQ(font, 13);  // U+2000-U+2FFF without a font
    font = 77;
    EXPECT_EQ(NameToChar("nosuchname", 10, font), 0u);
    EXPECT_EQ(font, 77);  // left as it was
    EXPECT_EQ(NameToChar("alphabet", 5, font), 0x03B1u);  // the length counts
    EXPECT_EQ(NameToCharV("Omega", 5), 0x03A9u);
}

TEST(CharacterNamesWithoutTableTest, AnswerNothing)
{
    InstallCharacterNameTable(nullptr);
    TextString name = "x";
    CharToName(0x03B1, name);
    EXPECT_TRUE(name.IsEmpty());
    int font = 5, kind = 5;
    EXPECT_EQ(CharToEntry(0x2200, kind, font), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(NameToChar("alpha", 5, font), 0u);
    char buffer[8] = "x";
    EXPECT_EQ(CharToControlWord(0x03B1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
