// Front-matter collection: the items made for each command, the author
// block with its entries, address lines and fragment conversion.
#include "FrontMatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "KeywordTables.h"
#include "MacroReader.h"
#include "TokenAssembly.h"

namespace {

// Stands in for the reader driver: writes "<" + fragment + ">" and records
// how it was called.
class MarkingReader final : public FragmentReader {
public:
    // Takes the pointer by reference because the fixture builds the reader before a collector
    // exists. A copy would stay null after SetUp fills the pointer in.
    explicit MarkingReader(FrontMatterCollector*& collector) : collector_(collector) {}

    bool ReadFragment(const char* text, int length, int flags, ByteBuffer& token, int& position) override
    {
        calls.push_back(std::string(text, static_cast<std::size_t>(length)));
        lastFlags = flags;
        // The switch and the scopes are recorded during the call, since the collector has already
        // put them back by the time a test can look.
        switchOn = collector_ != nullptr && collector_->FrontMatterSwitch();
        if (scopes != nullptr) {
            scopeDepth = scopes->Depth();
            scopeKind = scopes->Top() != nullptr ? scopes->Top()->kind : 0;
        }
        // Cuts the buffer at the caller's position, so the output starts exactly there, and moves
        // the position to the new end afterwards.
        token.SetLength(static_cast<std::uint32_t>(position));
        token.AppendText("<");
        token.Append(text, static_cast<std::uint32_t>(length));
        token.AppendText(">");
        position = static_cast<int>(token.GetLength());
        // A failure is reported only after the text has been written, so the collector still has
        // output for its item.
        return !fail;
    }

    std::vector<std::string> calls;
    int lastFlags = 0;
    bool switchOn = false;
    bool fail = false;
    ReaderScopes* scopes = nullptr;
    int scopeDepth = 0;
    int scopeKind = 0;

private:
    FrontMatterCollector*& collector_;
};

// Fills the converter argument that ReaderScopes asks for; it accepts each span and writes
// nothing.
class NoSpans final : public SpanConverter {
public:
    bool ConvertSpan(const char*, int, ByteBuffer&, int&) override { return true; }
};

class FrontMatterFixture : public ::testing::Test {
protected:
    // The reader definitions are shared, so they are created for each test and freed after it. The
    // reader is attached without scopes here; the scope test attaches it again with them.
    void SetUp() override
    {
        CreateReaderDefinitions();
        collector_ = std::make_unique<FrontMatterCollector>(scanner_, document_);
        raw_ = collector_.get();
        collector_->Attach(&reader_, nullptr);
    }
    void TearDown() override { FreeReaderDefinitions(); }

    // Scans the command at the start of text and adds its item.
    int Add(int code, const std::string& text)
    {
        // Resetting first puts each command at offset 0 of the buffer, so offsets in the result
        // can be compared with offsets in the given text.
        scanner_.Reset();
        EXPECT_TRUE(scanner_.Load(text));
        int bufferEnd = scanner_.Length();
        int start = 0;
        int end = 0;
        scanner_.NextCommand(scanner_.Buffer(), 0, true, start, end, arguments_, bufferEnd, 0);
        // Returns the offset just behind the command's last argument, or -1 when a conversion
        // failed.
        return collector_->AddFrontMatterItem(code, scanner_.Buffer(), end, arguments_);
    }

    // Lists the nodes in the order they were added. They still belong to the collector, so the
    // pointers are not to be used after its Reset.
    std::vector<const TextNode*> Items() const
    {
        std::vector<const TextNode*> items;
        for (const TextNode* node = collector_->List(); node != nullptr; node = node->next) items.push_back(node);
        return items;
    }
    // Goes by the stored length, because author entries contain zero bytes at which a C string
    // would end.
    static std::string Text(const TextNode* node) { return std::string(node->text, static_cast<std::size_t>(node->length)); }
    // An author-block entry.
    static std::string Entry(int author, int continuation, const std::string& text)
    {
        // An entry is the author's number in one byte, a byte that is 0 for the name and 1 for
        // address text, the text, and a closing zero. Entry(2, 1, "<Here>") thus takes 1 + 1 + 6 +
        // 1 = 9 bytes.
        std::string entry;
        entry.push_back(static_cast<char>(author));
        entry.push_back(static_cast<char>(continuation));
        entry.append(text);
        entry.push_back('\0');
        return entry;
    }

