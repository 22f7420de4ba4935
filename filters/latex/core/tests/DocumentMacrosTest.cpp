#include "DocumentMacros.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using filtercore::DocumentMacros;

namespace {

const char kPreamble[] = "\\documentclass{article}\n"
                         "\\newcommand{\\vect}[1]{\\mathbf{#1}}\n"
                         "\\newcommand\\bare{B}\n"
                         "\\renewcommand*{\\pair}[2]{(#1,#2)}\n"
                         "\\def\\swap#1#2{#2#1}\n"
                         "\\def\\upto#1.{[#1]}\n"  // delimited
                         "\\def\\pt(#1,#2){P_{#1#2}}\\def\\word#1 {<#1>}\n"
                         "\\newcommand{\\opt}[2][0]{#1+#2}\n"  // an optional first argument with its default
                         "\\newcommand{\\ev}[2][{]}]{#2|#1}\n"
                         "\\newcommand{\\R}{\\mathbb{R}}\n"
                         "\\providecommand{\\R}{\\mathcal{R}}\n"  // R is defined already
                         "\\newcommand{\\loop}{\\loop x}\n"
                         "\\DeclareMathOperator{\\wt}{wt}\n"
                         "\\DeclareMathOperator*{\\argmax}{arg\\,max}\n"
                         "\\let\\abs=\\vect \\let\\eps\\varepsilon\n"
                         "\\newcommand{\\envert}[1]{\\left\\lvert#1\\right\\rvert}\n"
                         "\\chardef\\bslash=`\\\\ \\chardef\\at`@ \\chardef\\hash=`\\# \\chardef\\tl=126 \\chardef\\cs=`\\relax\n"
                         "\\newcommand{\\cn}[1]{{\\protect\\ttfamily\\bslash#1}}\n"
                         "\\newcommand*{\\tx}[1]{\\texttt{\\textbackslash#1}}\n"
                         "\\makeatletter\\newcommand*{\\cmd}[1]{\\tx{\\expandafter\\@gobble\\string#1}}\\makeatother\n";

TEST(DocumentMacros, SimpleDefinitionsExpandInFormulas)
{
    const DocumentMacros macros = DocumentMacros::FromPreamble(kPreamble);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$\\vect{v} + \\vect x$", "$\\mathbf{v} + \\mathbf{x}$"},
        {"$\\bare^2 + \\pair{a}{\\vect{b}}$", "$B^2 + (a,\\mathbf{b})$"},
        {"$\\swap{1}{2} \\swap\\alpha x$", "$21 x\\alpha$"},
        {"$\\upto 3. + \\opt{1}$", "$[3] + 0+1$"},
        {"$\\upto{x.y}. \\upto 3$", "$[x.y] \\upto 3$"},  // the second has no delimiter: kept
        {"$\\pt(a,bc) \\pt[a,b]$", "$P_{abc} \\pt[a,b]$"},  // text before the first parameter must follow the name
        {"\\word first second", "<first>second"},  // a blank delimiter is part of the call
        {"$\\opt[\\alpha]{1} \\opt [{]}]x$", "$\\alpha+1 {]}+x$"},  // given, also holding a bracket
        {"$\\ev{f}_{t} \\ev[\\big]{g}$", "$f|{]}_{t} g|\\big$"},
        {"$\\opt[{]}]{x} \\opt [a]{b}$", "${]}+x a+b$"},
        {"$x \\in \\R$", "$x \\in \\mathbb{R}$"},
        {"$\\QTO{vect}{\\vect{w}} \\QTO{other}{\\other}$", "$\\mathbf{w} \\QTO{other}{\\other}$"},
        {"$\\\\vect \\vectors \\vect$", "$\\\\vect \\vectors \\vect$"},  // escaped, longer name, no argument
        // TeX skips the blank after a control word: what the body prints
        // runs into the letters after the call, unless it ends in a control
        // word itself.
        {"$\\bare x$", "$Bx$"},
        {"\\bare text \\swap{x}{y}z \\abs x", "Btext yxz \\mathbf{x}"},
        {"\\eps x", "\\varepsilon x"},
        {"$\\wt x = \\argmax_y f$", "$\\operatorname{wt}x = \\operatorname*{arg\\,max}_y f$"},
        {"$\\abs{u} < \\eps$", "$\\mathbf{u} < \\varepsilon$"},
        // A character \chardef names: escaped where TeX gives it a meaning;
        // a control word is no character.
        {"$\\text{\\cn{over}: \\at\\hash \\tl} \\cs$", "$\\text{{\\protect\\ttfamily\\textbackslash{}over}: @\\#\\textasciitilde{}} \\cs$"},
        {"$\\envert{z} \\envert{\\\\z} \\envert{1}$",
         "$\\left\\lvert z\\right\\rvert \\left\\lvert\\\\z\\right\\rvert \\left\\lvert1\\right\\rvert$"},
        // Verbatim text prints its characters: a macro's name in it is no use.
        {"$\\bare \\hbox{\\verb|\\bare \\vect{x}|} \\verb*+\\bare+ \\bare$", "$B\\hbox{\\verb|\\bare \\vect{x}|} \\verb*+\\bare+ B$"},
        {"\\QTv{7}{\\bare }}\\bare \\QTvs{6}{{\\bare}", "\\QTv{7}{\\bare }}B\\QTvs{6}{{\\bare}"},
        // The name \string makes characters of is not run.
        {"\\string\\bare \\string \\vect{x} \\bare", "\\string\\bare \\string \\vect{x} B"},
        // \string's characters with the first gobbled: a command's name
        // printed without its backslash, which the macro prints itself.
        {"\\cmd{\\cite} \\cmd{\\@tempa}, \\cmd{\\protected@write}", "\\texttt{\\textbackslash cite} \\texttt{\\textbackslash @tempa}, "
                                                                    "\\texttt{\\textbackslash protected@write}"},
        {"\\cmd{\\{} \\cmd{\\\\} \\cmd\\bare",
         "\\texttt{\\textbackslash\\{} \\texttt{\\textbackslash\\textbackslash{}} \\texttt{\\textbackslash bare}"},
        {"\\expandafter\\@gobble\\string\\bare x \\expandafter\\bare", "barex \\expandafter B"},
        // The editor's block is no argument: taking its name alone would
        // take it apart. Whole in a group, it is one.
        {"\\swap\\QCOM{00002}{%x}y \\bare", "\\swap\\QCOM{00002}{%x}y B"},
        {"\\vect{\\QTv{1}{a}} \\vect\\QTv{1}{b} \\upto\\QTR.{x}", "\\mathbf{\\QTv{1}{a}} \\vect\\QTv{1}{b} \\upto\\QTR.{x}"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// A package's own symbol declared into a slot of a font whose symbols
// formula readers know by name is that symbol, in its declared class; a
// slot of another font, or one with no symbol, stays unknown.
TEST(DocumentMacros, MathSymbolsDeclaredIntoKnownFontsAreTheirSlotsSymbols)
{
    DocumentMacros macros = DocumentMacros::FromPreamble(
        "\\DeclareMathSymbol{\\project}{\\mathrel}{AMSa}{\"16}\n"
        "\\DeclareMathSymbol\\cornerbox{\\mathord}{AMSa}{\"03}\n"
        "\\DeclareMathSymbol{\\nle}{3}{AMSb}{'002}\n"
        "\\DeclareMathSymbol{\\lightning}{\\mathbin}{lasy}{\"32}\n"
        "\\DeclareSymbolFont{extra}{U}{msb}{m}{n}\\DeclareMathSymbol{\\nix}{\\mathord}{extra}{\"3F}\n"
        "\\DeclareMathSymbol{\\odd}{\\mathrel}{letters}{\"DE}\n"
        "\\DeclareMathSymbol{\\hole}{\\mathord}{AMSa}{\"4B}\n"
        "\\DeclareSymbolFont{AMSb}{U}{other}{m}{n}\\DeclareMathSymbol{\\moved}{\\mathord}{AMSb}{\"3F}\n");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$a \\project b$", "$a \\mathrel{\\upharpoonright}b$"},
        {"$\\cornerbox x$", "$\\square x$"},
        {"$1 \\nle 2$", "$1 \\mathrel{\\nleq}2$"},
        {"$p\\lightning q$", "$p\\mathbin{\\Box}q$"},
        {"$\\nix$", "$\\varnothing$"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    for (const char* unknown : {"odd", "hole", "moved"}) EXPECT_FALSE(macros.Defines(unknown)) << unknown;
}

TEST(DocumentMacros, DefinitionsInTheBodyJoinThePreamblesOwn)
{
    DocumentMacros macros = DocumentMacros::FromPreamble("\\newcommand{\\pets}{c}");
    macros.Read("Text \\newcommand{\\pets}{a,b} \\renewcommand{\\hide}[1]{} more");
    std::string text = "$x = \\pets \\hide{y}z$";
    EXPECT_TRUE(macros.Expand(text));
    EXPECT_EQ(text, "$x = a,bz$");  // the blank after a control word is its own
}

// TeX drops a comment with its line end and the next line's leading blanks
// while it reads a definition: none of it is in the body.
TEST(DocumentMacros, CommentsInADefinitionAreNotItsBody)
{
    const DocumentMacros macros = DocumentMacros::FromPreamble("\\newcommand{\\joined}{Alpha%\n  Beta}\n"
                                                               "\\newcommand{\\sep}{%\n  \\begin{center}% a note\n"
                                                               "    End%\n  \\end{center}}\n"
                                                               "\\def\\pct{5\\% and\\\\%gone\n  here}\n"
                                                               "\\newenvironment{ex}{%\n  [}{]%\n}\n"
                                                               "\\NewDocumentCommand{\\two}{m}{#1%\n #1}\n");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\joined", "AlphaBeta"},     {"\\sep", "\\begin{center}End\\end{center}"},
        {"\\pct", "5\\% and\\\\here"},  // an escaped sign is text; after an escaped backslash it comments
        {"\\ex x\\endex", "[x]"},      {"\\two{a}", "aa"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(DocumentMacros, ACallWhoseBodyDefinesMakesTheDefinition)
{
    // A document's own \address that stores its argument for the text
    // (\theaddress); a definition naming the macro is no call of it, and a
    // call inside another definition runs only when that one is called.
    const DocumentMacros macros = DocumentMacros::FromPreamble("\\newcommand{\\address}[1]{\\gdef\\theaddress{#1}}\n"
                                                               "\\address{Dock Road 1}\n"
                                                               "\\newcommand{\\place}[2][at]{\\def\\theplace{#1 #2}}\n"
                                                               "\\place{Pier}\n"
                                                               "\\newcommand{\\later}{\\place[by]{Quay}}\n"
                                                               "\\def\\note#1{\\gdef\\thenote{#1}}\n"
                                                               "\\let\\copyaddress\\address\n");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Sent from \\theaddress.", "Sent from Dock Road 1."},
        {"\\theplace", "at Pier"},
        {"\\thenote", "\\thenote"},  // \note is never called
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(DocumentMacros, EnvironmentsAreTheirBeginAndEndMacros)
{
    DocumentMacros macros = DocumentMacros::FromPreamble("\\newenvironment{ex}{\\par\\textbf{Example.}}{\\par}\n"
                                                         "\\renewenvironment{boxed}[2][x]{(#1 #2)}{end}\n"
                                                         "\\newenvironment{broken}[2]{no end code}\n");
    EXPECT_TRUE(macros.Defines("ex") && macros.Defines("endex") && macros.Defines("endboxed"));
    EXPECT_FALSE(macros.Defines("broken"));
    macros.Read("\\def\\then{\\endgroup\\ then }");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\ex Text\\endex", "\\par\\textbf{Example.}Text\\par"},
        {"\\boxed[y]{A} \\boxed{B}", "(y A) (x B)"},
        {"\\then\\def\\then{again}\\let\\ex\\relax", "\\endgroup\\ then \\def\\then{again}\\let\\ex\\relax"},  // a name being defined stays
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// A conditional its arguments decide prints its branch; one only TeX can
// decide (two commands \let may make the same, a number) stays, and the
// kept command with it.
TEST(DocumentMacros, ConditionalsTheArgumentsDecidePrintTheirBranch)
{
    DocumentMacros macros = DocumentMacros::FromPreamble(
        "\\newcommand{\\pick}[1]{\\ifx\\relax#1\\relax none\\else some\\fi}\n"
        "\\newcommand{\\eval}[2][\\right]{\\ifx#1\\right\\left.\\fi#2#1|}\n"
        "\\newcommand{\\same}[2]{\\ifx#1#2same\\fi.}\n"
        "\\newcommand{\\nested}[2]{\\ifx a#1\\ifx b#2ab\\else a\\fi\\else \\ifnum1<2 x\\fi\\fi}\n"
        "\\newcommand{\\rel}[1]{a \\iff #1}\n"
        "\\NewDocumentCommand\\foo{m!o}{#1:\\IfNoValueTF{#2}{none}%\n"
        "    {\\IfBlankTF{#2}{blank}{full}}%\n"
        "  !}\n"
        "\\NewDocumentCommand{\\bar}{s O{d} m}{\\IfBooleanT{#1}{star }(#2,#3)\\IfValueF{#2}{never}}\n"
        "\\NewDocumentCommand{\\odd}{r()}{#1}\n");
    EXPECT_FALSE(macros.Defines("odd"));  // a kind not read here
    const struct {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"pick", "\\pick{}", "none"},
        {"pick", "\\pick{x} \\pick{\\relax}", "some \\relax none"},
        {"pick", "\\pick{xy}", "some"},
        {"eval", "\\eval{\\frac{a}{b}}", "\\left.\\frac{a}{b}\\right|"},
        {"eval", "\\eval[\\big|]{x}", "x\\big||"},
        {"same", "\\same{x}{x} \\same{x}{y}", "same. ."},
        {"nested", "\\nested{a}{b} \\nested{a}{c}", "ab a"},
        {"rel", "\\rel{b}", "a \\iff b"},  // a relation, no conditional
        {"foo", "\\foo{1}[bar] \\foo{2}[  ] \\foo{3}[] \\foo{4}[\\space] \\foo{5} [x]",
         "1:full! 2:blank! 3:blank! 4:full! 5:none! [x]"},  // the body's comments are no part of it
        {"bar", "\\bar{z} \\bar*[e]{z}", "(d,z) star (e,z)"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.ExpandKept(c.name, text)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    // Only TeX tells: two commands, a number, a comparison with a macro.
    for (const char* in : {"\\same{\\alpha}{\\beta}", "\\nested{b}{c}", "\\pick{\\foo{x}}"}) {
        std::string text = in;
        EXPECT_FALSE(macros.ExpandKept(in[1] == 's' ? "same" : in[1] == 'n' ? "nested" : "pick", text)) << in;
        EXPECT_EQ(text, in);
    }
}

TEST(DocumentMacros, InAFormulaIfmmodeTakesItsMathBranch)
{
    // A document's own \text (the formula converter knows \mbox): in a
    // formula \ifmmode holds; elsewhere only the place it lands tells.
    const DocumentMacros macros = DocumentMacros::FromPreamble("\\NewDocumentCommand\\text{m}{\\ifmmode\\mbox{#1}\\else#1\\fi}\n"
                                                               "\\newcommand{\\only}[1]{\\ifmmode #1\\fi}\n");
    std::string formula = "x \\text{ if } y \\only{z}";
    EXPECT_TRUE(macros.Expand(formula, true));
    EXPECT_EQ(formula, "x \\mbox{ if } y z");
    std::string text = "\\text{word}";
    EXPECT_TRUE(macros.Expand(text));
    EXPECT_EQ(text, "\\ifmmode\\mbox{word}\\else word\\fi");
}

TEST(DocumentMacros, RunawayExpansionLeavesTheTextAlone)
{
    const DocumentMacros macros = DocumentMacros::FromPreamble(kPreamble);
    std::string text = "$\\loop + 1$";
    EXPECT_FALSE(macros.Expand(text));
    EXPECT_EQ(text, "$\\loop + 1$");
    EXPECT_TRUE(DocumentMacros::FromPreamble("\\newcommand{\\x}").Empty());
}

}  // namespace

namespace {

// A loaded package's commands are defined as the document's own would be;
// the document's own definition of a name replaces the package's, and a
// package not loaded defines nothing.
TEST(DocumentMacros, LoadedPackagesBringTheirCommands)
{
    const struct {
        const char* preamble;
        const char* in;
        const char* out;
    } cases[] = {
        {"\\usepackage{amsmath,physics}", "$\\dv{f}{x}$", "$\\frac{\\mathrm{d}f}{\\mathrm{d}x}$"},
        {"\\usepackage{physics}", "$\\dv[2]{f}{x}$", "$\\frac{\\mathrm{d}^{2}f}{\\mathrm{d}x^{2}}$"},
        {"\\usepackage{physics}", "$\\dv{x}$", "$\\frac{\\mathrm{d}}{\\mathrm{d}x}$"},
        {"\\usepackage{physics}", "$\\pdv{u}{t}$", "$\\frac{\\partial u}{\\partial t}$"},
        {"\\usepackage{physics}", "$\\qty(f(x)) + \\qty[a] + \\qty|b| + \\qty{c}$",
         "$\\left(f(x)\\right) + \\left[a\\right] + \\left|b\\right| + \\left\\{c\\right\\}$"},
        {"\\usepackage{physics}", "$\\abs{v} \\norm{w} \\vb{F} \\vu{r}$",
         "$\\left\\lvert v\\right\\rvert \\left\\lVert w\\right\\rVert \\mathbf{F} \\hat{\\mathbf{r}}$"},
        {"\\usepackage[italicdiff]{physics}", "$\\ket{\\psi}$", "$\\left|\\psi\\right\\rangle$"},
        {"\\usepackage{derivative}", "$\\odv{y}{t} = \\odv[3]{y}{t}$",
         "$\\frac{\\mathrm{d}y}{\\mathrm{d}t} = \\frac{\\mathrm{d}^{3}y}{\\mathrm{d}t^{3}}$"},
        {"\\usepackage{physics}", "$\\int f \\dd x + \\dd[3]{x}$", "$\\int f \\mathrm{d} x + \\mathrm{d}^{3}x$"},
        {"\\usepackage{physics}\\newcommand{\\abs}[1]{|#1|}", "$\\abs{v}$", "$|v|$"},
        {"\\usepackage{amsmath}", "$\\dv{f}{x}$", "$\\dv{f}{x}$"},
        {"\\usepackage{siunitx}", "$t_0 = \\SI{1.5}{\\micro\\second} + \\SI[mode=text]{3}{\\metre\\per\\second}$",
         "$t_0 = 1.5\\,\\mathrm{\\mu s} + 3\\,\\mathrm{m/s}$"},
        {"\\usepackage[detect-all]{siunitx}", "$\\num{42} \\si{\\kilo\\gram} \\qty{7}{\\kelvin} \\ang{30}$",
         "$42 \\mathrm{kg} 7\\,\\mathrm{K} 30^{\\circ}$"},
        {"\\usepackage{diffcoeff}", "$\\diff{y}{x} + \\diff[2]{y}{x}[0] + \\diffp*{u}{t}$",
         "$\\frac{\\mathrm{d} y}{\\mathrm{d} x} + \\left.\\frac{\\mathrm{d}^{2} y}{\\mathrm{d} x^{2}}\\right|_{0} + "
         "\\frac{\\partial}{\\partial t}u$"},
        // A named variant sets its operator; one its form does not declare,
        // or several variables, leave the call as written.
        {"\\usepackage[def-file=diffcoeff5]{diffcoeff}", "$\\diff.D'.\\rho t = \\diff.gd.{f}{x} + \\diffp.gd.{a}{b} + \\diffp{F}{x,y}$",
         "$\\frac{{D} \\rho}{{D} t} = \\frac{{\\delta} f}{{\\delta} x} + \\diffp.gd.{a}{b} + \\diffp{F}{x,y}$"},
        {"\\usepackage{diffcoeff}\\difdef{f}{Dt}{op-symbol = \\mathrm{D}, op-order-nudge = 1 mu}", "$\\diff.Dt.{u}{t}$",
         "$\\frac{{\\mathrm{D}} u}{{\\mathrm{D}} t}$"},
        {"\\usepackage{abraces}", "$\\aoverbrace[L1U1R]{a + b}^{n} + \\aunderbrace{c}[D]_{m}$",
         "$\\overbrace{a + b}^{n} + \\underbrace{c}_{m}$"},
        {"\\usepackage{abraces}", "$\\aoverbrace[*{6}{0}l1D1r*{5}{0}]{x}$", "$\\overbrace{x}$"},
        {"\\usepackage{halloweenmath}", "$x\\pumpkin y \\xrightwitchonbroom*[g]{f} \\bigskull_{i} \\mathwitch* A$",
         "$x\\mathbin{\\unicode{x1F383}}y \\xrightarrow[g]{f} \\mathop{\\unicode{x1F480}}_{i} \\mathop{\\unicode{x1F9D9}} A$"},
        {"\\usepackage{maybemath}", "$\\maybebm{x^3} + \\mayberm{B_\\maybeitsubscript{d}}$", "${x^3} + {\\mathrm{B_{d}}}$"},
        {"\\usepackage{zed-csp}", "$\\mu X \\spot a \\then[t] P \\timeout[t] \\Traces[P] \\Traces$",
         "$\\mu X \\mathrel{\\bullet}a \\mathrel{\\stackrel{t}{\\rightarrow}} P \\mathrel{\\triangleright\\{t\\}} "
         "{traces}\\,\\llbracket P\\rrbracket {traces}$"},
        {"\\documentstyle[12pt,proof]{article}", "$\\infer[(\\to E)]{B}{A \\to B & \\infer*{A}{C}}$",
         "$\\frac{\\begin{matrix}A \\to B & \\frac{\\begin{matrix}C\\end{matrix}}{A}\\end{matrix}}{B}\\,{\\scriptstyle (\\to E)}$"},
        {"\\usepackage{proof}", "$\\infer{A}{\\deduce[\\sum]{B}{C & D}}$",
         "$\\frac{\\begin{matrix}\\begin{matrix}\\begin{matrix}C & D\\end{matrix}\\\\\\sum\\\\B\\end{matrix}\\end{matrix}}{A}$"},
        {"\\DeclareRobustCommand{\\vv}[1]{\\vec{#1}}", "$\\vv{x}$", "$\\vec{x}$"},
        // One that tests a scratch macro it defines for emptiness.
        {"\\makeatletter\\def\\opt#1{\\def\\@tempa{#1}\\ifx\\@tempa\\empty\\alpha\\else\\beta_{#1}\\fi}\\makeatother",
         "$\\opt{} + \\opt{n}$", "$\\alpha + \\beta_{n}$"},
        // One that looks for a star takes it, or goes on without it.
        {"\\makeatletter\\def\\rate{\\@ifstar{\\mathrm{flat}}\\frac}\\makeatother", "$\\rate*{x} \\rate{a}{b} \\rate x$",
         "$\\mathrm{flat}{x} \\frac{a}{b} \\frac x$"},
        // A command that looks at the next character takes its branch.
        {"\\makeatletter\\def\\then{\\@ifnextchar[{\\@then}{\\mathrel{\\rightarrow}}}\\makeatother", "$a \\then b \\then[t] c \\then$",
         "$a \\mathrel{\\rightarrow}b \\@then[t] c \\mathrel{\\rightarrow}$"},
    };
    for (const auto& c : cases) {
        const DocumentMacros macros = DocumentMacros::FromPreamble(c.preamble);
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text, true)) << c.in;
        EXPECT_EQ(text, c.out) << c.preamble << " " << c.in;
    }
}

// A glossary entry's reference prints the entry's field (the text its name
// gives unless it has its own), or the text a link gives; the document's
// macros in it are expanded in turn. A key the document does not define,
// or a field its entry lacks, stays as written.
TEST(DocumentMacros, GlossaryReferencesPrintTheirEntries)
{
    const char* const preamble = "\\newcommand{\\erf}{\\operatorname{erf}}\n"
                                 "\\newglossaryentry{Gamma}{name=\\ensuremath{\\Gamma(z)},\ndescription=Gamma function,\nsort=Gamma}\n"
                                 "\\newglossaryentry{erf}{name={\\ensuremath{\\erf(x)}}, description={Error function, as, listed}}\n"
                                 "\\newglossaryentry{set}{name=set, text={set}, plural={sets of}, symbol={\\mathcal{S}}}\n"
                                 "\\newacronym[longplural=x]{fft}{FFT}{fast Fourier transform}\n";
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$\\gls{Gamma} = \\int$", "${\\ensuremath{\\Gamma(z)}} = \\int$"},
        {"$\\gls[hyper=false]{erf}$", "${\\ensuremath{\\operatorname{erf}(x)}}$"},
        {"$\\glslink{Gamma}{\\Gamma(x+1)} = x$", "${\\Gamma(x+1)} = x$"},
        {"\\Gls{set} and \\glspl{set}[ of]", "{Set} and {sets of of}"},
        {"$\\glssymbol{set}$", "${\\mathcal{S}}$"},
        {"\\glsdesc{erf}", "{Error function, as, listed}"},
        {"\\acrshort{fft}, \\acrfull{fft}", "{FFT}, {fast Fourier transform (FFT)}"},
        {"$\\gls{unknown} + \\glssymbol{Gamma}$", "$\\gls{unknown} + \\glssymbol{Gamma}$"},
    };
    const DocumentMacros macros = DocumentMacros::FromPreamble(preamble);
    EXPECT_FALSE(macros.Empty());
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_TRUE(macros.Expand(text, true)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// A package the document keeps beside itself is read as the document's own
// code (before the preamble, whose definitions replace its); one elsewhere,
// or a loaded name that is a path, is not.
TEST(DocumentMacros, PackagesBesideTheDocumentBringTheirCommands)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "macros-beside";
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "notation.sty") << "\\ProvidesPackage{notation}\n\\newcommand{\\Stop}{\\mathrm{STOP}}\n"
                                              "\\def\\then{\\rightarrow}\n\\newcommand{\\own}{P}\n";
    std::ofstream(folder / "sub" / "hidden.sty") << "\\newcommand{\\hid}{H}\n";
    const std::string preamble = "\\usepackage[opt]{amsmath, notation}\n\\usepackage{sub/hidden}\n\\newcommand{\\own}{D}\n";
    const DocumentMacros beside = DocumentMacros::ForDocument(preamble, folder.string());
    std::string text = "$a \\then \\Stop \\own \\hid$";
    EXPECT_TRUE(beside.Expand(text, true));
    EXPECT_EQ(text, "$a \\rightarrow\\mathrm{STOP}D\\hid$");
    const DocumentMacros alone = DocumentMacros::ForDocument(preamble, "");
    text = "$\\Stop \\own$";
    EXPECT_TRUE(alone.Expand(text, true));
    EXPECT_EQ(text, "$\\Stop D$");
    std::filesystem::remove_all(folder);
}

// The verbatim-like environments of the packages a document keeps beside
// itself, followed through the packages they load from there (each once,
// a loop of loads too); a package elsewhere, or a path, is not read.
TEST(DocumentMacros, PackagesBesideTheDocumentMakeVerbatimEnvironments)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "verbatim-beside";
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "manual.sty") << "\\RequirePackage{fancyvrb,shell}\n\\newenvironment{lcode}%\n  {\\par\\small\\verbatim}%\n"
                                            "  {\\endverbatim}\n\\newenvironment{note}{\\begin{quote}}{\\end{quote}}\n";
    std::ofstream(folder / "shell.sty") << "\\RequirePackage{manual}\n\\DefineVerbatimEnvironment{shellcode}{Verbatim}{}\n";
    std::ofstream(folder / "sub" / "hidden.sty") << "\\lstnewenvironment{hid}{}{}\n";
    EXPECT_EQ(filtercore::OwnPackageVerbatimNames("\\usepackage[a]{amsmath, manual}\n\\usepackage{sub/hidden}", folder.string()),
              "lcode|shellcode|");
    EXPECT_EQ(filtercore::OwnPackageVerbatimNames("\\usepackage{manual}", ""), "");
    EXPECT_EQ(filtercore::OwnPackageVerbatimNames("\\usepackage{amsmath}", folder.string()), "");
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// A formula refused with the document's own definitions gets those of the
// packages the document (or its class) loads as TeX's installation holds
// them, "@" a letter in their code; the document's own still come last.
TEST(DocumentMacros, InstalledPackagesDefineWhatTheDocumentLoads)
{
    if (filtercore::FindTexFiles({"zed-csp.sty", "exam-n.cls"}).size() != 2)
        GTEST_SKIP() << "TeX Live's zed-csp and exam-n are not installed";
    const struct {
        const char* classLine;
        const char* preamble;
        const char* in;
        const char* out;
    } cases[] = {
        {"\\documentclass{article}", "\\usepackage{zed-csp}", "$\\Head s$", "$\\mathop{\\mathstrut{\\mathrm{head}}}\\nolimits s$"},
        {"\\documentclass{article}", "\\usepackage{zed-csp}\\newcommand{\\Head}{H}", "$\\Head s$", "$Hs$"},
        {"\\documentclass[compose]{exam-n}", "", "$\\SI{3}{\\metre}$", "$3\\,\\mathrm{m}$"},
        // The class's own commands: a derivative that looks for a star and
        // an optional order, and tests its order for emptiness.
        // A standard class's old font switches are the formula reader's own.
        {"\\documentclass{article}", "\\usepackage{zed-csp}", "$\\Mut$", "${\\cal{M}}_{UT}$"},
        {"\\documentclass{exam-n}", "", "$\\Diffl xt$", "$\\frac{\\mathrm{d}x}{\\mathrm{d}t}$"},
        {"\\documentclass{exam-n}", "", "$x = 1 \\partmarks{2}$", "$x = 1 \\qquad[2]$"},
        {"\\documentclass{exam-n}", "", "$\\Diffl[2]{x}{t}$", "$\\frac{{\\mathrm{d}}^{2}x}{\\mathrm{d}{t}^{2}}$"},
    };
    for (const auto& c : cases) {
        filtercore::InstalledPackageMacros installed;
        installed.Reset(c.preamble, c.classLine, "");
        std::string text = c.in;
        EXPECT_TRUE(installed.Expand(text)) << c.preamble << " " << c.in;
        EXPECT_EQ(text, c.out) << c.preamble << " " << c.in;
    }
    // Nothing to expand: the formula is as the document had it.
    filtercore::InstalledPackageMacros installed;
    installed.Reset("\\usepackage{zed-csp}", "\\documentclass{article}", "");
    std::string text = "$x + y$";
    EXPECT_FALSE(installed.Expand(text));
    EXPECT_EQ(text, "$x + y$");
}

}  // namespace

namespace {

// What only a document's code can tell the reader: a command given a
// meaning of its own, an environment read without line ends. The code is
// the head's here and a package's beside the document.
TEST(DocumentCode, RedefinedCommandsAndEnvironmentsWithoutLineEnds)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "code-beside";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "trees.sty") << "\\endlinechar=-1\\relax\n\\def\\bundle{\\begingroup}\n"
                                           "\\def\\endbundle{\\endgroup}\n\\endlinechar=13\\relax\n";
    std::ofstream(folder / "plain.sty") << "\\newenvironment{plainbox}{[}{]}\n\\endlinechar=13\n";
    const struct {
        const char* head;
        const char* command;
        bool redefined;
    } commands[] = {
        {"\\def\\({\\begin{box}}", "\\(", true},
        {"\\renewcommand{\\(}{x}", "\\(", true},
        {"\\DeclareRobustCommand*\\(}{x}", "\\(", true},
        {"\\let\\(\\relax", "\\(", true},
        {"\\let\\open\\(", "\\(", false},  // \( is the target, not the name
        {"% \\def\\({x}", "\\(", false},  // a comment
        {"\\newcommand{\\(x}{y}", "\\(", true},
        {"\\def\\foobar{x}", "\\foo", false},  // another word
        {"\\usepackage{amsmath}", "\\(", false},
        // A definition inside a macro's body is that macro's, made when it
        // runs (hyperref's address escapes), not the file's; one the file
        // runs when read stands.
        {"\\def\\escape#1#2{\\begingroup\\edef\\({\\string(}#1\\endgroup}", "\\(", false},
        {"\\newcommand*{\\plain}[1][x]{\\let\\(\\relax #1}", "\\(", false},
        {"\\newenvironment{quiet}{\\def\\({x}}{}", "\\(", false},
        {"\\ifx\\a\\undefined{\\def\\a{}}\\fi\\AtBeginDocument{\\def\\({x}}", "\\(", true},
        {"\\IfUndefined{a}{\\def\\({x}}{}", "\\(", true},
    };
    for (const auto& c : commands) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "", "");
        EXPECT_EQ(code.Redefines(c.command), c.redefined) << c.head;
    }
    const struct {
        const char* head;
        const char* environment;
        bool drops;
    } environments[] = {
        {"\\usepackage{trees}", "bundle", true},
        {"\\usepackage{trees}", "chunk", false},
        {"\\usepackage{plain}", "plainbox", false},
        {"\\newenvironment{joined}{\\endlinechar=-1 [}{]}", "joined", true},
        {"\\newenvironment{joined}{\\endlinechar\\m@ne [}{]}", "joined", true},
        {"\\newenvironment{joined}{\\endlinechar=13 [}{]}", "joined", false},
        {"\\newenvironment{other}{[}{]}\\endlinechar=-1", "joined", false},
    };
    for (const auto& c : environments) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", folder.string());
        code.Prefetch();  // the files read beside, as the reader asks for them
        EXPECT_EQ(code.EnvironmentDropsLineEnds(c.environment), c.drops) << c.head << " " << c.environment;
    }
    std::filesystem::remove_all(folder);
}

