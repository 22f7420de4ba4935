/*
 * Tests the hash of id table names, the table builder and the script compiler. The hand-laid table
 * relies on the hash values checked before it, since they give the home slots of its name array.
 * That table is expected byte for byte, both from BuildIdTable directly and from a script, which
 * ties the two ways in together. Larger tables are checked by their properties, and bad input by a
 * fragment of the error message.
 */
#include "RcCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Goes by the string's length, not by a zero byte, so zeros inside the text are kept.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(IdTableHash, Values)
{
    struct Case {
        std::string name;
        uint16_t hash;
    };
    // In "abcde" the pairs ab and cd count as 12514 and 12772, the second is shifted right by 2 to
    // 3193, and the odd e (101) is xored in last. With signed characters the last case would give
    // 0xFF7F.
    const Case cases[] = {
        {"", 0},
        {"x", 120},  // odd length: last byte shifted by 0
        {"ab", 97 * 128 + 98},  // one pair, no shift
        {"abc", 12514 ^ (99 << 2)},  // last byte shifted by 2
        {"abcde", 12514 ^ ((99 * 128 + 100) >> 2) ^ 101},
        {"\xff\xff", 0x807F},  // bytes are unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(rescomp::IdTableNameHash(c.name), c.hash) << c.name;
}

// A table with collisions in both arrays, laid out by hand:
//   I = 5: ids 3, 8, 13 all start at slot 3; 79 mod 5 = 4, so 8 goes to
//   slot 2 and 13 to slot 1.
//   N = 7: "ab" (12514) and "abc" (12654) both hash to 5; "abc" moves on
//   to (5 + 79) mod 7 = 0; "x" (120) to slot 1.
//   Records start at 6 + 4 x 5 + 4 x 7 = 54: 54 "ab", 58 "abc", 63 "x".
TEST(IdTableBuild, ByteExactAgainstHandBuiltTable)
{
    // Numbers are stored high byte first. The header gives the slot counts 5 and 7, then two zero
    // bytes. A slot of either array is an id and a record offset, with FF FF for the id when
    // empty. A record is the value byte, the name and a zero, so "ab" takes 4 bytes from 54 and
    // "abc" starts at 58.
    const Bytes expected = {
        0,
        5,
        0,
        7,
        0,
        0,
        // id array
        0xFF,
        0xFF,
        0,
        0,
        0,
        13,
        0,
        63,
        0,
        8,
        0,
        58,
        0,
        3,
        0,
        54,
        0xFF,
        0xFF,
        0,
        0,
        // name array
        0,
        8,
        0,
        58,
        0,
        13,
        0,
        63,
        0xFF,
        0xFF,
        0,
        0,
        0xFF,
        0xFF,
        0,
        0,
        0xFF,
        0xFF,
        0,
        0,
        0,
        3,
        0,
        54,
        0xFF,
        0xFF,
        0,
        0,
        // records
        1,
        'a',
        'b',
        0,
        2,
        'a',
        'b',
        'c',
        0,
        200,
        'x',
        0,
    };
    Bytes table;
    std::string error;
    ASSERT_TRUE(rescomp::BuildIdTable({{3, "ab", 1}, {8, "abc", 2}, {13, "x", 200}}, 5, 7, table, error)) << error;
    EXPECT_EQ(table, expected);

    // The same table from a script.
    std::vector<lwp::BundleItem> items;
    ASSERT_TRUE(rescomp::CompileScript("13000 IDTABLE SLOTS 5, 7\nBEGIN\n  3, \"ab\", 1\n  8, \"abc\", 2\n  13, \"x\", 200\nEND\n", "t.rc",
                                       items, error))
        << error;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, lwp::kResTypeIdTable);
    EXPECT_EQ(items[0].id, 13000u);
    EXPECT_EQ(items[0].data, expected);
}

