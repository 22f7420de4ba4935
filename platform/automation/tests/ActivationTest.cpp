// The service file that lets the session bus start the editor: where it
// goes, what it says, and that it is written whole and only when it changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/automation/Activation.h"

namespace {

namespace fs = std::filesystem;
using namespace lwp::automation;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Activation : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lw-activation-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(root_);
    }
    std::string root_;
};

TEST_F(Activation, TheFileNamesTheServiceAndTheCommandWithEachArgumentWhole)
{
    const std::string text = ActivationFileText("org.example.Editor", {"/opt/my editor/bin/editor", "/Automation", "/I/opt/a \"b\" $c\\"},
                                                "5.50");
    EXPECT_EQ(text, "# Lets the session bus start the program for an automation client (version 5.50).\n"
                    "[D-BUS Service]\nName=org.example.Editor\n"
                    "Exec=\"/opt/my editor/bin/editor\" \"/Automation\" \"/I/opt/a \\\"b\\\" \\$c\\\\\"\n");
    EXPECT_EQ(ActivationFilePath("org.example.Editor"), root_ + "/dbus-1/services/org.example.Editor.service");
    setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
    const char* home = std::getenv("HOME");
    EXPECT_EQ(ActivationFilePath("x"), std::string(home ? home : "") + "/.local/share/dbus-1/services/x.service");
}

TEST_F(Activation, RegisteringWritesTheFileOnceAndSaysWhyItCannot)
{
    std::string reason;
    ASSERT_TRUE(RegisterActivation("org.example.Editor", {"/bin/editor", "/Automation"}, "1", reason)) << reason;
    const std::string path = ActivationFilePath("org.example.Editor");
    EXPECT_EQ(Read(path), ActivationFileText("org.example.Editor", {"/bin/editor", "/Automation"}, "1"));
    // The same text again leaves the file alone; another one replaces it and
    // leaves nothing else in the folder.
    const auto written = fs::last_write_time(path);
    fs::last_write_time(path, written - std::chrono::hours(1));
    ASSERT_TRUE(RegisterActivation("org.example.Editor", {"/bin/editor", "/Automation"}, "1", reason));
    EXPECT_EQ(fs::last_write_time(path), written - std::chrono::hours(1));
    ASSERT_TRUE(RegisterActivation("org.example.Editor", {"/bin/editor2"}, "1", reason));
    EXPECT_NE(Read(path).find("Exec=\"/bin/editor2\"\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
    // A data folder that is a file: no service file, and the reason.
    std::ofstream(root_ + "/blocked") << "x";
    setenv("XDG_DATA_HOME", (root_ + "/blocked").c_str(), 1);
    reason.clear();
    EXPECT_FALSE(RegisterActivation("org.example.Editor", {"/bin/editor"}, "1", reason));
    EXPECT_FALSE(reason.empty());
}

}  // namespace
