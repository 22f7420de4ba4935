// Small TeX programs through the engine, with the text they must give.
#include <gtest/gtest.h>

#include <string>

#include "mathprep/Program.h"
#include "mathprep/engine/Engine.h"
#include "mathprep/io/ByteFiles.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {
namespace {

// Formulas stay TeX here; the converter has its own tests.
const char kFormat[] = "\\catcode`\\@=11 \\zks@dobraces=1 \\zks@dollar=36 \\zks@inline@proc={pass}\n"
                       "\\zks@everyrowstart={\\zkstag{<tr>}}\\zks@everyrowend={\\zkstag{</tr>}}\n"
                       "\\zks@everycellstart={\\zkstag{<td>}}\\zks@everycellend={\\zkstag{</td>}}\n"
                       "\\def\\zks@hook@hfil{H}\n";

// Runs short TeX programs through the whole engine and compares the text, messages and recorded
// definitions with fixed strings. RunTeX puts kFormat before each program, and the result comes
// back in this struct with the messages kept apart from the text. The table of cases checks output
// alone through one parameterised test; the single tests after it cover messages, definitions,
// reading of characters, the string pool and line breaking. Engine tables and message capture are
// global, so the tests depend on each run leaving them usable for the next.
struct TeXRun {
    std::string output;
    std::string messages;
};

// Trailing spaces and newlines are cut from the output, so an expected text must not end in one;
// leading ones stay. With a definitions string, a program that records definitions also gets an
// \input line at the head of its output; without one, the output has no such line.
TeXRun RunTeX(const std::string& program, std::string* definitions = nullptr)
{
    TeXRun r;
    // The capture points at a string local to this call, so it has to be taken off again before
    // the function returns.
    SetMessageCapture(&r.messages);
    // The format comes first because its settings must hold when the program is read: @ as a
    // letter, $ as the math shift and formulas passed through as TeX.
    r.output = RunOnTexts(kFormat, program, definitions);
    SetMessageCapture(nullptr);
    while (!r.output.empty() && (r.output.back() == ' ' || r.output.back() == '\n')) r.output.pop_back();
    return r;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Case {
    const char* name;
    const char* program;
    const char* expected;
};

class TeXPrograms : public ::testing::TestWithParam<Case> {};

TEST_P(TeXPrograms, GiveTheirText)
{
    const Case& c = GetParam();
    TeXRun r = RunTeX(c.program);
    EXPECT_EQ(r.output, c.expected) << c.program << "\nmessages:" << r.messages;
}

// Braces of groups are copied to the output, so {}5 is an emptied group followed by the restored
// value 5. In DelimiterAfterPartialMatch the first x of axxy starts the delimiter xy but the
// second x breaks it; the match must restart there, which leaves ax as the argument. Advance
// computes 4+5=9, 9*2=18, 18/3=6. DimenInch gives 72.26999pt, not 72.27pt, because 72.27*65536 =
// 4736286.72 is cut to whole scaled points. EdefThe gives W because \the inside \edef inserts the
// register's tokens unexpanded, so \a is looked up only when \d is used.
const Case kCases[] = {
    // Macros with undelimited and delimited parameters.
    {"Undelimited", "\\def\\a#1#2{(#2,#1)}\\a x{yz}", "(yz,x)"},
    {"Delimited", "\\def\\b#1.{[#1]}\\b{a}.", "[a]"},
    {"DelimitedKeepsInnerBraces", "\\def\\b#1.{[#1]}\\b{a}b{c}.", "[a}b{c]"},
    {"DelimiterAfterPartialMatch", "\\def\\d#1xy{<#1>}\\d axxy", "<ax>"},
    {"BraceDelimitedParameter", "\\def\\c#1#{[#1]}\\c ab{c}", "[ab]{c}"},
    {"DoubledParameterCharacter", "\\def\\o{\\def\\i##1{-##1-}}\\o\\i z", "-z-"},
    {"Expandafter", "\\def\\x{ab}\\def\\y#1#2{#2#1}\\expandafter\\y\\x", "ba"},
    {"Csname", "\\expandafter\\def\\csname ab\\endcsname{Z}\\ab", "Z"},
    {"CsnameUnknownIsRelax", "\\csname qq\\endcsname\\ifx\\qq\\relax R\\fi", "R"},
    {"Edef", "\\def\\p{X}\\edef\\q{\\p\\p}\\def\\p{Y}\\q", "XX"},
    {"EdefNoexpand", "\\def\\a{A}\\edef\\b{\\noexpand\\a}\\def\\a{Z}\\b", "Z"},
    {"EdefThe", "\\toks0={\\a}\\def\\a{Q}\\edef\\d{\\the\\toks0}\\def\\a{W}\\d", "W"},
    {"Meaning", "\\def\\m#1#2{x#1y}\\meaning\\m", "#1#2-->x#1y"},
    {"String", "\\string\\foo", "\\foo"},
    {"Number", "\\number 0012", "12"},
    {"Uppercase", "\\uppercase{abc}", "ABC"},
    {"Jobname", "\\jobname", "doc"},
    // Conditionals.
    {"IfFalseElse", "\\iffalse a\\else b\\fi", "b"},
    {"IfTrueElse", "\\iftrue a\\else b\\fi", "a"},
    {"IfCaseTakesFirst", "\\ifcase 2 x\\or y\\or z\\fi", "xz"},
    {"Nested", "\\iffalse \\iftrue a\\else b\\fi c\\else d\\fi", "d"},
    {"IfNum", "\\ifnum 3>2 t\\fi", "t"},
    {"IfOddNegative", "\\ifodd -3 y\\else n\\fi", "n"},
    {"IfOdd", "\\ifodd 3 y\\else n\\fi", "y"},
    {"IfxUndefined", "\\ifx\\undefinedA\\undefinedB T\\else F\\fi", "T"},
    {"IfxRegisters", "\\ifx\\count\\dimen T\\else F\\fi", "F"},
    {"IfxMacros", "\\def\\a#1{x}\\def\\b{x}\\ifx\\a\\b T\\else F\\fi", "F"},
    {"IfxExpandablePrimitives",
     "\\let\\l\\lowercase\\ifx\\l\\uppercase T\\else F\\fi\\ifx\\l\\lowercase T\\else F\\fi\\ifx\\l\\relax T\\else F\\fi", "FTF"},
    {"IfRelax", "\\if\\relax\\relax T\\else F\\fi", "T"},
    {"IfDim", "\\ifdim 1pt<2pt T\\fi", "T"},
    // Groups, save levels and registers.
    {"LocalCount", "\\count1=5 {\\count1=6 }\\the\\count1", "{}5"},
    {"GlobalCount", "\\count1=5 {\\global\\count1=7 }\\the\\count1", "{}7"},
    {"GlobalAfterLocal", "\\count1=1 {\\count1=2 \\global\\count1=5 }\\the\\count1", "{}5"},
    {"Globaldefs", "\\count1=5 \\globaldefs=1 {\\count1=7 }\\the\\count1", "{}7"},
    {"NestedGroups", "\\count1=1 {\\count1=2 {\\count1=3 }\\the\\count1}\\the\\count1", "{{}2}1"},
    {"SemiSimpleClosedByBrace", "\\count1=1 \\begingroup\\count1=2 }\\the\\count1", "}1"},
    {"LetSharesMeaning", "\\def\\b{B}\\let\\a=\\b{\\def\\b{C}}\\a\\b", "{}BB"},
    {"LetToLetter", "\\let\\x= a\\x\\x", "aa"},
    {"Futurelet", "\\def\\t{T}\\futurelet\\n\\t a", "Ta"},
    {"Aftergroup", "\\def\\x{X}{\\aftergroup\\x}", "{}X"},
    {"Afterassignment", "\\def\\x{X}\\afterassignment\\x\\count1=3 y", "Xy"},
    {"CatcodeUndone", "{\\catcode`\\A=12 }\\ifcat Aa T\\else F\\fi", "{} T"},
    {"Dimen", "\\dimen2=3pt \\the\\dimen2", "3.0pt"},
    {"DimenDecimal", "\\dimen0=1.5pt \\the\\dimen0", "1.5pt"},
    {"DimenComma", "\\dimen0=1,5pt \\the\\dimen0", "1.5pt"},
    {"DimenInch", "\\dimen0=1in \\the\\dimen0", "72.26999pt"},
    {"DimenScaledPoints", "\\dimen0=65536sp \\the\\dimen0", "1.0pt"},
    {"DimenScaledPointsAreWhole", "\\dimen0=98304.9sp \\the\\dimen0", "1.5pt"},
    {"DimenTimesRegister", "\\dimen0=3pt \\dimen1=2\\dimen0 \\the\\dimen1", "6.0pt"},
    {"Hex", "\\count5=\"7B \\the\\count5", "123"},
    {"Octal", "\\count5='173 \\the\\count5", "123"},
    {"Backquote", "\\count5=`\\{ \\the\\count5", "123"},
    {"NegativeHex", "\\count5=-\"A \\the\\count5", "-10"},
    {"ElevenNines", "\\count5=99999999999 \\the\\count5", "99 999999999"},
    {"Advance", "\\count3=4 \\advance\\count3 by 5 \\multiply\\count3 2 \\divide\\count3 by 3 \\the\\count3", "6"},
    {"DivideByZero", "\\count3=4 \\divide\\count3 0 \\the\\count3", "4"},
    {"Chardef", "\\chardef\\c=65 \\c", "A"},
    {"Countdef", "\\countdef\\n=7 \\n=42 \\the\\count7", "42"},
    {"Toks", "\\toks3={a b}\\the\\toks3", "a b"},
    {"TheParameter", "\\tolerance=200 \\the\\tolerance\\the\\time", "2000"},
    {"SkipIsDropped", "\\skip3=2pt plus 1fil x", "x"},
    {"HookOfHfil", "a\\hfil b", "aHb"},
    // Alignments.
    {"Halign", "\\halign{[#]&(#)\\cr a&b\\cr}", "<tr><td>[a]</td><td>(b)</td></tr>"},
    {"HalignRows", "\\halign{#\\cr a\\cr b\\cr}", "<tr><td>a</td></tr><tr><td>b</td></tr>"},
    {"HalignRepeat", "\\halign{#&&[#]\\cr a&b&c&d\\cr}", "<tr><td>a</td><td>[b]</td><td>[c]</td><td>[d]</td></tr>"},
    {"HalignCrcrDropped", "\\halign{#\\cr a\\cr\\crcr}", "<tr><td>a</td></tr>"},
    {"HalignNested", "\\halign{#&#\\cr \\halign{#\\cr x\\cr}&y\\cr}", "<tr><td><tr><td>x</td></tr></td><td>y</td></tr>"},
    // Formulas kept as TeX.
    {"InlinePass", "$x^2$", "$x^2$"},
    {"DisplayPass", "$$a_{10}$$", "$$a_{10}$$"},
    // A single $ inside a display opens a formula inside it; the end of the
    // document ends both.
    {"SingleShiftInsideDisplay", "$$x$ y", "$$x$y$$$"},
    {"UndefinedInMath", "$\\alpha+1$", "$\\alpha +1$"},
    // A script takes an unknown command or a literal text as its field and
    // never the math shift or operator after it.
    {"ScriptUndefinedCommand", "$x_\\mu+y$ z $w^\\alpha$", "$x_\\mu +y$ z $w^\\alpha $"},
    {"ScriptLiteralText", "$n^\\zkstag{\\text{th}}$ x", "$n^{\\text {th}}$ x"},
    {"ScriptBeforeShift", "$x_$ y $z$", "$x$ y $z$"},
    {"ParagraphEndEndsFormula", "a $x\n\nb $y$", "a $x$b $y$"},
    {"MathSpacingKept", "$a\\mkern3mu b\\hskip 1em c\\kern-2pt d$", "$a\\mkern 3mu b\\hskip 1em c\\kern -2pt d$"},
    {"ScriptGroup", "$x^{ab}_1$", "$x_1^{ab}$"},
    // Text.
    {"UndefinedPassesAsText", "\\foo bar \\foo.", "\\foo bar \\foo ."},
    {"BracesCopied", "a{b}c", "a{b}c"},
};

INSTANTIATE_TEST_SUITE_P(Engine, TeXPrograms, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMessages, UndefinedIsReportedOnceWithItsPlace)
{
    TeXRun r = RunTeX("x\n\\foo \\foo\n");
    EXPECT_EQ(r.messages, "\n-- Undefined \\foo (doc.tex, l.2)");
}

// The parameter of \a ends at a full stop, and the input has none after the call, so the scan runs
// into the end of the file.
TEST(EngineMessages, RunawayArgument)
{
    TeXRun r = RunTeX("\\def\\a#1.{}\\a xyz\n");
    EXPECT_NE(r.messages.find("File ended while scanning use of \\a."), std::string::npos) << r.messages;
}

// Here \a expands to itself alone, leaving nothing behind on the input, so a limit other than
// stack growth has to stop it. The text set before the endless loop must still be written.
TEST(EngineMessages, EndlessExpansionIsStopped)
{
    TeXRun r = RunTeX("before \\def\\a{\\a}\\a\n");
    EXPECT_NE(r.messages.find("TeX capacity exceeded"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("(doc.tex, l.1)"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("!!! FILTER CRASHED !!! -- will attempt output"), std::string::npos);
    EXPECT_EQ(r.output, "before");
}

// Each expansion leaves an x unread behind the next \a, so the input stack grows until its own
// limit is hit.
TEST(EngineMessages, GrowingInputStackIsStopped)
{
    TeXRun r = RunTeX("\\def\\a{\\a x}\\a\n");
    EXPECT_NE(r.messages.find("input stack size"), std::string::npos) << r.messages;
}

// The two directions of imbalance: a brace that closes nothing, reported at its place, and a group
// still open when the input ends.
TEST(EngineMessages, UnbalancedGroups)
{
    EXPECT_NE(RunTeX("a}\n").messages.find("Too many }'s. (doc.tex, l.1)"), std::string::npos);
    EXPECT_NE(RunTeX("{a\n").messages.find("inside a group at level 1"), std::string::npos);
}

// The skipped branch runs to the end of the input without meeting \else or \fi.
TEST(EngineMessages, UnclosedConditional)
{
    TeXRun r = RunTeX("\\iffalse a\n");
    EXPECT_NE(r.messages.find("Incomplete conditional"), std::string::npos) << r.messages;
}

// The extension .tex is added to the name, and the space ends it. A missing file does not stop the
// run, so the x after it is still output.
TEST(EngineMessages, MissingInputFile)
{
    TeXRun r = RunTeX("\\input nosuchfile x\n");
    EXPECT_NE(r.messages.find("\nNo coverage: nosuchfile.tex (doc.tex, l.1)"), std::string::npos) << r.messages;
    EXPECT_EQ(r.output, "x");
}

// Each definition is recorded on a new line with a space after every command word, and \gdef gains
// a \global before it. Recording does not replace the definition: \a x still expands to <x>.
TEST(EngineDefinitions, DocumentDefinitionsGoToTheDefinitionsFile)
{
    std::string defs;
    TeXRun r = RunTeX("\\def\\a#1{<#1>}\\gdef\\b{B}\\a x\n", &defs);
    EXPECT_EQ(defs, "\n\\def \\a #1{<#1>}\n\\global \\gdef \\b {B}");
    EXPECT_EQ(r.output, "\n\\input doc-defs.tex\n<x>");
}

// While the switch is 1, the x is not output and the definition is not recorded, yet \a is defined
// and works after the switch goes back to 0. With nothing recorded, the output has no \input line
// either.
TEST(EngineDefinitions, OutputSwitchRecordsNothing)
{
    std::string defs;
    TeXRun r = RunTeX("\\zks@output=1 \\def\\a{A}x\\zks@output=0 \\a", &defs);
    EXPECT_EQ(defs, "");
    EXPECT_EQ(r.output, "A");
}

// Two lowercase hex digits after ^^ are read as one character code: 41 is A and 7a is z. A run of
// blanks counts as one, and a comment swallows its line end, so only the blank before the %
// separates b from c.
TEST(EngineTokenizer, CaretNotationAndLines)
{
    EXPECT_EQ(RunTeX("x^^41y^^7a").output, "xAyz");
    EXPECT_EQ(RunTeX("a\n\n\nb").output, "a b");  // \par ends the paragraph, no text
    EXPECT_EQ(RunTeX("a   b % comment\nc").output, "a b c");
}

TEST(EngineTables, StringPoolAndControlSequences)
{
    // Starts from fresh tables, so names left by earlier tests do not count.
    ResetEngine();
    int a = g_cstable.LookupName("zzqq", true);
    int pool = g_pool.PoolPointer();
    // A second lookup must find the first entry; the unmoved pool pointer shows that the name was
    // not stored again.
    EXPECT_EQ(g_cstable.LookupName("zzqq", true), a);
    EXPECT_EQ(g_pool.PoolPointer(), pool);
    // One character more than the pool's size overflows it even if it were empty at the start.
    EXPECT_THROW(
        {
            for (int i = 0; i < StringPool::kPoolSize + 1; ++i) g_pool.AppendChar('x');
        },
        TeXException);
    // The pool is full at this point and would refuse the next character, so it is not left that
    // way for later tests.
    ResetEngine();
}

// The text is 40 words of five bytes with their space, 200 bytes in all, so it cannot fit on one
// line. A line may pass seventy bytes by the rest of a word, since it breaks only at a space; the
// bound of 76 leaves room for that.
TEST(EngineWriter, LinesBreakAtWordSpacesAfterSeventyBytes)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "word ";
    TeXRun r = RunTeX(text);
    size_t start = 0;
    while (start < r.output.size()) {
        size_t nl = r.output.find('\n', start);
        // RunTeX has cut the final newline, so the last line ends at the end of the string.
        if (nl == std::string::npos) nl = r.output.size();
        EXPECT_LE(nl - start, 76u);
        start = nl + 1;
    }
    // An empty output would skip the loop and pass its check, so a line break is demanded as well.
    EXPECT_NE(r.output.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace mathprep
