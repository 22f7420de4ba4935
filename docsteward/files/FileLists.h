// The file lists of the operation pages: the text of a file's row, the
// tree of target folders beside the files of the chosen folder with their
// check states, the commands that include, leave out, move and rename
// files, and the list file of a listing unwrap.
//
// FileTreeList keeps the rows and states; the window draws them
// (CheckRow.state 1 checked, 2 clear, 3 mixed) and hands clicks, the
// selection and the answers of its dialogs back through the calls below.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileSets.h"
#include "platform/core/FileTime.h"

class UnwrapOperation;

constexpr int kStringKilobytes = 1241;
constexpr int kStringMorning = 1234;
constexpr int kStringAfternoon = 1235;
constexpr int kStringRenamePrompt = 1236;
constexpr int kStringMoveFilesTitle = 1237;
constexpr int kStringMoveFolderTitle = 1238;

TextString FormatFileListRow(const FileSpec& file);
TextString FormatArchivedFileRow(const FileSpec& name, std::int32_t size, const lwp::SYSTEMTIME& date);

// The list of a listing unwrap: one line per file of the wrapped document
// with its class word, flags and target. False when the list cannot be
// written whole.
bool WriteFileList(UnwrapOperation& unwrap, const FileSpec& listFile);

struct CheckRow {
    int state = 2;
    int level = 0;
    TextString text;
};

// Metrics of the check lists: row height, indent per level, check box.
constexpr int kCheckRowHeight = 14;
constexpr int kCheckIndent = 12;
constexpr int kCheckBoxSize = 10;

// The row whose check box holds a point of the list's client area (x, y
// from its top left, topIndex the first row shown); -1 when none.
int PressedCheckBox(const std::vector<CheckRow>& rows, int topIndex, int x, int y);

class FileTreeList {
public:
    // The window's folder chooser: start folder in, chosen folder out; the
    // title is a string id. The rename dialog: prompt, name in and out.
    using FolderChooser = std::function<bool(FileSpec& folder, int titleId)>;
    using RenameDialog = std::function<bool(const TextString& prompt, TextString& name)>;

    void AddFile(const FileSpec& target, const TextString& row, bool included, FileEntry* entry);
    void Show();

    const std::vector<CheckRow>& FolderRows() const { return folderRows_; }
    const std::vector<CheckRow>& FileRows() const { return fileRows_; }
    int CurrentFolder() const { return current_; }
    // The folder list's selection changed: the file list shows its files.
    void SelectFolder(int index);

    void ClickFolderBox(int index);
    void ClickFileBox(int row);
    void FocusFiles() { focus_ = 1; }
    void FocusFolders() { focus_ = 0; }
    // Include or exclude: the selected file rows when the file list has the
    // focus, else every file of the current folder.
    void SetIncluded(const std::vector<int>& selectedRows, bool included);
    void MoveSelectedFiles(const std::vector<int>& selectedRows, const FolderChooser& choose);
    void MoveFolder(const FolderChooser& choose);
    void RenameSelectedFile(int caretRow, const RenameDialog& ask);

    void Rewind() { readPosition_ = 0; }
    bool NextFile(FileSpec& target, bool& included, FileEntry*& entry);

private:
    struct File {
        FileSpec target;
        TextString row;
        bool included = true;
        FileEntry* entry = nullptr;
    };
    struct Node {
        std::string name;
        int level = -1;
        Node* parent = nullptr;
        std::map<std::string, std::unique_ptr<Node>> children;  // byte order
        std::vector<std::size_t> files;  // indices into files_
        int state = 0;
    };

    void Build();
    int OwnState(const Node& node) const;
    int StateOf(Node& node);
    void FillFolderRows();
    void FillFileRows();
    TextString FolderPath(const Node& node) const;
    std::vector<std::size_t> SelectedFiles(const std::vector<int>& rows) const;

    std::vector<File> files_;
    std::unique_ptr<Node> root_;
    std::vector<Node*> folders_;
    std::vector<CheckRow> folderRows_;
    std::vector<CheckRow> fileRows_;
    int current_ = -1;
    int focus_ = 0;
    std::size_t readPosition_ = 0;
};
