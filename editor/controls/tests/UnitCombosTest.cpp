/*
 * Tests two combo boxes and a text edit on their own, without a dialog: the choice of a length
 * unit, a percentage that may be typed, and a tab typed into text. Key and focus events are sent
 * straight to the widgets, so nothing has to be shown.
 */
#include "UnitCombos.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

TEST(UnitCombos, LabelComboChoosesLengthUnitsByName)
{
    controls_test::Qt();
    CLabelCombo combo;
    combo.FillAndSelectUnit(2);
    // The four entries are units 1 to 4, so an entry's index is the unit less one. Twips and
    // number units have no entry and clear the selection.
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0).toStdString(), "inches");
    EXPECT_EQ(combo.itemText(3).toStdString(), "points");
    EXPECT_EQ(combo.GetUnit(), 2);
    for (int unit = 1; unit <= 4; ++unit) {
        combo.SelectUnit(unit);
        EXPECT_EQ(combo.currentIndex(), unit - 1);
        EXPECT_EQ(combo.GetUnit(), unit);
    }
    for (int unit : {0, 5, 9}) {
        combo.SelectUnit(unit);
        EXPECT_EQ(combo.currentIndex(), -1) << unit;
    }
}

TEST(UnitCombos, PercentComboLimitsAndTypedValues)
{
    controls_test::Qt();
    CPercentCombo combo;
    combo.Init(100);
    const int presets = combo.count();
    ASSERT_GT(presets, 0);
    EXPECT_EQ(combo.currentText().toStdString(), "100%");
    struct Case {
        const char* text;
        int value;
    };
    // Numbers are held to 50 to 400, so 1000 gives 400 and 20 gives 50. Text without a number
    // gives 100, and leading blanks are skipped.
    for (const Case& c : {Case{"1000", 400}, Case{"20", 50}, Case{"abc", 100}, Case{"", 100}, Case{"  75%", 75}}) {
        combo.setEditText(c.text);
        EXPECT_EQ(combo.GetValue(), c.value) << c.text;
    }
    // A typed value becomes an item in the standard form when the field is left.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    // The text starts as "7" and the key event adds the 5. Setting "75" alone would not pass
    // through the typing path.
    combo.lineEdit()->setText("7");
    QApplication::sendEvent(combo.lineEdit(), &typed);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&combo, &out);
    EXPECT_EQ(combo.count(), presets + 1);
    EXPECT_EQ(combo.currentText().toStdString(), " 75%");
    // Data 1 marks the typed entry, which the next SetValue removes again.
    EXPECT_EQ(combo.itemData(combo.currentIndex()).toInt(), 1);
    combo.SetValue(100);
    EXPECT_EQ(combo.count(), presets) << "the typed item goes again";
    EXPECT_EQ(combo.currentText().toStdString(), "100%");
}

TEST(UnitCombos, TabEditTypesATabOnlyWithCtrl)
{
    controls_test::Qt();
    CTabEdit edit;
    EXPECT_TRUE(edit.tabChangesFocus());
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier, "\t");
    QApplication::sendEvent(&edit, &ctrlTab);
    EXPECT_EQ(edit.toPlainText().toStdString(), "\t");
}

}  // namespace
