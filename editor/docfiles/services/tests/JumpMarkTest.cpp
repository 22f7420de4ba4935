// Jump marks.
#include <gtest/gtest.h>

#include "JumpMark.h"

namespace {

// Answers fixed texts for the two questions a mark asks in Set; an empty path plays a document
// that has no file.
class Document : public JumpDocument {
public:
    Document(const char* path, const char* title) : path_(path), title_(title) {}
    TextString PathName() const override { return path_; }
    TextString Title() const override { return title_; }

private:
    TextString path_;
    TextString title_;
};

TEST(JumpMarkTest, RecordsThePlaceAndACopyOfItsData)
{
    const char data[] = "MAIN;3;abc;7;0;";
    JumpMark mark;
    // sizeof counts the closing zero, so the 15 characters are stored as 16 bytes and can be
    // compared as a C string below.
    mark.Set(Document("/home/u/paper.tex", "paper"), "Introduction", data, sizeof data, 2);
    EXPECT_EQ(mark.Document(), "/home/u/paper.tex");  // no base folder: the path as it is
    EXPECT_EQ(mark.Place(), "Introduction");
    ASSERT_EQ(mark.Size(), sizeof data);
    EXPECT_STREQ(reinterpret_cast<const char*>(mark.Data()), data);
    EXPECT_NE(static_cast<const void*>(mark.Data()), static_cast<const void*>(data));
    EXPECT_EQ(mark.Kind(), 2);

    const JumpMark copy(mark);
    EXPECT_EQ(copy.Kind(), 2);
    ASSERT_EQ(copy.Size(), sizeof data);
    // Different addresses with equal contents show that the copy has a buffer of its own.
    EXPECT_NE(copy.Data(), mark.Data());
    EXPECT_STREQ(reinterpret_cast<const char*>(copy.Data()), data);
}

TEST(JumpMarkTest, AMarkWithoutDataCopiesAsKindZero)
{
    JumpMark mark;
    mark.Set(Document("", "Untitled 1"), "", nullptr, 0, JumpMark::kFocusKind);
    EXPECT_EQ(mark.Document(), "Untitled 1");  // no file name: the title
    EXPECT_EQ(mark.Kind(), JumpMark::kFocusKind);
    // Set kept kind 3 although there were no bytes; copying is what drops it to 0.
    const JumpMark copy(mark);
    EXPECT_EQ(copy.Kind(), 0);
    EXPECT_EQ(copy.Size(), 0u);
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(copy.Document(), "Untitled 1");
}

TEST(JumpMarkTest, DocumentNamesAreShortenedAgainstTheBaseFolder)
{
    // The title "t" plays no part once there is a path. The base needs no closing slash, because
    // JumpDocumentName adds it.
    EXPECT_EQ(JumpDocumentName("/work/docs/a/paper.tex", "t", "/work/docs"), "a/paper.tex");
    EXPECT_EQ(JumpDocumentName("", "Untitled", "/work/docs"), "Untitled");
    EXPECT_EQ(JumpDocumentName("/work/docs/paper.tex", "t", ""), "/work/docs/paper.tex");
}

TEST(JumpMarkListTest, ClearLeavesAnEmptyList)
{
    JumpMarkList list;
    list.Marks().push_back(std::make_unique<JumpMark>());
    list.Marks().push_back(std::make_unique<JumpMark>());
    // Index 1 is a valid position among the two marks, so the -1 below can only come from Clear.
    list.SetCurrent(1);
    list.Clear();
    EXPECT_TRUE(list.Marks().empty());
    EXPECT_EQ(list.Current(), -1);
}

}  // namespace
