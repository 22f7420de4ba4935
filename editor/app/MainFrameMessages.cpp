// The main frame's messages: the files a later start hands over, the
// queries of an outside test program, the dialog frames that take over the
// frame's commands while they are up, the focus given back to the view,
// and the paint-idle state the views share with the frame.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>
#include <QToolBar>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <utility>
#include <vector>

#include "AlertSink.h"
#include "ChildFrame.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"

namespace {

// The system commands (size, move, minimise, close ...): refused while a
// dialog frame holds the frame.
bool IsSystemCommand(unsigned id)
{
    if (id == 0xF000 || id == 0xF00F) return true;
    return id >= 0xF010 && id <= 0xF180 && id % 0x10 == 0;
}

// The shared memory an outside test program makes for the caret's place.
constexpr char kTestMemory[] = "/TestAppData";

// Sees every key before the window it goes to, for the frame.
class FrameKeyFilter : public QObject {
public:
    explicit FrameKeyFilter(CMainFrame* frame) : QObject(frame), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && frame_->PreTranslateKey(watched, static_cast<QKeyEvent*>(event))) return true;
        // A menu closed (Escape leaves the menu bar holding the keys) or
        // the frame active again (a dialog gives the focus back to where
        // it was taken, which may be the menu bar): checked once the
        // closing is over.
        if ((event->type() == QEvent::Hide && qobject_cast<QMenu*>(watched)) ||
            (event->type() == QEvent::WindowActivate && watched == frame_))
            QMetaObject::invokeMethod(
                frame_, [frame = frame_] { frame->ReturnKeysToView(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    CMainFrame* frame_;
};

// Keeps the buttons of the tool bars at their commands' rules: Undo grey in
// a document just opened, Cut with a range, Save once the document changed,
// Paste with something on the clipboard, Properties beside an object with a
// dialog. After input or another active window it asks the rules; only when
// an answer changed are the buttons given it; nothing runs while the
// program is idle.
class BarStateWatch : public QObject {
public:
    explicit BarStateWatch(CMainFrame* frame) : QObject(frame), frame_(frame) {}

    void Schedule(bool force)
    {
        force_ = force_ || force;
        if (pending_) return;
        pending_ = true;
        // Behind the paints the input asks for (they are posted at low
        // priority): the typed character reaches the screen first, and the
        // rules, some of which ask the display server, are asked after.
        QCoreApplication::postEvent(this, new QEvent(kCheckEvent), Qt::LowEventPriority - 1);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kCheckEvent) return QObject::event(event);
        Check();
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::Shortcut: Schedule(false); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr QEvent::Type kCheckEvent = static_cast<QEvent::Type>(QEvent::User + 61);

    // The buttons of the tool bars, gathered first: a command's rule may
    // change the bars (a palette's buttons come and go), and an action gone
    // meanwhile is passed over. The bar classes have no meta-object of
    // their own: findChildren would take any tool bar for a CToolBar.
    std::vector<std::pair<unsigned, QPointer<QAction>>> Buttons() const
    {
        std::vector<std::pair<unsigned, QPointer<QAction>>> buttons;
        for (QToolBar* child : frame_->findChildren<QToolBar*>()) {
            auto* bar = dynamic_cast<afx::CToolBar*>(child);
            if (!bar) continue;
            const std::vector<std::uint16_t>& ids = bar->Buttons();
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (QAction* action = ids[i] != 0 ? bar->ButtonAction(static_cast<int>(i)) : nullptr) buttons.emplace_back(ids[i], action);
        }
        return buttons;
    }

    void Check()
    {
        pending_ = false;
        // Not from an event loop run inside a request (an engine's answer,
        // a modal dialog): a rule must not see the document halfway through
        // a change. The next input after it looks again.
        if (frame_->IsDestroyed() || thread()->loopLevel() > 1) return;
        LumenwriteApp* app = GetShellApp();
        // Nor while the alerts hold requests back.
        if (AlertSink* sink = app ? app->GetAlertSink() : nullptr; sink && sink->BatchCount() > 0) {
            Schedule(false);
            return;
        }
        const std::vector<std::pair<unsigned, QPointer<QAction>>> buttons = Buttons();
        std::vector<std::intptr_t> inputs = {reinterpret_cast<std::intptr_t>(app ? app->ActiveView() : nullptr)};
        for (const auto& [id, action] : buttons) {
            probe_.setEnabled(action && action->isEnabled());
            probe_.setChecked(action && action->isChecked());
            frame_->OnUpdateCommand(id, &probe_);
            inputs.push_back(id);
            inputs.push_back((probe_.isEnabled() ? 1 : 0) | (probe_.isChecked() ? 2 : 0));
        }
        if (!force_ && inputs == inputs_) return;
        force_ = false;
        inputs_ = std::move(inputs);
        for (const auto& [id, action] : buttons)
            if (action) frame_->OnUpdateCommand(id, action);
    }

    CMainFrame* frame_;
    QAction probe_;
    bool pending_ = false;
    bool force_ = false;
    std::vector<std::intptr_t> inputs_;
};

}  // namespace

// ---- Hosted dialog frames ------------------------------------------------------------

void CMainFrame::BeginHostedFrame(HostedFrame* frame, bool modal)
{
    if (modal && frame != hostedFrame_) ++hostedFrameCount_;
    hostedFrame_ = frame;
}

void CMainFrame::EndHostedFrame(HostedFrame* frame, bool modal)
{
    if (frame == hostedFrame_ && modal && hostedFrameCount_ > 0) --hostedFrameCount_;
    hostedFrame_ = nullptr;
}

bool CMainFrame::RouteHostedUpdate(unsigned id, QAction* action) { return hostedFrame_ && hostedFrame_->OnHostedUpdate(id, action); }

bool CMainFrame::OnCommandHelp(unsigned id)
{
    // No help engine stands behind the frame here: what the dialog frame
    // does not answer stays unanswered.
    return hostedFrame_ && hostedFrame_->OnHostedHelp(id);
}

void CMainFrame::OnUpdateFrameMenu()
{
    // The document windows carry no menus of their own: only a dialog
    // frame sets the menu bar.
    if (hostedFrame_) hostedFrame_->UpdateHostedFrameMenu();
}

bool CMainFrame::RouteHostedCommand(unsigned id)
{
    if (!hostedFrame_) return false;
    if (IsSystemCommand(id)) {
        ErrorBeep();
        return true;
    }
    return hostedFrame_->OnHostedCommand(id);
}

QMdiSubWindow* CMainFrame::GetActiveFrame() const { return MDIClient() ? MDIClient()->activeSubWindow() : nullptr; }

// ---- Activation and keys -------------------------------------------------------------

void CMainFrame::WatchActivation()
{
    // The program comes back from another one: the documents are compared
    // with their files once the activation is over (the questions are
    // dialogs of their own).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && state != Qt::ApplicationInactive) return;
        const bool active = state == Qt::ApplicationActive;
        QMetaObject::invokeMethod(
            this,
            [this, active] {
                if (!IsDestroyed()) OnActivate(active, true, isMinimized());
            },
            Qt::QueuedConnection);
    });
    qApp->installEventFilter(new FrameKeyFilter(this));
    // The tool bars' editing buttons follow the window in front and the
    // edits.
    auto* bars = new BarStateWatch(this);
    qApp->installEventFilter(bars);
    connect(MDIClient(), &QMdiArea::subWindowActivated, bars, [bars] { bars->Schedule(true); });
}

