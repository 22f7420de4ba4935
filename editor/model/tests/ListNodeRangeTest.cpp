// The container's range operations on small paragraphs, checked by writing
// the paragraph (and what was removed) back to native text: deleting into
// an undo list, wrapping into a group, pasting over a selection, replaying
// an undo step, replacing a range, one replacement of find and replace,
// the refusals with their alerts, and the text/mathematics conversions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ClipRecord.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "SearchCounters.h"
#include "SpaceNode.h"
#include "TextRun.h"
#include "WordNode.h"
#include "WordText.h"

using namespace paragraph_test;

namespace {

// A position from its text form ("PARA:3,WORD:1"; the kind names are not
// read).
std::unique_ptr<AttrChain> At(Element& root, const char* text)
{
    // The chain begins at the root with index 0 and FromText fills in the real position. A text
    // that cannot be read is reported with EXPECT, since ASSERT needs a function that returns
    // void; the caller still gets a chain.
    auto position = std::make_unique<AttrChain>(&root, 0);
    EXPECT_TRUE(position->FromText(text, &root)) << text;
    return position;
}

// A group of a given mode, standing in for the group and run classes.
class ModeGroup : public ListNode {
public:
    ModeGroup(std::int32_t kind, std::uint16_t argument, std::int32_t mode) : ListNode(kind, argument), mode_(mode) {}
    // Answers the mode given at construction, whatever the kind and argument are, so a test can
    // have a TEXT group in mode 1 without the real run class.
    std::int32_t GetMode() override { return mode_; }

private:
    std::int32_t mode_;
};

// The runs: 1 TEXT (text mode), 2 MATH (mathematics), 4 TAGDRUN (text).
std::unique_ptr<Element> MakeTestRun(NodeSeed& seed)
{
    // Codes 1 and 2 are picked out; any other code ends up as a TAGDRUN in mode 1. The seed's
    // style becomes the group's argument.
    const std::int32_t kind = seed.code == 1 ? kKindText : (seed.code == 2 ? kKindMath : kKindTagdRun);
    return std::make_unique<ModeGroup>(kind, seed.style, seed.code == 2 ? 2 : 1);
}

// A mathematics node that writes itself as "#".
class MathLeaf : public Element {
public:
    explicit MathLeaf(std::int32_t kind = kKindFraction) : Element(kind, 0x300) {}
    std::unique_ptr<Element> Clone(DocumentContext*) const override { return std::make_unique<MathLeaf>(kind_); }
    std::int32_t GetMode() override { return 2; }
    // The range ends are ignored: the leaf writes its one character however the range cuts it. "D"
    // marks a DISPLAY, so that one class serves both for formulas that can be inlined and for the
    // display that is refused.
    int GetRangeText(ByteBuffer& buffer, TextWriterState&, AttrChain*, AttrChain*) override
    {
        buffer.AppendText(kind_ == kKindDisplay ? "D" : "#");
        return 1;
    }
};

// A new fixture is built for each test, so both makers are in place before the body starts and go
// out of scope after it. Groups that the container builds while it works are then ModeGroup
// objects.
class ListNodeRangeTest : public ::testing::Test {
protected:
    doccontext_test::SpaceMaker spaces;
    MakerScope runs{NodeClass::Math, &MakeTestRun};
};

// The tree's shape: groups as KIND[...], words and spaces as their text.
std::string Shape(Element& node)
{
    // A leaf's text goes in without brackets, so neighbouring words run together: children "c" and
    // "d" print as "cd". Shape therefore shows where the groups are, not where one word ends and
    // the next begins.
    if (!node.IsListKind()) return NativeText(node);
    std::string out = node.KindName().c_str();
    out += "[";
    for (int i = 1; i <= node.ChildCount(); ++i) out += Shape(*node.ChildAt(i));
    return out + "]";
}

// Mode 0 with an UNDOLIST as content cuts the range out. The children of "ab cd ef" are ab, blank,
// cd, blank, ef, and index n stands after child n, so PARA:1 to PARA:3 covers children 2 and 3,
// which is " cd". PARA:1,WORD:1 to PARA:3,WORD:1 starts after "a" and ends after "c": "b c" goes,
// and "a" and "d" close up to "ad".
TEST_F(ListNodeRangeTest, DeletingIntoAnUndoListKeepsTheRemovedText)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* after;
        const char* removed;
        int caret;  // index of both ends afterwards
    } cases[] = {
        {"ab cd ef", "PARA:1", "PARA:3", "ab ef", " cd", 1},
        {"ab cd ef", "PARA:0", "PARA:5", "", "ab cd ef", 0},
        {"ab cd ef", "PARA:1,WORD:1", "PARA:3,WORD:1", "ad ef", "b c", 1},  // the word halves join
        {"abcdef", "PARA:1,WORD:2", "PARA:1,WORD:4", "abef", "cd", 1},  // inside one word
        {"ab cd", "PARA:2", "PARA:2", "ab cd", "{}", 2},  // an empty range
    };
    for (const Case& c : cases) {
        auto para = ReadList(kKindPara, c.text);
        auto from = At(*para, c.from);
        auto to = At(*para, c.to);
        // A raw pointer, because ApplyToRange takes its address and can set it to null when it
        // keeps the element. An undo list is not kept: it comes back filled and stays the test's
        // to free.
        Element* undo = new ListNode(kKindUndoList, 1);
        std::uint32_t flags = 0;
        ClipRecord clip;
        ASSERT_TRUE(para->ApplyToRange(from.get(), to.get(), &flags, &undo, 0, nullptr, nullptr, &clip)) << c.text;
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(NativeText(*para), c.after) << c.text << " " << c.from;
        EXPECT_EQ(NativeText(*undo), c.removed) << c.text << " " << c.from;
        EXPECT_EQ(from->Index(), c.caret) << c.text << " " << c.from;
        // With the content gone both ends must name the same place, down to the position inside a
        // word; comparing the indexes alone would miss a difference there.
        EXPECT_TRUE(from->IsEqual(to.get())) << c.text << " " << c.from << " " << from->ToText().c_str() << " " << to->ToText().c_str();
        // Nothing was cut, so the clip record may have no list or an empty one; either is
        // accepted. The empty undo list itself writes as "{}".
        if (undo->ChildCount() == 0) {
            EXPECT_EQ(clip.list == nullptr || clip.list->ChildCount() == 0, true);
        } else {
            ASSERT_NE(clip.list, nullptr);
            // The removed text is found twice, in the undo list and in the clip record.
            EXPECT_EQ(NativeText(*clip.list), c.removed);
            EXPECT_EQ(clip.kind, ClipRecord::kReplaced);
            EXPECT_EQ(clip.partial, 1);
            // The record's end is where the content's place ends.
            ASSERT_NE(clip.start, nullptr);
            ASSERT_NE(clip.end, nullptr);
            EXPECT_TRUE(clip.end->IsEqual(to.get()));
        }
        undo->Destroy(1);
    }
}

