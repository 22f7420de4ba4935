// Places and boxes of the object kinds on the fixed-metrics device (10
// units a character, ascent 8, descent 2): links and targets as whole items
// to the line breaker and the marking walk, form fields through their
// content, and the two parts of a label structure (offsets, hit tests by
// height, boxes and character steps).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AttrChain.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextRun.h"
#include "text/FormFieldNode.h"
#include "text/LabelNode.h"

using namespace object_test;

namespace {

constexpr std::uint16_t kNoBreak = 0xFFFF;

class ObjectPositionsTest : public ::testing::Test {
protected:
    // A list read from text and laid out on one wide line.
    std::unique_ptr<ListNode> Laid(const std::string& text)
    {
        auto list = paragraph_test::ReadList(kKindList, text);
        LineState line;
        line.Init();
        list->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
        return list;
    }

    // A chain of positions from node through the given indexes.
    static std::unique_ptr<AttrChain> Chain(Element* node, std::initializer_list<int> indexes)
    {
        AttrChain* head = nullptr;
        AttrChain* tail = nullptr;
        for (int index : indexes) {
            auto* level = new AttrChain(node, index);
            if (tail) {
                tail->SetNext(level);
            } else {
                head = level;
            }
            tail = level;
            node = node ? node->ChildAt(index) : nullptr;
        }
        return std::unique_ptr<AttrChain>(head);
    }

    ObjectNames names;
    ObjectMakers makers;
    FixedMetricsDevice device;
};

// The word-selection search at a point over a link's or a target's text
// takes the whole item: the two places are around it in the list, never
// inside it.
TEST_F(ObjectPositionsTest, LinksAndTargetsAreOneItemToTheBreakSearch)
{
    const char* const cases[] = {
        "ab \\HREF{u}{n}{cd ef}",
        "ab \\HYPERTARGET{t}{cd ef}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto list = Laid(text);
        ASSERT_EQ(list->ChildCount(), 3);
        // x 45 lies over "cd ef", 15 units into the item.
        HitPoint point{45, 0};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_NE(list->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, &before, &after), kNoBreak);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(before->Index(), 2);
        EXPECT_EQ(after->Index(), 3);
        EXPECT_EQ(before->Next(), nullptr);
        EXPECT_EQ(after->Next(), nullptr);
        delete before;
        delete after;
        // The item itself answers no place.
        point = HitPoint{15, 0};
        EXPECT_EQ(list->ChildAt(3)->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, &before, &after), kNoBreak);
    }
}

