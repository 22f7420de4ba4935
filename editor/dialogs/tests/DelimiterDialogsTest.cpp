/*
 * Checks the bracket and fraction dialogs through their pairs of delimiter palettes. Clicks are
 * sent straight to a palette, and the tests then read back the dialog's indices and the palettes'
 * selections. The left side is kept as a delimiter index but the right side as a cell, which
 * RightCellDelimiter turns into a delimiter. Choosing on the left moves the right side to the same
 * cell, while choosing on the right leaves the left alone.
 */
#include "DelimiterDialogs.h"

#include "BitmapGrid.h"
#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

using dialogs_test::Click;

TEST(DelimiterDialogs, EveryDelimiterHasItsPicture)
{
    dialogs_test::Qt();
    for (int i = 0; i < 23; ++i) EXPECT_FALSE(DelimiterBitmap(i).isNull()) << i;
    // The right palette shows partners: symmetric ones stand for themselves.
    struct Case {
        int cell, delimiter;
    };
    // Near both ends the cell is mirrored, delimiter = 22 - cell: cell 5 shows 17 and cell 17
    // shows 5. Cells 6 and 16 are not mirrored.
    for (const Case& c : {Case{0, 22}, Case{5, 17}, Case{6, 6}, Case{16, 16}, Case{17, 5}, Case{22, 0}})
        EXPECT_EQ(RightCellDelimiter(c.cell), c.delimiter) << c.cell;
}

TEST(DelimiterDialogs, ChoosingAnOpeningDelimiterChoosesItsPartner)
{
    dialogs_test::Qt();
    CBracketsDlg dialog(nullptr, false, 3, 3);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Brackets");
    EXPECT_EQ(dialog.LeftPalette().Selected(), 3);
    EXPECT_EQ(dialog.RightPalette().Selected(), 3);
    struct Case {
        int left;
        int rightCell;
    };
    for (const Case& c : {Case{0, 0}, Case{8, 8}, Case{21, 21}}) {
        Click(dialog.LeftPalette(), c.left);
        EXPECT_EQ(dialog.LeftIndex(), c.left);
        EXPECT_EQ(dialog.RightCell(), c.rightCell);
        EXPECT_EQ(dialog.RightPalette().Selected(), c.rightCell);
    }
    // The right palette alone changes only the right delimiter.
    Click(dialog.RightPalette(), 2);
    // 21 is left over from the last pass of the loop above.
    EXPECT_EQ(dialog.LeftIndex(), 21);
    EXPECT_EQ(dialog.RightCell(), 2);

    CBracketsDlg editing(nullptr, true, 0, 0);
    EXPECT_EQ(editing.windowTitle().toStdString(), "Brackets Properties");
    editing.show();
    // Only the double click event is sent, with no press before it, so it has to select cell 4 as
    // well as confirm.
    Click(editing.RightPalette(), 4, true);
    EXPECT_EQ(editing.result(), QDialog::Accepted) << "a double click confirms";
    EXPECT_EQ(editing.RightCell(), 4);
}

TEST(DelimiterDialogs, FractionRuleSizeAndDelimiters)
{
    dialogs_test::Qt();
    CGenFractionDlg dialog(nullptr, false, 1, 0, false, 0, 0);
    EXPECT_TRUE(dialog.Radio(6079)->isChecked());
    EXPECT_TRUE(dialog.Radio(6081)->isChecked());
    EXPECT_FALSE(dialog.LeftPalette().isEnabled()) << "without delimiters both palettes are off";
    EXPECT_FALSE(dialog.RightPalette().isEnabled());
    dialog.DelimitersBox()->click();
    EXPECT_TRUE(dialog.DelimitersOn());
    EXPECT_TRUE(dialog.LeftPalette().isEnabled());
    dialog.Radio(6080)->click();
    dialog.Radio(6082)->click();
    // This must follow the click on the delimiters box, since a disabled palette ignores the
    // mouse.
    Click(dialog.LeftPalette(), 1);
    EXPECT_EQ(dialog.Rule(), 2);
    EXPECT_EQ(dialog.Size(), 1);
    EXPECT_EQ(dialog.LeftIndex(), 1);
    EXPECT_EQ(dialog.RightCell(), 1);
    // The preview draws the boxes, the thick rule and (now) the delimiters.
    QImage shot(dialog.Preview().size(), QImage::Format_RGB32);
    dialog.Preview().render(&shot);
    const int a = shot.width() / 16, b = shot.height() / 16;
    EXPECT_EQ(shot.pixelColor(8 * a, 8 * b + 1), QColor(Qt::black)) << "a thick rule is two pixels high";
    bool ink = false;
    // Looks for a dark pixel in a 14 by 24 area whose corner is placed in sixteenths of the
    // preview's size; lightness runs from 0 to 255.
    for (int x = 3 * a; x < 3 * a + 14; ++x)
        for (int y = 5 * b; y < 5 * b + 24; ++y) ink |= shot.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(ink) << "the left delimiter is drawn";
}

}  // namespace
