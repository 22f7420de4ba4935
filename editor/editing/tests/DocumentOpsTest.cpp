// Requests over the parts of the document through the executor: clearing
// the document (and undoing it), the paragraph operations on tags at the
// caret and over a range of parts (each undone in one step), and going to
// a link target and to an outline item.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "ObjectTestSupport.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

// Runs document-wide requests through the executor and checks the parts, the tags, the caret and
// the undo steps they leave. Each test builds a View from paragraph texts, places the caret or a
// range, and sends a request by its numeric code with arguments in numbered slots. Where a request
// edits, the tests compare a Tokens snapshot taken beforehand with one taken after code 12 has
// undone the edit. The snapshot must therefore be taken before the first request that changes the
// document.
class DocumentOpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    static bool TagOp(View& view, std::int32_t code, const char* tag)
    {
        EngineRequest request(code, nullptr);
        request.SetTextString(0, TextString(tag));
        return view.Run(request);
    }
    static int TextTags(View& view, int part) { return view.file.PartAt(part)->Context()->GetTagCount(); }
    static std::string ParagraphTag(View& view, int part)
    {
        const TagRef* tag = view.file.PartAt(part)->Context()->ParagraphTag();
        return tag ? view.document.named.Name(*tag) : "";
    }
    // Each part's tags and text, one line each.
    static std::string Tokens(View& view)
    {
        // Tags are written along with the text, so an undo that restored only the characters would
        // still show up as a difference.
        std::string out;
        for (int i = 0; i < view.file.PartCount(); ++i)
            out += doccontext_test::WriteToken(*view.file.PartAt(i)->Context(), view.document.named) + "\n";
        return out;
    }
};

TEST_F(DocumentOpsTest, ClearingTheDocumentLeavesOneEmptyPartAndUndoBringsThePartsBack)
{
    View view({"alpha", "beta gamma"});
    view.file.AddParagraph("item", {"Item"});
    const std::string before = Tokens(view);
    // The range covers "pha" in the first part. Clearing has to drop it, since the text it stood
    // on is gone.
    view.Select(2, 3);
    EngineRequest clear(5, nullptr);
    ASSERT_TRUE(view.Run(clear));
    // The request is changed in place while it runs: it goes in with code 5 and comes back with
    // 120.
    EXPECT_EQ(clear.Code(), 120);
    EXPECT_EQ(view.file.PartCount(), 1);
    EXPECT_EQ(view.file.AllText(), "");
    EXPECT_EQ(view.controller->RangeState(), 0);
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(0));

    // Typing goes into the empty part and is undone on its own.
    ASSERT_TRUE(view.Type(u"new"));
    EXPECT_EQ(view.file.AllText(), "new");
    // The first undo takes back the typing and the second the clearing. The third one below fails
    // because no further step was recorded.
    ASSERT_TRUE(view.Run(12));
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(Tokens(view), before);
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(0));
    EXPECT_FALSE(view.Run(12));
}

