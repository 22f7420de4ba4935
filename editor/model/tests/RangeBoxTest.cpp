// Range boxes against a scripted selection end, the fixed-point vector
// operations and the small counters of find and replace.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FixedVector3.h"
#include "RangeBox.h"
#include "SearchCounters.h"
#include "StateRecords.h"

namespace {

// A stretch of fixed size; records what it is asked.
struct StretchScript {
    std::int32_t width = 40;
    std::int32_t ascent = 10;
    std::int32_t descent = 3;
    // Becomes the answer of LayoutTo: true leaves the box with Open() at 0, false with Open() at
    // 1.
    bool endsInside = true;
    int layouts = 0;
    // Counts plain and highlighted draws alike, so a test of this number does not tell which of
    // the two ran.
    int draws = 0;
    int stretchEnds = 0;
    DrawPoint lastDrawPoint;
    // The point as the box passed it in, already in the stretch's own frame; HitTest,
    // HitTestClamped and PositionAtX all write it.
    DrawPoint lastHitPoint;
    int lastPart = 0;
    // Added by HitTest to the point it was given, so that a test can see the change travel back to
    // the caller's point.
    DrawPoint hitAdjustment{2, -1};
};

// A selection end that measures and draws nothing itself: it answers from a StretchScript and
// notes each request there. Copies share the same script, so whatever a box does through its own
// copies still shows up in the test's script. The place is a plain number that stands for the
// position in the text and matters only to Contains.
class ScriptedEnd : public SelectionEnd {
public:
    explicit ScriptedEnd(StretchScript* script, int place = 0) : script_(script), place_(place) {}
    std::unique_ptr<SelectionEnd> Copy() const override { return std::make_unique<ScriptedEnd>(script_, place_); }
    TaggedPart* Owner() const override { return nullptr; }
    bool LayoutTo(const SelectionEnd&, const RangeLayoutRequest&, RangeLayoutMetrics& metrics, std::uint8_t& state) override
    {
        ++script_->layouts;
        metrics.width = script_->width;
        metrics.ascent = script_->ascent;
        metrics.descent = script_->descent;
        // The values 7, 8 and 5 differ from each other, so a box that mixed up the two layout
        // values or the state would fail the test.
        metrics.value1 = 7;
        metrics.value2 = 8;
        state = 5;
        return script_->endsInside;
    }
    void MarkStretchEnd(const SelectionEnd&, const RangeLayoutRequest&) override { ++script_->stretchEnds; }
    void DrawTo(const SelectionEnd&, TextDrawState*, DrawPoint point, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) override
    {
        ++script_->draws;
        script_->lastDrawPoint = point;
    }
    void DrawHighlightedTo(const SelectionEnd&, TextDrawState*, DrawPoint point, std::int32_t, std::int32_t, std::int32_t, std::uint8_t,
                           int part, Rect&, Rect&) override
    {
        ++script_->draws;
        script_->lastDrawPoint = point;
        script_->lastPart = part;
    }
    bool PointOf(const SelectionEnd&, const AttrChain*, DrawPoint& out) override
    {
        // A fixed answer in the stretch's frame; what PointOf on the box returns beyond (5, 1)
        // comes from the box's own origin, indent and gaps.
        out = DrawPoint{5, 1};
        return true;
    }
    bool HitTest(const SelectionEnd&, DrawPoint& point, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) override
    {
        // Recorded before the adjustment, so the script keeps what the box asked while the
        // caller's point shows what came back.
        script_->lastHitPoint = point;
        point.x += script_->hitAdjustment.x;
        point.y += script_->hitAdjustment.y;
        return true;
    }
    bool HitTestClamped(const SelectionEnd&, DrawPoint& point, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) override
    {
        script_->lastHitPoint = point;
        return true;
    }
    bool PositionAtX(const SelectionEnd&, std::int32_t x) override
    {
        script_->lastHitPoint = DrawPoint{x, 0};
        return true;
    }
    // True when this end lies at or before the other one. The cast holds only because the ends in
    // these tests are all ScriptedEnd; another kind of SelectionEnd passed here would be undefined
    // behaviour.
    bool Contains(const SelectionEnd& other) const override { return place_ <= static_cast<const ScriptedEnd&>(other).place_; }
    bool AskOwner(int, const SelectionEnd&, std::int32_t) override { return true; }

private:
    // Not owned: the script has to outlive the end and every copy made of it.
    StretchScript* script_;
    int place_;
};

// A selection with preset answers. IsActiveAt ignores which end it is given and goes by call
// order: the first call gets atStart, each later one atEnd. It therefore relies on the box asking
// about its start first, and one object serves for a single highlighted draw.
class ScriptedSelection : public ViewSelection {
public:
    bool covers = false;
    bool atStart = true;
    bool atEnd = true;
    bool IsActiveBetween(const SelectionEnd&, const SelectionEnd&, bool) override { return covers; }
    bool IsActiveAt(const SelectionEnd&) override { return first_++ == 0 ? atStart : atEnd; }

private:
    int first_ = 0;
};

// A box whose ends sit at places 1 and 4 of one script. The script is declared before the box, so
// it is destroyed after it and the ends held by the box never point to a dead script.
struct BoxFixture : ::testing::Test {
    StretchScript script;
    RangeBox box;
    void SetUp() override
    {
        ScriptedEnd start(&script, 1);
        ScriptedEnd end(&script, 4);
        // Both ends are locals that die when SetUp returns, so the tests depend on the box keeping
        // copies rather than these pointers.
        box.SetEnds(&start, &end);
    }
};

TEST(RangeBoxTest, WithoutEndsLaysOutAsOneAndDrawsNothing)
{
    RangeBox box;
    RangeLayoutRequest request;
    EXPECT_EQ(box.Layout(request), 1);
    DrawPoint origin{3, 4};
    box.Draw(nullptr, origin, true);
    EXPECT_FALSE(box.PositionAtX(5));
    DrawPoint point;
    EXPECT_FALSE(box.HitTest(point, true));
    EXPECT_FALSE(box.MatchesLayout(0));
    EXPECT_EQ(box.StartOwner(), nullptr);
    EXPECT_FALSE(box.ForwardFirst(0));
}

TEST_F(BoxFixture, LayoutStoresMetricsAndResetsCountersWhenTheHeightChanges)
{
    std::int32_t a = 9, b = 9;
    RangeLayoutRequest request;
    // The counters are passed by address, so a reset by Layout shows directly in the locals a and
    // b.
    request.counterA = &a;
    request.counterB = &b;
    EXPECT_EQ(box.Layout(request), 1);
    EXPECT_EQ(box.Width(), 40);
    EXPECT_EQ(box.Ascent(), 10);
    EXPECT_EQ(box.Descent(), 3);
    EXPECT_EQ(box.LayoutValue1(), 7);
    EXPECT_EQ(box.LayoutValue2(), 8);
    EXPECT_EQ(box.State(), 5);
    EXPECT_EQ(box.Open(), 0);
    EXPECT_EQ(script.stretchEnds, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    // The same metrics again: the counters stay; a stretch that runs on
    // past the box leaves the box open.
    a = b = 9;
    // Only the end's answer changes here, not the metrics, so the counters staying at 9 shows that
    // a box becoming open does not reset them.
    script.endsInside = false;
    EXPECT_EQ(box.Layout(request), 0);
    EXPECT_EQ(box.Open(), 1);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 9);
}

TEST_F(BoxFixture, MatchesLayoutComparesAFreshMeasure)
{
    box.Layout(RangeLayoutRequest{});
    EXPECT_TRUE(box.MatchesLayout(0));
    // Scaled by 1.0 nothing changes; by 4.0 the values are quantized to
    // multiples of 4 and 10 is not one.
    EXPECT_TRUE(box.MatchesLayout(0x10000));
    EXPECT_FALSE(box.MatchesLayout(4 * 0x10000));
    // The stored width is still 40; the new 41 is seen only because MatchesLayout measures the
    // stretch again.
    script.width = 41;
    EXPECT_FALSE(box.MatchesLayout(0));
    EXPECT_EQ(box.Width(), 40);  // nothing stored
}

TEST_F(BoxFixture, DrawAdvancesInALineAndStacked)
{
    box.Layout(RangeLayoutRequest{});
    box.SetIndent(2);
    // The gap above comes first, the gap below second. Drawing in a line uses neither of them.
    box.SetGaps(5, 6);

    DrawPoint origin{100, 200};
    // In a line the result is the new x, 100 + 40 = 140. The indent raises only the drawn point,
    // to 200 + 2 = 202, and the caller's y stays at 200.
    EXPECT_EQ(box.Draw(nullptr, origin, true), 140);
    EXPECT_EQ(script.lastDrawPoint, (DrawPoint{100, 202}));
    EXPECT_EQ(origin, (DrawPoint{140, 200}));

    origin = DrawPoint{100, 200};
    // Stacked: down by gap above + ascent, indent along x, then down by gap
    // below + descent.
    EXPECT_EQ(box.Draw(nullptr, origin, false), 200 - 15 - 9);
    // Stacked boxes go towards smaller y. The stretch is drawn at 200 - (5 + 10) = 185, and the
    // returned y is 185 - (6 + 3) = 176, where the next box begins.
    EXPECT_EQ(script.lastDrawPoint, (DrawPoint{102, 185}));
}

TEST_F(BoxFixture, HighlightPartFollowsWhereTheSelectionIsActive)
{
    box.Layout(RangeLayoutRequest{});
    struct Case {
        bool atStart;
        bool atEnd;
        int part;
    } cases[] = {{false, true, 1}, {false, false, 1}, {true, false, 2}, {true, true, 3}};
    // An inactive start gives part 1 whatever the end says; with an active start the end decides
    // between 2 and 3.
    for (const Case& c : cases) {
        // A new selection for each case, because its call count must start at zero for atStart to
        // be used.
        ScriptedSelection selection;
        selection.atStart = c.atStart;
        selection.atEnd = c.atEnd;
        DrawPoint origin;
        box.DrawHighlighted(selection, nullptr, origin, true);
        EXPECT_EQ(script.lastPart, c.part) << c.atStart << c.atEnd;
    }
}

TEST_F(BoxFixture, DrawSelectionMovesPastAnUncoveredBox)
{
    box.Layout(RangeLayoutRequest{});
    box.SetGaps(1, 2);
    ScriptedSelection selection;
    DrawPoint point{10, 50};
    EXPECT_FALSE(box.DrawSelection(selection, nullptr, true, point));
    EXPECT_EQ(point, (DrawPoint{50, 50}));
    EXPECT_FALSE(box.DrawSelection(selection, nullptr, false, point));
    // Stacked, the skipped box takes up both gaps and its height: (1 + 10) + (2 + 3) = 16.
    EXPECT_EQ(point, (DrawPoint{50, 50 - 16}));
    selection.covers = true;
    const int draws = script.draws;
    EXPECT_TRUE(box.DrawSelection(selection, nullptr, false, point));
    // A covered box is drawn but leaves the point alone, so here the caller gets true and an
    // unmoved point; only the uncovered box moved it.
    EXPECT_EQ(point, (DrawPoint{50, 34}));
    EXPECT_EQ(script.draws, draws + 1);
}

TEST_F(BoxFixture, HitTestsWorkInTheBoxFrame)
{
    box.Layout(RangeLayoutRequest{});
    box.SetIndent(1);
    box.SetGaps(4, 2);
    // Larger than the measured ascent of 10, yet the hit tests below still clamp and offset by 10,
    // so the minimum does not enter into them.
    box.SetMinimumAscent(12);

    // In a line: y + indent, clamped at the ascent and at -(descent + gap
    // below) to -descent; the start's adjustment moves the caller's point.
    struct Case {
        std::int32_t y;
        std::int32_t seen;
    } cases[] = {{20, 10}, {9, 10}, {8, 9}, {0, 1}, {-5, -4}, {-6, -3}, {-30, -3}};
    for (const Case& c : cases) {
        DrawPoint point{7, c.y};
        ASSERT_TRUE(box.HitTest(point, true));
        // With indent 1, y = 20 becomes 21 and is clamped to 10. The lower limit is -(3 + 2) = -5:
        // y = -5 becomes -4 and passes unchanged, while y = -6 becomes -5 and snaps to -3.
        EXPECT_EQ(script.lastHitPoint.y, c.seen) << c.y;
        // The caller's point gets only the adjustment (2, -1), never the clamped value: y = 20
        // comes back as 19 although the stretch saw 10.
        EXPECT_EQ(point, (DrawPoint{9, c.y - 1})) << c.y;
    }
    // Stacked: y + gap above + ascent, x - indent.
    DrawPoint point{7, -14};
    box.HitTest(point, false);
    // The y is -14 + 4 + 10 = 0 and the x is 7 - 1 = 6.
    EXPECT_EQ(script.lastHitPoint, (DrawPoint{6, 0}));

    // Clamped, stacked: x - indent kept within [0, width].
    point = DrawPoint{100, -14};
    box.HitTestClamped(point, false);
    EXPECT_EQ(script.lastHitPoint, (DrawPoint{40, -12}));
    // The indent is taken off before clamping: -5 - 1 = -6 is raised to 0, and 11 below becomes
    // 10.
    box.PositionAtX(-5);
    EXPECT_EQ(script.lastHitPoint.x, 0);
    box.PositionAtX(11);
    EXPECT_EQ(script.lastHitPoint.x, 10);
}

TEST_F(BoxFixture, PointOfConvertsToTheCallersFrame)
{
    box.Layout(RangeLayoutRequest{});
    box.SetIndent(3);
    box.SetGaps(2, 0);
    DrawPoint point{100, 100};
    ASSERT_TRUE(box.PointOf(nullptr, point, true));
    // In a line the indent goes to y: x = 100 + 5 and y = 100 + 1 + 3. The gap above plays no
    // part.
    EXPECT_EQ(point, (DrawPoint{105, 104}));
    point = DrawPoint{100, 100};
    ASSERT_TRUE(box.PointOf(nullptr, point, false));
    // Stacked, the indent goes to x instead, 100 + 5 + 3 = 108, and y drops by gap above plus
    // ascent, 2 + 10 = 12, to 89.
    EXPECT_EQ(point, (DrawPoint{108, 100 + 1 - 12}));
}

TEST_F(BoxFixture, ContainsEndsNeedsBothSides)
{
    StretchScript other;
    // Places 0 and 5 each overstep one side only, so the two refusals below test the start and the
    // end separately.
    ScriptedEnd inner0(&other, 2), inner1(&other, 3), outer0(&other, 0), outer1(&other, 5);
    // The other stretch lies within the box's (1 to 4).
    EXPECT_TRUE(box.ContainsEnds(inner0, inner1));
    EXPECT_FALSE(box.ContainsEnds(outer0, inner1));
    EXPECT_FALSE(box.ContainsEnds(inner0, outer1));
}

// ---- Vectors -------------------------------------------------------------------------------------

constexpr std::int32_t kOne = 0x10000;

TEST(FixedVector3Test, LengthNormalizeCrossAndDot)
{
    // Values are 16.16 fixed point with kOne as 1.0, so this is the 3-4-5 triangle.
    EXPECT_EQ(FixedVector3(3 * kOne, 4 * kOne, 0).Length(), 5 * kOne);
    EXPECT_EQ(FixedVector3(0, 0, 0).Length(), 0);
    // Components near the top of the range still sum in 64 bits.
    EXPECT_EQ(FixedVector3(0x7FFF0000, 0, 0).Length(), 0x7FFF0000);

    FixedVector3 v(0, 2 * kOne, 0);
    v.Normalize();
    EXPECT_EQ(v, (FixedVector3(0, kOne, 0)));
    FixedVector3 zero;
    // A zero vector has no direction; it has to stay zero instead of being divided by its length
    // of 0.
    zero.Normalize();
    EXPECT_EQ(zero, FixedVector3());

    FixedVector3 out;
    FixedVector3(kOne, 0, 0).Cross(out, FixedVector3(0, kOne, 0), kOne);
    EXPECT_EQ(out, (FixedVector3(0, 0, kOne)));
    // Anticommutative, and the output may be the vector itself.
    FixedVector3 a(0, kOne, 0);
    // The z part needs the old y of a, 0 * 0 - 1 * 1 = -1. Storing the new y of 0 before computing
    // z would give 0, so this fails if results are written too early.
    a.Cross(a, FixedVector3(kOne, 0, 0), kOne);
    EXPECT_EQ(a, (FixedVector3(0, 0, -kOne)));
    FixedVector3(2 * kOne, 3 * kOne, 4 * kOne).Cross(out, FixedVector3(5 * kOne, 6 * kOne, 7 * kOne), kOne);
    // By components: 3 * 7 - 4 * 6 = -3, 4 * 5 - 2 * 7 = 6 and 2 * 6 - 3 * 5 = -3.
    EXPECT_EQ(out, (FixedVector3(-3 * kOne, 6 * kOne, -3 * kOne)));

    EXPECT_EQ(FixedVector3(kOne, 2 * kOne, 3 * kOne).Dot(FixedVector3(4 * kOne, 5 * kOne, 6 * kOne), kOne), 32 * kOne);
}

// ---- Counters and toggles ----------------------------------------------------------------------------

TEST(SearchCountersTest, StepAndMark)
{
    FindState counters;
    counters.value = 12;
    counters.further = 3;
    EXPECT_EQ(counters.Step(1), 0);
    EXPECT_EQ(counters.value, 0);
    EXPECT_EQ(counters.state, 0);
    EXPECT_EQ(counters.Step(3), 1);
    EXPECT_EQ(counters.state, 2);
    // Still the starting value: neither Step(1) nor Step(3) touches it, and only Step(4) clears
    // it.
    EXPECT_EQ(counters.further, 3);
    EXPECT_EQ(counters.Step(4), 2);
    EXPECT_EQ(counters.further, 0);
    // Other kinds give kind - 4 and change nothing.
    for (std::int32_t kind : {0, 2, 5, 9, -1}) EXPECT_EQ(counters.Step(kind), kind - 4) << kind;
    EXPECT_EQ(counters.stepCount, 2);

    counters.Mark(true);
    counters.Mark(true);
    EXPECT_EQ(counters.state, 1);
    // Counts the calls with true, not the changes of state: the second call left the state at 1
    // and still counted.
    EXPECT_EQ(counters.markCount, 2);
    counters.Mark(false);
    EXPECT_EQ(counters.state, 0);
    EXPECT_EQ(counters.markCount, 2);
}

TEST(ToggleStateTest, UpdateTracksChanges)
{
    ToggleState toggles;
    toggles.values = Triple{1, 2, 3, 4};
    toggles.Start(1);
    EXPECT_EQ(toggles.modeSwitch, 1);
    EXPECT_EQ(toggles.values.first + toggles.values.second + toggles.values.fourth, 0);
    // Start clears the other three values but keeps the third.
    EXPECT_EQ(toggles.values.third, 3);

    toggles.tracking = 1;
    toggles.bit2Switch = 1;
    toggles.furtherA = 5;
    toggles.Update(0x5);
    EXPECT_EQ(toggles.currentFlags, 0x5);
    // The changed flags are the old flags XOR the new ones, here 0 ^ 0x5.
    EXPECT_EQ(toggles.changedFlags, 0x5);
    EXPECT_EQ(toggles.modeSwitch, 0);
    EXPECT_EQ(toggles.furtherA, 0);
    EXPECT_EQ(toggles.bit2Switch, 1);  // bit 2 not in the flags

    // The same flags twice: nothing changed.
    toggles.Update(0x5);
    EXPECT_EQ(toggles.changedFlags, 0);
    toggles.Update(0x5);
    EXPECT_EQ(toggles.changedFlags, 0);

    // The restart flag clears the item and the values and is not kept.
    int item = 0;
    // Points to a local variable, so Update may only drop the pointer and must not free it.
    toggles.item = &item;
    toggles.values.first = 9;
    toggles.Update(0x10 | 0x2 | 0x4);
    EXPECT_EQ(toggles.item, nullptr);
    EXPECT_EQ(toggles.values.first, 0);
    EXPECT_EQ(toggles.currentFlags, 0x6);
    EXPECT_EQ(toggles.changedFlags, 0x5 ^ 0x6);
    // The earlier 0x5 already held 0x4 and left this switch at 1, so 0x4 alone does not clear it.
    EXPECT_EQ(toggles.bit2Switch, 0);

    // Without tracking the changed flags are left as they were.
    toggles.tracking = 0;
    toggles.Update(0x1);
    // The value 0x3 from the previous update remains, although the current flags did move from 0x6
    // to 0x1.
    EXPECT_EQ(toggles.changedFlags, 0x5 ^ 0x6);
    EXPECT_EQ(toggles.currentFlags, 0x1);
}

TEST(StateRecordsTest, ResetsAndHolders)
{
    LexiconLookup lookup;
    lookup.wordIndex = 7;
    lookup.count = 3;
    lookup.header[0] = 1;
    lookup.Reset();
    // The index resets to -1 rather than 0, since 0 would be a usable index; the count and header
    // go to zero.
    EXPECT_EQ(lookup.wordIndex, -1);
    EXPECT_EQ(lookup.count, 0);
    EXPECT_EQ(lookup.header[0], 0);

    RequestHolder holder;
    holder.request = std::make_unique<EngineRequest>(118, nullptr);
    holder.DropRequest();
    EXPECT_EQ(holder.request, nullptr);
    holder.DropRequest();  // twice is harmless

    DialogWorkBlock block;
    // Made nonzero first, so that the zero after Init can only come from Init itself.
    block.bytes[48] = 1;
    block.Init();
    EXPECT_EQ(block.bytes[48], 0);
    EXPECT_TRUE(ReturnTrue());
}

}  // namespace
