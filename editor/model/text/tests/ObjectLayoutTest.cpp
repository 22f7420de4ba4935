// Layout and drawing of the object kinds through the drawing facade on the
// fixed-metrics device (10 units a character, blanks 10): widths,
// positions and line breaks around each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextRun.h"

using namespace object_test;

namespace {

class ObjectLayoutTest : public ::testing::Test {
protected:
    std::unique_ptr<ListNode> Read(const std::string& text)
    {
        auto list = std::make_unique<ListNode>(kKindPara, 1);
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
        list->ReadContent(nullptr, 1, &scanner);
        return list;
    }

    // Breaks the next line of width lineWidth from start; the new start.
    std::unique_ptr<AttrChain> Break(ListNode& root, AttrChain* start, std::int32_t lineWidth)
    {
        LineState line;
        line.Init();
        line.lineBase = lineWidth;
        AttrChain* end = nullptr;
        std::int16_t before = 0, after = 0;
        root.FindLineEnd(device.Key(), &device.state, 1, &line, start, &end, &before, &after, nullptr);
        return std::unique_ptr<AttrChain>(end);
    }

    struct Drawn {
        std::vector<std::u16string> texts;
        std::vector<std::int32_t> xs;
    };
    Drawn DrawFrom(ListNode& root, AttrChain* start)
    {
        device.facade.calls.clear();
        DrawPoint origin{0, 20};
        std::int32_t skip = 0, room = 100000;
        root.Draw(&device.state, origin, start, skip, room);
        Drawn drawn;
        for (const RecordedDraw& call : device.facade.calls) {
            if (call.kind == RecordedDraw::kBox || call.kind == RecordedDraw::kRule) continue;
            drawn.texts.push_back(call.text);
            drawn.xs.push_back(call.point.x);
        }
        return drawn;
    }

    ObjectNames names;
    ObjectMakers makers;
    FixedMetricsDevice device;
};

TEST_F(ObjectLayoutTest, ObjectsAreDrawnAsLabelsBetweenWords)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> texts;
        std::vector<std::int32_t> xs;
    };
    const Case cases[] = {
        // "ab", blank, the reference's label and key (set in by 1 inside its
        // frame, 62 wide), blank, the link's text.
        {"ab \\QTSN{ref}{x} \\HREF{u}{n}{cd}", {u"ab", u"ref: x", u"cd"}, {0, 31, 102}},
        // The index label, the gap of one blank, then the entry itself.
        {"\\index{k}z", {u"index: ", u"k", u"z"}, {0, 80, 90}},
        // A target without text shows its description; one with text its text.
        {"\\HYPERTARGET{t}{} \\HYPERTARGET{u}{ab}", {u"Target: t", u"ab"}, {0, 100}},
        // A citation reads as its bracketed key.
        {"\\QCITE{cite}{}{k}\\QTO{today}{\\today}", {u"[k]", u"today"}, {1, 33}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ListNode> root = Read(c.text);
        Break(*root, nullptr, 10000);
        const Drawn drawn = DrawFrom(*root, nullptr);
        EXPECT_EQ(drawn.texts, c.texts) << c.text;
        EXPECT_EQ(drawn.xs, c.xs) << c.text;
    }
}

