// Undo records, saved carets and paste lists of a paragraph: the exact text
// forms of clip records and tag states, the undo of each kind of edit back
// to the paragraph's native text byte for byte, the refusal of cut or
// malformed records, carets put back around a replaced range, and paste
// lists checked against the nesting limit and fitted to the typing context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "SavedMarks.h"
#include "TextRun.h"
#include "UndoRecords.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

std::string Text(const TextString& text) { return std::string(text.c_str(), static_cast<size_t>(text.GetLength())); }

// The tree's shape: lists as KIND[...], other nodes as their text; groups
// that write nothing of their own still show.
std::string Shape(Element& node)
{
    if (!node.IsListKind()) return NativeText(node);
    std::string out = node.KindName().c_str();
    out += "[";
    for (int i = 1; i <= node.ChildCount(); ++i) out += Shape(*node.ChildAt(i));
    return out + "]";
}

std::string PositionText(const DocumentContext& context, int caret)
{
    const CaretRecord* record = context.Carets().At(caret);
    return record && record->Position() ? Text(record->Position()->ToText()) : std::string("<none>");
}

class UndoRecordsTest : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& content, const char* tag = "Body",
                                          std::initializer_list<const char*> textTags = {})
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token(tag, textTags, content)));
        return context;
    }
    std::string TagName(const TagRef* tag) const { return tag ? document.named.Name(*tag) : "<none>"; }

    // An edit and what its undo must give back.
    using EditRun = std::function<std::pair<int, int>(DocumentContext&, UndoStep&)>;
    struct Edit {
        const char* name;
        const char* text;
        // Runs the edit with the step; answers the carets the executor
        // hands to the undo (the saved selection).
        EditRun run;
        // What the executor undoes itself before replaying the step: the
        // pasted content, between the two carets the edit answered.
        bool removePasted;
        std::int32_t kind;
        const char* caretA;  // the carets after the undo (null: not checked)
        const char* caretB;
    };
    // The request at a new caret; the step's carets are that caret and one
    // at the root's start.
    EditRun AtCaret(std::int32_t code, int index, int inner)
    {
        return [=, this](DocumentContext& c, UndoStep& step) {
            const int caret = AddCaret(c, index, inner);
            EngineRequest request(code, nullptr);
            std::int32_t redraw = 0;
            EXPECT_TRUE(c.ApplyRequestAtCaret(caret, request, redraw, &device.state, &step));
            return std::make_pair(caret, AddCaret(c, 0));
        };
    }
    // The request over the range between two new carets, with the
    // arguments `args` sets.
    EditRun OverRange(std::int32_t code, int from, int fromInner, int to, int toInner, std::function<void(EngineRequest&)> args)
    {
        return [=, this](DocumentContext& c, UndoStep& step) {
            const int a = AddCaret(c, from, fromInner);
            const int b = AddCaret(c, to, toInner);
            EngineRequest request(code, nullptr);
            if (args) args(request);
            std::int32_t redraw = 0;
            EXPECT_TRUE(c.ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
            return std::make_pair(a, b);
        };
    }
    // Pastes the text at the caret as the executor does: the paste carries
    // a copy of the caret's position, which it leaves at the start of the
    // pasted content, and that copy becomes the new caret `start`.
    bool PasteCarryingStart(DocumentContext& c, int caret, const char* text, int& start)
    {
        std::unique_ptr<AttrChain> kept(c.Carets().At(caret)->Position()->Clone());
        ByteBuffer pasted(text);
        EngineRequest paste(18, nullptr);
        paste.SetPointer(0, &pasted);
        paste.SetPointer(6, kept.get());
        std::int32_t redraw = 0;
        const bool applied = c.ApplyRequestAtCaret(caret, paste, redraw, &device.state, nullptr);
        start = c.Carets().Add(0);
        c.Carets().At(start)->SetPosition(kept.release());
        return applied;
    }
    // Takes out what lies between the carets, as the executor does with
    // pasted content before it replays the step.
    void RemoveBetween(DocumentContext& c, int start, int end)
    {
        EngineRequest remove(6, nullptr);
        std::int32_t redraw = 0;
        EXPECT_TRUE(c.ApplyRequestToRange(start, end, remove, redraw, &device.state, nullptr));
    }

    SpaceMaker spaces;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

// ---- Text forms ------------------------------------------------------------------------------

TEST_F(UndoRecordsTest, ClipRecordsWriteTheirExactTextAndReadItBack)
{
    auto context = Load("xy zw");
    ListNode* root = context->Root();
    auto makeList = [&](int child) {
        auto list = std::make_unique<ListNode>(kKindUndoList, 1);
        if (child > 0) list->InsertChild(root->ChildAt(child)->Clone(context.get()).release(), 1, context.get());
        return list.release();
    };
    TagRef heading = document.named.Tag(FakeTagStore::kHeading);
    struct Case {
        const char* name;
        std::function<void(ClipRecord&)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {"a deletion", [&](ClipRecord& r) { r.Set(2, makeList(1), new AttrChain(root, 1), nullptr); }, "LST:0x0002xy0x0006PARA:1000000"},
        {"a replacement with both ends", [&](ClipRecord& r) { r.Set(3, makeList(3), new AttrChain(root, 0), new AttrChain(root, 2)); },
         "LST:0x0002zw0x0006PARA:00x0006PARA:2"},
        {"a position inside a word",
         [&](ClipRecord& r) {
             auto* start = new AttrChain(root, 1);
             start->SetNext(new AttrChain(root->ChildAt(1), 1));
             r.Set(1, makeList(0), start, nullptr);
         },
         "LST:0x0002{}0x000dPARA:1,WORD:1000000"},
        {"a paragraph tag",
         [&](ClipRecord& r) {
             r.kind = ClipRecord::kParagraphTag;
             r.tag = new TagRef(heading);
         },
         "TAG:0x0007Heading000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipRecord record;
        c.fill(record);
        const TextString text = record.WriteText();
        EXPECT_EQ(Text(text), c.expected);

        ClipRecord read;
        ASSERT_TRUE(read.ReadText(text, context.get(), nullptr, root));
        EXPECT_EQ(read.kind, 0);
        EXPECT_EQ(Text(read.start ? read.start->ToText() : TextString()), Text(record.start ? record.start->ToText() : TextString()));
        EXPECT_EQ(read.end != nullptr, record.end != nullptr);
        if (record.list) {
            ASSERT_NE(read.list, nullptr);
            EXPECT_EQ(read.list->Kind(), kKindList);
            EXPECT_EQ(NativeText(*read.list), NativeText(*record.list));
        } else {
            ASSERT_NE(read.tag, nullptr);
            EXPECT_EQ(TagName(read.tag), "Heading");
        }
    }
}

TEST_F(UndoRecordsTest, PayloadsTooLongForTheLengthFieldWriteNothing)
{
    auto context = Load("ab");
    std::string longWord(70000, 'q');
    ClipRecord record;
    auto list = std::make_unique<ListNode>(kKindUndoList, 1);
    TextRun reader(longWord.c_str(), static_cast<int>(longWord.size()), nullptr);
    list->ReadContent(context.get(), 1, &reader);
    record.Set(2, list.release(), new AttrChain(context->Root(), 0), nullptr);
    EXPECT_TRUE(record.WriteText().IsEmpty());
}

TEST_F(UndoRecordsTest, TheTagStateNamesTheParagraphTagAndTheTextTags)
{
    MakerScope leadins(NodeClass::Leadin, &MakeParagraphLeadin);
    EXPECT_EQ(Text(Load("ab")->TagStateText()), "0x0004Body");
    EXPECT_EQ(Text(Load("ab", "Quote", {"Item", "Note"})->TagStateText()), "0x0005Quote0x00020x0004Item0x0004Note");

    // Only a step that asks for it receives the tag state.
    auto context = Load("ab", "Quote", {"Item"});
    UndoStep quiet;
    context->RecordTagState(&quiet);
    EXPECT_TRUE(quiet.tagStateText.IsEmpty());
    UndoStep asking;
    asking.recordTags = 1;
    context->RecordTagState(&asking);
    EXPECT_EQ(Text(asking.tagStateText), "0x0005Quote0x00010x0004Item");
}

// ---- Replaying -------------------------------------------------------------------------------

// Each edit, then its undo step, gives the paragraph's native text back
// byte for byte; the carets of the step end around the restored content.
TEST_F(UndoRecordsTest, EveryEditIsUndoneExactly)
{
    ByteBuffer pasted("uv wx");
    const Edit edits[] = {
        {"typing over a selection", "ab cd ef", OverRange(11, 2, -1, 3, -1, [](EngineRequest& r) { r.SetPair(0, IdPair('x', 0)); }), false,
         9, "PARA:2", "PARA:3"},
        {"delete forward over the blank", "ab cd", AtCaret(6, 1, -1), false, 1, "PARA:1", "PARA:2"},
        {"a deleted range of whole items", "ab cd ef", OverRange(8, 2, -1, 4, -1, nullptr), false, 2, "PARA:2", "PARA:4"},
        {"a paragraph tag change", "ab",
         [this](DocumentContext& c, UndoStep& step) {
             const int caret = AddCaret(c, 1);
             EngineRequest request(29, nullptr);
             request.SetString(0, "Heading", 7);
             std::int32_t redraw = 0;
             EXPECT_TRUE(c.ApplyRequestAtCaret(caret, request, redraw, &device.state, &step));
             EXPECT_EQ(TagName(c.ParagraphTag()), "Heading");
             return std::make_pair(caret, caret);
         },
         false, 5, nullptr, nullptr},
        {"a paste over a selection", "ab cd ef",
         [&, this](DocumentContext& c, UndoStep& step) {
             const int a = AddCaret(c, 2);
             const int b = AddCaret(c, 3);
             EngineRequest remove(6, nullptr);
             remove.SetInteger(0, 18);
             std::int32_t redraw = 0;
             EXPECT_TRUE(c.ApplyRequestToRange(a, b, remove, redraw, &device.state, &step));
             const int start = c.CopyCaret(a);
             EngineRequest paste(18, nullptr);
             paste.SetPointer(0, &pasted);
             paste.SetInteger(6, start);
             EXPECT_TRUE(c.ApplyRequestAtCaret(a, paste, redraw, &device.state, nullptr));
             // The pasted "uv wx" lies between items 2 and 5.
             c.Carets().At(start)->SetPosition(new AttrChain(c.Root(), 2));
             c.Carets().At(a)->SetPosition(new AttrChain(c.Root(), 5));
             return std::make_pair(start, a);
         },
         true, 6, nullptr, nullptr},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        auto context = Load(edit.text);
        const std::string original = Content(*context);
        UndoStep step;
        step.kind = edit.kind;
        auto [a, b] = edit.run(*context, step);
        ASSERT_FALSE(step.clipText.IsEmpty());
        if (edit.kind != 5) { ASSERT_NE(Content(*context), original); }
        if (edit.removePasted) RemoveBetween(*context, a, b);

        std::int32_t redraw = -1;
        EXPECT_TRUE(context->ApplyUndoStep(a, b, edit.kind, &step, &device.state, redraw));
        EXPECT_EQ(Content(*context), original) << Text(step.clipText);
        EXPECT_EQ(TagName(context->ParagraphTag()), "Body");
        EXPECT_EQ(redraw, edit.kind == 5 ? 32 : 1);
        if (edit.caretA) { EXPECT_EQ(PositionText(*context, a), edit.caretA); }
        if (edit.caretB) { EXPECT_EQ(PositionText(*context, b), edit.caretB); }
        EXPECT_EQ(context->Carets().At(a)->flags, 0);
    }
}

// Edits inside words: each edit, then its undo step, gives the paragraph's
// native text back byte for byte, and the carets of the step end around
// the restored content, also where the removed piece was the inside of a
// word or where the words on both sides of it joined into one.
TEST_F(UndoRecordsTest, EditsInsideWordsAreUndoneExactly)
{
    MakerScope runs(NodeClass::Math, &MakeStandInRun);
    // The executor's paste over a selection: the selection is deleted into
    // the step, the text pasted at the first caret, and the paste reports
    // where its content begins through the position it carries.
    auto pasteOver = [this](int from, int fromInner, int to, int toInner, const char* text) {
        return [=, this](DocumentContext& c, UndoStep& step) {
            const int a = AddCaret(c, from, fromInner);
            const int b = AddCaret(c, to, toInner);
            EngineRequest remove(6, nullptr);
            remove.SetInteger(0, 18);
            std::int32_t redraw = 0;
            EXPECT_TRUE(c.ApplyRequestToRange(a, b, remove, redraw, &device.state, &step));
            int start = 0;
            EXPECT_TRUE(PasteCarryingStart(c, a, text, start));
            return std::make_pair(start, a);
        };
    };
    auto typing = [](EngineRequest& r) { r.SetPair(0, IdPair('x', 0)); };
    auto intoMath = [](EngineRequest& r) { r.SetInteger(0, 2); };
    const Edit edits[] = {
        {"backspace inside a word", "abcd", AtCaret(8, 1, 2), false, 2, "PARA:1,WORD:1", "PARA:1,WORD:2"},
        {"delete forward inside a word", "abcd", AtCaret(6, 1, 1), false, 1, "PARA:1,WORD:1", "PARA:1,WORD:2"},
        {"backspace at the end of a word", "ab cd", AtCaret(8, 1, -1), false, 2, "PARA:1,WORD:1", "PARA:1"},
        {"delete forward at the start of a word", "ab cd", AtCaret(6, 2, -1), false, 1, "PARA:2", "PARA:3,WORD:1"},
        {"a deleted range from inside a word to inside another", "abc def ghi", OverRange(6, 1, 1, 5, 2, nullptr), false, 1,
         "PARA:1,WORD:1", "PARA:5,WORD:2"},
        {"a deleted range whose word halves join", "ab cd ef", OverRange(8, 1, 1, 4, -1, nullptr), false, 2, "PARA:1,WORD:1", "PARA:4"},
        {"typing over a selection inside a word", "abcd", OverRange(11, 1, 1, 1, 3, typing), false, 3, "PARA:1,WORD:1", "PARA:1,WORD:3"},
        {"typing over a selection across words", "ab cd", OverRange(11, 1, 1, 3, 1, typing), false, 3, "PARA:1,WORD:1", "PARA:3,WORD:1"},
        {"a range inside a word replaced by a formula", "abcd", OverRange(30, 1, 1, 1, 3, intoMath), false, 3, "PARA:1,WORD:1",
         "PARA:1,WORD:3"},
        {"a paste into a word over a selection", "abc def", pasteOver(1, 1, 3, 2, "uv wx"), true, 2, "PARA:1,WORD:1", "PARA:3,WORD:2"},
        {"a paste that joins both neighbouring words", "abc def", pasteOver(1, 2, 3, 1, "z"), true, 2, "PARA:1,WORD:2", "PARA:3,WORD:1"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        auto context = Load(edit.text);
        const std::string original = Content(*context);
        const std::string shape = Shape(*context->Root());
        UndoStep step;
        step.kind = edit.kind;
        auto [a, b] = edit.run(*context, step);
        ASSERT_FALSE(step.clipText.IsEmpty());
        ASSERT_NE(Shape(*context->Root()), shape);
        if (edit.removePasted) RemoveBetween(*context, a, b);

        std::int32_t redraw = -1;
        EXPECT_TRUE(context->ApplyUndoStep(a, b, edit.kind, &step, &device.state, redraw));
        EXPECT_EQ(Content(*context), original) << Text(step.clipText);
        EXPECT_EQ(Shape(*context->Root()), shape);
        EXPECT_EQ(redraw, 1);
        EXPECT_EQ(PositionText(*context, a), edit.caretA) << Text(step.clipText);
        EXPECT_EQ(PositionText(*context, b), edit.caretB) << Text(step.clipText);
        EXPECT_EQ(context->Carets().At(a)->flags, 0);
    }
}

// A paste whose ends join the words around the caret leaves the caret
// behind the pasted content and the carried position at its start, not
// behind the joined word; taking out what lies between them gives the
// paragraph back.
TEST_F(UndoRecordsTest, APasteIntoAWordEndsAroundThePastedContent)
{
    struct Case {
        const char* text;
        int index;
        int inner;
        const char* pasted;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"abcd", 1, 2, "xy", "PARA:1,WORD:2", "PARA:1,WORD:4"}, {"abcd", 1, 2, "x y", "PARA:1,WORD:2", "PARA:3,WORD:1"},
        {"ab cd", 1, -1, "x y", "PARA:1,WORD:2", "PARA:3"},     {"ab cd", 2, -1, "x y", "PARA:2", "PARA:5,WORD:1"},
        {"ab cd", 0, -1, "x y", "PARA:0", "PARA:3,WORD:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " + " << c.pasted << " at " << c.index << "," << c.inner);
        auto context = Load(c.text);
        const std::string original = Content(*context);
        const int end = AddCaret(*context, c.index, c.inner);
        int start = 0;
        ASSERT_TRUE(PasteCarryingStart(*context, end, c.pasted, start));
        EXPECT_EQ(PositionText(*context, start), c.start);
        EXPECT_EQ(PositionText(*context, end), c.end);

        EngineRequest remove(6, nullptr);
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyRequestToRange(start, end, remove, redraw, &device.state, nullptr));
        EXPECT_EQ(Content(*context), original);
    }
}

// Typing records no step: the executor takes a typed item back with a
// backspace at the caret the typing left, which must stand right behind
// the typed item, also when a blank split the word it went into.
TEST_F(UndoRecordsTest, TypingIsTakenBackByABackspaceAtTheCaretItLeft)
{
    struct Case {
        const char* text;
        int index;
        int inner;
        IdPair typed;
        const char* caret;
    };
    const Case cases[] = {
        {"abcd", 1, 2, IdPair('x', 0), "PARA:1,WORD:3"},
        {"abcd", 1, 2, IdPair(10, 1), "PARA:2"},  // a blank splits the word
        {"ab cd", 0, -1, IdPair(10, 1), "PARA:1"},  // a blank in front of everything
        {"ab cd ef", 3, 1, IdPair(10, 1), "PARA:4"},  // a blank inside a later word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.index << "," << c.inner);
        auto context = Load(c.text);
        const std::string original = Content(*context);
        const int caret = AddCaret(*context, c.index, c.inner);
        EngineRequest type(11, nullptr);
        type.SetPair(0, c.typed);
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyRequestAtCaret(caret, type, redraw, &device.state, nullptr));
        ASSERT_NE(Content(*context), original);
        EXPECT_EQ(PositionText(*context, caret), c.caret);

        EngineRequest backspace(8, nullptr);
        ASSERT_TRUE(context->ApplyRequestAtCaret(caret, backspace, redraw, &device.state, nullptr));
        EXPECT_EQ(Content(*context), original);
    }
}

TEST_F(UndoRecordsTest, TheTagStateComesBackWithTheContent)
{
    MakerScope leadins(NodeClass::Leadin, &MakeParagraphLeadin);
    // The step of a deletion made while the paragraph was a tagged quote.
    auto before = Load("abcd", "Quote", {"Item", "Note"});
    UndoStep step;
    step.recordTags = 1;
    before->RecordTagState(&step);

    auto context = Load("acd");
    const std::string deleted = Content(*Load("abcd"));
    ClipRecord record;
    auto list = std::make_unique<ListNode>(kKindUndoList, 1);
    TextRun reader("b", 1, nullptr);
    list->ReadContent(context.get(), 1, &reader);
    auto* start = new AttrChain(context->Root(), 1);
    start->SetNext(new AttrChain(context->Root()->ChildAt(1), 1));
    record.Set(2, list.release(), start, nullptr);
    step.clipText = record.WriteText();

    const int a = AddCaret(*context, 1, 1);
    const int b = AddCaret(*context, 1, 1);
    std::int32_t redraw = 0;
    EXPECT_TRUE(context->ApplyUndoStep(a, b, 2, &step, &device.state, redraw));
    EXPECT_EQ(redraw, 32);
    EXPECT_EQ(Content(*context), deleted);
    EXPECT_EQ(TagName(context->ParagraphTag()), "Quote");
    ASSERT_EQ(context->GetTagCount(), 2);
    EXPECT_EQ(TagName(context->GetTagAt(0)), "Item");
    EXPECT_EQ(TagName(context->GetTagAt(1)), "Note");
    ASSERT_TRUE(context->HasLeadin());
    // The lead-in went in front: the restored word is the second child.
    EXPECT_EQ(context->Root()->ChildAt(2)->Kind(), kKindWord);

    // A step whose list brings its own lead-in keeps it and adds none.
    auto bare = Load("cd");
    UndoStep withLeadin;
    withLeadin.tagStateText = step.tagStateText;
    ClipRecord leadinRecord;
    auto leadinList = std::make_unique<ListNode>(kKindUndoList, 1);
    leadinList->InsertChild(new LeadinNode(1), 1, bare.get());
    leadinRecord.Set(2, leadinList.release(), new AttrChain(bare->Root(), 0), nullptr);
    withLeadin.clipText = leadinRecord.WriteText();
    // The lead-in writes nothing, so its list reads back empty: the
    // pending lead-in goes in.
    const int c = AddCaret(*bare, 0);
    EXPECT_TRUE(bare->ApplyUndoStep(c, c, 2, &withLeadin, &device.state, redraw));
    int leadinCount = 0;
    for (int i = 1; i <= bare->Root()->ChildCount(); ++i) leadinCount += bare->Root()->ChildAt(i)->Kind() == kKindLeadin;
    EXPECT_EQ(leadinCount, 1);
}

// Cut, malformed and unresolvable records restore nothing and leave the
// paragraph, its tags and its carets as they were.
TEST_F(UndoRecordsTest, BadRecordsAreRefusedAndChangeNothing)
{
    MakerScope groups(NodeClass::Group, &MakeStandInGroup);
    struct Case {
        const char* name;
        const char* clip;
        const char* tagState;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"another prefix", "DEL:000000000000000000", ""},
        {"a prefix alone", "LST:", ""},
        {"a cut length", "LST:0x00", ""},
        {"a length that is no number", "LST:0xzz02ab000000000000", ""},
        {"a length in another form", "LST:2     ab000000000000", ""},
        {"a payload cut short", "LST:0x0005ab", ""},
        {"no start field", "LST:0x0002ab", ""},
        {"a start cut short", "LST:0x0002ab0x0006PARA:", ""},
        {"a start that is no position", "LST:0x0002ab0x0006PARA-1000000", ""},
        {"a start past the paragraph", "LST:0x0002ab0x0006PARA:9000000", ""},
        {"a start inside a missing child", "LST:0x0002ab0x000dPARA:7,WORD:1000000", ""},
        {"an end cut short", "LST:0x0002ab0x0006PARA:10x00", ""},
        {"an end past the paragraph", "LST:0x0002ab0x0006PARA:10x0007PARA:99", ""},
        {"an unreadable list", "LST:0x0004ab {0x0006PARA:1000000", ""},
        {"an unknown tag", "TAG:0x0004Nope000000000000", ""},
        {"a tag state that names an unknown tag", "LST:0x0002ab0x0006PARA:1000000", "0x0004Nope"},
        {"a tag state cut short", "LST:0x0002ab0x0006PARA:1000000", "0x0009Body"},
        {"a tag state with too many text tags", "LST:0x0002ab0x0006PARA:1000000", "0x0004Body0x0009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Load("xy zw", "Quote");
        const std::string original = Content(*context);
        const int a = AddCaret(*context, 1, 1);
        const int b = AddCaret(*context, 3);
        UndoStep step;
        step.clipText = c.clip;
        step.tagStateText = c.tagState;
        std::int32_t redraw = -1;
        EXPECT_FALSE(context->ApplyUndoStep(a, b, 5, &step, &device.state, redraw));
        EXPECT_EQ(redraw, 0);
        EXPECT_EQ(Content(*context), original);
        EXPECT_EQ(TagName(context->ParagraphTag()), "Quote");
        EXPECT_EQ(PositionText(*context, a), "PARA:1,WORD:1");
        EXPECT_EQ(PositionText(*context, b), "PARA:3");
    }
    // A missing step or caret handles that name nothing are harmless.
    auto context = Load("xy");
    std::int32_t redraw = -1;
    EXPECT_FALSE(context->ApplyUndoStep(0, 0, 0, nullptr, &device.state, redraw));
    UndoStep step;
    step.clipText = "LST:0x0002ab0x0006PARA:1000000";
    EXPECT_TRUE(context->ApplyUndoStep(7, 0, 2, &step, nullptr, redraw));
    EXPECT_EQ(Content(*context), "xyab");
}

// ---- Saved carets ------------------------------------------------------------------------------

TEST_F(UndoRecordsTest, SavedCaretsGoBackToTheStartTheEndOrTheSameDistanceFromTheEnd)
{
    // Ten items; the range 2..4 is replaced by one item, and two items are
    // added in front of the rest, so the root ends three items longer...
    // minus two: 10 - 2 + 1 + 2 = 11.
    auto context = Load("a b c d e");
    ListNode* root = context->Root();
    ASSERT_EQ(root->ChildCount(), 10);
    struct Mark {
        const char* name;
        int index;
        const char* expected;
    };
    const Mark marks[] = {
        {"before the range stays", 1, "PARA:1"},
        {"at the start stays at the start", 2, "PARA:2"},
        {"inside goes to the end", 3, "PARA:3"},
        {"at the end stays at the end", 4, "PARA:3"},
        {"three before the container's end keeps that distance", 7, "PARA:8"},
        {"at the container's end stays there", 10, "PARA:11"},
    };
    std::vector<int> handles;
    for (const Mark& mark : marks) handles.push_back(AddCaret(*context, mark.index));
    AttrChain start(root, 2);
    AttrChain end(root, 4);
    SavedMarkList list;
    ASSERT_TRUE(SaveMarksInRange(list, &start, &end, context.get()));
    // The caret before the range is not recorded.
    EXPECT_EQ(list.Find(handles[0]), nullptr);
    ASSERT_NE(list.Find(handles[2]), nullptr);
    EXPECT_EQ(list.Find(handles[2])->where, kMarkAfterStart | kMarkBeforeEnd);
    EXPECT_EQ(list.Find(handles[1])->where, kMarkAtStart | kMarkBeforeEnd);

    // The edit: items 3 and 4 go, one comes in their place, two more in
    // front of the rest.
    root->RemoveChild(4, true, false);
    root->RemoveChild(3, true, false);
    for (int i = 0; i < 3; ++i) root->InsertChild(root->ChildAt(1)->Clone(context.get()).release(), 3, context.get());
    ASSERT_EQ(root->ChildCount(), 11);
    end.SetIndex(3);
    EXPECT_TRUE(RestoreMarks(list, root, &start, &end, context.get()));
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(marks[i].name);
        EXPECT_EQ(PositionText(*context, handles[i]), marks[i].expected);
    }

    // Adding a caret twice keeps the first record.
    SavedMark* first = list.Add(&start, handles[2], kMarkAtEnd, context.get());
    EXPECT_EQ(list.Add(&end, handles[2], kMarkAtStart, context.get()), first);
    int count = 0;
    for (SavedMark* mark = list.first; mark; mark = mark->next) ++count;
    EXPECT_EQ(count, 5);

    // A caret that went away makes the restore fail; the others still go back.
    context->DeleteCaret(handles[3]);
    EXPECT_FALSE(RestoreMarks(list, root, &start, &end, context.get()));
}

