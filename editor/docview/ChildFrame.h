// The frame of every document window: a window of the main frame's client
// area that shows one view of a document and asks the document before the
// last window of a modified document closes.
#pragma once

#include <QMdiSubWindow>
#include <QRect>

class LumenwriteDoc;

class WYRMDIChildWnd : public QMdiSubWindow {
public:
    explicit WYRMDIChildWnd(LumenwriteDoc& document);
    ~WYRMDIChildWnd() override;
    LumenwriteDoc* Document() const { return document_; }
    // The document has gone: the frame closes without asking.
    void Release();
    // The first place of a new window, given in the client area as it is
    // now. Until the window is moved or resized, its right and bottom edges
    // keep to the client area's: a window placed before the main window had
    // its size (at start-up, before it is shown) fills the area it gets.
    void PlaceFirst(const QRect& place);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LumenwriteDoc* document_;
    // Where PlaceFirst put the window; empty once it was moved or resized
    // by anyone else.
    QRect firstPlace_;
};
