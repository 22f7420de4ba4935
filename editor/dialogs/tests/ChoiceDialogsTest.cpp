#include "ChoiceDialogs.h"
#include "LaunchMessageDialog.h"

#include "AppResources.h"
#include "BitmapGrid.h"
#include "DialogsTestSupport.h"
#include "platform/afx/Afx.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>

namespace {

using dialogs_test::Click;

TEST(ChoiceDialogs, EveryCellHasItsPicture) {
    dialogs_test::Qt();
    for (unsigned id = 10600; id < 10614; ++id)
        EXPECT_FALSE(afx::LoadBitmapResource(GetAppResourceHandle(), id).isNull()) << id;
    for (unsigned id = 10650; id < 10668; ++id)
        EXPECT_FALSE(afx::LoadBitmapResource(GetAppResourceHandle(), id).isNull()) << id;
}

// The two palettes hold one accent between them; clicking the chosen
// accent again leaves none; a double click chooses and confirms.
TEST(ChoiceDialogs, TheAccentDialogKeepsOneAccentOfItsTwoPalettes) {
    dialogs_test::Qt();
    struct Case { bool negated; int accent; bool upperChosen, lowerChosen; };
    for (const Case& c : {Case{false, 3, true, false}, Case{true, 15, false, true}, Case{false, -1, false, false},
                          Case{false, 40, false, false}}) {
        CAccentDlg dialog(nullptr, c.negated, c.accent);
        EXPECT_EQ(dialog.Accent(), c.accent < 18 ? c.accent : -1) << c.accent;
        EXPECT_EQ(dialog.NegationBox()->isChecked(), c.negated);
        int cell = -1;
        EXPECT_EQ(dialog.Upper().FirstSelected(&cell), c.upperChosen) << c.accent;
        EXPECT_EQ(dialog.Lower().FirstSelected(&cell), c.lowerChosen) << c.accent;
    }
    CAccentDlg dialog(nullptr, false, 3);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Accent");
    Click(dialog.Lower(), 2);
    EXPECT_EQ(dialog.Accent(), 16);
    int cell = -1;
    EXPECT_FALSE(dialog.Upper().FirstSelected(&cell)) << "the upper choice is cleared";
    Click(dialog.Lower(), 2);
    EXPECT_EQ(dialog.Accent(), -1) << "the chosen accent clicked again";
    Click(dialog.Upper(), 13);
    EXPECT_EQ(dialog.Accent(), 13);
    EXPECT_FALSE(dialog.Lower().FirstSelected(&cell));
    dialog.NegationBox()->click();
    EXPECT_TRUE(dialog.Negated());
    Click(dialog.Lower(), 0, true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Accent(), 14);
}

TEST(ChoiceDialogs, TheBitmapChoiceGivesTheChosenCellOnOk) {
    dialogs_test::Qt();
    struct Case { bool edit; int chosen; const char* title; int shown; };
    for (const Case& c : {Case{false, 5, "Insert Decoration", 5}, Case{true, 13, "Decoration Properties", 13},
                          Case{false, 99, "Insert Decoration", 0}}) {
        CBitmapChoiceDlg dialog(nullptr, c.edit, c.chosen);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        int cell = -1;
        ASSERT_TRUE(dialog.Palette().FirstSelected(&cell));
        EXPECT_EQ(cell, c.shown);
    }
    CBitmapChoiceDlg dialog(nullptr, false, 2);
    Click(dialog.Palette(), 9);
    EXPECT_EQ(dialog.Chosen(), 2) << "the choice is taken on OK";
    dialog.accept();
    EXPECT_EQ(dialog.Chosen(), 9);
    CBitmapChoiceDlg cancelled(nullptr, false, 2);
    Click(cancelled.Palette(), 9);
    cancelled.reject();
    EXPECT_EQ(cancelled.Chosen(), 2);
}

// The launch window shows the launch file's two lines in its two texts.
TEST(LaunchMessage, ShowsTheTwoLinesOfTheLaunchFile) {
    dialogs_test::Qt();
    CLaunchMessageDlg dialog;
    EXPECT_FALSE(dialog.Created());
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.isModal());
    dialog.SetLine1("Starting the quiz printer");
    dialog.SetLine2(std::string(300, 'w'));
    const auto text = [&](unsigned id) {
        auto* label = dialog.findChild<QLabel*>(QString::number(id));
        return label ? label->text().toStdString() : std::string("(missing)");
    };
    EXPECT_EQ(text(6010), "Starting the quiz printer");
    EXPECT_EQ(text(6011), std::string(300, 'w'));
}

}  // namespace
