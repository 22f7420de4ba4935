// Maple plots drawn by the editor's drawing functions on a raster device,
// through the engine host: solid and dashed lines, the plot's view text,
// and a disposed plot that is no longer there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "EngineWrapper.h"
#include "HostEngine.h"
#include "platform/gdi/DeviceContext.h"

namespace {

bool IsRed(lwp::Colour c) { return lwp::RedOf(c) > 150 && lwp::RedOf(c) - lwp::GreenOf(c) > 60; }

// The red runs along the image row that holds the most red.
int RedRunsOnTheRedRow(lwp::DeviceContext& dc, int width, int height)
{
    int bestRow = -1, most = 0;
    for (int y = 0; y < height; ++y) {
        int n = 0;
        for (int x = 0; x < width; ++x) {
            lwp::Colour c{};
            n += dc.PixelAt(x, y, c) && IsRed(c);
        }
        if (n > most) most = n, bestRow = y;
    }
    int runs = 0;
    bool inside = false;
    for (int x = 0; bestRow >= 0 && x < width; ++x) {
        lwp::Colour c{};
        const bool red = dc.PixelAt(x, bestRow, c) && IsRed(c);
        runs += red && !inside;
        inside = red;
    }
    return runs;
}

TEST(MaplePlotDrawing, SolidAndDashedLinesAndTheViewText)
{
    lwp::EnsureGuiApplication();
    host_test::FolderSettings settings;
    ASSERT_TRUE(host_test::StartMaple(settings));
    EngineBase* engine = EngineManager::Instance().CurrentWrapper()->Engine();
    ASSERT_NE(engine, nullptr);
    struct Case {
        int lineStyle;
        int fewestRuns, mostRuns;
    };
    // Style 1 is solid; style 4 dashes with the pattern [0, 6), [10, 12) of 16.
    for (const Case& c : {Case{1, 1, 1}, Case{4, 8, 200}}) {
        SCOPED_TRACE(c.lineStyle);
        char command[200];
        std::snprintf(command, sizeof command,
                      "QPLT1:=plot({1/2},q1x=0..1,color=COLOR(RGB, 1, 0, 0),linestyle=%d,thickness=1):"
                      "display([QPLT1],axes=NONE)",
                      c.lineStyle);
        ByteBuffer text(command);
        ASSERT_TRUE(engine->EvaluateRaw(text, true));
        const int plot = engine->TakeLastCreatedPlot();
        ASSERT_GE(plot, 0);
        EXPECT_EQ(engine->TakeLastCreatedPlot(), -1);
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(400, 300, 96);
        const int unit = 1152 / 96;  // logical units per pixel
        engine->SelectPlotObject(plot, 0, 0, 400 * unit, 300 * unit);
        engine->DrawPlotIntoContexts(plot, dc.get(), dc.get());
        const int runs = RedRunsOnTheRedRow(*dc, 400, 300);
        EXPECT_GE(runs, c.fewestRuns);
        EXPECT_LE(runs, c.mostRuns);
        std::string view;
        EXPECT_EQ(engine->WritePlotView(plot, view), 1);
        EXPECT_EQ(view.compare(0, 6, "0, 1, "), 0) << view;
        engine->DisposePlot(plot);
        EXPECT_EQ(engine->WritePlotView(plot, view), -1);
    }
    host_test::StopMaple();
}

// The ink of dark pixels across the top band of the image (where the
// header stands): its width in pixels, 0 without ink.
int HeaderInkWidth(lwp::DeviceContext& dc, int width, int height)
{
    int left = width, right = -1;
    for (int y = 0; y < height / 8; ++y)
        for (int x = 0; x < width; ++x) {
            lwp::Colour c{};
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 100 && lwp::GreenOf(c) < 100 && lwp::BlueOf(c) < 100)
                left = std::min(left, x), right = std::max(right, x);
        }
    return right < left ? 0 : right - left + 1;
}

