// The editing view's keyboard, mouse, caret, input method, scrolling and
// magnification: Qt's events become key strokes for the keyboard map and
// requests for the editing executor; the executor's caret and pointer
// calls come back here.
#include "ViewInput.h"


#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "ChildFrame.h"
#include "platform/afx/Afx.h"
#include "EditController.h"
#include "OptionSlots.h"
#include "EditDisplay.h"
#include "DocumentContext.h"
#include "ParagraphPart.h"
#include "EngineRequest.h"
#include "KeyMap.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace viewinput {

namespace {

std::int32_t RoundDiv(std::int64_t a, std::int64_t b)
{
    if (b == 0) return 0;
    const std::int64_t half = (b < 0 ? -b : b) / 2;
    return static_cast<std::int32_t>(a >= 0 ? (a + half) / b : (a - half) / b);
}

}  // namespace

bool IsCommandKey(int qtKey, bool keypad)
{
    if (keypad) return true;
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Clear:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Printer:
    case Qt::Key_Execute:
    case Qt::Key_Print:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Help:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24;
    }
}

std::uint32_t KeyNumber(int qtKey, bool keypad, bool shift, char32_t typed)
{
    using namespace keycode;
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kPad0 + static_cast<std::uint32_t>(qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk: return kPadMultiply;
        case Qt::Key_Plus: return kPadAdd;
        case Qt::Key_Comma: return kPadSeparator;
        case Qt::Key_Minus: return kPadSubtract;
        case Qt::Key_Period: return kPadPoint;
        case Qt::Key_Slash: return kPadDivide;
        case Qt::Key_Enter: return kEnter;
        default: break;
        }
    }
    switch (qtKey) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kTab;
    case Qt::Key_Clear: return kClear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Shift: return kShift;
    case Qt::Key_Control: return kCtrl;
    case Qt::Key_Alt: return kAlt;
    case Qt::Key_Pause: return kPause;
    case Qt::Key_CapsLock: return kCapsLock;
    case Qt::Key_Escape: return kEscape;
    case Qt::Key_Space: return kSpace;
    case Qt::Key_PageUp: return kPageUp;
    case Qt::Key_PageDown: return kPageDown;
    case Qt::Key_End: return kEnd;
    case Qt::Key_Home: return kHome;
    case Qt::Key_Left: return kLeft;
    case Qt::Key_Up: return kUp;
    case Qt::Key_Right: return kRight;
    case Qt::Key_Down: return kDown;
    case Qt::Key_Select: return 21;
    case Qt::Key_Printer: return 22;
    case Qt::Key_Execute: return 23;
    case Qt::Key_Print: return 24;
    case Qt::Key_Insert: return kInsert;
    case Qt::Key_Delete: return kDelete;
    case Qt::Key_Help: return kHelp;
    case Qt::Key_NumLock: return kNumLock;
    case Qt::Key_ScrollLock: return kScrollLock;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kF1 + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kLetterA + static_cast<std::uint32_t>(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 && !shift) return kDigit0 + static_cast<std::uint32_t>(qtKey - Qt::Key_0);
    // The rest by the character the key types; Qt names the printable
    // ASCII keys by that character.
    if (qtKey > 0x20 && qtKey < 0x7f && !(qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return ForCharacter(static_cast<char32_t>(qtKey));
    return ForCharacter(typed);
}

std::int32_t PointerWord(PointerEvent event, bool left, bool right, bool shift, bool ctrl)
{
    std::int32_t word = event;
    switch (event) {
    case kPress:
    case kRelease: word |= left ? 0x0100 : 0x0200; break;
    case kDouble:
        // A double click with Shift is a Shift press of the left button.
        if (shift) return 0x1102 | (ctrl ? 0x2000 : 0);
        word |= 0x0100;
        break;
    case kMove: word |= left ? 0x0100 : right ? 0x0200 : 0; break;
    }
    return word | (shift ? 0x1000 : 0) | (ctrl ? 0x2000 : 0);
}

std::int32_t UnitsPerPixel(int dpi, int percent)
{
    const std::int32_t pixels = dpi * percent / 100;
    return pixels > 0 ? std::max(1, RoundDiv(1152, pixels)) : 12;
}

std::int32_t ScrollStep(std::int32_t width) { return std::max(1, width / 20); }

std::int32_t MinOffset(std::int32_t width)
{
    const std::int32_t step = ScrollStep(width);
    const std::int32_t room = width - kPageAreaWidth;
    return room >= 0 ? 0 : room / step * step;
}

std::int32_t HorizontalChange(std::int32_t width, std::int32_t c, int kind, std::int32_t thumb)
{
    const std::int32_t step = ScrollStep(width);
    const std::int32_t least = MinOffset(width);
    std::int32_t g = 0;
    switch (kind) {
    case 0:
        if (c >= 0) return 0;
        g = step + c >= 1 ? -c : step;
        break;
    case 1:
        if (c <= least) return 0;
        g = std::max(-step, least - c);
        break;
    case 2: {
        if (c >= 0) return 0;
        const std::int64_t limit = std::int64_t{9} * width / 10;
        while (g + step < limit) g += step;
        g = std::min(g, -c);
        break;
    }
    case 3: {
        if (c <= least) return 0;
        const std::int64_t limit = -std::int64_t{9} * width / 10;
        while (g - step > limit) g -= step;
        g = std::max(g, least - c);
        break;
    }
    case 4: {
        const std::int32_t t = RoundDiv(std::int64_t{thumb} * -least, kScrollRange);
        const std::int32_t target = -t / step * step;
        g = target - c;
        break;
    }
    default: return 0;
    }
    return g;
}

std::int32_t ThumbOf(std::int32_t width, std::int32_t offset)
{
    const std::int32_t least = MinOffset(width);
    return least == 0 ? 0 : RoundDiv(std::int64_t{-offset} * kScrollRange, -least);
}

}  // namespace viewinput

