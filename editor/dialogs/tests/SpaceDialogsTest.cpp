/*
 * Exercises the dialogs for horizontal spaces, vertical spaces, rules and automatic spaces, and
 * the functions that turn a space into comma-separated settings text and back. The dialog tests
 * fill a SpaceSpec, build a dialog on it and click or type; where they go on to accept(), they
 * read the same record again, because the dialog works on it by reference. A refused accept() must
 * leave the dialog visible, raise one alert and keep the lengths in the record. A QApplication has
 * to exist before a dialog is built, so these tests call dialogs_test::Qt() first; tests of the
 * text functions alone need no window.
 */
#include "SpaceDialogs.h"

#include "AppAlerts.h"
#include "DialogsTestSupport.h"
#include "SpaceSpec.h"
#include "SpinEdit.h"
#include "UnitCombos.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

using Alerts = dialogs_test::RecordedAlerts;

// Imitates typing. QLineEdit::setText clears the modified flag, so the flag has to be set after
// the text, not before it.
void Type(CSpinEdit& field, const char* text)
{
    field.setText(text);
    field.setModified(true);
}

std::string Str(const TextString& text) { return text.c_str(); }

bool Shown(QDialog& dialog, unsigned id)
{
    // Controls carry their numeric id as object name. isVisibleTo() tells whether the widget would
    // be visible once the dialog is, so this works on dialogs that were never shown. An id that is
    // not found counts as hidden.
    auto* widget = dialog.findChild<QWidget*>(QString::number(id));
    return widget && widget->isVisibleTo(&dialog);
}

// ---- Horizontal spaces ----------------------------------------------------------------------

TEST(HorizontalSpaceDialog, OpensOnTheRadioOfTheKindForItsMode)
{
    dialogs_test::Qt();
    struct Case {
        int kind, mode;
        unsigned radio;
        bool expanded, preview;
        const char* title;
    };
    // Mode 1 is titled as properties, modes 0 and 2 as an insertion. Kind 12 appears twice because
    // its fallback radio depends on the mode: 6078 in mode 1, 6079 in mode 2.
    const Case cases[] = {
        {3, 0, 6081, false, true, "Insert Horizontal Space"},
        {9, 1, 6087, false, true, "Horizontal Space Properties"},
        {27, 1, 6088, false, false, "Horizontal Space Properties"},
        // A kind the dialog does not offer: no space, or in an automatic
        // context the normal space; no preview for it.
        {12, 1, 6078, false, false, "Horizontal Space Properties"},
        {12, 2, 6079, false, true, "Insert Horizontal Space"},
        {17, 0, 6089, true, false, "Insert Horizontal Space"},
        {30, 1, 6089, true, false, "Horizontal Space Properties"},
    };
    for (const Case& c : cases) {
        // Kind and mode packed into one number: kind 12 in mode 2 is reported as 1202.
        SCOPED_TRACE(c.kind * 100 + c.mode);
        SpaceSpec spec;
        spec.type = c.kind;
        CHSpaceDlg dialog(nullptr, spec, c.mode);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        EXPECT_TRUE(dialog.Radio(c.radio)->isChecked());
        EXPECT_EQ(dialog.IsExpanded(), c.expanded);
        EXPECT_EQ(Shown(dialog, CHSpaceDlg::kPreview), c.preview);
        // Modes 0 and 1 offer this radio and mode 2 does not, which is why an unknown kind needs
        // another radio there.
        EXPECT_EQ(dialog.Radio(CHSpaceDlg::kNoSpace)->isEnabled(), c.mode < 2);
    }
}

