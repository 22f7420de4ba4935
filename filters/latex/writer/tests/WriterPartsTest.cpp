// Parts of the writer on their own: line breaks, fragile and moving
// commands, the editor's macro names, package lines and counted commands.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "FilterFile.h"
#include "NativeWriter.h"
#include "TextString.h"

namespace {

// Each case gives a text, the column it starts in and the number of characters expected on the
// current line.
TEST(BreakPositionTest, Cases)
{
    // The text has 80 characters, and its blank at position 72 stands before "omicron", the word
    // that would cross the limit.
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron";
    const std::string noBreak(200, 'x');
    // There is no blank in these 88 characters, so the backslash at position 60 is the one place
    // to break.
    const std::string slashes = std::string(60, 'a') + "\\command" + std::string(20, 'b');
    struct Case {
        const std::string* text;
        int column;
        int expected;
    } cases[] = {
        {&words, 0, 72},  // the last blank within 77 columns
        {&words, 77, 0},  // no room at all
        {&noBreak, 0, 200},  // no break point: the whole text at the line start
        {&noBreak, 10, 0},  // ... and nothing after text
        {&slashes, 0, 60},  // before the backslash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BreakPosition(c.text->c_str(), static_cast<int>(c.text->size()), c.column), c.expected)
            << c.text->substr(0, 20) << " at " << c.column;
    }
    const std::string shortText = "fits";
    // A text that fits in the rest of the line comes back with its full length, 4.
    EXPECT_EQ(BreakPosition(shortText.c_str(), 4, 50), 4);
}

// The command tests look names up through CurrentFilterFile(), so they need a settings path before
// they run. Each test opens the shared object anew and closes it afterwards, so that no state is
// handed on to the next one.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A write-direction open sets the settings path (this library has
        // no writer registered, so nothing is opened).
        const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/latex.dat").c_str()));
        CurrentFilterFile().Open(FileSpec(TextString("/nonexistent/out.tex")), settings, 0, TextString(), TextString(), nullptr, nullptr,
                                 TextString());
    }
    void TearDown() override
    {
        // Close takes a pointer to an int; no test looks at what it leaves there.
        int value = 0;
        CurrentFilterFile().Close(0, &value);
    }
};

// The rows cover the star, which changes no answer, a name without its backslash, which is in no
// set, and "\ref", which needs protection without being fragile. That last row shows NeedsProtect
// asking two separate questions.
TEST_F(SettingsTest, FragileMovingAndProtected)
{
    struct Case {
        const char* text;
        bool moving;
        bool fragile;
        bool protect;
    } cases[] = {
        {"\\section", true, false, false}, {"\\section*", true, false, false}, {"section", false, false, false},
        {"\\footnote", false, true, true}, {"\\footnote*", false, true, true}, {"\\(", false, true, true},
        {"\\)*", false, true, true},       {"\\&", false, false, false},       {"\\ref", false, false, true},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        // The length is passed on its own, so the empty text tests the case of length 0.
        const int length = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(MovingCommand(c.text, length), c.moving) << c.text;
        EXPECT_EQ(FragileCommand(c.text, length), c.fragile) << c.text;
        EXPECT_EQ(NeedsProtect(c.text, length), c.protect) << c.text;
    }
}

// The length includes the backslash. A name has to match as a whole, so "\dintx" gives 0 although
// "\dint" is known, and so does "dint" without the backslash.
TEST(EditorMacroCodeTest, NamesByLength)
{
    EXPECT_EQ(EditorMacroCode("\\dint", 5), 37);
    EXPECT_EQ(EditorMacroCode("\\dintx", 6), 0);
    EXPECT_EQ(EditorMacroCode("dint", 4), 0);
    EXPECT_EQ(EditorMacroCode("\\QTRa", 4), 58);  // only length - 1 characters count
    EXPECT_EQ(EditorMacroCode("\\QTP", 4), 2005);
    EXPECT_EQ(EditorMacroCode("\\tbiguplus", 10), 36);
    // The entry starts with "2", ahead of a body that uses the two arguments #1 and #2.
    EXPECT_STREQ(MacroExpansionEntry(3), "2{\\displaystyle{#1 \\over #2}}");
    // A code can be valid and still have no expansion: 2005 is what "\QTP" gives above, and the
    // answer is a null pointer.
    EXPECT_EQ(MacroExpansionEntry(2005), nullptr);
}