    // The scanner and the document state are declared ahead of the collector that uses them, so
    // they are destroyed after it.
    CommandScanner scanner_{4096};
    DocumentState document_;
    FrontMatterCollector* raw_ = nullptr;
    MarkingReader reader_{raw_};
    std::unique_ptr<FrontMatterCollector> collector_;
    ArgumentExtent arguments_[CommandScanner::kMaxArguments + 1];
};

TEST_F(FrontMatterFixture, TitleWithShortTitle)
{
    const std::string text = "\\title[Short]{Long title} more";
    EXPECT_EQ(Add(FrontMatterCode::kTitle, text), static_cast<int>(text.find(" more")));
    const auto items = Items();
    ASSERT_EQ(items.size(), 2u);
    // The long title comes first in the list although the short one stands first in the command.
    EXPECT_EQ(items[0]->code, 100);
    EXPECT_EQ(Text(items[0]), "<Long title>");
    EXPECT_EQ(items[1]->code, 117);
    EXPECT_EQ(Text(items[1]), "<Short>");
    EXPECT_TRUE(reader_.switchOn) << "the front-matter switch is on while an argument converts";
    EXPECT_FALSE(collector_->FrontMatterSwitch());
    EXPECT_EQ(reader_.lastFlags & (FragmentFlag::kFragment | FragmentFlag::kFrontMatter),
              FragmentFlag::kFragment | FragmentFlag::kFrontMatter);
}

TEST_F(FrontMatterFixture, AuthorListsSplitIntoEntries)
{
    struct Case {
        const char* command;
        std::vector<std::string> entries;  // as Entry() builds them, authors counted from 1
    };
    const Case cases[] = {
        {"\\author{A \\and B}", {Entry(1, 0, "<A>"), Entry(2, 0, "<B>")}},
        {"\\author{Ann Smith\\\\ Univ X\\\\ Town \\and Bob}",
         {Entry(1, 0, "<Ann Smith>"), Entry(1, 1, "<Univ X\\\\ Town>"), Entry(2, 0, "<Bob>")}},
        {"\\author{Name\\\\ Line\\\\ %EndAName\nAddress}", {Entry(1, 0, "<Name\\\\ Line>"), Entry(1, 1, "<Address>")}},
        {"\\author{\\begin{tabular}{c}A\\\\B\\end{tabular}}", {Entry(1, 0, "<\\begin{tabular}{c}A\\\\B\\end{tabular}>")}},
        {"\\author{A\\TeXButton{\\and}{\\and} B}", {Entry(1, 0, "<A>"), Entry(2, 0, "<B>")}},
        {"\\author{A\\ \\and   \\and B}", {Entry(1, 0, "<A\\ >"), Entry(3, 0, "<B>")}},
    };
    for (const Case& c : cases) {
        // Starts each row with an empty list and with the author count back at the beginning.
        collector_->Reset();
        Add(FrontMatterCode::kAuthor, c.command);
        const auto items = Items();
        ASSERT_EQ(items.size(), 1u) << c.command;
        EXPECT_EQ(items[0]->code, 101);
        std::string expected;
        for (const std::string& entry : c.entries) expected += entry;
        EXPECT_EQ(Text(items[0]), expected) << c.command;
    }
}

TEST_F(FrontMatterFixture, AddressesBelongToTheLastAuthor)
{
    // Author numbers run on across commands: A and B are 1 and 2, so the author of the second
    // command is 3. The short form of the name becomes an item of its own right behind the author
    // block, which puts the address at index 2.
    Add(FrontMatterCode::kAuthor, "\\author[A.]{A \\and B}");
    Add(FrontMatterCode::kAddress, "\\address{Here}");
    Add(FrontMatterCode::kAuthor, "\\author{C}");
    Add(FrontMatterCode::kEmail, "\\email[home]{c@x}");
    Add(FrontMatterCode::kDate, "\\date{Today}");
    const auto items = Items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[1]->code, 118);
    EXPECT_EQ(Text(items[1]), "<A.>");
    EXPECT_EQ(items[2]->code, 102);
    EXPECT_EQ(Text(items[2]), Entry(2, 1, "<Here>")) << "B is author 2";
    EXPECT_EQ(Text(items[4]), Entry(3, 1, "[<home>]<c@x>")) << "the optional argument first, in its brackets";
    EXPECT_EQ(Text(items[5]), "<Today>") << "a date has no author bytes";
}

