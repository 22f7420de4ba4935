// The stored form of the user's colour names.
#include <gtest/gtest.h>

#include <string>

#include "settings/ColourNames.h"

namespace {

TEST(ColourNames, EntriesParseAndFormat)
{
    struct Case {
        const char* text;
        bool parses;
        const char* name;
        std::uint32_t colour;
        const char* formatted;  // the entry written back
    };
    const Case cases[] = {
        {"Sea,0r,128g,255b", true, "Sea", 0xFF8000, "Sea,0r,128g,255b"},
        {"Glass,10r,20g,30b,40a", true, "Glass", 0x281E140A, "Glass,10r,20g,30b,40a"},
        {"Odd, 7 r x9g", true, "Odd", 0x0907, "Odd,7r,9g,0b"},  // other characters are skipped
        {"Blank,", true, "Blank", 0, "Blank,0r,0g,0b"},
        {"no comma", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string name;
        std::uint32_t colour = 1;
        ASSERT_EQ(ParseColourEntry(c.text, name, colour), c.parses);
        if (!c.parses) continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(FormatColourEntry(name, colour), c.formatted);
    }
    GetColourNameTable()[0xFF8000] = "Sea";
    EXPECT_EQ(ColourName(0xFF8000), "Sea");
    EXPECT_EQ(ColourName(0x123456), "");
    GetColourNameTable().clear();
}

}  // namespace