TEST_F(UndoRecordsTest, ACaretBehindTheRangeInsideAWordKeepsItsPlaceInTheWord)
{
    auto context = Load("ab cd ef");
    ListNode* root = context->Root();
    const int inWord = AddCaret(*context, 5, 1);  // between e and f
    AttrChain start(root, 1);
    AttrChain end(root, 2);
    SavedMarkList list;
    ASSERT_TRUE(SaveMarksInRange(list, &start, &end, context.get()));
    root->InsertChild(root->ChildAt(2)->Clone(context.get()).release(), 2, context.get());
    end.SetIndex(3);
    EXPECT_TRUE(RestoreMarks(list, root, &start, &end, context.get()));
    EXPECT_EQ(PositionText(*context, inWord), "PARA:6,WORD:1");
}

// ---- Paste lists ---------------------------------------------------------------------------------

// A list `levels` deep: each list but the last holds the next one.
std::unique_ptr<ListNode> NestedList(int levels, DocumentContext* context)
{
    auto top = std::make_unique<ListNode>(kKindPasteList, 1);
    ListNode* holder = top.get();
    for (int i = 1; i < levels; ++i) {
        auto* inner = new ListNode(kKindList, 1);
        holder->InsertChild(inner, 1, context);
        holder = inner;
    }
    return top;
}

