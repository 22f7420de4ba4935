/*
 * Checks how a place in a document tree, held as a chain of (node, index) levels, is compared,
 * copied, moved, read and written, and how the zone stack and the caret and line-mark tables use
 * such chains. Tests build a small tree, lay chains over it and compare the answers with values
 * worked out by hand. An index n means the boundary behind child n, 0 the one before the first
 * child; when another level follows, it names the child that level enters. Chains only point at
 * tree nodes, while deleting the top level also frees the levels below it.
 */
#include "AttrChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "CaretRecord.h"
#include "ListNode.h"
#include "SpanEditorState.h"
#include "TagRef.h"

namespace {

// The extent test stores a node's record under this key and must look it up with the same one.
constexpr DeviceKey kView = 0x40;

// A leaf of a given kind that answers a class code.
class Leaf : public Element {
public:
    explicit Leaf(std::int32_t kind, std::int32_t classCode = 0) : Element(kind, 0), classCode_(classCode) {}
    // The tens show which leaf answered and the units which argument reached it: leaf 3 asked with
    // 2 gives 32. A wrong leaf and a wrong side therefore fail with different numbers.
    std::int32_t ClassCode(std::int32_t which) override { return classCode_ * 10 + which; }

private:
    std::int32_t classCode_;
};

// A container that carries a tag (as tagged runs do).
class TaggedList : public ListNode {
public:
    // The tag is borrowed, so it has to outlive the list; tests declare it before the tree.
    TaggedList(std::int32_t kind, const TagRef* tag) : ListNode(kind, 0), tag_(tag) {}
    // Hands back the very address it was given, which lets tests compare tags by pointer. The cast
    // is needed because the interface returns a non-const pointer.
    TagRef* GetTag() const override { return const_cast<TagRef*>(tag_); }

private:
    const TagRef* tag_;
};

// A mathematics structure with a fixed child style.
class MathLeaf : public Element {
public:
    MathLeaf(std::uint16_t childStyle) : Element(kKindFraction, 0), childStyle_(childStyle) {}
    // Ignores the style handed down, so the result does not depend on the levels above.
    std::uint16_t ChildStyle(std::uint16_t) const override { return childStyle_; }

private:
    std::uint16_t childStyle_;
};

// Appends a node and returns a pointer of its concrete type for later checks. Child positions
// count from 1, hence ChildCount() + 1 for the new last place.
template <typename T> T* Add(ListNode& list, std::unique_ptr<T> node)
{
    // Taken before release() empties the unique_ptr; the list holds the node from then on.
    T* raw = node.get();
    EXPECT_TRUE(list.InsertChild(node.release(), list.ChildCount() + 1, nullptr));
    return raw;
}

// A chain of levels (node, index), top first.
AttrChain* Chain(std::initializer_list<std::pair<Element*, int>> levels)
{
    AttrChain* top = nullptr;
    AttrChain* level = nullptr;
    for (const auto& [node, index] : levels) {
        auto* next = new AttrChain(node, index);
        // The first pass sets both top and level. Later passes rely on SetNext returning the level
        // just attached, since the following one must hang below it and not below the top.
        level = level ? level->SetNext(next) : (top = next);
    }
    // The caller owns the result and frees the whole chain through this one pointer; an empty list
    // gives null.
    return top;
}

// PARA with: a leaf, a LIST (leaf, leaf), a leaf.
struct SmallTree {
    ListNode para{kKindPara, 1};
    Leaf* first;
    ListNode* list;
    Leaf* inner1;
    Leaf* inner2;
    Leaf* last;

