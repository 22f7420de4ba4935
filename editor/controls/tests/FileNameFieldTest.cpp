// The file-name field: the filter text its table gives, and the box, the
// file dialog and a multiple selection reading and showing one name.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "ControlsTestSupport.h"
#include "FileNameField.h"

namespace {

// "Settings files|*.reg|" and "Documents (...)|*.tex;*.html;*.htm|All Files
// (*.*)|*.*" (two filters in one text).
const FileFilterEntry kTable[] = {{1, 4170}, {2, 4344}, {0, 0}};
const std::string kDocuments = "Documents (*.tex *.html *.htm)|*.tex;*.html;*.htm|All Files (*.*)|*.*";

TEST(FileNameField, TheTableGivesTheFilterTextAndTheDefaultExtension)
{
    controls_test::Qt();
    const struct {
        std::uint32_t selected, included;
        std::string text;
        std::string extension;
    } cases[] = {
        {1, 0, "Settings files|*.reg||", "reg"},
        {1, 2, "Settings files|*.reg|" + kDocuments + "|", "reg"},
        {2, 1, kDocuments + "Settings files|*.reg||", "tex"},
        {1 | 2, 0, kDocuments + "|", "tex"},  // the last selected entry wins
        {0, 0, "|", ""},
    };
    for (const auto& c : cases) {
        const FileFilterText filter = BuildFileFilterText(kTable, c.selected, c.included);
        EXPECT_EQ(filter.text, c.text) << c.selected << "/" << c.included;
        EXPECT_EQ(filter.defaultExtension, c.extension) << c.selected << "/" << c.included;
    }
    EXPECT_EQ(NameFiltersFromText("Documents (*.tex *.htm)|*.tex;*.htm|Settings files|*.reg||"),
              QStringList({"Documents (*.tex *.htm)", "Settings files (*.reg)"}));
}

TEST(FileNameField, TheBoxAndTheDialogShowOneNameAndAMultipleSelectionKeepsEveryName)
{
    controls_test::Qt();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lw-filenamefield";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.reg", "b.reg", "c.reg"}) std::ofstream(folder / name) << "x";
    QLineEdit box;
    FileNameField field;
    field.Attach(FileSpec(TextString((folder / "a.reg").string().c_str())), &box, true, FileNameField::kMultipleSelection, kTable, 1, 2);
    EXPECT_EQ(box.text().toStdString(), (folder / "a.reg").string());
    box.setText(QString::fromStdString((folder / "typed.reg").string()));
    EXPECT_EQ(std::string(field.ReadFromWindow().DisplayText().c_str()), (folder / "typed.reg").string());

    // The dialog opens on the typed name's folder with the field's filters;
    // two files chosen: both kept, the file is the last one given.
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        filters = dialog->nameFilters();
        dialog->setDirectory(QString::fromStdString(folder.string()));
        dialog->selectFile(QStringLiteral("\"b.reg\" \"c.reg\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(field.Browse(nullptr));
    EXPECT_EQ(filters, QStringList({"Settings files (*.reg)", "Documents (*.tex *.html *.htm)", "All Files (*.*)"}));
    ASSERT_EQ(field.Selection().size(), 2u);
    EXPECT_EQ(std::string(field.Selection()[0].DisplayText().c_str()), (folder / "c.reg").string());
    EXPECT_EQ(std::string(field.Selection()[1].DisplayText().c_str()), (folder / "b.reg").string());
    EXPECT_EQ(box.text().toStdString(), (folder / "c.reg").string());

    // Cancel keeps the name.
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget()) qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(field.Browse(nullptr));
    EXPECT_EQ(box.text().toStdString(), (folder / "c.reg").string());
    std::filesystem::remove_all(folder);
}

}  // namespace
