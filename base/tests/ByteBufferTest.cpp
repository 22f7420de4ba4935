/*
 * Exercises a growable byte buffer, the free functions that read, search and compare its contents,
 * and the little-endian field helpers. Each test builds its own buffers, so nothing carries over
 * between tests. Reader and writer locks cut across the operations: a held lock makes conflicting
 * calls fail quietly, and two tests check that the reader count is back at 0 afterwards. Contents
 * are compared with an explicit length, so zero bytes count.
 */
#include "ByteBuffer.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <string>

#include "TextString.h"

namespace {

// A buffer without storage returns null from GetData, so the empty case does not hand that pointer
// to std::string. The explicit length keeps embedded zero bytes.
std::string Bytes(const ByteBuffer& b) { return b.GetLength() ? std::string(b.GetData(), b.GetLength()) : std::string(); }

// Passes the size along, because a plain C string would end at its first zero byte.
ByteBuffer FromBytes(const std::string& s)
{
    ByteBuffer b;
    b.Append(s.data(), static_cast<std::uint32_t>(s.size()));
    return b;
}

}  // namespace

TEST(ByteBufferTest, AppendsDoubleAndAssignmentIsExact)
{
    ByteBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    // A full buffer doubles: the first byte gives capacity 2, byte 3 finds 2 full and moves to 4,
    // byte 5 to 8, byte 9 to 16.
    const std::uint32_t expected[] = {2, 4, 4, 8, 8, 8, 8, 16, 16};
    for (std::uint32_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        b.AppendByte(static_cast<std::uint8_t>('a' + i));
        EXPECT_EQ(b.GetLength(), i + 1);
        EXPECT_EQ(b.GetCapacity(), expected[i]) << "after byte " << i + 1;
    }
    EXPECT_EQ(Bytes(b), "abcdefghi");

    ByteBuffer big(100);
    EXPECT_EQ(big.GetCapacity(), 100u);
    EXPECT_EQ(big.GetLength(), 0u);
    // Assignment reuses storage that is large enough, so 100 stays. An empty buffer gets exactly
    // the 3 bytes needed, without rounding up.
    big.AssignText("abc");
    EXPECT_EQ(big.GetCapacity(), 100u);
    EXPECT_EQ(Bytes(big), "abc");

    ByteBuffer small;
    small.AssignText("abc");
    EXPECT_EQ(small.GetCapacity(), 3u);

    ByteBuffer fromText("hello");
    EXPECT_EQ(fromText.GetCapacity(), 5u);
    EXPECT_EQ(Bytes(fromText), "hello");
    ByteBuffer fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0u);
    EXPECT_EQ(fromNull.GetData(), nullptr);

    ByteBuffer copy(b);
    // The copy is sized by the 9 bytes in use, not by the source's capacity of 16.
    EXPECT_EQ(copy.GetCapacity(), 9u);
    EXPECT_TRUE(copy.Equals(b));
    EXPECT_EQ(b.GetReaderCount(), 0);
}

TEST(ByteBufferTest, AppendFormsAndReplaceWithNothing)
{
    ByteBuffer b;
    b.AppendText("ab");
    // The Z form also stores the terminating zero, so the total is 2 + 2 + 1 = 5 bytes. Null text
    // adds nothing, not even that zero.
    b.AppendTextZ("cd");
    b.AppendText(nullptr);
    b.AppendTextZ(nullptr);
    EXPECT_EQ(Bytes(b), std::string("abcd\0", 5));

    ByteBuffer other("xy");
    b.AppendBuffer(other);
    EXPECT_EQ(Bytes(b), std::string("abcd\0xy", 7));

    // Appending a buffer to itself must survive the reallocation.
    ByteBuffer self("0123456789");
    self.AppendBuffer(self);
    EXPECT_EQ(Bytes(self), "01234567890123456789");
    self.Assign(self);
    EXPECT_EQ(Bytes(self), "01234567890123456789");

    b.Assign(other);
    EXPECT_EQ(Bytes(b), "xy");
    // A null source in replace mode empties the buffer, and the count of 5 is not used to read
    // from it.
    b.Put(nullptr, 5, ByteBuffer::kPutReplace);
    EXPECT_EQ(b.GetLength(), 0u);
}

