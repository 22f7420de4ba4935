// The tokens of a document file for a file insertion: read through the
// latex filter, they are the tokens the filter gives for the file; a file
// or a filter library that cannot be opened gives no source.
#include "DocumentFileFixture.h"
#include "FilterInterface.h"

namespace docfiletest {
namespace {

class DocumentInsertTest : public DocumentFileFixture {};

TEST_F(DocumentInsertTest, TheSourceGivesTheFiltersTokensOfTheFile)
{
    const fs::path document = kTestData / "latex" / "golden" / "structure.tex";
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    auto source = open->file->OpenInsertSource(document.string().c_str(), kLatexLibrary.c_str());
    ASSERT_NE(source, nullptr);
    int code = 0, length = 0, paragraphs = 0;
    const char* text = nullptr;
    bool continuation = false;
    bool sawIntroduction = false;
    while (source->Next(code, text, length, continuation)) {
        if (code == kTokenEmpty) continue;
        ASSERT_LT(code, kTokenUnreadable);
        ASSERT_GE(length, 4);
        EXPECT_EQ(text[3], '<');
        ++paragraphs;
        if (std::string(text, static_cast<std::size_t>(length)).find("Introduction") != std::string::npos) sawIntroduction = true;
    }
    EXPECT_GT(paragraphs, 5);
    EXPECT_TRUE(sawIntroduction);
    // The end stays the end.
    EXPECT_FALSE(source->Next(code, text, length, continuation));
}

TEST_F(DocumentInsertTest, AMissingFileOrFilterGivesNoSource)
{
    const fs::path document = kTestData / "latex" / "golden" / "structure.tex";
    auto open = Open(document);
    ASSERT_TRUE(open->loaded);
    EXPECT_EQ(open->file->OpenInsertSource((dir / "missing.tex").string().c_str(), kLatexLibrary.c_str()), nullptr);
    EXPECT_EQ(open->file->OpenInsertSource(document.string().c_str(), (dir / "nofilter.so").string().c_str()), nullptr);
    EXPECT_EQ(open->file->OpenInsertSource("", kLatexLibrary.c_str()), nullptr);
}

}  // namespace
}  // namespace docfiletest
