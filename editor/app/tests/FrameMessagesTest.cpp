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
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "ChildFrame.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"

namespace {

using app_test::DocumentWindows;

class FrameMessages : public DocumentWindows {
protected:
    std::string Write(const std::string& name) { return WriteDocument(name, "Some words.\n"); }
};

// A dialog frame that takes the commands it is given.
struct TestHostedFrame : CMainFrame::HostedFrame {
    std::vector<unsigned> taken;
    unsigned takes = 0;
    bool OnHostedCommand(unsigned id) override {
        taken.push_back(id);
        return id == takes;
    }
    void ActivateHostedFrame() override {}
};

TEST_F(FrameMessages, MessagesWithoutADocumentOrViewGetTheirAnswers) {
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
        {"view command 6741", [&] { frame->OnCommand6741(); return 0L; }, 0},
        {"tag box chosen", [&] { frame->OnComboChosen(6739, 0); return 0L; }, 0},
        {"dropping a tag box", [&] { return static_cast<long>(frame->OnCommand(9662)); }, 1},
        {"quiz of no document", [&] { frame->OnOpenAsQuiz(); return static_cast<long>(app_->Documents().size()); }, 0},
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

TEST_F(FrameMessages, TestQueriesHostedFramesPaintIdleAndTimer) {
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
        EXPECT_EQ(frame->OnTestQuery(1, 0), static_cast<long>((static_cast<std::uint32_t>(now.y()) << 16) |
                                                              (static_cast<std::uint32_t>(now.x()) & 0xFFFF)));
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
    frame->EndHostedFrame(&dialog, true);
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

TEST_F(FrameMessages, AMinimisedWindowsLayoutWorkDoesNotKeepTheLoopAwake) {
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
    view->Frame()->showNormal();
    EXPECT_TRUE(document.OnIdle()) << "restored, the work goes on";
}

}  // namespace