TEST(IdTableBuild, AutomaticSlotsHoldEveryEntry)
{
    std::vector<rescomp::IdTableEntry> entries;
    // The ids are multiples of 79, the probe step; the largest, 199 x 79 = 15721, fits 16 bits.
    // Slot counts of 0 below leave the choice to the builder.
    for (uint16_t i = 0; i < 200; ++i) entries.push_back({static_cast<uint16_t>(i * 79), "n" + std::to_string(i), 1});
    Bytes table;
    std::string error;
    ASSERT_TRUE(rescomp::BuildIdTable(entries, 0, 0, table, error)) << error;
    const unsigned I = table[0] * 256 + table[1];
    const unsigned N = table[2] * 256 + table[3];
    EXPECT_GE(I, 400u);
    // If 79 divided the slot count, the step would reach only some of the slots: with 158 slots an
    // id has just 2 to try.
    EXPECT_NE(I % 79, 0u);
    EXPECT_GE(N, 400u);
    int used = 0;
    // The id array starts after the 6 header bytes, 4 bytes to a slot. A count of 200 shows that
    // no entry overwrote another.
    for (unsigned s = 0; s < I; ++s) used += !(table[6 + 4 * s] == 0xFF && table[7 + 4 * s] == 0xFF);
    EXPECT_EQ(used, 200);
}

