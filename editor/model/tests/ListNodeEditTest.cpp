// Editing a container: typing, deleting, inserting and pasting at a caret,
// the answers the container gives and where it leaves the caret; the
// refusals of content a container cannot hold; splitting a part into a
// two-part structure; copying a range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "SpaceNode.h"
#include "TextRun.h"
#include "WordNode.h"

using namespace paragraph_test;

namespace {

// A leaf that answers every request with a chosen result word; with the
// new-position bit it leaves a position on itself in the out slot.
class ProbeNode : public Element {
public:
    // The answer word is made of bits: 1 handled, 2 caret before this node, 4 caret after it, 8
    // new position in the out slot, 128 remove this node. So 3, 5 and 9 are "handled" together
    // with one of the others.
    explicit ProbeNode(std::uint16_t answer) : Element(kKindFraction, 0), answer_(answer) {}
    std::uint16_t ApplyRequestAt(EngineRequest&, int, AttrChain*, std::uint16_t, DocumentContext*, TextDrawState*, bool* modified, int,
                                 AttrChain** outPosition, std::uint32_t*) override
    {
        // The position is allocated here and handed to whoever passed the slot.
        if ((answer_ & 8) != 0 && outPosition != nullptr) *outPosition = new AttrChain(this, 0);
        // The request itself is not looked at; a non-zero answer counts as a change, even though
        // the probe changes nothing.
        if (answer_ != 0 && modified != nullptr) *modified = true;
        return answer_;
    }
    std::unique_ptr<Element> Clone(DocumentContext*) const override { return std::make_unique<ProbeNode>(answer_); }
    AttrChain* NewPosition(std::int32_t) override { return new AttrChain(this, 0); }
    // A mathematics structure, as the fraction it stands in for.
    std::int32_t GetMode() override { return 2; }
    int GetRangeText(ByteBuffer& buffer, TextWriterState&, AttrChain*, AttrChain*) override
    {
        // The mark makes a fraction visible in the text of its container, as in "ab#cd ef".
        buffer.AppendText("#");
        return 1;
    }

private:
    std::uint16_t answer_;
};

// The answer 0 means that a fraction made through the factory handles no request itself.
std::unique_ptr<Element> MakeProbeFraction(NodeSeed&) { return std::make_unique<ProbeNode>(0); }

// The runs as plain containers of their kinds: 1 TEXT, 2 MATH, 4 TAGDRUN.
std::unique_ptr<Element> MakeTestRun(NodeSeed& seed)
{
    // Codes other than 1 and 2 end up as TAGDRUN.
    const std::int32_t kind = seed.code == 1 ? kKindText : (seed.code == 2 ? kKindMath : kKindTagdRun);
    return std::make_unique<ListNode>(kind, seed.style);
}

// The structure that splitting a part builds, held as a list of the kind
// with the two parts as its children (an empty LIST for a missing part).
std::unique_ptr<Element> MakeTestStructure(std::int32_t kind, std::unique_ptr<Element>& before, std::unique_ptr<Element>& after,
                                           DocumentContext* context, std::uint16_t)
{
    auto structure = std::make_unique<ListNode>(kind, 1);
    // The parts come in by reference and are released here, which leaves the caller's pointers
    // null: from this point the structure's children are the owners. A missing part still gets a
    // list, so the structure has two children in either case and the second part stays at place 2.
    Element* parts[2] = {before ? before.release() : new ListNode(kKindList, 1), after ? after.release() : new ListNode(kKindList, 1)};
    structure->InsertChild(parts[0], 1, context);
    structure->InsertChild(parts[1], 2, context);
    return structure;
}

std::unique_ptr<Element> RefuseStructure(std::int32_t, std::unique_ptr<Element>&, std::unique_ptr<Element>&, DocumentContext*,
                                         std::uint16_t)
{
    // Both parts stay in the caller's pointers, so the caller still has the content and can put it
    // back.
    return nullptr;
}

class ListNodeEditTest : public ::testing::Test {
protected:
    // The maker is a static setting of ListNode and would outlast the test, so the former one is
    // kept and put back in TearDown.
    void SetUp() override { previousStructure_ = ListNode::SetPartStructureMaker(&MakeTestStructure); }
    void TearDown() override { ListNode::SetPartStructureMaker(previousStructure_); }

