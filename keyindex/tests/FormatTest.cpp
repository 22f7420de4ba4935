// The bytes of an index file, against a file put together by hand.
#include <limits>

#include "IndexFormat.h"
#include "KeyIndexTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first whatever the host's order. The cast to unsigned comes before the
// shift, so a negative value spreads as plain bits: -1 gives FF FF FF FF and 1234 (0x04D2) gives
// D2 04 00 00. The caller must have sized b to hold at + 4 bytes, since operator[] does not check.
void Put32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::int16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

// A new file of this library with the given change counter, pages and
// key types, laid out field by field.
Bytes HandMadeFile(std::int32_t changeCounter, std::int32_t pagesUsed, std::int32_t nextNumber, int table1Type)
{
    // A 1024-byte header followed by ten pages of 1024 bytes, 11264 bytes in all. What is not set
    // below stays zero, and the tests compare the whole file, so those zeros are expected too.
    Bytes b(1024 + 10 * 1024, 0);
    Put32(b, 0, changeCounter);
    const std::pair<int, char> letters[] = {{4, 'V'}, {16, 'A'}, {20, 'L'}, {24, 'I'}, {32, 'D'}, {40, 'A'}, {48, 'T'}, {56, '2'}};
    // Each letter fills a 32-bit field of its own: the character in the low byte, then three zero
    // bytes.
    for (auto [at, c] : letters) Put32(b, at, c);
    b[8] = 1;  // little-endian
    Put32(b, 12, 0);  // root
    Put32(b, 28, 1);  // height
    Put32(b, 36, pagesUsed);
    Put32(b, 44, nextNumber);
    Put32(b, 52, 10);  // pages in file
    Put32(b, 60, -1);  // no free page
    b[172 + 1] = static_cast<std::uint8_t>(table1Type);
    b[172 + 20] = 2;  // the lock table
    Put32(b, 320, -1);
    Put32(b, 324, -1);
    // Page 0: an empty leaf.
    Put32(b, 1024 + 0, 0);
    Put32(b, 1024 + 4, -1);
    Put32(b, 1024 + 8, -1);
    Put16(b, 1024 + 12, 0);
    Put16(b, 1024 + 14, 0);
    // Free bytes in the page: 1024 less the 18 bytes of page header that end here.
    Put16(b, 1024 + 16, 1006);
    return b;
}

