// IniDbase: schema defaults and checks, fields, variables, instances,
// version changes and values that outlive the process that wrote them.
#include <sys/wait.h>

#include "FileUtil.h"
#include "SettingsTestFixture.h"
#include "platform/fs/FileSystem.h"
#include "settings/SettingsStartup.h"

using namespace settings_test;

namespace {

// Drives IniDbase through the fixture against a real user hive in a temporary folder. Values go in
// through the database's own writes, or straight into the hive with Put where a test needs a state
// the database would not produce. They are checked twice: through GetInt, GetString or ReadValue,
// and with Get on the hive, because a read through a schema may itself store defaults. Opening
// with a schema already fills in defaults, so tests that need a missing value delete it first.
// Tests that need unchecked values open with nullptr.
class SettingsDatabaseTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // This override hides the base SetUp, so it is called by hand; otherwise the fixture's own
        // preparation would not run.
        SettingsFixture::SetUp();
        schema_ = TestSchema();
    }
    lwp::HKEY User() { return lwp::RegRootCurrentUser(); }
    // A member because tests pass its address to Open, in one test for several databases in turn;
    // it outlives the databases they hold as locals.
    ByteBuffer schema_;
};

// GetInt answers true for each case here, even when the stored text is unusable; a bad value shows
// only as the schema default. With Count at default 5 and range 1 to 10, "7" gives 7 and "11"
// gives 5.
TEST_F(SettingsDatabaseTest, GetIntChecksTypesAndRanges)
{
    auto db = Open(&schema_);
    struct Case {
        // Cases that share a key overwrite each other's stored value, so each pass writes before
        // it reads.
        int key;
        const char* stored;
        int expected;
    } cases[] = {
        {kCount, "7", 7},     {kCount, "12a", 5},  // not a decimal number: the default
        {kCount, "-5", 5},  // a minus sign is not a digit
        {kCount, "11", 5},  // outside 1..10
        {kCount, "", 5},  // valid but empty: 0, outside the range
        {kRatio, "11", 11},  // minimum above maximum: no range
        {kMode, "4", 3},  // minimum equal to maximum: only that number
        {kUnknown, "42", 42},  // not in the schema: taken as it is
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db->WriteString(kGeneral, c.key, c.stored, RegistryStore::kHiveUser));
        // No case expects -1, so a GetInt that returned true without setting the number would be
        // noticed.
        int number = -1;
        EXPECT_TRUE(db->GetInt(kGeneral, c.key, number, RegistryStore::kHiveUserThenMachine)) << c.stored;
        EXPECT_EQ(number, c.expected) << c.stored;
    }
    // Unknown and missing: 0, and still true.
    int number = -1;
    EXPECT_TRUE(db->GetInt(kGeneral, 108, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 0);
    int minimum = 0, maximum = 0;
    // The range comes back just as the schema holds it, with 10 as minimum and 1 as maximum. A
    // caller has to compare the two before using them as bounds.
    ASSERT_TRUE(db->GetIntRange(kGeneral, kRatio, minimum, maximum));
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 1);
    // Folder's default is text, so there is no number range to report, and the result is false.
    EXPECT_FALSE(db->GetIntRange(kGeneral, kFolder, minimum, maximum));
}