// A class's own command that keeps its argument for the title block is a
// line of the block, set before or after the title as the block's code
// prints it; a command that prints, or keeps text the block never shows,
// is none.
TEST(DocumentCode, LinesOfTheClasssTitleBlock)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "title-class";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cover.cls") << "\\LoadClass{article}\n"
                                           "\\newcommand*{\\subtitle}[1]{\\gdef\\@subtitle{#1}}\n"
                                           "\\newcommand*{\\subject}[1]{\\gdef\\@subject{%\n  #1%\n}}\n"
                                           "\\newcommand*{\\keep}[1]{\\gdef\\@kept{#1}}\n"
                                           "\\newcommand*{\\shout}[1]{\\textbf{#1}}\n"
                                           "\\def\\@maketitle{\\@subject\\par\\@title\\par\\cover@lines}\n"
                                           "\\def\\cover@lines{\\@subtitle\\par\\@author}\n";
    filtercore::DocumentCode code;
    code.Reset("\\subject{S}\\title{T}\\subtitle{U}\\keep{K}\\shout{L}\\subtitle{again}", "\\documentclass{cover}", folder.string());
    const struct {
        const char* command;
        bool line;
        bool after;
    } cases[] = {
        {"\\subtitle", true, true},  // printed through a command the block calls
        {"\\subject", true, false}, {"\\keep", false, false},  // the block never prints what it keeps
        {"\\shout", false, false},  // it prints where it is called
        {"\\title", false, false},  // the kernel's: the exports' own title line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code.KeepsForTitleBlock(c.command), c.line) << c.command;
        EXPECT_EQ(code.TitleBlockLineAfterTitle(c.command), c.after) << c.command;
    }
    EXPECT_EQ(code.TitleBlockCommands(), (std::vector<std::string>{"subject", "subtitle"}));
    std::filesystem::remove_all(folder);
}