    doccontext_test::SpaceMaker spaces;
    MakerScope fractions{NodeClass::Fraction, &MakeProbeFraction};
    MakerScope runs{NodeClass::Math, &MakeTestRun};
    ListNode::PartStructureMaker previousStructure_ = nullptr;
};

// The caret of a test: the index at the container's level and, when >= 0,
// the index one level down inside that child.
struct Caret {
    // Places count gaps between children: 0 lies before the first child and n behind child n. In
    // "ab cd", with the children "ab", blank and "cd", index 2 is the place after the blank.
    int index;
    int inner;
};

std::unique_ptr<AttrChain> MakeCaret(ListNode& list, Caret caret)
{
    auto position = std::make_unique<AttrChain>(&list, caret.index);
    // With an inner index the child at caret.index must exist, since the second level is built on
    // it. The cases with places outside the list therefore use -1.
    if (caret.inner >= 0) position->SetNext(new AttrChain(list.ChildAt(caret.index), caret.inner));
    return position;
}

// Only two levels are compared; a test that expects a deeper caret follows the chain itself.
Caret CaretOf(const AttrChain& position) { return {position.Index(), position.Next() ? position.Next()->Index() : -1}; }

// ---- Typing and deleting at a caret --------------------------------------------------------------

TEST_F(ListNodeEditTest, TypingAndDeletingAtACaret)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        const char* text;
        Caret caret;
        // 11 types the character below, 8 deletes backwards and 6 deletes forwards.
        std::int32_t code;
        char16_t typed;  // for code 11
        const char* expected;
        int children;
        // An answer of 3 comes from the group case: removing the one-letter word would leave the
        // caret at 0, a place a group does not have, so bit 2 asks the container around to put the
        // caret before the group.
        std::uint16_t answer;
        // The end of a child is named on the outer level: typing behind "ab" gives {1, -1}, not
        // {1, 3}. A place within a word needs both levels, as in {1, 2} after "ab" and "cd" have
        // joined into "abcd", or {3, 1} after an x typed in front of "cd".
        Caret after;
    };
    const Case cases[] = {
        {"type into an empty list", kKindList, "", {0, -1}, 11, u'x', "x", 1, 1, {1, -1}},
        {"type at the end of a word", kKindList, "ab cd", {1, -1}, 11, u'x', "abx cd", 3, 1, {1, -1}},
        {"type at the start of a word", kKindList, "ab cd", {2, -1}, 11, u'x', "ab xcd", 3, 1, {3, 1}},
        {"type inside a word", kKindList, "abcd", {1, 2}, 11, u'x', "abxcd", 1, 1, {1, 3}},
        {"backspace over the blank joins the words", kKindList, "ab cd", {2, -1}, 8, 0, "abcd", 1, 1, {1, 2}},
        {"delete the blank joins the words", kKindList, "ab cd", {1, -1}, 6, 0, "abcd", 1, 1, {1, 2}},
        {"backspace at the end of a word", kKindList, "abc d", {1, -1}, 8, 0, "ab d", 3, 1, {1, -1}},
        {"delete at the start of a word", kKindList, "a bcd", {2, -1}, 6, 0, "a cd", 3, 1, {2, -1}},
        {"backspace inside a word", kKindList, "abcd", {1, 2}, 8, 0, "acd", 1, 1, {1, 1}},
        {"backspace removes a one-letter word", kKindList, "a b", {1, -1}, 8, 0, " b", 2, 1, {0, -1}},
        {"backspace at the start does nothing", kKindList, "ab", {0, -1}, 8, 0, "ab", 1, 0, {0, -1}},
        {"delete at the end does nothing", kKindList, "ab", {1, -1}, 6, 0, "ab", 1, 0, {1, -1}},
        {"backspace in an empty list", kKindList, "", {0, -1}, 8, 0, "{}", 0, 0, {0, -1}},
        {"delete in an empty list", kKindList, "", {0, -1}, 6, 0, "{}", 0, 0, {0, -1}},
        {"a caret past the end is refused", kKindList, "ab cd", {7, -1}, 8, 0, "ab cd", 3, 0, {7, -1}},
        {"a negative caret is refused", kKindList, "ab cd", {-1, -1}, 11, u'x', "ab cd", 3, 0, {-1, -1}},
        {"an unknown request is not handled", kKindList, "ab cd", {1, -1}, 77, 0, "ab cd", 3, 0, {1, -1}},
        {"a group has no caret place before its first child", kKindGroup, "a b", {1, -1}, 8, 0, " b", 2, 3, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ListNode> list = ReadList(c.kind, c.text);
        std::unique_ptr<AttrChain> caret = MakeCaret(*list, c.caret);
        EngineRequest request(c.code, nullptr);
        // The second half of the pair says what the first half is: 0 for a character to type, 1
        // for the code of a structure to insert, as the tests further down use it.
        if (c.code == 11) request.SetPair(0, IdPair(c.typed, 0));
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = 0;
        // The 3 means "at the caret". The caret object is edited in place, so the out slot has to
        // stay empty here.
        const std::uint16_t answer = list->ApplyRequestAt(request, 3, caret.get(), 1, nullptr, nullptr, &modified, 0, &out, &flags);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(NativeText(*list), c.expected);
        EXPECT_EQ(list->ChildCount(), c.children);
        EXPECT_EQ(modified, c.answer != 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(CaretOf(*caret).index, c.after.index);
        EXPECT_EQ(CaretOf(*caret).inner, c.after.inner);
        // A join or a removal can destroy the word the caret stood in. If there is a second level,
        // its node must be the child now found at the caret's index, otherwise it would point to a
        // node that is gone.
        EXPECT_EQ(caret->Next() == nullptr || caret->Next()->Node() == list->ChildAt(caret->Index()), true);
        delete out;
    }
}

TEST_F(ListNodeEditTest, ARemovalListReceivesTheDeletedItems)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd ef");
    Element* undo = new ListNode(kKindUndoList, 1);
    // The request works through the raw pointer, while this owner frees the list at the end. That
    // holds only as long as the container fills the list without taking it over.
    std::unique_ptr<Element> owner(undo);
    // Delete the second blank, then the first: each goes to the front.
    for (int index : {4, 2}) {
        // Going from right to left keeps the second index valid. Place 4 lies after the second
        // blank; deleting it joins "cd" and "ef", and place 2 still lies after the first blank.
        AttrChain caret(list.get(), index);
        EngineRequest request(8, nullptr);
        bool modified = false;
        // For a deletion the out slot carries the removal list instead of a new position;
        // SlotForList makes the list pointer fit that parameter.
        ASSERT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, ListNode::SlotForList(&undo), nullptr), 1);
        EXPECT_EQ(undo, owner.get());  // the list stays the caller's
    }
    EXPECT_EQ(NativeText(*list), "abcdef");
    ASSERT_EQ(undo->ChildCount(), 2);
    EXPECT_EQ(undo->ChildAt(1)->Kind(), kKindSpace);
    EXPECT_EQ(undo->ChildAt(2)->Kind(), kKindSpace);
}

