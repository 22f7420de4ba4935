/*
 * Drives the dialogs for TeX and HTML fields, matrices and tables, and references, by setting
 * their widgets, pressing OK and reading what each would send. Stored codes and shown values
 * differ in places, so several tests make the round trip: open on a stored value, accept without a
 * change and expect the same value back. Where input is refused, the result must not be Accepted,
 * and for a bad reference name an Alerts object also holds the alert number.
 */
#include "ObjectDialogs.h"

#include "AppAlerts.h"

#include "DialogsTestSupport.h"
#include "SpinEdit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include "DialogIds.h"

namespace {

using Alerts = dialogs_test::RecordedAlerts;

TEST(TexFieldDialog, AnHtmlFieldsCodeIsShownPlainAndStoredWithReferences)
{
    dialogs_test::Qt();
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The code is converted both ways: "50&#037; off" is shown as "50% off", and OK turns the
    // percent sign into &#037; again. Tags pass through unchanged. In the last case the ampersand
    // is itself written as a reference, so the text must not be read as a percent sign.
    const Case cases[] = {
        {"50&#037; off", "50% off"},
        {"&#123;a&#125; &#092;b", "{a} \\b"},
        {"<b>plain</b>", "<b>plain</b>"},
        // A reference written out by the author stays as typed.
        {"&amp;#037;", "&amp;#037;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CTexButtonDlg::HtmlCodeShown(c.stored), c.shown);
        CTexButtonDlg dialog(nullptr, true, true, false, "", c.stored);
        EXPECT_EQ(dialog.CodeEdit()->toPlainText().toStdString(), c.shown);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "HTML Field Properties");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Code(), c.stored) << "stored again as it came";
        EXPECT_EQ(dialog.Label(), "HTML field") << "an HTML field without a label gets the default one";
    }
}

TEST(TexFieldDialog, TheLabelShowsWithItsBoxAndOkWantsSomeCode)
{
    dialogs_test::Qt();
    CTexButtonDlg dialog(nullptr, false, false, false, "", "");
    // A child widget is visible in Qt only when its window is, so without this the later check
    // that the label appears could not pass.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert TeX Field");
    EXPECT_FALSE(dialog.LabelEdit()->isVisible()) << "a label not shown is not edited";
    // The default label is already filled in while its field is hidden.
    EXPECT_EQ(dialog.LabelEdit()->text().toStdString(), "TeX field");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Goes past the disabled button to prove that accept() checks the code too.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "no code, no field";
    dialog.CodeEdit()->insertPlainText("\\vfill");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.ShowLabelBox()->click();
    EXPECT_TRUE(dialog.LabelEdit()->isVisible());
    dialog.LabelEdit()->setText("Space");
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.ShowLabel());
    EXPECT_EQ(dialog.Label(), "Space");
    EXPECT_EQ(dialog.Code(), "\\vfill");
}

TEST(InsertMatrixDialog, AFenceCentresBothAlignmentsAndTheFieldsKeepTheirRange)
{
    dialogs_test::Qt();
    // The alignments start at 0 and 2, both off centre, so each has to change for the fence below
    // to bring them to 1.
    CInsertMatrixDlg dialog(nullptr, 3, 4, 0, 2, 0, 10, 10);
    EXPECT_TRUE(dialog.Radio(CInsertMatrixDlg::kFirstColumnAlign)->isEnabled());
    dialog.Radio(CInsertMatrixDlg::kFirstFence + 1)->click();
    EXPECT_EQ(dialog.ColumnAlign(), 1);
    EXPECT_EQ(dialog.Vertical(), 1);
    EXPECT_FALSE(dialog.Radio(CInsertMatrixDlg::kFirstColumnAlign)->isEnabled());
    // The first fence button stands for no fence, so the alignments may be chosen again.
    dialog.Radio(CInsertMatrixDlg::kFirstFence)->click();
    EXPECT_TRUE(dialog.Radio(CInsertMatrixDlg::kFirstColumnAlign)->isEnabled());
    // The preview shows the size in words past 15 rows or columns.
    CInsertMatrixDlg wide(nullptr, 2, 16, 1, 1, 0, 20, 20);
    EXPECT_EQ(wide.PreviewText().toStdString(), "2 x 16");
    // 3 by 4 is small enough to be drawn, so there are no words; the 16 columns above are one past
    // the limit.
    EXPECT_EQ(dialog.PreviewText().toStdString(), "");
    // A table has no fence and keeps its own caption.
    CInsertMatrixDlg table(nullptr, 4, 5, 1, 1, 3, 10, 10, true);
    EXPECT_EQ(table.windowTitle().toStdString(), "Insert Table");
    EXPECT_EQ(table.Fence(), 0);
}


