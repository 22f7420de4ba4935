// The editing view as far as a document's window needs it to open, take
// requests and close: it keeps the document's editing executor over a
// measuring device of the window's size and runs every request through one
// entry (ExecuteRequest), with the checks before it and the follow-up after
// a change. Painting and keyboard handling are the editing view's own work.
#pragma once

#include <QBasicTimer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "CommandTarget.h"
#include "DrawFacade.h"
#include "EngineRequest.h"

class EditController;
class KeyboardHandler;
class QScrollBar;
class EditDisplay;
class LumenwriteDoc;
class WYRMDIChildWnd;
namespace lwp {
class DeviceContext;
}

class LumenwriteView : public QWidget, public ViewRequestEntry, public CLumenwriteView {
public:
    // The view's own command that drains its request queue.
    static constexpr unsigned kDrainCommand = 0x19F4;

    LumenwriteView(LumenwriteDoc& document, WYRMDIChildWnd* frame);
    ~LumenwriteView() override;

    LumenwriteDoc& GetDocument() const { return document_; }
    WYRMDIChildWnd* Frame() const { return frame_; }
    EditController* Controller() const { return controller_.get(); }
    // Binds the executor to the document's content (first showing).
    void OnInitialUpdate();
    void OnTitleChanged();
    // The document is closing: the executor goes now, the frame later; the
    // view no longer touches the document afterwards.
    void CloseFrame();
    // Runs the requests queued with PostRequest mode 1.
    void DrainRequestQueue();

    // ---- ViewRequestEntry ----
    bool ExecuteRequest(EngineRequest& request) override;
    bool PostRequest(EngineRequest& request, int type) override;
    CLumenwriteDoc* Document() override;

    // ---- What the drawing facade asks of the view ----
    DeviceMetricsList* GetDrawContext(DeviceKey key) override;
    DeviceKey OwnControllerKey() override;
    bool IsDocumentBusy() override { return false; }
    bool ControllerTest(EditController*) override { return false; }
    bool IsAlertSinkBatching() override;
    std::uint32_t MainFrameOptions() override { return 0; }
    DocumentCommandTarget* DocumentModel() override;
    std::uint32_t DocumentKind() override;
    bool IsFrameActive() override;
    DrawPoint PointerPoint(DeviceKey) override;
    void FlushMouseClicks() override;
    void UpdateWindow() override {}
    void Redraw() override { update(); }
    void InvalidateRect(const DrawRect&) override { update(); }
    void NotifyObserversBrief(DeviceKey) override {}
    void SetScrollBar(bool vertical, std::int32_t position, std::int32_t page) override;
    void FreeDrawContexts(DeviceKey) override {}
    std::int32_t DefaultColour() override { return 0; }
    std::int32_t MathParameter(int) override { return 0; }
    bool GetIntSetting(int section, int key, std::int32_t& out) override;
    void SetCursor(int cursor, int resourceId) override;
    void CreateSystemCaret(std::int32_t width, std::int32_t height, bool narrow) override;
    void ShowSystemCaret(DrawPoint point) override;
    void HideSystemCaret() override;
    std::int32_t CaretWidth() override;
    void KillTimer(int id) override;

    // ---- Keyboard, mouse, caret, scrolling and magnification (ViewInput.cpp) ----
    KeyboardHandler& Keys();
    // Widget pixels to the editing layer's logical units (y negative
    // downward from the top, x shifted by the horizontal scroll) and back.
    DrawPoint PixelToLogical(QPoint pixel) const;
    QPoint LogicalToPixel(DrawPoint point) const;
    std::int32_t UnitsPerPixel() const { return input_.unitsPerPixel; }
    // The caret in widget pixels, while shown.
    QRect CaretRect() const { return input_.caretRect; }
    bool CaretVisible() const { return input_.caretVisible; }
    int GetZoom() const;
    // 50 to 400 percent; anything else is ignored.
    void SetZoom(int percent);
    // Scroll-bar actions: 0 line up/left, 1 line down/right, 2 page up,
    // 3 page down, 4 to the position, 5 the thumb dragged.
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);
    // Horizontal scrolling of the page area (kind 0 line left, 1 line
    // right, 2 page left, 3 page right, 4 to the thumb); true when it moved.
    bool ScrollHorizontally(int kind, int thumb);
    std::int32_t HorizontalOffset() const { return input_.hScroll; }
    QScrollBar* VerticalBar() const { return input_.vBar; }
    QScrollBar* HorizontalBar() const { return input_.hBar; }
    // The context menu of a right-button release (descriptor from the
    // editing layer) at a widget point; false when none was shown.
    virtual bool ShowContextMenu(void* descriptor, QPoint at);
    // The system clipboard behind cut, copy and paste (ViewClipboard.cpp).
    static void InstallSystemClipboard();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct InputState {
        std::unique_ptr<KeyboardHandler> keys;
        bool leftDown = false;
        bool rightDown = false;
        bool pointerMoved = false;
        QBasicTimer autoScroll;
        QPoint lastPointer;
        bool composing = false;
        std::int32_t unitsPerPixel = 12;
        std::int32_t hScroll = 0;
        QRect caretRect;
        bool caretVisible = false;
        std::int32_t caretWidth = 0;
        std::int32_t caretHeight = 0;
        QScrollBar* vBar = nullptr;
        QScrollBar* hBar = nullptr;
    };
    void InitInput();
    // A pointer request (40) for an event word at a widget point.
    bool SendPointer(std::int32_t word, QPoint at, bool viaRoute, std::int32_t* answer = nullptr,
                     void** descriptor = nullptr);
    bool ProcessKey(QKeyEvent* event);
    bool TypeCharacters(const QString& text, bool alt, bool ctrl, bool shift);
    // The vertical scroll bar from the executor's visible lines.
    void SyncVerticalBar();
    void ApplyMapping(int percent, bool redraw);
    void SendExtent();
    QRect ClientRect() const;
    InputState input_;

private:
    LumenwriteDoc& document_;
    WYRMDIChildWnd* frame_;
    std::unique_ptr<lwp::DeviceContext> device_;
    DeviceMetricsList record_;
    std::unique_ptr<DrawFacade> facade_;
    std::unique_ptr<EditDisplay> display_;
    std::unique_ptr<EditController> controller_;
    std::vector<std::unique_ptr<EngineRequest>> queue_;
    bool detached_ = false;
};
