// Positions and ranges in containers: caret steps visit every place once in
// each direction, range questions over small lists, hit testing against fixed
// character widths, trimming, searching and the refusal of positions that
// name no child.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "ListNode.h"
#include "ListNodePositions.h"
#include "OptionSlots.h"
#include "ParagraphTestSupport.h"
#include "SpaceNode.h"
#include "TextDrawState.h"
#include "WordNode.h"
#include "WordText.h"
#include "editor/requests/tests/DrawTestDoubles.h"

namespace {

// Widths are kept in a record per device key. The tests write them under this key and pass the
// same key, directly or through a TextDrawState, to the methods that measure.
constexpr DeviceKey kView = 0x60;
constexpr std::int32_t kCharWidth = 10;

// A leaf of any kind with a fixed width for kView and an item value.
class Leaf : public Element {
public:
    // The width goes straight into the record, so a leaf counts as measured without any layout
    // pass. In the initializer, value(value) sets the member from the parameter of the same name.
    explicit Leaf(std::int32_t kind, std::int32_t width = 0, std::int32_t value = 0) : Element(kind, 0), value(value)
    {
        GetRecord(kView)->extent.width = width;
    }
    // This is the number that FindTempItem and EdgeHasCode compare with the value they are asked
    // for, as with the items 7, 3 and 5 below.
    std::int32_t ItemValue(int) const override { return value; }
    std::int32_t value;
};

using Chain = std::unique_ptr<AttrChain>;

// Appends a word and returns a borrowed pointer; the smart pointer is released because the list
// takes the raw one. With measured set, the width is ten per character, so "ab" gets 20. Without
// it the record is left alone, which is enough for tests that only step or edit.
WordNode* AddWord(ListNode& list, const char* text, bool measured = false)
{
    WordNode* word = paragraph_test::MakeWord(text, 0).release();
    if (measured) word->GetRecord(kView)->extent.width = kCharWidth * word->Length();
    EXPECT_TRUE(list.InsertChild(word, list.ChildCount() + 1, nullptr));
    return word;
}

// Appends at ChildCount() + 1 because children are numbered from 1. The pointer comes back with
// its own type, so a caller can keep a Leaf* or ListNode* while the list holds the node.
template <typename T> T* Add(ListNode& list, T* node)
{
    EXPECT_TRUE(list.InsertChild(node, list.ChildCount() + 1, nullptr));
    return node;
}

ListNode* AddList(ListNode& list, std::int32_t kind = kKindList) { return Add(list, new ListNode(kind, 1)); }

// A position from its text form ("LIST:2,WORD:1"); "" is no position.
Chain At(ListNode& root, const char* text)
{
    // Range methods read a null position as an open end, so a table row with "" at both ends asks
    // about the whole list.
    if (*text == 0) return nullptr;
    // The first level is tied to the root at index 0 before the text is read; FromText then sets
    // the index and adds the lower levels.
    Chain position = std::make_unique<AttrChain>(&root, 0);
    // The last level need not be a valid place: the refusal tests use that.
    position->FromText(text, &root);
    return position;
}

// Gives null positions a printable form, so a failed comparison shows "(none)" instead of crashing
// on a null pointer.
std::string TextOf(const AttrChain* position) { return position ? position->ToText().c_str() : "(none)"; }

// Collects the places a caret visits from `from` by repeated steps.
std::vector<std::string> Walk(ListNode& root, Chain from, int direction, bool& endedByRefusal)
{
    // The starting place is listed before the first step, so a walk of n successful steps gives n
    // + 1 entries.
    std::vector<std::string> places{TextOf(from.get())};
    // MovePosition takes the address of the pointer and may put another chain there, so a
    // unique_ptr cannot keep hold of it during the loop. Ownership returns to this function, which
    // deletes whatever chain is left at the end.
    AttrChain* position = from.release();
    endedByRefusal = false;
    // The limit stops a walk that would circle between places. In that case endedByRefusal stays
    // false and the caller's check on it fails, rather than the test hanging.
    for (int guard = 0; guard < 50; ++guard) {
        // Direction 2 steps forward and 1 steps backward; the same two numbers are used by the
        // other methods here that take a direction.
        if (!root.MovePosition(&position, direction, 0, 0, 0)) {
            endedByRefusal = true;
            break;
        }
        places.push_back(TextOf(position));
    }
    delete position;
    return places;
}

// ---- Caret steps ---------------------------------------------------------------------------------------

TEST(ListNodePositionsTest, CaretStepsVisitEveryPlaceOnceEachWayAndStopAtTheEdges)
{
    // A paragraph of words and blanks closed by its end item, and a list
    // holding a nested list.
    ListNode para(kKindPara, 1);
    // Index n means the place after child n, and 0 the place before the first. The paragraph has
    // six children but its last place is PARA:5, since a caret may not stand behind the end item.
    AddWord(para, "ab");
    Add(para, new SpaceNode(2, 0));
    AddWord(para, "cde");
    Add(para, new SpaceNode(2, 0));
    AddWord(para, "f");  // one character: no inner places
    Add(para, new SpaceNode(10, 0));

    ListNode list(kKindList, 1);
    AddWord(list, "ab");
    AddWord(*AddList(list), "cd");

    // A word adds only its inner places: "cde" gives WORD:1 and WORD:2, while its outer edges are
    // PARA:2 and PARA:3. A nested list has edges of its own, so LIST:2,LIST:0 and LIST:2,LIST:1
    // are listed separately from LIST:2.
    struct Case {
        ListNode* root;
        const char* first;
        const char* last;
        std::vector<std::string> places;
    } cases[] = {
        {&para,
         "PARA:0",
         "PARA:5",
         {"PARA:0", "PARA:1,WORD:1", "PARA:1", "PARA:2", "PARA:3,WORD:1", "PARA:3,WORD:2", "PARA:3", "PARA:4", "PARA:5"}},
        {&list,
         "LIST:0",
         "LIST:2",
         {"LIST:0", "LIST:1,WORD:1", "LIST:1", "LIST:2,LIST:0", "LIST:2,LIST:1,WORD:1", "LIST:2,LIST:1", "LIST:2"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.first);
        bool refused = false;
        EXPECT_EQ(Walk(*c.root, At(*c.root, c.first), 2, refused), c.places);
        EXPECT_TRUE(refused);
        // Stepping back from the last place must give exactly the forward list reversed, so a
        // place reachable in one direction alone fails here.
        std::vector<std::string> backward(c.places.rbegin(), c.places.rend());
        EXPECT_EQ(Walk(*c.root, At(*c.root, c.last), 1, refused), backward);
        EXPECT_TRUE(refused);
    }
}

TEST(ListNodePositionsTest, GroupsHaveNoPlacesAtTheirEdges)
{
    // Two children would give places 0, 1 and 2 in a plain list. In this kind just the place
    // between them is valid.
    ListNode math(kKindMath, 0x0300);
    Add(math, new Leaf(kKindSpecChar));
    Add(math, new Leaf(kKindSpecChar));
    EXPECT_FALSE(math.IsValidIndex(0));
    EXPECT_TRUE(math.IsValidIndex(1));
    EXPECT_FALSE(math.IsValidIndex(2));

    for (int direction : {1, 2}) {
        // Place 1 is the single valid one, so a step either way has nowhere to go. A refused step
        // leaves the chain with the caller, who still has to delete it.
        AttrChain* position = new AttrChain(&math, 1);
        EXPECT_FALSE(math.MovePosition(&position, direction, 0, 0, 0)) << direction;
        delete position;
    }
    // Stepping over a leaf: from 2 to 3 forward, from 3 to 2 backward.
    ListNode list(kKindList, 1);
    // Four leaves keep both 2 and 3 away from the edges, so the steps between them do not touch
    // the edge rules.
    for (int i = 0; i < 4; ++i) Add(list, new Leaf(kKindSpace));
    AttrChain* position = new AttrChain(&list, 2);
    EXPECT_TRUE(list.MovePosition(&position, 2, 0, 0, 0));
    EXPECT_EQ(position->Index(), 3);
    EXPECT_TRUE(list.MovePosition(&position, 1, 0, 0, 0));
    EXPECT_EQ(position->Index(), 2);
    delete position;
}

TEST(ListNodePositionsTest, CharacterStepsEnterWordsForwardAndStepBackToTheStart)
{
    ListNode para(kKindPara, 1);
    AddWord(para, "ab");
    Add(para, new SpaceNode(2, 0));
    AddWord(para, "cde");
    Add(para, new SpaceNode(10, 0));

    // A null position means "not started". The first forward step creates the chain and already
    // moves past the start, which is why PARA:0 is missing from the expected places.
    AttrChain* position = nullptr;
    std::vector<std::string> places;
    while (para.StepCharacter(&position, nullptr, true, 0)) places.push_back(TextOf(position));
    EXPECT_EQ(places,
              (std::vector<std::string>{"PARA:1,WORD:1", "PARA:1", "PARA:2", "PARA:3,WORD:1", "PARA:3,WORD:2", "PARA:3", "PARA:4"}));
    delete position;

    // Backward steps move one character inside the word the caret is in, and then to the word's
    // start: WORD:2, WORD:1, PARA:2. From PARA:1 the step goes directly to PARA:0 without entering
    // "ab", unlike MovePosition, which would stop at PARA:1,WORD:1.
    position = At(para, "PARA:3,WORD:2").release();
    places.clear();
    while (para.StepCharacter(&position, nullptr, false, 0)) places.push_back(TextOf(position));
    EXPECT_EQ(places, (std::vector<std::string>{"PARA:3,WORD:1", "PARA:2", "PARA:1", "PARA:0"}));
    EXPECT_EQ(TextOf(position), "PARA:0");  // a refused step leaves the position where it was
    delete position;
}

// ---- Range questions -----------------------------------------------------------------------------------

class PositionRangeTest : public ::testing::Test {
protected:
    // The five children measure 20, 5, 10, 5 and 20, which gives the 60 expected for the whole
    // list. The widths in the table below are sums of these.
    void SetUp() override
    {
        // LIST: "ab" blank "c" blank [LIST: "de"]
        AddWord(list, "ab", true);
        Add(list, new Leaf(kKindSpace, 5));
        AddWord(list, "c", true);
        Add(list, new Leaf(kKindSpace, 5));
        inner = AddList(list);
        AddWord(*inner, "de", true);
        // No layout runs here, so the nested list's own width has to be set by hand to match its
        // word: two characters of ten.
        inner->GetRecord(kView)->extent.width = 20;
    }
    ListNode list{kKindList, 1};
    ListNode* inner = nullptr;
};

TEST_F(PositionRangeTest, RangeQuestionsCountMeasureAndSearchTheChildrenBetweenTheEnds)
{
    // A range covers the children after its first index up to its second, so LIST:1 to LIST:3 is
    // children 2 and 3. Depth counts levels: 1 for an empty range, 2 when it holds leaves or
    // words, 3 when it reaches into the nested list. An end inside a child still counts that
    // child: LIST:3 to LIST:5,LIST:1,WORD:1 touches children 4 and 5, hence two items.
    struct Case {
        const char* from;
        const char* to;
        bool single;
        int items;
        int depth;
        bool hasSpace;
        std::int32_t width;
    } cases[] = {
        {"LIST:1", "LIST:2", true, 1, 2, true, 5},  // the blank alone
        {"LIST:1", "LIST:3", false, 2, 2, true, 15},  // blank and "c"
        {"LIST:0", "LIST:1", false, 1, 2, false, 20},  // a two-letter word is no single item
        {"LIST:1,WORD:1", "LIST:1", true, 1, 2, false, 10},  // the tail of "ab"
        {"LIST:2", "LIST:2", false, 0, 1, false, 0},  // empty
        {"LIST:3", "LIST:5,LIST:1,WORD:1", false, 2, 3, true, 15},
        {"", "", false, 5, 3, true, 60},
    };
    FakeView view;
    DrawFacade facade(&view);
    TextDrawState state(nullptr, &facade, kView);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        Chain from = At(list, c.from);
        Chain to = At(list, c.to);
        EXPECT_EQ(list.IsSingleItemRange(from.get(), to.get()), c.single);
        EXPECT_EQ(list.RangeItemCount(from.get(), to.get()), c.items);
        EXPECT_EQ(list.RangeDepth(from.get(), to.get()), c.depth);
        EXPECT_EQ(list.RangeContainsKind(kKindSpace, from.get(), to.get(), false), c.hasSpace);
        // Widths are compared just for rows whose ends both lie between children. The widths in
        // the two rows that name a place inside a word are not checked.
        if (std::string(c.from).find("WORD") == std::string::npos && std::string(c.to).find("WORD") == std::string::npos) {
            OffsetPair offset;
            list.RangeOffset(offset, &state, from.get(), to.get());
            EXPECT_EQ(offset.first, c.width);
        }
    }
    EXPECT_TRUE(list.RangeContainsKind(kKindList, nullptr, nullptr, false));  // the node itself
}

TEST_F(PositionRangeTest, RecordsOfTheRangeMustAllBeValid)
{
    // Marks the whole tree as valid first, nested word included, so that each later failure comes
    // from the one record cleared just before it.
    for (int i = 1; i <= list.ChildCount(); ++i) list.ChildAt(i)->SetRecordValueTree(kView, 1, true);
    Chain from = At(list, "LIST:1");
    Chain to = At(list, "LIST:3");
    EXPECT_TRUE(list.RangeRecordsFlagged(from.get(), to.get(), kView));
    // Child 2 lies inside LIST:1 to LIST:3, so one stale record is enough to make the whole range
    // answer false.
    list.ChildAt(2)->SetRecordValue(kView, 0);
    EXPECT_FALSE(list.RangeRecordsFlagged(from.get(), to.get(), kView));
    Chain later = At(list, "LIST:2");
    EXPECT_TRUE(list.RangeRecordsFlagged(later.get(), to.get(), kView));  // the stale blank lies before it
    // Only the nested word is made stale; the nested list's own record stays valid. The false
    // answer therefore shows that the check goes down into a child that holds the range's end.
    inner->ChildAt(1)->SetRecordValue(kView, 0);
    Chain intoInner = At(list, "LIST:5,LIST:1");
    EXPECT_FALSE(list.RangeRecordsFlagged(later.get(), intoInner.get(), kView));
}

TEST_F(PositionRangeTest, ModeOfARangeComesFromTheOneChildItCoversOrFromTheContainer)
{
    // This becomes child 6, so LIST:5 to LIST:6 covers it alone, while LIST:0 to LIST:6 covers all
    // six children.
    Add(list, new ListNode(kKindNum, 1));
    OptionSlots slots;
    Chain from = At(list, "LIST:5");
    Chain to = At(list, "LIST:6");
    EXPECT_FALSE(list.ApplyRangeMode(slots, from.get(), to.get()));
    EXPECT_EQ(slots.Value(0), 1);  // the NUM part holds mathematics
    Chain wide = At(list, "LIST:0");
    // The same slots object is used again on purpose: slot 0 must go from 1 back to 0, which
    // proves that the container's mode is written and not merely left unset.
    EXPECT_FALSE(list.ApplyRangeMode(slots, wide.get(), to.get()));
    EXPECT_EQ(slots.Value(0), 0);  // the list itself is text
}

// ---- Hit testing and offsets ---------------------------------------------------------------------------

// Every character is kCharWidth wide.
class FixedFacade : public DrawFacade {
public:
    using DrawFacade::DrawFacade;
    bool SetCurrentKey(DeviceKey) override { return false; }
    int SelectFont(DeviceKey, const char*, std::int32_t, std::int32_t, std::int32_t) override { return 1; }
    // The third field is the width and grows with the length: three characters give 30.
    void TextExtent(DrawExtent& out, DeviceKey, int, const char16_t*, int length) override { out = {8, 2, kCharWidth * length}; }
    int FitText(DeviceKey, int, const char16_t*, int length, std::int32_t width) override
    {
        // Whole characters that fit, never more than there are: a width of 29 gives 2, and 500
        // over a three-letter word gives 3. Negative widths are answered first, since -15 / 10
        // would give a count of -1.
        return width < 0 ? 0 : std::min(length, width / kCharWidth);
    }
};

class PositionHitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddWord(list, "abc", true);  // 0-30
        Add(list, new Leaf(kKindSpace, 10));  // 30-40
        AddWord(list, "de", true);  // 40-60
    }
    FakeView view;
    FakeTags tags;
    // The facade points to the view, and the state to the tags and the facade. Members are built
    // in order of declaration and destroyed in reverse, so these must stay below what they point
    // to.
    FixedFacade facade{&view};
    TextDrawState state{&tags, &facade, kView};
    ListNode list{kKindList, 1};
};

