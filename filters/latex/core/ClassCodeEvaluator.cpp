#include "ClassCodeEvaluator.h"

#include "PackageArithmetic.h"
#include "TextAccents.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace filtercore {

namespace {

// TeX's category codes the evaluator tells apart.
enum Cat : unsigned char {
    kEscape = 0,
    kBegin = 1,
    kEnd = 2,
    kMath = 3,
    kAlign = 4,
    kParamChar = 6,
    kSup = 7,
    kSub = 8,
    kSpace = 10,
    kLetter = 11,
    kOther = 12,
    kActive = 13,
};

struct Tok {
    enum Kind : unsigned char { kChar, kCs, kParam, kOut };
    Kind kind = kChar;
    unsigned char cat = kOther;
    char ch = 0;
    bool noexpand = false;
    int param = 0;  // kParam: its number
    int source = -1;  // where a token of the text run stands in it; -1 for any other
    std::string name;  // kCs: the name; kOut: text to print as it stands

    static Tok Char(char c, unsigned char cat)
    {
        Tok t;
        t.ch = c;
        t.cat = cat;
        return t;
    }
    static Tok Cs(std::string n)
    {
        Tok t;
        t.kind = kCs;
        t.name = std::move(n);
        return t;
    }
    static Tok Out(std::string text)
    {
        Tok t;
        t.kind = kOut;
        t.name = std::move(text);
        return t;
    }
    bool IsChar(char c) const { return kind == kChar && ch == c && cat != kActive; }
    bool IsCs(std::string_view n) const { return kind == kCs && name == n; }
    bool Same(const Tok& o) const
    {
        if (kind != o.kind) return false;
        if (kind == kChar) return ch == o.ch && cat == o.cat;
        if (kind == kParam) return param == o.param;
        return name == o.name;
    }
};

using Toks = std::vector<Tok>;

// A definition's body as read: #1-#9 become parameters, ## one #.
void AppendWithParameters(const Toks& raw, Toks& body)
{
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == Tok::kChar && raw[i].cat == kParamChar && i + 1 < raw.size()) {
            const Tok& d = raw[i + 1];
            if (d.kind == Tok::kChar && d.ch >= '1' && d.ch <= '9') {
                Tok p;
                p.kind = Tok::kParam;
                p.param = d.ch - '0';
                body.push_back(p);
                ++i;
                continue;
            }
            if (d.kind == Tok::kChar && d.cat == kParamChar) {
                body.push_back(d);
                ++i;
                continue;
            }
        }
        body.push_back(raw[i]);
    }
}

Toks WithParameters(const Toks& raw)
{
    Toks body;
    AppendWithParameters(raw, body);
    return body;
}

// An argument TeX reads as a whole group loses that one pair of braces
// ({a}{b} keeps its braces: they are two groups).
void StripWholeGroup(Toks& arg)
{
    const auto opens = [](const Tok& t) { return t.kind == Tok::kChar && t.cat == kBegin; };
    const auto closes = [](const Tok& t) { return t.kind == Tok::kChar && t.cat == kEnd; };
    if (arg.size() < 2 || !opens(arg.front()) || !closes(arg.back())) return;
    int depth = 0;
    for (std::size_t i = 0; i + 1 < arg.size(); ++i) {
        if (opens(arg[i])) ++depth;
        else if (closes(arg[i])) --depth;
        if (depth == 0) return;
    }
    arg = Toks(arg.begin() + 1, arg.end() - 1);
}

unsigned char CatOf(char c, bool atLetter)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (atLetter && c == '@')) return kLetter;
    switch (c) {
    case '\\': return kEscape;
    case '{': return kBegin;
    case '}': return kEnd;
    case '$': return kMath;
    case '&': return kAlign;
    case '#': return kParamChar;
    case '^': return kSup;
    case '_': return kSub;
    case ' ':
    case '\t': return kSpace;
    case '~': return kActive;
    default: return kOther;
    }
}

// The character and category code of a \catcode assignment written at
// text[j] (`\X=13, `X=\active, `\X=12): the end of the assignment, or
// npos when it is not one of these forms.
std::size_t CatcodeAssignment(std::string_view text, std::size_t j, char& ch, int& code)
{
    if (j >= text.size() || text[j] != '`') return std::string_view::npos;
    ++j;
    if (j < text.size() && text[j] == '\\') ++j;
    if (j >= text.size()) return std::string_view::npos;
    ch = text[j++];
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && text[j] == '=') ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (text.substr(j, 7) == "\\active") {
        code = kActive;
        return j + 7;
    }
    std::size_t k = j;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    if (k == j || k - j > 2) return std::string_view::npos;
    code = std::atoi(std::string(text.substr(j, k - j)).c_str());
    return k;
}

// TeX's reading of text into tokens: a comment to the line's end, a line
// end a blank, an empty line \par, the blanks after a control word
// skipped. \makeatletter and \makeatother (and \catcode`\@ set to 11 or
// 12) change "@" for the rest of the text; a character \catcode makes
// active (13) is read as an active character until its group ends or
// another \catcode takes it back.
Toks Tokenize(std::string_view text, bool atLetter)
{
    Toks out;
    bool lineStart = true;
    bool skipBlanks = false;
    int depth = 0;
    std::vector<std::pair<int, char>> active;  // the group depth each was made active at
    const auto isActive = [&](char x) { return std::any_of(active.begin(), active.end(), [x](const auto& a) { return a.second == x; }); };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            ++i;
            if (lineStart) {
                out.push_back(Tok::Cs("par"));
                out.back().source = static_cast<int>(i - 1);
            } else if (!skipBlanks) {
                out.push_back(Tok::Char(' ', kSpace));
                out.back().source = static_cast<int>(i - 1);
            }
            lineStart = true;
            skipBlanks = true;
            continue;
        }
        const unsigned char cat = CatOf(c, atLetter);
        if (cat == kSpace) {
            if (!skipBlanks && !lineStart) {
                out.push_back(Tok::Char(' ', kSpace));
                out.back().source = static_cast<int>(i);
            }
            skipBlanks = true;
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < text.size() && text[i] != '\n') ++i;
            if (i < text.size()) ++i;  // the line end too
            // The next line's leading blanks are skipped as any line's.
            lineStart = false;
            skipBlanks = true;
            // An empty line after a comment line is still a paragraph's end.
            std::size_t j = i;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            if (j < text.size() && text[j] == '\n') lineStart = true;
            continue;
        }
        lineStart = false;
        skipBlanks = false;
        if (cat == kEscape) {
            std::size_t j = i + 1;
            if (j >= text.size()) break;
            std::string name;
            if (CatOf(text[j], atLetter) == kLetter) {
                while (j < text.size() && CatOf(text[j], atLetter) == kLetter) name.push_back(text[j++]);
                skipBlanks = true;
            } else if (text[j] == '\r' || text[j] == '\n') {
                // A backslash that ends a line is a control space (LaTeX's
                // \^^M); the next line starts as any line.
                j += text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n' ? 2 : 1;
                name = " ";
                lineStart = true;
                skipBlanks = true;
            } else {
                name.push_back(text[j++]);
                if (name == " ") skipBlanks = false;
                else skipBlanks = CatOf(name[0], atLetter) == kSpace;
            }
            if (name == "makeatletter") atLetter = true;
            else if (name == "makeatother") atLetter = false;
            else if (name == "catcode") {
                char x = 0;
                if (int code = 0; CatcodeAssignment(text, j, x, code) != std::string_view::npos && x != '@') {
                    std::erase_if(active, [x](const auto& a) { return a.second == x; });
                    if (code == kActive) active.emplace_back(depth, x);
                }
                // \catcode`\@=11 or =12
                const std::string_view rest = text.substr(j, 8);
                if (rest.substr(0, 3) == "`\\@" || rest.substr(0, 2) == "`@") {
                    const std::size_t eq = text.find('=', j);
                    if (eq != std::string_view::npos && eq < j + 6) {
                        const std::string_view value = text.substr(eq + 1, 2);
                        if (value == "11") atLetter = true;
                        else if (value == "12") atLetter = false;
                    }
                }
            }
            out.push_back(Tok::Cs(std::move(name)));
            out.back().source = static_cast<int>(i);
            i = j;
            continue;
        }
        if (cat == kBegin) ++depth;
        if (cat == kEnd) {
            --depth;
            std::erase_if(active, [depth](const auto& a) { return a.first > depth; });
        }
        out.push_back(Tok::Char(c, cat == kOther && isActive(c) ? static_cast<unsigned char>(kActive) : cat));
        out.back().source = static_cast<int>(i);
        ++i;
    }
    return out;
}

struct Macro {
    Toks params;  // the parameter text: kParam tokens and delimiters
    Toks body;
    int count = 0;
    std::optional<Toks> optional;  // \newcommand's optional first argument's default
};

struct Meaning {
    enum Kind { kUndefined, kMacro, kPrimitive, kChar, kCount, kConstant, kDimen, kToks, kBox };
    Kind kind = kUndefined;
    std::shared_ptr<const Macro> macro;
    std::string name;  // kPrimitive: its name; registers: the register's name
    Tok ch;  // kChar: the character
    long value = 0;  // kConstant
};

bool SameMeaning(const Meaning& a, const Meaning& b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Meaning::kUndefined: return true;
    case Meaning::kMacro: {
        if (a.macro == b.macro) return true;
        const Macro& x = *a.macro;
        const Macro& y = *b.macro;
        auto same = [](const Toks& p, const Toks& q) {
            return p.size() == q.size() && std::equal(p.begin(), p.end(), q.begin(), [](const Tok& s, const Tok& t) { return s.Same(t); });
        };
        return same(x.params, y.params) && same(x.body, y.body) && x.optional.has_value() == y.optional.has_value() &&
               (!x.optional || same(*x.optional, *y.optional));
    }
    case Meaning::kChar: return a.ch.Same(b.ch);
    case Meaning::kConstant: return a.value == b.value;
    default: return a.name == b.name;
    }
}

// Primitives and kernel commands that print nothing and take nothing.
constexpr std::string_view kSilent[] = {
    "ignorespaces",
    "leavevmode",
    "noindent",
    "indent",
    "nobreak",
    "allowbreak",
    "break",
    "newpage",
    "clearpage",
    "cleardoublepage",
    "hfilneg",
    "vss",
    "vfil",
    "vfill",
    "null",
    "strut",
    "unskip",
    "unpenalty",
    "smallskip",
    "medskip",
    "bigskip",
    "centering",
    "raggedright",
    "raggedleft",
    "protect",
    "normalfont",
    "selectfont",
    "normalsize",
    "large",
    "Large",
    "LARGE",
    "huge",
    "Huge",
    "small",
    "footnotesize",
    "scriptsize",
    "tiny",
    "bfseries",
    "itshape",
    "scshape",
    "mdseries",
    "upshape",
    "slshape",
    "sffamily",
    "rmfamily",
    "ttfamily",
    "em",
    "bf",
    "it",
    "rm",
    "sl",
    "sc",
    "tt",
    "sf",
    "@",
    "/",
    "-",
    "nointerlineskip",
    "offinterlineskip",
    "long",
    "outer",
    "protected",
    "immediate",
    "sloppy",
    "fussy",
    "flushbottom",
    "raggedbottom",
    "normalcolor",
    "maketitle",
    "noexpandarg",
    "makeatletter",
    "makeatother",
    "frenchspacing",
    "nonfrenchspacing",
    "displaystyle",
    "textstyle",
    "@gobble@space",
    "ProcessOptions@",
    "boldmath",
    "unboldmath",
    "mathversion@",
    "endgraf@",
    "hline",
    "@bsphack",
    "@esphack",
};
// Commands whose braced arguments (this many) print nothing.
constexpr std::pair<std::string_view, int> kGobbling[] = {
    {"typeout", 1},
    {"message", 1},
    {"wlog", 1},
    {"ClassWarning", 2},
    {"ClassWarningNoLine", 2},
    {"ClassError", 3},
    {"ClassInfo", 2},
    {"PackageWarning", 2},
    {"PackageWarningNoLine", 2},
    {"PackageError", 3},
    {"PackageInfo", 2},
    {"GenericWarning", 2},
    {"GenericError", 4},
    {"GenericInfo", 2},
    {"errmessage", 1},
    {"mark", 1},
    {"markboth", 2},
    {"markright", 1},
    {"everypar", 1},
    {"pagestyle", 1},
    {"thispagestyle", 1},
    {"index", 1},
    {"addcontentsline", 3},
    {"special", 1},
    {"color", 1},
    {"settowidth", 2},
    {"settoheight", 2},
    {"settodepth", 2},
    {"vspace", 1},
    {"ProvidesClass", 1},
    {"ProvidesPackage", 1},
    {"ProvidesFile", 1},
    {"NeedsTeXFormat", 1},
    {"PassOptionsToPackage", 2},
    {"PassOptionsToClass", 2},
    {"@onlypreamble", 1},
    {"definecolor", 3},
    {"@latex@warning", 1},
    {"@latex@warning@no@line", 1},
    {"@latex@error", 2},
    {"addvspace", 1},
    {"enlargethispage", 1},
    {"linespread", 1},
    {"fontsize", 2},
    {"usefont", 4},
    {"fontfamily", 1},
    {"fontseries", 1},
    {"fontshape", 1},
    {"fontencoding", 1},
    {"hyphenation", 1},
    {"nocite", 1},
    {"bibliographystyle", 1},
    {"DeclareGraphicsExtensions", 1},
    {"graphicspath", 1},
    {"pagenumbering", 1},
    {"numberwithin", 2},
    {"theoremstyle", 1},
    {"vadjust", 1},
    {"cline", 1},
    {"vphantom", 1},
    {"phantom", 1},
    {"hphantom", 1},
};
// Commands whose one braced argument is printed as it stands (the font
// commands of the answer's own are written around it).
constexpr std::string_view kPrinting[] = {"textrm", "textsf", "texttt",    "textup",     "textmd",   "textsl",    "textsc", "textnormal",
                                          "mbox",   "fbox",   "underline", "centerline", "leftline", "rightline", "text",   "hbox@"};
constexpr std::pair<std::string_view, std::string_view> kFontPrinting[] = {
    {"textbf", "\\textbf{"}, {"textit", "\\textit{"}, {"emph", "\\emph{"}};

constexpr std::string_view kDimens[] = {
    "baselineskip",
    "parindent",
    "parskip",
    "textwidth",
    "textheight",
    "columnwidth",
    "linewidth",
    "hsize",
    "vsize",
    "leftskip",
    "rightskip",
    "fill",
    "bigskipamount",
    "medskipamount",
    "smallskipamount",
    "tabcolsep",
    "arraycolsep",
    "labelwidth",
    "labelsep",
    "itemindent",
    "leftmargin",
    "rightmargin",
    "topsep",
    "itemsep",
    "partopsep",
    "parsep",
    "fboxsep",
    "fboxrule",
    "unitlength",
    "lineskip",
    "abovedisplayskip",
    "belowdisplayskip",
    "emergencystretch",
    "headheight",
    "headsep",
    "footskip",
    "topmargin",
    "oddsidemargin",
    "evensidemargin",
    "marginparwidth",
    "marginparsep",
    "columnsep",
    "@totalleftmargin",
    "dimen@",
    "@tempdima",
    "@tempdimb",
    "@tempdimc",
    "@tempskipa",
    "@tempskipb",
    "skip@",
    "p@",
    "baselinestretch@",
    "hfuzz",
    "vfuzz",
    "overfullrule",
    "parfillskip",
    "lineskiplimit",
    "maxdepth",
    "topskip",
    "footnotesep",
    "leftmargini",
    "leftmarginii",
    "leftmarginiii",
    "leftmarginiv",
    "listparindent",
    "paperwidth",
    "paperheight",
    "arrayrulewidth",
    "doublerulesep",
    "jot",
    "mathindent",
    "hangindent",
    "z@skip",
    "@flushglue",
    "textfloatsep",
    "floatsep",
    "intextsep",
    "dbltextfloatsep",
    "dblfloatsep",
    "abovecaptionskip",
    "belowcaptionskip",
    "extrarowheight",
};

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::string Roman(long n, bool upper)
{
    if (n <= 0) return {};
    static const std::pair<int, const char*> kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto& [value, letters] : kParts)
        while (n >= value && out.size() < 64) {
            out += letters;
            n -= value;
        }
    if (upper)
        for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The kernel's definitions the files take for granted, in TeX; the
// enumerate labels of the standard classes a class built on one keeps.
// A list (\list, \begin{list}) makes \item print its label, the one the
// item gives or the list's own (its counter stepped when \usecounter
// named one), with the blank that ends the label's box; outside a list
// \item is the writer's. url's address commands (\DeclareUrlCommand: the
// address inside the words its \UrlLeft puts around it) and kvoptions'
// string options (a macro of the prefix and the key, its initial value)
// as their words read.
constexpr std::string_view kPrelude =
    R"(\def\@empty{}\def\@gobble#1{}\def\@gobbletwo#1#2{}\def\@gobblethree#1#2#3{}\def\@gobblefour#1#2#3#4{}
