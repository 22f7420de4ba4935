// The computation lock and the small switches of the application.
#include "ComputationLock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "EngineManager.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "settings/IniDbase.h"

bool ComputationBlockedBy(const std::vector<std::uint32_t>& otherDocumentFlags)
{
    for (std::uint32_t flags : otherDocumentFlags)
        if (flags & kNoComputationFlag) return true;
    return false;
}

void LumenwriteApp::NoteDocumentOpened(LumenwriteDoc& document)
{
    if (!computationBlocked_) computationBlocked_ = (document.GetDocumentFlags() & kNoComputationFlag) != 0;
}

void LumenwriteApp::NoteDocumentClosing(LumenwriteDoc& document)
{
    // The idle file check waits while the documents are walked.
    if (frame_) frame_->SetFileCheckEnabled(0);
    std::vector<std::uint32_t> others;
    for (LumenwriteDoc* open : Documents())
        if (open != &document) others.push_back(open->GetDocumentFlags());
    computationBlocked_ = ComputationBlockedBy(others);
    if (frame_) frame_->SetFileCheckEnabled(1);
}

bool LumenwriteApp::CanCompute() const { return !computationBlocked_ && EngineManager::Instance().IsRunning(); }

namespace {

// While the engine computes, the request that started it is half done: the
// user's input is held back (a busy program), except what asks to stop:
// Escape, Ctrl+Break and the stop button of tool bar 8023.
class ComputingInputFilter : public QObject {
public:
    explicit ComputingInputFilter(LumenwriteApp& app) : app_(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Cancel ||
                (key->key() == Qt::Key_Pause && (key->modifiers() & Qt::ControlModifier)))
                app_.RequestComputationStop();
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (CMainFrame* frame = app_.MainFrame(); frame && frame->IsOnStopButton(mouse->globalPosition().toPoint()))
                app_.RequestComputationStop();
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        case QEvent::Close:
            // The program is not closed under a running computation: the
            // computation is stopped and the close is asked again once it
            // has ended (a quit message must never be lost).
            event->ignore();
            if (watched != app_.MainFrame()) return false;
            app_.RequestComputationStop();
            closeHeld_ = true;
            return true;
        default: return false;
        }
    }

    bool closeHeld_ = false;

private:
    LumenwriteApp& app_;
};

}  // namespace

bool LumenwriteApp::PollDuringComputation()
{
    if (computing_) return false;  // a poll inside a poll answers nothing new
    // A computation a picture asks for while it is painted (a plot drawn
    // again) runs without the pump: nothing may paint inside a paint.
    for (LumenwriteDoc* document : Documents())
        for (LumenwriteView* view : document->Views())
            if (view->paintingActive()) return false;
    if (frame_ && frame_->paintingActive()) return false;
    computing_ = true;
    {
        ComputingInputFilter filter(*this);
        QCoreApplication::instance()->installEventFilter(&filter);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::instance()->removeEventFilter(&filter);
        if (filter.closeHeld_ && frame_) {
            QPointer<CMainFrame> frame(frame_);
            QTimer::singleShot(0, frame_, [frame] {
                if (frame) frame->close();
            });
        }
    }
    computing_ = false;
    const bool stop = stopRequested_;
    stopRequested_ = false;
    return stop;
}

void LumenwriteApp::RequestComputationStop()
{
    if (computing_) stopRequested_ = true;
}

bool LumenwriteApp::ReadFileSwitch(int key) const
{
    int value = 0;
    return settings_ && settings_->GetInt(629, key, value, RegistryStore::kHiveUserThenMachine) && value != 0;
}

void LumenwriteApp::WriteFileSwitch(int key, bool on)
{
    if (settings_) settings_->WriteInt(629, key, on ? 1 : 0, RegistryStore::kHiveUser);
}
