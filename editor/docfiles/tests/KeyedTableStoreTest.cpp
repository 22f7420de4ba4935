/*
 * Takes the keyed table store through creating, committing, saving, reopening and refusing. A test
 * opens a store on the fixture's page store, writes through a table cursor or as system records,
 * and reads the result back. Closing a newly created store deletes its file, so tests that need
 * the file later commit first and copy or read it while the store is still open. Problems reach
 * the user as alerts, which a recording sink counts by id.
 */
#include "store/KeyedTableStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "PagedStoreTestSupport.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace {

class KeyedTableStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the first store is opened. It leaves room for the few stores a test normally
        // uses, and the spill test lowers it to 2.
        pages.SetCacheLimit(10);
        // Handle 1 is the application's own store, which is never spilled.
        ASSERT_TRUE(appStore.Open(dir.File("app.db").c_str(), 1, 2, true));
    }

    // Reads the version record, kind 11 field 0. The length is passed on because the four bytes
    // contain zeros.
    std::string Version(KeyedTableStore& store)
    {
        ByteBuffer record;
        if (!store.ReadSystemRecord(record, 11, 0)) return "none";
        return std::string(record.GetData(), record.GetLength());
    }

    // Returns "?" when the read fails, which no test here writes as data. Records have to fit the
    // 4096-byte buffer to come back whole.
    static std::string ReadAll(TableCursor& cursor, int slot)
    {
        char bytes[4096];
        DataDescriptor descriptor{2, bytes, sizeof bytes};
        return cursor.ReadData(slot, descriptor) ? std::string(bytes, descriptor.length) : "?";
    }

    // Appends with an explicit length, so text with zero bytes goes in whole.
    static ByteBuffer Bytes(const std::string& text)
    {
        ByteBuffer buffer;
        buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
        return buffer;
    }

    StoreTempDir dir;
    RecordingAlertSink alerts;
    // Declared before the stores that refer to it, and so destroyed after them.
    PagedStore pages;
    KeyedTableStore appStore{pages};
};

TEST_F(KeyedTableStoreTest, NewStoreWithReserveHasTheVersionRecordAndFirstTableFour)
{
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.IsReadOnly());
    EXPECT_TRUE(store.WasCreated());
    EXPECT_EQ(Version(store), std::string("\xF6\0\0\3", 4));
    // With the reserve asked for in Open, named tables begin at index 4. Creating a name that
    // exists returns its index and makes no second table.
    EXPECT_EQ(store.CreateTable("MAIN"), 4);
    EXPECT_EQ(store.CreateTable("MAIN"), 4);
    EXPECT_EQ(store.TableId("MAIN"), 4);
    EXPECT_EQ(store.TableId("Abstract"), 0);
    EXPECT_EQ(store.PathText(), TextString(dir.File("doc.wrk").c_str()));

    // The store was never saved, so its file goes with it. Calls on the closed store then fail
    // quietly, without an alert.
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.File("doc.wrk")));
    EXPECT_EQ(store.CreateTable("MAIN"), 0);
    EXPECT_FALSE(store.Commit(0, 2));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(KeyedTableStoreTest, CommittedStoreSavedAndReopenedKeepsTablesRecordsAndFields)
{
    // Fourteen bytes with a line feed and a zero inside, so any handling as text or as a C string
    // would change them.
    const std::string data = std::string("par\nagraph\0one", 14);
    {
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
        TableCursor main(&store);
        ASSERT_TRUE(main.Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
        TextString first, second;
        ASSERT_TRUE(main.AppendRecord(Bytes(data), first));
        ASSERT_TRUE(main.AppendRecord(Bytes("two"), second));
        ASSERT_TRUE(store.WriteSystemRecord(Bytes("properties"), 5, 7));
        ASSERT_TRUE(store.Commit(0, 2));
        // The store moves to the new file: the old one is gone and the path now names the copy.
        ASSERT_TRUE(store.SaveAs(dir.File("doc.keep").c_str(), 1, 2, true));
        EXPECT_FALSE(std::filesystem::exists(dir.File("doc.wrk")));
        EXPECT_EQ(store.PathText(), TextString(dir.File("doc.keep").c_str()));
        EXPECT_TRUE(store.Verify());
        // The copy must outlive this store, whose closing deletes its file.
        ASSERT_TRUE(CopyFileTo(FileSpec(TextString(dir.File("doc.keep").c_str())), FileSpec(TextString(dir.File("doc.again").c_str()))));
    }
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.again").c_str(), 1, 1, true));
    EXPECT_FALSE(store.WasCreated());
    EXPECT_TRUE(store.Verify());
    TableCursor main(&store);
    // The query asks for a different field, but the table exists, so the stored T,V,0 is what the
    // checks below find.
    ASSERT_TRUE(main.Open("TABLE=MAIN FIELD=T,F,9", 1, 1));
    EXPECT_EQ(main.TableIndex(), 4);
    EXPECT_EQ(main.RecordCount(0), 2);
    EXPECT_EQ(main.FieldCount(), 1);
    TableField field;
    ASSERT_TRUE(main.GetField(0, field));
    EXPECT_EQ(field.type, 2);
    EXPECT_EQ(field.kind, 2);
    EXPECT_EQ(field.number, 0);
    EXPECT_FALSE(main.GetField(1, field));

    const int slot = main.NewSlot();
    ASSERT_TRUE(main.MoveFirst(slot));
    EXPECT_EQ(ReadAll(main, slot), data);
    ASSERT_TRUE(main.MoveNext(slot));
    EXPECT_EQ(ReadAll(main, slot), "two");
    EXPECT_FALSE(main.MoveNext(slot));

    ByteBuffer record;
    ASSERT_TRUE(store.ReadSystemRecord(record, 5, 7));
    EXPECT_EQ(std::string(record.GetData(), record.GetLength()), "properties");
    // The field number is part of the record's identity. A failed read also empties the buffer,
    // which still held "properties" from the read before.
    EXPECT_FALSE(store.ReadSystemRecord(record, 5, 8));
    EXPECT_EQ(record.GetLength(), 0u);
}

TEST_F(KeyedTableStoreTest, OtherFormatVersionIsReportedOnceAndRefused)
{
    {
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(dir.File("old.wrk").c_str(), 1, 2, true));
        // Overwrites the version record with one whose last byte is 2, where a new store has 3, to
        // imitate a file in another format.
        ASSERT_TRUE(store.WriteSystemRecord(Bytes(std::string("\xF6\0\0\2", 4)), 11, 0));
        ASSERT_TRUE(store.Commit(0, 2));
        // The copy is made after the commit, so that it holds the changed record, and before the
        // scope ends and the working file is deleted.
        ASSERT_TRUE(CopyFileTo(FileSpec(TextString(dir.File("old.wrk").c_str())), FileSpec(TextString(dir.File("old.db").c_str()))));
    }
    KeyedTableStore store(pages);
    EXPECT_FALSE(store.Open(dir.File("old.db").c_str(), 1, 1, true));
    EXPECT_FALSE(store.IsOpen());
    ASSERT_EQ(alerts.Count(5197), 1);
    // The message has to name the file, so that the user can tell which one was refused.
    EXPECT_NE(alerts.alerts[0].text.find(dir.File("old.db")), std::string::npos);
}

