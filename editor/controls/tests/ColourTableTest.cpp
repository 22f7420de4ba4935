/*
 * Tests the shared colour table without any widgets: looking names up in both directions, making
 * up names for colours that have none, and writing the table back to the store. The table is
 * acquired, then registered with, then loaded, and it exists until the last registration is
 * withdrawn.
 */
#include "ColourTable.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using controls_test::FakeStore;

class ColourTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::Qt();
        // The empty name for 0xFF0000 is deliberate input: loading must cope with it and
        // publishing must leave it out.
        store_.names = {{0x0000FF, "Red"}, {0x00FF00, "Green"}, {0xFF0000, ""}, {0x80FF0000, "Glass blue"}};
        Services().colourNames = &store_;
    }
    void TearDown() override { Services().colourNames = nullptr; }
    FakeStore store_;
};

TEST_F(ColourTableTest, NamesBothWays)
{
    int combo = 0;
    ColourTable& table = ColourTable::Acquire();
    // The address of a local int plays the part of a combo, since it merely identifies who is
    // registered.
    table.Register(&combo);
    ASSERT_TRUE(table.Load());
    struct Case {
        std::uint32_t value;
        const char* name;
    };
    for (const Case& c : {Case{0x0000FF, "Red"}, Case{0x00FF00, "Green"}, Case{0x80FF0000, "Glass blue"}}) {
        EXPECT_EQ(table.NameOf(c.value), c.name);
        EXPECT_EQ(GetColourNameOf(c.value), c.name);
        std::uint32_t value = 0;
        EXPECT_TRUE(table.ValueOf(c.name, value));
        EXPECT_EQ(value, c.value);
    }
    std::uint32_t value = 0;
    EXPECT_TRUE(table.ValueOf("GREEN", value)) << "names are found ignoring case";
    EXPECT_FALSE(table.ValueOf("Purple", value));
    EXPECT_EQ(table.NameOf(0x123456), "");
    EXPECT_EQ(table.NameOf(0xFF0000), "Unnamed0") << "a colour without a name gets a made-up one";
    // Number 0 already went to 0xFF0000, so the next free one is 1.
    EXPECT_EQ(table.AssignUnnamedName(0x00FFFF), "Unnamed1");
    // The reference table is invalid after this call.
    table.Unregister(&combo);
    EXPECT_EQ(ColourTable::Shared(), nullptr) << "the table goes with its last combo";
    EXPECT_EQ(GetColourNameOf(0x0000FF), "Red") << "then names come from the program's table";
}

TEST_F(ColourTableTest, PublishStoresOnlyNamesOfTheUser)
{
    int combo = 0;
    ColourTable& table = ColourTable::Acquire();
    table.Register(&combo);
    table.Load();
    table.MutableEntries()[0x808080] = "Grey";
    table.AssignUnnamedName(0x010203);
    table.Publish();
    EXPECT_EQ(store_.saves, 1);
    // Two colours are missing here: 0x010203 and 0xFF0000, both of which have made-up names.
    const std::map<std::uint32_t, std::string> expected = {
        {0x0000FF, "Red"}, {0x00FF00, "Green"}, {0x808080, "Grey"}, {0x80FF0000, "Glass blue"}};
    EXPECT_EQ(store_.names, expected);
    table.Unregister(&combo);
}

TEST_F(ColourTableTest, MadeUpNamesAndColourTexts)
{
    struct Case {
        const char* text;
        bool madeUp;
    };
    // A made-up name is empty, or the base word in any case followed by nothing but digits.
    for (const Case& c : {Case{"", true}, Case{"Unnamed", true}, Case{"unnamed12", true}, Case{"UNNAMED0", true}, Case{"Unnamed1a", false},
                          Case{"Unnamed 1", false}, Case{"Red", false}, Case{"Unname", false}})
        EXPECT_EQ(ColourTable::IsUnnamedName(c.text), c.madeUp) << c.text;
    // The low byte 3 is red, then 2 green and 1 blue. The fourth part appears when the top byte is
    // not zero: 0x80 gives 128a.
    EXPECT_EQ(ColourToText(0x00010203), "3r,2g,1b");
    EXPECT_EQ(ColourToText(0x80FF0000), "0r,0g,255b,128a");
    EXPECT_TRUE(ColourTable::IsSpecial(0x40000000));
    EXPECT_FALSE(ColourTable::IsSpecial(kTransparentColour));
    EXPECT_FALSE(ColourTable::IsSpecial(0x00FFFFFF));
}

}  // namespace
