/*
 * Drives PagedStore through its public calls and compares both the answers and the bytes of its
 * spill files with what is expected. The fixture gives a test its own folder and store; Open
 * yields a handle, and Insert, Run, Keys and Count wrap Execute around that handle and a table
 * number. Several tests lower the cache limit to 2 and open a third database, which pushes the
 * second to disk, and then touch it again to make it reload. Others put foreign or damaged bytes
 * on disk first. The last test replays seeded operations against a std::map.
 */
#include "store/PagedStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PagedStoreTestSupport.h"

namespace {

using Op = PagedStore::Op;

class PagedStoreTest : public ::testing::Test {
protected:
    // Mode 2 is used for names with no file yet, mode 1 for files the test has already written.
    int Open(const std::string& name, int mode = 2) { return pages.OpenDatabase(dir.File(name).c_str(), 0, 0, mode); }

    // Takes value by copy because Execute wants the address of a writable integer. Only an answer
    // of exactly 1 counts as success.
    bool Insert(int db, int table, const std::string& key, std::uint32_t value, const std::string& data = std::string())
    {
        char buffer[1024];  // room for the over-long keys that are refused
        // Copies the terminator as well, so a key may have at most 1023 bytes here; the longest
        // one used has 512.
        std::memcpy(buffer, key.c_str(), key.size() + 1);
        std::uint32_t length = static_cast<std::uint32_t>(data.size());
        // Execute has one data pointer for both directions and it is not const, hence the cast for
        // bytes that are only handed in.
        return pages.Execute(Op::kInsert, db, table, buffer, &value, const_cast<char*>(data.data()), &length) == 1;
    }

    struct Found {
        bool ok = false;
        std::string key;
        std::uint32_t value = 0;
        std::string data;
    };

    // Runs a delivering operation with room for size data bytes.
    Found Run(int op, int db, int table, const std::string& key, std::uint32_t size = 4096)
    {
        // Key, value and length all travel both ways: the buffer goes in with the key to start
        // from and comes back with the key reached, and length goes in as the room available and
        // comes back as the bytes delivered. On failure the key and data fields stay empty.
        Found found;
        char buffer[1024];  // room for the over-long keys that are refused
        std::memcpy(buffer, key.c_str(), key.size() + 1);
        // One byte more than the store is told about, so that data() is a real pointer even when
        // size is 0.
        std::vector<char> data(size + 1);
        std::uint32_t length = size;
        found.ok = pages.Execute(op, db, table, buffer, &found.value, data.data(), &length) == 1;
        if (found.ok) {
            found.key = buffer;
            found.data.assign(data.data(), length);
        }
        return found;
    }

    std::vector<std::string> Keys(int db, int table)
    {
        std::vector<std::string> keys;
        // Each step starts from the key the previous one delivered, and the first refusal ends the
        // walk. An empty table and a refused handle therefore both give an empty list.
        for (Found f = Run(Op::kFirst, db, table, ""); f.ok; f = Run(Op::kNext, db, table, f.key)) keys.push_back(f.key);
        return keys;
    }

    std::uint32_t Count(int db, int table)
    {
        // The answer of Execute is ignored, so a refused call reads as 0, just like an empty
        // table. Tests that must tell the two apart also ask for kIsValid or a record.
        std::uint32_t count = 0;
        pages.Execute(Op::kCount, db, table, nullptr, &count, nullptr, nullptr);
        return count;
    }

