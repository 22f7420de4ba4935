// The paragraph sheet's expert dialogs: which fields each offers, what
// their settings buttons set, and that only the sheet's OK writes what
// they returned into the paragraph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QPushButton>

#include "../../model/tests/StyleTestSupport.h"
#include "ExpertDialogs.h"
#include "ParaSheet.h"

namespace {

QApplication& ExpertApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    // Created on first use and shared by the tests after it, because a process can hold only one
    // QApplication.
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// Invoking a signal by name emits it, so whatever the dialog connected to accepted runs without a
// button being clicked. The dialog need not be visible for this.
void PressOk(QDialog& dialog) { QMetaObject::invokeMethod(dialog.findChild<QDialogButtonBox*>(), "accepted"); }

class ExpertDialogsTest : public StyleTest {
protected:
    void SetUp() override
    {
        ExpertApp();
        StyleTest::SetUp();
        ASSERT_TRUE(Read(TestFile("article.sty")));
        body = dynamic_cast<CParagraph*>(style.FindItem("BodyText"));
        ASSERT_NE(body, nullptr);
    }
    void TearDown() override
    {
        // Removes the test's runner so that no dialog of a later test is answered by it.
        SetDialogRunner(nullptr);
        StyleTest::TearDown();
    }
    CParagraph* body = nullptr;
};

TEST_F(ExpertDialogsTest, AdvancedJustificationOffersTheFieldsOfItsAlignment)
{
    struct Case {
        int index;
        bool left, right, zone;
    };
    for (const Case& c :
         {Case{0, false, true, true}, Case{1, true, false, true}, Case{2, false, false, true}, Case{3, false, false, false}}) {
        // Adds the index to each failure message, since all four cases share the same
        // expectations.
        SCOPED_TRACE(c.index);
        // The index picks the alignment. Index 0 closes the left rag, 1 the right rag, 2 both
        // rags, and 3 also the justification zone. The minimum line length is open in all four.
        CAdvJustDlg dialog(c.index);
        EXPECT_EQ(dialog.leftRagEdit.isEnabled(), c.left);
        EXPECT_EQ(dialog.rightRagEdit.isEnabled(), c.right);
        EXPECT_EQ(dialog.justZoneEdit.isEnabled(), c.zone);
        EXPECT_TRUE(dialog.minLineLengthEdit.isEnabled());
    }
    // Centred: the infinite rags survive OK, the minimum length changes.
    CAdvJustDlg centred(3);
    // The values are given to the dialog before DoModal and read from the same members after it.
    // For index 3 the rag and zone fields are disabled, so "1fil" must come back although nobody
    // could edit it.
    centred.leftRag = centred.rightRag = "1fil";
    centred.justZone = "0pt";
    centred.minLineLength = "0pt";
    SetDialogRunner([](QDialog& d) {
        auto& dialog = dynamic_cast<CAdvJustDlg&>(d);
        dialog.minLineLengthEdit.setText("2em");
        PressOk(dialog);
        return 1;
    });
    EXPECT_EQ(centred.DoModal(), 1);
    EXPECT_EQ(centred.leftRag, "1fil");
    EXPECT_EQ(centred.rightRag, "1fil");
    EXPECT_EQ(centred.minLineLength, "2em");
}

TEST_F(ExpertDialogsTest, LineBreakSettingsReachTheParagraphOnlyThroughTheSheetsOk)
{
    // Values pass through three places: the fields of the expert dialog, the text copies in
    // sheet.general, and the paragraph. Each confirmation moves them one place further.
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    // Cancelled: the copies stay.
    SetDialogRunner([](QDialog& d) {
        dynamic_cast<CLineBreakDlg&>(d).draftButton->click();
        return 2;
    });
    // The click runs the expert dialog to its end through the runner, so the copies can be checked
    // on the next line.
    sheet.general.lineExpert->click();
    EXPECT_EQ(sheet.general.linePenalty, "0");
    // Confirmed: the copies change, the paragraph not yet.
    SetDialogRunner([](QDialog& d) {
        auto& dialog = dynamic_cast<CLineBreakDlg&>(d);
        dialog.draftButton->click();
        EXPECT_EQ(dialog.dblHyphenPenEdit.text().toStdString(), "10000");
        PressOk(dialog);
        return 1;
    });
    sheet.general.lineExpert->click();
    EXPECT_EQ(sheet.general.linePenalty, "10");
    // The sheet's copy already reads "10" while the paragraph still holds 0. Cancelling the sheet
    // at this point would lose nothing but the copy.
    EXPECT_EQ(body->LinePenalty.Int(), 0);
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_EQ(body->LinePenalty.Int(), 10);
    // These are the draft button's settings, now read back as numbers from the paragraph. The line
    // skip glue is compared as text because it is a length.
    EXPECT_EQ(body->DblHyphenPen.Int(), 10000);
    EXPECT_EQ(body->FinalHyphenPen.Int(), 5000);
    EXPECT_EQ(body->IncompatabilityPen.Int(), 10000);
    EXPECT_EQ(body->PreHyphenMin.Int(), 0);
    std::string glue;
    body->LineSkipGlue.GetText(glue);
    EXPECT_EQ(glue, "1pt");
}

// With keepLines unchecked, the club and widow fields are closed but their values still come back
// from the dialog. They must be "0" even though the draft button was pressed.
TEST_F(ExpertDialogsTest, PageBreaksWithoutKeepLinesStillReturnClubAndWidow)
{
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    ASSERT_FALSE(sheet.general.keepLines->isChecked());
    SetDialogRunner([](QDialog& d) {
        auto& dialog = dynamic_cast<CPageBreakDlg&>(d);
        EXPECT_FALSE(dialog.clubPenEdit.isEnabled());
        EXPECT_FALSE(dialog.widowPenEdit.isEnabled());
        dialog.draftButton->click();
        // Typed after the draft button, so that 75 is the last value the field receives.
        dialog.pageBreakPenEdit.setText("75");
        PressOk(dialog);
        return 1;
    });
    sheet.general.pageExpert->click();
    EXPECT_EQ(sheet.general.clubPen, "0");
    EXPECT_EQ(sheet.general.widowPen, "0");
    EXPECT_EQ(sheet.general.pageBreakPen, "75");
    // Club and page break penalties reach the paragraph only here, as 0 and 75.
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_EQ(body->ClubPen.Int(), 0);
    EXPECT_EQ(body->PageBreakPen.Int(), 75);
}

TEST_F(ExpertDialogsTest, TheQuestionAnswersOneForYesAndTwoForNo)
{
    CVerifyDlg yes("Save changes in font scheme?");
    SetDialogRunner([](QDialog& d) {
        dynamic_cast<CVerifyDlg&>(d).yesButton->click();
        // The answer is taken from the dialog's own result, so the test checks that the Yes button
        // accepts and, below, that the No button does not.
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
    EXPECT_EQ(yes.DoModal(), 1);
    CVerifyDlg no("Save changes in font scheme?");
    SetDialogRunner([](QDialog& d) {
        dynamic_cast<CVerifyDlg&>(d).noButton->click();
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
    EXPECT_EQ(no.DoModal(), 2);
}

}  // namespace
