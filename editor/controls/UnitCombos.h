// Three small controls many dialogs use: the combo that chooses a length
// unit by its long name, the editable combo of percentages, and the
// multi-line edit in which Tab moves on and Ctrl+Tab types a tab.
#pragma once

#include <QComboBox>
#include <QPlainTextEdit>

#include <string>

// Units 1 to 4 (inch, centimetre, pica, point) by their long names.
class CLabelCombo : public QComboBox {
public:
    explicit CLabelCombo(QWidget* parent = nullptr) : QComboBox(parent) {}
    void Fill();
    void FillAndSelectIndex(int index);
    void FillAndSelectUnit(int unit);
    // Units 1 to 4 select items 0 to 3; any other unit clears the selection.
    void SelectUnit(int unit);
    // Items 0 to 3 give units 1 to 4; 0 when nothing is selected.
    int GetUnit() const;
};

// An editable list of percentages with limits and a default. A value typed
// that is not in the preset list becomes an item of its own (item data 1)
// until another value is set.
class CPercentCombo : public QComboBox {
public:
    static constexpr unsigned kDefaultList = 4235;
    explicit CPercentCombo(QWidget* parent = nullptr, int defaultValue = 100, int minimum = 50, int maximum = 400, unsigned listId = 0);
    void Init(int value);
    void Fill();
    void SetValue(int value);
    // The typed text as a number within the limits; 0 or none gives the
    // default.
    int GetValue() const;
    std::string ItemText(int value) const;

protected:
    void focusOutEvent(QFocusEvent*) override;
    void showPopup() override;

private:
    void TakeTypedText();

    bool edited_ = false;
    int default_;
    int minimum_;
    int maximum_;
    unsigned listId_;
    std::string format_ = "%3d%%";
};

// Tab moves the focus on; Ctrl+Tab types a tab.
class CTabEdit : public QPlainTextEdit {
public:
    explicit CTabEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent*) override;
};