    // Declared before the store so that it is destroyed after it: the folder still exists while
    // the store shuts down.
    StoreTempDir dir;
    PagedStore pages;
};

// Works on one table from start to end, so each step depends on the records the earlier ones left
// behind.
TEST_F(PagedStoreTest, RecordsStaySortedAndOperationsAnswerAsDocumented)
{
    const int db = Open("a.db");
    ASSERT_EQ(db, 1);
    // Keys go in unsorted. Each record's value is the character code of its key and its data is
    // "d" plus the key, so "p" carries 'p' and "dp".
    for (const char* key : {"m", "c", "x", "a", "p"})
        ASSERT_TRUE(Insert(db, 4, key, static_cast<std::uint32_t>(key[0]), std::string("d") + key));
    EXPECT_EQ(Keys(db, 4), (std::vector<std::string>{"a", "c", "m", "p", "x"}));
    EXPECT_EQ(Count(db, 4), 5u);

    // A key is held once; keys a spill file could not carry are refused.
    EXPECT_FALSE(Insert(db, 4, "m", 1));
    EXPECT_FALSE(Insert(db, 4, "line\nfeed", 1));
    // The limit lies between these two lines: 512 characters are refused, while 511 plus the
    // terminator just fill a 512-byte key buffer.
    EXPECT_FALSE(Insert(db, 4, std::string(512, 'k'), 1));
    EXPECT_TRUE(Insert(db, 4, std::string(511, 'z'), 1));

    Found got = Run(Op::kGet, db, 4, "p");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.value, static_cast<std::uint32_t>('p'));
    EXPECT_EQ(got.data, "dp");
    EXPECT_FALSE(Run(Op::kGet, db, 4, "b").ok);

    // Delivery is cut to the caller's length.
    Found cut = Run(Op::kSeek, db, 4, "c", 1);
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.data, "d");

    // Stepping past either end fails; it does not wrap round to the other end.
    EXPECT_FALSE(Run(Op::kPrevious, db, 4, "a").ok);
    EXPECT_FALSE(Run(Op::kNext, db, 4, std::string(511, 'z')).ok);
    EXPECT_EQ(Run(Op::kPrevious, db, 4, "m").key, "c");
    EXPECT_EQ(Run(Op::kLast, db, 4, "").key, std::string(511, 'z'));

    char key[512] = "m";
    std::uint32_t length = 3;
    // A null value pointer changes the data alone: the record keeps the value it was inserted
    // with.
    ASSERT_EQ(pages.Execute(Op::kUpdate, db, 4, key, nullptr, const_cast<char*>("new"), &length), 1);
    EXPECT_EQ(Run(Op::kGet, db, 4, "m").data, "new");
    EXPECT_EQ(Run(Op::kGet, db, 4, "m").value, static_cast<std::uint32_t>('m'));

    std::strcpy(key, "m");
    EXPECT_EQ(pages.Execute(Op::kDelete, db, 4, key, nullptr, nullptr, nullptr), 1);
    // Uses the buffer exactly as the first delete left it. The 0 shows that the record is gone and
    // that no neighbour's key was put in the buffer, which would have deleted a second record.
    EXPECT_EQ(pages.Execute(Op::kDelete, db, 4, key, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Keys(db, 4), (std::vector<std::string>{"a", "c", "p", "x", std::string(511, 'z')}));

    std::uint32_t id = 0;
    // Ids belong to the database and not to a table. The first one handed out is 1.
    EXPECT_EQ(pages.Execute(Op::kNextId, db, 0, nullptr, &id, nullptr, nullptr), 1);
    EXPECT_EQ(id, 1u);
    pages.Execute(Op::kNextId, db, 0, nullptr, &id, nullptr, nullptr);
    EXPECT_EQ(id, 2u);
}

TEST_F(PagedStoreTest, DeletingWalksTheCursorToANeighbourAndTheTableEmptiesCleanly)
{
    const int db = Open("a.db");
    for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(Insert(db, 4, key, 0));
    // The order covers each kind of neighbour: "c" is last and has only one before it, "a" is then
    // first and has only one after it, and "b" is alone and has none.
    for (const char* key : {"c", "a", "b"}) {
        char buffer[512];
        std::strcpy(buffer, key);
        ASSERT_EQ(pages.Execute(Op::kDelete, db, 4, buffer, nullptr, nullptr, nullptr), 1) << key;
    }
    EXPECT_EQ(Count(db, 4), 0u);
    EXPECT_FALSE(Run(Op::kFirst, db, 4, "").ok);
    EXPECT_FALSE(Run(Op::kLast, db, 4, "").ok);
    // An insert must work again after the cursor has lost its last record.
    ASSERT_TRUE(Insert(db, 4, "z", 0));
    EXPECT_EQ(Keys(db, 4), std::vector<std::string>{"z"});
}

