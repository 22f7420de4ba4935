/*
 * Keeps a modal dialog open while an outside viewer is in use. Start registers a watcher with the
 * link and starts a timer; after that either Tick, finding no visible viewer, or Notify, hearing
 * of a change, ends the wait through EndWait. OK and Cancel end it from the user's side, and
 * Cancel also closes the embedded object. Each way out goes through Unwatch, so no notification
 * reaches a finished dialog.
 */
#include "ViewerWaitDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "DialogControls.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace fs = std::filesystem;

class ViewerWaitDlg::Watcher : public ViewerLinkWatcher {
public:
    explicit Watcher(ViewerWaitDlg& dialog) : dialog_(dialog) {}
    // The call may destroy this watcher through EndWait and Unwatch, so nothing after it may touch
    // the object.
    void Notify(int code, int value, int extra) override { dialog_.Notify(code, value, extra); }

private:
    ViewerWaitDlg& dialog_;
};

bool ViewerProcessWindows::FindVisible()
{
    std::error_code e;
    for (const auto& entry : fs::directory_iterator("/proc", e)) {
        const std::string pid = entry.path().filename().string();
        // Process directories have purely numeric names; other entries in /proc are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // Matching the beginning also accepts longer names that start this way.
        if (std::getline(comm, name) && name.rfind("VCamLWX", 0) == 0) return true;
    }
    return false;
}

ViewerWaitDlg::ViewerWaitDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& product) : QDialog(parent), product_(product)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kViewerWaitDlg, layout)) {
        resize(afx::BuildDialogControls(layout, this));
        setWindowTitle(QString::fromStdString(layout.caption));
    }
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1)))
        connect(ok, &QPushButton::clicked, this, [this] {
            Unwatch();
            accept();
        });
    if (auto* cancel = typesetui::Control<QPushButton>(this, 2)) connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

ViewerWaitDlg::~ViewerWaitDlg() { Unwatch(); }

void ViewerWaitDlg::SetViewerLink(ViewerLink* link)
{
    Unwatch();
    link_ = link;
    // Only created here; registration waits for Start, so a link set after Start is not watched
    // until Start runs again.
    if (link_) watcher_ = std::make_unique<Watcher>(*this);
}

void ViewerWaitDlg::Start()
{
    typesetui::FormatLabel(this, 6011, 200, product_);
    if (link_ && watcher_) link_->Register(watcher_.get());
    timer_->start();
}

int ViewerWaitDlg::DoModal()
{
    Start();
    return exec() == QDialog::Accepted ? 1 : 2;
}

bool ViewerWaitDlg::Waiting() const { return timer_->isActive(); }

ViewerWindows& ViewerWaitDlg::Windows() { return windows_ ? *windows_ : processWindows_; }

void ViewerWaitDlg::Tick()
{
    if (!Windows().FindVisible()) EndWait();
}

void ViewerWaitDlg::Notify(int code, int value, int)
{
    // The object opening (a state change to the open state) is not the
    // end of the author's work in it.
    if (code != 3 && code != 4 && value == 2) return;
    // Codes 3 and 4 arrive here with any value, the others only when the value is not 2: code 2
    // with value 1 ends the wait, with value 2 it does not.
    EndWait();
}

void ViewerWaitDlg::Unwatch()
{
    timer_->stop();
    // Unregistered before it is destroyed, so the link never holds a dead pointer. Repeated calls
    // are harmless.
    if (link_ && watcher_) link_->Unregister(watcher_.get());
    watcher_.reset();
}

void ViewerWaitDlg::EndWait()
{
    Unwatch();
    link_ = nullptr;
    // Calls done directly, not reject, so a wait that ends by itself neither closes the embedded
    // object nor hides the viewer.
    done(QDialog::Rejected);
}

void ViewerWaitDlg::reject()
{
    // The dialog closes whatever the viewer does.
    try {
        // Unwatching first keeps the close below from reporting back into Notify and ending the
        // dialog a second time.
        Unwatch();
        if (link_) link_->CloseSavingChanges();
        if (Windows().FindVisible()) Windows().Hide();
    } catch (...) {}
    link_ = nullptr;
    QDialog::reject();
}
