/*
 * Checks the list container by itself, with small named leaves in place of real words, and then
 * its reading of native text. Helpers build a list and print it back as names, so an operation is
 * judged by the order it leaves. Children are counted from 1, and the container keeps a cursor
 * into their chain, which several tests watch across lookups and changes. The count of live leaves
 * is shared by all the tests, so it is compared with a value taken beforehand. The reading tests
 * register their own makers and markup table for the length of each test.
 */
#include "ListNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AttrChain.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "TagRef.h"
#include "TextRun.h"

namespace {

// GetRecord and TestRecordTree must be given the same key, or a test would ask about a record
// other than the one it has set up.
constexpr DeviceKey kView = 0x50;

// A leaf with a name; words of the same "joinable" flag merge by appending
// names. Counts its live instances so that tests can see what was freed.
class Leaf : public Element {
public:
    static int live;

    explicit Leaf(std::string name, std::int32_t kind = kKindWord, std::int32_t subKind = 0)
        : Element(kind, 0), name(std::move(name)), subKind(subKind)
    {
        ++live;
    }
    // A copy has to raise the count as well: its destructor lowers it, and without the increment a
    // cloned leaf would hide a leaked one.
    Leaf(const Leaf& other) : Element(other), name(other.name), subKind(other.subKind), joinable(other.joinable) { ++live; }
    ~Leaf() override { --live; }

    std::unique_ptr<Element> Clone(DocumentContext*) const override
    {
        // One name makes Clone fail, so that a list can be tested with a child that has no copy.
        if (name == "uncopyable") return nullptr;
        return std::make_unique<Leaf>(*this);
    }
    std::int32_t SubKind() const override { return subKind; }
    // Both leaves must be joinable, otherwise 0 is returned and neither changes. The position
    // handed out is the seam, taken from the length before the append: "ab" joined with "cd" gives
    // 2. The other leaf is read but not freed here, and the new chain is the caller's to delete.
    std::uint16_t MergeWith(Element* other, DocumentContext*, std::int32_t, AttrChain** out) override
    {
        auto* leaf = dynamic_cast<Leaf*>(other);
        if (!joinable || leaf == nullptr || !leaf->joinable) return 0;
        if (out) *out = new AttrChain(this, static_cast<int>(name.size()));
        name += leaf->name;
        return 1;
    }

