/*
 * Runs a property sheet modeless inside a frame of its own. CreateInFrame disables the owner's
 * frame, makes the sheet the central widget of a new frame and shows it over the owner's window.
 * Enter, Escape and the OK or Cancel calls then go through OnOkAll or OnCancelAll to CloseFrame,
 * which hands control back to the owner and either hides the frame or destroys it together with
 * the sheet.
 */
#include "FramedSheet.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "DialogHelpers.h"

CPSFrameWnd::CPSFrameWnd() = default;

CPSFrameWnd::~CPSFrameWnd() = default;

bool CPSFrameWnd::CreateFrame(QWidget* parentView)
{
    if (!parentView) return false;
    QWidget* top = parentView->window();
    setParent(top, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(top ? top->windowIcon() : QIcon());
    setStatusBar(nullptr);
    return true;
}

CPSheetFramed::CPSheetFramed(unsigned captionId, QWidget* ownerView, int firstPage)
    : CLWZPropertySheet(captionId, nullptr, firstPage), owner_(ownerView)
{}

CPSheetFramed::~CPSheetFramed()
{
    // When the sheet dies first, the frame must stop hosting and drop its pointer to the sheet, or
    // it would be left with a dangling one.
    if (frame_) {
        if (frame_->IsHosting()) frame_->EndHosting();
        frame_->SetDialog(nullptr);
    }
}

QWidget* CPSheetFramed::ActiveView() const
{
    // The page's focus, else the sheet itself: clicks on the main window's
    // bars stay possible while it is open.
    return const_cast<CPSheetFramed*>(this);
}

bool CPSheetFramed::CreateInFrame(QWidget* ownerView)
{
    // A null argument keeps the owner given to the constructor. Both failure exits come before the
    // owner frame is disabled, so a false return leaves nothing blocked.
    if (ownerView) owner_ = ownerView;
    if (!owner_) return false;
    auto* frame = new CPSFrameWnd;
    if (!frame->CreateFrame(owner_)) {
        delete frame;
        return false;
    }
    frame_ = frame;
    ownerFrame_ = frameblock::HostFrame(owner_);
    frameblock::EnableOwnerFrame(ownerFrame_, false);
    frame->SetDialog(this);
    frame->SetHosting(true);
    frame->setWindowTitle(windowTitle());
    // Qt::Widget makes the sheet a child instead of a window of its own, so that it can sit inside
    // the frame.
    setParent(frame, Qt::Widget);
    frame->setCentralWidget(this);
    ChooseStartPage();
    QDialog::show();
    frame->adjustSize();
    QRect box(QPoint(0, 0), frame->sizeHint().expandedTo(frame->minimumSizeHint()));
    QWidget* over = owner_->window();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : over->frameGeometry();
    PlaceRectOverWindow(box, over->frameGeometry(), desktop);
    frame->setGeometry(box);
    frame->NotifyOwnerFrames(true);
    frame->show();
    frame->raise();
    frame->activateWindow();
    return true;
}

void CPSheetFramed::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric pad carries the keypad modifier, which is masked out so that it counts
    // as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OnOkAll();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        OnCancelAll();
        return;
    }
    CLWZPropertySheet::keyPressEvent(event);
}

void CPSheetFramed::OnOkAll()
{
    CLWZPropertyPage* active = Page(ActiveIndex());
    if (active && !active->OnKillActive()) return;
    SaveActivePage();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnOK();
    CloseFrame(!keepOnClose_);
}

void CPSheetFramed::OnCancelAll()
{
    SaveActivePage();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnCancel();
    CloseFrame(!keepOnClose_);
}

void CPSheetFramed::CloseFrame(bool destroy)
{
    // closing_ is set on the destroying path alone: a sheet that was merely hidden can pass
    // through here again, while a second destroying call returns at once.
    if (closing_) return;
    frameblock::HandBackToOwner(frame_, ownerFrame_, owner_);
    if (!destroy) {
        if (frame_) frame_->hide();
        return;
    }
    closing_ = true;
    CPSFrameWnd* frame = frame_;
    frame_ = nullptr;
    if (frame) {
        frame->SetDialog(nullptr);
        frame->DestroyWindow();
        // The sheet goes with its frame.
        frame->deleteLater();
    } else {
        deleteLater();
    }
}
