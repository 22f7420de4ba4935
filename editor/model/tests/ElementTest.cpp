#include "Element.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "LineLayout.h"

namespace {

// The keys must differ from each other and from 0, because DetachRecords and SetRecordValue take 0
// to mean every record.
constexpr DeviceKey kViewA = 0x10;
constexpr DeviceKey kViewB = 0x20;
constexpr DeviceKey kViewC = 0x30;

// A leaf that counts what is asked of it.
class TestLeaf : public Element {
public:
    // The text is kept as a bare pointer, so it has to outlive the leaf; the tests pass string
    // literals.
    TestLeaf(std::int32_t kind, std::int32_t subKind = 0, const char* text = "") : Element(kind, 0), subKind(subKind), text(text) {}

    std::int32_t SubKind() const override { return subKind; }
    bool DeleteAt(AttrChain*) override
    {
        // Nothing is removed or freed here, so a test can still read the leaf after it was
        // "deleted".
        ++deletes;
        return true;
    }
    // The matcher's node: found once, from the start of the leaf.
    AttrChain* FindNode(AttrChain* from, const NodeMatcher& matcher, bool, std::int32_t) override
    {
        // A non-null start means the search already stood in this leaf, so it answers null;
        // otherwise a repeated search would find the same leaf again and never end. The caller
        // owns the new level.
        return (!from && matcher.Matches(this)) ? new AttrChain(this, 0) : nullptr;
    }
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*) override
    {
        buffer.AppendText(text);
        // Clearing the separator lets a test that set it to 1 beforehand see that the state was
        // updated.
        state.separator = 0;
        return static_cast<int>(std::char_traits<char>::length(text));
    }
    bool MovePosition(AttrChain** position, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        // A refusal leaves the position as it was, so any change seen after a false answer was
        // made by the enclosing structure.
        if (!canMove) return false;
        (*position)->SetIndex((*position)->Index() + 1);
        return true;
    }

    std::int32_t subKind;
    const char* text;
    int deletes = 0;
    bool canMove = false;
};

// A mathematics structure with numbered parts (null for a missing part).
class TestStructure : public Element {
public:
    explicit TestStructure(std::int32_t kind) : Element(kind, 0) {}

    // Part numbers start at 1, so part n lives in slot n - 1, and an index of 0 is not allowed.
    // The structure takes ownership. The returned pointer stays good when the vector grows later,
    // since growth moves the unique_ptrs and not the elements, but adding to the same index again
    // destroys the earlier part.
    Element* Add(int index, std::unique_ptr<Element> part)
    {
        // Adding past the end leaves null slots in between: parts 1 and 3 without 2 give three
        // slots, the middle one empty.
        if (parts.size() < static_cast<size_t>(index)) parts.resize(static_cast<size_t>(index));
        parts[static_cast<size_t>(index) - 1] = std::move(part);
        return parts[static_cast<size_t>(index) - 1].get();
    }
    // Null covers both an index out of range and an empty slot, so the base class sees a missing
    // part the same way in either case.
    Element* PeekChild(int index) const override
    {
        if (index < 1 || static_cast<size_t>(index) > parts.size()) return nullptr;
        return parts[static_cast<size_t>(index) - 1].get();
    }
    Element* ChildAt(int index) override { return PeekChild(index); }
    // Empty slots count too: a fraction given only part 2 reports 2.
    int ChildCount() const override { return static_cast<int>(parts.size()); }
    bool AddToRequest(EngineRequest&, std::int32_t, std::int32_t, std::int32_t) override
    {
        // The count shows that the structure itself was asked, not one of its parts.
        ++addedToRequest;
        return true;
    }

    std::vector<std::unique_ptr<Element>> parts;
    int addedToRequest = 0;
};

// A node whose records carry three values.
class ValueNode : public Element {
public:
    ValueNode() : Element(kKindWord, 0) {}

protected:
    // GetRecord obtains its new records through this hook, which is why a record of this node can
    // keep values while one of a plain node cannot.
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override { return std::make_unique<KeyedValueRecord>(key); }
};

std::vector<DeviceKey> ChainKeys(const Element& node)
{
    std::vector<DeviceKey> keys;
    // Keys come out from the head of the chain, so the newest record is listed first.
    for (KeyedRecord* r = node.FirstRecord(); r; r = r->next) keys.push_back(r->key);
    return keys;
}

// A position (node, index) with an optional level below it.
AttrChain* At(Element* node, int index, AttrChain* sub = nullptr)
{
    // The caller owns the head and either holds it in a unique_ptr or gives it to
    // ReleasePositions. A level passed as sub belongs to the chain from then on and is not
    // released separately.
    auto* level = new AttrChain(node, index);
    if (sub) level->SetNext(sub);
    return level;
}

