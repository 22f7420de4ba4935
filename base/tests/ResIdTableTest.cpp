/*
 * Checks the lookups from resource id to text and back, on tables in memory, in a temporary file
 * and in the built resource bundle. In-memory bytes are packed into a bundle and loaded as a
 * module; a ResIdSource then opens one resource and a ResIdTable searches through that source, so
 * both are declared before the table and destroyed after it. The RcData functions read from the
 * app's resource handle instead, which their fixture clears after each test. Expected results
 * follow from slot positions worked out by hand, so a changed count or offset can move an id to
 * another slot.
 */
#include "ResIdTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "FileSpec.h"
#include "TextFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The table of the resource compiler's byte-exact test: I = 5, N = 7, ids
// 3, 8 and 13 all start at slot 3; "ab" and "abc" share name slot 5.
const Bytes kProbeTable = {
    0,    5,    0, 7, 0, 0,  0xFF, 0xFF, 0, 0,  0, 13,  0,    63,   0, 8,   0,    58,   0, 3,   0,    54,
    0xFF, 0xFF, 0, 0, 0, 8,  0,    58,   0, 13, 0, 63,  0xFF, 0xFF, 0, 0,   0xFF, 0xFF, 0, 0,   0xFF, 0xFF,
    0,    0,    0, 3, 0, 54, 0xFF, 0xFF, 0, 0,  1, 'a', 'b',  0,    2, 'a', 'b',  'c',  0, 200, 'x',  0,
};

// One four-byte entry of either array. The offset counts from the start of the table, not of the
// records, and id 0xFFFF marks an unused slot.
struct Slot {
    uint16_t id, offset;
};

// A table from slots given in full, records appended as given.
Bytes MakeTable(const std::vector<Slot>& ids, const std::vector<Slot>& names, const Bytes& records)
{
    // Two slot counts, high byte first, and two zeros make the six header bytes. Records start at
    // 6 + 4 * (ids + names), and callers work out that sum for their offsets.
    Bytes t = {static_cast<unsigned char>(ids.size() >> 8),
               static_cast<unsigned char>(ids.size()),
               static_cast<unsigned char>(names.size() >> 8),
               static_cast<unsigned char>(names.size()),
               0,
               0};
    // The id array comes first. Nothing is hashed here: the caller must place an id where the
    // search will look for it.
    for (const auto* array : {&ids, &names}) {
        for (const Slot& s : *array) {
            t.push_back(static_cast<unsigned char>(s.id >> 8));
            t.push_back(static_cast<unsigned char>(s.id));
            t.push_back(static_cast<unsigned char>(s.offset >> 8));
            t.push_back(static_cast<unsigned char>(s.offset));
        }
    }
    t.insert(t.end(), records.begin(), records.end());
    return t;
}

// The caller owns the module and must keep it while a source holds the raw pointer.
std::unique_ptr<lwp::ResModule> ModuleWith(const std::vector<lwp::BundleItem>& items)
{
    return lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
}

// A pair counts as first * 128 + second: "ab" is 97 * 128 + 98 = 12514. The second pair is shifted
// right by 2 before the xor, a lone third character left by 2, and a fifth is not shifted. The
// resource compiler must place names by the same sums or lookups miss.
TEST(NameHash, Values)
{
    struct Case {
        std::string name;
        unsigned modulus;
        unsigned hash;
    };
    // Modulus 65536 leaves these sums unreduced. 255 * 128 + 255 = 0x807F holds only if characters
    // are taken as unsigned, and modulus 0 gives 0 instead of dividing.
    const Case cases[] = {
        {"", 7, 0},
        {"x", 1000, 120},
        {"ab", 7, 12514 % 7},
        {"abc", 65536, 12514 ^ (99 << 2)},
        {"abcde", 65536, 12514 ^ ((99 * 128 + 100) >> 2) ^ 101},
        {"\xff\xff", 65536, 0x807F},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) { EXPECT_EQ(NameHash(c.name.data(), static_cast<int>(c.name.size()), c.modulus), c.hash) << c.name; }
}

