// The open dialog (styles chosen by type and description, Browse, the last
// choice kept in the settings) and the save-as dialog (its checks of the
// folder and the description, the shell document's name).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "PropertySheet.h"
#include "StyleFile.h"
#include "StyleFileDialogs.h"
#include "StyleSettings.h"
#include "UiTestSupport.h"

namespace {

using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

// A style of the test data with its type and description replaced.
std::string StyleOf(const std::string& type, const std::string& description)
{
    std::string text = Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/report.sty");
    // Only the first occurrence is replaced, and a text that is not found leaves the style as it
    // was. report.sty must therefore keep its type and description spelled exactly as in the two
    // calls below, or the styles made from it would all share one type and one description.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replace("\\DocumentType{Report}", "\\DocumentType{" + type + "}");
    replace("\\StyleDescription{A report with chapters and lists}", "\\StyleDescription{" + description + "}");
    return text;
}

// The entry texts in row order, so a test can compare a whole list in one expectation.
std::vector<std::string> Texts(const QListWidget& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// Gives each test a temporary folder of its own with four styles, a folder without styles, a
// shells folder and a settings file that names Report and Thesis as the last choice. Warnings and
// status texts go into vectors here, where a test can count them.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // mkdtemp writes the name it makes into this buffer, so it has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/stylesmith-dialogs-XXXXXX";
        folder = mkdtemp(pattern);
        macros = folder + "/Styles";
        for (const std::string& sub : {macros, folder + "/empty", folder + "/shells"}) ::mkdir(sub.c_str(), 0755);
        // The four styles are chosen to collide. The memo's type differs from Report by its case
        // alone, which makes three types (Report, report, Book) and keeps Memo out of Report's
        // list. Thesis is a description under both Report and Book, so a file is found by type and
        // description together: thesis.sty or book.sty.
        WriteFileAtomically(macros + "/report.sty", StyleOf("Report", "A report"));
        WriteFileAtomically(macros + "/thesis.sty", StyleOf("Report", "Thesis"));
        WriteFileAtomically(macros + "/memo.sty", StyleOf("report", "Memo"));
        WriteFileAtomically(macros + "/book.sty", StyleOf("Book", "Thesis"));
        // Written before the settings are opened just below, which name the file without its .ini
        // ending.
        WriteFileAtomically(folder + "/stylesmith.ini", "[LastStyle]\nType=Report\nStyle=Thesis\n");
        OpenSettingsFile(folder + "/stylesmith");
        SetMacrosFolder(macros);
        SetShellsFolder(folder + "/shells");
        SetWarningsEnabled(true);
        // Both sinks keep a pointer to this fixture, so TearDown has to take them out before the
        // fixture is gone.
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        SetStatusWarningSink([this](const std::string& t) { status.push_back(t); });
    }
    void TearDown() override
    {
        // The hooks go first because they refer to the fixture or to variables of a test body that
        // has already ended. The current style is unset before the items are destroyed; in
        // SaveAsTest it points to a member of the fixture.
        SetDialogRunner(nullptr);
        SetFilePrompt(nullptr);
        SetWarningSink(nullptr);
        SetStatusWarningSink(nullptr);
        SetCurrentStyle(nullptr);
        DestroyAllStyleItems();
        CloseSettingsFile();
        SetMacrosFolder("");
        // Comes after the settings are closed, since their file lies in this folder.
        std::filesystem::remove_all(folder);
    }
    // Runs a dialog with `work` done on it while it is shown; its result.
    template <class Dialog> int Run(Dialog& dialog, const std::function<void()>& work)
    {
        // The runner takes the place of the dialog's modal loop: the work clicks the buttons
        // itself and the result is read from the dialog afterwards. The answer is 1 for an
        // accepted dialog and 2 for anything else, so a dialog whose OK was refused and which
        // stays open also gives 2. The runner refers to `work`, which ends with this call; the
        // next Run replaces it and TearDown removes it.
        SetDialogRunner([&](QDialog& d) {
            d.show();
            work();
            return d.result() == QDialog::Accepted ? 1 : 2;
        });
        return dialog.DoModal();
    }
    // `folder` is the temporary root that TearDown deletes; `macros` is its Styles subfolder,
    // where the four styles lie.
    std::string folder, macros;
    // Filled by the two sinks in the order of arrival. A test that counts messages of one step
    // clears them before it.
    std::vector<std::string> warnings, status;
    // Carries a file name out of the work done on a dialog to the checks made after it has closed.
    std::string selected;
};