TEST(HorizontalSpaceDialog, AFillIsDrawnOnlyAtFactorOne)
{
    dialogs_test::Qt();
    // Fill style 0, 1, 2 at factor 1.00: an empty fill, a rule, dots.
    const int kinds[] = {23, 25, 26};
    for (int style = 0; style < 3; ++style) {
        SpaceSpec spec;
        spec.type = 17;
        CHSpaceDlg dialog(nullptr, spec, 0);
        // The new record has the factor 1.00 by default, so choosing the stretch radio is enough
        // to enable the group of fill styles.
        dialog.Radio(CHSpaceDlg::kStretch)->click();
        EXPECT_TRUE(dialog.findChild<QGroupBox*>("6002")->isEnabled());
        // The fill radios have consecutive ids, so the style serves as the offset from the first
        // one.
        dialog.Radio(CHSpaceDlg::kFirstFill + static_cast<unsigned>(style))->click();
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(spec.NodeType(), kinds[style]) << style;
    }
    // A factor of 2.00 takes the fill styles away and is sent as glue.
    SpaceSpec spec;
    // The record starts as a stretch with style 2, dots, to show below that the style is dropped.
    spec.type = 17;
    spec.isFill = 1;
    spec.leader = 2;
    CHSpaceDlg dialog(nullptr, spec, 1);
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("6002")->isEnabled());
    dialog.StretchField().setText("2.00");
    dialog.StretchField().setModified(true);
    // setText() does not emit textEdited, so the signal is sent by hand to make the dialog react
    // as it would to a keystroke.
    Q_EMIT dialog.StretchField().textEdited("2.00");
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("6002")->isEnabled());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(spec.leader, 0);
    // The factor is a fixed-point number with 65536 for 1.00, so 2.00 is kept as 131072.
    EXPECT_EQ(spec.fillFactor, 2 * SpaceSpec::kUnitFactor);
    EXPECT_EQ(spec.NodeType(), 21);
}

TEST(HorizontalSpaceDialog, ACustomDimensionIsKeptWithItsUnit)
{
    dialogs_test::Qt();
    SpaceSpec spec;
    spec.type = 17;
    spec.firstText = TextString("1.5cm");
    CHSpaceDlg dialog(nullptr, spec, 1);
    EXPECT_EQ(dialog.UnitCombo().GetUnit(), 2);
    // One of the two edit fields is shown at a time; isFill is 0 in this record, so it is the
    // dimension.
    EXPECT_TRUE(Shown(dialog, CHSpaceDlg::kDimensionEdit));
    EXPECT_FALSE(Shown(dialog, CHSpaceDlg::kStretchEdit));
    dialog.UnitCombo().SelectUnit(4);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Changing the unit converts the length instead of relabelling it: 1.5 cm / 2.54 * 72 = 42.52
    // points, rounded to two decimals.
    EXPECT_EQ(Str(spec.firstText), "42.52pt");
    EXPECT_EQ(spec.NodeType(), 21);
}

TEST(HorizontalSpaceDialog, AutomaticContextsOfferNoStretchAndNoNothing)
{
    dialogs_test::Qt();
    SpaceSpec spec;
    spec.type = 17;
    // Mode 3 is treated like mode 2 for the no-space radio and takes the stretch radio away too,
    // although the record's type 17 is itself a custom space.
    CHSpaceDlg dialog(nullptr, spec, 3);
    EXPECT_FALSE(dialog.Radio(CHSpaceDlg::kNoSpace)->isEnabled());
    EXPECT_FALSE(dialog.Radio(CHSpaceDlg::kStretch)->isEnabled());
    EXPECT_TRUE(dialog.Radio(CHSpaceDlg::kDimension)->isEnabled());
}

