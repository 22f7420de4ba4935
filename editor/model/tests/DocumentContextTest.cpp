/*
 * Checks how a paragraph is read from its stored token into a tree of nodes and written back, how
 * it is compared, split and joined, and what becomes of carets and marks while its tree changes.
 * Most tests load a token through the fixture, put carets or marks at child indexes of the root,
 * run one operation and compare text, tags, child counts and positions. A loaded root ends with an
 * end item, so child counts are one higher than the visible content suggests. Node makers are
 * installed per test: without the lead-in's maker, text tags put no extra child in front. The last
 * group of tests calls the position functions directly on a root of ten children that itself stays
 * unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "LivePositions.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "SpaceNode.h"
#include "TextRun.h"
#include "WordNode.h"
#include "WordText.h"
#include "AlertIds.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

// A null node answers false, because dynamic_cast of a null pointer gives null. Callers can thus
// pass the result of ChildAt directly.
bool IsEndItem(const Element* node)
{
    const auto* space = dynamic_cast<const SpaceNode*>(node);
    return space != nullptr && space->Type() == DocumentContext::kEndItemSpaceType;
}

// Installs the lead-in's maker for one test.
class LeadinMaker : public MakerScope {
public:
    // The maker is in force as long as the object lives, so it must be declared before the
    // paragraph is loaded.
    LeadinMaker() : MakerScope(NodeClass::Leadin, &MakeParagraphLeadin) {}
};

// A group as the group class reads it: its body up to the closing brace;
// a body that ends otherwise is malformed.
class TestGroup : public ListNode {
public:
    explicit TestGroup(std::uint16_t style) : ListNode(kKindGroup, style) {}
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override
    {
        // Counted before the body is read, so groups that turn out to be malformed count as well.
        ++reads;
        scanner->Token().consumed = 1;  // the opening brace
        // Groups nest, and an inner one must give the scanner back in the mode the outer one had
        // set. That is why the old value is restored and not simply set to false, on the malformed
        // path too.
        const bool saved = ScannerReadsSequence(*scanner);
        SetScannerReadsSequence(*scanner, true);
        const std::uint16_t code = ListNode::ReadContent(context, style, scanner);
        SetScannerReadsSequence(*scanner, saved);
        // Only the closing brace ends a group properly. Any other reason for the body to stop,
        // such as the end of the text, is turned into the malformed code, which makes the
        // paragraph's reading fail.
        return code == kReadGroupEnd ? code : static_cast<std::uint16_t>(kReadMalformed);
    }
    // Shared by all groups, because the test cannot reach the ones thrown away after a failed
    // reading. GroupMaker sets it back to 0.
    static inline int reads = 0;
};

std::unique_ptr<Element> MakeTestGroup(NodeSeed& seed) { return std::make_unique<TestGroup>(seed.style); }

class GroupMaker : public MakerScope {
public:
    GroupMaker() : MakerScope(NodeClass::Group, &MakeTestGroup) { TestGroup::reads = 0; }
};

class DocumentContextTest : public ::testing::Test {
protected:
    // Gives a paragraph without content. Its root is null until text is loaded or a split fills
    // it, which is the state the splitting tests want for their target.
    std::unique_ptr<DocumentContext> Make()
    {
        return std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
    }
    std::unique_ptr<DocumentContext> Load(const std::string& token)
    {
        auto context = Make();
        EXPECT_TRUE(LoadToken(*context, document.store, token)) << token;
        return context;
    }
    // Adds a mark at the top level of the root and returns its handle. Like a caret, a mark with
    // index i stands behind child i, and index 0 is in front of everything.
    static int Mark(DocumentContext& context, int index)
    {
        const int handle = context.Marks().Add(0);
        context.Marks().At(handle)->position = new AttrChain(context.Root(), index);
        return handle;
    }

    // Destroyed after the contexts that tests create locally, as are the document and the alert
    // recorder, so these contexts can use them up to their own end.
    SpaceMaker spaces;
    FakeDocument document;
    RecordingAlerts alerts;
};

// ---- Loading and writing back --------------------------------------------------------------------

TEST_F(DocumentContextTest, StoredParagraphsWriteBackByteForByte)
{
    // The rows cover what could get lost on the way: text tags and their order, an escaped
    // character, a byte above the ASCII range, an empty text and a token without a paragraph tag.
    const std::string cases[] = {
        Token("Body", {}, "Hello world."),           Token("Body", {"Item"}, "first item"),        Token("Heading", {}, "Chapter"),
        Token("Body", {"Item", "Note"}, "two tags"), Token("Body", {}, "x\\U{f600}y and caf\xe9"), Token("Body", {}, ""),
        Token(nullptr, {}, "no tag at all"),
    };
    for (const std::string& token : cases) {
        auto context = Load(token);
        ASSERT_NE(context->Root(), nullptr);
        // Holds for the empty and the tagless paragraph too; operations on the root can count on
        // the end item being last.
        EXPECT_TRUE(IsEndItem(context->Root()->ChildAt(context->Root()->ChildCount()))) << token;
        EXPECT_EQ(WriteToken(*context, document.store), token);
        EXPECT_EQ(context->ContentLength(), static_cast<std::uint32_t>(Content(*context).size())) << token;
    }
}

TEST_F(DocumentContextTest, AHeadingsShortTitleIsKeptBesideItsTitle)
{
    // The short title a heading's text begins with is not the title's text
    // (the view would print it), yet every writer sees it in front.
    struct Case {
        const char* tag;
        std::string text;
        // The brackets belong to the short title. In the second row the first "]" is inside
        // braces, the next is escaped and the third closes the inner "[b", so only the fourth ends
        // it.
        std::string shortTitle;
        std::string title;  // what the root holds
    } cases[] = {
        {"Heading", "[Short]Long title", "[Short]", "Long title"},
        {"Heading", "[a {]} \\] [b] c]Title", "[a {]} \\] [b] c]", "Title"},
        {"Heading", "[]Title", "[]", "Title"},
        {"Heading", "[unclosed Title", "", "[unclosed Title"},
        {"Heading", "Title [not short]", "", "Title [not short]"},
        {"Body", "[Short]Long title", "", "[Short]Long title"},
    };
    // An unclosed bracket, one that is not at the start, and one in a paragraph that is no heading
    // all stay part of the title.
    for (const Case& c : cases) {
        const std::string token = Token(c.tag, {}, c.text);
        auto context = Load(token);
        EXPECT_EQ(context->ShortTitle(), c.shortTitle) << c.text;
        EXPECT_EQ(NativeText(*context->Root()), c.title) << c.text;
        EXPECT_EQ(WriteToken(*context, document.store), token);
        // The length covers both parts although the root holds only the second: "[Short]Long
        // title" counts 7 + 10 = 17.
        EXPECT_EQ(context->ContentLength(), static_cast<std::uint32_t>(c.text.size())) << c.text;
    }
    // Read again (as undo does), the text is split the same way.
    auto context = Load(Token("Heading", {}, "[S]T"));
    ByteBuffer again("[R]U");
    // Loading into a context that already has content must replace the short title too; a leftover
    // "[S]" would be written in front of the new text.
    context->LoadContent(1, &again, 0, again.GetLength(), nullptr);
    EXPECT_EQ(context->ShortTitle(), "[R]");
    EXPECT_EQ(Content(*context), "[R]U");
}

TEST_F(DocumentContextTest, WritingKeepsWhatPrecedesTheOffset)
{
    auto context = Load(Token("Body", {}, "abc def"));
    // The old content is longer than the new on purpose. The 7 bytes of "HEADER-" stay, "abc def"
    // follows, and the buffer is cut behind it, so no tail of the old content remains.
    ByteBuffer buffer("HEADER-and-old-content-that-goes");
    std::int32_t handled = 0;
    // Starts with a wrong value, so the 7 below must come from the call. It is the length of the
    // content written and leaves out the 7 bytes in front.
    std::uint32_t length = 99;
    EXPECT_EQ(context->WriteContent(handled, buffer, 7, length), 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(buffer.GetData(), buffer.GetLength()), "HEADER-abc def");

    // Without a document and without a root, writing answers 0 but still sets the length to 0.
    DocumentContext empty(DocumentContext::kParagraphContextKind, nullptr, nullptr);
    EXPECT_EQ(empty.WriteContent(handled, buffer, 0, length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(empty.ContentLength(), 0u);
}

TEST_F(DocumentContextTest, EmptyTextGivesTheEndItemOnly)
{
    // The two rounds differ: length 0 comes with no buffer at all, length 5 with a buffer that is
    // empty. Both must end in a usable root and not in a null one.
    for (std::uint32_t length : {0u, 5u}) {
        auto context = Make();
        ByteBuffer none;
        context->LoadContent(1, length ? &none : nullptr, 0, length, nullptr);
        ASSERT_NE(context->Root(), nullptr);
        EXPECT_EQ(context->Root()->ChildCount(), 1);
        EXPECT_TRUE(IsEndItem(context->Root()->ChildAt(1)));
        EXPECT_TRUE(context->IsBlank(false, nullptr));
        EXPECT_EQ(Content(*context), "");
    }
}

TEST_F(DocumentContextTest, LengthsBeyondTheBufferAreCutToIt)
{
    auto context = Make();
    ByteBuffer buffer("0123abc");
    // Of the 7 bytes only 3 follow offset 4, so the length 1000 is cut to 3. An offset beyond the
    // end leaves nothing and gives a blank paragraph.
    context->LoadContent(1, &buffer, 4, 1000, nullptr);
    EXPECT_EQ(Content(*context), "abc");
    context->LoadContent(1, &buffer, 1000, 3, nullptr);
    EXPECT_TRUE(context->IsBlank(false, nullptr));
}

TEST_F(DocumentContextTest, UnreadableTextIsReadAgainInsideAGroup)
{
    GroupMaker groups;
    // A group that never closes cannot be read.
    auto context = Load(Token("Body", {}, "ab {cd"));
    // One alert for the paragraph, although it was read twice.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], std::make_pair(2, static_cast<int>(alertid::kTextUnreadable)));
    // The second reading went through the wrapped text: its opening group
    // was read on top of the two of the first reading.
    EXPECT_EQ(TestGroup::reads, 3);
    ASSERT_NE(context->Root(), nullptr);
    EXPECT_TRUE(IsEndItem(context->Root()->ChildAt(context->Root()->ChildCount())));

    // Neither reading succeeds: the paragraph keeps the text read before
    // the fault instead of coming out empty.
    for (const char* text : {"ab cd {ef", "ab {cd {ef}"}) {
        SCOPED_TRACE(text);
        // The recorder is shared by the whole test, and each text expects exactly one alert of its
        // own.
        alerts.alerts.clear();
        auto kept = Load(Token("Body", {}, text));
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_NE(Content(*kept).find("cd"), std::string::npos) << Content(*kept);
        EXPECT_EQ(Content(*kept).rfind("ab", 0), 0u) << Content(*kept);
    }

    alerts.alerts.clear();
    auto fine = Load(Token("Body", {}, "ab {cd} ef"));
    EXPECT_TRUE(alerts.alerts.empty());
    // The braces are missing because the test group writes nothing around its children; the words
    // show that all of the text was read.
    EXPECT_EQ(Content(*fine), "ab cd ef");
}

TEST_F(DocumentContextTest, TextTagsPutALeadinInFront)
{
    LeadinMaker maker;
    auto tagged = Load(Token("Body", {"Item"}, "one"));
    EXPECT_TRUE(tagged->HasLeadin());
    EXPECT_EQ(tagged->Root()->ChildAt(1)->Kind(), kKindLeadin);
    EXPECT_TRUE(IsEndItem(tagged->Root()->ChildAt(tagged->Root()->ChildCount())));
    EXPECT_FALSE(tagged->IsBlank(false, nullptr));

    auto emptyTagged = Load(Token("Body", {"Item"}, ""));
    // The lead-in and the end item. The plain blank test looks past the lead-in, while the strict
    // one does not.
    EXPECT_EQ(emptyTagged->Root()->ChildCount(), 2);
    EXPECT_TRUE(emptyTagged->IsBlank(false, nullptr));  // a lead-in and the end item
    EXPECT_FALSE(emptyTagged->IsBlank(true, nullptr));  // the root is not empty

    // The maker is installed here as well, so the missing lead-in is due to the missing text tags.
    EXPECT_FALSE(Load(Token("Body", {}, "one"))->HasLeadin());
}

TEST_F(DocumentContextTest, HeadingParagraphsReportTheirLevel)
{
    // The paragraph is destroyed at the end of this statement; what is checked below is the report
    // it left in the document while loading.
    Load(Token("Heading", {}, "Chapter"));
    ASSERT_FALSE(document.reports.empty());
    EXPECT_EQ(document.reports.back().type, 2);
    EXPECT_EQ(document.reports.back().code, 3);
    // Without clearing, the heading's report would still be there and the check for the body
    // paragraph would fail.
    document.reports.clear();
    Load(Token("Body", {}, "text"));
    EXPECT_TRUE(document.reports.empty());
}

TEST_F(DocumentContextTest, ReloadingDropsPositionsIntoTheOldTree)
{
    auto context = Load(Token("Body", {}, "alpha beta"));
    // The caret lies inside "alpha" and the mark behind it. Both paths name nodes of the old tree,
    // which the second load replaces, so keeping them would leave pointers to nodes that are gone.
    const int caret = AddCaret(*context, 1, 2);
    const int mark = Mark(*context, 1);
    ByteBuffer text("gamma");
    context->LoadContent(1, &text, 0, text.GetLength(), nullptr);
    EXPECT_EQ(context->Carets().At(caret)->Position(), nullptr);
    EXPECT_EQ(context->Marks().At(mark)->position, nullptr);
    EXPECT_TRUE(context->IsInUse());  // the records themselves stay
}

// ---- Blank tests and comparison ----------------------------------------------------------------------

TEST_F(DocumentContextTest, StrictBlankWantsTheBodyTagAndNoPendingTag)
{
    EXPECT_TRUE(Load(Token("Body", {}, ""))->IsBlank(true, nullptr));
    // The text is empty, but a tag other than "Body" is already something the strict test counts
    // as content.
    EXPECT_FALSE(Load(Token("Note", {}, ""))->IsBlank(true, nullptr));
    EXPECT_FALSE(Load(Token("Body", {}, "x"))->IsBlank(true, nullptr));

    TextDrawState state(nullptr, nullptr);
    // A tag waiting in the draw state is enough to make an empty body paragraph count as not
    // blank, since the next typing would use it.
    state.SetPendingTag(std::make_shared<const TagRef>(document.store.Tag(FakeTagStore::kNote)));
    EXPECT_FALSE(Load(Token("Body", {}, ""))->IsBlank(true, &state));
}

TEST_F(DocumentContextTest, ParagraphsAreClassifiedForJoining)
{
    LeadinMaker leadins;  // paragraphs with text tags are never empty
    // The answer depends on which of the two paragraphs is blank and on their tags, and is seen
    // from self: swapping the two can change it.
    struct Case {
        const char* name;
        std::string self;
        std::string other;  // empty: missing
        int answer;
    };
    // A missing or strictly blank neighbour is decided first: an empty "Note" before an empty
    // "Body" gives 5, although two blank paragraphs with different tags otherwise give 6. For two
    // filled paragraphs the text tags must agree in number and order: "Item", "Note" against
    // "Note", "Item" gives 0, not 1.
    const Case cases[] = {
        {"blank, other missing", Token("Note", {}, ""), "", 5},
        {"blank, other strictly blank", Token("Note", {}, ""), Token("Body", {}, ""), 5},
        {"blank, other filled, same shape", Token("Note", {}, ""), Token("Body", {}, "x"), 2},
        {"blank, other filled with text tags", Token("Note", {}, ""), Token("Body", {"Item"}, "x"), 0},
        {"blank, other filled heading", Token("Note", {}, ""), Token("Heading", {}, "x"), 0},
        {"both blank, incompatible", Token("Note", {}, ""), Token("Title", {}, ""), 6},
        {"both blank, compatible", Token("Note", {}, ""), Token("Note", {}, ""), 4},
        {"both blank, one with text tags", Token("Note", {"Item"}, ""), Token("Note", {}, ""), 6},
        {"filled, other missing", Token("Body", {}, "x"), "", 3},
        {"filled, other blank compatible", Token("Quote", {}, "x"), Token("Body", {"Item"}, ""), 6},
        {"filled, other blank compatible, no tags", Token("Quote", {}, "x"), Token("Quote", {}, ""), 4},
        {"filled, other blank incompatible", Token("Title", {}, "x"), Token("Note", {}, ""), 6},
        {"both filled, same tags", Token("Body", {"Item", "Note"}, "x"), Token("Body", {"Item", "Note"}, "y"), 1},
        {"both filled, tags reordered", Token("Body", {"Item", "Note"}, "x"), Token("Body", {"Note", "Item"}, "y"), 0},
        {"both filled, other paragraph tag", Token("Body", {}, "x"), Token("Note", {}, "y"), 0},
        {"both filled, fewer text tags", Token("Body", {"Item"}, "x"), Token("Body", {}, "y"), 0},
    };
    for (const Case& c : cases) {
        auto self = Load(c.self);
        // An empty string stands for no paragraph at all and becomes a null pointer. A paragraph
        // without text is written as a token with empty content instead.
        std::unique_ptr<DocumentContext> other = c.other.empty() ? nullptr : Load(c.other);
        EXPECT_EQ(self->CompareParagraphs(other.get(), nullptr), c.answer) << c.name;
    }
}

// ---- Splitting ----------------------------------------------------------------------------------------

TEST_F(DocumentContextTest, SplittingMovesTheRestIntoTheNewParagraph)
{
    auto context = Load(Token("Body", {}, "alpha beta gamma"));
    // Between "alpha" and its blank; a second caret behind the split.
    const int caret = AddCaret(*context, 1);
    // Inside "beta", which is child 3 and moves to the new paragraph. Its position is dropped and
    // not carried over to the other context.
    const int behind = AddCaret(*context, 3, 1);
    // Index 2 is behind the blank, the first child that moves, so the mark loses its place as
    // well.
    const int mark = Mark(*context, 2);
    auto second = Make();
    ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), nullptr));

    EXPECT_EQ(Content(*context), "alpha");
    EXPECT_EQ(Content(*second), " beta gamma");
    for (DocumentContext* c : {context.get(), second.get()}) {
        // The old end item cannot serve both roots, so after the split each paragraph must have
        // one of its own.
        EXPECT_TRUE(IsEndItem(c->Root()->ChildAt(c->Root()->ChildCount())));
        EXPECT_TRUE(c->TimeStampFlag());
    }
    // "alpha" and the end item. The split at index 1 left one child and took the blank, "beta",
    // the blank and "gamma" away.
    EXPECT_EQ(context->Root()->ChildCount(), 2);
    AttrChain* at = context->Carets().At(caret)->Position();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Node(), context->Root());
    EXPECT_EQ(at->Index(), 1);
    EXPECT_EQ(context->Carets().At(behind)->Position(), nullptr);
    EXPECT_EQ(context->Marks().At(mark)->position, nullptr);
}

TEST_F(DocumentContextTest, SplittingInsideAWordSplitsTheWord)
{
    auto context = Load(Token("Body", {}, "alphabet soup"));
    // Offset 5 in "alphabet" falls between "alpha" and "bet". The word is divided first, and then
    // the children behind the caret move as in a split between words.
    const int caret = AddCaret(*context, 1, 5);
    auto second = Make();
    ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), nullptr));
    EXPECT_EQ(Content(*context), "alpha");
    EXPECT_EQ(Content(*second), "bet soup");
    AttrChain* at = context->Carets().At(caret)->Position();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Next(), nullptr);  // the sub-position is gone
}

TEST_F(DocumentContextTest, SplittingAtTheStartMovesEverything)
{
    auto context = Load(Token("Body", {}, "alpha beta"));
    const int caret = AddCaret(*context, 0);
    // Index 0 names the root in front of its first child, a place that exists even when all the
    // content has left. The mark at 2 stood behind content that moved and is dropped.
    const int firstLine = Mark(*context, 0);
    const int laterLine = Mark(*context, 2);
    auto second = Make();
    ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), nullptr));
    EXPECT_EQ(Content(*context), "");
    EXPECT_TRUE(context->IsBlank(false, nullptr));
    EXPECT_EQ(Content(*second), "alpha beta");
    EXPECT_EQ(context->Carets().At(caret)->Position()->Node(), context->Root());
    ASSERT_NE(context->Marks().At(firstLine)->position, nullptr);
    EXPECT_EQ(context->Marks().At(firstLine)->position->Node(), context->Root());
    EXPECT_EQ(context->Marks().At(laterLine)->position, nullptr);
}

TEST_F(DocumentContextTest, SplittingAtTheStartOfALeadinParagraphSplitsBehindIt)
{
    LeadinMaker maker;
    auto context = Load(Token("Body", {"Item"}, "alpha"));
    // Index 0 is in front of the lead-in. Splitting there would take the lead-in away from a
    // paragraph that still has its text tag, so the caret moves to 1 and only "alpha" goes over.
    const int caret = AddCaret(*context, 0);
    auto second = Make();
    ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), nullptr));
    EXPECT_TRUE(context->HasLeadin());
    EXPECT_EQ(context->Carets().At(caret)->Position()->Index(), 1);
    EXPECT_TRUE(context->IsBlank(false, nullptr));
    EXPECT_EQ(Content(*second), "alpha");
    // The new paragraph had no tags before. It receives a copy of the text tag and a lead-in of
    // its own, while the first keeps its own.
    EXPECT_TRUE(second->HasLeadin());
    ASSERT_EQ(second->GetTagCount(), 1);
    EXPECT_EQ(second->GetTagAt(0)->tagId, FakeTagStore::kItem);
}

TEST_F(DocumentContextTest, TheNewParagraphFollowsTheNextTagUnlessPastingOrUndoing)
{
    struct Case {
        std::int32_t code;
        int tag;
    };
    // With code 0 the new paragraph gets "Body", the tag that follows a "Title". With 18 and 12 it
    // repeats "Title", because there the split must reproduce a given paragraph and not start a
    // new kind.
    const Case cases[] = {{0, FakeTagStore::kBody}, {18, FakeTagStore::kTitle}, {12, FakeTagStore::kTitle}};
    for (const Case& c : cases) {
        auto context = Load(Token("Title", {}, "head line"));
        const int caret = AddCaret(*context, 1);
        auto second = Make();
        EngineRequest request(c.code, nullptr);
        ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), &request)) << c.code;
        ASSERT_NE(second->ParagraphTag(), nullptr);
        EXPECT_EQ(second->ParagraphTag()->tagId, c.tag) << c.code;
        // Whatever tag the new paragraph gets, the one being split keeps its own.
        EXPECT_EQ(context->ParagraphTag()->tagId, FakeTagStore::kTitle);
    }
}

TEST_F(DocumentContextTest, SplitsThatCannotBeDoneAreRefused)
{
    auto context = Load(Token("Body", {}, "alpha beta"));
    const int caret = AddCaret(*context, 1);
    // Only the kind differs from a valid target, so the refusal rests on the kind alone.
    DocumentContext otherKind(3, nullptr, &document);
    auto blank = Load(Token("Body", {}, ""));
    const int blankCaret = AddCaret(*blank, 0);
    auto free = Load(Token("Free", {}, ""));
    const int freeCaret = AddCaret(*free, 0);
    auto target = Make();

    // The refused targets are the paragraph itself, a context of another kind and null, followed
    // by an unknown caret and an empty paragraph to split.
    EXPECT_FALSE(context->SplitAtCaret(caret, context.get(), nullptr));
    EXPECT_FALSE(context->SplitAtCaret(caret, &otherKind, nullptr));
    EXPECT_FALSE(context->SplitAtCaret(caret, nullptr, nullptr));
    EXPECT_FALSE(context->SplitAtCaret(99, target.get(), nullptr));
    EXPECT_FALSE(blank->SplitAtCaret(blankCaret, target.get(), nullptr));
    EXPECT_EQ(Content(*context), "alpha beta");
    // A refusal must come before anything is moved: the text is whole and the target still has no
    // root, so it can be used for the successful split below.
    EXPECT_EQ(target->Root(), nullptr);

    // The split flag of the paragraph tag lets an empty paragraph split.
    EXPECT_TRUE(free->SplitAtCaret(freeCaret, target.get(), nullptr));
    EXPECT_TRUE(free->IsBlank(false, nullptr));
    EXPECT_TRUE(target->IsBlank(false, nullptr));
}

// ---- Joining ----------------------------------------------------------------------------------------

TEST_F(DocumentContextTest, JoiningAppendsTheNextParagraphAtTheCaret)
{
    auto context = Load(Token("Body", {}, "alpha"));
    auto next = Load(Token("Body", {}, " beta"));
    // A caret in the paragraph that is about to be emptied, to show that it does not keep pointing
    // into nodes which now belong to the other one.
    const int nextCaret = AddCaret(*next, 1);
    const int caret = AddCaret(*context, 1);
    // Has no position yet. The join sets it to the seam; tests that do not need this pass 0
    // instead of a handle.
    const int second = context->Carets().Add(0);
    ASSERT_TRUE(context->JoinNext(caret, next.get(), nullptr, 0, second, 0));
    EXPECT_EQ(Content(*context), "alpha beta");
    EXPECT_TRUE(IsEndItem(context->Root()->ChildAt(context->Root()->ChildCount())));
    // The word, the blank, the second word and one end item. Two roots with an end item each were
    // joined, so one of these had to go.
    EXPECT_EQ(context->Root()->ChildCount(), 4);
    AttrChain* at = context->Carets().At(caret)->Position();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Index(), 1);
    ASSERT_NE(context->Carets().At(second)->Position(), nullptr);
    EXPECT_EQ(context->Carets().At(second)->Position()->Index(), 1);
    // The next paragraph gave its tree away: its carets name nothing.
    EXPECT_EQ(next->Root(), nullptr);
    EXPECT_EQ(next->Carets().At(nextCaret)->Position(), nullptr);
}

TEST_F(DocumentContextTest, JoiningWordsAtTheSeamMergesThem)
{
    auto context = Load(Token("Body", {}, "foo"));
    auto next = Load(Token("Body", {}, "bar baz"));
    const int caret = AddCaret(*context, 1);
    ASSERT_TRUE(context->JoinNext(caret, next.get(), nullptr, 0, 0, 0));
    // A word on either side of the seam becomes a single word, which is what undoes a split inside
    // a word.
    EXPECT_EQ(Content(*context), "foobar baz");
}

TEST_F(DocumentContextTest, ABlankParagraphTakesTheNextOnesTagsByMode)
{
    struct Case {
        int mode;
        int paragraphTag;
        int textTags;
    };
    // Mode 0 takes over the paragraph tag and both text tags, mode 1 only the paragraph tag, and
    // mode 2 leaves "Note" in place. The content arrives in all three.
    const Case cases[] = {
        {0, FakeTagStore::kQuote, 2},
        {1, FakeTagStore::kQuote, 0},
        {2, FakeTagStore::kNote, 0},
    };
    for (const Case& c : cases) {
        auto context = Load(Token("Note", {}, ""));
        auto next = Load(Token("Quote", {"Item", "Note"}, "content"));
        const int caret = AddCaret(*context, 0);
        ASSERT_TRUE(context->JoinNext(caret, next.get(), nullptr, c.mode, 0, 0)) << c.mode;
        EXPECT_EQ(context->ParagraphTag()->tagId, c.paragraphTag) << c.mode;
        EXPECT_EQ(context->GetTagCount(), c.textTags) << c.mode;
        EXPECT_EQ(Content(*context), "content") << c.mode;
    }
}

TEST_F(DocumentContextTest, JoiningABlankNextParagraphOnlyReportsAHeadingThatWent)
{
    auto context = Load(Token("Body", {}, "text"));
    auto next = Load(Token("Heading", {}, ""));
    const int caret = AddCaret(*context, 1);
    // Loading the heading has already produced a report of its own, which must not be counted with
    // the one from the join.
    document.reports.clear();
    ASSERT_TRUE(context->JoinNext(caret, next.get(), nullptr, 0, 0, 0));
    EXPECT_EQ(Content(*context), "text");
    ASSERT_EQ(document.reports.size(), 1u);
    EXPECT_EQ(document.reports[0].code, 6);
    // The report names the next paragraph, not the one that absorbed it, since that is the heading
    // which disappears.
    EXPECT_EQ(document.reports[0].context, next.get());

    DocumentContext otherKind(3, nullptr, &document);
    EXPECT_FALSE(context->JoinNext(caret, &otherKind, nullptr, 0, 0, 0));
    EXPECT_FALSE(context->JoinNext(caret, context.get(), nullptr, 0, 0, 0));
}

TEST_F(DocumentContextTest, SplitThenJoinGivesTheParagraphBack)
{
    const std::string text = "one two three four";
    // The seven children in front of the end item are four words and three blanks, so the loop
    // splits behind each of them. At 3 the parts are "one two" and " three four"; at 7 the second
    // part is blank. No blank may be lost or doubled at the seam.
    for (int index = 1; index <= 7; ++index) {
        auto context = Load(Token("Body", {}, text));
        const int caret = AddCaret(*context, index);
        auto second = Make();
        ASSERT_TRUE(context->SplitAtCaret(caret, second.get(), nullptr)) << index;
        // The caret needs no reset between the calls: the split leaves it at the end of the first
        // part, exactly where the second has to be attached.
        ASSERT_TRUE(context->JoinNext(caret, second.get(), nullptr, 0, 0, 0)) << index;
        EXPECT_EQ(Content(*context), text) << index;
    }
}

// ---- Other operations -----------------------------------------------------------------------------------

TEST_F(DocumentContextTest, UseAndModification)
{
    auto context = Make();
    EXPECT_FALSE(context->IsInUse());
    EXPECT_FALSE(context->IsModified());
    EXPECT_EQ(context->CountAll(), 0);
    EXPECT_FALSE(context->ForEachChildUntil(0, 1, nullptr, 0));
    // A flag word other than 0 is enough to count as in use, with no caret or mark present. It is
    // set back to 0 so that the mark below is tested alone.
    context->SetFlagsWord(4);
    EXPECT_TRUE(context->IsInUse());
    context->SetFlagsWord(0);
    const int mark = context->Marks().Add(0);
    EXPECT_TRUE(context->IsInUse());
    context->Marks().Remove(mark);
    EXPECT_FALSE(context->IsInUse());
    context->MarkModified();
    EXPECT_TRUE(context->IsModified());
}

TEST_F(DocumentContextTest, InvalidatingLayoutClearsCaretGeometry)
{
    auto context = Load(Token("Body", {}, "abc"));
    const int caret = AddCaret(*context, 1);
    // The flags say which cached coordinates may be used. After the layout is gone they have to be
    // cleared, or a caret would be drawn at its old place; both are set here to show that neither
    // survives.
    context->Carets().At(caret)->flags = CaretRecord::kBoxValid | CaretRecord::kOffsetXValid;
    context->InvalidateLayout(0);
    EXPECT_EQ(context->Carets().At(caret)->flags, 0);
}

// ---- Live positions --------------------------------------------------------------------------------------

class LivePositionsTest : public DocumentContextTest {
protected:
    // Five words, four blanks and the end item make the ten children the tests below count on. It
    // replaces the fixture's default set-up and fills the shared context.
    void SetUp() override { context = Load(Token("Body", {}, "a b c d e")); }  // 10 children
    // Turns a dropped position into -1, so that the tables can state a plain number for each
    // outcome.
    int Index(int mark) const
    {
        AttrChain* position = context->Marks().At(mark)->position;
        return position ? position->Index() : -1;
    }
    std::unique_ptr<DocumentContext> context;
};

TEST_F(LivePositionsTest, ShiftingMovesDropsOrKeeps)
{
    ListNode* root = context->Root();
    ASSERT_EQ(root->ChildCount(), 10);
    struct Case {
        const char* name;
        int index;
        int delta;
        bool atEdge;
        int markAt;
        int expected;  // -1: dropped
    };
    // An insertion of 2 at 4 takes a mark from 7 to 9. For a deletion of 3 at 4, a mark at 8 goes
    // to 5, while one at 6 would land at 3, in front of the edit, and is dropped. A mark exactly
    // at the edit moves only with atEdge, and index 0 stays even then.
    const Case cases[] = {
        {"delta 0 changes nothing", 2, 0, true, 5, 5},
        {"before the edit stays", 4, 2, true, 3, 3},
        {"at the edit without atEdge stays", 4, 2, false, 4, 4},
        {"at the edit with atEdge moves", 4, 2, true, 4, 6},
        {"index 0 stays", 0, 2, true, 0, 0},
        {"behind an insertion moves", 4, 2, true, 7, 9},
        {"inside a deleted stretch is dropped", 4, -3, false, 6, -1},
        {"behind a deleted stretch moves back", 4, -3, false, 8, 5},
    };
    for (const Case& c : cases) {
        const int mark = Mark(*context, c.markAt);
        // Only the positions are adjusted; the children of the root are not touched, so each row
        // starts from the same ten.
        ShiftLivePositions(root, c.index, c.delta, context.get(), c.atEdge, false);
        EXPECT_EQ(Index(mark), c.expected) << c.name;
        // Otherwise the marks of earlier rows would be shifted along with the later ones.
        context->Marks().Remove(mark);
    }
}

TEST_F(LivePositionsTest, ShiftingOutsideParagraphKindsOrWithoutContextDoesNothing)
{
    ListNode list(kKindList, 1);
    const int mark = Mark(*context, 5);
    // The list has a kind that keeps no live positions, so the call ends without touching the
    // mark, although the context is valid.
    ShiftLivePositions(&list, 1, 3, context.get(), true, false);
    ShiftLivePositions(context->Root(), 1, 3, nullptr, true, false);
    EXPECT_EQ(Index(mark), 5);
}

TEST_F(LivePositionsTest, DroppingDeeperPositionsAndPullingCaretsUp)
{
    ListNode* root = context->Root();
    const int caret = AddCaret(*context, 3, 1);
    const int deepMark = context->Marks().Add(0);
    context->Marks().At(deepMark)->position = new AttrChain(root, 3);
    // Gives the mark the same kind of path as the caret, one level down in child 3, so that the
    // difference in the outcome comes from mark against caret.
    context->Marks().At(deepMark)->position->SetNext(new AttrChain(root->ChildAt(3), 1));
    // The last argument drops what lies deeper. The mark loses its position altogether, while the
    // caret, which must stay usable, is only cut back to the top level. It keeps index 3 and is
    // not moved by the insertion.
    ShiftLivePositions(root, 3, 1, context.get(), true, true);
    EXPECT_EQ(context->Marks().At(deepMark)->position, nullptr);
    AttrChain* at = context->Carets().At(caret)->Position();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Index(), 3);
    EXPECT_EQ(at->Next(), nullptr);

    // A caret inside a deleted stretch lands on its start.
    const int inside = AddCaret(*context, 6);
    // The same deletion drops a mark at 6 in the table test above. A caret is put at index 4
    // instead, so the user does not lose the insertion point.
    ShiftLivePositions(root, 4, -3, context.get(), false, false);
    ASSERT_NE(context->Carets().At(inside)->Position(), nullptr);
    EXPECT_EQ(context->Carets().At(inside)->Position()->Index(), 4);
}

TEST_F(LivePositionsTest, RangeShiftsDropTheStretchAndMoveWhatFollows)
{
    ListNode* root = context->Root();
    struct Case {
        const char* name;
        int from;
        int to;
        int delta;
        bool drop;
        int markAt;
        int expected;
    };
    // Behind the range the delta is added: 7 becomes 6 with -1 and 9 with 2. A mark inside is
    // dropped, except at index 0, which stays valid with any content. The last row uses this to
    // drop every line start but the first.
    const Case cases[] = {
        {"before the range stays", 3, 5, 1, false, 2, 2},
        {"inside the range is dropped", 3, 5, 1, false, 4, -1},
        {"index 0 inside the range stays", 0, 5, 0, true, 0, 0},
        {"behind the range moves", 3, 5, -1, false, 7, 6},
        {"behind the range at the top level moves with drop", 3, 5, 2, true, 7, 9},
        {"all lines but the first", 0, 10, 0, true, 6, -1},
    };
    for (const Case& c : cases) {
        const int mark = Mark(*context, c.markAt);
        ShiftLivePositionsInRange(root, c.from, c.to, c.delta, context.get(), c.drop);
        EXPECT_EQ(Index(mark), c.expected) << c.name;
        context->Marks().Remove(mark);
    }
    // A deeper position behind the range goes with drop.
    const int deep = context->Marks().Add(0);
    context->Marks().At(deep)->position = new AttrChain(root, 7);
    context->Marks().At(deep)->position->SetNext(new AttrChain(root->ChildAt(7), 0));
    // The delta is 0, so nothing would have to move. The mark goes because it has a deeper level
    // and drop is set; a mark at 7 without that level is shifted, as the table shows.
    ShiftLivePositionsInRange(root, 3, 5, 0, context.get(), true);
    EXPECT_EQ(context->Marks().At(deep)->position, nullptr);
}

TEST_F(LivePositionsTest, DroppingAtAContainer)
{
    ListNode* root = context->Root();
    const int atIndex = Mark(*context, 4);
    const int before = Mark(*context, 3);
    const int elsewhere = Mark(*context, 7);
    // Dropping at child 4 hits the positions on both sides of it, 3 in front and 4 behind. The
    // mark at 7 has no contact with the child and stays. A result other than 0 says that something
    // was dropped.
    EXPECT_NE(DropLivePositionsAt(root, 4, context.get(), false), 0);
    EXPECT_EQ(Index(atIndex), -1);
    EXPECT_EQ(Index(before), -1);
    EXPECT_EQ(Index(elsewhere), 7);
    // Index 0 names no child, so there is nothing to drop and the answer is 0.
    EXPECT_EQ(DropLivePositionsAt(root, 0, context.get(), false), 0);
    EXPECT_EQ(Index(elsewhere), 7);

    // The whole container goes: carets inside it move up a level.
    Element* word = root->ChildAt(3);
    const int inWord = AddCaret(*context, 3, 1);
    const int markInWord = context->Marks().Add(0);
    context->Marks().At(markInWord)->position = new AttrChain(root, 3);
    context->Marks().At(markInWord)->position->SetNext(new AttrChain(word, 1));
    // Here the container is the word itself, and the last argument says that it goes as a whole.
    // The path of the mark ends in it and is dropped; the caret loses its inner level and stays
    // beside the word in the root.
    DropLivePositionsAt(word, 0, context.get(), true);
    EXPECT_EQ(context->Marks().At(markInWord)->position, nullptr);
    ASSERT_NE(context->Carets().At(inWord)->Position(), nullptr);
    EXPECT_EQ(context->Carets().At(inWord)->Position()->Next(), nullptr);
    EXPECT_EQ(Index(elsewhere), 7);

    // Only paragraph contexts keep live positions.
    DocumentContext other(3, nullptr, &document);
    EXPECT_EQ(DropLivePositionsAt(root, 4, &other, true), 0);
}

}  // namespace
