// Two small controls of the bars and dialogs: a combo box that selects its
// items by their first letter, and an edit that hands its key presses to
// its dialog and never shows typed characters (a field that records keys).
#pragma once

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

class CFirstLetterCombo : public QComboBox {
public:
    explicit CFirstLetterCombo(QWidget* parent = nullptr) : QComboBox(parent) {}
    // The item a typed character selects: the next one after `selected`
    // (wrapping round, -1 searches from the top) whose first character
    // other than a space is `typed`, ignoring case; -1 when none is.
    static int NextByFirstLetter(const std::vector<std::string>& items, int selected, char typed);

protected:
    void keyPressEvent(QKeyEvent*) override;
};

// The dialog that owns a key-forwarding edit.
class KeyForwardTarget {
public:
    virtual ~KeyForwardTarget() = default;
    // Every key pressed in the edit, before the edit's own handling.
    virtual void OnForwardedKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) = 0;
};

class CKeyForwardEdit : public QLineEdit {
public:
    explicit CKeyForwardEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent*) override;
};
