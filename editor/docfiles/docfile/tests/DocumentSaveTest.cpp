// Saving through the latex filter: the round trip of the test documents
// through the document file object, and saves that fail part-way.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocumentFileFixture.h"
#include "DocumentRoundTrip.h"

namespace {

using namespace docfiletest;

class DocumentSaveTest : public DocumentFileFixture {
protected:
    bool SaveTo(OpenDocument& open, const fs::path& target, std::uint32_t flags = 0, int kind = DocumentFileObject::kSaveAlways)
    {
        int value = 0;
        return open.file->Save(Spec(target), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), flags, kind, &value,
                               TextString());
    }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("lwz", 0) == 0) found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(DocumentSaveTest, RoundTripOfTheTestDocuments)
{
    // Copies of the documents: a document being read has its working store
    // beside it, and the checks running beside this test copy the test
    // data's folders.
    const fs::path latex = dir / "latex";
    fs::copy(kTestData / "latex", latex, fs::copy_options::recursive);
    std::vector<fs::path> documents = Documents(latex / "golden");
    for (const fs::path& p : Documents(latex / "real")) documents.push_back(p);
    for (const fs::path& p : Documents(latex)) documents.push_back(p);
    for (const fs::path& p : Documents(latex / "roundtrip-cases")) documents.push_back(p);
    ASSERT_GE(documents.size(), 10u);
    int allHeld = 0;
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const docroundtrip::Outcome o = docroundtrip::Run(pages, settings, kLatexLibrary, document, dir);
        if (roundtrip::IsFragment(roundtrip::ReadAll(document))) {
            EXPECT_FALSE(o.AllHeld());  // refused: nothing to write
            continue;
        }
        ASSERT_TRUE(o.read) << o.detail;
        const roundtrip::KnownGap* gap = roundtrip::FindKnownGap(document.filename().string());
        if (!gap) {
            EXPECT_TRUE(o.AllHeld()) << o.detail;
        } else {
            if (gap->words) { EXPECT_TRUE(o.wordsKept) << o.detail; }
            if (gap->paragraphs) { EXPECT_TRUE(o.sameParagraphs) << o.detail; }
            if (gap->stable) { EXPECT_TRUE(o.stable) << o.detail; }
        }
        if (o.AllHeld()) ++allHeld;
    }
    EXPECT_GE(allHeld, 4);
}

TEST_F(DocumentSaveTest, SaveReplacesTheFileAndKeepsABackupWhenAsked)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    const fs::path target = dir / "doc.tex";
    WriteAll(target, "previous\n");
    ASSERT_TRUE(SaveTo(*open, target, DocumentFileObject::kSaveKeepBackup));
    EXPECT_EQ(ReadAll(dir / "doc.bak"), "previous\n");
    const std::string saved = ReadAll(target);
    EXPECT_NE(saved.find("\\begin{document}"), std::string::npos);
    EXPECT_NE(saved.find("\\end{document}"), std::string::npos);
    EXPECT_TRUE(open->file->InSync());
    EXPECT_FALSE(open->file->IsModified(nullptr));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DocumentSaveTest, SaveKindsThatWriteNothing)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    const fs::path target = dir / "doc.tex";
    // Nothing modified: an ordinary save has nothing to do.
    EXPECT_TRUE(SaveTo(*open, target, 0, DocumentFileObject::kSaveOrdinary));
    EXPECT_FALSE(fs::exists(target));
    // Export is not a save.
    EXPECT_FALSE(open->file->SaveThroughFilter(Spec(target), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                               DocumentFileObject::kSaveExport, nullptr, TextString()));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(DocumentSaveTest, MissingFilterReportsAndLeavesTheFile)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    const fs::path target = dir / "doc.tex";
    WriteAll(target, "previous\n");
    Alerts alerts;
    int value = 0;
    EXPECT_FALSE(open->file->Save(Spec(target), FileSpec(), FileSpec(), Spec(dir / "nofilter.so"), 0, DocumentFileObject::kSaveAlways,
                                  &value, TextString()));
    EXPECT_TRUE(alerts.Saw(5152));
    EXPECT_EQ(ReadAll(target), "previous\n");
}

