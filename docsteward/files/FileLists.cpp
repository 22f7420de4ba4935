/*
 * Formats the rows of the file lists, writes the list file of a listing unwrap and keeps the tree
 * of target folders. In the tree class files_ holds the real data, while nodes, states and rows
 * are derived from it. Files are added first, then Show builds the tree; after that a move
 * rebuilds it, whereas a change of inclusion only recomputes states and rows. Nodes refer to files
 * by index, so the order of files_ must not change while a tree exists. The caller reads the
 * outcome back with Rewind and NextFile.
 */
#include "FileLists.h"

#include <cstdio>

#include "FileUtil.h"
#include "LineStreams.h"
#include "Services.h"
#include "Transfer.h"
#include "WrapArchive.h"

namespace {

// Arguments the format does not use are ignored, so a row with fewer fields passes empty strings.
// Text beyond 1023 bytes is cut off.
TextString Format(const char* format, const char* a, const char* b, const char* c, const char* d)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return TextString(buffer);
}

// The row starts with a tab and has tabs between name, size, date and time. RenameSelectedFile
// relies on this layout to replace the name alone.
TextString RowOf(const TextString& name, std::int32_t size, const lwp::SYSTEMTIME* date)
{
    char sizeText[32], dateText[32] = "", timeText[32] = "";
    // From 1024 bytes up the size is given in whole units, rounded down: 2047 becomes 1 with the
    // unit text behind it.
    if (size < 1024) std::snprintf(sizeText, sizeof sizeText, "%d", size);
    else std::snprintf(sizeText, sizeof sizeText, "%d%s", size / 1024, steward::LoadString(kStringKilobytes).c_str());
    // A null date or a year of 0 counts as no date and leaves both columns blank.
    if (date && date->wYear != 0) {
        std::snprintf(dateText, sizeof dateText, "%d/%d/%d", date->wMonth, date->wDay, date->wYear % 100);
        // Twelve-hour clock: hour 0 becomes 12, and 13 becomes 1.
        const int hour = date->wHour % 12 == 0 ? 12 : date->wHour % 12;
        const TextString half = steward::LoadString(date->wHour > 12 ? kStringAfternoon : kStringMorning);
        std::snprintf(timeText, sizeof timeText, "%d:%2.2d:%2.2d %2s", hour, date->wMinute, date->wSecond, half.c_str());
    }
    return Format("\t%s\t%8s\t%8s\t%11s", name.c_str(), sizeText, dateText, timeText);
}

TextString LowerName(const FileSpec& file) { return TextString(LowerText(file.GetFileName(false).GetText()).c_str()); }

}  // namespace

TextString FormatFileListRow(const FileSpec& file)
{
    const TextString name = LowerName(file);
    const std::int32_t size = GetFileSizeOf(file);
    // A negative size means that none could be had; the row keeps its tabs and blank columns so
    // that it still lines up with the others.
    if (size < 0) return Format("\t%s\t \t \t ", name.c_str(), "", "", "");
    lwp::SYSTEMTIME date{};
    steward::GetLastWriteTime(file, date);
    return RowOf(name, size, &date);
}

TextString FormatArchivedFileRow(const FileSpec& name, std::int32_t size, const lwp::SYSTEMTIME& date)
{
    return RowOf(LowerName(name), size, &date);
}

