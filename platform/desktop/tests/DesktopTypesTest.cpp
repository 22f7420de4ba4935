/*
 * Checks what registering the document types leaves on disk and what unregistering takes away
 * again. The fixture builds a private set of XDG folders with a small "system" MIME table, the
 * tests call Register and Unregister on it, and the resulting files are compared as text. One test
 * also asks the real xdg-mime tool, run with an environment that points into the same folders. The
 * quoting of command words is tested by itself, without the fixture.
 */
#include "platform/desktop/DesktopTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/proc/Process.h"

namespace fs = std::filesystem;
using namespace lw::desktop;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the tests.
std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the text is on disk before the code under test reads it.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A home of its own: a "system" data folder whose globs give .tex and .msg
// to other packages, and empty user folders.
class DesktopTypesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders; what an earlier run with the same id left behind is removed first.
        root = fs::path(testing::TempDir()) / ("desktop-" + std::to_string(::getpid()));
        fs::remove_all(root);
        folders.dataHome = (root / "data").string();
        folders.configHome = (root / "config").string();
        folders.dataDirs = {(root / "system").string()};
        // Each line is weight, type and pattern. These two make .tex and .msg extensions that
        // already have a type, while .shl stays free.
        Write(root / "system" / "mime" / "globs2", "# globs\n50:text/x-tex:*.tex\n50:application/vnd.ms-outlook:*.msg\n");
        // The blank in the folder name is deliberate: the expected Exec lines depend on the path
        // being quoted.
        registration.program = "/opt/lumen write/lumenwrite";
        registration.types = {{"Lumenwrite.Document", "Lumenwrite document", ".tex", true}};
        registration.furtherExtensions = {".shl", ".msg"};
    }
    void TearDown() override { fs::remove_all(root); }

    // What xdg-mime answers as the default application of a type, in this home.
    std::string QueryDefault(const std::string& type)
    {
        lw::proc::StartOptions options;
        options.argv = {"xdg-mime", "query", "default", type};
        // All the folders the tool looks in are moved into the test's home, and the desktop is
        // given as generic, so that the answer does not depend on the desktop the test runs under.
        options.setEnv = {{"HOME", root.string()},
                          {"XDG_DATA_HOME", folders.dataHome},
                          {"XDG_CONFIG_HOME", folders.configHome},
                          {"XDG_DATA_DIRS", folders.dataDirs[0]},
                          {"XDG_CURRENT_DESKTOP", ""},
                          {"DE", "generic"}};
        options.pipeStdout = true;
        auto process = lw::proc::Process::Start(options);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string.
        EXPECT_TRUE(process);
        if (!process) return {};
        std::string out;
        // The output is read before the wait: a child that has filled its pipe blocks until
        // someone reads, and would not end.
        while (process->ReadStdout(out, 10000)) {}
        process->Wait(10000);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        // Without the final newline the answer can be compared with a desktop file name directly;
        // no default gives "".
        return out;
    }

    fs::path root;
    XdgFolders folders;
    Registration registration;
};

// Follows one registration from the written files to the answer of the desktop's own tool, and
// back to nothing after Unregister.
TEST_F(DesktopTypesTest, RegistersEntryTypeAndDefaultThenRemovesThem)
{
    if (lw::proc::FindProgram("xdg-mime").empty()) GTEST_SKIP() << "xdg-utils is not installed";
    ASSERT_TRUE(Register(registration, folders));

    const std::string entry = Read(fs::path(folders.dataHome) / "applications" / kDesktopFileName);
    // The opening command takes a list of files (%F), the /p command a single one (%f).
    EXPECT_NE(entry.find("Exec=\"/opt/lumen write/lumenwrite\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"/opt/lumen write/lumenwrite\" /p %f\n"), std::string::npos) << entry;
    // The editor's own type comes from the id "Lumenwrite.Document": lower case, with '-' for the
    // dot, behind "application/x-lumenwrite-". The type that .tex already has is listed beside it.
    EXPECT_NE(entry.find("MimeType=application/x-lumenwrite-lumenwrite-document;text/x-tex;\n"), std::string::npos) << entry;

    // .tex and .msg belong to other packages' types; only .shl is ours.
    const std::string package = Read(fs::path(folders.dataHome) / "mime" / "packages" / "lumenwrite.xml");
    EXPECT_NE(package.find("<glob pattern=\"*.shl\"/>"), std::string::npos) << package;
    EXPECT_EQ(package.find("*.tex"), std::string::npos);
    EXPECT_EQ(package.find("*.msg"), std::string::npos);
    // The user's MIME cache knows the new type.
    const fs::path globs = fs::path(folders.dataHome) / "mime" / "globs2";
    // The globs2 cache is built by update-mime-database, so it is looked at only where that tool
    // is installed; the other checks do not need it.
    const bool cached = !lw::proc::FindProgram("update-mime-database").empty();
    if (cached) { EXPECT_NE(Read(globs).find("application/x-lumenwrite-lumenwrite-document:*.shl"), std::string::npos); }

    EXPECT_EQ(QueryDefault("text/x-tex"), kDesktopFileName);
    EXPECT_EQ(QueryDefault(OwnMimeType("Lumenwrite.Document")), kDesktopFileName);

    ASSERT_TRUE(Unregister(folders));
    EXPECT_FALSE(fs::exists(fs::path(folders.dataHome) / "applications" / kDesktopFileName));
    EXPECT_FALSE(fs::exists(fs::path(folders.dataHome) / "mime" / "packages" / "lumenwrite.xml"));
    // No other program in this home offers the type, so no default is left once the editor's entry
    // is gone.
    EXPECT_EQ(QueryDefault("text/x-tex"), "");
    if (cached) { EXPECT_EQ(Read(globs).find("*.shl"), std::string::npos); }
}

