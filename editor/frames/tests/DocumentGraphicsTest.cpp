// The graphics table on its own: aliases, contexts and the modified mark,
// listeners, pending objects, clones between contexts and the slots'
// references on the service's pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentGraphics.h"
#include "GraphicsService.h"

namespace {

// The uses a graphic has of a kind (a frame's use context).
int Uses(const GraphicsService& service, std::int32_t handle, int kind)
{
    // A handle without an entry counts as 0 uses, so a test can ask about a picture that is
    // already gone.
    const GraphicEntry* entry = service.Entry(handle);
    return entry ? entry->useCounts[kind] : 0;
}

FileSpec Path(const char* text) { return FileSpec(TextString(text)); }

// The table has no document, so the tests create pending objects without an element and reach them
// by handle.
class GraphicsTable : public ::testing::Test {
protected:
    // A pending object whose slot of the context holds a picture of path.
    int PendingWithPicture(int context, const char* path)
    {
        const int handle = table.CreateObjectHere(nullptr, nullptr, nullptr, true);
        GraphicObject* object = table.Object(handle);
        object->SetSlotFiles(context, Path(path), 0, FileSpec(), 0, false);
        return handle;
    }

    // The service must stand before the table: members are destroyed in reverse order, and the
    // table releases its pictures in the service as it goes.
    GraphicsService service{nullptr, "", ""};
    DocumentGraphics table{nullptr, &service};
};

// The digits run from 1 to 9, then A to Z, and the counter starts at 1. The alias at index i is
// the number i + 1: index 35 is 36, written 10.
TEST_F(GraphicsTable, AliasesCountInBaseThirtySix)
{
    std::vector<std::string> taken;
    for (int i = 0; i < 37; ++i) {
        TextString alias;
        table.TakeAlias(alias);
        taken.push_back(alias.str());
    }
    EXPECT_EQ(taken[0], "1");
    EXPECT_EQ(taken[8], "9");
    EXPECT_EQ(taken[9], "A");
    EXPECT_EQ(taken[34], "Z");
    EXPECT_EQ(taken[35], "10");
    EXPECT_EQ(taken[36], "11");
    // Lower case counts like upper case: zz is 35 * 36 + 35 = 1295, so the counter goes to 1296,
    // which is 100 in base 36.
    table.RaiseAliasCounter(TextString("zz"));
    TextString next;
    table.TakeAlias(next);
    EXPECT_EQ(next.str(), "100");
    // An alias below the counter leaves it.
    table.RaiseAliasCounter(TextString("5"));
    EXPECT_EQ(table.AliasCounter().str(), "101");
}

// An alias passed as null is taken from the counter, once that is past the given one: after 1B the
// temporary alias is 1C and the counter stands at 1D. Removing an object does not turn the counter
// back.
TEST_F(GraphicsTable, GivenAliasesRaiseTheCounterAndAreFound)
{
    const TextString given("1B");
    const int first = table.CreateObjectHere(nullptr, &given, nullptr, true);
    ASSERT_NE(first, 0);
    EXPECT_EQ(table.Object(first)->FileAlias().str(), "1B");
    EXPECT_EQ(table.Object(first)->TempAlias().str(), "1C");
    EXPECT_EQ(table.AliasCounter().str(), "1D");
    const int second = table.CreateObjectHere(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(table.Object(second)->FileAlias().str(), "1D");
    EXPECT_EQ(table.Object(second)->TempAlias().str(), "1E");
    EXPECT_EQ(table.FindByAlias(TextString("1C")), table.Object(first));
    EXPECT_EQ(table.FindByAlias(TextString("1E")), table.Object(second));
    table.RemoveObject(first);
    EXPECT_EQ(table.FindByAlias(TextString("1B")), nullptr);
    // An empty alias given stays empty: nothing is taken for it.
    const TextString empty;
    const int third = table.CreateObjectHere(nullptr, &empty, &empty, true);
    EXPECT_TRUE(table.Object(third)->FileAlias().IsEmpty());
    EXPECT_EQ(table.AliasCounter().str(), "1F");
}

// SetContext answers with the word it replaces, so each call also checks what the one before it
// left.
TEST_F(GraphicsTable, DrawingContextSetsTheRedrawMark)
{
    const std::uint32_t before = table.SetContext(1, nullptr);
    EXPECT_EQ(before, DocumentGraphics::kNoContext);
    EXPECT_EQ(table.SetContext(DocumentGraphics::kDrawingContext, nullptr), 1u);
    EXPECT_EQ(table.Context(), 4u);
    const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, Path("/d/a.png"), 0, 1);
    service.AddUse(id, 4);
    EXPECT_EQ(Uses(service, id, 4), 1);
    EXPECT_EQ(table.SetContext(0x10002, nullptr), 4u);
}

// The whole word decides, not its low half alone: 1 is quiet, while 0x10001 marks the table
// modified.
TEST_F(GraphicsTable, CreatingAndRemovingMarksModifiedOutsideTheQuietPairs)
{
    const struct {
        std::uint32_t word;
        bool modified;
    } cases[] = {{0x10000, false}, {0x10002, false}, {0x20001, false}, {1, false}, {0x10001, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        table.SetModified(false);
        table.SetContext(c.word, nullptr);
        const int handle = table.CreateObjectHere(nullptr, nullptr, nullptr, true);
        EXPECT_EQ(table.IsModified(), c.modified);
        // Cleared again, or the mark left by the creation would pass for one set by the removal.
        table.SetModified(false);
        table.RemoveObject(handle);
        EXPECT_EQ(table.IsModified(), c.modified);
    }
}

// Counts the context changes it is told of; a listener registered twice would count 2 for one
// change.
class CountingListener : public GraphicsTableListener {
public:
    void OnContextChanged(std::uint32_t, const ElementRef*) override { ++changes; }
    int changes = 0;
};

TEST_F(GraphicsTable, AListenerIsRegisteredOnce)
{
    CountingListener a, b;
    const std::uint32_t keys[20] = {1, 2, 3};
    table.AddListener(&a, keys, 20);
    table.AddListener(&b, keys, 3);
    // Neither the same keys nor, on the next line, different ones make a second registration: the
    // listener itself decides.
    table.AddListener(&b, keys, 3);
    table.AddListener(&a, nullptr, 0);
    EXPECT_EQ(table.ListenerCount(), 2);
    table.SetContext(1, nullptr);
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    table.RemoveListener(&a);
    table.RemoveListener(&a);
    table.SetContext(2, nullptr);
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 2);
}

// Whichever goes first, the other is never reached afterwards: a listener
// leaves every table when destroyed, a table tells its listeners and lets go.
TEST_F(GraphicsTable, AListenerAndATableOutliveEachOtherSafely)
{
    CountingListener told;
    {
        CountingListener gone;
        table.AddListener(&gone, nullptr, 0);
        table.AddListener(&told, nullptr, 0);
        // Declared after gone, so this table is destroyed first, while gone is still registered
        // with it; gone then has only the fixture's table to leave.
        DocumentGraphics other{nullptr, &service};
        other.AddListener(&gone, nullptr, 0);
        EXPECT_EQ(other.ListenerCount(), 1);
    }
    EXPECT_EQ(table.ListenerCount(), 1);
    table.SetContext(1, nullptr);
    EXPECT_EQ(told.changes, 1);
    {
        DocumentGraphics second{nullptr, &service};
        second.AddListener(&told, nullptr, 0);
    }
    // The second table is gone: only the fixture's one remains to leave.
    table.RemoveListener(&told);
    EXPECT_EQ(table.ListenerCount(), 0);
}

// The clone shares the picture's handle but counts a use of its own, here in context 0. Releasing
// that slot takes back only this use: the original's use in context 1 stays at 1.
TEST_F(GraphicsTable, ACloneHoldsItsOwnReferenceInTheTargetContext)
{
    const int original = PendingWithPicture(1, "/d/a.png");
    const std::int32_t picture = table.Object(original)->Slot(1)->picture;
    table.SetContext(1, nullptr);
    const int clone = table.CreateObject(original, 0x00010000, nullptr, nullptr, nullptr, true);
    ASSERT_NE(clone, 0);
    GraphicObject* copy = table.Object(clone);
    for (int context = 0; context < GraphicObject::kContexts; ++context) EXPECT_EQ(copy->Slot(context) != nullptr, context == 0) << context;
    EXPECT_EQ(copy->Slot(0)->picture, picture);
    EXPECT_EQ(Uses(service, picture, 0), 1);
    bool othersEmpty = false;
    copy->ReleaseSlot(0, &othersEmpty);
    EXPECT_TRUE(othersEmpty);
    EXPECT_EQ(Uses(service, picture, 1), 1);
    EXPECT_EQ(table.Object(original)->Slot(1)->picture, picture);
}

TEST_F(GraphicsTable, CopyingSlotsSharesThePictureAndItsRefreshMark)
{
    const int handle = PendingWithPicture(1, "/d/a.png");
    GraphicObject* object = table.Object(handle);
    const std::int32_t picture = object->Slot(1)->picture;
    // A slot copied onto itself succeeds even when it is empty, as slot 3 is here.
    EXPECT_TRUE(object->CopySlot(3, 3));
    EXPECT_FALSE(object->CopySlot(2, 3));  // no source slot
    EXPECT_FALSE(object->CopySlot(1, 7));
    // The refresh mark of a slot is the bit of its number: 0x2 belongs to slot 1, and the copy to
    // slot 3 sets 0x8.
    object->SetRefreshMarks(0x2);
    ASSERT_TRUE(object->CopySlot(1, 3));
    EXPECT_EQ(object->Slot(3)->picture, picture);
    EXPECT_EQ(Uses(service, picture, 3), 1);
    EXPECT_EQ(object->RefreshMarks() & 0x8, 0x8);
    // Dropping the save copies keeps what the mask keeps.
    object->CopySlot(1, 2);
    bool othersEmpty = true;
    // Mask bit 0x4 keeps slot 2, so of the save copies in slots 2 and 3 only slot 3 is released.
    object->DropSaveCopies(0x4, &othersEmpty);
    EXPECT_FALSE(othersEmpty);
    EXPECT_NE(object->Slot(2), nullptr);
    EXPECT_EQ(object->Slot(3), nullptr);
    EXPECT_EQ(Uses(service, picture, 3), 0);
}

TEST_F(GraphicsTable, SameFilesKeepTheSlotOtherFilesMakeANewPicture)
{
    const int handle = PendingWithPicture(1, "/d/a.png");
    GraphicObject* object = table.Object(handle);
    const std::int32_t first = object->Slot(1)->picture;
    // The file is the same, so the picture stays and only its flag word changes to 0x4.
    GraphicSlot* kept = object->SetSlotFiles(1, Path("/d/a.png"), 0x4, FileSpec(), 0, false);
    EXPECT_EQ(kept->picture, first);
    EXPECT_EQ(service.FileFlagsOf(first, 1), 0x4u);
    // The slot held the old picture's only use, so replacing it frees that entry and the count
    // stays at 1.
    object->SetSlotFiles(1, Path("/d/b.png"), 0, FileSpec(), 0, false);
    // The old graphic is gone (its handle may be reused), the new one has
    // the new file.
    EXPECT_EQ(service.EntryCount(), 1u);
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool localCopy = false;
    ASSERT_TRUE(service.GetFilePaths(object->Slot(1)->picture, file, fileWord, temp, tempWord, localCopy));
    EXPECT_EQ(file.Compare(Path("/d/b.png")), 0);
    EXPECT_EQ(Uses(service, object->Slot(1)->picture, 1), 1);
    EXPECT_EQ(object->SetSlotFiles(7, Path("/d/b.png"), 0, FileSpec(), 0, false), nullptr);
}

TEST_F(GraphicsTable, RemovingTheTableReleasesEveryPicture)
{
    {
        DocumentGraphics scratch(nullptr, &service);
        const int handle = scratch.CreateObjectHere(nullptr, nullptr, nullptr, true);
        scratch.Object(handle)->SetSlotFiles(1, Path("/d/a.png"), 0, FileSpec(), 0, false);
        // Slots 1 and 5 share one entry, with a use for each. Both uses must be released, or the
        // entry would outlive the table.
        scratch.Object(handle)->CopySlot(1, 5);
        EXPECT_EQ(service.EntryCount(), 1u);
    }
    EXPECT_EQ(service.EntryCount(), 0u);
}

// 0x10000 is the highest version refused. With a later one the same buffer would answer true and
// set the flag, although a text this short, under 12 bytes, holds no record.
TEST_F(GraphicsTable, OldStoresGiveNoObjects)
{
    ByteBuffer buffer;
    buffer.AppendText("anything");
    EXPECT_FALSE(table.ReadStoreRecords(buffer, 0x10000));
    EXPECT_EQ(table.TableFlags() & DocumentGraphics::kHasStoreRecords, 0u);
    EXPECT_EQ(table.GetCount(), 0);
}

}  // namespace
