// Element references over the keyed table store: copies, order, reading and
// writing records, and the reference text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ElementRefText.h"
#include "StoreFixture.h"

namespace {

using ElementRefTest = StoreFixture;

TEST_F(ElementRefTest, CopiesHaveTheirOwnSlots)
{
    ElementRef first = AppendRecord("one");
    AppendRecord("two");
    {
        ElementRef copy(first);
        // A copy gets a slot of its own, so moving or releasing it must leave the original on
        // "one".
        EXPECT_NE(copy.Handle(), first.Handle());
        EXPECT_TRUE(copy.MoveNext());
        EXPECT_EQ(Read(copy), "two");
        copy.Release();
        EXPECT_FALSE(copy.IsSet());
    }
    EXPECT_TRUE(first.IsSet());
    EXPECT_EQ(Read(first), "one");

    ElementRef assigned;
    assigned = first;
    EXPECT_EQ(assigned.Compare(first), ElementRef::kSame);
    EXPECT_EQ(assigned.RecordNumber(), first.RecordNumber());

    // An empty reference answers its empty results.
    ElementRef empty;
    ByteBuffer buffer;
    EXPECT_FALSE(empty.MoveFirst());
    EXPECT_FALSE(empty.WriteFrom(buffer));
    EXPECT_EQ(empty.ReadInto(buffer), 0u);
    EXPECT_EQ(empty.RecordNumber(), 0u);
    EXPECT_EQ(empty.Compare(first), 0);
    EXPECT_FALSE(empty.IsSame(first));
}

TEST_F(ElementRefTest, OrderFollowsKeysTablesAndStores)
{
    ElementRef a = AppendRecord("a");
    ElementRef b = AppendRecord("b");
    EXPECT_EQ(a.Compare(b), ElementRef::kBefore);
    EXPECT_EQ(b.Compare(a), ElementRef::kAfter);
    // IsSame holds for two different records of one table; it does not ask for the same record.
    // The undo reference further down fails it because it lies in another table.
    EXPECT_TRUE(a.IsSame(b));

    // A record of the undo table against one of the main table: by table index.
    ElementRef undo;
    a.MakeUndoRef(undo);
    ASSERT_TRUE(undo.IsSet());
    EXPECT_TRUE(undo.InUndoTable());
    // The expected order is worked out from the table indexes, so the test does not depend on
    // which table was created first.
    const int expected = a.TableIndex() < undo.TableIndex() ? ElementRef::kBefore : ElementRef::kAfter;
    EXPECT_EQ(a.Compare(undo), expected);
    EXPECT_FALSE(a.IsSame(undo));

    // Two cursors on one table compare as the same place whatever their keys.
    const int again = parts.NewPart();
    ASSERT_TRUE(parts.Part(again)->Open("TABLE=MAIN", 1, 1));
    ElementRef viaOther;
    viaOther.Attach(parts.Part(again), b.RecordNumber(), b.Key().c_str());
    // The cursor a was made on differs from this one, so the keys are not consulted: a comes
    // before b through the shared cursor, yet equals b's record seen through the other.
    EXPECT_EQ(a.Compare(viaOther), ElementRef::kSame);

    // Another table of the store: by catalog index.
    const int abstract = parts.NewPart();
    ASSERT_TRUE(parts.Part(abstract)->Open("TABLE=Abstract FIELD=T,V,0", 1, 1));
    ElementRef inAbstract = AppendRecord("x", parts.Part(abstract));
    const bool mainFirst = store.TableId("MAIN") < store.TableId("Abstract");
    EXPECT_EQ(a.Compare(inAbstract), mainFirst ? ElementRef::kBefore : ElementRef::kAfter);

    // Another store: a fixed order either way round.
    KeyedTableStore other(pages);
    ASSERT_TRUE(other.Open((dir_ + "/other.wrk").c_str(), 1, 2, true));
    TableCursor otherMain(&other);
    ASSERT_TRUE(otherMain.Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
    ElementRef elsewhere = AppendRecord("y", &otherMain);
    // Which store comes first is left open. The test asks only that the two differ and that
    // swapping the sides swaps the answer.
    const int order = a.Compare(elsewhere);
    EXPECT_NE(order, ElementRef::kSame);
    EXPECT_EQ(elsewhere.Compare(a), order == ElementRef::kBefore ? ElementRef::kAfter : ElementRef::kBefore);
    // Gives up the slot on otherMain while that local cursor still exists.
    elsewhere.Release();
}

TEST_F(ElementRefTest, InsertsWritesAndDeletesRecords)
{
    ElementRef a = AppendRecord("a");
    ElementRef c = AppendRecord("c");
    // The copy starts on a's record, which makes a the neighbour for the insertion. The last
    // argument picks the side: false puts "b" after a, true puts "front" before it.
    ElementRef b(a);
    ASSERT_TRUE(b.InsertAndWrite(ByteBuffer("b"), true, false));
    ElementRef front(a);
    ASSERT_TRUE(front.InsertAndWrite(ByteBuffer("front"), false, true));
    EXPECT_EQ(a.RecordCount(), 4);

    std::string order;
    ElementRef walker(a);
    for (bool more = walker.MoveFirst(); more; more = walker.MoveNext()) order += Read(walker) + ",";
    EXPECT_EQ(order, "front,a,b,c,");

    // After the insertion b stands on the new record, so this write replaces the text "b" and
    // leaves a untouched.
    ASSERT_TRUE(b.WriteFrom(ByteBuffer("B!")));
    EXPECT_EQ(Read(b), "B!");
    ASSERT_TRUE(b.Delete());
    // The reference outlives its record, but there is nothing left for it to seek to.
    EXPECT_FALSE(b.Seek());
    EXPECT_EQ(a.RecordCount(), 3);
}

TEST_F(ElementRefTest, ReferenceTextsResolveByPartName)
{
    ElementRef ref;
    ref.Attach(Main(), 0, nullptr);
    // A key that holds ";" survives, since it is read by its length.
    ASSERT_TRUE(ref.SetSlot(17, "\x81;\x82", 0));
    char text[64];
    // The size is an upper estimate, 24 here, while the text takes 16 characters and its
    // terminator, 17 bytes in all.
    ASSERT_EQ(ElementRef::SerializedSize(ref), 4 + 3 + 17);
    const int written = ElementRef::Serialize(ref, text, sizeof text);
    ASSERT_EQ(written, static_cast<int>(std::strlen("MAIN;3;\x81;\x82;17;0;")) + 1);
    EXPECT_STREQ(text, "MAIN;3;\x81;\x82;17;0;");
    // Ten bytes cannot hold the text, and the answer is then 0 rather than a shortened length.
    EXPECT_EQ(ElementRef::Serialize(ref, text, 10), 0);

    // One text to resolve and what should come of it. For the second case, "MAIN;1;k;5;1;" is 13
    // bytes, so the cursor must stop just before "rest".
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t number;
        const char* key;
        int undo;  // -1: the slot's flag was kept
        int consumed;  // bytes consumed on success
    };
    const Case cases[] = {
        {"MAIN;3;\x81;\x82;17;0;", true, 17, "\x81;\x82", 0, 16},
        {"MAIN;1;k;5;1;rest", true, 5, "k", 1, 13},
        {"MAIN;1;k;5;", true, 5, "k", -1, 11},  // no undo field
        {"NOPART;1;k;5;0;", false, 0, nullptr, 0, 0},
        {"MAIN;9;k;5;0;", false, 0, nullptr, 0, 0},  // key longer than the text
        {"MAIN;x;k;5;0;", false, 0, nullptr, 0, 0},
        {"MAIN;1;k;;0;", false, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        ElementRef out;
        out.Attach(Main(), 0, nullptr);
        // Starting values that differ from the number and key of each good case, so a field left
        // unset would show.
        out.SetSlot(1, "\x90", 1);  // an undo flag to keep or replace
        const char* cursor = c.text;
        int length = static_cast<int>(std::strlen(c.text));
        const int before = length;
        // The cursor and the length are passed by reference and move together on success. On
        // failure both must stay as they were, so that the caller can still use the text from its
        // start.
        EXPECT_EQ(ResolveElementRef(parts, cursor, length, out), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(cursor, c.text) << c.text;
            EXPECT_EQ(length, before) << c.text;
            continue;
        }
        EXPECT_EQ(out.RecordNumber(), c.number) << c.text;
        EXPECT_EQ(out.Key(), c.key) << c.text;
        // With no undo field the flag set above survives, hence true for -1; otherwise the text
        // decides.
        EXPECT_EQ(out.InUndoTable(), c.undo == -1 ? true : c.undo == 1) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
        EXPECT_EQ(length, before - c.consumed) << c.text;
    }
}

TEST_F(ElementRefTest, PartTableBindsDocumentsToParts)
{
    // Only the addresses of these two variables matter, as document identities.
    int documentA = 0;
    int documentB = 0;
    const int abstract = parts.NewPart();
    ASSERT_TRUE(parts.Part(abstract)->Open("TABLE=Abstract FIELD=T,V,0", 1, 1));
    EXPECT_EQ(parts.FindPart("Abstract"), abstract);
    EXPECT_EQ(parts.FindPart("MAIN"), main);
    // Names are matched with regard to case, and 0 reports that no part has this name.
    EXPECT_EQ(parts.FindPart("main"), 0);

    EXPECT_TRUE(parts.BindDocument(&documentA, 5, main));
    EXPECT_TRUE(parts.BindDocument(&documentA, 9, abstract));  // keeps its binding
    EXPECT_TRUE(parts.BindDocument(&documentB, 7, abstract));
    std::uint32_t flags = 0;
    EXPECT_EQ(parts.PartOfDocument(&documentA, flags), main);
    EXPECT_EQ(flags, 5u);
    PartTable::Document document = nullptr;
    // The answer is documentB, because the attempt to bind documentA to this part was ignored
    // although it returned true.
    ASSERT_TRUE(parts.DocumentOfPart(parts.Part(abstract), document, flags));
    EXPECT_EQ(document, &documentB);

    EXPECT_FALSE(parts.AnyModified());
    // The part must be bound for this to count, since AnyModified goes through the bindings.
    parts.Part(abstract)->SetModified();
    EXPECT_TRUE(parts.AnyModified());
    parts.ClearModified();
    EXPECT_FALSE(parts.AnyModified());

    EXPECT_TRUE(parts.UnbindDocument(&documentB));
    EXPECT_EQ(parts.Part(abstract), nullptr);  // the part went with it
    // flags still held 7 from the lookup by part, so the 0 checked next shows that a miss resets
    // it.
    EXPECT_EQ(parts.PartOfDocument(&documentB, flags), 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(parts.UnbindDocument(&documentB));
}

}  // namespace
