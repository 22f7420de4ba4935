// Files the editor opens after converting them: an RTF file goes through
// the RTF converter, which writes the LaTeX file that is opened beside it; a
// quiz is posted to the CGI form runner, whose answer is written to a
// temporary file and opened from there once the main loop is free; the
// temporary file goes again.
#include <QMetaObject>

#include <fstream>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "FileUtil.h"
#include "FormLibrary.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
// Settings of the form runner and of the quiz form.
constexpr int kFormSection = 1306;
constexpr int kFormLibrary = 1307;
constexpr int kFormFallback = 1308;
constexpr int kQuizSection = 1309;
constexpr int kQuizMethod = 1312;
constexpr int kQuizAction = 1313;
constexpr unsigned kConvertingQuiz = 5224;
constexpr unsigned kQuizWithoutAnswer = 4062;

}  // namespace

bool LumenwriteApp::IsFileOfKind(const std::string& path, std::initializer_list<const char*> extensions) const
{
    // A kind extension given with " as " stands for the file's own.
    const TextString extension = (pendingFormat_.flags & DocumentFormat::kKindExtension)
                                     ? pendingFormat_.third
                                     : FileSpec(TextString(path.c_str())).GetExtension().GetText();
    for (const char* kind : extensions)
        if (extension.CompareNoCase(kind) == 0) return true;
    return false;
}

bool LumenwriteApp::IsRtfFile(const std::string& path) const { return IsFileOfKind(path, {".rtf"}); }

bool LumenwriteApp::CheckFolderWritable(const std::string& path) const
{
    if (IsFolderWritable(FileSpec(TextString(path.c_str())), true)) return true;
    ShowAlert(AlertInfo, alertid::kConvertedFolderNotWritable, path.c_str());
    return false;
}

bool LumenwriteApp::IsQuizFile(const std::string& path) const { return IsFileOfKind(path, {".qiz"}); }

bool LumenwriteApp::ConvertQuizFile(const std::string& path)
{
    NestWaitCursor(true);
    SetStatusText(6, GetResText(kConvertingQuiz).c_str(), false);
    const auto setting = [this](int section, int key) {
        TextString value;
        settings_->GetString(section, key, value, kRead);
        return value;
    };
    TextString answer;
    const TextString libraryName = setting(kFormSection, kFormLibrary);
    FormLibrary library;
    FileSpec libraryFile(GetFolderPath(kFolderProgram));
    libraryFile.AppendPath(FileSpec(libraryName));
    if (!libraryName.IsEmpty() && library.Load(libraryFile)) {
        const int kind = library.StartForm(setting(kQuizSection, kQuizMethod), setting(kQuizSection, kQuizAction),
                                           setting(kFormSection, kFormFallback));
        library.PutPair(kind, TextString("FILE"), TextString(path.c_str()));
        library.Process(kind, answer);
        library.EndForm(kind);
    }
    if (answer.IsEmpty()) {
        answer = TextString("\\documentclass{article}\n\\begin{document}\n");
        answer.Append(GetResText(kQuizWithoutAnswer));
        answer.AppendText("\n\\end{document}");
    }
    WriteConvertedText(answer);
    SetStatusText(6, "", true);
    NestWaitCursor(false);
    return false;
}

void LumenwriteApp::WriteConvertedText(const TextString& text)
{
    FileSpec file;
    if (!ReserveFreeFileName(file, FileSpec(TextString(tempFolder_.c_str())), TextString("tmp"), TextString(".tex"))) return;
    {
        std::ofstream out(NativePath(file).c_str(), std::ios::binary);
        out.write(text.c_str(), text.GetLength());
        out.close();
        if (!out) {
            DeletePath(file);
            return;
        }
    }
    handOverFile_ = NativePath(file).c_str();
    // Opened when the main loop is free, as a temporary file.
    QMetaObject::invokeMethod(
        frame_, [this] { OpenHandedOverFile(false, 0); }, Qt::QueuedConnection);
}

void LumenwriteApp::HandOverFile(const std::string& path)
{
    handOverFile_ = path;
    QMetaObject::invokeMethod(
        frame_, [this] { OpenHandedOverFile(true, 0); }, Qt::QueuedConnection);
}

int LumenwriteApp::OpenHandedOverFile(bool permanent, int folderId)
{
    FileSpec file(TextString(handOverFile_.c_str()));
    if (!FileExists(file) && folderId != 0) {
        FileSpec inFolder(GetFolderPath(folderId));
        inFolder.AppendPath(file.GetFileName(false));
        file = inFolder;
    }
    if (!FileExists(file)) return 1;
    const std::string path = NativePath(file).c_str();
    if (!permanent) {
        temporaryHandOver_ = true;
        SetFileWritable(file, 0);
    }
    LumenwriteDoc* document = OpenDocumentFile(path);
    if (!permanent) {
        SetFileWritable(file, kAccessWrite);
        DeletePath(file);
        if (document) document->SetTemporaryCopy(true);
    }
    return 1;
}
