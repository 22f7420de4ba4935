// The zoom dialog: the magnification of a view in per cent, 50 to 400 (80
// to 200 for the view of a sub-document).
#pragma once

#include <QDialog>

class CSpinEdit;

class CZoomDlg : public QDialog {
public:
    static constexpr unsigned kPercentField = 6038;

    CZoomDlg(QWidget* parent, int percent, bool subDocument);
    int Percent() const { return percent_; }
    int Lowest() const { return subDocument_ ? 80 : 50; }
    int Highest() const { return subDocument_ ? 200 : 400; }

    static constexpr unsigned kArrows = 6211;
    static constexpr unsigned kFieldLabel = 6178;
    CSpinEdit& Field() { return *field_; }

    // OK: a whole number in the range becomes the percent and the dialog
    // closes; anything else is reported at the field and the dialog stays.
    void accept() override;

private:
    CSpinEdit* field_ = nullptr;
    int percent_;
    bool subDocument_;
};
