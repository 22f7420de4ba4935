/*
 * Feeds paragraph tokens to an EquationNumbering and compares its numbers with those LaTeX would
 * print. Begin takes the class and the preamble, which settle how the counters depend on each
 * other. NumberToken must then see the paragraphs in document order, because each can move
 * counters that later ones use, and it rewrites the token in place. Labels, captions, headings and
 * titles are looked up once the whole document has passed, while theorem and display numbers are
 * read right after their own token. The last test needs none of this state and splits a display
 * into rows.
 */
#include "EquationNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using filtercore::EquationNumbering;

namespace {

// Paragraph tokens as the latex reader makes them: "tag|text", or
// "tag@outer,inner|text" for a paragraph inside environments.
std::string Token(const std::string& line)
{
    // The first bar separates the tag from the text, so each line needs one, and further bars
    // would belong to the text.
    const std::size_t bar = line.find('|');
    std::string tag = line.substr(0, bar), environments;
    if (const std::size_t at = tag.find('@'); at != std::string::npos) {
        // Gives each name after the "@" an et attribute of its own, outermost first, so
        // "@enumerate,enumerate" yields two. When no comma is left, the end of the tag stands in
        // for it, and from then passes tag.size() and ends the loop.
        for (std::size_t from = at + 1; from <= tag.size();) {
            const std::size_t comma = std::min(tag.find(',', from), tag.size());
            environments += " et=\"" + tag.substr(from, comma - from) + "\"";
            from = comma + 1;
        }
        // The names can be cut off only now, since the loop above reads them out of tag.
        tag.erase(at);
    }
    return "038<p type=\"texpara\" tag=\"" + tag + "\"" + environments + " >" + line.substr(bar + 1);
}

// A paragraph inside a float or a note.
std::string Para(const std::string& text) { return "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >" + text + "}"; }

struct Case {
    const char* name;
    // Goes to Begin as it stands. The cases use bare class names and other tests a whole
    // \documentclass line; both forms have to work.
    const char* documentClass;
    const char* preamble;
    // Only the last paragraph is compared as text, so a case that checks how markup is rewritten
    // has to put it there.
    std::vector<std::string> paragraphs;
    // label=number pairs; "label=" for a label no equation number answers.
    std::vector<std::string> labels;
    // The text of the last paragraph once numbered.
    const char* last;
};

// The second argument of \RD says how a row is numbered: 0 not at all, 1 by the counter, 2 with
// the number in the third argument, 3 with a bare tag. Numbering turns 1 into 2 and fills in the
// number. In the first case e1 takes 1 and r1 takes 2, tagged rows use up nothing, the next
// displays take 3, 4 and 5, and ml gets a single 6 for its two rows. The counter is then set to 7,
// so s is 8; adding 2 and stepping once gives the printed 11.
const Case kCases[] = {
    {"article: every numbered row, starred and unnumbered forms, counter commands",
     "article",
     "\\usepackage{amsmath}",
     {"Body Text|\\EQN{ a=b }{e1} "
      "\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b}}{1}{}{r1}{}\\RD{\\CELL{c &= d}}{0}{}{r0}{}\\RD{\\CELL{e &= f}}{2}{T}{rt}{}"
      "\\RD{\\intertext{so}}{1}{}{}{}\\RD{\\CELL{g &= h}}{0}{}{}{}\\RD{\\CELL{i &= j}}{3}{S}{rs}{}\\RD{\\CELL{k}}{2}{\\ref{r1}$'$}{rp}{}\\RD{\\CELL{l}}{2}{$\\dagger$}{rd}{}} "
      "\\EQN{1}{1}{}{}{\\RD{\\CELL{x &=& y}}{1}{}{}{}\\RD{\\CELL{z &=& w}}{0}{}{}{}} "
      "\\EQN{4}{1}{}{}{\\RD{\\CELL{p}}{1}{}{}{}\\RD{\\CELL{q}}{1}{}{gq}{}} "
      "\\EQN{5}{1}{ml}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{b}}{1}{}{}{}} "
      "\\EQN{6}{1}{}{0}{\\RD{\\CELL{ u }}{1}{}{}{}} \\EQN{10}{1}{}{}{\\RD{\\CELL{w}}{1}{}{}{}}",
      "Body Text|\\QTO{setcounter}{\\setcounter{equation}{7}} \\EQN{ s }{s} "
      "\\QTO{addtocounter}{\\addtocounter{equation}{2}}\\stepcounter{equation} now \\QTO{theequation}{\\theequation}, "
      "see \\QTO{eqref}{\\eqref{ e1 }}, $x = \\QTO{eqref}{\\eqref{s}} + \\QTO{eqref}{\\eqref{later}}$."},
     // r0 is on a \nonumber row: LaTeX binds it to the row before.
     {"e1=1", "r1=2", "r0=2", "rt=T", "rs=S", "rp=2'", "rd=", "gq=5", "ml=6", "s=8"},
     "\\QTO{setcounter}{\\setcounter{equation}{7}} "
     "\\EQN{0}{1}{s}{}{\\RD{\\CELL{ s }}{2}{8}{}{}} \\QTO{addtocounter}{\\addtocounter{equation}{2}}"
     "\\stepcounter{equation} now 11, see \\QTSN{eqref}{e1}, $x = \\text{(8)} + \\QTO{eqref}{\\eqref{later}}$."},
    {"numbered within sections: starred headings, subsections and the appendix",
     "article",
     "\\usepackage{amsmath}\n\\numberwithin{equation}{section}\n",
     {"Body Text|\\EQN{ z }{before}", "section|One", "Body Text|\\EQN{ a }{a1} \\EQN{ b }{a2}", "section*|Starred", "subsection|Sub",
      "Body Text|\\EQN{ c }{a3} \\label{sec}", "section|Two", "Body Text|\\EQN{ d }{b1} \\QTO{appendix}{\\appendix }", "section|App",
      "Body Text|\\EQN{ e }{app} \\theequation"},
     {"before=0.1", "a1=1.1", "a2=1.2", "a3=1.3", "b1=2.1", "app=A.1", "sec="},
     "\\EQN{0}{1}{app}{}{\\RD{\\CELL{ e }}{2}{A.1}{}{}} A.1"},
    {"a class with chapters numbers within the chapter once one has begun",
     "book",
     "",
     {"Body Text|\\EQN{ z }{z}", "chapter|One", "section|S", "Body Text|\\EQN{ a }{a}", "chapter|Two",
      "Body Text|\\EQN{ b }{b} \\QTO{theequation}{\\theequation}"},
     {"z=1", "a=1.1", "b=2.1"},
     "\\EQN{0}{1}{b}{}{\\RD{\\CELL{ b }}{2}{2.1}{}{}} 2.1"},
    {"subequations: the group's number and letters, its end kept in a later paragraph",
     "article",
     "",
     {"Body Text|\\EQN{0}{1}{}{1,eq:rates}{\\RD{\\CELL{x}}{1}{}{eq:in}{}} "
      "\\EQN{0}{1}{}{2,eq:rates}{\\RD{\\CELL{z}}{1}{}{eq:out}{}}",
      "Body Text|Inside: \\QTO{theequation}{\\theequation}.",
      "Body Text|\\QTO{end}{\\end{subequations}} After: \\QTO{theequation}{\\theequation} \\EQN{ w }{eq:after}",
      "Body Text|\\EQN{2}{1}{}{1,}{\\RD{\\CELL{p &= q}}{1}{}{}{}\\RD{\\CELL{r &= s}}{1}{}{eq:r}{}}",
      "Body Text|\\QTO{end}{\\end{subequations}} \\EQN{2}{1}{}{3,eq:g}{\\RD{\\CELL{t}}{1}{}{}{}} "
      "last \\QTO{theequation}{\\theequation}"},
     {"eq:rates=1", "eq:in=1a", "eq:out=1b", "eq:after=2", "eq:r=3b", "eq:g=4"},
     "\\QTO{end}{\\end{subequations}} \\EQN{2}{1}{}{3,eq:g}{\\RD{\\CELL{t}}{2}{4a}{}{}} last 4"},
    {"labels of headings, notes, theorems, floats and enumerate items; each environment a group",
     "article",
     "\\newtheorem{theorem}{Theorem}[section]\n\\newtheorem{lemma}[theorem]{Lemma}\n"
     "\\newtheorem{remark}{Remark}\n\\newtheorem*{note}{Note}\n\\setcounter{section}{2}\n",
     {"section|Three",
      "Body Text|\\QTSN{label}{s3}A\\FOOTNOTE{b}{" + Para("n\\QTSN{label}{fn1}") + "} b\\QTSN{label}{back} \\FOOTNOTE[7]{b}{" +
          Para("\\QTSN{label}{fn7}") + "}\\FOOTNOTE{m}{}{}\\FOOTNOTE{t}{" + Para("\\QTSN{label}{fnt}") + "}",
      "Body Text@theorem|\\QIT{\\QLI{}}\\QTSN{label}{t1} \\EQN{ x }{e1} \\QTSN{label}{t1b}",
      "Body Text@lemma|\\QIT{\\QLI{Name}}\\QTSN{label}{l1}",
      "Body Text@remark|\\QIT{\\QLI{}}\\QTSN{label}{r1}",
      "Body Text@note|\\QIT{\\QLI{}}\\QTSN{label}{u1}",
      "Body Text|\\FRAME{ftbp xF }{}{}{}{\\Qcb{C}}{\\Qlb{f1}}{}{" + Para("\\QTSN{label}{f1in}") +
          "} \\FRAME{ftbp xF }{}{}{}{}{\\Qlb{f0}}{}{} \\FRAME{h xT }{}{}{}{\\Qct{T}}{}{}{" + Para("y\\QTSN{label}{t1in}") +
          "}\\QTSN{label}{out}",
      "Body Text@enumerate|\\QIT{\\QLS{}}a\\QTSN{label}{i1}",
      "Body Text@enumerate|\\QIT{\\QLI{}}b",
      "Body Text@enumerate,enumerate|\\QIT{\\QLN\\QLS{}}c",
      "Body Text@enumerate,enumerate|\\QIT{\\QLI{}}d\\QTSN{label}{i2b}",
      "Body Text@enumerate,enumerate,enumerate|\\QIT{\\QLN\\QLN\\QLS{}}e\\QTSN{label}{i2b1}",
      "Body Text@enumerate|\\QIT{\\QLI{x}}\\QTSN{label}{iown}",
      "Body Text@enumerate|[label=(\\alph*)]",
      "Body Text@enumerate|\\QIT{\\QLS{}}z\\QTSN{label}{icustom}",
      "section*|Starred",
      "Body Text|\\QTSN{label}{star}",
      "Body Text|\\QTO{appendix}{\\appendix }",
      "section|App",
      "paragraph|Unnumbered",
      "Body Text|\\QTSN{label}{app} \\QTSN{ref}{t1}"},
     {"s3=3",   "fn1=1", "back=3", "fn7=7", "fnt=3", "t1=3.1", "e1=1",       "t1b=3.1", "l1=3.2",   "r1=1",   "u1=3", "f1=1",
      "f1in=1", "f0=3",  "t1in=1", "out=3", "i1=1",  "i2b=2b", "i2b1=2(b)i", "iown=2",  "icustom=", "star=3", "app=A"},
     "\\QTSN{label}{app} \\QTSN{ref}{t1}"},
    {"a class with chapters: floats and notes within the chapter, headings to the subsection",
     "report",
     "",
     {"chapter|One", "Body Text|\\FRAME{h xF }{}{}{}{\\Qcb{C}}{\\Qlb{f}}{}{} \\FOOTNOTE{b}{" + Para("\\QTSN{label}{n1}") + "}", "section|S",
      "subsection|T", "subsubsection|U", "Body Text|\\QTSN{label}{u}", "chapter|Two",
      "Body Text|\\FOOTNOTE{b}{" + Para("\\QTSN{label}{n2}") + "}\\FRAME{h xF }{}{}{}{\\Qcb{D}}{\\Qlb{g}}{}{}",
      "Body Text|\\QTO{setcounter}{\\setcounter{secnumdepth}{3}}", "subsubsection|V", "Body Text|\\QTSN{label}{v}"},
     {"f=1.1", "n1=1", "u=1.1.1", "n2=1", "g=2.1", "v=2.0.0.1"},
     "\\QTSN{label}{v}"},
    {"a verbatim paragraph is text, not markup",
     "article",
     "",
     {"verbatim|\\EQN{ v }{v} \\theequation"},
     {"v="},
     "\\EQN{ v }{v} \\theequation"},
};

// More traces from the table: with equations numbered within sections, a starred heading and a
// subsection leave the count running, so a3 is 1.3, while the next section restarts it at 2.1. In
// the labels case the preamble sets section to 2, so the first section is 3, the theorem 3.1, and
// the lemma, which shares its counter, 3.2. An item with its own label does not step the counter,
// so iown still reads 2. In the report, subsubsections get numbers only after secnumdepth is set
// to 3, which makes v 2.0.0.1.
TEST(EquationNumbers, CountsAsLatexCounts)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps counters and labels of one document out of the next.
        EquationNumbering numbering;
        numbering.Begin(c.documentClass, c.preamble);
        std::string last;
        for (const std::string& line : c.paragraphs) {
            // NumberToken changes last itself, so after the loop it holds the final paragraph in
            // its numbered form.
            last = Token(line);
            numbering.NumberToken(last);
        }
        // The first '>' closes the opening p tag, so cutting there leaves the attributes out of
        // the comparison.
        EXPECT_EQ(last.substr(last.find('>') + 1), c.last);
        for (const std::string& pair : c.labels) {
            const std::size_t eq = pair.find('=');
            const std::string* number = numbering.LabelNumber(pair.substr(0, eq));
            // A null result and an empty number are treated alike here, which entries such as
            // "rd=" rely on.
            EXPECT_EQ(number ? *number : std::string(), pair.substr(eq + 1)) << pair;
        }
    }
}

