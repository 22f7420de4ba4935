// Reading paragraphs of the text kinds from native text and writing them
// back: byte for byte, for each kind alone, nested in each other, mixed
// with words and spaces, and for the paragraphs of real documents.
#include <cctype>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GroupNode.h"
#include "MathNode.h"
#include "SpaceNode.h"
#include "SpecCharNode.h"
#include "TextTestNames.h"

using namespace text_test;

namespace {

struct RoundTrip {
    const char* text;
    const char* kinds;  // the paragraph's children
};

class TextRoundTrip : public ::testing::Test {
protected:
    TextNames names;
};

// Each kind alone and in the company of words and spaces.
const RoundTrip kByKind[] = {
    // Runs: mathematics zones, tagged runs, text runs inside mathematics.
    {"$x$", "MATH"},
    {"a $x+y$ b", "WORD SPACE MATH SPACE WORD"},
    {"\\QTR{em}{emphasis}", "TAGDRUN"},
    {"\\QTR{bf}{bold text} and", "TAGDRUN SPACE WORD"},
    {"$a\\text{if}b$", "MATH"},
    {"$\\text{so}$", "MATH"},
    // Special characters: punctuation, quotes, dashes, symbols.
    {"one, two; three.", "WORD SPECCHAR SPACE WORD SPECCHAR SPACE WORD SPECCHAR"},
    {"``quoted''", "SPECCHAR WORD SPECCHAR"},
    {"a -- b --- c", "WORD SPACE SPECCHAR SPACE WORD SPACE SPECCHAR SPACE WORD"},
    {"(x)", "SPECCHAR WORD SPECCHAR"},
    {"$(x-1)*2$", "MATH"},
    {"\\U{4e2d}", "SPECCHAR"},
    // Spaces of every written form.
    {"a~b", "WORD UBSPACE WORD"},
    {"a\\ b", "WORD SPACE WORD"},
    {"a\\,b", "WORD UBSPACE WORD"},
    {"$a\\;b\\!c$", "MATH"},
    {"a\\quad b\\qquad c", "WORD SPACE WORD SPACE WORD"},
    {"a\\hspace{2cm}b", "WORD SPACE WORD"},
    {"a\\hspace*{3pt plus 1fil}b", "WORD SPACE WORD"},
    {"a\\hspace{\\fill}b", "WORD SPACE WORD"},
    {"a\\hspace{\\stretch{2.5}}b", "WORD SPACE WORD"},
    {"a\\hspace{\\tabcolsep}b", "WORD SPACE WORD"},  // a register, kept as written
    {"a\\hspace*{\\parindent}b", "WORD SPACE WORD"},
    {"a\\hspace{0.5\\textwidth}b", "WORD SPACE WORD"},  // a multiple of a register
    {"\\vspace{-1\\baselineskip}", "SPACE"},
    {"a\\hfill b", "WORD SPACE WORD"},
    {"$A\\dotfill B$", "MATH"},
    {"\\vspace{-2mm}", "SPACE"},
    {"\\vspace*{1ex}", "SPACE"},
    {"\\medskip{}", "SPACE UBSPACE"},
    {"\\rule{}{1pt}{2pt}", "SPACE"},
    {"\\rule{0.5ex}{1pt}{2pt}", "SPACE"},
    {"a\\linebreak[2]b", "WORD SPACE WORD"},
    {"a\\nolinebreak[1]b", "WORD UBSPACE WORD"},
    {"a\\newline b", "WORD SPACE WORD"},
    {"\\newpage text", "SPACE WORD"},
    {"co\\-operate", "WORD SPACE WORD"},
    {"a\\/b", "WORD UBSPACE WORD"},
    // Groups that survive reading.
    {"{}", "UBSPACE"},
    // Nested kinds.
    {"\\QTR{em}{a $x$ b}", "TAGDRUN"},
    {"\\QTR{em}{\\QTR{bf}{both}}", "TAGDRUN"},
    {"$x\\text{for \\QTR{em}{all}}y$", "MATH"},
    {"\\QTR{normalsize}{\\medskip{}}", "TAGDRUN"},
    {"\\QTR{em}{one, two}\\,cm", "TAGDRUN UBSPACE WORD"},
};

TEST_F(TextRoundTrip, EachKindReadsAndWritesBackByteForByte)
{
    for (const RoundTrip& row : kByKind) {
        SCOPED_TRACE(row.text);
        std::uint16_t code = 1;
        auto para = ReadParagraph(row.text, &code);
        EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code;
        EXPECT_EQ(KindsOf(*para), row.kinds);
        EXPECT_EQ(WriteNode(*para), row.text);
    }
}

// Forms the writer normalises: what it writes reads back to itself.
const std::pair<const char*, const char*> kNormalised[] = {
    {"\\newpage", "\\newpage "},  // the separating blank of a control word
    {"a\\hspace{ 2cm }b", "a\\hspace{2cm}b"},
    {"$a + b$", "$a+b$"},  // blanks in mathematics are not kept
    {"\\medskip {}", "\\medskip{}"},
    // Characters the writer puts in text form read back as the characters.
    {"$a|b$", "$a\\TEXTsymbol{\\vert}b$"},
    // Bare < and > and control words of running text keep the author's
    // form while untouched.
    {"\\vert", "\\vert"},
    {"a<b>c", "a<b>c"},
    {"a\\symbol{94}b", "a\\symbol{94}b"},
    // A backslash that ends the text (or a formula) is a backslash.
    {"ab\\", "ab\\TEXTsymbol{\\backslash}"},
    {"$\\", "$\\TEXTsymbol{\\backslash}$"},
};

TEST_F(TextRoundTrip, NormalisedFormsReadBackToThemselves)
{
    for (const auto& [text, written] : kNormalised) {
        SCOPED_TRACE(text);
        auto para = ReadParagraph(text);
        EXPECT_EQ(WriteNode(*para), written);
        auto again = ReadParagraph(written);
        EXPECT_EQ(WriteNode(*again), written);
    }
}

// "$$" is not the editor's form of a display, but a paragraph holding one
// keeps its contents as one formula, closed where its "$$" closes it, and
// everything after it as text; what is written is stable.
TEST_F(TextRoundTrip, DoubleDollarsLoseNothing)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"$$x$$ b", "$x$ b"},
        {"a $$x+1$$ b c", "a $x+1$ b c"},
        {"$$x$$$y$", "$x$$y$"},
        {"a b: $$x$$, c", "a b: $x$, c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = ReadParagraph(c.text);
        const std::string written = WriteNode(*para);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(WriteNode(*ReadParagraph(written)), written);
    }
}

