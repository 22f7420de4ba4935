/*
 * Implements a numeric edit field with its pair of arrows, and the alerts for bad input. Mouse
 * presses, timer ticks and the Up and Down keys all end in OnSpin, which parses pending text,
 * steps value_, clamps it and rewrites the text. Qt's modified flag tells typed text from text the
 * field wrote itself: most readers parse only when it is set. errors_ holds the findings of the
 * last parse and range check, and those outside allowed_ make a read fail and stop the text from
 * being rewritten. UpdateArrows must run before UpdateText, because it may change value_.
 */
#include "SpinEdit.h"

#include "AppAlerts.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include "AlertIds.h"

namespace {

// Shows a field alert. The alert is modal, so the dialog takes no input
// while it is up; the dialog is not disabled for it, because disabling a Qt
// window passes the change on to every field in it (and a field that is
// enabled again clamps its value, which would change what the user typed).
template <typename Show> void ShowFieldAlert(QWidget*, Show show) { show(); }

constexpr int kArrowWidth = 16;
constexpr int kArrowGap = 3;
constexpr int kReadLimit = 15;  // characters of the text a parse reads

}  // namespace

// ---- Field alerts ----------------------------------------------------------------

std::string ControlText(QWidget* dialog, unsigned controlId)
{
    QWidget* item = dialog ? afx::GetDlgItem(dialog, controlId) : nullptr;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(item)) text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(item)) text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(item)) text = group->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(item)) text = edit->text();
    else if (item) text = item->windowTitle();
    // The access-key marker is not part of what the user reads.
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps the character after it: "&Save && Exit" gives "Save & Exit".
        // A lone "&" at the very end is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    while (plain.endsWith(':')) plain.chop(1);
    std::string result = plain.trimmed().toStdString();
    if (result.size() > 127) result.resize(127);
    return result;
}

// Units 1 to 4 map to string ids 4152 to 4155; 0 means that the unit has no name to show.
unsigned UnitNameStringId(int unit) { return unit >= 1 && unit <= 4 ? 4151u + static_cast<unsigned>(unit) : 0u; }

void ReportMeasureOutOfRange(QWidget* dialog, unsigned controlId, const CSpinEdit& spin)
{
    std::string minText, maxText;
    int unit = 0;
    // The limits come formatted in the field's own unit, so the alert shows them on the scale the
    // user types in.
    spin.GetRangeTexts(minText, maxText, &unit);
    const unsigned nameId = UnitNameStringId(unit);
    const std::string name = nameId != 0 ? GetResText(nameId).str() : std::string();
    const std::string label = ControlText(dialog, controlId);
    ShowFieldAlert(
        dialog, [&] { ShowAlert(AlertWarning, alertid::kFieldValueRange, label.c_str(), minText.c_str(), maxText.c_str(), name.c_str()); });
}

void ReportNumberOutOfRange(QWidget* dialog, unsigned controlId, const CSpinEdit& spin)
{
    int min = 0, max = 0;
    spin.GetRange(&min, &max);
    const std::string label = ControlText(dialog, controlId);
    ShowFieldAlert(dialog, [&] {
        ShowAlert(AlertWarning, alertid::kFieldIntegerRange, label.c_str(), static_cast<int>(static_cast<std::int16_t>(min)),
                  static_cast<int>(static_cast<std::int16_t>(max)));
    });
}

void ReportInvalidCharacters(QWidget* dialog, unsigned controlId)
{
    const std::string label = ControlText(dialog, controlId);
    ShowFieldAlert(dialog, [&] { ShowAlert(AlertWarning, alertid::kFieldNotNumeric, label.c_str()); });
}

void ReportNotWholeNumber(QWidget* dialog, unsigned controlId)
{
    const std::string label = ControlText(dialog, controlId);
    ShowFieldAlert(dialog, [&] { ShowAlert(AlertWarning, alertid::kFieldNotWhole, label.c_str()); });
}

// ---- The arrows ---------------------------------------------------------------------

CMicroCtl::CMicroCtl(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(kArrowWidth);
    setAttribute(Qt::WA_NoMousePropagation);
}

void CMicroCtl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width(), cy = height();
    // One row between the arrows is left for the dividing line. At height 20 mid_ is 9, the upper
    // arrow has rows 0 to 8 and the lower one rows 10 to 19.
    mid_ = (cy - 1) / 2;
    upper_ = QRect(QPoint(0, 0), QPoint(cx - 1, mid_ - 1));
    lower_ = QRect(QPoint(0, mid_ + 1), QPoint(cx - 1, cy - 1));
}