    // The order of the calls fixes the indexes that the tests use: in the paragraph first is 1,
    // list 2 and last 3; in the list inner1 is 1 and inner2 is 2. The class codes 1 to 4 tell the
    // leaves apart.
    SmallTree()
    {
        first = Add(para, std::make_unique<Leaf>(kKindWord, 1));
        list = Add(para, std::make_unique<ListNode>(kKindList, 1));
        inner1 = Add(*list, std::make_unique<Leaf>(kKindWord, 2));
        inner2 = Add(*list, std::make_unique<Leaf>(kKindSpecChar, 3));
        last = Add(para, std::make_unique<Leaf>(kKindSpace, 4));
    }
};

TEST(AttrChainTest, CompareOrdersPositionsLevelByLevel)
{
    SmallTree t;
    // Same kind and number as t.para, so only the identity of the node can make the two chains
    // unrelated.
    ListNode other(kKindPara, 1);
    // PARA:2 is the boundary behind the list, so it lies after places inside the list, even
    // PARA:2,LIST:0. Index -1 sorts behind 3, as it would in an unsigned comparison.
    struct Case {
        const char* name;
        AttrChain* a;
        AttrChain* b;
        int expected;
    } cases[] = {
        {"smaller index", Chain({{&t.para, 1}}), Chain({{&t.para, 3}}), kPositionBefore},
        {"larger index", Chain({{&t.para, 3}}), Chain({{&t.para, 1}}), kPositionAfter},
        {"boundary against inside", Chain({{&t.para, 2}}), Chain({{&t.para, 2}, {t.list, 0}}), kPositionAfter},
        {"inside against boundary", Chain({{&t.para, 2}, {t.list, 0}}), Chain({{&t.para, 2}}), kPositionBefore},
        {"deeper levels", Chain({{&t.para, 2}, {t.list, 2}}), Chain({{&t.para, 2}, {t.list, 1}}), kPositionAfter},
        {"other top node", Chain({{&t.para, 1}}), Chain({{&other, 1}}), kPositionUnrelated},
        {"null", Chain({{&t.para, 1}}), nullptr, kPositionUnrelated},
        {"negative index is large", Chain({{&t.para, -1}}), Chain({{&t.para, 3}}), kPositionAfter},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttrChain::Compare(c.a, c.b), c.expected) << c.name;
        // The table holds raw chains, so each case is freed here; deleting the null of the "null"
        // case does nothing.
        delete c.a;
        delete c.b;
    }
    std::unique_ptr<AttrChain> p(Chain({{&t.para, 2}, {t.list, 1}}));
    std::unique_ptr<AttrChain> copy(p->Clone());
    EXPECT_EQ(AttrChain::Compare(p.get(), copy.get()), kPositionEqual);
    EXPECT_TRUE(p->IsEqual(copy.get()));
    EXPECT_TRUE(p->IsBeforeOrEqual(copy.get()));
    // The top levels still agree on PARA:2, so the order is now decided one level down: LIST:1
    // comes before LIST:2.
    copy->Next()->SetIndex(2);
    EXPECT_TRUE(p->IsBefore(copy.get()));
    EXPECT_TRUE(p->Differs(copy.get()));
}

TEST(AttrChainTest, CloneIsDeepAndIndependent)
{
    SmallTree t;
    std::unique_ptr<AttrChain> p(Chain({{&t.para, 2}, {t.list, 1}}));
    std::unique_ptr<AttrChain> copy(p->Clone());
    ASSERT_NE(copy->Next(), nullptr);
    EXPECT_NE(copy->Next(), p->Next());
    // The back link must lead to the copy's own top; one left pointing at the original would
    // dangle after the reset below.
    EXPECT_EQ(copy->Next()->Back(), copy.get());
    EXPECT_EQ(copy->Depth(), 2);
    // The original goes first, so the following read only works if the copy shares no level with
    // it. The tree nodes themselves are shared, not cloned.
    p.reset();
    EXPECT_EQ(copy->Next()->Node(), t.list);
    EXPECT_EQ(AttrChain::Clone(nullptr), nullptr);
}

