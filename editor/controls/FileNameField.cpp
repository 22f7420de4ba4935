/*
 * Turns a table of filter strings into a file dialog's filters, runs the dialog and carries one
 * file name between it and a text box. Browse reads the box, hands a copy of the name to
 * RunFileDialog and shows the result once OK was chosen. RunFileDialog gets its filters in two
 * steps: BuildFileFilterText joins the table's texts, then NameFiltersFromText recasts them in
 * Qt's form. Attach supplies the box, table, masks and flags that Browse passes on.
 */
#include "FileNameField.h"

#include <QFileDialog>
#include <QLineEdit>

#include "FileUtil.h"
#include "TextConvert.h"

FileFilterText BuildFileFilterText(const FileFilterEntry* table, std::uint32_t selected, std::uint32_t included)
{
    FileFilterText result;
    // Assigns instead of appending, so a later match replaces an earlier one. A null table skips
    // both loops and leaves just the closing bar.
    for (const FileFilterEntry* entry = table; entry && entry->flag; ++entry)
        if (entry->flag & selected) result.text = GetResText(entry->stringId).c_str();
    if (!result.text.empty() && result.text.front() != '*') {
        // "Text|*.txt;*.log|" has "|*." at 4, so the extension is read from 7 up to the next bar,
        // "txt;*.log", and the cut at ";" leaves "txt".
        const std::size_t at = result.text.find("|*.");
        if (at != std::string::npos) {
            const std::size_t from = at + 3;
            const std::size_t end = result.text.find('|', from);
            result.defaultExtension = result.text.substr(from, end == std::string::npos ? std::string::npos : end - from);
            // Of several patterns, the first one's extension.
            result.defaultExtension = result.defaultExtension.substr(0, result.defaultExtension.find(';'));
            // "|*.*|" yields "*", which cannot be appended to a typed name.
            if (result.defaultExtension.find_first_of("*?") != std::string::npos) result.defaultExtension.clear();
        }
    }
    for (const FileFilterEntry* entry = table; entry && entry->flag; ++entry)
        if ((entry->flag & included) && !(entry->flag & selected)) result.text += GetResText(entry->stringId).c_str();
    result.text += "|";
    return result;
}

QStringList NameFiltersFromText(const std::string& text)
{
    const QStringList parts = QString::fromUtf8(text.c_str()).split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs. "Text (*.txt)|*.txt;*.log||" splits into four: the first pair
    // becomes "Text (*.txt *.log)", the second is the empty pair left by the closing bars and is
    // skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        // A description that names its patterns already keeps them once.
        const QString description = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
        filters << description + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// Keeps the table's pointer, not its entries, so the table must live as long as Browse may be
// called. Show comes last because it writes to the box set above it.
void FileNameField::Attach(const FileSpec& file, QLineEdit* box, bool openDialog, int dialogFlags, const FileFilterEntry* table,
                           std::uint32_t selected, std::uint32_t included)
{
    selection_.clear();
    box_ = box;
    openDialog_ = openDialog;
    dialogFlags_ = dialogFlags;
    table_ = table;
    selected_ = selected;
    included_ = included;
    Show(file);
}

const FileSpec& FileNameField::ReadFromWindow()
{
    // Without a box the stored file is returned as it stands.
    if (box_) file_ = FileSpec(TextString(box_->text().toUtf8().constData()));
    return file_;
}

void FileNameField::Show(const FileSpec& file)
{
    file_ = file;
    if (box_) box_->setText(QString::fromUtf8(file_.DisplayText().c_str()));
}

bool FileNameField::Browse(QWidget* parent)
{
    // This already stores the box's text in the field, so after Cancel File() gives what was
    // typed, while the box stays as it was.
    FileSpec chosen = ReadFromWindow();
    if (!RunFileDialog(parent ? parent : box_, openDialog_, table_, selected_, included_, chosen, dialogFlags_, &selection_)) return false;
    Show(chosen);
    return true;
}

bool FileNameField::RunFileDialog(QWidget* parent, bool openDialog, const FileFilterEntry* table, std::uint32_t selected,
                                  std::uint32_t included, FileSpec& file, int dialogFlags, std::vector<FileSpec>* selection)
{
    const FileFilterText filter = BuildFileFilterText(table, selected, included);
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const bool multiple = openDialog && (dialogFlags & kMultipleSelection);
    dialog.setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(!openDialog ? QFileDialog::AnyFile : multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters = NameFiltersFromText(filter.text);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromUtf8(filter.defaultExtension.c_str()));
    const std::string initial = file.IsEmpty() ? std::string() : file.DisplayText().c_str();
    if (!initial.empty()) dialog.selectFile(QString::fromUtf8(initial.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QStringList chosen = dialog.selectedFiles();
    // Picking a, b, c puts c, b, a in front of what selection already held, and file becomes c.
    // Older entries stay until ClearSelection or Attach empties the list.
    if (multiple && selection) {
        for (const QString& path : chosen) selection->insert(selection->begin(), FileSpec(TextString(path.toUtf8().constData())));
        file = selection->front();
    } else {
        // A multiple choice without a list to fill also ends here and keeps its first path.
        file = FileSpec(TextString(chosen.front().toUtf8().constData()));
    }
    return true;
}

bool BrowseForFolder(QWidget* parent, const std::string& title, std::string& folder)
{
    QFileDialog dialog(parent, QString::fromUtf8(title.c_str()), QString::fromUtf8(folder.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // Trailing slashes are cut next; the size test there keeps the root "/" from becoming empty.
    std::string chosen = dialog.selectedFiles().front().toStdString();
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    folder = chosen;
    return true;
}
