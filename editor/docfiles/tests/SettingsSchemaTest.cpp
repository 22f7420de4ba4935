// The editor's own settings schema from the resource bundle, the start-up
// of the database as the application does it, and registry files.
#include "SettingsTestFixture.h"
#include "settings/ColourNames.h"
#include "settings/SettingsStartup.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ResIdTable.h"

using namespace settings_test;

namespace {

// Swaps the base fixture's small test module for the program's own bundle and keeps the schema
// read from it, which the tests hand to CreateSettingsDatabase. The inherited TearDown clears the
// resource handle before bundle_ is destroyed, so no TearDown is needed here.
class SettingsSchemaTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // Must come first: the base SetUp installs its own small module as the resource handle,
        // and run later it would put that module back over the bundle.
        SettingsFixture::SetUp();
        bundle_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(bundle_, nullptr) << "the resources target builds the bundle";
        SetAppResourceHandle(bundle_.get());
        ASSERT_TRUE(LoadSettingsSchema(schema_));
    }
    std::unique_ptr<lwp::ResModule> bundle_;
    ByteBuffer schema_;
};

TEST_F(SettingsSchemaTest, TheEditorsSettingsHaveTheirDefaultsAndRanges)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    struct Case {
        int section, key, expected, minimum, maximum;
    } cases[] = {
        {629, 631, 0, 0, 100},  {629, 632, 1, 0, 1},     {629, 635, 10, 1, 99},   {629, 636, 10, 5, 30},
        {629, 637, 30, 1, 600}, {629, 638, 15, 1, 3600}, {706, 711, 10, 1, 1000}, {706, 713, 100, 30, 1000},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a read that leaves number alone fails the comparison even where
        // the default is 0, as for key 631.
        int number = -1, minimum = 0, maximum = 0;
        EXPECT_TRUE(db->GetInt(c.section, c.key, number, RegistryStore::kHiveUserThenMachine));
        EXPECT_EQ(number, c.expected) << c.section << "," << c.key;
        ASSERT_TRUE(db->GetIntRange(c.section, c.key, minimum, maximum));
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
    TextString text;
    EXPECT_TRUE(db->GetString(kLanguageSection, kLanguageKey, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "ENU");
    EXPECT_TRUE(db->GetString(924, 925, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "");
    // Kept under the product's path, in the user's hive.
    IniKey key(629, 636);
    TextString path;
    ASSERT_TRUE(db->Store().KeyPath(key, path, false));
    EXPECT_EQ(path.str(), "Software\\Korvane Software\\Lumenwrite\\5.50\\Files\\PageCacheLimit");
    // The first start also writes the installation file, with CRLF line ends and a blank line
    // before each section. The whole content is compared, so a change to an installation key or
    // its default in the schema has to be made here too.
    EXPECT_EQ(ReadFile("lumenwrite.ins"), "\r\n[Files]\r\nFragmentFolder=\r\n\r\n[Spelling]\r\nSpellingFolder=\r\n"
                                          "\r\n[UserInterfaceLanguage]\r\nUILanguageID=ENU\r\n"
                                          "\r\n[Folders]\r\nFontMetricsFile=lwfontmt.dat\r\nCharacterMapFile=lwcharmp.dat\r\n"
                                          "CoverageFile=lwcover.dat\r\n");
}

// The writers' change count the registry keeps in the user hive's lock
// file: one per write of the settings file.
std::uint64_t SettingsFileWrites(const std::string& folder)
{
    std::uint64_t count = 0;
    if (FILE* f = std::fopen((folder + "/user.reg.lock").c_str(), "rb")) {
        if (std::fread(&count, sizeof count, 1, f) != 1) count = 0;
        std::fclose(f);
    }
    return count;
}

// A first start sets every default of the schema, and a reset sets them
// again: each writes the settings file once, not once per value.
TEST_F(SettingsSchemaTest, AFirstStartAndAResetWriteTheSettingsFileOnce)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    EXPECT_EQ(SettingsFileWrites(dir_), 1u);
    int number = -1;
    // Reads the user hive alone, so the 10 must have been stored there by the start and cannot
    // come from the machine hive.
    EXPECT_TRUE(db->GetInt(629, 635, number, RegistryStore::kHiveUser));
    EXPECT_EQ(number, 10);
    db->ResetAll();
    EXPECT_EQ(SettingsFileWrites(dir_), 2u);
    EXPECT_TRUE(db->GetInt(629, 635, number, RegistryStore::kHiveUser));
    EXPECT_EQ(number, 10);
}

TEST_F(SettingsSchemaTest, TheSecondStartImportsTheLanguageFile)
{
    // The first database is destroyed at the end of this statement; it is made for what it leaves
    // behind in the folder, which makes the next start a second one.
    CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    // The file name is the program's name, the language code ENU and ".ins". It is written after
    // the first start, so the value found below can only come in with the second.
    WriteFile("lumenwriteENU.ins", "[Files]\nFragmentFolder=/usr/share/fragments\n");
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    TextString text;
    EXPECT_TRUE(db->GetString(629, 630, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "/usr/share/fragments");
}

TEST_F(SettingsSchemaTest, RegistryFilesSaveAndLoadTheSettings)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    // 20 and the later 25 lie inside the key's range of 5 to 30 and differ from its default 10, so
    // the value read at the end tells its source: 20 is the file, 25 the later write, 10 the
    // default.
    ASSERT_TRUE(db->WriteInt(629, 636, 20, RegistryStore::kHiveUser));
    ASSERT_EQ(db->SaveRegistryFile(nullptr, true), 0);  // the user's backup file
    const FileSpec backup = UserRegistryBackupFile();
    EXPECT_EQ(db->CheckRegistryFile(nullptr), 0);
    ASSERT_TRUE(db->WriteInt(629, 636, 25, RegistryStore::kHiveUser));
    ASSERT_EQ(db->LoadRegistryFile(nullptr, true), 0);
    int number = 0;
    EXPECT_TRUE(db->GetInt(629, 636, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 20);
    EXPECT_TRUE(db->DeleteRegistryFile(nullptr));
    EXPECT_NE(db->CheckRegistryFile(nullptr), 0);
    TextString text;
    db->RegistryErrorText(text, 99);
    EXPECT_EQ(text.str(), "Unknown error");
    (void)backup;
}


// The colour names and the plot settings are found under names of their
// own: every key the plot model and the colour table read has one.
TEST_F(SettingsSchemaTest, ColourNamesAndPlotSettingsHaveTheirNames)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    const std::string base = "Software\\Korvane Software\\Lumenwrite\\5.50\\";
    struct Case {
        int section, key;
        const char* path;
    } cases[] = {
        {951, 952, "ColourNames\\Colour"},
        {1180, 1182, "PlotSettings\\ComputePlot2DSettings"},
        {1180, 1242, "PlotSettings\\LightingScheme"},
    };
    for (const Case& c : cases) {
        TextString path;
        ASSERT_TRUE(db->Store().KeyPath(IniKey(c.section, c.key), path, false));
        EXPECT_EQ(path.str(), base + c.path);
    }
    // insert reports false for a path already in the set, so two keys sharing a name, and with it
    // one stored value, are caught.
    std::set<std::string> paths;
    for (int key = 1181; key <= 1242; ++key) {
        // Leaves out 1185 and 1239 to 1241; 1242 is still checked, so 58 of the 62 numbers are
        // tested.
        if (key == 1185 || (key > 1238 && key < 1242)) continue;
        TextString path;
        ASSERT_TRUE(db->Store().KeyPath(IniKey(1180, key), path, false)) << key;
        EXPECT_TRUE(paths.insert(path.str()).second) << key << " " << path.str();
        EXPECT_NE(path.str(), base + "PlotSettings\\") << key;
    }
    // Written and read back under those names.
    ASSERT_TRUE(db->WriteString(1180, 1184, "0,1,0,300", RegistryStore::kHiveUser));
    TextString text;
    EXPECT_TRUE(db->GetString(1180, 1184, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "0,1,0,300");
}

// The order rules of saving are ColourNamesTest's; here the program's own
// settings names: a table saved under them loads back.
TEST_F(SettingsSchemaTest, ColourNamesSavedUnderTheProgramsNamesLoadBack)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    // GetColourNameTable returns a reference to one shared table, so this assignment sets what
    // SaveColourNames writes. The second colour has its top byte set, so that byte must survive
    // the trip as well.
    GetColourNameTable() = {{0x808000, "Teal"}, {0x281E140A, "Glass"}};
    SaveColourNames(*db);
    const ColourNameTable saved = GetColourNameTable();
    // Emptied so that the comparison can succeed only if LoadColourNames fills the table again
    // from the store.
    GetColourNameTable().clear();
    LoadColourNames(*db);
    EXPECT_EQ(GetColourNameTable(), saved);
    // The table outlives the test, so it is left empty for the tests after it.
    GetColourNameTable().clear();
}

}  // namespace

