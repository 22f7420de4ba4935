// Edit controls that know the value they show: a dimension, glue, a
// decimal number within a range or an integer within a range. Each keeps
// the typed text, judges whether it is a value, frames an invalid text in
// red, tells its owner when a valid value was typed, and carries a spin
// button that steps the value up or down.
//
// Forms show a parameter with SetValueText(text) then ShowValue(), and
// take it back with TakeWindowText() then GetValueText().
#pragma once

#include <functional>
#include <string>

#include <QLineEdit>

#include "ValueText.h"

class QMenu;
class QToolButton;

class StylesmithEdit : public QLineEdit {
public:
    explicit StylesmithEdit(int noSpin, QWidget* parent = nullptr);
    ~StylesmithEdit() override;

    virtual bool IsValidText(const std::string& text);
    virtual std::string GetValueText() = 0;
    virtual void SetValueText(const std::string& text) = 0;
    virtual void StepUp() {}
    virtual void StepDown() {}
    virtual void ShowValue();
    virtual void TakeWindowText();
    virtual void AddMenuItems(QMenu& menu) = 0;

    // The spin button's notification: it rests at 50; above steps up,
    // below steps down, 50 itself is ignored.
    void SpinTo(int position);

    bool IsValid() const { return valid_; }
    const std::string& StoredText() const { return stored_; }
    QWidget* SpinButton() const { return spin_; }
    // Called whenever a valid value was typed (the value-changed message
    // to the parent).
    void SetValueChanged(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    std::string WindowText() const;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    bool valid_;
    std::string stored_;

private:
    void EnableSpin(bool on);
    void PlaceSpin();

    int noSpin_;
    bool spinCreated_ = false;
    QWidget* spin_ = nullptr;
    std::function<void()> changed_;
};

class DimEdit : public StylesmithEdit {
public:
    explicit DimEdit(QWidget* parent = nullptr) : StylesmithEdit(0, parent) {}
    bool IsValidText(const std::string& text) override { return IsDimensionText(text); }
    std::string GetValueText() override;
    void SetValueText(const std::string& text) override;
    void StepUp() override;
    void StepDown() override;
    void AddMenuItems(QMenu&) override {}
    virtual bool IsDimensionText(const std::string& text);
    valuetext::Dimension value;
};

class GlueEdit : public StylesmithEdit {
public:
    explicit GlueEdit(QWidget* parent = nullptr) : StylesmithEdit(0, parent) {}
    std::string GetValueText() override;
    void SetValueText(const std::string& text) override;
    void StepUp() override;
    void StepDown() override;
    void TakeWindowText() override;
    void AddMenuItems(QMenu&) override {}
    virtual bool IsGlueText(const std::string& text);
    valuetext::Glue value;
};

class FracEdit : public StylesmithEdit {
public:
    explicit FracEdit(QWidget* parent = nullptr) : StylesmithEdit(0, parent) {}
    std::string GetValueText() override;
    void SetValueText(const std::string& text) override;
    void StepUp() override;
    void StepDown() override;
    void AddMenuItems(QMenu&) override {}
    // A number outside the range is not a value of the control.
    bool IsValidText(const std::string& text) override { return IsValueText(text); }
    virtual void SetRange(double minimum, double maximum);
    virtual bool IsValueText(const std::string& text);
    double number = 0;
    double minimum = -100000;
    double maximum = 100000;
};

class IntEdit : public StylesmithEdit {
public:
    explicit IntEdit(QWidget* parent = nullptr) : StylesmithEdit(0, parent) {}
    std::string GetValueText() override;
    void SetValueText(const std::string& text) override;
    void StepUp() override;
    void StepDown() override;
    void AddMenuItems(QMenu&) override {}
    bool IsValidText(const std::string& text) override { return IsValueText(text); }
    virtual void SetRange(int minimum, int maximum);
    virtual bool IsValueText(const std::string& text);
    int number = 0;
    int minimum = -100000;
    int maximum = 100000;
};