// A heading command that a class or package makes something else is theirs
// (an exam class's \part numbers a question's part); one that still makes
// a heading, itself or through a saved copy or another command, stays
// LaTeX's. The class here is one beside the document.
TEST(DocumentCode, HeadingsAClassMakesSomethingElse)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "heading-class";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "quiz.cls") << "\\LoadClass{article}\n\\newcounter{qpart}\n"
                                          "\\renewcommand\\part[1][]{\\par\\refstepcounter{qpart}\\noindent\\qlabel}\n"
                                          "\\newcommand\\qlabel{(\\alph{qpart})\\ }\n"
                                          "\\def\\answer{\\let\\section\\relax}\n";
    const struct {
        const char* classLine;
        const char* head;
        const char* command;
        bool other;
    } cases[] = {
        {"\\documentclass{quiz}", "", "\\part", true},
        {"\\documentclass{quiz}", "", "\\section", false},  // only inside \answer's body
        {"\\documentclass{quiz}", "\\renewcommand\\part{\\@startsection{part}{0}{0pt}{1ex}{1ex}{\\bfseries}}", "\\part", false},
        {"", "", "\\section", false},  // nobody defines it
        {"", "\\renewcommand\\section[1]{\\textbf{#1}}", "\\section", true},
        {"", "\\renewcommand{\\section}{}", "\\section", true},
        {"", "\\let\\section\\relax", "\\section", true},
        {"", "\\RenewDocumentCommand\\section{s o m}{\\textbf{#3}}", "\\section", true},
        {"", "\\def\\section{\\@startsection{section}{1}{0pt}{1ex}{1ex}{\\bfseries}}", "\\section", false},
        {"", "\\def\\part{\\secdef\\@part\\@spart}", "\\part", false},
        // A package adding to the heading calls the copy it saved.
        {"", "\\let\\oldsection\\section\n\\renewcommand\\section{\\clearpage\\oldsection}", "\\section", false},
        // Through a command of its own that makes the heading.
        {"", "\\renewcommand\\section{\\mysect}\\newcommand\\mysect{\\@startsection{section}{1}{0pt}{1ex}{1ex}{}}", "\\section", false},
        {"", "\\renewcommand\\section{\\mylead}\\newcommand\\mylead{\\par\\noindent}", "\\section", true},
        {"", "\\renewcommand\\chapter{\\section}", "\\chapter", false},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, c.classLine, folder.string());
        EXPECT_EQ(code.DefinesOtherThanHeading(c.command), c.other) << c.classLine << " " << c.head << " " << c.command;
    }
    std::filesystem::remove_all(folder);
}

