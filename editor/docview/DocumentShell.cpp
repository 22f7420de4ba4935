// A new document: a copy of a shell document in the temporary folder, read
// through the pending format's filter into a working store of its own. The
// document stays untitled; its first save asks for a name.
#include <ctime>

#include "AppAlerts.h"
#include "DocumentHost.h"
#include "DocumentProperties.h"
#include "FileUtil.h"
#include "FilterLibrary.h"
#include "LumenwriteDoc.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {

constexpr int kFolderProgram = 10002;
constexpr int kFolderFilters = 10004;
constexpr int kFolderTemporary = 10007;
constexpr int kSlotCreated = 10;
constexpr int kSlotDocumentShell = 78;
// Settings: the shells folder.
constexpr int kShellSection = 733;
constexpr int kShellFolder = 734;

// The shell's copy, beside which the filter may write files of the same
// name; the copy is writable whatever the shell is.
FileSpec CopyShellToTemp(const FileSpec& shell, const FileSpec& tempFolder)
{
    FileSpec copy;
    if (!ReserveFreeFileName(copy, tempFolder, TextString("lwzt"), TextString(".tex"))) return FileSpec();
    if (!shell.IsEmpty() && FileExists(shell) && !IsDirectory(shell) && CopyFileTo(shell, copy)) {
        SetFileWritable(copy, kAccessWrite);
    } else {
        // The held name goes: the document opens nothing in its place.
        DeletePath(copy);
        ShowAlert(AlertWarning, alertid::kNoSuchFile, NativePath(shell).c_str());
    }
    return copy;
}

// The shell's name under the shells folder, without its extension.
TextString ShellName(const FileSpec& shell)
{
    FileSpec base = ShellsFolder(*GetDocumentHost());
    base.AddTrailingSeparator();
    FileSpec name = shell;
    if (name.SetBasePath(base)) name.MakeRelativeToBase();
    name.SetExtension("");
    return name.GetText();
}

}  // namespace

FileSpec ShellsFolder(DocumentHost& host)
{
    TextString folder;
    if (IniDbase* settings = host.Settings()) settings->GetString(kShellSection, kShellFolder, folder, RegistryStore::kHiveUserThenMachine);
    if (folder.IsEmpty()) {
        folder = host.FolderPath(kFolderProgram);
        folder.AppendText("shells/");
    }
    return FileSpec(folder);
}

bool LumenwriteDoc::OnNewDocument(const FileSpec& shell)
{
    DocumentHost& host = *GetDocumentHost();
    format_ = host.PendingFormat();
    if (format_.readFilter.IsEmpty()) return false;
    FileSpec filterPath(host.FolderPath(kFolderFilters));
    filterPath.AppendPath(FileSpec(format_.readFilter));
    FilterLibrary filter(filterPath);
    isUntitled_ = true;
    const FileSpec temp(host.FolderPath(kFolderTemporary));
    shellCopyPath_ = CopyShellToTemp(shell, temp);
    FileSpec working;
    if (shellCopyPath_.IsEmpty() || !ReserveFreeFileName(working, temp, TextString("lwzt"), TextString(".aaa")) ||
        !LoadContent(shellCopyPath_, working, filter)) {
        if (!working.IsEmpty()) DeletePath(working);
        DeleteContents();
        return false;
    }
    DocumentProperties* properties = GetDocumentProperties();
    const TextString name = ShellName(shell);
    properties->SetSlotData(kSlotDocumentShell, name.c_str(), name.GetLength());
    const TextString created = DocumentTimeText();
    properties->SetSlotData(kSlotCreated, created.c_str(), created.GetLength());
    ChooseSaveFilter(filter);
    return true;
}
