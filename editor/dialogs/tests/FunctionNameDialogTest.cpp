/*
 * Drives the function name dialog with a small set of built-in functions and a list of the
 * author's own names, kept as text entries such as "argmax,limits". A test types a name, picks
 * options, and presses Add, Remove or OK, then reads the chosen kind and the changed list. The
 * list is separate from the dialog's result: Add and Remove change it at once, and cancelling does
 * not bring it back. The last test adds a callback that stores automatic substitutions and answers
 * with an alert number when it refuses one.
 */
#include "FunctionNameDialog.h"

#include "AppAlerts.h"
#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

using Alerts = dialogs_test::RecordedAlerts;

constexpr int kCos = 63195, kLim = 63210, kLimsup = 63212, kSin = 63220;

// Builds the setup for a new function over the given own names. Tests that edit a function or
// store substitutions fill in the other members themselves before they build the dialog.
CFunctionDlg::Setup Given(std::vector<std::string> own = {})
{
    CFunctionDlg::Setup setup;
    setup.builtins = {{kCos, "cos"}, {kLim, "lim"}, {kLimsup, "limsup"}, {kSin, "sin"}};
    setup.ownKinds = {{CFunctionDlg::kOwnOrdinary, "func"}, {CFunctionDlg::kOwnLimitLike, "limfunc"}};
    setup.ownNames = std::move(own);
    return setup;
}

void TypeName(CFunctionDlg& dialog, const char* name) { dialog.NameEdit()->setText(name); }

TEST(FunctionNameDialog, ANameIsOneToTwentyNineLettersAndDigits)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // 29 characters is the longest name taken, and 30 is one too many. The last case is an
    // accented letter in UTF-8, so only plain ASCII letters count.
    const Case cases[] = {{"", false},    {"sin", true},  {"f2", true},        {std::string(29, 'a'), true}, {std::string(30, 'a'), false},
                          {"a b", false}, {"f_1", false}, {"\xc3\xa9t", false}};
    for (const Case& c : cases) EXPECT_EQ(CFunctionDlg::IsValidName(c.name), c.valid) << c.name;
}

TEST(FunctionNameDialog, OpensOnTheFunctionItEdits)
{
    dialogs_test::Qt();
    // Option 0 stands for a function with limits and 1 for an ordinary one. So "sgn", stored with
    // placement 2, opens with option 1 and placement 0.
    struct Case {
        const char* name;
        int kind, placement;
        const char* shown;
        int option, placementShown;
    };
    const Case cases[] = {
        // A built-in function with limits is kept under "lim": its word is shown.
        {"lim", kLimsup, 2, "limsup", 0, 2},
        {"sin", kSin, 0, "sin", 1, 0},
        // The author's functions: the first blank of the stored name goes.
        {"arg max", CFunctionDlg::kOwnLimitLike, 1, "argmax", 0, 1},
        // An ordinary one takes the default placement.
        {"sgn", CFunctionDlg::kOwnOrdinary, 2, "sgn", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFunctionDlg::Setup setup = Given();
        setup.edit = true;
        setup.name = c.name;
        setup.kind = c.kind;
        setup.placement = c.placement;
        CFunctionDlg dialog(nullptr, setup);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Function Properties");
        EXPECT_EQ(dialog.NameEdit()->text().toStdString(), c.shown);
        EXPECT_EQ(dialog.Option(), c.option);
        EXPECT_EQ(dialog.Placement(), c.placementShown);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Name(), c.shown);
        // The kind must survive even where the shown word differs from the stored name: "lim" with
        // kLimsup is shown as "limsup" and still sends kLimsup.
        EXPECT_EQ(dialog.Kind(), c.kind) << "OK without a change sends the same function";
    }
}

TEST(FunctionNameDialog, TheWordOfABuiltInSendsItsKindAndIsNotListed)
{
    dialogs_test::Qt();
    CFunctionDlg dialog(nullptr, Given());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Function Name");
    TypeName(dialog, "cos");
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled()) << "a built-in name cannot be removed";
    // Typing a known name also selects it in the list; "cos" is the first built-in given, hence
    // row 0.
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Kind(), kCos);
    EXPECT_TRUE(dialog.OwnNames().empty());
    EXPECT_FALSE(dialog.OwnNamesChanged());
}

