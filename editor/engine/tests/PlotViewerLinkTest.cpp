// The plot viewer slot with the real viewer program: it shows a plot's
// picture in a process of its own, is started again after it died, is
// stopped on Close; a viewer that is missing or cannot start is told and
// leaves the plot's file as it was.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <vector>
#include <sstream>
#include <string>
#include <thread>

#include "AlertRecorder.h"
#include "PlotViewerLink.h"
#include "AlertIds.h"

namespace {

namespace fs = std::filesystem;

// Waits (at most 10 s) for the viewer to end by itself.
bool EndsSoon(const PlotViewerLink& link)
{
    for (int i = 0; i < 1000 && link.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return link.IsGone();
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlotViewerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("lw-plotviewer-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The viewer under a name of its own: the editor's exit stops
        // viewers by their program name, and other tests run that.
        viewer_ = (root_ / "plotviewer-under-test").string();
        fs::create_symlink(fs::path(LW_RUNTIME_DIR) / "VCamLWX.exe", viewer_);
        picture_ = root_ / "plot.png";
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(QString::fromStdString(picture_.string()), "PNG"));
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_, picture_;
    std::string viewer_;
};

TEST_F(PlotViewerLinkTest, ShowsThePlotAndIsStartedAgainAfterItDied)
{
    PlotViewerLink link(viewer_);
    AlertRecorder alerts;
    ASSERT_TRUE(link.Open(picture_.string(), 7));
    EXPECT_EQ(link.Serial(), 7u);
    EXPECT_TRUE(link.IsRunning());
    const int first = link.Pid();
    // Asked again for the same file: the running viewer stays.
    ASSERT_TRUE(link.Open(picture_.string(), 8));
    EXPECT_EQ(link.Pid(), first);

    // The viewer dies: the slot sees it gone, and the next use starts a
    // new one.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    EXPECT_TRUE(EndsSoon(link));
    ASSERT_TRUE(link.ActivateForEditing(picture_.string(), 3));
    EXPECT_TRUE(link.IsEditing());
    EXPECT_EQ(link.PlotHandle(), 3);
    EXPECT_NE(link.Pid(), first);
    EXPECT_TRUE(link.IsRunning());

    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.IsEditing());
    EXPECT_FALSE(link.HasObject());
    EXPECT_FALSE(link.Close());
    EXPECT_TRUE(alerts.ids.empty());
}

TEST_F(PlotViewerLinkTest, AViewerThatIsMissingOrCannotShowTheFileChangesNothing)
{
    const std::string before = Bytes(picture_);
    {
        // No viewer program: told, no process, the file as it was.
        PlotViewerLink link((root_ / "no-such-viewer").string());
        AlertRecorder alerts;
        EXPECT_FALSE(link.Open(picture_.string(), 1));
        EXPECT_FALSE(link.ActivateForEditing(picture_.string(), 2));
        EXPECT_FALSE(link.IsEditing());
        EXPECT_TRUE(link.IsGone());
        EXPECT_EQ(alerts.ids, (std::vector<unsigned>{alertid::kCannotStart, alertid::kCannotStart}));
        ASSERT_FALSE(alerts.texts.empty());
        EXPECT_NE(alerts.texts[0].find("no-such-viewer"), std::string::npos) << alerts.texts[0];
    }
    {
        // A file that is no picture: the viewer ends at once by itself.
        const fs::path broken = root_ / "broken.png";
        std::ofstream(broken) << "not a picture";
        PlotViewerLink link(viewer_);
        ASSERT_TRUE(link.Open(broken.string(), 1));
        EXPECT_TRUE(EndsSoon(link));
        EXPECT_EQ(Bytes(broken), "not a picture");
    }
    EXPECT_EQ(Bytes(picture_), before);
}

// The view values go to the viewer and come back over its streams; the
// viewer exports its picture; a viewer that died answers nothing.
TEST_F(PlotViewerLinkTest, ViewValuesMakeTheRoundTripThroughTheViewer)
{
    PlotViewerLink link(viewer_);
    AlertRecorder alerts;
    ASSERT_TRUE(link.Open(picture_.string(), 1));

    // Ranges are the plot's: unknown until the editor gives them.
    PlotViewState view;
    EXPECT_FALSE(link.SendViewCalls(view, 2, false, PlotViewState::kAll));
    EXPECT_EQ(view.flags, PlotViewState::kSize | PlotViewState::kPlotRect);
    EXPECT_EQ(view.width, 40);
    EXPECT_EQ(view.rect[0], 0);
    EXPECT_GT(view.rect[1], view.rect[3]);  // turned upward

    view.flags = PlotViewState::kRanges;
    const double ranges[6] = {-1, 2, -3.5, 4.25, 0, 0};
    std::copy(ranges, ranges + 6, view.ranges);
    ASSERT_TRUE(link.PutViewValues(view, 2, PlotViewState::kAll));
    PlotViewState back;
    ASSERT_TRUE(link.SendViewCalls(back, 2, false, PlotViewState::kRanges | PlotViewState::kSize));
    EXPECT_EQ(std::vector<double>(back.ranges, back.ranges + 4), std::vector<double>(ranges, ranges + 4));
    std::string text;
    EXPECT_EQ(back.WriteRangesText(text), 1);
    EXPECT_EQ(text, "-1, 2, -3.5, 4.25, -5e-16, 5e-16");  // the empty z range widened

    // A 3-D view never asks the plot rectangle, and asks the projection.
    PlotViewState space;
    link.SendViewCalls(space, 3, false, PlotViewState::kAll);
    EXPECT_EQ(space.flags & PlotViewState::kPlotRect, 0u);
    EXPECT_EQ(space.flags & PlotViewState::kOrthogonal, PlotViewState::kOrthogonal);

    // Export: a picture file; a metafile the viewer does not write.
    const fs::path snap = root_ / "snap.png", meta = root_ / "snap.wmf";
    EXPECT_TRUE(link.ExportSnapshot(snap.string(), 1.0, 96, 75));
    EXPECT_FALSE(QImage(QString::fromStdString(snap.string())).isNull());
    EXPECT_FALSE(link.ExportSnapshot(meta.string(), 1.0, 96, 100));
    EXPECT_FALSE(fs::exists(meta));
    const struct {
        const char* file;
        int setting, quality;
    } qualities[] = {{"a.wmf", 0, 100}, {"a.WMF", 0, 75}, {"a.png", 0, 75}, {"a.wmf", 40, 40}};
    for (const auto& q : qualities) EXPECT_EQ(PlotViewerLink::ExportQuality(q.file, q.setting), q.quality) << q.file;

    // The viewer dies: a read of values already known calls nothing and
    // succeeds; any other finds the connection lost and the link closed.
    ASSERT_EQ(::kill(link.Pid(), SIGKILL), 0);
    EXPECT_TRUE(EndsSoon(link));
    EXPECT_TRUE(link.SendViewCalls(back, 2, false, PlotViewState::kRanges));
    std::vector<AutomationCall> batch{AutomationCall{"2", AutomationCall::kGet, {}, false, {}}};
    EXPECT_TRUE(PlotViewerLink::IsConnectionLost(link.Invoke(batch)));
    EXPECT_FALSE(batch[0].ok);
    EXPECT_FALSE(link.SendViewCalls(back, 2, false, PlotViewState::kAll));
    EXPECT_EQ(back.flags, 0u);
    EXPECT_TRUE(alerts.ids.empty());
}

}  // namespace
