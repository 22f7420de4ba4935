// A file name shown in a dialog's text box with a Browse button beside it:
// the box and the file dialog read and show one FileSpec. The file dialog's
// filters come from string resources ("description|pattern|"), chosen by
// bit masks over a table of (flag, string id) entries, so that every dialog
// that takes a file name builds its filters the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QStringList>

#include "FileSpec.h"

class QFileDialog;
class QLineEdit;
class QWidget;

struct FileFilterEntry {
    std::uint32_t flag = 0;  // 0 ends a table
    unsigned stringId = 0;  // "description|pattern|" text
};

// The filter text and default extension a table gives: the last entry of the
// selected mask comes first (its "|*.ext" gives the default extension; a
// pattern that begins with "*" gives none), then the included entries not
// selected; the text ends in "||".
struct FileFilterText {
    std::string text;
    std::string defaultExtension;
};
FileFilterText BuildFileFilterText(const FileFilterEntry* table, std::uint32_t selected, std::uint32_t included);

// The file dialog's name filters ("description (patterns)") from a filter
// text of "description|pattern|" pairs; patterns separated by ";".
QStringList NameFiltersFromText(const std::string& text);

// Lets the user pick a folder, starting in the one given (a file's name
// starts in its folder); on OK folder is the chosen one, without a
// trailing separator. Whether OK was chosen.
bool BrowseForFolder(QWidget* parent, const std::string& title, std::string& folder);

class FileNameField {
public:
    // Dialog flags.
    static constexpr int kMultipleSelection = 0x200;

    FileNameField() = default;

    // Binds the file to the box (null: unbound) with the dialog it browses
    // with; the box shows the file.
    void Attach(const FileSpec& file, QLineEdit* box, bool openDialog, int dialogFlags, const FileFilterEntry* table,
                std::uint32_t selected, std::uint32_t included);
    // The file as the box holds it now.
    const FileSpec& ReadFromWindow();
    void Show(const FileSpec& file);
    const FileSpec& File() const { return file_; }
    // The names of the last multiple selection, most recent first.
    const std::vector<FileSpec>& Selection() const { return selection_; }
    void ClearSelection() { selection_.clear(); }

    // Runs the file dialog on the name in the box; OK shows the chosen name.
    // Whether OK was chosen.
    bool Browse(QWidget* parent);

    // The file dialog itself: on OK the file is the chosen path (with a
    // multiple selection, every chosen path goes to the front of selection
    // in the order given, and the file is the front one).
    static bool RunFileDialog(QWidget* parent, bool openDialog, const FileFilterEntry* table, std::uint32_t selected,
                              std::uint32_t included, FileSpec& file, int dialogFlags, std::vector<FileSpec>* selection);

private:
    QLineEdit* box_ = nullptr;
    FileSpec file_;
    const FileFilterEntry* table_ = nullptr;
    std::uint32_t selected_ = 0;
    std::uint32_t included_ = 0;
    bool openDialog_ = true;
    int dialogFlags_ = 0;
    std::vector<FileSpec> selection_;
};
