/*
 * Tests the registry entry as the common form between key paths, typed data and lines of a .reg
 * file. Paths are split by ParseKeyPath, data is stored by SetEntryData, and FormatFileText and
 * ParseFileLine turn entries into text and back. One test joins the last two in a round trip,
 * including lines broken by a backslash. The last tests compare parsed entries with the current
 * product and check whether one key lies below another. Nothing here reads or writes a hive.
 */
#include "RegistryEntry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Shortcut for tests that need only a path: kind, value name and data keep their defaults. Root 2
// is the current user and 1 the local machine.
RegistryEntry Parsed(const char* path, bool underProduct = false, int root = 2)
{
    RegistryEntry e;
    ParseKeyPath(e, path, underProduct, root);
    return e;
}

TEST(KeyPath, ParsesIntoRootCompanyProductVersionAndSubkey)
{
    struct Case {
        const char* path;
        // When set, the path is taken as a subkey of the current product, whose company, name and
        // version are filled in.
        bool underProduct;
        // Used only when the path names no root: the first case passes 2 but its
        // HKEY_LOCAL_MACHINE prefix gives 1, while the third has no prefix and keeps the 1 passed
        // in.
        int root;
        int wantRoot;
        // Root and company are recognised in any letter case, yet the company keeps the spelling
        // of the path. A path outside the company leaves all four texts empty, and so does an
        // empty path even with underProduct set.
        const char* company;
        const char* product;
        const char* version;
        const char* subkey;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Korvane Software\\Lumenwrite\\5.50\\Options\\Colors", false, 2, 1, "Software\\Korvane Software",
         "Lumenwrite", "5.50", "Options\\Colors"},
        {"hkey_current_user\\SOFTWARE\\korvane software\\Lumenwrite\\5.40", false, 1, 2, "SOFTWARE\\korvane software", "Lumenwrite", "5.40",
         ""},
        {"Software\\Korvane Software\\Lumenwrite\\5.50\\A", false, 1, 1, "Software\\Korvane Software", "Lumenwrite", "5.50", "A"},
        // Only the parts that the path reaches.
        {"Software\\Korvane Software\\Lumenwrite", false, 2, 2, "Software\\Korvane Software", "Lumenwrite", "", ""},
        {"HKEY_CURRENT_USER\\Software\\Other\\Thing", false, 2, 2, "", "", "", ""},
        // Empty components are the registry's business: dropped.
        {"Software\\\\Korvane Software\\Lumenwrite\\5.50\\\\Installation\\", false, 2, 2, "Software\\Korvane Software", "Lumenwrite",
         "5.50", "Installation"},
        {"Options\\Colors", true, 1, 1, "Software\\Korvane Software", "Lumenwrite", "5.50", "Options\\Colors"},
        {"", true, 2, 2, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const RegistryEntry e = Parsed(c.path, c.underProduct, c.root);
        EXPECT_EQ(e.rootIndex, c.wantRoot);
        EXPECT_EQ(e.companyPath, c.company);
        EXPECT_EQ(e.product, c.product);
        EXPECT_EQ(e.version, c.version);
        EXPECT_EQ(e.subkey, c.subkey);
    }
}

TEST(EntryData, StoresByKind)
{
    RegistryEntry e;
    const std::int32_t number = -42;
    // A decimal is kept as text with its closing zero, so -42 becomes four bytes: '-', '4', '2'
    // and 0.
    ASSERT_EQ(SetEntryData(e, LWX_KIND_DECIMAL, &number, 4, false), LWX_OK);
    EXPECT_EQ(std::string(e.data.begin(), e.data.end()), std::string("-42\0", 4));
    // A number needs its four bytes.
    EXPECT_EQ(SetEntryData(e, LWX_KIND_DECIMAL, &number, 2, false), LWX_ERR_DATA_NOT_SUPPLIED);
    // A size without data is refused rather than stored as empty.
    EXPECT_EQ(SetEntryData(e, LWX_KIND_BINARY, nullptr, 3, false), LWX_ERR_DATA_NOT_SUPPLIED);

    // With size 0 the length is found by scanning to the double zero, which gives six bytes here.
    ASSERT_EQ(SetEntryData(e, LWX_KIND_MULTI_STRING, "ab\0c\0\0", 0, false), LWX_OK);
    EXPECT_EQ(std::string(e.data.begin(), e.data.end()), std::string("ab\0c\0\0", 6));
    // The four given bytes end without a zero, so both closing zeros are added and the result
    // matches the one above.
    ASSERT_EQ(SetEntryData(e, LWX_KIND_MULTI_STRING, "ab\0c", 4, false), LWX_OK);
    EXPECT_EQ(std::string(e.data.begin(), e.data.end()), std::string("ab\0c\0\0", 6));
}

