/*
 * Runs copy, rename, delete, wrap and unwrap on the paper's files and judges them by what lies on
 * disk afterwards. The operations share a pattern: collect or read a list of files, settle the
 * targets, then run. The main yardstick is a set of rows collected from the untouched sources in
 * SetUp; collecting again from the result must give the same rows, which it can do only if the
 * references in the written files still work. Where messages matter, a recording host takes the
 * place of the user and is removed at the end of the test.
 */
#include <sys/stat.h>

#include "LineStreams.h"
#include "PaperFixture.h"
#include "Transfer.h"
#include "WrapArchive.h"

using namespace paper;

namespace {

// Records the messages the operations show.
class RecordingHost : public steward::ReportHost {
public:
    // The kind is ignored, so notices and questions are recorded alike and get the same preset
    // answer.
    int MessageBox(steward::MessageKind, const TextString& text) override
    {
        messages.push_back(text.str());
        return answer;
    }
    int Confirm(const TextString&, bool) override { return steward::kIdYes; }
    void ShowStatusById(int) override {}
    void SetStatusText(const TextString&) override {}
    void StepProgress() override {}
    std::vector<std::string> messages;
    int answer = steward::kIdOk;
};

class TransferTest : public PaperTest {
protected:
    // The rows of the set collected from a document, all files found.
    std::vector<std::string> CollectedRows(const fs::path& document, const fs::path& root)
    {
        // Collects afresh from disk, so that no state of the operation under test can hide a
        // broken reference. The rows are relative to root, which lets trees in different places be
        // compared.
        DocumentFiles files;
        EXPECT_TRUE(files.SetDocument(Spec(document)));
        EXPECT_TRUE(files.Collect(kCollectForCopy));
        files.CollectAssociates(kSectionFileSets, kKeyCopyAssociates);
        return Rows(files.Set(), root);
    }

    bool Wrap(const fs::path& document, const fs::path& output)
    {
        // Collect comes first because Run writes the collected set to output. A document that
        // cannot be collected ends here, before Run.
        WrapOperation wrap;
        if (!wrap.Collect(Spec(document))) return false;
        wrap.output = Spec(output);
        return wrap.Run();
    }

    bool Unwrap(const fs::path& archive, const fs::path& folder)
    {
        // The order matters: ReadFileList gets the entries from the archive, PlanTargets gives
        // them their places and Run writes them. No macro folder is set, and the round-trip test
        // expects the macro files in the document folder as well.
        UnwrapOperation unwrap;
        unwrap.archive = Spec(archive);
        unwrap.documentFolder = Spec(folder.string() + "/");
        if (!unwrap.ReadFileList()) return false;
        unwrap.PlanTargets();
        return unwrap.Run();
    }

    void SetUp() override
    {
        PaperTest::SetUp();
        // This must follow the base SetUp, which copies the sources and supplies the strings and
        // settings that collecting the associates needs.
        paperRows = CollectedRows(source / "main.tex", source);
    }