// A position `depth` levels deep on a chain of lists.
std::unique_ptr<AttrChain> DeepPosition(int depth, Element* node)
{
    auto top = std::make_unique<AttrChain>(node, 0);
    AttrChain* level = top.get();
    for (int i = 1; i < depth; ++i) level = level->SetNext(new AttrChain(node, 0));
    return top;
}

TEST_F(UndoRecordsTest, TheNestingLimitCountsPastedDepthBeyondThree)
{
    auto context = Load("ab");
    auto list = NestedList(5, context.get());
    ASSERT_EQ(list->RangeDepth(nullptr, nullptr), 5);
    struct Case {
        int listLevels;
        int depth;
        bool allowed;
    };
    const Case cases[] = {{5, 40, false}, {5, 39, true}, {3, 41, true}, {3, 42, false}, {1, 41, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listLevels << " at " << c.depth);
        auto nested = NestedList(c.listLevels, context.get());
        EXPECT_EQ(DocumentContext::PasteDepthAllowed(*nested, *DeepPosition(c.depth, context->Root())), c.allowed);
    }
}

TEST_F(UndoRecordsTest, APasteTooDeepIsRefusedWithItsAlert)
{
    auto context = Load("ab");
    // A caret 40 levels deep: 39 nested lists under the paragraph.
    ListNode* holder = context->Root();
    auto* position = new AttrChain(holder, 1);
    AttrChain* level = position;
    for (int i = 0; i < 39; ++i) {
        auto* inner = new ListNode(kKindList, 1);
        holder->InsertChild(inner, 1, context.get());
        holder = inner;
        level = level->SetNext(new AttrChain(inner, i + 1 < 39 ? 1 : 0));
    }
    ASSERT_EQ(position->Depth(), 40);
    const int caret = context->Carets().Add(0);
    context->Carets().At(caret)->SetPosition(position);

    auto given = NestedList(5, context.get());
    EngineRequest request(20, nullptr);
    request.SetPointer(3, given.get());
    request.SetInteger(4, 1);  // the given node stays the caller's
    EXPECT_EQ(context->BuildPasteList(caret, request, &device.state), nullptr);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], std::make_pair(1, 5016u));

    // One level less fits.
    auto shallow = NestedList(4, context.get());
    EngineRequest fits(20, nullptr);
    fits.SetPointer(3, shallow.get());
    fits.SetInteger(4, 1);
    EXPECT_NE(context->BuildPasteList(caret, fits, &device.state), nullptr);
    EXPECT_EQ(fits.Code(), 18);
}