TEST(EntryData, UnescapesTextKinds)
{
    // A backslash with three octal digits is one character: octal 101 is 65, 'A'. At most three
    // digits are taken, so \1010 gives "A0". Before another character the backslash just
    // disappears, a doubled quote becomes one, and a lone backslash at the end is dropped.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\101b", "aAb"}, {"\\\\x", "\\x"}, {"say \"\"hi\"\"", "say \"hi\""}, {"\\q\\1010", "qA0"}, {"x\\", "x"},
    };
    for (const Case& c : cases) {
        RegistryEntry e;
        ASSERT_EQ(SetEntryData(e, LWX_KIND_STRING, c.in, 0, true), LWX_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(e.data.data()), c.out) << c.in;
    }
    // With the last argument false the same text is stored as it stands.
    RegistryEntry e;
    ASSERT_EQ(SetEntryData(e, LWX_KIND_STRING, "a\\101b", 0, false), LWX_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(e.data.data()), "a\\101b");
}

std::string Format(const RegistryEntry& e)
{
    std::string text;
    // EXPECT is used because ASSERT cannot return from a function with a result; on failure the
    // test goes on with whatever text was produced.
    EXPECT_EQ(FormatFileText(e, text), LWX_OK);
    return text;
}

// Sets the data directly instead of through SetEntryData, so tests can use bytes that it would
// change or refuse, such as text with more after its zero.
RegistryEntry Value(const char* name, int kind, std::vector<std::uint8_t> data)
{
    RegistryEntry e;
    e.kind = kind;
    e.valueName = name;
    e.data = std::move(data);
    return e;
}

TEST(FileText, FormatsValueLinesByKind)
{
    // An empty name is written as @. Text stops at its first zero, so the 'z' is lost. Dword bytes
    // are little-endian: 1f 00 00 00 gives 0000001f. Plain binary is "hex:", while other kinds put
    // their number in parentheses in hexadecimal. An entry without a value formats to an empty
    // line and still succeeds.
    struct Case {
        RegistryEntry entry;
        const char* line;
    } cases[] = {
        {Value("", LWX_KIND_STRING, {'h', 'i', 0}), "@=\"hi\""},
        {Value("a\"b\\c", LWX_KIND_STRING, {'x', '\\', '"', 0, 'z'}), "\"a\\\"b\\\\c\"=\"x\\\\\\\"\""},
        {Value("N", LWX_KIND_DWORD, {0x1f, 0, 0, 0}), "\"N\"=dword:0000001f"},
        {Value("N", LWX_KIND_DWORD, {}), "\"N\"=dword:"},
        {Value("B", LWX_KIND_BINARY, {0x00, 0xab, 0x10}), "\"B\"=hex:00,ab,10"},
        {Value("M", LWX_KIND_MULTI_STRING, {'A', 0, 0}), "\"M\"=hex(7):41,00,00"},
        {Value("E", LWX_KIND_EXPAND_STRING, {'A', 0}), "\"E\"=hex(2):41,00"},
        {Value("Z", LWX_KIND_NONE, {}), "\"Z\"=hex(0):"},
        {Value("R", 0x1c, {1}), "\"R\"=hex(1c):01"},
        {Value("D", LWX_KIND_DECIMAL, {'1', '2', 0}), "\"D\"=\"12\""},
        {Value("X", LWX_KIND_NO_VALUE, {1}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.entry), c.line);
}

TEST(FileText, BreaksLongBinaryLinesAfterEightyCharacters)
{
    // Each byte equals its index, so the bytes at the line breaks show exactly how many came
    // before.
    std::vector<std::uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const std::string text = Format(Value("Bits", LWX_KIND_BINARY, bytes));

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // The text has no closing line feed, so the last line is collected after the loop.
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 4u);
    // Counts places where two hex digits start, that is, where no hex digit stands before them;
    // "18,19," gives 2.
    const auto bytesOn = [](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            if (std::isxdigit(static_cast<unsigned char>(line[i])) && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                (i == 0 || !std::isxdigit(static_cast<unsigned char>(line[i - 1]))))
                ++n;
        return n;
    };
    EXPECT_EQ(lines[0].substr(0, 11), "\"Bits\"=hex:");
    // The name and "hex:" take 11 characters, leaving room for fewer bytes than on later lines. 27
    // bytes at three characters each make 81, and the counts add up to 25 + 27 + 27 + 21 = 100.
    EXPECT_EQ(bytesOn(lines[0].substr(11)), 25u);
    EXPECT_EQ(bytesOn(lines[1]), 27u);
    EXPECT_EQ(bytesOn(lines[2]), 27u);
    EXPECT_EQ(bytesOn(lines[3]), 21u);
    EXPECT_EQ(lines[0].back(), '\\');
    // The 25th byte is 24, hex 18. A break keeps the comma before the backslash, which is what
    // lets the parser see a continuation.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "18,\\");
    EXPECT_EQ(lines[1].substr(0, 3), "19,");
    // 79 bytes precede this line, and 79 is hex 4f. The last byte has neither comma nor backslash
    // after it.
    EXPECT_EQ(lines[3], "4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,60,61,62,63");
}