// Captions and headings are asked for by their position among those of the same kind, counted from
// 1, and a position past the last gives an empty string. Figure A stands before any chapter and is
// plain 1. Figure D is 5.1, because the chapter counter was set to 4 and the heading Five then
// stepped it. The starred chapter takes no position, so the third chapter is the one after
// \appendix, which prints A.
TEST(EquationNumbers, CaptionAndHeadingNumbersInDocumentOrder)
{
    EquationNumbering numbering;
    numbering.Begin("\\documentclass[a4paper]{book}", "");
    for (const char* line :
         {"Body Text|\\FRAME{h xF }{}{}{}{\\Qcb{A}}{}{}{}", "chapter|One",
          "Body Text|\\FRAME{h xT }{}{}{}{\\Qct{B}}{}{}{} \\FRAME{h xF }{}{}{}{\\Qcb{C}}{}{}{}",
          "Body Text|\\QTO{setcounter}{\\setcounter{chapter}{4}}", "chapter|Five", "section|S", "subsubsection|U", "chapter*|Preface",
          "Body Text|\\FRAME{h xF }{}{}{}{\\Qcb{D}}{}{}{} \\QTO{appendix}{\\appendix}", "chapter|Extra"}) {
        std::string token = Token(line);
        numbering.NumberToken(token);
    }
    // The flag selects the kind: false asks for figures and true for tables. They are counted
    // apart, so table B and figure C are both 1.1.
    EXPECT_EQ(numbering.CaptionNumber(false, 1), "1");
    EXPECT_EQ(numbering.CaptionNumber(false, 2), "1.1");
    EXPECT_EQ(numbering.CaptionNumber(false, 3), "5.1");
    EXPECT_EQ(numbering.CaptionNumber(false, 4), "");
    EXPECT_EQ(numbering.CaptionNumber(true, 1), "1.1");
    // Starts out true so that the first call has to clear it for the check below to pass.
    bool appendix = true;
    EXPECT_EQ(numbering.HeadingNumber("chapter", 1, appendix), "1");
    EXPECT_FALSE(appendix);
    EXPECT_EQ(numbering.HeadingNumber("chapter", 2, appendix), "5");
    EXPECT_EQ(numbering.HeadingNumber("chapter", 3, appendix), "A");
    EXPECT_TRUE(appendix);
    EXPECT_EQ(numbering.HeadingNumber("chapter", 4, appendix), "");
    EXPECT_EQ(numbering.HeadingNumber("section", 1, appendix), "5.1");
    // The class numbers no subsubsection.
    EXPECT_EQ(numbering.HeadingNumber("subsubsection", 1, appendix), "");
}

