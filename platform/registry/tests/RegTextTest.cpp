// The lines of a registry file: what is read from each, which lines are
// refused, and what is written reads back.
#include "platform/registry/RegText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lwp::regtext::LineKind;
using Bytes = std::vector<std::uint8_t>;

// Builds the bytes expected for a quoted string value: its characters and one closing zero, so
// Text("text") is five bytes. The quoted lines below hold no zero themselves; the parser has to
// add it.
Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

TEST(RegText, ValueLinesAreRead)
{
    // A dword is written as a number but stored lowest byte first: 1A2b3C4d becomes 4d 3c 2b 1a.
    // With no digits it gives no bytes rather than four zeros. The type in hex(...) is itself
    // hexadecimal, up to eight digits, and plain hex: means type 3. Blanks may stand after "=",
    // after the colon and around commas.
    const struct {
        const char* line;
        const char* name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {"\"N\"=\"text\"", "N", 1, Text("text")},
        {"  \"N\" =  \"a\\\"b\\\\c\"  ", "N", 1, Text("a\"b\\c")},
        {"\"N\"=\"a\\nb\"", "N", 1, Text("anb")},  // a backslash makes the next character literal
        {"@=\"default\"", "", 1, Text("default")},
        {"\"w\\\"e\"=dword:0000002a", "w\"e", 4, {0x2a, 0, 0, 0}},
        {"\"N\"=dword: 1A2b3C4d ", "N", 4, {0x4d, 0x3c, 0x2b, 0x1a}},
        {"\"N\"=dword:", "N", 4, {}},
        {"\"N\"=hex:01,0,ff", "N", 3, {1, 0, 0xff}},
        {"\"N\"=hex: 01 , 02\t", "N", 3, {1, 2}},
        {"\"N\"=hex:", "N", 3, {}},
        {"\"N\"=hex(7):61,00,00", "N", 7, {'a', 0, 0}},
        {"\"N\"=hex(FFFFFFFF):00", "N", 0xffffffffu, {0}},
    };
    for (const auto& c : cases) {
        // A value line must leave the key argument alone, so it starts with a marker that any
        // stray write would replace.
        std::string key = "untouched";
        lwp::regtext::ValueLine value;
        ASSERT_EQ(lwp::regtext::ParseLine(c.line, key, value), LineKind::kValue) << c.line;
        EXPECT_EQ(value.name, c.name) << c.line;
        EXPECT_EQ(value.type, c.type) << c.line;
        EXPECT_EQ(value.data, c.data) << c.line;
        EXPECT_EQ(key, "untouched") << c.line;
    }
}

TEST(RegText, BadLinesAreRefusedAndChangeNothing)
{
    const char* const bad[] = {
        "",
        "   ",
        "REGEDIT4",
        "garbage",
        "N=\"x\"",
        "\"unclosed=\"x\"",
        "\"N\"",
        "\"N\"\"x\"",
        "@",
        "\"N\"=",
        "\"N\"=42",
        "\"N\"=word:1",
        "\"N\"=\"unclosed",
        "\"N\"=\"x\" tail",
        "\"N\"=\"x\\",
        "\"N\"=dword:123456789",
        "\"N\"=dword:xyz",
        "\"N\"=dword:12 34",
        "\"N\"=dword:-1",
        "\"N\"=dword:0x1",
        "\"N\"=hex:01,,02",
        "\"N\"=hex:,01",
        "\"N\"=hex:01 02",
        "\"N\"=hex:012",
        "\"N\"=hex:0g",
        "\"N\"=hex:41\\",
        "\"N\"=hex:41,\\ 42",
        "\"N\"=hex():41",
        "\"N\"=hex(7)41",
        "\"N\"=hex(123456789):41",
        "\"N\"=hex(x):41",
    };
    for (const char* line : bad) {
        // Every output is filled beforehand, so a parser that stores a name, type or some bytes
        // before it finds the error fails here.
        std::string key = "kept";
        lwp::regtext::ValueLine value;
        value.name = "kept";
        value.type = 9;
        value.data = {9};
        EXPECT_EQ(lwp::regtext::ParseLine(line, key, value), LineKind::kBad) << line;
        EXPECT_EQ(key, "kept") << line;
        EXPECT_EQ(value.name, "kept") << line;
        EXPECT_EQ(value.type, 9u) << line;
        EXPECT_EQ(value.data, Bytes{9}) << line;
    }
    // A damaged key line has a kind of its own: readers end the key before it.
    std::string key = "kept";
    lwp::regtext::ValueLine value;
    EXPECT_EQ(lwp::regtext::ParseLine("[no closing bracket", key, value), LineKind::kBadKey);
    EXPECT_EQ(key, "kept");
}