TEST(ByteBufferTest, LocksGuardTheStorage)
{
    ByteBuffer b("abc");
    const char* reader = b.LockRead();
    ASSERT_NE(reader, nullptr);
    // IsLocked asks whether the given mode is blocked now. One reader blocks writing and
    // read-write, but not further reading.
    EXPECT_TRUE(b.IsLocked(ByteBuffer::kLockWrite));
    EXPECT_TRUE(b.IsLocked(ByteBuffer::kLockReadWrite));
    EXPECT_FALSE(b.IsLocked(ByteBuffer::kLockRead));

    // A held reader refuses every write but grants more readers.
    b.AppendText("zzzzzzzz");
    b.AssignText("q");
    EXPECT_FALSE(b.Reserve(1000));
    EXPECT_FALSE(b.Splice(0, 1, "x", 1));
    EXPECT_FALSE(b.SwapBytes16(1));
    EXPECT_EQ(b.LockWrite(), nullptr);
    EXPECT_EQ(b.LockRead(), reader);
    EXPECT_EQ(Bytes(b), "abc");
    // UnlockRead returns the readers still left. Two LockRead calls succeeded, so this gives 1 and
    // then 0; the refused LockWrite did not change the count.
    EXPECT_EQ(b.UnlockRead(), 1);
    EXPECT_EQ(b.UnlockRead(), 0);
    EXPECT_EQ(b.UnlockRead(), 0);  // never below 0

    char* writer = b.LockWrite();
    ASSERT_NE(writer, nullptr);
    // A writer shuts out readers too, so whatever reads under a lock reports failure: Equals is
    // false although both buffers hold "abc", and the byte search gives -1 although 'a' is there.
    EXPECT_TRUE(b.IsLocked(ByteBuffer::kLockRead));
    EXPECT_EQ(b.LockRead(), nullptr);
    ByteBuffer copy(b);  // a write-locked source gives an empty copy
    EXPECT_EQ(copy.GetLength(), 0u);
    ByteBuffer same("abc");
    EXPECT_FALSE(b.Equals(same));
    TextString text;
    int pos = 0;
    EXPECT_FALSE(ReadBufferText(b, pos, text));
    EXPECT_EQ(FindByteInBuffer(b, 'a'), -1);
    b.UnlockWrite();
    EXPECT_TRUE(b.Equals(same));
    b.AppendText("d");
    EXPECT_EQ(Bytes(b), "abcd");
}

TEST(ByteBufferTest, ReserveAndSetLength)
{
    ByteBuffer b(10);
    // A refused length is not ignored: it is cut to the capacity, so 50 returns false and leaves a
    // length of 10.
    EXPECT_FALSE(b.SetLength(50));
    EXPECT_EQ(b.GetLength(), 10u);
    EXPECT_TRUE(b.SetLength(4));
    EXPECT_EQ(b.GetLength(), 4u);
    // Reserve does not shrink, so asking for 5 keeps 10. Growing goes to exactly 33, not to a
    // power of two, and the length stays 4.
    EXPECT_TRUE(b.Reserve(5));
    EXPECT_EQ(b.GetCapacity(), 10u);
    EXPECT_TRUE(b.Reserve(33));
    EXPECT_EQ(b.GetCapacity(), 33u);
    EXPECT_EQ(b.GetLength(), 4u);

    ByteBuffer empty;
    EXPECT_TRUE(empty.Reserve(0));
    EXPECT_EQ(empty.GetCapacity(), 0u);
}

