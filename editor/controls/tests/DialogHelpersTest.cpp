/*
 * Checks the small helpers that dialogs share: switching groups of controls, testing text for
 * permitted characters, finding names in lists, converting numbers and radio choices, and placing
 * windows. The tests don't depend on each other. Those that create widgets first call
 * controls_test::Qt(), because Qt needs its application object before a widget exists.
 */
#include "DialogHelpers.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>

namespace {

TEST(DialogHelpers, ControlListsShowHideAndEnable)
{
    controls_test::Qt();
    QDialog dialog;
    // The object name is the decimal id, which is how the helpers find a control.
    for (unsigned id : {6010u, 6011u}) (new QLabel("x", &dialog))->setObjectName(QString::number(id));
    dialog.show();
    // The 0 ends the list, so it must stay last.
    const unsigned ids[] = {6010, 6011, 6999 /* missing: skipped */, 0};
    HideDlgItems(&dialog, ids);
    EXPECT_FALSE(afx::GetDlgItem(&dialog, 6010)->isVisible());
    EXPECT_FALSE(afx::GetDlgItem(&dialog, 6011)->isVisible());
    ShowDlgItems(&dialog, ids);
    EXPECT_TRUE(afx::GetDlgItem(&dialog, 6011)->isVisible());
    EnableDlgItems(&dialog, ids, false);
    EXPECT_FALSE(afx::GetDlgItem(&dialog, 6010)->isEnabled());
}

TEST(DialogHelpers, CharacterRules)
{
    struct Case {
        const char* text;
        bool name, link;
    };
    // The two rules overlap without either containing the other. Both reject an empty text, #, %,
    // braces, tabs and bytes beyond ASCII. Names also reject $, ~ and the backslash, which links
    // accept, while links reject the double quote and >, which names accept.
    const Case cases[] = {
        {"plain name", true, true},  {"", false, false},   {"a#b", false, false},       {"cost$", false, true},
        {"50%", false, false},       {"a~b", false, true}, {"a\\b", false, true},       {"{x}", false, false},
        {"say \"hi\"", true, false}, {"a>b", true, false}, {"tab\there", false, false}, {"\xC3\xA9t\xC3\xA9", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainName(c.text), c.name) << c.text;
        EXPECT_EQ(IsPlainLinkText(c.text, false), c.link) << c.text;
    }
    EXPECT_TRUE(IsPlainLinkText("", true));

    EXPECT_FALSE(IsValidText("", "", false, 0));
    EXPECT_TRUE(IsValidText("anything\x01", "", false, 0)) << "no rules: only emptiness counts";
    EXPECT_FALSE(IsValidText("a{b", "{}", false, 0));
    EXPECT_TRUE(IsValidText("line\r", "", false, 1)) << "set 1 lets a carriage return through";
    EXPECT_FALSE(IsValidText("line\n", "", false, 1));
    // Set 2 lets tab, line feed and carriage return through, but not other control characters such
    // as the bell below.
    EXPECT_TRUE(IsValidText("a\tb\nc\r", "", false, 2));
    EXPECT_FALSE(IsValidText("a\x07", "", false, 2));
    // A double-byte lead byte carries its trail byte past the rules.
    EXPECT_TRUE(IsValidText("\x81{", "{", true, 0, 932));
    // In code page 932 the byte 0x81 starts a two-byte character, so the brace after it is its
    // second half. In 1252 every byte stands alone and the brace is found.
    EXPECT_FALSE(IsValidText("\x81{", "{", true, 0, 1252));
}

TEST(DialogHelpers, ComboSearchPrefersTheExactCase)
{
    controls_test::Qt();
    QComboBox combo;
    combo.addItems({"alpha", "Beta", "beta", "gamma"});
    EXPECT_EQ(FindComboStringCase(combo, "beta"), 2);
    EXPECT_EQ(FindComboStringCase(combo, "BETA"), 1) << "without its case, the first match";
    EXPECT_EQ(FindComboStringCase(combo, "delta"), -1);
    // The search begins after index 1, so the exact "Beta" there is passed over and the match that
    // ignores case, at 2, is returned.
    EXPECT_EQ(FindComboStringCase(combo, "Beta", 1), 2) << "searching on after an index";
}

TEST(DialogHelpers, ListSearchAndNewNames)
{
    controls_test::Qt();
    QListWidget list;
    list.addItems({"alpha", "Beta", "beta"});
    EXPECT_EQ(FindListStringCase(list, "beta"), 2);
    EXPECT_EQ(FindListStringCase(list, "BETA"), 1);
    EXPECT_EQ(FindListStringCase(list, "delta"), -1);

    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"eq1", "Eq2"});
    controls_test::AlertRecorder alerts;
    struct Case {
        const char* candidate;
        const char* typed;
        bool fresh;
    };
    // A candidate that isn't empty is the one tested; with an empty one the combo's own text is
    // used. A name already in the list is refused with alert 5170.
    for (const Case& c : {Case{"eq2", "", true} /* another case is another name */, Case{"eq1", "", false}, Case{"", "Eq2", false},
                          Case{"", "eq3", true}}) {
        // The recorder keeps adding to its list, so each row has to start with an empty one.
        alerts.ids.clear();
        combo.setCurrentText(c.typed);
        EXPECT_EQ(CheckComboTextIsNew(combo, c.candidate), c.fresh) << c.candidate << c.typed;
        EXPECT_EQ(alerts.ids, c.fresh ? std::vector<unsigned>{} : std::vector<unsigned>{5170});
    }
}