// Unlike GetInt, GetString can fail for a key of the schema: false means that neither a valid
// value nor a default was there. The text may have changed even so, as the first case shows, so
// callers must look at the result before using it.
TEST_F(SettingsDatabaseTest, GetStringGivesDefaultsForInvalidAndMissingValues)
{
    auto db = Open(&schema_);
    TextString text;
    // Invalid for its type without a default: kept, and false.
    ASSERT_TRUE(db->WriteString(kGeneral, kName, "abc", RegistryStore::kHiveUser));
    // Name has no usable default, so the rejected text "abc" is still handed over along with the
    // false.
    EXPECT_FALSE(db->GetString(kGeneral, kName, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "abc");
    // Invalid with a default.
    ASSERT_TRUE(db->WriteString(kGeneral, kCount, "x", RegistryStore::kHiveUser));
    EXPECT_TRUE(db->GetString(kGeneral, kCount, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "5");
    // Missing and known: the default, and the check writes it into the store.
    ASSERT_TRUE(db->DeleteKey(IniKey(kGeneral, kFolder)));
    EXPECT_TRUE(db->GetString(kGeneral, kFolder, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "Default Folder");
    // A read can therefore change the hive: the value deleted above is stored again, in the user
    // hive.
    EXPECT_EQ(Get(User(), "General", "Folder"), "Default Folder");
    // Missing and unknown: false, the text untouched.
    text = "kept";
    EXPECT_FALSE(db->GetString(kGeneral, kUnknown, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "kept");
}

// Open gets no schema, so the three bad or odd values can be stored before any check runs; the two
// schema calls are then made by hand.
TEST_F(SettingsDatabaseTest, TheCheckWritesDefaultsAndCountsMissingInstallationKeys)
{
    auto db = Open(nullptr);  // nothing checked yet
    ASSERT_TRUE(db->WriteString(kGeneral, kCount, "50", RegistryStore::kHiveUser));
    ASSERT_TRUE(db->WriteString(kGeneral, kMode, "4", RegistryStore::kHiveUser));
    ASSERT_TRUE(db->WriteString(kGeneral, kName, "1x", RegistryStore::kHiveUser));
    // ApplySchemaDefaults takes no schema of its own and works on the one indexed here, so this
    // call has to come first.
    db->IndexSchema(schema_);
    // Starting at -1 shows that the count is set and not added to: adding 2 would leave 1.
    int missing = -1;
    db->ApplySchemaDefaults(missing);
    // Ratio was missing as well and gets its 7 below, yet it is not counted, as it is no
    // installation key. Mode is one, but it has a stored value here.
    EXPECT_EQ(missing, 2);  // Folder and Paths\Path.0003
    // 50 lies outside 1 to 10, so the check replaces the stored text itself, not just the answer
    // given to a reader.
    EXPECT_EQ(Get(User(), "General", "Count"), "5");
    EXPECT_EQ(Get(User(), "General", "Ratio"), "7");
    // GetInt differs from the check here: for the same stored 4 it answers 3, because it takes
    // equal bounds as the one number allowed.
    EXPECT_EQ(Get(User(), "General", "Mode"), "4");  // stands: no range to check
    EXPECT_EQ(Get(User(), "General", "Name"), "");  // invalid: the empty default
    EXPECT_EQ(Get(User(), "General", "Legacy"), "<missing>");  // kind 3: no default
    // An installation key with no default text is still created, empty, so it reads as "" and not
    // as missing.
    EXPECT_EQ(Get(User(), "Paths", "Path.0003"), "");
}

// Count serves as the probe. It is deleted, then a different key, Legacy, is read; Count can only
// come back if that read ran the whole check. Legacy has no default to store, so it is still
// missing after the first check and the next read runs it again.
TEST_F(SettingsDatabaseTest, AKeyWithoutADefaultRunsTheCheckOnEveryRead)
{
    auto db = Open(&schema_);
    int number = 0;
    ASSERT_TRUE(db->DeleteKey(IniKey(kGeneral, kCount)));
    EXPECT_TRUE(db->GetInt(kGeneral, kLegacy, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 9);
    EXPECT_EQ(Get(User(), "General", "Count"), "5");  // restored by the check
    // The second round rules out a check that runs just once for an open database.
    ASSERT_TRUE(db->DeleteKey(IniKey(kGeneral, kCount)));
    EXPECT_TRUE(db->GetInt(kGeneral, kLegacy, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(Get(User(), "General", "Count"), "5");
}

// IndexSchema, FindSchemaKey, ApplySchemaDefaults and GetIntRange have to agree on which records
// count when a schema repeats a section, ends early or holds an unexpected kind.
TEST_F(SettingsDatabaseTest, SchemaLookupsSurviveOddSchemas)
{
    // Two records for one section: the later one is found.
    ByteBuffer twice = Words(
        {2, kGeneral, 0, 0, 9999, 4, kCount, 0, 1, 9999, 5, 1, 10, 2, kGeneral, 0, 0, 9999, 4, kCount, 0, 1, 9999, 8, 1, 10, 0});
    auto db = Open(&twice);
    int type = 0;
    auto record = db->FindSchemaKey(kGeneral, kCount, type);
    ASSERT_TRUE(record.has_value());
    // The two Count records differ in one word, 5 in the first and 8 in the second, so 8 proves
    // that the later one was used.
    EXPECT_EQ(record->defaultWord, 8);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(db->FindSchemaKey(kGeneral, 0, type).has_value());
    // Key ids are looked up within their section: Count exists under General, and this schema has
    // no Paths section.
    EXPECT_FALSE(db->FindSchemaKey(kPaths, kCount, type).has_value());

    // Cut off in the middle of a record, or holding a kind that a schema
    // cannot hold: the walk stops there instead of reading past the data.
    struct Case {
        ByteBuffer words;
        // Whether Count must be found. In the second case a complete Count record follows the one
        // of kind 7, but the walk has already stopped there, so Count stays unknown.
        bool countKnown;
    } cases[] = {
        {Words({2, kGeneral, 0, 0, 9999, 4, kCount, 0}), false},
        {Words({2, kGeneral, 0, 0, 9999, 7, kMode, 0, 1, 9999, 5, 4, kCount, 0, 1, 9999, 5, 1, 10}), false},
        {Words({2, kGeneral, 0, 0, 9999, 4, kCount, 0, 1, 9999, 5, 1, 10}), true},  // no end record
        {Words({2, kGeneral}), false},
        {ByteBuffer(), false},
    };
    for (Case& c : cases) {
        // Indexing again replaces the earlier index. Count was known from the schema given to Open
        // and must be gone after the first case; it is known in the third and gone again in the
        // fourth.
        db->IndexSchema(c.words);
        EXPECT_EQ(db->FindSchemaKey(kGeneral, kCount, type).has_value(), c.countKnown);
        int missing = 0;
        // The count is not looked at; the call is here so that the defaults pass also walks the
        // damaged data.
        db->ApplySchemaDefaults(missing);
        int minimum = 0, maximum = 0;
        EXPECT_EQ(db->GetIntRange(kGeneral, kCount, minimum, maximum), c.countKnown);
    }
}

// With no schema there is no default to fall back on, so a missing value gives false and leaves
// the caller's variable as it was. With a schema, GetInt answers true and 0 even for a missing key
// the schema does not know.
TEST_F(SettingsDatabaseTest, WithoutASchemaValuesAreTakenAsStored)
{
    auto db = Open(nullptr);
    TextString text("kept");
    int number = -1;
    EXPECT_FALSE(db->GetString(kGeneral, kCount, text, RegistryStore::kHiveUser));
    EXPECT_FALSE(db->GetInt(kGeneral, kCount, number, RegistryStore::kHiveUser));
    EXPECT_EQ(text.str(), "kept");
    EXPECT_EQ(number, -1);
    // 99 would be refused under the test schema, whose range for Count is 1 to 10.
    ASSERT_TRUE(db->WriteInt(kGeneral, kCount, 99, RegistryStore::kHiveUser));
    EXPECT_TRUE(db->GetInt(kGeneral, kCount, number, RegistryStore::kHiveUser));
    EXPECT_EQ(number, 99);
}

TEST_F(SettingsDatabaseTest, FieldsOfAStoredListAreReadAndWrittenInPlace)
{
    auto db = Open(nullptr);
    ASSERT_TRUE(db->WriteString(kGeneral, kName, "a,b", RegistryStore::kHiveUser));
    IniKey field(kGeneral, kName);
    // For the field part the number is a position in the comma list, counted from 1.
    field.SetPart(IniKey::kField, nullptr, 4);
    ASSERT_TRUE(db->WriteKey(field, "x", RegistryStore::kHiveUser));
    // Two fields were there, so writing the fourth adds an empty third between them: "a,b" becomes
    // "a,b,,x".
    EXPECT_EQ(Get(User(), "General", "Name"), "a,b,,x");
    field.SetPart(IniKey::kField, nullptr, 3);
    TextString text("stale");
    // An empty field of a stored value is a successful read, and it clears the old text.
    EXPECT_TRUE(db->ReadValue(field, text, RegistryStore::kHiveUser));
    EXPECT_EQ(text.str(), "");
    field.SetPart(IniKey::kField, nullptr, 2);
    ASSERT_TRUE(db->WriteKey(field, "y", RegistryStore::kHiveUser));
    EXPECT_EQ(Get(User(), "General", "Name"), "a,y,,x");
    // A field of a missing value starts an empty list.
    IniKey fresh(kGeneral, kRatio);
    fresh.SetPart(IniKey::kField, nullptr, 2);
    ASSERT_TRUE(db->WriteKey(fresh, "z", RegistryStore::kHiveUser));
    // Field 2 of nothing needs an empty field 1 before it, hence the leading comma.
    EXPECT_EQ(Get(User(), "General", "Ratio"), ",z");
}

TEST_F(SettingsDatabaseTest, VariablesAreReplacedFromTheirSection)
{
    auto db = Open(nullptr);
    Put(User(), "Vars", "INS_ROOT", "/opt/lw");
    // This value contains its own marker. Scanning the replacement again would find the marker
    // each time and never finish.
    Put(User(), "Vars", "INS_SELF", "<%INS_SELF%>");
    struct Case {
        const char* text;
        const char* expected;
        // The result tells whether a closed marker was taken out, not whether a value was found:
        // the unknown INS_GONE becomes nothing and still counts, while an opening without its
        // closing percent sign stays and does not.
        bool replaced;
    } cases[] = {
        {"%INS_ROOT%/bin:%INS_ROOT%", "/opt/lw/bin:/opt/lw", true},
        {"a%INS_GONE%b", "ab", true},
        {"x%INS_OPEN", "x%INS_OPEN", false},
        {"%INS_ROOT% and %INS_OPEN", "/opt/lw and %INS_OPEN", true},
        {"no variables", "no variables", false},
        {"%INS_SELF%", "<%INS_SELF%>", true},  // a value holding the marker is not expanded again
    };
    for (const Case& c : cases) {
        TextString text(c.text);
        EXPECT_EQ(db->ExpandVariables(text, kVars, "%INS_"), c.replaced) << c.text;
        EXPECT_EQ(text.str(), c.expected);
    }
}

// An InstanceSet is a snapshot of which numbered values existed when it was collected.
// NextInstance looks in the store again as it goes, so values deleted during the walk do no harm.
TEST_F(SettingsDatabaseTest, InstancesAreCollectedWalkedAndDeleted)
{
    auto db = Open(nullptr);
    for (const char* name : {"Path.0002", "Path.0005", "Path.0040", "Other.0001"}) Put(User(), "Paths", name, name);
    Put(User(), "Paths", "Path", "no instance");
    const IniKey section(kPaths, 0);
    const IniKey key(kPaths, kPath);
    std::unique_ptr<InstanceSet> set = db->CollectInstances(section, key);
    ASSERT_NE(set, nullptr);
    IniKey current;
    // A new set already stands on its lowest instance, so it is read before the first
    // NextInstance; calling that first would skip Path.0002.
    db->InstanceKey(*set, current);
    EXPECT_EQ(current.Instance(IniKey::kKey), 2);
    TextString value;
    ASSERT_TRUE(db->ReadInstance(*set, value));
    EXPECT_EQ(value.str(), "Path.0002");

    // A value that went away is passed over and forgotten.
    IniKey five = key;
    five.SetPart(IniKey::kKey, nullptr, 5);
    // Deleted behind the set's back: the bit for 5 is still set at this point.
    ASSERT_TRUE(db->DeleteKey(five));
    EXPECT_EQ(db->NextInstance(*set), IniDbase::kInstanceFound);
    EXPECT_EQ(set->key.Instance(IniKey::kKey), 40);
    EXPECT_FALSE(set->Test(5));
    EXPECT_EQ(db->NextInstance(*set), IniDbase::kNoMoreInstances);
    // Takes the pointer by reference and leaves it null, so the set cannot be used afterwards.
    db->FreeInstances(set);
    EXPECT_EQ(set, nullptr);

    EXPECT_TRUE(db->DeleteInstances(section, key));
    EXPECT_EQ(Get(User(), "Paths", "Path.0002"), "<missing>");
    EXPECT_EQ(Get(User(), "Paths", "Path.0040"), "<missing>");
    EXPECT_EQ(Get(User(), "Paths", "Other.0001"), "Other.0001");
    EXPECT_EQ(Get(User(), "Paths", "Path"), "no instance");
    // No instances gives a null pointer, not an empty set, so callers must test for it before
    // walking.
    EXPECT_EQ(db->CollectInstances(section, key), nullptr);
    EXPECT_EQ(db->CollectInstances(IniKey(kVars, 0), key), nullptr);
}

// The bits lie in 32-bit words. Bit 40 is in word 1, so two words do; bit 9999 is in word 312,
// which needs 313 words, rounded up to 512.
TEST(SettingsInstanceSetTest, BitsGrowByPowersOfTwo)
{
    InstanceSet set;
    set.Set(0);
    EXPECT_EQ(set.words.size(), 1u);
    set.Set(40);
    EXPECT_EQ(set.words.size(), 2u);
    set.Set(9999);
    EXPECT_EQ(set.words.size(), 512u);
    EXPECT_TRUE(set.Test(9999));
    EXPECT_TRUE(set.Test(40));
    EXPECT_FALSE(set.Test(41));
    // -1 is the number for "no instance", and asking for it must simply give false.
    EXPECT_FALSE(set.Test(-1));
    set.Reset(40);
    EXPECT_FALSE(set.Test(40));
}

TEST_F(SettingsDatabaseTest, ANewVersionStartsFromFreshSettings)
{
    const FileSpec backup = UserRegistryBackupFile();
    // rfind with position 0 matches only at the start, so this says that the backup path begins
    // with the test folder. The file made and removed below is then the test's own.
    EXPECT_EQ(backup.GetText().str().rfind(FileSpec(TextString(dir_.c_str())).GetText().str(), 0), 0u);
    {
        auto db = Open(&schema_, "1.0");
        EXPECT_EQ(Get(User(), "Program", "Version"), "1.0");
        EXPECT_EQ(Get(User(), "General", "Count"), "5");  // first run: defaults
        ASSERT_TRUE(db->WriteInt(kGeneral, kCount, 8, RegistryStore::kHiveUser));
        ASSERT_TRUE(db->WriteString(kVars, kNote, "x", RegistryStore::kHiveUser));
    }
    // The hive is changed between two blocks, after the first database is closed and before the
    // next one compares versions.
    Put(User(), "Program", "Version", " 1.0 ");  // spaces do not make a new version
    {
        auto db = Open(&schema_, "1.0");
        EXPECT_EQ(Get(User(), "General", "Count"), "8");
    }
    std::filesystem::create_directories(dir_ + "/lumenwrite");
    std::ofstream(*lwp::ToNativePath(backup.GetText().str())) << "REGEDIT4\n";
    // Without this the last check would pass even if the backup had never been made.
    ASSERT_TRUE(FileExists(backup));
    {
        auto db = Open(&schema_, "2.0");
        EXPECT_EQ(Get(User(), "Program", "Version"), "2.0");
        EXPECT_EQ(Get(User(), "General", "Count"), "5");
        // Note gets no default back, so its absence shows that the old settings were cleared, not
        // just overwritten with defaults.
        EXPECT_EQ(Get(User(), "Vars", "Note"), "<missing>");
    }
    EXPECT_FALSE(FileExists(backup));
}

TEST_F(SettingsDatabaseTest, AValueWrittenByOneRunIsReadByTheNext)
{
    {
        auto db = Open(&schema_);
        // 9 is inside 1 to 10 and is not the default 5, so the later read cannot pass by falling
        // back.
        ASSERT_TRUE(db->WriteInt(kGeneral, kCount, 9, RegistryStore::kHiveUser));
        ASSERT_TRUE(db->WriteString(kGeneral, kFolder, "/home/docs", RegistryStore::kHiveUser));
    }
    // Forget the in-memory hives, as a new process would start.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), PathOf("user.reg").c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), PathOf("machine.reg").c_str());
    auto db = Open(&schema_);
    int number = 0;
    EXPECT_TRUE(db->GetInt(kGeneral, kCount, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 9);
    TextString text;
    EXPECT_TRUE(db->GetString(kGeneral, kFolder, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "/home/docs");
}

TEST_F(SettingsDatabaseTest, AValueWrittenByAnotherProcessIsRead)
{
    auto db = Open(&schema_);
    int number = 0;
    // Reading before the fork makes the parent hold the old state, so the last reads show that it
    // notices a change made since.
    ASSERT_TRUE(db->GetInt(kGeneral, kCount, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 5);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto other = Open(&schema_);
        const bool ok = other->WriteInt(kGeneral, kCount, 4, RegistryStore::kHiveUser) &&
                        other->WriteString(kVars, kNote, "from child", RegistryStore::kHiveUser);
        // _exit runs no destructors, so the child's database is closed by hand first.
        other.reset();
        // _exit, not exit or return: the child must not go on with the remaining tests, nor run
        // exit handlers and flush buffers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting makes sure that the child's writes are finished before the parent reads again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit status means something only after a normal exit, so a child killed by a signal is
    // caught here first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(db->GetInt(kGeneral, kCount, number, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(number, 4);
    TextString text;
    EXPECT_TRUE(db->GetString(kVars, kNote, text, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(text.str(), "from child");
}

}  // namespace
