// Text pasted into a formula: the blanks that the text reading makes of it
// are passed over there, as the formula reader passes them over, so that
// the written formula holds no blank of its own and reads back to itself;
// control blanks and ties stay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ObjectTestSupport.h"
#include "ParagraphTestSupport.h"
#include "TextTestNames.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

class PasteIntoMath : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& text) { return LoadParagraph(&document, text); }

    text_test::TextNames names;
    object_test::ObjectNames objectNames;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

TEST_F(PasteIntoMath, BlanksOfPastedTextArePassedOver)
{
    const struct {
        const char* paragraph;
        int index;  // the caret: child of the root, then inside it
        int inner;
        bool fit;  // the paste asks to be fitted to the typing context
        const char* pasted;
        const char* written;
    } cases[] = {
        // A control word's blank at the end of the text.
        {"$x$", 1, 1, true, "\\alpha ", "$x\\QTO{alpha}{\\alpha}$"},
        {"$x$", 1, 0, false, "\\TeX ", "$\\TeX x$"},
        // Blanks between and after pasted items.
        {"$x$", 1, 1, true, "y ", "$xy$"},
        {"$x$", 1, 0, false, "a b ", "$abx$"},
        {"a $x$ b", 3, 1, true, "y \\alpha z ", "a $xy\\QTO{alpha}{\\alpha}z$ b"},
        // Control blanks and ties are spaces of mathematics too.
        {"$x$", 1, 1, true, "y\\ z~", "$xy\\ z~$"},
        // Outside formulas blanks are text.
        {"a b", 1, 1, true, "y ", "ay \\ b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paragraph) + " + " + c.pasted);
        auto context = Load(c.paragraph);
        const int caret = AddCaret(*context, c.index, c.inner);
        ByteBuffer text(c.pasted);
        EngineRequest paste(18, nullptr);
        paste.SetPointer(0, &text);
        if (c.fit) paste.SetInteger(2, 1);
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyRequestAtCaret(caret, paste, redraw, &device.state, nullptr));
        const std::string written = Content(*context);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(Content(*Load(written)), written);
    }
}

}  // namespace
