// Export through a filter, rewriting the document file, code pages, the
// computation definitions and the graphics table around a save.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocumentFileFixture.h"
#include "EngineManager.h"
#include "IntegerEngine.h"
#include "FileUtil.h"
#include "MultibyteConverter.h"
#include "platform/codepage/CodePage.h"
#include "platform/fs/FileSystem.h"

namespace {

using namespace docfiletest;

// The document's conversion: the multibyte converter over the written file.
class CodePageCallbacks : public DocumentFileCallbacks {
public:
    bool ConvertCodePage(const TextString& codePage, const FileSpec& source, const FileSpec& target) override
    {
        // Counted before anything can fail, so the tests see refused and broken conversions in the
        // count as well as good ones.
        ++conversions;
        if (failAfterWriting) {
            // A converter that broke off after part of its output.
            WriteAll(fs::path(NativeOf(target)), "half");
            return false;
        }
        // A converter that answers done without writing anything.
        if (claimWithoutWriting) return true;
        mbconvert::Settings settings;
        settings.codePage = std::atoi(codePage.c_str());
        // atoi gives 0 for text that is no number, so an unreadable code page is refused here
        // together with unknown ones, before the converter touches the target.
        if (settings.codePage <= 0 || !lwp::IsValidCodePage(static_cast<unsigned>(settings.codePage))) return false;
        mbconvert::Reporter reporter;
        return mbconvert::ConvertFile(source.GetText().str(), target.GetText().str(), settings, codePage.str(), reporter) == 1;
    }
    static std::string NativeOf(const FileSpec& spec)
    {
        // A path that has no native form is used as the FileSpec spells it.
        const std::optional<std::string> native = lwp::ToNativePath(spec.GetText().str());
        return native ? *native : spec.GetText().str();
    }
    int conversions = 0;
    // The two switches below make the conversion go wrong on purpose. This one is looked at first,
    // so it wins when both are set.
    bool failAfterWriting = false;
    bool claimWithoutWriting = false;
};

// Saves and exports documents in the fixture's scratch folder. The helpers cover the two ways a
// document gets written, SaveTo for a save and Export for the export command, and Leftovers then
// tells whether temporary files stayed behind.
class DocumentExportTest : public DocumentFileFixture {
protected:
    FileSpec Library() const { return FileSpec(TextString(kLatexLibrary.c_str())); }
    bool SaveTo(DocumentFileObject& file, const fs::path& target, int kind = DocumentFileObject::kSaveAlways, const char* codePage = "")
    {
        // Save wants a place for a value that these tests do not look at. The default empty code
        // page leaves the filter's output unconverted.
        int value = 0;
        return file.Save(Spec(target), FileSpec(), FileSpec(), Library(), 0, kind, &value, TextString(codePage));
    }
    // The export command of the document: an export copy of the source,
    // its part opened, exported, released and reset.
    bool Export(OpenDocument& source, const fs::path& output, const FileSpec& filter)
    {
        // The third argument, true, makes this an export copy; OpenWith passes false for an
        // ordinary document. ExportThroughFilter refuses the ordinary kind.
        DocumentFileObject copy(pages, nullptr, true, nullptr);
        // The part can be opened only once the store has been made from the source, and both use
        // the source's identity as the key. The && chain stops at the first step that fails.
        bool done = copy.CreateStore(*source.file, source.tags.get(), source.identity(), Spec(dir)) &&
                    copy.OpenPart(source.identity(), source.tags.get(), 0);
        int value = 0;
        done = done && copy.ExportThroughFilter(Spec(output), filter, *source.file, &value, TextString());
        // Releasing and resetting happen whether or not the export worked, so a failed export can
        // also be checked for leftovers.
        copy.ReleaseDocument(source.identity(), 0);
        copy.Reset();
        return done;
    }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 is a test for the prefix: names that start with lwz or lwx
            // count as temporary files, in subfolders too.
            if (name.rfind("lwz", 0) == 0 || name.rfind("lwx", 0) == 0) found.push_back(name);
        }
        return found;
    }
    // The document opened by a document file object with these callbacks.
    bool OpenWith(OpenDocument& open, const fs::path& document, DocumentFileCallbacks& callbacks)
    {
        // The tag store and the filter are handed to Load as plain pointers, so they are made
        // first and kept in open. The callbacks are passed by address; tests declare them before
        // the document so that they outlive it.
        open.tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
        open.filter = std::make_unique<FilterLibrary>(Library());
        open.file = std::make_unique<DocumentFileObject>(pages, nullptr, false, &callbacks);
        return open.file->Load(Spec(dir / "work.dbf"), FileSpec(), FileSpec(), Spec(document), open.filter.get(), open.tags.get()) &&
               open.file->OpenPart(open.identity(), open.tags.get(), 0);
    }
    // A document of the test data, copied into the scratch folder.
    fs::path Copy(const char* name)
    {
        const fs::path copy = dir / name;
        // Without an overwrite option copy_file throws when the target exists. Tests that copy the
        // same document in a loop therefore remove it at the end of each round.
        fs::copy_file(kTestData / "latex" / "golden" / name, copy);
        return copy;
    }
};

