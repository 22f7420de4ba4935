#include "Translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "CommandTable.h"
#include "LineLayout.h"
#include "PortableWriter.h"

namespace {

using ltxport::ExportState;

// The shipped command table, read once.
const writerframe::CommandMap& Table()
{
    static writerframe::CommandMap map = [] {
        writerframe::CommandMap m;
        writerframe::ReadCommandTableFile(LTXPORT_TABLE, m);
        return m;
    }();
    return map;
}

std::string Token(const std::string& tag, const std::string& body, const std::string& et = "")
{
    std::string header = "<p type=\"texpara\" tag=\"" + tag + "\"" + et + ">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    return digits + header + body;
}

// Translates paragraphs one after another as one export does.
struct Export {
    ExportState state;
    const writerframe::CommandMap* table = &Table();
    int count = 0;
    std::string preamble;
    std::string Paragraph(const std::string& token, bool* parsed = nullptr)
    {
        state.commands = table;
        state.preamble = preamble;
        state.paragraphCount = count++;
        std::string expanded = token;
        writerframe::PrepareParagraph(expanded);
        ltxport::grammar::ParseState parse(expanded, table, nullptr);
        ltxport::Translator t(state, parse);
        parse.SetSink(&t);
        const bool ok = parse.Parse();
        if (parsed) *parsed = ok;
        std::string out = ok ? t.Output().text : std::string("<unparsed>");
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        return out;
    }
    std::string Body(const std::string& body) { return Paragraph(Token("Body Text", body)); }
};

std::string Trimmed(std::string t)
{
    while (!t.empty() && t.front() == '\n') t.erase(0, 1);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

struct Case {
    std::string body;
    std::string expected;
};

// Each body as the second paragraph of an export (after a plain one), its
// output compared whole, leading and trailing line ends aside.
void ExpectBodies(const std::vector<Case>& cases, const writerframe::CommandMap* table = nullptr)
{
    for (const Case& c : cases) {
        Export e;
        if (table) e.table = table;
        e.Body("x");
        EXPECT_EQ(Trimmed(e.Body(c.body)), c.expected) << c.body;
    }
}

}  // namespace


TEST(PortableTranslation, TextCommentsAndCommands)
{
    ExpectBodies({
        {"two words", "two words"},
        {"a %note\r\nb", "a\n%note\nb"},
        {"a\\QTagDef{note}[2]{104}{O}b", "ab"},
        {"a \\QCOM{6}{\\foo x}b", "a\n%\\foo x\nb"},
        {"{a}\\QCOM{3}{%\r\n}b", "{a}%\nb"},
        // A comment right after a word glues it to the next line's.
        {"then\\QCOM{12}{% a remark\r\n}the", "then% a remark\nthe"},
        {"\\alpha x", "\\alpha x"},
        {"\\cite{k} \\cite[p.~3]{k}", "\\cite{k} \\cite[p.~3]{k}"},
        {"\\QTR{Emphasis}{hot} \\QTR{NoSuchTag}{cold}", "\\emph{hot} {cold}"},
        // A size stays a size (around a display, too); mathematics takes none.
        {"\\QTR{small}{a} \\QTR{Large}{ \\EQN{6}{1}{}{0}{\\RD{\\CELL{b}}{1}{}{}{}}} $\\QTR{huge}{c}$",
         "{\\small a} {\\Large\n\\[\nb\n\\]\n} ${c}$"},
        {"\\QTSN{ref}{s1} \\QCITE{cite}{}{k1}", "\\ref{s1} \\cite{k1}"},
        {"%LITERAL\r\n\\raw{x}\r\nENDLITERAL\r\n", "\\raw{x}"},
        {"$\\left( z \\right) $", "$\\left(  z \\right)  $"},
        {"\\QTv{5}{a|b c}", "\\verb+a|b c+"},
        {"\\QTvs{3}{x y}", "\\verb*|x y|"},
        // The count is of bytes: a character of two counts two.
        {"\\QTv{4}{ß}b} c", "\\verb|ß}b| c"},
        // In an index entry the delimiter is none of makeindex's own.
        {"\\index{a@\\QTv{1}{+}} \\QTv{1}{x}", "\\index{a@\\verb/+/} \\verb|x|"},
        // In another command's argument TeX reads no verbatim text: it is
        // typewriter text there, its own characters asked by their codes.
        {"\\QTR{tt}{\\QTv{6}{\\a_b c}} \\QTR{Bold}{\\QTvs{4}{!` ~}}",
         "\\texttt{\\texttt{\\char92{}a\\char95{}b\\ c}} \\textbf{\\texttt{!{}`\\char32{}\\char126{}}}"},
        // Braces in a comment of a kept command's text are not counted.
        {"a\\QTO{gl}{\\gl{b %}\r\nc\\%}} d", "a\\gl{b %}\nc\\%} d"},
        // A kept environment's brace without its pair comes marked; it is
        // written as the brace (a line break before the marks stays one).
        {"\\QTO{code}{\\begin{code}\r\n\\a\\QOB{}%\r\n\\\\\\QCB{}\r\n\\end{code}} b", "\\begin{code}\n\\a{%\n\\\\}\n\\end{code} b"},
        {"$\\root{3} \\of{y}$", "$\\sqrt[3]{y}$"},
        {"\\U{00e9}t \\U{2200} \\U{20ac} 5", "\\'et \\ensuremath{\\forall} \\texteuro\\ 5"},
        // Characters the reader makes of text commands get those commands
        // back (they were black boxes).
        {"\\U{a4} \\U{20a4} $\\U{a2}\\U{2112}$", "\\textcurrency\\ \\textlira\\ $\\text{\\textcent}\\mathcal{L}$"},
        // Letters beyond Latin-1 through the reader's character forms.
        {"\\U{17d}arko \\U{111} $\\U{10d}$", "\\v{Z}arko \\dj\\ $\\check{c}$"},
        {"\\U{2603}", "%WYRMACRO{\\U{2603}}%\n%BeginExpansion\n\\protect\\rule{.1in}{.1in}\n%EndExpansion"},
        {"a\\FOOTNOTE[2]{b}{note}", "a\\footnote[2]{note}"},
        // A tabular sets no note text: marks in the cells, the texts after it.
        {"\\TABLE{3,1}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ ,}\\CELL{a\\FOOTNOTE{b}{n1}}"
         "\\CELL{b\\FOOTNOTE[7]{b}{n2}}\\CELL{c\\FOOTNOTE{b}{n3}}",
         "\\begin{tabular}\n[c]{ccc}%\na\\footnotemark & b\\footnotemark[7] & c\\footnotemark\n\\end{tabular}%\n"
         "\\addtocounter{footnote}{-1}\\footnotetext{n1}\\footnotetext[7]{n2}\\stepcounter{footnote}\\footnotetext{n3}"},
        // Scripts outside mathematics (in a definition's text) keep the
        // braces of an argument longer than one character.
        {"\\def\\m{10^{-31}x_{ab}y^2z^{N}}", "\\def\\m{10^{-31}x_{ab}y^2z^{N}}"},
        // In mathematics a script keeps the form the document gave it (a
        // package reading "A_C" as a name tells it from "A_{C}").
        {"$hA_C+x_{C}+y^\\alpha+z^{\\alpha}$", "$hA_C+x_{C}+y^\\alpha+z^{\\alpha}$"},
    });
}

// A character the head made active (a short verb, or by \catcode) runs
// its own code where it stands: a \verb is never delimited by it.
TEST(PortableTranslation, VerbatimDelimiterIsNoActiveCharacter)
{
    struct HeadCase {
        std::string head;
        std::string body;
        std::string expected;
    };
    const std::vector<HeadCase> cases = {
        {"", "\\QTv{1}{x}", "\\verb|x|"},
        {"\\MakeShortVerb\\|\r\n", "\\QTv{1}{x}", "\\verb+x+"},
        {"\\MakeShortVerb{\\|}\\MakeShortVerb*{\\+}\r\n", "\\QTv{1}{x}", "\\verb!x!"},
        {"\\DefineShortVerb[fontshape=it]{\\|}\r\n", "\\QTv{5}{a+b!c}", "\\verb/a+b!c/"},
        {"\\catcode`\\|=\\active \\def|{\\vert}\r\n\\catcode`\\+=13\r\n", "\\QTv{1}{x}", "\\verb!x!"},
        // A commented-out declaration and another category make nothing active.
        {"% \\MakeShortVerb\\|\r\n\\catcode`\\|=12\r\n", "\\QTv{1}{x}", "\\verb|x|"},
    };
    for (const HeadCase& c : cases) {
        Export e;
        e.state.preambleData = c.head;
        e.Body("x");
        EXPECT_EQ(Trimmed(e.Body(c.body)), c.expected) << c.head;
    }
}

TEST(PortableTranslation, TemplatesExpandArguments)
{
    writerframe::CommandMap map;
    ASSERT_TRUE(writerframe::ReadCommandTable("\\QTR{UNKNOWN} #1 textmode \"{#1}\"\n"
                                              "\\bold #1 modeless \"\\mathbf{#1}\"\n"
                                              "\\odd #1 modeless \"#0-#a-#\"\n"
                                              "\\opt $1 #2 modeless \"\\x$1{#2}\"\n"
                                              "\\mac #1 modeless wyrmacro \"\\textbf{#1}\"\n",
                                              map));
    ExpectBodies(
        {
            {"\\bold{x}", "\\mathbf{x}"},
            {"\\odd{x}", "#0-#a-#"},
            {"\\opt[]{y}z", "\\x{y}z"},
            {"\\opt[o]{y}", "\\x[o]{y}"},
            {"\\mac{x} y", "%WYRMACRO{\\mac{x} }%\n%BeginExpansion\n\\textbf{x}\n%EndExpansion\ny"},
        },
        &map);
}

TEST(PortableTranslation, ParagraphStructure)
{
    Export e;
    // The document's own lists: an environment that opens a list, and
    // enumitem's; "theorem" is not one of them.
    e.state.preambleData = "\\newenvironment{glossy}[1][x]{\\par{\\bf\\begin{description}}}{\\end{description}}\r\n"
                           "\\newlist{steps}{enumerate}{2}\r\n\\newenvironment{theorem}{\\par}{}";
    struct Step {
        std::string token;
        std::string expected;
    };
    const std::vector<Step> steps = {
        {Token("section", "Intro"), "\\section{Intro}"},
        {Token("section", "Next"), "\\section{Next}"},
        {Token("Body Text", "\\renewcommand{\\x}{y}", " et=\"itemize\""), "\\begin{itemize}\n\\renewcommand{\\x}{y}"},
        // The first item after leading material does not restart the list.
        {Token("Body Text", "\\QIT{\\QLS{}}one", " et=\"itemize\""), "\\item one"},
        {Token("Body Text", "\\QIT{\\QLI{}}[two]", " et=\"itemize\""), "\\item {}[two]"},
        {Token("Body Text", "\\QIT{\\QLS{}}three", " et=\"itemize\""), "\\end{itemize}\n\n\\begin{itemize}\n\\item three"},
        {Token("Body Text", "\\QIT{\\QES{lab}}four", " et=\"itemize\""), "\\end{itemize}\n\n\\begin{itemize}\n[lab]four"},
        {Token("Body Text", "\\QIT{\\QLI{Name}}A theorem.", " et=\"theorem\""), "\\end{itemize}\n\n\\begin{theorem}\n[Name]A theorem."},
        {Token("Body Text", "\\QIT{\\QLI{}}Another theorem.", " et=\"theorem\""), "\\end{theorem}\n\n\\begin{theorem}\nAnother theorem."},
        {Token("Body Text", "\\QIT{\\QLI{Apple}}Red.", " et=\"glossy\""), "\\end{theorem}\n\n\\begin{glossy}\n\\item[Apple] Red."},
        {Token("Body Text", "\\QIT{\\QLI{Pear}}Green.", " et=\"glossy\""), "\\item[Pear] Green."},
        {Token("Body Text", "\\QIT{\\QLS{}}Mix.", " et=\"steps\""), "\\end{glossy}\n\n\\begin{steps}\n\\item Mix."},
        {Token("quote", "Quoted."), "\\end{steps}\n\n\\begin{quote}\nQuoted."},
        {Token("Body Text", "Plain."), "\\end{quote}\n\nPlain."},
        {Token("verbatim", "\\TEXTsymbol{\\backslash}a  {b}\\TEXTsymbol{<}\\TEXTsymbol{\\vert}\r\nc\\$"),
         "\\begin{verbatim}\n\\a  {b}<|\nc$"},
        // Blocks the reader marks as begun again stay apart.
        {Token("verbatim", "\\QTO{verbatim}{}d\\textquotedblright\\ \\textquotedblleft\r\n"), "\\end{verbatim}\n\\begin{verbatim}\nd'' ``"},
        {Token("verbatim", "\\QTO{par}{}e\r\n"), "\\end{verbatim}\n\n\\begin{verbatim}\ne"},
        {Token("Body Text", "Done."), "\\end{verbatim}\n\nDone."},
        // A verbatim block inside an environment of the document's own.
        {Token("verbatim", "v", " et=\"code\""), "\\begin{code}\\begin{verbatim}\nv"},
        {Token("Body Text", "After."), "\\end{verbatim}\n\\end{code}\n\nAfter."},
        // The reader marks where each environment of a run of one name
        // begins: with its kept arguments, or an empty group.
        {Token("Body Text", "\\QTO{code}{}First.", " et=\"code\""), "\\begin{code}\nFirst."},
        {Token("Body Text", "More.", " et=\"code\""), "More."},
        {Token("Body Text", "\\QTO{code}{}Second.", " et=\"code\""), "\\end{code}\n\n\\begin{code}\nSecond."},
        {Token("Body Text", "\\QTO{boxed}{{A} }Third.", " et=\"code\" et=\"boxed\""), "\\begin{boxed}\n{A} Third."},
        {Token("Body Text", "\\QTO{boxed}{{B} }Fourth.", " et=\"code\" et=\"boxed\""), "\\end{boxed}\n\n\\begin{boxed}\n{B} Fourth."},
        {Token("Body Text", "\\QTO{then}{\\then}Fifth.", " et=\"code\" et=\"boxed\""), "\\then Fifth."},
        // A quote in a list item is an environment inside the item.
        {Token("Body Text", "\\QIT{\\QLS{}}One:", " et=\"itemize\""), "\\end{boxed}\n\\end{code}\n\n\\begin{itemize}\n\\item One:"},
        {Token("quote", "Q.", " et=\"itemize\""), "\\begin{quote}\nQ."},
        {Token("quote", "R.", " et=\"itemize\""), "R."},
        {Token("Body Text", "\\QIT{\\QLI{}}Two.", " et=\"itemize\""), "\\end{quote}\n\n\\item Two."},
    };
    for (const Step& s : steps) EXPECT_EQ(Trimmed(e.Paragraph(s.token)), s.expected) << s.token;
}

// Paragraphs written one after another as the export file holds them:
// where the original had no empty line, the reader's marks say so, and an
// empty line there would add the space of a display that begins a
// paragraph (and move the page breaks).
TEST(PortableTranslation, ParagraphsJoinedWhereTheReaderMarksIt)
{
    const std::string runOn = "\\QCOM{00003}{%\r\n}";
    struct Run {
        std::vector<std::string> tokens;
        std::string expected;
    };
    const std::vector<Run> runs = {
        // Text running into an environment and going on after it.
        {{Token("Body Text", "Runs into" + runOn), Token("quote", "Q."), Token("Body Text", runOn + "\\noindent goes on.")},
         "Runs into%\n\\begin{quote}\nQ.\n\n\\end{quote}\ngoes on.\n"},
        // The same into a list: the item is no new paragraph either.
        {{Token("Body Text", "List:" + runOn), Token("Body Text", "\\QIT{\\QLS{}}one", " et=\"itemize\""),
          Token("Body Text", runOn + "\\noindent after.")},
         "List:%\n\\begin{itemize}\n\\item one\n\n\\end{itemize}\nafter.\n"},
        // Without the marks the empty lines stay.
        {{Token("Body Text", "Apart."), Token("quote", "Q."), Token("Body Text", "Next.")},
         "Apart.\n\n\n\\begin{quote}\nQ.\n\n\\end{quote}\n\nNext.\n"},
        // A display after an environment's end follows it on the next line.
        {{Token("verbatim", "v\r\n"), Token("Body Text", "\\EQN{6}{1}{}{0}{\\RD{\\CELL{c}}{1}{}{}{}}")},
         "\\begin{verbatim}\nv\n\\end{verbatim}\n\\[\nc\n\\]\n"},
        // A verbatim block follows text on the next line unless the reader
        // marks an empty line before it; its end follows its last line (an
        // empty last line stays one).
        {{Token("Body Text", "Code:"), Token("verbatim", "x\r\n"), Token("Body Text", "Text."), Token("verbatim", "\\QTO{par}{}y\r\n\r\n")},
         "Code:\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nText.\n\n\\begin{verbatim}\ny\n\n\\end{verbatim}"},
    };
    for (const Run& run : runs) {
        Export e;
        std::string out;
        for (const std::string& token : run.tokens) {
            std::string paragraph = e.Paragraph(token);
            if (paragraph.empty() || paragraph.back() != '\n') paragraph += '\n';
            out += paragraph;
        }
        out += e.Paragraph(Token("Body Text", ""));
        EXPECT_EQ(out.substr(out.find_first_not_of('\n')), run.expected) << run.tokens.front();
    }
}

TEST(PortableTranslation, BibliographyWidth)
{
    struct W {
        int items;
        std::string label;
        std::string preamble;
        std::string width;
        std::string begin;
    };
    for (const W& w :
         {W{120, "abcde", "", "{99999}", "\\begin{thebibliography}{9} "}, W{10, "a", "", "{99}", "\\begin{thebibliography}{9} "},
          W{3, "", "\\portkluwer", "{9}", "\\begin{thebibliography}{}\n"}}) {
        Export e;
        e.preamble = w.preamble;
        std::string first;
        for (int i = 0; i < w.items; ++i) {
            const std::string out = e.Paragraph(Token(
                "Body Text", "\\QIT{\\QBI{" + (i == 0 ? w.label : "") + "}{k" + std::to_string(i) + "}}Ref", " et=\"thebibliography\""));
            if (i == 0) first = out;
        }
        EXPECT_EQ(ltxport::BibliographyWidthText(e.state), w.width);
        EXPECT_NE(first.find(w.begin), std::string::npos) << first;
        EXPECT_NE(first.find(w.label.empty() ? "\\bibitem {k0}" : "\\bibitem[" + w.label + "]{k0}"), std::string::npos) << first;
    }
    // The label goes to the auxiliary file: a command in it (a citation
    // package's, whose robustness is unknown) is protected, once.
    {
        Export p;
        const std::string out = p.Paragraph(
            Token("Body Text", "\\QIT{\\QBI{\\QTO{citeauthoryear}{\\citeauthoryear{A}{B}{2013}}}{k}}Ref", " et=\"thebibliography\""));
        EXPECT_NE(out.find("\\bibitem[\\protect\\citeauthoryear{A}{B}{2013}]{k}"), std::string::npos) << out;
        const std::string again = p.Paragraph(
            Token("Body Text", "\\QIT{\\QBI{\\protect \\QTR{it}{x}\\\\y}{k2}}Ref", " et=\"thebibliography\""));
        EXPECT_EQ(again.find("\\protect\\protect"), std::string::npos) << again;
        EXPECT_NE(again.find("\\\\y"), std::string::npos) << again;
    }
    // The document's own widest label takes the field; the rest of its
    // environment text stays before the first item.
    Export e;
    const std::string head = e.Paragraph(Token("Body Text", "\\QTO{thebibliography}{{Mm} }\\small", " et=\"thebibliography\""));
    e.Paragraph(Token("Body Text", "\\QIT{\\QBI{}{k}}Ref", " et=\"thebibliography\""));
    EXPECT_EQ(ltxport::BibliographyWidthText(e.state), "{Mm}");
    EXPECT_EQ(head.find("Mm"), std::string::npos) << head;
    EXPECT_NE(head.find("%\n\\small"), std::string::npos) << head;
}

TEST(PortableTranslation, Equations)
{
    ExpectBodies({
        {"\\EQN{7}{}{}{}{\\RD{\\CELL{a&=b&c}}{1}{}{}{}}", "\\begin{align*}\na & =bc\n\\end{align*}"},
        // A relation ending the first column keeps its space after it.
        {"\\EQN{7}{}{}{}{\\RD{\\CELL{M=&&x}}{1}{}{}{}\\RD{\\CELL{&&y}}{1}{}{}{}\\RD{\\CELL{a+&&b}}{1}{}{}{}}",
         "\\begin{align*}\nM={} & x\\\\\n& y\\\\\na+ & b\n\\end{align*}"},
        {"\\EQN{8}{}{}{}{\\RD{\\CELL{x}\\CELL{y}\\CELL{z}}{1}{}{}{}}", "\\begin{align*}\nx & y & z\n\\end{align*}"},
        {"\\EQN{6}{}{}{}{\\RD{\\CELL{a}}{0}{}{}{}}", "\\[\na\n\\]"},
        {"\\EQN{0}{}{eq1}{}{\\RD{\\CELL{a}}{1}{}{}{}}", "\\begin{equation}\n\\label{eq1}a\n\\end{equation}"},
        // The short form of an equation environment.
        {"\\EQN{ x + y }{e1}", "\\begin{equation}\n\\label{e1} x + y\n\\end{equation}"},
        {"\\EQN{ \\EQN{14}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}} }{}",
         "\\begin{equation}\n\\begin{split}\na & =b\n\\end{split}\n\\end{equation}"},
        {"\\EQN{3}{2}{}{}{\\RD{\\CELL{a&b}}{2}{A}{l1}{}\\RD{\\CELL{c&d}}{3}{B}{}{}}",
         "\\begin{alignat}{2}\na & b\\tag{A}\\label{l1}\\\\\nc & d\\tag*{B}%\n\\end{alignat}"},
        // A row's spacing stays its own when a display in the row has rows.
        {"\\EQN{10}{1}{}{}{\\RD{\\CELL{\\EQN{14}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{b}}{1}{}{}{[1pt]}}}}{1}{}{}{[6pt]}"
         "\\RD{\\CELL{c}}{1}{}{}{}}",
         "\\begin{gather*}\n\\begin{split}\na\\\\\nb\n\\end{split}\n\\\\[6pt]\nc\n\\end{gather*}"},
        // A cell per pair of columns, as in align: "&" between them.
        {"\\EQN{9}{2}{}{}{\\RD{\\CELL{a&b}\\CELL{c&d}}{1}{}{}{}}", "\\begin{alignat*}{2}\na & b & c & d\n\\end{alignat*}"},
    });
    // A group of three: settings 1, 2 and 0.
    Export e;
    const std::string first = e.Body("\\EQN{0}{}{}{1,grp}{\\RD{\\CELL{a}}{1}{}{}{}}");
    const std::string second = e.Body("\\EQN{0}{}{}{2}{\\RD{\\CELL{b}}{1}{}{}{}}");
    const std::string third = e.Body("\\EQN{0}{}{}{0}{\\RD{\\CELL{c}}{1}{}{}{}}");
    EXPECT_NE(first.find("\\begin{subequations}\n\\label{grp}"), std::string::npos) << first;
    EXPECT_EQ(second.find("subequations"), std::string::npos) << second;
    EXPECT_NE(third.find("\\end{subequations}"), std::string::npos) << third;
    EXPECT_EQ(third.find("\\end{subequations}"), third.rfind("\\end{subequations}")) << third;
    EXPECT_LT(third.find("\\end{subequations}"), third.find("\\begin{equation}"));
    // The reader's group ends: 4 continues and ends the group (its repeated
    // group label is not written again), 3 is a group of one display, and
    // an end that comes as text closes the open group once.
    Export marked;
    marked.Body("\\EQN{0}{}{}{1,g}{\\RD{\\CELL{a}}{1}{}{}{}}");
    const std::string last = marked.Body("\\EQN{2}{}{}{4,g}{\\RD{\\CELL{b}}{1}{}{lb}{}}");
    EXPECT_EQ(Trimmed(last), "\\begin{align}\nb\\label{lb}%\n\\end{align}\n\\end{subequations}");
    const std::string single = marked.Body("x\\EQN{0}{}{}{3,h}{\\RD{\\CELL{c}}{1}{}{}{}}");
    EXPECT_NE(single.find("\\begin{subequations}\n\\label{h}"), std::string::npos) << single;
    EXPECT_EQ(single.find("\\end{subequations}"), single.rfind("\\end{subequations}")) << single;
    EXPECT_FALSE(marked.state.subequationsOpen);
    marked.Body("\\EQN{0}{}{}{1,k}{\\RD{\\CELL{d}}{1}{}{}{}}");
    const std::string ended = marked.Body("y \\QTO{end}{\\end{subequations}} z \\QTO{end}{\\end{subequations}}");
    EXPECT_EQ(Trimmed(ended), "y \\end{subequations} z ");
    EXPECT_FALSE(marked.state.subequationsOpen);
    // Inside a note no group opens.
    Export note;
    const std::string inNote = note.Body("a\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >"
                                         "\\EQN{0}{}{}{1,g}{\\RD{\\CELL{x}}{1}{}{}{}}}}");
    EXPECT_EQ(inNote.find("subequations"), std::string::npos) << inNote;
    EXPECT_FALSE(note.state.subequationsOpen);
}

TEST(PortableTranslation, TablesAndMatrices)
{
    ExpectBodies({
        {"$\\MATRIX[p]{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}$",
         "$%\n\\begin{pmatrix}\na & b\\\\\nc & d\n\\end{pmatrix}\n$"},
        {"$\\MATRIX{2,1}{t}\\VR{,,l,,,}{,,r,,,}\\HR{\\hline ,}\\CELL{a}\\CELL{b}$",
         "$%\n\\begin{array}\n[t]{lr}\\hline\na & b\n\\end{array}\n$"},
        {"\\TABLE{2,1}{c}[3in]\\VR{1,,l,,,}{1,,c,,,}\\HR{ ,\\hline }\\CELL{a}\\CELL{b}",
         "\\begin{tabular*}\n{3in}[c]{|l|c}%\na & b\\\\\\hline\n\\end{tabular*}"},
        {"\\TABLE{3,1}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ ,}\\CELL[3,1,1,1,,,c,,]{all}",
         "\\begin{tabular}\n[c]{ccc}%\n\\multicolumn{3}{|c|}{all}%\n\\end{tabular}"},
        {"\\TABLE{1,2}{c}\\VR{,,c,,,}\\HR{ , [5pt] \\hline , \\hline }\\CELL{a}\\CELL{b}",
         "\\begin{tabular}\n[c]{c}%\na\\\\[5pt]\\hline\nb\\\\\\hline\n\\end{tabular}"},
        // The reader writes the spacing after the rules.
        {"\\TABLE{1,2}{c}\\VR{,,c,,,}\\HR{ ,\\hline [5pt], \\cline{1-1}}\\CELL{a}\\CELL{b}",
         "\\begin{tabular}\n[c]{c}%\na\\\\[5pt]\\hline\nb\\\\\\cline{1-1}%\n\\end{tabular}"},
        {"\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}\\HR{ ,}\\CELL[2,1,,,,,c,@{--},]{all}",
         "\\begin{tabular}\n[c]{cc}%\n\\multicolumn{2}{@{--}c}{all}%\n\\end{tabular}"},
        // The reader's whole column formats of a spanning cell.
        {"\\TABLE{3,1}{c}\\VR{,@{},l,,,}{,,l,,,}{,,l,,,}{,@{},,,,}\\HR{ ,}\\CELL[3,1,,,,,@{}c,@{},]{H}",
         "\\begin{tabular}\n[c]{@{}lll@{}}%\n\\multicolumn{3}{@{}c@{}}{H}%\n\\end{tabular}"},
        {"\\TABLE{1,1}{c}\\VR{,,l,,,}\\HR{ ,}\\CELL[1,1,1,,,,>{\\bfseries}c,,]{H}",
         "\\begin{tabular}\n[c]{l}%\n\\multicolumn{1}{|>{\\bfseries}c}{H}%\n\\end{tabular}"},
        {"\\TABLE{1,2}{c}\\VR{,,c,,>{\\raggedright},}\\HR{ , ,}\\CELL{a}\\CELL{b}",
         "\\begin{tabular}\n[c]{>{\\raggedright}c}%\na\\tabularnewline\nb\n\\end{tabular}"},
        // Rules given as the format wrote them, besides bars.
        {"\\TABLE{2,1}{c}\\VR{1[|!{\\qquad}],,l,,,}{1[!{:}],,l,,,}\\HR{ ,}\\CELL{a}\\CELL{b}",
         "\\begin{tabular}\n[c]{|!{\\qquad}l!{:}l}%\na & b\n\\end{tabular}"},
        // Tables side by side in a line of text: no line end (a space)
        // after the first.
        {"\\TABLE{1,1}{t}\\VR{,,l,,,}\\HR{ ,}\\CELL{a}\\qquad \\TABLE{1,1}{t}\\VR{,,l,,,}\\HR{ ,}\\CELL{b}",
         "\\begin{tabular}\n[t]{l}%\na\n\\end{tabular}%\n\\qquad\n\\begin{tabular}\n[t]{l}%\nb\n\\end{tabular}"},
        // A last row of rule commands only is no row: its empty cells get
        // no "&" (TeX would set an empty row); a word in it keeps them.
        {"\\TABLE{3,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}"
         "\\CELL{\\QTO{bottomrule}{\\bottomrule}}\\CELL{}\\CELL{}",
         "\\begin{tabular}\n[c]{lll}%\na & b & c\\\\\n\\bottomrule\n\\end{tabular}"},
        {"\\TABLE{3,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}"
         "\\CELL{\\QTO{midrule}{\\midrule}}\\CELL{}\\CELL{z}",
         "\\begin{tabular}\n[c]{lll}%\na & b & c\\\\\n\\midrule &  & z\n\\end{tabular}"},
    });
}

TEST(PortableTranslation, LinksAndRecords)
{
    ExpectBodies({
        {"\\ZKSHYPERREF{x}{see }{ here}{}{eq1}", "%WYRMACRO{\\hyperref{x}{see }{ here}{eq1}}%\n%BeginExpansion\nsee \\ref{eq1} here\n"
                                                 "%EndExpansion"},
        {"\\ZKSHYPERREF{x}{}{}{chap2.tex}{x}", "%WYRMACRO{\\hyperref{x}{}{}{chap2.tex#x}}%\n%BeginExpansion\n\\ref{chap2.tex#x}\n"
                                               "%EndExpansion"},
        {"\\HREF{notes.tex}{sec}{see notes}", "\\href{notes.tex\\#sec}{see notes}"},
        {"\\HREF{http://h/p#q}{}{x}", "\\href{http://h/p\\#q}{x}"},
        {"\\HYPERTARGET{top}{here}", "\\hypertarget{top}{here}"},
        {"\\HYPERLINK{lab}{there}", "\\hyperlink{lab}{there}"},
    });
    // With links to ".pdf" files the native form is kept in a record.
    Export e;
    e.state.options.pdfLinks = true;
    EXPECT_EQ(Trimmed(e.Body("\\HREF{notes.tex}{sec}{see notes}")), "%WYRMACRO{\\href{notes.tex\\#sec}{see notes}}%\n%BeginExpansion\n"
                                                                    "\\href{notes.pdf\\#sec}{see notes}%\n%EndExpansion");
    // A LaTeX label is reached with \hyperref.
    e.state.options.labelFlags = [](std::string_view) { return 0x04; };
    EXPECT_EQ(Trimmed(e.Body("\\HREFTOLABEL{lab}{there}")), "\\hyperref[lab]{there}");
}

TEST(PortableTranslation, FrontMatterBlock)
{
    Export e;
    const std::string f = " et=\"f_";
    for (const auto& [code, text] : std::vector<std::pair<std::string, std::string>>{{"0", "On Graphs"},
                                                                                     {"0", "Part I"},
                                                                                     {"1", "A"},
                                                                                     {"2", "X"},
                                                                                     {"1", "B"},
                                                                                     {"8", "T"},
                                                                                     {"5", "[2010]P"},
                                                                                     {"4", "a@b"},
                                                                                     {"7", "  "},
                                                                                     {"11", ""}})
        EXPECT_EQ(e.Paragraph(Token("Body Text", text, f + code + "\"")), "") << code;
    const std::string body = e.Body("Body.");
    // A class with an \address of its own (and an \email, a \subjclass)
    // gets the items apart; any other the joined author line.
    EXPECT_EQ(Trimmed(body), "\\title{On Graphs\\\\Part I}\n\\ifx\\address\\undefined\n\\author{A\\\\X\n\\and B}\\thanks{T}\n"
                             "\\else\n\\author{A}\\address{X}\n\\author{B}\\thanks{T}\n\\fi\n"
                             "\\ifx\\subjclass\\undefined\\else\\subjclass[2010]{P}\\fi\n\\ifx\\email\\undefined\\else\\email{a@b}\\fi\n"
                             "\\date{}\n\\maketitle\n\nBody.");
    // The abstract goes to the block, never where it stood.
    Export a;
    EXPECT_EQ(a.Paragraph(Token("Body Text", "Short.", " et=\"abstract\"")), "");
    const std::string after = a.Body("Next.");
    EXPECT_NE(after.find("\\begin{abstract}\nShort."), std::string::npos) << after;
    EXPECT_LT(after.find("\\end{abstract}"), after.find("Next."));
    // The reader's default style gives way to a class's own.
    EXPECT_EQ(Trimmed(a.Body("\\QBIBTEX{x}{plain,refs}")),
              "\\expandafter\\ifx\\csname @bibstyle\\endcsname\\relax\\bibliographystyle{plain}\\fi\n\\bibliography{refs}");
    EXPECT_EQ(Trimmed(a.Body("\\QBIBTEX{x}{alpha,refs}")), "\\bibliographystyle{alpha}\n\\bibliography{refs}");
    // Front matter met later makes a block of its own; the first one is
    // not repeated.
    EXPECT_EQ(e.Paragraph(Token("Body Text", "Again", f + "0\"")), "");
    EXPECT_EQ(Trimmed(e.Body("More.")), "\\title{Again}\n\nMore.");
    // Empty addresses and authors (a template's) add no line end.
    Export blank;
    for (const auto& [code, text] :
         std::vector<std::pair<std::string, std::string>>{{"1", "A"}, {"2", " "}, {"1", ""}, {"2", ""}, {"2", "B%\r\n%%"}})
        EXPECT_EQ(blank.Paragraph(Token("Body Text", text, f + code + "\"")), "") << code;
    // A text ending in a comment line keeps its closing brace out of it.
    EXPECT_EQ(Trimmed(blank.Body("Text.")),
              "\\ifx\\address\\undefined\n\\author{A\\\\B\n%%\n}\n\\else\n\\author{A}\\address{B\n%%\n}\n\\fi\n\nText.");
    // \maketitle alone gets an empty title, unless the preamble gives one.
    for (const auto& [preamble, expected] :
         std::vector<std::pair<std::string, std::string>>{{"", "\\title{}\n\\maketitle\n\nText."},
                                                          {"\\title[Short]{Long}\n", "\\maketitle\n\nText."},
                                                          {"\\titlepage\n", "\\title{}\n\\maketitle\n\nText."}}) {
        Export t;
        t.state.preambleData = preamble;
        EXPECT_EQ(t.Paragraph(Token("Body Text", "", f + "11\"")), "");
        EXPECT_EQ(Trimmed(t.Body("Text.")), expected) << preamble;
    }
}

TEST(PortableTranslation, UserFrontMatterTagsWriteTheirOwnLines)
{
    // Code 100 + n for the tag numbered n; "[0]" takes no argument; a code
    // no definition gives is dropped.
    Export e;
    e.preamble = "\\newtheorem{thm}{Theorem}\r\n\\QTagDef{urladdr}{120}{}\r\n\\QTagDef{qedhere}[0]{121}{}\r\n";
    const std::string f = " et=\"f_";
    for (const auto& [code, text] : std::vector<std::pair<std::string, std::string>>{
             {"0", "T"}, {"120", "https://a.example"}, {"121", "gone"}, {"130", "none"}, {"120", "\r\nsecond"}})
        EXPECT_EQ(e.Paragraph(Token("Body Text", text, f + code + "\"")), "") << code;
    EXPECT_EQ(Trimmed(e.Body("Body.")), "\\title{T}\n\\urladdr{https://a.example}\n\\qedhere\n\\urladdr{second}\n\nBody.");
    // Written once: a later block holds only what came after.
    EXPECT_EQ(e.Paragraph(Token("Body Text", "late", f + "120\"")), "");
    EXPECT_EQ(Trimmed(e.Body("More.")), "\\urladdr{late}\n\nMore.");
}

TEST(PortableTranslation, BraceBeforeThreeColumnArrayBecomesCases)
{
    Export e;
    const std::string out = Trimmed(e.Body("$\\left\\{ \\MATRIX{3,2}{c}\\VR{,,l,,,}{,,c,,,}{,,l,,,}{,,,,,}\\HR{ , ,}"
                                           "\\CELL{a}\\CELL{\\{b}\\CELL{x}\\CELL{c}\\CELL{d}\\CELL{y} \\right. $"));
    // The native form in the record, the cases environment as expansion.
    EXPECT_NE(out.find("%WYRMACRO{\\left\\{"), std::string::npos) << out;
    EXPECT_NE(out.find("\\begin{cases}"), std::string::npos) << out;
    EXPECT_NE(out.find("\\end{cases}"), std::string::npos) << out;
    EXPECT_EQ(out.find("\\begin{array}", out.find("%BeginExpansion")), std::string::npos) << out;
    // Two columns per row: the second separator is gone, escaped braces
    // do not count.
    EXPECT_NE(out.find("a & \\{b   x"), std::string::npos) << out;
    EXPECT_NE(out.find("c & d   y"), std::string::npos) << out;
}

TEST(PortableTranslation, GraphicsFrames)
{
    auto special = [](const std::string& file) {
        return "{\\special{language \"Lumenwrite\";type \"GRAPHIC\";width 2in;height 1in;depth 0in;"
               "original-width 2in;original-height 1in;cropleft \"0.1\";croptop \"1\";"
               "cropright \"1\";cropbottom \"0\";filename '" +
               file + "';}}";
    };
    Export e;
    const std::string inline_ = e.Body("\\FRAME{itbpF}{2in}{1in}{0.5in}{}{}{p.png}" + special("p.png"));
    // A picture named only by the frame is guarded: the frame's empty box
    // stands in where the file is missing.
    EXPECT_NE(inline_.find("\\raisebox{-0.5in}{\\IfFileExists{p.png}{\\includegraphics[\ntrim=0.200000in 0.000000in "
                           "0.000000in 0.000000in,\nnatheight=1.000000in,\nnatwidth=2.000000in,\n"
                           "height=1in,\nwidth=2in\n]%\n{p.png}\n}{\\phantom{\\rule{2in}{1in}}}}"),
              std::string::npos)
        << inline_;
    EXPECT_NE(inline_.find("%WYRMACRO{\\FRAME{itbpF}"), std::string::npos) << inline_;
    const std::string floating = e.Body("\\FRAME{fhtF}{2in}{1in}{0in}{\\Qcb{Cap}}{\\Qlb{f1}}{p.eps}" + special("p.eps"));
    EXPECT_NE(floating.find("\\begin{figure}[th]"), std::string::npos) << floating;
    EXPECT_EQ(floating.find("natwidth"), std::string::npos) << floating;
    // The float package's placement stays, alone.
    const std::string here = e.Body("\\FRAME{fH   xF}{2in}{1in}{0in}{\\Qcb{Cap}}{}{p.eps}" + special("p.eps"));
    EXPECT_NE(here.find("\\begin{figure}[H]"), std::string::npos) << here;
    // With a PDF variant the choice is made when the document is typeset.
    e.state.options.exportFrame = [](int, bool, const std::string&, ltxport::FrameFiles& files) {
        files.dviFile = "doc__0.EPS";
        files.pdfWanted = true;
        files.pdfFile = "doc__0.pdf";
        return true;
    };
    const std::string both = e.Body("\\FRAME{dtbpF}{2in}{1in}{0in}{}{}{p.png}" + special("p.png"));
    EXPECT_NE(both.find("\\ifcase\\zkspdfoutput\n\\includegraphics"), std::string::npos) << both;
    EXPECT_NE(both.find("{doc__0.eps}\n\\else\n\\includegraphics"), std::string::npos) << both;
    EXPECT_NE(both.find("{doc__0.pdf}\n\\fi"), std::string::npos) << both;
    EXPECT_EQ(both.find("IfFileExists"), std::string::npos) << both;
    EXPECT_EQ(e.state.frameCounter, 1);
}