// A class file's code is kept for the run while the file stays as it was:
// one written again, larger or smaller or only with a later time of
// change, is read again.
TEST(DocumentCode, AClassFileWrittenAgainIsReadAgain)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "class-written-again";
    std::filesystem::create_directories(folder);
    const std::filesystem::path cls = folder / "quiz.cls";
    // The two definitions of the same size: one numbers a question's part,
    // the other makes a heading.
    const std::string question = "\\renewcommand\\part{\\par\\noindent\\qlabel}\n";
    const std::string heading = "\\renewcommand\\part{\\secdef\\@part\\@spart}\n";
    ASSERT_EQ(question.size(), heading.size());
    const struct {
        std::string code;
        bool laterTime;
        bool other;
    } writes[] = {
        {question, false, true},
        {"\\newcommand\\qlabel{x}\n" + heading, false, false},  // another size
        {question, false, true},
        {heading, true, false},  // the same size, a later time
    };
    auto changed = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& w : writes) {
        std::ofstream(cls, std::ios::binary | std::ios::trunc) << w.code;
        if (w.laterTime) changed += std::chrono::seconds(10);
        std::filesystem::last_write_time(cls, changed);
        filtercore::DocumentCode code;
        code.Reset("", "\\documentclass{quiz}", folder.string());
        EXPECT_EQ(code.DefinesOtherThanHeading("\\part"), w.other) << w.code;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// An environment whose begin code opens a block of text (a list that takes
// its one item itself, a quotation, a centred block) holds paragraphs;
// one whose list leaves the items to its body, or that opens a picture,
// does not. The code is the head's here and an installed package's.
TEST(DocumentCode, EnvironmentsThatSetABlockOfText)
{
    // textBlock: a block of the text (a list of the one item its code
    // takes); itemList: a list whose labelled items the text gives.
    const struct {
        const char* classLine;
        const char* head;
        const char* environment;
        bool textBlock, itemList;
    } cases[] = {
        {"article", "\\newenvironment{wide}[2]{\\begin{list}{}{\\leftmargin=#1\\rightmargin=#2}\\item[]}{\\end{list}}", "wide", true,
         false},
        {"article", "\\newenvironment{inset}%\n  {\\list{}{\\leftmargin 2em}%\n   \\item\\relax}\n  {\\endlist}", "inset", true, false},
        {"article", "\\newenvironment{boxed}[1][x]{\\begin{center}\\bfseries}{\\end{center}}", "boxed", true, false},
        {"article", "\\newenvironment{steps}{\\begin{list}{}{}}{\\end{list}}", "steps", false, true},
        // Definitions and settings before the list, a label of its own.
        {"article",
         "\\newenvironment{versions}[2][]{\\def\\sep{#1}%\n  \\list{}{\\settowidth{\\labelwidth}{#2}\\let\\makelabel\\lab}%\n}{\\endlist}",
         "versions", false, true},
        {"scrartcl", "", "labeling", false, true},
        // Text set after the list opens is no item list's.
        {"article", "\\newenvironment{steps}{\\list{}{}\\small Steps:}{\\endlist}", "steps", false, false},
        {"article", "\\newenvironment{listing}{\\lstlisting}{\\endlstlisting}", "listing", false, false},
        {"article", "\\newenvironment{pic}{\\begin{tikzpicture}}{\\end{tikzpicture}}", "pic", false, false},
        {"article", "% \\newenvironment{wide}{\\begin{quote}}{\\end{quote}}", "wide", false, false},
        {"article", "\\newenvironment{wide}{\\begin{quote}}{\\end{quote}}", "wider", false, false},
        // The last definition read is the one in force.
        {"article", "\\newenvironment{w}{\\begin{quote}}{\\end{quote}}\\renewenvironment{w}{\\begin{tabular}{l}}{\\end{tabular}}", "w",
         false, false},
        {"article", "\\newenvironment{w}{\\list{}{}}{\\endlist}\\renewenvironment{w}{\\begin{quote}}{\\end{quote}}", "w", true, false},
        {"article", "\\usepackage{changepage}", "adjustwidth", true, false},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{" + std::string(c.classLine) + "}", "");
        EXPECT_EQ(code.EnvironmentIsTextBlock(c.environment), c.textBlock) << c.head << " " << c.environment;
        EXPECT_EQ(code.EnvironmentIsItemList(c.environment), c.itemList) << c.classLine << " " << c.head << " " << c.environment;
    }
}

// A package's command that is a definition and nothing else (abraces'
// \newbracespec makes a brace piece through a command of its own that names
// a macro) prints nothing; one that also prints, or that only begins with
// a definition, is no such command.
// An environment draws a picture when it is a drawing package's picture or
// its begin code opens one, directly, by its command, or through another
// environment of the files (followed a few levels deep).
TEST(DocumentCode, EnvironmentsThatDrawAPicture)
{
    const struct {
        const char* head;
        const char* environment;
        bool draws;
    } cases[] = {
        {"", "tikzpicture", true},
        {"", "picture", true},
        {"\\newenvironment{ball}[1][]{\\begin{tikzpicture}[#1]\\draw (0,0) circle (1);}{\\end{tikzpicture}}", "ball", true},
        {"\\newenvironment{sphere}{\\ifthenelse{\\boolean{nested}}{}{\\begin{tikzpicture}}}{\\end{tikzpicture}}", "sphere", true},
        {"\\def\\canvas{\\pgfpicture}\\def\\endcanvas{\\endpgfpicture}", "canvas", true},
        {"\\newenvironment{ball}{\\begin{tikzpicture}}{\\end{tikzpicture}}\\newenvironment{two}{\\begin{ball}}{\\end{ball}}", "two", true},
        // A command that draws inside text is no environment of its own.
        {"\\newenvironment{note}{\\tikz\\draw (0,0) -- (1,0);\\begin{quote}}{\\end{quote}}", "note", false},
        {"\\newenvironment{loop}{\\begin{loop}}{\\end{loop}}", "loop", false},
        {"\\newenvironment{wide}{\\begin{quote}}{\\end{quote}}", "wide", false},
        {"", "tabular", false},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", "");
        EXPECT_EQ(code.EnvironmentDrawsPicture(c.environment), c.draws) << c.head << " " << c.environment;
    }
}

TEST(DocumentCode, CommandsThatOnlyDefine)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "definer-package";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "pieces.sty") << "\\newcommand{\\newpiece}[2]{% a new piece\n  \\@defpiece{#1}{\\@gen#2\\@nnil}\n}\n"
                                            "\\def\\@defpiece#1{\\@namedef{piece@#1}}\n"
                                            "\\newcommand\\setsign[1]{\\gdef\\thesign{#1}}\n"
                                            "\\newcommand\\copysign{\\let\\oldsign=\\thesign}\n"
                                            "\\newcommand\\makeword[1]{\\expandafter\\def\\csname w@#1\\endcsname{#1}}\n"
                                            "\\newcommand\\showpiece[1]{\\def\\tmp{#1}\\textbf{\\tmp}}\n"
                                            "\\newcommand\\printpiece[1]{\\textbf{#1}}\n"
                                            "\\newcommand\\twice[1]{\\@defpiece{#1}{x}\\@defpiece{#1}{y}}\n";
    const struct {
        const char* command;
        bool only;
    } cases[] = {
        {"\\newpiece", true}, {"\\@defpiece", true},  {"\\setsign", true},     {"\\copysign", true},
        {"\\makeword", true}, {"\\showpiece", false}, {"\\printpiece", false}, {"\\twice", false},  // a call with more after it
        {"\\nosuch", false},
    };
    filtercore::DocumentCode code;
    code.Reset("\\usepackage{pieces}", "\\documentclass{article}", folder.string());
    for (const auto& c : cases) EXPECT_EQ(code.OnlyDefines(c.command), c.only) << c.command;
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// An argument a class's or package's command or environment takes but
// does not print where it stands (a length for \vspace, options for
// \setkeys, a value stored in a register or another macro) is taken out
// of the text; the arguments it prints, and the calls whose definitions
// cannot be read, stay as written. The definitions are the head's here.
TEST(DocumentCode, ArgumentsTheDefinitionDoesNotPrint)
{
    const struct {
        const char* head;
        const char* text;
        const char* environment;
        const char* printed;
    } cases[] = {
        {"\\newcommand{\\gap}[1][\\fill]{\\nopagebreak\\vspace{#1}\\par}", "A\\gap[2.5in] B\\gap C", "", "A\\gap B\\gap C"},
        {"\\newcommand{\\note}[2][x]{\\hbox to #1{#2\\hrulefill}}", "\\note[3cm]{$f(x)=$}", "", "\\note{$f(x)=$}"},
        {"\\newcommand{\\ask}[3][]{\\setkeys[Q]{local}{#1}\\textbf{#2}\\@for\\x:=#3\\do{\\x}}", "\\ask[pq=2mm]{Why?}{{a},{b}}", "",
         "\\ask{Why?}{{a} {b}}"},
        // A list a loop runs over prints its items, not the commas between
        // them; a comma inside an item or a formula, or in an argument
        // printed as it stands, is text.
        {"\\newcommand{\\opts}[2]{#1: \\foreach \\o in {#2}{\\o\\quad}}", "\\opts{Pick, one}{{$x,y$},{a, b},c}", "",
         "\\opts{Pick, one}{{$x,y$} {a, b} c}"},

        {"\\newenvironment{sheet}[1][]{\\setkeys[S]{global}{#1}\\begin{longtable}{ll}}{\\end{longtable}}",
         "\\begin{sheet}[lq=90mm,long]\nWords\\end{sheet}", "", "\\begin{sheet}\nWords\\end{sheet}"},
        // An environment's arguments alone, as a level's opening keeps them.
        {"\\newenvironment{sheet}[1][]{\\setkeys[S]{global}{#1}}{}", "[lq=90mm] ", "sheet", " "},
        // A value kept in a register prints nothing; text kept in another
        // macro is printed where that one is used (\subjclass's for
        // \maketitle), so it stays.
        {"\\def\\mark#1#2{\\def\\@tempa{#1}\\markgoal=#2 \\textbf{done}}", "\\mark{a}{30}x", "", "\\mark{a}x"},
        {"\\NewDocumentCommand\\pts{O{1} m}{\\advance\\total by #1 #2}", "\\pts[3]{Part}", "", "\\pts{Part}"},
        // A command that looks ahead and hands over to one taking a space.
        {"\\newcommand{\\@ans}[1][\\fill]{\\vspace{#1}Answer:}\\def\\ans{\\futurelet\\next\\@ans}", "\\ans[1in plus 1fill] x", "",
         "\\ans x"},
        // One that looks for a star too: the star is the call's.
        {"\\newcommand{\\@ans}[1][\\fill]{\\vspace{#1}Answer:}\\def\\ans{\\@ifstar\\@ans\\@ans}", "\\ans*[2in] x", "", "\\ans x"},
        // LaTeX's own way: \@ifnextchar hands over to a \def whose first
        // parameter stands in brackets.
        {"\\def\\ask{\\@ifnextchar[\\@ask{\\@ask[1]}}\\def\\@ask[#1]#2{\\advance\\total by #1 \\textbf{#2}}", "\\ask[3]{Why?}", "",
         "\\ask{Why?}"},
        // Printed: in the text, in a box's text, in a heading; the count
        // of a register assignment is a value but the text "x=#1" is not.
        {"\\newcommand{\\head}[1][Note]{\\textbf{#1}: }", "\\head[Hint]", "", "\\head[Hint]"},
        {"\\newcommand{\\eq}[1]{$x=#1$}", "\\eq{2}", "", "\\eq{2}"},
        {"\\newcommand{\\side}[1]{\\ifnum\\draft>0 \\marginpar{#1}\\fi}", "\\side{Note}", "", "\\side{Note}"},
        // Handed on several definitions down: a name kept in a token
        // register, stored in a macro only \ifx tests, logged, given to a
        // \special; the label put in a box that is then printed. The
        // command looks ahead and hands over to one of two commands with
        // the same arguments after the optional one.
        {"\\def\\Remember#1{\\def\\last{#1}\\ifx\\last\\empty\\else\\relax\\fi"
         "\\global\\AllNames\\expandafter{\\the\\AllNames\\\\{#1}}\\typeout{name #1}}"
         "\\def\\AddTo#1#2{\\global#1\\expandafter{\\the#1#2}}\\def\\Keep#1{\\AddTo{\\AllNames}{#1}}"
         "\\def\\mark#1#2{\\leavevmode\\setbox1=\\hbox{#2}\\special{ps: /#1 mark}\\box1\\relax}"
         "\\newcommand{\\Leaf}{\\@ifnextchar[{\\OptionLeaf}{\\@Leaf}}\\newcommand{\\@Leaf}[2]{\\Remember{#1}\\mark{#1}{#2}}"
         "\\def\\OptionLeaf[#1]#2#3{\\Keep{#2}\\makebox[#1]{\\mark{#2}{#3}}}",
         "\\Leaf{alpha}{Apple} \\Leaf[2cm]{beta}{Banana} \\Leaf", "", "\\Leaf{Apple} \\Leaf{Banana} \\Leaf"},
        // A command a file switches with \let prints in some places what
        // its definition drops (a table note's mark inside a tabular).
        {"\\def\\overlap#1{}\\def\\inside{\\let\\overlap\\rlap}\\def\\tmark#1{\\overlap{\\textsuperscript{#1}}}", "\\tmark{a}", "",
         "\\tmark{a}"},
        // Text stored in a macro that is printed later (a title) stays.
        {"\\def\\settitle#1{\\gdef\\thetitle{#1}}\\def\\maketitle{\\ifx\\thetitle\\empty\\else\\textbf{\\thetitle}\\fi}",
         "\\settitle{Tides}", "", "\\settitle{Tides}"},
        // Unknown, or a definition that cannot be read: as written.
        {"", "\\gap[2in]", "", "\\gap[2in]"},
        {"\\def\\upto#1.{\\vspace{#1}}", "\\upto 2in.", "", "\\upto 2in."},
        // A mandatory argument missing leaves the call as it stands.
        {"\\newcommand{\\pair}[2]{\\vspace{#1}#2}", "\\pair", "", "\\pair"},
        // A formula's commands are the formula's: \mspace{100mu} stays.
        {"\\newcommand{\\mspace}[1]{\\mskip#1\\relax}", "\\mspace{1mu} $a\\mspace{100mu}b$ \\[c\\mspace{2mu}\\]", "",
         "\\mspace $a\\mspace{100mu}b$ \\[c\\mspace{2mu}\\]"},
        {"\\newcommand{\\mspace}[1]{\\mskip#1\\relax}",
         "\\EQN{10}{1}{}{}{\\RD{\\CELL{A\\mspace{3mu}}}} \\begin{align*}a\\mspace{4mu}\\end{align*}", "",
         "\\EQN{10}{1}{}{}{\\RD{\\CELL{A\\mspace{3mu}}}} \\begin{align*}a\\mspace{4mu}\\end{align*}"},
        // Verbatim text is characters: \verb, a verbatim environment, the
        // editor's counted block.
        {"\\newcommand{\\gap}[1][\\fill]{\\vspace{#1}}",
         "\\verb|\\gap[1in]| \\begin{verbatim}\\gap[2in]\\end{verbatim} \\QTv{9}{\\gap[3in]} \\gap[4in]", "",
         "\\verb|\\gap[1in]| \\begin{verbatim}\\gap[2in]\\end{verbatim} \\QTv{9}{\\gap[3in]} \\gap"},
        // Broken text: an unclosed bracket or group, a lone backslash.
        {"\\newcommand{\\gap}[1][\\fill]{\\vspace{#1}}", "\\gap[2in", "", "\\gap[2in"},
        {"\\newcommand{\\pair}[2]{\\vspace{#1}#2}", "\\pair{1in}{open", "", "\\pair{1in}{open"},
        {"\\newcommand{\\gap}[1][\\fill]{\\vspace{#1}}", "\\gap[1in]\\", "", "\\gap\\"},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", "");
        std::string text = c.text;
        code.DropUnprintedArguments(text, c.environment);
        EXPECT_EQ(text, c.printed) << c.head << " | " << c.text;
    }  // In a token, the commands the reader kept: those of a formula are
    // the formula's.
    filtercore::DocumentCode code;
    code.Reset("\\newcommand{\\gap}[1][\\fill]{\\vspace{#1}}", "\\documentclass{article}", "");
    std::string token = "A \\QTO{gap}{\\gap[2in]} \\EQN{6}{1}{}{0}{\\RD{\\CELL{x\\QTO{gap}{\\gap[3in]}}}{1}{}{}{}} "
                        "$y\\QTO{gap}{\\gap[4in]}$ \\QTO{gap}{\\gap[5in]} \\QTO{mark}{\\mark{\\QTO{mark}{\\mark{a}{b}}c}{30}}$z$";
    code.Reset("\\newcommand{\\gap}[1][\\fill]{\\vspace{#1}}\\def\\mark#1#2{\\textbf{#1}\\vspace{#2}}", "\\documentclass{article}", "");
    filtercore::DropUnprintedKeptArguments(token, code);
    // A command kept inside another is read once, on its own.
    EXPECT_EQ(token, "A \\QTO{gap}{\\gap} \\EQN{6}{1}{}{0}{\\RD{\\CELL{x\\QTO{gap}{\\gap[3in]}}}{1}{}{}{}} "
                     "$y\\QTO{gap}{\\gap[4in]}$ \\QTO{gap}{\\gap} \\QTO{mark}{\\mark{\\QTO{mark}{\\mark{a}}c}}$z$");
}

}  // namespace