void CMicroCtl::StopTimer()
{
    if (timer_ != 0) killTimer(timer_);
    timer_ = 0;
    repeating_ = false;
}

void CMicroCtl::EnableArrows(bool upper, bool lower)
{
    const std::uint16_t before = flags_;
    flags_ = static_cast<std::uint16_t>(upper ? flags_ & ~kUpperDisabled : flags_ | kUpperDisabled);
    flags_ = static_cast<std::uint16_t>(lower ? flags_ & ~kLowerDisabled : flags_ | kLowerDisabled);
    // Disabling either arrow ends the repeat, which is how a held arrow stops when the value
    // reaches its limit.
    if (!upper || !lower) StopTimer();
    if (flags_ != before) update();
}

void CMicroCtl::Press(QPoint at)
{
    bool down;
    if (!(flags_ & kUpperDisabled) && upper_.contains(at)) {
        flags_ |= kUpperPressed | kUpperTracked;
        down = false;
    } else if (!(flags_ & kLowerDisabled) && lower_.contains(at)) {
        flags_ |= kLowerPressed | kLowerTracked;
        down = true;
    } else {
        return;
    }
    // The timer starts before OnSpin on purpose: if this first step reaches a limit, EnableArrows
    // stops the timer again. Started afterwards, it would go on running against a disabled arrow.
    StopTimer();
    timer_ = startTimer(kFirstDelayMs);
    repaint();
    grabMouse();
    if (owner_) owner_->OnSpin(down);
}

void CMicroCtl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) Press(event->position().toPoint());
}

// Qt delivers the second press of a quick pair as a double click, so without this every other fast
// click would be lost.
void CMicroCtl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CMicroCtl::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    const std::uint16_t before = flags_;
    // The tracked flag stays set until the release, while the pressed flag follows the pointer.
    // Sliding off the arrow therefore pauses the stepping and sliding back resumes it.
    if (flags_ & kUpperTracked) {
        flags_ = static_cast<std::uint16_t>(upper_.contains(at) ? flags_ | kUpperPressed : flags_ & ~kUpperPressed);
    } else if (flags_ & kLowerTracked) {
        flags_ = static_cast<std::uint16_t>(lower_.contains(at) ? flags_ | kLowerPressed : flags_ & ~kLowerPressed);
    }
    if (flags_ != before) repaint();
}

void CMicroCtl::mouseReleaseEvent(QMouseEvent*)
{
    // A press that hit no enabled arrow set no tracked flag and grabbed no mouse, so there is
    // nothing to undo and the owner is not told.
    if (!(flags_ & (kUpperTracked | kLowerTracked))) return;
    flags_ = static_cast<std::uint16_t>(flags_ & ~(kUpperPressed | kUpperTracked | kLowerPressed | kLowerTracked));
    StopTimer();
    releaseMouse();
    repaint();
    if (owner_) owner_->OnSpinRelease();
}

void CMicroCtl::timerEvent(QTimerEvent* event)
{
    // A tick from a timer that is no longer the current one must not step the value.
    if (event->timerId() != timer_) {
        killTimer(event->timerId());
        return;
    }
    // The first tick only exchanges the 500 ms timer for the 20 ms one and does not step, so the
    // first repeated step comes about 520 ms after the press.
    if (!repeating_) {
        StopTimer();
        if (flags_ & (kUpperTracked | kLowerTracked)) {
            timer_ = startTimer(kRepeatMs);
            repeating_ = true;
        }
        return;
    }
    if ((flags_ & kUpperTracked) && (flags_ & kUpperPressed)) {
        if (owner_) owner_->OnSpin(false);
    } else if ((flags_ & kLowerTracked) && (flags_ & kLowerPressed)) {
        if (owner_) owner_->OnSpin(true);
    }
}