TEST(ByteBufferTest, Splice)
{
    // Splice replaces count bytes at position with the source: "abc" at 1 with count 1 and "XYZ"
    // keeps 'a', drops 'b' and gives "aXYZc". A position equal to the length appends; one beyond
    // it fails and changes nothing.
    struct Case {
        const char* start;
        std::uint32_t position, count;
        const char* source;
        bool ok;
        const char* result;
    } cases[] = {
        {"abc", 1, 1, "XYZ", true, "aXYZc"}, {"abcdef", 1, 3, "X", true, "aXef"}, {"abc", 3, 0, "de", true, "abcde"},  // at the end
        {"abc", 1, 99, "Q", true, "aQ"},  // count cut to the rest
        {"abc", 0, 3, "", true, ""},         {"abc", 4, 0, "x", false, "abc"},  // beyond the length
    };
    for (const Case& c : cases) {
        ByteBuffer b(c.start);
        EXPECT_EQ(b.Splice(c.position, c.count, c.source, static_cast<std::uint32_t>(std::string(c.source).size())), c.ok)
            << c.start << " " << c.position;
        EXPECT_EQ(Bytes(b), c.result) << c.start << " " << c.position;
    }
    ByteBuffer grown("abc");
    ASSERT_TRUE(grown.Splice(1, 1, "XYZ", 3));
    EXPECT_EQ(grown.GetCapacity(), 5u);  // raised exactly

    ByteBuffer self("abcdefgh");
    // The source lies inside the buffer being grown from 8 to 16 bytes, so its bytes must survive
    // until they are copied.
    ASSERT_TRUE(self.Splice(8, 0, self.GetData(), 8));
    EXPECT_EQ(Bytes(self), "abcdefghabcdefgh");
}

TEST(ByteBufferTest, SwapBytes16StaysInsideTheBytes)
{
    ByteBuffer b("abcde");
    // The count is in 16-bit words, so 1 swaps the first pair. In the next call 5 bytes hold two
    // words: the first pair swaps back, "cd" becomes "dc" and the odd 'e' stays.
    EXPECT_TRUE(b.SwapBytes16(1));
    EXPECT_EQ(Bytes(b), "bacde");
    EXPECT_TRUE(b.SwapBytes16(100));  // only the two whole words there are
    EXPECT_EQ(Bytes(b), "abdce");
}

TEST(ByteBufferTest, ReadBufferText)
{
    ByteBuffer b = FromBytes(std::string("ab\0\0c", 5));
    TextString t;
    int pos = 0;
    EXPECT_TRUE(ReadBufferText(b, pos, t));
    EXPECT_EQ(t, "ab");
    EXPECT_EQ(pos, 3);
    // Position 3 holds an empty string. The result is false, yet the position moves past its zero
    // to 4, so false alone does not mean the end of the buffer.
    EXPECT_FALSE(ReadBufferText(b, pos, t));
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(ReadBufferText(b, pos, t));
    EXPECT_EQ(t, "c");
    // "c" has no terminator, so the position stops at the length, 5.
    EXPECT_EQ(pos, 5);
    EXPECT_FALSE(ReadBufferText(b, pos, t));
    EXPECT_TRUE(t.IsEmpty());
    pos = -2;
    EXPECT_FALSE(ReadBufferText(b, pos, t));
    EXPECT_EQ(b.GetReaderCount(), 0);
}

TEST(ByteBufferTest, ReadBufferRecord)
{
    // The record separator is the three bytes "\n\t\n", here at 1 to 3, between "a" at 0 and "b"
    // at 4.
    ByteBuffer b = FromBytes("a\n\t\nb");
    ByteBuffer rec;
    bool flag = false;
    int pos = 0;
    EXPECT_TRUE(ReadBufferRecord(b, pos, rec, flag, false));
    EXPECT_EQ(Bytes(rec), "a");
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(flag);
    // The first read stopped in front of the separator with the flag still false. This one starts
    // on it, skips it and sets the flag.
    EXPECT_TRUE(ReadBufferRecord(b, pos, rec, flag, false));
    EXPECT_EQ(Bytes(rec), "b");
    EXPECT_EQ(pos, 5);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(ReadBufferRecord(b, pos, rec, flag, false));
    EXPECT_EQ(rec.GetLength(), 0u);

    pos = 1;
    // The flag is still true from the read above. With the last argument true as well, the
    // separator stays in the record.
    EXPECT_TRUE(ReadBufferRecord(b, pos, rec, flag, true));
    EXPECT_EQ(Bytes(rec), "\n\t\nb");

    // A lone separator and a separator cut short at the end.
    ByteBuffer tail = FromBytes("x\n\t");
    pos = 0;
    EXPECT_TRUE(ReadBufferRecord(tail, pos, rec, flag, false));
    EXPECT_EQ(Bytes(rec), "x\n\t");
    ByteBuffer only = FromBytes("\n\t\n");
    pos = 0;
    flag = false;
    // Nothing follows the separator, so no record is returned, but the position and the flag still
    // move on.
    EXPECT_FALSE(ReadBufferRecord(only, pos, rec, flag, true));
    EXPECT_TRUE(flag);
    EXPECT_EQ(pos, 3);
}

