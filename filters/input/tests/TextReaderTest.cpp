// The plain-text filter library as the editor drives it: paragraphs from
// the layout of the text, every line-end kind, other encodings and binary
// bytes read without a crash, a very large file, and the shell's exports.
#include <algorithm>
#include <cstring>

#include "InputTestSupport.h"

namespace inputtest {
namespace {

// Checks how plain text is cut into paragraphs and what the character map does to its bytes.
// Tokens writes the bytes to a scratch file and returns the paragraphs the library makes of it,
// each led by the header. The early tests compare small texts in full; those on noise, length and
// size check limits and totals instead. The last one calls the exports directly to pin their
// return values and the effect of opening and closing.
class AsciiFilter : public ScratchDir {
protected:
    Library ascii{"ascii"};
    std::vector<std::string> Tokens(const std::string& bytes) { return ascii.Tokens(Write("in.txt", bytes)); }
};

// An empty line or an indent of at least two spaces or a tab starts a paragraph, while a single
// space does not. Lines with the same indent form one block, and a line indented less than the one
// before continues it. Joined lines get one space between them.
TEST_F(AsciiFilter, ParagraphsFromTheLayout)
{
    const std::string h = Header();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"two lines", "one\ntwo\n", {h + "one two"}},
        {"empty line", "one\n\ntwo", {h + "one", h + "two"}},
        {"several empty lines", "\n\none\n\n\n\ntwo\n\n", {h + "one", h + "two"}},
        {"two spaces", "one\n  two\n", {h + "one", h + "two"}},
        {"one space continues", "one\n two\n", {h + "one two"}},
        {"tab", "one\n\ttwo\n", {h + "one", h + "two"}},
        {"indented block", "    a\n    b\n    c\n", {h + "a b c"}},
        {"less indented continues", "    a\n  b\nc\n", {h + "a b c"}},
        {"only white", "  \n\t\n \r\n", {}},
        {"empty", "", {}},
        {"no final line end", "last", {h + "last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

TEST_F(AsciiFilter, EveryLineEndKindGivesTheSameParagraphs)
{
    const std::string h = Header();
    // The empty line parts "second" from "third", and the three spaces part "third" from "fourth".
    const std::vector<std::string> expected = {h + "first line second", h + "third", h + "fourth"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char* line : {"first line", "second", "", "third", "   fourth"}) text += std::string(line) + end;
        // The message gives the first byte and the length of the line end, so "13 2" is the pair
        // and "13 1" the lone carriage return.
        EXPECT_EQ(Tokens(text), expected) << "line end " << static_cast<int>(end[0]) << " " << std::strlen(end);
    }
    // Mixed ends in one file: the pair counts once, so "a" to "d" are joined. The line feed
    // followed by a pair makes an empty line, and "e" starts anew.
    EXPECT_EQ(Tokens("a\r\nb\nc\rd\n\r\ne\n"), (std::vector<std::string>{h + "a b c d", h + "e"}));
}

// Bytes outside the map's printable range are dropped or made white by the
// default map: text in other encodings and binary data are read, never
// refused, and never make more than the paragraphs the layout gives.
TEST_F(AsciiFilter, OtherEncodingsAndBinaryAreReadByTheDefaultMap)
{
    const std::string h = Header();
    // Both bytes of an accented letter are dropped, leaving the same text as the single Latin-1
    // byte below.
    EXPECT_EQ(Tokens("na\xC3\xAFve caf\xC3\xA9\n"), std::vector<std::string>{h + "nave caf"});  // UTF-8
    EXPECT_EQ(Tokens("na\xEFve caf\xE9\n"), std::vector<std::string>{h + "nave caf"});  // Latin-1
    EXPECT_EQ(Tokens("\xEF\xBB\xBFtext\n"), std::vector<std::string>{h + "text"});  // UTF-8 mark
    // UTF-16 with its byte order mark: the zero bytes are white.
    std::string utf16 = "\xFF\xFE";
    // The text becomes a, 0, b, 0, line feed, 0 after the two mark bytes, which are dropped. The
    // zero after "a" shows as a space, and the one after the line feed makes no paragraph of its
    // own.
    for (char c : std::string("ab\n")) utf16 += std::string(1, c) + '\0';
    EXPECT_EQ(Tokens(utf16), std::vector<std::string>{h + "a b"});

    std::string garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        garbage += static_cast<char>(seed >> 24);
    }
    const std::vector<std::string> tokens = Tokens(garbage);
    ASSERT_FALSE(tokens.empty());
    for (const std::string& t : tokens) {
        ASSERT_EQ(t.compare(0, h.size(), h), 0);
        // A paragraph still short of 29,000 bytes can take one more line of nearly that length,
        // hence the doubled bound.
        ASSERT_LE(t.size(), 29000u + 29000u);
        // Starts behind the header, which is not under test. Where char is signed, bytes from 128
        // up are negative and fail here as well.
        for (std::size_t i = h.size(); i < t.size(); ++i) ASSERT_GE(t[i], 32) << static_cast<int>(static_cast<unsigned char>(t[i]));
    }
}

TEST_F(AsciiFilter, LongLinesAndLongParagraphsAreCut)
{
    const std::string h = Header();
    const std::vector<std::string> longLine = Tokens(std::string(40000, 'x') + "\nnext\n");
    // What lies past the cut is lost and does not spill into a second paragraph. "next" would
    // normally join the line above, but that paragraph is already full.
    ASSERT_EQ(longLine.size(), 2u);
    EXPECT_EQ(longLine[0], h + std::string(28999, 'x'));
    EXPECT_EQ(longLine[1], h + "next");

    // A paragraph closes after the line that reaches 29,000 bytes.
    std::string text;
    for (int i = 0; i < 1000; ++i) text += std::string(99, 'a') + "\n";
    const std::vector<std::string> tokens = Tokens(text);
    // A line of 99 letters counts 100 with its joining space, so 290 lines reach 29,000. The 1,000
    // lines make three paragraphs of 290 and one of 130.
    ASSERT_EQ(tokens.size(), 4u);
    // The last joining space is not kept, hence 28,999 bytes after the header.
    EXPECT_EQ(tokens[0].size(), h.size() + 290 * 100 - 1);
    std::size_t letters = 0;
    for (const std::string& t : tokens)
        letters += static_cast<std::size_t>(std::count(t.begin() + static_cast<long>(h.size()), t.end(), 'a'));
    // 1,000 lines of 99 letters: no letter is lost where the paragraphs are cut.
    EXPECT_EQ(letters, 99000u);
}

TEST_F(AsciiFilter, FiftyMegabyteFileIsReadWhole)
{
    const fs::path path = dir / "big.txt";
    {
        // The inner block closes the stream, so the file is complete before the library opens it.
        std::ofstream out(path, std::ios::binary);
        const std::string paragraph = "word word word word word word word word word word\nmore text here\n\n";
        for (std::size_t written = 0; written < 50u * 1024 * 1024; written += paragraph.size()) out << paragraph;
    }
    ASSERT_GT(ascii.Open(path), 0);
    std::size_t tokens = 0;
    std::size_t bytes = 0;
    // Reads by hand because Library::Tokens stops at 100,000 paragraphs by default and would keep
    // their text in memory; this file has 794,376.
    for (TokenRecord* t = ascii.Token(); t->code != kTokenEnd; t = ascii.Token()) {
        ASSERT_EQ(t->code, kTokenTextParagraph);
        ++tokens;
        bytes += t->text->GetLength() - Header().size();
    }
    int count = 1;
    ascii.Close(kFilterRead, &count);
    const std::size_t size = std::string("word word word word word word word word word word\nmore text here\n\n").size();
    // Rounded up, since the writing loop adds one more paragraph while the total is below 50 MB:
    // 52,428,800 divided by 66 gives 794,376.
    const std::size_t paragraphs = (50u * 1024 * 1024 + size - 1) / size;
    EXPECT_EQ(tokens, paragraphs);
    // The two lines of 49 and 14 characters and the space that joins them make 64.
    EXPECT_EQ(bytes, paragraphs * 64);
}

TEST_F(AsciiFilter, MapFileBesideTheLibraryApplies)
{
    // Digits and punctuation are not in this map, so the comma, the exclamation mark and the "2"
    // vanish, and byte 228 becomes \"a. The line feed is white and joins the two lines with a
    // space.
    const fs::path map = Write("map.dat", "# letters and white only\r\n65..90 S\r\n97..122 S\r\n10 W\r\n32 W\r\n228 \"\\\"a\"\r\n");
    EXPECT_EQ(ascii.Tokens(Write("in.txt", "Hello, w\xE4rld!\n2nd line\n"), map),
              std::vector<std::string>{Header() + "Hello w\\\"arld nd line"});
}

TEST_F(AsciiFilter, ShellExportsOnlyRead)
{
    ASSERT_TRUE(ascii.Loaded());
    EXPECT_EQ(ascii.Get<FFilterDataProc>(5)(), 0x00640001u);
    EXPECT_EQ(ascii.Get<FFilterGetTypeProc>(12)(), 5);
    ByteBuffer five("12345");
    EXPECT_EQ(ascii.Get<FFilterPutTokenProc>(3)(&five, 0, 0), 0);
    // Putting a token writes nothing out, but it does add a closing zero byte to the caller's
    // buffer.
    ASSERT_EQ(five.GetLength(), 6u);
    EXPECT_EQ(five.GetData()[5], '\0');
    // The buffer's address serves as a marker that is compared and never read through: the call
    // must leave the pointer as it was.
    FilterInfo* info = reinterpret_cast<FilterInfo*>(&five);
    EXPECT_EQ(ascii.Get<FFilterGetDocInfoProc>(7)(&info), 0);
    EXPECT_EQ(info, reinterpret_cast<FilterInfo*>(&five));
    int kind = 9;
    EXPECT_EQ(ascii.Get<FFilterGetNextEnvTagProc>(6)(0, nullptr, nullptr, 0, &kind), 0);
    EXPECT_EQ(ascii.Get<FFilterGetFrontMatterProc>(8)(), nullptr);

    // Closed: code 0. A missing file does not open; nor does writing.
    EXPECT_EQ(ascii.Token()->code, kTokenEnd);
    EXPECT_EQ(ascii.Open(dir / "missing.txt"), 0);
    EXPECT_EQ(ascii.Token()->code, kTokenEnd);
    const fs::path file = Write("in.txt", "a\n\nb\n");
    EXPECT_EQ(
        ascii.Get<FFilterOpenFileProc>(1)(Spec(file), Spec(file), kFilterWrite, TextString(), TextString(), nullptr, nullptr, TextString()),
        0);
    EXPECT_EQ(ascii.Get<FFilterFileIsValidProc>(11)(Spec(file), 0, nullptr), 1);
    EXPECT_EQ(ascii.Get<FFilterFileIsValidProc>(11)(Spec(dir / "missing.txt"), 0, nullptr), 0);

    // Closing with direction 0 leaves the file open and the count alone.
    ASSERT_EQ(ascii.Open(file), 1);
    // Takes the first paragraph, so the fetch after the refused close shows whether the position
    // was kept.
    EXPECT_EQ(ascii.Token()->code, kTokenTextParagraph);
    int count = 5;
    EXPECT_EQ(ascii.Close(kFilterWrite, &count), 0);
    EXPECT_EQ(count, 5);
    TokenRecord* next = ascii.Token();
    // Reading goes on with "b" and does not start over at "a".
    EXPECT_EQ(std::string(next->text->GetData(), next->text->GetLength()), Header() + "b");
    EXPECT_EQ(ascii.Close(kFilterRead, &count), 0);
    EXPECT_EQ(count, 0);
    // A file opened later starts afresh.
    EXPECT_EQ(ascii.Tokens(file).front(), Header() + "a");
}

}  // namespace
}  // namespace inputtest
