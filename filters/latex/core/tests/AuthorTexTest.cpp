#include "AuthorTex.h"

#include <gtest/gtest.h>

namespace {

TEST(AuthorTex, TakesTheEditorsMarkupApart)
{
    struct Case {
        const char* markup;
        const char* tex;
    } cases[] = {
        {"$x^2 + \\QTO{maybebm}{\\maybebm{x^3}} + \\dotsb$", "$x^2 + \\maybebm{x^3} + \\dotsb$"},
        {"$ \\QTO{Bottom}{\\Bottom }$", "$ \\Bottom $"},
        {"$\\QEXP{\\displaystyle{\\lim_{x\\to 3} f}}$", "$\\displaystyle{\\lim_{x\\to 3} f}$"},
        {"$\\QTR{mathbf}{v}$", "$\\mathbf{v}$"},
        {"\\def\\a[#1]#2\\QTR{group}{[#2}", "\\def\\a[#1]#2{[#2}"},
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ G \\QTO{xr}{\\xr{h}} H}}{1}{}{}{}}", "\\[ G \\xr{h} H \\]"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b}}{0}{}{e1}{[2pt]}\\RD{\\CELL{c &= d}}{1}{}{}{}}",
         "\\begin{align*} a &= b \\label{e1} \\\\[2pt] c &= d \\end{align*}"},
        {"\\EQN{0}{1}{eq:g}{}{\\RD{\\CELL{ \\QTO{gls}{\\gls{Gamma}} = 1}}{1}{}{}{}}", "\\[ \\gls{Gamma} = 1 \\label{eq:g} \\]"},
        // a row the writers numbered shows its number; one row that aligns is no \[ \]
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{2}{3a}{r1}{}}", "\\begin{align*} a&=b \\tag{3a} \\label{r1} \\end{align*}"},
        // an inner environment's or a group's "&" does not align the display
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{\\begin{array}{c|c} a & |&| \\end{array}}}{1}{}{}{}}",
         "\\[ \\begin{array}{c|c} a & |&| \\end{array} \\]"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{\\mbox{\\&} + \\text{x \\& y} = \\begin{matrix}1&2\\end{matrix}}}{1}{}{}{}}",
         "\\[ \\mbox{\\&} + \\text{x \\& y} = \\begin{matrix}1&2\\end{matrix} \\]"},
        // stacked limits
        {"$\\sum\\Sb{\\CELL{0\\le j}\\CELL{\\text{$j$ even}}} c_j \\prod\\Sp{\\CELL{n}}$",
         "$\\sum_{\\substack{0\\le j \\\\ \\text{$j$ even}}} c_j \\prod^{\\substack{n}}$"},
        // a row of text between the rows keeps its words
        {"\\EQN{2}{1}{}{}{\\RD{\\intertext{and the last row}}{0}{}{}{}}", "\\[ \\intertext{and the last row} \\]"},
        // verbatim text (counted: its braces need not pair) as \verb with a
        // delimiter it does not hold; a kept comment as written; an item's marks
        {"\\[ \\QTv{20}{\\usepackage{makeidx}} \\]", "\\[ \\verb|\\usepackage{makeidx}| \\]"},
        {"$\\QTv{3}{a}|}x$", "$\\verb!a}|!x$"},
        {"\\QTvs{3}{a b}", "\\verb*|a b|"},
        {"A\\QCOM{00004}{% c\n}B", "A% c\nB"},
        {"\\QIT{\\QLN\\QLI{\\QTO{Opt}{\\Opt{x}}}}prepares", "\\item[\\Opt{x}] prepares"},
        // a citation, a footnote of paragraphs and a footnote's mark alone,
        // braces of kept text that pair with nothing
        {"a~\\QCITE{cite}{}{VERBATIM} and \\QCITE{citet}{p.~3}{k1,k2}", "a~\\cite{VERBATIM} and \\citet[p.~3]{k1,k2}"},
        {"x\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >One \\QCITE{cite}{}{k}.}\\PARA{038<p type=\"texpara\" tag=\"Body "
         "Text\" >Two.}} y\\FOOTNOTE[4]{m}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >}}",
         "x\\footnote{One \\cite{k}.\n\nTwo.} y\\footnotemark[4]"},
        {"\\verb?`\\a\\QCB{}'? \\QOB{}", "\\verb?`\\a}'? {"},
        {"\\QIT{\\QLS{}}A", "\\item A"},
        // links and their targets as the hyperref commands the author wrote;
        // a link's text is the editor's markup too
        {"see \\HREFTOLABEL{sec:a}{\\ref*{sec:a} \\QTR{textbf}{Types}}).", "see \\hyperref[sec:a]{\\ref*{sec:a} \\textbf{Types}})."},
        {"\\HYPERLINK{top}{up} \\HYPERTARGET{top}{Top} \\HYPERDEF{cat}{n}{Here}",
         "\\hyperlink{top}{up} \\hypertarget{top}{Top} \\hyperdef{cat}{n}{Here}"},
        {"\\HREF{http://a.org/p}{sec}{\\QTR{emph}{A}} \\HREF{http://b.org}{}{B}",
         "\\href{http://a.org/p\\#sec}{\\emph{A}} \\href{http://b.org}{B}"},
        {"\\HYPERREF{doc.pdf}{cat}{n}{\\QTR{it}{there}} \\ZKSHYPERREF{go}{}{}{other.tex}{m}",
         "\\hyperref{doc.pdf}{cat}{n}{{\\it there}} \\hyperref{go}{}{}{other.tex\\#m}"},
        // a matrix as an array with its columns' alignments; a reference
        {"$\\left(\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{\\QTO{d}{\\d}}\\right)$",
         "$\\left(\\begin{array}{lc} a & b \\\\ c & \\d \\end{array}\\right)$"},
        {"$\\MATRIX{2,2}{c}\\CELL{a}$", "$\\MATRIX{2,2}{c}\\CELL{a}$"},
        {"$\\MATRIX{2,2}{t}\\CELL[2,1,,,,,c,,]{a}\\CELL{b}\\CELL{c}$",
         "$\\begin{array}{cc} \\multicolumn{2}{c}{a} \\\\ b & c \\end{array}$"},
        {"\\TABLE{2,1}{c}\\VR{,,r,,,}{,,l,,,}{,,,,,}\\HR{ , ,}\\CELL{\\QTv{3}{a|b}}\\CELL{x}",
         "\\begin{tabular}{rl} \\verb!a|b! & x \\end{tabular}"},
        {"\\text{by (\\QTSN{ref}{eq:C})}", "\\text{by (\\ref{eq:C})}"},
        // the editor's operator names as amsmath writes them
        {"$\\func{\\QTR{mathsf}{End}}(A) + \\limfunc{ess\\,sup} f$", "$\\operatorname{\\mathsf{End}}(A) + \\operatorname*{ess\\,sup} f$"},
        // a style whose command takes its text as its argument, or a declaration
        {"\\QTR{textbf}{Two words} \\QTR{emph}{here} $\\QTR{mathrm}{d}x$ \\QTR{bf}{bold} \\QTR{textstyle}{t}",
         "\\textbf{Two words} \\emph{here} $\\mathrm{d}x$ {\\bf bold} {\\textstyle t}"},
        // a count the text no longer fits: the group, when its braces pair
        {"\\QCOM{00020}{\\let\\DescribeMacro}x", "\\let\\DescribeMacrox"},
        {"$\\QTv{9}{a{b}$", "$\\QTv{9}{a{b}$"},
        // nothing of the markup: as it stands; a kept command or style whose
        // text does not close: its opening as written, then the text
        {"$a \\{ b \\} \\\\ c$", "$a \\{ b \\} \\\\ c$"},
        {"$\\QTO{x}{\\x$", "$\\x$"},
        {"\\QTR{LARGE}{\\smallskip {\\large \\today}", "{\\LARGE \\smallskip {\\large \\today}"},
        // a frame: a float with its caption, label and paragraphs; a picture; a frame in the text
        {"\\FRAME{f    xT D}{}{}{}{\\Qct{The use of \\QTR{it}{styles}}}{\\Qlt{tab:use}}{}"
         "{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >\\centering a}\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >b}}",
         "\\begin{table}\n\\caption{The use of {\\it styles}}\n\\centering a\n\nb\n\\label{tab:use}\n\\end{table}"},
        {"\\FRAME{ftbpF}{2in}{1in}{0pt}{\\Qcb{A square}}{}{}{\\special{type \"GRAPHIC\";filename 'pics/sq.png';}}",
         "\\begin{figure}[tbp]\n\\includegraphics{pics/sq.png}\n\\caption{A square}\n\\end{figure}"},
        {"x \\FRAME{i}{1in}{1in}{0pt}{}{}{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >inside}} y", "x inside y"},
    };
    for (const Case& c : cases) EXPECT_EQ(filtercore::AuthorTex(c.markup), c.tex) << c.markup;
}