void CMicroCtl::DrawArrow(QPainter& painter, QRect r, bool upper, bool pressed, bool disabled)
{
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light), shadow = pal.color(QPalette::Dark);
    if (pressed) {
        painter.setPen(shadow);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
    } else {
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(shadow);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
        painter.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
    }
    // The glyph area: shrunk 2 left and top, 3 right and bottom (the other
    // way round when pressed, so that the glyph moves down and right).
    const int inL = pressed ? 3 : 2, inR = pressed ? 2 : 3;
    const QRect inner(QPoint(r.left() + inL, r.top() + inL), QPoint(r.right() - inR, r.bottom() - inR));
    const int w = inner.right() - inner.left();
    const int h = inner.bottom() - inner.top() + 1;
    // Row i is 2i + 1 pixels wide, so both width and height limit the rows. An unpressed arrow 16
    // wide and 9 high gives w 10 and h 4, hence min(6, 4) = 4 rows of 1, 3, 5 and 7 pixels.
    const int rows = std::min((w + 2) / 2, h);
    if (rows <= 0) return;
    const int cx = inner.left() + (w + 1) / 2;
    const int top = inner.top() + (h - rows) / 2;
    // Row 0 is the tip: at the top for the upper arrow, at the bottom for the lower one.
    auto rowOf = [&](int i) { return upper ? top + i : top + rows - 1 - i; };
    if (!disabled) {
        painter.setPen(pal.color(QPalette::ButtonText));
        for (int i = 0; i < rows; ++i) painter.drawLine(cx - i, rowOf(i), cx + i, rowOf(i));
        return;
    }
    // Embossed: the lit and shaded edges of the triangle only.
    for (int i = 0; i < rows; ++i) {
        const int y = rowOf(i);
        painter.setPen(upper ? shadow : light);
        painter.drawPoint(upper ? cx - i : cx + i, y);
        if ((upper && i == rows - 1) || (!upper && i == rows - 1)) {
            painter.setPen(upper ? light : shadow);
            painter.drawLine(cx - i, y, cx + i, y);
        }
    }
}

void CMicroCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawLine(upper_.left(), mid_, upper_.right() + 1, mid_);
    // An arrow disabled while still held is drawn raised, although its pressed flag stays set
    // until the release.
    const bool upperPressed = (flags_ & kUpperTracked) && (flags_ & kUpperPressed) && !(flags_ & kUpperDisabled);
    const bool lowerPressed = (flags_ & kLowerTracked) && (flags_ & kLowerPressed) && !(flags_ & kLowerDisabled);
    DrawArrow(painter, upper_, true, upperPressed, flags_ & kUpperDisabled);
    DrawArrow(painter, lower_, false, lowerPressed, flags_ & kLowerDisabled);
}

// ---- The field ------------------------------------------------------------------------

CSpinEdit::CSpinEdit(QWidget* parent) : QLineEdit(nullptr)
{
    // The holder takes the field's place under parent, and the edit and the arrows become siblings
    // inside it. A layout must therefore place Holder(), not the edit.
    holder_ = new QWidget(parent);
    auto* row = new QHBoxLayout(holder_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kArrowGap);
    setParent(holder_);
    row->addWidget(this, 1);
    arrows_ = new CMicroCtl(holder_);
    row->addWidget(arrows_);
    arrows_->SetOwner(this);
    min_.SetFromInt(1, 0);
    // In twips, 1440 to the inch, this default maximum is 22 inches.
    max_.SetFromInt(31680, 0);
    value_.SetFromInt(1, 0);
    int unit = 0;
    step_.ParseWithUnits(MeasureValue::DefaultStepText(0), unit);
}

CSpinEdit::~CSpinEdit()
{
    // The arrows belong to the holder and can outlive the field; without this a later tick or
    // release would call a destroyed owner.
    if (arrows_) arrows_->SetOwner(nullptr);
}

void CSpinEdit::CreateSpinButton(unsigned editId, QWidget*, unsigned arrowsId)
{
    setObjectName(QString::number(editId));
    arrows_->setObjectName(QString::number(arrowsId));
    arrows_->SetOwner(this);
    UpdateArrows();
}

int CSpinEdit::CallerUnit(int unit) const
{
    // A unit of 0 means twips in a length field, but the field's own scale in a number field, so
    // callers can leave the unit out in both cases.
    if (unit == 0 && MeasureValue::IsNumberUnit(unit_)) return unit_;
    return unit;
}

void CSpinEdit::SetRange(int min, int max, int value, bool wrap, std::uint16_t allowed, int unit)
{
    // Lengths come in twips, numbers in the unit's own scale.
    const int scale = MeasureValue::IsNumberUnit(unit) ? unit : 0;
    // Limits and value must be in place before ApplyUnit, which clamps the value against them and
    // shows it. errors_ is cleared first because UpdateText writes nothing while a disallowed flag
    // is set.
    min_.SetFromInt(min, scale);
    max_.SetFromInt(max, scale);
    value_.SetFromInt(value, scale);
    wrap_ = wrap;
    allowed_ = allowed;
    errors_ = 0;
    ApplyUnit(unit, -1, 0);
}