// Walks the open archive in its own order and looks each name up in the set, so an entry the set
// does not hold gets no line. The archive is closed after the walk, and also when the list file
// cannot be opened.
bool WriteFileList(UnwrapOperation& unwrap, const FileSpec& listFile)
{
    if (listFile.IsEmpty()) return false;
    BufferedTextWriter out;
    if (!out.Open(listFile)) {
        CloseWrapArchive();
        return false;
    }
    WrapArchive* open = OpenArchive();
    FileSpec name;
    while (!unwrap.set.IsEmpty() && open && open->FindNextEntry(name)) {
        const FileEntry* entry = unwrap.set.Find(name, true);
        if (!entry) continue;
        // The first matching class gives the word, so a file with both picture and document bits
        // is a GRAPHIC. The flags are then appended in a fixed order, as in
        // DOCUMENT_EXIST_READONLY, before a space and the target path.
        const FileClass c = entry->classWord;
        TextString line = (c & FC_PICTURES)    ? "GRAPHIC"
                          : (c & FC_DOCUMENT)  ? "DOCUMENT"
                          : (c & FC_STYLE)     ? "STYLE"
                          : (c & FC_MACRO)     ? "MACRO"
                          : (c & FC_ASSOCIATE) ? "ASSOCIATE"
                                               : "UNKNOWN";
        if (c & FC_OPENFAILED) line += "_OPENFAILED";
        if (c & FC_EXCLUDED) line += "_EXCLUDED";
        // Write access and age are only looked at for a target that exists.
        if (FileExists(entry->target)) {
            line += "_EXIST";
            if (CheckFileAccess(entry->target, kAccessWrite) == kPathAccessDenied) line += "_READONLY";
            if (CompareFileModTimes(entry->target, unwrap.archive) > 0) line += "_NEWER";
        }
        line += " ";
        // The path as this system writes paths (the reader parses either form).
        line += entry->target.FormatPath(kPathStyleUnix);
        line += "\n";
        out.WriteText(line);
    }
    const bool ok = out.Close();
    CloseWrapArchive();
    return ok;
}

int PressedCheckBox(const std::vector<CheckRow>& rows, int topIndex, int x, int y)
{
    if (x < 0 || y < 0) return -1;
    const int row = y / kCheckRowHeight + topIndex;
    if (row < 0 || row >= static_cast<int>(rows.size())) return -1;
    // With topIndex 3, the point (15, 20) falls in row 20 / 14 + 3 = 4. At level 1 its box spans x
    // 14 to 23 and y 16 to 25, so the answer is 4; a point beside the box gives -1.
    const int left = rows[row].level * kCheckIndent + 2;
    const int top = (row - topIndex) * kCheckRowHeight + 2;
    const bool inBox = x >= left && x < left + kCheckBoxSize && y >= top && y < top + kCheckBoxSize;
    return inBox ? row : -1;
}

// ---- FileTreeList ----

void FileTreeList::AddFile(const FileSpec& target, const TextString& row, bool included, FileEntry* entry)
{
    files_.push_back(File{target, row, included, entry});
}

void FileTreeList::Show()
{
    focus_ = 0;
    Build();
    current_ = folders_.empty() ? -1 : 0;
    FillFolderRows();
    FillFileRows();
}

// Replaces the whole tree, so Node pointers taken earlier are dead afterwards. The states are
// computed at the end; callers still have to fix current_ and refill the rows.
void FileTreeList::Build()
{
    root_ = std::make_unique<Node>();
    root_->name.assign(1, '\\');
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // The folder text with its closing separator moved to the front:
        // its first character then names the separator of the components.
        TextString folder = files_[i].target.GetDirectory().GetText();
        if (!folder.IsEmpty()) folder = TextString::CharConcat(folder[folder.GetLength() - 1], folder.Left(folder.GetLength() - 1));
        Node* node = root_.get();
        TextString component;
        while (steward::SplitNextItem(folder, component)) {
            // The lookup creates an empty slot for a new name, so files of the same folder end up
            // in one shared node.
            std::unique_ptr<Node>& child = node->children[component.str()];
            if (!child) {
                child = std::make_unique<Node>();
                child->name = component.str();
                child->level = node->level + 1;
                child->parent = node;
            }
            node = child.get();
        }
        node->files.push_back(i);
    }
    folders_.clear();
    // Lists each folder before its subfolders. A position in folders_ is also the row number in
    // the folder list, which is what current_ and the click handlers use. The root itself gets no
    // row.
    std::function<void(Node&)> flatten = [&](Node& node) {
        for (auto& [name, child] : node.children) {
            folders_.push_back(child.get());
            flatten(*child);
        }
    };
    flatten(*root_);
    StateOf(*root_);
}

