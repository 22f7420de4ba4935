// The sheets where the user reviews a document's files before an operation
// runs: one page per group of files (documents and associates, pictures,
// macro files), each a folder tree beside a file list where files are
// included, left out, moved or renamed. Leaving a page writes the choices
// into the operation's entries; OK then asks before any existing file is
// overwritten or deleted. Controls carry their dialog ids as object names
// ("1001" the folder list, "1002" the file list, "1007" include, ...).
#pragma once

#include <QDialog>

#include <functional>
#include <list>
#include <vector>

#include "FileLists.h"
#include "Transfer.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

enum class PageKind {
    CopyDocuments,
    CopyGraphics,
    DelDocuments,
    DelGraphics,
    RenameDocuments,
    RenameGraphics,
    UnwrapDocuments,
    UnwrapGraphics,
    UnwrapMacros,
    WrapDocuments,
    WrapGraphics,
    WrapMacros,
    Cleanup,
};

// How the pages ask for a folder (move) and a new name (rename). The
// defaults show the folder dialog and the rename dialog.
struct SheetDialogs {
    FileTreeList::FolderChooser chooseFolder;
    FileTreeList::RenameDialog askName;
};
SheetDialogs DefaultSheetDialogs();

// The operation a page works on: its entries and, for unwrap rows, the
// archive listing; for the wrap documents page, the output name.
struct PageSource {
    std::list<FileEntry>* entries = nullptr;
    UnwrapOperation* unwrap = nullptr;
    WrapOperation* wrap = nullptr;
};

class FileListPage : public QWidget {
public:
    FileListPage(PageKind kind, PageSource source, SheetDialogs dialogs, QWidget* parent = nullptr);

    // Leaving the page: writes the rows back into the entries. False keeps
    // the page (the wrap page's output checks).
    bool KillActive();
    bool WasShown() const { return shown_; }
    void MarkShown() { shown_ = true; }

    FileTreeList& Tree() { return list_; }
    PageKind Kind() const { return kind_; }

private:
    bool HasChecks() const;
    bool IsGraphics() const;
    bool IsMacros() const;
    FileClass RowClasses() const;
    void Fill();
    void Redraw();
    std::vector<int> SelectedFileRows() const;
    void LeaveOutAll(bool on);
    bool WrapOutputChecks();
    void ApplyPictureGroups();

    PageKind kind_;
    PageSource source_;
    SheetDialogs dialogs_;
    FileTreeList list_;
    QListWidget* folders_ = nullptr;
    QTreeWidget* files_ = nullptr;
    QCheckBox* leaveOut_ = nullptr;  // 1035
    QCheckBox* plots_ = nullptr;  // 1021
    QCheckBox* pasted_ = nullptr;  // 1022
    QLineEdit* output_ = nullptr;  // 1048
    std::vector<QWidget*> others_;  // every control 1035 disables
    bool hasPasted_ = false;
    bool hasPlots_ = false;
    bool outputConfirmed_ = false;
    bool shown_ = false;
    bool filesUsedLast_ = false;  // which list the include, exclude and move commands act on
    bool redrawing_ = false;
};

enum class SheetKind { Copy, Delete, Rename, Unwrap, Wrap };

// The operation objects stay the caller's; exec() answering Accepted makes
// the caller run the operation.
class OperationSheet : public QDialog {
public:
    OperationSheet(const TextString& title, CopyOperation& copy, bool rename, SheetDialogs dialogs = DefaultSheetDialogs());
    OperationSheet(const TextString& title, DeleteOperation& del, SheetDialogs dialogs = DefaultSheetDialogs());
    OperationSheet(const TextString& title, WrapOperation& wrap, SheetDialogs dialogs = DefaultSheetDialogs());
    OperationSheet(const TextString& title, UnwrapOperation& unwrap, SheetDialogs dialogs = DefaultSheetDialogs());

    FileListPage* Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    void ShowPage(int index);
    // The OK button: the current page is left, then existing files are
    // confirmed; the sheet closes with Accepted only when all pass.
    void PressOk();

private:
    void Build(const TextString& title, PageSource source, std::vector<PageKind> kinds, SheetDialogs dialogs);

    SheetKind kind_;
    CopyOperation* copy_ = nullptr;
    std::list<FileEntry>* entries_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<FileListPage*> pages_;
    int current_ = 0;
    bool switching_ = false;
};

// Clean-up: one list of the leftovers to delete.
class CleanupDialog : public QDialog {
public:
    CleanupDialog(const TextString& title, DeleteOperation& del);
    FileListPage* Page() const { return page_; }
    void PressOk();

private:
    FileListPage* page_ = nullptr;
};

// The new name of one file: the prompt (1052) and the name (1053).
class RenameFileDialog : public QDialog {
public:
    RenameFileDialog(const TextString& prompt, const TextString& name, QWidget* parent = nullptr);
    TextString Name() const;

private:
    QLineEdit* name_ = nullptr;
};
