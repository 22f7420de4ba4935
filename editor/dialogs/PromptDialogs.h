// The view's prompt for a number: a whole number from 1 to the largest
// the document reports for the caret's place (Go > Number).
#pragma once

#include <QDialog>

class CSpinEdit;

class CNumberPromptDlg : public QDialog {
public:
    static constexpr unsigned kField = 6038, kArrows = 6211, kLabel = 6178;
    CNumberPromptDlg(QWidget* parent, int value, int largest);
    int Value() const { return value_; }
    CSpinEdit* Field() const { return field_; }
    void accept() override;

private:
    CSpinEdit* field_ = nullptr;
    int value_;
};
