// The document file as the editing layer's DocumentFile on a real document:
// paragraphs handed out as parts, new parts after a cursor's part, tokens
// read into them (the paste of several parts, file insertion and the undo
// of a cleared document go through these), and a part dropped again.
#include <gtest/gtest.h>

#include "DocumentFileFixture.h"
#include "ParagraphPart.h"

using namespace docfiletest;

namespace {

std::unique_ptr<PartContext> MakeParagraphPart(DocumentContext& context) { return std::make_unique<ParagraphPart>(context); }

std::string Token(const std::string& header, const std::string& body)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    return digits + header + body;
}

class DocumentPartsTest : public DocumentFileFixture {
protected:
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        Services().partFactory = &MakeParagraphPart;
    }
    void TearDown() override
    {
        Services().partFactory = nullptr;
        DocumentFileFixture::TearDown();
    }
    static CursorOwner Owner(const OpenDocument& open) { return reinterpret_cast<CursorOwner>(open.identity()); }
};

const std::string kPasted = Token("<p type=\"texpara\" tag=\"Body Text\" >", "Pasted \\emph{words} here.");
const std::string kSecond = Token("<p type=\"texpara\" tag=\"Body Text\" >", "A second part.");

TEST_F(DocumentPartsTest, NewPartsTakeTokensInDocumentOrderAndAreSaved)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    DocumentFileObject& file = *open->file;
    const std::vector<std::string> before = Records(file, "MAIN");
    ASSERT_GE(before.size(), 2u);
    ASSERT_TRUE(file.ResetModified(open->identity()));

    const CursorHandle cursor = file.OpenCursor(Owner(*open), open->tags.get());
    ASSERT_NE(cursor, 0u);
    // Every load of a paragraph hands out the same part.
    PartContext* first = file.LoadPart(cursor, open->tags.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(file.LoadPart(cursor, open->tags.get()), first);

    // Two parts after the first paragraph, the second after the first new
    // one, as the paste and the undo of a cleared document make them.
    PartContext* a = file.NewPartAfter(cursor, open->tags.get());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsBlank(false, nullptr));
    ASSERT_TRUE(file.ReadTokenInto(a, kPasted.data(), static_cast<int>(kPasted.size()), open->tags.get()));
    EXPECT_FALSE(a->IsBlank(false, nullptr));
    const CursorHandle walk = file.DuplicateCursor(cursor);
    file.SeekPart(walk, a);
    PartContext* b = file.NewPartAfter(walk, open->tags.get());
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(file.ReadTokenInto(b, kSecond.data(), static_cast<int>(kSecond.size()), open->tags.get()));
    // The cursor stays on its part.
    EXPECT_EQ(file.LoadPart(cursor, open->tags.get()), first);

    const std::vector<std::string> after = Records(file, "MAIN");
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], kPasted);
    EXPECT_EQ(after[2], kSecond);
    EXPECT_EQ(after[3], before[1]);
    // The part's current text is the token's.
    ByteBuffer text;
    const int length = file.PartRecordText(walk, text);
    EXPECT_EQ(std::string(text.GetData(), static_cast<std::size_t>(length)), kPasted);
    EXPECT_TRUE(file.IsModified(open->identity()));

    const fs::path saved = dir / "saved.tex";
    int value = 0;
    ASSERT_TRUE(file.Save(Spec(saved), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                          DocumentFileObject::kSaveAlways, &value, TextString()));
    const std::string written = ReadAll(saved);
    const std::size_t pasted = written.find("Pasted \\emph{words} here.");
    ASSERT_NE(pasted, std::string::npos) << written;
    EXPECT_LT(pasted, written.find("A second part."));
    file.ReleaseCursor(walk);
    file.ReleaseCursor(cursor);
}

// A token that is no paragraph is refused and the part stays as it was;
// an empty part is dropped again and the document has its paragraphs back.
TEST_F(DocumentPartsTest, BadTokensAreRefusedAndAnEmptyPartGoesAgain)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    DocumentFileObject& file = *open->file;
    const std::vector<std::string> before = Records(file, "MAIN");
    const CursorHandle cursor = file.OpenCursor(Owner(*open), open->tags.get());
    ASSERT_NE(cursor, 0u);
    PartContext* part = file.NewPartAfter(cursor, open->tags.get());
    ASSERT_NE(part, nullptr);
    const std::string empty = Records(file, "MAIN")[1];

    const std::string bad[] = {
        "plain text without a header",
        Token("<p type=\"graphic\" tag=\"Body Text\" >", "not a paragraph"),
        "999<p type=\"texpara\" >short",
        "",
    };
    for (const std::string& token : bad) {
        SCOPED_TRACE(token);
        EXPECT_FALSE(file.ReadTokenInto(part, token.data(), static_cast<int>(token.size()), open->tags.get()));
        EXPECT_EQ(Records(file, "MAIN")[1], empty);
        EXPECT_TRUE(part->IsBlank(false, nullptr));
    }
    EXPECT_FALSE(file.ReadTokenInto(nullptr, kPasted.data(), static_cast<int>(kPasted.size()), open->tags.get()));

    const CursorHandle at = file.DuplicateCursor(cursor);
    file.SeekPart(at, part);
    EXPECT_TRUE(file.DropPartIfEmpty(at, part));
    EXPECT_EQ(Records(file, "MAIN"), before);
    file.ReleaseCursor(at);
    file.ReleaseCursor(cursor);
}

// Without the editing layer's part factory no paragraph is a part, and no
// part is made (nothing is written).
TEST_F(DocumentPartsTest, WithoutThePartFactoryNothingIsMade)
{
    Services().partFactory = nullptr;
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    const std::vector<std::string> before = Records(*open->file, "MAIN");
    const CursorHandle cursor = open->file->OpenCursor(Owner(*open), open->tags.get());
    ASSERT_NE(cursor, 0u);
    EXPECT_EQ(open->file->LoadPart(cursor, open->tags.get()), nullptr);
    EXPECT_EQ(open->file->NewPartAfter(cursor, open->tags.get()), nullptr);
    EXPECT_EQ(Records(*open->file, "MAIN"), before);
    open->file->ReleaseCursor(cursor);
}

}  // namespace