TEST_F(PagedStoreTest, BadHandlesTablesAndOperationsAnswerZero)
{
    const int db = Open("a.db");
    std::uint32_t value = 0;
    char key[512] = "k";
    // Each case has one bad part and the rest good: handle 0, a handle never opened, table 250, a
    // negative table, and two operation numbers that do nothing. Tables end at 249, as the
    // directory's 1000 bytes of counts hold 250 four-byte entries.
    struct Case {
        int op, db, table;
    } cases[] = {
        {Op::kCount, 0, 4}, {Op::kCount, 7, 4}, {Op::kCount, db, 250}, {Op::kCount, db, -1}, {14, db, 4}, {Op::kOpNone, db, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages.Execute(c.op, c.db, c.table, key, &value, nullptr, nullptr), 0) << c.op << " " << c.db << " " << c.table;
    // A validity check needs no key, value or data, so null is accepted for all of them.
    EXPECT_EQ(pages.Execute(Op::kIsValid, db, 0, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(pages.CloseDatabase(5));
    EXPECT_EQ(pages.AllocateTable(5), 0);
}

TEST_F(PagedStoreTest, DirectoryNeedsTwoThousandBytesAndListsCountsThenFlags)
{
    const int db = Open("a.db");
    pages.MarkTableUsed(db, 7);
    ASSERT_TRUE(Insert(db, 7, "a", 0));
    ASSERT_TRUE(Insert(db, 7, "b", 0));
    // The filler 0xEE differs from every byte checked below, so an entry that was not written, or
    // a write past the end, would show.
    std::vector<unsigned char> out(2100, 0xEE);
    // One byte short is refused outright. With 2100 bytes offered, the length comes back as the
    // 2000 really used.
    std::uint32_t length = 1999;
    EXPECT_EQ(pages.Execute(Op::kDirectory, db, 0, nullptr, nullptr, out.data(), &length), 0);
    length = 2100;
    ASSERT_EQ(pages.Execute(Op::kDirectory, db, 0, nullptr, nullptr, out.data(), &length), 1);
    EXPECT_EQ(length, 2000u);
    // Entries are four bytes wide, so table 7 starts at byte 28 and its flag at 1028. Only the
    // first byte is read, which is enough for these small numbers stored low byte first.
    EXPECT_EQ(out[7 * 4], 2);  // count of table 7
    EXPECT_EQ(out[1000 + 7 * 4], 1);  // in-use flag of table 7
    EXPECT_EQ(out[1000 + 6 * 4], 0);
    EXPECT_EQ(out[2000], 0xEE);  // nothing past 2000 bytes
}

TEST_F(PagedStoreTest, AllocateTableSkipsIndexZeroAndRunsOut)
{
    const int db = Open("a.db");
    // The lowest free index is handed out first. Index 0 is not given out, which leaves 0 to mean
    // that no table is free.
    for (int expected = 1; expected < PagedStore::kTableCount; ++expected) ASSERT_EQ(pages.AllocateTable(db), expected);
    EXPECT_EQ(pages.AllocateTable(db), 0);
    pages.MarkTableFree(db, 17);
    EXPECT_EQ(pages.AllocateTable(db), 17);
}

TEST_F(PagedStoreTest, SpillFileHasTheDocumentedLayout)
{
    const int db = Open("a.db");
    pages.MarkTableUsed(db, 5);
    pages.MarkTableUsed(db, 7);
    std::uint32_t id = 0;
    pages.Execute(Op::kNextId, db, 0, nullptr, &id, nullptr, nullptr);
    // The explicit length of 5 is needed because the text holds a zero byte. Together with the
    // line feed it shows that data is found by its stated length and not by looking for a line
    // end.
    ASSERT_TRUE(Insert(db, 7, "k2", 9, std::string("a\nb\0c", 5)));
    // Inserted second but expected first in the file, as records are written in key order. The
    // value is the largest 32-bit one, which must be written without a sign.
    ASSERT_TRUE(Insert(db, 7, "k1", 4294967295u, ""));
    ASSERT_TRUE(pages.Save(db));

    // The 8 that ends the header is the number of table blocks that follow: one more than the
    // highest table in use, 7, with the unused tables below it written too.
    std::string expected = "Korvane Software, Inc. Ombrel 1.2\n1\n1\n1\n8\n";
    for (int i = 0; i < 8; ++i) {
        // A block is the table's index, its in-use flag and its record count. Each record then
        // follows as value, key, data length, the data itself and a closing line feed, so empty
        // data leaves "0" and a blank line.
        if (i == 5) expected += "5\n1\n0\n";
        else if (i == 7) expected += "7\n1\n2\n4294967295\nk1\n0\n\n9\nk2\n5\n" + std::string("a\nb\0c", 5) + "\n";
        else expected += std::to_string(i) + "\n0\n0\n";
    }
    EXPECT_EQ(ReadBytes(dir.File("a.db")), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.db.tmp")));
}

TEST_F(PagedStoreTest, LeastRecentlyUsedDatabaseSpillsAndComesBackIntact)
{
    pages.SetCacheLimit(2);
    ASSERT_EQ(Open("1.db"), 1);
    const int second = Open("2.db");
    // Sixteen bytes with a line feed, a zero and a carriage return, then 3000 zeros: 3016 bytes
    // that come back whole only if the file is handled as binary throughout.
    const std::string data = std::string("line\nfeed\0zero\r\n", 16) + std::string(3000, '\0');
    pages.MarkTableUsed(second, 9);
    ASSERT_TRUE(Insert(second, 9, "\xC0\x80\x80\x80", 77, data));
    ASSERT_TRUE(Insert(second, 9, "\xC0\x80\x80\x81", 78, "\n"));
    ASSERT_TRUE(Insert(second, 9, "\xC0\x80\x80\x82", 79, ""));
    std::uint32_t id = 0;
    pages.Execute(Op::kNextId, second, 0, nullptr, &id, nullptr, nullptr);
    // The first database is the oldest, but handle 1 is never evicted.
    EXPECT_EQ(ReadBytes(dir.File("2.db")), "");

    const int third = Open("3.db");
    ASSERT_EQ(third, 3);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the banner.
    EXPECT_EQ(ReadBytes(dir.File("2.db")).rfind("Korvane Software, Inc. Ombrel 1.2\n", 0), 0u);
    EXPECT_EQ(ReadBytes(dir.File("1.db")), "");

    // Touching the spilled database spills the third and reloads the second.
    EXPECT_EQ(Count(second, 9), 3u);
    EXPECT_NE(ReadBytes(dir.File("3.db")), "");
    Found a = Run(Op::kGet, second, 9, "\xC0\x80\x80\x80", 8192);
    EXPECT_EQ(a.value, 77u);
    EXPECT_EQ(a.data, data);
    EXPECT_EQ(Run(Op::kGet, second, 9, "\xC0\x80\x80\x81").data, "\n");
    EXPECT_EQ(Run(Op::kGet, second, 9, "\xC0\x80\x80\x82").value, 79u);
    pages.Execute(Op::kNextId, second, 0, nullptr, &id, nullptr, nullptr);
    EXPECT_EQ(id, 2u);  // the id counter came back too
    // Tables 1 to 8 were never marked and are handed out in turn. The jump to 10 proves that the
    // in-use flag of table 9 was saved and loaded.
    for (int expected = 1; expected <= 8; ++expected) ASSERT_EQ(pages.AllocateTable(second), expected);
    EXPECT_EQ(pages.AllocateTable(second), 10);  // table 9 is still in use
}

TEST_F(PagedStoreTest, DatabaseWhoseFileCannotBeWrittenIsNotEvicted)
{
    pages.SetCacheLimit(2);
    Open("1.db");
    const int second = Open("2.db");
    ASSERT_TRUE(Insert(second, 4, "k", 5, "kept"));
    // A folder in the way of the temporary file makes the write fail.
    std::filesystem::create_directory(dir.File("2.db.tmp"));
    // Opening still succeeds although nothing could be spilled: the limit of 2 gives way, and the
    // second database stays in memory with its records.
    ASSERT_NE(Open("3.db"), 0);
    EXPECT_EQ(ReadBytes(dir.File("2.db")), "");
    EXPECT_EQ(Run(Op::kGet, second, 4, "k").data, "kept");
}

TEST_F(PagedStoreTest, DamagedSpillFilesAreRefusedWholeAndLeftOnDisk)
{
    const int db = Open("whole.db");
    pages.MarkTableUsed(db, 4);
    ASSERT_TRUE(Insert(db, 4, "a", 1, "first"));
    ASSERT_TRUE(Insert(db, 4, "b", 2, "second\nrecord"));
    ASSERT_TRUE(pages.Save(db));
    const std::string whole = ReadBytes(dir.File("whole.db"));
    const std::size_t dataAt = whole.find("second");

    struct Case {
        // Names the damage in the failure message, as the cases share one loop.
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in the banner", whole.substr(0, 10)},
        {"cut after the banner", whole.substr(0, 34)},
        {"cut in the header", whole.substr(0, 38)},
        {"cut in the data", whole.substr(0, dataAt + 3)},
        {"final line feed missing", whole.substr(0, whole.size() - 1)},
        {"data length too long",
         [&] {
             // The data "second\nrecord" is 13 bytes. Claiming 14 makes the closing line feed part
             // of the data, and nothing is left to close the record.
             std::string s = whole;
             s.replace(s.find("\n13\n"), 4, "\n14\n");
             return s;
         }()},
        {"keys out of order",
         [&] {
             std::string s = whole;
             // '0' sorts before 'a', so the second key now comes before the first. The length is
             // unchanged, which leaves the order as the only damage.
             s.replace(s.find("\nb\n"), 3, "\n0\n");
             return s;
         }()},
        {"number not a number",
         [&] {
             std::string s = whole;
             // The search includes the key "b" because the record count of the table is also a
             // line reading 2; only the value of record "b" may be hit.
             s.replace(s.find("\n2\nb"), 2, "\nx");
             return s;
         }()},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("damaged.db");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(pages.OpenDatabase(path.c_str(), 0, 0, 1), 0) << c.what;
        // A refused file must keep its bytes: opening may neither empty nor delete it.
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
    }
    // The whole file still opens, with everything in it.
    WriteBytes(dir.File("copy.db"), whole);
    const int copy = Open("copy.db", 1);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(Run(Op::kGet, copy, 4, "b").data, "second\nrecord");
}

TEST_F(PagedStoreTest, SpilledDatabaseWithDamagedFileFailsInsteadOfComingBackEmpty)
{
    pages.SetCacheLimit(2);
    Open("1.db");
    const int second = Open("2.db");
    ASSERT_TRUE(Insert(second, 4, "a", 1, "data"));
    Open("3.db");  // spills the second
    // Kept so that the very same bytes can be put back below.
    const std::string spilled = ReadBytes(dir.File("2.db"));
    WriteBytes(dir.File("2.db"), spilled.substr(0, spilled.size() - 3));
    EXPECT_EQ(Count(second, 4), 0u);
    EXPECT_FALSE(Run(Op::kGet, second, 4, "a").ok);
    // The handle is still taken, but it answers as not valid while its file cannot be read.
    EXPECT_EQ(pages.Execute(Op::kIsValid, second, 0, nullptr, nullptr, nullptr, nullptr), 0);
    // Mended, it comes back whole.
    WriteBytes(dir.File("2.db"), spilled);
    // A failed reload is not final: the next touch reads the file again, so the handle works once
    // the file is mended.
    EXPECT_EQ(Run(Op::kGet, second, 4, "a").data, "data");
}

TEST_F(PagedStoreTest, AFileThatIsNotASpillFileOpensEmpty)
{
    WriteBytes(dir.File("text.db"), "just some text\nlines\n");
    const int db = Open("text.db", 1);
    // Text that does not start like the banner opens as an empty database, whereas a file cut
    // inside the banner is refused in the damage test above.
    ASSERT_NE(db, 0);
    EXPECT_FALSE(Run(Op::kFirst, db, 1, "").ok);
}

TEST_F(PagedStoreTest, ClosingDeletesTheFileAndFreesTheSlotForReuse)
{
    Open("1.db");
    const int second = Open("2.db");
    ASSERT_TRUE(Insert(second, 4, "a", 1));
    ASSERT_TRUE(std::filesystem::exists(dir.File("2.db")));
    EXPECT_TRUE(pages.CloseDatabase(second));
    EXPECT_FALSE(std::filesystem::exists(dir.File("2.db")));
    EXPECT_FALSE(pages.CloseDatabase(second));
    // The slot number is given out again, so a handle kept after closing would now reach the new
    // database. The count of 0 shows that the old records did not stay in the slot.
    EXPECT_EQ(Open("again.db"), second);
    EXPECT_EQ(Count(second, 4), 0u);
}

TEST_F(PagedStoreTest, APathThatCannotBeOpenedOrCreatedGivesNoDatabaseBeyondTheFirst)
{
    const std::string missing = dir.File("no/such/folder/x.db");
    EXPECT_EQ(pages.OpenDatabase(missing.c_str(), 0, 0, 2), 1);  // the first lives without a file
    // The store does not create the missing folders, and only the first database may do without a
    // file. Having none, it cannot be saved either.
    EXPECT_EQ(pages.OpenDatabase(missing.c_str(), 0, 0, 2), 0);
    EXPECT_FALSE(pages.Save(1));
}

}  // namespace

// A seeded run of inserts, deletes and lookups, near the cursor and far from
// it, against a sorted map: every answer and the final order must agree, also
// after the database has spilled and come back.
TEST_F(PagedStoreTest, RandomOperationsAgreeWithASortedMap)
{
    ASSERT_EQ(Open("first.db"), 1);  // the first database is never evicted
    const int db = Open("random.db");
    ASSERT_EQ(db, 2);
    std::map<std::string, std::uint32_t> model;
    // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
    std::mt19937 random(2026);
    auto keyOf = [](std::uint32_t n) {
        std::string key;
        // Takes three bits per letter, lowest first, giving letters a to h. For n = 10 the digits
        // are 2, 1 and 0, which makes "cba"; the 512 numbers give 512 different keys.
        for (int i = 0; i < 3; ++i) key.push_back(static_cast<char>('a' + (n >> (i * 3)) % 8));
        return key;
    };
    for (int step = 0; step < 4000; ++step) {
        // With 4000 steps over 512 keys, keys come up again and again, so operations meet both
        // present and absent ones.
        const std::string key = keyOf(random() % 512);
        const bool present = model.count(key) != 0;
        switch (random() % 4) {
        case 0:
            if (!present) {
                ASSERT_TRUE(Insert(db, 5, key, static_cast<std::uint32_t>(step)));
                model[key] = static_cast<std::uint32_t>(step);
            }
            break;
        case 1:
            ASSERT_EQ(Run(Op::kDelete, db, 5, key).ok, present) << key;
            model.erase(key);
            break;
        case 2: {
            const Found got = Run(Op::kGet, db, 5, key);
            ASSERT_EQ(got.ok, present) << key;
            if (present) { EXPECT_EQ(got.value, model[key]); }
            break;
        }
        default: {
            const Found next = Run(Op::kNext, db, 5, key);
            auto it = model.find(key);
            // A key that is not in the table has no next record, even when greater keys exist:
            // kNext needs an exact match to start from.
            const bool hasNext = it != model.end() && std::next(it) != model.end();
            ASSERT_EQ(next.ok, hasNext) << key;
            if (hasNext) { EXPECT_EQ(next.key, std::next(it)->first); }
            break;
        }
        }
    }
    std::vector<std::string> expected;
    for (const auto& [key, value] : model) expected.push_back(key);
    EXPECT_EQ(Keys(db, 5), expected);
    EXPECT_EQ(Count(db, 5), model.size());
    const Found last = Run(Op::kLast, db, 5, "");
    ASSERT_EQ(last.ok, !model.empty());
    if (!model.empty()) { EXPECT_EQ(last.key, model.rbegin()->first); }

    // Spill it and read it back.
    pages.SetCacheLimit(2);
    // Three databases are now open with a limit of 2. The first is exempt and this one is newest,
    // so random.db has to go.
    const int other = Open("other.db");
    ASSERT_EQ(other, 3);
    EXPECT_TRUE(std::filesystem::file_size(dir.File("random.db")) > 0);
    // The first step of this walk reloads the database, so the order checked here is that of the
    // file.
    EXPECT_EQ(Keys(db, 5), expected);
    for (const auto& [key, value] : model) EXPECT_EQ(Run(Op::kGet, db, 5, key).value, value) << key;
}
