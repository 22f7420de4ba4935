// RegistryStore: values in the two hives, deletion and enumeration.
#include "SettingsTestFixture.h"

using namespace settings_test;

namespace {

class RegistryStoreTest : public SettingsFixture {
protected:
    // Builds a key from texts instead of the numbered names. An instance of -1 means none, and a
    // null key leaves that part unset, so the result names a whole section.
    static IniKey Named(const char* section, const char* key, int keyInstance = -1)
    {
        IniKey k;
        k.SetPart(IniKey::kSection, section, -1);
        if (key) k.SetPart(IniKey::kKey, key, keyInstance);
        return k;
    }
    lwp::HKEY User() { return lwp::RegRootCurrentUser(); }
    lwp::HKEY Machine() { return lwp::RegRootLocalMachine(); }
};

TEST_F(RegistryStoreTest, ValuesRoundTripUnderTheirRegistryNames)
{
    const RegistryStore store{TextString(kBase)};
    IniKey key(kGeneral, kCount);
    // A null name changes the instance alone and keeps the name Count. The value is then stored
    // under that name plus the instance in four digits, "Count.0003".
    key.SetPart(IniKey::kKey, nullptr, 3);
    ASSERT_TRUE(store.RegistryWriteValues(key, "42", RegistryStore::kHiveUser));
    EXPECT_EQ(Get(User(), "General", "Count.0003"), "42");
    TextString out;
    ASSERT_TRUE(store.RegistryReadValue(key, out, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(out.str(), "42");

    // An empty text is a value too (its zero byte).
    ASSERT_TRUE(store.RegistryWriteValues(IniKey(kGeneral, kMode), "", RegistryStore::kHiveUser));
    // Filled beforehand, so that an empty result can only come from the read and not from a
    // variable that was empty all along.
    out = "stale";
    EXPECT_TRUE(store.RegistryReadValue(IniKey(kGeneral, kMode), out, RegistryStore::kHiveUser));
    EXPECT_EQ(out.str(), "");

    // No section or no key name: nothing is written.
    EXPECT_FALSE(store.RegistryWriteValues(IniKey(0, kCount), "1", RegistryStore::kHiveUser));
    EXPECT_FALSE(store.RegistryWriteValues(IniKey(kGeneral, 0), "1", RegistryStore::kHiveUser));
    EXPECT_FALSE(store.RegistryReadValue(IniKey(kGeneral, 0), out, RegistryStore::kHiveUser));
}

TEST_F(RegistryStoreTest, LongValuesAreKeptWholeOrRefused)
{
    const RegistryStore store{TextString(kBase)};
    const IniKey key(kGeneral, kName);
    const std::string longest(RegistryStore::kMaxValueLength, 'x');
    ASSERT_TRUE(store.RegistryWriteValues(key, longest.c_str(), RegistryStore::kHiveUser));
    TextString out;
    ASSERT_TRUE(store.RegistryReadValue(key, out, RegistryStore::kHiveUser));
    EXPECT_EQ(out.GetLength(), RegistryStore::kMaxValueLength);
    // One more character would not fit the 16-bit byte count: refused, and
    // the stored value stays as it was.
    EXPECT_FALSE(store.RegistryWriteValues(key, (longest + "y").c_str(), RegistryStore::kHiveUser));
    ASSERT_TRUE(store.RegistryReadValue(key, out, RegistryStore::kHiveUser));
    EXPECT_EQ(out.GetLength(), RegistryStore::kMaxValueLength);
}

TEST_F(RegistryStoreTest, TheFirstHiveWithTheSectionDecides)
{
    const RegistryStore store{TextString(kBase)};
    Put(Machine(), "General", "Count", "7");
    TextString out;
    ASSERT_TRUE(store.RegistryReadValue(IniKey(kGeneral, kCount), out, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(out.str(), "7");
    // Asking for the user's hive alone does not fall back on the machine's.
    EXPECT_FALSE(store.RegistryReadValue(IniKey(kGeneral, kCount), out, RegistryStore::kHiveUser));

    // The user's section without the value hides the machine's value.
    Put(User(), "General", "Other", "1");
    out = "stale";
    EXPECT_FALSE(store.RegistryReadValue(IniKey(kGeneral, kCount), out, RegistryStore::kHiveUserThenMachine));
    // A failed read leaves the caller's text as it was, so a default placed there beforehand
    // survives.
    EXPECT_EQ(out.str(), "stale");
    // With the order reversed the machine's section is met first, and it does hold the value.
    EXPECT_TRUE(store.RegistryReadValue(IniKey(kGeneral, kCount), out, RegistryStore::kHiveMachineThenUser));
}

TEST_F(RegistryStoreTest, AUsersFirstValueCopiesTheMachinesSection)
{
    const RegistryStore store{TextString(kBase)};
    Put(Machine(), "General", "Count", "7");
    Put(Machine(), "General", "Mode", "2");
    // The user has no General section yet, and this write creates one. Without the copied values
    // it would hide the machine's Count and Mode from reads that try the user first, because the
    // first hive with the section decides.
    ASSERT_TRUE(store.RegistryWriteValues(IniKey(kGeneral, kRatio), "9", RegistryStore::kHiveUser));
    EXPECT_EQ(Get(User(), "General", "Count"), "7");
    EXPECT_EQ(Get(User(), "General", "Mode"), "2");
    EXPECT_EQ(Get(User(), "General", "Ratio"), "9");
    // The copy goes one way: the new value does not reach the machine's hive.
    EXPECT_EQ(Get(Machine(), "General", "Ratio"), "<missing>");
}

TEST_F(RegistryStoreTest, DeletesValuesSectionsAndTheWholeStore)
{
    const RegistryStore store{TextString(kBase)};
    Put(User(), "General", "Count", "1");
    Put(User(), "General", "Mode", "2");
    ASSERT_TRUE(store.RegistryDeleteEntry(IniKey(kGeneral, kCount), RegistryStore::kHiveUser));
    EXPECT_EQ(Get(User(), "General", "Count"), "<missing>");
    EXPECT_EQ(Get(User(), "General", "Mode"), "2");
    // A value without a section cannot be located, so the call is refused.
    EXPECT_FALSE(store.RegistryDeleteEntry(IniKey(0, kCount), RegistryStore::kHiveUser));

    // A section key with a subkey cannot go: the next hive is tried.
    Put(User(), "Paths", "Path", "u");
    Put(User(), "Paths\\Sub", "x", "1");
    Put(Machine(), "Paths", "Path", "m");
    // The user's Paths stays because of its subkey Sub, value included, and the machine's Paths is
    // deleted in its place. The call reports success although the first hive kept its section.
    EXPECT_TRUE(store.RegistryDeleteEntry(IniKey(kPaths, 0), RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(Get(User(), "Paths", "Path"), "u");
    EXPECT_EQ(Get(Machine(), "Paths", "Path"), "<missing>");

    // Everything: every section that either hive knows goes from the user's
    // hive; the machine's stay.
    Put(Machine(), "Vars", "A", "1");
    Put(User(), "Vars", "A", "2");
    // A key with no parts set stands for the whole store.
    EXPECT_TRUE(store.RegistryDeleteEntry(IniKey(), RegistryStore::kHiveUser));
    EXPECT_EQ(Get(User(), "General", "Mode"), "<missing>");
    EXPECT_EQ(Get(User(), "Vars", "A"), "<missing>");
    EXPECT_EQ(Get(Machine(), "Vars", "A"), "1");
}

TEST_F(RegistryStoreTest, EnumerationWalksASectionItsInstancesAndStopsAtTheNext)
{
    const RegistryStore store{TextString(kBase)};
    Put(User(), "General", "A", "va");
    Put(User(), "General", "B.0001", "vb1");
    Put(User(), "General", "B.0002", "vb2");
    Put(User(), "General.0001", "C", "vc");
    Put(User(), "Other", "D", "vd");

    RegEnumHandle* handle = store.OpenEnumeration(Named("General", nullptr), RegistryStore::kHiveUserThenMachine);
    ASSERT_NE(handle, nullptr);
    // The result tells how far the entry is from the one before: 0 is another instance of the same
    // value name, 1 a new value name, 2 another instance of the section and 3 a different section.
    // The walk does not end with the section it was opened on, so a caller that wants only that
    // one must stop at 2 or 3.
    struct Step {
        int result;
        const char* section;
        int sectionInstance;
        const char* key;
        int keyInstance;
        const char* value;
    } steps[] = {
        {1, "General", -1, "A", -1, "va"}, {1, "General", -1, "B", 1, "vb1"}, {0, "General", -1, "B", 2, "vb2"},
        {2, "General", 1, "C", -1, "vc"},  {3, "Other", -1, "D", -1, "vd"},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(store.NextEntry(handle), s.result) << s.value;
        // A new key for each step, so no part of the previous entry can linger in it.
        IniKey key;
        store.EntryKey(handle, key);
        TextString section, name, value;
        key.SectionName(section);
        key.KeyName(name);
        EXPECT_EQ(section.str(), s.section);
        EXPECT_EQ(key.Instance(IniKey::kSection), s.sectionInstance);
        EXPECT_EQ(name.str(), s.key);
        EXPECT_EQ(key.Instance(IniKey::kKey), s.keyInstance);
        ASSERT_TRUE(store.EntryValue(handle, value));
        EXPECT_EQ(value.str(), s.value);
    }
    EXPECT_EQ(store.NextEntry(handle), RegistryStore::kEntryEnd);
    store.CloseEnumeration(handle);

    // Opened on a value, the first step reaches the value after it.
    handle = store.OpenEnumeration(Named("General", "B", 1), RegistryStore::kHiveUserThenMachine);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(store.NextEntry(handle), 0);
    TextString value;
    ASSERT_TRUE(store.EntryValue(handle, value));
    EXPECT_EQ(value.str(), "vb2");
    store.CloseEnumeration(handle);

    // A value or section that does not exist gives no handle at all, so there is nothing to close.
    EXPECT_EQ(store.OpenEnumeration(Named("General", "Z"), RegistryStore::kHiveUserThenMachine), nullptr);
    EXPECT_EQ(store.OpenEnumeration(Named("Nothing", nullptr), RegistryStore::kHiveUser), nullptr);
}

// Names the enumeration's buffers cannot hold end what they are listed
// in, as before the sections and their values were read at once: a value
// name of 48 characters ends its section, a section name of 49 the list.
TEST_F(RegistryStoreTest, EnumerationStopsAtNamesTooLongForItsBuffers)
{
    const RegistryStore store{TextString(kBase)};
    const std::string fits(47, 'a');
    Put(User(), "General", fits.c_str(), "fits");
    Put(User(), "General", (std::string(47, 'b') + "b").c_str(), "too long");
    Put(User(), "General", "c", "after the long one");
    Put(User(), "Hall", "h", "vh");
    // At 48 characters this is the longest section name that is still listed; the next one has 49
    // and ends the walk.
    Put(User(), std::string(48, 'I'), "i", "last that fits");
    Put(User(), std::string(49, 'J'), "j", "too long");
    Put(User(), std::string(49, 'J') + "K", "k", "after the long one");

    RegEnumHandle* handle = store.OpenEnumeration(Named("General", nullptr), RegistryStore::kHiveUserThenMachine);
    ASSERT_NE(handle, nullptr);
    std::vector<std::string> values;
    // General gives "fits" and is cut off at the name of 48 characters, so "c" is not reached. The
    // walk goes on with Hall and the section of 48, then ends for good at the one of 49.
    while (store.NextEntry(handle) < RegistryStore::kEntryEnd) {
        TextString value;
        if (store.EntryValue(handle, value)) values.push_back(value.str());
    }
    store.CloseEnumeration(handle);
    EXPECT_EQ(values, (std::vector<std::string>{"fits", "vh", "last that fits"}));
}

TEST_F(RegistryStoreTest, BadHandlesAreRefused)
{
    const RegistryStore store{TextString(kBase)};
    EXPECT_EQ(store.NextEntry(nullptr), RegistryStore::kEntryFailed);
    RegEnumHandle forged;
    // A handle is recognised by its mark, and this number is not the one that open handles carry.
    // The object lives on the stack, so closing it must not free it.
    forged.mark = 4321;
    EXPECT_EQ(store.NextEntry(&forged), RegistryStore::kEntryFailed);
    TextString value("kept");
    EXPECT_FALSE(store.EntryValue(&forged, value));
    EXPECT_EQ(value.str(), "kept");
    store.CloseEnumeration(&forged);  // refused: not freed, not touched
    EXPECT_EQ(forged.mark, 4321u);
}

TEST_F(RegistryStoreTest, TheProductPathComesFromTheRegistryTools)
{
    // An empty path makes the store work out its own; the other tests pass kBase to stay apart
    // from it.
    const RegistryStore store{TextString()};
    EXPECT_EQ(store.BasePath().str(), "Software\\Korvane Software\\Lumenwrite\\5.50");
}

}  // namespace
