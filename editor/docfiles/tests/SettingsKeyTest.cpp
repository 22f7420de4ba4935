// IniKey names, suffixes and comparison; comma lists; entry paths.
#include "SettingsTestFixture.h"

using namespace settings_test;

namespace {

// Covers the naming rules beneath the settings store: how an IniKey turns into text and registry
// paths and back, how two keys compare, and how comma lists are split. A part of a key is an id,
// resolved through the string resources, or a name of its own, plus an optional instance. The
// fixture supplies those resources, so the key tests need it, while the list test runs on static
// functions alone. MakeKey builds the keys that the cases compare and format.
class SettingsKeyTest : public SettingsFixture {};

// A null name leaves the id to supply the text, and -1 means no instance or field, so 0 is a real
// instance.
IniKey MakeKey(int section, const char* sectionName, int sectionInstance, int key, const char* keyName, int keyInstance, int field = -1)
{
    IniKey k(section, key);
    k.SetPart(IniKey::kSection, sectionName, sectionInstance);
    k.SetPart(IniKey::kKey, keyName, keyInstance);
    k.SetPart(IniKey::kField, nullptr, field);
    return k;
}

// Instances are padded to four digits but not cut: 3 gives ".0003" and 12345 gives ".12345". A
// name of its own wins over the id, and a key part without text drops the colon too.
TEST_F(SettingsKeyTest, FormatWritesNamesWithInstanceSuffixes)
{
    struct Case {
        IniKey key;
        bool withSection;
        const char* expected;
    } cases[] = {
        {MakeKey(kGeneral, nullptr, -1, kCount, nullptr, -1), true, "General:Count"},
        {MakeKey(kGeneral, nullptr, 2, kCount, nullptr, 3), true, "General.0002:Count.0003"},
        {MakeKey(kGeneral, nullptr, -1, kCount, nullptr, 12345), false, "Count.12345"},
        {MakeKey(kGeneral, "Own", -1, 0, nullptr, -1), true, "Own"},
        {MakeKey(kGeneral, nullptr, -1, kCount, "Named", 0), true, "General:Named.0000"},
        {MakeKey(0, nullptr, -1, 999, nullptr, -1), true, ""},  // no string 999
    };
    for (const Case& c : cases) {
        // The ">" shows that Format appends to the text and does not replace it.
        TextString out(">");
        c.key.Format(out, c.withSection);
        EXPECT_EQ(out.str(), std::string(">") + c.expected);
    }
}

// The result is a sum of one flag for each part that differs. The last case differs in section,
// section instance, key, key instance and field, which adds up to 31. An id equals its resource
// text, and names are compared with case.
TEST_F(SettingsKeyTest, CompareReportsEachDifferingPart)
{
    const IniKey base = MakeKey(kGeneral, nullptr, 1, kCount, nullptr, 2, 3);
    struct Case {
        IniKey other;
        int expected;
    } cases[] = {
        {MakeKey(kGeneral, nullptr, 1, kCount, nullptr, 2, 3), 0},
        {MakeKey(0, "General", 1, 0, "Count", 2, 3), 0},  // ids against their names
        {MakeKey(0, "general", 1, kCount, nullptr, 2, 3), IniKey::kDiffersSection},
        {MakeKey(kPaths, nullptr, 1, kCount, nullptr, 2, 3), IniKey::kDiffersSection},
        {MakeKey(kGeneral, nullptr, -1, kCount, nullptr, 2, 3), IniKey::kDiffersSectionInstance},
        {MakeKey(kGeneral, nullptr, 1, kMode, nullptr, 2, 3), IniKey::kDiffersKey},
        {MakeKey(kGeneral, nullptr, 1, 0, nullptr, 2, 3), IniKey::kDiffersKey},
        {MakeKey(kGeneral, nullptr, 1, kCount, nullptr, 5, 3), IniKey::kDiffersKeyInstance},
        {MakeKey(kGeneral, nullptr, 1, kCount, nullptr, 2, -1), IniKey::kDiffersField},
        {MakeKey(kPaths, nullptr, 0, kPath, nullptr, 0, 0), 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.Compare(c.other), c.expected);
        // Run the other way round as well, since a name may stand on either side of an id.
        EXPECT_EQ(c.other.Compare(base), c.expected);
    }
}

TEST_F(SettingsKeyTest, CopiesAndClearOwnTheirNames)
{
    IniKey source = MakeKey(kGeneral, "Own", 4, kCount, "Key", 5, 6);
    IniKey copy(source);
    // Clearing the source after the copy would damage the copy if the two shared their names.
    source.Clear();
    EXPECT_FALSE(source.HasSection());
    EXPECT_FALSE(source.HasKey());
    EXPECT_EQ(source.Instance(IniKey::kSection), -1);
    EXPECT_EQ(source.FieldIndex(), -1);
    TextString text;
    copy.Format(text, true);
    // The field is not part of the formatted text, so it is checked by itself.
    EXPECT_EQ(text.str(), "Own.0004:Key.0005");
    EXPECT_EQ(copy.FieldIndex(), 6);
    // 7 is no part of a key; asking for it gives -1, the same as no instance.
    EXPECT_EQ(copy.Instance(7), -1);
}

// Fields count from 1. Reading past the end or field 0 gives an empty text, while writing past the
// end adds commas: field 3 of an empty list becomes ",,x". Writing field 0 changes nothing.
TEST(SettingsListTest, FieldsReadAndWriteLikeTheSettingsRecords)
{
    struct Read {
        const char* list;
        int n;
        const char* expected;
    } reads[] = {
        {"a,b", 3, ""}, {"a,b", 2, "b"}, {"a,,c", 2, ""}, {"a,b,c", 1, "a"}, {"", 1, ""}, {"a", 0, ""},
    };
    for (const Read& r : reads) {
        // Old text in the output shows that an absent field clears it.
        TextString out("stale");
        IniDbase::GetListField(r.list, r.n, out);
        EXPECT_EQ(out.str(), r.expected) << r.list << " field " << r.n;
    }
    struct Write {
        const char* list;
        int n;
        const char* text;
        const char* expected;
    } writes[] = {
        {"a,b", 4, "x", "a,b,,x"}, {"a,b,c", 2, "y", "a,y,c"}, {"a,b,c", 3, "zz", "a,b,zz"},
        {"", 1, "x", "x"},         {"", 3, "x", ",,x"},        {"a,b", 0, "x", "a,b"},
    };
    for (const Write& w : writes) {
        TextString list(w.list);
        IniDbase::SetListField(list, w.n, w.text);
        EXPECT_EQ(list.str(), w.expected) << w.list << " field " << w.n;
    }
    TextString list("a,bc,d");
    int length = -1;
    // In "a,bc,d" field 2 starts at offset 2, after "a,", and is two characters long.
    EXPECT_EQ(IniDbase::FieldSpan(2, list, length), 2);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(IniDbase::FieldSpan(0, list, length), 0);
    EXPECT_EQ(length, 0);
    // Asking for a span can lengthen the list. Field 5 of three fields adds two commas, taking the
    // text from 6 to 8 characters, and the span is the empty end at offset 8.
    EXPECT_EQ(IniDbase::FieldSpan(5, list, length), 8);
    EXPECT_EQ(list.str(), "a,bc,d,,");
}

TEST_F(SettingsKeyTest, EntryPathsParseBackIntoNamesAndInstances)
{
    const RegistryStore store{TextString(kBase)};
    struct Case {
        const char* path;
        const char* section;
        int sectionInstance;
        const char* key;
        int keyInstance;
    } cases[] = {
        {"Software\\Lumenwrite Test\\Sec.0012\\Val", "Sec", 12, "Val", -1},
        {"Software\\Lumenwrite Test\\Sec\\Val.12345", "Sec", -1, "Val", 1234},
        {"Software\\Lumenwrite Test\\Sec", "Sec", -1, "", -1},
        {"Software\\Lumenwrite Test\\Sec\\v.1", "Sec", -1, "v.1", -1},  // too short for an instance
    };
    for (const Case& c : cases) {
        // The key starts with ids set, so the checks below show that parsing replaces them with
        // names and leaves the section id at 0.
        IniKey key(kGeneral, kCount);
        store.ParseEntryPath(c.path, key);
        TextString section, name;
        key.SectionName(section);
        key.KeyName(name);
        EXPECT_EQ(section.str(), c.section) << c.path;
        EXPECT_EQ(key.Instance(IniKey::kSection), c.sectionInstance) << c.path;
        EXPECT_EQ(name.str(), c.key) << c.path;
        EXPECT_EQ(key.Instance(IniKey::kKey), c.keyInstance) << c.path;
        EXPECT_EQ(key.SectionId(), 0);
    }
    // A key with instance 12345 is stored with that suffix and so reads
    // back as instance 1234.
    IniKey key(kGeneral, kCount);
    key.SetPart(IniKey::kKey, nullptr, 12345);
    TextString path;
    ASSERT_TRUE(store.KeyPath(key, path, false));
    EXPECT_EQ(path.str(), "Software\\Lumenwrite Test\\General\\Count.12345");
    // A section without text makes the path fail, whether the id is 0 or has no string, so no
    // entry can land directly under the base key.
    EXPECT_FALSE(store.KeyPath(IniKey(0, kCount), path, false));
    EXPECT_FALSE(store.KeyPath(IniKey(999, kCount), path, false));  // no string for 999
}

}  // namespace
