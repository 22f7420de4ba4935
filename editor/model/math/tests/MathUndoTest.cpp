// Edits of paragraphs holding operators, scripts and decorations, in a
// document context with undo steps: each edit changes the text and its
// undo gives the paragraph back byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "MathTestNames.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"

using namespace doccontext_test;
using namespace paragraph_test;
using math_test::MathNamesScope;

namespace {

class MathUndoTest : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token("Body", {}, content)));
        return context;
    }
    // A caret down a path of indexes from the root.
    int CaretAt(DocumentContext& c, std::initializer_list<int> path)
    {
        const int handle = c.Carets().Add(0);
        Element* node = c.Root();
        AttrChain* head = nullptr;
        AttrChain* tail = nullptr;
        for (int index : path) {
            auto* level = new AttrChain(node, index);
            if (!head) head = level;
            else tail->SetNext(level);
            tail = level;
            node = node ? node->ChildAt(index) : nullptr;
        }
        c.Carets().At(handle)->SetPosition(head);
        return handle;
    }

    SpaceMaker spaces;
    math_test::MathNamesScope names;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

TEST_F(MathUndoTest, RangeEditsAreUndoneExactly)
{
    struct Case {
        const char* text;
        std::int32_t code;
        int from, to;
    };
    // Items: WORD(1) SPACE(2) object(3) SPACE(4) WORD(5).
    const Case cases[] = {
        {"ab $\\sum_{i=1}^{n}x_{i}$ cd", 8, 2, 4}, {"ab $\\sum_{i=1}^{n}x_{i}$ cd", 6, 1, 3},  {"ab \\fbox{x y} cd", 8, 2, 4},
        {"ab \\underline{x} cd", 6, 0, 5},         {"ab $\\overline{a_{b}}^{2}$ cd", 8, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto context = Load(c.text);
        const std::string original = Content(*context);
        ASSERT_EQ(original, c.text);
        const int a = AddCaret(*context, c.from);
        const int b = AddCaret(*context, c.to);
        UndoStep step;
        step.kind = 2;
        EngineRequest request(c.code, nullptr);
        std::int32_t redraw = 0;
        EXPECT_TRUE(context->ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
        ASSERT_NE(Content(*context), original);
        std::int32_t undoRedraw = -1;
        EXPECT_TRUE(context->ApplyUndoStep(a, b, step.kind, &step, &device.state, undoRedraw));
        EXPECT_EQ(Content(*context), original);
    }
}

TEST_F(MathUndoTest, TypingInsideAPart)
{
    // Root item 1 is the formula; in it item 1 the operator; its part 2 the
    // lower limit, whose start is index 0.
    auto context = Load("$\\sum_{i}^{n}x$");
    const int caret = CaretAt(*context, {1, 1, 2, 1});
    EngineRequest typing(11, nullptr);
    typing.SetPair(0, IdPair('k', 0));
    std::int32_t redraw = 0;
    UndoStep step;
    EXPECT_TRUE(context->ApplyRequestAtCaret(caret, typing, redraw, &device.state, &step));
    EXPECT_EQ(Content(*context), "$\\sum_{ik}^{n}x$");

    // A backspace at the caret the typing left takes it back; its undo
    // step, replayed, brings the typed letter back into the limit.
    EngineRequest backspace(8, nullptr);
    UndoStep removed;
    removed.kind = 2;
    ASSERT_TRUE(context->ApplyRequestAtCaret(caret, backspace, redraw, &device.state, &removed));
    EXPECT_EQ(Content(*context), "$\\sum_{i}^{n}x$");
    EXPECT_FALSE(removed.clipText.IsEmpty());
    const int other = context->Carets().Add(0);
    context->Carets().At(other)->SetPosition(context->CaretPosition(caret)->Clone());
    std::int32_t undoRedraw = -1;
    EXPECT_TRUE(context->ApplyUndoStep(caret, other, removed.kind, &removed, &device.state, undoRedraw));
    EXPECT_EQ(Content(*context), "$\\sum_{ik}^{n}x$");

    // Ranges inside the limits: the whole lower limit, and from inside its
    // word to the end of the upper limit's.
    struct Range {
        std::vector<int> from, to;
        const char* edited;
    };
    const Range ranges[] = {
        {{1, 1, 2, 0}, {1, 1, 2, 1}, "$\\sum_{}^{n}x$"},
        {{1, 1, 2, 1, 1}, {1, 1, 2, 1}, "$\\sum_{i}^{n}x$"},
    };
    for (const Range& r : ranges) {
        auto fresh = Load("$\\sum_{ik}^{n}x$");
        auto caretOf = [&](const std::vector<int>& path) {
            const int handle = fresh->Carets().Add(0);
            Element* node = fresh->Root();
            AttrChain* head = nullptr;
            AttrChain* tail = nullptr;
            for (int index : path) {
                auto* level = new AttrChain(node, index);
                if (!head) head = level;
                else tail->SetNext(level);
                tail = level;
                node = node ? node->ChildAt(index) : nullptr;
            }
            fresh->Carets().At(handle)->SetPosition(head);
            return handle;
        };
        const int a = caretOf(r.from);
        const int b = caretOf(r.to);
        UndoStep cut;
        cut.kind = 2;
        EngineRequest remove(8, nullptr);
        ASSERT_TRUE(fresh->ApplyRequestToRange(a, b, remove, redraw, &device.state, &cut));
        EXPECT_EQ(Content(*fresh), r.edited);
        std::int32_t back = -1;
        EXPECT_TRUE(fresh->ApplyUndoStep(a, b, cut.kind, &cut, &device.state, back));
        EXPECT_EQ(Content(*fresh), "$\\sum_{ik}^{n}x$");
    }
}

// A blank typed into a word, in a formula (at its start, inside and behind
// a word) or in text next to a blank, is written so that it reads back (TeX
// drops plain blanks in formulas and takes two blanks in text as one).
TEST_F(MathUndoTest, ABlankTypedIntoAWordReadsBack)
{
    struct Case {
        const char* text;
        std::vector<int> path;
        const char* written;
    };
    const Case cases[] = {
        {"$ab+c$ d", {1, 0}, "$\\ ab+c$ d"}, {"$ab+c$ d", {1, 1}, "$ab\\ +c$ d"}, {"$ab+c$ d", {1, 2}, "$ab+\\ c$ d"},
        {"ab cd", {1, 2}, "ab \\ cd"},       {"ab cd", {1, 1}, "a b cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        auto context = Load(c.text);
        const int handle = context->Carets().Add(0);
        {
            Element* node = context->Root();
            AttrChain* head = nullptr;
            AttrChain* tail = nullptr;
            for (int index : c.path) {
                auto* level = new AttrChain(node, index);
                if (!head) head = level;
                else tail->SetNext(level);
                tail = level;
                node = node ? node->ChildAt(index) : nullptr;
            }
            context->Carets().At(handle)->SetPosition(head);
        }
        const int caret = handle;
        EngineRequest typing(11, nullptr);
        typing.SetPair(0, IdPair(' ', 0));
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyRequestAtCaret(caret, typing, redraw, &device.state, nullptr));
        const std::string written = Content(*context);
        EXPECT_EQ(written, c.written);
        auto again = Load(written);
        EXPECT_EQ(Content(*again), written);
    }
}

}  // namespace