    std::vector<std::string> paperRows;
};

TEST_F(TransferTest, CopyKeepsTheSetWorkingAndTheSourceIntact)
{
    const std::set<std::string> before = Tree(source);
    const fs::path destination = dir / "copy";
    CopyOperation copy;
    ASSERT_TRUE(copy.Collect(Spec(source / "main.tex")));
    copy.target = Spec(destination.string() + "/");
    copy.PlanTargets();
    copy.KeepPicturesWithDocuments();
    ASSERT_TRUE(copy.Run());
    EXPECT_EQ(Tree(source), before);
    EXPECT_EQ(CollectedRows(destination / "main.tex", destination), paperRows);
    // The references in main.tex hold unchanged in the new place, so its bytes must not change;
    // chap1.tex, with its whole path, is the text that does.
    EXPECT_EQ(ReadBytes((destination / "main.tex").string()), ReadBytes((source / "main.tex").string()));
    EXPECT_EQ(ReadBytes((destination / "pics/sub/fig3.png").string()), ReadBytes((source / "pics/sub/fig3.png").string()));
    // The stale whole path now names the copied picture.
    EXPECT_NE(ReadBytes((destination / "chap1.tex").string()).find("{" + (destination / "fig2.png").string() + "}"), std::string::npos);
}

TEST_F(TransferTest, AFailedCopyLeavesTheSourceAndNoCutFiles)
{
    const std::set<std::string> before = Tree(source);
    RecordingHost host;
    steward::SetReportHost(&host);
    steward::SetQuietMode(false);
    // Each string is its own number, so a message can be recognised by its id: the failed copy
    // shows up as "1255".
    steward::SetStringSource([](int id) { return TextString(std::to_string(id).c_str()); });
    struct Case {
        int answer;
        bool finished;
    } cases[] = {{steward::kIdOk, true}, {steward::kIdCancel, false}};
    for (const Case& c : cases) {
        const fs::path destination = dir / ("copy" + std::to_string(c.answer));
        fs::create_directories(destination);
        // A plain file called pics keeps the folder of that name from being made. The three
        // pictures below it (fig1, fig4 and sub/fig3) therefore fail, while fig2.png lies beside
        // the document and can be copied.
        WriteScratch(destination, "pics", "a file where the pictures' folder would go");
        host.answer = c.answer;
        host.messages.clear();
        CopyOperation copy;
        ASSERT_TRUE(copy.Collect(Spec(source / "main.tex")));
        copy.target = Spec(destination.string() + "/");
        copy.PlanTargets();
        EXPECT_EQ(copy.Run(), c.finished);
        // With OK the run goes on past each failed picture and gives three messages; with Cancel
        // it stops at the first and gives one.
        EXPECT_EQ(host.messages, std::vector<std::string>(c.finished ? 3 : 1, "1255")) << c.answer;
        EXPECT_EQ(Tree(source), before);
        for (const std::string& file : Tree(destination)) {
            // Temporary names carry a tilde, as in the text writer's .dsw~ ending, so a tilde here
            // would mean that an unfinished file was left behind.
            EXPECT_EQ(file.find('~'), std::string::npos) << file;
            // pics is the blocking file itself and chap1.tex gets a new picture path, so neither
            // can equal its source.
            if (file == "pics" || file == "chap1.tex") continue;
            EXPECT_EQ(ReadBytes((destination / file).string()), ReadBytes((source / file).string())) << file;
        }
    }
    // The fixture's TearDown does not reset the report host, and this one is a local about to go
    // out of scope.
    steward::SetReportHost(nullptr);
}

TEST_F(TransferTest, CopyIntoItsOwnFolderRewritesInPlace)
{
    // Read beforehand, because source and target are the same file and the run leaves nothing else
    // to compare with.
    const std::string picture = ReadBytes((source / "pics/fig1.png").string());
    CopyOperation copy;
    ASSERT_TRUE(copy.Collect(Spec(source / "main.tex")));
    copy.target = Spec(source.string() + "/");
    copy.PlanTargets();
    ASSERT_TRUE(copy.Run());
    EXPECT_FALSE(fs::exists(source / "~~~dmtmp.tex"));
    EXPECT_EQ(ReadBytes((source / "pics/fig1.png").string()), picture);
    EXPECT_EQ(CollectedRows(source / "main.tex", source), paperRows);
}

TEST_F(TransferTest, RenameMovesAndRenamedFilesAreFoundAgain)
{
    CopyOperation rename;
    ASSERT_TRUE(rename.Collect(Spec(source / "main.tex")));
    rename.target = Spec(source / "main.tex");
    // PrepareRename stands where a copy has PlanTargets. The loop below must come after it and
    // before RunRename, since it overrides the targets of two entries and leaves the others as
    // prepared.
    rename.PrepareRename();
    for (FileEntry& entry : rename.files.Set().Entries()) {
        const std::string name = entry.found.GetFileName(false).GetText().str();
        if (name == "chap1.tex") entry.SetTarget(Spec(source / "chapter.tex"));
        if (name == "fig1.png") entry.SetTarget(Spec(source / "pics" / "first.png"));
    }
    ASSERT_TRUE(rename.RunRename());
    EXPECT_FALSE(fs::exists(source / "chap1.tex"));
    EXPECT_FALSE(fs::exists(source / "pics/fig1.png"));
    std::vector<std::string> expected = paperRows;
    std::replace(expected.begin(), expected.end(), std::string("2 chap1.tex"), std::string("2 chapter.tex"));
    std::replace(expected.begin(), expected.end(), std::string("8 pics/fig1.png"), std::string("8 pics/first.png"));
    // The replacement breaks the order: fig1.png stood before fig4.png, but first.png sorts after
    // it, and Rows returns sorted rows.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(CollectedRows(source / "main.tex", source), expected);
}

TEST_F(TransferTest, DeleteRemovesExactlyTheSet)
{
    DeleteOperation remove;
    ASSERT_TRUE(remove.Collect(Spec(source / "main.tex"), false));
    ASSERT_TRUE(remove.Run());
    // What is left: the preamble input and the package (macro files), the
    // notes and nothing else; main.aux is an associate of a delete.
    EXPECT_EQ(Tree(source), (std::set<std::string>{"defs.tex", "mymacros.sty", "notes.txt"}));
}

TEST_F(TransferTest, WrapThenUnwrapGivesTheSameFiles)
{
    const fs::path archive = dir / "paper.rap";
    ASSERT_TRUE(Wrap(source / "main.tex", archive));
    const fs::path out = dir / "out";
    ASSERT_TRUE(Unwrap(archive, out));
    std::set<std::string> expected = Tree(source);
    // The wrap's associates list has .bib but not .aux, and notes.txt is not part of the document,
    // so neither goes into the archive. The macro files stay in the expected set, unlike in a
    // copy.
    expected.erase("main.aux");
    expected.erase("notes.txt");
    EXPECT_EQ(Tree(out), expected);
    for (const std::string& file : expected) {
        // chap1.tex comes back with a new whole path for fig2.png, which is checked after the
        // loop, so its bytes differ.
        if (file == "chap1.tex") continue;
        EXPECT_EQ(ReadBytes((out / file).string()), ReadBytes((source / file).string())) << file;
    }
    EXPECT_NE(ReadBytes((out / "chap1.tex").string()).find("{" + (out / "fig2.png").string() + "}"), std::string::npos);
    EXPECT_EQ(CollectedRows(out / "main.tex", out), paperRows);
}

TEST_F(TransferTest, PicturesFromElsewhereDoNotClash)
{
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // Two pictures share a name but not a folder. Inside the archive both belong under graphics,
    // so the second is stored as p__1.png and its reference in the text must follow. The contents
    // differ so that a mix-up would show.
    WriteScratch(dir / "a", "p.png", "first");
    WriteScratch(dir / "b", "p.png", "second");
    WriteScratch(source, "two.tex",
                 "\\begin{document}\r\n\\includegraphics{" + (dir / "a/p.png").string() + "}\r\n\\includegraphics{" +
                     (dir / "b/p.png").string() + "}\r\n");
    const fs::path archive = dir / "two.rap";
    ASSERT_TRUE(Wrap(source / "two.tex", archive));
    const std::string wrapped = ReadBytes(archive.string());
    EXPECT_NE(wrapped.find("\\includegraphics{/document/graphics/p.png}"), std::string::npos);
    EXPECT_NE(wrapped.find("\\includegraphics{/document/graphics/p__1.png}"), std::string::npos);
    const fs::path out = dir / "out";
    ASSERT_TRUE(Unwrap(archive, out));
    EXPECT_EQ(ReadBytes((out / "graphics/p.png").string()), "first");
    EXPECT_EQ(ReadBytes((out / "graphics/p__1.png").string()), "second");
}

TEST_F(TransferTest, UnwrapWritesOnlyInsideItsFolders)
{
    RecordingHost host;
    steward::SetReportHost(&host);
    steward::SetQuietMode(false);
    steward::Options().quiet = false;
    const fs::path archive = dir / "paper.rap";
    ASSERT_TRUE(Wrap(source / "main.tex", archive));
    const std::string bytes = ReadBytes(archive.string());

    struct Case {
        const char* name;
        std::string archiveBytes;
        std::function<void(const fs::path& out)> prepare;
        std::vector<std::string> missing;  // files of the set not written
    };
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    // Cut inside the last picture: it and the file after it are missing.
    const std::string cut = bytes.substr(0, bytes.find("End /document/pics/fig4.png") - 300);
    // With pics as a link, the three pictures below it must stay unwritten. In the cut archive the
    // bytes stop 300 before the End marker of fig4.png, so that picture is incomplete and main.bib
    // is not reached; files that came earlier may be written, but must be whole.
    const Case cases[] = {
        {"a folder of the target is a link to elsewhere",
         bytes,
         [&](const fs::path& out) {
             fs::create_directories(out);
             fs::create_directory_symlink(outside, out / "pics");
         },
         {"pics/fig1.png", "pics/fig4.png", "pics/sub/fig3.png"}},
        {"the target file is a link",
         bytes,
         [&](const fs::path& out) {
             fs::create_directories(out);
             fs::create_symlink(outside / "victim.tex", out / "main.tex");
         },
         {"main.tex"}},
        {"cut inside a picture", cut, [](const fs::path&) {}, {"pics/fig4.png", "main.bib"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        const fs::path out = dir / "out";
        // remove_all deletes a link itself and not the folder behind it, so outside is untouched
        // by the clean-up. prepare then starts from an absent folder.
        fs::remove_all(out);
        c.prepare(out);
        // The document is wrapped once; each case puts its own bytes over the archive before
        // unwrapping.
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << c.archiveBytes;
        // The result is not looked at: the checks are what lies on disk and that a message was
        // shown.
        Unwrap(archive, out);
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_FALSE(host.messages.empty());
        // is_regular_file follows links, hence the second test: a name that is still a link does
        // not count as written.
        for (const std::string& file : c.missing) EXPECT_FALSE(fs::is_regular_file(out / file) && !fs::is_symlink(out / file)) << file;
        // Whatever was written is whole: no cut file, no temporary file.
        for (const auto& f : fs::recursive_directory_iterator(out)) {
            // Links are passed over here as well, and the iterator does not descend into linked
            // folders, so just the files really written below out are compared.
            if (!f.is_regular_file() || f.is_symlink()) continue;
            const std::string relative = fs::relative(f.path(), out).generic_string();
            ASSERT_TRUE(fs::exists(source / relative)) << relative;
            if (relative != "chap1.tex") { EXPECT_EQ(ReadBytes(f.path().string()), ReadBytes((source / relative).string())) << relative; }
        }
    }
    steward::SetReportHost(nullptr);
}

TEST_F(TransferTest, ParentDatumOfASubDocumentTwoFoldersDown)
{
    fs::create_directories(source / "a/b");
    WriteScratch(source, "book.tex", "\\begin{document}\r\n\\QSubDoc{Include deep}{\\input{a/b/deep.tex}}\r\n");
    // deep.tex lies two folders below book.tex and its datum starts with 2,2. After the move from
    // a/b to a it must start with 1,1, while the rest of the text stays as it is.
    WriteScratch(source / "a/b", "deep.tex", "%WYRDATA{LaTeXparent=2,2,book.tex}\r\n\\section{Deep}\r\n");
    CopyOperation rename;
    ASSERT_TRUE(rename.Collect(Spec(source / "book.tex")));
    // The datum names book.tex as parent, which must lead back to the existing entry and not add a
    // third.
    EXPECT_EQ(rename.files.Set().Entries().size(), 2u);  // the parent is the master itself
    rename.target = Spec(source / "book.tex");
    rename.PrepareRename();
    // The sub-document moves one folder up: its datum says so.
    rename.files.Set().Find(Spec(source / "a/b/deep.tex"), false)->SetTarget(Spec(source / "a/deep.tex"));
    ASSERT_TRUE(rename.RunRename());
    EXPECT_EQ(ReadBytes((source / "a/deep.tex").string()), "%WYRDATA{LaTeXparent=1,1,book.tex}\r\n\\section{Deep}\r\n");
    // The master's text follows the move, and the file at the old place must be gone, since this
    // is a rename and not a copy.
    EXPECT_NE(ReadBytes((source / "book.tex").string()).find("\\input{a/deep.tex}"), std::string::npos);
    EXPECT_FALSE(fs::exists(source / "a/b/deep.tex"));

    // Starting from the sub-document stops, naming its parent.
    RecordingHost host;
    steward::SetReportHost(&host);
    steward::SetQuietMode(false);
    // Just the refusal's string is supplied, and its %s takes the parent's path. That path comes
    // from the datum rewritten above: 1,1,book.tex read from the folder a leads one folder up.
    steward::SetStringSource([](int id) { return id == 1277 ? TextString("not a master: %s") : TextString(); });
    DocumentFiles files;
    ASSERT_TRUE(files.SetDocument(Spec(source / "a/deep.tex")));
    EXPECT_FALSE(files.Collect(kCollectForCopy));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "not a master: " + Spec(source / "book.tex").GetText().str());
    steward::SetReportHost(nullptr);
}

TEST_F(TransferTest, EntriesNamingPlacesOutsideAreRefused)
{
    // The check is called directly, with the two folders set and no archive read. Targets below
    // either folder are accepted although macros and out/a do not exist yet; a neighbouring folder
    // and a path elsewhere on the disk are refused.
    UnwrapOperation unwrap;
    unwrap.documentFolder = Spec(dir.string() + "/out/");
    unwrap.macroFolder = Spec(dir.string() + "/macros/");
    fs::create_directories(dir / "out");
    struct Case {
        std::string target;
        bool safe;
    } cases[] = {{dir.string() + "/out/a/b.tex", true},
                 {dir.string() + "/macros/m.sty", true},
                 {dir.string() + "/elsewhere/x.tex", false},
                 {"/etc/x.tex", false}};
    for (const Case& c : cases) EXPECT_EQ(unwrap.IsSafeTarget(FileSpec(TextString(c.target.c_str()))), c.safe) << c.target;
}

}  // namespace