\def\@firstofone#1{#1}\def\@firstoftwo#1#2{#1}\def\@secondoftwo#1#2{#2}\def\@iden#1{#1}
\def\@namedef#1{\expandafter\def\csname#1\endcsname}\def\@nameuse#1{\csname#1\endcsname}
\def\@tempa{}\def\@tempb{}\def\@currentlabel{}\def\@nnil{\@nil}\def\@currenvir{document}
\def\endgraf{\par}\def\@par{\par}\def\obeyspaces{}\def\enskip{ }\def\quad{ }\def\qquad{ }\def\enspace{ }\def\thinspace{ }\def\hrulefill{ }\def\dotfill{ }
\def\hss{ }\def\hfil{ }\def\hfill{ }\def\,{ }\def\;{ }\def\:{ }\def\!{}\def\ { }\def\newline{ }
\def\LaTeX{LaTeX}\def\TeX{TeX}\def\lq{`}\def\rq{'}\chardef\active=13 \let\bgroup={\let\egroup=}\def\ldots{...}\def\dots{...}\def\textellipsis{...}
\long\def\g@addto@macro#1#2{\begingroup\toks@\expandafter{#1#2}\xdef#1{\the\toks@}\endgroup}
\def\title#1{\gdef\@title{#1}}\def\author#1{\gdef\@author{#1}}\def\date#1{\gdef\@date{#1}}\def\@date{\today}
\let\newrobustcmd\newcommand\let\renewrobustcmd\renewcommand\let\providerobustcmd\providecommand
\def\href#1#2{#2}\def\url#1{#1}\def\nolinkurl#1{#1}
\def\urlstyle#1{}\def\DeclareUrlCommand#1#2{\def#1##1{\begingroup\let\UrlLeft\@empty\let\UrlRight\@empty#2\UrlLeft##1\UrlRight\endgroup}}
\def\SetupKeyvalOptions#1{\setkeys{KVO}{#1}}\define@key{KVO}{family}{}\define@key{KVO}{prefix}{\def\KVO@prefix{#1}}\def\KVO@prefix{}
\def\DeclareStringOption{\@ifnextchar[\KVO@string{\KVO@string[]}}
\def\KVO@string[#1]#2{\expandafter\def\csname\KVO@prefix#2\endcsname{#1}\@ifnextchar[\KVO@gobbleopt\relax}\def\KVO@gobbleopt[#1]{}\def\hyper@normalise#1{#1}\def\hypersetup#1{}\newenvironment{multicols}[1]{}{}
\newif\if@tempswa\newif\if@eqnsw\newif\if@minipage\newif\if@nobreak\newif\if@twoside\newif\if@twocolumn\newif\if@noskipsec\newif\if@inlabel\newif\if@newlist\newif\if@filesw\newif\if@afterindent
\newcount\@tempcnta\newcount\@tempcntb\newcount\count@\newcount\c@page\c@page=1
\newcount\m@ne\m@ne=-1\chardef\@ne=1\chardef\tw@=2\chardef\thr@@=3\chardef\sixt@@n=16\chardef\@cclv=255\chardef\@cclvi=256
\chardef\@m=1000\chardef\@M=10000\chardef\@MM=20000
\newcounter{footnote}\newcounter{mpfootnote}\newcounter{equation}\newcounter{enumi}\newcounter{enumii}\newcounter{enumiii}\newcounter{enumiv}
\newcounter{part}\newcounter{section}\newcounter{subsection}[section]\newcounter{subsubsection}[subsection]\newcounter{paragraph}
\newcounter{subparagraph}\newcounter{figure}\newcounter{table}\newcounter{secnumdepth}\setcounter{secnumdepth}{3}
\def\thepage{\arabic{page}}\def\cl@page{}
\def\sbox#1#2{\setbox#1\hbox{#2}}\def\rlap#1{#1}\def\llap#1{#1}
\newcount\@enumdepth\newcount\@itemdepth\newcount\@listdepth\newif\if@nmbrlist\newif\if@noitemarg
\def\theenumi{\arabic{enumi}}\def\theenumii{\alph{enumii}}\def\theenumiii{\roman{enumiii}}\def\theenumiv{\Alph{enumiv}}
\def\labelenumi{\theenumi.}\def\labelenumii{(\theenumii)}\def\labelenumiii{\theenumiii.}\def\labelenumiv{\theenumiv.}
\def\list#1#2{\global\advance\@listdepth\@ne\def\@itemlabel{#1}\let\makelabel\@mklab\@nmbrlistfalse\let\item\@listitem#2\relax}
\def\endlist{\global\advance\@listdepth\m@ne}\def\trivlist{\list{}{}}\let\endtrivlist\endlist
\def\@listitem{\@ifnextchar[\@item{\@noitemargtrue\@item[\@itemlabel]}}\def\@mklab#1{#1}
\def\@item[#1]{\if@noitemarg\@noitemargfalse\if@nmbrlist\refstepcounter\@listctr\fi\fi\makelabel{#1}\ }
\def\usecounter#1{\@nmbrlisttrue\def\@listctr{#1}\setcounter{#1}{0}}
\def\enumerate{\ifnum\@enumdepth>\thr@@\else\advance\@enumdepth\@ne\edef\@enumctr{enum\romannumeral\the\@enumdepth}%
\expandafter\list\csname label\@enumctr\endcsname{\usecounter\@enumctr}\fi}\let\endenumerate\endlist
\long\def\@for#1:=#2\do#3{\expandafter\def\expandafter\@fortmp\expandafter{#2}\ifx\@fortmp\@empty\else
\expandafter\@forloop#2,\@nil,\@nil\@@#1{#3}\fi}
\long\def\@forloop#1,#2,#3\@@#4#5{\def#4{#1}\ifx#4\@nnil\else#5\def#4{#2}\ifx#4\@nnil\else#5\@iforloop#3\@@#4{#5}\fi\fi}
\long\def\@iforloop#1,#2\@@#3#4{\def#3{#1}\ifx#3\@nnil\expandafter\@fornoop\else#4\relax\expandafter\@iforloop\fi#2\@@#3{#4}}
\long\def\@fornoop#1\@@#2#3{}
\def\document{}\let\@thanks\@empty\def\@gobbleopt[#1]{}\def\footnotemark{\@ifnextchar[\@gobbleopt\relax}
\long\def\loop#1\repeat{\def\iterate{#1\relax\expandafter\iterate\fi}\iterate\let\iterate\relax}\let\repeat\fi
\def\itemize{\list{}{}}\let\enditemize\endlist\def\description{\list{}{}}\let\enddescription\endlist
\def\@slowromancap#1{\ifx @#1\else\if i#1I\else\if v#1V\else\if x#1X\else\if l#1L\else\if c#1C\else\if d#1D\else
\if m#1M\else#1\fi\fi\fi\fi\fi\fi\fi\expandafter\@slowromancap\fi}
)";

// A length in points as TeX's \the writes it, without the unit: at least
// one decimal, no trailing zeros beyond it (97.5, 99.0).
std::string PointsText(double points)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.5f", points);
    std::string text = buffer;
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return text;
}

}  // namespace

namespace {

// The document's TeX kept as written in an answer (a box of its text, a
// table a call sets whole), between these marks: the writer reads it as
// the rest of the document's text.
constexpr char kKeptOpen = '\x01';
constexpr char kKeptClose = '\x02';
// A table's tab and row end while the table is set (see TableEnd).
constexpr char kTabMark = '\x03';
constexpr char kRowMark = '\x04';
// Around a note a class's title block filed for the page's foot.
constexpr char kNoteOpen = '\x05';
constexpr char kNoteClose = '\x06';

// Text from from on with a table's tabs and row ends printed as blanks, as
// the cells of a table print one after another (no two blanks in a row).
std::string AsBlanks(std::string text, std::size_t from)
{
    std::string out = text.substr(0, from);
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i] == kTabMark || text[i] == kRowMark ? ' ' : text[i];
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace

class ClassCodeEvaluator::Engine {
public:
    Engine();

    std::set<std::string, std::less<>> loaded;
    std::vector<Toks> hooks, endHooks;
    // What the code run so far wrote to LaTeX's .aux, a line a \write.
    std::string auxWritten;
    std::string lastCommand;  // the last token a run read at its top level

    void RunFile(std::string_view code, std::string_view options, bool atLetter);
    void ReadAllocations(std::string_view code, bool atLetter);
    void ReadDefinitions(std::string_view code);
    // The macros the class and package files define, as they stand once
    // the files are read (the document's head may define others).
    void MarkFilesRead();
    // Where a package computes with macros the evaluator cannot follow
    // step by step, its commands compute as the package does.
    void TakePackageArithmetic(std::string_view package);
    bool FilesDefine(const std::string& name) const;
    std::unordered_map<std::string, const Macro*> filesDefine;
    std::unordered_map<std::string, const Macro*> kernel_;  // the prelude's macros
    // The counters the document's own head and body allocate (\newcounter
    // once the files are read: ClassCodeEvaluator::MarkFilesRead).
    std::set<std::string, std::less<>> documentCounters;
    std::set<std::string, std::less<>> theoremCounters;  // those \newtheorem numbers with
    bool filesRead = false;
    // Whether a macro the document's head defines (not the files') changes
    // the counter: its calls step it where the evaluator does not see.
    bool HeadChangesCounter(std::string_view counter) const;
    // Runs tokens; with call, only until the first command's call is over
    // (what it reads of the text after it included): read gets the
    // offset in the text where it ended.
    std::optional<std::string> Run(Toks tokens, long limit, std::size_t* read = nullptr, std::size_t textSize = 0);
    const Meaning& Lookup(std::string_view name) const;
    // The macros the calls run since RecordAssigned defined or changed
    // (nothing is recorded before it: reading the files assigns thousands).
    const std::set<std::string, std::less<>>& Assigned() const { return assigned_; }
    void RecordAssigned()
    {
        assigned_.clear();
        recordAssigned_ = true;
    }
    const std::set<char>& MathActive() const { return mathActive_; }
    // A box register given its text as it stands (a number, or the name
    // of a register allocated).
    void KeepBox(std::string_view reg, std::string text)
    {
        std::string box;
        if (!reg.empty() && reg[0] >= '0' && reg[0] <= '9') box = "box" + std::string(reg);
        else if (const Meaning& m = Lookup(reg.substr(reg.empty() || reg[0] != '\\' ? 0 : 1)); m.kind == Meaning::kBox) box = m.name;
        if (!box.empty()) boxes_[box] = std::move(text);
    }
    // A group of the document's text around calls (an alignment's cell).
    void OpenGroup()
    {
        BeginGroup(false);
        frames_.back().documentCell = true;
    }
    void CloseGroup()
    {
        if (!frames_.empty()) EndGroup(false);
    }

private:
    // The document's state.
    std::unordered_map<std::string, Meaning> meanings_;
    std::unordered_map<std::string, long> counts_;
    std::unordered_map<std::string, double> dimens_;
    // The languages \newlanguage allocated: the format's first, English,
    // is \language 0, each new one the next number.
    long languages_ = 0;
    std::unordered_map<std::string, Toks> toks_;  // the lengths' values known, in points
    std::unordered_map<std::string, std::string> boxes_;
    // Boxes holding more than their printed text (a kern, a rule, a
    // space): their size is not known even when they print nothing.
    std::set<std::string, std::less<>> boxesWithSpace_;
    long spacing_ = 0;  // kerns, rules and spaces met so far
    // The last box size read whose value is unknown but whose sign is:
    // 1 for a box printing visible text (its width is more than zero).
    int unknownSizeSign_ = 0;
    struct Saved {
        std::string name;
        bool isCount;
        Meaning meaning;
        long count;
    };
    // The assignments a call of the document's text makes (undoing_),
    // undone when it gives no answer; a number it gives (numbering_) stays.
    bool undoing_ = false;
    bool numbering_ = false;
    std::vector<Saved> undo_;
    struct Frame {
        std::vector<Saved> saved;
        std::vector<std::pair<std::string, Toks>> savedToks;
        std::optional<std::string> box;  // a \setbox's register: the group's text goes there
        bool globalBox = false;
        // The registers a \setbox in this group changed, as they were
        // before (none: void): TeX gives them back at the group's end.
        std::vector<std::pair<std::string, std::optional<std::string>>> savedBoxes;
        std::size_t outStart = 0;
        long spacingStart = 0;
        bool semisimple = false;
        // The environment whose \begin opened the group: only its \end
        // closes it (LaTeX's check of \@currenvir).
        std::string environment;
        bool documentCell = false;  // a cell of the document's own table (OpenGroup)
        // A table set whole by one call: its column format, where its text
        // starts, and the run that opened it (TableEnd).
        std::optional<std::string> tableColumns;
        std::size_t tableStart = 0;
        long tableRun = 0;
        // An alignment's environment (tabular, longtable...): its cells
        // print one after another. A longtable's head for the pages after
        // the first and its feet are kept apart from what it prints where
        // it stands: the last foot (or the foot) ends the table.
        bool alignment = false;
        bool firstHead = false;
        std::size_t sectionStart = 0;
        std::optional<std::string> foot, lastFoot;
    };
    Frame* Alignment()
    {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->alignment) return &*it;
        return nullptr;
    }
    // The keys of key=value lists (keyval's and xkeyval's), by
    // "prefix@family@key", and the keys preset for a family.
    struct Key {
        enum Kind { kPlain, kCommand, kBoolean, kChoice } kind = kPlain;
        std::optional<Toks> fallback;  // the value when the list gives none
        Toks function;  // run with the value as #1
        std::string target;  // the macro a command key sets, the boolean's base
        std::vector<std::string> choices;
        bool caseless = false;
        Toks bin;  // a choice key's macros for the value given and its number
    };
    std::map<std::string, Key, std::less<>> keys_;
    std::set<std::string, std::less<>> assigned_;
    bool recordAssigned_ = false;
    // Definitions a package another file loads lends (ReadDefinitions): made
    // when code first calls one, not when code tests whether it exists
    // (\ifdefined): the rest of that package is not there to answer the
    // branch such a test chooses.
    std::map<std::string, Toks, std::less<>> lendable_;
    std::set<std::string, std::less<>> lentInRun_;
    // The characters that stand for their active meaning in formulas.
    std::set<char> mathActive_;
    std::map<std::string, std::pair<Toks, Toks>, std::less<>> presets_;
    std::vector<Frame> frames_;
    // A file's options: declared codes, and the options given.
    std::map<std::string, Toks, std::less<>> declared_;
    std::vector<std::string> options_;

    // One run's state.
    Toks input_;  // reversed: the next token is the last
    std::size_t originalLeft_ = 0;  // how many of the text's own tokens are still unread, at input_'s bottom
    std::string out_;
    std::vector<int> conditions_;  // 1: inside a branch of an \if; 2: of an \ifcase
    // While a conditional's test is read: how many conditionals were open
    // below it (an \or, \else or \fi met then with no other opened since
    // ends the test's number, TeX putting a \relax before it).
    std::optional<std::size_t> testBelow_;
    long steps_ = 0;
    long limit_ = 0;
    long runs_ = 0;  // the runs made, the current one's number
    bool failed_ = false;
    // A formula run for its abbreviations alone: the kernel's spacing
    // macros stay as written, and a symbol or register a file names
    // (\mathchardef) has no written form: no answer.
public:
    bool abbreviationsOnly = false;
    // A block printed whole, not a call in the document's text.
    bool wholeBlock = false;

private:
    bool lenient_ = false;  // a file's code: what fails is passed over
    bool vertical_ = true;
    bool globalNext_ = false;
    std::optional<std::string> pendingBox_;
    bool pendingGlobalBox_ = false;

    bool Fail()
    {
        failed_ = true;
        return false;
    }
    bool Next(Tok& t)
    {
        if (failed_ || input_.empty()) return false;
        if (++steps_ > limit_ || input_.size() > 400000) return Fail();
        t = std::move(input_.back());
        input_.pop_back();
        originalLeft_ = std::min(originalLeft_, input_.size());
        return true;
    }
    const Tok* Peek() const { return input_.empty() ? nullptr : &input_.back(); }
    void Back(Tok t)
    {
        // A token of the text read and put back is the text's again.
        if (t.source >= 0 && input_.size() == originalLeft_) ++originalLeft_;
        input_.push_back(std::move(t));
    }
    void Push(const Toks& list)
    {
        if (input_.size() + list.size() > 400000) {
            failed_ = true;
            return;
        }
        const std::size_t from = input_.size();
        input_.insert(input_.end(), list.rbegin(), list.rend());
        for (std::size_t i = from; i < input_.size(); ++i) input_[i].source = -1;
    }

    const Meaning& MeaningOf(const Tok& t) const
    {
        static const Meaning kNone;
        static Meaning active;
        if (t.kind == Tok::kCs) return Lookup(t.name);
        if (t.kind == Tok::kChar && t.cat == kActive) return Lookup(std::string("active") + t.ch);
        return kNone;
    }
    static bool IsConditional(const Meaning& m)
    {
        return m.kind == Meaning::kPrimitive && m.name.size() >= 2 && m.name.compare(0, 2, "if") == 0;
    }
    // Whether a token skipped in a branch not taken opens a conditional:
    // one of TeX's or a boolean, or an undefined name a boolean's would be
    // (\if@eqnsw of a file the evaluator did not read): a class names
    // nothing else so.
    bool OpensConditional(const Tok& t) const
    {
        const Meaning& m = MeaningOf(t);
        if (IsConditional(m)) return true;
        return m.kind == Meaning::kUndefined && t.kind == Tok::kCs && t.name.size() > 2 && t.name.compare(0, 2, "if") == 0;
    }
    bool Expandable(const Tok& t) const;

    void Assign(const std::string& name, Meaning m, bool global);
    void AssignCount(const std::string& name, long value, bool global);
    void BeginGroup(bool semisimple);
    bool EndGroup(bool semisimple);

    bool NextExpanded(Tok& t);
    bool Expand(const Tok& t);
    bool ExpandMacro(const Tok& t, const Macro& m);
    bool Execute(const Tok& t);
    bool Primitive(const Tok& t, const std::string& name);

    bool SkipBlanks();
    bool ReadArgument(Toks& arg);
    bool ReadBalanced(Toks& arg);
    bool ReadOptional(Toks& arg, bool& given);
    bool ReadName(std::string& name);
    bool ReadCsToken(Tok& t);
    bool ReadInt(long& value);
    // A number as calc reads \setcounter's value: sums and products of
    // integers, parentheses, and a product by \real{decimal}.
    bool ReadCalcSum(long& value);
    bool ReadCalcTerm(long& value);
    bool ReadCalcFactor(long& value);
    // The characters an argument expands to (no control sequence left).
    bool ExpandedText(const Toks& arg, std::string& text);
    bool ReadDimen(bool glue, std::optional<double>* value = nullptr);
    // A box register given by name or number ("box3" for \box3).
    bool ReadBoxRegister(std::string& box);
    // What \wd, \ht or \dp of a box is known to be: zero for a void box
    // or one that holds nothing; else unknown (unknownSizeSign_ tells
    // whether a width is at least known to be more than zero).
    std::optional<double> BoxSize(std::string_view which, const std::string& box);
    // Whether the length is one of the page's measures or its lines'
    // distance, more than zero whatever its value (a comparison with zero
    // is answered without it).
    static bool PositiveLayoutLength(std::string_view name);
    // The register \dimen<n> names.
    std::string DimenRegister(long n);
    bool ReadKeyword(std::string_view keyword);
    bool ReadDefinition(Macro& m, bool expanded);
    bool ReadNewCommand(bool renew, bool provide);
    bool ReadNewEnvironment(bool renew);
    bool AccentOrLetter(const std::string& name);
    std::optional<double> DimenOf(const Toks& value);
    bool ExpandFully(const Toks& in, Toks& out);
    bool Condition(const std::string& name, bool& truth);
    bool IfThenTest(const Toks& test, std::size_t& at, bool& truth, int depth);
    bool IfThenAtom(const Toks& test, std::size_t& at, bool& truth);
    bool ConditionToken(const Tok& t, int& code, int& cat);
    bool SkipBranch(bool orAllowed, int ors, bool& atElse);
    bool CounterName(std::string& name);
    void StepCounter(const std::string& counter);
    std::string TextOf(const Toks& list) const;
    // Tokens as \write writes them: a control word followed by a blank.
    static std::string WrittenText(const Toks& list);
    bool Write(bool isProtected);
    void TableEnd(const Frame& table);
    // Whether the innermost group is one an environment's \begin opened
    // and that environment is this one (in a file's code, any group ends).
    bool EndsEnvironment(const std::string& environment) const
    {
        return lenient_ || (!frames_.empty() && (frames_.back().environment.empty() || frames_.back().environment == environment));
    }
    void Print(const std::string& text);
    void Define(std::string_view name, std::string_view params, std::string_view body);
    bool RunCommandText(std::string_view text);
    bool ReadKeyDefinition(const std::string& name);
    bool SetKeys();
    void SkipKeyFlags();
    bool ReadKeyPrefix(std::string& prefix);
    bool ProcessOptionsX();
    bool ApplyKeys(const std::string& prefix, const std::vector<std::string>& families, const Toks& list);
    bool KeyCall(const std::string& prefix, const std::vector<std::string>& families, const std::string& key,
                 const std::optional<Toks>& value, Toks& calls);
    bool AlignmentCommand(const std::string& name);
};

ClassCodeEvaluator::Engine::Engine()
{
    for (const std::string_view name : {"def",
                                        "gdef",
                                        "edef",
                                        "xdef",
                                        "protected@edef",
                                        "protected@xdef",
                                        "let",
                                        "futurelet",
                                        "global",
                                        "expandafter",
                                        "noexpand",
                                        "csname",
                                        "endcsname",
                                        "string",
                                        "meaning",
                                        "number",
                                        "romannumeral",
                                        "strip@pt",
                                        "the",
                                        "else",
                                        "fi",
                                        "or",
                                        "unless",
                                        "begingroup",
                                        "endgroup",
                                        "par",
                                        "newcommand",
                                        "renewcommand",
                                        "providecommand",
                                        "DeclareRobustCommand",
                                        "newenvironment",
                                        "renewenvironment",
                                        "newcounter",
                                        "newtheorem",
                                        "setcounter",
                                        "stepcounter",
                                        "refstepcounter",
                                        "@startsection",
                                        "addtocounter",
                                        "value",
                                        "arabic",
                                        "alph",
                                        "Alph",
                                        "roman",
                                        "Roman",
                                        "@arabic",
                                        "@alph",
                                        "@Alph",
                                        "@roman",
                                        "@Roman",
                                        "fnsymbol",
                                        "@fnsymbol",
                                        "@addtoreset",
                                        "counterwithin",
                                        "newcount",
                                        "newdimen",
                                        "newskip",
                                        "newlength",
                                        "newmuskip",
                                        "newtoks",
                                        "newbox",
                                        "newif",
                                        "newwrite",
                                        "newread",
                                        "newlanguage",
                                        "chardef",
                                        "mathchardef",
                                        "countdef",
                                        "advance",
                                        "multiply",
                                        "divide",
                                        "@ifnextchar",
                                        "kernel@ifnextchar",
                                        "@ifstar",
                                        "@ifundefined",
                                        "@ifpackageloaded",
                                        "@ifclassloaded",
                                        "IfFileExists",
                                        "DeclareOption",
                                        "ExecuteOptions",
                                        "ProcessOptions",
                                        "ProcessOptionsX",
                                        "RequirePackage",
                                        "LoadClass",
                                        "usepackage",
                                        "LoadClassWithOptions",
                                        "RequirePackageWithOptions",
                                        "AtBeginDocument",
                                        "AtEndDocument",
                                        "AtEndOfClass",
                                        "AtEndOfPackage",
                                        "endinput",
                                        "input",
                                        "InputIfFileExists",
                                        "begin",
                                        "end",
                                        "hbox",
                                        "vbox",
                                        "vtop",
                                        "setbox",
                                        "box",
                                        "copy",
                                        "unhbox",
                                        "unvbox",
                                        "unhcopy",
                                        "unvcopy",
                                        "vskip",
                                        "hskip",
                                        "kern",
                                        "mkern",
                                        "penalty",
                                        "hspace",
                                        "raise",
                                        "lower",
                                        "moveleft",
                                        "moveright",
                                        "hrule",
                                        "vrule",
                                        "\\",
                                        "space",
                                        "today",
                                        "detokenize",
                                        "ensuremath",
                                        "protected@write",
                                        "@checkend",
                                        "label",
                                        "newlabel",
                                        "ref",
                                        "makebox",
                                        "framebox",
                                        "parbox",
                                        "raisebox",
                                        "textcolor",
                                        "colorbox",
                                        "fcolorbox",
                                        "iftrue",
                                        "iffalse",
                                        "ifx",
                                        "if",
                                        "ifcat",
                                        "ifnum",
                                        "ifodd",
                                        "ifcase",
                                        "ifdim",
                                        "ifvmode",
                                        "ifhmode",
                                        "ifmmode",
                                        "ifinner",
                                        "ifdefined",
                                        "ifcsname",
                                        "ifvoid",
                                        "ifhbox",
                                        "ifvbox",
                                        "ifeof",
                                        "pagebreak",
                                        "nopagebreak",
                                        "linebreak",
                                        "nolinebreak",
                                        "thanks",
                                        "footnote",
                                        "marginpar",
                                        "setlength",
                                        "addtolength",
                                        "write",
                                        "openout",
                                        "closeout",
                                        "openin",
                                        "closein",
                                        "read",
                                        "catcode",
                                        "uccode",
                                        "lccode",
                                        "sfcode",
                                        "mathcode",
                                        "delcode",
                                        "wd",
                                        "ht",
                                        "dimen",
                                        "count",
                                        "dp",
                                        "lastbox",
                                        "uppercase",
                                        "lowercase",
                                        "MakeUppercase",
                                        "MakeLowercase",
                                        "ignorespacesafterend",
                                        "@ignoretrue",
                                        "CurrentOption",
                                        "DeclareOption*",
                                        "@",
                                        "item",
                                        "relax",
                                        "@ifdefinable",
                                        "@ifnotmtarg",
                                        "define@key",
                                        "define@cmdkey",
                                        "define@boolkey",
                                        "define@choicekey",
                                        "presetkeys",
                                        "setkeys",
                                        "endfirsthead",
                                        "endhead",
                                        "endfoot",
                                        "endlastfoot",
                                        "multicolumn",
                                        "multirow"})
        meanings_[std::string(name)] = Meaning{Meaning::kPrimitive, nullptr, std::string(name), {}, 0};
    for (const std::string_view name : kSilent) meanings_[std::string(name)] = Meaning{Meaning::kPrimitive, nullptr, "silent", {}, 0};
    for (const auto& [name, count] : kGobbling) meanings_[std::string(name)] = Meaning{Meaning::kPrimitive, nullptr, "gobble", {}, count};
    for (const std::string_view name : kPrinting) meanings_[std::string(name)] = Meaning{Meaning::kPrimitive, nullptr, "printing", {}, 0};
    for (const auto& [name, open] : kFontPrinting) meanings_[std::string(name)] = Meaning{Meaning::kPrimitive, nullptr, "font", {}, 0};
    for (const std::string_view name : kDimens) meanings_[std::string(name)] = Meaning{Meaning::kDimen, nullptr, std::string(name), {}, 0};
    // Its name must not begin with "if": it is no conditional of TeX's.
    meanings_["ifthenelse"] = Meaning{Meaning::kPrimitive, nullptr, "then-else", {}, 0};
    // etoolbox's tests take arguments: they are no TeX conditionals (no \fi).
    meanings_["ifundef"] = Meaning{Meaning::kPrimitive, nullptr, "undefined-test", {}, 0};
    meanings_["ifblank"] = Meaning{Meaning::kPrimitive, nullptr, "blank-test", {}, 0};
    meanings_["z@"] = Meaning{Meaning::kConstant, nullptr, "z@", {}, 0};
    // TeX's current language, the format's first.
    meanings_["language"] = Meaning{Meaning::kCount, nullptr, "language", {}, 0};
    counts_["language"] = 0;
    // The control symbols that print their character in text.
    for (const char c : {'%', '&', '#', '_', '$'})
        meanings_[std::string(1, c)] = Meaning{Meaning::kChar, nullptr, {}, Tok::Char(c, kOther), 0};
    // Outside a display TeX's \displaywidth is zero (a display sets it in its own group).
    meanings_["displaywidth"] = Meaning{Meaning::kDimen, nullptr, "displaywidth", {}, 0};
    dimens_["displaywidth"] = 0;
    // The evaluator sets no glue on a page: no skip was the last thing added.
    meanings_["lastskip"] = Meaning{Meaning::kDimen, nullptr, "lastskip", {}, 0};
    dimens_["lastskip"] = 0;
    dimens_["p@"] = 1;
    // The day TeX runs on: \today prints it, and code may set it anew (a
    // date a package writes to the .aux from a version line).
    {
        const std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        const std::pair<const char*, long> clock[] = {
            {"year", day.tm_year + 1900}, {"month", day.tm_mon + 1}, {"day", day.tm_mday}, {"time", day.tm_hour * 60 + day.tm_min}};
        for (const auto& [name, value] : clock) {
            meanings_[name] = Meaning{Meaning::kCount, nullptr, name, {}, 0};
            counts_[name] = value;
        }
    }
    meanings_["@temptokena"] = Meaning{Meaning::kToks, nullptr, "@temptokena", {}, 0};
    meanings_["toks@"] = Meaning{Meaning::kToks, nullptr, "toks@", {}, 0};
    Meaning tilde;
    tilde.kind = Meaning::kMacro;
    auto blank = std::make_shared<Macro>();
    blank->body.push_back(Tok::Char(' ', kSpace));
    tilde.macro = blank;
    meanings_["active~"] = tilde;
    const long saved = limit_;
    lenient_ = true;
    limit_ = kFileStepLimit;
    Run(Tokenize(kPrelude, true), kFileStepLimit);
    // The kernel's own macros are no file's.
    MarkFilesRead();
    kernel_ = std::move(filesDefine);
    filesDefine.clear();
    limit_ = saved;
}

const Meaning& ClassCodeEvaluator::Engine::Lookup(std::string_view name) const
{
    static const Meaning kNone;
    const auto it = meanings_.find(std::string(name));
    return it == meanings_.end() ? kNone : it->second;
}

bool ClassCodeEvaluator::Engine::Expandable(const Tok& t) const
{
    if (t.noexpand || t.kind == Tok::kParam || t.kind == Tok::kOut) return false;
    if (t.kind == Tok::kChar && t.cat != kActive) return false;
    const Meaning& m = MeaningOf(t);
    if (m.kind == Meaning::kMacro) return true;
    if (m.kind != Meaning::kPrimitive) return false;
    static const std::set<std::string, std::less<>> kExpandable = {
        "expandafter", "noexpand", "csname", "string",   "meaning",   "number", "romannumeral", "the",      "else",       "fi",
        "or",          "unless",   "value",  "arabic",   "alph",      "Alph",   "roman",        "Roman",    "@arabic",    "@alph",
        "@Alph",       "@roman",   "@Roman", "fnsymbol", "@fnsymbol", "space",  "today",        "strip@pt", "detokenize", "count"};
    return IsConditional(m) || kExpandable.count(m.name) != 0;
}

void ClassCodeEvaluator::Engine::Assign(const std::string& name, Meaning m, bool global)
{
    if (recordAssigned_) assigned_.insert(name);
    // A file's code that redefines one of the kernel's commands the
    // evaluator knows itself (a class's font sizes, \today) leaves the
    // evaluator's meaning: the file's would lead to typesetting it cannot
    // follow, and what such a command prints is the same.
    // The title block's commands are the exception: the kernel's only keep
    // their argument for \maketitle, so a class's own meaning (one that
    // prints the author's name in the margin at the call) is what it does.
    if (lenient_) {
        const Meaning& old = Lookup(name);
        if (old.kind == Meaning::kPrimitive && old.name != "relax" && !IsConditional(old) && !KeptForTitle(name)) return;
    }
    if (global) {
        for (Frame& f : frames_)
            f.saved.erase(std::remove_if(f.saved.begin(), f.saved.end(), [&](const Saved& s) { return !s.isCount && s.name == name; }),
                          f.saved.end());
    } else if (!frames_.empty()) {
        frames_.back().saved.push_back(Saved{name, false, Lookup(name), 0});
    }
    if (undoing_) undo_.push_back(Saved{name, false, Lookup(name), 0});
    meanings_[name] = std::move(m);
}

void ClassCodeEvaluator::Engine::AssignCount(const std::string& name, long value, bool global)
{
    if (global) {
        for (Frame& f : frames_)
            f.saved.erase(std::remove_if(f.saved.begin(), f.saved.end(), [&](const Saved& s) { return s.isCount && s.name == name; }),
                          f.saved.end());
    } else if (!frames_.empty()) {
        frames_.back().saved.push_back(Saved{name, true, {}, counts_[name]});
    }
    if (undoing_ && !numbering_) undo_.push_back(Saved{name, true, {}, counts_[name]});
    counts_[name] = value;
}

void ClassCodeEvaluator::Engine::BeginGroup(bool semisimple)
{
    Frame f;
    f.semisimple = semisimple;
    f.outStart = out_.size();
    f.spacingStart = spacing_;
    if (!semisimple && pendingBox_) {
        f.box = std::move(pendingBox_);
        f.globalBox = std::exchange(pendingGlobalBox_, false);
        pendingBox_.reset();
    }
    frames_.push_back(std::move(f));
}

bool ClassCodeEvaluator::Engine::EndGroup(bool semisimple)
{
    if (frames_.empty()) return lenient_ ? true : Fail();
    // A group's end that does not match its start (a brace closing an
    // environment's group) is an error: the group stays for its own end.
    if (frames_.back().semisimple != semisimple && !lenient_) return Fail();
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    for (auto it = f.savedToks.rbegin(); it != f.savedToks.rend(); ++it) toks_[it->first] = std::move(it->second);
    for (auto it = f.saved.rbegin(); it != f.saved.rend(); ++it) {
        if (it->isCount) counts_[it->name] = it->count;
        else meanings_[it->name] = it->meaning;
    }
    for (auto it = f.savedBoxes.rbegin(); it != f.savedBoxes.rend(); ++it) {
        if (it->second) boxes_[it->first] = *it->second;
        else boxes_.erase(it->first);
    }
    if (f.box) {
        if (f.globalBox) {
            for (Frame& outer : frames_) std::erase_if(outer.savedBoxes, [&](const auto& saved) { return saved.first == *f.box; });
        } else if (!frames_.empty()) {
            const auto old = boxes_.find(*f.box);
            frames_.back().savedBoxes.emplace_back(*f.box, old == boxes_.end() ? std::nullopt : std::optional<std::string>(old->second));
        }
        boxes_[*f.box] = out_.substr(std::min(f.outStart, out_.size()));
        if (spacing_ != f.spacingStart) boxesWithSpace_.insert(*f.box);
        else boxesWithSpace_.erase(*f.box);
        out_.resize(std::min(f.outStart, out_.size()));
    }
    return true;
}

bool ClassCodeEvaluator::Engine::NextExpanded(Tok& t)
{
    while (Next(t)) {
        if (!Expandable(t)) return true;
        if (!Expand(t)) return false;
    }
    return false;
}

bool ClassCodeEvaluator::Engine::SkipBlanks()
{
    while (const Tok* p = Peek()) {
        if (p->kind == Tok::kChar && p->cat == kSpace) {
            Tok t;
            Next(t);
        } else {
            break;
        }
    }
    return !failed_;
}

bool ClassCodeEvaluator::Engine::ReadBalanced(Toks& arg)
{
    int depth = 1;
    Tok t;
    while (Next(t)) {
        if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
        else if (t.kind == Tok::kChar && t.cat == kEnd && --depth == 0) return true;
        arg.push_back(std::move(t));
    }
    return Fail();
}

bool ClassCodeEvaluator::Engine::ReadArgument(Toks& arg)
{
    arg.clear();
    SkipBlanks();
    Tok t;
    if (!Next(t)) return Fail();
    if (t.kind == Tok::kChar && t.cat == kBegin) return ReadBalanced(arg);
    if (t.kind == Tok::kChar && t.cat == kEnd) return Fail();
    arg.push_back(std::move(t));
    return true;
}

bool ClassCodeEvaluator::Engine::ReadOptional(Toks& arg, bool& given)
{
    arg.clear();
    given = false;
    SkipBlanks();
    const Tok* p = Peek();
    if (p == nullptr || !p->IsChar('[')) return !failed_;
    Tok t;
    Next(t);
    given = true;
    int depth = 0;
    while (Next(t)) {
        if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
        else if (t.kind == Tok::kChar && t.cat == kEnd) --depth;
        else if (depth == 0 && t.IsChar(']')) {
            // One pair of braces around the whole is TeX's, not the argument's.
            StripWholeGroup(arg);
            return true;
        }
        arg.push_back(std::move(t));
    }
    return Fail();
}

// A braced name ({partnumber}), expanded.
bool ClassCodeEvaluator::Engine::ReadName(std::string& name)
{
    Toks arg;
    if (!ReadArgument(arg)) return false;
    Toks full;
    if (!ExpandFully(arg, full)) return false;
    name = TextOf(full);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    return true;
}

// The control sequence a definition defines: \name, or {\name}.
bool ClassCodeEvaluator::Engine::ReadCsToken(Tok& t)
{
    SkipBlanks();
    if (!Next(t)) return Fail();
    if (t.kind == Tok::kChar && t.cat == kBegin) {
        Toks arg;
        if (!ReadBalanced(arg)) return false;
        std::erase_if(arg, [](const Tok& x) { return x.kind == Tok::kChar && x.cat == kSpace; });
        if (arg.size() != 1) return Fail();
        t = arg.front();
    }
    if (t.kind != Tok::kCs && !(t.kind == Tok::kChar && t.cat == kActive)) return Fail();
    if (t.kind == Tok::kChar) t = Tok::Cs(std::string("active") + t.ch);
    return true;
}

bool ClassCodeEvaluator::Engine::ReadKeyword(std::string_view keyword)
{
    SkipBlanks();
    Toks seen;
    for (const char k : keyword) {
        Tok t;
        if (!NextExpanded(t)) {
            if (failed_ && !input_.empty()) return false;
            failed_ = false;
            for (auto it = seen.rbegin(); it != seen.rend(); ++it) Back(*it);
            return false;
        }
        const bool match = t.kind == Tok::kChar && (t.ch == k || t.ch == k - 'a' + 'A');
        seen.push_back(std::move(t));
        if (!match) {
            for (auto it = seen.rbegin(); it != seen.rend(); ++it) Back(*it);
            return false;
        }
    }
    return true;
}

bool ClassCodeEvaluator::Engine::ReadInt(long& value)
{
    bool negative = false;
    Tok t;
    for (;;) {
        if (!NextExpanded(t)) return Fail();
        if (t.kind == Tok::kChar && t.cat == kSpace) continue;
        if (t.IsChar('-')) negative = !negative;
        else if (!t.IsChar('+')) break;
    }
    if (t.kind == Tok::kChar && t.ch >= '0' && t.ch <= '9') {
        value = t.ch - '0';
        for (;;) {
            Tok d;
            if (input_.empty()) break;
            // The \or, \else or \fi of the conditional whose test this
            // number is ends it without being expanded (\ifcase\state\or:
            // TeX puts a \relax before it).
            if (const Tok* p = Peek(); p && p->kind == Tok::kCs && testBelow_ == conditions_.size()) {
                const Meaning& pm = MeaningOf(*p);
                if (pm.kind == Meaning::kPrimitive && (pm.name == "or" || pm.name == "else" || pm.name == "fi")) break;
            }
            if (!NextExpanded(d)) {
                if (failed_) return false;
                break;
            }
            if (d.kind == Tok::kChar && d.ch >= '0' && d.ch <= '9' && d.cat == kOther) {
                value = value * 10 + (d.ch - '0');
                if (value > 1000000000) return Fail();
            } else {
                if (!(d.kind == Tok::kChar && d.cat == kSpace)) Back(std::move(d));
                break;
            }
        }
    } else if (t.IsChar('"') || t.IsChar('\'')) {
        // A hexadecimal ("8000) or octal ('777) number.
        const int base = t.ch == '"' ? 16 : 8;
        value = 0;
        int digits = 0;
        for (;;) {
            Tok d;
            if (input_.empty() || !NextExpanded(d)) {
                if (failed_) return false;
                break;
            }
            const int digit = d.kind != Tok::kChar                       ? -1
                              : d.ch >= '0' && d.ch <= '9'               ? d.ch - '0'
                              : base == 16 && d.ch >= 'A' && d.ch <= 'F' ? d.ch - 'A' + 10
                                                                         : -1;
            if (digit < 0 || digit >= base) {
                if (!(d.kind == Tok::kChar && d.cat == kSpace)) Back(std::move(d));
                break;
            }
            value = value * base + digit;
            if (++digits > 8) return Fail();
        }
        if (digits == 0) return Fail();
    } else if (t.IsChar('`')) {
        Tok c;
        if (!Next(c)) return Fail();
        value = c.kind == Tok::kChar ? static_cast<unsigned char>(c.ch) : (c.name.size() == 1 ? static_cast<unsigned char>(c.name[0]) : 0);
        SkipBlanks();
    } else if (t.kind == Tok::kCs) {
        const Meaning& m = MeaningOf(t);
        if (m.kind == Meaning::kCount) value = counts_[m.name];
        else if (m.kind == Meaning::kConstant) value = m.value;
        else return Fail();
    } else {
        return Fail();
    }
    if (negative) value = -value;
    return true;
}