// ---- Keyed records ---------------------------------------------------------------------

TEST(KeyedRecordTest, GetRecordFindsOrMakesAtTheHead)
{
    // The first request for a key makes the record, the next returns the same pointer. A new
    // record goes in front, so after A and B the chain reads B, A. FindRecord only looks and
    // answers null for an unknown key.
    TestLeaf node(kKindWord);
    KeyedRecord* a = node.GetRecord(kViewA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(node.GetRecord(kViewA), a);
    KeyedRecord* b = node.GetRecord(kViewB);
    EXPECT_NE(b, a);
    EXPECT_EQ(node.FirstRecord(), b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(node.FindRecord(kViewC), nullptr);
    EXPECT_EQ(ChainKeys(node).size(), 2u);  // the reader made nothing
}

// Three requests give the chain C, B, A; taking B out of the middle must join C to A. Key 0 then
// empties the chain.
TEST(KeyedRecordTest, DetachRecordsKeepsTheOthersInOrder)
{
    TestLeaf node(kKindWord);
    node.GetRecord(kViewA);
    node.GetRecord(kViewB);
    node.GetRecord(kViewC);
    node.DetachRecords(kViewB);
    EXPECT_EQ(ChainKeys(node), (std::vector<DeviceKey>{kViewC, kViewA}));
    node.DetachRecords(0);
    EXPECT_EQ(node.FirstRecord(), nullptr);
}

// Attaching a record that is already in the chain, at the head (B) or further down (A), changes
// nothing. Linking it a second time would reorder the chain or close it into a loop.
TEST(KeyedRecordTest, AttachRecordTakesANewOneOnceOnly)
{
    TestLeaf node(kKindWord);
    node.GetRecord(kViewA);
    KeyedRecord* b = node.GetRecord(kViewB);
    node.AttachRecord(b);
    node.AttachRecord(node.FindRecord(kViewA));
    EXPECT_EQ(ChainKeys(node), (std::vector<DeviceKey>{kViewB, kViewA}));
    // The node takes over this record, so the test does not delete it.
    auto* c = new KeyedRecord(kViewC);
    node.AttachRecord(c);
    EXPECT_EQ(node.FirstRecord(), c);
    EXPECT_EQ(ChainKeys(node).size(), 3u);
}

// Key A clears the validity of one record, key 0 that of all of them. Extent and flags must
// survive, so marking a record stale does not lose what was measured.
TEST(KeyedRecordTest, SetRecordValueTouchesOnlyTheValidityByte)
{
    TestLeaf node(kKindWord);
    for (DeviceKey key : {kViewA, kViewB}) {
        KeyedRecord* r = node.GetRecord(key);
        r->SetExtent(Extent{5, 2, 40}, 1);
        r->UpdateFlags(0x11, 0);
    }
    node.SetRecordValue(kViewA, 0);
    EXPECT_EQ(node.FindRecord(kViewA)->valid, 0);
    EXPECT_EQ(node.FindRecord(kViewB)->valid, 1);
    node.SetRecordValue(0, 0);
    for (DeviceKey key : {kViewA, kViewB}) {
        const KeyedRecord* r = node.FindRecord(key);
        EXPECT_EQ(r->valid, 0);
        EXPECT_EQ(r->extent, (Extent{5, 2, 40}));
        EXPECT_EQ(r->GetFlags(), 0x11);
    }
}

TEST(KeyedRecordTest, FlagsCloneAndValues)
{
    KeyedRecord base(kViewA);
    base.UpdateFlags(0x0F, 0);
    // The first argument holds bits to set, the second bits to clear: 0x0F without 0x03 is 0x0C,
    // and with 0x30 added it is 0x3C.
    base.UpdateFlags(0x30, 0x03);
    EXPECT_EQ(base.GetFlags(), 0x3C);
    base.SetExtent(Extent{7, 3, 21}, 1);
    base.next = &base;  // a successor that the clone must not take
    // A clone takes over the key and the extent but starts with no flags, not valid and unlinked,
    // so it can be put in another chain without dragging the old successors along.
    std::unique_ptr<KeyedRecord> copy = base.Clone();
    base.next = nullptr;
    EXPECT_EQ(copy->key, kViewA);
    EXPECT_EQ(*copy->GetExtent(), (Extent{7, 3, 21}));
    EXPECT_EQ(copy->GetFlags(), 0);
    EXPECT_EQ(copy->valid, 0);
    EXPECT_EQ(copy->next, nullptr);
    copy->SetValue1(9);
    EXPECT_EQ(copy->Value1(), 0);  // the base record keeps no values

    ValueNode node;
    KeyedRecord* r = node.GetRecord(kViewB);
    r->SetValue2(42);
    EXPECT_EQ(r->Value2(), 42);
    // Cloning through the base pointer must keep the derived type, or the values would have no
    // place to live. The clone is destroyed at the end of this statement, so the cast result is
    // only compared with null.
    EXPECT_NE(dynamic_cast<KeyedValueRecord*>(r->Clone().get()), nullptr);
}

// The kind and argument are copied, the record chain is not. With a shared chain, dropping the
// records of one node would leave the other pointing at freed memory.
TEST(KeyedRecordTest, ACopiedNodeStartsWithoutRecords)
{
    TestLeaf node(kKindSpace);
    node.SetArgument(0x0305);
    node.GetRecord(kViewA);
    TestLeaf copy(node);
    EXPECT_EQ(copy.FirstRecord(), nullptr);
    EXPECT_EQ(copy.Kind(), kKindSpace);
    EXPECT_EQ(copy.Argument(), 0x0305);
    EXPECT_NE(node.FirstRecord(), nullptr);
}

TEST(KeyedRecordTest, ExtentAndWidthReadZeroWithoutARecord)
{
    TestLeaf node(kKindWord);
    node.GetRecord(kViewA)->SetExtent(Extent{9, 4, 30}, 1);
    // Starting from ones proves that the missing record is answered by writing zeros, not by
    // leaving the output alone.
    Extent out{1, 1, 1};
    node.GetExtent(out, kViewB);
    EXPECT_EQ(out, Extent{});
    EXPECT_EQ(node.RecordValue(kViewB), 0);
    // The value read here is the width, the third number of the extent.
    EXPECT_EQ(node.RecordValue(kViewA), 30);
    node.ContentExtent(out, kViewA);
    EXPECT_EQ(out, (Extent{9, 4, 30}));
    // Reading for view B must not have made a record for it.
    EXPECT_EQ(node.FindRecord(kViewB), nullptr);
}

// ---- Kinds, names and styles -------------------------------------------------------------

TEST(ElementKindTest, Names)
{
    EXPECT_EQ(TestLeaf(kKindWyrInput).KindName(), "WYR_INPUT");
    EXPECT_EQ(TestLeaf(kKindText).KindName(), "TEXT");
    EXPECT_EQ(TestLeaf(kKindNone).KindName(), "NONE");
    EXPECT_EQ(TestLeaf(kKindTextInputList).KindName(), "TEXT_INPUT_LIST");
    // A number without a name, a negative one and one far too large all give an empty string, so
    // callers need no range check first.
    EXPECT_EQ(Element::KindNameOf(61), "");
    EXPECT_EQ(Element::KindNameOf(-1), "");
    EXPECT_EQ(Element::KindNameOf(1000), "");
}

// Each list kind in the table is either a plain list or a group, never both, and the part lists
// are plain lists. The names can mislead: kKindMath is a group that counts as a paragraph and not
// as a math kind, kKindDisplay is both math and space-or-display, and kKindUbSpace, unlike
// kKindSpace, belongs to no class.
TEST(ElementKindTest, KindClassesAtTheirBoundaries)
{
    struct Case {
        std::int32_t kind;
        bool word, math, list, plainList, partList, group, paragraph, spaceOrDisplay;
    };
    const Case cases[] = {
        {kKindWord, true, false, false, false, false, false, false, false},
        {kKindSpace, false, false, false, false, false, false, false, true},
        {kKindUbSpace, false, false, false, false, false, false, false, false},
        {kKindFraction, false, true, false, false, false, false, false, false},
        {kKindDisplay, false, true, false, false, false, false, false, true},
        {kKindFormula, false, true, false, false, false, false, false, false},
        {kKindList, false, false, true, true, false, false, false, false},
        {kKindPara, false, false, true, true, false, false, true, false},
        {kKindLeadinText, false, false, true, true, false, false, false, false},
        {kKindNum, false, false, true, true, true, false, false, false},
        {kKindTextInputList, false, false, true, true, true, false, false, false},
        {kKindGroup, false, false, true, false, false, true, false, false},
        {kKindTagdRun, false, false, true, false, false, true, true, false},
        {kKindMath, false, false, true, false, false, true, true, false},
        {kKindText, false, false, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        TestLeaf node(c.kind);
        // Names the kind in a failure message, since the checks below are shared by every row.
        SCOPED_TRACE(node.KindName().c_str());
        EXPECT_EQ(node.IsWordKind(), c.word);
        EXPECT_EQ(node.IsMathKind(), c.math);
        EXPECT_EQ(node.ContainsMath(), c.math);
        EXPECT_EQ(node.IsListKind(), c.list);
        EXPECT_EQ(node.IsPlainListKind(), c.plainList);
        EXPECT_EQ(node.IsPartListKind(), c.partList);
        EXPECT_EQ(node.IsGroupKind(), c.group);
        EXPECT_EQ(node.IsParagraphKind(), c.paragraph);
        EXPECT_EQ(node.IsSpaceOrDisplayKind(), c.spaceOrDisplay);
    }
}

TEST(ElementStyleTest, ChildStyleAndMode)
{
    struct Case {
        std::int32_t kind;
        std::uint16_t style;
        std::uint16_t child;
    };
    // For radical, fence, script, formula, label and function, a style whose high byte is 0 gets
    // high byte 3, and low byte 1 becomes 2: 0x0001 gives 0x0302, 0x0004 gives 0x0304. A style
    // with a high byte already set passes unchanged, as 0x0501 does. Display answers 0x0102
    // whatever comes in, while word and fraction hand the style on as it is.
    const Case cases[] = {
        {kKindRadical, 0x0001, 0x0302}, {kKindRadical, 0x0301, 0x0301}, {kKindRadical, 0x0004, 0x0304}, {kKindFence, 0x0000, 0x0300},
        {kKindScript, 0x0501, 0x0501},  {kKindFormula, 0x0001, 0x0302}, {kKindLabel, 0x0003, 0x0303},   {kKindFunction, 0x0001, 0x0302},
        {kKindDisplay, 0x0001, 0x0102}, {kKindDisplay, 0x0705, 0x0102}, {kKindWord, 0x0001, 0x0001},    {kKindFraction, 0x0001, 0x0001},
    };
    for (const Case& c : cases) {
        TestLeaf node(c.kind);
        EXPECT_EQ(node.ChildStyle(c.style), c.child) << node.KindName().c_str() << " " << c.style;
    }
    EXPECT_EQ(TestLeaf(kKindRadical).GetMode(), 2);
    EXPECT_EQ(TestLeaf(kKindDisplay).GetMode(), 2);
    EXPECT_EQ(TestLeaf(kKindWord).GetMode(), 0);
}

// A plain element counts itself as one item yet has no child to hand out, so code that loops up to
// ChildCount must still expect null from ChildAt. ClassCode falls back to the kind.
TEST(ElementDefaultsTest, PlainElementCountsOneItem)
{
    TestLeaf node(kKindWord);
    EXPECT_EQ(node.ChildCount(), 1);
    EXPECT_EQ(node.PeekChildCount(), 1);
    EXPECT_EQ(node.LeafCount(), 1);
    EXPECT_EQ(node.ChildAt(1), nullptr);
    EXPECT_EQ(node.ClassCode(0), kKindWord);
    HitPoint point{0, 0};
    EXPECT_EQ(node.PositionsNearOffset(point, nullptr, kViewA, 0, 0, nullptr, nullptr), 0xFFFF);
}

TEST(NodeMatcherTest, KindTypeCodeAndItemValue)
{
    // The leaf reports 11 as its sub kind, which the second matcher argument is compared with.
    // Passing -1 there skips that check, leaving the kind and the third argument to decide. A null
    // node never matches.
    TestLeaf space(kKindUbSpace, 11);
    EXPECT_TRUE(NodeMatcher(kKindUbSpace).Matches(&space));
    EXPECT_TRUE(NodeMatcher(kKindUbSpace, 11).Matches(&space));
    EXPECT_FALSE(NodeMatcher(kKindUbSpace, 5).Matches(&space));
    EXPECT_FALSE(NodeMatcher(kKindSpace, 11).Matches(&space));
    EXPECT_TRUE(NodeMatcher(kKindUbSpace, -1, 0).Matches(&space));
    EXPECT_FALSE(NodeMatcher(kKindUbSpace, -1, 7).Matches(&space));
    EXPECT_FALSE(NodeMatcher(kKindUbSpace).Matches(nullptr));
    EXPECT_FALSE(NodeMatcher(kKindUbSpace).MatchesText(&space));
}

// ---- Parts ---------------------------------------------------------------------------------

TEST(ElementPartsTest, NextPartIndexWalksPresentParts)
{
    // Index 0 means "before the first" or "after the last" as input, depending on the direction,
    // and "no more parts" as the answer. With only part 2 present both directions give 2 and then
    // 0; once part 1 is added the walk visits both.
    TestStructure fraction(kKindFraction);
    fraction.Add(2, std::make_unique<TestLeaf>(kKindDenom));
    EXPECT_EQ(fraction.NextPartIndex(0, true), 2);
    EXPECT_EQ(fraction.NextPartIndex(2, true), 0);
    EXPECT_EQ(fraction.NextPartIndex(0, false), 2);
    EXPECT_EQ(fraction.NextPartIndex(2, false), 0);
    fraction.Add(1, std::make_unique<TestLeaf>(kKindNum));
    EXPECT_EQ(fraction.NextPartIndex(0, true), 1);
    EXPECT_EQ(fraction.NextPartIndex(1, true), 2);
    EXPECT_EQ(fraction.NextPartIndex(2, false), 1);
    EXPECT_EQ(fraction.NextPartIndex(1, false), 0);

    // The fence answers 1 although no part was added, so a caller still has to check the part for
    // null. A matrix gives 0 at once.
    TestStructure fence(kKindFence);
    EXPECT_EQ(fence.NextPartIndex(0, true), 1);
    EXPECT_EQ(fence.NextPartIndex(1, true), 0);
    EXPECT_EQ(TestStructure(kKindMatrix).NextPartIndex(0, true), 0);
}

TEST(ElementPartsTest, TestRecordTreeAsksTheParts)
{
    // The last argument chooses the depth. Shallow looks at the structure's own record only, so
    // the invalid upper part goes unnoticed; deep needs every part it visits to be valid. A view
    // without a record counts as not valid.
    TestStructure script(kKindScript);
    Element* lower = script.Add(1, std::make_unique<TestLeaf>(kKindSub));
    Element* upper = script.Add(2, std::make_unique<TestLeaf>(kKindSuper));
    script.GetRecord(kViewA)->valid = 1;
    lower->GetRecord(kViewA)->valid = 1;
    upper->GetRecord(kViewA)->valid = 0;
    EXPECT_TRUE(script.TestRecordTree(kViewA, false));
    EXPECT_FALSE(script.TestRecordTree(kViewA, true));
    upper->GetRecord(kViewA)->valid = 1;
    EXPECT_TRUE(script.TestRecordTree(kViewA, true));
    EXPECT_FALSE(script.TestRecordTree(kViewB, false));

    // Kinds without two fixed parts stop at the first missing part.
    TestStructure matrix(kKindMatrix);
    matrix.Add(1, std::make_unique<TestLeaf>(kKindEntry))->GetRecord(kViewA)->valid = 1;
    // Slot 2 stays empty, so the walk ends there and the invalid record in part 3 is never
    // reached.
    matrix.Add(3, std::make_unique<TestLeaf>(kKindEntry))->GetRecord(kViewA)->valid = 0;
    matrix.GetRecord(kViewA)->valid = 1;
    EXPECT_TRUE(matrix.TestRecordTree(kViewA, true));
}

TEST(ElementPartsTest, SetRecordValueTreeShallowAndDeep)
{
    // Both nodes start valid in both views. A shallow call with key 0 clears both records of the
    // radical and leaves the body alone; a deep call with key B reaches the body but spares its
    // record for A.
    TestStructure radical(kKindRadical);
    Element* body = radical.Add(1, std::make_unique<TestLeaf>(kKindRadicand));
    for (Element* node : {static_cast<Element*>(&radical), body})
        for (DeviceKey key : {kViewA, kViewB}) node->GetRecord(key)->valid = 1;
    radical.SetRecordValueTree(0, 0, false);
    EXPECT_EQ(radical.FindRecord(kViewA)->valid, 0);
    EXPECT_EQ(radical.FindRecord(kViewB)->valid, 0);
    EXPECT_EQ(body->FindRecord(kViewA)->valid, 1);
    radical.SetRecordValueTree(kViewB, 0, true);
    EXPECT_EQ(body->FindRecord(kViewA)->valid, 1);
    EXPECT_EQ(body->FindRecord(kViewB)->valid, 0);
}

// A marked space is a kKindUbSpace with sub kind 11. The same kind with sub kind 5, or a word,
// must stay.
TEST(ElementPartsTest, RemoveMarkedSpacesDeletesOnlyMarkedUnbreakableSpaces)
{
    TestStructure fraction(kKindFraction);
    auto* marked = static_cast<TestLeaf*>(fraction.Add(1, std::make_unique<TestLeaf>(kKindUbSpace, 11)));
    auto* other = static_cast<TestLeaf*>(fraction.Add(2, std::make_unique<TestLeaf>(kKindUbSpace, 5)));
    fraction.RemoveMarkedSpaces();
    EXPECT_EQ(marked->deletes, 1);
    EXPECT_EQ(other->deletes, 0);

    TestStructure clean(kKindFraction);
    auto* word = static_cast<TestLeaf*>(clean.Add(1, std::make_unique<TestLeaf>(kKindWord)));
    clean.RemoveMarkedSpaces();
    EXPECT_EQ(word->deletes, 0);
}

TEST(ElementPartsTest, FindNodeAnswersAPositionThroughThePart)
{
    TestStructure fraction(kKindFraction);
    fraction.Add(1, std::make_unique<TestLeaf>(kKindWord));
    Element* space = fraction.Add(2, std::make_unique<TestLeaf>(kKindUbSpace, 11));
    // The third argument of FindNode decides whether parts are searched. Without it the fraction,
    // which does not match itself, answers null; with it the answer is a chain whose first level
    // is the fraction at index 2 and whose second level is the space.
    const NodeMatcher matcher(kKindUbSpace, 11);
    EXPECT_EQ(fraction.FindNode(nullptr, matcher, false, 0), nullptr);
    // The caller owns the chain that FindNode returns.
    std::unique_ptr<AttrChain> found(fraction.FindNode(nullptr, matcher, true, 0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Node(), &fraction);
    EXPECT_EQ(found->Index(), 2);
    ASSERT_NE(found->Next(), nullptr);
    EXPECT_EQ(found->Next()->Node(), space);
    // From the place found, nothing further.
    EXPECT_EQ(fraction.FindNode(found.get(), matcher, true, 0), nullptr);
}

// ---- Ranges -----------------------------------------------------------------------------------

TEST(ElementRangeTest, SingleItemRange)
{
    // Both structures get the same parts, so only their kind can explain the different answers.
    // From 0 to 2 the fraction is covered as one item but the script is not, and a script holds no
    // position directly. Two equal ends count as a single item even there.
    TestStructure script(kKindScript);
    TestStructure fraction(kKindFraction);
    for (TestStructure* node : {&script, &fraction}) {
        node->Add(1, std::make_unique<TestLeaf>(kKindSub));
        node->Add(2, std::make_unique<TestLeaf>(kKindSuper));
    }
    std::unique_ptr<AttrChain> s1(At(&script, 0)), s2(At(&script, 2));
    std::unique_ptr<AttrChain> f1(At(&fraction, 0)), f2(At(&fraction, 2));
    EXPECT_FALSE(script.IsSingleItemRange(s1.get(), s2.get()));
    EXPECT_TRUE(script.IsSingleItemRange(s1.get(), s1.get()));
    EXPECT_TRUE(fraction.IsSingleItemRange(f1.get(), f2.get()));
    EXPECT_FALSE(script.CanHoldPosition(s1.get()));
    EXPECT_TRUE(fraction.CanHoldPosition(f1.get()));
}

TEST(ElementRangeTest, GetRangeTextGoesToTheCommonItemOnly)
{
    TestStructure fraction(kKindFraction);
    Element* num = fraction.Add(1, std::make_unique<TestLeaf>(kKindNum, 0, "ab"));
    Element* den = fraction.Add(2, std::make_unique<TestLeaf>(kKindDenom, 0, "cd"));
    ByteBuffer buffer;
    TextWriterState state;
    state.separator = 1;
    // Both ends lie in part 1, so the call is passed to the numerator, which appends "ab" and
    // returns 2.
    std::unique_ptr<AttrChain> start(At(&fraction, 1, At(num, 0))), end(At(&fraction, 1, At(num, 1)));
    EXPECT_EQ(fraction.GetRangeText(buffer, state, start.get(), end.get()), 2);
    EXPECT_EQ(std::string(buffer.GetData(), buffer.GetLength()), "ab");
    EXPECT_EQ(state.separator, 0);

    // Set again because the first call cleared it; otherwise the last check would pass without any
    // work done.
    state.separator = 1;
    // The ends now lie in parts 1 and 2, with no common item to ask. Nothing is appended, so the
    // buffer keeps its two characters from the first call, but the separator is still cleared.
    std::unique_ptr<AttrChain> across(At(&fraction, 2, At(den, 1)));
    EXPECT_EQ(fraction.GetRangeText(buffer, state, start.get(), across.get()), 0);
    EXPECT_EQ(buffer.GetLength(), 2u);
    EXPECT_EQ(state.separator, 0);
}

TEST(ElementRangeTest, ClassifyPositionAgainstARange)
{
    TestLeaf leaf(kKindWord);
    TestStructure fraction(kKindFraction);
    fraction.Add(1, std::make_unique<TestLeaf>(kKindNum));
    fraction.Add(2, std::make_unique<TestLeaf>(kKindDenom));
    std::unique_ptr<AttrChain> start(At(&fraction, 1)), end(At(&fraction, 2));
    struct Case {
        int index;
        std::uint32_t bits;
    };
    // The range runs from 1 to 2. A position outside it gets one bit only: index 0 is also before
    // the end, yet 0x08 is not set, and index 3 does not get 0x04.
    const Case cases[] = {
        {0, 0x01},  // before the start
        {1, 0x02 | 0x08},  // at the start, before the end
        {2, 0x04 | 0x10},  // after the start, at the end
        {3, 0x20},  // beyond the end
    };
    for (const Case& c : cases) {
        std::unique_ptr<AttrChain> p(At(&fraction, c.index));
        EXPECT_EQ(fraction.ClassifyPosition(p.get(), start.get(), end.get()), c.bits) << c.index;
    }
    std::unique_ptr<AttrChain> wide(At(&fraction, 2));
    std::unique_ptr<AttrChain> zero(At(&fraction, 0));
    std::unique_ptr<AttrChain> inside(At(&fraction, 1));
    // With the range widened to 0 to 2, index 1 lies strictly between the ends: after the start
    // (0x04), before the end (0x08), and inside (0x40). A null position gives no bits at all.
    EXPECT_EQ(fraction.ClassifyPosition(inside.get(), zero.get(), wide.get()), 0x04u | 0x08u | 0x40u);
    EXPECT_EQ(fraction.ClassifyPosition(nullptr, zero.get(), wide.get()), 0u);
}

TEST(ElementRangeTest, ApplyRequestToRangeAcrossParts)
{
    TestStructure fraction(kKindFraction);
    Element* num = fraction.Add(1, std::make_unique<TestLeaf>(kKindNum));
    Element* den = fraction.Add(2, std::make_unique<TestLeaf>(kKindDenom));
    fraction.GetRecord(kViewA)->valid = 1;
    // The ends sit in different parts, so no single part can take the request. The fraction adds
    // itself once, answers 1 and marks its own record as not valid, so that its old measurements
    // are not relied on.
    std::unique_ptr<AttrChain> start(At(&fraction, 1, At(num, 0))), end(At(&fraction, 2, At(den, 0)));
    EngineRequest request(48, nullptr);
    bool modified = true;
    const std::uint32_t answer = fraction.ApplyRequestToRange(request, start.get(), end.get(), 0, nullptr, nullptr, &modified, nullptr,
                                                              nullptr);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(fraction.addedToRequest, 1);
    EXPECT_EQ(fraction.FindRecord(kViewA)->valid, 0);

    // Without two inner ends nothing is handled.
    std::unique_ptr<AttrChain> bare(At(&fraction, 1));
    EXPECT_EQ(fraction.ApplyRequestToRange(request, bare.get(), end.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ElementRangeTest, MovePositionThroughTheItemOrDropsTheInnerPlace)
{
    TestStructure fraction(kKindFraction);
    auto* num = static_cast<TestLeaf*>(fraction.Add(1, std::make_unique<TestLeaf>(kKindNum)));
    // Kept as a raw pointer because MovePosition takes its address; ReleasePositions frees it at
    // the end.
    AttrChain* position = At(&fraction, 1, At(num, 0));
    num->canMove = true;
    // The fraction passes the inner level to the numerator, which moves its index from 0 to 1.
    EXPECT_TRUE(fraction.MovePosition(&position, 2, 0, 0, 0));
    ASSERT_NE(position->Next(), nullptr);
    EXPECT_EQ(position->Next()->Index(), 1);
    num->canMove = false;
    // When the item refuses, the inner level is dropped and the outer one stays, leaving the
    // position on the fraction itself.
    EXPECT_FALSE(fraction.MovePosition(&position, 2, 0, 0, 0));
    EXPECT_EQ(position->Next(), nullptr);
    AttrChain* other = At(&fraction, 0);
    // Both chains are freed and the caller's pointers set to null, so neither can be used again by
    // mistake.
    fraction.ReleasePositions(&position, &other);
    EXPECT_EQ(position, nullptr);
    EXPECT_EQ(other, nullptr);
}

// ---- Leaf geometry ------------------------------------------------------------------------------

TEST(ElementGeometryTest, AccumulateLineAddsWidthAndRaisesTheLine)
{
    TestLeaf leaf(kKindWord);
    leaf.GetRecord(kViewA)->SetExtent(Extent{10, 3, 25}, 1);
    LineState line;
    // The first two numbers take the larger value and the widths add up: 8 and 10 give 10, 5 and 3
    // give 5, 100 and 25 give 125.
    line.lineExtent = Extent{8, 5, 100};
    leaf.AccumulateLine(kViewA, &line, 0, nullptr, nullptr);
    EXPECT_EQ(line.lineExtent, (Extent{10, 5, 125}));
    leaf.AccumulateLine(kViewA, nullptr, 0, nullptr, nullptr);  // no line: nothing
}

TEST(ElementGeometryTest, LocateInRangeOfALeafAddsItsWidth)
{
    TestLeaf leaf(kKindWord);
    // Key 0 is an ordinary key for GetRecord, unlike in DetachRecords and SetRecordValue.
    leaf.GetRecord(0)->SetExtent(Extent{1, 1, 12}, 1);
    OffsetPair pair{5, 7};
    AttrChain* out = nullptr;
    // A leaf never finds the place itself: it answers false, leaves the output null and adds its
    // width to the first offset, 5 + 12 = 17, so the search can go on behind it.
    EXPECT_FALSE(leaf.LocateInRange(nullptr, nullptr, &out, nullptr, 0, 0, pair, 0));
    EXPECT_EQ(pair.first, 17);
    EXPECT_EQ(pair.second, 7);
    EXPECT_EQ(out, nullptr);
}

TEST(ElementGeometryTest, PositionFromPointComparesWithHalfTheWidth)
{
    TestLeaf leaf(kKindSpecChar);
    leaf.GetRecord(0)->SetExtent(Extent{1, 1, 20}, 1);
    // Half the width of 20 is 10. At 12 the point is past the middle, so the offset moves to 100 +
    // 20 = 120 and x stays. At 4 it is before the middle, so the offset stays at 100 and x becomes
    // 4 - 20 = -16.
    HitPoint x{12, 0};
    std::int32_t q = 100;
    EXPECT_EQ(leaf.PositionFromPoint(x, nullptr, nullptr, 0, 0, q, nullptr), nullptr);
    EXPECT_EQ(q, 120);
    EXPECT_EQ(x.x, 12);
    x.x = 4;
    q = 100;
    leaf.PositionFromPoint(x, nullptr, nullptr, 0, 0, q, nullptr);
    EXPECT_EQ(q, 100);
    EXPECT_EQ(x.x, -16);
}

TEST(ElementGeometryTest, PositionBoxFromTheExtent)
{
    TestLeaf leaf(kKindWord);
    leaf.GetRecord(0)->SetExtent(Extent{10, 4, 30}, 1);
    PositionBoxResult out;
    // Vertical values grow upwards: the top is 50 + 10 = 60 and the bottom 50 - 4 = 46. The width
    // plays no part and the point comes back unchanged.
    EXPECT_TRUE(leaf.PositionBox(nullptr, nullptr, 0, 0, DrawPoint{3, 50}, out, nullptr, 0, 0));
    EXPECT_EQ(out.top, 60);
    EXPECT_EQ(out.bottom, 46);
    EXPECT_EQ(out.point, (DrawPoint{3, 50}));
}

TEST(ElementDefaultsTest, DestroyWithoutFreeDropsRecordsOnly)
{
    // Made with new and held by a raw pointer, since Destroy(1) frees the object itself; a local
    // or a unique_ptr would free it twice.
    auto* node = new TestLeaf(kKindWord);
    node->GetRecord(kViewA);
    node->Destroy(0);
    EXPECT_EQ(node->FirstRecord(), nullptr);
    node->Destroy(1);  // frees it; the sanitizer build checks that nothing leaks
}

TEST(ElementDefaultsTest, AttachedFontOperationsWithoutAFont)
{
    TestLeaf leaf(kKindTexButton);
    ByteBuffer out;
    EXPECT_EQ(leaf.WriteAttachedText(out), 0);
    EXPECT_EQ(out.GetLength(), 0u);
    // Non-zero values show that measuring without a font writes an empty extent instead of leaving
    // the old one.
    Extent extent{1, 2, 3};
    leaf.MeasureAttachedBox(extent, nullptr);
    EXPECT_EQ(extent, Extent{});
    EXPECT_EQ(leaf.ReadAttachedText(nullptr, "plain", 5), 0);
}

}  // namespace