TEST(AttrChainTest, AssignCopiesOrMovesTheSubPosition)
{
    SmallTree t;
    // Copy into an existing deeper chain: levels are assigned, extra ones go.
    std::unique_ptr<AttrChain> target(Chain({{&t.para, 1}, {t.list, 0}, {t.list, 0}}));
    std::unique_ptr<AttrChain> source(Chain({{&t.para, 2}, {t.list, 2}}));
    // Three levels receive two: PARA:1 becomes PARA:2, the first LIST:0 becomes LIST:2, and the
    // third level is dropped. The return value is the level below the target, or null if there is
    // none.
    AttrChain* sub = target->Assign(source.get(), false);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Back(), target.get());
    EXPECT_EQ(target->Depth(), 2);
    EXPECT_TRUE(target->IsEqual(source.get()));
    EXPECT_NE(target->Next(), source->Next());

    // Move: the source gives up its chain and is destroyed.
    AttrChain* moving = Chain({{&t.para, 3}, {t.list, 1}});
    // Remembered beforehand, as moving may not be touched after the call. The same object, not a
    // copy, has to turn up under the target.
    AttrChain* movedSub = moving->Next();
    EXPECT_EQ(target->Assign(moving, true), movedSub);
    EXPECT_EQ(target->Index(), 3);
    EXPECT_EQ(target->Next(), movedSub);

    // A source without sub-position clears ours.
    std::unique_ptr<AttrChain> flat(Chain({{&t.para, 1}}));
    EXPECT_EQ(target->Assign(flat.get(), false), nullptr);
    EXPECT_EQ(target->Depth(), 1);

    // Moving a level of our own chain up into us keeps the chain sound.
    std::unique_ptr<AttrChain> deep(Chain({{&t.para, 2}, {t.list, 1}, {t.list, 0}}));
    AttrChain* middle = deep->Next();
    // The source is a part of the target here: PARA:2,LIST:1,LIST:0 becomes LIST:1,LIST:0. The
    // level below middle has to be detached before middle is freed, or it would be lost with it.
    // The pointer middle is dead afterwards.
    deep->Assign(middle, true);
    EXPECT_EQ(deep->Index(), 1);
    EXPECT_EQ(deep->Depth(), 2);
}

TEST(AttrChainTest, SurroundingsAtTheDeepestLevel)
{
    SmallTree t;
    std::unique_ptr<AttrChain> afterList(Chain({{&t.para, 2}}));
    EXPECT_EQ(afterList->ItemBefore(), t.list);
    EXPECT_EQ(afterList->ItemAfter(), t.last);
    // ItemBefore stops at the list itself, while LeafBefore goes down to the list's last leaf.
    EXPECT_EQ(afterList->LeafBefore(), t.inner2);
    EXPECT_EQ(afterList->NeighbourClass(1), 32);  // the list answers for its last leaf
    // The item behind is t.last with class 4, asked for side 1, hence 41; the item before was
    // asked for side 2.
    EXPECT_EQ(afterList->NeighbourClass(2), 41);

    std::unique_ptr<AttrChain> beforeList(Chain({{&t.para, 1}}));
    EXPECT_EQ(beforeList->LeafAfter(), t.inner1);

    std::unique_ptr<AttrChain> start(Chain({{&t.para, 0}}));
    EXPECT_EQ(start->ItemBefore(), nullptr);
    EXPECT_EQ(start->NeighbourClass(1), 0);

    std::unique_ptr<AttrChain> inside(Chain({{&t.para, 2}, {t.list, 2}}));
    EXPECT_EQ(inside->ItemBefore(), t.inner2);
    // The paragraph goes on with t.last, but only the deepest level is searched, so the end of the
    // list gives null and class 0.
    EXPECT_EQ(inside->ItemAfter(), nullptr);
    EXPECT_EQ(inside->NeighbourClass(2), 0);
    // Find looks for the level whose node is the given one; t.first is merely a child of the
    // paragraph and no level of this chain.
    EXPECT_EQ(inside->Find(t.list), inside->Next());
    EXPECT_EQ(inside->Find(t.first), nullptr);
}

