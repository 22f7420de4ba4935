// The editor's client of the CGI form library, over the real library and
// the small receiver program beside its test copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "FormLibrary.h"
#include "AlertIds.h"

namespace fs = std::filesystem;

namespace {

// Takes the place of the alert sink for its lifetime and puts the previous one back at the end.
// The ids and texts grow together, so equal indexes belong to the same alert.
class RecordingAlerts : public AppAlertSink {
public:
    RecordingAlerts() { previous_ = SetAppAlertSink(this); }
    ~RecordingAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned stringId, const TextString& text) override
    {
        ids.push_back(stringId);
        texts.push_back(text.str());
        return 0;
    }
    // Posted strings are dropped, so the tests count only alerts that are shown.
    void PostAlertString(int, unsigned, const TextString&) override {}

    std::vector<unsigned> ids;
    std::vector<std::string> texts;

private:
    AppAlertSink* previous_ = nullptr;
};

const std::string kLibrary = LW_WYRCGI_LIBRARY;
// Initialized from kLibrary and therefore has to stay below it: objects in one source file are
// initialized in order of definition.
const std::string kFolder = fs::path(kLibrary).parent_path().string();

// Each test gets a new fixture object and so starts with its own empty alert record.
class FormLibraryTest : public ::testing::Test {
protected:
    // Set before each test and removed afterwards, so that the mode does not leak into other tests
    // of the process.
    void SetUp() override { ::setenv("CGI_RECEIVER_MODE", "echo", 1); }
    void TearDown() override
    {
        ::unsetenv("CGI_RECEIVER_MODE");
        std::error_code ignored;
        if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
    }
    // Creates the folder on first use, and TearDown removes it only if that happened. The process
    // id keeps parallel runs apart.
    fs::path Scratch()
    {
        if (scratch_.empty()) {
            scratch_ = fs::temp_directory_path() / ("docforms-test-" + std::to_string(::getpid()));
            fs::create_directories(scratch_);
        }
        return scratch_;
    }

    RecordingAlerts alerts;
    fs::path scratch_;
};

struct BindCase {
    std::string path;
    unsigned alert;  // 0: binds
};

TEST_F(FormLibraryTest, LoadBindsTheSixOrdinalsOrReports)
{
    // The failing cases cover both alerts: a file that cannot be loaded, and libraries that load
    // but lack some or all of the ordinals.
    const BindCase cases[] = {
        {kLibrary, 0},
        {kFolder + "/wyrcgi.dll", 0},  // the name documents and settings give
        {kFolder + "/no_such_library.so", alertid::kLibraryMissing},
        {LW_DYNLIB_PLAINLIB, alertid::kFormLibraryBroken},  // no ordinal table
        {LW_DYNLIB_TESTLIB, alertid::kFormLibraryBroken},  // ordinals 1 and 3 only
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The sink collects over the whole test, so it is emptied to let each case expect exactly
        // one alert.
        alerts.ids.clear();
        alerts.texts.clear();
        FormLibrary library;
        const FileSpec file(TextString(c.path.c_str()));
        EXPECT_EQ(library.Load(file), c.alert == 0);
        EXPECT_EQ(library.IsLoaded(), c.alert == 0);
        if (c.alert == 0) {
            EXPECT_TRUE(alerts.ids.empty());
        } else {
            ASSERT_EQ(alerts.ids, std::vector<unsigned>{c.alert});
            // The path as the document layer writes it.
            EXPECT_NE(alerts.texts[0].find(file.GetText().str()), std::string::npos) << alerts.texts[0];
        }
    }
}

