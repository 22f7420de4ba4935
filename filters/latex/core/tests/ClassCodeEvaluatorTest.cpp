#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsciiText.h"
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

// Calls of the document's text in its order, each with what it prints
// ("?" when the evaluator must give no answer) and, where given, how much
// of the text it reads; trimmed: the answer compared without blanks around.
struct Call {
    const char* text;
    const char* printed;
    std::size_t length = std::string::npos;
};

void CheckCalls(ClassCodeEvaluator& evaluator, const std::vector<Call>& calls, bool trimmed = false)
{
    for (const Call& c : calls) {
        std::size_t length = 0;
        const std::optional<std::string> got = evaluator.EvaluateCall(c.text, length);
        if (std::string(c.printed) == "?") {
            EXPECT_FALSE(got) << c.text << " printed " << got.value_or("");
            continue;
        }
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(trimmed ? std::string(asciitext::TrimView(*got)) : *got, c.printed) << c.text;
        if (c.length != std::string::npos) { EXPECT_EQ(length, c.length) << c.text; }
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

// The tests of LaTeX's \ifthenelse, \uppercase of a stored title, and a
// declaration or font command used as an environment.
TEST(ClassCodeEvaluator, IfThenElseUppercaseAndCommandsAsEnvironments)
{
    const Case cases[] = {
        {"equal expands both sides",
         R"(\def\@topic{}\def\a{x}\def\b{\a}
\def\show{\ifthenelse{\equal{\@topic}{}}{none}{some}/\ifthenelse{\equal{\a}{\b}}{same}{other}})",
         "",
         {{"\\show", "none/same"}}},
        {"numbers, oddness and booleans joined by and, or and not",
         R"(\newcounter{n}\setcounter{n}{3}\newif\ifdraft\drafttrue
\def\show{\ifthenelse{\value{n}>2 \and \not\isodd{\value{n}}}{A}{B}\ifthenelse{\boolean{draft} \or 1=0}{C}{D}%
\ifthenelse{\not\(\value{n}=3 \or 1=0\) \and 1=1}{E}{F}\ifthenelse{\isundefined{\nothing}}{G}{H}})",
         "",
         {{"\\show", "BCFG"}}},
        {"a test it cannot read gives no answer", R"(\def\show{\ifthenelse{\undefinedtest{x}}{A}{B}})", "", {{"\\show", "?"}}},
        {"uppercase changes the letters as written, not what a macro prints",
         R"(\def\name{Orbits}\def\show{\uppercase{Sheet \name}, \uppercase{a}\lowercase{B}})",
         "",
         {{"\\show", "SHEET Orbits, Ab"}}},
        {"a declaration and a font command as environments",
         R"(\newenvironment{answer}{\begin{boldmath}\begin{emph}{}}{\end{emph}\end{boldmath}$\to$ Answer})",
         "",
         {{"\\begin{answer}x\\end{answer}", "\\emph{}x$\\to $ Answer"}, {"\\begin{unknowncommand}x\\end{unknowncommand}", "?"}}},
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

// A margin note prints its words apart from the text around it (its
// optional left-margin form gives the same words); a class's own \author,
// \title or \date is the one that runs, whether it prints at the call (a
// draft's setter in the margin) or keeps the argument for \maketitle; a
// class's redefinition of another kernel command the evaluator knows
// leaves the evaluator's meaning.
TEST(ClassCodeEvaluator, MarginNotesAndTheClasssOwnTitleCommands)
{
    const Case cases[] = {
        {"margin notes",
         R"(\newcommand\aside[1]{\marginpar{\textit{#1}}\ignorespaces}\def\both{\marginpar[Left]{Right}})",
         "",
         {{"\\aside{See below}", "\\textit{See below}"}, {"\\both", "Right"}}},
        {"an author named in the margin of a draft",
         R"(\newif\ifdraft\DeclareOption{draft}{\drafttrue}\ProcessOptions
\newcommand\comment[1]{\ifdraft\marginpar{#1}\fi\ignorespaces}
\renewcommand\author[1]{\comment{Author: #1}}\renewcommand\date[1]{Set on #1})",
         "draft",
         {{"\\author{Ada Quill}", "Author: Ada Quill"}, {"\\date{Monday}", "Set on Monday"}}},
        {"the final sheet names no author",
         R"(\newif\ifdraft\DeclareOption{draft}{\drafttrue}\ProcessOptions
\newcommand\comment[1]{\ifdraft\marginpar{#1}\fi\ignorespaces}\renewcommand\author[1]{\comment{Author: #1}})",
         "",
         {{"\\author{Ada Quill}", ""}}},
        {"an author kept for the title, a size left to the evaluator",
         R"(\renewcommand\author[1]{\gdef\@author{#1}}\renewcommand\large{\@setfontsize\large\@xiipt{14}\typeout{large}}
\def\head{\large Head})",
         "",
         {{"\\author{Ada Quill}", ""}, {"\\head", "Head"}}},
    };
    for (const Case& c : cases) Check(c);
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
    CheckCalls(evaluator, {
                              {"\\begin{question}{6} Suppose", "", 19},
                              {"\\part For $w=0$", "(a) ", 6},
                              {"\\whichq, then", "Q", 7},
                              {"\\partmarks{4} Next", "[4]", 13},
                              {"\\part Explain", "(b) ", 6},
                              {"\\partmarks{2}", "[2]", 13},
                              {"\\end{question} after", "[Total: 6 OK]", 14},
                              {"\\whichq", "?", 0},
                          });
}

// The kernel's loop over a comma list, plain TeX's \loop, and LaTeX's case
// changes, which change what their argument prints; a line's end after a
// backslash is LaTeX's control space.
TEST(ClassCodeEvaluator, LoopsAndCaseChangesOfTheKernel)
{
    const Case cases[] = {
        {"a loop over a list a macro holds",
         R"(\def\names{Ann,Bob,Cy}\def\show{\@for\n:=\names\do{[\n]}}\def\none{\def\e{}\@for\n:=\e\do{[\n]}})",
         "",
         {{"\\show", "[Ann][Bob][Cy]"}, {"\\none", ""}}},
        {"a loop until a count is reached",
         R"(\newcount\k\def\show{\k=0 \loop\ifnum\k<3 \advance\k by 1 <\the\k>\repeat})",
         "",
         {{"\\show", "<1><2><3>"}}},
        {"a loop over count registers by number",
         R"(\def\codes#1#2{{\count0=#1 \count1=0 \loop\advance\count1 by 1 \ifnum\count0<#2 \advance\count0 by 1 \repeat[\the\count1]}})",
         "",
         {{"\\codes{`A}{`E}", "[5]"}}},
        {"case changes of a macro's text and of one letter",
         R"(\def\kind{phone}\def\tag#1{\MakeUppercase#1: }\def\show{\MakeUppercase\kind/\MakeLowercase{A\kind B}})",
         "",
         {{"\\tag{fax}", "Fax:"}, {"\\show", "PHONE/aphoneb"}}},
        {"a backslash that ends a line is a blank", "\\def\\name{A \\TeX\\\n   class}", "", {{"\\name", "A TeX class"}}},
    };
    for (const Case& c : cases) Check(c);
}

// A class's lists built on LaTeX's \list: an item prints the label the
// item gives, or the list's own (stepping the counter \usecounter names),
// and a class's own item command the label it makes from the enumerate
// counters at the depth its environment set. \item outside any list the
// evaluator opened is the writer's; so is the \end of an environment whose
// \begin gave no answer (it does not end the list around it).
TEST(ClassCodeEvaluator, ItemsOfAClasssListPrintTheirLabels)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcommand{\TK}{{\bfseries Task}}\newcounter{step}
\newcommand{\tkitem}{\ifthenelse{\equal{\the\@enumdepth}{1}}{\item[\TK\ \addtocounter{enumi}{1}\labelenumi]}{}%
\ifthenelse{\equal{\the\@enumdepth}{2}}{\item[\TK\ \addtocounter{enumii}{1}\labelenumii]}{}}
\newenvironment{tasklist}{\advance\@enumdepth by 1\setcounter{enumi}{0}\begin{list}{\undefinedlabel}{}}%
{\end{list}\advance\@enumdepth by -1}
\newenvironment{steps}{\begin{list}{Step \arabic{step}:}{\usecounter{step}}}{\end{list}}
\newenvironment{aside}{\unknowncommand}{})",
                      "");
    CheckCalls(evaluator, {
                              {"\\begin{tasklist}", ""},
                              {"\\tkitem What", "Task 1. "},
                              {"\\begin{steps}", ""},
                              {"\\item First", "Step 1: "},
                              {"\\item[(*)] Aside", "(*) "},
                              {"\\item Second", "Step 2: "},
                              {"\\begin{aside}", "?"},
                              {"\\end{aside}", "?"},
                              {"\\item Third", "Step 3: "},
                              {"\\end{steps}", ""},
                              {"\\tkitem Why", "Task 2. "},
                              {"\\end{tasklist}", ""},
                              {"\\item Outside", "?"},
                          });
    // In kept text the document's own \item of the class's list is its
    // call, and so is a list of the kernel's inside it, as deep as the
    // class's list made it (an enumerate inside a task list is lettered).
    std::string tex = "\\begin{steps}\\item Look \\item Count\\end{steps} \\item Again \\begin{tasklist}\\tkitem Sort "
                      "\\begin{enumerate}\\item Small \\item[*] Big \\item Last\\end{enumerate}\\end{tasklist}";
    filtercore::PrintClassCalls(tex, evaluator,
                                [](std::string_view name, bool) { return name == "steps" || name == "tasklist" || name == "tkitem"; });
    EXPECT_EQ(tex, "Step 1: Look Step 2: Count \\item Again Task 1. Sort (a) Small *  Big (b) Last");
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
    // The name a definition gives is no call; in the editor's equation a
    // call that prints words prints them, one that prints nothing is the
    // formula's code and stays.
    evaluator.RunFile(R"(\def\unit{kg}\def\setup#1{})", "");
    tex =
        "\\EQN{6}{1}{}{}{\\RD{\\CELL{\\def\\unit{kg}5\\unit\\setup{a}}}{1}{}{}{}} \\let\\unit\\relax \\newcommand{\\unit}{g}\\unit\\setup{b}.";
    filtercore::PrintClassCalls(
        tex, evaluator, [](std::string_view name, bool) { return name == "unit" || name == "setup"; }, true);
    EXPECT_EQ(tex, "\\EQN{6}{1}{}{}{\\RD{\\CELL{\\def\\unit{kg}5kg\\setup{a}}}{1}{}{}{}} \\let\\unit\\relax \\newcommand{\\unit}{g}kg.");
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
\newcommand\head{{\large\scshape Title}}
\def\greeting{Hello}\g@addto@macro\greeting{ world}\newcommand\marks{}\g@addto@macro{\marks}{A}\g@addto@macro{\marks}{B}
\newcommand*{\prm}[1]{\mbox{\ensuremath\langle\normalfont\textit{#1}\ensuremath\rangle}})",
                      "");
    EXPECT_EQ(evaluator.Evaluate("\\head").value_or("?"), "Title");
    EXPECT_EQ(evaluator.Evaluate("\\prm{len}gth").value_or("?"), "$\\langle $\\textit{len}$\\rangle $gth");
    EXPECT_EQ(evaluator.Evaluate("\\greeting\\ \\marks").value_or("?"), "Hello world AB");
    EXPECT_EQ(evaluator.Evaluate("\\note{one}").value_or("?"), "\\textbf{one}");
    EXPECT_EQ(evaluator.Evaluate("\\note{two}").value_or("?"), "\\textbf{two}");
    EXPECT_EQ(evaluator.EndDocument().value_or("?"), "NOTE: one. NOTE: two.");
}

// Commands a package declares to read addresses (url's
// \DeclareUrlCommand) print the address inside the words their settings
// put around it; kvoptions' string options give those words.
TEST(ClassCodeEvaluator, AddressCommandsAndStringOptions)
{
    const Case cases[] = {
        {"an address command with a prefix from a string option",
         R"(\SetupKeyvalOptions{family=ref,prefix=ref@}
\DeclareStringOption[DOI:]{doipre}[DOI:]\DeclareStringOption[]{doipost}
\DeclareUrlCommand\doi{\def\UrlLeft##1\UrlRight{\href{https://doi.org/##1}{\ref@doipre##1\ref@doipost}}}
\DeclareUrlCommand\plain{\urlstyle{tt}})",
         "",
         {{"\\doi{10.1000/182}", "DOI:10.1000/182"}, {"\\plain{a/b}", "a/b"}, {"\\doi{a\\%20b\\&c}", "DOI:a\\%20b\\&c"}}},
    };
    for (const Case& c : cases) Check(c);
}

// Key=value lists as keyval and xkeyval read them: a key's default, a
// family's preset keys under those the list gives, a command key's macro,
// a boolean key's conditional, a choice key's value and number.
TEST(ClassCodeEvaluator, KeyValueListsSetWhatTheirKeysDefine)
{
    const Case cases[] = {
        {"xkeyval's command, boolean and choice keys with presets",
         R"(\define@cmdkey[QZ]{sheet}{title}{}
\define@boolkey[QZ]{sheet}{intro}[true]{}
\define@choicekey*[QZ]{sheet}{lang}[\val\nr]{french,english}{\ifcase\nr\def\hint{Cochez}\or\def\hint{Tick one}\fi}
\presetkeys[QZ]{sheet}{title=Quiz, intro=false, lang=french}{}
\newcommand\sheet[1][]{\setkeys[QZ]{sheet}{#1}\cmdQZ@sheet@title:\ifQZ@sheet@intro\ \hint\fi})",
         "",
         {{"\\sheet", "Quiz:"},
          {"\\sheet[intro, lang=English]", "Quiz: Tick one"},
          {"\\sheet[ title = {Test, part 2} ,intro=true]", "Test, part 2: Cochez"},
          {"\\sheet[intro=maybe]", "Quiz: Cochez"}}},
        {"keyval's keys, a default and a value given",
         R"(\define@key{box}{name}[Box]{\def\boxname{#1}}\define@key{box}{count}{\def\boxcount{#1}}
\def\boxname{none}\def\boxcount{0}
\def\show#1{\setkeys{box}{#1}\boxname/\boxcount})",
         "",
         {{"\\show{name}", "Box/0"}, {"\\show{count=3,name=Crate}", "Crate/3"}, {"\\show{size=9}", "Crate/3"}}},
    };
    for (const Case& c : cases) Check(c);
}

// A package's keys and the key=value lists that set them (keyval's and
// xkeyval's forms), an environment whose name a macro holds, lengths a
// call computes with, the kernel's headings and margin notes, characters
// stored in a package's data.
TEST(ClassCodeEvaluator, KeysLengthsAndHeadingsOfAPackage)
{
    const Case cases[] = {
        // TeX stops on a key given alone without a default, or one the
        // family lacks, and goes on without it: so does the evaluator.
        {"keys with and without a default, a list that names an unknown key",
         R"(\define@key{t}{title}{\def\t@title{#1}}\define@key{t}{points}[1]{\def\t@points{#1}}
\def\t@title{}\def\t@points{0}
\newcommand\task[1]{\setkeys{t}{#1}\t@title: \t@points})",
         "",
         {{"\\task{title={A, B}, points = 3}", "A, B: 3"},
          {"\\task{points}", "A, B: 1"},
          {"\\task{title}", "A, B: 1"},
          {"\\task{colour=red}", "A, B: 1"}}},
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

// A title page set from keys: keyval's \define@key and \setkeys (values in
// braces, a key given alone takes its default, an unknown key is passed
// over), etoolbox's tests, a version string taken apart by delimited
// parameters, what is written to the .aux printing nothing, a mail address
// kept while an internal name's "@" is not.
TEST(ClassCodeEvaluator, KeysAndDelimitedArgumentsOfATitlePage)
{
    const Case cases[] = {
        {"keys stored and printed later",
         R"(\RequirePackage{keyval}
\define@key{tp}{title}{\def\tp@title{#1}}
\define@key{tp}{author}{\def\tp@author{#1}}
\define@key{tp}{draft}[yes]{\def\tp@draft{#1}}
\def\tp@draft{no}
\newcommand\titleinfo[1]{\setkeys{tp}{#1}}
\newcommand\printtitle{\ifundef\tp@url{}{URL }\tp@title{} by \tp@author{} (draft: \tp@draft)})",
         "",
         {{"\\titleinfo{title={A, B and C}, author = Ann Other ,colour=red}", ""},
          {"\\printtitle", "A, B and C by Ann Other (draft: no)"},
          {"\\titleinfo{draft}", ""},
          {"\\printtitle", "A, B and C by Ann Other (draft: yes)"}}},
        {"a version string taken apart",
         R"(\newcommand\version{[none]}
\newcommand*{\versionid}[1]{\ifblank{#1}{}{\vid@i#1}}
\def\vid@i$Id#1${\ifblank{#1}{}{\vid@ii#1&}}
\def\vid@ii#1 #2 #3 #4&{\write\@auxout{\gdef\version{#3}}\def\file{#2}}
\newcommand\shown{\file{} \version})",
         "",
         {{"\\versionid{$Id: notes.tex,v 1.4 2020/01/02 ann $}", ""}, {"\\versionid{}", ""}, {"\\shown", "notes.tex,v [none]"}}},
        {"addresses and internal names",
         R"(\newcommand\mail[1]{\href{mailto:#1}{#1}}\def\internal{\string\a@b})",
         "",
         {{"\\mail{ann.other@example.org}", "ann.other@example.org"}, {"\\mail{a@b}", "?"}, {"\\internal", "?"}}},
    };
    for (const Case& c : cases) Check(c);
}

// An alignment an environment's code opens prints its cells one after
// another; a longtable prints its first head where it begins, not the head
// of the pages after it, and its last foot (its foot when it has none) at
// its end.
TEST(ClassCodeEvaluator, AlignmentsPrintTheirCellsAndALongtablesHeadOnce)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcounter{q}
\newenvironment{qa}[1][]{\begin{longtable}[l]{|p{5cm}|p{5cm}|}\hline \textbf{Questions} & \textbf{Answers}\\ \hline \endfirsthead
\hline Questions & Answers\\ \endhead \multicolumn{2}{r}{\emph{Continued}}\\ \endfoot #1\endlastfoot}{\end{longtable}}
\newcommand\qq[2]{\stepcounter{q}\arabic{q}. #1 & #2\\ \cline{2-2}}
\newenvironment{pairs}{\begin{longtable}{ll}\multicolumn{2}{c}{Pairs}\\ \endhead Done\endfoot}{\end{longtable}}
\newenvironment{flat}{\begin{tabular*}{\textwidth}{ll} Left & Right}{\end{tabular*}})",
                      "");
    CheckCalls(evaluator, {
                              {"\\begin{qa}", "\\textbf{Questions} \\textbf{Answers} "},
                              {"\\qq{Why}{Because}", "1. Why Because "},
                              {"\\end{qa}", ""},
                              {"\\begin{qa}[The end]", "\\textbf{Questions} \\textbf{Answers} "},
                              {"\\end{qa}", "The end "},
                              {"\\begin{pairs}", "Pairs "},
                              {"\\end{pairs}", "Done "},
                              {"\\begin{flat}", "Left Right"},
                              {"\\end{flat}", ""},
                              {"\\qq{Outside}{a table}", "?"},
                          });
}

// A brace (or \egroup) that would close an environment's group is an
// error that gives no answer; the environment's group stays for its end.
TEST(ClassCodeEvaluator, AGroupEndsOnlyWhereItsKindOfStartIs)
{
    const struct {
        const char* code;
        std::vector<std::pair<const char*, const char*>> calls;  // "?": no answer
    } cases[] = {
        // a macro's \egroup inside an environment
        {R"(\newenvironment{note}{\def\where{inside}}{[\where]}\def\close{\egroup}\def\where{outside})",
         {{"\\begin{note}", ""}, {"\\close", "?"}, {"\\end{note}", "[inside]"}, {"\\where", "outside"}}},
        // another environment's end code closing a box it opened elsewhere
        {R"(\newcounter{q}\newenvironment{question}{\stepcounter{q}Q\arabic{q}.}{ (end of \arabic{q})}
\newenvironment{data}{}{\egroup})",
         {{"\\begin{question} Text", "Q1."}, {"\\end{data}", "?"}, {"\\end{question}", "(end of 1)"}}},
        // the end of an environment whose begin gave no answer (it reads its
        // text as verbatim lines), inside another: the outer stays open
        {R"(\newenvironment{task}{\def\tag{T1}}{[\tag]}\newenvironment{hidden}{\dospecials}{\endgroup})",
         {{"\\begin{task}", ""}, {"\\begin{hidden}", "?"}, {"\\end{hidden}", "?"}, {"\\end{task}", "[T1]"}}},
    };
    for (const auto& c : cases) {
        ClassCodeEvaluator evaluator;
        evaluator.RunFile(c.code, "");
        std::size_t length = 0;
        for (const auto& [call, printed] : c.calls) {
            const std::optional<std::string> got = evaluator.EvaluateCall(call, length);
            if (std::string(printed) == "?") EXPECT_FALSE(got) << call;
            else EXPECT_EQ(got.value_or("?"), printed) << call;
        }
    }
}

// What a package writes to the .aux (\write, \protected@write, \label) in
// one run is read back at the start of the next, as TeX's second run reads
// it: a list gathered through the document, a date a version line sets, a
// label's number. A loop in a table's cell writes the cells after it; a
// table one call sets whole is kept as a table for the writer.
TEST(ClassCodeEvaluator, WhatTheAuxHoldsIsThereOnTheSecondRun)
{
    const char* code = R"(\newcounter{task}\def\thetask{\Roman{task}}\def\tasklist{}
\def\taskdata#1#2{\xdef\tasklist{\tasklist{#1}}\expandafter\gdef\csname pts@#1\endcsname{#2}}
\newenvironment{task}[1]{\refstepcounter{task}\label{t:\thetask}Task \thetask.%
  \immediate\write\@auxout{\string\taskdata{\thetask}{#1}}}{}
\def\walk#1#2{\if @#2@\else#1{#2}\expandafter\walk\expandafter#1\fi}
\def\cellof#1{&\ref{t:#1}}\def\ptsof#1{&\csname pts@#1\endcsname}
\newcommand\cells{\expandafter\walk\expandafter\cellof\tasklist{}}
\newcommand\grades{\begin{tabular}{l\expandafter\walk\expandafter\colof\tasklist{}}Task\cells\\Points%
  \expandafter\walk\expandafter\ptsof\tasklist{}\end{tabular}}\def\colof#1{c}
\def\version$#1 #2 #3${\protected@write\@auxout{}{\detokenize{\gdef\rev{#3}\year=2022\month=11\day=6}}}
\def\rev{[rev]}\newcommand\stamp{Version \rev, \today})";
    ClassCodeEvaluator first;
    first.RunFile(code, "");
    ASSERT_TRUE(first.Evaluate("\\version$Id abc.tex 2.1$"));
    std::size_t length = 0;
    for (const char* call : {"\\begin{task}{4}", "\\end{task}", "\\begin{task}{6}", "\\end{task}"})
        ASSERT_TRUE(first.EvaluateCall(call, length)) << call;
    // The first run knows no task yet: the table has one column.
    EXPECT_EQ(first.Evaluate("\\grades").value_or("?"), "\\begin{tabular}{l}Task\\\\\nPoints\\end{tabular}");
    EXPECT_EQ(first.AuxWritten(), "\\gdef \\rev {2.1}\\year =2022\\month =11\\day =6\n\\newlabel{t:I}{{I}{}}\n\\taskdata{I}{4}\n"
                                  "\\newlabel{t:II}{{II}{}}\n\\taskdata{II}{6}\n");

    ClassCodeEvaluator second;
    second.RunFile(code, "");
    second.ReadAux(first.AuxWritten());
    EXPECT_EQ(second.Evaluate("\\stamp").value_or("?"), "Version 2.1, November 6, 2022");
    EXPECT_EQ(second.Evaluate("\\grades").value_or("?"), "\\begin{tabular}{lcc}Task & I & II\\\\\nPoints & 4 & 6\\end{tabular}");
    // In a cell of the document's own table the loop writes its cells.
    second.BeginGroup();
    EXPECT_EQ(second.Evaluate("\\cells").value_or("?"), "&I&II");
    second.EndGroup();
    EXPECT_FALSE(second.Evaluate("\\cells")) << "a tab outside any table";
    EXPECT_FALSE(second.Evaluate("\\ref{t:III}")) << "a label no run wrote";
}

// LaTeX's list environment as a package's example commands use it: each
// \item prints the list's label (its counter stepped by \usecounter) or its
// own; an argument delimited by \par ends where the call's text does (its
// paragraph); a call that gives no answer leaves nothing behind (no list
// counted as open), but the number it gave stays, as TeX gave it.
TEST(ClassCodeEvaluator, ListsOfAPackagesNumberedExamples)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcounter{example}\newcounter{expart}[example]\newcounter{exdepth}
\def\ex.#1\par{\refstepcounter{example}\stepcounter{exdepth}\begin{list}{(\arabic{example})}{\leftmargin3em}\item #1\closeall}
\def\closeall{\ifnum\value{exdepth}>0 \end{list}\addtocounter{exdepth}{-1}\closeall\fi}
\def\pt.{\stepcounter{exdepth}\begin{list}{\alph{expart}.}{\usecounter{expart}}\item}
\def\nx.{\item}
\def\bul.{\item[$\ast$]}
\def\broken{\unknowncommand})",
                      "");
    CheckCalls(evaluator,
               {
                   {"\\ex. One \\pt. part \\nx. other \\bul. starred", "(1) One a. part b. other $\\ast $ starred"},
                   {"\\ex. Two \\broken", "?"},
                   {"\\ex. Three \\pt. alone\n\nNext paragraph", "(3) Three a. alone"},
                   {"\\item outside a list", "?"},
               },
               true);
}

// Abbreviations in formulas: a character a package makes active (in a
// group) and gives the mathematical code "8000 stands for its active
// meaning in a formula, looked up here by its text (\meaning) or by the
// argument it takes; a formula without one, or whose abbreviation the
// package does not know, stays as written.
TEST(ClassCodeEvaluator, CharactersActiveInFormulasStandForWhatTheyAbbreviate)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"({\catcode`\:=12 \catcode`\>=12 \gdef\codeof#1{\expandafter\codeof@\meaning#1<-:}\gdef\codeof@#1:->#2<-:{#2}}
\def\ab@look{\futurelet\ab@next\ab@pick}
\def\ab@pick#1{\ifx\bgroup\ab@next\def\ab@tmp{`{#1}}\else\def\ab@tmp{`#1}\fi
  \expandafter\let\expandafter\ab@sym\csname\space\codeof\ab@tmp\endcsname
  \ifx\ab@sym\relax\@warning{Unknown \codeof\ab@tmp}\else\ab@sym\fi}
{\catcode`\`=\active \global\let`=\ab@look}
\mathcode`\`="8000
\def\newabbrev#1#2{\def\ab@tmp{#1}\expandafter\def\csname\space\codeof\ab@tmp\endcsname{#2}}
\newabbrev{`a}{\alpha}\newabbrev{`D}{\Delta}\newabbrev{`{+}}{\oplus}
{\catcode`\!=\active \gdef!#1{\csname bang@#1\endcsname}}
\mathcode`\!="8000 \mathcode`\!="8000
\expandafter\def\csname bang@n\endcsname{\neg}
\mathchardef\semi="603B {\catcode`\;=\active \gdef;{\semi\;}} \mathcode`\;="8000)",
                      "");
    EXPECT_TRUE(evaluator.MakesMathActive());
    const struct {
        const char* formula;
        const char* expanded;  // nullptr: unchanged
    } cases[] = {
        {"`a+`D", "\\alpha +\\Delta"},
        {"x `{+} y", "x \\oplus y"},
        {"\\frac{`a}{2} & `D \\\\", "\\frac{\\alpha}{2} & \\Delta \\\\"},
        {"$!n p$", "$\\neg p$"},
        {"a^2 + b", nullptr},
        {"`z = 1", nullptr},
        // A symbol the package names by its code has no written form.
        {"a;b", nullptr},
    };
    for (const auto& c : cases) {
        std::string formula = c.formula;
        const bool changed = evaluator.ExpandMathActive(formula);
        EXPECT_EQ(changed, c.expanded != nullptr) << c.formula;
        EXPECT_EQ(formula, c.expanded ? c.expanded : c.formula) << c.formula;
    }

    ClassCodeEvaluator plain;
    plain.RunFile(R"({\catcode`\`=\active \gdef`{\alpha}})", "");
    std::string formula = "`a";
    EXPECT_FALSE(plain.MakesMathActive());
    EXPECT_FALSE(plain.ExpandMathActive(formula));
}

// A class's companion package (loaded by the class, not run) lends the
// commands it defines at a line's start (\newcommand and kin, \def) that
// the class leaves undefined; one the class defines stays the class's, one
// defined inside other code is not taken.
TEST(ClassCodeEvaluator, CommandsOfAPackageTheClassLoads)
{
    ClassCodeEvaluator evaluator;
    evaluator.ReadAllocations(R"(\newif\ifcompact)");
    evaluator.RunFile(R"(\RequirePackage{companion}\newcommand\name{class}\newcommand\show[1]{\pkg{#1} of \name})", "");
    evaluator.ReadDefinitions(R"(\ProvidesPackage{companion}
\newcommand*{\pkg}[1]{\mbox{\pkgfont#1}}
\newrobustcmd*{\pkgfont}{\ttfamily}
\newcommand\name{package}
\def\gone{x}
  \newcommand{\later}[2][a]{#1-#2}
\pkgsetup{\newcommand\inner{y}}
)");
    evaluator.MarkFilesRead();
    EXPECT_EQ(evaluator.Evaluate("\\show{tools}").value_or("?"), "tools of class");
    EXPECT_EQ(evaluator.Evaluate("\\later{b}").value_or("?"), "a-b");
    EXPECT_EQ(evaluator.Evaluate("\\gone").value_or("?"), "x");
    EXPECT_FALSE(evaluator.Evaluate("\\inner"));
}

// A package that another file loads lends a definition where code calls
// it, not where code asks whether it exists (\ifdefined): its other code,
// which such a test stands for, is not there.
TEST(ClassCodeEvaluator, ALentDefinitionIsMadeWhereItIsCalled)
{
    const std::string cls = R"(\ProvidesClass{sheetclass}\RequirePackage{lent})";
    const std::string pkg = R"(\ProvidesPackage{outer}\RequirePackage{inner}
\ifdefined\innerterm\def\term{inner's}\else\def\term{own}\fi)";
    const std::string lent = R"(\ProvidesPackage{lent}
\newcommand\lentword{lent})";
    const std::string inner = R"(\ProvidesPackage{inner}
\newcommand\innerterm{half-read})";
    const auto evaluator = filtercore::EvaluatorOfDocument("\\documentclass{sheetclass}", "\\usepackage{outer}", {cls, pkg}, {lent, inner});
    EXPECT_EQ(evaluator->Evaluate("\\lentword").value_or("?"), "lent");
    EXPECT_EQ(evaluator->Evaluate("\\term").value_or("?"), "own");
    EXPECT_EQ(evaluator->Evaluate("\\innerterm").value_or("?"), "half-read");
    EXPECT_EQ(evaluator->Evaluate("{\\innerterm}\\innerterm").value_or("?"), "half-readhalf-read");
}

// A call that keeps its text in a macro the title uses (a class's
// \subjclass) stays for the writer, which makes the title block; one that
// keeps its text for another of the class's commands prints nothing there.
TEST(ClassCodeEvaluator, ACallKeepingTextForTheTitleStays)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\def\subj#1{\def\@subj{#1}}\def\@maketitle{\@settitle}\def\@settitle{\@subj}\def\maketitle{\@maketitle}
\def\later#1{\def\@later{#1}}\def\showlater{\@later})",
                      "");
    evaluator.MarkFilesRead();
    std::string tex = "\\subj{Primary 86A05} \\later{Kept words} and \\showlater";
    filtercore::PrintClassCalls(
        tex, evaluator, [](std::string_view name, bool) { return name != "maketitle"; }, true);
    EXPECT_EQ(tex, "\\subj{Primary 86A05}  and Kept words");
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

// A package that keeps a state in a macro and computes its totals in
// macros (each answer the text pdflatex printed for the same calls, the
// digits of siunitx's \num not grouped): \ifcase of the state with its \or straight after the number,
// counters set to calc's expressions, fp's operations (taken as fp
// computes them once its file is read), \num of siunitx, \$, the languages
// \newlanguage allocates after the format's first, and \% printed.
TEST(ClassCodeEvaluator, TotalsAPackageComputesInItsMacros)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcount\sheet@language \let\sheet@language=\language
\newlanguage\l@english \newlanguage\l@danish
\DeclareOption{danish}{\sheet@language=\number\l@danish}\ProcessOptions
\def\Word{Sum}\ifnum\number\sheet@language=\number\l@danish \def\Word{Sum i alt}\fi
\ifnum\number\sheet@language=\number\l@english \def\Word{English words are the format's first}\fi
\newcounter{cents}\newcounter{line}\gdef\state{0}
\newcommand\start{\ifcase\state\gdef\state{1}\or twice\fi}
\newcommand\add[2]{\ifcase\state outside\or\FPmul\r{100}{#1}\setcounter{line}{1 * \real{\r} * \real{#2}}\addtocounter{cents}{\theline}\fi}
\newcommand\total[1]{\Word: \FPmul\r{\thecents}{0.01}\FPtrunc\r\r{2}\num{\r}
 (tax #1\%: \setcounter{cents}{\thecents * \real{#1} / 100}\FPmul\r{\thecents}{0.01}\FPround\r\r{1}\r)}
\newcommand\currency{HK\$}
\newcommand\sums{\setcounter{cents}{(3 + 4) * 2 - 10 / 3}\arabic{cents} \setcounter{cents}{7 * \real{1.1}}\arabic{cents}})",
                      "");
    evaluator.TakePackageArithmetic("fp");
    evaluator.TakePackageArithmetic("siunitx");
    const std::pair<const char*, const char*> calls[] = {
        {"\\add{1}{1}", "outside"}, {"\\start", ""},         {"\\add{1818.00}{12}", ""},
        {"\\add{2.50}{ 3}", ""},    {"\\start", "twice"},    {"\\total{19}", "Sum: 21823.50 (tax 19\\%: 4146.5)"},
        {"\\sums", "11 7"},         {"\\currency", "HK\\$"},
    };
    for (const auto& [call, printed] : calls) {
        const std::optional<std::string> got = evaluator.Evaluate(call);
        ASSERT_TRUE(got) << call;
        EXPECT_EQ(*got, printed) << call;
    }
    ClassCodeEvaluator danish;
    danish.RunFile(R"(\newcount\sheet@language \let\sheet@language=\language \newlanguage\l@english \newlanguage\l@danish
\DeclareOption{danish}{\sheet@language=\number\l@danish}\ProcessOptions
\def\Word{Sum}\ifnum\number\sheet@language=\number\l@danish \def\Word{Sum i alt}\fi)",
                   "danish");
    EXPECT_EQ(danish.Evaluate("\\Word").value_or("(none)"), "Sum i alt");
    // Without fp's file read, its commands are the files' (none here).
    ClassCodeEvaluator plain;
    plain.RunFile(R"(\newcommand\half{\FPdiv\r{1}{2}\r})", "");
    EXPECT_FALSE(plain.Evaluate("\\half"));
}

// A register printed with \the, kept by the reader as one command or as
// \the and the register apart, prints the value the files gave it; one
// whose value is not known stays kept.
TEST(ClassCodeEvaluator, ARegistersValueWhereTheDocumentPrintsIt)
{
    ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newlength\gap \setlength\gap{12pt}\addtolength\gap{-2.5pt}\newcount\marks \marks=7)", "");
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"a \\QTO{the}{\\the\\gap}\\ b", "a 9.5pt\\ b"},
        {"a \\QTO{the}{\\the}\\QTO{marks}{\\marks}.", "a 7."},
        {"\\QTO{the}{\\the}\\QTO{textheight}{\\textheight} \\QTO{the}{\\the}x",
         "\\QTO{the}{\\the}\\QTO{textheight}{\\textheight} \\QTO{the}{\\the}x"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        filtercore::PrintKeptRegisterValues(text, evaluator);
        EXPECT_EQ(text, c.printed) << c.text;
    }
}

TEST(ClassCodeEvaluator, CountersTheBodySetsPrintAsTeXPrintsThem)
{
    // Each case: the document's head, then its body's text, and the text
    // once the calls that print a number are printed.
    const struct {
        const char* what;
        const char* head;
        const char* body;
        const char* printed;
    } cases[] = {
        {"a counter the body allocates and sets, printed by a package's command and by \\the", "",
         R"(\newcounter{lap}\setcounter{lap}{21}Lap \thelap{} is \Bar{\thelap}.)",
         R"(\newcounter{lap}\setcounter{lap}{21}Lap 21{} is [XXI].)"},
        {"steps and sums in the body's order, each form of the number", "\\newcounter{lap}",
         R"(\arabic{lap} \stepcounter{lap}\addtocounter{lap}{2}\arabic{lap} \roman{lap} \Alph{lap})",
         R"(0 \stepcounter{lap}\addtocounter{lap}{2}3 iii C)"},
        {"the head's own form of the number", R"(\newcounter{round}\renewcommand\theround{\Roman{round}})",
         R"(\setcounter{round}{3}round \theround)", R"(\setcounter{round}{3}round III)"},
        {"a class's counter set by the body: the class's call counts on from there", "", R"(\setcounter{step}{3}\step)",
         R"(\setcounter{step}{3}Step 4.)"},
        {"a counter a macro of the head steps is left to the writer's reading", R"(\newcounter{ex}\newcommand\ex{\stepcounter{ex}})",
         R"(\setcounter{ex}{2}\theex)", R"(\setcounter{ex}{2}\theex)"},
        {"a theorem's counter, its own or one it shares, is the writer's to number",
         R"(\newtheorem{lemma}{Lemma}[section]\newcounter{ex}\newtheorem{example}[ex]{Example})", R"(\thelemma \theex)",
         R"(\thelemma \theex)"},
        {"a class's counter printed by \\the is left to the writer's reading", "", R"(\setcounter{step}{3}\thestep)",
         R"(\setcounter{step}{3}\thestep)"},
        {"the kernel's counters are left to the writer's reading", "", R"(\setcounter{section}{2}\thesection)",
         R"(\setcounter{section}{2}\thesection)"},
    };
    for (const auto& c : cases) {
        ClassCodeEvaluator evaluator;
        evaluator.RunFile(R"(\newcounter{step}\def\step{\stepcounter{step}Step \arabic{step}.}
\def\Bar#1{\@tempcnta=#1\relax[\@Roman\@tempcnta]})",
                          "");
        evaluator.MarkFilesRead();
        evaluator.RunFile(c.head, "", false);
        std::string text = c.body;
        filtercore::PrintClassCalls(
            text, evaluator, [&](std::string_view name, bool environment) { return evaluator.FilesDefine(name, environment); }, true);
        EXPECT_EQ(text, c.printed) << c.what;
    }
}

}  // namespace