TEST_F(DocumentExportTest, ExportLeavesTheDocumentItsStateAndItsFileAlone)
{
    const fs::path document = Copy("structure.tex");
    const std::string original = ReadAll(document);
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    // Changed properties make the document modified.
    DocumentProperties changed;
    open->file->CopyPropertiesTo(changed);
    // Setting the properties is enough to mark the document modified, even though the values are
    // the ones just copied out.
    open->file->SetProperties(changed);
    ASSERT_TRUE(open->file->IsModified(nullptr));
    // Taken before the export, as the state that the export must leave untouched.
    const std::vector<std::string> records = Records(*open->file, "MAIN");

    Alerts alerts;
    const fs::path output = dir / "out" / "export.tex";
    fs::create_directory(dir / "out");
    ASSERT_TRUE(Export(*open, output, Library()));
    EXPECT_TRUE(alerts.ids.empty());

    // Still modified: an export is not a save, so it must not clear the mark that tells the user
    // about unsaved changes.
    EXPECT_TRUE(open->file->IsModified(nullptr));
    EXPECT_EQ(Records(*open->file, "MAIN"), records);
    EXPECT_EQ(ReadAll(document), original);
    EXPECT_TRUE(Leftovers().empty());
    // The export writes what a saved copy of the document holds.
    ASSERT_TRUE(SaveTo(*open->file, dir / "copy.tex", DocumentFileObject::kSaveCopy));
    // The saved copy serves as the reference. The search for a known heading makes sure that the
    // two are not equal merely by both being empty.
    EXPECT_EQ(ReadAll(output), ReadAll(dir / "copy.tex"));
    EXPECT_NE(ReadAll(output).find("\\section{Introduction}"), std::string::npos);
}

TEST_F(DocumentExportTest, OnlyAnExportCopyExports)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    int value = 0;
    // An ordinary document is asked to export itself, with a usable filter and target, so the
    // refusal can only come from the kind of object.
    EXPECT_FALSE(open->file->ExportThroughFilter(Spec(dir / "export.tex"), Library(), *open->file, &value, TextString()));
    EXPECT_FALSE(fs::exists(dir / "export.tex"));
}