TEST(IdTableBuild, Refusals)
{
    struct Case {
        std::vector<rescomp::IdTableEntry> entries;
        unsigned I, N;
        const char* message;
    };
    const std::string longName(128, 'a');
    // The id 65535 is the mark of an empty slot, and a zero byte would end a name early in its
    // record. The explicit length 3 keeps that zero in the test's own string.
    const Case cases[] = {
        {{{0xFFFF, "a", 0}}, 0, 0, "65535"},
        {{{1, "", 0}}, 0, 0, "empty name"},
        {{{1, longName, 0}}, 0, 0, "longer than 127"},
        {{{1, std::string("a\0b", 3), 0}}, 0, 0, "zero byte"},
        {{{1, "a", 0}, {1, "b", 0}}, 0, 0, "repeated"},
        {{{1, "a", 0}, {2, "a", 0}}, 0, 0, "repeated"},
        {{{1, "a", 0}, {2, "b", 0}}, 1, 5, "more entries than slots"},
        // 79 slots: probing never leaves the home slot.
        {{{0, "a", 0}, {79, "b", 0}}, 79, 5, "no free slot"},
    };
    for (const Case& c : cases) {
        Bytes table;
        std::string error;
        EXPECT_FALSE(rescomp::BuildIdTable(c.entries, c.I, c.N, table, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Records must begin in the first 64 KB.
    std::vector<rescomp::IdTableEntry> many;
    // A record takes at least 1 + 100 + 1 + 1 = 103 bytes, so 700 of them need over 72000, more
    // than a 16-bit offset reaches. The names stay under 127 characters, so their length is not
    // what is refused.
    for (uint16_t i = 0; i < 700; ++i) many.push_back({i, std::string(100, 'a') + std::to_string(i), 0});
    Bytes table;
    std::string error;
    EXPECT_FALSE(rescomp::BuildIdTable(many, 0, 0, table, error));
    EXPECT_NE(error.find("64 KB"), std::string::npos) << error;
}

TEST(RcScript, StringsAndRcData)
{
    // The doubled backslashes leave single ones for the script compiler, whose own escapes are
    // under test: \x41 and \101 both give A, and \0 stops at the e, which is no octal digit.
    const std::string script = "// alerts\n"
                               "STRINGTABLE\n"
                               "BEGIN\n"
                               "  5016, \"Too \\\"deep\\\".\\n\"\n"
                               "  5040 \"tab\\there \\x41\\101\\0end\"  /* no comma */\n"
                               "END\n"
                               "10004 RCDATA { \"ab\\0\", 258, -1, 0x01020304L, \"\\0\" }\n"
                               "10005 RCDATA BEGIN END\n"
                               "294 257 BEGIN \"a\\r\\n\", 0 END\n";
    std::vector<lwp::BundleItem> items;
    std::string error;
    ASSERT_TRUE(rescomp::CompileScript(script, "s.rc", items, error)) << error;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].type, lwp::kResTypeString);
    EXPECT_EQ(items[0].id, 5016u);
    EXPECT_EQ(items[0].data, B("Too \"deep\".\n"));
    EXPECT_EQ(items[1].data, B(std::string("tab\there AA\0end", 15)));
    EXPECT_EQ(items[2].type, lwp::kResTypeRcData);
    // Plain numbers take two bytes, low byte first: 258 gives 2, 1. The suffix L makes it four.
    // Strings get no zero beyond the one written.
    EXPECT_EQ(items[2].data, (Bytes{'a', 'b', 0, 2, 1, 0xFF, 0xFF, 4, 3, 2, 1, 0}));
    EXPECT_EQ(items[3].id, 10005u);
    EXPECT_TRUE(items[3].data.empty());
    // A type of the program's own, by number: data as for RCDATA.
    EXPECT_EQ(items[4].type, 257u);
    EXPECT_EQ(items[4].id, 294u);
    EXPECT_EQ(items[4].data, (Bytes{'a', '\r', '\n', 0, 0}));
}

TEST(RcScript, ErrorsNameTheLine)
{
    struct Case {
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"STRINGTABLE BEGIN 1, \"a\"\n2, \"b", "s.rc:2: unterminated string"},
        {"STRINGTABLE BEGIN 1, \"a\" 1, \"b\" END", "defined twice"},
        {"STRINGTABLE BEGIN 70000, \"a\" END", "string id out of range"},
        {"STRINGTABLE BEGIN 1 END", "expected string"},
        {"STRINGTABLE BEGIN 1, \"a\"", "expected string id"},
        {"\n\n5 ICON BEGIN END", "s.rc:3: unknown resource type ICON"},
        {"\n\n5 MENU BEGIN END", "s.rc:3: empty menu"},
        {"5 MENU BEGIN MENUITEM \"x\" END", "s.rc:1: expected command id"},
        {"5 ACCELERATORS BEGIN VK_F13, 1 END", "s.rc:1: unknown key VK_F13"},
        {"5 DIALOG 0, 0, 10, 10 BEGIN SLIDER 1, 0, 0, 1, 1 END", "s.rc:1: unknown control SLIDER"},
        {"5 BITMAP \"no-such-file.png\"", "cannot read"},
        {"5 RCDATA { 1 2 }", "expected ','"},
        {"5 RCDATA { 70000 }", "number out of range"},
        {"5 RCDATA { \"\\q\" }", "unknown escape"},
        {"5 RCDATA { 12abc }", "bad number"},
        {"5 6 BEGIN END", "resource type out of range"},
        {"/* open", "unterminated comment"},
        {"5 IDTABLE { 1, \"a\", 256 }", "value out of range"},
        {"5 IDTABLE SLOTS 79, 3 { 0, \"a\", 1 79, \"b\", 1 }", "id table 5: id 79 finds no free slot"},
        {"#include \"x.h\"", "unexpected character '#'"},
    };
    for (const Case& c : cases) {
        std::vector<lwp::BundleItem> items;
        std::string error;
        EXPECT_FALSE(rescomp::CompileScript(c.script, "s.rc", items, error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " -> " << error;
    }
    // Ids repeated across scripts of one bundle are refused too.
    std::vector<lwp::BundleItem> items;
    std::string error;
    ASSERT_TRUE(rescomp::CompileScript("7 RCDATA { 1 }", "a.rc", items, error));
    // Both calls share items, so the second meets id 7 again; the message must name the script
    // that repeats it.
    EXPECT_FALSE(rescomp::CompileScript("7 RCDATA { 2 }", "b.rc", items, error));
    EXPECT_NE(error.find("b.rc:1"), std::string::npos) << error;
}

}  // namespace