TEST(FileText, KeyLineNeedsAKeyPath)
{
    RegistryEntry key;
    ParseKeyPath(key, "Options", true, 1);
    key.kind = LWX_KIND_KEY;
    EXPECT_EQ(Format(key), "[HKEY_LOCAL_MACHINE\\Software\\Korvane Software\\Lumenwrite\\5.50\\Options]");
    // Root 0 has no name to write, but the backslash after it stays.
    key.rootIndex = 0;
    EXPECT_EQ(Format(key), "[\\Software\\Korvane Software\\Lumenwrite\\5.50\\Options]");

    RegistryEntry empty;
    empty.kind = LWX_KIND_KEY;
    std::string text;
    // Called directly because the Format helper expects success.
    EXPECT_EQ(FormatFileText(empty, text), LWX_ERR_DATA_NOT_AVAILABLE);
}

TEST(FileLine, ParsesValueLines)
{
    // Quoted text gains a closing zero, while hex data is taken exactly as listed. A short dword
    // is padded, so 1f gives 1f 00 00 00, but an empty one stores no bytes rather than zero. Hex
    // bytes may have one digit and blanks or tabs around the commas, and the kind in parentheses
    // is read as hexadecimal.
    struct Case {
        const char* line;
        const char* name;
        int kind;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"\"Name\"=\"va\\\\l\\\"ue\"  ", "Name", LWX_KIND_STRING, {'v', 'a', '\\', 'l', '"', 'u', 'e', 0}},
        {"  @ = \"\"", "", LWX_KIND_STRING, {0}},
        {"\"N\"=dword:1f", "N", LWX_KIND_DWORD, {0x1f, 0, 0, 0}},
        {"\"N\"=dword: FFFFFFFE ", "N", LWX_KIND_DWORD, {0xfe, 0xff, 0xff, 0xff}},
        {"\"N\"=dword:", "N", LWX_KIND_DWORD, {}},
        {"\"M\"=hex(7):41,00,00,00", "M", LWX_KIND_MULTI_STRING, {0x41, 0, 0, 0}},
        {"\"B\"=hex: a, 0B ,\t1", "B", LWX_KIND_BINARY, {0x0a, 0x0b, 0x01}},
        {"\"B\"=hex:", "B", LWX_KIND_BINARY, {}},
        {"\"R\"=hex(1c):ff", "R", 0x1c, {0xff}},
        {"\"q\\\"x\"=hex(2):41,00", "q\"x", LWX_KIND_EXPAND_STRING, {0x41, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegistryEntry e;
        ASSERT_EQ(ParseFileLine(e, c.line), LWX_OK);
        EXPECT_EQ(e.valueName, c.name);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.data, c.data);
    }
}