// What hyperref's \nameref prints for a label: the text of the last heading
// before it, its own label left out; nothing before the first heading or
// inside a note.
TEST(EquationNumbers, LabelsTakeTheTitleOfTheirHeading)
{
    EquationNumbering numbering;
    numbering.Begin("\\documentclass{article}", "");
    for (const std::string& line :
         std::vector<std::string>{std::string("Body Text|\\QTSN{label}{top} Before."), "section|First \\emph{steps}\\QTSN{label}{first}",
                                  "Body Text|\\EQN{ x }{e1} \\QTSN{label}{eq}", "section|Later ways",
                                  "Body Text|\\QTSN{label}{later}A\\FOOTNOTE{b}{" + Para("\\QTSN{label}{note}") + "}"}) {
        std::string token = Token(line);
        numbering.NumberToken(token);
    }
    // The label "eq" follows an equation, yet its title is still the text of the heading above,
    // with the \emph markup kept. A null title stands for a null pointer from LabelTitle, expected
    // both for labels that have no title and for a key that never occurred.
    const struct {
        const char* key;
        const char* title;
    } cases[] = {{"first", "First \\emph{steps}"},
                 {"eq", "First \\emph{steps}"},
                 {"later", "Later ways"},
                 {"top", nullptr},
                 {"note", nullptr},
                 {"unknown", nullptr}};
    for (const auto& c : cases) {
        const std::string* title = numbering.LabelTitle(c.key);
        if (c.title == nullptr) EXPECT_EQ(title, nullptr) << c.key;
        else EXPECT_TRUE(title != nullptr && *title == c.title) << c.key;
    }
}