// The mode is 0, as for deleting; it is the kind of the element handed in that turns the call into
// wrapping. PARA:2 stands after the first blank and PARA:3,WORD:1 after "c", so "cd" has to be
// split and the group takes just the "c".
TEST_F(ListNodeRangeTest, WrappingARangeIntoAGroup)
{
    auto para = ReadList(kKindPara, "ab cd ef");
    auto from = At(*para, "PARA:2");
    auto to = At(*para, "PARA:3,WORD:1");
    Element* group = new ModeGroup(kKindGroup, 1, 1);
    std::uint32_t flags = 0;
    ASSERT_TRUE(para->ApplyToRange(from.get(), to.get(), &flags, &group, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(group, nullptr);  // taken into the paragraph
    EXPECT_EQ(Shape(*para), "PARA[ab GROUP[c]d ef]");
    // Wrapping changes the structure and not the text: "c" in the group and "d" after it still
    // write as "cd".
    EXPECT_EQ(NativeText(*para), "ab cd ef");
    // A group leaves the caret after it.
    EXPECT_TRUE(from->IsEqual(to.get()));
}

TEST_F(ListNodeRangeTest, ReplayingReplacesTheRangeAndKeepsACopy)
{
    auto para = ReadList(kKindPara, "ab cd ef");
    auto from = At(*para, "PARA:1");
    auto to = At(*para, "PARA:3");
    // The LIST is a carrier for what goes in. After a successful call the pointer is null, so the
    // test has nothing left to free.
    Element* content = new ListNode(kKindList, 1);
    content->InsertChild(MakeWord("xy").release(), 1, nullptr);
    std::uint32_t flags = 0;
    ClipRecord clip;
    // Mode 4 swaps content and range: " cd" moves to the clip record and "xy" takes its place
    // directly after "ab", with no blank between them, giving "abxy ef".
    ASSERT_TRUE(para->ApplyToRange(from.get(), to.get(), &flags, &content, 4, nullptr, nullptr, &clip));
    EXPECT_EQ(content, nullptr);
    EXPECT_EQ(NativeText(*para), "abxy ef");
    ASSERT_NE(clip.list, nullptr);
    EXPECT_EQ(NativeText(*clip.list), " cd");
    // A LIST leaves the ends around what was inserted.
    EXPECT_FALSE(from->IsEqual(to.get()));
}

// The range starts inside the run, after the "a" of "abc", and ends after "z" outside it. "bc" and
// "z" are removed, the first run keeps "a", and the pasted word gets a TAGDRUN of its own beside
// it instead of standing bare in the paragraph.
TEST_F(ListNodeRangeTest, PastingIntoATaggedRunRebuildsTheRun)
{
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    auto run = MakeListOfKind(kKindTagdRun, 0, nullptr, nullptr);
    run->InsertChild(MakeWord("abc").release(), 1, nullptr);
    para->InsertChild(run.release(), 1, nullptr);
    para->InsertChild(MakeWord("z").release(), 2, nullptr);
    auto from = At(*para, "PARA:1,TAGDRUN:1,WORD:1");
    auto to = At(*para, "PARA:2");
    Element* content = new ListNode(kKindList, 1);
    content->InsertChild(MakeWord("q").release(), 1, nullptr);
    std::uint32_t flags = 0;
    ASSERT_TRUE(para->ApplyToRange(from.get(), to.get(), &flags, &content, 1, nullptr, nullptr, nullptr));
    // The pasted LIST is kept as a node inside the second run; it is not dissolved into it.
    EXPECT_EQ(Shape(*para), "PARA[TAGDRUN[a]TAGDRUN[LIST[q]]]");
}

TEST_F(ListNodeRangeTest, ADisplayIsRefusedOutsideAParagraph)
{
    struct Case {
        std::int32_t container;
        int mode;
        // True means that the container dealt with the request, and that includes a refusal with
        // an alert. The answer alone does not tell whether the content went in; the alert and the
        // text do.
        bool answer;
        unsigned alert;  // 0: none
    } cases[] = {
        {kKindList, 1, true, 5021},
        {kKindDisplayed, 1, true, 5023},
        {kKindGroup, 1, false, 0},  // a group hands it back
        {kKindPara, 1, true, 0},  // a paragraph takes it
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count of one alert below is not raised by earlier cases.
        AppAlertRecorder alerts;
        auto container = std::make_unique<ListNode>(c.container, 1);
        container->InsertChild(MakeWord("ab").release(), 1, nullptr);
        Element* content = new ListNode(kKindList, 1);
        content->InsertChild(new MathLeaf(kKindDisplay), 1, nullptr);
        // Index 0 to index 1 spans the whole word "ab", so an unchanged "ab" afterwards shows that
        // a refusal comes before the range is deleted.
        AttrChain from(container.get(), 0);
        AttrChain to(container.get(), 1);
        std::uint32_t flags = 0;
        EXPECT_EQ(container->ApplyToRange(&from, &to, &flags, &content, c.mode, nullptr, nullptr, nullptr), c.answer) << c.container;
        if (c.alert) {
            ASSERT_EQ(alerts.alerts.size(), 1u) << c.container;
            EXPECT_EQ(alerts.alerts[0], std::make_pair(2, c.alert));
            // A refusal with an alert uses the content up, although it was not inserted; the
            // caller must not touch it again.
            EXPECT_EQ(content, nullptr);
            EXPECT_EQ(NativeText(*container), "ab");  // unchanged
        } else {
            EXPECT_TRUE(alerts.alerts.empty()) << c.container;
        }
        // With the answer false nothing has happened: the content still belongs to the caller and
        // the container has its old text.
        if (!c.answer) {
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(NativeText(*container), "ab");
        }
        if (content) content->Destroy(1);
    }
}

// The ends may stand between children or inside words. In the second row the range runs from after
// "a" to after "e", so "a" and "f" are left around "xy"; in the third it covers child 3 alone, and
// both blanks stay.
TEST_F(ListNodeRangeTest, ReplaceRangeTable)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* after;
    } cases[] = {
        {"ab cd ef", "PARA:1", "PARA:3", "abxy ef"},
        {"ab cd ef", "PARA:1,WORD:1", "PARA:5,WORD:1", "axyf"},
        {"ab cd ef", "PARA:2", "PARA:3", "ab xy ef"},  // one item
        {"ab cd ef", "PARA:1,WORD:1", "PARA:5", "axy"},
    };
    for (const Case& c : cases) {
        auto para = ReadList(kKindPara, c.text);
        auto from = At(*para, c.from);
        auto to = At(*para, c.to);
        auto list = std::make_unique<ListNode>(kKindList, 1);
        list->InsertChild(MakeWord("xy").release(), 1, nullptr);
        ASSERT_TRUE(para->ReplaceRange(from.get(), to.get(), list.release(), nullptr)) << c.from;
        EXPECT_EQ(NativeText(*para), c.after) << c.from << " " << c.to;
        // The ends meet after a replacement, unlike ApplyToRange with a LIST in mode 4, which
        // leaves them apart.
        EXPECT_TRUE(from->IsEqual(to.get()));
    }
    auto para = ReadList(kKindPara, "ab");
    AttrChain at(para.get(), 1);
    // On the stack on purpose: a refused call must leave the list alone, since freeing it would be
    // an error here.
    ListNode list(kKindList, 1);
    EXPECT_FALSE(para->ReplaceRange(&at, &at, &list, nullptr));  // an empty range
}