TEST(FileLine, RefusesMalformedLines)
{
    // Several of these sit right beside accepted forms: nine dword digits instead of eight, a
    // backslash directly after a byte instead of after a comma, and text following the backslash.
    const char* bad[] = {
        "REGEDIT4",
        "",
        "   ",
        "Name=\"x\"",
        "\"Name\"",
        "\"Name=\"x\"",
        "\"N\" \"x\"",
        "\"N\"=\"unclosed",
        "\"N\"=\"x\" trailing",
        "\"N\"=dword:123456789",
        "\"N\"=dword:12 34",
        "\"N\"=dword:xyz",
        "\"N\"=hex:,41",
        "\"N\"=hex:41,,42",
        "\"N\"=hex:41 42",
        "\"N\"=hex:414",
        "\"N\"=hex:4g",
        "\"N\"=hex:41\\",
        "\"N\"=hex:41,\\ 42",
        "\"N\"=hex():41",
        "\"N\"=hex(7)41",
        "\"N\"=hex(123456789):41",
        "\"N\"=word:1",
        "\"N\"=42",
    };
    for (const char* line : bad) {
        RegistryEntry e;
        // A refused line must leave the entry as it was, so a value set beforehand has to survive.
        e.valueName = "kept";
        EXPECT_EQ(ParseFileLine(e, line), LWX_ERR_BAD_FORMAT) << line;
        EXPECT_EQ(e.valueName, "kept") << line;
    }
    RegistryEntry e;
    e.valueName = "kept";
    // An unclosed key line has its own result code, apart from the one for bad value lines.
    EXPECT_EQ(ParseFileLine(e, "[no closing bracket"), kParseBadKey);
    EXPECT_EQ(e.valueName, "kept");
}

TEST(FileLine, AsksForContinuationWhereAByteIsExpected)
{
    // A backslash counts as a continuation after a comma or straight after the colon, and blanks
    // may follow it.
    for (const char* line : {"\"B\"=hex:41,\\", "\"B\"=hex:\\  ", "\"B\"=hex(7):41,00,\\"}) {
        RegistryEntry e;
        EXPECT_EQ(ParseFileLine(e, line), kParseContinues) << line;
    }
}

TEST(FileLine, KeyLineNamesItsKeyInFull)
{
    RegistryEntry e;
    // Fills the entry with another root, a version and a subkey first, so that anything carried
    // over into the key line's result would show.
    ParseKeyPath(e, "A\\B", true, 1);
    e.valueName = "old";
    ASSERT_EQ(ParseFileLine(e, "[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite] tail"), LWX_OK);
    EXPECT_EQ(e.kind, LWX_KIND_KEY);
    EXPECT_EQ(e.rootIndex, 2);
    EXPECT_EQ(e.product, "Lumenwrite");
    EXPECT_EQ(e.version, "");
    EXPECT_EQ(e.subkey, "");
    EXPECT_EQ(e.valueName, "");

    // The key ends at the last closing bracket, so an earlier one belongs to the name. In the line
    // above, the text after that bracket is ignored.
    ASSERT_EQ(ParseFileLine(e, "[Software\\Korvane Software\\Lumenwrite\\5.50\\K]x]"), LWX_OK);
    EXPECT_EQ(e.subkey, "K]x");
}

TEST(FileLine, FormattedLinesParseBack)
{
    std::vector<std::uint8_t> bytes(300);
    // The product wraps at 256, and since 7 is odd the 300 bytes run through every byte value.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const RegistryEntry values[] = {
        Value("we\"ird\\name", LWX_KIND_STRING, {'a', '"', '\\', 'b', 0}),
        Value("Long binary value name", LWX_KIND_BINARY, bytes),
        Value("", LWX_KIND_MULTI_STRING, {'x', 0, 'y', 0, 0}),
        Value("N", LWX_KIND_DWORD, {1, 2, 3, 4}),
    };
    for (const RegistryEntry& v : values) {
        std::string text = Format(v);
        // The reader's joining of continued lines.
        RegistryEntry back;
        int rc;
        std::string joined;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            joined += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The whole text joined so far is parsed again on each round, into a new entry, so no
            // round builds on an earlier one.
            rc = ParseFileLine(back = RegistryEntry(), joined);
            if (rc != kParseContinues) break;
            // A continuation on the last line must stop the test: end + 1 would wrap to 0 and the
            // loop would start over on the same text.
            ASSERT_NE(end, std::string::npos);
            // Removes the final backslash and anything after it. The comma stays, so "...,18," and
            // "19,..." join into one list. Searching from the end spares the backslashes in the
            // value name.
            joined.erase(joined.rfind('\\'));
            start = end + 1;
        }
        ASSERT_EQ(rc, LWX_OK) << text;
        EXPECT_EQ(back.valueName, v.valueName);
        EXPECT_EQ(back.kind, v.kind);
        EXPECT_EQ(back.data, v.data);
    }
}

