#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassCodeEvaluator.h"

namespace {

using filtercore::ClassCodeEvaluator;

// Each case: a class's code, the options the document gives it, then calls
// in the document's order and what each prints ("?" when the evaluator
// must give no answer).
struct Case {
    const char* what;
    const char* code;
    const char* options;
    std::vector<std::pair<const char*, const char*>> calls;
};

void Check(const Case& c)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(c.code, c.options);
    for (const auto& [call, printed] : c.calls) {
        const std::optional<std::string> got = evaluator.Evaluate(call);
        if (std::string(printed) == "?") {
            EXPECT_FALSE(got) << c.what << ": " << call << " printed " << got.value_or("");
        } else {
            ASSERT_TRUE(got) << c.what << ": " << call;
            EXPECT_EQ(*got, printed) << c.what << ": " << call;
        }
    }
}

TEST(ClassCodeEvaluator, CountersPrintWhatTheirStepsMakeThem)
{
    const Case cases[] = {
        {"a part numbered by a counter reset within another",
         R"(\newcounter{question}\newcounter{part}[question]
\newcommand\question{\stepcounter{question}Question \thequestion.}
\renewcommand\thepart{\alph{part}}
\def\part{\refstepcounter{part}(\thepart)})",
         "",
         {{"\\question", "Question 1."}, {"\\part", "(a)"}, {"\\part", "(b)"}, {"\\question", "Question 2."}, {"\\part", "(a)"}}},
        {"the forms of a number",
         R"(\newcounter{n}\setcounter{n}{13}
\newcommand\forms{\arabic{n} \roman{n} \Roman{n} \Alph{n} \@alph\c@n\ \number\value{n}})",
         "",
         {{"\\forms", "13 xiii XIII M m 13"}}},
        {"a total summed through \\addtocounter and a count register",
         R"(\newcounter{marks}\newcount\sum
\newcommand\marks[1]{\addtocounter{marks}{#1}\advance\sum by #1 [#1]}
\newcommand\total{Total: \arabic{marks}\ifnum\sum=\value{marks} OK\else X\fi})",
         "",
         {{"\\marks{4}", "[4]"}, {"\\marks{8}", "[8]"}, {"\\total", "Total: 12 OK"}}},
        {"a counter's value set from another's",
         R"(\newcounter{a}\newcounter{b}\setcounter{a}{3}\setcounter{b}{\value{a}}\addtocounter{b}{-1}
\def\show{\theb})",
         "",
         {{"\\show", "2"}}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ClassCodeEvaluator, ConditionalsChooseTheBranchTeXTakes)
{
    const Case cases[] = {
        {"a label format chosen by \\ifx on an optional argument",
         R"(\newcounter{p}
\newcommand\FormatNumber[1][]{\def\@tempa{#1}(\ifx\@tempa\@empty\alph{p}\else\@tempa\fi)}
\renewcommand\part[1][]{\def\@tempa{#1}\ifx\@tempa\@empty\refstepcounter{p}\FormatNumber\else\FormatNumber[#1]\fi})",
         "",
         {{"\\part", "(a)"}, {"\\part[x]", "(x)"}, {"\\part", "(b)"}}},
        {"\\ifcase, \\ifodd, \\if and nested conditionals",
         R"(\newcount\n
\def\word{\ifcase\n zero\or one\or two\else many\fi}
\def\parity{\ifodd\n odd\else\ifnum\n>0 even\else none\fi\fi}
\def\same#1{\if#1a same\else other\fi})",
         "",
         {{"\\word", "zero"},
          {"\\n=2 \\word", "two"},
          {"\\n=7 \\word", "many"},
          {"\\parity", "odd"},
          {"\\n=0 \\parity", "none"},
          {"\\same a", "same"},
          {"\\same b", "other"}}},
        {"booleans of \\newif set in a conditional",
         R"(\newif\if@short
\def\short{\@shorttrue}
\def\tag{\if@short S\else Long\fi})",
         "",
         {{"\\tag", "Long"}, {"{\\short\\tag}", "S"}, {"\\tag", "Long"}, {"\\short", ""}, {"\\tag", "S"}}},
        {"a boolean set globally stays",
         R"(\newif\ifdone
\def\finish{\global\donetrue}
\def\state{\ifdone done\else open\fi})",
         "",
         {{"{\\finish}\\state", "done"}, {"\\state", "done"}}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ClassCodeEvaluator, LooksAheadAsLaTeXDoes)
{
    const Case cases[] = {
        {"\\@ifnextchar and \\@ifstar",
         R"(\def\opt{\@ifnextchar[\@opt{\@opt[none]}}\def\@opt[#1]{<#1>}
\def\st{\@ifstar{starred}{plain}})",
         "",
         {{"\\opt[x]", "<x>"}, {"\\opt", "<none>"}, {"\\opt {y}", "<none>y"}, {"\\st*", "starred"}, {"\\st", "plain"}}},
        {"\\futurelet with \\noexpand, \\expandafter and a delimited \\def",
         R"(\newcommand{\ans@r}[1][\fill]{\vspace{#1}\par\hfill\hbox to .5\columnwidth{Answer:\hrulefill}}
\newcommand{\ans@rstar}[2][\fill]{\hbox to .5\columnwidth{#2\hrulefill}}
\def\answer{\def\e@t*{}\def\n@xt{\if\noexpand\myn@@xt*\expandafter\expandafter\expandafter\ans@rstar\expandafter\e@t\else\expandafter\ans@r\fi}\futurelet\myn@@xt\n@xt})",
         "",
         {{"\\answer", "Answer:"}, {"\\answer[1in plus 1fill]", "Answer:"}, {"\\answer*{$f(x)=$}", "$f(x)=$"}}},
        {"\\@ifundefined and \\csname",
         R"(\def\known{}\def\test#1{\@ifundefined{#1}{no}{yes}}\def\use#1{\csname #1\endcsname}\def\word{Word})",
         "",
         {{"\\test{known}", "yes"}, {"\\test{unknown}", "no"}, {"\\use{word}", "Word"}}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ClassCodeEvaluator, OptionsAndHooks)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newif\ifHeader\Headertrue
\DeclareOption{noheader}{\Headerfalse}
\DeclareOption{draft}{\def\status{Draft}}
\def\status{Final}
\ProcessOptions
\newcommand\Title[1]{\def\@title{#1}}
\ifHeader\AtBeginDocument{\begin{center}\large\scshape\@title\hfill\status\end{center}}\fi
\def\version{\status})",
                      "draft");
    // The document's head sets what the hook prints.
    evaluator.RunFile(R"(\Title{Sample Class})", "", false);
    EXPECT_EQ(evaluator.BeginDocument().value_or("?"), "Sample Class Draft");
    EXPECT_EQ(evaluator.Evaluate("\\version").value_or("?"), "Draft");

    ClassCodeEvaluator without;
    without.RunFile(R"(\newif\ifHeader\Headertrue\DeclareOption{noheader}{\Headerfalse}\ProcessOptions
\ifHeader\AtBeginDocument{Header}\fi)",
                    "noheader");
    EXPECT_EQ(without.BeginDocument().value_or("?"), "");
}

// A call in the document's text runs only as far as TeX reads for it; an
// environment's begin keeps its definitions for its end, and the calls
// between them are answered in order.
TEST(ClassCodeEvaluator, CallsInTextReadWhatTeXReads)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcounter{part}\newcount\marktotal\newcount\markgoal
\newenvironment{question}[1]{\markgoal=#1 \marktotal=0 \setcounter{part}{0}\def\@currentq{Q}}
  {\hbox to \textwidth{\hfill[Total: \the\markgoal\ifnum\marktotal=\markgoal\space OK\else\space X\fi]}}
\def\part{\refstepcounter{part}\noindent\hbox to \parindent{(\alph{part})\hss}}
\def\partmarks#1{\global\advance\marktotal by #1 \unskip\hfill[#1]}
\def\whichq{\@currentq})",
                      "");
    const struct {
        const char* text;
        const char* printed;  // "?" for no answer
        std::size_t length;
    } calls[] = {
        {"\\begin{question}{6} Suppose", "", 19},
        {"\\part For $w=0$", "(a) ", 6},
        {"\\whichq, then", "Q", 7},
        {"\\partmarks{4} Next", "[4]", 13},
        {"\\part Explain", "(b) ", 6},
        {"\\partmarks{2}", "[2]", 13},
        {"\\end{question} after", "[Total: 6 OK]", 14},
        {"\\whichq", "?", 0},
    };
    for (const auto& c : calls) {
        std::size_t length = 0;
        const std::optional<std::string> got = evaluator.EvaluateCall(c.text, length);
        if (std::string(c.printed) == "?") {
            EXPECT_FALSE(got) << c.text;
            continue;
        }
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.printed) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

// Kept TeX with calls of the class's commands among the document's text:
// each call's text is replaced by what it prints (the blank after a
// control word is the call's, as TeX reads it), formulas and verbatim
// text left alone, a call without an answer left as written.
TEST(ClassCodeEvaluator, PrintClassCallsReplacesEachCallInOrder)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcounter{ex}\def\ex{\stepcounter{ex}(\arabic{ex})}\def\odd{\ifdim\textwidth>1pt x\fi})", "");
    std::string tex = "\\ex First $\\ex$ \\verb|\\ex| % \\ex\n\\ex Second \\odd.";
    filtercore::PrintClassCalls(tex, evaluator, [](std::string_view name, bool) { return name == "ex" || name == "odd"; });
    EXPECT_EQ(tex, "(1)First $\\ex$ \\verb|\\ex| % \\ex\n(2)Second \\odd.");
}

// A class that redefines one of the kernel's commands the evaluator knows
// itself (article's font sizes through \@setfontsize) keeps its words; the
// hooks at the document's end print after the last call, plain.
TEST(ClassCodeEvaluator, KernelCommandsAndTheDocumentsEnd)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\renewcommand\large{\@setfontsize\large\@xiipt{14}}
\newtoks\@notes \@notes={}
\def\note#1{\textbf{#1}\global\@notes=\expandafter{\the\@notes\t{#1}}}
\AtEndDocument{{\def\t##1{NOTE: ##1. }\the\@notes}}
\newcommand\head{{\large\scshape Title}})",
                      "");
    EXPECT_EQ(evaluator.Evaluate("\\head").value_or("?"), "Title");
    EXPECT_EQ(evaluator.Evaluate("\\note{one}").value_or("?"), "\\textbf{one}");
    EXPECT_EQ(evaluator.Evaluate("\\note{two}").value_or("?"), "\\textbf{two}");
    EXPECT_EQ(evaluator.EndDocument().value_or("?"), "NOTE: one. NOTE: two.");
}