void CSpinEdit::SetRangeFromText(const std::string& minText, const std::string& maxText, const std::string& valueText, bool wrap,
                                 std::uint16_t allowed, int unit)
{
    int u = unit;
    min_.ParseWithUnits(minText, u);
    // Each text is parsed starting from the caller's unit, whatever the parse before left in u.
    u = unit;
    max_.ParseWithUnits(maxText, u);
    u = unit;
    value_.ParseWithUnits(valueText, u);
    wrap_ = wrap;
    allowed_ = allowed;
    errors_ = 0;
    ApplyUnit(unit, -1, 0);
}

void CSpinEdit::ApplyUnit(int unit, int digits, int stepInt)
{
    unit_ = MeasureValue::NormalUnit(unit);
    const bool number = MeasureValue::IsNumberUnit(unit_);
    // A number unit gets at least unit_ - 5 decimals: for a number unit of 7, digits of 0 or -1
    // becomes 2 while 4 stays 4. A result still below 0 selects the unit's default.
    int d = number ? std::max(digits, unit_ - 5) : digits;
    if (d < 0) d = MeasureValue::DefaultDigits(unit_);
    digits_ = static_cast<std::int16_t>(d);
    if (stepInt >= 1) {
        step_.SetFromInt(stepInt, number ? unit_ : 0);
    } else {
        int from = number ? unit_ : 0;
        step_.ParseWithUnits(MeasureValue::DefaultStepText(unit_), from);
    }
    // The arrows come first because they clamp value_, which the text then shows. Clearing the
    // modified flag keeps later reads from parsing this rounded text back over the more exact
    // value_.
    UpdateArrows();
    UpdateText();
    setModified(false);
}

void CSpinEdit::SetUnit(int unit, const char* stepText, int digits)
{
    unit_ = MeasureValue::NormalUnit(unit);
    // Unlike ApplyUnit, this takes any digits from 0 up as given, with no minimum for number
    // units. Value and limits are not converted; only the unit they are shown in changes.
    digits_ = static_cast<std::int16_t>(digits >= 0 ? digits : MeasureValue::DefaultDigits(unit_));
    int from = unit_;
    step_.ParseWithUnits(stepText ? stepText : MeasureValue::DefaultStepText(unit_), from);
    UpdateArrows();
    UpdateText();
    setModified(false);
}

void CSpinEdit::SetValue(int n, bool redraw, int unit)
{
    value_.SetFromInt(n, CallerUnit(unit));
    errors_ = 0;
    // Without redraw neither the text nor its modified flag changes and the value is not clamped,
    // so typed text still pending can replace n at the next read.
    if (redraw) {
        UpdateArrows();
        UpdateText();
    }
}

void CSpinEdit::SetValueText(const std::string& text, bool redraw)
{
    int unit = unit_;
    value_.ParseWithUnits(text, unit);
    if (redraw) {
        UpdateArrows();
        UpdateText();
    }
}

void CSpinEdit::SetLimits(int min, int max)
{
    const int scale = CallerUnit(0);
    // Only stores the limits; value_ is not clamped to them until the next UpdateArrows.
    min_.SetFromInt(min, scale);
    max_.SetFromInt(max, scale);
}

void CSpinEdit::CheckRange()
{
    if (value_.SameKind(max_) && value_.value > max_.value) {
        MeasureValue excess(value_.value - max_.value, value_.isNumber != 0);
        // The excess is measured at the field's own decimals, so a difference that comes to 0
        // there is not an error. The shortfall below is treated the same way.
        if (excess.QuantizeToDigits(digits_, unit_) > 0) errors_ |= MeasureFlags::kAboveMax;
    } else if (value_.SameKind(min_) && value_.value < min_.value) {
        MeasureValue shortfall(min_.value - value_.value, value_.isNumber != 0);
        if (shortfall.QuantizeToDigits(digits_, unit_) > 0) errors_ |= MeasureFlags::kBelowMin;
    }
}

bool CSpinEdit::GetValue(int* out) { return GetValueIn(out, 0); }