TEST_F(UndoRecordsTest, UnreadablePasteTextShowsItsAlertAndBuildsNothing)
{
    MakerScope groups(NodeClass::Group, &MakeStandInGroup);
    auto context = Load("ab");
    const int caret = AddCaret(*context, 1);
    ByteBuffer text("cd {ef");
    EngineRequest request(18, nullptr);
    request.SetPointer(0, &text);
    EXPECT_EQ(context->BuildPasteList(caret, request, &device.state), nullptr);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], std::make_pair(2, 5040u));
    EXPECT_FALSE(text.IsLocked(1));

    // Readable text from the offset on; the characters read are reported.
    ByteBuffer good("xxcd ef");
    EngineRequest paste(18, nullptr);
    paste.SetPointer(0, &good);
    paste.SetInteger(1, 2);
    auto list = context->BuildPasteList(caret, paste, &device.state);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), kKindPasteList);
    EXPECT_EQ(NativeText(*list), "cd ef");
    std::int32_t consumed = 0;
    EXPECT_TRUE(paste.GetInteger(9, consumed));
    EXPECT_EQ(consumed, 5);
}

TEST_F(UndoRecordsTest, APastedNodeIsCopiedAndTheOriginalGoesUnlessKept)
{
    auto context = Load("ab");
    const int caret = AddCaret(*context, 1);
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        auto* given = new ListNode(kKindList, 1);
        given->InsertChild(context->Root()->ChildAt(1)->Clone(context.get()).release(), 1, context.get());
        EngineRequest request(20, nullptr);
        request.SetPointer(3, given);
        request.SetInteger(4, keep);
        auto list = context->BuildPasteList(caret, request, &device.state);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(NativeText(*list), "ab");
        EXPECT_EQ(request.Code(), 18);
        void* left = nullptr;
        EXPECT_EQ(request.GetPointer(3, left), keep != 0);
        if (keep) given->Destroy(1);
    }
}