// Looks only at files directly in the folder: 0 for no files, 1 for all included, 2 for none
// included, 3 for some.
int FileTreeList::OwnState(const Node& node) const
{
    if (node.files.empty()) return 0;
    bool any = false, all = true;
    for (std::size_t i : node.files) {
        any = any || files_[i].included;
        all = all && files_[i].included;
    }
    return all ? 1 : any ? 3 : 2;
}

// Merges the folder's own state with those of its subfolders and stores the result in each node.
// Own state 1 with children 1 and 2 runs 1, 1, 3 and ends mixed; a folder without files of its own
// takes over what its children agree on.
int FileTreeList::StateOf(Node& node)
{
    const int own = OwnState(node);
    int running = own;
    for (auto& [name, child] : node.children) {
        // The call comes before the skip because it also stores the child's state, which is needed
        // even when this folder is already known to be mixed.
        const int childState = StateOf(*child);
        if (own == 3 || running == 3) continue;
        running = running != 0 && running != childState ? 3 : childState;
    }
    node.state = own == 3 ? 3 : running == 0 ? 2 : running;
    return node.state;
}

void FileTreeList::FillFolderRows()
{
    folderRows_.clear();
    for (const Node* node : folders_) folderRows_.push_back(CheckRow{node->state, node->level, TextString(node->name.c_str())});
}

void FileTreeList::FillFileRows()
{
    fileRows_.clear();
    if (current_ < 0 || current_ >= static_cast<int>(folders_.size())) return;
    for (std::size_t i : folders_[current_]->files) fileRows_.push_back(CheckRow{files_[i].included ? 1 : 2, 0, files_[i].row});
}

void FileTreeList::SelectFolder(int index)
{
    if (index < 0 || index >= static_cast<int>(folders_.size())) return;
    current_ = index;
    FillFileRows();
}

// Only a folder whose own files are all left out gets them included; a full or mixed one is
// cleared. Files in subfolders keep their setting, so the box can still show mixed after the
// click.
void FileTreeList::ClickFolderBox(int index)
{
    focus_ = 0;
    if (index < 0 || index >= static_cast<int>(folders_.size())) return;
    Node& node = *folders_[index];
    const bool include = OwnState(node) == 2;
    for (std::size_t i : node.files) files_[i].included = include;
    StateOf(*root_);
    FillFolderRows();
    FillFileRows();
}

void FileTreeList::ClickFileBox(int row)
{
    // The focus is noted before the range check, so a click that hits no row still makes the file
    // list the one SetIncluded acts on.
    focus_ = 1;
    if (current_ < 0 || row < 0 || row >= static_cast<int>(folders_[current_]->files.size())) return;
    File& file = files_[folders_[current_]->files[row]];
    file.included = !file.included;
    StateOf(*root_);
    FillFolderRows();
    FillFileRows();
}

// With the focus on the folders the rows are ignored and every file of the current folder counts.
// Otherwise rows out of range are dropped. The results are indices into files_, not row numbers.
std::vector<std::size_t> FileTreeList::SelectedFiles(const std::vector<int>& rows) const
{
    std::vector<std::size_t> out;
    if (current_ < 0) return out;
    const std::vector<std::size_t>& files = folders_[current_]->files;
    if (focus_ == 0) return files;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(files.size())) out.push_back(files[row]);
    return out;
}

void FileTreeList::SetIncluded(const std::vector<int>& selectedRows, bool included)
{
    for (std::size_t i : SelectedFiles(selectedRows)) files_[i].included = included;
    // Before Show there is no tree whose states could be recomputed.
    if (!root_) return;
    StateOf(*root_);
    FillFolderRows();
    FillFileRows();
}

// Climbs from the node to just below the root, putting each name and a backslash in front, so the
// path ends with a separator.
TextString FileTreeList::FolderPath(const Node& node) const
{
    TextString path;
    for (const Node* at = &node; at && at != root_.get(); at = at->parent) path = TextString(at->name.c_str()) + "\\" + path;
    return path;
}