bool CSpinEdit::GetValueIn(int* out, int unit)
{
    // Parsing only modified text keeps the full precision of a value set by the program.
    if (isModified()) ParseText();
    // The output is written even when the result is false; after a disallowed parse it is the last
    // good value.
    if (out) *out = value_.ToInt(CallerUnit(unit));
    CheckRange();
    // A range flag fails the read only if the caller did not allow it, so a field that allows
    // kAboveMax returns true for a value that is too large.
    return !HasDisallowed();
}

bool CSpinEdit::FormatValue(std::string& text, int digits)
{
    if (isModified()) ParseText();
    // Negative digits select the unit's default decimals, not the digits_ of the field. As in
    // GetValueIn, the text is filled in even when the result is false.
    value_.Format(text, unit_, digits < 0 ? MeasureValue::DefaultDigits(unit_) : digits);
    CheckRange();
    return !HasDisallowed();
}

bool CSpinEdit::FormatValueWithUnit(std::string& text, int digits)
{
    if (isModified()) ParseText();
    value_.FormatWithUnit(text, unit_, digits < 0 ? MeasureValue::DefaultDigits(unit_) : digits);
    CheckRange();
    return !HasDisallowed();
}

void CSpinEdit::GetRange(int* min, int* max) const
{
    const int scale = CallerUnit(0);
    if (min) *min = min_.ToInt(scale);
    if (max) *max = max_.ToInt(scale);
}

void CSpinEdit::GetRangeTexts(std::string& minText, std::string& maxText, int* unit) const
{
    min_.Format(minText, unit_, MeasureValue::DefaultDigits(unit_));
    max_.Format(maxText, unit_, MeasureValue::DefaultDigits(unit_));
    if (unit) *unit = unit_;
}

bool CSpinEdit::IsWholeNumber()
{
    if (isModified()) ParseText();
    // Looks at the raw flags, not at allowed_, so a typed point counts here even in a field that
    // permits it.
    return (errors_ & (MeasureFlags::kPoint | MeasureFlags::kBadChar)) == 0;
}

