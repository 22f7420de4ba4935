// The screen-tag file and the shell document written from a style.
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CstWriter.h"
#include "StyleSettings.h"
#include "StyleTestSupport.h"
#include "TagCatalogue.h"
#include "TagPropertyStore.h"

namespace {

// Gives each test a temporary folder of its own and points the writers' global paths into it, so
// tests do not see each other's files. The standard screen-tag file is copied in as well.
class WritersTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/stylesmith-writers-XXXXXX";
        folder = mkdtemp(pattern);
        ::mkdir((folder + "/cst").c_str(), 0755);
        ::mkdir((folder + "/shells").c_str(), 0755);
        SetCstFolder(folder + "/cst");
        SetShellsFolder(folder + "/shells");
        WriteFileAtomically(folder + "/standard.cst", TestFile("standard.cst"));
        SetStandardCstFile(folder + "/standard.cst");
    }
    void TearDown() override
    {
        // Takes away everything the test wrote, before the base class clears the style state.
        std::filesystem::remove_all(folder);
        StyleTest::TearDown();
    }
    // The result of the read is not looked at, so a test that depends on the file being there
    // checks the text for itself.
    std::string Contents(const std::string& path)
    {
        std::string text;
        ReadWholeFile(path, text);
        return text;
    }
    std::string folder;
};

TEST_F(WritersTest, TheEditorsTagStoreReadsTheScreenTagsOfAStyle)
{
    ASSERT_TRUE(Read(TestFile("report.sty")));
    // No styles folder exists here: only the file name of the path counts, and the output goes to
    // the cst folder as report.cst.
    WriteCstFile(folder + "/styles/report.sty", style);
    const std::string cst = folder + "/cst/report.cst";
    const std::string text = Contents(cst);
    ASSERT_FALSE(text.empty());

    TagPropertyStore store;
    ASSERT_TRUE(store.ReadStyleFile(FileSpec(TextString(cst.c_str()))));
    // Report: chapter at level 0 gets 36 points, section 24, subsection 18.
    struct Case {
        const char* tag;
        int level;
        int size;
    } cases[] = {{"chapter", 0, 36}, {"section", 1, 24}, {"subsection", 2, 18}};
    for (const Case& c : cases) {
        const int tag = store.FindTagByName(TextString(c.tag));
        // FindTagByName answers 0 for an unknown name, and going on with that would ask for
        // properties of no tag.
        ASSERT_NE(tag, 0) << c.tag;
        EXPECT_EQ(store.GetTagKind(tag), 4) << c.tag;  // a structure tag
        // Starts at -1 because chapter's level is 0, which a zero start would pass even if nothing
        // were stored.
        std::int32_t value = -1;
        EXPECT_TRUE(store.GetTagInt(tag, TagProp::kSectionLevel, value));
        EXPECT_EQ(value, c.level) << c.tag;
        EXPECT_TRUE(store.GetTagInt(tag, TagProp::kSize, value));
        EXPECT_EQ(value, c.size) << c.tag;
    }
    const int emph = store.FindTagByName(TextString("emph"));
    ASSERT_NE(emph, 0);
    std::int32_t colour = 0;
    EXPECT_TRUE(store.GetTagInt(emph, TagProp::kTextColour, colour));
    EXPECT_EQ(colour, 128);
    // Front matter fields keep their numbers from save to save.
    EXPECT_NE(text.find("[f_100]\nALIAS=TitlePage"), std::string::npos) << text;
    EXPECT_NE(text.find("\\QTagDef{Setauthor}{101}{}\n"), std::string::npos);
    // The style's own list is declared in the file, while itemize must not be declared again.
    EXPECT_NE(text.find("\\newlist{steps}{*}\n"), std::string::npos);
    EXPECT_EQ(text.find("\\newlist{itemize}"), std::string::npos);
    EXPECT_NE(text.find("\\newtheorem{lemma}{Lemma}\n"), std::string::npos);
    EXPECT_NE(text.find("\\newenvironment{proof}[1][]{Proof}{}\n\\WYREnd\n\n[Body Text]"), std::string::npos);
    // The second save finds the file of the first one. Identical text shows that the field numbers
    // are taken over from it and that no block is added twice.
    WriteCstFile(folder + "/styles/report.sty", style);
    EXPECT_EQ(Contents(cst), text);
}

