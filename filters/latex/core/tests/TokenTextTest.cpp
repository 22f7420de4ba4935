/*
 * Checks the functions that build, read and edit a paragraph header: three decimal digits, then a
 * `<p ... >` tag, where the digits count the entire header including themselves. A writer attached
 * to a ByteBuffer edits it in place, while one built from plain text can only read. Most cases
 * fill or begin a header, apply edits, then compare the buffer's exact bytes, so spacing,
 * attribute order and the digits are all pinned. Refused edits are checked for leaving the buffer
 * as it was.
 */
#include "TokenText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "TextString.h"

namespace {

// The explicit length keeps zero bytes in the comparison; the empty literal stands in because
// std::string cannot be built from a null pointer.
std::string Contents(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

void Fill(ByteBuffer& buffer, const std::string& text) { buffer.AssignText(text.c_str()); }

TEST(TokenTextTest, BeginParagraphWritesTheHeaderForms)
{
    struct Case {
        int kind;
        const char* tag;
        const char* expected;
    };
    // The digits cover the header up to and including ">": "007<p >" is 3 + 4 bytes. An empty and
    // a null tag both leave the attribute out, and kind 0 ignores its tag.
    const Case cases[] = {
        {2, "Body Text", "038<p type=\"texpara\" tag=\"Body Text\" >"},
        {2, "", "022<p type=\"texpara\" >"},
        {2, nullptr, "022<p type=\"texpara\" >"},
        {0, "ignored", "007<p >"},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        // Filled first to show that beginning a paragraph replaces the buffer rather than
        // appending to it.
        Fill(buffer, "old content that is dropped");
        TaggedStreamWriter writer(&buffer);
        ASSERT_TRUE(writer.BeginParagraph(c.kind, c.tag));
        EXPECT_EQ(Contents(buffer), c.expected);
        EXPECT_EQ(writer.HeaderLength(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(TokenTextTest, BeginParagraphRefusesOtherKindsDetachedModeAndQuotes)
{
    ByteBuffer buffer;
    TaggedStreamWriter writer(&buffer);
    EXPECT_FALSE(writer.BeginParagraph(1, "Body Text"));
    EXPECT_FALSE(writer.BeginParagraph(3, "Body Text"));
    // A quote would end the attribute value early, so such a tag is refused.
    EXPECT_FALSE(writer.BeginParagraph(2, "a\"b"));
    EXPECT_EQ(buffer.GetLength(), 0u);

    // Built from text, the writer has no buffer to change, so each edit must fail even though the
    // header is well formed.
    TaggedStreamWriter detached("007<p >");
    EXPECT_FALSE(detached.BeginParagraph(2, "Body Text"));
    EXPECT_FALSE(detached.AddAttribute("tag", "x"));
    EXPECT_FALSE(detached.SetAttribute("tag", 1, "x"));
    EXPECT_FALSE(detached.RemoveAttribute("tag", 1));
    EXPECT_FALSE(detached.Reserve(10));
}

TEST(TokenTextTest, GetAttributeFindsOccurrencesAndWholeNames)
{
    const char* header = "066<p type=\"texpara\" tag=\"Body Text\" et=\"one\" et=\"two\" et=\"3 a=b\" >content";
    TaggedStreamWriter reader(header);
    struct Case {
        const char* name;
        int occurrence;
        bool found;
        const char* value;
    };
    // Occurrences count from 1, so 0 finds nothing, and a name must match whole.
    const Case cases[] = {
        {"tag", 1, true, "Body Text"}, {"type", 1, true, "texpara"}, {"et", 1, true, "one"},
        {"et", 2, true, "two"},        {"et", 3, true, "3 a=b"},  // "=" inside quotes is no attribute
        {"et", 4, false, ""},          {"ag", 1, false, ""},  // only the end of "tag"
        {"a", 1, false, ""},           {"tag", 0, false, ""},        {"grfx", 1, false, ""},
    };
    for (const Case& c : cases) {
        // Starts out non-empty so that the failing cases prove the output is cleared, not merely
        // left alone.
        TextString value("stale");
        int nameStart = -1;
        int valueEnd = -1;
        EXPECT_EQ(reader.GetAttribute(c.name, c.occurrence, value, nameStart, valueEnd), c.found) << c.name << " " << c.occurrence;
        EXPECT_EQ(value.str(), c.value) << c.name << " " << c.occurrence;
        if (c.found) {
            // nameStart and valueEnd are offsets from the start of the header, digits included:
            // the name's first letter and the closing quote.
            EXPECT_EQ(std::string(header + nameStart, std::strlen(c.name)), c.name);
            EXPECT_EQ(header[valueEnd], '"');
        }
    }

    // An attribute whose name has one more letter in front is not "tag".
    TaggedStreamWriter longer("026<p xtag=\"a\" tag=\"b\" >");
    TextString value;
    ASSERT_TRUE(longer.GetAttribute("tag", 1, value));
    EXPECT_EQ(value.str(), "b");
    EXPECT_FALSE(longer.GetAttribute("tag", 2, value));
}

TEST(TokenTextTest, MalformedHeadersAreReadWithinTheirBytes)
{
    TextString value;
    // Claims 99 bytes but the text ends earlier; the value is never closed.
    TaggedStreamWriter shortText("099<p tag=\"open");
    // The claimed length is reported as written; it is the attribute search that must stop at the
    // end of the text.
    EXPECT_EQ(shortText.HeaderLength(), 99);
    EXPECT_FALSE(shortText.GetAttribute("tag", 1, value));
    // Too short for the digits.
    TaggedStreamWriter tiny("01");
    EXPECT_EQ(tiny.HeaderLength(), 0);
    EXPECT_FALSE(tiny.GetAttribute("tag", 1, value));
    // The cast picks the text constructor, since a bare nullptr would fit the buffer one as well.
    TaggedStreamWriter none(static_cast<const char*>(nullptr));
    EXPECT_FALSE(none.GetAttribute("tag", 1, value));

    // An attached buffer that claims more than it holds is not edited.
    ByteBuffer buffer;
    Fill(buffer, "099<p tag=\"a\" >");
    TaggedStreamWriter writer(&buffer);
    // The digits claim 99 bytes but the buffer holds 15, so there is no reliable header end to
    // edit at.
    EXPECT_FALSE(writer.AddAttribute("et", "x"));
    EXPECT_FALSE(writer.SetAttribute("tag", 1, "b"));
    EXPECT_EQ(Contents(buffer), "099<p tag=\"a\" >");
}

TEST(TokenTextTest, AddAttributeAppendsAtTheEnd)
{
    ByteBuffer buffer;
    TaggedStreamWriter writer(&buffer);
    ASSERT_TRUE(writer.BeginParagraph(2, "Body Text"));
    ASSERT_TRUE(writer.AddAttribute("et", "itemize"));
    EXPECT_EQ(Contents(buffer), "051<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >");

    // A header written without the blank before ">" gets one.
    Fill(buffer, "012<p a=\"1\">");
    // The writer was attached before this refill, so it must work from the buffer's present
    // content. 12 bytes plus 6 for the attribute and 1 for the added blank give 19.
    ASSERT_TRUE(writer.AddAttribute("b", "2"));
    EXPECT_EQ(Contents(buffer), "019<p a=\"1\" b=\"2\" >");

    // A quote in the value, an empty name or a blank in the name would each make a header that
    // cannot be read back.
    EXPECT_FALSE(writer.AddAttribute("c", "has\"quote"));
    EXPECT_FALSE(writer.AddAttribute("", "v"));
    EXPECT_FALSE(writer.AddAttribute("a b", "v"));
    EXPECT_EQ(Contents(buffer), "019<p a=\"1\" b=\"2\" >");
}

TEST(TokenTextTest, SetAttributeMovesAChangedAttributeToTheEnd)
{
    ByteBuffer buffer;
    TaggedStreamWriter writer(&buffer);
    ASSERT_TRUE(writer.BeginParagraph(2, "Body Text"));
    const std::string before = Contents(buffer);

    // The same value changes nothing, byte for byte.
    ASSERT_TRUE(writer.SetAttribute("tag", 1, "Body Text"));
    EXPECT_EQ(Contents(buffer), before);

    // The old attribute is cut out and the new one appended, so "tag" now comes first: 38 - 15 +
    // 13 = 36.
    ASSERT_TRUE(writer.SetAttribute("type", 1, "other"));
    EXPECT_EQ(Contents(buffer), "036<p tag=\"Body Text\" type=\"other\" >");

    // The last attribute changed in place of itself.
    ASSERT_TRUE(writer.SetAttribute("type", 1, "x"));
    EXPECT_EQ(Contents(buffer), "032<p tag=\"Body Text\" type=\"x\" >");

    // A missing occurrence is appended.
    ASSERT_TRUE(writer.SetAttribute("et", 2, "list"));
    EXPECT_EQ(Contents(buffer), "042<p tag=\"Body Text\" type=\"x\" et=\"list\" >");

    TextString value;
    EXPECT_TRUE(writer.GetAttribute("tag", 1, value));
    EXPECT_EQ(value.str(), "Body Text");
    EXPECT_EQ(writer.HeaderLength(), 42);
}

TEST(TokenTextTest, EditsKeepContentAfterTheHeader)
{
    ByteBuffer buffer;
    Fill(buffer, "019<p a=\"1\" b=\"2\" >Body \\textbf{x}");
    TaggedStreamWriter writer(&buffer);
    // Only the header's bytes move; the text after ">" must follow unchanged and is not counted in
    // the digits.
    ASSERT_TRUE(writer.SetAttribute("a", 1, "9"));
    EXPECT_EQ(Contents(buffer), "019<p b=\"2\" a=\"9\" >Body \\textbf{x}");
    ASSERT_TRUE(writer.RemoveAttribute("b", 1));
    EXPECT_EQ(Contents(buffer), "013<p a=\"9\" >Body \\textbf{x}");
}

TEST(TokenTextTest, RemoveAttributeTakesOutOneOccurrence)
{
    ByteBuffer buffer;
    Fill(buffer, "028<p et=\"a\" et=\"b\" et=\"c\" >");
    TaggedStreamWriter writer(&buffer);
    ASSERT_TRUE(writer.RemoveAttribute("et", 2));
    EXPECT_EQ(Contents(buffer), "021<p et=\"a\" et=\"c\" >");
    // Two are left after the removal, so there is no third occurrence.
    EXPECT_FALSE(writer.RemoveAttribute("et", 3));
    ASSERT_TRUE(writer.RemoveAttribute("et", 1));
    // Occurrences are renumbered after each removal, so what was "c" is now the first.
    ASSERT_TRUE(writer.RemoveAttribute("et", 1));
    EXPECT_EQ(Contents(buffer), "007<p >");
}

TEST(TokenTextTest, WritesAreRefusedWhileTheBufferIsLocked)
{
    ByteBuffer buffer;
    Fill(buffer, "013<p a=\"1\" >");
    TaggedStreamWriter writer(&buffer);
    // A read lock hands out a pointer into the buffer, so all edits must fail until it is
    // released.
    ASSERT_NE(buffer.LockRead(), nullptr);
    EXPECT_FALSE(writer.AddAttribute("b", "2"));
    EXPECT_FALSE(writer.SetAttribute("a", 1, "2"));
    EXPECT_FALSE(writer.BeginParagraph(0, nullptr));
    buffer.UnlockRead();
    EXPECT_EQ(Contents(buffer), "013<p a=\"1\" >");
}

TEST(TokenTextTest, HeadersNeverPassThreeDigits)
{
    ByteBuffer buffer;
    TaggedStreamWriter writer(&buffer);
    ASSERT_TRUE(writer.BeginParagraph(0, nullptr));
    // 7 bytes plus 995 for the blank, name, equals sign, quotes and value make 1002, more than
    // three digits can hold.
    const std::string big(990, 'v');
    EXPECT_FALSE(writer.AddAttribute("x", big.c_str()));
    EXPECT_EQ(Contents(buffer), "007<p >");
}

TEST(TokenTextTest, LengthDigitsAndComparison)
{
    // A character that is no digit counts as zero in its place: 0, 0, 7.
    EXPECT_EQ(ReadLength3("0a7", 0), 7);
    EXPECT_EQ(ReadLength3("x038", 1), 38);
    EXPECT_EQ(ReadLength3("999", 0), 999);

    char text[] = "abcdef";
    // Exactly three bytes are written from the offset with no terminator, keeping the last three
    // digits: 1234 becomes "234".
    WriteLength3(text, 2, 1234);
    EXPECT_STREQ(text, "ab234f");
    WriteLength3(text, 0, 5);
    EXPECT_STREQ(text, "00534f");

    EXPECT_EQ(CompareText("abc", "abc"), 0);
    EXPECT_EQ(CompareText("abc", "abd"), -1);
    EXPECT_EQ(CompareText("b", "abc"), 1);
    // 0xE9 is 233 unsigned and sorts after "z" (122); as a signed char it would be negative and
    // sort before.
    EXPECT_EQ(CompareText("\xE9", "z"), 1);  // unsigned bytes
    EXPECT_EQ(CompareText("ab", "abc"), -1);
}

}  // namespace
