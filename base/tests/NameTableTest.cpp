/*
 * Exercises a table that finds a void pointer by a name and an integer tag together. Find and Add
 * measure narrow text with strlen, while the tests of wide text and partial lengths call the table
 * directly with byte counts. Values are mostly fake pointers from Val, held by tables built not to
 * own them; the ownership test stores real Counted objects and watches their live count. Each test
 * builds its own tables, so Counted::live is the one piece of state that outlasts a table, and its
 * test resets it first.
 */
#include "NameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TextString.h"

namespace {

// An integer dressed as a pointer: fit to compare, but not to dereference or delete, so it belongs
// in non-owning tables.
void* Val(int n) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(n)); }

bool Find(const NameTable& t, const char* name, std::int32_t tag, void** out = nullptr)
{
    // Starts from a value no test stores, so a failed Lookup that left its output untouched would
    // show up.
    void* value = Val(-1);
    bool found = t.Lookup(name, static_cast<std::uint32_t>(std::strlen(name)), tag, value);
    if (!found) { EXPECT_EQ(value, nullptr); }
    if (out) *out = value;
    return found;
}

// True means a new entry was made. With skip set, the entry can be looked up but stays out of the
// walk in InOrder.
bool Add(NameTable& t, const char* name, std::int32_t tag, void* value, bool skip = false)
{
    return t.AddIfAbsent(name, static_cast<std::uint32_t>(std::strlen(name)), tag, value, skip);
}

std::vector<std::string> InOrder(const NameTable& t)
{
    std::vector<std::string> names;
    TextString name;
    std::int32_t tag;
    void* value;
    // Null starts the walk and a null return ends it; in between, the previous entry is the
    // cursor.
    for (const NameTableEntry* e = t.NextInOrder(nullptr, name, tag, value); e; e = t.NextInOrder(e, name, tag, value))
        names.push_back(name.str());
    return names;
}

// Counts the live values so that tests can see what an owning table deletes.
struct Counted {
    static int live;
    Counted() { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

}  // namespace

TEST(NameTableTest, TagsAndWildcard)
{
    NameTable t(31, false);
    EXPECT_FALSE(t.IsModified());
    EXPECT_TRUE(Add(t, "size", 1, Val(10)));
    EXPECT_TRUE(Add(t, "size", 2, Val(20)));
    EXPECT_TRUE(t.IsModified());
    void* v;
    ASSERT_TRUE(Find(t, "size", 1, &v));
    EXPECT_EQ(v, Val(10));
    ASSERT_TRUE(Find(t, "size", 2, &v));
    EXPECT_EQ(v, Val(20));
    EXPECT_FALSE(Find(t, "size", 3));
    // The wildcard finds the head of the chain: the entry added last.
    ASSERT_TRUE(Find(t, "size", NameTable::kAnyTag, &v));
    EXPECT_EQ(v, Val(20));

    // An existing name and tag keeps its old value.
    EXPECT_FALSE(Add(t, "size", 1, Val(99)));
    ASSERT_TRUE(Find(t, "size", 1, &v));
    EXPECT_EQ(v, Val(10));

    // Retags the entry in place: the pair size/1 stops matching and size/7 starts to. A name that
    // is absent gives null.
    NameTableEntry* e = t.SetTag("size", 4, 1, 7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tag, 7);
    EXPECT_TRUE(Find(t, "size", 7));
    EXPECT_FALSE(Find(t, "size", 1));
    EXPECT_EQ(t.SetTag("nope", 4, 1, 7), nullptr);
}

TEST(NameTableTest, KeyModes)
{
    struct Case {
        int mode;
        const char* stored;
        const char* sought;
        bool found;
    } cases[] = {
        {NameTable::kBytesExact, "abc", "abc", true},   {NameTable::kBytesExact, "abc", "ABC", false},
        {NameTable::kBytesNoCase, "abc", "ABC", true},  {NameTable::kBytesNoCase, "abcd", "ABC", false},  // length differs
        {NameTable::kBytesExact, "abc", "abcd", false},
    };
    for (const Case& c : cases) {
        NameTable t(31, false);
        // The mode is set while the table is still empty, so storing and seeking follow the same
        // rule.
        t.SetKeyMode(c.mode);
        Add(t, c.stored, 0, Val(1));
        EXPECT_EQ(Find(t, c.sought, 0), c.found) << c.mode << " " << c.stored << " " << c.sought;
    }

    // Same first three characters, length 3 against an entry of length 4.
    NameTable t(31, false);
    Add(t, "abcd", 0, Val(1));
    void* v;
    EXPECT_FALSE(t.Lookup("abcd", 3, 0, v));
}

TEST(NameTableTest, WideModes)
{
    // The two texts differ in r, e, a and b; the ö and ß are the same in both, so the test asks
    // for no case folding beyond ASCII.
    const char16_t lower[] = u"Größe-ab";
    const char16_t upper[] = u"GRößE-AB";
    // Lengths are in bytes for wide names too: 8 units of 2 bytes make 16.
    const std::uint32_t bytes = 8 * 2;
    NameTable exact(31, false);
    exact.SetKeyMode(NameTable::kWideExact);
    NameTable blind(31, false);
    blind.SetKeyMode(NameTable::kWideNoCase);
    exact.AddIfAbsent(lower, bytes, 0, Val(1));
    blind.AddIfAbsent(lower, bytes, 0, Val(1));
    void* v;
    EXPECT_TRUE(exact.Lookup(lower, bytes, 0, v));
    EXPECT_FALSE(exact.Lookup(upper, bytes, 0, v));
    EXPECT_TRUE(blind.Lookup(upper, bytes, 0, v));
    EXPECT_FALSE(blind.Lookup(upper, bytes - 2, 0, v));

    char16_t name[16] = {};
    std::uint32_t length = 0;
    std::int32_t tag = -1;
    // The capacity is in bytes as well, here 32, and the length comes back as 16.
    ASSERT_NE(blind.NextInOrderBytes(nullptr, name, sizeof name, length, tag, v), nullptr);
    EXPECT_EQ(length, bytes);
    EXPECT_EQ(std::u16string(name, 8), std::u16string(lower, 8));
}

TEST(NameTableTest, InsertionOrderAndRemoval)
{
    NameTable t(31, false);
    Add(t, "one", 0, Val(1));
    // Taking out the sole entry must empty the order list at both ends, or the next Add would not
    // become its first entry.
    EXPECT_TRUE(t.Remove("one", 3, 0));
    EXPECT_TRUE(InOrder(t).empty());
    Add(t, "two", 0, Val(2));  // the list restarts cleanly
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"two"}));

    Add(t, "three", 0, Val(3));
    Add(t, "four", 0, Val(4));
    Add(t, "hidden", 0, Val(5), true);
    // Set on a new name makes an entry that lookups find but the insertion order omits, like an
    // Add with skip.
    t.Set("setonly", 7, 0, Val(6));
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_TRUE(Find(t, "setonly", 0));
    EXPECT_TRUE(Find(t, "hidden", 0));

    // Removing the last of three makes the second last: a new entry follows it.
    EXPECT_TRUE(t.Remove("four", 4, 0));
    Add(t, "five", 0, Val(7));
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"two", "three", "five"}));
    EXPECT_TRUE(t.Remove("three", 5, 0));
    // An entry outside the order list can be removed without disturbing that list; a second try
    // finds nothing.
    EXPECT_TRUE(t.Remove("setonly", 7, 0));
    EXPECT_FALSE(t.Remove("setonly", 7, 0));
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"two", "five"}));
    // Cleared first, so that a failed Remove can be seen to leave the flag alone.
    t.SetModified(false);
    EXPECT_FALSE(t.Remove("absent", 6, 0));
    EXPECT_FALSE(t.IsModified());
}

