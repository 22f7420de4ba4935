// The arrangement of the document windows: the frame's own cascade, the
// tiling, and the place a new document window gets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <fstream>

#include "ChildFrame.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "MainFrameCombos.h"

namespace {

using app_test::DocumentWindows;

TEST(CascadeLayout, SlotsSizesAndPositions)
{
    const struct {
        int windows;
        int slots;
        QSize size;
        std::vector<std::pair<int, QPoint>> at;  // window index, position
    } cases[] = {
        {12, 10, QSize(701, 402), {{0, {0, 0}}, {9, {99, 198}}, {10, {0, 0}}, {11, {11, 22}}}},
        {3, 3, QSize(778, 556), {{0, {0, 0}}, {2, {22, 44}}}},
        {1, 1, QSize(800, 600), {{0, {0, 0}}}},
        {0, 0, QSize(800, 600), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        const framecombos::CascadeLayout layout = framecombos::Cascade(800, 600, 22, c.windows);
        EXPECT_EQ(layout.dx, 11);
        EXPECT_EQ(layout.slots, c.slots);
        EXPECT_EQ(layout.size, c.size);
        ASSERT_EQ(layout.positions.size(), static_cast<size_t>(c.windows));
        for (const auto& [index, position] : c.at) EXPECT_EQ(layout.positions[static_cast<size_t>(index)], position);
    }
}

TEST(CascadeLayout, ANewWindowTakesTheFirstFreeSlot)
{
    const struct {
        std::vector<QPoint> taken;
        QPoint slot;
    } cases[] = {
        {{}, {0, 0}}, {{{0, 0}}, {11, 22}}, {{{11, 22}, {0, 0}}, {22, 44}}, {{{0, 0}, {22, 44}}, {11, 22}}, {{{5, 5}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken.size());
        EXPECT_EQ(framecombos::FreeDocumentSlot(800, 600, 22, c.taken), c.slot);
    }
    // Every slot taken: the slots wrap at a third of the height, and after
    // as many tries as windows and one the last slot tried is the answer.
    std::vector<QPoint> all;
    for (int k = 0; k < 10; ++k) all.emplace_back(k * 11, k * 22);
    EXPECT_EQ(framecombos::FreeDocumentSlot(800, 600, 22, all), QPoint(0, 0));
}

class WindowArrange : public DocumentWindows {
protected:
    std::vector<QMdiSubWindow*> Windows()
    {
        std::vector<QMdiSubWindow*> out;
        for (QMdiSubWindow* w = app_->MainFrame()->NextCascadeWindow(nullptr); w; w = app_->MainFrame()->NextCascadeWindow(w))
            out.push_back(w);
        return out;
    }
};

TEST_F(WindowArrange, CascadeAndTileArrangeTheDocumentWindows)
{
    std::vector<std::string> files;
    for (const char* name : {"a.tex", "b.tex", "c.tex"}) files.push_back(WriteDocument(name, "Text.\n"));
    ASSERT_TRUE(Start(files));
    CMainFrame* frame = app_->MainFrame();
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    ASSERT_EQ(Windows().size(), 3u);
    // A minimised window takes no part.
    QMdiSubWindow* minimised = Windows().front();
    minimised->showMinimized();
    EXPECT_EQ(Windows().size(), 2u);
    minimised->showNormal();
    Windows().back()->showMaximized();
    QApplication::processEvents();

    ASSERT_TRUE(frame->OnCommand(viewcmd::kWindowCascade));
    QApplication::processEvents();
    const QSize area = frame->MDIClient()->viewport()->size();
    std::vector<QMdiSubWindow*> windows = Windows();
    ASSERT_EQ(windows.size(), 3u);
    const QPoint step = windows[1]->pos() - windows[0]->pos();
    EXPECT_GT(step.y(), 0);
    EXPECT_EQ(step.x(), step.y() / 2);
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(windows[i]->isMaximized());
        EXPECT_EQ(windows[i]->pos(), QPoint(static_cast<int>(i) * step.x(), static_cast<int>(i) * step.y()));
        EXPECT_EQ(windows[i]->size(), QSize(area.width() - 2 * step.x(), area.height() - 2 * step.y()));
    }

    ASSERT_TRUE(frame->OnCommand(viewcmd::kWindowTile));
    QApplication::processEvents();
    windows = Windows();
    int covered = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        const QRect a = windows[i]->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(a)) << i;
        covered += a.width() * a.height();
        for (size_t j = i + 1; j < windows.size(); ++j) EXPECT_FALSE(a.intersects(windows[j]->geometry())) << i << j;
    }
    EXPECT_GT(covered, area.width() * area.height() * 9 / 10);
}