bool ClassCodeEvaluator::Engine::ReadCalcSum(long& value)
{
    if (!ReadCalcTerm(value)) return false;
    for (;;) {
        SkipBlanks();
        const Tok* p = Peek();
        if (!p || !(p->IsChar('+') || p->IsChar('-'))) return true;
        Tok sign;
        Next(sign);
        long term = 0;
        if (!ReadCalcTerm(term)) return false;
        value = sign.ch == '+' ? value + term : value - term;
        if (value > 2147483647L || value < -2147483647L) return Fail();
    }
}

bool ClassCodeEvaluator::Engine::ReadCalcTerm(long& value)
{
    if (!ReadCalcFactor(value)) return false;
    for (;;) {
        SkipBlanks();
        const Tok* p = Peek();
        if (!p || !(p->IsChar('*') || p->IsChar('/'))) return true;
        Tok op;
        Next(op);
        SkipBlanks();
        if (const Tok* r = Peek(); r && r->IsCs("real")) {
            // The value so far scaled by a decimal as TeX scales a register
            // (calc's \real); a division by one is no rule the evaluator
            // follows.
            Tok real;
            Next(real);
            Toks arg;
            std::string factor;
            if (op.ch == '/' || !ReadArgument(arg) || !ExpandedText(arg, factor)) return Fail();
            const std::optional<long> scaled = CountTimesDecimal(value, factor);
            if (!scaled) return Fail();
            value = *scaled;
            continue;
        }
        long factor = 0;
        if (!ReadCalcFactor(factor)) return false;
        if (op.ch == '/' && factor == 0) return Fail();
        // TeX's \divide cuts towards zero, as C++ does.
        const long long product = op.ch == '*' ? static_cast<long long>(value) * factor : value / factor;
        if (product > 2147483647LL || product < -2147483647LL) return Fail();
        value = static_cast<long>(product);
    }
}

bool ClassCodeEvaluator::Engine::ReadCalcFactor(long& value)
{
    SkipBlanks();
    if (const Tok* p = Peek(); p && p->IsChar('(')) {
        Tok open, close;
        Next(open);
        if (!ReadCalcSum(value)) return false;
        SkipBlanks();
        if (!Next(close) || !close.IsChar(')')) return Fail();
        return true;
    }
    return ReadInt(value);
}

bool ClassCodeEvaluator::Engine::ExpandedText(const Toks& arg, std::string& text)
{
    Toks saved;
    saved.swap(input_);
    const std::size_t left = std::exchange(originalLeft_, 0);
    Push(arg);
    bool read = true;
    while (read && !input_.empty()) {
        Tok t;
        if (!NextExpanded(t)) read = false;
        else if (t.kind != Tok::kChar) read = false;
        else if (t.cat != kBegin && t.cat != kEnd) text += t.ch;
    }
    input_.swap(saved);
    originalLeft_ = left;
    return read;
}

void ClassCodeEvaluator::Engine::TakePackageArithmetic(std::string_view package)
{
    if (package == "fp") {
        for (const std::string_view operation : {"add", "sub", "mul", "div", "round", "trunc", "clip"}) {
            std::string command = "FP" + std::string(operation);
            meanings_[command] = Meaning{Meaning::kPrimitive, nullptr, "fp-" + std::string(operation), {}, 0};
        }
    } else if (package == "siunitx") {
        meanings_["num"] = Meaning{Meaning::kPrimitive, nullptr, "number-as-given", {}, 0};
    }
}

// Reads a length (a number and a unit, or a register, and for glue its
// plus and minus parts). value gets it in points where it is known: a
// register the files set or allocated, a unit of fixed size (the font's em
// and ex taken as ten and four points); none for one of the page's
// layout (\textwidth) whose value only TeX's set-up gives.
bool ClassCodeEvaluator::Engine::ReadBoxRegister(std::string& box)
{
    Tok reg;
    if (!NextExpanded(reg)) return Fail();
    const Meaning& r = MeaningOf(reg);
    if (r.kind == Meaning::kBox) {
        box = r.name;
        return true;
    }
    Back(reg);
    long n = 0;
    if (!ReadInt(n)) return false;
    box = "box" + std::to_string(n);
    return true;
}

std::optional<double> ClassCodeEvaluator::Engine::BoxSize(std::string_view which, const std::string& box)
{
    unknownSizeSign_ = 0;
    const auto it = boxes_.find(box);
    if (it == boxes_.end()) return 0.0;
    const bool printsNothing = it->second.empty() && boxesWithSpace_.count(box) == 0;
    if (printsNothing) return 0.0;
    const bool visible = std::any_of(it->second.begin(), it->second.end(), [](char c) { return c != ' ' && c != '\n'; });
    if (which == "wd" && visible) unknownSizeSign_ = 1;
    return std::nullopt;
}

bool ClassCodeEvaluator::Engine::PositiveLayoutLength(std::string_view name)
{
    // The page's measures and the distance of its lines: whatever the class
    // makes them, they are more than zero.
    static const std::set<std::string, std::less<>> kPositive = {"baselineskip", "textwidth", "textheight", "linewidth",
                                                                 "columnwidth",  "hsize",     "vsize"};
    return kPositive.count(name) != 0;
}

std::string ClassCodeEvaluator::Engine::DimenRegister(long n)
{
    std::string name = "dimen" + std::to_string(n);
    if (Lookup(name).kind == Meaning::kUndefined) meanings_[name] = Meaning{Meaning::kDimen, nullptr, name, {}, 0};
    return name;
}

bool ClassCodeEvaluator::Engine::ReadDimen(bool glue, std::optional<double>* value)
{
    if (value != nullptr) value->reset();
    Tok t;
    double sign = 1;
    for (;;) {
        if (!NextExpanded(t)) return Fail();
        if (t.kind == Tok::kChar && t.cat == kSpace) continue;
        if (t.IsChar('-')) sign = -sign;
        else if (!t.IsChar('+')) break;
    }
    auto registerValue = [this](const Meaning& m) -> std::optional<double> {
        if (m.kind == Meaning::kConstant) return static_cast<double>(m.value);
        if (m.kind == Meaning::kCount) return static_cast<double>(counts_[m.name]);
        const auto known = dimens_.find(m.name);
        return known == dimens_.end() ? std::nullopt : std::optional<double>(known->second);
    };
    if (t.kind == Tok::kCs && MeaningOf(t).kind == Meaning::kPrimitive) {
        const std::string which = MeaningOf(t).name;
        if (which == "dimen") {
            long n = 0;
            if (!ReadInt(n)) return false;
            t = Tok::Cs(DimenRegister(n));
        } else if (which == "wd" || which == "ht" || which == "dp") {
            std::string box;
            if (!ReadBoxRegister(box)) return false;
            const std::optional<double> size = BoxSize(which, box);
            if (value != nullptr && size) *value = sign * *size;
            unknownSizeSign_ *= static_cast<int>(sign);
            return !failed_;
        }
    }
    std::optional<double> factor;
    if (t.kind == Tok::kChar && ((t.ch >= '0' && t.ch <= '9') || t.ch == '.' || t.ch == ',')) {
        std::string digits(1, t.ch == ',' ? '.' : t.ch);
        while (Peek() != nullptr) {
            Tok d;
            if (!NextExpanded(d)) break;
            if (d.kind == Tok::kChar && ((d.ch >= '0' && d.ch <= '9') || d.ch == '.' || d.ch == ',') && d.cat == kOther) {
                digits.push_back(d.ch == ',' ? '.' : d.ch);
                continue;
            }
            Back(std::move(d));
            break;
        }
        factor = std::strtod(digits.c_str(), nullptr);
    } else if (t.kind == Tok::kCs) {
        const Meaning& m = MeaningOf(t);
        if (m.kind == Meaning::kDimen || (m.kind == Meaning::kConstant && m.name == "z@")) {
            const std::optional<double> v = registerValue(m);
            SkipBlanks();
            if (glue) {
                if (ReadKeyword("plus")) ReadDimen(false);
                if (ReadKeyword("minus")) ReadDimen(false);
            }
            if (value != nullptr && v) *value = sign * *v;
            if (!v && PositiveLayoutLength(m.name)) unknownSizeSign_ = static_cast<int>(sign);
            return !failed_;
        }
        if (m.kind != Meaning::kCount && m.kind != Meaning::kConstant) return Fail();
        factor = registerValue(m);
    } else {
        return Fail();
    }
    SkipBlanks();
    // The unit: a register, or letters.
    std::optional<double> unit;
    Tok u;
    if (!NextExpanded(u)) return Fail();
    if (u.kind == Tok::kCs) {
        const Meaning& m = MeaningOf(u);
        if (m.kind != Meaning::kDimen && !(m.kind == Meaning::kConstant && m.name == "z@")) return Fail();
        unit = registerValue(m);
        if (!unit && factor && *factor != 0 && PositiveLayoutLength(m.name))
            unknownSizeSign_ = static_cast<int>(sign) * (*factor > 0 ? 1 : -1);
    } else {
        Back(std::move(u));
        ReadKeyword("true");
        static constexpr std::pair<std::string_view, double> kUnits[] = {
            {"pt", 1.0},          {"pc", 12.0},         {"in", 72.27},         {"bp", 72.27 / 72},
            {"cm", 72.27 / 2.54}, {"mm", 72.27 / 25.4}, {"dd", 1238.0 / 1157}, {"cc", 12 * 1238.0 / 1157},
            {"sp", 1.0 / 65536},  {"em", 10.0},         {"ex", 4.3},           {"mu", 10.0 / 18},
            {"px", 1.0}};
        for (const auto& [name, size] : kUnits) {
            if (ReadKeyword(name)) {
                unit = size;
                break;
            }
        }
        if (!unit && ReadKeyword("fil")) {
            unit = 0.0;  // an infinite stretch: no length of its own
            while (ReadKeyword("l")) {}
        }
        if (!unit) return Fail();
    }
    SkipBlanks();
    if (glue) {
        if (ReadKeyword("plus")) ReadDimen(false);
        if (ReadKeyword("minus")) ReadDimen(false);
    }
    if (value != nullptr && factor && unit) *value = sign * *factor * *unit;
    return !failed_;
}

std::string ClassCodeEvaluator::Engine::TextOf(const Toks& list) const
{
    std::string s;
    for (const Tok& t : list) {
        if (t.kind == Tok::kChar) s.push_back(t.ch);
        else if (t.kind == Tok::kCs) s += "\\" + t.name;
        else if (t.kind == Tok::kOut) s += t.name;
    }
    return s;
}

std::string ClassCodeEvaluator::Engine::WrittenText(const Toks& list)
{
    std::string s;
    for (const Tok& t : list) {
        if (t.kind == Tok::kChar) s.push_back(t.ch);
        else if (t.kind == Tok::kParam) s.push_back('#');
        else if (t.kind == Tok::kCs) {
            s += "\\" + t.name;
            if (t.name.size() > 1 || (t.name.size() == 1 && std::isalpha(static_cast<unsigned char>(t.name[0])))) s.push_back(' ');
        }
    }
    return s;
}

// What \write sends to a file prints nothing on the page. What it sends to
// LaTeX's .aux (\@auxout) is kept as TeX writes it, expanded as \edef
// expands (\protected@write keeps what \protect guards), for TeX's next
// run, which reads it at \begin{document} (ReadAux). Text the evaluator
// cannot expand is not kept; the call goes on.
bool ClassCodeEvaluator::Engine::Write(bool isProtected)
{
    // The stream (a register, a number) up to the text's brace; that of
    // \protected@write is its own argument, before the code it runs first.
    Tok stream;
    bool aux = false;
    while (Next(stream) && !(stream.kind == Tok::kChar && stream.cat == kBegin)) {
        if (stream.IsCs("@auxout")) aux = true;
        if (stream.kind == Tok::kCs && MeaningOf(stream).kind == Meaning::kMacro) return Fail();
    }
    if (failed_) return false;
    Back(stream);
    Toks setup, text;
    if (isProtected && !ReadArgument(setup)) return false;
    if (!ReadArgument(text)) return false;
    if (!aux) return true;
    Toks expanded;
    if (ExpandFully(text, expanded)) auxWritten += WrittenText(expanded) + "\n";
    failed_ = steps_ > limit_;
    return !failed_;
}

// The end of a table: one this run set whole prints as the table's TeX,
// kept for the writer (its cells' text as printed, a tab and a row end
// where TeX's are); another's cells print one after another.
void ClassCodeEvaluator::Engine::TableEnd(const Frame& table)
{
    if (!table.tableColumns) return;
    const std::size_t from = std::min(table.tableStart, out_.size());
    std::string cells = out_.substr(from);
    if (table.tableRun != runs_ || cells.find_first_of(std::string{kKeptOpen, kKeptClose}) != std::string::npos) {
        out_ = AsBlanks(std::move(out_), from);
        return;
    }
    std::string tex = "\\begin{tabular}{" + *table.tableColumns + "}";
    for (const char c : cells) {
        if (c == kTabMark) tex += " & ";
        else if (c == kRowMark) tex += "\\\\\n";
        else tex.push_back(c);
    }
    out_.resize(from);
    out_ += kKeptOpen + tex + "\\end{tabular}" + kKeptClose;
}

void ClassCodeEvaluator::Engine::Print(const std::string& text)
{
    for (const char c : text) {
        if (c == ' ') {
            if (!out_.empty() && out_.back() != ' ') out_.push_back(' ');
            continue;
        }
        vertical_ = false;
        if (c == '%' || c == '&' || c == '#' || c == '_' || c == '$') out_.push_back('\\');
        out_.push_back(c);
    }
}

// The parameter text and body of \def; with expanded, the body expanded
// fully (\edef).
bool ClassCodeEvaluator::Engine::ReadDefinition(Macro& m, bool expanded)
{
    Tok t;
    while (Next(t)) {
        if (t.kind == Tok::kChar && t.cat == kBegin) break;
        if (t.kind == Tok::kChar && t.cat == kParamChar) {
            Tok d;
            if (!Next(d)) return Fail();
            if (d.kind == Tok::kChar && d.ch >= '1' && d.ch <= '9') {
                Tok p;
                p.kind = Tok::kParam;
                p.param = d.ch - '0';
                m.count = std::max(m.count, p.param);
                m.params.push_back(p);
                continue;
            }
            if (d.kind == Tok::kChar && d.cat == kBegin) {
                // #{ : the argument ends at a brace, which stays.
                Back(d);
                m.params.push_back(d);
                break;
            }
            return Fail();
        }
        m.params.push_back(std::move(t));
    }
    if (failed_) return false;
    if (!m.params.empty() && m.params.back().kind == Tok::kChar && m.params.back().cat == kBegin) {
        Tok open;
        Next(open);
    }
    Toks raw;
    if (!ReadBalanced(raw)) return false;
    Toks body = WithParameters(raw);
    if (expanded) {
        // The parameters stay parameters through the expansion.
        if (!ExpandFully(body, m.body)) return false;
    } else {
        m.body = std::move(body);
    }
    return true;
}

// Expands a list as \edef does: every expandable token until only
// unexpandable ones are left (\noexpand's and \protect's stay as written).
bool ClassCodeEvaluator::Engine::ExpandFully(const Toks& in, Toks& out)
{
    Toks saved;
    saved.swap(input_);
    const std::size_t left = std::exchange(originalLeft_, 0);
    Push(in);
    Tok t;
    bool ok = true;
    while (ok && !input_.empty()) {
        if (!Next(t)) {
            ok = false;
            break;
        }
        if (t.noexpand) {
            t.noexpand = false;
            out.push_back(std::move(t));
            continue;
        }
        if (t.IsCs("protect")) {
            Tok n;
            if (Next(n)) out.push_back(std::move(n));
            continue;
        }
        if (t.kind == Tok::kCs && t.name == "the") {
            if (!Expand(t)) ok = false;
            continue;
        }
        if (Expandable(t)) {
            if (!Expand(t)) ok = false;
            continue;
        }
        out.push_back(std::move(t));
    }
    input_.swap(saved);
    originalLeft_ = left;
    Toks rest;
    rest.swap(saved);
    (void)rest;
    if (!ok) return Fail();
    return !failed_;
}