TEST(ProductComparison, ComparesCompanyProductAndVersion)
{
    struct Case {
        const char* path;
        // The result describes the path against product version 5.50. A bare "5" counts as older,
        // while a path without a version is not found at all. Company case matters here, although
        // ParseKeyPath recognises the company in any case.
        int want;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50", LWX_OK},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.40", LWX_ERR_OLDER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\6.00", LWX_ERR_NEWER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\4.90", LWX_ERR_OLDER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.51", LWX_ERR_NEWER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5", LWX_ERR_OLDER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50.1", LWX_ERR_NEWER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\v5.050", LWX_ERR_NEWER_VERSION},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Otherwrite\\5.50", LWX_ERR_OTHER_PRODUCT},
        {"HKEY_CURRENT_USER\\Software\\korvane software\\Lumenwrite\\5.50", LWX_ERR_KEY_NOT_FOUND},
        {"HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite", LWX_ERR_KEY_NOT_FOUND},
        {"HKEY_CURRENT_USER\\Software\\Elsewhere\\Lumenwrite\\5.50", LWX_ERR_KEY_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareWithProduct(Parsed(c.path), ProductEntry()), c.want) << c.path;

    RegistryEntry noRoot = Parsed(ProductPath().c_str());
    // Even the product's own path is not found once it has no root.
    noRoot.rootIndex = 0;
    EXPECT_EQ(CompareWithProduct(noRoot, ProductEntry()), LWX_ERR_KEY_NOT_FOUND);

    // A product version with a further point compares the rest as text.
    RegistryEntry product = ProductEntry();
    product.version = "5.50.b";
    EXPECT_EQ(CompareWithProduct(Parsed("Software\\Korvane Software\\Lumenwrite\\5.50.c"), product), LWX_ERR_NEWER_VERSION);
    EXPECT_EQ(CompareWithProduct(Parsed("Software\\Korvane Software\\Lumenwrite\\5.50.a"), product), LWX_ERR_OLDER_VERSION);
}

TEST(KeyPathTest, LiesUnderWholeComponentsOnly)
{
    // The reference must end where a component of the entry ends: "InstallationData" begins with
    // "Installation", but no backslash follows. Letter case is ignored, and an empty reference
    // subkey covers the whole product.
    struct Case {
        const char* reference;
        const char* entry;
        bool want;
    } cases[] = {
        {"Installation", "Installation", true},
        {"Installation", "Installation\\Paths", true},
        {"Installation", "InstallationData", false},
        {"Installation", "INSTALLATION\\Paths", true},
        {"Installation", "Install", false},
        {"Installation", "", false},
        {"", "Anything", true},
    };
    for (const Case& c : cases) {
        // Parsed with a placeholder subkey and then overwritten, because parsing an empty path
        // would leave company and product empty as well.
        RegistryEntry reference = Parsed("X", true);
        reference.subkey = c.reference;
        EXPECT_EQ(LiesUnder(Parsed(c.entry, true), reference, false), c.want) << c.reference << " / " << c.entry;
    }
    // A reference subkey that ends in a backslash covers what continues it.
    RegistryEntry reference = Parsed("X", true);
    // Set by hand, since ParseKeyPath drops a trailing backslash.
    reference.subkey = "Options\\";
    EXPECT_TRUE(LiesUnder(Parsed("Options\\Colors", true), reference, false));

    // Another version lies under only when the version is ignored.
    const RegistryEntry old = Parsed("Software\\Korvane Software\\Lumenwrite\\5.40\\Installation");
    // The last argument is what tells LiesUnder to ignore the version.
    EXPECT_FALSE(LiesUnder(old, Parsed("Installation", true), false));
    EXPECT_TRUE(LiesUnder(old, Parsed("Installation", true), true));

    // A reference that names a value covers no other entry.
    RegistryEntry valueRef = Parsed("Installation", true);
    valueRef.valueName = "Path";
    EXPECT_FALSE(LiesUnder(Parsed("Installation\\Sub", true), valueRef, true));
}

}  // namespace
