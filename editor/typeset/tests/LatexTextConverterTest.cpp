// Markup to readable text: tagged UTF-16 for the clipboard and code-page
// text, by the converter's rules for characters, mathematics, objects and
// displays.
#include <gtest/gtest.h>

#include "LatexTextConverter.h"

namespace {

using lw::typeset::LatexTextConverter;

// Converts with a fresh converter and joins the output bytes in pairs, low byte first. The loop
// condition leaves out an odd last byte, and the unsigned casts stop sign extension: E4 00 gives
// 00E4, not FFE4.
std::u16string Tagged(const char* markup, int objectsMode = 0)
{
    LatexTextConverter converter(1252);
    ByteBuffer out;
    converter.ConvertToUnicode(markup, objectsMode, out);
    const char* bytes = out.LockRead();
    std::u16string text;
    for (std::uint32_t i = 0; i + 1 < out.GetLength(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    out.UnlockRead();
    return text;
}

std::string Plain(const char* markup)
{
    LatexTextConverter converter(1252);
    TextString out;
    converter.ConvertText(markup, out, 1000);
    return out.c_str();
}

TEST(LatexTextConverter, TaggedText)
{
    // A superscript 2 has its own character, but ab stays as x^{ab}. A button whose content has no
    // plain reading, such as vspace, keeps its source beside the bracketed label.
    const struct {
        const char* markup;
        std::u16string expected;
    } cases[] = {
        {"\\\"{a} and ``quoted''", u"\u00E4 and \"quoted\""},
        {"$x^2$ and $x^{ab}$", u"x\u00B2 and x^{ab}"},
        {"$x_{12}$", u"x\u2081\u2082"},
        {"$\\frac{a+b}{c}$", u"((a+b)/c)"},
        {"\\textbf{kept} \\unknowncmd{lost}{also lost}end", u"kept end"},
        {"\\TeXButton{lbl}{\\LaTeX}", u"lbl"},
        {"\\TeXButton{lbl}{\\vspace{1in}}", u"[lbl]<LaTeX>\\vspace{1in}</LaTeX>"},
        {"a~b \\U{3b1}", u"a b \u03B1"},
        {"\\QTR{em}{styled} text", u"styled text"},
        {"\\index{entry}x", u"<index>entry</index>x"},
        {"see \\HREF{http://x.org}{}{the site}", u"see \n<href>\n  <topic>the site</topic>\n</href>\n"},
    };
    // The markup is streamed so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(Tagged(c.markup), c.expected) << c.markup;
}

TEST(LatexTextConverter, FootnoteWithOverrideAndLongBodyClosesOnItsOwnLine)
{
    // With 70 letters the closing body tag moves to its own line. The bracketed star becomes the
    // number override, while the argument b leaves no trace in the output.
    const std::string body(70, 'w');
    const std::string markup = "x\\FOOTNOTE[*]{b}{" + body + "}";
    const std::u16string text = Tagged(markup.c_str());
    const std::u16string wide(body.begin(), body.end());
    EXPECT_EQ(text, u"x\n<footnote>\n  <number_override>*</number_override>\n  <body>" + wide + u"\n  </body>\n</footnote>\n");
}

TEST(LatexTextConverter, FootnoteInsideADisplayIsDeferredAfterIt)
{
    const std::u16string text = Tagged("Text\\EQN{0}{}{}{1}{\\RD{a=b\\FOOTNOTE{b}{note}}{}{}{}{}}after");
    // The display keeps just the reference K1.1; the note itself must be closed before the text
    // that follows the display.
    EXPECT_NE(text.find(u"a=b<K1.1/>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<K1.1 ilk=\"footnote\" >"), std::u16string::npos);
    EXPECT_NE(text.find(u"note"), std::u16string::npos);
    EXPECT_NE(text.find(u"</K1.1>"), std::u16string::npos);
    EXPECT_LT(text.find(u"</K1.1>"), text.find(u"after"));
}

TEST(LatexTextConverter, ObjectsDroppedInPlainText)
{
    // The space between the two dropped objects survives. It also ends the hex escape, which would
    // otherwise take in the d of done.
    EXPECT_EQ(Plain("Caf\\'{e}\\FOOTNOTE{b}{a note} \\QCITE{cite}{}{key}done"), "Caf\xE9 done");
    // Displays are read but not written without objects.
    EXPECT_EQ(Plain("x\\TABLE{2,1}{c}\\CELL{a}\\CELL{b}y"), "x\ny");
    // With objects written, the same table gives its cells on one line, parted by a tab.
    EXPECT_EQ(Tagged("x\\TABLE{2,1}{c}\\CELL{a}\\CELL{b}y"), u"x\na\tb\ny");
}

TEST(LatexTextConverter, ListItemsAndParagraphs)
{
    // Only the second paragraph has the enumerate attribute, so numbering starts there and Two
    // gets 1, not 2.
    const char* markup = "030<p type=\"texpara\" tag=\"a\" >\\QIT{\\QLS{}}One\n\t\n"
                         "045<p type=\"texpara\" tag=\"a\" et=\"enumerate\" >\\QIT{\\QLS{}}Two";
    const std::u16string text = Tagged(markup);
    EXPECT_NE(text.find(u"One"), std::u16string::npos);
    EXPECT_NE(text.find(u"1. Two"), std::u16string::npos) << std::string(text.begin(), text.end());
}

}  // namespace

namespace {

// Markup cut short or malformed still ends, with the text that is there.
TEST(LatexTextConverter, MalformedMarkupEnds)
{
    // Inputs stop inside a command, an argument or an open group. An unfinished superscript gives
    // empty braces, and a footnote cut off in its bracket still gets both its tags.
    const struct {
        const char* markup;
        std::u16string expected;
    } cases[] = {
        {"a\\PARA b", u"ab"}, {"a\\PARA", u"a"}, {"\\PARA{030<p type=\"texpara\" tag=\"a\" >open", u"open\n"},
        {"\\U{", u""},        {"$x^", u"x^{}"},  {"\\FOOTNOTE[", u"<footnote>\n</footnote>\n"},
        {"{{{", u""},
    };
    // A conversion that did not end would hang here rather than fail an expectation.
    for (const auto& c : cases) EXPECT_EQ(Tagged(c.markup), c.expected) << c.markup;
}

}  // namespace