// Starts from Report and Thesis in the settings, then moves to Book, so that OK must store a
// choice other than the one it was opened with.
TEST_F(FileDialogsTest, OpenSelectsTheLastTypeAndStyleAndListsOnlyStylesOfExactlyThatType)
{
    // The flag decides the text of the cancel button: "E&xit" with true, as here, and "Cancel"
    // with false in the next test.
    OpenStyleDlg dialog(true);
    const int result = Run(dialog, [&] {
        EXPECT_EQ(dialog.cancelButton->text().toStdString(), "E&xit");
        EXPECT_EQ(dialog.path->text().toStdString(), macros);
        // The list has to show the known types in the order of their index, so the expected texts
        // are gathered through the same count and index functions.
        std::vector<std::string> types;
        for (int i = 0; i < GetDocumentTypeCount(); ++i) types.push_back(GetDocumentType(i));
        EXPECT_EQ(Texts(*dialog.types), types);
        EXPECT_EQ(types.size(), 3u);
        EXPECT_EQ(dialog.types->currentItem()->text().toStdString(), "Report");
        std::vector<std::string> styles = Texts(*dialog.styles);
        // The order in which the styles are listed is not under test, so both sides are compared
        // sorted.
        std::sort(styles.begin(), styles.end());
        EXPECT_EQ(styles, (std::vector<std::string>{"A report", "Thesis"}));
        EXPECT_EQ(dialog.styles->currentItem()->text().toStdString(), "Thesis");
        EXPECT_EQ(dialog.fileName->text().toStdString(), "thesis.sty");
        EXPECT_TRUE(dialog.okButton->isEnabled());
        // Another type: its first style, and OK opens it.
        dialog.types->setCurrentRow(dialog.types->row(dialog.types->findItems("Book", Qt::MatchExactly).front()));
        EXPECT_EQ(Texts(*dialog.styles), std::vector<std::string>{"Thesis"});
        EXPECT_EQ(dialog.fileName->text().toStdString(), "book.sty");
        dialog.okButton->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetStylePath(), macros + "/book.sty");
    // OK writes the type, the description and the styles folder to the settings. The description
    // alone would be ambiguous here, as Thesis also exists under Report.
    EXPECT_EQ(ReadSetting("LastStyle", "Type", ""), "Book");
    EXPECT_EQ(ReadSetting("LastStyle", "Style", ""), "Thesis");
    EXPECT_EQ(ReadSetting("Paths", "Macros", ""), macros);
}

TEST_F(FileDialogsTest, OpenFallsBackToTheFirstTypeAndStyleWhenTheSettingsNameNone)
{
    // No style has the type Letters, and Memo belongs to the type "report". Whichever type comes
    // first, row 0 is the right style: it is either Memo itself or the fallback.
    WriteSetting("LastStyle", "Type", "Letters");
    WriteSetting("LastStyle", "Style", "Memo");
    OpenStyleDlg dialog(false);
    Run(dialog, [&] {
        EXPECT_EQ(dialog.cancelButton->text().toStdString(), "Cancel");
        EXPECT_EQ(dialog.types->currentRow(), 0);
        EXPECT_EQ(dialog.styles->currentRow(), 0);
        EXPECT_FALSE(dialog.fileName->text().isEmpty());
        dialog.reject();
    });
}

TEST_F(FileDialogsTest, BrowsingToAFolderWithoutStylesThenCancelRestoresTheStylesFolder)
{
    std::vector<std::string> asked;
    // The prompt receives the starting folder in `path` and returns the chosen one through the
    // same variable; true means that a choice was made. The recorded text below shows that it
    // started in the styles folder.
    SetFilePrompt([&](bool isFolder, const std::string& title, std::string& path) {
        EXPECT_TRUE(isFolder);
        asked.push_back(title + ":" + path);
        path = folder + "/empty";
        return true;
    });
    OpenStyleDlg dialog(false);
    const int result = Run(dialog, [&] {
        // Browse changes the global styles folder at once, before OK, and the lists are empty
        // because the new folder has no styles. That is why Cancel has something to put back.
        dialog.browseButton->click();
        EXPECT_EQ(dialog.path->text().toStdString(), folder + "/empty");
        EXPECT_EQ(GetMacrosFolder(), folder + "/empty");
        EXPECT_EQ(dialog.types->count(), 0);
        EXPECT_EQ(dialog.styles->count(), 0);
        EXPECT_FALSE(dialog.okButton->isEnabled());
        dialog.cancelButton->click();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(asked, std::vector<std::string>{"Choose directory:" + macros});
    EXPECT_EQ(GetMacrosFolder(), macros);
    // The type in the settings is still the one written by SetUp: browsing and cancelling stored
    // no choice.
    EXPECT_EQ(ReadSetting("LastStyle", "Type", ""), "Report");
}

// A press and release of the left button on a list entry, as the mouse
// delivers them.
void ClickEntry(QListWidget& list, int row)
{
    // The item's rectangle is given in the coordinates of the viewport, and the viewport is the
    // widget that takes the mouse events of a list. The events are therefore sent there and not to
    // the list.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    QWidget* viewport = list.viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On a release the left button is the one that changed but is no longer held, so the set
        // of held buttons is empty for the second event.
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

void TypeLetters(QWidget& field, const QString& letters)
{
    for (QChar letter : letters) {
        // The key code is 0, because a line edit inserts the text of the event. An editable field
        // would thus take the letter, which makes an unchanged field a real result.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&field, &press);
    }
}

TEST_F(FileDialogsTest, AClickedStyleShowsItsFileAndOpensAndTheShownFieldsTakeNoTyping)
{
    WriteSetting("LastStyle", "Type", "Report");
    WriteSetting("LastStyle", "Style", "A report");
    OpenStyleDlg dialog(false);
    const int result = Run(dialog, [&] {
        ASSERT_EQ(dialog.styles->count(), 2);
        // The row order of the two Report styles is not fixed, so the test picks the row that is
        // not current and works out its file from the text shown there.
        const int other = dialog.styles->currentRow() == 0 ? 1 : 0;
        const std::string otherFile = dialog.styles->item(other)->text() == "Thesis" ? "thesis.sty" : "report.sty";
        ClickEntry(*dialog.styles, other);
        EXPECT_EQ(dialog.styles->currentRow(), other);
        EXPECT_EQ(dialog.fileName->text().toStdString(), otherFile);
        EXPECT_TRUE(dialog.okButton->isEnabled());
        // Both fields only show the choice: typing changes neither, and they
        // are drawn as fields that are not typed into.
        for (QLineEdit* shown : {dialog.fileName, dialog.path}) {
            const QString before = shown->text();
            TypeLetters(*shown, "zz");
            EXPECT_EQ(shown->text(), before);
            EXPECT_TRUE(shown->isReadOnly());
            EXPECT_EQ(shown->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window));
        }
        dialog.okButton->click();
        // `otherFile` ends with the work, so the name is copied to the fixture for the path check
        // below.
        selected = otherFile;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetStylePath(), macros + "/" + selected);
}

// Adds a style read from report.sty and made current, as a document would have it, for the tests
// of the save-as dialog.
class SaveAsTest : public FileDialogsTest {
protected:
    void SetUp() override
    {
        // The base comes first: it creates the folder and the report.sty that are read below.
        FileDialogsTest::SetUp();
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
        SetCurrentStyle(&style);
        ReadStyleFile(style, Contents(macros + "/report.sty"));
        // Points to an item of `style`, so it is valid until TearDown destroys the items.
        info = dynamic_cast<CStyleInfo*>(style.FindItem("StyleInfo"));
        ASSERT_NE(info, nullptr);
        ScanStyleFiles();
    }
    // The dialog as the document opens it for the report style.
    void Prepare(CSavAsDlg& dialog)
    {
        dialog.saveAs = true;
        dialog.fileName = macros + "/report.sty";
        // The type is given as "rep"; the dialog's combo shows it as "Report", and after OK the
        // field holds that full name.
        dialog.type = "rep";
        dialog.description = "A report";
    }
    StyleItemSet style;
    CStyleInfo* info = nullptr;
};

TEST_F(SaveAsTest, OkChecksTheFolderAndTheDescriptionAndNamesTheShellDocument)
{
    // One attempt at OK: the three texts typed, whether the dialog closes, and how many messages
    // go to each sink. A refusal is told by `warnings` or by `status`, depending on its cause.
    struct Case {
        std::string fileName, description, shell;
        bool closes;
        std::string expectedShell;  // when it closes
        std::size_t warnings, status;
    };
    // The description check ignores case and outer blanks: "a REPORT " counts as "A report" and is
    // refused for another file. Outer blanks of the file name are dropped too. An empty shell name
    // is made from the style's, thesis.sty giving thesis.shl; a typed one loses its folder and its
    // last ending, so /somewhere/my.shell.txt gives my.shell.shl in the shells folder.
    const Case cases[] = {
        // A new file name needs a new description.
        {macros + "/thesis.sty", "a REPORT ", "", false, "", 1, 0},
        {macros + "/report.sty", "Another report", "", true, folder + "/shells/report.shl", 0, 0},
        {"  " + macros + "/thesis.sty ", "Thesis", "", true, folder + "/shells/thesis.shl", 0, 0},
        {macros + "/thesis.sty", "Thesis", "/somewhere/my.shell.txt", true, folder + "/shells/my.shell.shl", 0, 0},
        // No folder: the shell document's path is tested, and it is not there.
        {"thesis.sty", "Thesis", "", false, "", 0, 1},
        {folder + "/missing/thesis.sty", "Thesis", "", false, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + " | " + c.description);
        // Both vectors are emptied for each case, because the expected counts are those of one
        // attempt.
        warnings.clear();
        status.clear();
        CSavAsDlg dialog;
        Prepare(dialog);
        const int result = Run(dialog, [&] {
            EXPECT_EQ(dialog.typeCombo->currentText().toStdString(), "Report");
            EXPECT_EQ(dialog.shellsFolder->text().toStdString(), folder + "/shells");
            dialog.fileNameEdit->setText(QString::fromStdString(c.fileName));
            dialog.descriptionEdit->setText(QString::fromStdString(c.description));
            // An empty shell name at the start leaves OK enabled.
            EXPECT_TRUE(dialog.okButton->isEnabled());
            dialog.shellEdit->setText(QString::fromStdString(c.shell));
            dialog.okButton->click();
        });
        EXPECT_EQ(result == 1, c.closes);
        EXPECT_EQ(warnings.size(), c.warnings);
        EXPECT_EQ(status.size(), c.status);
        // The shell path and the full type name are checked for a dialog that closed; a refused
        // one has no expected values.
        if (c.closes) {
            EXPECT_EQ(dialog.shellFile, c.expectedShell);
            EXPECT_EQ(dialog.type, "Report");
            EXPECT_TRUE(dialog.browseOk);
        }
    }
}

TEST_F(SaveAsTest, TheSwitchesAreStoredAtEveryOkAndACancelledBrowseIsReported)
{
    // The two switches start with opposite values, so a box tied to the wrong one would show at
    // once.
    info->SaveCST.SetValue(false);
    info->SaveSHL.SetValue(true);
    // Returning false stands for a cancelled file prompt. The dialog can still be closed with OK
    // afterwards, but `browseOk` then reports the cancelled Browse.
    SetFilePrompt([](bool isFolder, const std::string& title, std::string&) {
        EXPECT_FALSE(isFolder);
        EXPECT_EQ(title, "Save As");
        return false;
    });
    CSavAsDlg dialog;
    Prepare(dialog);
    const int result = Run(dialog, [&] {
        EXPECT_FALSE(dialog.writeCstBox->isChecked());
        EXPECT_TRUE(dialog.writeShellBox->isChecked());
        EXPECT_TRUE(dialog.shellEdit->isEnabled());
        // The shell name field governs OK; the shell box governs the field.
        EXPECT_TRUE(dialog.okButton->isEnabled());
        // A letter is typed first because setting an empty field to an empty text is no change and
        // sends no signal. OK is disabled by the change to empty, not by the empty name the dialog
        // opened with.
        dialog.shellEdit->setText("r");
        dialog.shellEdit->setText("");
        EXPECT_FALSE(dialog.okButton->isEnabled());
        dialog.shellEdit->setText("report");
        EXPECT_TRUE(dialog.okButton->isEnabled());
        dialog.writeShellBox->click();
        EXPECT_FALSE(dialog.shellEdit->isEnabled());
        dialog.writeCstBox->click();
        dialog.browseButton->click();
        // Unchanged description, new name: refused, the switches kept.
        dialog.fileNameEdit->setText(QString::fromStdString(macros + "/other.sty"));
        // Refused, because "A report" already belongs to report.sty. The switches are stored all
        // the same: both boxes were clicked, so false and true have become true and false.
        dialog.okButton->click();
        EXPECT_TRUE(info->SaveCST.Value());
        EXPECT_FALSE(info->SaveSHL.Value());
        dialog.fileNameEdit->setText(QString::fromStdString(macros + "/report.sty"));
        dialog.okButton->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(dialog.browseOk);
    // The one warning is that of the refused OK; neither the cancelled Browse nor the last OK adds
    // another.
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
