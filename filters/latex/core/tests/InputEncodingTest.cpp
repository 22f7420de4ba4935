/*
 * Checks how an input encoding is chosen from an option text, how its byte tables map in both
 * directions, and how code-page text becomes UTF-16 or \U{...} escapes. Selection and conversion
 * work on global state: the current filter file's code-page settings and the one active encoding.
 * The fixture saves those settings before a test and puts them back afterwards, and a conversion
 * test calls Use first. Table tests build InputEncoding objects directly, so the selected encoding
 * plays no part in them.
 */
#include "InputEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FilterFile.h"
#include "platform/codepage/CodePage.h"

namespace {

// Restores the open file's code-page state and drops the encoding in force.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilterFileState& state = CurrentFilterFile();
        saved_ = {state.CodePage(), state.IsDoubleByte(), state.UsesSystemConversion()};
    }
    void TearDown() override
    {
        CurrentFilterFile().SetCodePageState(saved_.codePage, saved_.doubleByte, saved_.system);
        FreeInputEncoding();
    }
    // Derives the double-byte flag from the code page, so a test cannot set two values that
    // disagree. With system false the conversion has to come from the built-in tables.
    static void Use(std::uint32_t codePage, bool system)
    {
        CurrentFilterFile().SetCodePageState(codePage, lwp::IsDbcsCodePage(codePage), system);
    }
    // The capacity is passed on as the room in out, so it must not exceed the array's 8 units. A
    // result of 0 or less becomes an empty string, which is how the conversion cases spell
    // failure.
    static std::u16string Convert(const std::string& bytes, int capacity = 8)
    {
        char16_t out[8] = {};
        const int n = CodePageToUnicode(bytes.data(), static_cast<int>(bytes.size()), out, capacity);
        return std::u16string(out, static_cast<std::size_t>(n > 0 ? n : 0));
    }
    static std::string Escapes(const std::string& bytes)
    {
        ByteBuffer out;
        // Leftover text shows whether the buffer is emptied first: if it were kept, the results
        // would start with "stale".
        out.AppendText("stale");
        AppendUnicodeEscapes(bytes.data(), static_cast<int>(bytes.size()), out);
        return std::string(out.GetData() ? out.GetData() : "", out.GetLength());
    }

private:
    struct {
        std::uint32_t codePage;
        bool doubleByte;
        bool system;
    } saved_{};
};

using InputEncodingTest = CodePageTest;

// Known names are searched for inside the text in a fixed order, so a longer name has to win over
// one it contains: latin10 gives 15, not the 9 of latin1. In "latin2,cp850" the search order
// decides, not the order of writing, and the result is 6, the table compared with code page 850
// further down.
TEST_F(InputEncodingTest, OptionTextsSelectByFixedSearchOrder)
{
    const std::pair<const char*, int> cases[] = {
        {"latin10", 15},  {"latin1", 9},  {"[latin1]{inputenc}", 9},
        {"cp437de", 5},   {"cp437", 4},   {"latin2,cp850", 6},
        {"ansinew", 1},   {"cp1252", 2},  {"applemac", 3},
        {"decmulti", 16}, {"next", 17},   {"cp858", 18},
        {"cp866", 19},    {"cp1250", 20}, {"cp1257", 21},
        {"latin9", 14},   {"utf8", 0},    {"", 0},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(InputEncodingNumber(text), number) << text;
        // Starting each round from 1251 makes both outcomes visible: a text without an encoding
        // leaves 1251 in place, a matched one replaces it with 0.
        Use(1251, false);
        SelectInputEncoding(text, InputEncoding::kReading);
        const InputEncoding* active = ActiveInputEncoding();
        if (number == 0) {
            EXPECT_EQ(active, nullptr) << text;
            EXPECT_EQ(CurrentFilterFile().CodePage(), 1251u) << "state kept without encoding";
        } else {
            ASSERT_NE(active, nullptr) << text;
            EXPECT_EQ(active->Number(), number);
            // The file's code page falls back to the system's ANSI code page.
            EXPECT_EQ(CurrentFilterFile().CodePage(), 0u);
            EXPECT_TRUE(CurrentFilterFile().UsesSystemConversion());
            EXPECT_FALSE(CurrentFilterFile().IsDoubleByte());
        }
    }
    EXPECT_EQ(InputEncodingNumber(nullptr), 0);
    SelectInputEncoding("latin1", InputEncoding::kReading);
    SelectInputEncoding("none here", InputEncoding::kReading);
    EXPECT_EQ(ActiveInputEncoding(), nullptr) << "a new selection frees the old encoding";
}