// The first row moves mathtime behind amsmath, and the second shows that suppress keeps the order
// as given. With driverSwitch the graphicx line is written twice, once for each branch of an \ifx
// test, so the same document loads it with or without dvipdfm.
TEST(PackageLinesTest, Adjustments)
{
    struct Case {
        const char* lines;
        bool suppress;
        bool driverSwitch;
        const char* expected;
    } cases[] = {
        {"\\usepackage{mathtime}\r\n\\usepackage{amsmath}", false, false, "\\usepackage{amsmath}\r\n\\usepackage{mathtime}"},
        {"\\usepackage{mathtime}\r\n\\usepackage{amsmath}", true, false, "\\usepackage{mathtime}\r\n\\usepackage{amsmath}"},
        {"\\usepackage{graphicx}", false, true,
         "%BeginZKSPreambleData\r\n\\ifx\\zksdvipdf\\zksundefined\r\n%EndZKSPreambleData\r\n"
         "\\usepackage{graphicx}\r\n%BeginZKSPreambleData\r\n\\else\r\n"
         "\\usepackage[dvipdfm]{graphicx}\r\n\\fi\r\n%EndZKSPreambleData\r\n"},
    };
    for (const Case& c : cases) { EXPECT_EQ(AdjustPackageLines(c.lines, c.suppress, c.driverSwitch), c.expected) << c.lines; }
    const std::string switched = GraphicxSwitch("dvips,draft", "");
    EXPECT_NE(switched.find("\\usepackage[dvips,draft]{graphicx}"), std::string::npos);
    // In the dvipdfm branch the other driver goes, the remaining options keep their place and
    // dvipdfm comes last: "dvips,draft" becomes "draft,dvipdfm".
    EXPECT_NE(switched.find("\\usepackage[draft,dvipdfm]{graphicx}"), std::string::npos);
    // A list that already names dvipdfm must not end up with it twice.
    EXPECT_NE(GraphicxSwitch("dvipdfm,dvipsone", "").find("\\usepackage[dvipdfm]{graphicx}"), std::string::npos);
}

TEST(SkipCountedCommandTest, CountedAndVerbatimCommands)
{
    const std::string counted = "\\QTV{3}{a}b}rest";
    // The count 3 covers "a}b", so the inner brace does not end the body: 4 characters of command,
    // 3 of count and 5 of body make 12, and "rest" is left.
    EXPECT_EQ(SkipCountedCommand(counted.c_str(), static_cast<int>(counted.size())), 12);
    const std::string verb = "\\verb|x{y|z";
    // Braces mean nothing between the delimiters; the second "|" ends the command after 10
    // characters and leaves the "z".
    EXPECT_EQ(SkipCountedCommand(verb.c_str(), static_cast<int>(verb.size())), 10);
    const std::string other = "\\{x";
    EXPECT_EQ(SkipCountedCommand(other.c_str(), 3), 2);
}

}  // namespace

