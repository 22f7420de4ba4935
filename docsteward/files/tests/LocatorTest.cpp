/*
 * Checks two ways of finding a file again: a search through the folders below a root, and a
 * locator that can use the recorded path, the referring document's folder or a replaced folder,
 * and otherwise asks the user. Both tests build small trees in a scratch folder and run a table of
 * cases on them. The locator's questions go to a host with a preset answer and a counter, so a
 * case checks both the outcome and whether the user was disturbed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BatchOptions.h"
#include "FileSets.h"
#include "Locator.h"
#include "Services.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }
// The closing slash marks the path as a folder, where Spec would pass its last part as a file
// name.
FileSpec Folder(const fs::path& path) { return FileSpec(TextString((path.string() + "/").c_str())); }

TEST(FolderSearch, NearestLevelFirstAndNoDotFolders)
{
    const auto dir = ScratchDir();
    for (const char* folder : {"a/b/c", "z/y", ".hidden", "m/pkg"}) fs::create_directories(dir / folder);
    WriteScratch(dir / "a/b/c", "deep.sty", "");
    WriteScratch(dir / "z/y", "deep.sty", "");
    WriteScratch(dir / ".hidden", "secret.sty", "");
    struct Case {
        const char* name;
        const char* found;  // relative to the root; empty: not found
    } cases[] = {
        {"deep.sty", "z/y/deep.sty"},  // level 2 before level 3 (a/b/c), whatever the listing order
        {"secret.sty", ""},
        {"pkg", "m/pkg"},  // a folder of the name counts
        {"absent.sty", ""},
    };
    // One search serves all the cases, so a result must not depend on what was looked up before.
    FolderSearch search(Folder(dir));
    for (const Case& c : cases) {
        FileSpec path(c.name);
        const bool found = search.FindFile(path);
        EXPECT_EQ(found, *c.found != 0) << c.name;
        // FindFile replaces the bare name in path with the place found, so after a miss there is
        // nothing to compare.
        if (!found) continue;
        EXPECT_EQ(fs::relative(path.FormatPath(kPathStyleUnix).str(), dir).generic_string(), c.found) << c.name;
    }
}

// Answers every question with one answer and counts the questions.
class AnsweringHost : public steward::ReportHost {
public:
    explicit AnsweringHost(int answer) : answer_(answer) {}
    int MessageBox(steward::MessageKind kind, const TextString&) override
    {
        // Other kinds of message get OK and are not counted.
        if (kind == steward::kYesNoCancel) ++questions;
        return kind == steward::kYesNoCancel ? answer_ : steward::kIdOk;
    }
    int Confirm(const TextString&, bool) override { return steward::kIdYes; }
    void ShowStatusById(int) override {}
    void SetStatusText(const TextString&) override {}
    void StepProgress() override {}
    int questions = 0;

private:
    int answer_;
};

TEST(FileLocator, FindsMovedFilesAndAsksOnlyWhenItMust)
{
    const auto dir = ScratchDir();
    fs::create_directories(dir / "doc");
    fs::create_directories(dir / "new/pics");
    WriteScratch(dir / "doc", "main.tex", "");
    WriteScratch(dir / "doc", "beside.png", "");
    WriteScratch(dir / "new/pics", "b.png", "");
    const FileSpec referring = Spec(dir / "doc/main.tex");
    // This folder is not created. Its text ends in a slash, so a file name can follow it directly:
    // old/pics/b.png turns into new/pics/b.png, which exists.
    const std::string old = Folder(dir / "old/pics").GetText().str();
    struct Case {
        const char* what;
        std::string name;
        FileClass classWord;
        int answer;
        bool quiet;
        LocateResult result;
        int questions;
    } cases[] = {
        {"in place", (dir / "doc/main.tex").string(), FC_DOCUMENT, steward::kIdNo, false, kLocatedInPlace, 0},
        {"beside the referring document", "/gone/folder/beside.png", FC_IMPORTED_PICTURE, steward::kIdNo, false, kLocatedElsewhere, 0},
        {"a folder the user pointed to", old + "b.png", FC_IMPORTED_PICTURE, steward::kIdNo, false, kLocatedElsewhere, 0},
        {"the folder in other case is no match", Folder(dir / "OLD/pics").GetText().str() + "b.png", FC_IMPORTED_PICTURE, steward::kIdNo,
         false, kLocateSkipped, 1},
        {"cancelled", "/gone/x.png", FC_IMPORTED_PICTURE, steward::kIdCancel, false, kLocateCancelled, 1},
        {"excluded: no question", "/gone/x.png", FC_IMPORTED_PICTURE | FC_EXCLUDED, steward::kIdCancel, false, kLocateSkipped, 0},
        {"quiet: no question", "/gone/x.png", FC_IMPORTED_PICTURE, steward::kIdCancel, true, kLocateSkipped, 0},
    };
    for (const Case& c : cases) {
        // In the excluded and quiet cases the host would answer Cancel, and a question would then
        // end in kLocateCancelled. Getting kLocateSkipped with a count of zero shows that none was
        // asked.
        AnsweringHost host(c.answer);
        steward::SetReportHost(&host);
        steward::Options().quiet = c.quiet;
        FileLocator locator;
        locator.AddSubstitution(TextString(old.c_str()), Folder(dir / "new/pics").GetText());
        FileSpec found;
        EXPECT_EQ(locator.Locate(FileSpec(TextString(c.name.c_str())), found, &referring, c.classWord), c.result) << c.what;
        EXPECT_EQ(host.questions, c.questions) << c.what;
        if (c.result == kLocatedElsewhere) { EXPECT_TRUE(fs::is_regular_file(found.FormatPath(kPathStyleUnix).str())) << c.what; }
    }
    // The hosts were locals of the loop, and the options are global, so both are put back for the
    // tests that follow.
    steward::SetReportHost(nullptr);
    steward::Options() = steward::BatchOptions();
}

}  // namespace