TEST_F(ListNodeEditTest, RequestsAtTheEdgesOfTheContainer)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        const char* text;
        // 1 applies the request at the container's start and 2 at its end. No caret is passed with
        // either.
        int where;
        std::int32_t code;
        const char* expected;
        // 3 is handled with the caret before the group, 5 handled with the caret after it. In "ab
        // cd" a backspace from the end only shortens the last word to "c", and the answer is still
        // 5, because the end of a group is no caret place.
        std::uint16_t answer;
    };
    const Case cases[] = {
        // Only a group deletes at its edges by itself; other lists leave it
        // to the container around them.
        {"delete at the start of a group", kKindGroup, "a b", 1, 6, " b", 3},
        {"backspace at the end of a group", kKindGroup, "a b", 2, 8, "a ", 5},
        {"delete at the start of a list", kKindList, "a b", 1, 6, "a b", 0},
        {"backspace at the end of a list", kKindList, "a b", 2, 8, "a b", 0},
        {"backspace at the start of a group", kKindGroup, "a b", 1, 8, "a b", 0},
        {"delete at the end of a group", kKindGroup, "a b", 2, 6, "a b", 0},
        {"the end of a word in a group", kKindGroup, "ab cd", 2, 8, "ab c", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ListNode> list = ReadList(c.kind, c.text);
        EngineRequest request(c.code, nullptr);
        bool modified = false;
        EXPECT_EQ(list->ApplyRequestAt(request, c.where, nullptr, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), c.answer);
        EXPECT_EQ(NativeText(*list), c.expected);
    }
}

// ---- A paragraph and its end item ------------------------------------------------------------------