// Pasted content takes the form of the place it goes to when the request
// asks for fitting (argument 2); the typing flags decide, else the zones
// at the caret.
TEST_F(UndoRecordsTest, PasteListsAreFittedToTheTypingContext)
{
    MakerScope runs(NodeClass::Math, &MakeStandInRun);
    auto context = Load("ab");
    TagRef note = document.named.Tag(FakeTagStore::kNote);
    struct Case {
        const char* name;
        std::uint32_t typingFlags;
        bool pendingTag;
        bool fit;
        std::vector<std::int32_t> wrappers;  // kinds from the outside in
    };
    const Case cases[] = {
        {"no fitting asked", 2, false, false, {}},
        {"into mathematics", 2, false, true, {kKindMath}},
        {"a tagged run", 4, true, true, {kKindTagdRun}},
        {"a tagged run into mathematics", 6, true, true, {kKindMath, kKindTagdRun}},
        {"plain text", 0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int caret = AddCaret(*context, 1);
        ByteBuffer text("cd");
        EngineRequest request(18, nullptr);
        request.SetPointer(0, &text);
        if (c.fit) request.SetInteger(2, 0);
        device.state.SetFlags(c.typingFlags);
        device.state.SetPendingTag(c.pendingTag ? std::make_shared<const TagRef>(note) : nullptr);
        auto list = context->BuildPasteList(caret, request, &device.state);
        ASSERT_NE(list, nullptr);
        Element* node = list.get();
        for (std::int32_t kind : c.wrappers) {
            ASSERT_EQ(node->ChildCount(), 1);
            node = node->ChildAt(1);
            EXPECT_EQ(node->Kind(), kind);
            if (kind == kKindTagdRun) {
                ASSERT_NE(node->GetTag(), nullptr);
                EXPECT_EQ(TagName(node->GetTag()), "Note");
            }
        }
        ASSERT_EQ(node->ChildCount(), 1);
        EXPECT_EQ(node->ChildAt(1)->Kind(), kKindWord);
        if (c.pendingTag && c.fit) { EXPECT_EQ(device.state.PendingTag(), nullptr); }
    }
    device.state.SetFlags(0);
}

// Without typing flags the zone at the caret decides: text pasted into a
// formula becomes mathematics, and outside it stays text.
TEST_F(UndoRecordsTest, WithoutTypingFlagsTheZoneAtTheCaretDecides)
{
    MakerScope runs(NodeClass::Math, &MakeStandInRun);
    auto context = Load("ab");
    ListNode* root = context->Root();
    auto math = MakeListOfKind(kKindMath, 1, context.get(), nullptr);
    math->InsertChild(root->ChildAt(1)->Clone(context.get()).release(), 1, context.get());
    root->InsertChild(math.release(), 1, context.get());
    struct Case {
        const char* name;
        bool inMath;
        std::int32_t firstKind;
    };
    const Case cases[] = {{"inside the formula", true, kKindMath}, {"in the text", false, kKindWord}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* position = new AttrChain(root, c.inMath ? 1 : 2);
        if (c.inMath) position->SetNext(new AttrChain(root->ChildAt(1), 1));
        const int caret = context->Carets().Add(0);
        context->Carets().At(caret)->SetPosition(position);
        ByteBuffer pasted("cd");
        EngineRequest request(18, nullptr);
        request.SetPointer(0, &pasted);
        request.SetInteger(2, 1);
        device.state.SetFlags(0);
        auto list = context->BuildPasteList(caret, request, &device.state);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ChildCount(), 1);
        EXPECT_EQ(list->ChildAt(1)->Kind(), c.firstKind);
    }
}

}  // namespace
