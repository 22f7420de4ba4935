/*
 * Records for each frame which frame blocks it and a count of such blocks, and turns clicks and
 * activations in blocked frames back to the dialog in front. BlockFrame and ReleaseFrame change
 * that state, starting at the frame that hosts a dialog's owner view and working upwards; an
 * application-wide event filter, installed at the first block, reads it. BlockingFrame drives both
 * through NotifyOwnerFrames and EndHosting when its dialog opens or closes. CDlgFrameWnd is the
 * concrete window, and it reports changes of its client area to the dialog it hosts.
 */
#include "DialogFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <map>

FramedDialog::~FramedDialog() = default;

namespace frameblock {
namespace {

struct FrameState {
    int count = 0;
    QPointer<QWidget> blocker;
    // Set by a click the blocker let through, so that the activation that
    // follows is not handed back to it.
    bool guard = false;
};

std::map<const QObject*, FrameState>& States()
{
    static std::map<const QObject*, FrameState> states;
    return states;
}

// Null for a null frame, and for a frame without an entry unless create is set, so that mere
// queries add no state. A returned pointer survives later insertions because std::map does not
// move its nodes.
FrameState* StateOf(QWidget* frame, bool create)
{
    if (!frame) return nullptr;
    auto& states = States();
    auto found = states.find(frame);
    if (found != states.end()) return &found->second;
    if (!create) return nullptr;
    // The map is keyed by address, so the entry must go with the frame; a later widget at the same
    // address would otherwise inherit its blocker.
    QObject::connect(frame, &QObject::destroyed, [frame] { States().erase(frame); });
    return &states[frame];
}

bool IsHostingFrame(QWidget* frame)
{
    auto* blocking = dynamic_cast<BlockingFrame*>(frame);
    return blocking && blocking->IsHosting();
}

// The frame a dialog frame hands the activation to: the last one down the
// chain of blockers.
QWidget* InnermostBlocker(QWidget* frame)
{
    QWidget* blocker = Blocker(frame);
    // If A is blocked by B and B by C, the result for A is C. The depth limit ends the walk should
    // the blockers ever form a ring.
    for (int depth = 0; blocker && depth < 32; ++depth) {
        QWidget* next = Blocker(blocker);
        if (!next) break;
        blocker = next;
    }
    return blocker;
}

// Watches every widget's clicks and every window's activation while any
// frame is blocked.
class BlockFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::WindowActivate) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) return false;
        if (type == QEvent::WindowActivate) {
            if (!widget->isWindow()) return false;
            FrameState* state = StateOf(widget, false);
            // Activation is handed back only for a counted block, while the click test further
            // down asks for a blocker alone.
            if (!state || state->count <= 0 || !state->blocker) return false;
            if (state->guard) {
                state->guard = false;
                return false;
            }
            QPointer<QWidget> target = InnermostBlocker(widget);
            // The hand-over waits for the next turn of the event loop, when the current activation
            // has been dealt with. The target may be destroyed in between, hence the QPointer.
            QTimer::singleShot(0, [target] {
                if (target && target->isVisible()) {
                    target->raise();
                    target->activateWindow();
                }
            });
            return false;
        }
        QWidget* frame = HostFrame(widget);
        FrameState* state = StateOf(frame, false);
        if (!state || !state->blocker) return false;
        if (CanActivateOnClick(state->blocker, widget)) {
            state->guard = true;
            return false;
        }
        // A refused click must not leave an older pass in force, or the activation that follows
        // would stay with the blocked frame.
        state->guard = false;
        QApplication::beep();
        // Returning true swallows the click, so the widget never sees it.
        return true;
    }
};

void EnsureFilter()
{
    static BlockFilter* filter = nullptr;
    // Without an application object nothing is installed, and the next block tries again.
    if (filter || !qApp) return;
    filter = new BlockFilter;
    qApp->installEventFilter(filter);
}

}  // namespace

QWidget* HostFrame(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (dynamic_cast<BlockingFrame*>(w)) return w;
        if (w->isWindow()) return w;
    }
    return nullptr;
}