TEST_F(ListNodeEditTest, TheParagraphEndItemStays)
{
    std::unique_ptr<ListNode> para = std::make_unique<ListNode>(kKindPara, 1);
    // This blank is the paragraph's end item. It has to stay the last child through the four
    // blocks below, which build on each other's content.
    para->InsertChild(new SpaceNode(10, 1), 1, nullptr);
    {
        // Typing into an empty paragraph puts the word before the end item.
        AttrChain caret(para.get(), 0);
        // The first letter finds no word and creates one as child 1, with the caret behind it; the
        // second letter joins that word. Two children therefore remain after two letters.
        for (char16_t typed : {u'a', u'b'}) {
            EngineRequest request(11, nullptr);
            request.SetPair(0, IdPair(typed, 0));
            bool modified = false;
            EXPECT_EQ(para->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
            EXPECT_TRUE(modified);
        }
        ASSERT_EQ(para->ChildCount(), 2);
        EXPECT_EQ(para->ChildAt(1)->Kind(), kKindWord);
        EXPECT_EQ(para->ChildAt(2)->Kind(), kKindSpace);
        EXPECT_EQ(caret.Index(), 1);
        EXPECT_EQ(caret.Next(), nullptr);
        // Only the first two characters are compared, because what follows them belongs to the end
        // item.
        EXPECT_EQ(NativeText(*para).substr(0, 2), "ab");
    }
    {
        // Delete forward before the end item: nothing follows in the text.
        AttrChain caret(para.get(), 1);
        // The caret stands behind "ab", so the next child is the end item. Deleting it would leave
        // the paragraph without its end, hence the answer 0.
        EngineRequest request(6, nullptr);
        bool modified = false;
        EXPECT_EQ(para->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 0);
        EXPECT_EQ(para->ChildCount(), 2);
    }
    {
        // Typing at the last caret place goes into the word, not after the
        // end item.
        AttrChain caret(para.get(), 1);
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(u'c', 0));
        bool modified = false;
        EXPECT_EQ(para->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
        ASSERT_EQ(para->ChildCount(), 2);
        EXPECT_EQ(para->ChildAt(2)->Kind(), kKindSpace);
        EXPECT_EQ(caret.Index(), 1);
    }
    {
        // Backspace behind the end item does not remove it.
        AttrChain caret(para.get(), 2);
        EngineRequest request(8, nullptr);
        // The place behind the end item is a valid index, so it is the item itself that is
        // protected here, not the range of the caret. The modified flag may be null.
        EXPECT_EQ(para->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
        ASSERT_EQ(para->ChildCount(), 2);
        EXPECT_EQ(para->ChildAt(2)->Kind(), kKindSpace);
    }
}

// ---- Inserting a node ------------------------------------------------------------------------------

TEST_F(ListNodeEditTest, InsertingANodeSplitsTheWordAtTheCaret)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "abcd ef");
    AttrChain caret(list.get(), 1);
    // The inner 2 lies between "ab" and "cd", so the word must be cut in two before the new node
    // can go between the halves.
    caret.SetNext(new AttrChain(list->ChildAt(1), 2));
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(3, 1));  // a fraction
    bool modified = false;
    AttrChain* out = nullptr;
    EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, &out, nullptr), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(NativeText(*list), "ab#cd ef");
    // The five children are "ab", the new group, "cd", the blank and "ef".
    ASSERT_EQ(list->ChildCount(), 5);
    // A fraction in text stands in a mathematics group of its own.
    Element* group = list->ChildAt(2);
    ASSERT_EQ(group->Kind(), kKindMath);
    ASSERT_EQ(group->ChildCount(), 1);
    EXPECT_EQ(group->ChildAt(1)->Kind(), kKindFraction);
    // The caret goes down into the new structure, at the place it names.
    EXPECT_EQ(caret.Index(), 2);
    ASSERT_NE(caret.Next(), nullptr);
    EXPECT_EQ(caret.Next()->Node(), group);
    // The caret now has three levels: child 2 of the list, child 1 of the group, and the position
    // the fraction gives through NewPosition.
    EXPECT_EQ(caret.Next()->Index(), 1);
    ASSERT_NE(caret.Next()->Next(), nullptr);
    EXPECT_EQ(caret.Next()->Next()->Node(), group->ChildAt(1));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ListNodeEditTest, InsertingWithoutACaretLeavesTheNewPositionInTheOutSlot)
{
    std::unique_ptr<ListNode> group = ReadList(kKindGroup, "ab cd");
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(3, 1));
    AttrChain* out = nullptr;
    // Without a caret there is nothing to update in place, so the answer is 9: handled (1) plus a
    // new position in the out slot (8).
    EXPECT_EQ(group->ApplyRequestAt(request, 2, nullptr, 1, nullptr, nullptr, nullptr, 0, &out, nullptr), 9);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Node(), group.get());
    // The node went in at the end of "ab cd", behind three children, so it is the fourth.
    EXPECT_EQ(out->Index(), 4);
    ASSERT_NE(out->Next(), nullptr);
    EXPECT_EQ(out->Next()->Node(), group->ChildAt(4));
    // The position belongs to the caller once it has been left in the slot.
    delete out;
}

TEST_F(ListNodeEditTest, AnInsertWithoutANodeChangesNothing)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab");
    AttrChain caret(list.get(), 1);
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(99, 1));  // no such structure
    bool modified = false;
    // No node comes out of the factory for this code, so the container answers 0 and must not
    // report a change or touch the word.
    EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(modified);
    EXPECT_EQ(NativeText(*list), "ab");
}

TEST_F(ListNodeEditTest, TheSecondGridGoesIntoParagraphsOnly)
{
    struct Case {
        std::int32_t kind;
        // A refusal with an alert still answers 1, that is, the request is settled although
        // nothing was inserted. The answer therefore does not tell a refusal from an insertion;
        // the text and the alert do.
        std::uint16_t answer;
        unsigned alert;  // 0: none
    };
    const Case cases[] = {
        {kKindNum, 1, 5021}, {kKindDisplayed, 1, 5023}, {kKindList, 1, 5021}, {kKindPara, 0, 0},  // allowed; no grid class is installed here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The recorder is built anew for each case, so the count of one alert below belongs to
        // this case alone.
        AppAlertRecorder alerts;
        std::unique_ptr<ListNode> list = ReadList(c.kind, "ab");
        AttrChain caret(list.get(), 1);
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(14, 1));
        EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), c.answer);
        EXPECT_EQ(NativeText(*list), "ab");
        if (c.alert == 0) {
            EXPECT_TRUE(alerts.alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0], std::make_pair(2, c.alert));
    }
}

