// The frame of every document window: a window of the main frame's client
// area that shows one view of a document and asks the document before the
// last window of a modified document closes.
#pragma once

#include <QMdiSubWindow>

class LumenwriteDoc;

class WYRMDIChildWnd : public QMdiSubWindow {
public:
    explicit WYRMDIChildWnd(LumenwriteDoc& document);
    ~WYRMDIChildWnd() override;
    LumenwriteDoc* Document() const { return document_; }
    // The document has gone: the frame closes without asking.
    void Release();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LumenwriteDoc* document_;
};
