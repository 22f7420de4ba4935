#include "ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "LumenwriteDoc.h"
#include "LumenwriteView.h"

WYRMDIChildWnd::WYRMDIChildWnd(LumenwriteDoc& document) : document_(&document) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(document.Title().c_str()));
}

WYRMDIChildWnd::~WYRMDIChildWnd() = default;

void WYRMDIChildWnd::Release() {
    // Called from inside a close of this frame as well: the frame goes once
    // the current event is over.
    // It leaves the client area at once, so that the list of windows no
    // longer holds it.
    document_ = nullptr;
    hide();
    if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
    deleteLater();
}

void WYRMDIChildWnd::closeEvent(QCloseEvent* event) {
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
