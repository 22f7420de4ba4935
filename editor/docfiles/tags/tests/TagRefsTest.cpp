// Tag references by name: starred names, copies that follow the next tag,
// and the questions about the tag behind a reference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TagPropertyStore.h"
#include "TagRefs.h"

namespace {

class TagRefsTest : public ::testing::Test {
protected:
    // The store opens its style file for writing when it can; other test
    // processes read the shared fixture at the same time, so each test
    // reads a copy of its own.
    void SetUp() override
    {
        copy_ = std::filesystem::temp_directory_path() /
                ("tagrefs-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cst");
        std::filesystem::copy_file(std::string(LW_TESTDATA_DIR) + "/docfile/lumenwrite.cst", copy_,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(store.ReadStyleFile(FileSpec(TextString(copy_.string().c_str()))));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(copy_, ignored);
    }
    std::filesystem::path copy_;
    TagPropertyStore store;
};

TEST_F(TagRefsTest, StarredNamesReferToTheTagWithoutTheStar)
{
    const TagRef starred = tagref::FromName(store, "subsection*");
    const TagRef plain = tagref::FromName(store, "subsection");
    EXPECT_TRUE(tagref::IsStarred(starred));
    EXPECT_FALSE(tagref::IsStarred(plain));
    EXPECT_EQ(starred.tagId, plain.tagId);
    EXPECT_STREQ(tagref::Name(starred, false).c_str(), "subsection*");
    EXPECT_STREQ(tagref::Name(starred, true).c_str(), "subsection");
    EXPECT_STREQ(tagref::Name(plain, false).c_str(), "subsection");
    EXPECT_EQ(tagref::SectionLevel(starred), 2);
}

TEST_F(TagRefsTest, CopiesFollowTheNextTag)
{
    const TagRef section = tagref::FromName(store, "section*");
    const TagRef next = tagref::Copy(section, true);
    EXPECT_STREQ(tagref::Name(next, false).c_str(), "Body Text");
    EXPECT_FALSE(tagref::IsStarred(next));
    const TagRef same = tagref::Copy(section, false);
    EXPECT_EQ(same.tagId, section.tagId);
    EXPECT_TRUE(tagref::IsStarred(same));
    // A next tag the store does not hold is created with its name only.
    ASSERT_TRUE(store.SetTagProperty(section.tagId, 5760, TypedValue::Text("Fresh Tag")));
    EXPECT_EQ(store.FindTagByName("Fresh Tag"), 0);
    const TagRef fresh = tagref::Copy(section, true);
    EXPECT_NE(fresh.tagId, 0);
    EXPECT_STREQ(tagref::Name(fresh, false).c_str(), "Fresh Tag");
}

TEST_F(TagRefsTest, KindsClassesFlagsAndMarkers)
{
    const TagRef section = tagref::FromName(store, "section");
    const TagRef subsection = tagref::FromName(store, "subsection");
    const TagRef body = tagref::FromName(store, "Body Text");
    EXPECT_TRUE(tagref::IsSection(section));
    EXPECT_FALSE(tagref::IsSection(body));
    EXPECT_TRUE(tagref::SameClass(section, subsection));
    EXPECT_FALSE(tagref::SameClass(section, body));
    EXPECT_EQ(tagref::SectionLevel(body), 0);
    // Without flags nothing is set and nothing is excluded.
    for (std::uint32_t mask : {0x1u, 0x4u, 0x8u, 0xFFFFu}) EXPECT_FALSE(tagref::HasFlags(body, mask)) << mask;
    EXPECT_EQ(tagref::LowFlags(body), 0);
    EXPECT_FALSE(tagref::ExcludesClass(section, 4));
    ASSERT_TRUE(tagref::SetNumber(section, false, 5737, 0x9));
    EXPECT_TRUE(tagref::HasFlags(section, 0x8));
    EXPECT_FALSE(tagref::HasFlags(section, 0x2));
    EXPECT_EQ(tagref::LowFlags(section), 1);
    EXPECT_TRUE(tagref::ExcludesClass(section, 4));
    EXPECT_FALSE(tagref::ExcludesClass(section, 6));
    EXPECT_EQ(tagref::MarkerCharacter(section), tagref::kMarkerOther);
    const TagRef list = tagref::Defined(store, "mylist", "", 9);
    EXPECT_TRUE(tagref::IsList(list));
    EXPECT_TRUE(tagref::IsEnvironment(list));
    EXPECT_EQ(tagref::MarkerCharacter(list), tagref::kMarkerList);
    ASSERT_TRUE(tagref::SetNumber(list, false, 5737, 0x80));
    EXPECT_EQ(tagref::MarkerCharacter(list), tagref::kMarkerNumberedList);
    const TagRef theorem = tagref::Derived(list, "mytheorem", "Theorem", 7);
    EXPECT_EQ(tagref::MarkerCharacter(theorem), tagref::kMarkerEnvironment);
}

}  // namespace