using namespace viewinput;

namespace {

// The program's caret height, kept from the last caret made.
std::int32_t g_caretHeight = 0;

constexpr int kNarrowCaretSection = 693;
constexpr int kNarrowCaretKey = 700;

}  // namespace

void LumenwriteView::InitInput()
{
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setMouseTracking(true);
    InstallSystemClipboard();
    input_.keys = std::make_unique<KeyboardHandler>();
    input_.unitsPerPixel = viewinput::UnitsPerPixel(logicalDpiY() > 0 ? logicalDpiY() : 96, 100);
    input_.vBar = new QScrollBar(Qt::Vertical, this);
    input_.hBar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {input_.vBar, input_.hBar}) {
        bar->setRange(0, kScrollRange);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // Scroll-bar actions as the view's scroll codes.
    const auto code = [](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return 0;
        case QAbstractSlider::SliderSingleStepAdd: return 1;
        case QAbstractSlider::SliderPageStepSub: return 2;
        case QAbstractSlider::SliderPageStepAdd: return 3;
        case QAbstractSlider::SliderToMinimum: return 6;
        case QAbstractSlider::SliderToMaximum: return 7;
        default: return 5;
        }
    };
    connect(input_.vBar, &QAbstractSlider::actionTriggered, this,
            [this, code](int action) { OnVScroll(code(action), input_.vBar->sliderPosition()); });
    connect(input_.vBar, &QAbstractSlider::sliderReleased, this, [this] { OnVScroll(4, input_.vBar->sliderPosition()); });
    connect(input_.hBar, &QAbstractSlider::actionTriggered, this,
            [this, code](int action) { OnHScroll(code(action), input_.hBar->sliderPosition()); });
    connect(input_.hBar, &QAbstractSlider::sliderReleased, this, [this] { OnHScroll(4, input_.hBar->sliderPosition()); });
}

KeyboardHandler& LumenwriteView::Keys() { return *input_.keys; }

QRect LumenwriteView::ClientRect() const
{
    const int w = width() - (input_.vBar ? input_.vBar->sizeHint().width() : 0);
    const int h = height() - (input_.hBar ? input_.hBar->sizeHint().height() : 0);
    return QRect(0, 0, std::max(0, w), std::max(0, h));
}

DrawPoint LumenwriteView::PixelToLogical(QPoint pixel) const
{
    const int dpi = input_.pixelDpi;
    return DrawPoint{static_cast<std::int32_t>(lwp::PixelsToLogical(pixel.x(), dpi)) - input_.hScroll,
                     -static_cast<std::int32_t>(lwp::PixelsToLogical(pixel.y(), dpi))};
}