void CMainFrame::OnActivate(bool active, bool fromOutside, bool minimised)
{
    // A disabled frame (a dialog of the program runs over it) does nothing
    // on activation.
    if (active && !isEnabled()) return;
    if (!minimised) {
        // A frame started minimised places its bars now.
        if (!barsPlaced_) RestoreBarLayout();
        if (active && fileCheckEnabled_ && fromOutside)
            if (LumenwriteApp* app = GetShellApp()) app->CheckOpenFiles();
    }
    if (active && !minimised && hostedFrame_ && hostedFrameCount_ > 0) {
        // A modal dialog frame stays in front of the frame.
        if (!inActivation_) {
            inActivation_ = true;
            hostedFrame_->ActivateHostedFrame();
            inActivation_ = false;
        }
        return;
    }
    if (active) inActivation_ = false;
}

bool CMainFrame::PreTranslateKey(QObject* receiver, QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this) return false;
    auto* active = dynamic_cast<WYRMDIChildWnd*>(GetActiveFrame());
    if (!active || !active->isMinimized()) return false;
    // Enter on a minimised document window opens it again; the document
    // does not see the key.
    active->showNormal();
    return true;
}

// ---- Focus ------------------------------------------------------------------------------

bool CMainFrame::IsComboBoxInUse(QWidget* window) const
{
    QWidget* focus = window ? window : QApplication::focusWidget();
    if (!focus) return false;
    // An open list lives in a window of its own, outside the frame.
    if (focus != this && !isAncestorOf(focus)) return true;
    if (auto* combo = qobject_cast<QComboBox*>(focus)) return !combo->isEditable() && combo->view() && combo->view()->isVisible();
    auto* parent = qobject_cast<QComboBox*>(focus->parentWidget());
    return parent && parent->isEditable() && qobject_cast<QLineEdit*>(focus);
}

