// The command scanner over real LaTeX: command codes, argument extents,
// line feeding, markup comments and the position map.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommandScanner.h"
#include "KeywordTables.h"

namespace {

// Texts() puts this in the slot of an optional argument that was not given, so the arguments after
// it keep their places. A lone "\\" expects one such entry, not an empty list.
constexpr const char* kAbsent = "<absent>";

// A scanner over one text, with the definitions dictionary in place.
class ScannerFixture : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so the dictionary is made and freed around
    // each of them. The plain TEST cases at the end run without it and never call NextCommand.
    void SetUp() override { CreateReaderDefinitions(); }
    void TearDown() override { FreeReaderDefinitions(); }

    // Loads text and, when more is given, feeds it line by line afterwards.
    void Load(const std::string& text, const std::string& more = "")
    {
        // The text is stored in more_ before the source is built from it, so the fixture holds it
        // for as long as the source is in use.
        source_ = std::make_unique<MemoryLineSource>(more_ = more);
        scanner_.Reset();
        // A failed ASSERT returns from this helper only, not from the test that called it. A
        // caller that must not go on has to check HasFailure() itself.
        ASSERT_TRUE(scanner_.Load(text));
        scanner_.SetSource(source_.get());
    }

    std::vector<std::string> Texts(const ArgumentExtent* arguments) const
    {
        std::vector<std::string> out;
        // The list has no count: an entry of kind kEnd closes it. That is why callers size their
        // arrays kMaxArguments + 1.
        for (int i = 0; arguments[i].kind != ArgumentKind::kEnd; ++i) {
            if (arguments[i].start < 0) {
                out.push_back(kAbsent);
            } else {
                // The end offset is inclusive, hence the + 1 below. An argument cut off by the end
                // of the text can have its end one past the last byte, so it is clamped to keep
                // the copy inside the text.
                const int end = std::min(arguments[i].end, scanner_.Length() - 1);
                out.emplace_back(scanner_.Buffer() + arguments[i].start, end - arguments[i].start + 1);
            }
        }
        return out;
    }

    // Built from pointer and length, so a zero byte inside the buffer would show up in a
    // comparison instead of cutting the string short.
    std::string BufferText() const { return std::string(scanner_.Buffer(), scanner_.Length()); }

    CommandScanner scanner_{4096};
    std::string more_;
    std::unique_ptr<MemoryLineSource> source_;
};

struct CommandCase {
    const char* input;
    int mathMode;
    // Mode 0 finds the next command and its arguments. In mode 1 the line end of "ab\r\ncd" is
    // found but the \emph in "ab \emph{x}" is not. Mode 2 finds that \emph but leaves its argument
    // unread, and gives only "%" as the token of a comment where mode 0 gives the whole comment
    // with its line end.
    int lineMode;
    int code;  // expected; -1 when only the token is checked
    const char* token;
    // One entry per argument slot, in the order the command defines them.
    // \newcommand{\x}[2]{#1-#2} has four: name, count, the missing default as kAbsent, and the
    // body.
    std::vector<std::string> arguments;
};