bool ClassCodeEvaluator::Engine::ExpandMacro(const Tok& call, const Macro& m)
{
    std::vector<Toks> args(10);
    std::size_t i = 0;
    int first = 1;
    if (m.optional) {
        bool given = false;
        if (!ReadOptional(args[1], given)) return false;
        if (!given) args[1] = *m.optional;
        first = 2;
    }
    (void)call;
    if (m.optional) {
        for (int n = first; n <= m.count; ++n)
            if (!ReadArgument(args[n])) return false;
    } else {
        while (i < m.params.size()) {
            const Tok& p = m.params[i];
            if (p.kind != Tok::kParam) {
                // A delimiter before the first parameter must stand as written.
                Tok t;
                if (!Next(t) || !t.Same(p)) return Fail();
                ++i;
                continue;
            }
            Toks delimiter;
            std::size_t j = i + 1;
            while (j < m.params.size() && m.params[j].kind != Tok::kParam) delimiter.push_back(m.params[j++]);
            Toks& arg = args[p.param];
            if (delimiter.empty()) {
                if (!ReadArgument(arg)) return false;
            } else {
                int depth = 0;
                Tok t;
                bool done = false;
                while (!done) {
                    if (!Next(t)) {
                        // The text a call is given ends where its paragraph
                        // does: an argument delimited by \par ends there.
                        if (!input_.empty() || depth != 0 || !delimiter.back().IsCs("par")) return Fail();
                        arg.insert(arg.end(), delimiter.begin(), delimiter.end());
                        break;
                    }
                    if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
                    if (t.kind == Tok::kChar && t.cat == kEnd) --depth;
                    arg.push_back(std::move(t));
                    if (depth == 0 && arg.size() >= delimiter.size() &&
                        std::equal(delimiter.begin(), delimiter.end(), arg.end() - static_cast<long>(delimiter.size()),
                                   [](const Tok& a, const Tok& b) { return a.Same(b); }))
                        done = true;
                }
                arg.resize(arg.size() - delimiter.size());
                StripWholeGroup(arg);
            }
            i = j;
        }
    }
    Toks body;
    body.reserve(m.body.size());
    for (const Tok& t : m.body) {
        if (t.kind == Tok::kParam) body.insert(body.end(), args[t.param].begin(), args[t.param].end());
        else body.push_back(t);
    }
    for (Tok& t : body) { t.source = -1; }
    Push(body);
    return !failed_;
}

bool ClassCodeEvaluator::Engine::ConditionToken(const Tok& t, int& code, int& cat)
{
    if (t.kind == Tok::kChar && t.cat != kActive) {
        code = static_cast<unsigned char>(t.ch);
        cat = t.cat;
        return true;
    }
    const Meaning& m = MeaningOf(t);
    if (t.noexpand || m.kind != Meaning::kChar) {
        if (m.kind == Meaning::kChar) {
            code = static_cast<unsigned char>(m.ch.ch);
            cat = m.ch.cat;
        } else {
            code = 256;
            cat = 16;
        }
        return true;
    }
    code = static_cast<unsigned char>(m.ch.ch);
    cat = m.ch.cat;
    return true;
}

bool ClassCodeEvaluator::Engine::Condition(const std::string& name, bool& truth)
{
    if (name == "iftrue") truth = true;
    else if (name == "iffalse") truth = false;
    else if (name == "ifx") {
        Tok a, b;
        if (!Next(a) || !Next(b)) return Fail();
        const Meaning ma = a.kind == Tok::kChar && a.cat != kActive ? Meaning{Meaning::kChar, nullptr, {}, a, 0} : MeaningOf(a);
        const Meaning mb = b.kind == Tok::kChar && b.cat != kActive ? Meaning{Meaning::kChar, nullptr, {}, b, 0} : MeaningOf(b);
        truth = SameMeaning(ma, mb);
    } else if (name == "if" || name == "ifcat") {
        Tok a, b;
        if (!NextExpanded(a) || !NextExpanded(b)) return Fail();
        int ca = 0, ka = 0, cb = 0, kb = 0;
        ConditionToken(a, ca, ka);
        ConditionToken(b, cb, kb);
        truth = name == "if" ? ca == cb : ka == kb;
    } else if (name == "ifnum") {
        long a = 0, b = 0;
        if (!ReadInt(a)) return false;
        Tok rel;
        SkipBlanks();
        if (!NextExpanded(rel) || rel.kind != Tok::kChar) return Fail();
        if (!ReadInt(b)) return false;
        truth = rel.ch == '<' ? a < b : rel.ch == '>' ? a > b : rel.ch == '=' ? a == b : (Fail(), false);
    } else if (name == "ifdim") {
        std::optional<double> a, b;
        unknownSizeSign_ = 0;
        if (!ReadDimen(false, &a)) return false;
        const int signA = std::exchange(unknownSizeSign_, 0);
        Tok rel;
        SkipBlanks();
        if (!NextExpanded(rel) || rel.kind != Tok::kChar) return Fail();
        if (!ReadDimen(false, &b)) return false;
        const int signB = std::exchange(unknownSizeSign_, 0);
        // A box's width known only to be more than zero is compared with
        // zero alone.
        if (!a && signA != 0 && b && *b == 0) a = signA;
        else if (!b && signB != 0 && a && *a == 0) b = signB;
        if (!a || !b) return Fail();
        truth = rel.ch == '<' ? *a < *b : rel.ch == '>' ? *a > *b : rel.ch == '=' ? *a == *b : (Fail(), false);
    } else if (name == "ifodd") {
        long a = 0;
        if (!ReadInt(a)) return false;
        truth = a % 2 != 0;
    } else if (name == "ifvmode") truth = vertical_;
    else if (name == "ifhmode") truth = !vertical_;
    else if (name == "ifmmode" || name == "ifinner") truth = false;
    else if (name == "ifdefined") {
        Tok a;
        if (!Next(a)) return Fail();
        truth = MeaningOf(a).kind != Meaning::kUndefined;
    } else if (name == "ifcsname") {
        Toks list;
        Tok t;
        while (NextExpanded(t) && !t.IsCs("endcsname")) list.push_back(t);
        if (failed_) return false;
        truth = Lookup(TextOf(list)).kind != Meaning::kUndefined;
    } else if (name == "ifvoid" || name == "ifhbox" || name == "ifvbox") {
        Tok t;
        if (!NextExpanded(t)) return Fail();
        const Meaning& m = MeaningOf(t);
        if (m.kind != Meaning::kBox) return Fail();
        const auto it = boxes_.find(m.name);
        const bool empty = it == boxes_.end();
        truth = name == "ifvoid" ? empty : (name == "ifhbox" && !empty);
    } else if (name == "ifeof") {
        long n = 0;
        if (!ReadInt(n)) return false;
        truth = true;
    } else {
        return Fail();  // \ifdim and what else needs TeX's typesetting
    }
    return true;
}

namespace {

bool IsConnective(const Tok& t)
{
    return t.kind == Tok::kCs && (t.name == "or" || t.name == "OR" || t.name == "and" || t.name == "AND" || t.name == ")");
}

void SkipSpaces(const Toks& list, std::size_t& at)
{
    while (at < list.size() && list[at].kind == Tok::kChar && list[at].cat == kSpace) ++at;
}

// One argument of a test of \ifthenelse: a braced group's tokens, or one token.
bool TestArgument(const Toks& list, std::size_t& at, Toks& arg)
{
    SkipSpaces(list, at);
    if (at >= list.size()) return false;
    if (!(list[at].kind == Tok::kChar && list[at].cat == kBegin)) {
        arg.push_back(list[at++]);
        return true;
    }
    int depth = 0;
    for (++at; at < list.size(); ++at) {
        const Tok& t = list[at];
        if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
        if (t.kind == Tok::kChar && t.cat == kEnd && depth-- == 0) {
            ++at;
            return true;
        }
        arg.push_back(t);
    }
    return false;
}

}  // namespace

// The test of \ifthenelse (of LaTeX's ifthen package): tests joined by
// \and and \or (\and binding closer), \not before one, \( \) around
// some; each test is \equal (both sides expanded in full), \boolean,
// \isodd, \lengthtest, \isundefined or a comparison of numbers.
bool ClassCodeEvaluator::Engine::IfThenTest(const Toks& test, std::size_t& at, bool& truth, int depth)
{
    if (depth > 20) return false;
    truth = false;
    bool term = true;  // the \and chain read so far
    for (;;) {
        SkipSpaces(test, at);
        bool negate = false;
        while (at < test.size() && (test[at].IsCs("not") || test[at].IsCs("NOT"))) {
            negate = !negate;
            ++at;
            SkipSpaces(test, at);
        }
        bool one = false;
        if (at < test.size() && test[at].IsCs("(")) {
            ++at;
            if (!IfThenTest(test, at, one, depth + 1)) return false;
            SkipSpaces(test, at);
            if (at >= test.size() || !test[at].IsCs(")")) return false;
            ++at;
        } else if (!IfThenAtom(test, at, one)) {
            return false;
        }
        term = term && (one != negate);
        SkipSpaces(test, at);
        if (at < test.size() && (test[at].IsCs("and") || test[at].IsCs("AND"))) {
            ++at;
            continue;
        }
        truth = truth || term;
        if (at < test.size() && (test[at].IsCs("or") || test[at].IsCs("OR"))) {
            ++at;
            term = true;
            continue;
        }
        return true;
    }
}

bool ClassCodeEvaluator::Engine::IfThenAtom(const Toks& test, std::size_t& at, bool& truth)
{
    SkipSpaces(test, at);
    if (at >= test.size()) return false;
    const Tok head = test[at];
    Toks a, b;
    if (head.IsCs("equal")) {
        ++at;
        Toks ea, eb;
        if (!TestArgument(test, at, a) || !TestArgument(test, at, b)) return false;
        if (!ExpandFully(a, ea) || !ExpandFully(b, eb)) return false;
        truth = TextOf(ea) == TextOf(eb);
        return true;
    }
    if (head.IsCs("isundefined")) {
        ++at;
        if (!TestArgument(test, at, a) || a.size() != 1) return false;
        truth = MeaningOf(a[0]).kind == Meaning::kUndefined;
        return true;
    }
    // The others are TeX's own conditionals, run on the test's tokens.
    Toks conditional;
    if (head.IsCs("boolean") || head.IsCs("isodd") || head.IsCs("lengthtest")) {
        ++at;
        if (!TestArgument(test, at, a)) return false;
        if (head.IsCs("boolean")) {
            conditional.push_back(Tok::Cs("if" + TextOf(a)));
            if (!IsConditional(Lookup("if" + TextOf(a)))) return false;
        } else {
            conditional.push_back(Tok::Cs(head.IsCs("isodd") ? "ifodd" : "ifdim"));
            conditional.insert(conditional.end(), a.begin(), a.end());
            conditional.push_back(Tok::Cs("relax"));
        }
    } else {
        conditional.push_back(Tok::Cs("ifnum"));
        int depth = 0;
        for (; at < test.size() && !(depth == 0 && IsConnective(test[at])); ++at) {
            const Tok& t = test[at];
            if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
            if (t.kind == Tok::kChar && t.cat == kEnd) --depth;
            conditional.push_back(t);
        }
        conditional.push_back(Tok::Cs("relax"));
    }
    conditional.push_back(Tok::Cs("thenelse@true"));
    conditional.push_back(Tok::Cs("else"));
    conditional.push_back(Tok::Cs("thenelse@false"));
    conditional.push_back(Tok::Cs("fi"));
    Toks out;
    if (!ExpandFully(conditional, out)) return false;
    // \relax after a number ends it and stays in the text TeX reads.
    std::erase_if(out, [](const Tok& t) { return t.IsCs("relax") || (t.kind == Tok::kChar && t.cat == kSpace); });
    if (out.size() != 1 || out[0].kind != Tok::kCs) return false;
    truth = out[0].name == "thenelse@true";
    return true;
}

// Skips the tokens of a conditional's branch not taken: to its \else (or,
// in an \ifcase, to the ors-th \or), or its \fi. atElse: it stopped at
// \else or \or (a branch to run follows).
bool ClassCodeEvaluator::Engine::SkipBranch(bool orAllowed, int ors, bool& atElse)
{
    int depth = 0;
    Tok t;
    while (Next(t)) {
        if (t.kind != Tok::kCs) continue;
        const Meaning& m = MeaningOf(t);
        if (OpensConditional(t)) {
            ++depth;
            continue;
        }
        if (m.kind != Meaning::kPrimitive) continue;
        if (m.name == "fi") {
            if (depth == 0) {
                atElse = false;
                return true;
            }
            --depth;
        } else if (depth == 0 && m.name == "else" && ors >= 0) {
            atElse = true;
            return true;
        } else if (depth == 0 && m.name == "or" && orAllowed && ors > 0) {
            if (--ors == 0) {
                atElse = true;
                return true;
            }
        }
    }
    return Fail();
}

bool ClassCodeEvaluator::Engine::Expand(const Tok& t)
{
    const Meaning& m = MeaningOf(t);
    if (m.kind == Meaning::kMacro) {
        const std::shared_ptr<const Macro> macro = m.macro;  // the call may redefine it
        return ExpandMacro(t, *macro);
    }
    const std::string name = m.name;
    if (name == "count") {
        // A count register by its number (\count0) stands for that
        // register wherever it is read, assigned or advanced.
        long n = 0;
        if (!ReadInt(n) || n < 0 || n > 32767) return Fail();
        const std::string reg = "count" + std::to_string(n);
        if (Lookup(reg).kind == Meaning::kUndefined) meanings_[reg] = Meaning{Meaning::kCount, nullptr, reg, {}, 0};
        Back(Tok::Cs(reg));
        return true;
    }
    if (IsConditional(m) || name == "unless") {
        bool negate = false;
        std::string which = name;
        if (name == "unless") {
            Tok n;
            if (!Next(n) || !IsConditional(MeaningOf(n))) return Fail();
            negate = true;
            which = MeaningOf(n).name;
        }
        if (which == "ifcase") {
            long n = 0;
            const std::optional<std::size_t> outer = std::exchange(testBelow_, conditions_.size());
            const bool read = ReadInt(n);
            testBelow_ = outer;
            if (!read) return false;
            if (n == 0) {
                conditions_.push_back(2);
                return true;
            }
            bool atElse = false;
            if (!SkipBranch(true, static_cast<int>(n), atElse)) return false;
            if (atElse) conditions_.push_back(2);
            return true;
        }
        // A test may open conditionals of its own (a number read on into
        // the \ifnum on the next line): as in TeX they stay open above
        // this one, and an \else met before their \fi is theirs.
        const std::size_t below = conditions_.size();
        bool truth = false;
        const std::optional<std::size_t> outer = std::exchange(testBelow_, below);
        const bool tested = Condition(which, truth);
        testBelow_ = outer;
        if (!tested) return false;
        if (negate) truth = !truth;
        const auto self = conditions_.begin() + static_cast<std::ptrdiff_t>(std::min(below, conditions_.size()));
        if (truth) {
            conditions_.insert(self, 1);
            return true;
        }
        bool atElse = false;
        for (;;) {
            if (!SkipBranch(false, 0, atElse)) return false;
            if (conditions_.size() <= below) break;
            if (!atElse) conditions_.pop_back();
        }
        if (atElse) conditions_.push_back(1);
        return true;
    }
    if (name == "else" || name == "or") {
        if (conditions_.empty()) return lenient_ ? true : Fail();
        conditions_.pop_back();
        // The branch run ends here: the rest up to \fi is skipped.
        int depth = 0;
        Tok s;
        while (Next(s)) {
            if (s.kind != Tok::kCs) continue;
            const Meaning& sm = MeaningOf(s);
            if (OpensConditional(s)) ++depth;
            else if (sm.kind == Meaning::kPrimitive && sm.name == "fi" && depth-- == 0) return true;
        }
        return Fail();
    }
    if (name == "fi") {
        if (conditions_.empty()) return lenient_ ? true : Fail();
        conditions_.pop_back();
        return true;
    }
    if (name == "expandafter") {
        Tok a, b;
        if (!Next(a) || !Next(b)) return Fail();
        if (Expandable(b)) {
            if (!Expand(b)) return false;
        } else {
            Back(std::move(b));
        }
        Back(std::move(a));
        return true;
    }
    if (name == "noexpand") {
        Tok a;
        if (!Next(a)) return Fail();
        if (Expandable(a)) a.noexpand = true;
        Back(std::move(a));
        return true;
    }
    if (name == "csname") {
        Toks list;
        Tok x;
        while (NextExpanded(x) && !x.IsCs("endcsname")) list.push_back(x);
        if (failed_) return false;
        for (const Tok& c : list)
            if (c.kind != Tok::kChar) return Fail();
        const std::string cs = TextOf(list);
        // An undefined name is \relax from now on, as TeX makes it.
        if (Lookup(cs).kind == Meaning::kUndefined) meanings_[cs] = Lookup("relax");
        Back(Tok::Cs(cs));
        return true;
    }
    if (name == "meaning") {
        // What TeX writes of a token's meaning: a macro's parameter text
        // and body ("macro:#1->text"), a character's, an undefined name's.
        Tok a;
        if (!Next(a)) return Fail();
        const Meaning& m = MeaningOf(a);
        std::string s;
        if (m.kind == Meaning::kMacro) {
            const auto written = [](const Toks& list) {
                std::string text;
                for (const Tok& x : list) {
                    if (x.kind == Tok::kParam) text += "#" + std::to_string(x.param);
                    else if (x.kind == Tok::kChar) text.push_back(x.ch);
                    else if (x.kind == Tok::kCs) text += "\\" + x.name + (CatOf(x.name.back(), true) == kLetter ? " " : "");
                }
                return text;
            };
            s = "macro:" + written(m.macro->params) + "->" + written(m.macro->body);
        } else if (a.kind == Tok::kChar) {
            s = std::string("the character ") + a.ch;
        } else if (m.kind == Meaning::kUndefined) {
            s = "undefined";
        } else {
            s = "\\" + a.name;
        }
        Toks list;
        for (const char c : s) list.push_back(Tok::Char(c, static_cast<unsigned char>(c == ' ' ? kSpace : kOther)));
        Push(list);
        return true;
    }
    if (name == "string") {
        Tok a;
        if (!Next(a)) return Fail();
        const std::string s = a.kind == Tok::kCs ? "\\" + a.name : std::string(1, a.ch);
        Toks list;
        for (const char c : s) list.push_back(Tok::Char(c, static_cast<unsigned char>(c == ' ' ? kSpace : kOther)));
        Push(list);
        return true;
    }
    if (name == "space") {
        Back(Tok::Char(' ', kSpace));
        return true;
    }
    if (name == "today") {
        const long month = counts_["month"];
        if (month < 1 || month > 12) return Fail();
        Toks list;
        for (const char c : std::string(kMonths[month - 1]) + " " + std::to_string(counts_["day"]) + ", " + std::to_string(counts_["year"]))
            list.push_back(Tok::Char(c, c == ' ' ? static_cast<unsigned char>(kSpace) : CatOf(c, false)));
        Push(list);
        return true;
    }
    if (name == "detokenize") {
        // The group's tokens as characters, as \write would write them.
        Tok open;
        if (!NextExpanded(open) || !(open.kind == Tok::kChar && open.cat == kBegin)) return Fail();
        Toks group;
        if (!ReadBalanced(group)) return false;
        Toks list;
        for (const char c : WrittenText(group)) list.push_back(Tok::Char(c, static_cast<unsigned char>(c == ' ' ? kSpace : kOther)));
        Push(list);
        return true;
    }
    if (name == "value") {
        std::string counter;
        if (!ReadName(counter)) return false;
        if (Lookup("c@" + counter).kind != Meaning::kCount) return Fail();
        Back(Tok::Cs("c@" + counter));
        return true;
    }
    // Numbers as text.
    long value = 0;
    std::string text;
    if (name == "number" || name == "romannumeral" || name == "@arabic" || name == "@alph" || name == "@Alph" || name == "@roman" ||
        name == "@Roman" || name == "@fnsymbol") {
        if (!ReadInt(value)) return false;
    } else if (name == "arabic" || name == "alph" || name == "Alph" || name == "roman" || name == "Roman" || name == "fnsymbol") {
        std::string counter;
        if (!ReadName(counter)) return false;
        const Meaning& c = Lookup("c@" + counter);
        if (c.kind != Meaning::kCount) return Fail();
        value = counts_[c.name];
    } else if (name == "the") {
        Tok a;
        if (!NextExpanded(a)) return Fail();
        const Meaning& r = MeaningOf(a);
        if (r.kind == Meaning::kCount) value = counts_[r.name];
        else if (r.kind == Meaning::kConstant) value = r.value;
        else if (r.kind == Meaning::kToks) {
            Push(toks_[r.name]);
            return true;
        } else if (r.kind == Meaning::kDimen) {
            const auto known = dimens_.find(r.name);
            if (known == dimens_.end()) return Fail();
            text = PointsText(known->second) + "pt";
        } else return Fail();
        if (text.empty()) text = std::to_string(value);
    } else if (name == "strip@pt") {
        // A length's points without the unit (97.5 of 97.5pt).
        Tok a;
        if (!NextExpanded(a)) return Fail();
        const Meaning& r = MeaningOf(a);
        const auto known = r.kind == Meaning::kDimen ? dimens_.find(r.name) : dimens_.end();
        if (known == dimens_.end()) return Fail();
        text = PointsText(known->second);
        if (text.ends_with(".0")) text.resize(text.size() - 2);
    } else {
        return Fail();
    }
    if (text.empty()) {
        const std::string base = name[0] == '@' ? name.substr(1) : name;
        if (base == "number" || base == "arabic") text = std::to_string(value);
        else if (base == "romannumeral") text = Roman(value, false);
        else if (base == "roman" || base == "Roman") text = Roman(value, base == "Roman");
        else if (base == "alph" || base == "Alph") {
            if (value < 1 || value > 26) return Fail();
            text = std::string(1, static_cast<char>((base == "Alph" ? 'A' : 'a') + value - 1));
        } else if (base == "fnsymbol") {
            return Fail();
        }
    }
    Toks list;
    for (const char c : text) list.push_back(Tok::Char(c, CatOf(c, false)));
    Push(list);
    return true;
}

bool ClassCodeEvaluator::Engine::CounterName(std::string& name)
{
    if (!ReadName(name)) return false;
    if (Lookup("c@" + name).kind != Meaning::kCount) return Fail();
    return true;
}

void ClassCodeEvaluator::Engine::StepCounter(const std::string& counter)
{
    AssignCount("c@" + counter, counts_["c@" + counter] + 1, true);
    // The counters reset within it (\newcounter{b}[a]), and theirs.
    std::vector<std::string> pending{counter};
    for (int guard = 0; !pending.empty() && guard < 64; ++guard) {
        const std::string c = pending.back();
        pending.pop_back();
        const Meaning& list = Lookup("cl@" + c);
        if (list.kind != Meaning::kMacro) continue;
        for (const Tok& t : list.macro->body)
            if (t.kind == Tok::kCs && Lookup("c@" + t.name).kind == Meaning::kCount) {
                AssignCount("c@" + t.name, 0, true);
                pending.push_back(t.name);
            }
    }
}

void ClassCodeEvaluator::Engine::Define(std::string_view name, std::string_view params, std::string_view body)
{
    auto m = std::make_shared<Macro>();
    for (Tok& t : Tokenize(params, true)) {
        if (t.kind == Tok::kChar && t.cat == kParamChar) continue;
        if (t.kind == Tok::kChar && t.ch >= '1' && t.ch <= '9') {
            Tok p;
            p.kind = Tok::kParam;
            p.param = t.ch - '0';
            m->count = std::max(m->count, p.param);
            m->params.push_back(p);
        } else {
            m->params.push_back(std::move(t));
        }
    }
    m->body = Tokenize(body, true);
    Assign(std::string(name), Meaning{Meaning::kMacro, m, {}, {}, 0}, true);
}

bool ClassCodeEvaluator::Engine::ReadNewCommand(bool renew, bool provide)
{
    SkipBlanks();
    if (const Tok* p = Peek(); p && p->IsChar('*')) {
        Tok star;
        Next(star);
    }
    Tok cs;
    if (!ReadCsToken(cs)) return false;
    auto m = std::make_shared<Macro>();
    Toks count;
    bool given = false;
    if (!ReadOptional(count, given)) return false;
    if (given) {
        const std::string n = TextOf(count);
        if (n.size() != 1 || n[0] < '0' || n[0] > '9') return Fail();
        m->count = n[0] - '0';
    }
    Toks optional;
    if (!ReadOptional(optional, given)) return false;
    if (given) m->optional = optional;
    Toks raw;
    if (!ReadArgument(raw)) return false;
    AppendWithParameters(raw, m->body);
    for (int n = 1; n <= m->count; ++n) {
        Tok p;
        p.kind = Tok::kParam;
        p.param = n;
        m->params.push_back(p);
    }
    (void)renew;
    if (provide && Lookup(cs.name).kind != Meaning::kUndefined) return true;
    Assign(cs.name, Meaning{Meaning::kMacro, m, {}, {}, 0}, false);
    return true;
}