TEST_F(InputEncodingTest, EveryTableReadsAndWritesConsistently)
{
    // Defined bytes per resource where the table's extent is known exactly.
    const std::pair<int, int> sizes[] = {{6000, 96},  {6002, 89},  {6007, 82},  {6011, 128}, {6012, 120},
                                         {6015, 112}, {6017, 128}, {6018, 123}, {6019, 116}};
    for (const auto& [id, size] : sizes) {
        const auto records = EncodingResource(id);
        ASSERT_FALSE(records.empty()) << id;
        // The end record is part of the returned range, hence the minus one: 96 mapped bytes in
        // resource 6000 mean 97 records.
        EXPECT_EQ(static_cast<int>(records.size()) - 1, size) << id;
        EXPECT_EQ(records.back().byte, 0) << id << " ends with its end record";
    }
    // The 21 numbers fall on ids 6000 to 6019, only 20 values, so at least two numbers share a
    // table.
    for (int number = 1; number <= 21; ++number) {
        SCOPED_TRACE(number);
        const int id = InputEncoding::ResourceId(number);
        ASSERT_GE(id, 6000);
        ASSERT_LE(id, 6019);
        const InputEncoding reading(number, InputEncoding::kReading);
        const InputEncoding writing(number, InputEncoding::kWriting);
        int mapped = 0;
        for (const EncodingRecord& record : EncodingResource(id)) {
            if (record.byte == 0) break;
            ASSERT_GE(record.byte, 0x80);
            ASSERT_TRUE(record.mode == kEncodingModeText || record.mode == kEncodingModeMath);
            std::uint16_t codePoint = 0;
            ASSERT_TRUE(reading.ToUnicode(static_cast<std::uint8_t>(record.byte), codePoint));
            EXPECT_EQ(codePoint, record.codePoint) << "byte " << record.byte;
            std::uint8_t byte = 0;
            char mode = 0;
            // The byte is not compared with record.byte, because two bytes may stand for one
            // character and the writing map can return only one of them. What must hold is the way
            // back to the same code point.
            ASSERT_TRUE(writing.ToByte(record.codePoint, byte, mode));
            // The byte written reads back as the same character.
            std::uint16_t back = 0;
            EXPECT_TRUE(reading.ToUnicode(byte, back));
            EXPECT_EQ(back, record.codePoint);
            ++mapped;
        }
        EXPECT_GT(mapped, 70);
        // Each map is filled only for its own direction.
        std::uint16_t codePoint = 0;
        EXPECT_FALSE(writing.ToUnicode(0xE9, codePoint));
        // Both outputs start at 1, so the zeros below prove that a failed lookup clears them.
        std::uint8_t byte = 1;
        char mode = 1;
        EXPECT_FALSE(reading.ToByte(0xE9, byte, mode));
        EXPECT_EQ(byte, 0);
        EXPECT_EQ(mode, 0);
    }
}