// A screen-tag file that exists already is merged, not replaced. Here the author field has number
// 150 and section has size 30, as a user might have set them.
TEST_F(WritersTest, UserChangesToDivisionTagsStay)
{
    ASSERT_TRUE(Read(TestFile("article.sty")));
    WriteFileAtomically(folder + "/cst/article.cst",
                        TestFile("standard.cst") + "\n[f_150]\nALIAS=author\n\n[section]\nTAG_TYPE=STRUCTURE\nFONT_SIZE=30\n");
    WriteCstFile("/anywhere/article.sty", style);
    const std::string text = Contents(folder + "/cst/article.cst");
    EXPECT_NE(text.find("[section]\nTAG_TYPE=STRUCTURE\nFONT_SIZE=30\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\QTagDef{Setauthor}{150}{}"), std::string::npos);
    // The title had no number in the old file and gets the next one after the highest in use: 150
    // gives 151.
    EXPECT_NE(text.find("\\QTagDef{Settitle}{151}{}"), std::string::npos);
    // Subsection has no block in the old file, so it is written from the style with the style's
    // own size.
    EXPECT_NE(text.find("[subsection]\nALIAS=subsection\nTAG_TYPE=STRUCTURE"), std::string::npos);
    EXPECT_NE(text.find("FONT_SIZE=14"), std::string::npos);  // article: subsection at level 2
}

// Covers both sources of a shell's body: first a style that describes its shell, then one that has
// only document variables.
TEST_F(WritersTest, ShellDocumentsFromTheDescriptorOrTheVariables)
{
    ASSERT_TRUE(Read(TestFile("report.sty")));
    // Without a shell name the file is named after the style, so report.sty gives report.shl in
    // the shells folder.
    WriteShellFile("", "/somewhere/report.sty", style);
    EXPECT_EQ(Contents(folder + "/shells/report.shl"),
              "\\documentclass{stylesmithbase}\n\\usepackage{report}\n%WYRDATA{CSTFile=report.cst}\n"
              "\\begin{document}\n\n"
              "\\Settitle{A Title}\n\\Setauthor{}\n\\TitlePage{}\n\\begin{dedication}\n\\end{dedication}\n\n"
              "\\begin{NFabstract}\n\n\\end{NFabstract}\n\nIntroduction text\r\n"
              "\\TeXButton{Colophon}{\\colophon{}}\n\n\\end{document}\n");

    // This style has no shell description, so the body is made from its two variables: the title
    // as a command with its default text, the abstract as an environment.
    StyleItemSet plain;
    SetCurrentStyle(&plain);
    auto* title = new CDocumentVariable("title");
    title->Frontmatter.SetValue(1);
    title->Default.SetValue("My Title");
    plain.DefineItem(title);
    plain.DefineItem(new CDocumentVariable("abstract"));
    // Only the file name is taken from the given path; the folder is still the shells folder. The
    // package and the screen-tag file are named after the style, not after the shell.
    WriteShellFile("/elsewhere/mine.shl", "/x/plain.sty", plain);
    EXPECT_EQ(Contents(folder + "/shells/mine.shl"),
              "\\documentclass{stylesmithbase}\n\\usepackage{plain}\n%WYRDATA{CSTFile=plain.cst}\n"
              "\\begin{document}\n\n\\Settitle{My Title}\n\\begin{NFabstract}\n\n\\end{NFabstract}\n\n"
              "\\TitlePage{}\n\\end{document}\n");
}