TEST_F(PositionHitTest, PointsFindTheNearestCaretPlace)
{
    // Words and blanks round differently. In a word the whole characters that fit decide: 29 gives
    // two, so WORD:2 with 20 passed, although the edge at 30 is closer. A blank is split at its
    // middle, 35: at 33 the caret stays before it with 30 passed, at 37 it goes behind with 40.
    struct Case {
        std::int32_t x;
        const char* place;
        std::int32_t passed;
    } cases[] = {
        {2, "LIST:0", 0},  // left half of the first character
        {15, "LIST:1,WORD:1", 10},  // inside the word
        {29, "LIST:1,WORD:2", 20}, {30, "LIST:1", 30},  // at the word's end
        {33, "LIST:1", 30},  // left half of the blank
        {37, "LIST:2", 40},  // right half of the blank
        {55, "LIST:3,WORD:1", 50}, {500, "LIST:3", 60},  // past the last child
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        HitPoint x{c.x, 0};
        // Receives the width passed on the way to the found place. For x = 55 that is 30 for
        // "abc", 10 for the blank and 10 for the "d", so 50.
        std::int32_t q = 0;
        Extent extent;
        Chain hit(list.PositionFromPoint(x, nullptr, &state, 0, 0, q, &extent));
        EXPECT_EQ(TextOf(hit.get()), c.place);
        EXPECT_EQ(q, c.passed);
    }
}