TEST(RegText, KeyLinesAndContinuedValues)
{
    // The last "]" on the line ends the key, so "[A]x] tail" names "A]x" and the tail is ignored.
    // The continued lines expect an empty key because they leave it as it was passed in.
    const struct {
        const char* line;
        LineKind kind;
        const char* key;
    } cases[] = {
        {"[HKEY_CURRENT_USER\\A\\B]", LineKind::kKey, "HKEY_CURRENT_USER\\A\\B"},
        {"  [A]x] tail", LineKind::kKey, "A]x"},
        {"[]", LineKind::kKey, ""},
        {"\"B\"=hex:41,\\", LineKind::kContinues, ""},
        {"\"B\"=hex:\\  ", LineKind::kContinues, ""},
        {"\"B\"=hex(7):41,00,\\", LineKind::kContinues, ""},
    };
    for (const auto& c : cases) {
        std::string key;
        lwp::regtext::ValueLine value;
        EXPECT_EQ(lwp::regtext::ParseLine(c.line, key, value), c.kind) << c.line;
        EXPECT_EQ(key, c.key) << c.line;
    }
    // The joined text must parse as if it had been one line, so the backslash must not survive and
    // the blanks before 42 must do no harm.
    std::string line = "\"B\"=hex:41,\\";
    lwp::regtext::JoinContinued(line, "  42,43");
    std::string key;
    lwp::regtext::ValueLine value;
    ASSERT_EQ(lwp::regtext::ParseLine(line, key, value), LineKind::kValue);
    EXPECT_EQ(value.data, (Bytes{0x41, 0x42, 0x43}));
}

// Written lines read back, long byte values broken before a byte once the
// line has reached 80 characters, with no indentation.
TEST(RegText, WrittenLinesReadBack)
{
    // 300 bytes take some 900 characters of hex, enough for many line breaks. As 7 is odd, the
    // first 256 entries run through every byte value once.
    Bytes many(300);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i * 7);
    const struct {
        const char* name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {"we\"ird\\name", 3, many},
        {"", 7, {'x', 0, 'y', 0, 0}},
        {"N", 0, {}},
        {"Long binary value name", 3, many},
    };
    for (const auto& c : cases) {
        std::string text = lwp::regtext::NamePart(c.name);
        // The last argument is the length of the name already on the line, so a long name brings
        // the first break forward.
        lwp::regtext::AppendHexData(text, c.type, c.data, text.size());
        std::size_t start = 0;
        std::string line;
        std::string key;
        lwp::regtext::ValueLine value;
        LineKind kind;
        // Reads as a file reader would: parse what has been gathered, and fetch another written
        // line only while the answer is kContinues.
        for (;;) {
            const std::size_t end = text.find('\n', start);
            const std::string written = text.substr(start, end == std::string::npos ? end : end - start);
            // A line is broken only after reaching 80 characters, so it may run over by the last
            // byte, its comma and the backslash.
            EXPECT_LE(written.size(), 90u);
            EXPECT_NE(written.front(), ' ');
            if (line.empty()) line = written;
            else lwp::regtext::JoinContinued(line, written);
            kind = lwp::regtext::ParseLine(line, key, value);
            if (kind != LineKind::kContinues) break;
            // Without this stop, npos + 1 would wrap to 0 and the loop would begin again at the
            // first line.
            ASSERT_NE(end, std::string::npos) << text;
            start = end + 1;
        }
        ASSERT_EQ(kind, LineKind::kValue) << text;
        EXPECT_EQ(value.name, c.name);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data);
    }
    EXPECT_EQ(lwp::regtext::NamePart("a\"b") + lwp::regtext::Quoted("c\\d"), "\"a\\\"b\"=\"c\\\\d\"");
    // The reverse of reading: the last byte, 1, becomes the leading digits 01. Empty data gives no
    // digits, which the parser reads back as empty.
    EXPECT_EQ(lwp::regtext::DwordData({0x2a, 0, 0, 1}), "dword:0100002a");
    EXPECT_EQ(lwp::regtext::DwordData({}), "dword:");
    std::string hex = "@=";
    // Type 11 is written as b, since the reader takes the type as hexadecimal.
    lwp::regtext::AppendHexData(hex, 11, {0xab, 1}, hex.size());
    EXPECT_EQ(hex, "@=hex(b):ab,01");
}

}  // namespace
