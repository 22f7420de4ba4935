// LaTeX parents: the parent line of a file in its two forms, and the chain
// of parents walked into a title prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LatexParent.h"
#include "LumenwriteDoc.h"

namespace {

namespace fs = std::filesystem;

// Writes small LaTeX files into a temporary folder and checks how a parent line is read and how
// the chain of parents is followed. Each test has a new folder with the nested directories
// book/part/chapter, removed again afterwards. The first test covers a single file's line, the
// second the walk that goes from file to file and builds the prefix.
class LatexParents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/lw-parents-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/book/part/chapter");
    }
    void TearDown() override { fs::remove_all(root_); }
    // Binary mode keeps the \r and \n of the rows as given, and the temporary stream closes at the
    // end of the statement, so the file is complete before it is read.
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root_ + "/" + relative, std::ios::binary) << text; }
    FileSpec Spec(const std::string& relative) const { return FileSpec(TextString((root_ + "/" + relative).c_str())); }

    std::string root_;
};

TEST_F(LatexParents, TheParentLineIsFoundInTheFirstFiveLinesInEitherForm)
{
    // In the third row the parent stands on line six, just past the lines searched.
    struct Case {
        const char* text;
        bool found;
        const char* parentText;
        bool formA;
    } cases[] = {
        {"%WYRDATA{LaTeXparent=0,1,book.tex}\n\\section{A}\n", true, "0,1,book.tex", true},
        {"%\r%\r\n%\n\\LaTeXparent{file;book}\nText\n", true, "file;book", false},
        {"1\n2\n3\n4\n5\n\\LaTeXparent{file;book}\n", false, "", false},
        {"\\section{No parent}\n", false, "", false},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("one.tex", c.text);
        std::string parentText;
        bool formA = false;
        EXPECT_EQ(ReadLatexParentLine(Spec("one.tex"), parentText, formA), c.found);
        // The two results are compared only when a parent was found.
        if (c.found) {
            EXPECT_EQ(parentText, c.parentText);
            EXPECT_EQ(formA, c.formA);
        }
    }
    std::string parentText;
    bool formA = false;
    EXPECT_FALSE(ReadLatexParentLine(Spec("missing.tex"), parentText, formA));
}

TEST_F(LatexParents, TheWalkCollectsTheParentsNamesAndEndsAfterTheSecondForm)
{
    // chapter -> part (one level up) -> book (one more level up, form B).
    Write("book/part/chapter/intro.tex", "%WYRDATA{LaTeXparent=0,1,part.tex}\nText\n");
    Write("book/part/part.tex", "\\LaTeXparent{file;book,../book.tex}\nText\n");
    // Names a parent that is never created: had the walk gone on past the second form, this line
    // would have been followed.
    Write("book/book.tex", "%WYRDATA{LaTeXparent=0,0,never.tex}\n");
    FileSpec file = Spec("book/part/chapter/intro.tex");
    // Each parent's name goes before those already collected, so the outermost comes first, and
    // the argument itself is moved on to the last parent reached.
    EXPECT_EQ(WalkLatexParents(file).str(), "book,part,");
    EXPECT_EQ(fs::weakly_canonical(NativePath(file).str()), fs::path(root_ + "/book/book.tex")) << "the walk stops at the form-B parent";

    // No parent: an empty prefix and the same file.
    Write("alone.tex", "Text\n");
    FileSpec alone = Spec("alone.tex");
    EXPECT_EQ(WalkLatexParents(alone).str(), "");
    // A file that names itself ends the walk.
    Write("self.tex", "%WYRDATA{LaTeXparent=0,0,self.tex}\n");
    FileSpec self = Spec("self.tex");
    EXPECT_EQ(WalkLatexParents(self).str(), "self,");
}

}  // namespace