namespace {

// An environment whose code makes every special character a character of
// text reads its lines as they stand and prints them (a listing); one that
// also runs the lines it read through TeX again shows what they typeset
// besides. Its reading code may be reached through a command defined while
// another character is the escape character.
TEST(DocumentCode, EnvironmentsThatReadTheirTextAsItStands)
{
    using Reading = filtercore::DocumentCode::TextReading;
    const std::string finder = "\\begingroup\\catcode`|=0 \\catcode`[=1 \\catcode`]=2 \\catcode`\\{=12 \\catcode`\\}=12\n"
                               "\\catcode`\\\\=12 |gdef|find@shown#1\\end{shown}[|endofshown[#1]]\n|endgroup\n";
    const std::string opening = "\\def\\shown[#1]{\\begingroup\\let\\do\\@makeother\\dospecials\\obeylines\\find@shown}\n";
    const struct {
        std::string head;
        const char* environment;
        Reading reading;
    } cases[] = {
        {finder + opening + "\\def\\endofshown#1{\\endgroup\\par\\printlines{#1}\\end{shown}}", "shown", Reading::kListing},
        {finder + opening + "\\def\\endofshown#1{\\endgroup\\setbox0\\hbox{\\scantokens{#1}}\\box0\\printlines{#1}\\end{shown}}", "shown",
         Reading::kListingAndTypeset},
        {"\\newenvironment{lines}{\\par\\let\\do\\@makeother\\dospecials\\obeylines}{\\par}", "lines", Reading::kListing},
        {"\\newenvironment{lines}{\\begin{center}}{\\end{center}}", "lines", Reading::kAsTex},
        {"\\newenvironment{lines}{\\let\\do\\@makeother\\dospecials}{}", "other", Reading::kAsTex},
        // The last definition read is the one in force.
        {"\\newenvironment{lines}{\\let\\do\\@makeother\\dospecials}{}\\renewenvironment{lines}{\\begin{quote}}{\\end{quote}}", "lines",
         Reading::kAsTex},
        // A "%" made active and defined before (\def%{…}) is no comment
        // sign: the definitions after it are the file's own.
        {"\\begingroup\\catcode`\\%=13 \\gdef\\hide{\\catcode`\\%=13\\def%{\\relax}}\\endgroup\n" + finder + opening +
             "\\def\\endofshown#1{\\endgroup\\printlines{#1}\\end{shown}}",
         "shown", Reading::kListing},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", "");
        EXPECT_EQ(code.EnvironmentTextReading(c.environment), c.reading) << c.head << " " << c.environment;
    }
}

}  // namespace

