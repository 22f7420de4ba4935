// Sub-document files: the parent line that a new sub-document gets, the
// input name of its button, and the parent line replaced in an existing
// file without losing its other lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SubDocumentFiles.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder tree, removed afterwards, so that parent lines and
// replaced files are checked on real files without one test seeing another's.
class SubDocumentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lw-subdoc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/top/part/chapter");
    }
    void TearDown() override
    {
        // Gives back the write permission that the read-only test takes away. In tests without
        // this file the call fails, and its result is ignored.
        chmod((root_ + "/top/child.tex").c_str(), 0644);
        fs::remove_all(root_);
    }
    // Binary mode keeps line ends as given. The stream is a temporary that closes at the end of
    // the statement, so the text is in the file before the test goes on.
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root_ + "/" + relative, std::ios::binary) << text; }
    std::string Read(const std::string& relative)
    {
        std::ifstream in(root_ + "/" + relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string root_;
};

// The first number adds the parent's own depth to the way from parent to child. From middle.tex at
// depth 2, a folder below gives 2 + 1 = 3 and 1, a folder above 2 - 1 = 1 and -1. The input name
// is relative to the top folder, not to the parent's.
TEST_F(SubDocumentFiles, TheParentLineCountsTheFoldersToTheTopAndToTheParent)
{
    Write("top/main.tex", "\\documentclass{article}\n");
    // A parent that is itself a sub-document two folders below the top.
    Write("top/part/chapter/middle.tex", "%WYRDATA{LaTeXparent=2,2,main.tex}\nbody\n");
    struct Case {
        const char* name;
        const char* parent;
        const char* folder;
        const char* line;
        const char* input;
    };
    const Case cases[] = {
        {"beside a top parent", "top/main.tex", "top", "%WYRDATA{LaTeXparent=0,0,main.tex}", "child.tex"},
        {"one folder below", "top/main.tex", "top/part", "%WYRDATA{LaTeXparent=1,1,main.tex}", "part/child.tex"},
        {"below a sub-document", "top/part/chapter/middle.tex", "top/part/chapter/sub", "%WYRDATA{LaTeXparent=3,1,middle.tex}",
         "part/chapter/sub/child.tex"},
        {"above its parent", "top/part/chapter/middle.tex", "top/part", "%WYRDATA{LaTeXparent=1,-1,middle.tex}", "part/child.tex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubDocumentSpec spec;
        spec.name = "child";
        spec.folder = root_ + "/" + c.folder;
        spec.parentPath = root_ + "/" + c.parent;
        EXPECT_EQ(spec.ParentLine(), c.line);
        EXPECT_EQ(spec.InputName(), c.input);
    }
}

// The file is written anew with CR LF line ends, also after a last line that had none. An old
// parent line is replaced where it stands, in either form; without one, the new line goes first.
TEST_F(SubDocumentFiles, ReplacingTheParentLineKeepsEveryOtherLine)
{
    const std::string line = "%WYRDATA{LaTeXparent=0,0,new.tex}";
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"first line", "%WYRDATA{LaTeXparent=0,0,old.tex}\none\ntwo\n", "%WYRDATA{LaTeXparent=0,0,new.tex}\r\none\r\ntwo\r\n"},
        {"older form, later line", "one\n\\LaTeXparent{x;old}\ntwo", "one\r\n%WYRDATA{LaTeXparent=0,0,new.tex}\r\ntwo\r\n"},
        {"no parent line", "one\ntwo\n", "%WYRDATA{LaTeXparent=0,0,new.tex}\r\none\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("top/child.tex", c.before);
        ASSERT_TRUE(ReplaceParentLine(root_ + "/top/child.tex", line));
        EXPECT_EQ(Read("top/child.tex"), c.after);
        EXPECT_FALSE(fs::exists(root_ + "/top/child.000")) << "the temporary copy took the file's place";
    }
    // A file that cannot be opened is left to whoever creates it.
    EXPECT_TRUE(ReplaceParentLine(root_ + "/top/missing.tex", line));
    EXPECT_FALSE(fs::exists(root_ + "/top/missing.tex"));
}

// An existing file that cannot be written gives false, unlike a missing one, which gives true. The
// bare LF line ends in the comparison show that no rewriting took place.
TEST_F(SubDocumentFiles, AReadOnlyFileIsRefusedAndStaysAsItWas)
{
    Write("top/child.tex", "%WYRDATA{LaTeXparent=0,0,old.tex}\nbody\n");
    ASSERT_EQ(chmod((root_ + "/top/child.tex").c_str(), 0444), 0);
    EXPECT_FALSE(ReplaceParentLine(root_ + "/top/child.tex", "%WYRDATA{LaTeXparent=0,0,new.tex}"));
    EXPECT_EQ(Read("top/child.tex"), "%WYRDATA{LaTeXparent=0,0,old.tex}\nbody\n");
}

}  // namespace