TEST_F(DocumentExportTest, FailedExportsLeaveThePreviousOutput)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    const fs::path output = dir / "export.tex";
    // Recognizable content that no filter would write. Each block below makes the export fail at
    // another point and expects these 100 bytes back.
    const std::string previous(100, 'p');
    {
        // No filter library.
        WriteAll(output, previous);
        Alerts alerts;
        EXPECT_FALSE(Export(*open, output, Spec(dir / "nofilter.so")));
        EXPECT_TRUE(alerts.Saw(5152));
        EXPECT_EQ(ReadAll(output), previous);
    }
    {
        // A read-only output.
        ::chmod(output.c_str(), 0444);
        Alerts alerts;
        EXPECT_FALSE(Export(*open, output, Library()));
        // The alert number tells the causes apart: 5152 for the filter that cannot be loaded, 5028
        // for the output that cannot be written.
        EXPECT_TRUE(alerts.Saw(5028));
        EXPECT_EQ(ReadAll(output), previous);
        ::chmod(output.c_str(), 0644);
    }
    {
        // Writes that fail part-way: the child may write no more than 200
        // bytes into any file.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // A child process is used because the file size limit holds for the whole process, and an
        // ordinary process cannot raise its hard limit again. With SIGXFSZ ignored, a write beyond
        // the limit fails with an error instead of ending the child.
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // The export copy is made before the limit is set, so that it is the export's writing
            // that fails and not the making of the store.
            DocumentFileObject copy(pages, nullptr, true, nullptr);
            const bool made = copy.CreateStore(*open->file, open->tags.get(), open->identity(), Spec(dir)) &&
                              copy.OpenPart(open->identity(), open->tags.get(), 0);
            rlimit limit{200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            Alerts alerts;
            int value = 0;
            const bool exported = made && copy.ExportThroughFilter(Spec(output), Library(), *open->file, &value, TextString());
            // Reset is called by hand because _exit runs no destructors. _exit also keeps the
            // child from going on with the test program; its code carries the result to the
            // parent, 0 for a refused export with alert 5020.
            copy.Reset();
            ::_exit(!made ? 3 : exported ? 1 : alerts.Saw(5020) ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // False when a signal ended the child; the exit code has a meaning only after a normal
        // exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: exported; 2: no alert 5020; 3: no export copy";
        EXPECT_EQ(ReadAll(output), previous);
    }
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DocumentExportTest, RewriteWithoutChangesKeepsTheFileByteIdentical)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    const fs::path target = dir / "doc.tex";
    ASSERT_TRUE(SaveTo(*open->file, target));
    const std::string saved = ReadAll(target);
    const fs::path companion = dir / "doc.lwd";

    // Without the companion nothing is written.
    EXPECT_FALSE(open->file->RewriteDocumentFile(Spec(target), Spec(companion), Library(), TextString()));

    WriteAll(companion, "database");
    // Two hours back, so that a rewritten file is clearly newer whatever the resolution of the
    // file system's times.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(companion, old);
    fs::last_write_time(target, old);
    ASSERT_TRUE(open->file->RewriteDocumentFile(Spec(target), Spec(companion), Library(), TextString()));
    EXPECT_EQ(ReadAll(target), saved);
    // The bytes are equal, so the newer time is what shows that the file was really written. The
    // companion must then carry the same time as the document.
    EXPECT_GT(fs::last_write_time(target), old);
    EXPECT_EQ(GetFileModTime(Spec(companion)), GetFileModTime(Spec(target)));

    // A rewrite that fails leaves the file and the companion's time.
    fs::last_write_time(companion, old);
    Alerts alerts;
    EXPECT_FALSE(open->file->RewriteDocumentFile(Spec(target), Spec(companion), Spec(dir / "nofilter.so"), TextString()));
    EXPECT_EQ(ReadAll(target), saved);
    EXPECT_EQ(fs::last_write_time(companion), old);
    EXPECT_TRUE(Leftovers().empty());
}

// The document is asked to fill the options of every filter write, with
// the write's target and the filter's type already known.
TEST_F(DocumentExportTest, EveryFilterWriteLetsTheDocumentPrepareTheOptions)
{
    // Records the target and the filter type at the moment of each call, so a call that comes
    // before either is known would give a different string.
    struct Preparing : DocumentFileCallbacks {
        void PrepareFilterWrite(FilterLibrary& filter, const FileSpec& target) override
        {
            calls.push_back(target.GetText().str() + " type " + std::to_string(filter.Options().filterType));
        }
        std::vector<std::string> calls;
    } callbacks;
    const fs::path document = Copy("structure.tex");
    OpenDocument open;
    ASSERT_TRUE(OpenWith(open, document, callbacks));
    // Refused because this is not an export copy, which gives a write that does not happen.
    EXPECT_FALSE(open.file->ExportThroughFilter(Spec(dir / "no.tex"), Library(), *open.file, nullptr, TextString()));
    EXPECT_TRUE(callbacks.calls.empty()) << "nothing is asked for a write that does not happen";
    ASSERT_TRUE(SaveTo(*open.file, dir / "saved.tex"));
    // The export copy gets the same callbacks, so its write lands in the same list as the save.
    DocumentFileObject copy(pages, nullptr, true, &callbacks);
    ASSERT_TRUE(copy.CreateStore(*open.file, open.tags.get(), open.identity(), Spec(dir)) &&
                copy.OpenPart(open.identity(), open.tags.get(), 0));
    int value = 0;
    EXPECT_TRUE(copy.ExportThroughFilter(Spec(dir / "exported.tex"), Library(), *open.file, &value, TextString()));
    copy.ReleaseDocument(open.identity(), 0);
    copy.Reset();
    const std::string type = " type " + std::to_string(open.filter->GetType());
    // Comparing the whole list checks the order and the number as well: one call for the save, one
    // for the export and none for the refused attempt.
    EXPECT_EQ(callbacks.calls, (std::vector<std::string>{Spec(dir / "saved.tex").GetText().str() + type,
                                                         Spec(dir / "exported.tex").GetText().str() + type}));
}