// The number a theorem's head prints is the one the token that begins it
// got: its own counter within the section, a shared one, none for a starred
// declaration or a paragraph that begins no theorem.
TEST(EquationNumbers, TheoremHeadsGetTheirNumbers)
{
    EquationNumbering numbering;
    numbering.Begin("\\documentclass{amsart}", "\\newtheorem{theorem}{Theorem}[section]\n"
                                               "\\newtheorem{lemma}[theorem]{Lemma}\n\\newtheorem*{remark}{Remark}\n");
    // All rows run through one numbering, so their order matters. Theorem and lemma share a
    // counter, so 1.1 is followed by 1.2, and the new section restarts it at 2.1.
    const struct {
        const char* line;
        const char* number;
    } rows[] = {
        {"section|One", ""},
        {"Body Text@theorem|\\QIT{\\QLI{}}First", "1.1"},
        {"Body Text@theorem|more of it", ""},
        {"Body Text@lemma|\\QIT{\\QLI{Squeeze}}Second", "1.2"},
        {"Body Text@remark|\\QIT{\\QLI{}}None", ""},
        {"section|Two", ""},
        {"Body Text@lemma|\\QIT{\\QLI{}}Third", "2.1"},
    };
    for (const auto& row : rows) {
        std::string token = Token(row.line);
        numbering.NumberToken(token);
        // Has to be read straight after its token: the paragraph that merely continues the theorem
        // already gives an empty string again.
        EXPECT_EQ(numbering.TheoremNumber(), row.number) << row.line;
    }
}

