// Token streams no real document gives: the token filter of the fuzz target
// (fuzz/lw_token_filter.cpp) hands out exactly the tokens a test writes.
#include "DocumentFileFixture.h"

namespace docfiletest {
namespace {

// The 038 equals the length of this whole string, 3 digits plus 35 characters of tag, so a text
// appended to it begins right after the head.
const std::string kToken = "038<p type=\"texpara\" tag=\"Body Text\" >";

// One token: a code selector byte (0 text, 3 empty, 4 unreadable, 5 bad
// head, 6 too large), the text, the part and the items.
std::string Token(char code, const std::string& text, const std::string& part = "", const std::vector<std::string>& items = {})
{
    // The code is stored as a raw byte, so code 0 puts a zero at the front; the token has to stay
    // a counted std::string, as a C string would end there.
    std::string token(1, code);
    token += text;
    // Items without a part still get an empty part field first, so the first item is the second
    // field after the text.
    if (!part.empty() || !items.empty()) token += "\x1F" + part;
    for (const std::string& item : items) token += "\x1F" + item;
    return token;
}

class TokenStreamTest : public DocumentFileFixture {
protected:
    // Joins the tokens with \x1E, writes them to stream.tok and loads that through the token
    // filter. The loaded flag is true when both the load and the opening of the part succeed;
    // OpenPart is not tried after a failed load.
    std::unique_ptr<OpenDocument> OpenStream(const std::vector<std::string>& tokens)
    {
        std::string bytes;
        for (const std::string& token : tokens) bytes += (bytes.empty() ? "" : "\x1E") + token;
        const fs::path document = dir / "stream.tok";
        WriteAll(document, bytes);
        auto open = std::make_unique<OpenDocument>();
        open->tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
        open->filter = std::make_unique<FilterLibrary>(FileSpec(TextString(LW_TOKEN_FILTER)));
        open->file = std::make_unique<DocumentFileObject>(pages, nullptr, false, nullptr);
        EXPECT_TRUE(open->filter->IsLoaded());
        open->loaded = open->file->Load(Spec(dir / "stream.dbf"), FileSpec(), FileSpec(), Spec(document), open->filter.get(),
                                        open->tags.get()) &&
                       open->file->OpenPart(open->identity(), open->tags.get(), 0);
        return open;
    }
};

TEST_F(TokenStreamTest, EmptyParagraphsAreSkippedAndPartsAppend)
{
    // Has to exist before OpenStream, since the load is what may raise alerts.
    Alerts alerts;
    auto open = OpenStream({
        Token(0, kToken + "First"),
        Token(3, ""),  // an empty paragraph: no text at all
        Token(0, kToken + "Front", "Abstract"),
        Token(0, kToken + "Second", "MAIN"),
    });
    ASSERT_TRUE(open->loaded);
    // A token without a part goes to MAIN, and Second follows First there although the Abstract
    // token came between them.
    EXPECT_EQ(Records(*open->file, "MAIN"), (std::vector<std::string>{kToken + "First", kToken + "Second"}));
    EXPECT_EQ(Records(*open->file, "Abstract"), std::vector<std::string>{kToken + "Front"});
    EXPECT_TRUE(alerts.ids.empty());
}

TEST_F(TokenStreamTest, ErrorCodesAndMalformedTokensEndTheReadingOnly)
{
    struct Case {
        const char* name;
        std::string bad;
        unsigned alert;
    };
    const Case cases[] = {
        {"two digits", Token(0, "38<p >Text"), 5056},
        {"unreadable", Token(4, kToken + "x"), 5056},
        {"bad head", Token(5, kToken + "x"), 5050},
        {"too large", Token(6, kToken + "x"), 5038},
        {"bad head without text", Token(5, ""), 5050},
        {"too large without text", Token(6, ""), 5038},
        {"part that is no table name", Token(0, kToken + "x", "no part!"), 5056},
        {"an undo table as part", Token(0, kToken + "x", "MAIN_undo"), 5056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts alerts;
        auto open = OpenStream({Token(0, kToken + "Kept"), c.bad, Token(0, kToken + "Never read")});
        // The document opens with what came before.
        ASSERT_TRUE(open->loaded);
        EXPECT_EQ(Records(*open->file, "MAIN"), std::vector<std::string>{kToken + "Kept"});
        EXPECT_TRUE(alerts.Saw(c.alert));
        // The rejected name "no part!" must not be cut at its blank into a part called no.
        EXPECT_EQ(open->file->FindPart("no"), nullptr);
    }
}

TEST_F(TokenStreamTest, LabelsOfTokensAreRegisteredEvenWhenTaken)
{
    Alerts alerts;
    // An item is L, a kind byte and the name. The literals are split after the byte because \x
    // takes in the hex digits that follow it, and the e of eq:a would join \x04.
    auto open = OpenStream({
        Token(0, kToken + "One", "",
              {"L\x04"
               "eq:a",
               "L\x02"
               "knuth"}),
        Token(0, kToken + "Two", "",
              {"L\x04"
               "eq:a"}),
    });
    ASSERT_TRUE(open->loaded);
    LabelRegistry& labels = *open->file->Labels();
    // The two eq:a items and knuth give 3 entries: the repeated name raises alert 5174 but still
    // gets its entry.
    EXPECT_EQ(labels.EntryCount(), 3);
    EXPECT_EQ(labels.KindsOf("knuth"), 0x02u);
    EXPECT_TRUE(alerts.Saw(5174));
    const LabelRegistry::Entry* entry = nullptr;
    // For the repeated name, Find gives the entry of the token that came first.
    ASSERT_TRUE(labels.Find("eq:a", 4, &entry));
    ByteBuffer text;
    const std::uint32_t n = entry->element.ReadInto(text);
    EXPECT_EQ(std::string(text.GetData(), n), kToken + "One");
}

}  // namespace
}  // namespace docfiletest