TEST_F(PositionHitTest, ParagraphEndItemsAndEmptyPartsAreNeverPassed)
{
    ListNode para(kKindPara, 1);
    AddWord(para, "ab", true);
    Add(para, new Leaf(kKindSpace, 10));  // the end item
    // Far beyond the total width of 30, so the hit would land behind the last child if the end
    // item could be passed.
    HitPoint x{500, 0};
    std::int32_t q = 0;
    Chain hit(para.PositionFromPoint(x, nullptr, &state, 0, 0, q, nullptr));
    EXPECT_EQ(TextOf(hit.get()), "PARA:1");

    ListNode num(kKindNum, 1);
    num.GetRecord(kView)->extent = Extent{7, 3, 12};
    x.x = 4;
    // Starts above zero to show that the passed width is added to what is already there. The part
    // is 12 wide and empty, so half of it counts: 100 + 6 = 106.
    q = 100;
    Extent extent;
    hit.reset(num.PositionFromPoint(x, nullptr, &state, 0, 0, q, &extent));
    EXPECT_EQ(TextOf(hit.get()), "NUM:0");
    EXPECT_EQ(q, 106);
    EXPECT_EQ(extent, (Extent{7, 3, 12}));

    // Offsets of a caret in an empty part: half its width to either side.
    std::int32_t offset = 50;
    EXPECT_EQ(num.OffsetInRange(nullptr, offset, 1, &state, 0, 0), 56);
    // Set again so that the second direction also starts from 50, whatever the first call did to
    // the variable. Direction 1 adds the half width of 6 and direction 2 subtracts it.
    offset = 50;
    EXPECT_EQ(num.OffsetInRange(nullptr, offset, 2, &state, 0, 0), 44);
}

