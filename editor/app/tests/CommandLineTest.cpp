// Reading the command line.
#include <gtest/gtest.h>

#include "LumenwriteApp.h"

namespace {

// Repeated calls cut the line into tokens until one returns false. A blank inside quotes doesn't
// split, the quotes themselves are dropped, and an unclosed quote runs to the end of the line.
TEST(CommandLine, TokensSplitAtBlanksAndQuotesHoldThem)
{
    const std::string line = " a.tex\t\"two words.tex\" /Q \"unclosed";
    std::vector<std::string> tokens;
    // Carried from call to call, so each call resumes where the last one stopped.
    size_t position = 0;
    std::string token;
    while (ParseCommandLineToken(token, line, position)) tokens.push_back(token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a.tex", "two words.tex", "/Q", "unclosed"}));
}

TEST(CommandLine, SwitchesAreClassified)
{
    struct Case {
        const char* token;
        // 0 for a plain name or path, 1 for a known switch, -1 for a slash or dash word that isn't
        // one. A second slash turns "/Q/a.tex" into a path (0), but "/I/opt/lumenwrite" stays a
        // switch (1).
        int kind;
    } cases[] = {{"a", 0},
                 {"file.tex", 0},
                 {"/i", 1},
                 {"-N", 1},
                 {"/q", 1},
                 {"/Rx", 1},
                 {"/NOOLE", 1},
                 {"/dde", -1},
                 {"-Embedding", -1},
                 {"/x", -1},
                 {"/", 0},
                 // Absolute paths, and the installation path after "/I".
                 {"/home/a.tex", 0},
                 {"/Q/a.tex", 0},
                 {"/I/opt/lumenwrite", 1}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyCommandLineToken(c.token), c.kind) << c.token;
}

TEST(CommandLine, FlagsFollowTheSwitches)
{
    // The predicate decides only whether the "/I" path is accepted: "a.tex b.tex" still yields two
    // files though it answers false.
    const auto none = [](const std::string&) { return false; };
    const auto all = [](const std::string&) { return true; };
    struct Case {
        const char* line;
        // An empty line gives true, true, true, false; the other rows show what each switch
        // changes.
        bool newDocument, splash, automation, registerOnly;
        size_t files;
    } cases[] = {
        {"", true, true, true, false, 0},         {"a.tex b.tex", false, true, true, false, 2},
        {"/Q", true, false, true, false, 0},      {"/noole", true, true, true, false, 0},  // the switch is case-sensitive
        {"/NOOLE", true, true, false, false, 0},  {"/REGSERVER", true, false, true, true, 0},
        {"/r", true, false, true, true, 0},       {"-Embedding", true, false, true, false, 0},
        {"/dde", false, true, true, false, 0},    {"/N", false, true, true, false, 0},
        {"/I a.tex", true, true, true, false, 0},  // "/I" alone ends the reading
    };
    for (const Case& c : cases) {
        const CommandLineFlags flags = ReadCommandLine(c.line, none);
        EXPECT_EQ(flags.newDocument, c.newDocument) << c.line;
        EXPECT_EQ(flags.splash, c.splash) << c.line;
        EXPECT_EQ(flags.automation, c.automation) << c.line;
        EXPECT_EQ(flags.registerOnly, c.registerOnly) << c.line;
        EXPECT_EQ(flags.files.size(), c.files) << c.line;
    }
    EXPECT_EQ(ReadCommandLine("/I/opt/site.ins x.tex", all).installationPath, "/opt/site.ins");
    // Same switch as above, but the predicate refuses the path, so it stays empty.
    EXPECT_EQ(ReadCommandLine("/I/opt/site.ins", none).installationPath, "");
}

TEST(CommandLine, TheLanguageNamesTheModuleByItsFirstFourCharacters)
{
    // A shorter name is used whole; "0409abc" loses its "abc".
    EXPECT_EQ(ResourceModuleName("ENU"), "lwz550ENU");
    EXPECT_EQ(ResourceModuleName("0409abc"), "lwz5500409");
}

}  // namespace
