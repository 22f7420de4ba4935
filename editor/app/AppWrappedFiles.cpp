// Wrapped documents (a document and its files in one text file, made by
// the document manager) open in the editor by unwrapping them first: the
// manager runs quietly, writes the files beside the wrapped file, and the
// main document it names is what the editor edits; the wrapped file stays
// the document's name, so a save wraps it again. Before unwrapping over
// files that are there, the conditions the user set (newer, read-only or
// existing files of a kind) are checked with the manager's own listing and
// asked about.
#include <cctype>
#include <fstream>
#include <sstream>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "AsciiText.h"
#include "FileUtil.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "OutsidePrograms.h"
#include "TextConvert.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr outside::ProgramSetting kManager{1317, 1318, 1319};
constexpr int kUnwrapOptions = 1321;
constexpr int kConflictConditions = 1322;

using asciitext::Lowered;
using asciitext::Trimmed;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithoutSwitches(std::string options)
{
    for (const char* unwanted : {"/o", "/w", "/u"}) {
        std::string lowered = Lowered(options);
        for (std::size_t at = lowered.find(unwanted); at != std::string::npos; at = lowered.find(unwanted, at)) {
            // Only the switch itself, not a longer one that starts the same
            // way ("/ow", "/opsl").
            const std::size_t end = at + 2;
            if (end < lowered.size() && !std::isspace(static_cast<unsigned char>(lowered[end]))) {
                ++at;
                continue;
            }
            options.erase(at, 2);
            lowered.erase(at, 2);
        }
    }
    return options;
}

}  // namespace

bool LumenwriteApp::IsWrappedFile(const std::string& path) const { return IsFileOfKind(path, {".rap", ".msg"}); }

std::string LumenwriteApp::ReadWrappedMainDocument(const std::string& wrapped)
{
    if (FileSpec(TextString(wrapped.c_str())).IsUrl()) return {};
    std::ifstream in(wrapped, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string packed;
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c))) packed += c;
        if (packed.rfind("%Filesincluded:", 0) != 0) continue;
        std::getline(in, line);  // the line after the heading
        if (!std::getline(in, line)) return {};
        const std::size_t open = line.find('"');
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos || line.find("Document", close + 1) == std::string::npos) return {};
        const std::string named = line.substr(open + 1, close - open - 1);
        const std::size_t slash = named.find_last_of("/\\");
        const std::string file = slash == std::string::npos ? named : named.substr(slash + 1);
        return file.empty() ? std::string() : FolderOf(wrapped) + file;
    }
    return {};
}

std::uint32_t LumenwriteApp::ParseWrapStatus(const std::string& text)
{
    const std::string status = Lowered(Trimmed(text));
    if (status.empty()) return 0;
    struct Category {
        const char* word;
        std::uint32_t newer, readOnly, any, exists;
    };
    static const Category kCategories[] = {
        {"document", 2, 4, 1, 8},
        {"graphic", 64, 128, 32, 256},
        {"style", 2048, 4096, 1024, 8192},
        {"macro", 0x10000, 0x20000, 0x8000, 0x40000},
        {"associate", 0x200000, 0x400000, 0x100000, 0x800000},
    };
    for (const Category& c : kCategories) {
        if (status.rfind(c.word, 0) != 0) continue;
        std::uint32_t bits = c.any;
        const std::string rest = status.substr(std::string(c.word).size());
        if (rest.find("newer") != std::string::npos) bits |= c.newer | c.exists;
        if (rest.find("readonly") != std::string::npos) bits |= c.readOnly | c.exists;
        if (rest.find("exist") != std::string::npos) bits |= c.exists;
        if (rest.find("excluded") != std::string::npos) bits |= 0x1000000;
        if (rest.find("openfailed") != std::string::npos) bits |= 0x2000000;
        return bits;
    }
    return 0;
}

bool LumenwriteApp::CheckWrappedConflicts(const std::string& path)
{
    TextString setting;
    settings_->GetString(kManager.section, kConflictConditions, setting, kRead);
    std::vector<std::uint32_t> conditions;
    std::stringstream list(setting.c_str());
    for (std::string condition; std::getline(list, condition, '|');)
        if (const std::uint32_t bits = ParseWrapStatus(condition)) conditions.push_back(bits);
    if (conditions.empty()) return true;
    FileSpec log;
    if (!ReserveFreeFileName(log, FileSpec(GetFolderPath(kFolderTemporary)), TextString("_zks"), TextString(".log"))) return true;
    const std::string logPath = NativePath(log).c_str();
    outside::Run(kManager, {"/q", "/vm", logPath, "/u", path}, false);
    std::string affected;
    std::ifstream in(logPath, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::uint32_t bits = ParseWrapStatus(line.substr(0, blank));
        if (bits & 0x3000000) continue;
        for (const std::uint32_t condition : conditions) {
            if ((bits & condition) == condition) {
                affected += "\n" + Trimmed(line.substr(blank + 1));
                break;
            }
        }
    }
    in.close();
    DeletePath(log);
    return affected.empty() || ShowAlert(AlertAskYesNo, alertid::kAskUnwrapOverFiles, path.c_str(), affected.c_str()) == AlertAnswer::kYes;
}

bool LumenwriteApp::UnwrapDocument(const std::string& options, const std::string& path, std::string& mainDocument, bool findMainDocument)
{
    mainDocument.clear();
    if (!CheckWrappedConflicts(path)) return false;
    std::vector<std::string> arguments = lw::proc::SplitArguments(options);
    arguments.push_back(path);
    // The editor waits for the manager whatever its options: the document
    // it opens next is one the manager writes.
    if (outside::Run(kManager, arguments, true) == outside::RunResult::kEnded && findMainDocument) {
        mainDocument = ReadWrappedMainDocument(path);
        if (mainDocument.empty()) ShowAlert(AlertInfo, alertid::kNoMainDocument, path.c_str());
    }
    return true;
}

std::string LumenwriteApp::UnwrapOptions(const std::string& path) const
{
    TextString setting;
    settings_->GetString(kManager.section, kUnwrapOptions, setting, kRead);
    std::string options = WithoutSwitches(setting.c_str());
    const FileSpec file(TextString(path.c_str()));
    if (file.IsUrl() || (FileExists(file) && !TestFileAttributes(file, 2) && IsFolderWritable(file, true))) options += " /ro";
    return options + " /u ";
}