TEST_F(PositionHitTest, BreakPlacesNearAnOffsetLieAroundTheChildThatReachesIt)
{
    // The word uses up 30 of the 35 and the remaining 5 fall short of the blank's 10. The two
    // places are therefore the blank's edges, and the answer is 2.
    HitPoint point{35, 0};  // runs out inside the blank
    AttrChain* before = nullptr;
    AttrChain* after = nullptr;
    EXPECT_EQ(list.PositionsNearOffset(point, nullptr, kView, 1, 0, &before, &after), 2);
    EXPECT_EQ(TextOf(before), "LIST:1");
    EXPECT_EQ(TextOf(after), "LIST:2");
    delete before;
    delete after;

    // The word and the blank use up 40, and the remaining 5 end inside "de".
    point = HitPoint{45, 0};  // inside "de": a word of two characters answers 1
    // The old chains have just been deleted, so both pointers are cleared before the method sees
    // them again.
    before = after = nullptr;
    EXPECT_EQ(list.PositionsNearOffset(point, nullptr, kView, 1, 0, &before, &after), 1);
    EXPECT_EQ(TextOf(before), "LIST:2");
    EXPECT_EQ(TextOf(after), "LIST:3");
    delete before;
    delete after;
}

// ---- Trimming, deleting and searching ------------------------------------------------------------------

