// The MuPAD plot session: its pool of viewer links taken least recently
// used first (never one open for work), the plot coordinates of a point of
// the frame, and the per-plot flags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MupadPlotSession.h"
#include "PlotObject.h"

namespace {

PlotObject MupadPlot(MupadPlotSession& session, int dimension = 2)
{
    PlotObject plot;
    plot.plotType = 4;
    plot.SetEngineHandle(4, session.CreatePlot(dimension, false));
    return plot;
}

TEST(MupadPlotSession, ASixthPlotTakesTheLeastRecentlyUsedLinkThatIsNotOpenForWork)
{
    const int before = MupadPlotSession::PoolSize();
    MupadPlotSession::SetPoolSize(5);
    {
        // A viewer program that answers every call and ends when let go:
        // the pool's bookkeeping is what is looked at.
        const std::filesystem::path viewer = std::filesystem::temp_directory_path() / ("lw-fakeviewer-" + std::to_string(::getpid()));
        std::ofstream(viewer) << "#!/bin/sh\nwhile read call; do echo ok; done\n";
        std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
        MupadPlotSession session(viewer.string(), nullptr);
        std::vector<PlotObject> plots;
        for (int i = 0; i < 6; ++i) plots.push_back(MupadPlot(session));
        std::vector<PlotViewerLink*> links;
        for (int i = 0; i < 5; ++i) {
            links.push_back(session.AcquireLink(plots[static_cast<std::size_t>(i)], "plot.png"));
            ASSERT_NE(links.back(), nullptr);
        }
        // The first plot's viewer is open for work: its link stays.
        ASSERT_TRUE(links[0]->ActivateForEditing("plot.png", plots[0].GetEngineHandle(4)));
        PlotViewerLink* sixth = session.AcquireLink(plots[5], "plot.png");
        EXPECT_EQ(sixth, links[1]);
        EXPECT_EQ(session.LinkOf(plots[1].GetEngineHandle(4)), nullptr);
        EXPECT_EQ(session.LinkOf(plots[0].GetEngineHandle(4)), links[0]);
        // Used again, the second plot takes the third's link (now the
        // oldest), not the first's.
        EXPECT_EQ(session.AcquireLink(plots[1], "plot.png"), links[2]);
        EXPECT_EQ(session.AcquireLink(plots[0], "plot.png"), links[0]);

        // Nothing to show, or no plot: no link.
        EXPECT_EQ(session.AcquireLink(plots[3], ""), nullptr);
        PlotObject stranger;
        EXPECT_EQ(session.AcquireLink(stranger, "plot.png"), nullptr);

        // A removed plot frees its link.
        EXPECT_TRUE(session.Remove(plots[5].GetEngineHandle(4)));
        EXPECT_EQ(links[1]->PlotHandle(), 0);
        EXPECT_FALSE(session.Remove(plots[5].GetEngineHandle(4)));
        session.RemoveAll();
        std::filesystem::remove(viewer);
    }
    MupadPlotSession::SetPoolSize(before);
}

TEST(MupadPlotSession, PointsOfTheFrameBecomePlotCoordinates)
{
    MupadPlotSession session("/bin/true", nullptr);
    PlotObject plot = MupadPlot(session);
    std::string text;
    // The picture size was never read: -1.
    EXPECT_EQ(session.PointToPlotText(plot, 10, 10, 256, 128, text, false), -1);

    MupadPlotItem* item = session.Item(plot.GetEngineHandle(4));
    ASSERT_NE(item, nullptr);
    item->view.flags = PlotViewState::kSize | PlotViewState::kRanges;
    item->view.width = 256;
    item->view.height = 128;
    const double ranges[6] = {0, 10, -1, 1, 0, 0};
    std::copy(ranges, ranges + 6, item->view.ranges);
    // The plot area lies inside the MuPAD margins: 4 px left and right,
    // 3 px below and above in a frame of 256 x 128 (y upward).
    const struct {
        int x, y, type;
        bool polar;
        int result;
        const char* text;
    } cases[] = {
        {4, 3, 4, false, 0, "0,-1"},    {128, 64, 4, false, 0, "5,0"},         {128, 125, 4, true, 0, "5.09902,0.1973956"},
        {128, 64, 20, false, 0, "5,1"}, {128, 125, 21, false, 0, "100000,10"}, {257, 64, 4, false, 0, ""},
        {128, -1, 4, false, 0, ""},
    };
    for (const auto& c : cases) {
        plot.plotType = c.type;
        EXPECT_EQ(session.PointToPlotText(plot, c.x, c.y, 256, 128, text, c.polar), c.result) << c.x << "," << c.y;
        EXPECT_EQ(text, c.text) << c.x << "," << c.y;
    }
    // A plot without a handle of this session: -1, no text.
    PlotObject other;
    EXPECT_EQ(session.PointToPlotText(other, 1, 1, 256, 128, text, false), -1);
}

TEST(MupadPlotSession, FlagsAndRangesOfAPlot)
{
    MupadPlotSession session("/bin/true", nullptr);
    PlotObject plot = MupadPlot(session, 3);
    const int handle = plot.GetEngineHandle(4);
    EXPECT_FALSE(session.IsPictureOutdated(handle));
    session.SetPictureOutdated(handle, true);
    EXPECT_TRUE(session.IsPictureOutdated(handle));
    session.SetPictureOutdated(handle, false);
    EXPECT_FALSE(session.IsPictureOutdated(handle));
    EXPECT_FALSE(session.IsViewerStale(handle));
    EXPECT_TRUE(session.IsViewerStale(99));  // no such plot

    std::string text;
    EXPECT_EQ(session.WriteRangesText(handle, text), -1);  // never read
    MupadPlotItem* item = session.Item(handle);
    item->view.flags = PlotViewState::kRanges;
    const double ranges[6] = {-2, 2, 3, 3, 0, 1};
    std::copy(ranges, ranges + 6, item->view.ranges);
    EXPECT_EQ(session.WriteRangesText(handle, text), 1);
    EXPECT_EQ(text, "-2, 2, 3, 3, 0, 1");
    // The empty y range was moved apart.
    EXPECT_LT(item->view.ranges[2], 3);
    EXPECT_GT(item->view.ranges[3], 3);
    EXPECT_EQ(item->view.ranges[0], -2);
    EXPECT_EQ(session.WriteRangesText(99, text), -1);
}

}  // namespace
