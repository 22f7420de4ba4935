// The main frame's messages on the running program: files handed over by a
// later start, an outside test program's queries, the dialog frames that
// take over its commands, the paint-idle state, the one-minute timer, and
// every message once the document and its view are gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AlertSink.h"
#include "ChildFrame.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "DocumentWindowFixture.h"
#include "Launcher.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "platform/afx/Afx.h"

namespace {

using app_test::DocumentWindows;

// The test programs' shared memory has one name for every process: the
// tests that make and remove it hold this lock, so that two test programs
// run side by side do not remove it under each other.
class AppDataLock {
public:
    AppDataLock() : fd_(open("/tmp/lumenwrite-test-app-data.lock", O_RDWR | O_CREAT, 0600))
    {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~AppDataLock()
    {
        if (fd_ >= 0) close(fd_);
    }
    AppDataLock(const AppDataLock&) = delete;
    AppDataLock& operator=(const AppDataLock&) = delete;

private:
    int fd_;
};

class FrameMessages : public DocumentWindows {
protected:
    std::string Write(const std::string& name) { return WriteDocument(name, "Some words.\n"); }
};

// A dialog frame that takes the commands it is given.
struct TestHostedFrame : CMainFrame::HostedFrame {
    std::vector<unsigned> taken, updated, helped;
    unsigned takes = 0;
    int activated = 0, menus = 0;
    bool OnHostedCommand(unsigned id) override
    {
        taken.push_back(id);
        return id == takes;
    }
    void ActivateHostedFrame() override { ++activated; }
    bool OnHostedUpdate(unsigned id, QAction*) override
    {
        updated.push_back(id);
        return id == takes;
    }
    bool OnHostedHelp(unsigned id) override
    {
        helped.push_back(id);
        return id == takes;
    }
    void UpdateHostedFrameMenu() override { ++menus; }
};

TEST(Launcher, ProgramsStartAsArgumentVectorsAndAFailureIsReported)
{
    // The reported command line quotes the path once.
    EXPECT_EQ(LaunchCommandLine("/opt/my tools/orvex", {"/D", "/PRINT"}), "\"/opt/my tools/orvex\" /D /PRINT");
    EXPECT_EQ(LaunchCommandLine("\"/opt/orvex\"", {}), "\"/opt/orvex\"");
    // Arguments reach the program as words: no shell reads ';' or '$'.
    const std::string mark = testing::TempDir() + "launched;$HOME";
    std::filesystem::remove(mark);
    ASSERT_TRUE(LaunchExternalProgram("/usr/bin/../bin/touch", {mark}));
    for (int i = 0; i < 200 && !std::filesystem::exists(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(mark));
    std::filesystem::remove(mark);
    // A missing program: alert 5151 names the command line and the reason.
    app_test::Qt();
    std::vector<std::string> shown;
    afx::SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned) {
        shown.push_back(text);
        return afx::IDOK;
    });
    ShellAlertSink* sink = CreateShellAlertSink();
    const std::string missing = testing::TempDir() + "no-such-folder/../no-such-folder/orvex";
    EXPECT_FALSE(LaunchExternalProgram(missing, {"/D", "/PRINT"}));
    sink->FlushRequests(2);
    DestroyShellAlertSink();
    afx::SetMessageBoxHook(nullptr);
    const std::string line = "\"" + std::filesystem::path(missing).lexically_normal().string() + "\" /D /PRINT";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(line + " cannot be started: ", 0), 0u) << shown[0];
    EXPECT_GT(shown[0].size(), line.size() + std::string(" cannot be started: .").size()) << "the system's reason";
}