TEST_F(FormLibraryTest, LongLibraryPathIsCutTo260Characters)
{
    // A folder whose path, with the library's name, is exactly 260
    // characters long; the path given goes on beyond that.
    const std::string name = "/wyrcgi.so";
    std::string folder = Scratch().string() + "/";
    // Fills up the path in pieces of at most 100 characters, since file systems limit the length
    // of a single name. The library name takes 10, so the folder must reach 250: from 30 it grows
    // to 131, then 232 with the slashes, and a last piece of 18 completes it.
    while (folder.size() + name.size() < 260) {
        const std::size_t room = 260 - name.size() - folder.size();
        folder += std::string(std::min<std::size_t>(room, 100), 'd');
        if (folder.size() + name.size() < 260) folder += "/";
    }
    // Also stops the test when the scratch path is already too long to be filled up to 260.
    ASSERT_EQ(folder.size() + name.size(), 260u);
    fs::create_directories(folder);
    fs::copy_file(kLibrary, folder + name);

    FormLibraryBinding table;
    // False means bound. No file has the full name with the tail, so loading works only if the
    // path is cut at exactly 260 characters.
    EXPECT_FALSE(BindOrdinalDll(TextString((folder + name + "-tail-beyond-260").c_str()), table));
    EXPECT_EQ(std::string(table.libraryName), folder + name);
    EXPECT_NE(table.module, nullptr);
    EXPECT_NE(table.endForm, nullptr);
    // Called by hand because a bare table does not unload its library when it goes out of scope.
    UnbindOrdinalDll(table);
    EXPECT_EQ(table.module, nullptr);
    EXPECT_EQ(table.startForm, nullptr);
}

TEST_F(FormLibraryTest, SubmitsAFormToTheReceiver)
{
    FormLibrary library;
    ASSERT_TRUE(library.Load(FileSpec(TextString(kLibrary.c_str()))));
    const int kind = library.StartForm("post", "cgi_receiver", "");
    // Kind 1 is a local program.
    ASSERT_EQ(kind, 1);
    library.PutPair(kind, "answer", "x = 1 & y");
    TextString out;
    EXPECT_TRUE(library.Process(kind, out));
    library.EndForm(kind);
    // In the value "x = 1 & y" the spaces come back as %20 and the ampersand as %26, while the
    // equals sign stays as it is.
    EXPECT_NE(out.str().find("body=answer=x%20=%201%20%26%20y\n"), std::string::npos) << out.str();
    EXPECT_TRUE(alerts.ids.empty());
}

// startFails tells which step must report the error: StartForm, or Process after a successful
// start.
struct FailureCase {
    const char* method;
    std::string action;
    unsigned alert;
    std::string alertText;  // a part of the alert's text
    bool startFails;
};

TEST_F(FormLibraryTest, LibraryErrorsBecomeAlerts)
{
    const std::string notExecutable = (Scratch() / "plain.txt").string();
    std::ofstream(notExecutable) << "text\n";
    ::chmod(notExecutable.c_str(), 0644);
    // Codes 12, 10 and 11 appear as numbers in the form alert: a GET form, an empty action, and a
    // URL without a fallback program. The last file exists but may not be executed, so the form
    // starts and only processing fails.
    const FailureCase cases[] = {
        {"GET", "cgi_receiver", alertid::kFormError, "12", true},
        {"POST", "", alertid::kFormError, "10", true},
        {"POST", "http://example.org/form", alertid::kFormError, "11", true},
        {"POST", "no_such_program", alertid::kLibraryMissing, kFolder + "/no_such_program", true},
        {"POST", notExecutable, alertid::kFormLibraryBroken, "", false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.action);
        alerts.ids.clear();
        alerts.texts.clear();
        FormLibrary library;
        ASSERT_TRUE(library.Load(FileSpec(TextString(kLibrary.c_str()))));
        const int kind = library.StartForm(c.method, c.action.c_str(), "");
        // Filled beforehand so that the check for an empty result proves that Process clears it.
        TextString out = "stale";
        if (c.startFails) {
            EXPECT_EQ(kind, 0);
        } else {
            ASSERT_NE(kind, 0);
            EXPECT_FALSE(library.Process(kind, out));
            EXPECT_TRUE(out.IsEmpty());
        }
        // Also runs with kind 0 after a failed start, and must not add a second alert.
        library.EndForm(kind);
        ASSERT_EQ(alerts.ids, std::vector<unsigned>{c.alert});
        EXPECT_NE(alerts.texts[0].find(c.alertText), std::string::npos) << alerts.texts[0];
    }
}

// Load is never called, so every method has to stop at its check for a binding, even with a
// plausible kind such as 1, and raise no alert.
TEST_F(FormLibraryTest, UnboundLibraryDoesNothing)
{
    FormLibrary library;
    EXPECT_EQ(library.StartForm("POST", "cgi_receiver", ""), 0);
    library.PutPair(1, "a", "b");
    TextString out = "stale";
    EXPECT_FALSE(library.Process(1, out));
    EXPECT_TRUE(out.IsEmpty());
    library.EndForm(1);
    EXPECT_TRUE(alerts.ids.empty());
}

}  // namespace