TEST(EquationNumbers, EachDisplaysRowsGetTheirNumbersInDocumentOrder)
{
    // What a view shows beside each row: counted over the whole document,
    // not within the display.
    const struct {
        const char* line;
        // One inner list for each display and one string for each row. A row that is unnumbered or
        // carries its own tag, such as T, gives an empty string.
        std::vector<std::vector<std::string>> numbers;
    } paragraphs[] = {
        {"Body Text|\\EQN{ a }{} and \\EQN{2}{1}{}{}{\\RD{\\CELL{b}}{1}{}{}{}\\RD{\\CELL{c}}{0}{}{}{}"
         "\\RD{\\CELL{d}}{2}{T}{}{}\\RD{\\CELL{e}}{1}{}{}{}}",
         {{"1"}, {"2", "", "", "3"}}},
        {"Body Text|No display.", {}},
        {"Body Text|\\EQN{8}{1}{}{}{\\RD{\\CELL{f}}{1}{}{}{}} \\EQN{5}{1}{}{}{\\RD{\\CELL{g}}{1}{}{}{}\\RD{\\CELL{h}}{1}{}{}{}}",
         {{""}, {"", "4"}}},
        {"section|Next", {}},
        {"Body Text|\\QTO{setcounter}{\\setcounter{equation}{9}} \\EQN{1}{1}{}{1}{\\RD{\\CELL{i}}{1}{}{}{}}"
         "\\EQN{1}{1}{}{4}{\\RD{\\CELL{j}}{1}{}{}{}}",
         {{"10a"}, {"10b"}}},
        {"Body Text|\\EQN{ k \\notag }{} \\EQN{ k \\nonumber}{} \\EQN{ k \\notagged }{}", {{""}, {""}, {"11"}}},
        {"verbatim|\\EQN{ k }{}", {}},
        {"Body Text|\\EQN{ l }{}", {{"12"}}},
    };
    // One counter runs through the whole table. The first paragraph uses 1 to 3, the display with
    // code 8 uses none, and the two rows of code 5 share 4, shown at the last row. Setting the
    // counter to 9 makes the group 10, lettered a and b; a fourth argument of 1 opens the group
    // and 4 closes it. The count goes on with 11 for \notagged, which must not be taken for
    // \notag, and with 12 after the verbatim paragraph.
    EquationNumbering numbering;
    numbering.Begin("article", "");
    for (const auto& p : paragraphs) {
        std::string token = Token(p.line);
        numbering.NumberToken(token);
        // A paragraph without displays has to yield an empty list, not the numbers of the
        // paragraph before it.
        EXPECT_EQ(numbering.DisplayNumbers(), p.numbers) << p.line;
    }
}

