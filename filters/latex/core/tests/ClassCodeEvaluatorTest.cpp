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

// With only words wanted, a call that prints none keeps the writer's own
// reading (a space), unless it is code (a loop's body with its parameters)
// or prints nothing at all after taking an argument (a loop's set-up); a
// table's column format takes the columns a call before it set in a macro.
TEST(ClassCodeEvaluator, PrintClassCallsOfLoopsAndColumnFormats)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\def\cols{}\def\items{}
\def\walk#1#2{\if @#2@\def\next{}\else\def\next{#1{#2}\walk#1}\fi\next}
\newcommand\loopover[2]{\def\each##1{#2}\walk\each#1{}}
\newcommand\columnsfor[1]{\def\cols{}\def\each##1{\edef\cols{\cols|c}}\walk\each#1{}}
\newcommand\gap{\hspace{1em}}\def\wide{p{2cm}})",
                      "");
    std::string tex = "\\columnsfor{{a}{b}}\\gap\\begin{tabular}{l\\cols|}x\\loopover{}{&#1}\\end{tabular}"
                      "\\begin{tabular}{\\wide}y\\end{tabular}";
    filtercore::PrintClassCalls(
        tex, evaluator, [](std::string_view name, bool) { return name == "loopover" || name == "columnsfor" || name == "gap"; }, true);
    EXPECT_EQ(tex, "\\gap\\begin{tabular}{l|c|c|}x\\end{tabular}\\begin{tabular}{\\wide}y\\end{tabular}");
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

// A package's keys and the key=value lists that set them (keyval's and
// xkeyval's forms), an environment whose name a macro holds, lengths a
// call computes with, the kernel's headings and margin notes, characters
// stored in a package's data.
TEST(ClassCodeEvaluator, KeysLengthsAndHeadingsOfAPackage)
{
    const Case cases[] = {
        {"keys with and without a default, a list that names an unknown key",
         R"(\define@key{t}{title}{\def\t@title{#1}}\define@key{t}{points}[1]{\def\t@points{#1}}
\def\t@title{}\def\t@points{0}
\newcommand\task[1]{\setkeys{t}{#1}\t@title: \t@points})",
         "",
         {{"\\task{title={A, B}, points = 3}", "A, B: 3"},
          {"\\task{points}", "A, B: 1"},
          {"\\task{title}", "?"},
          {"\\task{colour=red}", "?"}}},
        {"xkeyval's prefixes, booleans, choices and a package's options",
         R"(\define@key[my]{fam}{name}{\def\my@name{#1}}
\define@boolkey{fam}[my@]{loud}[true]{}
\define@choicekey{fam}{size}{small,large}[small]{\def\my@size{#1}}
\def\my@name{none}\def\my@size{none}
\ProcessOptionsX<fam>
\newcommand\show[1]{\setkeys{fam}{#1}\setkeys[my]{fam}{name=Ann}\my@name, \my@size\ifmy@loud!\fi})",
         "loud,draft",
         {{"\\show{}", "Ann, none!"}, {"\\show{size, loud=false}", "Ann, small"}}},
        {"an environment named by a macro; lengths summed and printed",
         R"(\def\p@env{problem}\newcounter{problem}\newlength\p@sum\newlength\p@tmp
\newenvironment{\p@env}[1]{\setlength\p@tmp{#1pt}\global\advance\p@sum\p@tmp
\addtolength\p@tmp{0.5pt}\refstepcounter{problem}Problem \theproblem\ (\strip@pt\p@tmp)}{}
\def\total{\strip@pt\p@sum, \the\p@sum}\def\unknownwidth{\setlength\p@tmp{\widthof{x}}\strip@pt\p@tmp})",
         "",
         {{"\\begin{problem}{2.5}", "Problem 1 (3)"},
          {"\\begin{problem}{4}", "Problem 2 (4.5)"},
          {"\\total", "6.5, 6.5pt"},
          {"\\unknownwidth", "?"}}},
        {"the kernel's headings, margin notes and what is written to a file",
         R"(\newcounter{part}\setcounter{secnumdepth}{1}
\def\head#1{\@startsection{part}{1}{0pt}{1ex}{-1em}{\bfseries}{#1}}
\def\deep#1{\@startsection{part}{2}{0pt}{1ex}{1ex}{}{#1}}
\def\plain#1{\@startsection{}{}{0pt}{0pt}{0pt}{}*{#1}}
\def\noted{\immediate\write\@auxout{\string\gone{1}}\marginpar{\footnotesize 3p.}Text})",
         "",
         {{"\\head{Sums}", "1 Sums"},
          {"\\deep{Deeper}", "Deeper"},
          {"\\head{Series}", "2 Series"},
          {"\\plain{Plain}", "Plain"},
          {"\\noted", "3p. Text"}}},
        {"characters: accents, named letters, the reader's own form",
         R"(\def\sheet{\"Ubungsblatt}\def\who{Gau\ss, G\"{o}del, na\"\i ve}\def\kept{\U{e9}t\U{e9}}\def\odd{\"{ab}})",
         "",
         {{"\\sheet", "Übungsblatt"}, {"\\who", "Gauß, Gödel, naïve"}, {"\\kept", "été"}, {"\\odd", "?"}}},
    };
    for (const Case& c : cases) Check(c);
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
