// A document that names its screen-tag file (as the shell documents of the
// style editor do, "%WYRDATA{CSTFile=report.cst}") is shown with that
// file's tags, found where the filter looks for it, whether the style
// folder comes from the settings or from the tag store's own default.
#include "DocumentFileFixture.h"
#include "DocumentProperties.h"
#include "TagStoreBindings.h"
#include "platform/registry/Registry.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"

namespace docfiletest {
namespace {

constexpr int kStyleFolderSection = 726;
constexpr int kStyleFolderKey = 727;

class ScreenTagDocumentTest : public DocumentFileFixture {
protected:
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir / "user.reg").string().c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir / "machine.reg").string().c_str());
        db = std::make_unique<IniDbase>(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite ScreenTags Test"),
                                        TextString("1.0"));
        styles = dir / "styles";
        docs = dir / "docs";
        fs::create_directories(styles / "stylesmithbase");
        fs::create_directories(docs);
        fs::copy_file(kTestData / "docfile" / "lumenwrite.cst", styles / "lumenwrite.cst");
        // The settings' folder of the fixture holds a copy of the program's
        // file too: a search that does not reach the style folder shows up.
    }
    void TearDown() override
    {
        db.reset();
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir / "gone" / "user.reg").string().c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir / "gone" / "machine.reg").string().c_str());
        DocumentFileFixture::TearDown();
    }

    // A screen-tag file written by the style editor for the style "report".
    void PutStyleTags(const fs::path& folder)
    {
        fs::create_directories(folder);
        fs::copy_file(kTestData / "docfile" / "styletags" / "report.cst", folder / "report.cst", fs::copy_options::overwrite_existing);
    }

    // Opens as the program does: the settings database handed to the file
    // object, the tag store reading the style folder either from the same
    // settings or, when they do not name one, from its own default.
    std::unique_ptr<OpenDocument> OpenWith(const fs::path& document, bool folderInSettings)
    {
        if (folderInSettings) {
            EXPECT_TRUE(
                db->WriteString(kStyleFolderSection, kStyleFolderKey, TextString(styles.string().c_str()), RegistryStore::kHiveUser));
        }
        iniTags = std::make_unique<IniTagSettings>(*db);
        defaultTags.folder = TextString(styles.string().c_str());
        auto open = std::make_unique<OpenDocument>();
        open->tags = std::make_unique<TagPropertyStore>(
            TagStoreServices{folderInSettings ? static_cast<TagStoreSettings*>(iniTags.get()) : &defaultTags, nullptr});
        open->filter = std::make_unique<FilterLibrary>(FileSpec(TextString(kLatexLibrary.c_str())));
        open->file = std::make_unique<DocumentFileObject>(pages, nullptr, false, nullptr);
        open->file->SetSettings(db.get());
        open->loaded = open->file->Load(Spec(dir / "work.dbf"), Spec(Companion(document, ".lwd")), Spec(Companion(document, ".lwb")),
                                        Spec(document), open->filter.get(), open->tags.get()) &&
                       open->file->OpenPart(open->identity(), open->tags.get(), 0);
        return open;
    }

    // The file the tags were read from, relative to the scratch folder.
    std::string ShownFrom(TagPropertyStore& tags) const
    {
        std::string path = tags.FileName().GetText().str();
        std::replace(path.begin(), path.end(), '\\', '/');
        return fs::path(path).lexically_relative(dir).generic_string();
    }

    static std::int32_t SectionSize(TagPropertyStore& tags)
    {
        std::int32_t size = -1;
        EXPECT_TRUE(tags.GetTagInt(tags.FindTagByName("section"), TagProp::kSize, size));
        return size;
    }

    std::unique_ptr<IniDbase> db;
    std::unique_ptr<IniTagSettings> iniTags;
    FolderSettings defaultTags;
    fs::path styles;
    fs::path docs;
};

// "section" is 24 points in the style's file and 17 in the program's.
constexpr std::int32_t kStyleSection = 24;
constexpr std::int32_t kProgramSection = 17;