bool CSpinEdit::Validate()
{
    ParseText();
    // Stricter than CheckRange: the stored values are compared directly, so an excess too small to
    // show still fails. The text is parsed even when unmodified, and a value of another kind than
    // the limits fails too.
    const bool valid = !HasDisallowed() && value_.SameKind(min_) && value_.SameKind(max_) && value_.value >= min_.value &&
                       value_.value <= max_.value;
    if (valid) {
        UpdateArrows();
        UpdateText();
        return true;
    }
    // Focus and selection go to the rejected text so that typing replaces it.
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

bool CSpinEdit::ParseText()
{
    const std::string text = this->text().toStdString().substr(0, kReadLimit);
    MeasureValue parsed;
    errors_ = parsed.Parse(text, unit_);
    // The text now counts as read even if it was bad. errors_ carries the verdict on, so later
    // reads keep failing without another parse.
    setModified(false);
    if (HasDisallowed()) {
        UpdateArrows();
        return false;
    }
    // A number typed where a length is held, or the reverse, leaves value_ as it was, yet the
    // parse still returns true.
    if (parsed.SameKind(value_)) value_ = parsed;
    return true;
}

void CSpinEdit::UpdateText()
{
    // Text with a disallowed error stays as typed, so the user can correct it.
    if (HasDisallowed()) return;
    std::string text;
    value_.Format(text, unit_, digits_);
    // setText also clears the modified flag and the selection, which is why the spin and key
    // releases select the text again.
    setText(QString::fromStdString(text));
}

void CSpinEdit::UpdateArrows()
{
    if (!active_) {
        arrows_->EnableArrows(false, false);
        return;
    }
    // Stepping never wraps: a value at a limit disables that arrow.
    bool upper = true, lower = true;
    // This is also where the limits are enforced: with limits 1 and 10, a value of 12 becomes 10
    // and the upper arrow goes off. Equal limits switch off both arrows.
    if (value_.SameKind(max_) && value_.value >= max_.value) {
        value_ = max_;
        upper = false;
    }
    if (value_.SameKind(min_) && value_.value <= min_.value) {
        value_ = min_;
        lower = false;
    }
    arrows_->EnableArrows(upper, lower);
}

void CSpinEdit::FocusAndSelect()
{
    if (!active_) return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void CSpinEdit::ReportInvalidValue(QWidget* dialog, unsigned labelId)
{
    // Only disallowed flags choose the alert, bad characters before a decimal point. Everything
    // else, including no flag at all, is reported as out of range.
    const std::uint16_t bad = errors_ & ~allowed_;
    if (bad & MeasureFlags::kBadChar) ReportInvalidCharacters(dialog, labelId);
    else if (bad & MeasureFlags::kPoint) ReportNotWholeNumber(dialog, labelId);
    else ReportNumberOutOfRange(dialog, labelId, *this);
    FocusAndSelect();
}

void CSpinEdit::ReportOutOfRange(QWidget* dialog, unsigned labelId)
{
    // A disallowed point has no alert of its own here and leads to the range alert.
    if (errors_ & ~allowed_ & MeasureFlags::kBadChar) ReportInvalidCharacters(dialog, labelId);
    else ReportMeasureOutOfRange(dialog, labelId, *this);
    FocusAndSelect();
}

void CSpinEdit::Show(bool show)
{
    // The edit and its arrows are siblings, so hiding one does not hide the other.
    setVisible(show);
    arrows_->setVisible(show);
}

void CSpinEdit::SetToMaximum()
{
    if (value_.SameKind(max_)) value_ = max_;
}

void CSpinEdit::SetToMinimum()
{
    if (value_.SameKind(min_)) value_ = min_;
}

void CSpinEdit::StepBy(bool down)
{
    MeasureValue t = value_;
    const std::int32_t before = t.QuantizeToDigits(digits_, unit_);
    // When value and step are of different kinds nothing is added, and only the rounding to a
    // multiple applies.
    const bool same = t.SameKind(step_);
    if (same) t.value += down ? -step_.value : step_.value;
    t.RoundToMultiple(step_, down ? 1 : -1);
    // Compares what the user would see before and after: if both quantise to the same number, the
    // press would seem to do nothing, so a second step follows. The comparison uses a copy, so t
    // is stored as the rounding left it.
    MeasureValue shown = t;
    // Always change the shown text: one more step when the rounding undid it.
    if (shown.QuantizeToDigits(digits_, unit_) == before && same) t.value += down ? -step_.value : step_.value;
    value_ = t;
}

void CSpinEdit::OnSpin(bool down)
{
    if (!active_) return;
    // Typed text is taken in first so that the step starts from what the user sees; if it is bad,
    // the step starts from the last good value.
    if (isModified()) ParseText();
    StepBy(down);
    // Drops the disallowed flags, since UpdateText would otherwise leave the bad text standing and
    // the step would not show.
    errors_ &= allowed_;
    UpdateArrows();
    UpdateText();
}

void CSpinEdit::OnSpinRelease() { FocusAndSelect(); }

void CSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (!active_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_End:
    case Qt::Key_Home:
        if (ctrl) {
            if (event->key() == Qt::Key_End) SetToMaximum();
            else SetToMinimum();
            // Whatever was typed is discarded here, so its errors must go too or UpdateText would
            // not show the limit.
            errors_ = 0;
            UpdateArrows();
            UpdateText();
        }
        return;  // without Ctrl the caret stays where it is
    case Qt::Key_Up:
        // A held key steps once per auto-repeated press, without the arrows' timer. At a limit the
        // arrow is disabled and the key goes to the plain edit instead.
        if (!(arrows_->Flags() & CMicroCtl::kUpperDisabled)) OnSpin(false);
        else QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Down:
        if (!(arrows_->Flags() & CMicroCtl::kLowerDisabled)) OnSpin(true);
        else QLineEdit::keyPressEvent(event);
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void CSpinEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat can send releases while the key is still down; only the real one ends the step.
    if (!active_ || event->isAutoRepeat()) {
        QLineEdit::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
    // Home and End select the whole text on release, with or without Ctrl.
    case Qt::Key_End: OnSpinRelease(); return;
    case Qt::Key_Up:
        if (!(arrows_->Flags() & CMicroCtl::kUpperDisabled)) OnSpinRelease();
        else QLineEdit::keyReleaseEvent(event);
        return;
    case Qt::Key_Down:
        if (!(arrows_->Flags() & CMicroCtl::kLowerDisabled)) OnSpinRelease();
        else QLineEdit::keyReleaseEvent(event);
        return;
    default: QLineEdit::keyReleaseEvent(event);
    }
}

void CSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // SetActive is virtual and by itself only stores the state, so the arrows are refreshed
        // after it. Enabling the field again also clamps value_, without rewriting the text.
        SetActive(isEnabled());
        UpdateArrows();
    }
}
