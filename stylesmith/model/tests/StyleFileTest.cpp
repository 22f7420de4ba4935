// Reading and writing whole style files.
#include <algorithm>
#include <random>

#include "StyleTestSupport.h"

namespace {

using StyleFileTest = StyleTest;

int LineOf(const std::string& text, const std::string& needle)
{
    const size_t at = text.find(needle);
    return at == std::string::npos ? -1 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// Changes the first occurrence only. A missing `from` records a test failure and hands the text
// back as it was, so a test style that has been edited shows up here rather than as a puzzling
// mismatch later.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class RoundTrip : public StyleTest, public ::testing::WithParamInterface<const char*> {};

// Runs once for each file name in the Values list below. The written text must equal the file
// exactly, blanks and line ends included, so a test style has to be kept in the writer's own
// layout.
TEST_P(RoundTrip, EveryTestStyleWritesBackByteForByte)
{
    const std::string original = TestFile(GetParam());
    // TestFile gives an empty string for a file it cannot open, so this stops the test before the
    // reader is blamed for a missing file.
    ASSERT_FALSE(original.empty());
    ASSERT_TRUE(Read(original));
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(WriteStyleText(style), original);
}

INSTANTIATE_TEST_SUITE_P(Styles, RoundTrip, ::testing::Values("article.sty", "report.sty", "everykind.sty"));

TEST_F(StyleFileTest, BadInputIsReportedWithItsLine)
{
    const std::string good = TestFile("report.sty");
    // The cut falls in the middle of the file, and the error is expected on the last line that is
    // left: one more than the newlines in the remaining half.
    const std::string truncated = good.substr(0, good.size() / 2);
    struct Case {
        std::string name, text, warning;
    } cases[] = {
        {"truncated", truncated, "Error in input file, line " + std::to_string(1 + std::count(truncated.begin(), truncated.end(), '\n'))},
        {"unknown kind", Replace(good, "\\Counter{", "\\Countess{"), ""},
        {"wrong type", Replace(good, "   \\Level{0}", "   \\Level{zero}"),
         "Error in input file, line " + std::to_string(LineOf(good, "   \\Level{0}"))},
        {"wrong order",
         Replace(good, "   \\SetRightMark{false}\n   \\SetLeftMark{false}", "   \\SetLeftMark{false}\n   \\SetRightMark{false}"),
         "Error in input file, line " + std::to_string(LineOf(good, "   \\SetRightMark{false}"))},
        {"empty", " \\StyleEditorStyle{", "Empty File!"},
    };
    // Filled in afterwards because it needs the kind's name as well as the line. The replacements
    // of a kind or a value add no newline, so a line number found in the good text also holds for
    // the changed one.
    cases[1].warning = "Unknown item kind \"Countess\" in input file, line " + std::to_string(LineOf(good, "\\Counter{"));
    for (const Case& c : cases) {
        warnings.clear();
        StyleItemSet fresh;
        SetCurrentStyle(&fresh);
        // ReadStyleFile is called directly because the fixture's Read would swallow the LogicError
        // and fill the fixture's style instead of the fresh one.
        EXPECT_THROW(ReadStyleFile(fresh, c.text), LogicError) << c.name;
        ASSERT_FALSE(warnings.empty()) << c.name;
        // Only the last warning is compared; a case may give others before it.
        EXPECT_EQ(warnings.back(), c.warning) << c.name;
        // The fresh set dies at the end of this round, so the current style has to point back to
        // the fixture's set first.
        SetCurrentStyle(&style);
    }
}

// An undefined name is no error: reading succeeds with one warning, and the writer puts the
// unknown name back where it stood, so saving such a file loses nothing.
TEST_F(StyleFileTest, AnUndefinedNameIsReportedAndKept)
{
    const std::string good = TestFile("article.sty");
    const std::string text = Replace(good, "\\HeadFont{HeadingFont}", "\\HeadFont{Missing}");
    ASSERT_TRUE(Read(text));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The following name was used but never defined: Missing (line " +
                               std::to_string(LineOf(good, "\\HeadFont{HeadingFont}")) + ")");
    EXPECT_EQ(WriteStyleText(style), text);
}

TEST_F(StyleFileTest, NoiseNeverCrashesTheReader)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(63);
    std::string noise(10 * 1024 * 1024, '\0');
    // The cast keeps the low eight bits of each number, so zero bytes and bytes above 127 occur
    // too.
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_FALSE(Read(noise));
    EXPECT_FALSE(warnings.empty());
    // Noise made of the file's own tokens gets further in.
    const char* pieces[] = {"\\", "{", "}", "Name", "Paragraph", "List", "\n", " ", "3.5", "pt", "true", "\\'"};
    std::string tokens;
    while (tokens.size() < 10 * 1024 * 1024) tokens += pieces[random() % 12];
    StyleItemSet fresh;
    SetCurrentStyle(&fresh);
    warnings.clear();
    // The valid opening puts the reader inside a paragraph item before the random tokens begin.
    EXPECT_FALSE(Read("\\Paragraph{\\Name{x}" + tokens));
    EXPECT_FALSE(warnings.empty());
}

TEST_F(StyleFileTest, WhatIsWrittenReadsBackTheSame)
{
    // Cases where the written text once read back otherwise: a blank after a
    // command behind a byte that is not written, a number of a million, a
    // backslash in a colour.
    const std::string good = TestFile("article.sty");
    // The first writing may differ from the input, since dropped bytes and conversion change it.
    // What must hold is that the written text, read and written again, comes out unchanged.
    const std::string texts[] = {
        Replace(good, "\\RefPrefix{\\figureCount }", "\\RefPrefix{\\figureCount\xF2 x}"),
        Replace(good, "\\InitialValue{0}", "\\InitialValue{1234567}"),
        Replace(good, "\\HeadColor{R:0 G:0 B:0}", "\\HeadColor{R:0\\backslash G:0}"),
        // No style information: an old format, converted (a trailer added)
        // and written in today's, which must say so.
        "\\Counter{\n   \\Name{stepsCount}\n   \\Mode{0}\n   \\ResetOn{Document}\n   \\Appearance{arabic}\n"
        "   \\RefPrefix{\\stepsCount }\n   \\RefFont{BodyTextFont}\n   \\InitialValue{0}\n}\n",
    };
    for (const std::string& text : texts) {
        StyleItemSet first;
        SetCurrentStyle(&first);
        // The version is shared by all readings, so it goes back to 0 before each one; otherwise a
        // text without style information would be read with the version left by the one before.
        SetStyleFileVersion(0);
        ReadStyleFile(first, text);
        const std::string written = WriteStyleText(first);
        StyleItemSet second;
        SetCurrentStyle(&second);
        SetStyleFileVersion(0);
        ReadStyleFile(second, written);
        EXPECT_EQ(WriteStyleText(second), written);
        SetCurrentStyle(&style);
    }
}

// Only the version number is changed, so the text already holds all that the conversion would add.
// The result must be today's file again, version 3.5 included, with nothing doubled.
TEST_F(StyleFileTest, OldVersionsAreConverted)
{
    std::string old = TestFile("article.sty");
    old = Replace(old, "\\Version{3.5}", "\\Version{3.4}");
    ASSERT_TRUE(Read(old));
    EXPECT_DOUBLE_EQ(GetStyleFileVersion(), 3.4);
    // The counters exist already: both new ones are refused.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Attempt to define figureCount twice."), 1);
    EXPECT_EQ(WriteStyleText(style), TestFile("article.sty"));
}

TEST_F(StyleFileTest, SecondDefinitionIsDroppedAndReadingGoesOn)
{
    const std::string good = TestFile("article.sty");
    const size_t at = good.find("\\TextTag{");
    // Joins the text before the first text tag, that tag's whole block and then the text from the
    // tag onwards, so the block stands twice in a row. The 3 takes in the "\n}\n" that closes the
    // block.
    const std::string doubled = good.substr(0, at) + good.substr(at, good.find("\n}\n", at) + 3 - at) + good.substr(at);
    ASSERT_TRUE(Read(doubled));
    EXPECT_EQ(warnings.back(), "Attempt to define emph twice.");
    EXPECT_EQ(WriteStyleText(style), good);
}

// The names are chosen so that alphabetical order would fail: Bcount resets on Zcount and alpha
// counts with beta, yet Zcount and beta must be written first.
TEST_F(StyleFileTest, CountersAndTheoremsFollowWhatTheyDependOn)
{
    auto* b = new CCounter("Bcount");
    auto* a = new CCounter("Zcount");
    b->ResetOn.SetValue("Zcount");
    a->ResetOn.SetValue("LevelOneDiv");
    // A counter that resets on itself; a writer that followed the chain without a stop would not
    // return.
    auto* loop = new CCounter("Loop");
    loop->ResetOn.SetValue("Loop");
    auto* first = new CTheorem("alpha");
    auto* second = new CTheorem("beta");
    first->CounterRef.SetValue("beta");
    second->CounterRef.SetValue("Document");
    for (CStyleItem* i : std::initializer_list<CStyleItem*>{a, b, loop, first, second}) style.DefineItem(i);
    const std::string text = WriteStyleText(style);
    EXPECT_LT(text.find("{Zcount}"), text.find("{Bcount}"));
    EXPECT_NE(text.find("{Loop}"), std::string::npos);  // saved though its chain never ends
    EXPECT_LT(text.find("{beta}"), text.find("{alpha}"));
}

TEST_F(StyleFileTest, AnOldContentsItemIsReadButNotWritten)
{
    std::string text = TestFile("article.sty");
    std::string level;
    const std::string toc = TestFile("everykind.sty");
    const size_t start = toc.find("   \\Level{1}\n   \\MakeTOCEntry");
    // Cuts one level's block out of the other style, from its Level line to the first closing
    // brace and newline after UpperCase. The 2 takes in both of those characters.
    level = toc.substr(start, toc.find("}\n", toc.find("\\UpperCase", start)) + 2 - start);
    std::string contents = "\\Contents{\n   \\Name{toc}\n   \\LevelUp{1}\n";
    for (int i = 0; i < 5; ++i) contents += level;
    contents += "}\n";
    ASSERT_TRUE(Read(text + contents));
    // The cast proves that the item was read as a contents item; the next check proves that the
    // writer leaves it out, since only the text before it comes back.
    EXPECT_NE(dynamic_cast<CContents*>(style.FindItem("toc")), nullptr);
    EXPECT_EQ(WriteStyleText(style), text);
}

}  // namespace