TEST_F(FrontMatterFixture, AddressLinesUnderREVTeX)
{
    const std::string address = "\\address{Dept.\n  Univ.\\\\\nTown\n}";
    // The address is added under the date code on purpose: a date has no author bytes, so only the
    // handling of the lines is compared.
    Add(FrontMatterCode::kDate, address);
    document_.revtex4 = true;
    Add(FrontMatterCode::kDate, address);
    const auto items = Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Text(items[0]), "<Dept.\n  Univ.\\\\\nTown\n>");
    // Under REVTeX a line end becomes a line break and the indentation behind it goes. The line
    // that already ends in a break gets no second one, and the line end before the closing brace
    // is dropped.
    EXPECT_EQ(Text(items[1]), "<Dept.\\\\Univ.\\\\\nTown>");
}

TEST_F(FrontMatterFixture, OtherItemsByCode)
{
    Add(FrontMatterCode::kPacs, "\\pacs{12.34 $x$}");
    Add(FrontMatterCode::kKeywords, "\\keywords{k}");
    // Code 250 stores its main argument as the item's text and the optional one in the item's
    // separate buffer, while code 150 keeps only the item itself, with length 0.
    Add(250, "\\QTagThing[{opt}]{main}");
    Add(150, "\\QTagOther{ignored}");
    const auto items = Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Text(items[0]), "12.34 $x$") << "PACS stays unconverted";
    EXPECT_EQ(Text(items[1]), "<k>");
    EXPECT_EQ(items[2]->code, 250);
    EXPECT_EQ(Text(items[2]), "<main>");
    ASSERT_NE(items[2]->buffer, nullptr);
    EXPECT_EQ(std::string(items[2]->buffer->GetData(), items[2]->buffer->GetLength()), "<opt>")
        << "a braced group in the optional argument loses its braces";
    EXPECT_EQ(items[3]->code, 150);
    EXPECT_EQ(items[3]->length, 0);

    // Text can also be added without a command to scan; it passes through the same conversion, as
    // the angle brackets show.
    EXPECT_TRUE(collector_->AddFrontMatterText(FrontMatterCode::kTitle, "From data", 9));
    EXPECT_EQ(Text(Items().back()), "<From data>");
}

TEST_F(FrontMatterFixture, NotedCommandsAddOneItemPerLetter)
{
    EXPECT_TRUE(collector_->NoteFrontMatterCommand('T', FrontMatterCode::kMakeTitle));
    // The letter has been noted already, so the call returns false and adds no second item.
    EXPECT_FALSE(collector_->NoteFrontMatterCommand('T', FrontMatterCode::kMakeTitle));
    EXPECT_TRUE(collector_->NoteFrontMatterCommand('C', FrontMatterCode::kTableOfContents));
    const auto items = Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->code, 111);
    EXPECT_EQ(items[0]->length, 0);
    EXPECT_EQ(collector_->Letters(), "TC");
}

TEST_F(FrontMatterFixture, FragmentsRunInAnArgumentScope)
{
    ReaderDictionary* dictionary = ReaderDefinitions();
    MacroReader macros(scanner_, *dictionary);
    EnvironmentStack environments;
    NoSpans spans;
    ReaderScopes scopes(macros, environments, spans);
    // With the document scope open at depth 1, the argument scope for the fragment has to appear
    // at depth 2.
    scopes.PushScope(ScopeKind::kDocument, 0, 0, nullptr, 0, false);
    reader_.scopes = &scopes;
    collector_->Attach(&reader_, &scopes);

    TextString out;
    EXPECT_TRUE(collector_->ConvertFragment("x^2", 3, 0x2, out));
    EXPECT_EQ(out, "<x^2>");
    EXPECT_EQ(reader_.scopeDepth, 2);
    EXPECT_EQ(reader_.scopeKind, ScopeKind::kArgument);
    EXPECT_EQ(scopes.Depth(), 1) << "the scope is closed again";
    // The caller's own flags are passed on, with the fragment flag added.
    EXPECT_EQ(reader_.lastFlags, 0x2 | FragmentFlag::kFragment);
    EXPECT_FALSE(reader_.switchOn) << "a plain fragment is not front matter";

    reader_.calls.clear();
    EXPECT_TRUE(collector_->ConvertFragment("", 0, 0, out));
    // The output still held the previous result, so this also shows that an empty fragment clears
    // it.
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(reader_.calls.empty()) << "an empty fragment is not run";

    reader_.fail = true;
    EXPECT_FALSE(collector_->ConvertFragment("x", 1, 0, out));
    EXPECT_EQ(Add(FrontMatterCode::kTitle, "\\title{T}"), -1) << "the failure is reported";
    // Only the title is listed, since ConvertFragment returns text to its caller and adds no item.
    EXPECT_EQ(Items().size(), 1u) << "the item still stands";
}

}  // namespace
