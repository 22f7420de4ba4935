/*
 * Checks the break dialog and the text form in which its record is remembered. Most tests build a
 * SpaceSpec with Spec, open a CSpaceDlg on it, click radios or fill the width with Type, and call
 * accept. The dialog writes its answer into the caller's SpaceSpec, so the record is compared
 * after accept. The last test uses LoadSpaceSpec and StoreSpaceSpec alone, without a dialog.
 */
#include "BreakSpaceDialog.h"

#include "AppAlerts.h"
#include "DialogsTestSupport.h"
#include "SpaceSpec.h"
#include "SpinEdit.h"
#include "UnitCombos.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

using Alerts = dialogs_test::RecordedAlerts;

// Fills only the three fields these tests compare; the others keep their defaults.
SpaceSpec Spec(int type, const char* width = "", bool option = false)
{
    SpaceSpec spec;
    spec.type = type;
    spec.thirdText = TextString(width);
    spec.starred = option ? 1 : 0;
    return spec;
}

// Setting a line edit's text from code clears its modified flag, so the flag is raised afterwards,
// as it would be by typing.
void Type(CSpinEdit& field, const char* text)
{
    field.setText(text);
    field.setModified(true);
}

TEST(BreakDialog, OpensOnTheKindAndWidthItEdits)
{
    dialogs_test::Qt();
    SpaceSpec spec = Spec(39, "1.5cm");
    CSpaceDlg dialog(nullptr, spec, true);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Break Properties");
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_TRUE(dialog.Radio(CSpaceDlg::kCustomRadio)->isChecked());
    // The unit comes from the stored text: "1.5cm" selects unit 2 and leaves "1.50" in the field.
    EXPECT_EQ(dialog.UnitCombo().GetUnit(), 2);
    EXPECT_EQ(dialog.WidthField().text().toStdString(), "1.50");
    for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains("&&")) << label->text().toStdString();

    SpaceSpec plain = Spec(40);
    CSpaceDlg inserting(nullptr, plain, false);
    EXPECT_EQ(inserting.windowTitle().toStdString(), "Insert Break");
    EXPECT_FALSE(inserting.IsExpanded());
    EXPECT_TRUE(inserting.Radio(6082)->isChecked());
    SpaceSpec unknown = Spec(7);
    CSpaceDlg fallback(nullptr, unknown, false);
    EXPECT_TRUE(fallback.Radio(6078)->isChecked()) << "an unknown kind is offered as the first";
}

TEST(BreakDialog, KindRadiosSetTheKindAndExpandForExtraSpace)
{
    dialogs_test::Qt();
    // Position i belongs to radio 6078 + i, so radio 6082 gives kinds[4], which is 40. Type 39
    // stands last, at radio 6084, and is also what radio 6085 gives below; the two differ in that
    // 6084 leaves the dialog folded with a width of 0.00in.
    const int kinds[] = {36, 12, 35, 41, 40, 38, 39};
    for (unsigned i = 0; i < 7; ++i) {
        SpaceSpec spec = Spec(36);
        CSpaceDlg dialog(nullptr, spec, false);
        dialog.Radio(6078 + i)->click();
        EXPECT_FALSE(dialog.IsExpanded());
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(spec.type, kinds[i]);
        EXPECT_EQ(std::string(spec.thirdText.c_str()), "0.00in") << "a fixed kind has no width";
    }
    SpaceSpec spec = Spec(36);
    CSpaceDlg dialog(nullptr, spec, false);
    dialog.Radio(6085)->click();
    EXPECT_TRUE(dialog.IsExpanded());
    Type(dialog.WidthField(), "0.5");
    dialog.Radio(6087)->click();
    dialog.accept();
    EXPECT_EQ(spec.type, 39);
    EXPECT_EQ(std::string(spec.thirdText.c_str()), "0.50in");
    EXPECT_EQ(spec.starred, 1);
    // The record has been compared by now; this click only shows that going back to a fixed kind
    // folds the dialog again.
    dialog.Radio(6081)->click();
    EXPECT_FALSE(dialog.IsExpanded());
}

