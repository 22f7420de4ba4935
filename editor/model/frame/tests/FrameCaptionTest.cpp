// Frame captions: the captions group read into lists and written back as
// read, laid out above and below the frame and drawn, and carried through
// the property block.
#include <gtest/gtest.h>

#include <string>

#include "FixedMetricsDevice.h"
#include "FrameCaption.h"
#include "FrameNode.h"
#include "FrameProperties.h"
#include "LineLayout.h"
#include "ParagraphTestSupport.h"
#include "TextDrawState.h"
#include "TextTestNames.h"

namespace {

std::string FrameText(const std::string& placement, const std::string& captions)
{
    return "\\FRAME{" + placement + "}{100pt}{50pt}{10pt}{" + captions + "}{}{Figure}{}";
}

std::string ListText(ListNode* list) { return list ? paragraph_test::NativeText(*list) : std::string("-"); }

struct Fixture {
    text_test::TextNames names;
    FixedMetricsFacade facade;
    TextDrawState state{nullptr, &facade, 1};
    std::unique_ptr<ListNode> list;
    FrameNode* frame = nullptr;

    explicit Fixture(const std::string& text)
    {
        list = paragraph_test::ReadList(kKindPara, text);
        frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
    }
    Extent Layout()
    {
        ExtentRecord extent;
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        Extent whole;
        frame->GetExtent(whole, state.Key());
        return whole;
    }
    std::string Text() { return paragraph_test::NativeText(*list); }
};

TEST(FrameCaption, CaptionsReadIntoListsAndWriteBackAsRead)
{
    struct Case {
        const char* placement;
        const char* captions;
        const char* above;  // long list above ("-" none)
        const char* below;  // long list below
        const char* belowShort;  // short list below
        const char* shownAbove;  // what GetCaption gives above / below
        const char* shownBelow;
    } cases[] = {
        {"ftbpF", "", "-", "-", "-", "-", "-"},
        {"ftbpF", "\\Qcb{A cat}", "-", "A cat", "-", "-", "A cat"},
        {"ftbpF", "\\Qct{Top}\\Qcb{Bottom}", "Top", "Bottom", "-", "Top", "Bottom"},
        {"ftbpF", "\\Qcb[Short]{Long one}", "-", "Long one", "Short", "-", "Long one"},
        {"ftbpF", "Plain words", "-", "Plain words", "-", "-", "Plain words"},
        {"ftbpF", "\\Qcb{}", "-", "-", "-", "-", "-"},
        // An in-line frame shows its caption above in the place below.
        {"i", "\\Qct{Top}", "Top", "-", "-", "-", "Top"},
        // Malformed: an unclosed short group is taken as the caption's text.
        {"ftbpF", "\\Qcb[unclosed", "-", "[unclosed", "-", "-", "[unclosed"},
    };
    for (const Case& c : cases) {
        const std::string text = FrameText(c.placement, c.captions);
        Fixture f(text);
        ASSERT_NE(f.frame, nullptr) << text;
        FrameCaption* above = f.frame->CaptionAbove();
        FrameCaption* below = f.frame->CaptionBelow();
        EXPECT_EQ(ListText(above ? above->List(false) : nullptr), c.above) << text;
        EXPECT_EQ(ListText(below ? below->List(false) : nullptr), c.below) << text;
        EXPECT_EQ(ListText(below ? below->List(true) : nullptr), c.belowShort) << text;
        FrameCaption* shownAbove = f.frame->GetCaption(true);
        FrameCaption* shownBelow = f.frame->GetCaption(false);
        EXPECT_EQ(ListText(shownAbove ? shownAbove->List(false) : nullptr), c.shownAbove) << text;
        EXPECT_EQ(ListText(shownBelow ? shownBelow->List(false) : nullptr), c.shownBelow) << text;
        EXPECT_EQ(f.Text(), text);
        std::unique_ptr<Element> copy = f.frame->Clone(nullptr);
        EXPECT_EQ(paragraph_test::NativeText(*copy), paragraph_test::NativeText(*f.frame)) << text;
    }
}

TEST(FrameCaption, AFrameWithCaptionsLaysOutTallerAndDrawsThem)
{
    Fixture plain(FrameText("ftbpF", ""));
    Fixture below(FrameText("ftbpF", "\\Qcb{A cat}"));
    Fixture both(FrameText("ftbpF", "\\Qct{Top}\\Qcb{A cat}"));
    Fixture wide(FrameText("ftbpF", "\\Qcb{A caption far wider than the frame is}"));
    for (Fixture* f : {&plain, &below, &both, &wide}) ASSERT_NE(f->frame, nullptr);
    const Extent bare = plain.Layout();
    const Extent withBelow = below.Layout();
    const Extent withBoth = both.Layout();
    const Extent withWide = wide.Layout();
    // One line of caption: ascent 8 + descent 2, and a 4pt gap.
    const std::int32_t gap = withBelow.depth - bare.depth - 10;
    EXPECT_GT(gap, 0);
    EXPECT_EQ(withBelow.height, bare.height);
    EXPECT_EQ(withBelow.width, bare.width);
    EXPECT_EQ(withBoth.height, bare.height + 10 + gap);
    EXPECT_EQ(withBoth.depth, withBelow.depth);
    // A caption wider than the frame widens the box around it.
    EXPECT_GT(withWide.width, bare.width);

    struct Drawn {
        Fixture* f;
        std::vector<std::u16string> texts;
    } drawn[] = {{&plain, {}}, {&below, {u"A", u"cat"}}, {&both, {u"Top", u"A", u"cat"}}};
    for (Drawn& d : drawn) {
        d.f->facade.calls.clear();
        DrawPoint origin{0, 100};
        std::int32_t skip = 0, room = 1000;
        d.f->frame->Draw(&d.f->state, origin, nullptr, skip, room);
        std::vector<std::u16string> texts;
        for (const RecordedDraw& call : d.f->facade.calls) {
            if (call.kind == RecordedDraw::kBox || call.kind == RecordedDraw::kRule || call.text.empty()) continue;
            // The box draws its own placeholder name inside it; captions
            // stand above its top or below its bottom.
            if (call.point.y >= 100 - bare.height && call.point.y <= 100 + bare.depth) continue;
            texts.push_back(call.text);
        }
        EXPECT_EQ(texts, d.texts);
        EXPECT_EQ(origin.x, d.f->Layout().width);
    }
}

// A floating frame shows its short caption only when the long one is wider
// than the frame and than a few words of text.
TEST(FrameCaption, ANarrowFloatingFrameShowsItsLongCaptionWhileItIsShort)
{
    struct Case {
        const char* width;
        const char* captions;
        const char* shown;
    } cases[] = {
        {"100pt", "\\Qcb[Short]{Long one}", "Long one"},
        {"10pt", "\\Qcb[Short]{Long one}", "Long one"},
        {"10pt", "\\Qcb[Short]{A long caption, wider than a few words of text}", "Short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.captions);
        Fixture f("\\FRAME{ftbpF}{" + std::string(c.width) + "}{50pt}{10pt}{" + c.captions + "}{}{Figure}{}");
        ASSERT_NE(f.frame, nullptr);
        f.Layout();
        ASSERT_NE(f.frame->CaptionBelow(), nullptr);
        EXPECT_EQ(ListText(f.frame->CaptionBelow()->Shown()), c.shown);
    }
}

TEST(FrameCaption, CaptionsTravelThroughThePropertyBlock)
{
    Fixture f(FrameText("ftbpF", "\\Qcb[Short]{A cat}"));
    ASSERT_NE(f.frame, nullptr);
    FrameProperties block(nullptr, 1, nullptr);
    f.frame->FillProperties(block, &f.state);
    ASSERT_NE(block.CaptionAt(false), nullptr);
    EXPECT_EQ(block.CaptionAt(true), nullptr);
    EXPECT_NE(block.CaptionAt(false), f.frame->CaptionBelow());  // a copy
    EXPECT_EQ(ListText(block.CaptionCall(false, false).get()), "A cat");
    EXPECT_EQ(ListText(block.CaptionCall(false, true).get()), "Short");
    EXPECT_EQ(block.CaptionCall(true, false), nullptr);

    // The pages give a caption above and drop the short one below.
    std::unique_ptr<ListNode> top = paragraph_test::ReadList(kKindList, "New top");
    block.SetCaption(top.get(), true, false);
    block.SetCaption(nullptr, false, true);
    block.changes = FrameProperties::kAccepted | FrameProperties::kCaptionsChanged;
    bool changed = false;
    f.frame->ApplyProperties(block, &f.state, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.Text(), FrameText("ftbpF", "\\Qct{New top}\\Qcb{A cat}"));
    block.captionAbove.reset();  // the frame holds its own copy
    EXPECT_EQ(ListText(f.frame->CaptionAbove()->List(false)), "New top");

    // Clearing the last list drops the caption; the frame then has none.
    block.SetCaption(nullptr, false, false);
    EXPECT_EQ(block.CaptionAt(false), nullptr);
    f.frame->ApplyProperties(block, &f.state, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.Text(), FrameText("ftbpF", ""));
    // The same block again changes nothing.
    f.frame->ApplyProperties(block, &f.state, changed);
    EXPECT_FALSE(changed);
}

}  // namespace
