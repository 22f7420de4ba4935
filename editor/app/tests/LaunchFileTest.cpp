/*
 * Writes small launch files beside a made-up program path and checks that ReadLaunchFile reports
 * lines to show just when the LaunchInfo section has a second message line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Launcher.h"

namespace fs = std::filesystem;

namespace {

TEST(LaunchFileTest, TheSecondLineDecidesWhetherTheLinesAreShown)
{
    struct Case {
        const char* content;  // nullptr: no launch file
        bool shown;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {nullptr, false, "", ""},
        {"[LaunchInfo]\r\nMessageLine1=Printing the quiz\r\nMessageLine2=Please wait\r\n", true, "Printing the quiz", "Please wait"},
        {"[LaunchInfo]\nMessageLine2=Only the second\n", true, "", "Only the second"},
        {"[LaunchInfo]\nMessageLine1=Only the first\n", false, "", ""},
        {"[Other]\nMessageLine2=Elsewhere\n", false, "", ""},
    };
    const fs::path folder = fs::path(testing::TempDir()) / ("launch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string program = (folder / "orvex.bin").string();
    for (const Case& c : cases) {
        fs::remove(folder / "orvex.lnc");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        if (c.content) std::ofstream(folder / "orvex.lnc") << c.content;
        // Filled beforehand to prove that both strings are overwritten even when the result is
        // false, as with a first line alone.
        std::string line1 = "stale", line2 = "stale";
        EXPECT_EQ(ReadLaunchFile(program, line1, line2), c.shown) << (c.content ? c.content : "(none)");
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(line2, c.line2);
    }
    fs::remove_all(folder);
}

}  // namespace