bool ClassCodeEvaluator::Engine::ReadNewEnvironment(bool renew)
{
    SkipBlanks();
    if (const Tok* p = Peek(); p && p->IsChar('*')) {
        Tok star;
        Next(star);
    }
    std::string name;
    Toks arg;
    if (!ReadArgument(arg)) return false;
    // LaTeX makes the name with \csname: a macro in it (a package's
    // \pkg@envname, changeable by an option) stands for its text.
    Toks expanded;
    if (!ExpandFully(arg, expanded)) return false;
    name = TextOf(expanded);
    // \newenvironment{name}[n][default]{begin}{end} is \newcommand of
    // \name and \def of \endname.
    Toks rest;
    Toks count, optional;
    bool countGiven = false, optionalGiven = false;
    if (!ReadOptional(count, countGiven) || !ReadOptional(optional, optionalGiven)) return false;
    Toks begin, end;
    if (!ReadArgument(begin) || !ReadArgument(end)) return false;
    (void)renew;
    Toks command{Tok::Cs("newcommand"), Tok::Cs(name)};
    if (countGiven) {
        command.push_back(Tok::Char('[', kOther));
        command.insert(command.end(), count.begin(), count.end());
        command.push_back(Tok::Char(']', kOther));
    }
    if (optionalGiven) {
        command.push_back(Tok::Char('[', kOther));
        command.insert(command.end(), optional.begin(), optional.end());
        command.push_back(Tok::Char(']', kOther));
    }
    command.push_back(Tok::Char('{', kBegin));
    command.insert(command.end(), begin.begin(), begin.end());
    command.push_back(Tok::Char('}', kEnd));
    command.push_back(Tok::Cs("def"));
    command.push_back(Tok::Cs("end" + name));
    command.push_back(Tok::Char('{', kBegin));
    command.insert(command.end(), end.begin(), end.end());
    command.push_back(Tok::Char('}', kEnd));
    Push(command);
    return true;
}

bool ClassCodeEvaluator::Engine::Execute(const Tok& t)
{
    if (t.kind == Tok::kOut) {
        out_ += t.name;
        vertical_ = false;
        return true;
    }
    if (t.kind == Tok::kParam) return Fail();
    // A command \noexpand kept from its expansion does what \relax does.
    if (t.noexpand) return true;
    if (t.kind == Tok::kChar) {
        switch (t.cat) {
        case kBegin: BeginGroup(false); return true;
        case kEnd: return EndGroup(false);
        case kSpace: Print(" "); return true;
        case kMath: {
            // A formula prints as written.
            std::string formula(1, '$');
            Tok x;
            bool display = false;
            if (const Tok* p = Peek(); p && p->kind == Tok::kChar && p->cat == kMath) {
                Next(x);
                display = true;
                formula += '$';
            }
            for (;;) {
                if (!Next(x)) return Fail();
                if (x.kind == Tok::kChar && x.cat == kMath) {
                    formula += '$';
                    if (display) {
                        if (!Next(x)) return Fail();
                        formula += '$';
                    }
                    break;
                }
                if (x.kind == Tok::kChar && (x.cat == kActive || (x.cat == kOther && mathActive_.count(x.ch) != 0)) &&
                    Lookup(std::string("active") + x.ch).kind == Meaning::kMacro) {
                    // A character a package makes active in formulas (an
                    // abbreviation's first sign) does what its meaning does.
                    if (!Expand(Tok::Char(x.ch, kActive))) return false;
                    continue;
                }
                if (x.kind == Tok::kCs) {
                    const Meaning& xm = MeaningOf(x);
                    if (abbreviationsOnly) {
                        if (xm.kind == Meaning::kCount || xm.kind == Meaning::kConstant || xm.kind == Meaning::kDimen ||
                            xm.kind == Meaning::kToks || xm.kind == Meaning::kBox || xm.kind == Meaning::kChar)
                            return Fail();
                        if (const auto kernel = kernel_.find(x.name);
                            xm.kind == Meaning::kMacro && kernel != kernel_.end() && kernel->second == xm.macro.get()) {
                            formula += "\\" + x.name;
                            if (x.name.size() > 1 || CatOf(x.name[0], true) == kLetter) formula += ' ';
                            continue;
                        }
                    }
                    if (xm.kind == Meaning::kMacro || (xm.kind == Meaning::kPrimitive && Expandable(x))) {
                        // The files' own commands inside a formula are not the
                        // formula reader's.
                        if (!Expand(x)) return false;
                        continue;
                    }
                    static const std::set<std::string, std::less<>> kAssignments = {"def", "gdef",   "edef",     "xdef",
                                                                                    "let", "global", "futurelet"};
                    if (xm.kind == Meaning::kPrimitive && xm.name == "relax") continue;
                    if (xm.kind == Meaning::kPrimitive && kAssignments.count(xm.name) != 0) {
                        // What the expansions define or let on the way prints nothing.
                        if (!Primitive(x, xm.name)) return false;
                        continue;
                    }
                    formula += "\\" + x.name;
                    if (x.name.size() > 1 || CatOf(x.name[0], true) == kLetter) formula += ' ';
                } else if (x.kind == Tok::kChar) {
                    formula += x.ch;
                } else if (x.kind == Tok::kParam) {
                    return Fail();
                }
            }
            out_ += formula;
            vertical_ = false;
            return true;
        }
        case kAlign:
            // A cell ends: the next prints after it.
            if (Alignment() == nullptr) {
                // In a cell of the document's own table (a loop that writes
                // a cell per item of a list) the tab is the table's.
                if (std::none_of(frames_.begin(), frames_.end(), [](const Frame& f) { return f.documentCell; })) return Fail();
                out_.push_back('&');
                vertical_ = false;
                return true;
            }
            if (Alignment()->tableColumns) out_.push_back(kTabMark);
            else Print(" ");
            return true;
        case kSup:
        case kSub:
        case kParamChar: return Fail();
        default: Print(std::string(1, t.ch)); return true;
        }
    }
    const Meaning& m = MeaningOf(t);
    switch (m.kind) {
    case Meaning::kChar: return Execute(m.ch);
    case Meaning::kPrimitive: {
        const std::string name = m.name;
        return Primitive(t, name);
    }
    case Meaning::kCount:
    case Meaning::kConstant: {
        // An assignment: \x=5, \x 5.
        if (m.kind == Meaning::kConstant) return Fail();
        const std::string reg = m.name;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('=')) {
            Tok eq;
            Next(eq);
        }
        long value = 0;
        if (!ReadInt(value)) return false;
        AssignCount(reg, value, std::exchange(globalNext_, false));
        return true;
    }
    case Meaning::kDimen: {
        const std::string reg = m.name;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('=')) {
            Tok eq;
            Next(eq);
        }
        globalNext_ = false;
        std::optional<double> value;
        if (!ReadDimen(true, &value)) return false;
        if (value) dimens_[reg] = *value;
        else dimens_.erase(reg);
        return true;
    }
    case Meaning::kToks: {
        // \toks={text}: the brace is looked for with expansion (\expandafter
        // before it), the text is kept as it stands.
        const std::string reg = m.name;
        const bool global = std::exchange(globalNext_, false);
        Tok open;
        for (;;) {
            if (!NextExpanded(open)) return Fail();
            if ((open.kind == Tok::kChar && open.cat == kSpace) || open.IsChar('=') || open.IsCs("relax")) continue;
            break;
        }
        if (!(open.kind == Tok::kChar && open.cat == kBegin)) return Fail();
        Toks text;
        if (!ReadBalanced(text)) return false;
        for (Tok& x : text) x.source = -1;
        if (!global && !frames_.empty()) frames_.back().savedToks.emplace_back(reg, toks_[reg]);
        if (global)
            for (Frame& f : frames_) std::erase_if(f.savedToks, [&](const auto& saved) { return saved.first == reg; });
        toks_[reg] = std::move(text);
        return true;
    }
    case Meaning::kBox: return Fail();
    case Meaning::kMacro: return Fail();
    case Meaning::kUndefined:
        if (t.kind != Tok::kCs) return Fail();
        if (const auto lent = lendable_.find(t.name); lent != lendable_.end() && lentInRun_.insert(t.name).second) {
            // Defined, for good, where it is first called; then called.
            Toks define{Tok::Cs("global")};
            define.insert(define.end(), lent->second.begin(), lent->second.end());
            define.push_back(t);
            Push(define);
            return true;
        }
        return AccentOrLetter(t.name);
    }
    return Fail();
}

// The length a value sets (in points), read apart from the text around it;
// none, and no trace of trying, when it holds what the evaluator cannot
// read.
std::optional<double> ClassCodeEvaluator::Engine::DimenOf(const Toks& value)
{
    if (failed_) return std::nullopt;
    Toks saved;
    saved.swap(input_);
    const std::size_t left = std::exchange(originalLeft_, 0);
    std::optional<double> result;
    Toks expanded;
    if (ExpandFully(value, expanded)) {
        Push(expanded);
        std::optional<double> v;
        if (ReadDimen(true, &v) && SkipBlanks() && input_.empty()) result = v;
    }
    failed_ = false;
    input_.swap(saved);
    originalLeft_ = left;
    return result;
}

// LaTeX's text accents on a letter (\"U of a stored "\"Ubungsblatt") and the
// letters it names (\ss) print their characters; an accent on anything
// else gives no answer.
bool ClassCodeEvaluator::Engine::AccentOrLetter(const std::string& name)
{
    // TeX's braces and its named special characters as text (in a URL)
    // print themselves, written for the writer as TeX writes them (\% and
    // its kin are characters of their own, see the engine's start).
    static constexpr std::pair<std::string_view, std::string_view> kSpecial[] = {{"{", "\\{"},
                                                                                 {"}", "\\}"},
                                                                                 {"textasciitilde", "\\textasciitilde{}"},
                                                                                 {"textasciicircum", "\\textasciicircum{}"},
                                                                                 {"textbackslash", "\\textbackslash{}"}};
    for (const auto& [special, written] : kSpecial) {
        if (name != special) continue;
        out_ += written;
        vertical_ = false;
        return true;
    }
    std::string character = NamedLetter(name);
    if (character.empty() && name == "U") {
        // A character the reader keeps in its own form, \U{hex}.
        Toks arg;
        if (!ReadArgument(arg)) return false;
        const std::string hex = TextOf(arg);
        char* end = nullptr;
        const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
        if (hex.empty() || end == nullptr || *end != '\0' || code == 0 || code > 0x10FFFF) return Fail();
        character = Utf8Character(static_cast<char32_t>(code));
    } else if (character.empty()) {
        // Any other command the evaluator does not know gives no answer.
        if (AccentedLetter(name, "a").empty()) return Fail();
        Toks arg, letter;
        if (!ReadArgument(arg) || !ExpandFully(arg, letter)) return false;
        std::erase_if(letter, [](const Tok& x) { return x.kind == Tok::kChar && x.cat == kSpace; });
        if (letter.size() != 1) return Fail();
        const Tok& l = letter.front();
        // A dotless i or j takes the accent as the letter would.
        if (l.kind == Tok::kChar && l.cat == kLetter) character = AccentedLetter(name, std::string(1, l.ch));
        else if (l.kind == Tok::kCs && (l.name == "i" || l.name == "j")) character = AccentedLetter(name, l.name);
    }
    if (character.empty()) return Fail();
    out_ += character;
    vertical_ = false;
    return true;
}

bool ClassCodeEvaluator::Engine::RunCommandText(std::string_view text)
{
    Push(Tokenize(text, true));
    return true;
}

