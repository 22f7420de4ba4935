/*
 * Checks the state a line breaker carries along a line, the cached size of a box and the unit
 * conversion behind it. The line tests set fields by hand, run one or two methods and read the
 * fields back, with glue compared by its natural length in points shifted left by 16. The box
 * tests use a fake font and a device of one unit per point, so expected sizes can be worked out by
 * hand. The conversion resolution is shared state, which the tests depending on it set to 96
 * first.
 */
#include "LineLayout.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TexGlue Glue(std::int32_t points) { return TexGlue(kUnitPt, points << 16); }

// A null glue gives -1, so an expected 0 also proves that the glue object exists and has only been
// zeroed.
std::int32_t NaturalOf(const std::unique_ptr<TexGlue>& glue) { return glue ? glue->Natural().Value() : -1; }

// ---- LineState ---------------------------------------------------------------------------

TEST(LineStateTest, CommitPendingAddsTheWidthToTheActiveAccumulator)
{
    LineState line;
    line.Init();
    // The two accumulators start apart, so the result shows which one took the pending 7: widthA
    // goes from 10 to 17 while widthB stays at 20. The line's own width grows by the same 7.
    line.widthA = 10;
    line.widthB = 20;
    line.lineExtent.width = 100;
    line.pendingWidth = 7;
    line.pendingFlags = 3;
    const TexGlue pending = Glue(2);
    line.pendingGlue = std::make_unique<TexGlue>(pending);
    line.CommitPending();
    EXPECT_EQ(line.widthA, 17);
    EXPECT_EQ(line.widthB, 20);
    EXPECT_EQ(line.lineExtent.width, 107);
    EXPECT_EQ(NaturalOf(line.glueA), 2 << 16);
    EXPECT_EQ(NaturalOf(line.pendingGlue), 0);
    EXPECT_EQ(line.pendingWidth, 0);
    EXPECT_EQ(line.pendingFlags, 0);

    // With useWidthB set the same call feeds the other accumulator: widthB goes from 20 to 25 and
    // widthA keeps its 17.
    line.useWidthB = 1;
    line.pendingWidth = 5;
    line.CommitPending();
    EXPECT_EQ(line.widthB, 25);
    EXPECT_EQ(line.widthA, 17);
}

TEST(LineStateTest, CommitPendingWithTheMarkDiscardsTheWidth)
{
    LineState line;
    line.Init();
    line.widthA = 10;
    line.widthB = 20;
    line.pendingWidth = 7;
    line.pendingMark = 1;
    // The mark keeps the 7 out of both accumulators and also zeroes widthB, but the line's total
    // width still grows from 0 to 7. The mark is used up by the commit.
    line.CommitPending();
    EXPECT_EQ(line.widthA, 10);
    EXPECT_EQ(line.widthB, 0);
    EXPECT_EQ(line.lineExtent.width, 7);
    EXPECT_EQ(line.pendingMark, 0);
}

TEST(LineStateTest, SaveThenRestoreReproducesTheProgress)
{
    LineState first;
    first.Init();
    first.lineExtent = Extent{12, 4, 300};
    first.useWidthB = 1;
    // The fields mostly get different values, so a restore that mixes up two of them is noticed.
    first.counter = 3;
    first.widthA = 40;
    first.widthB = 50;
    first.glueA = std::make_unique<TexGlue>(Glue(3));
    first.glueB = std::make_unique<TexGlue>(Glue(4));
    first.pendingGlue = std::make_unique<TexGlue>(Glue(5));
    first.pendingWidth = 6;
    first.pendingFlags = 2;
    first.pendingMark = 1;
    first.carriedWidth = 8;

    LineState saved;
    saved.Init();
    saved.SaveFrom(first);
    // These two are set on the saved record after SaveFrom, so the 77 and the 1 found in the third
    // state can only have come through RestoreFrom.
    saved.lineBase = 77;
    saved.breakMark = 1;

    LineState third;
    third.Init();
    third.RestoreFrom(saved);
    EXPECT_EQ(third.lineExtent, first.lineExtent);
    EXPECT_EQ(third.useWidthB, 1);
    EXPECT_EQ(third.counter, 3);
    EXPECT_EQ(third.widthA, 40);
    EXPECT_EQ(third.widthB, 50);
    EXPECT_EQ(NaturalOf(third.glueA), 3 << 16);
    EXPECT_EQ(NaturalOf(third.glueB), 4 << 16);
    EXPECT_EQ(NaturalOf(third.pendingGlue), 5 << 16);
    EXPECT_EQ(third.pendingWidth, 6);
    EXPECT_EQ(third.pendingFlags, 2);
    EXPECT_EQ(third.pendingMark, 1);
    EXPECT_EQ(third.carriedWidth, 8);
    EXPECT_EQ(third.lineBase, 77);
    EXPECT_EQ(third.breakMark, 1);

    // The restored glues are copies: changing the source leaves them.
    first.glueA->Natural().SetValue(kUnitPt, 9 << 16);
    // Both the original glue and the saved one move to 9 points; the third state must still read
    // 3, or it would share an object with one of them.
    saved.savedGlueA->Natural().SetValue(kUnitPt, 9 << 16);
    EXPECT_EQ(NaturalOf(third.glueA), 3 << 16);
}

