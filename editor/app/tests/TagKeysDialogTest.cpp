// Function keys of tags as a person sets them in Format > Tag Function
// Keys, over the document's own tags: the key pressed is named with its
// modifiers, the program's reserved keys are refused, a key may belong to
// a tag once in each set and moves between tags only in the set chosen,
// Remove All removes every key listed, and a read-only screen-tag file is
// written when the author agrees and made read-only again when asked.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "ChoiceDialogs.h"
#include "DialogsTestSupport.h"
#include "DocumentWindowFixture.h"
#include "TagKeysDialog.h"
#include "TagPropertyStore.h"
#include "ViewDialogs.h"

namespace {


class TagKeysDialogTest : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    TagPropertyStore* Open()
    {
        LumenwriteView* view = StartShown(WriteDocument("keys.tex", "Some text.\n\n"));
        return view ? view->GetDocument().Tags() : nullptr;
    }
    static std::vector<std::string> Keys(const CTagKeysDlg& dialog)
    {
        std::vector<std::string> keys;
        for (int i = 0; i < dialog.Keys()->count(); ++i) keys.push_back(dialog.Keys()->item(i)->text().toStdString());
        return keys;
    }
    static std::string Owner(CTagKeysDlg& dialog, unsigned id)
    {
        auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(&dialog, id));
        return label ? label->text().toStdString() : "(no label)";
    }
    static void Click(CTagKeysDlg& dialog, unsigned id)
    {
        auto* button = qobject_cast<QPushButton*>(afx::GetDlgItem(&dialog, id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
};

TEST_F(TagKeysDialogTest, TheKeyPressedIsNamedAndReservedKeysAreRefused)
{
    TagPropertyStore* tags = Open();
    ASSERT_NE(tags, nullptr);
    CTagKeysDlg dialog(nullptr, *tags);
    ASSERT_GT(dialog.Tags()->count(), 1);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* shown;  // empty: refused
        std::vector<unsigned> alerts;
    } cases[] = {
        {Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+F3", {}},
        {Qt::Key_F12, Qt::AltModifier | Qt::ControlModifier, "Ctrl+Alt+F12", {}},
        {Qt::Key_F7, Qt::NoModifier, "F7", {}},
        {Qt::Key_F1, Qt::NoModifier, "", {5232}},
        {Qt::Key_F1, Qt::ShiftModifier, "", {5232}},
        {Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, "", {5232}},
        {Qt::Key_F4, Qt::ControlModifier, "", {5232}},
        {Qt::Key_F6, Qt::AltModifier, "", {5232}},
        {Qt::Key_F5, Qt::ControlModifier, "", {5232}},
        {Qt::Key_F4, Qt::AltModifier, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        dialog.Capture()->clear();
        dialogs_test::RecordedAlerts alerts;
        QTest::keyClick(dialog.Capture(), c.key, c.modifiers);
        EXPECT_EQ(dialog.Capture()->text().toStdString(), c.shown);
        EXPECT_EQ(alerts.ids, c.alerts);
        // The assignment buttons only with a key to assign.
        EXPECT_EQ(afx::GetDlgItem(&dialog, 6070)->isEnabled(), *c.shown != '\0');
    }
    // Characters are not keys: the field stays as it was; Delete empties it.
    dialog.Capture()->clear();
    QTest::keyClick(dialog.Capture(), Qt::Key_F8);
    QTest::keyClicks(dialog.Capture(), "ab");
    EXPECT_EQ(dialog.Capture()->text().toStdString(), "F8");
    QTest::keyClick(dialog.Capture(), Qt::Key_Delete);
    EXPECT_TRUE(dialog.Capture()->text().isEmpty());
}

TEST_F(TagKeysDialogTest, KeysAreAssignedOncePerSetAndMoveOnlyInTheSetChosen)
{
    TagPropertyStore* tags = Open();
    ASSERT_NE(tags, nullptr);
    const std::string file = tags->FileName().DisplayText().c_str();
    ASSERT_FALSE(file.empty());
    dialogs_test::RecordedAlerts alerts;
    CTagKeysDlg dialog(nullptr, *tags);
    ASSERT_GT(dialog.Tags()->count(), 1);
    const std::string first = dialog.Tags()->item(0)->text().toStdString();
    const std::string second = dialog.Tags()->item(1)->text().toStdString();

    // Shift+F7 to the first tag in both sets: listed once per set.
    dialog.Tags()->setCurrentRow(0);
    QTest::keyClick(dialog.Capture(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(Owner(dialog, 6018), "(no tag)");
    EXPECT_EQ(Owner(dialog, 6017), "(no tag)");
    Click(dialog, 6070);
    QTest::keyClick(dialog.Capture(), Qt::Key_F7, Qt::ShiftModifier);
    Click(dialog, 6071);
    QTest::keyClick(dialog.Capture(), Qt::Key_F7, Qt::ShiftModifier);
    Click(dialog, 6071);
    EXPECT_EQ(Keys(dialog), (std::vector<std::string>{"Shift+F7 (style)", "Shift+F7 (program)"}));
    EXPECT_NE(app_test::ReadFile(file).find(first), std::string::npos);

    // The second tag: the key's owners are named; taking it in the
    // program's set leaves the style's set with the first tag.
    dialog.Tags()->setCurrentRow(1);
    EXPECT_TRUE(Keys(dialog).empty());
    QTest::keyClick(dialog.Capture(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(Owner(dialog, 6018), first);
    EXPECT_EQ(Owner(dialog, 6017), first);
    Click(dialog, 6071);
    EXPECT_EQ(Keys(dialog), (std::vector<std::string>{"Shift+F7 (program)"}));
    dialog.Tags()->setCurrentRow(0);
    EXPECT_EQ(Keys(dialog), (std::vector<std::string>{"Shift+F7 (style)"}));

    // Remove All takes each key by its own entry: Ctrl+F9 of the program
    // and Shift+F7 of the style.
    QTest::keyClick(dialog.Capture(), Qt::Key_F9, Qt::ControlModifier);
    Click(dialog, 6071);
    dialog.Keys()->setCurrentRow(0);
    Click(dialog, 6069);
    EXPECT_TRUE(Keys(dialog).empty());
    dialog.Tags()->setCurrentRow(1);
    dialog.Tags()->setCurrentRow(0);
    EXPECT_TRUE(Keys(dialog).empty());
    TextString name;
    int kind = 0;
    EXPECT_FALSE(tags->TagForKey(0x406, name, kind, 1)) << "Shift+F7 left the style's set";
    EXPECT_TRUE(tags->TagForKey(0x406, name, kind, 2)) << "the second tag keeps it in the program's set";
    EXPECT_EQ(std::string(name.c_str()), second);
    EXPECT_TRUE(alerts.ids.empty());
}

// A read-only screen-tag file: the author is asked; No changes nothing,
// Yes with "keep it read-only" writes the key and leaves the file
// read-only, Yes with "make it writable" leaves it writable.
TEST_F(TagKeysDialogTest, AReadOnlyTagFileIsWrittenOnlyWhenTheAuthorAgrees)
{
    TagPropertyStore* tags = Open();
    ASSERT_NE(tags, nullptr);
    const std::string file = tags->FileName().DisplayText().c_str();
    struct Case {
        const char* name;
        int answer;  // to the question
        int choice;  // in the choice dialog
        bool assigned, readOnlyAfter;
    } cases[] = {
        {"no", AlertAnswer::kNo, 0, false, true},
        {"yes, keep it read-only", AlertAnswer::kYes, 0, true, true},
        {"yes, make it writable", AlertAnswer::kYes, 1, true, false},
    };
    int key = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        dialogs_test::RecordedAlerts alerts;
        alerts.answer = c.answer;
        SetViewModalHook([&](QDialog& dialog) {
            auto* choice = dynamic_cast<CChoiceDlg*>(&dialog);
            EXPECT_NE(choice, nullptr);
            if (!choice) return 0;
            choice->Radio(c.choice)->setChecked(true);
            dialog.accept();
            return dialog.result();
        });
        CTagKeysDlg dialog(nullptr, *tags);
        dialog.Tags()->setCurrentRow(0);
        ++key;
        QTest::keyClick(dialog.Capture(), Qt::Key(Qt::Key_F1 + key - 1), Qt::ShiftModifier);
        Click(dialog, 6070);
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5078});
        TextString name;
        int kind = 0;
        EXPECT_EQ(tags->TagForKey(0x400 + key - 1, name, kind, 1), c.assigned);
        char code[8];
        std::snprintf(code, sizeof code, "0x%04x", 0x400 + key - 1);
        EXPECT_EQ(app_test::ReadFile(file).find(code) != std::string::npos, c.assigned);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ((info.st_mode & 0200) == 0, c.readOnlyAfter);
    }
}

TEST_F(TagKeysDialogTest, TheFormatMenuOpensTheDialog)
{
    ASSERT_NE(Open(), nullptr);
    std::string title;
    SetViewModalHook([&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        return 0;
    });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kTagKeys));
    EXPECT_EQ(title, "Tag Function Keys");
}

}  // namespace