namespace {

// Builds a \FRAME command around the parts a case varies. The properties go inside a \special
// within the last argument, so the two braces at the end close both. The name pic.eps stays fixed,
// while the cases expect the file named in the properties.
std::string Frame(const char* placement, const char* captions, const char* keys, const char* properties)
{
    return std::string("\\FRAME{") + placement + "}{2in}{1in}{0pt}{" + captions + "}{" + keys + "}{pic.eps}{" +
           "\\special{language \"Lumenwrite\";type \"GRAPHIC\";" + properties + "}}";
}

TEST(FramePlainLaTeXTest, PlacementsCaptionsAndTrim)
{
    const char* props = "width 2in;height 1in;depth 0pt;original-width 2in;original-height 1in;"
                        "filename 'c:\\pics\\Fig.EPS';";
    // Some expected pieces are worked out from the input: "fbth" still gives [htb] in that order,
    // a depth of 0.1in lowers the box by the same amount, and cropleft 0.1 of an original width of
    // 2in trims 0.2in on the left.
    struct Case {
        const char* placement;
        const char* captions;
        const char* keys;
        const char* properties;
        bool suppress;
        // Each piece must occur somewhere in the output; their order is not tested.
        std::vector<const char*> expected;
    } cases[] = {
        {"fhtbX",
         "",
         "",
         props,
         false,
         {"\\begin{figure}[htb]\\begin{center}\r\n", "\\fbox{\\includegraphics[\r\n", "{c:/pics/Fig.eps}}\r\n",
          "\\end{center}\\end{figure}\r\n"}},
        {"fbth", "", "", props, false, {"\\begin{figure}[htb]"}},
        {"itbpF",
         "",
         "",
         "width 1in;height 1in;depth 0.1in;filename 'a.png';",
         false,
         {"\\raisebox{-0.1000000000in}{\r\n", "{a.png}\r\n}\r\n"}},
        {"d", "", "", props, true, {"\\begin{center}\r\n", "{c:/pics/Fig}\r\n", "\\end{center}\r\n"}},
        {"d",
         "",
         "",
         "width 2in;height 1in;original-width 2in;original-height 1in;cropleft 0.1;cropright 1;"
         "croptop 1;cropbottom 0;filename 'x.eps';",
         false,
         {"trim=0.2000000000in 0.0000000000in 0.0000000000in 0.0000000000in,"}},
        // Quoted values holding ';' (a plot's text, a file name) do not end
        // their property.
        {"d",
         "",
         "",
         "width 3in;height 2in;function \"x; y\";label 'it\\'s; so';filename 'plot;1.png';",
         false,
         {"height=2in, width=3in]\r\n", "{plot;1.png}\r\n"}},
        {"fh", "\\Qct{Top}\\Qcb{Short}{Bottom}", "\\Qlb{fig:x}", props, false, {"\\caption{Top}\r\n"}},
    };
    // The last case is left out because it is run below with other arguments. A new case belongs
    // before it.
    for (std::size_t i = 0; i + 1 < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string out = FramePlainLaTeX(Frame(c.placement, c.captions, c.keys, c.properties), "", false, c.suppress, true);
        for (const char* piece : c.expected) {
            EXPECT_NE(out.find(piece), std::string::npos) << c.placement << ": " << piece << "\n---\n" << out;
        }
    }
    const Case& captioned = cases[std::size(cases) - 1];
    // A given export name takes the place of the file in the properties, and its extension is
    // written in lower case.
    const std::string out = FramePlainLaTeX(Frame(captioned.placement, captioned.captions, captioned.keys, captioned.properties),
                                            "exported.PNG", true, false, true);
    EXPECT_NE(out.find("\\caption{Top}\r\n"), std::string::npos) << out;
    // The short form goes into the optional argument, and the label follows the caption it belongs
    // to.
    EXPECT_NE(out.find("\\caption[Short]{Bottom}\r\n\\label{fig:x}\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("{exported.png}"), std::string::npos) << out;
    EXPECT_EQ(out.find("trim="), std::string::npos) << out;
}

// The comment lines a paragraph begins with before the reader's \noindent:
// only whole comment lines, a count that ends inside the text, and the
// \noindent or the goes-on mark right after; a count too large for any
// number is no block (it once stopped the save with an exception).
TEST(CommentLinesBeforeNoindentTest, Cases)
{
    // The expected value is the position just after the block. In the first row "\QCOM{00004}"
    // takes 12 characters and the braces with their 4 counted characters take 6, which makes 18. A
    // line end of "\r\n" counts as two characters, as the second row shows.
    const struct {
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"\\QCOM{00004}{%ab\n}\\noindent text", 18},
        {"\\QCOM{00008}{%a\n%bc\r\n}\\noindent text", 22},
        {"\\QCOM{00004}{%ab\n}\\QTO{goes on}{}text", 18},
        {"\\QCOM{00004}{%ab\n}text", 0},  // no \noindent after the block
        {"\\QCOM{00004}{ab\n%}\\noindent text", 0},  // not a comment line
        {"\\QCOM{00005}{%ab\n}\\noindent text", 0},  // the count ends elsewhere
        {"\\QCOM{4x}{%ab\n}\\noindent text", 0},
        {"\\QCOM{}{}\\noindent text", 0},
        {"\\QCOM{99999999999999999999999999}{%ab\n}\\noindent text", 0},
        {"\\QCOM{00004}{%ab\n", 0},
        {"text \\QCOM{00004}{%ab\n}\\noindent text", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CommentLinesBeforeNoindent(c.text), c.expected) << c.text;
}

}  // namespace
