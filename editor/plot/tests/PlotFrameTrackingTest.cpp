// A plot frame worked on with the mouse: the plot area inside the running
// engine's margins, the limits of moving the plot in its frame, the view
// angles the rotation cube starts from, and a plot turned by the cube.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ByteBuffer.h"
#include "FrameTrackers.h"
#include "PlotFrameNode.h"
#include "PlotObject.h"
#include "TextString.h"

namespace {

TEST(PlotFrameTracking, ThePlotAreaLiesInsideTheEnginesMargins)
{
    PlotObject plot;
    const TrackRect frame{0, 1000, 2000, 0};
    const struct {
        int engine;
        TrackRect area;
    } cases[] = {
        {plotengine::kNone, {0, 1000, 2000, 0}},
        // 5664, 6848, 6464 and 5280 sixty-five-thousandths.
        {plotengine::kFirst, {173, 896, 1803, 81}},
        // 1024 and 1536 of the width and the height.
        {plotengine::kThird, {31, 977, 1969, 23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const TrackRect area = PlotAreaIn(plot, frame, c.engine);
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
    }
}

TEST(PlotFrameTracking, ThePlotsRecordsLimitItsMovementAndCarryItsAngles)
{
    const TrackRect area{100, 900, 1900, 80};
    constexpr std::int32_t kDegree = 65536;
    const struct {
        const char* what;
        int plotType;
        bool xRange, yView;
        int engine;
        bool limited;
        TrackRect limit;
        bool angles;
        int theta, phi;
    } cases[] = {
        {"no engine: nothing of the plot's", 1, true, true, plotengine::kNone, false, {}, false, 0, 0},
        {"no x range, no y view: held in place", 1, false, false, plotengine::kFirst, true, {100, 80, 100, 80}, false, 0, 0},
        {"an x range: free sideways", 1, true, false, plotengine::kFirst, true, {INT_MIN, 80, INT_MAX, 80}, false, 0, 0},
        {"a y view: free up and down", 2, false, true, plotengine::kThird, true, {100, INT_MAX, 100, INT_MIN}, false, 0, 0},
        {"type 5 keeps the area as its limit, and turns", 5, false, false, plotengine::kFirst, true, {100, 900, 1900, 80}, true, 60, 30},
        {"a plot in space turns", 13, true, true, plotengine::kThird, true, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, true, -20, 150},
        {"a plot in space without an engine does not", 13, true, true, plotengine::kNone, false, {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlotObject plot;
        plot.plotType = c.plotType;
        if (c.xRange) { ASSERT_TRUE(plot.SetRangeText(0, 0, "-1", "1", false)); }
        if (c.yView) plot.rangeViewFlags |= 0x200;
        if (c.angles) {
            plot.SetTheta(c.theta);
            plot.SetPhi(c.phi);
        }
        std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 0, 0, kTrackMove, false, 1);
        AppendPlotTrackParams(*chain, plot, area, c.engine);
        TrackRect limit;
        ASSERT_EQ(chain->GetRect(kTrackContentLimit, limit), c.limited);
        if (c.limited) {
            EXPECT_EQ(limit.left, c.limit.left);
            EXPECT_EQ(limit.top, c.limit.top);
            EXPECT_EQ(limit.right, c.limit.right);
            EXPECT_EQ(limit.bottom, c.limit.bottom);
        }
        const TrackParam* angles = chain->Find(kTrackViewAngles);
        ASSERT_EQ(angles != nullptr, c.angles);
        if (angles) {
            EXPECT_EQ(angles->theta, c.theta * kDegree);
            EXPECT_EQ(angles->phi, c.phi * kDegree);
        }
    }
}

std::string Written(const PlotFrameNode& frame)
{
    ByteBuffer out;
    frame.WriteProperties(out);
    return std::string(out.GetData() ? out.GetData() : "", out.GetLength());
}

// Without a running engine the plot area is the frame's box and carries
// the frame's options; angles the cube leaves turn the plot, which is then
// computed again and written turned.
TEST(PlotFrameTracking, TheFrameGivesItsAreaAndTakesTheCubesAngles)
{
    PlotFrameNode frame(0);
    frame.ReadProperties(nullptr, TextString("language \"Lumenwrite\";type \"MAPLEPLOT\";width 2in;height 1in;"
                                             "mustRecompute FALSE;phi 30;theta 60;plottype 5;"));
    ASSERT_NE(frame.Plot(), nullptr);
    frame.ChangeOptions(0x5, 0);
    const TrackRect box{0, 1152, 2304, 0};
    std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 0, 0, kTrackMove, false, 1);
    frame.BuildTrackParams(*chain, box);
    const TrackParam* content = chain->Find(kTrackContentRect);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->rect.right, 2304);
    EXPECT_EQ(content->rect.top, 1152);
    EXPECT_EQ(content->options, 0x5);
    EXPECT_EQ(chain->Find(kTrackViewAngles), nullptr) << "no engine to turn the plot";

    EXPECT_FALSE(frame.ApplyViewAngles(60 * 65536, 30 * 65536)) << "as it is";
    EXPECT_TRUE(frame.ApplyViewAngles(90 * 65536 + 20000, -45 * 65536));
    EXPECT_EQ(frame.Plot()->GetTheta(), 90);
    EXPECT_EQ(frame.Plot()->GetPhi(), -45);
    EXPECT_TRUE(frame.Plot()->mustRecompute);
    const std::string text = Written(frame);
    EXPECT_NE(text.find("theta 90;"), std::string::npos) << text;
    EXPECT_NE(text.find("phi -45;"), std::string::npos) << text;
}

// The zoom box's rectangle becomes the plot's views: a part of the area
// zooms in, a rectangle larger than the area zooms out; a logarithmic axis
// is zoomed in its logarithms; a plot without ranges cannot be zoomed.
TEST(PlotFrameTracking, TheZoomBoxSetsThePlotsViews)
{
    const TrackRect box{0, 1000, 2000, 0};
    const struct {
        const char* what;
        int plotType;
        const char* x[2];  // the x data range (null: none)
        const char* y[2];  // the y view (null: none)
        TrackRect shown;
        bool changed;
        const char* xView[2];
        const char* yView[2];
    } cases[] = {
        {"the middle half", 1, {"-2", "2"}, {"0", "8"}, {500, 750, 1500, 250}, true, {"-1", "1"}, {"2", "6"}},
        {"out to twice the area", 1, {"-2", "2"}, {"0", "8"}, {-500, 1250, 2500, -250}, true, {"-3", "3"}, {"-2", "10"}},
        {"a logarithmic y", 20, {"0", "4"}, {"1", "10000"}, {0, 750, 2000, 250}, true, {"", ""}, {"10", "1000"}},
        {"no ranges", 1, {nullptr, nullptr}, {nullptr, nullptr}, {500, 750, 1500, 250}, false, {"", ""}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlotFrameNode frame(0);
        frame.ReadProperties(nullptr, TextString(("language \"Lumenwrite\";type \"MAPLEPLOT\";width 2in;height 1in;"
                                                  "mustRecompute FALSE;plottype " +
                                                  std::to_string(c.plotType) + ";")
                                                     .c_str()));
        PlotObject* plot = frame.Plot();
        ASSERT_NE(plot, nullptr);
        if (c.x[0]) { ASSERT_TRUE(plot->SetRangeText(0, 0, c.x[0], c.x[1], false)); }
        if (c.y[0]) {
            ASSERT_TRUE(plot->SetRangeText(5, 0, c.y[0], c.y[1], false));
            plot->rangeViewFlags |= 0x200;
        }
        EXPECT_EQ(frame.ApplyZoom(box, c.shown), c.changed);
        if (!c.changed) continue;
        EXPECT_TRUE(plot->mustRecompute);
        // The views are worked out in 16.16 parts of their spans: near
        // the exact values, to a thousandth of the span.
        const auto expectView = [&](int slot, const char* const expected[2]) {
            const std::string low = plot->GetRangeLowerText(slot, 0, 6, false);
            const std::string high = plot->GetRangeUpperText(slot, 0, 6, false);
            if (!*expected[0]) {
                EXPECT_EQ(low + high, "") << "slot " << slot;
                return;
            }
            ASSERT_FALSE(low.empty() || high.empty()) << "slot " << slot;
            const double a = std::stod(expected[0]), b = std::stod(expected[1]);
            EXPECT_NEAR(std::stod(low), a, (b - a) * 1e-3) << "slot " << slot;
            EXPECT_NEAR(std::stod(high), b, (b - a) * 1e-3) << "slot " << slot;
        };
        expectView(4, c.xView);
        expectView(5, c.yView);
    }
}

}  // namespace