// A step of 79 slots is 4 modulo 5, so the id walk from slot 3 goes 3, 2, 1, 0. Modulo 7 it is 2,
// so "abc" moves from the taken name slot 5 to (5 + 2) % 7 = 0.
TEST(ResIdTable, LookupsFollowTheProbeChain)
{
    auto module = ModuleWith({{lwp::kResTypeIdTable, 1, kProbeTable}});
    ResIdSource source(1, module.get(), lwp::kResTypeIdTable);
    ResIdTable table(source);
    ASSERT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.GetIdSlots(), 5u);
    EXPECT_EQ(table.GetNameSlots(), 7u);

    struct Case {
        unsigned id;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {3, "ab", 1},    {8, "abc", 2}, {13, "x", 200}, {4, "", 0},  // home slot empty: absent after one probe
        {18, "", 0},  // walks 3, 2, 1 and stops at the empty slot 0
        {0xFFFF, "", 0},  // the mark of empty slots is never an id
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a miss clears the text.
        TextString text("stale");
        int value = -1;
        EXPECT_EQ(table.GetText(c.id, text, &value), c.value != 0) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
        if (c.value) { EXPECT_EQ(value, c.value); }
        EXPECT_EQ(table.GetValue(c.id), c.value) << c.id;
    }

    struct NameCase {
        std::string name;
        unsigned id;
        int value;
    };
    // The zero added to "ab" leaves the hash at 12514, so that search meets the record of "ab" in
    // slot 5 and must reject it by length. "a" starts at 97 % 7 = 6, an empty slot, and ends
    // there.
    const NameCase names[] = {
        {"ab", 3, 1},
        {"abc", 8, 2},
        {"x", 13, 200},
        {"a", 0, 0},  // a prefix of stored texts
        {"abcd", 0, 0},  // longer than the stored text
        {std::string("ab\0", 3), 0, 0},  // same bytes, different length
        {"", 0, 0},
    };
    for (const NameCase& c : names) {
        int value = -1;
        EXPECT_EQ(table.FindName(c.name.data(), static_cast<int>(c.name.size()), &value), c.id) << c.name;
        if (c.id) { EXPECT_EQ(value, c.value); }
    }
    EXPECT_EQ(table.FindName(TextString("abc")), 8u);
    // Every lookup released its lock: the arrays can be used again.
    EXPECT_EQ(table.GetValue(13), 200);
}

TEST(ResIdTable, FullArraysEndTheSearch)
{
    // I = 2: the walk visits both slots and gives up back at the start.
    // Records begin at 6 + 8 + 8 = 22.
    Bytes records = {7, 'p', 0, 9, 'q', 0};
    {
        const Bytes t = MakeTable({{0, 22}, {1, 25}}, {{0, 22}, {1, 25}}, records);
        auto module = ModuleWith({{lwp::kResTypeIdTable, 1, t}});
        ResIdSource source(1, module.get(), lwp::kResTypeIdTable);
        ResIdTable table(source);
        EXPECT_EQ(table.GetValue(1), 9);
        // Id 2 starts at slot 0 and goes on to slot 1 without meeting an empty mark, so only the
        // return to the start ends the loop.
        EXPECT_EQ(table.GetValue(2), 0);
        EXPECT_EQ(table.FindName("z", 1), 0u);
        EXPECT_EQ(table.FindName("q", 1), 1u);
    }
    // I = 158 shares the factor 79 with the step: only two slots are ever
    // visited, and a full array still answers "absent".
    std::vector<Slot> ids;
    // Id s sits in its home slot s, and all slots share one record behind the 158 id slots and 1
    // name slot, at 6 + 4 * 159 = 642.
    for (uint16_t s = 0; s < 158; ++s) ids.push_back({s, static_cast<uint16_t>(6 + 4 * 159)});
    const Bytes t = MakeTable(ids, {{0, static_cast<uint16_t>(6 + 4 * 159)}}, {5, 'r', 0});
    auto module = ModuleWith({{lwp::kResTypeIdTable, 1, t}});
    ResIdSource source(1, module.get(), lwp::kResTypeIdTable);
    ResIdTable table(source);
    ASSERT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.GetValue(157), 5);
    // 300 % 158 = 142, then (142 + 79) % 158 = 63, then 142 again. A loop that waited for an empty
    // slot would not end.
    EXPECT_EQ(table.GetValue(300), 0);
}

TEST(ResIdTable, GetTextIntoLimits)
{
    // The record begins at 6 + 8 + 4 = 18.
    const Bytes t = MakeTable({{0xFFFF, 0}, {1, 18}}, {{0xFFFF, 0}}, {4, 'a', 'b', 'c', 'd', 'e', 'f', 0});
    auto module = ModuleWith({{lwp::kResTypeIdTable, 1, t}});
    ResIdSource source(1, module.get(), lwp::kResTypeIdTable);
    ResIdTable table(source);
    struct Case {
        unsigned id;
        int size;
        int count;
        const char* text;
    };
    // The size includes the final zero: 4 gives three characters, 1 gives just the zero. Id 2
    // starts at the empty slot 0.
    const Case cases[] = {
        {1, 4, 3, "abc"}, {1, 7, 6, "abcdef"}, {1, 64, 6, "abcdef"}, {1, 1, 0, ""}, {2, 16, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The fill shows how far the call writes: the byte at index size must still be '#'. Sizes
        // stay below 80 to keep that index inside the buffer.
        std::memset(buffer, '#', sizeof buffer);
        int value = -1;
        EXPECT_EQ(table.GetTextInto(c.id, buffer, c.size, &value), c.count);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], '#');
        if (c.count) { EXPECT_EQ(value, 4); }
    }
}