    std::string name;
    std::int32_t subKind;
    // Off by default, so neighbouring leaves stay apart unless a test asks for joining.
    bool joinable = false;
};
int Leaf::live = 0;

// Holds a pointer to a tag it does not own, so the tag must outlive the list. The cast is there
// because GetTag returns a pointer to non-const.
class TaggedList : public ListNode {
public:
    TaggedList(std::int32_t kind, const TagRef* tag) : ListNode(kind, 0), tag_(tag) {}
    TagRef* GetTag() const override { return const_cast<TagRef*>(tag_); }

private:
    const TagRef* tag_;
};

Leaf* AddLeaf(ListNode& list, const std::string& name, std::int32_t kind = kKindWord)
{
    // The list takes the leaf over; the returned pointer is for looking at it and dangles once the
    // list frees the child.
    auto* leaf = new Leaf(name, kind);
    EXPECT_TRUE(list.InsertChild(leaf, list.ChildCount() + 1, nullptr));
    return leaf;
}

template <typename T> T* AddNode(ListNode& list, std::unique_ptr<T> node)
{
    // Read before release() empties the unique_ptr, since the caller still wants to reach the node
    // in the list.
    T* raw = node.get();
    EXPECT_TRUE(list.InsertChild(node.release(), list.ChildCount() + 1, nullptr));
    return raw;
}

// Goes through PeekChild and not ChildAt, so printing a list cannot disturb the cursor that a test
// is about to check. A nested list is put in brackets, and a node that is neither a leaf nor a
// list shows as "?".
std::string Names(ListNode& list)
{
    std::string out;
    for (int i = 1; i <= list.ChildCount(); ++i) {
        Element* child = list.PeekChild(i);
        if (!out.empty()) out += ",";
        if (auto* leaf = dynamic_cast<Leaf*>(child)) {
            out += leaf->name;
        } else if (auto* inner = dynamic_cast<ListNode*>(child)) {
            out += "[" + Names(*inner) + "]";
        } else {
            out += "?";
        }
    }
    return out;
}

std::unique_ptr<ListNode> ListOf(std::int32_t kind, std::initializer_list<const char*> names)
{
    auto list = std::make_unique<ListNode>(kind, 1);
    for (const char* name : names) AddLeaf(*list, name);
    return list;
}

// A LIST of n children takes 0 to n: with two children 2 is valid and 3 is not. A TAGDRUN gives up
// both outer edges, so with three children just 1 and 2 are left. An empty LIST still has index 0,
// while an empty GROUP has no valid place.
TEST(ListNodeTest, ValidIndexesDependOnKindAndChildren)
{
    auto tagdrun = ListOf(kKindTagdRun, {"a", "b", "c"});
    auto list = ListOf(kKindList, {"a", "b"});
    ListNode emptyList(kKindList, 1);
    ListNode emptyGroup(kKindGroup, 1);
    struct Case {
        const char* name;
        ListNode* node;
        int index;
        bool valid;
    } cases[] = {
        {"empty list, 0", &emptyList, 0, true},    {"empty list, 1", &emptyList, 1, false},    {"empty group, 0", &emptyGroup, 0, false},
        {"list, 0", list.get(), 0, true},          {"list, 2", list.get(), 2, true},           {"list, 3", list.get(), 3, false},
        {"list, -1", list.get(), -1, false},       {"tagged run, 0", tagdrun.get(), 0, false}, {"tagged run, 1", tagdrun.get(), 1, true},
        {"tagged run, 2", tagdrun.get(), 2, true}, {"tagged run, 3", tagdrun.get(), 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node->IsValidIndex(c.index), c.valid) << c.name;
}

TEST(ListNodeTest, EmptinessAndLeaves)
{
    // One child in a PARA still counts as empty, and FirstLeaf does not return it; the same single
    // child makes a LIST non-empty.
    auto para = ListOf(kKindPara, {"end"});
    EXPECT_TRUE(para->IsEmpty());
    EXPECT_EQ(para->FirstLeaf(), nullptr);
    auto list = ListOf(kKindList, {"only"});
    EXPECT_FALSE(list->IsEmpty());

    ListNode outer(kKindList, 1);
    AddLeaf(outer, "first");
    auto inner = ListOf(kKindList, {"x", "y"});
    // Taken before the list is moved away. The node keeps its address when ownership passes to the
    // outer list, so the pointer can be compared later.
    Element* y = inner->PeekChild(2);
    AddNode(outer, std::move(inner));
    EXPECT_EQ(static_cast<Leaf*>(outer.FirstLeaf())->name, "first");
    EXPECT_EQ(outer.LastLeaf(), y);
    // "first", "x" and "y": the nested list is walked through and not counted itself.
    EXPECT_EQ(outer.LeafCount(), 3);
    ListNode empty(kKindList, 1);
    EXPECT_EQ(empty.ClassCode(1), kKindList);
}

TEST(ListNodeTest, ChildAtWalksThroughTheCursor)
{
    ListNode fresh(kKindList, 1);
    for (int i = 1; i <= 10; ++i) AddLeaf(fresh, std::to_string(i));
    // Child 1 is put back in its own place, so the names do not change and the steps below start
    // from a known cursor.
    fresh.ReplaceChild(fresh.PeekChild(1), 1, false);  // puts the cursor at 1
    ASSERT_EQ(fresh.CursorIndex(), 1u);

    // The steps run in order on one list, and each expected cursor depends on the one before. From
    // 1, index 7 is six ahead, so the cursor moves to 6; 8 is then two ahead and leaves it there.
    // Later 8 is asked for with the cursor at 3, five ahead, and it moves to 7. Index 0 finds no
    // child but keeps the cursor, unlike 12, which clears it.
    struct Step {
        int index;
        const char* name;  // null: no child
        std::uint32_t cursor;
    } steps[] = {
        {7, "7", 6},  // more than 3 ahead of the cursor: it rests one before
        {8, "8", 6},  // near the cursor: walked without moving it
        {12, nullptr, 0},  // past the end: the cursor is cleared
        {7, "7", 3},  // cold start beyond 4: four cells before
        {8, "8", 7},      {2, "2", 2},  // before the cursor: from the head
        {2, "2", 2},      {0, nullptr, 2},
    };
    for (const Step& s : steps) {
        Element* child = fresh.ChildAt(s.index);
        if (s.name == nullptr) {
            EXPECT_EQ(child, nullptr) << s.index;
        } else {
            ASSERT_NE(child, nullptr) << s.index;
            EXPECT_EQ(static_cast<Leaf*>(child)->name, s.name) << s.index;
        }
        EXPECT_EQ(fresh.CursorIndex(), s.cursor) << s.index;
    }
    // PeekChild reads without moving the cursor.
    EXPECT_EQ(static_cast<Leaf*>(fresh.PeekChild(9))->name, "9");
    EXPECT_EQ(static_cast<Leaf*>(fresh.PeekChild(1))->name, "1");
    EXPECT_EQ(fresh.CursorIndex(), 2u);
}

TEST(ListNodeTest, RemoveChildByKind)
{
    ListNode list(kKindList, 1);
    Leaf* only = AddLeaf(list, "only");
    // With the second argument false the child is unlinked but not freed, and the caller has to
    // delete it.
    EXPECT_TRUE(list.RemoveChild(1, false, false));
    EXPECT_EQ(list.ChildCount(), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(only->name, "only");  // still ours
    delete only;

    auto math = ListOf(kKindMath, {"x"});
    // A MATH group refuses to give up its last child, where a LIST lets itself be emptied.
    EXPECT_FALSE(math->RemoveChild(1, true, false));
    EXPECT_EQ(math->ChildCount(), 1);

    const int before = Leaf::live;
    auto three = ListOf(kKindList, {"a", "b", "c"});
    // Has the list look up its last child first, so that a cursor left pointing at the wrong cell
    // after the removal would show in the lookup below.
    three->ChildAt(3);
    EXPECT_TRUE(three->RemoveChild(2, true, false));
    EXPECT_EQ(Names(*three), "a,c");
    EXPECT_EQ(three->ChildAt(2), three->PeekChild(2));  // the cursor survived the removal
    EXPECT_FALSE(three->RemoveChild(0, true, false));
    // Two children are left by now, so 3 is past the end. Both refusals leave the list as it is.
    EXPECT_FALSE(three->RemoveChild(3, true, false));
    three.reset();
    // "b" was freed by the removal and "a" and "c" with the list. A leak would leave the count
    // higher, and freeing twice would leave it lower.
    EXPECT_EQ(Leaf::live, before);

    // With descend the request sinks into the child first.
    ListNode outer(kKindList, 1);
    AddNode(outer, ListOf(kKindList, {"p", "q"}));
    AddLeaf(outer, "r");
    // Child 1 of the outer list is itself a list, so its first child "p" goes and the inner list
    // stays with "q".
    EXPECT_TRUE(outer.RemoveChild(1, true, true));
    EXPECT_EQ(Names(outer), "[q],r");
}

// The argument asked for is not taken over for every kind: a LIST asked for with 2 comes out with
// 1, while a TAGDRUN keeps its 2.
TEST(ListNodeTest, MakeListOfKindArguments)
{
    auto list = MakeListOfKind(kKindList, 2, nullptr, nullptr);
    EXPECT_EQ(list->Kind(), kKindList);
    EXPECT_EQ(list->Argument(), 1);
    auto run = MakeListOfKind(kKindTagdRun, 2, nullptr, nullptr);
    EXPECT_EQ(run->Kind(), kKindTagdRun);
    EXPECT_EQ(run->Argument(), 2);
    EXPECT_EQ(MakeListOfKind(kKindText, 0x300, nullptr, nullptr)->Kind(), kKindText);
}

// Of four children two are copied: the LEADIN is left out, and a child without a copy is passed
// over instead of making the whole clone fail. Nested lists are copied with their contents.
TEST(ListNodeTest, CloneLeavesOutLeadinsAndUncopyableChildren)
{
    ListNode list(kKindList, 1);
    AddLeaf(list, "lead", kKindLeadin);
    AddLeaf(list, "a");
    AddLeaf(list, "uncopyable");
    AddNode(list, ListOf(kKindNum, {"b"}));
    TexGlue glue(kUnitPt, 3 << 16);
    list.SetLeftSkip(&glue);
    // Gives the source a record, so that finding none on the copy shows that records are not
    // carried over.
    list.GetRecord(kView);

    std::unique_ptr<Element> copy = list.Clone(nullptr);
    auto* copied = dynamic_cast<ListNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Names(*copied), "a,[b]");
    EXPECT_EQ(copied->ChildCount(), 2);
    EXPECT_EQ(copied->FirstRecord(), nullptr);
    ASSERT_NE(copied->Skips().LeftSkip(), nullptr);
    // Different pointers with equal values: the copy has its own glue, and changing or freeing one
    // list's skip does not touch the other's.
    EXPECT_NE(copied->Skips().LeftSkip(), list.Skips().LeftSkip());
    EXPECT_EQ(copied->Skips().LeftSkip()->Natural().Value(), glue.Natural().Value());
}

// What a child gets depends on the kind and on the style coming in. A PARA and an UNDOLIST are the
// extremes: the first answers 0x0001 for 0x0503, the second hands 0x1234 through. The part kinds
// move to a smaller set of values: a NUM turns 0x0101 into 0x0302 and 0x0301 into 0x0502, but
// leaves 0x0703 alone.
TEST(ListNodeTest, ChildStyleByKind)
{
    struct Case {
        std::int32_t kind;
        std::uint16_t style;
        std::uint16_t expected;
    } cases[] = {
        {kKindPara, 0x0503, 0x0001},   {kKindEntry, 0x0001, 0x0302},   {kKindEntry, 0x0004, 0x0304},
        {kKindEntry, 0x0501, 0x0501},  {kKindNum, 0x0101, 0x0302},     {kKindNum, 0x0301, 0x0502},
        {kKindNum, 0x0001, 0x0502},    {kKindNum, 0x0703, 0x0703},     {kKindSuper, 0x0101, 0x0502},
        {kKindSuper, 0x0301, 0x0502},  {kKindDenom, 0x0302, 0x0602},   {kKindDenom, 0x0402, 0x0602},
        {kKindDenom, 0x0701, 0x0802},  {kKindSub, 0x0101, 0x0602},     {kKindLblUnder, 0x0201, 0x0602},
        {kKindRootId, 0x0301, 0x0702}, {kKindRootId, 0x0401, 0x0802},  {kKindFramed, 0x0305, 0x0301},
        {kKindText, 0x0000, 0x0001},   {kKindTagdRun, 0x0303, 0x0306},  // GetMode of a plain run kind is 2
        {kKindMath, 0x0001, 0x0302},   {kKindMath, 0x0505, 0x0502},    {kKindUndoList, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        ListNode node(c.kind, 1);
        EXPECT_EQ(node.ChildStyle(c.style), c.expected) << "kind " << c.kind << " style " << std::hex << c.style;
    }
    // Here the node's own argument takes part as well: the 0x0300 comes from the incoming style
    // and the 7 from the node.
    ListNode input(kKindTextInputList, 0x0007);
    EXPECT_EQ(input.ChildStyle(0x0301), 0x0307);
}

// A LIST answers its own argument as its mode, 1 or 2. For other kinds the kind decides: an
// UNDOLIST with argument 2 is still in mode 1, and a NUM with argument 1 is in mode 2. Roles 1, 2
// and 3 go to NUM, SUPER and SUB; the other kinds in the table have 0.
TEST(ListNodeTest, ModeAndPartRoleByKind)
{
    struct Case {
        std::int32_t kind;
        std::uint16_t argument;
        std::int32_t mode;
        std::int32_t role;
    } cases[] = {
        {kKindList, 1, 1, 0},  {kKindList, 2, 2, 0},  {kKindPara, 1, 0, 0}, {kKindUndoList, 2, 1, 0},  {kKindSub, 1, 2, 3},
        {kKindSuper, 1, 2, 2}, {kKindEntry, 1, 2, 0}, {kKindNum, 1, 2, 1},  {kKindTableCell, 2, 2, 0},
    };
    for (const Case& c : cases) {
        ListNode node(c.kind, c.argument);
        EXPECT_EQ(node.GetMode(), c.mode) << c.kind;
        EXPECT_EQ(node.PartRole(), c.role) << c.kind;
    }
}

TEST(ListNodeTest, SkipsAndTheirTest)
{
    ListNode list(kKindList, 1);
    EXPECT_TRUE(list.PlainSkipsFor(1));
    // The natural size is zero and only the stretch is set, so the answers that follow come from
    // the stretch order alone.
    TexGlue left(kUnitPt, 0);
    left.Stretch().SetValueEx(kUnitFil, 1 << 16, true, 0);
    list.SetLeftSkip(&left);
    EXPECT_FALSE(list.PlainSkipsFor(1));
    // The argument is compared with the order of the stretch: one order above it, the left skip no
    // longer counts.
    EXPECT_TRUE(list.PlainSkipsFor(left.Stretch().FilOrder() + 1));
    TexGlue right(kUnitPt, 2 << 16);
    list.SetRightSkip(&right);
    // A natural size is not outweighed by an order, however high, so 9 is refused until the right
    // skip is cleared.
    EXPECT_FALSE(list.PlainSkipsFor(9));
    list.SetRightSkip(nullptr);  // cleared, not freed
    ASSERT_NE(list.Skips().RightSkip(), nullptr);
    EXPECT_FALSE(GlueIsNonzero(*list.Skips().RightSkip()));
    EXPECT_TRUE(list.PlainSkipsFor(9));
    EXPECT_EQ(list.SkipPairWord(), 0);
}

TEST(ListNodeTest, SetChildrenTakesAListsChain)
{
    ListNode target(kKindList, 1);
    AddLeaf(target, "old");
    auto source = ListOf(kKindList, {"a", "b"});
    // The chain moves from one list to the other and replaces "old". The source is left empty but
    // alive, and its unique_ptr still owns it.
    target.SetChildren(source.get(), nullptr, 1);
    EXPECT_EQ(Names(target), "a,b");
    EXPECT_EQ(source->ChildCount(), 0);
    EXPECT_EQ(target.CursorIndex(), 1u);

    // An element that is not a list becomes the one child, again in place of what was there, and
    // from then on belongs to the target.
    target.SetChildren(new Leaf("single"), nullptr, 1);
    EXPECT_EQ(Names(target), "single");
    EXPECT_EQ(target.ChildCount(), 1);
}

TEST(ListNodeTest, InsertAndReplaceKeepCountAndCursor)
{
    auto list = ListOf(kKindList, {"a", "c"});
    // Moves through the list before the insertion, so that a cursor not corrected for the new cell
    // would return "c" instead of "b" for index 2.
    list->ChildAt(2);
    EXPECT_TRUE(list->InsertChild(new Leaf("b"), 2, nullptr));
    EXPECT_EQ(static_cast<Leaf*>(list->ChildAt(2))->name, "b");
    EXPECT_TRUE(list->InsertChild(new Leaf("z"), 9, nullptr));  // past the end: appended
    EXPECT_EQ(Names(*list), "a,b,c,z");
    // A stack object shows that refused calls do not take ownership: if the list kept it, it would
    // be destroyed twice.
    Leaf stray("stray");
    EXPECT_FALSE(list->InsertChild(&stray, 0, nullptr));
    // Inserting null succeeds without doing anything, so callers need not test for an empty result
    // first; the count stays at 4.
    EXPECT_TRUE(list->InsertChild(nullptr, 1, nullptr));
    EXPECT_EQ(list->ChildCount(), 4);
    EXPECT_TRUE(list->ReplaceChild(new Leaf("d"), 4, true));
    EXPECT_EQ(Names(*list), "a,b,c,d");
    EXPECT_FALSE(list->ReplaceChild(&stray, 5, false));
}

TEST(ListNodeTest, SplitOffMovesTheTail)
{
    // Without a sub-position.
    auto list = ListOf(kKindList, {"a", "b", "c"});
    list->ChildAt(3);
    // Index 1 is the place after child 1, so "a" stays and "b,c" go into the new list.
    AttrChain at(list.get(), 1);
    std::unique_ptr<Element> tail = list->SplitOff(&at, nullptr, 3);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Names(*list), "a");
    EXPECT_EQ(Names(*static_cast<ListNode*>(tail.get())), "b,c");
    EXPECT_EQ(list->ChildAt(1), list->PeekChild(1));
    AttrChain atEnd(list.get(), 1);
    // With nothing behind the position the answer is null, not an empty list, so callers must test
    // for it.
    EXPECT_EQ(list->SplitOff(&atEnd, nullptr, 3), nullptr);

    // Inside a child that splits itself.
    ListNode outer(kKindList, 1);
    AddNode(outer, ListOf(kKindList, {"p", "q"}));
    AddLeaf(outer, "r");
    // The second link leads into the inner list, after "p". The inner list splits itself, and its
    // tail half comes first in the outer tail, before "r".
    AttrChain inside(&outer, 1);
    inside.SetNext(new AttrChain(outer.PeekChild(1), 1));
    tail = outer.SplitOff(&inside, nullptr, 3);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Names(outer), "[p]");
    EXPECT_EQ(Names(*static_cast<ListNode*>(tail.get())), "[q],r");

    // Inside a child that cannot split: it stays with mode 2, goes with 3.
    for (int mode : {2, 3}) {
        auto three = ListOf(kKindList, {"a", "b", "c"});
        AttrChain inLeaf(three.get(), 2);
        inLeaf.SetNext(new AttrChain(three->PeekChild(2), 1));
        tail = three->SplitOff(&inLeaf, nullptr, mode);
        ASSERT_NE(tail, nullptr) << mode;
        EXPECT_EQ(Names(*three), mode == 2 ? "a,b" : "a") << mode;
    }
}

// The piece takes the place of "x" at index 2. At the front seam "ab" takes in "cd", at the back
// seam "gh" takes in "ef", so the five nodes become three. The two positions mark the ends of what
// was inserted, inside the joined words: after two characters in child 1 and after two characters
// in child 3.
TEST(ListNodeTest, InsertNodesSplicesAndJoinsAtTheSeams)
{
    auto list = ListOf(kKindList, {"ab", "x", "ef"});
    static_cast<Leaf*>(list->PeekChild(1))->joinable = true;
    static_cast<Leaf*>(list->PeekChild(3))->joinable = true;
    auto piece = ListOf(kKindList, {"cd", "+", "gh"});
    static_cast<Leaf*>(piece->PeekChild(1))->joinable = true;
    static_cast<Leaf*>(piece->PeekChild(3))->joinable = true;

    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    ASSERT_TRUE(list->InsertNodes(piece.release(), 2, nullptr, 3, &start, &end, true, true, false, false, 0, false));
    EXPECT_EQ(Names(*list), "abcd,+,ghef");
    EXPECT_EQ(list->ChildCount(), 3);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(start->Index(), 1);
    ASSERT_NE(start->Next(), nullptr);  // inside the joined word, at the seam
    EXPECT_EQ(start->Next()->Index(), 2);
    EXPECT_EQ(end->Index(), 3);
    ASSERT_NE(end->Next(), nullptr);
    EXPECT_EQ(end->Next()->Index(), 2);
    // The positions were allocated for the caller, who has to delete them.
    delete start;
    delete end;

    // One child (a whole node), and an empty list that replaces.
    EXPECT_TRUE(list->InsertNodes(new Leaf("y"), 1, nullptr, 0, nullptr, nullptr, false, false, false, false, 1, false));
    EXPECT_EQ(Names(*list), "y,abcd,+,ghef");
    // Index 3 is "+", which makes way for nothing. "abcd" and "ghef" then stand side by side, and
    // joining works because MergeWith leaves the joinable flags as they were.
    EXPECT_TRUE(list->InsertNodes(new ListNode(kKindList, 1), 3, nullptr, 0, nullptr, nullptr, true, true, false, false, 0, false));
    // The children on both sides of the gap join.
    EXPECT_EQ(Names(*list), "y,abcdghef");
}

TEST(ListNodeTest, DissolveGroupsSplicesTaggedRuns)
{
    // Declared outside the block, because the run keeps only a pointer to it and must be gone
    // before the tag is.
    const TagRef tag = TagRef::Make(nullptr, 1, 1);
    const int before = Leaf::live;
    {
        ListNode para(kKindPara, 1);
        AddLeaf(para, "a");
        auto* run = AddNode(para, std::make_unique<TaggedList>(kKindTagdRun, &tag));
        AddLeaf(*run, "b");
        AddNode(*run, ListOf(kKindMath, {"m"}));
        AddLeaf(para, "c");
        // The first pass takes the TAGDRUN apart and leaves the MATH group inside it whole; with
        // the second argument true the MATH group is dissolved too. The order of the leaves stays
        // the same.
        para.DissolveGroups(nullptr, false);
        EXPECT_EQ(Names(para), "a,b,[m],c");
        para.DissolveGroups(nullptr, true);
        EXPECT_EQ(Names(para), "a,b,m,c");
    }
    // The children were moved and the groups freed: neither a leaked leaf nor one freed twice
    // would bring the count back to where it began.
    EXPECT_EQ(Leaf::live, before);
}

TEST(ListNodeTest, DropTextRunsRemovesTextGroups)
{
    ListNode math(kKindMath, 0);
    AddLeaf(math, "x");
    AddNode(math, ListOf(kKindText, {"words"}));
    AddLeaf(math, "y");
    // Gives the group a valid record first, so that the false answer below shows that dropping a
    // child has invalidated it.
    math.GetRecord(kView)->SetExtent(Extent{1, 1, 1}, 1);
    math.DropTextRuns(0);
    // The TEXT group goes together with its contents, in contrast to dissolving, which would have
    // kept "words".
    EXPECT_EQ(Names(math), "x,y");
    EXPECT_FALSE(math.TestRecordTree(kView, false));
}

TEST(ListNodeTest, RecordTreeAndWalks)
{
    ListNode outer(kKindList, 1);
    ListNode* inner = AddNode(outer, ListOf(kKindList, {"a"}));
    // Without the second argument the test looks at this one node. With it, the answer is true
    // only once the outer list, the inner list and the leaf have valid records, which are set one
    // after another below.
    outer.GetRecord(kView)->SetExtent(Extent{}, 1);
    EXPECT_TRUE(outer.TestRecordTree(kView, false));
    EXPECT_FALSE(outer.TestRecordTree(kView, true));  // the child has no valid record
    inner->GetRecord(kView)->SetExtent(Extent{}, 1);
    inner->PeekChild(1)->GetRecord(kView)->SetExtent(Extent{}, 1);
    EXPECT_TRUE(outer.TestRecordTree(kView, true));
    EXPECT_FALSE(outer.ContainsMath());
    EXPECT_TRUE(outer.ContainsMatch(NodeMatcher(kKindWord), true));
    EXPECT_FALSE(outer.ContainsMatch(NodeMatcher(kKindWord), false));  // not through a plain list
    // The comparison is by kind: a LIST inside a LIST matches, a GROUP inside a LIST does not.
    EXPECT_TRUE(outer.WrapsSameKind(inner));
    ListNode group(kKindGroup, 1);
    EXPECT_FALSE(outer.WrapsSameKind(&group));
}

// If freeing a child called itself for the next one, 200000 nested calls could exhaust the stack
// and end the whole test program, not just fail this test.
TEST(ListNodeTest, FreeingAVeryLongListDoesNotRecurse)
{
    const int before = Leaf::live;
    {
        ListNode list(kKindList, 1);
        AddLeaf(list, "first");
        auto tail = std::make_unique<ListNode>(kKindList, 1);
        // New leaves go in at the head, which needs no walk along the chain to find the place; the
        // order does not matter, as they all have the same name.
        for (int i = 0; i < 200000; ++i) tail->InsertChild(new Leaf("n"), 1, nullptr);
        list.InsertNodes(tail.release(), 2, nullptr, 0, nullptr, nullptr, false, false, false, false, 2, false);
        EXPECT_EQ(list.ChildCount(), 200001);
    }
    EXPECT_EQ(Leaf::live, before);
}

// ---- Reading from native text ----------------------------------------------------------------

// Test stand-ins for the space and group classes, registered while a test
// runs: a space is a leaf of its type (UBSPACE for the empty group), a
// group takes its opening brace, reads its body as a sequence and maps the
// end codes as groups do.
class TestGroup : public ListNode {
public:
    explicit TestGroup(std::uint16_t style) : ListNode(kKindGroup, style) {}
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override
    {
        scanner->Token().consumed = 1;  // the opening brace
        // The scanner is shared with the list outside the braces, so its setting is put back after
        // the body. Otherwise a caller that wanted a single item would go on reading once the
        // group was closed.
        const bool saved = ScannerReadsSequence(*scanner);
        SetScannerReadsSequence(*scanner, true);
        const std::uint16_t code = ListNode::ReadContent(context, style, scanner);
        SetScannerReadsSequence(*scanner, saved);
        // The closing brace and the code 0 are passed on. Anything else, the end of the text
        // included, means that the body was not closed properly and becomes malformed.
        if (code == 0 || code == kReadGroupEnd) return code;
        return kReadMalformed;
    }
};

std::unique_ptr<Element> MakeTestSpace(NodeSeed& seed)
{
    // The type decides the kind and is kept as the sub kind too. The name is "_" for each of them,
    // so tests tell spaces apart by kind.
    const std::int32_t type = seed.values[1];
    return std::make_unique<Leaf>("_", type == 9 ? kKindUbSpace : kKindSpace, type);
}

std::unique_ptr<Element> MakeTestGroup(NodeSeed& seed) { return std::make_unique<TestGroup>(seed.style); }

// A markup table that knows one command the node reader has no class for.
class TestMarkup : public MarkupServices {
public:
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        // The name comes with a length, so the comparison is cut to that length and does not count
        // on a terminating zero. Other names go to the base table.
        if (std::string(name, static_cast<size_t>(length)) == "zzunknown") {
            font = 1;
            return 63150;
        }
        return MarkupServices::NameToChar(name, length, font);
    }
};

class ListNodeReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetNodeMaker hands back the maker it replaces, which is kept so that TearDown can
        // restore it for the tests that follow.
        oldSpace_ = SetNodeMaker(NodeClass::Space, &MakeTestSpace);
        oldGroup_ = SetNodeMaker(NodeClass::Group, &MakeTestGroup);
        Services().markup = &markup_;
    }
    void TearDown() override
    {
        SetNodeMaker(NodeClass::Space, oldSpace_);
        SetNodeMaker(NodeClass::Group, oldGroup_);
        // The table is a member of the fixture, so the global pointer has to be cleared before the
        // fixture is destroyed.
        Services().markup = nullptr;
    }

    // Reads as a container would for its own body: the style is the one the list gives to its
    // children. The sequence flag chooses between reading to an end code and reading one item;
    // consumed is optional and receives how far the scanner came.
    std::uint16_t Read(ListNode& list, const std::string& text, bool sequence = true, int* consumed = nullptr)
    {
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
        SetScannerReadsSequence(scanner, sequence);
        const std::uint16_t code = list.ReadContent(nullptr, list.ChildStyle(list.Argument()), &scanner);
        if (consumed) *consumed = scanner.Position();
        return code;
    }

    NodeMaker oldSpace_ = nullptr;
    NodeMaker oldGroup_ = nullptr;
    TestMarkup markup_;
};