// A fresh store answers every plot setting the plot model reads: the groups'
// fields are names of their value-name tables, ranges are "lower,upper,points"
// and animations "start,end,frames per second".
TEST_F(SettingsSchemaTest, AFreshStoreAnswersThePlotSettings)
{
    auto db = CreateSettingsDatabase(Spec("lumenwrite"), FileSpec(), &schema_, "5.50");
    auto fields = [&](int key) {
        TextString text;
        EXPECT_TRUE(db->GetString(1180, key, text, RegistryStore::kHiveUserThenMachine)) << key;
        // Starts with one field, so n commas give n + 1 fields: "0,1,0,300" gives four, and an
        // empty text gives one empty field.
        std::vector<std::string> out(1);
        for (char c : text.str())
            if (c == ',') out.emplace_back();
            else out.back().push_back(c);
        return out;
    };
    auto named = [](unsigned table, const std::string& name) {
        // Looks at values 0 to 15 of a table; a name stored under a higher value would not be
        // found.
        for (unsigned value = 0; value < 16; ++value) {
            TextString text;
            if (LoadRcDataText(table, value, text) && text.str() == name) return true;
        }
        return false;
    };
    struct Group {
        int key;
        std::size_t count;
        // Fields not listed are covered by the count alone, such as field 7 of group 1182 and
        // field 2 of group 1236.
        std::vector<std::pair<std::size_t, unsigned>> names;  // field (1-based), table
    };
    const Group groups[] = {
        {1182, 7, {{1, 10020}, {2, 10032}, {3, 10034}, {4, 10036}, {5, 10050}, {6, 10022}}},
        {1183, 7, {{1, 10032}, {2, 10034}, {3, 10036}, {4, 10030}, {5, 10024}, {6, 10026}, {7, 10028}}},
        {1236, 7, {{1, 10038}, {3, 10040}, {4, 10050}, {5, 10050}, {6, 10042}, {7, 10042}}},
        {1237, 3, {{1, 10050}, {2, 10050}, {3, 10042}}},
        {1238, 4, {{1, 10050}, {2, 10050}}},
        {1184, 4, {}},
    };
    for (const Group& g : groups) {
        const std::vector<std::string> f = fields(g.key);
        // Stops before the indexing below, which would run past the end if a group had too few
        // fields.
        ASSERT_EQ(f.size(), g.count) << g.key;
        for (const auto& [field, table] : g.names)
            EXPECT_TRUE(named(table, f[field - 1])) << g.key << " field " << field << " " << f[field - 1];
    }
    EXPECT_EQ(fields(1184)[3], "300");
    for (int key = 1186; key <= 1222; ++key) {
        const std::vector<std::string> f = fields(key);
        ASSERT_EQ(f.size(), 3u) << key;
        // stod and stoi throw on text that does not start with a number, which fails the test as
        // well.
        EXPECT_LT(std::stod(f[0]), std::stod(f[1])) << key;
        EXPECT_GT(std::stoi(f[2]), 0) << key;
    }
    for (int key = 1223; key <= 1235; ++key) EXPECT_EQ(fields(key), (std::vector<std::string>{"0", "10", "5"})) << key;
}