TEST(ListNodePositionsTest, ReleasingARangeTrimsTheEndsThatLieInsideLeaves)
{
    ListNode list(kKindList, 1);
    Leaf* first = Add(list, new Leaf(kKindSpecChar));
    Add(list, new Leaf(kKindSpace));
    Leaf* last = Add(list, new Leaf(kKindSpecChar));
    // Both chains reach into a leaf, where no caret can stand. The start is moved before its leaf,
    // from 1 to 0, and the end keeps index 3, behind its leaf, so the trimmed range still holds
    // both leaves whole.
    AttrChain* start = new AttrChain(&list, 1);
    start->SetNext(new AttrChain(first, 0));
    AttrChain* end = new AttrChain(&list, 3);
    end->SetNext(new AttrChain(last, 0));
    list.ReleasePositions(&start, &end);
    EXPECT_EQ(TextOf(start), "LIST:0");
    EXPECT_EQ(TextOf(end), "LIST:3");
    delete start;
    delete end;

    // In a group the place before the first child does not exist.
    ListNode math(kKindMath, 0x0300);
    Leaf* only = Add(math, new Leaf(kKindSpecChar));
    Add(math, new Leaf(kKindSpecChar));
    // Moving this start before its leaf would give index 0, which a group refuses. The method then
    // answers with a null start, so nothing is left to delete. The null end shows that a range may
    // be open on that side.
    start = new AttrChain(&math, 1);
    start->SetNext(new AttrChain(only, 0));
    end = nullptr;
    math.ReleasePositions(&start, &end);
    EXPECT_EQ(start, nullptr);
}