bool ClassCodeEvaluator::Engine::Primitive(const Tok& t, const std::string& name)
{
    (void)t;
    if (name == "silent" || name == "relax") return true;
    if (name.starts_with("fp-")) {
        // fp's \FPmul\r{a}{b}: \r (in the group) is the result as fp
        // writes it; \FPclip takes one number.
        const std::string operation = name.substr(3);
        Tok target;
        if (!ReadCsToken(target)) return false;
        std::string first, second;
        Toks arg;
        if (!ReadArgument(arg) || !ExpandedText(arg, first)) return Fail();
        if (operation != "clip") {
            arg.clear();
            if (!ReadArgument(arg) || !ExpandedText(arg, second)) return Fail();
        }
        const std::optional<std::string> result = FixedPointOperation(operation, first, second);
        if (!result) return Fail();
        auto m = std::make_shared<Macro>();
        m->body = Tokenize(*result, true);
        Assign(target.name, Meaning{Meaning::kMacro, m, {}, {}, 0}, false);
        return true;
    }
    if (name == "number-as-given") {
        // siunitx's \num{21816.00} prints the number (its digits not
        // grouped).
        Toks arg;
        bool given = false;
        std::string text;
        if (!ReadOptional(arg, given)) return false;
        arg.clear();
        if (!ReadArgument(arg) || !ExpandedText(arg, text)) return Fail();
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
        if (!FixedPointOperation("clip", text)) return Fail();
        Print(text);
        return true;
    }
    if (name == "catcode" || name == "uccode" || name == "lccode" || name == "sfcode" || name == "mathcode" || name == "delcode") {
        // A character's code: a mathematical code "8000 makes the character
        // stand for its active meaning in formulas.
        long ch = 0, value = 0;
        if (!ReadInt(ch)) return false;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('=')) {
            Tok eq;
            Next(eq);
        }
        if (!ReadInt(value)) return false;
        if (name == "mathcode" && ch >= 0 && ch < 128) {
            if (value == 0x8000) mathActive_.insert(static_cast<char>(ch));
            else mathActive_.erase(static_cast<char>(ch));
        }
        return true;
    }
    if (name.starts_with("define@")) return ReadKeyDefinition(name);
    if (name == "setkeys") return SetKeys();
    if (name == "presetkeys") {
        Toks head, tail;
        std::string p, f;
        if (!ReadKeyPrefix(p) || !ReadName(f) || !ReadArgument(head) || !ReadArgument(tail)) return false;
        presets_[p + "@" + f] = {head, tail};
        return true;
    }
    if (name == "endfirsthead" || name == "endhead" || name == "endfoot" || name == "endlastfoot") return AlignmentCommand(name);
    if (name == "multicolumn" || name == "multirow") {
        // A cell spanning columns or rows prints its text.
        Toks arg;
        bool given = false;
        if (name == "multicolumn") {
            if (!ReadArgument(arg) || !ReadArgument(arg)) return false;
        } else if (!ReadOptional(arg, given) || !ReadArgument(arg) || !ReadOptional(arg, given) || !ReadArgument(arg) ||
                   !ReadOptional(arg, given)) {
            return false;
        }
        if (!ReadArgument(arg)) return false;
        Toks wrapped{Tok::Char('{', kBegin)};
        wrapped.insert(wrapped.end(), arg.begin(), arg.end());
        wrapped.push_back(Tok::Char('}', kEnd));
        Push(wrapped);
        return true;
    }
    if (name == "gobble") {
        const long count = MeaningOf(t).value;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok star;
            Next(star);
        }
        Toks arg;
        bool given = false;
        for (long i = 0; i < count; ++i) {
            if (!ReadOptional(arg, given)) return false;
            if (!ReadArgument(arg)) return false;
        }
        ReadOptional(arg, given);
        return !failed_;
    }
    if (name == "printing" || name == "font") {
        Toks arg;
        if (!ReadArgument(arg)) return false;
        Toks wrapped;
        if (name == "font") {
            for (const auto& [command, open] : kFontPrinting)
                if (command == t.name) wrapped.push_back(Tok::Out(std::string(open)));
        }
        wrapped.push_back(Tok::Char('{', kBegin));
        wrapped.insert(wrapped.end(), arg.begin(), arg.end());
        wrapped.push_back(Tok::Char('}', kEnd));
        if (name == "font") wrapped.push_back(Tok::Out("}"));
        Push(wrapped);
        return true;
    }
    if (name == "marginpar") {
        // A margin note's words stand beside the paragraph's line that
        // calls it: printed apart from the text around it. The optional
        // argument is the note for a left margin, the same words.
        Toks left, note;
        bool given = false;
        if (!ReadOptional(left, given) || !ReadArgument(note)) return false;
        Toks apart;
        apart.push_back(Tok::Char(' ', kSpace));
        apart.push_back(Tok::Char('{', kBegin));
        apart.insert(apart.end(), note.begin(), note.end());
        apart.push_back(Tok::Char('}', kEnd));
        apart.push_back(Tok::Char(' ', kSpace));
        Push(apart);
        return true;
    }
    if (name == "par") {
        vertical_ = true;
        Print(" ");
        return true;
    }
    if (name == "global") {
        globalNext_ = true;
        return true;
    }
    const bool global = std::exchange(globalNext_, false);
    // LaTeX's \protected@edef is \edef with \protect keeping the command
    // after it, as the full expansion here does.
    if (name == "def" || name == "gdef" || name == "edef" || name == "xdef" || name == "protected@edef" || name == "protected@xdef") {
        Tok cs;
        if (!Next(cs)) return Fail();
        if (cs.kind == Tok::kChar && cs.cat == kActive) cs = Tok::Cs(std::string("active") + cs.ch);
        if (cs.kind != Tok::kCs) return Fail();
        auto m = std::make_shared<Macro>();
        const bool xdef = name == "xdef" || name == "protected@xdef";
        if (!ReadDefinition(*m, xdef || name == "edef" || name == "protected@edef")) return false;
        Assign(cs.name, Meaning{Meaning::kMacro, m, {}, {}, 0}, global || name == "gdef" || xdef);
        return true;
    }
    if (name == "let") {
        Tok cs;
        if (!Next(cs)) return Fail();
        if (cs.kind == Tok::kChar && cs.cat == kActive) cs = Tok::Cs(std::string("active") + cs.ch);
        if (cs.kind != Tok::kCs) return Fail();
        SkipBlanks();
        Tok value;
        if (!Next(value)) return Fail();
        if (value.IsChar('=')) {
            if (const Tok* p = Peek(); p && p->kind == Tok::kChar && p->cat == kSpace) Next(value);
            if (!Next(value)) return Fail();
        }
        Meaning meaning = value.kind == Tok::kChar && value.cat != kActive ? Meaning{Meaning::kChar, nullptr, {}, value, 0}
                                                                           : MeaningOf(value);
        Assign(cs.name, std::move(meaning), global);
        return true;
    }
    if (name == "futurelet") {
        Tok cs, first, second;
        if (!Next(cs) || cs.kind != Tok::kCs || !Next(first)) return Fail();
        Meaning meaning;
        if (!Next(second)) {
            // The call's end: what the document has next is the paragraph's end.
            failed_ = false;
            meaning = Lookup("par");
        } else {
            meaning = second.kind == Tok::kChar && second.cat != kActive ? Meaning{Meaning::kChar, nullptr, {}, second, 0}
                                                                         : MeaningOf(second);
            Back(std::move(second));
        }
        Assign(cs.name, std::move(meaning), global);
        Back(std::move(first));
        return true;
    }
    if (name == "begingroup") {
        BeginGroup(true);
        return true;
    }
    if (name == "endgroup") return EndGroup(true);
    if (name == "newcommand" || name == "renewcommand" || name == "providecommand" || name == "DeclareRobustCommand")
        return ReadNewCommand(name == "renewcommand", name == "providecommand");
    if (name == "newenvironment" || name == "renewenvironment") return ReadNewEnvironment(name == "renewenvironment");
    if (name == "newcounter") {
        std::string counter;
        if (!ReadName(counter)) return false;
        Toks within;
        bool given = false;
        if (!ReadOptional(within, given)) return false;
        Assign("c@" + counter, Meaning{Meaning::kCount, nullptr, "c@" + counter, {}, 0}, true);
        counts_["c@" + counter] = 0;
        if (filesRead && theoremCounters.count(counter) == 0) documentCounters.insert(counter);
        Define("the" + counter, "", "\\@arabic\\c@" + counter);
        Define("cl@" + counter, "", "");
        if (given) {
            const std::string parent = TextOf(within);
            const Meaning& list = Lookup("cl@" + parent);
            std::string body = list.kind == Meaning::kMacro ? TextOf(list.macro->body) : std::string();
            Define("cl@" + parent, "", body + "\\" + counter);
        }
        return true;
    }
    if (name == "newtheorem") {
        // A theorem-like environment numbered by its own counter, or by
        // the one it shares; the writers number its instances themselves,
        // so neither counter's number is the evaluator's to print.
        std::string theorem;
        if (!ReadName(theorem)) return false;
        SkipBlanks();
        Toks shared, title, within;
        bool sharing = false, numberedWithin = false;
        if (!ReadOptional(shared, sharing) || !ReadArgument(title) || !ReadOptional(within, numberedWithin)) return false;
        const std::string counter = sharing ? TextOf(shared) : theorem;
        if (!sharing) {
            Assign("c@" + counter, Meaning{Meaning::kCount, nullptr, "c@" + counter, {}, 0}, true);
            counts_["c@" + counter] = 0;
            Define("the" + counter, "", "\\@arabic\\c@" + counter);
        }
        documentCounters.erase(counter);
        theoremCounters.insert(counter);
        return true;
    }
    if (name == "@addtoreset" || name == "counterwithin") {
        std::string counter, parent;
        if (!ReadName(counter) || !ReadName(parent)) return false;
        const Meaning& list = Lookup("cl@" + parent);
        std::string body = list.kind == Meaning::kMacro ? TextOf(list.macro->body) : std::string();
        Define("cl@" + parent, "", body + "\\" + counter);
        return true;
    }
    if (name == "setcounter" || name == "addtocounter") {
        std::string counter;
        if (!CounterName(counter)) return false;
        Toks arg;
        if (!ReadArgument(arg)) return false;
        Toks saved;
        saved.swap(input_);
        const std::size_t left = std::exchange(originalLeft_, 0);
        Push(arg);
        long value = 0;
        const bool read = ReadCalcSum(value);
        SkipBlanks();
        const bool rest = input_.empty();
        input_.swap(saved);
        originalLeft_ = left;
        if (!read || !rest) return Fail();
        const std::string reg = "c@" + counter;
        AssignCount(reg, name == "setcounter" ? value : counts_[reg] + value, true);
        return true;
    }
    if (name == "setlength" || name == "addtolength") {
        // A length a call computes with (a package's sum of points kept in
        // a scratch length) takes its value; a layout length, or a value the
        // evaluator cannot read, is set to nothing it knows, which prints
        // nothing either way.
        Toks reg, value;
        if (!ReadArgument(reg) || !ReadArgument(value)) return false;
        if (reg.size() != 1 || MeaningOf(reg.front()).kind != Meaning::kDimen) return true;
        const std::string r = MeaningOf(reg.front()).name;
        std::optional<double> v = DimenOf(value);
        if (v && name == "addtolength") {
            const auto known = dimens_.find(r);
            v = known == dimens_.end() ? std::nullopt : std::optional<double>(known->second + *v);
        }
        if (v) dimens_[r] = *v;
        else dimens_.erase(r);
        return true;
    }
    if (name == "marginpar") {
        // A margin note: its words, set where it is called (a page has no
        // margin), in a group of their own. The left margin's text given
        // in brackets is the note's other form.
        Toks left, note;
        bool leftGiven = false;
        if (!ReadOptional(left, leftGiven) || !ReadArgument(note)) return false;
        Toks run{Tok::Char('{', kBegin)};
        run.insert(run.end(), note.begin(), note.end());
        run.insert(run.end(), {Tok::Char('}', kEnd), Tok::Char(' ', kSpace)});
        Push(run);
        return true;
    }
    if (name == "@startsection") {
        // \@startsection{name}{level}{indent}{before}{after}{style}*[toc]{title}:
        // a heading of the name's counter, numbered unless starred or deeper
        // than secnumdepth, then its title; run in or set apart, it is
        // words before the text that follows.
        std::string counter;
        Toks level, skipped;
        if (!ReadName(counter) || !ReadArgument(level)) return false;
        for (int i = 0; i < 4; ++i)
            if (!ReadArgument(skipped)) return false;
        SkipBlanks();
        bool star = false;
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok s;
            Next(s);
            star = true;
        }
        Toks toc, title;
        bool tocGiven = false;
        if (!ReadOptional(toc, tocGiven) || !ReadArgument(title)) return false;
        Toks run;
        if (!star && !counter.empty()) {
            if (Lookup("c@" + counter).kind != Meaning::kCount) return Fail();
            long depth = 0;
            Toks levelText;
            if (!ExpandFully(level, levelText)) return false;
            const std::string levelDigits = TextOf(levelText);
            const long numberDepth = counts_["c@secnumdepth"];
            depth = std::strtol(levelDigits.c_str(), nullptr, 10);
            if (depth <= numberDepth) {
                StepCounter(counter);
                run = {Tok::Cs("the" + counter), Tok::Char(' ', kSpace)};
            }
        }
        run.insert(run.end(), title.begin(), title.end());
        run.push_back(Tok::Cs("par"));
        Push(run);
        return true;
    }
    if (name == "stepcounter" || name == "refstepcounter") {
        std::string counter;
        if (!CounterName(counter)) return false;
        numbering_ = name == "refstepcounter";
        StepCounter(counter);
        numbering_ = false;
        // What a \label after it refers to: the counter as printed.
        if (name == "refstepcounter")
            RunCommandText("\\protected@edef\\@currentlabel{" +
                           std::string(Lookup("p@" + counter).kind == Meaning::kMacro ? "\\csname p@" + counter + "\\endcsname" : "") +
                           "\\csname the" + counter + "\\endcsname}");
        return true;
    }
    // LaTeX's cross-references go through the .aux: \label writes the
    // current label there, TeX's next run reads it back (\newlabel) and
    // \ref prints it. A \ref of a label no earlier run wrote gives no
    // answer (TeX prints "??" on its first run).
    if (name == "label") {
        Toks key;
        if (!ReadArgument(key)) return false;
        if (lenient_) return true;
        Toks write = Tokenize("\\protected@write\\@auxout{}{\\string\\newlabel{", true);
        write.insert(write.end(), key.begin(), key.end());
        const Toks rest = Tokenize("}{{\\@currentlabel}{}}}", true);
        write.insert(write.end(), rest.begin(), rest.end());
        Push(write);
        return true;
    }
    if (name == "newlabel") {
        Toks key, value;
        if (!ReadArgument(key) || !ReadArgument(value)) return false;
        Toks expanded;
        if (!ExpandFully(key, expanded)) return false;
        auto m = std::make_shared<Macro>();
        m->body = std::move(value);
        Assign("r@" + TextOf(expanded), Meaning{Meaning::kMacro, m, {}, {}, 0}, true);
        return true;
    }
    if (name == "ref") {
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok star;
            Next(star);
        }
        Toks key, expanded;
        if (!ReadArgument(key) || !ExpandFully(key, expanded)) return false;
        const Meaning& label = Lookup("r@" + TextOf(expanded));
        if (label.kind != Meaning::kMacro) return Fail();
        // Its first group: the label as printed.
        const Toks& value = label.macro->body;
        Toks first;
        int depth = 0;
        for (const Tok& x : value) {
            if (x.kind == Tok::kChar && x.cat == kBegin && depth++ == 0) continue;
            if (x.kind == Tok::kChar && x.cat == kEnd && --depth == 0) break;
            if (depth == 0) return Fail();
            first.push_back(x);
        }
        Push(first);
        return true;
    }
    if (name == "newcount" || name == "newdimen" || name == "newskip" || name == "newlength" || name == "newmuskip" || name == "newtoks" ||
        name == "newbox" || name == "newwrite" || name == "newread" || name == "newlanguage" || name == "countdef") {
        Tok cs;
        if (!ReadCsToken(cs)) return false;
        Meaning::Kind kind = name == "newcount" || name == "countdef"                           ? Meaning::kCount
                             : name == "newtoks"                                                ? Meaning::kToks
                             : name == "newbox"                                                 ? Meaning::kBox
                             : name == "newwrite" || name == "newread" || name == "newlanguage" ? Meaning::kConstant
                                                                                                : Meaning::kDimen;
        Assign(cs.name, Meaning{kind, nullptr, cs.name, {}, name == "newlanguage" ? ++languages_ : 0}, true);
        if (kind == Meaning::kCount) counts_[cs.name] = 0;
        if (kind == Meaning::kDimen) dimens_[cs.name] = 0;
        if (name == "countdef") {
            SkipBlanks();
            if (const Tok* p = Peek(); p && p->IsChar('=')) Next(cs);
            long n = 0;
            return ReadInt(n);
        }
        return true;
    }
    if (name == "chardef" || name == "mathchardef") {
        Tok cs;
        if (!ReadCsToken(cs)) return false;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('=')) {
            Tok eq;
            Next(eq);
        }
        long value = 0;
        if (!ReadInt(value)) return false;
        Assign(cs.name, Meaning{Meaning::kConstant, nullptr, cs.name, {}, value}, global);
        return true;
    }
    if (name == "write" || name == "protected@write") return Write(name == "protected@write");
    if (name == "newif") {
        Tok cs;
        if (!ReadCsToken(cs)) return false;
        if (cs.name.size() < 3 || cs.name.compare(0, 2, "if") != 0) return Fail();
        const std::string base = cs.name.substr(2);
        Assign(cs.name, Lookup("iffalse"), true);
        Define(base + "true", "", "\\let\\" + cs.name + "\\iftrue");
        Define(base + "false", "", "\\let\\" + cs.name + "\\iffalse");
        return true;
    }
    if (name == "advance" || name == "multiply" || name == "divide") {
        Tok reg;
        if (!NextExpanded(reg)) return Fail();
        if (const Meaning& r = MeaningOf(reg); r.kind == Meaning::kPrimitive && r.name == "dimen") {
            long n = 0;
            if (!ReadInt(n)) return false;
            reg = Tok::Cs(DimenRegister(n));
        }
        const Meaning& r = MeaningOf(reg);
        ReadKeyword("by");
        if (r.kind == Meaning::kDimen && name == "advance") {
            // A sum kept in a length (a package's total of points).
            const std::string reg = r.name;
            std::optional<double> by;
            if (!ReadDimen(true, &by)) return false;
            const auto known = dimens_.find(reg);
            if (by && known != dimens_.end()) known->second += *by;
            else dimens_.erase(reg);
            return true;
        }
        if (r.kind == Meaning::kDimen) return ReadDimen(false);
        if (r.kind != Meaning::kCount) return Fail();
        const std::string registerName = r.name;
        long value = 0;
        if (!ReadInt(value)) return false;
        long& current = counts_[registerName];
        long result = name == "advance" ? current + value : name == "multiply" ? current * value : (value == 0 ? 0 : current / value);
        if (value == 0 && name == "divide") return Fail();
        AssignCount(registerName, result, global);
        return true;
    }
    if (name == "@ifnextchar" || name == "kernel@ifnextchar") {
        Tok wanted;
        Toks yes, no;
        SkipBlanks();
        if (!Next(wanted) || !ReadArgument(yes) || !ReadArgument(no)) return Fail();
        SkipBlanks();
        const Tok* p = Peek();
        Push(p && p->Same(wanted) ? yes : no);
        return true;
    }
    if (name == "@ifstar") {
        Toks yes, no;
        if (!ReadArgument(yes) || !ReadArgument(no)) return false;
        SkipBlanks();
        const Tok* p = Peek();
        if (p && p->IsChar('*')) {
            Tok star;
            Next(star);
            Push(yes);
        } else {
            Push(no);
        }
        return true;
    }
    // etoolbox's tests: \ifundef\cs{true}{false} (undefined or \relax),
    // \ifblank{text}{true}{false} (nothing but blanks, not expanded).
    if (name == "undefined-test" || name == "blank-test") {
        Toks what, yes, no;
        Tok cs;
        if (name == "undefined-test" ? !ReadCsToken(cs) : !ReadArgument(what)) return false;
        if (!ReadArgument(yes) || !ReadArgument(no)) return false;
        bool truth = false;
        if (name == "undefined-test") {
            const Meaning& m = MeaningOf(cs);
            truth = m.kind == Meaning::kUndefined || (m.kind == Meaning::kPrimitive && m.name == "relax");
        } else {
            truth = std::all_of(what.begin(), what.end(), [](const Tok& x) { return x.kind == Tok::kChar && x.cat == kSpace; });
        }
        Push(truth ? yes : no);
        return true;
    }
    if (name == "@ifundefined" || name == "@ifpackageloaded" || name == "@ifclassloaded" || name == "IfFileExists") {
        std::string what;
        Toks yes, no;
        if (!ReadName(what) || !ReadArgument(yes) || !ReadArgument(no)) return false;
        bool truth = false;
        if (name == "@ifundefined") {
            const Meaning& m = Lookup(what);
            truth = m.kind == Meaning::kUndefined || (m.kind == Meaning::kPrimitive && m.name == "relax");
        } else if (name == "IfFileExists") {
            if (!lenient_) return Fail();
        } else {
            truth = loaded.count(what) != 0;
        }
        Push(truth ? yes : no);
        return true;
    }
    if (name == "DeclareOption" || name == "DeclareOption*") {
        SkipBlanks();
        bool star = name == "DeclareOption*";
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok s;
            Next(s);
            star = true;
        }
        Toks code;
        if (star) return ReadArgument(code);
        std::string option;
        if (!ReadName(option) || !ReadArgument(code)) return false;
        declared_[option] = std::move(code);
        return true;
    }
    if (name == "ProcessOptionsX") return ProcessOptionsX();
    if (name == "ExecuteOptions" || name == "ProcessOptions") {
        std::vector<std::string> list;
        if (name == "ExecuteOptions") {
            std::string given;
            if (!ReadName(given)) return false;
            std::size_t from = 0;
            while (from <= given.size()) {
                std::size_t comma = given.find(',', from);
                if (comma == std::string::npos) comma = given.size();
                std::string one = given.substr(from, comma - from);
                std::erase(one, ' ');
                if (!one.empty()) list.push_back(one);
                from = comma + 1;
            }
        } else {
            SkipBlanks();
            if (const Tok* p = Peek(); p && p->IsChar('*')) {
                Tok s;
                Next(s);
            }
            list = options_;
        }
        Toks all;
        for (const std::string& option : list)
            if (const auto code = declared_.find(option); code != declared_.end())
                all.insert(all.end(), code->second.begin(), code->second.end());
        Push(all);
        return true;
    }
    if (name == "RequirePackage" || name == "LoadClass" || name == "usepackage" || name == "LoadClassWithOptions" ||
        name == "RequirePackageWithOptions") {
        Toks arg;
        bool given = false;
        if (!ReadOptional(arg, given) || !ReadArgument(arg)) return false;
        ReadOptional(arg, given);
        return !failed_;
    }
    if (name == "AtBeginDocument" || name == "AtEndDocument") {
        Toks code;
        if (!ReadArgument(code)) return false;
        // LaTeX keeps a hook in a macro's body: its ## are single # there.
        Toks kept;
        for (std::size_t i = 0; i < code.size(); ++i) {
            kept.push_back(code[i]);
            if (code[i].kind == Tok::kChar && code[i].cat == kParamChar && i + 1 < code.size() && code[i + 1].kind == Tok::kChar &&
                code[i + 1].cat == kParamChar)
                ++i;
        }
        (name == "AtBeginDocument" ? hooks : endHooks).push_back(std::move(kept));
        return true;
    }
    if (name == "AtEndOfClass" || name == "AtEndOfPackage") {
        Toks code;
        if (!ReadArgument(code)) return false;
        Push(code);
        return true;
    }
    if (name == "endinput") {
        if (!lenient_) return Fail();
        // The rest of the line is read; the file's lines after it are not.
        input_.clear();
        return true;
    }
    if (name == "begin" || name == "end") {
        std::string environment;
        if (!ReadName(environment)) return false;
        static const std::set<std::string, std::less<>> kAlignments = {"tabular", "tabular*", "array", "longtable", "tabularx", "tabulary"};
        if (kAlignments.count(environment) != 0) {
            if (name == "begin") {
                Toks arg;
                bool given = false;
                if (environment != "tabular" && environment != "array" && environment != "longtable" && !ReadArgument(arg)) return false;
                Toks columns;
                if (!ReadOptional(arg, given) || !ReadArgument(columns)) return false;
                Print(" ");
                BeginGroup(true);
                Frame& table = frames_.back();
                table.environment = environment;
                table.alignment = true;
                table.sectionStart = out_.size();
                // A table a call sets whole is the writer's table (a grading
                // table a loop builds per problem): its column format as TeX
                // reads it, expanded.
                if (Toks expanded; !lenient_ && environment != "longtable" && ExpandFully(columns, expanded)) {
                    table.tableColumns = WrittenText(expanded);
                    table.tableStart = out_.size();
                    table.tableRun = runs_;
                }
                failed_ = steps_ > limit_;
                return !failed_;
            }
            if (frames_.empty() || !frames_.back().alignment || !EndsEnvironment(environment)) return Fail();
            const Frame& table = frames_.back();
            out_ += table.lastFoot ? *table.lastFoot : table.foot.value_or("");
            TableEnd(table);
            Print(" ");
            return EndGroup(true);
        }
        static const std::set<std::string, std::less<>> kFrames = {"center", "flushleft", "flushright", "quote", "quotation", "minipage"};
        if (kFrames.count(environment) != 0) {
            if (name == "begin") {
                BeginGroup(true);
                frames_.back().environment = environment;
                if (environment == "minipage") {
                    Toks arg;
                    bool given = false;
                    for (int i = 0; i < 3; ++i)
                        if (!ReadOptional(arg, given)) return false;
                    if (!ReadArgument(arg)) return false;
                }
                Print(" ");
                return true;
            }
            if (!EndsEnvironment(environment)) return Fail();
            Print(" ");
            return EndGroup(true);
        }
        // LaTeX makes an environment of any command: \begin{boldmath} runs
        // the declaration in a group, \begin{emph} the font command (its
        // argument the text after it); \end of one with no \end... code
        // only closes the group.
        const Meaning& command = Lookup(environment);
        const bool declaration = command.kind == Meaning::kPrimitive && (command.name == "silent" || command.name == "font");
        if (name == "begin") {
            if (command.kind != Meaning::kMacro && !declaration) return Fail();
            BeginGroup(true);
            frames_.back().environment = environment;
            // The environment's name, as LaTeX's \begin keeps it for its code.
            auto current = std::make_shared<Macro>();
            for (const char c : environment) current->body.push_back(Tok::Char(c, CatOf(c, false)));
            Assign("@currenvir", Meaning{Meaning::kMacro, current, {}, {}, 0}, false);
            Back(Tok::Cs(environment));
            return true;
        }
        // The group \end closes after the environment's end code must be the
        // one its \begin opened: an \end whose \begin gave no answer (no
        // group of it is open) leaves the environment around it open, its
        // end code not run.
        if (!lenient_ && std::none_of(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.environment == environment; }))
            return Fail();
        Toks check{Tok::Cs("@checkend"), Tok::Char('{', kBegin)};
        for (const char c : environment) check.push_back(Tok::Char(c, CatOf(c, false)));
        check.push_back(Tok::Char('}', kEnd));
        check.push_back(Tok::Cs("endgroup"));
        if (declaration && Lookup("end" + environment).kind == Meaning::kUndefined) {
            Push(check);
            return true;
        }
        if (Lookup("end" + environment).kind != Meaning::kMacro) return Fail();
        check.insert(check.begin(), Tok::Cs("end" + environment));
        Push(check);
        return true;
    }
    // In text, \ensuremath's argument is a formula of its own (a class's
    // angle brackets around a parameter's name); in a formula it stays as
    // written (see Execute).
    if (name == "ensuremath") {
        Toks arg;
        if (!ReadArgument(arg)) return false;
        Toks formula{Tok::Char('$', kMath)};
        formula.insert(formula.end(), arg.begin(), arg.end());
        formula.push_back(Tok::Char('$', kMath));
        Push(formula);
        return true;
    }
    if (name == "@checkend") {
        std::string environment;
        if (!ReadName(environment)) return false;
        return EndsEnvironment(environment) ? true : Fail();
    }
    if (name == "hbox" || name == "vbox" || name == "vtop") {
        if (ReadKeyword("to") || ReadKeyword("spread")) {
            if (!ReadDimen(false)) return false;
        }
        SkipBlanks();
        Tok open;
        if (!Next(open) || !(open.kind == Tok::kChar && open.cat == kBegin)) return Fail();
        BeginGroup(false);
        vertical_ = name != "hbox";
        return true;
    }
    if (name == "setbox") {
        Tok reg;
        if (!NextExpanded(reg)) return Fail();
        const Meaning& r = MeaningOf(reg);
        std::string box;
        if (r.kind == Meaning::kBox) box = r.name;
        else if (r.kind == Meaning::kConstant || (reg.kind == Tok::kChar && reg.ch >= '0' && reg.ch <= '9')) {
            Back(reg);
            long n = 0;
            if (!ReadInt(n)) return false;
            box = "box" + std::to_string(n);
        } else {
            return Fail();
        }
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('=')) {
            Tok eq;
            Next(eq);
        }
        SkipBlanks();
        Tok kind;
        if (!NextExpanded(kind) || !(kind.IsCs("hbox") || kind.IsCs("vbox") || kind.IsCs("vtop"))) return Fail();
        pendingBox_ = box;
        pendingGlobalBox_ = std::exchange(globalNext_, false);
        Back(kind);
        return true;
    }
    if (name == "box" || name == "copy" || name == "unhbox" || name == "unvbox" || name == "unhcopy" || name == "unvcopy") {
        std::string box;
        if (!ReadBoxRegister(box)) return false;
        const auto it = boxes_.find(box);
        if (it == boxes_.end()) return true;
        out_ += it->second;
        if (!it->second.empty()) vertical_ = false;
        if (name == "box" || name == "unhbox" || name == "unvbox") boxes_.erase(it);
        return true;
    }
    if (name == "vskip" || name == "hskip") {
        ++spacing_;
        if (!ReadDimen(true)) return false;
        if (name == "hskip") Print(" ");
        return true;
    }
    if (name == "dimen") {
        long n = 0;
        if (!ReadInt(n)) return false;
        Back(Tok::Cs(DimenRegister(n)));
        return true;
    }
    if (name == "kern" || name == "mkern") {
        ++spacing_;
        return ReadDimen(false);
    }
    if (name == "raise" || name == "lower" || name == "moveleft" || name == "moveright") return ReadDimen(false);
    if (name == "penalty") {
        long n = 0;
        return ReadInt(n);
    }
    if (name == "hrule" || name == "vrule") {
        ++spacing_;
        for (;;) {
            if (ReadKeyword("width") || ReadKeyword("height") || ReadKeyword("depth")) {
                if (!ReadDimen(false)) return false;
            } else {
                break;
            }
        }
        return !failed_;
    }
    if (name == "hspace") {
        ++spacing_;
        SkipBlanks();
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok s;
            Next(s);
        }
        Toks arg;
        if (!ReadArgument(arg)) return false;
        Print(" ");
        return true;
    }
    if (name == "\\") {
        if (const Tok* p = Peek(); p && p->IsChar('*')) {
            Tok s;
            Next(s);
        }
        Toks arg;
        bool given = false;
        if (!ReadOptional(arg, given)) return false;
        if (const Frame* table = Alignment(); table && table->tableColumns) out_.push_back(kRowMark);
        else Print(" ");
        return true;
    }
    if (name == "then-else") {
        Toks test, yes, no;
        if (!ReadArgument(test) || !ReadArgument(yes) || !ReadArgument(no)) return false;
        std::size_t at = 0;
        bool truth = false;
        if (!IfThenTest(test, at, truth, 0)) return Fail();
        while (at < test.size() && test[at].kind == Tok::kChar && test[at].cat == kSpace) ++at;
        if (at != test.size()) return Fail();
        Push(truth ? yes : no);
        return true;
    }
    if (name == "uppercase" || name == "lowercase") {
        // TeX changes the letters of the balanced text as it stands, before
        // any of it is expanded: a macro's name keeps its case, and so does
        // what the macro prints. (Text reached by expansion first, as after
        // \expandafter, is not followed.)
        SkipBlanks();
        if (const Tok* p = Peek(); !p || !(p->kind == Tok::kChar && p->cat == kBegin)) return Fail();
        Toks arg;
        if (!ReadArgument(arg)) return false;
        for (Tok& t : arg)
            if (t.kind == Tok::kChar && std::isalpha(static_cast<unsigned char>(t.ch)))
                t.ch = static_cast<char>(name == "uppercase" ? std::toupper(static_cast<unsigned char>(t.ch))
                                                             : std::tolower(static_cast<unsigned char>(t.ch)));
        Push(arg);
        return true;
    }
    if (name == "MakeUppercase" || name == "MakeLowercase") {
        // LaTeX's forms change the letters of what the argument prints
        // (expanded first, as \protected@edef expands it).
        Toks arg, expanded;
        if (!ReadArgument(arg) || !ExpandFully(arg, expanded)) return Fail();
        for (Tok& t : expanded)
            if (t.kind == Tok::kChar && std::isalpha(static_cast<unsigned char>(t.ch)))
                t.ch = static_cast<char>(name == "MakeUppercase" ? std::toupper(static_cast<unsigned char>(t.ch))
                                                                 : std::tolower(static_cast<unsigned char>(t.ch)));
        Push(expanded);
        return true;
    }
    if (name == "pagebreak" || name == "nopagebreak" || name == "linebreak" || name == "nolinebreak") {
        Toks arg;
        bool given = false;
        return ReadOptional(arg, given);
    }
    if (name == "makebox" || name == "framebox" || name == "parbox" || name == "raisebox") {
        Toks arg;
        bool given = false;
        if (name == "raisebox" && !ReadArgument(arg)) return false;
        for (int i = 0; i < 3; ++i)
            if (!ReadOptional(arg, given)) return false;
        if (name == "parbox" && !ReadArgument(arg)) return false;
        if (!ReadArgument(arg)) return false;
        Toks wrapped{Tok::Char('{', kBegin)};
        wrapped.insert(wrapped.end(), arg.begin(), arg.end());
        wrapped.push_back(Tok::Char('}', kEnd));
        Push(wrapped);
        return true;
    }
    if (name == "textcolor" || name == "colorbox" || name == "fcolorbox") {
        Toks arg;
        bool given = false;
        if (!ReadOptional(arg, given) || !ReadArgument(arg)) return false;
        if (name == "fcolorbox" && !ReadArgument(arg)) return false;
        if (!ReadArgument(arg)) return false;
        Toks wrapped{Tok::Char('{', kBegin)};
        wrapped.insert(wrapped.end(), arg.begin(), arg.end());
        wrapped.push_back(Tok::Char('}', kEnd));
        Push(wrapped);
        return true;
    }
    if (name == "@" || name == "@ignoretrue" || name == "ignorespacesafterend") return true;
    if (!lenient_) return Fail();
    // A file's code: what the evaluator does not know is passed over.
    return true;
}

// A longtable's parts: what stands before \endfirsthead heads the table
// where it begins; the head before \endhead is the first one only when
// there is no first head (after it, it heads the pages that follow); the
// feet are set at the pages' ends, the last at the table's end.
bool ClassCodeEvaluator::Engine::AlignmentCommand(const std::string& name)
{
    Frame* table = Alignment();
    if (table == nullptr) return Fail();
    const std::size_t start = std::min(table->sectionStart, out_.size());
    std::string part = out_.substr(start);
    if (name == "endfirsthead") {
        table->firstHead = true;
    } else if (name == "endhead") {
        if (table->firstHead) out_.resize(start);
    } else {
        out_.resize(start);
        (name == "endfoot" ? table->foot : table->lastFoot) = std::move(part);
    }
    table->sectionStart = out_.size();
    return true;
}

