// Editing the object kinds: at carets and over ranges inside and around
// them, with undo steps that give the paragraph back byte for byte, and
// the requests through which their properties dialogs edit them.
#include <gtest/gtest.h>

#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextTestNames.h"
#include "UndoRecords.h"
#include "text/LabelNode.h"
#include "text/TargetNode.h"
#include "text/TexButtonNode.h"
#include "text/TexLinkNode.h"

using namespace object_test;
using paragraph_test::AddCaret;

namespace {

constexpr std::int32_t kTyping = 11;
constexpr std::int32_t kDeleteForward = 6;
constexpr std::int32_t kDeleteBackward = 8;
constexpr std::int32_t kInsertStructure = 14;

class ObjectEditingTest : public ::testing::Test {
protected:
    ObjectNames names;
    ObjectMakers makers;
    NamingDocument document;
    FixedMetricsDevice device;
};

// A range deleted into an undo step and the step replayed: the paragraph
// is back as it was, whether the range covers objects whole or ends inside
// a link's or a target's text.
TEST_F(ObjectEditingTest, DeletedRangesAroundObjectsAreUndoneExactly)
{
    struct Case {
        const char* name;
        const char* text;
        int from, fromInner, to, toInner;
    };
    const Case cases[] = {
        // A boundary does not stand right behind an object inserted whole
        // (a reference), so the range takes the blank after it too.
        {"a reference whole", "ab \\QTSN{ref}{x} cd", 2, -1, 4, -1},
        {"a link whole", "ab \\HREF{u}{n}{link text} cd", 1, -1, 4, -1},
        {"inside a link's text", "ab \\HREF{u}{n}{one two three} cd", 3, 1, 3, 4},
        {"from a word into a link", "ab \\HREF{u}{n}{one two} cd", 1, -1, 3, 2},
        {"an index entry and a citation", "x\\index{k@m} y \\QCITE{cite}{}{c}.", 1, -1, 5, -1},
        {"inside a target's text", "a \\HYPERTARGET{t}{one two} b", 3, 0, 3, 2},
        {"a note", "n\\FOOTNOTE{b}{\\PARA{003one}} m", 1, -1, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph paragraph(document, c.text);
        ASSERT_TRUE(paragraph.loaded);
        const std::string original = paragraph.Written();
        ASSERT_EQ(original, c.text);
        const int a = AddCaret(paragraph.context, c.from, c.fromInner);
        const int b = AddCaret(paragraph.context, c.to, c.toInner);
        EngineRequest remove(kDeleteForward, nullptr);
        remove.SetInteger(0, 18);
        std::int32_t redraw = 0;
        UndoStep step;
        step.kind = 2;
        ASSERT_TRUE(paragraph.context.ApplyRequestToRange(a, b, remove, redraw, &device.state, &step));
        const std::string edited = paragraph.Written();
        EXPECT_NE(edited, original);
        // The edited paragraph reads back as itself.
        document.names.clear();
        Paragraph again(document, edited);
        EXPECT_EQ(again.Written(), edited);
        document.names.clear();

        std::int32_t undoRedraw = 0;
        EXPECT_TRUE(paragraph.context.ApplyUndoStep(a, b, step.kind, &step, &device.state, undoRedraw));
        EXPECT_EQ(paragraph.Written(), original);
    }
}

// The same with the text kinds' own makers (mathematics zones, runs,
// groups) installed, as the editor has them: text cut from inside a link or
// a target is kept as text, and its undo puts text back, not a formula.
TEST_F(ObjectEditingTest, RangesInsideLinkAndTargetTextsAreUndoneAsText)
{
    SavedMakers saved;
    text_test::TextNames textNames;
    const struct {
        const char* text;
        int from, fromInner, to, toInner;
    } cases[] = {
        {"ab \\HREF{u}{n}{one two three} cd", 3, 1, 3, 4},
        {"a \\HYPERTARGET{t}{one two} b", 3, 0, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Paragraph paragraph(document, c.text);
        ASSERT_EQ(paragraph.Written(), c.text);
        const int a = AddCaret(paragraph.context, c.from, c.fromInner);
        const int b = AddCaret(paragraph.context, c.to, c.toInner);
        EngineRequest remove(kDeleteForward, nullptr);
        remove.SetInteger(0, 18);
        std::int32_t redraw = 0;
        UndoStep step;
        step.kind = 2;
        ASSERT_TRUE(paragraph.context.ApplyRequestToRange(a, b, remove, redraw, &device.state, &step));
        EXPECT_EQ(step.clipText.str().find('$'), std::string::npos) << step.clipText.str();
        document.names.clear();
        std::int32_t undoRedraw = 0;
        EXPECT_TRUE(paragraph.context.ApplyUndoStep(a, b, step.kind, &step, &device.state, undoRedraw));
        EXPECT_EQ(paragraph.Written(), c.text);
    }
}

// Typing and deleting at a caret inside a link's text edits the text; the
// link stays a link.
TEST_F(ObjectEditingTest, TypingInsideALinkEditsItsText)
{
    Paragraph paragraph(document, "ab \\HREF{u}{n}{xy} cd");
    ListNode& root = paragraph.Root();
    auto* link = dynamic_cast<TexLinkNode*>(root.ChildAt(3));
    ASSERT_NE(link, nullptr);
    const int caret = AddCaret(paragraph.context, 3, 1);
    ASSERT_EQ(link->ChildAt(1)->Kind(), kKindWord);
    paragraph.context.Carets().At(caret)->SetPosition([&] {
        auto* chain = new AttrChain(&root, 3);
        chain->SetNext(new AttrChain(link, 1))->SetNext(new AttrChain(link->ChildAt(1), 1));
        return chain;
    }());
    EngineRequest typing(kTyping, nullptr);
    typing.SetPair(0, IdPair(u'q', 0));
    std::int32_t redraw = 0;
    ASSERT_TRUE(paragraph.context.ApplyRequestAtCaret(caret, typing, redraw, &device.state, nullptr));
    EXPECT_EQ(paragraph.Written(), "ab \\HREF{u}{n}{xqy} cd");
}

// A selection of an object alone (from right before it to right behind it)
// stays that object when the range is normalised, and deleting it takes
// the object and nothing else.
TEST_F(ObjectEditingTest, ASelectedObjectAloneStaysSelected)
{
    const char* texts[] = {"ab \\HREF{u}{n}{link text} cd", "ab \\QTSN{ref}{x} cd"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Paragraph paragraph(document, text);
        ASSERT_TRUE(paragraph.loaded);
        ASSERT_TRUE(paragraph.Root().ChildAt(3)->InsertsWhole());
        PositionRange range{new AttrChain(&paragraph.Root(), 2), new AttrChain(&paragraph.Root(), 3), 0};
        EXPECT_TRUE(paragraph.Root().NormalizeRange(range));
        ASSERT_NE(range.start, nullptr);
        ASSERT_NE(range.end, nullptr);
        EXPECT_EQ(range.start->Index(), 2);
        EXPECT_EQ(range.end->Index(), 3);
        delete range.start;
        delete range.end;

        const int a = AddCaret(paragraph.context, 2);
        const int b = AddCaret(paragraph.context, 3);
        EngineRequest remove(kDeleteForward, nullptr);
        std::int32_t redraw = 0;
        ASSERT_TRUE(paragraph.context.ApplyRequestToRange(a, b, remove, redraw, &device.state, nullptr));
        EXPECT_EQ(paragraph.Written(), "ab \\ cd");
    }
}

// Inserting a link at a link edits that link instead of nesting a second.
TEST_F(ObjectEditingTest, InsertingALinkAtALinkEditsIt)
{
    Paragraph paragraph(document, "\\HYPERLINK{old}{text}");
    Element* link = paragraph.Root().ChildAt(1);
    EngineRequest request(kInsertStructure, nullptr);
    request.SetPair(0, IdPair(19, 1));
    request.SetTextString(2, TextString(" http://x.org "));
    request.SetTextString(3, TextString("sec.one.two"));
    request.SetInteger(4, linkcode::kHyperref);
    bool modified = false;
    EXPECT_EQ(link->ApplyRequestAt(request, 2, nullptr, 1, &paragraph.context, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(paragraph.Written(), "\\HYPERREF{http://x.org}{sec}{one.two}{text}");
}

TEST_F(ObjectEditingTest, TargetTextsSplitIntoCategoryAndName)
{
    struct Case {
        const char* text;
        const char* current;
        const char* category;
        const char* name;
    };
    const Case cases[] = {
        {"a.b.c", "a.b", "a.b", "c"}, {"a.b.c", "x", "a", "b.c"}, {"plain", "x", "", "plain"},
        {".first", "", "", ".first"}, {"a.b", "", "a", "b"},
    };
    for (const Case& c : cases) {
        TextString category(c.current), name;
        SplitTargetText(TextString(c.text), category, name);
        EXPECT_EQ(category.str(), c.category) << c.text;
        EXPECT_EQ(name.str(), c.name) << c.text;
    }
}

// The dialog knows three commands: a label link is reported as \HYPERREF
// and comes back as a label link while it has no URL and no category.
TEST_F(ObjectEditingTest, LabelLinksGoThroughTheDialogAsHyperref)
{
    EngineRequest request(82, nullptr);
    request.SetTextString(3, TextString("sec:a"));
    request.SetInteger(4, linkcode::kHyperref);
    TexLinkNode link(nullptr, 1, request, nullptr);
    EXPECT_EQ(link.Command(), linkcode::kHrefToLabel);
    std::unique_ptr<EngineRequest> made = link.MakeRequest(nullptr, nullptr, 0, 0, 0);
    std::int32_t command = 0;
    ASSERT_TRUE(made->GetInteger(4, command));
    EXPECT_EQ(command, linkcode::kHyperref);
    void* content = nullptr;
    EXPECT_TRUE(made->GetPointer(1, content));
}

TEST_F(ObjectEditingTest, PropertiesRequestsChangeReferencesAndRenameLabels)
{
    Paragraph paragraph(document, "\\QTSN{label}{old} \\QTSN{ref}{x}");
    auto* label = dynamic_cast<TexButtonNode*>(paragraph.Root().ChildAt(1));
    auto* reference = dynamic_cast<TexButtonNode*>(paragraph.Root().ChildAt(3));
    ASSERT_TRUE(label && reference);
    const size_t before = document.reports.size();
    EngineRequest rename(kInsertStructure, nullptr);
    rename.SetPair(0, IdPair(12, 1));
    rename.SetInteger(1, 3);
    rename.SetTextString(2, TextString("new"));
    EXPECT_EQ(label->ApplyRequestAt(rename, 2, nullptr, 1, &paragraph.context, nullptr, nullptr, 0, nullptr, nullptr), 1);
    ASSERT_GT(document.reports.size(), before);
    EXPECT_EQ(document.reports.back().code, objtext::kNameChanged);

    EngineRequest toPageref(kInsertStructure, nullptr);
    toPageref.SetPair(0, IdPair(12, 1));
    toPageref.SetInteger(1, 4);
    toPageref.SetTextString(2, TextString("x"));
    reference->ApplyRequestAt(toPageref, 2, nullptr, 1, &paragraph.context, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(paragraph.Written(), "\\QTSN{label}{new} \\QTSN{pageref}{x}");
}

// The TeX dialog's show-label box (argument 1) decides the object's form
// when it is changed as when it is made: a plain TeX object edited with the
// box left unticked stays plain TeX.
TEST_F(ObjectEditingTest, TheShowLabelBoxOfAChangeDecidesBetweenPlainTeXAndAButton)
{
    struct Case {
        const char* text;
        std::int32_t showLabel;
        const char* changed;
    };
    const Case cases[] = {
        {"\\QTO{TeX field}{a}", 0, "\\QTO{TeX field}{b}"},
        {"\\QTO{TeX field}{a}", 1, "\\TeXButton{TeX field}{b}"},
        {"\\TeXButton{TeX field}{a}", 0, "\\QTO{TeX field}{b}"},
        {"\\TeXButton{TeX field}{a}", 1, "\\TeXButton{TeX field}{b}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Paragraph paragraph(document, c.text);
        auto* object = dynamic_cast<TexButtonNode*>(paragraph.Root().ChildAt(1));
        ASSERT_NE(object, nullptr);
        EngineRequest change(kInsertStructure, nullptr);
        change.SetPair(0, IdPair(12, 1));
        change.SetInteger(1, c.showLabel);
        change.SetTextString(2, TextString("TeX field"));
        change.SetTextString(3, TextString("b"));
        EXPECT_EQ(object->ApplyRequestAt(change, 2, nullptr, 1, &paragraph.context, nullptr, nullptr, 0, nullptr, nullptr), 1);
        EXPECT_EQ(paragraph.Written(), c.changed);
    }
}

TEST_F(ObjectEditingTest, LabelStructuresReadWriteAndDissolve)
{
    auto list = paragraph_test::ReadList(kKindList, "\\Qlt{a}{bc}\\Qlb{}{x}");
    ASSERT_EQ(list->ChildCount(), 2);
    auto* above = dynamic_cast<LabelNode*>(list->ChildAt(1));
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->LabelKind(), kKindLblOver);
    EXPECT_EQ(paragraph_test::NativeText(*list), "\\Qlt{a}{bc}\\Qlb{}{x}");

    // Changing from above to below changes only the kind.
    EngineRequest below(kInsertStructure, nullptr);
    below.SetPair(0, IdPair(11, 1));
    below.SetInteger(1, 1);
    EXPECT_EQ(above->ApplyRequestAt(below, 2, nullptr, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(paragraph_test::NativeText(*list), "\\Qlb{a}{bc}\\Qlb{}{x}");

    // Deleting inside a part edits the part; deleting the structure from
    // behind takes it whole into the removal list.
    auto* inner = new AttrChain(list.get(), 1);
    inner->SetNext(new AttrChain(above, 1))->SetNext(new AttrChain(above->ChildAt(1), 1));
    std::unique_ptr<AttrChain> position(inner);
    inner->Next()->Next()->SetNext(new AttrChain(above->Base()->ChildAt(1), 1));
    EngineRequest erase(kDeleteBackward, nullptr);
    Element* removed = new ListNode(kKindUndoList, 1);
    std::uint32_t flags = 0;
    bool modified = false;
    list->ApplyRequestAt(erase, 3, position.get(), 1, nullptr, nullptr, &modified, 0, ListNode::SlotForList(&removed), &flags);
    EXPECT_EQ(paragraph_test::NativeText(*list), "\\Qlb{a}{c}\\Qlb{}{x}");
    delete removed;
    removed = new ListNode(kKindUndoList, 1);
    AttrChain behind(list.get(), 1);
    list->ApplyRequestAt(erase, 3, &behind, 1, nullptr, nullptr, &modified, 0, ListNode::SlotForList(&removed), &flags);
    EXPECT_EQ(paragraph_test::NativeText(*list), "\\Qlb{}{x}");
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(paragraph_test::NativeText(*removed), "\\Qlb{a}{c}");
    delete removed;
}

TEST_F(ObjectEditingTest, LabelStructuresAreLaidOutWithTheLabelCentred)
{
    auto list = paragraph_test::ReadList(kKindList, "\\Qlt{a}{bcd}");
    Element* node = list->ChildAt(1);
    ExtentRecord placed;
    node->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent.width, 30);
    EXPECT_GT(placed.extent.height, device.facade.ascent + device.facade.ascent);
    device.facade.calls.clear();
    DrawPoint origin{0, 50};
    std::int32_t skip = 0, room = 1000;
    node->Draw(&device.state, origin, nullptr, skip, room);
    ASSERT_EQ(device.facade.DrawnTexts(), (std::vector<std::u16string>{u"a", u"bcd"}));
    EXPECT_EQ(device.facade.calls[0].point.x, 10);  // centred over the base
    EXPECT_LT(device.facade.calls[0].point.y, 50);  // above the baseline
    EXPECT_EQ(device.facade.calls[1].point.x, 0);
    EXPECT_EQ(origin.x, 30);
}

// The caret moves between a label's parts: up and down at the same
// horizontal place (towards the label only from the base, and back), and
// to the other part's end with the part switches.
TEST_F(ObjectEditingTest, TheCaretMovesBetweenALabelsParts)
{
    auto list = paragraph_test::ReadList(kKindList, "\\Qlt{a}{bcd}");
    Element* node = list->ChildAt(1);
    ExtentRecord placed;
    node->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    Element* base = node->ChildAt(1);
    ASSERT_EQ(base->ChildCount(), 1);  // the word "bcd"
    auto in = [&](int part, std::initializer_list<int> inner) {
        auto* at = new AttrChain(node, part);
        AttrChain* tail = at;
        Element* holder = node->ChildAt(part);
        for (int index : inner) {
            tail = tail->SetNext(new AttrChain(holder, index));
            holder = holder ? holder->ChildAt(index) : nullptr;
        }
        return std::unique_ptr<AttrChain>(at);
    };
    auto apply = [&](std::int32_t code, AttrChain* position) {
        EngineRequest request(code, nullptr);
        bool modified = false;
        return node->ApplyRequestAt(request, 3, position, 1, nullptr, &device.state, &modified, 0, nullptr, nullptr);
    };
    // Up from the middle of "bcd" (x 15): the label "a" lies from 10 to 20,
    // so the caret lands inside it.
    auto fromBase = in(1, {1, 1});
    EXPECT_EQ(apply(33, fromBase.get()), 1);
    EXPECT_EQ(fromBase->Index(), 2);
    // Down from the label is refused (it is above); down goes back.
    auto again = in(2, {0});
    EXPECT_EQ(apply(33, again.get()), 0);
    EXPECT_EQ(apply(34, again.get()), 1);
    EXPECT_EQ(again->Index(), 1);
    // From the start of the base (x 0, left of the label): the label's start.
    auto left = in(1, {0});
    EXPECT_EQ(apply(33, left.get()), 1);
    EXPECT_EQ(left->Index(), 2);
    ASSERT_NE(left->Next(), nullptr);
    EXPECT_EQ(left->Next()->Index(), 0);
    // The part switch goes to the other part's end.
    auto sw = in(2, {0});
    EXPECT_EQ(apply(44, sw.get()), 1);
    EXPECT_EQ(sw->Index(), 1);
    ASSERT_NE(sw->Next(), nullptr);
    EXPECT_EQ(sw->Next()->Index(), base->ChildCount());
}

}  // namespace
