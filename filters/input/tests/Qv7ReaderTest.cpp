// The QV7 filter library: TeX source that loads qv7totex read paragraph by
// paragraph, its constructs converted to the editor's markup.
#include "InputTestSupport.h"

namespace inputtest {
namespace {

// Feeds short TeX bodies to the QV7 library and compares the editor markup of the resulting
// paragraphs. Tokens puts the \input line that marks such a source in front of the body, so the
// tables show just the part under test. The second test leaves that helper out where it checks
// which files are recognised, and uses it again for a very long line.
class Qv7Filter : public ScratchDir {
protected:
    Library qv7{"qv7import"};
    std::vector<std::string> Tokens(const std::string& body) { return qv7.Tokens(Write("in.tex", "\\input qv7totex\n" + body)); }
};

// Empty lines divide the paragraphs, and a font switch still open at such a line is closed there
// and opened again in the next: "\bf one", empty line, "two" gives two \QTR{bf} groups. \medskip
// ends the paragraph too and drops the rest of its line. \end stops the reading, whatever follows.
TEST_F(Qv7Filter, ParagraphsAndConstructs)
{
    ASSERT_TRUE(qv7.Loaded());
    const std::string h = Header();
    // \over takes what stands before it in its group as the numerator, space included: {a \over b}
    // becomes \frac{a }{b}. The braces of a script stay around the fraction, as in x^{\frac{c
    // }{d}}.
    struct Case {
        const char* name;
        std::string body;
        // A symbol box brings its own dollars in text, loses them inside a formula, and shares one
        // pair with a symbol box touching it. In the unbalanced case the stray closing braces
        // vanish, and the groups still open at the end of the file are left open in the token.
        std::vector<std::string> tokens;
    } cases[] = {
        {"after the input line", "\nHello   world\n", {h + "Hello world"}},
        {"blank line between", "one\n\ntwo\n", {h + "one", h + "two"}},
        {"lines joined", "one\ntwo\n", {h + "one two"}},
        {"only blank lines", "\n\n  \n", {}},
        {"comment between lines", "line one\n% note\nline two\n", {h + "line one \\QCOM{7    }{ note\r\n}line two"}},
        {"comment in an argument", "\\hbox{ab% c\nd}\n", {h + "\\text{abd}"}},
        {"font switch over paragraphs", "\\bf one\n\ntwo\n", {h + "\\QTR{bf}{one }", h + "\\QTR{bf}{two }"}},
        {"script", "$x^{2}$\n", {h + "$x^{2}$"}},
        {"primes", "$x'$ and $x''$\n", {h + "$x^{\\prime}$ and $x^{\\prime\\prime}$"}},
        {"display", "$$a$$\n", {h + "\\EQN{6}{1}{}{0}{\\RD{\\CELL{a}}{1}{}{}{}}"}},
        {"font group", "{\\bf bold} text\n", {h + "\\QTR{bf}{bold} text"}},
        {"fraction", "${a \\over b}$ and x^{c \\over d}\n", {h + "$\\frac{a }{b}$ and x^{\\frac{c }{d}}"}},
        {"command arguments", "$\\frac{a}{b} + \\frac {c} {d}\\,\\mathrm{d}x$\n", {h + "$\\frac{a}{b} + \\frac {c} {d}\\,\\mathrm{d}x$"}},
        {"nested argument groups", "\\textit{a {b} c} d\n", {h + "\\textit{a {b} c} d"}},
        {"script with font", "$x_{\\bf i}$\n", {h + "$x_{\\QTR{bf}{i}}$"}},
        {"centerline", "\\centerline{Title}\n", {h + "\\QTO{centerline}{\\centerline{Title}}"}},
        {"symbol in text", "\\hbox{$\\Sigma $}\n", {h + "$\\Sigma $"}},
        {"symbol in math", "$a\\hbox{$\\Sigma $}$\n", {h + "$a\\Sigma $"}},
        {"symbols share dollars", "\\hbox{$\\alpha $}\\hbox{$\\beta $}\n", {h + "$\\alpha \\beta $"}},
        {"other box", "\\hbox{word}\n", {h + "\\text{word}"}},
        {"vbox", "\\vbox{anything}\n", {h + "QV7Symbol"}},
        {"macro", "\\mB{x} \\note{y}\n", {h + "\\text{$x$} \\footnote{y}"}},
        {"wrapped macro", "\\tcol{z}\n", {h + "\\QTO{tcol}{\\tcol{z}}"}},
        {"double integral", "$\\int\\!\\!\\int f$\n", {h + "$\\iint f$"}},
        {"miss", "\\miss next\n", {h + "\\TeXButton{?}{}next"}},
        {"skip ends the paragraph", "a\\medskip rest\nb\n", {h + "a", h + "b"}},
        {"end of document", "text\n\\vfill\\eject\\end\nmore\n", {h + "text"}},
        {"end alone", "\\vfill\\eject\\end\nmore\n", {}},
        {"unbalanced", "}}$$ {{ \\over\n", {h + "\\EQN{6}{1}{}{0}{\\RD{\\CELL{\\frac{ }{"}},
    };
    // One loaded library reads the rows in turn, so a font or group left over from one file would
    // show up in the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.body), c.tokens);
    }
}

TEST_F(Qv7Filter, RecognisesOnlyItsSource)
{
    // A bare pointer into the library, good for as long as qv7 stays loaded.
    const auto valid = qv7.Get<FFilterFileIsValidProc>(11);
    // The search for the \input line has a limit: after 200 empty lines it is still found, after
    // 201 it is not.
    EXPECT_EQ(valid(Spec(Write("a.tex", std::string(200, '\n') + "\\input qv7totex\n")), 0, nullptr), 1);
    EXPECT_EQ(valid(Spec(Write("b.tex", std::string(201, '\n') + "\\input qv7totex\n")), 0, nullptr), 0);
    EXPECT_EQ(valid(Spec(dir / "missing.tex"), 0, nullptr), 0);
    // Opening makes the same demand: without the \input line it returns 0, and Tokens would give
    // an empty list.
    EXPECT_EQ(qv7.Open(Write("c.tex", "plain text\n")), 0);
    EXPECT_EQ(qv7.Get<FFilterDataProc>(5)(), 0x00640001u);
    // A line longer than the source buffer is read whole, in pieces.
    const std::string line(9000, 'w');
    const std::vector<std::string> tokens = Tokens(line + "\n");
    // Has to hold before the first element is read below.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], Header() + line);
}

}  // namespace
}  // namespace inputtest