TEST_F(FrameMessages, MessagesWithoutADocumentOrViewGetTheirAnswers)
{
    const AppDataLock appData;
    const std::string path = Write("gone.tex");
    ASSERT_TRUE(Start({path}));
    CMainFrame* frame = app_->MainFrame();
    ASSERT_EQ(app_->Documents().size(), 1u);
    app_->Documents().front()->OnCloseDocument();
    QApplication::processEvents();
    ASSERT_TRUE(app_->Documents().empty());
    ASSERT_EQ(app_->ActiveView(), nullptr);

    const int memory = shm_open("/TestAppData", O_RDWR | O_CREAT, 0600);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(ftruncate(memory, 64), 0);
    const struct {
        const char* what;
        std::function<long()> send;
        long answer;
    } cases[] = {
        {"caret query without a view", [&] { return frame->OnTestQuery(2, 0); }, 0},
        {"unknown query", [&] { return frame->OnTestQuery(7, 0); }, 0},
        {"empty file name", [&] { return static_cast<long>(frame->OnOpenFileAtom("")); }, 0},
        {"missing file", [&] { return static_cast<long>(frame->OnOpenFileAtom(documents_ + "/none.tex")); }, 0},
        {"message 0x542", [&] { return static_cast<long>(frame->OnMessage542()); }, 0},
        {"focus back to the view", [&] { return static_cast<long>(frame->RestoreFocusToView()); }, 0},
        {"the active frame", [&] { return static_cast<long>(frame->GetActiveFrame() != nullptr); }, 0},
        {"view command 6741",
         [&] {
             frame->OnCommand6741();
             return 0L;
         },
         0},
        {"tag box chosen",
         [&] {
             frame->OnComboChosen(viewcmd::kParagraphTagBox, 0);
             return 0L;
         },
         0},
        {"dropping a tag box", [&] { return static_cast<long>(frame->OnCommand(viewcmd::kDropParagraphTags)); }, 1},
        {"quiz of no document",
         [&] {
             frame->OnOpenAsQuiz();
             return static_cast<long>(app_->Documents().size());
         },
         0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.send(), c.answer) << c.what;
    close(memory);
    shm_unlink("/TestAppData");
    // The file handed over later opens; so does one at an anchor.
    EXPECT_EQ(frame->OnOpenFileAtom(path), 1);
    EXPECT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(frame->OnOpenFileAtom(Write("anchored.tex") + "#somewhere"), 1);
    EXPECT_NE(app_->FindOpenDocument(documents_ + "/anchored.tex"), nullptr);
}

TEST_F(FrameMessages, TestQueriesHostedFramesPaintIdleAndTimer)
{
    const AppDataLock appData;
    ASSERT_TRUE(Start({Write("one.tex")}));
    CMainFrame* frame = app_->MainFrame();
    frame->resize(800, 600);
    frame->show();
    QApplication::processEvents();
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);

    // The cursor: y in the high, x in the low 16 bits, a negative x cut to
    // its 16 bits.
    for (const QPoint at : {QPoint(30, 40), QPoint(-2, 7)}) {
        QCursor::setPos(at);
        const QPoint now = QCursor::pos();
        EXPECT_EQ(frame->OnTestQuery(1, 0),
                  static_cast<long>((static_cast<std::uint32_t>(now.y()) << 16) | (static_cast<std::uint32_t>(now.x()) & 0xFFFF)));
    }
    // The caret's place, written where the test program asks.
    const int memory = shm_open("/TestAppData", O_RDWR | O_CREAT, 0600);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(ftruncate(memory, 64), 0);
    EXPECT_EQ(frame->OnTestQuery(2, 60), 0) << "beyond the shared memory";
    view->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(frame->OnTestQuery(2, 8), 1);
    auto* mapped = static_cast<std::int32_t*>(mmap(nullptr, 64, PROT_READ, MAP_SHARED, memory, 0));
    ASSERT_NE(mapped, MAP_FAILED);
    const QRect caret = view->CaretRect();
    EXPECT_EQ(mapped[2], caret.left());
    EXPECT_EQ(mapped[3], caret.top() + caret.height());
    EXPECT_EQ(mapped[4], caret.left());
    EXPECT_EQ(mapped[5], caret.top());
    munmap(mapped, 64);
    close(memory);
    shm_unlink("/TestAppData");

    // A modal dialog frame: system commands beep and do nothing, other
    // commands reach the dialog first; after it, the frame takes them again.
    TestHostedFrame dialog;
    dialog.takes = 40000;
    frame->BeginHostedFrame(&dialog, true);
    frame->BeginHostedFrame(&dialog, true);
    EXPECT_EQ(frame->HostedFrameCount(), 1) << "the same frame counts once";
    EXPECT_FALSE(frame->HasNoHostedFrame());
    EXPECT_TRUE(frame->OnCommand(0xF060));
    EXPECT_TRUE(frame->OnCommand(40000));
    EXPECT_EQ(dialog.taken, std::vector<unsigned>{40000});
    // The update of a system command, help and the menu bar reach it too;
    // activating the program brings it to the front.
    frame->OnUpdateCommand(0xF060, frame->CommandAction(0xF060));
    frame->OnUpdateCommand(40000, frame->CommandAction(40000));
    EXPECT_EQ(dialog.updated, (std::vector<unsigned>{0xF060, 40000}));
    EXPECT_TRUE(frame->OnCommandHelp(40000));
    EXPECT_FALSE(frame->OnCommandHelp(40001));
    EXPECT_EQ(dialog.helped, (std::vector<unsigned>{40000, 40001}));
    frame->OnUpdateFrameMenu();
    EXPECT_EQ(dialog.menus, 1);
    frame->OnActivate(true, true, false);
    EXPECT_EQ(dialog.activated, 1);
    EXPECT_FALSE(frame->InActivation());
    frame->EndHostedFrame(&dialog, true);
    EXPECT_FALSE(frame->OnCommandHelp(40000)) << "no help without the dialog";
    EXPECT_EQ(frame->HostedFrameCount(), 0);
    EXPECT_TRUE(frame->HasNoHostedFrame());
    // (a command nobody handles, so that only the dialog could take it)
    EXPECT_FALSE(frame->OnCommand(40000));
    EXPECT_EQ(dialog.taken.size(), 1u);

    // Painting: not idle sets bit 4; idle again runs the requests the
    // alert sink held meanwhile.
    EXPECT_TRUE(frame->SetPaintIdle(false));
    EXPECT_NE(frame->StateFlags() & CMainFrame::kPainting, 0u);
    EngineRequest typed(10, view->GetDocument().CommandTarget());
    const std::u16string text = u"Q";
    typed.SetInteger(1, 1);
    typed.SetWideString(2, text.data(), 1);
    view->PostRequest(typed, 2);
    QApplication::processEvents();
    EXPECT_FALSE(view->GetDocument().IsModified()) << "held while the view paints";
    EXPECT_FALSE(frame->SetPaintIdle(true));
    QApplication::processEvents();
    EXPECT_EQ(frame->StateFlags() & CMainFrame::kPainting, 0u);
    EXPECT_TRUE(view->GetDocument().IsModified()) << "the queued request ran";
    // A view's paint holds the frame's state while it runs and hands back
    // what waited when it ends (no idle turn needed).
    view->PostRequest(typed, 2);
    const std::string before = MarkupText(*view);
    QApplication::sendPostedEvents();
    ASSERT_EQ(MarkupText(*view), before) << "held in the alert sink";
    view->repaint();
    EXPECT_EQ(frame->StateFlags() & CMainFrame::kPainting, 0u);
    QApplication::sendPostedEvents();
    EXPECT_NE(MarkupText(*view), before) << "handed back at the paint's end";

    // The one-minute timer: autosave every third tick, the space check
    // every fifth whatever the interval; with interval 0 only the check.
    int tick = 0;
    std::vector<int> saves, checks;
    app_->saveDocumentsIfPossible = [&] { saves.push_back(tick); };
    app_->checkWorkingDiskSpace = [&] { checks.push_back(tick); };
    frame->SetAutosaveInterval(3);
    for (tick = 1; tick <= 15; ++tick) frame->OnTimer(101);
    frame->SetAutosaveInterval(0);
    for (; tick <= 20; ++tick) frame->OnTimer(101);
    EXPECT_EQ(saves, (std::vector<int>{3, 6, 9, 12, 15}));
    EXPECT_EQ(checks, (std::vector<int>{5, 10, 15, 20}));
}