TEST(ListNodePositionsTest, DeletingAtAnEdgeRemovesTheNeighbourButNeverTheParagraphEnd)
{
    // The children are the word, the nested list with two items, and the end item. The steps below
    // depend on each other, because each deletion changes the indices that the next position uses.
    ListNode para(kKindPara, 1);
    AddWord(para, "ab");
    ListNode* nested = AddList(para);
    Add(*nested, new Leaf(kKindSpace));
    Add(*nested, new Leaf(kKindSpecChar));
    Add(para, new SpaceNode(10, 0));

    // Backward from after the nested list: its own last item goes first.
    Chain position = At(para, "PARA:2");
    // The neighbour is a list that still has children, so one item is taken from inside it and the
    // paragraph keeps its three children.
    EXPECT_EQ(para.DeleteAtEdge(position.get(), 1), 1);
    EXPECT_EQ(nested->ChildCount(), 1);
    EXPECT_EQ(para.ChildCount(), 3);

    // Backward from after the word: the word goes and the caret moves back.
    position = At(para, "PARA:1");
    EXPECT_EQ(para.DeleteAtEdge(position.get(), 1), 1);
    // The caller's own chain is changed: with child 1 gone, the caret has to go from 1 to 0 to
    // stay at the same spot in the text.
    EXPECT_EQ(position->Index(), 0);
    EXPECT_EQ(para.ChildCount(), 2);

    // Forward before the end item: refused.
    position = At(para, "PARA:1");
    // After the word has gone, the nested list is child 1 and the end item child 2, so PARA:1
    // stands directly before the end item.
    EXPECT_EQ(para.DeleteAtEdge(position.get(), 2), 0);
    EXPECT_EQ(para.ChildCount(), 2);
    // Backward at the start: nothing there.
    position = At(para, "PARA:0");
    EXPECT_EQ(para.DeleteAtEdge(position.get(), 1), 0);
}

TEST(ListNodePositionsTest, TemporaryItemsAndNodesAreFoundAsPositions)
{
    ListNode list(kKindList, 1);
    AddWord(list, "ab");
    ListNode* nested = AddList(list);
    Add(*nested, new Leaf(kKindSpecChar));
    Add(*nested, new Leaf(kKindTempItem, 0, 7));
    Add(list, new Leaf(kKindTempItem, 0, 3));

    // The result is the place after the item, given from the outer list down: the item is child 2
    // of the nested list, which is itself child 2.
    Chain found(list.FindTempItem(7, 0, false));
    EXPECT_EQ(TextOf(found.get()), "LIST:2,LIST:2");
    // The last argument removes the item once it is found. The returned index is still 3 although
    // two children remain, so it tells where the item stood and no longer names a child.
    found.reset(list.FindTempItem(3, 0, true));
    EXPECT_EQ(TextOf(found.get()), "LIST:3");  // where the item was
    EXPECT_EQ(list.ChildCount(), 2);
    found.reset(list.FindTempItem(3, 0, false));
    EXPECT_EQ(found, nullptr);

    // Nodes after a position: the place after (or before) the match; a
    // nested match only when asked to descend.
    const NodeMatcher specChar(kKindSpecChar);
    Chain from = At(list, "LIST:1");
    // The third argument allows the search to go into nested lists; the fourth picks the place
    // after the match (0) or before it (1).
    found.reset(list.FindNode(from.get(), specChar, false, 0));
    EXPECT_EQ(found, nullptr);
    found.reset(list.FindNode(from.get(), specChar, true, 0));
    EXPECT_EQ(TextOf(found.get()), "LIST:2,LIST:1");
    found.reset(list.FindNode(from.get(), specChar, true, 1));
    EXPECT_EQ(TextOf(found.get()), "LIST:2,LIST:0");
    const NodeMatcher word(kKindWord);
    // A null start searches from the beginning. The word is child 1, so the place before it is
    // LIST:0.
    found.reset(list.FindNode(nullptr, word, false, 1));
    EXPECT_EQ(TextOf(found.get()), "LIST:0");
}