TEST(AuthorTex, KeptMarkupLosesOnlyTheExpansionsMarks)
{
    EXPECT_EQ(filtercore::AuthorTex("\\EQN{6}{1}{}{0}{\\RD{\\CELL{\\QEXP{\\frac{a}{b}} + \\QTO{xr}{\\xr{h}}}}{1}{}{}{}}",
                                    filtercore::Equations::kKept),
              "\\EQN{6}{1}{}{0}{\\RD{\\CELL{\\frac{a}{b} + \\QTO{xr}{\\xr{h}}}}{1}{}{}{}}");
}

TEST(AuthorTex, ClosesTheGroupsAParagraphLeavesOpen)
{
    struct Case {
        const char* text;
        const char* closed;  // null: left as it is
    } cases[] = {
        {"\\QTR{LARGE}{\\smallskip \\QTR{large}{Line}", "\\QTR{LARGE}{\\smallskip \\QTR{large}{Line}}"},
        {"\\QTO{bf}{\\bf a \\QTR{it}{b}", "\\QTO{bf}{\\bf a \\QTR{it}{b}}"},
        // a group of another kind left open is no style's: left as it is
        {"{a {b}", nullptr},
        {"\\emph{\\QTO{cmd}{\\cmd{x}}", nullptr},
        // braces of verbatim text, of a comment and escaped ones do not count
        {"\\QTv{1}{{}x \\{ \\QCOM{00004}{% {\n}", nullptr},
        {"a} {b", nullptr},
        {"{a}", nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(filtercore::CloseOpenGroups(text), c.closed != nullptr) << c.text;
        EXPECT_EQ(text, c.closed ? c.closed : c.text);
    }
}

}  // namespace
