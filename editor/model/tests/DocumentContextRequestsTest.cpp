// Editing requests of a paragraph at a caret and over a selection, checked
// by the paragraph's native text, the redraw value and the undo step they
// leave; the nesting limits and the refusals of bad carets; typing modes;
// tag requests; find and replace over a paragraph with the find state's
// counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DocumentContextFixture.h"
#include "DocumentContextRequests.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ListNodePositions.h"
#include "ParagraphTestSupport.h"
#include "SearchCounters.h"
#include "UndoRecords.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

// The content matcher of find and replace, reduced to what these tests
// need: the pattern's first word is looked for among the root's words
// behind the start.
std::string TextOfWord(Element* word)
{
    // Both bounds of GetRangeText are null, so the whole text of the word comes back, and two
    // words compare equal only when they agree from the first character to the last.
    ByteBuffer buffer;
    TextWriterState state;
    word->GetRangeText(buffer, state, nullptr, nullptr);
    return BufferText(buffer);
}

// Stands in for the real matcher through SetSpanMatcher. The unnamed parameters are ignored, so
// whatever the tests show about paragraph tags is decided by MergeFrom and not here.
bool MatchFirstWord(Element* pattern, std::uint32_t, std::int32_t, DocumentContext*, Element* root, AttrChain* from, AttrChain* to,
                    AttrChain** outStart, AttrChain** outEnd)
{
    // Just the pattern's first child counts. A missing pattern, or one whose first child is not a
    // word, matches nothing; an empty paragraph holds only its end item and falls into that case.
    Element* wanted = pattern ? pattern->ChildAt(1) : nullptr;
    if (!wanted || wanted->Kind() != kKindWord) return false;
    // A position with index i stands behind child i, so the scan begins at i + 1. If the position
    // has a deeper level it lies inside child i, and that child is still tested. With a start of 0
    // the first child tested is 1; with a start of 1 it is 2.
    const int first = from ? from->Index() + (from->Next() ? 0 : 1) : 1;
    // The end is inclusive: a limit at index 3 lets child 3 match but not child 5. Without a limit
    // the scan runs through the last child.
    const int last = to ? to->Index() : root->ChildCount();
    for (int i = first; i <= last; ++i) {
        Element* child = root->ChildAt(i);
        // The match is reported as the two positions that enclose it. A word that is child 5 gives
        // a start of 4 and an end of 5. Both chains are newly allocated and this function keeps no
        // pointer to them.
        if (child && child->Kind() == kKindWord && TextOfWord(child) == TextOfWord(wanted)) {
            *outStart = new AttrChain(root, i - 1);
            *outEnd = new AttrChain(root, i);
            return true;
        }
    }
    // On failure the two out parameters are left as the caller passed them, so they may be read
    // only after a true answer.
    return false;
}

class DocumentContextRequestsTest : public ::testing::Test {
protected:
    // The matcher is set through a free function and is not part of a context, so the previous one
    // is kept here and put back in TearDown. Otherwise later tests would run with this reduced
    // matcher.
    void SetUp() override { previousMatcher_ = SetSpanMatcher(&MatchFirstWord); }
    void TearDown() override { SetSpanMatcher(previousMatcher_); }

    // A failed load is reported by EXPECT_TRUE but the context is returned all the same, so
    // callers can dereference the result. The context keeps using the fixture's document, which
    // outlives contexts that are local to a test.
    std::unique_ptr<DocumentContext> Load(const std::string& content, const char* tag = "Body")
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token(tag, {}, content)));
        return context;
    }
    TagRef Tag(int id) const { return document.named.Tag(id); }

    SpaceMaker spaces;
    NamedDocument document;
    AppAlertRecorder appAlerts;
    // One device serves a whole test. Its typing flags survive from one request or table row to
    // the next, so tests that depend on them set them first.
    FixedMetricsDevice device;
    SpanMatcher previousMatcher_ = nullptr;
};

// ---- At a caret -------------------------------------------------------------------------------