TEST(ListNodePositionsTest, PatternSearchesRunTheInstalledMatcher)
{
    ListNode list(kKindList, 1);
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    EXPECT_EQ(list.FindPattern(nullptr, 1, 0, nullptr, nullptr, &start, &end, nullptr), 2);  // empty

    AddWord(list, "ab");
    // The matcher is installed as a plain function, so the lambda cannot capture anything. Static
    // variables can be used without a capture and carry the arguments out to the checks.
    static std::uint32_t seenFlags;
    static std::int32_t seenMode;
    // The matcher is shared by the whole process. The previous one is kept here and put back at
    // the end, as later tests would otherwise run this one.
    const SpanMatcher previous = SetSpanMatcher([](Element*, std::uint32_t flags, std::int32_t mode, DocumentContext*, Element* root,
                                                   AttrChain*, AttrChain*, AttrChain** outStart, AttrChain** outEnd) {
        seenFlags = flags;
        seenMode = mode;
        *outStart = new AttrChain(root, 0);
        *outEnd = new AttrChain(root, 1);
        // Fails for mode 2 after having filled both outputs, so the last search can show that
        // chains from a failed match do not reach the caller.
        return mode != 2;
    });
    // Flag 2 turns the requested mode 1 into 0 before the matcher runs. Flag 4 is cleared for
    // modes 1 and 2 and so survives here, giving 4 + 2 = 6.
    EXPECT_EQ(list.FindPattern(nullptr, 1, 4 | 2, nullptr, nullptr, &start, &end, nullptr), 2);
    EXPECT_EQ(seenMode, 0);  // flag 2 searches without a mode
    EXPECT_EQ(seenFlags, 6u);
    EXPECT_EQ(TextOf(start), "LIST:0");
    EXPECT_EQ(TextOf(end), "LIST:1");
    delete start;
    delete end;
    start = end = nullptr;
    EXPECT_EQ(list.FindPattern(nullptr, 2, 4, nullptr, nullptr, &start, &end, nullptr), 0);
    EXPECT_EQ(seenFlags, 0u);  // flag 4 is cleared for modes 1 and 2
    EXPECT_EQ(start, nullptr);
    SetSpanMatcher(previous);
}

TEST(ListNodePositionsTest, MarkingFromACaretTakesTheWordAfterIt)
{
    ListNode para(kKindPara, 1);
    AddWord(para, "ab");
    Add(para, new SpaceNode(2, 0));
    AddWord(para, "cd");
    Add(para, new SpaceNode(10, 0));

    // The block points to this record, so the progress bits set during marking can be read here
    // afterwards. The record has to outlive the call.
    MarkWalkRecord record;
    MarkRangeBlock block;
    // The block holds plain pointers. MarkRange fills in second, and the test deletes both ends
    // itself.
    block.first = At(para, "PARA:2").release();
    block.record = &record;
    block.direction = 2;
    block.style = 1;
    para.MarkRange(block);
    // The low three bits are all set once a complete range has been marked; higher bits are
    // ignored.
    EXPECT_EQ(record.state & 7, 7);
    EXPECT_EQ(TextOf(block.first), "PARA:2");
    EXPECT_EQ(TextOf(block.second), "PARA:3");
    delete block.first;
    delete block.second;

    // Marking already under way passes a whole level over.
    MarkWalkRecord active;
    // Bit 1 says that marking has begun. Passing over the level adds bit 2, giving 3, and leaves
    // first null, so there is no chain to delete.
    active.state = 1;
    MarkRangeBlock over;
    over.first = At(para, "PARA:1").release();
    over.record = &active;
    over.direction = 2;
    para.MarkRange(over);
    EXPECT_EQ(active.state, 3);
    EXPECT_EQ(over.first, nullptr);
}

// ---- Edge questions and refusals -----------------------------------------------------------------------