int BlockCount(QWidget* frame)
{
    FrameState* state = StateOf(frame, false);
    return state ? state->count : 0;
}

QWidget* Blocker(QWidget* frame)
{
    FrameState* state = StateOf(frame, false);
    return state ? state->blocker.data() : nullptr;
}

void BlockFrame(QWidget* frame, QWidget* child, bool flag)
{
    // Each frame up the chain is blocked by the one below it.
    for (int depth = 0; frame && depth < 32; ++depth) {
        EnsureFilter();
        FrameState* state = StateOf(frame, true);
        // Blocking again with the same child does not count twice. When D1 opens over main window
        // M, M counts 1; when D2 then opens from a view in D1, D1 counts 1 and the walk reaches M
        // with D1 as child, which is already its blocker, so M stays at 1.
        if (flag && state->blocker != child) ++state->count;
        state->blocker = child;
        auto* blocking = dynamic_cast<BlockingFrame*>(frame);
        // The walk ends at a frame that is no dialog frame, normally the main window, or at one
        // without an owner view.
        if (!blocking || !blocking->OwnerView()) return;
        child = frame;
        frame = HostFrame(blocking->OwnerView());
    }
}

void ReleaseFrame(QWidget* frame, QWidget* child, bool flag)
{
    FrameState* state = StateOf(frame, false);
    if (!state) return;
    // Only the blocker on record is counted down, so releasing the same child twice drops the
    // count once.
    if (flag && state->blocker == child && state->count > 0) --state->count;
    state->blocker = nullptr;
    // A frame that still hosts its own dialog goes on blocking the frames above it, so the release
    // stops here.
    if (!flag || IsHostingFrame(frame)) return;
    // A frame that no longer hosts passes the release up the chain and
    // leaves the frame above it blocked only by what still holds it.
    auto* blocking = dynamic_cast<BlockingFrame*>(frame);
    if (!blocking || !blocking->OwnerView()) return;
    QWidget* above = HostFrame(blocking->OwnerView());
    if (!above || above == frame) return;
    if (dynamic_cast<BlockingFrame*>(above)) {
        ReleaseFrame(above, child, flag);
        BlockFrame(above, child, flag);
    } else {
        ReleaseFrame(above, frame, flag);
        // Hosting is false on this path, so the frame becomes the blocker again without being
        // counted, and CanActivateOnClick lets clicks through while nothing blocks that frame in
        // turn.
        BlockFrame(above, frame, blocking->IsHosting());
    }
}

bool CanActivateOnClick(QWidget* blocker, QWidget* clicked)
{
    for (int depth = 0; blocker && depth < 32; ++depth) {
        if (QWidget* next = Blocker(blocker)) {
            blocker = next;
            continue;
        }
        auto* frame = dynamic_cast<BlockingFrame*>(blocker);
        // The last frame of the chain decides: a dialog frame that hosts nothing lets the click
        // through, and a blocker that is no dialog frame refuses it.
        if (!frame || !frame->IsHosting()) return frame != nullptr;
        if (!frame->Dialog() || !frame->Dialog()->ActiveView()) return false;
        for (QWidget* w = clicked; w; w = w->parentWidget()) {
            if (qobject_cast<QToolBar*>(w) || qobject_cast<QStatusBar*>(w)) return true;
            if (qobject_cast<QMenuBar*>(w)) return w->window() && !dynamic_cast<BlockingFrame*>(w->window());
            // The search stays inside the clicked widget's own window.
            if (w->isWindow()) break;
        }
        return false;
    }
    return false;
}

void EnableOwnerFrame(QWidget* frame, bool enable)
{
    if (!frame) return;
    if (auto* blocking = dynamic_cast<BlockingFrame*>(frame)) {
        if (enable) blocking->setEnabled(true);
        return;
    }
    if (auto* mdi = dynamic_cast<afx::CMDIFrameWnd*>(frame))
        if (mdi->MDIClient()) mdi->MDIClient()->setEnabled(enable);
}

