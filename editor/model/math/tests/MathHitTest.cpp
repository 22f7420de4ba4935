// Hit testing of operators, scripts and decorations on the fixed-metrics
// device: a point along a formula's line and its height above the baseline
// find a part (upper or lower limit, superscript or subscript, decorated
// content) and a place in it; the positions near an offset for selecting a
// word come through the same parts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AttrChain.h"
#include "PositionPath.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathTestNames.h"
#include "math/DecorNode.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

using namespace math_test;

namespace {

class AxisFacade : public FixedMetricsFacade {
public:
    std::map<int, std::int32_t> metrics;
    std::int32_t FontMetric(DeviceKey key, int font, int id) override
    {
        auto it = metrics.find(id);
        return it != metrics.end() ? it->second : FixedMetricsFacade::FontMetric(key, font, id);
    }
};

class MathHitTest : public ::testing::Test {
protected:
    static constexpr DeviceKey kKey = 1;
    MathNamesScope names;
    AxisFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, kKey};
    std::unique_ptr<ListNode> para;

    void SetUp() override { facade.metrics = {{12, 3}, {18, 0}}; }

    // The text's first item (a formula, or the paragraph when it is
    // text) laid out on one line in the style; its child of the index, or
    // the item itself for index 0.
    Element* LaidOut(const char* text, std::uint16_t style, int child)
    {
        para = ReadPara(text);
        return LayOutFirstItem(*para, kKey, &state, style, child);
    }
};

// Each point is asked of the node itself. An answer is the position's
// path from the node down ("1.0": the upper part, before its first item);
// a miss leaves no position and either moves the point before the node (x
// negative) or moves the caller on past it (q grows by the width).
TEST_F(MathHitTest, PointsFindThePartByHeight)
{
    struct Case {
        const char* text;
        int child;  // the node's index in the formula
        std::uint16_t style;
        std::int32_t x, y;
        const char* path;  // "" for no position
        std::int32_t q;  // the caller's x after the call
        bool before;  // a miss that lies before the node
    };
    // Characters 8 high, 2 deep, 10 wide; the axis (metric 12) is 3.
    const Case cases[] = {
        // A sum in display style: limits above and below, split at the axis.
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 2, 20, "1.0", 0, false},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 2, -20, "2.0", 0, false},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 2, 4, "1.0", 0, false},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 10, 2, "2.1", 10, false},
        // On the axis itself, or where the part is missing: the glyph's
        // halves decide before or past.
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 6, 3, "", 10, false},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 4, 3, "", 0, true},
        {"$\\sum^{n}a$", 1, 0x0102, 4, -20, "", 0, true},
        // An integral keeps its limits beside it: right of the glyph, at
        // most the axis goes down, above it up.
        {"$\\int_{0}^{1}f$", 1, 0x0102, 12, 10, "1.0", 10, false},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 20, -5, "2.1", 20, false},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 12, 3, "2.0", 10, false},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 12, 4, "1.0", 10, false},
        {"$\\int_{0}f$", 1, 0x0102, 12, 10, "2.0", 10, false},
        {"$\\int^{1}f$", 1, 0x0102, 12, -10, "1.0", 10, false},
        // Over the glyph: no position.
        {"$\\int_{0}^{1}f$", 1, 0x0102, 3, 10, "", 0, true},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 7, 10, "", 20, false},
        // Inline, a sum's limits stand beside it too.
        {"$\\sum_{i}^{n}a$", 1, 0x0302, 12, 10, "1.0", 10, false},
        {"$\\sum_{i}^{n}a$", 1, 0x0302, 12, -10, "2.0", 10, false},
        // Scripts: the superscript (baseline 3 up, bottom at 1) and the
        // subscript (baseline 11 down, top at -3) share the room between
        // them at its middle, -1.
        {"$x_{i}^{2}$", 2, 0x0302, 2, 10, "1.0", 0, false},
        {"$x_{i}^{2}$", 2, 0x0302, 10, -10, "2.1", 10, false},
        {"$x_{i}^{2}$", 2, 0x0302, 2, 0, "1.0", 0, false},
        {"$x_{i}^{2}$", 2, 0x0302, 2, -2, "2.0", 0, false},
        {"$x_{i}$", 2, 0x0302, 2, 10, "2.0", 0, false},
        // Decorations: the content lies on the decoration's baseline, the
        // mark adds nothing to find; a frame's margin is its own.
        {"$\\overbrace{ab}$", 1, 0x0302, 12, 0, "1.1.1", 10, false},
        {"$\\overbrace{ab}$", 1, 0x0302, 12, 15, "1.1.1", 10, false},
        {"\\fbox{ab}", 0, 1, 24, 0, "1.1.1", 22, false},
        {"\\fbox{ab}", 0, 1, 5, 0, "", 0, true},
        // Heights carry into the parts: in an upper limit 23 above the
        // baseline, 20 is 3 below the limit's own baseline (its script's
        // subscript), 30 above it (the superscript).
        {"$\\sum^{x_{i}^{2}}a$", 1, 0x0102, 18, 20, "1.2.2.0", 10, false},
        {"$\\sum^{x_{i}^{2}}a$", 1, 0x0102, 18, 30, "1.2.1.0", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        Element* node = LaidOut(c.text, c.style, c.child);
        ASSERT_NE(node, nullptr);
        HitPoint point{c.x, c.y};
        std::int32_t q = 0;
        Extent extent;
        std::unique_ptr<AttrChain> found(node->PositionFromPoint(point, nullptr, &state, 0, 0, q, &extent));
        EXPECT_EQ(PositionPath(found.get()), c.path);
        EXPECT_EQ(q, c.q);
        if (found) {
            EXPECT_EQ(found->Node(), node);
            // The place found lies as far from the node's start as the
            // offsets of a range up to it say.
            OffsetPair offset;
            node->RangeOffset(offset, &state, nullptr, found.get());
            EXPECT_EQ(offset.first, c.q);
        }
        EXPECT_EQ(point.x < 0, c.before);
    }
}