TEST(ByteBufferTest, TextSearches)
{
    ByteBuffer abc("abc");
    ByteBuffer empty;
    ByteBuffer zeroed = FromBytes(std::string("ab\0d", 4));
    // Null text behaves like empty text: found at 0, a prefix of both buffers tried, and equal
    // just to the empty one. Finding "d" at 3 in the zeroed buffer shows that a search continues
    // past a zero byte.
    struct Case {
        const ByteBuffer* buffer;
        const char* text;
        int find;
        bool startsWith, equals;
    } cases[] = {
        {&abc, "bc", 1, false, false},    {&abc, "abc", 0, true, true},       {&abc, "ab", 0, true, false},
        {&abc, "abcd", -1, false, false}, {&abc, "x", -1, false, false},      {&abc, "", 0, true, false},
        {&abc, nullptr, 0, true, false},  {&empty, nullptr, 0, true, true},   {&empty, "", 0, true, true},
        {&empty, "a", -1, false, false},  {&zeroed, "abc", -1, false, false},  // a zero in the buffer is a mismatch
        {&zeroed, "d", 3, false, false},
    };
    for (const Case& c : cases) {
        const char* shown = c.text ? c.text : "(null)";
        EXPECT_EQ(FindTextInBuffer(*c.buffer, c.text), c.find) << shown;
        EXPECT_EQ(BufferStartsWith(*c.buffer, c.text), c.startsWith) << shown;
        EXPECT_EQ(BufferEqualsText(*c.buffer, c.text), c.equals) << shown;
    }
    EXPECT_EQ(FindByteInBuffer(zeroed, 0), 2);
    EXPECT_EQ(FindByteInBuffer(zeroed, 'd'), 3);
    EXPECT_EQ(FindByteInBuffer(zeroed, 'z'), -1);
    EXPECT_EQ(FindByteInBuffer(empty, 0), -1);
}

TEST(ByteBufferTest, BufferFindsPrefix)
{
    // A list of zero-terminated strings, 6 + 5 + 1 + 6 = 18 bytes. The text must be a prefix of an
    // entry, so "betamax" fails against "beta".
    ByteBuffer list = FromBytes(std::string("alpha\0beta\0\0gamma\0", 18));
    EXPECT_TRUE(BufferFindsPrefix(list, "al"));
    EXPECT_TRUE(BufferFindsPrefix(list, "beta"));
    EXPECT_FALSE(BufferFindsPrefix(list, "betamax"));
    EXPECT_FALSE(BufferFindsPrefix(list, "gam"));  // after the empty string
    EXPECT_FALSE(BufferFindsPrefix(list, nullptr));
    // The end of the buffer closes the last entry, and "deltas" is one byte longer than what is
    // stored.
    ByteBuffer unterminated("delta");
    EXPECT_TRUE(BufferFindsPrefix(unterminated, "delta"));
    EXPECT_FALSE(BufferFindsPrefix(unterminated, "deltas"));
}

TEST(ByteBufferTest, LittleEndianFieldsWriteLowByteFirstAndReadBack)
{
    ByteBuffer buffer;
    AppendLittle16(buffer, 0x1234);
    AppendLittle32(buffer, 0xDEADBEEFu);
    AppendLittle16(buffer, 0x12345678u);  // only the low 16 bits are a 16-bit field
    ASSERT_EQ(buffer.GetLength(), 8u);
    // Compared as unsigned, since bytes such as 0xEF turn negative where char is signed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.GetData());
    const unsigned char expected[8] = {0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x78, 0x56};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(ReadLittle16(bytes), 0x1234u);
    EXPECT_EQ(ReadLittle32(bytes + 2), 0xDEADBEEFu);
    EXPECT_EQ(ReadLittle16(bytes + 6), 0x5678u);
}