QPoint LumenwriteView::LogicalToPixel(DrawPoint point) const
{
    const int dpi = input_.pixelDpi;
    return QPoint(static_cast<int>(lwp::LogicalToPixels(std::int64_t{point.x} + input_.hScroll, dpi)),
                  static_cast<int>(lwp::LogicalToPixels(-std::int64_t{point.y}, dpi)));
}

// ---- What the executor asks of the view ---------------------------------------------

DrawPoint LumenwriteView::PointerPoint(DeviceKey) { return PixelToLogical(input_.lastPointer); }

void LumenwriteView::FlushMouseClicks()
{
    // Clicks already waiting for the view are dropped (the executor asks
    // after work that the user should not click into).
    QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
    QCoreApplication::removePostedEvents(this, QEvent::MouseButtonDblClick);
}

void LumenwriteView::SetScrollBar(bool vertical, std::int32_t position, std::int32_t page)
{
    QScrollBar* bar = vertical ? input_.vBar : input_.hBar;
    if (!bar) return;
    const QSignalBlocker quiet(bar);
    if (page > 0) bar->setPageStep(page);
    bar->setValue(position);
}

void LumenwriteView::SetCursor(int cursor, int resourceId)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case kCursorHidden: shape = Qt::BlankCursor; break;
    case kCursorBeam: shape = Qt::IBeamCursor; break;
    case kCursorWait: shape = Qt::WaitCursor; break;
    case kCursorSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case kCursorSizeNS: shape = Qt::SizeVerCursor; break;
    case kCursorSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case kCursorSizeWE: shape = Qt::SizeHorCursor; break;
    case kCursorCross: shape = Qt::CrossCursor; break;
    case kCursorResource:
        // The program's own pointers: a hand over links and objects, a
        // drag pointer while moving a range, the beam for text.
        shape = resourceId == 10500 || resourceId == 10501 ? Qt::PointingHandCursor
                : resourceId == 10502                      ? Qt::DragMoveCursor
                                                           : Qt::IBeamCursor;
        break;
    default: break;
    }
    setCursor(shape);
}

std::int32_t LumenwriteView::CaretWidth()
{
    // One point, in whole logical units.
    return std::max<std::int32_t>(1, (record_.scale + 0x8000) >> 16);
}

void LumenwriteView::CreateSystemCaret(std::int32_t width, std::int32_t height, bool narrow)
{
    std::int32_t narrowSetting = 0;
    if (narrow && GetIntSetting(kNarrowCaretSection, kNarrowCaretKey, narrowSetting) && narrowSetting != 0)
        width = std::max(width / 2, input_.unitsPerPixel);
    input_.caretWidth = width;
    input_.caretHeight = height;
    g_caretHeight = height;
}

void LumenwriteView::ShowSystemCaret(DrawPoint point)
{
    // The executor's caret point is its top, y growing downward.
    const std::int32_t u = std::max(1, input_.unitsPerPixel);
    const QPoint top = LogicalToPixel(DrawPoint{point.x, -point.y});
    const int w = std::max(1, static_cast<int>((input_.caretWidth + u / 2) / u));
    const int h = std::max(1, static_cast<int>((input_.caretHeight + u / 2) / u));
    const QRect before = input_.caretRect;
    input_.caretRect = QRect(top.x(), top.y(), w, h);
    input_.caretVisible = true;
    update(before.united(input_.caretRect));
}

void LumenwriteView::HideSystemCaret()
{
    if (!input_.caretVisible) return;
    input_.caretVisible = false;
    update(input_.caretRect);
}

void LumenwriteView::KillTimer(int id)
{
    if (id != kAutoScrollTimer) return;
    input_.autoScroll.stop();
    input_.leftDown = false;
    input_.rightDown = false;
}

// ---- Keyboard -----------------------------------------------------------------------

QAction* viewinput::MenuAccelerator(const QWidget& widget, const QKeyEvent& key)
{
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    QWidget* window = widget.window();
    if (!window) return nullptr;
    QAction* found = nullptr;
    for (QAction* action : window->actions())
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                // The command's state as its menu would show it now: the key
                // of a command that cannot run does nothing, and of two
                // commands on one key the one that can run takes it.
                bool ok = false;
                const unsigned id = action->data().toUInt(&ok);
                if (auto* frame = dynamic_cast<afx::CFrameWnd*>(window); frame && ok && id) frame->OnUpdateCommand(id, action);
                if (!found || (action->isEnabled() && !found->isEnabled())) found = action;
                break;
            }
    return found;
}

