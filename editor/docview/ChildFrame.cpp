#include "ChildFrame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QResizeEvent>

#include "LumenwriteDoc.h"
#include "LumenwriteView.h"

WYRMDIChildWnd::WYRMDIChildWnd(LumenwriteDoc& document) : document_(&document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(document.Title().c_str()));
}

WYRMDIChildWnd::~WYRMDIChildWnd() = default;

void WYRMDIChildWnd::Release()
{
    // Called from inside a close of this frame as well: the frame goes once
    // the current event is over.
    // It leaves the client area at once, so that the list of windows no
    // longer holds it.
    document_ = nullptr;
    hide();
    if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
    deleteLater();
}

void WYRMDIChildWnd::closeEvent(QCloseEvent* event)
{
    LumenwriteDoc* document = document_;
    if (!document) {
        event->accept();
        return;
    }
    // Closing one of several windows closes only that window; the last one
    // closes the document, after the save prompt.
    if (document->Views().size() > 1) {
        if (auto* view = dynamic_cast<LumenwriteView*>(widget())) {
            document->RemoveView(view);
            view->CloseFrame();
        }
        event->accept();
        return;
    }
    event->ignore();
    if (!document->SaveModified()) return;
    document->OnCloseDocument();
}

void WYRMDIChildWnd::PlaceFirst(const QRect& place)
{
    if (place.isEmpty()) return;
    setGeometry(place);
    // The window's own limits may have changed what it took.
    firstPlace_ = geometry();
    if (QMdiArea* area = mdiArea()) area->viewport()->installEventFilter(this);
}

bool WYRMDIChildWnd::eventFilter(QObject* watched, QEvent* event)
{
    QMdiArea* area = mdiArea();
    if (event->type() == QEvent::Resize && area && watched == area->viewport() && !firstPlace_.isEmpty()) {
        if (geometry() != firstPlace_ || isMaximized() || isMinimized()) {
            // Moved, resized or maximised since: the window is where the
            // user wants it.
            if (!isMaximized() && !isMinimized()) firstPlace_ = QRect();
        } else {
            const QSize now = static_cast<QResizeEvent*>(event)->size();
            const QPoint at = firstPlace_.topLeft();
            if (now.width() > at.x() && now.height() > at.y()) {
                setGeometry(QRect(at, QSize(now.width() - at.x(), now.height() - at.y())));
                firstPlace_ = geometry();
            }
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}
