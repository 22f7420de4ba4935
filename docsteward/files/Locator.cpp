/*
 * Finds files that are not where a document says. FolderSearch looks through a folder tree level
 * by level and keeps the levels it has read for later searches. FileLocator::Locate goes from the
 * cheapest guess to the dearest: the name as given, places near the referring document, folders
 * learned from earlier answers, and last a question to the user, whose answer is remembered for
 * the following files.
 */
#include "Locator.h"

#include <cctype>

#include "BatchOptions.h"
#include "DirScan.h"
#include "FileSets.h"
#include "FileUtil.h"
#include "Services.h"

namespace {

constexpr int kAskLocate = 1257;
constexpr int kFileNotFound = 1250;

TextString FolderText(const FileSpec& path) { return path.GetDirectory().GetText(); }

}  // namespace

FolderSearch::FolderSearch(const FileSpec& root)
{
    FileSpec folder = root;
    folder.AddTrailingSeparator();
    levels_.push_back({folder.GetText()});
}

// The first hit on the nearest level wins, and path is left alone on failure. The level pointer
// holds just until the next call of NextLevel, whose push_back may move the levels.
bool FolderSearch::FindFile(FileSpec& path)
{
    const TextString name = path.GetFileName(false).GetText();
    if (name.IsEmpty()) return false;
    for (std::size_t index = 0;; ++index) {
        const Level* level = index == 0 ? &levels_[0] : NextLevel(index - 1);
        if (!level) return false;
        for (const TextString& folder : *level) {
            const FileSpec candidate(folder + name);
            if (FileExists(candidate) || IsDirectory(candidate)) {
                path = candidate;
                return true;
            }
        }
    }
}

// Returns the level below index, reading it from disk the first time. The level without folders is
// stored too: FindFile passes over it, and its next call gets null, which ends the search.
const FolderSearch::Level* FolderSearch::NextLevel(std::size_t index)
{
    if (index + 1 < levels_.size()) return &levels_[index + 1];
    if (!moreLevels_) return nullptr;
    Level next;
    for (const TextString& folder : levels_[index]) AddSubfolders(next, folder);
    if (next.empty()) moreLevels_ = false;
    levels_.push_back(std::move(next));
    return &levels_.back();
}

void FolderSearch::AddSubfolders(Level& level, const TextString& folder)
{
    DirScan scan;
    TextString name;
    for (bool more = scan.FindFirst(folder + "*", name); more; more = scan.FindNext(name)) {
        // Skipping names with a leading dot keeps out "." and "..", which would make the walk
        // endless, and dot folders as well.
        if (name.IsEmpty() || name[0] == '.' || !scan.IsDirectoryEntry()) continue;
        level.push_back(folder + name + "\\");
    }
}

FileLocator::FileLocator()
{
    TextString value = steward::ReadSetting(kSectionFileSets, kKeyAskForExcluded);
    LowerCaseText(value.GetBuffer(value.GetLength()));
    value.ReleaseBuffer();
    askForExcluded_ = value == "true";
}

void FileLocator::AddSubstitution(const TextString& oldFolder, const TextString& newFolder)
{
    pairs_.insert(pairs_.begin(), Substitution{oldFolder, newFolder});
}

// Each call goes on behind the last hit, so one folder can have several replacements. Running out
// resets the cursor, but a caller that stops at a hit leaves it in the middle, hence the Rewind in
// Locate.
bool FileLocator::NextSubstitution(const TextString& folder, TextString& newFolder)
{
    for (; cursor_ < pairs_.size(); ++cursor_) {
        if (pairs_[cursor_].oldFolder == folder) {
            newFolder = pairs_[cursor_].newFolder;
            ++cursor_;
            return true;
        }
    }
    cursor_ = 0;
    return false;
}

void LogMissingPlotFile(const FileSpec& name, std::uint32_t classWord)
{
    const steward::BatchOptions& options = steward::Options();
    if ((classWord & FC_EXCLUDED) || !options.plotPicturesOnly || options.listFile.IsEmpty()) return;
    steward::AppendLog(options.listFile, name.GetText(), true);
}

// found is meaningful just for the two located results; after a skip it may hold the last place
// tried. A quiet run never gets as far as the question, and an excluded file is skipped without
// one unless the setting asks for it.
LocateResult FileLocator::Locate(const FileSpec& name, FileSpec& found, const FileSpec* referring, std::uint32_t classWord)
{
    found = name;
    if (FileExists(found)) return kLocatedInPlace;
    if (referring && !referring->IsEmpty()) {
        found = name;
        if (found.ReplaceRoot(*referring) && IsPlainFile(found)) return kLocatedElsewhere;
        found = FileSpec(referring->GetDirectory(), name.GetFileName(false).GetText());
        if (IsPlainFile(found)) return kLocatedElsewhere;
    }
    const steward::BatchOptions& options = steward::Options();
    if (options.quiet) {
        LogMissingPlotFile(name, classWord);
        return kLocateSkipped;
    }
    const TextString folder = FolderText(name);
    const TextString fileName = name.GetFileName(false).GetText();
    Rewind();
    TextString newFolder;
    while (NextSubstitution(folder, newFolder)) {
        FileSpec candidate(newFolder);
        candidate.AddTrailingSeparator();
        found = FileSpec(candidate.GetText() + fileName);
        if (IsPlainFile(found)) return kLocatedElsewhere;
    }
    int answer = steward::kIdNo;
    if (!(classWord & FC_EXCLUDED) || askForExcluded_) {
        answer = steward::ShowMessage(steward::kYesNoCancel, kAskLocate, name.GetText().c_str());
        // The list names every missing file, whatever the user answered.
        if (options.plotPicturesOnly && !options.listFile.IsEmpty()) steward::AppendLog(options.listFile, name.GetText(), true);
    }
    if (answer == steward::kIdCancel) return kLocateCancelled;
    if (answer != steward::kIdYes) return kLocateSkipped;
    found = name;
    TextString filter, extension;
    steward::BuildFileFilter(0x01, 0x2E, filter, extension);
    if (steward::ChooseExistingFile(found, filter)) {
        // One answer serves a whole folder: after C:\old\a.eps was found as D:\new\a.eps,
        // C:\old\b.eps is tried as D:\new\b.eps without a question.
        AddSubstitution(folder, FolderText(found));
        if (IsPlainFile(found)) return kLocatedElsewhere;
    }
    steward::ShowMessage(steward::kWarning, kFileNotFound, name.GetText().c_str());
    return kLocateSkipped;
}