TEST(ReferenceDialog, EachKindOpensAtItsPlaceAndComesBackAsItsCode)
{
    dialogs_test::Qt();
    struct Case {
        bool wide;
        int code, position, sent;  // the button's code, where it opens, what OK sends
    };
    // The narrow form offers codes 5 and 4, the wide one 21, 22 and 23 as well. Code 22 therefore
    // opens at position 3 when wide, but at position 0 when narrow, where OK sends 5 instead of
    // the code it was given.
    const Case cases[] = {
        {false, 5, 0, 5},
        {false, 4, 1, 4},
        // A code the narrow form does not offer counts as the first kind.
        {false, 22, 0, 5},
        {true, 5, 0, 5},
        {true, 4, 1, 4},
        {true, 21, 2, 21},
        {true, 22, 3, 22},
        {true, 23, 4, 23},
        {true, 99, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.wide ? " wide" : " narrow"));
        CTexButtonRefDlg dialog(nullptr, true, c.wide, c.code, "eq1", {"eq1", "fig2"});
        EXPECT_EQ(dialog.TemplateId(), c.wide ? dialogid::kTexButtonRefDlgWide : dialogid::kTexButtonRefDlg);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Reference Properties");
        // Radio() gives null for a button the form does not have, so this stops the test before
        // the next line uses the pointer.
        ASSERT_NE(dialog.Radio(CTexButtonRefDlg::kFirstKind + static_cast<unsigned>(c.position)), nullptr);
        EXPECT_TRUE(dialog.Radio(CTexButtonRefDlg::kFirstKind + static_cast<unsigned>(c.position))->isChecked());
        EXPECT_EQ(dialog.Radio(CTexButtonRefDlg::kFirstKind + 2) != nullptr, c.wide) << "five kinds only when wide";
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Code(), c.sent);
    }
}

TEST(ReferenceDialog, ANameMustBePlainAndGoesAsTyped)
{
    dialogs_test::Qt();
    CTexButtonRefDlg dialog(nullptr, false, false, 5, "", {"eq1", "fig2"});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Reference");
    EXPECT_EQ(dialog.NameCombo()->count(), 2) << "the document's names to pick from";
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "no name, no reference";
    // One dialog serves all the bad names, so each refusal must leave it usable. The recorder is
    // new in each round, so its list holds the alert of that name alone.
    for (const char* bad : {"a{b}", "50%", "x\\y", "#1"}) {
        SCOPED_TRACE(bad);
        Alerts alerts;
        dialog.NameCombo()->setEditText(bad);
        // The button asks only for some text; the characters are judged when OK is pressed.
        ASSERT_TRUE(dialog.OkButton()->isEnabled());
        dialog.OkButton()->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5067});
    }
    // The blanks at both ends do not make the name bad, and they must not be trimmed on the way
    // out.
    dialog.NameCombo()->setEditText(" fig2 ");
    dialog.Radio(CTexButtonRefDlg::kFirstKind + 1)->click();
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), " fig2 ") << "the author's blanks are kept";
    EXPECT_EQ(dialog.Code(), 4);
}

}  // namespace
