// Find and replace inside formulas through the document context, with the
// pattern matcher installed: each replacement gives the expected text, and
// putting the original text back over the replaced stretch (the way an
// undo of the replacement does) gives the paragraph back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ListNodePositions.h"
#include "SearchCounters.h"
#include "ParagraphTestSupport.h"
#include "StructureTestNames.h"
#include "UndoRecords.h"
#include "math/SpanEditor.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

class MathReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetSpanMatcher(nullptr);
        SpanEditor::Install();
    }
    void TearDown() override { SetSpanMatcher(previous_); }

    std::unique_ptr<DocumentContext> Load(const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token("Body", {}, content)));
        return context;
    }
    // The native text between two carets.
    static std::string Between(DocumentContext& context, int a, int b)
    {
        ByteBuffer buffer;
        TextWriterState state;
        context.Root()->GetRangeText(buffer, state, context.CaretPosition(a), context.CaretPosition(b));
        return BufferText(buffer);
    }

    SpaceMaker spaces;
    structure_test::Scope names;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
    SpanMatcher previous_ = nullptr;
};

TEST_F(MathReplaceTest, ReplacementsInFormulasAndTheirUndo)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* replaced;
    };
    const Case cases[] = {
        // A whole structure by another.
        {"ab $x+\\frac{a}{b}$ cd", "$\\frac{a}{b}$", "$\\sqrt{y}$", "ab $x+\\sqrt{y}$ cd"},
        // Inside a part of a structure.
        {"$\\sqrt{\\frac{1}{2}}$", "$\\frac{1}{2}$", "$z$", "$\\sqrt{z}$"},
        {"$\\frac{a+b}{c}$", "$b$", "$\\left( b\\right) $", "$\\frac{a+\\left( b\\right) }{c}$"},
        // A fence by a fraction, and a function among other items.
        {"$\\left( x\\right) +1$", "$\\left( x\\right) $", "$\\frac{1}{x}$", "$\\frac{1}{x}+1$"},
        {"$\\sin x+\\cos x$", "$\\cos $", "$\\tan $", "$\\sin x+\\tan x$"},
        // A root's index.
        {"$\\root{3} \\of{y}$", "$3$", "$n$", "$\\root{n} \\of{y}$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto context = Load(c.text);
        const std::string original = Content(*context);
        ASSERT_EQ(original, c.text);
        auto pattern = Load(c.pattern);
        auto replacement = Load(c.replacement);
        const int a = AddCaret(*context, 0);
        const int b = AddCaret(*context, 0);
        FindState state;
        bool changed = false;
        ASSERT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 1);
        std::string found = Between(*context, a, b);
        // The blank that ends a control word in the written text would be
        // read back as a blank of its own where the text is pasted.
        if (!found.empty() && found.back() == ' ') found.pop_back();

        state.phase = FindState::kPhaseReplace;
        state.replaceKind = 1;
        EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 2);
        EXPECT_TRUE(changed);
        EXPECT_EQ(Content(*context), c.replaced);

        // Undo: the replacement is found again and the original text put
        // back over it.
        FindState back;
        const int u = AddCaret(*context, 0);
        const int v = AddCaret(*context, 0);
        ASSERT_EQ(context->MergeFrom(u, v, 0, replacement.get(), nullptr, changed, back, &device.state), 1);
        ByteBuffer text;
        text.Append(found.data(), static_cast<int>(found.size()));
        EngineRequest undo(8, nullptr);
        undo.SetInteger(0, 65534);
        undo.SetPointer(1, &text);
        std::int32_t redraw = 0;
        EXPECT_TRUE(context->ApplyRequestToRange(u, v, undo, redraw, &device.state, nullptr));
        EXPECT_EQ(Content(*context), original);
    }
}

}  // namespace
