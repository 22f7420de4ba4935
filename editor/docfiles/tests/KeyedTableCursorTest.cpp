/*
 * Checks the arithmetic on record keys and the table cursor that relies on it. A key is a string
 * of bytes from 0x80 to 0xFF, read as the base-128 digits of a fraction, so a new key can be made
 * between two others without touching either. The first tests call the key functions directly. The
 * fixture tests open a cursor on a fresh store and work through numbered slots, each of which
 * holds a position. Append and InsertNear leave the new record's key and number in the scratch
 * slot, where the tests read them.
 */
#include "store/TableCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PagedStoreTestSupport.h"
#include "store/PagedStore.h"

namespace {

// Makes a std::string so that the checks compare contents and not addresses. Its comparison treats
// bytes as unsigned, so it also follows the order of the digits.
std::string Key(const char* key) { return key; }

TEST(KeyedTableKeys, AddAndHalveWorkOnBase128Fractions)
{
    // Room for 511 key bytes and the terminator.
    char out[512];
    // 0x81 is 1/128. Half of it is 0/128 plus 64/16384, hence the digits 0 and 64, stored as 0x80
    // and 0xC0.
    ASSERT_TRUE(HalveKey("\x81", out));
    EXPECT_EQ(Key(out), "\x80\xC0");
    // Works like long division: 65 gives 32 remainder 1, then 128 + 3 gives 65 remainder 1, and
    // the last remainder adds a digit of 64.
    ASSERT_TRUE(HalveKey("\xC1\x83", out));  // (65 + 3/128) / 2
    EXPECT_EQ(Key(out), "\xA0\xC1\xC0");

    // The shorter key counts as if it were padded with zero digits: 32 + 64 is 96, or 0xE0, and
    // the second digit 1 is kept.
    ASSERT_TRUE(AddKeys("\xA0", "\xC0\x81", out));
    EXPECT_EQ(Key(out), "\xE0\x81");
    // One half and one half make one: the carry leaves the key.
    EXPECT_FALSE(AddKeys("\xC0", "\xC0", out));
    // No digit carries here, so the length alone is the reason for the refusal: 512 bytes and a
    // terminator do not fit.
    EXPECT_FALSE(AddKeys(std::string(512, '\x81').c_str(), "\x81", out));
}

TEST(KeyedTableKeys, HalvingAVeryLongKeyWarnsAndStopsAtTheSlotSize)
{
    RecordingAlertSink alerts;
    char out[512];
    // The digit 2 halves to 1 without a remainder, so the result is as long as the input. That
    // lets these cases find the exact length at which the warning starts, which is 509.
    EXPECT_TRUE(HalveKey(std::string(508, '\x82').c_str(), out));
    EXPECT_EQ(alerts.Count(5045), 0);
    // The alert is only a warning, and the key is still made in full.
    EXPECT_TRUE(HalveKey(std::string(509, '\x82').c_str(), out));
    EXPECT_EQ(alerts.Count(5045), 1);
    EXPECT_EQ(std::strlen(out), 509u);
    // 510 digits with an odd last one need one digit more, which makes 511 and just fills the
    // buffer.
    EXPECT_TRUE(HalveKey((std::string(509, '\x82') + "\x81").c_str(), out));
    EXPECT_EQ(std::strlen(out), 511u);
    // An odd last digit needs one more byte, which a 511-byte key lacks.
    EXPECT_FALSE(HalveKey(std::string(511, '\x81').c_str(), out));
}

TEST(KeyedTableKeys, KeyBetweenCases)
{
    struct Case {
        const char* what;
        // A null low or high means that there is no neighbour on that side. The key then lies one
        // step away in the fourth digit: below 0xC0 that borrows through all the digits and gives
        // BF FF FF FF.
        const char* low;
        const char* high;
        // The long form takes the midpoint: 64 and 96 give 80, or 0xD0. The short form stays just
        // above the low key by adding the digits 0 and 1 after it, padded with zeros first where
        // the high key demands it, which leaves most of the gap free for later insertions.
        bool shortForm;
        const char* expected;  // null: no key can be made
    } cases[] = {
        {"neither", nullptr, nullptr, false, "\xC0\x80\x80\x80"},
        {"only low", "\xC0\x80\x80\x80", nullptr, false, "\xC0\x80\x80\x81"},
        {"only low, carry into digit 3", "\xC0\x80\x80\xFF", nullptr, false, "\xC0\x80\x81\x80"},
        {"only high, below", nullptr, "\xC0", false, "\xBF\xFF\xFF\xFF"},
        {"only high at zero", nullptr, "\x80\x80\x80\x80", false, nullptr},
        {"only low at the top", "\xFF\xFF\xFF\xFF", nullptr, false, nullptr},
        {"midpoint", "\xC0", "\xE0", false, "\xD0"},
        {"midpoint of neighbours", "\xC0\x80\x80\x80", "\xC0\x80\x80\x81", false, "\xC0\x80\x80\x80\xC0"},
        {"short, common prefix", "\xC0\x80", "\xC0\x90", true, "\xC0\x80\x80\x81"},
        {"short, low is a prefix", "\xC0", "\xC0\x80\x80\x85", true, "\xC0\x80\x80\x80\x80\x81"},
        {"short, adjacent digits", "\xC0\x80\x80\x80", "\xC0\x80\x80\x81", true, "\xC0\x80\x80\x80\x80\x81"},
        {"equal neighbours", "\xC0", "\xC0", false, nullptr},
        {"equal neighbours, short", "\xC0", "\xC0", true, nullptr},
    };
    for (const Case& c : cases) {
        char out[512] = {};
        const bool ok = TableCursor::KeyBetween(c.low, c.high, out, c.shortForm);
        // Equal neighbours leave no room between them, and a single neighbour at zero or at the
        // top leaves none beyond it. Those rows must fail, and their buffer is not compared.
        EXPECT_EQ(ok, c.expected != nullptr) << c.what;
        if (ok && c.expected) { EXPECT_EQ(Key(out), Key(c.expected)) << c.what; }
    }
}

class KeyedTableCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Open(dir.File("doc.wrk").c_str(), 1, 2, true));
        // MAIN exists with one T,V,0 field before each test begins, which the last row of the
        // query test depends on.
        ASSERT_TRUE(cursor.Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
    }

    std::vector<std::string> Keys(int slot)
    {
        std::vector<std::string> keys;
        // Walks with a clone, so the slot passed in keeps its position. The clone is freed so that
        // repeated calls do not use up slots.
        const int walker = cursor.CloneSlot(slot);
        for (bool more = cursor.MoveFirst(walker); more; more = cursor.MoveNext(walker)) keys.push_back(cursor.SlotKey(walker).str());
        cursor.FreeSlot(walker);
        return keys;
    }

    StoreTempDir dir;
    RecordingAlertSink alerts;
    // The store refers to pages and the cursor points to the store, so they are declared in this
    // order and destroyed in the reverse one.
    PagedStore pages;
    KeyedTableStore store{pages};
    TableCursor cursor{&store};
};