TEST(ListNodePositionsTest, EdgeQuestionsAskTheNeighbourOrAnswerTheDefault)
{
    ListNode num(kKindNum, 1);
    EXPECT_TRUE(num.EdgeIsMath(nullptr, 1, 0));  // an empty mathematics part
    ListNode list(kKindList, 1);
    EXPECT_FALSE(list.EdgeIsMath(nullptr, 1, 0));
    // With no neighbour the code counts as 0, so asking for 0 is true and asking for 5 is false.
    EXPECT_TRUE(list.EdgeHasCode(nullptr, 0, 1));
    EXPECT_FALSE(list.EdgeHasCode(nullptr, 5, 1));
    Add(list, new Leaf(kKindSpecChar, 0, 5));
    Chain before = At(list, "LIST:1");
    Chain start = At(list, "LIST:0");
    EXPECT_TRUE(list.EdgeHasCode(before.get(), 5, 1));  // the child before the place
    EXPECT_FALSE(list.EdgeHasCode(before.get(), 5, 2));  // nothing after it: the default
    EXPECT_TRUE(list.EdgeHasCode(start.get(), 5, 2));
    // LIST:1 names a child and can hold a position; LIST:0 names none and cannot.
    EXPECT_TRUE(list.CanHoldPosition(before.get()));
    EXPECT_FALSE(list.CanHoldPosition(start.get()));
}

TEST(ListNodePositionsTest, PositionsNamingNoChildAreRefused)
{
    ListNode list(kKindList, 1);
    AddWord(list, "ab");
    Add(list, new Leaf(kKindSpace, 10));
    ListNode empty(kKindList, 1);
    ListNode group(kKindGroup, 0);

    FakeView view;
    FakeTags tags;
    DrawFacade facade(&view);
    TextDrawState state(&tags, &facade, kView);
    // The four texts cover an index past the end, a negative one, and a lower level under a child
    // that is missing or under index 0, which names no child.
    for (const char* text : {"LIST:99", "LIST:-1", "LIST:99,WORD:1", "LIST:0,WORD:1"}) {
        SCOPED_TRACE(text);
        for (ListNode* root : {&list, &empty, &group}) {
            Chain far(new AttrChain(root, 0));
            far->FromText(text, root);
            if (std::string(text).find("WORD") != std::string::npos && !far->Next()) {
                // FromText may stop at the missing child and leave out the second level. It is
                // added by hand with no node, so the methods really meet a chain that goes on
                // below nothing.
                far->SetNext(new AttrChain(nullptr, 1));  // a sub-position under a missing child
            }
            // Moving and stepping work on a copy, because they may change or replace the chain,
            // and the later calls need the bad position unchanged.
            AttrChain* moving = AttrChain::Clone(far.get());
            EXPECT_FALSE(root->MovePosition(&moving, 2, 0, 0, 0));
            delete moving;
            moving = AttrChain::Clone(far.get());
            root->StepCharacter(&moving, nullptr, true, 0);
            delete moving;
            EXPECT_EQ(root->DeleteAtEdge(far.get(), 1) + root->DeleteAtEdge(far.get(), 2), 0);
            EXPECT_FALSE(root->CanHoldPosition(far.get()));
            EXPECT_EQ(root->EdgeCode(far.get(), 2), 0);
            // These range calls have no fixed answer for a bad position. They just have to return
            // without following the missing child.
            root->IsSingleItemRange(far.get(), nullptr);
            root->RangeItemCount(far.get(), far.get());
            root->RangeDepth(nullptr, far.get());
            root->RangeContainsKind(kKindWord, far.get(), nullptr, true);
            root->RangeRecordsFlagged(far.get(), far.get(), kView);
            OffsetPair offset;
            root->RangeOffset(offset, &state, far.get(), nullptr);
            HitPoint x{5, 0};
            std::int32_t q = 0;
            // The result may be null or a new chain; deleting covers both, since deleting a null
            // pointer does nothing.
            delete root->PositionFromPoint(x, far.get(), &state, 0, 0, q, nullptr);
            Chain found(root->FindNode(far.get(), NodeMatcher(kKindSpace), true, 0));
            EXPECT_EQ(found, nullptr);
            AttrChain* before = nullptr;
            AttrChain* after = nullptr;
            HitPoint point{5, 0};
            root->PositionsNearOffset(point, far.get(), kView, 1, 0, &before, &after);
            EXPECT_EQ(before, nullptr);
            EXPECT_EQ(after, nullptr);
            OptionSlots slots;
            root->ApplyPositionMode(slots, far.get());
            // Each end needs its own copy, as the method may change either one and both are
            // deleted afterwards.
            AttrChain* start = AttrChain::Clone(far.get());
            AttrChain* end = AttrChain::Clone(far.get());
            root->ReleasePositions(&start, &end);
            delete start;
            delete end;
        }
    }
    // Checked after all rounds: the refused deletions must have left both children of the filled
    // list in place.
    EXPECT_EQ(list.ChildCount(), 2);
}

}  // namespace