// ---- Absorbing a child's answer ---------------------------------------------------------------------

TEST_F(ListNodeEditTest, TheAnswerOfTheChildHoldingTheCaret)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        // The probe stands at place 2 with the caret on it at {2, 0}. Bit 2 moves the caret to {1,
        // -1}, in front of the probe, and bit 4 to {2, -1}, behind it. 128 removes the probe and
        // leaves the caret behind the first word.
        std::uint16_t childAnswer;
        // These places exist in the container, so it settles the child's wish itself and passes on
        // a plain 1. Only an unhandled 0 goes up as it is.
        std::uint16_t answer;
        int children;
        Caret after;
    };
    // The child is the second of three (a word, the probe, a word); a
    // group's first and last places are no caret places.
    const Case cases[] = {
        {"handled", kKindList, 1, 1, 3, {2, 0}},
        {"caret before the child", kKindList, 3, 1, 3, {1, -1}},
        {"caret after the child", kKindList, 5, 1, 3, {2, -1}},
        {"new position from the child", kKindList, 9, 1, 3, {2, 0}},
        {"remove the child", kKindList, 128, 1, 2, {1, -1}},
        {"not handled", kKindList, 0, 0, 3, {2, 0}},
        {"caret after a child in a group", kKindGroup, 5, 1, 3, {2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = std::make_unique<ListNode>(c.kind, 1);
        list->InsertChild(new WordNode(1), 1, nullptr);
        list->InsertChild(new ProbeNode(c.childAnswer), 2, nullptr);
        list->InsertChild(new WordNode(1), 3, nullptr);
        AttrChain caret(list.get(), 2);
        // The second level names the child that gets the request, and the probe ignores the code,
        // so its chosen answer alone decides the outcome.
        caret.SetNext(new AttrChain(list->ChildAt(2), 0));
        EngineRequest request(48, nullptr);
        AttrChain* out = nullptr;
        EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, &out, nullptr), c.answer);
        EXPECT_EQ(list->ChildCount(), c.children);
        EXPECT_EQ(CaretOf(caret).index, c.after.index);
        EXPECT_EQ(CaretOf(caret).inner, c.after.inner);
        // With the answer 9 the probe leaves a position in a slot, but the container takes it into
        // the caret, so nothing may reach the caller's slot.
        EXPECT_EQ(out, nullptr);
        delete out;
    }
}

TEST_F(ListNodeEditTest, AtTheEdgeOfAGroupTheCaretLeavesIt)
{
    // A group has no caret place before its first or after its last child:
    // the answer sends the caret before or after the group.
    struct Case {
        std::uint16_t childAnswer;
        bool probeFirst;
        std::uint16_t answer;
        int children;
    };
    // Removing the probe from the front would put the caret at 0, so 128 becomes 3; removing it
    // from the back would put the caret behind the remaining word, the group's last child, so 128
    // becomes 5. The answers 3 and 5 are passed up as they are, with both children kept.
    const Case cases[] = {{128, true, 3, 1}, {3, true, 3, 2}, {5, false, 5, 2}, {128, false, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childAnswer);
        auto group = std::make_unique<ListNode>(kKindGroup, 1);
        group->InsertChild(new WordNode(1), 1, nullptr);
        const int at = c.probeFirst ? 1 : 2;
        // Inserting at 1 pushes the word to place 2, so the probe is the group's first child;
        // inserting at 2 makes it the last.
        group->InsertChild(new ProbeNode(c.childAnswer), at, nullptr);
        AttrChain caret(group.get(), at);
        caret.SetNext(new AttrChain(group->ChildAt(at), 0));
        EngineRequest request(48, nullptr);
        EXPECT_EQ(group->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), c.answer);
        EXPECT_EQ(group->ChildCount(), c.children);
        // The caret is about to leave the group, so the level that pointed into the probe must be
        // gone. After a removal it would name a destroyed node.
        EXPECT_EQ(caret.Next(), nullptr);
    }
}

// ---- Pasting -----------------------------------------------------------------------------------------

TEST_F(ListNodeEditTest, PastingAListAtTheCaret)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd");
    // The list is released into a raw pointer because a successful paste takes it over and sets
    // the pointer to null.
    Element* paste = ReadList(kKindPasteList, "x y").release();
    AttrChain caret(list.get(), 2);  // after the blank
    EngineRequest request(18, nullptr);
    bool modified = false;
    EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, &modified, 0, ListNode::SlotForList(&paste), nullptr), 1);
    EXPECT_EQ(paste, nullptr);  // taken over
    EXPECT_TRUE(modified);
    // The pasted "y" joins the word after it; the caret ends inside it.
    EXPECT_EQ(NativeText(*list), "ab x ycd");
    // The children are now "ab", blank, "x", blank and "ycd". The end of the pasted text is behind
    // the "y", which is one character into the fifth child.
    EXPECT_EQ(caret.Index(), 5);
    ASSERT_NE(caret.Next(), nullptr);
    EXPECT_EQ(caret.Next()->Index(), 1);
}

