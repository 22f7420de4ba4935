// The dialog frame: its window, and the blocking of the frames above the
// view that opened its dialog (block counts, refused clicks, the MDI
// client of the main window).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include "DialogFrame.h"
#include "DialogsTestSupport.h"

namespace {

// A dialog with a view of its own, opened from an owner view.
class TestDialog : public FramedDialog {
public:
    explicit TestDialog(QWidget* owner) : owner_(owner), widget_(new QWidget), view_(new QWidget(widget_)) {}
    QWidget* DialogWidget() override { return widget_; }
    QWidget* OwnerView() const override { return owner_; }
    void CloseView() override { ++closed; }
    QWidget* ActiveView() const override { return view_; }
    QWidget* View() const { return view_; }
    int closed = 0;

private:
    QWidget* owner_;
    QWidget* widget_;
    QWidget* view_;
};

// A dialog frame hosting dialog, opened (blocking its owners).
void Open(CDlgFrameWnd& frame, TestDialog& dialog, bool resizable = false)
{
    ASSERT_TRUE(frame.CreateFrame(dialog.OwnerView(), false, resizable));
    frame.SetDialog(&dialog);
    frame.SetHosting(true);
    frame.setCentralWidget(dialog.DialogWidget());
    frame.NotifyOwnerFrames(true);
}

// Presses the mouse on widget as the window system would: true when the
// widget got the press.
bool Press(QWidget* widget)
{
    bool got = false;
    struct Probe : QObject {
        QWidget* target;
        bool* got;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == target && e->type() == QEvent::MouseButtonPress) *got = true;
            return false;
        }
    } probe;
    probe.target = widget;
    probe.got = &got;
    widget->installEventFilter(&probe);
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    widget->removeEventFilter(&probe);
    return got;
}

struct MainWindow {
    MainWindow()
    {
        view = new QWidget(main.MDIClient());
        toolBar = main.addToolBar("Tools");
        toolButton = new QPushButton("T", toolBar);
        toolBar->addWidget(toolButton);
        main.statusBar();
        main.menuBar()->addMenu("&File");
    }
    afx::CMDIFrameWnd main;
    QWidget* view;
    QToolBar* toolBar;
    QPushButton* toolButton;
};

TEST(DialogFrame, BlocksTheOwnersChainAndReleasesItInOrder)
{
    dialogs_test::Qt();
    MainWindow w;
    TestDialog outerDialog(w.view);
    CDlgFrameWnd outer;
    Open(outer, outerDialog);
    EXPECT_EQ(frameblock::HostFrame(w.view), &w.main);
    EXPECT_EQ(frameblock::HostFrame(outerDialog.View()), &outer);
    EXPECT_EQ(frameblock::BlockCount(&w.main), 1);
    EXPECT_EQ(frameblock::Blocker(&w.main), &outer);

    // A dialog opened from the outer dialog's view blocks the outer frame
    // and, through it, the main window (which counts the chain once).
    TestDialog innerDialog(outerDialog.View());
    CDlgFrameWnd inner;
    Open(inner, innerDialog);
    EXPECT_EQ(frameblock::BlockCount(&outer), 1);
    EXPECT_EQ(frameblock::Blocker(&outer), &inner);
    EXPECT_EQ(frameblock::BlockCount(&w.main), 1);
    EXPECT_EQ(frameblock::Blocker(&w.main), &outer);

    // Closing the inner one leaves the outer one blocking the main window.
    inner.EndHosting();
    EXPECT_FALSE(inner.IsHosting());
    EXPECT_EQ(frameblock::BlockCount(&outer), 0);
    EXPECT_EQ(frameblock::Blocker(&outer), nullptr);
    EXPECT_EQ(frameblock::BlockCount(&w.main), 1);
    EXPECT_EQ(frameblock::Blocker(&w.main), &outer);
    outer.EndHosting();
    EXPECT_EQ(frameblock::BlockCount(&w.main), 0);
    EXPECT_EQ(frameblock::Blocker(&w.main), nullptr);
}

TEST(DialogFrame, ClicksIntoBlockedFramesAreRefusedExceptOnBarsAndTheMainMenu)
{
    dialogs_test::Qt();
    MainWindow w;
    auto* button = new QPushButton("In the document", w.view);
    TestDialog dialog(w.view);
    CDlgFrameWnd frame;
    Open(frame, dialog);

    struct Case {
        const char* what;
        QWidget* clicked;
        bool allowed;
    } cases[] = {
        {"the document", button, false},
        {"the main window's client", w.main.MDIClient(), false},
        {"a tool bar button", w.toolButton, true},
        {"the status bar", w.main.statusBar(), true},
        {"the main window's menu bar", w.main.menuBar(), true},
        {"the dialog itself", dialog.View(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Press(c.clicked), c.allowed);
    }
    // The frame of a nested dialog passes the question down the chain.
    TestDialog innerDialog(dialog.View());
    CDlgFrameWnd inner;
    Open(inner, innerDialog);
    EXPECT_FALSE(Press(dialog.View())) << "the outer dialog is blocked in turn";
    EXPECT_FALSE(Press(button));
    EXPECT_TRUE(Press(w.toolButton));
    inner.EndHosting();
    EXPECT_TRUE(Press(dialog.View()));

    // Once released, every click goes through.
    frame.EndHosting();
    EXPECT_TRUE(Press(button));
    EXPECT_TRUE(Press(w.main.MDIClient()));
}

TEST(DialogFrame, OwnerFrameEnablingAndTheFramesWindow)
{
    dialogs_test::Qt();
    MainWindow w;
    frameblock::EnableOwnerFrame(&w.main, false);
    EXPECT_FALSE(w.main.MDIClient()->isEnabled());
    EXPECT_FALSE(w.view->isEnabled()) << "every document window with it";
    EXPECT_TRUE(w.main.isEnabled());
    frameblock::EnableOwnerFrame(&w.main, true);
    EXPECT_TRUE(w.view->isEnabled());

    TestDialog dialog(w.view);
    CDlgFrameWnd frame;
    Open(frame, dialog);
    frame.setEnabled(false);
    frameblock::EnableOwnerFrame(&frame, false);
    EXPECT_FALSE(frame.isEnabled()) << "a dialog frame is never disabled by it...";
    frameblock::EnableOwnerFrame(&frame, true);
    EXPECT_TRUE(frame.isEnabled()) << "...only enabled";

    // A fixed frame: no sizing, minimise or maximise; a resizable one has
    // a status bar under the dialog.
    EXPECT_TRUE(frame.isWindow());
    EXPECT_EQ(frame.parentWidget(), &w.main);
    EXPECT_FALSE(frame.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(frame.StatusBarHeight(), 0);
    EXPECT_EQ(frame.FrameStatusBar(), nullptr);
    TestDialog sized(w.view);
    CDlgFrameWnd resizable;
    Open(resizable, sized, true);
    ASSERT_NE(resizable.FrameStatusBar(), nullptr);
    EXPECT_GT(resizable.StatusBarHeight(), 0);
    resizable.EndHosting();
    frame.EndHosting();
}

TEST(DialogFrame, TheCloseBoxAsksTheDialog)
{
    dialogs_test::Qt();
    MainWindow w;
    TestDialog dialog(w.view);
    CDlgFrameWnd frame;
    Open(frame, dialog);
    frame.close();
    EXPECT_EQ(dialog.closed, 1);
    EXPECT_FALSE(frame.IsHosting());
    EXPECT_EQ(frameblock::BlockCount(&w.main), 0) << "released with its count";
    EXPECT_EQ(frameblock::Blocker(&w.main), nullptr);
}

}  // namespace
