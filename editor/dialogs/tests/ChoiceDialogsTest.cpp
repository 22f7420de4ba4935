/*
 * Exercises the dialogs that offer a choice: picture palettes, radio groups, the save prompt and
 * the launch window. Each test creates a dialog, sets it off with palette clicks, button clicks or
 * direct calls, and reads the answer from its getters. The bitmap and radio dialogs hold a click
 * back until accept, so those tests read the answer both before and after it. The accent dialog
 * differs: its answer follows each click at once. The pictures are also checked on their own,
 * straight from the resources.
 */
#include "ChoiceDialogs.h"
#include "LaunchMessageDialog.h"

#include "AppResources.h"
#include "BitmapGrid.h"
#include "DialogsTestSupport.h"
#include "platform/afx/Afx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

using dialogs_test::Click;

TEST(ChoiceDialogs, EveryCellHasItsPicture)
{
    dialogs_test::Qt();
    // The 14 pictures from 10600 match decoration cells 0 to 13.
    for (unsigned id = 10600; id < 10614; ++id) EXPECT_FALSE(afx::LoadBitmapResource(GetAppResourceHandle(), id).isNull()) << id;
    // The 18 pictures from 10650 match the accents 0 to 17 that the accent dialog takes as valid.
    for (unsigned id = 10650; id < 10668; ++id) EXPECT_FALSE(afx::LoadBitmapResource(GetAppResourceHandle(), id).isNull()) << id;
}

// The arrow cells of the decoration palette show the arrow their codes
// draw: the head (the end with the tallest ink) on the left for the left
// arrows (cells 1 and 8), on the right for the right arrows (2 and 9).
TEST(ChoiceDialogs, TheArrowCellsPointAsTheirDecorationsDo)
{
    dialogs_test::Qt();
    // Each pair is a cell and whether its head lies on the right; the picture's id is 10600 plus
    // the cell.
    for (const auto& [cell, right] : {std::pair{1, false}, std::pair{2, true}, std::pair{8, false}, std::pair{9, true}}) {
        SCOPED_TRACE(cell);
        const QImage image = afx::LoadBitmapResource(GetAppResourceHandle(), 10600 + cell);
        ASSERT_FALSE(image.isNull());
        // The shaft's row: the row with the longest ink, away from the
        // dotted box in the middle.
        const auto ink = [&](int x, int y) { return qGray(image.pixel(x, y)) < 100; };
        // Starting with first past the right edge and last at -1 means that a picture without ink
        // outside rows 7 to 17 fails the check below instead of passing by chance.
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (ink(x, y) && (y < 7 || y > 17)) first = std::min(first, x), last = std::max(last, x);
        ASSERT_LT(first, last);
        // Counts the rows with ink in column x or its right neighbour, so a head's slanted edge is
        // measured over two columns. As first is less than last, x + 1 stays inside the picture
        // for both calls, and last - 1 covers the two outermost columns on the right.
        const auto rows = [&](int x) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y) n += (y < 7 || y > 17) && (ink(x, y) || ink(x + 1, y));
            return n;
        };
        if (right) EXPECT_GT(rows(last - 1), rows(first));
        else EXPECT_GT(rows(first), rows(last - 1));
    }
}

// The two palettes hold one accent between them; clicking the chosen
// accent again leaves none; a double click chooses and confirms.
TEST(ChoiceDialogs, TheAccentDialogKeepsOneAccentOfItsTwoPalettes)
{
    dialogs_test::Qt();
    struct Case {
        bool negated;
        int accent;
        bool upperChosen, lowerChosen;
    };
    // Accent 3 lies in the upper palette and 15 in the lower one. Both -1 and 40 select nothing,
    // and 40 is answered as -1 because valid accents end at 17.
    for (const Case& c :
         {Case{false, 3, true, false}, Case{true, 15, false, true}, Case{false, -1, false, false}, Case{false, 40, false, false}}) {
        CAccentDlg dialog(nullptr, c.negated, c.accent);
        EXPECT_EQ(dialog.Accent(), c.accent < 18 ? c.accent : -1) << c.accent;
        EXPECT_EQ(dialog.NegationBox()->isChecked(), c.negated);
        int cell = -1;
        EXPECT_EQ(dialog.Upper().FirstSelected(&cell), c.upperChosen) << c.accent;
        EXPECT_EQ(dialog.Lower().FirstSelected(&cell), c.lowerChosen) << c.accent;
    }
    CAccentDlg dialog(nullptr, false, 3);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Accent");
    // The lower palette's accents follow the 14 of the upper one, so its cell 2 is accent 14 + 2 =
    // 16.
    Click(dialog.Lower(), 2);
    EXPECT_EQ(dialog.Accent(), 16);
    int cell = -1;
    EXPECT_FALSE(dialog.Upper().FirstSelected(&cell)) << "the upper choice is cleared";
    Click(dialog.Lower(), 2);
    EXPECT_EQ(dialog.Accent(), -1) << "the chosen accent clicked again";
    // Cell 13 is the last of the upper palette, and choosing it must clear the lower one in turn.
    Click(dialog.Upper(), 13);
    EXPECT_EQ(dialog.Accent(), 13);
    EXPECT_FALSE(dialog.Lower().FirstSelected(&cell));
    dialog.NegationBox()->click();
    EXPECT_TRUE(dialog.Negated());
    // The last argument makes this a double click. It confirms the dialog with lower cell 0,
    // accent 14, replacing the 13 chosen before.
    Click(dialog.Lower(), 0, true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Accent(), 14);
}

