// The recent warnings: shown oldest first, the ones seen dropped from the
// file on OK, the others kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <unistd.h>

#include "StyleBase.h"
#include "WarningsDialogs.h"

namespace {

// Runs the recent warnings dialog against a real file in a temporary folder. The fixture writes
// three warnings before each test and removes the folder afterwards; the tests press the dialog's
// buttons and then read the file back to see which warnings are left.
QApplication& WarningsApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

class WarningsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WarningsApp();
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/stylesmith-warnings-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/warnings.txt";
        // A blank line ends a warning, while a single line break does not: the first one spans two
        // lines.
        WriteFileAtomically(path, "First: a\r\nsecond line\r\n\r\nSecond\r\n\r\nThird\r\n\r\n");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Contents() const
    {
        std::string text;
        ReadWholeFile(path, text);
        return text;
    }
    std::string folder, path;
};

TEST_F(WarningsDialogsTest, NextShowsEachWarningAndOkDropsThoseSeen)
{
    RecentWarningsDlg dialog(path);
    EXPECT_EQ(dialog.text->text().toStdString(), "First: a\nsecond line");
    EXPECT_TRUE(dialog.nextButton->isEnabled());
    dialog.nextButton->click();
    EXPECT_EQ(dialog.text->text().toStdString(), "Second");
    dialog.nextButton->click();
    EXPECT_EQ(dialog.text->text().toStdString(), "Third");
    EXPECT_FALSE(dialog.nextButton->isEnabled());
    dialog.okButton->click();
    EXPECT_EQ(Contents(), "");
}

TEST_F(WarningsDialogsTest, OkAtOnceKeepsTheWarningsNotShownAndCancelKeepsAll)
{
    {
        RecentWarningsDlg dialog(path);
        // Leaving the block destroys the dialog before the file is compared, so a write on closing
        // would be noticed too.
        dialog.reject();
    }
    EXPECT_EQ(Contents(), "First: a\r\nsecond line\r\n\r\nSecond\r\n\r\nThird\r\n\r\n");
    {
        RecentWarningsDlg dialog(path);
        // Only the first warning has been on show at this point, so it is the only one dropped.
        dialog.okButton->click();
    }
    EXPECT_EQ(Contents(), "Second\r\n\r\nThird\r\n\r\n");
    RecentWarningsDlg again(path);
    EXPECT_EQ(again.text->text().toStdString(), "Second");

    WriteFileAtomically(path, "");
    RecentWarningsDlg empty(path);
    EXPECT_EQ(empty.text->text().toStdString(), "No recent warnings");
    EXPECT_FALSE(empty.nextButton->isEnabled());
}

}  // namespace