TEST_F(DocumentExportTest, CodePageSaveWritesTheCodePageAndReadsBack)
{
    struct Case {
        // What each saved file must hold. 1253 has the Greek letters as single bytes, 1252 lacks
        // them and keeps the escapes, and 65001 is UTF-8, which has the Chinese character too.
        const char* codePage;
        std::vector<std::string> present;  // in the saved file
    };
    // The writer keeps accents as accent commands and writes other
    // characters as \U escapes; the code page turns those it has into its
    // bytes and leaves the others as escapes, never as a stand-in byte.
    const Case cases[] = {
        {"1253", {"Greek \xe1\xe2\xe3 and \xc1", "Caf\\'{e}", "\\U{4e2d}"}},
        {"1252", {"Greek \\U{3b1}\\U{3b2}\\U{3b3} and \\U{391}", "Caf\\'{e}", "\\U{4e2d}"}},
        {"65001", {"Greek \xce\xb1\xce\xb2\xce\xb3 and \xce\x91", "\xe4\xb8\xad"}},
    };
    const fs::path document = dir / "greek.tex";
    WriteAll(document, "\\documentclass{article}\n\\begin{document}\n\n"
                       "Greek \\U{3b1}\\U{3b2}\\U{3b3} and \\U{391}, Caf\\'{e} and \\U{4e2d} that 1253 lacks.\n\n"
                       "\\end{document}\n");
    CodePageCallbacks callbacks;
    OpenDocument open;
    ASSERT_TRUE(OpenWith(open, document, callbacks));
    // The paragraphs as first read, against which each converted file is compared after it is
    // opened again.
    const std::vector<std::string> paragraphs = Records(*open.file, "MAIN");

    // Without a code page the file keeps the filter's own form.
    ASSERT_TRUE(SaveTo(*open.file, dir / "plain.tex"));
    EXPECT_EQ(callbacks.conversions, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const fs::path target = dir / (std::string("cp") + c.codePage + ".tex");
        ASSERT_TRUE(SaveTo(*open.file, target, DocumentFileObject::kSaveAlways, c.codePage));
        EXPECT_TRUE(Leftovers().empty());
        const std::string saved = ReadAll(target);
        // rfind with position 0 demands this line at the very start of the file, naming the code
        // page that was used.
        EXPECT_EQ(saved.rfind(std::string("%mbconvert Version: 5.50.0.2953 CodePage: ") + c.codePage + "\n", 0), 0u) << saved.substr(0, 80);
        for (const std::string& text : c.present) EXPECT_NE(saved.find(text), std::string::npos) << text;
        // The document has no question mark of its own, so one in the output would be a character
        // that was lost.
        EXPECT_EQ(saved.find('?'), std::string::npos);
        // Opened again, the document has the same paragraphs.
        auto again = Open(target, "again.dbf");
        ASSERT_TRUE(again->loaded);
        EXPECT_EQ(Records(*again->file, "MAIN"), paragraphs);
    }
    // One conversion for each of the three code pages; the plain save before the loop added none.
    EXPECT_EQ(callbacks.conversions, 3);
}