bool LumenwriteView::KeyIsTheMenus(const QKeyEvent& key)
{
    // While the map waits for the second key of a sequence or a name is
    // typed with Ctrl held, every key is the map's.
    if (input_.keys && (input_.keys->HasPendingPrefix() || !input_.keys->TypedName().empty())) return false;
    return viewinput::MenuAccelerator(*this, key) != nullptr;
}

bool LumenwriteView::event(QEvent* e)
{
    if (e->type() == kWholeUpdateEvent) {
        wholeUpdatePending_ = false;
        update(ClientRect());
        return true;
    }
    // In a document window Tab and Shift+Tab are the document's keys (the
    // next and previous field, or an automatic space), not a move of the
    // keyboard focus to another control of the window. In a dialog's
    // editing field they still go from control to control.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            frame_ != nullptr) {
            keyPressEvent(key);
            return true;
        }
    }
    // Keys pressed with Ctrl reach the keyboard map before the menus'
    // shortcuts, except the keys the menus show: those are the menus'
    // (Ctrl+S saves), unless the map is in the middle of a key sequence or
    // of a name typed while Ctrl is held.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        const std::uint32_t number = KeyNumber(key->key(), keypad, key->modifiers() & Qt::ShiftModifier,
                                               key->text().isEmpty() ? 0 : key->text().at(0).unicode());
        if (ctrl && number > keycode::kAlt && controller_ && !KeyIsTheMenus(*key)) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

bool LumenwriteView::TypeCharacters(const QString& text, bool alt, bool ctrl, bool shift)
{
    // Alt and Ctrl together (AltGr) type characters of their own.
    if (alt && ctrl) alt = ctrl = false;
    bool used = false;
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        if (code < 33) continue;
        QString characters(unit);
        // Compatibility forms (half-width and full-width letters and the
        // like) are typed as what they stand for.
        if (code >= 0xF900 && code <= 0xFFEE) {
            const QString plain = characters.normalized(QString::NormalizationForm_KC);
            if (!plain.isEmpty() && plain.size() <= 8) characters = plain;
        }
        for (const QChar c : characters) {
            KeyEvent stroke;
            stroke.character = c.unicode();
            stroke.primaryKey = KeyOfCharacter(c.unicode());
            stroke.SetModifier(0, alt);
            stroke.SetModifier(1, shift);
            stroke.SetModifier(2, ctrl);
            stroke.context = document_.CommandTarget();
            used = input_.keys->Dispatch(stroke) || used;
        }
    }
    return used;
}

bool LumenwriteView::ProcessKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    const QString text = e->text();
    if (!ctrl && !alt && !IsCommandKey(e->key(), keypad)) return false;
    const std::uint32_t number = KeyNumber(e->key(), keypad, shift, text.isEmpty() ? 0 : text.at(0).unicode());
    if (number <= 1 || (number >= keycode::kShift && number <= keycode::kAlt)) return false;
    if (number == keycode::kEscape && (input_.leftDown || input_.rightDown)) {
        if (!controller_) return false;
        // Escape ends a drag: the button counts as lost.
        const std::int32_t word = (input_.leftDown ? 0x0100 : 0x0200) | 0x0400 | (shift ? 0x1000 : 0) | (ctrl ? 0x2000 : 0);
        SendPointer(word, input_.lastPointer, true);
        return true;
    }
    KeyEvent stroke;
    stroke.key = number;
    stroke.SetModifier(0, alt);
    stroke.SetModifier(1, shift);
    stroke.SetModifier(2, ctrl);
    stroke.context = document_.CommandTarget();
    return input_.keys->Dispatch(stroke);
}