// New Window opens a second window on the active document; with one window
// filling the area, Cascade and Tile say there is nothing to arrange (they
// once did nothing at all), and with two they arrange them.
TEST_F(WindowArrange, NewWindowOpensAnotherViewAndOneWindowIsNothingToArrange)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Text.\n")}));
    CMainFrame* frame = app_->MainFrame();
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    ASSERT_EQ(Windows().size(), 1u);
    Windows().front()->showMaximized();
    QApplication::processEvents();
    for (unsigned command : {viewcmd::kWindowCascade, viewcmd::kWindowTile}) {
        SCOPED_TRACE(command);
        frame->SetBarText(6, "");
        ASSERT_TRUE(frame->OnCommand(command));
        EXPECT_EQ(frame->StatusBar().PaneText(0), "One window fills the area: there is nothing to arrange.");
        EXPECT_TRUE(Windows().front()->isMaximized());
    }

    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_TRUE(frame->OnCommand(viewcmd::kWindowNew));
    QApplication::processEvents();
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(document->Views().size(), 2u);
    EXPECT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(app_->ActiveView(), document->Views().back());
    frame->SetBarText(6, "");
    ASSERT_TRUE(frame->OnCommand(viewcmd::kWindowTile));
    QApplication::processEvents();
    EXPECT_EQ(frame->StatusBar().PaneText(0), "");
    const std::vector<QMdiSubWindow*> windows = Windows();
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
}

TEST_F(WindowArrange, ANewWindowTakesTheUntouchedStartDocumentsPlace)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = app_->MainFrame();
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    ASSERT_EQ(app_->Documents().size(), 1u);
    const QSize area = frame->MDIClient()->viewport()->size();
    EXPECT_EQ(frame->NextDocumentPosition(true), QRect(QPoint(0, 0), area));
    // Once the start document is touched, the next window goes to a free
    // cascade slot with the rest of the area.
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Type(*view, u"x"));
    QMdiSubWindow* window = frame->NextCascadeWindow(nullptr);
    ASSERT_NE(window, nullptr);
    window->showNormal();
    window->move(0, 0);
    const QRect next = frame->NextDocumentPosition(true);
    EXPECT_GT(next.top(), 0);
    EXPECT_EQ(next.left(), next.top() / 2);
    EXPECT_EQ(next.size(), QSize(area.width() - next.left(), area.height() - next.top()));
    EXPECT_EQ(frame->NextDocumentPosition(false), next);
    // A document opened now gets its window there.
    ASSERT_NE(app_->OpenDocumentFile(WriteDocument("later.tex", "Text.\n")), nullptr);
    QMdiSubWindow* opened = frame->GetActiveFrame();
    ASSERT_NE(opened, window);
    EXPECT_EQ(opened->geometry(), next);
}

TEST_F(WindowArrange, TheStartWindowFillsTheClientAreaOnceTheFrameIsShown)
{
    // The windows of a start are made before the main window is shown and
    // laid out: each must still fill the area the shown frame gives it.
    const struct {
        const char* how;
        int files;
    } cases[] = {{"no file", 0}, {"one file", 1}, {"two files", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> files;
        for (int i = 0; i < c.files; ++i) files.push_back(WriteDocument("start" + std::to_string(i) + ".tex", "Text.\n"));
        ASSERT_TRUE(Start(files));
        CMainFrame* frame = app_->MainFrame();
        frame->resize(1000, 800);
        frame->show();
        QApplication::processEvents();
        const QSize area = frame->MDIClient()->viewport()->size();
        ASSERT_GT(area.width(), 500);
        const std::vector<QMdiSubWindow*> windows = Windows();
        ASSERT_EQ(windows.size(), static_cast<size_t>(std::max(c.files, 1)));
        for (QMdiSubWindow* window : windows) {
            const QRect place = window->geometry();
            EXPECT_FALSE(window->isMinimized());
            EXPECT_EQ(place.bottomRight(), QRect(QPoint(0, 0), area).bottomRight()) << "reaches the area's corner";
            EXPECT_LT(place.left(), area.width() / 4);
            EXPECT_LT(place.top(), area.height() / 3);
        }
        const auto whole = std::find_if(windows.begin(), windows.end(),
                                        [&](QMdiSubWindow* w) { return w->geometry() == QRect(QPoint(0, 0), area); });
        ASSERT_NE(whole, windows.end()) << "the first window takes the whole area";
        QMdiSubWindow* first = *whole;

        // A window the user moved stays where it was put when the frame
        // changes size; one still in its first place follows.
        frame->resize(1100, 850);
        QApplication::processEvents();
        const QSize wider = frame->MDIClient()->viewport()->size();
        EXPECT_EQ(first->geometry(), QRect(QPoint(0, 0), wider));
        first->setGeometry(10, 10, 300, 200);
        frame->resize(1000, 800);
        QApplication::processEvents();
        EXPECT_EQ(first->geometry(), QRect(10, 10, 300, 200));
        app_.reset();
    }
}

}  // namespace
