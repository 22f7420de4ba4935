// The document manager's window: a document name with Browse and Preview,
// the six command buttons enabled by the name's extension, the status line
// with its progress dots, and the commands that collect a document's files,
// show the operation sheet and run the operation. Controls carry their
// dialog ids as object names ("1000" the name, "1003" Copy, ...).
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

#include "OperationSheets.h"
#include "Services.h"

class QLabel;
class QLineEdit;
class QPushButton;

// What a name is for the buttons: 0 empty, 1 some file, 2 a LaTeX
// document, 3 a wrapped document (by the text after the last ".").
int DocumentNameKind(const TextString& name);

// The start of a file as the preview shows it: at most 150 pieces of at
// most 254 characters, line ends as CR LF. Empty when it cannot be read.
TextString PreviewText(const FileSpec& file);

// Progress on the status line: the text followed by 0 to 16 dots.
class StatusDots {
public:
    void SetText(const TextString& text);
    void Step();
    const TextString& Shown() const { return shown_; }

private:
    TextString shown_;
    int baseLength_ = 0;
    int dots_ = 0;
};

// The title of a sheet: the text and the document's path shortened to 40
// characters (whole file name kept), lower-cased.
TextString SheetTitle(int textId, const char* fallback, const FileSpec& document);

class DocstewardWindow : public QWidget, public steward::ReportHost {
public:
    // The folder dialog of Copy and Unwrap: folder in and out, whether it
    // starts in that folder, title; false when cancelled.
    using TargetChooser = std::function<bool(FileSpec& folder, bool startInFolder, const TextString& title)>;

    explicit DocstewardWindow(QWidget* parent = nullptr);
    ~DocstewardWindow() override;

    void SetDocumentName(const TextString& name);
    TextString DocumentName() const;
    void SetTargetChooser(TargetChooser chooser) { chooseTarget_ = std::move(chooser); }
    void SetSheetDialogs(SheetDialogs dialogs) { sheetDialogs_ = std::move(dialogs); }

    void OnCopyDocument();
    void OnRenameDocument();
    void OnDeleteDocument();
    void OnCleanupDocument();
    void OnWrapDocument();
    void OnUnwrapDocument();
    void OnPreview();
    void OnBrowse();
    // Exit: the window's place is kept in the settings file.
    void OnExit();

    void UpdateCommandButtons();
    void RestorePosition();
    QString StatusText() const;

    // ReportHost: boxes and the status line of this window.
    int MessageBox(steward::MessageKind kind, const TextString& text) override;
    int Confirm(const TextString& text, bool offerToAll) override;
    void ShowStatusById(int id) override;
    void SetStatusText(const TextString& text) override;
    void StepProgress() override;

private:
    // Steps shared by the commands: the name must exist; false ends the command.
    bool NamedFileExists(FileSpec& name, bool rename);
    bool Collected(bool ok, bool rename);
    void Finish(bool accepted, bool ran, bool rename);
    // Steps 1 to 4 of every command: the name exists and the collect step,
    // under the wait cursor, succeeds. False ends the command.
    bool Begin(FileSpec& name, bool rename, const std::function<bool(const FileSpec&)>& collect);
    // The sheet or dialog, then on OK the run step and the final report.
    void ReviewAndRun(QDialog& dialog, const std::function<bool()>& run, bool rename);
    void SaveCurrentFolder();
    void RestoreCurrentFolder();

    QLineEdit* name_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* del_ = nullptr;
    QPushButton* wrap_ = nullptr;
    QPushButton* unwrap_ = nullptr;
    QPushButton* cleanup_ = nullptr;
    QPushButton* rename_ = nullptr;
    StatusDots dots_;
    TargetChooser chooseTarget_;
    SheetDialogs sheetDialogs_;
};

// The window's run for the program: a Qt application, the window as the
// report host, the locator's file dialog; answers the exit code.
int RunDocstewardWindow();
