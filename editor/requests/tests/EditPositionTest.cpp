/*
 * Tests positions in a document made of parts: how they are placed, copied, compared, moved and
 * written as text, and how they are kept in place across an edit. A position holds a cursor, a
 * part and a handle the part gave it, and registers with the document. Around an edit the order is
 * fixed: MarkPositionsInRange notes the affected positions, the parts are changed, then
 * ReanchorPositions moves the positions to where their marks ended up. FakeDocument counts
 * handles, cursors, marks and anchors, so each fixture test also checks that they were released.
 */
#include "EditPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "PositionTestDoubles.h"

using positiontest::FakeDocument;

namespace {

// Positions of different owners can share a place, but edits and ordering keep them apart.
constexpr CursorOwner kView = 1;
constexpr CursorOwner kOtherView = 2;
constexpr LayoutKey kKey = 5;

// A placed position at an offset of a part, for one view.
std::unique_ptr<EditPosition> At(FakeDocument& doc, int part, int offset, CursorOwner owner = kView, LayoutKey key = kKey)
{
    // This cursor ends with the function, while tests go on to use the position's Cursor(), so the
    // position must not depend on the local one.
    PartCursor cursor(&doc, owner, nullptr);
    cursor.SeekPart(&doc.Part(part));
    auto position = std::make_unique<EditPosition>(&cursor, &doc.Part(part), key);
    // The handle exists only once the position is built, so the offset is set afterwards and
    // through the part.
    doc.Part(part).Place(position->Handle(), offset);
    return position;
}

// The cast relies on the parts of a FakeDocument being FakeParts.
int OffsetOf(const EditPosition& p) { return static_cast<positiontest::FakePart*>(p.Part())->Offset(p.Handle()); }

class EditPositionTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are destroyed but while the document still exists, so
    // whatever is counted here has leaked.
    void TearDown() override
    {
        // Every test releases what it took: handles, cursors, marks, anchors.
        EXPECT_EQ(doc.LivePositions(), 0);
        EXPECT_EQ(doc.LiveCursors(), 0);
        EXPECT_EQ(doc.LiveAnchors(), 0);
        EXPECT_EQ(doc.ledger.liveMarks(), 0);
        EXPECT_EQ(doc.ledger.badFrees, 0);
        EXPECT_EQ(doc.Positions().Count(), 0);
    }

    // Three parts with indexes 0 to 2. A part is 10 places long unless a test changes it, so
    // offset 10 is its end.
    FakeDocument doc{3};
};

TEST_F(EditPositionTest, PlacedPositionRegistersAndCopyTakesItsOwnHandle)
{
    {
        auto p = At(doc, 1, 4);
        EditPosition copy(*p);
        EXPECT_EQ(doc.Positions().Count(), 2);
        // With a shared handle, moving or freeing one position would affect the other.
        EXPECT_NE(copy.Handle(), p->Handle());
        EXPECT_EQ(OffsetOf(copy), 4);
        EXPECT_TRUE(copy.Equals(p.get()));

        // A position without a part answers false or an empty text to each question instead of
        // failing.
        EditPosition empty;
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_FALSE(empty.PrecedesOrEquals(p.get()));
        EXPECT_FALSE(empty.MoveToPartEdge(true));
        EXPECT_TRUE(empty.WriteLocation().IsEmpty());
    }
}

TEST_F(EditPositionTest, SetWithNullCursorUnregisters)
{
    auto p = At(doc, 0, 2);
    // A null cursor only takes the position off the document's list. The part and the handle stay,
    // so the offset can still be read.
    p->Set(nullptr, &doc.Part(0), kKey, p->Handle());
    EXPECT_EQ(p->Cursor(), nullptr);
    EXPECT_EQ(doc.Positions().Count(), 0);
    EXPECT_EQ(OffsetOf(*p), 2);
}

TEST_F(EditPositionTest, SetToOwnHandleKeepsThePlace)
{
    auto p = At(doc, 2, 6);
    // The arguments belong to the position being set. They must not be released before they have
    // been used, or the place would be lost.
    p->Set(p->Cursor(), p->Part(), kKey, p->Handle());
    EXPECT_EQ(OffsetOf(*p), 6);
    EXPECT_EQ(doc.Positions().Count(), 1);
}