namespace {

// An environment whose begin code ends by opening a tabular takes the
// tabular's column format after its \begin: its text is a table's rows.
TEST(DocumentCode, EnvironmentsThatOpenATabular)
{
    const struct {
        const char* head;
        const char* environment;
        bool opens;
    } cases[] = {
        {"\\newenvironment{tree}{\\begin{treebox}\\begin{tabular}}{\\end{tabular}\\end{treebox}}", "tree", true},
        {"\\newenvironment{tree}%\n  {\\par\\tabular}%\n  {\\endtabular}", "tree", true},
        // Its own arguments come first: the column format is not the first.
        {"\\newenvironment{tree}[1]{\\begin{tabular}}{\\end{tabular}}", "tree", false},
        // A format of its own.
        {"\\newenvironment{tree}{\\begin{tabular}{ll}}{\\end{tabular}}", "tree", false},
        {"\\newenvironment{tree}{\\begin{tabular}}{\\end{tabular}}\\renewenvironment{tree}{\\begin{quote}}{\\end{quote}}", "tree", false},
        {"\\newenvironment{tree}{\\begin{tabular}}{\\end{tabular}}", "trees", false},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", "");
        EXPECT_EQ(code.EnvironmentOpensTabular(c.environment), c.opens) << c.head << " " << c.environment;
    }
}

// A command defined with signs after its name is called with them; it
// reads to its paragraph's end when its parameter text ends with \par, or
// when it hands over to a command that does with the same signs.
TEST(DocumentCode, CommandsCalledWithSignsAfterTheirName)
{
    const struct {
        const char* head;
        const char* command;
        const char* delimiter;  // nullptr: no such command
        bool toParagraphEnd;
    } cases[] = {
        {"\\def\\ex.#1\\par{(1) #1}", "ex", ".", true},
        {"\\def\\z.{\\end{list}}", "z", ".", false},
        {"\\def\\trivex.#1\\par{#1}\n\\def\\a.{\\ifnum0=0 \\trivex.\\fi\\item}", "a", ".", true},
        // A hand-over without the signs reads nothing of the paragraph.
        {"\\def\\trivex#1\\par{#1}\n\\def\\a.{\\trivex}", "a", ".", false},
        {"\\def\\upto#1.{#1}", "upto", nullptr, false},
        {"\\def\\opt[#1]{#1}", "opt", nullptr, false},
        {"\\newcommand\\ex[1]{#1}", "ex", nullptr, false},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(c.head, "\\documentclass{article}", "");
        const auto call = code.DelimitedParameters(c.command);
        if (c.delimiter == nullptr) {
            EXPECT_FALSE(call) << c.head;
            continue;
        }
        ASSERT_TRUE(call) << c.head;
        EXPECT_EQ(call->delimiter, c.delimiter) << c.head;
        EXPECT_EQ(call->toParagraphEnd, c.toParagraphEnd) << c.head;
    }
}

// In an export's paragraph, a package's command the reader kept by its name
// takes the signs after it, and the rest of the paragraph (its author's TeX)
// when its code reads that, printed by that code; other kept commands and
// text stay, and so does a paragraph whose call the code gives no answer.
TEST(DocumentCode, CallsWithSignsTakeWhatTheyReadInAnExport)
{
    filtercore::DocumentCode code;
    code.Reset("\\def\\ex.#1\\par{(1) #1}\\def\\z.{}\\def\\bad.#1\\par{\\undefinedthing #1}", "\\documentclass{article}", "");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\QTO{ex}{\\ex}. One \\QTO{z}{\\z}. \\QTR{it}{two} $x$", "\\QTO{ex}{(1) One two $x$}"},
        // The package's code gives no answer: the paragraph stays.
        {"\\QTO{bad}{\\bad}. One", "\\QTO{bad}{\\bad}. One"},
        {"A \\QTO{z}{\\z}. b \\QTO{z}{\\z} c", "A \\QTO{z}{\\z.} b \\QTO{z}{\\z} c"},
        // Kept with more than its name, or not the package's: as it was.
        {"\\QTO{ex}{\\ex x}. One", "\\QTO{ex}{\\ex x}. One"},
        {"\\QTO{other}{\\other}. One", "\\QTO{other}{\\other}. One"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::JoinDelimitedCalls(text, code);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace

// A package's command hands its argument on to a command of a package it
// loads itself: that one's definition decides, read before the package as
// TeX reads it (a later definition in the package replaces it). Packages
// loading each other are read once.
TEST(DocumentCode, PackagesAPackageLoadsAreReadBeforeIt)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "packages-loading-packages";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "outer.sty") << "\\RequirePackage{inner}\n\\newcommand{\\Leaf}[2]{\\drawat{#1}{#2}}\n"
                                           "\\newcommand{\\Twig}[1]{\\hidden{#1}}\n\\def\\hidden#1{#1}\n";
    std::ofstream(folder / "inner.sty") << "\\RequirePackage{outer}\n\\def\\drawat#1#2{\\special{at #1}#2}\n"
                                           "\\def\\hidden#1{\\typeout{#1}}\n";
    filtercore::DocumentCode code;
    code.Reset("\\usepackage{outer}", "\\documentclass{article}", folder.string());
    std::string text = "\\Leaf{n1}{Oak} \\Twig{Ash}";
    code.DropUnprintedArguments(text);
    EXPECT_EQ(text, "\\Leaf{Oak} \\Twig{Ash}");
    std::filesystem::remove_all(folder);
}

// The editor keeps \date as a front-matter paragraph, not in the head: the
// writers hand it over, so a class's header prints the document's date.
// A class that calls \maketitle itself as the document begins (code added
// to \document, or an \AtBeginDocument hook) sets its own title block,
// the title's footnote as a note at its end; none for a class that leaves
// \maketitle to the document, and none once the document's front matter
// gives a title, an author or \maketitle of its own.
TEST(DocumentCode, TheTitleBlockAClassSetsAsTheDocumentBegins)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "title-block-class";
    std::filesystem::create_directories(folder);
    const std::string block = "\\LoadClass{article}\n\\newcount\\n@authors\n"
                              "\\def\\author#1{\\global\\advance\\n@authors\\@ne"
                              "\\expandafter\\gdef\\csname a@\\romannumeral\\n@authors\\endcsname{#1}}\n"
                              "\\def\\@maketitle{{\\let\\footnote\\t@note\\@title\\par}\\@tempcnta\\z@"
                              "\\loop\\ifnum\\@tempcnta<\\n@authors\\advance\\@tempcnta\\@ne\\ifnum\\@tempcnta>\\@ne, \\fi"
                              "\\@nameuse{a@\\romannumeral\\@tempcnta}\\repeat$^{\\dagger}$}\n"
                              "\\def\\t@note#1{\\footnotemark\\g@addto@macro\\@thanks{\\footnotetext{#1}}}\n";
    std::ofstream(folder / "addsto.cls") << block << "\\g@addto@macro{\\document}{\\maketitle}\n";
    std::ofstream(folder / "hooked.cls") << block << "\\AtBeginDocument{\\maketitle}\n";
    std::ofstream(folder / "plain.cls") << block;
    const std::string head = "\\title{Tides\\footnote{Read in spring.}}\\author{Ada}\\author{Ben}";
    const std::string printed = "Tides Ada, Ben$^{\\dagger }$\\footnote{Read in spring.}";
    const struct {
        const char* cls;
        const char* paragraph;  // front matter noted first, if any
        const char* block;  // "?" for none
    } cases[] = {
        {"addsto", "", printed.c_str()},
        {"hooked", "<p type=\"texpara\" tag=\"Body Text\" et=\"f_7\" >March 3, 2025", printed.c_str()},
        {"plain", "", "?"},
        {"addsto", "<p type=\"texpara\" tag=\"Body Text\" et=\"f_11\" >", "?"},
        {"addsto", "<p type=\"texpara\" tag=\"Body Text\" et=\"f_0\" >A Title", "?"},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset(head, std::string("\\documentclass{") + c.cls + "}", folder.string());
        if (*c.paragraph != '\0') code.NoteFrontMatter(c.paragraph);
        EXPECT_EQ(code.ClassTitleBlock().value_or("?"), c.block) << c.cls << " " << c.paragraph;
    }
    std::filesystem::remove_all(folder);
}