// A row listed as the table's own must really differ from the code page, so the list cannot keep
// entries that have come to agree. Byte 0x96 is U+2013 in code page 1252 but U+2014 in table 2.
TEST_F(InputEncodingTest, TablesAgreeWithTheCodePagesOutsideTheirOwnRows)
{
    struct Case {
        int number;
        unsigned codePage;
        std::vector<int> ownRows;  // rows the table deliberately maps otherwise
    } cases[] = {
        {2, 1252, {0x88, 0x96, 0x97, 0x98, 0x9F}},      {19, 866, {}}, {20, 1250, {}}, {21, 1257, {}}, {6, 850, {0xF0}},
        {7, 852, {0xD0, 0xD1, 0xD4, 0xF0, 0xF1, 0xF8}},
    };
    for (const Case& c : cases) {
        const InputEncoding reading(c.number, InputEncoding::kReading);
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::uint16_t codePoint = 0;
            // Bytes the table leaves undefined are skipped even where the code page has a
            // character, as with 0x8E in table 2.
            if (!reading.ToUnicode(static_cast<std::uint8_t>(b), codePoint)) continue;
            const char byte = static_cast<char>(b);
            char16_t unit = 0;
            ASSERT_EQ(lwp::MultiByteToWide(c.codePage, &byte, 1, &unit, 1), 1);
            const bool own = std::find(c.ownRows.begin(), c.ownRows.end(), b) != c.ownRows.end();
            if (own) {
                EXPECT_NE(codePoint, unit) << c.codePage << " byte " << b;
            } else {
                EXPECT_EQ(codePoint, unit) << c.codePage << " byte " << b;
            }
        }
    }
}

TEST_F(InputEncodingTest, SpotValues)
{
    const InputEncoding latin1(9, InputEncoding::kWriting);
    std::uint8_t byte = 0;
    char mode = 0;
    ASSERT_TRUE(latin1.ToByte(0x00B2, byte, mode));
    EXPECT_EQ(byte, 0xB2);
    EXPECT_EQ(mode, ']');
    ASSERT_TRUE(latin1.ToByte(0x00E9, byte, mode));
    EXPECT_EQ(byte, 0xE9);
    EXPECT_EQ(mode, 'T');
    EXPECT_FALSE(latin1.ToByte(0x0100, byte, mode));
    // The lower 16 bits are 0x00E9, so a lookup that cut the value to 16 bits would wrongly find
    // it.
    EXPECT_FALSE(latin1.ToByte(0x1000E9, byte, mode));

    const InputEncoding cp1252(2, InputEncoding::kReading);
    std::uint16_t codePoint = 0;
    ASSERT_TRUE(cp1252.ToUnicode(0x96, codePoint));
    EXPECT_EQ(codePoint, 0x2014);
    ASSERT_TRUE(cp1252.ToUnicode(0x97, codePoint));
    EXPECT_EQ(codePoint, 0x2013);
    EXPECT_FALSE(cp1252.ToUnicode(0x8E, codePoint));
    EXPECT_EQ(codePoint, 0);
    EXPECT_FALSE(cp1252.ToUnicode('A', codePoint));

    // cp437de differs from cp437 in the sharp s and the black square.
    const InputEncoding de(5, InputEncoding::kReading), us(4, InputEncoding::kReading);
    ASSERT_TRUE(de.ToUnicode(0xE1, codePoint));
    EXPECT_EQ(codePoint, 0x00DF);
    ASSERT_TRUE(us.ToUnicode(0xE1, codePoint));
    EXPECT_EQ(codePoint, 0x03B2);
    EXPECT_TRUE(de.ToUnicode(0xFE, codePoint));
    EXPECT_FALSE(us.ToUnicode(0xFE, codePoint));

    // A number without a table gives an instance whose lookups fail.
    EXPECT_EQ(InputEncoding::ResourceId(0), 0);
    EXPECT_EQ(InputEncoding::ResourceId(22), 0);
    const InputEncoding missing(22, InputEncoding::kReading);
    EXPECT_FALSE(missing.ToUnicode(0xE9, codePoint));
    // Direction 2 is neither reading nor writing, so neither map is filled although table 9
    // exists.
    const InputEncoding sideways(9, 2);
    EXPECT_FALSE(sideways.ToUnicode(0xE9, codePoint));
    EXPECT_FALSE(sideways.ToByte(0xE9, byte, mode));
}