void HandBackToOwner(BlockingFrame* frame, QWidget* ownerFrame, QWidget* owner)
{
    // Hosting ends first. While the owner's frame still had a counted blocker, the event filter
    // would answer the activation below by raising the dialog frame again.
    if (frame) frame->EndHosting();
    EnableOwnerFrame(ownerFrame, true);
    if (owner) {
        owner->setFocus();
        if (QWidget* top = owner->window()) top->activateWindow();
    }
}

}  // namespace frameblock

// ---- BlockingFrame ----

BlockingFrame::BlockingFrame() = default;

BlockingFrame::~BlockingFrame()
{
    // EndHosting still asks the dialog for its owner view, so it runs before the dialog is told
    // that the frame is gone.
    if (hosting_) EndHosting();
    // The dialog is deleted with the frame's children, after this frame's
    // own parts are gone.
    if (dialog_) dialog_->OnFrameGone();
}

void BlockingFrame::NotifyOwnerFrames(bool block)
{
    QWidget* owner = OwnerView();
    QWidget* host = owner ? frameblock::HostFrame(owner) : nullptr;
    if (!block && !host) host = blocked_;
    // A frame that hosts its own owner view must not block itself.
    if (!host || host == this) return;
    if (block) {
        blocked_ = host;
        frameblock::BlockFrame(host, this, hosting_);
    } else {
        frameblock::ReleaseFrame(host, this, hosting_);
        blocked_ = nullptr;
    }
}

void BlockingFrame::EndHosting()
{
    // The release passes hosting_ on as the flag that lets the counts drop, so it has to come
    // before the flag is cleared.
    NotifyOwnerFrames(false);
    hosting_ = false;
}

void BlockingFrame::OnClose()
{
    // The close box: the dialog closes itself and with it this frame. The
    // owners are released as hosting ends, so that their block counts
    // drop (a frame that stopped hosting first would leave them counted).
    if (dialog_) {
        // CloseView may destroy this frame; the guarded pointer tells whether members can still be
        // touched.
        QPointer<BlockingFrame> self(this);
        dialog_->CloseView();
        if (self && hosting_) EndHosting();
        return;
    }
    if (hosting_) EndHosting();
    DestroyWindow();
}


// ---- CDlgFrameWnd ----

CDlgFrameWnd::CDlgFrameWnd() = default;

CDlgFrameWnd::~CDlgFrameWnd() = default;

bool CDlgFrameWnd::CreateFrame(QWidget* parentView, bool, bool resizable)
{
    resizable_ = resizable;
    QWidget* top = parentView ? parentView->window() : nullptr;
    // A window of its own, above the owner's window, with a close box only.
    setParent(top, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString());
    setWindowIcon(top ? top->windowIcon() : QIcon());
    if (resizable_) {
        statusBar_ = new QStatusBar(this);
        statusBar_->setSizeGripEnabled(true);
        setStatusBar(statusBar_);
    } else {
        setStatusBar(nullptr);
    }
    UpdateClientRect();
    return true;
}

int CDlgFrameWnd::StatusBarHeight() const
{
    if (!resizable_ || !statusBar_) return 0;
    // A status bar not yet on screen has no reliable height, so its size hint stands in.
    return statusBar_->isVisible() ? statusBar_->height() : statusBar_->sizeHint().height();
}

void CDlgFrameWnd::UpdateClientRect()
{
    QRect client = rect();
    // In a frame 300 high with a status bar of 20, bottom goes from 299 to 279, which leaves a
    // height of 280.
    client.setBottom(client.bottom() - StatusBarHeight());
    clientRect_ = client;
}

void CDlgFrameWnd::resizeEvent(QResizeEvent* event)
{
    afx::CFrameWnd::resizeEvent(event);
    QRect client = rect();
    client.setBottom(client.bottom() - StatusBarHeight());
    // The dialog hears of real changes only, and only while hosted; a fixed frame keeps the
    // rectangle UpdateClientRect gave it.
    if (resizable_ && IsHosting() && Dialog() && client != clientRect_) {
        clientRect_ = client;
        Dialog()->OnFrameSized(clientRect_);
    }
}