bool CMainFrame::RestoreFocusToView()
{
    if (IsDestroyed() || IsComboBoxInUse()) return true;
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    if (!view) return false;
    view->setFocus();
    return true;
}

void CMainFrame::ReturnKeysToView()
{
    if (IsDestroyed() || !isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != menuBar() && focus != this) return;
    RestoreFocusToView();
}

// ---- Painting -------------------------------------------------------------------------

bool CMainFrame::SetPaintIdle(bool idle)
{
    const bool wasIdle = (stateFlags_ & kPainting) == 0;
    if (!idle) {
        stateFlags_ |= kPainting;
        return wasIdle;
    }
    stateFlags_ &= ~kPainting;
    if (!wasIdle) {
        // What waited while a view painted runs now.
        if (ShellAlertSink* sink = GetShellAlertSink()) {
            sink->FlushRequests(2);
        } else if (LumenwriteApp* app = GetShellApp()) {
            for (LumenwriteDoc* document : app->Documents())
                for (LumenwriteView* view : std::vector<LumenwriteView*>(document->Views())) view->DrainRequestQueue();
        }
    }
    return wasIdle;
}

// ---- Messages of other programs ------------------------------------------------------

int CMainFrame::OnOpenFileAtom(const std::string& name)
{
    LumenwriteApp* app = GetShellApp();
    // A name that cannot be read (empty or too long for the exchange).
    if (!app || name.empty() || name.size() >= 256) return 0;
    if (name.find(".tex#") != std::string::npos) {
        app->OpenLinkTarget(nullptr, name, 61);
        return 1;
    }
    return app->OpenDocumentFile(name) ? 1 : 0;
}

int CMainFrame::OnHandOverFile(bool permanent, int folderId)
{
    LumenwriteApp* app = GetShellApp();
    return app ? app->OpenHandedOverFile(permanent, folderId) : 0;
}

long CMainFrame::OnTestQuery(unsigned query, long offset)
{
    if (query == 1) {
        const QPoint at = QCursor::pos();
        return static_cast<long>((static_cast<std::uint32_t>(at.y()) << 16) | (static_cast<std::uint32_t>(at.x()) & 0xFFFF));
    }
    if (query != 2 || offset < 0) return 0;
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    const int handle = shm_open(kTestMemory, O_RDWR, 0);
    if (handle < 0) return 0;
    long answer = 0;
    struct stat info {};
    const size_t end = static_cast<size_t>(offset) + 4 * sizeof(std::int32_t);
    if (view && fstat(handle, &info) == 0 && static_cast<size_t>(info.st_size) >= end) {
        void* mapped = mmap(nullptr, end, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
        if (mapped != MAP_FAILED) {
            // The caret in the view's pixels: x and bottom, x and top.
            const QRect caret = view->CaretRect();
            const std::int32_t values[4] = {caret.left(), caret.top() + caret.height(), caret.left(), caret.top()};
            std::memcpy(static_cast<char*>(mapped) + offset, values, sizeof values);
            munmap(mapped, end);
            answer = 1;
        }
    }
    ::close(handle);
    return answer;
}