// A TeX field and the other buttons show their label inside a frame, set
// in from its sides (a sixth of the text's height, at least a unit), so
// that a command the view cannot show never reads as words of the text:
// "and \\upto z." shows a framed "upto" between "and" and ".".
TEST_F(ObjectLayoutTest, ButtonsShowTheirLabelInAFrame)
{
    struct Case {
        const char* text;
        std::u16string label;
        std::int32_t frameX;
    };
    const Case cases[] = {
        {"and \\QTO{upto}{\\upto z}.", u"upto", 40},
        {"\\QTO{TeX}{\\foo}", u"TeX", 0},
        {"ab \\QTSN{ref}{x}", u"ref: x", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<ListNode> root = Read(c.text);
        Break(*root, nullptr, 10000);
        device.facade.calls.clear();
        DrawPoint origin{0, 20};
        std::int32_t skip = 0, room = 100000;
        root->Draw(&device.state, origin, nullptr, skip, room);
        const RecordedDraw* frame = nullptr;
        const RecordedDraw* label = nullptr;
        const RecordedDraw* after = nullptr;
        for (const RecordedDraw& call : device.facade.calls) {
            if (call.kind == RecordedDraw::kBox) frame = &call;
            else if (call.text == c.label) label = &call;
            else if (label && !call.text.empty()) after = &call;
        }
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(label, nullptr);
        const std::int32_t inset = 1;  // characters 8 high
        const std::int32_t width = static_cast<std::int32_t>(c.label.size()) * 10 + 2 * inset;
        EXPECT_EQ(frame->point.x, c.frameX);
        EXPECT_EQ(frame->extent.width, width);
        EXPECT_EQ(label->point.x, c.frameX + inset);
        if (after) { EXPECT_EQ(after->point.x, c.frameX + width); }
    }
    // Verbatim text and logos are what TeX prints: no frame, no inset.
    for (const char* text : {"ab \\QTv{00003}{a}b}", "ab \\TeX{}"}) {
        SCOPED_TRACE(text);
        std::unique_ptr<ListNode> root = Read(text);
        Break(*root, nullptr, 10000);
        const Drawn drawn = DrawFrom(*root, nullptr);
        ASSERT_EQ(drawn.xs.size(), 2u);
        EXPECT_EQ(drawn.xs[1], 30);
        for (const RecordedDraw& call : device.facade.calls) EXPECT_NE(call.kind, RecordedDraw::kBox);
    }
}

// A point over a laid-out link (relative to the caret's position in it)
// makes the link answer its mode and its description; a point beside it
// clears the description.
TEST_F(ObjectLayoutTest, APointOverALinkAnswersItsDescription)
{
    std::unique_ptr<ListNode> root = Read("\\HREF{u}{n}{cd}");
    Break(*root, nullptr, 10000);
    Element* link = root->ChildAt(1);
    ASSERT_EQ(link->Kind(), kKindTexLink);
    ASSERT_EQ(link->RecordValue(device.Key()), 20);
    for (const auto& [x, over] : {std::pair<std::int32_t, bool>{5, true}, {15, true}, {25, false}}) {
        SCOPED_TRACE(x);
        AttrChain at(link, 0);
        EngineRequest request(0, nullptr);
        request.SetInteger(3, 1);
        request.SetWord(1, static_cast<std::uint32_t>(x));
        request.SetWord(2, 0);
        request.SetPointer(5, &device.state);
        request.SetInteger(6, 0);
        PositionRequestBlock block;
        block.position = &at;
        block.second = &at;
        block.request = &request;
        const std::uint32_t answer = link->RequestAtPositionEx(block);
        std::int32_t mode = 0;
        request.GetInteger(6, mode);
        TextString description;
        request.GetTextString(9, description);
        if (over) {
            EXPECT_EQ(answer & 0x10001u, 0x10001u);
            EXPECT_EQ(mode, 11);
            EXPECT_FALSE(description.IsEmpty());
        } else {
            // Beside the link the default answer gives the insert mode.
            EXPECT_NE(mode, 11);
        }
    }
    // A request without integer 3 is not for the link.
    AttrChain at(link, 0);
    EngineRequest plain(0, nullptr);
    PositionRequestBlock block;
    block.position = &at;
    block.second = &at;
    block.request = &plain;
    EXPECT_EQ(link->RequestAtPositionEx(block), 0u);
}

// A reference (inserted whole) answers a point over its label box with its
// mode and key text; a point beside it gets an empty text.
TEST_F(ObjectLayoutTest, APointOverAReferenceAnswersItsKey)
{
    std::unique_ptr<ListNode> root = Read("\\QTSN{ref}{sec}");
    Break(*root, nullptr, 10000);
    Element* reference = root->ChildAt(1);
    ASSERT_EQ(reference->Kind(), kKindTexButton);
    const std::int32_t width = reference->RecordValue(device.Key());
    ASSERT_GT(width, 20);
    // The point is relative to a caret behind the object.
    for (const auto& [x, over] : {std::pair<std::int32_t, bool>{-width / 2, true}, {5, false}}) {
        SCOPED_TRACE(x);
        EngineRequest request(0, nullptr);
        request.SetInteger(3, 1);
        request.SetWord(1, static_cast<std::uint32_t>(x));
        request.SetWord(2, 0);
        request.SetPointer(5, &device.state);
        request.SetInteger(6, 0);
        PositionRequestBlock block;
        block.request = &request;
        const std::uint32_t answer = reference->RequestAtPositionEx(block);
        std::int32_t mode = 0;
        request.GetInteger(6, mode);
        TextString key;
        request.GetTextString(9, key);
        EXPECT_NE(answer & 0x10000u, 0u);
        if (over) {
            EXPECT_EQ(mode, 11);
            EXPECT_EQ(key.str(), "sec");
        } else {
            EXPECT_NE(mode, 11);
        }
    }
}

// An object does not fit at the end of a line: the line breaks at the blank
// before it and the object opens the next line.
TEST_F(ObjectLayoutTest, AnObjectTooWideForTheLineOpensTheNextOne)
{
    for (const char* text : {"ab \\QTSN{ref}{x}", "ab \\HREF{u}{n}{longlink}", "ab \\index{key}"}) {
        std::unique_ptr<ListNode> root = Read(text);
        std::unique_ptr<AttrChain> second = Break(*root, nullptr, 50);
        ASSERT_NE(second, nullptr) << text;
        EXPECT_LE(second->Index(), 2) << text;
        Break(*root, second.get(), 50);
        const Drawn drawn = DrawFrom(*root, second.get());
        ASSERT_FALSE(drawn.texts.empty()) << text;
        EXPECT_NE(drawn.texts.front(), u"ab") << text;
        // The line starts with the object (its frame, if it has one).
        ASSERT_FALSE(device.facade.calls.empty()) << text;
        EXPECT_EQ(device.facade.calls.front().point.x, 0) << text;
    }
}

TEST_F(ObjectLayoutTest, RecordsAreReusedUntilTheObjectChanges)
{
    std::unique_ptr<ListNode> root = Read("\\QTSN{ref}{x}");
    Element* object = root->ChildAt(1);
    ExtentRecord placed;
    object->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent.width, 62);  // the label and its frame's insets
    EXPECT_EQ(placed.extent.height, device.facade.ascent);
    object->SetRecordValueTree(0, 0, false);
    device.facade.charWidth = 5;
    object->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent.width, 32);
}

}  // namespace