TEST(ResIdTable, DamagedOrMissingTablesFindNothing)
{
    // A record without a zero that runs to the end of the resource, a
    // record offset beyond it, and a table that claims more slots than it has.
    Bytes unterminated = MakeTable({{2, 0xFFF0}, {1, 18}}, {{1, 18}}, {3});
    unterminated.insert(unterminated.end(), 200, 'z');
    // Resource 2 claims 0x1000 slots per array with two bytes behind its header, 3 has no id slots
    // to reduce an id by, and 4 ends inside the header.
    auto module = ModuleWith({
        {lwp::kResTypeIdTable, 1, unterminated},
        {lwp::kResTypeIdTable, 2, Bytes{0x10, 0, 0x10, 0, 0, 0, 0xFF, 0xFF}},
        {lwp::kResTypeIdTable, 3, Bytes{0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0}},
        {lwp::kResTypeIdTable, 4, Bytes{0, 1}},
    });
    {
        ResIdSource source(1, module.get(), lwp::kResTypeIdTable);
        ResIdTable table(source);
        TextString text;
        EXPECT_TRUE(table.GetText(1, text));
        EXPECT_EQ(text, TextString(std::string(127, 'z').c_str()));  // at most 127 characters
        // Finding the id is not enough: its record must also lie inside the resource, or the text
        // of the previous call is cleared.
        EXPECT_FALSE(table.GetText(2, text));
        EXPECT_TRUE(text.IsEmpty());
    }
    for (unsigned id : {2u, 3u, 4u, 99u}) {
        ResIdSource source(id, module.get(), lwp::kResTypeIdTable);
        ResIdTable table(source);
        EXPECT_FALSE(table.IsLoaded()) << id;
        TextString text("stale");
        EXPECT_FALSE(table.GetText(0, text));
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(table.FindName("a", 1), 0u);
        EXPECT_EQ(table.GetValue(0), 0);
    }
    ResIdSource none(1, nullptr, lwp::kResTypeIdTable);
    char byte;
    EXPECT_FALSE(none.Read(0, 1, false, &byte));
}

// With the third argument true the count may pass the end, and the rest of the buffer is filled
// with zeros. With false all the bytes must exist, and zeros are copied like others.
TEST(ResIdSource, ResourceReadsStopAfterTheZero)
{
    auto module = ModuleWith({{10, 1, Bytes{0, 'a', 'b', 0, 'c', 'd'}}});
    ResIdSource source(1, module.get(), 10);
    EXPECT_EQ(source.GetMode(), ResIdSource::kModeResource);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_TRUE(source.Read(0, 6, true, buffer));
    // The leading zero does not stop the copy; the next one does.
    EXPECT_EQ(std::memcmp(buffer, "\0ab\0\0\0", 6), 0);
    ASSERT_TRUE(source.Read(0, 6, false, buffer));
    EXPECT_EQ(std::memcmp(buffer, "\0ab\0cd", 6), 0);
    EXPECT_TRUE(source.Read(3, 0, false, buffer));
    EXPECT_FALSE(source.Read(4, 3, false, buffer));  // would pass the end
    EXPECT_TRUE(source.Read(4, 8, true, buffer));  // bounded by the end
    EXPECT_EQ(std::memcmp(buffer, "cd\0\0\0\0\0\0", 8), 0);
    EXPECT_FALSE(source.Read(7, 1, true, buffer));
}

class ResIdFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "residtable-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a reader opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string dir_;
};

TEST_F(ResIdFileTest, TablesReadFromFiles)
{
    const std::string path = Write("t.bin", kProbeTable);
    auto reader = std::make_unique<TextFile>(FileSpec(TextString(path.c_str())), TextFile::kModeRead);
    ASSERT_TRUE(reader->IsOpen());
    ResIdSource source(std::move(reader));
    EXPECT_EQ(source.GetMode(), ResIdSource::kModeFile);
    ResIdTable table(source);
    ASSERT_TRUE(table.IsLoaded());
    TextString text;
    int value = 0;
    EXPECT_TRUE(table.GetText(13, text, &value));
    EXPECT_EQ(text, "x");
    EXPECT_EQ(value, 200);
    EXPECT_EQ(table.FindName("abc", 3), 8u);
    // "abd" hashes to (12514 ^ 400) % 7 = 2, an empty name slot.
    EXPECT_EQ(table.FindName("abd", 3), 0u);

    // A file shorter than its header, and no reader at all.
    const std::string shortPath = Write("s.bin", Bytes{0, 5, 0});
    ResIdSource shortSource(std::make_unique<TextFile>(FileSpec(TextString(shortPath.c_str())), TextFile::kModeRead));
    EXPECT_FALSE(ResIdTable(shortSource).IsLoaded());
    ResIdSource noReader(std::unique_ptr<TextFile>{});
    EXPECT_FALSE(ResIdTable(noReader).IsLoaded());
}

