// The tag store bound to the settings database and the document's
// properties.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "DocumentProperties.h"
#include "KeyedStringTable.h"
#include "TagPropertyStore.h"
#include "TagStoreBindings.h"
#include "TagTestSupport.h"
#include "platform/registry/Registry.h"
#include "settings/IniDbase.h"

namespace {

// Each test gets its own settings database whose registry hives and config home lie in a scratch
// folder, so values written by one test are not there for the next.
class TagStoreBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hives and the config home are redirected before the database is built, so that
        // whatever its constructor reads already comes from the scratch folder.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), folder.Path("user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), folder.Path("machine.reg").c_str());
        setenv("XDG_CONFIG_HOME", folder.Path("").c_str(), 1);
        db = std::make_unique<IniDbase>(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Tag Test"),
                                        TextString("1.0"));
    }
    void TearDown() override
    {
        // The database goes first, while the hives still point into the folder. They are then
        // aimed at a subfolder that no test here creates, so later code does not pick up this
        // test's values.
        db.reset();
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), folder.Path("gone/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), folder.Path("gone/machine.reg").c_str());
    }
    // Declared first and so destroyed last, after the database that has its files in it.
    ScratchFolder folder;
    RecordingAlerts alerts;
    std::unique_ptr<IniDbase> db;
};

TEST_F(TagStoreBindingsTest, StyleFolderAndFunctionKeysFromTheSettings)
{
    IniTagSettings settings(*db);
    // StyleFolder must return the value stored under this pair of ids.
    ASSERT_TRUE(db->WriteString(726, 727, folder.Path("styles").c_str(), 2));
    EXPECT_EQ(settings.StyleFolder(), folder.Path("styles").c_str());
    ASSERT_TRUE(settings.WriteSectionValue(1039, "0x0004", "Section"));
    ASSERT_TRUE(settings.WriteSectionValue(1039, "0x0005", "Body Text"));
    std::vector<std::pair<TextString, TextString>> values;
    settings.SectionValues(1039, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, "0x0004");
    EXPECT_EQ(values[0].second, "Section");
    // An empty value removes the entry instead of storing an empty name.
    EXPECT_TRUE(settings.WriteSectionValue(1039, "0x0004", ""));
    // The vector still holds two entries here. A size of 1 afterwards shows that SectionValues
    // replaces the contents and does not append.
    settings.SectionValues(1039, values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "0x0005");
}

TEST_F(TagStoreBindingsTest, ADocumentLoadsItsScreenTagFile)
{
    std::filesystem::create_directories(folder.Path("styles"));
    folder.Write("styles/paper.cst", "[Body Text]\nFONT_SIZE=11\n");
    ASSERT_TRUE(db->WriteString(726, 727, folder.Path("styles").c_str(), 2));
    IniTagSettings settings(*db);
    settings.WriteSectionValue(1039, "0x0007", "Emphasis");
    KeyedStringTable appKeys;
    DocumentProperties properties;
    // The 9 is the length of "paper.cst" without a terminator. The slot holds a bare file name,
    // which is found in the style folder written above.
    properties.SetSlotData(26, "paper.cst", 9);
    DocumentStyleSlots slots(properties);
    TagPropertyStore store({&settings, &appKeys});
    // Loading the style file also carries the function key names from the settings into appKeys,
    // which the lookup of 0x0007 below depends on.
    ASSERT_TRUE(store.LoadStyleFile(slots, false));
    std::int32_t size = 0;
    EXPECT_TRUE(store.GetTagInt(store.FindTagByName("Body Text"), TagProp::kSize, size));
    EXPECT_EQ(size, 11);
    TextString name;
    EXPECT_TRUE(appKeys.Lookup("0x0007", name));
    EXPECT_EQ(name, "Emphasis");
}

}  // namespace