void LumenwriteView::keyPressEvent(QKeyEvent* e)
{
    if (detached_) return;
    // A menu's key whose command cannot run now reaches the view: it stays
    // unused rather than running the key map's binding of the same key.
    if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && KeyIsTheMenus(*e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
        OnContextMenuAtCaret();
        return;
    }
    if (ProcessKey(e)) {
        SyncVerticalBar();
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // What the key types, when it is not a command of its own.
    if (!e->text().isEmpty() && TypeCharacters(e->text(), alt, ctrl, e->modifiers() & Qt::ShiftModifier)) {
        SyncVerticalBar();
        return;
    }
    QWidget::keyPressEvent(e);
}

void LumenwriteView::keyReleaseEvent(QKeyEvent* e)
{
    if (detached_ || e->isAutoRepeat() || e->key() != Qt::Key_Control) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    // Ctrl let go: the end of a name typed while it was held.
    KeyEvent stroke;
    stroke.key = keycode::kCtrl;
    stroke.context = document_.CommandTarget();
    input_.keys->Dispatch(stroke);
}

// ---- Mouse --------------------------------------------------------------------------

bool LumenwriteView::SendPointer(std::int32_t word, QPoint at, bool viaRoute, std::int32_t* answer, void** descriptor)
{
    const DrawPoint point = PixelToLogical(at);
    EngineRequest request(req::ReqMouse, document_.CommandTarget());
    request.SetPointer(0, this);
    request.SetWord(1, static_cast<std::uint32_t>(point.x));
    request.SetWord(2, static_cast<std::uint32_t>(point.y));
    request.SetInteger(3, word);
    if (answer) request.SetInteger(4, 0);
    request.SetInteger(8, document_.IsReadOnly() ? 1 : 0);
    const bool done = viaRoute ? RouteRequest(request, false) : ExecuteRequest(request);
    SyncVerticalBar();
    if (answer) request.GetInteger(4, *answer);
    if (descriptor) {
        void* found = nullptr;
        *descriptor = request.GetPointer(9, found) ? found : nullptr;
    }
    return done;
}

void LumenwriteView::mousePressEvent(QMouseEvent* e)
{
    const bool left = e->button() == Qt::LeftButton;
    if (detached_ || (!left && e->button() != Qt::RightButton)) return QWidget::mousePressEvent(e);
    const QPoint at = e->position().toPoint();
    input_.lastPointer = at;
    (left ? input_.leftDown : input_.rightDown) = true;
    setFocus(Qt::MouseFocusReason);
    input_.pointerMoved = true;
    std::int32_t answer = 0;
    SendPointer(PointerWord(kPress, left, !left, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier), at, false,
                &answer);
    if (answer != 0) input_.autoScroll.start(100, this);
}

void LumenwriteView::mouseReleaseEvent(QMouseEvent* e)
{
    const bool left = e->button() == Qt::LeftButton;
    if (detached_ || (!left && e->button() != Qt::RightButton)) return QWidget::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    input_.lastPointer = at;
    (left ? input_.leftDown : input_.rightDown) = false;
    input_.autoScroll.stop();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (left) {
        SendPointer(PointerWord(kRelease, true, false, shift, ctrl), at, false);
        return;
    }
    if (!controller_) return;
    std::int32_t answer = 0;
    void* descriptor = nullptr;
    SendPointer(PointerWord(kRelease, false, true, shift, ctrl), at, false, &answer, &descriptor);
    if (answer & 0x200000) ShowContextMenu(static_cast<const OptionSlots*>(descriptor), at);
}

void LumenwriteView::contextMenuEvent(QContextMenuEvent* e)
{
    if (detached_) return;
    if (e->reason() != QContextMenuEvent::Mouse) {
        OnContextMenuAtCaret();
        return;
    }
    // The right press has placed the caret; the menu takes the release, so
    // the editor is told of it first.
    if (input_.rightDown) {
        input_.rightDown = false;
        SendPointer(PointerWord(kRelease, false, true, false, false), e->pos(), false);
    }
    // What the click landed in (a cell, a frame ...) offers its own items;
    // plain text the editing commands.
    OptionSlots here;
    if (controller_ && controller_->Display() && controller_->Caret().PositionProperties(here, controller_->Display()->DrawState()) &&
        !ContextMenuItems(&here).empty()) {
        ShowContextMenu(&here, e->pos());
        return;
    }
    ShowContextMenu(nullptr, e->pos());
}

void LumenwriteView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (detached_ || e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
    const QPoint at = e->position().toPoint();
    input_.lastPointer = at;
    input_.leftDown = true;
    SendPointer(PointerWord(kDouble, true, false, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier), at, false);
}

void LumenwriteView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    input_.lastPointer = at;
    if (detached_ || !controller_) return;
    const bool held = input_.leftDown || input_.rightDown;
    if (held) {
        // While a button is held the timer keeps the range growing when
        // the pointer leaves the window.
        input_.autoScroll.start(10, this);
        input_.pointerMoved = true;
    }
    SendPointer(
        PointerWord(kMove, input_.leftDown, input_.rightDown, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier), at,
        false);
    // Without a button the pointer only takes the shape (and the status
    // text) of what lies under it.
    if (!held && controller_) controller_->PointerFeedback(document_.CommandTarget());
}