// Once marking is active, a link or a target is marked whole even where a
// plain list would be walked into (the stop byte set); before the walk is
// active, or once its end is found, the container's walk runs.
TEST_F(ObjectPositionsTest, AnActiveMarkingTakesALinkWhole)
{
    struct Case {
        const char* text;
        std::uint8_t stateIn;
        std::int32_t direction;
        std::uint8_t stateOut;
    };
    const Case cases[] = {
        {"\\HREF{u}{n}{cd}", 1, 2, 1 | 2},
        {"\\HREF{u}{n}{cd}", 1, 1, 1 | 4},
        {"\\HYPERTARGET{t}{cd}", 1, 2, 1 | 2},
        {"\\HYPERTARGET{t}{cd}", 1, 1, 1 | 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto list = Laid(c.text);
        Element* item = list->ChildAt(1);
        MarkWalkRecord record;
        record.first = 1;  // stop at this level: a plain list would look inside
        record.state = c.stateIn;
        MarkRangeBlock block;
        block.record = &record;
        block.direction = c.direction;
        block.first = new AttrChain(item, 1);
        block.second = new AttrChain(item, 1);
        item->MarkRange(block);
        EXPECT_EQ(record.state, c.stateOut);
        EXPECT_EQ(block.first, nullptr);
        EXPECT_EQ(block.second, nullptr);
    }
}

// A rich input field "ab" (SIZE 0: 20 letters wide, one inset of 10 each
// side): places inside its content are measured from the field's edge,
// boxes come from the content, the break search answers only over the
// content.
TEST_F(ObjectPositionsTest, FormFieldPlacesLieInsideTheirContent)
{
    FormFieldNode field(1);
    const std::string text = "{<INPUT TYPE=\"RICHTEXT\" NAME=\"n\" VALUE=\"6162\" SIZE=0>}";
    TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
    ASSERT_EQ(field.ReadContent(nullptr, 1, &scanner), kReadOk);
    ExtentRecord placed;
    field.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    ASSERT_EQ(placed.extent.width, 220);
    ListNode* content = field.Content();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->ChildCount(), 1);  // the word "ab"

    // Between "a" and "b".
    auto middle = Chain(&field, {1, 1, 1});
    auto end = Chain(&field, {1, 1});
    struct OffsetCase {
        AttrChain* start;
        AttrChain* end;
        std::int32_t x;
    };
    const OffsetCase offsets[] = {
        {nullptr, middle.get(), 10 + 10},  // the inset and "a"
        {middle.get(), nullptr, 220 - 10 - 10},  // from there to the right edge
        {middle.get(), end.get(), 10},  // inside the content: "b"
        {nullptr, nullptr, 0},
    };
    for (const OffsetCase& c : offsets) {
        OffsetPair out;
        field.RangeOffset(out, &device.state, c.start, c.end);
        EXPECT_EQ(out.first, c.x);
    }

    // The box of a range inside the content is on the content's line.
    PositionBoxResult box;
    EXPECT_TRUE(field.PositionBox(middle.get(), end.get(), 120, 130, DrawPoint{0, 100}, box, &device.state, 0, 0));
    EXPECT_EQ(box.top, 100 + 8);
    EXPECT_EQ(box.bottom, 100 - 2);

    struct BreakCase {
        std::int32_t x;
        bool answers;
    };
    for (const BreakCase& c : {BreakCase{5, false}, BreakCase{15, true}, BreakCase{25, true}, BreakCase{35, false}}) {
        SCOPED_TRACE(c.x);
        HitPoint point{c.x, 0};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        const std::uint16_t answer = field.PositionsNearOffset(point, nullptr, device.Key(), 1, 0, &before, &after);
        EXPECT_EQ(answer != kNoBreak, c.answers);
        for (AttrChain* place : {before, after}) {
            if (!place) continue;
            EXPECT_EQ(place->Node(), &field);
            EXPECT_EQ(place->Index(), 1);
            ASSERT_NE(place->Next(), nullptr);
            EXPECT_EQ(place->Next()->Node(), content);
            delete place;
        }
        if (c.answers) { EXPECT_NE(before, nullptr); }
    }

    // A push button has no places inside: its box is its extent.
    FormFieldNode button(1);
    const std::string buttonText = "{<INPUT TYPE=\"BUTTON\" NAME=\"b\" VALUE=\"Go\">}";
    TextRun buttonScanner(buttonText.c_str(), static_cast<int>(buttonText.size()), nullptr);
    button.ReadContent(nullptr, 1, &buttonScanner);
    button.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    HitPoint point{20, 0};
    EXPECT_EQ(button.PositionsNearOffset(point, nullptr, device.Key(), 1, 0, nullptr, nullptr), kNoBreak);
    EXPECT_TRUE(button.PositionBox(nullptr, nullptr, 0, 40, DrawPoint{0, 100}, box, &device.state, 0, 0));
    EXPECT_EQ(box.top, 100 + 8 + 4);
    EXPECT_EQ(box.bottom, 100 - 2 - 4);
}

// "\Qlt{a}{bcd}": the base "bcd" at (0, 0), the label "a" centred above it
// at (10, -12) (y downwards: the base's ascent 8, a gap of 2, the label's
// descent 2); "\Qlb{a}{bcd}" has the label at (10, 12).
TEST_F(ObjectPositionsTest, APointGoesToTheLabelPartAtItsHeight)
{
    struct Case {
        const char* text;
        std::int32_t x;
        std::int32_t y;
        int part;  // 0: no position
        std::int32_t q;  // the distance passed to the caret
    };
    const Case cases[] = {
        {"\\Qlt{a}{bcd}", 12, 0, 1, 10},  {"\\Qlt{a}{bcd}", 12, 8, 1, 10},  // the base's top still is the base
        {"\\Qlt{a}{bcd}", 12, 9, 2, 10},  // above it: the label
        {"\\Qlt{a}{bcd}", 28, 15, 2, 20},  // right of the label: its end
        {"\\Qlt{a}{bcd}", 0, 15, 0, 0},  // the left edge: before the node
        {"\\Qlb{a}{bcd}", 12, 0, 1, 10},  {"\\Qlb{a}{bcd}", 12, -3, 1, 10},  // the base's descent
        {"\\Qlb{a}{bcd}", 12, -5, 2, 10},  // below the label's top (-4)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        auto list = Laid(c.text);
        Element* node = list->ChildAt(1);
        ASSERT_EQ(node->RecordValue(device.Key()), 30);
        HitPoint point{c.x, c.y};
        std::int32_t q = 0;
        std::unique_ptr<AttrChain> found(node->PositionFromPoint(point, nullptr, &device.state, 0, 0, q, nullptr));
        if (c.part == 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(point.x, -1);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Index(), c.part);
        ASSERT_NE(found->Next(), nullptr);
        EXPECT_EQ(found->Next()->Node(), node->ChildAt(c.part));
        EXPECT_EQ(q, c.q);
        // The place found lies where the caret's distance says.
        OffsetPair offset;
        node->RangeOffset(offset, &device.state, nullptr, found.get());
        EXPECT_EQ(offset.first, c.q);
    }
}