TEST(ChoiceDialogs, TheBitmapChoiceGivesTheChosenCellOnOk)
{
    dialogs_test::Qt();
    struct Case {
        bool edit;
        int chosen;
        const char* title;
        int shown;
    };
    // A choice outside the palette, such as 99, opens on cell 0, so this dialog starts with a cell
    // selected, unlike the accent dialog.
    for (const Case& c :
         {Case{false, 5, "Insert Decoration", 5}, Case{true, 13, "Decoration Properties", 13}, Case{false, 99, "Insert Decoration", 0}}) {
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
    // Cancel drops the clicked 9 and leaves the 2 passed to the constructor.
    cancelled.reject();
    EXPECT_EQ(cancelled.Chosen(), 2);
}

// The launch window shows the launch file's two lines in its two texts.
TEST(LaunchMessage, ShowsTheTwoLinesOfTheLaunchFile)
{
    dialogs_test::Qt();
    CLaunchMessageDlg dialog;
    // Constructing the object does not make the window; Create does that, and the line setters are
    // used after it.
    EXPECT_FALSE(dialog.Created());
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.isModal());
    dialog.SetLine1("Starting the quiz printer");
    // A line of 300 characters must come back whole, so a long message is not cut when it is set.
    dialog.SetLine2(std::string(300, 'w'));
    // A label that is not found gives "(missing)", which fails the comparison with a readable text
    // instead of a crash on a null pointer.
    const auto text = [&](unsigned id) {
        auto* label = dialog.findChild<QLabel*>(QString::number(id));
        return label ? label->text().toStdString() : std::string("(missing)");
    };
    EXPECT_EQ(text(6010), "Starting the quiz printer");
    EXPECT_EQ(text(6011), std::string(300, 'w'));
}

// The radio choices: the answer set before the run shows, OK takes the
// radio chosen, Cancel keeps the answer; an answer outside the group
// checks no radio.
TEST(ChoiceDialogs, TheRadioChoicesAnswerTheRadioChosenOnOk)
{
    dialogs_test::Qt();
    CChoiceDlg readOnly(nullptr);
    EXPECT_EQ(readOnly.windowTitle().toStdString(), "Saving a Read-only File");
    ASSERT_NE(readOnly.Radio(1), nullptr);
    // The ampersand is the mnemonic marker, which text() returns along with the words.
    EXPECT_EQ(readOnly.Radio(1)->text().toStdString(), "Make it &writable");
    EXPECT_TRUE(readOnly.Radio(0)->isChecked()) << "the first choice is the default";
    readOnly.Radio(1)->click();
    EXPECT_EQ(readOnly.Answer(), 0) << "taken on OK";
    readOnly.accept();
    EXPECT_EQ(readOnly.Answer(), 1);

    CTwoChoiceDlg unset(nullptr);
    // Without SetAnswer this dialog answers -1 and checks no radio, whereas CChoiceDlg above
    // starts at 0.
    EXPECT_EQ(unset.Answer(), -1);
    EXPECT_FALSE(unset.Radio(0)->isChecked());
    EXPECT_FALSE(unset.Radio(1)->isChecked());
    struct Case {
        int set;
        int click;
        bool ok;
        int answer;
    };
    // {1, 0, false, 1} starts at 1, clicks radio 0 and cancels, so 1 remains. In {0, -1, true, 0}
    // the -1 means no click, and OK returns the radio already checked.
    for (const Case& c : {Case{0, 1, true, 1}, Case{1, 0, true, 0}, Case{1, 0, false, 1}, Case{0, -1, true, 0}}) {
        SCOPED_TRACE(c.set * 10 + c.click);
        CTwoChoiceDlg dialog(nullptr);
        dialog.SetAnswer(c.set);
        EXPECT_TRUE(dialog.Radio(c.set)->isChecked());
        if (c.click >= 0) dialog.Radio(c.click)->click();
        if (c.ok) dialog.accept();
        else dialog.reject();
        EXPECT_EQ(dialog.Answer(), c.answer);
    }
}

// The save prompt names the document followed by " ?" and ends with Yes
// (6, the box's state taken), No (7) or Cancel (2).
TEST(ChoiceDialogs, TheSavePromptEndsWithYesNoOrCancel)
{
    dialogs_test::Qt();
    struct Case {
        const char* button;
        bool tick;
        int result;
        bool checked;
    };
    // The box is ticked in three cases but reported only for "6": with "7" and "2" Checked() stays
    // false, so a caller cannot read a tick from a prompt that ended without Yes.
    for (const Case& c : {Case{"6", true, 6, true}, Case{"6", false, 6, false}, Case{"7", true, 7, false}, Case{"2", true, 2, false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        CSavePromptDlg prompt(nullptr, "/home/ann/notes.tex", false);
        EXPECT_EQ(prompt.NameText().toStdString(), "/home/ann/notes.tex ?");
        EXPECT_FALSE(prompt.CheckBox()->isChecked());
        if (c.tick) prompt.CheckBox()->click();
        // A button's object name is its id as text, and the same number is the result expected
        // after the click. Cancel thus gives 2, not the 0 of QDialog::Rejected.
        auto* button = prompt.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(prompt.result(), c.result);
        EXPECT_EQ(prompt.Checked(), c.checked);
    }
    // The last constructor argument sets the box's first state; the cases above all start
    // unticked.
    CSavePromptDlg ticked(nullptr, "a.tex", true);
    EXPECT_TRUE(ticked.CheckBox()->isChecked());
}

}  // namespace
