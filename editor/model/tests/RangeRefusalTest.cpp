// A range operation that cannot put the selected content where it must go
// refuses without losing it: the paragraph, the two ends and the caller's
// content stay as they were. A selection holding a display cannot go into
// a run or a no-tags group (the display will not become mathematics).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"

using namespace paragraph_test;

namespace {

// A display structure that writes itself as "D".
class DisplayLeaf : public Element {
public:
    DisplayLeaf() : Element(kKindDisplay, 0x300) {}
    std::unique_ptr<Element> Clone(DocumentContext*) const override { return std::make_unique<DisplayLeaf>(); }
    std::int32_t GetMode() override { return 2; }
    int GetRangeText(ByteBuffer& buffer, TextWriterState&, AttrChain*, AttrChain*) override
    {
        buffer.AppendText("D");
        return 1;
    }
};

// The tree's shape: lists as KIND[...], other nodes as their text.
std::string Shape(Element& node)
{
    if (!node.IsListKind()) return NativeText(node);
    std::string out = node.KindName().c_str();
    out += "[";
    for (int i = 1; i <= node.ChildCount(); ++i) out += Shape(*node.ChildAt(i));
    return out + "]";
}

std::unique_ptr<AttrChain> At(Element& root, int index, int inner)
{
    auto position = std::make_unique<AttrChain>(&root, index);
    if (inner >= 0) position->SetNext(new AttrChain(root.ChildAt(index), inner));
    return position;
}

class RangeRefusalTest : public ::testing::Test {
protected:
    doccontext_test::SpaceMaker spaces;
    AppAlertRecorder alerts;
};

TEST_F(RangeRefusalTest, ContentThatCannotTakeTheSelectionLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        std::int32_t contentKind;
        int mode;
        bool display;  // the selection holds a display
    };
    const Case cases[] = {
        {"a no-tags group over a display", kKindNoTagsList, 0, true},
        {"a tagged run over a display", kKindTagdRun, 0, true},
        {"a no-tags group over a display before a paste", kKindNoTagsList, 3, true},
        {"a no-tags group over text", kKindNoTagsList, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "ab cd ef", with "cd" a display when asked; the selection runs from
        // inside "ab" to inside "ef", so that both words are split.
        auto para = ReadList(kKindPara, "ab cd ef");
        if (c.display) { ASSERT_TRUE(para->ReplaceChild(new DisplayLeaf(), 3, true)); }
        const std::string shape = Shape(*para);
        auto from = At(*para, 1, 1);
        auto to = At(*para, 5, 1);
        Element* content = new ListNode(c.contentKind, 1);
        std::uint32_t flags = 0;
        ClipRecord clip;
        const bool answer = para->ApplyToRange(from.get(), to.get(), &flags, &content, c.mode, nullptr, nullptr, &clip);
        if (!c.display) {
            EXPECT_TRUE(answer);
            EXPECT_EQ(content, nullptr);
            EXPECT_NE(Shape(*para), shape);
            continue;
        }
        EXPECT_FALSE(answer);
        EXPECT_EQ(Shape(*para), shape);
        EXPECT_EQ(NativeText(*para), "ab D ef");
        EXPECT_EQ(std::string(from->ToText().c_str()), "PARA:1,WORD:1");
        EXPECT_EQ(std::string(to->ToText().c_str()), "PARA:5,WORD:1");
        ASSERT_NE(content, nullptr);  // still the caller's, untouched
        EXPECT_EQ(content->Kind(), c.contentKind);
        EXPECT_EQ(content->ChildCount(), 0);
        EXPECT_EQ(clip.list, nullptr);
        EXPECT_TRUE(alerts.alerts.empty());
        content->Destroy(1);
    }
}

// The same through the paragraph: leaving tags over a selection that holds
// a display fails and the paragraph keeps its content and records no undo.
TEST_F(RangeRefusalTest, AParagraphKeepsASelectionThatCannotBeRegrouped)
{
    doccontext_test::FakeDocument document;
    FixedMetricsDevice device;
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(doccontext_test::LoadToken(context, document.store, doccontext_test::Token("Body", {}, "ab cd ef")));
    ASSERT_TRUE(context.Root()->ReplaceChild(new DisplayLeaf(), 3, true));
    const std::string shape = Shape(*context.Root());
    const int a = AddCaret(context, 1, 1);
    const int b = AddCaret(context, 5, 1);
    EngineRequest request(30, nullptr);  // typing mode
    request.SetInteger(0, 8);  // no tags
    UndoStep step;
    std::int32_t redraw = -1;
    EXPECT_FALSE(context.ApplyRequestToRange(a, b, request, redraw, &device.state, &step));
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(Shape(*context.Root()), shape);
    EXPECT_TRUE(step.clipText.IsEmpty());
    EXPECT_EQ(std::string(context.Carets().At(a)->Position()->ToText().c_str()), "PARA:1,WORD:1");
    EXPECT_EQ(std::string(context.Carets().At(b)->Position()->ToText().c_str()), "PARA:5,WORD:1");
}

}  // namespace