TEST(FunctionNameDialog, ANewNameIsRememberedWithItsOption)
{
    dialogs_test::Qt();
    struct Case {
        bool limits;
        int kind;
        const char* entry;
    };
    const Case cases[] = {{true, CFunctionDlg::kOwnLimitLike, "argmax,limits"}, {false, CFunctionDlg::kOwnOrdinary, "argmax,nolimits"}};
    for (const Case& c : cases) {
        CFunctionDlg dialog(nullptr, Given());
        TypeName(dialog, "argmax");
        EXPECT_TRUE(dialog.AddButton()->isEnabled());
        // The placement is clicked before the option, while the placement group may still be used.
        // Choosing the ordinary option afterwards disables the group.
        dialog.Radio(CFunctionDlg::kFirstPlacement + 2)->click();
        dialog.Radio(c.limits ? CFunctionDlg::kLimitLike : CFunctionDlg::kOrdinary)->click();
        // Only a function with limits places them.
        EXPECT_EQ(dialog.findChild<QWidget*>("6100")->isEnabled(), c.limits);
        // Add is not pressed here: OK by itself puts a new name into the list.
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Kind(), c.kind);
        // The clicked placement is given back for the ordinary function too, although its group is
        // disabled by then.
        EXPECT_EQ(dialog.Placement(), 2);
        EXPECT_EQ(dialog.OwnNames(), std::vector<std::string>{c.entry});
        // Opened again with that list, the name is known with its option.
        CFunctionDlg again(nullptr, Given(dialog.OwnNames()));
        // Typing a listed name sets the option from its entry: "argmax,limits" gives option 0 and
        // "argmax,nolimits" gives 1, without a click on either radio button.
        TypeName(again, "argmax");
        EXPECT_EQ(again.IsLimitLike("argmax"), c.limits);
        EXPECT_EQ(again.Option(), c.limits ? 0 : 1);
        EXPECT_TRUE(again.RemoveButton()->isEnabled());
    }
}

TEST(FunctionNameDialog, AddAndRemoveActAtOnceAndCancelKeepsThem)
{
    dialogs_test::Qt();
    CFunctionDlg dialog(nullptr, Given({"alpha,limits", "beta,nolimits", "gamma"}));
    // Kept before the list changes, since the button's text is compared with it afterwards.
    const QString cancel = dialog.CancelButton()->text();
    TypeName(dialog, "beta");
    dialog.OnRemove();
    EXPECT_EQ(dialog.OwnNames(), (std::vector<std::string>{"alpha,limits", "gamma"}));
    // Removing clears the name as well, which leaves nothing to remove and turns the button off.
    EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    TypeName(dialog, "delta");
    dialog.Radio(CFunctionDlg::kLimitLike)->click();
    dialog.OnAdd();
    // A new name goes to the end of the list with its option written out, and the entry "gamma"
    // stays as it was, without one.
    EXPECT_EQ(dialog.OwnNames(), (std::vector<std::string>{"alpha,limits", "gamma", "delta,limits"}));
    // "delta" is still in the name field but is now listed, so it cannot be added twice.
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_EQ(dialog.List()->currentItem()->text().toStdString(), "delta");
    EXPECT_NE(dialog.CancelButton()->text(), cancel) << "Cancel now says the list stays changed";
    dialog.reject();
    EXPECT_TRUE(dialog.OwnNamesChanged());
    // A name without an option text counts as taking limits.
    EXPECT_TRUE(dialog.IsLimitLike("gamma"));
}

TEST(FunctionNameDialog, AnInvalidNameKeepsOkAddAndRemoveOff)
{
    dialogs_test::Qt();
    CFunctionDlg dialog(nullptr, Given({"alpha"}));
    for (const char* name : {"", "a b", "x-y"}) {
        TypeName(dialog, name);
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << name;
        EXPECT_FALSE(dialog.AddButton()->isEnabled()) << name;
        EXPECT_FALSE(dialog.RemoveButton()->isEnabled()) << name;
        // Called directly, since a disabled button cannot be clicked: accept() has to refuse the
        // name by itself.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << name;
    }
}

TEST(FunctionNameDialog, AnAutomaticSubstitutionIsAddedOnceForANewName)
{
    dialogs_test::Qt();
    std::vector<std::string> added;
    CFunctionDlg::Setup setup = Given();
    // Stands for the document's list of substitutions: returns 0 when the text is stored and the
    // alert number 5117 when the name is taken. The "=" belongs to the compared prefix, so "arg"
    // would not be mistaken for "argmax". The list is captured by reference, so both dialogs below
    // share it.
    setup.addSubstitution = [&added](const std::string& name, const std::string& text) -> unsigned {
        for (const std::string& known : added)
            if (known.rfind(name + "=", 0) == 0) return 5117;
        added.push_back(name + "=" + text);
        return 0;
    };
    Alerts alerts;
    CFunctionDlg dialog(nullptr, setup);
    TypeName(dialog, "argmax");
    dialog.SubstitutionBox()->setChecked(true);
    dialog.OnAdd();
    // No option was clicked, and the text uses \limfunc, so a new name starts out as one with
    // limits.
    EXPECT_EQ(added, std::vector<std::string>{"argmax=$\\limfunc{argmax}$"});
    EXPECT_TRUE(alerts.ids.empty());
    // The same name once more (a fresh dialog over an unchanged list): 5117.
    CFunctionDlg second(nullptr, setup);
    TypeName(second, "argmax");
    second.Radio(CFunctionDlg::kOrdinary)->click();
    second.SubstitutionBox()->setChecked(true);
    second.accept();
    ASSERT_EQ(second.result(), QDialog::Accepted);
    // The refused substitution is reported, but OK still closes the dialog with the function. The
    // setup's own list never got "argmax", so the name counted as new again.
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5117});
    EXPECT_EQ(added.size(), 1u);
}

}  // namespace