TEST_F(ListNodeEditTest, PastingIntoAWordSplitsIt)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "abcd");
    Element* paste = ReadList(kKindPasteList, "1 2").release();
    AttrChain caret(list.get(), 1);
    caret.SetNext(new AttrChain(list->ChildAt(1), 2));
    EngineRequest request(18, nullptr);
    EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, ListNode::SlotForList(&paste), nullptr), 1);
    EXPECT_EQ(paste, nullptr);
    // The caret splits "abcd" into "ab" and "cd". The first pasted word joins the left half and
    // the last one joins the right half, so no word border appears where the caller did not paste
    // a blank.
    EXPECT_EQ(NativeText(*list), "ab1 2cd");
}

TEST_F(ListNodeEditTest, ADisplayIsPastedIntoAParagraphOnly)
{
    struct Case {
        std::int32_t kind;
        // 1 means settled, either by inserting or by refusing with an alert; 0 means that the
        // container did not touch the request.
        std::uint16_t answer;
        unsigned alert;  // 0: refused without an alert (the list stays)
        bool inserted;
    };
    const Case cases[] = {
        {kKindPara, 1, 0, true},
        {kKindNum, 1, 5021, false},
        {kKindDisplayed, 1, 5023, false},
        {kKindGroup, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AppAlertRecorder alerts;
        std::unique_ptr<ListNode> list = ReadList(c.kind, "ab");
        auto owned = std::make_unique<ListNode>(kKindPasteList, 1);
        owned->InsertChild(new ListNode(kKindDisplay, 1), 1, nullptr);
        Element* paste = owned.release();
        AttrChain caret(list.get(), 1);
        EngineRequest request(18, nullptr);
        EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, ListNode::SlotForList(&paste), nullptr),
                  c.answer);
        // "ab" is one word, so an inserted display makes two children.
        EXPECT_EQ(list->ChildCount(), c.inserted ? 2 : 1);
        if (c.alert != 0) {
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_EQ(alerts.alerts[0], std::make_pair(2, c.alert));
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
        }
        // A refused list is destroyed with an alert and left to the caller
        // without one.
        const bool leftToCaller = c.answer == 0;
        EXPECT_EQ(paste != nullptr, leftToCaller);
        // Only a list refused without an alert is still here to be destroyed by the test.
        if (paste != nullptr) paste->Destroy(1);
    }
}

TEST_F(ListNodeEditTest, AFormulaPastedIntoAParagraphGivesUpItsGroup)
{
    std::unique_ptr<ListNode> para = ReadList(kKindPara, "ab");
    auto owned = std::make_unique<ListNode>(kKindPasteList, 1);
    std::unique_ptr<ListNode> formula = ReadList(kKindMath, "xy");
    owned->InsertChild(formula.release(), 1, nullptr);
    Element* paste = owned.release();
    AttrChain caret(para.get(), 0);
    EngineRequest request(18, nullptr);
    EXPECT_EQ(para->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, ListNode::SlotForList(&paste), nullptr), 1);
    EXPECT_EQ(paste, nullptr);
    // The content of the formula stands directly among the paragraph's children. A group of its
    // own would show up here as a child of kind MATH, which the text below could not tell.
    for (int i = 1; i <= para->ChildCount(); ++i) EXPECT_NE(para->ChildAt(i)->Kind(), kKindMath);
    EXPECT_EQ(NativeText(*para), "xyab");
}

TEST_F(ListNodeEditTest, AnUndoListIsNotPastedIntoAGroup)
{
    std::unique_ptr<ListNode> group = ReadList(kKindGroup, "ab cd");
    Element* paste = ReadList(kKindUndoList, "x").release();
    // Owner and raw pointer name the same list, which works only because this paste is refused. If
    // the group took the list over, it would be destroyed a second time here.
    std::unique_ptr<Element> owner(paste);
    AttrChain caret(group.get(), 1);
    EngineRequest request(18, nullptr);
    EXPECT_EQ(group->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, ListNode::SlotForList(&paste), nullptr), 0);
    // The caller's pointer must be neither cleared nor exchanged.
    EXPECT_EQ(paste, owner.get());
    EXPECT_EQ(NativeText(*group), "ab cd");
}

// ---- Splitting a part ------------------------------------------------------------------------------