TEST_F(DocumentExportTest, FailedConversionSavesTheFilterOutput)
{
    CodePageCallbacks callbacks;
    auto open = std::make_unique<OpenDocument>();
    open->tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
    open->filter = std::make_unique<FilterLibrary>(Library());
    open->file = std::make_unique<DocumentFileObject>(pages, nullptr, false, &callbacks);
    ASSERT_TRUE(open->file->Load(Spec(dir / "work.dbf"), FileSpec(), FileSpec(), Spec(Copy("structure.tex")), open->filter.get(),
                                 open->tags.get()) &&
                open->file->OpenPart(open->identity(), open->tags.get(), 0));
    // The filter's own output, used below as the reference for each of the failed conversions.
    ASSERT_TRUE(SaveTo(*open->file, dir / "plain.tex"));
    // A code page the converter does not know: the conversion fails and the
    // file is saved as the filter wrote it.
    ASSERT_TRUE(SaveTo(*open->file, dir / "other.tex", DocumentFileObject::kSaveAlways, "99999"));
    // The converter was asked and refused, so the equal files are not the result of a conversion
    // that was skipped.
    EXPECT_EQ(callbacks.conversions, 1);
    EXPECT_EQ(ReadAll(dir / "other.tex"), ReadAll(dir / "plain.tex"));
    EXPECT_TRUE(Leftovers().empty());
    // A conversion that wrote part of its file and failed: that file goes.
    callbacks.failAfterWriting = true;
    ASSERT_TRUE(SaveTo(*open->file, dir / "broken.tex", DocumentFileObject::kSaveAlways, "1252"));
    EXPECT_EQ(callbacks.conversions, 2);
    EXPECT_EQ(ReadAll(dir / "broken.tex"), ReadAll(dir / "plain.tex"));
    EXPECT_TRUE(Leftovers().empty());
    // A conversion that answered true and wrote nothing: its empty file
    // is not the document.
    callbacks.failAfterWriting = false;
    callbacks.claimWithoutWriting = true;
    ASSERT_TRUE(SaveTo(*open->file, dir / "unwritten.tex", DocumentFileObject::kSaveAlways, "1252"));
    EXPECT_EQ(callbacks.conversions, 3);
    EXPECT_EQ(ReadAll(dir / "unwritten.tex"), ReadAll(dir / "plain.tex"));
    EXPECT_TRUE(Leftovers().empty());
}

// Runs the export fixture with an IntegerEngine that knows a and b. Option 1 of the engine manager
// governs taking definitions into a saved document, option 0 giving them back on opening; both
// answer to 0, 1 and 2.
class ComputeDefinitionsTest : public DocumentExportTest {
protected:
    void SetUp() override
    {
        DocumentExportTest::SetUp();
        auto engine = std::make_unique<IntegerEngine>();
        // The address is taken before the manager receives ownership. It is for looking into the
        // engine during a test and must not be deleted here.
        engine_ = engine.get();
        EngineManager::Instance().StartEngine(1, std::move(engine));
        // The manager is the program's one: definitions an earlier test
        // made ("c = 1") would be saved with this test's document.
        EngineManager::Instance().ClearDefinitions();
        EngineManager::Instance().Define(TextString("a = 5"));
        EngineManager::Instance().Define(TextString("b = a*2"));
    }
    void TearDown() override
    {
        // The manager outlives the test, so both options go back to 0 before the engine is
        // stopped; otherwise they would carry over into later tests.
        EngineManager::Instance().SetOption(0, 0);
        EngineManager::Instance().SetOption(1, 0);
        EngineManager::Instance().Stop();
        DocumentExportTest::TearDown();
    }
    IntegerEngine& Engine() { return *engine_; }
    IntegerEngine* engine_ = nullptr;
    static std::string Definitions(DocumentFileObject& file)
    {
        const void* data = nullptr;
        int length = 0;
        int kind = 0;
        // Slot 19 holds the definitions one after another, each ended by a zero byte. The string
        // is therefore built with the length, as reading up to the first zero would give just the
        // first definition. A missing slot gives an empty string.
        if (!file.GetProperties()->GetSlot(19, data, length, kind)) return {};
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(length));
    }
};

TEST_F(ComputeDefinitionsTest, SavedDocumentKeepsTheEngineDefinitions)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    // With 2 the definitions are taken on saving without a question.
    EngineManager::Instance().SetOption(1, 2);
    const fs::path target = dir / "doc.tex";
    ASSERT_TRUE(SaveTo(*open->file, target));
    // The definitions as the document wrote them.
    const std::string expected = std::string("$a=5$") + '\0' + "$b=a\\cdot 2$" + '\0';
    EXPECT_EQ(Definitions(*open->file), expected);
    EXPECT_NE(ReadAll(target).find("%WYRDATA{ComputeDefs="), std::string::npos);

    // The saved file brings them back.
    auto again = Open(target, "again.dbf");
    ASSERT_TRUE(again->loaded);
    EXPECT_EQ(Definitions(*again->file), expected);

    // An engine without definitions leaves the document's.
    EngineManager::Instance().ClearDefinitions();
    // The engine has nothing to offer now, and the save must not replace the definitions read from
    // the file with an empty set.
    ASSERT_TRUE(SaveTo(*again->file, dir / "again.tex"));
    EXPECT_EQ(Definitions(*again->file), expected);
}