TEST_F(ScannerFixture, CommandsAndTheirArguments)
{
    // Several rows pin down what may not close an argument: a "}" inside a comment, as in
    // \section{A % c} continued on the next line, and a "]" inside braces, as in \item[{a]b}],
    // whose argument runs to the last bracket.
    const CommandCase cases[] = {
        {"\\verb|a}b| x", 0, 0, 1305, "\\verb", {"|a}b|"}},
        {"\\verb*+x y+", 0, 0, 1306, "\\verb*", {"+x y+"}},
        {"\\href{x/a%20b}{t}", 0, 0, 1606, "\\href", {"{x/a%20b}", "{t}"}},
        {"\\hbox to 3pt{x}", 0, 0, 1501, "\\hbox", {"{x}"}},
        {"\\zz[a]{b} c", 0, 0, 1000, "\\zz", {"[a]", "{b}"}},
        {"\\zz{a}\n{b}", 0, 0, 1000, "\\zz", {"{a}"}},
        // In a formula a line end before an argument is a blank, as in TeX
        // (the formula is written with its lines joined); an empty line
        // ends the arguments.
        {"\\zz{a}\n{b}", 1, 0, 1000, "\\zz", {"{a}", "{b}"}},
        {"\\zz{a}\n  \n{b}", 1, 0, 1000, "\\zz", {"{a}"}},
        {"\\zz %\n{a}", 0, 0, 1000, "\\zz", {"{a}"}},
        {"\\@foo@bar x", 0, 0, 1000, "\\@foo@bar", {}},
        {"\\\n", 0, 0, -1, "\\\n", {}},
        {"\\\a", 0, 0, 998, "\\", {}},
        {"\\section*{A}", 0, 0, 2239, "\\section*", {"{A}"}},
        {"\\section[short]{Long}", 0, 0, 2238, "\\section", {"[short]", "{Long}"}},
        {"\\section{A % c}\nB}", 0, 0, 2238, "\\section", {kAbsent, "{A % c}\nB}"}},
        {"\\\\[2pt] next", 0, 0, 1383, "\\\\", {"[2pt]"}},
        {"\\\\ next", 0, 0, 1383, "\\\\", {kAbsent}},
        {"\\\\\n\n[2pt]", 0, 0, 1383, "\\\\", {kAbsent}},
        {"\\newcommand{\\x}[2]{#1-#2}", 0, 0, 1172, "\\newcommand", {"{\\x}", "[2]", kAbsent, "{#1-#2}"}},
        {"\\newcommand\\y [1][d]{Y}", 0, 0, 1172, "\\newcommand", {"\\y ", "[1]", "[d]", "{Y}"}},
        {"\\def\\z#1#2{#2#1}", 0, 0, 1509, "\\def", {"\\z", "#1#2", "{#2#1}"}},
        {"\\def\\w{W}", 0, 0, 1509, "\\def", {"\\w", kAbsent, "{W}"}},
        {"\\frac{a}{\\frac{b}{c}}", 0, 0, 1094, "\\frac", {kAbsent, "{a}", "{\\frac{b}{c}}"}},
        {"\\item[{a]b}] text", 0, 0, 1124, "\\item", {"[{a]b}]"}},
        {"\\begin{tabular}{ll} x", 0, 0, 1023, "\\begin", {"{tabular}", kAbsent, "{ll}"}},
        {"\\end{tabular}", 0, 0, 1076, "\\end", {"{tabular}"}},
        {"\\left( x \\right)", 1, 0, 136, "\\left(", {}},
        {"\\above 12pt b", 1, 0, 4444, "\\above", {"12pt"}},
        {"\\overwithdelims\\{ \\} b", 1, 0, 4445, "\\overwithdelims", {"\\{", "\\}"}},
        {"text $x$", 0, 0, 408, "$", {}},
        {"$$x$$", 0, 0, 409, "$$", {}},
        {"{}", 0, 0, 517, "{}", {}},
        {"{a}", 0, 0, 356, "{", {}},
        {"a % note\nb", 0, 0, 352, "% note\n", {}},
        {"%WYRMACRO{\\foo{1}}\n", 0, 0, 1559, "%WYRMACRO", {"{\\foo{1}}"}},
        {"%BeginExpansion\nx\n", 0, 0, 560, "%BeginExpansion", {}},
        {"x'' y", 1, 0, 419, "''", {}},
        {"x' y", 0, 0, 0, "", {}},
        {"caf\xC3\xA9", 0, 0, 1574, "\xC3", {}},
        {"ab\r\ncd", 0, 1, 997, "\r\n", {}},
        {"ab \\emph{x}", 0, 1, 0, "", {}},
        {"ab \\emph{x}", 0, 2, 1405, "\\emph", {}},
        {"ab % c \\x", 0, 2, 352, "%", {}},
        {"ab %EndExpansion", 0, 2, 561, "%EndExpansion", {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.input);
        Load(c.input);
        // Stops when Load failed, since the buffer would not hold this case. HasFailure() looks at
        // the whole test, so a mismatch in an earlier row also ends the loop here.
        if (HasFailure()) return;
        scanner_.mathMode = c.mathMode;
        int start = 0;
        int end = 0;
        // Passed by reference: the scanner moves it when reading lines or cutting text changes the
        // length of the buffer.
        int bufferEnd = scanner_.Length();
        ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
        const int code = scanner_.NextCommand(scanner_.Buffer(), 0, false, start, end, arguments, bufferEnd, c.lineMode);
        if (c.code >= 0) { EXPECT_EQ(code, c.code); }
        // Code 0 means nothing was found, so start and end are not used then. Otherwise end is
        // inclusive: "$$" at the start of the text gives 0 and 1, a token of two bytes.
        const std::string token = code == 0 ? "" : std::string(scanner_.Buffer() + start, end - start + 1);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(Texts(arguments), c.arguments);
        EXPECT_LE(bufferEnd, scanner_.Length());
    }
}

TEST_F(ScannerFixture, ArgumentContinuesOnLinesReadFromTheFile)
{
    // Only the first line is in the buffer. The argument needs both lines of the source, and the
    // inner {c} must be counted as a pair so that its brace does not close the argument.
    Load("\\textbf{a\n", "b {c}\nd} tail\n");
    int start = 0, end = 0, bufferEnd = scanner_.Length();
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    EXPECT_EQ(scanner_.NextCommand(scanner_.Buffer(), 0, false, start, end, arguments, bufferEnd, 0), 1405);
    EXPECT_EQ(Texts(arguments), std::vector<std::string>{"{a\nb {c}\nd}"});
    // Both lines have been taken, but no read has yet met the end of the source, and only such a
    // read marks the input as exhausted.
    EXPECT_FALSE(scanner_.InputExhausted());
    EXPECT_EQ(bufferEnd, scanner_.Length());

    // With noRead nothing is read: the argument is closed at the buffer end.
    Load("\\textbf{a\n", "b}\n");
    // The second Load replaced the buffer, so the old value, which covered three lines, no longer
    // fits and must be set again.
    bufferEnd = scanner_.Length();
    scanner_.NextCommand(scanner_.Buffer(), 0, true, start, end, arguments, bufferEnd, 0);
    EXPECT_EQ(arguments[0].end, bufferEnd);
    EXPECT_EQ(BufferText(), "\\textbf{a\n");
}

TEST_F(ScannerFixture, DocumentEndingInsideAnArgumentStopsAtTheBufferEnd)
{
    const char* inputs[] = {"\\section{Title\n", "\\frac{a}{b", "\\item[x",         "\\verb|abc",
                            "\\begin{itemize",   "\\def\\x#1",  "%WYRMACRO{\\foo{", "\\zz{"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        // The added lines hold no "}", "]" or "|", so nothing closes the open argument even after
        // reading on. For \def\x#1 their "{" opens the body, which then stays open too.
        Load(input, "more text {\nand more\n");
        int start = 0, end = 0, bufferEnd = scanner_.Length();
        ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
        scanner_.NextCommand(scanner_.Buffer(), 0, false, start, end, arguments, bufferEnd, 0);
        EXPECT_EQ(bufferEnd, scanner_.Length());
        for (int i = 0; arguments[i].kind != ArgumentKind::kEnd; ++i) { EXPECT_LE(arguments[i].end, bufferEnd); }
        // The buffer must still end in a zero byte after lines were appended, because callers may
        // read it as a C string.
        EXPECT_EQ(scanner_.Buffer()[scanner_.Length()], '\0');
    }
}

TEST_F(ScannerFixture, CommentBeforeAnArgumentIsCutAndNoted)
{
    Load("\\section% a remark\n{Title} x");
    int start = 0, end = 0, bufferEnd = scanner_.Length();
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    EXPECT_EQ(scanner_.NextCommand(scanner_.Buffer(), 0, false, start, end, arguments, bufferEnd, 0), 2238);
    EXPECT_EQ(BufferText(), "\\section{Title} x");
    EXPECT_EQ(Texts(arguments), (std::vector<std::string>{kAbsent, "{Title}"}));
    // "x" stood at offset 27 of the file.
    const int x = static_cast<int>(BufferText().find('x'));
    // The cut took the 11 bytes of "% a remark" and its line end. "x" now stands at 16 in the
    // buffer, and 16 + 11 gives 27.
    EXPECT_EQ(scanner_.FilePosition(x), 27);
}

TEST_F(ScannerFixture, MarkupMacroLineReplacesItsExpansion)
{
    Load("%WYRMACRO{\\foo{1}}\n", "%BeginExpansion\nbar\n%EndExpansion\nafter\n");
    int bufferEnd = scanner_.Length();
    // The expansion block is still in the source at this point, so the call has to read through
    // %EndExpansion and drop those lines. This needs noRead to be false.
    EXPECT_EQ(scanner_.ReadMacroLine(scanner_.Buffer(), 0, bufferEnd, CommandScanner::kMacroLineArgument, false), 0);
    EXPECT_EQ(BufferText(), "\\foo{1}\n");
    // The line after the block is read next; its file offset is intact.
    EXPECT_EQ(scanner_.ReadMoreInput(), CommandScanner::kLine);
    EXPECT_EQ(BufferText(), "\\foo{1}\nafter\n");
    const int after = static_cast<int>(BufferText().find("after"));
    // The macro line has 19 bytes and the block 16 + 4 + 14 = 34, so "after" begins at 53 in the
    // file, though at 8 in the buffer.
    EXPECT_EQ(scanner_.FilePosition(after), 53);
    EXPECT_EQ(scanner_.FilePosition(1), 11);  // "foo" came after "%WYRMACRO{\"
}

TEST_F(ScannerFixture, MarkupLinesByMode)
{
    struct Case {
        const char* input;
        int mode;
        // In these rows 0 goes with a changed buffer, the markup being unwrapped or cut, while -1
        // and 9 leave the text as it was.
        int result;
        const char* buffer;
    };
    // A macro may run over several comment lines: the "%" that begins its second line is dropped
    // together with the wrapper. After a plain comment the blanks that start the next line go as
    // well, so only "x" is left.
    const Case cases[] = {
        {"%WYRMACRO{\\x}\n[a]", CommandScanner::kMacroLineOptional, -1, "%WYRMACRO{\\x}\n[a]"},
        {"%WYRDATA{k=v}\nx", CommandScanner::kMacroLineOptional, -1, "%WYRDATA{k=v}\nx"},
        {"%WYRMACRO{\\x{a\n%b}}\ny", CommandScanner::kMacroLineArgument, 0, "\\x{a\nb}\ny"},
        {"%BeginExpansion\na\n%EndExpansion\nz", CommandScanner::kMacroLineArgument, 0, "z"},
        {"%EndAName\nx", CommandScanner::kMacroLineArgument, 9, "%EndAName\nx"},
        {"% plain\n\tx", CommandScanner::kMacroLineArgument, 0, "x"},
        {"no comment", CommandScanner::kMacroLineArgument, -1, "no comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Load(c.input);
        int bufferEnd = scanner_.Length();
        // Each text is complete in the buffer, so noRead is true and the result depends on the
        // buffer alone.
        EXPECT_EQ(scanner_.ReadMacroLine(scanner_.Buffer(), 0, bufferEnd, c.mode, true), c.result);
        EXPECT_EQ(BufferText(), c.buffer);
        EXPECT_EQ(bufferEnd, scanner_.Length());
    }
}

TEST_F(ScannerFixture, PositionMapMergesCutsInsideARemovedRange)
{
    Load(std::string(100, 'a'));
    ASSERT_TRUE(scanner_.CutText(10, 5));  // file bytes 10-14 gone
    // The shift is what must be added to a buffer offset to get the file offset. The cut raised it
    // to 5; two extra bytes lower it to 3 from here on.
    ASSERT_TRUE(scanner_.ReplaceText(20, 2, "xyzw"));  // two bytes become four
    EXPECT_EQ(scanner_.ShiftBefore(9), 0);
    // A cut counts from its own position: the byte now at 10 stood at 15 in the file, while the
    // one at 9 has not moved.
    EXPECT_EQ(scanner_.ShiftBefore(10), 5);
    EXPECT_EQ(scanner_.ShiftBefore(15), 5);
    EXPECT_EQ(scanner_.ShiftBefore(21), 3);
    EXPECT_EQ(scanner_.FilePosition(30), 33);
    // Cutting a range that holds both earlier changes folds them into one.
    ASSERT_TRUE(scanner_.CutText(5, 20));
    ASSERT_EQ(scanner_.PositionMap().size(), 1u);
    // The pair is shift, then buffer position. Twenty buffer bytes go, on top of the shift of 3
    // already there, which makes 23 at position 5.
    EXPECT_EQ(scanner_.PositionMap()[0], (std::pair<int, int>{23, 5}));
    EXPECT_EQ(scanner_.FilePosition(5), 28);
}

TEST_F(ScannerFixture, LineFeeding)
{
    Load("", "one\r  \t\nlast");
    EXPECT_EQ(scanner_.ReadMoreInput(), CommandScanner::kLine);
    // The source hands over "one" with its carriage return, and the scanner stores a line feed
    // instead.
    EXPECT_EQ(BufferText(), "one\n");
    // A line of only blanks and tabs is reported apart from other lines, yet it is still added to
    // the buffer, as the final text shows.
    EXPECT_EQ(scanner_.ReadMoreInput(), CommandScanner::kBlankLine);
    EXPECT_EQ(scanner_.ReadMoreInput(), CommandScanner::kLine);
    EXPECT_EQ(scanner_.ReadMoreInput(), CommandScanner::kInputEnd);
    EXPECT_TRUE(scanner_.InputExhausted());
    EXPECT_EQ(BufferText(), "one\n  \t\nlast");
    // Reaching the end of the input is no error. The next test gets kInputEnd for a refused line
    // as well, so Error() is what tells the two apart.
    EXPECT_EQ(scanner_.Error(), 0);
}

TEST(CommandScanner, LineThatDoesNotFitRaisesErrorThree)
{
    CommandScanner scanner(16);
    MemoryLineSource source("short\nthis line is far too long\n");
    scanner.SetSource(&source);
    EXPECT_EQ(scanner.ReadMoreInput(), CommandScanner::kLine);
    EXPECT_EQ(scanner.ReadMoreInput(), CommandScanner::kInputEnd);
    EXPECT_EQ(scanner.Error(), CommandScanner::kErrorBufferFull);
    // The second line has 26 bytes, more than the whole buffer. It is refused as a whole, and the
    // text read before it stays intact.
    EXPECT_EQ(std::string(scanner.Buffer()), "short\n");

    CommandScanner withZero(64);
    // The length is given because a string built from the literal alone would end at the zero
    // byte. The four bytes would fit in 64, but a line holding a zero is refused with the same
    // error.
    const std::string zeroLine("a\0b\n", 4);
    MemoryLineSource zeroSource(zeroLine);
    withZero.SetSource(&zeroSource);
    EXPECT_EQ(withZero.ReadMoreInput(), CommandScanner::kInputEnd);
    EXPECT_EQ(withZero.Error(), CommandScanner::kErrorBufferFull);
}

TEST(CommandScanner, CharacterLengthsFollowTheCodePage)
{
    CommandScanner scanner(64);
    EXPECT_EQ(scanner.CharLength(0xE2), 1);
    scanner.SetCodePage(65001, false);
    EXPECT_EQ(scanner.CharLength(0xE2), 3);
    EXPECT_EQ(scanner.CharLength(0xC3), 2);
    EXPECT_EQ(scanner.CharLength(0xF0), 4);
    // 0xC1 cannot begin a valid UTF-8 sequence, so it counts as a single byte.
    EXPECT_EQ(scanner.CharLength(0xC1), 1);
    // While an input encoding is active, 0xE2 counts as one byte even under UTF-8. The flag is
    // cleared again before code page 932 is measured.
    scanner.SetInputEncodingActive(true);
    EXPECT_EQ(scanner.CharLength(0xE2), 1);
    scanner.SetInputEncodingActive(false);
    scanner.SetCodePage(932, true);
    EXPECT_EQ(scanner.CharLength(0x95), 2);
    EXPECT_EQ(scanner.CharLength(0xA5), 1);  // half-width katakana stands alone
}

TEST(CommandScanner, TrailByteEqualToABraceDoesNotCloseTheArgument)
{
    // In code page 932 the character 0x95 0x7D ends in the byte of "}".
    CommandScanner scanner(64);
    scanner.SetCodePage(932, true);
    ASSERT_TRUE(scanner.Load("{\x95}x} rest"));
    int position = 0;
    int bufferEnd = scanner.Length();
    ArgumentExtent extent;
    scanner.ScanArgument(scanner.Buffer(), position, true, ArgumentKind::kBraced, extent, bufferEnd, 0, true);
    EXPECT_EQ(extent.start, 0);
    // The bytes are "{", 0x95, 0x7D, "x", "}". A scan byte by byte would stop at 2; stepping over
    // the two-byte character leads to the real brace at 4.
    EXPECT_EQ(extent.end, 4);
}

TEST(CommandScanner, BracedGroupTest)
{
    struct Case {
        const char* text;
        bool braced;
    };
    // True only when the first brace is closed by the very last character. "{a}{b}" fails because
    // its first group ends early, and in "{a\}}" the escaped brace is not counted.
    const Case cases[] = {{"{a}", true},   {"{a}{b}", false}, {"{a\\}}", true}, {"{{a}b}", true},
                          {"a{b}", false}, {"{a", false},     {"{}", true},     {"", false}};
    for (const Case& c : cases) { EXPECT_EQ(IsBracedGroup(c.text, static_cast<int>(std::strlen(c.text))), c.braced) << c.text; }
}

TEST(CommandScanner, MemorySourceSplitsEveryLineEnding)
{
    // The pair "\r\n" counts as one line end, each line keeps its own ending, and the last line is
    // delivered without one. ReadLine returns 0 for each line, and another value ends the loop.
    MemoryLineSource source("a\r\nb\rc\nd");
    std::vector<std::string> lines;
    TextString line;
    while (source.ReadLine(line) == 0) lines.push_back(line.str());
    EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\r", "c\n", "d"}));
}

}  // namespace
