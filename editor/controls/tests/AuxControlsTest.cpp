/*
 * Sends key presses straight to two controls and checks the results: a combo that selects by first
 * letter, and an edit that passes its keys to the dialog. The search rule is tested first as a
 * plain function, then through real key events.
 */
#include "AuxControls.h"

#include "ControlsTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

void Key(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

TEST(AuxControls, FirstLetterSelectsTheNextItemAndWraps)
{
    const std::vector<std::string> items = {"apple", "  banana", "avocado", "   ", "Cherry"};
    struct Case {
        int selected;
        char typed;
        int expected;
    };
    // The search starts after the selection, wraps round and ends before returning to it. Leading
    // blanks and case are ignored: from item 2, 'a' wraps to 0, and 'B' finds "  banana".
    for (const Case& c :
         {Case{0, 'a', 2}, Case{2, 'a', 0}, Case{0, 'B', 1}, Case{-1, 'a', 0}, Case{1, 'c', 4},
          Case{4, 'C', -1} /* the only match is the selection */, Case{0, 'z', -1}, Case{0, ' ', -1} /* an item of spaces never matches */})
        EXPECT_EQ(CFirstLetterCombo::NextByFirstLetter(items, c.selected, c.typed), c.expected) << c.selected << " " << c.typed;
}

TEST(AuxControls, TypingInTheComboSelectsByFirstLetter)
{
    controls_test::Qt();
    CFirstLetterCombo combo;
    combo.addItems({"apple", "  banana", "avocado"});
    combo.setCurrentIndex(0);
    Key(&combo, Qt::Key_A, "a");
    EXPECT_EQ(combo.currentIndex(), 2);
    Key(&combo, Qt::Key_A, "a");
    EXPECT_EQ(combo.currentIndex(), 0);
    Key(&combo, Qt::Key_B, "B", Qt::ShiftModifier);
    EXPECT_EQ(combo.currentIndex(), 1);
    Key(&combo, Qt::Key_Q, "q");
    EXPECT_EQ(combo.currentIndex(), 1) << "no item starts with q";
}

class KeyDialog : public QWidget, public KeyForwardTarget {
public:
    void OnForwardedKey(int key, Qt::KeyboardModifiers, bool) override { keys.push_back(key); }
    std::vector<int> keys;
};

TEST(AuxControls, TheKeyEditHandsKeysToItsDialogAndShowsNoCharacters)
{
    controls_test::Qt();
    KeyDialog dialog;
    // The dialog is the edit's Qt parent and deletes it, hence the plain pointer.
    auto* edit = new CKeyForwardEdit(&dialog);
    edit->setText("F5");
    Key(edit, Qt::Key_X, "x");
    Key(edit, Qt::Key_F2, QString());
    // Backspace is handed on as well, so it must not shorten "F5".
    Key(edit, Qt::Key_Backspace, "\b");
    EXPECT_EQ(dialog.keys, (std::vector<int>{Qt::Key_X, Qt::Key_F2, Qt::Key_Backspace}));
    EXPECT_EQ(edit->text().toStdString(), "F5") << "typed characters never reach the field";
}

}  // namespace
