/*
 * Checks how a document's files are collected into a set of classed entries, with the paper
 * fixture's copied sources as input. The fixture tests share one route: SetDocument names the
 * start, Collect or CollectAssociates fills the set, and Rows turns it into sorted text that is
 * compared as a whole, so a file too many fails as surely as one too few. The last test stands
 * outside the fixture and therefore sets and clears the settings file and string source itself.
 */
#include "PaperFixture.h"

using namespace paper;

namespace {

class FileSetsTest : public PaperTest {};

TEST_F(FileSetsTest, CollectsExactlyTheDocumentsFiles)
{
    struct Case {
        const char* operation;
        std::uint32_t mask;
        int associates;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> common = {"2 chap1.tex", "2 main.tex",      "2 sub/part.tex",  "4 main.bib",
                                             "8 fig2.png",  "8 pics/fig1.png", "8 pics/fig4.png", "8 pics/sub/fig3.png"};
    std::vector<std::string> wrap = common;
    // Macro files come only with a wrap: the package and the preamble input
    // beside the document, the class (not found: marked, never written).
    wrap.insert(wrap.end(), {"40 defs.tex", "40 mymacros.sty", "4040 article.cls"});
    // Rows returns its rows sorted as text, so the expected ones must be too: "4 main.bib" comes
    // before "40 defs.tex", because a blank sorts before a zero.
    std::sort(wrap.begin(), wrap.end());
    const Case cases[] = {
        {"copy", kCollectForCopy, kKeyCopyAssociates, common},
        {"wrap", kCollectForWrap, kKeyWrapAssociates, wrap},
    };
    for (const Case& c : cases) {
        DocumentFiles files;
        ASSERT_TRUE(files.SetDocument(Spec(source / "main.tex")));
        ASSERT_TRUE(files.Collect(c.mask)) << c.operation;
        files.CollectAssociates(kSectionFileSets, c.associates);
        EXPECT_EQ(Rows(files.Set(), source), c.rows) << c.operation;
    }
}

TEST_F(FileSetsTest, RecordsEveryReferenceOfTheMaster)
{
    DocumentFiles files;
    ASSERT_TRUE(files.SetDocument(Spec(source / "main.tex")));
    ASSERT_TRUE(files.Collect(kCollectForCopy));
    FileEntry& master = files.Set().Entries().front();
    EXPECT_TRUE(master.Is(FC_MASTER));
    std::vector<std::string> refs;
    // The form is printed in decimal here, while Rows prints the class word in hexadecimal.
    for (const FileReference& r : master.references)
        refs.push_back(std::to_string(r.form) + " " + r.entry->name.GetFileName(false).GetText().str());
    // \input{chap1}, the sub-document's title name and path, the picture.
    EXPECT_EQ(refs, (std::vector<std::string>{"64 chap1.tex", "20 part.tex", "64 part.tex", "64 fig1.png"}));
    // The stale whole path of chap1 is found beside the document, and named whole.
    FileEntry* stale = files.Set().Find(FileSpec("/old/disk/paper/fig2.png"), false);
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->found.Compare(Spec(source / "fig2.png")), 0);
}

TEST_F(FileSetsTest, CleanUpHoldsOnlyTheLeftoversThatExist)
{
    DocumentFiles files;
    ASSERT_TRUE(files.SetDocument(Spec(source / "main.tex")));
    // Without a call of Collect the set holds associates alone. The settings list .aux and .log,
    // and the paper has no main.log, which leaves one row.
    files.CollectAssociates(kSectionFileSets, kKeyCleanUpExtensions);
    EXPECT_EQ(Rows(files.Set(), source), (std::vector<std::string>{"4 main.aux"}));
}

TEST_F(FileSetsTest, RefusesToStartFromASubDocumentOrAMissingFile)
{
    DocumentFiles files;
    // SetDocument accepts a sub-document because the file exists; it is Collect that turns it
    // down. A missing file already fails in SetDocument.
    ASSERT_TRUE(files.SetDocument(Spec(source / "sub" / "part.tex")));
    EXPECT_FALSE(files.Collect(kCollectForCopy));
    EXPECT_FALSE(DocumentFiles().SetDocument(Spec(source / "absent.tex")));
}

TEST(FileEntrySetTest, ExcludedExtensionsAndLookUps)
{
    const auto dir = ScratchDir();
    // b* takes .bm but not .b, which has nothing after the b, and not .BM, since case counts here.
    // The entry .eps matches in spite of the blank before it.
    WriteScratch(dir, "s.ini", "[Files]\r\nExcludedExtensions=;b*; .eps\r\n");
    steward::SetSettingsFile(FileSpec(TextString((dir / "s.ini").string().c_str())));
    steward::SetStringSource([](int id) {
        return id == 1219 ? TextString("Files") : id == 1223 ? TextString("ExcludedExtensions") : TextString();
    });
    FileEntrySet set;
    struct Case {
        const char* name;
        bool excluded;
    } cases[] = {{"\\a\\x1.bm", true}, {"\\a\\x2.BM", false}, {"\\a\\x3.b", false}, {"\\a\\x4.eps", true}, {"\\a\\x.png", false}};
    for (const Case& c : cases) EXPECT_EQ(set.Add(FileSpec(c.name), FC_IMPORTED_PICTURE, 0).Is(FC_EXCLUDED), c.excluded) << c.name;
    // A second name of one path gives the first entry, class unchanged.
    FileEntry& again = set.Add(FileSpec("\\A\\X.PNG"), FC_DOCUMENT, 0);
    EXPECT_EQ(again.classWord, FC_IMPORTED_PICTURE);
    // With true the name is enough and the folder may differ; with false the folder must match
    // too.
    EXPECT_EQ(set.Find(FileSpec("\\elsewhere\\x.png"), true), &again);
    EXPECT_EQ(set.Find(FileSpec("\\elsewhere\\x.png"), false), nullptr);
    steward::SetSettingsFile(FileSpec());
    steward::SetStringSource(nullptr);
}

}  // namespace
