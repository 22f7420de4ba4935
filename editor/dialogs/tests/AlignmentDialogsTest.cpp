/*
 * Drives the alignment and function-defaults dialogs through their radio buttons and check box,
 * then reads the answers after accept. No dialog is shown or run: clicks and accept() are called
 * directly, so the tests need no event loop. Controls are found by radio id or by object name,
 * which is the control's number as text.
 */
#include "ObjectDialogs.h"

#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

namespace {

TEST(MatrixAlignmentDialog, AFenceCentresBothAlignmentsWhateverWasChosen)
{
    dialogs_test::Qt();
    struct Case {
        int column, baseline, fence;  // chosen, in that order
        int sentColumn, sentBaseline;
    };
    // In {0, 2, 1, 1, 1} column 0 and baseline 2 are clicked, then fence 1, and both answers come
    // back as 1. With fence 0 the same two choices come back as 0 and 2.
    const Case cases[] = {{0, 2, 0, 0, 2}, {2, 0, 0, 2, 0}, {0, 2, 1, 1, 1}, {2, 0, 5, 1, 1}, {0, 0, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fence);
        CAlignmentDlg dialog(nullptr, true, -1, -1, 0);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Matrix Alignment");
        // The alignments are clicked before the fence because a fence other than 0 disables group
        // 6003, and click() does nothing on a disabled button.
        dialog.Radio(CAlignmentDlg::kFirstColumn + static_cast<unsigned>(c.column))->click();
        dialog.Radio(CAlignmentDlg::kFirstBaseline + static_cast<unsigned>(c.baseline))->click();
        dialog.Radio(CAlignmentDlg::kFirstFence + static_cast<unsigned>(c.fence))->click();
        EXPECT_EQ(dialog.findChild<QGroupBox*>("6003")->isEnabled(), c.fence == 0);
        dialog.accept();
        EXPECT_EQ(dialog.Column(), c.sentColumn);
        EXPECT_EQ(dialog.Baseline(), c.sentBaseline);
        EXPECT_EQ(dialog.Fence(), c.fence);
    }
}

TEST(MatrixAlignmentDialog, SomeColumnsOfferOnlyTheirAlignment)
{
    dialogs_test::Qt();
    CAlignmentDlg dialog(nullptr, false, 2, 0, 5);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Column Alignment");
    // The dialog is never shown, so isVisible() would be false for every group; isVisibleTo tells
    // whether a group would appear along with the dialog.
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("6003")->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("6004")->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("6005")->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Radio(CAlignmentDlg::kFirstColumn + 2)->isChecked());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("6003")->isEnabled()) << "the fence is not this selection's";
    dialog.Radio(CAlignmentDlg::kFirstColumn)->click();
    dialog.accept();
    EXPECT_EQ(dialog.Column(), 0);
    // An unset group stays unset.
    CAlignmentDlg unset(nullptr, true, -1, -1, 0);
    // Accepting without a click must give back the -1 passed in, not the first radio of the group.
    unset.accept();
    EXPECT_EQ(unset.Column(), -1);
    EXPECT_EQ(unset.Baseline(), -1);
}

TEST(FunctionDefaultsDialog, OffersAndReturnsThePlacementAndTheRememberSwitch)
{
    dialogs_test::Qt();
    CFunctionDefaultsDlg dialog(nullptr, 2, true);
    EXPECT_TRUE(dialog.Radio(CFunctionDefaultsDlg::kFirstPlacement + 2)->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("6104")->isChecked());
    dialog.Radio(CFunctionDefaultsDlg::kFirstPlacement + 1)->click();
    dialog.findChild<QCheckBox*>("6104")->click();
    dialog.accept();
    EXPECT_EQ(dialog.Placement(), 1);
    EXPECT_FALSE(dialog.Remember());
}

}  // namespace