TEST_F(KeyedTableStoreTest, TruncatedStoreFileIsReportedAndKept)
{
    std::string whole;
    {
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
        TableCursor main(&store);
        ASSERT_TRUE(main.Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
        TextString key;
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(main.AppendRecord(Bytes("paragraph " + std::to_string(i)), key));
        ASSERT_TRUE(store.Commit(0, 2));
        // Read while the store is open, since leaving the scope deletes the file.
        whole = ReadBytes(dir.File("doc.wrk"));
    }
    // Keeps the first two thirds, so the beginning of the file is intact and the damage lies in
    // what is absent.
    const std::string cut = whole.substr(0, whole.size() * 2 / 3);
    WriteBytes(dir.File("cut.db"), cut);
    KeyedTableStore store(pages);
    EXPECT_FALSE(store.Open(dir.File("cut.db").c_str(), 1, 1, true));
    EXPECT_EQ(alerts.Count(5197), 1);
    // The refused file must stay byte for byte as it was, neither repaired nor deleted.
    EXPECT_EQ(ReadBytes(dir.File("cut.db")), cut);
}

TEST_F(KeyedTableStoreTest, OpenRefusesBadModesAndMissingFiles)
{
    KeyedTableStore store(pages);
    EXPECT_FALSE(store.Open(dir.File("missing.db").c_str(), 1, 1, true));
    // 3 is not an accepted mode. After a refusal the object keeps no path and no mode, and can be
    // opened again as below.
    EXPECT_FALSE(store.Open(dir.File("x.db").c_str(), 1, 3, true));
    EXPECT_TRUE(store.PathText().IsEmpty());
    EXPECT_EQ(store.Mode(), 0);
    ASSERT_TRUE(store.Open(dir.File("x.db").c_str(), 1, 2, false));
    EXPECT_FALSE(store.Open(dir.File("y.db").c_str(), 1, 2, false));  // open already
    // Without reserve the named tables start at index 2.
    EXPECT_EQ(store.CreateTable("MAIN"), 2);
}

TEST_F(KeyedTableStoreTest, ExactlyTwoHundredFortySixNamedTablesFit)
{
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
    for (int i = 0; i < 246; ++i) {
        const std::string name = "BIN" + std::to_string(1000 + i);
        // The indexes run without gaps from 4 to 249, so the last of the 246 tables takes 4 + 245.
        ASSERT_EQ(store.CreateTable(name.c_str()), 4 + i);
    }
    EXPECT_FALSE(store.HasRoomFor(1));
    EXPECT_TRUE(store.HasRoomFor(0));
    // The failed creation must not leave a name in the catalog, which the next check confirms.
    EXPECT_EQ(store.CreateTable("ONEMORE"), 0);
    EXPECT_EQ(store.TableId("ONEMORE"), 0);

    // Dropping frees the index, and its next owner starts empty.
    TableCursor bin(&store);
    // BIN1100 was made in the pass with i = 100 and so has index 104. It is given a record to show
    // that dropping the table clears its data.
    ASSERT_TRUE(bin.Open("TABLE=BIN1100", 1, 1));
    TextString key;
    ASSERT_TRUE(bin.AppendRecord(Bytes("old"), key));
    ASSERT_TRUE(store.DropTable("BIN1100", 0));
    EXPECT_EQ(store.TableId("BIN1100"), 0);
    // Every other index is taken, so the new table must get the freed 104.
    EXPECT_EQ(store.CreateTable("FRESH"), 104);
    EXPECT_EQ(store.RecordCount(104), 0);
}

TEST_F(KeyedTableStoreTest, NextTableWalksTheCatalogInNameOrder)
{
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
    store.CreateTable("MAIN");
    store.CreateTable("Abstract");
    store.CreateTable("BIN0001");
    std::vector<std::pair<std::string, int>> seen;
    // Starting at 0 begins the walk. NextTable advances the cursor itself and sets it back to 0 at
    // the end, so the same variable can start another walk.
    int cursor = 0, index = 0;
    TextString name;
    while (store.NextTable(cursor, index, name)) seen.emplace_back(name.str(), index);
    // The indexes show the order of creation, while the names come in byte order, with "Abstract"
    // before "BIN0001" and "MAIN".
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"Abstract", 5}, {"BIN0001", 6}, {"MAIN", 4}}));
    EXPECT_EQ(cursor, 0);
}