TEST_F(ListNodeRangeTest, ReplaceMatchReplacesSkipsOrAsks)
{
    struct Case {
        std::uint8_t confirm;
        std::int32_t decision;
        std::int32_t answer;
        const char* after;
        bool pending;
    } cases[] = {
        {0, 0, 3, "ab xy ef", false},
        {1, 2, 3, "ab \\ ef", false},  // skipped: the match goes, its two blanks both kept
        {1, 0, 5, "ab cd ef", true},  // no decision yet and no matcher: ask
    };
    for (const Case& c : cases) {
        auto para = ReadList(kKindPara, "ab cd ef");
        auto from = At(*para, "PARA:2");
        auto to = At(*para, "PARA:3");
        auto pattern = MakeWord("cd");
        // Passed by reference and empty afterwards in all three cases, so the caller cannot use
        // the same replacement for a second match.
        std::unique_ptr<Element> replacement = std::make_unique<ListNode>(kKindList, 1);
        replacement->InsertChild(MakeWord("xy").release(), 1, nullptr);
        FindState state;
        state.confirm = c.confirm;
        state.decision = c.decision;
        EXPECT_EQ(para->ReplaceMatch(from.get(), to.get(), pattern.get(), replacement, &state, nullptr), c.answer);
        EXPECT_EQ(NativeText(*para), c.after);
        EXPECT_EQ(replacement, nullptr);
        // Answer 3 counts as a step. Answer 5 leaves the text as it was and the count at 0,
        // because the decision is still open.
        EXPECT_EQ(state.stepCount, c.answer == 3 ? 1 : 0);
        ASSERT_EQ(state.pending != nullptr, c.pending);
        if (c.pending) {
            // The request carries what a question to the user needs: slot 0 reads back as the text
            // looked for and slot 1 as the replacement, which lives on here although the test's
            // own pointer is null.
            EXPECT_EQ(state.pending->Code(), 118);
            void* pointers[2] = {nullptr, nullptr};
            ASSERT_TRUE(state.pending->GetPointer(0, pointers[0]));
            ASSERT_TRUE(state.pending->GetPointer(1, pointers[1]));
            // A cast from void* is not checked, so it depends on the slots having been filled from
            // Element pointers.
            EXPECT_EQ(NativeText(*static_cast<Element*>(pointers[0])), "cd");
            EXPECT_EQ(NativeText(*static_cast<Element*>(pointers[1])), "xy");
        }
    }
}