TEST(HorizontalSpaceDialog, BadValuesKeepTheDialogOpenAndTheRecord)
{
    dialogs_test::Qt();
    struct Case {
        bool stretch;
        const char* typed;
        const char* label;
    };
    // The record holds "1in", so the dialog opens in inches: 23 and -30 are too large in either
    // direction and "x" is no number. The fill factor is refused at 100.01 and below zero.
    const Case cases[] = {{false, "23", "Dimension"},
                          {false, "-30", "Dimension"},
                          {false, "x", "Dimension"},
                          {true, "100.01", "Fill factor"},
                          {true, "-1", "Fill factor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Made anew for each case, so the count of one alert below belongs to this case alone.
        Alerts alerts;
        SpaceSpec spec;
        spec.type = 17;
        spec.firstText = TextString("1in");
        spec.isFill = c.stretch ? 1 : 0;
        CHSpaceDlg dialog(nullptr, spec, 1);
        // Has to be shown, because isVisible() below would be false for a dialog that never was,
        // whatever accept() did.
        dialog.show();
        Type(c.stretch ? dialog.StretchField() : dialog.DimensionField(), c.typed);
        dialog.accept();
        ASSERT_EQ(alerts.ids.size(), 1u);
        // rfind with position 0 matches only at the start, so this asks whether the message begins
        // with the label of the field at fault.
        EXPECT_EQ(alerts.texts[0].rfind(c.label, 0), 0u) << alerts.texts[0];
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Str(spec.firstText), "1in");
        EXPECT_EQ(spec.fillFactor, SpaceSpec::kUnitFactor);
    }
}