TEST_F(ListNodeEditTest, SplittingAPartMakesATwoPartStructure)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        Caret caret;
        // The kind of the structure follows from the kind of the part: a subscript gives MLSUB, a
        // superscript MLSUPER.
        std::int32_t structure;
        const char* first;  // null: no first part
        // Text from the caret on goes to the second part. At {1, 2} the word itself is cut into
        // "ab" and "cd"; at {2, -1} the cut lies behind the blank, so the blank stays with the
        // first part.
        const char* second;
    };
    const Case cases[] = {
        {"a subscript split in a word", kKindSub, {1, 2}, kKindMlSub, "ab", "cd ef"},
        {"a superscript split at a blank", kKindSuper, {2, -1}, kKindMlSuper, "abcd ", "ef"},
        {"a split at the start has no first part", kKindSub, {0, -1}, kKindMlSub, nullptr, "abcd ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ListNode> part = ReadList(c.kind, "abcd ef");
        std::unique_ptr<AttrChain> caret = MakeCaret(*part, c.caret);
        EngineRequest request(26, nullptr);
        bool modified = false;
        EXPECT_EQ(part->ApplyRequestAt(request, 3, caret.get(), 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
        EXPECT_TRUE(modified);
        // The old content has moved into the structure, which is now the part's one child.
        ASSERT_EQ(part->ChildCount(), 1);
        Element* structure = part->ChildAt(1);
        EXPECT_EQ(structure->Kind(), c.structure);
        ASSERT_EQ(structure->ChildCount(), 2);
        // For a null first part the maker put an empty list in its place, and that list reads as
        // "{}".
        EXPECT_EQ(NativeText(*structure->ChildAt(1)), c.first ? c.first : "{}");
        EXPECT_EQ(NativeText(*structure->ChildAt(2)), c.second);
        EXPECT_EQ(caret->Node(), part.get());
        // The second level named a word that has since moved, so the caret is checked on the part
        // itself, at the place behind the structure.
        EXPECT_EQ(caret->Index(), 1);
    }
}

TEST_F(ListNodeEditTest, ARefusedSplitLeavesThePartAsItWas)
{
    // This replaces the maker set in SetUp; TearDown still restores the one from before the test.
    ListNode::SetPartStructureMaker(&RefuseStructure);
    std::unique_ptr<ListNode> part = ReadList(kKindSub, "abcd ef");
    AttrChain caret(part.get(), 1);
    caret.SetNext(new AttrChain(part->ChildAt(1), 2));
    EngineRequest request(26, nullptr);
    EXPECT_EQ(part->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(NativeText(*part), "abcd ef");
    // The caret was inside "abcd", so a split tried before the refusal must be undone completely:
    // word, blank and word again, with no cut left between "ab" and "cd".
    EXPECT_EQ(part->ChildCount(), 3);
    EXPECT_EQ(caret.Node(), part.get());
}

TEST_F(ListNodeEditTest, SplittingOutsideAPart)
{
    // A plain list has no part role: code 26 is for its container; a
    // numerator (role 1) without the two-part flag keeps its content.
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd");
    AttrChain caret(list.get(), 1);
    EngineRequest request(26, nullptr);
    EXPECT_EQ(list->ApplyRequestAt(request, 3, &caret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
    std::unique_ptr<ListNode> num = ReadList(kKindNum, "ab cd");
    AttrChain numCaret(num.get(), 1);
    // The numerator answers 1 and keeps its three children, while the plain list answers 0 and
    // leaves the request to its container.
    EXPECT_EQ(num->ApplyRequestAt(request, 3, &numCaret, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(NativeText(*num), "ab cd");
    EXPECT_EQ(num->ChildCount(), 3);
}

// ---- Placing nodes ------------------------------------------------------------------------------------

TEST_F(ListNodeEditTest, PlaceNodesGivesTheStartOrTheEnd)
{
    struct Case {
        // 1 asks for the position at the start of the placed nodes, 2 for the one at their end.
        int mode;
        int index;
        Caret expected;
    };
    // "x y" placed before "cd": the last word joins "cd", and the end lies
    // inside the joined word.
    const Case cases[] = {{1, 3, {2, -1}}, {2, 3, {5, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<ListNode> words = ReadList(kKindList, "ab cd");
        Element* inserted = ReadList(kKindList, "x y").release();
        AttrChain* position = nullptr;
        // Index 3 is the place "cd" holds, so the new nodes go in front of it. The start is then
        // {2, -1}, behind the old blank, and the end {5, 1}, behind the "y" in "ycd". The inserted
        // list is handed over and not freed here.
        EXPECT_TRUE(words->PlaceNodes(inserted, c.index, nullptr, &position, c.mode, false, false, false));
        EXPECT_EQ(NativeText(*words), "ab x ycd");
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->Node(), words.get());
        EXPECT_EQ(CaretOf(*position).index, c.expected.index);
        EXPECT_EQ(CaretOf(*position).inner, c.expected.inner);
        delete position;
    }
    auto list = std::make_unique<ListNode>(kKindList, 1);
    // Placing nothing succeeds and adds no child, and the position slot may be null as well.
    EXPECT_TRUE(list->PlaceNodes(nullptr, 1, nullptr, nullptr, 1, false, false, false));
    EXPECT_EQ(list->ChildCount(), 0);
}

TEST_F(ListNodeEditTest, MakePositionAddsTheHeldIndex)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd");
    AttrChain* slot = new AttrChain(list.get(), 2);
    AttrChain* sub = new AttrChain(list->ChildAt(3), 1);
    // The slot already holds index 2. That number is added to the lower level, 1 + 2 = 3, while
    // the slot itself moves to the new index 3 and gets the lower level as its next.
    ListNode::MakePosition(&slot, list.get(), 3, sub, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Index(), 3);
    ASSERT_EQ(slot->Next(), sub);
    EXPECT_EQ(sub->Index(), 3);
    delete slot;
    AttrChain* empty = nullptr;
    // An empty slot has no index to add, and without a lower level the new position ends after one
    // step.
    ListNode::MakePosition(&empty, list.get(), 1, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Index(), 1);
    EXPECT_EQ(empty->Next(), nullptr);
    delete empty;
}

// ---- Requests over a range -------------------------------------------------------------------------

TEST_F(ListNodeEditTest, CopyingARangeLeavesTheContainerAsItWas)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd ef");
    AttrChain start(list.get(), 1);
    start.SetNext(new AttrChain(list->ChildAt(1), 1));
    AttrChain end(list.get(), 5);
    end.SetNext(new AttrChain(list->ChildAt(5), 1));
    EngineRequest request(66, nullptr);
    bool modified = false;
    // The answer 0 does not mean that the copy failed: the container has not changed, and the
    // result is in the request's slot 0.
    EXPECT_EQ(list->ApplyRequestToRange(request, &start, &end, 1, nullptr, nullptr, &modified, nullptr, nullptr), 0u);
    EXPECT_EQ(NativeText(*list), "ab cd ef");
    EXPECT_EQ(list->ChildCount(), 5);
    void* copied = nullptr;
    ASSERT_TRUE(request.GetPointer(0, copied));
    auto* copy = static_cast<Element*>(copied);
    // The ends cut into the outer words: one character into "ab" leaves "b", and one character
    // into "ef" gives "e". Both words must be whole again in the container afterwards.
    EXPECT_EQ(NativeText(*copy), "b cd e");
    // The ends name the same places as before the copy.
    EXPECT_EQ(CaretOf(start).index, 1);
    EXPECT_EQ(CaretOf(start).inner, 1);
    EXPECT_EQ(CaretOf(end).index, 5);
    EXPECT_EQ(CaretOf(end).inner, 1);
}

TEST_F(ListNodeEditTest, AnEmptyRangeCopiesNothing)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd");
    AttrChain start(list.get(), 2);
    AttrChain end(list.get(), 2);
    EngineRequest request(66, nullptr);
    EXPECT_EQ(list->ApplyRequestToRange(request, &start, &end, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    // Slot type 0 means that no copy was stored. The answer is 0 for a successful copy by the
    // container too, so the slot is what tells the two apart.
    EXPECT_EQ(request.SlotType(0), 0);
    EXPECT_EQ(NativeText(*list), "ab cd");
}

TEST_F(ListNodeEditTest, ARangeRequestGoesToTheChildThatHoldsBothEnds)
{
    // The word answers a copy of its own characters.
    std::unique_ptr<ListNode> list = ReadList(kKindList, "abcd ef");
    AttrChain start(list.get(), 1);
    start.SetNext(new AttrChain(list->ChildAt(1), 1));
    AttrChain end(list.get(), 1);
    end.SetNext(new AttrChain(list->ChildAt(1), 3));
    EngineRequest request(66, nullptr);
    // Both ends name child 1, so the container passes the request down and returns the word's
    // answer, 1, instead of its own 0.
    EXPECT_EQ(list->ApplyRequestToRange(request, &start, &end, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
    void* copied = nullptr;
    ASSERT_TRUE(request.GetPointer(0, copied));
    auto* copy = static_cast<Element*>(copied);
    // The inner places 1 and 3 enclose the second and third characters of "abcd".
    EXPECT_EQ(NativeText(*copy), "bc");
    EXPECT_EQ(NativeText(*list), "abcd ef");
}

TEST_F(ListNodeEditTest, RangesOutsideTheContainerAreRefused)
{
    std::unique_ptr<ListNode> list = ReadList(kKindList, "ab cd");
    AttrChain start(list.get(), 0);
    // The list has three children, so 9 is no place in it. The start is valid, which shows that
    // one bad end is enough to refuse the range.
    AttrChain end(list.get(), 9);
    EngineRequest request(66, nullptr);
    EXPECT_EQ(list->ApplyRequestToRange(request, &start, &end, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(NativeText(*list), "ab cd");
    EXPECT_EQ(request.SlotType(0), 0);
}

}  // namespace
