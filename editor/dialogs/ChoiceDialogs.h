// Small dialogs that ask for one choice: the accent over a character (with
// an optional negation slash) and a decoration of a formula from palettes,
// a choice between radio buttons, and the save prompt with its check box.
// The caller fills them before the run and reads them after OK.
#pragma once

#include <QDialog>

#include <string>
#include <vector>
#include "DialogIds.h"

class CBitmapGrid;
class QCheckBox;
class QLabel;
class QRadioButton;

class CAccentDlg : public QDialog {
public:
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

// A choice between the radio buttons of a template, from firstRadio on;
// the answer is the index of the chosen one (0 the first). OK keeps it,
// Cancel leaves the answer as it was.
class CRadioChoiceDlg : public QDialog {
public:
    CRadioChoiceDlg(QWidget* parent, unsigned templateId, unsigned firstRadio, int radios);

    void SetAnswer(int answer);
    int Answer() const { return answer_; }
    QRadioButton* Radio(int index) const;
    void accept() override;

private:
    int answer_ = 0;
    std::vector<QRadioButton*> radios_;
};

// What becomes of a read-only file that is saved: 0 it stays read-only,
// 1 it becomes writable.
class CChoiceDlg : public CRadioChoiceDlg {
public:
    static constexpr unsigned kFirstRadio = 6079;
    explicit CChoiceDlg(QWidget* parent) : CRadioChoiceDlg(parent, dialogid::kChoiceDlg, kFirstRadio, 2) {}
};

// A switch of the object at the caret: 0 on, 1 off.
class CTwoChoiceDlg : public CRadioChoiceDlg {
public:
    static constexpr unsigned kFirstRadio = 6078;
    explicit CTwoChoiceDlg(QWidget* parent) : CRadioChoiceDlg(parent, dialogid::kTwoChoiceDlg, kFirstRadio, 2) { SetAnswer(-1); }
};

// The question before a changed document closes when its LaTeX file is
// written only on request: Yes (6) saves, and with the box ticked writes
// the LaTeX file too; No (7) closes without saving; Cancel (2) keeps it open.
class CSavePromptDlg : public QDialog {
public:
    static constexpr unsigned kName = 6012, kCheck = 6104;
    static constexpr int kYes = 6, kNo = 7, kCancel = 2;
    CSavePromptDlg(QWidget* parent, const std::string& documentName, bool checked);

    bool Checked() const { return checked_; }
    QCheckBox* CheckBox() const { return check_; }
    QString NameText() const;
    void OnYes();
    void OnNo() { done(kNo); }

private:
    bool checked_;
    QCheckBox* check_ = nullptr;
    QLabel* name_ = nullptr;
};