TEST(NameTableTest, NextWithTagVisitsEveryEntryOnce)
{
    NameTable t(31, false);
    std::set<std::string> tagged;
    for (int i = 0; i < 40; ++i) {
        std::string name = "k" + std::to_string(i);
        // Multiples of 3 get tag 5. Odd numbers go in through Add and even ones through Set, so 3
        // and 6 share a tag but only 3 is in the insertion order; the walk must visit both.
        std::int32_t tag = i % 3 == 0 ? 5 : 6;
        if (i % 2) Add(t, name.c_str(), tag, Val(i));
        else t.Set(name.c_str(), static_cast<std::uint32_t>(name.size()), tag, Val(i));
        if (tag == 5) tagged.insert(name);
    }
    char buffer[8];
    std::uint32_t length;
    std::int32_t tag;
    void* v;
    std::set<std::string> seen;
    int visits = 0;
    // The returned number is the cursor: 0 starts the walk and 0 ends it.
    for (int n = t.NextWithTag(0, 5, buffer, sizeof buffer, length, tag, v); n != 0;
         n = t.NextWithTag(n, 5, buffer, sizeof buffer, length, tag, v)) {
        EXPECT_EQ(tag, 5);
        seen.insert(std::string(buffer, length));
        ++visits;
    }
    // The set reveals a missed entry, and the visit count reveals a repeated one.
    EXPECT_EQ(seen, tagged);
    EXPECT_EQ(visits, static_cast<int>(tagged.size()));

    int all = 0;
    // Tag 0 matches entries of either tag here, and a null buffer of size 0 asks for no name
    // bytes.
    for (int n = t.NextWithTag(0, 0, nullptr, 0, length, tag, v); n != 0; n = t.NextWithTag(n, 0, nullptr, 0, length, tag, v)) ++all;
    EXPECT_EQ(all, 40);
}

TEST(NameTableTest, CallerBufferIsNeverOverrun)
{
    NameTable t(31, false);
    Add(t, "a-rather-long-name", 0, Val(1));
    // The last byte is a guard: the call is told of 5 bytes, so the ! must survive. The full
    // length, 18, still comes back, which tells the caller that the name was cut, and no closing
    // zero is added.
    char buffer[6] = {'#', '#', '#', '#', '#', '!'};
    std::uint32_t length;
    std::int32_t tag;
    void* v;
    ASSERT_NE(t.NextInOrderBytes(nullptr, buffer, 5, length, tag, v), nullptr);
    EXPECT_EQ(length, 18u);
    EXPECT_EQ(std::string(buffer, 6), "a-rat!");
}

TEST(NameTableTest, OwnedValuesAreDeleted)
{
    Counted::live = 0;
    {
        NameTable t(31, true, &NameTable::DeleteValue<Counted>);
        Add(t, "a", 0, new Counted);
        Add(t, "b", 0, new Counted);
        EXPECT_EQ(Counted::live, 2);
        t.Set("a", 1, 0, new Counted);  // replaces and deletes the old one
        EXPECT_EQ(Counted::live, 2);
        t.Remove("b", 1, 0);
        EXPECT_EQ(Counted::live, 1);
        // Leaves a and c in the table, so its destructor has two values to delete.
        t.Set("c", 1, 0, new Counted);
    }
    EXPECT_EQ(Counted::live, 0);

    // Lives on the stack, so a table that deleted it on replacement, removal or destruction would
    // bring the count below 1.
    Counted kept;
    {
        NameTable t(31, false);
        Add(t, "a", 0, &kept);
        t.Set("a", 1, 0, nullptr);
        t.Remove("a", 1, 0);
    }
    EXPECT_EQ(Counted::live, 1);
}