TEST(LineStateTest, ClearGlueKeepsOrClearsTheSavedGlues)
{
    // The flag decides about the saved set alone; the working glue, countA and counter are cleared
    // in both rounds.
    for (const bool all : {false, true}) {
        LineState line;
        line.Init();
        line.glueA = std::make_unique<TexGlue>(Glue(1));
        line.savedGlueA = std::make_unique<TexGlue>(Glue(2));
        line.savedPendingGlue = std::make_unique<TexGlue>(Glue(3));
        line.countA = 4;
        line.counter = 5;
        line.savedCounter = 6;
        line.ClearGlue(all);
        EXPECT_EQ(NaturalOf(line.glueA), 0);
        EXPECT_EQ(line.countA, 0);
        EXPECT_EQ(line.counter, 0);
        // The shift binds tighter than the conditional, so this expects either 0 or 2 points.
        EXPECT_EQ(NaturalOf(line.savedGlueA), all ? 0 : 2 << 16);
        EXPECT_EQ(NaturalOf(line.savedPendingGlue), all ? 0 : 3 << 16);
        EXPECT_EQ(line.savedCounter, all ? 0 : 6);
    }
}

TEST(LineStateTest, ClearPendingAndReset)
{
    LineState line;
    line.Init();
    line.pendingWidth = 9;
    line.carriedWidth = 1;
    line.pendingMark = 1;
    line.savedPendingWidth = 4;
    // The first flag moves the pending width into carriedWidth, 1 + 9 = 10, and the second decides
    // whether the saved pending width is cleared too.
    line.ClearPending(true, false);
    EXPECT_EQ(line.carriedWidth, 10);
    EXPECT_EQ(line.pendingWidth, 0);
    EXPECT_EQ(line.pendingMark, 0);
    EXPECT_EQ(line.savedPendingWidth, 4);
    line.ClearPending(false, true);
    EXPECT_EQ(line.savedPendingWidth, 0);

    line.lineExtent = Extent{1, 2, 3};
    line.widthA = line.widthB = 5;
    line.useWidthB = 1;
    line.lineBase = 11;
    line.Reset();
    EXPECT_EQ(line.lineExtent, Extent{});
    EXPECT_EQ(line.widthA, 0);
    EXPECT_EQ(line.widthB, 0);
    EXPECT_EQ(line.useWidthB, 0);
    EXPECT_EQ(line.carriedWidth, 0);
    EXPECT_EQ(line.lineBase, 11);  // the line breaker's own field stays
}

TEST(LineStateTest, GlueSettersAndAdders)
{
    LineState line;
    const TexGlue two = Glue(2);
    const std::int32_t count = 3;
    // Init has not been called here, so the setter has to cope with a state that holds no glue
    // yet. Set and add of the same values give 2 + 2 points and a count of 3 + 3.
    line.SetGlueA(&two, &count);
    line.AddGlueA(&two, &count);
    EXPECT_EQ(NaturalOf(line.glueA), 4 << 16);
    EXPECT_EQ(line.countA, 6);
    // A null glue sets a zero glue rather than a null one, and a null count leaves countB at 0.
    line.SetGlueB(nullptr, nullptr);
    EXPECT_EQ(NaturalOf(line.glueB), 0);
    line.AddGlueB(&two, nullptr);
    EXPECT_EQ(NaturalOf(line.glueB), 2 << 16);
    EXPECT_EQ(line.countB, 0);

    LineState copy;
    copy.CopyGlueFrom(line);
    EXPECT_EQ(NaturalOf(copy.glueA), 4 << 16);
    EXPECT_EQ(copy.countA, 6);
    line.Free();
    EXPECT_EQ(line.glueA, nullptr);
    EXPECT_EQ(NaturalOf(copy.glueA), 4 << 16);
}

TEST(ExtentRecordTest, SetLeavesTheReservedWord)
{
    ExtentRecord record;
    record.reserved = 0xABCD;
    record.Set(Extent{3, 1, 9}, 4, 5, 1);
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(record.extent, (Extent{3, 1, 9}));
    EXPECT_EQ(record.value, 4);
    EXPECT_EQ(record.code, 5);
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.reserved, 0xABCDu);
}

// ---- BoxMetrics -------------------------------------------------------------------------------