TEST_F(ComputeDefinitionsTest, OptionAndKindDecideWhetherDefinitionsAreTaken)
{
    struct Case {
        int option;
        int kind;
        int answer;
        bool taken;
    };
    // Option 0 takes nothing, and a saved copy takes nothing even with option 2. With option 1 the
    // answer decides; the last case answers No under option 2 to show that the answer is not
    // looked at.
    const Case cases[] = {
        {0, DocumentFileObject::kSaveAlways, AlertAnswer::kYes, false}, {2, DocumentFileObject::kSaveCopy, AlertAnswer::kYes, false},
        {1, DocumentFileObject::kSaveAlways, AlertAnswer::kNo, false},  {1, DocumentFileObject::kSaveAlways, AlertAnswer::kYes, true},
        {2, DocumentFileObject::kSaveAlways, AlertAnswer::kNo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " kind " << c.kind);
        auto open = Open(Copy("structure.tex"), "work.dbf");
        ASSERT_TRUE(open->loaded);
        EngineManager::Instance().SetOption(1, c.option);
        EngineManager::Instance().Define(TextString("c = 1"));  // a change to ask about
        Alerts alerts;
        alerts.answer = c.answer;
        ASSERT_TRUE(SaveTo(*open->file, dir / "doc.tex", c.kind));
        EXPECT_EQ(Definitions(*open->file).empty(), !c.taken);
        // Alert 5321 is the question itself, and it may appear only under option 1.
        EXPECT_EQ(alerts.Saw(5321), c.option == 1);
        // The document is closed before its file is removed, which clears the way for the next
        // round's copy.
        open.reset();
        fs::remove(dir / "structure.tex");
    }
}

// Reopening a saved document gives the engine its definitions back, as
// option 0 says: 2 at once, 1 when the user agrees, 0 never.
TEST_F(ComputeDefinitionsTest, ReopenedDocumentGivesTheEngineItsDefinitions)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    EngineManager::Instance().SetOption(1, 2);
    const fs::path target = dir / "doc.tex";
    ASSERT_TRUE(SaveTo(*open->file, target));
    open.reset();

    struct Case {
        int option;
        int answer;
        bool asked;
        bool restored;
    };
    // Where no question is due, the answer is the opposite of the expected result: No with 2, Yes
    // with 0. A question asked by mistake would change the outcome.
    const Case cases[] = {
        {2, AlertAnswer::kNo, false, true},
        {1, AlertAnswer::kYes, true, true},
        {1, AlertAnswer::kNo, true, false},
        {0, AlertAnswer::kYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " answer " << c.answer);
        EngineManager::Instance().ClearDefinitions();
        // Clearing the manager's definitions is not relied on to empty the engine, so its names
        // are emptied directly before q0c is put in.
        Engine().names.clear();
        Engine().names["q0c"] = 7;  // the engine's own, left alone on "No"
        EngineManager::Instance().SetOption(0, c.option);
        Alerts alerts;
        alerts.answer = c.answer;
        auto again = Open(target, "again.dbf");
        ASSERT_TRUE(again->loaded);
        EXPECT_EQ(alerts.Saw(5320), c.asked);
        // The engine knows the names with the prefix q0. Restoring computes them anew: a is 5 and
        // b is a*2, thus 10, while q0c stays next to them.
        const std::map<std::string, std::int64_t> restored = {{"q0a", 5}, {"q0b", 10}, {"q0c", 7}};
        const std::map<std::string, std::int64_t> kept = {{"q0c", 7}};
        EXPECT_EQ(Engine().names, c.restored ? restored : kept);
        again.reset();
        fs::remove(dir / "again.dbf");
    }
}

