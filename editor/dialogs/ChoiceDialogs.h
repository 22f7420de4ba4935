// Small dialogs that choose one thing from a palette: the accent over a
// character (with an optional negation slash), and a decoration of a
// formula. The caller fills them before the run and reads them after OK.
#pragma once

#include <QDialog>

class CBitmapGrid;
class QCheckBox;

class CAccentDlg : public QDialog {
public:
    static constexpr unsigned kTemplate = 6264;
    static constexpr unsigned kNegation = 6104, kUpper = 6208, kLower = 6209;
    static constexpr int kUpperCount = 14, kLowerCount = 4;
    // accent: 0 to 13 in the upper palette, 14 to 17 in the lower one, -1 none.
    CAccentDlg(QWidget* parent, bool negated, int accent);

    bool Negated() const { return negated_; }
    int Accent() const { return accent_; }
    CBitmapGrid& Upper() { return *upper_; }
    CBitmapGrid& Lower() { return *lower_; }
    QCheckBox* NegationBox() const { return negation_; }

private:
    void OnPalette(unsigned id);

    bool negated_;
    int accent_;
    CBitmapGrid* upper_ = nullptr;
    CBitmapGrid* lower_ = nullptr;
    QCheckBox* negation_ = nullptr;
};

class CBitmapChoiceDlg : public QDialog {
public:
    static constexpr unsigned kTemplate = 6284;
    static constexpr unsigned kPalette = 6208;
    static constexpr int kCount = 14;
    CBitmapChoiceDlg(QWidget* parent, bool edit, int chosen);

    // The chosen cell, as OK leaves it.
    int Chosen() const { return chosen_; }
    CBitmapGrid& Palette() { return *grid_; }
    void accept() override;

private:
    int chosen_;
    CBitmapGrid* grid_ = nullptr;
};
