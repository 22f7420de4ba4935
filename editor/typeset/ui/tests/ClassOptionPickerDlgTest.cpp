// The class option picker: groups from the description file, choosing in
// the options list edits the text; no description gives the message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "AppResources.h"
#include "ClassOptionPickerDlg.h"
#include "TextEntryDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"

namespace {

// Follows one option text through two groups: a choice replaces the group's earlier option where
// it stood, or is appended when the group had none.
TEST(ClassOptionPickerDlg, ChoosingAnOptionEditsTheText)
{
    App();
    typesettest::ScratchFolder scratch;
    const auto file = scratch.Path() / "classes.opt";
    // Lines with the same number form a group. The first names it and the others give a shown name
    // and the option text, so Paper has two options and is not one itself.
    typesettest::WriteFile(file, "[article]\n0=Paper\n0=A4,a4paper\n0=Letter,letterpaper\n1=Layout,m\n1=Two,twocolumn\n");
    CClassOptionPickerDlg dialog(nullptr, GetAppResourceHandle(), "article", 1, "12pt,a4paper", file.string());
    EXPECT_TRUE(dialog.Message().empty());
    ASSERT_EQ(dialog.Groups()->count(), 2);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Options of the class article");
    ASSERT_EQ(dialog.Options()->count(), 2);
    // The a4paper already in the text marks its row when the dialog opens.
    EXPECT_TRUE(dialog.Options()->item(0)->isSelected());
    dialog.Options()->item(1)->setSelected(true);
    EXPECT_FALSE(dialog.Options()->item(0)->isSelected());
    // The new size takes the old one's place, and 12pt, which no group describes, stays untouched.
    EXPECT_EQ(dialog.Text()->text().toStdString(), "12pt,letterpaper");
    dialog.Groups()->setCurrentRow(1);
    dialog.Options()->item(0)->setSelected(true);
    // No layout option was in the text yet, so twocolumn goes to the end.
    EXPECT_EQ(dialog.Text()->text().toStdString(), "12pt,letterpaper,twocolumn");
    dialog.accept();
    EXPECT_EQ(dialog.OptionText(), "12pt,letterpaper,twocolumn");
}

// With no description file the lists are disabled, but the text handed in is still shown.
TEST(ClassOptionPickerDlg, WithoutADescriptionOnlyTheTextCanBeEdited)
{
    App();
    CClassOptionPickerDlg dialog(nullptr, GetAppResourceHandle(), "mypkg", 2, "opt", "/nonexistent/packages.opt");
    EXPECT_EQ(dialog.Message(), "No options are described for mypkg.");
    EXPECT_FALSE(dialog.Groups()->isEnabled());
    EXPECT_FALSE(dialog.Options()->isEnabled());
    EXPECT_EQ(dialog.Text()->text().toStdString(), "opt");
    CClassOptionPickerDlg closed(nullptr, GetAppResourceHandle(), "x", 0, "", "");
    // Nothing is queued to answer this dialog, so DoModal has to return 2 by itself; a modal loop
    // here would hang the test.
    EXPECT_EQ(closed.DoModal(), 2);
}

// The text dialog, once it is the modal window, answered by the test.
void AnswerTextEntry(std::function<void(CTextEntryDlg&)> answer)
{
    // Must be called before the click that opens the dialog, because that click does not return
    // until the dialog closes. If the dialog is not yet the active modal window, the function
    // queues itself again for another 10 ms.
    QTimer::singleShot(10, [answer] {
        if (auto* entry = dynamic_cast<CTextEntryDlg*>(QApplication::activeModalWidget())) answer(*entry);
        else AnswerTextEntry(answer);
    });
}

// Edit (6068) hands the whole option text to the text dialog; its OK puts
// the typed text in its place, Cancel leaves it.
TEST(ClassOptionPickerDlg, EditTakesTheWholeTextInItsDialog)
{
    App();
    CClassOptionPickerDlg dialog(nullptr, GetAppResourceHandle(), "mypkg", 2, "draft,final", "/nonexistent/packages.opt");
    // The template controls carry their number as object name, which is how the button is found.
    auto* edit = qobject_cast<QPushButton*>(dialog.findChild<QWidget*>(QStringLiteral("6068")));
    ASSERT_NE(edit, nullptr);
    dialog.show();
    std::string offered;
    // Capturing by reference works because the click returns only after the answer has run.
    AnswerTextEntry([&offered](CTextEntryDlg& entry) {
        offered = entry.Edit()->text().toStdString();
        entry.Edit()->setText("colour=blue, scale=2");
        entry.accept();
    });
    edit->click();
    EXPECT_EQ(offered, "draft,final");
    // The typed text is taken as it is, including the space after the comma and options no list
    // knows.
    EXPECT_EQ(dialog.Text()->text().toStdString(), "colour=blue, scale=2");
    AnswerTextEntry([](CTextEntryDlg& entry) {
        entry.Edit()->setText("lost");
        entry.reject();
    });
    edit->click();
    EXPECT_EQ(dialog.Text()->text().toStdString(), "colour=blue, scale=2");
    dialog.accept();
    // The cancelled round left no trace, so OK gives back the text from the first.
    EXPECT_EQ(dialog.OptionText(), "colour=blue, scale=2");
}

TEST(TextEntryDlg, ShowsTheTextHandedInAndGivesBackWhatWasTyped)
{
    App();
    // The cases cover an empty text, an unchanged one, an edited one, and an edit that is
    // cancelled and so returns the original.
    const struct {
        const char* in;
        const char* typed;  // null: left as shown
        bool ok;
        const char* out;
    } cases[] = {
        {"", nullptr, true, ""},
        {"a4paper", nullptr, true, "a4paper"},
        {"a4paper", "a5paper,landscape", true, "a5paper,landscape"},
        {"a4paper", "changed", false, "a4paper"},
    };
    // Each case has its own dialog, so no text or result carries over from the one before.
    for (const auto& c : cases) {
        CTextEntryDlg entry(nullptr, GetAppResourceHandle());
        EXPECT_EQ(entry.windowTitle().toStdString(), "Edit Text");
        entry.SetText(c.in);
        EXPECT_EQ(entry.Edit()->text().toStdString(), c.in);
        if (c.typed) entry.Edit()->setText(c.typed);
        if (c.ok) entry.accept();
        else entry.reject();
        EXPECT_EQ(entry.Text(), c.out) << c.in << " -> " << (c.typed ? c.typed : "(as shown)");
    }
}

}  // namespace