TEST_F(ListNodeReadTest, ReadsWordsSpacesAndGroups)
{
    ListNode list(kKindList, 1);
    const std::uint16_t code = Read(list, "ab cd{ef gh}");
    // A body that runs to the end of the text may finish with either code, so both count as
    // success.
    EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code;
    // The group is dissolved into the list: ab _ cd ef _ gh.
    ASSERT_EQ(list.ChildCount(), 6);
    EXPECT_EQ(list.PeekChild(1)->Kind(), kKindWord);
    EXPECT_EQ(list.PeekChild(2)->Kind(), kKindSpace);
    EXPECT_EQ(list.PeekChild(6)->Kind(), kKindWord);
}

TEST_F(ListNodeReadTest, OneItemWithoutTheSequenceFlag)
{
    ListNode list(kKindList, 1);
    int consumed = 0;
    EXPECT_EQ(Read(list, "ab cd", false, &consumed), kReadOk);
    EXPECT_EQ(list.ChildCount(), 1);
    // The text has five characters, so a position below 5 shows that the second word was left for
    // the next read.
    EXPECT_LT(consumed, 5);
}

// In a NUM, "{}" means that the part has been left empty, so no node is made for it.
TEST_F(ListNodeReadTest, EmptyGroupLeavesAPartListEmpty)
{
    ListNode num(kKindNum, 1);
    Read(num, "{}");
    EXPECT_TRUE(num.IsEmpty());
    ListNode list(kKindList, 1);
    Read(list, "{}");
    EXPECT_EQ(list.ChildCount(), 1);  // elsewhere the empty group is a space
    ListNode one(kKindNum, 1);
    // The empty group counts as the single item asked for: reading stops there, "ab" is not taken,
    // and the list stays empty.
    EXPECT_EQ(Read(one, "{} ab", false), kReadOk);
    EXPECT_EQ(one.ChildCount(), 0);
}