// \define@key, \define@cmdkey, \define@boolkey, \define@choicekey (keyval's
// and xkeyval's forms): [prefix]{family}[macro prefix]{key}[default]{code}.
bool ClassCodeEvaluator::Engine::ReadKeyDefinition(const std::string& name)
{
    Key key;
    if (name == "define@cmdkey") key.kind = Key::kCommand;
    else if (name == "define@boolkey") key.kind = Key::kBoolean;
    else if (name == "define@choicekey") key.kind = Key::kChoice;
    else if (name != "define@key") return Fail();
    bool second = false;  // \define@choicekey+ and \define@boolkey+: code for a value out of the list
    for (SkipBlanks(); const Tok* p = Peek();) {
        if (p->IsChar('*')) key.caseless = true;
        else if (p->IsChar('+')) second = true;
        else break;
        Tok flag;
        Next(flag);
    }
    std::string prefix;
    if (!ReadKeyPrefix(prefix)) return false;
    Toks arg;
    bool given = false;
    std::string family, keyName;
    if (!ReadName(family)) return false;
    std::optional<std::string> macroPrefix;
    if (key.kind == Key::kCommand || key.kind == Key::kBoolean) {
        if (!ReadOptional(arg, given)) return false;
        if (given) macroPrefix = TextOf(arg);
    }
    if (!ReadName(keyName)) return false;
    if (key.kind == Key::kChoice) {
        if (!ReadOptional(key.bin, given)) return false;
        Toks list;
        if (!ReadArgument(list)) return false;
        std::string all = TextOf(list);
        for (std::size_t at = 0; at <= all.size();) {
            const std::size_t comma = std::min(all.find(',', at), all.size());
            std::string choice = all.substr(at, comma - at);
            std::erase_if(choice, [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
            if (!choice.empty()) key.choices.push_back(std::move(choice));
            at = comma + 1;
        }
    }
    Toks fallback;
    if (!ReadOptional(fallback, given)) return false;
    if (given) key.fallback = fallback;
    Toks code;
    if (!ReadArgument(code)) return false;
    key.function = WithParameters(code);
    if (second && !ReadArgument(code)) return false;
    if (key.kind == Key::kCommand) key.target = macroPrefix.value_or("cmd" + prefix + "@" + family + "@") + keyName;
    if (key.kind == Key::kBoolean) {
        key.target = macroPrefix.value_or(prefix + "@" + family + "@") + keyName;
        Push(Toks{Tok::Cs("newif"), Tok::Cs("if" + key.target)});
    }
    keys_[prefix + "@" + family + "@" + keyName] = std::move(key);
    return !failed_;
}

namespace {

// The families of a key list's command, written with commas between.
std::vector<std::string> FamilyNames(const std::string& names)
{
    std::vector<std::string> families;
    for (std::size_t at = 0; at <= names.size();) {
        const std::size_t comma = std::min(names.find(',', at), names.size());
        std::string family = names.substr(at, comma - at);
        std::erase_if(family, [](char c) { return c == ' '; });
        if (!family.empty()) families.push_back(std::move(family));
        at = comma + 1;
    }
    return families;
}

// A key=value list's entries: each key's name and its value as given (none
// without "="), spaces around both and one pair of braces around a value
// taken away, as keyval reads them.
std::vector<std::pair<std::string, std::optional<Toks>>> KeyList(const Toks& list)
{
    std::vector<std::pair<std::string, std::optional<Toks>>> entries;
    const auto trim = [](Toks& part) {
        while (!part.empty() && part.front().kind == Tok::kChar && part.front().cat == kSpace) part.erase(part.begin());
        while (!part.empty() && part.back().kind == Tok::kChar && part.back().cat == kSpace) part.pop_back();
    };
    Toks name, value;
    bool hasValue = false;
    int depth = 0;
    const auto flush = [&] {
        trim(name);
        std::string key;
        for (const Tok& t : name) key += t.kind == Tok::kCs ? "\\" + t.name : std::string(1, t.ch);
        if (!key.empty()) {
            trim(value);
            StripWholeGroup(value);
            entries.emplace_back(key, hasValue ? std::optional<Toks>(value) : std::nullopt);
        }
        name.clear();
        value.clear();
        hasValue = false;
    };
    for (const Tok& t : list) {
        if (t.kind == Tok::kChar && t.cat == kBegin) ++depth;
        if (t.kind == Tok::kChar && t.cat == kEnd) --depth;
        if (depth == 0 && t.IsChar(',')) {
            flush();
        } else if (depth == 0 && !hasValue && t.IsChar('=')) {
            hasValue = true;
        } else {
            (hasValue ? value : name).push_back(t);
        }
    }
    flush();
    return entries;
}

}  // namespace

// The calls one key of a list makes: the macro a command key sets, the
// boolean a boolean key sets, then the key's code with the value as #1. A
// key no family defines, or a value a boolean or choice key does not take,
// sets nothing (TeX reports it and goes on).
bool ClassCodeEvaluator::Engine::KeyCall(const std::string& prefix, const std::vector<std::string>& families, const std::string& name,
                                         const std::optional<Toks>& given, Toks& calls)
{
    const Key* key = nullptr;
    for (const std::string& family : families)
        if (const auto it = keys_.find(prefix + "@" + family + "@" + name); it != keys_.end()) {
            key = &it->second;
            break;
        }
    if (key == nullptr) return true;
    if (!given && !key->fallback) return true;
    const Toks& value = given ? *given : *key->fallback;
    std::string text = TextOf(value);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    const auto lower = [](std::string x) {
        for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return x;
    };
    const auto define = [&](const Tok& cs, const Toks& body) {
        calls.push_back(Tok::Cs("def"));
        calls.push_back(cs);
        calls.push_back(Tok::Char('{', kBegin));
        calls.insert(calls.end(), body.begin(), body.end());
        calls.push_back(Tok::Char('}', kEnd));
    };
    switch (key->kind) {
    case Key::kPlain: break;
    case Key::kCommand: define(Tok::Cs(key->target), value); break;
    case Key::kBoolean:
        if (lower(text) != "true" && lower(text) != "false") return true;
        calls.push_back(Tok::Cs(key->target + lower(text)));
        break;
    case Key::kChoice: {
        const auto it = std::find_if(key->choices.begin(), key->choices.end(),
                                     [&](const std::string& c) { return key->caseless ? lower(c) == lower(text) : c == text; });
        if (it == key->choices.end()) return true;
        Toks bin;
        for (const Tok& t : key->bin)
            if (t.kind == Tok::kCs) bin.push_back(t);
        if (!bin.empty()) define(bin[0], Tokenize(key->caseless ? lower(text) : text, true));
        if (bin.size() > 1) define(bin[1], Tokenize(std::to_string(it - key->choices.begin()), true));
        break;
    }
    }
    for (const Tok& t : key->function) {
        if (t.kind == Tok::kParam && t.param == 1) calls.insert(calls.end(), value.begin(), value.end());
        else if (t.kind != Tok::kParam) calls.push_back(t);
    }
    return true;
}

// \setkeys[prefix]{families}[keys left out]{list}: the family's preset keys
// the list does not give first, then the list's, then its later presets.
bool ClassCodeEvaluator::Engine::SetKeys()
{
    SkipKeyFlags();
    std::string prefix;
    if (!ReadKeyPrefix(prefix)) return false;
    Toks arg, list;
    bool given = false;
    std::string names;
    if (!ReadName(names)) return false;
    if (!ReadOptional(arg, given) || !ReadArgument(list)) return false;
    return ApplyKeys(prefix, FamilyNames(names), list);
}

// xkeyval's \ProcessOptionsX[prefix]<families>: the options the file was
// given set its keys as a list given to \setkeys would (those no key takes
// are the class's, offered to every package).
// The "*" and "+" of xkeyval's key commands, where they say nothing the
// evaluator needs.
void ClassCodeEvaluator::Engine::SkipKeyFlags()
{
    for (SkipBlanks(); const Tok* p = Peek();) {
        if (!p->IsChar('*') && !p->IsChar('+')) break;
        Tok flag;
        Next(flag);
    }
}

// A key command's [prefix] (xkeyval's), keyval's "KV" when none is given.
bool ClassCodeEvaluator::Engine::ReadKeyPrefix(std::string& prefix)
{
    Toks arg;
    bool given = false;
    if (!ReadOptional(arg, given)) return false;
    prefix = given ? TextOf(arg) : "KV";
    return true;
}

bool ClassCodeEvaluator::Engine::ProcessOptionsX()
{
    SkipKeyFlags();
    std::string prefix;
    if (!ReadKeyPrefix(prefix)) return false;
    Toks arg;
    bool given = false;
    std::string names;
    SkipBlanks();
    if (const Tok* p = Peek(); p && p->IsChar('<')) {
        Tok t;
        Next(t);
        while (Next(t) && !t.IsChar('>')) names += t.kind == Tok::kChar ? std::string(1, t.ch) : "\\" + t.name;
        if (failed_) return false;
    }
    if (!ReadOptional(arg, given)) return false;
    if (given) return Fail();
    std::string options;
    for (const std::string& option : options_) options += (options.empty() ? "" : ",") + option;
    return ApplyKeys(prefix, FamilyNames(names), Tokenize(options, true));
}

bool ClassCodeEvaluator::Engine::ApplyKeys(const std::string& prefix, const std::vector<std::string>& families, const Toks& list)
{
    const auto entries = KeyList(list);
    std::set<std::string, std::less<>> named;
    for (const auto& entry : entries) named.insert(entry.first);
    Toks calls;
    const auto presets = [&](bool head) {
        for (const std::string& family : families)
            if (const auto it = presets_.find(prefix + "@" + family); it != presets_.end())
                for (const auto& [key, value] : KeyList(head ? it->second.first : it->second.second))
                    if (named.count(key) == 0 && !KeyCall(prefix, families, key, value, calls)) return false;
        return true;
    };
    if (!presets(true)) return false;
    for (const auto& [key, value] : entries)
        if (!KeyCall(prefix, families, key, value, calls)) return false;
    if (!presets(false)) return false;
    Push(calls);
    return !failed_;
}

std::optional<std::string> ClassCodeEvaluator::Engine::Run(Toks tokens, long limit, std::size_t* read, std::size_t textSize)
{
    input_.clear();
    input_.insert(input_.end(), tokens.rbegin(), tokens.rend());
    originalLeft_ = input_.size();
    ++runs_;
    limit_ = limit;
    steps_ = 0;
    failed_ = false;
    lentInRun_.clear();
    out_.clear();
    conditions_.clear();
    globalNext_ = false;
    pendingBox_.reset();
    pendingGlobalBox_ = false;
    const std::size_t depth = frames_.size();
    // A call of the document's text that gives no answer leaves the
    // document's state as it was before it (a list it opened and did not
    // close would count as open for the calls after it), but for the
    // numbers it gave (\refstepcounter, an item's: TeX numbered the thing,
    // and the things after it go on from that number).
    undo_.clear();
    undoing_ = read != nullptr;
    Tok t;
    while (!input_.empty()) {
        if (!Next(t)) break;
        lastCommand = t.kind == Tok::kCs ? t.name : std::string(1, t.ch);
        bool ok = Expandable(t) ? Expand(t) : Execute(t);
        if (!ok || failed_) {
            if (!lenient_ || steps_ > limit_) break;
            failed_ = false;  // a file's code: passed over
        }
        // A call is over when its expansion is read and only the text
        // after it is left, no conditional or box pending, no brace group
        // it opened still open (an environment's \begin keeps its group).
        if (read != nullptr && input_.size() == originalLeft_ && conditions_.empty() && !pendingBox_ &&
            std::all_of(frames_.begin() + static_cast<long>(depth), frames_.end(), [](const Frame& f) { return f.semisimple; })) {
            *read = input_.empty() ? textSize : static_cast<std::size_t>(std::max(input_.back().source, 0));
            input_.clear();
            break;
        }
    }
    const bool good = !failed_ && input_.empty();
    input_.clear();
    // Groups a run left open end with it (their definitions were local);
    // an environment's \begin keeps its group for its \end.
    if (read == nullptr || !good)
        while (frames_.size() > depth) EndGroup(frames_.back().semisimple);
    if (!good)
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            if (it->isCount) counts_[it->name] = it->count;
            else meanings_[it->name] = it->meaning;
        }
    undoing_ = false;
    undo_.clear();
    if (!good) {
        failed_ = false;
        return std::nullopt;
    }
    std::string text = std::move(out_);
    out_.clear();
    // The tabs and row ends of a table this run did not end print as blanks.
    if (text.find_first_of(std::string{kTabMark, kRowMark}) != std::string::npos) text = AsBlanks(std::move(text), 0);
    return text;
}

void ClassCodeEvaluator::Engine::RunFile(std::string_view code, std::string_view options, bool atLetter)
{
    declared_.clear();
    options_.clear();
    std::size_t from = 0;
    while (from <= options.size()) {
        std::size_t comma = options.find(',', from);
        if (comma == std::string_view::npos) comma = options.size();
        std::string one(options.substr(from, comma - from));
        std::erase_if(one, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        if (!one.empty()) options_.push_back(one);
        from = comma + 1;
    }
    lenient_ = true;
    vertical_ = true;
    // A file's run reads each of its tokens about once; one that loops
    // (code the evaluator follows wrongly) stops at a few times that. A
    // document's head also calls the packages' commands (setting their
    // keys, styles and data): those get what a call of the body gets.
    Toks tokens = Tokenize(code, atLetter);
    const long limit = std::min<long>(ClassCodeEvaluator::kFileStepLimit,
                                      3 * static_cast<long>(tokens.size()) + 10000 + (atLetter ? 0 : ClassCodeEvaluator::kStepLimit));
    Run(std::move(tokens), limit);
    ReadAllocations(code, atLetter);
    lenient_ = false;
}

// The booleans a file allocates (\newif) that do not exist yet: false, as
// TeX allocates them before their code uses them.
void ClassCodeEvaluator::Engine::ReadAllocations(std::string_view code, bool atLetter)
{
    lenient_ = true;
    for (std::size_t at = code.find("\\newif"); at != std::string_view::npos; at = code.find("\\newif", at + 1)) {
        std::size_t i = at + 6;
        while (i < code.size() && code[i] == ' ') ++i;
        if (i >= code.size() || code[i] != '\\') continue;
        std::size_t j = i + 1;
        while (j < code.size() && CatOf(code[j], atLetter) == kLetter) ++j;
        const std::string name(code.substr(i + 1, j - i - 1));
        if (name.size() > 2 && name.compare(0, 2, "if") == 0 && Lookup(name).kind == Meaning::kUndefined)
            Run(Tokenize("\\newif\\" + name, true), ClassCodeEvaluator::kFileStepLimit);
    }
    // Its registers too: a length or box its commands set (a tree's node
    // margin) is then one the evaluator knows.
    for (const std::string_view allocator : {"\\newdimen", "\\newskip", "\\newlength", "\\newcount", "\\newtoks", "\\newbox"})
        for (std::size_t at = code.find(allocator); at != std::string_view::npos; at = code.find(allocator, at + 1)) {
            std::size_t i = at + allocator.size();
            if (i < code.size() && CatOf(code[i], atLetter) == kLetter) continue;
            const bool braced = i < code.size() && code[i] == '{';
            if (braced) ++i;
            while (i < code.size() && code[i] == ' ') ++i;
            if (i >= code.size() || code[i] != '\\') continue;
            std::size_t j = i + 1;
            while (j < code.size() && CatOf(code[j], atLetter) == kLetter) ++j;
            const std::string name(code.substr(i + 1, j - i - 1));
            if (!name.empty() && Lookup(name).kind == Meaning::kUndefined)
                Run(Tokenize(std::string(allocator) + "\\" + name, true), ClassCodeEvaluator::kFileStepLimit);
        }
    lenient_ = false;
}

void ClassCodeEvaluator::Engine::ReadDefinitions(std::string_view code)
{
    // Each definition that starts a line, read on its own: the file's other
    // code (its set-up, its options) is not run.
    static constexpr std::string_view kDefiners[] = {"\\newcommand",   "\\providecommand",   "\\DeclareRobustCommand",
                                                     "\\newrobustcmd", "\\providerobustcmd", "\\def",
                                                     "\\gdef",         "\\long\\def"};
    lenient_ = true;
    for (std::size_t line = 0; line < code.size();) {
        std::size_t next = code.find('\n', line);
        next = next == std::string_view::npos ? code.size() : next + 1;
        std::size_t at = line;
        while (at < next && (code[at] == ' ' || code[at] == '\t')) ++at;
        line = next;
        std::string_view definer;
        for (const std::string_view d : kDefiners)
            if (code.compare(at, d.size(), d) == 0 && (at + d.size() >= code.size() || CatOf(code[at + d.size()], true) != kLetter))
                definer = d;
        if (definer.empty()) continue;
        // The command's name, its parameter count and default, then its body.
        std::size_t i = at + definer.size();
        if (i < code.size() && code[i] == '*') ++i;
        std::string name;
        const bool braced = i < code.size() && code[i] == '{';
        std::size_t j = i + (braced ? 1 : 0);
        if (j >= code.size() || code[j] != '\\') continue;
        std::size_t k = j + 1;
        while (k < code.size() && CatOf(code[k], true) == kLetter) ++k;
        name = std::string(code.substr(j + 1, k - j - 1));
        if (name.empty() || Lookup(name).kind != Meaning::kUndefined) continue;
        if (braced) {
            if (k >= code.size() || code[k] != '}') continue;
            ++k;
        }
        if (definer.find("def") != std::string_view::npos) {
            // A parameter text (#1#2, delimiters) runs to the body's brace.
            while (k < code.size() && code[k] != '{' && code[k] != '\n' && code[k] != '}') ++k;
        }
        while (k < code.size() && code[k] == '[') {
            const std::size_t close = code.find(']', k);
            if (close == std::string_view::npos) break;
            k = close + 1;
        }
        while (k < code.size() && (code[k] == ' ' || code[k] == '\n' || code[k] == '%')) {
            if (code[k] == '%') {
                const std::size_t end = code.find('\n', k);
                k = end == std::string_view::npos ? code.size() : end;
            }
            ++k;
        }
        if (k >= code.size() || code[k] != '{') continue;
        int depth = 0;
        std::size_t end = k;
        for (; end < code.size(); ++end) {
            const char c = code[end];
            if (c == '\\') {
                ++end;
            } else if (c == '%') {
                const std::size_t eol = code.find('\n', end);
                end = eol == std::string_view::npos ? code.size() - 1 : eol;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                break;
            }
        }
        if (end >= code.size()) continue;
        lendable_.try_emplace(name, Tokenize(code.substr(at, end + 1 - at), true));
        line = std::max(line, std::min(code.size(), end + 1));
    }
    lenient_ = false;
}

ClassCodeEvaluator::ClassCodeEvaluator() : engine_(std::make_unique<Engine>()) {}

ClassCodeEvaluator::~ClassCodeEvaluator() = default;

void ClassCodeEvaluator::SetLoaded(std::set<std::string, std::less<>> names) { engine_->loaded = std::move(names); }

void ClassCodeEvaluator::RunFile(std::string_view code, std::string_view options, bool atLetter)
{
    engine_->RunFile(code, options, atLetter);
}

void ClassCodeEvaluator::ReadAllocations(std::string_view code) { engine_->ReadAllocations(code, true); }

void ClassCodeEvaluator::ReadDefinitions(std::string_view code) { engine_->ReadDefinitions(code); }

void ClassCodeEvaluator::MarkFilesRead()
{
    engine_->MarkFilesRead();
    engine_->filesRead = true;
}

const std::string& ClassCodeEvaluator::AuxWritten() const { return engine_->auxWritten; }

void ClassCodeEvaluator::ReadAux(std::string_view lines)
{
    if (lines.empty()) return;
    // Read as a file's code (what the evaluator does not know is passed
    // over); what the lines write in turn is the next run's.
    const std::string written = engine_->auxWritten;
    engine_->RunFile(lines, "", true);
    engine_->auxWritten = written;
}

std::unique_ptr<ClassCodeEvaluator> ClassCodeEvaluator::Copy() const
{
    auto copy = std::make_unique<ClassCodeEvaluator>();
    copy->engine_ = std::make_unique<Engine>(*engine_);
    copy->begun_ = begun_;
    copy->ended_ = ended_;
    return copy;
}

void ClassCodeEvaluator::TakePackageArithmetic(std::string_view package) { engine_->TakePackageArithmetic(package); }

namespace {


// The answer as the writer reads it: a kept box's marks taken out.
std::string WithoutKeptMarks(std::string text)
{
    std::erase_if(text, [](char c) { return c == kKeptOpen || c == kKeptClose; });
    return text;
}

bool InAddress(std::string_view text, std::size_t at)
{
    const auto word = [](char x) {
        return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9') || x == '.' || x == '-' || x == '_';
    };
    if (at == 0 || !word(text[at - 1])) return false;
    std::size_t end = at + 1;
    while (end < text.size() && word(text[end])) ++end;
    const std::string_view host = text.substr(at + 1, end - at - 1);
    const std::size_t dot = host.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 2 < host.size() + 1 && host.size() - dot > 2;
}

// An answer holds text, formulas and the font commands it writes itself:
// any other backslash, or a parameter sign, is code that must not print.
bool PrintsOnlyText(const std::string& text)
{
    bool math = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A box of the document's text kept as written (KeepBox) is the
        // document's TeX, read by the writer as the rest of its text.
        if (c == kKeptOpen && !math) {
            const std::size_t close = text.find(kKeptClose, i);
            if (close == std::string::npos) return false;
            i = close;
            continue;
        }
        if (c == '$') {
            math = !math;
            continue;
        }
        if (math) continue;
        // An "@" of a name's (an internal command's text) is code; one
        // between a name and a domain (name@host.org) is an address's.
        if (c == '@' && !InAddress(text, i)) return false;
        if (c != '\\') continue;
        if (i + 1 < text.size() && std::string_view("%&#_$").find(text[i + 1]) != std::string_view::npos) {
            ++i;
            continue;
        }
        bool font = false;
        for (const std::string_view open : {"\\textbf{", "\\textit{", "\\emph{"})
            if (text.compare(i, open.size(), open) == 0) {
                font = true;
                i += open.size() - 1;
            }
        if (!font) return false;
    }
    return !math;
}

std::string Trimmed(std::string text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

namespace {

// The words of an answer without the font commands it writes.
std::string WithoutFonts(std::string text)
{
    for (const std::string_view open : {"\\textbf{", "\\textit{", "\\emph{"})
        for (std::size_t at; (at = text.find(open)) != std::string::npos;) {
            int depth = 1;
            std::size_t close = at + open.size();
            for (; close < text.size(); ++close) {
                if (text[close] == '{') ++depth;
                else if (text[close] == '}' && --depth == 0) break;
            }
            if (close < text.size()) text.erase(close, 1);
            text.erase(at, open.size());
        }
    return text;
}

}  // namespace

std::string ClassCodeEvaluator::RunHooks(bool end)
{
    // Each hook on its own: one that does what the evaluator does not know
    // (a package's set-up of the page) prints nothing here; the others
    // print their words.
    std::string all;
    for (const auto& hook : end ? engine_->endHooks : engine_->hooks) {
        std::optional<std::string> text = engine_->Run(hook, kStepLimit);
        if (!text || !PrintsOnlyText(*text)) continue;
        const std::string words = Trimmed(WithoutFonts(*text));
        if (!words.empty()) all += (all.empty() ? "" : " ") + words;
    }
    return all;
}

std::optional<std::string> ClassCodeEvaluator::BeginDocument()
{
    if (begun_) return std::string();
    begun_ = true;
    return RunHooks(false);
}

std::optional<std::string> ClassCodeEvaluator::ClassTitleBlock()
{
    // \maketitle prints nothing in a call (the exports set the title block
    // from the document's own items): the class's block is its inner part.
    const auto calls = [](const Toks& code) {
        return std::any_of(code.begin(), code.end(), [](const Tok& t) { return t.IsCs("maketitle"); });
    };
    const Meaning& document = engine_->Lookup("document");
    const bool atBegin = std::any_of(engine_->hooks.begin(), engine_->hooks.end(), calls) ||
                         (document.kind == Meaning::kMacro && document.macro && calls(document.macro->body));
    if (!atBegin || !engine_->FilesDefine("@maketitle")) return std::nullopt;
    engine_->wholeBlock = true;
    std::optional<std::string> text = engine_->Run(Tokenize("\\@maketitle", true), kStepLimit);
    engine_->wholeBlock = false;
    if (!text || !PrintsOnlyText(*text)) return std::nullopt;
    std::string block = Trimmed(WithoutFonts(WithoutKeptMarks(*text)));
    if (block.empty()) return std::nullopt;
    // The notes the block filed for the page's foot (\@thanks: a title's
    // footnote), each as a footnote of the block.
    const std::string notes = std::string("\\def\\footnotetext{\\@ifnextchar[{\\expandafter\\lw@note\\@gobbleopt}\\lw@note}") +
                              "\\def\\lw@note#1{" + kNoteOpen + "#1" + kNoteClose + "}\\@thanks";
    engine_->wholeBlock = true;
    const std::optional<std::string> filed = engine_->Run(Tokenize(notes, true), kStepLimit);
    engine_->wholeBlock = false;
    if (filed && PrintsOnlyText(*filed)) {
        for (std::size_t open = filed->find(kNoteOpen); open != std::string::npos; open = filed->find(kNoteOpen, open + 1)) {
            const std::size_t close = filed->find(kNoteClose, open);
            if (close == std::string::npos) break;
            const std::string note = Trimmed(WithoutFonts(WithoutKeptMarks(filed->substr(open + 1, close - open - 1))));
            if (!note.empty() && note.find_first_of("{}") == std::string::npos) block += "\\footnote{" + note + "}";
        }
    }
    return block;
}

bool ClassCodeEvaluator::KeptForTitle(std::string_view name) { return name == "title" || name == "author" || name == "date"; }

std::optional<std::string> ClassCodeEvaluator::EndDocument()
{
    if (ended_) return std::string();
    ended_ = true;
    return RunHooks(true);
}

std::optional<std::string> ClassCodeEvaluator::EvaluateCall(std::string_view text, std::size_t& length)
{
    length = 0;
    engine_->RecordAssigned();
    std::optional<std::string> printed = engine_->Run(Tokenize(text, false), kStepLimit, &length, text.size());
    if (!printed || !PrintsOnlyText(*printed) || length == 0) return std::nullopt;
    // A blank at the end is TeX's (a label's box filled out with \hss) and
    // stays; the text after the call brings its own.
    const bool blankAfter = !printed->empty() && printed->back() == ' ';
    std::string words = Trimmed(WithoutKeptMarks(*printed));
    if (blankAfter && !words.empty()) words += ' ';
    return words;
}

bool ClassCodeEvaluator::InList() const { return engine_->Lookup("item").kind == Meaning::kMacro; }

bool ClassCodeEvaluator::MakesMathActive() const { return !engine_->MathActive().empty(); }

bool ClassCodeEvaluator::ExpandMathActive(std::string& formula)
{
    const std::set<char>& active = engine_->MathActive();
    if (std::none_of(formula.begin(), formula.end(), [&](char c) { return active.count(c) != 0; })) return false;
    // Each run of the formula between blanks, cells and the formula's or a
    // group's bounds that holds such a character is run as a formula of
    // its own: what it stands for replaces it, unless the evaluator gives
    // no answer or the answer holds a package's internal command (an
    // unknown abbreviation's warning); the rest stays as written.
    const auto internal = [](std::string_view text) {
        for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
            std::size_t k = at + 1;
            while (k < text.size() && (std::isalpha(static_cast<unsigned char>(text[k])) || text[k] == '@')) ++k;
            if (text.substr(at + 1, k - at - 1).find('@') != std::string_view::npos) return true;
        }
        return false;
    };
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < formula.size();) {
        const char c = formula[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '&' || c == '$' || c == '{' || c == '}') {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i;
        int depth = 0;
        for (; j < formula.size(); ++j) {
            const char x = formula[j];
            if (x == '\\' && j + 1 < formula.size()) {
                if (!std::isalpha(static_cast<unsigned char>(formula[j + 1]))) ++j;
                continue;
            }
            // A group opens the run's own text only after an abbreviation's
            // first sign (`{+}); otherwise it is a command's argument.
            if (x == '{' && depth == 0 && (j == i || active.count(formula[j - 1]) == 0)) break;
            if (x == '{') ++depth;
            else if (x == '}' && --depth < 0) break;
            else if (depth == 0 && (x == ' ' || x == '\t' || x == '\n' || x == '&' || x == '$')) break;
        }
        std::string run = formula.substr(i, j - i);
        i = j;
        if (depth > 0 || std::none_of(run.begin(), run.end(), [&](char x) { return active.count(x) != 0; })) {
            out += run;
            continue;
        }
        engine_->abbreviationsOnly = true;
        const std::optional<std::string> text = engine_->Run(Tokenize("$" + run + "$", false), kStepLimit);
        engine_->abbreviationsOnly = false;
        const std::string got = text ? Trimmed(*text) : std::string();
        if (got.size() < 2 || got.front() != '$' || got.back() != '$' || internal(got)) {
            out += run;
            continue;
        }
        std::string expanded = got.substr(1, got.size() - 2);
        while (!expanded.empty() && expanded.back() == ' ') expanded.pop_back();
        changed = changed || expanded != run;
        // A control word written last keeps its blank from what follows.
        out += expanded;
        if (!expanded.empty() && std::isalpha(static_cast<unsigned char>(expanded.back())) && i < formula.size() &&
            std::isalpha(static_cast<unsigned char>(formula[i])))
            out += ' ';
    }
    if (!changed) return false;
    formula = std::move(out);
    return true;
}

std::optional<std::string> ClassCodeEvaluator::Evaluate(std::string_view call)
{
    std::optional<std::string> text = engine_->Run(Tokenize(call, false), kStepLimit);
    if (!text || !PrintsOnlyText(*text)) return std::nullopt;
    return Trimmed(WithoutKeptMarks(*text));
}

void ClassCodeEvaluator::KeepBox(std::string_view reg, std::string_view tex)
{
    if (tex.find(kKeptOpen) != std::string_view::npos || tex.find(kKeptClose) != std::string_view::npos) return;
    engine_->KeepBox(reg, std::string(1, kKeptOpen) + "{" + std::string(tex) + "}" + kKeptClose);
}

void ClassCodeEvaluator::Engine::MarkFilesRead()
{
    filesDefine.clear();
    for (const auto& [name, meaning] : meanings_) {
        if (meaning.kind != Meaning::kMacro) continue;
        if (const auto kernel = kernel_.find(name); kernel != kernel_.end() && kernel->second == meaning.macro.get()) continue;
        filesDefine.emplace(name, meaning.macro.get());
    }
}

bool ClassCodeEvaluator::Engine::FilesDefine(const std::string& name) const
{
    const auto known = filesDefine.find(name);
    if (known == filesDefine.end()) return false;
    const Meaning& now = Lookup(name);
    return now.kind == Meaning::kMacro && now.macro.get() == known->second;
}

bool ClassCodeEvaluator::Engine::HeadChangesCounter(std::string_view counter) const
{
    const std::string reg = "\\c@" + std::string(counter);
    const std::string group = "{" + std::string(counter) + "}";
    for (const auto& [name, meaning] : meanings_) {
        if (meaning.kind != Meaning::kMacro || meaning.macro == nullptr) continue;
        if (const auto kernel = kernel_.find(name); kernel != kernel_.end() && kernel->second == meaning.macro.get()) continue;
        if (const auto files = filesDefine.find(name); files != filesDefine.end() && files->second == meaning.macro.get()) continue;
        const std::string body = TextOf(meaning.macro->body);
        // \the<counter> itself only prints it.
        if (name == "the" + std::string(counter)) continue;
        for (std::size_t at = body.find(group); at != std::string::npos; at = body.find(group, at + 1))
            if (at >= 7 && body.compare(at - 7, 7, "counter") == 0) return true;
        if (body.find(reg) != std::string::npos) return true;
    }
    return false;
}

bool ClassCodeEvaluator::ChangesCounter(std::string_view name)
{
    return name == "newcounter" || name == "setcounter" || name == "addtocounter" || name == "stepcounter" || name == "refstepcounter";
}

bool ClassCodeEvaluator::PrintsDocumentCounter(std::string_view call) const
{
    if (call.size() < 2 || call[0] != '\\') return false;
    std::size_t end = 1;
    while (end < call.size() && std::isalpha(static_cast<unsigned char>(call[end]))) ++end;
    const std::string_view name = call.substr(1, end - 1);
    std::string_view counter;
    if (name.size() > 3 && name.substr(0, 3) == "the") {
        counter = name.substr(3);
    } else if (name == "arabic" || name == "roman" || name == "Roman" || name == "alph" || name == "Alph" || name == "fnsymbol") {
        while (end < call.size() && call[end] == ' ') ++end;
        const std::size_t close = call.find('}', end);
        if (end >= call.size() || call[end] != '{' || close == std::string_view::npos) return false;
        counter = call.substr(end + 1, close - end - 1);
    } else {
        return false;
    }
    return engine_->documentCounters.count(counter) != 0 && !engine_->HeadChangesCounter(counter);
}

bool ClassCodeEvaluator::FilesDefine(std::string_view name, bool environment) const
{
    if (!environment) return engine_->FilesDefine(std::string(name));
    return engine_->FilesDefine(std::string(name)) && engine_->FilesDefine("end" + std::string(name));
}

std::string ClassCodeEvaluator::LastCommand() const { return engine_->lastCommand; }

void ClassCodeEvaluator::BeginGroup() { engine_->OpenGroup(); }

void ClassCodeEvaluator::EndGroup() { engine_->CloseGroup(); }

bool ClassCodeEvaluator::DefinesMacro(std::string_view name) const { return engine_->Lookup(name).kind == Meaning::kMacro; }

bool ClassCodeEvaluator::LastCallStoredForTitle() const
{
    const auto& assigned = engine_->Assigned();
    if (assigned.empty()) return false;
    // The macros \maketitle reaches through the macros it uses (a class
    // sets its title block through a few levels of helpers).
    std::set<std::string, std::less<>> reached;
    std::vector<std::string> next = {"maketitle", "@maketitle"};
    while (!next.empty() && reached.size() < 400) {
        const std::string name = std::move(next.back());
        next.pop_back();
        if (!reached.insert(name).second) continue;
        const Meaning& m = engine_->Lookup(name);
        if (m.kind != Meaning::kMacro || !m.macro) continue;
        for (const Tok& t : m.macro->body)
            if (t.kind == Tok::kCs && reached.count(t.name) == 0) next.push_back(t.name);
    }
    return std::any_of(assigned.begin(), assigned.end(), [&](const std::string& name) { return reached.count(name) != 0; });
}

bool ClassCodeEvaluator::DefinesEnvironment(std::string_view name) const
{
    return engine_->Lookup(name).kind == Meaning::kMacro && engine_->Lookup("end" + std::string(name)).kind == Meaning::kMacro;
}

}  // namespace filtercore

namespace filtercore {

namespace {

// The braced group at i (i at its "{"): its inside, i past it.
std::string_view Group(std::string_view text, std::size_t& i)
{
    if (i >= text.size() || text[i] != '{') return {};
    int depth = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] == '\\') ++j;
        else if (text[j] == '{') ++depth;
        else if (text[j] == '}' && --depth == 0) {
            const std::string_view inside = text.substr(i + 1, j - i - 1);
            i = j + 1;
            return inside;
        }
    }
    return {};
}