TEST_F(InputEncodingTest, BuiltInConversionsWithoutTheSystem)
{
    // The UTF-8 rows cover what a strict decoder refuses: ED A0 80 would be the surrogate U+D800,
    // C0 80 and E0 9F 80 are overlong, F4 90 80 80 lies above U+10FFFF, and a lone 80 has no lead
    // byte. F0 9F 98 80 is U+1F600 and needs two units, so with room for one it fails instead of
    // giving half a pair.
    struct Case {
        std::uint32_t codePage;
        std::string bytes;
        int capacity;
        std::u16string expected;  // empty: fails
    } cases[] = {
        {65001, "\xE2\x82\xAC", 8, u"\u20AC"},
        {65001, "\xED\xA0\x80", 8, u""},
        {65001, "\xF0\x9F\x98\x80", 8, u"\xD83D\xDE00"},
        {65001, "\xF0\x9F\x98\x80", 1, u""},
        {65001, "\xC0\x80", 8, u""},
        {65001, "\xC3\xA9", 8, u"\u00E9"},
        {65001, "\xE0\x9F\x80", 8, u""},
        {65001, "\xF4\x90\x80\x80", 8, u""},
        {65001, "\x80", 8, u""},
        {65001, "A", 8, u"A"},
        {932, "\x83\x97", 8, u"\u0391"},
        {932, "\x83\xB7", 8, u"\u03B1"},
        {932, "\x82\xA0", 8, u"\u3042"},
        {932, "\xB1", 8, u"\uFF71"},
        {932, "\x82\x20", 8, u""},
        {932, "A", 8, u"A"},
        {1251, "\xC0", 8, u"\u0410"},
        {1252, "\x80", 8, u"\u20AC"},
        {1252, "\x81", 8, u""},
        {874, "\xA1", 8, u"\u0E01"},
        {437, "\x80", 8, u""},
        {437, "z", 8, u"z"},
    };
    for (const Case& c : cases) {
        Use(c.codePage, false);
        EXPECT_EQ(Convert(c.bytes, c.capacity), c.expected) << c.codePage << " " << c.bytes;
    }
    char16_t out[2];
    EXPECT_EQ(CodePageToUnicode("A", 1, nullptr, 2), 0);
    EXPECT_EQ(CodePageToUnicode("A", 1, out, 0), 0);
    EXPECT_EQ(CodePageToUnicode(nullptr, 1, out, 2), 0);
}

// Code page 932 has its lead bytes in two ranges, 81 to 9F and E0 to FC. B1 lies between them and
// is a character by itself, so a single range check would be wrong.
TEST_F(InputEncodingTest, LeadBytes)
{
    Use(932, false);
    EXPECT_TRUE(CodePageIsLeadByte(0x82));
    EXPECT_TRUE(CodePageIsLeadByte(0xE0));
    EXPECT_FALSE(CodePageIsLeadByte(0xB1));
    EXPECT_FALSE(CodePageIsLeadByte('A'));
    Use(932, true);
    EXPECT_TRUE(CodePageIsLeadByte(0x82));
    EXPECT_FALSE(CodePageIsLeadByte('A'));
    Use(1252, false);
    EXPECT_FALSE(CodePageIsLeadByte(0x82));
    Use(1252, true);
    EXPECT_FALSE(CodePageIsLeadByte(0x82));
}

// ASCII is copied, and other characters become escapes in lower-case hex without leading zeros: C0
// in 1251 is U+0410 and gives 410. A zero byte is escaped too, which is why its string is built
// with an explicit length of 3.
TEST_F(InputEncodingTest, UnicodeEscapesOfCodePageText)
{
    Use(1252, true);
    EXPECT_EQ(Escapes("a\xE9"), "a\\U{e9}");
    EXPECT_EQ(Escapes(std::string("x\0y", 3)), "x\\U{0}y");
    EXPECT_EQ(Escapes(""), "") << "the buffer is emptied even without text";
    Use(1251, true);
    EXPECT_EQ(Escapes("\xC0"), "\\U{410}");
    Use(65001, true);
    EXPECT_EQ(Escapes("\xE2\x82\xAC!"), "\\U{20ac}!");
    // The built-in decoder is chosen here because it is the one shown above to refuse this
    // surrogate.
    Use(65001, false);
    EXPECT_EQ(Escapes("\xED\xA0\x80"), "") << "an invalid sequence appends nothing";
}

}  // namespace