TEST_F(ListNodeReadTest, EndCodesStopTheBody)
{
    ListNode list(kKindList, 1);
    // A brace with no opening one in this text ends the body and is reported, since the brace
    // belongs to whoever started the read; "cd" is not read.
    EXPECT_EQ(Read(list, "ab} cd"), kReadGroupEnd);
    EXPECT_EQ(list.ChildCount(), 1);  // what was read stays

    ListNode unbalanced(kKindList, 1);
    // The group runs into the end of the text and reports it malformed.
    EXPECT_EQ(Read(unbalanced, "ab {cd "), kReadMalformed);
    EXPECT_EQ(unbalanced.PeekChild(1)->Kind(), kKindWord);
}

TEST_F(ListNodeReadTest, AnUnknownCommandDoesNotEndTheBody)
{
    ListNode list(kKindList, 1);
    const std::uint16_t code = Read(list, "ab\\zzunknown cd");
    EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code;
    // Two children show that reading went on after the command instead of stopping at "ab".
    EXPECT_EQ(list.ChildCount(), 2);
}

// Each opening brace adds a nested ReadContent call, so 100000 of them would overflow the stack
// without a limit on the depth. The refusal comes back as an ordinary malformed code. Fifty levels
// must still pass; the limit itself is not pinned down here.
TEST_F(ListNodeReadTest, DeepNestingIsRefusedNotOverflowed)
{
    const std::string text = std::string(100000, '{') + "ab" + std::string(100000, '}');
    ListNode list(kKindList, 1);
    EXPECT_EQ(Read(list, text), kReadMalformed);

    const std::string shallow = std::string(50, '{') + "ab" + std::string(50, '}');
    ListNode fine(kKindList, 1);
    const std::uint16_t code = Read(fine, shallow);
    EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code;
    // All fifty groups are dissolved on the way out, so the word stands directly in the list.
    ASSERT_EQ(fine.ChildCount(), 1);
    EXPECT_EQ(fine.PeekChild(1)->Kind(), kKindWord);
}

}  // namespace
