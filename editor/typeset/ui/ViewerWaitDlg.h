// Waits, with the editor alive, while the author works on a plot of the
// document in the outside plot viewer: it ends when the viewer's window
// is gone or hidden, or when the viewer's embedded object reports a change.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "platform/res/Resources.h"

class QTimer;

// What the wait needs of the viewer's embedded object (the object link of
// the embedding layer implements it).
class ViewerLinkWatcher {
public:
    virtual ~ViewerLinkWatcher() = default;
    // code 1: the object changed; 2: its state changed to value (2 is the
    // open state); 3: it was closed.
    virtual void Notify(int code, int value, int extra) = 0;
};

class ViewerLink {
public:
    virtual ~ViewerLink() = default;
    // Registering twice keeps one registration.
    virtual void Register(ViewerLinkWatcher* watcher) = 0;
    virtual void Unregister(ViewerLinkWatcher* watcher) = 0;
    // Closes the embedded object, saving it when it changed.
    virtual void CloseSavingChanges() = 0;
};

// The viewer's top-level window.
class ViewerWindows {
public:
    virtual ~ViewerWindows() = default;
    // Whether the viewer's window exists and is visible.
    virtual bool FindVisible() = 0;
    virtual void Hide() = 0;
};

// The viewer found by its process: a running program whose name begins
// with "VCamLWX". The window system gives no list of other programs'
// windows here, so a running viewer counts as shown, and it cannot be
// hidden from here.
class ViewerProcessWindows : public ViewerWindows {
public:
    bool FindVisible() override;
    void Hide() override {}
};

class ViewerWaitDlg : public QDialog {
public:
    static constexpr int kPollMs = 400;

    ViewerWaitDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& product);
    ~ViewerWaitDlg() override;

    // Forgets an earlier watcher; with a link, watches it.
    void SetViewerLink(ViewerLink* link);
    // Where the viewer's window is looked for (not owned; the process
    // search when none is set).
    void SetViewerWindows(ViewerWindows* windows) { windows_ = windows; }

    // 1 only when the author pressed OK; 2 when the wait ended by itself or
    // was cancelled.
    int DoModal();
    // The start of the wait (before the modal loop): the text, the watcher
    // registered, the timer started.
    void Start();
    // One poll: the wait ends when the viewer's window is gone.
    void Tick();
    void Notify(int code, int value, int extra);

    bool Waiting() const;

    void reject() override;

private:
    class Watcher;
    void Unwatch();
    void EndWait();
    ViewerWindows& Windows();

    std::string product_;
    ViewerLink* link_ = nullptr;
    std::unique_ptr<Watcher> watcher_;
    ViewerWindows* windows_ = nullptr;
    ViewerProcessWindows processWindows_;
    QTimer* timer_ = nullptr;
};