TEST_F(ObjectPositionsTest, LabelOffsetsAndBoxesSpanTheParts)
{
    auto list = Laid("\\Qlt{a}{bcd}");
    Element* node = list->ChildAt(1);
    auto baseStart = Chain(node, {1, 0});
    auto baseEnd = Chain(node, {1, 1});
    auto labelEnd = Chain(node, {2, 1});
    struct Case {
        AttrChain* start;
        AttrChain* end;
        std::int32_t x;
        std::int32_t y;
    };
    const Case cases[] = {
        {baseStart.get(), baseEnd.get(), 30, 0},  // within the base: its own answer
        {baseEnd.get(), labelEnd.get(), -10, -12}, {nullptr, labelEnd.get(), 20, -12},
        {labelEnd.get(), nullptr, 10, 12},         {nullptr, nullptr, 30, 0},
    };
    for (const Case& c : cases) {
        OffsetPair out;
        node->RangeOffset(out, &device.state, c.start, c.end);
        EXPECT_EQ(out.first, c.x);
        EXPECT_EQ(out.second, c.y);
    }

    // Within the label the box is the label's line (boxes count upwards).
    auto labelStart = Chain(node, {2, 0});
    PositionBoxResult box;
    EXPECT_TRUE(node->PositionBox(labelStart.get(), labelEnd.get(), 60, 70, DrawPoint{0, 100}, box, &device.state, 0, 0));
    EXPECT_EQ(box.top, 100 + 12 + 8);
    EXPECT_EQ(box.bottom, 100 + 12 - 2);
    // Across the parts: the whole node, from the start's point back to its edge.
    box = PositionBoxResult{};
    EXPECT_TRUE(node->PositionBox(baseEnd.get(), labelEnd.get(), 80, 70, DrawPoint{0, 100}, box, &device.state, 0, 0));
    EXPECT_EQ(box.left, 50);
    EXPECT_EQ(box.right, 80);
    EXPECT_EQ(box.top, 100 + 20);
    EXPECT_EQ(box.bottom, 100 - 2);

    // On the baseline the range comes from the base; left of a narrower
    // base there is none.
    HitPoint point{15, 0};
    AttrChain* before = nullptr;
    AttrChain* after = nullptr;
    EXPECT_NE(node->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, &before, &after), kNoBreak);
    for (AttrChain* place : {before, after}) {
        if (!place) continue;
        EXPECT_EQ(place->Index(), 1);
        delete place;
    }
    // Above the base the label's word ("bcd", 12 up) answers; in the gap
    // between the base and the label nothing does.
    point = HitPoint{15, 15};
    before = after = nullptr;
    EXPECT_NE(node->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, &before, &after), kNoBreak);
    std::unique_ptr<AttrChain> labelBefore(before), labelAfter(after);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(before->Index(), 2);
    EXPECT_EQ(after->Index(), 2);
    point = HitPoint{15, 9};
    EXPECT_EQ(node->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, nullptr, nullptr), kNoBreak);
    auto wide = Laid("\\Qlt{abc}{d}");
    point = HitPoint{5, 0};
    EXPECT_EQ(wide->ChildAt(1)->PositionsNearOffset(point, nullptr, device.Key(), 1, 0, nullptr, nullptr), kNoBreak);
}

// Character steps run through the base, then the label, and leave the
// node at either end; going back the other way round.
TEST_F(ObjectPositionsTest, CharacterStepsCrossFromTheBaseToTheLabel)
{
    auto list = Laid("\\Qlt{a}{bcd}");
    Element* node = list->ChildAt(1);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "back");
        AttrChain* position = nullptr;
        std::vector<std::pair<int, std::int32_t>> walked;
        while (walked.size() < 20 && node->StepCharacter(&position, nullptr, forward, 0)) {
            ASSERT_NE(position, nullptr);
            OffsetPair at;
            node->RangeOffset(at, &device.state, nullptr, position);
            walked.emplace_back(position->Index(), at.first);
        }
        delete position;
        const std::vector<std::pair<int, std::int32_t>> expected =
            forward ? std::vector<std::pair<int, std::int32_t>>{{1, 0}, {1, 10}, {1, 20}, {1, 30}, {2, 10}, {2, 20}}
                    // A list steps back over a word whole, as it does in text.
                    : std::vector<std::pair<int, std::int32_t>>{{2, 20}, {2, 10}, {1, 30}, {1, 0}};
        EXPECT_EQ(walked, expected);
    }
}

}  // namespace