TEST(DocumentCode, TheDateOfTheFrontMatterIsTheClasssDate)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "dated-class";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "dated.cls") << "\\LoadClass{article}\n\\AtBeginDocument{Sheet of \\@date}\n";
    const struct {
        const char* paragraph;
        bool frontMatter;
        const char* header;  // "" when the class's own \today stands
    } cases[] = {
        {"<p type=\"texpara\" tag=\"Body Text\" et=\"f_7\" >March 3, 2025", true, "Sheet of March 3, 2025"},
        {"<p type=\"texpara\" tag=\"Body Text\" et=\"f_0\" >A Title", true, ""},
        {"<p type=\"texpara\" tag=\"Body Text\" >March 3, 2025", false, ""},
        // The editor's markup in the date is no TeX for the class's code.
        {"<p type=\"texpara\" tag=\"Body Text\" et=\"f_7\" >March <b>3</b>", true, ""},
    };
    for (const auto& c : cases) {
        filtercore::DocumentCode code;
        code.Reset("", "\\documentclass{dated}", folder.string());
        EXPECT_EQ(code.NoteFrontMatter(c.paragraph), c.frontMatter) << c.paragraph;
        const std::string header = code.Evaluator().BeginDocument().value_or("?");
        if (*c.header != '\0') EXPECT_EQ(header, c.header) << c.paragraph;
        else EXPECT_TRUE(header.rfind("Sheet of ", 0) == 0 && header.find("March") == std::string::npos) << c.paragraph << ": " << header;
    }
    std::filesystem::remove_all(folder);
}

