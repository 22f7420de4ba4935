// The numeric field of the editor's dialogs: a one-line edit with a pair of
// small up and down arrows at its right. It holds a number or a length
// (MeasureValue) with a minimum, a maximum and a step, shows it in one of
// the ten units with a fixed number of decimals, steps it with the arrows
// or the Up and Down keys, reads back what the user typed and reports bad
// input through the field alerts 5147 to 5150.
#pragma once

#include "MeasureValue.h"

#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>

// What the arrows drive.
class SpinTarget {
public:
    virtual ~SpinTarget() = default;
    virtual void OnSpin(bool down) = 0;  // one step; down for the lower arrow
    virtual void OnSpinRelease() = 0;  // the press has ended
};

// The pair of arrows. A press steps once at once, then after 500 ms every
// 20 ms while the pointer stays on the pressed arrow.
class CMicroCtl : public QWidget {
public:
    enum : std::uint16_t {
        kUpperDisabled = 0x01,
        kUpperPressed = 0x04,
        kUpperTracked = 0x08,
        kLowerDisabled = 0x10,
        kLowerPressed = 0x40,
        kLowerTracked = 0x80,
    };
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kRepeatMs = 20;

    explicit CMicroCtl(QWidget* parent = nullptr);
    void SetOwner(SpinTarget* owner) { owner_ = owner; }
    void EnableArrows(bool upper, bool lower);
    std::uint16_t Flags() const { return flags_; }
    QRect UpperRect() const { return upper_; }
    QRect LowerRect() const { return lower_; }
    QSize sizeHint() const override { return {16, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    void Press(QPoint at);
    void StopTimer();
    void DrawArrow(class QPainter& painter, QRect rect, bool upper, bool pressed, bool disabled);

    SpinTarget* owner_ = nullptr;
    std::uint16_t flags_ = 0;
    QRect upper_, lower_;
    int mid_ = 0;
    int timer_ = 0;  // Qt's id of the running timer, 0 when none
    bool repeating_ = false;  // the running timer is the 20 ms one
};

class CSpinEdit : public QLineEdit, public SpinTarget {
public:
    // The edit is created as a child of parent; Holder() is the widget that
    // carries the edit and its arrows, for the dialog's layout.
    explicit CSpinEdit(QWidget* parent = nullptr);
    ~CSpinEdit() override;

    // Names the edit and the arrows by their control ids and ties the arrows
    // to this field.
    void CreateSpinButton(unsigned editId, QWidget* parent, unsigned arrowsId);
    QWidget* Holder() const { return holder_; }
    CMicroCtl& Arrows() { return *arrows_; }

    // Integers are twips for the length units and scaled integers for the
    // number units.
    void SetRange(int min, int max, int value, bool wrap, std::uint16_t allowed, int unit);
    void SetRangeFromText(const std::string& minText, const std::string& maxText, const std::string& valueText, bool wrap,
                          std::uint16_t allowed, int unit);
    void ApplyUnit(int unit, int digits, int stepInt);
    void SetUnit(int unit, const char* stepText, int digits);
    void SetValue(int n, bool redraw, int unit = 0);
    void SetValueText(const std::string& text, bool redraw);
    void SetLimits(int min, int max);
    bool GetValue(int* out);
    bool GetValueIn(int* out, int unit);
    bool FormatValue(std::string& text, int digits);
    bool FormatValueWithUnit(std::string& text, int digits);
    void GetRange(int* min, int* max) const;
    void GetRangeTexts(std::string& minText, std::string& maxText, int* unit) const;
    bool IsWholeNumber();
    bool Validate();
    bool ParseText();
    void UpdateText();
    void UpdateArrows();
    void FocusAndSelect();
    // The field alert that fits the last parse, naming the label labelId.
    void ReportInvalidValue(QWidget* dialog, unsigned labelId);
    void ReportOutOfRange(QWidget* dialog, unsigned labelId);
    void Show(bool show);

    virtual void SetActive(bool active) { active_ = active; }
    virtual void SetToMaximum();
    virtual void SetToMinimum();

    void OnSpin(bool down) override;
    void OnSpinRelease() override;

    int Unit() const { return unit_; }
    int Digits() const { return digits_; }
    std::uint16_t ErrorFlags() const { return errors_; }
    std::uint16_t AllowedFlags() const { return allowed_; }
    const MeasureValue& Value() const { return value_; }
    const MeasureValue& Step() const { return step_; }
    bool IsActive() const { return active_; }

protected:
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;

private:
    bool HasDisallowed() const { return (errors_ & ~allowed_) != 0; }
    void StepBy(bool down);
    void CheckRange();
    int CallerUnit(int unit) const;

    MeasureValue min_, max_, value_, step_;
    int unit_ = 0;
    bool wrap_ = true;
    std::int16_t digits_ = 0;
    std::uint16_t allowed_ = 0;
    std::uint16_t errors_ = 0;
    bool active_ = true;
    QWidget* holder_ = nullptr;
    CMicroCtl* arrows_ = nullptr;
};

// The field alerts, shown as warnings with the label's text first.
void ReportMeasureOutOfRange(QWidget* dialog, unsigned controlId, const CSpinEdit& spin);
void ReportNumberOutOfRange(QWidget* dialog, unsigned controlId, const CSpinEdit& spin);
void ReportInvalidCharacters(QWidget* dialog, unsigned controlId);
void ReportNotWholeNumber(QWidget* dialog, unsigned controlId);
unsigned UnitNameStringId(int unit);
// The text of control id, without the "&" of its access key; at most 127
// characters.
std::string ControlText(QWidget* dialog, unsigned controlId);
