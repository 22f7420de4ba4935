// The record database saved beside a document: written and read back with
// its registries, and each recovery path with a damaged fixture. The
// user's document is never changed by a recovery it did not agree to.
#include <chrono>

#include "DocumentFileFixture.h"
#include "store/KeyedTableStore.h"

namespace docfiletest {
namespace {

// A label only the saved database knows: its presence tells that a
// document was reopened from the database rather than read again.
const char* const kMarker = "only-in-database";

class DocumentStoreTest : public DocumentFileFixture {
public:
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        document = dir / "floats.tex";
        fs::copy_file(kTestData / "latex" / "golden" / "floats.tex", document);
        original = ReadAll(document);
        first = Companion(document, ".lwd");
        second = Companion(document, ".lwb");
    }

    // Opens the document, adds the marker label and saves the database to
    // target; the document file is then made older than the database.
    void SaveDatabase(const fs::path& target)
    {
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        DocumentFileObject& file = *open->file;
        savedMain = Records(file, "MAIN");
        savedLabels = file.Labels()->EntryCount();
        savedOutline = file.Outline()->Count();
        ElementRef ref;
        ref.Attach(file.FindPart("MAIN"), 0, nullptr);
        ASSERT_TRUE(ref.MoveLast());
        ASSERT_EQ(file.Labels()->Add(kMarker, 4, ref, false), LabelRegistry::kAdded);
        ASSERT_TRUE(file.CopyStoreTo(3, open->identity(), open->tags.get(), Spec(target), false));
        Age(document);
    }

    static void Age(const fs::path& path) { fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2)); }

    static bool HasMarker(DocumentFileObject& file) { return file.Labels()->KindsOf(kMarker) != 0; }

    // A copy of a valid database whose version header says another version.
    void WriteOtherVersion(const fs::path& target, unsigned char low)
    {
        SaveDatabase(target);
        const fs::path scratch = dir / "version.dbf";
        fs::copy_file(target, scratch, fs::copy_options::overwrite_existing);
        KeyedTableStore store(pages);
        ASSERT_TRUE(store.Open(TextString(scratch.string().c_str()), 1, 1, true));
        ByteBuffer header;
        const unsigned char bytes[4] = {low, 0x00, 0x02, 0x00};
        header.Append(bytes, 4);
        ASSERT_TRUE(store.WriteSystemRecord(header, 2, 0));
        ASSERT_TRUE(store.Commit(0, 2));
        fs::copy_file(scratch, target, fs::copy_options::overwrite_existing);
        store.Close();
    }

    fs::path document;
    fs::path first;
    fs::path second;
    std::string original;
    std::vector<std::string> savedMain;
    int savedLabels = 0;
    int savedOutline = 0;
};

TEST_F(DocumentStoreTest, SavedDatabaseReopensWithItsRegistries)
{
    SaveDatabase(first);
    Alerts alerts;
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    DocumentFileObject& file = *open->file;
    EXPECT_TRUE(HasMarker(file));
    EXPECT_EQ(Records(file, "MAIN"), savedMain);
    EXPECT_EQ(file.Labels()->EntryCount(), savedLabels + 1);
    EXPECT_EQ(file.Outline()->Count(), savedOutline);
    // The document file is older than the database: not in step with it.
    EXPECT_FALSE(file.InSync());
    EXPECT_FALSE(file.IsReadOnly());
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(ReadAll(document), original);

    // Labels point at their paragraphs again.
    const LabelRegistry::Entry* entry = nullptr;
    ASSERT_TRUE(file.Labels()->Find(kMarker, 4, &entry));
    ByteBuffer text;
    EXPECT_GT(entry->element.ReadInto(text), 0u);
}

