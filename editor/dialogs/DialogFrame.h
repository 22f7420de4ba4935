// The frame windows in which modeless dialogs run beside the document, and
// the blocking of the frames above them.
//
// A dialog frame is owned by the editing view that opened its dialog.
// While it hosts an open dialog it blocks the frame that hosts the owner
// view, and through it every frame up to the main window: clicks into a
// blocked frame are refused with a beep, except on its tool bars and
// status bars and on the main window's menu, and activating a blocked
// frame hands the activation back to the dialog frame.
//
// The frame that hosts a widget is the nearest blocking frame among its
// ancestors, else its top-level window. Every frame keeps its block count
// and blocker in a small state object of its own, made on first use, so
// that the main window takes part without knowing about dialogs.
#pragma once

#include <QPointer>
#include <QRect>

#include "platform/afx/Afx.h"

class QStatusBar;

// What a frame asks of the dialog (or sheet) it hosts.
class FramedDialog {
public:
    virtual ~FramedDialog();
    // The dialog's window (the frame's central widget).
    virtual QWidget* DialogWidget() = 0;
    // The editing view the dialog was opened from; null when none.
    virtual QWidget* OwnerView() const = 0;
    // The frame's close box.
    virtual void CloseView() = 0;
    // The view inside the dialog that takes the focus; null when none.
    virtual QWidget* ActiveView() const { return nullptr; }
    // A resizable frame's client area (less the status bar) changed.
    virtual void OnFrameSized(const QRect&) {}
    // A request changed the document of an editing view inside the dialog
    // (typed, pasted, a symbol from a palette, an undo): the dialog follows
    // its content.
    virtual void OnViewChanged(QWidget*) {}
    // The frame is being destroyed (the dialog, its child, goes with it):
    // from here on the dialog must not call it.
    virtual void OnFrameGone() {}
};

// The frames that block their owners: the dialog frame and the frame of
// the framed property sheets.
class BlockingFrame : public afx::CFrameWnd {
public:
    BlockingFrame();
    ~BlockingFrame() override;

    void SetDialog(FramedDialog* dialog) { dialog_ = dialog; }
    FramedDialog* Dialog() const { return dialog_; }
    void SetHosting(bool hosting) { hosting_ = hosting; }
    bool IsHosting() const { return hosting_; }
    QWidget* OwnerView() const { return dialog_ ? dialog_->OwnerView() : nullptr; }
    // Blocks (or releases) the frame that hosts the dialog's owner view.
    void NotifyOwnerFrames(bool block);
    // Releases the owners; the frame no longer hosts.
    void EndHosting();

    void OnClose() override;

private:
    FramedDialog* dialog_ = nullptr;
    bool hosting_ = false;
    // The frame blocked by NotifyOwnerFrames(true), released even when the
    // owner view is gone by then.
    QPointer<QWidget> blocked_;
};

class CDlgFrameWnd : public BlockingFrame {
public:
    CDlgFrameWnd();
    ~CDlgFrameWnd() override;

    // A captioned frame without minimise and maximise; resizable frames
    // get a sizing border and a status bar with a size grip. Its parent is
    // the top-level window of the view (so that it stays above it).
    bool CreateFrame(QWidget* parentView, bool titleGiven, bool resizable);
    bool IsResizable() const { return resizable_; }
    int StatusBarHeight() const;
    // The client rectangle less the status bar.
    void UpdateClientRect();
    QRect ClientRect() const { return clientRect_; }
    QStatusBar* FrameStatusBar() const { return statusBar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool resizable_ = false;
    QRect clientRect_;
    QStatusBar* statusBar_ = nullptr;
};

namespace frameblock {

// The nearest blocking frame among widget and its ancestors, else its
// top-level window.
QWidget* HostFrame(QWidget* widget);
// The blocking protocol on any frame (child: the frame that blocks it;
// flag: whether child hosts an open dialog and so counts).
void BlockFrame(QWidget* frame, QWidget* child, bool flag);
void ReleaseFrame(QWidget* frame, QWidget* child, bool flag);
int BlockCount(QWidget* frame);
QWidget* Blocker(QWidget* frame);
// Whether a click on clicked (inside a frame blocked by blocker) is let
// through: a frame blocked in turn asks its blocker; a frame that hosts no
// dialog allows everything; a hosting frame allows clicks on tool bars,
// status bars and the main window's menu bar only.
bool CanActivateOnClick(QWidget* blocker, QWidget* clicked);
// The MDI client of a main window (the frame that hosts the owner view) is
// enabled or disabled, every document window with it; a dialog frame is
// only ever enabled.
void EnableOwnerFrame(QWidget* frame, bool enable);
// A framed dialog or sheet closing: its frame stops hosting (its owners
// released), the owner's frame is enabled again and the owner view takes
// the focus back, in its window.
void HandBackToOwner(BlockingFrame* frame, QWidget* ownerFrame, QWidget* owner);

}  // namespace frameblock