class FakeFont : public FontHandleSet {
public:
    FakeFont(int id, Extent size) : id(id), size(size) {}
    std::unique_ptr<FontHandleSet> Clone() const override { return std::make_unique<FakeFont>(id, size); }
    void CopyFrom(const FontHandleSet& other) override
    {
        const auto& font = static_cast<const FakeFont&>(other);
        id = font.id;
        size = font.size;
    }
    // Only the id counts, so two fonts with one id and different sizes are equal to the metrics
    // under test.
    bool Equals(const FontHandleSet& other) const override { return static_cast<const FakeFont&>(other).id == id; }
    bool MeasureText(const DimenDeviceContext*, Extent& out, int, int) const override
    {
        out = size;
        return true;
    }
    bool GetMetrics(const DimenDeviceContext*, Extent& out, int) const override
    {
        // The answer is twice that of MeasureText, which shows in a result which of the two calls
        // supplied the size.
        out = Extent{size.height * 2, 0, size.width * 2};
        return true;
    }
    TextString Name() const override { return "fake"; }

    int id;
    Extent size;
};

// One device unit per point.
class PointDevice : public DimenDeviceContext {
public:
    std::int32_t DeviceToScaled(std::int32_t length, bool) const override { return length * 65536; }
    std::int32_t ScaledToDevice(std::int32_t scaled, bool) const override { return scaled / 65536; }
    std::int32_t CharWidth(char16_t) const override { return 5; }
};

TEST(BoxMetricsTest, UpdateWithABoxReportsChangesOnly)
{
    const PointDevice device;
    const FakeFont font(1, Extent{10, 0, 30});
    // The triple takes width, height, depth, while Extent starts with the height and ends with the
    // width.
    const DimenTriple box(40 << 16, 12 << 16, 3 << 16, kUnitPt);
    BoxMetrics metrics;
    EXPECT_TRUE(metrics.Update(&font, &box, &device));
    EXPECT_EQ(metrics.width, 40);
    EXPECT_EQ(metrics.height, 12);
    EXPECT_EQ(metrics.depth, 3);
    EXPECT_EQ(metrics.unit, kUnitPt);
    EXPECT_FALSE(metrics.Update(&font, &box, &device));

    const DimenTriple wider(50 << 16, 12 << 16, 3 << 16, kUnitPt);
    EXPECT_TRUE(metrics.Update(&font, &wider, &device));
    EXPECT_EQ(metrics.width, 50);

    // A box of zero height is not taken over: the call reports no change.
    const DimenTriple flat(50 << 16, 0, 3 << 16, kUnitPt);
    EXPECT_FALSE(metrics.Update(&font, &flat, &device));
    EXPECT_EQ(metrics.width, 50);

    // Size and box stay as they were, so the new id alone must count as a change.
    const FakeFont other(2, Extent{10, 0, 30});
    EXPECT_TRUE(metrics.Update(&other, &wider, &device));
    EXPECT_TRUE(metrics.Update(nullptr, &wider, &device));
    EXPECT_EQ(metrics.Font(), nullptr);
    EXPECT_FALSE(metrics.Update(nullptr, &wider, &device));
}

TEST(BoxMetricsTest, UpdateWithoutABoxMeasuresTheText)
{
    const PointDevice device;
    // The negative height comes out as 14, its absolute value.
    const FakeFont font(1, Extent{-14, 0, 30});
    BoxMetrics metrics(&font, nullptr, &device);
    EXPECT_EQ(metrics.width, 30);
    EXPECT_EQ(metrics.height, 14);
    EXPECT_EQ(metrics.converted, 0);
    EXPECT_FALSE(metrics.Update(&font, nullptr, &device));

    // This path reads GetMetrics, hence the doubled 60 and 28.
    EXPECT_TRUE(metrics.UpdateForDevice(&font, nullptr, &device));
    EXPECT_EQ(metrics.width, 60);
    EXPECT_EQ(metrics.height, 28);
}

TEST(BoxMetricsTest, NormalizeConvertsOnce)
{
    SetUnitConvertResolution(96);
    const PointDevice device;
    const FakeFont font(1, Extent{0, 0, 0});
    BoxMetrics metrics;
    metrics.Update(&font, nullptr, &device);
    // At resolution 96 the value 96 * 7227 = 693792 converts to exactly 144000, so rounding plays
    // no part. A second Normalize must return false and leave the width, since converting again
    // would shrink it.
    metrics.width = 96 * 7227;
    metrics.height = 2 * 96 * 7227;
    EXPECT_TRUE(metrics.Normalize());
    EXPECT_EQ(metrics.width, 144000);
    EXPECT_EQ(metrics.height, 288000);
    EXPECT_FALSE(metrics.Normalize());
    EXPECT_EQ(metrics.width, 144000);
}

TEST(UnitConvertTest, ForwardAndBack)
{
    SetUnitConvertResolution(96);
    std::int32_t values[2] = {96 * 7227, 0};
    UnitConvertForward(values, 2);
    EXPECT_EQ(values[0], 144000);
    EXPECT_EQ(values[1], 0);
    UnitConvertBack(values, 1);
    EXPECT_EQ(values[0], 96 * 7227);
    SetUnitConvertResolution(0);  // ignored
    EXPECT_EQ(UnitConvertResolution(), 96);
}

}  // namespace