TEST_F(KeyedTableCursorTest, QueryNamesTheTableAndDefinesFieldsOnlyWhenNew)
{
    struct Case {
        const char* query;
        const char* name;
        int fields;
        // The letters become codes: T is type 2 and N is type 1, while V is kind 2, F is kind 1
        // and the X in the second row gives 0. A number left out reads as 0.
        TableField first;
    } cases[] = {
        {"TABLE=Abstract FIELD=T,V,0", "Abstract", 1, {2, 2, 0}},
        {"TABLE=BIN0003 FIELD=N,F,-12 FIELD=T,X,7", "BIN0003", 2, {1, 1, -12}},
        {"TABLE=X FIELD=T,V,0", "", 1, {2, 2, 0}},
        {"TABLE=two_parts! FIELD=T,V", "two_parts", 1, {2, 2, 0}},
        {"TABLE=MAIN FIELD=N,F,5", "MAIN", 1, {2, 2, 0}},  // exists: fields unchanged
    };
    for (const Case& c : cases) {
        // A new cursor for each row on the same store, so tables made by earlier rows are still
        // there.
        TableCursor other(&store);
        ASSERT_TRUE(other.Open(c.query, 1, 1)) << c.query;
        EXPECT_EQ(other.Name(), c.name) << c.query;
        EXPECT_EQ(other.FieldCount(), c.fields) << c.query;
        TableField field;
        ASSERT_TRUE(other.GetField(0, field)) << c.query;
        EXPECT_EQ(field.type, c.first.type) << c.query;
        EXPECT_EQ(field.kind, c.first.kind) << c.query;
        EXPECT_EQ(field.number, c.first.number) << c.query;
    }
    TableCursor two(&store);
    // Opened without any FIELD, so both fields must come from the definition stored when the table
    // was made.
    ASSERT_TRUE(two.Open("TABLE=BIN0003", 1, 1));
    TableField second;
    ASSERT_TRUE(two.GetField(1, second));
    EXPECT_EQ(second.type, 2);
    EXPECT_EQ(second.kind, 0);
    EXPECT_EQ(second.number, 7);
}