TEST(DialogHelpers, ExchangedNumbersAndRadioTables)
{
    controls_test::Qt();
    QComboBox combo;
    combo.setEditable(true);
    struct Case {
        const char* text;
        bool read;
        int value;
    };
    // The text must be exactly how the number would be written: leading zeros, a plus sign, blanks
    // and trailing letters are refused, and so is a number too large for an int.
    for (const Case& c : {Case{"7", true, 7}, Case{"-7", true, -7}, Case{"007", false, 0}, Case{"+7", false, 0}, Case{" 7", false, 0},
                          Case{"7a", false, 0}, Case{"", false, 0}, Case{"99999999999", false, 0}}) {
        combo.setCurrentText(c.text);
        int value = 0;
        EXPECT_EQ(ComboInteger(combo, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    const int table[] = {10, 20, 40};
    EXPECT_EQ(RadioIndexOfValue(40, table, 3), 2);
    EXPECT_EQ(RadioIndexOfValue(30, table, 3), 0) << "a value missing from the table loads radio 0";
    int value = 0;
    EXPECT_TRUE(ValueOfRadioIndex(1, table, 3, value));
    EXPECT_EQ(value, 20);
    EXPECT_FALSE(ValueOfRadioIndex(-1, table, 3, value)) << "no radio checked";
    // The call fails but still writes the table's first value over the 20 from before, so callers
    // must look at the result and not at value.
    EXPECT_EQ(value, 10);
}

TEST(DialogHelpers, WindowsAreKeptOnTheScreen)
{
    const QSize screen(1024, 768);
    struct Case {
        QPoint offset, frame, expected;
    };
    // The position is offset plus frame, held between 0 and the screen size less the window size,
    // here 824 and 668. So 900 + 100 = 1000 becomes 824, and -80 + 50 = -30 becomes 0.
    for (const Case& c : {Case{{10, 20}, {100, 50}, {110, 70}}, Case{{-200, 0}, {100, 50}, {0, 50}}, Case{{900, 0}, {100, 0}, {824, 0}},
                          Case{{0, 700}, {0, 0}, {0, 668}}, Case{{0, -80}, {0, 50}, {0, 0}}})
        EXPECT_EQ(PositionOnScreen(QSize(200, 100), c.offset, c.frame, screen), c.expected) << c.offset.x();
}

TEST(DialogHelpers, PlacingAWindowOverItsOwner)
{
    const QRect desktop(0, 0, 1000, 800);
    struct Case {
        QRect window, owner;
        QPoint topLeft;
    };
    // The first window is centred: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 =
    // 200 down. The second keeps the owner's left edge and moves down by 400 / 8 = 50, to 150.
    const Case cases[] = {
        // Smaller than the owner: centred.
        {QRect(0, 0, 200, 100), QRect(100, 100, 400, 300), QPoint(200, 200)},
        // As large as the owner: stepped down by an eighth of the room below.
        {QRect(0, 0, 400, 300), QRect(100, 100, 400, 300), QPoint(100, 100 + (800 - 100 - 300) / 8)},
    };
    for (const Case& c : cases) {
        // A copy, because the function moves the rectangle it is given and the original size is
        // compared afterwards.
        QRect r = c.window;
        PlaceRectOverWindow(r, c.owner, desktop);
        EXPECT_EQ(r.topLeft(), c.topLeft);
        EXPECT_EQ(r.size(), c.window.size());
    }
}

}  // namespace