TEST(HorizontalSpaceDialog, TheRememberedSpaceIsACommaList)
{
    struct Case {
        const char* stored;
        int type;
        const char* dimension;
        int factor, stretch, keep, fill;
    };
    // The fields are type, insert, ask, dimension, factor, stretch, keep and fill. A type that is
    // no number becomes 1. Only type 17 reads on past the type, so "5,1,0,2cm,3,1,1,2" leaves the
    // rest at its defaults. An empty factor becomes 65536, a stretch of -1 becomes 0, a keep of 2
    // becomes 1, and a missing fill is 0.
    const Case cases[] = {
        {"", 1, "", 65536, 0, 0, 0},
        {"x,1,1", 1, "", 65536, 0, 0, 0},
        {"5,1,0,2cm,3,1,1,2", 5, "", 65536, 0, 0, 0},
        {"17,1,0,2cm,,-1,0", 17, "2cm", 65536, 0, 0, 0},
        {"17,0,1,,131072,1,2,1", 17, "", 131072, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SpaceSpec spec;
        LoadHSpaceSetting(spec, c.stored);
        EXPECT_EQ(spec.type, c.type);
        EXPECT_EQ(Str(spec.firstText), c.dimension);
        EXPECT_EQ(spec.fillFactor, c.factor);
        EXPECT_EQ(spec.isFill, c.stretch);
        EXPECT_EQ(spec.starred, c.keep);
        EXPECT_EQ(spec.leader, c.fill);
    }
    // Stored over "4,1,0,1in", this record replaces the 4 and the 1in; the fields after the
    // dimension come from it too: 65536 by default, stretch 0, keep 1, fill 0.
    SpaceSpec spec;
    spec.type = 17;
    spec.firstText = TextString("3.00pt");
    spec.starred = 1;
    // The insert and ask fields of the stored value stay as they were.
    EXPECT_EQ(StoreHSpaceSetting(spec, "4,1,0,1in"), "17,1,0,3.00pt,65536,0,1,0");
    SpaceSpec back;
    LoadHSpaceSetting(back, StoreHSpaceSetting(spec, ""));
    // The round trip is compared as text: loading what was stored and storing it again must give
    // the same string.
    EXPECT_EQ(StoreHSpaceSetting(back, ""), StoreHSpaceSetting(spec, ""));
}

// ---- Vertical spaces ------------------------------------------------------------------------

TEST(VerticalSpaceDialog, TheDefaultOfACustomAmountOpensExpandedInItsUnit)
{
    dialogs_test::Qt();
    SpaceSpec spec;
    // The text holds the kind first, the amount second and the keep flag last.
    LoadSpaceKindDefault(spec, "28,1.25cm,0,1,1", 0);
    EXPECT_EQ(spec.starred, 1);
    EXPECT_EQ(spec.isFill, 1);
    CSpaceKindDlg dialog(nullptr, spec, 0);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Vertical Space");
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_TRUE(dialog.Radio(CSpaceKindDlg::kCustom)->isChecked());
    EXPECT_TRUE(dialog.Radio(CSpaceKindDlg::kKeep)->isChecked());
    EXPECT_EQ(dialog.UnitCombo().GetUnit(), 2);
    EXPECT_EQ(dialog.AmountField().text().toStdString(), "1.25");
    // Another kind and back: collapsed, then expanded again.
    dialog.Radio(6079)->click();
    EXPECT_FALSE(dialog.IsExpanded());
    // The kind is written to the record as soon as a radio is clicked, before accept().
    EXPECT_EQ(spec.type, 32);
    dialog.Radio(CSpaceKindDlg::kCustom)->click();
    EXPECT_TRUE(dialog.IsExpanded());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The amount survives the detour over another kind, and the whole default is written back
    // exactly as it was read.
    EXPECT_EQ(Str(spec.thirdText), "1.25cm");
    EXPECT_EQ(StoreSpaceKindDefault(spec), "28,1.25cm,0,1,1");
}

TEST(VerticalSpaceDialog, EachRadioIsAKind)
{
    dialogs_test::Qt();
    // The kinds in radio order. They do not rise with the ids, and 28, the custom amount, comes
    // last, so RadioOfKind() cannot simply subtract.
    const int kinds[] = {31, 32, 33, 29, 30, 28};
    for (unsigned i = 0; i < 6; ++i) {
        SpaceSpec spec;
        // In the first round the radio clicked is the one already chosen; the kind must stay 31.
        spec.type = 31;
        CSpaceKindDlg dialog(nullptr, spec, 1);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Vertical Space Properties");
        dialog.Radio(CSpaceKindDlg::kFirstKind + i)->click();
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(spec.type, kinds[i]);
        EXPECT_EQ(CSpaceKindDlg::RadioOfKind(kinds[i]), CSpaceKindDlg::kFirstKind + i);
    }
    // Any kind outside the group opens on the first radio.
    EXPECT_EQ(CSpaceKindDlg::RadioOfKind(12), CSpaceKindDlg::kFirstKind);
}

TEST(VerticalSpaceDialog, AnAmountOutOfRangeIsRefusedAlsoWhenHidden)
{
    dialogs_test::Qt();
    // The second round hides the amount again after typing, and the typed 23 must still be
    // refused. The kind is not checked afterwards, since a click changes it in the record at once.
    for (bool custom : {true, false}) {
        SCOPED_TRACE(custom);
        Alerts alerts;
        SpaceSpec spec;
        spec.type = 28;
        spec.thirdText = TextString("1in");
        CSpaceKindDlg dialog(nullptr, spec, 1);
        dialog.show();
        Type(dialog.AmountField(), "23");
        if (!custom) dialog.Radio(6080)->click();
        dialog.accept();
        ASSERT_EQ(alerts.ids.size(), 1u);
        EXPECT_EQ(alerts.texts[0].rfind("Amount", 0), 0u) << alerts.texts[0];
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Str(spec.thirdText), "1in");
    }
}

TEST(VerticalSpaceDialog, TheStoredDefaultReadsByMode)
{
    struct Case {
        const char* stored;
        int mode, type;
        const char* amount;
        int keep;
    };
    // "-1" gives a kind that depends on the mode: 29 in mode 5, 32 in mode 0. An empty text gives
    // 0. Kind 33 ignores the amount and flags after it, while 28 reads them. The keep flag is the
    // last field and counts when positive: 7 gives 1, -1 gives 0.
    const Case cases[] = {
        {"-1", 5, 29, "", 0},
        {"-1", 0, 32, "", 0},
        {"", 0, 0, "", 0},
        {"33,2cm,0,1,1", 0, 33, "", 0},
        {"28,2cm,-1,0,-1", 9, 28, "2cm", 0},
        {"28,2cm,5,0,7", 1, 28, "2cm", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " mode " + std::to_string(c.mode));
        SpaceSpec spec;
        LoadSpaceKindDefault(spec, c.stored, c.mode);
        EXPECT_EQ(spec.type, c.type);
        EXPECT_EQ(Str(spec.thirdText), c.amount);
        EXPECT_EQ(spec.starred, c.keep);
    }
}