// Copies one entry over the zeros at the given offset and moves the offset past it, so that calls
// in a row lay entries end to end. The page's entry count and free space are not touched; the
// caller has to set them at page offsets 14 and 16.
void AddEntry(Bytes& b, std::size_t& at, Bytes entry)
{
    std::copy(entry.begin(), entry.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    at += entry.size();
}

TEST_F(KeyIndexTest, NewFileMatchesTheLayoutByteForByte)
{
    const int h = Client("new.kix");
    ASSERT_NE(h, 0);
    // The client is freed before the file is read, because the closing write raises the change
    // counter that the expected bytes hold.
    Free(h);
    // Made (counter 1), then closed once more (2).
    const Bytes expected = HandMadeFile(2, 1, 1, 0);
    const Bytes actual = ReadAll(Path("new.kix"));
    ASSERT_EQ(actual.size(), 11264u);
    EXPECT_EQ(actual, expected);
}

TEST_F(KeyIndexTest, RecordsAndNumbersAreWrittenAsLaidOut)
{
    const int h = Client("records.kix");
    ASSERT_NE(h, 0);
    // Table 2 goes in before table 1 on purpose: the expected page below has table 1 first, so
    // entries are kept in key order, not in the order of insertion.
    ASSERT_EQ(Insert(h, 2, "a", -1, ""), 1);
    ASSERT_EQ(Insert(h, 1, "ab", 7, "xyz"), 1);
    int number = 0;
    ASSERT_EQ(KeyIndexFunc(KI_NEXT_NUMBER, h, 0, nullptr, &number, nullptr, nullptr), 1);
    EXPECT_EQ(number, 1);
    Free(h);

    // Counter: made 1, two inserts, one number, the close: 5.
    Bytes expected = HandMadeFile(5, 1, 2, 0);
    std::size_t at = 1024 + 18;
    // Table 1, last segment, position 7, key "ab\0", data "xyz": L = 12.
    AddEntry(expected, at, {12, 1, 0x80, 7, 0, 0, 0, 'a', 'b', 0, 'x', 'y', 'z'});
    // Table 2, a record without data is one entry with segment byte 0x80.
    AddEntry(expected, at, {8, 2, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0});
    Put16(expected, 1024 + 14, 2);
    // The first byte of an entry counts the bytes after it, so the two take 12 + 1 and 8 + 1
    // bytes, 22 together, which leaves 984 free.
    Put16(expected, 1024 + 16, static_cast<std::int16_t>(1006 - 22));
    EXPECT_EQ(ReadAll(Path("records.kix")), expected);
}

TEST_F(KeyIndexTest, CountedKeysGiveTableOneKeyTypeTwo)
{
    const int h = Client("counted.kix", KI_KEY_MODE_COUNTED);
    ASSERT_NE(h, 0);
    // The first byte is the number of key bytes that follow. No NUL ends the key, and the stored
    // entry below has none either: 1 length byte, table, segment, 4 position bytes and 4 key bytes
    // make 11.
    unsigned char key[] = {3, 'k', 'e', 'y'};
    int position = 9;
    unsigned length = 0;
    ASSERT_EQ(KeyIndexFunc(KI_INSERT, h, 1, key, &position, nullptr, &length), 1);
    Free(h);
    // Counter 3: made, one insert, the close. The last argument is the key type that counted mode
    // gives table 1.
    Bytes expected = HandMadeFile(3, 1, 1, 2);
    std::size_t at = 1024 + 18;
    AddEntry(expected, at, {10, 1, 0x80, 9, 0, 0, 0, 3, 'k', 'e', 'y'});
    Put16(expected, 1024 + 14, 1);
    Put16(expected, 1024 + 16, 1006 - 11);
    EXPECT_EQ(ReadAll(Path("counted.kix")), expected);

    // A string-key client does not take a file whose table 1 has counted keys.
    EXPECT_EQ(libNewClient(Path("counted.kix").c_str(), 0, 1, 2), 0);
}

TEST_F(KeyIndexTest, HeaderFieldsParseAndFormatBackUnchanged)
{
    Bytes raw = HandMadeFile(77, 12, 5, 0);
    Put32(raw, 64, 1234);  // reserved, carried
    Put32(raw, 72, 8);  // user area of 8 bytes
    for (int i = 0; i < 8; ++i) raw[92 + i] = static_cast<std::uint8_t>(i + 1);
    keyindex::IndexHeader h;
    // The fields set here are chosen to differ from a new file's, so that a field dropped on the
    // way through IndexHeader shows up when the 328 formatted bytes are compared with the raw
    // ones.
    ASSERT_EQ(keyindex::ParseHeader(raw.data(), &h), 0);
    EXPECT_EQ(h.changeCounter, 77);
    EXPECT_EQ(h.pagesUsed, 12);
    EXPECT_EQ(h.userAreaLength, 8);
    std::uint8_t back[328];
    keyindex::FormatHeader(h, back);
    EXPECT_TRUE(std::equal(back, back + 328, raw.begin()));

    Put32(raw, 72, 100);  // outside 1..80 reads as 0
    ASSERT_EQ(keyindex::ParseHeader(raw.data(), &h), 0);
    EXPECT_EQ(h.userAreaLength, 0);
    // Byte 4 holds the first of the scattered letters; one wrong letter is enough for the header
    // to be refused with -5.
    raw[4] = 'W';
    EXPECT_EQ(keyindex::ParseHeader(raw.data(), &h), -5);
}

TEST_F(KeyIndexTest, BigEndianHeaderIsReadInItsOrder)
{
    Bytes raw(328, 0);
    auto be32 = [&raw](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i) raw[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (24 - 8 * i));
    };
    const std::pair<int, char> letters[] = {{4, 'V'}, {16, 'A'}, {20, 'L'}, {24, 'I'}, {32, 'D'}, {40, 'A'}, {48, 'T'}, {56, '2'}};
    for (auto [at, c] : letters) be32(at, c);
    // The same 32-bit 1 that a little-endian file has at byte 8 ends at byte 11 here, which is how
    // the two orders are told apart.
    raw[11] = 1;
    // 300 is 00 00 01 2C in this order and would read as 0x2C010000 in the other, so a missed swap
    // cannot pass. The -1 below reads alike both ways.
    be32(36, 300);
    be32(60, -1);
    keyindex::IndexHeader h;
    ASSERT_EQ(keyindex::ParseHeader(raw.data(), &h), 0);
    EXPECT_TRUE(h.bigEndian);
    EXPECT_EQ(h.pagesUsed, 300);
    EXPECT_EQ(h.firstFree, -1);
}