TEST_F(EditPositionTest, MarksAreNotCopiedButAreAssigned)
{
    MarkSpecList specs;
    // The mark keeps a pointer to this spec, so the list is declared before the positions and is
    // destroyed after them.
    MarkSpec* spec = specs.Note(&doc.Part(0), MarkSpec::kNeitherEnd, true, nullptr, 0, 0);
    auto marked = At(doc, 0, 3);
    ASSERT_TRUE(marked->SetMark(spec, nullptr, nullptr));

    EditPosition copy(*marked);
    EXPECT_EQ(copy.Mark(), nullptr);

    auto assigned = At(doc, 1, 0);
    *assigned = *marked;
    // Assignment takes over the spec but gets a mark handle of its own, which is why two marks are
    // alive. The copy constructor above takes no mark at all.
    ASSERT_NE(assigned->Mark(), nullptr);
    EXPECT_EQ(assigned->Mark()->spec, spec);
    EXPECT_NE(assigned->Mark()->markHandle, marked->Mark()->markHandle);
    EXPECT_EQ(doc.ledger.liveMarks(), 2);

    const MarkHandle before = marked->Mark()->markHandle;
    const PositionHandle handle = marked->Handle();
    // Self-assignment through a reference, which compilers do not warn about. It must leave both
    // the mark and the handle unchanged, not free and remake them.
    EditPosition& self = *marked;
    *marked = self;
    ASSERT_NE(marked->Mark(), nullptr);
    EXPECT_EQ(marked->Mark()->markHandle, before);
    EXPECT_EQ(marked->Handle(), handle);
}

TEST_F(EditPositionTest, Comparisons)
{
    auto a = At(doc, 1, 4);
    auto same = At(doc, 1, 4);
    auto later = At(doc, 1, 7);
    auto nextPart = At(doc, 2, 0);
    auto otherView = At(doc, 1, 4, kOtherView);

    // Equality looks only at the place, while the order also needs the same owner. The same offset
    // in another view is therefore equal and yet neither precedes nor follows.
    struct Case {
        const char* name;
        EditPosition* x;
        EditPosition* y;
        bool precedesOrEquals, precedes, equals, differs;
    } cases[] = {
        {"same place", a.get(), same.get(), true, false, true, false},
        {"earlier offset", a.get(), later.get(), true, true, false, true},
        {"later offset", later.get(), a.get(), false, false, false, true},
        {"earlier part", later.get(), nextPart.get(), true, true, false, true},
        {"later part", nextPart.get(), a.get(), false, false, false, true},
        {"other view", a.get(), otherView.get(), false, false, true, false},
        {"other view reversed", otherView.get(), a.get(), false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x->PrecedesOrEquals(c.y), c.precedesOrEquals);
        EXPECT_EQ(c.x->Precedes(c.y), c.precedes);
        EXPECT_EQ(c.x->Equals(c.y), c.equals);
        EXPECT_EQ(c.x->Differs(c.y), c.differs);
    }
    EXPECT_FALSE(a->PrecedesOrEquals(nullptr));
}

TEST_F(EditPositionTest, DocumentEdges)
{
    auto p = At(doc, 1, 4);
    // False stands for the end of the document and true for its start.
    ASSERT_TRUE(p->SeekDocumentEdge(false));
    EXPECT_EQ(p->Part(), &doc.Part(2));
    EXPECT_EQ(OffsetOf(*p), 10);
    EXPECT_TRUE(p->IsAtDocumentEdge(false));
    EXPECT_FALSE(p->IsAtDocumentEdge(true));

    ASSERT_TRUE(p->SeekDocumentEdge(true));
    EXPECT_EQ(p->Part(), &doc.Part(0));
    EXPECT_TRUE(p->IsAtDocumentEdge(true));
    // Seeking may load parts, and each load has to be matched by a return.
    EXPECT_EQ(doc.loads, doc.returns);

    // Being in the first part is not enough: at offset 1 the position is not at the edge.
    auto inner = At(doc, 0, 1);
    EXPECT_FALSE(inner->IsAtDocumentEdge(true));
}

TEST_F(EditPositionTest, SeekOnADocumentWithoutPartsFails)
{
    // Declared before the cursor and the position, so it is destroyed after both have let go of
    // it.
    FakeDocument empty(0);
    PartCursor cursor(&empty, kView, nullptr);
    // A null part is allowed here. No handle is taken, so it stays 0 even after the failed seek.
    EditPosition p(&cursor, nullptr, kKey);
    EXPECT_FALSE(p.SeekDocumentEdge(true));
    EXPECT_EQ(p.Part(), nullptr);
    EXPECT_EQ(p.Handle(), 0u);
    EXPECT_FALSE(p.IsAtDocumentEdge(true));
}