TEST(AttrChainTest, IsAtEndNeedsEveryLevelAtItsEnd)
{
    SmallTree t;
    // The paragraph has three children and the list two. Each level is held against its own node
    // only: PARA:3,LIST:2 counts as the end although child 3 is a leaf and not the list.
    struct Case {
        AttrChain* p;
        bool atEnd;
    } cases[] = {
        {Chain({{&t.para, 3}}), true},
        {Chain({{&t.para, 2}}), false},
        {Chain({{&t.para, 3}, {t.list, 2}}), true},
        {Chain({{&t.para, 3}, {t.list, 1}}), false},
        {Chain({{&t.para, 2}, {t.list, 2}}), false},
    };
    for (const Case& c : cases) {
        // The temporary text lives until the end of the statement, so its characters are still
        // valid when a failure prints them.
        EXPECT_EQ(c.p->IsAtEnd(), c.atEnd) << c.p->ToText().c_str();
        delete c.p;
    }
}

TEST(AttrChainTest, TextFormRoundTrips)
{
    SmallTree t;
    for (AttrChain* p : {Chain({{&t.para, 0}}), Chain({{&t.para, 3}}), Chain({{&t.para, 2}, {t.list, 1}})}) {
        const TextString text = p->ToText();
        // Starts with no node and index 99, so a match can only come from what FromText has set.
        AttrChain read(nullptr, 99);
        // The text holds just kinds and indexes; nodes are found by walking down from the given
        // root, where child 2 of the paragraph leads to the list.
        EXPECT_TRUE(read.FromText(text.c_str(), &t.para)) << text.c_str();
        EXPECT_TRUE(read.IsEqual(p)) << text.c_str();
        EXPECT_EQ(AttrChain::Compare(&read, p), kPositionEqual) << text.c_str();
        delete p;
    }
    std::unique_ptr<AttrChain> p(Chain({{&t.para, 2}, {t.list, 1}}));
    EXPECT_STREQ(p->ToText().c_str(), "PARA:2,LIST:1");
}

TEST(AttrChainTest, FromTextRefusesIndexesThatNameNoChild)
{
    SmallTree t;
    struct Case {
        const char* text;
        bool ok;
        int depth;
    } cases[] = {
        {"PARA:7", false, 1},  // not a valid index
        {"PARA:9,LIST:0", false, 1},  // no child 9
        {"PARA:2,LIST:5", false, 2},  // the levels read so far stay
        {"PARA:,LIST:1", false, 1},  // no number: index 0, no child to descend into
        {"no colon", false, 1},
    };
    for (const Case& c : cases) {
        AttrChain read(nullptr, 0);
        EXPECT_EQ(read.FromText(c.text, &t.para), c.ok) << c.text;
        // The depth shows how far reading got before it failed. LIST:5 is refused after its level
        // was attached, which leaves 2; with PARA:9 there is no child to enter, which leaves 1.
        EXPECT_EQ(read.Depth(), c.depth) << c.text;
    }
}

TEST(AttrChainTest, WriteNumbersGivesKindAndIndexPerLevel)
{
    ListNode para(kKindPara, 1);
    Add(para, std::make_unique<Leaf>(kKindSpace));
    Add(para, std::make_unique<Leaf>(kKindSpace));
    Leaf* word = Add(para, std::make_unique<Leaf>(kKindWord));
    std::unique_ptr<AttrChain> p(Chain({{&para, 3}, {word, 2}}));
    ByteBuffer out;
    ASSERT_TRUE(p->WriteNumbers(out));
    // The length is given because the output counts its closing zero byte: nine characters plus
    // one. Without it the string would end before that byte.
    const std::string expected("31,3;1,2;\0", 10);
    EXPECT_EQ(std::string(out.GetData(), out.GetLength()), expected);

    std::unique_ptr<AttrChain> broken(Chain({{&para, 3}, {nullptr, 2}}));
    ByteBuffer none;
    EXPECT_FALSE(broken->WriteNumbers(none));
    // The first level could have been written, yet a level without a node must leave the buffer
    // empty.
    EXPECT_EQ(none.GetLength(), 0u);
}

