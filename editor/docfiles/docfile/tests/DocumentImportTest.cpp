// Documents opened through the latex filter into their parts: every
// document of testdata/latex (golden and real) stores the filter's tokens
// as its records, reads back its words through paragraph access, and
// registers its labels and outline; refused documents fail cleanly.
#include <cctype>
#include <map>

#include "DocumentFileFixture.h"
#include "FilterInterface.h"

namespace docfiletest {
namespace {

struct FilterToken {
    std::string part;
    std::string text;
    int marks = 0;
};

// The tokens the filter gives for a document, read directly.
std::vector<FilterToken> FilterTokens(const fs::path& document)
{
    std::vector<FilterToken> tokens;
    FilterLibrary filter(FileSpec(TextString(kLatexLibrary.c_str())));
    if (!filter.IsLoaded()) return tokens;
    FileSpec settings = filter.Path();
    settings.SetExtension(".dat");
    if (filter.OpenFile(FileSpec(TextString(document.string().c_str())), settings, kFilterRead, "", "", "") <= 0) return tokens;
    while (TokenRecord* token = filter.GetToken()) {
        if (token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
        if (token->code == kTokenEmpty) continue;
        tokens.push_back({token->part.IsEmpty() ? "MAIN" : token->part.str(), std::string(token->text->GetData(), token->text->GetLength()),
                          static_cast<int>(token->marks.size())});
    }
    int value = 0;
    filter.CloseFile(kFilterRead, &value);
    return tokens;
}

// The ASCII letters of text, in order.
std::string Letters(const std::string& text)
{
    std::string letters;
    for (char c : text)
        if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    return letters;
}

// Every letter of part occurs in whole, in the same order.
bool IsSubsequence(const std::string& part, const std::string& whole)
{
    std::size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

class DocumentImportTest : public DocumentFileFixture {
protected:
    // Opens the document and checks what every document must satisfy.
    void CheckDocument(const fs::path& document)
    {
        SCOPED_TRACE(document.filename().string());
        const std::vector<FilterToken> tokens = FilterTokens(document);
        ASSERT_FALSE(tokens.empty());
        auto open = Open(document);
        ASSERT_TRUE(open->loaded);
        DocumentFileObject& file = *open->file;

        // Each token is one record of its part, byte for byte and in order.
        std::map<std::string, std::vector<std::string>> expected;
        int marks = 0;
        for (const FilterToken& token : tokens) {
            expected[token.part].push_back(token.text);
            marks += token.marks;
        }
        for (const auto& [part, texts] : expected) {
            if (part != "Abstract") {
                EXPECT_EQ(Records(file, part.c_str()), texts) << part;
                continue;
            }
            // The front matter list adds its paragraphs around the
            // filter's own front-matter paragraphs, which keep their order.
            const std::vector<std::string> records = Records(file, part.c_str());
            std::size_t at = 0;
            for (const std::string& record : records)
                if (at < texts.size() && record == texts[at]) ++at;
            EXPECT_EQ(at, texts.size()) << part;
        }

        // Read back through paragraph access: the raw text is the token's
        // content, and the plain text holds only words of that content and
        // is there whenever the content has a word.
        const TableCursor* main = file.FindPart("MAIN");
        ASSERT_NE(main, nullptr);
        const int handle = file.OpenCursor(reinterpret_cast<CursorOwner>(open->identity()), open->tags.get());
        ASSERT_NE(handle, 0);
        std::size_t index = 0;
        const std::vector<std::string>& mainTexts = expected["MAIN"];
        do {
            ElementRef* ref = file.Element(handle);
            ASSERT_LT(index, mainTexts.size());
            const std::string& token = mainTexts[index++];
            const std::size_t headerLength = static_cast<std::size_t>(std::stoi(token.substr(0, 3)));
            const std::string content = token.substr(headerLength);
            TextString raw;
            if (!content.empty()) {
                ASSERT_TRUE(file.ParagraphText(*ref, raw, true));
                EXPECT_EQ(raw.str(), content);
            }
            // The plain text invents nothing: its letters are the
            // content's, in order; and a paragraph with words has one.
            TextString plain;
            const bool hasPlain = file.ParagraphText(*ref, plain, false);
            EXPECT_TRUE(IsSubsequence(Letters(plain.str()), Letters(content))) << plain.str();
            if (hasPlain) { EXPECT_EQ(plain.str().find_first_of("\\\n\t"), std::string::npos) << plain.str(); }
        } while (file.MoveCursor(static_cast<CursorHandle>(handle), DocumentFile::kMoveNext));
        EXPECT_EQ(index, mainTexts.size());

        // Every label the filter reported is registered (forced when taken).
        EXPECT_EQ(file.Labels()->EntryCount(), marks);
        // Headings with a level are in the outline, in document order.
        int headings = 0;
        for (const std::string& token : mainTexts)
            for (const char* tag : {"section", "subsection", "subsubsection", "Heading"})
                for (const char* star : {"", "*"})
                    if (token.find(std::string("tag=\"") + tag + star + "\"") != std::string::npos) ++headings;
        EXPECT_EQ(file.Outline()->Count(), headings);
        EXPECT_TRUE(file.InSync());
        EXPECT_FALSE(file.IsModified(nullptr));
    }
};

TEST_F(DocumentImportTest, GoldenDocumentsOpenIntoTheirParts)
{
    const std::vector<fs::path> documents = Documents(kTestData / "latex" / "golden");
    ASSERT_FALSE(documents.empty());
    for (const fs::path& document : documents) CheckDocument(document);
}

TEST_F(DocumentImportTest, RealDocumentsOpenIntoTheirParts)
{
    const std::vector<fs::path> documents = Documents(kTestData / "latex" / "real");
    ASSERT_FALSE(documents.empty());
    for (const fs::path& document : documents) CheckDocument(document);
}

TEST_F(DocumentImportTest, OutlineOfStructureDocument)
{
    auto open = Open(kTestData / "latex" / "golden" / "structure.tex");
    ASSERT_TRUE(open->loaded);
    ByteBuffer list;
    const int count = open->file->ListOutline(list, open->tags.get());
    std::vector<std::string> texts;
    for (std::uint32_t at = 0; at < list.GetLength();) {
        texts.emplace_back(list.GetData() + at);
        at += static_cast<std::uint32_t>(texts.back().size()) + 1;
    }
    // Heading text and level, in order; the starred subsection counts too.
    const std::vector<std::string> expected = {
        "Introduction", "1", "Short", "1", "Unnumbered", "2", "Lists", "2", "A paragraph tagged by the editor.", "1"};
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + std::min(texts.size(), expected.size())), expected);
    EXPECT_STREQ(open->file->OutlineEntryText(1, open->tags.get()).c_str(), "Short");
    EXPECT_STREQ(open->file->OutlineEntryText(-1, open->tags.get()).c_str(), "");
}

TEST_F(DocumentImportTest, FrontMatterGoesToTheAbstractPart)
{
    auto open = Open(kTestData / "latex" / "golden" / "frontmatter.tex");
    ASSERT_TRUE(open->loaded);
    const std::vector<std::string> abstract = Records(*open->file, "Abstract");
    ASSERT_FALSE(abstract.empty());
    for (const std::string& record : abstract) {
        EXPECT_EQ(std::stoi(record.substr(0, 3)), static_cast<int>(record.find('>') + 1)) << record;
        const bool frontMatter = record.find(" et=\"f_") != std::string::npos;
        EXPECT_TRUE(frontMatter || record.find(" et=\"abstract\"") != std::string::npos) << record;
    }
}

// The abstract keeps one paragraph of its own among the front matter: an
// abstract without text a blank one where the environment stood, one with
// text its own paragraphs and no empty one beside them. Saved, the empty
// abstract is written again.
TEST_F(DocumentImportTest, AbstractKeepsItsParagraphEvenWhenEmpty)
{
    struct Case {
        const char* document;
        const char* abstractBody;  // the body of the one abstract paragraph
        const char* before;  // et of the front-matter paragraph before it
    } cases[] = {
        {"real/amsart-template.tex", " ", "f_6"},
        {"golden/frontmatter.tex", "The abstract text.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto open = Open(kTestData / "latex" / c.document);
        ASSERT_TRUE(open->loaded);
        const std::vector<std::string> abstract = Records(*open->file, "Abstract");
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < abstract.size(); ++i)
            if (abstract[i].find(" et=\"abstract\"") != std::string::npos) at.push_back(i);
        ASSERT_EQ(at.size(), 1u);
        const std::string& record = abstract[at[0]];
        const std::size_t header = static_cast<std::size_t>(std::stoi(record.substr(0, 3)));
        EXPECT_EQ(header, record.find('>') + 1) << record;
        EXPECT_EQ(record.substr(header), c.abstractBody);
        if (c.before) {
            ASSERT_GT(at[0], 0u);
            EXPECT_NE(abstract[at[0] - 1].find(std::string(" et=\"") + c.before + "\""), std::string::npos) << abstract[at[0] - 1];
        }
    }

    auto open = Open(kTestData / "latex" / "real" / "amsart-template.tex");
    ASSERT_TRUE(open->loaded);
    const fs::path saved = dir / "saved.tex";
    int value = 0;
    ASSERT_TRUE(open->file->Save(Spec(saved), FileSpec(), FileSpec(), FileSpec(TextString(kLatexLibrary.c_str())), 0,
                                 DocumentFileObject::kSaveAlways, &value, TextString()));
    const std::string text = ReadAll(saved);
    const std::size_t begin = text.find("\\begin{abstract}");
    ASSERT_NE(begin, std::string::npos) << text;
    EXPECT_NE(text.find("\\end{abstract}", begin), std::string::npos);
    EXPECT_LT(begin, text.find("\\maketitle"));
}

// A document the filter refuses before its first paragraph opens nothing
// and leaves no database behind; a document cut short opens with the
// paragraphs read so far. Neither changes the document file.
TEST_F(DocumentImportTest, RefusedAndDamagedDocuments)
{
    Alerts alerts;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing.tex", ""},
        {"binary.tex", std::string("\x00\x01\x02\xFF\xFE garbage \x00", 14)},
        {"cut.tex", "\\documentclass{article}\n\\begin{document}\nFirst words here.\n\n\\begin{itemize}\\item one\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path document = dir / c.name;
        if (!c.bytes.empty()) WriteAll(document, c.bytes);
        const auto before = fs::exists(document) ? fs::last_write_time(document) : fs::file_time_type();
        alerts.ids.clear();
        auto open = Open(document, "refused.dbf");
        // The filter's refusal is told to the user.
        const bool told = alerts.Saw(5056) || alerts.Saw(5050) || alerts.Saw(5038) || alerts.Saw(5076) || alerts.Saw(5129);
        EXPECT_TRUE(told || open->loaded);
        open->file.reset();
        EXPECT_FALSE(fs::exists(dir / "refused.dbf"));
        if (!c.bytes.empty()) {
            EXPECT_EQ(ReadAll(document), c.bytes);
            EXPECT_EQ(fs::last_write_time(document), before);
        }
        EXPECT_FALSE(fs::exists(Companion(document, ".lwd")));
    }
}

}  // namespace
}  // namespace docfiletest