TEST_F(EditPositionTest, MoveToAdjacentPart)
{
    auto p = At(doc, 1, 4);
    ASSERT_TRUE(p->MoveToAdjacentPart(false));
    EXPECT_EQ(p->Part(), &doc.Part(0));
    EXPECT_EQ(OffsetOf(*p), 10);  // the end of the previous part
    // There is no part before the first. The failed move leaves the position in part 0, as the
    // successful step forward to part 1 shows.
    EXPECT_FALSE(p->MoveToAdjacentPart(false));
    ASSERT_TRUE(p->MoveToAdjacentPart(true));
    EXPECT_EQ(p->Part(), &doc.Part(1));
    EXPECT_EQ(OffsetOf(*p), 0);
}

TEST_F(EditPositionTest, SolePartBlank)
{
    // One part of length 0.
    FakeDocument single(1, 0);
    {
        auto p = At(single, 0, 0);
        EXPECT_TRUE(p->IsSolePartBlank(false, nullptr));
    }
    auto p = At(doc, 0, 0);
    // An empty part is not enough: the document has two more parts.
    doc.Part(0).length = 0;
    EXPECT_FALSE(p->IsSolePartBlank(false, nullptr));
}

TEST_F(EditPositionTest, LocationTextRoundTrip)
{
    auto p = At(doc, 2, 7);
    const TextString text = p->WriteLocation();
    // The first six characters give the length of the part's reference in hexadecimal, here 2. The
    // reference "P2" follows, and the remaining "7" is the offset.
    EXPECT_EQ(text, "0x0002P27");

    auto q = At(doc, 0, 0);
    ASSERT_TRUE(q->ReadLocation(text));
    EXPECT_EQ(q->Part(), &doc.Part(2));
    EXPECT_EQ(OffsetOf(*q), 7);
    EXPECT_TRUE(q->Equals(p.get()));
}

TEST_F(EditPositionTest, MalformedLocationTextsAreRefused)
{
    // A refused text must change nothing, so part 1 and offset 3 are checked after each one.
    // "0x0002P97" is well formed, with reference "P9" and offset 7, and fails only because that
    // part does not exist.
    auto q = At(doc, 1, 3);
    const char* bad[] = {
        nullptr,
        "0x0002",  // shorter than 7
        "0x0009P27",  // reference length past the end
        "0xffffP1",  // reference length past the end
        "0x0002Q17",  // reference the document does not know
        "0x0002P97",  // no such part
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text ? text : "null");
        EXPECT_FALSE(q->ReadLocation(text));
        EXPECT_EQ(q->Part(), &doc.Part(1));
        EXPECT_EQ(OffsetOf(*q), 3);
    }
}