TEST_F(DocumentContextRequestsTest, RequestsAtACaretChangeTheParagraphAndSayWhatToRedraw)
{
    struct Case {
        const char* name;
        const char* text;
        // Index counts the root's children in front of the caret. An inner value of -1 leaves the
        // caret at that level; otherwise it is the offset inside the child, as in "abcd" with
        // index 1 and inner 2, where backspace removes the "b".
        int index;
        int inner;
        std::int32_t code;
        char16_t typed;
        bool answer;
        const char* expected;
        std::int32_t redraw;
    };
    // In "ab cd" the children are the word, the blank, the second word and the end item. Deleting
    // forward from index 1 therefore removes child 2, and the words that now touch become one,
    // "abcd".
    const Case cases[] = {
        {"typing at the end of a word", "ab cd", 1, -1, 11, u'x', true, "abx cd", 1},
        {"typing into an empty paragraph", "", 0, -1, 11, u'q', true, "q", 1},
        {"backspace inside a word", "abcd", 1, 2, 8, 0, true, "acd", 1},
        {"delete forward over the blank joins the words", "ab cd", 1, -1, 6, 0, true, "abcd", 1},
        {"backspace at the start changes nothing", "ab", 0, -1, 8, 0, false, "ab", 0},
        {"delete at the end changes nothing", "ab", 1, -1, 6, 0, false, "ab", 0},
        {"backspace in an empty paragraph", "", 0, -1, 8, 0, false, "", 0},
        {"delete in an empty paragraph", "", 0, -1, 6, 0, false, "", 0},
        {"a request nobody knows", "ab", 1, -1, 77, 0, false, "ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh paragraph per row keeps the edits and the time stamp of one row from reaching
        // the next.
        auto context = Load(c.text);
        const int caret = AddCaret(*context, c.index, c.inner);
        EngineRequest request(c.code, nullptr);
        // Typing takes its character as a pair in argument 0. The other codes in the table go out
        // without arguments.
        if (c.code == 11) request.SetPair(0, IdPair(c.typed, 0));
        // Starting from -1 proves that the call writes the value itself, also where the expected
        // redraw is 0.
        std::int32_t redraw = -1;
        EXPECT_EQ(context->ApplyRequestAtCaret(caret, request, redraw, &device.state, nullptr), c.answer);
        EXPECT_EQ(Content(*context), c.expected);
        EXPECT_EQ(redraw, c.redraw);
        // The time stamp flag goes hand in hand with the redraw value: it is set exactly in the
        // rows where something had to be redrawn.
        EXPECT_EQ(context->TimeStampFlag(), c.redraw != 0);
    }
}

TEST_F(DocumentContextRequestsTest, ADeletionAtACaretLeavesItsUndoText)
{
    // The one-letter word goes whole.
    auto context = Load("ab c");
    // Index 3 is behind the "c": the word "ab" is child 1, the blank child 2 and "c" child 3.
    const int caret = AddCaret(*context, 3);
    EngineRequest request(8, nullptr);
    UndoStep step;
    std::int32_t redraw = 0;
    ASSERT_TRUE(context->ApplyRequestAtCaret(caret, request, redraw, &device.state, &step));
    EXPECT_EQ(Content(*context), "ab ");
    const std::string clip = step.clipText.c_str();
    // The hexadecimal number agrees with the length of the text behind it: 1 for "c" here, just as
    // the tag record elsewhere in these tests has 4 in front of "Body".
    EXPECT_EQ(clip.rfind("LST:0x0001c", 0), 0u) << clip;
    // The 2 agrees with the index in front of the removed child 3, which is where the content
    // would have to go back.
    EXPECT_NE(clip.find("PARA:2"), std::string::npos) << clip;
    EXPECT_EQ(clip.substr(clip.size() - 6), "000000") << clip;

    // Nothing removed, nothing recorded.
    UndoStep none;
    EngineRequest again(8, nullptr);
    // The second backspace needs a caret of its own at the very start, since the first one still
    // has "ab " in front of it and would delete again.
    const int start = AddCaret(*context, 0);
    EXPECT_FALSE(context->ApplyRequestAtCaret(start, again, redraw, &device.state, &none));
    EXPECT_TRUE(none.clipText.IsEmpty());
}

TEST_F(DocumentContextRequestsTest, BadCaretsAreRefusedAndChangeNothing)
{
    auto context = Load("ab cd");
    // Handle of a caret whose position names the right root but index 9, far beyond the four
    // children of "ab cd".
    const int stale = context->Carets().Add(0);
    context->Carets().At(stale)->SetPosition(new AttrChain(context->Root(), 9));
    // The foreign caret is the opposite case: a plausible kind and index, but in a node that is
    // not this context's root. An index check alone would let it pass.
    ListNode elsewhere(kKindPara, 1);
    const int foreign = context->Carets().Add(0);
    context->Carets().At(foreign)->SetPosition(new AttrChain(&elsewhere, 0));
    const int good = AddCaret(*context, 1);
    // Next to the two bad positions stand 0, which these tests pass where no caret is meant, and
    // 77, a handle that was not given out here.
    const int handles[] = {0, 77, stale, foreign};
    for (int handle : handles) {
        SCOPED_TRACE(handle);
        EngineRequest request(8, nullptr);
        std::int32_t redraw = -1;
        EXPECT_FALSE(context->ApplyRequestAtCaret(handle, request, redraw, &device.state, nullptr));
        // The second caret is good on purpose, so the refusal of the range can only come from the
        // first one.
        EXPECT_FALSE(context->ApplyRequestToRange(handle, good, request, redraw, &device.state, nullptr));
        // The value starts at -1, so a refusal does not leave the caller's old redraw value
        // standing. The check follows both calls and covers them as a pair.
        EXPECT_EQ(redraw, 0);
    }
    EXPECT_EQ(Content(*context), "ab cd");
}

// A paragraph whose caret lies `levels` lists deep (its position has
// levels + 1 levels).
int DeepCaret(DocumentContext& context, int levels)
{
    ListNode* holder = context.Root();
    auto* position = new AttrChain(holder, 1);
    AttrChain* level = position;
    for (int i = 0; i < levels; ++i) {
        auto* list = new ListNode(kKindList, 1);
        // Each list becomes child 1 of the one around it, so the path down has index 1 on every
        // level but the last.
        holder->InsertChild(list, 1, &context);
        holder = list;
        // SetNext hands back the level just added, and the loop goes on from there. The innermost
        // list is empty, so its level gets index 0. With two lists the path is root 1, list 1,
        // list 0, which is a depth of 3.
        level = i + 1 < levels ? level->SetNext(new AttrChain(list, 1)) : level->SetNext(new AttrChain(list, 0));
    }
    // The caret is registered after the lists are in place. Were it added earlier, the insertions
    // above could shift or drop a position that is still being built.
    const int handle = context.Carets().Add(0);
    context.Carets().At(handle)->SetPosition(position);
    return handle;
}

TEST_F(DocumentContextRequestsTest, InsertsBeyondTheNestingLimitsAreRefusedWithAnAlert)
{
    struct Case {
        int depth;
        IdPair pair;
        bool refused;
    };
    // A character may stand at depth 40 at most. The structure (2, 1) adds two levels of its own,
    // so 38 + 2 = 40 still fits while 39 + 2 = 41 does not. The pair (14, 1) passes at the same
    // depth 39 where (2, 1) is refused.
    const Case cases[] = {
        {40, IdPair('x', 0), false},  // a character at depth 40 fits
        {41, IdPair('x', 0), true},  // one more level does not
        {38, IdPair(2, 1), false},  // a structure needs two levels
        {39, IdPair(2, 1), true},    {39, IdPair(14, 1), false},  // the second grid is not limited here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        auto context = Load("");
        // DeepCaret yields one level more than the lists it builds, hence the subtraction; the
        // assertion below guards that count, on which the whole table rests.
        const int caret = DeepCaret(*context, c.depth - 1);
        ASSERT_EQ(context->Carets().At(caret)->Position()->Depth(), c.depth);
        // Taken after the lists were nested, so the comparison sees nothing but the effect of the
        // request.
        const std::string before = Content(*context);
        // The recorder belongs to the fixture and collects over all rows. A refused row expects
        // exactly one alert, which an alert left from an earlier row would spoil.
        appAlerts.alerts.clear();
        EngineRequest request(11, nullptr);
        request.SetPair(0, c.pair);
        std::int32_t redraw = 0;
        const bool answer = context->ApplyRequestAtCaret(caret, request, redraw, &device.state, nullptr);
        if (c.refused) {
            EXPECT_FALSE(answer);
            ASSERT_EQ(appAlerts.alerts.size(), 1u);
            EXPECT_EQ(appAlerts.alerts[0], std::make_pair(1, 5016u));
            EXPECT_EQ(Content(*context), before);
        } else {
            // An accepted insertion may raise other alerts; only the nesting alert is ruled out.
            EXPECT_TRUE(std::find(appAlerts.alerts.begin(), appAlerts.alerts.end(), std::make_pair(1, 5016u)) == appAlerts.alerts.end());
        }
        if (c.depth == 40) {
            EXPECT_TRUE(answer);
            EXPECT_NE(Content(*context).find('x'), std::string::npos);
        }
    }
}

TEST_F(DocumentContextRequestsTest, TypingModesSwitchThePendingFlags)
{
    struct Case {
        std::uint32_t before;
        std::int32_t mode;
        std::uint32_t after;
    };
    // Modes 1 and 2 exclude each other: 3 with mode 2 leaves 2. Mode 4 takes the place of 8. Mode
    // 8 is not kept as a flag but takes 4 away, so 5 becomes 1, with the bit for mode 1 untouched.
    const Case cases[] = {
        {0, 2, 2}, {2, 2, 2}, {2, 1, 1}, {1, 2, 2}, {3, 2, 2}, {0, 1, 1}, {8, 4, 4}, {5, 8, 1}, {0, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " mode " << c.mode);
        auto context = Load("ab");
        const int caret = AddCaret(*context, 1);
        device.state.SetFlags(c.before);
        EngineRequest request(30, nullptr);
        request.SetInteger(0, c.mode);
        // Mode 4 needs the name of a tag in argument 1. The name is looked up, and the tag found
        // is left pending in the draw state, as checked below.
        if (c.mode == 4) request.SetTextString(1, "Note");
        std::int32_t redraw = -1;
        EXPECT_TRUE(context->ApplyRequestAtCaret(caret, request, redraw, &device.state, nullptr));
        EXPECT_EQ(device.state.Flags(), c.after);
        // Only the state for the next typing changes, not the paragraph, so the request succeeds
        // with nothing to redraw.
        EXPECT_EQ(redraw, 0);
        if (c.mode == 4) {
            ASSERT_NE(device.state.PendingTag(), nullptr);
            EXPECT_EQ(device.state.PendingTag()->tagId, FakeTagStore::kNote);
        }
    }
    // Without a mode nothing changes.
    auto context = Load("ab");
    const int caret = AddCaret(*context, 1);
    device.state.SetFlags(2);
    // A typing-mode request without its mode fails and also leaves the pending flag 2 alone,
    // unlike a request of another code, which clears it.
    EngineRequest bare(30, nullptr);
    std::int32_t redraw = 0;
    EXPECT_FALSE(context->ApplyRequestAtCaret(caret, bare, redraw, &device.state, nullptr));
    EXPECT_EQ(device.state.Flags(), 2u);
}

TEST_F(DocumentContextRequestsTest, PendingTypingFlagsAreSpentByOtherRequests)
{
    auto context = Load("ab cd");
    const int caret = AddCaret(*context, 1);
    device.state.SetFlags(2);
    // Code 77 is unknown and changes no text, yet it spends the flags. Clearing them therefore
    // does not depend on the request succeeding.
    EngineRequest other(77, nullptr);
    std::int32_t redraw = 0;
    context->ApplyRequestAtCaret(caret, other, redraw, &device.state, nullptr);
    EXPECT_EQ(device.state.Flags(), 0u);

    // A typing-mode request keeps what it set.
    EngineRequest mode(30, nullptr);
    mode.SetInteger(0, 2);
    context->ApplyRequestAtCaret(caret, mode, redraw, &device.state, nullptr);
    EXPECT_EQ(device.state.Flags(), 2u);
}

TEST_F(DocumentContextRequestsTest, TagRequestsChangeTagsRedrawAllAndRecordTheOldTag)
{
    auto context = Load("ab");
    const int caret = AddCaret(*context, 1);
    std::int32_t redraw = 0;

    // Code 22 takes away a text tag. With none present it fails; the paragraph's own tag "Body" is
    // neither counted nor removed.
    EngineRequest removeNone(22, nullptr);
    EXPECT_FALSE(context->ApplyRequestAtCaret(caret, removeNone, redraw, &device.state, nullptr));
    EXPECT_EQ(redraw, 0);

    EngineRequest add(28, nullptr);
    const TagRef note = Tag(FakeTagStore::kNote);
    add.SetBlock40(0, &note);
    EXPECT_TRUE(context->ApplyRequestAtCaret(caret, add, redraw, &device.state, nullptr));
    // Tag changes ask for 32 and not the 1 that text edits give, because a tag affects the look of
    // the whole paragraph.
    EXPECT_EQ(redraw, 32);
    ASSERT_EQ(context->GetTagCount(), 1);
    EXPECT_EQ(context->GetTagAt(0)->tagId, FakeTagStore::kNote);

    // Code 103 is a query: the answer is written into the request itself, the text tag's name in
    // argument 0 and the paragraph tag's in argument 1.
    EngineRequest names(103, nullptr);
    EXPECT_TRUE(context->ApplyRequestAtCaret(caret, names, redraw, &device.state, nullptr));
    TextString first, second;
    ASSERT_TRUE(names.GetTextString(0, first));
    ASSERT_TRUE(names.GetTextString(1, second));
    EXPECT_EQ(std::string(first.c_str()), "Note");
    EXPECT_EQ(std::string(second.c_str()), "Body");

    EngineRequest remove(22, nullptr);
    EXPECT_TRUE(context->ApplyRequestAtCaret(caret, remove, redraw, &device.state, nullptr));
    EXPECT_EQ(redraw, 32);
    EXPECT_EQ(context->GetTagCount(), 0);

    UndoStep step;
    // Code 29 sets the paragraph tag by name, while code 28 above took the text tag as a
    // reference.
    EngineRequest paragraph(29, nullptr);
    paragraph.SetTextString(0, "Quote");
    EXPECT_TRUE(context->ApplyRequestAtCaret(caret, paragraph, redraw, &device.state, &step));
    EXPECT_EQ(redraw, 32);
    EXPECT_EQ(context->ParagraphTag()->tagId, FakeTagStore::kQuote);
    // The record carries the old tag, the one undo has to restore: "Body" with its length 4, and
    // not the new "Quote".
    EXPECT_EQ(std::string(step.clipText.c_str()), "TAG:0x0004Body000000000000");

    // The same tag again is no change.
    UndoStep unchanged;
    EXPECT_FALSE(context->ApplyRequestAtCaret(caret, paragraph, redraw, &device.state, &unchanged));
    EXPECT_TRUE(unchanged.clipText.IsEmpty());
}

TEST_F(DocumentContextRequestsTest, CopyOutGivesTheContentWithoutTheEndItem)
{
    auto context = Load("ab cd");
    const int caret = AddCaret(*context, 1);
    EngineRequest request(42, nullptr);
    std::int32_t redraw = -1;
    // The answer is false because the paragraph did not change. It does not mean failure: the copy
    // is found in argument 3 of the request.
    EXPECT_FALSE(context->ApplyRequestAtCaret(caret, request, redraw, &device.state, nullptr));
    EXPECT_EQ(redraw, 0);
    void* pointer = nullptr;
    ASSERT_TRUE(request.GetPointer(3, pointer));
    auto* copy = static_cast<Element*>(pointer);
    EXPECT_EQ(copy->Kind(), kKindList);
    // The copy has the word, the blank and the second word. The root has a fourth child, the end
    // item, which must stay unique to the paragraph.
    EXPECT_EQ(copy->ChildCount(), 3);
    EXPECT_EQ(Content(*context), "ab cd");

    auto empty = Load("");
    const int at = AddCaret(*empty, 0);
    EngineRequest untouched(42, nullptr);
    // The 7 is a marker. An empty paragraph has nothing to copy and leaves argument 3 as it was,
    // so a caller must not take any value there for a copy.
    untouched.SetInteger(3, 7);
    EXPECT_FALSE(empty->ApplyRequestAtCaret(at, untouched, redraw, &device.state, nullptr));
    std::int32_t value = 0;
    EXPECT_TRUE(untouched.GetInteger(3, value));
    EXPECT_EQ(value, 7);
}

// ---- Over a range ---------------------------------------------------------------------------

TEST_F(DocumentContextRequestsTest, RequestsOverARange)
{
    struct Case {
        const char* name;
        const char* text;
        int from;
        int to;
        std::int32_t code;
        std::int32_t argument;  // integer argument 0 (-1: none)
        bool answer;
        const char* expected;
        std::int32_t redraw;
    };
    // In "ab cd ef" the children are word, blank, word, blank, word and end item. A range from 2
    // to 4 covers children 3 and 4. From 2 to 3 it covers only "cd", and the argument 65535 makes
    // the deletion take child 4 as well. Deleting an empty range succeeds with redraw 0, whereas a
    // caret deletion that finds nothing answers false.
    const Case cases[] = {
        {"delete a word and its blank", "ab cd ef", 2, 4, 6, -1, true, "ab ef", 1},
        {"the carets in either order", "ab cd ef", 4, 2, 8, -1, true, "ab ef", 1},
        {"delete an empty range", "ab cd", 1, 1, 6, -1, true, "ab cd", 0},
        {"delete with the blank after it", "ab cd ef", 2, 3, 6, 65535, true, "ab ef", 1},
        {"wrap without a mode does nothing", "ab cd", 0, 1, 30, -1, false, "ab cd", 0},
        {"wrap an empty range does nothing", "ab cd", 1, 1, 30, 2, false, "ab cd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Load(c.text);
        const int a = AddCaret(*context, c.from);
        const int b = AddCaret(*context, c.to);
        EngineRequest request(c.code, nullptr);
        // The row value -1 means that the argument is absent, which is not the same as an argument
        // of 0.
        if (c.argument >= 0) request.SetInteger(0, c.argument);
        std::int32_t redraw = -1;
        EXPECT_EQ(context->ApplyRequestToRange(a, b, request, redraw, &device.state, nullptr), c.answer);
        EXPECT_EQ(Content(*context), c.expected);
        EXPECT_EQ(redraw, c.redraw);
    }
}

TEST_F(DocumentContextRequestsTest, WrappingASelectionMakesAGroupOfTheMode)
{
    auto context = Load("ab cd");
    const int a = AddCaret(*context, 1);
    // The second caret stands in front of the first, so wrapping, like deleting, has to put the
    // ends in order itself.
    const int b = AddCaret(*context, 0);
    EngineRequest request(30, nullptr);
    request.SetInteger(0, 2);
    std::int32_t redraw = 0;
    UndoStep step;
    ASSERT_TRUE(context->ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
    EXPECT_EQ(redraw, 1);
    Element* group = context->Root()->ChildAt(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Kind(), kKindMath);
    // The word moved into the group and was not copied: the root still has four children, with the
    // group in the place of the word.
    EXPECT_EQ(group->ChildCount(), 1);
    EXPECT_EQ(context->Root()->ChildCount(), 4);  // group, blank, word, end item
    EXPECT_EQ(std::string(step.clipText.c_str()).rfind("LST:", 0), 0u);
}

TEST_F(DocumentContextRequestsTest, TypingOverASelectionReplacesIt)
{
    auto context = Load("ab cd ef");
    const int a = AddCaret(*context, 2);
    const int b = AddCaret(*context, 3);
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair('x', 0));
    std::int32_t redraw = 0;
    UndoStep step;
    // A pending typing flag is set on purpose to show that typing over a selection spends it; it
    // is 0 afterwards.
    device.state.SetFlags(2);
    EXPECT_TRUE(context->ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
    EXPECT_EQ(Content(*context), "ab x ef");
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(device.state.Flags(), 0u);
    const std::string clip = step.clipText.c_str();
    EXPECT_EQ(clip.rfind("LST:", 0), 0u) << clip;
    // The undo text holds the replaced word. Without it the replacement could not be taken back,
    // since "cd" is gone from the paragraph.
    EXPECT_NE(clip.find("cd"), std::string::npos) << clip;

    // Without the pair nothing happens.
    EngineRequest bare(11, nullptr);
    EXPECT_FALSE(context->ApplyRequestToRange(a, b, bare, redraw, &device.state, nullptr));
}

TEST_F(DocumentContextRequestsTest, ADeletedRangeIsRecordedForUndo)
{
    auto context = Load("ab cd ef");
    const int a = AddCaret(*context, 2);
    const int b = AddCaret(*context, 4);
    EngineRequest request(8, nullptr);
    UndoStep step;
    std::int32_t redraw = 0;
    ASSERT_TRUE(context->ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
    const std::string clip = step.clipText.c_str();
    EXPECT_EQ(clip.rfind("LST:", 0), 0u) << clip;
    EXPECT_NE(clip.find("cd"), std::string::npos) << clip;
    // The 2 is the start of the deleted range, the same place the caret deletion records, although
    // the range ended at 4.
    EXPECT_NE(clip.find("PARA:2"), std::string::npos) << clip;
}

// ---- Find and replace -----------------------------------------------------------------------

TEST_F(DocumentContextRequestsTest, FindSelectsEachOccurrenceAndReplaceAllCountsTheReplacements)
{
    auto context = Load("ab cd ab ef");
    auto pattern = Load("ab");
    auto replacement = Load("xyz");
    const int a = AddCaret(*context, 0);
    const int b = AddCaret(*context, 0);
    FindState state;
    // Starts as true so that the first call, which only selects, must set it to false.
    bool changed = true;

    // The tests below tell three answers apart: 0 for nothing found, 1 for an occurrence selected
    // and 2 for a replacement made. The two carets are both input and output: the search starts
    // from them and leaves them around the match.
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(state.found, 1);
    EXPECT_EQ(state.markCount, 1);
    EXPECT_EQ(context->CaretPosition(a)->Index(), 0);
    EXPECT_EQ(context->CaretPosition(b)->Index(), 1);

    state.phase = FindState::kPhaseReplaceAll;
    state.replaceKind = 1;
    // The carets already enclose the first "ab", so this call replaces it and then searches on. In
    // "xyz cd ab ef" the next "ab" is child 5, hence the carets at 4 and 5 below.
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Content(*context), "xyz cd ab ef");
    EXPECT_EQ(state.stepCount, 1);
    // The next occurrence is selected, and replace all goes on.
    EXPECT_EQ(state.phase, FindState::kPhaseReplaceAll);
    EXPECT_EQ(state.found, 1);
    EXPECT_EQ(context->CaretPosition(a)->Index(), 4);
    EXPECT_EQ(context->CaretPosition(b)->Index(), 5);

    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 2);
    EXPECT_EQ(Content(*context), "xyz cd xyz ef");
    EXPECT_EQ(state.stepCount, 2);
    // No occurrence is left, yet the call answered 2 for the replacement it made. A loop over
    // replace all has to watch the found counter and not just the answer.
    EXPECT_EQ(state.found, 0);
    EXPECT_TRUE(context->TimeStampFlag());
}

TEST_F(DocumentContextRequestsTest, FindRespectsTheLimitAndTheTags)
{
    auto context = Load("ab cd ab");
    auto pattern = Load("ab");
    // Index 1 is behind the first "ab", so only the second, child 5, can be found. The limit at 3
    // ends the scan at "cd".
    const int a = AddCaret(*context, 1);
    const int b = AddCaret(*context, 1);
    const int limit = AddCaret(*context, 3);
    FindState state;
    bool changed = false;
    // The second "ab" lies behind the limit.
    EXPECT_EQ(context->MergeFrom(a, b, limit, pattern.get(), nullptr, changed, state, &device.state), 0);
    EXPECT_EQ(state.found, 0);
    EXPECT_EQ(state.markCount, 0);

    // A pattern of another paragraph tag finds nothing here.
    auto heading = Load("ab", "Heading");
    EXPECT_EQ(context->MergeFrom(a, b, 0, heading.get(), nullptr, changed, state, &device.state), 0);
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), nullptr, changed, state, &device.state), 1);
    // The two failed searches did not carry the carets past the second "ab": the search from the
    // same handles still finds it and places the start at 4.
    EXPECT_EQ(context->CaretPosition(a)->Index(), 4);
}

TEST_F(DocumentContextRequestsTest, ReplacingByNothingRemovesTheMatchAndItsBlank)
{
    auto context = Load("ab cd ef");
    auto pattern = Load("cd");
    // The selection is set by hand around child 3, as a preceding find would leave it, because the
    // replace phase works on what the carets enclose.
    const int a = AddCaret(*context, 2);
    const int b = AddCaret(*context, 3);
    FindState state;
    state.phase = FindState::kPhaseReplace;
    // With this kind the match is removed and no replacement paragraph is needed, so null is
    // passed. One blank goes too, or "ab" and "ef" would be left with two between them.
    state.replaceKind = 3;
    bool changed = false;
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), nullptr, changed, state, &device.state), 2);
    EXPECT_EQ(Content(*context), "ab ef");
    // A single replacement falls back to finding, whereas replace all stays in its phase.
    EXPECT_EQ(state.phase, FindState::kPhaseFind);
}

}  // namespace