TEST(AttrChainTest, StyleAndExtentAlongTheChain)
{
    ListNode para(kKindPara, 1);
    ListNode* math = Add(para, std::make_unique<ListNode>(kKindMath, 0));
    ListNode* num = Add(*math, std::make_unique<ListNode>(kKindNum, 0));
    std::unique_ptr<AttrChain> p(Chain({{&para, 1}, {math, 1}, {num, 0}}));
    // PARA gives 1; MATH gives text style level 2; NUM one style smaller.
    EXPECT_EQ(p->StyleAt(0x0001), 0x0502);

    Extent numExtent{7, 2, 30};
    // Only the innermost list gets an extent, so an equal result proves that the search reached
    // this node and this key.
    num->GetRecord(kView)->SetExtent(numExtent, 1);
    Extent out;
    EXPECT_TRUE(p->InnerListExtent(out, kView));
    EXPECT_EQ(out, numExtent);
    std::unique_ptr<AttrChain> top(Chain({{&para, 1}}));
    EXPECT_FALSE(top->InnerListExtent(out, kView));  // a PARA does not count
}

TEST(AttrChainTest, ContextFlagsTakeTheInnermostZone)
{
    const TagRef tag = TagRef::Make(nullptr, 7, 1);
    ListNode para(kKindPara, 1);
    ListNode* math = Add(para, std::make_unique<ListNode>(kKindMath, 0));
    ListNode* text = Add(*math, std::make_unique<ListNode>(kKindText, 0));
    Add(*text, std::make_unique<Leaf>(kKindWord));
    auto* run = Add(para, std::make_unique<TaggedList>(kKindTagdRun, &tag));
    Add(*run, std::make_unique<Leaf>(kKindWord));
    MathLeaf* fraction = Add(para, std::make_unique<MathLeaf>(0x0301));

    // The innermost zone wins: text inside math reports only the text flag. A place right behind a
    // zone still counts as belonging to it, whereas index 0 has nothing before it and gives no
    // flags.
    struct Case {
        const char* name;
        AttrChain* p;
        std::uint32_t flags;
        const TagRef* tag;
    } cases[] = {
        {"plain paragraph", Chain({{&para, 0}}), 0, nullptr},
        {"just behind a math zone", Chain({{&para, 1}}), kZoneMath | kZoneText, nullptr},
        {"text inside math", Chain({{&para, 1}, {math, 1}, {text, 1}}), kZoneText, nullptr},
        {"inside a tagged run", Chain({{&para, 2}, {run, 1}}), kZoneTaggedRun, &tag},
        {"just behind a tagged run", Chain({{&para, 2}}), kZoneTaggedRun, &tag},
        {"inside a math node", Chain({{&para, 3}, {fraction, 0}}), kZoneMathNode | kZoneText, nullptr},
    };
    for (const Case& c : cases) {
        // A marker that is neither null nor a real tag, never dereferenced: a null result must
        // have been written by the call.
        TagRef* found = reinterpret_cast<TagRef*>(0x1);
        EXPECT_EQ(c.p->ContextFlags(&found), c.flags) << c.name;
        EXPECT_EQ(found, c.tag) << c.name;
        delete c.p;
    }
}

TEST(AttrChainTest, TextInputListNeedsTheSamePathDownToIt)
{
    ListNode para(kKindPara, 1);
    Add(para, std::make_unique<Leaf>(kKindWord));
    ListNode* field = Add(para, std::make_unique<ListNode>(kKindTextInputList, 1));
    Add(*field, std::make_unique<Leaf>(kKindWord));
    Add(*field, std::make_unique<Leaf>(kKindWord));

    std::unique_ptr<AttrChain> a(Chain({{&para, 2}, {field, 1}}));
    std::unique_ptr<AttrChain> sameField(Chain({{&para, 2}, {field, 2}}));
    std::unique_ptr<AttrChain> outside(Chain({{&para, 1}}));
    // Stands right behind the field without entering it. Sharing PARA:2 with a is not enough; the
    // other chain needs the field as a level of its own.
    std::unique_ptr<AttrChain> shallow(Chain({{&para, 2}}));
    EXPECT_TRUE(a->InTextInputList(nullptr));
    EXPECT_TRUE(a->InTextInputList(sameField.get()));
    EXPECT_FALSE(a->InTextInputList(outside.get()));
    EXPECT_FALSE(a->InTextInputList(shallow.get()));
    EXPECT_FALSE(outside->InTextInputList(nullptr));
}