TEST_F(FrameMessages, ActivationFromAnotherProgramChecksTheFilesAndEnterRestoresAWindow)
{
    const std::string path = Write("checked.tex");
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100));
    ASSERT_TRUE(Start({path}));
    CMainFrame* frame = app_->MainFrame();
    frame->resize(800, 600);
    frame->show();
    QApplication::processEvents();
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\nChanged.\n\\end{document}\n";
    // Only an activation from another program with the check on asks;
    // a No is not asked again for the same change.
    const struct {
        bool active, fromOutside, minimised;
        int check;
        size_t asked;
    } cases[] = {
        {false, true, false, 1, 0}, {true, false, false, 1, 0}, {true, true, true, 1, 0},
        {true, true, false, 0, 0},  {true, true, false, 1, 1},  {true, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        answers_ = {afx::IDNO};
        frame->SetFileCheckEnabled(c.check);
        frame->OnActivate(c.active, c.fromOutside, c.minimised);
        EXPECT_EQ(shown_.size(), c.asked) << c.active << c.fromOutside << c.minimised << c.check;
    }
    EXPECT_EQ(frame->FileCheckEnabled(), 1);

    // Enter on the minimised window restores it and types nothing; on an
    // open window it reaches the document.
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    QMdiSubWindow* window = frame->GetActiveFrame();
    window->showMinimized();
    QApplication::processEvents();
    const std::string before = MarkupText(*view);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(MarkupText(*view), before);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(MarkupText(*view), before);
}

TEST_F(FrameMessages, AMinimisedWindowsLayoutWorkDoesNotKeepTheLoopAwake)
{
    ASSERT_TRUE(Start({WriteLongDocument(120)}));
    LumenwriteDoc& document = *app_->Documents().front();
    LumenwriteView* view = document.FirstEditView();
    ASSERT_NE(view, nullptr);
    view->resize(500, 200);
    for (int i = 0; i < 20; ++i) QTest::keyClick(view, Qt::Key_PageDown);
    while (document.OnIdle()) {}
    // Every paragraph's measures out of date: layout work for idle turns.
    for (DocumentContext* paragraph : document.File()->OpenContexts()) paragraph->InvalidateLayout(0);
    ASSERT_TRUE(view->IsWorkPending());
    view->Frame()->showMinimized();
    EXPECT_FALSE(document.OnIdle()) << "the work cannot go on: no further turn is asked for";
    EXPECT_TRUE(view->IsWorkPending());
    // Restored, the view is laid out for its size again; work that comes
    // after that is taken in idle turns as before, to its end.
    view->Frame()->showNormal();
    for (DocumentContext* paragraph : document.File()->OpenContexts()) paragraph->InvalidateLayout(0);
    ASSERT_TRUE(view->IsWorkPending());
    for (int turn = 0; turn < 1000 && document.OnIdle(); ++turn) {}
    EXPECT_FALSE(view->IsWorkPending()) << "restored, the work goes on";
}

}  // namespace