// A graphics table that records what saving tells it.
class RecordingGraphics : public DocumentGraphicsTable {
public:
    int SetDisplayMode(int mode) override
    {
        // Answers the mode it replaces, which lets the caller put it back after writing.
        const int previous = mode_;
        mode_ = mode;
        return previous;
    }
    void ParagraphWritten(const ElementRef&) override
    {
        ++written;
        // The mode is noted for each paragraph, so a change in the middle of a save would show.
        modesWhileWriting.push_back(mode_);
    }
    std::uint32_t Flags() const override { return flags; }
    void PrepareSave(int saveMode, std::uint32_t saveFlags) override
    {
        ++prepared;
        mode = saveMode;
        // The parameter hides the member of the same name, hence this.
        this->saveFlags = saveFlags;
    }
    void BeginFilterWrite(FilterOptions& options, const FileSpec& output, bool pdf, bool exporting) override
    {
        began.push_back({output.GetText().str(), pdf, exporting});
        // The filter's own graphics record is there to take the table's.
        recordThere = options.graphicsExport1 != nullptr;
    }
    void EndFilterWrite(FilterOptions&) override { ++ended; }
    struct Began {
        std::string output;
        bool pdf, exporting;
    };
    std::vector<Began> began;
    bool recordThere = false;
    int ended = 0;
    // The display mode, not to be confused with mode below, which holds the save mode given to
    // PrepareSave. It starts at 7 so that restoring it can be told from setting it to 0.
    int mode_ = 7;
    int written = 0;
    std::vector<int> modesWhileWriting;
    std::uint32_t flags = 0;
    int prepared = 0;
    int mode = 0;
    std::uint32_t saveFlags = 0;
};

class GraphicsSaveTest : public DocumentExportTest {
protected:
    void SetUp() override
    {
        DocumentExportTest::SetUp();
        // Tables made while this factory is set are RecordingGraphics, which is what makes the
        // static_casts in the tests below valid.
        Services().graphicsFactory = [](DocumentFileObject&) -> std::unique_ptr<DocumentGraphicsTable> {
            return std::make_unique<RecordingGraphics>();
        };
    }
    void TearDown() override
    {
        Services().graphicsFactory = nullptr;
        DocumentExportTest::TearDown();
    }
};

TEST_F(GraphicsSaveTest, PreparedWithTheSaveModeAndFlags)
{
    // kind, the flags, modified and extra go in; prepared, mode and flags are what the table must
    // have been told. The mode is listed without the 0x20 that the slot adds.
    struct Case {
        int kind;
        std::uint32_t documentFlags;
        std::uint32_t tableFlags;
        bool modified;
        std::uint32_t extra;
        int prepared;
        int mode;
        std::uint32_t flags;
    };
    const std::uint32_t keep = DocumentFileObject::kKeepCompanion;
    const std::uint32_t pending = DocumentGraphicsTable::kPendingFullSave;
    // An unmodified document is passed over with kind 1 but not with 2 or 3. The bits 8 and 4 that
    // document flags bring in appear with kind 1 alone, and a pending full save in the table takes
    // the 8 away again.
    const Case cases[] = {
        {1, 0, 0, false, 0, 0, 0, 0},  // nothing to save
        {2, 0, 0, false, 4, 1, 1, 4},  // saved anyway; the target is read-only
        {3, 0, 0, false, 0, 1, 5, 0},  // a copy
        {1, keep, 0, true, 0, 1, 1, 8},  // the database needs no full save
        {1, keep, pending, true, 0, 1, 1, 0}, {2, keep, 0, true, 0, 1, 1, 0},
        {1, 0x1000, 0, true, 0, 1, 1, 4},  // the document file is not rewritten
        {2, 0x1000, 0, true, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.documentFlags);
        auto open = Open(Copy("structure.tex"));
        ASSERT_TRUE(open->loaded);
        DocumentProperties properties;
        open->file->CopyPropertiesTo(properties);
        properties.SetFlags(c.documentFlags);
        // The GraphicsSave slot adds its 0x20 to every save mode.
        properties.SetSlot(75, nullptr, 0x21, DocumentProperties::kKindValue, false);
        open->file->SetProperties(properties);
        // Must follow SetProperties, which marks the document modified.
        if (!c.modified) open->file->ResetModified(nullptr);
        auto* table = static_cast<RecordingGraphics*>(open->file->GraphicsTable(true));
        ASSERT_NE(table, nullptr);
        table->flags = c.tableFlags;
        open->file->PrepareGraphicsSave(c.kind, c.extra);
        EXPECT_EQ(table->prepared, c.prepared);
        if (c.prepared) {
            // A kind 1 save thus arrives as 0x21 and a copy as 0x25.
            EXPECT_EQ(table->mode, c.mode | 0x20);
            EXPECT_EQ(table->saveFlags, c.flags);
        }
        open.reset();
        fs::remove(dir / "structure.tex");
    }
}