TEST(AttrChainTest, PushZonesRecordsRunsAndRestartsInMathNodes)
{
    const TagRef tag = TagRef::Make(nullptr, 3, 1);
    ListNode para(kKindPara, 1);
    auto* run = Add(para, std::make_unique<TaggedList>(kKindTagdRun, &tag));
    ListNode* math = Add(*run, std::make_unique<ListNode>(kKindMath, 0));
    MathLeaf* fraction = Add(*math, std::make_unique<MathLeaf>(0x0302));

    SpanEditorState stack;
    std::unique_ptr<AttrChain> inMath(Chain({{&para, 1}, {run, 1}, {math, 0}}));
    inMath->PushZones(stack);
    // Entries run from the outermost to the innermost. Asserted, not just expected, because the
    // reads below need both entries.
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.At(0).code, 4);
    EXPECT_EQ(stack.At(0).tag, &tag);
    EXPECT_EQ(stack.At(1).code, 2);

    SpanEditorState inner;
    std::unique_ptr<AttrChain> inFraction(Chain({{&para, 1}, {run, 1}, {math, 1}, {fraction, 0}}));
    inFraction->PushZones(inner);
    ASSERT_EQ(inner.Count(), 1);  // the mathematics node starts afresh
    EXPECT_EQ(inner.At(0).code, 2);
}

TEST(SpanEditorStateTest, KeepsTheInnermostNineRuns)
{
    SpanEditorState stack;
    // Ten pushes into nine places: code 1, the outermost, drops out, so the codes 2 to 10 remain
    // at 0 to 8.
    for (int i = 1; i <= 10; ++i) stack.Push(static_cast<std::uint16_t>(i), nullptr);
    ASSERT_EQ(stack.Count(), 9);
    EXPECT_EQ(stack.At(0).code, 2);
    EXPECT_EQ(stack.At(8).code, 10);
    SpanEditorState copy;
    copy.Assign(stack);
    EXPECT_EQ(copy.Count(), 9);
    EXPECT_EQ(copy.At(8).code, 10);
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
}