TEST_F(KeyedTableStoreTest, SystemRecordsCheckKindAndSize)
{
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
    struct Case {
        // Kinds 2 to 13 are accepted, and the rows test both edges and the values just outside
        // them.
        int kind;
        int field;
        bool ok;
    } cases[] = {{0, 0, false}, {1, 0, false}, {14, 0, false}, {2, 0, true}, {13, 4095, true}};
    for (const Case& c : cases) EXPECT_EQ(store.WriteSystemRecord(Bytes("x"), c.kind, c.field), c.ok) << c.kind;
    // The key is the kind times 4096 plus the low 12 bits of the field, as decimal text: 2 * 4096
    // + 5 is 8197. Field 4096 wraps to 0 and gives 8192, so fields are distinct only up to 4095.
    EXPECT_EQ(SystemRecordKey(2, 5), "8197");
    EXPECT_EQ(SystemRecordKey(2, 4096), "8192");

    ByteBuffer largest;
    // 0x3FFFF, or 262143 bytes, is the largest record that is accepted.
    largest.Append(std::string(0x3FFFF, 'a').data(), 0x3FFFF);
    EXPECT_TRUE(store.WriteSystemRecord(largest, 4, 0));
    ByteBuffer back;
    ASSERT_TRUE(store.ReadSystemRecord(back, 4, 0));
    EXPECT_EQ(back.GetLength(), 0x3FFFFu);
    EXPECT_EQ(alerts.Count(5199), 0);

    // One byte more is refused with alert 5199, before the stored record is touched.
    largest.AppendByte('b');
    EXPECT_FALSE(store.WriteSystemRecord(largest, 4, 0));
    EXPECT_EQ(alerts.Count(5199), 1);
    ASSERT_TRUE(store.ReadSystemRecord(back, 4, 0));
    EXPECT_EQ(back.GetLength(), 0x3FFFFu);  // the old record stays
}