namespace {

// A kept call of the document's own command that makes a footnote is the
// editor's footnote; other kept calls stay as they are.
TEST(DocumentMacros, KeptCallsThatMakeFootnotesAreNotes)
{
    const filtercore::DocumentMacros macros = filtercore::DocumentMacros::FromPreamble(
        "\\newcommand{\\note}{\\footnote}\\newcommand{\\Source}{\\footnote{At \\texttt{x}.}}\\newcommand{\\Part}{\\footnote{a} b}"
        "\\newcommand{\\bold}{\\textbf}");
    const std::string header = "\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >";
    const std::pair<std::string, std::string> cases[] = {
        {"Reset.\\QTO{note}{\\note } \\QTR{group}{The result.} On.", "Reset." + header + "The result.}} On."},
        {"A\\QTO{note}{\\note}{text} b", "A" + header + "text}} b"},
        {"A\\QTO{Source}{\\Source}\\ b", "A" + header + "At \\texttt{x}.}}\\ b"},
        // more than a footnote, another command, a footnote without its text, a name not the document's
        {"A\\QTO{Part}{\\Part} b", "A\\QTO{Part}{\\Part} b"},
        {"A\\QTO{bold}{\\bold}{x}", "A\\QTO{bold}{\\bold}{x}"},
        {"A\\QTO{note}{\\note} b", "A\\QTO{note}{\\note} b"},
        {"A\\QTO{other}{\\other}{x}", "A\\QTO{other}{\\other}{x}"},
    };
    for (const auto& [text, noted] : cases) {
        std::string converted = text;
        filtercore::KeptCallsAsFootnotes(converted, macros);
        EXPECT_EQ(converted, noted) << text;
    }
}

}  // namespace