TEST_F(EditPositionTest, SetMarkSideBits)
{
    auto first = At(doc, 0, 4);
    auto second = At(doc, 0, 8);
    struct Case {
        std::uint16_t flags;
        int offset;
        // A sum of one value for each end. For the first end, 0 is before it, 2 at it and 4 after
        // it; for the second, 8 is before it, 16 at it and 32 after it. An end the flags do not
        // name is not compared and counts as passed on the inner side, so no ends give 4 + 8 = 12.
        int sides;
    } cases[] = {
        {MarkSpec::kNeitherEnd, 5, 12},    {MarkSpec::kFirstEnd, 4, 2 + 8},  // at first
        {MarkSpec::kFirstEnd, 6, 4 + 8},  // after first
        {MarkSpec::kFirstEnd, 2, 0 + 8},  // before first
        {MarkSpec::kSecondEnd, 6, 4 + 8},  // before second
        {MarkSpec::kSecondEnd, 8, 4 + 16},  // at second
        {MarkSpec::kSecondEnd, 9, 4 + 32},  // after second
        {MarkSpec::kBothEnds, 4, 2 + 8},   {MarkSpec::kBothEnds, 8, 4 + 16}, {0, 5, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Lives longer than the position, whose mark points to it.
        MarkSpec spec;
        spec.flags = c.flags;
        auto p = At(doc, 0, c.offset);
        ASSERT_TRUE(p->SetMark(&spec, first.get(), second.get()));
        EXPECT_EQ(doc.ledger.marks.at(p->Mark()->markHandle).sides, c.sides);
    }
}

TEST_F(EditPositionTest, MarkedPositionsFollowARemovedPart)
{
    // The range runs from part 0 to part 2; part 1 goes away and part 2 is
    // joined into part 0.
    auto first = At(doc, 0, 4);
    auto second = At(doc, 2, 3);
    auto inMiddle = At(doc, 1, 5);
    auto inFirstPart = At(doc, 0, 6);
    // Behind the second end and still marked, because the edit moves the rest of part 2 as well.
    auto inSecondPartAfter = At(doc, 2, 9);
    auto beforeRange = At(doc, 0, 1);
    auto otherView = At(doc, 1, 5, kOtherView);

    PositionList list;
    MarkSpecList specs;
    ASSERT_TRUE(doc.MarkPositionsInRange(second.get(), first.get(), list, specs));  // ends in either order
    // The position before the range and the one of the other view are left out, and so are the two
    // ends, which the caller moves itself.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Find(inMiddle.get()));
    EXPECT_TRUE(list.Find(inFirstPart.get()));
    EXPECT_TRUE(list.Find(inSecondPartAfter.get()));
    EXPECT_FALSE(list.Find(beforeRange.get()));
    EXPECT_FALSE(list.Find(otherView.get()));
    // Note finds the existing spec of a part and does not overwrite its flags with the 0 given
    // here, so it serves as a lookup.
    EXPECT_EQ(specs.Note(&doc.Part(1), 0, false, nullptr, 0, 0)->flags, MarkSpec::kNeitherEnd);
    EXPECT_EQ(specs.Note(&doc.Part(0), 0, false, nullptr, 0, 0)->flags, MarkSpec::kFirstEnd);

    // The edit: part 1 is dropped, part 2 is joined into part 0 (its marks
    // come back three places further on).
    doc.Part(1).discarded = true;
    specs.Note(&doc.Part(2), 0, false, &doc.Part(0), MarkSpec::kTypeJoined, 0);
    doc.Part(0).restoreShift = 3;
    // The second end is not on the list, so the test moves it by hand. This has to happen before
    // ReanchorPositions, which uses it as the place for positions that lost theirs.
    second->Set(first->Cursor(), &doc.Part(0), kKey, first->Handle());
    doc.Part(0).Place(second->Handle(), 6);

    doc.ReanchorPositions(list, specs, first.get(), second.get());
    EXPECT_EQ(inSecondPartAfter->Part(), &doc.Part(0));
    // It stood at offset 9 of part 2, and its mark comes back three places further on: 9 + 3 = 12.
    EXPECT_EQ(OffsetOf(*inSecondPartAfter), 12);
    EXPECT_EQ(inMiddle->Part(), &doc.Part(0));  // its part went away: to the second end's part
    EXPECT_EQ(inFirstPart->Part(), &doc.Part(0));
    EXPECT_EQ(inMiddle->Mark(), nullptr);
    // Marks serve for one edit only and are all gone after it.
    EXPECT_EQ(doc.ledger.liveMarks(), 0);
    // It was not on the list, so nothing moves it out of the dropped part.
    EXPECT_EQ(otherView->Part(), &doc.Part(1));
    EXPECT_EQ(doc.Part(2).LivePositions(), 0);
}

TEST_F(EditPositionTest, LostMarkTakesTheSecondEnd)
{
    auto first = At(doc, 0, 2);
    auto second = At(doc, 0, 8);
    auto p = At(doc, 0, 5);
    PositionList list;
    MarkSpecList specs;
    ASSERT_TRUE(doc.MarkPositionsInRange(first.get(), second.get(), list, specs));
    // Acts as if the edit had swallowed the mark. The position then has no place to return to and
    // goes to the second end, offset 8.
    doc.ledger.marks.at(p->Mark()->markHandle).lost = true;
    doc.ReanchorPositions(list, specs, first.get(), second.get());
    EXPECT_TRUE(p->Equals(second.get()));
}

TEST_F(EditPositionTest, PositionFreedAfterMarkingIsTakenOffTheList)
{
    auto first = At(doc, 0, 2);
    auto second = At(doc, 1, 2);
    auto gone = At(doc, 0, 5);
    PositionList list;
    MarkSpecList specs;
    ASSERT_TRUE(doc.MarkPositionsInRange(first.get(), second.get(), list, specs));
    ASSERT_EQ(list.Count(), 1);
    // From here on the pointer noted in the list leads to no object, so nothing may follow it.
    // Once ReanchorPositions is done, it is off the list.
    gone.reset();
    doc.ReanchorPositions(list, specs, first.get(), second.get());
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(EditPositionTest, EndsWithDifferentKeysMarkNothing)
{
    auto first = At(doc, 0, 2);
    // Same owner but another layout key, so the two ends do not form a range and no position gets
    // a mark.
    auto second = At(doc, 1, 2, kView, kKey + 1);
    auto inside = At(doc, 0, 5);
    PositionList list;
    MarkSpecList specs;
    EXPECT_FALSE(doc.MarkPositionsInRange(first.get(), second.get(), list, specs));
    EXPECT_EQ(inside->Mark(), nullptr);
}

TEST_F(EditPositionTest, RangeStatusAcrossParts)
{
    auto p = At(doc, 1, 5);
    auto before = At(doc, 0, 1);
    auto same = At(doc, 1, 2);
    auto after = At(doc, 2, 1);
    // Seen from part 1, a range wholly in later parts gives 1 and one wholly in earlier parts
    // gives 32.
    EXPECT_EQ(p->RangeStatus(after.get(), after.get()), 1);
    EXPECT_EQ(p->RangeStatus(before.get(), before.get()), 32);
    EXPECT_EQ(p->RangeStatus(same.get(), after.get()), 7);
    // The range starts in the position's own part but ends in a later one. The part is asked with
    // the start's handle and 0 for the end it does not contain.
    EXPECT_EQ(doc.Part(1).lastRangeArgs, (std::vector<int>{static_cast<int>(p->Handle()), static_cast<int>(same->Handle()), 0}));
}

TEST_F(EditPositionTest, AnchorsSurviveAndRebuildPositions)
{
    auto p = At(doc, 1, 6);
    {
        // True keeps the offset within the part, false keeps only the part and stands for its
        // start.
        PositionAnchor anchor(*p, true);
        PositionAnchor atStart(*p, false);
        PositionAnchor copy(anchor);
        EXPECT_EQ(copy.Part(), &doc.Part(1));

        EditPosition rebuilt(copy);
        EXPECT_EQ(OffsetOf(rebuilt), 6);
        EXPECT_TRUE(rebuilt.Equals(p.get()));
        // Only p and the rebuilt position count; anchors do not register as positions.
        EXPECT_EQ(doc.Positions().Count(), 2);

        EXPECT_TRUE(anchor.IsAtOrBefore(*p));
        EXPECT_TRUE(atStart.IsAtOrBefore(*p));
        EXPECT_TRUE(p->CompareWithAnchor(anchor));
        EXPECT_FALSE(p->CompareWithAnchor(atStart));
        EXPECT_TRUE(p->IsInsideAnchors(atStart, &anchor, false));
        // The position stands exactly on the end anchor. The last argument decides whether that
        // place still belongs to the range: with true it does not.
        EXPECT_FALSE(p->IsInsideAnchors(atStart, &anchor, true));

        auto later = At(doc, 2, 0);
        EXPECT_FALSE(anchor.IsAtOrBefore(*At(doc, 0, 9)));
        EXPECT_TRUE(anchor.IsAtOrBefore(*later));
        EXPECT_FALSE(later->CompareWithAnchor(anchor));
        EXPECT_FALSE(later->IsInsideAnchors(atStart, &anchor, false));

        copy = atStart;
        // Self-assignment through a reference again. The anchor must come out usable, which the
        // rebuilt position at offset 0 confirms.
        const PositionAnchor& same = copy;
        copy = same;
        EXPECT_FALSE(copy.IsAtOrBefore(*At(doc, 0, 0)));
        EditPosition fromStart(copy);
        EXPECT_EQ(OffsetOf(fromStart), 0);
    }
}

TEST_F(EditPositionTest, TagOperationNeedsItsOperationArgument)
{
    auto p = At(doc, 0, 1);
    EngineRequest request(30, nullptr);
    // Argument 3, which names the operation, is missing, so the answer is 0 and the part is not
    // called at all.
    EXPECT_EQ(p->TagOperation(nullptr, nullptr, nullptr, request, nullptr), 0u);
    EXPECT_EQ(doc.Part(0).operations, 0);

    request.SetInteger(3, 4);
    doc.Part(0).operationAnswer = 1u << 20;
    EXPECT_EQ(p->TextOperation(nullptr, nullptr, nullptr, request, nullptr), 1u << 20);
    void* key = nullptr;
    // The operation adds the position's layout key to the request as argument 7, stored as a
    // pointer, hence the cast back.
    ASSERT_TRUE(request.GetPointer(7, key));
    EXPECT_EQ(reinterpret_cast<LayoutKey>(key), kKey);
    EXPECT_EQ(doc.modified, 1);
}

TEST_F(EditPositionTest, RangePropertiesAcrossParts)
{
    auto first = At(doc, 0, 1);
    auto last = At(doc, 2, 1);
    // The smallest match among the later parts decides: 3 and 2 give 1002, while a match of 1 in
    // the middle part gives 0 whatever the last part says.
    struct Case {
        int middleMatch, lastMatch;
        std::int32_t entered;
    } cases[] = {
        {3, 3, 1003},
        {3, 2, 1002},
        {1, 2, 0},
    };
    for (const Case& c : cases) {
        doc.Part(1).tagMatch = c.middleMatch;
        doc.Part(2).tagMatch = c.lastMatch;
        OptionSlots properties;
        // Set beforehand so that the zeros expected below prove that a range over several parts
        // clears these two slots.
        properties.SetValue(0, 1);
        properties.SetValue(1, 5);
        ASSERT_TRUE(last->RangeProperties(*first, properties, nullptr));  // ends in either order
        EXPECT_EQ(properties.Value(3), 2);
        EXPECT_EQ(properties.Value(0), 0);
        EXPECT_EQ(properties.Value(1), 0);
        EXPECT_EQ(properties.Second(0), c.entered);
        EXPECT_EQ(properties.Value(7), 77);
    }
    OptionSlots properties;
    ASSERT_TRUE(first->PositionProperties(properties, nullptr));
    EXPECT_EQ(properties.Value(3), 0);
    EXPECT_EQ(doc.loads, doc.returns);
}

TEST_F(EditPositionTest, ObjectBitsOrderTheRange)
{
    auto p = At(doc, 0, 7);
    auto q = At(doc, 0, 2);
    auto elsewhere = At(doc, 1, 2);
    // The answer is the same from either end, so the two handles are put in order first. Ends in
    // different parts give 0.
    EXPECT_EQ(p->ObjectBits(q.get()), 207u);
    EXPECT_EQ(q->ObjectBits(p.get()), 207u);
    EXPECT_EQ(p->ObjectBits(elsewhere.get()), 0u);
}

TEST_F(EditPositionTest, ObserverIgnoresOtherControllers)
{
    // Only the addresses matter: they stand for two different controllers.
    int controller = 0, other = 0;
    PartObserver observer{&doc.Part(0), 1, &controller};
    EXPECT_EQ(observer.Notify(&other, {}, {}, {}, {}, {}), 0);
    EXPECT_EQ(observer.NotifyBrief(&other, {}, {}, 0), 0);
    EXPECT_EQ(doc.Part(0).geometryCalls, 0u);
    observer.Notify(&controller, {}, {}, {}, {}, {});
    observer.NotifyBrief(&controller, {}, {}, 0);
    EXPECT_EQ(doc.Part(0).geometryCalls, 2u);
}

// Offers exactly the listed formats. The document format is an arbitrary number from the range
// Windows uses for registered formats, so it cannot collide with a standard one.
class FakeClipboard : public ClipboardFormats {
public:
    explicit FakeClipboard(std::vector<unsigned> offered) : offered(std::move(offered)) {}
    unsigned DocumentFormat() override { return 0xC100; }
    bool IsFormatAvailable(unsigned format) override { return std::find(offered.begin(), offered.end(), format) != offered.end(); }
    std::vector<unsigned> offered;
};

TEST(CanPaste, FormatsByKind)
{
    // Text and the document's own format can be pasted in either mode, pictures only when textOnly
    // is false. Wide text alone is not accepted, and neither is an empty clipboard.
    struct Case {
        std::vector<unsigned> offered;
        bool textOnly, expected;
    } cases[] = {
        {{}, false, false},
        {{0xC100}, true, true},
        {{ClipboardFormats::kOemText}, true, true},
        {{ClipboardFormats::kDib}, true, false},
        {{ClipboardFormats::kDib}, false, true},
        {{ClipboardFormats::kDspBitmap}, false, true},
        {{ClipboardFormats::kDspEnhMetafile}, false, true},
        {{13 /* wide text */}, false, false},
    };
    for (const Case& c : cases) {
        FakeClipboard clipboard(c.offered);
        EXPECT_EQ(EditPosition::CanPaste(c.textOnly, clipboard), c.expected);
    }
}

}  // namespace