// A header beyond Latin-1 is drawn as the characters it holds: four Greek
// capitals stand as wide as four Latin ones, not as the eight characters
// their UTF-8 bytes would make one by one.
TEST(MaplePlotDrawing, AHeaderBeyondLatin1IsDrawnAsItsCharacters)
{
    lwp::EnsureGuiApplication();
    host_test::FolderSettings settings;
    ASSERT_TRUE(host_test::StartMaple(settings));
    EngineBase* engine = EngineManager::Instance().CurrentWrapper()->Engine();
    ASSERT_NE(engine, nullptr);
    auto inkOf = [&](const std::string& header) {
        const std::string command = "QPLT1:=plot({1/2},q1x=0..1):display([QPLT1],axes=NONE,title=\"" + header +
                                    "\",titlefont=[\"DejaVu Sans\",ROMAN,24])";
        ByteBuffer text(command.c_str());
        EXPECT_TRUE(engine->EvaluateRaw(text, true));
        const int plot = engine->TakeLastCreatedPlot();
        if (plot < 0) return 0;
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(600, 400, 96);
        const int unit = 1152 / 96;
        engine->SelectPlotObject(plot, 0, 0, 600 * unit, 400 * unit);
        engine->DrawPlotIntoContexts(plot, dc.get(), dc.get());
        engine->DisposePlot(plot);
        return HeaderInkWidth(*dc, 600, 400);
    };
    const int latin = inkOf("OOOO");
    const int greek = inkOf("\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9");
    ASSERT_GT(latin, 20);
    EXPECT_GT(greek, latin * 3 / 4);
    EXPECT_LT(greek, latin * 5 / 4);
    host_test::StopMaple();
}

// The box of the dark ink of the whole image: its width and height.
std::pair<int, int> DarkInk(lwp::DeviceContext& dc, int width, int height)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            lwp::Colour c{};
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 100 && lwp::GreenOf(c) < 100 && lwp::BlueOf(c) < 100) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    return right < left ? std::make_pair(0, 0) : std::make_pair(right - left + 1, bottom - top + 1);
}

// A free text with a direction is drawn turned along it: running up the
// plot its ink stands tall; without one, or running along x, it lies wide.
TEST(MaplePlotDrawing, AFreeTextIsTurnedAlongItsDirection)
{
    lwp::EnsureGuiApplication();
    host_test::FolderSettings settings;
    ASSERT_TRUE(host_test::StartMaple(settings));
    EngineBase* engine = EngineManager::Instance().CurrentWrapper()->Engine();
    ASSERT_NE(engine, nullptr);
    struct Case {
        const char* name;
        const char* direction;
        bool tall;
    };
    const Case cases[] = {{"no direction", "", false},
                          {"along x", ",direction=[1,0]", false},
                          {"up the plot", ",direction=[0,1]", true},
                          {"down the plot", ",direction=[0,-3]", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string("QPLT1:=plot({1/2},q1x=0..1,color=COLOR(RGB, 1, 0, 0)):"
                                                "QTXT1:=textplot([0.5,0.5,\"WWWWWWWW\"],font=[\"DejaVu Sans\",ROMAN,20]") +
                                    c.direction + "):display([QPLT1,QTXT1],axes=NONE)";
        ByteBuffer text(command.c_str());
        ASSERT_TRUE(engine->EvaluateRaw(text, true));
        const int plot = engine->TakeLastCreatedPlot();
        ASSERT_GE(plot, 0);
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(600, 600, 96);
        const int unit = 1152 / 96;
        engine->SelectPlotObject(plot, 0, 0, 600 * unit, 600 * unit);
        engine->DrawPlotIntoContexts(plot, dc.get(), dc.get());
        engine->DisposePlot(plot);
        const auto [width, height] = DarkInk(*dc, 600, 600);
        ASSERT_GT(width, 0);
        if (c.tall) {
            EXPECT_GT(height, 3 * width);
        } else {
            EXPECT_GT(width, 3 * height);
        }
    }
    host_test::StopMaple();
}

}  // namespace
