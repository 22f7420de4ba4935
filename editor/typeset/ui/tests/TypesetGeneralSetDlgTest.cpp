// The general typesetting settings: switches and folders written on OK
// only, the previewer's file given the folders, and the \U switch
// rewriting "ltxport.dat" only when it changes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "AppResources.h"
#include "TypesetGeneralSetDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"

namespace {

using typesettest::MapSettings;
using typesettest::ReadFile;
using typesettest::WriteFile;

// Three dialogs in turn share one settings map and one folder: the first is cancelled, the second
// is accepted with the \U box untouched, the third ticks it. Each block therefore starts from what
// the one before it left behind.
TEST(TypesetGeneralSetDlg, WritesOnOkAndRegeneratesOnlyOnAChange)
{
    App();
    typesettest::ScratchFolder scratch;
    const auto root = scratch.Path();
    // Only the line between the two markers is replaced by the last dialog; the first line and
    // "end" must survive it unchanged.
    const std::string dat = "% settings\r\n%ZKSBeginConfigureUmacro\r\n\\U#1 old\r\n%ZKSEndConfigureUmacro\r\nend\r\n";
    WriteFile(root / "ltxport.dat", dat);
    WriteFile(root / "previewer.ini", "[Folders]\nFontFolder=x\n");
    MapSettings settings;
    settings.values[{861, 866, 0}] = (root / "viewer").string();
    settings.values[{658, 665, 0}] = "1";
    settings.values[{658, 672, 0}] = "0";
    settings.values[{824, 855, 0}] = "1";
    settings.values[{658, 660, 0}] = "/fonts";
    typesettest::AlertRecorder alerts;
    {
        CTypesetGeneralSetDlg dialog(nullptr, GetAppResourceHandle(), settings, root.string());
        // Only the filter's file was there: the template is made from it.
        EXPECT_EQ(ReadFile(root / "ltxport.tpl"), dat);
        EXPECT_TRUE(dialog.Check(6107)->isEnabled());
        EXPECT_FALSE(dialog.Check(6107)->isChecked());
        EXPECT_TRUE(dialog.Check(6105)->isChecked());
        EXPECT_EQ(dialog.Edit(6038)->text().toStdString(), "/fonts");
        dialog.ChooseFolder(6069, "/figures");
        dialog.Edit(6040)->setText("/p2");
        dialog.reject();
        // count() is used because operator[] would insert an empty entry for the missing key,
        // changing the very map the next dialog reads.
        EXPECT_EQ(settings.values.count({658, 659, 0}), 0u);
    }
    {
        CTypesetGeneralSetDlg dialog(nullptr, GetAppResourceHandle(), settings, root.string());
        dialog.ChooseFolder(6069, "/figures");
        dialog.Check(6104)->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ(ReadFile(root / "ltxport.dat"), dat);
    // The extra parentheses keep the preprocessor from splitting the braced key at its commas into
    // separate macro arguments.
    EXPECT_EQ((settings.values[{658, 659, 0}]), "/figures");
    EXPECT_EQ((settings.values[{824, 856, 0}]), "1");
    EXPECT_EQ((settings.values[{807, 820, 0}]), "0");
    EXPECT_EQ((settings.values[{658, 667, 0}]), "");
    const std::string profile = ReadFile(root / "previewer.ini");
    // Four backslashes in the literal are two in the file, so the folder is written with a doubled
    // separator after it, in place of the old value x.
    EXPECT_NE(profile.find("FontFolder=/fonts\\\\"), std::string::npos) << profile;
    EXPECT_NE(profile.find("FigureFolder=/figures\\\\"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("PortableFolders"), std::string::npos) << profile;
    {
        CTypesetGeneralSetDlg dialog(nullptr, GetAppResourceHandle(), settings, root.string());
        dialog.Check(6107)->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ((settings.values[{751, 766, 0}]), "1");
    // Ticking the box turns the single line "\U#1 old" into an active line and a second one
    // commented out with %, both inside the markers.
    EXPECT_EQ(ReadFile(root / "ltxport.dat"),
              "% settings\r\n%ZKSBeginConfigureUmacro\r\n\\U#1    modeless \"\\U{#1}\"\r\n"
              "%\\U#1    modeless wyrmacro  \"\\protect\\rule{0.1in}{0.1in}\"\r\n%ZKSEndConfigureUmacro\r\nend\r\n");
    EXPECT_TRUE(alerts.ids.empty());
}

// The viewer's folder exists but holds no profile, so edit 6040 is off while 6038 stays usable.
TEST(TypesetGeneralSetDlg, AnUnwritableProfileDisablesItsPair)
{
    App();
    typesettest::ScratchFolder scratch;
    MapSettings settings;
    settings.values[{861, 866, 0}] = (scratch.Path() / "viewer").string();  // no previewer.ini there
    settings.values[{658, 672, 0}] = "1";
    CTypesetGeneralSetDlg dialog(nullptr, GetAppResourceHandle(), settings, scratch.Path().string());
    EXPECT_TRUE(dialog.Edit(6038)->isEnabled());
    EXPECT_FALSE(dialog.Edit(6040)->isEnabled());
    // Neither filter file: the \U switch cannot be offered.
    EXPECT_FALSE(dialog.Check(6107)->isEnabled());
}

}  // namespace