TEST_F(DocumentSaveTest, UnwritableFolderLeavesThePreviousFile)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const fs::path target = folder / "doc.tex";
    WriteAll(target, "previous\n");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The save runs in a child; as root it first becomes an ordinary
    // user, for whom the folder cannot be written.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        Alerts alerts;
        const bool saved = SaveTo(*open, target);
        ::_exit(saved ? 1 : alerts.Saw(5028) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save answered true; 2: no alert 5028; 3: no user to become";
    EXPECT_EQ(ReadAll(target), "previous\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(DocumentSaveTest, WriteFailingPartWayLeavesThePreviousFile)
{
    auto open = Open(kTestData / "latex" / "real" / "amsart-template.tex");
    ASSERT_TRUE(open->loaded);
    // A save that goes through tells how long the file is.
    ASSERT_TRUE(SaveTo(*open, dir / "whole.tex"));
    const rlim_t half = static_cast<rlim_t>(fs::file_size(dir / "whole.tex") / 2);
    ASSERT_GT(half, 100u);
    const fs::path target = dir / "doc.tex";
    const std::string previous(100, 'p');
    WriteAll(target, previous);
    // The child may write no more than half of it into any file: the
    // filter's writes fail part-way through the document.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{half, half};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Alerts alerts;
        const bool saved = SaveTo(*open, target);
        ::_exit(saved ? 1 : alerts.Saw(5020) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save answered true; 2: no alert 5020";
    EXPECT_EQ(ReadAll(target), previous);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DocumentSaveTest, TwoProgramsSavingIntoOneFolderAtOnceEachKeepTheirOwnFile)
{
    // Each program saves its own document again and again into the same
    // folder while the other does the same: every save goes through and
    // its file holds that program's document, never the other's or a mix.
    constexpr int kRounds = 150;
    auto ownRounds = [&](OpenDocument& open, const fs::path& target, const fs::path& reference) {
        const std::string expected = ReadAll(reference);
        for (int round = 0; round < kRounds; ++round) {
            if (!SaveTo(open, target)) return 2;
            if (ReadAll(target) != expected) return 3;
        }
        return 0;
    };
    auto mine = Open(kTestData / "latex" / "golden" / "math.tex", "mine.dbf");
    ASSERT_TRUE(mine->loaded);
    ASSERT_TRUE(SaveTo(*mine, dir / "mine-once.tex"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto theirs = Open(kTestData / "latex" / "golden" / "structure.tex", "theirs.dbf");
        const bool opened = theirs->loaded && SaveTo(*theirs, dir / "theirs-once.tex");
        const char go = opened ? 'y' : 'n';
        if (::write(ready[1], &go, 1) != 1 || !opened) ::_exit(1);
        ::_exit(ownRounds(*theirs, dir / "theirs.tex", dir / "theirs-once.tex"));
    }
    ::close(ready[1]);
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1 && go == 'y';
    ::close(ready[0]);
    const int mineResult = started ? ownRounds(*mine, dir / "mine.tex", dir / "mine-once.tex") : 0;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other program: 1: not opened; 2: a save failed; 3: its file held something else";
    EXPECT_EQ(mineResult, 0) << "2: a save failed; 3: the file held something else";
    EXPECT_NE(ReadAll(dir / "mine-once.tex"), ReadAll(dir / "theirs-once.tex"));
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace

namespace {

using namespace docfiletest;

// The document's lists are list tags of the program's screen tags.
class ListLabelDocumentTest : public DocumentFileFixture {};

// Opened paragraphs of a nested list: bullets outside, numbers counted
// from the items before inside.
TEST_F(ListLabelDocumentTest, LabelsOfANestedList)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    TableCursor* main = open->file->FindPart("MAIN");
    ASSERT_NE(main, nullptr);
    ElementRef ref;
    ref.Attach(main, 0, nullptr);
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    ByteBuffer buffer;
    for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
        const std::uint32_t n = open->file->ParagraphToken(ref, buffer);
        const std::string text(buffer.GetData() ? buffer.GetData() : "", n);
        if (text.find("et=\"itemize\"") == std::string::npos) continue;
        DocumentContext* context = open->file->EditContextFor(ref, open->tags.get());
        ASSERT_NE(context, nullptr);
        TextString label;
        if (open->file->ListEnvironmentText(*context, label, 0, nullptr)) outer.push_back(label.str());
        if (open->file->ListEnvironmentText(*context, label, 1, nullptr)) inner.push_back(label.str());
        EXPECT_FALSE(open->file->ListEnvironmentText(*context, label, 2, nullptr));
        open->file->ReleaseContext(ref);
    }
    // The program's screen tags make both lists list tags but set no
    // style: the store's defaults give the first byte of each (BIGBULLET,
    // ARABIC).
    // The labels are the document's own text: the bullet as an escape.
    EXPECT_EQ(outer, (std::vector<std::string>{"\\U{25cf}", "\\U{25cf}", "\\U{25cf}", "\\U{25cf}"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"1.", "2."}));
}

}  // namespace