TEST_F(KeyedTableStoreTest, ReadOnlyStoreRefusesWrites)
{
    {
        // Saved with mode 1 the copy is made read-only, and so is the store.
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
        ASSERT_TRUE(store.Commit(0, 2));
        // The open store becomes read-only too, because after SaveAs it works on the new file.
        ASSERT_TRUE(store.SaveAs(dir.File("saved.db").c_str(), 1, 1, true));
        EXPECT_TRUE(store.IsReadOnly());
    }
    {
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(dir.File("w.wrk").c_str(), 1, 2, true));
        TableCursor main(&store);
        ASSERT_TRUE(main.Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
        TextString key;
        ASSERT_TRUE(main.AppendRecord(Bytes("kept"), key));
        ASSERT_TRUE(store.Commit(0, 2));
        ASSERT_TRUE(CopyFileTo(FileSpec(TextString(dir.File("w.wrk").c_str())), FileSpec(TextString(dir.File("ro.db").c_str()))));
    }
    ASSERT_TRUE(SetFileWritable(FileSpec(TextString(dir.File("ro.db").c_str())), 1));
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("ro.db").c_str(), 1, 1, true));
    EXPECT_TRUE(store.IsReadOnly());
    TableCursor main(&store);
    // Opening works on a read-only store because MAIN is already in the file and nothing has to be
    // created.
    ASSERT_TRUE(main.Open("TABLE=MAIN", 1, 1));
    EXPECT_FALSE(main.CanWrite());
    const int slot = main.NewSlot();
    // Stands on a real record, so the refusals below come from the store being read-only and not
    // from a slot without a position.
    ASSERT_TRUE(main.MoveFirst(slot));
    TextString key;
    EXPECT_FALSE(main.AppendRecord(Bytes("no"), key));
    EXPECT_FALSE(main.Append(slot));
    EXPECT_FALSE(main.InsertNear(slot, false, true));
    EXPECT_FALSE(main.Delete(slot));
    char bytes[] = "no";
    EXPECT_FALSE(main.WriteData(slot, DataDescriptor{2, bytes, 2}));
    EXPECT_FALSE(store.WriteSystemRecord(Bytes("no"), 5, 0));
    EXPECT_FALSE(store.Commit(0, 2));
    // Reading still works, and the record is neither changed nor joined by another.
    EXPECT_EQ(ReadAll(main, slot), "kept");
    EXPECT_EQ(main.RecordCount(slot), 1);
}

TEST_F(KeyedTableStoreTest, StoresSpillUnderASmallCacheAndReadBackIntact)
{
    // Four stores besides the application's own share a limit of 2, so they keep pushing each
    // other out to their files.
    pages.SetCacheLimit(2);
    std::vector<std::unique_ptr<KeyedTableStore>> stores;
    // Declared after the stores, so the cursors are destroyed before the stores they point to.
    std::vector<std::unique_ptr<TableCursor>> cursors;
    // Each record differs by store and number, so a mix-up shows. The line feed, zero byte and
    // carriage return reveal any translation on the way to disk and back.
    const auto text = [](int s, int r) { return "store " + std::to_string(s) + std::string("\n\0", 2) + std::to_string(r) + "\r\n"; };
    for (int s = 0; s < 4; ++s) {
        stores.push_back(std::make_unique<KeyedTableStore>(pages));
        ASSERT_TRUE(stores.back()->Open(dir.File("s" + std::to_string(s) + ".wrk").c_str(), 1, 2, true));
        cursors.push_back(std::make_unique<TableCursor>(stores.back().get()));
        ASSERT_TRUE(cursors.back()->Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
        TextString key;
        for (int r = 0; r < 50; ++r) ASSERT_TRUE(cursors.back()->AppendRecord(Bytes(text(s, r)), key));
    }
    // The second round reads each store again after the others have been used, so data that was
    // read back once must survive being pushed out again. Nothing is committed in this test, so
    // bytes found in the files at the end come from spilling.
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < 4; ++s) {
            TableCursor& cursor = *cursors[s];
            const int slot = cursor.NewSlot();
            int r = 0;
            // The walk returns records in the order they were appended, so r is also the number
            // built into the expected text.
            for (bool more = cursor.MoveFirst(slot); more; more = cursor.MoveNext(slot), ++r)
                ASSERT_EQ(ReadAll(cursor, slot), text(s, r)) << s << " " << r;
            EXPECT_EQ(r, 50);
            cursor.FreeSlot(slot);
        }
    }
    // Every one of the four was spilled at least once.
    for (int s = 0; s < 4; ++s) EXPECT_NE(ReadBytes(dir.File("s" + std::to_string(s) + ".wrk")), "") << s;
}

TEST_F(KeyedTableStoreTest, SaveAsOntoItsOwnPathIsRefusedAndKeepsTheStore)
{
    KeyedTableStore store(pages);
    ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
    // Refused before anything happens to the file, which would be both source and target.
    EXPECT_FALSE(store.SaveAs(dir.File("doc.wrk").c_str(), 1, 2, true));
    EXPECT_TRUE(store.IsOpen());
    // A copy that cannot be made leaves the store open as it was.
    EXPECT_FALSE(store.SaveAs(dir.File("no/folder/doc.db").c_str(), 1, 2, true));
    EXPECT_TRUE(store.IsOpen());
    // Creating a table shows that the store still works after both refusals and has not merely
    // kept its open state.
    EXPECT_EQ(store.CreateTable("MAIN"), 4);
}

}  // namespace
