// The counter override and cross-reference dialogs on a style read from a
// file: what OK stores, what a component text that does not read leaves,
// and what Cancel leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "../../model/tests/StyleTestSupport.h"
#include "CounterDialogs.h"
#include "PropertySheet.h"
#include "StyleItems.h"

namespace {

QApplication& CounterApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one QApplication at a time, so an existing one is reused. It keeps references to
    // argc and argv, which is why they are static. It is not deleted, so it serves all later tests
    // of the process.
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

std::string Components(const CCompListParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

// Each test works on a section and a counter found in article.sty. Both pointers belong to the
// style, and the dialogs change the style's objects through them.
class CounterDialogsTest : public StyleTest {
protected:
    void SetUp() override
    {
        CounterApp();
        StyleTest::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use section
        // and figures without checking for null.
        ASSERT_TRUE(Read(TestFile("article.sty")));
        section = dynamic_cast<CDivision*>(style.FindItem("section"));
        figures = dynamic_cast<CCounter*>(style.FindItem("figureCount"));
        ASSERT_NE(section, nullptr);
        ASSERT_NE(figures, nullptr);
    }
    void TearDown() override
    {
        // The runner set by Run refers to that call's parameters, which are gone by now. It must
        // not stay installed for a later dialog.
        SetDialogRunner(nullptr);
        StyleTest::TearDown();
    }
    // Runs a dialog: the work, then OK (true) or Cancel; its result.
    int Run(const std::function<int()>& modal, const std::function<void()>& work, bool ok)
    {
        // The runner does the user's part while DoModal is still waiting: it shows the dialog,
        // does the work on its fields and presses a button. The captures by reference hold because
        // modal() is called before Run returns.
        SetDialogRunner([&](QDialog& d) {
            d.show();
            work();
            if (ok) {
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            } else {
                d.reject();
            }
            // The result is 2 both for Cancel and for an OK that the dialog refused, since in
            // neither case was it accepted. Tests of bad input rely on this.
            return d.result() == QDialog::Accepted ? 1 : 2;
        });
        return modal();
    }
    CDivision* section = nullptr;
    CCounter* figures = nullptr;
};

TEST_F(CounterDialogsTest, CountOverrideShowsTheParametersAndOkStoresAllFour)
{
    // The stored value and the shown text differ: "Roman" appears as "I, II, III", and choosing
    // "a, b, c" stores "alph".
    section->FigAppearance.SetValue("Roman");
    CCountOverride dialog("Figure Counter", "figureCount", "sectionCount", &section->ResetFigCnt, &section->FigAppearance,
                          &section->FigLabelComponents, &section->FigXRefComponents);
    // Taken before the dialog runs, because the click on the check box inverts whatever
    // article.sty holds. The test then expects the opposite, not a fixed value.
    const bool resetBefore = section->ResetFigCnt.Value();
    const int result = Run([&] { return dialog.DoModal(); },
                           [&] {
                               EXPECT_EQ(dialog.windowTitle().toStdString(), "Figure Counter");
                               EXPECT_EQ(dialog.counterName->text().toStdString(), "figureCount");
                               EXPECT_EQ(dialog.note->text().toStdString(), "sectionCount");
                               EXPECT_EQ(dialog.appearanceCombo.currentText().toStdString(), "I, II, III");
                               EXPECT_EQ(dialog.labelComponents.text().toStdString(), Components(section->FigLabelComponents));
                               EXPECT_EQ(dialog.resetCounter->isChecked(), resetBefore);
                               dialog.resetCounter->click();
                               dialog.appearanceCombo.setCurrentIndex(dialog.appearanceCombo.findText("a, b, c"));
                               dialog.labelComponents.setText("sectionCount \".\" figureCount");
                               dialog.xrefComponents.setText("\"Fig. \" figureCount");
                           },
                           true);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(section->ResetFigCnt.Value(), !resetBefore);
    EXPECT_EQ(section->FigAppearance.Value(), "alph");
    // The text is read into components and written anew, so the blanks differ from what was typed.
    // A counter name is followed by one blank and a quoted text by none, which gives sectionCount,
    // a blank, the quoted dot, then figureCount and a blank.
    EXPECT_EQ(Components(section->FigLabelComponents), "sectionCount \".\"figureCount ");
    EXPECT_EQ(Components(section->FigXRefComponents), "\"Fig. \"figureCount ");
}

// Pressing OK stores the parameters in turn and stops at the one that does not read. The reset
// flag is stored before the label is read and is not taken back when the label fails.
TEST_F(CounterDialogsTest, AnUnclosedQuoteKeepsTheOverrideOpenWithTheResetStored)
{
    const bool resetBefore = section->ResetFigCnt.Value();
    const std::string labelBefore = Components(section->FigLabelComponents);
    CCountOverride dialog("Figure Counter", "figureCount", "sectionCount", &section->ResetFigCnt, &section->FigAppearance,
                          &section->FigLabelComponents, &section->FigXRefComponents);
    const int result = Run([&] { return dialog.DoModal(); },
                           [&] {
                               dialog.resetCounter->click();
                               dialog.labelComponents.setText("figureCount \")");
                           },
                           true);
    // OK was pressed, but the dialog did not accept, so Run reports 2.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(warnings, std::vector<std::string>{"Missing quote"});
    EXPECT_EQ(section->ResetFigCnt.Value(), !resetBefore);
    // The readable start of the text, figureCount, is not stored either: the label changes as a
    // whole or not at all.
    EXPECT_EQ(Components(section->FigLabelComponents), labelBefore);
}

TEST_F(CounterDialogsTest, CrossReferenceDialogStoresTheComponentsOnOkOnly)
{
    // Three dialogs in turn edit the same counter: one cancelled, one confirmed, one confirmed
    // with text that does not read. Each expectation on RefPrefix builds on what the dialog before
    // it left.
    CXRefdlg dialog(figures);
    // RefPrefix is one reference to the counter itself: its name and a blank.
    EXPECT_EQ(Run([&] { return dialog.DoModal(); },
                  [&] {
                      EXPECT_EQ(dialog.windowTitle().toStdString(), "Cross References");
                      EXPECT_EQ(dialog.components.text().toStdString(), "figureCount ");
                      EXPECT_EQ(dialog.font.Title(), "Cross Reference Print Font");
                      // The counter's font is its own copy, described on the button.
                      ASSERT_NE(figures->RefFont.ItemName().rfind('@', 0), std::string::npos);
                      std::string described;
                      dialog.font.Item()->Describe(described);
                      EXPECT_EQ(dialog.font.text().toStdString(), described);
                      dialog.components.setText("\"Figure \" figureCount");
                  },
                  false),
              2);
    EXPECT_EQ(Components(figures->RefPrefix), "figureCount ");
    // A new dialog is built for each run, so the text typed before the Cancel cannot carry over.
    CXRefdlg again(figures);
    EXPECT_EQ(Run([&] { return again.DoModal(); }, [&] { again.components.setText("\"Figure \" figureCount"); }, true), 1);
    EXPECT_EQ(Components(figures->RefPrefix), "\"Figure \"figureCount ");
    CXRefdlg bad(figures);
    EXPECT_EQ(Run([&] { return bad.DoModal(); }, [&] { bad.components.setText("\"Figure"); }, true), 2);
    // The value is still the one the second dialog stored, so a failed OK keeps the last good
    // components.
    EXPECT_EQ(Components(figures->RefPrefix), "\"Figure \"figureCount ");
}

TEST_F(CounterDialogsTest, HelpShowsTheTopicOfEachDialog)
{
    std::vector<int> topics;
    // The handler writes into a local vector, so it is removed below before the test ends. The
    // Help buttons work here without the dialogs being run modally.
    SetSheetHelp([&](int topic) { topics.push_back(topic); });
    CCountOverride overrides("Figure Counter", "figureCount", "sectionCount", &section->ResetFigCnt, &section->FigAppearance,
                             &section->FigLabelComponents, &section->FigXRefComponents);
    overrides.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    CXRefdlg xref(figures);
    xref.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    SetSheetHelp(nullptr);
    // The order follows the clicks: 25 comes from the counter override and 208 from the cross
    // references.
    EXPECT_EQ(topics, (std::vector<int>{25, 208}));
}

}  // namespace