// ---- Rules ----------------------------------------------------------------------------------

TEST(RuleDialog, OpensInTheUnitOfTheFirstLengthGivenAndKeepsAllThree)
{
    dialogs_test::Qt();
    struct Case {
        const char* lift;
        const char* width;
        const char* height;
        int unit;
    };
    // The lengths are tried in the order height, width, lift. With "3pc" as height the unit is 3,
    // without it the width's "2pt" gives 4, with the lift's "1cm" alone it is 2, and with no
    // length it is 1.
    const Case cases[] = {{"1cm", "2pt", "3pc", 3}, {"1cm", "2pt", "", 4}, {"1cm", "", "", 2}, {"", "", "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lift) + "," + c.width + "," + c.height);
        SpaceSpec spec;
        spec.type = 34;
        spec.thirdText = TextString(c.lift);
        spec.firstText = TextString(c.width);
        spec.secondText = TextString(c.height);
        CRuleObjectDlg dialog(nullptr, spec, false);
        EXPECT_EQ(dialog.Unit(), c.unit);
        EXPECT_EQ(dialog.UnitCombo().GetUnit(), c.unit);
    }
    SpaceSpec spec;
    spec.type = 34;
    spec.thirdText = TextString("-2pt");
    spec.firstText = TextString("1pt");
    spec.secondText = TextString("12pt");
    CRuleObjectDlg dialog(nullptr, spec, true);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Rule Properties");
    EXPECT_EQ(dialog.HeightField().text().toStdString(), "12");
    // A new unit shows the same lengths in it.
    dialog.UnitCombo().SelectUnit(3);
    // Twelve points make one pica. The field read "12" as stored and takes two decimals once it
    // has been converted.
    EXPECT_EQ(dialog.HeightField().text().toStdString(), "1.00");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The other two lengths are converted and rounded as well: -2 / 12 is -0.17 and 1 / 12 is
    // 0.08.
    EXPECT_EQ(Str(spec.thirdText), "-0.17pc");
    EXPECT_EQ(Str(spec.firstText), "0.08pc");
    EXPECT_EQ(Str(spec.secondText), "1.00pc");
}

TEST(RuleDialog, ANegativeLiftIsAllowedANegativeWidthOrHeightIsNot)
{
    dialogs_test::Qt();
    struct Case {
        int field;  // 0 lift, 1 width, 2 height
        const char* typed;
        bool accepted;
        const char* label;
    };
    // The values are in inches, taken from the "1in" of width and height. A lift may be negative,
    // -20 passing and -23 not; width and height may not be, and 22 is still accepted where 23 is
    // refused.
    const Case cases[] = {{0, "-20", true, ""},       {0, "-23", false, "Lift"},  {1, "-1", false, "Width"},
                          {2, "-1", false, "Height"}, {2, "23", false, "Height"}, {1, "22", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        Alerts alerts;
        SpaceSpec spec;
        spec.type = 34;
        spec.firstText = TextString("1in");
        spec.secondText = TextString("1in");
        CRuleObjectDlg dialog(nullptr, spec, true);
        dialog.show();
        // The order must match the numbers used in Case::field.
        CSpinEdit* fields[] = {&dialog.LiftField(), &dialog.WidthField(), &dialog.HeightField()};
        Type(*fields[c.field], c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // An accepted case ends here: the checks below expect an open dialog and an untouched
        // record.
        if (c.accepted) {
            EXPECT_TRUE(alerts.ids.empty());
            continue;
        }
        ASSERT_EQ(alerts.ids.size(), 1u);
        EXPECT_EQ(alerts.texts[0].rfind(c.label, 0), 0u) << alerts.texts[0];
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Str(spec.firstText), "1in") << "nothing is kept from a refused OK";
        // The lift started empty, so writing even a zero length to it would be noticed.
        EXPECT_TRUE(spec.thirdText.IsEmpty());
    }
}

}  // namespace

// ---- Automatic spaces ------------------------------------------------------------------------

namespace {

// Each situation shows its own text under its own caption; the radios start
// from the stored flags.
TEST(SpaceAskDialog, EachSituationShowsItsOwnTextAndStartsFromTheStoredFlags)
{
    dialogs_test::Qt();
    struct Case {
        int context;
        const char* caption;
        unsigned text;
        int key;
    };
    // Contexts 3 and 7 share text and key, as do 4 and 8, and 5 and 9. Contexts 2 and 3 share only
    // the caption. Key 910 is the one with a vertical space.
    const Case cases[] = {
        {2, "Space After a Space", 6010, 911},   {3, "Space After a Space", 6011, 913}, {7, "Space After a Space", 6011, 913},
        {4, "Space at Tab", 6012, 912},          {8, "Space at Tab", 6012, 912},        {5, "Space at a Line Break", 6013, 910},
        {9, "Space at a Line Break", 6013, 910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        AutoSpaceSetting setting;
        ASSERT_TRUE(AutoSpaceSettingOf(c.context, setting));
        EXPECT_EQ(setting.key, c.key);
        EXPECT_EQ(setting.vertical, c.key == 910);
        // The two flags are derived from the context so that all four combinations occur: 2
        // inserts and asks, 3 does neither insert nor stop asking, 7 only stops asking, 8 inserts
        // and stops asking.
        CSpaceAskDlg dialog(nullptr, c.context, c.context % 2 == 0, c.context > 5);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
        // All four texts are looked at, so a second one left visible would fail the case.
        for (unsigned text = 6010; text <= 6013; ++text) EXPECT_EQ(Shown(dialog, text), text == c.text) << text;
        EXPECT_EQ(dialog.Radio(CSpaceAskDlg::kInsert)->isChecked(), c.context % 2 == 0);
        EXPECT_EQ(dialog.Radio(CSpaceAskDlg::kDontAsk)->isChecked(), c.context > 5);
    }
    AutoSpaceSetting none;
    // 6 lies between contexts that have a setting and 10 lies past them; both return false.
    EXPECT_FALSE(AutoSpaceSettingOf(6, none));
    EXPECT_FALSE(AutoSpaceSettingOf(10, none));
}

// The flags stand after the space: second and third in a horizontal
// space's value, sixth and seventh in the vertical one's; a missing ask
// flag asks.
TEST(SpaceAskDialog, TheFlagsAreReadAndWrittenInTheirFields)
{
    struct Case {
        const char* stored;
        bool vertical;
        bool inserts, asks;
        const char* written;  // with insert on and ask off
    };
    // Writing replaces only the two flags. An empty value grows to ",1,0" with its type left
    // empty, and "29,,0,0,0" has five fields, so the flags are appended as the sixth and seventh.
    // In the last case the ask field is "x", which is no number and therefore asks.
    const Case cases[] = {
        {"", false, false, true, ",1,0"},
        {"3,1,0", false, true, false, "3,1,0"},
        {"17,0,1,2pt,65536,0,0,0", false, false, true, "17,1,0,2pt,65536,0,0,0"},
        {"29,,0,0,0", true, false, true, "29,,0,0,0,1,0"},
        {"28,3pt,0,0,1,1,0", true, true, false, "28,3pt,0,0,1,1,0"},
        {"28,3pt,0,0,1,0,x", true, false, true, "28,3pt,0,0,1,1,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(AutoSpaceInserts(c.stored, c.vertical), c.inserts);
        EXPECT_EQ(AutoSpaceAsks(c.stored, c.vertical), c.asks);
        // Insert is switched on and asking off in each case, whatever the stored flags were.
        EXPECT_EQ(WithAutoSpaceFlags(c.stored, c.vertical, true, false), c.written);
    }
}

}  // namespace