TEST_F(KeyedTableCursorTest, AppendingMakesTheHalfKeyThenKeysAfterIt)
{
    // A new slot has no key and stands on no record until it is moved or set.
    const int slot = cursor.NewSlot();
    ASSERT_TRUE(cursor.Append(slot));
    EXPECT_EQ(Key(cursor.ScratchSlot().key), "\xC0\x80\x80\x80");
    const std::uint32_t firstNumber = cursor.ScratchSlot().number;
    ASSERT_TRUE(cursor.Append(slot));
    EXPECT_GT(Key(cursor.ScratchSlot().key), Key("\xC0\x80\x80\x80"));
    EXPECT_NE(cursor.ScratchSlot().number, firstNumber);
    EXPECT_EQ(cursor.SlotKey(slot), "");  // the slot itself does not move
    EXPECT_EQ(cursor.RecordCount(slot), 2);

    // The last record is the one appended second, which confirms that the larger key also comes
    // later in the walk.
    ASSERT_TRUE(cursor.MoveLast(slot));
    EXPECT_EQ(cursor.RecordNumber(slot), cursor.ScratchSlot().number);
    ASSERT_TRUE(cursor.MovePrevious(slot));
    EXPECT_EQ(cursor.RecordNumber(slot), firstNumber);
    EXPECT_FALSE(cursor.MovePrevious(slot));
    EXPECT_FALSE(cursor.Move(slot, 5));
}

TEST_F(KeyedTableCursorTest, InsertingBetweenNeighboursKeepsTheOrderAndTheKeysShort)
{
    // Writing at random places, in both key forms, as editing does.
    std::mt19937 random(12345);
    // This list is the model that the table is checked against. The generator has a fixed seed, so
    // a failing run can be repeated exactly.
    std::vector<std::uint32_t> expected;  // record numbers in table order
    const int slot = cursor.NewSlot();
    for (int i = 0; i < 600; ++i) {
        const bool shortForm = i % 2 == 0;
        if (expected.empty()) {
            // The table is still empty, so the slot has no neighbour to insert beside.
            ASSERT_TRUE(cursor.InsertNear(slot, shortForm, false));
            expected.push_back(cursor.RecordNumber(slot));
            continue;
        }
        const std::size_t at = random() % expected.size();
        const bool after = random() % 2 == 0;
        ASSERT_TRUE(cursor.MoveFirst(slot));
        for (std::size_t step = 0; step < at; ++step) ASSERT_TRUE(cursor.MoveNext(slot));
        // InsertNear moves the slot onto the new record, so its number is what goes into the
        // model. Inserted before position 3 it becomes entry 3, and after it entry 4.
        ASSERT_TRUE(cursor.InsertNear(slot, shortForm, after)) << i;
        EXPECT_EQ(Key(cursor.ScratchSlot().key), cursor.SlotKey(slot).str());
        expected.insert(expected.begin() + static_cast<long>(at + (after ? 1 : 0)), cursor.RecordNumber(slot));
    }
    std::vector<std::uint32_t> numbers;
    std::size_t longest = 0;
    for (bool more = cursor.MoveFirst(slot); more; more = cursor.MoveNext(slot)) {
        numbers.push_back(cursor.RecordNumber(slot));
        longest = std::max(longest, cursor.SlotKey(slot).str().size());
    }
    EXPECT_EQ(numbers, expected);
    // Each insertion between close neighbours may lengthen the key, and a key cannot exceed 511
    // bytes. This bound shows that 600 random insertions stay far from that limit.
    EXPECT_LT(longest, 200u);
}