void LumenwriteView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != input_.autoScroll.timerId()) return QWidget::timerEvent(e);
    if (!input_.pointerMoved || !controller_ || detached_) {
        input_.pointerMoved = true;
        return;
    }
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    const std::int32_t word = (input_.leftDown ? 0x0101 : 0x0201) | ((mods & Qt::ShiftModifier) ? 0x1000 : 0) |
                              ((mods & Qt::ControlModifier) ? 0x2000 : 0);
    SendPointer(word, input_.lastPointer, true);
}

// ---- Wheel and scroll bars ----------------------------------------------------------

void LumenwriteView::wheelEvent(QWheelEvent* e)
{
    // With a key or a button held the wheel is someone else's.
    if (e->modifiers() != Qt::NoModifier || e->buttons() != Qt::NoButton) {
        e->ignore();
        return;
    }
    const int delta = e->angleDelta().y();
    const int lines = std::max(1, QApplication::wheelScrollLines());
    const int n = std::abs(delta / 120) * lines;
    for (int i = 0; i < n; ++i) OnVScroll(delta > 0 ? 0 : 1, 0);
    e->accept();
}

void LumenwriteView::OnVScroll(int code, int position)
{
    if (code == 5 || detached_) return;
    EngineRequest request(req::ReqScroll, document_.CommandTarget());
    request.SetInteger(0, 1);
    request.SetInteger(1, code);
    request.SetInteger(2, position & 0xFFFF);
    ExecuteRequest(request);
    SyncVerticalBar();
    update();
}

void LumenwriteView::SyncVerticalBar()
{
    // The executor's scroll measures: the first visible line of all lines.
    if (!controller_ || !input_.vBar) return;
    int first = 0, last = 0, count = 0;
    controller_->Display()->LineSpan(first, last, count);
    if (count > 1) --count;
    const auto scaled = [count](int line) { return count > 0 ? static_cast<int>(std::int64_t{line} * kScrollRange / count) : 0; };
    SetScrollBar(true, std::min(kScrollRange, scaled(first)), std::max(1, scaled(last - first)));
}

void LumenwriteView::OnHScroll(int code, int position)
{
    if (code == 5 || detached_) return;
    // The page area's own scrolling: the executor does not lay it out again.
    if (code <= 4) ScrollHorizontally(code == 0 ? 0 : code == 1 ? 1 : code, position);
}

bool LumenwriteView::ScrollHorizontally(int kind, int thumb)
{
    const std::int32_t width = ClientRect().width() * input_.unitsPerPixel;
    const std::int32_t g = HorizontalChange(width, input_.hScroll, kind, thumb);
    if (g == 0) return false;
    input_.hScroll += g;
    if (input_.hBar) {
        const QSignalBlocker quiet(input_.hBar);
        input_.hBar->setValue(ThumbOf(width, input_.hScroll));
    }
    update();
    return true;
}

// ---- Magnification and size ---------------------------------------------------------

int LumenwriteView::GetZoom() const { return controller_ ? record_.zoom : 100; }

void LumenwriteView::SetZoom(int percent)
{
    if (!controller_ || percent < 50 || percent > 400) return;
    if (percent != GetZoom()) ApplyMapping(percent, true);
    setFocus(Qt::OtherFocusReason);
}

void LumenwriteView::ApplyMapping(int percent, bool redraw)
{
    if (percent < 50 || percent > 400) percent = 100;
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    input_.unitsPerPixel = viewinput::UnitsPerPixel(dpi, percent);
    input_.pixelDpi = std::max(1, dpi * percent / 100);
    // The screen device draws at the same mapping.
    if (device_) device_->SetRasterDpi(input_.pixelDpi);
    input_.hScroll = 0;
    record_.zoom = static_cast<std::int16_t>(percent);
    if (input_.hBar) {
        const QSignalBlocker quiet(input_.hBar);
        input_.hBar->setValue(0);
    }
    if (!redraw || !controller_) return;
    SendExtent();
    EngineRequest refresh(req::ReqRefresh, document_.CommandTarget());
    ExecuteRequest(refresh);
    update();
}