TEST_F(DesktopTypesTest, AnotherProgramsDefaultStays)
{
    struct Case {
        std::string before;  // the user's mimeapps.list
        // The whole file as expected after Register, and below it after the Unregister that
        // follows.
        std::string registered;
        std::string removed;
    };
    // First, without a list both defaults are added, and removal leaves the bare group heading.
    // Second, text/x-tex keeps texeditor.desktop, and only the editor's own type is added, at the
    // end of its group and before the next heading. Third, the editor already leads the text/x-tex
    // list, which stays as it is; removal takes out just lumenwrite.desktop, so texeditor.desktop
    // moves to the front.
    const Case cases[] = {
        {"", "[Default Applications]\napplication/x-lumenwrite-lumenwrite-document=lumenwrite.desktop;\ntext/x-tex=lumenwrite.desktop;\n",
         "[Default Applications]\n"},
        {"[Default Applications]\ntext/x-tex=texeditor.desktop;\n[Added Associations]\ntext/plain=pad.desktop;\n",
         "[Default Applications]\ntext/x-tex=texeditor.desktop;\napplication/x-lumenwrite-lumenwrite-document=lumenwrite.desktop;\n"
         "[Added Associations]\ntext/plain=pad.desktop;\n",
         "[Default Applications]\ntext/x-tex=texeditor.desktop;\n[Added Associations]\ntext/plain=pad.desktop;\n"},
        {"[Default Applications]\ntext/x-tex=lumenwrite.desktop;texeditor.desktop;\n",
         "[Default Applications]\ntext/x-tex=lumenwrite.desktop;texeditor.desktop;\napplication/x-lumenwrite-lumenwrite-document=lumenwrite.desktop;\n",
         "[Default Applications]\ntext/x-tex=texeditor.desktop;\n"},
    };
    const fs::path list = fs::path(folders.configHome) / "mimeapps.list";
    for (const Case& c : cases) {
        // The previous case leaves its list behind. An empty "before" stands for no file at all,
        // not for an empty one.
        fs::remove(list);
        if (!c.before.empty()) Write(list, c.before);
        ASSERT_TRUE(Register(registration, folders));
        EXPECT_EQ(Read(list), c.registered) << c.before;
        ASSERT_TRUE(Unregister(folders));
        EXPECT_EQ(Read(list), c.removed) << c.before;
    }
}

// Register still answers true here, since nothing to write is not a failure. The further extension
// .shl is set too, but without an id there is no type to give it, and not even the folders are
// created.
TEST_F(DesktopTypesTest, TypeWithoutIdWritesNothing)
{
    registration.types = {{"", "Nameless", ".tex", true}};
    ASSERT_TRUE(Register(registration, folders));
    EXPECT_FALSE(fs::exists(folders.dataHome));
    EXPECT_FALSE(fs::exists(folders.configHome));
}

// The order matters in the expected line: /I with its file, then /dde, then the documents. The
// settings path holds a blank and is quoted as a word of its own.
TEST_F(DesktopTypesTest, CommandsForwardedToARunningInstanceCarryTheSettingsFile)
{
    registration.types[0].plainCommands = false;
    registration.altSettings = "/home/me/my settings.ini";
    ASSERT_TRUE(Register(registration, folders));
    const std::string entry = Read(fs::path(folders.dataHome) / "applications" / kDesktopFileName);
    EXPECT_NE(entry.find("Exec=\"/opt/lumen write/lumenwrite\" /I \"/home/me/my settings.ini\" /dde %F\n"), std::string::npos) << entry;
}

TEST(ExecWordTest, QuotesAndEscapesAsDesktopEntriesAsk)
{
    // A blank or a reserved character puts the word in quotes, and inside them '$', '`', '"' and
    // '\' each get a backslash. A percent sign is doubled but needs no quotes, as "/opt/100%%/lw"
    // shows. The empty word becomes a pair of quotes, since it would otherwise vanish from the
    // command.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/lumenwrite", "/usr/bin/lumenwrite"}, {"/opt/a b/lw", "\"/opt/a b/lw\""},
        {"/opt/$HOME/`x`", "\"/opt/\\$HOME/\\`x\\`\""}, {"/opt/100%/lw", "/opt/100%%/lw"},
        {"/opt/a\"b\\c", "\"/opt/a\\\"b\\\\c\""},       {"", "\"\""},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(ExecWord(word), quoted) << word;
}

}  // namespace
