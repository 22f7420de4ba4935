// A formula typed key by key must be the same tree, and be laid out the
// same, as the formula read from its saved text: an operator typed beside a
// letter is its own item of its class, spaced as a read one is.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "ParagraphTestSupport.h"
#include "TextTestNames.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

constexpr std::int32_t kTyping = 11;

// Each item of the tree: its kind and, for a leaf, the class it answers.
std::string Shape(Element& node)
{
    std::string out = std::to_string(node.Kind());
    if (node.ChildCount() == 0) return out + ":" + std::to_string(node.ItemValue(0));
    out += "(";
    for (int i = 1; i <= node.ChildCount(); ++i) {
        Element* child = node.ChildAt(i);
        out += (i > 1 ? " " : "") + (child ? Shape(*child) : std::string("-"));
    }
    return out + ")";
}

class TypedMath : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& text) { return LoadParagraph(&document, text); }

    std::int32_t Width(DocumentContext& context)
    {
        ExtentRecord placed;
        context.Root()->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
        return placed.extent.width;
    }

    text_test::TextNames names;
    object_test::ObjectNames objectNames;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

TEST_F(TypedMath, TypedOperatorsAreItemsOfTheirClassAsReadOnesAre)
{
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {
        {"+a", "$x+a$"},  // binary operator
        {"=a", "$x=a$"},  // relation
        {",a", "$x,a$"},  // punctuation
        {"+-a", "$x+-a$"},  // an operator after an operator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        auto typed = Load("$x$");
        const int caret = AddCaret(*typed, 1, 1);  // behind the x
        for (const char* key = c.typed; *key; ++key) {
            EngineRequest request(kTyping, nullptr);
            request.SetPair(0, IdPair(static_cast<char16_t>(*key), 0));
            std::int32_t redraw = 0;
            ASSERT_TRUE(typed->ApplyRequestAtCaret(caret, request, redraw, &device.state, nullptr)) << *key;
        }
        auto read = Load(c.read);
        ASSERT_EQ(Content(*typed), c.read);
        EXPECT_EQ(Shape(*typed->Root()), Shape(*read->Root()));
        EXPECT_EQ(Width(*typed), Width(*read));
    }
}

}  // namespace