class RcDataTest : public ::testing::Test {
protected:
    // A module local to the test body is already destroyed here, so the handle must not stay set
    // for later tests.
    void TearDown() override { SetAppResourceHandle(nullptr); }
};

TEST_F(RcDataTest, WalksEntriesInOrder)
{
    // An entry is a name, a zero and an id with its low byte first, so 02 01 is 0x102. The literal
    // is split because the "a" of "again" would be read as part of the hex escape. Length 22
    // includes the literal's own closing zero.
    const std::string table("one\0\x01\x00two\0\x02\x01"
                            "again\0\x01\x00\0",
                            22);
    const std::string truncated("good\0\x05\x00"
                                "cut\0\x07",
                                12);
    // Length 11 leaves out the literal's closing zero, so "tail" runs to the end without one.
    const std::string noEnd("solo\0\x09\x00tail", 11);
    auto module = ModuleWith({
        {lwp::kResTypeRcData, 100, Bytes(table.begin(), table.end())},
        {lwp::kResTypeRcData, 101, Bytes(truncated.begin(), truncated.end())},
        {lwp::kResTypeRcData, 102, Bytes(noEnd.begin(), noEnd.end())},
    });
    SetAppResourceHandle(module.get());

    TextString text("unchanged");
    EXPECT_TRUE(LoadRcDataText(100, 1, text));
    EXPECT_EQ(text, "one");  // the first of two entries with id 1
    EXPECT_TRUE(LoadRcDataText(100, 0x102, text));
    EXPECT_EQ(text, "two");
    EXPECT_TRUE(LoadRcDataText(100, 0x10102, text));  // compared as 16-bit numbers
    EXPECT_EQ(text, "two");
    text = "unchanged";
    // A miss leaves the text alone, unlike ResIdTable::GetText, which clears it.
    EXPECT_FALSE(LoadRcDataText(100, 3, text));
    EXPECT_FALSE(LoadRcDataText(999, 1, text));
    EXPECT_EQ(text, "unchanged");

    EXPECT_EQ(FindRcDataId(100, "two"), 0x102u);
    EXPECT_EQ(FindRcDataId(100, "again"), 1u);
    EXPECT_EQ(FindRcDataId(100, "Two"), 0u);
    EXPECT_EQ(FindRcDataId(100, "tw"), 0u);
    EXPECT_EQ(FindRcDataId(100, nullptr), 0u);

    // Entries cut short by the end of the resource are not read.
    EXPECT_EQ(FindRcDataId(101, "good"), 5u);
    EXPECT_EQ(FindRcDataId(101, "cut"), 0u);
    EXPECT_EQ(FindRcDataId(102, "solo"), 9u);
    EXPECT_EQ(FindRcDataId(102, "tail"), 0u);
}

// The bundle built from resources/ and found through LW_RESOURCE_DIR.
TEST_F(RcDataTest, BuiltResourceModule)
{
    // With no handle set, the next call has to find and load the built bundle itself.
    SetAppResourceHandle(nullptr);
    lwp::ModuleHandle module = GetAppResourceHandle();
    ASSERT_NE(module, nullptr) << "no lwz550ENU/lwz550nores bundle: build the resources target";

    EXPECT_EQ(FindRcDataId(10010, "a4"), 9u);
    TextString paper;
    EXPECT_TRUE(LoadRcDataText(10010, 1, paper));
    EXPECT_EQ(paper, "letter");

    ResIdSource source(13000, module, lwp::kResTypeIdTable);
    ResIdTable table(source);
    ASSERT_TRUE(table.IsLoaded());
    int value = 0;
    EXPECT_EQ(table.FindName("alpha", 5, &value), 0x03B1u);
    EXPECT_EQ(value, 13);
    // Every name the compiler placed is found by the reader's hash.
    for (unsigned id : {0x00B1u, 0x03B1u, 0x03C9u, 0x2200u, 0x221Eu, 0x21D4u}) {
        TextString name;
        ASSERT_TRUE(table.GetText(id, name)) << id;
        EXPECT_EQ(table.FindName(name), id) << name.c_str();
    }
}

}  // namespace