// The options and names of each \documentclass or \usepackage line.
void ReadLoadLines(std::string_view text, std::string_view command, std::map<std::string, std::string, std::less<>>& options)
{
    for (std::size_t at = text.find(command); at != std::string_view::npos; at = text.find(command, at + 1)) {
        std::size_t i = at + command.size();
        if (i < text.size() && CatOf(text[i], true) == kLetter) continue;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        std::string given;
        if (i < text.size() && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos) continue;
            given = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        std::string_view names = Group(text, i);
        std::size_t from = 0;
        while (from <= names.size()) {
            std::size_t comma = names.find(',', from);
            if (comma == std::string_view::npos) comma = names.size();
            std::string one(names.substr(from, comma - from));
            std::erase_if(one, [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
            if (!one.empty()) {
                std::string& all = options[one];
                all += (all.empty() ? "" : ",") + given;
            }
            from = comma + 1;
        }
    }
}

// The name a file gives itself (\ProvidesClass{name}, \ProvidesPackage{name},
// or their forms for expl3 code).
std::string ProvidedName(std::string_view code)
{
    for (const std::string_view command : {"\\ProvidesClass", "\\ProvidesPackage", "\\ProvidesExplPackage", "\\ProvidesExplClass"}) {
        const std::size_t at = code.find(command);
        if (at == std::string_view::npos) continue;
        std::size_t i = at + command.size();
        while (i < code.size() && (code[i] == ' ' || code[i] == '\n')) ++i;
        return std::string(Group(code, i));
    }
    return {};
}

}  // namespace

std::unique_ptr<ClassCodeEvaluator> EvaluatorOfDocument(std::string_view classLine, std::string_view head,
                                                        const std::vector<std::string_view>& files,
                                                        const std::vector<std::string_view>& required)
{
    auto evaluator = std::make_unique<ClassCodeEvaluator>();
    std::map<std::string, std::string, std::less<>> classOptions, packageOptions;
    ReadLoadLines(classLine, "\\documentclass", classOptions);
    ReadLoadLines(head, "\\usepackage", packageOptions);
    ReadLoadLines(head, "\\RequirePackage", packageOptions);
    std::string global;
    std::set<std::string, std::less<>> loaded;
    for (const auto& [name, options] : classOptions) {
        global = options;
        loaded.insert(name);
    }
    for (const auto& [name, options] : packageOptions) loaded.insert(name);
    evaluator->SetLoaded(loaded);
    for (const std::string_view code : required) evaluator->ReadAllocations(code);
    for (const std::string_view code : files) {
        const std::string name = ProvidedName(code);
        std::string options = global;
        if (const auto own = packageOptions.find(name); own != packageOptions.end() && !classOptions.count(name))
            options += (options.empty() ? "" : ",") + own->second;
        evaluator->RunFile(code, options);
        evaluator->TakePackageArithmetic(name);
    }
    for (const std::string_view code : required) {
        evaluator->TakePackageArithmetic(ProvidedName(code));
        evaluator->ReadDefinitions(code);
    }
    evaluator->MarkFilesRead();
    evaluator->RunFile(head, "", false);
    return evaluator;
}

namespace {

// Whether TeX text holds a macro parameter sign (#, not \#).
bool HoldsParameter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '#') return true;
    }
    return false;
}

// A table's column format (its group after "\\begin{tabular}" and the
// position, from at) is expanded by TeX: a macro at its top level that the
// code has defined by now (\exampleformat set to "c|c" by a call before
// the table, a loop's one column a list item) stands for its columns. One
// whose text is more than plain columns (l, c, r, rules) stays.
void ExpandColumnFormat(std::string& tex, std::size_t at, ClassCodeEvaluator& evaluator)
{
    auto blanks = [&tex](std::size_t i) {
        while (i < tex.size() && (tex[i] == ' ' || tex[i] == '\n')) ++i;
        return i;
    };
    std::size_t open = blanks(at);
    if (open < tex.size() && tex[open] == '[') {
        const std::size_t close = tex.find(']', open);
        if (close == std::string::npos) return;
        open = blanks(close + 1);
    }
    if (open >= tex.size() || tex[open] != '{') return;
    int depth = 0;
    for (std::size_t i = open; i < tex.size(); ++i) {
        const char c = tex[i];
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return;
        if (c != '\\' || depth != 1) continue;
        std::size_t e = i + 1;
        while (e < tex.size() && ((tex[e] >= 'a' && tex[e] <= 'z') || (tex[e] >= 'A' && tex[e] <= 'Z'))) ++e;
        const std::string word = tex.substr(i + 1, e - i - 1);
        if (word.empty() || !evaluator.DefinesMacro(word)) {
            i = std::max(i, e - 1);
            continue;
        }
        const std::optional<std::string> columns = evaluator.Evaluate("\\" + word);
        if (!columns || columns->find_first_not_of("lcr| ") != std::string::npos) {
            i = e - 1;
            continue;
        }
        tex.replace(i, e - i, *columns);
        i += columns->size();
        --i;
    }
}

}  // namespace

void PrintClassCalls(std::string& tex, ClassCodeEvaluator& evaluator,
                     const std::function<bool(std::string_view name, bool environment)>& wanted, bool onlyWords, bool cells)
{
    // Each cell of an alignment is a group: a box register or definition
    // a call sets in one is given back at its end.
    if (cells) evaluator.BeginGroup();
    static const std::set<std::string, std::less<>> kApart = {"equation", "equation*",  "align",    "align*",    "gather",      "gather*",
                                                              "multline", "multline*",  "eqnarray", "eqnarray*", "displaymath", "math",
                                                              "flalign",  "flalign*",   "alignat",  "alignat*",  "verbatim",    "verbatim*",
                                                              "Verbatim", "lstlisting", "minted",   "comment"};
    static const std::set<std::string, std::less<>> kTables = {"tabular", "tabular*", "array", "tabularx", "longtable"};
    int tables = 0;
    constexpr std::size_t kMostRead = 4000;
    std::size_t formulaEnd = 0;  // the end of the editor's equation the scan is in
    for (std::size_t i = 0; i < tex.size();) {
        const char c = tex[i];
        if (c == '%') {
            const std::size_t end = tex.find('\n', i);
            i = end == std::string::npos ? tex.size() : end + 1;
            continue;
        }
        if (c == '$') {
            const bool display = i + 1 < tex.size() && tex[i + 1] == '$';
            std::size_t j = i + (display ? 2 : 1);
            while (j < tex.size() && tex[j] != '$') j += tex[j] == '\\' ? 2 : 1;
            i = std::min(tex.size(), j + (display ? 2 : 1));
            continue;
        }
        if ((cells || tables > 0) && c == '&') {
            evaluator.EndGroup();
            evaluator.BeginGroup();
        }
        if (c != '\\' || i + 1 >= tex.size()) {
            ++i;
            continue;
        }
        const char n = tex[i + 1];
        if ((cells || tables > 0) && n == '\\') {
            evaluator.EndGroup();
            evaluator.BeginGroup();
            i += 2;
            continue;
        }
        if (n == '(' || n == '[') {
            const std::size_t end = tex.find(n == '(' ? "\\)" : "\\]", i + 2);
            i = end == std::string::npos ? tex.size() : end + 2;
            continue;
        }
        if (!((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))) {
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < tex.size() && ((tex[j] >= 'a' && tex[j] <= 'z') || (tex[j] >= 'A' && tex[j] <= 'Z'))) ++j;
        const std::string name = tex.substr(i + 1, j - i - 1);
        if (name == "verb" && j < tex.size()) {
            const std::size_t end = tex.find(tex[j], j + 1);
            i = end == std::string::npos ? tex.size() : end + 1;
            continue;
        }
        if (name == "EQN") {
            // The editor's equation (a display the writer made of kept
            // text): its calls print as any (an exam's marks), but one that
            // prints nothing is the formula's code (a picture's set-up).
            std::size_t k = j;
            for (int group = 0; group < 5 && k < tex.size() && tex[k] == '{'; ++group) {
                int depth = 0;
                do {
                    if (tex[k] == '\\') ++k;
                    else if (tex[k] == '{') ++depth;
                    else if (tex[k] == '}') --depth;
                    ++k;
                } while (k < tex.size() && depth > 0);
            }
            formulaEnd = std::max(formulaEnd, k);
            i = j;
            continue;
        }
        if (name == "def" || name == "gdef" || name == "edef" || name == "xdef" || name == "let" || name == "newcommand" ||
            name == "renewcommand" || name == "providecommand") {
            // The name a definition gives is no call of it.
            std::size_t k = j;
            while (k < tex.size() && (tex[k] == ' ' || tex[k] == '*' || tex[k] == '{')) ++k;
            if (k < tex.size() && tex[k] == '\\') {
                ++k;
                while (k < tex.size() && ((tex[k] >= 'a' && tex[k] <= 'z') || (tex[k] >= 'A' && tex[k] <= 'Z') || tex[k] == '@')) ++k;
            }
            i = k;
            continue;
        }
        bool call = false;
        if (name == "begin" || name == "end") {
            std::size_t k = j;
            while (k < tex.size() && tex[k] == ' ') ++k;
            const std::string environment(Group(tex, k));
            if (name == "begin" && kApart.count(environment) != 0) {
                const std::string end = "\\end{" + environment + "}";
                const std::size_t at = tex.find(end, k);
                i = at == std::string::npos ? tex.size() : at + end.size();
                continue;
            }
            // The kernel's lists inside a list of the class count their
            // depth from it (an enumerate in a class's problem list is
            // lettered): the evaluator follows them there.
            call = !environment.empty() &&
                   (wanted(environment, true) ||
                    ((environment == "enumerate" || environment == "itemize" || environment == "description") && evaluator.InList()));
            if (name == "begin" && (environment == "tabular" || environment == "array")) ExpandColumnFormat(tex, k, evaluator);
            // A table of the text: its cells are groups, and a call in one
            // may write the tabs of the cells after it.
            if (!call && kTables.count(environment) != 0) {
                if (name == "begin") {
                    evaluator.BeginGroup();
                    ++tables;
                } else if (tables > 0) {
                    evaluator.EndGroup();
                    --tables;
                }
            }
        } else if (!cells && tables == 0 && ClassCodeEvaluator::ChangesCounter(name)) {
            // The counter changes, as TeX changes it here; the call prints
            // nothing and stays for the writer (its own numbering reads it).
            // (An alignment's cells are written as a table whose text the
            // writer reads again: it changes the counter there, once.)
            std::size_t length = 0;
            i = evaluator.EvaluateCall(std::string_view(tex).substr(i, kMostRead), length) && length > 0 ? i + length : j;
            continue;
        } else {
            call = wanted(name, false) || (name == "item" && evaluator.InList());
        }
        // The number of a counter the document allocates is a word of the
        // text, however it is printed.
        const bool number = !call && name != "begin" && name != "end" &&
                            evaluator.PrintsDocumentCounter(std::string_view(tex).substr(i, kMostRead));
        call = call || number;
        if (!call) {
            i = j;
            continue;
        }
        std::size_t length = 0;
        const std::optional<std::string> printed = evaluator.EvaluateCall(std::string_view(tex).substr(i, kMostRead), length);
        // What a call prints stands where it is a word or a number. So it
        // does where it prints nothing at all for a call that takes a braced
        // argument (a loop's set-up, a list kept for later: read as text
        // its arguments would print), and for a call whose arguments hold
        // a macro parameter (a loop's body, \exampleloop{list}{&#1}: code,
        // not text). Otherwise (\xspace, a space) the writer's reading stays,
        // and so it does for a call that keeps its text for the title
        // (\subjclass): the exports write the title block themselves.
        // In a table's cell, a call that writes cells (a tab per item of a
        // list) or prints a number (a total of points) stands for what it
        // prints too: the table's text is what its cells hold.
        const std::string_view callText = std::string_view(tex).substr(i, length);
        const bool inCell = cells || tables > 0;
        const bool code = printed && i >= formulaEnd &&
                          (HoldsParameter(callText) ||
                           (printed->empty() && callText.find('{') != std::string_view::npos && !evaluator.LastCallStoredForTitle()) ||
                           (inCell && printed->find_first_of("&0123456789") != std::string::npos));
        if (!printed || (onlyWords && !code && !number && std::none_of(printed->begin(), printed->end(), [](char x) {
                             return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z');
                         }))) {
            i = j;
            continue;
        }
        const std::string& replacement = *printed;
        tex.replace(i, length, replacement);
        if (i < formulaEnd) formulaEnd = formulaEnd + replacement.size() - length;
        i += replacement.size();
    }
    for (; tables > 0; --tables) evaluator.EndGroup();
    if (cells) evaluator.EndGroup();
}

void PrintKeptRegisterValues(std::string& text, ClassCodeEvaluator& evaluator)
{
    constexpr std::string_view kThe = "\\QTO{the}{\\the";
    const auto letters = [](std::string_view name) {
        return !name.empty() &&
               std::all_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    };
    for (std::size_t at = text.find(kThe); at != std::string::npos; at = text.find(kThe, at + 1)) {
        // The register in the same kept command (\QTO{the}{\the\textwidth}),
        // or kept after it (\QTO{the}{\the}\QTO{textwidth}{\textwidth}).
        std::size_t next = at + kThe.size();
        std::string name;
        std::size_t end = std::string::npos;
        if (text.compare(next, 1, "\\") == 0) {
            const std::size_t close = text.find('}', next);
            if (close != std::string::npos && letters(std::string_view(text).substr(next + 1, close - next - 1))) {
                name = text.substr(next + 1, close - next - 1);
                end = close + 1;
            }
        } else if (text.compare(next, 6, "}\\QTO{") == 0) {
            next += 6;
            const std::size_t nameEnd = text.find('}', next);
            if (nameEnd != std::string::npos && letters(std::string_view(text).substr(next, nameEnd - next))) {
                name = text.substr(next, nameEnd - next);
                const std::string kept = "{\\" + name + "}";
                if (text.compare(nameEnd + 1, kept.size(), kept) == 0) end = nameEnd + 1 + kept.size();
            }
        }
        if (end == std::string::npos) continue;
        const std::optional<std::string> value = evaluator.Evaluate("\\the\\" + name);
        // A value: a number, with its unit for a length.
        if (!value || value->empty() || !std::all_of(value->begin(), value->end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == 'p' || c == 't';
            }))
            continue;
        text.replace(at, end - at, *value);
        at += value->size() - 1;
    }
}

std::optional<std::pair<std::string, std::string>> PrintedAroundArgument(ClassCodeEvaluator& evaluator, std::string_view name)
{
    if (!evaluator.FilesDefine(name, false)) return std::nullopt;
    // A word no class prints stands for the argument.
    constexpr std::string_view kArgument = "lwargumentstandsherelw";
    const std::optional<std::string> printed = evaluator.Evaluate("\\" + std::string(name) + "{" + std::string(kArgument) + "}");
    if (!printed) return std::nullopt;
    const std::size_t at = printed->find(kArgument);
    if (at == std::string::npos || printed->find(kArgument, at + 1) != std::string::npos) return std::nullopt;
    std::pair<std::string, std::string> around(printed->substr(0, at), printed->substr(at + kArgument.size()));
    // Letters of the answer's font commands (\textbf) are no words.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (const std::string* part : {&around.first, &around.second}) {
        for (std::size_t i = 0; i < part->size(); ++i) {
            if ((*part)[i] == '\\') {
                while (i + 1 < part->size() && letter((*part)[i + 1])) ++i;
            } else if (letter((*part)[i])) {
                return around;
            }
        }
    }
    return std::nullopt;
}

}  // namespace filtercore
