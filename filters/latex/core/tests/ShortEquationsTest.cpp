#include "ShortEquations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortEquations, KeptDisplaysBecomeEquations)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\QTO{theorem}{Then \\[ a = \\frac{1}{h} \\] holds.}",
         "\\QTO{theorem}{Then \\EQN{6}{1}{}{}{\\RD{\\CELL{ a = \\frac{1}{h} }}{1}{}{}{}} holds.}"},
        {"\\QTO{lemma}{$$x^2$$ and $y$}", "\\QTO{lemma}{\\EQN{6}{1}{}{}{\\RD{\\CELL{x^2}}{1}{}{}{}} and $y$}"},
        // a line break with its space, an unclosed display, text outside a kept command: as they stand
        {"\\QTO{x}{a \\\\[2pt] b}", "\\QTO{x}{a \\\\[2pt] b}"},
        {"\\QTO{x}{a \\[ b}", "\\QTO{x}{a \\[ b}"},
        {"a \\[ b \\] c", "a \\[ b \\] c"},
        // in-line formulas as LaTeX writes them: in dollars; not in verbatim text, after a line break's
        // backslashes, unclosed, holding a dollar, or outside kept text
        {"\\QTO{lbu}{\\lbu{a}{b}{\\('\\)}{Text \\(x^{2}\\) \\( \\{y\\} \\)}}", "\\QTO{lbu}{\\lbu{a}{b}{$'$}{Text $x^{2}$ $ \\{y\\} $}}"},
        {"\\QTO{x}{\\QTv{6}{\\(a\\) } \\(b\\)}", "\\QTO{x}{\\QTv{6}{\\(a\\) } $b$}"},
        {"\\QTO{x}{a \\\\(b) \\(c}", "\\QTO{x}{a \\\\(b) \\(c}"},
        {"\\QTO{x}{\\(a $b$ \\)}", "\\QTO{x}{\\(a $b$ \\)}"},
        {"a \\(b\\) c", "a \\(b\\) c"},
        // display environments: one formula of one cell, without labels and numbers
        {"\\QTO{question}{Show \\begin{equation*} p \\propto \\int_0^1 x \\end{equation*} here}",
         "\\QTO{question}{Show \\EQN{6}{1}{}{}{\\RD{\\CELL{ p \\propto \\int_0^1 x }}{1}{}{}{}} here}"},
        {"\\QTO{x}{\\begin{equation}\\label{e:1} a \\tag{A} \\end{equation}}", "\\QTO{x}{\\EQN{6}{1}{}{}{\\RD{\\CELL{ a  }}{1}{}{}{}}}"},
        {"\\QTO{x}{\\begin{align*} a &= b \\nonumber\\\\ c &= d\\notag \\end{align*}}",
         "\\QTO{x}{\\EQN{6}{1}{}{}{\\RD{\\CELL{\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}}}{1}{}{}{}}}"},
        {"\\QTO{x}{\\begin{alignat}{2} a &= b \\end{alignat}}",
         "\\QTO{x}{\\EQN{6}{1}{}{}{\\RD{\\CELL{\\begin{alignedat}{2} a &= b \\end{alignedat}}}{1}{}{}{}}}"},
        // the cases package's numbered cases: the left side before a brace that opens the cases, words as text
        {"\\QTO{numcases}{\\begin{numcases}{|x|=}\r\n x, & for $x \\geq 0$\\label{x}\\\\\r\n -x, & for $x < 0$\r\n\\end{numcases}}",
         "\\QTO{numcases}{\\EQN{6}{1}{}{}{\\RD{\\CELL{|x|= \\left\\{ \\begin{array}{ll} \r\n x,  & \\text{ for }x \\geq 0 \\\\ \r\n -x,  & "
         "\\text{ for }x < 0 \\end{array} \\right.}}{1}{}{}{}}}"},
        {"\\QTO{subnumcases}{\\begin{subnumcases}{\\label{w} w\\equiv} 0 & $c = 0$\\\\[2pt] \\sqrt{\\frac{1}{2}} & otherwise \\\\ "
         "\\end{subnumcases}}",
         "\\QTO{subnumcases}{\\EQN{6}{1}{}{}{\\RD{\\CELL{ w\\equiv \\left\\{ \\begin{array}{ll}  0  & c = 0 \\\\  \\sqrt{\\frac{1}{2}}  & "
         "\\text{ otherwise } \\end{array} \\right.}}{1}{}{}{}}}"},
        // numbered cases across a paragraph's end, or without an end: as they stand
        {"\\QTO{numcases}{\\begin{numcases}{a} b & c \n\n d \\end{numcases}}",
         "\\QTO{numcases}{\\begin{numcases}{a} b & c \n\n d \\end{numcases}}"},
        {"\\QTO{numcases}{\\begin{numcases}{a} b & c}", "\\QTO{numcases}{\\begin{numcases}{a} b & c}"},
        // an environment of another kind, or one that does not end: as it stands
        {"\\QTO{x}{\\begin{center} a \\end{center}}", "\\QTO{x}{\\begin{center} a \\end{center}}"},
        {"\\QTO{x}{\\begin{equation} a }", "\\QTO{x}{\\begin{equation} a }"},
        // what only looks like a display: across a paragraph's end, rows with formulas, a short verbatim
        {"\\QTO{x}{\\begin{equation} a\n\nb \\end{equation}}", "\\QTO{x}{\\begin{equation} a\n\nb \\end{equation}}"},
        {"\\QTO{x}{\\begin{align} $a$ \\end{align}}", "\\QTO{x}{\\begin{align} $a$ \\end{align}}"},
        {"\\QTO{x}{\"\\begin{align}\" and \"\\end{align}\"}", "\\QTO{x}{\"\\begin{align}\" and \"\\end{align}\"}"},
        // a listing's lines: characters, the display after it converted
        {"\\QTO{x}{\\begin{verbatim}\n\\begin{eqnarray} a & = & b \\nonumber\n\\end{eqnarray}\n\\end{verbatim} \\[ c \\]}",
         "\\QTO{x}{\\begin{verbatim}\n\\begin{eqnarray} a & = & b \\nonumber\n\\end{eqnarray}\n\\end{verbatim} "
         "\\EQN{6}{1}{}{}{\\RD{\\CELL{ c }}{1}{}{}{}}}"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::KeptDisplaysAsEquations(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    // \( with a meaning the document's code gives it (a program box): as written.
    std::string own = "\\QTO{x}{\\( a:=b \\)}";
    filtercore::KeptDisplaysAsEquations(own, true, false);
    EXPECT_EQ(own, "\\QTO{x}{\\( a:=b \\)}");
    // A reference in a case's words: a formula where formulas link, the
    // cases as written where they cannot.
    const std::string referring = "\\QTO{numcases}{\\begin{numcases}{a} b & case \\ref{k} \\end{numcases}}";
    std::string linked = referring, unlinked = referring;
    filtercore::KeptDisplaysAsEquations(linked);
    filtercore::KeptDisplaysAsEquations(unlinked, false);
    EXPECT_EQ(
        linked,
        "\\QTO{numcases}{\\EQN{6}{1}{}{}{\\RD{\\CELL{a \\left\\{ \\begin{array}{ll}  b  & \\text{ case \\ref{k} } \\end{array} \\right.}}{1}{}{}{}}}");
    EXPECT_EQ(unlinked, referring);
}

}  // namespace
