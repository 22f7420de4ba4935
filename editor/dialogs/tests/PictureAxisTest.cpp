#include "PictureAxis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWhole = PictureAxis::kWhole;

// An uncropped inch of picture shown at its natural size, in a frame of
// 20 twips to 22 inches.
PictureAxis Inch()
{
    PictureAxis axis;
    axis.Init(1440, 31680, 20, 0, kWhole, 1440);
    return axis;
}

TEST(PictureAxis, ScaleIsLimitedByTheFrameAndRewritten)
{
    struct Case {
        std::int32_t ratio;
        std::uint16_t result;
        std::int32_t full, ratioAfter;
    };
    const Case cases[] = {
        {2 * kWhole, 0, 2880, 2 * kWhole},
        {23 * kWhole, PictureAxis::kHitMaximum, 31680, 22 * kWhole},
        // 1 % of an inch is 14 twips, below the minimum of 20.
        {kWhole / 100, PictureAxis::kHitMinimum, 20, 910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        PictureAxis axis = Inch();
        std::int32_t ratio = c.ratio;
        EXPECT_EQ(axis.SetScale(ratio), c.result);
        EXPECT_EQ(axis.full, c.full);
        EXPECT_EQ(ratio, c.ratioAfter);
    }
}

TEST(PictureAxis, VisibleLengthBelowTheMinimumIsRaisedAndRewritten)
{
    struct Case {
        std::int32_t start, end, length;
        std::uint16_t result;
        std::int32_t lengthAfter, full;
    };
    const Case cases[] = {
        {0, kWhole, 10, PictureAxis::kHitMinimum, 20, 20},
        {0, kWhole, 720, 0, 720, 720},
        {0, kWhole, 40000, PictureAxis::kHitMaximum, 31680, 31680},
        // Half the picture shown: the whole is twice the visible length.
        {0, kWhole / 2, 720, 0, 720, 1440},
        {0, kWhole / 2, 20000, PictureAxis::kHitMaximum, 15840, 31680},
        // A window twice the picture: the visible length is the larger.
        {-kWhole / 2, kWhole + kWhole / 2, 40000, PictureAxis::kHitMaximum, 31680, 15840},
        {-kWhole / 2, kWhole + kWhole / 2, 30, PictureAxis::kHitMinimum, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " " + std::to_string(c.length));
        PictureAxis axis = Inch();
        axis.cropStart = c.start;
        axis.cropEnd = c.end;
        std::int32_t length = c.length;
        EXPECT_EQ(axis.SetVisible(length), c.result);
        EXPECT_EQ(length, c.lengthAfter);
        EXPECT_EQ(axis.full, c.full);
    }
}

TEST(PictureAxis, CroppingKeepsTheVisibleLengthWithinTheLimits)
{
    // Cut more than the whole picture from the start: the window starts at
    // the end of the picture and is as wide as the minimum.
    PictureAxis axis = Inch();
    EXPECT_EQ(axis.SetCropStart(2000), PictureAxis::kMovedEnd);
    EXPECT_EQ(axis.cropStart, kWhole);
    EXPECT_EQ(axis.Visible(), 20);
    // A negative cut from the end: blank margin after the picture.
    axis = Inch();
    EXPECT_EQ(axis.SetCropEnd(-720), 0);
    EXPECT_EQ(axis.cropEnd, kWhole + kWhole / 2);
    EXPECT_EQ(axis.Visible(), 2160);
    // ...but not past the maximum: the start follows.
    axis.maximum = 1800;
    EXPECT_EQ(axis.SetCropEnd(-720), PictureAxis::kMovedEnd);
    EXPECT_EQ(axis.Visible(), 1800);
    // Cutting from the end beyond the picture stops at its start.
    axis = Inch();
    EXPECT_EQ(axis.SetCropEnd(3000), PictureAxis::kHitMinimum | PictureAxis::kMovedStart);
    EXPECT_EQ(axis.cropEnd, 0);
    EXPECT_EQ(axis.Visible(), 20);
}

TEST(PictureAxis, TheCropWindowKeepsItsStartEndOrCentre)
{
    struct Case {
        int mode;
        std::int32_t start, end;
    };
    const Case cases[] = {{1, kWhole / 2, kWhole}, {2, 0, kWhole / 2}, {3, kWhole / 4, kWhole / 4 * 3}};
    for (const Case& c : cases) {
        PictureAxis axis = Inch();
        EXPECT_EQ(axis.SetCropWindow(720, c.mode), 0);
        EXPECT_EQ(axis.cropStart, c.start) << c.mode;
        EXPECT_EQ(axis.cropEnd, c.end) << c.mode;
    }
}

TEST(PictureAxis, InitNaturalScaleAndComparison)
{
    PictureAxis empty;
    empty.Init(0, 5000, 20, 100, 100, 0);
    EXPECT_EQ(empty.full, 5000) << "an empty window shows the whole at the maximum";
    EXPECT_EQ(empty.natural, 5000);
    PictureAxis half;
    half.Init(1440, 31680, 20, 0, kWhole / 2, 1440);
    EXPECT_EQ(half.full, 2880);
    EXPECT_EQ(half.Percentage(), 200);
    EXPECT_EQ(half.ResetToNatural(), 0);
    EXPECT_EQ(half.full, 1440);
    EXPECT_EQ(half.Window(), kWhole);
    EXPECT_TRUE(half.IsNaturalScale(true));
    PictureAxis near = Inch();
    near.full = 1445;  // 0.35 % more: the same scale
    EXPECT_TRUE(near.IsNaturalScale(false));
    EXPECT_TRUE(near.IsNaturalScale(true));
    EXPECT_EQ(near.CompareScales(Inch()), 0);
    near.full = 1450;
    EXPECT_FALSE(near.IsNaturalScale(false));
    EXPECT_FALSE(near.IsNaturalScale(true));
    EXPECT_EQ(near.CompareScales(Inch()), 2);
    EXPECT_EQ(Inch().CompareScales(near), 1);
    PictureAxis big = Inch();
    big.natural = 40000;
    EXPECT_EQ(big.ResetToNatural(), PictureAxis::kHitMaximum);
    EXPECT_EQ(big.full, 31680);
}

TEST(PictureAxis, TheAspectRatioTiesBothAxesOrNeitherChanges)
{
    // A picture 2 inches wide and 1 inch high; its height may not pass 2
    // inches.
    PictureAxis width, height;
    width.Init(2880, 31680, 20, 0, kWhole, 2880);
    height.Init(1440, 2880, 20, 0, kWhole, 1440);
    std::int32_t ratio = 3 * kWhole / 2;
    EXPECT_EQ(width.SetScaleLinked(ratio, height), 0);
    EXPECT_EQ(width.full, 4320);
    EXPECT_EQ(height.full, 2160);
    // Three times: the height stops at 2 inches, so the width takes twice.
    ratio = 3 * kWhole;
    EXPECT_EQ(width.SetScaleLinked(ratio, height), PictureAxis::kHitMaximum);
    EXPECT_EQ(height.full, 2880);
    EXPECT_EQ(width.full, 5760);
    EXPECT_EQ(ratio, 2 * kWhole);
    // A width the other axis cannot follow (its height stops at 1.5 times)
    // and this one cannot take at the limited ratio either (its minimum is
    // 5000 twips): nothing changes.
    PictureAxis wide, low;
    wide.Init(2880, 31680, 5000, 0, kWhole, 5000);
    low.Init(1440, 2160, 20, 0, kWhole, 1440);
    std::int32_t length = 5760;
    EXPECT_EQ(wide.SetVisibleLinked(length, low), PictureAxis::kHitMaximum);
    EXPECT_EQ(wide.full, 5000);
    EXPECT_EQ(low.full, 1440);
    EXPECT_EQ(length, 5000) << "the length shown is the axis's own";
}

// Scale, crop, visible size and uncropping in every order: after each step
// the pair (whole, visible) is within the frame's limits, up to a twip of
// rounding, and the visible length is the window of the whole.
TEST(PictureAxis, EveryOrderOfEditsStaysWithinTheLimits)
{
    struct Frame {
        std::int32_t natural, maximum, minimum;
    };
    const Frame frames[] = {{1440, 31680, 20}, {7200, 2880, 720}, {100, 400, 300}};
    using Edit = std::function<std::uint16_t(PictureAxis&)>;
    const std::vector<std::pair<std::string, Edit>> edits = {
        {"scale 250%",
         [](PictureAxis& a) {
             std::int32_t r = 5 * kWhole / 2;
             return a.SetScale(r);
         }},
        {"crop start", [](PictureAxis& a) { return a.SetCropStart(a.full / 3); }},
        {"crop end -", [](PictureAxis& a) { return a.SetCropEnd(-a.full / 4); }},
        {"visible 1000",
         [](PictureAxis& a) {
             std::int32_t l = 1000;
             return a.SetVisible(l);
         }},
        {"natural", [](PictureAxis& a) { return a.ResetToNatural(); }},
    };
    for (const Frame& frame : frames) {
        std::array<int, 5> order = {0, 1, 2, 3, 4};
        do {
            PictureAxis axis;
            axis.Init(frame.natural, frame.maximum, frame.minimum, 0, kWhole, std::clamp(frame.natural, frame.minimum, frame.maximum));
            std::string trail = std::to_string(frame.natural);
            for (int index : order) {
                trail += ", " + edits[static_cast<std::size_t>(index)].first;
                edits[static_cast<std::size_t>(index)].second(axis);
                const std::int32_t visible = axis.Visible();
                EXPECT_LE(std::max(axis.full, visible), frame.maximum + 1) << trail;
                EXPECT_GE(std::min(axis.full, visible), frame.minimum - 1) << trail;
                EXPECT_GE(axis.Window(), 0) << trail;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

}  // namespace
