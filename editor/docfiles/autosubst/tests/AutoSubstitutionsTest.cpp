// Auto-substitutions: loading, the markers of the dialog's changes, saving
// into the settings and the prefix tree of the names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AutoSubstitutions.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

// These tests run AutoSubstitutions against a scratch settings database: Put writes raw instances,
// a list is built over them, and the checks go through Find, ListNames, the tree and the instances
// read back. Changes reach the database when Save(true) is called, so Stored shows what was
// written while Find shows what the list holds. The tree and the name list contain zero bytes, so
// expected strings are built with an explicit length.
class AutoSubst : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override
    {
        return {{AutoSubstitutions::kSection, "Substitutions"}, {AutoSubstitutions::kKey, "Entry"}, {949, "On"}};
    }
    std::string Stored(int instance)
    {
        IniKey key(AutoSubstitutions::kSection, AutoSubstitutions::kKey);
        key.SetPart(IniKey::kKey, nullptr, instance);
        TextString value;
        if (!db_->ReadValue(key, value, 6)) return "<none>";
        return value.str();
    }
    static std::string TrieOf(const AutoSubstitutions& list)
    {
        const ByteBuffer& trie = list.Trie();
        return std::string(trie.GetData(), trie.GetLength());
    }
    static std::string Text(const char* text) { return text ? text : "<none>"; }
};

TEST_F(AutoSubst, WellFormedStoredValuesLoad)
{
    Put(948, 950, 0, "ab,1,$\\alpha$");
    Put(948, 950, 1, "bad");  // no comma
    Put(948, 950, 2, "cd,1");  // fewer than three characters after the comma
    Put(948, 950, 3, "");  // a free instance
    Put(948, 950, 4, "xy,1,$x+y$");
    Put(948, 949, -1, "1");  // no instance: a setting, not an entry
    AutoSubstitutions list(db_.get());
    EXPECT_EQ(Text(list.Find("ab", 2)), "$\\alpha$");
    EXPECT_EQ(Text(list.Find("xy", 2)), "$x+y$");
    EXPECT_EQ(list.Find("cd", 2), nullptr);
    EXPECT_EQ(list.Find("bad", 3), nullptr);
    ByteBuffer names;
    EXPECT_EQ(list.ListNames(names), 2);
    EXPECT_EQ(std::string(names.GetData(), names.GetLength()), std::string("ab\0xy\0\0", 7));
    // The free function must hand out the list's own buffer, not a copy, so the pointers are
    // compared and not just the bytes.
    std::uint32_t length = 0;
    EXPECT_EQ(AutoSubstitutionTrie(length), reinterpret_cast<const unsigned char*>(list.Trie().GetData()));
    EXPECT_EQ(length, list.Trie().GetLength());
}

TEST_F(AutoSubst, TheTreeGroupsNamesByTheirSharedPieces)
{
    struct Case {
        std::vector<const char*> names;
        std::string tree;
    };
    const Case cases[] = {
        {{}, std::string("\1\0", 2)},
        {{"ab"}, std::string("\1ab\0\1\0", 6)},
        {{"abc", "ab"}, std::string("\1ab\2\0\2c\0\1\0", 10)},
        {{"ab", "xy"}, std::string("\1ab\0\1xy\0\1\0", 10)},
        {{"alpha", "alef", "beta"}, std::string("\1al\2ef\0\2pha\0\1beta\0\1\0", 20)},
        {{"abcd", "abce", "abd"}, std::string("\1ab\2c\3d\0\3e\0\2d\0\1\0", 16)},
    };
    // Each case gets a list of its own. Nothing is saved, so the names of one case do not reach
    // the next through the settings.
    for (const Case& c : cases) {
        AutoSubstitutions list(db_.get());
        for (const char* name : c.names) list.Add(name, static_cast<std::uint32_t>(std::strlen(name)), "$t$");
        // Save would rebuild the tree, but these names are only added, so the tree has to be built
        // by hand. The order of adding does not show in it: "alpha" comes before "alef" in the
        // case, yet the tree has "ef" before "pha" under the shared "al".
        list.BuildTrie();
        EXPECT_EQ(TrieOf(list), c.tree) << c.names.size();
    }
}

TEST_F(AutoSubst, ChangesWaitForTheSaveAndDeletedInstancesAreReused)
{
    Put(948, 950, 0, "ab,1,$a$");
    Put(948, 950, 1, "cd,1,$c$");
    AutoSubstitutions list(db_.get());

    list.Change("ab", 2, "$A$");
    EXPECT_EQ(Text(list.Find("ab", 2)), "$A$") << "a change is found before the save";
    EXPECT_EQ(Stored(0), "ab,1,$a$");
    list.Remove("cd", 2);
    list.Save(true);
    EXPECT_EQ(Stored(0), "ab,1,$A$");
    EXPECT_EQ(Stored(1), "") << "a deleted name leaves its instance empty";
    EXPECT_EQ(list.Find("cd", 2), nullptr);
    EXPECT_EQ(Text(list.Find("ab", 2)), "$A$");
    ByteBuffer names;
    EXPECT_EQ(list.ListNames(names), 1) << "after the save one stored entry per name";

    list.Add("ef", 2, "$e$");
    list.Change("ef", 2, "$E$");
    list.Save(true);
    EXPECT_EQ(Stored(1), "ef,1,$E$") << "an added and changed name takes the free instance with its last text";
    EXPECT_EQ(Stored(2), "<none>");

    list.Add("gh", 2, "$g$");
    list.Save(true);
    EXPECT_EQ(Stored(2), "gh,1,$g$") << "without a free instance the next one past the last";

    // A second list over the same database has only the settings to load from, so these texts
    // prove that the saves were complete.
    AutoSubstitutions again(db_.get());
    EXPECT_EQ(Text(again.Find("ab", 2)), "$A$");
    EXPECT_EQ(Text(again.Find("ef", 2)), "$E$");
    EXPECT_EQ(Text(again.Find("gh", 2)), "$g$");
}

// The drop has to undo three kinds of marker at once: an added name disappears, and a name both
// changed and removed has its stored text again. The tree is checked too, because it must follow
// the restored table.
TEST_F(AutoSubst, DroppedChangesWriteNothing)
{
    Put(948, 950, 0, "ab,1,$a$");
    AutoSubstitutions list(db_.get());
    list.Add("xy", 2, "$x$");
    list.Change("ab", 2, "$b$");
    list.Remove("ab", 2);
    list.Save(false);
    EXPECT_EQ(list.Find("xy", 2), nullptr);
    EXPECT_EQ(Text(list.Find("ab", 2)), "$a$");
    EXPECT_EQ(Stored(0), "ab,1,$a$");
    EXPECT_EQ(Stored(1), "<none>");
    EXPECT_EQ(TrieOf(list), std::string("\1ab\0\1\0", 6));
}

TEST_F(AutoSubst, StoredInstancesMatchTheWholeName)
{
    Put(948, 950, 0, "abc,1,$x$");
    Put(948, 950, 1, "");
    Put(948, 950, 2, "ab,1,$y$");
    AutoSubstitutions list(db_.get());
    // The start value is no valid instance, so a call that leaves the result unset is noticed. The
    // second call finds 2 in it and must overwrite that with 1.
    int instance = -1;
    EXPECT_TRUE(list.FindStoredInstance("ab", 2, instance));
    EXPECT_EQ(instance, 2) << "\"abc\" does not match the name \"ab\"";
    EXPECT_FALSE(list.FindStoredInstance("zz", 2, instance));
    EXPECT_EQ(instance, 1) << "the first empty instance";
}

}  // namespace