TEST_F(KeyedTableCursorTest, InsertingWithAKeylessSlotGoesToTheStartOrTheEnd)
{
    const int slot = cursor.NewSlot();
    TextString middle;
    ASSERT_TRUE(cursor.AppendRecord(ByteBuffer("middle"), middle));
    const int before = cursor.NewSlot();
    // With no key to be near, the last argument picks the end of the table: false puts the record
    // first and true puts it last. Each slot then stands on its new record.
    ASSERT_TRUE(cursor.InsertNear(before, false, false));
    const int after = cursor.NewSlot();
    ASSERT_TRUE(cursor.InsertNear(after, true, true));
    EXPECT_EQ(Keys(slot), (std::vector<std::string>{cursor.SlotKey(before).str(), middle.str(), cursor.SlotKey(after).str()}));
}

TEST_F(KeyedTableCursorTest, DeletingThroughASlotTwiceDeletesOnce)
{
    TextString key;
    for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(cursor.AppendRecord(ByteBuffer(text), key));
    const int slot = cursor.NewSlot();
    ASSERT_TRUE(cursor.MoveFirst(slot));
    ASSERT_TRUE(cursor.MoveNext(slot));
    EXPECT_FALSE(cursor.IsDeleted(slot));
    EXPECT_TRUE(cursor.Delete(slot));
    EXPECT_TRUE(cursor.IsDeleted(slot));
    // The slot remembers that its record is gone, so the second call succeeds without deleting the
    // record that follows. Three records become two, not one.
    EXPECT_TRUE(cursor.Delete(slot));
    EXPECT_EQ(cursor.RecordCount(slot), 2);
    // Moving to another record clears the deleted state.
    ASSERT_TRUE(cursor.MoveFirst(slot));
    EXPECT_FALSE(cursor.IsDeleted(slot));
    // A slot that does not exist counts as deleted, yet deleting through it fails.
    EXPECT_TRUE(cursor.IsDeleted(99));
    EXPECT_FALSE(cursor.Delete(99));
}

TEST_F(KeyedTableCursorTest, DataIsReadCutToTheDescriptorAndWrittenWhole)
{
    TextString key;
    ASSERT_TRUE(cursor.AppendRecord(ByteBuffer("original"), key));
    const int slot = cursor.NewSlot();
    // The slot is given only a key, with 0 as the record number. The first read fills in the real
    // number.
    ASSERT_TRUE(cursor.SetSlot(slot, 0, key.c_str(), 0));
    char bytes[16] = {};
    // The length is the room in the buffer on the way in and the number of bytes copied on the way
    // out, so the 8 bytes of "original" are cut to 4.
    DataDescriptor small{2, bytes, 4};
    ASSERT_TRUE(cursor.ReadData(slot, small));
    EXPECT_EQ(std::string(bytes, small.length), "orig");
    EXPECT_NE(cursor.RecordNumber(slot), 0u);  // refreshed from the record

    char replacement[] = "new\0data";
    // The length 8 is passed explicitly, as the data contains a zero byte that would end a C
    // string after "new".
    ASSERT_TRUE(cursor.WriteData(slot, DataDescriptor{2, replacement, 8}));
    DataDescriptor whole{2, bytes, sizeof bytes};
    ASSERT_TRUE(cursor.ReadData(slot, whole));
    EXPECT_EQ(std::string(bytes, whole.length), std::string("new\0data", 8));

    DataDescriptor value;
    ASSERT_TRUE(cursor.GetValue(slot, value));
    EXPECT_EQ(value.kind, 2);
    EXPECT_EQ(value.length, 0);

    // Setting a slot to a key without a record succeeds. Only the read fails, and it sets the
    // length to 0 so that old bytes in the buffer are not taken for data.
    ASSERT_TRUE(cursor.SetSlot(slot, 0, "\x81", -1));
    DataDescriptor missing{2, bytes, sizeof bytes};
    EXPECT_FALSE(cursor.ReadData(slot, missing));
    EXPECT_EQ(missing.length, 0);
}

