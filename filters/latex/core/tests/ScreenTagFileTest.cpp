/*
 * Checks how a TagFileLocator picks the tag file for a document from slots of a FilterInfo and
 * opens that file's filter section. Each test builds its own tree of style and document folders
 * under the temporary directory, fills slots, and asks for the path found, relative to that tree.
 * Files are added and removed between lookups while the slots stay set, so each expectation shows
 * which source is tried next.
 */
#include "ScreenTagFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FilterInfo.h"

namespace {

namespace fs = std::filesystem;

class ScreenTagFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the tests of this fixture out of each other's folders.
        root_ = fs::temp_directory_path() / ("lw_tagfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an interrupted run would be found as tag files, so the tree starts empty.
        fs::remove_all(root_);
        fs::create_directories(root_ / "styles" / "[Special]");
        fs::create_directories(root_ / "styles" / "article");
        fs::create_directories(root_ / "docs");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writing to an existing path replaces its text. The stream is a temporary, closed at the end
    // of its statement, so the file is complete when the path is returned.
    std::string Put(const std::string& relative, const std::string& text = "[TAGS]\n[FILTER]\n\\newtheorem{a}{A}\n")
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    void SetSlot(int slot, const std::string& text) { info_.SetText(slot, text.c_str(), static_cast<int>(text.size())); }
    // Built anew for each lookup; only info_ and the files on disk carry over from one to the
    // next.
    TagFileLocator Locator() const
    {
        return TagFileLocator(TextString((root_ / "styles").string().c_str()), TextString(),
                              TextString((root_ / "docs" / "paper.tex").string().c_str()));
    }
    // Gives an empty string when nothing is found. Otherwise it also checks that the lookup left
    // the same path in the slot as in its result.
    std::string Found()
    {
        TextString result;
        if (!Locator().FindTagFile(info_, result)) return "";
        EXPECT_EQ(std::string(info_.Text(TagFileLocator::kSlotTagFilePath)), result.str());
        return fs::relative(fs::path(result.str()), root_).string();
    }

    fs::path root_;
    FilterInfo info_;
};

TEST_F(ScreenTagFixture, SearchOrder)
{
    // Style and tag file: the style's folder before the special one.
    Put("styles/article/mytags.cst");
    Put("styles/[Special]/mytags.cst");
    SetSlot(TagFileLocator::kSlotStyleName, "article");
    // The slot names a .tex file, yet mytags.cst is expected: the extension is replaced.
    SetSlot(TagFileLocator::kSlotTagFileName, "mytags.tex");
    EXPECT_EQ(Found(), "styles/article/mytags.cst");

    fs::remove(root_ / "styles/article/mytags.cst");
    EXPECT_EQ(Found(), "styles/[Special]/mytags.cst");
    fs::remove(root_ / "styles/[Special]/mytags.cst");
    // The document's own folder, taken from the path of paper.tex, comes after both style folders.
    Put("docs/mytags.cst");
    EXPECT_EQ(Found(), "docs/mytags.cst");
    fs::remove(root_ / "docs/mytags.cst");

    // The third field of slot 25.
    SetSlot(TagFileLocator::kSlotStyleFields, "a,b, third ");
    // The field is " third " with blanks around it, which are trimmed before the file name is
    // made.
    Put("styles/[Special]/third.cst");
    EXPECT_EQ(Found(), "styles/[Special]/third.cst");
    fs::remove(root_ / "styles/[Special]/third.cst");

    // Packages: the last name first.
    SetSlot(TagFileLocator::kSlotPackages, "\\usepackage{amsthm}\n\\usepackage[x]{other, mypack}\n");
    Put("styles/[Special]/amsthm.cst");
    Put("styles/[Special]/mypack.cst");
    EXPECT_EQ(Found(), "styles/[Special]/mypack.cst");
    fs::remove(root_ / "styles/[Special]/mypack.cst");
    EXPECT_EQ(Found(), "styles/[Special]/amsthm.cst");
    fs::remove(root_ / "styles/[Special]/amsthm.cst");

    // The style's own file, any file of the style, the editor's file.
    Put("styles/article/zz.cst");
    EXPECT_EQ(Found(), "styles/article/zz.cst");
    // zz.cst is still there, so this shows that the file named after the style wins over others in
    // its folder.
    Put("styles/article/article.cst");
    EXPECT_EQ(Found(), "styles/article/article.cst");
    fs::remove(root_ / "styles/article/article.cst");
    fs::remove(root_ / "styles/article/zz.cst");
    Put("styles/lumenwrite.cst");
    EXPECT_EQ(Found(), "styles/lumenwrite.cst");
}

TEST_F(ScreenTagFixture, SlotsAsTheReaderLeavesThem)
{
    // The reader counts a text's terminating zero in the slot's length, and
    // an accumulated slot holds one after each of its lines.
    auto setRaw = [this](int slot, const std::string& text) { info_.SetText(slot, text.data(), static_cast<int>(text.size())); };
    // Seven letters and the zero make 8; the count must be given, since a plain literal would end
    // before the zero.
    setRaw(TagFileLocator::kSlotStyleName, std::string("article\0", 8));
    setRaw(TagFileLocator::kSlotTagFileName, "mytags.cst");
    Put("styles/article/mytags.cst");
    EXPECT_EQ(Found(), "styles/article/mytags.cst");
    fs::remove(root_ / "styles/article/mytags.cst");

    setRaw(TagFileLocator::kSlotTagFileName, "");
    // Two lines of 19 characters, each with its zero, and the line end between them: 20 + 2 + 20 =
    // 42. Reading must go past the first zero to reach mypack.
    setRaw(TagFileLocator::kSlotPackages, std::string("\\usepackage{amsthm}\0\r\n\\usepackage{mypack}\0", 42));
    Put("styles/[Special]/amsthm.cst");
    Put("styles/[Special]/mypack.cst");
    EXPECT_EQ(Found(), "styles/[Special]/mypack.cst");
    fs::remove(root_ / "styles/[Special]/mypack.cst");
    EXPECT_EQ(Found(), "styles/[Special]/amsthm.cst");
    fs::remove(root_ / "styles/[Special]/amsthm.cst");

    Put("styles/article/article.cst");
    EXPECT_EQ(Found(), "styles/article/article.cst");
}

TEST_F(ScreenTagFixture, NothingFoundClearsTheSlot)
{
    SetSlot(TagFileLocator::kSlotTagFilePath, "stale");
    SetSlot(TagFileLocator::kSlotStyleName, "article");
    EXPECT_EQ(Found(), "");
    // A failed search leaves the slot unset, not holding an empty text or the old path.
    EXPECT_EQ(info_.Text(TagFileLocator::kSlotTagFilePath), nullptr);
    EXPECT_EQ(Locator().OpenFilterSection(info_), nullptr);
}

TEST_F(ScreenTagFixture, OpensTheFilterSection)
{
    Put("styles/lumenwrite.cst", "[TAGS]\nx\n[FILTER]\n\\newtheorem{thm}{Theorem}\n");
    auto file = Locator().OpenFilterSection(info_);
    // Stops the test here on null, as the next lines use the file.
    ASSERT_NE(file, nullptr);
    TextString line;
    ASSERT_EQ(file->ReadLine(line), TextFile::kOk);
    // The first line read is the one after the [FILTER] heading, with its line end kept.
    EXPECT_EQ(line, "\\newtheorem{thm}{Theorem}\n");

    Put("styles/lumenwrite.cst", "[TAGS]\nno section\n");
    EXPECT_EQ(Locator().OpenFilterSection(info_), nullptr);

    // Without a style folder nothing is looked up.
    const TagFileLocator none{TextString(), TextString(), TextString("/x/y.tex")};
    EXPECT_EQ(none.OpenFilterSection(info_), nullptr);
}

}  // namespace