// Ranges through the parts: the distance across and the end's vertical
// offset (downwards) from the node's baseline, by the parts' offsets. The
// sum's limits lie 12 above and 12 below it; the integral's beside it from
// x 10, the upper one 3 up and the lower 11 down.
TEST_F(MathHitTest, RangeOffsetsGoThroughThePartsOffsets)
{
    struct Case {
        const char* text;
        std::uint16_t style;
        int startPart, startIndex;  // startPart 0: from the node's start
        int endPart, endIndex;  // endPart 0: to the node's end
        std::int32_t first, second;
    };
    // Heights count upwards: the upper limit above the baseline, the lower
    // one below it; leaving a part comes back down (or up) by its height.
    const Case cases[] = {
        {"$\\sum_{i}^{n}a$", 0x0102, 0, 0, 1, 0, 0, 12},   {"$\\sum_{i}^{n}a$", 0x0102, 0, 0, 2, 1, 10, -12},
        {"$\\sum_{i}^{n}a$", 0x0102, 1, 1, 0, 0, 0, -12},  {"$\\int_{0}^{1}f$", 0x0102, 0, 0, 1, 1, 20, 3},
        {"$\\int_{0}^{1}f$", 0x0102, 1, 0, 2, 1, 10, -14}, {"$\\int_{0}^{1}f$", 0x0102, 2, 0, 2, 1, 10, 0},
        {"$\\int_{0}^{1}f$", 0x0102, 0, 0, 0, 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.startPart) + "." + std::to_string(c.startIndex) + " to " +
                     std::to_string(c.endPart) + "." + std::to_string(c.endIndex));
        Element* node = LaidOut(c.text, c.style, 1);
        ASSERT_NE(node, nullptr);
        auto at = [&](int part, int index) -> std::unique_ptr<AttrChain> {
            if (!part) return nullptr;
            auto position = std::make_unique<AttrChain>(node, part);
            position->SetNext(new AttrChain(node->PeekChild(part), index));
            return position;
        };
        std::unique_ptr<AttrChain> start = at(c.startPart, c.startIndex);
        std::unique_ptr<AttrChain> end = at(c.endPart, c.endIndex);
        OffsetPair offset;
        node->RangeOffset(offset, &state, start.get(), end.get());
        EXPECT_EQ(offset.first, c.first);
        EXPECT_EQ(offset.second, c.second);
    }
}