// Goes by the given rows whatever list has the focus. Cancelling the dialog or choosing the same
// folder changes nothing.
void FileTreeList::MoveSelectedFiles(const std::vector<int>& selectedRows, const FolderChooser& choose)
{
    if (current_ < 0) return;
    std::vector<std::size_t> chosenFiles;
    const std::vector<std::size_t>& files = folders_[current_]->files;
    for (int row : selectedRows)
        if (row >= 0 && row < static_cast<int>(files.size())) chosenFiles.push_back(files[row]);
    if (chosenFiles.empty()) return;
    const FileSpec from(FolderPath(*folders_[current_]));
    FileSpec to = from;
    if (!choose(to, kStringMoveFilesTitle) || to.Compare(from) == 0) return;
    to.AddTrailingSeparator();
    for (std::size_t i : chosenFiles) files_[i].target = FileSpec(to, files_[i].target.GetFileName(false).GetText());
    const int keep = current_;
    Build();
    // A folder left without files vanishes from the rebuilt tree, so the old index may be too
    // high: with index 2 and two folders remaining it becomes 1. The index is kept, not the
    // folder, so another folder may now be current.
    current_ = std::min(keep, static_cast<int>(folders_.size()) - 1);
    FillFolderRows();
    FillFileRows();
}

void FileTreeList::MoveFolder(const FolderChooser& choose)
{
    if (current_ < 0) return;
    FileSpec from(FolderPath(*folders_[current_]));
    FileSpec to = from;
    if (!choose(to, kStringMoveFolderTitle) || to.Compare(from) == 0) return;
    to.AddTrailingSeparator();
    for (File& file : files_) {
        FileSpec relative = file.target;
        // Files outside the moved folder keep their target.
        if (!relative.SetBasePath(from) || !relative.IsUnderBase()) continue;
        relative.MakeRelativeToBase();
        FileSpec moved = to;
        moved.AppendPath(relative);
        file.target = moved;
    }
    const int keep = current_;
    Build();
    current_ = std::min(keep, static_cast<int>(folders_.size()) - 1);
    FillFolderRows();
    FillFileRows();
}

// Changes the target's name and shows the new name with the former one in brackets. The rows of
// the file list are the only thing refreshed, since the folder stays the same.
void FileTreeList::RenameSelectedFile(int caretRow, const RenameDialog& ask)
{
    if (current_ < 0) return;
    const std::vector<std::size_t>& files = folders_[current_]->files;
    if (caretRow < 0 || caretRow >= static_cast<int>(files.size())) return;
    File& file = files_[files[caretRow]];
    const bool tabbed = !file.row.IsEmpty() && file.row[0] == '\t';
    TextString display = file.row, rest;
    // Takes the name from between the first two tabs and keeps the remaining columns, with their
    // leading tab, to be put back unchanged.
    if (tabbed) {
        const int next = file.row.Find('\t', 1);
        display = next < 0 ? file.row.Mid(1) : file.row.MidCount(1, next - 1);
        if (next >= 0) rest = file.row.Mid(next);
    }
    TextString former = display;
    // A row renamed before reads new.tex(old.tex). The name in brackets is taken as the former
    // one, so a second rename to c.tex shows c.tex(old.tex) and the first name is not lost.
    const int open = display.Find('(');
    if (open >= 0) {
        const int close = display.Find(')', open + 1);
        former = close < 0 ? display.Mid(open + 1) : display.MidCount(open + 1, close - open - 1);
    }
    TextString format = steward::LoadString(kStringRenamePrompt);
    if (format.IsEmpty()) format = "Rename '%s' to:";
    char prompt[1024];
    std::snprintf(prompt, sizeof prompt, format.c_str(), former.c_str());
    TextString name = former;
    if (!ask(TextString(prompt), name)) return;
    file.target = FileSpec(file.target.GetDirectory(), name);
    const TextString shown = name + "(" + former + ")";
    file.row = tabbed ? TextString("\t") + shown + rest : shown;
    FillFileRows();
}

// Hands out the files in the order they were added, whatever folder they have moved to. At the end
// it answers false and leaves the outputs untouched; Rewind starts again.
bool FileTreeList::NextFile(FileSpec& target, bool& included, FileEntry*& entry)
{
    if (readPosition_ >= files_.size()) return false;
    const File& file = files_[readPosition_++];
    target = file.target;
    included = file.included;
    entry = file.entry;
    return true;
}
