/*
 * Runs URL-named documents through the fetch path against a local test server, with the cache
 * pointed at a folder of the test's own. One test opens a TextFile on a URL and checks the line
 * read and how long the cached copy lives. The other calls FetchUrlToCache directly and uses the
 * status text hook as its clock: each non-empty text is one step, and input events are posted at
 * chosen steps. The hooks capture locals of the test by reference, so each test removes them
 * before it returns.
 */
#include "InternetAccess.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "FileSpec.h"
#include "LocalHttpServer.h"
#include "TextFile.h"
#include "platform/net/UrlFetch.h"

namespace fs = std::filesystem;

namespace {

TEST(InternetAccessTest, TextFileNamedByAUrlReadsTheFetchedCopy)
{
    // The process id keeps test processes that run at the same time out of each other's cache,
    // which matters because the test asserts that the folder is empty.
    const fs::path cache = fs::path(testing::TempDir()) / ("app-urlcache-" + std::to_string(::getpid()));
    lw::net::SetCacheFolder(cache.string());
    net_test::LocalServer server;
    std::vector<std::string> shown;
    InstallUrlHooks([&](const std::string& text) { shown.push_back(text); }, nullptr);
    {
        // The inner scope is part of the test: the file's destructor at its closing brace is what
        // releases the cached copy checked just after.
        TextFile file(FileSpec(TextString(server.Url("/doc.tex").c_str())), TextFile::kModeRead);
        ASSERT_TRUE(file.IsOpen());
        TextString line;
        ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
        // ReadLine keeps the line's newline.
        EXPECT_EQ(std::string(line.c_str()), "\\documentclass{article}\n");
        EXPECT_FALSE(fs::is_empty(cache));
    }
    // Closing the file lets the copy go.
    EXPECT_TRUE(fs::is_empty(cache));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "");  // the status bar cleared

    // A missing document is a file that cannot be opened.
    TextFile missing(FileSpec(TextString(server.Url("/missing").c_str())), TextFile::kModeRead);
    EXPECT_FALSE(missing.IsOpen());
    RemoveUrlHooks();
    EXPECT_FALSE(UrlFileHandler::IsInstalled());
    fs::remove_all(cache);
}

// Counts the presses of keys and mouse buttons that reach an object.
class InputCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false below lets the event travel on to its receiver, so counting changes
        // nothing in what is delivered.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) ++count;
        return false;
    }
};

QMouseEvent* Press(Qt::MouseButton button)
{
    // The event is allocated with new because QCoreApplication::postEvent takes ownership and
    // deletes it after delivery.
    return new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), button, button, Qt::NoModifier);
}

// A click on the frame or its status bar stops a transfer of a server that
// never answers; other input waits until the transfer has ended and is then
// delivered.
TEST(InternetAccessTest, AClickOnTheFrameStopsATransfer)
{
    app_test::Qt();
    const fs::path cache = fs::path(testing::TempDir()) / ("app-urlcancel-" + std::to_string(::getpid()));
    lw::net::SetCacheFolder(cache.string());
    net_test::LocalServer server;
    QMainWindow frame;
    auto* view = new QWidget;
    frame.setCentralWidget(view);
    auto* pane = new QLabel("ready");
    frame.setStatusBar(new QStatusBar);
    frame.statusBar()->addWidget(pane);
    InputCounter atView, atFrame;
    view->installEventFilter(&atView);
    frame.installEventFilter(&atFrame);

    enum Target { Frame, StatusPane, View };
    const struct {
        const char* what;
        Target target;
        // A factory rather than an event, so that one is created only at the moment it is posted
        // and handed over to Qt.
        std::function<QEvent*()> make;
        bool stops;
    } cases[] = {
        {"left press on the frame", Frame, [] { return Press(Qt::LeftButton); }, true},
        {"left press on the status bar", StatusPane, [] { return Press(Qt::LeftButton); }, true},
        {"Ctrl+Break", View, [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier); }, true},
        {"left press on a view", View, [] { return Press(Qt::LeftButton); }, false},
        {"right press on the frame", Frame, [] { return Press(Qt::RightButton); }, false},
        {"a key", View, [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast gives the branches of the conditional a common type, since frame, view and pane
        // are pointers to different classes.
        QObject* receiver = c.target == Frame ? static_cast<QObject*>(&frame) : c.target == View ? view : pane;
        atView.count = atFrame.count = 0;
        int step = 0, deliveredDuring = 0, stopperStep = 0;
        // The event comes at the first step; a click on the status bar ends
        // the transfer four steps later when the event did not.
        InstallUrlHooks(
            [&](const std::string& text) {
                if (text.empty()) return;
                ++step;
                // Sums what the counters hold at every step, so one early delivery shows up. An
                // event posted at step 1 and delivered at once would add 1 at each of steps 2 to
                // 5, giving 4 instead of 0.
                deliveredDuring += atView.count + atFrame.count;
                if (step == 1) QCoreApplication::postEvent(receiver, c.make());
                if (step == 5) stopperStep = step, QCoreApplication::postEvent(pane, Press(Qt::LeftButton));
            },
            [&]() -> QWidget* { return &frame; });
        char path[260];
        EXPECT_FALSE(FetchUrlToCache(FileSpec(TextString(server.Url("/stall").c_str())), path));
        // A stopping event posted at step 1 ends the transfer before a second text comes. For
        // other input the steps run on to 5, where the click on the status bar ends it.
        EXPECT_EQ(step, c.stops ? 1 : 5);
        EXPECT_EQ(stopperStep != 0, !c.stops);
        EXPECT_EQ(deliveredDuring, 0);
        QCoreApplication::processEvents();
        // The status pane has no counter, so its count is taken as 0, which fits because its one
        // case is a click that stops the transfer.
        const int kept = c.target == View ? atView.count : c.target == Frame ? atFrame.count : 0;
        EXPECT_EQ(kept, c.stops ? 0 : 1) << "held input is delivered after the transfer";
    }
    RemoveUrlHooks();
    EXPECT_TRUE(fs::is_empty(cache) || !fs::exists(cache));
    fs::remove_all(cache);
}

}  // namespace