void LumenwriteView::RelayoutForNewLook()
{
    if (!controller_) return;
    // Each paragraph keeps the lines it was measured into with the old
    // fonts and spacing: they are dropped.
    PartCursor walk(*controller_->Caret().Cursor());
    if (walk.ToFirst()) {
        do {
            PartContext* part = walk.LoadPart();
            if (DocumentContext* context = ParagraphPart::ContextOf(part)) context->InvalidateLayout(0);
            walk.ReturnPart(part);
        } while (walk.ToNext());
    }
    RefreshLayout();
}

void LumenwriteView::RefreshLayout()
{
    if (!controller_) return;
    SendExtent();
    EngineRequest refresh(req::ReqRefresh, document_.CommandTarget());
    ExecuteRequest(refresh);
    update();
}

void LumenwriteView::SendExtent()
{
    if (!controller_) return;
    // Another size may show lines still to lay out.
    idleStalled_ = false;
    const QRect client = ClientRect();
    if (client.width() <= 0 || client.height() <= 0) return;
    const QSize extent(static_cast<int>(lwp::PixelsToLogical(client.width(), input_.pixelDpi)),
                       static_cast<int>(lwp::PixelsToLogical(client.height(), input_.pixelDpi)));
    if (extent == input_.sentExtent) return;
    input_.sentExtent = extent;
    // The screen context's area is stored with its height as bottom - top.
    record_.SetOrigin(0, {0, -extent.height()}, false);
    EngineRequest resize(req::ReqResize, document_.CommandTarget());
    resize.SetPointer(0, this);
    resize.SetWord(1, static_cast<std::uint32_t>(extent.width()));
    resize.SetWord(2, static_cast<std::uint32_t>(extent.height()));
    ExecuteRequest(resize);
}

void LumenwriteView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QRect client = ClientRect();
    if (input_.vBar) input_.vBar->setGeometry(client.right() + 1, 0, width() - client.width(), client.height());
    if (input_.hBar) input_.hBar->setGeometry(0, client.bottom() + 1, client.width(), height() - client.height());
    SendExtent();
}

// ---- Focus and input method -----------------------------------------------------------

void LumenwriteView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (!controller_ || detached_) return;
    // An open composition keeps the input method's own caret; a capture in
    // this window asks for the pointer's feedback.
    const QWidget* grabber = QWidget::mouseGrabber();
    controller_->OnSetFocus(input_.composing, grabber && grabber->window() == window(), document_.CommandTarget());
}

void LumenwriteView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (!controller_ || detached_) return;
    // Focus going elsewhere in the same frame leaves the highlight alone;
    // focus leaving the window redraws it as inactive.
    const QWidget* next = QApplication::focusWidget();
    const bool sameFrame = next && frame_ && frame_->isAncestorOf(next);
    controller_->OnKillFocus(sameFrame ? 0 : 1);
}

void LumenwriteView::inputMethodEvent(QInputMethodEvent* e)
{
    if (detached_) return;
    const auto state = [this](int value) {
        if (!controller_) return;
        EngineRequest request(req::ReqSetCaretStyle, document_.CommandTarget());
        request.SetInteger(0, value);
        controller_->Execute(request);
    };
    const bool composing = !e->preeditString().isEmpty();
    if (composing && !input_.composing) state(3);
    const QString result = e->commitString();
    if (!result.isEmpty()) {
        state(4);
        const std::u16string text(reinterpret_cast<const char16_t*>(result.utf16()), static_cast<std::size_t>(result.size()));
        EngineRequest insert(req::ReqTypeText, document_.CommandTarget());
        insert.SetInteger(1, static_cast<std::int32_t>(text.size()));
        insert.SetWideString(2, text.data(), static_cast<int>(text.size()));
        ExecuteRequest(insert);
        state(3);
    }
    if (!composing && input_.composing) state(4);
    input_.composing = composing;
    e->accept();
}

QVariant LumenwriteView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) return input_.caretRect;
    if (query == Qt::ImEnabled) return true;
    return QWidget::inputMethodQuery(query);
}