TEST_F(DocumentStoreTest, DamagedDatabasesFallBackToTheDocument)
{
    struct Case {
        const char* name;
        std::function<void(DocumentStoreTest&)> damage;
        unsigned alert;
    };
    const Case cases[] = {
        {"truncated",
         [](DocumentStoreTest& t) {
             t.SaveDatabase(t.first);
             const std::string bytes = ReadAll(t.first);
             WriteAll(t.first, bytes.substr(0, bytes.size() / 2));
         },
         5197},
        {"older version", [](DocumentStoreTest& t) { t.WriteOtherVersion(t.first, 0x0B); }, 5197},
        {"newer version", [](DocumentStoreTest& t) { t.WriteOtherVersion(t.first, 0x0D); }, 5198},
        {"not a database",
         [](DocumentStoreTest& t) {
             WriteAll(t.first, "This is a letter, not a record database.\n");
             Age(t.document);
         },
         5197},
        {"empty file",
         [](DocumentStoreTest& t) {
             WriteAll(t.first, "");
             Age(t.document);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(first);
        c.damage(*this);
        Alerts alerts;
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        // Read again from the document: complete, without the database's marker.
        EXPECT_FALSE(HasMarker(*open->file));
        EXPECT_EQ(Records(*open->file, "MAIN"), savedMain);
        EXPECT_TRUE(open->file->InSync());
        if (c.alert != 0) { EXPECT_TRUE(alerts.Saw(c.alert)); }
        EXPECT_EQ(ReadAll(document), original);
        open.reset();
        EXPECT_FALSE(fs::exists(dir / "work.dbf"));
    }
}

TEST_F(DocumentStoreTest, OlderDatabaseIsNotUsed)
{
    SaveDatabase(first);
    fs::last_write_time(document, fs::file_time_type::clock::now());
    fs::last_write_time(first, fs::file_time_type::clock::now() - std::chrono::hours(3));
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    EXPECT_FALSE(HasMarker(*open->file));
    EXPECT_TRUE(open->file->InSync());
}

TEST_F(DocumentStoreTest, ReadOnlyDatabaseOpensReadOnlyAndStays)
{
    SaveDatabase(first);
    fs::permissions(first, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string saved = ReadAll(first);
    {
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        EXPECT_TRUE(HasMarker(*open->file));
        EXPECT_TRUE(open->file->IsReadOnly());
    }
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(ReadAll(first), saved);
    EXPECT_EQ(ReadAll(document), original);
}

TEST_F(DocumentStoreTest, BackupDatabaseIsOfferedAndTaken)
{
    SaveDatabase(second);
    {
        Alerts alerts;  // answers No: the document is read
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        EXPECT_TRUE(alerts.Saw(5183));
        EXPECT_FALSE(HasMarker(*open->file));
        EXPECT_TRUE(fs::exists(second));
    }
    Alerts alerts;
    alerts.answer = AlertAnswer::kYes;
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    EXPECT_TRUE(HasMarker(*open->file));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(ReadAll(document), original);
}

TEST_F(DocumentStoreTest, EmergencyCopyReplacesTheDocumentOnlyWhenAccepted)
{
    const std::string emergency = "\\documentclass{article}\n\\begin{document}\nRescued words from the emergency copy.\n\\end{document}\n";
    Age(document);
    WriteAll(Companion(document, ".dmp"), emergency);
    {
        Alerts alerts;  // No: the document stays as it is
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        EXPECT_TRUE(alerts.Saw(5184));
        EXPECT_EQ(ReadAll(document), original);
        EXPECT_FALSE(fs::exists(Companion(document, ".bak")));
    }
    Alerts alerts;
    alerts.answer = AlertAnswer::kYes;
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    EXPECT_EQ(ReadAll(document), emergency);
    EXPECT_EQ(ReadAll(Companion(document, ".bak")), original);
    const std::vector<std::string> main = Records(*open->file, "MAIN");
    ASSERT_FALSE(main.empty());
    EXPECT_NE(main.front().find("Rescued words"), std::string::npos);
}

TEST_F(DocumentStoreTest, WorkingDatabaseMovesToANewPath)
{
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    const std::vector<std::string> main = Records(*open->file, "MAIN");
    const fs::path moved = dir / "moved.dbf";
    ASSERT_TRUE(open->file->MoveStoreTo(open->identity(), open->tags.get(), Spec(moved)));
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_EQ(Records(*open->file, "MAIN"), main);
    EXPECT_TRUE(open->file->CopyStoreTo(3, open->identity(), open->tags.get(), Spec(first), false));
    // A folder that does not exist: the database stays where it is.
    EXPECT_FALSE(open->file->MoveStoreTo(open->identity(), open->tags.get(), Spec(dir / "missing" / "x.dbf")));
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_EQ(Records(*open->file, "MAIN"), main);
    EXPECT_TRUE(open->file->CopyStoreTo(3, open->identity(), open->tags.get(), Spec(first), false));
}

TEST_F(DocumentStoreTest, CompareFilesBits)
{
    const fs::path older = dir / "older.txt";
    const fs::path newer = dir / "newer.txt";
    WriteAll(older, "a");
    WriteAll(newer, "b");
    Age(older);
    EXPECT_EQ(CompareFiles(Spec(dir / "missing"), Spec(newer)), 0);
    EXPECT_EQ(CompareFiles(Spec(newer), Spec(older)), 0x3);
    EXPECT_EQ(CompareFiles(Spec(older), Spec(newer)), 0x1);
    fs::permissions(newer, fs::perms::owner_read);
    EXPECT_EQ(CompareFiles(Spec(newer), Spec(older)), 0x7);
}

}  // namespace
}  // namespace docfiletest
