// The main frame's messages: the files a later start hands over, the
// queries of an outside test program, the dialog frames that take over the
// frame's commands while they are up, the focus given back to the view,
// and the paint-idle state the views share with the frame.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "AlertSink.h"
#include "ChildFrame.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"

namespace {

// The system commands (size, move, minimise, close ...): refused while a
// dialog frame holds the frame.
bool IsSystemCommand(unsigned id) {
    if (id == 0xF000 || id == 0xF00F) return true;
    return id >= 0xF010 && id <= 0xF180 && id % 0x10 == 0;
}

// The shared memory an outside test program makes for the caret's place.
constexpr char kTestMemory[] = "/TestAppData";

}  // namespace

// ---- Hosted dialog frames ------------------------------------------------------------

void CMainFrame::BeginHostedFrame(HostedFrame* frame, bool modal) {
    if (modal && frame != hostedFrame_) ++hostedFrameCount_;
    hostedFrame_ = frame;
}

void CMainFrame::EndHostedFrame(HostedFrame* frame, bool modal) {
    if (frame == hostedFrame_ && modal && hostedFrameCount_ > 0) --hostedFrameCount_;
    hostedFrame_ = nullptr;
}

bool CMainFrame::RouteHostedCommand(unsigned id) {
    if (!hostedFrame_) return false;
    if (IsSystemCommand(id)) {
        ErrorBeep();
        return true;
    }
    return hostedFrame_->OnHostedCommand(id);
}

QMdiSubWindow* CMainFrame::GetActiveFrame() const {
    return MDIClient() ? MDIClient()->activeSubWindow() : nullptr;
}

// ---- Focus ------------------------------------------------------------------------------

bool CMainFrame::IsComboBoxInUse(QWidget* window) const {
    QWidget* focus = window ? window : QApplication::focusWidget();
    if (!focus) return false;
    // An open list lives in a window of its own, outside the frame.
    if (focus != this && !isAncestorOf(focus)) return true;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return !combo->isEditable() && combo->view() && combo->view()->isVisible();
    auto* parent = qobject_cast<QComboBox*>(focus->parentWidget());
    return parent && parent->isEditable() && qobject_cast<QLineEdit*>(focus);
}

bool CMainFrame::RestoreFocusToView() {
    if (IsDestroyed() || IsComboBoxInUse()) return true;
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    if (!view) return false;
    view->setFocus();
    return true;
}

// ---- Painting -------------------------------------------------------------------------

bool CMainFrame::SetPaintIdle(bool idle) {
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

int CMainFrame::OnOpenFileAtom(const std::string& name) {
    LumenwriteApp* app = GetShellApp();
    // A name that cannot be read (empty or too long for the exchange).
    if (!app || name.empty() || name.size() >= 256) return 0;
    if (name.find(".tex#") != std::string::npos) {
        app->OpenLinkTarget(nullptr, name, 61);
        return 1;
    }
    return app->OpenDocumentFile(name) ? 1 : 0;
}

int CMainFrame::OnHandOverFile(bool permanent, int folderId) {
    LumenwriteApp* app = GetShellApp();
    return app ? app->OpenHandedOverFile(permanent, folderId) : 0;
}

long CMainFrame::OnTestQuery(unsigned query, long offset) {
    if (query == 1) {
        const QPoint at = QCursor::pos();
        return static_cast<long>((static_cast<std::uint32_t>(at.y()) << 16) |
                                 (static_cast<std::uint32_t>(at.x()) & 0xFFFF));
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