TEST_F(TextRoundTrip, NestedRunsKeepTheirKindsAndTags)
{
    auto para = ReadParagraph("\\QTR{em}{a $x\\text{if}y$ b}");
    ASSERT_EQ(para->ChildCount(), 1);
    auto* run = static_cast<MathNode*>(para->ChildAt(1));
    ASSERT_EQ(run->Kind(), kKindTagdRun);
    EXPECT_EQ(std::string(run->WrittenTagName().c_str()), "em");
    EXPECT_EQ(KindsOf(*run), "WORD SPACE MATH SPACE WORD");
    Element* zone = run->ChildAt(3);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(KindsOf(*zone), "WORD TEXT WORD");
    EXPECT_EQ(zone->GetMode(), 1);
    EXPECT_EQ(zone->ChildAt(2)->GetMode(), 2);
}

TEST_F(TextRoundTrip, GroupsDissolveOrStand)
{
    // One child: the group is that child; several: spliced into the
    // paragraph (and written without braces, as the reader dissolved them).
    auto single = ReadParagraph("{x}");
    EXPECT_EQ(KindsOf(*single), "WORD");
    auto spliced = ReadParagraph("{a b}");
    EXPECT_EQ(KindsOf(*spliced), "WORD SPACE WORD");
    // A group that is kept writes itself between braces; empty as "{}".
    GroupNode group(1);
    EXPECT_EQ(WriteNode(group), "{}");
    group.InsertChild(new SpecCharNode(u'!', 13, 1), 1, nullptr);
    group.InsertChild(new SpecCharNode(u'?', 13, 1), 2, nullptr);
    EXPECT_EQ(WriteNode(group), "{!?}");
}

// A formula left empty (its last character deleted) is not written as
// "$$", which would read as the opening of a display and take the rest of
// the paragraph with it.
TEST_F(TextRoundTrip, AnEmptyFormulaReadsBackAsAFormula)
{
    MathNode empty(2, 1);
    ASSERT_EQ(empty.Kind(), kKindMath);
    EXPECT_EQ(WriteNode(empty), "${}$");
    auto para = ReadParagraph("a ${}$ b");
    EXPECT_EQ(WriteNode(*para), "a ${}$ b");
}

TEST_F(TextRoundTrip, ParagraphsOfRealDocuments)
{
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/text-paragraphs.txt", std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string text = Unescape(line);
        SCOPED_TRACE(text);
        std::uint16_t code = 1;
        auto para = ReadParagraph(text, &code);
        EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code;
        EXPECT_EQ(WriteNode(*para), text);
        ++count;
    }
    EXPECT_GT(count, 50);
}

TEST_F(TextRoundTrip, ClonesWriteWhatTheOriginalWrites)
{
    const std::string text = "\\QTR{em}{a $x\\text{if}(y)$\\hspace*{2pt}b} \\newline \\rule{1pt}{2pt}{3pt}";
    auto para = ReadParagraph(text);
    std::unique_ptr<Element> copy = para->Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WriteNode(*copy), text);
}

}  // namespace