TEST(BreakDialog, SwitchingTheUnitShowsTheSameWidth)
{
    dialogs_test::Qt();
    SpaceSpec spec = Spec(39, "1in");
    CSpaceDlg dialog(nullptr, spec, true);
    EXPECT_EQ(dialog.WidthField().text().toStdString(), "1.00");
    // One inch is 72 points, so the number is converted instead of being kept under a new unit.
    // The field shows it without decimals, while the record gets two decimals and the unit's name.
    dialog.UnitCombo().SelectUnit(4);
    EXPECT_EQ(dialog.WidthField().text().toStdString(), "72");
    dialog.accept();
    EXPECT_EQ(std::string(spec.thirdText.c_str()), "72.00pt");
}

// Bad input keeps the dialog open and the record as it was.
TEST(BreakDialog, BadWidthKeepsTheDialogOpen)
{
    dialogs_test::Qt();
    struct Case {
        std::string typed;
        unsigned alert;
    };
    // 5150 answers numbers that are too large or negative, among them one of 10000 digits; 5147
    // answers text that is not a plain number, such as a typed unit or a decimal comma.
    const Case cases[] = {{"30", 5150}, {"30in", 5147}, {"-40", 5150}, {std::string(10000, '4'), 5150}, {"1,5", 5147}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 12));
        // A new recorder for each case starts with no alerts, so exactly one must come from this
        // accept.
        Alerts alerts;
        SpaceSpec spec = Spec(39, "1in");
        CSpaceDlg dialog(nullptr, spec, true);
        // The dialog has to be shown first, or the later isVisible() check could not tell that it
        // stayed open.
        dialog.show();
        Type(dialog.WidthField(), c.typed.c_str());
        dialog.accept();
        ASSERT_EQ(alerts.ids.size(), 1u);
        EXPECT_EQ(alerts.ids[0], c.alert);
        EXPECT_EQ(alerts.texts[0].rfind("Width", 0), 0u) << alerts.texts[0];
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(std::string(spec.thirdText.c_str()), "1in");
        EXPECT_EQ(dialog.WidthField().selectedText().toStdString(), c.typed) << "the field is selected for correction";
    }
}

// The list holds the type, the width, two fields the dialog does not set, and the option. Loading
// falls back to type 36 for empty text or -1, and takes the width and option for type 39 only:
// "40,2cm,0,0,1" yields neither.
TEST(BreakDialog, RemembersTheBreakAsACommaList)
{
    struct Case {
        const char* stored;
        int type;
        const char* width;
        int option;
    };
    const Case loads[] = {
        {"", 36, "", 0},   {"-1", 36, "", 0}, {"40,2cm,0,0,1", 40, "", 0}, {"39,2cm,0,0,1", 39, "2cm", 1}, {"39,1in,0,1,-1", 39, "1in", 0},
        {"39", 39, "", 0},
    };
    for (const Case& c : loads) {
        SpaceSpec spec;
        LoadSpaceSpec(spec, c.stored);
        EXPECT_EQ(spec.type, c.type) << c.stored;
        EXPECT_EQ(std::string(spec.thirdText.c_str()), c.width) << c.stored;
        EXPECT_EQ(spec.starred, c.option) << c.stored;
    }
    // The 7 and 1 are carried over from the previous text, while type, width and option come from
    // the record.
    EXPECT_EQ(StoreSpaceSpec(Spec(39, "2.00cm", true), true, "39,1in,7,1,0"), "39,2.00cm,7,1,1");
    // With the flag false, type 39 is stored with a width of 0in and option 0, although the record
    // has 2.00cm and the option set.
    EXPECT_EQ(StoreSpaceSpec(Spec(39, "2.00cm", true), false, "39,1in,7,1,0"), "39,0in,7,1,0");
    // Another type replaces only the first field here, so the earlier 1in stays remembered.
    EXPECT_EQ(StoreSpaceSpec(Spec(41), false, "39,1in,7,1,0"), "41,1in,7,1,0");
    // With no previous text the two carried fields are left empty, but their commas remain so that
    // the option keeps its place.
    EXPECT_EQ(StoreSpaceSpec(Spec(39, "1.00in"), true, ""), "39,1.00in,,,0");
}

}  // namespace