TEST_F(DocumentOpsTest, TagOperationsAtTheCaretAreUndoneWithTheirTags)
{
    struct Case {
        const char* name;
        std::int32_t code;
        const char* tag;
        int textTags;
        const char* paragraphTag;
    };
    // The part under test starts with one text tag, Item. Adding Item again gives two, as
    // duplicates are kept, and removing the last gives none; setting the paragraph tag leaves the
    // count at one.
    const Case cases[] = {
        {"adding a text tag", 28, "Item", 2, "Body"},
        {"removing the last text tag", 22, nullptr, 0, "Body"},
        {"setting the paragraph tag", 29, "Quote", 1, "Quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"plain"});
        view.file.AddParagraph("first item", {"Item"});
        const std::string before = Tokens(view);
        view.RunInt(67, 2);
        // The caret must be in the tagged part, or the operation would land on "plain" and the
        // expected counts would not apply.
        ASSERT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
        EngineRequest request(c.code, nullptr);
        // Removing takes no tag name, so slot 0 carries the integer 0 in place of a text.
        if (c.tag) request.SetTextString(0, TextString(c.tag));
        else request.SetInteger(0, 0);
        ASSERT_TRUE(view.Run(request));
        EXPECT_EQ(TextTags(view, 1), c.textTags);
        EXPECT_EQ(ParagraphTag(view, 1), c.paragraphTag);
        EXPECT_EQ(view.file.Text(0), "plain");
        EXPECT_EQ(view.file.UndoCount(), 1);
        ASSERT_TRUE(view.Run(12));
        EXPECT_EQ(Tokens(view), before);
    }
}

TEST_F(DocumentOpsTest, ATagOperationOverARangeReachesEveryPartAndIsOneStep)
{
    View view({"one", "two", "three", "four"});
    const std::string before = Tokens(view);
    // From the middle of the first part into the third.
    view.Select(1, 9);
    // Crossing into the next part counts as one step: 2 to the end of "one", 1 across, 3 over
    // "two", 1 across and 2 into "three" make the 9. State 2 is a range over several parts.
    ASSERT_EQ(view.controller->RangeState(), 2);
    ASSERT_TRUE(TagOp(view, 29, "Heading"));
    // The first and third parts are only partly inside the range, but a paragraph tag belongs to
    // the whole part.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ParagraphTag(view, i), "Heading") << i;
    EXPECT_EQ(ParagraphTag(view, 3), "Body");
    EXPECT_EQ(view.file.UndoCount(), 1);
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(Tokens(view), before);
}

TEST_F(DocumentOpsTest, RefusedTagOperationsChangeNothing)
{
    View view({"plain"});
    const std::string before = Tokens(view);
    // No text tag to remove, an unknown tag, the tag it already has.
    EXPECT_FALSE(view.RunInt(22, 0));
    EXPECT_FALSE(TagOp(view, 28, "NoSuchTag"));
    EXPECT_FALSE(TagOp(view, 29, "Body"));
    EXPECT_EQ(Tokens(view), before);
    // A refused request must not leave a step behind, or the next undo would use it up with no
    // visible effect.
    EXPECT_EQ(view.file.UndoCount(), 0);
}

TEST_F(DocumentOpsTest, GoingToALinkTargetFindsItInALaterPart)
{
    object_test::ObjectNames names;
    View view({"start here", "nothing", "see \\HYPERTARGET{goal}{there} now"});
    auto goTo = [&](const char* name, bool fromNext) {
        EngineRequest request(53, nullptr);
        request.SetTextString(1, TextString(name));
        request.SetInteger(2, 1);
        // Slot 3 is set only when the search is to start beyond the caret's place, so that a
        // repeated search does not find the same target again.
        if (fromNext) request.SetInteger(3, 1);
        return view.Run(request);
    };
    view.Select(0, 2);
    ASSERT_TRUE(goTo("goal", false));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(2));
    // The jump also collapses the range that was selected before it.
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Nothing after it, and no target of another name: the caret stays.
    EXPECT_FALSE(goTo("goal", true));
    EXPECT_FALSE(goTo("elsewhere", false));
    EXPECT_FALSE(goTo("", false));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(2));
    EXPECT_EQ(view.file.AllText(), "start here\nnothing\nsee \\HYPERTARGET{goal}{there} now");
}

TEST_F(DocumentOpsTest, GoingToOutlineItemsStepsThroughTheHeadings)
{
    View view({"intro", "body"});
    view.file.AddParagraph("first", {}, "Heading");
    view.file.AddParagraph("text");
    view.file.AddParagraph("second", {}, "Heading");
    auto goTo = [&](std::int32_t which, std::int32_t index) {
        EngineRequest request(54, nullptr);
        request.SetInteger(0, which);
        request.SetInteger(1, index);
        return view.Run(request);
    };
    // The index is the item to step from. With 0xFFFF the forward step lands on the first heading,
    // which is part 2.
    ASSERT_TRUE(goTo(1, 0xFFFF));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(2));
    ASSERT_TRUE(goTo(1, 0));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(4));
    // Stepping back from item 1 gives item 0, again part 2. With 0 as the first argument, as in
    // the next request, the index names the item itself.
    ASSERT_TRUE(goTo(2, 1));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(2));
    ASSERT_TRUE(goTo(0, 1));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(4));
    // Past either end nothing moves.
    EXPECT_FALSE(goTo(1, 1));
    EXPECT_FALSE(goTo(2, 0));
    // There are two headings, so 1 is the highest valid index.
    EXPECT_FALSE(goTo(0, 7));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(4));
}

}  // namespace