TEST(KeyOrder, KeyTypesCompareAsTheirEncodingsSay)
{
    using keyindex::CompareKeys;
    // The sign is that of stored against target. For the 16-bit rows the bytes 00 80 and FF 7F are
    // 0x8000 and 0x7FFF: -32768 against 32767 when signed, 32768 against 32767 when unsigned,
    // hence the opposite signs.
    struct Case {
        const char* name;
        int type;
        Bytes stored;
        Bytes target;
        int sign;
    } cases[] = {
        {"string prefix first", 0, {'a', 'b', 0}, {'a', 'b', 'c', 0}, -1},
        {"string bytes unsigned", 0, {0xE9, 0}, {'z', 0}, 1},
        {"case folded", 1, {'A', 'B', 0}, {'a', 'b', 0}, 0},
        {"counted shorter first", 2, {2, 'a', 'b'}, {3, 'a', 'b', 0}, -1},
        {"counted bytes decide", 2, {2, 'b', 'a'}, {3, 'a', 'b', 'c'}, 1},
        {"int32 signed", 3, {0xFF, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0}, -1},
        {"int16 signed", 4, {0x00, 0x80}, {0xFF, 0x7F}, -1},
        {"uint16 unsigned", 10, {0x00, 0x80}, {0xFF, 0x7F}, 1},
        {"six bytes", 9, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool invalid = false;
        const int r = CompareKeys(c.type, c.stored.data(), c.target.data(), false, nullptr, &invalid);
        // Only the sign of the result is compared; its size is not part of what the test expects.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_FALSE(invalid);
    }
    bool invalid = false;
    const std::uint8_t a[4] = {}, b[4] = {1};
    // An unknown key type also returns 0, the value for equal keys, so a caller can tell them
    // apart only by the invalid flag.
    EXPECT_EQ(CompareKeys(12, a, b, false, nullptr, &invalid), 0);
    EXPECT_TRUE(invalid);
    // A NaN counts as less.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float one = 1.0f;
    std::uint8_t fa[4], fb[4];
    std::memcpy(fa, &nan, 4);
    std::memcpy(fb, &one, 4);
    invalid = false;
    EXPECT_LT(CompareKeys(6, fa, fb, false, nullptr, &invalid), 0);
    // With the NaN on the other side the result is still negative: swapping the arguments does not
    // flip the sign.
    EXPECT_LT(CompareKeys(6, fb, fa, false, nullptr, &invalid), 0);
}

TEST(KeyOrder, CompoundKeysCompareByPartsWithDescendingParts)
{
    keyindex::KeySegmentDescriptor parts[3] = {};
    parts[0].bytes[0] = 3;  // int32 ascending
    parts[1].bytes[0] = 4;  // int16 descending
    parts[1].bytes[6] = 1;
    // Type 31 ends the list of parts. With it in the first place, as in the last check of this
    // test, no part is compared and two different keys come out equal.
    parts[2].bytes[0] = 31;
    // Builds a counted key of 7 bytes: the count 6, then the 4-byte and 2-byte parts with no
    // padding between them.
    auto key = [](std::int32_t a, std::int16_t b) {
        Bytes k(7);
        k[0] = 6;
        std::memcpy(&k[1], &a, 4);
        std::memcpy(&k[5], &b, 2);
        return k;
    };
    bool invalid = false;
    auto cmp = [&](const Bytes& x, const Bytes& y) { return keyindex::CompareKeys(8, x.data(), y.data(), false, parts, &invalid); };
    EXPECT_LT(cmp(key(1, 5), key(2, 0)), 0);
    EXPECT_GT(cmp(key(1, 5), key(1, 9)), 0);  // second part descending
    EXPECT_EQ(cmp(key(1, 5), key(1, 5)), 0);
    keyindex::KeySegmentDescriptor empty[1] = {};
    empty[0].bytes[0] = 31;
    EXPECT_EQ(keyindex::CompareKeys(8, key(1, 5).data(), key(9, 9).data(), false, empty, &invalid), 0);
}

}  // namespace

namespace {

TEST_F(KeyIndexTest, AscendingAppendsFillTheirLeaves)
{
    const int h = Client("ascending.kix");
    ASSERT_NE(h, 0);
    for (int i = 0; i < 1000; ++i) {
        char key[8];
        // Zero padding makes byte order follow number order, so each insert lands behind the last.
        // Six characters and the NUL make 7 key bytes; with 1 length byte, table, segment, 4
        // position bytes and 20 of data, an entry takes 34.
        std::snprintf(key, sizeof key, "k%05d", i);
        ASSERT_EQ(Insert(h, 1, key, i, std::string(20, 'd')), 1);
    }
    Free(h);
    // Every entry takes 34 bytes: every leaf but the last is full to within one.
    const Bytes file = ReadAll(Path("ascending.kix"));
    std::int32_t pagesUsed = 0;
    std::memcpy(&pagesUsed, &file[36], 4);
    int leaves = 0;
    int entries = 0;
    for (std::int32_t n = 0; n < pagesUsed; ++n) {
        const std::uint8_t* p = &file[1024 + static_cast<std::size_t>(n) * 1024];
        std::int16_t level, count, free;
        std::int32_t right;
        std::memcpy(&right, p + 4, 4);
        std::memcpy(&level, p + 12, 2);
        std::memcpy(&count, p + 14, 2);
        std::memcpy(&free, p + 16, 2);
        // Pages above level 0 are not leaves and hold no records of their own to count.
        if (level != 0) continue;
        ++leaves;
        entries += count;
        EXPECT_EQ(free, 1006 - 34 * count);
        // A leaf with a right neighbour must have no room for one more entry: 29 entries use 986
        // of 1006 bytes and leave 20.
        if (right != -1) { EXPECT_LT(free, 34) << "leaf " << n; }
    }
    EXPECT_EQ(entries, 1000);
    // Rounds up: 34 leaves of 29 hold 986 records and a 35th takes the other 14.
    EXPECT_EQ(leaves, (1000 + 28) / 29);
}

}  // namespace
