// The class option picker: groups from the description file, choosing in
// the options list edits the text; no description gives the message.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include "AppResources.h"
#include "ClassOptionPickerDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"

namespace {

TEST(ClassOptionPickerDlg, ChoosingAnOptionEditsTheText)
{
    App();
    typesettest::ScratchFolder scratch;
    const auto file = scratch.Path() / "classes.opt";
    typesettest::WriteFile(file, "[article]\n0=Paper\n0=A4,a4paper\n0=Letter,letterpaper\n1=Layout,m\n1=Two,twocolumn\n");
    CClassOptionPickerDlg dialog(nullptr, GetAppResourceHandle(), "article", 1, "12pt,a4paper", file.string());
    EXPECT_TRUE(dialog.Message().empty());
    ASSERT_EQ(dialog.Groups()->count(), 2);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Options of the class article");
    ASSERT_EQ(dialog.Options()->count(), 2);
    EXPECT_TRUE(dialog.Options()->item(0)->isSelected());
    dialog.Options()->item(1)->setSelected(true);
    EXPECT_FALSE(dialog.Options()->item(0)->isSelected());
    EXPECT_EQ(dialog.Text()->text().toStdString(), "12pt,letterpaper");
    dialog.Groups()->setCurrentRow(1);
    dialog.Options()->item(0)->setSelected(true);
    EXPECT_EQ(dialog.Text()->text().toStdString(), "12pt,letterpaper,twocolumn");
    dialog.accept();
    EXPECT_EQ(dialog.OptionText(), "12pt,letterpaper,twocolumn");
}

TEST(ClassOptionPickerDlg, WithoutADescriptionOnlyTheTextCanBeEdited)
{
    App();
    CClassOptionPickerDlg dialog(nullptr, GetAppResourceHandle(), "mypkg", 2, "opt", "/nonexistent/packages.opt");
    EXPECT_EQ(dialog.Message(), "No options are described for mypkg.");
    EXPECT_FALSE(dialog.Groups()->isEnabled());
    EXPECT_FALSE(dialog.Options()->isEnabled());
    EXPECT_EQ(dialog.Text()->text().toStdString(), "opt");
    CClassOptionPickerDlg closed(nullptr, GetAppResourceHandle(), "x", 0, "", "");
    EXPECT_EQ(closed.DoModal(), 2);
}

}  // namespace
