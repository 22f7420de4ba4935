// File insertion through the executor (a paste of a file, request 18 with
// a file source): the document file's tokens become parts at the caret,
// undo takes them out again, bad tokens end the reading with their alert,
// and a file or filter that cannot be opened changes nothing. The refresh
// of numbered parts reaches over the parts that continue the list.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "PositionRunners.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

class InsertFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    static std::string Token(const std::string& content) { return doccontext_test::Token("Body", {}, content); }
    static bool Insert(View& view, const char* path, const char* filter = "latex.so")
    {
        EngineRequest request(18, nullptr);
        request.SetInteger(3, 2);
        request.SetTextString(0, TextString(path));
        request.SetTextString(4, TextString(filter));
        return view.Run(request);
    }
    static bool HasAlert(View& view, unsigned id)
    {
        for (const auto& alert : view.alerts.alerts)
            if (alert.second == id) return true;
        return false;
    }
};

TEST_F(InsertFileTest, TheFilesPartsComeInAtTheCaretAndUndoTakesThemOut)
{
    View view({"alpha beta", "gamma"});
    view.file.insertFiles["/docs/two.tex"] = {{0, Token("one")}, {7777, ""}, {0, Token("two")}};
    const std::string original = view.file.AllText();
    view.CaretAt(6);
    ASSERT_TRUE(Insert(view, "/docs/two.tex"));
    EXPECT_EQ(view.file.AllText(), "alpha \none\ntwo\nbeta\ngamma");
    // The filter is looked for in the filter folder, by its file name.
    ASSERT_EQ(view.file.openedFilters.size(), 1u);
    EXPECT_NE(view.file.openedFilters[0].find("latex.so"), std::string::npos);
    // The caret stands behind what came in.
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(2));
    EXPECT_EQ(view.file.UndoCount(), 1);

    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), original);
    EXPECT_EQ(view.file.PartCount(), 2);
}

TEST_F(InsertFileTest, ABlankPartTakesTheFirstPartsContent)
{
    View view({"", "end"});
    view.file.insertFiles["a.tex"] = {{0, Token("one")}, {0, Token("two")}};
    view.CaretAt(0);
    ASSERT_TRUE(Insert(view, "a.tex"));
    EXPECT_EQ(view.file.AllText(), "one\ntwo\nend");
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "\nend");
    EXPECT_EQ(view.file.PartCount(), 2);
}

TEST_F(InsertFileTest, ABadTokenEndsTheReadingWithItsAlert)
{
    struct Case {
        const char* name;
        int code;
        const char* text;
        unsigned alert;
    };
    const Case cases[] = {
        {"a token without its header", 0, "plain text", 5056},
        {"a malformed token", 9997, "", 5056},
        {"a bad head", 9998, "", 5050},
        {"a token too large", 9999, "", 5038},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"alpha beta"});
        view.file.insertFiles["bad.tex"] = {{0, Token("one")}, {c.code, c.text}, {0, Token("never")}};
        view.CaretAt(10);
        ASSERT_TRUE(Insert(view, "bad.tex"));
        EXPECT_TRUE(HasAlert(view, c.alert));
        EXPECT_EQ(view.file.AllText(), "alpha beta\none");
        ASSERT_TRUE(view.Run(12));
        EXPECT_EQ(view.file.AllText(), "alpha beta");
    }
}

TEST_F(InsertFileTest, AFileOrFilterThatCannotBeOpenedChangesNothing)
{
    View view({"alpha beta"});
    view.file.insertFiles["a.tex"] = {{0, Token("one")}};
    view.CaretAt(3);
    EXPECT_FALSE(Insert(view, "missing.tex"));
    EXPECT_TRUE(HasAlert(view, 5028));
    // A filter named with folders is never looked for.
    view.file.openedFilters.clear();
    for (const char* filter : {"../evil.so", "/usr/lib/evil.so", "", ".."}) EXPECT_FALSE(Insert(view, "a.tex", filter)) << filter;
    EXPECT_TRUE(view.file.openedFilters.empty());
    EXPECT_EQ(view.file.AllText(), "alpha beta");
    EXPECT_EQ(view.file.UndoCount(), 0);
}

TEST_F(InsertFileTest, TheRefreshReachesOverThePartsThatContinueTheList)
{
    View view({});
    view.file.AddParagraph("first", {"Item"});
    view.file.AddParagraph("second", {"Item"});
    view.file.AddParagraph("plain");
    view.file.AddParagraph("third", {"Item"});
    View* v = &view;
    PartCursor cursor(&v->file, 1, &v->device.tags);
    cursor.ToFirst();
    EditPosition at(&cursor, cursor.LoadPart(), FixedMetricsDevice::kKey);
    std::int32_t extra = 0;
    ASSERT_TRUE(ExtendOverParts(at, extra, 5));
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(at.Part(), view.file.PartAt(1));

    // A part without a numbered tag extends nothing.
    EditPosition plain(at);
    ASSERT_TRUE(plain.MoveToAdjacentPart(true));
    ASSERT_EQ(plain.Part(), view.file.PartAt(2));
    extra = 0;
    EXPECT_FALSE(ExtendOverParts(plain, extra, 5));
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(plain.Part(), view.file.PartAt(2));
    // The last part has nothing after it.
    EditPosition last(plain);
    ASSERT_TRUE(last.MoveToAdjacentPart(true));
    EXPECT_FALSE(ExtendOverParts(last, extra, 1));
}

}  // namespace
