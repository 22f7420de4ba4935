// The reporting layer and small shared services of the document manager:
// messages and questions by string id that answer by themselves in quiet
// mode, the status line that is silent in batch mode, the log of missing
// files, the program's own file names, folders from the settings file, file
// times and a few path and list helpers.
//
// The window and the batch program sit above this library; they install a
// ReportHost that shows boxes and the status line, and a string source that
// gives the texts of the resource library.
#pragma once

#include <functional>

#include "FileSpec.h"
#include "TextString.h"
#include "platform/core/FileTime.h"

namespace steward {

// ShowMessage kinds.
enum MessageKind { kError = 1, kWarning = 2, kYesNoCancel = 3, kOkCancel = 4, kInformation = 5 };

// Dialog answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
constexpr int kYesToAll = 1009;
constexpr int kNoToAll = 1054;

// Questions about one existing file.
constexpr int kAskReplaceWritable = 1244;
constexpr int kAskReplaceReadOnly = 1245;
constexpr int kAskDeleteWritable = 1246;
constexpr int kAskDeleteReadOnly = 1247;
// Status texts.
constexpr int kStatusCopyFile = 1260;
constexpr int kStatusDeleteFile = 1261;
constexpr int kStatusDone = 1264;
// The settings section and its keys.
constexpr int kSettingsSection = 1207;
constexpr int kKeyWrapMacroFolder = 1208;
constexpr int kKeyUnwrapMacroFolder = 1209;
constexpr int kKeyUnwrapStyleFolder = 1210;
constexpr int kKeyWrapStyleFolder = 1211;
constexpr int kKeyCurrentFolder = 1212;

// What the window or the batch program does with a message, a question
// and the status line.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    // kind as ShowMessage; answers the button pressed.
    virtual int MessageBox(MessageKind kind, const TextString& text) = 0;
    // Answers IDYES, kYesToAll, kNoToAll or IDCANCEL.
    virtual int Confirm(const TextString& text, bool offerToAll) = 0;
    virtual void ShowStatusById(int id) = 0;
    virtual void SetStatusText(const TextString& text) = 0;
    virtual void StepProgress() = 0;
};

// Process-wide state, set by the program at start.
void SetReportHost(ReportHost* host);
void SetStringSource(std::function<TextString(int id)> source);
void SetQuietMode(bool quiet);
bool IsQuietMode();
void SetBatchMode(bool batch);
bool IsBatchMode();
// Replaces the program's own path (the settings and header files sit
// beside it); empty returns to the running executable.
void SetProgramPath(const FileSpec& path);

// The text of a string id; empty when missing.
TextString LoadString(int id);

int ShowMessage(int kind, int id, ...);
int AskConfirm(int question, const FileSpec& file, bool offerToAll);
void AppendLog(const FileSpec& log, const TextString& text, bool addLineEnd);
void ShowStatus(int id);
void ShowStatusText(int id, const TextString& text);
void StepStatus();

void ProgramFileSpec(FileSpec& out, const char* extension = nullptr);
void HeaderFileSpec(FileSpec& out);
void ReadSettingsFolder(int key, FileSpec& out);
// The settings file: the one named on the command line, else the program's
// path with ".ini".
void SetSettingsFile(const FileSpec& file);
void SettingsFileSpec(FileSpec& out);
// The value of a key (string id) in a section (string id), trimmed at both
// ends; empty when the file, the section or the key is missing.
TextString ReadSetting(int section, int key);

// The file dialog that asks the user for a file (the locator's question),
// installed by the window; without one the dialog counts as cancelled.
// The chooser gets the proposed file and the filter text and answers
// whether the user chose one (then in file).
using FileChooser = std::function<bool(FileSpec& file, const TextString& filter)>;
void SetFileChooser(FileChooser chooser);
bool ChooseExistingFile(FileSpec& file, const TextString& filter);

bool CopyLastWriteTime(const FileSpec& source, const FileSpec& destination);
bool GetLastWriteTime(const FileSpec& file, lwp::SYSTEMTIME& out);
bool SetLastWriteTime(const FileSpec& file, const lwp::SYSTEMTIME& time);

bool MakeAbsoluteToCurrentFolder(FileSpec& path);
void AddDefaultExtension(FileSpec& path, const char* extension);
// The list's first character is its separator; false when the list is empty.
bool SplitNextItem(TextString& list, TextString& item);

// File dialog filters: the filter text for a first-offered and a further
// type mask, and the default extension it implies.
struct FileTypeFilter {
    unsigned mask;
    int id;
};
extern const FileTypeFilter kFileTypeFilters[];
void BuildFileFilter(unsigned firstMask, unsigned furtherMask, TextString& filter, TextString& defaultExtension);

}  // namespace steward
