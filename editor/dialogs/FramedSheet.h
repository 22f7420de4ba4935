// Property sheets that run modeless in a frame of their own beside the
// document instead of a modal loop: the frame blocks the frames above the
// view the sheet was opened from, exactly as a dialog frame does, and the
// sheet's OK (Enter) and Cancel (Escape, the close boxes) close the frame.
#pragma once

#include <QPointer>

#include "DialogFrame.h"
#include "PropertySheet.h"

class CPSFrameWnd : public BlockingFrame {
public:
    CPSFrameWnd();
    ~CPSFrameWnd() override;
    // A captioned frame, never resizable, above the view's window; false
    // without a view.
    bool CreateFrame(QWidget* parentView);
};

class CPSheetFramed : public CLWZPropertySheet, public FramedDialog {
public:
    // ownerView: the view the sheet is opened from (its focus view).
    CPSheetFramed(unsigned captionId, QWidget* ownerView, int firstPage = 0);
    ~CPSheetFramed() override;

    // Opens the sheet in a new frame over the owner's window on its start
    // page; false when there is no owner view.
    bool CreateInFrame(QWidget* ownerView);
    // A framed sheet is never modal: nothing is shown.
    int DoModal() { return 0; }

    // OK: the active page must accept being left; every opened page, in
    // page order, gets OnOK; the frame closes. Cancel: every opened page
    // gets OnCancel; the frame closes. Both remember the active page.
    virtual void OnOkAll();
    virtual void OnCancelAll();
    void OnOK() override { OnOkAll(); }
    void OnCancel() override { OnCancelAll(); }
    void OnFrameGone() override { frame_ = nullptr; }

    // Releases the owners, re-enables the document windows and gives the
    // focus view its focus; with destroy, the frame and the sheet go.
    void CloseFrame(bool destroy);
    void SetKeepOnClose(bool keep) { keepOnClose_ = keep; }
    CPSFrameWnd* Frame() const { return frame_; }

    // ---- FramedDialog ----
    QWidget* DialogWidget() override { return this; }
    QWidget* OwnerView() const override { return owner_.data(); }
    void CloseView() override { OnCancelAll(); }
    QWidget* ActiveView() const override;

protected:
    // Enter anywhere in the sheet (that no control took) is OK, Escape is
    // Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keepOnClose_ = false;
    bool closing_ = false;
    QPointer<CPSFrameWnd> frame_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> ownerFrame_;
};
