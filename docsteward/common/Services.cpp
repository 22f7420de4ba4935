/*
 * Gives the rest of the program its messages, questions, status line, settings and file times
 * without tying it to a window. The host, string source, modes, paths and chooser are kept once
 * for the process; they are put in by the setters at the start and read by the later calls. Texts
 * are fetched by number through LoadString and handed to the host, and each function has an answer
 * for when no host is set. Settings come from a file named explicitly or, failing that, from the
 * one beside the program.
 */
#include "Services.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ProfileFile.h"
#include "TextFile.h"
#include "platform/fs/FileSystem.h"

namespace steward {

namespace {

// Not owned: the host must live until it is replaced or set to null here.
ReportHost* gHost = nullptr;
std::function<TextString(int)> gStrings;
bool gQuiet = false;
bool gBatch = false;
// While empty, the path of the running executable is used.
FileSpec gProgramPath;
FileSpec gSettingsFile;
FileChooser gChooser;

// An open file handle that closes itself.
struct OpenFile {
    // A null handle means the opening failed. The destructor closes the handle, so an OpenFile
    // must not be copied, or it would be closed twice.
    lwp::FileHandle handle;
    OpenFile(const FileSpec& file, std::uint32_t access)
        : handle(lwp::CreateFile(file.GetText().str(), access, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING, lwp::FILE_ATTRIBUTE_NORMAL))
    {}
    ~OpenFile()
    {
        if (handle) lwp::CloseHandle(handle);
    }
    explicit operator bool() const { return handle != nullptr; }
};

// Replaces by searching, not by printf, so percent signs in a file name stay as they are. "Delete
// %s?" with "a.tex" gives "Delete a.tex?"; a string without "%s" comes back without the text.
TextString FormatOne(int id, const TextString& text)
{
    const TextString format = LoadString(id);
    // The string's one "%s" stands for the text.
    const std::string f = format.str();
    const size_t at = f.find("%s");
    std::string out = at == std::string::npos ? f : f.substr(0, at) + text.str() + f.substr(at + 2);
    // The same limit as the buffer in ShowMessage, 1024 with its closing zero.
    if (out.size() > 1023) out.resize(1023);
    return TextString(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace

void SetReportHost(ReportHost* host) { gHost = host; }
void SetStringSource(std::function<TextString(int)> source) { gStrings = std::move(source); }
void SetQuietMode(bool quiet) { gQuiet = quiet; }
bool IsQuietMode() { return gQuiet; }
void SetBatchMode(bool batch) { gBatch = batch; }
bool IsBatchMode() { return gBatch; }
void SetProgramPath(const FileSpec& path) { gProgramPath = path; }

// Without a source every text is empty; callers need not check for one.
TextString LoadString(int id) { return gStrings ? gStrings(id) : TextString(); }

// The loaded string is a printf format, so the further arguments must match its conversions in
// number and type; a class object such as TextString cannot be passed. In quiet mode nothing is
// loaded or shown.
int ShowMessage(int kind, int id, ...)
{
    if (gQuiet) return kind == kYesNoCancel ? kIdYes : kIdOk;
    const TextString format = LoadString(id);
    char buffer[1024];
    va_list arguments;
    va_start(arguments, id);
    std::vsnprintf(buffer, sizeof buffer, format.c_str(), arguments);
    va_end(arguments);
    // A kind outside the known range is shown as plain information instead of being cast to a
    // value the host does not know.
    const MessageKind boxKind = kind >= kError && kind <= kOkCancel ? static_cast<MessageKind>(kind) : kInformation;
    if (gHost) return gHost->MessageBox(boxKind, TextString(buffer));
    // Without a window to show it in, the text goes to standard error and
    // the first button is the answer.
    std::fprintf(stderr, "docsteward: %s\n", buffer);
    return kind == kYesNoCancel ? kIdYes : kIdOk;
}

// Quiet mode answers yes to all even when offerToAll is false, so callers must accept that answer
// in either case.
int AskConfirm(int question, const FileSpec& file, bool offerToAll)
{
    if (gQuiet) return kYesToAll;
    TextString shortPath;
    if (!file.Abbreviate(shortPath, 45, true)) shortPath = file.GetText();
    std::string lower = shortPath.str();
    // Only the text shown is lowered, not the file's own name. The cast matters: tolower is
    // undefined for negative values, which bytes from 128 can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const TextString text = FormatOne(question, TextString(lower.c_str()));
    // No one to ask: the answer is cancel, so that nothing is replaced or
    // deleted unseen.
    if (!gHost) return kIdCancel;
    return gHost->Confirm(text, offerToAll);
}

void AppendLog(const FileSpec& log, const TextString& text, bool addLineEnd)
{
    // An empty text writes nothing, not even the line end asked for. A log that cannot be opened
    // is passed over without a message.
    if (log.IsEmpty() || text.IsEmpty()) return;
    TextFile file(log, TextFile::kModeWrite | TextFile::kModeAppend);
    if (!file.IsOpen()) return;
    int count = 0;
    file.WriteString(text, count);
    if (addLineEnd) file.WriteText(TextString("\n"));
}

void ShowStatus(int id)
{
    // Batch mode silences the status line here and in the two functions below; quiet mode has no
    // part in it.
    if (gBatch || !gHost) return;
    gHost->ShowStatusById(id);
}

void ShowStatusText(int id, const TextString& text)
{
    if (gBatch || !gHost) return;
    gHost->SetStatusText(FormatOne(id, text));
}

void StepStatus()
{
    if (gBatch || !gHost) return;
    gHost->StepProgress();
}

// The extension replaces that of the program, so "docsteward" with ".ini" gives the settings file
// beside it. A null extension leaves the program's own path.
void ProgramFileSpec(FileSpec& out, const char* extension)
{
    if (!gProgramPath.IsEmpty()) {
        out = gProgramPath;
    } else {
        // With an error code the call does not throw; if the link cannot be read, the path comes
        // out empty.
        std::error_code error;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
        out = FileSpec(TextString(self.c_str()));
    }
    if (extension) out.SetExtension(extension);
}

void HeaderFileSpec(FileSpec& out) { ProgramFileSpec(out, ".hdr"); }

void SetSettingsFile(const FileSpec& file) { gSettingsFile = file; }

void SettingsFileSpec(FileSpec& out)
{
    if (gSettingsFile.IsEmpty()) ProgramFileSpec(out, ".ini");
    else out = gSettingsFile;
}

// Section and key are string numbers, not names. The settings path is worked out on each call, so
// SetSettingsFile takes effect from the next one.
TextString ReadSetting(int section, int key)
{
    FileSpec settings;
    SettingsFileSpec(settings);
    ProfileFile profile(settings);
    TextString value;
    profile.GetValue(LoadString(section).c_str(), LoadString(key).c_str(), value);
    value.Trim();
    return value;
}

void SetFileChooser(FileChooser chooser) { gChooser = std::move(chooser); }

// Without a chooser the answer is false and the file stays as it was.
bool ChooseExistingFile(FileSpec& file, const TextString& filter) { return gChooser && gChooser(file, filter); }

void ReadSettingsFolder(int key, FileSpec& out)
{
    FileSpec settings;
    SettingsFileSpec(settings);
    ProfileFile profile(settings);
    TextString value;
    profile.GetValue(LoadString(kSettingsSection).c_str(), LoadString(key).c_str(), value);
    out = FileSpec(value);
    // A relative folder counts from the program's folder, not the current one. An empty value is
    // left out, or a missing setting would turn into the program's folder.
    if (!value.IsEmpty() && out.IsRelative()) {
        FileSpec program;
        ProgramFileSpec(program);
        out.SetBasePath(program.GetDirectory());
        out.Normalize();
    }
}

// Only the time of the last write is carried over; the null arguments leave creation and access
// times out. The source is opened first, so a missing one leaves the destination untouched.
bool CopyLastWriteTime(const FileSpec& source, const FileSpec& destination)
{
    OpenFile from(source, lwp::GENERIC_READ);
    if (!from) return false;
    OpenFile to(destination, lwp::GENERIC_READ | lwp::GENERIC_WRITE);
    if (!to) return false;
    lwp::FILETIME time;
    if (!lwp::GetFileTime(from.handle, nullptr, nullptr, &time)) return false;
    return lwp::SetFileTime(to.handle, nullptr, nullptr, &time);
}

bool GetLastWriteTime(const FileSpec& file, lwp::SYSTEMTIME& out)
{
    OpenFile in(file, lwp::GENERIC_READ);
    if (!in) return false;
    lwp::FILETIME time;
    return lwp::GetFileTime(in.handle, nullptr, nullptr, &time) && lwp::FileTimeToSystemTime(&time, &out);
}

bool SetLastWriteTime(const FileSpec& file, const lwp::SYSTEMTIME& time)
{
    // Year 0 stands for no date, as listed from the older archive layout. There is nothing to set,
    // which counts as success.
    if (time.wYear == 0) return true;
    OpenFile out(file, lwp::GENERIC_READ | lwp::GENERIC_WRITE);
    if (!out) return false;
    lwp::FILETIME fileTime;
    if (!lwp::SystemTimeToFileTime(&time, &fileTime)) return false;
    return lwp::SetFileTime(out.handle, nullptr, nullptr, &fileTime);
}

// False also means that the path was absolute already and was not changed, so it is not a sign of
// failure by itself.
bool MakeAbsoluteToCurrentFolder(FileSpec& path)
{
    if (!path.IsRelative()) return false;
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    if (error || current.size() >= 260) return false;
    // Without the slash the last folder would be taken for a file name.
    FileSpec folder(TextString((current + "/").c_str()));
    path.SetBasePath(folder);
    return path.Normalize();
}

void AddDefaultExtension(FileSpec& path, const char* extension)
{
    if (path.GetExtension().IsEmpty()) path.SetExtension(extension);
}

// The list brings its own separator as its first character. ";a;b" gives "a" and leaves ";b"; the
// next call gives "b" and empties the list, and the one after returns false.
bool SplitNextItem(TextString& list, TextString& item)
{
    if (list.IsEmpty()) {
        item.Empty();
        return false;
    }
    const char separator = list[0];
    const int next = list.Find(separator, 1);
    if (next < 0) {
        item = list.Mid(1);
        list.Empty();
    } else {
        item = list.MidCount(1, next - 1);
        // The separator stays in front, as the next call reads it from there.
        list = list.Mid(next);
    }
    return true;
}

// A mask of 0 ends the table. Its order is the order in which the further types appear in a
// filter.
const FileTypeFilter kFileTypeFilters[] = {{0x02, 1201}, {0x20, 1202}, {0x04, 1203}, {0x08, 1205}, {0x01, 1200}, {0x10, 1204}, {0, 0}};

void BuildFileFilter(unsigned firstMask, unsigned furtherMask, TextString& filter, TextString& defaultExtension)
{
    filter.Empty();
    defaultExtension.Empty();
    for (const FileTypeFilter* f = kFileTypeFilters; f->mask; ++f) {
        // Assigned, not appended: with several bits in firstMask the last match in the table
        // stays.
        if (f->mask & firstMask) filter = LoadString(f->id);
    }
    // Kept before the further types are added, so the default extension can come from the first
    // type only.
    const std::string first = filter.str();
    for (const FileTypeFilter* f = kFileTypeFilters; f->mask; ++f) {
        if ((f->mask & furtherMask) && !(f->mask & firstMask)) filter += LoadString(f->id);
    }
    filter += "|";
    // For "TeX|*.tex|" the pattern is found at 3 and the next bar at 9, so 9 - 3 - 3 = 3
    // characters from 6 give "tex". "*.*" names no extension, and the default stays empty.
    const size_t at = first.find("|*.");
    if (at != std::string::npos) {
        const size_t end = first.find('|', at + 3);
        const std::string extension = first.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
        if (!extension.empty() && extension[0] != '*') defaultExtension = extension.c_str();
    }
}

}  // namespace steward
