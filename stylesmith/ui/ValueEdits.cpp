/*
 * Keeps a typed text and the value behind it in step. Typed keys pass through IsValidText, and
 * only an accepted text goes on to SetValueText and the owner's callback; the spin buttons go the
 * other way, stepping the value and rewriting the text from it. The base class handles text, spin
 * button and painting, while the derived controls supply reading, writing and stepping through
 * virtual methods. A form must call ShowValue once before a spin button exists.
 */
#include "ValueEdits.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using valuetext::AtEndOfText;

namespace {

// The up button sends 51 and the down button 49; only the side of 50 counts, not the distance.
constexpr int kSpinRest = 50;
constexpr int kSpinWidth = 15;
// Wider than the spin button, so that text does not run beneath it.
constexpr int kRightMargin = 20;

// The next tenth above or below a value. A value that is a tenth already
// may sit a rounding error below it (2.3 × 10 is 22.999...), so the step
// takes it as the tenth it shows.
double NextTenth(double value, int direction) { return std::floor(value * 10 + direction + 1e-7) / 10; }

}  // namespace

StylesmithEdit::StylesmithEdit(int noSpin, QWidget* parent) : QLineEdit(parent), valid_(true), noSpin_(noSpin)
{
    // The base test of the empty text.
    valid_ = true;
}

StylesmithEdit::~StylesmithEdit() = default;

bool StylesmithEdit::IsValidText(const std::string& text) { return text != "bad"; }

std::string StylesmithEdit::WindowText() const { return text().toLatin1().toStdString(); }

void StylesmithEdit::ShowValue()
{
    const std::string text = GetValueText();
    stored_ = text;
    // setText moves the cursor to the end and clears the undo history, so an unchanged text is
    // left alone.
    if (WindowText() != text) setText(QString::fromLatin1(text.c_str()));
    if (noSpin_ == 0) {
        setTextMargins(0, 0, kRightMargin, 0);
        // Built at the first showing only; later calls reuse the same buttons.
        if (!spinCreated_) {
            spin_ = new QWidget(this);
            spin_->setObjectName("spin");
            auto* column = new QVBoxLayout(spin_);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* up = new QToolButton(spin_);
            up->setObjectName("spinUp");
            up->setArrowType(Qt::UpArrow);
            auto* down = new QToolButton(spin_);
            down->setObjectName("spinDown");
            down->setArrowType(Qt::DownArrow);
            for (QToolButton* button : {up, down}) {
                // Without focus on the buttons, a click leaves the keyboard in the edit.
                button->setFocusPolicy(Qt::NoFocus);
                button->setAutoRepeat(true);
                // Ignored size hints let the layout squeeze both buttons into the narrow strip.
                button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
                column->addWidget(button);
            }
            QObject::connect(up, &QToolButton::clicked, this, [this] { SpinTo(kSpinRest + 1); });
            QObject::connect(down, &QToolButton::clicked, this, [this] { SpinTo(kSpinRest - 1); });
            PlaceSpin();
            // A child added to a parent already on screen stays hidden until it is shown.
            spin_->show();
            spinCreated_ = true;
        }
        EnableSpin(IsValidText(stored_));
    }
}

// SetValueText runs even for an invalid text. A dimension that does not read leaves the old value
// in place, so a caller that must refuse bad input checks IsValid as well.
void StylesmithEdit::TakeWindowText()
{
    const std::string text = WindowText();
    stored_ = text;
    valid_ = IsValidText(text);
    SetValueText(text);
}

// Steps from the stored value, not from the text on screen, then writes the text back in the
// control's own form. setText does not pass through keyPressEvent, so validity, spin state and the
// callback are handled here.
void StylesmithEdit::SpinTo(int position)
{
    if (position == kSpinRest) return;
    if (position > kSpinRest) {
        StepUp();
    } else {
        StepDown();
    }
    stored_ = GetValueText();
    setText(QString::fromLatin1(stored_.c_str()));
    // A stepped value is a valid one, and the owner hears of it as of a
    // typed one.
    valid_ = IsValidText(stored_);
    EnableSpin(valid_);
    update();
    if (valid_ && changed_) changed_();
}

void StylesmithEdit::EnableSpin(bool on)
{
    // There is no spin button before the first ShowValue, nor when noSpin is set.
    if (spin_) spin_->setEnabled(on);
}

void StylesmithEdit::PlaceSpin()
{
    if (!spin_) return;
    const QRect client = rect();
    // In an edit 100 pixels wide, right() is 99, so the strip covers columns 84 to 98 and leaves
    // the last one free.
    spin_->setGeometry(client.right() - kSpinWidth, client.top() + 1, kSpinWidth, client.height() - 2);
}

void StylesmithEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceSpin();
}

void StylesmithEdit::keyPressEvent(QKeyEvent* event)
{
    // The base class must handle the key first, so that the text read below already contains the
    // character.
    QLineEdit::keyPressEvent(event);
    // Only keys that type a character (Backspace included, Delete not)
    // are a character message.
    const QString typed = event->text();
    if (typed.isEmpty() || typed.at(0) == QChar(0x7f)) return;
    // Enter and most Ctrl combinations carry control characters and stop here.
    if (!typed.at(0).isPrint() && typed.at(0) != QChar('\b')) return;
    const std::string text = WindowText();
    stored_ = text;
    valid_ = IsValidText(text);
    // An invalid text leaves the last good value untouched, and the spin is disabled so that it
    // cannot step a value the text no longer shows.
    if (valid_) {
        EnableSpin(true);
        SetValueText(text);
        if (changed_) changed_();
    } else {
        EnableSpin(false);
    }
    update();
    if (parentWidget()) parentWidget()->update();
}

void StylesmithEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // Delete, a paste by keyboard and setText change the text without the check in keyPressEvent,
    // so it is judged again at each painting. The value itself is not updated here.
    valid_ = IsValidText(WindowText());
    // A disabled edit cannot be corrected, so its text is not pointed out.
    if (valid_ || !isEnabled()) return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 0, 0), 4));
    const QRect client = rect();
    painter.drawRect(QRect(1, 1, client.width() - 3, client.height() - 3));
}

void StylesmithEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Takes the place of QLineEdit's standard menu; a control that adds no items shows no menu at
    // all.
    AddMenuItems(menu);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

// ---- Dimension -----------------------------------------------------------------------

bool DimEdit::IsDimensionText(const std::string& text)
{
    valuetext::Dimension read;
    const char* cursor = text.c_str();
    // A text that starts with a dimension but goes on with something else is refused.
    return valuetext::ReadRigidDimension(cursor, read) && AtEndOfText(cursor);
}

std::string DimEdit::GetValueText()
{
    std::string text;
    valuetext::AppendDimension(text, value);
    return text;
}

void DimEdit::SetValueText(const std::string& text)
{
    valuetext::Dimension read;
    const char* cursor = text.c_str();
    // Reads into a local first, so a failed read cannot leave the value half changed.
    if (valuetext::ReadRigidDimension(cursor, read) && AtEndOfText(cursor)) value = read;
}

// From 2.34 this takes the floor of 24.4 and gives 2.4.
void DimEdit::StepUp() { value.value = NextTenth(value.value, 1); }
void DimEdit::StepDown() { value.value = NextTenth(value.value, -1); }

// ---- Glue ----------------------------------------------------------------------------

bool GlueEdit::IsGlueText(const std::string& text)
{
    valuetext::Glue read;
    const char* cursor = text.c_str();
    return valuetext::ReadGlue(cursor, read) && AtEndOfText(cursor);
}

std::string GlueEdit::GetValueText()
{
    std::string text;
    valuetext::AppendGlue(text, value);
    return text;
}

void GlueEdit::SetValueText(const std::string& text)
{
    valuetext::Glue read;
    const char* cursor = text.c_str();
    if (valuetext::ReadGlue(cursor, read)) value = read;
}

void GlueEdit::TakeWindowText() { SetValueText(WindowText()); }

// Only the natural size moves; stretch and shrink are kept.
void GlueEdit::StepUp() { value.natural.value = NextTenth(value.natural.value, 1); }

// Unlike StepUp, this also resets stretch and shrink to a default Dimension.
void GlueEdit::StepDown()
{
    value.natural.value = NextTenth(value.natural.value, -1);
    value.stretch = valuetext::Dimension{};
    value.shrink = valuetext::Dimension{};
}

// ---- Fraction ------------------------------------------------------------------------

std::string FracEdit::GetValueText()
{
    std::string text;
    valuetext::AppendReal(text, number);
    return text;
}

void FracEdit::SetValueText(const std::string& text)
{
    double read = 0;
    const char* cursor = text.c_str();
    // Whatever follows the number is ignored; a number outside the range
    // leaves the last one.
    if (valuetext::ReadReal(cursor, read) && minimum <= read && read <= maximum) number = read;
}

// Does not clamp the current number; the limits take effect at the next reading or step.
void FracEdit::SetRange(double low, double high)
{
    minimum = low;
    maximum = high;
}

// Stricter than SetValueText: the number must also end the text.
bool FracEdit::IsValueText(const std::string& text)
{
    double read = 0;
    const char* cursor = text.c_str();
    return valuetext::ReadReal(cursor, read) && AtEndOfText(cursor) && minimum <= read && read <= maximum;
}

// Adds a tenth without rounding to one, so 1.25 becomes 1.35; with a maximum of 2, 1.95 stops at
// 2.
void FracEdit::StepUp() { number = std::min(number + 0.1, maximum); }
void FracEdit::StepDown() { number = std::max(number - 0.1, minimum); }

// ---- Integer -------------------------------------------------------------------------

std::string IntEdit::GetValueText()
{
    std::string text;
    valuetext::AppendInteger(text, number);
    return text;
}

void IntEdit::SetValueText(const std::string& text)
{
    int read = 0;
    const char* cursor = text.c_str();
    // As with the fraction, a number outside the range leaves the last one, and text after it is
    // not examined.
    if (valuetext::ReadInteger(cursor, read) && minimum <= read && read <= maximum) number = read;
}

void IntEdit::SetRange(int low, int high)
{
    minimum = low;
    maximum = high;
}

bool IntEdit::IsValueText(const std::string& text)
{
    int read = 0;
    const char* cursor = text.c_str();
    return valuetext::ReadInteger(cursor, read) && AtEndOfText(cursor) && minimum <= read && read <= maximum;
}

// At a limit the number stays put, though the button remains enabled and the owner is still
// called.
void IntEdit::StepUp() { number = std::min(number + 1, maximum); }
void IntEdit::StepDown() { number = std::max(number - 1, minimum); }
