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
\def\label{\if@short S\else Long\fi})",
         "",
         {{"\\label", "Long"}, {"{\\short\\label}", "S"}, {"\\label", "Long"}, {"\\short", ""}, {"\\label", "S"}}},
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

}  // namespace
