/*
 * Checks how LayOutLines turns a fragment's text and break marks into lines of at most 78
 * characters where the marks allow it. Each test writes text into an OutputText, sets marks with
 * AddMark at the places where a line may or must end, and runs the layout, which rewrites the text
 * in place. Marks belong to the position reached when they are added, so the order of Write and
 * AddMark calls matters.
 */
#include "LineLayout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using writerframe::OutputText;

namespace {

// Words written as the paragraph translation writes them: a space token
// after each word, which may end a line.
void WriteWords(OutputText& f, int count, const char* word)
{
    for (int i = 0; i < count; ++i) {
        f.Write(word);
        ltxport::AddMark(f, false, true, false, 1);
        f.Write(" ");
    }
}

// The rest after the last line end is added too, so empty text gives one empty line and text
// ending in a line end gives an empty last line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

TEST(PortableLayout, WordsBreakAtSpacesWithinTheWidth)
{
    OutputText f;
    WriteWords(f, 60, "word");
    f.Write("end");
    ltxport::LayOutLines(f, 0);
    const auto lines = Lines(f.text);
    // Fifteen words with their spaces take 15 * 5 - 1 = 74 characters and sixteen would take 79,
    // so 60 words need at least four lines.
    ASSERT_GT(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_EQ(line.find('%'), std::string::npos) << line;
        EXPECT_NE(line.back(), ' ');
    }
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "end");
}

TEST(PortableLayout, LinesThatCannotBreakStayWhole)
{
    struct Case {
        const char* name;
        std::string text;
        bool markAfterIndex;
    };
    const Case cases[] = {
        {"no marks", std::string(200, 'a'), false},
        {"index line", "\\index{" + std::string(100, 'k') + "}", true},
    };
    for (const Case& c : cases) {
        OutputText f;
        f.Write(c.text);
        if (c.markAfterIndex) {
            // Optional marks inside the entry do not break it; the forced
            // one after it does.
            OutputText g;
            g.Write("\\index{");
            for (int i = 0; i < 20; ++i) {
                g.Write("term");
                ltxport::AddMark(g, false, true, false, 1);
                g.Write(" ");
            }
            g.Write("}");
            ltxport::AddMark(g, true, true, false, 1);
            g.Write("After");
            f = g;
        }
        const std::string before = f.text;
        ltxport::LayOutLines(f, 0);
        const auto lines = Lines(f.text);
        if (c.markAfterIndex) {
            ASSERT_EQ(lines.size(), 2u) << c.name;
            // The entry is 7 + 20 * 5 + 1 = 108 characters long, so it passes the width although
            // it holds twenty optional marks.
            EXPECT_GT(lines[0].size(), 78u);
            EXPECT_EQ(lines[1], "After");
        } else {
            EXPECT_EQ(f.text, before) << c.name;
        }
    }
}

TEST(PortableLayout, LineEndAfterGroupGetsAPercentUnlessASpaceFollows)
{
    struct Case {
        const char* next;
        const char* firstLineEnd;
    };
    const Case cases[] = {
        {"x", "}%"},  // a bare line end would put a space before x
        {" x", "}"},
    };
    for (const Case& c : cases) {
        OutputText f;
        // WriteGroup takes no target and writes to the current fragment, so f must be set before
        // the call. It is reset to null below because f is a local of this loop.
        writerframe::SetCurrentFragment(&f);
        OutputText group;
        // With the command name and braces the group takes 7 + 1 + 80 + 1 = 89 characters, too
        // many for one line, so the first chance to break is right behind the closing brace.
        group.Write(std::string(80, 'g'));
        f.Write("\\textbf");
        ltxport::WriteGroup(group);
        f.Write(c.next);
        WriteWords(f, 20, "tail");
        writerframe::SetCurrentFragment(nullptr);
        ltxport::LayOutLines(f, 0);
        const auto lines = Lines(f.text);
        ASSERT_GE(lines.size(), 2u);
        const std::string& first = lines[0];
        EXPECT_EQ(first.substr(first.size() - std::string(c.firstLineEnd).size()), c.firstLineEnd) << c.next;
        // Both cases start the next line with x: the line end takes the place of the typed space,
        // which TeX would read from it anyway.
        EXPECT_EQ(lines[1].substr(0, 1), "x");
    }
}

TEST(PortableLayout, CommentLinesKeepTheirPercent)
{
    OutputText f;
    f.Write("before");
    ltxport::AddMark(f, true, true, true, 1);
    f.Write("%first line of the note\r\nsecond line");
    ltxport::AddMark(f, true, true, true, 1);
    f.Write("after");
    ltxport::LayOutLines(f, 0);
    // The two marks enclose the note. Each of its lines gets a percent, even the one that already
    // starts with one, and the text behind the second mark is laid out normally again.
    EXPECT_EQ(f.text, "before\r\n%%first line of the note\r\n%second line\r\nafter");
}

TEST(PortableLayout, TypedLineEndsAndVerbatim)
{
    // An empty line typed in kept text (a paragraph break for TeX) stays.
    for (const auto& [typed, laid] :
         std::vector<std::pair<std::string, std::string>>{{"one\r\ntwo  three", "one\r\ntwo  three"},
                                                          {"one\r\n\r\ntwo", "one\r\n\r\ntwo"},
                                                          {"one\r\n  \r\ntwo\r\nthree", "one\r\n\r\ntwo\r\nthree"}}) {
        OutputText f;
        f.Write(typed);
        ltxport::LayOutLines(f, 0);
        EXPECT_EQ(f.text, laid);
    }

    OutputText v;
    v.Write("  keep   this\r\n\r\n  as is  ");
    ltxport::AddMark(v, false, true, false, 1);
    v.Write("x");
    const std::string before = v.text;
    // The verbatim kind leaves the text untouched, with its blanks at line ends and despite the
    // optional mark.
    ltxport::LayOutLines(v, ltxport::kVerbatimTagKind);
    EXPECT_EQ(v.text, before);
}

TEST(PortableLayout, AnchorsFollowInsertedLineEnds)
{
    writerframe::DeferredPatch patch;
    OutputText f;
    f.Write("a");
    ltxport::AddMark(f, true, true, false, 2);
    f.Write("bc");
    // The mark asks for two line ends, four characters, at offset 1, so the layout must move this
    // position from 2 to 6. The fragment holds only a pointer to the patch, which therefore has to
    // live until the layout is done.
    patch.position = 2;  // at "c"
    f.anchors.push_back(&patch);
    ltxport::LayOutLines(f, 0);
    EXPECT_EQ(f.text, "a\r\n\r\nbc");
    EXPECT_EQ(f.text.substr(static_cast<std::size_t>(patch.position)), "c");
}