TEST(SpanEditorStateTest, CoversComparesNestings)
{
    const TagRef a = TagRef::Make(nullptr, 1, 1);
    // A separate object made from the same values, to show that tags are compared by content and
    // not by address.
    const TagRef aAgain = TagRef::Make(nullptr, 1, 1);
    const TagRef b = TagRef::Make(nullptr, 2, 1);
    auto make = [](std::initializer_list<std::pair<int, const TagRef*>> entries) {
        SpanEditorState s;
        for (const auto& [code, tag] : entries) s.Push(static_cast<std::uint16_t>(code), tag);
        return s;
    };
    // Tagged runs on top of the other stack may hide a plain run, but another plain run may not:
    // {2} covers {2, 4a} and not {2, 1}. Once the tags have matched, a plain run may lie deeper:
    // {1, 4a} covers {1, 2, 4a}, but not {2, 4a}, which has no 1.
    struct Case {
        const char* name;
        SpanEditorState self;
        SpanEditorState other;
        bool covers;
    } cases[] = {
        {"empty covers all", make({}), make({{2, nullptr}}), true},
        {"same plain run on top", make({{2, nullptr}}), make({{2, nullptr}}), true},
        {"plain run below tagged runs", make({{2, nullptr}}), make({{2, nullptr}, {4, &a}}), true},
        {"other plain run on top", make({{2, nullptr}}), make({{2, nullptr}, {1, nullptr}}), false},
        {"equal tags", make({{4, &a}}), make({{4, &aAgain}}), true},
        {"different tags", make({{4, &a}}), make({{4, &b}}), false},
        {"other not deep enough", make({{4, &a}, {4, &a}}), make({{4, &a}}), false},
        {"plain run below the tags found deeper", make({{1, nullptr}, {4, &a}}), make({{1, nullptr}, {2, nullptr}, {4, &a}}), true},
        {"plain run below the tags missing", make({{1, nullptr}, {4, &a}}), make({{2, nullptr}, {4, &a}}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.self.Covers(c.other), c.covers) << c.name;
}

TEST(CaretRecordTest, GetBoxCopiesOnlyWhatIsValid)
{
    struct Case {
        std::uint16_t flags;
        bool answer;
        bool boxCopied;
        bool offsetCopied;
    } cases[] = {
        {CaretRecord::kBoxValid, false, true, false},
        {0x8003, false, false, true},
        {0x0003, false, false, false},
        {0x8007, true, true, true},
    };
    for (const Case& c : cases) {
        CaretRecord record;
        // Box and offset get values that differ from default ones; otherwise a skipped copy would
        // look like a made one.
        record.box = Extent{1, 2, 3};
        record.offset = DrawPoint{4, 5};
        EXPECT_EQ(record.SetFlags(c.flags), 0);
        Extent box;
        DrawPoint offset;
        // True only if both parts were copied. With just one valid, that part is still filled in
        // although the answer is false.
        EXPECT_EQ(record.GetBox(box, offset), c.answer) << c.flags;
        EXPECT_EQ(box == record.box, c.boxCopied) << c.flags;
        EXPECT_EQ(offset == record.offset, c.offsetCopied) << c.flags;
    }
}

TEST(CaretRecordTest, TablesCloneIndependentPositions)
{
    ListNode para(kKindPara, 1);
    Add(para, std::make_unique<Leaf>(kKindWord));
    CaretTable carets;
    // Add(0) makes an empty record, Add with a handle clones that record. A returned 0 is no
    // handle, hence the assertion before At.
    const int first = carets.Add(0);
    ASSERT_NE(first, 0);
    CaretRecord* record = carets.At(first);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->Position(), nullptr);
    // The record takes over the chain, and the chain's back link leads to the record.
    record->SetPosition(new AttrChain(&para, 1));
    record->SetReference(new AttrChain(&para, 0));
    EXPECT_EQ(record->Position()->Back(), record);
    record->flags = 5;

    const int second = carets.Add(first);
    ASSERT_NE(second, 0);
    CaretRecord* copy = carets.At(second);
    EXPECT_NE(copy->Position(), record->Position());
    EXPECT_EQ(copy->Position()->Back(), copy);
    EXPECT_EQ(copy->flags, 5);
    // Frees the copy with its chains. The reads after it show that the first record kept its own,
    // and they rely on the record pointer staying valid while entries come and go.
    EXPECT_EQ(carets.Remove(second), 1);
    EXPECT_EQ(record->Position()->Index(), 1);
    EXPECT_EQ(record->Reference()->Index(), 0);

    LineMarkTable marks;
    const int mark = marks.Add(0);
    EXPECT_EQ(marks.At(mark)->position, nullptr);
    const int markCopy = marks.Add(mark);
    EXPECT_EQ(marks.At(markCopy)->position, nullptr);  // none stays none
    // A plain member without a setter; the table still frees the chain, so it must not be deleted
    // here.
    marks.At(mark)->position = new AttrChain(&para, 1);
    marks.At(mark)->flags = LineMark::kForcedBefore;
    const int third = marks.Add(mark);
    EXPECT_NE(marks.At(third)->position, marks.At(mark)->position);
    EXPECT_EQ(marks.At(third)->flags, LineMark::kForcedBefore);
    // The tables free what they still hold.
}

}  // namespace