TEST_F(KeyedTableCursorTest, UndoSlotsUseACompanionTableDroppedWithTheCursor)
{
    const int main = cursor.NewSlot();
    ASSERT_TRUE(cursor.SetSlot(main, 1, "\xC0", 0));
    EXPECT_FALSE(cursor.HasUndo());
    {
        // The inner scope matters: when this cursor is destroyed its undo table goes too, while
        // Abstract itself stays in the store.
        TableCursor other(&store);
        ASSERT_TRUE(other.Open("TABLE=Abstract", 1, 1));
        const int undo = other.NewUndoSlot();
        ASSERT_NE(undo, 0);
        EXPECT_TRUE(other.SlotInUndo(undo));
        EXPECT_TRUE(other.HasUndo());
        const int undoIndex = store.TableId("Abstract_undo");
        ASSERT_NE(undoIndex, 0);
        EXPECT_EQ(other.SlotTable(undo), undoIndex);
        TableField field;
        ASSERT_TRUE(store.GetField("Abstract_undo", 0, field));
        EXPECT_EQ(field.type, 2);
        EXPECT_EQ(field.kind, 2);

        // The slot decides which table is written, so this record lands in Abstract_undo and not
        // in Abstract.
        ASSERT_TRUE(other.Append(undo));
        EXPECT_EQ(store.RecordCount(undoIndex), 1);
        EXPECT_EQ(other.RecordCount(0), 0);  // the main table is untouched

        const int mainSlot = other.NewSlot();
        ASSERT_TRUE(other.SetSlot(mainSlot, 0, other.ScratchSlot().key, 0));
        ASSERT_TRUE(other.SetSlot(undo, 0, other.ScratchSlot().key, -1));
        // Both slots hold the same key but belong to different tables, so the result is 0, meaning
        // not comparable, and not 2 for equal.
        EXPECT_EQ(other.CompareSlots(mainSlot, undo), 0);
        EXPECT_TRUE(other.SlotInUndo(undo));
    }
    EXPECT_EQ(store.TableId("Abstract_undo"), 0);
    EXPECT_NE(store.TableId("Abstract"), 0);

    const int b = cursor.CloneSlot(main);
    // The results are 1 when the first slot comes before the second, 2 when they are at the same
    // place, 3 when it comes after, and 0 when either slot is unknown or the tables differ.
    EXPECT_EQ(cursor.CompareSlots(main, b), 2);
    ASSERT_TRUE(cursor.SetSlot(b, 1, "\xC1", -1));
    EXPECT_EQ(cursor.CompareSlots(main, b), 1);
    EXPECT_EQ(cursor.CompareSlots(b, main), 3);
    EXPECT_EQ(cursor.CompareSlots(main, 77), 0);
    EXPECT_FALSE(cursor.SetSlot(0, 1, "\xC0", 0));
    cursor.SetTag(9);
    // Setting the tag is enough to make HasUndo true, although this cursor has made no undo slot.
    EXPECT_TRUE(cursor.HasUndo());
}

TEST_F(KeyedTableCursorTest, DroppingTablesFreesTheirNames)
{
    ASSERT_NE(cursor.NewUndoSlot(), 0);
    ASSERT_NE(store.TableId("MAIN_undo"), 0);
    // Drops the undo table along with the main one and resets the cursor's undo index to 0, the
    // value that stands for no table.
    EXPECT_TRUE(cursor.DropTables());
    EXPECT_EQ(store.TableId("MAIN"), 0);
    EXPECT_EQ(store.TableId("MAIN_undo"), 0);
    EXPECT_EQ(cursor.UndoTableIndex(), 0);
}

TEST_F(KeyedTableCursorTest, TheNeutralBaseWalksNothing)
{
    // The base class gives harmless defaults: Open fails, counts are 0 and CloneSlot hands back
    // its argument. IsReady is true even so, so it does not tell whether a table is open.
    TableCursorBase base(&store);
    EXPECT_FALSE(base.Open("TABLE=MAIN", 1, 1));
    EXPECT_EQ(base.RecordCount(3), 0);
    EXPECT_EQ(base.CloneSlot(3), 3);
    EXPECT_TRUE(base.IsReady());
    EXPECT_EQ(base.SlotKey(1), "");
}

}  // namespace
