// Sub-documents: parent links, root folders and the consistency check.
#include <gtest/gtest.h>

#include "SubDocuments.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using namespace typesettest;

// The first number of a link says how many folders to go up from the sub-document to reach the
// root. From a/b one step leads to a, where the master lies; from a/b/c it leads to a/b, so
// two.tex is refused.
TEST(SubDocuments, ConsistencyOfParentLinks)
{
    ScratchFolder scratch;
    const fs::path root = scratch.Path();
    fs::create_directories(root / "a" / "b" / "c");
    const fs::path master = root / "a" / "master.tex";
    WriteFile(master, "\\documentclass{book}\n");
    auto file = [&](const char* rel, const std::string& first) {
        WriteFile(root / rel, first + "\n\\section{x}\n");
        return (root / rel).string();
    };
    // One variable serves all the calls, so the true that three.tex leaves must be gone again by
    // the check after a/old.tex.
    bool other = false;
    // One level below the master.
    EXPECT_TRUE(IsSubDocumentOf(master.string(), file("a/b/one.tex", "%WYRDATA{LaTeXparent=1,1,master.tex}"), other));
    EXPECT_FALSE(other);
    // Says one level, lies two levels below.
    EXPECT_FALSE(IsSubDocumentOf(master.string(), file("a/b/c/two.tex", "%WYRDATA{LaTeXparent=1,1,master.tex}"), other));
    // Consistent, but names another master.
    EXPECT_TRUE(IsSubDocumentOf(master.string(), file("a/b/three.tex", "%WYRDATA{LaTeXparent=1,1,thesis.tex}"), other));
    EXPECT_TRUE(other);
    // No link, a link without its "}", a numbered link with ";".
    EXPECT_FALSE(IsSubDocumentOf(master.string(), file("a/b/none.tex", "\\section{y}"), other));
    EXPECT_FALSE(IsSubDocumentOf(master.string(), file("a/b/open.tex", "%WYRDATA{LaTeXparent=1,1,master.tex"), other));
    EXPECT_FALSE(IsSubDocumentOf(master.string(), file("a/b/semi.tex", "%WYRDATA{LaTeXparent=1;1,master.tex}"), other));
    // An older link: the file must lie in the root folder.
    EXPECT_TRUE(IsSubDocumentOf(master.string(), file("a/old.tex", "\\LaTeXparent{c:/x;master}"), other));
    EXPECT_FALSE(other);
    EXPECT_FALSE(IsSubDocumentOf(master.string(), file("a/b/old.tex", "\\LaTeXparent{c:/x;master}"), other));
}

// The master has a level of its own: two steps up from r/x/m give r. The sub-document in r/x/m/s
// says 3, and three steps up give r as well, so the two agree on the root.
TEST(SubDocuments, MasterThatIsItselfASubDocument)
{
    ScratchFolder scratch;
    const fs::path root = scratch.Path();
    fs::create_directories(root / "r" / "x" / "m" / "s");
    const fs::path master = root / "r" / "x" / "m" / "part.tex";
    WriteFile(master, "%WYRDATA{LaTeXparent=2,1,book.tex}\n");
    EXPECT_EQ(MasterLevel(master.string()), 2);
    EXPECT_EQ(RootFolder(master.string()), (root / "r").string());
    WriteFile(root / "r/x/m/s/sub.tex", "%WYRDATA{LaTeXparent=3,1,part.tex}\n");
    // Starting from true shows that the call itself sets the flag to false.
    bool other = true;
    EXPECT_TRUE(IsSubDocumentOf(master.string(), (root / "r/x/m/s/sub.tex").string(), other));
    EXPECT_FALSE(other);
}

TEST(SubDocuments, TheMastersOwnNameIsRefused)
{
    std::string name;
    EXPECT_TRUE(SubDocumentName("chapter1.tex", "/p/Thesis.tex", name));
    EXPECT_EQ(name, "chapter1");
    // The extension is dropped and case is ignored, so "THESIS.ltx" counts as the master's own
    // "Thesis.tex".
    EXPECT_FALSE(SubDocumentName("THESIS.ltx", "/p/Thesis.tex", name));
    EXPECT_FALSE(SubDocumentName("", "/p/Thesis.tex", name));
}

}  // namespace
