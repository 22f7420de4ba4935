// The stored form of the user's colour names.
#include <gtest/gtest.h>

#include <string>

#include "ScratchSettings.h"
#include "settings/ColourNames.h"

namespace {

TEST(ColourNames, EntriesParseAndFormat)
{
    struct Case {
        const char* text;
        bool parses;
        const char* name;
        // Red is the lowest byte, then green, blue and alpha. For Glass, 10, 20, 30 and 40 are
        // 0x0A, 0x14, 0x1E and 0x28, which gives 0x281E140A.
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
        // Starts at a value that no row expects, so a parse that succeeds without setting the
        // colour shows up, as with "Blank,", which must give 0.
        std::uint32_t colour = 1;
        ASSERT_EQ(ParseColourEntry(c.text, name, colour), c.parses);
        if (!c.parses) continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(FormatColourEntry(name, colour), c.formatted);
    }
    // The table is shared by the whole process, so the test clears it at the end. Lookup is by
    // exact colour, and an unknown colour gives an empty name.
    GetColourNameTable()[0xFF8000] = "Sea";
    EXPECT_EQ(ColourName(0xFF8000), "Sea");
    EXPECT_EQ(ColourName(0x123456), "");
    GetColourNameTable().clear();
}

// Runs the load and save functions against scratch settings, with the names that the ids 951 and
// 952 stand for supplied to the base class.
class ColourNamesStored : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override { return {{951, "Colours"}, {952, "Colour"}}; }
    void TearDown() override
    {
        // The shared table would otherwise carry this test's colours into the next one.
        GetColourNameTable().clear();
        ScratchSettings::TearDown();
    }
    // The stored values by instance 1, 2, ... up to the first one missing.
    std::vector<std::string> Stored()
    {
        std::vector<std::string> values;
        for (int n = 1;; ++n) {
            IniKey key(951, 952);
            key.SetPart(IniKey::kKey, nullptr, n);
            TextString text;
            // A missing or an empty value ends the list, so values stored beyond a gap would not
            // be returned.
            if (!db_->ReadValue(key, text, 2) || text.IsEmpty()) return values;
            values.emplace_back(text.c_str());
        }
    }
};

TEST_F(ColourNamesStored, StoredColoursKeepTheirPlacesNewOnesFollowAndRemovedOnesGo)
{
    ASSERT_TRUE(Put(951, 952, 1, "Teal,0r,128g,128b"));
    ASSERT_TRUE(Put(951, 952, 2, "Veil,0r,0g,255b,64a"));
    ASSERT_TRUE(Put(951, 952, 3, "Brick,200r,40g,20b"));
    ASSERT_TRUE(Put(951, 952, 4, "no comma here"));
    // The fourth value has no comma, does not parse and leaves no trace in the table. Teal becomes
    // 0x808000 from 128 green and 128 blue, and the 64a of Veil becomes the top byte 0x40.
    LoadColourNames(*db_);
    const ColourNameTable loaded = {{0x808000, "Teal"}, {0x40FF0000, "Veil"}, {0x1428C8, "Brick"}};
    EXPECT_EQ(GetColourNameTable(), loaded);

    // Two names added (written in ascending colour after the stored ones),
    // the second stored one removed, the unreadable value dropped.
    GetColourNameTable()[0x00FF00] = "Leaf";
    // Added after Leaf but lower in colour, so it must be written before it. That shows the order
    // follows the colour value and not the order of adding.
    GetColourNameTable()[0x000001] = "Nearly black";
    GetColourNameTable().erase(0x40FF0000);
    // Saving closes the gap left by Veil: Brick moves from instance 3 to 2, and the new names take
    // 3 and 4, overwriting the unreadable value.
    SaveColourNames(*db_);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Teal,0r,128g,128b", "Brick,200r,40g,20b", "Nearly black,1r,0g,0b", "Leaf,0r,255g,0b"}));

    // Removing again leaves no value past the written ones.
    GetColourNameTable().erase(0x00FF00);
    GetColourNameTable().erase(0x000001);
    // Two names remain where four values were stored, so saving has to delete instances 3 and 4 as
    // well as write 1 and 2.
    SaveColourNames(*db_);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Teal,0r,128g,128b", "Brick,200r,40g,20b"}));
    IniKey third(951, 952);
    third.SetPart(IniKey::kKey, nullptr, 3);
    TextString text;
    // A failed read and an empty text both count as removed, the same test that Stored uses to end
    // its walk.
    EXPECT_FALSE(db_->ReadValue(third, text, 2) && !text.IsEmpty());

    // An empty table writes nothing.
    GetColourNameTable().clear();
    // The two stored colours survive, so emptying the table in memory is not a way to delete them
    // from the settings.
    SaveColourNames(*db_);
    EXPECT_EQ(Stored().size(), 2u);
}

}  // namespace
