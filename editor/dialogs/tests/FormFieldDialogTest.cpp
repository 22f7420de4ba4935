/*
 * Drives the form field dialog through its own widgets: a test sets the type, name, value or size,
 * calls accept(), then reads the result code, Result() and the alert numbers an Alerts object
 * gathered. Input is held back in two stages. Missing text turns the OK button off as the fields
 * change, while text that is there but wrong is refused in accept() with an alert. The tests that
 * build a dialog call dialogs_test::Qt() first, because Qt widgets need an application object.
 */
#include "FormFieldDialog.h"

#include "AppAlerts.h"
#include "DialogsTestSupport.h"
#include "SpinEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Alerts = dialogs_test::RecordedAlerts;

TEST(FormFieldDialog, FieldTextHasNoneOfTheMarkupCharacters)
{
    struct Case {
        std::string text;
        bool good;
    };
    // Each bad character spoils a text by itself. The empty text is good here, because a missing
    // name or value is dealt with by the state of the OK button in the next test.
    const Case cases[] = {{"answer 1", true}, {"a\"b", false}, {"a{b", false},  {"a}b", false}, {"50%", false},
                          {"#1", false},      {"a>b", false},  {"a\tb", false}, {"", true}};
    for (const Case& c : cases) EXPECT_EQ(CFormFieldDlg::IsFieldText(c.text), c.good) << c.text;
}

TEST(FormFieldDialog, OkWantsANameAndAValueWhereTheTypeNeedsOne)
{
    dialogs_test::Qt();
    struct Case {
        int type;
        const char* name;
        const char* value;
        bool enabled;
    };
    // With the name "q1" and no value, types 0, 1, 2, 4 and 5 turn OK off, while 3 and 6 leave it
    // on. A missing name turns it off even when the value is filled in, as the third case shows.
    const Case cases[] = {{0, "q1", "yes", true}, {0, "q1", "", false}, {0, "", "yes", false}, {1, "q1", "", false}, {4, "q1", "", false},
                          {5, "q1", "", false},   {6, "q1", "", true},  {3, "q1", "", true},   {2, "q1", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CFormFieldDlg::Values values;
        values.type = c.type;
        CFormFieldDlg dialog(nullptr, true, values, {});
        dialog.NameCombo()->setEditText(c.name);
        dialog.ValueEdit()->setText(c.value);
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.enabled);
        // The dialog is not shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the child would appear if the dialog did.
        EXPECT_EQ(dialog.SizeEdit().isVisibleTo(&dialog), CFormFieldDlg::HasSize(c.type));
        EXPECT_EQ(dialog.BrowseButton()->isVisibleTo(&dialog), c.type == CFormFieldDlg::kPictureType);
    }
}

TEST(FormFieldDialog, BadFieldsAreRefusedWithTheirMessage)
{
    dialogs_test::Qt();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lw-formfield-test";
    std::filesystem::create_directories(folder);
    // Both files hold the same two bytes, so the different outcomes for them below come from their
    // names. Each temporary stream is closed at the end of its statement, so the files are
    // complete before a dialog looks for them.
    for (const char* name : {"button.BMP", "button.png"}) std::ofstream(folder / name) << "BM";
    struct Case {
        int type;
        std::string name, value;
        unsigned alert;  // 0: accepted
    };
    // Type 3 without a value leaves OK enabled in the test above, yet accept() refuses it here
    // with 5217. An enabled button therefore does not promise that the input will be taken.
    const Case cases[] = {
        {0, "q\"1", "yes", 5066},
        {0, "q1", "a{b}", 5066},
        {3, "area", "", 5217},
        {2, "pic", (folder / "missing.bmp").string(), 5215},
        {2, "pic", (folder / "button.png").string(), 5216},
        {2, "pic", (folder / "button.BMP").string(), 0},
        {6, "answer", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.value);
        Alerts alerts;
        CFormFieldDlg::Values values;
        values.type = c.type;
        values.name = "old";
        CFormFieldDlg dialog(nullptr, true, values, {"old"});
        // Shown first, so that isVisible() after a refusal proves that the dialog stayed open.
        dialog.show();
        dialog.NameCombo()->setEditText(QString::fromStdString(c.name));
        dialog.ValueEdit()->setText(QString::fromStdString(c.value));
        dialog.accept();
        if (c.alert == 0) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(alerts.ids.empty());
            EXPECT_EQ(dialog.Result().name, c.name);
            // A picture's path comes back in its own member, the text of other types in value.
            EXPECT_EQ(c.type == CFormFieldDlg::kPictureType ? dialog.Result().picture : dialog.Result().value, c.value);
            continue;
        }
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{c.alert});
        EXPECT_TRUE(dialog.isVisible());
        // A refused accept() must not write half the input to the result: the name is still the
        // one given at the start.
        EXPECT_EQ(dialog.Result().name, "old");
    }
    std::filesystem::remove_all(folder);
}

TEST(FormFieldDialog, TheTypedTextStaysAcrossAChangeOfType)
{
    dialogs_test::Qt();
    CFormFieldDlg::Values values;
    values.type = 1;
    values.value = "hello";
    values.size = 30;
    CFormFieldDlg dialog(nullptr, false, values, {});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Form Field");
    EXPECT_EQ(dialog.TypeCombo()->currentText().toStdString(), "Text field");
    dialog.TypeCombo()->setCurrentIndex(CFormFieldDlg::kPictureType);
    EXPECT_EQ(dialog.ValueEdit()->text().toStdString(), "hello");
    dialog.TypeCombo()->setCurrentIndex(6);
    EXPECT_EQ(dialog.SizeEdit().text().toStdString(), "30");
    dialog.SizeEdit().setText("1000");
    // Qt's setText() clears the modified flag of a line edit, so the flag is set again by hand to
    // make the text count as typed by the user.
    dialog.SizeEdit().setModified(true);
    Alerts alerts;
    dialog.NameCombo()->setEditText("f");
    dialog.accept();
    EXPECT_EQ(alerts.ids.size(), 1u) << "a size above 999 is refused";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.SizeEdit().setText("12");
    dialog.SizeEdit().setModified(true);
    // The same dialog is accepted after its refusal: 1000 was one above the limit of 999, and 12
    // passes.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().size, 12);
    EXPECT_EQ(dialog.Result().type, 6);
    EXPECT_EQ(dialog.Result().value, "hello");
}

}  // namespace