TEST_F(GraphicsSaveTest, TableFollowsTheParagraphsOfASaveButNotOfACopy)
{
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    auto* table = static_cast<RecordingGraphics*>(open->file->GraphicsTable(true));
    ASSERT_NE(table, nullptr);
    // Both parts are written by a save, so the table must hear of at least as many paragraphs as
    // they hold together.
    const std::size_t paragraphs = Records(*open->file, "MAIN").size() + Records(*open->file, "Abstract").size();
    ASSERT_TRUE(SaveTo(*open->file, dir / "doc.tex"));
    EXPECT_GE(static_cast<std::size_t>(table->written), paragraphs);
    // While the paragraphs are written the table stands in this mode, and afterwards the starting
    // mode 7 must be back.
    for (int mode : table->modesWhileWriting) EXPECT_EQ(mode, 0x10002);
    EXPECT_EQ(table->mode_, 7);  // restored
    const int written = table->written;
    ASSERT_TRUE(SaveTo(*open->file, dir / "copy.tex", DocumentFileObject::kSaveCopy));
    // The count stands still, so a saved copy tells the table about no paragraph.
    EXPECT_EQ(table->written, written);
}

TEST_F(GraphicsSaveTest, SavesForTypesettingAndExportsExportThePictures)
{
    struct Case {
        std::uint32_t flags;
        bool began;
        bool pdf;
    };
    // The two kinds of typesetting save hand the pictures to the table, and only the one for
    // pdfLaTeX says so in pdf. An ordinary save, with or without a kept backup, does not involve
    // it.
    const Case cases[] = {
        {0, false, false},  // the document itself
        {DocumentFileObject::kSaveKeepBackup, false, false},
        {DocumentFileObject::kSaveForPdf, true, true},  // typeset with pdfLaTeX
        {DocumentFileObject::kSaveForOther, true, false},  // typeset otherwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto open = Open(Copy("structure.tex"));
        ASSERT_TRUE(open->loaded);
        auto* table = static_cast<RecordingGraphics*>(open->file->GraphicsTable(true));
        ASSERT_NE(table, nullptr);
        int value = 0;
        const fs::path target = dir / "typeset.tex";
        ASSERT_TRUE(open->file->Save(Spec(target), FileSpec(), FileSpec(), Library(), c.flags, DocumentFileObject::kSaveAlways, &value,
                                     TextString()));
        // An assertion and not an expectation, because the lines below index the first entry.
        ASSERT_EQ(table->began.size(), c.began ? 1u : 0u);
        // Each begin must have its end, or the filter options would stay set up for a write that
        // is over.
        EXPECT_EQ(table->ended, c.began ? 1 : 0);
        if (c.began) {
            EXPECT_EQ(table->began[0].output, Spec(target).GetText().str());
            EXPECT_EQ(table->began[0].pdf, c.pdf);
            EXPECT_FALSE(table->began[0].exporting);
            EXPECT_TRUE(table->recordThere);
        }
        open.reset();
        fs::remove(dir / "structure.tex");
    }
    // An export through a filter exports them too.
    auto open = Open(Copy("structure.tex"));
    ASSERT_TRUE(open->loaded);
    // This is the table of the source document. The export runs on a separate copy, yet it is the
    // source's table that must be told.
    auto* table = static_cast<RecordingGraphics*>(open->file->GraphicsTable(true));
    ASSERT_NE(table, nullptr);
    const fs::path output = dir / "export.tex";
    ASSERT_TRUE(Export(*open, output, Library()));
    ASSERT_EQ(table->began.size(), 1u);
    EXPECT_EQ(table->began[0].output, Spec(output).GetText().str());
    // The exporting mark is what sets this apart from the typesetting saves above, which also
    // begin a filter write.
    EXPECT_TRUE(table->began[0].exporting);
    EXPECT_EQ(table->ended, 1);
}

}  // namespace