// In a numbered display each row comes back as a display of its own with code 0, stripped of its
// label, spacing and group. Code 2 puts the number in parentheses, so 3a becomes (3a); code 3
// gives the bare tag S; code 0 gives nothing. A display whose braces do not close is returned
// unchanged as a single row without a number.
TEST(EquationNumbers, NumberedDisplayRowByRow)
{
    const struct {
        const char* display;
        std::vector<std::string> rows;  // display of the row alone | number
    } cases[] = {
        {"\\EQN{2}{1}{}{1,g}{\\RD{\\CELL{a &= b}}{2}{3a}{r1}{}\\RD{\\CELL{c}}{0}{}{}{[2pt]}\\RD{\\CELL{d}}{3}{S}{}{}}",
         {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b}}{0}{}{}{}}|(3a)", "\\EQN{2}{1}{}{}{\\RD{\\CELL{c}}{0}{}{}{}}|",
          "\\EQN{2}{1}{}{}{\\RD{\\CELL{d}}{0}{}{}{}}|S"}},
        // Nothing numbered: the display stays whole.
        {"\\EQN{8}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{b}}{0}{}{}{}}",
         {"\\EQN{8}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{b}}{0}{}{}{}}|"}},
        {"\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{2}{1}", {"\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{2}{1}|"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        // The bar joins both parts into one string, so a row without a number ends in the bar
        // itself.
        for (const auto& row : filtercore::DisplayRowsWithNumbers(c.display)) got.push_back(row.display + "|" + row.number);
        EXPECT_EQ(got, c.rows) << c.display;
    }
}

}  // namespace