TEST_F(ListNodeRangeTest, ConversionsBetweenTextAndMathematics)
{
    // A TEXT group converted with force hands back a LIST of its children.
    auto text = MakeListOfKind(kKindText, 2, nullptr, nullptr);
    text->InsertChild(MakeWord("ab").release(), 1, nullptr);
    std::unique_ptr<Element> replacement;
    ASSERT_TRUE(text->ConvertToMath(nullptr, replacement, true));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(Shape(*replacement), "LIST[ab]");
    // The children were moved and not copied, so the group is left as an empty shell.
    EXPECT_EQ(text->ChildCount(), 0);

    // Into mathematics: MATH groups dissolve; back to text: a MATH group
    // hands back its children.
    auto list = std::make_unique<ListNode>(kKindList, 1);
    auto math = MakeListOfKind(kKindMath, 0x300, nullptr, nullptr);
    math->InsertChild(new MathLeaf(), 1, nullptr);
    list->InsertChild(MakeWord("a").release(), 1, nullptr);
    list->InsertChild(math.release(), 2, nullptr);
    // Emptied first, because a null replacement is itself an answer: it says that the list was
    // changed in place. A leftover from the call before would hide that.
    replacement.reset();
    ASSERT_TRUE(list->ConvertToMath(nullptr, replacement, false));
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(Shape(*list), "LIST[a#]");

    auto back = MakeListOfKind(kKindMath, 0x300, nullptr, nullptr);
    back->InsertChild(MakeWord("a").release(), 1, nullptr);
    ASSERT_TRUE(back->ConvertToText(nullptr, replacement, false));
    ASSERT_NE(replacement, nullptr);
    // The mathematics leaf that cannot become text keeps a MATH group.
    EXPECT_EQ(Shape(*replacement), "LIST[a]");

    // Two neighbouring formulas are gathered into one MATH group, giving MATH[##] and not a group
    // for each.
    auto mixed = std::make_unique<ListNode>(kKindList, 1);
    mixed->InsertChild(new MathLeaf(), 1, nullptr);
    mixed->InsertChild(new MathLeaf(), 2, nullptr);
    replacement.reset();
    ASSERT_TRUE(mixed->ConvertToText(nullptr, replacement, false));
    EXPECT_EQ(Shape(*mixed), "LIST[MATH[##]]");

    // Refusals: a DISPLAY will not become mathematics inline.
    auto withDisplay = std::make_unique<ListNode>(kKindList, 1);
    withDisplay->InsertChild(new MathLeaf(kKindDisplay), 1, nullptr);
    EXPECT_FALSE(withDisplay->ConvertToMath(nullptr, replacement, false));
}

// A NUM is in mathematics mode although its argument is 1 or 2, so a text word has to be wrapped
// in MATH, inside a LIST, before it fits there. In a GROUP with argument 1 the word comes back
// without a wrapper.
TEST_F(ListNodeRangeTest, WrapLikeContainer)
{
    ListNode plainMath(kKindNum, 2);
    std::unique_ptr<Element> wrapped = plainMath.WrapLikeContainer(MakeWord("ab"), nullptr);
    EXPECT_EQ(Shape(*wrapped), "LIST[MATH[ab]]");
    ListNode group(kKindGroup, 1);
    wrapped = group.WrapLikeContainer(MakeWord("ab"), nullptr);
    EXPECT_EQ(Shape(*wrapped), "ab");
}

}  // namespace