// The blanks between the parts become commas as well, and the numbers keep their digits.
TEST_F(WritersTest, TagColoursLoseTheirColons)
{
    EXPECT_EQ(ScreenColorToTagColor("R:0 G:0 B:0"), "R0,G0,B0");
    EXPECT_EQ(ScreenColorToTagColor("R:12 G:200 B:7"), "R12,G200,B7");
}

TEST_F(WritersTest, TheCatalogueListsStylesByType)
{
    ::mkdir((folder + "/styles").c_str(), 0755);
    // Writes a small style file. A null type leaves the DocumentType line out altogether, and the
    // blanks around the description are there to be trimmed by the scan.
    auto style = [&](const char* name, const char* type, const char* description) {
        WriteFileAtomically(folder + "/styles/" + name, std::string("\\StyleEditorStyle{\n   \\Name{StyleInfo}\n") +
                                                            (type ? std::string("   \\DocumentType{") + type + "}\n" : "") +
                                                            "   \\StyleDescription{  " + description + " }\n}\n");
    };
    style("a.sty", "Article", "First");
    style("b.sty", "Book", "Second");
    style("c.sty", "article", "Third");
    style("d.sty", nullptr, "No type");
    // A file without a StyleEditorStyle block is not listed, so five files give four styles.
    WriteFileAtomically(folder + "/styles/e.sty", "\\GlobalParams{\n}\n");
    SetMacrosFolder(folder + "/styles");
    ScanStyleFiles();
    // Types are told apart by case, so Article and article are two. The style without a type is
    // listed but adds no type.
    ASSERT_EQ(GetDocumentTypeCount(), 3);
    EXPECT_EQ(GetDocumentType(0), "Article");
    EXPECT_EQ(GetDocumentType(1), "Book");
    EXPECT_EQ(GetDocumentType(2), "article");
    ASSERT_EQ(GetStyleCount(), 4);
    // Styles are looked up by file name because the test does not fix their order.
    for (int i = 0; i < 4; ++i) {
        if (GetStyleFileName(i) == "d.sty") { EXPECT_EQ(GetStyleDocumentType(i), ""); }
        if (GetStyleFileName(i) == "b.sty") { EXPECT_EQ(GetStyleDescription(i), "Second"); }
    }
    EXPECT_EQ(HelpTopicFile(245), HelpTopicFile(250));
    EXPECT_EQ(HelpTopicFile(5), "stylesmithcontents.tex");
}

TEST_F(WritersTest, TheWarningCatalogueGoesToTheWarningsFile)
{
    ASSERT_TRUE(LoadWarningCatalogueResource());
    EXPECT_EQ(CatalogueShortText("Converting old style"), "Converting old style (see Help, Recent Warnings)");
    EXPECT_EQ(CatalogueExplanation("Error reading font scheme"),
              "More explanation\nThe style file you selected was created with an earlier version of\n"
              "the Style Editor. I am converting it to a new Style Editor document.\n"
              "A backup of the original style is being created.");

    // An entry is a title line, a short text and the explanation lines, closed by an empty line.
    // This loads two entries, with carriage returns at the line ends.
    LoadWarningCatalogue("A title\r\nShort\r\nLine one\r\nLine two\r\n\r\nB\r\nS2\r\nE2\r\n\r\n");
    std::string shown;
    // The sink writes to a local variable, so it is removed again before the test returns.
    SetStatusWarningSink([&](const std::string& s) { shown = s; });
    SetWarningsFilePath(folder + "/warnings.txt");
    ShowCatalogueWarning("A title");
    EXPECT_EQ(shown, "Short");
    ShowCatalogueWarning("B");
    // The file collects the explanations only, one after the other, each followed by an empty line
    // and with plain newlines.
    EXPECT_EQ(Contents(folder + "/warnings.txt"), "Line one\nLine two\n\nE2\n\n");
    SetStatusWarningSink(nullptr);
    // The path is shared state; clearing it keeps later warnings from going to a folder that
    // TearDown removes.
    SetWarningsFilePath("");
}

}  // namespace