// A call that loops, needs what only typesetting knows, meets a command
// the code does not define or would print code gives no answer, and
// never hangs; the calls after it are still answered.
TEST(ClassCodeEvaluator, GivesUpWhereItCannotKnow)
{
    const Case cases[] = {
        {"limits and unknowns",
         R"(\def\loop{\loop}\def\grow{x\grow\grow}\def\wide{\ifdim\parindent>0pt wide\fi}
\def\unknown{\someothercommand}\def\table{a&b}\def\code{\string\foo}\newcounter{n}
\def\next{\stepcounter{n}\arabic{n}}\def\rec#1{\rec{#1#1}})",
         "",
         {{"\\loop", "?"},
          {"\\grow", "?"},
          {"\\rec{a}", "?"},
          {"\\wide", "?"},
          {"\\unknown", "?"},
          {"\\table", "?"},
          {"\\code", "?"},
          {"\\next", "1"},
          {"\\next", "2"}}},
    };
    for (const Case& c : cases) Check(c);
}


// A box's width is known to be zero when it holds nothing and more than
// zero when it prints something, which is how a package tests whether an
// argument is a number; a number read on into the \ifnum of the next line
// opens that conditional first, as TeX does.
TEST(ClassCodeEvaluator, BoxWidthsAndNumeralsAsTeXReadsThem)
{
    const Case cases[] = {
        {"roman numerals of a number a box's width tells from text",
         R"(\def\dropminus#1{\ifx-#1\else#1\fi}
\newcommand\ifdigits[3]{\sbox\z@{\@tempcnta=0\dropminus#1\relax}\ifdim\wd\z@>\z@ #3\else #2\fi}
\newcommand\Numeral[1]{\ifdigits{#1}{\@tempcnta=#1\relax
\ifnum\@tempcnta<1%
  \ifnum #1<0%
    -\expandafter\@slowromancap\romannumeral\number-#1@%
  \else zero\fi
\else\@Roman\@tempcnta\fi}{[#1]}}
\newcommand\barred[1]{\@bsphack\sbox0{#1}\dimen1=\ht0\advance\dimen1 by 1pt\@esphack
\makebox[\dimen1]{\rlap{\vrule width\dimen1 height 1pt}#1}})",
         "",
         {{"\\Numeral{2012}", "MMXII"},
          {"\\Numeral{-14}", "-XIV"},
          {"\\Numeral{0}", "zero"},
          {"\\Numeral{abc}", "[abc]"},
          {"\\barred{X}", "X"}}},
        {"what a box's width cannot tell",
         R"(\def\gap{\sbox0{\kern2pt}\ifdim\wd0>\z@ wide\else none\fi}
\def\blank{\sbox0{}\ifdim\wd0=\z@ empty\fi}
\def\longer{\sbox0{ab}\ifdim\wd0>2pt long\fi}
\def\high{\sbox0{ab}\ifdim\ht0>\z@ high\fi})",
         "",
         {{"\\gap", "?"}, {"\\blank", "empty"}, {"\\longer", "?"}, {"\\high", "?"}}},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