// A node without a layout for the key answers as any node: past it or
// before it by halves of no width.
TEST_F(MathHitTest, NoLayoutNoPosition)
{
    para = ReadPara("$\\sum_{i}^{n}x_{i}\\overline{y}$");
    Element* math = para->ChildAt(1);
    for (int i : {1, 3, 4}) {
        HitPoint point{5, 10};
        std::int32_t q = 0;
        EXPECT_EQ(math->ChildAt(i)->PositionFromPoint(point, nullptr, &state, 0, 0, q, nullptr), nullptr);
        EXPECT_EQ(q, 0);
        EXPECT_EQ(point.x, 5);
    }
}

// The positions near a point (a word selected by a double click): inside
// the part under the point (of two limits in one column, the one on the
// point's side of the gap between them), or the part of the position
// given; none over an operator's glyph or in a decoration's margin.
TEST_F(MathHitTest, PositionsNearAnOffsetComeFromTheParts)
{
    struct Case {
        const char* text;
        int child;
        std::uint16_t style;
        int inPart;  // the part of the position given; 0: none given
        std::int32_t offset;
        std::int32_t height;  // the point's height over the baseline
        std::uint16_t answer;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"$\\int_{0}^{1}f$", 1, 0x0102, 0, 5, 0, 0xFFFF, "", ""},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 0, 15, 0, 2, "1.0", "1.1"},
        {"$\\int_{0}^{1}f$", 1, 0x0102, 2, 15, 0, 2, "2.0", "2.1"},
        {"$\\int_{0}f$", 1, 0x0102, 0, 15, 0, 2, "2.0", "2.1"},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 0, 5, 12, 2, "1.0", "1.1"},
        {"$\\sum_{i}^{n}a$", 1, 0x0102, 0, 5, -8, 2, "2.0", "2.1"},
        {"$x_{i}^{2}$", 2, 0x0302, 0, 5, 0, 2, "1.0", "1.1"},
        {"$x_{i}^{2}$", 2, 0x0302, 2, 5, 0, 2, "2.0", "2.1"},
        {"\\fbox{ab}", 0, 1, 0, 5, 0, 0xFFFF, "", ""},
        {"\\fbox{ab}", 0, 1, 0, 40, 0, 0xFFFF, "", ""},
        {"\\fbox{ab}", 0, 1, 0, 20, 0, 1, "1.0", "1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset) + "," + std::to_string(c.height));
        Element* node = LaidOut(c.text, c.style, c.child);
        ASSERT_NE(node, nullptr);
        std::unique_ptr<AttrChain> given;
        if (c.inPart) {
            given.reset(new AttrChain(node, c.inPart));
            given->SetNext(node->PeekChild(c.inPart)->CreatePosition(1, 0, 0));
        }
        HitPoint point{c.offset, c.height};
        AttrChain* before = nullptr;
        AttrChain* after = nullptr;
        EXPECT_EQ(node->PositionsNearOffset(point, given.get(), kKey, c.style, 0, &before, &after), c.answer);
        std::unique_ptr<AttrChain> ownBefore(before), ownAfter(after);
        EXPECT_EQ(PositionPath(before), c.before);
        EXPECT_EQ(PositionPath(after), c.after);
    }
}

}  // namespace
