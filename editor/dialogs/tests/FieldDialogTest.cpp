// The form dialog of the view's object and tool dialogs: each kind of field
// shows the value it was given and gives back what the user left in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "DialogsTestSupport.h"
#include "FieldDialog.h"

namespace {

using dialogs_test::Qt;

TEST(FieldDialog, EachFieldShowsItsValueAndGivesBackTheEditedOne)
{
    Qt();
    std::vector<DialogField> fields(4);
    fields[0].kind = DialogField::kNumber, fields[0].label = "Rows", fields[0].number = 3, fields[0].low = 1, fields[0].high = 10;
    fields[1].kind = DialogField::kText, fields[1].label = "Name", fields[1].text = "first";
    fields[2].kind = DialogField::kFlag, fields[2].label = "Exclude", fields[2].number = 0;
    fields[3].kind = DialogField::kChoice, fields[3].label = "Kind", fields[3].choices = {"a", "b", "c"}, fields[3].number = 1;
    FieldDialog dialog(nullptr, "Form", fields);
    auto* spin = dialog.findChild<QSpinBox*>();
    auto* line = dialog.findChild<QLineEdit*>();
    auto* box = dialog.findChild<QCheckBox*>();
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_TRUE(spin && line && box && combo);
    EXPECT_EQ(spin->value(), 3);
    EXPECT_EQ(line->text().toStdString(), "first");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(combo->currentIndex(), 1);
    // The range holds: a value past it stops at its end.
    spin->setValue(42);
    line->setText("second");
    box->setChecked(true);
    combo->setCurrentIndex(2);
    const std::vector<DialogField> values = dialog.Values();
    EXPECT_EQ(values[0].number, 10);
    EXPECT_EQ(values[1].text, "second");
    EXPECT_EQ(values[2].number, 1);
    EXPECT_EQ(values[3].number, 2);
}

}  // namespace
