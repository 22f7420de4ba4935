// Tools > User Commands through the program: the stored commands close up
// to the first places, OK writes them back in their order (Cancel writes
// nothing), and the Tools menu offers the commands that have something to
// start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "LumenwriteApp.h"
#include "MainFrame.h"
#include "UserCommandsDialog.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

using app_test::DocumentWindows;

template <typename T> T* Item(QWidget* dialog, unsigned id) { return dialog->findChild<T*>(QString::number(id)); }

class UserCommands : public DocumentWindows {
protected:
    void Store(int entry, int field, const std::string& text)
    {
        app_->Settings()->WriteString(1342, 1344 + 5 * entry + field, TextString(text.c_str()), RegistryStore::kHiveUser);
    }
    std::string Stored(int entry, int field)
    {
        TextString text;
        app_->Settings()->GetString(1342, 1344 + 5 * entry + field, text, RegistryStore::kHiveUserThenMachine);
        return text.c_str();
    }
    // Opens the dialog from its command; act runs on it, then OK or Cancel.
    void Run(const std::function<void(CUserCommandsDlg&)>& act, bool ok)
    {
        bool shown = false;
        SetViewModalHook([&](QDialog& dialog) {
            auto* commands = dynamic_cast<CUserCommandsDlg*>(&dialog);
            if (!commands) return 2;
            shown = true;
            act(*commands);
            if (!ok) return 2;
            commands->accept();
            return 1;
        });
        ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19CC));
        SetViewModalHook(nullptr);
        EXPECT_TRUE(shown);
    }
};

TEST_F(UserCommands, StoredCommandsCloseUpAndAreWrittenBackInOrder)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    Store(2, 0, "Look up");
    Store(2, 2, "https://example.org/?q=<sel>");
    Store(5, 0, "Count");
    Store(5, 1, "wc");
    Store(7, 0, "Shown nowhere");  // a menu text with nothing to start
    Run(
        [](CUserCommandsDlg& dialog) {
            EXPECT_EQ(dialog.InUse(), 3);
            EXPECT_EQ(Item<QListWidget>(&dialog, 6064)->item(0)->text().toStdString(), "Look up");
            Item<QLineEdit>(&dialog, 6038)->setText("Changed");
        },
        false);
    EXPECT_EQ(Stored(2, 0), "Look up") << "Cancel wrote";
    Run(
        [](CUserCommandsDlg& dialog) {
            // The last of three deleted: the second is shown.
            Item<QListWidget>(&dialog, 6064)->setCurrentRow(2);
            dialog.Delete();
            EXPECT_EQ(dialog.InUse(), 2);
            EXPECT_EQ(Item<QLineEdit>(&dialog, 6038)->text().toStdString(), "Count");
            // The second moved up; a new one added with the default text.
            dialog.Move(-1);
            EXPECT_EQ(Item<QListWidget>(&dialog, 6064)->item(0)->text().toStdString(), "Count");
            dialog.Add();
            EXPECT_EQ(Item<QLineEdit>(&dialog, 6038)->text().toStdString(), "New command");
            Item<QLineEdit>(&dialog, 6040)->setText("notes.txt");
        },
        true);
    const std::vector<std::string> captions = {Stored(0, 0), Stored(1, 0), Stored(2, 0), Stored(5, 0), Stored(7, 0)};
    EXPECT_EQ(captions, (std::vector<std::string>{"Count", "Look up", "New command", "", ""}));
    EXPECT_EQ(Stored(0, 1), "wc");
    EXPECT_EQ(Stored(1, 2), "https://example.org/?q=<sel>");
    EXPECT_EQ(Stored(2, 2), "notes.txt");
}

}  // namespace