TEST_F(ScreenTagDocumentTest, ANamedScreenTagFileIsTheOneShown)
{
    const std::string head = "\\documentclass{stylesmithbase}\n\\usepackage{report}\n";
    struct Case {
        const char* what;
        const char* tagFile;  // the name the document gives
        const char* placed;  // where report.cst lies: "style", "document", or null: nowhere
        bool folderInSettings;
        const char* shownFrom;  // the file the tags come from, relative to dir
        std::int32_t sectionSize;
    };
    const Case cases[] = {
        {"in the style's folder, folder from the settings", "report.cst", "style", true, "styles/stylesmithbase/report.cst", kStyleSection},
        {"in the style's folder, the default folder", "report.cst", "style", false, "styles/stylesmithbase/report.cst", kStyleSection},
        {"beside the document", "report.cst", "document", true, "docs/report.cst", kStyleSection},
        {"a name without its extension", "report", "style", true, "styles/stylesmithbase/report.cst", kStyleSection},
        {"a file that is nowhere", "missing.cst", nullptr, true, "styles/lumenwrite.cst", kProgramSection},
        {"no name at all", nullptr, nullptr, true, "styles/lumenwrite.cst", kProgramSection},
        // Without a name, a tag file in the folder of the class is taken.
        {"no name, the class's folder has one", nullptr, "style", true, "styles/stylesmithbase/report.cst", kStyleSection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(styles / "stylesmithbase" / "report.cst");
        fs::remove(docs / "report.cst");
        db->DeleteKey(IniKey(kStyleFolderSection, kStyleFolderKey));
        if (c.placed) PutStyleTags(std::string(c.placed) == "style" ? styles / "stylesmithbase" : docs);
        const fs::path document = docs / "paper.tex";
        std::ofstream(document, std::ios::trunc)
            << head << (c.tagFile ? std::string("%WYRDATA{CSTFile=") + c.tagFile + "}\n" : std::string())
            << "\\begin{document}\n\\section{Introduction}\nSome text.\n\\end{document}\n";
        auto open = OpenWith(document, c.folderInSettings);
        ASSERT_TRUE(open->loaded);
        EXPECT_EQ(ShownFrom(*open->tags), c.shownFrom);
        EXPECT_EQ(SectionSize(*open->tags), c.sectionSize);
    }
}

TEST_F(ScreenTagDocumentTest, TheStyleEditorsShellDocumentOpensWithItsStyle)
{
    PutStyleTags(styles / "stylesmithbase");
    const fs::path document = docs / "report.shl";
    fs::copy_file(kTestData / "docfile" / "styletags" / "report.shl", document);
    auto open = OpenWith(document, false);
    ASSERT_TRUE(open->loaded);
    // Its text: the body's words are in its paragraphs.
    std::string text;
    for (const std::string& record : Records(*open->file, "MAIN")) text += record;
    EXPECT_NE(text.find("Introduction text"), std::string::npos);
    // Its style: the package it loads, the screen-tag file it names and
    // the one that was found, whose tags are shown.
    DocumentProperties* properties = open->file->GetProperties();
    ASSERT_NE(properties, nullptr);
    TextString tagFile;
    ASSERT_TRUE(properties->GetSlotString(StyleFileSlots::kTagFile, tagFile));
    EXPECT_EQ(tagFile.str(), "report.cst");
    TextString className;
    ASSERT_TRUE(properties->GetSlotString(StyleFileSlots::kClassName, className));
    EXPECT_EQ(std::string(className.c_str()), "stylesmithbase");
    EXPECT_EQ(ShownFrom(*open->tags), "styles/stylesmithbase/report.cst");
    EXPECT_EQ(SectionSize(*open->tags), kStyleSection);
    // The style's own tags: the front-matter field of its title page.
    EXPECT_NE(open->tags->FindTagByName("f_100"), 0);
}

}  // namespace
}  // namespace docfiletest
